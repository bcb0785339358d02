/*
 * Carries team changes between the consoles by comparing the live teams in gMatchManager with a
 * saved picture of the local side. Reset and then TakeSnapshot must run before the player edits
 * the team, since SendChanges sends only what differs from that picture. ApplyMessage handles the
 * receiving end on both roles: the server resolves the side from the sender, applies the change
 * and echoes it, and clients apply what the server sends. Outgoing changes all pass through
 * SendOnlineTeamManagerMessage, which also keeps a short log in s_TeamSent. The callbacks in
 * s_TeamRoles, where set, replace the network game's answers about who serves, pauses or owns a
 * side.
 */
#include "Network/OnlineTeamManager.h"

#include "Network/MatchMessages.h"
#include "Network/NetMessageManager.h"
#include "Network/NetMigrationServer.h"
#include "Network/Network.h"
#include "Network/NetworkGame.h"
#include "Network/OnlineMatchMessages.h"
#include "gamedata/FormationCatalogue.h"
#include "gamedata/FormationSettings.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kKept = 64;
std::vector<OnlineTeamManager::Message> s_TeamSent;
OnlineTeamManager* s_pTeams = nullptr;
OnlineTeamManager::Roles s_TeamRoles;

// Writes the low byte first whatever the host's byte order, so both consoles agree on the value.
void PutLittleEndian32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(value >> (8 * i));
}

std::uint32_t GetLittleEndian32(const std::uint8_t* in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

// Going through 16 unsigned bits brings negative ids back intact: bytes FF FF give -1.
short GetId(const std::uint8_t* in) { return short(std::uint16_t(in[0] | in[1] << 8)); }

// The first id sits in the high half, so the pair 7 and 300 is 0x0007012C and travels as 2C 01 07
// 00.
void SendPair(int side, int index, short first, short second)
{
    std::uint8_t data[4];
    PutLittleEndian32(data, OnlineTeamManager::PackPair(first, second));
    SendOnlineTeamManagerMessage(side, OnlineTeamManager::kKindSubstitutions, index, data, sizeof data);
}

bool TeamServing() { return s_TeamRoles.serving ? s_TeamRoles.serving() : NetworkGame::IsServing(); }

bool TeamPause()
{
    if (s_TeamRoles.pauseRequested) return s_TeamRoles.pauseRequested();
    const NetworkGame::Manager* game = NetworkGame::Manager::GetInstance();
    return game != nullptr && game->m_TimeoutPauseRequested != 0;
}

// A client with no entry, or whose side is neither 0 nor 1, gives -1, and ApplyMessage then drops
// its request.
int TeamSideOfClient(int clientId)
{
    if (s_TeamRoles.sideOfClient) return s_TeamRoles.sideOfClient(clientId);
    const NetMigrationServer* migration = gpNetwork ? gpNetwork->GetMigration() : nullptr;
    const NetClientInfo* info = migration ? migration->FindClientInfo(clientId) : nullptr;
    return info != nullptr && (info->m_Side == 0 || info->m_Side == 1) ? info->m_Side : -1;
}

int TeamServerId()
{
    if (s_TeamRoles.serverId) return s_TeamRoles.serverId();
    const NetMigrationServer* migration = gpNetwork ? gpNetwork->GetMigration() : nullptr;
    return migration && migration->IsStarted() ? migration->GetServerId() : -1;
}

// The players of line-up positions 0-10.
void LineupIds(const TeamManager& team, short* ids)
{
    // An empty position gets kNoPlayer, so the array always has 11 entries to compare.
    for (int i = 0; i < OnlineTeamManager::kLineup; ++i) {
        const StaticPlayerData* player = team.GetPlayer(i, false);
        ids[i] = player ? player->m_PlayerId : SubstitutionRecord::kNoPlayer;
    }
}

// Copies the ids out of the records, because the callers cancel those records before they use the
// pairs again. pairs must have room for kMaxSubstitutions entries; the count stops there.
int PendingPairs(TeamManager& team, OnlineTeamManager::Pair* pairs)
{
    int count = 0;
    for (const SubstitutionRecord* record : team.GetPendingSubstitutions()) {
        if (count == OnlineTeamManager::kMaxSubstitutions) break;
        pairs[count++] = {record->m_OffId, record->m_OnId};
    }
    return count;
}

// Replaces the whole pending list: whatever is pending is cancelled first, then the saved pairs
// are swapped in again in their old order.
void RestorePairs(TeamManager& team, const OnlineTeamManager::Pair* pairs, int count)
{
    for (SubstitutionRecord* record : team.GetPendingSubstitutions()) team.CancelSubstitution(record);
    for (int i = 0; i < count; ++i) team.SwapPlayers(pairs[i].first, pairs[i].second);
}

}  // namespace

