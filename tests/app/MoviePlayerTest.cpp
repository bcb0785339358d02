// The movie player over movies made by mkmovie on a disc folder, stepped
// one vertical blank at a time: the frame call-back's start, short movies,
// the stop, the disc names, the sound's volume and the skip ramp, and no
// picture lost when the decoder's input ring is full.
#include "app/BootMovie.h"
#include "app/MoviePlayer.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsDisplay.h"
#include "platform/gs/GsMemory.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/sound/SdRemote.h"
#include "platform/kernel/Kernel.h"
#include "platform/sif/Sif.h"
#include "sound/SoundInterface.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Saved = GetHostConfig();
        GetHostConfig().discDir = m_Dir.Path("disc");
        m_Dir.Write("disc/KOBROOT/.keep", "");
        kvoSetVBlankMode(KvoVBlankMode::Stepped);
        kvoGsStartDisplay();
        kvoSifInitIopHeap();
        s_Calls.clear();
        s_StopAt = -1;
        s_Skip = false;
        MoviePlayer::ms_SkipRequested = 0;
    }
    void TearDown() override {
        MoviePlayer::ms_SkipRequested = 0;
        GetHostConfig() = m_Saved;
    }
    // A movie of n pictures on the disc as KOBROOT/NAME.
    void Make(const std::string& name, int pictures, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {m_Dir.Path("disc/KOBROOT/" + name), "--pictures", std::to_string(pictures),
                                         "--width", "320", "--height", "240"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(testsupport::RunToolOk("mkmovie", args));
    }
    struct Call {
        int decoded;
        std::int32_t volume;
    };
    static int Check(MovieReadRing*) {
        s_Calls.push_back({MoviePlayer::PicturesDecoded(), kvoSdRemoteParam(0x0980)});
        if (s_Skip) MoviePlayer::ms_SkipRequested = 1;
        return s_StopAt >= 0 && static_cast<int>(s_Calls.size()) > s_StopAt;
    }

    testsupport::TempDir m_Dir;
    HostConfig m_Saved;
    static inline std::vector<Call> s_Calls;
    static inline int s_StopAt = -1;
    static inline bool s_Skip = false;
};

}  // namespace

TEST(MovieStream, DiscAndHostNames) {
    struct Case {
        const char* path;
        const char* name;
        bool disc;
    };
    const Case cases[] = {
        {"cdrom0:\\KOBROOT\\kobmov.pss;1", "cdrom0:\\KOBROOT\\KOBMOV.PSS;1", true},
        {"cdrom0:kobroot/movies/intro.pss", "cdrom0:KOBROOT\\MOVIES\\INTRO.PSS;1", true},
        {"cdrom0:\\A\\b.pss;2", "cdrom0:\\A\\B.PSS;2", true},
        {"host0:movies/x.pss", "host0:movies/x.pss", false},
        {"movies/x.pss", "host0:movies/x.pss", false},
    };
    for (const Case& c : cases) {
        std::string name;
        bool disc = !c.disc;
        EXPECT_TRUE(MovieStream::FormPath(c.path, &name, &disc)) << c.path;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(disc, c.disc) << c.path;
    }
}

TEST(MovieStream, VolumeWithAndWithoutSound) {
    EXPECT_EQ(MoviePlayer::StartVolume(nullptr), 0);
    const Sound::Interface noFaders;
    EXPECT_EQ(MoviePlayer::StartVolume(&noFaders), 0x3FFF);
}

TEST_F(MoviePlayerTest, PlaysEveryPictureTwoFieldsEachAndAsksTheCallBackOnlyAfterSix) {
    // 60 pictures at this rate overrun the decoder's input ring, so packets
    // must wait for room rather than be lost.
    Make("LONG.PSS", 60, {"--width", "640", "--height", "512", "--no-sound"});
    const std::uint64_t start = kvoVBlankCount();
    EXPECT_EQ(PlayMovie("cdrom0:\\kobroot\\long.pss", &Check), 1);
    EXPECT_EQ(MoviePlayer::PicturesDecoded(), 60);
    EXPECT_GE(kvoVBlankCount() - start, 2u * 60);
    ASSERT_FALSE(s_Calls.empty());
    for (const Call& call : s_Calls) EXPECT_GE(call.decoded, 7);
    // The last picture went to the display buffer (the display itself is
    // blanked by the graphics reset after the movie): the title's gold
    // letters in the middle, over the darkened pitch.
    int gold = 0;
    const GsMemory& vram = Gs::Instance().Memory();
    for (std::uint32_t y = 200; y < 300; ++y) {
        for (std::uint32_t x = 0; x < 720; ++x) {
            const std::uint32_t p = vram.ReadPixel(KVO_GS_PSMCT32, 0, 12, x, y);
            gold += (p & 0xFF) > 200 && (p >> 8 & 0xFF) > 160 && (p >> 16 & 0xFF) < 120;
        }
    }
    EXPECT_GT(gold, 1000);
    // The master volume follows the sound system, and is full again after.
    for (const Call& call : s_Calls) EXPECT_EQ(call.volume, MoviePlayer::StartVolume(Sound::Interface::Instance()));
    EXPECT_EQ(kvoSdRemoteParam(0x0980), 0x3FFF);
    EXPECT_EQ(kvoSdRemoteParam(0x0A81), 0x3FFF);
}

