// The headless match runner and the game, run as programs on the demo disc:
// what they log and print, and that a match is a function of its seed and
// input.
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::RunTool;
using testsupport::SourcePath;
using testsupport::TempDir;

std::string ReadText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = testsupport::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string Summary(const std::string& output) {
    const std::size_t at = output.find("Match summary: ");
    return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
}

const std::vector<std::string> kDisc = {"--disc", testsupport::DiscDir()};

std::vector<std::string> With(std::vector<std::string> args) {
    args.insert(args.end(), kDisc.begin(), kDisc.end());
    return args;
}

// A seed whose computer teams score no goal in one-minute halves, under
// any cup rule: the tests of the match's flow read a goalless draw.
const char* const kGoallessSeed = "3";

TEST(MatchRun, TheScriptedKicksGiveAGoalABallOutAndItsRestart) {
    TempDir dir;
    const auto result = RunTool("matchrun", With({"--kicks", SourcePath("tests/fixtures/match/kicks.txt"), "--log",
                                                  dir.Path("log.txt")}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string log = ReadText(dir.Path("log.txt"));
    // In order: the start, the goal and its kick-off (taken by the side that
    // conceded), the ball out and its throw-in, half time and the second
    // half's kick-off (taken by the side that did not kick off the first
    // half, the away side under seed 0), full time.
    const char* const lines[] = {
        " 1 00:00 STATE - -> GSSTARTOFMATCH\n", "STATE GSNORMALPLAY -> GSGOALSCORED\n", " GOAL 0 ",
        "STATE GSGOALSCORED -> GSAUTOREPLAY\n", "STATE GSAUTOREPLAY -> GSKICKOFF\n", "STATE GSKICKOFF -> GSNORMALPLAY\n", " KICKOFF 1 ",
        "STATE GSNORMALPLAY -> GSDEADBALL\n",  "STATE GSDEADBALL -> GSTHROWIN\n",
        "STATE GSNORMALPLAY -> GSENDOFPERIOD\n", "STATE GSENDOFPERIOD -> GSSTARTOFPERIOD\n", "STATE GSSTARTOFPERIOD -> GSKICKOFF\n",
        "STATE GSKICKOFF -> GSNORMALPLAY\n", " KICKOFF 0 ", "STATE GSNORMALPLAY -> GSENDOFMATCH\n", " FULLTIME ",
    };
    std::size_t at = 0;
    for (const char* line : lines) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "\"" << line << "\" missing in:\n" << log;
        at = found;
    }
    // Each restart names the routine it plays.
    EXPECT_NE(log.find(" ROUTINE GSKICKOFF Ai/SetPieces/kickoff_"), std::string::npos);
    // The throw-in is taken on the touch line where the ball went out, not
    // at the goal scored before it.
    std::smatch throwIn;
    ASSERT_TRUE(std::regex_search(log, throwIn, std::regex(" ROUTINE GSTHROWIN Ai/SetPieces/throwin_[a-z_]+\\.cml at "
                                                           "(-?[0-9.]+),(-?[0-9.]+)\n")))
        << log;
    EXPECT_LT(std::fabs(std::stof(throwIn[1].str())), 45.0f) << throwIn[0];
    // A metre outside the touch line.
    EXPECT_NEAR(std::fabs(std::stof(throwIn[2].str())), 37.1f, 0.1f) << throwIn[0];
    const std::string summary = Summary(result.output);
    // The scripted ball out, and any the match's own play adds.
    EXPECT_TRUE(std::regex_search(summary, std::regex(" score [1-9][0-9]*-[0-9]+ goals [1-9][0-9]* outs [1-9][0-9]* ")))
        << summary;
    EXPECT_NE(summary.find(" blocks 0 state GSENDOFMATCH digest "), std::string::npos) << summary;
}

TEST(MatchRun, TheCameraFollowsTheBallAndChangesNothingInTheMatch) {
    TempDir dir;
    struct Run {
        const char* camera;
        std::string hash, trace;
    };
    // The last run keeps the user's camera in every state of play.
    Run runs[] = {{"11", {}, {}}, {"7", {}, {}}, {"11", {}, {}}};
    for (Run& r : runs) {
        const bool directed = &r != &runs[2];
        const std::string tag = r.camera + std::string(directed ? "" : "u");
        const auto result = RunTool("matchrun", With({"--seed", "3", "--frames", "1200", "--camera", r.camera, "--hash",
                                                      dir.Path("h" + tag), "--camera-trace", dir.Path("t" + tag),
                                                      "--cameras", directed ? "1" : "0"}));
        ASSERT_EQ(result.exitCode, 0) << result.output;
        r.hash = ReadText(dir.Path("h" + tag));
        r.trace = ReadText(dir.Path("t" + tag));
    }
    EXPECT_FALSE(runs[0].hash.empty());
    EXPECT_EQ(runs[0].hash, runs[1].hash);
    EXPECT_EQ(runs[0].hash, runs[2].hash);
    EXPECT_NE(runs[0].trace, runs[1].trace);
    // "frame G S camera x y z rx ry rz focal bx by".
    struct TraceLine {
        unsigned g = 0;
        int state = 0, camera = 0;
        float ry = 0.0f;
        bool seen = false;
    };
    auto parse = [](const std::string& trace) {
        std::vector<TraceLine> out;
        std::istringstream lines(trace);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream f(line);
            std::string word, bx;
            long frame = 0;
            float x, y, z, rx, rz, focal;
            TraceLine t;
            EXPECT_TRUE(f >> word >> frame >> t.g >> t.state >> t.camera >> x >> y >> z >> rx >> t.ry >> rz >> focal >> bx)
                << line;
            t.seen = bx != "off";
            out.push_back(t);
        }
        return out;
    };
    // The directed run shows the kick-off and goal-kick cameras too, the
    // user's camera in open play; the ball stays in the picture.
    std::set<int> states;
    {
        int play = 0, seen = 0;
        for (const TraceLine& t : parse(runs[0].trace)) {
            states.insert(t.state);
            if (t.state == 0) {
                EXPECT_EQ(t.camera, 11);
            }
            if (t.g != 1) continue;
            ++play;
            if (t.seen) ++seen;
        }
        EXPECT_GE(seen * 100, play * 90) << seen << " of " << play;
    }
    // The goal kick's close-up is the goalkeeper's (28) or the kick's (26),
    // drawn by chance.
    const bool keeper = states.erase(28) != 0, kick = states.erase(26) != 0;
    EXPECT_TRUE(keeper != kick);
    EXPECT_EQ(states, (std::set<int>{0, 8, 11, 19})) << runs[0].trace.substr(0, 200);
    // Undirected, in play the ball is on the broadcast camera's picture, and
    // the heading follows play.
    int play = 0, seen = 0, frames = 0;
    float lowest = 1e9f, highest = -1e9f;
    for (const TraceLine& t : parse(runs[2].trace)) {
        EXPECT_EQ(t.camera, 11);
        ++frames;
        if (t.g != 1) continue;
        ++play;
        if (t.seen) ++seen;
        const float heading = t.ry < 0.0f ? t.ry + 360.0f : t.ry;
        lowest = std::min(lowest, heading);
        highest = std::max(highest, heading);
    }
    EXPECT_EQ(frames, 1200);
    ASSERT_GT(play, 1000);
    EXPECT_GE(seen * 100, play * 95) << seen << " of " << play;
    EXPECT_GT(highest - lowest, 10.0f);
}

