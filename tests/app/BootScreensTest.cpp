// The boot screens: the intro pages' fades, the title picture's black second,
// the boot movie's skip fade and quit keys, the movie a request picks and
// the pictures' names and place in video memory.
#include "app/BootMovie.h"
#include "app/BootScreens.h"
#include "app/MoviePlayer.h"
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

#include <algorithm>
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

void ClearPads() {
    Pad(0).m_Buttons = Pad(1).m_Buttons = 0;
    BootMovie::ms_QuitRequested = 0;
    BootMovie::ms_SkipRequested = 0;
    BootMovie::ms_FadeOutFinished = 0;
    BootMovie::RemoveFadeOut();
}

// The frame check once a blank, as the movie player calls it; the pads are
// set from frame `pressFrom`. Returns the frames checked until it asked to
// stop (or `length`).
int CheckFrames(MovieFrameCallback check, int length, int pressFrom, int pad, std::uint16_t buttons,
                std::vector<int>* alphas = nullptr) {
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    for (int frame = 0; frame < length; ++frame) {
        if (frame >= pressFrom) Pad(pad).m_Buttons = buttons;
        if (check(nullptr)) return frame;
        kvoWaitVBlank();
        if (alphas) alphas->push_back(static_cast<int>((kvoGsPrivRead(KVO_GS_PMODE) >> 8) & 0xFF));
    }
    return length;
}

TEST(BootScreens, AnyPadZeroButtonFadesTheMovieOutOver51Frames) {
    ClearPads();
    kvoGsPrivWrite(KVO_GS_PMODE, 1 | (1 << 5) | (0xFF << 8));
    std::vector<int> alphas;
    const int stoppedAt = CheckFrames(&BootMovie::FrameCheck, 1000, 10, 0, PAD_CROSS, &alphas);
    EXPECT_EQ(BootMovie::ms_SkipRequested, 1);
    // The picture fades on screen: full until the press, then falling to
    // black, never rising.
    ASSERT_GT(alphas.size(), 12u);
    EXPECT_EQ(alphas[5], 255);
    EXPECT_LT(alphas[10 + 25], 160);
    EXPECT_EQ(alphas.back(), 0);
    EXPECT_TRUE(std::is_sorted(alphas.rbegin(), alphas.rend()));
    // 51 blanks of fade after the press, then the check that sees it over.
    EXPECT_GE(stoppedAt, 10 + 51);
    EXPECT_LE(stoppedAt, 10 + 52);
    EXPECT_EQ(BootMovie::FadeValue(), 0);
    EXPECT_EQ(BootMovie::ms_QuitRequested, 0);
    BootMovie::RemoveFadeOut();
    EXPECT_FALSE(IsVBlankCallbackRegistered(1, &BootMovie::FadeOutVBlank));
}

TEST(BootScreens, StartWithSelectOnPadOneAsksToQuit) {
    ClearPads();
    // Pad 1 does not skip: the movie plays to its end.
    EXPECT_EQ(CheckFrames(&BootMovie::FrameCheck, 20, 5, 1, PAD_START | PAD_SELECT), 20);
    EXPECT_EQ(BootMovie::ms_QuitRequested, 1);
    EXPECT_FALSE(IsVBlankCallbackRegistered(1, &BootMovie::FadeOutVBlank));
    ClearPads();
}

TEST(BootScreens, TheTrailerCannotBeSkipped) {
    ClearPads();
    EXPECT_EQ(CheckFrames(&BootMovie::NoSkip, 30, 0, 0, PAD_CROSS), 30);
    EXPECT_EQ(BootMovie::ms_SkipRequested, 0);
    ClearPads();
}

TEST(BootScreens, SpecialMovieFiveAndAbovePlaysNothing) {
    gSpecialMovie = 7;
    volatile int done = 0;
    PlayBootMovie(&done);
    EXPECT_EQ(gSpecialMovie, 0);
    EXPECT_EQ(BootMovieFileName(7, 0, 0), nullptr);
}

TEST(BootScreens, MovieFilesByRequestVersionAndLanguage) {
    struct Case {
        int special, version, language;
        const char* file;
    } cases[] = {
        {0, 1, 0, "zurmov.pss"},   {0, 2, 0, "pavmov.pss"},   {0, 3, 0, "qevmov.pss"},   {0, 8, 0, "hokmov.pss"},
        {0, 10, 0, "kobjmov.pss"}, {0, 0, 3, "dummov.pss"},   {0, 0, 102, "givmov.pss"}, {0, 0, 0, "kobmov.pss"},
        {1, 1, 0, "zurcred.pss"},  {1, 8, 0, "hokcred.pss"},  {1, 4, 0, "kobcred.pss"},  {2, 1, 0, "quellan1.pss"},
        {3, 0, 0, "quellan2.pss"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(BootMovieFileName(c.special, c.version, c.language), c.file) << c.special << " " << c.version;
}

TEST(BootScreens, PictureNamesByVersionAndVersionOnesClockPick) {
    // A pack without the pictures, whatever an earlier test mounted: each
    // picture's name shows in the message that it cannot be read.
    testsupport::TestPack pack({{"screens/none.txt", ""}});
    ASSERT_TRUE(pack.Mounted());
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
