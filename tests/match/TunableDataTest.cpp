// The demo disc's tunable files, made by mktunables from data/demo/ai.
#include "match/AiTunables.h"
#include "match/PlayerAbilities.h"
#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::TempDir;

// The groups the match engine registers, in registration order.
const char* const kGroups[] = {
    "DiveSuccessAssessment", "TackleFoulAssessment", "ConsiderRunningAssessment",
    "ConsiderStayingInSpaceAssessment", "BallUserAssessment", "ClearanceAssessment", "BallUserTactics",
    "CornerPassAssessment", "CrossAssessment", "CoverAssessment", "DiveAssessment", "DribbleAssessment",
    "KeepBallAssessment", "BeatPlayerAssessment", "DribbleTowardsGoalAssessment", "DefensiveLineUtil",
    "FormationNoise", "FormationThird", "AttackingFreeKickPassAssessment", "AttackingAttackingnessAssessment",
    "DefensiveAttackingnessAssessment", "PrMarker", "MentalMap", "ThreatScore", "PassAssessment",
    "RoughPassAssessment", "GroundPassAssessment", "AirPassToHeadAssessment", "AirPassToFeetAssessment",
    "PlayerView", "ShotAssessment", "NormalShotAssessment", "LobShotAssessment", "PaTackle", "PaDeliberateFoul",
    "PaBlockTackle", "PaHookTackle", "PaSlideTackle", "PaKeeperGrab", "PaKeeperKnockAway", "PaReactTackled",
    "PaRideTackled", "PaFouled", "PaDeliberateDive", "BaseTackleBrain", "TackleBrain", "GKTackleBrain",
    "PassiveTackleBrain", "DeliberateFoulTackleAssessment", "BlockTackleAssessment", "HookTackleAssessment",
    "SlideTackleAssessment", "GKGrabTackleAssessment", "GKKnockAwayTackleAssessment", "TackleEagerness",
    "DontLookATwatAssessment", "FooledTackleAssessment", "TacklingAngerAssessment", "TeamMateAvoid",
    "ThrowInPassAssessment", "ThruThrowInPassAssessment", "AiAbilityStats",
};
// Runs the mktunables tool on the demo source, mounts its output as a pack and checks that the
// engine's loading path hands every registered group its node. One recording loader per group
// notes the nodes it receives; afterwards the real loaders run on the same pack and the abilities
// computed from them are checked for range and order. A second test edits the source text in small
// ways and expects the tool to refuse each result.
constexpr std::size_t kGroupCount = std::size(kGroups);
static_assert(kGroupCount == 62);

// Indexed like kGroups. The node pointers serve only for counting and null checks and are not
// followed after loading.
std::array<std::vector<const XmlNode*>, kGroupCount> s_calls;

// A loader is handed nothing but the node, so the group's index has to be part of the function
// itself. Each N yields a separate function writing to its own list.
template <std::size_t N>
void Record(const XmlNode* node)
{
    s_calls[N].push_back(node);
}

// Expands 0 to 61 into one Record function each, so that entry i of the result writes to
// s_calls[i].
template <std::size_t... I>
constexpr std::array<TunablesLoader, sizeof...(I)> MakeLoaders(std::index_sequence<I...>)
{
    return {&Record<I>...};
}
constexpr auto kLoaders = MakeLoaders(std::make_index_sequence<kGroupCount>());

// A path that cannot be opened gives an empty string, not an error, so callers have to check for
// it where it matters.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The 17 files made from a source by mktunables, as path -> XML text.
std::map<std::string, std::string> MakeTunables(const TempDir& dir, const std::string& source)
{
    std::map<std::string, std::string> files;
    // A failed run returns an empty map, which the caller's check of the file count then reports.
    if (!testsupport::RunToolOk("mktunables", {source, dir.Path("out")})) {
        return files;
    }
    for (const char* name : AiTunables::kFiles) {
        // A file the tool did not write still gets an entry, with empty text, so the count alone
        // does not prove that each file exists.
        files[name] = ReadText(dir.Path(std::string("out/") + name));
    }
    return files;
}

std::string DemoSource()
{
    return testsupport::SourcePath("data/demo/ai/tunables.txt");
}

}  // namespace

