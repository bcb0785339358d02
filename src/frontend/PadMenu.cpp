/*
 * Runs the screen on which up to eight local controllers are placed on the home side, the away
 * side or in the centre, before a match or during one, and its online variant with a time limit
 * and a lobby quit. The sides live in gMatchData.m_PadTeam, shared by rows and screen, while
 * m_Slots records which controller holds which user record. Setup builds the rows, ProcessMenu
 * then feeds them the pads, and Exit deletes them. Accept, or the step to the next menu, writes
 * the users back. OnlinePadMenu deals with its popups first and leaves the rest to PadMenu.
 */
#include "frontend/PadMenu.h"

#include "frontend/MenuClassNames.h"

#include "foundation/Controller.h"
#include "foundation/GameEventVibration.h"
#include "foundation/PadDevice.h"
#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "menuframework/PopupMenu.h"
#include "menuframework/anim/MenuAnim.h"
#include "menuframework/online/MenuOnline.h"
#include "Network/ControllerServer.h"
#include "Network/NetMessageManager.h"
#include "online/services/LobbyClient.h"
#include "online/session/OnlineMatchData.h"
#include "online/session/QandrimexClients.h"
#include "online/session/QandrimexUtils.h"
#include "platform/kernel/Kernel.h"

#include <cstdio>

// Each info points at that of the class its owner derives from, so OnlinePadMenu leads to PadMenu
// and on to Menu. Base constructors run first and set their own info, which is why each derived
// constructor calls SetInfo again with its own.
const MenuInfo PadAssignmentItem::m_Info(308, &SelectionItem::m_Info);
const MenuInfo OnlinePadAssignmentItem::m_Info(309, &PadAssignmentItem::m_Info);
const MenuInfo PadMenu::m_Info(306, &Menu::m_Info);
const MenuInfo OnlinePadMenu::m_Info(307, &PadMenu::m_Info);

// The screens' names for the scripts and the debug lines.
namespace {
// Registration is a side effect of initialising this constant at program start. The second name is
// registered only if the first call returned true.
const bool s_PadMenuNames = MenuClassNames::Register(&PadMenu::m_Info, "PadMenu") &&
    MenuClassNames::Register(&OnlinePadMenu::m_Info, "OnlinePadMenu");
}  // namespace

std::int32_t PadMenu::s_HomeAvailable = 1;
std::int32_t PadMenu::s_AwayAvailable = 1;
std::int32_t PadMenu::s_ComputerOnlyAllowed = 1;
// Sticky: UpdateChangeTracking can only raise it, and StoreInitialConfig is what lowers it again.
// Moving a pad away and back between two checks is therefore not seen, but a change once seen
// stays recorded.
std::int32_t PadMenu::s_AssignmentChanged = 0;
std::int32_t PadMenu::s_NumGameSlotsAvailable = 8;
std::int32_t PadMenu::s_InitialSides[PadMenu::kRows] = {1, 1, 1, 1, 1, 1, 1, 1};
std::uint16_t PadMenu::s_InitialUsers[PadMenu::kRows] = {};
// Takes 0 for home and 1 for away, unlike the pad sides, where away is 2 and 1 means the centre.
// IsChoiceValid treats a null hook as no human manager on either side.
bool (*PadMenu::ms_IsHumanManaged)(int side) = nullptr;
namespace {

// The game slot played here whose local pad is the controller; -1 none.
int PadMenuNetworkSlotOfPad(int controller) {
    // The port is tested against kNoPort first, so an entry without a pad cannot match by
    // accident. The first matching entry decides.
    for (const NetworkGame::LocalSlotEntry& e : NetworkGame::ControllerServer::GetLocalSlots())
        if (e.m_Port != NetworkGame::LocalSlotEntry::kNoPort && e.m_Port == controller) return e.m_Slot;
    return -1;
}

// One try of leaving the lobby match: done when it succeeded or the server
// refused it with an exception; a transport failure is worth another.
OnlinePadMenu::QuitResult PadMenuQuitOnLobby() {
    KOBLobby::Client* client = QandrimexClients::GetLobbyClient();
    // With no client there is nobody to tell, so this counts as done and ends the retry loop in
    // QuitLobbyMatch at once.
    if (client == nullptr) return OnlinePadMenu::kQuitDone;
    client->quitMatch(KOBLobby::USER_QUIT);
    return client->IsException() || !client->HasError() ? OnlinePadMenu::kQuitDone : OnlinePadMenu::kQuitRetry;
}

constexpr const char* kPadMenuBusyIcon = "resources/flashing_loading_icon.pim";

}  // namespace

// A replaceable hook; when it is null the rows behave as if no game slot had been found and get no
// colour in a network game.
int (*OnlinePadAssignmentItem::ms_GameSlotOfPad)(int controller) = &PadMenuNetworkSlotOfPad;
std::int32_t OnlinePadMenu::s_WindowActive = 0;
std::int32_t OnlinePadMenu::s_WindowLength = 0;
KvoCdClock OnlinePadMenu::s_WindowStart = {};
OnlinePadMenu::QuitResult (*OnlinePadMenu::ms_QuitLobbyMatch)() = &PadMenuQuitOnLobby;