std::uint32_t OnlineTeamManager::PackPair(short first, short second) { return NetworkMatchLink::PackPair(first, second); }
void OnlineTeamManager::SetRoles(const Roles& roles) { s_TeamRoles = roles; }

OnlineTeamManager* OnlineTeamManager::Create()
{
    if (!s_pTeams) s_pTeams = new OnlineTeamManager;
    return s_pTeams;
}

void OnlineTeamManager::Destroy()
{
    delete s_pTeams;
    s_pTeams = nullptr;
}

OnlineTeamManager* OnlineTeamManager::Instance() { return s_pTeams; }

// The strategy of -1 and kNoFormation mark those parts as not yet saved, so SendChanges skips them
// until TakeSnapshot has run. Any localSide other than 0 becomes side 1.
void OnlineTeamManager::Reset(int localSide)
{
    m_SetUp = 1;
    m_SnapStrategy = -1;
    m_SnapFormationKind = kNoFormation;
    std::fill(std::begin(m_SnapSubFormations), std::end(m_SnapSubFormations), std::uint16_t(0));
    std::fill(std::begin(m_SnapTakers), std::end(m_SnapTakers), short(0));
    m_Side = localSide == 0 ? 0 : 1;
}

// Records the local side as it stands before editing. The pending pairs and the line-up belong
// together: SendChanges puts these pairs back before it compares positions with m_SnapPlayers.
void OnlineTeamManager::TakeSnapshot()
{
    TeamManager& team = gMatchManager.GetTeamManager(m_Side);
    GetSetPieceTakers(m_Side, m_SnapTakers);
    m_SnapFormationKind = GetFormationKind(m_Side);
    GetSubFormationCodes(m_Side, m_SnapSubFormations);
    m_SnapStrategy = team.GetStrategy();
    m_SnapSubstitutions[0] = {};
    std::fill(std::begin(m_SnapSubstitutions), std::end(m_SnapSubstitutions), Pair{});
    m_SnapSubstitutionCount = static_cast<std::uint8_t>(PendingPairs(team, m_SnapSubstitutions));
    LineupIds(team, m_SnapPlayers);
}

