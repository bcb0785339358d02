// The IOP's pack module (see IopPackModule.h).
#include "platform/iop/pack/IopPackModule.h"

#include "platform/iop/IopFile.h"
#include "platform/iop/pack/PackName.h"
#include "platform/iop/pack/PackfsProtocol.h"
#include "platform/kernel/Kernel.h"
#include "platform/sif/Sif.h"
#include "tools/common/DataFormats.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace F = DataFormat::Pack;

// Bytes moved between two progress reports unless IopPackSetTransferStep chooses otherwise.
constexpr std::uint32_t kDefaultStep = 16 * 1024;

// Reads a little-endian word byte by byte, so the address needs no alignment: 78 56 34 12 gives
// 0x12345678.
std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::string PackLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The directory of one pack, decoded whole into a map from key to place.
class PackDirectory {
public:
    // Where a file lies in the pack, both in bytes; the sector numbers of the directory are
    // already multiplied out.
    struct Place {
        std::uint64_t offset;
        std::uint32_t size;
    };

    // Reads the header for the sizes, then the whole directory in one go, and decodes its groups
    // and index. On false the maps may be half filled, so the caller must not search them.
    bool Load(int fd) {
        m_Files.clear();
        m_Groups.clear();
        std::uint8_t header[F::kHeaderSize];
        if (pread(fd, header, sizeof header, 0) != long(sizeof header)) return false;
        bool checksums = header[F::kChecksumFlagOffset] == F::kChecksumFlag;
        std::uint64_t groups = Get32(header + F::kGroupCountOffset);
        std::uint64_t tables = Get32(header + F::kRecordTablesSizeOffset);
        std::uint64_t index = Get32(header + F::kIndexSizeOffset);
        // Summed in 64 bits, so large counts in a damaged header cannot wrap round to a small size
        // that passes the limit.
        std::uint64_t size = F::kHeaderSize + groups * F::kGroupRecordSize + tables + index;
        if (size > F::kMaxReadSize) return false;
        std::vector<std::uint8_t> dir(size);
        // Read again from the start of the file, header included, so offsets counted from the
        // file's start index the buffer directly.
        if (pread(fd, dir.data(), size, 0) != long(size)) return false;
        for (int i = 0; i < 2; ++i) {
            const char* p = reinterpret_cast<const char*>(&dir[F::kPrefixOffset[i]]);
            // The text fields have a fixed width and may fill it without a terminator, hence
            // strnlen here and below.
            m_Prefixes[i] = PackNormalisePrefix(std::string_view(p, strnlen(p, F::kPrefixSize)));
        }
        for (std::uint32_t k = 0; k < F::kExtensionCount; ++k) {
            const char* e = reinterpret_cast<const char*>(&dir[F::kExtensionTableOffset + F::kExtensionSize * k]);
            m_Extensions[k].assign(e, strnlen(e, F::kExtensionSize));
        }
        // The checksum flag changes the length of both the group records and the index entries. A
        // wrong choice would misread everything after the first one.
        std::size_t record = checksums ? F::kRecordSizeWithChecksums : F::kRecordSizePlain;
        std::size_t tablesStart = F::kHeaderSize + std::size_t(groups) * F::kGroupRecordSize;
        for (std::size_t g = 0; g < groups; ++g) {
            const std::uint8_t* r = &dir[F::kHeaderSize + g * F::kGroupRecordSize];
            Group group;
            const char* e = reinterpret_cast<const char*>(r + F::kGroupExtensionOffset);
            const char* d = reinterpret_cast<const char*>(r + F::kGroupFolderOffset);
            group.extension.assign(e, strnlen(e, F::kGroupExtensionSize));
            group.folder.assign(d, strnlen(d, F::kGroupFolderSize));
            group.first = Get32(r + F::kGroupFirstOffset);
            group.last = Get32(r + F::kGroupLastOffset);
            std::uint64_t at = tablesStart + std::uint64_t(Get32(r + F::kGroupTableOffset));
            // The range includes both ends: first 10 and last 12 need three records. They must all
            // lie within the record tables, or the reads below would leave the buffer.
            if (group.last < group.first ||
                at + (std::uint64_t(group.last - group.first) + 1) * record > tablesStart + tables)
                return false;
            // The counter has 64 bits because a 32-bit one could never exceed a difference of
            // 0xffffffff.
            for (std::uint64_t n = 0; n <= group.last - group.first; ++n) {
                const std::uint8_t* rec = &dir[std::size_t(at + n * record)];
                // The first word of a record is the size and the second the sector, the reverse of
                // the order in Place.
                group.places.push_back({std::uint64_t(Get32(rec + 4)) * F::kSectorSize, Get32(rec)});
            }
            m_Groups.push_back(std::move(group));
        }
        std::size_t fixed = checksums ? F::kEntryFixedWithChecksums : F::kEntryFixedPlain;
        std::size_t at = tablesStart + std::size_t(tables), end = std::size_t(size);
        std::string key;
        // Index entries are prefix compressed: each gives how many characters it shares with the
        // previous key, then the rest. After "ab\cd1", a shared count of 5 and the text "2" make
        // "ab\cd2". The entries can therefore only be decoded in order, from the first.
        while (at < end) {
            if (at + fixed > end) return false;
            const std::uint8_t* e = &dir[at];
            std::uint32_t shared = e[F::kEntryPrefixOffset] & F::kEntryPrefixMask;
            std::uint32_t stored = e[F::kEntryStoredOffset];
            // Checks both lengths before use: the shared part must exist in the previous key, and
            // the stored text must end inside the index.
            if (shared > key.size() || at + fixed + stored > end) return false;
            key.resize(shared);
            key.append(reinterpret_cast<const char*>(e + fixed), stored);
            // The sector is a 24-bit little-endian number: bytes 01 02 00 give 0x201, sector 513.
            std::uint32_t position = e[0] | e[1] << 8 | e[2] << 16;
            // If a key occurs twice, the later entry replaces the earlier one.
            m_Files[key] = {std::uint64_t(position) * F::kSectorSize, Get32(e + F::kEntrySizeOffset)};
            at += fixed + stored;
        }
        return true;
    }

