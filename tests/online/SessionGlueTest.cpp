// The lobby session's glue: the cached clients, the network link and its
// login, the background event poll and its hand-out, the match set-up's
// converters and formations, and the match report. Replies come from
// memory (each call takes the next); the clock is the disc drive's
// override, moved on by a second at each call.
#include "foundation/Clock.h"
#include "foundation/EventManager.h"
#include "foundation/StorableHandlerMaker.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/TeamManager.h"
#include "menuframework/Menu.h"
#include "menuframework/online/MenuOnline.h"
#include "online/services/LobbyClient.h"
#include "online/services/LoginClient.h"
#include "online/session/NetLink.h"
#include "online/session/OnlineMatchData.h"
#include "online/session/OnlineMatchResult.h"
#include "online/session/OutgameStaticInit.h"
#include "online/session/QandrimexClients.h"
#include "online/session/QandrimexUtils.h"
#include "online/soapbase/LobbySettings.h"
#include "online/soapbase/MemoryTransport.h"
#include "platform/sif/Sif.h"
#include "platform/net/EzNet.h"

#include "MemorySoap.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using soaptest::BodyOf;

// The other reply builders go through here, so their replies all carry the same session header and
// differ in service name and body alone.
std::string GlueReply(const char* service, const std::string& body) {
    return soaptest::Http(soaptest::Envelope(service, soaptest::kSessionHeader, body));
}
// The fault string is the service name with the fault's own name after it, as in
// "VRAN::KOBLogin::NoSuchUser". Registration is answered with these faults as well, since it
// belongs to the same service.
std::string GlueLoginFault(const char* name) {
    return GlueReply("KOBLogin", std::string("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>"
                                             "VRAN::KOBLogin::") + name + "</faultstring></SOAP-ENV:Fault>");
}
// The 42 comes back later as the stored login user id.
std::string GlueLoginOk() {
    return GlueReply("KOBLogin", "<KOBLogin:loginPlayerResponse><SessionID>s</SessionID><UserID xsi:type=\"xsd:int\">"
                                 "42</UserID></KOBLogin:loginPlayerResponse>");
}
std::string GlueRegisterOk() { return GlueReply("KOBLogin", "<KOBLogin:registerPlayerResponse/>"); }
// The array count is taken from the list, so it agrees with the items written: {4, 104, 12}
// announces Event[3] and an empty list Event[0]. The events differ in their class alone; code 7 is
// what the poll test looks for.
std::string GlueEventsReply(const std::vector<int>& classes) {
    std::string items;
    for (int c : classes)
        items += "<item><SenderID>1</SenderID><Class>" + std::to_string(c) + "</Class><Code>7</Code><Message>m</Message>"
                 "<Data SOAP-ENC:arrayType=\"KOBLobby:StringTuple[0]\"></Data></item>";
    return GlueReply("KOBLobby", "<KOBLobby:getEventsResponse><Events SOAP-ENC:arrayType=\"KOBLobby:Event[" +
                                     std::to_string(classes.size()) + "]\">" + items + "</Events></KOBLobby:getEventsResponse>");
}
std::string GlueLobbyFault(const char* name) {
    return GlueReply("KOBLobby", std::string("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>"
                                             "VRAN::KOBLobby::") + name + "</faultstring></SOAP-ENV:Fault>");
}

// Kept outside the fixture because the handler is a plain function with no object to write to.
// SetUp empties it, so records of an earlier test do not count.
std::vector<QueuedLobbyEvent> s_Heard;
// Takes a copy of the record, so a test can still read it after the hand-out has dropped its
// events container.
void HearLobbyEvent(const void* record) { s_Heard.push_back(*static_cast<const QueuedLobbyEvent*>(record)); }

