/*
 * Keeps a table of pad input states, one slot per pad, inside a single instance that Create builds
 * and Destroy ends. Load fills the table from the connected controllers, and UpdatePads steps the
 * states unless the mapping is suspended. RescanPads brings the table back in line with the
 * current match settings, while CheckPadConnections compares it with the connected controllers and
 * reports the differences as bits. The noTeam flag, set by Load and RescanPads, decides whether a
 * connected pad gets a state without a team or must have a team setting first.
 */
#include "match/InputMapping.h"

#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiTeam.h"
#include "match/InputEvents.h"
#include "match/PadInputState.h"

#include <cstring>
#include <new>

namespace {

InputMapping* s_MappingInstance = nullptr;

}  // namespace

InputMapping* InputMapping::Create()
{
    // A second call returns the existing instance. If the allocation fails the pointer stays null,
    // so a later call tries again.
    if (s_MappingInstance == nullptr) {
        void* block = AiAlloc(sizeof(InputMapping));
        s_MappingInstance = block != nullptr ? new (block) InputMapping : nullptr;
    }
    return s_MappingInstance;
}

void InputMapping::Destroy()
{
    if (s_MappingInstance != nullptr) {
        // The object was built by placement new in an AiAlloc block, so the destructor is run by
        // hand before the block goes back through AiFree.
        s_MappingInstance->~InputMapping();
        AiFree(s_MappingInstance);
        s_MappingInstance = nullptr;
    }
}

InputMapping* InputMapping::Instance() { return s_MappingInstance; }

InputMapping::~InputMapping()
{
    for (int pad = 0; pad < kPads; ++pad) {
        // With 0, DeletePadState does not read the state's team, so this loop does not depend on
        // the teams still existing.
        DeletePadState(pad, 0);
    }
}

const char* InputMapping::ConfigNameFor(int setting)
{
    switch (setting) {
    case 1:
        return "CONFIG_P";
    case 2:
        return "CONFIG_A";
    default:
        return "CONFIG_T";
    }
}

AiTeam* InputMapping::TeamFor(int setting)
{
    // Without a match world a valid team setting also gives null, so callers must test the result
    // even after ruling out PAD_TEAM_NONE.
    if (gAiGame == nullptr) {
        return nullptr;
    }
    if (setting == MatchData::PAD_TEAM_HOME) {
        return gAiGame->teams[0];
    }
    if (setting == MatchData::PAD_TEAM_AWAY) {
        return gAiGame->teams[1];
    }
    return nullptr;
}

InputConfiguration* InputMapping::ConfigFor(int pad)
{
    const InputEvents* events = InputEvents::Instance();
    return events != nullptr ? events->FindSet(ConfigNameFor(gMatchData.GetPadConfig(pad))) : nullptr;
}

int InputMapping::ComputeNoTeam()
{
    // The settings of all eight pads count, connected or not: a single pad with a team is enough
    // to clear the flag.
    for (int pad = 0; pad < kPads; ++pad) {
        if (gMatchData.GetPadTeam(pad) != MatchData::PAD_TEAM_NONE) {
            return 0;
        }
    }
    return 1;
}

bool InputMapping::IsConnected(int pad)
{
    return NetworkMatchLink::GetControllerStatus(NetworkMatchLink::GetControllerHandle(pad)) != 0;
}

PadInputState* InputMapping::CreatePadState(int pad)
{
    if (pad < 0 || pad >= kPads) {
        return nullptr;
    }
    // The configuration is looked up before the old state is deleted, so a pad without one keeps
    // the state it has. A failed allocation further down leaves the slot empty instead.
    InputConfiguration* config = ConfigFor(pad);
    if (config == nullptr) {
        return nullptr;
    }
    // A state already in the slot would be lost.
    DeletePadState(pad, 1);
    void* block = AiAlloc(sizeof(PadInputState));
    if (block == nullptr) {
        return nullptr;
    }
    padStates[pad] = new (block) PadInputState(pad, config);
    return padStates[pad];
}

void InputMapping::DeletePadState(int pad, int tellTeam)
{
    // GetPadState gives null for an index out of range as well as for an empty slot, so both end
    // here without effect.
    PadInputState* state = GetPadState(pad);
    if (state == nullptr) {
        return;
    }
    // The team has to drop the state while the object is still alive, before the destructor and
    // AiFree below.
    if (tellTeam == 1 && state->team != nullptr) {
        state->team->RemovePadState(state);
    }
    state->~PadInputState();
    AiFree(state);
    padStates[pad] = nullptr;
}

int InputMapping::PadConfigChanged(int pad) const
{
    const PadInputState* state = GetPadState(pad);
    // An empty slot counts as unchanged, so 0 does not prove that the pad has a state.
    if (state == nullptr || state->configuration == nullptr) {
        return 0;
    }
    const char* wanted = ConfigNameFor(gMatchData.GetPadConfig(pad));
    // Names are compared by their text, and a set without a name counts as changed. A state built
    // with "CONFIG_P" gives 1 once the pad's setting becomes 2, which asks for "CONFIG_A".
    return state->configuration->name == nullptr || std::strcmp(state->configuration->name, wanted) != 0 ? 1 : 0;
}

