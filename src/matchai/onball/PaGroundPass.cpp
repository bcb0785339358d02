/*
 * Works out how long a pass along the ground takes, how it spins and how its kick motion is
 * planned. The static TravelTime estimates from distance and kicking power alone, while
 * ChooseTravelTime also weighs nearby opponents and the turn from the passer's vector; both finish
 * in FitTravelTime, which holds the time between distance curves and rounds it to frames.
 * FillCandidateMotion and SetSpin read launchTarget, so the target has to be set before either is
 * called.
 */
#include "matchai/onball/PaGroundPass.h"

#include "anim/ServerSidePlan.h"
#include "foundation/Clock.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kGroundPassPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr int kKickPower = 6;
constexpr int kGroundPassPassingAccuracy = 7;
constexpr int kPassingVision = 8;

// The angle of a ground direction in [0, 2 pi).
float Heading(float x, float z)
{
    float a = std::atan2(z, x);
    if (a < 0.0f) {
        a += kTwoPi;
    }
    return a;
}

float Ability(const AiPlayer* player, int id, float fallback)
{
    // A missing player or ability table gives the fallback; the callers here pass 0.5, so the
    // formulas work without a passer.
    return player != nullptr && player->abilities != nullptr ? player->abilities->GetBase(id) : fallback;
}

}  // namespace

PaGroundPass::PaGroundPass(AiCharacter* owner) : PaPass(owner) { SetClass(AiClassId::PAGROUNDPASS); }

PaThroughGroundPass::PaThroughGroundPass(AiCharacter* owner) : PaGroundPass(owner)
{
    // The base constructor has already set PAGROUNDPASS, so this later call decides the class.
    SetClass(AiClassId::PATHROUGHGROUNDPASS);
}

void PaGroundPass::SetAimSpread(float power)
{
    PaPass::SetAimSpread(power);
    aimSpread *= 0.75f + 0.25f * Ability(GetPasser(), kPassingVision, 0.5f);
}

int PaGroundPass::FillCandidateMotion(float time)
{
    MotionUnit::CServerSidePlan* kick = MotionUnit::CServerSidePlan::Create();
    if (kick == nullptr) {
        return 0;
    }
    kick->SetParam(0, 3);
    kick->SetParam(1, kickKind);
    kick->SetParam(2, 0);
    kick->SetParam(19, HeightClass());
    FillKickPlan(kick);
    kick->kickTarget = launchTarget;
    kick->SetPresent(MotionUnit::CServerSidePlan::kPresentKickTarget);
    // A time of zero or less leaves the contact time unmarked in the plan.
    if (time > 0.0f) {
        kick->contactTime = AiNow() + time;
        kick->SetPresent(MotionUnit::CServerSidePlan::kPresentContactTime);
    }
    return StartHeldPlan(kick) ? 1 : 0;
}

float PaGroundPass::FitTravelTime(float a, float d, float t)
{
    // The curves are straight lines in the distance: at 7 m they give 0.445, 0.527 and 0.7 s, at
    // 40 m 1.33, 1.61 and 2.2 s. With a at 1 the floor meets the slowest curve, so the proposed
    // time no longer matters.
    const float s = (d - 7.0f) / 33.0f;
    const float fastest = 0.88500005f * s + 0.445f;
    const float middle = 1.083f * s + 0.527f;
    const float slowest = 1.5f * s + 0.7f;
    float floor = middle;
    if (a < 0.5f) {
        floor = fastest + 2.0f * a * (middle - fastest);
    } else if (a > 0.5f) {
        floor = middle + 2.0f * (a - 0.5f) * (slowest - middle);
    }
    float time = t;
    if (t <= floor) {
        time = floor;
    } else if (t > slowest) {
        time = slowest;
    }
    const int fps = FramesPerSecond > 0 ? FramesPerSecond : 50;
    // Rounding comes after the limits, so the result can lie up to half a frame outside them:
    // 0.445 s at 50 frames a second is 22.25 frames, which becomes 22, or 0.44 s.
    const float frames = std::floor(static_cast<float>(fps) * time + 0.5f);
    return frames * (1.0f / static_cast<float>(fps)) + 0.000001f;
}

float PaGroundPass::TravelTime(const AiPlayer* passer, float d, float t)
{
    // Kick power 0.5 gives 25 m/s, so 30 m needs at least 1.2 s; that lies between the fastest and
    // slowest curves there and is kept.
    const float speed = 20.0f + 10.0f * Ability(passer, kKickPower, 0.5f);
    return FitTravelTime(0.0f, d, std::max(t, d / speed));
}

