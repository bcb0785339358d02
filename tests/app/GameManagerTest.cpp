// The match process: its construction steps and tasks in order, the pause,
// replay and menu inputs of its update, the match tasks' own rules, and a
// teardown that leaves nothing on the match heap.
#include "app/CameraTask.h"
#include "app/GameManager.h"
#include "app/MatchTasks.h"
#include "app/ProgramManager.h"
#include "app/StaticInitialisers.h"
#include "foundation/Controller.h"
#include "foundation/MathUtil.h"
#include "frontend/InGameMenuState.h"
#include "gamedata/MatchData.h"
#include "gamedata/SheetLookups.h"
#include "match/AiGame.h"
#include "match/AiHeap.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/MatchQuery.h"
#include "people/PlayerModel.h"
#include "people/PlayerModels.h"
#include "platform/kernel/Kernel.h"
#include "presentation/replay/ReplayBuffer.h"
#include "presentation/replay/ReplayDirector.h"
#include "presentation/replay/ReplayPacker.h"
#include "foundation/MatchPlayTime.h"
#include "render/scene/Replayable.h"
#include "sound/SoundInterface.h"
#include "sound/commentary/CommentaryModule.h"

#include "support/TestFiles.h"
#include "support/TestPack.h"

#include "render/PresentationRandom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

class StepRecorder : public ProgramServices {
public:
    void BuildMatchStep(GameManager& match, int step) override {
        steps.push_back(step);
        ProgramServices::BuildMatchStep(match, step);
    }
    std::vector<int> steps;
};

void Capture(const char* text, std::size_t length, void* user) {
    static_cast<std::string*>(user)->append(text, length);
}

// A built match over the program's match heap, with eight pads and no pad
// playing (so the controller check opens no menu).
class MatchProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // The match's classes registered as at start-up, so the match opens
        // with its presentation state whatever ran before.
        RunStaticInitialisers();
        while (gController.m_Count < ControllerTable::kDevices) new LocalPadDevice;
        for (int i = 0; i < ControllerTable::kDevices; ++i) gController[i]->Clear();
        gMatchData = MatchData();
        for (int pad = 0; pad < MatchData::kPads; ++pad) gMatchData.SetPadTeam(pad, MatchData::PAD_TEAM_NONE);
        InitSoundSystem();
        m_Services.ReserveMatchHeap();
        kvoSetDebugSink(&Capture, &m_Debug);
        // What a match before left in the sheets' tables.
        gSheetLookups[0].m_Slots[0] = 5;
        gSheetLookups[1].m_Squad[StaticTeamData::kSquadSize - 1][1] = 9;
        m_pMatch = new GameManager(&m_Services);
    }
    void TearDown() override {
        delete m_pMatch;
        kvoSetDebugSink(nullptr, nullptr);
        m_Services.ReleaseMatchHeap();
        gInstantReplayEnabled = 0;
        gInstantReplayFromUser = 0;
    }
    void Press(int pad, std::uint16_t buttons) {
        gController[pad]->m_Pressed = buttons;
        m_pMatch->Update();
    }
    // Frees the match and the heap as the program does; true when the
    // heap was left empty.
    bool DeleteMatch() {
        delete m_pMatch;
        m_pMatch = nullptr;
        return AiHeap::Instance()->CountUsedBlocks() == 0;
    }

    StepRecorder m_Services;
    GameManager* m_pMatch = nullptr;
    std::string m_Debug;
};

