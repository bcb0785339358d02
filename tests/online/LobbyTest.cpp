// The lobby service's client, its values and its message model: the
// requests as the server receives them, replies read and converted, the
// values' text forms, and the fault names.
#include "online/generated/Namespaces.h"
#include "online/services/LobbyClient.h"
#include "online/soapbase/RuntimeStatus.h"

#include "KOBLobbyH.h"
#include "MemorySoap.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace KOBLobby;

using soaptest::BodyOf;

// Runs the real client against a connection held in memory: a test sets the reply first, makes the
// call, then looks at memory.request, the client's fault or the log text.
class LobbyClientTest : public soaptest::MemorySoapTest {
protected:
    // The next call gets this reply body, inside an envelope unless it is a
    // whole HTTP reply already.
    void Reply(const std::string& body) {
        // rfind with position 0 matches only at the start, so this asks whether the body begins
        // with "HTTP/".
        SetReply(body.rfind("HTTP/", 0) == 0 ? body
                                               : soaptest::Http(soaptest::Envelope("KOBLobby", soaptest::kSessionHeader, body)));
    }
    // The code of the client's current fault, to be read before another call replaces it.
    std::int64_t Code() const { return client.GetFault().GetCode(); }

    // The client gets the addresses of the session and the logger, so a level set on the logger in
    // a test applies to calls made afterwards.
    Client client{"http://127.0.0.1:16087/KOBLobby.fcgi", &session, &logger};
};

// Sets just the class and the message; the other fields keep what the constructor gave them, which
// the text forms below show as 0 or empty.
Event MakeEvent(std::int64_t kind, const char* message) {
    Event e;
    e.SetClass(kind);
    e.SetMessage(message);
    return e;
}

