// The boot screens: the intro pages' fades, the title picture's black second,
// the boot movie's skip fade and quit keys, the movie a request picks and
// the pictures' names and place in video memory.
#include "app/BootScreens.h"
#include "foundation/Clock.h"
#include "foundation/Controller.h"
#include "foundation/MathUtil.h"
#include "foundation/PadDevice.h"
#include "foundation/VBlank.h"
#include "gamedata/X5GameSettings.h"
#include "platform/cdvd/CdLib.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/View.h"

#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void Capture(const char* text, std::size_t length, void* user) {
    static_cast<std::string*>(user)->append(text, length);
}

// Debug output of one call.
template <typename F>
std::string DebugOf(F f) {
    std::string text;
    kvoSetDebugSink(&Capture, &text);
    f();
    kvoSetDebugSink(nullptr, nullptr);
    return text;
}

// Pads 0 and 1 as devices the test sets by hand (no controller reads them).
PadDevice& Pad(int index) {
    while (gController.m_Count < 2) new LocalPadDevice;
    return *gController[index];
}

TEST(BootScreens, IntroPagesFadeInHoldFadeOutAndRestBlack) {
    ASSERT_EQ(FramesPerSecond, 50);
    volatile int done = 0;
    DebugOf([&] { IntroScreen::Show(&done); });
    ASSERT_EQ(done, 0);
    // The fader value each blank shows, page by page.
    std::vector<std::vector<std::int32_t>> shown(kIntroPages);
    int blanks = 0;
    while (!done && blanks < 2000) {
        shown[std::size_t(IntroScreen::Page())].push_back(BootIntroDisplay().m_Current);
        IntroScreen::VBlank(3);
        ++blanks;
    }
    ASSERT_EQ(done, 1);
    const std::int32_t target = BootIntroDisplay().m_End;
    for (int p = 0; p < kIntroPages; ++p) {
        SCOPED_TRACE(p);
        const std::vector<std::int32_t>& v = shown[std::size_t(p)];
        auto level = [&](std::size_t i) { return v[i] < 0 ? 0 : v[i] > 255 * 4096 ? 255 : v[i] >> 12; };
        std::size_t full = 0, drop = 0, zero = 0, last = 0;
        while (full < v.size() && level(full) < 255) ++full;
        for (drop = full; drop + 1 < v.size() && level(drop + 1) == 255;) ++drop;
        for (zero = drop; zero < v.size() && level(zero) > 0;) ++zero;
        for (last = zero; last + 1 < v.size() && v[last + 1] >= target;) ++last;
        // A page after the first shows its first (black) level on the blank
        // that ended the one before it.
        const std::size_t before = p == 0 ? 0 : 1;
        EXPECT_EQ(full + before, 51u);  // 0 to full
        EXPECT_EQ(drop - full, 100u);   // full, to the peak and back
        EXPECT_EQ(zero - drop, 51u);    // full to black
        EXPECT_EQ(last - zero, 25u);    // black, down to the target
        EXPECT_EQ(last + 2, v.size());  // then the step past the target ends it
    }
    // The last page is shown from below the first two, at its own height.
    EXPECT_EQ(BootIntroDisplay().m_Dby[0], 225 + 265);
    EXPECT_EQ(BootIntroDisplay().m_Dh[0], 318 - 1);
    // Once done, the call-back leaves everything as it is.
    const std::int32_t current = BootIntroDisplay().m_Current;
    IntroScreen::VBlank(3);
    EXPECT_EQ(BootIntroDisplay().m_Current, current);
    IntroScreen::Remove();
}

TEST(BootScreens, TitleStaysBlackOneSecondThenFadesIn) {
    volatile int done = 0;
    DebugOf([&] { TitleScreen::Show(&done); });
    ASSERT_TRUE(IsVBlankCallbackRegistered(1, &TitleScreen::VBlank));
    int black = 0, fading = 0, blanks = 0;
    while (!done && blanks < 500) {
        const int level = BootFadeInDisplay().Alpha();
        if (level == 0) ++black;
        else if (level < 255) ++fading;
        TitleScreen::VBlank(3);
        ++blanks;
    }
    ASSERT_EQ(done, 1);
    // Current 0 is the last black one.
    EXPECT_EQ(black, 51);
    EXPECT_EQ(fading, 50);
    EXPECT_EQ(BootFadeInDisplay().Alpha(), 255);
    TitleScreen::Remove();
    EXPECT_FALSE(IsVBlankCallbackRegistered(1, &TitleScreen::VBlank));
}