    // Looks a name up in two ways: a numbered file such as "12.ext" through the groups, anything
    // else through the index. place is written only on success.
    bool Find(const char* rawName, Place& place) const {
        std::string name = PackNormaliseName(rawName ? rawName : "", m_Prefixes[0], m_Prefixes[1]);
        if (name.empty()) return false;
        std::size_t slash = name.rfind('\\');
        std::string folder = slash == std::string::npos ? "" : name.substr(0, slash);
        std::string part = slash == std::string::npos ? name : name.substr(slash + 1);
        std::size_t digits = 0;
        while (digits < part.size() && part[digits] >= '0' && part[digits] <= '9') ++digits;
        if (digits < part.size() && part[digits] == '.') {
            std::string ext = part.substr(digits + 1);
            for (const Group& g : m_Groups) {
                if (g.extension != ext || g.folder != folder) continue;
                std::uint64_t n = 0;
                // Stops once the number no longer fits 32 bits, so a long run of digits cannot
                // overflow. Such a number is above any possible last and is refused below.
                for (std::size_t i = 0; i < digits && n <= 0xffffffffu; ++i) n = n * 10 + (part[i] - '0');
                // The first group with this folder and extension decides; a number outside its
                // range is not looked for in the index. With first 10, number 12 is places[2].
                if (n < g.first || n > g.last) return false;
                place = g.places[std::size_t(n - g.first)];
                return true;
            }
        }
        std::size_t dot = part.rfind('.');
        if (dot != std::string::npos && part.size() - dot - 1 >= 1 && part.size() - dot - 1 <= 3) {
            std::string ext = part.substr(dot + 1);
            for (std::uint32_t k = 0; k < F::kExtensionCount; ++k)
                if (m_Extensions[k] == ext) {
                    // Index keys hold a known extension as one character, its table slot plus one,
                    // in place of the dot and the text. With "abc" in slot 0, "x.abc" is looked up
                    // as "x" followed by character 1. A name with an unknown extension is searched
                    // as it stands.
                    name.resize(name.size() - ext.size() - 1);
                    name += char(k + 1);
                    break;
                }
        }
        auto it = m_Files.find(name);
        if (it == m_Files.end()) return false;
        place = it->second;
        return true;
    }

private:
    // Files of one folder and extension named by number alone, from first to last without gaps;
    // places is indexed by the number less first.
    struct Group {
        std::string extension, folder;
        std::uint32_t first = 0, last = 0;
        std::vector<Place> places;
    };
    std::string m_Prefixes[2];
    std::string m_Extensions[F::kExtensionCount];
    std::vector<Group> m_Groups;
    std::map<std::string, Place> m_Files;
};

// One pack file the module reads: its path, its open file and directory.
struct PackSource {
    std::string path;
    // Chooses the resolver: the disc folder, or a path that must name its device.
    bool onDisc = true;
    int fd = -1;
    // The directory is loaded at most once per path. A failed load is remembered as well, until
    // Reset.
    bool directoryTried = false;
    bool directoryOk = false;
    PackDirectory directory;

