// The demo disc's sound as the tools see it: the start-up's faders and
// packs, a game mode's set, a pack list whose size is off by one block, and
// the match runner's sound messages in the order a match posts them.
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Keeps the lines that begin with start, whole and in the log's order, so a test can compare,
// count or index them. rfind with position 0 can match at the line's first character and nowhere
// else, which makes it a prefix test.
std::vector<std::string> Lines(const std::string& log, const char* start) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0) lines.push_back(line);
    return lines;
}

// The space after SOUND belongs to the prefix, so a longer word that merely starts with those
// letters is not taken.
std::vector<std::string> SoundLines(const std::string& log) {
    return Lines(log, "SOUND ");
}

TEST(SoundTools, PacksShowsTheRackThePacksAndAModesSet) {
    const testsupport::ToolResult start = testsupport::RunTool("soundtool", {"packs", "--disc", testsupport::DiscDir()});
    ASSERT_EQ(start.exitCode, 0) << start.output;
    // Each fragment is looked up on its own, anywhere in the output. Pack 1 is split into two so
    // that its size in bytes can change without touching the test, while its address stays fixed.
    for (const char* line : {"fader 0 CROWD 1.00", "fader 1 SFX 1.00", "fader 2 COMMENTARY 1.00", "fader 3 MENUMUSIC 0.80",
                             "fader 4 HOME 0.90", "fader 5 AWAY 0.90", "pack 1 sound/allmodes.mpk size ",
                             " address 515856 resident 1", "pack 2 sound/menu.mpk", "busy 0"})
        EXPECT_NE(start.output.find(line), std::string::npos) << line << "\n" << start.output;
    const testsupport::ToolResult normal =
        testsupport::RunTool("soundtool", {"packs", "--disc", testsupport::DiscDir(), "--mode", "Normal"});
    ASSERT_EQ(normal.exitCode, 0) << normal.output;
    // The start-up's packs, menu.mpk among them, are printed before the mode is set, so the check
    // that the menu pack is gone has to look only behind this mark. Were the mark absent, find
    // would give npos and substr would throw, which fails the test.
    const std::string after = normal.output.substr(normal.output.find("mode Normal"));
    EXPECT_NE(after.find("pack 3 sound/crowd.mpk"), std::string::npos) << after;
    EXPECT_EQ(after.find("sound/menu.mpk"), std::string::npos) << after;
    EXPECT_NE(after.find("busy 0"), std::string::npos) << after;
}

TEST(SoundTools, APackOfTheWrongSizeStopsTheSound) {
    // The replaced list asks for 109744 bytes where the pack has 109728, 16 too many. The sound
    // must then stay at busy 1, where the good list ends at busy 0, and the message must name the
    // pack and both sizes.
    const testsupport::ToolResult r = testsupport::RunTool(
        "soundtool", {"packs", "--disc", testsupport::DiscDir(), "--minipaks",
                      testsupport::SourcePath("tests/fixtures/sound/MiniPaks-wrong-size.xml")});
    EXPECT_NE(r.output.find("busy 1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("sound/menu.mpk\" loaded 109728 bytes, 109744 expected"), std::string::npos) << r.output;
}