namespace {

// The sides run 0, 1, 2 with the centre in the middle. The column mirroring, the row's variable
// range of 0 to 2 and the order of the headings in Setup all depend on that.
constexpr int kHome = MatchData::PAD_TEAM_HOME;
constexpr int kCentre = MatchData::PAD_TEAM_NONE;
constexpr int kAway = MatchData::PAD_TEAM_AWAY;
constexpr int kChallengeMode = 4;

int PadKindOfController(int controller) {
    // An empty entry in the controller table reads as no pad. The index is not checked here, so
    // callers must pass a real controller number.
    const LocalPadDevice* pad = gController[controller];
    return pad != nullptr ? pad->m_Type : PAD_TYPE_NONE;
}

// Asks the hook and not the controller table, so that whatever ms_PadKind is set to decides for
// the whole screen.
bool Connected(int controller) { return PadMenu::ms_PadKind(controller) != PAD_TYPE_NONE; }

int GameMode() { return gMatchData.m_GameMode; }

// The eight marker colours by controller.
constexpr std::uint32_t kMarkerColours[8] = {0xffcc00, 0x64f6f6, 0xd182bc, 0x64fa98,
                                             0x1d94f7, 0xb2541b, 0x2135d9, 0xcc66ff};

// A 24-bit colour word as the menus draw it (alpha 128).
std::uint32_t DrawnColour(std::uint32_t rgb) {
    // Red and blue change places and the alpha goes on top: 0xffcc00 splits into r = ff, g = cc, b
    // = 00 and comes out as 0x8000ccff.
    const std::uint32_t r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
    return 0x80000000u | (b << 16) | (g << 8) | r;
}

// The column a side stands in, left to right: home first unless the
// edition names the away team first.
int ColumnOfSide(int side) { return X5GameSettings::GetIsHomeTeamFirst() ? side : 2 - side; }
// The same formula as ColumnOfSide, because mirroring is its own inverse. With the away team
// first, column 0 gives side 2 (away), column 2 gives side 0 (home), and the centre stays at 1
// either way.
int SideOfColumn(int column) { return X5GameSettings::GetIsHomeTeamFirst() ? column : 2 - column; }

// The edition decides first and the language only when the edition has no case of its own. Each
// format holds exactly one %d, which Display fills with the controller number plus one, so
// controller 0 in edition 1 reads "ZUR1".
const char* PadNameFormat() {
    switch (X5GameSettings::m_GameVersion) {
    case 1: return "ZUR%d";
    case 2: return "PAV%d";
    case 8: return "HOK%d";
    case 3: case 4: case 9: case 10: return "KOB%d";
    default: break;
    }
    const int language = X5GameSettings::GetLanguage();
    return language == 3 ? "DUM%d" : language == 102 ? "GIV%d" : "KOB%d";
}

// Controllers 0 to 3 belong to the first port and 4 to 7 to the second, so controller 5 is "2-B".
// The mask keeps the index inside the table.
const char* PortLabel(int controller) {
    static const char* const kLabels[8] = {"1", "1-B", "1-C", "1-D", "2", "2-B", "2-C", "2-D"};
    return kLabels[controller & 7];
}

}  // namespace

// Called without a null test throughout the screen, unlike the other hooks, so it must always
// point at a function.
int (*PadMenu::ms_PadKind)(int controller) = &PadKindOfController;

// ------------------------------------------------------------------ rows

PadAssignmentItem::PadAssignmentItem(int controller, MenuItemControl* control, PadMenu* screen)
    : SelectionItem(kEmptyText, control, &TrueFunc, &m_SideVariable, static_cast<const TextID*>(nullptr)),
      m_Controller(controller), m_pScreen(screen) {
    SetInfo(&m_Info);
    // The base constructor was handed only the address of m_SideVariable, since members are
    // constructed after the base. The binding to the controller's entry in m_PadTeam therefore has
    // to wait for the body.
    m_SideVariable.Bind(MenuVariable::kS32, &gMatchData.m_PadTeam[controller & 7], 0, 2);
    m_Line.RemoveFlag(MenuGraphic::kOwnsChildren);
    m_Marker.RemoveFlag(MenuGraphic::kOwnsChildren);
}

PadAssignmentItem::~PadAssignmentItem() {
    // The side variable is the row's own, not the entry's to delete.
    variable = nullptr;
}

int PadAssignmentItem::Side() const { return gMatchData.m_PadTeam[m_Controller & 7]; }

// Rows change sides through here so that the user record's slot follows the side. WriteUserRecords
// later reads m_Taken to decide whether the controller keeps its user, so a row whose side was
// written directly could leave the two out of step.
void PadAssignmentItem::SetSide(int side) {
    gMatchData.m_PadTeam[m_Controller & 7] = side;
    // A row without a user record gets entry 0 just to have something to refer to; the test below
    // then skips the writes. Real records are numbered from 1.
    PadMenu::GameSlot& slot = m_pScreen->m_Slots[m_UserRecord > 0 && m_UserRecord <= 8 ? m_UserRecord : 0];
    if (m_UserRecord > 0) {
        // A playing controller takes its user record; in the centre it
        // only keeps it reserved.
        slot.m_Taken = side != kCentre ? 1 : 0;
        slot.m_Controller = m_Controller;
    }
    PlaceMarker(true);
}

// Eight frames of movement, counted down at the end of Execute and ExecuteInMatch; 0 puts the
// marker in place at once.
void PadAssignmentItem::PlaceMarker(bool animate) { m_MarkerFrames = animate ? 8 : 0; }

std::int64_t PadAssignmentItem::GetMarkerColour() const { return kMarkerColours[m_Controller & 7]; }

// Moves one column left (-1) or right (+1) and returns whether the side changed. Since a step
// covers a single column, a pad going from home to away passes through the centre and needs two
// moves. Both Execute methods play the movement sound before calling this, so a refusal here can
// follow that sound.
bool PadAssignmentItem::Move(int direction, bool inMatch) {
    const int side = Side();
    const int column = ColumnOfSide(side) + direction;
    if (column < 0 || column > 2) return false;
    const int target = SideOfColumn(column);
    // Stops a movement still running; SetSide starts a new one if the move goes through.
    m_MarkerFrames = 0;
    if (target == kCentre) {
        // The last controller of the only side on offer stays there unless
        // the computer may play alone.
        bool othersCentred = true;
        for (int i = 0; i < m_pScreen->RowCount(); ++i)
            if (PadAssignmentItem* row = m_pScreen->Row(i); row != nullptr && row != this && row->Side() != kCentre)
                othersCentred = false;
        // True when exactly one side is on offer. If that is home and the computer may not play
        // alone, the only controller on home is held there, but with a second row on home either
        // of them may leave.
        const bool oneSide = (PadMenu::s_HomeAvailable != 0) != (PadMenu::s_AwayAvailable != 0);
        if (oneSide && PadMenu::s_ComputerOnlyAllowed == 0 && othersCentred) {
            TriggerSFX(3);
            return false;
        }
        SetSide(kCentre);
        return true;
    }
    const bool available = target == kHome ? PadMenu::s_HomeAvailable != 0 : PadMenu::s_AwayAvailable != 0;
    // A pad heading for a side comes from the centre, so it is not yet among the used slots. With
    // 4 slots available, the move is allowed at 3 used and refused at 4.
    if (!available || PadMenu::GetNumGameSlotsUsed() >= m_pScreen->SlotsAvailable()) return false;
    if (inMatch) {
        int onSide = 0;
        for (int i = 0; i < MatchData::kPads; ++i)
            if (gMatchData.m_PadTeam[i] == target) ++onSide;
        // During a match one player of the side must stay without a pad: with 4 players on the
        // pitch a third pad may join, but a fourth is refused since 3 >= 4 - 1. Without the hook
        // the count is -1 and joining a side is refused altogether.
        const int players = PadMenu::ms_PlayersOnPitch != nullptr ? PadMenu::ms_PlayersOnPitch(target) : -1;
        if (players < 0 || onSide >= players - 1) return false;
    }
    SetSide(target);
    return true;
}

