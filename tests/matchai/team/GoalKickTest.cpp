// The goal kick: its spot, the penalty area kept clear before the kick, the
// step limit, the taker and his fallback, the computer's kick towards
// the opponents' goal played out in the world, and the human taker's arrow
// and zone icons.
#include "match/AiWorldFixture.h"
#include "match/XmlFixture.h"
#include "match/PadInputState.h"
#include "match/AiBall.h"
#include "match/Pitch.h"
#include "matchai/onball/PaPass.h"
#include "matchai/team/PrDefault.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/RestartZipZones.h"
#include "matchai/team/setpieces/GoalKick.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace AiClassId;

constexpr float kPi = 3.14159265f;

// The using-declarations make AdjustSpot callable from a test and inherit the constructors, so
// points can be put straight to it on a stack object that is never made the game's state.
class SpotProbe : public GsGoalKick {
public:
    using GsGoalKick::AdjustSpot;
    using GsGoalKick::GsGoalKick;
};

// A goal kick for the away side, entered in the world.
class GoalKickWorld : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // A negative result ends SetUp here, before the team pointers and own are filled in.
        ASSERT_GE(StepUntilState(GSNORMALPLAY), 0);
        kicking = game->teams[1];
        other = game->teams[0];
        // The sign of x at the kicking side's end. Positions below are written as own times a
        // distance from the centre line, so the same numbers hold whichever end the side defends.
        own = kicking->GetEndSign();
    }
    // Puts the ball out behind the kicking side's goal line and enters the goal kick by hand. The
    // team and useBallPosition are set before SetGameState, since the state works its spot out
    // from them. An ASSERT in here returns only from this helper, so a caller that goes on to use
    // the roles has to look at HasFatalFailure itself.
    void StartGoalKick(float z)
    {
        // Half the length plus one metre is just over the goal line: on a pitch 105 m long, x is
        // 53.5 or -53.5. The sign of z picks the side of the goal the kick is taken from.
        game->PlaceBallAt(Vec4{own * (0.5f * Pitch::Instance()->length + 1.0f), 0.0f, z, 1.0f});
        auto* state = static_cast<GsSetPiece*>(AiClassRegistry::Create(GSGOALKICK, game));
        state->SetTeam(kicking);
        state->useBallPosition = 1;
        AiGame::SetGameState(game, state);
        Step(2);
        ASSERT_EQ(game->GetGameStateId(), GSGOALKICK);
        role = static_cast<TrGoalKick*>(TrSetPiece::Of(kicking));
        otherRole = static_cast<TrGoalKick*>(TrSetPiece::Of(other));
        // The casts above are unchecked; these two class ids are what shows that both sides really
        // hold a TrGoalKick.
        ASSERT_EQ(role->GetClassId(), TRGOALKICK);
        ASSERT_EQ(otherRole->GetClassId(), TRGOALKICK);
    }
    const PitchGoalArea& GoalArea() const
    {
        const Pitch* pitch = Pitch::Instance();
        // Compares signs rather than trusting the order of the array. With own = -1 and area 0 at
        // a positive x, true == false fails and area 1 is taken.
        return (pitch->goalAreas[0].frontLineX > 0.0f) == (own > 0.0f) ? pitch->goalAreas[0] : pitch->goalAreas[1];
    }
    AiTeam* kicking = nullptr;
    AiTeam* other = nullptr;
    float own = 1.0f;
    // Both roles stay null until StartGoalKick has run, and the human fixture's TearDown relies on
    // that.
    TrGoalKick* role = nullptr;
    TrGoalKick* otherRole = nullptr;
};

