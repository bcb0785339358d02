/*
 * Turns a shooting point and a goal centre into an aim point on the goal line, and rates the
 * shooter's run and the ball's movement against that direction. SetPoints comes first, because the
 * sector, the open angles and both terms read toGoal. ComputeOpenAngles then fills the set from
 * which ChooseAimPoint picks an interval. kind must be set before ComputeOpenAngles, spread and
 * spreadFactor before ChooseAimPoint.
 */
#include "matchai/onball/ShotTarget.h"

#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/PlaneGeometry.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/PaShot.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kLobElevation = 0.5235988f;  // 30 degrees
constexpr float kPi = 3.14159265f;

float HeadingOf(float x, float z)
{
    // atan2 gives negative angles for negative z; adding a full turn keeps headings from 0 up to
    // two pi, so straight down the z axis is 3/2 pi, not -1/2 pi.
    const float a = std::atan2(z, x);
    return a < 0.0f ? a + kAiTwoPi : a;
}

float Rand(float s) { return AiRandom::gFloats.Scaled(s); }

}  // namespace

void* ShotTarget::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void ShotTarget::operator delete(void* block) noexcept { AiFree(block); }

ShotTarget::ShotTarget(BallUserBrain* owner, PaShot* forShot) : brain(owner), shot(forShot) {}

void ShotTarget::SetPoints(const Vec4& from, const Vec4& goalCentre)
{
    shootingPoint = from;
    goalLinePoint = goalCentre;
    toGoal = Vec4{goalCentre.x - from.x, goalCentre.y - from.y, goalCentre.z - from.z, 0.0f};
    goalDistance = std::hypot(toGoal.x, toGoal.z);
}

float ShotTarget::SpeedForDistance(float d)
{
    // Neighbouring pieces agree where they meet: 16 at 15 m, 22 at 25 m, 24.5 at 30 m, 26 at 35 m
    // and 28.5 at 45 m. Changing one coefficient means changing its neighbours, or the speed
    // jumps.
    if (d < 15.0f) {
        return 0.8f * d + 4.0f;
    }
    if (d < 25.0f) {
        return 0.6f * d + 7.0f;
    }
    if (d < 30.0f) {
        return 0.5f * d + 9.5f;
    }
    if (d < 35.0f) {
        return 0.3f * d + 15.5f;
    }
    if (d < 45.0f) {
        return 0.25f * d + 17.25f;
    }
    return 0.3f * d + 15.0f;
}

void ShotTarget::ComputeGoalSector()
{
    const float inner = kHalfGoal - kBallRadius;
    const float a1 = HeadingOf(toGoal.x, toGoal.z + inner);
    const float a2 = HeadingOf(toGoal.x, toGoal.z - inner);
    // The heading grows with z when the goal lies towards positive x and falls when it lies the
    // other way, so the ends swap. An interval may run through zero: for toGoal (10, 0) it starts
    // at about 5.94 and ends at 0.34.
    goalSector = toGoal.x > 0.0f ? AngleInterval(a2, a1) : AngleInterval(a1, a2);
}

float ShotTarget::LobLaunchSpeed(const Vec4& point) const
{
    float s = 15.0f;
    if (!FlightArc::LaunchSpeedForAngle(shootingPoint, point, kLobElevation, s)) {
        // Set again because the failed call had s by reference and may have changed it.
        s = 15.0f;
    }
    return s;
}

void ShotTarget::ComputeOpenAngles()
{
    ComputeGoalSector();
    float s = 0.0f;
    if (shot != nullptr && shot->speed > 0.0f) {
        s = shot->speed;
    } else if (kind == kNormal) {
        s = 0.9f * PaShot::ShotSpeed(goalDistance, 1.0f);
    }
    OpenAngleSet::Window window{0.0f, 0.0f};
    if (kind == kLob) {
        if (shot == nullptr || shot->speed <= 0.0f) {
            s = SpeedForDistance(goalDistance);
        }
        // Blocking is judged along the ground, so just the horizontal part of the lob's speed
        // counts, about 0.87 of it.
        s *= std::cos(kLobElevation);
        Vec4 p = goalLinePoint;
        if (goalDistance > 15.0f) {
            // Beyond 15 m the lob is planned to land 5 m short of the goal line: from 20 m, k is
            // 0.75 and the point lies 15 m out.
            const float k = (goalDistance - 5.0f) / goalDistance;
            p = Vec4{shootingPoint.x + toGoal.x * k, 0.0f, shootingPoint.z + toGoal.z * k, 1.0f};
        }
        // Opponents inside the stretch where the lob flies over 3 m high
        // cannot block it.
        float at[2] = {0.0f, 0.0f};
        if (FlightArc::DistancesAtHeight(shootingPoint, LobLaunchSpeed(p), kLobElevation, 3.0f, at)) {
            window = OpenAngleSet::Window{at[0], at[1]};
        }
    }
    openAngles.Setup(brain != nullptr ? &brain->mentalMap : nullptr, goalSector, window, -1, goalDistance + 5.0f, s);
    openAngles.Compute();
    openAngles.Collect(0x7fffffff);
}

