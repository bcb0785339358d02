// The skill moves (PASPECIALPASS and its members): a one-touch action in
// which the ball user plays the ball past an opponent with a trick. He
// knocks it ahead, turns with a spin feint, steps over it, shimmies or plays
// the felvarro. The action plans the touch like every one-touch action,
// builds the trick's motion, launches the ball a short way along the chosen
// direction at the touch, and records the move in the player's skill-move
// history, from which later tricks knock the ball farther.
#pragma once

#include "foundation/MathUtil.h"
#include "match/BallLaunch.h"
#include "matchai/onball/PaOneTime.h"

#include <cstdint>

class AiPlayer;

// What the skill-move list hears of each trick played.
struct SkillMoveEvent {
    int moveCode;
    std::int16_t playerId;
    int team;
};

class PaSpecialPass : public PaOneTime {
public:
    static constexpr float kLaunchTime = 1.5f;
    // Within this many seconds three spin feints make the player stumble.
    static constexpr float kSpinFeintWindow = 15.0f;
    static constexpr int kSpinFeintsToStumble = 3;
    static constexpr float kPressureRadius = 10.0f;
    static constexpr int kMaxOpponents = 16;

    // What the motion database says of a trick: the knock distance, the
    // angular window (radians, off the facing) and the contact offset in the
    // player's frame (forward +z).
    struct TrickInfo {
        float distance = 0.0f;
        float window[2] = {0.0f, 0.0f};
        Vec4 offset{0.0f, 0.0f, 0.0f, 0.0f};
    };

    explicit PaSpecialPass(AiCharacter* owner);

    // ---- PaOneTime
    void Enter() override;
    void OnPossessionChange(int gained) override;
    void BuildPrediction() override;
    void LaunchBall() override;
    // A contact candidate: refused within 0.15 s, else a trial trick
    // motion there that the player can reach in time (answer 3).
    int EvaluateCandidate(const BallInterception& search, const Vec4& point, float timeFromNow, int entry,
                          Plan** trial) override;
    void FillCandidateMotion(Plan* chosen) override;
    // one-touch flag: the candidate's kick is in time.
    static constexpr std::uint64_t kKickInTime = 0x8000;

    // ---- the skill move's own
    // The offset is kept as the trick's and the requested offset; the kick
    // motion is built for a role record, the contact planned for a player
    // without the ball, the trick motion chosen for the possessor. Whether
    // the move can be played.
    virtual int SetUp(const Vec4& offset);
    virtual int MotionCode() const { return -1; }
    virtual int BuildKickMotion();
    virtual float LaunchTime() const { return kLaunchTime; }
    virtual void AimTrick();
    virtual int AlternativeMotion();
    // Metres for the motion's range {low, high}.
    virtual float KnockDistance(const float range[2]) const;

    // The launch target from the plan's range and reach window; false
    // (the target left alone) when the plan answers neither.
    bool LaunchDirection();
    void PredictLaunch();
    // The trick's table from the motion database; false without one.
    bool ReadTrickInfo(TrickInfo& out) const;

    // ---- the rules, for the actions and the tools
    // The class used for a requested class: a spin feint becomes a step-over
    // for a player whose attributes 8 and 9 average below 70; a felvarro is
    // always a shimmy.
    static int ChooseMoveClass(const AiPlayer* player, int requestedClass);
    static int ChooseMoveClass(float attribute8, float attribute9, int requestedClass);
    // The factor of the mean range for n recent skill moves.
    static float KnockFactor(int recentMoves);
    // The seconds back that recent skill moves count over.
    static float RecentWindow(float ballControl, float dribbling);
    // An opponent's pressure at q on a player at p moving along unit v.
    static float PressureValue(const Vec4& p, const Vec4& v, const Vec4& q);
    // The vector to the opponent with the most pressure (the first on a
    // tie); the facing without one.
    static Vec4 PressureAmong(const Vec4& p, const Vec4& v, const Vec4& facing, const Vec4* opponents, int count);
    Vec4 PressureDirection() const;
    // The version of the trick that turns away from pressure p and ends
    // inside the pitch with 5 m to spare (the unmirrored one otherwise),
    // and, given side, the trick's side: 1 when its offset lies clockwise
    // of his facing. A trick whose clips have no contact offset is told
    // apart by where its versions go: the one that goes away from the
    // pressure is played, the mirrored one on side 1.
    static Vec4 PickTrickSide(const TrickInfo& info, float facingHeading, const Vec4& from, const Vec4& p,
                              int* side = nullptr);
    Vec4 PickTrickSide(const Vec4& p, int* side = nullptr) const;
    // The spin-feint count for a feint now: true when this feint makes the
    // player stumble. A count older than the window starts again.
    static bool CountSpinFeint(int& count, float& lastTime, float now);
    // Starts the skill move of the class for the player (the class chosen
    // for the request first), aimed along the offset; null when it cannot be
    // played.
    static PaSpecialPass* StartFor(AiPlayer* player, int requestedClass, const Vec4& offset);

    BallLaunch launch;
    float rangeValue = -9e20f;
    Vec4 requestedOffset{0.0f, 0.0f, 0.0f, 0.0f};
    int moveCode = -1;
    int spareWord = 0;
    int targetSet = 0;
    Vec4 trickTarget{-9e20f, -9e20f, -9e20f, 1.0f};
    Vec4 secondVector{-9e20f, -9e20f, -9e20f, 1.0f};
    int side = 0;
    Vec4 trickOffset{0.0f, 0.0f, 0.0f, 0.0f};
    // The knock distance of the launch (the tools print it).
    float knockDistance = 0.0f;
};

class PaKnockAhead : public PaSpecialPass {
public:
    explicit PaKnockAhead(AiCharacter* owner);
    int MotionCode() const override { return 40; }
    float LaunchTime() const override { return 1.8f; }
    // The requested offset, turned onto the nearer edge of the trick's
    // window when it lies outside.
    void AimTrick() override;
    // lerp (low, high, Speed), less a tenth for a receiver who has not got
    // the ball yet.
    float KnockDistance(const float range[2]) const override;
    static Vec4 AimInWindow(const Vec4& requested, float facingHeading, const float window[2]);
};

class PaSpinFeint : public PaSpecialPass {
public:
    explicit PaSpinFeint(AiCharacter* owner);
    int MotionCode() const override { return 38; }
    // The count of spin feints; the third within the window makes him
    // stumble.
    void Enter() override;
    int Step() override;
};

class PaStepOver : public PaSpecialPass {
public:
    explicit PaStepOver(AiCharacter* owner);
    int MotionCode() const override { return 39; }
};

class PaShimmy : public PaSpecialPass {
public:
    explicit PaShimmy(AiCharacter* owner);
    int MotionCode() const override { return 37; }
};

class PaFelvarro : public PaSpecialPass {
public:
    explicit PaFelvarro(AiCharacter* owner);
    int MotionCode() const override { return 42; }
};

void RegisterSkillMoveClasses();
