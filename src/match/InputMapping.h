// The match engine's controller mapping: one pad input state per controller
// that takes part in the match, handed to the team the match settings give
// its pad, updated once per frame of play, and re-scanned when play
// resumes or the network game asks.
//
// The configuration of a pad is the input-event set its match setting
// names: 1 "CONFIG_P", 2 "CONFIG_A", anything else "CONFIG_T". Its team: 0
// the first team of the match world, 1 none, 2 the second.
#pragma once

#include <cstdint>

class AiTeam;
class InputConfiguration;
class PadInputState;

class InputMapping {
public:
    static constexpr int kPads = 8;
    // CheckPadConnections bits.
    enum : int {
        kCreatedWithoutTeam = 1,
        kDeletedWithoutTeam = 2,
        kConnectedUnused = 4,
        kRemovedInUse = 8,
    };

    static InputMapping* Create();
    // Deletes every pad state without telling the teams.
    static void Destroy();
    static InputMapping* Instance();

    // The marker colour (red, green, blue) of each pad index: eight colours
    // told apart at a glance. A pad outside 0-7 reads white.
    static const unsigned char kPadColours[8][3];
    static void GetPadColour(int pad, int& r, int& g, int& b);

    void Load();
    void UpdatePads();
    // Every state's EnableInput, then no updates until RescanPads.
    void Suspend();
    void RescanPads();
    int CheckPadConnections();

    // With a configuration for the pad, a new state in the table; else null.
    PadInputState* CreatePadState(int pad);
    // With tellTeam 1 its team drops it first.
    void DeletePadState(int pad, int tellTeam);
    // 1 when the state's configuration is not the one now chosen.
    int PadConfigChanged(int pad) const;

    PadInputState* GetPadState(int pad) const { return pad >= 0 && pad < kPads ? padStates[pad] : nullptr; }
    // The marker CheckPadConnections left for a pad in use that went (0
    // none, 1 removed, 2 the first pad in pad mode 4).
    int GetRemovedMarker(int pad) const { return pad >= 0 && pad < kPads ? removedMarkers[pad] : 0; }

    // The configuration name a setting value chooses.
    static const char* ConfigNameFor(int setting);
    // The team of the match world a team setting chooses; null for none.
    static AiTeam* TeamFor(int setting);

    std::uint32_t word = 0;
    int suspended = 0;
    int noTeam = 0;
    PadInputState* padStates[kPads] = {};
    int removedMarkers[kPads] = {};

private:
    InputMapping() = default;
    ~InputMapping();
    // A connected pad without a state: under the no-team flag a state of no
    // team; else, unless its setting is no team, a state given to its team.
    void AddConnectedPad(int pad);
    static InputConfiguration* ConfigFor(int pad);
    static int ComputeNoTeam();
    static bool IsConnected(int pad);
};
