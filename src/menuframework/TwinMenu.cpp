/*
 * Runs two child menus side by side and moves on once both sides have confirmed. The pad
 * assignment in the match data decides which children are editable and which controller drives
 * them; a side with no child or no controller counts as confirmed from the start. A confirm entry
 * sets its side's flag and locks its child, and ProcessMenu reads the two flags to open the next
 * menu, reopen a side or go back. The flags can be rebuilt from the children's editable state, so
 * that state has to be set first.
 */
#include "menuframework/TwinMenu.h"

#include "foundation/Controller.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchData.h"
#include "menuframework/MenuItemControl.h"
#include "menuframework/MenusModuleImports.h"
#include "platform/kernel/Kernel.h"

const MenuInfo TwinMenu::m_Info(MenuIds::kTwinMenu, &Menu::m_Info);
const MenuInfo TwinConfirmItem::m_Info(MenuIds::kTwinConfirmItem, &FunctionItem::m_Info);

namespace {

constexpr int kControllers = 8;
constexpr TextID kTwinSelectText = 349;
constexpr TextID kTwinBackText = 350;

unsigned long TwinBlank() { return static_cast<unsigned long>(kvoVBlankCount()); }

// The side of a controller: 0 left, 1 none, 2 right.
int SideOf(int controller) {
    // A number outside 0 to 7 counts as being on no side, so it never reaches the pad table.
    if (controller < 0 || controller >= kControllers) return MatchData::PAD_TEAM_NONE;
    return gMatchData.GetPadTeam(controller);
}

// With several controllers on one side the lowest number wins; -1 means the side is empty.
int FirstOnSide(int side) {
    for (int c = 0; c < kControllers; ++c)
        if (SideOf(c) == side) return c;
    return -1;
}

}  // namespace

TwinMenu::TwinMenu(TextID title, MenuItemControl* control, Availability isAvailable, const char* layoutName)
    : Menu(title, control, isAvailable, layoutName) {
    ConstructTwin();
}

TwinMenu::TwinMenu(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                   const char* layoutName)
    : Menu(title, control, isAvailable, layoutName) {
    ConstructTwin();
}

void TwinMenu::ConstructTwin() { SetInfo(&m_Info); }

TwinMenu::~TwinMenu() {
    delete twins[0];
    delete twins[1];
}

void TwinMenu::SetTwins(Menu* left, Menu* right) {
    twins[0] = left;
    twins[1] = right;
    // The stream numbers tie each child to its slot: ProcessMenu compares CurrentMenu[1] with
    // twins[0] and CurrentMenu[2] with twins[1].
    if (left != nullptr) left->m_StreamNumber = 1;
    if (right != nullptr) {
        right->m_StreamNumber = 2;
        right->UsePlayer2Cursor();
    }
}

void TwinMenu::SetOkConfirmed(int side, bool on) {
    if (side == 0 || side == 1) confirmed[side] = on ? 1 : 0;
}

void TwinMenu::ReadDefaultValues(const XmlNode* node) {
    Menu::ReadDefaultValues(node);
    if (node == nullptr) return;
    // A layout without one of these nodes leaves that position as it was.
    if (const XmlNode* at = MenuChildNamed(node, "LEFTCHILD")) leftPosition.Read(at);
    if (const XmlNode* at = MenuChildNamed(node, "RIGHTCHILD")) rightPosition.Read(at);
}

void TwinMenu::Reset() {
    Menu::Reset();
    ChooseSides();
}

void TwinMenu::ChooseSides() {
    const int own = m_ControllerId;
    const int sides[2] = {MatchData::PAD_TEAM_HOME, MatchData::PAD_TEAM_AWAY};
    for (int i = 0; i < 2; ++i) {
        Menu* child = twins[i];
        if (child == nullptr) continue;
        // Locked first, so a side for which no controller is found stays locked and then counts as
        // confirmed.
        child->SetEditable(false);
        const int found = FirstOnSide(sides[i]);
        if (found < 0) continue;
        child->SetEditable(true);
        // During a match the menu's own controller takes its side; otherwise the lowest number
        // there does. With controllers 1 and 3 on the left and own 3, the left child gets 3 in a
        // match and 1 outside it.
        const int controller = !m_IsOutGame && SideOf(own) == sides[i] ? own : found;
        child->SetControllerID(static_cast<std::uint8_t>(controller));
    }
    ConfirmFromEditability();
}

// A missing or locked child needs no confirmation, so a lone player can go on without a second
// one.
void TwinMenu::ConfirmFromEditability() {
    for (int i = 0; i < 2; ++i) confirmed[i] = twins[i] == nullptr || !twins[i]->IsEditable() ? 1 : 0;
}

