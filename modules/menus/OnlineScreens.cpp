// The online screens: the server and network link (OnlineMenu), the log-in
// (LoginMenu), the lobby's room with its members and challenges
// (LobbyMenu), and the match-start screens (OnlineStartMatchWaitingMenu,
// then the online pad screen and the start of the match). A lobby match
// played here is reported to the lobby when the front end comes back, and
// the lobby screen opens again while still logged in.
#include "modules/menus/MenusModuleCalls.h"

#include "Network/ControllerServer.h"
#include "frontend/MenuClassNames.h"
#include "frontend/OnlineKobAlertString.h"
#include "frontend/PadMenu.h"
#include "gamedata/MatchData.h"
#include "gamedata/X5GameSettings.h"
#include "menuframework/Menu.h"
#include "menuframework/MenuVariable.h"
#include "menuframework/anim/MenuAnim.h"
#include "menuframework/PopupMenu.h"
#include "menuframework/SelectionItem.h"
#include "menuframework/TextEntry.h"
#include "online/session/NetLink.h"
#include "online/session/OnlineFlow.h"
#include "online/session/OnlineMatchData.h"
#include "online/session/OnlineMatchResult.h"
#include "online/session/QandrimexClients.h"
#include "platform/net/EzNet.h"
#include "render/frame/View.h"

#include <cstdio>
#include <string>
#include <vector>