// Each part is compared with the snapshot and sent if it differs. The server keeps its new values;
// a client puts the snapshot's values back after sending, so its team changes only when the
// server's message arrives. The substitutions must come before the line-up, which is read with the
// snapshot's pairs in place.
void OnlineTeamManager::SendChanges()
{
    TeamManager& team = gMatchManager.GetTeamManager(m_Side);
    const bool serving = TeamServing();
    // The formation and its three sub-formations, one message.
    const int kind = GetFormationKind(m_Side);
    std::uint16_t codes[3];
    GetSubFormationCodes(m_Side, codes);
    // Both kinds must be real ones: the header has three bits for the index, so kNoFormation (8)
    // would arrive as 0, which is 5-3-2. A change in one sub-formation alone is enough to send the
    // whole set.
    if (m_SnapFormationKind != kNoFormation && kind != kNoFormation &&
        (kind != m_SnapFormationKind || !std::equal(codes, codes + 3, m_SnapSubFormations))) {
        std::uint8_t data[6];
        // Low byte first, as GetId reads it: code 0x0123 goes out as 23 01.
        for (int i = 0; i < 3; ++i) data[2 * i] = std::uint8_t(codes[i]), data[2 * i + 1] = std::uint8_t(codes[i] >> 8);
        SendOnlineTeamManagerMessage(m_Side, kKindFormation, kind, data, sizeof data);
        if (!serving && SetFormationKind(m_Side, m_SnapFormationKind, false))
            for (int third = 0; third < 3; ++third) SetSubFormationCode(m_Side, third, m_SnapSubFormations[third]);
    }
    // The strategy travels as the index itself, so the message needs no data.
    if (m_SnapStrategy >= 0 && team.GetStrategy() != m_SnapStrategy) {
        SendOnlineTeamManagerMessage(m_Side, kKindStrategy, team.GetStrategy(), nullptr, 0);
        if (!serving) team.SetStrategy(m_SnapStrategy);
    }
    // The sending call stands first so that it runs on the server too; only the taking back
    // depends on the role.
    if (SendSetPieceTakerChanges(m_Side, m_SnapTakers) && !serving)
        for (int role = 0; role < kTacticValues; ++role) team.SetSetPieceTaker(role, m_SnapTakers[role]);
    Pair now[kMaxSubstitutions];
    const int count = PendingPairs(team, now);
    // Order counts: the same pairs listed in another order are sent again.
    bool differ = count != m_SnapSubstitutionCount;
    for (int i = 0; i < count && !differ; ++i)
        differ = now[i].first != m_SnapSubstitutions[i].first || now[i].second != m_SnapSubstitutions[i].second;
    if (differ) {
        if (!serving) {
            // The clear goes first so that the server's list ends up holding just the pairs
            // requested here. The server sends nothing at this point; its own pairs go out through
            // BroadcastPendingSubstitutions.
            SendOnlineTeamManagerMessage(m_Side, kKindSubstitutions, kSubsClear, nullptr, 0);
            for (int i = 0; i < count; ++i) SendPair(m_Side, kSubsRequest, now[i].first, now[i].second);
        }
        // With the snapshot's pairs pending again, the comparison below sees only players moved
        // between positions, not those changed by a new substitution.
        RestorePairs(team, m_SnapSubstitutions, m_SnapSubstitutionCount);
    }
    // The line-up: for each position, where its player stood at the snapshot.
    short ids[kLineup];
    LineupIds(team, ids);
    std::uint8_t from[kLineup];
    bool found = true, moved = false;
    for (int i = 0; i < kLineup; ++i) {
        // If the players at positions 2 and 5 changed places, from[2] is 5, from[5] is 2 and the
        // others hold their own index. A player who was not in the snapshot's eleven has no such
        // position, so found turns false and no line-up is sent.
        const short* at = std::find(std::begin(m_SnapPlayers), std::end(m_SnapPlayers), ids[i]);
        if (at == std::end(m_SnapPlayers)) found = false;
        from[i] = static_cast<std::uint8_t>(at - std::begin(m_SnapPlayers));
        if (ids[i] != m_SnapPlayers[i]) moved = true;
    }
    if (found && moved) {
        SendOnlineTeamManagerMessage(m_Side, kKindLineup, 0, from, kLineup);
        // The same values undo the move when the flag is true; ApplyMessage passes false to make
        // it.
        if (!serving) team.SetLineupOrder(from, true);
    }
    // The server's new pairs were set aside for the line-up comparison and are put back here. A
    // client leaves its own out, having sent them as requests.
    if (serving) RestorePairs(team, now, count);
}

void OnlineTeamManager::CancelPendingSubstitutions(int side)
{
    TeamManager& team = gMatchManager.GetTeamManager(side);
    for (SubstitutionRecord* record : team.GetPendingSubstitutions()) team.CancelSubstitution(record);
}

// Returns how many changes were really made, which can be fewer than count: the loop ends as soon
// as no player can be chosen to leave, no replacement is found or the swap is refused.
// Replacements are looked for from position 11, just after the line-up.
int OnlineTeamManager::MakeAutomaticSubstitutions(int side, int count)
{
    TeamManager& team = gMatchManager.GetTeamManager(side);
    const int squad = team.GetMatchSquadSize();
    int made = 0;
    for (int n = 0; n < count; ++n) {
        // The choice is a position, but SwapPlayers takes player ids, so both players are looked
        // up first.
        const int off = team.ChoosePlayerToTakeOff(1, kLineup);
        const StaticPlayerData* leaving = off >= 0 ? team.GetPlayer(off, false) : nullptr;
        if (!leaving) break;
        int score = 0;
        const int on = team.FindBestPlayerForSlot(kLineup, squad, off, &score, false);
        const StaticPlayerData* coming = on >= 0 ? team.GetPlayer(on, false) : nullptr;
        if (!coming || team.SwapPlayers(leaving->m_PlayerId, coming->m_PlayerId) == 0) break;
        ++made;
    }
    return made;
}