    // A file being read when its path changes is closed once no read is
    // in flight.
    std::vector<int> retired;

    void Reset(const std::string& p) {
        // Not closed here, because Serve may be reading through this descriptor without the lock.
        // Closing it could let the host reuse its number for another file in the middle of a read.
        if (fd >= 0) retired.push_back(fd);
        fd = -1;
        path = p;
        directoryTried = directoryOk = false;
    }
    bool Open() {
        if (fd >= 0) return true;
        if (path.empty()) return false;
        std::string host;
        bool ok = onDisc ? HostResolveDiscPath(path, &host) : HostResolveDevicePath(path, &host);
        if (!ok) return false;
        fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
        return fd >= 0;
    }
    const PackDirectory* Directory() {
        // A file that cannot be opened does not count as tried, so a later call tries again once
        // it can be.
        if (!directoryTried && Open()) {
            directoryTried = true;
            directoryOk = directory.Load(fd);
        }
        return directoryOk ? &directory : nullptr;
    }
};

struct Module {
    std::mutex mutex;  // everything below
    std::condition_variable wake;
    std::deque<PackfsRequest> queue;
    bool hold = false;
    bool threadStarted = false;
    PackSource main, iop;

    alignas(16) std::uint8_t receive[256];
    KvoSifServer* server = nullptr;

    // Separate from the main mutex, so a notification that has to retry does not block the queue
    // or the settings.
    std::mutex notifyMutex;
    KvoSifClient ee;

    std::uint32_t step = kDefaultStep;
    IopPackStepHook hook = nullptr;
    void* hookUser = nullptr;
    int corrupt = 0;
    int fail = 0;
    std::int32_t failStatus = PACKFS_STATUS_READ_ERROR;
    // Atomic because it is raised and read without the mutex.
    std::atomic<int> reads{0};
};

Module& M() {
    // Never destroyed, since the reader thread runs without end and may still use it while the
    // program exits.
    static Module* m = new Module;
    return *m;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return PackLower(a) == PackLower(b); }

// Calls a function of the main processor's pack server without waiting,
// again while its previous call is still being served.
void NotifyEe(int function) {
    Module& m = M();
    std::lock_guard<std::mutex> lock(m.notifyMutex);
    for (int tries = 0; tries < 100000; ++tries) {
        // Binds on demand, as the other side's server may not have been there when the module
        // started.
        if (!m.ee.server.load()) kvoIopSifBindRpc(&m.ee, kPackfsRpcId, 0);
        int rc = kvoSifCallRpc(&m.ee, function, KVO_SIF_RPC_M_NOWAIT, nullptr, 0, nullptr, 0);
        // Only -2 is tried again, after a short delay. Any other result ends the call, and so does
        // running out of tries, without a report to the caller.
        if (rc != -2) return;
        kvoDelayThread(50);
    }
}

