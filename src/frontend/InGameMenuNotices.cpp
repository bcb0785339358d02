/*
 * Shows the notices and questions that interrupt a match: restarting, abandoned or ended online
 * matches, time-out offers and requests between the two sides. Text box menus display a message,
 * some with a countdown, and act when the time is up. Question menus own a popup, open it in Setup
 * and poll it each frame through TakeAnswer, which hands an answer over once. Countdowns are
 * computed from the network frame clock rather than counted per call, so skipped menu frames don't
 * stretch them. The results leave through InGameMenuLink, the in-game menu state or a network menu
 * message.
 */
#include "frontend/InGameMenuNotices.h"

#include "frontend/InGameMenuLink.h"
#include "frontend/InGameMenuState.h"
#include "frontend/MenuClassNames.h"
#include "gamedata/MatchManager.h"
#include "gamedata/NetworkMatchLink.h"
#include "gamedata/StaticTeamData.h"
#include "gamedata/TeamManager.h"
#include "menuframework/anim/MenuAnim.h"
#include "Network/NetworkFrameClock.h"
#include "online/session/OnlineMatchData.h"
#include "presentation/hud/TextBox.h"

#include <cstdio>

const MenuInfo CountdownConfirmPopup::m_Info(90, &ConfirmPopup::m_Info);

namespace {

const bool s_NoticeNames = MenuClassNames::Register(&CountdownConfirmPopup::m_Info, "CountdownConfirmPopup");

// Seconds of the network frame clock (50 frames a second; it runs in
// offline matches too).
int NoticeFrame() { return gpNetworkFrameClock != nullptr ? gpNetworkFrameClock->GetFrame() : 0; }

// Whole seconds are dropped from the length: 125 frames after the start, 125 * 0.02 is 2.5, cut to
// 2, so a length of 10 gives 8. The result goes below 0 once the time has passed. Without a frame
// clock both frames are 0 and the full length remains.
int SecondsFrom(int length, int startFrame) { return length - int(double(NoticeFrame() - startFrame) * 0.02); }

// A menu lies below this one on the main stream.
bool StackedBelow(const Menu& menu) { return Menu::mStackPtr[0] > 0 && Menu::mStack[0][0] != &menu; }

// Closes down to the menu below, or leaves the in-game menu if there is none. The state is set to
// kClosing either way, which makes TimeUp false from then on and keeps the caller's reports from
// being sent again next frame.
void CloseOrLeave(Menu& menu) {
    if (StackedBelow(menu)) {
        menu.TriggerCloseTransition(false);
        menu.PostClose(&menu, true, true);
    } else {
        InGameMenuLink::LeaveInGameMenu();
    }
    menu.m_State = Menu::kClosing;
}

// A side without team data gives an empty string, so its placeholder simply vanishes from the
// message.
UnicodeString TeamNameOf(int side) {
    const StaticTeamData* data = gMatchManager.GetTeamManager(side).GetTeamData();
    return data != nullptr ? UnicodeString(data->m_FullName) : UnicodeString();
}

// The manager of the side in the lobby match.
std::int64_t ManagerOf(int side) {
    return side == 1 ? OnlineMatchData::m_AwayManagerUserId : OnlineMatchData::m_HomeManagerUserId;
}

void SendMenuAction(int action) { NetworkMatchLink::SendMenuMessage(action, 255); }

}  // namespace

// Works on a copy, because the caller needs the text with %time still in it for the next second.
UnicodeString InGameMessageWithTime(const UnicodeString& message, int seconds) {
    UnicodeString out(message);
    char number[16];
    std::snprintf(number, sizeof number, "%d", seconds);
    UnicodeString value;
    value.Append(number);
    out.Replace("%time", value);
    return out;
}

// The team and the user are chosen separately, so a message can name one side's team and the other
// side's user. %time is left alone for the countdown to fill in later.
UnicodeString InGameMessageForSide(TextID text, int side, int userSide) {
    UnicodeString out(GetText(text));
    out.ReplaceAllInstances("%teamname", TeamNameOf(side));
    UnicodeString user;
    user.Append(InGameMenuLink::SlotDisplayName(userSide));
    out.ReplaceAllInstances("%username", user);
    UnicodeString line;
    line.Append("\n");
    out.ReplaceAllInstances("%line", line);
    return out;
}

// ---------------------------------------------------------- InGameTextBoxMenu

