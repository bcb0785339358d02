// lobbyd's user-profiles, user-rankings and messenger services over the
// lobby's world: a profile per user (karma and form from the fixtures, the
// exhibition record from the match reports the lobby took), the hall of fame
// by points (3 a win, 1 a draw) in pages counted from 1, and mail, buddy
// folders and ignore lists kept in memory. A message, buddy invitation or
// room invitation also queues an event for its recipient (class 100, 101 or
// 102, Code the sender). Every operation wants a logged-in session; the log
// line of a call never holds a message's subject, body or room password.
#include "Server.h"

// The envelope's header before the services (whose code leaves it out).
#include "envH.h"
#include "KOBMessengerH.h"
#include "KOBUserProfilesH.h"
#include "KOBUserRankingsH.h"

#include <algorithm>
#include <istream>
#include <string>
#include <vector>

namespace lobbyd {

namespace {

// One stored message. The type is kept as a plain int and cast back to the messenger's enum in
// Header; room and roomPassword carry something only for room invitations, and otherwise stay 0
// and empty.
struct Mail {
    long long id = 0, to = 0, from = 0;
    int type = 0;  // the messenger's message types
    bool unread = true;
    std::string subject, body, roomPassword;
    long long room = 0;
};

// A named group in one user's buddy list, holding the buddies' user ids. Names are unique per user
// because createFolder refuses a repeated one.
struct Folder {
    long long id = 0;
    std::string name;
    std::vector<long long> buddies;
};

// Mail of all users shares one vector in sending order, so a mailbox is a filter on Mail::to. Both
// counters run across all users and only go up, so the id of a deleted message or folder is not
// given out again.
struct Messenger {
    std::vector<Mail> mail;
    std::map<long long, std::vector<Folder>> folders;  // per user; the first is "Buddies"
    std::map<long long, std::vector<long long>> ignored;
    long long nextMail = 1, nextFolder = 1;
};

Messenger gMessenger;

// Accounts are keyed by name, so finding one by id scans them all. The pointer leads into
// gAccounts itself, which lets CountMatch change the account through it. The name is written only
// on a match.
Account* AccountById(long long id, std::string* name = nullptr) {
    for (auto& [n, a] : gAccounts) {
        if (a.id == id) {
            if (name != nullptr) *name = n;
            return &a;
        }
    }
    return nullptr;
}

// An id without an account comes back as its digits, 42 as "42", so lists and log lines still have
// something to show.
std::string NameById(long long id) {
    std::string name;
    return AccountById(id, &name) != nullptr ? name : std::to_string(id);
}

// Starts serving an operation of the service: false, with *result set, on a
// configured fault or when nobody is logged in.
bool Begin(struct soap* soap, const char* service, const char* operation, long long* id, int* result) {
    // The call record is filled before anything can fail, so a refused call is still recorded
    // under its service and operation. The user is cleared first, or a call without a session
    // would keep the name from the call before.
    gCall.service = service;
    gCall.operation = operation;
    gCall.user.clear();
    // Configured faults come before the session check, so they also strike callers who are not
    // logged in.
    if (Forced(soap, result)) return false;
    const auto s = gSessions.find(RequestSession(soap));
    if (s == gSessions.end()) {
        *result = Fault(soap, "NotLoggedIn");
        return false;
    }
    gCall.user = s->second;
    *id = gAccounts[s->second].id;
    return true;
}

bool Listed(const std::vector<long long>& users, long long id) {
    return std::find(users.begin(), users.end(), id) != users.end();
}

// Losses add nothing: 4 won and 2 drawn give 14 points however many were lost.
long long Points(const Exhibition& e) { return 3 * e.won + e.drawn; }

// Users by points, then goal difference, then name; robots play too.
std::vector<std::pair<std::string, const Account*>> Table() {
    // The rows copy the names but point at the accounts in gAccounts, so a table is meant for use
    // within the call that built it.
    std::vector<std::pair<std::string, const Account*>> table;
    for (const auto& [name, account] : gAccounts) table.emplace_back(name, &account);
    // The sort must be stable: the comparison knows only points and goal difference, and rows
    // equal in both keep the order in which gAccounts yields them. With 7 points each, a
    // difference of +3 goes before +1.
    std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) {
        const Exhibition& x = a.second->exhibition;
        const Exhibition& y = b.second->exhibition;
        if (Points(x) != Points(y)) return Points(x) > Points(y);
        return x.goalsFor - x.goalsAgainst > y.goalsFor - y.goalsAgainst;
    });
    return table;
}

