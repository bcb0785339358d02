/*
 * Keeps the match records in one fixed table and answers who won a match or a tie. Create hands
 * out records in sequence and a match's id is its index, so ids hold until ClearAll rewinds the
 * table. Legs and replays are joined through a single link field per record, which GetWinner
 * follows forward to the match that decides.
 */
#include "gamedata/records/Match.h"

#include "gamedata/records/SeasonAdmin.h"

#include <cstdio>
#include <cstring>

MatchTable gAllMatches;

// Ids at or past the used count give null, so callers can pass one that names no record.
Match* MatchTable::Get(unsigned id) {
    if (id >= GetUsedCount()) return nullptr;
    return &m_Records[id];
}

const Match* MatchTable::Get(unsigned id) const {
    if (id >= GetUsedCount()) return nullptr;
    return &m_Records[id];
}

void MatchTable::ClearAll() {
    for (Match* m = m_Records; m < m_pNextFree; ++m) m->Clear();
    m_pNextFree = m_Records;
}

// Returns null when the table is full, so the result needs a check before use.
Match* Match::Create(unsigned day, unsigned home, unsigned away, unsigned competition, unsigned round,
                     unsigned group) {
    if (gAllMatches.GetUsedCount() >= unsigned(MatchTable::kMaxMatches)) {
        std::fprintf(stderr, "career: the match table is full; the fixture %u-%u of competition %u is left out\n",
                     home, away, competition);
        return nullptr;
    }
    Match* m = gAllMatches.m_pNextFree++;
    std::memset(m->m_Bytes, 0, sizeof m->m_Bytes);
    m->SetCompetitionId(competition);
    m->SetRoundIndex(round);
    m->SetDayIndex(day);
    m->SetGroup(group);
    m->SetHomeTeamId(home);
    m->SetAwayTeamId(away);
    // The zeroed link would name match 0, so it has to be set to no match explicitly.
    m->SetBits(8, 0, 11, kNoMatch);
    return m;
}

// Resets the fields but leaves m_pNextFree alone, so the id stays taken. Day 511 is the
// scheduler's kNoDay.
void Match::Clear() {
    SetCompetitionId(255);
    SetRoundIndex(31);
    SetDayIndex(511);
    SetGroup(31);
    SetHomeTeamId(1023);
    SetAwayTeamId(32767);
    SetBits(8, 0, 11, kNoMatch);
    SetBits(2, 13, 3, 0);   // penalties, replay, replayed
    SetBits(6, 10, 4, 0);   // leg, extra time, spare bit 13
    SetPlayed(false);
    SetSimulated(false);
}

// Works only for records inside gAllMatches; a copy held elsewhere has no id.
unsigned Match::GetId() const { return unsigned(this - gAllMatches.m_Records); }

// Legs and replays share these 11 link bits, so a later link of either kind overwrites the earlier
// one. Each call writes one side only; the partner needs its own.
void Match::SetLegLink(unsigned linked, unsigned leg) {
    SetBits(8, 0, 11, linked);
    SetBits(6, 10, 2, leg);
}

void Match::SetReplayedBy(unsigned replay) {
    SetBits(2, 15, 1, 1);
    SetBits(8, 0, 11, replay);
}

void Match::SetReplayOf(unsigned drawn) {
    SetBits(2, 14, 1, 1);
    SetBits(8, 0, 11, drawn);
}

void Match::SetShootoutScore(unsigned home, unsigned away) {
    // Each score has one byte, so larger values are capped at 255 instead of wrapping.
    m_Bytes[11] = std::uint8_t(home > 255 ? 255 : home);
    m_Bytes[10] = std::uint8_t(away > 255 ? 255 : away);
    SetBits(2, 13, 1, 1);
}

const Match* Match::Linked() const {
    const unsigned link = GetLink();
    // The range test keeps the pointer inside m_Records.
    if (link == kNoMatch || link >= unsigned(MatchTable::kMaxMatches)) return nullptr;
    return &gAllMatches.m_Records[link];
}

bool Match::IsLaterLeg() const {
    const Match* other = Linked();
    return other != nullptr && other->GetLeg() < GetLeg();
}

// Does not look at whether the match was played, so callers test that themselves.
bool Match::IsDrawn() const { return GetHomeGoals() == GetAwayGoals() && !IsPenalties(); }

// Judges this match alone, ignoring links. A level score without a shootout names the away team,
// so a draw must be ruled out first.
unsigned Match::GetIndividualLegWinner() const {
    if (IsPenalties()) return GetHomeShootoutGoals() > GetAwayShootoutGoals() ? GetHomeTeamId() : GetAwayTeamId();
    return GetHomeGoals() > GetAwayGoals() ? GetHomeTeamId() : GetAwayTeamId();
}

unsigned Match::GetWinner() const {
    // A chain of links is at most the table long; a damaged chain that
    // loops ends at the match where it turned back.
    const Match* m = this;
    for (int guard = 0; guard <= MatchTable::kMaxMatches; ++guard) {
        // A shootout settles the tie wherever the walk meets it, before any link is followed.
        if (m->IsPenalties()) return m->GetHomeShootoutGoals() > m->GetAwayShootoutGoals() ? m->GetHomeTeamId()
                                                                                           : m->GetAwayTeamId();
        const Match* linked = m->Linked();
        if (m->IsReplayed() && linked != nullptr) {
            m = linked;
            continue;
        }
        if (m->GetLeg() != 0) {
            // Moves only towards the higher leg: leg 1 passes on to leg 2, and leg 2 stops there
            // and decides.
            if (linked != nullptr && m->GetLeg() < linked->GetLeg()) {
                m = linked;
                continue;
            }
            return m->IsAwayWinner() ? m->GetAwayTeamId() : m->GetHomeTeamId();
        }
        return m->GetHomeGoals() > m->GetAwayGoals() ? m->GetHomeTeamId() : m->GetAwayTeamId();
    }
    return m->GetAwayTeamId();
}

// Meaningful once real teams are set, as fixtures may hold slot numbers before that.
bool Match::InvolvesHumanTeam() const {
    return gpSeason->IsHumanTeam(short(GetHomeTeamId())) || gpSeason->IsHumanTeam(short(GetAwayTeamId()));
}
