/*
 * Answers the commentary rules' questions by reading the match's global objects at the moment of
 * the call. Many player queries go through Record or Player, which reject a bad side or a negative
 * id before a team manager is reached. The clock, the season link and the crowd's fill come from
 * replaceable function pointers, with a fallback when none is set. Failure values differ, so
 * callers must know them: some queries give -1 without data, others 0. RememberPlayer and
 * IsNewPlayer share one small memory that lasts until it is reset.
 */
#include "sound/commentary/CommentaryContext.h"

#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/Stadiums.h"
#include "gamedata/TeamManager.h"
#include "gamedata/X5GameSettings.h"
#include "gamedata/records/PlayerMatchStats.h"
#include "match/MatchQuery.h"
#include "sound/commentary/SpeechBank.h"

#include <cmath>

namespace {

SeasonLink s_Season;
Commentary::TimeSource s_Time = nullptr;
Commentary::MinuteSource s_Minute = nullptr;
CrowdLink::FillSource s_Fill = nullptr;

// The two slots hold the ids remembered last, and index names the slot written next, which is the
// older of the two. -1 marks an empty place.
struct PlayerMemory {
    int slot[2] = {-1, -1};
    int last = -1;
    int index = 0;
} s_Memory;

bool IsSide(int side) { return side == 0 || side == 1; }

TeamManager& Manager(int side) { return gMatchManager.GetTeamManager(side); }

const PlayerMatchStats* Record(int side, int player) {
    if (!IsSide(side) || player < 0) return nullptr;
    // A record from the season's hook wins; without a hook, or when it returns null, the team
    // manager's own data serves.
    if (s_Season.playerRecord)
        if (const PlayerMatchStats* r = s_Season.playerRecord(side, player)) return r;
    return Manager(side).GetPlayerData(short(player));
}

const StaticPlayerData* Player(int side, int player) {
    if (!IsSide(side) || player < 0) return nullptr;
    const StaticPlayerData* p = Manager(side).GetPlayer(short(player));
    // The id is compared again, so a record that belongs to another player counts as none;
    // GetPlayerRole and GetShirtNumber then answer 0.
    return p && p->m_PlayerId == player ? p : nullptr;
}

// An empty sum normally gives -1, which lets a caller tell "no data" from a true zero percent. The
// division truncates, so 2 of 3 gives 66.
int Percent(long value, long sum) {
    if (sum == 0) return value < 0 ? 1 : -1;
    return int(value * 100 / sum);
}

}  // namespace

void SeasonLink::Install(const SeasonLink& link) { s_Season = link; }
const SeasonLink& SeasonLink::Get() { return s_Season; }

void CrowdLink::SetFillSource(FillSource source) { s_Fill = source; }
int CrowdLink::FillPercent(int side) {
    if (!IsSide(side)) return 0;
    // Without a source each side counts as 70 percent full, so GetCrowdCount, which adds the
    // sides, answers 140.
    return s_Fill ? s_Fill(side) : 70;
}