// One frame of a row before the match. A ready row is locked: it reacts to Back and otherwise only
// answers direction keys with the refusal sound. The early returns also skip the marker countdown
// at the end.
void PadAssignmentItem::Execute(ControllerTable& pads) {
    if (!Available()) return;
    if (m_IdleFrames < 0) m_IdleFrames = 0;
    const std::uint16_t keys = m_pControl != nullptr ? m_pControl->ReadKeys(pads[m_Controller]) : 0;
    m_LastKeys = keys;
    const int side = Side();
    if (side == kCentre) {
        // A centred controller need not confirm: it becomes ready by being left alone for
        // IdleLimit frames, so that an unused pad does not hold up the others. Select counts as
        // quiet here, while any other key starts the count again and takes the readiness back.
        if (keys & ~MenuItemControl::MenuKeySelect) {
            m_IdleFrames = 0;
            m_Ready = 0;
        } else if (++m_IdleFrames >= m_pScreen->IdleLimit()) {
            m_Ready = 1;
        }
    }
    if (m_Ready) {
        // Back on a side only unlocks the row. For a centred row the idle check above has already
        // cleared m_Ready on the same key.
        if ((keys & MenuItemControl::MenuKeyBack) && side != kCentre) {
            m_Ready = 0;
            PlaceMarker(false);
        }
        if (keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight | MenuItemControl::MenuKeyUp |
                    MenuItemControl::MenuKeyDown))
            TriggerSFX(3);
        return;
    }
    if (keys & (MenuItemControl::MenuKeyUp | MenuItemControl::MenuKeyDown)) TriggerSFX(3);
    if (keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) {
        // Challenge mode pins the controller to its side, so left and right end the frame here,
        // before Move can be reached.
        if (GameMode() == kChallengeMode) {
            TriggerSFX(3);
            return;
        }
        TriggerSFX(2);
    }
    // A missing pad loses its side straight away, which also releases its user record through
    // SetSide. Challenge mode is the exception: the side stays while the pad is away.
    if (!Connected(m_Controller)) {
        gMatchData.SetPadVibration(m_Controller, false, true, false);
        if (GameMode() == kChallengeMode) return;
        if (side == kHome) SetSide(kCentre);
        else if (side == kAway) SetSide(kCentre);
        return;
    }
    if (keys & MenuItemControl::MenuKeyRight) Move(+1, false);
    else if (keys & MenuItemControl::MenuKeyLeft) Move(-1, false);
    // The side is read again because the Move just above may have changed it; the local value from
    // the start of the frame would be out of date. The option, vibration and confirm keys work for
    // a playing controller only.
    if (Side() != kCentre) {
        if (keys & MenuItemControl::MenuKeySpecialFunction2) {
            gMatchData.SetPadOption(m_Controller, gMatchData.m_PadOption[m_Controller] != 0 ? 0 : 1);
            TriggerSFX(16);
        }
        if (keys & (PAD_L1 | PAD_R1 | PAD_L2 | PAD_R2)) TriggerSFX(3);
        const int kind = PadMenu::ms_PadKind(m_Controller);
        // Only these two pad kinds may toggle vibration; on others the key does nothing.
        if ((keys & MenuItemControl::MenuKeySpecialFunction) && (kind == PAD_TYPE_ANALOG || kind == PAD_TYPE_PRESSURE)) {
            const bool on = !gMatchData.GetPadVibration(m_Controller);
            gMatchData.SetPadVibration(m_Controller, on, true, true);
            TriggerSFX(2);
        }
        if (keys & MenuItemControl::MenuKeySelect) {
            m_Ready = 1;
            PlaceMarker(false);
        }
    }
    if (m_MarkerFrames > 0) --m_MarkerFrames;
}

// One frame of a row during a match. There is no confirming here, so m_Ready is held at 0, and
// moves are made with inMatch set so that the limit by players on the pitch applies.
void PadAssignmentItem::ExecuteInMatch(ControllerTable& pads) {
    m_Ready = 0;
    if (!Available()) return;
    const std::uint16_t keys = m_pControl != nullptr ? m_pControl->ReadKeys(pads[m_Controller]) : 0;
    m_LastKeys = keys;
    const int kind = PadMenu::ms_PadKind(m_Controller);
    if (kind == PAD_TYPE_NONE) {
        // A pad pulled out while it played goes back to the centre.
        if (m_SavedSide != kCentre && m_SavedKind != PAD_TYPE_NONE) SetSide(kCentre);
        m_SavedKind = kind;
        m_SavedSide = Side();
        return;
    }
    m_SavedKind = kind;
    m_SavedSide = Side();
    if (keys & (MenuItemControl::MenuKeyUp | MenuItemControl::MenuKeyDown)) TriggerSFX(3);
    if (keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) TriggerSFX(2);
    if (keys & MenuItemControl::MenuKeyRight) Move(+1, true);
    else if (keys & MenuItemControl::MenuKeyLeft) Move(-1, true);
    if (keys & MenuItemControl::MenuKeySpecialFunction2) {
        gMatchData.SetPadOption(m_Controller, gMatchData.m_PadOption[m_Controller] != 0 ? 0 : 1);
        TriggerSFX(16);
    }
    if ((keys & MenuItemControl::MenuKeySpecialFunction) && (kind == PAD_TYPE_ANALOG || kind == PAD_TYPE_PRESSURE)) {
        gMatchData.SetPadVibration(m_Controller, !gMatchData.GetPadVibration(m_Controller), true, true);
        TriggerSFX(2);
    }
    // Saved a second time after the moves, so that a pad pulled out next frame is judged by the
    // side it holds now.
    m_SavedSide = Side();
    if (m_MarkerFrames > 0) --m_MarkerFrames;
}

