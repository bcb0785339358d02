// The network kit stand-in: the same tests over the in-memory hub and over
// the relay server (a gasd process of the test's own), then what only the
// relay does: lockstep.
#include "platform/kernel/Kernel.h"
#include "platform/netkit/GasHub.h"
#include "platform/netkit/GasKit.h"
#include "support/RelayProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint16_t kHubPort = 5000;

// One relay, hub or gasd, and its kit clients.
class Relay {
public:
    explicit Relay(bool hub, std::vector<std::string> args = {})
    {
        if (hub) m_Hub = std::make_unique<GasHub>();
        else m_Process = std::make_unique<testsupport::RelayProcess>(args);
    }
    ~Relay()
    {
        for (GasClientObject* c : m_Clients) gasDestroyClient(c);
    }
    bool Ready() const { return m_Hub || m_Process->Ready(); }
    std::uint16_t Port() const { return m_Hub ? kHubPort : m_Process->Port(); }
    GasClientObject* NewClient()
    {
        m_Clients.push_back(m_Hub ? gasCreateHubClient(m_Hub.get()) : gasCreateClient());
        return m_Clients.back();
    }
    // Joins the session; the client id, 0 on failure.
    int Join(GasClientObject* c, const char* password = "pw")
    {
        if (gasConnect(c, "127.0.0.1", Port(), password, 0, 1000) != GASWAITING) return 0;
        int id = 0;
        return Until([&] { return gasStatus(c, &id) == GASOK; }) ? id : 0;
    }
    void SetLoss(int percent)
    {
        if (m_Hub) m_Hub->FindSession(kHubPort, "pw")->SetLoss(percent);
        else m_Process->Control("loss " + std::to_string(percent));
    }
    // Waits (up to 2 s) for a condition, servicing nothing itself.
    template <class F>
    static bool Until(F condition)
    {
        for (int i = 0; i < 400; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::unique_ptr<GasHub> m_Hub;
    std::unique_ptr<testsupport::RelayProcess> m_Process;
    std::vector<GasClientObject*> m_Clients;
};

// The next message waiting for c: {sender, bytes}; sender 0 when none came.
std::pair<int, std::string> Next(GasClientObject* c, bool wait = true)
{
    std::pair<int, std::string> got{0, {}};
    auto poll = [&] {
        GasPayload p{nullptr, 0};
        int sender = 0;
        if (gasReadClientMessage(c, &sender, &p) != GASOK) return false;
        got = {sender, std::string(reinterpret_cast<char*>(p.data), static_cast<std::size_t>(p.size))};
        EXPECT_EQ(gasReleasePayload(&p), GASOK);
        return true;
    };
    if (wait) Relay::Until(poll);
    else poll();
    return got;
}

int Send(GasClientObject* c, int to, const std::string& text, int reliable = 1)
{
    return gasSendToClient(c, to, GasPayload{reinterpret_cast<std::uint8_t*>(const_cast<char*>(text.data())),
                                             static_cast<int>(text.size())},
                           reliable);
}

// The broadcast id, once its system message has come.
int BroadcastId(GasClientObject* c)
{
    int id = 0;
    Relay::Until([&] {
        gasService(c, 1, 0);
        GasSystemMessage m{};
        while (gasReadSystemMessage(c, &m) == GASOK && m.kind != GAS_SYS_NOMORE)
            if (m.kind == GAS_SYS_BROADCASTID) id = m.value;
        return id != 0;
    });
    return id;
}

// Waits until c hears that member id left: from then on the relay has let it go.
bool HeardLeave(GasClientObject* c, int id)
{
    bool heard = false;
    Relay::Until([&] {
        gasService(c, 1, 0);
        GasSystemMessage m{};
        while (gasReadSystemMessage(c, &m) == GASOK && m.kind != GAS_SYS_NOMORE)
            if (m.kind == GAS_SYS_NOTICE && m.value == id) heard = true;
        return heard;
    });
    return heard;
}

class GasKitTest : public ::testing::TestWithParam<bool> {};

TEST_P(GasKitTest, IdsInArrivalOrderBroadcastWithoutEchoAndToOneClient)
{
    Relay relay(GetParam());
    ASSERT_TRUE(relay.Ready());
    GasClientObject* c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = relay.NewClient();
        ASSERT_EQ(relay.Join(c[i]), i + 1);
        EXPECT_EQ(BroadcastId(c[i]), 127);
    }
    ASSERT_EQ(Send(c[0], 127, "all"), GASOK);
    EXPECT_EQ(Next(c[1]), (std::pair<int, std::string>{1, "all"}));
    EXPECT_EQ(Next(c[2]), (std::pair<int, std::string>{1, "all"}));
    ASSERT_EQ(Send(c[2], 2, "two"), GASOK);
    EXPECT_EQ(Next(c[1]), (std::pair<int, std::string>{3, "two"}));
    // Nothing came back to the sender, nor to the one the message was not for.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Next(c[0], false).first, 0);
    EXPECT_EQ(Next(c[2], false).first, 0);

    // A member that leaves frees its id for the next to come.
    EXPECT_EQ(gasDisconnect(c[1]), GASWAITING);
    ASSERT_TRUE(HeardLeave(c[0], 2));
    GasClientObject* late = relay.NewClient();
    EXPECT_EQ(relay.Join(late), 2);
}

TEST_P(GasKitTest, ConnectRefusesAddressesAndPasswords)
{
    Relay relay(GetParam());
    ASSERT_TRUE(relay.Ready());
    const struct {
        const char* address;
        const char* password;
    } refused[] = {{"10.0.0.1", "pw"},  {"0.0.0.0", "pw"}, {"localhost", "pw"},
                   {"127.0.0.1", ""}, {"127.0.0.1", "INVALID_PASSWORD_ENTERED"},
                   {"127.0.0.1", "INVALID_SESSION_NAME_ENTERED"}};
    for (const auto& r : refused) {
        GasClientObject* c = relay.NewClient();
        EXPECT_EQ(gasConnect(c, r.address, relay.Port(), r.password, 0, 1000), GASREFUSED) << r.address << r.password;
    }
}

TEST_P(GasKitTest, SessionsArePortAndPassword)
{
    Relay relay(GetParam());
    ASSERT_TRUE(relay.Ready());
    GasClientObject* a = relay.NewClient();
    GasClientObject* b = relay.NewClient();
    ASSERT_EQ(relay.Join(a, "one"), 1);
    ASSERT_EQ(relay.Join(b, "two"), 1);  // another session: its own ids
    ASSERT_EQ(Send(a, 127, "x"), GASOK);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Next(b, false).first, 0);
}

