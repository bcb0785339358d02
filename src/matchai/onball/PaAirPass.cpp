#include "matchai/onball/PaAirPass.h"

#include "foundation/Clock.h"
#include "foundation/MathUtil.h"

#include <algorithm>

PaAirPass::PaAirPass(AiCharacter* owner) : PaPass(owner) { SetClass(AiClassId::PAAIRPASS); }

float PaAirPass::LongPassTime(float a, float b)
{
    const float d = 1.0f - (std::clamp(b, 15.0f, 20.0f) - 15.0f) / 5.0f;
    const float skill = a + d - a * d;
    const float e = 0.03f * b + 1.4f;
    const float f = 0.03f * b + 1.2f;
    const float t = skill < 0.5f ? e + 2.0f * skill * (f - e) : f + 2.0f * (skill - 0.5f) * (0.022f * b + 1.1f - f);
    const int fps = FramesPerSecond > 0 ? FramesPerSecond : 50;
    const float frames = MathUtil::Round(static_cast<float>(fps) * t + 0.5f);
    return frames * (1.0f / static_cast<float>(fps)) + 0.000001f;
}