// Each method's request element. Empty lists still go as an element of
// their type (the run is never null); an enumeration carries its type.
TEST_F(LobbyClientTest, GoldenRequestsOfTheElevenMethods) {
    // 2^40 + 5 = 1099511627781, too large for 32 bits, so a match id cut short anywhere on its way
    // would show. It still goes out under the type xsd:int.
    const std::int64_t big = (std::int64_t{1} << 40) + 5;
    // Eleven methods give twelve rows, since finishMatch is sent a second time with empty values.
    // That row's element is blank because only its event list is checked.
    const struct {
        const char* name;
        const char* element;
    } rows[] = {
        {"getRoomMembers", "<KOBLobby:getRoomMembers></KOBLobby:getRoomMembers>"},
        {"createMatch", "<KOBLobby:createMatch><ChallengeeID xsi:type=\"xsd:int\">1099511627781</ChallengeeID>"
                        "</KOBLobby:createMatch>"},
        {"quitMatch", "<KOBLobby:quitMatch><Reason xsi:type=\"KOBLobby:QuitReasonType\">DISCONNECT</Reason>"
                      "</KOBLobby:quitMatch>"},
        {"abortMatch", "<KOBLobby:abortMatch><UserID xsi:type=\"xsd:int\">-7</UserID></KOBLobby:abortMatch>"},
        {"finishMatch",
         "<KOBLobby:finishMatch><Territory xsi:type=\"KOBLobby:TeamMatchTerritory\"><HomeTerritory "
         "xsi:type=\"xsd:int\">40</HomeTerritory><MidfieldTerritory xsi:type=\"xsd:int\">35</MidfieldTerritory>"
         "<AwayTerritory xsi:type=\"xsd:int\">25</AwayTerritory><Possession xsi:type=\"xsd:int\">0</Possession>"
         "</Territory><Events xsi:type=\"KOBLobby:MatchEventList\">"
         "<item xsi:type=\"KOBLobby:MatchEvent\"><UserID xsi:type=\"xsd:int\">1</UserID><TeamPlayerID "
         "xsi:type=\"xsd:int\">9</TeamPlayerID><Time xsi:type=\"xsd:int\">88</Time><Event "
         "xsi:type=\"KOBLobby:MatchEventType\">OWN-GOAL</Event></item></Events><CoopData "
         "xsi:type=\"KOBLobby:CoopPlayResults\"><Crossing xsi:type=\"xsd:int\">0</Crossing><Passing "
         "xsi:type=\"xsd:int\">0</Passing><Dribbling xsi:type=\"xsd:int\">0</Dribbling><Tackling "
         "xsi:type=\"xsd:int\">0</Tackling><ShotAccuracy xsi:type=\"xsd:int\">0</ShotAccuracy><Assists "
         "xsi:type=\"xsd:int\">3</Assists></CoopData></KOBLobby:finishMatch>"},
        {"finishMatch-empty", ""},
        {"getEvents", "<KOBLobby:getEvents></KOBLobby:getEvents>"},
        {"joinPublicRoom",
         "<KOBLobby:joinPublicRoom><Preferences xsi:type=\"KOBLobby:MatchSettings\"><Length "
         "xsi:type=\"KOBLobby:MatchLength\">SIX</Length><ETFormat xsi:type=\"KOBLobby:ExtraTimeFormat\">"
         "NOEXTRATIME</ETFormat><Penalties xsi:type=\"xsd:boolean\">true</Penalties></Preferences><TeamID "
         "xsi:type=\"xsd:int\">12</TeamID></KOBLobby:joinPublicRoom>"},
        {"leaveRoom", "<KOBLobby:leaveRoom></KOBLobby:leaveRoom>"},
        {"challengePlayer", "<KOBLobby:challengePlayer><ChallengeeID xsi:type=\"xsd:int\">3</ChallengeeID>"
                            "</KOBLobby:challengePlayer>"},
        {"acceptChallenge", "<KOBLobby:acceptChallenge><ChallengerID xsi:type=\"xsd:int\">4</ChallengerID>"
                            "</KOBLobby:acceptChallenge>"},
        {"getMatchStartData", "<KOBLobby:getMatchStartData></KOBLobby:getMatchStartData>"},
    };
    // The row's name chooses the call through the comparisons below. They compare whole names, so
    // "finishMatch-empty" does not also run the "finishMatch" branch.
    for (const auto& row : rows) {
        // A response element that belongs to none of the methods is enough here, because only the
        // request is compared and the outputs are ignored.
        Reply("<KOBLobby:xResponse/>");
        const std::string name(row.name);
        std::int64_t out = 0;
        RoomMembers members;
        Events events;
        if (name == "getRoomMembers") client.getRoomMembers(members);
        if (name == "createMatch") client.createMatch(big, out);
        if (name == "quitMatch") client.quitMatch(DISCONNECT);
        if (name == "abortMatch") client.abortMatch(-7);
        if (name == "finishMatch") {
            // Possession is left unset and must still be sent, as 0. The same holds for the five
            // CoopPlayResults fields other than Assists.
            TeamMatchTerritory territory;
            territory.SetHomeTerritory(40);
            territory.SetMidfieldTerritory(35);
            territory.SetAwayTerritory(25);
            MatchEvent e;
            e.SetUserID(1);
            e.SetTeamPlayerID(9);
            e.SetTime(88);
            // The constant has an underscore, but the request must carry the schema's text
            // "OWN-GOAL" with a hyphen.
            e.SetEvent(OWN_GOAL);
            MatchEvents list;
            list.push_back(e);
            CoopPlayResults coop;
            coop.SetAssists(3);
            client.finishMatch(territory, list, coop);
        }
        if (name == "finishMatch-empty") {
            client.finishMatch(TeamMatchTerritory(), MatchEvents(), CoopPlayResults());
            EXPECT_NE(BodyOf(memory.request).find("<Events xsi:type=\"KOBLobby:MatchEventList\"></Events>"),
                      std::string::npos)
                << memory.request;
            // Skips the comparisons after the branches, which would hold the request against this
            // row's blank element.
            continue;
        }
        if (name == "getEvents") client.getEvents(events);
        if (name == "joinPublicRoom") {
            MatchSettings settings;
            settings.SetLength(SIX);
            settings.SetETFormat(NOEXTRATIME);
            settings.SetPenalties(true_);
            client.joinPublicRoom(settings, 12, out);
        }
        if (name == "leaveRoom") client.leaveRoom();
        if (name == "challengePlayer") client.challengePlayer(3);
        if (name == "acceptChallenge") client.acceptChallenge(4, out);
        if (name == "getMatchStartData") {
            StringTuples info;
            MatchInitialisationData setup;
            bool ready = false;
            client.getMatchStartData(info, setup, ready, out, events);
        }
        // Compares the body's whole text, so the order of the elements, their types and their
        // spacing all count.
        EXPECT_EQ(BodyOf(memory.request), row.element) << row.name;
        // The path comes from the address the fixture gave to the client.
        EXPECT_NE(memory.request.find("POST /KOBLobby.fcgi HTTP/1.1"), std::string::npos) << row.name;
        EXPECT_NE(memory.request.find("xmlns:KOBLobby=\"urn:KOBLobby-schema\""), std::string::npos) << row.name;
    }
}

