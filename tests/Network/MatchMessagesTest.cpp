// What clients repeat of the serving console: the camera's modes and
// targets, the set-piece taker and direction, the sounds, the penalty meter,
// the game state, the cut-scene record and the situation display. Bodies go
// through the bit stream as they travel; "the other console" is the same
// process with the serving answer turned round.
#include "Network/BitStream.h"
#include "Network/CutsceneSync.h"
#include "Network/MatchMessages.h"
#include "Network/NetMessageManager.h"
#include "Network/NetSituationDisplay.h"
#include "Network/NetworkGame.h"
#include "foundation/EventManager.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlFile.h"
#include "match/MatchFlowEvents.h"
#include "gamedata/MatchData.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

bool g_serving = true;
bool Serving() { return g_serving; }
int g_frame = 0;
int Frame() { return g_frame; }

std::vector<std::string> g_log;
void LogLine(const char* word, const char* text) { g_log.push_back(std::string(word) + " " + text); }

// What the match was asked to do.
struct MatchRecord {
    std::vector<int> requests;
    int starts = 0, ends = 0, state = 0, defaultMode = 0, pumps = 0, waitLeft = 0;
    bool pumpDone = false;
    std::vector<int> sounds;
    int slot = -1;
} g_match;

NetworkGame::MatchCalls Calls()
{
    NetworkGame::MatchCalls c;
    c.entityIndexOfModel = [](const void* model) { return model ? static_cast<int>(reinterpret_cast<std::intptr_t>(model)) : 63; };
    c.modelOfEntity = [](int index) { return index < 52 ? reinterpret_cast<const void*>(std::intptr_t(index)) : nullptr; };
    c.takerAim = [](const void*, int* kind, float* first, float* second) { *kind = 2, *first = 0.5f, *second = 1.5f; };
    c.cutsceneState = [] { return g_match.state; };
    c.cutsceneRequest = [](int id, bool) { g_match.requests.push_back(id); };
    c.cutsceneStart = [] { ++g_match.starts, g_match.state = 5; };
    c.cutsceneEnd = [] { ++g_match.ends, g_match.state = 0; };
    c.pumpPeopleAssets = [] { ++g_match.pumps; return g_match.pumpDone; };
    c.cameraDefaultMode = [] { return g_match.defaultMode; };
    c.soundEvent = [](int kind, int a, int, int) { g_match.sounds.push_back(kind * 1000 + a); };
    c.entitySlot = [](int) { return g_match.slot; };
    c.leaveWaitMenu = [] { ++g_match.waitLeft; };
    return c;
}

struct MatchMessagesTest : ::testing::Test {
    NetMessageManager* mm = nullptr;
    NetworkGame::Manager* game = nullptr;
    void SetUp() override
    {
        g_serving = true;
        g_log.clear();
        g_match = MatchRecord{};
        mm = NetMessageManager::Create();
        mm->SetServerSource(&Serving);
        mm->SetFrameSource(&Frame);
        NetworkGame::InstallMatchMessages(*mm);
        NetworkGame::SetMatchCalls(Calls());
        NetworkGame::SetLogSink(&LogLine);
        game = NetworkGame::Manager::Create();
        CutsceneSync::Get().Reset();
        NetSituationDisplay::Get() = NetSituationDisplay{};
    }
    void TearDown() override
    {
        NetworkGame::DestroyPenaltyControl();
        NetworkGame::Manager::Destroy();
        NetMessageManager::Destroy();
        NetworkGame::SetMatchCalls(NetworkGame::MatchCalls{});
        NetworkGame::SetLogSink(nullptr);
        SoundMessage::ClearList();
    }
    template <typename T>
    T* Reg() { return static_cast<T*>(mm->GetRegistered(T::kType)); }
    int Queued(int type) const
    {
        int n = 0;
        for (const NetMessageEntry& e : mm->GetSendQueue()) n += e.m_Type == type;
        return n;
    }
    // The body of the last queued message of the type and its bit count.
    std::vector<std::uint8_t> Body(int type, int* bits = nullptr)
    {
        NetMessage* last = nullptr;
        for (const NetMessageEntry& e : mm->GetSendQueue())
            if (e.m_Type == type) last = e.m_pMessage;
        std::vector<std::uint8_t> body(64, 0);
        if (!last) return {};
        BitStream s(body.data(), static_cast<int>(body.size()));
        last->Write(s);
        if (bits) *bits = s.GetByteCount() * 8 + s.GetBitOffset();
        body.resize(static_cast<std::size_t>(s.GetPosition()));
        return body;
    }
    // The body read by the registered object on the other console.
    void Receive(int type, std::vector<std::uint8_t> body, int sender = 1)
    {
        NetMessageEntry e;
        e.m_Sender = sender;
        BitStream s(body.data(), static_cast<int>(body.size()));
        mm->GetRegistered(type)->Read(s, e, mm->GetRegistered(type));
    }
};

