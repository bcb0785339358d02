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

// Which movie the next boot-movie call plays: 0 the game version's intro
// movie, 1 the credits, 2 and 3 the player movies, 4 the trailer, 5 and
// above nothing. Set back to 0 after each call.
extern int gSpecialMovie;

// The movie player's frame call-back: non-zero stops the movie.
using MovieFrameCallback = int (*)(void* readRing);
// The movie player, filled in by its owner; while it is empty a boot movie
// plays nothing.
extern void (*gMoviePlayer)(const char* path, MovieFrameCallback frameCallback);

// The disc path of the movie a `gSpecialMovie` value and the game version
// pick (empty for 5 and above): "cdrom0:\KOBROOT\<file>;1".
const char* BootMoviePath(int special, char* out, int size);

// Plays the movie `gSpecialMovie` asks for, then sets the flag.
void PlayBootMovie(volatile int* doneFlag);

class BootMovie {
public:
    // Once a movie frame: reads the pads; any pad-0 button starts the skip
    // fade, Start with Select on pad 0 or 1 asks to quit. Non-zero once the
    // skip fade is over.
    static int FrameCheck(void* readRing);
    // The trailer plays to its end.
    static int NoSkip(void* readRing);
    static int FadeOutVBlank(int cause);
    // Removes the movie's fade-out call-back when it is there.
    static void RemoveFadeOut();
    // Set when Start and Select were held together on pad 0 or 1 while a
    // boot movie played.
    static volatile int ms_QuitRequested;
    // Set when a pad-0 button asked to skip (one for the main loop, one for
    // the movie player).
    static volatile int ms_SkipRequested;
    static volatile int ms_PlayerSkipRequested;
    // Set when the skip fade has finished.
    static volatile int ms_FadeOutFinished;
};

// Spins until the screen's call-back sets its done flag, one vertical blank
// at a time (a headless run steps the blanks from here).
void WaitForBootScreen(volatile int* doneFlag);
