// The menus around the lobby: the drop back to the main menu (once, until
// its box closes), the common exception and fault handlers, the busy thread
// that keeps sound going while a lobby call blocks, and the two lobby events
// that act on the menus. Replies come from memory; the clock is the disc
// drive's override, a second on at each call.
#include "foundation/Clock.h"
#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "foundation/VBlank.h"
#include "gamedata/MatchData.h"
#include "menuframework/Menu.h"
#include "menuframework/PopupMenu.h"
#include "menuframework/online/MenuOnline.h"
#include "online/services/LobbyClient.h"
#include "online/session/MenuLobbyEvents.h"
#include "online/session/NetLink.h"
#include "online/session/OnlineMatchData.h"
#include "online/session/QandrimexClients.h"
#include "online/session/QandrimexErrors.h"
#include "online/session/QandrimexUtils.h"
#include "online/soapbase/Fault.h"
#include "online/soapbase/LobbySettings.h"
#include "online/soapbase/MemoryTransport.h"
#include "platform/net/EzNet.h"
#include "support/DebugCapture.h"

#include "MemorySoap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

std::string MenuLobbyReply(const std::string& body) {
    return soaptest::Http(soaptest::Envelope("KOBLobby", soaptest::kSessionHeader, body));
}
// The name completes the faultstring, for example "VRAN::KOBLobby::RoomFull". That text is what
// tells the outcomes apart, since the faultcode is the same in each reply made here.
std::string MenuLobbyFault(const char* name) {
    return MenuLobbyReply(std::string("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>"
                                      "VRAN::KOBLobby::") + name + "</faultstring></SOAP-ENV:Fault>");
}
// The two replies of a successful acceptance, in the order the handler asks for them. Match 9 and
// the member with user 7 come back as m_MatchId and m_AwayManagerUserId.
const char* const kMatchCreated =
    "<KOBLobby:createMatchResponse><MatchID xsi:type=\"xsd:int\">9</MatchID></KOBLobby:createMatchResponse>";
const char* const kMembers =
    "<KOBLobby:getRoomMembersResponse><RoomMembers xsi:type=\"KOBLobby:RoomMemberList\" "
    "SOAP-ENC:arrayType=\"KOBLobby:RoomMember[1]\"><item><Manager><UserID>7</UserID><UserName>robot1</UserName>"
    "</Manager><TeamID>78</TeamID></item></RoomMembers></KOBLobby:getRoomMembersResponse>";

// An alert overlay in the general symbols, as the front end's would be.
class FakeAlert : public MenuGraphic, public OnlineAlertOverlay {
public:
    bool IsShowing() const override { return true; }
    void UpdateSecond() override { ++seconds; }
    // Counts in the test's own variable, so the count can still be read when the overlay is gone.
    // The pointer starts null and has to be set before anything can kill the alert.
    void Kill() override { ++*killed; }
    // Keeps the argument apart from "not called": 0 means no call, 1 a call with keep, 2 a call
    // without.
    void Clear(bool keep) override { cleared = keep ? 1 : 2; }
    int seconds = 0;
    int cleared = 0;
    int* killed = nullptr;
};