TEST_F(MatchMessagesTest, CameraModesSwitchTheDirectionAndTravelInOrder)
{
    auto* direction = Reg<SetPieceDirectionMessage>();
    auto* camera = Reg<CameraStateMessage>();
    game->SetCameraMode(9);
    EXPECT_EQ(direction->m_SendEnabled, 1);
    game->SetCameraMode(8);
    EXPECT_EQ(direction->m_SendEnabled, 0);
    camera->Update();
    EXPECT_EQ(Queued(CameraStateMessage::kType), 1);
    // The same mode again sends nothing.
    game->SetCameraMode(8);
    camera->Update();
    EXPECT_EQ(Queued(CameraStateMessage::kType), 1);

    // A client hears three changes in one frame and plays them one a call.
    std::vector<std::vector<std::uint8_t>> bodies;
    for (int mode : {3, 12, 30}) {
        game->SetCameraMode(mode);
        camera->Update();
        bodies.push_back(Body(CameraStateMessage::kType));
    }
    g_serving = false;
    camera->m_Mode = 0;
    for (auto& b : bodies) Receive(CameraStateMessage::kType, b);
    EXPECT_EQ(game->GetCameraMode(7, 0), 3);
    EXPECT_EQ(game->GetCameraMode(7, 0), 12);
    // 30 outside a loaded or playing cut-scene is the default mode.
    EXPECT_EQ(game->GetCameraMode(7, 0), 7);
    EXPECT_EQ(game->GetCameraMode(7, 5), 30);
    EXPECT_EQ(game->GetCameraMode(7, 4), 30);
    // A mode-only message leaves the focus as it was.
    EXPECT_EQ(camera->m_Focus, 255);
    EXPECT_EQ(g_log.back(), "NETCAMERA mode 30 focus -1");
}

TEST_F(MatchMessagesTest, TargetsSetPieceTakerAndDirection)
{
    // Kind 5 is 5 + 43 bits, kind 0 five.
    int bits = 0;
    const float at[4] = {100.0f, 200.0f, -300.0f, 1.0f};
    game->SendCameraTarget(5, 0, 63, 0, at);
    EXPECT_EQ(Body(TargetTypeMessage::kType, &bits).size(), 6u);
    EXPECT_EQ(bits, 48);
    EXPECT_EQ(Reg<TargetTypeMessage>()->Size(), 6);
    game->SendCameraTarget(0, 0, 63, 0, nullptr);
    EXPECT_EQ(Body(TargetTypeMessage::kType, &bits).size(), 1u);
    EXPECT_EQ(bits, 5);
    // The same target again still goes.
    game->SendCameraTarget(0, 0, 63, 0, nullptr);
    EXPECT_EQ(Queued(TargetTypeMessage::kType), 3);

    // One taker a free kick, however often he is asked for; the next set
    // piece sends again.
    for (int i = 0; i < 5; ++i) game->SendSetPieceTaker(reinterpret_cast<const void*>(std::intptr_t(7)));
    EXPECT_EQ(Queued(SetPieceTakerMessage::kType), 1);
    const auto taker = Body(SetPieceTakerMessage::kType);
    game->ClearSetPieceLatch();
    game->SendSetPieceTaker(reinterpret_cast<const void*>(std::intptr_t(7)));
    EXPECT_EQ(Queued(SetPieceTakerMessage::kType), 2);

    // (-1, 0, 0): angle pi, x bit 0, z bit 1; rebuilt as (-1, 0, 0).
    game->SetSetPieceDirection(Vec4{-1.0f, 0.0f, 0.0f, 1.0f});
    mm->QueueCopy(Reg<SetPieceDirectionMessage>());
    const auto dir = Body(SetPieceDirectionMessage::kType, &bits);
    EXPECT_EQ(bits, 14);
    EXPECT_EQ(dir[1] >> 4 & 3, 2);

    g_serving = false;
    NetworkGame::CreatePenaltyControl();
    Receive(SetPieceTakerMessage::kType, taker);
    EXPECT_EQ(game->GetSetPieceTakerIndex(), 7);
    EXPECT_NEAR(NetworkGame::GetPenaltyControl()->m_HoldTimeB, 1.5f, 1e-3f);
    EXPECT_NEAR(NetworkGame::GetPenaltyControl()->m_HoldTimeA, 0.5f, 1e-3f);
    EXPECT_EQ(NetSituationDisplay::Get().m_DisplayMode, 2);
    Receive(SetPieceDirectionMessage::kType, dir);
    const Vec4 d = game->GetSetPieceDirection();
    EXPECT_NEAR(d.x, -1.0f, 1e-3f);
    EXPECT_NEAR(d.z, 0.0f, 1e-3f);
    EXPECT_GE(d.z, 0.0f);
    // The director's choice before any: {9, 0, 0, 0}.
    int choice[4] = {-1, -1, -1, -1};
    NetMessageManager::Destroy();
    mm = NetMessageManager::Create();
    game->GetDirectorsChoice(choice);
    EXPECT_EQ(choice[0], 9);
    EXPECT_EQ(choice[1] + choice[2] + choice[3], 0);
}

