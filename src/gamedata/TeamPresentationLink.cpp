#include "gamedata/TeamPresentationLink.h"

namespace TeamPresentationLink {

namespace {
const Calls* s_Calls = nullptr;
}

void Install(const Calls* calls) { s_Calls = calls; }
bool IsInstalled() { return s_Calls != nullptr; }

void DetachSubstitutePerson(int team, int slot)
{
    if (s_Calls != nullptr && s_Calls->detachSubstitutePerson != nullptr) {
        s_Calls->detachSubstitutePerson(team, slot);
    }
}

void ResetReplayRecord()
{
    if (s_Calls != nullptr && s_Calls->resetReplayRecord != nullptr) {
        s_Calls->resetReplayRecord();
    }
}

void UpdateCaptainArmband(int side)
{
    if (s_Calls != nullptr && s_Calls->updateCaptainArmband != nullptr) {
        s_Calls->updateCaptainArmband(side);
    }
}

}  // namespace TeamPresentationLink