// Line-up, formation (kind 3) and substitution requests take effect on the server only while a
// pause is asked for. The data must hold the full body of its kind, and at least four readable
// bytes for kind 2 even when the index is a clear.
void OnlineTeamManager::ApplyMessage(std::uint8_t header, const std::uint8_t* data, int sender)
{
    // Header 0x65 (101) splits into side 1, kind 2 and index 3.
    const int kind = header >> 1 & 15, index = header >> 5 & 7;
    int side = header & 1;
    const bool serving = TeamServing();
    if (serving) {
        // A client changes its own side only, whatever its header says.
        side = TeamSideOfClient(sender);
        if (side < 0) return;
    } else {
        // Once the serving console's id is known, a client ignores messages from any other
        // console.
        const int server = TeamServerId();
        if (server >= 0 && sender != server) return;
    }
    // This is false on every client, so the tests below pair it with serving where a client must
    // go on.
    const bool pause = serving && TeamPause();
    TeamManager& team = gMatchManager.GetTeamManager(side);
    // Sends the side found above, not the header's bit, and does nothing on a client, so an
    // applied message is not sent round again.
    const auto echo = [&](const void* body, int length) {
        if (serving) SendOnlineTeamManagerMessage(side, kind, index, body, length);
    };
    switch (kind) {
    case kKindLineup: {
        if (serving && !pause) return;
        // A refused order gets no echo; the client that asked has already gone back to its
        // snapshot.
        if (team.SetLineupOrder(data, false) == 0) return;
        echo(data, kLineup);
        break;
    }
    case kKindSubstitutions: {
        const std::uint32_t pair = GetLittleEndian32(data);
        const short first = short(pair >> 16), second = short(pair & 0xFFFF);
        if (index == kSubsClear) {
            if (serving && !pause) return;
            CancelPendingSubstitutions(side);
            echo(nullptr, 0);
        } else if (index == kSubsRequest) {
            // There is no echo here: the pair joins the server's pending list, which
            // BroadcastPendingSubstitutions sends later. On a client pause is false, so a request
            // does nothing.
            if (pause) team.SwapPlayers(first, second);
        } else if (serving) {
            // The rest are the server's own decisions.
            return;
        } else if (index == kSubsAdd || index == kSubsAddMarked || index == kSubsAddRefresh) {
            team.SwapPlayers(first, second);
            if (index == kSubsAddMarked)
                if (SubstitutionRecord* record = team.FindSubstitution(first, true)) record->m_Reason = SUBSTITUTION_KEEPER;
        } else if (index == kSubsExecute || index == kSubsApply) {
            // Carrying out substitutions covers both teams whatever side the header names, and
            // passes over a team with nothing pending and an unchanged line-up.
            for (int s = 0; s < 2; ++s) {
                TeamManager& t = gMatchManager.GetTeamManager(s);
                if (t.GetPendingCount() == 0 && !t.HasLineupChanged()) continue;
                if (index == kSubsExecute)
                    t.ExecuteSubstitutions();
                else
                    t.ApplySubstitutions();
            }
        }
        break;
    }
    case kKindTaker:
        if (index < kTacticValues) team.SetSetPieceTaker(index, GetId(data));
        echo(data, 2);
        break;
    case kKindStrategy:
        // Three index bits can hold 0 to 7, but only 0 to 5 are taken as strategies.
        if (index > 5) return;
        team.SetStrategy(index);
        echo(nullptr, 0);
        break;
    case kKindFormation: {
        if (serving && !pause) return;
        bool set = SetFormationKind(side, index, false);
        for (int third = 0; third < 3 && set; ++third) set = SetSubFormationCode(side, third, std::uint16_t(GetId(data + 2 * third)));
        if (!set) return;
        echo(data, 6);
        break;
    }
    case kKindFormationAnnounced:
        if (!SetFormationKind(side, index, true)) return;
        echo(nullptr, 0);
        break;
    case kKindSentOff:
        // The server decides who is sent off.
        if (serving) return;
        team.OnPlayerSentOff(GetId(data));
        break;
    default:
        return;
    }
    // Only clients log here; the server's line is written when the echo goes through
    // SendOnlineTeamManagerMessage.
    if (!serving) NetworkGame::Log("NETTEAM", "%d %d %d", side, kind, index);
}

