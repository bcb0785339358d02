/*
 * Gives lofted passes their flight times, distance ranges and aim spread, and gives the clearance
 * variant its own time and target. BuildKickMotion drives the work: the base class builds the
 * motion first, then the ground distance from contactPoint to launchTarget becomes travelTime
 * through the virtual TravelTime, which the clearance overrides. The table look-ups share one
 * helper that finds a 5 m band and the fraction inside it. Ranges holding -9e20 count as unset and
 * take defaults. The last function puts the class factories into the class table.
 */
#include "matchai/onball/PaAirPass.h"

#include "anim/ServerSidePlan.h"
#include "foundation/Clock.h"
#include "foundation/MathUtil.h"
#include "match/AiClassRegistry.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/PaCross.h"
#include "matchai/onball/IncidentalActions.h"
#include "matchai/onball/PaGroundPass.h"
#include "matchai/onball/PaSpecialPass.h"

#include <algorithm>
#include <cmath>

PaAirPass::PaAirPass(AiCharacter* owner) : PaPass(owner)
{
    SetClass(AiClassId::PAAIRPASS);
    motionCode = 26;
}

float PaAirPass::LongPassTime(float a, float b)
{
    const float d = 1.0f - (std::clamp(b, 15.0f, 20.0f) - 15.0f) / 5.0f;
    // The union of a and d: either one at 1 makes skill 1. At b = 30 d is 0, and the times before
    // rounding are 2.3 s for a = 0, 2.1 s for 0.5 and 1.76 s for 1.
    const float skill = a + d - a * d;
    const float e = 0.03f * b + 1.4f;
    const float f = 0.03f * b + 1.2f;
    const float t = skill < 0.5f ? e + 2.0f * skill * (f - e) : f + 2.0f * (skill - 0.5f) * (0.022f * b + 1.1f - f);
    const int fps = FramesPerSecond > 0 ? FramesPerSecond : 50;
    const float frames = MathUtil::Round(static_cast<float>(fps) * t + 0.5f);
    return frames * (1.0f / static_cast<float>(fps)) + 0.000001f;
}

namespace {

// The band index and the fraction inside it for a distance, both held to
// the table's ends (the last band ends on the last value).
void Band(float distance, int count, int* index, float* fraction)
{
    const float x = distance / PaAirPass::kBand;
    int i = x > 0.0f ? static_cast<int>(x) : 0;
    float f = x > 0.0f ? x - static_cast<float>(i) : 0.0f;
    // Keeps index + 1 inside the table for the callers, so count must be at least 2. With ten
    // values, 45 m gives band 9, which becomes band 8 with fraction 1.
    if (i > count - 2) {
        i = count - 2;
        f = 1.0f;
    }
    *index = i;
    *fraction = f;
}

}  // namespace

float PaAirPass::TableTime(const float* table, int count, float distance)
{
    int i = 0;
    float f = 0.0f;
    Band(distance, count, &i, &f);
    return table[i] + f * (table[i + 1] - table[i]);
}

float PaAirPass::RowTime(const float* rowA, const float* rowB, float blend, float distance)
{
    int i = 0;
    float f = 0.0f;
    Band(distance, kRowValues, &i, &f);
    const float a0 = rowA[i] + blend * (rowB[i] - rowA[i]);
    const float a1 = rowA[i + 1] + blend * (rowB[i + 1] - rowA[i + 1]);
    // One negative entry among the four corners rejects the look-up, even where its blend or
    // fraction weight is zero.
    if (rowA[i] < 0.0f || rowB[i] < 0.0f || rowA[i + 1] < 0.0f || rowB[i + 1] < 0.0f) {
        return -9e20f;
    }
    const float value = a0 + f * (a1 - a0);
    const int fps = FramesPerSecond > 0 ? FramesPerSecond : 50;
    // Goes up to a whole frame: 70.2 frames become 71.
    return std::round(value * static_cast<float>(fps) + 0.5f) * (1.0f / static_cast<float>(fps)) + 1e-6f;
}

