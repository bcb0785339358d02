/*
 * Mounts a pack, answers name lookups from its directory in memory and queues reads with the IOP's
 * pack module. InitPackFileSystem has to succeed first, then OpenPackFile. PackLookup turns a name
 * into position, size and checksum; QueueRead puts a request into one of 64 slots and sends it;
 * the module reports through that slot's status block, and PackProcessCompletions finishes the
 * read. Polls, waits, new reads and the call-back thread all run that step. They share one
 * PackState under a recursive lock, while a second mutex guards the RPC channel.
 */
#include "foundation/PackFile.h"

#include "foundation/MemPool.h"
#include "foundation/PackDirectoryCheck.h"
#include "platform/cdvd/CdLib.h"
#include "platform/iop/IopFile.h"
#include "platform/iop/pack/PackName.h"
#include "platform/iop/pack/PackfsProtocol.h"
#include "platform/kernel/Kernel.h"
#include "platform/sif/Sif.h"
#include "tools/common/DataFormats.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace {

namespace F = DataFormat::Pack;

constexpr int kSlotCount = 64;
// A multiple of kSlotCount, so the first slot search begins at slot 0; the first handle is 64 * 64
// = 4096.
constexpr int kFirstCounter = 64;
// Tries before a start-up step or a directory read gives up.
constexpr int kStartTries = 50;
// Limits how often ReadInto asks again while the queue is full, with a pause between tries.
constexpr int kQueueTries = 2000;
constexpr std::size_t kMaxNormalisedName = 255;

// A slot goes from kFree to kQueued and back. A failed read without a call-back stops at kFailed
// and keeps its slot until PackPollRead, or PackSyncIPU for an IPU read, has reported it.
enum SlotState { kFree, kQueued, kFailed };

// One read in flight. The request stays here so that a read with a bad checksum can be sent again
// unchanged.
struct Slot {
    PackfsRequest request;
    // 0 means that the data is not checked.
    std::uint32_t checksum = 0;
    PackReadCallback callBack = nullptr;
    void* argument = nullptr;
    // Stays set after the slot is freed, so a later poll can still tell whose read was here last.
    int handle = 0;
    SlotState state = kFree;
    std::int32_t failStatus = 0;
    int tries = 0;
    bool ipu = false;
};

struct Group {
    const std::uint8_t* record;
    const std::uint8_t* table;
};

struct PackState {
    std::recursive_mutex lock;
    // 0 or 16. It becomes 16 before the directory is loaded, so lookups test the directory pointer
    // as well.
    int mounted = 0;
    std::string packPath;
    bool mainOnDisc = true;
    bool iopOnDisc = true;

    // The directory block and what was read from its header.
    std::uint8_t* directory = nullptr;
    std::uint32_t groupCount = 0;
    const std::uint8_t* groups = nullptr;
    const std::uint8_t* tables = nullptr;
    std::uint32_t tablesSize = 0;
    const std::uint8_t* index = nullptr;
    std::uint32_t indexSize = 0;
    std::uint32_t packLength = 0;  // bytes of the main pack, 0 when unknown
    // Bytes of an index entry before its stored name bytes; larger when the pack carries
    // checksums.
    std::uint32_t entryLength = F::kEntryFixedPlain;
    bool checksums = false;
    // Whether a positive position may be used for a read; without it such reads go by name.
    bool positions = false;
    char prefixes[2][F::kPrefixSize + 1] = {};
    char extensions[F::kExtensionCount][F::kExtensionSize + 1] = {};
    std::int32_t classOffsets[F::kClassCount] = {};

    // The current lookup (mode 0).
    char currentName[kMaxNormalisedName + 1] = {};
    std::uint32_t currentPosition = 0, currentSize = 0, currentChecksum = 0;

    Slot* slots = nullptr;
    PackfsStatus* statuses = nullptr;
    std::uint8_t* command = nullptr;
    // Counts queued reads. It is the upper part of each handle and picks the slot where the next
    // search starts.
    int counter = kFirstCounter;
    // Set while completions are handled. The lock is recursive, so a call-back that queues or
    // polls gets back into PackProcessCompletions on the same thread, and this flag turns it away.
    bool processing = false;

    std::mutex channel;  // one sender on the RPC client at a time
    KvoSifClient client;

    PackErrorFunction errorFunction = PackErrorCallback;
    std::uint32_t word7 = 0, word9 = 0, reply = 0;
    alignas(64) std::uint8_t receive[128] = {};
    KvoSifServer* eeServer = nullptr;
    int callbackThread = -1;
    std::atomic<bool> serverReady{false};

    // PackWaitAll's waiters sleep on this semaphore (at most 1), which the
    // IOP module signals as each read ends; a woken waiter passes the wake-up
    // on while others still wait.
    int readsDone = -1;
    int waiters = 0;
};

PackState& P() {
    // Created on first use and never destroyed, so threads that still run at exit keep a valid
    // state.
    static PackState* s = new PackState;
    return *s;
}

std::uint32_t PackGet32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// The file checksum: size XOR every little-endian word, the last padded.
std::uint32_t Checksum(const std::uint8_t* data, std::uint32_t size) {
    // For the five bytes 01 00 00 00 02: the sum starts at 5, XOR 1 gives 4, and the padded last
    // word 2 makes it 6. With no bytes left over, last is 0 and changes nothing.
    std::uint32_t sum = size;
    std::uint32_t whole = size & ~3u;
    for (std::uint32_t i = 0; i < whole; i += 4) sum ^= PackGet32(data + i);
    std::uint32_t last = 0;
    for (std::uint32_t i = whole; i < size; ++i) last |= std::uint32_t(data[i]) << (8 * (i - whole));
    return sum ^ last;
}

void Pause() { kvoDelayThread(20); }