TEST_F(GoalKickWorld, TheSpotIsTheGoalAreasCornerAMetreInsideItsSideLine)
{
    StartGoalKick(-20.0f);
    auto* state = static_cast<GsSetPiece*>(game->gameState);
    const float front = std::fabs(GoalArea().frontLineX);
    EXPECT_NEAR(state->position.x, own * front, 1e-4f);
    // Negative because the ball went out at z = -20; the probe below works at the mirrored corner,
    // +8.3301.
    EXPECT_NEAR(state->position.z, -8.3301f, 1e-3f);
    EXPECT_NEAR(state->position.y, AiGame::kBallRadius, 1e-5f);

    SpotProbe probe(game);
    probe.SetTeam(kicking);
    const Vec4 corner{own * front, 0.0f, 8.3301f, 1.0f};
    struct Case {
        const char* what;
        float dx, dz;
        bool moved;
    };
    // The second case lies about 0.085 m from the corner (0.06 on each axis) and is left alone,
    // while 0.2 m is already too far. In the last, -own turns the offset towards the centre line
    // at either end.
    const Case cases[] = {
        {"on the corner", 0.0f, 0.0f, false},
        {"within 0.1 m", 0.06f, -0.06f, false},
        {"0.2 m off", 0.2f, 0.0f, true},
        {"out wide by the flag", -own * 5.0f, 25.0f, true},
    };
    for (const Case& c : cases) {
        const Vec4 spot = probe.AdjustSpot(Vec4{corner.x + c.dx, 0.0f, corner.z + c.dz, 1.0f});
        // A point that is close enough comes back with its own x and z, not the corner's. The
        // height is set to the ball's radius in both outcomes, although the input has y = 0.
        EXPECT_NEAR(spot.x, c.moved ? corner.x : corner.x + c.dx, 1e-4f) << c.what;
        EXPECT_NEAR(spot.z, c.moved ? corner.z : corner.z + c.dz, 1e-4f) << c.what;
        EXPECT_NEAR(spot.y, AiGame::kBallRadius, 1e-5f) << c.what;
    }
}

