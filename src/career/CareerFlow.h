// The orders in which a career's screens drive the season: one place for
// each sequence of calls, so the career screens and the headless career
// runner (tools/careerrun) make and run a season the same way.
#pragma once

#include "gamedata/records/SeasonAdmin.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TransferStateSnapshot;

namespace CareerFlow {

// What a new career starts from.
struct FirstSeason {
    const char* seasonName = "Demo";
    unsigned humanTeam = 0;
    // The competition the human club is placed in when it starts below the
    // leagues.
    unsigned chosenCompetition = 255;
    unsigned year = 2003;
    int seed = 1;  // the season's random numbers
};

// The first season of a league career (mode 1, the July calendar): the
// season is cleared, named and seeded, its competitions loaded, and their
// entrants taken from the season's teams file, the human club taking the
// place of the chosen competition's weakest club. Then the retirement days
// are drawn, the news emptied, the market set up (its first listings and
// every club's starting money) and the first day's rounds started. False
// when a data file was missing (SeasonAdmin::GetMissingFile names it).
bool StartFirstSeason(SeasonAdmin& season, const FirstSeason& start);

// What one turn of the day loop came to.
enum class DayResult {
    NEXT_DAY,             // the day is over and the date moved on
    HUMAN_MATCH_WAITING,  // a human match must be played today first
    SEASON_OVER,          // the last day is over; the season end follows
};

// Whether AdvanceOneDay runs the transfer market's day (on unless turned
// off, for runs that leave the market out).
void SetMarketDays(bool on);

// One day of the season: the market's daily step, today's human matches
// (simulated, which closes the day, or else the loop stops at them), the
// other matches, then the next day. On the last day the teams of its
// rounds are moved once and the season is left to its end (CloseSeason).
DayResult AdvanceOneDay(SeasonAdmin& season, bool simulateHumanMatches);
// The rest of a day whose market step has run (after a match played on the
// pitch): AdvanceOneDay without the market.
DayResult FinishDay(SeasonAdmin& season, bool simulateHumanMatches);
// The last day has been played out by AdvanceOneDay.
bool IsSeasonOver();

// The close of a finished season, in the order the screens run it: the
// next season decided, the final league places paid, the season-close
// news, entry money and achievements of the moves into the next season
// (a dummy run into a scratch season), the season's awards and report,
// and the retirements (the players retired from the database, listed in
// retired). True when a next season follows.
// prize, when given, receives what the human club's final place earned.
bool CloseSeason(SeasonAdmin& season, std::vector<SeasonAdmin::PlayerToRetire>& retired,
                 std::uint32_t* prize = nullptr);
// The next season made from the closed one (a year on, its teams moved by
// the finished season's results, its statistics empty, the players a year
// older, the market's bids and transfers of the season forgotten), then
// installed as gSeason.
void OpenNextSeason();
// Both: false when the career ends with the season.
bool EndSeason(SeasonAdmin& season);

// A career taken back from a season save (career/SeasonSave.h) and set to
// run on from its day as the first season's set-up leaves it; false, with
// nothing changed and the reason in error, when the save is refused.
bool ResumeSavedSeason(const std::uint8_t* data, std::size_t size, std::string& error);
// The season save on the memory card beside the profile, through the
// profile's save driver ("GAMEDATA/SEASON.BIN"): false with the reason in
// error when the card cannot be written, holds no save, or the save is
// refused (nothing changed).
bool SaveSeasonToCard(std::string& error);
bool ResumeSeasonFromCard(std::string& error);

// ---- a human match played on the pitch
//
// The front end's season steps, which the front end's start and end and a
// career match played without the front end share (step, when given, is
// told each step's name):
// closing (a match comes): the simulation unloaded, the market's state into
// the snapshot and its records let go, the season's match lists freed for
// the match, the database unloaded, the news deleted, the player search's
// nationality data freed;
void CloseFrontEndSeason(TransferStateSnapshot& snapshot, void (*step)(const char*) = nullptr);
// opening (the match is over): the database loaded for the front end, the
// market from the snapshot, the day's packed teams unpacked, the simulation
// loaded.
void OpenFrontEndSeason(const TransferStateSnapshot& snapshot, void (*step)(const char*) = nullptr);
// Today's next human match set up to be played: the day's other matches
// decided before its last human match, the career saved in memory, the
// match administration made from the match's record and the match data
// given its teams and the competition's squad rules. The match's id, or
// Match::kNoMatch when no human match waits today.
unsigned BeginPlayedMatch(SeasonAdmin& season);
// After the match and the front end's opening: the career back from memory,
// keeping the match's administration and the day's unpacked teams; the end
// of the match (and, with the market state 0, its money and form as for a
// simulated match); then the day's other matches to its end (the date
// stays: FinishDay moves on). False, with the reason in error, when no
// match was begun or the career cannot be taken back.
bool EndPlayedMatch(SeasonAdmin& season, std::string& error);
// A match begun by BeginPlayedMatch waits for EndPlayedMatch.
bool IsPlayedMatchPending();
// The begun match forgotten (a career left before its match was played);
// the career stays as the match left it.
void ForgetPlayedMatch();

// The season statistics of the match gMatchAdmin holds, as the end of a
// season match counts them: injured players back, suspensions served, the
// notes of those who played, the match's injuries, every player's record,
// then the bookings (in the competition's booking scope).
void AddMatchToSeasonStatistics(unsigned competition);

// The league of the season the team plays in (255 none).
unsigned LeagueOfTeam(const SeasonAdmin& season, unsigned team);

}  // namespace CareerFlow
