// A computer defender's tackle brain: every frame it decides whether its
// player goes in on the opposing ball carrier now, and with which of the six
// tackle kinds, or whether a last-ditch block or a lunge at a ball that was
// turned past him is due.
//
// Three kinds of brain, chosen by the player's role: the keeper's
// (GKTackleBrain), the pressing players' (TackleBrain) and the passive one of
// default defenders and markers on teams without a pad (PassiveTackleBrain).
// A brain kind (0..7) says which tackle kinds it may use.
#pragma once

#include "foundation/MathUtil.h"
#include "match/SkillParam.h"
#include "matchai/onball/TackleAssessments.h"

#include <cstddef>
#include <cstdint>

class AiPlayer;
class AiPlayerAction;
class PaOneTime;
class XmlNode;

// A brain class's "TacklerVars" record. The miss likelihoods are read and
// kept; no decision evaluates them.
struct TacklerVars {
    SkillParam calmMissLikelihood;
    SkillParam angryMissLikelihood;
    float maxTackleDistance = 0.0f;
};

// The decision machine inside a brain.
struct TackleDecision {
    enum State {
        kUnset = -1,
        kIdle = 0,
        kDeclined = 1,
        kCarrierChanged = 2,
        kWaiting = 3,
        kDelaying = 5,
        kRating = 6,
        kChoosing = 7,
        kStarted = 8,
    };
    int state = kUnset;
    int delayFrames = 0;
    int nextKind = 0;
    int rated = 0;
    float ratings[6] = {};
    int attemptsLeft = 0;
    int perFrame = 1;
    float decisionTime = -9e20f;
    float threshold = 0.0f;

    // Enters the state; the counters are cleared when it moves between the
    // idle, delaying, rating and choosing states.
    void SetState(int next);
};

class BaseTackleBrain {
public:
    static constexpr int kKinds = 6;
    // The may-tackle test's reason codes.
    enum Reason {
        kNoTarget = 0,
        kTargetChanged = 1,
        kBallHigh = 2,
        kTeamTackling = 3,
        kCoolingDown = 4,
        kKeeperHasBall = 5,
        kAssisterOnPass = 6,
        kNearPassStart = 7,
        kNearPassEnd = 8,
        kJustTackled = 9,
        kTooFar = 10,
        kTeamForbids = 11,
        kMateTackling = 12,
        kBusy = 13,
        kAllowed = 14,
    };

    // The group "BaseTackleBrain" and the shared tunables of the brains.
    struct Tunables {
        float minPossessionTimeMin = 0.0f;
        float minPossessionTimeMax = 0.0f;
        float minPossessionTimeForNewGameState = 9e20f;
        // 1 / "m_sfMaxTimeTilDefAssTackles"; 0 when the key is missing or 0.
        float invMaxTimeTilDefAssTackles = 0.0f;
    };

    BaseTackleBrain(AiPlayer* owner, int brainKind);
    virtual ~BaseTackleBrain() = default;

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // ---- virtual operations, in slot order
    virtual bool IsEnabled() const { return true; }
    virtual void UpdateBrainKind() {}
    virtual int Reserved() { return 0; }
    virtual const TacklerVars& GetTacklerVars() const = 0;

    // The brain of the class the player's role calls for (null for a role
    // that does not tackle).
    static BaseTackleBrain* CreateFor(AiPlayer* player);

    // The frame's decision: the tackle to start (already prepared), or null.
    AiPlayerAction* ChooseTackle();
    // A player gained the ball.
    void OnPossessionChange(AiPlayer* player);
    // Told by an action's Exit that the player's action ended.
    static void OnActionEnded(BaseTackleBrain* brain);

