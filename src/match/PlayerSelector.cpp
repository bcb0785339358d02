#include "match/PlayerSelector.h"

#include "match/AiTeam.h"

void PlayerSelector::Reset()
{
    for (float& t : switchTimes) {
        t = 0.0f;
    }
    ++resets;
}

void PlayerSelector::RebuildCandidates()
{
    candidates.clear();
    if (team == nullptr) {
        return;
    }
    for (AiPlayer* p : team->players) {
        candidates.push_back(p);
    }
}
