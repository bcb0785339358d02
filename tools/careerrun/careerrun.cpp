// The headless career runner: a career of the disc's data set up as the
// career screens set it up (career/CareerFlow.h), printed as lines of words.
//   season NAME YEAR start YYYY-MM-DD mode M human T division C
//   competition ID full|background type T entrants N NAME
//   entrant C TEAM rating R NAME
//   result YYYY-MM-DD C R HOME AWAY H-A      (--simulate)
//   tally matches N home W draws D away L goals G
//   scorer RANK PLAYER TEAM GOALS NAME
//   injured N suspended M
//   day YYYY-MM-DD                            (--days, --season)
//   result YYYY-MM-DD C R HOME AWAY H-A [aet] [pens A-B] [played]
//   Match summary: ...                        (--play: the match's own line)
//   news CLASS TEXT
//   transfer YYYY-MM-DD PLAYER FROM TO FEE NAME  (the market's transfers)
//   offer YYYY-MM-DD PLAYER BIDDER FEE        (offers for the human club's players)
//   report TEXT                               (the end-of-season report)
//   Season summary: days D matches M goals G news N
//   Market summary: transfers T listed L bids B offers O
#include "app/MatchRun.h"
#include "app/MatchSetUp.h"
#include "career/CareerFlow.h"
#include "career/MatchSimulation.h"
#include "career/NewsManager.h"
#include "career/SeasonSave.h"
#include "career/TransferDecisions.h"
#include "foundation/Clock.h"
#include "foundation/FileLoad.h"
#include "foundation/MathUtil.h"
#include "foundation/MemPool.h"
#include "foundation/OutGame.h"
#include "foundation/TextSystem.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"
#include "platform/cdvd/CdLib.h"
#include "platform/host/HostConfig.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <map>
#include <set>