    // The may-tackle test on the current target (reason code, 14 allowed).
    int MayTackle();
    // The eagerness (0..1) now.
    float ComputeEagerness() const;
    // The possession-time and time-since-touch factors of the eagerness.
    static float PossessionTimeFactor(float held, float limit);
    static float TimeSinceTouchFactor(float sinceTouch, float limit);
    // The defensive assister's pressing term (0..1) from the seconds since
    // the team's pressing began (negative: not begun).
    static float PressingFactor(float sincePressing);
    // The minimum possession time before a decision for the eagerness.
    static float MinPossessionTime(float eagerness, int possessionChanges);
    // Threshold and attempts of a decision.
    static float ThresholdFor(float eagerness, bool keeper) { return keeper ? 0.0f : (1.0f - eagerness) * 0.8f; }
    static int AttemptsFor(float eagerness, bool keeper)
    {
        return keeper ? 3 : static_cast<int>(eagerness * 2.9f) + 1;
    }
    // The per-kind chance of a kind being available for the Tackling ability.
    static float KindChance(int kind, float tackling);
    // Whether the brain kind (0..7) allows the tackle kind (0..5).
    static bool KindAllowed(int brainKind, int kind);
    // Picks the kind with the highest rating above the threshold (the first
    // on a tie); -1 for none.
    static int PickKind(const float ratings[kKinds], const bool available[kKinds], float threshold);

    // The ball control's Enter: when the control turns the ball, the
    // nearest opponent within 4 m with a targeted brain is armed for a lunge.
    static void ArmFooledTackles(PaOneTime* control);

    // ---- tunables
    static void Load(const XmlNode* group);
    static void LoadEagerness(const XmlNode* group);
    static void ResetTunables();
    static Tunables& GetTunables() { return ms_Tunables; }

    // ---- state
    TackleDecision decision;
    int lastDitchCounter = 5;
    bool lastDitchSkipped = false;
    int fooledState = 0;
    float fooledStateTime = 0.0f;
    float eagerness = 0.0f;
    float eagernessTime = -9e20f;
    AiPlayer* player;
    AiPlayer* target = nullptr;
    AiPlayer* previousTarget = nullptr;
    int lastReason = kNoTarget;
    float lastPossessionChangeTime = -9e20f;
    int brainKind;
    bool available[kKinds] = {};
    int availableCount = 0;
    // What the last rating gave each kind (for the tools).
    float kindRatings[kKinds] = {};
    TackleKindAssessment kindAssessments[kKinds];

protected:
    bool IsKeeperBrain() const;
    bool IsDefensiveAssister() const;
    bool LevelOrPads() const;
    AiPlayer* FindTarget() const;
    void Decide();
    AiPlayerAction* RunStep();
    bool RunConditionHolds() const;
    int DelayFrames() const;
    float RateKind(int kind);
    AiPlayerAction* CheckLastDitch();
    AiPlayerAction* CheckFooledTackle();
    void SetFooledState(int state);
    // The tackle of the kind against the target, prepared; null when it
    // cannot start.
    AiPlayerAction* CreateTackle(int kind);
    // The aimed tackle of the kind at the point (last-ditch and lunge).
    AiPlayerAction* CreateAimedTackle(int kind, const Vec4& point, float time);

    static Tunables ms_Tunables;
};

class TackleBrain : public BaseTackleBrain {
public:
    explicit TackleBrain(AiPlayer* owner) : BaseTackleBrain(owner, 4) {}
    void UpdateBrainKind() override;
    const TacklerVars& GetTacklerVars() const override { return ms_Vars; }
    static void Load(const XmlNode* group);
    static TacklerVars ms_Vars;
};

class GKTackleBrain : public BaseTackleBrain {
public:
    explicit GKTackleBrain(AiPlayer* owner) : BaseTackleBrain(owner, 6) {}
    void UpdateBrainKind() override;
    const TacklerVars& GetTacklerVars() const override { return ms_Vars; }
    static void Load(const XmlNode* group);
    static TacklerVars ms_Vars;
};

class PassiveTackleBrain : public BaseTackleBrain {
public:
    explicit PassiveTackleBrain(AiPlayer* owner) : BaseTackleBrain(owner, 4) {}
    const TacklerVars& GetTacklerVars() const override { return ms_Vars; }
    static void Load(const XmlNode* group);
    static TacklerVars ms_Vars;
};

// Registers the brains' tunable groups.
void RegisterTackleBrainTunables();
