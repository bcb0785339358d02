// Sub-processor interface stand-in: RPC between the two sides, host IOP
// modules, the load log and its failure hook, the IOP heap and SIF DMA.
#include "platform/kernel/Kernel.h"
#include "platform/sif/Sif.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kEchoId = 0x7e57;
std::uint8_t g_echoBuffer[64];
std::uint8_t g_echoReply[64];
std::atomic<int> g_echoThread{0};
std::atomic<int> g_echoStarts{0};
int g_gateSema = -1;  // when set, the server waits on it before answering

// Replies with the bytes sent, reversed, preceded by the function number.
void* EchoServer(int function, void* data, int size) {
    g_echoThread = kvoGetThreadId();
    if (g_gateSema > 0) kvoWaitSema(g_gateSema);
    const auto* in = static_cast<const std::uint8_t*>(data);
    g_echoReply[0] = static_cast<std::uint8_t>(function);
    for (int i = 0; i < size; ++i) g_echoReply[1 + i] = in[size - 1 - i];
    return g_echoReply;
}

int EchoModuleStart(int, const char*) {
    ++g_echoStarts;
    return kvoIopStartRpcServer(kEchoId, EchoServer, g_echoBuffer, sizeof g_echoBuffer) ? 0 : -1;
}

std::atomic<int> g_ends{0};
void CountEnd(void* arg) {
    EXPECT_TRUE(arg == &g_ends);
    ++g_ends;
}

}  // namespace

TEST(Sif, RpcRoundTripOnAnIopWorkerThread) {
    kvoSifInitRpc(0);
    kvoSifRegisterHostModule("echo.irx", EchoModuleStart);

    KvoSifClient client;
    EXPECT_EQ(kvoSifBindRpc(&client, kEchoId, 0), 0);
    EXPECT_EQ(client.server, nullptr);  // not loaded yet: no answer
    EXPECT_EQ(kvoSifCallRpc(&client, 1, 0, "x", 1, nullptr, 0), -1);

    // The module is found by file name, without regard to case or version.
    EXPECT_GE(kvoSifLoadModule("cdrom0:\\KOBROOT\\MODULES\\ECHO.IRX;1", 0, nullptr), 0);
    EXPECT_GE(kvoSifLoadModule("cdrom0:\\KOBROOT\\MODULES\\ECHO.IRX;1", 0, nullptr), 0);
    EXPECT_EQ(g_echoStarts, 1);  // started once per boot
    kvoSifBindRpc(&client, kEchoId, 0);
    ASSERT_NE(client.server, nullptr);

    // Waiting call: data in, server function on its own thread, reply out.
    char send[4] = {'a', 'b', 'c', 'd'};
    std::uint8_t receive[5] = {};
    ASSERT_EQ(kvoSifCallRpc(&client, 7, 0, send, 4, receive, 5, CountEnd, &g_ends), 0);
    EXPECT_EQ(std::memcmp(receive, "\x07" "dcba", 5), 0);
    EXPECT_NE(g_echoThread, kvoGetThreadId());
    EXPECT_EQ(g_ends, 1);
    EXPECT_EQ(kvoSifCheckStatRpc(&client), 0);

    // No-wait call: returns at once, busy until the server has answered; the
    // send data was taken at the call, so the buffer may change meanwhile.
    g_gateSema = kvoCreateSema(0, 1);
    std::memset(receive, 0, sizeof receive);
    ASSERT_EQ(kvoSifCallRpc(&client, 2, KVO_SIF_RPC_M_NOWAIT, send, 2, receive, 3, CountEnd,
                            &g_ends),
              0);
    send[0] = 'z';
    EXPECT_EQ(kvoSifCheckStatRpc(&client), 1);
    EXPECT_EQ(kvoSifCallRpc(&client, 2, 0, send, 2, receive, 3), -2);
    kvoSignalSema(g_gateSema);
    while (kvoSifCheckStatRpc(&client)) kvoDelayThread(100);
    EXPECT_EQ(std::memcmp(receive, "\x02" "ba", 3), 0);
    EXPECT_EQ(g_ends, 2);
    kvoDeleteSema(g_gateSema);
    g_gateSema = -1;

    // More than the server's buffer is refused.
    std::uint8_t big[65] = {};
    EXPECT_EQ(kvoSifCallRpc(&client, 1, 0, big, sizeof big, nullptr, 0), -3);

    // A reboot removes the IOP's servers; loading the module again starts it.
    EXPECT_EQ(kvoSifRebootIop("cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1"), 1);
    EXPECT_EQ(kvoSifSyncIop(), 1);
    EXPECT_EQ(kvoSifCallRpc(&client, 1, 0, send, 1, nullptr, 0), -1);
    kvoSifBindRpc(&client, kEchoId, 0);
    EXPECT_EQ(client.server, nullptr);
    kvoSifLoadModule("cdrom0:\\KOBROOT\\MODULES\\ECHO.IRX;1", 0, nullptr);
    EXPECT_EQ(g_echoStarts, 2);
    kvoSifBindRpc(&client, kEchoId, 0);
    EXPECT_NE(client.server, nullptr);
}

