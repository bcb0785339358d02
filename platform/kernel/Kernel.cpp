// Host stand-in for the console kernel (see Kernel.h for the model).
//
// All kernel state lives in one object that is made on first use and never
// destroyed: host threads may still be running while the process ends, and
// no static destructor may pull state from under them.
#include "platform/kernel/Kernel.h"

#include "platform/host/HostConfig.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// ------------------------------------------------------------------ threads
struct ThreadRecord {
    // Ids come from nextThreadId and start at 1, which leaves 0 free to mean the calling thread in
    // FindThread.
    int id = 0;
    KvoThreadEntry entry = nullptr;
    void* arg = nullptr;
    int priority = 0;
    int initPriority = 0;
    // Atomic because the owning thread updates it in WaitingScope and ThreadMain while other
    // threads read it without a common lock.
    std::atomic<int> status{KVO_THS_DORMANT};
    std::size_t stackSize = 0;
    std::string name;
    bool hostOwned = false;  // a host thread that called in, not one we created
    // Stays joinable after the entry function has returned, until kvoStartThread or
    // kvoDeleteThread joins it. Assigning a new thread over a joinable one would end the process.
    std::thread thread;
    std::mutex wakeMutex;
    std::condition_variable wakeCv;
    // Wakeups not yet used by a sleep, changed under wakeMutex. Counting them keeps a wakeup that
    // arrives before its sleep from being lost.
    int wakeupCount = 0;
};

// Guarded by KernelState::semaMutex. Records are held by shared pointer so that a waiter woken by
// kvoDeleteSema can still use the condition variable after the map entry is gone.
struct SemaRecord {
    int count = 0;
    int maxCount = 0;
    bool deleted = false;
    int waiters = 0;
    std::condition_variable cv;
};

struct HandlerEntry {
    int id;
    KvoIntcHandler handler;
    void* arg;
};

constexpr int kDmacChannels = 10;

// One queued cause. The number indexes the DMA channel chains when dmac is set and the interrupt
// cause chains otherwise.
struct RaiseEvent {
    bool dmac;
    int number;
    // Set for a synchronous raise: the raiser waits until done.
    std::shared_ptr<bool> done;
};

struct KernelState {
    std::mutex threadMutex;
    std::map<int, std::shared_ptr<ThreadRecord>> threads;
    int nextThreadId = 1;

    std::mutex semaMutex;
    std::map<int, std::shared_ptr<SemaRecord>> semas;
    int nextSemaId = 1;

    // The global interrupt lock. Ownership depth is kept per thread.
    std::mutex interruptLock;

    // Handler chains, changed and read only under the interrupt lock.
    std::vector<HandlerEntry> intcChains[KVO_INTC_COUNT];
    std::vector<HandlerEntry> dmacChains[kDmacChannels];
    std::atomic<bool> intcEnabled[KVO_INTC_COUNT] = {};
    std::atomic<bool> dmacEnabled[kDmacChannels] = {};
    // One sequence serves both kinds of chain, so an id is not repeated between an interrupt cause
    // and a DMA channel.
    int nextHandlerId = 1;

    // The emulated interrupt thread and its queue of raised causes.
    std::mutex raiseMutex;
    // raiseCv tells the interrupt thread that the queue has work; raiseDoneCv tells synchronous
    // raisers that a chain has ended. Both are used with raiseMutex.
    std::condition_variable raiseCv;
    std::condition_variable raiseDoneCv;
    std::deque<RaiseEvent> raised;
    // Raised causes not yet done: queued, or taken by the interrupt thread
    // and not yet run to the end of their chain.
    int raisedPending = 0;
    bool interruptThreadStarted = false;

    // Vertical blank.
    std::mutex vblankMutex;
    std::condition_variable vblankCv;
    std::atomic<std::uint64_t> vblankCount{0};
    KvoVBlankMode vblankMode = KvoVBlankMode::Stepped;
    std::thread timerThread;
    bool timerStop = false;
    std::mutex stepMutex;  // one stepped blank at a time

    // Debug channel.
    std::recursive_mutex debugMutex;
    KvoDebugSink debugSink = nullptr;
    void* debugUser = nullptr;

    // Cycle counter.
    std::atomic<bool> cycleOverride{false};
    std::atomic<std::uint32_t> cycleValue{0};
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    std::atomic<KvoExecHook> execHook{nullptr};
};

KernelState& K() {
    static KernelState* s = new KernelState;
    return *s;
}

thread_local std::shared_ptr<ThreadRecord> t_self;
// Nesting depth of kvoDI on this thread. While it is above zero this thread owns interruptLock,
// which is not recursive and must not be locked again.
thread_local int t_diDepth = 0;
// True while this thread runs handlers with interruptLock held, and for the whole life of the
// interrupt thread. It turns kvoDI and kvoEI into no-ops and makes synchronous raises run
// directly.
thread_local bool t_inInterrupt = false;

