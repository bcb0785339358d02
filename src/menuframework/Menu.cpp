#include "menuframework/Menu.h"

#include "foundation/OutGame.h"
#include "platform/kernel/Kernel.h"

std::uint16_t gInactivityLimit = 0;
int gInactivityQuit = 0;
std::uint32_t Menu::ms_InactivityFrames = 0;
bool& Menu::m_IsOutGame = gIsOutGame;
int Menu::mMenuState = 0;
MenuAnimManager Menu::mStaticAnimManager;
Menu* Menu::CurrentMenu[Menu::kStreams] = {};
Menu* Menu::mRootMenu = nullptr;

void Menu::ProcessMenuStreams(ControllerTable& pads) {
    bool input = false;
    for (int stream = 0; stream < kStreams; ++stream) {
        if (!CurrentMenu[stream]) continue;
        CurrentMenu[stream]->ProcessMenu(pads);
        // The processing may have changed the stream's current menu.
        if (CurrentMenu[stream] && CurrentMenu[stream]->ReadKeys(pads) != 0) input = true;
    }
    mStaticAnimManager.Update();
    ms_InactivityFrames = input ? 0 : ms_InactivityFrames + 1;
    if (ms_InactivityFrames >= gInactivityLimit && !gInactivityQuit) {
        kvoPrintf("Menu: %u frames without input: the inactivity limit is reached\n", ms_InactivityFrames);
        gInactivityQuit = 1;
    }
}

Menu::~Menu() { MenuAnimManager::MenuDeleted(this); }

void Menu::SetRootMenu(Menu* root) {
    mRootMenu = root;
    CurrentMenu[0] = root;
    CurrentMenu[1] = CurrentMenu[2] = nullptr;
}

void Menu::ClearStream(std::uint8_t stream) {
    if (stream < kStreams) CurrentMenu[stream] = nullptr;
}

void Menu::ReleaseAll() {
    for (std::uint8_t stream = 0; stream < kStreams; ++stream) ClearStream(stream);
    mRootMenu = nullptr;
}
