// mkworld: the demo world generator. Runs the tool on the settings of
// data/demo/world/ and reads its files back with an independent reader of the
// record layouts.
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The settings folder: from GAME_SOURCE_DIR, else found from this file's path.
std::string WorldDir() {
    // Without the variable, three steps up from this source file drop the file name, "tools" and
    // "tests", which leaves the root of the source tree. The path ends in a slash either way it is
    // spelled here, as callers append a file name directly.
    if (std::getenv("GAME_SOURCE_DIR")) return testsupport::SourcePath("data/demo/world/");
    return (fs::path(__FILE__).parent_path().parent_path().parent_path() / "data/demo/world/").string();
}

// Runs mkworld; the tool's exit code (the output is shown on failure when
// expectOk is set).
int RunMkworld(const std::string& settings, const std::string& out, const std::vector<std::string>& extra = {},
               bool expectOk = true) {
    std::vector<std::string> args{"--quiet", "--settings", settings, "--out", out};
    args.insert(args.end(), extra.begin(), extra.end());
    testsupport::ToolResult r = testsupport::RunTool("mkworld", args);
    // ADD_FAILURE only records the failure, so it may be used in a function that returns a value.
    // The caller compares the exit code itself and decides whether to stop.
    if (expectOk && r.exitCode != 0) ADD_FAILURE() << "mkworld failed: " << r.output;
    return r.exitCode;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) { return testsupport::ReadFile(path); }