TEST_F(MatchProcess, NineteenStepsBuildTheTasksInListOrderAndTheTeardownLeavesNothing) {
    std::vector<int> expected;
    for (int step = 1; step <= GameManager::kConstructionSteps; ++step) expected.push_back(step);
    EXPECT_EQ(m_Services.steps, expected);

    struct Row {
        const std::type_info* type;
        std::uint32_t mask;
    };
    const std::vector<Row> rows = {
        {&typeid(AiTask), 9},           {&typeid(InGameMenuTask), TASK_ALL_STATES},
        {&typeid(InstantReplayTask), 2}, {&typeid(AutoReplayTask), 4},
        {&typeid(CameraTask), 63},      {&typeid(ReplayRecordTask), 1},
        {&typeid(MatchSceneTask), 31},  {&typeid(PausedSceneTask), 64},
        {&typeid(OsdTask), 31},         {&typeid(SoundStateTask), TASK_ALL_STATES},
    };
    std::vector<Row> found;
    m_pMatch->ForEachTask([&](TaskBase* task) {
        found.push_back({&typeid(*task), static_cast<Task*>(task)->m_Mask});
    });
    ASSERT_EQ(found.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(*found[i].type, *rows[i].type) << "task " << i;
        EXPECT_EQ(found[i].mask, rows[i].mask) << "task " << i;
    }
    EXPECT_EQ(gCameraTask, m_pMatch->GetCameraTask());
    // The input/output processor's memory is told as it is.
    const std::size_t start = m_Debug.find("Game Manager START - IOP Free Memory ");
    ASSERT_NE(start, std::string::npos);
    EXPECT_GT(std::atol(m_Debug.c_str() + start + 37), 0);
    // Both sheets' lookup tables start the match unset.
    for (const SheetLookupTable& table : gSheetLookups) {
        for (std::int16_t slot : table.m_Slots) EXPECT_EQ(slot, -1);
        for (const auto& entry : table.m_Squad) EXPECT_TRUE(entry[0] == -1 && entry[1] == -1);
    }

    for (int f = 0; f < 50; ++f) m_pMatch->Update();
    EXPECT_TRUE(DeleteMatch());
    EXPECT_EQ(gCameraTask, nullptr);
    EXPECT_NE(m_Debug.find("Match summary: frames 50 period "), std::string::npos) << m_Debug;
    EXPECT_NE(m_Debug.find(" blocks 0 state "), std::string::npos);
}

TEST_F(MatchProcess, ASubstitutionExchangesThePlayersModels) {
    const AiGame* game = gAiGame;
    ASSERT_NE(game, nullptr);
    const int players = game->teams[0]->players.size() + game->teams[1]->players.size();
    ASSERT_GT(players, 0);
    // A model for every player and one for each official.
    const int officials = 3;
    EXPECT_EQ(CountPlayerModels(), players + officials);
    // Each follows his character (the test's pack has no player skeleton).
    for (const AiTeam* team : game->teams)
        for (int i = 0; i < team->players.size(); ++i) {
            const CharacterModel* model = team->players[i]->model;
            ASSERT_NE(model, nullptr) << i;
            EXPECT_EQ(model->m_pCharacter, team->players[i]);
        }
    // (The test's squads have no ids of their own: one is given here.)
    const short off = 500;
    CreatePlayerModel(1, off, false);
    MatchQuery::ReplaceSubstitutedPlayer(1, off, 7777, 1, true);
    EXPECT_EQ(FindPlayerModel(1, off), nullptr);
    ASSERT_NE(FindPlayerModel(1, 7777), nullptr);
    EXPECT_TRUE(IsGoalkeeperModel(FindPlayerModel(1, 7777)));
    EXPECT_EQ(CountPlayerModels(), players + officials + 1);
    // The substitute's character comes later: his model follows it from the
    // next frame on.
    AiPlayer* on = game->teams[1]->players[3];
    ReleasePlayerModel(static_cast<PlayerModel*>(on->model));  // a character new to the models
    on->id = 7777;
    EXPECT_EQ(FindPlayerModel(1, 7777)->m_pCharacter, nullptr);
    m_pMatch->Update();
    EXPECT_EQ(on->model, FindPlayerModel(1, 7777));
    EXPECT_EQ(FindPlayerModel(1, 7777)->m_pCharacter, on);
    EXPECT_TRUE(DeleteMatch());
    EXPECT_EQ(CountPlayerModels(), 0);
}