// The calling thread's record; a host thread that was not created here gets
// one on its first call (the first of all is the main thread, id 1).
ThreadRecord& Self() {
    if (!t_self) {
        auto rec = std::make_shared<ThreadRecord>();
        rec->priority = rec->initPriority = 1;
        rec->status = KVO_THS_RUN;
        rec->hostOwned = true;
        rec->name = "host";
        KernelState& k = K();
        std::lock_guard<std::mutex> lock(k.threadMutex);
        rec->id = k.nextThreadId++;
        k.threads[rec->id] = rec;
        t_self = rec;
    }
    return *t_self;
}

// Takes threadMutex itself, so a caller must not hold it. Id 0 means the caller, which is
// registered first if need be; an unknown id gives null. The shared pointer keeps the record alive
// even if another thread deletes it meanwhile.
std::shared_ptr<ThreadRecord> FindThread(int threadId) {
    if (threadId == 0) {
        Self();
        return t_self;
    }
    KernelState& k = K();
    std::lock_guard<std::mutex> lock(k.threadMutex);
    auto it = k.threads.find(threadId);
    return it == k.threads.end() ? nullptr : it->second;
}

// The caller must hold semaMutex and keep it for as long as it uses the record's fields.
std::shared_ptr<SemaRecord> FindSema(int semaId) {
    KernelState& k = K();
    auto it = k.semas.find(semaId);
    if (it == k.semas.end() || it->second->deleted) return nullptr;
    return it->second;
}

// Body of a created host thread. Setting t_self first makes Self() find this record instead of
// registering a second one. The dormant status comes last, because from then on another thread may
// restart or delete the record.
void ThreadMain(std::shared_ptr<ThreadRecord> rec) {
    t_self = rec;
    rec->entry(rec->arg);
    rec->status = KVO_THS_DORMANT;
}

// Marks the calling thread as waiting for the duration of a scope.
struct WaitingScope {
    ThreadRecord& rec;
    explicit WaitingScope(ThreadRecord& r) : rec(r) { rec.status = KVO_THS_WAIT; }
    ~WaitingScope() { rec.status = KVO_THS_RUN; }
};

// ---------------------------------------------------------------- interrupts
std::vector<HandlerEntry>* Chain(bool dmac, int number) {
    KernelState& k = K();
    // A number outside the table gives null, which AddHandler and RemoveHandler turn into -1.
    if (dmac) return (number >= 0 && number < kDmacChannels) ? &k.dmacChains[number] : nullptr;
    return (number >= 0 && number < KVO_INTC_COUNT) ? &k.intcChains[number] : nullptr;
}

std::atomic<bool>* Enabled(bool dmac, int number) {
    KernelState& k = K();
    if (dmac) return (number >= 0 && number < kDmacChannels) ? &k.dmacEnabled[number] : nullptr;
    return (number >= 0 && number < KVO_INTC_COUNT) ? &k.intcEnabled[number] : nullptr;
}

// Zero for next puts the handler at the front; any other value puts it at the end, whatever the
// number. Adding A, then B with next 0, then C with next 1 gives the order B, A, C. Returns the id
// that RemoveHandler needs, or -1.
int AddHandler(bool dmac, int number, KvoIntcHandler handler, int next, void* arg) {
    std::vector<HandlerEntry>* chain = Chain(dmac, number);
    if (!chain || !handler) return -1;
    KvoInterruptLock lock;
    int id = K().nextHandlerId++;
    HandlerEntry entry{id, handler, arg};
    if (next == 0)
        chain->insert(chain->begin(), entry);
    else
        chain->push_back(entry);
    return id;
}

int RemoveHandler(bool dmac, int number, int handlerId) {
    std::vector<HandlerEntry>* chain = Chain(dmac, number);
    if (!chain) return -1;
    KvoInterruptLock lock;
    for (auto it = chain->begin(); it != chain->end(); ++it) {
        if (it->id == handlerId) {
            chain->erase(it);
            return 0;
        }
    }
    return -1;
}

// Returns 1 when the call changed the flag and 0 when it already had that value or the number is
// out of range. The atomic exchange means that of two threads enabling the same cause at once, one
// sees the change.
int SetEnabled(bool dmac, int number, bool on) {
    std::atomic<bool>* flag = Enabled(dmac, number);
    if (!flag) return 0;
    return flag->exchange(on) != on ? 1 : 0;
}

// Runs one raised cause's chain under the interrupt lock. A handler may
// change the chain; the entries are run from a copy, skipping any that a
// handler before them removed.
void DispatchHeld(bool dmac, int number);

void Dispatch(bool dmac, int number) {
    KernelState& k = K();
    std::lock_guard<std::mutex> lock(k.interruptLock);
    DispatchHeld(dmac, number);
}

