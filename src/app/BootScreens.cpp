#include "app/BootScreens.h"

#include "foundation/VBlank.h"
#include "platform/kernel/Kernel.h"

volatile int BootMovie::ms_QuitRequested = 0;

namespace {

long s_OffsetX = 0;
long s_OffsetY = 0;

// The screen on show: its done flag and the blanks it has seen. Written by
// the main thread before the screen's call-back is added, then only by the
// call-back.
volatile int* s_pDoneFlag = nullptr;
int s_Blanks = 0;

void Start(volatile int* doneFlag, VBlankCallback vblank) {
    *doneFlag = 0;
    s_pDoneFlag = doneFlag;
    s_Blanks = 0;
    // The features screen reuses the title's call-back; never add it twice.
    if (!IsVBlankCallbackRegistered(1, vblank)) AddVBlankCallback(1, vblank);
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
void IntroScreen::Remove() {
    if (IsVBlankCallbackRegistered(1, &IntroScreen::VBlank)) RemoveVBlankCallback(1, &IntroScreen::VBlank);
}

void TitleScreen::Show(volatile int* doneFlag) { Start(doneFlag, &TitleScreen::VBlank); }
int TitleScreen::VBlank(int) { return CountBlank(); }
void TitleScreen::Remove() {
    if (IsVBlankCallbackRegistered(1, &TitleScreen::VBlank)) RemoveVBlankCallback(1, &TitleScreen::VBlank);
}

void FeaturesScreen::Show(volatile int* doneFlag) { Start(doneFlag, &TitleScreen::VBlank); }

void WaitForBootScreen(volatile int* doneFlag) {
    while (!*doneFlag) kvoWaitVBlank();
}
