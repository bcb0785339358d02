/*
 * Keeps one team's squad, line-up, set-piece takers and strategy, and picks, orders and repairs
 * the eleven and bench before a match. Many calls branch on InMatch: in the front end they read
 * and write the team data directly, in a match they use squad entries plus a separate array of
 * line-up pointers. SetTeam attaches the team, and InitialiseCurrentPlayerList then builds its
 * match state. The preparation calls refresh the squad size first, then fill slots through
 * FindBestPlayerForSlot and SwapIndexes. In a match a swap between eleven and bench becomes a
 * substitution request.
 */
#include "gamedata/TeamManager.h"

#include "gamedata/TeamMatchLink.h"

#include "gamedata/records/Match.h"
#include "gamedata/records/PlayerMatchStats.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/SeasonStatistics.h"
#include "foundation/OutGame.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/StatsWeighting.h"
#include "gamedata/TransfersMarket.h"

#include <algorithm>
#include <utility>

namespace {

// Ability positions.
enum { POSITION_KEEPER = 0, POSITION_CENTRAL_DEFENDER = 1, POSITION_WIDE_DEFENDER = 2,
       POSITION_WIDE_MIDFIELDER = 3, POSITION_CENTRAL_MIDFIELDER = 4, POSITION_FORWARD = 5 };

// Stats read by the set-piece ratings.
enum { STAT_STAMINA = 0, STAT_KICK_POWER = 6, STAT_PASSING_ACCURACY = 7, STAT_PASSING_VISION = 8,
       STAT_SHOOTING_ACCURACY = 9, STAT_WORK_RATE = 14 };

constexpr int kWeightingRole = 1;

bool InMatch() { return !gIsOutGame; }

// In the front end an unused squad slot is a non-null pointer to an empty record, so a null test
// alone is not enough.
bool Filled(const StaticPlayerData* p) { return p != nullptr && !p->IsEmpty(); }

// The factor of an ability position for a slot's position code under the
// position filter; negative when the position does not fit the slot.
float PositionFactor(int code, int position) {
    // The codes are the role key indexes of the weighting sets. For code 1 a central defender
    // counts in full, a wide defender at 0.9, and anyone else is refused.
    switch (code) {
        case 0: return position == POSITION_KEEPER ? 1.0f : -1.0f;
        case 1:
        case 4:
            return position == POSITION_CENTRAL_DEFENDER ? 1.0f : position == POSITION_WIDE_DEFENDER ? 0.9f : -1.0f;
        case 2:
        case 3:
            return position == POSITION_WIDE_DEFENDER ? 1.0f : position == POSITION_CENTRAL_DEFENDER ? 0.9f : -1.0f;
        case 5:
        case 6:
        case 7:
            return position == POSITION_CENTRAL_MIDFIELDER ? 1.0f : position == POSITION_WIDE_MIDFIELDER ? 0.9f : -1.0f;
        case 8:
            return position == POSITION_WIDE_MIDFIELDER ? 1.0f : position == POSITION_CENTRAL_MIDFIELDER ? 0.9f : -1.0f;
        case 9:
        case 10:
        case 11:
            // Code 9 also takes a wide midfielder in full, while codes 10 and 11 refuse one; a
            // central midfielder fits all three at 0.75.
            if (position == POSITION_FORWARD || (code == 9 && position == POSITION_WIDE_MIDFIELDER)) return 1.0f;
            return position == POSITION_CENTRAL_MIDFIELDER ? 0.75f : -1.0f;
        default: return -1.0f;
    }
}

}  // namespace

void SubstitutionRecord::Empty() {
    m_OffId = m_OnId = kNoPlayer;
    m_RequestMinute = m_AppliedMinute = -1;
    m_Requested = m_Pending = 0;
}

TeamManager::TeamManager() {
    m_Formation.SetOwner(this);
    Reset(false);
}

int TeamManager::LineupSize() { return std::clamp<int>(gMatchData.m_LineupSize, 1, kLineupSlots); }

int TeamManager::SubstitutionsAllowed() { return std::min<int>(gMatchData.m_SubstitutionsAllowed, kMaxSubstitutions); }

int TeamManager::SearchCount() const { return InMatch() ? m_MatchSquadSize : kSquadSize; }

// With rebuild the team stays attached and its entries are built anew; without it the team and
// rating are dropped. m_MatchSquadSize is not reset either way.
void TeamManager::Reset(bool rebuild) {
    m_PendingCount = m_MadeCount = m_ExecutedCount = 0;
    m_DismissedKeeperId = -1;
    m_LineupChanged = 0;
    m_ForNextSeasonMatch = m_IgnoreAvailability = 0;
    for (SubstitutionRecord& record : m_Substitutions) record.Empty();
    for (SquadEntry& entry : m_Squad) entry = SquadEntry();
    for (StaticPlayerData*& slot : m_pLineup) slot = nullptr;
    if (rebuild) {
        InitialiseCurrentPlayerList(true);
    } else {
        m_Rating = 0;
        m_pTeamData = nullptr;
    }
}