// The same with the interrupt lock already held by this thread.
void DispatchHeld(bool dmac, int number) {
    std::atomic<bool>* enabled = Enabled(dmac, number);
    // The flag is tested when the chain is about to run, not when the cause is raised. A cause
    // that is disabled at this point is dropped and does not come back when it is enabled later.
    if (!enabled || !enabled->load()) return;
    // Cannot be null here: Enabled checks the same bounds and has already returned a flag.
    std::vector<HandlerEntry>* chain = Chain(dmac, number);
    // A handler added during the run is not in the copy and first runs at the next raise. With
    // handlers 1, 2 and 3, if 1 removes 2 and adds 4, this run goes on to 3 and ends.
    std::vector<HandlerEntry> snapshot = *chain;
    for (const HandlerEntry& entry : snapshot) {
        bool present = false;
        for (const HandlerEntry& live : *chain) present = present || live.id == entry.id;
        if (!present) continue;
        // A negative result ends the chain, so the handlers behind this one do not see the cause.
        if (entry.handler(number, entry.arg) < 0) break;
        // A handler that disables its own cause also stops the rest of the chain.
        if (!enabled->load()) break;
    }
}

void InterruptThreadMain() {
    // Set once and never cleared: a handler that raises synchronously here would otherwise wait
    // for the very thread it is running on.
    t_inInterrupt = true;
    KernelState& k = K();
    for (;;) {
        RaiseEvent ev;
        {
            std::unique_lock<std::mutex> lock(k.raiseMutex);
            k.raiseCv.wait(lock, [&] { return !k.raised.empty(); });
            ev = k.raised.front();
            k.raised.pop_front();
        }
        // Runs with raiseMutex released, so handlers can raise further causes. Those are queued
        // behind the ones already waiting.
        Dispatch(ev.dmac, ev.number);
        std::lock_guard<std::mutex> lock(k.raiseMutex);
        // Lowered after the chain has ended, not when the event is taken. RaiseSyncInPlace relies
        // on this to see a cause that has left the queue but not yet run.
        --k.raisedPending;
        if (ev.done) {
            *ev.done = true;
            // Wakes every synchronous raiser, since they share one condition variable; each checks
            // its own done flag and the others go back to waiting.
            k.raiseDoneCv.notify_all();
        }
    }
}

// Queues a cause for the interrupt thread. An asynchronous raise returns once it is queued; a
// synchronous one returns after the chain has run, or after the cause was dropped as disabled.
void Raise(bool dmac, int number, bool sync) {
    if (sync && t_inInterrupt) {
        // Already on the interrupt thread (or in a chain run in place), with
        // the lock held: run the chain in place.
        DispatchHeld(dmac, number);
        return;
    }
    if (sync && t_diDepth > 0) {
        // Waiting here would never end: the interrupt thread needs the lock
        // this thread holds. Raise it without waiting instead.
        kvoPrintf("kernel: synchronous raise of %d with interrupts disabled\n", number);
        sync = false;
    }
    KernelState& k = K();
    std::shared_ptr<bool> done = sync ? std::make_shared<bool>(false) : nullptr;
    std::unique_lock<std::mutex> lock(k.raiseMutex);
    if (!k.interruptThreadStarted) {
        // Set under raiseMutex, so simultaneous first raises start a single interrupt thread. It
        // is detached and loops for ever, which is possible because the kernel state is never
        // destroyed.
        k.interruptThreadStarted = true;
        std::thread(InterruptThreadMain).detach();
    }
    k.raised.push_back(RaiseEvent{dmac, number, done});
    ++k.raisedPending;
    k.raiseCv.notify_one();
    // The wait gives up raiseMutex, which the interrupt thread needs in order to take the event
    // and to set the flag.
    if (done) k.raiseDoneCv.wait(lock, [&] { return *done; });
}

// A synchronous raise whose chain runs on the raising thread when nothing
// raised earlier is still waiting for the interrupt thread: the handlers see
// what they would see there (the interrupt lock held, kvoInInterrupt() true,
// every earlier cause done), without two thread switches. Otherwise, and
// with interrupts disabled or inside a handler, it is an ordinary raise.
void RaiseSyncInPlace(bool dmac, int number) {
    KernelState& k = K();
    if (!t_inInterrupt && t_diDepth == 0) {
        // The interrupt lock is taken before the pending count is read. With it held, no other
        // thread can be inside a chain, and a cause already taken but blocked on this lock still
        // counts as pending. The order is interruptLock, then raiseMutex; code that holds
        // raiseMutex must not wait for interruptLock.
        std::unique_lock<std::mutex> held(k.interruptLock);
        bool idle;
        {
            std::lock_guard<std::mutex> lock(k.raiseMutex);
            idle = k.raisedPending == 0;
        }
        if (idle) {
            // Needed while the handlers run here: with the flag clear, a kvoDI in a handler would
            // lock interruptLock a second time on the same thread.
            t_inInterrupt = true;
            DispatchHeld(dmac, number);
            t_inInterrupt = false;
            return;
        }
    }
    // The interrupt lock was released at the end of the block above. Keeping it would block the
    // interrupt thread while this thread waits for it.
    Raise(dmac, number, true);
}

