// Host stand-in for the console kernel: threads, semaphores, interrupts,
// the vertical blank, cache control, the debug channel, the cycle counter,
// the scratchpad and program replacement.
//
// The console has one core. Code written for it relies on two facts that a
// multi-core host does not give for free:
//   * interrupt handlers never run at the same time as the interrupted
//     thread's code between DI and EI;
//   * a thread of higher priority that becomes ready runs before the
//     current one continues.
// The stand-in keeps the first with one global interrupt lock: every
// interrupt handler runs on a single emulated interrupt thread while holding
// it, and kvoDI/kvoEI take and release it. The second is kept where the code
// depends on it by making the order explicit (a waiter blocks on a
// semaphore), never by host scheduling priorities.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- threads
using KvoThreadEntry = void (*)(void* arg);

struct KvoThreadStatus {
    int priority;       // current priority (0 most urgent, 127 least)
    int initPriority;   // priority given at creation
    int status;         // one of the KVO_THS_* values
    std::size_t stackSize;
};

enum : int {
    KVO_THS_RUN = 1,      // running or ready
    KVO_THS_WAIT = 2,     // waiting (semaphore, sleep)
    KVO_THS_DORMANT = 16, // created and not started, or finished
};

// Creates a thread; it does not run until kvoStartThread. Returns its id
// (> 0) or a negative value on failure. The host thread's real scheduling
// priority is not changed: the priority is kept and reported.
int kvoCreateThread(KvoThreadEntry entry, void* arg, int priority, std::size_t stackSize,
                    const char* name);
int kvoStartThread(int threadId);
// Deletes a dormant (finished) thread's record; joins it.
int kvoDeleteThread(int threadId);
// Id of the calling thread. The thread that first calls into the kernel
// (the program's main thread) gets id 1.
int kvoGetThreadId();
// Returns the previous priority, or a negative value for an unknown id.
int kvoChangeThreadPriority(int threadId, int priority);
int kvoReferThreadStatus(int threadId, KvoThreadStatus* out);
// Sleep until woken; a wake-up that came first is counted and consumed.
int kvoSleepThread();
int kvoWakeupThread(int threadId);
int kvoiWakeupThread(int threadId);  // from an interrupt handler
// Gives the other ready threads of this priority a turn (a host yield).
int kvoRotateThreadReadyQueue(int priority);
void kvoDelayThread(unsigned microseconds);

// ------------------------------------------------------------- semaphores
// Counting semaphore with a maximum. Returns its id (> 0) or -1.
int kvoCreateSema(int initialCount, int maxCount);
int kvoDeleteSema(int semaId);
// Blocks until the count is above 0, then takes one. Returns the id, or -1.
int kvoWaitSema(int semaId);
// Takes one without waiting: returns the id, or -1 when the count was 0.
int kvoPollSema(int semaId);
// Adds one unless the count is at its maximum (then returns -1).
int kvoSignalSema(int semaId);
int kvoiSignalSema(int semaId);
int kvoReferSemaCount(int semaId);  // current count, or -1

// ------------------------------------------------------------- interrupts
// Interrupt causes of the interrupt controller used by the game.
enum : int {
    KVO_INTC_VBLANK_START = 2,
    KVO_INTC_VBLANK_END = 3,
    KVO_INTC_VIF1 = 5,
    KVO_INTC_IPU = 8,
    KVO_INTC_COUNT = 16,
};

// A handler gets the cause and its argument; its result is ignored unless
// negative, which stops the rest of the chain.
using KvoIntcHandler = int (*)(int cause, void* arg);

// Installs a handler for a cause. next = 0 puts it first in the chain,
// next = -1 last. Returns the handler id (> 0) or -1.
int kvoAddIntcHandler(int cause, KvoIntcHandler handler, int next, void* arg = nullptr);
int kvoRemoveIntcHandler(int cause, int handlerId);
// Causes start disabled: a raised cause that is disabled runs nothing.
// Return 1 when the cause was enabled (resp. disabled) by this call, else 0.
int kvoEnableIntc(int cause);
int kvoDisableIntc(int cause);
bool kvoIsIntcEnabled(int cause);

// DMA channel completion handlers (channels 0-9), the same rules.
int kvoAddDmacHandler(int channel, KvoIntcHandler handler, int next, void* arg = nullptr);
int kvoRemoveDmacHandler(int channel, int handlerId);
int kvoEnableDmac(int channel);
int kvoDisableDmac(int channel);

// The global interrupt lock. kvoDI returns 1 when interrupts were enabled
// before (for this thread), 0 when it nests. The lock is recursive.
int kvoDI();
int kvoEI();
// True on the emulated interrupt thread (inside a handler).
bool kvoInInterrupt();

struct KvoInterruptLock {
    KvoInterruptLock() { kvoDI(); }
    ~KvoInterruptLock() { kvoEI(); }
    KvoInterruptLock(const KvoInterruptLock&) = delete;
    KvoInterruptLock& operator=(const KvoInterruptLock&) = delete;
};

