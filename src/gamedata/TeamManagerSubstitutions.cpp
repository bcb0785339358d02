// The substitutions of a team during a match, and its answers to the match
// engine's injuries and dismissals.
#include "gamedata/TeamManager.h"

#include "gamedata/records/PlayerMatchStats.h"
#include "foundation/MathUtil.h"
#include "foundation/OutGame.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"
#include "gamedata/TeamMatchLink.h"
#include "gamedata/TeamPresentationLink.h"
#include "platform/kernel/Kernel.h"

#include <utility>

namespace {

bool IsNetworkMatch() { return gMatchData.m_NetworkGame != 0; }
// This console serves the network match.
bool IsServing() { return IsNetworkMatch() && gMatchData.m_NetworkFlags[0] != 0; }
bool RunsMatchLogic() { return gMatchData.m_NetworkFlags[1] != 0; }

int ClockMinutes() {
    int minutes = 0, seconds = 0;
    TeamMatchLink::GetClockMinutesSeconds(minutes, seconds);
    return minutes;
}

}  // namespace

// Compares addresses, so only a record inside this team's own array, and below the number allowed
// in the match, passes. With three allowed, the fourth and fifth records are refused although the
// array holds them.
bool TeamManager::IsUsable(const SubstitutionRecord* record) const {
    return record >= m_Substitutions && record < m_Substitutions + SubstitutionsAllowed();
}

// Pending and applied changes both use up the allowance. RequestSubstitution stops at the limit,
// so a test for inequality is enough while the allowance stays the same.
bool TeamManager::CanMakeSubstitution() const { return m_PendingCount + m_MadeCount != SubstitutionsAllowed(); }

// Matches the player on either side of a change. Without pendingOnly an applied change is found as
// well, because m_Requested stays 1 after application. The pointer leads into m_Substitutions, as
// CancelSubstitution requires.
SubstitutionRecord* TeamManager::FindSubstitution(short id, bool pendingOnly) {
    for (SubstitutionRecord& record : m_Substitutions)
        if (record.m_Requested && record.Involves(id) && (!pendingOnly || record.m_Pending)) return &record;
    return nullptr;
}

bool TeamManager::HasPendingSubstitution(short id) const {
    for (const SubstitutionRecord& record : m_Substitutions)
        if (record.m_Requested && record.m_Pending && record.Involves(id)) return true;
    return false;
}

bool TeamManager::HasCompletedSubstitution(short id) const {
    for (const SubstitutionRecord& record : m_Substitutions)
        if (record.m_Requested && !record.m_Pending && record.Involves(id)) return true;
    return false;
}

std::vector<SubstitutionRecord*> TeamManager::GetPendingSubstitutions() {
    std::vector<SubstitutionRecord*> out;
    for (SubstitutionRecord& record : m_Substitutions)
        if (record.m_Requested && record.m_Pending) out.push_back(&record);
    return out;
}

std::vector<SubstitutionRecord*> TeamManager::GetRequestedSubstitutions() {
    std::vector<SubstitutionRecord*> out;
    for (SubstitutionRecord& record : m_Substitutions)
        if (record.m_Requested) out.push_back(&record);
    return out;
}

// Only books the change: the pitch and the squad lists stay as they are until ExecuteSubstitutions
// and ApplySubstitutions run. Returns 1 when booked and 0 when refused.
int TeamManager::RequestSubstitution(short offId, short onId, int reason) {
    const int allowed = SubstitutionsAllowed();
    if (m_MadeCount + m_PendingCount >= allowed) return 0;
    // A player named in an applied change cannot come on, so one who was taken off stays off. One
    // who came on may still be taken off later, since offId is tested for pending changes only.
    if (IsIdSentOff(offId) || HasPendingSubstitution(offId) || HasCompletedSubstitution(onId)) return 0;
    // Both players must be named for this match.
    if (offId == onId || GetPlayerIndex(offId, true) < 0 || GetPlayerIndex(onId, true) < 0) return 0;
    // Takes the first free record, so records are not in order of request. With 0, 1 and 2 booked
    // and 1 cancelled, the next request goes into 1.
    for (int i = 0; i < allowed; ++i) {
        SubstitutionRecord& record = m_Substitutions[i];
        if (record.m_Requested) continue;
        record.m_Requested = 1;
        record.m_Pending = 1;
        record.m_OffId = offId;
        record.m_OnId = onId;
        record.m_RequestMinute = ClockMinutes();
        record.m_Reason = reason;
        ++m_PendingCount;
        return 1;
    }
    return 0;
}