TEST_F(MatchProcess, StartPausesIntoThePauseMenuAndStartOnItResumesWithTheSoundPausedOnce) {
    Sound::Interface* sound = Sound::Interface::Instance();
    ASSERT_NE(sound, nullptr);
    const unsigned pauses = sound->m_Pauses, resumes = sound->m_Resumes;
    // The start-of-match presentation cannot be paused: Start is ignored
    // until play begins.
    ASSERT_NE(gAiGame, nullptr);
    ASSERT_EQ(gAiGame->IsPauseBlocked(), 1);
    Press(2, PAD_START);
    EXPECT_EQ(m_pMatch->GetState(), GAMESTATE_PLAY);
    EXPECT_EQ(gInGameMenuOpen, 0);
    for (int frame = 0; frame < 2000 && gAiGame->IsPauseBlocked(); ++frame) m_pMatch->Update();
    ASSERT_EQ(gAiGame->IsPauseBlocked(), 0);
    Press(2, PAD_START);  // asked for now, carried out in this update
    EXPECT_EQ(m_pMatch->GetState(), GAMESTATE_PAUSED);
    EXPECT_EQ(gInGameMenuOpen, 1);
    EXPECT_EQ(gPauseController, 2);
    EXPECT_EQ(InGameMenuState::Instance().GetType(), InGameMenuState::kPause);
    EXPECT_EQ(gController[2]->m_Pressed, 0);  // the press was used up
    EXPECT_EQ(sound->m_Pauses, pauses + 1);

    Press(1, PAD_START);  // another controller's Start does not close the menu
    EXPECT_EQ(m_pMatch->GetState(), GAMESTATE_PAUSED);
    // The pause menu reads the key held down on its controller.
    gController[2]->m_Buttons = PAD_START;
    gController[2]->UpdateHoldCounters();
    Press(2, PAD_START);  // the menu resumes the match
    gController[2]->m_Buttons = 0;
    gController[2]->UpdateHoldCounters();
    m_pMatch->Update();
    EXPECT_EQ(m_pMatch->GetState(), GAMESTATE_PLAY);
    EXPECT_EQ(gInGameMenuOpen, 0);
    EXPECT_EQ(sound->m_Pauses, pauses + 1);
    EXPECT_EQ(sound->m_Resumes, resumes + 1);
}

TEST_F(MatchProcess, ARestartFromThePauseMenuPlaysTheMatchAgainFromItsStart) {
    ASSERT_NE(gAiGame, nullptr);
    for (int frame = 0; frame < 2000 && gAiGame->IsPauseBlocked(); ++frame) m_pMatch->Update();
    ASSERT_EQ(gAiGame->IsPauseBlocked(), 0);
    for (int frame = 0; frame < 200; ++frame) m_pMatch->Update();
    ReplayBuffer* buffer = m_pMatch->GetReplayBuffer();
    ASSERT_NE(buffer, nullptr);
    ASSERT_GT(buffer->GetRecordedFrames(), 0);
    Press(2, PAD_START);
    ASSERT_EQ(m_pMatch->GetState(), GAMESTATE_PAUSED);
    ASSERT_EQ(gInGameMenuOpen, 1);

    m_pMatch->RequestRestart();
    m_pMatch->Update();
    EXPECT_EQ(m_pMatch->m_Restart, 0);
    // Play again under no menu, from the start of the match: the engine
    // holds its start-of-match presentation, the recording begins afresh.
    EXPECT_EQ(m_pMatch->GetState(), GAMESTATE_PLAY);
    EXPECT_EQ(gInGameMenuOpen, 0);
    ASSERT_NE(gAiGame, nullptr);
    EXPECT_EQ(gAiGame->IsPauseBlocked(), 1);
    int minutes = -1, seconds = -1;
    MatchQuery::GetClockMinutesSeconds(minutes, seconds);
    EXPECT_EQ(minutes * 60 + seconds, 0);
    EXPECT_LE(buffer->GetRecordedFrames(), 1);
    // The players' models follow the new characters.
    for (int frame = 0; frame < 20; ++frame) m_pMatch->Update();
    for (const AiTeam* team : gAiGame->teams)
        for (int i = 0; i < team->players.size(); ++i) {
            const CharacterModel* model = team->players[i]->model;
            ASSERT_NE(model, nullptr) << i;
            EXPECT_EQ(model->m_pCharacter, team->players[i]);
        }
    EXPECT_TRUE(DeleteMatch());
}

