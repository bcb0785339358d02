/*
 * Returns the player to the root menu with a message, keeps sound and screen running while the
 * caller is busy, and drives the online alert. A drop back queues the current menu's closing and a
 * message box's opening, and a shared flag refuses further ones until that box closes. The busy
 * part pairs a thread with a vertical blank call-back: the call-back counts blanks, wakes the
 * thread and flips the view, and the thread updates the sound. They share atomics, and starting
 * and stopping them follows a strict order.
 */
#include "menuframework/online/MenuOnline.h"

#include "foundation/Clock.h"
#include "foundation/UnicodeString.h"
#include "foundation/VBlank.h"
#include "menuframework/Menu.h"
#include "menuframework/PopupMenu.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/View.h"
#include "sound/SoundInterface.h"

#include <atomic>
#include <string>

bool sbDroppingBackToMainMenu = false;
float flashingIconXPos = 560.0f;
float flashingIconYPos = 400.0f;
bool (*ms_OnlineFlags)() = nullptr;
std::uint8_t alertFrame = 0;

namespace {

int s_DropBackCount = 0;
// The box the last drop back opened, and the close call-back it had before.
Menu* s_DropBackBox = nullptr;
// Put back on the box when it closes, then called.
void (*s_BoxOnClose)(Menu*) = nullptr;

unsigned long DropBackBlank() { return static_cast<unsigned long>(kvoVBlankCount()); }

// The shared state is cleared before the earlier call-back runs, so that call-back may itself
// begin a new drop back.
void DropBackBoxClosed(Menu* box) {
    void (*previous)(Menu*) = s_BoxOnClose;
    box->m_OnClose = previous;
    s_BoxOnClose = nullptr;
    s_DropBackBox = nullptr;
    sbDroppingBackToMainMenu = false;
    kvoPrintf("Menu: drop back ready blank %lu\n", DropBackBlank());
    if (previous != nullptr) previous(box);
}

}  // namespace

void RemoveOnlineAlert() {
    MenuGraphic* symbol = Menu::mGeneralSymbols.FindLabelled("KOB_ALERT");
    auto* alert = dynamic_cast<OnlineAlertOverlay*>(symbol);
    // The cast gives null both when no such symbol exists and when it is of another type, which is
    // then left alone.
    if (alert == nullptr) return;
    alert->Kill();
    // Taken off the list before the delete, so the list never holds a dead pointer.
    Menu::mGeneralSymbols.Remove(symbol);
    delete symbol;
}

namespace {

bool DropBack(Menu* current, const UnicodeString& text, int delay, const std::string& label) {
    if (sbDroppingBackToMainMenu) return false;
    sbDroppingBackToMainMenu = true;
    ++s_DropBackCount;
    // The delay is cast to 16 bits below, where -1 would become 65535.
    if (delay < 0) delay = 0;
    kvoPrintf("Menu: drop back %s blank %lu\n", label.c_str(), DropBackBlank());
    Menu* root = Menu::mRootMenu;
    // The current menu closes and request 1 unwinds stream 0 to its root.
    if (current != nullptr && current != root)
        Menu::mStaticAnimManager.Add(
            new MenuControlAnim(current, static_cast<std::uint16_t>(delay), 1, MenuControlAnim::kStateClose1));
    if (root != nullptr) {
        NonconfirmBoxPopup* box = root->CreateMessagePopup(text);
        // The popup may be the box already hooked. Saving its call-back again would store
        // DropBackBoxClosed as its own predecessor and lose the real one.
        if (s_DropBackBox != box) {
            s_BoxOnClose = box->m_OnClose;
            box->m_OnClose = &DropBackBoxClosed;
            s_DropBackBox = box;
        }
        // Opens one step after the current menu's closing: a delay of 10 gives 10 and 11.
        Menu::mStaticAnimManager.Add(
            new MenuControlAnim(box, static_cast<std::uint16_t>(delay + 1), 1, MenuControlAnim::kOpen));
    } else {
        // No main menu to show a box on: nothing will close, so nothing
        // holds the next drop back.
        sbDroppingBackToMainMenu = false;
    }
    RemoveOnlineAlert();
    return true;
}

// ---- busy thread
std::atomic<int> s_BusyThread{0};
int s_BusyCallerThread = 0;
alignas(16) std::uint32_t s_BusyThreadStack[3072 / sizeof(std::uint32_t)];
std::atomic<bool> s_BusyStop{false};
std::atomic<unsigned> s_BusyUpdates{0};
std::atomic<unsigned> s_BusyFlips{0};
// The blanks the call-back has seen.
std::atomic<std::uint32_t> s_BusyBlanks{0};

void MenuBusyThreadMain(void*) {
    // One sound update at the start and then one per vertical blank: the
    // wake-ups that piled up while an update ran are let go without another.
    std::uint32_t last = s_BusyBlanks.load() - 1;
    do {
        const std::uint32_t blank = s_BusyBlanks.load();
        // Comparing for a difference rather than an order still works when the counter wraps.
        // Three blanks during one update lead to a single further update.
        if (blank != last) {
            last = blank;
            if (Sound::Interface* sound = Sound::Interface::Instance()) sound->Update();
            s_BusyUpdates.fetch_add(1);
        }
        kvoSleepThread();
    } while (!s_BusyStop.load());
}

}  // namespace