TEST_F(LobbyClientTest, RepliesConvertAndFailedCallsLeaveTheOutputs) {
    // A 64-bit match id, and a response without one.
    std::int64_t match = -1;
    Reply("<KOBLobby:createMatchResponse><MatchID xsi:type=\"xsd:int\">1099511627781</MatchID>"
          "</KOBLobby:createMatchResponse>");
    client.createMatch(2, match);
    EXPECT_FALSE(client.HasError());
    EXPECT_EQ(match, (std::int64_t{1} << 40) + 5);
    Reply("<KOBLobby:createMatchResponse></KOBLobby:createMatchResponse>");
    client.createMatch(2, match);
    // The response has no MatchID, and the output becomes 0 instead of keeping the id from the
    // call before. A missing element therefore overwrites the output, while a failed call leaves
    // it alone.
    EXPECT_EQ(match, 0);

    // Members: an absent team name is empty; INGAME is a member's status.
    RoomMembers members;
    Reply("<KOBLobby:getRoomMembersResponse><RoomMembers xsi:type=\"KOBLobby:RoomMemberList\" "
          "SOAP-ENC:arrayType=\"KOBLobby:RoomMember[2]\"><item><Manager><UserID>3</UserID><UserName>robot1"
          "</UserName></Manager><TeamID>1</TeamID><TeamName>Reds</TeamName><Status>INGAME</Status><Rank>900</Rank>"
          "</item><item><Manager><UserID>5</UserID></Manager><TeamID>2</TeamID></item></RoomMembers>"
          "</KOBLobby:getRoomMembersResponse>");
    client.getRoomMembers(members);
    ASSERT_FALSE(client.HasError()) << client.GetFault().what();
    ASSERT_EQ(members.size(), 2u);
    // The text form lists the fields in order: the manager's id and name, then team id, team name,
    // status and rank.
    EXPECT_EQ(VRAN_SOAP::ToString(members[0]), "{ { 3, 'robot1' }, 1, 'Reds', INGAME, 900 }");
    // The second item gives no user name, team name, status or rank, and these read as '', '',
    // AVAILABLE and 0.
    EXPECT_EQ(VRAN_SOAP::ToString(members[1]), "{ { 5, '' }, 2, '', AVAILABLE, 0 }");

    // An empty event list empties the caller's events; a failed call keeps them.
    Events events;
    // An old event is put in first, so that a client which appended to the list, or left it alone,
    // would fail the check for an empty one.
    events.push_back(MakeEvent(6, "old"));
    Reply("<KOBLobby:getEventsResponse><Events xsi:type=\"KOBLobby:EventList\" "
          "SOAP-ENC:arrayType=\"KOBLobby:Event[0]\"></Events></KOBLobby:getEventsResponse>");
    client.getEvents(events);
    EXPECT_FALSE(client.HasError());
    EXPECT_TRUE(events.empty());

    events.push_back(MakeEvent(6, "old"));
    // The text form serves as a snapshot: comparing it after each failure covers the fields of the
    // event as well as the number of events.
    const std::string kept = VRAN_SOAP::ToString(events);
    // One failure from each stage: the server answers with a fault, a value does not convert, the
    // list goes over the bound, and the body ends inside an element.
    const struct {
        const char* what;
        std::string reply;
        std::int64_t code;
    } failures[] = {
        {"fault", "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>"
                  "VRAN::KOBLobby::NotLoggedIn</faultstring></SOAP-ENV:Fault>",
         VRAN_SOAP::kErrorServerFault},
        {"not a number", "<KOBLobby:getEventsResponse><Events xsi:type=\"KOBLobby:EventList\"><item><Class>"
                         "one</Class></item></Events></KOBLobby:getEventsResponse>",
         SOAP_TYPE},
        // More items than the session's bound, by the array's own count.
        {"too many", "<KOBLobby:getEventsResponse><Events xsi:type=\"KOBLobby:EventList\" "
                     "SOAP-ENC:arrayType=\"KOBLobby:Event[100001]\"><item><Class>1</Class></item></Events>"
                     "</KOBLobby:getEventsResponse>",
         VRAN_SOAP::kErrorObjectMismatch},
        {"cut short", "<KOBLobby:getEventsResponse><Events xsi:type=\"KOBLobby:EventList\"><item><Class>1",
         SOAP_EOF},
    };
    for (const auto& f : failures) {
        Reply(f.reply);
        // The same events object goes through all four failures without being refilled, so a
        // change made by one of them would also show in the rows after it.
        client.getEvents(events);
        EXPECT_TRUE(client.HasError()) << f.what;
        EXPECT_EQ(Code(), f.code) << f.what;
        EXPECT_EQ(VRAN_SOAP::ToString(events), kept) << f.what;
        // HasError is true for all four failures, but IsException only for the fault sent by the
        // server. Callers that ask for GetException must tell the two apart.
        EXPECT_EQ(client.IsException(), f.code == VRAN_SOAP::kErrorServerFault) << f.what;
    }
    // The runtime checks no record's or list's own type (kept): a list and
    // items of other types read by their fields' names.
    Reply("<KOBLobby:getEventsResponse><Events xsi:type=\"KOBLobby:MatchEventList\"><item "
          "xsi:type=\"KOBLobby:MatchEvent\"><Class>5</Class><Time>3</Time></item></Events>"
          "</KOBLobby:getEventsResponse>");
    client.getEvents(events);
    EXPECT_FALSE(client.HasError());
    // One event is read, with Class 5 in its second field. Time is not a field of an Event, so its
    // 3 appears nowhere, and the old event is gone.
    EXPECT_EQ(VRAN_SOAP::ToString(events), "{ 1 { { 0, 5, 0, '', { 0 {  } } } } }");
}