// The result is the number of changes still pending, or a code: 24 for a pointer outside the
// usable records, 0x7fff for a change already applied. 0 can mean an empty record, no allowance,
// or that the last pending change was just cancelled.
int TeamManager::CancelSubstitution(SubstitutionRecord* record) {
    if (SubstitutionsAllowed() == 0) return 0;
    if (!IsUsable(record)) return 24;
    if (!record->m_Requested) return 0;
    if (!record->m_Pending) return 0x7fff;
    record->Empty();
    --m_PendingCount;
    return m_PendingCount;
}

// Returns 1 when a further request fits, if need be by giving up a pending change; applied ones
// cannot be undone. With three allowed, one made and two pending for players at 40 and 65 energy,
// the change for the player at 40 is cancelled.
int TeamManager::MakeRoomForSubstitution() {
    const int allowed = SubstitutionsAllowed();
    if (m_MadeCount >= allowed) return 0;
    if (m_PendingCount + m_MadeCount < allowed) return 1;
    SubstitutionRecord* tired = nullptr;
    float least = 0.0f;
    for (int i = 0; i < allowed; ++i) {
        SubstitutionRecord& record = m_Substitutions[i];
        if (!record.m_Requested || !record.m_Pending) continue;
        float energy = TeamMatchLink::GetPlayerEnergy(m_Side, record.m_OffId) * 100.0f;
        if (tired == nullptr || energy < least) {
            tired = &record;
            least = energy;
        }
    }
    if (tired != nullptr) CancelSubstitution(tired);
    return 1;
}

void TeamManager::ClearPendingSubstitutions() {
    for (SubstitutionRecord& record : m_Substitutions)
        if (record.m_Requested && record.m_Pending) {
            record.Empty();
            // The counter is unsigned, so lowering it from 0 would wrap to 255 and block further
            // requests.
            if (m_PendingCount > 0) --m_PendingCount;
        }
}

// Brings the squad, the line-up, the takers and the counters up to date for the pending changes.
// The exchange on the pitch is made by ExecuteSubstitutions.
void TeamManager::ApplySubstitutions() {
    const int pendingBefore = m_PendingCount;
    const int allowed = SubstitutionsAllowed();
    for (int i = 0; i < allowed; ++i) {
        SubstitutionRecord& record = m_Substitutions[i];
        if (!record.m_Requested || !record.m_Pending) continue;
        const int position = GetLineupPosition(record.m_OffId);
        const int offIndex = GetPlayerIndex(record.m_OffId, true);
        const int onIndex = GetPlayerIndex(record.m_OnId, true);
        // Must come before the squad exchange below: until then onIndex still holds the incoming
        // player, afterwards it holds the one who left.
        if (position >= 0 && onIndex >= 0) m_pLineup[position] = m_Squad[onIndex].m_pData;
        // The incoming player takes over the squad index of the one going off. For indexes 4 and
        // 14, the new man is then at 4 and the old one at 14, so the players on the pitch stay at
        // the front of the squad.
        if (offIndex >= 0 && onIndex >= 0) std::swap(m_Squad[offIndex], m_Squad[onIndex]);
        ReelectTakersOf(record.m_OffId);
        ReelectTakersOf(record.m_OnId);
        // The change moves from pending to made. m_PendingCount is not lowered here but set to 0
        // after the loop, once the whole batch is done.
        ++m_MadeCount;
        record.m_Pending = 0;
        record.m_AppliedMinute = ClockMinutes();
        if (IsServing())
            if (NetworkMatchLink::Session* manager = NetworkMatchLink::GetSession())
                manager->RefreshEntityFromSnapshot(manager->FindPlayerEntity(m_Side, record.m_OnId));
    }
    if (pendingBefore != 0) {
        // Slots count the pending changes and are not record indexes: with records 0 and 2
        // pending, slots 0 and 1 are detached.
        for (int k = 0; k < pendingBefore; ++k) TeamPresentationLink::DetachSubstitutePerson(m_Side, k);
        TeamPresentationLink::ResetReplayRecord();
        if (!IsNetworkMatch() || IsServing()) TeamPresentationLink::UpdateCaptainArmband(m_Side);
    }
    m_PendingCount = 0;
    TeamMatchLink::RefreshTeamLineup(m_Side);
}

