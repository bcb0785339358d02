// The throw-in. The restart team's thrower and two or three receivers come
// from the formation's thirds on the ball's side; the receivers stand about
// 10 m into the pitch, fanned either side of the line straight in, and up to
// two routine runners join them. The other side marks each receiver and each
// runner. The thrower walks to the ball, takes it into his hands once his
// throw-in stance has started and throws it.
#pragma once

#include "matchai/onball/Assessment.h"
#include "matchai/team/setpieces/PrRestartRoles.h"
#include "matchai/team/setpieces/DelayedKickTaker.h"
#include "matchai/team/setpieces/TrSetPiece.h"

class AiPlayer;
class FormationThird;
class RatingCurve;

// How good a team-mate is to throw to: room from the nearest opponent, how
// far ahead of the thrower he stands and his distance to the thrower. The
// through version rates a point and leaves the distance out.
class ThrowInPassAssessment : public Assessment {
public:
    static constexpr int kCriteria = 3;
    // The thrower's skill: the derived ability "ThrowInPassing".
    static constexpr int kThrowInPassing = 40;

    // through: the point version ("ThruThrowInPassAssessment").
    ThrowInPassAssessment(const AiPlayer* thrower, const Vec4& target, int through)
        : m_thrower(thrower), m_target(target), m_through(through)
    {
    }

    // Criteria 0 x 1, then x criterion 2 (the team-mate version only).
    float Evaluate() override;
    RatingCurve* const* GetCriteria() const override { return m_through != 0 ? ms_Through : ms_Criteria; }
    float GetInput(int criterion) override;
    float GetParameter(int criterion) override;

    static void Load(const XmlNode* group);
    static void LoadThrough(const XmlNode* group);
    static RatingCurve* ms_Criteria[kCriteria];
    static RatingCurve* ms_Through[kCriteria];

private:
    const AiPlayer* m_thrower;
    Vec4 m_target;
    int m_through;
};

// Registers the two throw-in tunable groups.
void RegisterThrowInTunables();

class TrThrowIn : public TrSetPiece {
public:
    static constexpr int kClassId = AiClassId::TRTHROWIN;
    // The receivers' distance from the ball.
    static constexpr float kReceiverDistance = 10.22f;
    // Nobody but the thrower stands nearer the ball than this.
    static constexpr float kKeepAway = 5.0f;
    // The stick keeps a defender 4 yards and an attacker 2 yards off the
    // ball.
    static constexpr float kDefenderStickLimit = 3.6576f;
    static constexpr float kAttackerStickLimit = 1.8288f;
    // An aim farther than this (radians) from the active receiver's place
    // hands the forward run on.
    static constexpr float kActiveReceiverAngle = 0.349f + 0.28f;
    static constexpr int kReceivers = 3;
    static constexpr int kChosen = 5;

    explicit TrThrowIn(AiTeam* owner);

    // The base entry; the thrower and receivers (restart team) or the
    // receivers' markers (other side); the routine's runners.
    void Enter() override;
    // The other side marks the receivers and runners once the restart
    // team's role has chosen them.
    void Update() override;
    // A slot without a role of its own gets the throw-in's generic role.
    int ChoosePlayerRole(AiPlayer* player) override;
    int GetTakerRoleId() const override { return AiClassId::PRTHROWINTAKER; }
    int GetGenericRoleId() const override { return AiClassId::PRTHROWIN; }
    // Everybody but the thrower may move off at once.
    void OnBallPlayed() override;
    // The slot's position; on the restart team the receiver the thrower aims
    // at is sent to meet the throw.
    int GetSlotPosition(const AiPlayer* player, Vec4& out) override;
    // Two yards (attackers) or four (defenders) off the ball, on the pitch.
    int FilterStickMovement(AiPlayer* player, Vec4& direction, float* length) override;
    // On the pitch, more than 5 m from the ball and not beyond the
    // opponents' rearmost outfield player.
    int ClampPosition(Vec4& position, int adjust) override;
    // Straight into the pitch.
    Vec4 GetDefaultAim() override;
    // The end player of the defence third (own third) or the midfield
    // third, else of the other of the two; without either the restart
    // machinery's choice.
    void ChooseTaker() override;
    // The routine's first two records go to runners walked in from the
    // attack and midfield thirds' end players; the other side marks them.
    void AssignPositions(SetPiecePositionList& list) override;
    void UpdateTaken() override { UpdateRuns(); }

    // +1 when the walk along a third away from the ball's touch line goes up
    // the slots, -1 when it goes down.
    int InwardDirection() const;
    // The occupant of the third's outermost occupied slot on the ball's
    // side, null when the third is empty.
    AiPlayer* EndPlayer(int third) const;
    // Whether the throw is taken in the team's own half.
    bool InOwnHalf() const;

    void ChooseReceivers();
    void PlaceReceivers();
    void ChooseReceiverMarkers();
    // The markers of the restart team's receivers and runners; done once
    // that role has chosen them.
    void MarkReceivers();
    void ChooseActiveReceiver();

