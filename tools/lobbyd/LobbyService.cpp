// lobbyd's lobby service and the world behind it: public rooms keyed by their
// match settings, their members with team, status and rank; challenges and
// the matches they lead to; each user's queue of events, handed out and
// emptied by getEvents. Robot users sit in every public room and accept a
// challenge after a while. Operations without a world answer with an empty
// success; every operation wants a logged-in session.
//
// Event classes: 0 a server message, 3 the other side left the match, 4 your
// challenge was accepted (Code: the challengee), 5 it was declined, 6 you are
// challenged (Code: the challenger), 8 and 9 a member joined or left your
// room (Code: the member).
#include "Server.h"

// The envelope's header before the service (whose code leaves it out).
#include "envH.h"
#include "KOBLobbyH.h"

#include <algorithm>
#include <deque>
#include <istream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace lobbyd {

namespace {

using Clock = std::chrono::steady_clock;
using namespace KOBLobby;

// A name and value in ordinary strings, held until Pair copies both into memory that belongs to a
// reply.
struct Tuple {
    std::string name, value;
};

// One queued event. getEvents sends kind as Class and code as Code; sender is a user id, or 0 for
// events that WorldFixture queues. Queue leaves data empty, so the list sent for it has size 0.
struct LobbyEvent {
    long long sender = 0, kind = 0, code = 0;
    std::string message;
    std::vector<Tuple> data;
};

using RoomKey = std::tuple<int, int, int>;  // length, extra time, penalties

// The settings are those of the first player who asked for the room. Later callers share it
// whenever the three values in RoomKey agree, whatever else their settings hold.
struct Room {
    long long id = 0;
    KOBLobby__MatchSettings settings{};
    std::vector<long long> members;  // user ids, in joining order
};

// The entry outlives a stay in a room: LeaveRoom sets room back to 0 but keeps team and status.
struct Member {
    long long room = 0;  // 0: in no room
    long long team = 0;
    KOBLobby__AvailabilityStatus status = AVAILABLE;
};

// match is 0 while the challenge waits for an answer and holds the match id afterwards. Accepted
// challenges stay in the list, since CreateMatch looks the match up through them.
struct Challenge {
    long long challenger = 0, challengee = 0;
    Clock::time_point issued;
    long long match = 0;  // reserved once accepted
    bool created = false;
};

// The score as one finishMatch call tells it: goals for home and away, and the length of the event
// list it came from.
struct Report {
    long long reporter = 0, home = 0, away = 0, events = 0;
};

// Made by Accept, before either side asks for it. A finished match stays in the map with over set,
// which hides it from MatchOf but still lets CreateMatch answer MatchCancelled.
struct Match {
    long long id = 0;
    long long home = 0, away = 0;  // the challenger's side is home
    long long room = 0;
    bool over = false;
    std::vector<Report> reports;   // every side's own, the first one kept
    std::string sessionPassword;   // the network match's; never logged
};

// All of the lobby's state, held in memory. Room and match ids count up from 1, so 0 can stand for
// none. References into the maps survive insertions; pointers into the challenges vector do not
// survive its growing or shrinking.
struct World {
    WorldOptions options;
    std::map<RoomKey, Room> rooms;
    std::map<long long, Member> members;
    std::vector<Challenge> challenges;
    std::map<long long, Match> matches;
    std::map<long long, std::deque<LobbyEvent>> queues;
    long long nextRoom = 1;
    long long nextMatch = 1;
    std::mt19937_64 random{std::random_device{}()};
};

// No function here takes a lock around this, so service calls and AdvanceWorld must come one at a
// time.
World gWorld;

// The names of the demo database's teams that the robots play; others are
// named by their id.
std::string TeamName(long long team) {
    static const std::map<long long, std::string> names = {{77, "Carlley Town"}, {78, "Whitford Wanderers"}};
    const auto n = names.find(team);
    return n != names.end() ? n->second : "Team " + std::to_string(team);
}

// Accounts are keyed by name, so finding one by id walks the whole map. Returns null for an
// unknown id, and then leaves *name untouched.
const Account* AccountOf(long long id, std::string* name = nullptr) {
    for (const auto& [n, a] : gAccounts) {
        if (a.id == id) {
            if (name != nullptr) *name = n;
            return &a;
        }
    }
    return nullptr;
}

// Falls back to the id in digits when no account has it, so replies and log lines still show
// something for the user.
std::string NameOf(long long id) {
    std::string name;
    return AccountOf(id, &name) != nullptr ? name : std::to_string(id);
}

// Drops the event when the user is unknown or a robot, so callers may pass either side of a match
// without checking. For people the queue grows until their next getEvents.
void Queue(long long user, long long sender, long long kind, long long code, const std::string& message) {
    const Account* account = AccountOf(user);
    if (account == nullptr || account->robot) return;
    LobbyEvent e;
    e.sender = sender;
    e.kind = kind;
    e.code = code;
    e.message = message;
    gWorld.queues[user].push_back(std::move(e));
}

// Rooms are keyed by settings, so the id in the member's entry is matched against each room in
// turn. Null when the user has no entry or is in no room.
Room* RoomOf(long long user) {
    const auto m = gWorld.members.find(user);
    if (m == gWorld.members.end() || m->second.room == 0) return nullptr;
    for (auto& [key, room] : gWorld.rooms)
        if (room.id == m->second.room) return &room;
    return nullptr;
}

// Does nothing for a user in no room, and the declining below is skipped then too. Challenges the
// user sent stay open; so do those already accepted, which CreateMatch still needs.
void LeaveRoom(long long user) {
    Room* room = RoomOf(user);
    if (room == nullptr) return;
    // The user comes out of the list before the loop, so the event goes to those who remain and
    // not to the one leaving.
    room->members.erase(std::remove(room->members.begin(), room->members.end(), user), room->members.end());
    for (long long other : room->members) Queue(other, user, 9, user, "left the room");
    gWorld.members[user].room = 0;
    // Who leaves declines the challenges not yet answered.
    auto& challenges = gWorld.challenges;
    // The challengers are told first, because the erase below removes the entries that name them.
    for (const Challenge& c : challenges)
        if (c.challengee == user && c.match == 0) Queue(c.challenger, user, 5, user, "challenge declined");
    challenges.erase(std::remove_if(challenges.begin(), challenges.end(),
                                    [&](const Challenge& c) { return c.challengee == user && c.match == 0; }),
                     challenges.end());
}

// The public room of these settings; made, with every robot in it, when it
// is first asked for.
Room& PublicRoom(const KOBLobby__MatchSettings& settings) {
    // Penalties is reduced to 0 or 1 so that any true value gives the same key: Length 10,
    // ETFormat 0 and penalties on make {10, 0, 1}.
    const RoomKey key{settings.Length, settings.ETFormat, settings.Penalties != false_ ? 1 : 0};
    auto r = gWorld.rooms.find(key);
    if (r != gWorld.rooms.end()) return r->second;
    // The subscript inserts an empty room, filled in below. The reference stays good when further
    // rooms are added, which joinPublicRoom relies on.
    Room& room = gWorld.rooms[key];
    room.id = gWorld.nextRoom++;
    room.settings = settings;
    for (const auto& [name, account] : gAccounts) {
        if (!account.robot) continue;
        room.members.push_back(account.id);
        // A robot is listed in the members of each room, but its single Member entry is rewritten
        // here and so names the room made last.
        Member& m = gWorld.members[account.id];
        m.room = room.id;
        m.team = account.team;
    }
    return room;
}

// Finds the user's unfinished match on either side. The map is ordered by id, so with several open
// the oldest is returned; null when there is none.
Match* MatchOf(long long user) {
    for (auto& [id, match] : gWorld.matches)
        if (!match.over && (match.home == user || match.away == user)) return &match;
    return nullptr;
}

// A user without an entry is passed over; no entry is made just to hold a status.
void SetStatus(long long user, KOBLobby__AvailabilityStatus status) {
    const auto m = gWorld.members.find(user);
    if (m != gWorld.members.end()) m->second.status = status;
}

// The challenge from challenger to challengee, newest first.
Challenge* FindChallenge(long long challenger, long long challengee) {
    // Searching from the back matters because answered challenges remain: after a rematch request
    // the older entry of the same pair must not be found first. The pointer is good until the
    // vector next changes size.
    for (auto c = gWorld.challenges.rbegin(); c != gWorld.challenges.rend(); ++c)
        if (c->challenger == challenger && c->challengee == challengee) return &*c;
    return nullptr;
}

// Used both for a player's acceptChallenge and for robots in AdvanceWorld. Repeating it is
// harmless: a challenge that became match 3 returns 3 again, with no second match and no second
// event.
long long Accept(Challenge& c) {
    if (c.match == 0) {
        Match match;
        match.id = gWorld.nextMatch++;
        match.home = c.challenger;
        match.away = c.challengee;
        const Room* room = RoomOf(c.challenger);
        // Taken from the challenger, whose entry names the room they are in now. If they have
        // left, this is 0, which no room has, and StartData then finds no settings to copy.
        match.room = room != nullptr ? room->id : 0;
        static const char digits[] = "0123456789abcdef";
        // Sixteen hex digits of four bits each give 64 random bits. The generator's range divides
        // evenly by 16, so each digit is equally likely.
        for (int i = 0; i < 16; ++i) match.sessionPassword += digits[gWorld.random() % 16];
        c.match = match.id;
        // The map stores a copy, so the password and both sides must be complete by this point.
        gWorld.matches[match.id] = match;
        // Only the challenger needs the event; an accepting player gets the match id in the reply.
        Queue(c.challenger, c.challengee, 4, c.challengee, "challenge accepted");
    }
    return c.match;
}

// The caller's account id, or the NotLoggedIn fault.
bool LoggedIn(struct soap* soap, long long* id, int* result) {
    // The session maps to an account name, and the name to the id that the rest of the service
    // works with.
    const auto s = gSessions.find(RequestSession(soap));
    if (s == gSessions.end()) {
        *result = Fault(soap, "NotLoggedIn");
        return false;
    }
    // Set only once the session is known, so a refused call leaves the name empty as Begin cleared
    // it.
    gCall.user = s->second;
    *id = gAccounts[s->second].id;
    return true;
}

// Starts serving the operation: false, with *result set, when it is not to
// go on (a configured fault, or nobody logged in).
bool Begin(struct soap* soap, const char* operation, long long* id, int* result) {
    // The call's record is filled before anything can fail, so that a fault raised below belongs
    // to this operation.
    gCall.service = "KOBLobby";
    gCall.operation = operation;
    // gCall is shared between calls; without this the previous caller's name would stay on a call
    // that fails before login.
    gCall.user.clear();
    // Comes before the login check, so a configured fault is given even to a caller without a
    // session.
    if (Forced(soap, result)) return false;
    return LoggedIn(soap, id, result);
}

// Both strings are copied into the soap context, so the tuple may be a local that is gone before
// the reply is sent, as in StartData.
KOBLobby__StringTuple Pair(struct soap* soap, const Tuple& tuple) {
    KOBLobby__StringTuple pair;
    pair.Name = Text(soap, tuple.name);
    pair.Value = Text(soap, tuple.value);
    return pair;
}

// Builds the team from its id alone, with the strings and the places allocated for the reply.
KOBLobby__Team TeamRecord(struct soap* soap, long long team) {
    KOBLobby__Team t{};
    t.TeamID = team;
    t.TeamName = Text(soap, TeamName(team));
    // Eleven places, no player named: each console keeps its own line-up.
    constexpr int kPlaces = 11;
    t.SquadPositions.__ptr = Items<KOBLobby__SquadPosition>(soap, kPlaces);
    t.SquadPositions.__size = kPlaces;
    for (int i = 0; i < kPlaces; ++i) {
        KOBLobby__SquadPosition& place = t.SquadPositions.__ptr[i];
        place = KOBLobby__SquadPosition();
        // The id -1 marks a place with no player; the role codes simply run from 0 to 10.
        place.TeamPlayerID = -1;
        place.RoleCode = i;
    }
    return t;
}

// An operation the world has nothing for: an empty success.
int Empty(struct soap* soap, const char* operation) {
    // Begin still runs, so these operations can give a configured fault or NotLoggedIn. The
    // response is not passed in, so it goes back as the caller prepared it.
    long long id = 0;
    int result = SOAP_OK;
    if (!Begin(soap, operation, &id, &result)) return result;
    return Ok();
}

}  // namespace

