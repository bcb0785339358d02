// mksetpieces: the checker refuses routines and indexes the game could not
// use, and the demo sources give an index, zones and routines that agree.
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::RunTool;
using testsupport::TempDir;

// Runs mksetpieces as a separate tool on small text sources built in a temporary folder and judges
// it by exit code, printed message and written XML. One test feeds it sources with a single fault
// and expects a refusal from both the checker and the generator; another generates from a good
// source, then again after its index shrinks; the last checks the demo data. MakeSource lays out
// the input and Text reads results back. The two lines here supply the six line values a routine
// must have, so cases built on them fail only for their own fault.
const char* const kLines = "lines attacking -20 -5 30\nlines defending 46 38 20\n";

// A source folder: index.txt and routine files (name -> text).
std::string MakeSource(const TempDir& dir, const std::string& index, const std::map<std::string, std::string>& routines)
{
    // The routine files sit beside index.txt, and the returned folder is what the tool takes as
    // its source argument.
    dir.MakeDir("src");
    dir.Write("src/index.txt", index);
    for (const auto& [name, text] : routines) dir.Write("src/" + name + ".txt", text);
    return dir.Path("src");
}

std::string Text(const TempDir& dir, const std::string& relative)
{
    const std::vector<std::uint8_t> bytes = dir.Read(relative);
    return std::string(bytes.begin(), bytes.end());
}

// Builds n player lines at x = 30, 31 and so on, all at z = 1. Twelve players reach only x = 41,
// well inside the pitch, so the player count or the repeated role is the only thing to refuse.
std::string Players(const char* side, int n, const char* role = "-")
{
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(side) + " " + role + " " + std::to_string(30 + i) + " 1\n";
    return s;
}

TEST(MkSetPieces, TheCheckerRefusesWhatTheGameCouldNotPlay)
{
    std::string longRun = "attacking - 40 0 then";
    // The pair before "then" is the starting position, so 31 pairs after it are one waypoint over
    // the limit of 30. The remainder keeps z between 0 and 19, so no waypoint is refused for lying
    // off the pitch.
    for (int i = 0; i < 31; ++i) longRun += " 40 " + std::to_string(i % 20);
    // The routine text is always stored as r. An index that names another routine must still give
    // a matching count: "2 r gone" lists two names, so the missing file is reported and not the
    // count.
    const struct {
        const char* what;
        std::string index;
        std::string routine;
        const char* message;
    } cases[] = {
        {"a routine without all six lines", "section CORNERS 1 r\n", "lines attacking -20 -5 30\n",
         "no DEFENDINGDEFENCELINE"},
        {"12 attacking players", "section CORNERS 1 r\n", kLines + Players("attacking", 12),
         "more than 11 attacking players"},
        {"31 waypoints", "section CORNERS 1 r\n", kLines + longRun + "\n", "more than 30 waypoints"},
        {"two keepers", "section CORNERS 1 r\n", kLines + Players("defending", 2, "Keeper"), "two keepers"},
        {"a position beyond the goal line", "section CORNERS 1 r\n", kLines + std::string("attacking - 53 0\n"),
         "off the pitch"},
        {"a waypoint beyond the touch line", "section CORNERS 1 r\n",
         kLines + std::string("attacking - 40 0 then 40 37\n"), "waypoint off the pitch"},
        {"a count that differs from the list", "section CORNERS 2 r\n", kLines, "says 2 routines and lists 1"},
        {"a routine file that is missing", "section CORNERS 2 r gone\n", kLines, "not there"},
        {"an unknown section", "section CORNER 1 r\n", kLines, "unknown section"},
        {"a zone outside the pitch", "throwinzone -0.6 0 : 1 r\n", kLines, "within -0.5..0.5"},
        {"an unknown role", "section CORNERS 1 r\n", kLines + std::string("attacking Winger 40 0\n"), "unknown role"},
        {"a routine name that leaves the folder", "section CORNERS 1 ../r\n", kLines, "no routine name"},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case keeps one case's output from affecting the check below that
        // nothing was written.
        TempDir dir;
        const std::string source = MakeSource(dir, c.index, {{"r", c.routine}});
        const testsupport::ToolResult r = RunTool("mksetpieces", {"--check", source});
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << "\n" << r.output;
        // The generator refuses the same source and writes nothing.
        const testsupport::ToolResult made = RunTool("mksetpieces", {source, dir.Path("out")});
        EXPECT_EQ(made.exitCode, 1) << c.what;
        EXPECT_FALSE(dir.Exists("out/Ai/setpieces.xml")) << c.what;
    }
}

