// A human corner taker driven by a pads script: the target icons, their
// pages and the third icon's zone played (the ball arrives inside it),
// with an empty zone file the icons show nothing and the arrow plays, and
// the arrow turned across the goalmouth crosses.
#include "match/RestartPadFixture.h"
#include "matchai/onball/PaPass.h"
#include "matchai/team/setpieces/SetPieceIconSet.h"

#include <cmath>

namespace {

using namespace padtest;

using HumanCorner = HumanRestart;

TEST_F(HumanCorner, TheKeysShowTheTargetsTurnThePageAndTheThirdIconsAirPassArrivesInItsZone)
{
    StartCorner(Script({kIconKeys.begin(), kIconKeys.begin() + 6}));
    if (HasFatalFailure()) return;
    ASSERT_EQ(RestartZipZones::CornerZones().count, 6);
    StepTo(60);  // ready: the arrow first
    PrSetPieceTaker* taker = TakerRole();
    ASSERT_NE(taker, nullptr);
    ASSERT_NE(taker->iconSet, nullptr);
    EXPECT_EQ(taker->iconSet->kind, SetPieceIconSet::kAim);
    StepTo(110);  // SWITCHMODE
    ASSERT_NE(TakerRole()->iconSet, nullptr);
    ASSERT_EQ(TakerRole()->iconSet->kind, SetPieceIconSet::kTarget);
    const int firstZone = TakerRole()->iconSet->FindZoneNumber(1);
    EXPECT_GE(firstZone, 0);
    StepTo(140);  // CYCLEICONS
    const SetPieceIconSet* icons = TakerRole()->iconSet.get();
    ASSERT_NE(icons, nullptr);
    EXPECT_NE(icons->FindZoneNumber(1), firstZone);  // another page
    ASSERT_NE(icons->FindZoneIcon(2), nullptr);
    const SetPieceZone zone = *icons->FindZoneIcon(2);
    StepTo(163);  // SELECTICON3
    EXPECT_EQ(TakerRole()->iconSet, nullptr);  // played
    EXPECT_EQ(role->phase, 1);
    AiPlayerAction* kick = role->taker->action;
    ASSERT_NE(kick, nullptr);
    ASSERT_EQ(GetClassIdOf(kick), PASETPIECEAIRPASS);
    auto* pass = static_cast<PaPass*>(kick);
    const Vec4 aim = pass->launchTarget;
    EXPECT_TRUE(zone.Contains(aim.x, aim.z)) << aim.x << "," << aim.z;
    // The fixture's motions do not carry the taker through his run-up: the
    // ball is struck as his kick's contact would strike it, and followed
    // for the pass's travel time.
    pass->Kick();
    ASSERT_GT(PaPass::ms_Launches, 0);
    const float travel = pass->travelTime;
    ASSERT_GT(travel, 0.5f);
    StepTo(frame + static_cast<int>(std::lround(travel / SetPieceIconSet::kFrameTime)));
    const Vec4 landed = game->GetBallPosition();
    // Inside the zone, give or take a stride.
    const float margin = 1.0f;
    EXPECT_GE(landed.x, std::min(zone.x1, zone.x2) - margin) << landed.x;
    EXPECT_LE(landed.x, std::max(zone.x1, zone.x2) + margin) << landed.x;
    EXPECT_GE(landed.z, std::min(zone.z1, zone.z2) - margin) << landed.z;
    EXPECT_LE(landed.z, std::max(zone.z1, zone.z2) + margin) << landed.z;
}

TEST_F(HumanCorner, WithAnEmptyZoneFileTheScriptFinishesAndTheArrowPlays)
{
    StartCorner(Script(kIconKeys));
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

TEST_F(HumanCorner, TheArrowTurnedAcrossTheGoalmouthCrossesTheBall)
{
    // The fixture's home side has its end flag set: from this corner the
    // arrow starts 56 degrees off straight across the pitch, and the stick
    // held over for 0.6 s turns it across.
    StartCorner(Script({{60, "stick 0 0 128 128 255 128"},
                        {90, "stick 0 0 128 128 128 128"},
                        {100, "press 0 0 CIRCLE"},
                        {106, "release 0 0 CIRCLE"}}));
    if (HasFatalFailure()) return;
    ASSERT_EQ(home->end, 1);
    StepTo(59);
    ASSERT_NE(TakerRole()->iconSet, nullptr);
    ASSERT_EQ(TakerRole()->iconSet->kind, SetPieceIconSet::kAim);
    const auto* arrow = static_cast<const SetPieceAimIconSet*>(TakerRole()->iconSet.get());
    EXPECT_FALSE(arrow->CrossesFrom(game->GetBallPosition()));
    StepTo(95);
    arrow = static_cast<const SetPieceAimIconSet*>(TakerRole()->iconSet.get());
    ASSERT_NE(arrow, nullptr);
    EXPECT_NEAR(arrow->direction.z, game->GetBallPosition().z > 0.0f ? -1.0f : 1.0f, 0.02f);
    EXPECT_TRUE(arrow->CrossesFrom(game->GetBallPosition()));
    StepTo(107);  // the air ball
    EXPECT_EQ(role->phase, 1);
    const AiPlayerAction* kick = role->taker->action;
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(GetClassIdOf(kick), PASETPIECECROSS);
}

}  // namespace
