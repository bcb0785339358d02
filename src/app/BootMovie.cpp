/*
 * Picks a boot movie's file and plays it with a skip that fades out. PlayBootMovie clears the skip
 * and fade flags, hands the movie player a frame check and raises the caller's done flag once the
 * player returns. FrameCheck polls the pads and, on a button, puts FadeOutVBlank on vertical-blank
 * list 1. That call-back lowers the fader and sets ms_FadeOutFinished, which FrameCheck returns to
 * the player as its signal to stop.
 */
#include "app/BootMovie.h"

#include "app/BootScreens.h"
#include "app/MoviePlayer.h"
#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "foundation/VBlank.h"
#include "gamedata/X5GameSettings.h"
#include "platform/gs/Gs.h"

#include <string>

int gSpecialMovie = 0;

volatile int BootMovie::ms_SkipRequested = 0;
volatile int BootMovie::ms_FadeOutFinished = 0;

namespace {

constexpr int kSpecialNone = 5;
constexpr int kSpecialTrailer = 4;

// The fade-out's fader: from 0xFF000 down to 0 in steps of 20,480, 51
// vertical blanks.
constexpr int kFadeStart = 0xFF000;
constexpr int kFadeStep = -20480;
int s_FadeValue = kFadeStart;
// The movie's display mode without its alpha: circuit 1 on, the fixed alpha
// of bits 8-15 used.
constexpr std::uint64_t kMovieDisplayMode = 1 | (1 << 5);

// With `all` set, the whole mask must be held; otherwise one of its buttons is enough. A pad
// without a device counts as nothing held.
bool ButtonsDown(int pad, std::uint16_t mask, bool all) {
    const LocalPadDevice* device = gController[pad];
    if (!device) return false;
    const std::uint16_t held = device->m_Buttons & mask;
    return all ? held == mask : held != 0;
}

}  // namespace

const char* BootMovieFileName(int specialMovie, int gameVersion, int language) {
    switch (specialMovie) {
    case 0:
        switch (gameVersion) {
        case 1: return "zurmov.pss";
        case 2: return "pavmov.pss";
        case 3: return "qevmov.pss";
        case 8: return "hokmov.pss";
        case 9:
        case 10: return "kobjmov.pss";
        default:
            if (language == 3) return "dummov.pss";
            if (language == 102) return "givmov.pss";
            return "kobmov.pss";
        }
    case 1:
        if (gameVersion == 1) return "zurcred.pss";
        if (gameVersion == 8) return "hokcred.pss";
        return "kobcred.pss";
    case 2: return "quellan1.pss";
    case 3: return "quellan2.pss";
    case kSpecialTrailer: return "kobtrail.pss";
    default: return nullptr;
    }
}

int BootMovie::FrameCheck(MovieReadRing*) {
    UpdateAllControllers();
    // The registration marks a fade already started: without this test a button held over several
    // frames would put the fader back to full each time. The call-back stays on the list after the
    // fade ends, until RemoveFadeOut takes it off.
    if (ButtonsDown(0, 0xFFFF, false) && !IsVBlankCallbackRegistered(1, &BootMovie::FadeOutVBlank)) {
        // The fader and its flag are set before the call-back is added, because the next vertical
        // blank may already run it.
        s_FadeValue = kFadeStart;
        ms_FadeOutFinished = 0;
        AddVBlankCallback(1, &BootMovie::FadeOutVBlank);
        ms_SkipRequested = 1;
        MoviePlayer::ms_SkipRequested = 1;
    }
    for (int pad = 0; pad < 2; ++pad) {
        if (ButtonsDown(pad, PAD_START | PAD_SELECT, true)) ms_QuitRequested = 1;
    }
    return ms_FadeOutFinished;
}

int BootMovie::NoSkip(MovieReadRing*) { return 0; }

int BootMovie::FadeOutVBlank(int) {
    if (ms_FadeOutFinished) return 0;
    // The first blank gives 1,044,480 - 20,480 = 1,024,000, which shifted right by 12 is alpha
    // 250; each later blank lowers it by 5.
    s_FadeValue += kFadeStep;
    if (s_FadeValue <= 0) {
        s_FadeValue = 0;
        ms_FadeOutFinished = 1;
    }
    // The fade shows on the movie's own display (720 wide from the movie
    // player's buffer): circuit 1 over black with the fader's level as its
    // blend alpha.
    kvoGsPrivWrite(KVO_GS_PMODE, kMovieDisplayMode | (std::uint64_t(s_FadeValue >> 12) << 8));
    return 0;
}

int BootMovie::FadeValue() { return s_FadeValue; }

void PlayBootMovie(volatile int* doneFlag) {
    const int special = gSpecialMovie;
    const char* file = BootMovieFileName(special, X5GameSettings::m_GameVersion, X5GameSettings::GetLanguage());
    // A negative choice has no file name either, so it also ends here.
    if (special >= kSpecialNone || !file) {
        gSpecialMovie = 0;
        // The caller waits on the flag; nothing to play is done at once.
        if (doneFlag) *doneFlag = 1;
        return;
    }
    BootMovie::ms_FadeOutFinished = 0;
    BootMovie::ms_SkipRequested = 0;
    MoviePlayer::ms_SkipRequested = 0;
    // The ";1" is the file version that ISO 9660 disc names carry.
    const std::string path = std::string("cdrom0:\\KOBROOT\\") + file + ";1";
    PlayMovie(path.c_str(), special == kSpecialTrailer ? &BootMovie::NoSkip : &BootMovie::FrameCheck);
    MoviePlayer::ms_SkipRequested = 0;
    gSpecialMovie = 0;
    if (doneFlag) *doneFlag = 1;
}

void BootMovie::RemoveFadeOut() {
    if (IsVBlankCallbackRegistered(1, &BootMovie::FadeOutVBlank)) RemoveVBlankCallback(1, &BootMovie::FadeOutVBlank);
}
