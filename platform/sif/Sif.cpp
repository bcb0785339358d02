// Host stand-in for the sub-processor interface (see Sif.h).
#include "platform/sif/Sif.h"

#include "platform/kernel/Kernel.h"

#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace {

// One call on its way to a server. It holds its own copy of the send data, so the caller may reuse
// its send buffer at once; the receive pointer is the caller's own memory and must stay valid
// until the call finishes, also with KVO_SIF_RPC_M_NOWAIT.
struct PendingCall {
    KvoSifClient* client;
    int function;
    std::vector<std::uint8_t> send;
    void* receive;
    int receiveSize;
    KvoSifEndFunc end;
    void* endArg;
    // Guarded by SifState::mutex, not by the server's mutex; FinishCall sets it and a blocking
    // kvoSifCallRpc waits for it.
    bool done = false;
};

}  // namespace

struct KvoSifServer {
    KvoSifSide side;
    unsigned rpcId;
    KvoSifRpcFunc func;
    void* buffer;
    std::size_t bufferSize;
    // Guards queue and removed. On an inline server it is also held while the server function
    // runs.
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::shared_ptr<PendingCall>> queue;
    bool removed = false;
    bool inlineCalls = false;  // served on the caller's thread
};

namespace {

constexpr std::size_t kDefaultIopHeapSize = 2u << 20;
constexpr std::size_t kIopAlign = 64;
constexpr std::uint32_t kIopAddressBase = 0x00100000u;  // keeps 0 meaning "none"

struct SifState {
    std::mutex mutex;
    // Servers are never freed: clients may hold a pointer to a removed one.
    std::vector<KvoSifServer*> servers;
    // Shared by the callers waiting on any server, so each one checks its own call's done flag
    // after a wake-up.
    std::condition_variable callDone;

    // IOP heap: one arena, allocations by offset.
    std::size_t heapSize = kDefaultIopHeapSize;
    std::size_t arenaSize = 0;
    std::uint8_t* arena = nullptr;
    // Ordered by offset, which the first-fit search in kvoSifAllocIopHeap relies on. Sizes are
    // stored already rounded up to kIopAlign.
    std::map<std::size_t, std::size_t> blocks;  // offset -> size

    // Registrations outlive an IOP reboot; only startedModules is emptied by one.
    std::map<std::string, KvoIopModuleStart> hostModules;  // upper-case file name
    std::map<std::string, int> startedModules;             // this boot's host modules
    int nextModuleId = 1;
    std::vector<KvoIopLogEntry> log;
    int failNext = 0;

