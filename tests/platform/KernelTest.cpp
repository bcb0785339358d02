// Kernel stand-in: threads, semaphores, interrupt chains and lock, the
// vertical blank, the debug channel and program replacement.
#include "platform/gs/GsLib.h"
#include "platform/host/HostConfig.h"
#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records handler calls as text, e.g. "a2 b2 ".
std::string g_trace;

int TraceA(int cause, void*) { g_trace += "a" + std::to_string(cause) + " "; return 0; }
int TraceB(int cause, void*) { g_trace += "b" + std::to_string(cause) + " "; return 0; }
int TraceC(int cause, void*) { g_trace += "c" + std::to_string(cause) + " "; return 0; }
int TraceStop(int cause, void*) { g_trace += "stop" + std::to_string(cause) + " "; return -1; }
int TraceArg(int, void* arg) { g_trace += static_cast<const char*>(arg); return 0; }

struct DebugCapture {
    std::string text;
    KvoDebugSink previous;
    DebugCapture() { previous = kvoSetDebugSink(&DebugCapture::Sink, this); }
    ~DebugCapture() { kvoSetDebugSink(previous, nullptr); }
    static void Sink(const char* t, std::size_t n, void* user) {
        static_cast<DebugCapture*>(user)->text.append(t, n);
    }
};

}  // namespace

TEST(Kernel, ThreadsKeepAndReportPriorityAndEnd) {
    EXPECT_EQ(kvoGetThreadId(), 1);  // the first caller is the main thread

    static std::atomic<int> ranWithId{0};
    ranWithId = 0;
    static int factor = 10;
    int id = kvoCreateThread([](void* arg) { ranWithId = kvoGetThreadId() * *static_cast<int*>(arg); },
                             &factor, 40, 0x800, "worker");
    ASSERT_GT(id, 1);
    KvoThreadStatus st{};
    ASSERT_GE(kvoReferThreadStatus(id, &st), 0);
    EXPECT_EQ(st.status, KVO_THS_DORMANT);
    EXPECT_EQ(st.priority, 40);
    EXPECT_EQ(st.stackSize, 0x800u);

    EXPECT_EQ(kvoChangeThreadPriority(id, 20), 40);
    kvoReferThreadStatus(id, &st);
    EXPECT_EQ(st.priority, 20);
    EXPECT_EQ(st.initPriority, 40);
    EXPECT_EQ(kvoChangeThreadPriority(9999, 1), -1);
    EXPECT_LT(kvoChangeThreadPriority(id, 128), 0);

    // A running thread cannot be deleted; a finished one can.
    ASSERT_EQ(kvoStartThread(id), 0);
    while (ranWithId == 0) kvoRotateThreadReadyQueue(1);
    EXPECT_EQ(ranWithId, id * 10);
    while (kvoReferThreadStatus(id, &st) != KVO_THS_DORMANT) kvoRotateThreadReadyQueue(1);
    EXPECT_EQ(kvoDeleteThread(id), 0);
    EXPECT_LT(kvoReferThreadStatus(id, &st), 0);
}

TEST(Kernel, SleepConsumesAnEarlierWakeup) {
    int self = kvoGetThreadId();
    EXPECT_EQ(kvoWakeupThread(self), self);
    EXPECT_EQ(kvoSleepThread(), self);  // returns at once: the wake-up came first

    std::thread waker([self] { kvoDelayThread(1000); kvoiWakeupThread(self); });
    EXPECT_EQ(kvoSleepThread(), self);
    waker.join();
}