namespace OnlineScreens {

using MenusModule::Literal;
using MenusModule::Print;
using MenusModule::ShowMessage;

const MenuInfo g_WaitingMenuInfo(176, &Menu::m_Info);
// Set to 4 each time the waiting menu lays itself out, matching the four game slot lines it adds
// and the four slots it offers PadMenu.
std::int32_t g_NumSlotsThatWereAvailable = 0;

namespace {

constexpr TextID kLobbyTitleId = 1584;
const MenuInfo s_OnlineMenuInfo(179, &Menu::m_Info);
const MenuInfo s_LoginMenuInfo(180, &Menu::m_Info);
const MenuInfo s_LobbyMenuInfo(181, &Menu::m_Info);
constexpr std::uint16_t kSquare = 0x80;
// Sixteen characters and a closing zero. The two buffers, Wipe and the capacity of the text
// entries all use this one figure, so they stay in step when it changes.
constexpr int kNameUnits = 17;

// The log-in's texts: the name is kept in the profile's first account (its
// name only); the password lives only in its buffer, which is wiped after
// each attempt.
unsigned short s_Name[kNameUnits] = {};
unsigned short s_Password[kNameUnits] = {};
// The text entries get the address of their status and report through it. LoginEntry::ProcessMenu
// puts kTextNone back once it has seen a finished or cancelled text.
CurrentStatus s_NameStatus = kTextNone;
CurrentStatus s_PasswordStatus = kTextNone;

// The lobby's match played on the pitch, to report when the front end
// comes back.
bool s_MatchPending = false;

// Set by the constructor and cleared by the destructor, so ResumeAfterOnlineMatch can tell whether
// the menu still exists. The destructor compares with itself first, because a newer menu may have
// taken the place already.
Menu* s_pOnlineMenu = nullptr;
Menu* s_pLoginMenu = nullptr;
Menu* s_pLobbyMenu = nullptr;

// One character comes out for each unit. Units of 128 and above turn into '?', so a name typed
// with unit 233 in it goes to the lobby with a '?' in that place.
std::string Ascii(const unsigned short* units) {
    std::string out;
    for (int i = 0; units[i] != 0 && i < kNameUnits; ++i) out += units[i] < 128 ? char(units[i]) : '?';
    return out;
}

void Wipe(unsigned short* units) {
    for (int i = 0; i < kNameUnits; ++i) units[i] = 0;
}

// The overlay is looked up at each use and not kept, because Connect and ResumeAfterOnlineMatch
// ask for its creation at different times. The result is null when nothing has the label or when
// the labelled object is of another type, and the callers here test for that.
OnlineKobAlertString* Overlay() {
    return dynamic_cast<OnlineKobAlertString*>(Menu::mGeneralSymbols.FindLabelled("KOB_ALERT"));
}

// ---------------------------------------------------------------- lobby

struct Member {
    // The id is what ties an entry to its member: the list entry carries it, and MemberOf turns it
    // back into a Member. -1 stands for no user.
    std::int64_t user = -1;
    std::string name;
    long team = -1;
    long rank = 0;
};

// A member of the room: the name, and the team and rank to its right;
// choosing it challenges him.
class LobbyMemberItem : public FunctionItem {
public:
    // The entry takes the user id and not a pointer to the Member, since m_Members is cleared at
    // the next rebuild. The value text is the team name, two spaces and the rank. A team without a
    // name leaves just the spaces and the rank, so rank 12 reads "  12".
    LobbyMemberItem(const Member& member, MenuItemControl* control, Function function)
        : FunctionItem(Literal(member.name.c_str()), control, &TrueFunc, function, member.user) {
        UnicodeString value;
        if (const unsigned short* team = MenusModule::TeamName(short(member.team))) value = UnicodeString(team);
        value.Append(("  " + std::to_string(member.rank)).c_str());
        m_ValueString.SetString(value);
        m_ValueString.m_Justification = MenuString::kLeft;
    }
    // The value copies the title's colours anew at each display, after the base class has run, so
    // both halves of the line look alike when the title's colour changes. It stands 0.36 to the
    // right of the entry: an entry at 0.1 has its value at 0.46.
    void Display(MenuGraphicList& list) override {
        FunctionItem::Display(list);
        m_ValueString.m_Colour = m_TitleString.m_Colour;
        m_ValueString.SetColourCXF(&m_TitleString.m_Cxf);
        m_ValueString.SetPosition(m_X + kValueOffset, m_Y);
        m_ValueString.Setup();
        list.Add(&m_ValueString);
    }

private:
    static constexpr float kValueOffset = 0.36f;
};

// The list is thrown away and built again whenever the room changes for this user. JoinItem and
// LeaveItem raise m_RefreshPending and ProcessMenu does the work afterwards. A member who enters
// the room in the meantime appears at the next rebuild.
class LobbyMenu : public Menu {
public:
    explicit LobbyMenu(MenuItemControl* control) : Menu(kLobbyTitleId, control, &TrueFunc, "LobbyMenu") {
        SetInfo(&s_LobbyMenuInfo);
        ResetTitle(Literal("Lobby"));
        m_MenuTitleId = 0;
        m_MenuTitleText = Literal("Lobby");
        s_pLobbyMenu = this;
    }
    ~LobbyMenu() override {
        if (s_pLobbyMenu == this) s_pLobbyMenu = nullptr;
    }

    void Setup() override {
        Rebuild();
        Menu::Setup();
    }

    void ProcessMenu(ControllerTable& pads) override {
        // Square accepts the challenge on show.
        if (m_InputDelay == 0 && m_State == kActive && IsEditable() && (GetKeys(pads) & kSquare)) {
            // Square has this meaning only while an incoming challenge is showing. In other cases
            // the keys go on to the base class as usual.
            OnlineKobAlertString* overlay = Overlay();
            if (overlay != nullptr && overlay->m_Shown != 0 &&
                overlay->m_Type == OnlineKobAlertString::kIncomingChallenge) {
                AcceptChallenge(overlay->m_UserId);
                return;
            }
        }
        Menu::ProcessMenu(pads);
        // The entries change only between frames: an entry's own call may
        // not delete it.
        if (m_RefreshPending) {
            m_RefreshPending = false;
            Rebuild();
            Menu::Setup();
            Format();
            // The entry that was selected has just been deleted by Rebuild, so the selection is
            // moved to one that exists.
            SetSelected(m_pFirstItem);
        }
    }