// Ranks count from 1, and 0 means that no account has this id. The whole table is built and sorted
// on each call, and users level on points and goal difference still get different ranks.
long long RankOf(long long id) {
    const auto table = Table();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].second->id == id) return static_cast<long long>(i) + 1;
    return 0;
}

}  // namespace

// Books a match twice, once from each side's point of view, by calling the same lambda with the
// sides swapped. A 3-1 result adds a win with 3 scored and 1 conceded to the home user, and a loss
// with 1 scored and 3 conceded to the away user.
void CountMatch(const Side& home, const Side& away) {
    const auto count = [](const Side& own, const Side& other) {
        Account* account = AccountById(own.user);
        // A side whose user has no account is passed over, while the other side's record still
        // counts the match.
        if (account == nullptr) return;
        Exhibition& e = account->exhibition;
        ++e.played;
        e.goalsFor += own.goals;
        e.goalsAgainst += other.goals;
        e.yellowCards += own.yellowCards;
        e.redCards += own.redCards;
        const long long margin = own.goals - other.goals;
        char result = 'D';
        if (margin > 0) {
            ++e.won;
            result = 'W';
            // Only the margin counts, and it must be strictly larger: 4-0 replaces 3-1, but a
            // later 5-1 has the same margin of 4 and leaves 4-0 in place.
            if (margin > e.biggestWin.own - e.biggestWin.other) e.biggestWin = {own.goals, other.goals};
        } else if (margin < 0) {
            ++e.lost;
            result = 'L';
            // Scores are stored with the user's own goals first, so for a loss the subtraction is
            // turned round to give a positive margin: a 1-4 defeat has margin 3 and replaces a
            // 0-2.
            if (-margin > e.biggestLoss.other - e.biggestLoss.own) e.biggestLoss = {own.goals, other.goals};
        } else {
            ++e.drawn;
        }
        // The last five results, the newest last.
        account->form.push_back(result);
        // More than one letter may have to go, since a fixture can set a longer form. "WWDLW" plus
        // D becomes "WDLWD"; a fixture's seven letters plus one make eight, and the first three
        // are dropped.
        if (account->form.size() > 5) account->form.erase(0, account->form.size() - 5);
    };
    count(home, away);
    count(away, home);
}

// Reads a fixture of the shape "name karma number form letters". The account must already exist,
// and nothing is written until all checks have passed, so a false return leaves it as it was.
bool ProfileFixture(std::istream& words) {
    std::string name, karmaWord, formWord, form;
    long long karma = 0;
    if (!(words >> name >> karmaWord >> karma >> formWord) || karmaWord != "karma" || formWord != "form") return false;
    // The form is the rest of the line after leading blanks, so it may contain spaces. With
    // nothing after the word "form" it is empty, which clears the account's form and still counts
    // as success.
    std::getline(words >> std::ws, form);
    const auto a = gAccounts.find(name);
    if (a == gAccounts.end()) return false;
    a->second.karma = karma;
    a->second.form = form;
    return true;
}

}  // namespace lobbyd

using namespace lobbyd;

