#include "menuframework/online/MenuOnline.h"

#include "foundation/UnicodeString.h"
#include "menuframework/Menu.h"
#include "platform/kernel/Kernel.h"

#include <string>

namespace {
int s_DropBackCount = 0;
}

void DropBackToMainMenuWithMessage(Menu* current, const UnicodeString& text, int flag) {
    std::string ascii(static_cast<std::size_t>(text.GetLength()) + 1, '\0');
    text.GetAsciiString(ascii.data());
    ascii.resize(static_cast<std::size_t>(text.GetLength()));
    ++s_DropBackCount;
    kvoPrintf("Menu: back to the main menu (%d): %s\n", flag, ascii.c_str());
    Menu* root = Menu::mRootMenu;
    if (root == nullptr || current == root) return;
    if (current != nullptr) Menu::RemoveFromDisplayList(0, current);
    Menu::ResetStream(root);
}

int DropBackToMainMenuCount() { return s_DropBackCount; }

float flashingIconXPos = 560.0f;
float flashingIconYPos = 400.0f;

void ShowFlashingIcon(Menu*, float x, float y, const char* image) {
    kvoPrintf("Menu: busy icon %s at %.0f,%.0f\n", image != nullptr ? image : "", double(x), double(y));
}

void RemoveFlashingIcon(Menu*) {}
