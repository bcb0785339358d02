#include "app/Main.h"
#include "foundation/Clock.h"
#include "menuframework/Menu.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct LauncherCase {
    const char* name;
    std::vector<const char*> args;
    std::uint16_t language, param2, mode, inactivityFrames, param5;
};

void PrintTo(const LauncherCase& c, std::ostream* os) { *os << c.name; }

class LauncherParameters : public ::testing::TestWithParam<LauncherCase> {
protected:
    // The parameters are program globals: put back what the test found.
    void SetUp() override {
        m_Argc = gLauncherArgc;
        m_Argv = gLauncherArgv;
        m_Limit = gInactivityLimit;
    }
    void TearDown() override {
        gLauncherArgc = m_Argc;
        gLauncherArgv = m_Argv;
        gInactivityLimit = m_Limit;
    }
    int m_Argc = 0;
    char** m_Argv = nullptr;
    std::uint16_t m_Limit = 0;
};

TEST_P(LauncherParameters, ParsedAsTheLauncherWrote) {
    const LauncherCase& c = GetParam();
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    int argc = static_cast<int>(c.args.size());
    ASSERT_EQ(FramesPerSecond, 50);

    ReadLauncherParameters(argc, argv.data());

    EXPECT_EQ(gLauncherLanguage, c.language);
    EXPECT_EQ(gLauncherParam2, c.param2);
    EXPECT_EQ(gLauncherMode, c.mode);
    EXPECT_EQ(gInactivityLimit, c.inactivityFrames);
    EXPECT_EQ(gLauncherParam5, c.param5);
    EXPECT_EQ(gLauncherArgc, argc);  // kept for the relaunch
    EXPECT_EQ(gLauncherArgv, argv.data());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LauncherParameters,
    ::testing::Values(
        LauncherCase{"Plain", {"game", "1", "2", "3", "30", "5"}, 1, 2, 3, 1500, 5},
        // 65537 wraps to 1 at 16 bits.
        LauncherCase{"Wraps", {"game", "65537", "0", "0", "0", "0"}, 1, 0, 0, 0, 0},
        // Any character counts by its code: "1x" is 1 x 10 + ('x' - '0') = 82.
        LauncherCase{"NoCharacterCheck", {"game", "1x", "0", "0", "0", "0"}, 82, 0, 0, 0, 0},
        // 2000 s x 50 = 100000 frames, kept to 16 bits.
        LauncherCase{"LimitTruncated", {"game", "0", "0", "0", "2000", "0"}, 0, 0, 0, 34464, 0},
        // A negative limit is the launcher's default (30 s), not a wrapped value.
        LauncherCase{"NegativeLimit", {"game", "0", "0", "0", "-5", "0"}, 0, 0, 0, 1500, 0},
        LauncherCase{"ModeOne", {"game", "0", "0", "1", "30", "0"}, 0, 0, 1, 1500, 0},
        LauncherCase{"EmptyStrings", {"game", "", "", "", "", ""}, 0, 0, 0, 0, 0},
        // Fewer than six arguments: every parameter stays 0.
        LauncherCase{"FiveArguments", {"game", "1", "2", "3", "30"}, 0, 0, 0, 0, 0},
        LauncherCase{"ProgramNameOnly", {"game"}, 0, 0, 0, 0, 0},
        // More than six: the first five after the program name count.
        LauncherCase{"SevenArguments", {"game", "7", "8", "9", "10", "11", "12"}, 7, 8, 9, 500, 11}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