namespace {

const char kUsage[] =
    "usage: careerrun [--disc DIR] [--seed N] [--team ID] [--division ID] [--setup] [--fixtures] [--tables]\n"
    "                 [--simulate HOME AWAY [--count N]] [--days N | --season | --seasons N]\n"
    "                 [--save FILE] [--load FILE] [--memcard DIR [--save-card] [--load-card]]\n"
    "                 [--no-market] [--play N [--minutes-per-half M]]\n"
    "\n"
    "Sets up the first season of a league career on the disc's data and prints it:\n"
    "the season, every competition (full or background, its type and entrants) and\n"
    "every entrant with its rating.\n"
    "\n"
    "options:\n"
    "  --disc DIR      the disc (default: the build's)\n"
    "  --seed N        the season's and the program's random numbers (default 1)\n"
    "  --team ID       the human club (default: the strongest non-league club)\n"
    "  --division ID   the competition a non-league club is placed in (default 3)\n"
    "  --setup         set the season up and print it\n"
    "  --fixtures      print every round's dates and the season's fixtures in day order\n"
    "  --tables        print the league tables and the background competitions' rankings\n"
    "  --simulate HOME AWAY\n"
    "                  simulate matches of the two clubs outside any fixture, count them\n"
    "                  into the season's statistics, print each result, the tally, the\n"
    "                  top ten scorers and the injured and suspended players\n"
    "  --count N       how many matches --simulate plays (default 1)\n"
    "  --days N        run N days of the season, the human club's matches simulated,\n"
    "                  printing each day, its results and the news filed that day;\n"
    "                  then the tables, the top scorers, the injured and suspended\n"
    "                  players, the end-of-season report and the season's summary\n"
    "  --season        the same up to the end of the season's last day, then the\n"
    "                  season's end: its money, news and report, and the lines\n"
    "                  season end YEAR, champion C TEAM NAME, prize TEAM AMOUNT (the\n"
    "                  human club's final-place money), retired PLAYER TEAM, and\n"
    "                  \"career ends\" when no season follows\n"
    "  --save FILE     at the end of the run's days, the career into a season save\n"
    "  --load FILE     the career from a season save in place of the set-up\n"
    "  --memcard DIR   the memory card's folder, for the two options after it\n"
    "  --save-card     as --save, into the card's GAMEDATA/SEASON.BIN beside the profile\n"
    "  --load-card     as --load, from the card's GAMEDATA/SEASON.BIN\n"
    "  --no-market     the days run without the transfer market's day\n"
    "  --play N        the human club's first N matches of the run are played on the\n"
    "                  pitch by the match engine, as matchrun plays a match (its\n"
    "                  \"Match summary:\" line), and their result lines end \"played\"\n"
    "  --minutes-per-half M\n"
    "                  the played matches' length (default: the match data's)\n"
    "  --seasons N     N seasons one after the other, each as --season; between\n"
    "                  two, the clubs that changed division (promoted C TEAM C2,\n"
    "                  relegated C TEAM C2) and the next season's set-up lines\n"
    "\n"
    "Each day the market runs, computer clubs list players, bid and buy; every\n"
    "transfer prints \"transfer DATE PLAYER FROM TO FEE NAME\", every offer for a\n"
    "player of the human club \"offer DATE PLAYER BIDDER FEE\" (the runner answers\n"
    "none: they lapse), and a run of days ends with \"Market summary: transfers T\n"
    "listed L bids B offers O\" (the listings include the career's first ones).\n"
    "The market's clock reads the seed plus the season's day, so runs repeat.\n";

std::string Utf8(const UnicodeString& text) {
    std::string out;
    const unsigned short* p = text.GetBuffer();
    for (; p != nullptr && *p != 0; ++p) {
        const unsigned c = *p;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xc0 | c >> 6);
            out += char(0x80 | (c & 0x3f));
        } else {
            out += char(0xe0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
    }
    return out;
}

bool ReadNumber(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == 0;
}

// The strongest club of the first competition below the leagues (type 6)
// that the teams file lists: the career's usual start.
unsigned StrongestBelowLeagues(const SeasonAdmin& season) {
    unsigned best = kNoTeam;
    int rating = -1;
    for (const Competition* c : season.GetCompetitions()) {
        if (c->GetDesc() == nullptr || c->GetDesc()->m_CompetitionType != 6) continue;
        for (std::uint16_t t : c->GetTeamSet())
            if (gStatsDatabase.GetTeamRating(short(t)) > rating) {
                rating = gStatsDatabase.GetTeamRating(short(t));
                best = t;
            }
        break;
    }
    return best;
}

// The text table refers into the loaded file, so the file stays for the run.
void LoadGameText() {
    std::uint32_t size = 0;
    char* text = static_cast<char*>(LoadFile_func(nullptr, "text/english.dat", &size));
    if (!InitialiseTextSystem(TEXT_SYSTEM_TABLE, size ? text : nullptr, size))
        std::fprintf(stderr, "careerrun: the game text is missing or damaged; names are empty\n");
}

void Print(const SeasonAdmin& season) {
    unsigned y, m, d;
    season.m_SeasonStartDate.GetYmd(y, m, d);
    const Competition* division = season.GetHumansLeagueDivision();
    std::printf("season %s %u start %04u-%02u-%02u mode %d human %d division %d\n", season.GetSeasonName(),
                season.GetSeasonStartYear(), y, m, d, int(season.m_Mode), int(season.GetFirstHumanTeamId()),
                division ? int(division->m_CompetitionId) : 255);
    for (const Competition* c : season.GetCompetitions()) {
        const TeamIdSet teams = c->GetTeamSet();
        std::printf("competition %u %s type %d entrants %zu %s\n", unsigned(c->m_CompetitionId),
                    c->IsHumanComp() ? "full" : "background", int(c->GetDesc()->m_CompetitionType), teams.size(),
                    Utf8(c->GetDesc()->GetName()).c_str());
    }
    for (const Competition* c : season.GetCompetitions())
        for (std::uint16_t t : c->GetTeamSet())
            std::printf("entrant %u %u rating %d %s\n", unsigned(c->m_CompetitionId), unsigned(t),
                        gStatsDatabase.GetTeamRating(short(t)), Utf8(season.GetTeamName(t)).c_str());
}

std::string DateText(const SeasonAdmin& season, unsigned day) {
    unsigned y, m, d;
    season.GetDateOfDayIndex(day).GetYmd(y, m, d);
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", y % 10000, m % 100, d % 100);
    return text;
}

void PrintFixtures(const SeasonAdmin& season) {
    struct Line {
        unsigned day, competition, round, id;
    };
    std::vector<Line> lines;
    for (const Competition* c : season.GetCompetitions()) {
        if (!c->IsHumanComp()) continue;
        const CompHuman& comp = static_cast<const CompHuman&>(*c);
        for (unsigned r = 0; r < comp.GetNumRounds(); ++r) {
            const RoundDesc* desc = comp.GetRound(r)->GetDesc();
            const unsigned end = desc->m_StartSeason == desc->m_EndSeason ? desc->m_EndDay : 364;
            std::printf("round %u %u start %s end %s %s\n", unsigned(c->m_CompetitionId), r,
                        DateText(season, desc->m_StartDay).c_str(), DateText(season, end).c_str(),
                        Utf8(GetText(GetRoundNameTextIDFromOffset(desc->m_RoundPhase))).c_str());
            for (std::uint16_t id : comp.GetRound(r)->GetMatches())
                lines.push_back({gAllMatches.Get(id)->GetDayIndex(), c->m_CompetitionId, r, id});
        }
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.day < b.day; });
    for (const Line& l : lines) {
        const Match& m = *gAllMatches.Get(l.id);
        const CompHuman& comp = static_cast<const CompHuman&>(*season.GetCompetition(l.competition));
        if (comp.IsRoundStarted(l.round))
            std::printf("fixture %s %u %u %u %u\n", DateText(season, l.day).c_str(), l.competition, l.round,
                        m.GetHomeTeamId(), m.GetAwayTeamId());
        else
            std::printf("fixture %s %u %u s%u s%u\n", DateText(season, l.day).c_str(), l.competition, l.round,
                        m.GetHomeTeamId(), m.GetAwayTeamId());
    }
}

