// What the menus do for the online lobby when it fails: back to the main
// menu with a message. This first version unwinds menu stream 0 to its root
// and leaves one debug line with the text; the message popup comes with the
// online screens.
#pragma once

class Menu;
class UnicodeString;

// Closes the menus of stream 0 back to its root (the main menu) and shows
// the text. It acts once per request: a second call while the first one's
// root is still current only logs.
void DropBackToMainMenuWithMessage(Menu* current, const UnicodeString& text, int flag);
// How many times it acted (tests and tools).
int DropBackToMainMenuCount();

// The flashing loading icon while a lobby call blocks the main thread. This
// first version leaves a debug line; the icon's busy thread comes with the
// online screens.
void ShowFlashingIcon(Menu* current, float x, float y, const char* image);
void RemoveFlashingIcon(Menu* current);
extern float flashingIconXPos;
extern float flashingIconYPos;