std::string ReadText(const std::string& path) {
    std::vector<std::uint8_t> b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

// Values are stored low byte first: the bytes 34 12 (hex) read as 0x1234. The caller must make
// sure that at + 1 is inside the buffer, as nothing is checked here.
unsigned U16(const std::vector<std::uint8_t>& b, std::size_t at) { return unsigned(b[at]) | (unsigned(b[at + 1]) << 8); }
// The cast to 16 bits brings back the sign, so FF FF reads as -1. Empty team slots depend on this.
int S16(const std::vector<std::uint8_t>& b, std::size_t at) { return int(std::int16_t(U16(b, at))); }

// The text of the first <key>...</key> after from.
std::string Tag(const std::string& xml, const std::string& key, std::size_t from = 0) {
    // The 2 added below stands for the angle brackets around the key. The text ends at the next
    // "<", whatever tag that opens or closes, so this suits elements that hold plain text. A
    // missing key gives an empty string.
    std::size_t a = xml.find("<" + key + ">", from);
    if (a == std::string::npos) return "";
    a += key.size() + 2;
    return xml.substr(a, xml.find('<', a) - a);
}
// A missing key reads as 0, because atoi gives 0 for an empty string. Callers for whom 0 is a real
// value must look for the tag themselves.
int TagInt(const std::string& xml, const std::string& key) { return std::atoi(Tag(xml, key).c_str()); }

// The 26 stat weights of each "TYPE/key" set of StatsWeightings.xml.
std::map<std::string, std::vector<int>> WeightingSets(const std::string& xml) {
    // The order matters: the weight at index s belongs to the stat in byte 4 + s of an ability
    // record, and ExpectConsistent multiplies the two by index.
    static const char* const kKeys[26] = {
        "STAMINA", "STRENGTH", "SPEED", "ACCELERATION", "BALL_CONTROL", "DRIBBLING", "KICK_POWER",
        "PASSING_ACCURACY", "PASSING_VISION", "SHOOTING_ACCURACY", "FINISHING", "TACKLING", "HEADING_JUMP",
        "HEADING_ACCURACY", "WORKRATE", "ATTACKING_MINDEDNESS", "OFFENSIVE_POSITIONING", "DEFENSIVE_POSITIONING",
        "DECISION_MAKING", "ABILITY_WITH_OTHER_FOOT", "COMPOSURE", "INJURY_RESISTANCE", "SHOT_STOPPING", "AGILITY",
        "HANDLING", "CROSS_CATCHING"};
    std::map<std::string, std::vector<int>> sets;
    std::size_t at = 0;
    while ((at = xml.find("<WEIGHTINGSET>", at)) != std::string::npos) {
        std::size_t end = xml.find("</WEIGHTINGSET>", at);
        // The set is cut out first, so that a stat it lacks is not found in the set after it.
        std::string body = xml.substr(at, end - at);
        std::string type = Tag(body, "TYPE");
        // The type names the element that holds the key: a TYPE of POSITION with a POSITION of
        // KEEPER gives "POSITION/KEEPER".
        std::string key = Tag(body, type);
        std::vector<int> w;
        // A stat that is not there becomes -1, since TagInt would give 0 and that is a possible
        // weight. ExpectConsistent then reports the gap.
        for (const char* k : kKeys) w.push_back(body.find("<" + std::string(k) + ">") == std::string::npos ? -1 : TagInt(body, k));
        // A second set with the same key replaces the first, so the number of sets counted later
        // is the number of different keys.
        sets[type + "/" + key] = w;
        at = end;
    }
    return sets;
}

// The tables of a generated world, read back from its files.
struct Tables {
    // The tables are kept as raw bytes and decoded only where a check reads them, so the record
    // widths and offsets are written out in the methods and checks below. Load has to run first.
    std::string statsXml, countriesXml, fileNamesXml;
    std::vector<std::uint8_t> teams, players, abilities, likenesses, kits, flags, surnames, shipped, heads;
    std::map<std::string, std::vector<int>> weights;
    // Counts come from stats.xml, which is searched anew on each call. A count that is missing
    // there reads as 0.
    int Count(const char* key) const { return TagInt(statsXml, key); }

    void Load(const std::string& dir) {
        std::string s = dir + "/stats/";
        statsXml = ReadText(s + "stats.xml");
        countriesXml = ReadText(s + "countries.xml");
        fileNamesXml = ReadText(s + "filenames.xml");
        teams = ReadBytes(s + "teams_eng.dat");
        players = ReadBytes(s + "players_eng.dat");
        abilities = ReadBytes(s + "abilities.dat");
        likenesses = ReadBytes(s + "likenesses_eng.dat");
        kits = ReadBytes(s + "kits.dat");
        flags = ReadBytes(s + "flags.dat");
        surnames = ReadBytes(s + "surnames_ascii.dat");
        shipped = ReadBytes(s + "OriginalPlayerRatings.dat");
        heads = ReadBytes(s + "headindex.dat");
        weights = WeightingSets(ReadText(s + "StatsWeightings.xml"));
    }
    // A team record is 110 bytes, with its 26 slots of two bytes from offset 18. Slot 3 of team 2
    // is at 220 + 18 + 6 = 244. A negative result means that the slot is empty.
    int Slot(int team, int slot) const { return S16(teams, std::size_t(team) * 110 + 18 + std::size_t(slot) * 2); }
    // Goes from the player's record of 16 bytes, through the ability number at offset 10, to the
    // first byte of that ability's record of 30 bytes. The player must be a real index, not the
    // negative value of an empty slot.
    int Position(int player) const { return abilities[std::size_t(U16(players, std::size_t(player) * 16 + 10)) * 30]; }
};

// The index is the position code in the first byte of an ability record, so the order must stay as
// it is. The blocks of professional players follow the same order.
const char* const kPositionKeys[6] = {"KEEPER", "CENTRAL_DEFENDER", "WIDE_DEFENDER",
                                      "WIDE_MIDFIELDER", "CENTRAL_MIDFIELDER", "STRIKER"};

// What every generated world must hold, whatever its size.
void ExpectConsistent(const Tables& t) {
    // An ASSERT that fails in here leaves only this function; the test that called it goes on with
    // its next line.
    int numTeams = t.Count("NUM_TEAMS"), numPlayers = t.Count("NUM_PLAYERS");
    ASSERT_GT(numTeams, 0);
    // Each table is nothing but its records, with no header: eight teams make a file of 880 bytes.
    EXPECT_EQ(t.teams.size(), std::size_t(numTeams) * 110);
    EXPECT_EQ(t.players.size(), std::size_t(numPlayers) * 16);
    EXPECT_EQ(t.abilities.size(), std::size_t(t.Count("NUM_ABILITY_STATS_SETS")) * 30);
    EXPECT_EQ(t.likenesses.size(), std::size_t(t.Count("NUM_LIKENESS_STATS_SETS")) * 7);
    EXPECT_EQ(t.kits.size(), std::size_t(t.Count("NUM_KIT_STATS_SETS")) * 173);
    EXPECT_EQ(t.flags.size(), std::size_t(t.Count("NUM_FLAG_STATS_SETS")) * 32);
    EXPECT_EQ(t.surnames.size(), std::size_t(t.Count("NUM_SURNAMES")) * std::size_t(t.Count("SURNAME_ENTRY_SIZE")));
    // This table has a fixed size for every world: 48620 bytes are 24310 ratings of two bytes.
    EXPECT_EQ(t.shipped.size(), 48620u);
    EXPECT_EQ(t.heads.size(), std::size_t(numPlayers));
    int ranges = 0;
    for (const char* k : {"NUM_CLUB_TEAMS", "NUM_INTERNATIONAL_TEAMS", "NUM_SEMIPRO_TEAMS", "NUM_SCHOOL_TEAMS",
                          "NUM_TIMEWARP_TEAMS", "NUM_SUPER_TEAMS", "NUM_SECRET_TEAMS", "NUM_CUSTOM_TEAMS"})
        ranges += t.Count(k);
    // The eight kinds share out the teams among them, so none is left over or counted twice.
    EXPECT_EQ(ranges, numTeams);

    // Weighting sets: six by position and twelve by role, each adding up to 100.
    int positionSets = 0, roleSets = 0;
    for (const auto& [key, w] : t.weights) {
        int sum = 0;
        for (int v : w) {
            ASSERT_GE(v, 0) << key << " lacks a stat";
            sum += v;
        }
        // With stats of at most 100 and weights that add up to 100, a rating cannot pass 10000 and
        // fits the two bytes it is stored in.
        EXPECT_EQ(sum, 100) << key;
        (key.rfind("POSITION/", 0) == 0 ? positionSets : roleSets) += 1;
    }
    EXPECT_EQ(positionSets, 6);
    EXPECT_EQ(roleSets, 12);

    // Players: own id, ability and likeness in range, the stored rating is the
    // weighted sum of the stats and is also the shipped rating.
    for (int p = 0; p < numPlayers; ++p) {
        std::size_t at = std::size_t(p) * 16;
        ASSERT_EQ(int(U16(t.players, at + 8)), p);
        // The ranges are asserted before use, because both numbers pick the records read further
        // down.
        int ability = int(U16(t.players, at + 10)), likeness = int(U16(t.players, at + 4));
        ASSERT_LT(ability, t.Count("NUM_ABILITY_STATS_SETS"));
        ASSERT_LT(likeness, t.Count("NUM_LIKENESS_STATS_SETS"));
        ASSERT_LT(int(U16(t.players, at)), t.Count("NUM_FIRST_NAMES"));
        ASSERT_LT(int(U16(t.players, at + 2)), t.Count("NUM_SURNAMES"));
        int head = S16(t.players, at + 6);
        // A negative number skips the check. Any other must point at a byte of the head index that
        // is not zero.
        if (head >= 0) {
            ASSERT_LT(head, numPlayers);
            EXPECT_NE(t.heads[std::size_t(head)], 0);
        }
        // Byte 0 is the position, bytes 2 and 3 hold the rating and the 26 stats fill bytes 4 to
        // 29. The position is checked before it picks the weights.
        const std::uint8_t* a = &t.abilities[std::size_t(ability) * 30];
        ASSERT_LE(a[0], 5);
        ASSERT_GE(a[1], 14);
        ASSERT_LE(a[1], 48);
        const std::vector<int>& w = t.weights.at(std::string("POSITION/") + kPositionKeys[a[0]]);
        int sum = 0;
        for (int s = 0; s < 26; ++s) {
            ASSERT_LE(a[4 + s], 100);
            sum += a[4 + s] * w[std::size_t(s)];
        }
        // A player with 50 in every stat has to be stored with 50 * 100 = 5000, whatever his
        // position's weights are.
        ASSERT_EQ(int(a[2] | (a[3] << 8)), sum) << "player " << p;
        // The shipped ratings are indexed by ability record, not by player.
        ASSERT_EQ(int(U16(t.shipped, std::size_t(ability) * 2)), sum);
        ASSERT_LT(int(t.likenesses[std::size_t(likeness) * 7]), t.Count("NUM_INTERNATIONAL_TEAMS"));
    }

    // Professional players come first, in blocks by position.
    int count = 0;
    const char* kBlocks[6] = {"NUM_PROFESSIONAL_KEEPERS",          "NUM_PROFESSIONAL_CENTRAL_DEFENDERS",
                              "NUM_PROFESSIONAL_WIDE_DEFENDERS",   "NUM_PROFESSIONAL_WIDE_MIDFIELDERS",
                              "NUM_PROFESSIONAL_CENTRAL_MIDFIELDERS", "NUM_PROFESSIONAL_STRIKERS"};
    // Before each round, count is the number of the first player of block b. With 10 keepers, for
    // example, players 0 to 9 must have position 0 and the central defenders start at 10.
    for (int b = 0; b < 6; ++b) {
        for (int i = 0; i < t.Count(kBlocks[b]); ++i) EXPECT_EQ(t.Position(count + i), b);
        count += t.Count(kBlocks[b]);
    }
    EXPECT_EQ(count, t.Count("NUM_PROFESSIONAL_PLAYERS"));

    // Teams: own id, a keeper in slot 0 and a reserve keeper in slot 11, at
    // least 18 players, distinct shirt numbers, kits and flag in range, the
    // outfield and keeper shirts of a team distinct.
    for (int team = 0; team < numTeams; ++team) {
        std::size_t at = std::size_t(team) * 110;
        ASSERT_EQ(int(U16(t.teams, at)), team);
        ASSERT_LT(int(U16(t.teams, at + 2)), t.Count("NUM_TEAM_NAMES"));
        ASSERT_LT(S16(t.teams, at + 4), t.Count("NUM_SHORT_TEAM_NAMES"));
        int filled = 0;
        std::set<int> numbers;
        for (int s = 0; s < 26; ++s) {
            int p = t.Slot(team, s);
            // An empty slot is left out of the count, and its shirt number is not looked at.
            if (p < 0) continue;
            ++filled;
            ASSERT_LT(p, numPlayers);
            // Two slots share a word: the even slot has the low seven bits, the odd one the next
            // seven. Slot 5 is in the word at 70 + 4, shifted down by 7. The 13 words end at
            // offset 96, where the kits begin.
            unsigned word = U16(t.teams, at + 70 + std::size_t(s / 2) * 2);
            int number = int((word >> (7 * (s % 2))) & 0x7f);
            // insert reports false in second when the number is already in the set, which is how a
            // shirt worn twice in a team is found.
            EXPECT_TRUE(number >= 1 && number <= 99 && numbers.insert(number).second) << "team " << team;
        }
        EXPECT_GE(filled, 18) << "team " << team;
        EXPECT_EQ(t.Position(t.Slot(team, 0)), 0) << "team " << team;
        EXPECT_EQ(t.Position(t.Slot(team, 11)), 0) << "team " << team;
        int colours[4][3];
        for (int k = 0; k < 4; ++k) {
            // The low 12 bits are the kit number. Its colour is in bytes 1 to 3 of a kit record of
            // 173 bytes.
            int kit = int(U16(t.teams, at + 96 + std::size_t(k) * 2) & 0xfff);
            ASSERT_LT(kit, t.Count("NUM_KIT_STATS_SETS"));
            for (int c = 0; c < 3; ++c) colours[k][c] = t.kits[std::size_t(kit) * 173 + 1 + std::size_t(c)];
        }
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b) {
                // A squared colour distance in which red and blue weigh more or less with the mean
                // red of the pair. Black and white are 584970 apart. Two shirts that differ only
                // in green need a gap of at least 112, since 4 * 112 * 112 is 50176 while 111
                // gives only 49284.
                int m = (colours[a][0] + colours[b][0]) / 2;
                int dr = colours[a][0] - colours[b][0], dg = colours[a][1] - colours[b][1],
                    db = colours[a][2] - colours[b][2];
                int d = (((512 + m) * dr * dr) >> 8) + 4 * dg * dg + (((767 - m) * db * db) >> 8);
                EXPECT_GT(d, 50000) << "team " << team << " kits " << a << " and " << b;
            }
        ASSERT_LT(int(U16(t.teams, at + 104) & 0x3ff), t.Count("NUM_FLAG_STATS_SETS"));
        // Three numbers of three bits each: the top of the word at 104, then the lowest and the
        // next three bits of the word at 106. They must add up to 10, as 4, 4 and 2 do.
        int d = int(U16(t.teams, at + 104) >> 13), m = int(U16(t.teams, at + 106) & 7),
            f = int((U16(t.teams, at + 106) >> 3) & 7);
        EXPECT_EQ(d + m + f, 10);
    }

    // Every nationality has its national team, named after the nation.
    int nations = t.Count("NUM_INTERNATIONAL_TEAMS"), clubs = t.Count("NUM_CLUB_TEAMS");
    std::size_t at = 0;
    for (int n = 0; n < nations; ++n) {
        // The areas must stand in the order of their ids, since the nth one found has to be nation
        // n. National teams come right after the clubs, so nation 0 takes its name from the number
        // of clubs. Moving at on by one keeps the next search from finding the same area again.
        at = t.countriesXml.find("<AREA>", at);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(std::atoi(Tag(t.countriesXml, "ID", at).c_str()), n);
        EXPECT_EQ(std::atoi(Tag(t.countriesXml, "NAMEID", at).c_str()), clubs + n);
        ++at;
    }
    EXPECT_NE(t.countriesXml.find("<LABEL>France</LABEL>"), std::string::npos);
    int teamEntries = 0;
    // Each search starts one character after the last match, so every entry is counted once.
    for (std::size_t p = 0; (p = t.fileNamesXml.find("<TEAM>", p)) != std::string::npos; ++p) ++teamEntries;
    EXPECT_EQ(teamEntries, numTeams);

    // Some surnames need characters above 255.
    bool wide = false;
    for (std::size_t i = 0; i + 1 < t.surnames.size(); i += 2) wide = wide || U16(t.surnames, i) > 255;
    EXPECT_TRUE(wide);
}

}  // namespace

