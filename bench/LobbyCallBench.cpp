// Calls of the lobby clients, request written and reply read through memory
// instead of a socket.
#include "online/services/LobbyClient.h"
#include "online/services/LoginClient.h"
#include "online/services/ProfileClient.h"
#include "online/soapbase/MemoryTransport.h"
#include "online/soapbase/Session.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

// A session whose calls all get the one reply (an HTTP reply of body).
struct ReplayedSession {
    // The Content-Length is taken from the body itself, so a changed body needs no other edit to
    // remain a well-formed reply.
    explicit ReplayedSession(const std::string& body)
        : reply("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body) {
        VRAN_SOAP::InstallMemoryTransport(session.GetSoap(), &memory);
        // The transport is given a pointer into this object's own string. The string must not be
        // changed after this, and the object must not be copied or moved, or the pointer would no
        // longer match it.
        memory.reply = reply.data();
        memory.replySize = reply.size();
    }
    std::string reply;
    VRAN_SOAP::Session session{10, 30};
    VRAN_SOAP::MemoryTransport memory;
    // The sink is declared before the logger because members are built in that order and the
    // logger is constructed with the stream. With the level at OFF, logging should add little to
    // the measured calls.
    std::ostringstream sink;
    VRAN_SOAP::Logger logger{sink, VRAN_SOAP::Logger::OFF};
};

}  // namespace

// One loginPlayer call (budget: 0.1 ms per call).
static void BM_LobbyLoginCall(benchmark::State& state) {
    // The user ID of 1 in this reply is the value tested after the loop, so the two must be
    // changed together.
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:KOBLogin=\"urn:KOBLogin-schema\"><SOAP-ENV:Header><SessionID>0123456789abcdef0123456789abcdef"
        "</SessionID></SOAP-ENV:Header><SOAP-ENV:Body><KOBLogin:loginPlayerResponse><SessionID "
        "xsi:type=\"xsd:string\">0123456789abcdef0123456789abcdef</SessionID><UserID xsi:type=\"xsd:int\">1"
        "</UserID></KOBLogin:loginPlayerResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    ReplayedSession replayed(body);
    VRAN_SOAP::MemoryTransport& memory = replayed.memory;
    // The client needs an address, but the call goes through the memory transport, so no server
    // has to be running.
    KOBLogin::Client client("http://127.0.0.1:16087/KOBLogin.fcgi", &replayed.session, &replayed.logger);
    const VRAN_SOAP::String name("user1");
    const VRAN_SOAP::String password("13ZRBVXPbuFpDuC8X9vlDx==");
    VRAN_SOAP::String id;
    // Starts at 0, so finding 1 after the loop shows that the value really came from the reply.
    std::int64_t user = 0;
    for (auto _ : state) {
        // The request is emptied before each call, so it holds one call's text and does not grow
        // with the number of iterations.
        memory.request.clear();
        client.loginPlayer(name, password, id, user);
        benchmark::DoNotOptimize(user);
    }
    // The result is tested once, outside the timing. Without this a call that gave up early would
    // be reported as a fast one.
    if (client.HasError() || user != 1) state.SkipWithError("the login failed");
}
BENCHMARK(BM_LobbyLoginCall);

// One getEvents call whose reply holds 100 events (about 50 KB: a message
// and three name/value pairs each), read and converted through memory
// (budget: 2 ms per call).
static void BM_LobbyEventsReply(benchmark::State& state) {
    std::string events;
    // Each event carries its own number, so the items differ: event 7 has sender 7, code 7 and the
    // value "value 7 of Room". The message has the same 60 letters in every event.
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        events += "<item xsi:type=\"KOBLobby:Event\"><SenderID xsi:type=\"xsd:int\">" + n +
                  "</SenderID><Class xsi:type=\"xsd:int\">6</Class><Code xsi:type=\"xsd:int\">" + n +
                  "</Code><Message xsi:type=\"xsd:string\">" + std::string(60, 'm') +
                  "</Message><Data xsi:type=\"KOBLobby:StringTupleList\" SOAP-ENC:arrayType=\"KOBLobby:StringTuple[3]\">";
        // The number of names here must agree with the StringTuple[3] written just above and with
        // the data size tested after the loop.
        for (const char* name : {"Room", "Team", "Note"}) {
            events += std::string("<item><Name>") + name + "</Name><Value>value " + n + " of " + name +
                      "</Value></item>";
        }
        events += "</Data></item>";
    }
    // The Event[100] in this envelope is fixed text. It has to follow the count of the loop above
    // if that changes, as does the size test at the end.
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:KOBLobby=\"urn:KOBLobby-schema\"><SOAP-ENV:Header><SessionID>0123456789abcdef0123456789abcdef"
        "</SessionID></SOAP-ENV:Header><SOAP-ENV:Body><KOBLobby:getEventsResponse><Events "
        "xsi:type=\"KOBLobby:EventList\" SOAP-ENC:arrayType=\"KOBLobby:Event[100]\">" +
        events + "</Events></KOBLobby:getEventsResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    ReplayedSession replayed(body);
    VRAN_SOAP::MemoryTransport& memory = replayed.memory;
    KOBLobby::Client client("http://127.0.0.1:16087/KOBLobby.fcgi", &replayed.session, &replayed.logger);
    // The same list is handed to every call. The test for exactly 100 events would therefore also
    // show replies piling up in it.
    KOBLobby::Events received;
    for (auto _ : state) {
        memory.request.clear();
        client.getEvents(received);
        benchmark::DoNotOptimize(received.data());
    }
    // The order of the tests matters: the size is compared first, so element 99 is looked at only
    // when it exists. Reading the last event's three pairs shows that the reply was followed to
    // the end of the array.
    if (client.HasError() || received.size() != 100 || received[99].GetData().size() != 3)
        state.SkipWithError("the events did not read");
    // The size counts the HTTP header lines as well as the envelope.
    state.counters["reply_bytes"] = static_cast<double>(replayed.reply.size());
}
BENCHMARK(BM_LobbyEventsReply);

