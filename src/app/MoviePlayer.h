// The full-screen movie player: plays one ".pss" program stream (MPEG-2
// video and a sound stream) from the disc or a host file, blocking the
// caller until the movie ends or its frame call-back asks it to stop. It
// runs outside the renderer's frame loop and owns the display while it plays.
#pragma once

#include <cstdint>

// The read ring: 327,680 bytes of file data followed by its counters.
struct MovieReadRing {
    static constexpr std::uint32_t kSize = 0x50000;
    std::uint8_t m_Data[kSize];
    std::uint32_t m_ReadPosition = 0;
    std::uint32_t m_Filled = 0;
    std::uint32_t m_Size = kSize;
};

// Called once per read-loop pass once more than 6 pictures are decoded; a
// non-zero result stops the movie.
using MovieFrameCallback = int (*)(MovieReadRing* readRing);

// Plays the movie at path ("cdrom0:\DIR\FILE.PSS;1", "host0:file" or a bare
// host file name). Returns 1 when it played to its end or was stopped, 0
// when the file did not open.
int PlayMovie(const char* path, MovieFrameCallback frameCallback);

namespace MoviePlayer {
// Set while a skip fades the movie out: the read loop ramps the sound down.
extern volatile int ms_SkipRequested;
}  // namespace MoviePlayer