// Replaces the options and nothing else; rooms, matches and queues stay. AdvanceWorld and
// StartData read the options at each call, so a change takes effect at once.
void SetUpWorld(const WorldOptions& options) { gWorld.options = options; }

// The way in for code outside this file, as Queue itself is local to it. The same rule holds:
// events for robots and unknown ids are dropped.
void QueueEvent(long long user, long long sender, long long kind, long long code, const std::string& message) {
    Queue(user, sender, kind, code, message);
}

// Reads an account name, the event's class, its code and the rest as the message: "sam 0 5 Back at
// noon" queues class 0, code 5, "Back at noon" for sam. False means another kind of fixture, a
// missing number or an unknown name. A robot's name gives true although Queue drops the event.
bool WorldFixture(const std::string& kind, std::istream& words) {
    if (kind != "event") return false;
    std::string name;
    long long kindNumber = 0, code = 0;
    if (!(words >> name >> kindNumber >> code)) return false;
    std::string text;
    // std::ws eats the blank after the code, which would otherwise begin the message. With nothing
    // left to read, the message is empty and the event is still queued.
    std::getline(words >> std::ws, text);
    const auto a = gAccounts.find(name);
    if (a == gAccounts.end()) return false;
    Queue(a->second.id, 0, kindNumber, code, text);
    return true;
}

