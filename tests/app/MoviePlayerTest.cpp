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
#include "match/CollisionGeometry.h"
#include "platform/kernel/Kernel.h"
#include "platform/mpeg/MpegVideo.h"
#include "platform/mpeg/PsDemux.h"
#include "platform/sif/Sif.h"
#include "sound/SoundInterface.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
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
        std::size_t scratchpadLeft;
    };
    static int Check(MovieReadRing*) {
        s_Calls.push_back({MoviePlayer::PicturesDecoded(), kvoSdRemoteParam(0x0980), Scratchpad::Remaining()});
        if (s_Skip) MoviePlayer::ms_SkipRequested = 1;
        return s_StopAt >= 0 && static_cast<int>(s_Calls.size()) > s_StopAt;
    }

    // A pixel of the frame the two field buffers make: even lines from the
    // first (page 0), odd lines from the second (page 96), 768 wide.
    static std::uint32_t FramePixel(std::uint32_t x, std::uint32_t y) {
        return Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, (y & 1) * 96 * 32, 12, x, y >> 1);
    }

    // The last picture of a movie file as the decoder gives it (720 wide).
    static std::vector<std::uint8_t> LastPicture(const std::string& file, int* width, int* height) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        mpeg::VideoDecoder decoder;
        mpeg::PsDemuxer demuxer;
        demuxer.SetCallback(mpeg::kStreamVideo, [](void* user, const std::uint8_t* data, std::uint32_t size,
                                                    std::int64_t, std::int64_t) {
            static_cast<mpeg::VideoDecoder*>(user)->Feed(data, size);
            return true;
        }, &decoder);
        demuxer.Demux(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        decoder.EndOfStream();
        std::vector<std::uint8_t> picture(mpeg::kPictureBytes);
        while (decoder.TakePicture(picture.data(), width, height)) {
        }
        return picture;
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
    // The scratchpad is the movie's while it plays, and free again after.
    void* held = Scratchpad::Take(64);
    const std::size_t left = Scratchpad::Remaining();
    EXPECT_EQ(PlayMovie("cdrom0:\\kobroot\\long.pss", &Check), 1);
    EXPECT_EQ(Scratchpad::Remaining(), left);
    Scratchpad::GiveBack(held);
    EXPECT_EQ(MoviePlayer::PicturesDecoded(), 60);
    EXPECT_GE(kvoVBlankCount() - start, 2u * 60);
    ASSERT_FALSE(s_Calls.empty());
    for (const Call& call : s_Calls) {
        EXPECT_GE(call.decoded, 7);
        EXPECT_EQ(call.scratchpadLeft, 0u);
    }
    // The last picture went to the two field buffers (the display itself is
    // blanked by the graphics reset after the movie): the title's gold
    // letters in the middle, over the darkened pitch.
    int gold = 0;
    for (std::uint32_t y = 200; y < 300; ++y) {
        for (std::uint32_t x = 0; x < 720; ++x) {
            const std::uint32_t p = FramePixel(x, y);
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

// The display's height and the aspect settings decide where and how large a
// picture is shown: centred on the 720-wide display, its two fields drawn
// into their buffers with every line in its place.
TEST_F(MoviePlayerTest, DisplayModeAndAspectPlaceThePicture) {
    Make("A.PSS", 3, {"--no-sound"});
    int width = 0, height = 0;
    const std::vector<std::uint8_t> last = LastPicture(m_Dir.Path("disc/KOBROOT/A.PSS"), &width, &height);
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 240);
    struct Case {
        int mode, aspectA, aspectB;
        int shownWidth, shownHeight, lines;
    };
    const Case cases[] = {
        {1, 0, 0, 320, 240, 512},
        {1, 0, 1, 480, 240, 512},  // 640 / width x 0.75 of the width
        {1, 1, 0, 320, 384, 512},  // 0.75 of the display's lines
        {1, 1, 1, 320, 240, 512},
        {0, 0, 0, 320, 240, 480},
        {0, 1, 0, 320, 360, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 100 + c.aspectA * 10 + c.aspectB);
        Gs::Instance().Memory().Clear();
        EXPECT_EQ(MoviePlayer::Run("cdrom0:\\KOBROOT\\A.PSS;1", c.mode, c.aspectA, c.aspectB, nullptr), 1);
        const std::uint64_t display = kvoGsPrivRead(KVO_GS_DISPLAY1);
        EXPECT_EQ(display >> 44 & 0x7FF, static_cast<std::uint64_t>(c.lines - 1));
        EXPECT_EQ(display >> 12 & 0x7FF, static_cast<std::uint64_t>(72 + (512 - c.lines) / 2));
        // The picture's box: everything else stays the cleared black.
        int x0 = 720, x1 = -1, y0 = c.lines, y1 = -1;
        for (int y = 0; y < c.lines; ++y)
            for (int x = 0; x < 720; ++x)
                if (FramePixel(x, y) != 0x80000000u) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        EXPECT_EQ(x0, (720 - c.shownWidth) / 2);
        EXPECT_EQ(x1 - x0 + 1, c.shownWidth);
        EXPECT_EQ(y0, (c.lines - c.shownHeight) / 4 * 2);
        EXPECT_EQ(y1 - y0 + 1, c.shownHeight);
        if (c.shownWidth != width || c.shownHeight != height) continue;
        // At its own size the frame is the picture, line for line.
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint32_t want;
                std::memcpy(&want, &last[(std::size_t(y) * 720 + x) * 4], 4);
                wrong += FramePixel(x0 + x, y0 + y) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The sound plays only with the header it is made for; with any other the
// movie still shows every picture, silently.
TEST_F(MoviePlayerTest, SoundPlaysOnlyWithItsOwnHeader) {
    Make("S.PSS", 8);
    const std::string file = m_Dir.Path("disc/KOBROOT/S.PSS");
    std::string original;
    {
        std::ifstream in(file, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t header = original.find("MVSD");
    ASSERT_NE(header, std::string::npos);
    struct Case {
        const char* name;
        std::size_t offset;
        char value;
        bool plays;
    };
    const Case cases[] = {
        {"as made", 0, 'M', true},
        {"magic", 1, 'X', false},
        {"rate 48,001 Hz", 4, '\x81', false},
        {"one channel", 8, 1, false},
        {"8 bits", 10, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = original;
        bytes[header + c.offset] = c.value;
        m_Dir.Write("disc/KOBROOT/S.PSS", bytes);
        // Input volume: full while the sound plays, 0 once it is paused.
        kvoSdRemote(1, KVO_SD_SET_PARAM, 0x0F80, 0x1234);
        EXPECT_EQ(PlayMovie("cdrom0:\\KOBROOT\\S.PSS;1", &Check), 1);
        EXPECT_EQ(MoviePlayer::PicturesDecoded(), 8);
        EXPECT_EQ(kvoSdRemoteParam(0x0F80), c.plays ? 0 : 0x1234);
    }
}

// The movie's sound as the sound driver takes it, 3,840 bytes a blank. The
// demuxer runs ahead of the pictures, so sound finds its ring full and is
// dropped; what plays keeps its sample frames whole (mkmovie's two channels
// are equal, a frame cut by a drop would not be), and once the sound has
// all played the looping buffer plays silence, not its old sound again.
TEST_F(MoviePlayerTest, DroppedSoundKeepsWholeFramesAndEndsInSilence) {
    Make("SND.PSS", 60);
    static std::vector<std::int16_t> s_Heard;
    s_Heard.clear();
    kvoSdRemoteAttachAudio(true);
    kvoSetVBlankStepHook([] {
        std::uint8_t bytes[kSdBytesPerVBlank];
        kvoSdRemotePull(bytes, kSdBytesPerVBlank);
        for (std::uint32_t i = 0; i < kSdBytesPerVBlank; i += 2)
            s_Heard.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
    });
    EXPECT_EQ(PlayMovie("cdrom0:\\KOBROOT\\SND.PSS;1", &Check), 1);
    kvoSetVBlankStepHook(nullptr);
    kvoSdRemoteAttachAudio(false);
    const std::size_t perBlank = kSdBytesPerVBlank / 2;
    ASSERT_GT(s_Heard.size(), 40 * perBlank);
    int split = 0, loudest = 0;
    for (std::size_t i = 0; i + 1 < s_Heard.size(); i += 2) {
        split += s_Heard[i] != s_Heard[i + 1];
        loudest = std::max(loudest, std::abs(int(s_Heard[i])));
    }
    EXPECT_EQ(split, 0);
    EXPECT_GT(loudest, 1000);
    EXPECT_LT(loudest, 0.3 * 32768);  // the chord's own level (0.27): no burst
    // The movie's last 10 blanks: its sound ended long before.
    int after = 0;
    for (std::size_t i = s_Heard.size() - 10 * perBlank; i < s_Heard.size(); ++i) after += s_Heard[i] != 0;
    EXPECT_EQ(after, 0);
}