// Raises a cause (or a DMA channel completion): its enabled handler chain
// runs on the interrupt thread under the interrupt lock. kvoRaise* returns
// at once; kvoRaise*Sync waits until the chain has run (it must not be
// called from a handler or while holding the interrupt lock).
void kvoRaiseIntc(int cause);
void kvoRaiseIntcSync(int cause);
void kvoRaiseDmac(int channel);
void kvoRaiseDmacSync(int channel);
// Runs a cause's enabled handler chain at once on the calling thread, as an
// interrupt that arrives at this point would: under the interrupt lock,
// with kvoInInterrupt() true for the handlers, then returns to the caller.
// For hardware models that stop at a point of a transfer to interrupt
// (a VIF code's interrupt bit). Safe with the lock held and in a handler.
void kvoRunIntcInPlace(int cause);
// The same for a DMA channel's completion handlers.
void kvoRunDmacInPlace(int channel);

// ---------------------------------------------------------- vertical blank
// In timer mode a host thread raises the start and then the end of the
// vertical blank 50 times a second. In stepped mode (headless runs and
// tests) nothing happens until kvoVBlankStep, which raises both causes n
// times and returns when their handlers have run, so a headless run is
// deterministic.
enum class KvoVBlankMode { Stepped, Timer };
void kvoSetVBlankMode(KvoVBlankMode mode);
KvoVBlankMode kvoGetVBlankMode();
void kvoVBlankStep(int count = 1);
// Number of vertical blanks raised since start.
std::uint64_t kvoVBlankCount();
// Blocks the calling thread until the next vertical blank has been raised
// (in stepped mode the wait itself steps one blank, so a spinning wait on a
// flag set by a vertical-blank call-back always makes progress).
void kvoWaitVBlank();
// Called at each vertical-blank start before the cause-2 handlers run, on
// the thread that raises the blank, without the interrupt lock (the
// display scan-out). One hook; nullptr removes it.
using KvoVBlankHook = void (*)();
void kvoSetVBlankStartHook(KvoVBlankHook hook);
// Called at each vertical blank after the start hook, on the same thread and
// without the interrupt lock: the IOP's own vertical blank, which paces its
// sound driver. One hook; nullptr removes it.
void kvoSetIopVBlankHook(KvoVBlankHook hook);
// Called by kvoWaitVBlank in timer mode before it blocks, on the waiting
// thread (the window presents its newest picture there). One hook.
void kvoSetVBlankWaitHook(KvoVBlankHook hook);
// Called by kvoWaitVBlank in stepped mode before it steps the blank, on the
// waiting thread: what the stepped blank waits for first. The hooks form a
// chain: the head (the pending disc reads, so that a polled load ends on the
// same frame in every run) is set with kvoSetVBlankStepHook (nullptr clears
// it); further hooks (the network's lockstep report) are added behind it
// and run in the order added. Add returns false when the chain is full (8)
// or holds the hook already.
void kvoSetVBlankStepHook(KvoVBlankHook hook);
bool kvoAddVBlankStepHook(KvoVBlankHook hook);
void kvoRemoveVBlankStepHook(KvoVBlankHook hook);

// --------------------------------------------------------------- EE timers
// The four timers' mode registers. Timer 1 in mode 0x4AF (horizontal blanks
// counted, the count cleared by the vertical blank) reads the scan lines
// since the last vertical blank: from the host clock in timer mode (312.5
// lines a 20 ms field), 0 in stepped mode, where a frame stands at its
// start. Other timers and modes read 0.
void kvoSetTimerMode(int timer, std::uint32_t mode);
std::uint32_t kvoGetTimerMode(int timer);
std::uint32_t kvoReadTimerCount(int timer);

// ------------------------------------------------------------------ caches
void kvoFlushCache(int which);  // data-cache write-back: nothing to do here
void kvoSyncMemory();           // a full memory fence

// ------------------------------------------------------------- debug channel
// printf-style output on the debug channel (stderr). A capture hook lets a
// test read back exactly what was printed.
int kvoPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void kvoDebugWrite(const char* text, std::size_t length);
using KvoDebugSink = void (*)(const char* text, std::size_t length, void* user);
// Installs a sink that receives every debug write instead of stderr
// (nullptr restores stderr). Returns the previous sink.
KvoDebugSink kvoSetDebugSink(KvoDebugSink sink, void* user);

// ------------------------------------------------------- cycles, scratchpad
// The processor's cycle counter (about 294.912 MHz); a test can fix it.
std::uint32_t kvoGetCycleCount();
void kvoSetCycleCountOverride(bool enabled, std::uint32_t value);

constexpr std::size_t KVO_SCRATCHPAD_SIZE = 16 * 1024;
// The 16 KB scratchpad, 64-byte aligned.
std::uint8_t* kvoScratchpad();

// ------------------------------------------------------- program replacement
// Replaces the running program by another executable, passing argv. The
// console path is mapped to a host command by the launcher setting
// (HostConfig::launcherCommand). With no launcher set, the relaunch it would
// make is printed on the debug channel and the process ends with status 0.
// An exec hook (tests) is called first; a hook that does not return (it
// throws, or ends the thread) keeps the process alive.
[[noreturn]] void LoadExecDQX(const char* path, int argc, char** argv);
using KvoExecHook = void (*)(const char* path, int argc, char** argv);
KvoExecHook kvoSetExecHook(KvoExecHook hook);
[[noreturn]] void kvoExit(int status);
