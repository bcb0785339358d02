/*
 * Records both teams' shape values as two floats and blends two such records for the HUD.
 */
#include "presentation/replay/TeamShapeReplay.h"

#include <cstring>

TeamShapeReplay::Source TeamShapeReplay::ms_Source = nullptr;

void TeamShapeReplay::SaveState(void* state) {
    float values[2];
    for (int team = 0; team < 2; ++team) values[team] = (ms_Source ? ms_Source(team) : 0.0f) * 100.0f;
    std::memcpy(state, values, sizeof values);
}

void TeamShapeReplay::Interpolate(const void* previous, const void* next, float fraction, float) {
    float a[2], b[2];
    std::memcpy(a, previous, sizeof a);
    std::memcpy(b, next, sizeof b);
    // Linear blend: 40 and 60 at fraction 0.25 give 45.
    for (int i = 0; i < 2; ++i) m_Values[i] = a[i] * (1.0f - fraction) + b[i] * fraction;
}