// ------------------------------------------------------------ user profiles
namespace KOBUserProfiles {

namespace {

// Shared by getUserProfile and getExhibitionProfile, so both report the same figures. The rank is
// not stored in the account but worked out afresh through RankOf.
KOBUserProfiles__ExhibitionProfile ExhibitionRecord(struct soap* soap, const Account& a) {
    KOBUserProfiles__ExhibitionProfile p{};
    const Exhibition& e = a.exhibition;
    p.Rank = RankOf(a.id);
    p.GamesPlayed = e.played;
    p.GamesWon = e.won;
    p.GamesLost = e.lost;
    p.GamesDrawn = e.drawn;
    p.GoalsScored = e.goalsFor;
    p.GoalsConceded = e.goalsAgainst;
    p.YellowCards = e.yellowCards;
    p.RedCards = e.redCards;
    // Team1 is the profile's user in both pairs, whether he played at home or away: a 1-4 defeat
    // goes out as Team1Score 1 and Team2Score 4.
    p.BiggestWin.Team1Score = e.biggestWin.own;
    p.BiggestWin.Team2Score = e.biggestWin.other;
    p.BiggestLoss.Team1Score = e.biggestLoss.own;
    p.BiggestLoss.Team2Score = e.biggestLoss.other;
    p.Form = Text(soap, a.form);
    return p;
}

// The asked-for user, or the UserNotFound fault.
Account* Asked(struct soap* soap, long long id, int* result) {
    Account* account = AccountById(id);
    if (account == nullptr) *result = Fault(soap, "UserNotFound");
    return account;
}

}  // namespace

// Mixes two points of view: the name, karma and record belong to the user asked for, while the
// buddy and ignore flags say how the caller has listed him.
int KOBUserProfiles__getUserProfile(struct soap* soap, LONG64 UserID,
                                    struct KOBUserProfiles__getUserProfileResponse* response) {
    long long me = 0;
    int result = SOAP_OK;
    // Begin has already put the fault into result, so it goes back as it is. The other operations
    // start in the same way.
    if (!Begin(soap, "KOBUserProfiles", "getUserProfile", &me, &result)) return result;
    const Account* account = Asked(soap, UserID, &result);
    if (account == nullptr) return result;
    KOBUserProfiles__UserProfile& p = response->Profile;
    p.UserID = account->id;
    p.UserName = Text(soap, NameById(account->id));
    p.Karma = account->karma;
    bool buddy = false;
    // For a caller without folders this lookup leaves an empty entry behind, without the default
    // folder. FoldersOf copes with that because it tests for an empty list and not for a missing
    // one.
    for (const Folder& f : gMessenger.folders[me]) buddy |= Listed(f.buddies, account->id);
    p.UserIsBuddy = buddy ? true_ : false_;
    p.UserIsIgnored = Listed(gMessenger.ignored[me], account->id) ? true_ : false_;
    p.Exhibition = ExhibitionRecord(soap, *account);
    return Ok("user " + std::to_string(account->id));
}

int KOBUserProfiles__getExhibitionProfile(struct soap* soap, LONG64 UserID,
                                          struct KOBUserProfiles__getExhibitionProfileResponse* response) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, "KOBUserProfiles", "getExhibitionProfile", &me, &result)) return result;
    const Account* account = Asked(soap, UserID, &result);
    if (account == nullptr) return result;
    response->Profile = ExhibitionRecord(soap, *account);
    return Ok("user " + std::to_string(account->id));
}

// The id is still checked, so an unknown user gets UserNotFound and not a record of zeros.
int KOBUserProfiles__getCooperativeProfile(struct soap* soap, LONG64 UserID,
                                           struct KOBUserProfiles__getCooperativeProfileResponse*) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, "KOBUserProfiles", "getCooperativeProfile", &me, &result)) return result;
    const Account* account = Asked(soap, UserID, &result);
    if (account == nullptr) return result;
    // No cooperative play in this world: the record stays at zero.
    return Ok("user " + std::to_string(account->id));
}

int KOBUserProfiles__getPlayerKarma(struct soap* soap, LONG64 UserID,
                                    struct KOBUserProfiles__getPlayerKarmaResponse* response) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, "KOBUserProfiles", "getPlayerKarma", &me, &result)) return result;
    const Account* account = Asked(soap, UserID, &result);
    if (account == nullptr) return result;
    // Karma is independent of results: CountMatch updates the exhibition record and form but
    // leaves this value alone.
    response->Karma = account->karma;
    return Ok("user " + std::to_string(account->id));
}

}  // namespace KOBUserProfiles

// ------------------------------------------------------------ user rankings
namespace KOBUserRankings {

// The ranking type is not looked at, so each type is answered with the exhibition rank.
int KOBUserRankings__getUserRanking(struct soap* soap, LONG64 UserID, enum KOBUserRankings__RankingType,
                                    struct KOBUserRankings__getUserRankingResponse* response) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, "KOBUserRankings", "getUserRanking", &me, &result)) return result;
    // Checking the account first keeps RankOf's 0 for an unknown id out of the response. The
    // rankings service names this fault NoSuchUser, where profiles and messenger use UserNotFound.
    if (AccountById(UserID) == nullptr) return Fault(soap, "NoSuchUser");
    response->Ranking = RankOf(UserID);
    return Ok("user " + std::to_string(UserID) + " rank " + std::to_string(response->Ranking));
}

