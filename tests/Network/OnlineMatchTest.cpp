// Time-outs, team changes, voice chat and the crowd's state between the
// consoles of a network match: the bodies as they travel, the serving
// console's decisions and what a client may ask for, the time-out manager's
// frames, and the voice chat's codec and rings over the file headset.
#include "Network/BitStream.h"
#include "Network/GameplayStatsSync.h"
#include "Network/MatchMessages.h"
#include "Network/MenuMessage.h"
#include "Network/NetworkGameHost.h"
#include "Network/NetMessageManager.h"
#include "Network/NetworkGame.h"
#include "Network/OnlineMatchMessages.h"
#include "Network/OnlineTimeoutManager.h"
#include "Network/VoiceChat.h"
#include "platform/usb/UsbAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

bool g_serving = true;
int g_frame = 0;
int g_pressed = 0;
int g_subsLeft = 3;
int g_buttons = 0;
unsigned g_now = 0;
int g_own = 1;
std::vector<std::string> g_log;

struct OnlineMatchTest : ::testing::Test {
    NetMessageManager* mm = nullptr;
    OnlineTimeoutManager* timeouts = nullptr;
    void SetUp() override
    {
        g_serving = true;
        g_frame = 1000;
        g_pressed = 0;
        g_subsLeft = 3;
        g_buttons = 0;
        g_now = 0;
        g_own = 1;
        g_log.clear();
        mm = NetMessageManager::Create();
        mm->SetServerSource([] { return g_serving; });
        mm->SetFrameSource([] { return g_frame; });
        NetworkGame::InstallMatchMessages(*mm);
        NetworkGame::SetLogSink([](const char* word, const char* text) { g_log.push_back(std::string(word) + " " + text); });
        OnlineTimeoutManager::SetFrameSource([] { return g_frame; });
        OnlineTimeoutManager::LocalCalls local;
        local.serving = [] { return g_serving; };
        local.localSide = [] { return 1; };
        local.localPadPressed = [] { return g_pressed; };
        // Client 2 holds the away side, 3 the home side; the server is 1.
        local.sideOfClient = [](int id) { return id == 2 ? 1 : (id == 3 ? 0 : -1); };
        local.serverId = [] { return 1; };
        OnlineTimeoutManager::SetLocalCalls(local);
        OnlineTimeoutManager::Calls calls;
        calls.substitutionsLeft = [](int) { return g_subsLeft; };
        OnlineTimeoutManager::SetCalls(calls);
        timeouts = OnlineTimeoutManager::Create();
        timeouts->Reset();
        VoiceControlMessage::ms_OwnId = [] { return g_own; };
        VoiceControlMessage::ms_Now = [] { return g_now; };
        VoiceControlMessage::ms_PadButtons = [] { return g_buttons; };
        VoiceControlMessage::ms_Talk = VoiceTalkState{};
        VoiceControlMessage::ms_Talk.Reset();
        VoiceMessage::ms_Refused = 0;
    }
    void TearDown() override
    {
        OnlineTimeoutManager::Destroy();
        OnlineTimeoutManager::SetCalls({});
        OnlineTimeoutManager::SetLocalCalls({});
        OnlineTimeoutManager::SetFrameSource(nullptr);
        VoiceControlMessage::ms_OwnId = nullptr;
        VoiceControlMessage::ms_Now = nullptr;
        VoiceControlMessage::ms_PadButtons = nullptr;
        VoiceControlMessage::ms_ServerId = nullptr;
        VoiceChat::Get().Shutdown();
        lgAudUseNoDevice();
        lgAudSetClock(nullptr);
        NetworkGame::SetLogSink(nullptr);
        NetMessageManager::Destroy();
    }
    template <typename T>
    T* Reg() { return static_cast<T*>(mm->GetRegistered(T::kType)); }
    // The bodies of the queued messages of a type, in order; the queue is
    // emptied of them.
    std::vector<std::vector<std::uint8_t>> Bodies(int type)
    {
        std::vector<std::vector<std::uint8_t>> out;
        for (const NetMessageEntry& e : mm->GetSendQueue()) {
            if (e.m_Type != type) continue;
            std::vector<std::uint8_t> body(256, 0);
            BitStream s(body.data(), int(body.size()));
            e.m_pMessage->Write(s);
            body.resize(std::size_t(s.GetPosition()));
            out.push_back(body);
        }
        return out;
    }
    std::vector<int> Kinds()
    {
        std::vector<int> kinds;
        for (const auto& body : Bodies(TimeoutMessage::kType)) kinds.push_back(body.empty() ? 0 : body[0] >> 1 & 15);
        return kinds;
    }
    void ClearQueue()
    {
        NetMessageManager::Destroy();
        mm = NetMessageManager::Create();
        mm->SetServerSource([] { return g_serving; });
        mm->SetFrameSource([] { return g_frame; });
        NetworkGame::InstallMatchMessages(*mm);
    }
    void Receive(int type, std::vector<std::uint8_t> body, int sender)
    {
        NetMessageEntry e;
        e.m_Sender = sender;
        e.m_Length = std::uint16_t(body.size());
        BitStream s(body.data(), int(body.size()));
        mm->GetRegistered(type)->Read(s, e, mm->GetRegistered(type));
    }
};