void TeamManager::SetTeam(StaticTeamData* team) {
    // Reset clears m_pTeamData, so it has to run before the new team is stored. The entries stay
    // blank until InitialiseCurrentPlayerList runs.
    Reset(false);
    m_pTeamData = team;
    m_Formation.SetFromTeamData();
    m_Side = gMatchManager.GetSideIndex(this);
}

// Needs m_Side and m_MatchSquadSize to be set already. The entries hold pointers into the team
// data's squad, not copies, so swapping records there later changes which player an entry points
// to. The argument is ignored.
void TeamManager::InitialiseCurrentPlayerList(bool) {
    if (m_pTeamData == nullptr) return;
    m_MatchSquadSize = std::clamp<int>(m_MatchSquadSize, 0, kSquadSize);
    for (int i = 0; i < kSquadSize; ++i) {
        SquadEntry& entry = m_Squad[i];
        entry = SquadEntry();
        if (i >= m_MatchSquadSize) continue;
        StaticPlayerData& player = m_pTeamData->m_Squad[i];
        entry.m_PlayerId = player.m_PlayerId;
        if (player.IsEmpty()) continue;
        entry.m_pData = &player;
        entry.m_pRecord = gMatchAdmin.GetPlayerMatchRecord(player.m_PlayerId, m_Side);
    }
    for (int i = 0; i < kLineupSlots; ++i) m_pLineup[i] = i < LineupSize() ? m_Squad[i].m_pData : nullptr;
    m_LineupChanged = 0;
    // The team data names a taker by squad slot, the match by player id, so each slot is turned
    // into an id here. An out-of-range or empty slot gives kNoPlayer.
    for (int role = 0; role < TAKER_ROLES; ++role) {
        int slot = m_pTeamData->m_Takers[StaticTeamData::TakerSlotOfRole(role)];
        short id = slot < kSquadSize && !m_pTeamData->m_Squad[slot].IsEmpty() ? m_pTeamData->m_Squad[slot].m_PlayerId
                                                                                : kNoPlayer;
        switch (role) {
            case 0: m_Taker0Id = id; break;
            case 1: m_Taker1Id = id; break;
            case 2: m_Taker2Id = id; break;
            case 3: m_Taker3Id = id; break;
            default: m_CaptainId = id; break;
        }
    }
    m_Strategy = m_pTeamData->m_Strategy;
}

// ---------------------------------------------------------------- players

StaticPlayerData* TeamManager::GetPlayer(int index, bool squadOrder) const {
    // squadOrder matters only in a match, where false reads the first LineupSize places through
    // m_pLineup and true reads the entries. Places beyond the eleven come from the entries either
    // way. The result can be null or an empty record, so it needs a Filled test.
    if (index < 0 || index >= kSquadSize) return nullptr;
    if (!InMatch()) return m_pTeamData != nullptr ? &m_pTeamData->m_Squad[index] : nullptr;
    if (!squadOrder && index < LineupSize()) return m_pLineup[index];
    return m_Squad[index].m_pData;
}

StaticPlayerData* TeamManager::GetPlayer(short id) const {
    for (int i = 0; i < kSquadSize; ++i) {
        StaticPlayerData* p = GetPlayer(i, true);
        if (Filled(p) && p->m_PlayerId == id) return p;
    }
    // An unknown id yields squad slot 0 and not null; GetPlayerIndex is the call that tells
    // whether the id was found.
    return GetPlayer(0, true);
}

// The index depends on the order asked for. In a match, a player moved from place 2 to 5 of the
// line-up gives 5 with squadOrder false and still 2 with true, until CommitLineupOrder.
int TeamManager::GetPlayerIndex(short id, bool squadOrder) const {
    if (id < 0) return -1;
    for (int i = 0; i < SearchCount(); ++i) {
        const StaticPlayerData* p = GetPlayer(i, squadOrder);
        if (Filled(p) && p->m_PlayerId == id) return i;
    }
    return -1;
}

PlayerMatchStats* TeamManager::GetPlayerData(short id) const {
    if (id < 0) return nullptr;
    for (const SquadEntry& entry : m_Squad)
        if (entry.m_PlayerId == id) return entry.m_pRecord;
    return nullptr;
}

bool TeamManager::IsInCurrentEleven(short id) const {
    int index = GetPlayerIndex(id, false);
    return index >= 0 && index < LineupSize();
}

bool TeamManager::IsInLineupEntries(short id) const {
    int index = GetPlayerIndex(id, true);
    return index >= 0 && index < LineupSize();
}