TEST(Kernel, SemaphoreCountsUpToItsMaximum) {
    EXPECT_EQ(kvoCreateSema(2, 1), -1);
    EXPECT_EQ(kvoCreateSema(0, 0), -1);

    int sema = kvoCreateSema(1, 2);
    ASSERT_GT(sema, 0);
    EXPECT_EQ(kvoSignalSema(sema), sema);
    EXPECT_EQ(kvoSignalSema(sema), -1);  // at its maximum
    EXPECT_EQ(kvoReferSemaCount(sema), 2);
    EXPECT_EQ(kvoPollSema(sema), sema);
    EXPECT_EQ(kvoWaitSema(sema), sema);
    EXPECT_EQ(kvoPollSema(sema), -1);  // empty: poll does not wait
    EXPECT_EQ(kvoReferSemaCount(sema), 0);

    // A waiter blocks until signalled; deleting wakes a waiter with failure.
    std::atomic<int> result{0};
    std::thread waiter([&] { result = kvoWaitSema(sema); });
    kvoDelayThread(2000);
    EXPECT_EQ(result, 0);
    kvoiSignalSema(sema);
    waiter.join();
    EXPECT_EQ(result, sema);

    std::thread orphan([&] { result = kvoWaitSema(sema); });
    kvoDelayThread(2000);
    EXPECT_EQ(kvoDeleteSema(sema), sema);
    orphan.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(kvoSignalSema(sema), -1);
}

TEST(Kernel, HandlerChainRunsInOrderOnTheInterruptThread) {
    g_trace.clear();
    int a = kvoAddIntcHandler(KVO_INTC_VIF1, TraceA, -1);
    int b = kvoAddIntcHandler(KVO_INTC_VIF1, TraceB, -1);
    int c = kvoAddIntcHandler(KVO_INTC_VIF1, TraceC, 0);  // first place
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_GT(c, 0);

    kvoRaiseIntcSync(KVO_INTC_VIF1);  // disabled: nothing runs
    EXPECT_EQ(g_trace, "");

    EXPECT_EQ(kvoEnableIntc(KVO_INTC_VIF1), 1);
    EXPECT_EQ(kvoEnableIntc(KVO_INTC_VIF1), 0);
    kvoRaiseIntcSync(KVO_INTC_VIF1);
    EXPECT_EQ(g_trace, "c5 a5 b5 ");

    // A negative result stops the rest; removal takes a handler out.
    g_trace.clear();
    int stop = kvoAddIntcHandler(KVO_INTC_VIF1, TraceStop, 0);
    EXPECT_EQ(kvoRemoveIntcHandler(KVO_INTC_VIF1, c), 0);
    EXPECT_EQ(kvoRemoveIntcHandler(KVO_INTC_VIF1, c), -1);
    kvoRaiseIntcSync(KVO_INTC_VIF1);
    EXPECT_EQ(g_trace, "stop5 ");

    g_trace.clear();
    kvoRemoveIntcHandler(KVO_INTC_VIF1, stop);
    EXPECT_EQ(kvoDisableIntc(KVO_INTC_VIF1), 1);
    kvoRaiseIntcSync(KVO_INTC_VIF1);
    EXPECT_EQ(g_trace, "");
    kvoRemoveIntcHandler(KVO_INTC_VIF1, a);
    kvoRemoveIntcHandler(KVO_INTC_VIF1, b);
    EXPECT_EQ(kvoAddIntcHandler(KVO_INTC_COUNT, TraceA, -1), -1);

    // DMA channels: the same rules, their own chains, the argument passed on.
    static char arg[] = "dma ";
    int d = kvoAddDmacHandler(3, TraceArg, -1, arg);
    kvoRaiseDmacSync(3);
    EXPECT_EQ(g_trace, "");
    kvoEnableDmac(3);
    kvoRaiseDmacSync(3);
    kvoRaiseDmacSync(4);
    EXPECT_EQ(g_trace, "dma ");
    kvoRemoveDmacHandler(3, d);
    kvoDisableDmac(3);
}