// Cuts one page out of the full ranking. Each request sorts the table anew, so a match counted
// between two requests can move users from one page to another.
int KOBUserRankings__getHallOfFamePage(struct soap* soap, enum KOBUserRankings__RankingType Table, LONG64,
                                       LONG64 RequestedPage, LONG64 PageSize,
                                       struct KOBUserRankings__getHallOfFamePageResponse* response) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, "KOBUserRankings", "getHallOfFamePage", &me, &result)) return result;
    if (Table != EXHIBITION) return Fault(soap, "NoSuchLeagueType");
    // The parameter Table hides the function of the same name, hence the qualified call.
    const auto table = lobbyd::Table();
    // A size outside 1 to 100 is replaced by 10 and not clamped: both 0 and 500 give pages of 10.
    // The page count below uses the replaced size.
    const long long size = PageSize >= 1 && PageSize <= 100 ? PageSize : 10;
    const long long users = static_cast<long long>(table.size());
    // Rounds up, so a part-filled last page counts: 25 users at 10 a page give (25 + 9) / 10 = 3.
    // An empty table still has one page, which makes page 1 a valid request.
    const long long pages = users == 0 ? 1 : (users + size - 1) / size;
    // This check must come before the multiplication below: it keeps the start within the table
    // and the product small, whatever number the client sent.
    if (RequestedPage < 1 || RequestedPage > pages) return Fault(soap, "NoSuchPage");
    const long long first = (RequestedPage - 1) * size;
    // The last page may be short: for page 3 of 25 users at 10 a page, first is 20 and count is
    // min(10, 5) = 5.
    const long long count = std::min(size, users - first);
    response->PageReturned = RequestedPage;
    response->TotalPages = pages;
    auto* items = Items<KOBUserRankings__UserRankingEntry>(soap, static_cast<std::size_t>(count));
    if (items == nullptr) return soap->error = SOAP_EOM;
    for (long long i = 0; i < count; ++i) {
        const auto& [name, account] = table[static_cast<std::size_t>(first + i)];
        const Exhibition& e = account->exhibition;
        KOBUserRankings__UserRankingEntry& entry = items[i];
        entry.UserID = account->id;
        entry.Name = Text(soap, name);
        // The rank follows from the position in the whole table, so it agrees with RankOf: the
        // first entry of page 3 at 10 a page has rank 20 + 0 + 1 = 21.
        entry.Rank = first + i + 1;
        entry.RankPoints = Points(e);
        entry.GamesPlayed = e.played;
        entry.GamesWon = e.won;
        entry.GamesLost = e.lost;
        entry.GamesDrawn = e.drawn;
        entry.GoalsScored = e.goalsFor;
        entry.GoalsConceded = e.goalsAgainst;
    }
    response->RankingsPage.__ptr = items;
    response->RankingsPage.__size = static_cast<int>(count);
    return Ok("page " + std::to_string(RequestedPage) + " of " + std::to_string(pages));
}

}  // namespace KOBUserRankings

