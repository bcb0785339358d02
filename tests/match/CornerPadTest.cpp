// A human corner taker driven by a pads script: the target icons, their
// pages and a zone played, and with no zones the arrow.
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
#include "matchai/team/setpieces/TrSetPiece.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace AiClassId;

// A human corner taker driven by a pads script on the demo disc's input
// files: the corner is set up for the pad's side once play runs.
class HumanCorner : public inputtest::InputWorldTest {
protected:
    // The engine frame (counted from the pads' start) at which the corner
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
    // The script's keys, at frames counted from the corner's start.
    static std::string Script(const std::vector<std::pair<int, std::string>>& keys)
    {
        std::string s = "pad 0 0 analog\n";
        for (const auto& [at, line] : keys) {
            s += "frame " + std::to_string(kCornerFrame + at) + "\n" + line + "\n";
        }
        return s;
    }
    // The match until the corner's frame, then the corner for the pad's side.
    void StartCorner(const std::string& script)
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
        game->PlaceBallAt(Vec4{-home->GetEndSign() * 40.0f, 0.0f, 20.0f, 1.0f});
        auto* corner = static_cast<GsSetPiece*>(AiClassRegistry::Create(GSCORNER, game));
        corner->SetTeam(home);
        AiGame::SetGameState(game, corner);
        Step(2);
        ASSERT_EQ(game->GetGameStateId(), GSCORNER);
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

}  // namespace