// Rebuilds the whole line at every draw, so a changed side, user, option or readiness shows
// without any notification. A missing pad shows just its port label, in grey. The trailing "~"
// stands for vibration and "*" for a confirmed row.
void PadAssignmentItem::Display(MenuGraphicList& list) {
    // Port, pad name, user, option and vibration in the column of the side.
    char pad[16];
    std::snprintf(pad, sizeof pad, PadNameFormat(), m_Controller + 1);
    UnicodeString text;
    text.BuildFromAsciiString(PortLabel(m_Controller));
    const bool connected = Connected(m_Controller);
    if (connected) {
        text.Append("  ");
        text.Append(pad);
        text.Append("  ");
        if (m_UserRecord > 0 && m_UserRecord <= UserProfile::kUserRecords) {
            // A record without a name shows the language's default one.
            std::uint16_t name[UserRecord::kNameLength + 1];
            // Records are numbered from 1 in the rows and from 0 in the profile, hence the
            // subtraction.
            const std::uint16_t* own = X5GameSettings::m_UserProfile.GetUserRecord(m_UserRecord - 1).GetName();
            if (own[0] == 0) UserProfile::GetDefaultUserName(m_UserRecord - 1, name), own = name;
            text.Append(UnicodeString(own));
        } else
            text.Append(GetText(364));
        // A playing controller shows its controls and its vibration.
        if (Side() != kCentre) {
            text.Append("  ");
            text.Append(GetText(gMatchData.m_PadOption[m_Controller & 7] == 1 ? 18 : 17));
            if (gMatchData.GetPadVibration(m_Controller)) text.Append("  ~");
        }
        if (m_Ready) text.Append("  *");
    }
    m_Line.Format(m_pScreen->ItemFormat());
    m_Line.SetString(text);
    // The outer columns' lines run from the screen's edges inwards, so that
    // a long line stays whole.
    int column = ColumnOfSide(Side());
    if (column < 0 || column > 2) column = 1;
    static const MenuString::Justification kColumnJustification[3] = {MenuString::kLeft, MenuString::kCentre,
                                                                      MenuString::kRight};
    static const float kColumnEdges[3] = {0.04f, 0.5f, 0.96f};
    m_Line.m_Justification = kColumnJustification[column];
    m_Line.Setup();
    // The height depends on the controller number and not on the side, so a row moves only
    // sideways when its pad changes sides.
    const float y = m_pScreen->m_RowY + m_pScreen->m_RowSpacing * float(m_Controller);
    m_Line.SetPosition(kColumnEdges[column], y);
    const std::int64_t colour = GetMarkerColour();
    m_Line.m_Colour = colour == kNoColour ? MenuGraphic::kDefaultColour : DrawnColour(std::uint32_t(colour));
    if (!Available() || !connected) m_Line.m_Colour = 0x80606060u;
    list.Add(&m_Line);
}

OnlinePadAssignmentItem::OnlinePadAssignmentItem(int controller, MenuItemControl* control, PadMenu* screen)
    : PadAssignmentItem(controller, control, screen) {
    SetInfo(&m_Info);
}

std::int64_t OnlinePadAssignmentItem::ColourOfIndex(int index) {
    // An index outside the table has no colour.
    return index >= 0 && index < 8 ? std::int64_t(kMarkerColours[index]) : kNoColour;
}

// In a network game the colour follows the game slot, so it does not depend on the local
// controller number. Before that it is predicted from the side and from how many lower-numbered
// pads share it, and a centred pad has none.
std::int64_t OnlinePadAssignmentItem::GetMarkerColour() const {
    if (gMatchData.m_NetworkGame != 0) {
        const int slot = ms_GameSlotOfPad != nullptr ? ms_GameSlotOfPad(m_Controller) : -1;
        return slot < 0 ? kNoColour : ColourOfIndex(slot);
    }
    const int side = Side();
    if (side == kCentre) return kNoColour;
    int lower = 0;
    for (int i = 0; i < m_Controller && i < MatchData::kPads; ++i)
        if (gMatchData.m_PadTeam[i] == side) ++lower;
    // With 4 slots available the home side starts at colour 0 and the away side at 4, so the
    // second home pad gets 0 - 0 + 1 = 1. Fewer slots shift the start up: with 3, the first home
    // pad gets 0 + 1 + 0 = 1. ColourOfIndex turns results outside 0 to 7 into no colour.
    const int index = (OnlineMatchData::m_IsHomeTeam ? 0 : 4) - (m_pScreen->SlotsAvailable() - 4) + lower;
    return ColourOfIndex(index);
}

// ---------------------------------------------------------------- screen

int (*PadMenu::ms_PlayersOnPitch)(int side) = nullptr;
void (*PadMenu::ms_LeaveInGameMenu)() = nullptr;

PadMenu::PadMenu(int id, TextID title, MenuItemControl* control, Availability isAvailable)
    : Menu(title, control, isAvailable, "PadMenu") {
    (void)id;
    SetInfo(&m_Info);
    for (MenuString& s : m_TeamNames) s.RemoveFlag(MenuGraphic::kOwnsChildren);
    for (MenuString& s : m_Headings) s.RemoveFlag(MenuGraphic::kOwnsChildren);
}

// Frees the rows if Exit has not already done so; after Exit the list is empty.
PadMenu::~PadMenu() {
    if (m_pFirstItem != nullptr) DeleteAllItems();
}

void PadMenu::SetHomeAwayCpuAvail(bool home, bool away, bool computerOnly) {
    s_HomeAvailable = home ? 1 : 0;
    s_AwayAvailable = away ? 1 : 0;
    s_ComputerOnlyAllowed = computerOnly ? 1 : 0;
}

int PadMenu::GetNumGameSlotsUsed() {
    int used = 0;
    for (int i = 0; i < MatchData::kPads; ++i)
        if (gMatchData.m_PadTeam[i] != kCentre) ++used;
    return used;
}

// Takes the snapshot that UpdateChangeTracking compares with. It must be called before the changes
// that are to be noticed.
void PadMenu::StoreInitialConfig() {
    s_AssignmentChanged = 0;
    for (int i = 0; i < kRows; ++i) {
        s_InitialSides[i] = gMatchData.m_PadTeam[i];
        s_InitialUsers[i] = gMatchData.m_PadUser[i];
    }
}

void PadMenu::UpdateChangeTracking() {
    for (int i = 0; i < kRows && s_AssignmentChanged == 0; ++i)
        if (s_InitialSides[i] != gMatchData.m_PadTeam[i] || s_InitialUsers[i] != gMatchData.m_PadUser[i])
            s_AssignmentChanged = 1;
}

void PadMenu::SetNumGameSlotsAvailable(int slots) { s_NumGameSlotsAvailable = slots; }

// Checks that a human-managed team has a controller. If only one team is human-managed, that side
// needs a pad; if both are, one pad on either side is enough, so home and away both managed with a
// single pad on away passes. If neither is, any placing is valid.
bool PadMenu::IsChoiceValid() {
    const int mode = GameMode();
    if (mode == 1 || mode == kChallengeMode) return true;
    const bool home = ms_IsHumanManaged != nullptr && ms_IsHumanManaged(0);
    const bool away = ms_IsHumanManaged != nullptr && ms_IsHumanManaged(1);
    bool onHome = false, onAway = false;
    for (int i = 0; i < MatchData::kPads; ++i) {
        if (gMatchData.m_PadTeam[i] == kHome) onHome = true;
        if (gMatchData.m_PadTeam[i] == kAway) onAway = true;
    }
    if (home && !away && !onHome) return false;
    if (away && !home && !onAway) return false;
    if (home && away && !onHome && !onAway) return false;
    return true;
}

