// A player's small personal offset from his formation place: two values in
// [0, m_fMaxNoise) that drift by m_fNoiseIncrement in normal play, read
// from the "FormationNoise" tunables.
#pragma once

class AiPlayer;
class XmlNode;

class FormationNoise {
public:
    struct Params {
        float maxNoise = 0.0f;
        float invMaxNoise = 0.0f;
        float increment = 0.0f;
        float maxXProportionOfThirdWidth = 0.0f;
        float maxZProportionOfCorridorWidth = 0.0f;
    };

    // Both values drawn afresh.
    void Fresh();
    // One drift step of each value.
    void Step();
    // The offsets along and across the pitch for the player's third (in
    // metres, towards the attacked goal positive in x' terms).
    float OffsetX(int third, float lineSpan) const;
    float OffsetZ(float spacing) const;

    // With m_fMaxNoise at or below 0 (or missing) the noise is 0 and the
    // loader warns, so no target is divided by it.
    static void Load(const XmlNode* group);
    // Set by a tool: the noise is 0 whatever the tunables say.
    static bool ms_Off;
    static Params ms_Params;

    AiPlayer* player = nullptr;
    float x = 0.0f;
    float z = 0.0f;
};