bool TeamManager::IsShirtNumberFree(int number, short exceptId) const {
    for (int i = 0; i < kSquadSize; ++i) {
        const StaticPlayerData* p = GetPlayer(i, true);
        if (Filled(p) && p->m_PlayerId != exceptId && p->m_ShirtNumber == number) return false;
    }
    return true;
}

int TeamManager::GetLineupPosition(short id) const {
    if (id < 0) return -1;
    for (int i = 0; i < LineupSize(); ++i) {
        const StaticPlayerData* p = GetPlayer(i, false);
        if (Filled(p) && p->m_PlayerId == id) return i;
    }
    return -1;
}

namespace {
bool RecordSentOff(const PlayerMatchStats* record) {
    return record != nullptr && record->GetStatByType(PlayerMatchStats::STAT_SECOND_YELLOW_SENDINGS_OFF) +
                                        record->GetStatByType(PlayerMatchStats::STAT_RED_CARDS) !=
                                    0;
}
}  // namespace

// The index counts entries, not line-up places, so after a line-up swap the same number can mean
// another player.
bool TeamManager::IsPlayerSentOff(int squadIndex) const {
    if (squadIndex < 0 || squadIndex >= kSquadSize) return false;
    return RecordSentOff(m_Squad[squadIndex].m_pRecord);
}

bool TeamManager::IsIdSentOff(short id) const { return RecordSentOff(GetPlayerData(id)); }

bool TeamManager::IsIdInjured(short id) const {
    const PlayerMatchStats* record = GetPlayerData(id);
    return record != nullptr && record->GetStatByType(PlayerMatchStats::STAT_INJURY) != 0;
}

bool TeamManager::IsPlayerUnavailable(short id) const {
    if (!InMatch()) return gSeasonStatistics.IsPlayerInjured(id);
    return IsIdInjured(id);
}

bool TeamManager::IsPlayerBarredForNextMatch(short id) const {
    // m_IgnoreAvailability lifts suspensions here but not injuries, which IsPlayerUnavailable
    // still reports.
    if (InMatch() || m_IgnoreAvailability) return false;
    if (m_ForNextSeasonMatch) {
        if (gpSeason->IsLastDayOfSeason() && !gpSeason->HasUnplayedHumanMatchToday()) return false;
        const Match* next = gAllMatches.Get(gpSeason->GetNextHumanMatchId());
        return gSeasonStatistics.IsPlayerSuspended(id, next != nullptr ? int(next->GetCompetitionId()) : 255);
    }
    if (gMatchData.m_GameMode == 4) return false;
    return gSeasonStatistics.IsPlayerSuspended(id, gMatchAdmin.m_CompetitionId);
}

bool TeamManager::IsMatchSquadAvailable() const {
    if (InMatch()) return true;
    for (int i = 0; i < m_MatchSquadSize && i < kSquadSize; ++i) {
        const StaticPlayerData* p = GetPlayer(i, true);
        if (Filled(p) && (IsPlayerUnavailable(p->m_PlayerId) || IsPlayerBarredForNextMatch(p->m_PlayerId))) return false;
    }
    return true;
}

bool TeamManager::IsOnPitch(short id) const {
    const int index = GetPlayerIndex(id, false);
    return index >= 0 && index < LineupSize();
}

int TeamManager::GetPlayerFitnessPercent(short id) const {
    // The fraction is cut off, not rounded: 0.756 gives 75.
    return int(TeamMatchLink::GetPlayerEnergy(m_Side, id) * 100.0f);
}

int TeamManager::CountAvailable() const {
    int count = 0;
    for (int i = 0; i < kSquadSize; ++i) {
        const StaticPlayerData* p = GetPlayer(i, true);
        if (Filled(p) && !IsPlayerUnavailable(p->m_PlayerId) && !IsPlayerBarredForNextMatch(p->m_PlayerId)) ++count;
    }
    return count;
}

// ------------------------------------------------------- strategy, takers

int TeamManager::GetStrategy() const {
    if (!InMatch()) return m_pTeamData != nullptr ? m_pTeamData->m_Strategy : 0;
    return m_Strategy;
}

// A change made in a match stays in this object; the team data keeps the strategy set in the front
// end.
void TeamManager::SetStrategy(int strategy) {
    if (!InMatch()) {
        if (m_pTeamData != nullptr) m_pTeamData->m_Strategy = std::uint8_t(strategy);
    } else {
        m_Strategy = std::uint8_t(strategy);
    }
}

short TeamManager::GetSetPieceTaker(int role) const {
    if (role < 0 || role >= TAKER_ROLES) return kNoPlayer;
    if (!InMatch()) {
        if (m_pTeamData == nullptr) return kNoPlayer;
        int slot = m_pTeamData->m_Takers[StaticTeamData::TakerSlotOfRole(role)];
        if (slot >= kSquadSize || m_pTeamData->m_Squad[slot].IsEmpty()) return kNoPlayer;
        return m_pTeamData->m_Squad[slot].m_PlayerId;
    }
    switch (role) {
        case 0: return m_Taker0Id;
        case 1: return m_Taker1Id;
        case 2: return m_Taker2Id;
        case 3: return m_Taker3Id;
        default: return m_CaptainId;
    }
}

