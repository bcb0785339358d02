// One side of the match in the match engine: its players on the pitch (kept
// in line with the team sheet), the end it defends, its possession mode, its
// chain of team roles, the pad input states of the people who play for it,
// and its team-wide components (marking table, tactics, shape record, pass
// tracker, player selector).
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiObject.h"
#include "match/AiTimer.h"
#include "match/AiVector.h"

class AiCharacter;
class AiGame;
class AiPlayer;
class AiTeamRole;
class PadInputState;
class PitchGoal;
class PitchGoalArea;
class PitchPenaltyArea;
class CharacterModel;
class PlayerSelector;
class TeamAttackingMovement;
class TeamMarking;
class TeamPassTracker;
class TeamShape;
class TeamTactics;

// The chain of a team's current team roles, newest first: a circular list
// with a sentinel whose nodes come from the engine's heap.
class AiPlayerGroupList {
public:
    struct Node {
        Node* next;
        Node* prev;
        AiTeamRole* role;
    };

    AiPlayerGroupList();
    ~AiPlayerGroupList();
    AiPlayerGroupList(const AiPlayerGroupList&) = delete;
    AiPlayerGroupList& operator=(const AiPlayerGroupList&) = delete;

    int GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    AiTeamRole* Newest() const;
    AiTeamRole* Oldest() const;
    // The next older role after the given one; null for the oldest.
    AiTeamRole* FindNextAfter(const AiTeamRole* role) const;
    // The next newer role before the given one; null for the newest.
    AiTeamRole* FindNewerThan(const AiTeamRole* role) const;
    bool PushFront(AiTeamRole* role);
    // Takes the role out of the chain (it is not deleted).
    bool Remove(const AiTeamRole* role);

private:
    Node* Find(const AiTeamRole* role) const;

    Node* m_sentinel = nullptr;
    int m_count = 0;
};

class AiTeam : public AiObject {
public:
    static constexpr int kBenchModels = 5;

    explicit AiTeam(AiGame* owner);
    // Deletes every player and frees the vectors and the role chain.
    ~AiTeam();
    AiTeam(const AiTeam&) = delete;
    AiTeam& operator=(const AiTeam&) = delete;

    // ---- life and per frame
    void Load(int teamIndex, int players);
    void Shutdown();
    void UpdatePlayers();
    void Update();
    void PostUpdate();
    void UpdateWorld(AiCharacter* other);
    void Activate();
    void Deactivate();

    // ---- roles and possession
    void OnGameStateChanged(int stateId);
    void SetTeamRole(AiTeamRole* role);
    void ClearTeamRoles();
    void SetPossessionMode(int mode, int notify);
    int GetPlayerRoleId(AiPlayer* player);
    AiTeamRole* FindTeamRole(int classId) const;
    AiTeamRole* GetNewestTeamRole() const { return roleChain.Newest(); }
    void OnPossessorChanged(AiCharacter* character);

    // ---- players and sheet
    void SyncWithTeamSheet();
    void RefreshLineup();
    void ResetPlayersAfterReplay();
    void ResetPlayerAfterReplay(AiPlayer* player);
    void ReleasePlayersHoldOff();
    void InjurePlayer(AiPlayer* player);
    AiPlayer* FindPlayerById(int playerId, int includeOffPitch) const;
    AiPlayer* GetKeeper() const;
    AiTeam* GetOpponents() const;
    const PitchGoal* GetOwnGoal() const;
    const PitchPenaltyArea* GetOwnGoalPoint() const;
    const PitchGoalArea* GetOwnGoalArea() const;
    // The team sheet's side (0 home, 1 away) of this team.
    int GetTeamData() const { return index; }
    void SwapEnds() { end = 1 - end; }
    void RefreshThirds();
    void ResetTactics();
    // +1 when the team defends the +x end, else -1.
    float GetEndSign() const { return end != 0 ? 1.0f : -1.0f; }

    // ---- pads
    void AddPadState(PadInputState* padState);
    void RemovePadState(PadInputState* padState);
    PadInputState* SelectPadForPlayer(AiPlayer* player, int farthest, PadInputState* excluded, int always);
    PadInputState* PickPadForSetPiece(int forKeeper);
    void TransferPadTo(PadInputState* padState, int flag, const Vec4& direction);
    void AssignFreePads();
    void AttachPadToFreePlayer(PadInputState* padState);
    int HasPads() const { return !pads.empty(); }

    int index = -1;
    AiGame* game;
    int playerCount = 0;
    AiVector<AiPlayer*> players;
    AiPlayerGroupList roleChain;
    int lastTeamRoleId = 0;
    int possessionMode = -1;
    int previousPossessionMode = -1;
    int strategy = 0;
    float strategyTime = 0.0f;
    float rating = 0.0f;
    float worldStamp = -9e20f;
    int end = 0;
    AiPlayer* lastPossessor = nullptr;
    TeamShape* shape = nullptr;
    AiVector<PadInputState*> pads;
    TeamPassTracker* passTracker = nullptr;
    // Set to 1 by an announced pass that has been played.
    int passPlayed = 0;
    TeamTactics* tactics = nullptr;
    TeamMarking* marking = nullptr;
    TeamAttackingMovement* attackingMovement = nullptr;
    PlayerSelector* playerSelector = nullptr;
    // The charge timers of the team's human player's held shot (A) and air
    // pass (B) buttons; the ball-user role starts and stops them.
    AiHoldTimerA shotHoldTimer;
    AiHoldTimerB passHoldTimer;
    int isKickOffTeam = 0;
    unsigned char injuredCount = 0;
    // Whether the team's players may tackle now.
    int tacklesAllowed = 1;
    // The player AI's list of the team's players.
    AiVector<AiPlayer*> aiPlayers;
    CharacterModel* benchModels[kBenchModels] = {};
    AiPlayer* offPitchPlayer = nullptr;
    // Players sent off with nobody to take their place: kept off the pitch
    // (and out of the team's roles) for the rest of the match.
    AiVector<AiPlayer*> sentOffPlayers;
    int captain = -1;
    PadInputState* setPiecePad = nullptr;
    PadInputState* keeperPad = nullptr;
};
