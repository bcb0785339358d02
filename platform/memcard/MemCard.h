// Host stand-in for the memory card: the card is a folder (the host's
// --memcard setting) and a saved file is a file below it, named by a path
// relative to the card ("GAMEDATA/PROFILE.BIN"). A name that would leave the
// folder is refused. Writing goes through a temporary file that replaces the
// saved one only when complete, so a failed save leaves the old one intact.
#pragma once

#include <cstddef>

enum : int {
    KVO_MC_OK = 0,
    KVO_MC_NO_CARD = -1,    // no card folder is set, or it cannot be made
    KVO_MC_BAD_NAME = -2,   // the name leaves the card or is empty
    KVO_MC_NO_FILE = -3,    // nothing saved under the name
    KVO_MC_TOO_LARGE = -4,  // the file is larger than the buffer
    KVO_MC_IO_ERROR = -5,
};

// Writes size bytes as the file name (making its folders). KVO_MC_OK or an
// error code.
int kvoMcWriteFile(const char* name, const void* data, std::size_t size);
// Reads the whole file into buffer (capacity bytes); the bytes read, or an
// error code (KVO_MC_TOO_LARGE when the file does not fit: nothing is
// read then).
long kvoMcReadFile(const char* name, void* buffer, std::size_t capacity);
// Removes the file; KVO_MC_OK also when there was none.
int kvoMcDeleteFile(const char* name);
