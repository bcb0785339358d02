/*
 * Shows one-line alerts for lobby events, and a time-out countdown, as text on a box kept in
 * Menu::mGeneralSymbols. OnLobbyEvent finds the rule for an event's kind, checks the settings and
 * the current menu, fetches a name if needed and calls ShowAlertString. Events that arrive while
 * an alert is up wait in m_Queue. Update ends an alert once its limit has passed and takes the
 * next event, so it has to be called regularly; in a match InGameFrame does this once a second.
 * Initialise subscribes to the events and so must come first.
 */
#include "frontend/OnlineKobAlertString.h"

#include "foundation/Clock.h"
#include "foundation/EventManager.h"
#include "foundation/GameEventVibration.h"
#include "foundation/HandlerList.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/TextSystem.h"
#include "gamedata/X5GameSettings.h"
#include "menuframework/Menu.h"
#include "menuframework/MenuItem.h"
#include "menuframework/MenusModuleImports.h"
#include "menuframework/anim/MenuAnim.h"
#include "foundation/VBlank.h"
#include "online/services/ProfileClient.h"
#include "online/session/QandrimexClients.h"
#include "online/session/QandrimexUtils.h"
#include "platform/kernel/Kernel.h"

#include <string>

namespace {

constexpr TextID kEmptyAlertText = 1307;
constexpr int kBoxOpening = 0, kBoxClosing = 16;
constexpr int kAlertSound = 15;
constexpr char kBoxLabel[] = "kob_alert_box";
constexpr char kOverlayLabel[] = "KOB_ALERT";
// The box the overlay makes when the symbols hold none: rows 0.80-0.86
// across the screen in (250, 210, 0).
constexpr float kBoxTop = 0.80f, kBoxHeight = 0.06f;
// The lowest byte is red: 0xFA is 250, 0xD2 is 210 and 0x00 is 0, under a top byte of 0x80.
constexpr std::uint32_t kBoxColour = 0x8000D2FAu;
// Dark text on the box.
constexpr std::uint32_t kTextColour = 0x80301E10u;

// The type's text, by type.
constexpr TextID kTypeText[8] = {0, 1977, 2039, 1978, 1979, 2081, 2082, 2083};

// How one kind of lobby event becomes an alert: the type picks the text, and the limit is the time
// on show in whole seconds. The retries flag matters only together with lookUp.
struct KindRule {
    std::int32_t kind;
    std::int32_t type;
    std::uint8_t limit;
    int setting;  // -1: none to check
    bool canShow;  // CanShowAlert asked
    bool lookUp;
    bool retries;
    bool vibrates;
};
// Kinds without a row here are ignored. Kinds 14 and 15 lead to the same notice.
constexpr KindRule kKindRules[] = {
    {6, OnlineKobAlertString::kChallengeAnswer, 5, OnlineKobAlertString::kKind6Setting, true, true, false, true},
    {7, OnlineKobAlertString::kIncomingChallenge, 30, OnlineKobAlertString::kChallengeSetting, true, true, true, true},
    {9, OnlineKobAlertString::kUserArrived, 3, -1, false, true, true, false},
    {10, OnlineKobAlertString::kUserLeft, 3, -1, false, true, true, false},
    {13, OnlineKobAlertString::kKind13Notice, 5, OnlineKobAlertString::kKind13Setting, true, false, false, true},
    {14, OnlineKobAlertString::kLobbyNotice, 5, -1, true, false, false, true},
    {15, OnlineKobAlertString::kLobbyNotice, 5, -1, true, false, false, true},
};

const KindRule* RuleOfKind(std::int32_t kind) {
    for (const KindRule& rule : kKindRules)
        if (rule.kind == kind) return &rule;
    return nullptr;
}

// Asked for anew on each call, as the record comes from the menus module; CanShowAlert copes with
// a null result.
const MenuInfo* ModuleWaitingScreenInfo() {
    return static_cast<const MenuInfo*>(MenusModuleImports::Find("OnlineStartMatchWaitingMenu::m_Info"));
}

std::int32_t ReadProfileAlertSetting(OnlineKobAlertString::Setting setting) {
    // The options are four bytes apart, so a setting numbered 2 is read at kOnlineOptions + 8.
    return X5GameSettings::m_UserProfile.GetOptionWord(UserProfile::kOnlineOptions + 4 * int(setting));
}

// The first letter of what picks the line: 's' prints the text too, anything else prints a clear.
// At most 255 units are printed, and those outside 32 to 127 become '?'.
void AlertLine(const char* what, int type, const UnicodeString& text) {
    std::string ascii;
    const unsigned short* units = text.GetBuffer();
    for (int i = 0; i < text.GetLength() && i < 255; ++i)
        ascii += units[i] < 128 && units[i] >= 32 ? char(units[i]) : '?';
    if (*what == 's')
        kvoPrintf("alert: show type %d '%s' blank %lu\n", type, ascii.c_str(), static_cast<unsigned long>(kvoVBlankCount()));
    else
        kvoPrintf("alert: clear type %d blank %lu\n", type, static_cast<unsigned long>(kvoVBlankCount()));
}

UnicodeString NumberText(int value) {
    UnicodeString out;
    out.BuildFromAsciiString(std::to_string(value).c_str());
    return out;
}

}  // namespace