class MenuLobbyTest : public ::testing::Test {
protected:
    // Much of what the handlers touch is global: network modules, clients, match data, menu
    // streams and the drop-back flag. Each test therefore starts by putting it all back, and only
    // then builds its root menu and hooks the transport to the lobby session.
    void SetUp() override {
        kvoEzNetRegisterModules();
        kvoEzNetReset();
        kvoEzNetSetUpDelay(0);
        QandrimexClients::DiscardAllClients();
        QandrimexClients::m_sSelectedEndpoint = 0;
        QandrimexUtils::m_sInstance.ResetForTest();
        NetLink::Instance().ResetForTest();
        OnlineMatchData::Reset();
        sbDroppingBackToMainMenu = false;
        Menu::m_IsOutGame = true;
        // The table holds a pointer to the fixture's own pad, so the buttons set in Frames are
        // what the menus read.
        pads.m_Devices[0] = &pad;
        root = std::make_unique<Menu>(1, &control, &TrueFunc, nullptr);
        root->AddItem(new FunctionItem(2088, &control, &TrueFunc));
        Menu::SetRootMenu(root.get());
        // Lets the streams take up the root menu before a test looks at CurrentMenu.
        Frames(2);
        SetClock(0);
        // Runs at each connection the client makes: it counts the call, moves the clock on one
        // second and puts the next reply in place. Time passes nowhere else, so a handler that
        // keeps retrying sees one second for each try.
        memory.onConnect = [this](VRAN_SOAP::MemoryTransport& t) {
            ++calls;
            SetClock(++second);
            // The transport gets a bare pointer and a size, so the text is kept in a member that
            // lives on after this hook returns.
            current = replies.empty() ? std::string() : replies.front();
            // The last reply stays in the queue and is given again to later calls. A case with a
            // single reply can so answer any number of retries.
            if (replies.size() > 1) replies.pop_front();
            t.reply = current.data();
            t.replySize = current.size();
        };
        VRAN_SOAP::InstallMemoryTransport(VRAN_SOAP::gLobbySession.GetSoap(), &memory);
    }
    // The streams, animations and root pointer let go of the menus before children and root are
    // destroyed; the other way round they would still point at deleted menus. The global flags,
    // clients and clock are then put back for the next test.
    void TearDown() override {
        RemoveFlashingIcon(nullptr);
        for (int s = 0; s < Menu::kStreams; ++s) Menu::ClearStream(std::uint8_t(s));
        Menu::mStaticAnimManager.KillAll();
        Menu::ReleaseAll();
        Menu::SetRootMenu(nullptr);
        children.clear();
        root.reset();
        Menu::m_IsOutGame = false;
        sbDroppingBackToMainMenu = false;
        QandrimexClients::DiscardAllClients();
        QandrimexUtils::m_sInstance.ResetForTest();
        NetLink::Instance().ResetForTest();
        // A null override ends the fixed clock.
        kvoCdSetClockOverride(nullptr);
        kvoEzNetReset();
        gInactivityQuit = 0;
    }
    // Only minutes and seconds move: 75 gives 12:01:15. The hour stays at 12, so the clock would
    // wrap after 3600 seconds.
    void SetClock(int s) {
        const KvoCdClock clock = kvoCdClockFromTime(126, 4, 1, 12, s / 60 % 60, s % 60);
        kvoCdSetClockOverride(&clock);
    }
    // Runs n frames with the buttons down in the first one only, so a call is one press followed
    // by its release. The pad is brought up to date before the streams are processed, because they
    // read its state in the same frame.
    void Frames(int n, std::uint16_t buttons = 0) {
        for (int i = 0; i < n; ++i) {
            pad.BeginFrame();
            pad.m_Buttons = i == 0 ? buttons : 0;
            pad.UpdateHoldCounters();
            Menu::ProcessMenuStreams(pads);
            Menu::DisplayMenus();
        }
    }
    // Two menus open over the main menu; the network up and logged in.
    void OpenTwoAndGoOnline() {
        // Each menu is opened from whatever is current, so the second becomes a child of the first
        // and the stack is two deep.
        for (TextID title : {2089, 2090}) {
            children.push_back(std::make_unique<Menu>(title, &control, &TrueFunc, nullptr));
            Menu* child = children.back().get();
            child->AddItem(new FunctionItem(2088, &control, &TrueFunc));
            Menu* parent = Menu::CurrentMenu[0];
            child->SetParent(parent);
            parent->PostOpen(child, false, false);
            // An opening is only posted, and the new menu becomes current some frames later. The
            // ASSERTs here leave this helper but not the calling test.
            Frames(3);
            ASSERT_EQ(Menu::CurrentMenu[0], child);
        }
        // The modules come up in the order configuration, control, interface. The login itself is
        // not played through: its flag is set by hand.
        NetLink& link = NetLink::Instance();
        ASSERT_EQ(link.InitEzNetCnf(), 1);
        ASSERT_EQ(link.InitEzNetCtl(), 1);
        ASSERT_EQ(link.Activate("Loopback", true), 0);
        link.m_LoggedIn = 1;
        QandrimexUtils::m_sInstance.m_PollSuspended = 0;  // as a login leaves it
        QandrimexClients::GetLobbyClient();  // a client to discard
    }
    Menu* Box() const { return root->m_pMessagePopup; }
    // The box must be both the root menu's popup and the current menu, so a box that was made but
    // not yet opened does not count. The cast is unchecked and relies on the popup being a
    // NonconfirmBoxPopup.
    bool BoxShows(TextID text) const {
        auto* box = static_cast<NonconfirmBoxPopup*>(Box());
        return box != nullptr && Menu::CurrentMenu[0] == box && box->message == GetText(text);
    }
    // Calls the handler directly with a class 4 event. The lobby calls are made before it returns,
    // so their number can be checked straight afterwards.
    void Accept(std::int64_t code) {
        KOBLobby::Event event;
        event.SetClass(4);
        event.SetCode(code);
        const QueuedLobbyEvent record(5, event);
        MenuLobbyEventHandler(&record);
    }