// ---------------------------------------------------------------- messenger
namespace KOBMessenger {

namespace {

constexpr const char* kService = "KOBMessenger";

// Access for code that needs at least one folder: an empty list gets a new "Buddies" folder with a
// fresh id, so front() on the result is valid. Adding or erasing a folder invalidates Folder
// pointers taken from the list earlier.
std::vector<Folder>& FoldersOf(long long user) {
    auto& folders = gMessenger.folders[user];
    if (folders.empty()) folders.push_back(Folder{gMessenger.nextFolder++, "Buddies", {}});
    return folders;
}

// Mail to every listed user that exists; the number sent, or -1 when one
// does not.
int Send(const KOBMessenger__UserList& to, long long from, int type, const char* subject, const char* body,
         long long room, const char* password) {
    // A null array or a size of zero or less means no recipients. Send then returns 0, which the
    // callers treat as success.
    const int count = to.__ptr != nullptr && to.__size > 0 ? to.__size : 0;
    // All recipients are checked before the first mail is stored, so one unknown id among three
    // means that nobody gets anything.
    for (int i = 0; i < count; ++i)
        if (AccountById(to.__ptr[i].UserID) == nullptr) return -1;
    // Each recipient gets a mail of his own with its own id, so reading or deleting one copy does
    // not affect the others. A user listed twice gets two.
    for (int i = 0; i < count; ++i) {
        Mail m;
        m.id = gMessenger.nextMail++;
        m.to = to.__ptr[i].UserID;
        m.from = from;
        m.type = type;
        // Callers pass null for what their message type lacks, and a std::string must not be
        // assigned a null pointer.
        m.subject = subject != nullptr ? subject : "";
        m.body = body != nullptr ? body : "";
        m.room = room;
        m.roomPassword = password != nullptr ? password : "";
        gMessenger.mail.push_back(m);
        // Being ignored holds back only the event. The mail has already been stored and will
        // appear in the recipient's mailbox.
        if (!Listed(gMessenger.ignored[m.to], from))
            QueueEvent(m.to, from, 100 + (type == BUDDY_INVITE ? 1 : type == ROOM_INVITE ? 2 : 0), from,
                       type == BUDDY_INVITE ? "buddy invitation" : type == ROOM_INVITE ? "room invitation" : "message");
    }
    return count;
}

KOBMessenger__User UserRecord(struct soap* soap, long long id) {
    KOBMessenger__User u{};
    u.UserID = id;
    u.Name = Text(soap, NameById(id));
    return u;
}

// Builds the header without marking the mail as read; that is left to the operations that hand out
// a body.
KOBMessenger__MessageHeader Header(struct soap* soap, const Mail& m) {
    KOBMessenger__MessageHeader h{};
    h.MessageID = m.id;
    h.Type = static_cast<KOBMessenger__MessageType>(m.type);
    h.Status = m.unread ? UNREAD : READ;
    // Mail keeps no sending time, so every header carries this same fixed date.
    h.DateSent = Text(soap, "2004-05-17T12:30:45");
    h.From = UserRecord(soap, m.from);
    h.Subject = Text(soap, m.subject);
    h.RoomID = m.room;
    // Without a password the field keeps its zero value from the initialisation and is not set to
    // an empty text.
    if (!m.roomPassword.empty()) h.RoomPassword = Text(soap, m.roomPassword);
    return h;
}

// Returns pointers into gMessenger.mail, oldest message first, so that callers can change the
// unread flag in place. They hold only until a mail is added or erased, so use them up before
// either happens.
std::vector<Mail*> MailOf(long long user, bool unreadOnly) {
    std::vector<Mail*> mine;
    for (Mail& m : gMessenger.mail)
        if (m.to == user && (!unreadOnly || m.unread)) mine.push_back(&m);
    return mine;
}

// Common body of the two header operations. Listing headers changes nothing, so an unread message
// keeps turning up until its body is fetched.
int Headers(struct soap* soap, const char* operation, bool unreadOnly, KOBMessenger__MessageHeaderList& list) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, operation, &me, &result)) return result;
    const auto mine = MailOf(me, unreadOnly);
    list.__ptr = Items<KOBMessenger__MessageHeader>(soap, mine.size());
    if (list.__ptr == nullptr) return soap->error = SOAP_EOM;
    for (std::size_t i = 0; i < mine.size(); ++i) list.__ptr[i] = Header(soap, *mine[i]);
    list.__size = static_cast<int>(mine.size());
    return Ok("count " + std::to_string(mine.size()));
}

// Common body of the two operations that return whole messages. Fetching marks them as read, so a
// second getUnreadMessages returns only what has arrived since the first.
int Messages(struct soap* soap, const char* operation, bool unreadOnly, KOBMessenger__MessageList& list) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, operation, &me, &result)) return result;
    const auto mine = MailOf(me, unreadOnly);
    list.__ptr = Items<KOBMessenger__Message>(soap, mine.size());
    if (list.__ptr == nullptr) return soap->error = SOAP_EOM;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        // The header must be built before the flag is cleared below: a message fetched for the
        // first time then reports UNREAD, and READ from the next fetch on.
        list.__ptr[i].Header = Header(soap, *mine[i]);
        list.__ptr[i].Body = Text(soap, mine[i]->body);
        mine[i]->unread = false;
    }
    list.__size = static_cast<int>(mine.size());
    return Ok("count " + std::to_string(mine.size()));
}

// An invitation to the caller by its message id, or null.
Mail* Invitation(long long me, long long id) {
    for (Mail& m : gMessenger.mail)
        if (m.id == id && m.to == me && m.type == BUDDY_INVITE) return &m;
    return nullptr;
}

// Adds the buddy to the user's first folder unless some folder already has him, so accepting a
// second invitation creates no duplicate and does not undo an earlier moveBuddy.
void AddBuddy(long long user, long long buddy) {
    auto& folders = FoldersOf(user);
    for (const Folder& f : folders)
        if (Listed(f.buddies, buddy)) return;
    folders.front().buddies.push_back(buddy);
}

