// The HUD's team-shape values as a replay shows them: each team's shape
// value (times 100) recorded every frame and blended in playback.
#pragma once

#include "render/scene/Replayable.h"

class TeamShapeReplay : public Replayable {
public:
    static constexpr unsigned kStateBytes = 16;

    TeamShapeReplay() : Replayable(kStateBytes) {}
    void SaveState(void* state) override;
    void Interpolate(const void* previous, const void* next, float fraction, float elapsed) override;

    // What the HUD shows.
    float m_Values[2] = {0.0f, 0.0f};

    // The live value of a team (0 first, 1 second), installed by the match
    // process; none: 0.
    using Source = float (*)(int team);
    static Source ms_Source;
};