int TeamManager::SetSetPieceTaker(int role, short id) {
    if (role < 0 || role >= TAKER_ROLES || !IsInCurrentEleven(id)) return 0;
    if (!InMatch()) {
        if (m_pTeamData == nullptr) return 0;
        // The front end stores the slot index, which names another player as soon as the slot is
        // swapped; SwapFrontEndSlots makes up for that.
        m_pTeamData->m_Takers[StaticTeamData::TakerSlotOfRole(role)] = std::uint8_t(GetPlayerIndex(id, true));
        return 1;
    }
    switch (role) {
        case 0: m_Taker0Id = id; break;
        case 1: m_Taker1Id = id; break;
        case 2: m_Taker2Id = id; break;
        case 3: m_Taker3Id = id; break;
        default: m_CaptainId = id; break;
    }
    return 1;
}

int TeamManager::GetSetPieceTakerRating(int role, const StaticPlayerData* p) {
    if (!Filled(p)) return 0;
    switch (role) {
        case 0:
        case 1: return p->GetStat(STAT_KICK_POWER) + p->GetStat(STAT_SHOOTING_ACCURACY);
        case 2:
        case 3: {
            // With stats of 70, 60 and 50 the sum is 180; a player with foot flag 0 gets 90 for
            // role 2 and the full 180 for role 3.
            int sum = p->GetStat(STAT_PASSING_ACCURACY) + p->GetStat(STAT_PASSING_VISION) + p->GetStat(STAT_KICK_POWER);
            // Role 2 wants the preferred-foot flag 1, role 3 the flag 0.
            return p->m_PreferredFoot == (role == 2 ? 1 : 0) ? sum : sum / 2;
        }
        case 4: return p->GetStat(STAT_STAMINA) + p->GetStat(STAT_WORK_RATE);
        default: return 0;
    }
}

void TeamManager::ElectSetPieceTaker(int role) {
    int best = 0;
    short winner = kNoPlayer;
    // Slot 0, the keeper's, can supply the captain but not the other takers.
    for (int i = role == ROLE_CAPTAIN ? 0 : 1; i < LineupSize(); ++i) {
        const StaticPlayerData* p = GetPlayer(i, false);
        if (!Filled(p)) continue;
        if (InMatch() && (IsIdInjured(p->m_PlayerId) || IsIdSentOff(p->m_PlayerId))) continue;
        int rating = GetSetPieceTakerRating(role, p);
        // best starts at 0 and the test is strict, so a rating of 0 cannot win and ties go to the
        // lower line-up place.
        if (rating > best) {
            best = rating;
            winner = p->m_PlayerId;
        }
    }
    SetSetPieceTaker(role, winner);
}

void TeamManager::ReelectTakersOf(short id) {
    for (int role = 0; role < TAKER_ROLES; ++role)
        if (GetSetPieceTaker(role) == id) ElectSetPieceTaker(role);
}

// ---------------------------------------------------------- line-up edits

void TeamManager::ReadTakers(short* out) const {
    for (int role = 0; role < TAKER_ROLES; ++role) out[role] = GetSetPieceTaker(role);
}

void TeamManager::SwapFrontEndSlots(int i, int j) {
    if (m_pTeamData == nullptr || i == j) return;
    short takers[TAKER_ROLES];
    // The ids are read before the swap, because afterwards the stored taker slots would name the
    // other player.
    ReadTakers(takers);
    short idI = m_pTeamData->m_Squad[i].m_PlayerId, idJ = m_pTeamData->m_Squad[j].m_PlayerId;
    std::swap(m_pTeamData->m_Squad[i], m_pTeamData->m_Squad[j]);
    int lineup = LineupSize();
    bool inI = i < lineup, inJ = j < lineup;
    if (inI && inJ) {
        // Both stay in the eleven, so the same players keep their roles under new slot indexes: a
        // taker moved from slot 5 to 8 is written back as 8.
        for (int role = 0; role < TAKER_ROLES; ++role) SetSetPieceTaker(role, takers[role]);
    } else if (inI != inJ) {
        short left = inI ? idI : idJ;  // the player who left the eleven
        for (int role = 0; role < TAKER_ROLES; ++role)
            if (takers[role] == left) ElectSetPieceTaker(role);
    }
}

int TeamManager::SwapIndexes(int i, int j) {
    if (i < 0 || j < 0 || i >= kSquadSize || j >= kSquadSize || i == j) return 0;
    if (!InMatch()) {
        SwapFrontEndSlots(i, j);
        return 1;
    }
    const StaticPlayerData* a = GetPlayer(i, false);
    const StaticPlayerData* b = GetPlayer(j, false);
    if (!Filled(a) || !Filled(b)) return 0;
    return SwapPlayersInMatch(a->m_PlayerId, b->m_PlayerId);
}