    // The match rules are fixed here, and the team is the one picked in the list at this moment. A
    // failed join leaves the entries as they were. A successful one raises the refresh flag, and
    // the rebuilt list then shows the members and "Leave room".
    static void JoinItem(FunctionItem* item) {
        auto* lobby = static_cast<LobbyMenu*>(item->GetParent());
        KOBLobby::MatchSettings settings;
        settings.SetLength(KOBLobby::FOUR);
        settings.SetETFormat(KOBLobby::NOEXTRATIME);
        settings.SetPenalties(KOBLobby::false_);
        if (!OnlineFlow::JoinPublicRoom(settings, lobby->m_Team)) {
            Print("online: room failed %s\n", OnlineFlow::LastError().c_str());
            ShowMessage(lobby, "The room could not be joined");
            return;
        }
        Print("online: room %lld\n", static_cast<long long>(OnlineMatchData::m_RoomId));
        lobby->m_RefreshPending = true;
    }

    static void MemberItem(FunctionItem* item) {
        auto* lobby = static_cast<LobbyMenu*>(item->GetParent());
        const Member* member = lobby->MemberOf(item->m_User);
        // An id that is no longer in the list ends the call without a message. A pointer that was
        // found stays good to the end of this function, because m_Members changes in Rebuild,
        // which does not run from here.
        if (member == nullptr) return;
        Print("online: challenge %s\n", member->name.c_str());
        if (!OnlineFlow::Challenge(member->user)) {
            ShowMessage(lobby, "The challenge could not be sent");
            return;
        }
        ShowMessage(lobby, "Challenge sent");
    }

    static void LeaveItem(FunctionItem* item) {
        auto* lobby = static_cast<LobbyMenu*>(item->GetParent());
        OnlineFlow::Leave();
        Print("online: room left\n");
        lobby->m_RefreshPending = true;
    }

    // The parts are taken down from the top: the alert, the room, the polling of lobby events,
    // then the connection. The wait thread is asked to stop before GoOffline, since it would
    // otherwise go on polling a link that is being closed.
    static void LogOutItem(FunctionItem* item) {
        Menu* lobby = item->GetParent();
        RemoveOnlineAlert();
        if (OnlineMatchData::m_IsUserInPublicRoom != 0) OnlineFlow::Leave();
        View::m_instance.VsyncWaitThreadChangeState(View::kStopRequested);
        OnlineFlow::GoOffline();
        Print("online: logged out\n");
        // Back to the main menu.
        Menu::m_ClearToMenuTextId = 1;
        Menu::mStaticAnimManager.Add(new MenuControlAnim(lobby, 0, 1, MenuControlAnim::kStateClose3));
    }

    const Member* MemberOf(std::int64_t user) const {
        for (const Member& m : m_Members)
            if (m.user == user) return &m;
        return nullptr;
    }

    // The alerts are removed before the lobby is asked, so a challenge that turns out to be closed
    // cannot be accepted a second time with Square. The teams and the pad are left alone until
    // Accept has succeeded.
    void AcceptChallenge(std::int64_t challenger) {
        if (OnlineKobAlertString* overlay = Overlay()) overlay->RemoveIncomingChallengeAlerts();
        Print("online: accept %lld\n", static_cast<long long>(challenger));
        if (!OnlineFlow::Accept(challenger)) {
            ShowMessage(this, "The challenge is no longer open");
            return;
        }
        // The challenger's team plays at home; the match-start screens open.
        const Member* member = MemberOf(challenger);
        OnlineMatchData::m_TeamId = m_Team;
        // The challenger's team is the first argument and this user's the second: a challenger
        // with team 12 against team 30 here gives PrepareTeams(12, 30). If the challenger is not
        // in the member list, -1 goes in as the home team. Pad 0 is then put on the away side to
        // match.
        MenusModule::PrepareTeams(member != nullptr ? short(member->team) : short(-1), short(m_Team));
        gMatchData.m_PadTeam[0] = MatchData::PAD_TEAM_AWAY;
        Menu* waiting = MakeWaitingMenu(m_pControl);
        waiting->SetParent(this);
        PostOpen(waiting, true, true);
    }

