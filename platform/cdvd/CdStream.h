// Host stand-in for the disc library's file search and streaming calls,
// over the disc folder. A found file gets a first sector number of its own
// (the folder has no sectors); streaming from it reads the host file in
// 2,048-byte sectors, the last one padded with zeros.
#pragma once

#include <cstdint>

constexpr std::uint32_t kKvoCdSectorBytes = 2048;

struct KvoCdFile {
    std::uint32_t lsn;   // first sector
    std::uint32_t size;  // bytes
    char name[16];
};

// "\DIR\NAME.EXT;1" on the disc: 1 and *file filled when it is there, else 0.
int kvoCdSearchFile(KvoCdFile* file, const char* name);
// Prepares streaming with a buffer of sectors x banks on the IOP: 1.
int kvoCdStInit(std::uint32_t bufferSectors, std::uint32_t banks, void* iopBuffer);
// Starts streaming at a found file's first sector: 1, or 0 for an unknown one.
int kvoCdStStart(std::uint32_t lsn);
// Reads up to sectors whole sectors into buffer (blocking): the sectors
// read, 0 at the end of the file or when nothing streams.
int kvoCdStRead(std::uint32_t sectors, void* buffer);
// Stops streaming: 1.
int kvoCdStStop();