TEST_F(MoviePlayerTest, GraphicsModeBlanksResetsAndWaitsFiveSyncs) {
    static std::vector<std::uint64_t> s_Shown;
    s_Shown.clear();
    kvoSetVBlankStepHook([] { s_Shown.push_back(kvoGsPrivRead(KVO_GS_PMODE)); });
    // Frame mode for a movie, field mode after it; interlaced both times.
    for (int flag : {1, 0}) {
        kvoGsPrivWriteCsrField(true);
        const std::uint64_t start = kvoVBlankCount();
        MoviePlayer::SetGraphicsMode(flag);
        EXPECT_EQ(kvoVBlankCount() - start, 5u);
        EXPECT_EQ(kvoGsPrivRead(KVO_GS_SMODE2), 1u | static_cast<std::uint64_t>(flag) << 1);
        EXPECT_EQ(kvoGsPrivRead(KVO_GS_PMODE), 0xA1u);
    }
    kvoSetVBlankStepHook(nullptr);
    EXPECT_EQ(s_Shown, std::vector<std::uint64_t>(10, 0xA0));
}

TEST_F(MoviePlayerTest, ShortMoviesEnd) {
    for (int pictures : {1, 3, 6}) {
        Make("S.PSS", pictures);
        for (const auto& extra : {std::vector<std::string>{}, std::vector<std::string>{"--no-sound"}}) {
            Make("S.PSS", pictures, extra);
            s_Calls.clear();
            EXPECT_EQ(PlayMovie("cdrom0:\\KOBROOT\\S.PSS;1", &Check), 1) << pictures;
            EXPECT_EQ(MoviePlayer::PicturesDecoded(), pictures);
            EXPECT_TRUE(s_Calls.empty()) << pictures;
        }
    }
}

TEST_F(MoviePlayerTest, StopEndsEarlyAndAMissingFileReturnsZero) {
    Make("M.PSS", 60);
    s_StopAt = 0;
    const std::uint64_t start = kvoVBlankCount();
    EXPECT_EQ(PlayMovie("cdrom0:\\KOBROOT\\M.PSS;1", &Check), 1);
    EXPECT_LT(MoviePlayer::PicturesDecoded(), 20);
    EXPECT_LT(kvoVBlankCount() - start, 40u);
    EXPECT_EQ(PlayMovie("cdrom0:\\KOBROOT\\NONE.PSS;1", &Check), 0);
    // A file that is no movie ends at once.
    m_Dir.Write("disc/KOBROOT/JUNK.PSS", std::string(100000, '\x01'));
    EXPECT_EQ(PlayMovie("cdrom0:\\KOBROOT\\JUNK.PSS;1", &Check), 1);
    EXPECT_EQ(MoviePlayer::PicturesDecoded(), 0);
}

TEST_F(MoviePlayerTest, SkipRampLowersTheVolumeToZeroAndNoFurther) {
    InitSoundSystem();
    Make("M.PSS", 100);
    s_Skip = true;
    EXPECT_EQ(PlayMovie("cdrom0:\\KOBROOT\\M.PSS;1", &Check), 1);
    ASSERT_GT(s_Calls.size(), 140u);
    std::int32_t lowest = 0x3FFF;
    for (const Call& call : s_Calls) lowest = std::min(lowest, call.volume);
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(s_Calls.back().volume, 0);
    // The ramp steps by 128 from full.
    EXPECT_EQ(s_Calls[1].volume, 0x3FFF);
    EXPECT_EQ(s_Calls[2].volume, 0x3FFF - 128);
}

TEST_F(MoviePlayerTest, BootMovieChoiceAndNothingToPlay) {
    EXPECT_STREQ(BootMovieFileName(0, 0, 0), "kobmov.pss");
    EXPECT_STREQ(BootMovieFileName(0, 9, 0), "kobjmov.pss");
    EXPECT_STREQ(BootMovieFileName(0, 5, 102), "givmov.pss");
    EXPECT_STREQ(BootMovieFileName(1, 8, 0), "hokcred.pss");
    EXPECT_EQ(BootMovieFileName(5, 0, 0), nullptr);
    gSpecialMovie = 7;
    volatile int done = 0;
    PlayBootMovie(&done);
    EXPECT_EQ(gSpecialMovie, 0);
    EXPECT_EQ(done, 1);
}