// Must run before ApplySubstitutions, which clears the pending flags this loop looks for. It
// changes no record, so a second call before the changes are applied would send the same exchanges
// again.
void TeamManager::ExecuteSubstitutions() {
    for (int i = 0; i < SubstitutionsAllowed(); ++i) {
        const SubstitutionRecord& record = m_Substitutions[i];
        if (!record.m_Requested || !record.m_Pending) continue;
        // The reason is tested too, because after a keeper's dismissal the player going off was
        // chosen from the outfield slots while the one coming on is a goalkeeper.
        const bool goalkeeper = GetPlayerIndex(record.m_OffId, true) == 0 || record.m_Reason == SUBSTITUTION_KEEPER;
        // The running index is passed before it is raised, so the first exchange gets 0. It goes
        // on across calls and is not restarted for each batch.
        TeamMatchLink::ReplaceSubstitutedPlayer(m_Side, record.m_OffId, record.m_OnId, m_ExecutedCount, goalkeeper);
        ++m_ExecutedCount;
    }
}

// The starters come from the team sheet, because m_Squad has already been reordered by applied
// changes. Both players of each applied change are added, and the set drops repeats: eleven
// starters and two changes that bring on new men give 13 ids.
std::set<short> TeamManager::GetPlayersWhoPlayed() const {
    std::set<short> played;
    if (m_pTeamData != nullptr)
        for (int i = 0; i < LineupSize(); ++i)
            if (!m_pTeamData->m_Squad[i].IsEmpty()) played.insert(m_pTeamData->m_Squad[i].m_PlayerId);
    for (const SubstitutionRecord& record : m_Substitutions)
        if (record.m_Requested && !record.m_Pending) {
            played.insert(record.m_OffId);
            played.insert(record.m_OnId);
        }
    return played;
}

int TeamManager::ChoosePlayerToTakeOff(int from, int to) const {
    int chosen = -1;
    float lowest = 0.0f;
    for (int i = from; i < to; ++i) {
        const StaticPlayerData* p = GetPlayer(i, false);
        // A player already named in a substitution record is passed over, so that he is not
        // offered for a second change.
        if (p == nullptr || p->IsEmpty() || IsInSubstitutionRecord(p->m_PlayerId)) continue;
        if (IsPlayerUnavailable(p->m_PlayerId)) return i;
        if (IsPlayerBarredForNextMatch(p->m_PlayerId) || IsIdSentOff(p->m_PlayerId)) continue;
        float mean = GetSlotRating(i, p, false) * (TeamMatchLink::GetPlayerEnergy(m_Side, p->m_PlayerId) * 100.0f);
        const PlayerMatchStats* record = GetPlayerData(p->m_PlayerId);
        if (record != nullptr && record->GetStatByType(PlayerMatchStats::STAT_YELLOW_CARDS) == 1) mean *= 1.05f;
        float sample = MathUtil::NormalRand(mean, 1.0f);
        if (chosen < 0 || sample < lowest) {
            chosen = i;
            lowest = sample;
        }
    }
    return chosen;
}

