// The button-sequence cheats. Their reader is not built yet: no cheat is
// loaded.
#pragma once

class CheatHandler {
public:
    void LoadCheats(const char*) {}
};

extern CheatHandler gCheatHandler;