void PrintTables(const SeasonAdmin& season) {
    for (Competition* c : season.GetCompetitions()) {
        if (c->IsHumanComp()) {
            CompHuman& comp = static_cast<CompHuman&>(*c);
            for (unsigned r = 0; r < comp.GetNumRounds(); ++r) {
                CompRoundBase& round = *comp.GetRound(r);
                if (!round.GetDesc()->IsLeague()) continue;
                for (unsigned g = 0; g < round.GetNumGroups(); ++g) {
                    TableRows rows;
                    round.GetTable(rows, comp, g);
                    for (std::size_t i = 0; i < rows.size(); ++i) {
                        const TableTeam& t = rows[i];
                        std::printf("row %u %u %u %zu %u %u %u %u %u %u %u %u %s\n", unsigned(c->m_CompetitionId), r,
                                    g, i + 1, unsigned(t.m_TeamId), t.GetPlayed(), t.GetAllWins(),
                                    unsigned(t.m_Draws), unsigned(t.m_Losses), unsigned(t.m_GoalsFor),
                                    unsigned(t.m_GoalsAgainst), unsigned(t.m_Points),
                                    Utf8(season.GetTeamName(t.m_TeamId)).c_str());
                    }
                }
            }
        } else {
            CompNonHuman& comp = static_cast<CompNonHuman&>(*c);
            TeamIdList ranking;
            comp.GetFinalPositions(ranking);
            for (std::size_t i = 0; i < ranking.size(); ++i)
                std::printf("ranking %u %zu %u %s\n", unsigned(c->m_CompetitionId), i + 1, unsigned(ranking[i]),
                            Utf8(season.GetTeamName(ranking[i])).c_str());
        }
    }
}

// The ten best scorers of the season's records (nobody without a goal), and
// the injured and suspended players in the season's stores.
void PrintStatistics() {
    const std::vector<PlayerRanking> scorers = gSeasonStatistics.GetPlayerRankings(10, 1, 5, 0);
    int rank = 0;
    for (const PlayerRanking& r : scorers) {
        if (r.m_Value == 0) break;
        std::printf("scorer %d %u %u %u %s\n", ++rank, unsigned(r.m_PlayerId), unsigned(r.m_TeamId),
                    unsigned(r.m_Value), Utf8(UnicodeString(gStatsDatabase.GetPlayerSurname(short(r.m_PlayerId)))).c_str());
    }
    std::printf("injured %d suspended %d\n", gSeasonStatistics.GetNumInjuries(),
                gSeasonStatistics.GetNumSuspensions(SeasonStatistics::LIST_SUSPENSIONS) +
                    gSeasonStatistics.GetNumSuspensions(SeasonStatistics::LIST_SEPARATE));
}