// The calls through these pointers are made without a null check, so a replacement must be a real
// function.
OnlineKobAlertString::NameLookup OnlineKobAlertString::ms_Lookup = &OnlineKobAlertString::LookUpProfileName;
std::int32_t (*OnlineKobAlertString::ms_ReadSetting)(Setting) = &ReadProfileAlertSetting;
void (*OnlineKobAlertString::ms_Vibrate)(int, bool) = &GameEventVibration::SetPadVibrationState;
void (*OnlineKobAlertString::ms_PlaySound)(int) = &MenuItem::TriggerSFX;
const MenuInfo* (*OnlineKobAlertString::ms_WaitingScreenInfo)() = &ModuleWaitingScreenInfo;

// Writes the name only when it returns true. The call is made on the caller's thread, so an alert
// that needs a name appears after the lookup has finished.
bool OnlineKobAlertString::LookUpProfileName(std::int64_t user, bool retries, std::string* name) {
    QandrimexUtils& service = QandrimexUtils::m_sInstance;
    KOBUserProfiles::Client* client = QandrimexClients::GetUserProfilesClient();
    if (client == nullptr) return false;
    KOBUserProfiles::UserProfile profile;
    // Both forms hold the lobby call semaphore, which the vertical-blank
    // poll also takes; with the poll failed no call is made.
    service.LockCalls();
    if (service.m_ErrorState == 0) {
        // The rule decides between the two forms: kind 6 makes a single call, while 7, 9 and 10 go
        // through the retry loop.
        if (retries) LobbyRetryLoop(*client, [&] { client->getUserProfile(user, profile); });
        else client->getUserProfile(user, profile);
    }
    service.UnlockCalls();
    if (client->IsException() || client->HasError()) return false;
    *name = profile.GetUserName().c_str();
    return true;
}

OnlineKobAlertString::OnlineKobAlertString() { SetLabel(kOverlayLabel); }

OnlineKobAlertString::~OnlineKobAlertString() {
    // The handler holds this object's address, so it must leave the event list before the object
    // goes.
    Unsubscribe();
    for (QueuedLobbyEvent*& slot : m_Queue) {
        delete slot;
        slot = nullptr;
    }
}

void OnlineKobAlertString::Subscribe() {
    // Keeps the handler from entering the list twice, which would deliver each event twice.
    if (m_Subscribed) return;
    StorableHandlerMaker::ConstructHandlerImpl(m_Handler, this, &OnlineKobAlertString::OnLobbyEvent);
    HandlerList::Add(gEventManager.m_LobbyEvents, m_Handler);
    m_Subscribed = true;
}

void OnlineKobAlertString::Unsubscribe() {
    if (!m_Subscribed) return;
    HandlerList::Remove(gEventManager.m_LobbyEvents, m_Handler);
    m_Subscribed = false;
}