// Common body of accepting and declining. The invitation is removed, so it can be answered once
// only, and the inviter gets a reply mail. If user 7 invited user 9 and 9 accepts, 9 joins 7's
// list; 7 joins 9's list only when add is set.
int Answer(struct soap* soap, const char* operation, LONG64 InviteMessageID, bool add, bool accepted) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, operation, &me, &result)) return result;
    Mail* invite = Invitation(me, InviteMessageID);
    if (invite == nullptr) return Fault(soap, "MessageNotFound");
    // The sender must be copied out now: after the erase the pointer no longer refers to this
    // invitation.
    const long long from = invite->from;
    // Subtracting data() turns the pointer into an index, from which the iterator for erase is
    // made.
    gMessenger.mail.erase(gMessenger.mail.begin() + (invite - gMessenger.mail.data()));
    if (accepted) {
        AddBuddy(from, me);
        if (add) AddBuddy(me, from);
    }
    // The reply is stored directly and not through Send, so it queues no event; the inviter finds
    // it when he next looks at his mail.
    Mail reply;
    reply.id = gMessenger.nextMail++;
    reply.to = from;
    reply.from = me;
    reply.type = accepted ? BUDDY_INVITE_ACCEPTED : BUDDY_INVITE_DECLINE;
    gMessenger.mail.push_back(reply);
    return Ok("message " + std::to_string(InviteMessageID));
}

// Names must match exactly, including case. The search goes through FoldersOf, so "Buddies" is
// found even for a user who has never used his list. A null name finds nothing.
Folder* FolderNamed(long long user, const char* name) {
    if (name == nullptr) return nullptr;
    for (Folder& f : FoldersOf(user))
        if (f.name == name) return &f;
    return nullptr;
}

}  // namespace

int KOBMessenger__sendMessage(struct soap* soap, struct KOBMessenger__UserMessage Message,
                              struct KOBMessenger__sendMessageResponse*) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, "sendMessage", &me, &result)) return result;
    const int sent = Send(Message.To, me, USER, Message.Subject, Message.Body, 0, nullptr);
    if (sent < 0) return Fault(soap, "UserNotFound");
    return Ok("recipients " + std::to_string(sent));
}

int KOBMessenger__sendBuddyInvite(struct soap* soap, struct KOBMessenger__BuddyInvite Invite,
                                  struct KOBMessenger__sendBuddyInviteResponse*) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, "sendBuddyInvite", &me, &result)) return result;
    // Send takes a list, so the single recipient is wrapped as a list of one. It points into the
    // Invite parameter, which outlives the call.
    KOBMessenger__UserList to;
    to.__ptr = &Invite.To;
    to.__size = 1;
    if (Send(to, me, BUDDY_INVITE, nullptr, nullptr, 0, nullptr) < 0) return Fault(soap, "UserNotFound");
    return Ok("to " + NameById(Invite.To.UserID));
}

int KOBMessenger__sendRoomInvite(struct soap* soap, struct KOBMessenger__RoomInvite Invite,
                                 struct KOBMessenger__sendRoomInviteResponse*) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, "sendRoomInvite", &me, &result)) return result;
    const int sent = Send(Invite.To, me, ROOM_INVITE, nullptr, nullptr, Invite.RoomID, Invite.RoomPassword);
    if (sent < 0) return Fault(soap, "UserNotFound");
    return Ok("recipients " + std::to_string(sent) + " room " + std::to_string(Invite.RoomID));
}

int KOBMessenger__acceptBuddyInvite(struct soap* soap, LONG64 InviteMessageID, enum xsd__boolean AddToMyList,
                                    struct KOBMessenger__acceptBuddyInviteResponse*) {
    // Any value other than false_ counts as a wish to add the inviter.
    return Answer(soap, "acceptBuddyInvite", InviteMessageID, AddToMyList != false_, true);
}

int KOBMessenger__declineBuddyInvite(struct soap* soap, LONG64 InviteMessageID, enum xsd__boolean,
                                     struct KOBMessenger__declineBuddyInviteResponse*) {
    // The client's flag is ignored here, since a declined invitation changes nobody's buddy list.
    return Answer(soap, "declineBuddyInvite", InviteMessageID, false, false);
}

int KOBMessenger__deleteMessage(struct soap* soap, LONG64 MessageID, struct KOBMessenger__deleteMessageResponse*) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, "deleteMessage", &me, &result)) return result;
    auto& mail = gMessenger.mail;
    // The recipient must match as well as the id, so a message in another user's mailbox gives the
    // same MessageNotFound as one that does not exist.
    const auto m = std::find_if(mail.begin(), mail.end(), [&](const Mail& x) { return x.id == MessageID && x.to == me; });
    if (m == mail.end()) return Fault(soap, "MessageNotFound");
    mail.erase(m);
    return Ok("message " + std::to_string(MessageID));
}