TEST(Kernel, InterruptLockKeepsHandlersOut) {
    static std::atomic<bool> ran{false};
    static std::atomic<bool> inInterrupt{false};
    ran = false;
    int id = kvoAddIntcHandler(KVO_INTC_IPU, [](int, void*) {
        inInterrupt = kvoInInterrupt();
        // A handler's own DI/EI pair changes nothing.
        kvoDI();
        kvoEI();
        ran = true;
        return 0;
    }, -1);
    kvoEnableIntc(KVO_INTC_IPU);

    EXPECT_EQ(kvoDI(), 1);
    EXPECT_EQ(kvoDI(), 0);  // nests
    kvoRaiseIntc(KVO_INTC_IPU);
    kvoDelayThread(20000);
    EXPECT_FALSE(ran);
    EXPECT_EQ(kvoEI(), 0);
    kvoDelayThread(5000);
    EXPECT_FALSE(ran);  // still held once
    EXPECT_EQ(kvoEI(), 1);

    kvoRaiseIntcSync(KVO_INTC_IPU);  // queued behind the first raise
    EXPECT_TRUE(ran);
    EXPECT_TRUE(inInterrupt);
    EXPECT_FALSE(kvoInInterrupt());
    kvoDisableIntc(KVO_INTC_IPU);
    kvoRemoveIntcHandler(KVO_INTC_IPU, id);
}

// A chain run in place (a hardware model's interrupt at a point of a
// transfer) runs on the calling thread under the lock, with or without the
// lock already held; a handler's own synchronous raise runs in place too
// instead of waiting on itself.
TEST(Kernel, ChainsRunInPlace) {
    static std::atomic<bool> inInterrupt{false};
    g_trace.clear();
    const int inner = kvoAddIntcHandler(KVO_INTC_IPU, TraceB, -1);
    const int outer = kvoAddIntcHandler(KVO_INTC_VIF1, [](int cause, void*) {
        inInterrupt = kvoInInterrupt();
        g_trace += "a" + std::to_string(cause) + " ";
        kvoRaiseIntcSync(KVO_INTC_IPU);
        return 0;
    }, -1);
    kvoEnableIntc(KVO_INTC_VIF1);
    kvoEnableIntc(KVO_INTC_IPU);
    kvoRunIntcInPlace(KVO_INTC_VIF1);
    EXPECT_EQ(g_trace, "a5 b8 ");
    EXPECT_TRUE(inInterrupt);
    EXPECT_FALSE(kvoInInterrupt());
    {
        KvoInterruptLock held;
        kvoRunIntcInPlace(KVO_INTC_VIF1);
    }
    kvoRaiseIntcSync(KVO_INTC_VIF1);  // on the interrupt thread
    EXPECT_EQ(g_trace, "a5 b8 a5 b8 a5 b8 ");
    kvoDisableIntc(KVO_INTC_VIF1);
    kvoDisableIntc(KVO_INTC_IPU);
    kvoRemoveIntcHandler(KVO_INTC_VIF1, outer);
    kvoRemoveIntcHandler(KVO_INTC_IPU, inner);
}

TEST(Kernel, SteppedVerticalBlankRaisesStartThenEnd) {
    ASSERT_EQ(kvoGetVBlankMode(), KvoVBlankMode::Stepped);
    g_trace.clear();
    int s = kvoAddIntcHandler(KVO_INTC_VBLANK_START, TraceA, -1);
    int e = kvoAddIntcHandler(KVO_INTC_VBLANK_END, TraceB, -1);
    kvoEnableIntc(KVO_INTC_VBLANK_START);
    kvoEnableIntc(KVO_INTC_VBLANK_END);

    std::uint64_t before = kvoVBlankCount();
    kvoVBlankStep(2);
    EXPECT_EQ(g_trace, "a2 b3 a2 b3 ");
    EXPECT_EQ(kvoVBlankCount(), before + 2);
    kvoWaitVBlank();  // stepped: the wait itself steps one
    EXPECT_EQ(kvoVBlankCount(), before + 3);
    EXPECT_EQ(g_trace, "a2 b3 a2 b3 a2 b3 ");

    // Timer mode raises blanks by itself; a wait returns after the next.
    kvoSetVBlankMode(KvoVBlankMode::Timer);
    std::uint64_t timerStart = kvoVBlankCount();
    kvoWaitVBlank();
    EXPECT_GT(kvoVBlankCount(), timerStart);
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    std::uint64_t stopped = kvoVBlankCount();
    kvoDelayThread(50000);
    EXPECT_EQ(kvoVBlankCount(), stopped);

    // The start hook (the display's scan-out) runs before the cause-2
    // handlers of each blank.
    g_trace.clear();
    kvoSetVBlankStartHook([] { g_trace += "hook "; });
    kvoSetIopVBlankHook([] { g_trace += "iop "; });
    kvoVBlankStep(1);
    kvoSetVBlankStartHook(nullptr);
    kvoSetIopVBlankHook(nullptr);
    kvoVBlankStep(1);
    EXPECT_EQ(g_trace, "hook iop a2 b3 a2 b3 ");

    kvoDisableIntc(KVO_INTC_VBLANK_START);
    kvoDisableIntc(KVO_INTC_VBLANK_END);
    kvoRemoveIntcHandler(KVO_INTC_VBLANK_START, s);
    kvoRemoveIntcHandler(KVO_INTC_VBLANK_END, e);
}

