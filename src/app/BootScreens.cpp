#include "app/BootScreens.h"

#include "foundation/Clock.h"
#include "foundation/CrashScreen.h"
#include "foundation/MathUtil.h"
#include "foundation/MemPool.h"
#include "foundation/VBlank.h"
#include "gamedata/Languages.h"
#include "gamedata/X5GameSettings.h"
#include "platform/gs/Gs.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DmaStream.h"
#include "render/frame/View.h"
#include "render/images/BitMap.h"

#include <cstdio>
#include <string>

volatile int BootMovie::ms_QuitRequested = 0;

const IntroPage kIntroPageTable[kIntroPages] = {{225, 226}, {265, 123}, {318, 97}};

namespace {

constexpr std::int32_t kFull = 255 * 4096;
constexpr std::uint64_t kDisplayModeBoot = 0xE7;

long s_OffsetX = 0;
long s_OffsetY = 0;

// The three display states, set up once as the boot screens expect them.
struct Displays {
    FadeInEnvironment fadeIn;
    FadeOutEnvironment fadeOut;
    FadeInOutEnvironment intro;
    Displays() {
        fadeIn.m_Step = 4096, fadeIn.m_Start = 0, fadeIn.m_End = kFull;
        fadeOut.m_Step = -4096, fadeOut.m_Start = kFull, fadeOut.m_End = 0;
        intro.m_Step = 4096, intro.m_Start = 0, intro.m_End = 0, intro.m_Peak = kFull;
        fadeIn.ResetFade();
        fadeOut.ResetFade();
        intro.ResetFade();
    }
};
Displays& D() {
    static Displays s_Displays;
    return s_Displays;
}

// The picture on show (its texels stay in main memory until the next one),
// the intro's page and the flags the call-backs set. Written by the main
// thread before a call-back is added, then only by the call-back.
BitMap* s_pPicture = nullptr;
int s_IntroPage = 0;
int s_IntroBase = 0;
volatile int* s_pIntroDone = nullptr;
volatile int* s_pTitleDone = nullptr;

// Loads a ".pim" picture and copies it to video memory at address 0 in its
// own format (buffer width = width / 64). False when it cannot be read.
bool UploadPicture(const char* name) {
    // Whatever shows video memory's first pages now would show the new
    // picture at once: the display goes black first (blend alpha 0).
    kvoGsPrivWrite(KVO_GS_PMODE, kDisplayModeBoot);
    if (!s_pPicture) s_pPicture = new BitMap();
    if (!s_pPicture->InitPim(name)) {
        kvoPrintf("Boot screen: the picture %s cannot be read\n", name);
        return false;
    }
    const BitMap& image = *s_pPicture;
    constexpr std::uint32_t kPacketBytes = 4096;
    auto* packet = static_cast<std::uint8_t*>(Malloc(kPacketBytes));
    if (!packet) return false;
    DmaStream stream;
    stream.Open(packet, kPacketBytes, nullptr);
    AddImageUpload(stream, image.m_pTexels, image.m_TexelSize, image.m_Width, image.m_Height, 0, image.m_PixelFormat,
                   0, true);
    const std::uint32_t chain = stream.CloseWithEndTag();
    if (!stream.Overflowed()) SendChainOnVif1(chain);
    WaitForGraphicsDma();
    Free(packet);
    return true;
}

int PixelFormat() { return s_pPicture ? s_pPicture->m_PixelFormat : 0; }

// A picture of the screen's width and height shown from buffer line `line`
// at (x, y) plus the display offset.
void PointAt(DisplayEnvironment& display, int width, int height, int line, int x, int y) {
    display.SetFrameBuffer(0, PixelFormat(), 0, line, width, height);
    display.SetPosition(static_cast<int>(x + s_OffsetX), static_cast<int>(y + s_OffsetY));
}

const Language* CurrentLanguage() {
    return Languages::Instance().GetLanguage(static_cast<char>(X5GameSettings::GetLanguage()));
}
std::string LanguageLabel() {
    const Language* language = CurrentLanguage();
    return language ? language->TextLabel() : "english";
}

// The title and features pictures' text by game version.
std::string PictureText() {
    switch (X5GameSettings::m_GameVersion) {
    case 1: return "zur";
    case 2: return "aus";
    case 3: return "nalt_" + LanguageLabel();
    case 4: return "irish";
    default: return LanguageLabel();
    }
}

// Shows a 512 x 512 picture: one second of black, then a fade in through
// the fade-in display (the fade-out display set to fade it away later).
void ShowStill(const std::string& name, volatile int* doneFlag) {
    UploadPicture(name.c_str());
    const int width = s_pPicture && s_pPicture->m_Width ? s_pPicture->m_Width : 512;
    const int height = s_pPicture && s_pPicture->m_Height ? s_pPicture->m_Height : 512;
    PointAt(D().fadeIn, width, height, 0, 0, 0);
    PointAt(D().fadeOut, width, height, 0, 0, 0);
    D().fadeIn.m_Step = 20480;
    D().fadeIn.m_Start = -5 * FramesPerSecond * 4096;
    D().fadeIn.m_End = kFull;
    D().fadeIn.ResetFade();
    D().fadeOut.m_Start = kFull;
    D().fadeOut.m_Step = -51200;
    D().fadeOut.m_End = 0;
    D().fadeOut.ResetFade();
    *doneFlag = 0;
    s_pTitleDone = doneFlag;
    if (!IsVBlankCallbackRegistered(1, &TitleScreen::VBlank)) AddVBlankCallback(1, &TitleScreen::VBlank);
}

}  // namespace