    bool m_RefreshPending = false;

private:
    void Rebuild() {
        // The old entries go first, because the team selection is bound to m_TeamIndex and was
        // given the data of m_TeamNames, both of which TeamChoices is about to fill again.
        DeleteAllItems();
        if (m_Team < 0) m_Team = MenusModule::DefaultTeam(0);
        MenusModule::TeamChoices(&m_TeamIndex, &m_TeamNames, m_Team);
        auto* variable = new CyclicMenuVariable;
        // The bounds are inclusive, so the last is one less than the number of names: 20 teams
        // give indices 0 to 19.
        variable->Bind(MenuVariable::kS32, &m_TeamIndex, 0, long(m_TeamNames.size()) - 1, nullptr);
        AddItem(new SelectionItem(Literal("Team"), m_pControl, &TrueFunc, variable, m_TeamNames.data(), &TeamChanged,
                                  true));
        AddItem(new FunctionItem(Literal("Join room"), m_pControl, &TrueFunc, &JoinItem));
        m_Members.clear();
        if (OnlineMatchData::m_IsUserInPublicRoom != 0) {
            for (const KOBLobby::RoomMember& member : OnlineFlow::Members()) {
                Member m;
                m.user = member.GetManager().GetUserID();
                m.name = member.GetManager().GetUserName().c_str();
                m.team = static_cast<long>(member.GetTeamID());
                m.rank = static_cast<long>(member.GetRank());
                // The user himself is left out, so he cannot be offered as his own opponent.
                if (m.user == OnlineMatchData::GetLoginUserId()) continue;
                m_Members.push_back(m);
            }
            for (const Member& m : m_Members) AddItem(new LobbyMemberItem(m, m_pControl, &MemberItem));
            AddItem(new FunctionItem(Literal("Leave room"), m_pControl, &TrueFunc, &LeaveItem));
        }
        AddItem(new FunctionItem(Literal("Log out"), m_pControl, &TrueFunc, &LogOutItem));
    }

    // The selection changes the index, and this turns it into the team id that JoinItem and
    // AcceptChallenge use. Since m_Team is kept, Rebuild can pass it back to TeamChoices.
    static void TeamChanged(SelectionItem* item) {
        auto* lobby = static_cast<LobbyMenu*>(item->GetParent());
        lobby->m_Team = MenusModule::TeamAt(int(lobby->m_TeamIndex));
    }