// The goal's four held lines are heard once each, then it holds its
// tongue; the score sets and a player's name are found by their ids.
TEST(SoundTools, SayChoosesWithoutRepeatingTooSoon) {
    // Five requests for the same group in one run, so the choice has to remember what was said
    // before; the fifth must give no line.
    const testsupport::ToolResult goal =
        testsupport::RunTool("soundtool", {"say", "--disc", testsupport::DiscDir(), "121", "121", "121", "121", "121"});
    ASSERT_EQ(goal.exitCode, 0) << goal.output;
    std::vector<std::string> said;
    std::istringstream in(goal.output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("line 121 ", 0) == 0) said.push_back(line);
    // The count is asserted before the sort: four lines for five requests. The distinctness check
    // below would also hold for fewer lines, even for none.
    ASSERT_EQ(said.size(), 4u) << goal.output;
    // unique only drops neighbours that are equal, so the lines are sorted first. It returns the
    // end just when no line occurred twice.
    std::sort(said.begin(), said.end());
    EXPECT_EQ(std::unique(said.begin(), said.end()), said.end()) << goal.output;
    struct Case {
        std::vector<std::string> args;
        // The start of the output that is wanted. Where only the group matters the text stops
        // after its number, and the closing space keeps 569 from matching a longer number.
        const char* line;
    } cases[] = {{{"--score", "4", "2"}, "line 572 2489 four two"},
                 {{"--score", "3", "3"}, "line 569 "},
                 {{"--score", "3", "1"}, "line 583 "},
                 {{"--score-long", "7", "2"}, "line 603 2550 seven two"}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"say", "--disc", testsupport::DiscDir()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const testsupport::ToolResult r = testsupport::RunTool("soundtool", args);
        // rfind gives 0 when the output begins with the wanted text and npos otherwise, so the
        // chosen line must also be the first thing printed.
        EXPECT_EQ(r.output.rfind(c.line, 0), 0u) << c.line << "\n" << r.output;
    }
    const testsupport::ToolResult names = testsupport::RunTool("soundtool", {"say", "--disc", testsupport::DiscDir(), "--names"});
    // The demo world's surnames are generated: the one listed is the one
    // said. The exhibition match's players and the career's clubs' are named,
    // each with two recordings from 20,000 on.
    int players = 0, plain = 0, stressed = 0;
    std::string surname;
    std::istringstream list(names.output);
    for (std::string line; std::getline(list, line);) {
        int id = 0, a = 0, b = 0, used = 0;
        // The %n stores how many characters were read and is not counted in the result, hence 3
        // and not 4. The blank before it skips the space ahead of the surname: for "name 517 20000
        // 20001 X" used becomes 21, the index of X. Lines of another form are passed over.
        if (std::sscanf(line.c_str(), "name %d %d %d %n", &id, &a, &b, &used) != 3) continue;
        ++players;
        EXPECT_GE(a, 20000) << line;
        // The two recordings of a name lie side by side, the plain one first and the stressed one
        // directly after it.
        EXPECT_EQ(b, a + 1) << line;
        // Player 517 stands for the rest: his numbers and surname are kept from the list, so the
        // expected lines below follow the generated data instead of a fixed name.
        if (id == 517) {
            plain = a;
            stressed = b;
            surname = line.substr(std::size_t(used));
        }
    }
    EXPECT_GT(players, 1000) << names.output;
    // Without player 517 in the list the numbers below would still be 0 and the surname empty, so
    // the test ends here rather than compare against those.
    ASSERT_FALSE(surname.empty()) << names.output;
    // The last argument 1 asks for the stressed recording, which also puts an exclamation mark
    // behind the printed name; leaving it out gives the plain one. The whole output is compared,
    // so nothing else may be printed.
    const testsupport::ToolResult one =
        testsupport::RunTool("soundtool", {"say", "--disc", testsupport::DiscDir(), "--name", "517", "1"});
    EXPECT_EQ(one.output, "line - " + std::to_string(stressed) + " " + surname + "!\n");
    const testsupport::ToolResult zero =
        testsupport::RunTool("soundtool", {"say", "--disc", testsupport::DiscDir(), "--name", "517"});
    EXPECT_EQ(zero.output, "line - " + std::to_string(plain) + " " + surname + "\n");
}