bool DropBackToMainMenuWithMessage(Menu* current, const UnicodeString& text, int delay) {
    // The extra byte leaves room for a closing zero, which the resize cuts off again.
    std::string ascii(static_cast<std::size_t>(text.GetLength()) + 1, '\0');
    text.GetAsciiString(ascii.data());
    ascii.resize(static_cast<std::size_t>(text.GetLength()));
    return DropBack(current, text, delay, "\"" + ascii + "\"");
}

bool DropBackToMainMenuWithMessage(Menu* current, TextID text, int delay) {
    return DropBack(current, GetText(text), delay, std::to_string(text));
}

int DropBackToMainMenuCount() { return s_DropBackCount; }

void StartBusyThread(void* arg) {
    s_BusyCallerThread = kvoGetThreadId();
    // Cleared before the thread starts; a flag left over from the last stop would end it after one
    // pass.
    s_BusyStop.store(false);
    const int id = kvoCreateThread(&MenuBusyThreadMain, arg, 30, sizeof s_BusyThreadStack, "MenuBusy");
    if (id <= 0) {
        kvoPrintf("Menu: the busy thread could not be made\n");
        // s_BusyThread stays 0 here, which is how ShowFlashingIcon learns of the failure and
        // installs no call-back.
        return;
    }
    // The stack's lowest word marks an overrun.
    s_BusyThreadStack[0] = 0xFFFFFFFFu;
    s_BusyThread.store(id);
    kvoStartThread(id);
}

int MenuBusyVBlankHandler(int) {
    // Counted before the wake-up, so the woken thread finds a new blank.
    s_BusyBlanks.fetch_add(1);
    if (const int id = s_BusyThread.load(); id > 0) kvoiWakeupThread(id);
    View& view = View::m_instance;
    view.Flip();
    if (view.IsDoubleBuffered()) view.ToggleBufferIndex();
    s_BusyFlips.fetch_add(1);
    return 0;
}

void ShowFlashingIcon(Menu*, float, float, const char*) {
    if (s_BusyThread.load() != 0) return;  // one is running
    StartBusyThread(nullptr);
    if (s_BusyThread.load() == 0) return;
    AddVBlankCallback(1, &MenuBusyVBlankHandler);
}

void RemoveFlashingIcon(Menu*) {
    const int id = s_BusyThread.load();
    if (id == 0) return;
    // The call-back goes first, so that nothing wakes a thread being ended.
    RemoveVBlankCallback(1, &MenuBusyVBlankHandler);
    s_BusyStop.store(true);
    kvoWakeupThread(id);
    KvoThreadStatus status{};
    // A thread must be dormant before it is deleted. The wake-ups repeat until it has seen the
    // stop flag and ended; a failed status query also ends the wait.
    while (kvoReferThreadStatus(id, &status) >= 0 && status.status != KVO_THS_DORMANT) {
        kvoWakeupThread(id);
        kvoDelayThread(100);
    }
    kvoDeleteThread(id);
    // Cleared last, so ShowFlashingIcon cannot start a second thread while the old one still
    // exists.
    s_BusyThread.store(0);
}

MenuBusyCounts GetMenuBusyCounts() {
    return {s_BusyThread.load(), s_BusyCallerThread, s_BusyUpdates.load(), s_BusyFlips.load()};
}

OnlineAlertOverlay* FindOnlineAlert() {
    return dynamic_cast<OnlineAlertOverlay*>(Menu::mGeneralSymbols.FindLabelled("KOB_ALERT"));
}

void UpdateOnlineAlert() {
    if (!Menu::m_IsOutGame || ms_OnlineFlags == nullptr || !ms_OnlineFlags()) return;
    // The fallback of 50 also keeps the remainder below from dividing by zero.
    const int perSecond = FramesPerSecond > 0 ? FramesPerSecond : 50;
    // Counts calls that pass the tests above: at 50 a second it runs 0 to 49, and the alert is
    // updated when it returns to 0.
    alertFrame = static_cast<std::uint8_t>((alertFrame + 1) % perSecond);
    if (alertFrame != 0) return;
    if (OnlineAlertOverlay* alert = FindOnlineAlert(); alert != nullptr && alert->IsShowing()) alert->UpdateSecond();
}
