#include "match/MatchProcessLink.h"

namespace MatchProcessLink {

namespace {
const Calls* s_Calls = nullptr;
}

void Install(const Calls* calls) { s_Calls = calls; }
bool IsInstalled() { return s_Calls != nullptr; }

void HandOverMatch(HandOver where)
{
    if (s_Calls != nullptr && s_Calls->handOver != nullptr) {
        s_Calls->handOver(where);
    }
}

void LeaveInGameMenu()
{
    if (s_Calls != nullptr && s_Calls->leaveInGameMenu != nullptr) {
        s_Calls->leaveInGameMenu();
    }
}

void RequestReplay(int kind, int team)
{
    if (s_Calls != nullptr && s_Calls->requestReplay != nullptr) {
        s_Calls->requestReplay(kind, team);
    }
}

}  // namespace MatchProcessLink