    unsigned nextDmaId = 1;
};

// Built on first use and never destroyed, so start-up code can register modules in any order and
// worker threads still running at exit keep a valid mutex.
SifState& S() {
    static SifState* s = new SifState;
    return *s;
}

// The caller must hold SifState::mutex. Removed servers stay in the list but are skipped, which
// frees their id for a new registration.
KvoSifServer* FindServer(KvoSifSide side, unsigned rpcId) {
    for (KvoSifServer* server : S().servers)
        if (!server->removed && server->side == side && server->rpcId == rpcId) return server;
    return nullptr;
}

int Bind(KvoSifClient* client, KvoSifSide side, unsigned rpcId, unsigned mode) {
    if (!client) return -1;
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    client->rpcId = rpcId;
    client->mode = mode;
    // Null when no such server is registered, and the bind still returns 0; callers test this
    // field, not the return value. A later registration does not fill it in, so they have to bind
    // again.
    client->server = FindServer(side, rpcId);
    return 0;
}

// Runs one call in the server's single receive buffer, so two calls of a server must not be in
// here together. With complete false the completion function is left to the caller, which the
// inline path uses to run it after releasing the server's mutex.
void RunCall(KvoSifServer* server, PendingCall& call, bool complete = true) {
    // The size fits because kvoSifCallRpc refuses a sendSize above bufferSize. With nothing sent,
    // the buffer keeps what the previous call left in it.
    if (!call.send.empty()) std::memcpy(server->buffer, call.send.data(), call.send.size());
    void* reply = server->func(call.function, server->buffer, static_cast<int>(call.send.size()));
    if (reply && call.receive && call.receiveSize > 0)
        std::memmove(call.receive, reply, static_cast<std::size_t>(call.receiveSize));
    if (complete && call.end) {
        KvoInterruptLock lock;
        call.end(call.endArg);
    }
}

// Takes SifState::mutex, so callers release the server's mutex first: kvoSifRemoveRpc locks the
// two in the opposite order.
void FinishCall(PendingCall& call) {
    SifState& s = S();
    {
        // Changing done under the mutex the waiter tests it with means the wake-up can't fall
        // between its test and its wait.
        std::lock_guard<std::mutex> lock(s.mutex);
        call.done = true;
        call.client->busy = 0;
    }
    s.callDone.notify_all();
}

// The module's file name without folders and version, upper-cased.
std::string ModuleFileName(const char* path) {
    std::string p = path ? path : "";
    std::size_t cut = p.find_last_of("\\/:");
    std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    std::size_t version = name.find(';');
    if (version != std::string::npos) name.erase(version);
    // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
    // can hold.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Takes one failure off the test hook's count; true when this attempt fails.
bool ConsumeFailure(SifState& s) {
    if (s.failNext <= 0) return false;
    --s.failNext;
    return true;
}

// Needs SifState::mutex held. An arena with blocks in use is kept whatever heapSize says, since
// replacing it would leave their owners with dangling pointers; a new size waits until no block is
// left.
void EnsureArena(SifState& s) {
    if (s.arena && (s.arenaSize == s.heapSize || !s.blocks.empty())) return;
    std::free(s.arena);
    s.arenaSize = (s.heapSize + kIopAlign - 1) / kIopAlign * kIopAlign;
    s.arena = static_cast<std::uint8_t*>(std::aligned_alloc(kIopAlign, s.arenaSize));
    if (!s.arena) s.arenaSize = 0;
}

void ServerThreadMain(void* arg) { kvoSifRpcLoop(static_cast<KvoSifServer*>(arg)); }

}  // namespace

// ---------------------------------------------------------------------- RPC
void kvoSifInitRpc(int) {}

int kvoSifBindRpc(KvoSifClient* client, unsigned rpcId, unsigned mode) {
    return Bind(client, KvoSifSide::Iop, rpcId, mode);
}

int kvoIopSifBindRpc(KvoSifClient* client, unsigned rpcId, unsigned mode) {
    return Bind(client, KvoSifSide::Ee, rpcId, mode);
}

int kvoSifCallRpc(KvoSifClient* client, int function, unsigned mode, const void* send,
                  int sendSize, void* receive, int receiveSize, KvoSifEndFunc end,
                  void* endArg) {
    if (!client) return -1;
    KvoSifServer* server = client->server;
    if (!server) return -1;
    if (sendSize < 0 || static_cast<std::size_t>(sendSize) > server->bufferSize ||
        (sendSize > 0 && !send))
        return -3;
    int expected = 0;
    // Claims the client in one atomic step, so of two threads calling through the same client one
    // gets -2. From here on, every way out has to clear busy again.
    if (!client->busy.compare_exchange_strong(expected, 1)) return -2;

    if (server->inlineCalls) {
        PendingCall call{client, function, {}, receive, receiveSize, end, endArg};
        if (sendSize > 0) {
            const auto* bytes = static_cast<const std::uint8_t*>(send);
            call.send.assign(bytes, bytes + sendSize);
        }
        bool served = false;
        {
            // One call at a time in the server's buffer; the completion runs
            // after, without the server's lock.
            std::lock_guard<std::mutex> lock(server->mutex);
            if (!server->removed) {
                RunCall(server, call, false);
                served = true;
            }
        }
        // busy is still set while the completion function runs, so a new call on the same client
        // from inside it gets -2.
        if (served && call.end) {
            KvoInterruptLock lock;
            call.end(call.endArg);
        }
        FinishCall(call);
        return 0;
    }
    // Shared between caller and server thread: with KVO_SIF_RPC_M_NOWAIT the caller returns while
    // the queue or the server loop still needs the call.
    auto call = std::make_shared<PendingCall>();
    call->client = client;
    call->function = function;
    if (sendSize > 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(send);
        call->send.assign(bytes, bytes + sendSize);
    }
    call->receive = receive;
    call->receiveSize = receiveSize;
    call->end = end;
    call->endArg = endArg;
    {
        std::lock_guard<std::mutex> lock(server->mutex);
        // Tested under the same lock as the push, so no call can enter the queue once the loop has
        // seen removed and emptied it. The client may still point at a server from before a
        // reboot; it has to bind again.
        if (server->removed) {
            client->busy = 0;
            return -1;
        }
        server->queue.push_back(call);
    }
    server->cv.notify_one();

    if (!(mode & KVO_SIF_RPC_M_NOWAIT)) {
        SifState& s = S();
        std::unique_lock<std::mutex> lock(s.mutex);
        s.callDone.wait(lock, [&] { return call->done; });
    }
    return 0;
}

int kvoSifCheckStatRpc(KvoSifClient* client) {
    if (!client) return 0;
    int held = client->heldBusy.load();
    // Uses up one held answer per check: after kvoSifHoldBusy(client, 2) two checks return 1 and
    // the third reports the real state. A failed exchange reloads held, so concurrent checks don't
    // spend the same answer twice.
    while (held > 0)
        if (client->heldBusy.compare_exchange_weak(held, held - 1)) return 1;
    return client->busy ? 1 : 0;
}

void kvoSifHoldBusy(KvoSifClient* client, int n) {
    if (client) client->heldBusy = n > 0 ? n : 0;
}

KvoSifServer* kvoSifRegisterRpc(KvoSifSide side, unsigned rpcId, KvoSifRpcFunc func, void* buffer,
                                std::size_t bufferSize) {
    if (!func || (bufferSize > 0 && !buffer)) return nullptr;
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Lookup and insertion share one lock, so two threads can't both register the same id on a
    // side.
    if (FindServer(side, rpcId)) return nullptr;
    // The initialisers go by position and must follow the field order of KvoSifServer; inlineCalls
    // keeps its default.
    auto* server = new KvoSifServer{side, rpcId, func, buffer, bufferSize, {}, {}, {}, false};
    s.servers.push_back(server);
    return server;
}

void kvoSifRpcLoop(KvoSifServer* server) {
    if (!server) return;
    for (;;) {
        std::shared_ptr<PendingCall> call;
        {
            std::unique_lock<std::mutex> lock(server->mutex);
            server->cv.wait(lock, [&] { return server->removed || !server->queue.empty(); });
            // Removal goes before queued work: calls still waiting are dropped, and their
            // completion functions don't run.
            if (server->removed) {
                // Calls that were never served end without a reply.
                while (!server->queue.empty()) {
                    std::shared_ptr<PendingCall> dropped = server->queue.front();
                    server->queue.pop_front();
                    // FinishCall takes SifState::mutex, which must not be requested while this
                    // server's mutex is held.
                    lock.unlock();
                    FinishCall(*dropped);
                    lock.lock();
                }
                return;
            }
            call = server->queue.front();
            server->queue.pop_front();
        }
        // Runs without the server's mutex, so other clients can queue calls meanwhile. Calls are
        // served one at a time in queue order as long as a single thread runs this loop.
        RunCall(server, *call);
        FinishCall(*call);
    }
}

KvoSifServer* kvoIopStartRpcServer(unsigned rpcId, KvoSifRpcFunc func, void* buffer,
                                   std::size_t bufferSize, int priority, const char* name) {
    KvoSifServer* server = kvoSifRegisterRpc(KvoSifSide::Iop, rpcId, func, buffer, bufferSize);
    if (!server) return nullptr;
    int thread = kvoCreateThread(ServerThreadMain, server, priority, 0x1000, name);
    if (thread < 0 || kvoStartThread(thread) < 0) {
        // Gives the id back, so a later attempt can register it again.
        kvoSifRemoveRpc(server);
        return nullptr;
    }
    return server;
}

KvoSifServer* kvoIopStartInlineRpcServer(unsigned rpcId, KvoSifRpcFunc func, void* buffer,
                                         std::size_t bufferSize) {
    KvoSifServer* server = kvoSifRegisterRpc(KvoSifSide::Iop, rpcId, func, buffer, bufferSize);
    if (server) {
        std::lock_guard<std::mutex> lock(server->mutex);
        server->inlineCalls = true;
    }
    return server;
}

// Doesn't wait for a call that is being served on a loop thread; the loop notices the flag when
// that call is done. Removing a server twice does no harm.
void kvoSifRemoveRpc(KvoSifServer* server) {
    if (!server) return;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        // Both locks are needed: FindServer reads removed under the state's mutex, the loop and
        // kvoSifCallRpc under the server's.
        std::lock_guard<std::mutex> serverLock(server->mutex);
        server->removed = true;
    }
    server->cv.notify_all();
}