TEST(WorldGen, SameSeedGivesSameBytesAndAnotherSeedAnotherWorld) {
    testsupport::TempDir a, b, c;
    ASSERT_EQ(RunMkworld(WorldDir() + "tiny.ini", a.Path()), 0);
    ASSERT_EQ(RunMkworld(WorldDir() + "tiny.ini", b.Path()), 0);
    ASSERT_EQ(RunMkworld(WorldDir() + "tiny.ini", c.Path(), {"--seed", "99"}), 0);
    int files = 0;
    // Every file of the first world is compared with the file of the same name in the second. The
    // count after the loop makes sure that the folder really held the full set.
    for (const auto& e : fs::directory_iterator(fs::path(a.Path()) / "stats")) {
        ++files;
        std::string name = e.path().filename().string();
        EXPECT_EQ(ReadBytes(e.path().string()), ReadBytes(b.Path() + "/stats/" + name)) << name;
    }
    EXPECT_EQ(files, 25);
    // Another seed has to change the players and their abilities. Nothing is asked of the other
    // files, which may well be the same.
    EXPECT_NE(ReadBytes(a.Path() + "/stats/players_eng.dat"), ReadBytes(c.Path() + "/stats/players_eng.dat"));
    EXPECT_NE(ReadBytes(a.Path() + "/stats/abilities.dat"), ReadBytes(c.Path() + "/stats/abilities.dat"));
}

