// The data tools as a user calls them: help texts, listings and refusals.
// What the game reads from their output is tested with the readers.
#include "support/PackDamage.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::RunTool;
using testsupport::RunToolOk;
using testsupport::TempDir;

TEST(Tools, EachToolHasHelp) {
    // The checks are EXPECTs that name the tool, so one tool without help does not hide the result
    // of the next.
    for (const char* tool : {"cmlc", "mkpak", "mkchunk", "rscomp", "mkanim"}) {
        testsupport::ToolResult r = RunTool(tool, {"--help"});
        EXPECT_EQ(r.exitCode, 0) << tool;
        EXPECT_NE(r.output.find("usage:"), std::string::npos) << tool << ": " << r.output;
    }
}

TEST(Tools, BadArgumentsAreRefused) {
    for (const char* tool : {"cmlc", "mkpak", "mkchunk", "rscomp", "mkanim"}) {
        // Exit code 2 stands for a wrong call, with no arguments or with an unknown option. The
        // tests below expect 1 where the call is well formed but the tool refuses its input.
        EXPECT_EQ(RunTool(tool, {}).exitCode, 2) << tool;
        EXPECT_EQ(RunTool(tool, {"--no-such-option", "a", "b"}).exitCode, 2) << tool;
    }
}

TEST(Mkpak, ListPrintsEveryNameWithItsSize) {
    TempDir dir;
    // The sizes all differ, so a size printed beside the wrong name shows up. The capitals and the
    // slashes of this path check that the listing gives names in lower case with backslashes.
    dir.Write("src/Stats/Teams.cml", std::string(100, 'a'));
    dir.Write("src/readme", "12345");
    dir.Write("src/x/1.pim", "1");
    dir.Write("src/x/2.pim", "22");
    dir.Write("src/gone.bin", "333");
    // The file named by --absent does exist in the source folder. It is still listed, with its
    // size of 3 and a mark.
    ASSERT_TRUE(RunToolOk("mkpak", {"--groups", "--checksums", "--absent", "gone.bin", dir.Path("src"),
                                    dir.Path("p.pak")}));
    testsupport::ToolResult r = RunTool("mkpak", {"--list", dir.Path("p.pak")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The whole output is compared, so an extra line fails as well. The expected lines run by
    // rising size here and not by name.
    EXPECT_EQ(r.output,
              "1\tx\\1.pim\n"
              "2\tx\\2.pim\n"
              "3\tgone.bin (absent)\n"
              "5\treadme\n"
              "100\tstats\\teams.cml\n");
}

// The listing refuses the packs the game refuses, in the same words, and
// prints nothing of them.
TEST(Mkpak, ListRefusesADamagedNameIndex) {
    TempDir dir;
    for (const auto& [name, data] : testsupport::DamagePackFiles()) dir.Write("src/" + name, data);
    ASSERT_TRUE(RunToolOk("mkpak", {dir.Path("src"), dir.Path("p.pak")}));
    // The undamaged bytes and their layout are taken once. Each damage is then applied to its own
    // copy, so damages do not add up and the positions in the layout stay right for every one.
    const std::vector<std::uint8_t> good = dir.Read("p.pak");
    const testsupport::PackIndexLayout layout = testsupport::PackIndexOf(good);
    // The damages work on this layout, so its number of entries is settled before any of them is
    // applied.
    ASSERT_EQ(layout.entries.size(), 4u);
    for (const testsupport::PackIndexDamage& damage : testsupport::PackIndexDamages()) {
        std::vector<std::uint8_t> bad = good;
        damage.apply(bad, layout);
        dir.Write("bad.pak", bad);
        testsupport::ToolResult r = RunTool("mkpak", {"--list", dir.Path("bad.pak")});
        EXPECT_EQ(r.exitCode, 1) << damage.what;
        // Equality with the one error line proves that no name was printed before the damage was
        // noticed.
        EXPECT_EQ(r.output, "mkpak: " + dir.Path("bad.pak") + ": " + damage.said + "\n") << damage.what;
    }
}

TEST(Mkpak, RefusesPacksTheGameCouldNotRead) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> options;
    };
    const std::string longName(95, 'n');
    // Names are stored in lower case, so "A.txt" and "a.TXT" both become "a.txt". In the prefix
    // case the file's own path, "kobroot\a.bin" in the pack's spelling, begins with the very
    // prefix given to the tool.
    const std::vector<Case> cases = {
        {"one name twice", {{"A.txt", "1"}, {"a.TXT", "2"}}, {}},
        {"a name with no short extension begins another", {{"data", "1"}, {"datafile.bin", "2"}}, {}},
        {"a name of 95 characters", {{longName, "1"}}, {}},
        {"a root prefix hides a file", {{"kobroot/a.bin", "1"}}, {"--prefix", "kobroot\\"}},
        {"an absent name that is not there", {{"a.bin", "1"}}, {"--absent", "b.bin"}},
    };
    for (const Case& c : cases) {
        // Each case has a folder of its own, so a pack written by one case cannot be mistaken for
        // the output of the next.
        TempDir dir;
        dir.MakeDir("src");
        for (const auto& [name, data] : c.files) dir.Write("src/" + name, data);
        // The options go first, then the source folder and the pack, the same order as in the
        // other mkpak calls.
        std::vector<std::string> args = c.options;
        args.push_back(dir.Path("src"));
        args.push_back(dir.Path("p.pak"));
        testsupport::ToolResult r = RunTool("mkpak", args);
        EXPECT_EQ(r.exitCode, 1) << c.what << ": " << r.output;
        // A refusal must leave no pack behind, not even a partly written one.
        EXPECT_FALSE(dir.Exists("p.pak")) << c.what;
    }
}

