/*
 * Holds the field's dimensions and answers where a point lies or when a moving one will leave.
 * Create builds the shared instance, whose Init scales the constants and passes the scale on to
 * the goals, boxes and goal mouth. Markings at end 0 are the mirror image of those at end 1, so
 * the tests first settle which half a point is in and then compare absolute coordinates. The
 * clamping and timing methods use just the field's length and width, measured from the centre
 * spot.
 */
#include "match/Pitch.h"

#include <cmath>
#include <initializer_list>

Pitch* Pitch::ms_pInstance = nullptr;

namespace {

// The marking values at scale 1, for end 1 (end 0 negates the signed ones).
constexpr float kGoalLineX = 51.90185f;
constexpr float kGoalWidth = 7.32f;
constexpr float kGoalDepth = 2.222f;
constexpr float kGoalHeight = 2.34f;
// Front line plus depth must land on the goal line: 46.40185 + 5.5 = 51.90185, and 35.29245 +
// 16.6094 gives the same for the penalty area. That is also half the length set in Pitch::Init, so
// these values have to change together.
constexpr float kGoalAreaFrontX = 46.40185f;
constexpr float kGoalAreaHalfWidth = 9.3301f;
constexpr float kGoalAreaWidth = 18.6602f;
constexpr float kGoalAreaDepth = 5.5f;
constexpr float kPenaltyAreaFrontX = 35.29245f;
constexpr float kPenaltyAreaHalfWidth = 19.8828f;
// Twice the half-width above. Contains uses the half and IsAtTightAngle the full width, so the two
// must agree.
constexpr float kPenaltyAreaWidth = 39.7656f;
constexpr float kPenaltyAreaDepth = 16.6094f;
constexpr float kPenaltyMarkX = 40.9375f;
constexpr float kGoalMouthDistance = 27.52811f;
constexpr float kHalfGoalWidth = 3.66f;

float Signed(int end, float v)
{
    return end == 0 ? -v : v;
}

}  // namespace

void PitchMarking::Init(int e, float s)
{
    end = e;
    scale = s;
}

void PitchGoal::Init(int e, float s)
{
    PitchMarking::Init(e, s);
    goalLineX = Signed(e, kGoalLineX * s);
    goalWidth = kGoalWidth * s;
    depth = kGoalDepth * s;
    height = kGoalHeight * s;
    // Points towards the centre spot: +x from end 0, -x from end 1.
    direction = Vec4{e == 1 ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f};
    negatedGoalLineX = -goalLineX;
}

bool PitchGoal::Contains(const Vec4& p, int mode, float margin) const
{
    if (!OnOwnHalf(p)) {
        return false;
    }
    const float ax = std::fabs(p.x);
    const float gx = std::fabs(goalLineX);
    // The margin shrinks the box at the posts, goal line, back and bar, but there is no lower
    // limit on y. At scale 1 with margin 0.1 a point needs |z| < 3.56, |x| between 52.00185 and
    // 54.02385, and y < 2.24.
    return Less(std::fabs(p.z), goalWidth * 0.5f - margin, mode) && Less(gx + margin, ax, mode) &&
           Less(ax, gx + depth - margin, mode) && Less(p.y, height - margin, mode);
}

void PitchBox::InitBox(int e, float s, float front, float half, float fullWidth, float boxDepth)
{
    PitchMarking::Init(e, s);
    frontLineX = Signed(e, front * s);
    // Negative at end 0, so readers that want a size must take the absolute value, as Contains
    // does.
    halfWidth = Signed(e, half * s);
    width = fullWidth * s;
    depth = boxDepth * s;
}

bool PitchBox::Contains(const Vec4& p, int mode, float margin) const
{
    // Needed because the absolute values below would otherwise accept the mirrored box at the
    // other end.
    if (!OnOwnHalf(p)) {
        return false;
    }
    const float ax = std::fabs(p.x);
    const float fx = std::fabs(frontLineX);
    // Height is ignored. In the penalty area of end 1, x = 40 and z = 10 is inside, while a point
    // exactly on the goal line is inside only in mode 1 with no margin.
    return Less(std::fabs(p.z), std::fabs(halfWidth) - margin, mode) && Less(fx + margin, ax, mode) &&
           Less(ax, fx + depth - margin, mode);
}