TEST(WorldGen, TinyWorldIsConsistent) {
    testsupport::TempDir dir;
    ASSERT_EQ(RunMkworld(WorldDir() + "tiny.ini", dir.Path()), 0);
    Tables t;
    t.Load(dir.Path());
    // This is the teams.total of tiny.ini, so it has to follow a change there.
    EXPECT_EQ(t.Count("NUM_TEAMS"), 8);
    ExpectConsistent(t);
}

TEST(WorldGen, DemoWorldHasTheShapeTheGameAssumes) {
    testsupport::TempDir dir;
    ASSERT_EQ(RunMkworld(WorldDir() + "world.ini", dir.Path()), 0);
    Tables t;
    t.Load(dir.Path());
    ExpectConsistent(t);
    EXPECT_EQ(t.Count("NUM_TEAMS"), 935);
    EXPECT_EQ(t.Count("NUM_INTERNATIONAL_TEAMS"), 175);
    // The table of shipped ratings has room for 24310 entries, so the world may not have more
    // players than that.
    EXPECT_LE(t.Count("NUM_PLAYERS"), 24310);
    // The default exhibition match, the other editions' defaults and the
    // fixed kit-clash pairs name these ids.
    int clubs = t.Count("NUM_CLUB_TEAMS");
    // National teams take the 175 ids after the clubs, and both of these have to be among them.
    for (int id : {819, 718}) EXPECT_TRUE(id >= clubs && id < clubs + 175) << id;
    // A filled slot 17 shows that the team exists and that its eighteenth place is taken.
    for (int id : {797, 729, 783, 822, 721, 756, 711, 825, 743, 770, 719, 755, 402, 538, 735, 772, 730, 912})
        EXPECT_GE(t.Slot(id, 17), 0) << id;
    // About twenty players a team.
    int filled = 0;
    // Each comparison adds 1 for a filled slot, so places are counted, not different players. The
    // total has to lie between 18700 and 22440.
    for (int team = 0; team < 935; ++team)
        for (int s = 0; s < 26; ++s) filled += t.Slot(team, s) >= 0;
    EXPECT_GE(filled, 935 * 20);
    EXPECT_LE(filled, 935 * 24);
}

