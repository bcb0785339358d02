// Button-sequence cheats read from "RewardStructure/Cheats.xml". The front
// end feeds every pad press to DetectCheatEntry; a completed sequence gives
// the id of the reward that the caller then enables with
// RewardHandler::EnableCheat.
#pragma once

#include "gamedata/RewardNames.h"

#include <cstddef>
#include <vector>

class Cheat {
public:
    RewardNames::Id m_Id = RewardNames::Invalid;
    // The button masks to press in turn; -1 never matches.
    std::vector<int> m_Keys;
    // The next mask expected.
    std::size_t m_Cursor = 0;
};

class CheatHandler {
public:
    CheatHandler() = default;

    // Replaces the cheats by the file's (none when it cannot be read).
    void LoadCheats(const char* path);

    // A press (the whole pad state) at a time in the caller's unit: the
    // reward id of the cheat it completes, else -1. No buttons (0) changes
    // nothing beyond the timing.
    int DetectCheatEntry(unsigned int time, unsigned short buttons);

    // The mask of a button name; -1 for any other name.
    static int ButtonMask(const char* name);

    const std::vector<Cheat>& GetCheats() const { return m_Cheats; }
    unsigned int GetMaximumDelay() const { return m_MaximumDelay; }

private:
    void ResetCursors();

    std::vector<Cheat> m_Cheats;
    unsigned int m_MaximumDelay = 0;
    unsigned int m_LastPressTime = 0;
};

extern CheatHandler gCheatHandler;