    // 0-2 the receivers (or their markers), 3 and 4 the runners.
    AiPlayer* chosen[kChosen] = {};
    int chosenCount = 0;
    int activeReceiver = 0;
    // The routine records used (at most two).
    int runnerRecords = 0;
    int marked = 0;
    int entered = 0;

private:
    // Fills chosen[0..n-1] from the end players of the thirds, each missing,
    // injured, taking or already chosen one replaced by the walk inward.
    void ChooseFromThirds(const int* thirds, int n);
    // The first player walking inward from the start who is none of the
    // excluded, null when the walk runs out.
    AiPlayer* WalkInward(AiPlayer* start, bool allowInjured) const;
    bool IsExcluded(const AiPlayer* player) const;
    void RefreshRoles();
    // A marker record in the player's slot for the restart team's player.
    void GiveMarkRecord(AiPlayer* marker, AiPlayer* mark, const TrSetPiece* restart);
};

// The thrower: walks to the ball, takes it in his hands once the throw-in
// stance runs and throws to the best rated team-mate (the nearest when
// nobody rates 0.1).
class PrThrowInTaker : public PrDelayedKickTaker {
public:
    static constexpr int kClassId = AiClassId::PRTHROWINTAKER;
    // The throw-in stance's variant.
    static constexpr int kStanceVariant = 11;
    // The computer throws once the role is this old.
    static constexpr float kThinkDelay = 4.5f;
    static constexpr float kMinRating = 0.1f;
    // He takes the ball into his hands from no farther than this (metres),
    // standing about this far behind it (off the pitch), so that the throw
    // leaves him forwards; he is there within kArrive of the point.
    static constexpr float kReach = 1.0f;
    static constexpr float kStandOff = -0.6f;
    static constexpr float kArrive = 0.4f;

    // A player icon shows a team-mate from this far to short of kMaxReach
    // (metres), the nearer the better.
    static constexpr float kMinReach = 2.0f;
    static constexpr float kMaxReach = 30.0f;
    static constexpr float kIconSpread = 0.3f;
    // The arrow's window either side of straight into the pitch (radians).
    static constexpr float kAimWindow = 1.047f;

    explicit PrThrowInTaker(AiCharacter* owner);
    void Enter() override;
    // The computer's throw.
    void Update() override;
    // The human: he takes the ball as the computer does; while he aims
    // with the arrow and no mode key was pressed he turns to it on every
    // second frame; his icons play only once the ball is in his hands.
    int UpdateControlled() override;
    // For a pad: the arrow first.
    void OnReady() override;
    // "GROUNDPASS" and "THROUGHBALL" throw to icon 1 at once; "AIRPASS"
    // selects it on its first event and throws on its release.
    int OnGroundPass() override;
    int OnThroughBall() override { return OnGroundPass(); }
    int OnAirPass(int eventKind, const Vec4& value) override;
    // The icon owner: fit, onside team-mates; no zones; four player icons
    // rated by nearness; the arrow's window.
    int IsPlayerTargetable(const AiPlayer* player) override { return IsFitAndOnside(player); }
    float RateIconPlayer(const AiPlayer* player) override;
    int GetPlayerIconCount() override { return SetPieceIconSet::kIcons; }
    void GetInitialAim(Vec4& direction, Vec4& second) override;
    // The player-icon rating of a team-mate d metres away without its
    // random part; -1 outside the icons' reach.
    static float RateIconDistance(float d);
    // A stand in the throw-in stance facing into the pitch.
    int OnMotionPlanEnded(int flag) override;
    // The ball's position.
    Vec4 GetOwnerTargetPosition() override;
    // Only the throw-in's team role.
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    // The placing motion into the throw-in stance at the ball.
    void PlaceForKick() override;
    // Where he stands to take the ball: just behind it, off the pitch.
    Vec4 StandPoint();
    PaPass* MakeGroundPass() override;
    PaPass* MakeAirPass() override;
    int DecideDelayedKick() override { return DecideComputerThrow(); }
    // Only with the ball in his hands.
    int MayKick() override { return needBall == 0 ? 1 : 0; }
    // Turns him to the arrow when it differs from his facing.
    void FaceArrow();

    // He walks to the ball, goes into the throw-in stance there and, once
    // it runs, takes the ball into his hands. He is there within kArrive of
    // his place, or within kReach where the locomotion ended his walk.
    void TakeBall();
    // The team-mate the computer throws to, null without one.
    AiPlayer* ChooseThrowTarget();
    // Answers 1 when a throw started (phase 1 then).
    int DecideComputerThrow();

    int needBall = 1;
    int groundPassKey = 0;
    int walking = 0;
    // The locomotion ended his last walk to the ball (wherever it left him).
    int walkEnded = 0;
};

// Everybody else at a throw-in may leave for open play at once.
class PrThrowIn : public PrSetPiece {
public:
    static constexpr int kClassId = AiClassId::PRTHROWIN;
    explicit PrThrowIn(AiCharacter* owner) : PrSetPiece(owner) { SetClass(kClassId); }
};