    LocalPadDevice pad;
    ControllerTable pads;
    MenuControl control;
    std::unique_ptr<Menu> root;
    std::vector<std::unique_ptr<Menu>> children;
    VRAN_SOAP::MemoryTransport memory;
    std::deque<std::string> replies;
    std::string current;
    int calls = 0;
    int second = 0;
    testsupport::DebugCapture debug;
};

TEST_F(MenuLobbyTest, EveryFailureEndsTheSessionAndDropsBackOnceWithItsText) {
    using VRAN_SOAP::Exception;
    using VRAN_SOAP::Fault;
    struct Case {
        const char* name;
        std::function<void()> fail;
        TextID text;
    };
    // The returned function keeps only the pointer to the text, which is enough because the
    // callers pass string literals.
    const auto exception = [](const char* text) {
        return [text] { QandrimexBaseExceptionHandler(Exception(Fault(2, "SOAP-ENV:Server", text, nullptr))); };
    };
    const auto fault = [](std::int64_t code, const char* text) {
        return [code, text] { QandrimexBaseFaultHandler(Fault(code, "SOAP-ENV:Client", text, nullptr)); };
    };
    // Only the NotLoggedIn texts of the three services give 1906. All other exceptions and faults,
    // whatever their code or text, share 2079.
    const Case cases[] = {
        {"lobby", exception("VRAN::KOBLobby::NotLoggedIn"), 1906},
        {"messenger", exception("VRAN::KOBMessenger::NotLoggedIn"), 1906},
        {"profiles", exception("VRAN::KOBUserProfiles::NotLoggedIn"), 1906},
        {"other exception", exception("VRAN::KOBLobby::RoomFull"), 2079},
        {"unknown text", exception("something else"), 2079},
        {"eof", fault(-1, "end"), 2079},
        {"tcp", fault(20, "refused"), 2079},
        {"timeout", fault(20, "Timeout"), 2079},
        {"http", fault(21, "404"), 2079},
        {"ssl", fault(22, "ssl"), 2079},
        {"dime", fault(24, "d"), 2079},
        {"dime end", fault(25, "d"), 2079},
        {"dime mismatch", fault(27, "d"), 2079},
        {"unknown fault", fault(5, "syntax"), 2079},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenTwoAndGoOnline();
        // A client made now keeps server 0; one made after the discard takes 1.
        QandrimexClients::m_sSelectedEndpoint = 1;
        // The counters run on from case to case, so each case compares with the values it found.
        const int drops = DropBackToMainMenuCount();
        const int downs = kvoEzNetDownCalls();
        // The handler ends the session at once, so login, interface and control module are checked
        // without running a frame. The box and the closing of the menus need the frames further
        // down.
        c.fail();
        EXPECT_EQ(NetLink::Instance().m_LoggedIn, 0);
        EXPECT_EQ(NetLink::Instance().m_InterfaceActive, 0);
        EXPECT_EQ(NetLink::Instance().m_ControlModule, 0);
        EXPECT_EQ(kvoEzNetDownCalls(), downs + 1);
        EXPECT_EQ(DropBackToMainMenuCount(), drops + 1);
        EXPECT_NE(debug.text.find("Menu: drop back " + std::to_string(c.text)), std::string::npos);
        // Another handler in the same frame, then in a later one: nothing.
        c.fail();
        Frames(1);
        c.fail();
        EXPECT_EQ(DropBackToMainMenuCount(), drops + 1);
        Frames(3);
        EXPECT_TRUE(BoxShows(c.text));
        EXPECT_EQ(Menu::mStackPtr[0], 1) << "the two menus closed, the box over the main menu";
        // Asking for the client here makes a new one, which takes the endpoint selected now. A
        // client that had survived the failure would still name server 0.
        EXPECT_EQ(QandrimexClients::GetLobbyClient()->GetEndpoint(),
                  VRAN_SOAP::LobbySettings::Instance().Server(1) + ":16087/KOBLobby.fcgi")
            << "the clients were discarded";
        // The client just made is tied to server 1, so it is dropped and the selection put back
        // before the next case creates its own.
        QandrimexClients::m_sSelectedEndpoint = 0;
        QandrimexClients::DiscardAllClients();
        // Cross closes the box; the next failure drops back again.
        EXPECT_TRUE(sbDroppingBackToMainMenu);
        Frames(4, 0x40);
        EXPECT_EQ(Menu::CurrentMenu[0], root.get());
        EXPECT_FALSE(sbDroppingBackToMainMenu);
        EXPECT_NE(debug.text.find("Menu: drop back ready"), std::string::npos);
        // The two menus may be destroyed only now that the root is current again.
        children.clear();
        // Without this, the text logged by one case would satisfy the search in the next.
        debug.text.clear();
    }
}