InGameTextBoxMenu::InGameTextBoxMenu(TextID title, MenuItemControl* control, Availability isAvailable)
    : InGameMenu(title, control, isAvailable) {}

// The box is owned here, even though DisplayMenu also puts it in the graphics list.
InGameTextBoxMenu::~InGameTextBoxMenu() {
    delete m_pTextBox;
    m_pTextBox = nullptr;
}

// The message is stored as the menu's title; Setup and the countdown read it back from there.
void InGameTextBoxMenu::SetMessage(const UnicodeString& message) { ResetTitle(message); }

// May run more than once: the box is created the first time and afterwards reset and refilled. The
// message must have been set before this call, since the box receives the title as it stands on
// entry.
void InGameTextBoxMenu::Setup() {
    const UnicodeString message(GetTitleText());
    Menu::Setup();
    if (m_pTextBox == nullptr) m_pTextBox = new TextBox;
    m_pTextBox->m_pOwner = this;
    m_pTextBox->m_XmlName = "ConfirmPopup";
    m_pTextBox->Reset();
    m_pTextBox->SetPosition(m_X, m_Y);
    m_pTextBox->SetFlag(MenuGraphic::kRefresh);
    m_pTextBox->AddString(message);
    m_pTextBox->Setup();
}

void InGameTextBoxMenu::DisplayMenu() {
    InGameMenu::DisplayMenu();
    // Added after the base call, so that the box joins the list the base has prepared.
    if (m_pTextBox != nullptr) m_Graphics.Add(m_pTextBox);
}

// A legend is set up on the main stream only.
void InGameTextBoxMenu::CreateLegend() {
    if (m_StreamNumber != 0) return;
    m_Legend.SetMenu(this);
    m_Legend.Setup();
}

// ------------------------------------------------------- CountdownTextBoxMenu

CountdownTextBoxMenu::CountdownTextBoxMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                                           int seconds)
    : InGameTextBoxMenu(title, control, isAvailable), m_Length(seconds) {}

// The start frame is taken on each Setup, so a menu that is set up again counts its full length
// anew.
void CountdownTextBoxMenu::Setup() {
    InGameTextBoxMenu::Setup();
    m_StartFrame = NoticeFrame();
    UpdateText();
}

void CountdownTextBoxMenu::UpdateRemaining() {
    const int left = SecondsFrom(m_Length, m_StartFrame);
    m_SecondsLeft = left > 0 ? left : 0;
}

// Rewrites the box only when the whole second has changed. The previous value moves to
// m_SecondsShown first; comparing after the update would otherwise find no difference.
void CountdownTextBoxMenu::UpdateText() {
    m_SecondsShown = m_SecondsLeft;
    UpdateRemaining();
    if (m_SecondsLeft == m_SecondsShown || m_pTextBox == nullptr) return;
    m_pTextBox->SetString(InGameMessageWithTime(GetTitleText(), m_SecondsLeft));
}

// Also refreshes the displayed seconds, so a ProcessMenu override has to call it each frame even
// while time remains.
bool CountdownTextBoxMenu::TimeUp() {
    UpdateText();
    return m_SecondsLeft == 0 && m_State != kClosing;
}

// Ignores the pads. With another menu below, the notice stays as it is when the time runs out.
void CountdownTextBoxMenu::ProcessMenu(ControllerTable&) {
    if (!TimeUp() || StackedBelow(*this)) return;
    InGameMenuLink::LeaveInGameMenu();
    m_State = kClosing;
}

// -------------------------------------------------- MatchAbandonCountdownMenu

MatchAbandonCountdownMenu::MatchAbandonCountdownMenu(TextID title, MenuItemControl* control, Availability isAvailable)
    : CountdownTextBoxMenu(title, control, isAvailable, 10) {}

// Above another menu it just marks itself closing and reports nothing. Otherwise menu type 27
// reports a quit with reason 1, and other types report an abort naming the opposing manager: the
// away one when this console plays at home. The front end is requested after the report, which may
// take a while because the lobby call waits.
void MatchAbandonCountdownMenu::ProcessMenu(ControllerTable&) {
    if (!TimeUp()) return;
    if (StackedBelow(*this)) {
        m_State = kClosing;
        return;
    }
    if (InGameMenuState::Instance().GetType() == 27)
        InGameMenuLink::ReportQuit(1);
    else
        InGameMenuLink::ReportAbort(ManagerOf(OnlineMatchData::m_IsHomeTeam != 0 ? 1 : 0));
    InGameMenuLink::RequestFrontEnd();
    m_State = kClosing;
}