TEST_F(OnlineMatchTest, BodiesHaveTheirSizesAndBits)
{
    // Time-outs: kind 6 carries its value, kind 3 the header alone, kind 0
    // nothing at all.
    TimeoutMessage::Send(1, 6, 0, 17);
    TimeoutMessage::Send(0, 3, 0, 0);
    TimeoutMessage::Send(0, 0, 0, 0);
    EXPECT_EQ(Bodies(TimeoutMessage::kType), (std::vector<std::vector<std::uint8_t>>{{0x0D, 17}, {0x06}, {}}));
    // Team change kind 1: eleven nibbles, the first value low.
    const std::uint8_t values[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    OnlineTeamManagerMessage::Send(0, 1, 0, values, 11);
    OnlineTeamManagerMessage::Send(1, 2, 5, nullptr, 0);
    const auto team = Bodies(OnlineTeamManagerMessage::kType);
    ASSERT_EQ(team.size(), 2u);
    EXPECT_EQ(team[0], (std::vector<std::uint8_t>{0x02, 0x21, 0x43, 0x65, 0x87, 0xA9, 0x0B}));
    EXPECT_EQ(team[1].size(), 1u);
    // Voice: three packets of 33, 66 and 66 bytes make 169 bytes.
    auto* voice = Reg<VoiceMessage>();
    voice->m_Count = 3;
    voice->m_Lengths[0] = 33, voice->m_Lengths[1] = voice->m_Lengths[2] = 66;
    EXPECT_EQ(voice->Size(), 169);
    // Crowd: 31 in step 0 sets the first value to 40, not 62; step 2 to 50.
    g_serving = false;
    Receive(CrowdStateMessage::kType, {std::uint8_t(0 | 0 << 2 | 31 << 3)}, 1);
    Receive(CrowdStateMessage::kType, {std::uint8_t(2 | 1 << 2 | 31 << 3)}, 1);
    Receive(CrowdStateMessage::kType, {std::uint8_t(1 | 1 << 2 | 31 << 3)}, 1);
    EXPECT_EQ(CrowdStateMessage::ms_Values[0][0], 40.0f);
    EXPECT_EQ(CrowdStateMessage::ms_Values[1][1], 50.0f);
    EXPECT_EQ(CrowdStateMessage::ms_Values[1][2], 10.0f);
    // A stranger's crowd is not heard.
    VoiceControlMessage::ms_ServerId = [] { return 1; };
    Receive(CrowdStateMessage::kType, {std::uint8_t(0 | 0 << 2 | 3 << 3)}, 7);
    EXPECT_EQ(CrowdStateMessage::ms_Values[0][0], 40.0f);
}

TEST_F(OnlineMatchTest, VoiceBodiesOutsideTheirBoundsAreRefused)
{
    VoiceChat& chat = VoiceChat::Get();
    ASSERT_EQ(chat.Initialise(false), 1);
    VoiceControlMessage::ms_Talk.m_ControlEnabled = 0;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> body;
        int stored, refused;
    };
    std::vector<std::uint8_t> four = {4};
    for (int i = 0; i < 4; ++i) four.insert(four.end(), {1, 0xAA});
    std::vector<std::uint8_t> long67 = {2, 67};
    long67.resize(2 + 67, 0x55);
    long67.insert(long67.end(), {2, 1, 2});
    const Case cases[] = {
        {"count above 3 drops the message", four, 0, 1},
        {"length 67 drops its packet only", long67, 1, 1},
        {"length 0 is refused", {2, 0, 3, 1, 2, 3}, 1, 1},
        {"a body cut short stores nothing past it", {2, 3, 1, 2}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chat.Shutdown();
        chat.Initialise(false);
        VoiceMessage::ms_Refused = 0;
        Receive(VoiceMessage::kType, c.body, 2);
        EXPECT_EQ(chat.m_ReceiveWrite, c.stored);
        EXPECT_EQ(VoiceMessage::ms_Refused, c.refused);
    }
}

TEST_F(OnlineMatchTest, TheServerDecidesWhoTalksAndAClientSpeaksForItself)
{
    VoiceTalkState& talk = VoiceControlMessage::ms_Talk;
    VoiceChat::Get().m_Device = 0;  // a headset is present
    // Client 2 asks: heard. Client 2 asking for client 3, or telling the
    // server it talks, is not.
    Receive(VoiceControlMessage::kType, {std::uint8_t(3 | 1 << 4)}, 2);
    Receive(VoiceControlMessage::kType, {std::uint8_t(2 | 2 << 4)}, 2);
    EXPECT_EQ(talk.StateOf(3), VoiceTalkState::kSilent);
    EXPECT_EQ(talk.StateOf(2), VoiceTalkState::kSilent);
    EXPECT_EQ(talk.m_Talker, -1);
    Receive(VoiceControlMessage::kType, {std::uint8_t(2 | 1 << 4)}, 2);
    Reg<VoiceControlMessage>()->Update();
    EXPECT_EQ(talk.m_Talker, 2);
    // Held for 12 seconds: silenced once the 10-second turn is over.
    g_now = 9999;
    Reg<VoiceControlMessage>()->Update();
    EXPECT_EQ(talk.m_Talker, 2);
    g_now = 10001;
    Reg<VoiceControlMessage>()->Update();
    EXPECT_EQ(talk.m_Talker, -1);
    EXPECT_EQ(talk.StateOf(2), VoiceTalkState::kSilent);
    // Voice is heard from the talker only.
    VoiceChat& chat = VoiceChat::Get();
    chat.Initialise(false);
    const std::vector<std::uint8_t> packet = {1, 2, 0xAB, 0xCD};
    Receive(VoiceMessage::kType, packet, 2);
    EXPECT_EQ(chat.m_ReceiveWrite, 0);
    talk.Set(2, VoiceTalkState::kTalking, 1, g_now);
    Receive(VoiceMessage::kType, packet, 2);
    EXPECT_EQ(chat.m_ReceiveWrite, 1);
    // A client hears the server's decisions only, for any console.
    VoiceControlMessage::ms_ServerId = [] { return 1; };
    g_serving = false;
    g_own = 2;
    Receive(VoiceControlMessage::kType, {std::uint8_t(2 | 4 << 4)}, 3);
    EXPECT_EQ(talk.m_Talker, 2);
    Receive(VoiceControlMessage::kType, {std::uint8_t(2 | 4 << 4)}, 1);
    EXPECT_EQ(talk.m_Talker, -1);
    EXPECT_EQ(chat.m_Transmit.load(), 0);
}

TEST_F(OnlineMatchTest, SelectCyclesTheIndicatorAndSubmitsTwoSecondsLater)
{
    timeouts->m_LocalSide = 1;
    // Three presses: automatic substitution of two players.
    for (int press = 0; press < 3; ++press) {
        g_pressed = 0x100;
        timeouts->Update();
        g_pressed = 0;
        g_frame += 10;
        timeouts->Update();
    }
    EXPECT_EQ(timeouts->m_Indicators[1].m_Selection, 3);
    g_frame += 100;
    timeouts->Update();
    EXPECT_EQ(timeouts->m_AutoSubs[1], 2);
    EXPECT_EQ(timeouts->m_Indicators[1].m_Confirmed, 3);
    // Withdrawn by the next press.
    g_pressed = 0x100;
    timeouts->Update();
    EXPECT_EQ(timeouts->m_AutoSubs[1], 0);
    // The fifth press from nothing is nothing again.
    timeouts->Reset();
    for (int press = 0; press < 5; ++press) timeouts->Update();
    g_pressed = 0;
    EXPECT_EQ(timeouts->m_Indicators[1].m_Selection, 0);
}

TEST_F(OnlineMatchTest, NothingIsGrantedWithNothingLeftOrOnceClosed)
{
    struct Case {
        const char* name;
        int timeoutsLeft, subsLeft, closed, kind;
        int requested, autoSubs;
    };
    const Case cases[] = {
        {"a time-out", 1, 3, 0, 0, 1, 0},
        {"no time-outs and no substitutions left", 0, 0, 0, 0, 0, 0},
        {"three substitutions with two left", 1, 2, 0, 3, 0, 0},
        {"substitutions after the close", 1, 3, 1, 1, 0, 0},
        {"a time-out after the close", 0, 3, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timeouts->Reset();
        if (c.closed) {
            OnlineTimeoutManager::OnCutsceneEnd(16);
            EXPECT_EQ(timeouts->m_Closed, 1);
        }
        if (!c.closed) timeouts->m_TimeoutsLeft[0] = std::uint8_t(c.timeoutsLeft);
        g_subsLeft = c.subsLeft;
        timeouts->Request(c.kind, 0);
        EXPECT_EQ(timeouts->m_Requested[0], c.requested);
        EXPECT_EQ(timeouts->m_AutoSubs[0], c.autoSubs);
    }
}

TEST_F(OnlineMatchTest, ATimeOutCountsDownFrom31AndEndsAtFrame1501)
{
    const int start = g_frame;
    timeouts->Request(0, 0);
    ClearQueue();
    timeouts->Update();
    EXPECT_EQ(timeouts->m_Running[0], 0);
    // It starts when play stops.
    OnlineTimeoutManager::OnDeadBall();
    ASSERT_EQ(timeouts->m_Running[0], 1);
    EXPECT_EQ(timeouts->m_Countdown[0], 31);
    EXPECT_EQ(Kinds(), (std::vector<int>{5}));
    g_frame = start + 1;
    timeouts->Update();
    EXPECT_EQ(timeouts->m_Countdown[0], 30);
    g_frame = start + 1500;
    timeouts->Update();
    EXPECT_EQ(timeouts->m_Running[0], 1);
    g_frame = start + 1501;
    timeouts->Update();
    EXPECT_EQ(timeouts->m_Running[0], 0);
    EXPECT_EQ(timeouts->m_TimeoutsLeft[0], 0);
    EXPECT_EQ(timeouts->m_PendingGameState, 1);
    // Forced time-outs (cut-scene 9) end without using one up; cut-scene
    // 16 closes, it resets nothing.
    timeouts->Reset();
    OnlineTimeoutManager::OnCutsceneEnd(9);
    EXPECT_EQ(timeouts->m_Running[0] + timeouts->m_Running[1], 2);
    g_frame += 1600;
    timeouts->Update();
    EXPECT_EQ(timeouts->m_Running[0] + timeouts->m_Running[1], 0);
    EXPECT_EQ(timeouts->m_TimeoutsLeft[0], 1);
    EXPECT_EQ(timeouts->m_TimeoutsLeft[1], 1);
}

TEST_F(OnlineMatchTest, AClientFollowsTheServerAndTheServerTheSendersSide)
{
    // The server: client 2 (away) asks for a time-out with a home header.
    Receive(TimeoutMessage::kType, {PackChangeHeader(0, 1, 0)}, 2);
    EXPECT_EQ(timeouts->m_Requested[0], 0);
    EXPECT_EQ(timeouts->m_Requested[1], 1);
    // A stranger without a side asks nothing.
    Receive(TimeoutMessage::kType, {PackChangeHeader(0, 1, 0)}, 9);
    EXPECT_EQ(timeouts->m_Requested[0], 0);
    // A client: granted kinds confirm, kind 5 starts at 31 and only kind 6
    // moves the countdown; other consoles than the server are not heard.
    g_log.clear();
    g_serving = false;
    timeouts->Reset();
    Receive(TimeoutMessage::kType, {PackChangeHeader(1, 4, 2)}, 1);
    EXPECT_EQ(timeouts->m_AutoSubs[1], 2);
    EXPECT_EQ(timeouts->m_Indicators[1].m_Confirmed, 3);
    Receive(TimeoutMessage::kType, {PackChangeHeader(1, 4, 3)}, 1);
    EXPECT_EQ(timeouts->m_AutoSubs[1], 3);
    EXPECT_EQ(timeouts->m_Indicators[1].m_Confirmed, 4);
    Receive(TimeoutMessage::kType, {PackChangeHeader(0, 5, 0)}, 1);
    EXPECT_EQ(timeouts->m_Countdown[0], 31);
    g_frame += 600;
    timeouts->Update();
    EXPECT_EQ(timeouts->m_Countdown[0], 31);
    Receive(TimeoutMessage::kType, {PackChangeHeader(0, 6, 0), 20}, 1);
    EXPECT_EQ(timeouts->m_Countdown[0], 20);
    Receive(TimeoutMessage::kType, {PackChangeHeader(0, 6, 0), 3}, 2);
    EXPECT_EQ(timeouts->m_Countdown[0], 20);
    Receive(TimeoutMessage::kType, {PackChangeHeader(0, 7, 0)}, 1);
    EXPECT_EQ(timeouts->m_Running[0], 0);
    std::vector<std::string> lines;
    for (const std::string& l : g_log)
        if (l.rfind("NETTIMEOUT", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"NETTIMEOUT 4 1 2 0", "NETTIMEOUT 4 1 3 0", "NETTIMEOUT 5 0 0 31",
                                               "NETTIMEOUT 6 0 0 20", "NETTIMEOUT 7 0 0 0"}));
}

TEST_F(OnlineMatchTest, TheAlertTitleFollowsTheMatchMinute)
{
    struct Case {
        int minute, period, title;
    };
    static int s_minute = 0, s_period = 0;
    OnlineTimeoutManager::Calls calls;
    calls.substitutionsLeft = [](int) { return 3; };
    calls.menuOpen = [] { return true; };
    calls.timeoutMenuShown = [] { return 4; };
    calls.clockMinute = [] { return s_minute; };
    calls.matchPeriod = [] { return s_period; };
    OnlineTimeoutManager::SetCalls(calls);
    for (const Case& c : {Case{90, 2, 417}, Case{84, 1, 417}, Case{85, 1, 418}, Case{103, 5, 55}, Case{20, 3, 418}}) {
        s_minute = c.minute, s_period = c.period;
        timeouts->ShowAlert();
        EXPECT_EQ(timeouts->m_Alert.substr(0, timeouts->m_Alert.find(' ')), std::to_string(c.title))
            << c.minute << " " << c.period;
    }
    timeouts->m_Running[1] = 1;
    timeouts->m_Countdown[1] = 12;
    timeouts->ShowAlert();
    EXPECT_EQ(timeouts->m_Alert, "418 : HOME: 806  AWAY: 12");
}

// ---------------------------------------------------------------- voice chat

std::uint64_t g_blank = 0;
std::uint64_t Blank() { return g_blank; }

double Rms(const std::string& bytes, std::size_t from = 0)
{
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = from; i + 1 < bytes.size(); i += 2, ++n) {
        const auto s = std::int16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
        sum += double(s) * s;
    }
    return n ? std::sqrt(sum / double(n)) / 32768.0 : 0.0;
}