TEST_F(MenuLobbyTest, DropBackFromTheMainMenuOnlyOpensTheBoxAndTakesTheAlert) {
    int killed = 0;
    auto* alert = new FakeAlert;
    alert->killed = &killed;
    alert->SetLabel("KOB_ALERT");
    Menu::mGeneralSymbols.Add(alert);
    EXPECT_EQ(FindOnlineAlert(), alert);
    // The first call wins: while its box is pending the second returns false, and its text 1906 is
    // not shown.
    EXPECT_TRUE(DropBackToMainMenuWithMessage(root.get(), 2079, 1));
    EXPECT_FALSE(DropBackToMainMenuWithMessage(root.get(), 1906, 1));
    EXPECT_EQ(killed, 1);
    EXPECT_EQ(FindOnlineAlert(), nullptr);
    Frames(3);
    EXPECT_TRUE(BoxShows(2079));
    // The button 0x10 ends the drop back here, as 0x40 does in the test above.
    Frames(4, 0x10);
    EXPECT_FALSE(sbDroppingBackToMainMenu);
}

TEST_F(MenuLobbyTest, AlertUpdatesOnceASecondOnlyOnlineInTheFrontEnd) {
    int killed = 0;
    auto* alert = new FakeAlert;
    alert->killed = &killed;
    alert->SetLabel("KOB_ALERT");
    Menu::mGeneralSymbols.Add(alert);
    // The hook is a global function pointer, so it is kept and put back at the end.
    bool (*previous)() = ms_OnlineFlags;
    // Static because a lambda must capture nothing to convert to a plain function pointer. The
    // assignment below resets it should the test run again in the same process.
    static bool online = false;
    online = false;
    ms_OnlineFlags = [] { return online; };
    alertFrame = 0;
    FramesPerSecond = 50;
    for (int i = 0; i < 120; ++i) UpdateOnlineAlert();
    EXPECT_EQ(alert->seconds, 0) << "offline";
    online = true;
    // 120 calls at 50 frames a second are 2.4 seconds, hence exactly two updates.
    for (int i = 0; i < 120; ++i) UpdateOnlineAlert();
    EXPECT_EQ(alert->seconds, 2);
    Menu::m_IsOutGame = false;
    for (int i = 0; i < 120; ++i) UpdateOnlineAlert();
    EXPECT_EQ(alert->seconds, 2) << "in a match";
    ms_OnlineFlags = previous;
    // The alert leaves the symbol list before it is deleted, so the list keeps no dangling
    // pointer.
    Menu::mGeneralSymbols.Remove(alert);
    delete alert;
}