void TwinMenu::SetControllerID(std::uint8_t id) {
    m_ControllerId = id;
    // Outside a match the children keep the controllers ChooseSides gave them. In a match only the
    // child on the new controller's side follows it.
    if (m_IsOutGame) return;
    if (twins[0] != nullptr && SideOf(id) == MatchData::PAD_TEAM_HOME) twins[0]->SetControllerID(id);
    if (twins[1] != nullptr && SideOf(id) == MatchData::PAD_TEAM_AWAY) twins[1]->SetControllerID(id);
}

void TwinMenu::Setup() {
    Menu::Setup();
    if (Menu* left = twins[0]) {
        // The left window ends at the middle of the screen and the right one at the right edge. A
        // left position of (0.1, 0.2) gives a width of 0.4 and a height of 0.8.
        left->SetWindow(leftPosition.x, leftPosition.y, 0.5f - leftPosition.x, 1.0f - leftPosition.y);
        left->Setup();
        left->ResetSelected();
    }
    if (Menu* right = twins[1]) {
        right->SetWindow(rightPosition.x, rightPosition.y, 1.0f - rightPosition.x, 1.0f - rightPosition.y);
        right->Setup();
        right->ResetSelected();
    }
}

void TwinMenu::Format() {
    Menu::Format();
    for (Menu* child : twins)
        if (child != nullptr) child->Format();
}

void TwinMenu::TriggerOpenTransition(bool forward) {
    Menu::TriggerOpenTransition(forward);
    for (Menu* child : twins)
        if (child != nullptr) child->TriggerOpenTransition(forward);
}

void TwinMenu::RootChildren() {
    // Drops any earlier confirmation that the children's editable state does not bear out.
    ConfirmFromEditability();
    for (Menu* child : twins)
        if (child != nullptr) ResetStream(child);
}

void TwinMenu::Open() {
    Menu::Open();
    RootChildren();
}

// Back from the next menu: both players choose again (sides that were
// confirmed would otherwise open the next menu at once).
void TwinMenu::ReOpen() {
    Menu::ReOpen();
    // Has to come before RootChildren, which derives the confirmed flags from the editable state
    // set here.
    ChooseSides();
    RootChildren();
    for (Menu* child : twins)
        if (child != nullptr) child->ReOpenSpecial();
    // ProcessMenu counts this down and reads no keys until it is 0.
    m_InputDelay = m_TransitionFrames;
}

void TwinMenu::Close() {
    CloseStream(1);
    CloseStream(2);
    Menu::Close();
}

void TwinMenu::PostClose(Menu* target, bool afterTransition, bool playSound) {
    Menu::PostClose(target, afterTransition, playSound);
    // The menus now current in the two side streams wait out their own transitions, which may be
    // of different lengths.
    for (int s = 1; s <= 2; ++s)
        if (Menu* current = CurrentMenu[s]) current->m_InputDelay = current->m_TransitionFrames;
}

void TwinMenu::CreateLegend() {
    // The legend belongs to stream 0; a twin menu running in another stream adds nothing to it.
    if (m_StreamNumber != 0) return;
    m_Legend.SetMenu(this);
    const bool entries = (twins[0] != nullptr && twins[0]->FirstItem() != nullptr) ||
                         (twins[1] != nullptr && twins[1]->FirstItem() != nullptr);
    if (entries) m_Legend.Add(kTwinSelectText, MenuItemControl::MenuKeySelect);
    // Back is offered under the same two conditions that ProcessMenu asks for before it goes back.
    if (m_BackMode == 0 && mStackPtr[0] > 0) m_Legend.Add(kTwinBackText, MenuItemControl::MenuKeyBack);
    m_Legend.Layout();
}

bool TwinMenu::ReopenSide(ControllerTable& pads, int side) {
    Menu* child = twins[side];
    if (child == nullptr || child->m_pControl == nullptr) return false;
    const std::uint16_t keys = child->m_pControl->ReadKeys(pads[child->m_ControllerId]);
    const int sideValue = side == 0 ? MatchData::PAD_TEAM_HOME : MatchData::PAD_TEAM_AWAY;
    // The controller must still be on this side, as the assignment may have changed since the side
    // confirmed.
    if (!(keys & MenuItemControl::MenuKeyBack) || !confirmed[side] || SideOf(child->m_ControllerId) != sideValue)
        return false;
    // Flag and editable state change together; otherwise ConfirmFromEditability would later mark
    // the side confirmed again.
    confirmed[side] = 0;
    child->SetEditable(true);
    kvoPrintf("Twin: reopen side %d blank %lu\n", side + 1, TwinBlank());
    return true;
}