int KOBMessenger__getMessageHeaders(struct soap* soap, struct KOBMessenger__getMessageHeadersResponse* response) {
    return Headers(soap, "getMessageHeaders", false, response->MsgHeaders);
}

int KOBMessenger__getUnreadMessageHeaders(struct soap* soap,
                                          struct KOBMessenger__getUnreadMessageHeadersResponse* response) {
    return Headers(soap, "getUnreadMessageHeaders", true, response->MsgHeaders);
}

int KOBMessenger__getMessages(struct soap* soap, struct KOBMessenger__getMessagesResponse* response) {
    return Messages(soap, "getMessages", false, response->Msgs);
}

int KOBMessenger__getUnreadMessages(struct soap* soap, struct KOBMessenger__getUnreadMessagesResponse* response) {
    return Messages(soap, "getUnreadMessages", true, response->Msgs);
}

int KOBMessenger__getMessage(struct soap* soap, LONG64 MsgID, struct KOBMessenger__getMessageResponse* response) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, "getMessage", &me, &result)) return result;
    for (Mail* m : MailOf(me, false)) {
        if (m->id != MsgID) continue;
        // As in Messages, the header comes before the flag is cleared, so it shows the status from
        // before this read.
        response->Msg.Header = Header(soap, *m);
        response->Msg.Body = Text(soap, m->body);
        m->unread = false;
        return Ok("message " + std::to_string(MsgID));
    }
    return Fault(soap, "MessageNotFound");
}

int KOBMessenger__getUnreadMessageCount(struct soap* soap,
                                        struct KOBMessenger__getUnreadMessageCountResponse* response) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, "getUnreadMessageCount", &me, &result)) return result;
    // Counting does not mark anything as read.
    response->MsgCount = static_cast<LONG64>(MailOf(me, true).size());
    return Ok("count " + std::to_string(response->MsgCount));
}

int KOBMessenger__createFolder(struct soap* soap, char* FolderName, struct KOBMessenger__createFolderResponse*) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, "createFolder", &me, &result)) return result;
    if (FolderName == nullptr || *FolderName == '\0') return Fault(soap, "IllegalInput");
    // The lookup creates the default folder if need be, so a new user who asks for "Buddies" is
    // told that it already exists.
    if (FolderNamed(me, FolderName) != nullptr) return Fault(soap, "FolderAlreadyExists");
    FoldersOf(me).push_back(Folder{gMessenger.nextFolder++, FolderName, {}});
    return Ok();
}

int KOBMessenger__deleteFolder(struct soap* soap, char* FolderName, struct KOBMessenger__deleteFolderResponse*) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, "deleteFolder", &me, &result)) return result;
    Folder* folder = FolderNamed(me, FolderName);
    if (folder == nullptr) return Fault(soap, "FolderNotFound");
    // Only an empty folder may go, so deleting one can never drop a buddy; they have to be moved
    // or removed first.
    if (!folder->buddies.empty()) return Fault(soap, "FolderNotEmpty");
    auto& folders = FoldersOf(me);
    // The pointer is still good for the index because no folder was added or erased since the
    // lookup.
    folders.erase(folders.begin() + (folder - folders.data()));
    return Ok();
}

// Builds a nested reply: an array of folders, each with its own array of buddies. A failed
// allocation at either level ends the call with SOAP_EOM.
int KOBMessenger__getMyBuddyList(struct soap* soap, struct KOBMessenger__getMyBuddyListResponse* response) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, "getMyBuddyList", &me, &result)) return result;
    const auto& folders = FoldersOf(me);
    KOBMessenger__BuddyFolderList& list = response->BuddyList;
    list.__ptr = Items<KOBMessenger__BuddyFolder>(soap, folders.size());
    if (list.__ptr == nullptr) return soap->error = SOAP_EOM;
    list.__size = static_cast<int>(folders.size());
    std::size_t buddies = 0;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        KOBMessenger__BuddyFolder& f = list.__ptr[i];
        f.ID = folders[i].id;
        f.Name = Text(soap, folders[i].name);
        f.Buddies.__ptr = Items<KOBMessenger__Buddy>(soap, folders[i].buddies.size());
        if (f.Buddies.__ptr == nullptr) return soap->error = SOAP_EOM;
        f.Buddies.__size = static_cast<int>(folders[i].buddies.size());
        for (std::size_t b = 0; b < folders[i].buddies.size(); ++b) {
            const long long id = folders[i].buddies[b];
            f.Buddies.__ptr[b].User = UserRecord(soap, id);
            f.Buddies.__ptr[b].isOnline = false_;
            // Sessions hold user names while folders hold ids, hence the conversion before
            // comparing. One matching session is enough, and several for the same user change
            // nothing.
            for (const auto& [session, user] : gSessions)
                if (user == NameById(id)) f.Buddies.__ptr[b].isOnline = true_;
        }
        buddies += folders[i].buddies.size();
    }
    return Ok("folders " + std::to_string(folders.size()) + " buddies " + std::to_string(buddies));
}