void OnlineKobAlertString::Initialise() {
    SetString(GetText(kEmptyAlertText));
    m_Justification = kCentre;
    m_Colour = kTextColour;
    // The text line starts at 0.812, inside the box's rows.
    SetPosition(0.5f, kBoxTop + 0.012f);
    Setup();
    m_Shown = 0;
    m_Type = kNone;
    m_BoxShown = 0;
    // Comes after the state is reset, so that an event arriving from now on finds no alert
    // showing.
    Subscribe();
    for (QueuedLobbyEvent*& slot : m_Queue) {
        delete slot;
        slot = nullptr;
    }
}

void OnlineKobAlertString::Kill() {
    // Drops the waiting events as well and does not play the box's closing sequence.
    Clear(false, false);
    Unsubscribe();
}

// Found by label each time instead of being kept, since the general symbols can be emptied
// elsewhere. The callers handle null.
MenuGraphic* OnlineKobAlertString::Box() const { return Menu::mGeneralSymbols.FindLabelled(kBoxLabel); }

int OnlineKobAlertString::QueuedCount() const {
    int count = 0;
    for (const QueuedLobbyEvent* slot : m_Queue) count += slot != nullptr;
    return count;
}

UnicodeString OnlineKobAlertString::TextOf(int secondsLeft) const {
    // Also keeps the type within the bounds of kTypeText.
    if (m_Type <= kNone || m_Type > kTimeOut) return UnicodeString();
    // A text set by ShowInGameTimeOutText replaces the countdown, so the seconds are not shown.
    if (m_Type == kTimeOut && m_TimeOutText.GetLength() > 0) return m_TimeOutText;
    UnicodeString text = GetText(kTypeText[m_Type]);
    switch (m_Type) {
    case kIncomingChallenge:
        text.ReplaceAllInstances("%challengerName", m_Name);
        text.ReplaceAllInstances("%numSeconds", NumberText(secondsLeft));
        break;
    case kChallengeAnswer: text.ReplaceAllInstances("%challengeeName", m_Name); break;
    case kUserArrived:
    case kUserLeft: text.ReplaceAllInstances("%userName", m_Name); break;
    case kTimeOut: text.ReplaceAllInstances("%numSeconds", NumberText(secondsLeft)); break;
    default: break;
    }
    return text;
}

// Expects m_Type, m_Limit and m_Name to be set already, since TextOf builds the text from them.
// The time noted here is what Update measures from.
void OnlineKobAlertString::ShowAlertString() {
    SetString(TextOf(m_Limit));
    Setup();
    m_Shown = 1;
    kvoCdReadClock(&m_ShownAt);
    Menu* current = Menu::CurrentMenu[0];
    if (MenuGraphic* box = Box()) {
        box->RemoveFlag(kHidden);
        box->Trigger(current, kBoxOpening);
    }
    m_BoxShown = 1;
    // The text fades in after the box has started to open.
    CXFORM hidden;
    // Starts the text transparent; the animation added below raises its alpha from 0 to 255.
    hidden.aMul = 0;
    SetColourCXF(&hidden);
    Menu::mStaticAnimManager.Add(new MenuAlphaAnim(this, 10, 15, 0, 255, 1));
    if (ms_ReadSetting(kSoundSetting) != 0) ms_PlaySound(kAlertSound);
    AlertLine("show", m_Type, m_Text);
}

void OnlineKobAlertString::ShowTimeOut(int seconds) {
    m_Type = kTimeOut;
    // Drops a text left from an earlier time-out, which TextOf would otherwise prefer to the
    // countdown.
    m_TimeOutText = UnicodeString();
    // The limit is one byte, so the value is clamped: -5 becomes 0 and 300 becomes 255.
    m_Limit = static_cast<std::uint8_t>(seconds < 0 ? 0 : seconds > 255 ? 255 : seconds);
    m_Name = UnicodeString();
    ShowAlertString();
}