void TwinMenu::ProcessMenu(ControllerTable& pads) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    const std::uint16_t keys = GetKeys(pads);
    if (m_StreamNumber == 0) m_Legend.Process(GetAggregateKeys(pads));
    // Tested before Back, so once both sides have confirmed and a next menu exists, neither side
    // can be reopened. Without a next menu the flags simply stay set.
    if (confirmed[0] && confirmed[1] && m_pNextMenu != nullptr) {
        TriggerCloseTransition(true);
        for (int s = 1; s <= 2; ++s)
            if (Menu* current = CurrentMenu[s]) {
                // The menu current in a side stream may be a submenu of the child, so it gets its
                // own closing transition.
                current->TriggerCloseTransition(true);
                current->m_InputDelay = current->m_TransitionFrames;
            }
        for (Menu* child : twins)
            if (child != nullptr) PostClearStream(child);
        PostOpen(m_pNextMenu, true, true);
        kvoPrintf("Twin: both sides confirmed blank %lu\n", TwinBlank());
        return;
    }
    // Returning here keeps the Back press that reopened a side from also closing the twin menu.
    // One side at most reopens in a call, the left one first.
    if (ReopenSide(pads, 0) || ReopenSide(pads, 1)) return;
    // Back leaves the twin menu only while each side shows its own child; with a submenu open on
    // either side the press is not taken here.
    if ((keys & MenuItemControl::MenuKeyBack) && m_BackMode == 0 && mStackPtr[0] > 0 &&
        (twins[0] == nullptr || CurrentMenu[1] == twins[0]) && (twins[1] == nullptr || CurrentMenu[2] == twins[1])) {
        // Any state other than kActive ends ProcessMenu early, so a second Back cannot start
        // another close.
        m_State = kClosing;
        TriggerCloseTransition(false);
        for (Menu* child : twins)
            if (child != nullptr) {
                child->m_State = kClosing;
                child->TriggerCloseTransition(false);
            }
        PostClose(this, true, true);
    }
}

// ------------------------------------------------------------ TwinConfirmItem

TwinConfirmItem::TwinConfirmItem(TextID title, MenuItemControl* control, Availability isAvailable, TwinMenu* owner,
                                 int side, Function function)
    : FunctionItem(title, control, isAvailable, function, side), twin(owner) {
    SetInfo(&m_Info);
    // Keeps the unconfirmed title, because Display replaces the item's title while the side is
    // confirmed.
    normalLabel.SetString(GetTitleText());
}

void TwinConfirmItem::Execute(ControllerTable& pads) {
    if (!Available()) return;
    const std::uint16_t keys = ReadParentKeys(pads);
    if (keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) TriggerSFX(3);
    if (!(keys & MenuItemControl::MenuKeySelect) || twin == nullptr) return;
    // The squad check of the team-management halves belongs to that
    // screen; a plain child confirms at once.
    const int side = int(m_User);
    Menu* child = twin->GetTwin(side);
    // Only the flag and the lock are set here; the twin menu acts on them in its own ProcessMenu.
    // The lock also makes Display switch to the confirmed label.
    twin->SetOkConfirmed(side, true);
    if (child != nullptr) {
        child->SetEditable(false);
        child->m_InputDelay = child->m_TransitionFrames;
    }
    kvoPrintf("Twin: confirm side %d blank %lu\n", child != nullptr ? int(child->m_StreamNumber) : side + 1,
              TwinBlank());
    // Called last, so the function already finds the side confirmed and its child locked.
    if (m_Function != nullptr) m_Function(this);
}

void TwinConfirmItem::Display(MenuGraphicList& list) {
    Menu* child = GetParent();
    const int shownConfirmed = child != nullptr && !child->IsEditable() ? 1 : 0;
    // The title is rebuilt only when the state changes. The stored value starts at -1, which
    // matches neither state, so the first display sets it.
    if (shownConfirmed != m_ShownConfirmed) {
        m_ShownConfirmed = shownConfirmed;
        if (shownConfirmed) {
            UnicodeString label = GetText(kConfirmedText);
            label.Append("...");
            ResetTitle(label);
        } else {
            ResetTitle(normalLabel.m_Text);
        }
    }
    MenuItem::Display(list);
}

FunctionItem::Function ModuleTwinConfirmed() {
    // The cast first drops const, which reinterpret_cast may not do, and then makes a function
    // pointer; a null result stays null.
    const void* host = MenusModuleImports::Find("TwinConfirmed");
    return reinterpret_cast<FunctionItem::Function>(const_cast<void*>(host));
}