TEST(MatchRun, WithoutKicksTheMatchEndsGoallessAndTheLogGoesToTheStandardOutput) {
    const auto result = RunTool("matchrun", With({"--seed", kGoallessSeed, "--log", "-", "--minutes-per-half", "1"}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("STATE GSNORMALPLAY -> GSENDOFMATCH\n"), std::string::npos);
    const std::string summary = Summary(result.output);
    EXPECT_NE(summary.find(" score 0-0 goals 0 "), std::string::npos) << summary;
    EXPECT_NE(summary.find(" blocks 0 state GSENDOFMATCH "), std::string::npos) << summary;
}

// A goalless draw under each cup rule: the periods that follow 90 minutes,
// each kicking off at its start minute, and the clock at the end.
TEST(MatchRun, TheCupRuleDecidesWhatFollowsADraw) {
    struct Row {
        const char* rule;
        std::vector<std::string> lines;
        const char* end;
    };
    // Each period ends once the referee may end it: in a live game that can
    // be some minutes past its end minute, so the periods that follow are
    // checked, not the minute they end at.
    const Row rows[] = {
        {"1", {" 2 45:00 STATE GSSTARTOFPERIOD -> GSKICKOFF\n", " 8 "}, " period 8 clock "},
        {"2", {" 2 45:00 STATE GSSTARTOFPERIOD -> GSKICKOFF\n", " 9 ", "STATE GSENDOFPERIOD -> GSPENALTYSHOOTOUT\n"},
         " period 8 clock "},
        {"4",
         {" 2 45:00 STATE GSSTARTOFPERIOD -> GSKICKOFF\n", " 4 90:00 STATE GSSTARTOFPERIOD -> GSKICKOFF\n",
          " 5 105:00 STATE GSSTARTOFPERIOD -> GSKICKOFF\n", "STATE GSENDOFPERIOD -> GSPENALTYSHOOTOUT\n"},
         " period 8 clock "},
        {"9", {" 3 90:00 STATE GSSTARTOFPERIOD -> GSKICKOFF\n", " 8 "}, " period 8 clock "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("--cup ") + row.rule);
            const auto result =
            RunTool("matchrun", With({"--seed", kGoallessSeed, "--cup", row.rule, "--minutes-per-half", "1", "--log", "-"}));
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::size_t at = 0;
        for (const std::string& line : row.lines) {
            const std::size_t found = result.output.find(line, at);
            ASSERT_NE(found, std::string::npos) << "\"" << line << "\" missing in:\n" << result.output;
            at = found;
        }
        const std::string summary = Summary(result.output);
        EXPECT_NE(summary.find(row.end), std::string::npos) << summary;
        EXPECT_NE(summary.find(" state GSENDOFMATCH "), std::string::npos) << summary;
    }
}

// Seed 1's extra time once left the ball lying inside a standing player's
// legs, struck by them on the spot every frame, so that nobody could play
// it and the period never ended: the ball goes free and the match ends.
TEST(MatchRun, ABallCaughtInAPlayersLegsGoesFreeAndTheMatchEnds) {
    const auto result =
        RunTool("matchrun", With({"--seed", "1", "--cup", "4", "--minutes-per-half", "1", "--frames", "40000"}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(Summary(result.output).find(" state GSENDOFMATCH "), std::string::npos) << Summary(result.output);
}

// Open play at each of the computer's difficulty levels never stands
// still: no loose ball lies untouched for 10 s, no possessor stands on the
// ball (or away from it) for 10 s and no player tackles one carrier again
// and again (the log's STALL lines), and the possessors dribble. The seeds
// are those whose matches once stalled: a possessor's pass or a tackle
// whose touch never came held its player, and the chase of the ball, to
// the end; a side left out of the chase after the other's own touch never
// went for a ball that side could not reach. The others are seeds whose
// possessors dribble within the two short halves. (At full length a pass
// that gave a team-mate who had just taken the ball the receiver's role
// left him possessing a ball nobody played, and a receiver the pass went
// by waited at its meeting point until the ball had stopped far off.)
TEST(MatchRun, OpenPlayNeverStallsAtAnyDifficulty) {
    struct Row {
        const char* difficulty;
        const char* seed;
        bool dribbles;  // a minute a half is short: not every seed's possessors dribble in it
    };
    const Row rows[] = {{"0", "1", false}, {"0", "2", false}, {"0", "3", true},  {"1", "2", false}, {"1", "3", true}, {"1", "6", true},
                        {"2", "3", true},  {"2", "5", false}, {"2", "6", true}, {"3", "2", true},
                        {"3", "3", true},  {"3", "4", true},  {"3", "5", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("--difficulty ") + row.difficulty + " --seed " + row.seed);
        const auto result = RunTool("matchrun", With({"--seed", row.seed, "--difficulty", row.difficulty,
                                                      "--minutes-per-half", "1", "--log", "-"}));
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::istringstream lines(result.output);
        for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.find(" STALL "), std::string::npos) << line;
        EXPECT_NE(Summary(result.output).find(" state GSENDOFMATCH "), std::string::npos) << Summary(result.output);
        // The computer's possessors dribble: their own touches of the ball.
        if (row.dribbles) {
            EXPECT_NE(result.output.find(" DRIBBLE team "), std::string::npos);
        }
    }
}

// The presentation's flow from the start of the match to the hand-over:
// half time's cut-scene, the line-up for the second half, full time's
// stages; the runner stops at the hand-over.
TEST(MatchRun, TheLogFollowsTheMatchFromItsPresentationToTheHandOver) {
    struct Row {
        std::vector<std::string> args;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {{"--seed", kGoallessSeed, "--minutes-per-half", "1", "--log", "-"},
         {" 1 00:00 STATE - -> GSSTARTOFMATCH\n", " CUTSCENE ", " PHASE 0 0-0\n", "STATE GSSTARTOFMATCH -> GSKICKOFF\n",
          "STATE GSKICKOFF -> GSNORMALPLAY\n", "STATE GSNORMALPLAY -> GSENDOFPERIOD\n", " HALFTIME 0-0\n", " CUTSCENE 9 0-0\n",
          " PHASE 1 0-0\n",
          "STATE GSENDOFPERIOD -> GSSTARTOFPERIOD\n", " PHASE 10 0-0\n", " PHASE 11 0-0\n",
          " PHASE 2 0-0\n", "STATE GSSTARTOFPERIOD -> GSKICKOFF\n", "STATE GSNORMALPLAY -> GSENDOFMATCH\n", " FULLTIME 0-0\n",
          " CUTSCENE 10 0-0\n", " PHASE 3 0-0\n", " PHASE 14 0-0\n", " PHASE 10 0-0\n", " PHASE 11 0-0\n",
          " HANDOVER 0-0\n"}},
        // A level score under rule 4: both halves of extra time, then the
        // shoot-out's entry.
        {{"--seed", kGoallessSeed, "--minutes-per-half", "1", "--cup", "4", "--officials", "0", "--log", "-"},
         {" 4 90:00 STATE GSSTARTOFPERIOD -> GSKICKOFF\n", " CUTSCENE 15 0-0\n",
          " 5 105:00 STATE GSSTARTOFPERIOD -> GSKICKOFF\n", " PHASE 8 0-0\n", " CUTSCENE 16 0-0\n",
          "STATE GSENDOFPERIOD -> GSPENALTYSHOOTOUT\n", " SHOOTOUT ", " WINNER ", " HANDOVER "}},
    };
    for (const Row& row : rows) {
        const auto result = RunTool("matchrun", With(row.args));
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::size_t at = 0;
        for (const std::string& line : row.lines) {
            const std::size_t found = result.output.find(line, at);
            ASSERT_NE(found, std::string::npos) << "\"" << line << "\" missing after " << at << " in:\n" << result.output;
            at = found;
        }
        // The run stops with the hand-over's frame.
        const std::size_t handOver = result.output.rfind('\n', result.output.find(" HANDOVER ")) + 1;
        const long lastFrame = std::stol(result.output.substr(handOver));
        EXPECT_NE(Summary(result.output).find(" frames " + std::to_string(lastFrame + 1) + " "), std::string::npos)
            << Summary(result.output);
    }
}

// The words a person judges a match by, each with its fields: the foul,
// its card and the substitution of a scripted booking; a goal with its
// assist and minute; each shoot-out kick and the winner with the scores.
TEST(MatchRun, TheLogNamesWhoFouledScoredCameOnAndWonTheShootout) {
    const auto booking = RunTool("matchrun", With({"--kicks", SourcePath("tests/fixtures/match/booking.txt"), "--frames",
                                                   "1500", "--officials", "1", "--cards", "1", "--log", "-"}));
    ASSERT_EQ(booking.exitCode, 0) << booking.output;
    for (const char* word : {" FOUL 0 [0-9]+ on [0-9]+\n", " CARD 0 [0-9]+ 3\n", " SUBSTITUTION 1 off [0-9]+ on [0-9]+\n"})
        EXPECT_TRUE(std::regex_search(booking.output, std::regex(word))) << word << " missing in:\n" << booking.output;

    // One forward passes to nobody and scores himself: no assist.
    const auto goal = RunTool("matchrun", With({"--kicks", SourcePath("tests/fixtures/match/kicks.txt"), "--frames",
                                                "600", "--log", "-"}));
    ASSERT_EQ(goal.exitCode, 0) << goal.output;
    EXPECT_TRUE(std::regex_search(goal.output, std::regex(" GOAL 0 [0-9]+ assist -1 minute [1-9][0-9]*\n"))) << goal.output;

    const auto cup = RunTool("matchrun", With({"--seed", kGoallessSeed, "--minutes-per-half", "1", "--cup", "4", "--log", "-"}));
    ASSERT_EQ(cup.exitCode, 0) << cup.output;
    const std::regex kick(" SHOOTOUT ([01]) round ([0-9]+) taker [0-9]+ (scored|saved|missed) ([0-9]+)-([0-9]+)\n");
    int kicks = 0, goals[2] = {0, 0}, scored[2] = {0, 0};
    std::size_t lastKick = 0;
    for (auto it = std::sregex_iterator(cup.output.begin(), cup.output.end(), kick); it != std::sregex_iterator(); ++it) {
        ++kicks;
        const int side = std::stoi((*it)[1]);
        scored[side] += (*it)[3] == "scored" ? 1 : 0;
        goals[0] = std::stoi((*it)[4]);
        goals[1] = std::stoi((*it)[5]);
        EXPECT_EQ(goals[0], scored[0]) << (*it)[0];
        EXPECT_EQ(goals[1], scored[1]) << (*it)[0];
        lastKick = std::size_t(it->position());
    }
    // At least three rounds, and the winner right after the last kick.
    EXPECT_GE(kicks, 6) << cup.output;
    std::smatch winner;
    ASSERT_TRUE(std::regex_search(cup.output.cbegin() + std::ptrdiff_t(lastKick), cup.output.cend(), winner,
                                  std::regex("\n[^\n]* WINNER ([01]) 0-0 penalties ([0-9]+)-([0-9]+)\n")))
        << cup.output;
    EXPECT_EQ(std::stoi(winner[1]), goals[0] > goals[1] ? 0 : 1);
    EXPECT_EQ(std::stoi(winner[2]), goals[0]);
    EXPECT_EQ(std::stoi(winner[3]), goals[1]);
    EXPECT_NE(goals[0], goals[1]);
}

// The stats table: a line per seed and the means, every figure a pair.
TEST(MatchRun, TheStatsTableHasEveryColumnForEachMatchAndTheMean) {
    const auto result = RunTool("matchrun", With({"--stats", "--seeds", "2-3", "--minutes-per-half", "1"}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(std::regex_search(result.output, std::regex("seed +goals +shots +on target +passes +completion +possession "
                                                            "+fouls +cards +corners +offsides +throw-ins +dribbles +headers +handballs "
                                                            "+saves +save % +stalls *\n")))
        << result.output;
    const std::string pair = " +[0-9.]+-[0-9.]+";
    const std::string percent = " +([0-9]+)%-([0-9]+)%";
    const std::regex row("(2|3|mean)" + pair + pair + pair + pair + percent + percent + pair + pair + pair + pair + pair +
                         pair + pair + pair + pair + percent + " +[0-9.]+ *");
    std::vector<std::string> labels;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        labels.push_back(m[1]);
        EXPECT_LE(std::stoi(m[2]), 100) << line;
        EXPECT_LE(std::stoi(m[3]), 100) << line;
        EXPECT_NEAR(std::stoi(m[4]) + std::stoi(m[5]), 100, 1) << line;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"2", "3", "mean"})) << result.output;
    // One match after another reads the formation files again and keeps
    // them once.
    EXPECT_EQ(result.output.find("FormationCatalogue"), std::string::npos) << result.output;
}

// The match's own records (what the post-match screens and the players'
// form read) count every pass, cross and shot the log shows, team by team:
// the ball follows each pass to a team-mate, an opponent or a stoppage, and
// each shot on or off target is one.
TEST(MatchRun, TheMatchRecordsCountThePassesCrossesAndShotsOfTheLog) {
    const auto result = RunTool("matchrun", With({"--seed", kGoallessSeed, "--minutes-per-half", "2", "--log", "-"}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    int passes[2] = {}, crosses[2] = {}, shots[2] = {};
    int recorded[2][3] = {{-1, -1, -1}, {-1, -1, -1}};
    const std::regex pass(R"(^\d+ \d+ [\d:]+ PASS (\w+) ([01]) )");
    const std::regex cross(R"(^\d+ \d+ [\d:]+ CROSS team ([01]) )");
    // A shot counts once it is on or off target: one blocked by a player or
    // still open when play moved on is no shot of the records.
    const std::regex shot(R"(^\d+ \d+ [\d:]+ SHOT team ([01]) .* outcome (goal|saved|wide|woodwork)$)");
    const std::regex records(R"(^\d+ \d+ [\d:]+ RECORDS team ([01]) passes (\d+) completed \d+ crosses (\d+) )"
                             R"(completed \d+ shots (\d+) )");
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, pass)) {
            // Crosses (PACROSS, PASETPIECECROSS) have CROSS lines of their own.
            if (m[1].str().find("CROSS") == std::string::npos) ++passes[std::stoi(m[2])];
        } else if (std::regex_search(line, m, cross)) {
            ++crosses[std::stoi(m[1])];
        } else if (std::regex_search(line, m, shot)) {
            ++shots[std::stoi(m[1])];
        } else if (std::regex_search(line, m, records)) {
            const int t = std::stoi(m[1]);
            recorded[t][0] = std::stoi(m[2]);
            recorded[t][1] = std::stoi(m[3]);
            recorded[t][2] = std::stoi(m[4]);
        }
    }
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        EXPECT_GT(passes[t], 10);
        EXPECT_EQ(recorded[t][0], passes[t]);
        EXPECT_EQ(recorded[t][1], crosses[t]);
        EXPECT_EQ(recorded[t][2], shots[t]);
    }
}