// --------------------------------------------------- OnlineMatchEndNoticeMenu

OnlineMatchEndNoticeMenu::OnlineMatchEndNoticeMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                                                   int side)
    : CountdownTextBoxMenu(title, control, isAvailable, 10), m_Side(side) {
    SetMessage(InGameMessageForSide(1950, m_Side, m_Side));
}

// The message is built again because team and user names are looked up at the time of the call.
void OnlineMatchEndNoticeMenu::Setup() {
    SetMessage(InGameMessageForSide(1950, m_Side, m_Side));
    CountdownTextBoxMenu::Setup();
    // The remaining time is clamped to 0 or more, so -1 can't match it and the next UpdateText is
    // sure to write the text. Without this, a second Setup that finds the same number of seconds
    // would leave %time in the box.
    m_SecondsLeft = -1;
    UpdateText();
}

void OnlineMatchEndNoticeMenu::ProcessMenu(ControllerTable&) {
    if (!TimeUp()) return;
    CloseOrLeave(*this);
    // True when the side is this console's own: side 1 with m_IsHomeTeam at 0 compares false with
    // false and gives true. A manager whose own side it is reports a quit; in the other cases an
    // abort is reported with that side's manager.
    const bool ownTeam = (m_Side == 0) == (OnlineMatchData::m_IsHomeTeam != 0);
    if (OnlineMatchData::m_IsAManager != 0 && ownTeam)
        InGameMenuLink::ReportQuit(2);
    else
        InGameMenuLink::ReportAbort(ManagerOf(m_Side));
    InGameMenuLink::RequestMenus();
}

// -------------------------------------------------- OnlineRequestAcceptedMenu

OnlineRequestAcceptedMenu::OnlineRequestAcceptedMenu(TextID title, MenuItemControl* control,
                                                     Availability isAvailable, int side)
    : CountdownTextBoxMenu(title, control, isAvailable, 10), m_Side(side) {
    SetMessage(InGameMessageForSide(1952, m_Side, m_Side));
}

// Raises the network menu flag for as long as the notice counts down; ProcessMenu lowers it when
// the time is up.
void OnlineRequestAcceptedMenu::Setup() {
    SetMessage(InGameMessageForSide(1952, m_Side, m_Side));
    InGameMenuLink::SetNetworkMenuFlag(true);
    CountdownTextBoxMenu::Setup();
    // Forces the text to be written, as in OnlineMatchEndNoticeMenu.
    m_SecondsLeft = -1;
    UpdateText();
}

void OnlineRequestAcceptedMenu::ProcessMenu(ControllerTable&) {
    if (!TimeUp()) return;
    CloseOrLeave(*this);
    InGameMenuLink::SetNetworkMenuFlag(false);
}

// ---------------------------------------------------- OnlineWaitForAnswerMenu

OnlineWaitForAnswerMenu::OnlineWaitForAnswerMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                                                 int side)
    : InGameTextBoxMenu(title, control, isAvailable), m_Side(side) {
    // Names the team of the asking side but the user of the other: for side 0, the team of side 0
    // and the user of side 1.
    SetMessage(InGameMessageForSide(2060, m_Side, 1 - m_Side));
}

void OnlineWaitForAnswerMenu::Setup() {
    InGameTextBoxMenu::Setup();
    SetMessage(InGameMessageForSide(2060, m_Side, 1 - m_Side));
    InGameMenuLink::SetNetworkMenuFlag(true);
}

// ---------------------------------------------------------- RestartNoticeMenu

RestartNoticeMenu::RestartNoticeMenu(TextID title, MenuItemControl* control, Availability isAvailable)
    : InGameTextBoxMenu(title, control, isAvailable) {}

void RestartNoticeMenu::Setup() {
    // Must come before the base Setup, which copies the title into the box.
    SetMessage(GetText(1606));
    InGameTextBoxMenu::Setup();
}

// No key is needed: the restart is requested on the first active frame after the input delay has
// run out, so the delay is what keeps the notice on screen. Setting kClosing first limits it to
// one request.
void RestartNoticeMenu::ProcessMenu(ControllerTable& pads) {
    (void)GetKeys(pads);
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    m_State = kClosing;
    InGameMenuLink::RequestRestart();
    InGameMenuState::Instance().SetMenu(0);
}