TEST_F(LobbyClientTest, MatchStartDataAllOrNothing) {
    StringTuples info;
    MatchInitialisationData setup;
    bool ready = false;
    // Starts at 9 because the reply has no element for it: a successful call must set it to 0.
    std::int64_t window = 9;
    Events events;
    Reply("<KOBLobby:getMatchStartDataResponse><TerraplaySessionInfo SOAP-ENC:arrayType=\"KOBLobby:StringTuple[2]\">"
          "<item><Name>Address</Name><Value>127.0.0.1</Value></item><item><Name>SessionPassword</Name><Value>"
          "abc123</Value></item></TerraplaySessionInfo><MatchSetupInfo><Settings><Length>TWENTY</Length>"
          "<ETFormat>GOLDENGOAL</ETFormat><Penalties>true</Penalties></Settings><Temperature>-3</Temperature>"
          "<Team1><TeamID>4</TeamID><SquadPositions SOAP-ENC:arrayType=\"KOBLobby:SquadPosition[1]\"><item>"
          "<TeamPlayerID>-1</TeamPlayerID><RoleCode>2</RoleCode></item></SquadPositions></Team1><Team2><TeamID>7"
          "</TeamID></Team2></MatchSetupInfo><MatchReady>true</MatchReady></KOBLobby:getMatchStartDataResponse>");
    client.getMatchStartData(info, setup, ready, window, events);
    ASSERT_FALSE(client.HasError()) << client.GetFault().what();
    EXPECT_TRUE(ready);
    EXPECT_EQ(window, 0);
    ASSERT_EQ(info.size(), 2u);
    // The accessor gives the real password, which the caller needs; the mask belongs to the text
    // form alone.
    EXPECT_EQ(info[1].GetValue(), VRAN_SOAP::String("abc123"));
    // The text form keeps a password out of the log.
    EXPECT_EQ(VRAN_SOAP::ToString(info[1]), "{ 'SessionPassword', '********' }");
    EXPECT_EQ(setup.GetSettings().GetLength(), TWENTY);
    EXPECT_EQ(setup.GetTemperature(), -3);
    // The position has no third element in the reply, so the last of its three numbers is 0. The
    // -1 shows that negative ids are kept.
    EXPECT_EQ(VRAN_SOAP::ToString(setup.GetTeam1().GetSquadPositions()), "{ 1 { { -1, 2, 0 } } }");
    EXPECT_EQ(setup.GetTeam2().GetTeamID(), 7);

    // "maybe" is not a boolean, so the read fails with a type error.
    Reply("<KOBLobby:getMatchStartDataResponse><MatchReady>maybe</MatchReady></KOBLobby:getMatchStartDataResponse>");
    client.getMatchStartData(info, setup, ready, window, events);
    EXPECT_EQ(Code(), SOAP_TYPE);
    // This reply holds no session info and no teams. Had the outputs been assigned in spite of the
    // error, the list would be empty and the team id 0; 2 and 7 show that nothing was copied.
    EXPECT_EQ(info.size(), 2u);
    EXPECT_EQ(setup.GetTeam2().GetTeamID(), 7);
}