TEST(VoiceCodec, SpeechSurvivesARoundTripAndPartialFramesWait)
{
    std::string speech;
    ASSERT_TRUE(lgAudReadWav("fixtures/network/speech.wav", &speech));
    ASSERT_GT(speech.size(), 16000u);
    VoiceCodec encoder, decoder;
    ASSERT_TRUE(encoder.Create() && decoder.Create());
    std::string decoded;
    const auto* in = reinterpret_cast<const std::uint8_t*>(speech.data());
    const std::size_t whole = speech.size() / 640 * 640;
    for (std::size_t at = 0; at < whole; at += 640) {
        std::uint8_t packet[66];
        int room = 66;
        encoder.Encode(in + at, 640, packet, &room);
        ASSERT_EQ(room, 66);
        std::uint8_t pcm[640];
        int out = 640;
        decoder.Decode(packet, room, pcm, &out);
        ASSERT_EQ(out, 640);
        decoded.append(reinterpret_cast<const char*>(pcm), 640);
    }
    const double level = 20 * std::log10(Rms(decoded) / Rms(speech.substr(0, whole)));
    EXPECT_LT(std::fabs(level), 3.0);
    // 500 bytes make one frame and leave 180; a packet of 33 bytes decodes
    // to 320.
    std::uint8_t packet[66];
    int room = 66;
    encoder.Encode(in, 500, packet, &room);
    EXPECT_EQ(room, 33);
    EXPECT_EQ(encoder.PartialBytes(), 180);
    std::uint8_t pcm[640];
    int out = 640;
    decoder.Decode(packet, 33, pcm, &out);
    EXPECT_EQ(out, 320);
    encoder.Destroy();
    decoder.Destroy();
}