// ------------------------------------------------------ CountdownConfirmPopup

CountdownConfirmPopup::CountdownConfirmPopup(TextID title, MenuItemControl* control, int seconds)
    // The popup's answer entry takes its availability: the box is always
    // answerable.
    : ConfirmPopup(title, control, &TrueFunc), m_Length(seconds) {
    SetInfo(&m_Info);
    m_Changed = 0;
}

void CountdownConfirmPopup::InitDefaults() {
    ConfirmPopup::InitDefaults();
    m_Changed = 0;
}

// The shown value starts one above the length, 26 for 25 seconds, so the first processed frame
// always finds a difference and writes the text. The text update follows the base Setup because it
// needs selectionItem.
void CountdownConfirmPopup::Setup() {
    m_StartFrame = NoticeFrame();
    m_SecondsShown = m_Length + 1;
    ConfirmPopup::Setup();
    UpdateRemaining();
    UpdateText();
}

void CountdownConfirmPopup::UpdateRemaining() { m_SecondsLeft = SecondsFrom(m_Length, m_StartFrame); }

// The popup's own message is used if it has one, otherwise the text of its title id. Before
// selectionItem exists there is nothing to write to.
void CountdownConfirmPopup::UpdateText() {
    const UnicodeString base(message.GetLength() > 0 ? message : GetText(m_TitleId));
    if (selectionItem == nullptr) return;
    selectionItem->ResetTitle(InGameMessageWithTime(base, m_SecondsLeft));
    selectionItem->SetText();
}

// Ends in one of two ways, by a key or by the clock, and both set answered, which the question
// menu polls for. The seconds are not refreshed during the input delay, but the clock runs on, so
// the delay uses up part of the time.
void CountdownConfirmPopup::ProcessMenu(ControllerTable& pads) {
    const std::uint16_t keys = GetKeys(pads);
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    InGameMenu::ClaimActiveController(*this);
    if (keys & MenuItemControl::MenuKeyGotoNextMenu) {
        m_State = kClosing;
        answered = 1;
        TriggerCloseTransition(true);
        PostClose(this, true, false);
        // The sound depends on the answer: 4 for Yes, 5 for No.
        TriggerSFX(answer != 0 ? 4 : 5);
        return;
    }
    if (m_pSelected != nullptr) m_pSelected->Execute(pads);
    UpdateRemaining();
    if (m_SecondsLeft != m_SecondsShown) {
        UpdateText();
        m_SecondsShown = m_SecondsLeft;
    }
    // The remaining time isn't clamped in this class, so it may already be negative here.
    if (m_SecondsLeft > 0) return;
    // Nobody answered in time: the answer stands as it is.
    m_State = kClosing;
    answered = 1;
    TriggerCloseTransition(false);
    PostClose(this, true, true);
}

// --------------------------------------------------------- InGameQuestionMenu

InGameQuestionMenu::InGameQuestionMenu(TextID title, MenuItemControl* control, Availability isAvailable)
    : InGameMenu(title, control, isAvailable) {}

// The question menu owns its popup, which is not one of its entries.
InGameQuestionMenu::~InGameQuestionMenu() {
    delete m_pQuestion;
    m_pQuestion = nullptr;
}

ConfirmPopup* InGameQuestionMenu::MakeQuestion() { return new ConfirmPopup(m_TitleId, m_pControl, &TrueFunc); }

void InGameQuestionMenu::Setup() {
    Menu::Setup();
    OpenQuestion();
}

// The popup is made once and reused when the menu is set up again. MakeQuestion is virtual and is
// called from here, not from the constructor, so that a derived class can supply its own popup.
void InGameQuestionMenu::OpenQuestion() {
    if (m_pQuestion == nullptr) {
        m_pQuestion = MakeQuestion();
        PlaceConfirm(*m_pQuestion);
        m_pQuestion->SetParent(this);
    }
    PostOpen(m_pQuestion, false, false);
}

// Returns -1 while there is no answer, then 0 for No or 1 for Yes. Both fields are cleared on the
// way out, so the next call gives -1 again and the caller acts once per answer.
int InGameQuestionMenu::TakeAnswer() {
    if (m_pQuestion == nullptr || m_pQuestion->answered == 0) return -1;
    const int yes = m_pQuestion->answer != 0 ? 1 : 0;
    m_pQuestion->answered = 0;
    m_pQuestion->answer = 0;
    return yes;
}