// One getUserProfile call: the whole profile, every field typed as a lobby
// server writes it, read and converted through memory (budget: 0.2 ms).
static void BM_LobbyProfileReply(benchmark::State& state) {
    // All nine numbers get the value 12, so one field can stand for the group in the final test.
    // RedCards is written last of them.
    std::string exhibition;
    for (const char* name : {"Rank", "GamesPlayed", "GamesWon", "GamesLost", "GamesDrawn", "GoalsScored",
                             "GoalsConceded", "YellowCards", "RedCards"})
        exhibition += std::string("<") + name + " xsi:type=\"xsd:int\">12</" + name + ">";
    // These nine fields hold 7 instead of 12, which keeps the two groups apart when a wrong value
    // has to be traced.
    std::string cooperative;
    for (const char* name :
         {"Played", "Pass", "Cross", "Dribble", "Tackle", "ShotAccuracy", "DisciplinaryPoints", "Goals", "Assists"})
        cooperative += std::string("<") + name + " xsi:type=\"xsd:int\">7</" + name + ">";
    // One 5 to 1 score serves for both the biggest win and the biggest loss, giving the reader two
    // nested records of the same type.
    const std::string score = "<Team1Score xsi:type=\"xsd:int\">5</Team1Score><Team2Score xsi:type=\"xsd:int\">1"
                              "</Team2Score>";
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:KOBUserProfiles=\"urn:KOBUserProfiles-schema\"><SOAP-ENV:Header><SessionID>"
        "0123456789abcdef0123456789abcdef</SessionID></SOAP-ENV:Header><SOAP-ENV:Body>"
        "<KOBUserProfiles:getUserProfileResponse><Profile xsi:type=\"KOBUserProfiles:UserProfile\"><UserID "
        "xsi:type=\"xsd:int\">101</UserID><UserName xsi:type=\"xsd:string\">robot1</UserName><Karma "
        "xsi:type=\"xsd:int\">3</Karma><UserIsBuddy xsi:type=\"xsd:boolean\">true</UserIsBuddy><UserIsIgnored "
        "xsi:type=\"xsd:boolean\">false</UserIsIgnored><Exhibition xsi:type=\"KOBUserProfiles:ExhibitionProfile\">" +
        exhibition + "<BiggestWin xsi:type=\"KOBUserProfiles:MatchResult\">" + score +
        "</BiggestWin><BiggestLoss xsi:type=\"KOBUserProfiles:MatchResult\">" + score +
        "</BiggestLoss><Form xsi:type=\"xsd:string\">WWDLW</Form></Exhibition><Cooperative "
        "xsi:type=\"KOBUserProfiles:CooperativeProfile\">" +
        cooperative + "</Cooperative></Profile></KOBUserProfiles:getUserProfileResponse></SOAP-ENV:Body>"
                      "</SOAP-ENV:Envelope>";
    ReplayedSession replayed(body);
    VRAN_SOAP::MemoryTransport& memory = replayed.memory;
    KOBUserProfiles::Client client("http://127.0.0.1:16087/KOBUserProfiles.fcgi", &replayed.session,
                                   &replayed.logger);
    KOBUserProfiles::UserProfile profile;
    for (auto _ : state) {
        memory.request.clear();
        // The ID asked for matches the UserID in the prepared reply, but the reply would be the
        // same for any other ID.
        client.getUserProfile(101, profile);
        benchmark::DoNotOptimize(profile.GetUserID());
    }
    // The form string comes after the nine numbers and both nested match results, so finding it
    // right shows that the reader got past them. The values 12 and WWDLW must be kept in step with
    // the body above.
    if (client.HasError() || profile.GetExhibition().GetRedCards() != 12 ||
        profile.GetExhibition().GetForm() != VRAN_SOAP::String("WWDLW"))
        state.SkipWithError("the profile did not read");
    state.counters["reply_bytes"] = static_cast<double>(replayed.reply.size());
}
BENCHMARK(BM_LobbyProfileReply);