// Sends a function to the IOP module, once the channel is idle.
int SendToIop(int function, const void* data, int size, bool wait) {
    PackState& s = P();
    std::lock_guard<std::mutex> channel(s.channel);
    for (int tries = 0; tries < 100000; ++tries) {
        while (kvoSifCheckStatRpc(&s.client)) Pause();
        int rc = kvoSifCallRpc(&s.client, function, wait ? 0u : unsigned(KVO_SIF_RPC_M_NOWAIT), data, size, nullptr, 0);
        if (rc != -2) return rc;
    }
    return -2;
}

int SendPath(int function, const std::string& path) {
    PackState& s = P();
    // The length must stay below the block size, so that the zeroed block leaves a terminator
    // behind the path.
    if (path.size() >= kPackfsPathSize) return -1;
    std::memset(s.command, 0, kPackfsPathSize);
    std::memcpy(s.command, path.data(), path.size());
    // Waits for the answer, because the command block is shared and the next path overwrites it.
    return SendToIop(function, s.command, kPackfsPathSize, true);
}

// Undoes the handle formula in QueueRead: 4163 is 3 + 64 * 65, so it belongs to slot 3.
int SlotOf(int handle) { return handle % kSlotCount; }

// Saves the data that failed its checksum on the host. Each failure replaces the previous file,
// and without a host file nothing happens.
void WriteCrcFailFile(const void* data, std::uint32_t size) {
    int fd = kvoOpen("host0:\\crcfail.dat", KVO_O_WRONLY | KVO_O_CREAT | KVO_O_TRUNC);
    if (fd < 0) return;
    kvoWrite(fd, data, int(size));
    kvoClose(fd);
}