// ------------------------------------------------------------ vertical blank
std::atomic<KvoVBlankHook> s_VBlankStartHook{nullptr};
std::atomic<KvoVBlankHook> s_VBlankWaitHook{nullptr};
std::atomic<KvoVBlankHook> s_VBlankStepHook{nullptr};
// Further step hooks behind the head; changed and read under the mutex.
constexpr int kStepHookChain = 8;
// Slots are filled from the front without gaps, and empty ones are null.
std::mutex s_StepChainMutex;
KvoVBlankHook s_StepChain[kStepHookChain] = {};
std::atomic<KvoVBlankHook> s_IopVBlankHook{nullptr};

std::atomic<std::uint32_t> s_TimerModes[4] = {};
std::atomic<std::int64_t> s_LastVBlankNs{0};

std::int64_t KernelNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One blank, from the timer thread or kvoVBlankStep. The hooks run first, then the start and end
// chains, and the count goes up last, so a thread released from kvoWaitVBlank finds the handlers
// of that blank finished.
void RaiseOneVBlank() {
    KernelState& k = K();
    // Stored before the hooks and handlers run, so kvoReadTimerCount measures from the beginning
    // of the blank.
    s_LastVBlankNs.store(KernelNowNs());
    if (KvoVBlankHook hook = s_VBlankStartHook.load()) hook();
    if (KvoVBlankHook hook = s_IopVBlankHook.load()) hook();
    RaiseSyncInPlace(false, KVO_INTC_VBLANK_START);
    RaiseSyncInPlace(false, KVO_INTC_VBLANK_END);
    {
        // The counter is atomic, but it is raised under the mutex so that a waiter cannot test the
        // old value and then fall asleep just after the notification.
        std::lock_guard<std::mutex> lock(k.vblankMutex);
        ++k.vblankCount;
    }
    k.vblankCv.notify_all();
}

void TimerThreadMain() {
    KernelState& k = K();
    using clock = std::chrono::steady_clock;
    // 20,000 microseconds gives 50 blanks a second.
    const auto period = std::chrono::microseconds(20000);
    auto next = clock::now() + period;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(k.vblankMutex);
            // Returns true when a stop was asked for and false when the deadline passed. The
            // notification sent after each blank also wakes this wait, and the predicate sends it
            // back to sleep.
            if (k.vblankCv.wait_until(lock, next, [&] { return k.timerStop; })) return;
        }
        RaiseOneVBlank();
        // Counted from the previous deadline, not from the present time, so delays do not add up.
        // If a blank's work takes 3 ms, the next wait is about 17 ms.
        next += period;
        auto now = clock::now();
        if (next < now) next = now;  // fell behind (a debugger stop): do not burst
    }
}

void DefaultDebugWrite(const char* text, std::size_t length) {
    std::fwrite(text, 1, length, stderr);
    std::fflush(stderr);
}

}  // namespace

// ------------------------------------------------------------------- threads
int kvoCreateThread(KvoThreadEntry entry, void* arg, int priority, std::size_t stackSize,
                    const char* name) {
    // Priorities run from 0 to 127. The new record is dormant and has no host thread until
    // kvoStartThread.
    if (!entry || priority < 0 || priority > 127) return -1;
    Self();  // the creator (the main thread first of all) gets its id before this one
    auto rec = std::make_shared<ThreadRecord>();
    rec->entry = entry;
    rec->arg = arg;
    rec->priority = rec->initPriority = priority;
    rec->stackSize = stackSize;
    rec->name = name ? name : "";
    KernelState& k = K();
    std::lock_guard<std::mutex> lock(k.threadMutex);
    rec->id = k.nextThreadId++;
    k.threads[rec->id] = rec;
    return rec->id;
}

int kvoStartThread(int threadId) {
    std::shared_ptr<ThreadRecord> rec = FindThread(threadId);
    // Threads that merely called in have no entry function here and cannot be started.
    if (!rec || rec->hostOwned || !rec->entry) return -1;
    if (rec->status != KVO_THS_DORMANT) return -1;
    if (rec->thread.joinable()) rec->thread.join();  // a finished run before this one
    rec->priority = rec->initPriority;
    // Set before the host thread exists. Set afterwards, it could overwrite the dormant status of
    // an entry function that had already returned, and the thread could then never be restarted or
    // deleted.
    rec->status = KVO_THS_RUN;
    rec->thread = std::thread(ThreadMain, rec);
    return 0;
}