void TeamManager::OnPlayerInjured(short id) {
    // The count is kept for human and network teams too, so it comes before the early return. It
    // is held to four bits: 15 is followed by 0.
    if (PlayerMatchStats* record = GetPlayerData(id))
        record->SetStatByType(PlayerMatchStats::STAT_INJURY,
                              (record->GetStatByType(PlayerMatchStats::STAT_INJURY) + 1) & 0xf);
    if (IsNetworkMatch() || !IsComputerControlled()) return;
    for (const SubstitutionRecord& record : m_Substitutions)
        if (record.m_Requested && record.m_Pending && record.m_OffId == id) return;
    if (m_MadeCount >= SubstitutionsAllowed() || !MakeRoomForSubstitution()) return;
    const int slot = GetPlayerIndex(id, false);
    if (slot < 0) return;
    // The bench is the part of the match squad behind the players on the pitch. The position
    // filter is on, so the injured man's slot may find no replacement, and then no change is
    // requested.
    const int bench = FindBestPlayerForSlot(LineupSize(), m_MatchSquadSize, slot, nullptr, true);
    if (bench >= 0) RequestSubstitution(id, GetPlayer(bench, false)->m_PlayerId, SUBSTITUTION_INJURY);
}

void TeamManager::SendSwap(short idA, short idB) const {
    const std::uint32_t packed = NetworkMatchLink::PackPair(idA, idB);
    // Written low byte first by shifts, so the message does not depend on the machine's byte
    // order: 0x12345678 is sent as 78 56 34 12.
    const std::uint8_t data[4] = {std::uint8_t(packed), std::uint8_t(packed >> 8), std::uint8_t(packed >> 16),
                                  std::uint8_t(packed >> 24)};
    NetworkMatchLink::SendTeamChange(m_Side, NetworkMatchLink::kKindSubstitutions, NetworkMatchLink::kSubsAdd, data,
                                     sizeof data);
}

// Cancels the player's pending changes, fills the goal if he was the keeper, then renews the
// takers and may cover a weakened line. The order matters, as each step works on the line-up left
// by the one before.
void TeamManager::OnPlayerSentOff(short id) {
    const int index = GetPlayerIndex(id, true);
    if (index < 0) {
        kvoPrintf("TeamManager::OnPlayerSentOff: player %d is not in the squad\n", id);
        return;
    }
    const bool network = IsNetworkMatch(), serving = IsServing();
    const int lineup = LineupSize();
    short earlier[TAKER_ROLES];
    // Read before anything changes, so that the takers sent at the end can be compared with the
    // earlier ones.
    if (serving) NetworkMatchLink::GetSetPieceTakers(m_Side, earlier);
    // Applied changes are left alone, since CancelSubstitution refuses them. A substitute who is
    // sent off therefore still counts as a change made.
    for (SubstitutionRecord& record : m_Substitutions)
        if (record.m_Requested && record.Involves(id)) CancelSubstitution(&record);
    if (!gIsOutGame && m_LineupChanged && index < lineup) {
        const int position = GetLineupPosition(id);
        // In a reordered line-up the player is put back at the slot equal to his squad index, so
        // both orders agree on him. At squad index 5 and position 8, slots 5 and 8 are exchanged.
        if (position >= 0 && position != index) std::swap(m_pLineup[position], m_pLineup[index]);
    }
    if (index == 0 && (!network || serving)) {
        m_DismissedKeeperId = id;
        // A human team, and either team of a network match, only gets an outfield player moved
        // into goal here. The computer's team first tries to bring on its reserve keeper.
        if (!IsComputerControlled() || network) {
            const int k = ChoosePlayerToTakeOff(1, lineup);
            if (k >= 0) {
                const short keeper = GetPlayer(k, false)->m_PlayerId;
                if (SwapPlayers(keeper, id) && serving) SendSwap(keeper, id);
            }
        } else {
            bool replaced = false;
            if (MakeRoomForSubstitution()) {
                const int k = ChoosePlayerToTakeOff(1, lineup);
                const int bench = FindBestPlayerForSlot(lineup, m_MatchSquadSize, 0, nullptr, false);
                const StaticPlayerData* reserve = bench >= 0 ? GetPlayer(bench, false) : nullptr;
                // The bench search ran without the position filter and may return an outfield
                // player, so the ability position is checked here.
                if (k >= 0 && reserve != nullptr && reserve->GetAbilityPosition() == 0) {
                    // The id is read before the swap, because afterwards index k belongs to the
                    // dismissed keeper. The player given up stands in goal until the reserve takes
                    // his place.
                    const short sacrificed = GetPlayer(k, false)->m_PlayerId;
                    SwapIndexes(k, 0);
                    replaced = RequestSubstitution(sacrificed, reserve->m_PlayerId, SUBSTITUTION_KEEPER) != 0;
                }
            }
            if (!replaced) {
                const int best = FindBestPlayerForSlot(0, lineup, 0, nullptr, true);
                // -1 means nobody was found and 0 means the best is already in goal, so only a
                // higher index needs a swap.
                if (best > 0) SwapIndexes(best, 0);
            }
        }
    }
    if (RunsMatchLogic()) ReelectTakersOf(id);
    if (serving) NetworkMatchLink::SendSetPieceTakerChanges(m_Side, earlier);
    if (!network && IsComputerControlled() && gMatchData.m_GameMode != 4) CoverDismissedLine();
}