TEST(MatchRun, OneSeedGivesEqualDigestsAndAnotherSeedOthers) {
    TempDir dir;
    const std::string kicks = SourcePath("tests/fixtures/match/kicks.txt");
    for (const char* run : {"a", "b"})
        ASSERT_EQ(RunTool("matchrun", With({"--seed", "5", "--kicks", kicks, "--frames", "2000", "--hash",
                                            dir.Path(std::string(run) + ".txt")}))
                      .exitCode,
                  0);
    ASSERT_EQ(RunTool("matchrun", With({"--seed", "6", "--kicks", kicks, "--frames", "2000", "--hash", dir.Path("c.txt")}))
                  .exitCode,
              0);
    const std::string a = ReadText(dir.Path("a.txt"));
    EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 40);
    EXPECT_EQ(a.substr(0, 3), "50 ");
    EXPECT_EQ(a, ReadText(dir.Path("b.txt")));
    EXPECT_NE(a, ReadText(dir.Path("c.txt")));
}

// The log of play: one seed gives one log byte for byte, another seed
// another match; the players take the ball under control, pass and chase
// it, and each team has its summary line.
TEST(MatchRun, TheLogOfPlayIsAFunctionOfTheSeed) {
    TempDir dir;
    for (const char* run : {"a", "b", "c"}) {
        const char* seed = std::string(run) == "c" ? "2" : "1";
        ASSERT_EQ(RunTool("matchrun", With({"--seed", seed, "--frames", "3000", "--log", dir.Path(std::string(run) + ".txt")}))
                      .exitCode,
                  0);
    }
    const std::string a = ReadText(dir.Path("a.txt"));
    EXPECT_EQ(a, ReadText(dir.Path("b.txt")));
    EXPECT_NE(a, ReadText(dir.Path("c.txt")));
    for (const char* word : {" CONTROL team ", " CHASE won by team ", " POSSESSION team ", " PASS "})
        EXPECT_NE(a.find(word), std::string::npos) << word << " missing in:\n" << a;
    const std::regex summary(" SUMMARY team ([01]) passes (\\d+) completed (\\d+) completion (\\d+)% shots \\d+ "
                             "ontarget \\d+ crosses \\d+ dribbles \\d+ possession (\\d+)% goals \\d+ "
                             "tackles (\\d+) won (\\d+) fouls (\\d+) injuries \\d+\n");
    int teams = 0, possession = 0, completed = 0;
    for (auto it = std::sregex_iterator(a.begin(), a.end(), summary); it != std::sregex_iterator(); ++it) {
        ++teams;
        const int passes = std::stoi((*it)[2]), done = std::stoi((*it)[3]);
        EXPECT_LE(done, passes);
        // Every tackle ends clean, in a foul or missed.
        EXPECT_LE(std::stoi((*it)[7]) + std::stoi((*it)[8]), std::stoi((*it)[6]));
        EXPECT_EQ(std::stoi((*it)[4]), passes > 0 ? (done * 100 + passes / 2) / passes : 0);
        possession += std::stoi((*it)[5]);
        completed += done;
    }
    EXPECT_EQ(teams, 2) << a;
    EXPECT_GE(possession, 99);
    EXPECT_LE(possession, 101);
    EXPECT_GE(completed, 1);
}