// A thread must have finished, or never been started, to be deleted. It cannot delete itself, as
// its status is not dormant while it runs.
int kvoDeleteThread(int threadId) {
    std::shared_ptr<ThreadRecord> rec = FindThread(threadId);
    if (!rec || rec->hostOwned || rec->status != KVO_THS_DORMANT) return -1;
    if (rec->thread.joinable()) rec->thread.join();
    KernelState& k = K();
    std::lock_guard<std::mutex> lock(k.threadMutex);
    k.threads.erase(rec->id);
    return 0;
}

int kvoGetThreadId() { return Self().id; }

// The priority is stored and reported back but not passed to the host's scheduler. Returns the
// previous value, or -1 for an unknown thread or a priority out of range.
int kvoChangeThreadPriority(int threadId, int priority) {
    std::shared_ptr<ThreadRecord> rec = FindThread(threadId);
    if (!rec || priority < 0 || priority > 127) return -1;
    std::lock_guard<std::mutex> lock(K().threadMutex);
    int previous = rec->priority;
    rec->priority = priority;
    return previous;
}

int kvoReferThreadStatus(int threadId, KvoThreadStatus* out) {
    std::shared_ptr<ThreadRecord> rec = FindThread(threadId);
    if (!rec || !out) return -1;
    std::lock_guard<std::mutex> lock(K().threadMutex);
    out->priority = rec->priority;
    out->initPriority = rec->initPriority;
    out->status = rec->status;
    out->stackSize = rec->stackSize;
    return rec->status;
}

// Uses up one stored wakeup, waiting if there is none. After two calls of kvoWakeupThread, two
// sleeps return at once and the third blocks.
int kvoSleepThread() {
    ThreadRecord& self = Self();
    std::unique_lock<std::mutex> lock(self.wakeMutex);
    if (self.wakeupCount == 0) {
        WaitingScope waiting(self);
        self.wakeCv.wait(lock, [&] { return self.wakeupCount > 0; });
    }
    --self.wakeupCount;
    return self.id;
}

int kvoWakeupThread(int threadId) {
    std::shared_ptr<ThreadRecord> rec = FindThread(threadId);
    if (!rec) return -1;
    {
        std::lock_guard<std::mutex> lock(rec->wakeMutex);
        ++rec->wakeupCount;
    }
    rec->wakeCv.notify_all();
    // The real id, so a call with 0 returns the caller's own.
    return rec->id;
}

int kvoiWakeupThread(int threadId) { return kvoWakeupThread(threadId); }

int kvoRotateThreadReadyQueue(int) {
    std::this_thread::yield();
    return 0;
}