TEST(TunableData, EveryGroupIsFoundOnceAndTheAbilitiesLoad)
{
    TempDir dir;
    const std::map<std::string, std::string> files = MakeTunables(dir, DemoSource());
    ASSERT_EQ(files.size(), static_cast<std::size_t>(AiTunables::kFileCount));
    testsupport::TestPack pack(files);
    ASSERT_TRUE(pack.Mounted());

    // Every group the engine registers is read from the disc once, with its node.
    AiTunables::ClearForTests();
    for (std::size_t i = 0; i < kGroupCount; ++i) {
        // The lists outlive a test run, so they are emptied before registering; a repeated run
        // would otherwise count two calls.
        s_calls[i].clear();
        RegisterTunables(kGroups[i], kLoaders[i]);
    }
    AiTunables::LoadAll();
    for (std::size_t i = 0; i < kGroupCount; ++i) {
        // This has to be an ASSERT: with no recorded call the next line would index an empty
        // vector.
        ASSERT_EQ(s_calls[i].size(), 1u) << kGroups[i];
        EXPECT_NE(s_calls[i][0], nullptr) << kGroups[i] << " relies on defaults";
    }

    // The real loader of the derived abilities, through the same path.
    AiTunables::ClearForTests();
    AiTunables::RegisterServiceGroups();
    AiTunables::LoadAll();
    // Drops the registrations only. The ability definitions stay loaded, as the checks below read
    // them, until Release at the end.
    AiTunables::ClearForTests();
    // The derived abilities: all 20 load, and stay within 0..1.
    for (int id = PlayerAbilities::kBaseCount; id < PlayerAbilities::kCount; ++id) {
        EXPECT_GE(AiAbilityStats::GetDefinition(id).count, 2) << AiAbilityStats::AbilityName(id);
    }
    // A better player is better at everything derived.
    float previous[PlayerAbilities::kCount] = {};
    // The levels must rise, since each one is compared with the values stored by the one before.
    for (std::uint8_t level : {0, 50, 100}) {
        std::uint8_t raw[PlayerAbilities::kBaseCount];
        for (auto& b : raw) {
            b = level;
        }
        PlayerAbilities a(raw);
        // Has to run before Get, as it fills in the derived abilities from the raw ones.
        a.Compute(false);
        for (int id = PlayerAbilities::kBaseCount; id < PlayerAbilities::kCount; ++id) {
            const float v = a.Get(id);
            EXPECT_GE(v, 0.0f) << AiAbilityStats::AbilityName(id);
            EXPECT_LE(v, 1.0f) << AiAbilityStats::AbilityName(id);
            // Level 0 has no lower level to beat, so it only fills previous. After that 50 must
            // beat 0 and 100 must beat 50 strictly.
            if (level > 0) {
                EXPECT_GT(v, previous[id]) << AiAbilityStats::AbilityName(id);
            }
            previous[id] = v;
        }
    }
    AiAbilityStats::Release();
}

TEST(TunableData, GeneratorRefusesIncompleteSources)
{
    const std::string demo = ReadText(DemoSource());
    ASSERT_FALSE(demo.empty());
    // Changes the first occurrence only. If the demo source no longer contains the text, the
    // EXPECT names it, so an outdated pattern is not mistaken for a tool that accepts broken
    // input.
    const auto replace = [&](const std::string& from, const std::string& to) {
        std::string s = demo;
        const std::size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    // Each entry is the whole demo source with a single edit, so a refusal can be traced to that
    // one fault.
    const std::vector<std::pair<const char*, std::string>> broken = {
        {"a missing group", replace("TackleEagerness\n  m_sfMaxTimeTilDefAssTackles = 3\n", "")},
        {"a missing key", replace("  MaxResponseTime = 0.25\n", "")},
        {"a curve too few", replace("    Collided type=Transparent imp=0.4 var=0\n", "")},
        {"an unknown curve type", replace("type=PeakTri imp=1 var=0 x1=3", "type=PeakTriangle imp=1 var=0 x1=3")},
        {"a curve key missing", replace("x1=0.5 x2=2.5\n    FacingDegrees", "x1=0.5\n    FacingDegrees")},
        {"an unknown ability", replace("SkillId=Agility", "SkillId=Stamina")},
        {"a one-term derived ability", replace("    PassingVision imp=1 comb=Add\n  ShotTiming", "  ShotTiming")},
        {"a group given twice", demo + "file Ai/RefAssessment.xml\n"},
        {"a typo in a group name", replace("\nThreatScore\n", "\nThreatScores\n")},
        {"a tab indent", replace("  BallMinDist = 5", "\tBallMinDist = 5")},
    };
    TempDir dir;
    for (const auto& [what, text] : broken) {
        // The same file is written anew for each case, and the tool has finished with it before
        // the next one.
        const std::string path = dir.Write("broken.txt", text);
        const testsupport::ToolResult r = testsupport::RunTool("mktunables", {"--check", path});
        EXPECT_EQ(r.exitCode, 1) << what << "\n" << r.output;
    }
    // The trapezoid kinds take whole-number break points.
    const std::string trap = dir.Write(
        "trap.txt", replace("    Unused type=Transparent imp=0 var=0\n\n# ---------------------------------------------------------------------------\nfile Ai/RefAssessment.xml",
                            "    Unused type=PeakTrap imp=0 var=0 x1=0 x2=1.5 x3=2 x4=3\n\n"
                            "file Ai/RefAssessment.xml"));
    // The break points 0, 1.5, 2 and 3 are in rising order, which leaves the fraction as the
    // reason for the refusal.
    EXPECT_EQ(testsupport::RunTool("mktunables", {"--check", trap}).exitCode, 1);
    // The unedited source must pass, which shows that the refusals above come from the edits.
    EXPECT_EQ(testsupport::RunTool("mktunables", {"--check", DemoSource()}).exitCode, 0);
}
