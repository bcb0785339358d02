// Human restart takers driven by a pads script: at a corner the target
// icons, their pages and a zone played, and with no zones the arrow; the
// throw-in's ground-pass key; the goal kick's zone icons.
#include "match/InputWorldFixture.h"
#include "gamedata/WorldFixture.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "match/AiManager.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/RestartConfig.h"
#include "matchai/team/RestartZipZones.h"
#include "matchai/team/setpieces/GsSetPiece.h"
#include "matchai/team/setpieces/PrRestartTaker.h"
#include "matchai/team/setpieces/ThrowIn.h"
#include "matchai/team/setpieces/TrSetPiece.h"
#include "match/Pitch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace AiClassId;

// A human restart taker driven by a pads script on the demo disc's input
// files: the restart is set up for the pad's side once play runs.
class HumanRestart : public inputtest::InputWorldTest {
protected:
    // The engine frame (counted from the pads' start) at which the restart
    // begins; the script's keys are timed from it.
    static constexpr int kCornerFrame = 200;

    static void SetUpTestSuite() { s_Disc = std::make_unique<worldtest::MountedDisc>(worldtest::DemoDiscDir()); }
    static void TearDownTestSuite() { s_Disc.reset(); }
    void SetUp() override
    {
        inputtest::InputWorldTest::SetUp();
        ASSERT_TRUE(s_Disc->Mounted()) << "no demo disc at " << worldtest::DemoDiscDir();
        // The away side's pad: the home side kicks off by itself.
        gMatchData.SetPadTeam(0, MatchData::PAD_TEAM_AWAY);
        gMatchData.SetPadConfig(0, 0);
    }
    // The script's keys, at frames counted from the restart's start.
    static std::string Script(const std::vector<std::pair<int, std::string>>& keys)
    {
        std::string s = "pad 0 0 analog\n";
        for (const auto& [at, line] : keys) {
            s += "frame " + std::to_string(kCornerFrame + at) + "\n" + line + "\n";
        }
        return s;
    }
    // The match until the restart's frame, then the restart for the pad's
    // side; spot(half length, half width) gives the ball's x (towards the
    // side's own goal) and z.
    void StartRestart(const std::string& script, int stateId, const std::function<Vec4(float, float)>& spot)
    {
        Start(script);
        ASSERT_NE(game, nullptr);
        LoadZipZoneFiles();
        AiGame::SetGameState(game, static_cast<AiGameState*>(AiClassRegistry::Create(GSNORMALPLAY, game)));
        for (int f = 10; f < kCornerFrame; ++f) {
            Step();
        }
        ASSERT_EQ(game->GetGameStateId(), GSNORMALPLAY);
        home = game->teams[1];
        const Vec4 at = spot(0.5f * Pitch::Instance()->length, 0.5f * Pitch::Instance()->width);
        game->PlaceBallAt(Vec4{home->GetEndSign() * at.x, 0.0f, at.z, 1.0f});
        auto* restart = static_cast<GsSetPiece*>(AiClassRegistry::Create(stateId, game));
        restart->SetTeam(home);
        restart->useBallPosition = stateId == GSTHROWIN ? 1 : 0;
        AiGame::SetGameState(game, restart);
        Step(2);
        ASSERT_EQ(game->GetGameStateId(), stateId);
        role = TrSetPiece::Of(home);
        ASSERT_NE(role, nullptr);
        ASSERT_NE(role->taker, nullptr);
        ASSERT_NE(role->taker->pad, nullptr);
    }
    // A frame of the pads and the engine as the game runs it (the skeletons
    // evaluated, so the kick's contact comes).
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            PadFrame();
            IAL0_BeginFrame();
            AiManager::Update(game);
            anim->Update();
            AiManager::PostUpdate(game);
            IAL0_EndFrame();
        }
    }
    void StartCorner(const std::string& script)
    {
        StartRestart(script, GSCORNER, [](float, float) { return Vec4{-40.0f, 0.0f, 20.0f, 1.0f}; });
    }
    PrSetPieceTaker* TakerRole() const
    {
        AiPlayerRole* r = role->taker->role;
        return IsA(r, PRSETPIECETAKER) != 0 ? static_cast<PrSetPieceTaker*>(r) : nullptr;
    }
    // Steps to the frame (counted from the corner's start).
    void StepTo(int at)
    {
        while (frame < at) {
            Step();
            ++frame;
        }
    }

    static inline std::unique_ptr<worldtest::MountedDisc> s_Disc;
    AiTeam* home = nullptr;
    TrSetPiece* role = nullptr;
    int frame = 2;
};

using HumanCorner = HumanRestart;

const std::vector<std::pair<int, std::string>> kKeys = {
    {100, "press 0 0 R2"},    {103, "release 0 0 R2"},     // the target icons
    {130, "press 0 0 L2"},    {133, "release 0 0 L2"},     // the next page
    {160, "press 0 0 CROSS"}, {163, "release 0 0 CROSS"},  // icon 3
    {200, "press 0 0 R2"},    {203, "release 0 0 R2"},     // back to the arrow
    {230, "press 0 0 CIRCLE"}, {236, "release 0 0 CIRCLE"},  // the air ball
};

