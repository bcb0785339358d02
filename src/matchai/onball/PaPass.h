// The pass action base (PAPASS): a one-time contact that sends the ball from
// its contact point to a launch target in a travel time the concrete pass
// chooses, with a spin vector. A last touch of this class or a derived one
// is a pass.
//
// This first version holds the pass record and the flight step; aiming,
// the motion and the receiver's side come with the passes themselves.
#pragma once

#include "foundation/MathUtil.h"
#include "matchai/onball/PaOneTime.h"

#include <cstdint>

class BallLaunch;
class BallTrajectory;
class PlayPlan;

class PaPass : public PaOneTime {
public:
    explicit PaPass(AiCharacter* owner);

    // The travel time for a pass over the ground distance (seconds). Base:
    // the distance at 20 m/s.
    virtual float GetTravelTime(float distance);
    // Fills the spin vector. Base: no spin.
    virtual void SetSpin();

    // The ball's flight: the travel time for the ground distance from the
    // contact point to the target is chosen and stored, the spin set, and
    // the flight predicted to reach the target in that time.
    bool PlanFlight(BallLaunch& launch, BallTrajectory& body);

    // The player who passes (the owner).
    AiPlayer* GetPasser() const;

    // passFlags bits.
    static constexpr std::uint32_t kPlanned = 0x1;
    static constexpr std::uint32_t kRegistered = 0x2;
    static constexpr std::uint32_t kReturnPass = 0x10;

    // Keeps a run's point p (from f, for the player) onside: beyond the
    // opponents' line less 1 m towards his own goal it becomes the crossing
    // of the line from f through p with that line (f mirrored over it when
    // it lies beyond too). Answers 1 when the point moved.
    static int KeepOnside(Vec4& p, Vec4 f, const AiPlayer* player);

    Vec4 contactPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 launchTarget{0.0f, 0.0f, 0.0f, 1.0f};
    // The chosen receiver; null for a pass into space.
    AiPlayer* receiver = nullptr;
    // The receiver's plan; null for a pass into space.
    PlayPlan* playPlan = nullptr;
    // The earliest arrival the receiver plan allows, -1 unset.
    float minTravelTime = -1.0f;
    // The passer's facing when the pass was aimed.
    Vec4 passerVector{1.0f, 0.0f, 0.0f, 0.0f};
    // The one-touch kind word.
    int kickKind = 2;
    Vec4 spin{0.0f, 0.0f, 0.0f, 0.0f};
    float travelTime = 0.0f;
    // The pass state (the bits above) and the return-plan word beside it.
    std::uint32_t passFlags = 0;
    std::uint32_t returnPlan = 0;
    // 1 when the pass is played ahead of the receiver.
    int leadPass = 0;
    // The distance range (min, max) for the pass target; unset -9e20.
    float targetRange[2] = {-9e20f, -9e20f};
    // The point the pass is considered from; unset while x is -9e20.
    Vec4 referencePoint{-9e20f, -9e20f, -9e20f, 1.0f};
};
