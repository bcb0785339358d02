#include "gamedata/TeamMatchLink.h"

namespace TeamMatchLink {

namespace {
const Calls* s_Calls = nullptr;
}

void Install(const Calls* calls) { s_Calls = calls; }
bool IsInstalled() { return s_Calls != nullptr; }

void GetClockMinutesSeconds(int& minutes, int& seconds) {
    if (s_Calls != nullptr && s_Calls->getClockMinutesSeconds != nullptr) {
        s_Calls->getClockMinutesSeconds(minutes, seconds);
        return;
    }
    minutes = 0;
    seconds = 0;
}

float GetPlayerEnergy(int side, short playerId) {
    if (s_Calls != nullptr && s_Calls->getPlayerEnergy != nullptr) return s_Calls->getPlayerEnergy(side, playerId);
    return 0.0f;
}

void RefreshTeamLineup(int side) {
    if (s_Calls != nullptr && s_Calls->refreshTeamLineup != nullptr) s_Calls->refreshTeamLineup(side);
}

void ReplaceSubstitutedPlayer(int side, short offId, short onId, int runningIndex, bool goalkeeper) {
    if (s_Calls != nullptr && s_Calls->replaceSubstitutedPlayer != nullptr)
        s_Calls->replaceSubstitutedPlayer(side, offId, onId, runningIndex, goalkeeper);
}

}  // namespace TeamMatchLink
