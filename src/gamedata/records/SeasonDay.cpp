// The day cycle's queries and bookkeeping: today's human matches, the day's
// simulated-team counts and their packed form, the release of the season's
// heap-held data before a match on the pitch, and the two mid-season
// retirement events.
#include "foundation/MathUtil.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"

#include <algorithm>

std::int32_t gSeasonStressTest = 0;

namespace {

bool IsUnplayedHumanMatch(unsigned id) {
    const Match* m = gAllMatches.Get(id);
    return m != nullptr && !m->IsPlayed() && m->InvolvesHumanTeam();
}

}  // namespace

bool SeasonAdmin::IsLastDayOfSeason() const {
    return GetTodayIndex() == 364 + (m_CurrentDate.PrecedingYearHasLeapDay() ? 1 : 0);
}

bool SeasonAdmin::HasUnplayedHumanMatchToday() const { return GetNextHumanMatchId() != Match::kNoMatch; }

bool SeasonAdmin::HasUnplayedHumanMatchTodayOutside(const std::set<std::uint16_t>& simulate) const {
    const int today = GetTodayIndex();
    if (today < 0 || today >= kDays) return false;
    for (std::uint16_t id : m_DayMatchIds[today])
        if (IsUnplayedHumanMatch(id) && simulate.count(id) == 0) return true;
    return false;
}

unsigned SeasonAdmin::GetNextHumanMatchId() const {
    const int today = GetTodayIndex();
    if (today < 0 || today >= kDays) return Match::kNoMatch;
    for (std::uint16_t id : m_DayMatchIds[today])
        if (IsUnplayedHumanMatch(id)) return id;
    return Match::kNoMatch;
}

std::int32_t SeasonAdmin::GetPreviousHumanMatchId() const {
    const int today = std::min(GetTodayIndex(), kDays - 1);
    for (int day = today; day >= 0; --day) {
        const std::vector<std::uint16_t>& list = m_DayMatchIds[day];
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const Match* m = gAllMatches.Get(*it);
            if (m != nullptr && m->IsPlayed() && m->InvolvesHumanTeam()) return std::int32_t(*it);
        }
    }
    return -1;
}

void SeasonAdmin::CountTeamPlayedToday(unsigned team) {
    if (m_pTeamsPlayedToday == nullptr) m_pTeamsPlayedToday = new std::map<std::uint16_t, std::uint8_t>;
    std::uint8_t& count = (*m_pTeamsPlayedToday)[std::uint16_t(team)];
    if (count < 255) ++count;
}

unsigned SeasonAdmin::GetTeamPlayedTodayCount(unsigned team) const {
    if (m_pTeamsPlayedToday == nullptr) return 0;
    const auto it = m_pTeamsPlayedToday->find(std::uint16_t(team));
    return it == m_pTeamsPlayedToday->end() ? 0 : it->second;
}

void SeasonAdmin::DeleteTeamsPlayedToday() {
    delete m_pTeamsPlayedToday;
    m_pTeamsPlayedToday = nullptr;
}

void SeasonAdmin::PackTeamsPlayedToday() {
    const int kSlots = int(std::size(m_PackedTeamsPlayedToday));
    if (m_pTeamsPlayedToday == nullptr) {
        m_PackedTeamsPlayedToday[0] = kNoTeam;
        return;
    }
    // In the league career the first slot says player 1's team played, so
    // the day's update still runs after its match on the pitch.
    if (gSeason.m_Mode == 1) m_PackedTeamsPlayedToday[0] = std::uint16_t(GetFirstHumanTeamId());
    int used = 1;
    for (const auto& entry : *m_pTeamsPlayedToday) {
        if (used >= kSlots) break;
        m_PackedTeamsPlayedToday[used++] = entry.first;
    }
    if (used < kSlots) m_PackedTeamsPlayedToday[used] = kNoTeam;
    DeleteTeamsPlayedToday();
}

void SeasonAdmin::UnpackTeamsPlayedToday() {
    if (m_PackedTeamsPlayedToday[0] != kNoTeam) {
        if (m_pTeamsPlayedToday == nullptr) m_pTeamsPlayedToday = new std::map<std::uint16_t, std::uint8_t>;
        for (std::uint16_t team : m_PackedTeamsPlayedToday) {
            if (team == kNoTeam) break;
            (*m_pTeamsPlayedToday)[team] = 1;
        }
    }
    std::fill(std::begin(m_PackedTeamsPlayedToday), std::end(m_PackedTeamsPlayedToday), kNoTeam);
}

void SeasonAdmin::PrepareForInGame() {
    for (unsigned i = 0; i < m_NumRounds; ++i) m_RoundPool[i].FreeMatches();
    for (Competition* c : m_Competitions)
        if (c->IsHumanComp()) {
            CompHuman& h = static_cast<CompHuman&>(*c);
            for (unsigned r = 0; r < h.GetNumRounds(); ++r) h.GetRound(r)->FreeMatches();
        }
    m_OtherMatchIds = {};
    for (auto& day : m_DayMatchIds) day = {};
    m_ExclusiveDateComps.clear();
    delete m_pRoundStartDays;
    delete m_pRoundStartTeamMoves;
    m_pRoundStartDays = m_pRoundStartTeamMoves = nullptr;
    for (Competition* c : m_Competitions) c->DeleteDescription();
    m_Competitions = {};
}

void SeasonAdmin::PickRetirementDays() {
    std::vector<std::uint16_t> matches = GetAllHumanMatches();
    // Before the human clubs' rounds start their fixtures name slots, not
    // clubs: the matches of the competitions they play in stand for theirs.
    if (matches.empty())
        for (const Competition* c : m_Competitions)
            if (c->IsHumanComp() && c->HasHumanTeam()) static_cast<const CompHuman*>(c)->GetAllMatches(matches);
    if (matches.empty()) return;
    int first = 511, last = 0;
    for (std::uint16_t id : matches)
        if (const Match* m = gAllMatches.Get(id)) {
            first = std::min(first, int(m->GetDayIndex()));
            last = std::max(last, int(m->GetDayIndex()));
        }
    for (int i = 0; i < 2; ++i) {
        int day = 0;
        // A season whose human matches all fall on one or two days has only
        // one day to give; the draw then stops instead of waiting forever.
        for (int tries = 0; tries < 64; ++tries) {
            day = first + int(MathUtil::IntFastRand(std::uint32_t(std::max(last - first, 0)))) - 1;
            if (i == 0 || day != m_RetirementDays[0]) break;
        }
        m_RetirementDays[i] = day;
    }
}

void SeasonAdmin::ClearPlayersToRetire() {
    m_PlayersToRetire[0] = m_PlayersToRetire[1] = 0xffff;
    PickRetirementDays();
}

void SeasonAdmin::AddPlayerToRetire(unsigned player) {
    for (std::uint16_t& slot : m_PlayersToRetire)
        if (slot == 0xffff) {
            slot = std::uint16_t(player);
            return;
        }
}

bool SeasonAdmin::IsPlayerToRetire(unsigned player) const {
    return m_PlayersToRetire[0] == player || m_PlayersToRetire[1] == player;
}