// Gives back record n if this controller holds it, then claims the next free one after it,
// wrapping from 8 to 1. Starting from 0 it tries 1 first. Record n itself comes last, so a
// controller gets its old record again when nothing else is free; 0 means that none was found.
// Only m_Taken is tested, so a record merely reserved for another controller can be claimed.
int PadMenu::NextFreeUserRecord(int n, int controller) {
    if (n > 0 && n <= 8 && m_Slots[n].m_Controller == controller) m_Slots[n] = GameSlot{};
    int at = n < 1 || n > 8 ? 0 : n;
    for (int step = 0; step < 8; ++step) {
        at = at % 8 + 1;
        if (m_Slots[at].m_Taken != 0) continue;
        if (at > int(m_NumUserRecords)) continue;
        m_Slots[at].m_Taken = 1;
        m_Slots[at].m_Controller = controller;
        return at;
    }
    return 0;
}

// Ties the row to user record n and loads that record's configuration, option and vibration into
// the match data. With n = 0 the user is cleared and the pad's current settings stay as they are.
void PadMenu::SetRowUserRecord(PadAssignmentItem& row, int n, bool switchPad) {
    const int pad = row.m_Controller;
    row.m_UserRecord = n;
    gMatchData.m_PadUser[pad] = std::uint16_t(n);
    if (n <= 0 || n > UserProfile::kUserRecords) return;
    const UserRecord& record = X5GameSettings::m_UserProfile.GetUserRecord(n - 1);
    row.m_Configuration = record.GetPadConfig();
    gMatchData.SetPadConfig(pad, record.GetPadConfig());
    gMatchData.SetPadOption(pad, record.GetPadOption());
    gMatchData.SetPadVibration(pad, record.GetPadVibration() != 0, switchPad && row.Side() != kCentre, true);
}

void PadMenu::SetRowConfiguration(PadAssignmentItem& row, int configuration) {
    row.m_Configuration = configuration;
    gMatchData.SetPadConfig(row.m_Controller, configuration);
}

// Carries the slots' result into m_PadUser. A slot whose controller is in the centre writes 0, so
// a reserved record is not stored as that pad's user. Controllers that no slot names keep their
// entry.
void PadMenu::WriteUserRecords() {
    if (GameMode() == kChallengeMode) {
        const GameSlot& slot = m_Slots[1];
        if (slot.m_Controller >= 0 && slot.m_Controller < MatchData::kPads)
            gMatchData.m_PadUser[slot.m_Controller] = slot.m_Taken ? 1 : 0;
        return;
    }
    for (int n = 1; n <= 8; ++n) {
        // Slots that no controller has touched carry a negative number, which the range test keeps
        // away from the array.
        const GameSlot& slot = m_Slots[n];
        if (slot.m_Controller >= 0 && slot.m_Controller < MatchData::kPads)
            gMatchData.m_PadUser[slot.m_Controller] = std::uint16_t(slot.m_Taken ? n : 0);
    }
}

// Setup calls this for each missing row, and OnlinePadMenu overrides it to supply its own row
// type. The row joins the menu's item list, through which it is deleted later.
PadAssignmentItem* PadMenu::CreateRow(int controller) {
    auto* row = new PadAssignmentItem(controller, m_pControl, this);
    AddItem(row);
    row->PlaceMarker(false);
    return row;
}

void PadMenu::ReadDefaultValues(const XmlNode* node) { Menu::ReadDefaultValues(node); }

// Prepares rows, user records and texts. User records are given out in two passes: first to the
// pads that already have a user, then to the rest. In a single pass, controller 0 without a user
// could take the record that controller 1 still wants.
void PadMenu::Setup() {
    if (gMatchData.m_NetworkGame != 0)
        for (int i = 0; i < MatchData::kPads; ++i)
            if (!Connected(i)) gMatchData.m_PadTeam[i] = kCentre;
    Menu::Setup();
    // Must be set before the rows are filled, since NextFreeUserRecord skips records above this
    // count.
    m_NumUserRecords = std::uint16_t(X5GameSettings::m_UserProfile.GetNumUserRecords());
    for (GameSlot& slot : m_Slots) slot = GameSlot{};
    const int rows = GameMode() == kChallengeMode ? 1 : kRows;
    for (int i = rows; i < kRows; ++i)
        if (m_pRows[i] != nullptr) {
            DeleteItem(m_pRows[i]);
            m_pRows[i] = nullptr;
        }
    m_RowCount = rows;
    for (int i = 0; i < rows; ++i) {
        if (m_pRows[i] == nullptr) m_pRows[i] = CreateRow(i);
        PadAssignmentItem& row = *m_pRows[i];
        row.m_Ready = 0;
        row.m_IdleFrames = 0;
        row.m_UserRecord = 0;
        row.m_SavedSide = row.Side();
        row.m_SavedKind = ms_PadKind(i);
        const int wanted = gMatchData.m_PadUser[i];
        if (wanted != 0) {
            int held = 0;
            // Steps through the free records until the wanted one comes up; each call gives back
            // the one before. For record 3 with nothing taken it goes 1, 2, 3. If an earlier row
            // holds 3, the search never meets it and stops after ten calls, and the last record
            // held is released below so that it does not stay blocked.
            for (int step = 0; step < 10 && held != wanted; ++step) held = NextFreeUserRecord(held, i);
            if (held != wanted) {
                if (held > 0) m_Slots[held] = GameSlot{};
                held = 0;
            }
            SetRowUserRecord(row, held, false);
            if (held > 0) {
                m_Slots[held].m_Taken = 1;
                m_Slots[held].m_Controller = i;
                const int stored = gMatchData.m_PadConfig[i];
                if (stored != 0) {
                    int config = row.m_Configuration;
                    // Cycles through 0, 1 and 2, so five steps are enough to meet a stored value
                    // in that range: from 2 to 1 it goes 0, 1. A value that the cycle cannot reach
                    // ends as 0.
                    for (int step = 0; step < 5 && config != stored; ++step) config = (config + 1) % 3;
                    if (config != stored) config = 0;
                    SetRowConfiguration(row, config);
                }
            }
        }
        if (GameMode() == kChallengeMode) {
            m_Slots[1].m_Taken = 1;
            m_Slots[1].m_Controller = i;
            SetRowUserRecord(row, 1, false);
        }
    }
    for (int i = 0; i < rows; ++i) {
        PadAssignmentItem& row = *m_pRows[i];
        if (row.m_UserRecord != 0) continue;
        for (int n = 1; n <= 8; ++n) {
            // Both tests are needed: a reserved record has m_Taken at 0 but already names its
            // controller.
            if (m_Slots[n].m_Taken != 0 || m_Slots[n].m_Controller >= 0) continue;
            // Reserved for the controller; taken once it plays.
            m_Slots[n].m_Controller = i;
            m_Slots[n].m_Taken = row.Side() != kCentre ? 1 : 0;
            SetRowUserRecord(row, n, false);
            break;
        }
    }
    // The names and the title, home first unless the edition says not.
    const bool homeFirst = X5GameSettings::GetIsHomeTeamFirst();
    m_MenuTitleId = homeFirst ? 462 : 640;
    UpdateTitleString();
    const short teams[2] = {gMatchData.m_HomeTeam.m_TeamId, gMatchData.m_AwayTeam.m_TeamId};
    m_ExtraSymbols.RemoveFlag(MenuGraphic::kOwnsChildren);
    for (int s = 0; s < 2; ++s) {
        // The name above the side's column.
        MenuString& name = m_TeamNames[s];
        name.Format(m_ItemFormat);
        const unsigned short* text = teams[s] >= 0 ? gStatsDatabase.GetTeamTeamName(teams[s]) : nullptr;
        if (text != nullptr) name.SetString(UnicodeString(text));
        else name.ResetString();
        name.m_Justification = MenuString::kCentre;
        name.Setup();
        // The team names stand two row spacings above the first row and the headings one, so the
        // headings come between the names and the rows.
        name.SetPosition(m_ColumnX[ColumnOfSide(s == 0 ? kHome : kAway)], m_RowY - 2.0f * m_RowSpacing);
        m_ExtraSymbols.Add(&name);
    }
    static const TextID kHeadings[3] = {1580, 428, 1581};  // home, centre, away
    for (int s = 0; s < 3; ++s) {
        MenuString& heading = m_Headings[s];
        heading.Format(m_ItemFormat);
        heading.SetText(kHeadings[s]);
        heading.m_Justification = MenuString::kCentre;
        heading.Setup();
        // The loop index serves as the side, so kHeadings must keep the order home, centre, away
        // whichever team stands on the left.
        heading.SetPosition(m_ColumnX[ColumnOfSide(s)], m_RowY - m_RowSpacing);
        m_ExtraSymbols.Add(&heading);
    }
    m_IdleLimit = 40;
    m_SecondCount = 100;
    m_SomePlays = 1;
    for (int i = 0; i < rows; ++i)
        if (m_pRows[i]->Side() != kCentre) m_SomePlays = 1;
    HideCursor();
}