float PaGroundPass::ChooseTravelTime(const PaPass* pass, float m)
{
    const AiPlayer* passer = pass->GetPasser();
    const Vec4 from = passer != nullptr ? passer->position : pass->contactPoint;
    const Vec4 to = pass->launchTarget;
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float dz = to.z - from.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    float alpha = Heading(dx, dz) - Heading(pass->passerVector.x, pass->passerVector.z);
    if (alpha < 0.0f) {
        alpha += kTwoPi;
    }
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float inv = length > 0.0f ? 1.0f / length : 0.0f;
    const float nx = dx * inv;
    const float ny = dy * inv;
    const float nz = dz * inv;

    // The nearest opponent to the pass: behind the passer, beyond the
    // target, or beside the line between them.
    float nearest = 9e20f;
    const AiTeam* opponents = passer != nullptr && passer->team != nullptr ? passer->team->GetOpponents() : nullptr;
    if (opponents != nullptr) {
        for (const AiPlayer* o : opponents->players) {
            const float ox = o->position.x - from.x;
            const float oy = o->position.y - from.y;
            const float oz = o->position.z - from.z;
            // p is how far along the pass the opponent stands. The cross product with the unit
            // direction gives his distance from the line; q stays squared until the one root after
            // the loop.
            const float p = ox * nx + oy * ny + oz * nz;
            float q;
            if (p < 0.0f) {
                q = ox * ox + oz * oz;
            } else if (p > d) {
                const float tx = o->position.x - to.x;
                const float tz = o->position.z - to.z;
                q = tx * tx + tz * tz;
            } else {
                const float cx = ny * oz - nz * oy;
                const float cy = nz * ox - nx * oz;
                const float cz = nx * oy - ny * ox;
                q = cx * cx + cy * cy + cz * cz;
            }
            nearest = std::min(nearest, q);
        }
    }
    // The gap maps 2 m to 0 and 10 m to 1, so 6 m gives 0.5. With no opponents the huge start
    // value is clamped to 10 m, the slowest case.
    const float g = std::clamp(std::sqrt(nearest), 2.0f, 10.0f);
    float u = (g - 2.0f) / 8.0f;
    // Without a play plan, close opponents do not speed the pass up: u is raised to 0.7, or to 0.9
    // when TimeToLeave answers less than twice the distance.
    if (pass->playPlan == nullptr && u < 0.65f) {
        u = 0.7f;
        if (const Pitch* pitch = Pitch::Instance()) {
            int edge = 1;
            const Vec4 direction{nx, 0.0f, nz, 0.0f};
            if (pitch->TimeToLeave(edge, pass->contactPoint, direction, 0.0f) < 2.0f * d) {
                u = 0.9f;
            }
        }
    }
    const float kick = 20.0f + 10.0f * Ability(passer, kKickPower, 0.5f);
    // Up to a quarter turn keeps the full kick speed, and a pass straight behind drops to 18 m/s.
    // At 135 degrees w is 0.5, so a 25 m/s kick becomes 21.5.
    const float w = std::min(std::fabs(kGroundPassPi - alpha), kGroundPassPi / 2.0f) / (kGroundPassPi / 2.0f);
    const float speed = 18.0f + w * (kick - 18.0f);
    return FitTravelTime(u, d, std::max(m, d / speed));
}

float PaGroundPass::GetTravelTime(float distance)
{
    (void)distance;
    return ChooseTravelTime(this, minTravelTime);
}

void PaGroundPass::SetSpin()
{
    spin.z = 0.1f;
    if (kickKind == 0 || kickKind == 5) {
        return;
    }
    const AiPlayer* passer = GetPasser();
    const Vec4 ball = gAiGame != nullptr ? gAiGame->GetBallPosition() : contactPoint;
    const Vec4 facing = passer != nullptr ? passer->facing : passerVector;
    const float delta = AngleDifference(Heading(launchTarget.x - ball.x, launchTarget.z - ball.z),
                                        Heading(facing.x, facing.z));
    // Side-spin is full from a turn of about 5 degrees; half of that with accuracy 0.5 gives
    // 0.125, and spin.x a tenth of it.
    const float c = std::clamp(delta / 0.08726646f, -1.0f, 1.0f);
    const float s = 0.5f * Ability(passer, kGroundPassPassingAccuracy, 0.5f) * c;
    spin.y = s;
    spin.x = 0.1f * s;
}
