// The ball user's ratings tool on the demo disc: the scenes' orders a
// person would expect, and a malformed scene refused at its line.
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

using testsupport::RunTool;
using testsupport::SourcePath;
using testsupport::TempDir;

// The rating of "option KIND MATE", -1 when the line is missing.
float RatingOf(const std::string& output, const std::string& kind, int mate)
{
    // Only a line that begins with the whole head counts. The space at the end of the head keeps
    // mate 1 from matching the line of mate 10. The first matching line wins.
    std::istringstream in(output);
    std::string line;
    const std::string head = "option " + kind + " " + std::to_string(mate) + " ";
    while (std::getline(in, line)) {
        const std::size_t at = line.find(" rating ");
        if (line.rfind(head, 0) == 0 && at != std::string::npos) {
            // The 8 is the length of " rating ", so the parse starts at the number itself. stof
            // stops at the first character that is not part of the number, so text may follow it
            // on the line.
            return std::stof(line.substr(at + 8));
        }
    }
    return -1.0f;
}

// A failed run is reported with EXPECT, since googletest's ASSERT macros need a function that
// returns void. The output is handed back all the same, and the caller's own checks then run on
// it.
std::string Rate(const std::string& scene)
{
    const auto result = RunTool("onballtool", {"rate", scene, "--disc", testsupport::DiscDir()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

}  // namespace

TEST(OnBallTool, TheScenesRateAFreeTeamMateAboveAMarkedOneAndClearOffTheOwnGoalLine)
{
    const std::string midfield = Rate(SourcePath("tools/onballtool/scenes/midfield.txt"));
    // Only the order of the two ratings is checked, not their values, so a change in the rating
    // scale does not break the test.
    EXPECT_GT(RatingOf(midfield, "groundpass", 7), RatingOf(midfield, "groundpass", 9)) << midfield;
    // The leading newline ties the match to the start of a line, so the word elsewhere in a line
    // does not count.
    EXPECT_NE(midfield.find("\nsees "), std::string::npos) << midfield;
    EXPECT_NE(midfield.find("\nthreat 9 "), std::string::npos) << midfield;

    const std::string box = Rate(SourcePath("tools/onballtool/scenes/box-edge.txt"));
    EXPECT_GT(RatingOf(box, "groundpass", 9), RatingOf(box, "groundpass", 8)) << box;

    const std::string line = Rate(SourcePath("tools/onballtool/scenes/own-goal-line.txt"));
    const float clearance = RatingOf(line, "clearance", 3);
    // This also proves that the clearance line is there, because a missing one reads as -1.
    EXPECT_GT(clearance, 0.0f) << line;
    // All eleven numbers are tried without asking who is on offer. A mate with no such option
    // gives -1, which lies below the clearance rating just found to be above zero.
    for (int mate = 0; mate < 11; ++mate) {
        EXPECT_GT(clearance, RatingOf(line, "groundpass", mate)) << mate << "\n" << line;
        EXPECT_GT(clearance, RatingOf(line, "roughpass", mate)) << mate << "\n" << line;
    }
}

TEST(OnBallTool, AMalformedSceneIsRefusedWithItsLineNumber)
{
    TempDir dir;
    struct Row {
        const char* text;
        const char* message;
    };
    const Row rows[] = {
        {"ball 0 0\nuser 0 6\nplayer 0 6 1 2\n", "line 3: is not \"player"},
        {"# c\nball 0 0\nuser 2 6\n", "line 3: is not \"user"},
        {"ball 0 0\nuser 0 6\nkick 1\n", "line 3: unknown statement \"kick\""},
        {"difficulty 7\n", "line 1: is not \"difficulty"},
        {"ball 0 0\n", "no \"user\" line"},
        {"ball 0 0\nuser 0 9\nshot aim 30 0 10\n", "line 3: is not \"shot aim X Z DIRECTION CHARGE\""},
        {"ball 0 0\nuser 0 9\nshot volley 30 0\n", "line 3: is not \"shot auto|lob X Z\""},
    };
    for (const Row& r : rows) {
        // Every row reuses the same path. Opening it with "w" empties it first, so nothing of the
        // row before is left in the scene.
        const std::string path = dir.Path("scene.txt");
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(r.text, f);
        // The file has to be closed before the tool starts, as the text may still sit in this
        // process's buffer until then.
        std::fclose(f);
        const auto result = RunTool("onballtool", {"rate", path, "--disc", testsupport::DiscDir()});
        EXPECT_EQ(result.exitCode, 2) << r.text;
        EXPECT_NE(result.output.find(r.message), std::string::npos) << result.output;
    }
}

TEST(OnBallTool, PlanPrintsTheReachThePassPlansTheDribbleAndARunAndWalksTheSteps)
{
    const auto result = RunTool("onballtool", {"plan", SourcePath("tools/onballtool/scenes/box-edge.txt"), "--steps",
                                               "--runner", "8", "--disc", testsupport::DiscDir()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string& out = result.output;
    EXPECT_NE(out.find("\nreach "), std::string::npos) << out;
    EXPECT_NE(out.find("\nfree "), std::string::npos) << out;
    EXPECT_NE(out.find("\nrun 8 reach "), std::string::npos) << out;
    // Every team-mate but the ball user has a plan line; the free winger on
    // the right gets a reach and a lead proposal, and the steps walk them in
    // that order.
    for (int mate = 0; mate < 11; ++mate) {
        // Number 10 is the ball user in this scene. The space after the number keeps "plan 1 "
        // from being found in the line of plan 10.
        if (mate != 10) {
            EXPECT_NE(out.find("\nplan " + std::to_string(mate) + " "), std::string::npos) << mate << "\n" << out;
        }
    }
    const std::size_t plan7 = out.find("\nplan 7 ");
    ASSERT_NE(plan7, std::string::npos) << out;
    // The four searches start at the heading of plan 7, so each finds the first such line after it
    // and not one of an earlier plan.
    const std::size_t reach = out.find("  proposal 0 ", plan7);
    const std::size_t lead = out.find("  proposal 1 ", plan7);
    const std::size_t step0 = out.find("  step phase 0 index 0:", plan7);
    const std::size_t step1 = out.find("  step phase 1 index 0:", plan7);
    // The comparisons chain the four positions and end at the heading of plan 8, which puts them
    // all inside the block of plan 7. A missing line gives npos, the largest value, and fails the
    // comparison where it stands on the left. That plan 8 exists was checked in the loop above.
    EXPECT_LT(reach, lead) << out;
    EXPECT_LT(lead, step0) << out;
    EXPECT_LT(step0, step1) << out;
    EXPECT_LT(step1, out.find("\nplan 8 ")) << out;

    // Players are numbered 0 to 10, so 11 is the first number out of range. It is refused with
    // exit code 2, as a malformed scene is.
    const auto bad = RunTool("onballtool", {"plan", SourcePath("tools/onballtool/scenes/box-edge.txt"), "--runner",
                                            "11", "--disc", testsupport::DiscDir()});
    EXPECT_EQ(bad.exitCode, 2) << bad.output;
}

TEST(OnBallTool, APassToAReceiverPlacedByTheSceneIsReceivedByHim)
{
    // The scene's places hold once the players' motions run: each receiver
    // takes the pass where the scene put him.
    struct Case {
        const char* scene;
        const char* receivedBy;
    } const cases[] = {
        {"pass-ground.txt", "received by 10687 "},
        {"pass-through.txt", "received by 9267 "},
        {"pass-kickoff.txt", "received by 16036 "},
    };
    // A scene that makes the tool fail ends the test at once, while a wrong receiver is only noted
    // and the next scene still runs. The space after each expected number stops it from matching
    // the start of a longer one.
    for (const Case& c : cases) {
        const auto result = RunTool("onballtool", {"pass", SourcePath(std::string("tools/onballtool/scenes/") + c.scene),
                                                   "--difficulty", "2", "--disc", testsupport::DiscDir()});
        ASSERT_EQ(result.exitCode, 0) << c.scene << "\n" << result.output;
        EXPECT_NE(result.output.find(c.receivedBy), std::string::npos) << c.scene << "\n" << result.output;
    }
}

TEST(OnBallTool, TheComputerBallUserShootsPassesClearsAndCrossesWhereHeShould)
{
    // Three of the actions end in a space and so must match the whole name. "action PA" is only a
    // beginning that the other actions share, which is why that scene gets a closer look at its
    // line below.
    struct Case {
        const char* scene;
        const char* action;
    } const cases[] = {
        {"decide-open-goal.txt", "action PASHOT "},
        {"decide-free-mate.txt", "action PA"},
        {"decide-own-goal-line.txt", "action PADEFENSIVECLEARANCE "},
        {"decide-wide.txt", "action PACROSS "},
    };
    for (const Case& c : cases) {
        const std::string scene = SourcePath(std::string("tools/onballtool/scenes/") + c.scene);
        const auto result = RunTool("onballtool", {"decide", scene, "--seed", "3", "--disc", testsupport::DiscDir()});
        ASSERT_EQ(result.exitCode, 0) << c.scene << "\n" << result.output;
        const std::string& out = result.output;
        // The scene's second brain, and any a player of the open play
        // holds: the ball user thinks on every one of that many ticks.
        const std::size_t brains = out.find(", brains ");
        ASSERT_NE(brains, std::string::npos) << c.scene << "\n" << out;
        // The 9 is the length of ", brains ", so the number right after it is read.
        const int live = std::stoi(out.substr(brains + 9));
        EXPECT_GE(live, 2) << c.scene;
        const std::size_t action = out.find(c.action);
        ASSERT_NE(action, std::string::npos) << c.scene << "\n" << out;
        // A pass, not a clearance, for the free team-mate.
        const std::string line = out.substr(action, out.find('\n', action) - action);
        // The name is made a std::string because comparing two char pointers would compare
        // addresses, not text. Only this scene's action was matched by its beginning, so the rest
        // of the line has to show that it is a pass.
        if (std::string(c.scene) == "decide-free-mate.txt") {
            EXPECT_NE(line.find("PASS"), std::string::npos) << line;
            EXPECT_EQ(line.find("CLEARANCE"), std::string::npos) << line;
        }
        const std::size_t t1 = out.find("turn 1 frame ");
        const std::size_t t2 = out.find("turn 2 frame ");
        ASSERT_NE(t2, std::string::npos) << out;
        const int f1 = std::stoi(out.substr(t1 + 13));
        const int f2 = std::stoi(out.substr(t2 + 13));
        // The 13 above is the length of "turn 1 frame ". With two brains and a first turn on frame
        // 10, the second has to come on frame 12.
        EXPECT_EQ(f2 - f1, live) << c.scene;
        // One seed, one output.
        const auto again = RunTool("onballtool", {"decide", scene, "--seed", "3", "--disc", testsupport::DiscDir()});
        EXPECT_EQ(again.output, out) << c.scene;
    }
}

TEST(OnBallTool, TheShootSceneStrikesEachShotAndTheCloseOneLeavesAt24mps)
{
    const auto result =
        RunTool("onballtool", {"shoot", SourcePath("tools/onballtool/scenes/shoot.txt"), "--disc", testsupport::DiscDir()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Five shots, each planned and launched.
    std::istringstream in(result.output);
    std::string line;
    int shots = 0;
    int launches = 0;
    while (std::getline(in, line)) {
        // rfind with position 0 tests whether the line starts with the text. Launch lines are
        // indented by two spaces, so they are never counted as shots, and the other way round.
        if (line.rfind("shot ", 0) == 0) {
            ++shots;
            EXPECT_NE(line.find(" planned "), std::string::npos) << line;
        }
        launches += line.rfind("  launch ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(shots, 5) << result.output;
    EXPECT_EQ(launches, 5) << result.output;
    // From 5 m a computer shot is planned at 24 m/s less up to a fifth; the
    // lob goes up at 30 degrees.
    const std::string close = "shot auto from 5.4 m: planned speed ";
    // The position plus the length of this text is where the speed begins, so any change to the
    // wording or the printed distance has to be made here too.
    const std::size_t at = result.output.find(close);
    ASSERT_NE(at, std::string::npos) << result.output;
    const float speed = std::stof(result.output.substr(at + close.size()));
    // A fifth off 24 leaves 19.2, so with 0.05 of slack on both sides the speed may lie between
    // 19.15 and 24.05.
    EXPECT_GE(speed, 0.8f * 24.0f - 0.05f);
    EXPECT_LE(speed, 24.05f);
    EXPECT_NE(result.output.find("lob 1"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("elevation 30.0"), std::string::npos) << result.output;
}