void kvoDelayThread(unsigned microseconds) {
    WaitingScope waiting(Self());
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

// ----------------------------------------------------------------- semaphores
int kvoCreateSema(int initialCount, int maxCount) {
    // Keeps 0 <= count <= maxCount from the start, with room for at least one.
    if (initialCount < 0 || maxCount < 1 || initialCount > maxCount) return -1;
    KernelState& k = K();
    std::lock_guard<std::mutex> lock(k.semaMutex);
    auto rec = std::make_shared<SemaRecord>();
    rec->count = initialCount;
    rec->maxCount = maxCount;
    // Ids are not handed out again, so the id of a deleted semaphore fails instead of reaching a
    // newer one.
    int id = k.nextSemaId++;
    k.semas[id] = rec;
    return id;
}

int kvoDeleteSema(int semaId) {
    KernelState& k = K();
    std::lock_guard<std::mutex> lock(k.semaMutex);
    std::shared_ptr<SemaRecord> rec = FindSema(semaId);
    if (!rec) return -1;
    rec->deleted = true;  // waiters wake and fail
    rec->cv.notify_all();
    // Sleeping waiters hold their own pointer to the record. They wake when semaMutex is released,
    // see the deleted flag and return -1.
    k.semas.erase(semaId);
    return semaId;
}

int kvoWaitSema(int semaId) {
    KernelState& k = K();
    // Fetched before semaMutex is taken, because Self() may lock threadMutex and the two locks are
    // thus not nested.
    ThreadRecord& self = Self();
    std::unique_lock<std::mutex> lock(k.semaMutex);
    std::shared_ptr<SemaRecord> rec = FindSema(semaId);
    if (!rec) return -1;
    if (rec->count == 0) {
        WaitingScope waiting(self);
        ++rec->waiters;
        // The condition is tested again after each wake: a kvoPollSema or another waiter may have
        // taken the count first.
        rec->cv.wait(lock, [&] { return rec->deleted || rec->count > 0; });
        --rec->waiters;
        if (rec->deleted) return -1;
    }
    --rec->count;
    return semaId;
}

int kvoPollSema(int semaId) {
    KernelState& k = K();
    std::lock_guard<std::mutex> lock(k.semaMutex);
    std::shared_ptr<SemaRecord> rec = FindSema(semaId);
    if (!rec || rec->count == 0) return -1;
    --rec->count;
    return semaId;
}

// Fails with -1 when the count is already at its maximum. With maxCount 1 and count 1, the signal
// is refused and the count stays 1.
int kvoSignalSema(int semaId) {
    KernelState& k = K();
    std::lock_guard<std::mutex> lock(k.semaMutex);
    std::shared_ptr<SemaRecord> rec = FindSema(semaId);
    if (!rec || rec->count >= rec->maxCount) return -1;
    ++rec->count;
    // One added count can release one waiter, so waking more would be wasted.
    rec->cv.notify_one();
    return semaId;
}

int kvoiSignalSema(int semaId) { return kvoSignalSema(semaId); }

int kvoReferSemaCount(int semaId) {
    KernelState& k = K();
    std::lock_guard<std::mutex> lock(k.semaMutex);
    std::shared_ptr<SemaRecord> rec = FindSema(semaId);
    return rec ? rec->count : -1;
}

// ----------------------------------------------------------------- interrupts
int kvoAddIntcHandler(int cause, KvoIntcHandler handler, int next, void* arg) {
    return AddHandler(false, cause, handler, next, arg);
}
int kvoRemoveIntcHandler(int cause, int handlerId) { return RemoveHandler(false, cause, handlerId); }
int kvoEnableIntc(int cause) { return SetEnabled(false, cause, true); }
int kvoDisableIntc(int cause) { return SetEnabled(false, cause, false); }
bool kvoIsIntcEnabled(int cause) {
    std::atomic<bool>* flag = Enabled(false, cause);
    return flag && flag->load();
}

int kvoAddDmacHandler(int channel, KvoIntcHandler handler, int next, void* arg) {
    return AddHandler(true, channel, handler, next, arg);
}
int kvoRemoveDmacHandler(int channel, int handlerId) { return RemoveHandler(true, channel, handlerId); }
int kvoEnableDmac(int channel) { return SetEnabled(true, channel, true); }
int kvoDisableDmac(int channel) { return SetEnabled(true, channel, false); }

// Inside a handler the interrupt thread already holds the lock for the whole
// chain, so DI and EI there change nothing (a handler's closing "enable
// interrupts" is harmless).
int kvoDI() {
    if (t_inInterrupt) return 0;
    // Only the outermost call takes the lock and returns 1. For DI, DI, EI, EI the results are 1,
    // 0, 0, 1, and the lock is held from the first call to the last. The first call blocks while
    // another thread is running a chain.
    if (t_diDepth++ > 0) return 0;
    K().interruptLock.lock();
    return 1;
}

int kvoEI() {
    // An unmatched kvoEI does nothing, so the lock is not released by a thread that does not own
    // it.
    if (t_inInterrupt || t_diDepth == 0) return 0;
    if (--t_diDepth > 0) return 0;
    K().interruptLock.unlock();
    return 1;
}

bool kvoInInterrupt() { return t_inInterrupt; }

void kvoRaiseIntc(int cause) { Raise(false, cause, false); }
void kvoRaiseIntcSync(int cause) { Raise(false, cause, true); }
void kvoRaiseDmac(int channel) { Raise(true, channel, false); }
void kvoRaiseDmacSync(int channel) { Raise(true, channel, true); }

namespace {
// Runs a chain on the calling thread at once. Unlike RaiseSyncInPlace it does not look at the
// queue, so it can overtake causes raised earlier, and it also runs directly when the caller has
// interrupts disabled.
void RunInPlace(bool dmac, int number) {
    if (t_inInterrupt) {
        DispatchHeld(dmac, number);
        return;
    }
    KernelState& k = K();
    // After kvoDI this thread already owns the lock: it is neither taken again here nor released
    // at the end, which leaves it for the matching kvoEI.
    const bool held = t_diDepth > 0;
    if (!held) k.interruptLock.lock();
    t_inInterrupt = true;
    DispatchHeld(dmac, number);
    t_inInterrupt = false;
    if (!held) k.interruptLock.unlock();
}
}  // namespace

void kvoRunIntcInPlace(int cause) { RunInPlace(false, cause); }
void kvoRunDmacInPlace(int channel) { RunInPlace(true, channel); }

// ------------------------------------------------------------- vertical blank
void kvoSetVBlankMode(KvoVBlankMode mode) {
    KernelState& k = K();
    // The old timer thread is moved here and joined after vblankMutex is released. It needs that
    // mutex to see timerStop and to finish a blank in progress, so joining under the lock would
    // hang.
    std::thread stopping;
    {
        std::lock_guard<std::mutex> lock(k.vblankMutex);
        if (mode == k.vblankMode) return;
        k.vblankMode = mode;
        if (mode == KvoVBlankMode::Timer) {
            k.timerStop = false;
            k.timerThread = std::thread(TimerThreadMain);
        } else {
            k.timerStop = true;
            stopping = std::move(k.timerThread);
        }
    }
    // Ends the timer thread's wait at once instead of at its next deadline, and wakes
    // kvoWaitVBlank callers so they notice the new mode.
    k.vblankCv.notify_all();
    if (stopping.joinable()) stopping.join();
}

KvoVBlankMode kvoGetVBlankMode() {
    KernelState& k = K();
    std::lock_guard<std::mutex> lock(k.vblankMutex);
    return k.vblankMode;
}

// A count of zero or less does nothing. The mutex is held across the hooks and handlers and is not
// recursive, so none of them may call this function on the same thread.
void kvoVBlankStep(int count) {
    KernelState& k = K();
    std::lock_guard<std::mutex> lock(k.stepMutex);
    for (int i = 0; i < count; ++i) RaiseOneVBlank();
}

void kvoSetVBlankStartHook(KvoVBlankHook hook) { s_VBlankStartHook.store(hook); }
void kvoSetVBlankWaitHook(KvoVBlankHook hook) { s_VBlankWaitHook.store(hook); }
void kvoSetVBlankStepHook(KvoVBlankHook hook) { s_VBlankStepHook.store(hook); }
void kvoSetIopVBlankHook(KvoVBlankHook hook) { s_IopVBlankHook.store(hook); }

// Refuses null, a hook already in the chain, and a ninth hook when the eight slots are full.
bool kvoAddVBlankStepHook(KvoVBlankHook hook) {
    std::lock_guard<std::mutex> lock(s_StepChainMutex);
    if (hook == nullptr) return false;
    for (KvoVBlankHook h : s_StepChain)
        if (h == hook) return false;
    for (KvoVBlankHook& h : s_StepChain) {
        if (h == nullptr) {
            h = hook;
            return true;
        }
    }
    return false;
}

void kvoRemoveVBlankStepHook(KvoVBlankHook hook) {
    std::lock_guard<std::mutex> lock(s_StepChainMutex);
    // Closes the gap while keeping the order: A, B, C without B becomes A, C and then nulls. A
    // hook not in the chain changes nothing.
    int out = 0;
    for (int i = 0; i < kStepHookChain; ++i)
        if (s_StepChain[i] != hook) s_StepChain[out++] = s_StepChain[i];
    while (out < kStepHookChain) s_StepChain[out++] = nullptr;
}

std::uint64_t kvoVBlankCount() { return K().vblankCount.load(); }

void kvoSetTimerMode(int timer, std::uint32_t mode) {
    if (timer >= 0 && timer < 4) s_TimerModes[timer].store(mode);
}

std::uint32_t kvoGetTimerMode(int timer) { return timer >= 0 && timer < 4 ? s_TimerModes[timer].load() : 0; }

std::uint32_t kvoReadTimerCount(int timer) {
    // Counts for timer 1 alone, with exactly this mode value and the blank timer running; any
    // other case reads 0.
    if (timer != 1 || s_TimerModes[1].load() != 0x4AF || K().vblankMode != KvoVBlankMode::Timer) return 0;
    // 15,625 scan lines a second; a field has 312.
    const std::int64_t elapsed = std::max<std::int64_t>(0, KernelNowNs() - s_LastVBlankNs.load());
    // One line lasts 1/15,625 s, or 64,000 ns, so 10 ms after a blank this reads 156. The 312
    // lines take 19.968 ms, and the cap holds the value there until the next blank, even a late
    // one.
    return static_cast<std::uint32_t>(std::min<std::int64_t>(elapsed / 64000, 312));
}

// In stepped mode the caller makes the blank itself, after the head step hook and then the chained
// ones. In timer mode it waits for the timer thread's next blank.
void kvoWaitVBlank() {
    if (kvoGetVBlankMode() == KvoVBlankMode::Stepped) {
        if (KvoVBlankHook hook = s_VBlankStepHook.load()) hook();
        // The hooks are called from a copy with the mutex released, so one may add or remove
        // hooks, itself included. Such a change takes effect at the next wait.
        KvoVBlankHook chain[kStepHookChain];
        {
            std::lock_guard<std::mutex> lock(s_StepChainMutex);
            std::copy(std::begin(s_StepChain), std::end(s_StepChain), chain);
        }
        for (KvoVBlankHook hook : chain)
            if (hook) hook();
        kvoVBlankStep(1);
        return;
    }
    if (KvoVBlankHook hook = s_VBlankWaitHook.load()) hook();
    KernelState& k = K();
    WaitingScope waiting(Self());
    std::unique_lock<std::mutex> lock(k.vblankMutex);
    // Read under the mutex, so a blank counted after this point ends the wait.
    std::uint64_t seen = k.vblankCount.load();
    k.vblankCv.wait(lock, [&] {
        return k.vblankCount.load() != seen || k.vblankMode != KvoVBlankMode::Timer;
    });
    // Released first because the step below locks vblankMutex again to raise the count.
    lock.unlock();
    if (k.vblankCount.load() == seen) kvoVBlankStep(1);  // switched to stepped meanwhile
}

// --------------------------------------------------------------------- caches
void kvoFlushCache(int) {}
void kvoSyncMemory() { std::atomic_thread_fence(std::memory_order_seq_cst); }

// -------------------------------------------------------------- debug channel
int kvoPrintf(const char* format, ...) {
    char local[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(local, sizeof local, format, args);
    va_end(args);
    if (n < 0) return n;
    // The length leaves out the closing null: 511 characters still fit, while 512 take the heap
    // path.
    if (static_cast<std::size_t>(n) < sizeof local) {
        kvoDebugWrite(local, static_cast<std::size_t>(n));
        return n;
    }
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    // The first vsnprintf used up the argument list, so it must be started afresh for the second
    // pass.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    kvoDebugWrite(big.data(), static_cast<std::size_t>(n));
    return n;
}

void kvoDebugWrite(const char* text, std::size_t length) {
    KernelState& k = K();
    // Held while the sink runs, so texts from different threads do not mix. It is recursive, so a
    // sink may itself call kvoPrintf.
    std::lock_guard<std::recursive_mutex> lock(k.debugMutex);
    if (k.debugSink)
        k.debugSink(text, length, k.debugUser);
    else
        DefaultDebugWrite(text, length);
}

// Waits for a write in progress on another thread, so once this returns the old sink is no longer
// running there. Returns the old sink but not its user pointer.
KvoDebugSink kvoSetDebugSink(KvoDebugSink sink, void* user) {
    KernelState& k = K();
    std::lock_guard<std::recursive_mutex> lock(k.debugMutex);
    KvoDebugSink previous = k.debugSink;
    k.debugSink = sink;
    k.debugUser = sink ? user : nullptr;
    return previous;
}

// ----------------------------------------------------------- cycles, scratchpad
std::uint32_t kvoGetCycleCount() {
    KernelState& k = K();
    if (k.cycleOverride.load()) return k.cycleValue.load();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::steady_clock::now() - k.start)
                  .count();
    // 294.912 MHz: 294912 cycles per millisecond.
    unsigned __int128 cycles = static_cast<unsigned __int128>(ns) * 294912u / 1000000u;
    // Keeps the low 32 bits, so the count wraps about every 14.6 seconds and intervals need
    // unsigned subtraction. The product is 128 bits wide because in 64 bits it would overflow
    // after some 17 hours.
    return static_cast<std::uint32_t>(cycles);
}

void kvoSetCycleCountOverride(bool enabled, std::uint32_t value) {
    KernelState& k = K();
    // The value is stored before the flag, so a reader that sees the override on does not get an
    // older value.
    k.cycleValue = value;
    k.cycleOverride = enabled;
}

std::uint8_t* kvoScratchpad() {
    // One zero-filled block shared by all threads, aligned to 64 bytes.
    alignas(64) static std::uint8_t s_scratchpad[KVO_SCRATCHPAD_SIZE];
    return s_scratchpad;
}

// ------------------------------------------------------- program replacement
KvoExecHook kvoSetExecHook(KvoExecHook hook) { return K().execHook.exchange(hook); }

void LoadExecDQX(const char* path, int argc, char** argv) {
    // If the hook returns, the call goes on to the launcher below.
    if (KvoExecHook hook = K().execHook.load()) hook(path, argc, argv);

    const std::string& launcher = GetHostConfig().launcherCommand;
    if (launcher.empty()) {
        // Without a launcher the request is written as one line, such as "LoadExecDQX prog a b",
        // and the process ends with status 0. Null strings are written as empty.
        std::string line = "LoadExecDQX ";
        line += path ? path : "";
        for (int i = 0; i < argc; ++i) {
            line += ' ';
            line += argv[i] ? argv[i] : "";
        }
        line += '\n';
        kvoDebugWrite(line.data(), line.size());
        kvoExit(0);
    }

    // The launcher is run directly, never through a shell: the arguments
    // reach it as they are.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    // With no arguments given, the launcher's own path serves as argument 0, which programs expect
    // to find.
    if (args.empty()) args.push_back(const_cast<char*>(launcher.c_str()));
    // execv finds the end of the list by this null.
    args.push_back(nullptr);
    // A successful execv replaces the process image, and text still in the stdio buffers would be
    // lost.
    std::fflush(nullptr);
    ::execv(launcher.c_str(), args.data());
    // execv returns only when it has failed, leaving the reason in errno.
    kvoPrintf("LoadExecDQX: cannot run %s: %s\n", launcher.c_str(), std::strerror(errno));
    kvoExit(1);
}

void kvoExit(int status) {
    // The program never returns from main: static destructors and the
    // atexit list are not run, as on the console.
    std::fflush(nullptr);
    // _Exit is not bound to write out stdio buffers, which is why they are flushed just before.
    std::_Exit(status);
}