// Carries out one read on the reader thread and returns its final status. What it needs is copied
// under the lock, and the transfer runs without it, so settings and new requests get through
// during a long read.
std::int32_t Serve(const PackfsRequest& req) {
    Module& m = M();
    PackfsStatus* st = req.status;
    std::uint32_t step;
    IopPackStepHook hook;
    void* user;
    bool corrupt = false;
    std::uint64_t offset = 0;
    int fd;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        // One thread serves the reads one after another, so none is in flight here and the old
        // descriptors can go.
        for (int old : m.main.retired) close(old);
        m.main.retired.clear();
        step = m.step;
        hook = m.hook;
        user = m.hookUser;
        // A forced failure comes before any check of the request, so even a malformed one uses up
        // a count.
        if (m.fail > 0) {
            --m.fail;
            return m.failStatus;
        }
        if (!req.destination || req.size == 0) return PACKFS_STATUS_BAD_REQUEST;
        if (!m.main.Open()) return PACKFS_STATUS_NOT_FOUND;
        // A position of zero or more is a sector in the pack; a negative one means the request
        // goes by name.
        if (req.position >= 0) {
            offset = std::uint64_t(req.position) * F::kSectorSize;
        } else {
            std::string name(req.name, strnlen(req.name, sizeof req.name));
            // An empty name or the pack's own path means the pack itself, read from offset 0.
            // Other names are looked up in its directory.
            if (!name.empty() && !EqualNoCase(name, m.main.path)) {
                const PackDirectory* dir = m.main.Directory();
                PackDirectory::Place place;
                if (!dir || !dir->Find(name.c_str(), place)) return PACKFS_STATUS_NOT_FOUND;
                offset = place.offset;
            }
        }
        fd = m.main.fd;
        if (m.corrupt > 0) {
            // Counted only here, so requests refused above do not use up a corruption.
            --m.corrupt;
            corrupt = true;
        }
    }
    auto* dest = static_cast<std::uint8_t*>(req.destination);
    // The bytes beyond the last full multiple of the tail size go to the status block, not to the
    // destination. A size that is an exact multiple has no tail.
    std::uint32_t tail = req.size % kPackfsTailSize;
    std::uint32_t body = req.size - tail;
    for (std::uint32_t done = 0; done < body;) {
        // With the default step, a body of 40000 bytes goes in pieces of 16384, 16384 and 7232.
        std::uint32_t n = std::min(step, body - done);
        // pread() leaves the shared file position alone. A short count, as at the end of the file,
        // fails the whole read.
        if (pread(fd, dest + done, n, off_t(offset + done)) != long(n)) return PACKFS_STATUS_READ_ERROR;
        if (corrupt && done == 0) dest[0] ^= 0x5a;
        done += n;
        // Called before the progress is published and without the module's lock, so the hook may
        // use the functions below that take it.
        if (hook) hook(done, req.size, user);
        // The release order makes the bytes copied so far visible to whoever sees this count with
        // an acquire load.
        st->result.store(done, std::memory_order_release);
    }
    if (tail) {
        if (pread(fd, st->tail, tail, off_t(offset + body)) != long(tail)) return PACKFS_STATUS_READ_ERROR;
        // A request too short to have a body is corrupted in its tail instead.
        if (corrupt && body == 0) st->tail[0] ^= 0x5a;
    }
    // Can be relaxed because the release store of the result follows: a reader that acquires the
    // full size also sees the tail and its length.
    st->tailLength.store(tail, std::memory_order_relaxed);
    st->result.store(req.size, std::memory_order_release);
    return PACKFS_STATUS_DONE;
}

void ReaderMain(void*) {
    Module& m = M();
    for (;;) {
        PackfsRequest req;
        {
            std::unique_lock<std::mutex> lock(m.mutex);
            // Holding keeps the next request in the queue; a read already taken from it runs to
            // its end.
            m.wake.wait(lock, [&] { return !m.hold && !m.queue.empty(); });
            req = m.queue.front();
            m.queue.pop_front();
        }
        std::int32_t status = Serve(req);
        // Counts failed reads as well, and does so before the status tells the caller that the
        // read is over.
        ++m.reads;
        if (req.status) {
            // Published after the data and before the semaphore, so a woken caller finds the final
            // status.
            req.status->status.store(status, std::memory_order_release);
            // At its maximum already when a wake-up is still unclaimed.
            int sema = req.status->wakeSema.load(std::memory_order_relaxed);
            // A negative number means that nobody waits on a semaphore.
            if (sema >= 0) kvoSignalSema(sema);
        }
        // Sent after each request, whether it succeeded or not.
        NotifyEe(PACKFS_EE_READS_FINISHED);
    }
}

// Handles the calls from the main processor. Reads are only queued here, so the caller does not
// wait for the disc; messages too short for their function are dropped.
void* ServerFunction(int function, void* data, int size) {
    Module& m = M();
    auto text = [&](const void* p) {
        const char* s = static_cast<const char*>(p);
        // Bounded by both the message and the path limit, as the text may lack a terminator.
        return std::string(s, strnlen(s, std::min<std::size_t>(std::size_t(size), kPackfsPathSize)));
    };
    switch (function) {
    case PACKFS_QUEUE_READ:
        if (size >= int(sizeof(PackfsRequest))) {
            PackfsRequest req;
            // Copied out because the receive buffer serves later calls too, while the request
            // waits in the queue.
            std::memcpy(&req, data, sizeof req);
            {
                std::lock_guard<std::mutex> lock(m.mutex);
                m.queue.push_back(req);
            }
            m.wake.notify_one();
        }
        break;
    case PACKFS_SET_MEDIA:
        if (size >= 8) {
            std::lock_guard<std::mutex> lock(m.mutex);
            std::uint32_t flags[2];
            std::memcpy(flags, data, sizeof flags);
            // The first word is for the IOP pack and the second for the main one. An open file is
            // kept; the flag matters at the next open.
            m.iop.onDisc = flags[0] != 0;
            m.main.onDisc = flags[1] != 0;
        }
        break;
    case PACKFS_SET_IOP_PACK: {
        std::lock_guard<std::mutex> lock(m.mutex);
        m.iop.Reset(text(data));
        break;
    }
    case PACKFS_SET_MAIN_PACK: {
        std::lock_guard<std::mutex> lock(m.mutex);
        m.main.Reset(text(data));
        break;
    }
    default:
        break;
    }
    return data;
}