TEST_F(HumanCorner, TheKeysShowTheTargetsTurnThePageAndPlayTheThirdIconsZone)
{
    StartCorner(Script({kKeys.begin(), kKeys.begin() + 6}));
    if (HasFatalFailure()) return;
    ASSERT_EQ(RestartZipZones::CornerZones().count, 6);
    StepTo(60);  // ready: the arrow first
    PrSetPieceTaker* taker = TakerRole();
    ASSERT_NE(taker, nullptr);
    ASSERT_NE(taker->iconSet, nullptr);
    EXPECT_EQ(taker->iconSet->kind, SetPieceIconSet::kAim);
    StepTo(110);
    ASSERT_NE(TakerRole()->iconSet, nullptr);
    ASSERT_EQ(TakerRole()->iconSet->kind, SetPieceIconSet::kTarget);
    const int firstZone = TakerRole()->iconSet->FindZoneNumber(1);
    EXPECT_GE(firstZone, 0);
    StepTo(140);
    const SetPieceIconSet* icons = TakerRole()->iconSet.get();
    ASSERT_NE(icons, nullptr);
    EXPECT_NE(icons->FindZoneNumber(1), firstZone);  // another page
    ASSERT_NE(icons->FindZoneIcon(2), nullptr);
    StepTo(163);
    EXPECT_EQ(TakerRole()->iconSet, nullptr);  // played
    EXPECT_EQ(role->phase, 1);
    // The taker's air pass into the zone.
    const AiPlayerAction* kick = role->taker->action;
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(GetClassIdOf(kick), PASETPIECEAIRPASS);
}

TEST_F(HumanCorner, WithoutZonesTheIconsShowNoneAndTheArrowPlays)
{
    StartCorner(Script(kKeys));
    if (HasFatalFailure()) return;
    RestartZipZones::ReadCornerZones(nullptr);  // an empty zone file
    StepTo(110);
    ASSERT_NE(TakerRole()->iconSet, nullptr);
    EXPECT_EQ(TakerRole()->iconSet->kind, SetPieceIconSet::kTarget);
    EXPECT_EQ(TakerRole()->iconSet->FindZoneIcon(2), nullptr);
    StepTo(170);  // cycled, then icon 3 pressed: nothing to play
    ASSERT_EQ(game->GetGameStateId(), GSCORNER);
    ASSERT_NE(TakerRole()->iconSet, nullptr);
    StepTo(210);
    EXPECT_EQ(TakerRole()->iconSet->kind, SetPieceIconSet::kAim);
    StepTo(240);  // the air ball along the arrow
    EXPECT_EQ(role->phase, 1);
    const AiPlayerAction* kick = role->taker->action;
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(GetClassIdOf(kick), PASETPIECEAIRPASS);
}

using HumanThrowIn = HumanRestart;

TEST_F(HumanThrowIn, GroundPassThrowsAtOnceOnceHeIsReady)
{
    StartRestart(Script({{20, "press 0 0 CROSS"}, {23, "release 0 0 CROSS"},  // not ready yet
                         {60, "press 0 0 CROSS"}, {63, "release 0 0 CROSS"}}),
                 GSTHROWIN, [](float, float hw) { return Vec4{5.0f, 0.0f, hw + 0.2f, 1.0f}; });
    if (HasFatalFailure()) return;
    auto* thrower = static_cast<PrThrowInTaker*>(TakerRole());
    ASSERT_NE(thrower, nullptr);
    ASSERT_EQ(thrower->GetClassId(), PRTHROWINTAKER);
    // The fixture moves nobody, so he cannot walk to the ball: it is given
    // to him.
    role->taker->HoldBall();
    thrower->needBall = 0;
    StepTo(30);
    EXPECT_EQ(role->taker->action, nullptr);
    EXPECT_NE(role->phase, 1);
    StepTo(55);  // ready: the arrow first
    ASSERT_NE(thrower->iconSet, nullptr);
    EXPECT_EQ(thrower->iconSet->kind, SetPieceIconSet::kAim);
    StepTo(62);
    EXPECT_EQ(thrower->groundPassKey, 1);
    EXPECT_EQ(role->phase, 1);
    const AiPlayerAction* throwIn = role->taker->action;
    ASSERT_NE(throwIn, nullptr);
    EXPECT_EQ(GetClassIdOf(throwIn), PATHROWIN);
}

using HumanGoalKick = HumanRestart;

TEST_F(HumanGoalKick, TheKeysShowTheZonesTurnThePageAndPlayTheThirdIcon)
{
    StartRestart(Script({kKeys.begin(), kKeys.begin() + 6}), GSGOALKICK,
                 [](float hl, float) { return Vec4{hl + 1.0f, 0.0f, 5.0f, 1.0f}; });
    if (HasFatalFailure()) return;
    ASSERT_GE(RestartZipZones::GoalKickZones().count, 4);
    StepTo(60);
    ASSERT_NE(TakerRole(), nullptr);
    EXPECT_EQ(TakerRole()->GetClassId(), PRGOALKICKTAKER);
    ASSERT_NE(TakerRole()->iconSet, nullptr);
    EXPECT_EQ(TakerRole()->iconSet->kind, SetPieceIconSet::kAim);
    StepTo(110);
    ASSERT_NE(TakerRole()->iconSet, nullptr);
    ASSERT_EQ(TakerRole()->iconSet->kind, SetPieceIconSet::kTarget);
    const int firstZone = TakerRole()->iconSet->FindZoneNumber(2);
    EXPECT_GE(firstZone, 0);
    StepTo(140);
    ASSERT_NE(TakerRole()->iconSet, nullptr);
    EXPECT_NE(TakerRole()->iconSet->FindZoneNumber(2), firstZone);  // another page
    StepTo(163);
    EXPECT_EQ(TakerRole()->iconSet, nullptr);  // played
    EXPECT_EQ(role->phase, 1);
    const AiPlayerAction* kick = role->taker->action;
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(GetClassIdOf(kick), PASETPIECEAIRPASS);
}

}  // namespace