// A forward goes down as the computer's deliberate dive has him (the
// scripted dive: the computer's own are rare now that its players dribble
// at goal): the log names the dive, and play goes on (his booking's free
// kick here). A dive chosen and never made once left him standing on the
// ball for the rest of the half.
// The crowd hears the match from its event lists: a cheer of the credited
// side at each goal, a mood that stays within its ranges and lifts the
// scorers' happiness, near-goal bursts at most once per 400 frames, and
// applause.
TEST(MatchRun, TheCrowdCheersTheGoalAndItsMoodFollowsTheMatch) {
    TempDir dir;
    const auto result = RunTool("matchrun", With({"--kicks", SourcePath("tests/fixtures/match/kicks.txt"), "--log",
                                                  dir.Path("log.txt")}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream log(ReadText(dir.Path("log.txt")));
    struct Mood {
        long frame;
        float v[6];
    };
    std::vector<Mood> moods;
    std::vector<std::pair<long, int>> goals;                  // frame, credited side
    std::vector<std::pair<long, std::pair<int, int>>> crowd;  // frame, side, code
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream in(line);
        long frame = 0;
        int period = 0;
        std::string clock, word;
        in >> frame >> period >> clock >> word;
        if (word == "GOAL") {
            int side = -1;
            in >> side;
            goals.push_back({frame, side});
        } else if (word == "CROWD") {
            std::string s, c;
            int side = -1, code = -1;
            in >> s >> side >> c >> code;
            crowd.push_back({frame, {side, code}});
        } else if (word == "MOOD") {
            Mood m{frame, {}};
            for (float& v : m.v) in >> v;
            ASSERT_FALSE(in.fail()) << line;
            moods.push_back(m);
        }
    }
    ASSERT_FALSE(goals.empty());
    ASSERT_GT(moods.size(), 10u);
    for (const Mood& m : moods) {
        for (int side = 0; side < 2; ++side) {
            EXPECT_GE(m.v[3 * side], 0.0f) << m.frame;
            EXPECT_LE(m.v[3 * side], 40.0f) << m.frame;
            EXPECT_GE(m.v[3 * side + 1], 0.0f) << m.frame;
            EXPECT_LE(m.v[3 * side + 1], 50.0f) << m.frame;
            EXPECT_GE(m.v[3 * side + 2], 0.0f) << m.frame;
            EXPECT_LE(m.v[3 * side + 2], 10.0f) << m.frame;
        }
    }
    for (const auto& goal : goals) {
        const long frame = goal.first;
        const int side = goal.second;
        const bool cheered = std::any_of(crowd.begin(), crowd.end(), [&](const auto& c) {
            return c.first >= frame && c.first <= frame + 5 && c.second.first == side &&
                   (c.second.second == 2 || c.second.second == 3);
        });
        EXPECT_TRUE(cheered) << "goal at frame " << frame;
        // The scorers' happiness: the mood line after the goal against the one before.
        const Mood* before = nullptr;
        const Mood* after = nullptr;
        for (const Mood& m : moods) {
            if (m.frame < frame) before = &m;
            if (m.frame > frame && after == nullptr) after = &m;
        }
        // (A mood already at its ceiling of 50 stays there.)
        if (before != nullptr && after != nullptr && before->v[3 * side + 1] < 50.0f) {
            EXPECT_GT(after->v[3 * side + 1], before->v[3 * side + 1]) << "goal at frame " << frame;
        }
    }
    long lastBurst = -400;
    bool applause = false;
    for (const auto& [frame, call] : crowd) {
        if (call.second == 10) {
            EXPECT_GE(frame - lastBurst, 400) << frame;
            lastBurst = frame;
        }
        applause = applause || call.second == 13;
    }
    EXPECT_TRUE(applause);
}

// A match that starts in a free kick places every player at his kick-off
// place first: nobody is left on the centre spot for the long ball to find
// (the seeds' free kicks lie far from it).
TEST(MatchRun, AMatchStartedInAFreeKickPassesToAPlayerWhoWalkedToHisPlace) {
    TempDir dir;
    for (const char* seed : {"3", "8"}) {
        const std::string log = dir.Path(std::string("fk") + seed + ".txt");
        const auto result =
            RunTool("matchrun", With({"--start", "FreeKick", "--seed", seed, "--frames", "400", "--log", log}));
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::smatch m;
        const std::string text = ReadText(log);
        ASSERT_TRUE(std::regex_search(text, m, std::regex(" PASS PASETPIECE[A-Z]+ [01] [0-9]+ -> -?[0-9]+ [^\n]* to "
                                                            "(-?[0-9.]+),(-?[0-9.]+)\n")))
            << "seed " << seed << "\n" << text;
        EXPECT_GT(std::hypot(std::stof(m[1].str()), std::stof(m[2].str())), 1.0f) << "seed " << seed << ": " << m[0];
    }
}

TEST(MatchRun, TheLogNamesADiveAndPlayGoesOnAfterIt) {
    const auto result = RunTool("matchrun", With({"--seed", kGoallessSeed, "--minutes-per-half", "1", "--kicks",
                                                  SourcePath("tests/fixtures/match/dive.txt"), "--log", "-"}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::smatch dive;
    ASSERT_TRUE(std::regex_search(result.output, dive, std::regex("\n([0-9]+) [^\n]* DIVE team [01] player [0-9]+ at "
                                                                  "-?[0-9.]+,-?[0-9.]+\n")))
        << result.output;
    // Something other than the keepers' lines within half a minute.
    const long at = std::stol(dive[1]);
    std::istringstream after(dive.suffix().str());
    long next = -1;
    for (std::string line; next < 0 && std::getline(after, line);) {
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) && line.find(" KEEPER ") == std::string::npos)
            next = std::stol(line);
    }
    EXPECT_GE(next, at) << result.output;
    EXPECT_LE(next, at + 1500) << result.output;
}

// The runner's referee shows cards unless told not to: the scripted foul
// rated for a yellow card books its offender, and with --cards 0 nobody.
TEST(MatchRun, CardsAreShownUnlessSwitchedOff) {
    struct Row {
        std::vector<std::string> extra;
        bool card;
    };
    const Row rows[] = {{{}, true}, {{"--cards", "1"}, true}, {{"--cards", "0"}, false}};
    for (const Row& row : rows) {
        TempDir dir;
        std::vector<std::string> args = {"--frames", "600", "--kicks", SourcePath("tests/fixtures/match/booking.txt"),
                                         "--log", dir.Path("log.txt")};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        const auto result = RunTool("matchrun", With(args));
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const std::string log = ReadText(dir.Path("log.txt"));
        EXPECT_NE(log.find(" FOUL 0 "), std::string::npos) << log;
        EXPECT_EQ(log.find(" CARD 0 ") != std::string::npos, row.card) << (row.extra.empty() ? "" : row.extra[1]);
    }
}

TEST(MatchRun, BadOptionsAndKickLinesAreRefused) {
    TempDir dir;
    const std::string bad = dir.Write("kicks.txt", "100 0 9 32 4 0\n200 2 1 0 0 0\n");
    struct Row {
        std::vector<std::string> args;
        const char* message;
    };
    const Row rows[] = {
        {{"--seed", "x"}, "option --seed cannot take \"x\""},
        {{"--minutes-per-half", "0"}, "option --minutes-per-half cannot take \"0\""},
        {{"--frames"}, "option --frames needs a value"},
        {{"--cupp", "1"}, "unknown option \"--cupp\""},
        {{"--cup", "12"}, "option --cup cannot take \"12\""},
        {{"--cup", "0"}, "option --cup cannot take \"0\""},
        {{"--officials", "2"}, "option --officials cannot take \"2\""},
        {{"--difficulty", "4"}, "option --difficulty cannot take \"4\""},
        {{"--kicks", bad}, "line 2 is not a kick \"frame side slot vx vy vz\" or an incident"},
        {{"--kicks", dir.Path("none.txt")}, "cannot be read"},
    };
    for (const Row& row : rows) {
        const auto result = RunTool("matchrun", row.args);
        EXPECT_EQ(result.exitCode, 2) << row.message;
        EXPECT_NE(result.output.find(row.message), std::string::npos) << result.output;
    }
}

// One whole match started from the game's menus on a fresh memory card, one
// minute a half, run once for the tests that read it: the script sets two
// options (leaving the options saves them), plays the match and waits for
// the main menu after full time. The clock at the end runs past 90 minutes
// while the referee waits for the ball to come back to the middle third of
// a live game. (Its tests are one suite, so that one entry runs the match.)
struct FirstRun {
    TempDir card;
    testsupport::ToolResult result;
};

const FirstRun& WholeMatchOnAFreshCard() {
    static FirstRun s_run;
    static const bool s_ran = [] {
        // Its cut-scenes end at once and it plays no replays (the runner's
        // tests play both), so that the whole drawn match stays affordable
        // under the sanitizers.
        s_run.result = RunTool("../game", With({"--headless", "--memcard", s_run.card.Path(), "--menu-script",
                                                SourcePath("tests/fixtures/menus/exhibition.menuscript"),
                                                "--cutscenes", "0", "--replays", "0"}));
        return true;
    }();
    (void)s_ran;
    return s_run;
}

TEST(GameFirstRun, AWholeMatchFromTheMenusEndsBackOnTheMainMenu) {
    const auto& result = WholeMatchOnAFreshCard().result;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::regex summary(
        "Match summary: frames [0-9]+ period 8 clock [0-9]+:[0-9][0-9] score [0-9]+-[0-9]+ goals [0-9]+ outs [0-9]+ "
        "restarts [0-9]+ possession [0-9]+-[0-9]+ energy [01][.][0-9][0-9]-[01][.][0-9][0-9] scorer -?[0-9]+:[0-9]+ "
        "blocks 0 state GSENDOFMATCH digest [0-9a-f]+\n");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(result.output, found, summary)) << result.output;
    // After the match: the front end, its main menu taking keys, the
    // exhibition's set-up as it was left, and the end of the program.
    const std::string after = found.suffix();
    std::size_t at = 0;
    for (const char* line : {"ProgramManager: front end\n", " screen MainMenu\n", " screen ExhibitionMenu\n",
                             "LoadExecDQX "}) {
        const std::size_t next = after.find(line, at);
        ASSERT_NE(next, std::string::npos) << line << " after the match in:\n" << after;
        at = next;
    }
    EXPECT_NE(result.output.find("Match set-up: home "), std::string::npos);
    // An exhibition is no career match: nothing comes back to a career.
    EXPECT_EQ(result.output.find("career: played"), std::string::npos);
    // The demo disc's camera files: every camera read without a debug line.
    EXPECT_NE(result.output.find("CameraTask: 58 cameras from the camera files\n"), std::string::npos);
    EXPECT_EQ(result.output.find("GameCamera "), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("CameraInputDefinition "), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("CameraTask::Select"), std::string::npos) << result.output;
}