// Robots act only when this is called, so it has to run regularly; a challenge is accepted at the
// first call after its wait is over.
void AdvanceWorld(Clock::time_point now) {
    // robotSeconds may be a fraction, so it goes through a double duration before the cut to clock
    // ticks: 2.5 becomes 2500 milliseconds' worth.
    const auto wait = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(gWorld.options.robotSeconds));
    for (Challenge& c : gWorld.challenges) {
        const Account* robot = AccountOf(c.challengee);
        // Accepting inside the loop is possible because Accept adds to the matches and queues but
        // leaves the challenges vector at its size. A match id other than 0 keeps a challenge from
        // being taken up twice.
        if (c.match == 0 && robot != nullptr && robot->robot && now - c.issued >= wait) Accept(c);
    }
}

// The common end of a successful operation: the outcome must be in gCall before Log is called.
int Ok(const std::string& outcome) {
    gCall.outcome = outcome;
    Log("");
    return SOAP_OK;
}

// The copy belongs to the soap context and is released with it, so nobody frees it by hand. It
// ends at the first zero byte of the text.
char* Text(struct soap* soap, const std::string& text) { return soap_strdup(soap, text.c_str()); }

// The memory is not cleared, and it too is released with the soap context.
void* ReplyBlock(struct soap* soap, std::size_t bytes) { return soap_malloc(soap, bytes); }

}  // namespace lobbyd