void OnlineKobAlertString::Clear(bool keepQueue, bool closeBox) {
    // Done before the test for a shown alert, so the queue is emptied even when nothing is on
    // show.
    if (!keepQueue) {
        for (QueuedLobbyEvent*& slot : m_Queue) {
            delete slot;
            slot = nullptr;
        }
    }
    if (m_Shown == 0) return;
    // Kept for the debug line, as m_Type is reset before it is printed.
    const std::int32_t type = m_Type;
    SetString(GetText(kEmptyAlertText));
    Setup();
    m_Shown = 0;
    m_Type = kNone;
    if (MenuGraphic* box = Box()) {
        box->SetFromFrame(0);
        if (closeBox) box->Trigger(Menu::CurrentMenu[0], kBoxClosing);
        // A plain box has no closing sequence: it hides.
        if (box == m_pOwnBox) box->SetFlag(kHidden);
    }
    m_BoxShown = 0;
    AlertLine("clear", type, m_Text);
}

void OnlineKobAlertString::Update() {
    if (m_Shown == 0) return;
    // Whole seconds since the alert showed, right for any limit (the
    // clock's seconds alone would wrap each minute).
    const int elapsed = QandrimexUtils::GetTimeSince(m_ShownAt);
    // The comparison is strict: with limit 5 the alert still stands at 5 elapsed seconds and goes
    // at 6. A countdown from 30 therefore gets to show 0.
    if (int(m_Limit) < elapsed) {
        Clear(true, true);
        ShowNextQueued();
        // The elapsed time belongs to the alert just cleared and must not be applied to one that
        // ShowNextQueued may have started.
        return;
    }
    // Only these two texts contain the seconds; the others stay as first shown.
    if (m_Type == kIncomingChallenge || m_Type == kTimeOut) {
        SetString(TextOf(int(m_Limit) - elapsed));
        Setup();
    }
}

// Looking at the shown alert is enough: OnLobbyEvent does not put incoming challenges in the
// queue.
void OnlineKobAlertString::RemoveIncomingChallengeAlerts() {
    if (m_Shown == 0 || m_Type != kIncomingChallenge) return;
    Clear(true, true);
    ShowNextQueued();
}

// Refuses during a match and while the waiting screen, or a class derived from it, is the current
// menu. With no current menu an alert may show.
bool OnlineKobAlertString::CanShowAlert() {
    if (!Menu::m_IsOutGame) return false;
    const Menu* current = Menu::CurrentMenu[0];
    if (current == nullptr) return true;
    const MenuInfo* waiting = ms_WaitingScreenInfo();
    const MenuInfo* info = current->GetInfo();
    if (waiting != nullptr && info != nullptr && (info == waiting || info->IsDerivedFrom(waiting->GetId())))
        return false;
    return true;
}

void OnlineKobAlertString::OnLobbyEvent(const void* record) {
    if (record == nullptr || !Menu::m_IsOutGame) return;
    const auto* event = static_cast<const QueuedLobbyEvent*>(record);
    if (m_Shown != 0) {
        // An incoming challenge cannot wait: it is lost.
        if (event->m_Type == 7) return;
        // Takes the first free slot, which keeps the queue packed from slot 0. The event is
        // copied, so the caller's record need not last. Rule and settings are not checked yet;
        // that happens when the event comes out again.
        for (QueuedLobbyEvent*& slot : m_Queue) {
            if (slot != nullptr) continue;
            slot = new QueuedLobbyEvent(*event);
            return;
        }
        return;  // all eight taken
    }
    const KindRule* rule = RuleOfKind(event->m_Type);
    if (rule == nullptr) return;
    // A negative setting means there is no option to check, so kinds 9, 10, 14 and 15 get past
    // this test.
    if (rule->setting >= 0 && ms_ReadSetting(static_cast<Setting>(rule->setting)) == 0) return;
    if (rule->canShow && !CanShowAlert()) return;
    m_Type = rule->type;
    m_Limit = rule->limit;
    m_Name = UnicodeString();
    m_UserId = event->m_Event.GetCode();
    if (rule->lookUp) {
        std::string name;
        if (!ms_Lookup(event->m_Event.GetCode(), rule->retries, &name)) {
            // Without a name the alert is dropped, and the type set above is taken back so that it
            // does not describe an alert that is not there.
            m_Type = kNone;
            return;
        }
        m_Name.BuildFromAsciiString(name.c_str());
    }
    ShowAlertString();
    if (rule->vibrates && ms_ReadSetting(kVibrationSetting) != 0) ms_Vibrate(0, true);
}

