/*
 * Finds files in the disc folder and streams one of them at a time into the caller's buffer. A
 * search records the host path in a shared list and hands out a number derived from its index;
 * starting a stream turns that number back into the path, so a file must be searched for before it
 * can be streamed. The list and the open file sit behind one mutex.
 */
#include "platform/cdvd/CdStream.h"

#include "platform/iop/IopFile.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kFirstLsn = 0x1000;

struct Streaming {
    std::mutex lock;
    std::vector<std::string> files;  // host paths by (lsn - kFirstLsn)
    std::FILE* file = nullptr;
};

Streaming& S() {
    static Streaming s;
    return s;
}

}  // namespace

int kvoCdSearchFile(KvoCdFile* file, const char* name) {
    std::string host;
    if (!file || !name || !HostResolveDiscPath(name, &host)) return 0;
    std::FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return 0;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::fclose(f);
    if (size < 0 || size > 0x7FFFFFFF) return 0;
    Streaming& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    // A path found before keeps its number, and entries are not removed, so numbers handed out
    // earlier stay valid. The second distinct file gets 0x1001, whatever the size of the first.
    std::size_t index = 0;
    while (index < s.files.size() && s.files[index] != host) ++index;
    if (index == s.files.size()) s.files.push_back(host);
    file->lsn = kFirstLsn + static_cast<std::uint32_t>(index);
    file->size = static_cast<std::uint32_t>(size);
    std::memset(file->name, 0, sizeof file->name);
    // "\DIR\NAME.EXT;1" is stored as "NAME.EXT;1". The cleared last byte keeps a cut name
    // terminated.
    const char* base = std::strrchr(name, '\\');
    std::strncpy(file->name, base ? base + 1 : name, sizeof file->name - 1);
    return 1;
}

int kvoCdStInit(std::uint32_t, std::uint32_t, void*) { return 1; }

int kvoCdStStart(std::uint32_t lsn) {
    Streaming& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    if (lsn < kFirstLsn || lsn - kFirstLsn >= s.files.size()) return 0;
    s.file = std::fopen(s.files[lsn - kFirstLsn].c_str(), "rb");
    return s.file != nullptr;
}

int kvoCdStRead(std::uint32_t sectors, void* buffer) {
    Streaming& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.file || !buffer) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::size_t got = std::fread(out, 1, std::size_t(sectors) * kKvoCdSectorBytes, s.file);
    // Rounds up to whole sectors: 5,000 bytes read count as 3 sectors, and the last 1,144 bytes
    // are zeroed.
    const std::size_t whole = (got + kKvoCdSectorBytes - 1) / kKvoCdSectorBytes;
    std::memset(out + got, 0, whole * kKvoCdSectorBytes - got);
    return static_cast<int>(whole);
}

int kvoCdStStop() {
    Streaming& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    return 1;
}