TEST(VoiceChatSteps, CaptureCarryPlaybackAndHeadsetChanges)
{
    testing::internal::CaptureStderr();
    lgAudSetClock(&Blank);
    const std::string script = testing::TempDir() + "headset-script-" + std::to_string(getpid()) + ".txt";
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        std::fputs("40 unplug\n44 plug\n", f);
        std::fclose(f);
    }
    lgAudUseFileDevice("fixtures/network/speech.wav", "", script);
    VoiceChat& chat = VoiceChat::Get();
    ASSERT_EQ(chat.Initialise(false), 1);
    const auto step = [&] {
        ++g_blank;
        chat.Process();
    };
    step();
    ASSERT_GE(chat.m_Device.load(), 0);
    chat.m_Transmit = 1;
    // The first frame of a packet is encoded a blank early, the second
    // completes it: 66 bytes every two blanks.
    step();
    EXPECT_EQ(chat.m_CarryFrame, 1);
    EXPECT_EQ(chat.m_SendCount, 0);
    step();
    EXPECT_EQ(chat.m_CarryFrame, 0);
    EXPECT_EQ(chat.m_SendCount, 1);
    EXPECT_EQ(chat.m_SendLengths[0], 66);
    // A full send ring pauses the capture.
    for (int i = 0; i < 8; ++i) step();
    EXPECT_EQ(chat.m_SendCount, 3);
    std::uint8_t out[66];
    EXPECT_EQ(chat.TakeOutgoingPacket(out, 33, 1), 0);  // too small: dropped all the same
    EXPECT_EQ(chat.TakeOutgoingPacket(out, 66, 1), 66);
    EXPECT_EQ(chat.TakeOutgoingPacket(out, 66, 1), 66);
    EXPECT_EQ(chat.TakeOutgoingPacket(out, 66, 1), 0);
    EXPECT_EQ(chat.m_SendCount, 0);
    chat.m_Transmit = 0;
    // Playback starts at the twelfth received packet, not the eleventh.
    std::uint8_t silent[66] = {};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(chat.PutIncomingPacket(silent, 66, 1), 66);
    EXPECT_EQ(chat.m_Playing, 0);
    EXPECT_EQ(chat.PutIncomingPacket(silent, 67, 1), 0);
    EXPECT_EQ(chat.PutIncomingPacket(silent, 0, 1), 0);
    EXPECT_EQ(chat.PutIncomingPacket(silent, 66, 1), 66);
    EXPECT_EQ(chat.m_Playing, 1);
    // Three more fill the ring of 15; the next is refused.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(chat.PutIncomingPacket(silent, 66, 1), 66);
    EXPECT_EQ(chat.PutIncomingPacket(silent, 66, 1), 0);
    // Unplugged at blank 40 and back at 44: closed, then opened at level 95.
    while (g_blank < 41) step();
    EXPECT_EQ(chat.m_Device.load(), -1);
    while (g_blank < 45) step();
    EXPECT_GE(chat.m_Device.load(), 0);
    EXPECT_EQ(lgAudGetPlaybackLevel(), 95);
    chat.Shutdown();
    testing::internal::GetCapturedStderr();
}

}  // namespace