    long m_Team = -1;
    std::int32_t m_TeamIndex = 0;
    std::vector<UnicodeString> m_TeamNames;
    std::vector<Member> m_Members;
};

// ---------------------------------------------------------------- log-in

const char* LoginText(int result) {
    // The place in this table is the result number of OnlineFlow::Login, so the order must follow
    // that function's results.
    static const char* const texts[9] = {
        "Logged in",
        "The lobby is not available",
        "There is no user of that name",
        "The password is wrong",
        "The account is not activated",
        "The account is suspended",
        "The lobby's server failed",
        "The lobby cannot be reached",
        "The lobby reported an error",
    };
    // A number outside 0 to 8 gets the general last text: both -1 and 9 read "The lobby reported
    // an error".
    return result >= 0 && result <= 8 ? texts[result] : texts[8];
}

// A text of the log-in: the popup closes once its text is finished or
// abandoned.
class LoginEntry : public AlphaNumericTextEntryPopupMenu {
public:
    LoginEntry(const char* title, MenuItemControl* control, unsigned short* buffer, CurrentStatus* status, bool secret)
        : AlphaNumericTextEntryPopupMenu(kEmptyText, control, &TrueFunc, true, false, status) {
        ResetTitle(Literal(title));
        // The capacity equals the size of the caller's buffer. A larger figure would let typing
        // run past its end. LoginItem reads the same buffers directly when the log-in is tried.
        Field(0).capacity = kNameUnits;
        Field(0).secret = secret;
        SetString(buffer, 0);
    }
    void ProcessMenu(ControllerTable& pads) override {
        AlphaNumericTextEntryPopupMenu::ProcessMenu(pads);
        // The base class runs first, as it is what handles the typing. The status is reset before
        // the test of m_State, so a result already seen cannot close the popup again at its next
        // opening.
        if (m_pStatus == nullptr || (*m_pStatus != kTextFinished && *m_pStatus != kTextCancelled)) return;
        *m_pStatus = kTextNone;
        if (m_State != kActive) return;
        TriggerCloseTransition(false);
        PostClose(this, true, true);
    }
};

class LoginMenu : public Menu {
public:
    explicit LoginMenu(MenuItemControl* control) : Menu(Literal("Log in"), control, &TrueFunc, "LoginMenu") {
        SetInfo(&s_LoginMenuInfo);
        s_pLoginMenu = this;
        // The name the profile keeps, when the run has typed none yet.
        const BxtAccount& account = X5GameSettings::m_UserProfile.GetBxtAccount(0);
        // Copying stops after 16 characters, which leaves the last unit as the closing zero. The
        // cast through unsigned char keeps a byte such as 0xE9 at 233 where char is signed;
        // widened directly it would become 0xFFE9.
        if (s_Name[0] == 0 && account.m_State != 0)
            for (int i = 0; i + 1 < kNameUnits && i < BxtAccount::kNameSize && account.m_Name[i] != 0; ++i)
                s_Name[i] = static_cast<unsigned char>(account.m_Name[i]);
        AddItem(new LoginEntry("Name", control, s_Name, &s_NameStatus, false));
        m_pPassword = new LoginEntry("Password", control, s_Password, &s_PasswordStatus, true);
        AddItem(m_pPassword);
        // The lobby is not added as an entry, so it cannot be picked from this menu. LoginItem
        // opens it after a successful log-in and ResumeAfterOnlineMatch opens it after a match.
        // The destructor therefore deletes it by hand.
        m_pLobby = new LobbyMenu(control);
        m_pLobby->SetParent(this);
        AddItem(new FunctionItem(Literal("Log in"), control, &TrueFunc, &LoginItem));
    }
    ~LoginMenu() override {
        delete m_pLobby;
        if (s_pLoginMenu == this) s_pLoginMenu = nullptr;
    }

    Menu* Lobby() const { return m_pLobby; }