int TeamManager::SwapPlayers(short idA, short idB) {
    return InMatch() ? SwapPlayersInMatch(idA, idB) : SwapPlayersInFrontEnd(idA, idB);
}

int TeamManager::SwapSquadPositions(int i, int j) { return i == j ? 0 : SwapIndexes(i, j); }

int TeamManager::SwapPlayersInFrontEnd(short idA, short idB) {
    if (m_pTeamData == nullptr) return 0;
    int i = m_pTeamData->FindSlot(idA), j = m_pTeamData->FindSlot(idB);
    if (i < 0 || j < 0) return 0;
    SwapFrontEndSlots(i, j);
    return 1;
}

int TeamManager::SwapPlayersInMatch(short idA, short idB) {
    bool sentOffA = IsIdSentOff(idA), sentOffB = IsIdSentOff(idB);
    if (sentOffA && sentOffB) return 0;
    int posA = GetLineupPosition(idA), posB = GetLineupPosition(idB);
    if (posA >= 0 && posB >= 0) {
        // A sent-off player may change places within the eleven but not into slot 0, the keeper's
        // place.
        if ((posA == 0 && sentOffB) || (posB == 0 && sentOffA)) return 0;
        // Only the pointers move; the entries keep their order until CommitLineupOrder.
        std::swap(m_pLineup[posA], m_pLineup[posB]);
        m_LineupChanged = 1;
        return 1;
    }
    if (posA < 0 && posB < 0) return 0;
    // Whichever of the two is in the eleven goes off, so the order of the arguments does not
    // matter.
    short out = posA >= 0 ? idA : idB, in = posA >= 0 ? idB : idA;
    if (GetPlayerIndex(in, true) < 0) return 0;
    if (IsIdSentOff(out) || HasCompletedSubstitution(in) || HasPendingSubstitution(out) || HasPendingSubstitution(in))
        return 0;
    // Open requests use up the allowance too: with 3 allowed, 2 made and 1 pending, a further
    // request is refused.
    if (m_MadeCount + m_PendingCount >= SubstitutionsAllowed()) return 0;
    return RequestSubstitution(out, in, SUBSTITUTION_USER);
}

int TeamManager::SetLineupOrder(const std::uint8_t* order, bool inverse) {
    if (order == nullptr) return 0;
    // The order has to be a permutation of 0 to 10. It is checked in full before m_pLineup is
    // touched, so a refused order changes nothing.
    bool seen[kLineupSlots] = {};
    for (int i = 0; i < kLineupSlots; ++i) {
        if (order[i] > 10 || seen[order[i]]) return 0;
        seen[order[i]] = true;
    }
    StaticPlayerData* old[kLineupSlots];
    std::copy(std::begin(m_pLineup), std::end(m_pLineup), old);
    // With order[0] = 3, the plain form puts old place 3 into place 0 and the inverse form puts
    // old place 0 into place 3. Reading from the copy keeps a place already overwritten from being
    // read again.
    for (int i = 0; i < kLineupSlots; ++i) {
        if (inverse)
            m_pLineup[order[i]] = old[i];
        else
            m_pLineup[i] = old[order[i]];
    }
    m_LineupChanged = 1;
    return 1;
}

void TeamManager::CommitLineupOrder() {
    // Whole entries are swapped, so id, data and record stay together. For a line-up B, A over
    // entries A, B, place 0 swaps the two entries and place 1 then already matches. Places before
    // i stay settled as long as the line-up holds no player twice.
    for (int i = 0; i < kLineupSlots; ++i) {
        if (m_pLineup[i] == nullptr || m_Squad[i].m_pData == m_pLineup[i]) continue;
        for (int j = 0; j < kSquadSize; ++j)
            if (j != i && m_Squad[j].m_pData == m_pLineup[i]) {
                std::swap(m_Squad[i], m_Squad[j]);
                break;
            }
    }
    m_LineupChanged = 0;
}

// ---------------------------------------------------------------- ratings

int TeamManager::GetPositionRating(int positionCode, const StaticPlayerData* player) const {
    if (!Filled(player)) return 0;
    const StatsWeighting* weighting = StatsWeighting::GetWeighting(kWeightingRole, positionCode);
    int sum = 0;
    // A role without a weighting set weighs each stat as 1, so the rating is then the plain sum.
    // AbilityStats::kStats must not exceed StatsWeighting::kStats, the length of m_Weights.
    for (int s = 0; s < AbilityStats::kStats; ++s) sum += player->GetStat(s) * (weighting ? weighting->m_Weights[s] : 1);
    return sum;
}

