// The role of the player who takes a restart: he is ready once his role
// is old enough and no screen wipe plays, publishes his aim each frame and,
// for the computer, chooses and starts the kick. A human taker plays
// through his icon set (the aim arrow or the target icons), which the
// match queries read; the penalty taker's role keeps its meter.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "matchai/team/setpieces/SetPieceIconSet.h"

#include <memory>

class AiPlayer;

class BallUserOption;
class PaPass;
class TrSetPiece;

class PrSetPieceTaker : public AiPlayerRole, public SetPieceIconOwner {
public:
    static constexpr int kClassId = AiClassId::PRSETPIECETAKER;
    // Farther than this (metres, over the ground) from the attacked goal's
    // centre the computer looks for a long ball first.
    static constexpr float kLongBallDistance = 38.0f;

    // A human taker who has not kicked this long after his role started
    // (a pad-less one after the shorter time) plays his present choice.
    static constexpr float kHumanTimeout = 12.0f;
    static constexpr float kPadlessTimeout = 5.0f;

    explicit PrSetPieceTaker(AiCharacter* owner);
    ~PrSetPieceTaker() override;

    // A team with pads takes its restarts with a human taker; a fresh
    // ball-user brain.
    void Enter() override;
    void Exit() override;
    // A human taker: readiness, then his icon set thinks and reads his
    // pad; after the timeout his present choice is played. A taker whose
    // restart made him no icon set gets the computer's kick.
    int UpdateControlled() override;
    // The icon keys.
    void RegisterInputEvents(InputBinding* binding) override;
    // The computer: the aim, the brain, readiness, then the kick, tried
    // each frame until one starts.
    void Update() override;
    // A stand facing a metre beyond the ball.
    int OnMotionPlanEnded(int flag) override;
    void OnPossessionChange(int gained) override { (void)gained; }
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    // Where he takes the kick from: half a metre behind the ball, looking
    // into the pitch.
    Vec4 GetOwnerTargetPosition() override;
    // Sends him to his place facing the ball (on entry).
    virtual void PlaceForKick();

    // The game state's published aim: the team role's default aim while
    // the taker has no icons.
    void PublishAim();
    // Phase 2 lets the input go; otherwise the aim is published and, once
    // the role is old enough and no screen wipe plays, the taker is ready:
    // both sides to phase 0 and OnReady.
    void UpdateReadiness(float delay);
    // Both sides to phase 1 (a goal kick's raises the goal-kick flag).
    void CommitKick();
    // The concrete taker's first step once ready.
    virtual void OnReady() {}
    // The computer's kick: a long ball to the best placed team-mate far from
    // goal, else the brain's pass (along the taker's facing when it knows no
    // team-mate). Answers 1 when a kick started (phase 1 then).
    virtual int DecideComputerKick();
    // The option's target point; false when it never set one.
    static bool OptionTarget(const BallUserOption& option, Vec4& point);
    // A kick that cannot be aimed for this long after the taker was ready
    // gives way to a pass to the feet of the nearest fit team-mate (towards
    // the middle of the pitch without one), so that the restart is always
    // taken.
    static constexpr float kFallbackDelay = 3.0f;
    int KickToNearestMate();
    // The direction the computer's kick looks along for a receiver (and
    // passes along without one): his facing.
    virtual Vec4 KickDirection();
    // The restart's own kinds of pass (the throw-in throws, the goal kick
    // kicks long).
    virtual PaPass* MakeGroundPass();
    virtual PaPass* MakeAirPass();
    // The restart cross, in the restart's cross mode.
    virtual PaPass* MakeCross();

    // The long-ball rating of a team-mate at distance d (metres) whose
    // direction from the ball makes cosine c with the goal's.
    static float RateLongBall(float d, float c);

    TrSetPiece* SetPieceRole() const;

    // ---- the icons
    // A fresh icon set of the kind (0 the aim arrow, 1 the target icons),
    // started; an aim set leaves its aim point in savedAim.
    void SwitchIconSet(int kind);
    void DestroyIconSet();
    // Selects icon index and, with commit (or when it was already aimed),
    // plays it: 1 when the icon was played (its kick started when it could
    // be aimed; when it could not, a fresh set of the same kind lets the
    // human choose again).
    int PressIcon(int index, int commit, const Vec4& value);
    // The key handlers; a key does nothing until the taker is ready.
    int OnSwitchMode();
    int OnCycleIcons();
    // "SWITCHMODE" (0) and "CYCLEICONS" (1) as their keys give them: they
    // act once one of the mode keys was seen starting in this role.
    int OnModeKey(int key, const InputTrigger& trigger);
    int OnSelectIcon(int index, const Vec4& value);
    // "GROUNDPASS" (icon 0), "THROUGHBALL" (icon 2) and "AIRPASS" (icon 1:
    // a first event selects it, the release plays it); a restart may
    // give its keys its own meaning.
    virtual int OnGroundPass();
    virtual int OnThroughBall();
    virtual int OnAirPass(int eventKind, const Vec4& value);
    // Whether he is set to kick at all (an icon is not played before).
    virtual int MayKick() { return 1; }
    // The owner answers most takers share: a team-mate may be sent into a
    // zone when fit and onside; a player icon prefers a near team-mate
    // with a model (the pitch's length squared less his distance squared,
    // 0 without a model).
    int IsFitAndOnside(const AiPlayer* player) const;
    float RateNearModelPlayer(const AiPlayer* player) const;
    // The base owner's aim accuracy: 0.4 + 0.2 x the passing accuracy
    // (kind 1) or shooting accuracy (kind 3).
    float GetPassAccuracy(int kind) override;
    // The kick part of the computer's update: the decision, then the
    // fallback to the nearest team-mate.
    void TakeComputerKick();

    std::unique_ptr<SetPieceIconSet> iconSet;
    Vec4 savedAim{9e20f, 0.0f, 0.0f, 1.0f};
    int ready = 0;
    int modeKeyDown = 0;
    int selectedIcon = -1;
    // When the taker became ready (his kick may need a few tries).
    float readyTime = -9e20f;
};