TEST(GameFirstRun, TheSecondRunOnOneMemoryCardShowsTheOptionsTheFirstSaved) {
    const FirstRun& first = WholeMatchOnAFreshCard();
    EXPECT_NE(first.result.output.find("Profile: load: nothing saved"), std::string::npos) << first.result.output;
    EXPECT_NE(first.result.output.find("Profile: save: done"), std::string::npos);
    // The front end loads the card in its first frame; the option screens
    // read what the first run chose.
    const auto second = RunTool("../game", With({"--headless", "--memcard", first.card.Path(), "--menu-script",
                                                 SourcePath("tests/fixtures/menus/options-kept.menuscript")}));
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("Profile: load: done"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find(" screen X5AudioMenu\n"), std::string::npos) << second.output;
}

// The team screens before kick-off: the keyboard's pad swaps the last of
// the home eleven with the first substitute on the line-up popup and
// confirms; the match then plays that eleven. Without a controller on
// either side the screens leave the teams as they were prepared.
TEST(GameProgram, TheTeamScreensSwapReachesTheKickOff) {
    const auto swapped = RunTool("../game", With({"--headless", "--menu-script",
                                                  SourcePath("tests/fixtures/menus/teamsheet.menuscript")}));
    const auto left = RunTool("../game", With({"--headless", "--menu-script",
                                               SourcePath("tests/fixtures/menus/teamsheet-as-left.menuscript")}));
    ASSERT_EQ(swapped.exitCode, 0) << swapped.output;
    ASSERT_EQ(left.exitCode, 0) << left.output;
    const std::regex home("Match line-up: side 0 formation [0-9]-[0-9]-[0-9] strategy [0-9] eleven ([0-9,]+) bench "
                          "([0-9,]+) takers [0-9,]+\n");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_search(swapped.output, a, home)) << swapped.output;
    ASSERT_TRUE(std::regex_search(left.output, b, home)) << left.output;
    const auto split = [](const std::string& list) {
        std::vector<std::string> ids;
        std::stringstream in(list);
        for (std::string id; std::getline(in, id, ',');) ids.push_back(id);
        return ids;
    };
    const auto elevenSwapped = split(a[1]), benchSwapped = split(a[2]);
    const auto elevenLeft = split(b[1]), benchLeft = split(b[2]);
    ASSERT_EQ(elevenSwapped.size(), 11u);
    ASSERT_EQ(elevenLeft.size(), 11u);
    ASSERT_FALSE(benchLeft.empty());
    // The substitute plays in the starter's place; the starter leads the bench.
    EXPECT_EQ(elevenSwapped[10], benchLeft[0]);
    EXPECT_EQ(benchSwapped[0], elevenLeft[10]);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(elevenSwapped[std::size_t(i)], elevenLeft[std::size_t(i)]) << i;
    EXPECT_NE(swapped.output.find("TeamManagement: side 0 has a controller"), std::string::npos);
    EXPECT_NE(left.output.find("TeamManagement: side 0 has none"), std::string::npos);
}