float TeamManager::GetSlotRating(int slot, const StaticPlayerData* player, bool noFootFactor) const {
    float rating = float(GetPositionRating(m_Formation.GetPositionCode(slot), player));
    if (slot == 0 || noFootFactor || !Filled(player)) return rating;
    int side = m_Formation.GetSide(slot);
    // Side 0 suits foot flag 0 and side 2 suits flag 1. With a width factor of 0.5, a rating of
    // 1000 on side 0 drops to 500 for a player with flag 1.
    if ((side == 0 && player->m_PreferredFoot != 0) || (side == 2 && player->m_PreferredFoot != 1))
        return rating * m_Formation.GetWidthFactor(slot);
    return rating;
}

bool TeamManager::IsInSubstitutionRecord(short id) const {
    for (const SubstitutionRecord& record : m_Substitutions)
        if (record.m_Requested && record.Involves(id)) return true;
    return false;
}

// Searches places from to to - 1 in line-up order and returns the index with the highest score, or
// -1 when nobody qualifies. If from equals to, it returns from at once. In both of these cases
// outScore is not written.
int TeamManager::FindBestPlayerForSlot(int from, int to, int slot, int* outScore, bool positionFilter) const {
    if (from == to) return from;
    from = std::max(from, 0);
    to = std::min(to, int(kSquadSize));
    const int lineup = LineupSize(), squad = m_MatchSquadSize;
    int code;
    if (slot < lineup) {
        code = m_Formation.GetPositionCode(slot);
    } else if (slot < squad) {
        // Bench places share out the roles: with 11 in the line-up and a squad of 18, n is 2, so
        // place 11 gets code 0, 12 and 13 code 1, 14 and 15 code 7, 16 and 17 code 10.
        int n = (squad - lineup) / 3, k = slot - lineup - 1;
        code = slot == lineup ? 0 : k < n ? 1 : k < 2 * n ? 7 : 10;
    } else {
        // A reserve place is filled without rating: the first keeper, else
        // defender, else midfielder, else forward.
        static const int kOrder[4][2] = {{0, 0}, {1, 2}, {3, 4}, {5, 5}};
        for (const auto& group : kOrder)
            for (int i = std::max(slot, from); i < to; ++i) {
                const StaticPlayerData* p = GetPlayer(i, false);
                if (Filled(p) && (p->GetAbilityPosition() == group[0] || p->GetAbilityPosition() == group[1])) {
                    if (outScore != nullptr) *outScore = 0;
                    return i;
                }
            }
        // Code -1 fits no position, so the filtered pass finds nobody and the second pass decides.
        code = -1;
    }
    // A search held within the bench skips players in a requested substitution. One that ends with
    // the eleven keeps a sent-off player out of slot 0 in a match. Others check injuries and
    // suspensions, unless the target is a reserve place or m_IgnoreAvailability is set.
    const bool bench = from >= lineup && to <= squad;
    // The second pass drops the position filter and runs only when the first found nobody, so a
    // player out of position is taken only for want of a fitting one.
    for (int pass = positionFilter ? 0 : 1; pass < 2; ++pass) {
        int best = -10, winner = -1;
        for (int i = from; i < to; ++i) {
            const StaticPlayerData* p = GetPlayer(i, false);
            if (!Filled(p)) continue;
            float factor = pass == 0 ? PositionFactor(code, p->GetAbilityPosition()) : 1.0f;
            if (factor < 0.0f) continue;
            short id = p->m_PlayerId;
            if (bench) {
                if (IsInSubstitutionRecord(id)) continue;
            } else if (to == lineup) {
                if (InMatch() && slot == 0 && IsIdSentOff(id)) continue;
            } else if (slot < squad && !m_IgnoreAvailability) {
                if (IsPlayerUnavailable(id) || IsPlayerBarredForNextMatch(id)) continue;
            }
            float rating = i < lineup ? GetSlotRating(slot, p, false) : float(GetPositionRating(code, p));
            // A central midfielder rated 1000 for code 10 scores 750 in the filtered pass, so a
            // forward rated 751 beats him.
            int score = int(factor * rating);
            // A keeper in an outfield place can win only if nobody scores above 0; best starts
            // below 0 so that he still can.
            if (p->GetAbilityPosition() == POSITION_KEEPER && code != 0) score = 0;
            // Ties stay with the lower index, so a player already in the slot keeps it unless
            // another is strictly better.
            if (score > best) {
                best = score;
                winner = i;
            }
        }
        if (winner >= 0) {
            if (outScore != nullptr) *outScore = best;
            return winner;
        }
    }
    return -1;
}

// ------------------------------------------------------------ preparation