TEST(Sif, EeServerServedByItsOwnLoopAnswersTheIop) {
    static std::uint8_t buffer[16];
    static int kept = 0;
    KvoSifServer* server = kvoSifRegisterRpc(
        KvoSifSide::Ee, 0x791,
        [](int function, void* data, int) -> void* {
            if (function == 9) std::memcpy(&kept, data, 4);
            return function == 8 ? static_cast<void*>(&kept) : data;
        },
        buffer, sizeof buffer);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(kvoSifRegisterRpc(KvoSifSide::Ee, 0x791, [](int, void* d, int) { return d; },
                                buffer, sizeof buffer),
              nullptr);  // the id is taken on this side
    std::thread loop([server] { kvoSifRpcLoop(server); });

    // The EE's own binding looks at IOP servers only.
    KvoSifClient eeClient;
    kvoSifBindRpc(&eeClient, 0x791, 0);
    EXPECT_EQ(eeClient.server, nullptr);

    KvoSifClient iopClient;
    kvoIopSifBindRpc(&iopClient, 0x791, 0);
    ASSERT_EQ(iopClient.server, server);
    int word = 0x5150;
    int answer = 0;
    EXPECT_EQ(kvoSifCallRpc(&iopClient, 9, 0, &word, 4, nullptr, 0), 0);
    EXPECT_EQ(kvoSifCallRpc(&iopClient, 8, 0, nullptr, 0, &answer, 4), 0);
    EXPECT_EQ(answer, 0x5150);

    kvoSifRemoveRpc(server);
    loop.join();
}