TEST_F(LobbyClientTest, LogLinesByLevel) {
    Reply("<KOBLobby:quitMatchResponse></KOBLobby:quitMatchResponse>");
    logger.SetLevel(VRAN_SOAP::Logger::INFO);
    client.quitMatch(NON_COOPERATIVE_PLAY);
    // The whole log is compared: at INFO a successful call writes the request line and nothing
    // else, so its arguments stay out.
    EXPECT_EQ(logText.str(), "n/a: [INFO  ] KOBLobby::Client::quitMatch [request]\n");
    // Empties the stream between the calls, so that each check sees the lines of its own call
    // only.
    logText.str("");
    logger.SetLevel(VRAN_SOAP::Logger::DEBUG);
    Reply("<KOBLobby:quitMatchResponse></KOBLobby:quitMatchResponse>");
    client.quitMatch(NON_COOPERATIVE_PLAY);
    // DEBUG adds the arguments. The log prints the constant's name with underscores, whereas the
    // request carries "NON-COOPERATIVE-PLAY".
    EXPECT_NE(logText.str().find("KOBLobby::Client::quitMatch [in] Reason NON_COOPERATIVE_PLAY"), std::string::npos)
        << logText.str();
    logText.str("");
    Reply("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>VRAN::KOBLobby::MatchNotFound"
          "</faultstring></SOAP-ENV:Fault>");
    std::int64_t match = 0;
    client.createMatch(1, match);
    // The arguments are logged even though the call ends in a fault, so the log shows what the
    // server refused.
    EXPECT_NE(logText.str().find("KOBLobby::Client::createMatch [in] ChallengeeID 1"), std::string::npos);
    EXPECT_NE(logText.str().find("KOBLobby::Client::createMatch [exception]"), std::string::npos) << logText.str();
    // The fault's text from the reply reaches the exception, which is what the name tests in the
    // next test work on.
    EXPECT_TRUE(IsMatchNotFound(client.GetException()));
}

TEST(LobbyFaultNameTest, PrefixOfTheMessage) {
    // A name may be followed by more text, as in "MatchCancelled: the other side left". A message
    // that is shorter than the name, spelled or capitalised differently, or from KOBLogin does not
    // match.
    const struct {
        const char* message;
        bool (*test)(const VRAN_SOAP::Exception&);
        bool expected;
    } rows[] = {
        {"VRAN::KOBLobby::MatchCancelled", IsMatchCancelled, true},
        {"VRAN::KOBLobby::MatchCancelled: the other side left", IsMatchCancelled, true},
        {"VRAN::KOBLobby::MatchCanceled", IsMatchCancelled, false},
        {"VRAN::KOBLobby::Match", IsMatchNotFound, false},
        {"VRAN::KOBLobby::NotLoggedIn", IsNotLoggedIn, true},
        {"VRAN::KOBLobby::notloggedin", IsNotLoggedIn, false},
        {"VRAN::KOBLobby::IllegalOperation", IsIllegalOperation, true},
        {"VRAN::KOBLobby::ChallengeNotFound", IsChallengeNotFound, true},
        {"VRAN::KOBLobby::ResultInconsistency", IsResultInconsistency, true},
        {"VRAN::KOBLogin::NotLoggedIn", IsNotLoggedIn, false},
    };
    for (const auto& row : rows) {
        VRAN_SOAP::Fault fault;
        // The fault is built from its text form: the code, the fault code, the message in third
        // place, and an empty last field. The predicates look at the message.
        ASSERT_TRUE(fault.FromText(std::string("{ 12, 'SOAP-ENV:Server', '") + row.message + "', '' }"));
        EXPECT_EQ(row.test(VRAN_SOAP::Exception(fault)), row.expected) << row.message;
    }
    EXPECT_EQ(FaultName(0), VRAN_SOAP::String("VRAN::KOBLobby::NotLoggedIn"));
    EXPECT_EQ(FaultName(20), VRAN_SOAP::String("VRAN::KOBLobby::ResultInconsistency"));
    // No name is the beginning of another.
    for (int i = 0; i < kFaultNameCount; ++i)
        for (int j = 0; j < kFaultNameCount; ++j)
            if (i != j) {
                // The predicates compare beginnings, so if one name began another, a single fault
                // would answer to both. The check runs over ordered pairs, which covers both
                // directions, and two equal names would fail it too. A new fault name must keep to
                // this.
                EXPECT_NE(FaultName(j).Text().rfind(FaultName(i).Text(), 0), 0u) << i << ' ' << j;
            }
}

