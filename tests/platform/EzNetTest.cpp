// The network libraries' stand-ins: the card's configuration file read and
// refused, and the running clock the lobby's retries wait on.
#include "platform/cdvd/CdLib.h"
#include "platform/host/HostConfig.h"
#include "platform/memcard/MemCard.h"
#include "platform/net/EzNet.h"
#include "platform/sif/Sif.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

TEST(EzNetConfigFileTest, NamesAreReadAndBrokenFilesRefused) {
    struct Case {
        std::string text;
        int count;
        const char* first;
    };
    // A count of -1 refuses the whole file, even for one bad line, while an empty file is valid
    // and gives 0. A name of KVO_EZNET_NAME_SIZE characters is too long because its terminator
    // needs a place. The oversized text is all one '#' line, so its size is what gets it refused.
    const Case cases[] = {
        {"CONFIG Loopback\n", 1, "Loopback"},
        {"# card\r\nCONFIG Home network\r\n\r\nCONFIG Office", 2, "Home network"},
        {"", 0, nullptr},
        {"CONFIG \n", -1, nullptr},                                  // an empty name
        {"CONFIGURE x\n", -1, nullptr},                              // not a CONFIG line
        {"CONFIG " + std::string(KVO_EZNET_NAME_SIZE, 'x') + "\n", -1, nullptr},  // too long
        {"CONFIG a\tb\n", -1, nullptr},                              // not printable
        {std::string(KVO_EZNET_MAX_FILE + 1, '#'), -1, nullptr},      // too large
    };
    for (const Case& c : cases) {
        char names[KVO_EZNET_MAX_CONFIGS][KVO_EZNET_NAME_SIZE];
        EXPECT_EQ(kvoEzNetCnfParse(c.text.data(), c.text.size(), names, KVO_EZNET_MAX_CONFIGS), c.count) << c.text;
        if (c.first != nullptr) EXPECT_STREQ(names[0], c.first);
    }
    char two[2][KVO_EZNET_NAME_SIZE];
    // Three lines of 9 characters make the 27. A list too small is an error, not a cut-off result.
    EXPECT_EQ(kvoEzNetCnfParse("CONFIG a\nCONFIG b\nCONFIG c\n", 27, two, 2), -1) << "more than the list holds";
}

TEST(EzNetConfigFileTest, TheCardOffersItsFileOrLoopback) {
    HostConfig& config = GetHostConfig();
    // The host configuration is shared by the whole process, so the card folder is put back at the
    // end.
    const std::string saved = config.memcardDir;
    const std::filesystem::path card =
        std::filesystem::temp_directory_path() / ("eznet_card_" + std::to_string(::getpid()));
    config.memcardDir = card.string();
    char names[KVO_EZNET_MAX_CONFIGS][KVO_EZNET_NAME_SIZE];
    // No file has been written to this card yet, so the list falls back to the single name
    // Loopback.
    EXPECT_EQ(kvoEzNetCnfList("mc0:/BWNETCNF/BWNETCNF", names, KVO_EZNET_MAX_CONFIGS), 1);
    EXPECT_STREQ(names[0], "Loopback");
    const char text[] = "CONFIG Cable\nCONFIG Modem\n";
    // The size leaves out the string's terminator, which is not part of the file's text.
    ASSERT_EQ(kvoMcWriteFile("BWNETCNF/BWNETCNF", text, sizeof text - 1), KVO_MC_OK);
    EXPECT_EQ(kvoEzNetCnfList("mc0:/BWNETCNF/BWNETCNF", names, KVO_EZNET_MAX_CONFIGS), 2);
    EXPECT_STREQ(names[1], "Modem");
    // A path that is not on the card is an error and does not get the Loopback fallback.
    EXPECT_EQ(kvoEzNetCnfList("host0:elsewhere", names, KVO_EZNET_MAX_CONFIGS), -1);
    std::filesystem::remove_all(card);
    config.memcardDir = saved;
}

TEST(EzNetControlTest, TheInterfaceComesUpAfterItsDelay) {
    kvoEzNetRegisterModules();
    // Starts from a known state, so that the status call below fails for want of kvoEzNetCtlInit.
    kvoEzNetReset();
    KvoEzNetStatus status{};
    EXPECT_LT(kvoEzNetCtlGetStatus(&status), 0) << "not initialised";
    kvoEzNetSetUpDelay(50);
    ASSERT_GE(kvoSifLoadModule("cdrom0:\\KOBROOT\\MODULES\\EZENTCTL.IRX;1", 0, nullptr), 0);
    ASSERT_EQ(kvoEzNetCtlInit(), 0);
    KvoEzNetConfig configuration{};
    // The zeroed record has valid at 0 and is refused. Setting the name and valid makes the same
    // record acceptable.
    EXPECT_LT(kvoEzNetCtlSetProperties(&configuration), 0) << "a record never read";
    std::snprintf(configuration.name, sizeof configuration.name, "Loopback");
    configuration.valid = 1;
    ASSERT_EQ(kvoEzNetCtlSetProperties(&configuration), 0);
    ASSERT_EQ(kvoEzNetCtlUpInterface(), 0);
    ASSERT_EQ(kvoEzNetCtlGetStatus(&status), 0);
    EXPECT_EQ(status.state, KVO_EZNET_STATE_STARTING);
    // 80 ms outlasts the 50 ms delay set above, so the state must have gone from starting to up
    // without a further call to bring it up.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    ASSERT_EQ(kvoEzNetCtlGetStatus(&status), 0);
    EXPECT_EQ(status.state, KVO_EZNET_STATE_UP);
    kvoEzNetReset();
}

TEST(CdClockStartTest, TheFirstReadGivesTheStartThenTheClockRuns) {
    const KvoCdClock start = kvoCdClockFromTime(126, 4, 1, 23, 59, 59);
    // Unlike a fixed override, a start time runs on from the first read.
    kvoCdSetClockStart(&start);
    KvoCdClock read{};
    ASSERT_EQ(kvoCdReadClock(&read), 1);
    EXPECT_EQ(read.second, 0x59);
    EXPECT_EQ(read.hour, 0x23);
    // A little over one second is enough to leave 23:59:59. The check asks only that the seconds
    // differ, since a sleep may last longer than asked.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(kvoCdReadClock(&read), 1);
    EXPECT_NE(read.second, 0x59) << "it moved on";
    kvoCdSetClockOverride(nullptr);
}

}  // namespace