struct Tally {
    int matches = 0, home = 0, draws = 0, away = 0, goals = 0;
};

// The simulated matches of two clubs, one every three days from the
// season's start, each counted into the season's statistics as the end of
// a season match counts it (the bookings as the home club's league's).
void Simulate(unsigned home, unsigned away, long count) {
    // The season's days run in the front end, where the team sheets say who
    // is injured or barred.
    gIsOutGame = true;
    MatchSimulation::Load();
    MatchSimulation& simulation = *MatchSimulation::GetInstance();
    Tally tally;
    for (long n = 0; n < count; ++n) {
        gMatchData.m_HomeTeam.m_TeamId = short(home);
        gMatchData.m_AwayTeam.m_TeamId = short(away);
        gMatchAdmin.Initialise(MatchAdmin::kNoMatch);
        SimulationContext context;
        simulation.SimulateMatch(context);
        gMatchAdmin.UpdateHumanTeamRecords();
        CareerFlow::AddMatchToSeasonStatistics(CareerFlow::LeagueOfTeam(gSeason, home));
        const int h = gMatchAdmin.m_HomeGoals, a = gMatchAdmin.m_AwayGoals;
        std::printf("result %s %u %u %u %u %d-%d\n", DateText(gSeason, unsigned(gSeason.GetTodayIndex())).c_str(),
                    unsigned(gMatchAdmin.m_CompetitionId), unsigned(gMatchAdmin.m_RoundIndex), home, away, h, a);
        ++tally.matches;
        tally.goals += h + a;
        (h > a ? tally.home : h < a ? tally.away : tally.draws) += 1;
        for (int day = 0; day < 3; ++day) ++gSeason.m_CurrentDate;
    }
    std::printf("tally matches %d home %d draws %d away %d goals %d\n", tally.matches, tally.home, tally.draws,
                tally.away, tally.goals);
    PrintStatistics();
}

// The news filed since the counts were taken, list by list, oldest first.
struct NewsCounts {
    std::size_t counts[NewsManager::kLists] = {};
    void Take() {
        for (int l = 0; l < NewsManager::kLists; ++l) counts[l] = NewsManager::GetList(l).size();
    }
};

int PrintNewsSince(const NewsCounts& before) {
    int printed = 0;
    for (int l = 0; l < NewsManager::kLists; ++l) {
        const NewsManager::List& list = NewsManager::GetList(l);
        for (std::size_t i = before.counts[l]; i < list.size(); ++i) {
            const MenuInfo* info = list[i]->GetInfo();
            std::string text = Utf8(list[i]->m_Text);
            for (char& c : text)
                if (c == '\n') c = ' ';
            std::printf("news %d %s\n", info ? int(info->GetId()) : 0, text.c_str());
            ++printed;
        }
    }
    return printed;
}

// The clocks the career's random numbers are seeded from, so that a run
// repeats, its days differ, and a loaded season goes on as the straight run.
void SetRunClocks(long seed, int today) {
    const std::uint32_t word = std::uint32_t(seed) + std::uint32_t(today);
    Clock::m_Instance.m_FrameCount = word;
    const KvoCdClock clock = MathUtil::ClockForSeed(word);
    kvoCdSetClockOverride(&clock);
}

// Where the run's save goes: a file, the memory card, or nowhere.
struct SaveTarget {
    std::string path;
    bool card = false;
    bool Any() const { return card || !path.empty(); }
};

bool SaveTo(const SaveTarget& target) {
    if (target.card) {
        std::string error;
        if (CareerFlow::SaveSeasonToCard(error)) return true;
        std::fprintf(stderr, "careerrun: the season was not saved: %s\n", error.c_str());
        return false;
    }
    const std::string& path = target.path;
    const std::vector<std::uint8_t> bytes = SeasonSave::Write();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f != nullptr && std::fclose(f) != 0) return false;
    if (!ok) std::fprintf(stderr, "careerrun: cannot write %s\n", path.c_str());
    return ok;
}