// Gives up a midfielder to refill a defence or attack thinned by a dismissal. Men are counted by
// ability position, not by the slot they fill, leaving out the injured and the sent off. Nothing
// is done when the midfield is short itself.
void TeamManager::CoverDismissedLine() {
    const int lineup = LineupSize();
    const int d = m_Formation.GetLineCount(0), m = m_Formation.GetLineCount(1), a = m_Formation.GetLineCount(2);
    int defenders = 0, midfielders = 0, forwards = 0;
    for (int i = 0; i < lineup; ++i) {
        const StaticPlayerData* p = GetPlayer(i, false);
        if (p == nullptr || p->IsEmpty() || IsIdInjured(p->m_PlayerId) || IsIdSentOff(p->m_PlayerId)) continue;
        int position = p->GetAbilityPosition();
        if (position == 1 || position == 2) ++defenders;
        if (position == 3 || position == 4) ++midfielders;
        if (position == 5) ++forwards;
    }
    const bool defenceShort = defenders <= 2;
    const bool midfieldShort = (m >= 3 && midfielders <= 2) || (m == 2 && midfielders <= 1);
    const bool attackShort = (a == 2 && forwards < 2 && midfielders == 5) || (a == 1 && forwards == 0);
    int first, last;
    if (defenceShort && !midfieldShort) {
        first = 1;
        last = d;
    } else if (attackShort && !defenceShort && !midfieldShort) {
        // Slot 0 is the keeper, followed by defence, midfield and attack. With 4-4-2 the defence
        // is 1 to 4, the midfield 5 to 8 and the attack 9 to 10.
        first = d + m + 1;
        last = 10;
    } else {
        return;
    }
    for (int slot = first; slot <= last && slot < lineup; ++slot) {
        const StaticPlayerData* p = GetPlayer(slot, false);
        if (p == nullptr || p->IsEmpty() || !IsIdSentOff(p->m_PlayerId)) continue;
        // The end is exclusive: with 4-4-2 this asks for slots 5 to 8.
        const int k = ChoosePlayerToTakeOff(d + 1, d + m + 1);
        if (k < 0) return;
        const short sacrificed = GetPlayer(k, false)->m_PlayerId;
        // The midfielder moves into the gap and the dismissed man into the midfield slot. The
        // bench is then searched for the gap's slot, and the man found replaces the midfielder; if
        // none is found, the midfielder stays there. Only the first gap is treated.
        SwapIndexes(k, slot);
        const int bench = FindBestPlayerForSlot(lineup, m_MatchSquadSize, slot, nullptr, true);
        if (bench >= 0) RequestSubstitution(sacrificed, GetPlayer(bench, false)->m_PlayerId, SUBSTITUTION_LINE_SHORT);
        return;
    }
}