TEST_F(MatchProcess, SelectStartsTheUserReplayOnlyFromTheFirstControllerWithFramesRecorded) {
    // A match on one console offers the user's replay.
    EXPECT_EQ(gInstantReplayEnabled, 1);
    ReplayBuffer* buffer = m_pMatch->GetReplayBuffer();
    ASSERT_NE(buffer, nullptr);
    buffer->RecordFrame();
    // One recorded frame: the request is ignored and the press kept.
    m_pMatch->RequestState(GAMESTATE_INSTANT_REPLAY);
    EXPECT_EQ(m_pMatch->m_ChangePending, 0);
    buffer->RecordFrame();
    for (int pad = 1; pad < ControllerTable::kDevices; ++pad) {
        Press(pad, PAD_SELECT);
        EXPECT_EQ(m_pMatch->GetState(), GAMESTATE_PLAY) << "pad " << pad;
    }
    Press(0, PAD_SELECT);
    EXPECT_EQ(m_pMatch->GetState(), GAMESTATE_INSTANT_REPLAY);
    EXPECT_EQ(gInstantReplayFromUser, 1);
    // Start from another controller does nothing; from the one that asked
    // for the replay it pauses into the pause menu.
    Press(3, PAD_START);
    EXPECT_EQ(m_pMatch->GetState(), GAMESTATE_INSTANT_REPLAY);
    Press(0, PAD_START);
    EXPECT_EQ(m_pMatch->GetState(), GAMESTATE_PAUSED);
    EXPECT_EQ(InGameMenuState::Instance().GetType(), InGameMenuState::kPause);
    // A change from the replay to the pause leaves the sound alone.
    bool soundTaskSeen = false;
    m_pMatch->ForEachTask([&](TaskBase* task) {
        if (auto* s = dynamic_cast<SoundStateTask*>(task)) {
            soundTaskSeen = true;
            EXPECT_EQ(s->m_Pauses, 0);
        }
    });
    EXPECT_TRUE(soundTaskSeen);
}

TEST(MatchTasks, AutomaticReplaysRewindByKindAndShowAGoalThreeTimesOffline) {
    struct Row {
        int kind;
        std::int32_t recorded, rewind;
    };
    for (const Row& r : {Row{0, 1000, 300}, Row{0, 120, 120}, Row{2, 1000, 180}, Row{2, 90, 90}, Row{1, 0, 0}})
        EXPECT_EQ(AutoReplayTask::RewindFrames(r.kind, r.recorded), r.rewind) << r.kind << " " << r.recorded;

    Replayable::FreeSnapshotBuffers();
    Replayable::ClearRegistry();
    Replayable::AllocateSnapshotBuffers();
    ReplayBuffer buffer;
    for (int i = 0; i < 40; ++i) {
        gMatchPlayTime += ReplayBuffer::kFrame;
        buffer.RecordFrame();
    }
    struct Case {
        int kind, network, passes;
    };
    for (const Case& c : {Case{0, 0, 3}, Case{0, 1, 1}, Case{1, 0, 1}, Case{2, 0, 1}}) {
        gMatchData.m_NetworkGame = c.network;
        ReplayDirector::Request(c.kind, 0);
        AutoReplayTask task(GAMESTATE_PLAY);
        task.Activate();
        int passes = 1;
        int frames = 0;
        while (task.m_PlayCount < AutoReplayTask::kShowings && frames < 1000) {
            const int before = task.m_PlayCount;
            // Each pass plays the kind asked for at the director's speed.
            if (frames == 0) {
                EXPECT_EQ(task.GetDirector().GetKind(), c.kind);
            }
            task.Update();
            ++frames;
            if (task.m_PlayCount != before && task.m_PlayCount < AutoReplayTask::kShowings) {
                ++passes;
                // Rewound to the oldest frame the ring holds again.
                EXPECT_EQ(buffer.GetNewestTime() - buffer.GetCursorTime(), 38 * ReplayBuffer::kFrame);
            }
        }
        EXPECT_EQ(passes, c.passes) << "kind " << c.kind << " network " << c.network;
        // 38 frames back at 0.8 a frame: less than two from the newest
        // after 46 (the wipe out began two frames before).
        EXPECT_EQ(frames, passes * 46) << "kind " << c.kind;
        task.Deactivate();
        EXPECT_EQ(buffer.GetCursorTime(), buffer.GetNewestTime());
    }
    gMatchData.m_NetworkGame = 0;
    ReplayDirector::Request(0, -1);
    Replayable::FreeSnapshotBuffers();
}

