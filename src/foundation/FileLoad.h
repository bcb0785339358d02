// Whole-file loading over the pack file system.
//
// Blocks are made with MemAlign (alignment 64) and padded to a multiple of
// 64 bytes; the caller owns them and releases them with Free. A file that is
// missing, or whose read fails, gives an empty block and a size of 0 (never
// a block of unread bytes).
#pragma once

#include <cstddef>
#include <cstdint>

// Loads the whole file into a new block (the tag is not read; callers pass
// null). A size the directory claims beyond the pack's length is refused
// (debug line, empty block); when the heap cannot make the block the
// answer is still an empty block, never null unless even that fails. The size form stores the file's size (before rounding); a file of
// the override list is returned as stored, not copied.
void* LoadFile_func(const char* tag, const char* name);
void* LoadFile_func(const char* tag, const char* name, std::uint32_t* size);
// Loads the whole file into the caller's buffer (16-byte aligned, large
// enough); returns the file size, 0 when missing or unread.
std::uint32_t LoadFile_func(const char* tag, const char* name, void* buffer);

// Starts a load: stores the file size rounded up to 64 through size; with
// allocate set, makes a block of that size and stores it through buffer;
// queues the read and returns its handle. -8 (PACK_NOT_FOUND) when the file
// is not in the pack, PACK_BAD_SIZE when the directory gives it more bytes
// than the pack holds (size 0; with allocate, *buffer is then an empty block
// in both cases); LOAD_NO_MEMORY when the block cannot be made, another
// negative code when the read cannot be queued (with allocate, *buffer is
// then null). A caller's buffer of null counts as misaligned (-5).
constexpr int LOAD_NO_MEMORY = -9;
int LoadFileAsyncStart(const char* tag, const char* name, std::uint32_t* size, void** buffer, bool allocate);
// 1 when the read has finished, 0 while it runs, -1 when it failed; stores
// the bytes arrived so far through result when given.
int LoadFileAsyncPoll(int handle, std::uint32_t* result);

// 1 when the file is in the override list or the pack, else 0. A name
// ending in ".xml" (any case) is tested under its ".cml" name, as the XML
// reader loads it.
int Exists(const char* name);
// The file's size (0 when missing).
std::uint32_t GetFileSize(const char* name);
// Copies the part after the last backslash or slash of path into out (at
// most outSize - 1 characters and a NUL); nothing when that part is empty.
void CopyFileNamePart(const char* path, char* out, std::size_t outSize);

// The in-memory file override list is consulted only while its switch is on;
// the switch is off and nothing fills the list.
bool IsFileOverrideEnabled();