// The message model's enumeration texts, as the runtime reads them. The
// runtime refuses numbers, listed or not, and an empty element: both differ
// from what a lobby server may send, and are kept.
TEST(LobbyEnumerationTest, TextsAsTheRuntimeReadsThem) {
    struct soap* soap = soap_new();
    // Only the schema's exact text is read: the underscore form, lower case and numbers all give
    // SOAP_TYPE. An empty text gives SOAP_EMPTY instead, so callers can tell it from a wrong one.
    const struct {
        const char* text;
        int status;
        int value;
    } events[] = {{"OWN-GOAL", SOAP_OK, 2},         {"YELLOW-CARD", SOAP_OK, 9}, {"OWN_GOAL", SOAP_TYPE, 0},
                  {"own-goal", SOAP_TYPE, 0},       {"7", SOAP_TYPE, 0},           {"12", SOAP_TYPE, 0},
                  {"4294967295", SOAP_TYPE, 0},     {"", SOAP_EMPTY, 0}};
    for (const auto& row : events) {
        // Set to GOAL, which is 0, for each row. The expected 0 after a failure thus means that
        // the variable was left untouched.
        KOBLobby__MatchEventType value = GOAL;
        EXPECT_EQ(soap_s2KOBLobby__MatchEventType(soap, row.text, &value), row.status) << row.text;
        EXPECT_EQ(static_cast<int>(value), row.value) << row.text;
    }
    KOBLobby__AvailabilityStatus status = AVAILABLE;
    EXPECT_EQ(soap_s2KOBLobby__AvailabilityStatus(soap, "INGAME", &status), SOAP_OK);
    EXPECT_EQ(status, INGAME);
    KOBLobby__ChallengeStatus challenge = PENDING;
    // Each enumeration has its own list: INGAME is an availability status but not a challenge
    // status, although both are read by the same kind of function.
    EXPECT_EQ(soap_s2KOBLobby__ChallengeStatus(soap, "INGAME", &challenge), SOAP_TYPE);
    KOBLobby__MatchLength length = FOUR;
    EXPECT_EQ(soap_s2KOBLobby__MatchLength(soap, "SIX", &length), SOAP_OK);
    EXPECT_EQ(length, SIX);
    EXPECT_EQ(soap_s2KOBLobby__MatchLength(soap, "TEN", &length), SOAP_OK);
    EXPECT_EQ(length, TEN);
    KOBLobby__RoomAccess access = OPEN;
    EXPECT_EQ(soap_s2KOBLobby__RoomAccess(soap, "", &access), SOAP_EMPTY);
    // The variable held OPEN before, so an empty element leaves the earlier value in place.
    EXPECT_EQ(access, OPEN);
    // A value outside the list goes as its number (which the runtime itself
    // refuses on reading, kept).
    EXPECT_STREQ(soap_KOBLobby__MatchEventType2s(soap, static_cast<KOBLobby__MatchEventType>(12)), "12");
    // Writing turns the underscores of the constants into the schema's hyphens.
    EXPECT_STREQ(soap_KOBLobby__QuitReasonType2s(soap, USER_QUIT), "USER-QUIT");
    EXPECT_STREQ(soap_KOBLobby__QuitReasonType2s(soap, NON_COOPERATIVE_PLAY), "NON-COOPERATIVE-PLAY");
    soap_free(soap);
}