    static void LoginItem(FunctionItem* item) {
        auto* login = static_cast<LoginMenu*>(item->GetParent());
        const std::string name = Ascii(s_Name);
        std::string password = Ascii(s_Password);
        const int result = OnlineFlow::Login(name.c_str(), password.c_str());
        // The copy made for the call is overwritten at its full length before the string gives up
        // its memory.
        password.assign(password.size(), '\0');
        Print("online: login %d\n", result);
        // The password is kept for no longer than the attempt.
        Wipe(s_Password);
        // The entry is handed the emptied buffer, so the field agrees with it whether the log-in
        // worked or not. A second attempt needs the password typed again.
        login->m_pPassword->SetString(s_Password, 0);
        if (result != 0) {
            ShowMessage(login, LoginText(result));
            return;
        }
        // Reached only with result 0, so a mistyped name that the lobby refused is not stored in
        // the profile.
        X5GameSettings::m_UserProfile.AddBxtAccountUsername(0, name.c_str());
        login->PostOpen(login->m_pLobby, true, true);
    }

private:
    LobbyMenu* m_pLobby = nullptr;
    LoginEntry* m_pPassword = nullptr;
};

// ---------------------------------------------------------------- server

class OnlineMenu : public Menu {
public:
    explicit OnlineMenu(MenuItemControl* control) : Menu(kOnlineTitle, control, &TrueFunc, "OnlineMenu") {
        SetInfo(&s_OnlineMenuInfo);
        s_pOnlineMenu = this;
        m_Servers[0] = Literal(QandrimexClients::Endpoint("").c_str());
        const int old = QandrimexClients::m_sSelectedEndpoint;
        QandrimexClients::m_sSelectedEndpoint = 1;
        m_Servers[1] = Literal(QandrimexClients::Endpoint("").c_str());
        QandrimexClients::m_sSelectedEndpoint = old;
        auto* server = new CyclicMenuVariable;
        // The entry is bound straight to the clients' own selection, so changing it here takes
        // effect without a further step.
        server->Bind(MenuVariable::kS32, &QandrimexClients::m_sSelectedEndpoint, 0, 1, nullptr);
        AddItem(new SelectionItem(Literal("Server"), control, &TrueFunc, server, m_Servers));
        char names[KVO_EZNET_MAX_CONFIGS][KVO_EZNET_NAME_SIZE];
        const int count = kvoEzNetCnfList(NetLink::kConfigurationFile, names, KVO_EZNET_MAX_CONFIGS);
        for (int i = 0; i < count; ++i) m_Configurations.push_back(names[i]);
        for (const std::string& c : m_Configurations) m_NetworkNames.push_back(Literal(c.c_str()));
        // The selection needs at least one text: with an empty list its range would run from 0 to
        // -1. m_Configurations stays empty in this case, and Connect passes a null configuration
        // because of it.
        if (m_NetworkNames.empty()) m_NetworkNames.push_back(Literal("Loopback"));
        auto* network = new CyclicMenuVariable;
        network->Bind(MenuVariable::kS32, &m_Network, 0, long(m_NetworkNames.size()) - 1, nullptr);
        // The entry is given the vector's data, so m_NetworkNames must not grow after this point.
        AddItem(new SelectionItem(Literal("Network"), control, &TrueFunc, network, m_NetworkNames.data()));
        m_pLogin = new LoginMenu(control);
        m_pLogin->ResetTitle(Literal("Connect"));
        AddItem(m_pLogin);
    }
    ~OnlineMenu() override {
        if (s_pOnlineMenu == this) s_pOnlineMenu = nullptr;
    }

    void ProcessMenu(ControllerTable& pads) override {
        // Connect: the network link up first; the log-in opens only then.
        if (m_InputDelay == 0 && m_State == kActive && IsEditable() && GetSelected() == m_pLogin &&
            (GetKeys(pads) & MenuItemControl::MenuKeySelect)) {
            // A failed link ends the frame here. Were the base class to run, it would see the same
            // Select key and open the log-in.
            if (!Connect()) return;
        }
        Menu::ProcessMenu(pads);
    }

    // A link that is already up skips GoOnline, but the overlay and the polling are asked for on
    // both paths, since logging out asks the wait thread to stop.
    bool Connect() {
        NetLink& link = NetLink::Instance();
        if (link.m_InterfaceActive == 0) {
            const char* configuration =
                m_Configurations.empty() ? nullptr : m_Configurations[std::size_t(m_Network)].c_str();
            const int result = OnlineFlow::GoOnline(configuration);
            Print("online: link %d\n", result);
            if (result != 0) {
                ShowMessage(this, result == 1 ? "No network configuration" : "The network link failed");
                // The next key press must not open the log-in.
                m_InputDelay = 2;
                return false;
            }
        }
        OnlineKobAlertString::CreateInGeneralSymbols();
        // The display's wait thread polls the lobby's events from now on.
        View::m_instance.VsyncWaitThreadChangeState(View::kPolling);
        return true;
    }

