#include "gamedata/MatchPlayersLink.h"

namespace MatchPlayersLink {

namespace {
const Calls* s_Calls = nullptr;
}

void Install(const Calls* calls) { s_Calls = calls; }
bool IsInstalled() { return s_Calls != nullptr; }

bool IsMatchRunning() { return s_Calls != nullptr && s_Calls->matchRunning != nullptr && s_Calls->matchRunning(); }

void ForEachPlayer(int side, Visit visit, void* context) {
    if (s_Calls != nullptr && s_Calls->forEachPlayer != nullptr) s_Calls->forEachPlayer(side, visit, context);
}

}  // namespace MatchPlayersLink