TEST(SoundTools, AMatchPostsItsSoundMessagesInOrder) {
    testsupport::TempDir dir;  // heard: the commentator's lines end as they are played
    const testsupport::ToolResult r = testsupport::RunTool(
        "matchrun", {"--disc", testsupport::DiscDir(), "--kicks", testsupport::SourcePath("tests/fixtures/match/kicks.txt"),
                     "--minutes-per-half", "1", "--log", "-", "--fader", "CROWD=0.5", "--wav", dir.Path("m.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The full sequence from the first message to the return to the menu's set. The vectors are
    // compared whole, so an extra, missing or swapped message fails as well as a wrong one.
    const std::vector<std::string> expected = {
        "SOUND message 10", "SOUND set Normal packs 5 busy 0", "SOUND message 11", "SOUND message 2",
        "SOUND commentary english error 0", "SOUND message 14", "SOUND message 4",  "SOUND message 5",
        "SOUND message 6",  "SOUND message 3",  "SOUND message 10", "SOUND set Menu packs 2 busy 0",
        "SOUND message 11", "SOUND message 7"};
    std::vector<std::string> lines = SoundLines(r.output);
    // Takes the size out of the commentary line and keeps the rest from " error" on: "SOUND
    // commentary english size 500 error 0" becomes "SOUND commentary english error 0". The loop
    // goes by reference because it edits the lines in place.
    for (std::string& l : lines)  // the speech pack's size is espeak-ng's
        if (l.rfind("SOUND commentary english size ", 0) == 0) l = "SOUND commentary english" + l.substr(l.find(" error"));
    EXPECT_EQ(lines, expected);
    // The commentator's rules: the kick-off, the goal with its scorer and the
    // score, half time with the score by the teams' names, and the result.
    for (const char* said : {"SAY group 300 sample ", "SAY group 121 sample ", "SAY name 9267 sample ",
                             "SAY group 572 sample 2469 rule 6 \"one nil\"", "SAY group 301 sample ",
                             "SAY group 809 sample ", "SAY group 523 sample "})
        EXPECT_NE(r.output.find(said), std::string::npos) << said;
    EXPECT_EQ(r.output.find("no fader"), std::string::npos);  // the rack knows CROWD
}

// A log line's frame and its words after the clock ("F P MM:SS WORD ...").
struct LogLine {
    // Stays -1 until a frame number has been read from the line.
    long frame = -1;
    std::string word, rest;
};
// Picks the clocked lines whose word is in words. A line that does not start with a number, such
// as a SOUND line, fails the first extraction and is skipped.
std::vector<LogLine> LogLines(const std::string& log, const std::vector<std::string>& words) {
    std::vector<LogLine> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        LogLine l;
        std::string period, clock;
        if (!(fields >> l.frame >> period >> clock >> l.word)) continue;
        if (std::find(words.begin(), words.end(), l.word) == words.end()) continue;
        // Reads on directly behind the word, so rest keeps its leading space, as in " side 0 mood
        // 7". The fixed character positions used by the test below count on that space.
        std::getline(fields, l.rest);
        lines.push_back(l);
    }
    return lines;
}

TEST(SoundTools, TheStandsFollowTheMatchAndRoarAtItsGoal) {
    // The driver runs (and ends the noises that fade) while the sound is
    // written.
    const std::string wav =
        (std::filesystem::temp_directory_path() / ("stands-" + std::to_string(getpid()) + ".wav")).string();
    const testsupport::ToolResult r = testsupport::RunTool(
        "matchrun", {"--disc", testsupport::DiscDir(), "--kicks", testsupport::SourcePath("tests/fixtures/match/kicks.txt"),
                     "--minutes-per-half", "1", "--fader", "SFX=0", "--fader", "COMMENTARY=0", "--wav", wav, "--log", "-"});
    // Removed before the exit code is asserted, because a failed assert leaves the test at once
    // and the file would stay behind.
    std::filesystem::remove(wav);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<LogLine> lines = LogLines(r.output, {"GOAL", "WALLA", "CROWDSND", "CHANT"});
    std::vector<std::string> moods[2];
    int goals = 0, chants = 0;
    for (const LogLine& l : lines) {
        if (l.word == "CHANT") ++chants;
        if (l.word == "WALLA") {
            // In " side N mood ..." the side's digit is character 6, counting the leading space as
            // 0.
            const int side = l.rest[6] - '0';
            // Cut from "mood" on, so that equal moods compare equal when they are sorted and
            // counted at the end.
            moods[side & 1].push_back(l.rest.substr(l.rest.find("mood")));
        }
        if (l.word != "GOAL") continue;
        ++goals;
        // A GOAL line has the side directly behind the word, so here the digit is character 1.
        const int side = l.rest[1] - '0';
        bool roar = false, walla = false;
        // The whole list is searched again for every goal, since the stands' lines may come before
        // or after the goal's own line. A goal at frame 1000 accepts frames 995 to 1005, and only
        // the scoring side's lines count.
        for (const LogLine& near : lines) {
            if (near.frame < l.frame - 5 || near.frame > l.frame + 5) continue;
            const std::string who = " side " + std::to_string(side) + " ";
            if (near.word == "CROWDSND" && near.rest.rfind(who, 0) == 0 &&
                (near.rest.find("reaction 2 ") != std::string::npos || near.rest.find("reaction 3 ") != std::string::npos ||
                 near.rest.find("reaction 4 ") != std::string::npos))
                roar = true;
            if (near.word == "WALLA" && near.rest.rfind(who + "mood 7", 0) == 0) walla = true;
        }
        EXPECT_TRUE(roar) << "no goal roar near frame " << l.frame;
        EXPECT_TRUE(walla) << "no goal mood near frame " << l.frame;
    }
    // With no goal in the log the checks inside the loop would never run and the test would pass
    // without having tested them.
    EXPECT_GE(goals, 1);
    EXPECT_GE(chants, 1);
    for (auto& side : moods) {
        std::sort(side.begin(), side.end());
        // After sorting, the distance to unique's result is the number of different moods: 7, 7,
        // 3, 5 gives 3. Each side is counted separately.
        EXPECT_GE(std::unique(side.begin(), side.end()) - side.begin(), 3) << r.output;
    }
}

TEST(SoundTools, EffectsLoadsEverySlotOfAMatch) {
    const testsupport::ToolResult r =
        testsupport::RunTool("soundtool", {"effects", "--disc", testsupport::DiscDir(), "--mode", "Normal"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<std::string> lines = Lines(r.output, "effect ");
    ASSERT_EQ(lines.size(), 71u) << r.output;
    for (const std::string& line : lines) EXPECT_NE(line.find(" loaded 1 samples "), std::string::npos) << line;
    // The lines come in slot order, so index 29 is slot 29, the effect the next test expects when
    // the referee blows.
    EXPECT_EQ(lines[29].rfind("effect 29 WHISTLEONCE loaded 1", 0), 0u) << lines[29];
}

TEST(SoundTools, AMatchWhistlesItsPeriodsAndSoundsItsKicks) {
    const testsupport::ToolResult r = testsupport::RunTool(
        "matchrun", {"--disc", testsupport::DiscDir(), "--kicks", testsupport::SourcePath("tests/fixtures/match/kicks.txt"),
                     "--minutes-per-half", "1", "--log", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<std::string> whistles = Lines(r.output, "WHISTLE ");
    // The kick-off, the goal's kick-off and the fouls blow once; half time
    // twice and the end three times, and those two come once each.
    ASSERT_FALSE(whistles.empty()) << r.output;
    EXPECT_EQ(whistles.front(), "WHISTLE blasts 1");
    EXPECT_EQ(whistles.back(), "WHISTLE blasts 3");
    // Two and three blasts are counted over the whole match, as a period that ended twice would
    // still leave the first and last whistle right.
    EXPECT_EQ(std::count(whistles.begin(), whistles.end(), "WHISTLE blasts 2"), 1);
    EXPECT_EQ(std::count(whistles.begin(), whistles.end(), "WHISTLE blasts 3"), 1);
    const auto half = std::find(whistles.begin(), whistles.end(), "WHISTLE blasts 2");
    ASSERT_NE(half, whistles.end());
    // Half time must not be the last whistle, or the next line would read past the end of the
    // list.
    ASSERT_NE(half + 1, whistles.end());
    EXPECT_EQ(*(half + 1), "WHISTLE blasts 1");  // the second half's kick-off is heard
    const std::vector<std::string> effects = Lines(r.output, "SFX ");
    EXPECT_NE(std::find(effects.begin(), effects.end(), "SFX effect 29 voice 15"), effects.end());
    // Counted by voice and not by effect number, so whichever effect is chosen for voice 12 is
    // included.
    const long kicks = std::count_if(effects.begin(), effects.end(),
                                     [](const std::string& l) { return l.find(" voice 12") != std::string::npos; });
    EXPECT_GT(kicks, 5);
}

TEST(SoundTools, FadersLeaveTheMatchAlone) {
    testsupport::TempDir dir;
    std::vector<std::string> digests;
    // The effects draw their picks from the presentation's numbers: the
    // match is the same heard or not.
    for (const std::vector<std::string>& faders :
         {std::vector<std::string>{}, std::vector<std::string>{"--fader", "CROWD=0", "--fader", "SFX=0.3", "--wav", dir.Path("m.wav")}}) {
        // The number of digests so far names the file, h0 and then h1, so the second run cannot
        // overwrite or reread the first one's hash.
        const std::string hash = dir.Path("h" + std::to_string(digests.size()));
        std::vector<std::string> args = {"--disc", testsupport::DiscDir(), "--frames", "300", "--hash", hash};
        args.insert(args.end(), faders.begin(), faders.end());
        ASSERT_TRUE(testsupport::RunToolOk("matchrun", args));
        const std::vector<std::uint8_t> bytes = testsupport::ReadFile(hash);
        digests.emplace_back(bytes.begin(), bytes.end());
    }
    // Two empty files would compare equal, so the first is checked for content before the
    // comparison means anything.
    EXPECT_FALSE(digests[0].empty());
    EXPECT_EQ(digests[0], digests[1]);
}

// A set piece's routine is read while the commentator speaks: heard or
// not, the match is the same.
TEST(SoundTools, TheCommentatorLeavesTheMatchAlone) {
    // Unlike the fader test this plays the scripted kicks through two short halves, and the runs
    // differ only in whether the sound is written.
    testsupport::TempDir dir;
    std::vector<std::string> digests;
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, std::vector<std::string>{"--wav", dir.Path("m.wav")}}) {
        const std::string hash = dir.Path("h" + std::to_string(digests.size()));
        std::vector<std::string> args = {"--disc", testsupport::DiscDir(), "--kicks",
                                         testsupport::SourcePath("tests/fixtures/match/kicks.txt"), "--minutes-per-half", "1",
                                         "--hash", hash};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(testsupport::RunToolOk("matchrun", args));
        const std::vector<std::uint8_t> bytes = testsupport::ReadFile(hash);
        digests.emplace_back(bytes.begin(), bytes.end());
    }
    // Guards the comparison below against two empty hash files.
    EXPECT_FALSE(digests[0].empty());
    EXPECT_EQ(digests[0], digests[1]);
}

}  // namespace