int ModuleStart(int, const char*) {
    Module& m = M();
    {
        // Held while the thread is created, so the reader cannot look at the queue before the
        // reset is complete.
        std::lock_guard<std::mutex> lock(m.mutex);
        m.queue.clear();
        m.main.Reset("");
        m.iop.Reset("");
        // The thread outlives a restart of the module; a second one would break the rule that
        // reads run one at a time.
        if (!m.threadStarted) {
            int id = kvoCreateThread(ReaderMain, nullptr, 30, 0x2000, "packfs reader");
            if (id < 0 || kvoStartThread(id) < 0) return -1;
            m.threadStarted = true;
        }
    }
    m.server = kvoIopStartRpcServer(kPackfsRpcId, ServerFunction, m.receive, sizeof m.receive, 30, "packfs");
    if (!m.server) return -1;
    // The result is not checked, because NotifyEe binds again when there is no server yet.
    kvoIopSifBindRpc(&m.ee, kPackfsRpcId, 0);
    return 0;
}

}  // namespace

void IopPackModuleRegister() { kvoSifRegisterHostModule("PACKFS.IRX", ModuleStart); }

void IopPackSetTransferStep(std::uint32_t bytes) {
    std::lock_guard<std::mutex> lock(M().mutex);
    // Zero would keep the loop in Serve from advancing, so it selects the default. A read in
    // progress keeps its old step.
    M().step = bytes ? bytes : kDefaultStep;
}

void IopPackSetStepHook(IopPackStepHook hook, void* user) {
    std::lock_guard<std::mutex> lock(M().mutex);
    // Set together under the lock, so Serve never pairs a hook with another's user pointer. A read
    // in progress keeps the old pair, so that user data must stay valid until it ends.
    M().hook = hook;
    M().hookUser = user;
}

void IopPackCorruptNextReads(int count) {
    std::lock_guard<std::mutex> lock(M().mutex);
    M().corrupt = count;
}

void IopPackFailNextReads(int count, std::int32_t status) {
    std::lock_guard<std::mutex> lock(M().mutex);
    // Replaces what is left of an earlier count; zero ends the forced failures.
    M().fail = count;
    M().failStatus = status;
}

void IopPackHoldReads(bool hold) {
    {
        std::lock_guard<std::mutex> lock(M().mutex);
        M().hold = hold;
    }
    // Needed on release, since the reader sleeps even with requests queued and no new one may come
    // to wake it.
    M().wake.notify_all();
}

void IopPackRaiseDiscEvent(int event) {
    // Events outside the range are ignored, so they cannot be mistaken for other functions such as
    // the read notification.
    if (event >= PACKFS_EE_DISC_EVENT_FIRST && event <= PACKFS_EE_DISC_EVENT_LAST) NotifyEe(event);
}

int IopPackReadCount() { return M().reads.load(); }

const char* IopPackMainPackPath() {
    static std::string copy;
    std::lock_guard<std::mutex> lock(M().mutex);
    // Copied so that the text outlives the lock. The pointer holds until the next call of this
    // function, which rewrites the copy.
    copy = M().main.path;
    return copy.c_str();
}

const char* IopPackIopPackPath() {
    static std::string copy;
    std::lock_guard<std::mutex> lock(M().mutex);
    copy = M().iop.path;
    return copy.c_str();
}

bool IopPackFindInIopPack(const char* name, std::uint64_t* offset, std::uint32_t* size) {
    std::lock_guard<std::mutex> lock(M().mutex);
    // The first search after a change of path reads the directory from the file, with the lock
    // held.
    const PackDirectory* dir = M().iop.Directory();
    PackDirectory::Place place;
    if (!dir || !dir->Find(name, place)) return false;
    // Either output may be null, and both stay untouched when the name is not found.
    if (offset) *offset = place.offset;
    if (size) *size = place.size;
    return true;
}

long IopPackReadIopPack(std::uint64_t offset, void* buffer, std::uint32_t size) {
    int fd;
    {
        std::lock_guard<std::mutex> lock(M().mutex);
        if (!M().iop.Open()) return -1;
        fd = M().iop.fd;
    }
    // Read outside the lock. The result is pread()'s own: a count that may fall short at the end
    // of the file, or -1.
    return long(pread(fd, buffer, size, off_t(offset)));
}