// Meant to run with no alert showing, otherwise OnLobbyEvent would queue the event again. True
// means that an event was taken, not that it is shown: its rule may still reject it.
bool OnlineKobAlertString::ShowNextQueued() {
    // The queue is packed, so an empty first slot means an empty queue.
    if (m_Queue[0] == nullptr) return false;
    QueuedLobbyEvent* next = m_Queue[0];
    // The rest move up a slot first, so that an event the handling queues
    // again goes behind them.
    for (int i = 1; i < kQueueSize; ++i) m_Queue[i - 1] = m_Queue[i];
    m_Queue[kQueueSize - 1] = nullptr;
    OnLobbyEvent(next);
    // OnLobbyEvent keeps no pointer to the event, so it is freed here whatever became of it.
    delete next;
    return true;
}

void OnlineKobAlertString::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    if (m_Shown == 0) return;
    MenuString::Draw(viewport, list, textures);
}

// Returns the overlay already among the symbols, if there is one, so repeated calls do not add a
// second. For the box it tries an existing symbol, then one from the menus' data, then a plain
// rectangle.
OnlineKobAlertString* OnlineKobAlertString::CreateInGeneralSymbols() {
    if (auto* there = dynamic_cast<OnlineKobAlertString*>(Menu::mGeneralSymbols.FindLabelled(kOverlayLabel)))
        return there;
    auto* overlay = new OnlineKobAlertString;
    MenuGraphic* box = Menu::mGeneralSymbols.FindLabelled(kBoxLabel);
    if (box == nullptr && Menu::AddGeneralSymbol(kBoxLabel)) box = Menu::mGeneralSymbols.Last();
    if (box == nullptr) {
        auto* rect = new MenuRect(0.9f, kBoxHeight);
        rect->SetLabel(kBoxLabel);
        rect->SetPosition(0.05f, kBoxTop);
        rect->m_Colour = kBoxColour;
        rect->SetFlag(kHidden);
        Menu::mGeneralSymbols.Add(rect);
        box = rect;
    }
    // A plain box (made here now or by an overlay before) hides when the
    // alert clears; a symbol of the menus' data plays its sequences.
    overlay->m_pOwnBox = dynamic_cast<MenuRect*>(box);
    overlay->Initialise();
    Menu::mGeneralSymbols.Add(overlay);
    return overlay;
}

namespace {
std::uint8_t s_InGameAlertFrame = 0;
}  // namespace

void OnlineKobAlertString::ShowInGameTimeOut(int secondsLeft) {
    RemoveOnlineAlert();
    CreateInGeneralSymbols()->ShowTimeOut(secondsLeft);
    // Restarts the second, so the first update comes a full second after the alert: at 50 frames
    // per second, on the 50th InGameFrame call.
    s_InGameAlertFrame = 0;
}

void OnlineKobAlertString::InGameFrame() {
    const int perSecond = FramesPerSecond > 0 ? FramesPerSecond : 50;
    // Counts frames round to 0 once a second; 50 stands in when the frame rate is not set.
    s_InGameAlertFrame = static_cast<std::uint8_t>((s_InGameAlertFrame + 1) % perSecond);
    if (s_InGameAlertFrame != 0) return;
    auto* overlay = dynamic_cast<OnlineKobAlertString*>(Menu::mGeneralSymbols.FindLabelled(kOverlayLabel));
    if (overlay != nullptr && overlay->IsShowing()) overlay->Update();
}

// Changes the text only while a time-out alert is showing; the limit and its start time stay. The
// text holds until the next ShowTimeOut, and an empty one brings the countdown back.
void OnlineKobAlertString::ShowInGameTimeOutText(const UnicodeString& text) {
    auto* overlay = dynamic_cast<OnlineKobAlertString*>(Menu::mGeneralSymbols.FindLabelled(kOverlayLabel));
    if (overlay == nullptr || !overlay->IsShowing() || overlay->m_Type != kTimeOut) return;
    overlay->m_TimeOutText = text;
    overlay->SetString(overlay->TextOf(overlay->m_Limit));
    overlay->Setup();
}