namespace {

// The in-game menu as the match process would keep it.
int g_menuShown = 0;
std::vector<std::string> g_menuSteps;
const NetworkGameHost::Calls kMenuHost = {
    [] { return g_menuShown != 0 ? 1 : 0; },
    [] {
        g_menuSteps.push_back("leave " + std::to_string(g_menuShown));
        g_menuShown = 0;
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [] { return g_menuShown; },
    [](int type) {
        g_menuSteps.push_back("open " + std::to_string(type));
        g_menuShown = type;
    },
};

}  // namespace

// The menu actions between the consoles: which menu each opens for the side
// a console leads, a menu on show never replaced by a lower one, actions for
// another console ignored, and the time-out's menus opened on its start and
// closed on the serving console's word only.
TEST_F(OnlineMatchTest, MenuActionsOpenTheTimeOutAndComplaintMenus)
{
    struct Case {
        int action;
        bool fromServer;
        int side, menu;
    };
    for (const Case& c : std::vector<Case>{{1, false, -1, 4},  {10, false, 1, 5},  {2, true, 1, 15},  {2, true, 0, 13},
                                           {2, true, -1, 13},  {6, true, 0, 16},   {6, true, 1, 14},  {4, true, 1, 19},
                                           {4, true, 0, 13},   {8, true, 0, 20},   {8, true, -1, 14}, {3, true, 0, 17},
                                           {3, false, 0, 0},   {7, true, 1, 18},   {5, true, 0, 21},  {9, true, 1, 22},
                                           {9, false, 1, 0},   {0, true, 0, 0},    {11, true, 0, 0},  {13, true, 0, 3},
                                           {14, true, 0, 0},   {200, true, 0, 0}})
        EXPECT_EQ(MenuMessage::MenuOfAction(c.action, c.fromServer, c.side), c.menu) << c.action << " " << c.side;

    g_menuShown = 0;
    g_menuSteps.clear();
    NetworkGameHost::Install(&kMenuHost);
    MenuMessage::ms_OwnId = [] { return g_own; };
    MenuMessage::ms_ServerId = [] { return 1; };
    MenuMessage* menu = Reg<MenuMessage>();
    ASSERT_NE(menu, nullptr);
    // A client: the pause menu gives way to the time-out's, which stays
    // when a forced one's (4) follows; a complaint's replaces it.
    g_serving = false;
    g_own = 2;
    g_menuShown = 2;
    Receive(MenuMessage::kType, {10, 255}, 1);
    Receive(MenuMessage::kType, {1, 255}, 1);
    EXPECT_EQ(g_menuShown, 5);
    Receive(MenuMessage::kType, {7, 255}, 1);
    EXPECT_EQ(g_menuShown, 18);
    // For another console, or a close from a console that does not serve:
    // nothing.
    Receive(MenuMessage::kType, {12, 3}, 1);
    Receive(MenuMessage::kType, {12, 255}, 3);
    EXPECT_EQ(g_menuShown, 18);
    EXPECT_EQ(g_menuSteps, (std::vector<std::string>{"leave 2", "open 5", "leave 5", "open 18"}));
    Receive(MenuMessage::kType, {12, 2}, 1);
    EXPECT_EQ(g_menuShown, 0);
    EXPECT_TRUE(Bodies(MenuMessage::kType).empty());

    // The serving console repeats a client's close to everyone and closes
    // its own menus with it.
    g_serving = true;
    g_own = 1;
    g_menuShown = 5;
    NetworkGame::Manager::Create()->m_TimeoutPauseRequested = 1;
    Receive(MenuMessage::kType, {12, 255}, 2);
    EXPECT_EQ(g_menuShown, 0);
    EXPECT_EQ(NetworkGame::Manager::GetInstance()->m_TimeoutPauseRequested, 0);
    EXPECT_EQ(Bodies(MenuMessage::kType), (std::vector<std::vector<std::uint8_t>>{{12, 255}}));

    // A time-out opens menu 5 everywhere when it starts and closes the
    // menus 5 s after it ends.
    ClearQueue();
    menu = Reg<MenuMessage>();
    timeouts->Reset();
    timeouts->Request(0, 1);
    OnlineTimeoutManager::OnDeadBall();
    EXPECT_EQ(g_menuShown, 5);
    EXPECT_EQ(Bodies(MenuMessage::kType), (std::vector<std::vector<std::uint8_t>>{{10, 255}}));
    timeouts->Update();
    EXPECT_EQ(NetworkGame::Manager::GetInstance()->m_TimeoutPauseRequested, 1);
    g_frame += 1600;
    timeouts->Update();
    g_frame += 251;
    timeouts->Update();
    EXPECT_EQ(g_menuShown, 0);
    EXPECT_EQ(NetworkGame::Manager::GetInstance()->m_TimeoutPauseRequested, 0);
    EXPECT_EQ(Bodies(MenuMessage::kType), (std::vector<std::vector<std::uint8_t>>{{10, 255}, {12, 255}}));

    NetworkGame::Manager::Destroy();
    MenuMessage::ms_OwnId = nullptr;
    MenuMessage::ms_ServerId = nullptr;
    NetworkGameHost::Install(nullptr);
}

// The match's end: the statistics' menu on every console over a pause
// menu, no error notice after it, and the serving console's final update
// sent once however often the end is heard.
TEST_F(OnlineMatchTest, TheMatchEndOpensTheStatisticsAndSendsTheFinalOnce)
{
    GameplayStatsUpdateMessage::InstallAndRegister(*mm);
    g_menuShown = 0;
    g_menuSteps.clear();
    NetworkGameHost::Install(&kMenuHost);
    MenuMessage::ms_OwnId = [] { return g_own; };
    MenuMessage::ms_ServerId = [] { return 1; };
    NetworkGame::Manager* game = NetworkGame::Manager::Create();
    g_serving = true;
    g_own = 1;
    g_menuShown = 1;
    NetworkGame::SendMenuMessage(13, 255);
    EXPECT_EQ(g_menuShown, 3);
    EXPECT_EQ(g_menuSteps, (std::vector<std::string>{"leave 1", "open 3"}));
    EXPECT_EQ(game->m_ErrorState, 1);
    // A client's end arrives too: nothing more is sent.
    Receive(MenuMessage::kType, {13, 255}, 2);
    EXPECT_EQ(g_menuShown, 3);
    const auto stats = Bodies(GameplayStatsUpdateMessage::kType);
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(Bodies(MenuMessage::kType), (std::vector<std::vector<std::uint8_t>>{{13, 255}}));
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "NETMATCHEND 0-0"), g_log.end());

    // A client reads the final; its own end opens the menu over menu 2 and
    // sends no statistics.
    g_log.clear();
    ClearQueue();
    GameplayStatsUpdateMessage::InstallAndRegister(*mm);
    g_serving = false;
    g_own = 2;
    g_menuShown = 2;
    game->m_ErrorState = 0;
    Receive(GameplayStatsUpdateMessage::kType, stats[0], 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"NETMATCHEND 0-0"}));
    NetworkGame::SendMenuMessage(13, 255);
    EXPECT_EQ(g_menuShown, 3);
    EXPECT_EQ(game->m_ErrorState, 1);
    EXPECT_TRUE(Bodies(GameplayStatsUpdateMessage::kType).empty());

    NetworkGame::Manager::Destroy();
    MenuMessage::ms_OwnId = nullptr;
    MenuMessage::ms_ServerId = nullptr;
    NetworkGameHost::Install(nullptr);
}