Vec4 ShotTarget::ChooseAimPoint(const AngleInterval& hint, const Vec4& hintPoint)
{
    const float inner = kHalfGoal - kBallRadius;
    const AngleIntervalSet& open = openAngles.GetOpen();
    float z = 0.0f;
    const AngleIntervalSet::Node* first = open.First();
    if (first == nullptr) {
        chosen = AngleInterval(0.0f, 0.0f);
        float width = hint.end - hint.start;
        if (width < 0.0f) {
            width += kAiTwoPi;
        }
        // With nothing open, a hint of some width gives its own z; an empty hint gives a random z
        // within the posts.
        z = width > 0.0f ? hintPoint.z : Rand(2.0f * inner) - inner;
        return Vec4{goalLinePoint.x, 0.0f, z, 1.0f};
    }
    // The first of the two widest that meets the hint, else the widest.
    chosen = first->interval;
    const AngleIntervalSet::Node* second = open.Next(first);
    if (first->interval.Intersects(hint)) {
        chosen = first->interval;
    } else if (second != nullptr && second->interval.Intersects(hint)) {
        chosen = second->interval;
    }
    const float m = chosen.Middle();
    float dE = std::fabs(AngleDifference(goalSector.end, m));
    float dS = std::fabs(AngleDifference(goalSector.start, m));
    float limE = spreadFactor * dE;
    float limS = spreadFactor * dS;
    // A side wider than spread is cut to it, which makes its limit equal to its width; an uncut
    // side has its limit multiplied by spreadFactor. The equality tests below use this to tell the
    // two cases apart.
    if (spread < dE) {
        dE = spread;
        limE = spread;
    }
    if (spread < dS) {
        dS = spread;
        limS = spread;
    }
    // The draw picks a side in proportion to the limits. With spread 0 all four values are 0, and
    // the offset is 0 too.
    const float q = Rand(limE + limS);
    float o = 0.0f;
    if (q < limE) {
        o = dE == limE ? dE - (Rand(dE) + Rand(dE)) / 2.0f : Rand(dE);
    } else {
        o = dS == limS ? -std::fabs(dS - (Rand(dS) + Rand(dS)) / 2.0f) : -Rand(dS);
    }
    const float a = AngleAdd(m, o);
    const float nx = std::cos(a);
    const float nz = std::sin(a);
    // Follows the chosen heading to the goal line: from z 5 with toGoal.x 20 and a slope of -0.2,
    // z is 1. A heading parallel to the goal line has no crossing and gives 0.
    z = std::fabs(nx) > 1e-6f ? shootingPoint.z + nz * toGoal.x / nx : 0.0f;
    return Vec4{goalLinePoint.x, 0.0f, z, 1.0f};
}

float ShotTarget::ApproachTerm() const
{
    const AiPlayer* p = shot != nullptr ? shot->GetShooter() : brain != nullptr ? brain->player : nullptr;
    if (p == nullptr) {
        return 0.5f;
    }
    const Vec4 v = p->velocity;
    const float ground = std::hypot(v.x, v.z);
    float a = 0.0f;
    if (ground > 1e-6f) {
        // The first 45 degrees off the goal direction cost nothing. At a top speed of 8, running 8
        // at right angles leaves 45 degrees, so along is 5.66 and the term 0.85.
        a = std::max(std::fabs(AngleDifference(HeadingOf(v.x, v.z), HeadingOf(toGoal.x, toGoal.z))) - kPi / 4.0f, 0.0f);
    }
    const float along = ground * std::cos(a);
    const float top = p->runSpeed + p->sprintBonus;
    if (top <= 0.0f) {
        return along < 0.0f ? 0.0f : 1.0f;
    }
    return (std::clamp(along, -top, top) + top) / (2.0f * top);
}

float ShotTarget::BallCrossTerm() const
{
    const AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return 0.0f;
    }
    const Vec4 b = game->ball->body.m_Velocity;
    const float bl = std::hypot(b.x, b.z);
    const float gl = std::hypot(toGoal.x, toGoal.z);
    if (bl < 1e-6f || gl < 1e-6f) {
        return 0.0f;
    }
    // The ball's direction is stretched to the length of toGoal, and the velocity is projected on
    // the difference of the two. That equals the speed times the sine of half the angle between
    // them: 20 m/s at right angles gives 14.1, a term of 0.47.
    const float nx = b.x / bl * gl - toGoal.x;
    const float nz = b.z / bl * gl - toGoal.z;
    const float el = std::hypot(nx, nz);
    if (el < 1e-6f) {
        return 0.0f;
    }
    return std::clamp((b.x * nx + b.z * nz) / el, 0.0f, 30.0f) / 30.0f;
}