TEST(MatchTasks, InstantReplayModesAndTheStick) {
    InstantReplayTask task(GAMESTATE_PLAY);
    const float speeds[] = {0.0f, 2.0f, -2.0f, 1.0f, 0.2f, -0.2f};
    for (int mode = 0; mode < 6; ++mode) {
        task.SetMode(mode);
        EXPECT_FLOAT_EQ(task.m_Speed, speeds[mode]);
    }
    task.SetMode(InstantReplayTask::kAnalogue, 0.5f);
    EXPECT_FLOAT_EQ(task.m_Speed, 0.5f);
    task.SetMode(9);  // stored, the speed stays
    EXPECT_EQ(task.m_Mode, 9);
    EXPECT_FLOAT_EQ(task.m_Speed, 0.5f);

    EXPECT_FLOAT_EQ(InstantReplayTask::AxisSpeed(0.15f, true), 0.0f);
    EXPECT_FLOAT_EQ(InstantReplayTask::AxisSpeed(-0.15f, false), 0.0f);
    EXPECT_FLOAT_EQ(InstantReplayTask::AxisSpeed(1.0f, true), 0.85f);
    EXPECT_FLOAT_EQ(InstantReplayTask::AxisSpeed(1.0f, false), 1.7f);
    EXPECT_FLOAT_EQ(InstantReplayTask::AxisSpeed(-1.0f, true), -0.85f);
}

TEST(MatchTasks, SoundPausesAndResumesOnlyBetweenPlayAndThePause) {
    SoundStateTask task(GAMESTATE_PLAY);
    task.OnGameStateChange(GAMESTATE_PAUSED, GAMESTATE_PLAY);
    task.OnGameStateChange(GAMESTATE_PLAY, GAMESTATE_PAUSED);
    task.OnGameStateChange(GAMESTATE_PAUSED, GAMESTATE_INSTANT_REPLAY);
    task.OnGameStateChange(GAMESTATE_AUTO_REPLAY, GAMESTATE_PLAY);
    task.OnGameStateChange(GAMESTATE_NETWORK_WAIT, GAMESTATE_PAUSED);
    EXPECT_EQ(task.m_Pauses, 1);
    EXPECT_EQ(task.m_Resumes, 2);
}

// The commentator's rules run where the match is told: alone, or on the
// console serving a network match; a client says the lines it is sent.
TEST(MatchTasks, TheCommentaryRulesRunOnlyWhereTheMatchIsTold) {
    CommentaryModule module("/none/Commentary.xml");
    struct Case {
        int network, server;
        bool rules;
    } cases[] = {{0, 0, true}, {1, 1, true}, {1, 0, false}};
    const std::int32_t network = gMatchData.m_NetworkGame, server = gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER];
    for (const Case& c : cases) {
        gMatchData.m_NetworkGame = c.network;
        gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = c.server;
        SoundStateTask task(GAMESTATE_PLAY);
        EXPECT_EQ(task.RunsCommentaryRules(), c.rules) << c.network << c.server;
    }
    gMatchData.m_NetworkGame = network;
    gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = server;
}