void TeamManager::AutoArrangeLineup(int limit) {
    limit = std::min(limit, int(kSquadSize));
    const int lineup = LineupSize();
    const int end = InMatch() ? lineup : m_MatchSquadSize;
    // Each slot picks from itself onward, so slots already filled are not raided for later ones,
    // and slot 0 has first choice.
    for (int i = 0; i < end; ++i) {
        int j = FindBestPlayerForSlot(i, limit, i, nullptr, true);
        if (j > i) SwapIndexes(i, j);
    }
    if (InMatch()) return;
    for (int slot = lineup; slot < m_MatchSquadSize; ++slot) {
        const StaticPlayerData* p = GetPlayer(slot, false);
        if (!Filled(p) || (!IsPlayerUnavailable(p->m_PlayerId) && !IsPlayerBarredForNextMatch(p->m_PlayerId))) continue;
        int j = FindBestPlayerForSlot(slot, limit, slot, nullptr, true);
        if (j > slot) SwapIndexes(slot, j);
    }
    // Central defenders to the central codes, wide defenders to the wide ones.
    const int defenders = m_Formation.GetLineCount(0);
    auto positionAt = [this](int i) {
        const StaticPlayerData* p = GetPlayer(i, false);
        return Filled(p) ? p->GetAbilityPosition() : -1;
    };
    // Slots 1 to defenders hold the back line, and swaps stay among them, so the eleven keeps its
    // players: a wide defender at code 1 changes places with a central defender further along.
    for (int i = 1; i <= defenders; ++i) {
        int code = m_Formation.GetPositionCode(i), position = positionAt(i);
        int wanted = -1;
        if ((code == 1 || code == 4) && position == POSITION_WIDE_DEFENDER) wanted = POSITION_CENTRAL_DEFENDER;
        if ((code == 2 || code == 3) && position == POSITION_CENTRAL_DEFENDER) wanted = POSITION_WIDE_DEFENDER;
        if (wanted < 0) continue;
        for (int k = i + 1; k <= defenders; ++k)
            if (positionAt(k) == wanted) SwapIndexes(i, k);
    }
}

void TeamManager::PickBenchPlayers() {
    int n = 0;
    for (int i = 0; i < kSquadSize; ++i)
        if (Filled(GetPlayer(i, true))) ++n;
    // n is a count used as an end index, so it covers all players only when the filled slots lie
    // in front without gaps.
    for (int j = LineupSize(); j < n; ++j) {
        int best = FindBestPlayerForSlot(j, n, j, nullptr, true);
        if (best > j) SwapIndexes(j, best);
    }
}

void TeamManager::ReplaceUnavailablePlayers() {
    const int lineup = LineupSize();
    for (int i = 0; i < m_MatchSquadSize; ++i) {
        const StaticPlayerData* p = GetPlayer(i, false);
        if (!Filled(p) || (!IsPlayerUnavailable(p->m_PlayerId) && !IsPlayerBarredForNextMatch(p->m_PlayerId))) continue;
        // A place in the eleven is refilled from bench and reserves, one on the bench from the
        // reserves alone. When the match squad takes up all of kSquadSize the reserve range is
        // empty, the search returns kSquadSize and SwapIndexes refuses that index.
        int j = FindBestPlayerForSlot(i < lineup ? lineup : m_MatchSquadSize, kSquadSize, i, nullptr, true);
        if (j >= 0 && j != i) SwapIndexes(i, j);
    }
    if (TransfersMarket::m_transfersMarketState == 0 || gpSeason->IsSimulating() || m_pTeamData == nullptr) return;
    // Available players go back to their base team slots: if the player of base slot 4 sits at 13,
    // places 4 and 13 are swapped.
    for (int i = 0; i < m_MatchSquadSize; ++i) {
        short id = gStatsDatabase.GetBaseTeamSlot(m_pTeamData->m_TeamId, i);
        int j = GetPlayerIndex(id, false);
        const StaticPlayerData* current = GetPlayer(i, false);
        if (j < 0 || j == i || (Filled(current) && current->m_PlayerId == id)) continue;
        if (IsPlayerUnavailable(id) || IsPlayerBarredForNextMatch(id)) continue;
        SwapIndexes(i, j);
    }
}

void TeamManager::ChooseStrategyFromFormation() {
    // A formation not named here leaves the strategy as it was.
    const FormationSettings& f = m_Formation;
    if (f.IsFormation(3, 5, 2) || f.IsFormation(4, 2, 4))
        SetStrategy(1);
    else if (f.IsFormation(5, 4, 1) || f.IsFormation(4, 5, 1))
        SetStrategy(3);
    else if (f.IsFormation(3, 4, 3) || f.IsFormation(4, 3, 3))
        SetStrategy(2);
    else if (f.IsFormation(5, 3, 2) || f.IsFormation(4, 4, 2))
        SetStrategy(0);
}

