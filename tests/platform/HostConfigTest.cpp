// The host command line.
#include "platform/host/HostConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The strings are taken by value so that argv can point at writable characters, which stay alive
// until the call returns. argc leaves out the null pointer that ends argv, the same layout main
// receives.
HostParseResult Parse(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return ParseHostCommandLine(static_cast<int>(args.size()), argv.data());
}

}  // namespace

TEST(HostConfig, CommandLineTable) {
    using V = std::vector<std::string>;
    // programArgs as it stands when nothing follows "--", or when "--" is absent: argv[0] and then
    // five fixed values.
    const V launcherDefaults = {"game", "0", "0", "0", "30", "0"};

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(Parse({"game"}), HostParseResult::Run);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A reference, not a copy: each later Parse changes what c shows, so every group of
    // expectations must sit right after the parse it belongs to.
    HostConfig& c = GetHostConfig();
    EXPECT_EQ(c.programArgs, launcherDefaults);
    EXPECT_FALSE(c.headless);
    EXPECT_EQ(c.frames, -1);
    EXPECT_TRUE(c.launcherCommand.empty());
    // The length is checked first because size() - 5 is unsigned: for a shorter path it would wrap
    // and substr would throw.
    EXPECT_GE(c.discDir.size(), 5u);
    EXPECT_EQ(c.discDir.substr(c.discDir.size() - 5), "/disc");  // next to the binary
    EXPECT_EQ(c.hostDir, c.discDir);

    // Both ways of giving a value appear here: a separate argument, and "--pads=p.txt" with an
    // equals sign.
    ASSERT_EQ(Parse({"game", "--headless", "--disc", "/d", "--frames", "200", "--pads=p.txt",
                     "--memcard", "/m", "--dump-frames", "/f", "--dump-every", "5", "--launcher", "/bin/launch"}),
              HostParseResult::Run);
    EXPECT_TRUE(c.headless);
    EXPECT_EQ(c.discDir, "/d");
    EXPECT_EQ(c.hostDir, "/d");  // follows the disc unless given
    EXPECT_EQ(c.frames, 200);
    EXPECT_EQ(c.padsFile, "p.txt");
    EXPECT_EQ(c.memcardDir, "/m");
    EXPECT_EQ(c.dumpFramesDir, "/f");
    EXPECT_EQ(c.dumpEvery, 5);
    EXPECT_EQ(c.launcherCommand, "/bin/launch");
    EXPECT_EQ(c.programArgs, launcherDefaults);
    EXPECT_EQ(c.seed, 1);
    ASSERT_EQ(Parse({"game", "--seed", "77"}), HostParseResult::Run);
    EXPECT_EQ(c.seed, 77);
    // The largest seed is itself allowed; one more is in the error table below.
    ASSERT_EQ(Parse({"game", "--seed", std::to_string(kMaxClockSeed)}), HostParseResult::Run);
    EXPECT_EQ(c.seed, kMaxClockSeed);
    // -1 stands for "not given", which no accepted value can be mistaken for.
    EXPECT_EQ(c.minutesPerHalf, -1);
    // Both ends of the accepted range; 0 and 46, just outside it, are in the error table.
    for (long minutes : {1L, 45L}) {
        ASSERT_EQ(Parse({"game", "--debug-match", "5", "--minutes-per-half", std::to_string(minutes)}),
                  HostParseResult::Run);
        EXPECT_EQ(c.debugMatchFrames, 5);
        EXPECT_EQ(c.minutesPerHalf, minutes);
    }

    // A network match for the debug hook.
    EXPECT_EQ(c.netPort, 0);
    ASSERT_EQ(Parse({"game", "--net", "127.0.0.1:4000", "--net-slots", "4,6", "--net-consoles", "3", "--net-user",
                     "ann", "--net-password", "pw", "--net-match-id", "9"}),
              HostParseResult::Run);
    EXPECT_EQ(c.netAddress, "127.0.0.1");
    EXPECT_EQ(c.netPort, 4000);
    EXPECT_EQ(c.netSlots, (std::vector<int>{4, 6}));
    EXPECT_EQ(c.netConsoles, 3);
    EXPECT_EQ(c.netUser, "ann");
    EXPECT_EQ(c.netPassword, "pw");
    EXPECT_EQ(c.netMatchId, 9);

    // Launcher arguments follow argv[0]; a parse starts from the defaults.
    ASSERT_EQ(Parse({"game", "--host", "/h", "--", "1", "--headless"}), HostParseResult::Run);
    EXPECT_EQ(c.programArgs, (V{"game", "1", "--headless"}));
    EXPECT_EQ(c.hostDir, "/h");
    // The "--headless" after "--" went to the program as plain text, so it must not switch the
    // host's own option on.
    EXPECT_FALSE(c.headless);
    EXPECT_EQ(c.frames, -1);
    ASSERT_EQ(Parse({"game", "--"}), HostParseResult::Run);
    EXPECT_EQ(c.programArgs, launcherDefaults);

    testing::internal::CaptureStdout();
    EXPECT_EQ(Parse({"game", "--help"}), HostParseResult::Help);
    std::string usage = testing::internal::GetCapturedStdout();
    EXPECT_EQ(usage, HostUsage());
    for (const char* option : {"--disc", "--memcard", "--host", "--headless", "--frames", "--pads",
                               "--dump-frames", "--dump-every", "--launcher", "--seed", "--debug-match",
                               "--minutes-per-half", "--net", "--net-slots", "--net-consoles", "--net-user",
                               "--net-password", "--net-match-id", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;

    // Each row is a whole command line with one mistake: an unknown name, a stray word, a missing
    // or malformed value, a value given to a flag, or a number just out of range.
    const V errors[] = {
        {"game", "--bogus"},   {"game", "stray"},       {"game", "--frames", "x"},
        {"game", "--frames", "-2"}, {"game", "--disc"}, {"game", "--headless=1"},
        {"game", "--dump-every", "0"}, {"game", "--seed", "-1"}, {"game", "--seed", std::to_string(kMaxClockSeed + 1)},
        {"game", "--minutes-per-half", "0"}, {"game", "--minutes-per-half", "46"}, {"game", "--minutes-per-half", "x"},
        {"game", "--net", "4000"}, {"game", "--net", "127.0.0.1:0"}, {"game", "--net", ":4000"},
        {"game", "--net-slots", "1,4"}, {"game", "--net-slots", "8"}, {"game", "--net-slots", "1,"},
        {"game", "--net-consoles", "9"},
    };
    for (const V& args : errors) {
        SCOPED_TRACE(args[1]);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Parse(args), HostParseResult::Error);
        std::string err = testing::internal::GetCapturedStderr();
        // A refused command line prints the whole usage text to stderr, while --help prints it to
        // stdout.
        EXPECT_NE(err.find(HostUsage()), std::string::npos);
    }
}