TEST(MatchTasks, RandomWipesDrawOnTheirOwnAndLeaveTheMatchSeed) {
    const OsdTask::WipeChoice fixed = OsdTask::ChooseWipes(false);
    EXPECT_STREQ(fixed.file[0], "wipes\\bottom_wipeCon.xml");
    EXPECT_STREQ(fixed.file[1], "wipes\\upright_wipeCon.xml");
    EXPECT_STREQ(fixed.file[2], "wipes\\left_wipeCon.xml");
    EXPECT_EQ(fixed.kind[1], 13);
    for (std::uint32_t seed : {0u, 1u, 12345u, 0xffffffffu}) {
        MathUtil::SetSeed(0x1234);
        PresentationRandom::SetSeed(seed);
        const OsdTask::WipeChoice c = OsdTask::ChooseWipes(true);
        EXPECT_EQ(MathUtil::gLastSeed, 0x1234u);
        EXPECT_STREQ(c.file[3], "wipes\\fadeCon.xml");
        EXPECT_EQ(c.kind[3], 20);
        std::set<std::string> three(c.file, c.file + 3);
        EXPECT_EQ(three.size(), 3u);
        for (int s = 0; s < 3; ++s) EXPECT_EQ(c.kind[s], 11);
        // The same seed, the same wipes.
        PresentationRandom::SetSeed(seed);
        const OsdTask::WipeChoice again = OsdTask::ChooseWipes(true);
        for (int s = 0; s < 4; ++s) EXPECT_STREQ(again.file[s], c.file[s]);
    }
    kvoSetCycleCountOverride(false, 0);
}

TEST(MatchSeeds, NetworkSeedsAgreeAndWrap) {
    EXPECT_EQ(GameManager::NetworkSeed(3, 5, 0, 1, 3), GameManager::NetworkSeed(3, 5, 0, 1, 3));
    EXPECT_EQ(GameManager::NetworkSeed(3, 5, 0, 1, 3), 3u * 10u * 4u * 16u * 64u);
    EXPECT_NE(GameManager::NetworkSeed(3, 5, 1, 1, 3), GameManager::NetworkSeed(3, 5, 0, 1, 3));
    // 0x8000 * 0x10000 * 4 * 8 * 16 reaches 2^32 many times over: it wraps
    // to 0 as the console's 32-bit products do.
    EXPECT_EQ(GameManager::NetworkSeed(0x8000, 0x8000, 0, 0, 0), 0u);
    const std::uint64_t wide = std::uint64_t(1000) * 2000 * 3 * 4 * 8 * 16;
    EXPECT_EQ(GameManager::NetworkSeed(1000, 1000, 2, 0, 0), std::uint32_t(wide));
}

TEST(MatchSeeds, TheOfficialsAreAlwaysPairwiseDifferent) {
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        MathUtil::SetSeed(seed);
        int looks[3];
        GameManager::ChooseOfficialAppearances(int(seed % 3), looks);
        EXPECT_NE(looks[0], looks[1]);
        EXPECT_NE(looks[0], looks[2]);
        EXPECT_NE(looks[1], looks[2]);
        EXPECT_GE(looks[0], 50000 + int(seed % 3) * 6);
        EXPECT_LT(looks[0], 50000 + int(seed % 3) * 6 + 6);
        EXPECT_LT(looks[1], 50019);
    }
}

}  // namespace