using namespace lobbyd;

namespace KOBLobby {

// ------------------------------------------------ rooms and room membership
int KOBLobby__getPrivateRooms(struct soap* soap, struct KOBLobby__RoomSearchCriteria, LONG64, LONG64,
                              struct KOBLobby__getPrivateRoomsResponse*) {
    // The search criteria are ignored: the world holds public rooms only.
    return Empty(soap, "getPrivateRooms");
}

int KOBLobby__getPublicRoomCount(struct soap* soap, struct KOBLobby__MatchSettings,
                                 struct KOBLobby__getPublicRoomCountResponse* response) {
    // Counts all rooms, whatever settings were asked about.
    long long id = 0;
    int result = SOAP_OK;
    if (!Begin(soap, "getPublicRoomCount", &id, &result)) return result;
    response->RoomCount = static_cast<LONG64>(gWorld.rooms.size());
    // Adds to the field, so PlayerCount must come in as 0. A member of several rooms counts once
    // in each: three robots in two rooms add 6.
    for (const auto& [key, room] : gWorld.rooms) response->PlayerCount += static_cast<LONG64>(room.members.size());
    return Ok();
}

int KOBLobby__joinPublicRoom(struct soap* soap, struct KOBLobby__MatchSettings Preferences, LONG64 TeamID,
                             struct KOBLobby__joinPublicRoomResponse* response) {
    long long id = 0;
    int result = SOAP_OK;
    if (!Begin(soap, "joinPublicRoom", &id, &result)) return result;
    // May create the room, robots included, so there is always one to join. LeaveRoom below erases
    // no room, so the reference holds.
    Room& room = PublicRoom(Preferences);
    // Comparing addresses tells whether the player is already there. Joining again then only
    // updates team and status, without a duplicate entry or another round of events.
    if (RoomOf(id) != &room) {
        // Must come before the member entry is changed below, since LeaveRoom finds the old room
        // through it. Moving rooms also declines the challenges the player had not answered.
        LeaveRoom(id);
        // Sent before the player is added, so newcomers do not hear of their own arrival.
        for (long long other : room.members) Queue(other, id, 8, id, "joined the room");
        room.members.push_back(id);
    }
    Member& m = gWorld.members[id];
    m.room = room.id;
    m.team = TeamID;
    m.status = AVAILABLE;
    response->RoomID = room.id;
    return Ok("ok room " + std::to_string(room.id) + " team " + std::to_string(TeamID));
}

int KOBLobby__createPrivateRoom(struct soap* soap, char*, LONG64, enum KOBLobby__RoomAccess, char*,
                                struct KOBLobby__MatchSettings, struct KOBLobby__createPrivateRoomResponse*) {
    return Empty(soap, "createPrivateRoom");
}

int KOBLobby__deletePrivateRoom(struct soap* soap, char*, struct KOBLobby__deletePrivateRoomResponse*) {
    return Empty(soap, "deletePrivateRoom");
}

int KOBLobby__joinPrivateRoom(struct soap* soap, LONG64, LONG64, char*, struct KOBLobby__joinPrivateRoomResponse*) {
    return Empty(soap, "joinPrivateRoom");
}

int KOBLobby__leaveRoom(struct soap* soap, struct KOBLobby__leaveRoomResponse*) {
    long long id = 0;
    int result = SOAP_OK;
    if (!Begin(soap, "leaveRoom", &id, &result)) return result;
    // Leaving while in no room is a success too, as LeaveRoom then has nothing to do.
    LeaveRoom(id);
    return Ok();
}

int KOBLobby__getRoomMembers(struct soap* soap, struct KOBLobby__getRoomMembersResponse* response) {
    long long id = 0;
    int result = SOAP_OK;
    if (!Begin(soap, "getRoomMembers", &id, &result)) return result;
    const Room* room = RoomOf(id);
    // A caller in no room gets an empty list and not a fault. In a room, the list includes the
    // caller.
    const std::size_t count = room != nullptr ? room->members.size() : 0;
    response->RoomMembers.__ptr = Items<KOBLobby__RoomMember>(soap, count);
    response->RoomMembers.__size = static_cast<int>(count);
    for (std::size_t i = 0; i < count; ++i) {
        const long long user = room->members[i];
        const Member& m = gWorld.members[user];
        const Account* account = AccountOf(user);
        KOBLobby__RoomMember& r = response->RoomMembers.__ptr[i];
        r = KOBLobby__RoomMember{};
        r.Manager.UserID = user;
        r.Manager.UserName = Text(soap, NameOf(user));
        r.TeamID = m.team;
        r.TeamName = Text(soap, TeamName(m.team));
        r.Status = m.status;
        // An id without an account still gets a row: its digits as the name and rank 0.
        r.Rank = account != nullptr ? account->rank : 0;
    }
    return Ok("ok members " + std::to_string(count));
}

int KOBLobby__getRoomProfile(struct soap* soap, LONG64, struct KOBLobby__getRoomProfileResponse*) {
    return Empty(soap, "getRoomProfile");
}

// ------------------------------------------------------------------- chat
int KOBLobby__sendChat(struct soap* soap, char*, struct KOBLobby__sendChatResponse*) {
    // The text is dropped; no event goes to the room.
    return Empty(soap, "sendChat");
}

int KOBLobby__getChat(struct soap* soap, struct KOBLobby__getChatResponse*) { return Empty(soap, "getChat"); }

// ---------------------------------------------------- teams and formation
int KOBLobby__getTeams(struct soap* soap, LONG64, LONG64, struct KOBLobby__getTeamsResponse*) {
    return Empty(soap, "getTeams");
}

int KOBLobby__getMyTeam(struct soap* soap, struct KOBLobby__getMyTeamResponse*) { return Empty(soap, "getMyTeam"); }

int KOBLobby__changeTeam(struct soap* soap, LONG64, struct KOBLobby__changeTeamResponse*) {
    // The team stays as it was; it is joinPublicRoom that sets a member's team.
    return Empty(soap, "changeTeam");
}

int KOBLobby__setMyTeamFormation(struct soap* soap, LONG64, LONG64, LONG64, LONG64, LONG64, LONG64, LONG64, LONG64,
                                 LONG64, struct KOBLobby__SquadPositionList,
                                 struct KOBLobby__setMyTeamFormationResponse*) {
    // The formation is not kept, and TeamRecord sends places without players whatever was given
    // here.
    return Empty(soap, "setMyTeamFormation");
}

// ------------------------------------------------------------- challenges
int KOBLobby__challengePlayer(struct soap* soap, LONG64 ChallengeeID, struct KOBLobby__challengePlayerResponse*) {
    long long id = 0;
    int result = SOAP_OK;
    if (!Begin(soap, "challengePlayer", &id, &result)) return result;
    const Account* challengee = AccountOf(ChallengeeID);
    // Challenging oneself is refused like an unknown id, so the two sides of a match always
    // differ; LeaveMatch and finishMatch tell them apart by id.
    if (challengee == nullptr || ChallengeeID == id) return Fault(soap, "UserNotFound");
    const auto m = gWorld.members.find(ChallengeeID);
    // Someone who has not yet entered a room has no entry and can be challenged. The two players
    // need not share a room.
    if (m != gWorld.members.end() && m->second.status == INGAME) return Fault(soap, "UserUnavailable");
    Challenge c;
    c.challenger = id;
    c.challengee = ChallengeeID;
    // The start of a robot's wait in AdvanceWorld.
    c.issued = Clock::now();
    // A repeated challenge adds another entry, and FindChallenge then picks this newer one.
    gWorld.challenges.push_back(c);
    // Reaches people only. For a robot Queue drops it, and AdvanceWorld finds the challenge in the
    // list instead.
    Queue(ChallengeeID, id, 6, id, "challenge");
    return Ok("ok " + NameOf(ChallengeeID));
}

int KOBLobby__getReceivedChallenges(struct soap* soap, struct KOBLobby__getReceivedChallengesResponse* response) {
    long long id = 0;
    int result = SOAP_OK;
    if (!Begin(soap, "getReceivedChallenges", &id, &result)) return result;
    // Gathered first because the reply's array needs its size before it is filled. The pointers
    // hold, as nothing below adds or removes a challenge.
    std::vector<const Challenge*> pending;
    for (const Challenge& c : gWorld.challenges)
        if (c.challengee == id && c.match == 0) pending.push_back(&c);
    response->Challenges.__ptr = Items<KOBLobby__ReceivedChallenge>(soap, pending.size());
    response->Challenges.__size = static_cast<int>(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        KOBLobby__ReceivedChallenge& r = response->Challenges.__ptr[i];
        r = KOBLobby__ReceivedChallenge{};
        const long long from = pending[i]->challenger;
        r.Challenger.Manager.UserID = from;
        r.Challenger.Manager.UserName = Text(soap, NameOf(from));
        r.Challenger.TeamID = gWorld.members[from].team;
        r.Challenger.TeamName = Text(soap, TeamName(r.Challenger.TeamID));
        // Always pending, since answered challenges were left out above.
        r.Status = PENDING;
    }
    return Ok();
}

int KOBLobby__acceptChallenge(struct soap* soap, LONG64 ChallengerID,
                              struct KOBLobby__acceptChallengeResponse* response) {
    long long id = 0;
    int result = SOAP_OK;
    if (!Begin(soap, "acceptChallenge", &id, &result)) return result;
    // The caller is the challenged side here, so the id goes second; CreateMatch looks from the
    // other side and puts it first.
    Challenge* c = FindChallenge(ChallengerID, id);
    if (c == nullptr) return Fault(soap, "ChallengeNotFound");
    response->MatchID = Accept(*c);
    return Ok("ok match " + std::to_string(response->MatchID));
}

// ---------------------------------------------- match set-up and queueing
namespace {

// Serves both initiateMatch and createMatch. The match already exists since Accept; this hands its
// id to the challenger and marks both players as in a game.
int CreateMatch(struct soap* soap, const char* operation, LONG64 challengee, LONG64* matchId) {
    long long id = 0;
    int result = SOAP_OK;
    if (!Begin(soap, operation, &id, &result)) return result;
    Challenge* c = FindChallenge(id, challengee);
    // A challenge still waiting gets the same fault as one that does not exist, so the challenger
    // can succeed only after event 4's acceptance.
    if (c == nullptr || c->match == 0) return Fault(soap, "ChallengeNotFound");
    if (gWorld.matches[c->match].over) return Fault(soap, "MatchCancelled");
    c->created = true;
    // From here challengePlayer refuses both as unavailable, until LeaveMatch or finishMatch makes
    // them available again.
    SetStatus(id, INGAME);
    SetStatus(challengee, INGAME);
    *matchId = c->match;
    return Ok("ok match " + std::to_string(c->match));
}

// The match's set-up: the room's settings and both sides' teams, and the
// network match's session when there is a server for it.
int StartData(struct soap* soap, const char* operation, KOBLobby__StringTupleList* info,
              KOBLobby__MatchInitialisationData* setup, enum xsd__boolean* ready) {
    long long id = 0;
    int result = SOAP_OK;
    if (!Begin(soap, operation, &id, &result)) return result;
    // Either side may ask, and both get the same teams in the same order: Team1 is home, the
    // challenger.
    const Match* match = MatchOf(id);
    if (match == nullptr) return Fault(soap, "MatchNotFound");
    for (const auto& [key, room] : gWorld.rooms)
        if (room.id == match->room) setup->Settings = room.settings;
    // The teams are read now, not when the challenge was accepted, so a change made by joining a
    // room in between shows up here.
    setup->Team1 = TeamRecord(soap, gWorld.members[match->home].team);
    setup->Team2 = TeamRecord(soap, gWorld.members[match->away].team);
    const std::string& gas = gWorld.options.gasAddress;
    if (!gas.empty()) {
        // The address must have the form host:port. Splitting at the last colon turns
        // "gamehost:7000" into "gamehost" and "7000".
        const std::size_t colon = gas.rfind(':');
        const Tuple pairs[] = {{"Address", gas.substr(0, colon)},
                               {"Port", gas.substr(colon + 1)},
                               {"SessionName", "match-" + std::to_string(match->id)},
                               {"SessionPassword", match->sessionPassword}};
        // Name and password come from the shared Match, so both consoles are sent to the same
        // session, such as "match-7". Without a configured server the list is left as it came in.
        info->__ptr = Items<KOBLobby__StringTuple>(soap, 4);
        info->__size = 4;
        for (int i = 0; i < 4; ++i) info->__ptr[i] = Pair(soap, pairs[i]);
    }
    // startMatch passes null here; getMatchStartData passes its MatchReady field.
    if (ready != nullptr) *ready = true_;
    return Ok("ok match " + std::to_string(match->id));
}

// The match ends for both: the other side hears why.
int LeaveMatch(struct soap* soap, const char* operation, const std::string& why, long long* by) {
    long long id = 0;
    int result = SOAP_OK;
    if (!Begin(soap, operation, &id, &result)) return result;
    Match* match = MatchOf(id);
    if (match == nullptr) return Fault(soap, "MatchNotFound");
    // Hides the match from MatchOf for both sides, so if the other player quits as well, that call
    // gets MatchNotFound.
    match->over = true;
    const long long other = match->home == id ? match->away : match->home;
    // The reason travels as the event's message; for a robot opponent Queue drops it.
    Queue(other, id, 3, id, why);
    SetStatus(id, AVAILABLE);
    SetStatus(other, AVAILABLE);
    if (by != nullptr) *by = id;
    return Ok("match " + std::to_string(match->id) + " " + why);
}

}  // namespace

int KOBLobby__initiateMatch(struct soap* soap, LONG64 ChallengeeID, struct KOBLobby__initiateMatchResponse* response) {
    // Differs from createMatch only in the operation name that Begin records.
    return CreateMatch(soap, "initiateMatch", ChallengeeID, &response->MatchID);
}

int KOBLobby__createMatch(struct soap* soap, LONG64 ChallengeeID, struct KOBLobby__createMatchResponse* response) {
    return CreateMatch(soap, "createMatch", ChallengeeID, &response->MatchID);
}

int KOBLobby__joinMatch(struct soap* soap, LONG64, LONG64, struct KOBLobby__joinMatchResponse*) {
    // Neither id is used; a player's match is found through MatchOf.
    return Empty(soap, "joinMatch");
}

int KOBLobby__getQueuePosition(struct soap* soap, struct KOBLobby__getQueuePositionResponse*) {
    return Empty(soap, "getQueuePosition");
}

int KOBLobby__getSideQueuePosition(struct soap* soap, struct KOBLobby__getSideQueuePositionResponse*) {
    return Empty(soap, "getSideQueuePosition");
}

int KOBLobby__controllersAssigned(struct soap* soap, LONG64, struct KOBLobby__controllersAssignedResponse*) {
    return Empty(soap, "controllersAssigned");
}

int KOBLobby__startMatch(struct soap* soap, struct KOBLobby__startMatchResponse* response) {
    return StartData(soap, "startMatch", &response->TerraplaySessionInfo, &response->MatchSetupInfo, nullptr);
}

int KOBLobby__getMatchStartData(struct soap* soap, struct KOBLobby__getMatchStartDataResponse* response) {
    return StartData(soap, "getMatchStartData", &response->TerraplaySessionInfo, &response->MatchSetupInfo,
                     &response->MatchReady);
}

// ------------------------------------------------ match progress and result
int KOBLobby__quitMatch(struct soap* soap, enum KOBLobby__QuitReasonType Reason, struct KOBLobby__quitMatchResponse*) {
    // The reason is turned into its schema name, which becomes both the event's message and part
    // of the logged outcome.
    return LeaveMatch(soap, "quitMatch", soap_KOBLobby__QuitReasonType2s(soap, Reason), nullptr);
}

int KOBLobby__abortMatch(struct soap* soap, LONG64 UserID, struct KOBLobby__abortMatchResponse*) {
    // The UserID goes into the text only. The match that ends is the caller's own.
    return LeaveMatch(soap, "abortMatch", "aborted user " + std::to_string(UserID), nullptr);
}

int KOBLobby__finishMatch(struct soap* soap, struct KOBLobby__TeamMatchTerritory, struct KOBLobby__MatchEventList Events,
                          struct KOBLobby__CoopPlayResults, struct KOBLobby__finishMatchResponse*) {
    long long id = 0;
    int result = SOAP_OK;
    if (!Begin(soap, "finishMatch", &id, &result)) return result;
    Match* match = MatchOf(id);
    if (match == nullptr) return Fault(soap, "MatchNotFound");
    // Each console's own word: a goal counts for the side of the manager it
    // is booked to, an own goal for the other side.
    Report report;
    report.reporter = id;
    // A missing array or a size below 1 counts as no events, which gives a valid 0-0 report.
    const int count = Events.__ptr != nullptr && Events.__size > 0 ? Events.__size : 0;
    for (int i = 0; i < count; ++i) {
        const KOBLobby__MatchEvent& e = Events.__ptr[i];
        const bool homeManager = e.UserID == match->home;
        const bool awayManager = e.UserID == match->away;
        // Two goals booked to the home manager and an own goal booked to the away manager give
        // 3-0. Events of a user on neither side change no score.
        if (e.Event == GOAL) {
            report.home += homeManager ? 1 : 0;
            report.away += awayManager ? 1 : 0;
        } else if (e.Event == OWN_GOAL) {
            report.home += awayManager ? 1 : 0;
            report.away += homeManager ? 1 : 0;
        }
    }
    report.events = count;
    match->reports.push_back(report);
    // Only the first report reaches CountMatch, so a match that both consoles report is counted
    // once. Its cards are booked to the side of the manager named in each event.
    if (match->reports.size() == 1) {
        Side home{match->home, report.home}, away{match->away, report.away};
        for (int i = 0; i < count; ++i) {
            const KOBLobby__MatchEvent& e = Events.__ptr[i];
            Side* side = e.UserID == match->home ? &home : e.UserID == match->away ? &away : nullptr;
            if (side == nullptr) continue;
            side->yellowCards += e.Event == YELLOW_CARD ? 1 : 0;
            side->redCards += e.Event == RED_CARD ? 1 : 0;
        }
        CountMatch(home, away);
    }
    const Report& kept = match->reports.front();
    std::string outcome = "match " + std::to_string(match->id) + " home " + std::to_string(report.home) + " away " +
                          std::to_string(report.away) + " events " + std::to_string(report.events);
    // A later report that disagrees changes nothing in the tally; the difference is just noted in
    // the logged outcome, with the name of whoever reported first.
    if (match->reports.size() > 1 && (kept.home != report.home || kept.away != report.away))
        outcome += " (kept " + std::to_string(kept.home) + "-" + std::to_string(kept.away) + " of " +
                   NameOf(kept.reporter) + ")";
    // Over once every human side has reported.
    const Account* home = AccountOf(match->home);
    const Account* away = AccountOf(match->away);
    // A person against a robot gives 1, so the first report closes the match; two people give 2,
    // and it stays open for the second.
    const std::size_t humans = (home != nullptr && !home->robot ? 1 : 0) + (away != nullptr && !away->robot ? 1 : 0);
    if (match->reports.size() >= humans) {
        match->over = true;
        // Both can be challenged again from here on.
        SetStatus(match->home, AVAILABLE);
        SetStatus(match->away, AVAILABLE);
    }
    return Ok(outcome);
}

int KOBLobby__postMatchUpdate(struct soap* soap, struct KOBLobby__TeamMatchTerritory, struct KOBLobby__MatchEventList,
                              LONG64, struct KOBLobby__postMatchUpdateResponse*) {
    // The arguments are ignored; the score comes from finishMatch.
    return Empty(soap, "postMatchUpdate");
}

int KOBLobby__getMatchResult(struct soap* soap, LONG64, struct KOBLobby__getMatchResultResponse*) {
    // The reports stay in the world's matches and are not sent from here.
    return Empty(soap, "getMatchResult");
}

int KOBLobby__getInProgressMatches(struct soap* soap, struct KOBLobby__getInProgressMatchesResponse*) {
    return Empty(soap, "getInProgressMatches");
}

int KOBLobby__getPendingMatches(struct soap* soap, struct KOBLobby__getPendingMatchesResponse*) {
    return Empty(soap, "getPendingMatches");
}

// ------------------------------------ own rooms, passwords and preferences
int KOBLobby__getMyPasswords(struct soap* soap, struct KOBLobby__getMyPasswordsResponse*) {
    return Empty(soap, "getMyPasswords");
}

int KOBLobby__getMyRoomNames(struct soap* soap, struct KOBLobby__getMyRoomNamesResponse*) {
    return Empty(soap, "getMyRoomNames");
}

int KOBLobby__setAllowIncomingChallenges(struct soap* soap, enum xsd__boolean,
                                         struct KOBLobby__setAllowIncomingChallengesResponse*) {
    // The choice is not stored, and challengePlayer does not ask for it.
    return Empty(soap, "setAllowIncomingChallenges");
}

int KOBLobby__setAllowUsersToJoinMyTeam(struct soap* soap, enum xsd__boolean,
                                        struct KOBLobby__setAllowUsersToJoinMyTeamResponse*) {
    return Empty(soap, "setAllowUsersToJoinMyTeam");
}

int KOBLobby__setMaximumCooperativeUsers(struct soap* soap, LONG64,
                                         struct KOBLobby__setMaximumCooperativeUsersResponse*) {
    return Empty(soap, "setMaximumCooperativeUsers");
}

int KOBLobby__getMyPreferences(struct soap* soap, struct KOBLobby__getMyPreferencesResponse*) {
    return Empty(soap, "getMyPreferences");
}

// ----------------------------------------------------------------- events
int KOBLobby__getEvents(struct soap* soap, struct KOBLobby__getEventsResponse* response) {
    long long id = 0;
    int result = SOAP_OK;
    if (!Begin(soap, "getEvents", &id, &result)) return result;
    // The subscript makes an empty queue on a player's first call, which then gets a list of size
    // 0.
    std::deque<LobbyEvent>& queue = gWorld.queues[id];
    response->Events.__ptr = Items<KOBLobby__Event>(soap, queue.size());
    response->Events.__size = static_cast<int>(queue.size());
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const LobbyEvent& e = queue[i];
        KOBLobby__Event& r = response->Events.__ptr[i];
        r = KOBLobby__Event{};
        r.SenderID = e.sender;
        r.Class = e.kind;
        r.Code = e.code;
        // Copied into the reply, because the queue that owns the string is cleared before the
        // reply goes out.
        r.Message = Text(soap, e.message);
        r.Data.__ptr = Items<KOBLobby__StringTuple>(soap, e.data.size());
        r.Data.__size = static_cast<int>(e.data.size());
        for (std::size_t j = 0; j < e.data.size(); ++j)
            r.Data.__ptr[j] = Pair(soap, e.data[j]);
    }
    // Taken before the clear, which would make it 0. Clearing means each event is handed out once.
    const std::size_t handed = queue.size();
    queue.clear();
    return Ok("ok events " + std::to_string(handed));
}