TEST_F(MatchMessagesTest, OnlyListedSoundsGoAndAPlayingSlotChangesInPlace)
{
    static const char* const kNames[] = {"WHISTLEONCE", "BALLHITNET"};
    std::vector<std::uint8_t> image = testsupport::CompileXml(
        "<NET_SOUNDS><NET_SOUND Name=\"WhistleOnce\"/><NET_SOUND Name=\"ballhitnet\"/>"
        "<NET_SOUND Name=\"Nothing\"/><NET_SOUND/></NET_SOUNDS>");
    XmlFile file;
    ASSERT_TRUE(file.Attach(image.data(), image.size()));
    // Names looked up without regard to case: 29 and 27.
    auto lookup = [](const char* name) {
        for (int i = 0; i < 2; ++i)
            if (strcasecmp(kNames[i], name) == 0) return 29 - 2 * i;
        return -1;
    };
    ASSERT_TRUE(SoundMessage::LoadSoundList(file.RootNode(), lookup));
    EXPECT_TRUE(SoundMessage::IsListed(29));
    EXPECT_TRUE(SoundMessage::IsListed(27));
    EXPECT_FALSE(SoundMessage::IsListed(28));
    EXPECT_FALSE(SoundMessage::IsListed(71));
    auto* sound = Reg<SoundMessage>();
    // An unlisted effect never goes; a listed one does.
    EXPECT_FALSE(game->SendNetworkSound(28, 1));
    sound->Update();
    EXPECT_EQ(Queued(SoundMessage::kType), 0);
    EXPECT_TRUE(game->SendNetworkSound(29, 15));
    sound->Update();
    const auto start = Body(SoundMessage::kType);
    EXPECT_EQ(start.size(), 3u);
    EXPECT_EQ(g_log.back(), "NETSOUND start 29 value 15");

    // Two updates of a playing slot change it twice and send nothing.
    const int before = Queued(SoundMessage::kType);
    sound->m_Slots[0] = SoundMessage::Slot{2, 6, 0};
    EXPECT_FALSE(sound->QueueSlotUpdate(6, 10, 26));
    EXPECT_FALSE(sound->QueueSlotUpdate(6, 11, 26));
    EXPECT_EQ(sound->m_Slots[0].value, 11);
    sound->Update();
    EXPECT_EQ(Queued(SoundMessage::kType), before);
    // A full queue drops the sixth.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(game->SendSoundStart(i, i));
    EXPECT_FALSE(game->SendSoundStart(5, 5));
    sound->Update();
    const auto pair = Body(SoundMessage::kType);
    EXPECT_EQ(pair.size(), 5u);
    // A crowd reaction of side 1 goes as a slot update (reaction, no
    // animation, side).
    for (int i = 0; i < 5; ++i) sound->Update();
    EXPECT_TRUE(game->SendCrowdReaction(13, 1));
    sound->Update();
    const auto reaction = Body(SoundMessage::kType);
    g_serving = false;
    Receive(SoundMessage::kType, start);
    Receive(SoundMessage::kType, pair);
    EXPECT_EQ(g_match.sounds, (std::vector<int>{29, 1000}));
    EXPECT_EQ(g_log.back(), "NETSOUND pair 0 0");
    // The crowd hears it on the network sound list.
    static NetworkSoundEvent heard;
    heard = NetworkSoundEvent{};
    StorableHandler listener;
    StorableHandlerMaker::ConstructFunctionHandler(
        listener, [](const void* e) { heard = *static_cast<const NetworkSoundEvent*>(e); });
    HandlerList::Add(gEventManager.m_NetworkSoundEvents, listener);
    Receive(SoundMessage::kType, reaction);
    HandlerList::Remove(gEventManager.m_NetworkSoundEvents, listener);
    EXPECT_EQ(heard.kind, 2);
    EXPECT_EQ(heard.a, 13);
    EXPECT_EQ(heard.b, 6);
    EXPECT_EQ(heard.side, 1);
}

