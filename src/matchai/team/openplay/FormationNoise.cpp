/*
 * Keeps two slowly wandering values for a player and turns them into metres along and across the
 * pitch. Load prepares the shared limits, Fresh draws both values within them, Step moves them a
 * little, and the two offset methods scale them by the current line span and slot spacing.
 * Reloading changes the limits for every player but leaves the values already drawn.
 */
#include "matchai/team/openplay/FormationNoise.h"

#include "foundation/XmlNode.h"
#include "match/AiRandom.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>

FormationNoise::Params FormationNoise::ms_Params;
bool FormationNoise::ms_Off = false;

void FormationNoise::Fresh()
{
    const float max = ms_Params.maxNoise;
    x = max > 0.0f ? AiRandom::gFloats.Scaled(max) : 0.0f;
    z = max > 0.0f ? AiRandom::gFloats.Scaled(max) : 0.0f;
}

namespace {

void Drift(float& value, int step)
{
    const FormationNoise::Params& p = FormationNoise::ms_Params;
    // A step that would reach or pass a bound is dropped, not shortened: with maximum 1 and
    // increment 0.1, a value of 0.95 cannot rise.
    if (step > 0 && value + p.increment < p.maxNoise) {
        value += p.increment;
    } else if (step < 0 && value - p.increment > 0.0f) {
        value -= p.increment;
    }
}

}  // namespace

void FormationNoise::Step()
{
    Drift(x, AiRandom::gIntegers.Range(3) - 1);
    Drift(z, AiRandom::gIntegers.Range(3) - 1);
}

float FormationNoise::OffsetX(int third, float lineSpan) const
{
    // For a span of 30 and a proportion of 0.2, G is 3: the defence moves up by 0 to 3, the
    // midfield by -1.5 to 1.5, and the attack drops back by 0 to 3.
    const float G = lineSpan * 0.5f * ms_Params.maxXProportionOfThirdWidth;
    const float r = x * ms_Params.invMaxNoise;
    switch (third) {
    case 0:
        return r * G;
    case 1:
        return r * G - 0.5f * G;
    case 2:
        return -r * G;
    default:
        return 0.0f;
    }
}

float FormationNoise::OffsetZ(float spacing) const
{
    // The raw value, not divided by the maximum as along the pitch.
    const float c = std::clamp(spacing * ms_Params.maxZProportionOfCorridorWidth, 0.0f, std::max(ms_Params.maxNoise, 0.0f));
    return z * 2.0f * c - c;
}

void FormationNoise::Load(const XmlNode* group)
{
    // Built locally and stored whole at the end; ms_Off is read here, so it takes effect at the
    // next load.
    Params p;
    const auto read = [group](const char* key, float& into) {
        if (const XmlNode* n = group != nullptr ? group->SelectSingleNode(key) : nullptr) {
            into = n->NodeFloatValue();
        }
    };
    read("m_fMaxNoise", p.maxNoise);
    read("m_fNoiseIncrement", p.increment);
    read("m_fMaxXNoiseProportionOfThirdWidth", p.maxXProportionOfThirdWidth);
    read("m_fMaxZNoiseProportionOfCorridorWidth", p.maxZProportionOfCorridorWidth);
    if (ms_Off) {
        p.maxNoise = 0.0f;
        p.invMaxNoise = 0.0f;
    } else if (!(p.maxNoise > 0.0f)) {
        kvoPrintf("FormationNoise: m_fMaxNoise is %g: the formation noise is off\n", static_cast<double>(p.maxNoise));
        p.maxNoise = 0.0f;
        p.invMaxNoise = 0.0f;
    } else {
        p.invMaxNoise = 1.0f / p.maxNoise;
    }
    ms_Params = p;
}