// ------------------------------------------------------------------ SIF DMA
unsigned kvoSifSetDma(const KvoSifDmaTransfer* transfers, int count) {
    if (!transfers || count <= 0) return 0;
    // All transfers are checked before the first is copied, so a bad entry anywhere in the list
    // leaves every destination untouched.
    for (int i = 0; i < count; ++i) {
        const KvoSifDmaTransfer& t = transfers[i];
        if (t.size < 0 || (t.size > 0 && (!t.src || !t.dest))) return 0;
    }
    for (int i = 0; i < count; ++i)
        if (transfers[i].size > 0)
            std::memmove(transfers[i].dest, transfers[i].src,
                         static_cast<std::size_t>(transfers[i].size));
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    unsigned id = s.nextDmaId++;
    // Skips 0 when the counter wraps, since 0 reports bad input.
    if (s.nextDmaId == 0) s.nextDmaId = 1;
    return id;
}

int kvoSifDmaStat(unsigned) { return -1; }

// ----------------------------------------------------------------- IOP heap
void kvoSifSetIopHeapSize(std::size_t bytes) {
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only stores the size. EnsureArena applies it at the next init, allocation or free-space
    // query that finds no block in use.
    s.heapSize = bytes;
}

int kvoSifInitIopHeap() {
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    EnsureArena(s);
    return 0;
}

