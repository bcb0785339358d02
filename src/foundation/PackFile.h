// The pack file system, main processor's side: starts the IOP with its
// modules, reads the main pack's directory, looks names up in it, and keeps
// a queue of up to 64 asynchronous reads that the IOP's pack module serves.
//
// Names are pack names: any case, either slash, with or without a device
// prefix ("A/B.XML", "\a\b.xml" and "cdrom0:a\b.xml" are one file).
//
// Where the console's code would wait for ever (a module that will not
// load, a pack that cannot be read) this one gives up after a bounded number
// of tries with a message on the debug channel and reports the failure.
#pragma once

#include <cstdint>
#include <string>

// Media values: 0 and 1 the development host, 2 a CD, 3 a DVD.
enum : int { PACK_MEDIA_HOST = 0, PACK_MEDIA_CD = 2, PACK_MEDIA_DVD = 3 };

// PackLookup modes.
enum : int { PACK_FIND = 0, PACK_SIZE = 1, PACK_EXISTS = 2, PACK_POSITION = 3 };

// Results of PackQueueRead and friends (handles are 64 and above). A
// position above the largest is not refused: such a read goes by name.
enum : int {
    PACK_QUEUE_FULL = -2,
    PACK_BAD_SIZE = -4,
    PACK_BAD_ALIGNMENT = -5,
    PACK_BAD_HANDLE = -5,
    PACK_NAME_TOO_LONG = -6,
    PACK_NOT_MOUNTED = -7,     // not mounted, or no pack module to send to
    PACK_NOT_FOUND = -8,
};

using PackModuleLoader = int (*)();
using PackReadCallback = void (*)(void* destination, std::uint32_t size, void* argument);
using PackErrorFunction = void (*)(int event);

// Reboots the IOP with the replacement image (when given), loads the base
// modules, starts the call-back thread, loads and binds the pack module,
// loads the stream modules and tells the module the media. 0 on success, -1
// when a step failed after its tries.
int InitPackFileSystem(int iopMedium, int eeMedium, const char* replacementImage,
                       PackModuleLoader loadBaseModules, PackModuleLoader loadStreamModules);
// Opens the main pack and reads its directory; the file system is mounted
// afterwards. 0 on success; -1 when the pack cannot be read or its
// directory does not hold together (the file system is then unmounted).
int OpenPackFile(const char* path);
// Names the pack the IOP reads for itself. 0, or -1 for a path too long.
int SetIopPackFile(const char* path);
// The path last given to SetIopPackFile ("" before any).
const char* GetIopPackFile();
// True once OpenPackFile succeeded.
bool PackIsMounted();
// The largest size a file of the open pack can have: the pack's own length
// (as far as one read reaches); 0 when no pack is open.
std::uint32_t PackLargestFileSize();

// Looks a name up: mode PACK_FIND fills the current lookup and returns the
// position (0 when missing), PACK_SIZE the size rounded up to granularity
// (1 when 0 or less), PACK_EXISTS 1 or 0, PACK_POSITION the position only.
std::uint32_t PackLookup(const char* name, int mode, int granularity = 1);
std::uint32_t PackFindFile(const char* name);
std::uint32_t PackGetFileSize(const char* name, int granularity);
std::uint32_t PackGetFilePosition(const char* name);

// Queues a read of size bytes into destination (16-byte aligned): by
// position (a positive position when the pack allows positions, or -p for
// position p), else by name. Returns a handle (64 and above) or one of the
// negative codes. The call-back runs on the pack call-back thread, or in
// whichever pack call finds the read finished, with size 0 when the read
// failed.
int PackQueueRead(int position, std::uint32_t size, void* destination, const char* name, int priority,
                  PackReadCallback callBack, void* argument, std::uint32_t checksum);
// Looks the name up and queues the whole file; PACK_NOT_FOUND when missing.
int PackReadFileAsync(const char* name, void* destination);
// A read for movie and image streaming: priority 255, no call-back.
int PackReadIPU(const char* name, int position, std::uint32_t size, void* destination);
// 0 when the read has finished, -1 while it is pending, a negative status
// when it failed: -2 no such file, -3 a read error or a checksum that still
// did not match after kPackChecksumTries reads, -4 a request the module
// refused (reported once: the handle counts as finished afterwards);
// PACK_BAD_HANDLE for a handle never issued. result (when given) receives
// the bytes that have arrived.
int PackPollRead(int handle, std::uint32_t* result);
// 1 when not mounted; with peek, whether any read is pending; otherwise
// waits until none is and returns 0.
int PackWaitAll(int peek);
// The stepped vertical blank's hook (headless runs): every pending read
// ends before the blank, so that a polled load ends on the same frame in
// every run.
void PackFinishPendingReads();
// 1 when not mounted or while any read is pending; -1 once for each
// streaming read that failed; else 0.
int PackSyncIPU(int ignored);
void SetPackErrorCallback(PackErrorFunction function);
// The default error function: prints the event on the debug channel.
void PackErrorCallback(int event);

// The path form the IOP opens: "cdrom0:\KOBROOT\NAME;1" on disc,
// "host0:\KOBROOT\..." on the development host.
std::string PackResolvePath(const char* name, bool onDisc);
// Finishes the reads the IOP has completed: tails, checksums, call-backs.
void PackProcessCompletions();
// The pack call-back thread: serves the IOP module's calls.
void PackCallbackThreadMain(void* arg);

// Tries at a checksum mismatch before the read fails.
constexpr int kPackChecksumTries = 3;