// Brings the global session state to a known start before a test and puts it back afterwards, as
// the clients, the link, the poll service and the match data are statics that outlive the fixture.
class SessionGlueTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvoEzNetRegisterModules();
        kvoEzNetReset();
        kvoEzNetSetUpDelay(0);
        QandrimexClients::DiscardAllClients();
        // The endpoint index is read when a client is built. With the cache emptied and the index
        // at 0, the next client a test asks for gets entry 0, whatever index an earlier test left.
        QandrimexClients::m_sSelectedEndpoint = 0;
        QandrimexUtils::m_sInstance.ResetForTest();
        NetLink::Instance().ResetForTest();
        OnlineMatchData::Reset();
        Menu::m_IsOutGame = true;
        Menu::SetRootMenu(&menu);
        Menu::ResetStream(&menu);
        SetClock(12, 0, 0);
        // Runs once for a connection and is both the reply queue and the passage of time. Retry
        // loops that watch the clock come to an end because of the second added here.
        memory.onConnect = [this](VRAN_SOAP::MemoryTransport& t) {
            ++calls;
            second += 1;
            // The running count is split into minutes and seconds: the 75th call reads 12:01:15.
            SetClock(12, second / 60, second % 60);
            current = replies.empty() ? std::string() : replies.front();
            // The last reply stays in the queue, so one entry answers any number of retries. With
            // nothing queued, the call gets an empty reply.
            if (replies.size() > 1) replies.pop_front();
            // The transport is given a pointer and a size, so the text has to live in the member;
            // a local string would be gone when the reply is read.
            t.reply = current.data();
            t.replySize = current.size();
        };
        // Both lobby and login calls reach this transport, so the one call counter covers them
        // together.
        VRAN_SOAP::InstallMemoryTransport(VRAN_SOAP::gLobbySession.GetSoap(), &memory);
        StorableHandlerMaker::ConstructFunctionHandler(hearer, &HearLobbyEvent);
        HandlerList::Add(gEventManager.m_LobbyEvents, hearer);
        s_Heard.clear();
    }
    void TearDown() override {
        // The hearer is a member of the fixture, so it has to leave the global list before the
        // fixture is destroyed; otherwise the list would keep a pointer to a dead handler.
        HandlerList::Remove(gEventManager.m_LobbyEvents, hearer);
        QandrimexClients::DiscardAllClients();
        QandrimexUtils::m_sInstance.ResetForTest();
        NetLink::Instance().ResetForTest();
        kvoCdSetClockOverride(nullptr);
        kvoEzNetReset();
    }
    void SetClock(int hour, int minute, int sec) {
        // Months count from 0 and years from 1900, so only the time of day varies here and
        // differences never cross a date.
        const KvoCdClock clock = kvoCdClockFromTime(126, 4, 1, hour, minute, sec);
        kvoCdSetClockOverride(&clock);
    }
    // Brings the network interface up: both modules first, then the configuration, waiting until
    // it is up. It does not log in; tests that need a login set m_LoggedIn themselves.
    void Online() {
        NetLink& link = NetLink::Instance();
        ASSERT_EQ(link.InitEzNetCnf(), 1);
        ASSERT_EQ(link.InitEzNetCtl(), 1);
        ASSERT_EQ(link.Activate("Loopback", true), 0);
    }

    Menu menu{1};
    VRAN_SOAP::MemoryTransport memory;
    std::deque<std::string> replies;
    // Holds the text of the reply being read; the transport points into it until the next
    // connection replaces it.
    std::string current;
    int calls = 0;
    // Seconds passed since 12:00:00. It grows over the whole test and is not set back between
    // table cases, which is fine as the retries depend on differences.
    int second = 0;
    StorableHandler hearer;
};

TEST_F(SessionGlueTest, ClientsAreCachedRebuiltAndTakeTheSelectedEndpoint) {
    KOBLobby::Client* lobby = QandrimexClients::GetLobbyClient();
    EXPECT_EQ(QandrimexClients::GetLobbyClient(), lobby);
    EXPECT_EQ(lobby->GetEndpoint(), VRAN_SOAP::LobbySettings::Instance().Server(0) + ":16087/KOBLobby.fcgi");
    // Changing the index does not touch a cached client; the new server shows after a discard and
    // a rebuild.
    QandrimexClients::m_sSelectedEndpoint = 1;
    EXPECT_EQ(QandrimexClients::GetLobbyClient(), lobby) << "the index counts for clients built after it";
    QandrimexClients::DiscardLobbyClient();
    QandrimexClients::DiscardLobbyClient();  // none cached: only the semaphore
    EXPECT_EQ(QandrimexClients::GetLobbyClient()->GetEndpoint(),
              VRAN_SOAP::LobbySettings::Instance().Server(1) + ":16087/KOBLobby.fcgi");
    QandrimexClients::m_sSelectedEndpoint = 7;  // outside 0-1: entry 0
    QandrimexClients::DiscardAllClients();
    EXPECT_EQ(QandrimexClients::GetLoginClient()->GetEndpoint(),
              VRAN_SOAP::LobbySettings::Instance().Server(0) + ":16087/KOBLogin.fcgi");
    // A count of 1 means that the calls above gave the semaphore back as often as they took it.
    // One missing release would leave 0 and block the next caller.
    EXPECT_EQ(kvoReferSemaCount(QandrimexUtils::m_sInstance.m_CallSema), 1);
}