TEST_F(GoalKickWorld, NobodyIsPlacedInTheKickingSidesAreaAndStepsStopHalfAMetreOutside)
{
    StartGoalKick(10.0f);
    const Pitch* pitch = Pitch::Instance();
    const PitchPenaltyArea* area = role->KickingArea();
    ASSERT_NE(area, nullptr);
    // The sign is dropped because the points below put it back through own.
    const float front = std::fabs(area->frontLineX);
    const float half = std::fabs(area->halfWidth);
    // Either side's placement in the area goes 0.2 m in front of its line.
    for (TrGoalKick* side : {role, otherRole}) {
        Vec4 inside{own * (front + 4.0f), 0.0f, 3.0f, 1.0f};
        // ClampPosition edits the point in place and returns 0 when it had to move it, 1 when it
        // was left alone. Here x goes back 4.2 m, from 4 m inside the line to 0.2 m in front of
        // it, and z stays at 3.
        EXPECT_EQ(side->ClampPosition(inside, 1), 0);
        EXPECT_NEAR(inside.x, own * (front - TrGoalKick::kOutsideArea), 1e-4f);
        EXPECT_FLOAT_EQ(inside.z, 3.0f);
        Vec4 outside{own * (front - 3.0f), 0.0f, 3.0f, 1.0f};
        EXPECT_EQ(side->ClampPosition(outside, 1), 1);
        EXPECT_FLOAT_EQ(outside.x, own * (front - 3.0f));
    }
    // The other end's area is no concern.
    Vec4 far{-own * (front + 4.0f), 0.0f, 3.0f, 1.0f};
    EXPECT_EQ(role->ClampPosition(far, 1), 1);
    (void)pitch;

    // The step limit on the point a step would reach.
    struct Case {
        const char* what;
        float x, z;  // |x| from the centre line, z
        bool moved;
        float wantX, wantZ;
    };
    // The margin is 0.5 m around the area. A point 0.3 m in front of the line is outside the area
    // but still moved, to 0.5 m. Beside the area only z changes, from 0.3 m to 0.5 m past the
    // edge, and x keeps its 2 m of depth.
    const Case cases[] = {
        {"into the area from the front", front + 1.0f, 5.0f, true, front - 0.5f, 5.0f},
        {"just in front of the line", front - 0.3f, -5.0f, true, front - 0.5f, -5.0f},
        {"beside the area, within the margin", front + 2.0f, half + 0.3f, true, front + 2.0f, half + 0.5f},
        {"clear of the area", front - 2.0f, 5.0f, false, front - 2.0f, 5.0f},
        {"wide of the margin", front + 2.0f, half + 1.0f, false, front + 2.0f, half + 1.0f},
    };
    for (const Case& c : cases) {
        Vec4 t{own * c.x, 0.0f, c.z, 1.0f};
        // Front and half are passed as magnitudes, so the sign of t.x is all that tells LimitStep
        // which end is meant.
        EXPECT_EQ(TrGoalKick::LimitStep(t, front, half), c.moved) << c.what;
        EXPECT_NEAR(t.x, own * c.wantX, 1e-4f) << c.what;
        EXPECT_NEAR(t.z, c.wantZ, 1e-4f) << c.what;
    }
    // Through the role: a player in the ball's half stepping in is stopped;
    // one in the other half is not.
    AiPlayer* p = other->players[6];
    // The player starts 2 m short of the line and the 3 m step would end 1 m inside. Stopping 0.5
    // m in front leaves 1.5 m, which is written to length; it starts at 1 so that an untouched
    // value would show.
    p->position = Vec4{own * (front - 2.0f), 0.0f, 0.0f, 1.0f};
    Vec4 step{own * 3.0f, 0.0f, 0.0f, 0.0f};
    float length = 1.0f;
    EXPECT_EQ(otherRole->FilterStickMovement(p, step, &length), 0);
    EXPECT_NEAR(length, 1.5f, 1e-4f);
    p->position = Vec4{-own * 10.0f, 0.0f, 0.0f, 1.0f};
    step = Vec4{own * 3.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(otherRole->FilterStickMovement(p, step, &length), 1);
}

TEST_F(GoalKickWorld, TheKeeperTakesItUnlessHeCannotThenTheFirstWhoCan)
{
    StartGoalKick(10.0f);
    AiPlayer* keeper = kicking->players[0];
    ASSERT_NE(keeper->IsKeeper(), 0);
    EXPECT_EQ(role->taker, keeper);
    EXPECT_EQ(keeper->GetRoleId(), PRGOALKICKTAKER);
    EXPECT_EQ(role->ChoosePlayerRole(kicking->players[4]), PRGOALKICK);
    EXPECT_EQ(otherRole->ChoosePlayerRole(other->players[0]), PRSETPEICEKEEPER);
    // Ruling out two players in a row shows that the search goes on past the first unfit man:
    // entries 0 and 1 are skipped and entry 2 takes the kick.
    keeper->status |= AiCharacter::Injured;
    kicking->players[1]->status |= AiCharacter::Injured;
    role->ChooseTaker();
    EXPECT_EQ(role->taker, kicking->players[2]);
    keeper->status &= ~AiCharacter::Injured;
    kicking->players[1]->status &= ~AiCharacter::Injured;
}

TEST_F(GoalKickWorld, TheComputerKicksTowardsTheOpponentsGoalWithinTenDegrees)
{
    StartGoalKick(-15.0f);
    AiPlayer* keeper = role->taker;
    ASSERT_NE(keeper, nullptr);
    const PitchPenaltyArea* area = role->KickingArea();
    bool inArea = false;
    int frames = 0;
    // The loop ends as soon as the state changes. If no kick comes within 600 frames, the state is
    // still GSGOALKICK and the GSNORMALPLAY assertion below fails.
    for (; frames < 600 && game->GetGameStateId() == GSGOALKICK; ++frames) {
        // Once everybody has walked out, nobody but the taker stays inside.
        if (frames > 200) {
            for (AiTeam* t : game->teams) {
                for (AiPlayer* p : t->players) {
                    // Looks at where a player is heading, not where he stands. Both keepers are
                    // left out, not only the taker.
                    if (p != keeper && p->IsKeeper() == 0 && area->Contains(p->target, 0, 0.0f)) inArea = true;
                }
            }
        }
        Step();
    }
    EXPECT_FALSE(inArea);
    ASSERT_EQ(game->GetGameStateId(), GSNORMALPLAY);
    const AiPlayerAction* kick = game->GetBallNewestTouch();
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->owner, keeper);
    EXPECT_EQ(kick->GetClassId(), PAGOALKICK);
    // The kick's line against the line from the ball to the goal's centre.
    const auto* pass = static_cast<const PaPass*>(kick);
    const Vec4 from = pass->contactPoint;
    const Vec4 direction{pass->launchTarget.x - from.x, 0.0f, pass->launchTarget.z - from.z, 0.0f};
    const Vec4 goal = role->AttackedGoalCentre();
    const float gx = goal.x - from.x, gz = goal.z - from.z;
    // The angle on the ground from the dot product over the two lengths; height plays no part. A
    // kick along (10, 1) with the goal along (10, 0) gives acos(10 / 10.05), about 5.7 degrees.
    const float angle =
        std::acos((direction.x * gx + direction.z * gz) / (std::hypot(direction.x, direction.z) * std::hypot(gx, gz)));
    // The extra 0.001 degrees only absorbs float rounding in acos at the limit.
    EXPECT_LE(angle * 180.0f / kPi, 10.0f + 1e-3f);
    // Open play reads this afterwards to know that it follows a goal kick; the next test sets the
    // same field by hand.
    EXPECT_EQ(game->previousStateId, GSGOALKICK);
}

