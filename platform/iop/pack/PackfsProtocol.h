// The protocol between the game's pack file system (the main processor's
// side) and the pack module on the IOP (PACKFS.IRX), both served over RPC
// id 0x791.
//
// On the console the request carries 32-bit addresses; the in-process IOP
// gets host pointers instead, in the same order of fields.
#pragma once

#include <atomic>
#include <cstdint>

constexpr unsigned kPackfsRpcId = 0x791;

// Functions of the IOP module's server.
enum : int {
    PACKFS_QUEUE_READ = 0,   // a PackfsRequest, sent without waiting
    PACKFS_SET_MEDIA = 2,    // two 32-bit flags: IOP pack on disc, main pack on disc
    PACKFS_SET_IOP_PACK = 3, // the IOP pack's path, NUL-terminated, 96 bytes
    PACKFS_SET_MAIN_PACK = 4 // the main pack's path, NUL-terminated, 96 bytes
};

// Functions of the main processor's server (the pack call-back thread).
enum : int {
    PACKFS_EE_READS_FINISHED = 0,  // process the finished reads
    PACKFS_EE_DISC_EVENT_FIRST = 1,  // 1 to 5: a disc event, passed on as its number
    PACKFS_EE_DISC_EVENT_LAST = 5,
    PACKFS_EE_NOTHING = 6,
    PACKFS_EE_KEEP_WORD = 7,
    PACKFS_EE_REPLY_WORD = 8,
    PACKFS_EE_KEEP_REPLY_WORD = 9,
};

enum : int {
    PACKFS_DISC_READ_FAILURE = 1,
    PACKFS_DISC_TRAY_OPEN = 2,
    PACKFS_DISC_TRAY_CLOSED = 3,
    PACKFS_DISC_WRONG_DISC = 4,
    PACKFS_DISC_READ_RESTORED = 5,
};

constexpr std::uint32_t kPackfsPathSize = 96;
constexpr std::uint32_t kPackfsNameSize = 95;  // at most 94 characters and the NUL
constexpr std::uint32_t kPackfsTailSize = 64;

// Read status, written by the module.
enum : std::int32_t {
    PACKFS_STATUS_DONE = 0,
    PACKFS_STATUS_PENDING = -1,
    PACKFS_STATUS_NOT_FOUND = -2,   // no such file, or the pack cannot be opened
    PACKFS_STATUS_READ_ERROR = -3,  // the medium gave fewer bytes than asked
    PACKFS_STATUS_BAD_REQUEST = -4, // no destination, or a size of 0
    PACKFS_STATUS_FREE = -5,
};

// A slot's status record. The module copies the read's last (size mod 64)
// bytes here instead of into the destination; the result word counts the
// bytes that have reached the destination while the read runs, and is the
// whole size once the status is 0. The status is written last (release), so
// a reader that sees it (acquire) also sees the data. Once it is written the
// module signals the record's wake semaphore (a kernel semaphore the main
// processor's side waits on; -1 for none).
struct PackfsStatus {
    std::uint8_t tail[kPackfsTailSize];
    std::atomic<std::uint32_t> tailLength{0};
    std::atomic<std::int32_t> status{PACKFS_STATUS_FREE};
    std::atomic<std::uint32_t> result{0};
    std::atomic<int> wakeSema{-1};
};

// A read request: the part of a request slot that is sent to the module.
// Positions count 2,048-byte sectors of the main pack; -1 reads by name.
struct PackfsRequest {
    char name[kPackfsNameSize];
    std::uint8_t priority;
    PackfsStatus* status;
    std::int32_t position;
    std::uint32_t size;
    void* destination;
};