TEST(Cmlc, RefusesBrokenXml) {
    // Text beside children and text beside attributes are well-formed XML, yet they are refused
    // too, so an element may hold text only when it has neither. The other cases break the rules
    // of XML itself.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"unclosed element", "<A><B></A>"},
        {"two roots", "<A/><B/>"},
        {"no root", "<?xml version=\"1.0\"?>"},
        {"text and children", "<A>text<B/></A>"},
        {"text and attributes", "<A id=\"1\">text</A>"},
        {"unknown entity", "<A>&nope;</A>"},
        {"unquoted attribute", "<A id=1/>"},
    };
    for (const auto& [what, xml] : cases) {
        TempDir dir;
        dir.Write("a.xml", xml);
        testsupport::ToolResult r = RunTool("cmlc", {dir.Path("a.xml")});
        EXPECT_EQ(r.exitCode, 1) << what << ": " << r.output;
        // With no -o the output would be a.cml beside the source, so that is the place to look for
        // a leftover.
        EXPECT_FALSE(dir.Exists("a.cml")) << what;
    }
}

TEST(Cmlc, WritesNextToTheSourceOrWhereTold) {
    TempDir dir;
    dir.Write("Ai/InputEvents.xml", "<EVENTS/>");
    ASSERT_TRUE(RunToolOk("cmlc", {dir.Path("Ai/InputEvents.xml")}));
    EXPECT_TRUE(dir.Exists("Ai/InputEvents.cml"));
    // The first run used the default place, where the extension is replaced. The second names its
    // output, and the same source has to give the same bytes in both.
    ASSERT_TRUE(RunToolOk("cmlc", {"-o", dir.Path("out.bin"), dir.Path("Ai/InputEvents.xml")}));
    EXPECT_EQ(dir.Read("out.bin"), dir.Read("Ai/InputEvents.cml"));
}

TEST(Mkchunk, RefusesBadEntries) {
    TempDir dir;
    dir.Write("a.pim", "x");
    dir.Write("b.lyr2", "y");
    // The calls on a.pim name a file that exists, so what is refused is the tag or the name given
    // with it. A file whose name starts with "@" is passed as a list of entries.
    EXPECT_EQ(RunTool("mkchunk", {dir.Path("out"), "--tag", "toolong", dir.Path("a.pim")}).exitCode, 1);
    EXPECT_EQ(RunTool("mkchunk", {dir.Path("out"), dir.Path("b.lyr2")}).exitCode, 1);
    EXPECT_EQ(RunTool("mkchunk", {dir.Path("out"), "--name", std::string(96, 'n'), dir.Path("a.pim")}).exitCode, 1);
    EXPECT_EQ(RunTool("mkchunk", {dir.Path("out"), dir.Path("missing.pim")}).exitCode, 1);
    dir.Write("list.txt", "mxml menu a.pim extra\n");
    EXPECT_EQ(RunTool("mkchunk", {dir.Path("out"), "@" + dir.Path("list.txt")}).exitCode, 1);
}

// A table with no entries is its end entry alone, with an empty data file.
TEST(Mkchunk, NoEntriesWriteTheEndEntryOnly) {
    TempDir dir;
    testsupport::ToolResult r = RunTool("mkchunk", {dir.Path("out")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // One entry takes 104 bytes, and the end entry is all zeros.
    EXPECT_EQ(dir.Read("out.cft"), std::vector<std::uint8_t>(104, 0));
    EXPECT_TRUE(dir.Exists("out.cnk"));
    EXPECT_TRUE(dir.Read("out.cnk").empty());
}

TEST(Rscomp, RefusesMoreThanTheSizeFieldHolds) {
    TempDir dir;
    // 0x1000000 is 16,777,216 bytes, one more than 24 bits can count.
    dir.Write("big", std::string(0x1000000, 'a'));
    EXPECT_EQ(RunTool("rscomp", {dir.Path("big"), dir.Path("big.rs")}).exitCode, 1);
    // The input is still too big here, but the code is 2 and not 1: the bad shift is reported as a
    // wrong call ahead of the size.
    EXPECT_EQ(RunTool("rscomp", {"--shift", "4", dir.Path("big"), dir.Path("big.rs")}).exitCode, 2);
}