TEST_F(MenuLobbyTest, BusyThreadUpdatesOnceABlankWhileTheMainThreadBlocksAndLeavesNothing) {
    // The counts are running totals, so the checks below use differences from this snapshot or the
    // next.
    const MenuBusyCounts start = GetMenuBusyCounts();
    ShowFlashingIcon(root.get(), flashingIconXPos, flashingIconYPos, NetLink::kLoadingIcon);
    // Its first pass updates at once, before any blank.
    for (int wait = 0; wait < 2000 && GetMenuBusyCounts().updates == start.updates; ++wait) kvoDelayThread(500);
    // The wait above is bounded: a thread that never gets going fails these checks and does not
    // hang the test.
    const MenuBusyCounts running = GetMenuBusyCounts();
    ASSERT_NE(running.thread, 0);
    EXPECT_EQ(running.updates, start.updates + 1);
    EXPECT_EQ(running.caller, kvoGetThreadId());
    KvoThreadStatus status{};
    ASSERT_GE(kvoReferThreadStatus(running.thread, &status), 0);
    EXPECT_EQ(status.initPriority, 30);
    EXPECT_EQ(status.stackSize, 3072u);
    // The thread is paced by a blank handler, which must be registered exactly once however many
    // icons are shown.
    EXPECT_EQ(IsVBlankCallbackRegistered(1, &MenuBusyVBlankHandler), 1);
    ShowFlashingIcon(root.get(), 0, 0, nullptr);
    EXPECT_EQ(GetMenuBusyCounts().thread, running.thread) << "a second icon starts no second thread";
    EXPECT_EQ(GetVBlankCallbackCount(1), 1);
    // The main thread blocks (as in a lobby call) while ten blanks pass.
    std::atomic<bool> done{false};
    // Each blank is stepped only after the update for the one before has been seen, or its wait
    // has run out. Blanks sent faster could fall together and give fewer than ten updates.
    std::thread blanks([&] {
        for (int i = 0; i < 10; ++i) {
            const unsigned before = GetMenuBusyCounts().updates;
            kvoVBlankStep();
            for (int wait = 0; wait < 2000 && GetMenuBusyCounts().updates == before; ++wait) kvoDelayThread(500);
        }
        done.store(true);
    });
    while (!done.load()) kvoDelayThread(1000);
    blanks.join();
    const MenuBusyCounts after = GetMenuBusyCounts();
    EXPECT_EQ(after.updates - running.updates, 10u);
    // Flips are counted from the start and updates from the running snapshot. The first pass
    // updates without a flip, so over the whole run there are 11 updates and 10 flips.
    EXPECT_EQ(after.flips - start.flips, 10u);
    RemoveFlashingIcon(root.get());
    EXPECT_EQ(GetMenuBusyCounts().thread, 0);
    EXPECT_EQ(IsVBlankCallbackRegistered(1, &MenuBusyVBlankHandler), 0);
    EXPECT_LT(kvoReferThreadStatus(running.thread, &status), 0) << "the thread is deleted";
    // Three more blanks with the handler gone must leave the count where it was.
    kvoVBlankStep(3);
    EXPECT_EQ(GetMenuBusyCounts().updates, after.updates);
    RemoveFlashingIcon(root.get());  // none running: nothing
}

TEST_F(MenuLobbyTest, WithdrawnChallengeClearsToTheMainMenuWithItsMessage) {
    OpenTwoAndGoOnline();
    KOBLobby::Event event;
    event.SetClass(3);
    // No reply is queued, since nothing here looks at a lobby call: the class 3 event alone clears
    // the menus. The box over the root makes the stack depth 1.
    const QueuedLobbyEvent record(4, event);
    MenuLobbyEventHandler(&record);
    Frames(4);
    EXPECT_TRUE(BoxShows(1818));
    EXPECT_EQ(Menu::mStackPtr[0], 1);
    EXPECT_EQ(NetLink::Instance().m_LoggedIn, 1) << "still online";
}