// Handle and result are left alone: a poll that comes after the slot was freed still reads them.
void FreeSlot(int i) {
    PackState& s = P();
    s.slots[i].state = kFree;
    s.slots[i].callBack = nullptr;
    s.statuses[i].status.store(PACKFS_STATUS_FREE, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- lookups

// The name as the directory writes it (the form the IOP's module uses too);
// false when too long.
bool Normalise(const char* name, char* out, std::size_t& length) {
    PackState& s = P();
    std::string n = PackNormaliseName(name, s.prefixes[0], s.prefixes[1]);
    if (n.size() > kMaxNormalisedName) return false;
    std::memcpy(out, n.c_str(), n.size() + 1);
    length = n.size();
    return true;
}

// 5000 bytes at a granularity of 2048 become 6144. A granularity of 0 or less leaves the size as
// it is, and a result beyond 32 bits is held at the largest value.
std::uint32_t RoundUp(std::uint32_t size, int granularity) {
    std::uint64_t g = granularity <= 0 ? 1 : std::uint64_t(granularity);
    std::uint64_t r = (std::uint64_t(size) + g - 1) / g * g;
    return r > 0xffffffffu ? 0xffffffffu : std::uint32_t(r);
}

// Numbered files: true when a group of the folder and extension exists
// (answer set then, 0 for a number outside its range).
bool LookupNumbered(const char* name, std::size_t length, int mode, int granularity, std::uint32_t& answer) {
    PackState& s = P();
    const char* slash = std::strrchr(name, '\\');
    std::size_t folderLength = slash ? std::size_t(slash - name) : 0;
    const char* part = slash ? slash + 1 : name;
    const char* p = part;
    std::uint64_t number = 0;
    while (*p >= '0' && *p <= '9') {
        // Stops growing once it is past 32 bits, so a long row of digits cannot wrap round into a
        // valid number; it stays above any group's last.
        if (number <= 0xffffffffu) number = number * 10 + std::uint64_t(*p - '0');
        ++p;
    }
    // Anything but digits before the first dot, as in "12a.ext", makes it an ordinary name.
    if (*p != '.') return false;
    const char* ext = p + 1;
    std::size_t extLength = std::size_t(name + length - ext);
    for (std::uint32_t g = 0; g < s.groupCount; ++g) {
        const std::uint8_t* rec = s.groups + g * F::kGroupRecordSize;
        const char* gExt = reinterpret_cast<const char*>(rec + F::kGroupExtensionOffset);
        const char* gFolder = reinterpret_cast<const char*>(rec + F::kGroupFolderOffset);
        // The lengths are compared first: it keeps "ab" from matching "abc" and memcmp inside the
        // field.
        if (strnlen(gExt, F::kGroupExtensionSize) != extLength || std::memcmp(gExt, ext, extLength) != 0) continue;
        if (strnlen(gFolder, F::kGroupFolderSize) != folderLength || std::memcmp(gFolder, name, folderLength) != 0)
            continue;
        std::uint32_t first = PackGet32(rec + F::kGroupFirstOffset), last = PackGet32(rec + F::kGroupLastOffset);
        // The first group with this folder and extension decides; a later one with another range
        // is not tried. The current lookup is cleared here in every mode, not just for a find.
        if (number < first || number > last) {
            s.currentPosition = s.currentSize = s.currentChecksum = 0;
            answer = 0;
            return true;
        }
        std::uint32_t recordSize = s.checksums ? F::kRecordSizeWithChecksums : F::kRecordSizePlain;
        // Records lie in number order from the group's own offset: in a group starting at 10, file
        // 12 is two records in. PackCheckDirectory has made sure that the last one still lies
        // inside the tables.
        const std::uint8_t* r =
            s.tables + PackGet32(rec + F::kGroupTableOffset) + std::size_t(number - first) * recordSize;
        std::uint32_t size = PackGet32(r), position = PackGet32(r + 4), checksum = s.checksums ? PackGet32(r + 8) : 0;
        switch (mode) {
        case PACK_EXISTS: answer = 1; break;
        case PACK_POSITION: answer = 0; break;
        case PACK_SIZE: answer = RoundUp(size, granularity); break;
        default:
            s.currentSize = size;
            s.currentPosition = position;
            s.currentChecksum = checksum;
            answer = position;
            break;
        }
        return true;
    }
    return false;
}

// Walks the name index for the key; returns the entry's offset or -1.
long FindEntry(const std::uint8_t* key, std::size_t keyLength, std::size_t e) {
    PackState& s = P();
    if (!keyLength) return -1;
    std::uint8_t first = key[0];
    int cls = first < 'a' ? 0 : first > 'z' ? 27 : first - 'a' + 1;
    std::int32_t start = s.classOffsets[cls];
    if (start < 0) return -1;
    // The first entry of a class shares nothing, which fits j starting at 0.
    std::size_t at = std::size_t(start), j = 0;
    const std::size_t k = s.entryLength;
    for (;;) {
        if (at + k > s.indexSize) return -1;
        const std::uint8_t* entry = s.index + at;
        std::size_t p = entry[F::kEntryPrefixOffset] & F::kEntryPrefixMask;
        std::size_t l = entry[F::kEntryStoredOffset];
        if (at + k + l > s.indexSize) return -1;
        const std::uint8_t* stored = entry + k;
        std::size_t next = at + k + l;
        // The entry repeats more of its predecessor than the key matched, so it differs from the
        // key at the same byte. For "cat" after "cabin", two bytes match; "cable" shares three and
        // can be passed without a comparison.
        if (j < p) {
            std::size_t skip = std::size_t(entry[F::kEntrySkipOffset]) | std::size_t(entry[F::kEntrySkipOffset + 1]) << 8;
            // PackCheckDirectory allows a missing skip only where no later entry shares less, so
            // no entry behind this one could match either.
            if (!skip) return -1;
            at += skip;
            continue;
        }
        if (p < j) {
            if (l > 0 && stored[l - 1] < 32 && j >= p + l) {
                j = p;
                at = next;
                continue;
            }
            // The entry leaves the matched bytes at an earlier place, and with a higher byte
            // because the index is sorted, so the key would have stood before it.
            return -1;
        }
        // p == j: compare the stored bytes, never past the entry's own.
        while (j < keyLength && j - p < l && key[j] == stored[j - p]) ++j;
        if (j == keyLength) {
            if (j == p + l) return long(at);
            return -1;  // the stored name goes on: the key is only its start
        }
        if (j == p + l) {  // the stored name ends first: it sorts before the key
            at = next;
            continue;
        }
        // A lower stored byte means that the key sorts later. A mismatch at the extension code
        // goes on whatever the byte; as e is 0 for a key without a code, the same holds there for
        // a mismatch on the first byte.
        if (j == e || stored[j - p] < key[j]) {
            at = next;
            continue;
        }
        return -1;
    }
}

// -------------------------------------------------------------- directory

bool ReadInto(void* destination, std::uint32_t size) {
    PackState& s = P();
    for (int attempt = 0; attempt < kStartTries; ++attempt) {
        int handle = PACK_QUEUE_FULL;
        for (int t = 0; t < kQueueTries && handle == PACK_QUEUE_FULL; ++t) {
            // Position 0 makes QueueRead fetch the pack by name, and checksum 0 leaves the data
            // unchecked.
            handle = PackQueueRead(0, size, destination, s.packPath.c_str(), 255, nullptr, nullptr, 0);
            if (handle == PACK_QUEUE_FULL) Pause();
        }
        if (handle < 0) return false;
        int rc;
        while ((rc = PackPollRead(handle, nullptr)) == -1) Pause();
        if (rc == 0) return true;
    }
    return false;
}

// The group, table and index pointers point into the directory block, so they are cleared together
// with it.
void DropDirectory() {
    PackState& s = P();
    Free(s.directory);
    s.directory = nullptr;
    s.groups = s.tables = s.index = nullptr;
    s.groupCount = s.tablesSize = s.indexSize = s.packLength = 0;
    for (std::int32_t& c : s.classOffsets) c = -1;
    s.prefixes[0][0] = s.prefixes[1][0] = 0;
}

// Takes a directory that PackCheckDirectory found whole.
void TakeDirectory(std::uint8_t* d) {
    PackState& s = P();
    s.positions = d[F::kPositionsFlagOffset] == F::kPositionsFlag;
    s.checksums = d[F::kChecksumFlagOffset] == F::kChecksumFlag;
    s.entryLength = s.checksums ? F::kEntryFixedWithChecksums : F::kEntryFixedPlain;
    s.groupCount = PackGet32(d + F::kGroupCountOffset);
    s.tablesSize = PackGet32(d + F::kRecordTablesSizeOffset);
    s.indexSize = PackGet32(d + F::kIndexSizeOffset);
    s.groups = d + F::kHeaderSize;
    s.tables = s.groups + std::size_t(s.groupCount) * F::kGroupRecordSize;
    s.index = s.tables + s.tablesSize;
    for (std::uint32_t c = 0; c < F::kClassCount; ++c) {
        std::int32_t off = std::int32_t(PackGet32(d + F::kClassOffsetsOffset + 4 * c));
        s.classOffsets[c] = off < 0 ? -1 : off;
    }
    for (int i = 0; i < 2; ++i) {
        const char* p = reinterpret_cast<const char*>(d + F::kPrefixOffset[i]);
        std::string prefix = PackNormalisePrefix(std::string_view(p, strnlen(p, F::kPrefixSize)));
        std::memcpy(s.prefixes[i], prefix.c_str(), prefix.size() + 1);
    }
    // The array index is one less than the code: extensions[0] belongs to code 1.
    for (std::uint32_t k = 0; k < F::kExtensionCount; ++k) {
        const char* e = reinterpret_cast<const char*>(d + F::kExtensionTableOffset + F::kExtensionSize * k);
        std::size_t n = strnlen(e, F::kExtensionSize);
        std::memcpy(s.extensions[k], e, n);
        s.extensions[k][n] = 0;
    }
}

// ----------------------------------------------------------- call-backs

void* EeServerFunction(int function, void* data, int size) {
    PackState& s = P();
    std::uint32_t word = 0;
    // The word stays 0 when the call brings fewer than four bytes.
    if (data && size >= 4) word = PackGet32(static_cast<const std::uint8_t*>(data));
    switch (function) {
    case PACKFS_EE_READS_FINISHED: PackProcessCompletions(); break;
    case PACKFS_EE_KEEP_WORD: s.word7 = word; break;
    case PACKFS_EE_REPLY_WORD: s.reply = s.word9; return &s.reply;
    case PACKFS_EE_KEEP_REPLY_WORD: s.word9 = word; break;
    default:
        if (function >= PACKFS_EE_DISC_EVENT_FIRST && function <= PACKFS_EE_DISC_EVENT_LAST) {
            PackErrorFunction f;
            {
                // Copies the pointer under the lock but calls it after the release, so the error
                // function does not run with the state locked.
                std::lock_guard<std::recursive_mutex> lock(s.lock);
                f = s.errorFunction;
            }
            if (f) f(function);
        }
        break;
    }
    return s.receive;
}

// A step fails by returning a negative value; it is a plain function pointer, so the lambdas
// passed in cannot capture anything.
bool Retry(const char* what, int (*step)(const char*), const char* arg) {
    for (int t = 0; t < kStartTries; ++t) {
        if (step(arg) >= 0) return true;
        Pause();
    }
    kvoPrintf("PFS: giving up on %s %s after %d tries\n", what, arg ? arg : "", kStartTries);
    return false;
}

int LoadModule(const char* path) { return kvoSifLoadModule(path, 0, nullptr); }

}  // namespace

// ------------------------------------------------------------- start-up

int InitPackFileSystem(int iopMedium, int eeMedium, const char* replacementImage,
                       PackModuleLoader loadBaseModules, PackModuleLoader loadStreamModules) {
    PackState& s = P();
    {
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        s.mounted = 0;
        if (!s.slots) {
            void* slots = MemAlign(64, sizeof(Slot) * kSlotCount);
            void* statuses = MemAlign(64, sizeof(PackfsStatus) * kSlotCount);
            s.command = static_cast<std::uint8_t*>(MemAlign(64, 128));
            if (!slots || !statuses || !s.command) {
                kvoPrintf("PFS: no memory for the read queue\n");
                return -1;
            }
            // The memory comes raw from MemAlign, so the slots and their atomics are constructed
            // in place.
            s.slots = new (slots) Slot[kSlotCount];
            s.statuses = new (statuses) PackfsStatus[kSlotCount];
            s.readsDone = kvoCreateSema(0, 1);
        }
    }
    kvoSifInitRpc(0);
    bool disc = iopMedium >= PACK_MEDIA_CD || eeMedium >= PACK_MEDIA_CD;
    // The EE's medium decides when it is a disc, otherwise the IOP's: host for the EE and CD for
    // the IOP give CD mode, DVD for the EE and CD for the IOP give DVD mode.
    int mediaMode = (eeMedium == PACK_MEDIA_CD || (eeMedium < PACK_MEDIA_CD && iopMedium == PACK_MEDIA_CD))
                        ? KVO_CD_MEDIA_CD
                        : KVO_CD_MEDIA_DVD;
    if (replacementImage) {
        if (disc) {
            kvoCdInit(0);
            kvoCdMmode(mediaMode);
        }
        if (!Retry("rebooting the IOP with", [](const char* image) { return kvoSifRebootIop(image) ? 0 : -1; },
                   replacementImage))
            return -1;
        if (!Retry("waiting for the IOP to restart", [](const char*) { return kvoSifSyncIop() ? 0 : -1; }, nullptr))
            return -1;
        // The restarted IOP has lost its RPC connections, so this side starts again too.
        kvoSifInitRpc(0);
    }
    kvoSifInitIopHeap();
    {
        std::lock_guard<std::mutex> channel(s.channel);
        // Cleared so that the bind loop below sees a fresh binding and not a pointer from an
        // earlier start.
        s.client.server = nullptr;
        s.client.busy = 0;
    }
    s.iopOnDisc = iopMedium >= PACK_MEDIA_CD;
    s.mainOnDisc = eeMedium >= PACK_MEDIA_CD;
    kvoCdInit(1);
    if (disc) kvoCdMmode(mediaMode);

    // A given loader replaces the default list completely and reports failure with a negative
    // value.
    if (loadBaseModules) {
        if (loadBaseModules() < 0) {
            kvoPrintf("PFS: the base IOP modules did not load\n");
            return -1;
        }
    } else {
        // The order counts: the multitap, memory card and pad modules build on SIO2MAN, and MCSERV
        // on MCMAN.
        for (const char* m : {"SIO2MAN", "MTAPMAN", "MCMAN", "MCSERV", "PADMAN", "LIBSD"}) {
            std::string path = std::string("cdrom0:\\KOBROOT\\MODULES\\") + m + ".IRX;1";
            if (!Retry("loading", LoadModule, path.c_str())) return -1;
        }
    }

    KvoThreadStatus self{};
    // A lower number is a higher priority on the EE. A caller above 40 is brought down to 40 and
    // keeps that priority after the return.
    if (kvoReferThreadStatus(kvoGetThreadId(), &self) >= 0 && self.priority < 40)
        kvoChangeThreadPriority(kvoGetThreadId(), 40);

    if (s.callbackThread < 0) {
        s.callbackThread = kvoCreateThread(PackCallbackThreadMain, nullptr, 0, 2048, "pack call-back");
        if (s.callbackThread < 0 || kvoStartThread(s.callbackThread) < 0) {
            kvoPrintf("PFS: cannot start the call-back thread\n");
            // Reset so that another start tries to create the thread again.
            s.callbackThread = -1;
            return -1;
        }
    }
    // The pack module calls this server, so it should be registered before the module is loaded.
    // The wait is bounded.
    for (int t = 0; !s.serverReady && t < 100000; ++t) Pause();

    if (!Retry("loading", LoadModule, "cdrom0:\\KOBROOT\\MODULES\\PACKFS.IRX;1")) return -1;
    bool bound = false;
    // A bind can return before the module has registered its server; the client's server pointer
    // stays null until then, so it is the real test.
    for (int t = 0; t < kStartTries * 100 && !bound; ++t) {
        kvoSifBindRpc(&s.client, kPackfsRpcId, 0);
        bound = s.client.server.load() != nullptr;
        if (!bound) Pause();
    }
    if (!bound) {
        kvoPrintf("PFS: giving up on binding the pack module\n");
        return -1;
    }

    if (loadStreamModules) {
        if (loadStreamModules() < 0) {
            kvoPrintf("PFS: the stream modules did not load\n");
            return -1;
        }
    } else if (!Retry("loading", LoadModule, "cdrom0:\\KOBROOT\\MODULES\\STREAM.IRX;1")) {
        return -1;
    }

    {
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        // Puts the default back, so SetPackErrorCallback has to be called after this function to
        // last.
        s.errorFunction = PackErrorCallback;
    }
    std::uint32_t media[4] = {s.iopOnDisc ? 1u : 0u, s.mainOnDisc ? 1u : 0u, 0, 0};
    if (SendToIop(PACKFS_SET_MEDIA, media, sizeof media, true) < 0) return -1;

    std::lock_guard<std::recursive_mutex> lock(s.lock);
    // Numbering starts over with the slots, so handles from before this call must not be polled
    // any more: the same numbers are given out again.
    for (int i = 0; i < kSlotCount; ++i) {
        s.slots[i] = Slot{};
        s.slots[i].request.status = &s.statuses[i];
        s.statuses[i].status.store(PACKFS_STATUS_FREE);
        s.statuses[i].wakeSema.store(s.readsDone);
    }
    s.currentName[0] = 0;
    s.counter = kFirstCounter;
    if (s.iopOnDisc || s.mainOnDisc) {
        kvoCdDiskReady(0);
        kvoCdDiskReady(1);
    }
    return 0;
}

// Replaces the mounted pack. The header is read alone first to learn the directory's size, then
// the whole directory is read, checked and taken. After a failure no pack is mounted, not even the
// earlier one.
int OpenPackFile(const char* path) {
    PackState& s = P();
    if (!s.slots || !path) return -1;
    // Reads still under way belong to the old pack, whose path and directory are dropped next.
    PackWaitAll(0);
    std::string resolved;
    {
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        resolved = PackResolvePath(path, s.mainOnDisc);
        if (StartsWith(resolved, "cdrom0:")) resolved.erase(0, 7);
        DropDirectory();
        s.mounted = 0;
        if (resolved.empty() || resolved.size() >= kPackfsPathSize) return -1;
        s.packPath = resolved;
        // Set this early because ReadInto goes through QueueRead, which refuses reads while
        // nothing is mounted. Lookups still answer 0, as the directory pointer is null.
        s.mounted = 16;
    }
    // Also called with the lock already held, which works because the lock is recursive.
    auto fail = [&](const char* why) {
        kvoPrintf("PFS: cannot open %s: %s\n", resolved.c_str(), why);
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        DropDirectory();
        s.mounted = 0;
        return -1;
    };
    if (SendPath(PACKFS_SET_MAIN_PACK, resolved) < 0) return fail("the pack module does not answer");

    alignas(64) std::uint8_t header[F::kHeaderSize];
    if (!ReadInto(header, F::kHeaderSize)) return fail("its header cannot be read");
    std::uint64_t size = F::kHeaderSize + std::uint64_t(PackGet32(header + F::kGroupCountOffset)) * F::kGroupRecordSize +
                         PackGet32(header + F::kRecordTablesSizeOffset) + PackGet32(header + F::kIndexSizeOffset);
    // Tested before the allocation, so a damaged header cannot ask for a huge block.
    if (size > F::kMaxReadSize) return fail("its directory is larger than a read");
    std::uint8_t* d = nullptr;
    for (int t = 0; t < kStartTries && !d; ++t) d = static_cast<std::uint8_t*>(MemAlign(64, std::size_t(size)));
    if (!d) return fail("no memory for its directory");
    if (!ReadInto(d, std::uint32_t(size))) {
        // The state does not own the block yet, so it is freed here by hand.
        Free(d);
        return fail("its directory cannot be read");
    }
    {
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        // From here on the state owns the block, and fail frees it through DropDirectory.
        s.directory = d;
        // The block was sized from the first read; a different header now could describe more than
        // was allocated.
        if (std::memcmp(d, header, F::kHeaderSize) != 0) return fail("its header changed while it was read");
        // Every rule the lookups rely on, once, before anything is taken.
        std::string fault = PackCheckDirectory(d, size);
        if (!fault.empty()) return fail(fault.c_str());
        TakeDirectory(d);
    }
    // The pack's length bounds every file in it: a size beyond it is a
    // damaged entry, refused before anything is allocated for it.
    std::uint32_t length = 0;
    // Opened a second time, as a plain file, just to learn its length. If that fails the length
    // stays 0 and PackLargestFileSize falls back to the largest read.
    int fd = kvoOpen(PackResolvePath(path, s.mainOnDisc).c_str(), KVO_O_RDONLY);
    if (fd >= 0) {
        int end = kvoLseek(fd, 0, KVO_SEEK_END);
        length = end > 0 ? std::uint32_t(end) : 0;
        kvoClose(fd);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        s.packLength = length;
    }
    PackWaitAll(0);
    return 0;
}

// The lower of the pack's length and the largest single read, or 0 while no directory is loaded.
std::uint32_t PackLargestFileSize() {
    PackState& s = P();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    if (s.mounted != 16 || !s.directory) return 0;
    return s.packLength && s.packLength < F::kMaxReadSize ? s.packLength : F::kMaxReadSize;
}

namespace {
std::string s_IopPackFile;
}  // namespace

int SetIopPackFile(const char* path) {
    PackState& s = P();
    if (!s.slots || !path) return -1;
    if (SendPath(PACKFS_SET_IOP_PACK, PackResolvePath(path, s.iopOnDisc)) < 0) return -1;
    // Remembered as the caller wrote it, not resolved, and not before the module has accepted it.
    s_IopPackFile = path;
    return 0;
}

// The pointer is good until the next successful SetIopPackFile.
const char* GetIopPackFile() { return s_IopPackFile.c_str(); }

bool PackIsMounted() {
    std::lock_guard<std::recursive_mutex> lock(P().lock);
    return P().mounted == 16 && P().directory;
}

// "host0:Data/Main.pak;1" becomes "cdrom0:\KOBROOT\MAIN.PAK;1" on disc and
// "host0:\KOBROOT\DATA\MAIN.PAK" on the host. An empty or null name gives an empty path.
std::string PackResolvePath(const char* name, bool onDisc) {
    if (!name || !*name) return "";
    std::string n;
    for (const char* c = name; *c; ++c) n += *c == '/' ? '\\' : Lower(*c);
    for (const char* device : {"host0:", "cdrom0:", "host:", "cdrom:"})
        if (StartsWith(n, device)) {
            n.erase(0, std::strlen(device));
            break;
        }
    // Takes off a version suffix of one character, as in ";1"; the disc branch puts its own back.
    if (n.size() >= 2 && n[n.size() - 2] == ';') n.resize(n.size() - 2);
    while (!n.empty() && n.back() == '\\') n.pop_back();
    std::string out;
    if (onDisc) {
        if (n.size() >= 2 && n[1] == ':') n.erase(0, 2);
        // On disc the folders are dropped and the file is looked for directly under KOBROOT, so
        // two packs of the same name in different folders would meet there.
        std::size_t slash = n.rfind('\\');
        std::string file = slash == std::string::npos ? n : n.substr(slash + 1);
        out = "cdrom0:\\KOBROOT\\";
        for (char c : file) out += Upper(c);
        out += ";1";
    } else {
        // Leading backslashes go, because the root put in front ends with one.
        std::size_t b = n.find_first_not_of('\\');
        std::string rest = b == std::string::npos ? "" : n.substr(b);
        out = "host0:\\KOBROOT\\";
        for (char c : rest) out += Upper(c);
    }
    return out;
}

// ---------------------------------------------------------------- lookups

std::uint32_t PackLookup(const char* name, int mode, int granularity) {
    PackState& s = P();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    // Cleared before the first return, so a find that fails leaves no position of an earlier file
    // behind.
    if (mode == PACK_FIND) s.currentPosition = 0;
    if (s.mounted != 16 || !s.directory || !name) return 0;
    char normal[kMaxNormalisedName + 1];
    std::size_t length = 0;
    if (!Normalise(name, normal, length)) return 0;
    if (mode == PACK_FIND) std::memcpy(s.currentName, normal, length + 1);
    if (!length) return 0;

    std::uint32_t answer = 0;
    // Once a group matches, its answer is final even when it is 0; the name index is not searched
    // for that name.
    if (LookupNumbered(normal, length, mode, granularity, answer)) return answer;

    // The key: the extension, when the table has it, becomes its code.
    std::uint8_t key[kMaxNormalisedName + 1];
    std::memcpy(key, normal, length);
    std::size_t keyLength = length, e = 0;
    // Looks back for the last dot, but not beyond the last folder. If "dat" is the third
    // extension, "menu.dat" turns into "menu" and the byte 3: five bytes, with e at 4. An
    // extension that the table lacks stays as text.
    for (std::size_t i = length; i-- > 0;) {
        if (normal[i] == '\\') break;
        if (normal[i] != '.') continue;
        std::size_t extLength = length - i - 1;
        if (extLength >= 1 && extLength <= 3) {
            for (std::uint32_t k = 0; k < F::kExtensionCount; ++k)
                if (std::strcmp(s.extensions[k], normal + i + 1) == 0) {
                    key[i] = std::uint8_t(k + 1);
                    keyLength = i + 1;
                    e = i;
                    break;
                }
        }
        break;
    }
    long at = FindEntry(key, keyLength, e);
    if (at < 0) return 0;
    const std::uint8_t* entry = s.index + at;
    // The position has three bytes, lowest first.
    std::uint32_t position = entry[0] | entry[1] << 8 | entry[2] << 16;
    std::uint32_t size = PackGet32(entry + F::kEntrySizeOffset);
    switch (mode) {
    // The bit is looked at in this mode alone; the others answer from the entry whether it is set
    // or not.
    case PACK_EXISTS: return (entry[F::kEntryPrefixOffset] & F::kEntryAbsentBit) ? 0 : 1;
    case PACK_SIZE: return RoundUp(size, granularity);
    case PACK_POSITION: return position;
    default:
        s.currentPosition = position;
        s.currentSize = size;
        s.currentChecksum = s.checksums ? PackGet32(entry + F::kEntryChecksumOffset) : 0;
        return position;
    }
}

std::uint32_t PackFindFile(const char* name) { return PackLookup(name, PACK_FIND); }
std::uint32_t PackGetFileSize(const char* name, int granularity) { return PackLookup(name, PACK_SIZE, granularity); }
std::uint32_t PackGetFilePosition(const char* name) { return PackLookup(name, PACK_POSITION); }

// ------------------------------------------------------------------ reads

namespace {

// Takes a free slot, fills in its request and sends it without waiting. The result is a positive
// handle or a negative error. The checks come before the slot is touched, so a refused read
// changes nothing in it.
int QueueRead(int position, std::uint32_t size, void* destination, const char* name, int priority,
              PackReadCallback callBack, void* argument, std::uint32_t checksum, bool ipu) {
    PackState& s = P();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    if (s.mounted != 16 || !s.slots) return PACK_NOT_MOUNTED;
    // Frees the slots of finished reads first, so a full queue is reported only if it really is
    // full.
    PackProcessCompletions();
    int slot = -1;
    // Searches from the counter's slot to the end, then from the front: with the counter at 70 it
    // starts at slot 6.
    for (int i = s.counter % kSlotCount; i < kSlotCount && slot < 0; ++i)
        if (s.slots[i].state == kFree) slot = i;
    for (int i = 0; i < kSlotCount && slot < 0; ++i)
        if (s.slots[i].state == kFree) slot = i;
    if (slot < 0) return PACK_QUEUE_FULL;

    // A position the medium cannot address is read by name instead.
    std::int64_t p = position;
    // A negative position is used as its absolute value even in a pack without the positions flag:
    // -500 reads at 500, while 500 does so only with the flag and otherwise becomes -1, a read by
    // name. In 64 bits the negation cannot overflow.
    if (p < 0) p = -p;
    else if (p > 0 && !s.positions) p = -1;
    if (p == 0 || p > F::kMaxPosition) p = -1;

    // The EE's DMA moves blocks of 16 bytes, so the destination has to start on such a boundary.
    if (reinterpret_cast<std::uintptr_t>(destination) % 16 != 0 || !destination) return PACK_BAD_ALIGNMENT;
    const char* n = name ? name : "";
    if (s.mainOnDisc) {
        if (std::strncmp(n, "cdrom0:", 7) == 0) n += 7;
        else if (std::strncmp(n, "cdrom:", 6) == 0) n += 6;
    }
    if (std::strlen(n) >= kPackfsNameSize) return PACK_NAME_TOO_LONG;
    if (size == 0 || size > F::kMaxReadSize) return PACK_BAD_SIZE;

    Slot& sl = s.slots[slot];
    PackfsStatus& st = s.statuses[slot];
    sl.request = PackfsRequest{};
    std::strcpy(sl.request.name, n);
    sl.request.priority = std::uint8_t(priority);
    sl.request.status = &st;
    sl.request.position = std::int32_t(p);
    sl.request.size = size;
    sl.request.destination = destination;
    sl.checksum = checksum;
    sl.callBack = callBack;
    sl.argument = argument;
    sl.tries = 0;
    sl.ipu = ipu;
    st.result.store(0, std::memory_order_relaxed);
    st.tailLength.store(0, std::memory_order_relaxed);
    // Set before the request is sent: done afterwards, it could overwrite an answer that the
    // module has already given.
    st.status.store(PACKFS_STATUS_PENDING, std::memory_order_release);
    sl.state = kQueued;
    int handle = slot + kSlotCount * s.counter;
    sl.handle = handle;
    // The IOP side sees main memory and not the EE's cache, so the request must be written back
    // before it is sent.
    kvoFlushCache(0);
    if (SendToIop(PACKFS_QUEUE_READ, &sl.request, sizeof sl.request, false) < 0) {
        FreeSlot(slot);
        return PACK_NOT_MOUNTED;
    }
    // Handles stay positive: the counter starts again before it overflows.
    s.counter = s.counter >= (0x7fffffff / kSlotCount) - 1 ? kFirstCounter : s.counter + 1;
    return handle;
}

}  // namespace

int PackQueueRead(int position, std::uint32_t size, void* destination, const char* name, int priority,
                  PackReadCallback callBack, void* argument, std::uint32_t checksum) {
    return QueueRead(position, size, destination, name, priority, callBack, argument, checksum, false);
}

int PackReadFileAsync(const char* name, void* destination) {
    PackState& s = P();
    // Held over both calls, because another thread's find in between would replace the current
    // position and size.
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    if (!PackFindFile(name)) return PACK_NOT_FOUND;
    // Reads the whole file, so the destination needs room for the size that PackGetFileSize
    // reports.
    return QueueRead(int(s.currentPosition), s.currentSize, destination, name, 255, nullptr, nullptr,
                     s.currentChecksum, false);
}

// The mark set by the last argument lets PackSyncIPU find this read again if it fails; the data is
// not checked against a checksum.
int PackReadIPU(const char* name, int position, std::uint32_t size, void* destination) {
    return QueueRead(position, size, destination, name, 255, nullptr, nullptr, 0, true);
}

// Finishes the reads that the module has ended: puts the tail in place, tests the checksum, frees
// the slot and runs the call-back. It does not wait, and reads still pending are passed over.
void PackProcessCompletions() {
    PackState& s = P();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    if (s.processing || !s.slots) return;
    s.processing = true;
    for (int i = 0; i < kSlotCount; ++i) {
        Slot& sl = s.slots[i];
        if (sl.state != kQueued) continue;
        PackfsStatus& st = s.statuses[i];
        // The acquire keeps the reads of the tail and its length behind this load, so they belong
        // to the status just seen.
        std::int32_t status = st.status.load(std::memory_order_acquire);
        if (status == PACKFS_STATUS_PENDING || status == PACKFS_STATUS_FREE) continue;
        auto* dest = static_cast<std::uint8_t*>(sl.request.destination);
        std::uint32_t size = sl.request.size;
        if (status == PACKFS_STATUS_DONE) {
            std::uint32_t tail = st.tailLength.load(std::memory_order_relaxed);
            // A tail longer than the read would be copied to a place before the buffer, so it
            // counts as a read error.
            if (tail > kPackfsTailSize || tail > size) {
                status = PACKFS_STATUS_READ_ERROR;
            } else if (tail) {
                // The last bytes arrive in the status block and not in the buffer: with a size of
                // 100 and a tail of 4 they go to offset 96. The checksum below covers them, so
                // this has to come first.
                std::memcpy(dest + size - tail, st.tail, tail);
                kvoFlushCache(0);
            }
        }
        if (status == PACKFS_STATUS_DONE && s.checksums && sl.checksum && Checksum(dest, size) != sl.checksum) {
            WriteCrcFailFile(dest, size);
            // The count includes the first read, so kPackChecksumTries is the total number of
            // reads. If the request cannot be sent again, the read ends as an error.
            if (++sl.tries < kPackChecksumTries) {
                // Read again into the same slot: the handle stays pending.
                st.result.store(0, std::memory_order_relaxed);
                st.tailLength.store(0, std::memory_order_relaxed);
                st.status.store(PACKFS_STATUS_PENDING, std::memory_order_release);
                if (SendToIop(PACKFS_QUEUE_READ, &sl.request, sizeof sl.request, false) >= 0) continue;
            }
            kvoPrintf("PFS: %s fails its checksum\n", sl.request.name[0] ? sl.request.name : "a read");
            status = PACKFS_STATUS_READ_ERROR;
        }
        // Copied before FreeSlot clears the pointer, and because the call-back may queue a read
        // that takes this very slot.
        PackReadCallback callBack = sl.callBack;
        void* argument = sl.argument;
        if (status == PACKFS_STATUS_DONE || callBack) {
            FreeSlot(i);
        } else {
            // Kept until its owner has polled it.
            sl.state = kFailed;
            sl.failStatus = status;
        }
        // A size of 0 tells the call-back that the read failed. It runs with the lock held and
        // processing set, so it may queue new reads but must not wait for others: they are not
        // finished before it returns.
        if (callBack) callBack(dest, status == PACKFS_STATUS_DONE ? size : 0, argument);
    }
    s.processing = false;
}

// Returns -1 while the read is pending, 0 once it is over and the failure status if it failed. The
// optional result receives the module's count.
int PackPollRead(int handle, std::uint32_t* result) {
    PackState& s = P();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    if (result) *result = 0;
    // Refuses numbers that were not given out yet: with the counter at 66, handle 4163 (counter
    // 65) passes and 4224 (counter 66) does not.
    if (!s.slots || handle < kSlotCount || handle / kSlotCount >= s.counter) return PACK_BAD_HANDLE;
    PackProcessCompletions();
    int i = SlotOf(handle);
    Slot& sl = s.slots[i];
    // Another read has the slot now. It had to be free for that, so the one asked about is over.
    if (sl.handle != handle) return 0;
    if (result) *result = s.statuses[i].result.load(std::memory_order_acquire);
    if (sl.state == kQueued) {
        // Finished by the module but not yet processed (the call-back
        // thread holds the processing): still pending here.
        if (result && *result == sl.request.size) *result = sl.request.size - s.statuses[i].tailLength.load();
        return -1;
    }
    if (sl.state == kFailed) {
        std::int32_t status = sl.failStatus;
        // The failure is reported once: the slot is free afterwards, and a second poll of the same
        // handle returns 0.
        FreeSlot(i);
        return status;
    }
    return 0;
}

// With peek set it returns at once, 1 for reads pending and 0 for none; otherwise it blocks until
// none is queued. Failed reads do not hold it up, so 0 does not mean that they all succeeded.
// Without a mounted pack it returns 1.
int PackWaitAll(int peek) {
    PackState& s = P();
    for (;;) {
        bool sleep = false;
        {
            std::lock_guard<std::recursive_mutex> lock(s.lock);
            if (s.mounted != 16 || !s.slots) return 1;
            PackProcessCompletions();
            bool pending = false;
            for (int i = 0; i < kSlotCount && !pending; ++i) pending = s.slots[i].state == kQueued;
            if (peek) return pending ? 1 : 0;
            if (!pending) return 0;
            // A pending read signals the semaphore when it ends: sleep until
            // one does (one that ended already left it signalled).
            sleep = s.readsDone >= 0;
            // Counted under the lock before sleeping, so that a waiter who wakes knows whether to
            // pass the signal on.
            if (sleep) ++s.waiters;
        }
        if (!sleep) {
            Pause();
            continue;
        }
        // Waits without the lock, so that other threads can queue, poll and finish reads in the
        // meantime.
        kvoWaitSema(s.readsDone);
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        if (--s.waiters > 0) kvoSignalSema(s.readsDone);
    }
}

// Returns 1 while any read is queued, not just an IPU one, then -1 for a failed IPU read and 0
// when there is none. Each call reports and frees one failure, so several take several calls.
int PackSyncIPU(int) {
    PackState& s = P();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    if (s.mounted != 16 || !s.slots) return 1;
    PackProcessCompletions();
    for (int i = 0; i < kSlotCount; ++i)
        if (s.slots[i].state == kQueued) return 1;
    for (int i = 0; i < kSlotCount; ++i)
        if (s.slots[i].state == kFailed && s.slots[i].ipu) {
            FreeSlot(i);
            return -1;
        }
    return 0;
}

// Null is allowed and switches the reports off, since EeServerFunction tests the pointer before
// the call.
void SetPackErrorCallback(PackErrorFunction function) {
    std::lock_guard<std::recursive_mutex> lock(P().lock);
    P().errorFunction = function;
}

void PackErrorCallback(int event) {
    static const char* const kMessages[] = {
        "PFS(_PackErrorCallback): Open/Read failure!\n",
        "PFS(_PackErrorCallback): Tray open!\n",
        "PFS(_PackErrorCallback): Tray closed!\n",
        "PFS(_PackErrorCallback): Wrong disk inserted!\n",
        "PFS(_PackErrorCallback): Open/Read failure restored!\n",
    };
    // Events count from 1 and the table from 0; numbers outside 1 to 5 print nothing.
    if (event >= 1 && event <= 5) kvoDebugWrite(kMessages[event - 1], std::strlen(kMessages[event - 1]));
}

void PackCallbackThreadMain(void*) {
    PackState& s = P();
    s.eeServer = kvoSifRegisterRpc(KvoSifSide::Ee, kPackfsRpcId, EeServerFunction, s.receive, sizeof s.receive);
    // Set even when the registration failed, so that InitPackFileSystem does not sit out its whole
    // wait. It has to come before the loop, which keeps this thread to serve calls.
    s.serverReady = true;
    if (s.eeServer) kvoSifRpcLoop(s.eeServer);
}

void PackFinishPendingReads() { PackWaitAll(0); }