namespace Commentary {

int GetGoals(int side) {
    if (!IsSide(side)) return 0;
    return side == 0 ? gMatchAdmin.m_HomeGoals : gMatchAdmin.m_AwayGoals;
}

int GetAggregateGoals(int side) {
    if (!IsSide(side)) return 0;
    int aggregate[2] = {0, 0}, away[2] = {0, 0};
    gMatchAdmin.GetAggregateScores(aggregate[0], aggregate[1], away[0], away[1]);
    return aggregate[side];
}

void SetClock(TimeSource time, MinuteSource minute) {
    s_Time = time;
    s_Minute = minute;
}

int GetMinute() {
    // An installed source replaces the match clock. On the clock's own path the seconds are
    // dropped, so 44:59 is minute 44.
    if (s_Minute) return s_Minute();
    int minutes = 0, seconds = 0;
    MatchQuery::GetClockMinutesSeconds(minutes, seconds);
    return minutes;
}

float GetMatchTime() { return s_Time ? s_Time() : MatchQuery::GetMatchTime(); }

int GetOffsides(int side) { return IsSide(side) ? gMatchAdmin.GetTeamOffsides(side) : 0; }

int GetTeamStatPercentage(int side) {
    if (!IsSide(side)) return 0;
    long won = 0;
    for (int i = 0; i < gMatchAdmin.GetRecordCount(side); ++i)
        if (const PlayerMatchStats* r = gMatchAdmin.GetRecord(side, i))
            won += r->GetStatByType(PlayerMatchStats::STAT_TACKLES_WON);
    // Fouls stand in for the tackles lost: 6 won and 2 fouls give 6 * 100 / 8 = 75. With neither,
    // the answer is -1.
    return Percent(won, won + gMatchAdmin.GetTeamFoulsAllSlots(side));
}

bool IsHumanMatch() { return s_Season.isHumanMatch && s_Season.isHumanMatch(); }

int GetPlayerStat(int side, int player, int type) {
    const PlayerMatchStats* r = Record(side, player);
    return r ? int(r->GetStatByType(type)) : -1;
}

int GetPlayerPercentage(int side, int player, int a, int b) {
    const PlayerMatchStats* r = Record(side, player);
    // A missing record answers 0 here, the same as two zero counts, whereas GetPlayerStat answers
    // -1 for it.
    if (!r) return 0;
    const long x = r->GetStatByType(a), y = r->GetStatByType(b);
    return x + y ? int(x * 100 / (x + y)) : 0;
}

int GetTeamPercentage(int side) {
    if (!IsSide(side)) return 0;
    long good = 0, bad = 0;
    for (short id : Manager(side).GetPlayersWhoPlayed())
        if (const PlayerMatchStats* r = Record(side, id)) {
            good += r->GetStatByType(PlayerMatchStats::STAT_GOOD_PASSES);
            bad += r->GetStatByType(PlayerMatchStats::STAT_BAD_PASSES);
        }
    return Percent(good, good + bad);
}

float GetNamedPlayerShare() {
    int named = 0, total = 0;
    for (int side = 0; side < 2; ++side)
        for (short id : Manager(side).GetPlayersWhoPlayed()) {
            ++total;
            if (HasNameRecording(side, id)) ++named;
        }
    // Both sides are counted together: 11 recorded names among 28 players give about 0.39. Before
    // anyone has played the share is 0, which also avoids dividing by zero.
    return total ? float(named) / float(total) : 0.0f;
}

bool HasNameRecording(int side, int player) {
    SpeechBank* bank = SpeechBank::Get();
    if (!IsSide(side) || player < 0 || !bank) return false;
    const SpeechLine* line = bank->NameLine(player, 0);
    return line && IsNameSampleUsable(line->sampleId);
}

bool HasTeamLine(int side, int kind) {
    SpeechBank* bank = SpeechBank::Get();
    if (!IsSide(side) || kind < 0 || kind >= SpeechBank::kTeamLines || !bank) return false;
    const SpeechLine* line = bank->m_TeamLines[side][kind];
    return line && IsSampleAllowed(line->sampleId);
}

int GetPlayerStatus(int side, int player) {
    if (!IsSide(side) || player < 0) return 0;
    if (!MatchQuery::GetPlayerModel(short(player), side)) return 0;
    // Stretchered is asked before injured, so a player for whom both hold answers 3, not 2.
    if (MatchQuery::IsPlayerStretchered(side, short(player))) return 3;
    if (MatchQuery::IsPlayerInjured(side, short(player))) return 2;
    return 1;
}

int GetCrowdCount() { return CrowdLink::FillPercent(0) + CrowdLink::FillPercent(1); }

int GetWeather() {
    // The weather must be resolved before m_Resolved is read. A code outside 0 to 4 is then
    // reported as 0.
    gMatchData.m_Settings.m_Weather.ResolveWeather();
    const int w = gMatchData.m_Settings.m_Weather.m_Resolved;
    return w >= 0 && w <= 4 ? w : 0;
}

int GetPlayerRole(int side, int player) {
    const StaticPlayerData* p = Player(side, player);
    switch (p ? p->GetAbilityPosition() : 0) {
    case 1:
    case 2: return 1;
    case 3:
    case 4: return 2;
    case 5: return 3;
    default: return 0;
    }
}

bool GetPendingSubstitution(int side, int& off, int& on) {
    // Both ids are cleared before any test, so a false return leaves -1 in them and not the
    // caller's old values.
    off = on = -1;
    if (!IsSide(side)) return false;
    const std::vector<SubstitutionRecord*> pending = Manager(side).GetPendingSubstitutions();
    if (pending.empty() || !pending.front()) return false;
    off = pending.front()->m_OffId;
    on = pending.front()->m_OnId;
    return true;
}

int GetPendingSubstitutionCount(int side) { return IsSide(side) ? Manager(side).GetPendingCount() : 0; }

int GetShirtNumber(int side, int player) {
    const StaticPlayerData* p = Player(side, player);
    return p ? p->m_ShirtNumber : 0;
}

bool HasCompletedSubstitution(int side, int player) {
    if (!IsSide(side) || player < 0) return false;
    const SubstitutionRecord* r = Manager(side).FindSubstitution(short(player), false);
    // A substitution is complete once it was requested and is no longer pending; one still waiting
    // answers false.
    return r && r->m_Requested && !r->m_Pending;
}

int GetSideLineIndex(int side) { return IsSide(side) ? -1 : 0; }

float GetNearestOpponentDistance(int side, int player) {
    if (!IsSide(side) || player < 0) return 0.0f;
    return MatchQuery::GetNearestOpponentDistance(short(player), side);
}

int GetTeamEnd(int side) { return IsSide(side) ? MatchQuery::GetTeamEnd(side) : 0; }

Vec4 GetBallPosition() { return MatchQuery::GetBallPosition(); }

Vec4 GetPlayerPitchPosition(int side, int player) {
    if (!IsSide(side) || player < 0) return Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 p = MatchQuery::GetPlayerPosition(side, short(player));
    float width = 0.0f, length = 0.0f;
    MatchQuery::GetPitchSize(width, length);  // centimetres; positions are metres
    // Dividing by 200 halves the size and turns centimetres into metres: a length of 10500 gives
    // 52.5, so a player at x = 52.5 ends at 1.0. A size of zero leaves the coordinate in metres.
    if (length > 0.0f) p.x /= length / 200.0f;
    if (width > 0.0f) p.z /= width / 200.0f;
    return p;
}

bool IsLanguageWithIntroLines() {
    const int language = X5GameSettings::GetLanguage();
    const int version = X5GameSettings::m_GameVersion;
    return language == 0 || language == 2 || language == 3 || language == 102 || version == 3 || version == 8;
}

bool IsSampleAllowed(int id) {
    const int language = X5GameSettings::GetLanguage();
    const int version = X5GameSettings::m_GameVersion;
    if (id == -1) return false;
    // The ranges include both ends, and each test stands alone. With language 102 the first two
    // refuse 13975 to 14010 between them; the last refuses 13711 to 13926 unless the version is 7
    // or the language is 0.
    if (language == 102 && id >= 13975 && id <= 14002) return false;
    if ((version == 7 || language == 102) && id >= 14003 && id <= 14010) return false;
    if (version != 7 && language != 0 && id >= 13711 && id <= 13926) return false;
    return true;
}

bool IsNameSampleUsable(int id) {
    if (id == -1) return false;
    if (X5GameSettings::GetLanguage() == 0 || X5GameSettings::m_GameVersion == 7) return true;
    // Names from 14089 to 14440 are usable only with language 0 or version 7, which have returned
    // already; 14088 and 14441 pass for any language.
    return id < 14089 || id > 14440;
}

// The slots are written in turn: after 7, 9 and 4 are remembered with last false, they hold 4 and
// 9, and 7 counts as new again. With last true the id goes to its own field and the slot due next
// is emptied, so older names still age out.
void RememberPlayer(int id, bool last) {
    if (last) {
        s_Memory.last = id;
        s_Memory.slot[s_Memory.index] = -1;
    } else {
        s_Memory.slot[s_Memory.index] = id;
    }
    s_Memory.index ^= 1;
}

// The flag must match the one given to RememberPlayer, as the two kinds are compared separately.
// An id of -1 equals an empty place and so is not new while one remains.
bool IsNewPlayer(int id, bool last) {
    if (last) return id != s_Memory.last;
    return id != s_Memory.slot[0] && id != s_Memory.slot[1];
}

// Only the separate last id goes; the two slots keep their names until ResetPlayerMemory.
void ForgetLastPlayer() { s_Memory.last = -1; }
void ResetPlayerMemory() { s_Memory = PlayerMemory{}; }

int GetCompetitionId() { return gMatchAdmin.m_CompetitionId; }
int GetStageCode() { return gMatchAdmin.m_RoundPhase; }
int GetMatchRuleCode() { return gMatchAdmin.m_GameEndRule; }
int GetImportanceCode() { return gMatchAdmin.m_SeasonStage; }
int GetMatchKind() { return gMatchData.m_GameMode; }
int GetStadiumCode() { return Stadiums::m_PickedStadium.m_Id; }
bool IsTwoLegTie() { return gMatchAdmin.m_Legs >= 2; }
int GetSeasonStage() { return gMatchAdmin.m_SeasonStage; }
int GetTableBand() { return gMatchAdmin.m_TableBand; }

}  // namespace Commentary