    LoginMenu* Login() const { return m_pLogin; }

private:
    static constexpr TextID kOnlineTitle = 2090;
    UnicodeString m_Servers[2];
    std::vector<std::string> m_Configurations;
    std::vector<UnicodeString> m_NetworkNames;
    std::int32_t m_Network = 0;
    LoginMenu* m_pLogin = nullptr;
};

// ---------------------------------------------------------------- match start

// The online pad screen's accept: the game slots of the local controllers,
// the match's start data from the lobby, and the match asked for.
bool StartOnlineMatch() {
    // The old slots are cleared first, then each pad on a side takes that side's next slot: home
    // uses 0 to 3 and away 4 to 7. Pads on home, home and away get slots 0, 1 and 4. A fifth pad
    // on one side, or a pad on neither, gets none.
    NetworkGame::ControllerServer::ResetAllGameSlotData();
    int taken[2] = {0, 0};
    for (int pad = 0; pad < MatchData::kPads; ++pad) {
        const std::int32_t side = gMatchData.m_PadTeam[pad];
        if (side == MatchData::PAD_TEAM_HOME && taken[0] < 4)
            NetworkGame::ControllerServer::AddLocalGameSlot(taken[0]++);
        else if (side == MatchData::PAD_TEAM_AWAY && taken[1] < 4)
            NetworkGame::ControllerServer::AddLocalGameSlot(4 + taken[1]++);
    }
    MenusModule::PrepareTeams(gMatchData.m_HomeTeam.m_TeamId, gMatchData.m_AwayTeam.m_TeamId);
    // On failure the function returns before s_MatchPending is set, so a match that did not start
    // is not reported later. It belongs to no menu, so the message goes to whichever menu is
    // current, if there is one.
    if (!OnlineFlow::StartMatch(30)) {
        Print("online: match failed %s\n", OnlineFlow::LastError().c_str());
        if (Menu* current = Menu::CurrentMenu[0]) ShowMessage(current, "The match could not start");
        return false;
    }
    const int side = OnlineMatchData::m_IsHomeTeam != 0 ? 0 : 1;
    Print("online: match %lld side %d\n", static_cast<long long>(OnlineMatchData::m_MatchId), side);
    // Against a lobby robot there is no session to join: the match is
    // played here, the other side by the computer.
    const int given = MenusModule::MinutesPerHalf();
    MenusModule::StartExhibitionMatch(gMatchData.m_HomeTeam.m_TeamId, gMatchData.m_AwayTeam.m_TeamId,
                                      given > 0 ? given : int(gMatchData.m_MinutesPerHalf));
    s_MatchPending = true;
    return true;
}

// The screen a match waits on: the two managers and the four game slots;
// accepting opens the online pad screen.
class OnlineStartMatchWaitingMenu : public Menu {
public:
    explicit OnlineStartMatchWaitingMenu(MenuItemControl* control)
        : Menu(Literal("Match start"), control, &TrueFunc, "OnlineStartMatchWaitingMenu") {
        SetInfo(&g_WaitingMenuInfo);
        // The screens form a chain: this menu lists the pad screen, the pad screen leads on to the
        // start menu through m_pNextMenu, and the start menu calls StartOnlineMatch. This object
        // owns both and deletes them itself.
        m_pPads = new OnlinePadMenu(0, kEmptyText, control, &TrueFunc);
        m_pPads->ResetTitle(Literal("Controllers"));
        m_pStart = MenusModule::MakeStartMenu(control, &StartOnlineMatch);
        m_pStart->SetParent(m_pPads);
        m_pPads->m_pNextMenu = m_pStart;
    }
    ~OnlineStartMatchWaitingMenu() override {
        // The pad screen is an entry only while the list shows: it is ours.
        RemoveAllItems();
        for (MenuItem* item : m_Lines) delete item;
        delete m_pPads;
        delete m_pStart;
    }

    // Setup may run more than once, so the list is built anew. The entries are detached before the
    // old lines are deleted, as the list would otherwise hold freed items, and the pad screen is
    // detached too but kept for adding again below.
    void Setup() override {
        RemoveAllItems();
        for (MenuItem* item : m_Lines) delete item;
        m_Lines.clear();
        g_NumSlotsThatWereAvailable = 4;
        const auto line = [&](const std::string& text) {
            m_Lines.push_back(new DumbItem(Literal(text.c_str()), m_pControl, &TrueFunc));
            AddItem(m_Lines.back());
        };
        const auto teamName = [](short team) {
            std::string out;
            if (const unsigned short* t = MenusModule::TeamName(team))
                for (int i = 0; t[i] != 0 && i < 40; ++i) out += t[i] < 128 ? char(t[i]) : '?';
            return out;
        };
        line("Home: " + teamName(gMatchData.m_HomeTeam.m_TeamId) + " (" +
             std::to_string(static_cast<long long>(OnlineMatchData::m_HomeManagerUserId)) + ")");
        line("Away: " + teamName(gMatchData.m_AwayTeam.m_TeamId) + " (" +
             std::to_string(static_cast<long long>(OnlineMatchData::m_AwayManagerUserId)) + ")");
        for (int slot = 0; slot < 4; ++slot) line("Game slot " + std::to_string(slot + 1) + ": free");
        AddItem(m_pPads);
        Menu::Setup();
    }