TEST_F(MatchMessagesTest, PenaltyMeterTravelsFromTheTakersConsoleOnly)
{
    auto* penalty = Reg<PenaltyMessage>();
    // One last value after the switch off.
    game->SetPenaltySyncActive(1);
    EXPECT_EQ(penalty->m_SendEnabled, 1);
    game->SetPenaltySyncActive(0);
    EXPECT_EQ(penalty->m_SendEnabled, 1);
    game->ResetPenaltyMeter(40.0f);
    mm->Enqueue(penalty);
    const auto last = Body(PenaltyMessage::kType);
    EXPECT_EQ(penalty->m_SendEnabled, 0);
    ASSERT_EQ(last.size(), 2u);

    // The server hears a console that does not hold the taker's slot: refused.
    PenaltyMessage::ms_Refused = 0;
    Reg<SetPieceTakerMessage>()->m_Index = 7;
    g_match.slot = -1;
    Receive(PenaltyMessage::kType, last, 2);
    EXPECT_EQ(PenaltyMessage::ms_Refused, 1);
    EXPECT_EQ(g_log.back(), "NETREFUSE penalty from 2");

    // A client hears the server's value and follows it.
    g_serving = false;
    game->ResetPenaltyMeter(0.0f);
    Receive(PenaltyMessage::kType, last, 1);
    EXPECT_NEAR(game->GetPenaltyMeter(), 40.0f, 0.1f);
    EXPECT_EQ(game->GetPenaltyMeterDirection(), 1.0f);
}

TEST_F(MatchMessagesTest, PenaltyControlConfiguresAndBouncesTheMeter)
{
    NetworkGame::PenaltyControl control;
    control.Configure(1.0f, 0.5f);
    EXPECT_FLOAT_EQ(control.m_MeterSpeed, 3.0f);
    EXPECT_FLOAT_EQ(control.m_ZoneLow, 40.0f);
    EXPECT_FLOAT_EQ(control.m_ZoneHigh, 60.0f);
    control.Configure(0.0f, 0.0f);
    control.m_Meter = 96.0f;
    // 5 x 60 x 0.02: six a frame, bounced at 100.
    EXPECT_FLOAT_EQ(control.UpdateMeter(0.02f, true, false, 0.0f), 100.0f);
    EXPECT_FLOAT_EQ(control.UpdateMeter(0.02f, true, false, 0.0f), 94.0f);
    // The stop button holds it.
    EXPECT_FLOAT_EQ(control.UpdateMeter(0.02f, true, true, 0.0f), 94.0f);
    EXPECT_FLOAT_EQ(control.UpdateMeter(0.02f, true, false, 0.0f), 94.0f);
    // Another's taker: carried on from the received value.
    control.m_MeterDirection = 1.0f;
    EXPECT_FLOAT_EQ(control.UpdateMeter(0.02f, false, false, 3.0f), 9.0f);
}