// A blank's handlers run as interrupt handlers, after every cause raised
// before the blank, even one still waiting for the interrupt lock, and
// before the step returns.
TEST(Kernel, SteppedVerticalBlankRunsAfterEarlierRaises) {
    static std::atomic<bool> inInterrupt{false};
    g_trace.clear();
    const int ipu = kvoAddIntcHandler(KVO_INTC_IPU, TraceC, -1);
    const int start = kvoAddIntcHandler(KVO_INTC_VBLANK_START, [](int cause, void*) {
        inInterrupt = kvoInInterrupt();
        g_trace += "a" + std::to_string(cause) + " ";
        return 0;
    }, -1);
    kvoEnableIntc(KVO_INTC_IPU);
    kvoEnableIntc(KVO_INTC_VBLANK_START);

    kvoVBlankStep(1);
    EXPECT_EQ(g_trace, "a2 ");
    EXPECT_TRUE(inInterrupt);
    EXPECT_FALSE(kvoInInterrupt());

    // The blank is stepped by the thread that held the lock, at once after
    // letting it go.
    for (int round = 0; round < 20; ++round) {
        g_trace.clear();
        std::atomic<bool> holding{false}, raised{false};
        std::thread stepper([&] {
            {
                KvoInterruptLock held;
                holding = true;
                while (!raised) std::this_thread::yield();
            }
            kvoVBlankStep(1);
        });
        while (!holding) std::this_thread::yield();
        kvoRaiseIntc(KVO_INTC_IPU);  // waits for the lock on the interrupt thread
        raised = true;
        stepper.join();
        ASSERT_EQ(g_trace, "c8 a2 ") << "round " << round;
    }

    kvoDisableIntc(KVO_INTC_IPU);
    kvoDisableIntc(KVO_INTC_VBLANK_START);
    kvoRemoveIntcHandler(KVO_INTC_IPU, ipu);
    kvoRemoveIntcHandler(KVO_INTC_VBLANK_START, start);
}

TEST(Kernel, GraphicsVSyncHookReplacesItsHandler) {
    g_trace.clear();
    int other = kvoAddIntcHandler(KVO_INTC_VBLANK_START, TraceC, -1);
    EXPECT_EQ(kvoGsSetVSyncCallback(TraceA), nullptr);
    EXPECT_TRUE(kvoIsIntcEnabled(KVO_INTC_VBLANK_START));
    kvoGsSyncV();
    EXPECT_EQ(g_trace, "c2 a2 ");  // installed at the end of the chain

    g_trace.clear();
    EXPECT_EQ(kvoGsSetVSyncCallback(TraceB), TraceA);
    kvoVBlankStep(1);
    EXPECT_EQ(g_trace, "c2 b2 ");

    g_trace.clear();
    EXPECT_EQ(kvoGsSetVSyncCallback(nullptr), TraceB);
    EXPECT_FALSE(kvoIsIntcEnabled(KVO_INTC_VBLANK_START));
    kvoEnableIntc(KVO_INTC_VBLANK_START);
    kvoVBlankStep(1);
    EXPECT_EQ(g_trace, "c2 ");  // the hook's handler is gone
    kvoDisableIntc(KVO_INTC_VBLANK_START);
    kvoRemoveIntcHandler(KVO_INTC_VBLANK_START, other);
}