// The same accessor name with another type in another operation.
TEST(LobbyMessageTest, AccessorTypesComeFromTheirOperation) {
    struct soap* soap = soap_new();
    // Preferences is a UserPreferences record here, but a MatchSettings record in joinPublicRoom.
    // There is no envelope around the element, so it has to declare its own prefixes.
    std::istringstream xml(
        "<KOBLobby:getMyPreferencesResponse xmlns:KOBLobby=\"urn:KOBLobby-schema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><Preferences xsi:type=\"KOBLobby:UserPreferences\">"
        "<AllowIncomingChallenges>true</AllowIncomingChallenges><MaximumCooperativeUsers>3</MaximumCooperativeUsers>"
        "</Preferences></KOBLobby:getMyPreferencesResponse>");
    // The table must be set before the read, since the runtime uses it to match the prefixes in
    // the text to their namespaces.
    soap_set_namespaces(soap, KOBLobby_namespaces);
    // The runtime keeps only a pointer to the stream, so the stream must live for as long as it is
    // read.
    soap->is = &xml;
    KOBLobby__getMyPreferencesResponse preferences;
    ASSERT_EQ(soap_read_KOBLobby__getMyPreferencesResponse(soap, &preferences), SOAP_OK);
    EXPECT_EQ(preferences.Preferences.AllowIncomingChallenges, true_);
    EXPECT_EQ(preferences.Preferences.MaximumCooperativeUsers, 3);
    std::istringstream wrong(
        "<KOBLobby:getMyPreferencesResponse xmlns:KOBLobby=\"urn:KOBLobby-schema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><Preferences xsi:type=\"KOBLobby:MatchSettings\">"
        "<Length>SIX</Length></Preferences></KOBLobby:getMyPreferencesResponse>");
    // The record's own type is not checked (kept): none of its fields match.
    soap->is = &wrong;
    // Reads into the record that still holds true and 3 from the first text. The false and 0 below
    // show that the reader resets the record before filling it.
    EXPECT_EQ(soap_read_KOBLobby__getMyPreferencesResponse(soap, &preferences), SOAP_OK);
    EXPECT_EQ(preferences.Preferences.AllowIncomingChallenges, false_);
    EXPECT_EQ(preferences.Preferences.MaximumCooperativeUsers, 0);
    // Detaches the local stream before the context is cleaned up.
    soap->is = nullptr;
    // The order matters: soap_destroy deletes the objects the context manages, soap_end its other
    // temporary data, and soap_free the context itself, which the first two still need.
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
}

