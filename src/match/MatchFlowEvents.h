// The records of the match-flow event lists of gEventManager that the
// match statistics hear: a ball played (a pass, cross or clearance and
// whether it arrived), a presentation moment (a cutscene or a set piece
// starting) and a substitution made.
#pragma once

#include <cstdint>

struct BallPlayedEvent {
    // 0 a pass that arrived, 2 a pass through, 1 and 3 passes that did not
    // arrive, 4 a cross that arrived, 5 one that did not, 6 a kick played on.
    std::int32_t type = 0;
    std::int16_t playerId = -1;
    std::int32_t team = -1;
    std::int32_t flag = 0;
    std::int16_t receiverId = -1;
};

struct PresentationEvent {
    // 0 a cutscene starts, 1 it ends, 2 a set piece starts.
    std::int32_t kind = 0;
};

struct SubstitutionEvent {
    std::int32_t team = -1;
};