namespace {

TEST(WeatherTint, TheWeathersElementTintsTheTexturesOnceWhenItIsOn) {
    const std::vector<std::uint8_t> image = testsupport::CompileXml(
        "<HLS><HLS_CLEAR><ACTIVATE>off</ACTIVATE><LIGHTNESS>1</LIGHTNESS><SATURATION>2</SATURATION>"
        "<WHITENESS>3</WHITENESS></HLS_CLEAR>"
        "<HLS_OVERCAST><ACTIVATE>On</ACTIVATE><LIGHTNESS>90</LIGHTNESS><SATURATION>85</SATURATION>"
        "<WHITENESS>10</WHITENESS></HLS_OVERCAST>"
        "<HLS_RAIN><ACTIVATE>ON</ACTIVATE><LIGHTNESS>8x</LIGHTNESS><SATURATION>1</SATURATION>"
        "<WHITENESS>1</WHITENESS></HLS_RAIN></HLS>");
    testsupport::TestPack pack({{"resources/Tint.cml", std::string(image.begin(), image.end())}});
    ASSERT_TRUE(pack.Mounted());
    TexManager::WeatherTint& tint = TexManager::m_WeatherTint;
    struct Row {
        int weather;
        bool ok;
        std::uint16_t lightness;
        int applications;
    };
    for (const Row& row : {Row{0, true, 0, 0}, Row{1, true, 90, 1}, Row{2, false, 90, 0}, Row{3, true, 0, 0}}) {
        tint = TexManager::WeatherTint{};
        const int before = TexManager::m_TintApplications;
        EXPECT_EQ(GameManager::LoadWeatherTint(tint, "Tint.xml", row.weather), row.ok) << row.weather;
        EXPECT_EQ(TexManager::m_TintApplications - before, row.applications) << row.weather;
        EXPECT_EQ(tint.m_Active, 0) << row.weather;  // kept as it was, or off after a failure
        if (row.applications) {
            EXPECT_EQ(tint.m_Lightness, row.lightness);
            EXPECT_EQ(tint.m_Saturation, 85);
            EXPECT_EQ(tint.m_Whiteness, 10);
        }
    }
    // Without the file nothing changes.
    tint = TexManager::WeatherTint{};
    EXPECT_TRUE(GameManager::LoadWeatherTint(tint, "None.xml", 1));
    EXPECT_EQ(tint.m_Lightness, 0);
}

}  // namespace

// The ring holds what the demo match registers: within the table, a frame
// whose every word changes by four bytes fits one record, and 400 such
// frames keep more than the 300 a replay rewinds in the area the buffer
// takes for this snapshot (774,208 bytes, or more for a larger snapshot).
TEST_F(MatchProcess, TheDemoMatchsReplayablesFitTheRing) {
    ASSERT_NE(Replayable::GetNewest(), nullptr);
    const std::uint32_t count = Replayable::GetCount();
    EXPECT_GE(count, 2u);  // the drawn ball and the HUD's team-shape values at least
    EXPECT_LE(count, Replayable::kMaxEntries);
    const std::uint32_t words = Replayable::CountSnapshotWords();
    EXPECT_EQ(words * 4, Replayable::GetSnapshotSize());
    std::vector<std::uint32_t> diff(words);
    for (std::uint32_t i = 0; i < words; ++i) diff[i] = 0x01000000u + i * 77777u;
    std::vector<std::uint8_t> packed(ReplayRing::kWorkBytes);
    const std::uint32_t size = ReplayPacker::Pack(diff.data(), words, packed.data(), ReplayRing::kWorkBytes);
    ASSERT_GT(size, 0u);
    const std::uint32_t n = (size + 3u) & ~3u;
    const std::uint32_t bytes = ReplayRing::AreaBytesFor(words);
    ASSERT_EQ(n + 8, ReplayRing::LargestRecordBytes(words));
    std::vector<std::uint8_t> area(bytes);
    ReplayRing ring(area.data(), bytes);
    int frames = 1;  // the first record's previous frame
    for (int f = 0; f < 400; ++f) {
        if (f > 0) ring.OpenRecord();
        ring.WritePayload(packed.data(), n);
        frames += 1 - int(ring.CloseRecord());
    }
    EXPECT_GE(frames, 301);
    EXPECT_TRUE(ring.GuardIntact());
}