TEST(LobbyTextFormTest, ReadsAllOrNothing) {
    SquadPosition place;
    EXPECT_TRUE(place.FromText("{ 1, 2, 3 }"));
    EXPECT_EQ(VRAN_SOAP::ToString(place), "{ 1, 2, 3 }");
    // The refused texts differ from the good one in one place each: the status in lower case, with
    // an underscore, or left out; the rank missing; a comma missing after the manager.
    const struct {
        const char* text;
        bool reads;
    } members[] = {
        {"{ { 3, 'ann' }, 1, 'Reds', INGAME, 900 }", true},
        {"{ { 3, 'ann' }, 1, 'Reds', ingame, 900 }", false},
        {"{ { 3, 'ann' }, 1, 'Reds', IN_GAME, 900 }", false},
        {"{ { 3, 'ann' }, 1, 'Reds', , 900 }", false},
        {"{ { 3, 'ann' }, 1, 'Reds', INGAME }", false},
        {"{ { 3, 'ann' } 1, 'Reds', INGAME, 900 }", false},
    };
    for (const auto& row : members) {
        RoomMember member;
        // The 5 marks the old state. Rank is the last field, and a refused text must leave it at 5
        // even when the fault lies in the very last place.
        member.SetRank(5);
        EXPECT_EQ(member.FromText(row.text), row.reads) << row.text;
        EXPECT_EQ(member.GetRank(), row.reads ? 900 : 5) << row.text;
        if (row.reads) {
            EXPECT_EQ(member.GetStatus(), INGAME);
        }
    }
    // A whole match set-up reads and prints the same text.
    const std::string setupText =
        "{ { SIX, GOLDENGOAL, 1 }, 0, 2, 0, 0, -3, { 5, 'Team 5', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, { 1 { { -1, 0, 0 "
        "} } } }, { 78, 'Whitford Wanderers', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, { 0 {  } } } }";
    MatchInitialisationData setup;
    // The text holds nested records, an empty list and a list of one, so this covers the reader at
    // each depth before the same text is printed again.
    ASSERT_TRUE(setup.FromText(setupText));
    // The third value of the text, after the settings and a 0.
    EXPECT_EQ(setup.GetRefStrictness(), 2);
    EXPECT_EQ(setup.GetSettings().GetPenalties(), true_);
    EXPECT_EQ(VRAN_SOAP::ToString(setup), setupText);
    // Two fields where three are needed: the read fails, and the position keeps 1, 2, 3 instead of
    // taking the 4 and 5 already read.
    EXPECT_FALSE(place.FromText("{ 4, 5 }"));
    EXPECT_EQ(VRAN_SOAP::ToString(place), "{ 1, 2, 3 }");

    // Long tokens: none is a log text, and the reader takes no more than one
    // past the longest it compares.
    for (std::size_t length : {198u, 199u, 200u, 100000u}) {
        MatchEvent e;
        // "{ 1, 2, 3, " is 11 characters long, so the run of letters begins at position 11.
        std::istringstream in("{ 1, 2, 3, " + std::string(length, 'G') + " }");
        e.Read(in);
        EXPECT_TRUE(in.fail()) << length;
        if (length > 199) {
            // tellg returns -1 on a failed stream, so the state is cleared first. With 200 or
            // 100000 letters the position is then 11 + 199 = 210, which means that the rest of the
            // token was never taken.
            in.clear();
            EXPECT_EQ(in.tellg(), std::streampos(11 + 199)) << length;
        }
    }
    MatchEvent goal;
    EXPECT_TRUE(goal.FromText("{ 1, 2, 3, OWN_GOAL }"));
    EXPECT_EQ(goal.GetEvent(), OWN_GOAL);
    EXPECT_EQ(VRAN_SOAP::ToString(goal), "{ 1, 2, 3, OWN_GOAL }");
    // The text form uses the constant's name, so the schema's "OWN-GOAL" is refused here, just the
    // other way round from the message model's reader.
    EXPECT_FALSE(goal.FromText("{ 1, 2, 3, OWN-GOAL }"));

    // A value outside its list prints nothing and fails the stream.
    goal.SetEvent(static_cast<KOBLobby__MatchEventType>(12));
    std::ostringstream out;
    goal.Print(out);
    EXPECT_TRUE(out.fail());
    // The fields before the bad value are already in the stream and stay there, so whoever prints
    // must look at the stream's state and not at its text.
    EXPECT_EQ(out.str(), "{ 1, 2, 3, ");
}

TEST(LobbyConversionTest, FromGeneratedRecords) {
    // An absent text is empty; an empty list empties the sequence.
    KOBLobby__Event record;
    record.Class = 4;
    record.Message = nullptr;
    // Filled beforehand with a message and two tuples, so that the assignment must clear old
    // content and not merely add to it.
    Event e = MakeEvent(1, "before");
    e.SetData(StringTuples(2));
    // Assignment takes a pointer to the generated record, as does the constructor used for the
    // member below.
    e = &record;
    EXPECT_EQ(VRAN_SOAP::ToString(e), "{ 0, 4, 0, '', { 0 {  } } }");

    KOBLobby__RoomMember member;
    member.TeamName = nullptr;
    member.Manager.UserID = 7;
    EXPECT_EQ(VRAN_SOAP::ToString(RoomMember(&member)), "{ { 7, '' }, 0, '', AVAILABLE, 0 }");

    // And back: texts and runs through the allocator.
    VRAN_SOAP::Allocator heap;
    Team team;
    team.SetTeamName("Blues");
    SquadPositions places(3);
    places[2].SetRoleCode(5);
    team.SetSquadPositions(places);
    // The team's name and its positions are allocated through heap, and the caller has to release
    // both.
    KOBLobby__Team out = team.ToSoap(heap);
    EXPECT_STREQ(out.TeamName, "Blues");
    // Stops the test on a wrong size, because the next line reads the third element of the run.
    ASSERT_EQ(out.SquadPositions.__size, 3);
    EXPECT_EQ(out.SquadPositions.__ptr[2].RoleCode, 5);
    // Built before the two releases and printed after them, so the Team must hold copies of the
    // text and the positions, not pointers into the record.
    const Team back(&out);
    heap.Release(out.TeamName);
    heap.Release(out.SquadPositions.__ptr);
    EXPECT_EQ(VRAN_SOAP::ToString(back), VRAN_SOAP::ToString(team));
}

}  // namespace