void InputMapping::AddConnectedPad(int pad)
{
    if (noTeam != 0) {
        CreatePadState(pad);
        return;
    }
    const int setting = gMatchData.GetPadTeam(pad);
    if (setting == MatchData::PAD_TEAM_NONE) {
        return;
    }
    PadInputState* state = CreatePadState(pad);
    AiTeam* team = TeamFor(setting);
    // If the setting leads to no team, the state still stays in the table, just without a team.
    if (state != nullptr && team != nullptr) {
        team->AddPadState(state);
    }
}

void InputMapping::Load()
{
    suspended = 0;
    // Must be set before the loop, because AddConnectedPad reads it to choose between the two ways
    // of adding a pad.
    noTeam = ComputeNoTeam();
    for (int pad = 0; pad < kPads; ++pad) {
        if (IsConnected(pad)) {
            AddConnectedPad(pad);
        }
    }
}

void InputMapping::UpdatePads()
{
    if (suspended != 0) {
        return;
    }
    for (PadInputState* state : padStates) {
        if (state != nullptr) {
            state->Update();
        }
    }
}

void InputMapping::Suspend()
{
    for (PadInputState* state : padStates) {
        if (state != nullptr) {
            state->EnableInput();
        }
    }
    suspended = 1;
}

void InputMapping::RescanPads()
{
    suspended = 0;
    const int wasNoTeam = noTeam;
    noTeam = ComputeNoTeam();
    // The first team choice ends the time without teams, so all the states made then are dropped.
    // If all pads were set to none and pad 3 now gets a team, every slot is emptied and the loop
    // below builds a state for pad 3 alone, if it is connected.
    if (wasNoTeam == 1 && noTeam == 0) {
        for (int pad = 0; pad < kPads; ++pad) {
            DeletePadState(pad, 1);
        }
    }
    for (int pad = 0; pad < kPads; ++pad) {
        const bool connected = IsConnected(pad);
        const int setting = gMatchData.GetPadTeam(pad);
        // Read after the deletions above, so a slot emptied there is treated as a pad without a
        // state.
        PadInputState* state = padStates[pad];
        if (state != nullptr && connected) {
            if (setting == MatchData::PAD_TEAM_NONE) {
                // While no pad has a team, the state lives on and just leaves its old team. Once
                // some pad has one, a pad set to none loses its state.
                if (noTeam != 0) {
                    if (state->team != nullptr) {
                        state->team->RemovePadState(state);
                    }
                } else {
                    DeletePadState(pad, 1);
                }
                continue;
            }
            if (PadConfigChanged(pad) == 1) {
                DeletePadState(pad, 1);
                // The old object is freed, so the pointer must be taken again before the team
                // check below uses it. On failure the slot stays empty and the pad is skipped.
                state = CreatePadState(pad);
                if (state == nullptr) {
                    continue;
                }
            }
            AiTeam* team = TeamFor(setting);
            // Teams are compared by index, and a pad already in the right one is left alone.
            // Otherwise the old team drops the state before the new one receives it.
            if (team != nullptr && (state->team == nullptr || state->team->index != team->index)) {
                if (state->team != nullptr) {
                    state->team->RemovePadState(state);
                }
                team->AddPadState(state);
            }
        } else if (state != nullptr) {
            DeletePadState(pad, 1);
        } else if (connected) {
            AddConnectedPad(pad);
        }
    }
    for (PadInputState* s : padStates) {
        if (s != nullptr) {
            s->DisableInput();
        }
    }
}

int InputMapping::CheckPadConnections()
{
    int bits = 0;
    for (int pad = 0; pad < kPads; ++pad) {
        const bool connected = IsConnected(pad);
        if (padStates[pad] != nullptr && !connected) {
            // Without teams the table is corrected at once. With teams this method just reports
            // and leaves the table to RescanPads, so the same difference is reported again on each
            // call until then. One used pad gone and one new pad connected give 8 | 4 = 12.
            if (noTeam != 0) {
                DeletePadState(pad, 1);
                bits |= kDeletedWithoutTeam;
            } else {
                bits |= kRemovedInUse;
                removedMarkers[pad] = pad == 0 && gMatchData.m_GameMode == 4 ? 2 : 1;
            }
        } else if (padStates[pad] == nullptr && connected) {
            if (noTeam != 0) {
                CreatePadState(pad);
                bits |= kCreatedWithoutTeam;
            } else {
                bits |= kConnectedUnused;
            }
        }
    }
    return bits;
}

const unsigned char InputMapping::kPadColours[8][3] = {
    {230, 40, 40}, {40, 90, 230}, {250, 210, 30}, {40, 190, 70},
    {240, 130, 20}, {150, 60, 210}, {30, 200, 210}, {240, 110, 190},
};

void InputMapping::GetPadColour(int pad, int& r, int& g, int& b)
{
    // The bound is the number of rows in kPadColours, so the two must change together.
    if (pad < 0 || pad >= 8) {
        r = g = b = 255;
        return;
    }
    r = kPadColours[pad][0];
    g = kPadColours[pad][1];
    b = kPadColours[pad][2];
}