// Anyone's events into anyone's queue is no right of a player's: no world
// for it here.
int KOBLobby__pushEvents(struct soap* soap, LONG64, struct KOBLobby__EventList, struct KOBLobby__pushEventsResponse*) {
    return Empty(soap, "pushEvents");
}

// ---------------------------------------------- debugging and administration
int KOBLobby__debugGetRooms(struct soap* soap, struct KOBLobby__debugGetRoomsResponse*) {
    return Empty(soap, "debugGetRooms");
}

int KOBLobby__debugFindPublicRooms(struct soap* soap, struct KOBLobby__MatchSettings,
                                   struct KOBLobby__debugFindPublicRoomsResponse*) {
    return Empty(soap, "debugFindPublicRooms");
}

int KOBLobby__debugFindPrivateRooms(struct soap* soap, struct KOBLobby__MatchSettings,
                                    struct KOBLobby__debugFindPrivateRoomsResponse*) {
    return Empty(soap, "debugFindPrivateRooms");
}

int KOBLobby__debugBalanceRooms(struct soap* soap, struct KOBLobby__debugBalanceRoomsResponse*) {
    return Empty(soap, "debugBalanceRooms");
}

// Answers with a success and stops nothing.
int KOBLobby__shutdown(struct soap* soap, struct KOBLobby__shutdownResponse*) { return Empty(soap, "shutdown"); }

int KOBLobby__flushConfigCache(struct soap* soap, struct KOBLobby__flushConfigCacheResponse*) {
    return Empty(soap, "flushConfigCache");
}

int KOBLobby__getServerDescription(struct soap* soap, struct KOBLobby__getServerDescriptionResponse*) {
    return Empty(soap, "getServerDescription");
}

}  // namespace KOBLobby