    void ProcessMenu(ControllerTable& pads) override {
        if (m_InputDelay == 0 && m_State == kActive && IsEditable() && GetSelected() == m_pPads &&
            (GetKeys(pads) & MenuItemControl::MenuKeySelect)) {
            // The pad screen's choices must be set before the base class acts on the Select key
            // and opens it. Just the user's own side is made available and the computer's is not:
            // the home manager gives (true, false, false).
            const bool home = OnlineMatchData::m_IsHomeTeam != 0;
            PadMenu::SetHomeAwayCpuAvail(home, !home, false);
            PadMenu::SetNumGameSlotsAvailable(4);
            PadMenu::StoreInitialConfig();
        }
        Menu::ProcessMenu(pads);
    }

private:
    OnlinePadMenu* m_pPads = nullptr;
    Menu* m_pStart = nullptr;
    std::vector<MenuItem*> m_Lines;
};

struct ClassName {
    const char* m_pName;
    const MenuInfo* m_pInfo;
};
// Register and Unregister both walk this table, so a screen added here is entered and removed
// without further change.
const ClassName s_ClassNames[] = {
    {"OnlineMenu", &s_OnlineMenuInfo},
    {"LoginMenu", &s_LoginMenuInfo},
    {"LobbyMenu", &s_LobbyMenuInfo},
};

}  // namespace

Menu* MakeOnlineMenu(MenuItemControl* control) { return new OnlineMenu(control); }

Menu* MakeWaitingMenu(MenuItemControl* control) { return new OnlineStartMatchWaitingMenu(control); }

bool ResumeAfterOnlineMatch(Menu* mainMenu) {
    if (!s_MatchPending) return false;
    // The flag is dropped before the report, so a report that fails is not tried again at the next
    // return to the front end.
    s_MatchPending = false;
    if (ReportOnlineMatchResult())
        Print("online: reported match %lld\n", static_cast<long long>(OnlineMatchData::m_MatchId));
    else
        Print("online: report failed match %lld\n", static_cast<long long>(OnlineMatchData::m_MatchId));
    // The result is true only when the lobby was opened again. A lost log-in, or an online menu
    // that no longer exists, gives false even though the match may have been reported.
    if (NetLink::Instance().m_LoggedIn == 0 || s_pOnlineMenu == nullptr) return false;
    // Still logged in: the lobby over the main menu, the overlay back.
    OnlineKobAlertString::CreateInGeneralSymbols();
    auto* online = static_cast<OnlineMenu*>(s_pOnlineMenu);
    LoginMenu* login = online->Login();
    online->SetParent(mainMenu);
    // The menus are opened from the outside in, each with its parent set: main menu, online menu,
    // log-in, lobby. This gives the same nesting as when the user walks there by hand.
    mainMenu->PostOpen(online, false, false);
    login->SetParent(online);
    online->PostOpen(login, false, false);
    login->PostOpen(login->Lobby(), false, true);
    return true;
}

void Register() {
    for (const ClassName& entry : s_ClassNames) MenuClassNames::Register(entry.m_pInfo, entry.m_pName);
}

void Unregister() {
    for (const ClassName& entry : s_ClassNames) MenuClassNames::Unregister(entry.m_pInfo);
}

}  // namespace OnlineScreens