// Walks through the results of Activate: 1 unknown configuration, 2 properties refused, 3
// interface not brought up, 4 timed out, 5 already active, 6 still starting and 0 active.
TEST_F(SessionGlueTest, ActivateResultsAndTheStartsSeconds) {
    NetLink& link = NetLink::Instance();
    ASSERT_EQ(link.InitEzNetCnf(), 1);
    ASSERT_EQ(link.InitEzNetCtl(), 1);
    EXPECT_EQ(link.Activate("No such configuration", true), 1);
    kvoEzNetFailNext(KvoEzNetStep::SetProperties, 1);
    EXPECT_EQ(link.Activate("Loopback", true), 2);
    kvoEzNetFailNext(KvoEzNetStep::Up, 1);
    EXPECT_EQ(link.Activate("Loopback", true), 3);
    // Not waiting: the start is polled; the seconds wrap from 59 to 0 as one.
    kvoEzNetFailNext(KvoEzNetStep::NeverUp, -1);
    SetClock(12, 0, 59);
    EXPECT_EQ(link.Activate(nullptr, false), 6) << "no name: the buffer read before";
    // From 12:00:59 to 12:01:00 the seconds field falls from 59 to 0, yet one second has to be
    // added and not minus 59.
    SetClock(12, 1, 0);
    EXPECT_EQ(link.PollForInterfaceStart(), 6);
    EXPECT_EQ(link.m_ElapsedSeconds, 1);
    // Another 58 seconds make 59 in all, just below the limit, so the start is still pending.
    SetClock(12, 1, 58);
    EXPECT_EQ(link.PollForInterfaceStart(), 6);
    // Down calls are compared with a count taken just before, since the failed starts above may
    // have made some of their own.
    const int downs = kvoEzNetDownCalls();
    // Two more seconds bring the total to 61, past the limit of 60. The step again crosses a
    // minute, from 58 to 0.
    SetClock(12, 2, 0);
    EXPECT_EQ(link.PollForInterfaceStart(), 4) << "60 seconds: taken down";
    EXPECT_EQ(kvoEzNetDownCalls(), downs + 1);
    // The failure was set with -1 and holds until it is cleared here; without this the waiting
    // start below could not succeed.
    kvoEzNetFailNext(KvoEzNetStep::NeverUp, 0);
    EXPECT_EQ(link.Activate("Loopback", true), 0);
    // A successful start sets the link timer to five seconds, counted in frames.
    EXPECT_EQ(link.m_LinkTimer, 5 * FramesPerSecond);
    EXPECT_EQ(link.Activate("Loopback", true), 5);
    EXPECT_EQ(link.Deactivate(false), 1);
    const int before = kvoEzNetDownCalls();
    EXPECT_EQ(link.Deactivate(false), 0);
    EXPECT_EQ(kvoEzNetDownCalls(), before) << "not active: the control library is not called";
    // With true the call returns 1 although the interface is already inactive, where false has
    // just returned 0.
    EXPECT_EQ(link.Deactivate(true), 1);
    EXPECT_EQ(link.m_InterfaceDown, -1);
}

// A failed load is not remembered: both initialisers give 0 once and succeed when called again.
TEST_F(SessionGlueTest, ModulesThatWillNotLoadStopAfterTheirAttempts) {
    NetLink& link = NetLink::Instance();
    // Exactly as many failures as one call makes attempts. The first call uses them all up, which
    // leaves none for the second.
    kvoIopFailNextAttempts(NetLink::kModuleLoadAttempts);
    EXPECT_EQ(link.InitEzNetCtl(), 0);
    EXPECT_EQ(link.InitEzNetCtl(), 1) << "the next call loads it";
    kvoEzNetFailNext(KvoEzNetStep::CnfInit, 1);
    EXPECT_EQ(link.InitEzNetCnf(), 0);
    EXPECT_EQ(link.InitEzNetCnf(), 1);
}

