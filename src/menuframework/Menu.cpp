#include "menuframework/Menu.h"

std::uint16_t gInactivityLimit = 0;
int gInactivityQuit = 0;
std::uint32_t Menu::ms_InactivityFrames = 0;
bool Menu::m_IsOutGame = false;

void Menu::ProcessMenuStreams() {
    ++ms_InactivityFrames;  // no menu, so no key was read
    if (ms_InactivityFrames >= gInactivityLimit) gInactivityQuit = 1;
}