TEST(Sif, ModuleLogRecordsEveryAttemptInOrder) {
    kvoIopClearLog();
    // The USB driver's argument block: nine NUL-terminated strings.
    static const char usbdArgs[] =
        "dev=5\0ed=32\0gtd=64\0itd=64\0ioreq=128\0conf=512\0hub=1\0port=8\0reportd=0";
    const int usbdLength = sizeof usbdArgs;
    ASSERT_EQ(usbdLength, 68);

    kvoIopFailNextAttempts(3);
    while (!kvoSifRebootIop("cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1")) {}
    while (kvoSifLoadModule("cdrom0:\\KOBROOT\\MODULES\\SIO2MAN.IRX;1", 0, nullptr) < 0) {}
    while (kvoSifLoadModule("cdrom0:\\KOBROOT\\MODULES\\USBD.IRX;1", usbdLength, usbdArgs) < 0) {}

    std::vector<KvoIopLogEntry> log = kvoIopLog();
    ASSERT_EQ(log.size(), 6u);
    const KvoIopLogEntry::Kind R = KvoIopLogEntry::Reboot, L = KvoIopLogEntry::Load;
    const struct {
        KvoIopLogEntry::Kind kind;
        const char* path;
        bool succeeded;
    } expected[] = {
        {R, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1", false},
        {R, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1", false},
        {R, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1", false},
        {R, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1", true},
        {L, "cdrom0:\\KOBROOT\\MODULES\\SIO2MAN.IRX;1", true},
        {L, "cdrom0:\\KOBROOT\\MODULES\\USBD.IRX;1", true},
    };
    for (std::size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].kind, expected[i].kind);
        EXPECT_EQ(log[i].path, expected[i].path);
        EXPECT_EQ(log[i].succeeded, expected[i].succeeded);
    }
    EXPECT_TRUE(log[4].args.empty());
    EXPECT_EQ(log[5].args, std::vector<std::uint8_t>(usbdArgs, usbdArgs + usbdLength));

    // A host module whose start fails fails the load, and is logged so.
    kvoSifRegisterHostModule("BROKEN.IRX", [](int, const char*) { return -1; });
    EXPECT_LT(kvoSifLoadModule("cdrom0:\\KOBROOT\\MODULES\\BROKEN.IRX;1", 0, nullptr), 0);
    EXPECT_FALSE(kvoIopLog().back().succeeded);
}

TEST(Sif, IopHeapAndDma) {
    kvoSifSetIopHeapSize(4096);
    kvoSifRebootIop("cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1");  // frees the heap
    EXPECT_EQ(kvoSifInitIopHeap(), 0);
    EXPECT_EQ(kvoSifQueryTotalFreeIopHeap(), 4096u);

    void* a = kvoSifAllocIopHeap(1000);
    void* b = kvoSifAllocIopHeap(2000);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Blocks take whole 64-byte units: 1024 and 2048 bytes.
    EXPECT_EQ(kvoSifQueryTotalFreeIopHeap(), 4096u - 1024u - 2048u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 64, 0u);
    EXPECT_EQ(kvoSifAllocIopHeap(2000), nullptr);  // does not fit in 4 KB
    EXPECT_EQ(kvoSifFreeIopHeap(a), 0);
    EXPECT_EQ(kvoSifFreeIopHeap(a), -1);
    EXPECT_EQ(kvoSifQueryTotalFreeIopHeap(), 4096u - 2048u);
    void* c = kvoSifAllocIopHeap(900);  // the freed room is used again
    EXPECT_EQ(c, a);

    std::uint32_t address = kvoIopAddress(b);
    EXPECT_NE(address, 0u);
    EXPECT_EQ(kvoIopPointer(address), b);
    int local = 0;
    EXPECT_EQ(kvoIopAddress(&local), 0u);
    EXPECT_EQ(kvoIopPointer(0), nullptr);

    char src[8] = "payload";
    KvoSifDmaTransfer t{src, b, 8, 0};
    unsigned id = kvoSifSetDma(&t, 1);
    EXPECT_NE(id, 0u);
    EXPECT_LT(kvoSifDmaStat(id), 0);
    EXPECT_STREQ(static_cast<char*>(b), "payload");
    kvoSifSetIopHeapSize(2u << 20);
}

// An inline server runs its calls on the caller's thread, so even a call
// that does not wait is answered (and its completion run) when it returns;
// the busy hook makes the channel answer busy a given number of times.
TEST(Sif, InlineServerAnswersOnTheCallersThreadAndTheBusyHookHoldsTheChannel) {
    static std::uint8_t buffer[64];
    KvoSifServer* server = kvoIopStartInlineRpcServer(0x7e58, EchoServer, buffer, sizeof buffer);
    ASSERT_NE(server, nullptr);
    KvoSifClient client;
    kvoSifBindRpc(&client, 0x7e58, 0);
    ASSERT_NE(client.server.load(), nullptr);
    const std::uint8_t send[3] = {1, 2, 3};
    std::uint8_t reply[4] = {};
    g_ends = 0;
    ASSERT_EQ(kvoSifCallRpc(&client, 9, KVO_SIF_RPC_M_NOWAIT, send, 3, reply, 4, CountEnd, &g_ends), 0);
    EXPECT_EQ(g_ends, 1);
    EXPECT_EQ(g_echoThread, kvoGetThreadId());
    EXPECT_EQ(std::vector<int>(reply, reply + 4), (std::vector<int>{9, 3, 2, 1}));
    EXPECT_EQ(kvoSifCheckStatRpc(&client), 0);
    kvoSifHoldBusy(&client, 2);
    EXPECT_EQ(kvoSifCheckStatRpc(&client), 1);
    EXPECT_EQ(kvoSifCheckStatRpc(&client), 1);
    EXPECT_EQ(kvoSifCheckStatRpc(&client), 0);
    kvoSifRemoveRpc(server);
    g_ends = 0;
    g_echoThread = 0;
}
