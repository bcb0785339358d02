// What the menus do around the online lobby's blocking calls and when the
// lobby fails:
//   * the busy thread and its vertical-blank call-back keep the sound
//     system serviced and the display flipping while the main thread waits
//     in a lobby call (ShowFlashingIcon / RemoveFlashingIcon);
//   * the drop back to the main menu: stream 0 unwound to its root and the
//     root's message box opened with the text, once until that box closes;
//   * the once-a-second refresh of the online alert overlay.
// The lobby's own reactions (logout, clients, network down) live with the
// lobby (online/session), which calls these.
#pragma once

#include "foundation/TextSystem.h"

#include <cstdint>

class Menu;
class UnicodeString;

// ------------------------------------------------------------ drop back

// True from a drop back until the message box it opened closes: a second
// drop back meanwhile (another handler in the same or a later frame) does
// nothing.
extern bool sbDroppingBackToMainMenu;

// Called on the current menu of stream 0 (null or the root: only the box
// opens). After `delay` frames the current menu closes and stream 0 unwinds
// to its root; a frame later the root's message box opens with the text.
// The online alert overlay goes. False when a drop back is already under way.
bool DropBackToMainMenuWithMessage(Menu* current, const UnicodeString& text, int delay);
// The same with a game text; its id goes into the debug line.
bool DropBackToMainMenuWithMessage(Menu* current, TextID text, int delay);
// How many drop backs acted (tests and tools).
int DropBackToMainMenuCount();

// ------------------------------------------------------------ busy icon

// Where the menus module wants the loading icon (the icon itself is drawn
// by the caller into one display buffer, which the flips make flash).
extern float flashingIconXPos;
extern float flashingIconYPos;

// Starts the busy thread and adds MenuBusyVBlankHandler to vertical-blank
// list 1. While one runs a second call starts nothing.
void ShowFlashingIcon(Menu* current, float x, float y, const char* image);
// Removes the call-back, then ends and deletes the busy thread.
void RemoveFlashingIcon(Menu* current);
// The thread: priority 30, 3,072 bytes of stack; records the caller's id.
void StartBusyThread(void* arg);
// Vertical-blank list 1 (interrupt context): wakes the busy thread, flips
// the display and, on a double-buffered display, shows the other buffer.
int MenuBusyVBlankHandler(int cause);

struct MenuBusyCounts {
    int thread = 0;          // the busy thread's id, 0 when none
    int caller = 0;          // the thread that started it
    unsigned updates = 0;    // sound updates made by the busy thread
    unsigned flips = 0;      // display flips made by the call-back
};
MenuBusyCounts GetMenuBusyCounts();

// ------------------------------------------------------------ online alert

// The online alert overlay, the general symbol "KOB_ALERT": the front end's
// alert string implements this beside being a menu graphic.
class OnlineAlertOverlay {
public:
    virtual ~OnlineAlertOverlay() = default;
    virtual bool IsShowing() const = 0;
    // Once a second while it shows.
    virtual void UpdateSecond() = 0;
    // Stops it (it is then removed and deleted).
    virtual void Kill() = 0;
    // Empties it and its queued alerts.
    virtual void Clear(bool keepCurrent) = 0;
};
// The "KOB_ALERT" symbol when it is an alert overlay; null otherwise.
OnlineAlertOverlay* FindOnlineAlert();
// The overlay stopped, taken out of the general symbols and deleted
// (nothing when there is none).
void RemoveOnlineAlert();

// The menu driver's step of every frame: in the front end and while the
// network link is up and logged in (ms_OnlineFlags), the overlay's update
// once a second.
void UpdateOnlineAlert();
// The network link's two online flags (installed by the lobby; null: off).
extern bool (*ms_OnlineFlags)();
// The frame counter of the refresh (tests).
extern std::uint8_t alertFrame;