// ----------------------------------------------------- EndOfMatchQuestionMenu

EndOfMatchQuestionMenu::EndOfMatchQuestionMenu(TextID title, MenuItemControl* control, Availability isAvailable)
    : InGameQuestionMenu(title, control, isAvailable) {}

void EndOfMatchQuestionMenu::DisplayMenu() {
    // Only under a menu stacked over it (the question's own popup draws
    // itself).
    if (Menu::CurrentMenu[0] != this && Menu::CurrentMenu[0] != m_pQuestion) InGameMenu::DisplayMenu();
}

// Yes opens the restart notice, which makes the request itself; No asks for the menus.
void EndOfMatchQuestionMenu::ProcessMenu(ControllerTable&) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    const int answer = TakeAnswer();
    if (answer < 0) return;
    if (answer == 1) {
        // The next menu is owned by this one.
        if (m_pNextMenu == nullptr) LinkTo(new RestartNoticeMenu(0, m_pControl, &TrueFunc));
        m_pNextMenu->SetBackMode(0);
        PostOpen(m_pNextMenu, true, false);
        return;
    }
    InGameMenuLink::RequestMenus();
}

// ------------------------------------------------------ CountdownQuestionMenu

CountdownQuestionMenu::CountdownQuestionMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                                             int seconds)
    : InGameQuestionMenu(title, control, isAvailable), m_Length(seconds) {}

// The popup keeps the text with its %time placeholder and fills in the seconds itself as they
// change.
ConfirmPopup* CountdownQuestionMenu::MakeQuestion() {
    auto* popup = new CountdownConfirmPopup(m_TitleId, m_pControl, m_Length);
    popup->message = QuestionText();
    return popup;
}

// ----------------------------------------------------------- TimeoutOfferMenu

TimeoutOfferMenu::TimeoutOfferMenu(TextID title, MenuItemControl* control, Availability isAvailable)
    : CountdownQuestionMenu(title, control, isAvailable, 25) {}

UnicodeString TimeoutOfferMenu::QuestionText() {
    UnicodeString text(GetText(1974));
    text.Append("\n");
    text.Append(GetText(1975));
    return text;
}

// Yes asks for the time-out, and either answer then moves on to the next menu if one is linked. An
// offer that runs out arrives here as an ordinary answer, with whichever choice stood at that
// moment.
void TimeoutOfferMenu::ProcessMenu(ControllerTable&) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    const int answer = TakeAnswer();
    if (answer < 0) return;
    if (answer == 1) InGameMenuLink::RequestLocalTimeout();
    if (m_pNextMenu != nullptr) {
        m_State = kClosing;
        TriggerCloseTransition(true);
        PostOpen(m_pNextMenu, true, true);
        // Holds this menu's processing back for the length of the transition.
        m_InputDelay = m_TransitionFrames;
    }
}

// -------------------------------------------------- OnlineRequestQuestionMenu

OnlineRequestQuestionMenu::OnlineRequestQuestionMenu(TextID title, MenuItemControl* control,
                                                     Availability isAvailable, int side, TextID question,
                                                     int yesHome, int yesAway)
    : CountdownQuestionMenu(title, control, isAvailable, 15), m_Side(std::int16_t(side)), m_QuestionText(question),
      m_YesActions{yesHome, yesAway} {}

UnicodeString OnlineRequestQuestionMenu::QuestionText() { return InGameMessageForSide(m_QuestionText, m_Side, m_Side); }

void OnlineRequestQuestionMenu::Setup() {
    // The flag is raised before the base Setup opens the popup.
    InGameMenuLink::SetNetworkMenuFlag(true);
    CountdownQuestionMenu::Setup();
}

void OnlineRequestQuestionMenu::ProcessMenu(ControllerTable&) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    const int answer = TakeAnswer();
    if (answer < 0) return;
    InGameMenuLink::LeaveInGameMenu();
    // The Yes action depends on the side: side 1 takes the second one, any other value the first.
    // No is sent as action 12 for both sides.
    SendMenuAction(answer == 1 ? m_YesActions[m_Side == 1 ? 1 : 0] : 12);
}
