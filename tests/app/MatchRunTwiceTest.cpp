// The headless runner plays two matches of one seed in one process alike:
// whatever the first match left behind (the keepers', the marking's and the
// restarts' state, the tunables) is set up afresh when the second is built.
// Its start option takes the match-start setting texts only.
#include "app/MatchRun.h"
#include "platform/gs/GsMemory.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MatchRunOptions, TheStartTakesTheMatchStartSettingTextsOnly)
{
    struct Case {
        const char* value;
        bool accepted;
    };
    const Case cases[] = {
        {"PenaltyShootout", true}, {"KickOff", true},       {"NormalPlay", true},
        {"penaltyshootout", false}, {"Shootout", false},     {"", false},
    };
    for (const Case& c : cases) {
        const char* argv[] = {"matchrun", "--start", c.value};
        MatchRunOptions options;
        std::string error;
        EXPECT_EQ(ParseMatchRunOptions(3, const_cast<char**>(argv), &options, &error), c.accepted) << c.value;
        if (c.accepted) {
            EXPECT_EQ(options.startState, c.value);
        }
    }
}

TEST(MatchRunOptions, TheMirrorNoiseAndSpotOptionsTakeTheirValuesOnly)
{
    struct Case {
        const char* name;
        const char* value;
        bool accepted;
    };
    const Case cases[] = {
        {"--mirror", "1", true},          {"--mirror", "2", false},      {"--formation-noise", "0", true},
        {"--formation-noise", "-1", false}, {"--spot", "25.5,-8", true},  {"--spot", "25", false},
        {"--spot", "1,2,3", false},       {"--spot", ",4", false},       {"--spot", "nan,0", false},
    };
    for (const Case& c : cases) {
        const char* argv[] = {"matchrun", c.name, c.value};
        MatchRunOptions options;
        std::string error;
        EXPECT_EQ(ParseMatchRunOptions(3, const_cast<char**>(argv), &options, &error), c.accepted)
            << c.name << " " << c.value;
    }
    const char* argv[] = {"matchrun", "--mirror", "1", "--formation-noise", "0", "--spot", "25.5,-8"};
    MatchRunOptions options;
    std::string error;
    ASSERT_TRUE(ParseMatchRunOptions(7, const_cast<char**>(argv), &options, &error)) << error;
    EXPECT_EQ(options.mirror, 1);
    EXPECT_EQ(options.formationNoise, 0);
    EXPECT_TRUE(options.hasSpot);
    EXPECT_EQ(options.spotX, 25.5f);
    EXPECT_EQ(options.spotZ, -8.0f);
}

class MatchRunTwice : public ::testing::Test {
protected:
    // The run's digest file and log.
    struct Run {
        std::string hash;
        std::string log;
    };
    Run Play(MatchRunOptions options, const char* name)
    {
        const char* disc = std::getenv("GAME_DISC_DIR");
        if (disc != nullptr) options.disc = disc;
        const std::string base = ::testing::TempDir() + "matchrun_twice_" + std::to_string(getpid()) + "_" + name;
        options.hashFile = base + ".hash";
        options.logFile = base + ".log";
        EXPECT_EQ(RunMatch(options), 0);
        return Run{ReadAll(options.hashFile), WithoutCommentary(ReadAll(options.logFile))};
    }
    // The commentator is made with the first match and remembers what he
    // said for the rest of the run: his lines are left out of the logs
    // compared.
    static std::string WithoutCommentary(const std::string& log)
    {
        std::string kept;
        for (std::size_t at = 0; at < log.size();) {
            std::size_t end = log.find('\n', at);
            end = end == std::string::npos ? log.size() : end + 1;
            const std::string line = log.substr(at, end - at);
            if (line.rfind("SAY ", 0) != 0 && line.rfind("SOUND commentary ", 0) != 0) kept += line;
            at = end;
        }
        return kept;
    }
};

TEST_F(MatchRunTwice, AShootoutFromTheStartEndsWithAWinnerAndRepeats)
{
    MatchRunOptions options;
    options.seed = 3;
    options.minutesPerHalf = 1;
    options.startState = "PenaltyShootout";
    const Run first = Play(options, "shootout_1");
    const Run second = Play(options, "shootout_2");
    ASSERT_FALSE(first.hash.empty());
    EXPECT_NE(first.log.find(" SHOOTOUT "), std::string::npos);
    EXPECT_NE(first.log.find(" WINNER "), std::string::npos);
    EXPECT_NE(first.log.find(" HANDOVER "), std::string::npos);
    EXPECT_EQ(second.hash, first.hash);
    EXPECT_EQ(second.log, first.log);
}

TEST_F(MatchRunTwice, AMatchWithItsRestartsRepeatsInTheSameProcess)
{
    MatchRunOptions options;
    options.seed = 5;
    options.minutesPerHalf = 1;
    options.officials = 1;
    options.frames = 5000;
    const Run first = Play(options, "match_1");
    const Run second = Play(options, "match_2");
    ASSERT_FALSE(first.hash.empty());
    EXPECT_NE(first.log.find("RESTART"), std::string::npos);
    EXPECT_EQ(second.hash, first.hash);
    EXPECT_EQ(second.log, first.log);
}

// A drawn run sets up the video memory as the game does: a resident picture
// queued after the match (as the match's own scenery, flags and sky are, in
// one batch while it loads) reaches video memory when the queue is sent.
TEST_F(MatchRunTwice, APictureQueuedAfterADrawnMatchReachesVideoMemory)
{
    MatchRunOptions options;
    options.seed = 3;
    options.frames = 3;
    options.draw = true;
    Play(options, "drawn");
    // The match's layout afresh: room for resident pictures.
    TexManager::SetVramLayout(1);
    auto* image = new BitMap(true);
    image->m_Width = image->m_Height = 8;
    image->m_PixelFormat = KVO_GS_PSMCT32;
    image->m_ClutFormat = 0xFF;
    image->AllocateTextureData();
    image->m_TexelSize = 8 * 8 * 4;
    ASSERT_NE(image->m_pTexels, nullptr);
    for (int i = 0; i < 64; ++i) {
        image->m_pTexels[i * 4 + 0] = std::uint8_t(i * 3 + 1);
        image->m_pTexels[i * 4 + 1] = std::uint8_t(200 - i);
        image->m_pTexels[i * 4 + 2] = std::uint8_t(i * 7);
        image->m_pTexels[i * 4 + 3] = 0x80;
    }
    const int id = TexManager::AddTex(image, "queued_after_match.pim", Texture::kResident, Texture::kResident, nullptr, true);
    ASSERT_GE(id, 0);
    const std::uint32_t address = image->m_TexelVramAddress;
    ASSERT_NE(address, kVramNone);
    TexManager::UploadPendingTextures();
    int wrong = 0;
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
            const std::uint8_t* p = image->m_pTexels + (y * 8 + x) * 4;
            const std::uint32_t want = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                       std::uint32_t(p[3]) << 24;
            if (GsMemory::Instance().ReadPixel(KVO_GS_PSMCT32, address / 256, 1, x, y) != want) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "of 64 texels at 0x" << std::hex << address;
    TexManager::RemoveTex(id);
}

}  // namespace