// A stand-in movie: calls the frame check once a blank until it asks to
// stop or the movie's frames run out.
struct FakeMovie {
    static inline std::string path;
    static inline MovieFrameCallback callback = nullptr;
    static inline int framesPlayed = 0;
    static inline int length = 0;
    static inline int pressFrom = -1;
    static inline std::uint32_t pressButtons = 0;
    static inline int pressPad = 0;
    static void Play(const char* p, MovieFrameCallback check) {
        path = p;
        callback = check;
        for (framesPlayed = 0; framesPlayed < length; ++framesPlayed) {
            if (pressFrom >= 0 && framesPlayed >= pressFrom) Pad(pressPad).m_Buttons = pressButtons;
            if (check(nullptr)) break;
            kvoWaitVBlank();
        }
    }
};

void ResetMovie(int length) {
    gMoviePlayer = &FakeMovie::Play;
    FakeMovie::path.clear();
    FakeMovie::callback = nullptr;
    FakeMovie::length = length;
    FakeMovie::pressFrom = -1;
    Pad(0).m_Buttons = Pad(1).m_Buttons = 0;
    BootMovie::ms_QuitRequested = 0;
    BootMovie::RemoveFadeOut();
}

TEST(BootScreens, AnyPadZeroButtonFadesTheMovieOutOver51Frames) {
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    ResetMovie(1000);
    FakeMovie::pressFrom = 10;
    FakeMovie::pressButtons = PAD_CROSS;
    volatile int done = 0;
    PlayBootMovie(&done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(FakeMovie::callback, &BootMovie::FrameCheck);
    EXPECT_EQ(BootMovie::ms_SkipRequested, 1);
    // 51 blanks of fade after the press, then the check that sees it over.
    EXPECT_GE(FakeMovie::framesPlayed, 10 + 51);
    EXPECT_LE(FakeMovie::framesPlayed, 10 + 53);
    EXPECT_EQ(BootFadeOutDisplay().Alpha(), 0);
    EXPECT_EQ(BootMovie::ms_QuitRequested, 0);
    BootMovie::RemoveFadeOut();
    EXPECT_FALSE(IsVBlankCallbackRegistered(1, &BootMovie::FadeOutVBlank));
}

TEST(BootScreens, StartWithSelectOnPadOneAsksToQuit) {
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    ResetMovie(20);
    FakeMovie::pressFrom = 5;
    FakeMovie::pressPad = 1;
    FakeMovie::pressButtons = PAD_START | PAD_SELECT;
    volatile int done = 0;
    PlayBootMovie(&done);
    EXPECT_EQ(BootMovie::ms_QuitRequested, 1);
    // Pad 1 does not skip: the movie plays to its end.
    EXPECT_EQ(FakeMovie::framesPlayed, 20);
    EXPECT_FALSE(IsVBlankCallbackRegistered(1, &BootMovie::FadeOutVBlank));
    FakeMovie::pressPad = 0;
}

TEST(BootScreens, TheTrailerCannotBeSkipped) {
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    ResetMovie(30);
    FakeMovie::pressFrom = 0;
    FakeMovie::pressButtons = PAD_CROSS;
    gSpecialMovie = 4;
    volatile int done = 0;
    PlayBootMovie(&done);
    EXPECT_EQ(FakeMovie::callback, &BootMovie::NoSkip);
    EXPECT_EQ(FakeMovie::framesPlayed, 30);
    EXPECT_EQ(gSpecialMovie, 0);
    EXPECT_EQ(done, 1);
}

TEST(BootScreens, SpecialMovieFiveAndAbovePlaysNothing) {
    ResetMovie(10);
    gSpecialMovie = 7;
    volatile int done = 0;
    PlayBootMovie(&done);
    EXPECT_EQ(gSpecialMovie, 0);
    EXPECT_TRUE(FakeMovie::path.empty());
    EXPECT_EQ(done, 0);
}

TEST(BootScreens, MoviePathsByRequestVersionAndLanguage) {
    struct Case {
        int special, version, language;
        const char* path;
    } cases[] = {
        {0, 1, 0, "cdrom0:\\KOBROOT\\zurmov.pss;1"},   {0, 2, 0, "cdrom0:\\KOBROOT\\pavmov.pss;1"},
        {0, 3, 0, "cdrom0:\\KOBROOT\\qevmov.pss;1"},   {0, 8, 0, "cdrom0:\\KOBROOT\\hokmov.pss;1"},
        {0, 10, 0, "cdrom0:\\KOBROOT\\kobjmov.pss;1"}, {0, 0, 3, "cdrom0:\\KOBROOT\\dummov.pss;1"},
        {0, 0, 102, "cdrom0:\\KOBROOT\\givmov.pss;1"}, {0, 0, 0, "cdrom0:\\KOBROOT\\kobmov.pss;1"},
        {1, 1, 0, "cdrom0:\\KOBROOT\\zurcred.pss;1"},  {1, 8, 0, "cdrom0:\\KOBROOT\\hokcred.pss;1"},
        {1, 4, 0, "cdrom0:\\KOBROOT\\kobcred.pss;1"},  {2, 1, 0, "cdrom0:\\KOBROOT\\quellan1.pss;1"},
        {3, 0, 0, "cdrom0:\\KOBROOT\\quellan2.pss;1"}, {5, 0, 0, ""},
    };
    const int version = X5GameSettings::m_GameVersion;
    const int language = X5GameSettings::GetLanguage();
    for (const Case& c : cases) {
        X5GameSettings::SetLanguageAndEdition(c.language, c.version);
        char path[64];
        EXPECT_STREQ(BootMoviePath(c.special, path, sizeof path), c.path) << c.special << " " << c.version;
    }
    X5GameSettings::SetLanguageAndEdition(language, version);
}

TEST(BootScreens, PictureNamesByVersionAndVersionOnesClockPick) {
    const int version = X5GameSettings::m_GameVersion;
    struct Case {
        int version;
        const char* loading;
    } cases[] = {{2, "\\screens\\X5_loading_aus.pim"}, {4, "\\screens\\X5_loading_irish.pim"},
                 {3, "\\screens\\X5_loading_nalt_english.pim"}, {0, "\\screens\\X5_loading_english.pim"}};
    volatile int done = 0;
    for (const Case& c : cases) {
        X5GameSettings::m_GameVersion = c.version;
        EXPECT_NE(DebugOf([&] { TitleScreen::Show(&done); }).find(c.loading), std::string::npos) << c.version;
    }
    X5GameSettings::m_GameVersion = 4;
    EXPECT_NE(DebugOf([&] { FeaturesScreen::Show(&done); }).find("\\screens\\X5_features_irish.pim"),
              std::string::npos);
    // Version 1: the clock seeds the generator, one step picks v1 to v3.
    X5GameSettings::m_GameVersion = 1;
    std::vector<bool> seen(4, false);
    for (int second = 0; second < 12; ++second) {
        const KvoCdClock clock = kvoCdClockFromTime(2026, 3, 14, 10, 20, second);
        kvoCdSetClockOverride(&clock);
        MathUtil::SeedFromRealTimeClock();
        const std::uint32_t picked = (MathUtil::gLastSeed * 1664525u + 1013904223u) % 3 + 1;
        const std::string name = "\\screens\\X5_loading_zur_v" + std::to_string(picked) + ".pim";
        EXPECT_NE(DebugOf([&] { TitleScreen::Show(&done); }).find(name), std::string::npos) << second;
        seen[picked] = true;
    }
    kvoCdSetClockOverride(nullptr);
    EXPECT_TRUE(seen[1] && seen[2] && seen[3]);
    X5GameSettings::m_GameVersion = version;
    TitleScreen::Remove();
}

// A PSMCT32 ".pim" of width x height whose pixel (x, y) is x + 256 y with
// alpha 0x80.
std::string Gradient(int width, int height) {
    std::string d(16, '\0');
    d[6] = char(width & 0xFF), d[7] = char(width >> 8), d[8] = char(height & 0xFF), d[9] = char(height >> 8);
    d[10] = 1, d[13] = char(0x80), d[14] = char(0x80), d[15] = 88;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = std::uint32_t(x + 256 * y) & 0xFFFFFF;
            d += {char(v), char(v >> 8), char(v >> 16), char(0x80)};
        }
    return d;
}