// Deleting the items frees the rows, so the row pointers and the count are cleared at once; the
// next Setup then sees null and creates them anew.
void PadMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
    for (PadAssignmentItem*& row : m_pRows) row = nullptr;
    m_RowCount = 0;
    // The network game takes the local controllers' settings: the serving
    // console keeps them with its slots, a client sends them.
    if (gMatchData.m_NetworkGame != 0) {
        const NetMessageManager* messages = NetMessageManager::GetInstance();
        // Without a message manager the settings are reported as from a client.
        NetworkGame::ControllerServer::ReportLocalPadSettings(messages != nullptr && messages->IsSessionServer());
    }
}

void PadMenu::CreateLegend() {
    if (m_StreamNumber != 0) return;
    m_Legend.SetMenu(this);
    if (m_IsOutGame) m_Legend.Add(349, MenuItemControl::MenuKeySelect);
    if (m_BackMode == 0) m_Legend.Add(350, MenuItemControl::MenuKeyBack);
    m_Legend.Add(1415, MenuItemControl::MenuKeySpecialFunction2);
    m_Legend.Add(75, MenuItemControl::MenuKeySpecialFunction);
    m_Legend.Layout();
}

void PadMenu::TriggerOpenTransition(bool forward) {
    Menu::TriggerOpenTransition(forward);
    for (int i = 0; i < m_RowCount; ++i)
        if (m_pRows[i] != nullptr) m_pRows[i]->PlaceMarker(false);
}

void PadMenu::ReOpen() {
    Menu::ReOpen();
    for (int i = 0; i < m_RowCount; ++i)
        if (m_pRows[i] != nullptr) m_pRows[i]->PlaceMarker(false);
}

void PadMenu::SetFadingGraphics(bool on) {
    // The fade starts from the heading's present alpha, so reversing it halfway does not make the
    // heading jump.
    for (MenuString& heading : m_Headings)
        mAnimManager.Add(new MenuAlphaAnim(&heading, 0, 5, heading.m_Cxf.aMul, on ? 255 : 0, 1));
}

// Leaves the screen with the present choice, or returns false and stays open if the choice is not
// valid. The users are written first because UpdateChangeTracking compares m_PadUser as well as
// the sides. A refused choice has its users written all the same.
bool PadMenu::Accept() {
    WriteUserRecords();
    if (!IsChoiceValid()) {
        TriggerSFX(3);
        return false;
    }
    UpdateChangeTracking();
    for (int i = 0; i < MatchData::kPads; ++i)
        if (!Connected(i)) gMatchData.m_PadTeam[i] = kCentre;
    // The sides the match goes on with.
    if (!m_IsOutGame)
        for (int i = 0; i < m_RowCount; ++i)
            if (Connected(i)) {
                const int side = gMatchData.m_PadTeam[i];
                kvoPrintf("PadMenu: in match pad %d %s blank %lu\n", i,
                          side == kHome ? "home" : side == kAway ? "away" : "centre",
                          static_cast<unsigned long>(kvoVBlankCount()));
            }
    // With a menu below on the stack the screen closes back to it. At the bottom during a match
    // there is nothing to return to, so the hook ends the in-game menu instead.
    if (mStackPtr[m_StreamNumber] > 0) {
        TriggerCloseTransition(false);
        PostClose(this, true, true);
    } else if (!m_IsOutGame && ms_LeaveInGameMenu != nullptr) {
        ms_LeaveInGameMenu();
    }
    m_State = kClosing;
    return true;
}

