// Human restart takers driven by a pads script: the throw-in's ground-pass
// key; the goal kick's zone icons.
#include "match/RestartPadFixture.h"
#include "matchai/team/setpieces/ThrowIn.h"

namespace {

using namespace padtest;

using HumanThrowIn = HumanRestart;

// The same key is scripted twice: pressed at 20, before he is ready, and again at 60. The first
// press must leave no trace, so at step 30 there is still no action and the phase is not 1; only
// the second may start the throw.
TEST_F(HumanThrowIn, GroundPassThrowsAtOnceOnceHeIsReady)
{
    StartRestart(Script({{20, "press 0 0 CROSS"}, {23, "release 0 0 CROSS"},  // not ready yet
                         {60, "press 0 0 CROSS"}, {63, "release 0 0 CROSS"}}),
                 GSTHROWIN, [](float, float hw) { return Vec4{5.0f, 0.0f, hw + 0.2f, 1.0f}; });
    // A fatal assertion inside a helper returns only from that helper, so the test has to stop
    // itself before it uses a taker that may not exist.
    if (HasFatalFailure()) return;
    auto* thrower = static_cast<PrThrowInTaker*>(TakerRole());
    ASSERT_NE(thrower, nullptr);
    // The cast above is unchecked; this class id is what justifies using the throw-in members
    // below.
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
    // Step 62 falls between the press at 60 and the release at 63, so the throw has to start on
    // the press, with the key still down.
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
    StartRestart(Script({kIconKeys.begin(), kIconKeys.begin() + 6}), GSGOALKICK,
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
    // The zone shown under number 2 is remembered here, because the page turn is detected by the
    // same number standing for a different zone at step 140.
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