void* kvoSifAllocIopHeap(std::size_t size) {
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    EnsureArena(s);
    // Refusing sizes above the arena first also keeps the rounding below from overflowing.
    if (!s.arena || size == 0 || size > s.arenaSize) return nullptr;
    std::size_t need = (size + kIopAlign - 1) / kIopAlign * kIopAlign;
    std::size_t at = 0;  // first fit between the blocks in use
    for (const auto& [offset, length] : s.blocks) {
        // With 64-byte blocks at offsets 0 and 192, a request for 100 bytes needs 128: the gap
        // before offset 0 is empty, at moves to 64, and 192 - 64 = 128 is just enough, so the
        // block goes at 64.
        if (offset - at >= need) break;
        at = offset + length;
    }
    // Reached with at in a gap that fits or behind the last block; only the second case can fail
    // here.
    if (at > s.arenaSize || s.arenaSize - at < need) return nullptr;
    s.blocks[at] = need;
    return s.arena + at;
}

int kvoSifFreeIopHeap(void* block) {
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.arena || !block) return -1;
    auto* p = static_cast<std::uint8_t*>(block);
    if (p < s.arena || p >= s.arena + s.arenaSize) return -1;
    // Only the exact start of a block is accepted; a pointer into its middle gives -1. The gap
    // needs no merging, as free space is worked out from the blocks that remain.
    auto it = s.blocks.find(static_cast<std::size_t>(p - s.arena));
    if (it == s.blocks.end()) return -1;
    s.blocks.erase(it);
    return 0;
}

std::size_t kvoSifQueryTotalFreeIopHeap() {
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    EnsureArena(s);
    // A sum over all gaps, so one allocation of this size can still fail when the free space is
    // split up.
    std::size_t used = 0;
    for (const auto& block : s.blocks) used += block.second;
    return used < s.arenaSize ? s.arenaSize - used : 0;
}

