// The receiver of a ground or through pass played along a direction (the
// stick of a human passer, the heading to a computer passer's chosen point).
// Team-mates are rated by how far off the direction and how far away they
// stand; the best one inside the pass's windows is taken, the goalkeeper
// only when nobody else is. With a play plan each candidate in turn must
// also be one the pass plan can reach. Without a receiver the target stays
// unset and the pass goes along the direction.
#pragma once

#include "foundation/MathUtil.h"

class AiPlayer;
class AiTeam;
class BallUserBrain;
class PaPass;
class PassPlayPlan;

class PassTargetSearch {
public:
    static constexpr int kMates = 11;
    static constexpr float kUnsetTarget = 9e20f;
    // The through pass's tunables (the pass icons read the two distances).
    static constexpr float kNearPassDistance = 7.0f;
    static constexpr float kFarPassDistance = 27.0f;
    static constexpr float kLateralMin = 0.1f;
    static constexpr float kLateralMax = 27.0f;
    static constexpr float kGroundAngleMin = 8.0f;   // degrees
    static constexpr float kGroundAngleMax = 18.0f;
    static constexpr float kThroughAngleMin = 13.0f;
    static constexpr float kThroughAngleMax = 23.0f;
    // A plain pass's corridor either side of its direction (m), scaled by
    // vision, and the plan search's reach beside the direction.
    static constexpr float kGroundLateralMin = 2.0f;
    static constexpr float kGroundLateralMax = 5.0f;
    static constexpr float kPlanReach = 8.0f;
    // Plans built at most in one search (each is a full pass plan).
    static constexpr int kMaxPlans = 4;

    struct Candidate {
        int index = -1;
        float offAngle = 0.0f;  // radians off the direction
        float distance = 0.0f;  // m from the passer
        float lateral = 0.0f;   // m beside the direction's ray
        bool keeper = false;
    };

    // The passer's team-mates as his brain remembers them (their real
    // positions without a brain); the windows of the pass (a through pass
    // by its own tunables, scaled by the passer's vision and how far the
    // direction turns from his facing).
    PassTargetSearch(PaPass* pass, AiPlayer* passer, const Vec4& direction, BallUserBrain* brain);
    ~PassTargetSearch();
    PassTargetSearch(const PassTargetSearch&) = delete;
    PassTargetSearch& operator=(const PassTargetSearch&) = delete;

    // The search without a plan: the best candidate inside the windows, the
    // keeper last. Null when none; target is then unset.
    AiPlayer* Search();
    // The search with a pass plan per candidate tried (best first: inside
    // the windows, then within 90 degrees and kPlanReach of the direction):
    // the first the plan accepts is taken with the plan's first target.
    AiPlayer* SearchWithPlan();
    // The accepted candidate's plan, handed to the caller (null without).
    PassPlayPlan* TakePlan();

    bool InWindows(const Candidate& c) const;

    PaPass* pass = nullptr;
    AiPlayer* passer = nullptr;
    AiTeam* team = nullptr;
    BallUserBrain* brain = nullptr;
    int mateCount = 0;
    Vec4 direction{1.0f, 0.0f, 0.0f, 0.0f};
    Vec4 target{kUnsetTarget, kUnsetTarget, kUnsetTarget, 1.0f};
    int receiverIndex = -1;
    int mode = 0;  // 1 for a through pass
    float nearRadius2 = 0.0f;
    float farRadius2 = kFarPassDistance * kFarPassDistance;
    float lateralRadius = kGroundLateralMin;
    float angleLimit = 0.0f;  // radians
    Candidate candidates[kMates];
    int candidateCount = 0;
    PassPlayPlan* plan = nullptr;

private:
    void Setup();
    void Gather();
    AiPlayer* Take(const Candidate& c, const Vec4& at);
};