TEST_F(MatchMessagesTest, GameStateCodes)
{
    auto* state = Reg<StateChangeMessage>();
    struct Case {
        std::uint32_t bits;
        bool sent;
        std::uint32_t target;
    } cases[] = {{1, true, 8}, {4, true, 16}, {64, true, 64}, {2, false, 0}, {8, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        g_serving = true;
        const int before = Queued(StateChangeMessage::kType);
        game->NotifyGameStateChange(c.bits);
        EXPECT_EQ(Queued(StateChangeMessage::kType) - before, c.sent ? 1 : 0);
        if (!c.sent) continue;
        const auto body = Body(StateChangeMessage::kType);
        g_serving = false;
        Receive(StateChangeMessage::kType, body);
        EXPECT_EQ(state->m_Target, c.target);
        EXPECT_EQ(game->GetStateRequest(c.target), 0u);
        EXPECT_EQ(game->GetStateRequest(c.target ^ 1), c.target);
    }
}

TEST_F(MatchMessagesTest, CutsceneRecordIsReadBackInOrder)
{
    CutsceneSync& sync = CutsceneSync::Get();
    sync.SetStateId(12);
    sync.SetChoice(2);
    // Five small values: the fifth is not kept.
    for (int v : {1, 2, 3, 4, 5}) sync.AddSmallValue(v);
    for (int v : {0x123, 0x456, 0x789, 0xABC, 0xDEF}) sync.AddValue(v);
    sync.FinishEntry();
    ASSERT_EQ(Queued(CutsceneMessage::kType), 1);
    const auto entry = Body(CutsceneMessage::kType);
    EXPECT_EQ(entry.size(), 5u + 8u);
    EXPECT_EQ(g_log.back(), "NETCUTSCENE entry 0 id 12 items 4 values 8");

    g_serving = false;
    sync.Reset();
    Receive(CutsceneMessage::kType, entry);
    EXPECT_EQ(g_match.requests, std::vector<int>{12});
    EXPECT_EQ(sync.GetChoice(), 2);
    for (int v : {1, 2, 3, 4}) EXPECT_EQ(sync.NextSmallValue(), v);
    EXPECT_EQ(sync.NextSmallValue(), 0);
    // The 12-bit values.
    for (int v : {0x123, 0x456, 0x789, 0xABC}) EXPECT_EQ(sync.NextValue(), v);
    // An entry while one is active is passed over.
    Receive(CutsceneMessage::kType, entry);
    EXPECT_EQ(g_match.requests.size(), 1u);
    // No item data yet: 63.
    EXPECT_FALSE(sync.IsItemReady());
    EXPECT_EQ(sync.NextItemByte(), 63);

    // A start before the cut-scene is loaded starts it once loaded.
    g_serving = true;
    CutsceneMessage::SendStart();
    const auto start = Body(CutsceneMessage::kType);
    g_serving = false;
    Receive(CutsceneMessage::kType, start);
    EXPECT_EQ(sync.m_StartPending, 1);
    Reg<CutsceneMessage>()->Update();
    EXPECT_EQ(g_match.starts, 0);
    g_match.state = 4;
    Reg<CutsceneMessage>()->Update();
    EXPECT_EQ(g_match.starts, 1);
    EXPECT_EQ(sync.m_StartPending, 0);

    // An end while the cut-scene camera is still on goes in a later frame.
    g_serving = true;
    CutsceneMessage::SendEnd();
    const auto end = Body(CutsceneMessage::kType);
    g_serving = false;
    g_match.defaultMode = 30;
    Receive(CutsceneMessage::kType, end);
    EXPECT_EQ(g_match.ends, 0);
    EXPECT_EQ(sync.m_EndPending, 1);
    g_match.defaultMode = 0;
    Reg<CutsceneMessage>()->Update();
    EXPECT_EQ(g_match.ends, 1);
    EXPECT_EQ(sync.m_Idle, 1);
}

TEST_F(MatchMessagesTest, TwoEntriesInOneMessageAndAnEndThatWaitsForThePeople)
{
    CutsceneSync& sync = CutsceneSync::Get();
    sync.SetStateId(5);
    sync.AddValue(9);
    sync.FinishEntry(7);  // a cut-scene queued behind: nothing yet
    EXPECT_EQ(Queued(CutsceneMessage::kType), 0);
    sync.AddValue(10);
    sync.AddValue(11);
    sync.FinishEntry(7);
    ASSERT_EQ(Queued(CutsceneMessage::kType), 1);
    const auto both = Body(CutsceneMessage::kType);
    EXPECT_EQ(both.size(), 8u + 6u);

    g_serving = false;
    sync.Reset();
    Receive(CutsceneMessage::kType, both);
    EXPECT_EQ(g_match.requests, (std::vector<int>{5, 7}));
    EXPECT_EQ(sync.m_TwoEntries, 1);
    sync.GetChoice();
    EXPECT_EQ(sync.NextValue(), 9);
    EXPECT_EQ(sync.NextValue(), 10);
    EXPECT_EQ(sync.NextValue(), 11);

    // The people of cut-scene 29 are pumped one step a frame; after the
    // limit the end goes ahead.
    sync.m_RequestedId = CutsceneSync::kPeopleCutscene;
    g_match.state = 1;
    sync.OnCutsceneEnd();
    EXPECT_EQ(g_match.pumps, 1);
    EXPECT_EQ(sync.m_EndPending, 1);
    for (int i = 0; i < CutsceneSync::kEndPumpFrames + 5 && sync.m_EndPending; ++i) sync.UpdateClient();
    EXPECT_EQ(g_match.pumps, CutsceneSync::kEndPumpFrames);
    EXPECT_EQ(g_match.ends, 1);
    EXPECT_EQ(g_log.back().rfind("NETDEBUG", 0), 0u);
}

TEST_F(MatchMessagesTest, SituationDisplayClockAndHold)
{
    NetSituationDisplay& d = NetSituationDisplay::Get();
    // kind, code and side packed as one number.
    NetSituationDisplay::ms_OnSituation = [](int kind, int code, int side) {
        g_match.sounds.push_back(kind * 100 + code * 10 + side);
    };
    NetSituationRecord r;
    r.m_State = 1;  // kind 1 of side 0
    d.Apply(r, 1);
    d.Apply(r, 1);
    r.m_State = 0;
    d.Apply(r, 1);
    d.Apply(r, 1);
    // A begin and one end, each once.
    EXPECT_EQ(g_match.sounds, (std::vector<int>{120, 130}));
    NetSituationDisplay::ms_OnSituation = nullptr;
    // The set-piece bit latches once.
    r.m_Flags = 1;
    d.Apply(r, 1);
    EXPECT_EQ(game->BeginSetPieceLatch(), 0);
    r.m_Flags = 0;
    d.Apply(r, 1);
    EXPECT_EQ(game->BeginSetPieceLatch(), 1);

    int m = 0, s = 0, f = 0;
    const std::uint16_t packed = NetSituationDisplay::PackNetworkMatchTime(0xC000, 130, 59, 1);
    NetSituationDisplay::UnpackNetworkMatchTime(packed, &m, &s, &f);
    EXPECT_EQ(m, 127);
    EXPECT_EQ(s, 59);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(packed & 0xC000, 0xC000);
    d.m_HoldCounter = 2;
    EXPECT_EQ(d.HoldActive(), 1);
    EXPECT_EQ(d.HoldActive(), 0);
    EXPECT_EQ(d.HoldActive(), 0);
    d.m_HoldCounter = 5;
    EXPECT_EQ(d.HoldActive(), 5);
    EXPECT_EQ(d.m_HoldCounter, 5);
    EXPECT_EQ(NetSituationDisplay::MarkerStyle(1), 26);
    EXPECT_EQ(NetSituationDisplay::MarkerStyle(2), 27);
    EXPECT_EQ(NetSituationDisplay::MarkerStyle(4), 21);
}

// Bodies cut short change nothing the message keeps.
TEST_F(MatchMessagesTest, ShortBodiesChangeNothing)
{
    g_serving = false;
    const int types[] = {AirLaunchMessage::kType, CameraStateMessage::kType, TargetTypeMessage::kType,
                         SetPieceTakerMessage::kType, SetPieceDirectionMessage::kType, CutsceneMessage::kType,
                         SoundMessage::kType, StateChangeMessage::kType, PenaltyMessage::kType,
                         DirectorsChoiceMessage::kType};
    for (int type : types) {
        SCOPED_TRACE(type);
        g_log.clear();
        Receive(type, {});
        Receive(type, {0xFF});
        EXPECT_TRUE(g_log.empty() || type == SoundMessage::kType || type == CutsceneMessage::kType ||
                    type == CameraStateMessage::kType || type == StateChangeMessage::kType)
            << g_log.front();
    }
    EXPECT_EQ(Reg<SetPieceTakerMessage>()->m_Index, 255);
    EXPECT_EQ(Reg<AirLaunchMessage>()->m_Received, 0);
    EXPECT_EQ(Reg<DirectorsChoiceMessage>()->m_Choice, 9);
    EXPECT_EQ(CutsceneSync::Get().m_Idle, 1);
}

}  // namespace

