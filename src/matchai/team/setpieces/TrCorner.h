// The corner: both sides' team role, the taker's role and the roles of the
// other players. The attackers take up to five of the routine's places (six
// in all-out attack, fewer when short of players) and run once the ball is
// played; the defenders mark every attacker with a routine place before
// they fill their own routine places. The taker aims with the arrow or
// picks a team-mate or one of the corner zones.
#pragma once

#include "matchai/team/setpieces/FreeKickRoles.h"
#include "matchai/team/setpieces/PrRestartRoles.h"
#include "matchai/team/setpieces/PrRestartTaker.h"
#include "matchai/team/setpieces/TrSetPiece.h"

class TrCorner : public TrSetPiece {
public:
    static constexpr int kClassId = AiClassId::TRCORNER;
    // Computer positioning keeps the defenders this far from the ball (m),
    // the restart team this far.
    static constexpr float kDefendingDistance = 10.0f;
    static constexpr float kRestartDistance = 5.0f;
    // The stick stops a human this far away: ten and five yards.
    static constexpr float kDefendingStickDistance = 9.144f;
    static constexpr float kRestartStickDistance = 4.572f;
    // The team manager's corner takers: the first for a corner on the -z
    // side of the team's attack, the second for the other.
    static constexpr int kFirstTakerRole = 2;
    static constexpr int kSecondTakerRole = 3;
    static constexpr int kAllOutAttack = 4;

    explicit TrCorner(AiTeam* owner);
    // The base entry, every slot the corner role, the taker (restart team)
    // and the routine's places.
    void Enter() override;
    int ChoosePlayerRole(AiPlayer* player) override;
    int SelectPlayerRole(AiPlayer* player) override;
    // Everyone but the taker lets go of his motion hold.
    void OnBallPlayed() override;
    // 1 with the position written when the player's slot is a routine place.
    int GetSlotPosition(const AiPlayer* player, Vec4& out) override;
    int FilterStickMovement(AiPlayer* player, Vec4& direction, float* length) override;
    void MoveSlotTo(AiPlayer* player, const Vec4& position) override;
    // The designated taker for the corner's side (never the keeper), else
    // the last player of the list (down to the second) who can take it.
    void ChooseTaker() override;
    void UpdateTaken() override { UpdateRuns(); }
    int GetRoutineRoleId() const override { return AiClassId::PRCORNERINVOLVED; }
    int GetTakerRoleId() const override { return AiClassId::PRCORNERTAKER; }
    int GetGenericRoleId() const override { return AiClassId::PRCORNER; }

    // The pitch clamp, then (before the ball is played) the position kept
    // 10 m (defenders) or 5 m (restart team) from the ball: 0 when it was
    // nearer (moved out to exactly that distance with adjust).
    int ClampNearBall(Vec4& position, int adjust) const;
    // How many routine places a side takes: the restart team at most six,
    // one fewer for each player it is short beyond that, one fewer again
    // unless it attacks all out; the other side at most nine and one fewer
    // than its players, one fewer in all-out attack.
    static int LimitSlotCount(int n, bool restartTeam, int strategy, int playersShort, int playerCount);

    // The routine's places shared out (step by step in the .cpp).
    void SetUpPositions();
    // Markers added at the restart team's routine places.
    int markersAdded = 0;
};

// How good a team-mate is to cross a corner to: the free kick's criteria
// (his nearest opponent, the goal line's centre under attack, the taker)
// rated by the corner's own table.
class CornerPassAssessment : public AttackingFreeKickPassAssessment {
public:
    using AttackingFreeKickPassAssessment::AttackingFreeKickPassAssessment;
    RatingCurve* const* GetCriteria() const override { return ms_Criteria; }

    static void Load(const XmlNode* group);
    static RatingCurve* ms_Criteria[kCriteria];
};

// Registers the corner's tunable group.
void RegisterCornerTunables();

class PrCornerTaker : public PrSetPieceTaker {
public:
    static constexpr int kClassId = AiClassId::PRCORNERTAKER;
    static constexpr int kReleaseStyle = 10;
    // The computer kicks no earlier than this after his role started.
    static constexpr float kComputerDelay = 4.5f;

    explicit PrCornerTaker(AiCharacter* owner) : PrSetPieceTaker(owner) { SetClass(kClassId); }
    // The run-up spot behind the corner facing the ball.
    void PlaceForKick() override;
    Vec4 GetOwnerTargetPosition() override;
    // The computer's kick once the role is 4.5 s old and his brain is
    // ready.
    void Update() override;
    int AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time) override;
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    // From his run-up spot over the ball into the pitch, whichever way he
    // faces while he still walks to the spot.
    Vec4 KickDirection() override;
    // A human starts with the aim arrow.
    void OnReady() override;
    // The computer crosses into the box to the team-mate there the corner
    // assessment rates best; without one, the restart taker's choice.
    int DecideComputerKick() override;
    // The fit team-mate inside the penalty area under attack rated best,
    // or null when none stands there.
    AiPlayer* BestCrossTarget() const;
    // A corner zone's centre inside that penalty area, drawn among them;
    // false when the zones name none.
    bool CrossZoneInBox(Vec4& point) const;
    // The restart cross to the team-mate (or, without one, to the point);
    // 1 when it started.
    int StartCross(AiPlayer* target, const Vec4& point);

    // ---- the icon owner
    int IsPlayerTargetable(const AiPlayer* player) override;
    void FillZones(SetPieceTargetIconSet& set) override;
    float RateIconPlayer(const AiPlayer* player) override;
    int GetPlayerIconCount() override { return 1; }
    void GetInitialAim(Vec4& direction, Vec4& second) override;

    // The run-up spot of a corner at the ball with the foot flag.
    static Vec4 RunUpSpot(const Vec4& ball, int footFlag, int* side);

    int runUpSide = 0;
    int releaseStyle = kReleaseStyle;
};

class PrCorner : public PrSetPiece {
public:
    static constexpr int kClassId = AiClassId::PRCORNER;
    explicit PrCorner(AiCharacter* owner) : PrSetPiece(owner) { SetClass(kClassId); }
    // His formation's target kept clear of the ball.
    Vec4 GetOwnerTargetPosition() override;
};

// When the corner's involved players and markers go back to open play.
struct CornerLeave {
    // 1 to leave now; the timer counts down here.
    static int Decide(AiPlayer* player, const TrSetPiece* role, float& timer, bool marker, float timeActive);
};

class PrCornerInvolved : public PrSetPeiceInvolved {
public:
    static constexpr int kClassId = AiClassId::PRCORNERINVOLVED;
    explicit PrCornerInvolved(AiCharacter* owner) : PrSetPeiceInvolved(owner) { SetClass(kClassId); }
    // The post players stand at their post rather than keep it.
    void Enter() override;
    Vec4 GetOwnerTargetPosition() override;
    int AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time) override;
};

class PrCornerMarker : public PrSetPeiceMarker {
public:
    static constexpr int kClassId = AiClassId::PRCORNERMARKER;
    explicit PrCornerMarker(AiCharacter* owner) : PrSetPeiceMarker(owner) { SetClass(kClassId); }
    int AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time) override;
};