TEST_F(GoalKickWorld, AfterTheKeepersGoalKickOpenPlayKeepsStepsOutOfTheArea)
{
    // Open play just after a goal kick: the keeper touched the ball last,
    // which lies in his half.
    AiPlayer* keeper = kicking->players[0];
    AiPlayer* p = other->players[6];
    p->StartRoleOfClass(PRDEFAULTATT);
    // Has to hold before the cast below, which would otherwise treat some other behaviour as a
    // PrDefault.
    ASSERT_TRUE(IsA(p->GetActiveBehaviour(), PRDEFAULT) != 0) << p->GetRoleId();
    auto* open = static_cast<PrDefault*>(p->GetActiveBehaviour());
    // The same choice by sign as in GoalArea. No goal kick is started in this test, so role is
    // null and KickingArea cannot be asked.
    const PitchPenaltyArea& area = (Pitch::Instance()->penaltyAreas[0].frontLineX > 0.0f) == (own > 0.0f)
                                       ? Pitch::Instance()->penaltyAreas[0]
                                       : Pitch::Instance()->penaltyAreas[1];
    const float front = std::fabs(area.frontLineX);
    struct Case {
        const char* what;
        int previous;
        int kick;
        int limited;
    };
    // The limit needs both facts: the state before was a goal kick, and the keeper's last action
    // was a restart kick. The third case breaks the second condition, the fourth breaks the first.
    const Case cases[] = {
        {"the goal kick's own kick", GSGOALKICK, PAGOALKICK, 1},
        {"a restart air pass", GSGOALKICK, PASETPIECEAIRPASS, 1},
        {"an open-play pass", GSGOALKICK, PAGROUNDPASS, 0},
        {"after a throw-in", GSTHROWIN, PAGOALKICK, 0},
    };
    for (const Case& c : cases) {
        game->previousStateId = c.previous;
        game->ball->lastToucher = keeper;
        keeper->lastActionId = c.kick;
        game->PlaceBallAt(Vec4{own * 30.0f, 0.0f, 0.0f, 1.0f});
        p->position = Vec4{own * (front - 2.0f), 0.0f, 0.0f, 1.0f};
        float distance = 1.0f;
        // Returns 0 when the step was cut short and 1 when it was not, hence 1 - limited. The cut
        // is the same sum as during the goal kick: from 2 m short of the line to 0.5 m short is
        // 1.5 m.
        EXPECT_EQ(open->GetStickDistance(Vec4{own * 3.0f, 0.0f, 0.0f, 0.0f}, &distance), 1 - c.limited) << c.what;
        if (c.limited != 0) {
            EXPECT_NEAR(distance, 1.5f, 1e-4f) << c.what;
        }
    }
}

// A goal kick whose taker is human (his team has a pad), with a zone table
// of five zones, zone i around x = 10 i.
class HumanGoalKickWorld : public GoalKickWorld {
protected:
    void SetUp() override
    {
        GoalKickWorld::SetUp();
        std::string xml = "<Z><PrGoalKickTaker><NUM_ZONES>5</NUM_ZONES>";
        // Zone i spans 10i - 2 to 10i + 2 in x and -2 to 6 in z, so its centre is (10i, 2). The
        // centre lies off z = 0 so that mirroring in z would be noticed.
        for (int i = 1; i <= kZones; ++i) {
            const int x = 10 * i;
            xml += "<Zone" + std::to_string(i) + " topX=\"" + std::to_string(x + 2) + "\" topZ=\"6\" bottomX=\"" +
                   std::to_string(x - 2) + "\" bottomZ=\"-2\"/>";
        }
        xml += "</PrGoalKickTaker></Z>";
        zoneFile = std::make_unique<XmlText>(xml);
        RestartZipZones::ReadGoalKickZones(zoneFile->Root());
    }
    void TearDown() override
    {
        // The role is null when the goal kick was never entered. The pad is a member of this
        // fixture and its address was given to the team, so it is withdrawn before the base class
        // tears the world down.
        if (role != nullptr && role->taker != nullptr) {
            role->taker->DetachPad();
        }
        kicking->RemovePadState(&pad);
        RestartZipZones::ReadGoalKickZones(nullptr);
        GoalKickWorld::TearDown();
    }
    // The pad is added before the goal kick starts, because the taker is expected to hold one once
    // the state has been entered. Ready and phase are then set by hand, so a test begins at the
    // point where the taker can act without waiting for him to get there.
    void StartHuman()
    {
        kicking->AddPadState(&pad);
        StartGoalKick(6.0f);
        if (HasFatalFailure()) return;
        ASSERT_NE(role->taker, nullptr);
        ASSERT_NE(role->taker->pad, nullptr);
        taker = static_cast<PrGoalKickTaker*>(role->taker->GetActiveBehaviour());
        ASSERT_EQ(taker->GetClassId(), PRGOALKICKTAKER);
        taker->ready = 1;
        role->phase = 0;
    }
    static constexpr int kZones = 5;
    std::unique_ptr<XmlText> zoneFile;
    PadInputState pad{0};
    PrGoalKickTaker* taker = nullptr;
};