TEST_F(SessionGlueTest, LoginResultsRegistrationAndLogout) {
    Online();
    // The replies are served in order, so their number bounds how far the login gets: login, then
    // registration, then login again.
    struct Case {
        std::vector<std::string> replies;
        int result;
        int calls;
    };
    // NoSuchUser is the fault that leads to a registration. If the second login fails as well, the
    // result is 8 after three calls, with no second registration. A refused registration stops
    // after two calls, with 2 if it says NoSuchUser and 8 for the other two faults. The remaining
    // faults end at the first call.
    const Case cases[] = {
        {{GlueLoginOk()}, 0, 1},
        {{GlueLoginFault("NoSuchUser"), GlueRegisterOk(), GlueLoginOk()}, 0, 3},
        {{GlueLoginFault("NoSuchUser"), GlueRegisterOk(), GlueLoginFault("NoSuchUser")}, 8, 3},
        {{GlueLoginFault("NoSuchUser"), GlueLoginFault("UserAlreadyRegistered")}, 8, 2},
        {{GlueLoginFault("NoSuchUser"), GlueLoginFault("AccountNotActivated")}, 8, 2},
        {{GlueLoginFault("NoSuchUser"), GlueLoginFault("NoSuchUser")}, 2, 2},
        {{GlueLoginFault("SystemUnavailable")}, 1, 1},
        {{GlueLoginFault("PasswordError")}, 3, 1},
        {{GlueLoginFault("AccountNotActivated")}, 4, 1},
        {{GlueLoginFault("AccountSuspended")}, 5, 1},
        {{GlueLoginFault("RemoteServerError")}, 6, 1},
        {{GlueLoginFault("SomethingElse")}, 8, 1},
    };
    NetLink& link = NetLink::Instance();
    for (const Case& c : cases) {
        replies.assign(c.replies.begin(), c.replies.end());
        calls = 0;
        // Cleared before the login, so that the check below sees what this login wrote and not the
        // 1 of an earlier case.
        link.m_LoggedIn = 0;
        EXPECT_EQ(link.QandrimexLogin("user3", "secret"), c.result) << c.replies.size() << " replies";
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(link.m_LoggedIn, c.result == 0 ? 1 : 0);
    }
    // The id is from the second case, the last one to succeed; the ten failures after it have left
    // it in place.
    EXPECT_EQ(OnlineMatchData::GetLoginUserId(), 42);
    EXPECT_STREQ(OnlineMatchData::GetLoginUsername(), "user3");
    EXPECT_EQ(QandrimexUtils::m_sInstance.m_PollSuspended, 0);
    // The password never goes as it is.
    EXPECT_EQ(memory.request.find("secret"), std::string::npos);

    // A poll that failed: the call is skipped and reads as unreachable.
    calls = 0;
    QandrimexUtils::m_sInstance.m_ErrorState = 1;
    EXPECT_EQ(link.QandrimexLogin("user3", "secret"), 7);
    EXPECT_EQ(calls, 0);
    // Cleared again, because the logouts below have to reach the transport.
    QandrimexUtils::m_sInstance.m_ErrorState = 0;

    link.m_LoggedIn = 1;
    EXPECT_EQ(link.QandrimexLogout(true), 1);
    EXPECT_EQ(calls, 0) << "local only: no call";
    EXPECT_EQ(link.m_LoggedIn, 0);
    // Logging out locally still forgets the user and suspends the poll; what it leaves out is the
    // message to the server.
    EXPECT_EQ(OnlineMatchData::GetLoginUserId(), -1);
    EXPECT_STREQ(OnlineMatchData::GetLoginUsername(), "");
    EXPECT_EQ(QandrimexUtils::m_sInstance.m_PollSuspended, 1);
    replies.assign({GlueReply("KOBLogin", "<KOBLogin:logoutPlayerResponse/>")});
    // The player is already logged out locally, but the call is sent all the same; its result is
    // the server's answer.
    EXPECT_EQ(link.QandrimexLogout(false), 1);
    // Searching from the last POST keeps an earlier request in the buffer from satisfying the
    // check.
    EXPECT_NE(BodyOf(memory.request.substr(memory.request.rfind("POST"))).find("logoutPlayer"), std::string::npos);
    replies.assign({GlueLoginFault("NotLoggedIn")});
    EXPECT_EQ(link.QandrimexLogout(false), 0);
}