// One frame of the screen: Back, then the check whether all are ready, then the rows. The
// readiness tested is thus that of the previous frame, and the frame that opens the next menu no
// longer runs the rows.
void PadMenu::ProcessMenu(ControllerTable& pads) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    if (!IsEditable()) return;
    const std::uint16_t keys = GetAggregateKeys(pads);
    PadAssignmentItem* first = m_pRows[0];
    // Before the match, Back belongs to the first row while that row is ready, as it must reach
    // Execute to unlock it. In all other cases it accepts the choice and leaves.
    if ((keys & MenuItemControl::MenuKeyBack) && !(m_IsOutGame && first != nullptr && first->IsReady())) {
        Accept();
        return;
    }
    RefreshRows();
    // Everyone connected has confirmed: on to the match.
    bool allReady = true, anyPlays = false, anyConnected = false;
    for (int i = 0; i < m_RowCount; ++i) {
        PadAssignmentItem* row = m_pRows[i];
        if (row == nullptr || !Connected(i)) continue;
        anyConnected = true;
        if (!row->IsReady()) allReady = false;
        if (row->Side() != kCentre) anyPlays = true;
    }
    const int mode = GameMode();
    // Connected rows alone are counted, so empty ports hold nobody up. With everyone in the centre
    // the screen goes on only in modes 1 and 5, and only when the key for the next menu is
    // pressed.
    if (m_IsOutGame && anyConnected && allReady &&
        (anyPlays || ((keys & MenuItemControl::MenuKeyGotoNextMenu) && (mode == 1 || mode == 5)))) {
        if (m_pNextMenu != nullptr) {
            TriggerCloseTransition(true);
            PostOpen(m_pNextMenu, true, true);
            WriteUserRecords();
            if (!m_IsOutGame) UpdateChangeTracking();
            // Input is ignored until the transition is over, and readiness is taken back, since
            // otherwise the screen would move on by itself as soon as the player returned to it.
            m_InputDelay = std::uint8_t(m_TransitionFrames + 1);
            for (int i = 0; i < m_RowCount; ++i)
                if (m_pRows[i] != nullptr) m_pRows[i]->SetReady(false);
        }
        return;
    }
    bool plays = false;
    for (int i = 0; i < m_RowCount; ++i) {
        PadAssignmentItem* row = m_pRows[i];
        if (row == nullptr) continue;
        m_IsOutGame ? row->Execute(pads) : row->ExecuteInMatch(pads);
        if (row->Side() != kCentre) plays = true;
    }
    // Fades on a change only, so that no new animation is started every frame. Setup leaves
    // m_SomePlays at 1, so a screen opened with nobody playing fades its headings out on the first
    // processed frame.
    if ((plays ? 1 : 0) != m_SomePlays) {
        m_SomePlays = plays ? 1 : 0;
        SetFadingGraphics(plays);
    }
    for (TextID text : {TextID(1415), TextID(75)})
        if (MenuGraphicLegendItem* item = m_Legend.FindItem(text))
            item->SetDrawType(plays ? MenuGraphicLegendItem::kNormal : MenuGraphicLegendItem::kDimmed);
    if (!m_IsOutGame) return;
    // Back with nobody on a side cancels the screen.
    bool allCentred = true;
    for (int i = 0; i < m_RowCount; ++i)
        if (m_pRows[i] != nullptr && m_pRows[i]->Side() != kCentre) allCentred = false;
    // The two returns below let just two cases through: the screen's own controller is unplugged,
    // or it sits in the centre while another row plays. Then any device may close the screen with
    // Back.
    const bool ownConnected = Connected(m_ControllerId);
    if (allCentred && ownConnected) return;
    if (ownConnected && gMatchData.m_PadTeam[m_ControllerId & 7] != kCentre) return;
    for (int c = 0; c < ControllerTable::kDevices; ++c) {
        if (m_pControl == nullptr || !(m_pControl->ReadKeys(pads[c]) & MenuItemControl::MenuKeyBack)) continue;
        if (m_BackMode != 0 || mStackPtr[m_StreamNumber] == 0) return;
        TriggerCloseTransition(false);
        PostClose(this, true, true);
        // The device that pressed Back takes over this menu and its parent, so that the parent
        // does not go on listening to a controller that may be unplugged.
        SetControllerID(std::uint8_t(c));
        if (m_pParent != nullptr) m_pParent->SetControllerID(std::uint8_t(c));
        return;
    }
}

void PadMenu::DisplayMenu() { Menu::DisplayMenu(); }

// ----------------------------------------------------------- online rows

OnlinePadMenu::OnlinePadMenu(int id, TextID title, MenuItemControl* control, Availability isAvailable)
    : PadMenu(id, title, control, isAvailable) {
    SetInfo(&m_Info);
    m_FreeSlots.RemoveFlag(MenuGraphic::kOwnsChildren);
}

OnlinePadMenu::~OnlinePadMenu() {
    delete m_pQuitConfirm;
    m_pQuitConfirm = nullptr;
}

// Starts the time limit now; the argument is its length in seconds. If the clock cannot be read,
// the start time is all zeros.
void OnlinePadMenu::SetAssignmentWindowStartTime(int seconds) {
    s_WindowActive = 1;
    s_WindowLength = seconds;
    if (kvoCdReadClock(&s_WindowStart) != 1) s_WindowStart = KvoCdClock{};
}

PadAssignmentItem* OnlinePadMenu::CreateRow(int controller) {
    auto* row = new OnlinePadAssignmentItem(controller, m_pControl, this);
    AddItem(row);
    row->PlaceMarker(false);
    return row;
}

// Runs before the rows in every processed frame, which puts the online markers in place without
// movement.
void OnlinePadMenu::RefreshRows() {
    for (int i = 0; i < m_RowCount; ++i)
        if (m_pRows[i] != nullptr) m_pRows[i]->PlaceMarker(false);
}

void OnlinePadMenu::CreateLegend() {
    if (m_StreamNumber != 0) return;
    m_Legend.SetMenu(this);
    if (m_IsOutGame) m_Legend.Add(349, MenuItemControl::MenuKeySelect);
    // Here the Back entry depends on whether a menu lies below on the stack, not on m_BackMode as
    // in PadMenu.
    if (mStackPtr[m_StreamNumber] > 0) m_Legend.Add(m_IsOutGame ? 1665 : 350, MenuItemControl::MenuKeyBack);
    m_Legend.Add(1415, MenuItemControl::MenuKeySpecialFunction2);
    m_Legend.Add(75, MenuItemControl::MenuKeySpecialFunction);
    m_Legend.Layout();
}

void OnlinePadMenu::ReadDefaultValues(const XmlNode* node) { PadMenu::ReadDefaultValues(node); }

void OnlinePadMenu::Setup() {
    // (The rows write their user names afresh at every draw.)
    PadMenu::Setup();
    // Made once and kept until Exit or the destructor deletes it; both may run because the pointer
    // is cleared after the delete. ProcessMenu polls the popup's answer, so an old one has to be
    // reset below or the screen would quit on opening.
    if (m_pQuitConfirm == nullptr) {
        m_pQuitConfirm = new ConfirmPopup(390, m_pControl, &TrueFunc);
        m_pQuitConfirm->returnToParentOnYes = 0;
        m_pQuitConfirm->returnToParentOnNo = 0;
        m_pQuitConfirm->SetParent(this);
    }
    m_pQuitConfirm->answer = 0;
    m_pQuitConfirm->answered = 0;
    m_ExpiryShown = false;
    m_Quit = false;
    // The free game slots under the rows.
    m_FreeSlots.Format(m_ItemFormat);
    m_FreeSlots.m_Justification = MenuString::kCentre;
    // One spacing below the last of the kRows rows, in the middle column.
    m_FreeSlots.SetPosition(m_ColumnX[1], m_RowY + m_RowSpacing * float(kRows));
    m_ExtraSymbols.Add(&m_FreeSlots);
}