void OnlineTeamManager::GetSetPieceTakers(int side, short* values)
{
    const TeamManager& team = gMatchManager.GetTeamManager(side);
    for (int role = 0; role < kTacticValues; ++role) values[role] = team.GetSetPieceTaker(role);
}

// The loop goes on after the first difference, so each changed role gets its own message. earlier
// must hold kTacticValues entries, as filled by GetSetPieceTakers.
bool OnlineTeamManager::SendSetPieceTakerChanges(int side, const short* earlier)
{
    const TeamManager& team = gMatchManager.GetTeamManager(side);
    bool any = false;
    for (int role = 0; role < kTacticValues; ++role) {
        const short now = team.GetSetPieceTaker(role);
        if (now == earlier[role]) continue;
        const std::uint8_t data[2] = {std::uint8_t(std::uint16_t(now)), std::uint8_t(std::uint16_t(now) >> 8)};
        SendOnlineTeamManagerMessage(side, kKindTaker, role, data, sizeof data);
        any = true;
    }
    return any;
}

void OnlineTeamManager::BroadcastPendingSubstitutions()
{
    for (int side = 0; side < 2; ++side) {
        TeamManager& team = gMatchManager.GetTeamManager(side);
        if (team.GetPendingCount() == 0 && !team.HasLineupChanged()) continue;
        // The clear is sent even when only the line-up changed and no pair follows, so that
        // clients drop pairs the server no longer has.
        SendOnlineTeamManagerMessage(side, kKindSubstitutions, kSubsClear, nullptr, 0);
        for (const SubstitutionRecord* record : team.GetPendingSubstitutions())
            SendPair(side, record->m_Reason == SUBSTITUTION_KEEPER ? kSubsAddMarked : kSubsAdd, record->m_OffId,
                     record->m_OnId);
    }
}

// Clients return at once because a sending-off reaches them as the server's message. The id is
// stored low byte first for GetId in ApplyMessage.
void OnlineTeamManager::OnPlayerEvent(int side, int category, short player)
{
    if ((category != 4 && category != 5) || (side != 0 && side != 1) || !TeamServing()) return;
    const std::uint8_t data[2] = {std::uint8_t(std::uint16_t(player)), std::uint8_t(std::uint16_t(player) >> 8)};
    SendOnlineTeamManagerMessage(side, kKindSentOff, 0, data, sizeof data);
}

// This refers to the live list, which the next send or ClearSentMessages changes; copy it to keep
// it.
const std::vector<OnlineTeamManager::Message>& OnlineTeamManager::GetSentMessages() { return s_TeamSent; }
void OnlineTeamManager::ClearSentMessages() { s_TeamSent.clear(); }

void SendOnlineTeamManagerMessage(int side, int kind, int index, const void* data, int length)
{
    OnlineTeamManager::Message message;
    message.side = side;
    message.kind = kind;
    message.index = index;
    // The length is held between 0 and the 16 bytes of Message::data, so 20 becomes 16. Null data
    // counts as length 0 whatever the caller passed.
    const int kept = length < 0 ? 0 : (length > int(sizeof message.data) ? int(sizeof message.data) : length);
    if (data != nullptr && kept > 0) std::memcpy(message.data, data, std::size_t(kept));
    message.length = data != nullptr ? kept : 0;
    // The oldest entry makes room for the new one, so the list never exceeds kKept.
    if (s_TeamSent.size() >= kKept) s_TeamSent.erase(s_TeamSent.begin());
    s_TeamSent.push_back(message);
    if (TeamServing() && NetMessageManager::GetInstance()) NetworkGame::Log("NETTEAM", "%d %d %d", side, kind, index);
    OnlineTeamManagerMessage::Send(side, kind, index, static_cast<const std::uint8_t*>(data), message.length);
}

// ---------------------------------------------------------------- formations