TEST_F(HumanGoalKickWorld, TheZonesAreTheTableTwoAPageAndMirroredForTheOtherEnd)
{
    ASSERT_EQ(RestartZipZones::GoalKickZones().count, kZones);
    StartHuman();
    if (HasFatalFailure()) return;
    const int end = kicking->end;
    for (const int flag : {0, 1}) {
        // Overwrites the team's end directly to try both directions in one world; the saved value
        // goes back after the loop.
        kicking->end = flag;
        SetPieceTargetIconSet set(taker, role->taker);
        taker->FillZones(set);
        ASSERT_EQ(static_cast<int>(set.zones.size()), kZones) << flag;
        // Five zones at two a page give pages 0, 0, 1, 1, 2, so the cap of 3 is not reached.
        for (int i = 0; i < kZones; ++i) {
            const SetPieceZone& zone = set.zones[static_cast<std::size_t>(i)];
            // Two zone icons beside the base's two player icons.
            EXPECT_EQ(zone.page, std::min(i / 2, 3)) << flag << " zone " << i;
            // With the flag set, the third zone (i = 2) is expected at x = -30 instead of 30.
            EXPECT_FLOAT_EQ(zone.Centre().x, (flag != 0 ? -1.0f : 1.0f) * 10.0f * (i + 1)) << flag << " zone " << i;
            EXPECT_FLOAT_EQ(zone.Centre().z, 2.0f) << flag << " zone " << i;  // never mirrored in z
        }
    }
    kicking->end = end;
}

TEST_F(HumanGoalKickWorld, TheArrowStartsTowardsTheAttackedGoalAndAZoneIconPlaysAnAirPass)
{
    StartHuman();
    if (HasFatalFailure()) return;
    taker->OnReady();
    ASSERT_NE(taker->iconSet, nullptr);
    ASSERT_EQ(taker->iconSet->kind, SetPieceIconSet::kAim);
    // Refers to the set the taker holds now, so it is read only before SwitchIconSet below.
    const auto& arrow = static_cast<const SetPieceAimIconSet&>(*taker->iconSet);
    const Vec4 goal = role->AttackedGoalCentre();
    const Vec4 ball = game->GetBallPosition();
    // Dividing by the distance gives the unit vector the arrow should hold: a goal 60 m along x
    // and -80 m along z from the ball gives (0.6, -0.8).
    const float d = std::hypot(goal.x - ball.x, goal.z - ball.z);
    EXPECT_NEAR(arrow.direction.x, (goal.x - ball.x) / d, 1e-4f);
    EXPECT_NEAR(arrow.direction.z, (goal.z - ball.z) / d, 1e-4f);
    EXPECT_FLOAT_EQ(taker->RateIconPlayer(role->taker), 0.0f);  // no model
    taker->SwitchIconSet(SetPieceIconSet::kTarget);
    ASSERT_NE(taker->iconSet->FindZoneIcon(2), nullptr);
    // The press is accepted (1), moves the phase on from the 0 set in StartHuman and starts the
    // kick at once, without another step of the world.
    EXPECT_EQ(taker->PressIcon(2, 1, Vec4{1.0f, 0.0f, 0.0f, 0.0f}), 1);
    EXPECT_EQ(role->phase, 1);
    ASSERT_NE(role->taker->action, nullptr);
    // One of the two kicks after which the open-play test above expects steps to be kept out of
    // the area.
    EXPECT_EQ(GetClassIdOf(role->taker->action), PASETPIECEAIRPASS);
}

}  // namespace
