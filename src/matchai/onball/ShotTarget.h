// Where in the goal a computer shot goes: the goal mouth seen from the
// shooting point, the open directions into it that no opponent reaches in
// time (an open-angle set through the shooter's memory), and the aim point
// chosen in the widest of them. The shot owns one; the brain makes one for
// each shot option it rates.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AngleInterval.h"
#include "matchai/onball/OpenAngleSet.h"

#include <cstddef>

class BallUserBrain;
class PaShot;

class ShotTarget {
public:
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    static constexpr int kNormal = 1;
    static constexpr int kLob = 2;
    static constexpr float kHalfGoal = 3.66f;
    static constexpr float kBallRadius = 0.108f;

    // The brain whose memory the open angles look through (may be null: no
    // opponent blocks), the shot it works for (null for an option).
    ShotTarget(BallUserBrain* brain, PaShot* shot);
    ShotTarget(const ShotTarget&) = delete;
    ShotTarget& operator=(const ShotTarget&) = delete;

    // The shooting point (the shot's contact point, or the brain's ball-use
    // point) and the goal's centre: toGoal and its ground length.
    void SetPoints(const Vec4& from, const Vec4& goalCentre);

    void ComputeGoalSector();
    void ComputeOpenAngles();
    // The aim point on the goal line; the hint interval and point come from
    // the brain's shot option ({0, 0} and the unset point without one).
    Vec4 ChooseAimPoint(const AngleInterval& hint, const Vec4& hintPoint);

    // How fast the shooter runs towards the goal (0.5 standing, 1 at top
    // speed within 45 degrees of it) and how fast the ball crosses the line
    // to the goal (0 at rest, 1 at 30 m/s).
    float ApproachTerm() const;
    float BallCrossTerm() const;

    // The launch speed of a 30-degree lob through the point (15 when none
    // reaches it).
    float LobLaunchSpeed(const Vec4& point) const;

    // Lob speed for the distance, continuous and piecewise linear.
    static float SpeedForDistance(float d);

    // The open interval ChooseAimPoint took ({0, 0} when none was open).
    const AngleInterval& GetChosen() const { return chosen; }
    int OpenCount() const { return openAngles.GetOpen().Count(); }

    BallUserBrain* brain;
    int kind = kNormal;
    OpenAngleSet openAngles;
    AngleInterval goalSector{0.0f, 0.0f};
    Vec4 shootingPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 goalLinePoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 toGoal{0.0f, 0.0f, 0.0f, 0.0f};
    float goalDistance = 0.0f;
    PaShot* shot;
    // The spread of the aim in radians and its factor (by the shooter's
    // accuracy; the built-in spread of 0 aims at the middle).
    float spread = 0.0f;
    float spreadFactor = 10.0f;

private:
    AngleInterval chosen{0.0f, 0.0f};
};
