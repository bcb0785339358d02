// The full-screen movie player: plays one ".pss" program stream (MPEG-2
// video and a sound stream) from the disc or a host file, blocking the
// caller until the movie ends or its frame call-back asks it to stop. It
// runs outside the renderer's frame loop and owns the display while it plays.
#pragma once

#include <cstdint>
#include <string>

namespace Sound {
class Interface;
}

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
// host file name) on a 512-line display at its own size, holding the whole
// scratchpad while it plays. Returns 1 when it played to its end or was
// stopped, 0 when the file did not open.
int PlayMovie(const char* path, MovieFrameCallback frameCallback);

// The movie file: a disc file ("cdrom0:" device) or a host file.
namespace MovieStream {
// The name the file is opened by: on the disc the file part has '/' turned
// into a backslash, is upper-cased and gets ";1" unless it holds a ';'; any other
// device keeps its text; no device reads from "host0". False for no file.
bool FormPath(const char* path, std::string* name, bool* disc);
// The open file: {kind (1 disc, 0 host file), size in bytes, the disc
// file's first sector, host file handle, IOP sector buffer}.
struct File {
    int kind = 0;
    std::uint32_t size = 0;
    std::uint32_t lsn = 0;
    int fd = -1;
    void* iopBuffer = nullptr;
};
// Opens the file: a disc file streams from its first sector through an IOP
// buffer of 80 sectors in 5 banks. False when it is not there.
bool Open(const char* path, File* file);
// Reads up to bytes: the disc reads whole 2,048-byte sectors (bytes rounded
// up; buffer must hold them). The bytes read, <= 0 at the end.
int Read(File* file, void* buffer, std::uint32_t bytes);
void Close(File* file);
}  // namespace MovieStream

namespace MoviePlayer {
// The display around a movie: blanked (display mode 0xA0), the graphics
// reset for interlaced PAL in frame mode (flag 1) or field mode (0), five
// vertical syncs, then display mode 0xA1.
void SetGraphicsMode(int flag);
// Plays the movie: opens it (up to 11 attempts), fills the picture ring,
// shows two fields a picture from vertical-blank list 0 and plays its sound
// until the stream ends or frameCallback asks to stop. displayMode 1 shows
// it on a 512-line display, 0 on 480 lines. The aspect settings (0, 1) show
// the picture 480 wide (640 / width x 0.75 of its width), (1, 0) at 0.75 of
// the display's lines; any others at its own size. Pictures are centred on
// the 720-wide display. 0 when the file did not open.
int Run(const char* path, int displayMode, int aspectA, int aspectB, MovieFrameCallback frameCallback);
// Pictures the playing (or last played) movie has decoded.
int PicturesDecoded();
// The movie's master volume (0x3FFF scale): the menu music fader's level
// when the sound system has that fader, full without faders, 0 (silence)
// without a sound system.
std::int32_t StartVolume(const Sound::Interface* sound);
// Set while a skip fades the movie out: the read loop ramps the sound down.
extern volatile int ms_SkipRequested;
}  // namespace MoviePlayer