int KOBMessenger__getMyIgnoreList(struct soap* soap, struct KOBMessenger__getMyIgnoreListResponse* response) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, "getMyIgnoreList", &me, &result)) return result;
    const auto& ignored = gMessenger.ignored[me];
    KOBMessenger__UserList& list = response->IgnoredUsers;
    list.__ptr = Items<KOBMessenger__User>(soap, ignored.size());
    if (list.__ptr == nullptr) return soap->error = SOAP_EOM;
    list.__size = static_cast<int>(ignored.size());
    for (std::size_t i = 0; i < ignored.size(); ++i) list.__ptr[i] = UserRecord(soap, ignored[i]);
    return Ok("count " + std::to_string(ignored.size()));
}

int KOBMessenger__moveBuddy(struct soap* soap, LONG64 BuddyID, char* FolderName,
                            struct KOBMessenger__moveBuddyResponse*) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, "moveBuddy", &me, &result)) return result;
    // The target is looked up before anything is removed, so a wrong folder name leaves the buddy
    // where he was. The pointer stays valid through the loop, which changes the folders' contents
    // but not the list of folders.
    Folder* target = FolderNamed(me, FolderName);
    if (target == nullptr) return Fault(soap, "FolderNotFound");
    bool found = false;
    for (Folder& f : FoldersOf(me)) {
        const auto b = std::find(f.buddies.begin(), f.buddies.end(), BuddyID);
        if (b == f.buddies.end()) continue;
        f.buddies.erase(b);
        found = true;
    }
    if (!found) return Fault(soap, "UserNotBuddy");
    // The loop has taken the buddy out of every folder, the target included, so he ends up listed
    // once. Moving him to the folder he is already in puts him at its end.
    target->buddies.push_back(BuddyID);
    return Ok("user " + std::to_string(BuddyID));
}

// Works on the caller's list only: the other user keeps the caller as a buddy until he removes him
// himself.
int KOBMessenger__removeBuddy(struct soap* soap, LONG64 UserID, struct KOBMessenger__removeBuddyResponse*) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, "removeBuddy", &me, &result)) return result;
    bool found = false;
    for (Folder& f : FoldersOf(me)) {
        const auto b = std::find(f.buddies.begin(), f.buddies.end(), UserID);
        if (b == f.buddies.end()) continue;
        f.buddies.erase(b);
        found = true;
    }
    if (!found) return Fault(soap, "UserNotBuddy");
    return Ok("user " + std::to_string(UserID));
}

int KOBMessenger__addIgnore(struct soap* soap, LONG64 UserID, struct KOBMessenger__addIgnoreResponse*) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, "addIgnore", &me, &result)) return result;
    if (AccountById(UserID) == nullptr) return Fault(soap, "UserNotFound");
    auto& ignored = gMessenger.ignored[me];
    // Keeps each id in the list once, which is why removeIgnore needs to erase only one entry.
    if (Listed(ignored, UserID)) return Fault(soap, "UserAlreadyExists");
    ignored.push_back(UserID);
    return Ok("user " + std::to_string(UserID));
}

int KOBMessenger__removeIgnore(struct soap* soap, LONG64 UserID, struct KOBMessenger__removeIgnoreResponse*) {
    long long me = 0;
    int result = SOAP_OK;
    if (!Begin(soap, kService, "removeIgnore", &me, &result)) return result;
    auto& ignored = gMessenger.ignored[me];
    const auto u = std::find(ignored.begin(), ignored.end(), UserID);
    // UserNotFound here means that the user is not on the caller's ignore list. The account itself
    // is not looked up.
    if (u == ignored.end()) return Fault(soap, "UserNotFound");
    ignored.erase(u);
    return Ok("user " + std::to_string(UserID));
}

}  // namespace KOBMessenger