// A career from the menus, on a fresh memory card: a new career, three
// days, the division's table, on to the club's match, played on the pitch
// one minute a half and back at the hub with its result, the season saved;
// then a second run takes the season back from the card at the saved date.
TEST(GameCareer, ACareerMatchComesBackToTheHubAndTheSavedSeasonLoads) {
    TempDir card;
    const auto first = RunTool("../game", With({"--headless", "--memcard", card.Path(), "--minutes-per-half", "1",
                                                "--cutscenes", "0", "--replays", "0", "--menu-script",
                                                SourcePath("tests/fixtures/menus/career.menuscript")}));
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const std::string& out = first.output;
    // Three days one after the other from the season's start.
    std::smatch season;
    ASSERT_TRUE(std::regex_search(out, season, std::regex("career: season Demo 2003 start 2003-07-05 mode 1 human "
                                                           "([0-9]+) division ([0-9]+)\n")))
        << out;
    std::vector<std::string> days;
    const std::regex day("career: day ([0-9-]+)\n");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), day); it != std::sregex_iterator(); ++it)
        days.push_back((*it)[1].str());
    ASSERT_GE(days.size(), 3u) << out;
    EXPECT_EQ(std::vector<std::string>(days.begin(), days.begin() + 3),
              (std::vector<std::string>{"2003-07-05", "2003-07-06", "2003-07-07"}));
    EXPECT_TRUE(std::regex_search(out, std::regex("career: table " + season[2].str() + " rows 20 leader [0-9]+\n")));
    // The played score is the match's own, and the day's result line says
    // it was played.
    std::smatch summary, played;
    ASSERT_TRUE(std::regex_search(out, summary, std::regex("Match summary: .* score ([0-9]+)-([0-9]+) "))) << out;
    ASSERT_TRUE(std::regex_search(out, played, std::regex("career: played ([0-9]+) score ([0-9]+)-([0-9]+)\n")))
        << out;
    EXPECT_EQ(played[2].str() + "-" + played[3].str(), summary[1].str() + "-" + summary[2].str());
    EXPECT_TRUE(std::regex_search(out, std::regex("career: result [0-9-]+ [0-9]+ [0-9]+ [0-9]+ [0-9]+ " +
                                                  played[2].str() + "-" + played[3].str() + " played\n")));
    const std::size_t back = out.find(" screen CareerHubMenu\n", std::size_t(played.position(0)));
    EXPECT_NE(back, std::string::npos) << out;
    std::smatch saved;
    ASSERT_TRUE(std::regex_search(out, saved, std::regex("career: saved ([0-9-]+)\n"))) << out;
    // The second run: the same date, and the table with the played result.
    const auto second = RunTool("../game", With({"--headless", "--memcard", card.Path(), "--menu-script",
                                                 SourcePath("tests/fixtures/menus/career-load.menuscript")}));
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("career: loaded " + saved[1].str() + "\n"), std::string::npos) << second.output;
    EXPECT_TRUE(std::regex_search(second.output, std::regex("career: table " + season[2].str() + " rows 20 leader ")));
    EXPECT_NE(second.output.find("career: day " + saved[1].str() + "\n"), std::string::npos);
}