float PaAirPass::TravelTime(float distance)
{
    int answer = -1;
    if (plan != nullptr) {
        float q = 0.0f;
        if (GetPlanAnswers().getFloat(plan, 6, &q)) {
            answer = static_cast<int>(q);
        }
    }
    // Without a plan or an answer the value stays -1, so the high table is used even when lowFlag
    // is set.
    const bool low = answer == 2 || (lowFlag != 0 && answer == 0);
    return TableTime(low ? kLowTimes : kHighTimes, kTableValues, distance);
}

int PaAirPass::HeightClass() const
{
    const float dx = launchTarget.x - contactPoint.x;
    const float dz = launchTarget.z - contactPoint.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // The pass assessments' air-pass-to-feet window.
    constexpr float kFeetLow = 10.0f;
    constexpr float kFeetHigh = 35.0f;
    return d >= kFeetLow && d <= kFeetHigh ? 0 : 2;
}

void PaAirPass::RangeForDirection(const Vec4& direction, float out[2]) const
{
    (void)direction;
    out[0] = targetRange[0] != -9e20f ? targetRange[0] : 15.0f;
    out[1] = targetRange[1] != -9e20f ? targetRange[1] : 45.0f;
}

void PaAirPass::AimSpreadFromRanges()
{
    const float lo = targetRange[0] != -9e20f ? targetRange[0] : 15.0f;
    const float hi = secondRange[1] != -9e20f ? secondRange[1] : (targetRange[1] != -9e20f ? targetRange[1] : 45.0f);
    const float mid = 0.5f * (lo + hi);
    // With the defaults 15 and 45 the middle is 30 and the half-width 15, so the spread is
    // atan(0.5), about 0.46 rad.
    aimSpread = mid > 0.0f ? std::atan(0.5f * (hi - lo) / mid) : aimSpread;
}

int PaAirPass::BuildKickMotion(float time)
{
    const int built = PaPass::BuildKickMotion(time);
    if (built != 0 && plan != nullptr) {
        // Must follow the base call, since TravelTime questions the plan that call leaves behind.
        travelTime = TravelTime(std::sqrt((launchTarget.x - contactPoint.x) * (launchTarget.x - contactPoint.x) +
                                          (launchTarget.z - contactPoint.z) * (launchTarget.z - contactPoint.z)));
        PrepareKick();
        plan->SetParam(2, kickKind == 2 ? 1 : 0);
    }
    return built;
}

PaDefensiveClearance::PaDefensiveClearance(AiCharacter* owner) : PaAirPass(owner)
{
    SetClass(AiClassId::PADEFENSIVECLEARANCE);
    motionCode = 13;
}

float PaDefensiveClearance::TravelTime(float distance) { return ClearanceTime(distance); }

void PaDefensiveClearance::ChooseTarget(Vec4& out, Vec4 direction)
{
    // Away from the own goal: along the attack, the distance of the range.
    (void)direction;
    PaAirPass::ChooseTarget(out, Vec4{AttackSign(), 0.0f, 0.0f, 0.0f});
}

namespace {

template <class T>
AiObject* Make(AiObject* owner)
{
    // The cast is unchecked, so the owner must be an AiCharacter.
    return new T(static_cast<AiCharacter*>(owner));
}

}  // namespace

void RegisterPassClasses()
{
    // The keeper's air pass is made by the air pass's factory.
    AiClassRegistry::InstallFactory(AiClassId::PAAIRPASS, Make<PaAirPass>);
    AiClassRegistry::InstallFactory(AiClassId::PADEFENSIVECLEARANCE, Make<PaDefensiveClearance>);
    AiClassRegistry::InstallFactory(AiClassId::PAGROUNDPASS, Make<PaGroundPass>);
    AiClassRegistry::InstallFactory(AiClassId::PATHROUGHGROUNDPASS, Make<PaThroughGroundPass>);
    RegisterCrossClass();
    // The skill moves are special passes; the stumble follows a spin feint.
    RegisterSkillMoveClasses();
    RegisterIncidentalClasses();
}