TEST(MkSetPieces, SectionsAndZonesComeFromTheSameLinesAndEveryNamedRoutineIsWritten)
{
    TempDir dir;
    // Both routines share this text. The pair before "then" becomes the PLAYER position and the
    // pair after it a WAYPOINT, while 46 in DEFENDINGDEFENCELINE comes from the first defending
    // number in kLines.
    const std::string routine = kLines + std::string("attacking NearPost 46 8 then 49.5 3\ndefending Keeper 51.3 0.5\n");
    const std::string source =
        MakeSource(dir,
                   "section CORNERS 2 near far\n"
                   "throwinzone -0.5 0 : 1 near\n"
                   "throwinzone 0 0.5 : 1 far\n"
                   "freekickzone 0.3 -0.2 0.5 0.2 : 1 far\n",
                   {{"near", routine}, {"far", routine}});
    const testsupport::ToolResult r = RunTool("mksetpieces", {source, dir.Path("out")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string index = Text(dir, "out/Ai/setpieces.xml");
    for (const char* part : {"<CORNERS>", "<THROWINZONE1>", "<THROWINZONE2>", "<FREEKICKZONE1>",
                             "<NUMBERAVAILABLE>2</NUMBERAVAILABLE>", "<FILE>Ai/SetPieces/near.xml</FILE>"}) {
        EXPECT_NE(index.find(part), std::string::npos) << part << " in\n" << index;
    }
    // The zone count follows from the two throwinzone lines, the same lines that gave THROWINZONE1
    // and THROWINZONE2 in the index.
    EXPECT_NE(Text(dir, "out/Ai/ThrowInZones.xml").find("<NUM_ZONES value=\"2\"/>"), std::string::npos);
    const std::string freeKicks = Text(dir, "out/Ai/freekickzones.xml");
    EXPECT_NE(freeKicks.find("<NUM_ZONES value=\"1\"/>"), std::string::npos) << freeKicks;
    EXPECT_NE(freeKicks.find("<TopZ value=\"-0.2\"/>"), std::string::npos) << freeKicks;
    const std::string near = Text(dir, "out/Ai/SetPieces/near.xml");
    EXPECT_NE(near.find("<PLAYER role=\"NearPost\" posX=\"46\" posZ=\"8\">"), std::string::npos) << near;
    EXPECT_NE(near.find("<WAYPOINT posX=\"49.5\" posZ=\"3\"/>"), std::string::npos) << near;
    EXPECT_NE(near.find("<DEFENDINGDEFENCELINE value=\"46\"/>"), std::string::npos) << near;
    // Every output compiles as the disc build compiles it.
    for (const char* file : {"Ai/setpieces.xml", "Ai/ThrowInZones.xml", "Ai/freekickzones.xml", "Ai/SetPieces/far.xml"}) {
        EXPECT_TRUE(testsupport::RunToolOk("cmlc", {"-o", dir.Path("compiled.cml"), dir.Path(std::string("out/") + file)}))
            << file;
    }

    // A routine no section names any more leaves the output.
    dir.Write("src/index.txt", "section CORNERS 1 near\n");
    // The second run must reuse the same output folder, since far.xml is there from the first. Its
    // source far.txt still exists, so only the index decides that it goes.
    ASSERT_EQ(RunTool("mksetpieces", {source, dir.Path("out")}).exitCode, 0);
    EXPECT_TRUE(dir.Exists("out/Ai/SetPieces/near.xml"));
    EXPECT_FALSE(dir.Exists("out/Ai/SetPieces/far.xml"));
}

TEST(MkSetPieces, TheDemoSourcesPassTheChecker)
{
    const testsupport::ToolResult r =
        RunTool("mksetpieces", {"--check", testsupport::SourcePath("data/demo/restarts")});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