namespace {
// The row number is the kind sent over the network, so the order must match FormationKindOf and be
// the same on both consoles. Each row counts defenders, midfielders and attackers, ten in all
// without the goalkeeper.
constexpr std::int8_t kKindNumbers[OnlineTeamManager::kNoFormation][3] = {{5, 3, 2}, {5, 4, 1}, {3, 4, 3}, {3, 5, 2},
                                                                         {4, 2, 4}, {4, 3, 3}, {4, 4, 2}, {4, 5, 1}};
}  // namespace

// Always gives a kind from 0 to 7; numbers outside the table fall to a default for their defence.
// Three defenders without five midfielders give 3-4-3, five without three give 5-4-1, and any
// other count is treated as four, with 4-3-3 as the default.
int OnlineTeamManager::FormationKindOf(int defenders, int midfielders)
{
    if (defenders == 3) return midfielders == 5 ? 3 : 2;
    if (defenders == 5) return midfielders == 3 ? 0 : 1;
    switch (midfielders) {
    case 2: return 4;
    case 4: return 6;
    case 5: return 7;
    default: return 5;
    }
}

// Flags 1, 0, 2, 0, 255 give 256 + 32 + 3 = 291 (0x123): the mask turns 255 into 3, the mark for
// no player.
std::uint16_t OnlineTeamManager::EncodeSubFormation(const std::uint8_t* flags)
{
    std::uint16_t code = 0;
    for (int i = 0; i < SubFormation::kFlags; ++i) code = std::uint16_t(code | (flags[i] & 3) << (8 - 2 * i));
    return code;
}

// Reverses EncodeSubFormation: 291 gives 1, 0, 2, 0 and then 3, which becomes kNoPlayer.
void OnlineTeamManager::DecodeSubFormation(std::uint16_t code, std::uint8_t* flags)
{
    for (int i = 0; i < SubFormation::kFlags; ++i) {
        const int value = code >> (8 - 2 * i) & 3;
        flags[i] = value == 3 ? SubFormation::kNoPlayer : std::uint8_t(value);
    }
}

int OnlineTeamManager::GetFormationKind(int side)
{
    const Formation* formation = gMatchManager.GetTeamManager(side & 1).GetFormation().GetFormation();
    return formation != nullptr ? FormationKindOf(formation->m_Defenders, formation->m_Midfielders) : kNoFormation;
}

void OnlineTeamManager::GetSubFormationCodes(int side, std::uint16_t* codes)
{
    const FormationSettings& settings = gMatchManager.GetTeamManager(side & 1).GetFormation();
    // A third without a sub-formation is coded as five times 3, which is 0x3FF, so it still
    // compares and travels like the others.
    static const std::uint8_t kNone[SubFormation::kFlags] = {255, 255, 255, 255, 255};
    for (int third = 0; third < 3; ++third) {
        const SubFormation* sub = settings.GetSubFormation(third);
        codes[third] = EncodeSubFormation(sub != nullptr ? sub->m_Flags : kNone);
    }
}

// A kind out of range or missing from the catalogue returns false before the team is touched. The
// callbacks come after SetFormation so that they find the new formation in place.
bool OnlineTeamManager::SetFormationKind(int side, int kind, bool announce)
{
    if (kind < 0 || kind >= kNoFormation) return false;
    const std::int8_t* numbers = kKindNumbers[kind];
    const Formation* formation = gFormationCatalogue.FindFormation(numbers[0], numbers[1], numbers[2]);
    if (formation == nullptr) return false;
    gMatchManager.GetTeamManager(side & 1).GetFormation().SetFormation(formation);
    if (announce && s_TeamRoles.announceFormation) s_TeamRoles.announceFormation(side & 1, numbers[0], numbers[1], numbers[2]);
    if (s_TeamRoles.refreshThirds) s_TeamRoles.refreshThirds(side & 1);
    return true;
}

// The code is only a key: the flags must match a sub-formation the catalogue lists for that third,
// otherwise nothing is set and the result is false.
bool OnlineTeamManager::SetSubFormationCode(int side, int third, std::uint16_t code)
{
    if (third < 0 || third >= 3) return false;
    std::uint8_t flags[SubFormation::kFlags];
    DecodeSubFormation(code, flags);
    const SubFormation* sub = gFormationCatalogue.FindSubFormation(third, flags);
    if (sub == nullptr) return false;
    return gMatchManager.GetTeamManager(side & 1).GetFormation().SetSubFormation(sub, third);
}