TEST(WorldGen, RefusesSettingsItCannotMeet) {
    testsupport::TempDir dir;
    const std::string base = ReadText(WorldDir() + "tiny.ini");
    // Each case changes one piece of settings that otherwise work, so the refusal can be put down
    // to that change. Surnames are stored in characters of two bytes, which an entry of 41 bytes
    // cannot hold evenly.
    struct Case {
        const char* what;
        std::string from, to;
    } cases[] = {
        {"ranges that do not add up", "teams.total    = 8", "teams.total    = 9"},
        {"an unknown key", "teams.custom   = 0", "teams.customs  = 0"},
        {"a missing nations file", "tiny-nations.txt", "no-such-nations.txt"},
        {"an odd entry width", "entry.surname         = 40", "entry.surname         = 41"},
    };
    for (const Case& c : cases) {
        std::string text = base;
        std::size_t at = text.find(c.from);
        // The texts to replace have to match tiny.ini down to the spaces. When that file is laid
        // out anew, this stops the test and names the case that no longer fits.
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        // The other input files are put beside the altered settings, so that their absence is not
        // what makes the tool fail.
        dir.Write("tiny-nations.txt", ReadBytes(WorldDir() + "tiny-nations.txt"));
        dir.Write("names.txt", ReadBytes(WorldDir() + "names.txt"));
        std::string copy = dir.Write("bad.ini", text);
        // A refusal is wanted here, so RunMkworld is told not to record one as a failure. Any code
        // but 0 will do.
        EXPECT_NE(RunMkworld(copy, dir.Path("out"), {}, false), 0) << c.what;
    }
}