TEST_P(GasKitTest, PayloadsAreReleasedOnceAndLossIsCounted)
{
    Relay relay(GetParam());
    ASSERT_TRUE(relay.Ready());
    GasClientObject* a = relay.NewClient();
    GasClientObject* b = relay.NewClient();
    ASSERT_EQ(relay.Join(a), 1);
    ASSERT_EQ(relay.Join(b), 2);
    ASSERT_EQ(Send(a, 2, "m"), GASOK);
    GasPayload p{nullptr, 0};
    int sender = 0;
    ASSERT_TRUE(Relay::Until([&] { return gasReadClientMessage(b, &sender, &p) == GASOK; }));
    GasPayload copy = p;
    EXPECT_EQ(gasReleasePayload(&p), GASOK);
    EXPECT_EQ(gasReleasePayload(&copy), GASBADPAYLOAD);

    // Every unreliable message lost, then a reliable one: the receiver
    // counts the gap.
    gasResetStatistics(b, 0);
    relay.SetLoss(100);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Send(a, 2, "u", 0), GASOK);
    ASSERT_EQ(Send(a, 2, "r", 1), GASOK);
    EXPECT_EQ(Next(b).second, "r");
    gasUpdateStatistics(b);
    GasTrafficRecord in{};
    ASSERT_EQ(gasTrafficStatistics(b, 1, &in), GASOK);
    EXPECT_EQ(in.words[8], 11u);
    EXPECT_EQ(in.words[10], 10u);
}

INSTANTIATE_TEST_SUITE_P(Relays, GasKitTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Hub" : "Gasd"; });

// Lockstep over gasd: two consoles of this process step together.
struct Lockstep : ::testing::Test {
    void SetUp() override { kvoSetVBlankMode(KvoVBlankMode::Stepped); }
    void TearDown() override { gasSetLockstepTimeout(0); }
};

TEST_F(Lockstep, TicksStartWithTheMembersAndCarryTheFramesMessages)
{
    Relay relay(false, {"--lockstep", "--members", "2"});
    ASSERT_TRUE(relay.Ready());
    GasClientObject* a = relay.NewClient();
    ASSERT_EQ(relay.Join(a), 1);
    // Alone, the first console has no broadcast id: the session has not started.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gasService(a, 1, 0);
    GasSystemMessage m{};
    gasReadSystemMessage(a, &m);
    EXPECT_EQ(m.kind, GAS_SYS_NOMORE);
    GasClientObject* b = relay.NewClient();
    ASSERT_EQ(relay.Join(b), 2);
    EXPECT_EQ(BroadcastId(a), 127);
    EXPECT_EQ(BroadcastId(b), 127);
    for (int frame = 0; frame < 20; ++frame) {
        ASSERT_EQ(Send(a, 127, "f" + std::to_string(frame)), GASOK);
        kvoWaitVBlank();
        // After the step the frame's message is there, no waiting.
        EXPECT_EQ(Next(b, false).second, "f" + std::to_string(frame));
    }
    // A member that goes leaves the count: the other steps on alone.
    gasDisconnect(b);
    ASSERT_TRUE(HeardLeave(a, 2));
    gasSetLockstepTimeout(1000);
    for (int frame = 0; frame < 5; ++frame) kvoWaitVBlank();
    EXPECT_NE(gasService(a, 1, 0), GASCONNECTIONFAILED);
    int id = 0;
    EXPECT_EQ(gasStatus(a, &id), GASOK);
}

TEST_F(Lockstep, AMemberThatStopsReportingTimesTheOthersOut)
{
    Relay relay(false, {"--lockstep", "--members", "2"});
    ASSERT_TRUE(relay.Ready());
    GasClientObject* a = relay.NewClient();
    ASSERT_EQ(relay.Join(a), 1);
    // The second member joins from a socket of its own and never reports.
    int s = -1;
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(relay.Port());
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        s = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        const std::uint8_t join[] = {2, 0, 1, 0, 0, 'p', 'w'};
        ASSERT_EQ(write(s, join, sizeof join), static_cast<ssize_t>(sizeof join));
    }
    EXPECT_EQ(BroadcastId(a), 127);
    gasSetLockstepTimeout(300);
    auto start = std::chrono::steady_clock::now();
    kvoWaitVBlank();
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_EQ(gasService(a, 1, 0), GASCONNECTIONFAILED);
    close(s);
}

}  // namespace