namespace {

// Each console's players: energy by side and squad place, and who was sent
// off there.
struct EnergyTeams {
    float energy[2][11] = {};
    bool sentOff[2][11] = {};
};
EnergyTeams g_energyTeams;

}  // namespace

TEST_F(MatchMessagesTest, EnergyGoesFromTheServerInHundredthsSkippingTheSentOff)
{
    NetworkGame::MatchCalls calls = Calls();
    calls.placeEnergy = [](int side, int place, float* energy) {
        if (g_energyTeams.sentOff[side][place]) return false;
        *energy = g_energyTeams.energy[side][place];
        return true;
    };
    calls.setPlaceEnergy = [](int side, int place, float energy) { g_energyTeams.energy[side][place] = energy; };
    NetworkGame::SetMatchCalls(calls);
    auto* energy = Reg<EnergyStatsMessage>();
    ASSERT_NE(energy, nullptr);
    energy->Update();
    EXPECT_EQ(energy->m_SendEnabled, 1);

    g_energyTeams = EnergyTeams{};
    for (int side = 0; side < 2; ++side)
        for (int place = 0; place < 11; ++place) g_energyTeams.energy[side][place] = 0.5f + 0.04f * place - 0.2f * side;
    g_energyTeams.energy[0][0] = 0.876f;  // truncated to 87
    g_energyTeams.energy[0][1] = 1.3f;    // no more than full
    g_energyTeams.sentOff[1][4] = true;   // sent off: 0 travels
    std::vector<std::uint8_t> body(20, 0);
    BitStream out(body.data(), static_cast<int>(body.size()));
    energy->Write(out);
    EXPECT_EQ(out.GetByteCount() * 8 + out.GetBitOffset(), 154);
    const EnergyTeams server = g_energyTeams;

    // The client's own view: full everywhere, its sent-off player (away
    // place 7) keeps his.
    g_serving = false;
    energy->Update();
    EXPECT_EQ(energy->m_SendEnabled, 0);
    g_energyTeams = EnergyTeams{};
    for (auto& side : g_energyTeams.energy)
        for (float& value : side) value = 1.0f;
    g_energyTeams.sentOff[1][7] = true;
    g_energyTeams.sentOff[1][4] = true;
    Receive(EnergyStatsMessage::kType, body);
    EXPECT_EQ(energy->m_Received, 1);
    EXPECT_FLOAT_EQ(g_energyTeams.energy[0][0], 0.87f);
    EXPECT_FLOAT_EQ(g_energyTeams.energy[0][1], 1.0f);
    EXPECT_FLOAT_EQ(g_energyTeams.energy[1][7], 1.0f);
    EXPECT_FLOAT_EQ(g_energyTeams.energy[1][4], 1.0f);
    for (int place = 2; place < 11; ++place)
        EXPECT_NEAR(g_energyTeams.energy[0][place], server.energy[0][place], 0.0101f) << place;

    // A value above 100 from a damaged body is full energy; a body cut short
    // changes nothing.
    std::vector<std::uint8_t> high(20, 0xff);
    Receive(EnergyStatsMessage::kType, high);
    EXPECT_FLOAT_EQ(g_energyTeams.energy[0][5], 1.0f);
    g_energyTeams.energy[0][5] = 0.25f;
    Receive(EnergyStatsMessage::kType, std::vector<std::uint8_t>(19, 0));
    EXPECT_FLOAT_EQ(g_energyTeams.energy[0][5], 0.25f);
    EXPECT_EQ(energy->m_Received, 2);
}