TEST(Kernel, DebugChannelCaptureSeesExactText) {
    DebugCapture capture;
    kvoPrintf("PFS(_PackErrorCallback): Tray open!\n");
    kvoPrintf("%s=%d;", "value", -7);
    std::string longText(2000, 'x');
    kvoPrintf("[%s]", longText.c_str());
    kvoDebugWrite("raw", 3);
    EXPECT_EQ(capture.text,
              "PFS(_PackErrorCallback): Tray open!\nvalue=-7;[" + longText + "]raw");
}

TEST(Kernel, CycleCounterOverrideAndScratchpad) {
    kvoSetCycleCountOverride(true, 0x12345678u);
    EXPECT_EQ(kvoGetCycleCount(), 0x12345678u);
    kvoSetCycleCountOverride(false, 0);
    std::uint32_t a = kvoGetCycleCount();
    kvoDelayThread(1000);
    EXPECT_NE(kvoGetCycleCount(), a);

    std::uint8_t* pad = kvoScratchpad();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pad) % 64, 0u);
    pad[KVO_SCRATCHPAD_SIZE - 1] = 0xAB;
    EXPECT_EQ(kvoScratchpad()[KVO_SCRATCHPAD_SIZE - 1], 0xAB);
}

namespace {
struct ExecCalled {};
std::string g_execPath;
std::vector<std::string> g_execArgs;
void RecordExec(const char* path, int argc, char** argv) {
    g_execPath = path;
    g_execArgs.assign(argv, argv + argc);
    throw ExecCalled{};
}
}  // namespace

TEST(Kernel, ExecHookRecordsPathAndArguments) {
    char a0[] = "game", a1[] = "3", a2[] = "0";
    char* argv[] = {a0, a1, a2, nullptr};
    KvoExecHook previous = kvoSetExecHook(RecordExec);
    EXPECT_THROW(LoadExecDQX("cdrom0:\\QDOR_DD\\QDOR_DD.ELF;1", 3, argv), ExecCalled);
    kvoSetExecHook(previous);
    EXPECT_EQ(g_execPath, "cdrom0:\\QDOR_DD\\QDOR_DD.ELF;1");
    EXPECT_EQ(g_execArgs, (std::vector<std::string>{"game", "3", "0"}));
}

TEST(KernelDeathTest, RelaunchWithoutLauncherPrintsAndEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char a0[] = "game", a1[] = "0", a2[] = "30";
    char* argv[] = {a0, a1, a2, nullptr};
    GetHostConfig().launcherCommand.clear();
    EXPECT_EXIT(LoadExecDQX("cdrom0:\\QDOR_DD\\QDOR_DD.ELF;1", 3, argv),
                testing::ExitedWithCode(0),
                "^LoadExecDQX cdrom0:\\\\QDOR_DD\\\\QDOR_DD\\.ELF;1 game 0 30\n$");
}

TEST(KernelDeathTest, RelaunchRunsTheLauncherDirectlyWithTheArguments) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The arguments are handed over as they are: no shell sees them.
    char a0[] = "sh", a1[] = "-c", a2[] = "echo \"launched $1\" >&2; exit 3", a3[] = "zero",
         a4[] = "x;y";
    char* argv[] = {a0, a1, a2, a3, a4, nullptr};
    GetHostConfig().launcherCommand = "/bin/sh";
    EXPECT_EXIT(LoadExecDQX("cdrom0:\\QDOR_DD\\QDOR_DD.ELF;1", 5, argv),
                testing::ExitedWithCode(3), "launched x;y");
    GetHostConfig().launcherCommand.clear();
}
