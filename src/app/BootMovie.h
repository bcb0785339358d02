// The boot movie: which movie file the start-up and the application play,
// and the call that plays it with the pads' skip and quit checks.
#pragma once

// Which movie the next PlayBootMovie plays: 0 the game version's intro
// movie, 1 the credits, 2 and 3 the player movies, 4 the trailer; 5 and
// above nothing. Set back to 0 after each call.
extern int gSpecialMovie;

// The movie's file name under KOBROOT for the special-movie choice, game
// version and language code (null for 5 and above).
const char* BootMovieFileName(int specialMovie, int gameVersion, int language);

// Plays the chosen movie from the disc, then sets *doneFlag to 1.
void PlayBootMovie(volatile int* doneFlag);