void PitchGoalArea::Init(int e, float s)
{
    InitBox(e, s, kGoalAreaFrontX, kGoalAreaHalfWidth, kGoalAreaWidth, kGoalAreaDepth);
}

void PitchPenaltyArea::Init(int e, float s)
{
    InitBox(e, s, kPenaltyAreaFrontX, kPenaltyAreaHalfWidth, kPenaltyAreaWidth, kPenaltyAreaDepth);
    penaltyMarkX = Signed(e, kPenaltyMarkX * s);
}

void PitchGoalMouth::Init(int e, float s)
{
    PitchMarking::Init(e, s);
    // Both lengths are unsigned and so identical for either end.
    distance = kGoalMouthDistance * s;
    halfGoalWidth = kHalfGoalWidth * s;
}

Pitch* Pitch::Create(float scale)
{
    // Pointers obtained from an earlier Create or Instance are dangling after this.
    delete ms_pInstance;
    ms_pInstance = new Pitch();
    // The field as a whole belongs to neither end, hence -1.
    ms_pInstance->Init(-1, scale);
    return ms_pInstance;
}

void Pitch::Destroy()
{
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

void Pitch::Init(int e, float s)
{
    PitchMarking::Init(e, s);
    width = 72.2712f * s;
    length = 103.8037f * s;
    // The scale must not be zero, or the inverses are not finite.
    invWidth = 1.0f / width;
    invLength = 1.0f / length;
    centreRadius = 9.144f * s;
    for (int i = 0; i < 2; ++i) {
        goals[i].Init(i, s);
        penaltyAreas[i].Init(i, s);
        goalAreas[i].Init(i, s);
        // One object serves both ends: the second pass leaves it marked as end 1, but the two
        // lengths that IsAtTightAngle reads are the same.
        goalMouth.Init(i, s);
    }
}

bool Pitch::Contains(const Vec4& p, int mode, float margin) const
{
    return Less(std::fabs(p.x), length * 0.5f - margin, mode) && Less(std::fabs(p.z), width * 0.5f - margin, mode);
}

int Pitch::GetThird(const Vec4& point, int e) const
{
    // Distance from end 0's goal line. At scale 1 the thirds change at about 34.6 and 69.2, so x =
    // -30 gives 21.9 and third 0, or 2 when counted from end 1. Points beyond a goal line fall
    // into the nearest third.
    const float d = point.x + length * 0.5f;
    int third;
    if (d <= 0.3333f * length) {
        third = 0;
    } else if (d <= 2.0f * 0.3333f * length) {
        third = 1;
    } else {
        third = 2;
    }
    return e == 1 ? 2 - third : third;
}

bool Pitch::IsAtTightAngle(const Vec4& p, int e) const
{
    if (e == 0 ? p.x < 0.0f : p.x > 0.0f) {
        return false;  // the team's own half
    }
    const float ax = std::fabs(p.x);
    const float az = std::fabs(p.z);
    const float post = goalMouth.halfGoalWidth;
    // The small allowance past the post also keeps the divisor below positive.
    if (ax < goalMouth.distance || az <= post + 0.00001f) {
        return false;
    }
    const PitchPenaltyArea& area = penaltyAreas[0];
    // Compares slopes measured from the post; the limit at scale 1 is 16.6094 / 16.2228, about
    // 1.02. The point (47, 20) gives 4.9 / 16.34 = 0.30 and passes, (40, 10) gives 11.9 / 6.34 =
    // 1.88 and does not. Area 0 stands for both ends because depth and width are unsigned.
    return (length * 0.5f - ax) / (az - post) < area.depth / (area.width * 0.5f - post);
}

void Pitch::ClampToField(Vec4& point, float inner, float triggerWidth, float triggerLength) const
{
    // The trigger arguments change order here: width comes first above, length first in
    // ClampToFieldEx.
    ClampToFieldEx(point, inner, inner, triggerLength, triggerWidth);
}

void Pitch::ClampToFieldEx(Vec4& point, float innerLength, float innerWidth, float triggerLength,
                           float triggerWidth) const
{
    const float hw = width * 0.5f;
    const float hl = length * 0.5f;
    // The trigger decides whether to move the point and the inner distance where it goes. With
    // trigger 1 and inner 2 at scale 1, z = 35.5 is past 35.1356 and moves to 34.1356, yet z =
    // 34.5 stays.
    if (point.z > hw - triggerWidth) {
        point.z = hw - innerWidth;
    }
    if (point.z < -(hw - triggerWidth)) {
        point.z = -(hw - innerWidth);
    }
    if (point.x > hl - triggerLength) {
        point.x = hl - innerLength;
    }
    if (point.x < -(hl - triggerLength)) {
        point.x = -(hl - innerLength);
    }
}

// A point exactly on a limit is not moved and does not count as moved.
bool Pitch::KeepInside(Vec4& point, float margin) const
{
    const float lx = length * 0.5f - margin;
    const float lz = width * 0.5f - margin;
    bool moved = false;
    if (point.x > lx) {
        point.x = lx;
        moved = true;
    } else if (point.x < -lx) {
        point.x = -lx;
        moved = true;
    }
    if (point.z > lz) {
        point.z = lz;
        moved = true;
    } else if (point.z < -lz) {
        point.z = -lz;
        moved = true;
    }
    return moved;
}

float Pitch::TimeToLeave(int& outEdge, const Vec4& pos, const Vec4& vel, float margin) const
{
    // Returns before outEdge is written, so the caller should give it a value first.
    if (!Contains(pos, 0, margin)) {
        return 9e20f;
    }
    outEdge = 1;
    float result = 9e20f;
    const float lz = width * 0.5f - margin;
    const float lx = length * 0.5f - margin;
    if (std::fabs(vel.z) > 0.000001f) {
        for (float line : {lz, -lz}) {
            const float t = (line - pos.z) / vel.z;
            // One of the two lines lies behind the motion and gives a negative time. From z = 10
            // at 5 m/s with no margin, the times are about 5.2 and -9.2, and the first is kept.
            if (t > 0.0f && t < result) {
                result = t;
            }
        }
    }
    if (std::fabs(vel.x) > 0.000001f) {
        for (float line : {lx, -lx}) {
            const float t = (line - pos.x) / vel.x;
            // The goal line must be strictly earlier; a tie at the corner stays a touchline.
            if (t > 0.0f && t < result) {
                result = t;
                outEdge = 0;
            }
        }
    }
    return result;
}

float Pitch::TimeToLeaveFrom(const Vec4& pos, const Vec4& vel, float margin) const
{
    int edge = 1;
    return TimeToLeave(edge, pos, vel, margin);
}

float Pitch::TimeToLeaveWithMargin(const Vec4& pos, const Vec4& vel, float margin) const
{
    // A point already in the margin strip would get 9e20, so it is timed to the real edge instead.
    // With margin 2, z = 35 moving out at 1 m/s gives about 1.14 seconds.
    return TimeToLeaveFrom(pos, vel, Contains(pos, 0, margin) ? margin : 0.0f);
}

void Pitch::ProjectAlong(Vec4& point, float directionAngle, float margin) const
{
    const float dx = MathUtil::FastCos(directionAngle);
    const float dz = MathUtil::FastSin(directionAngle);
    if (std::fabs(dx) < 0.000001f) {
        return;  // runs parallel to the goal lines: never reaches one
    }
    const float line = dx > 0.0f ? length * 0.5f - margin : -(length * 0.5f - margin);
    // Negative when the point is already past the line, which moves it back along the same
    // direction. From the centre at 45 degrees with no margin, z ends near 51.9: it is not limited
    // to the touchlines.
    const float t = (line - point.x) / dx;
    point.x = line;
    point.z += dz * t;
}