// A name holds at most 15 bytes, and a two-byte character that would cross that limit is dropped
// whole.
TEST_F(SessionGlueTest, LongNamesAreCutAtACharacterBoundary) {
    OnlineMatchData::SetLoginUsername("abcdefghijklmnopq");
    EXPECT_STREQ(OnlineMatchData::GetLoginUsername(), "abcdefghijklmno");
    // "é" is two bytes: the 15th byte would split the eighth one.
    OnlineMatchData::SetLoginUsername("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" "a\xc3\xa9");
    // The literal is split before the "a" because a hex escape takes every hex digit that follows,
    // and "a" is one. Seven two-byte characters and the "a" make 15 bytes, so the last character
    // has no room.
    EXPECT_STREQ(OnlineMatchData::GetLoginUsername(), "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" "a");
    // Eight two-byte characters are 16 bytes. A cut at 15 would keep half of the eighth, so the
    // result goes back to 14.
    OnlineMatchData::SetLoginUsername("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
    EXPECT_EQ(std::string(OnlineMatchData::GetLoginUsername()).size(), 14u);
}

TEST_F(SessionGlueTest, PollIsRequestedAfterTheIntervalOnlyInTheFrontEnd) {
    Online();
    NetLink::Instance().m_LoggedIn = 1;
    QandrimexUtils& service = QandrimexUtils::m_sInstance;
    // Fixes the frame rate the limits are worked out from: 20 seconds are 1000 frames, and in a
    // room 2 seconds are 100.
    FramesPerSecond = 50;
    for (int frame = 1; frame <= 1000; ++frame) service.UpdatePollRequest();
    EXPECT_EQ(service.m_PollRequested, 0);
    // The limit has to be passed, not just reached, so frame 1001 makes the request.
    service.UpdatePollRequest();
    EXPECT_EQ(service.m_FrameCounter, 1001);
    EXPECT_EQ(service.m_PollRequested, 1);
    service.m_FrameCounter = 0;
    // Being in a room selects the shorter interval.
    OnlineMatchData::m_RoomId = 3;
    for (int frame = 1; frame <= 100; ++frame) service.UpdatePollRequest();
    EXPECT_EQ(service.m_PollRequested, 0);
    service.UpdatePollRequest();
    EXPECT_EQ(service.m_PollRequested, 1);
    // In the match's menus: counting, no request; back in the front end at once.
    Menu::m_IsOutGame = false;
    // The first of these frames takes back the request made above, while the counter runs on
    // beyond its limit. That is why a single frame in the front end is enough to ask again.
    for (int frame = 0; frame < 300; ++frame) service.UpdatePollRequest();
    EXPECT_EQ(service.m_PollRequested, 0);
    Menu::m_IsOutGame = true;
    service.UpdatePollRequest();
    EXPECT_EQ(service.m_PollRequested, 1);
    // Suspending wins over an interval that has run out: the standing request is withdrawn.
    service.m_PollSuspended = 1;
    service.UpdatePollRequest();
    EXPECT_EQ(service.m_PollRequested, 0);
}

TEST_F(SessionGlueTest, EventKindsOfTheirClass) {
    // Classes 0 and 1 swap their order and become kinds 2 and 1. Classes 2, 3, 4 and 11 give the
    // class plus one; 100, 102 and 104 give the class less 87. Class 12, 99, 105 and -1 fall to
    // kind 0.
    const std::pair<int, int> kinds[] = {{0, 2},  {1, 1},   {2, 3},   {3, 4},   {4, 5},    {11, 12}, {12, 0},
                                         {99, 0}, {100, 13}, {102, 15}, {104, 17}, {105, 0}, {-1, 0}};
    for (const auto& [eventClass, kind] : kinds) EXPECT_EQ(QandrimexUtils::KindOfClass(eventClass), kind) << eventClass;
}

// The poll fills the container and raises the ready flag; the hand-out dispatches the events and
// frees it. The test runs both in turn on its own thread.
TEST_F(SessionGlueTest, PolledEventsReachTheSubscribersOnceTheMenuTakesInput) {
    Online();
    NetLink::Instance().m_LoggedIn = 1;
    QandrimexUtils& service = QandrimexUtils::m_sInstance;
    replies.assign({GlueEventsReply({4, 104, 12})});
    // Set by hand in place of the frame counting, so PollEvents has a request to serve.
    service.m_PollRequested = 1;
    service.PollEvents();
    EXPECT_EQ(service.m_EventsReady, 1);
    EXPECT_EQ(service.m_FrameCounter, 0);
    // Clearing is refused while the ready flag is up, as the events would otherwise be lost
    // between the poll and the hand-out.
    service.ClearEventsContainer();
    EXPECT_NE(service.m_pEvents, nullptr) << "ready events stay for the hand-out";
    service.ProcessPolledEvents();
    ASSERT_EQ(s_Heard.size(), 3u);
    EXPECT_EQ(s_Heard[0].m_Type, 5);
    EXPECT_EQ(s_Heard[0].m_Event.GetCode(), 7);
    EXPECT_EQ(s_Heard[1].m_Type, 17);
    // Class 12 has no kind of its own but is still handed out, as type 0, and keeps its place in
    // the order.
    EXPECT_EQ(s_Heard[2].m_Type, 0);
    EXPECT_EQ(service.m_pEvents, nullptr);
    EXPECT_EQ(service.m_EventsReady, 0);
    // An empty list passes through the ready state and dispatches nothing.
    replies.assign({GlueEventsReply({})});
    service.m_PollRequested = 1;
    service.PollEvents();
    EXPECT_EQ(service.m_EventsReady, 1);
    service.ProcessPolledEvents();
    EXPECT_EQ(s_Heard.size(), 3u);
    // Both semaphores are back at 1, so neither the poll nor the hand-out has kept one, the empty
    // list included.
    EXPECT_EQ(kvoReferSemaCount(service.m_CallSema), 1);
    EXPECT_EQ(kvoReferSemaCount(service.m_EventSema), 1);
}

TEST_F(SessionGlueTest, FailedPollsEndTheSession) {
    QandrimexUtils& service = QandrimexUtils::m_sInstance;
    struct Case {
        std::string reply;
        int error;
        int text;
    };
    // The second reply is valid HTTP, its five bytes matching the length given, but its body is
    // not SOAP. It counts as a lost connection with its own text number, while IllegalOperation is
    // let pass and leaves the session as it was.
    const Case cases[] = {
        {GlueLobbyFault("NotLoggedIn"), 1, 1906},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nnope!", 1, 2079},
        {GlueLobbyFault("IllegalOperation"), 0, 0},
    };
    for (const Case& c : cases) {
        // Done again for each case, since a failing one takes the interface down.
        Online();
        NetLink::Instance().m_LoggedIn = 1;
        service.m_PollSuspended = 0;  // as a login leaves it
        service.m_ErrorText = 0;
        replies.assign({c.reply});
        calls = 0;
        service.m_PollRequested = 1;
        service.PollEvents();
        EXPECT_EQ(service.m_ErrorState, c.error) << c.text;
        EXPECT_EQ(service.m_ErrorText, c.text);
        EXPECT_EQ(service.m_pEvents, nullptr);
        // A fault the service names ends the poll at its first call. The unreadable reply is tried
        // again, and with one second a call the time runs out after 22 calls.
        EXPECT_EQ(calls, c.text == 2079 ? 22 : 1) << "faults are tried again for 22 seconds";
        const int drops = DropBackToMainMenuCount();
        sbDroppingBackToMainMenu = false;  // as closing the last case's box does
        // PollEvents has only recorded the error; it is this step that logs out, takes the
        // interface down, starts the drop to the main menu and clears the error.
        service.ProcessPolledEvents();
        EXPECT_EQ(DropBackToMainMenuCount(), drops + c.error);
        EXPECT_EQ(NetLink::Instance().m_LoggedIn, c.error != 0 ? 0 : 1);
        EXPECT_EQ(NetLink::Instance().m_InterfaceActive, c.error != 0 ? 0 : 1);
        EXPECT_EQ(service.m_ErrorState, 0);
        NetLink::Instance().Deactivate(true);
        // The harmless case leaves the interface up. Were this flag still 1, Activate in the next
        // Online would return 5 and not 0.
        NetLink::Instance().m_InterfaceActive = 0;
    }
}

TEST_F(SessionGlueTest, ConvertersAndGameEndRules) {
    struct Case {
        int (*convert)(int);
        int in, out;
    };
    // An index outside a table gives 0. For the extra time format 0 is also the value of index 3,
    // as its order is not the linear one: index 0 gives 3.
    const Case cases[] = {
        {ConvertLinearToQandrimex::MatchLength, 4, 4},   {ConvertLinearToQandrimex::MatchLength, 5, 0},
        {ConvertLinearToQandrimex::RoomSize, 0, 2},      {ConvertLinearToQandrimex::RoomSize, 7, 128},
        {ConvertLinearToQandrimex::RoomSize, 8, 0},      {ConvertLinearToQandrimex::RoomAccess, 2, 2},
        {ConvertLinearToQandrimex::ExtraTimeFormat, 0, 3}, {ConvertLinearToQandrimex::ExtraTimeFormat, 3, 0},
        {ConvertLinearToQandrimex::ExtraTimeFormat, -1, 0}, {MatchLengthToMinutes, 0, 4},
        {MatchLengthToMinutes, 4, 20},                   {MatchLengthToMinutes, 5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.convert(c.in), c.out) << c.in;
    EXPECT_EQ(ConvertQandrimexToLinear::ExtraTimeFormat(KOBLobby::GOLDENGOAL), 3);
    // 7: no length of the lobby's, but a value the type holds (its five lengths take three bits).
    EXPECT_EQ(ConvertQandrimexToLinear::MatchLength(static_cast<KOBLobby::KOBLobby__MatchLength>(7)), 0);
    EXPECT_EQ(ConvertQandrimexToLinear::AvailabilityStatus(KOBLobby::INGAME), 2);
    EXPECT_EQ(ExtraTimeFormatToGameEndRule(0, true), 4);
    EXPECT_EQ(ExtraTimeFormatToGameEndRule(1, false), 10);
    EXPECT_EQ(ExtraTimeFormatToGameEndRule(2, true), 6);
    EXPECT_EQ(ExtraTimeFormatToGameEndRule(3, false), 1);
}

TEST_F(SessionGlueTest, SharedStadiumDrawFromTheTeamIds) {
    int stadium = -1, timeOfDay = -1;
    OnlineMatchData::DrawStadiumAndTimeOfDay(0, 78, 7, &stadium, &timeOfDay);
    // The first state is the generator's increment alone, as a seed of zero would give; its
    // remainder by the 7 stadiums is 3.
    EXPECT_EQ(stadium, static_cast<int>(1013904223u % 7u));
    // The product wraps at 32 bits, which the unsigned type guarantees. Odd times odd plus odd is
    // even, so the low bit, and with it the time of day, is 0.
    const std::uint32_t nextState = 1013904223u * 1664525u + 1013904223u;
    EXPECT_EQ(timeOfDay, static_cast<int>(nextState & 1u));
    int again = -1, againTime = -1;
    // Nothing carries over from the first draw: equal team ids and an equal stadium count give the
    // same pair again.
    OnlineMatchData::DrawStadiumAndTimeOfDay(0, 78, 7, &again, &againTime);
    EXPECT_EQ(again, stadium);
    EXPECT_EQ(againTime, timeOfDay);
}

// A lobby team of formation D-M-A whose slot s plays formation role 10 + s.
KOBLobby::Team LobbyTeamOf(int d, int m, int a) {
    KOBLobby::Team team;
    team.SetNumDefenders(d);
    team.SetNumMidfielders(m);
    team.SetNumAttackers(a);
    team.SetDefaultStrategy(2);
    team.SetCaptainRoleCode(4);
    team.SetPenaltyKickRoleCode(9);
    KOBLobby::SquadPositions positions;
    // All 18 squad places are filled, with flags 10 to 27, so a flag read from the wrong slot
    // shows up in the lines.
    for (int slot = 0; slot < 18; ++slot) {
        KOBLobby::SquadPosition position;
        position.SetRoleCode(slot);
        position.SetFormationFlag(10 + slot);
        position.SetTeamPlayerID(-1);
        positions.push_back(position);
    }
    team.SetSquadPositions(positions);
    return team;
}

TEST_F(SessionGlueTest, LobbyFormationsFillTheThreeLinesOrLeaveThemAlone) {
    StaticTeamData& data = gMatchData.m_HomeTeam;
    TeamManager& home = gMatchManager.GetTeamManager(0);
    home.SetTeam(&data);
    OnlineMatchData::InitTeamManagementData(LobbyTeamOf(4, 4, 2), 0);
    EXPECT_EQ(data.m_Defenders, 4);
    EXPECT_EQ(data.m_Midfielders, 4);
    EXPECT_EQ(data.m_Attackers, 2);
    // Slot 0, flag 10, belongs to no line. Slots 1 to 4 go to the defence, 5 to 8 to the midfield
    // and 9 and 10 to the attack; unused places hold 0xFF.
    const std::uint8_t lines[3][5] = {{11, 12, 13, 14, 0xFF}, {15, 16, 17, 18, 0xFF}, {19, 20, 0xFF, 0xFF, 0xFF}};
    for (int line = 0; line < 3; ++line)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(data.m_FormationFlags[line][i], lines[line][i]) << line << " " << i;
    EXPECT_EQ(data.m_Takers[0], 4);
    EXPECT_EQ(data.m_Takers[1], 9);
    // Lines that do not fit five places, or more than ten outfield players,
    // leave the formation; another side does nothing at all.
    const int bad[][3] = {{6, 2, 2}, {5, 5, 1}, {-1, 4, 2}};
    for (const auto& f : bad) {
        OnlineMatchData::InitTeamManagementData(LobbyTeamOf(f[0], f[1], f[2]), 0);
        EXPECT_EQ(data.m_Defenders, 4) << f[0] << "-" << f[1] << "-" << f[2];
        EXPECT_EQ(data.m_FormationFlags[2][1], 20);
    }
    // A marker: had the call for side 2 written to the home team, the captain's role code 4 would
    // replace this 1.
    data.m_Takers[0] = 1;
    OnlineMatchData::InitTeamManagementData(LobbyTeamOf(3, 5, 2), 2);
    EXPECT_EQ(data.m_Defenders, 4);
    EXPECT_EQ(data.m_Takers[0], 1);
}

// The report's values from a match administration of known counts.
class MatchReportTest : public SessionGlueTest {
protected:
    // The base set-up comes first because it resets the match data; run afterwards, it would wipe
    // the manager ids set here.
    void SetUp() override {
        SessionGlueTest::SetUp();
        admin = std::make_unique<MatchAdmin>();
        OnlineMatchData::m_IsHomeTeam = 1;
        OnlineMatchData::m_HomeManagerUserId = 11;
        OnlineMatchData::m_AwayManagerUserId = 22;
    }
    std::unique_ptr<MatchAdmin> admin;
};

TEST_F(MatchReportTest, GoalsOwnGoalsCornersAndTheShootOut) {
    admin->m_HomeGoals = 2;
    admin->m_GoalLists[0][0] = MatchAdmin::PackGoal(5, 10, 0, 0);
    // The goal stands in the home list, as it counts for the home side, but the report names the
    // away manager as its user because the player is his.
    admin->m_GoalLists[0][1] = MatchAdmin::PackGoal(207, 50, 1, 0);  // an away player's own goal
    admin->m_AwayGoals = 1;
    admin->m_GoalLists[1][0] = MatchAdmin::PackGoal(209, 70, 0, 1);
    admin->m_CornerCounts[1] = 3;
    admin->m_ShootoutGoals[0] = 4;
    admin->m_ShootoutGoals[1] = 2;
    admin->m_KickRound = 5;
    const OnlineMatchReport report = BuildOnlineMatchReport(*admin);
    // Three goals, one penalty event and three corners. The 4-2 shoot-out gives a single event for
    // the side that won it, not one for each kick. The size is asserted first because the loop
    // below indexes the expected rows by it.
    ASSERT_EQ(report.events.size(), 7u);
    const struct {
        std::int64_t user, player, time;
        KOBLobby::KOBLobby__MatchEventType type;
    } expected[] = {{11, 5, 10, KOBLobby::GOAL},      {22, 207, 50, KOBLobby::OWN_GOAL}, {22, 209, 70, KOBLobby::GOAL},
                    {11, 0, 0, KOBLobby::PENALTY},    {22, 0, 0, KOBLobby::CORNER},      {22, 0, 0, KOBLobby::CORNER},
                    {22, 0, 0, KOBLobby::CORNER}};
    for (std::size_t i = 0; i < report.events.size(); ++i) {
        EXPECT_EQ(report.events[i].GetUserID(), expected[i].user) << i;
        EXPECT_EQ(report.events[i].GetTeamPlayerID(), expected[i].player) << i;
        EXPECT_EQ(report.events[i].GetTime(), expected[i].time) << i;
        EXPECT_EQ(report.events[i].GetEvent(), expected[i].type) << i;
    }
}

TEST_F(MatchReportTest, TerritoryAndPossession) {
    // No counts at all: the middle and an even share.
    OnlineMatchReport report = BuildOnlineMatchReport(*admin);
    // With a total of zero there is nothing to divide by, so both ends are 0 and the midfield
    // takes the full 100.
    EXPECT_EQ(report.territory.GetHomeTerritory(), 0);
    EXPECT_EQ(report.territory.GetAwayTerritory(), 0);
    EXPECT_EQ(report.territory.GetMidfieldTerritory(), 100);
    EXPECT_EQ(report.territory.GetPossession(), 50);
    EXPECT_TRUE(report.events.empty());
    admin->m_TerritoryCounts[0] = 3;
    admin->m_TerritoryCounts[1] = 1;
    admin->m_TerritoryCounts[2] = 4;
    admin->m_EngineCounters[MatchAdmin::COUNTER_HOME_POSSESSION] = 2;
    admin->m_EngineCounters[MatchAdmin::COUNTER_AWAY_POSSESSION] = 1;
    report = BuildOnlineMatchReport(*admin);
    EXPECT_EQ(report.territory.GetHomeTerritory(), 37) << "37.5 rounds down";
    EXPECT_EQ(report.territory.GetAwayTerritory(), 12);
    // The midfield is what the other two leave, 100 - 37 - 12, so the three add up to 100. Its own
    // share, 4 of 8, would give 50 and lose a point to rounding.
    EXPECT_EQ(report.territory.GetMidfieldTerritory(), 51);
    // Two of three is 66.67 percent, rounded down like the territory.
    EXPECT_EQ(report.territory.GetPossession(), 66);
}

TEST_F(MatchReportTest, SentOnceAndNotAfterAFailedPoll) {
    replies.assign({GlueReply("KOBLobby", "<KOBLobby:finishMatchResponse/>")});
    EXPECT_TRUE(ReportOnlineMatchResult());
    EXPECT_EQ(calls, 1);
    EXPECT_NE(BodyOf(memory.request).find("finishMatch"), std::string::npos);
    // The good reply is still queued, so a call that went out would succeed; the false result and
    // the unchanged count show that none did.
    QandrimexUtils::m_sInstance.m_ErrorState = 1;
    EXPECT_FALSE(ReportOnlineMatchResult()) << "not sent is not reported";
    EXPECT_EQ(calls, 1);
}

}  // namespace