TEST_F(MenuLobbyTest, AcceptedChallengeOutcomes) {
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        TextID text;      // the box on the current menu, 0 none
        bool dropped;     // back to the main menu, logged out
        int calls;
    };
    const std::string created = MenuLobbyReply(kMatchCreated), members = MenuLobbyReply(kMembers);
    // Three outcomes appear. Some faults only put a box on the current menu, others log out and
    // drop back to the main menu, and success fills in the match. In the 22-second case the same
    // HTTP error answers each try, and with one second per connection the handler gives up after
    // the 22nd call.
    const Case cases[] = {
        {"challenge gone", {MenuLobbyFault("ChallengeNotFound")}, 2084, false, 1},
        {"illegal", {MenuLobbyFault("IllegalOperation")}, 1994, false, 1},
        {"cancelled", {MenuLobbyFault("MatchCancelled")}, 1909, false, 1},
        {"no match", {MenuLobbyFault("MatchNotFound")}, 1994, false, 1},
        {"not logged in", {MenuLobbyFault("NotLoggedIn")}, 1906, true, 1},
        {"other", {MenuLobbyFault("RoomFull")}, 2079, true, 1},
        {"faults for 22 seconds", {"HTTP/1.1 500 Broken\r\nContent-Length: 0\r\n\r\n"}, 2079, true, 22},
        {"success", {created, members}, 0, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenTwoAndGoOnline();
        // The own ids, 42 and 77, differ from the 7 and 78 in the member list, so home and away
        // cannot be mixed up unnoticed.
        OnlineMatchData::SetLoginUserId(42);
        OnlineMatchData::m_TeamId = 77;
        // Taken before the event, because the box of a fault that does not drop back belongs to
        // this menu and not to the root.
        Menu* top = Menu::CurrentMenu[0];
        replies.assign(c.replies.begin(), c.replies.end());
        // Only the call count starts afresh for each case. The clock runs on, so the time limit
        // has to be measured from when the handler began.
        calls = 0;
        Accept(7);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(GetMenuBusyCounts().thread, 0) << "the icon is gone";
        Frames(4);
        if (c.dropped) {
            EXPECT_TRUE(BoxShows(c.text));
            EXPECT_EQ(NetLink::Instance().m_LoggedIn, 0);
        } else if (c.text != 0) {
            EXPECT_EQ(Menu::CurrentMenu[0], top->m_pMessagePopup);
            EXPECT_EQ(static_cast<NonconfirmBoxPopup*>(top->m_pMessagePopup)->message, GetText(c.text));
            EXPECT_EQ(NetLink::Instance().m_LoggedIn, 1);
        } else {
            EXPECT_EQ(OnlineMatchData::m_MatchId, 9);
            EXPECT_EQ(OnlineMatchData::m_IsHomeTeam, 1);
            EXPECT_EQ(OnlineMatchData::m_HomeManagerUserId, 42);
            EXPECT_EQ(OnlineMatchData::m_AwayManagerUserId, 7);
            EXPECT_EQ(gMatchData.m_PadTeam[0], 0);
            EXPECT_EQ(Menu::mStackPtr[0], 0) << "no menu 1584: cleared to the root";
            EXPECT_EQ(NetLink::Instance().m_LoggedIn, 1);
        }
        // The press closes the box if there is one. Whatever is left in the streams is then
        // cleared by hand, and the root set again, before the child menus are destroyed.
        Frames(4, 0x40);
        sbDroppingBackToMainMenu = false;
        for (int s = 0; s < Menu::kStreams; ++s) Menu::ClearStream(std::uint8_t(s));
        Menu::mStaticAnimManager.KillAll();
        Menu::SetRootMenu(root.get());
        Frames(2);
        children.clear();
        // Takes the network down so that the next case can bring the modules up from nothing.
        NetLink::Instance().Deactivate(true);
        NetLink::Instance().ResetForTest();
    }
}

TEST_F(MenuLobbyTest, AcceptedWhileOnTheStartScreenKeepsTheStack) {
    OpenTwoAndGoOnline();
    // Menu 1584 is the one the success case above does not find. With it already current, the
    // handler has no reason to clear the stack.
    children.push_back(std::make_unique<Menu>(1584, &control, &TrueFunc, nullptr));
    Menu* start = children.back().get();
    start->AddItem(new FunctionItem(2088, &control, &TrueFunc));
    start->SetParent(Menu::CurrentMenu[0]);
    Menu::CurrentMenu[0]->PostOpen(start, false, false);
    Frames(3);
    ASSERT_EQ(Menu::CurrentMenu[0], start);
    // Compared with the depth afterwards, to show that the start screen was neither closed nor
    // opened a second time.
    const int depth = Menu::mStackPtr[0];
    replies.assign({MenuLobbyReply(kMatchCreated), MenuLobbyReply(kMembers)});
    Accept(7);
    Frames(3);
    EXPECT_EQ(Menu::CurrentMenu[0], start);
    EXPECT_EQ(Menu::mStackPtr[0], depth);
    // The match data is still filled in, so only the menu handling differs.
    EXPECT_EQ(OnlineMatchData::m_MatchId, 9);
}

}  // namespace
