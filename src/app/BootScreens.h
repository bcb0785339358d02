// The boot screens: the intro pages, the boot movie, the title (loading)
// picture and the features picture shown before the relaunch. Each picture
// is uploaded to video memory at address 0 in its own format and shown
// through one of three display states whose fade a call-back on
// vertical-blank list 1 steps; the renderer's frame loop is not running.
#pragma once

#include <cstdint>

class FadeInEnvironment;
class FadeOutEnvironment;
class FadeInOutEnvironment;

// Added to every display position of the boot screens.
void SetDisplayOffset(long x, long y);

// The three display states: the title and features pictures fade in through
// the first, movies (the skip fade) and pictures fade out through the
// second, the intro pages pulse through the third.
FadeInEnvironment& BootFadeInDisplay();
FadeOutEnvironment& BootFadeOutDisplay();
FadeInOutEnvironment& BootIntroDisplay();

// One page of the tall intro picture: its height in lines and its vertical
// display position.
struct IntroPage {
    int height;
    int position;
};
constexpr int kIntroPages = 3;
constexpr int kIntroWidth = 640;
extern const IntroPage kIntroPageTable[kIntroPages];

class IntroScreen {
public:
    // Uploads the intro picture, clears the flag and starts the pages on
    // vertical-blank list 1; returns at once.
    static void Show(volatile int* doneFlag);
    static int VBlank(int cause);
    // Takes the call-back off list 1 once the pages are over.
    static void Remove();
    // The page on show (0-2; 3 once the pages are over).
    static int Page();
};

class TitleScreen {
public:
    static void Show(volatile int* doneFlag);
    static int VBlank(int cause);
    static void Remove();
};

class FeaturesScreen {
public:
    // As the title screen, with the features picture.
    static void Show(volatile int* doneFlag);
};

struct MovieReadRing;

class BootMovie {
public:
    // Removes the movie's fade-out call-back when it is there.
    static void RemoveFadeOut();
    // The movie player's frame check: reads the pads; any pad-0 button
    // starts the fade-out (51 blanks), START with SELECT on pad 0 or 1 asks
    // to quit. Non-zero once the fade-out has finished (the movie stops).
    static int FrameCheck(MovieReadRing* readRing);
    // The trailer's frame check: never stops it.
    static int NoSkip(MovieReadRing* readRing);
    // Vertical-blank list 1 while the fade-out runs.
    static int FadeOutVBlank(int cause);
    // The fade-out's fader value (0xFF000 down to 0).
    static int FadeValue();
    // Set when a skip started the fade-out (read by the main loop).
    static volatile int ms_SkipRequested;
    static volatile int ms_FadeOutFinished;
    // Set when Start and Select were held together on pad 0 or 1 while a
    // boot movie played.
    static volatile int ms_QuitRequested;
};

// Spins until the screen's call-back sets its done flag, one vertical blank
// at a time (a headless run steps the blanks from here).
void WaitForBootScreen(volatile int* doneFlag);