namespace {

// A host's headset: what it has recorded and what it was given to play.
struct FakeHostHeadset {
    int opens = 0, closes = 0;
    bool present = true;
    std::string recorded, played;
} g_host;
const LgAudHostDevice kFakeHost = {
    [] { return g_host.present && ++g_host.opens > 0; },
    [] { ++g_host.closes; },
    [](void* buffer, int length) {
        if (g_host.recorded.size() < std::size_t(length)) return false;
        std::memcpy(buffer, g_host.recorded.data(), std::size_t(length));
        g_host.recorded.erase(0, std::size_t(length));
        return true;
    },
    [](const void* buffer, int length) { g_host.played.append(static_cast<const char*>(buffer), std::size_t(length)); },
};

}  // namespace

// The window's headset: the voice chat records what the host captured (a
// read waits for a whole packet's worth), plays to the host, and loses the
// headset when the window goes.
TEST(VoiceChatSteps, TheHostsHeadsetRecordsAndPlays)
{
    lgAudSetClock(&Blank);
    g_host = FakeHostHeadset{};
    lgAudSetHostDevice(nullptr);
    EXPECT_FALSE(lgAudUseHostDevice());
    lgAudSetHostDevice(&kFakeHost);
    ASSERT_TRUE(lgAudUseHostDevice());
    VoiceChat& chat = VoiceChat::Get();
    ASSERT_EQ(chat.Initialise(false), 1);
    const auto step = [&] {
        ++g_blank;
        chat.Process();
    };
    step();
    ASSERT_GE(chat.m_Device.load(), 0);
    EXPECT_EQ(g_host.opens, 1);
    // Half a packet's worth recorded: silence is read and it stays there.
    std::string speech;
    for (int i = 0; i < 640; ++i) speech.push_back(char(i % 2 ? (i / 2) % 64 - 32 : 0));
    g_host.recorded = speech.substr(0, 320);
    chat.m_Transmit = 1;
    step();
    EXPECT_EQ(g_host.recorded.size(), 320u);
    g_host.recorded += speech.substr(320) + speech;
    for (int i = 0; i < 4; ++i) step();
    EXPECT_LT(g_host.recorded.size(), 640u);
    EXPECT_GE(chat.m_SendCount, 1);
    chat.m_Transmit = 0;
    // Twelve received packets start the playback: the host is given audio.
    std::uint8_t packet[66];
    ASSERT_EQ(chat.TakeOutgoingPacket(packet, 66, 1), 66);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(chat.PutIncomingPacket(packet, 66, 1), 66);
    for (int i = 0; i < 6; ++i) step();
    EXPECT_FALSE(g_host.played.empty());
    // The window closes: the headset goes.
    lgAudSetHostDevice(nullptr);
    for (int i = 0; i < 3; ++i) step();
    EXPECT_EQ(chat.m_Device.load(), -1);
    chat.Shutdown();
    lgAudUseNoDevice();
}