void OnlinePadMenu::Exit() {
    PadMenu::Exit();
    delete m_pQuitConfirm;
    m_pQuitConfirm = nullptr;
}

void OnlinePadMenu::DisplayMenu() {
    // "Free slots: N", the slots the lobby offers less those in use.
    UnicodeString line = GetText(2071);
    char count[16];
    // With 8 slots on offer and 3 pads on a side the line ends in ": 5". It is rebuilt at every
    // draw, so it follows the moves directly.
    std::snprintf(count, sizeof count, ": %d", SlotsAvailable() - GetNumGameSlotsUsed());
    line.Append(count);
    m_FreeSlots.SetString(line);
    m_FreeSlots.Setup();
    PadMenu::DisplayMenu();
}

void OnlinePadMenu::TriggerOpenTransition(bool forward) {
    PadMenu::TriggerOpenTransition(forward);
    mAnimManager.Add(new MenuAlphaAnim(&m_Graphics, 0, 5, 0, 255, 1));
}

void OnlinePadMenu::TriggerCloseTransition(bool forward) {
    // In a match the online alert gives way to the closing screen.
    if (!m_IsOutGame)
        if (MenuGraphic* alert = mGeneralSymbols.FindLabelled("KOB_ALERT")) alert->SetFlag(MenuGraphic::kHidden);
    PadMenu::TriggerCloseTransition(forward);
    mAnimManager.Add(new MenuAlphaAnim(&m_Graphics, 0, 5, 255, 0, 1));
}

// Handles the popups and the time limit, and passes the frame to PadMenu only when none of them
// applies. The input delay is counted here; PadMenu's own countdown sees 0 by then, so a frame is
// not counted twice.
void OnlinePadMenu::ProcessMenu(ControllerTable& pads) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive || !IsEditable()) return;
    const std::uint16_t keys = GetAggregateKeys(pads);
    // Back before the first controller is ready asks whether to quit the
    // lobby match.
    const PadAssignmentItem* first = m_pRows[0];
    // Must come before PadMenu::ProcessMenu, which would take the same key as accepting the choice
    // and close the screen without asking.
    if (m_IsOutGame && (first == nullptr || !first->IsReady()) && (keys & MenuItemControl::MenuKeyBack) &&
        mStackPtr[m_StreamNumber] > 0 && m_pQuitConfirm != nullptr) {
        PostOpen(m_pQuitConfirm, false, true);
        return;
    }
    // Leaving: the message that the time ran out was closed, or the quit
    // was confirmed.
    bool leaving = false;
    auto* message = static_cast<NonconfirmBoxPopup*>(m_pMessagePopup);
    if (m_ExpiryShown && message != nullptr && message->closing != 0) {
        message->closing = 0;
        m_ExpiryShown = false;
        leaving = true;
    }
    // Cleared after either answer, so that a No is not read again next frame and the popup can be
    // asked anew.
    if (m_pQuitConfirm != nullptr && m_pQuitConfirm->answered != 0) {
        if (m_pQuitConfirm->YesSelected()) leaving = true;
        m_pQuitConfirm->answered = 0;
        m_pQuitConfirm->answer = 0;
    }
    if (leaving) {
        QuitLobbyMatch();
        return;
    }
    // While the message is up nothing else runs, so the assignment cannot change after the time is
    // over.
    if (m_ExpiryShown) return;
    // The lobby's time for the choice has run out: the message, once.
    if (s_WindowActive != 0 && QandrimexUtils::GetTimeSince(s_WindowStart) > s_WindowLength) {
        s_WindowActive = 0;
        m_ExpiryShown = true;
        PostOpen(CreateMessagePopup(GetText(OnlineMatchData::m_IsAManager ? 1909 : 2002)), false, true);
        QandrimexUtils::m_sInstance.m_PollSuspended = 0;
        return;
    }
    PadMenu::ProcessMenu(pads);
}

void OnlinePadMenu::QuitLobbyMatch() {
    // Stopping the time limit as well keeps the expiry message from appearing over a screen that
    // is already closing.
    m_Quit = true;
    s_WindowActive = 0;
    // The lobby is told, tried at most once a second for 22 seconds, unless
    // it is in its error state; it gives up quietly and the screen closes
    // all the same. The icon flashes while the call blocks, and the calls'
    // semaphore keeps the background poll out of the session meanwhile.
    Menu* shown = CurrentMenu[m_StreamNumber] != nullptr ? CurrentMenu[m_StreamNumber] : this;
    ShowFlashingIcon(shown, flashingIconXPos, flashingIconYPos, kPadMenuBusyIcon);
    QandrimexUtils& lobby = QandrimexUtils::m_sInstance;
    lobby.LockCalls();
    // Checked after LockCalls. The block is left by break and not by return, because UnlockCalls
    // and the removal of the icon must follow in every case.
    if (ms_QuitLobbyMatch != nullptr && lobby.m_ErrorState == 0) {
        KvoCdClock start{};
        const bool timed = kvoCdReadClock(&start) == 1;
        for (int tries = 0; tries <= kQuitRetrySeconds; ++tries) {
            // Set to the overall start first, so that it holds a usable time even if the second
            // clock reading fails.
            KvoCdClock tryStart = start;
            if (timed) kvoCdReadClock(&tryStart);
            if (ms_QuitLobbyMatch() == kQuitDone) break;
            // Without a clock the elapsed time cannot be measured, so a single try is made. The
            // limit on the number of tries also ends the loop if the clock stands still.
            if (!timed || QandrimexUtils::GetTimeSince(start) >= kQuitRetrySeconds) break;
            // Waits out the rest of the second in which the try began: a call that itself took a
            // second or more is followed by the next at once. The limit of 12 rounds ends the wait
            // even if the clock does not advance.
            for (int wait = 0; wait < 12 && QandrimexUtils::GetTimeSince(tryStart) < 1; ++wait) kvoDelayThread(100000);
        }
    }
    lobby.UnlockCalls();
    RemoveFlashingIcon(shown);
    m_ClearToMenuTextId = 1584;
    if (Menu* current = CurrentMenu[m_StreamNumber]) current->m_InputDelay = m_TransitionFrames;
    TriggerCloseTransition(false);
    mStaticAnimManager.Add(new MenuControlAnim(this, m_TransitionFrames, 1, MenuControlAnim::kStateClose3));
    m_State = kClosing;
}
