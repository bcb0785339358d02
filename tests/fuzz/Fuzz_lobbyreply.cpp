// The lobby server's replies, as the login and lobby clients read them: the
// first byte chooses the method (registration, login, logout, the events,
// the room's members, the match's creation, the match's start data, a
// user's profile), the rest arrives as the HTTP reply to its request. The outcome is converted and logged at DEBUG
// to a stream that keeps nothing; the call must end with a status, never
// with harm to the session, and the stored session id stays bounded. Every
// text of a converted reply is read as a lobby date as well.
#include "online/services/LobbyClient.h"
#include "online/services/LoginClient.h"
#include "online/services/ProfileClient.h"
#include "online/session/DateString.h"
#include "online/soapbase/MemoryTransport.h"
#include "online/soapbase/Session.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <streambuf>

namespace {

struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
};

void ReadAsDate(const VRAN_SOAP::String& text) {
    DateString date;
    date.ParseDate(text.c_str());
    (void)date.GetDate(0);
    (void)date.GetTime(false);
}

void ReadAsDates(const KOBLobby::Events& events) {
    for (const KOBLobby::Event& e : events) {
        ReadAsDate(e.GetMessage());
        for (const KOBLobby::StringTuple& t : e.GetData()) ReadAsDate(t.GetValue());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static NullBuffer buffer;
    static std::ostream sink(&buffer);
    static VRAN_SOAP::Logger logger(sink, VRAN_SOAP::Logger::DEBUG);
    static VRAN_SOAP::Session session(10, 30);
    static VRAN_SOAP::MemoryTransport memory;
    static KOBLogin::Client client("http://127.0.0.1:16087/KOBLogin.fcgi", &session, &logger);
    static KOBLobby::Client lobby("http://127.0.0.1:16087/KOBLobby.fcgi", &session, &logger);
    static KOBUserProfiles::Client profiles("http://127.0.0.1:16087/KOBUserProfiles.fcgi", &session, &logger);
    if (size == 0) return 0;
    VRAN_SOAP::InstallMemoryTransport(session.GetSoap(), &memory);
    memory.request.clear();
    memory.reply = reinterpret_cast<const char*>(data + 1);
    memory.replySize = size - 1;
    const VRAN_SOAP::String name("user1");
    const VRAN_SOAP::String password("13XOJRZZvwPyGuP6T5fwRw==");
    switch (data[0] % 8) {
    case 0:
        client.registerPlayer(name, password);
        break;
    case 1: {
        VRAN_SOAP::String id;
        std::int64_t user = 0;
        client.loginPlayer(name, password, id, user);
        break;
    }
    case 2:
        client.logoutPlayer();
        break;
    case 3: {
        KOBLobby::Events events;
        lobby.getEvents(events);
        for (const KOBLobby::Event& e : events) (void)VRAN_SOAP::ToString(e);
        ReadAsDates(events);
        break;
    }
    case 4: {
        KOBLobby::RoomMembers members;
        lobby.getRoomMembers(members);
        break;
    }
    case 5: {
        std::int64_t match = 0;
        lobby.createMatch(3, match);
        break;
    }
    case 6: {
        KOBLobby::StringTuples info;
        KOBLobby::MatchInitialisationData setup;
        bool ready = false;
        std::int64_t window = 0;
        KOBLobby::Events events;
        lobby.getMatchStartData(info, setup, ready, window, events);
        ReadAsDates(events);
        for (const KOBLobby::StringTuple& t : info) ReadAsDate(t.GetValue());
        break;
    }
    case 7: {
        KOBUserProfiles::UserProfile profile;
        profiles.getUserProfile(101, profile);
        (void)VRAN_SOAP::ToString(profile);
        ReadAsDate(profile.GetUserName());
        ReadAsDate(profile.GetExhibition().GetForm());
        break;
    }
    }
    if (client.HasError()) {
        // Both forms of the outcome must be whole texts.
        if (client.IsException()) (void)std::strlen(client.GetException().what());
        (void)std::strlen(client.GetFault().what());
    }
    if (std::strlen(session.GetSessionId()) >= VRAN_SOAP::SessionBase::kSessionIdSize) std::abort();
    return 0;
}