// Any byte of the arena has an address, not just block starts: offset 128 becomes 0x00100080, and
// kvoIopPointer takes the base off again.
std::uint32_t kvoIopAddress(const void* p) {
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto* b = static_cast<const std::uint8_t*>(p);
    if (!s.arena || b < s.arena || b >= s.arena + s.arenaSize) return 0;
    return kIopAddressBase + static_cast<std::uint32_t>(b - s.arena);
}

void* kvoIopPointer(std::uint32_t address) {
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The test against the base comes first because the unsigned subtraction would wrap for a
    // smaller address.
    if (!s.arena || address < kIopAddressBase || address - kIopAddressBase >= s.arenaSize)
        return nullptr;
    return s.arena + (address - kIopAddressBase);
}

// ------------------------------------------------------- modules and reboot
void kvoSifRegisterHostModule(const char* fileName, KvoIopModuleStart start) {
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string name = ModuleFileName(fileName);
    // A null start function withdraws the registration; later loads of that name then count as
    // plain modules.
    if (start)
        s.hostModules[name] = start;
    else
        s.hostModules.erase(name);
}

int kvoSifLoadModule(const char* path, int argLength, const char* args) {
    SifState& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    KvoIopLogEntry entry{KvoIopLogEntry::Load, path ? path : "", {}, false};
    if (args && argLength > 0) entry.args.assign(args, args + argLength);
    if (ConsumeFailure(s)) {
        s.log.push_back(entry);
        return -1;
    }

    std::string name = ModuleFileName(path);
    int result;
    auto running = s.startedModules.find(name);
    auto host = s.hostModules.find(name);
    // A module already running in this boot is not started again; the new arguments are logged but
    // don't reach it.
    if (running != s.startedModules.end()) {
        result = running->second;
    } else if (host != s.hostModules.end()) {
        // Copied out before unlocking, because a registration made meanwhile could invalidate the
        // iterator.
        KvoIopModuleStart start = host->second;
        int id = s.nextModuleId++;
        // kvoSifRegisterRpc locks the same non-recursive mutex, so holding it across start would
        // deadlock.
        lock.unlock();  // the module registers its servers
        int status = start(args ? argLength : 0, args);
        lock.lock();
        // A start result of 0 or more is replaced by the module id; a negative one is passed on,
        // and the module isn't marked as started, so the next load tries again.
        result = status < 0 ? status : id;
        if (status >= 0) s.startedModules[name] = id;
    } else {
        // A path without a host module gets a fresh id at each load, even when it repeats.
        result = s.nextModuleId++;
    }
    entry.succeeded = result >= 0;
    s.log.push_back(entry);
    return result;
}

int kvoSifRebootIop(const char* imagePath) {
    SifState& s = S();
    std::vector<KvoSifServer*> stopping;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        KvoIopLogEntry entry{KvoIopLogEntry::Reboot, imagePath ? imagePath : "", {}, false};
        // A refused reboot leaves servers, started modules and heap blocks as they were.
        if (ConsumeFailure(s)) {
            s.log.push_back(entry);
            return 0;
        }
        entry.succeeded = true;
        s.log.push_back(entry);
        s.startedModules.clear();
        // Pointers handed out before the reboot no longer count as blocks: freeing one gives -1
        // unless a new block starts there. nextModuleId runs on, so module ids don't repeat across
        // boots.
        s.blocks.clear();
        for (KvoSifServer* server : s.servers)
            if (server->side == KvoSifSide::Iop && !server->removed) stopping.push_back(server);
    }
    // Done after the lock is released, since kvoSifRemoveRpc takes SifState::mutex itself. EE
    // servers were left out above and keep running.
    for (KvoSifServer* server : stopping) kvoSifRemoveRpc(server);
    return 1;
}

int kvoSifSyncIop() { return 1; }

std::vector<KvoIopLogEntry> kvoIopLog() {
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.log;
}

void kvoIopClearLog() {
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.log.clear();
}

void kvoIopFailNextAttempts(int n) {
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Replaces the count left from an earlier call instead of adding to it; loads and reboots draw
    // on the same count.
    s.failNext = n > 0 ? n : 0;
}
