#include "app/BootScreens.h"

#include "platform/kernel/Kernel.h"

volatile int BootMovie::ms_QuitRequested = 0;

namespace {

long s_OffsetX = 0;
long s_OffsetY = 0;

// The screen on show: its done flag, its call-back and the blanks it has seen.
volatile int* s_pDoneFlag = nullptr;
int (*s_pVBlank)(int) = nullptr;
int s_Blanks = 0;

void Start(volatile int* doneFlag, int (*vblank)(int)) {
    *doneFlag = 0;
    s_pDoneFlag = doneFlag;
    s_Blanks = 0;
    s_pVBlank = vblank;
}

int CountBlank() {
    if (!s_pDoneFlag || *s_pDoneFlag) return 0;
    if (++s_Blanks >= kBootScreenBlanks) {
        *s_pDoneFlag = 1;
        s_pDoneFlag = nullptr;
    }
    return 0;
}

}  // namespace

void SetDisplayOffset(long x, long y) {
    s_OffsetX = x;
    s_OffsetY = y;
}

void IntroScreen::Show(volatile int* doneFlag) { Start(doneFlag, &IntroScreen::VBlank); }
int IntroScreen::VBlank(int) { return CountBlank(); }

void TitleScreen::Show(volatile int* doneFlag) { Start(doneFlag, &TitleScreen::VBlank); }
int TitleScreen::VBlank(int) { return CountBlank(); }
void TitleScreen::Remove() {
    if (s_pVBlank == &TitleScreen::VBlank) s_pVBlank = nullptr;
}

void FeaturesScreen::Show(volatile int* doneFlag) { Start(doneFlag, &TitleScreen::VBlank); }

void WaitForBootScreen(volatile int* doneFlag) {
    while (!*doneFlag) {
        kvoWaitVBlank();
        if (s_pVBlank) s_pVBlank(KVO_INTC_VBLANK_END);
    }
}