bool LoadFrom(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "careerrun: cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() < (64u << 20);)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    std::string error;
    if (!CareerFlow::ResumeSavedSeason(bytes.data(), bytes.size(), error)) {
        std::fprintf(stderr, "careerrun: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// What a season's end printed: the champions of its leagues, the clubs
// that changed division, the human club's prize for its final place and
// the players who retired.
struct SeasonEnd {
    struct Champion {
        unsigned competition, team;
    };
    unsigned year = 0;
    std::vector<Champion> champions;
    std::map<unsigned, unsigned> divisions;  // team -> league or competition below the leagues
    std::map<unsigned, std::set<unsigned>> upwards;  // competition -> the targets of its promotions
    bool follows = false;
    std::uint32_t prize = 0;
    std::vector<SeasonAdmin::PlayerToRetire> retired;

    static bool IsDivision(const Competition* c) {
        return c->GetDesc() != nullptr && (c->GetDesc()->IsLeagueKind() || c->GetDesc()->m_CompetitionType == 6);
    }
    static std::map<unsigned, unsigned> Divisions(const SeasonAdmin& season) {
        std::map<unsigned, unsigned> out;
        for (const Competition* c : season.GetCompetitions())
            if (IsDivision(c))
                for (std::uint16_t t : c->GetTeamSet()) out.emplace(t, c->m_CompetitionId);
        return out;
    }
    void Take(const SeasonAdmin& season) {
        year = season.GetSeasonStartYear();
        for (Competition* c : season.GetCompetitions()) {
            if (!IsDivision(c)) continue;
            if (c->GetDesc()->IsLeagueKind()) {
                TeamIdList places;
                c->GetFinalPositions(places);
                if (!places.empty()) champions.push_back({c->m_CompetitionId, places.front()});
            }
            for (unsigned r = 0; r < c->GetDesc()->GetNumRounds(); ++r)
                for (const PromotionParams& rule : c->GetDesc()->GetRound(r)->m_PromotionRules)
                    if (rule.m_PromotionType == 1 || rule.m_PromotionType == 11)
                        upwards[c->m_CompetitionId].insert(rule.m_CompetitionId);
        }
        divisions = Divisions(season);
    }
    void Print(const SeasonAdmin& season) const {
        std::printf("season end %u\n", year);
        for (const Champion& c : champions)
            std::printf("champion %u %u %s\n", c.competition, c.team, Utf8(season.GetTeamName(c.team)).c_str());
        if (season.GetFirstHumanTeamId() >= 0)
            std::printf("prize %d %u\n", int(season.GetFirstHumanTeamId()), unsigned(prize));
        for (const SeasonAdmin::PlayerToRetire& p : retired)
            std::printf("retired %d %d\n", int(p.m_PlayerId), int(p.m_TeamId));
    }
    // The clubs whose division the next season changed.
    void PrintMoves(const SeasonAdmin& next) const {
        for (const auto& [team, now] : Divisions(next)) {
            auto was = divisions.find(team);
            if (was == divisions.end() || was->second == now) continue;
            auto up = upwards.find(was->second);
            const bool promoted = up != upwards.end() && up->second.count(now) != 0;
            std::printf("%s %u %u %u\n", promoted ? "promoted" : "relegated", was->second, team, now);
        }
    }
};

// Runs the season day by day (days < 0: to the end of its last day), the
// human club's matches simulated.
// What a run plays on the pitch.
struct PlayOptions {
    long matches = 0;         // the human club's matches still to play
    int minutesPerHalf = -1;  // -1: the match data's
    std::string disc;
};

// The debug channel during a played match: on to stderr, and the match's
// summary line to the run's output as well.
void EchoMatchSummary(const char* text, std::size_t length, void*) {
    std::fwrite(text, 1, length, stderr);
    static const char kSummary[] = "Match summary:";
    if (length >= sizeof kSummary - 1 && std::memcmp(text, kSummary, sizeof kSummary - 1) == 0) {
        std::fwrite(text, 1, length, stdout);
        if (text[length - 1] != '\n') std::fputc('\n', stdout);
    }
}

// One human match of today played through the match process, as the front
// end plays it: set up from its record, the front end closed, the match
// run, the front end opened, the career taken back around the result.
unsigned PlayHumanMatch(const PlayOptions& play, long seed) {
    const unsigned id = CareerFlow::BeginPlayedMatch(gSeason);
    if (id == Match::kNoMatch) {
        std::fprintf(stderr, "careerrun: no human match to play today\n");
        std::exit(1);
    }
    // The team screens' set-up of the match's teams.
    SetUpMatch(gMatchData.m_HomeTeam.m_TeamId, gMatchData.m_AwayTeam.m_TeamId, false);
    static TransferStateSnapshot snapshot;
    CareerFlow::CloseFrontEndSeason(snapshot);
    MatchRunOptions match;
    match.disc = play.disc;
    match.keepMatchSetUp = true;
    match.minutesPerHalf = play.minutesPerHalf;
    match.seed = std::uint32_t(seed) + std::uint32_t(gSeason.GetTodayIndex());
    gIsOutGame = false;
    std::fflush(stdout);
    const KvoDebugSink before = kvoSetDebugSink(&EchoMatchSummary, nullptr);
    const int code = RunMatch(match);
    kvoSetDebugSink(before, nullptr);
    gIsOutGame = true;
    CareerFlow::OpenFrontEndSeason(snapshot);
    std::string error;
    if (code != 0 || !CareerFlow::EndPlayedMatch(gSeason, error)) {
        std::fprintf(stderr, "careerrun: the played match failed%s%s\n", error.empty() ? "" : ": ", error.c_str());
        std::exit(1);
    }
    return id;
}

void RunDays(long days, SeasonEnd& end, bool resumed, const SaveTarget& save, long seed, PlayOptions& play) {
    gIsOutGame = true;
    MatchSimulation::Load();
    int dayCount = 0, matches = 0, goals = 0, news = 0;
    std::string marketDate;
    TransferDecisions::ms_OnTransfer = [&marketDate](short player, short from, short to, std::uint32_t fee) {
        std::printf("transfer %s %d %d %d %u %s\n", marketDate.c_str(), int(player), int(from), int(to), unsigned(fee),
                    Utf8(UnicodeString(gStatsDatabase.GetPlayerSurname(player))).c_str());
    };
    TransferDecisions::ms_OnHumanOffer = [&marketDate](short player, short bidder, std::uint32_t fee) {
        std::printf("offer %s %d %d %u\n", marketDate.c_str(), int(player), int(bidder), unsigned(fee));
    };
    NewsCounts counts;  // the set-up's news is printed with the first day
    if (resumed) counts.Take();  // a save's news was printed by the run that saved it
    for (long turn = 0; days < 0 || turn < days; ++turn) {
        const int today = gSeason.GetTodayIndex();
        std::printf("day %s\n", DateText(gSeason, unsigned(today)).c_str());
        ++dayCount;
        // The market seeds its day from the frame clock and the retirements
        // from the disc drive's clock: both read the run's seed plus the day.
        SetRunClocks(seed, today);
        marketDate = DateText(gSeason, unsigned(today));
        CareerFlow::DayResult result = CareerFlow::AdvanceOneDay(gSeason, play.matches <= 0);
        std::set<unsigned> played;
        while (result == CareerFlow::DayResult::HUMAN_MATCH_WAITING && play.matches > 0) {
            played.insert(PlayHumanMatch(play, seed));
            --play.matches;
            result = CareerFlow::FinishDay(gSeason, play.matches <= 0);
        }
        for (std::uint16_t id : gSeason.m_DayMatchIds[today]) {
            const Match* m = gAllMatches.Get(id);
            if (m == nullptr || !m->IsPlayed()) continue;
            std::printf("result %s %u %u %u %u %u-%u", DateText(gSeason, unsigned(today)).c_str(), m->GetCompetitionId(),
                        m->GetRoundIndex(), m->GetHomeTeamId(), m->GetAwayTeamId(), m->GetHomeGoals(),
                        m->GetAwayGoals());
            if (m->IsExtraTime()) std::printf(" aet");
            if (m->IsPenalties()) std::printf(" pens %u-%u", m->GetHomeShootoutGoals(), m->GetAwayShootoutGoals());
            if (played.count(id)) std::printf(" played");
            std::printf("\n");
            ++matches;
            goals += int(m->GetHomeGoals() + m->GetAwayGoals());
        }
        news += PrintNewsSince(counts);
        counts.Take();
        if (result != CareerFlow::DayResult::NEXT_DAY) break;
    }
    // Saved before the tables are read, which rank the background
    // competitions.
    if (save.Any() && !SaveTo(save)) std::exit(1);
    PrintTables(gSeason);
    PrintStatistics();
    if (CareerFlow::IsSeasonOver()) {
        // The season's end: its champions and moves are read before the
        // close, the money, news and retirements after it.
        end.Take(gSeason);
        end.follows = CareerFlow::CloseSeason(gSeason, end.retired, &end.prize);
        news += PrintNewsSince(counts);
        counts.Take();
    }
    for (auto it = EndOfSeasonReportItemManager::GetEndOfSeasonReportItemsBegin();
         it != EndOfSeasonReportItemManager::GetEndOfSeasonReportItemsEnd(); ++it)
        std::printf("report %s\n", Utf8((*it)->m_Text).c_str());
    std::printf("Season summary: days %d matches %d goals %d news %d\n", dayCount, matches, goals, news);
    const TransferCounts& market = TransferDecisions::ms_Counts;
    std::printf("Market summary: transfers %u listed %u bids %u offers %u\n", market.transfers, market.listed,
                market.bids, market.offers);
    TransferDecisions::ms_OnTransfer = nullptr;
    TransferDecisions::ms_OnHumanOffer = nullptr;
    if (CareerFlow::IsSeasonOver()) end.Print(gSeason);
}

// The seasons of a career one after the other: each run to its end, its
// end printed, then the next season's set-up, until the count is done or
// the career ends.
void RunSeasons(long seasons, bool resumed, const SaveTarget& save, long seed, PlayOptions& play) {
    for (long n = 0; n < seasons; ++n) {
        SeasonEnd end;
        RunDays(-1, end, resumed && n == 0, n + 1 == seasons ? save : SaveTarget(), seed, play);
        if (!CareerFlow::IsSeasonOver()) return;
        if (!end.follows) {
            std::printf("career ends\n");
            return;
        }
        if (n + 1 == seasons) return;
        CareerFlow::OpenNextSeason();
        end.PrintMoves(gSeason);
        Print(gSeason);
    }
}

}  // namespace

int main(int argc, char** argv) {
    MatchRunOptions options;
    long seed = 1, team = -1, division = 3;
    bool setup = false, fixtures = false, tables = false, simulate = false, season = false, market = true;
    long days = -1, seasons = 0;
    std::string loadPath, memcard;
    SaveTarget save;
    bool loadCard = false;
    long simHome = 0, simAway = 0, count = 1;
    PlayOptions play;
    long minutes = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--season") {
            season = true;
            continue;
        }
        if (a == "--no-market") {
            market = false;
            continue;
        }
        if (a == "--save-card" || a == "--load-card") {
            (a == "--save-card" ? save.card : loadCard) = true;
            continue;
        }
        if (a == "--setup" || a == "--fixtures" || a == "--tables") {
            (a == "--setup" ? setup : a == "--fixtures" ? fixtures : tables) = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "careerrun: unknown or incomplete option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
        if (a == "--simulate") {
            if (i + 2 >= argc || !ReadNumber(argv[i + 1], simHome) || !ReadNumber(argv[i + 2], simAway) ||
                simHome < 0 || simHome >= 1024 || simAway < 0 || simAway >= 1024) {
                std::fprintf(stderr, "careerrun: --simulate takes two team ids\n%s", kUsage);
                return 2;
            }
            i += 2;
            simulate = true;
            continue;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (a == "--count")
            ok = ReadNumber(value, count) && count >= 0 && count <= 100000;
        else if (a == "--save")
            save.path = value;
        else if (a == "--memcard")
            memcard = value;
        else if (a == "--load")
            loadPath = value;
        else if (a == "--play")
            ok = ReadNumber(value, play.matches) && play.matches >= 0 && play.matches <= 1000;
        else if (a == "--minutes-per-half")
            ok = ReadNumber(value, minutes) && minutes >= 1 && minutes <= 45;
        else if (a == "--seasons")
            ok = ReadNumber(value, seasons) && seasons >= 1 && seasons <= 100;
        else if (a == "--days")
            ok = ReadNumber(value, days) && days >= 0 && days <= 400;
        else if (a == "--disc")
            options.disc = value;
        else if (a == "--seed")
            ok = ReadNumber(value, seed);
        else if (a == "--team")
            ok = ReadNumber(value, team) && team >= 0 && team < 1024;
        else if (a == "--division")
            ok = ReadNumber(value, division) && division >= 0 && division < 255;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "careerrun: option %s cannot take \"%s\"\n%s", a.c_str(), value, kUsage);
            return 2;
        }
    }
    const bool run = season || days >= 0 || seasons > 0;
    if (int(season) + int(days >= 0) + int(seasons > 0) > 1) {
        std::fprintf(stderr, "careerrun: --days, --season and --seasons cannot go together\n%s", kUsage);
        return 2;
    }
    if (!setup && !fixtures && !tables && !simulate && !run) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if ((save.card || loadCard) && memcard.empty()) {
        std::fprintf(stderr, "careerrun: --save-card and --load-card need --memcard DIR\n%s", kUsage);
        return 2;
    }
    if ((save.card && !save.path.empty()) || (loadCard && !loadPath.empty())) {
        std::fprintf(stderr, "careerrun: a save goes to a file or to the card, not both\n%s", kUsage);
        return 2;
    }
    play.disc = options.disc;
    play.minutesPerHalf = int(minutes);
    if (play.matches > 0 && !run) {
        std::fprintf(stderr, "careerrun: --play needs --days, --season or --seasons\n%s", kUsage);
        return 2;
    }
    if (!StartUpMatchData(options)) return 1;
    if (!memcard.empty()) GetHostConfig().memcardDir = memcard;
    LoadGameText();
    // The career is set up and run in the front end, as its screens do.
    gIsOutGame = true;
    MathUtil::SetSeed(std::uint32_t(seed));

    CareerFlow::FirstSeason start;
    start.chosenCompetition = unsigned(division);
    start.seed = int(seed);
    const bool loaded = !loadPath.empty() || loadCard;
    if (loadCard) {
        // The career on the card in place of the set-up.
        std::string error;
        if (!CareerFlow::ResumeSeasonFromCard(error)) {
            std::fprintf(stderr, "careerrun: the card's season: %s\n", error.c_str());
            return 1;
        }
    } else if (!loadPath.empty()) {
        // The saved career in place of the set-up.
        if (!LoadFrom(loadPath)) return 1;
    } else if (team < 0) {
        // The clubs of the teams file, before any human club is placed.
        start.humanTeam = kNoTeam;
        CareerFlow::StartFirstSeason(gSeason, start);
        team = long(StrongestBelowLeagues(gSeason));
        if (team == long(kNoTeam)) {
            std::fprintf(stderr, "careerrun: the season has no club below the leagues; name one with --team\n");
            return 1;
        }
    }
    start.humanTeam = unsigned(team);
    CareerFlow::SetMarketDays(market);
    TransferDecisions::ms_Counts = {};
    if (!loaded && !CareerFlow::StartFirstSeason(gSeason, start)) {
        std::fprintf(stderr, "careerrun: %s is missing from the disc\n", gSeason.GetMissingFile().c_str());
        return 1;
    }
    if (setup) Print(gSeason);
    if (fixtures) PrintFixtures(gSeason);
    if (tables) PrintTables(gSeason);
    if (simulate) {
        if (simHome >= gStatsDatabase.GetNumTeams() || simAway >= gStatsDatabase.GetNumTeams()) {
            std::fprintf(stderr, "careerrun: the database has no team %ld\n",
                         simHome >= gStatsDatabase.GetNumTeams() ? simHome : simAway);
            return 2;
        }
        Simulate(unsigned(simHome), unsigned(simAway), count);
    }
    if (seasons > 0) {
        RunSeasons(seasons, loaded, save, seed, play);
    } else if (run) {
        SeasonEnd end;
        RunDays(season ? -1 : days, end, loaded, save, seed, play);
        if (CareerFlow::IsSeasonOver() && !end.follows) std::printf("career ends\n");
    }
    return 0;
}
