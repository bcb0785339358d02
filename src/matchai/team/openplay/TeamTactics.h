// A team's live shape in open play (also known as the formation lines): the
// team sheet and the strategy turned, once a frame, into three thirds of
// nine slots each, a tactical mode, the depths of the lines in the
// attacking and the defending shape, and the moves of players between
// slots and thirds. Each player's own target comes from PlayerFormation.
#pragma once

#include "match/AiTeam.h"
#include "matchai/team/AiHeapObject.h"
#include "matchai/team/openplay/FormationThird.h"
#include "matchai/team/openplay/LineDepths.h"
#include "matchai/team/openplay/SlotSwapper.h"
#include "matchai/team/openplay/TacticalMode.h"
#include "matchai/team/openplay/ThirdBalancer.h"

class AiTeamRole;

class TeamTactics : public AiHeapObject {
public:
    explicit TeamTactics(AiTeam* owner);

    // Once, when the team is loaded: the thirds from the team sheet, the
    // mode reset and the depths computed.
    void Init();
    // The team sheet read again into every third's list (line-up changes).
    void Populate();
    // The line-up changed: the lists again, and everyone back to the sheet
    // when a listed player has no slot yet.
    void Refresh();
    // Every third back to the team sheet (tactics reset).
    void ResetFromSheet();
    void OnTeamRoleEnter(AiTeamRole* role);
    // Once a frame (a second call in the frame does nothing): mode,
    // balancing, depths, swaps and geometry; in normal play the next two
    // players recompute their targets.
    void Update();
    void OnPossessorChanged() { swapper.changed = true; }
    void ClearUpdatedFlag() { updatedThisFrame = false; }

    AiPlayer* GetPlayerAt(int code) const;
    // The n-th team-mate from the player's slot: +1/-1 along his third, 2
    // the next third up the pitch, 0 the next third back.
    AiPlayer* GetNeighbour(const AiPlayer* player, int direction, int n) const;
    void DistributeForSetPiece(AiPlayer* const* players, int n);
    void DistributeForSetPieceWithTaker(AiPlayer* const* players, int n, AiPlayer* taker);

    // Rebuilds a third from the list, ordered laterally, spread by the
    // occupancy pattern (takerZ: the lateral place counted for the taker).
    void RebuildThird(int third, AiPlayer** list, int n, const AiPlayer* taker = nullptr, float takerZ = 0.0f);
    void RewriteAllCodes();
    void RecomputeAllTargets();

    // +1 when the team defends the +x end.
    float Sign() const { return team->GetEndSign(); }
    float OwnGoalX() const;
    int Strategy() const { return team->strategy; }
    // 0 the defending shape, 1 the attacking shape, by the tactical mode.
    int CurrentShape() const { return TacticalMode::IsAttacking(mode.mode) ? 1 : 0; }
    static TeamTactics* Of(const AiTeam* team) { return team != nullptr ? team->tactics : nullptr; }

    AiTeam* team;
    FormationThird thirds[3];
    ThirdBalancer balancer;
    LineDepths depths;
    SlotSwapper swapper;
    TacticalMode mode;
    int nextPlayer = 0;
    bool updatedThisFrame = false;
};