FadeInEnvironment& BootFadeInDisplay() { return D().fadeIn; }
FadeOutEnvironment& BootFadeOutDisplay() { return D().fadeOut; }
FadeInOutEnvironment& BootIntroDisplay() { return D().intro; }

void SetDisplayOffset(long x, long y) {
    s_OffsetX = x;
    s_OffsetY = y;
}

// ------------------------------------------------------------ intro pages

void IntroScreen::Show(volatile int* doneFlag) {
    const std::string label = LanguageLabel();
    const std::string name = X5GameSettings::m_GameVersion == 8
                                 ? std::string("screens/intro_pal_") +
                                       (label == "english" ? "american.pim" : "hok_" + label + ".pim")
                                 : "screens/intro_pal_" + label + ".pim";
    UploadPicture(name.c_str());
    WaitGraphicsIdle();
    s_IntroPage = 0;
    s_IntroBase = 0;
    const IntroPage& page = kIntroPageTable[0];
    const int width = s_pPicture && s_pPicture->m_Width ? s_pPicture->m_Width : kIntroWidth;
    PointAt(D().intro, kIntroWidth, page.height, 0, (kIntroWidth - width) / 2, page.position);
    kvoGsPrivWrite(KVO_GS_PMODE, kDisplayModeBoot);
    FadeInOutEnvironment& fader = D().intro;
    fader.m_Step = 5 * 4096;
    fader.m_Start = 0;
    fader.m_Current = 0;
    fader.m_Peak = (5 * FramesPerSecond + 255) * 4096;
    fader.m_End = -(FramesPerSecond / 2) * 5 * 4096;
    *doneFlag = 0;
    s_pIntroDone = doneFlag;
    if (!IsVBlankCallbackRegistered(1, &IntroScreen::VBlank)) AddVBlankCallback(1, &IntroScreen::VBlank);
}

int IntroScreen::VBlank(int) {
    if (!s_pIntroDone || *s_pIntroDone) return 0;
    if (D().intro.Apply()) return 0;
    if (++s_IntroPage >= kIntroPages) {
        *s_pIntroDone = 1;
        return 0;
    }
    s_IntroBase += kIntroPageTable[s_IntroPage - 1].height;
    const IntroPage& page = kIntroPageTable[s_IntroPage];
    const int width = s_pPicture && s_pPicture->m_Width ? s_pPicture->m_Width : kIntroWidth;
    PointAt(D().intro, kIntroWidth, page.height, s_IntroBase, (kIntroWidth - width) / 2, page.position);
    D().intro.ResetFade();
    D().intro.Apply();
    return 0;
}

void IntroScreen::Remove() {
    if (IsVBlankCallbackRegistered(1, &IntroScreen::VBlank)) RemoveVBlankCallback(1, &IntroScreen::VBlank);
}

int IntroScreen::Page() { return s_IntroPage; }

// ------------------------------------------------- title and features

void TitleScreen::Show(volatile int* doneFlag) {
    char name[64];
    if (X5GameSettings::m_GameVersion == 1) {
        MathUtil::SeedFromRealTimeClock();
        MathUtil::gLastSeed = MathUtil::gLastSeed * 1664525u + 1013904223u;
        std::snprintf(name, sizeof name, "\\screens\\X5_loading_zur_v%u.pim", MathUtil::gLastSeed % 3 + 1);
    } else {
        std::snprintf(name, sizeof name, "\\screens\\X5_loading_%s.pim", PictureText().c_str());
    }
    ShowStill(name, doneFlag);
}

int TitleScreen::VBlank(int) {
    if (!s_pTitleDone || *s_pTitleDone) return 0;
    if (!D().fadeIn.Apply()) *s_pTitleDone = 1;
    return 0;
}

void TitleScreen::Remove() {
    if (IsVBlankCallbackRegistered(1, &TitleScreen::VBlank)) RemoveVBlankCallback(1, &TitleScreen::VBlank);
}

void FeaturesScreen::Show(volatile int* doneFlag) {
    ShowStill("\\screens\\X5_features_" + PictureText() + ".pim", doneFlag);
}

void WaitForBootScreen(volatile int* doneFlag) {
    while (!*doneFlag) kvoWaitVBlank();
}