bool TeamManager::IsComputerControlled() const {
    // For front-end season matches outside mode 1 the list of human teams decides; otherwise the
    // team is computer controlled when no pad is assigned to its side.
    if (gIsOutGame && gMatchAdmin.IsSeasonMatch() && gMatchData.m_GameMode != 1) {
        short team = m_pTeamData != nullptr ? m_pTeamData->m_TeamId : -1;
        const std::vector<short>& humans = gpSeason->GetHumanTeamIds();
        return std::find(humans.begin(), humans.end(), team) == humans.end();
    }
    const int padTeam = m_Side == 1 ? MatchData::PAD_TEAM_AWAY : MatchData::PAD_TEAM_HOME;
    for (int pad = 0; pad < MatchData::kPads; ++pad)
        if (gMatchData.GetPadTeam(pad) == padTeam) return false;
    return true;
}

void TeamManager::RefreshRating() {
    // m_MatchSquadSize bounds the loops of the other preparation steps, so this has to run before
    // them.
    m_MatchSquadSize = std::clamp<int>(gMatchData.m_MatchSquadSize, 0, kSquadSize);
    m_Rating = m_pTeamData != nullptr ? gStatsDatabase.GetTeamRating(m_pTeamData->m_TeamId) : 0;
}

void TeamManager::PrepareForMatch(bool fixLineup) {
    RefreshRating();
    const int mode = gMatchData.m_GameMode;
    const bool computer = IsComputerControlled();
    const bool marketRunning = TransfersMarket::m_transfersMarketState != 0 && !gpSeason->IsSimulating();
    if (mode == 2 || mode == 3) {
        if (!m_ForNextSeasonMatch && m_pTeamData != nullptr)
            gSeasonStatistics.ReportAvailablePlayers(m_pTeamData->m_TeamId, gMatchAdmin.m_CompetitionId, CountAvailable());
        if (computer) {
            // With the market running, the order is only repaired and drawn back to the base team;
            // otherwise the whole squad is arranged afresh.
            if (marketRunning)
                ReplaceUnavailablePlayers();
            else
                AutoArrangeLineup(kSquadSize);
            ChooseStrategyFromFormation();
        } else if (!m_ForNextSeasonMatch && !m_IgnoreAvailability && fixLineup) {
            const int padTeam = m_Side == 1 ? MatchData::PAD_TEAM_AWAY : MatchData::PAD_TEAM_HOME;
            // A human season team can be without a pad, since the human team list decided control.
            // Only then is its line-up repaired; with a pad it is left as set.
            bool padded = false;
            for (int pad = 0; pad < MatchData::kPads; ++pad) padded |= gMatchData.GetPadTeam(pad) == padTeam;
            if (!padded) ReplaceUnavailablePlayers();
        }
    } else if (mode == 1) {
        if (computer) ReplaceUnavailablePlayers();
        // The squad shrinks before the bench is picked: a size of 18 with 16 available becomes 16.
        m_MatchSquadSize = std::min(m_MatchSquadSize, CountAvailable());
        PickBenchPlayers();
    }
}

// Control is not asked for here, so a human team's unavailable players are replaced too.
void TeamManager::PrepareForSimulation() {
    RefreshRating();
    if (m_pTeamData != nullptr)
        gSeasonStatistics.ReportAvailablePlayers(m_pTeamData->m_TeamId, gMatchAdmin.m_CompetitionId, CountAvailable());
    ReplaceUnavailablePlayers();
}

void TeamManager::PrepareForTransfers() {
    RefreshRating();
    // With the flag set, FindBestPlayerForSlot skips its injury and suspension checks. Reset
    // clears it.
    m_IgnoreAvailability = 1;
}

void TeamManager::PlaceTransferredPlayer(short id) {
    if (m_pTeamData == nullptr) return;
    int at = m_pTeamData->FindSlot(id);
    if (at < 0) return;
    int last = -1;
    for (int i = 0; i < kSquadSize; ++i)
        if (!m_pTeamData->m_Squad[i].IsEmpty()) last = i;
    const int lineup = LineupSize();
    if (gStatsDatabase.IsClubTeam(m_pTeamData->m_TeamId)) {
        // Each turn puts the best player from further back into slot at, and the transferred
        // player takes his place. With 11 in the line-up and a squad of 18, he may go from 4 to 13
        // on the bench, then to 20 among the reserves, where start becomes -1 and the loop ends.
        for (;;) {
            int start = at < lineup ? lineup : at < m_MatchSquadSize ? m_MatchSquadSize : -1;
            if (start < 0 || start > last) break;
            int j = FindBestPlayerForSlot(start, last + 1, at, nullptr, true);
            if (j < 0 || j == at || !SwapIndexes(at, j)) break;
            at = j;
        }
    } else if (last != at) {
        SwapIndexes(at, last);
    }
    // Runs after the swaps, so that the saved line-up holds the final order.
    m_pTeamData->SaveLineupToCustomisationBuffer();
    gStatsDatabase.ApplyCustomisationsForQuickerSimulation();
}