TEST(BootScreens, PicturesLieAtVideoAddressZeroInTheirOwnWidth) {
    Gs::Instance().Reset(true);
    kvoDmaResetAll();
    testsupport::TestPack pack({{"screens/intro_pal_english.pim", Gradient(640, 808)},
                                {"screens/X5_loading_english.pim", Gradient(512, 512)}});
    ASSERT_TRUE(pack.Mounted());
    const int version = X5GameSettings::m_GameVersion;
    X5GameSettings::m_GameVersion = 0;
    volatile int done = 0;
    EXPECT_EQ(DebugOf([&] { IntroScreen::Show(&done); }).find("cannot be read"), std::string::npos);
    const GsMemory& vram = Gs::Instance().Memory();
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {17, 300}, {639, 807}})
        EXPECT_EQ(vram.ReadPixel(KVO_GS_PSMCT32, 0, 10, x, y), (std::uint32_t(x + 256 * y) & 0xFFFFFF) | 0x80000000u);
    EXPECT_EQ(BootIntroDisplay().m_Fbw[0], 10);
    IntroScreen::Remove();
    EXPECT_EQ(DebugOf([&] { TitleScreen::Show(&done); }).find("cannot be read"), std::string::npos);
    EXPECT_EQ(vram.ReadPixel(KVO_GS_PSMCT32, 0, 8, 511, 511), (std::uint32_t(511 + 256 * 511) & 0xFFFFFF) | 0x80000000u);
    EXPECT_EQ(BootFadeInDisplay().m_Fbw[0], 8);
    TitleScreen::Remove();
    X5GameSettings::m_GameVersion = version;
}

}  // namespace