// A whole season run from the hub ends in its report and the next season.
TEST(GameCareer, ACareerSeasonRunFromTheHubEndsAndTheNextOneStarts) {
    TempDir card;
    const auto result = RunTool("../game", With({"--headless", "--memcard", card.Path(), "--menu-script",
                                                 SourcePath("tests/fixtures/menus/career-season.menuscript")}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string& out = result.output;
    const std::size_t end = out.find("career: season end 2003\n");
    ASSERT_NE(end, std::string::npos) << out;
    EXPECT_NE(out.find("career: day 2004-05-", 0), std::string::npos);
    std::smatch next;
    const std::string after = out.substr(end);
    ASSERT_TRUE(std::regex_search(after, next, std::regex("career: season Demo 2004 start 2004-07-[0-9]+ mode 1 "
                                                          "human ([0-9]+) division [0-9]+\n")))
        << after;
    EXPECT_NE(out.find("career: season Demo 2003 start 2003-07-05 mode 1 human " + next[1].str() + " "),
              std::string::npos);
    EXPECT_NE(after.find("Menu: open 0 \"Season report\""), std::string::npos) << after;
}

// A career's transfers from the hub: a bid through the yes/no box moves the
// player into the human club (the chooser's club), a full squad opens the
// replace flow before the next bid goes in, and offers for the club's
// players are turned down and accepted through their boxes.
TEST(GameMenuScript, ACareersBidsAndOffersGoThroughTheirBoxes) {
    TempDir card;
    const auto result = RunTool("../game", With({"--headless", "--memcard", card.Path(), "--minutes-per-half", "1",
                                                 "--menu-script",
                                                 SourcePath("tests/fixtures/menus/career-transfers.menuscript")}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string& out = result.output;
    // (A search over the whole output with "(.|\n)*" overflows the regex
    // engine's stack: the season line is looked for after the club's.)
    const std::size_t club = out.find("career: club Dunmouth Town\n");
    ASSERT_NE(club, std::string::npos) << out;
    const std::string afterClub = out.substr(club);
    std::smatch season;
    ASSERT_TRUE(std::regex_search(afterClub, season,
                                  std::regex("career: season Demo 2003 start [0-9-]+ mode 1 human ([0-9]+) ")))
        << out;
    const std::string human = season[1].str();
    // An accepted bid moves the player from its seller to the human club.
    std::smatch bid;
    ASSERT_TRUE(std::regex_search(out, bid, std::regex("career: bid ([0-9]+) seller ([0-9]+) fee ([0-9]+) score "
                                                       "[0-9-]+ reason [0-9]+ accepted\n")))
        << out;
    EXPECT_NE(out.find("career: transfer " + bid[1].str() + " from " + bid[2].str() + " to " + human + " fee " +
                       bid[3].str() + "\n"),
              std::string::npos);
    // The full squad's replace flow: the club's list, its box, then the bid.
    const std::size_t replace = out.find("screen ReplacePlayerMenu");
    ASSERT_NE(replace, std::string::npos) << out;
    const std::size_t list = out.find("screen PlayerSelectPopupMenu", replace);
    ASSERT_NE(list, std::string::npos);
    const std::size_t box = out.find("screen ConfirmPopup", list);
    ASSERT_NE(box, std::string::npos);
    const std::size_t after = out.find("career: bid ", box);
    ASSERT_NE(after, std::string::npos);
    EXPECT_EQ(out.find("career: ", box), after) << out.substr(box);
    // The offers: the first refused, the next accepted and carried out.
    EXPECT_TRUE(std::regex_search(out, std::regex("career: offer [0-9]+ from [0-9]+ refused\n")));
    std::smatch offer;
    ASSERT_TRUE(std::regex_search(out, offer, std::regex("career: offer ([0-9]+) from ([0-9]+) fee ([0-9]+) accepted\n")))
        << out;
    EXPECT_NE(out.find("career: transfer " + offer[1].str() + " from " + human + " to " + offer[2].str() + " fee " +
                       offer[3].str() + "\n"),
              std::string::npos);
    EXPECT_NE(out.find("career: offers 0\n"), std::string::npos);
}

// The career's load from a card that holds no season is refused: its reason
// on the debug channel and in a message box, and no hub.
TEST(GameMenuScript, ACareerLoadFromAnEmptyCardIsRefused) {
    TempDir dir;
    const std::string script = dir.Write("load.menuscript",
                                         "wait MainMenu\nchoose Career\nwait CareerMenu\nchoose Load season\n"
                                         "frames 40\nend\n");
    const auto result = RunTool("../game", With({"--headless", "--memcard", dir.Path("card"), "--menu-script", script}));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("career: refused the memory card holds no season\n"), std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("career: loaded"), std::string::npos);
    EXPECT_EQ(result.output.find(" screen CareerHubMenu"), std::string::npos);
}

// A match paused from the menus: the statistics and back, a substitution
// on the two-team screen confirmed, resume; the substitution made at half
// time (the next stoppage); the controller screen moving the keyboard's pad
// to the away side; a pad pulled out opening the controller screen, left to
// play on; then the quit question answered Yes, and the main menu within
// 1000 frames of the answer. (It plays one-minute halves into the
// second half: its substitution waits for half time.)
TEST(GameProgram, PausingShowsTheScreensInOrderAndQuitReachesTheMainMenu) {
    TempDir dir;
    const auto result = RunTool("../game", With({"--headless", "--log", dir.Path("match.log"), "--menu-script",
                                                 SourcePath("tests/fixtures/menus/pause.menuscript")}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::size_t at = result.output.find("InGameMenu: enter 1 pad 0");
    ASSERT_NE(at, std::string::npos) << result.output;
    for (const char* line : {" screen PauseMenu\n", " screen InGameStatsMenu\n", " screen PauseMenu\n",
                             " screen TeamManagementTwinMenu\n", " screen PauseMenu\n", "InGameMenu: leave 1",
                             "InGameMenu: enter 1", " screen PauseMenu\n", " screen PadMenu\n",
                             "PadMenu: in match pad 0 away", " screen PauseMenu\n", "InGameMenu: leave 1",
                             "InGameMenu: enter 23", " screen PadMenu\n", "InGameMenu: leave 23",
                             "InGameMenu: enter 1", " screen PauseMenu\n", " screen ConfirmPopup\n",
                             "Popup: answer 334 yes blank "}) {
        const std::size_t next = result.output.find(line, at);
        ASSERT_NE(next, std::string::npos) << line << " in:\n" << result.output.substr(at);
        at = next;
    }
    const long yes = std::strtol(result.output.c_str() + at + std::strlen("Popup: answer 334 yes blank "), nullptr, 10);
    const std::size_t menu = result.output.find(" screen MainMenu\n", at);
    ASSERT_NE(menu, std::string::npos);
    const std::size_t blank = result.output.rfind("blank ", menu);
    EXPECT_LT(std::strtol(result.output.c_str() + blank + 6, nullptr, 10) - yes, 1000);
    // The swap on the screen: the eleventh starter off, the first substitute
    // on, carried out once, at half time.
    std::smatch lineup;
    ASSERT_TRUE(std::regex_search(result.output, lineup,
                                  std::regex("Match line-up: side 0 formation [0-9-]+ strategy [0-9] eleven "
                                             "(?:[0-9]+,){10}([0-9]+) bench ([0-9]+)")))
        << result.output;
    const std::string log = ReadText(dir.Path("match.log"));
    const std::string made = "SUBSTITUTION 0 off " + lineup[1].str() + " on " + lineup[2].str() + "\n";
    const std::size_t sub = log.find(made);
    ASSERT_NE(sub, std::string::npos) << made << " in:\n" << log;
    EXPECT_EQ(log.find(" SUBSTITUTION ", sub + made.size()), std::string::npos) << log;
    const std::size_t lineStart = log.rfind('\n', sub) + 1;
    EXPECT_NE(log.substr(lineStart, sub - lineStart).find(" 45:"), std::string::npos) << log.substr(lineStart);
}

// A script whose screen never comes ends the program with status 3 and its
// line.
TEST(GameMenuScript, AScreenThatNeverComesEndsWithStatusThree) {
    TempDir dir;
    const std::string script = dir.Write("never.menuscript", "frames 2\nwait NoSuchMenu 5\n");
    const auto result = RunTool("../game", With({"--headless", "--menu-script", script}));
    EXPECT_EQ(result.exitCode, 3) << result.output;
    EXPECT_NE(result.output.find("menu-script: line 2: no NoSuchMenu within 5 frames"), std::string::npos)
        << result.output;
}

}  // namespace

// Drawing the match through its scene changes nothing of the match: the
// digests with --draw are those without, and the dumped picture shows the
// pitch.
TEST(MatchRun, DrawingTheMatchLeavesItsDigestsAsTheyAre) {
    TempDir dir;
    ASSERT_EQ(RunTool("matchrun", With({"--seed", "1", "--frames", "150", "--hash", dir.Path("plain.txt")})).exitCode, 0);
    ASSERT_EQ(RunTool("matchrun", With({"--seed", "1", "--frames", "150", "--hash", dir.Path("drawn.txt"), "--draw",
                                        "--dump-frames", dir.Path("frames"), "--dump-every", "150"}))
                  .exitCode,
              0);
    const std::string plain = ReadText(dir.Path("plain.txt"));
    EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 3);
    EXPECT_EQ(plain, ReadText(dir.Path("drawn.txt")));
    EXPECT_TRUE(std::filesystem::exists(dir.Path("frames/frame_000150.png")));
}
