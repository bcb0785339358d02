// The throw-in: its spot, the thrower and receivers by third and where the
// receivers stand, the other side's markers, the distance and stick limits,
// the receiver sent to meet a human's throw, the computer's choice of
// team-mate, the throw played out in the world and the human thrower's
// icons and keys.
#include "match/AiWorldFixture.h"
#include "match/XmlFixture.h"
#include "match/AiBall.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "matchai/onball/PaPass.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/openplay/TeamTactics.h"
#include "matchai/team/setpieces/GsSetPiece.h"
#include "matchai/team/setpieces/ThrowIn.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace AiClassId;

constexpr float kPi = 3.14159265f;

float HalfLength() { return 0.5f * Pitch::Instance()->length; }
float HalfWidth() { return 0.5f * Pitch::Instance()->width; }

float GroundDistance(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }

Vec4 Along(const Vec4& from, const Vec4& d) { return Vec4{from.x + d.x, 0.0f, from.z + d.z, 1.0f}; }

// The angle (degrees) between the lines from the ball to two points.
float AngleAt(const Vec4& ball, const Vec4& a, const Vec4& b)
{
    const float ax = a.x - ball.x, az = a.z - ball.z, bx = b.x - ball.x, bz = b.z - ball.z;
    return std::acos((ax * bx + az * bz) / (std::hypot(ax, az) * std::hypot(bx, bz))) * 180.0f / kPi;
}

class SpotProbe : public GsThrowIn {
public:
    using GsThrowIn::AdjustSpot;
    using GsThrowIn::GsThrowIn;
};

TEST(ThrowInSpot, AMetreOutsideTheTouchLineAndTwoMetresFromEitherGoalLine)
{
    Pitch::Create(1.0f);
    const float hl = HalfLength();
    const float hw = HalfWidth();
    SpotProbe state(nullptr);
    struct Case {
        const char* what;
        float x, z;
        float wantX, wantZ;
    };
    const Case cases[] = {
        {"half way, +z touch line", 0.0f, hw + 0.2f, 0.0f, hw + 1.0f},
        {"near the +x corner flag, -z", hl - 0.5f, -hw - 0.3f, hl - 2.0f, -(hw + 1.0f)},
        {"beyond the -x goal line, +z", -hl - 1.0f, 3.0f, -(hl - 2.0f), hw + 1.0f},
    };
    for (const Case& c : cases) {
        const Vec4 spot = state.AdjustSpot(Vec4{c.x, 0.0f, c.z, 1.0f});
        EXPECT_FLOAT_EQ(spot.x, c.wantX) << c.what;
        EXPECT_FLOAT_EQ(spot.z, c.wantZ) << c.what;
    }
    Pitch::Destroy();
}

// A throw-in for the away side at the given spot, entered in the world.
class ThrowInWorld : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_GE(StepUntilState(GSNORMALPLAY), 0);
        restart = game->teams[1];
        other = game->teams[0];
    }
    void StartThrowIn(float x, float z)
    {
        game->PlaceBallAt(Vec4{x, 0.0f, z, 1.0f});
        auto* state = static_cast<GsSetPiece*>(AiClassRegistry::Create(GSTHROWIN, game));
        state->SetTeam(restart);
        state->useBallPosition = 1;
        AiGame::SetGameState(game, state);
        Step(2);
        ASSERT_EQ(game->GetGameStateId(), GSTHROWIN);
        role = static_cast<TrThrowIn*>(TrSetPiece::Of(restart));
        marking = static_cast<TrThrowIn*>(TrSetPiece::Of(other));
        ASSERT_NE(role, nullptr);
        ASSERT_NE(marking, nullptr);
        ASSERT_EQ(role->GetClassId(), TRTHROWIN);
        ASSERT_EQ(marking->GetClassId(), TRTHROWIN);
    }
    // The x the restart team attacks towards (+1 or -1).
    float AttackSign() const { return -restart->GetEndSign(); }
    AiTeam* restart = nullptr;
    AiTeam* other = nullptr;
    TrThrowIn* role = nullptr;
    TrThrowIn* marking = nullptr;
};

TEST_F(ThrowInWorld, AtHalfWayThreeReceiversStandTenMetresInFannedEitherSide)
{
    StartThrowIn(0.0f, -HalfWidth() - 0.3f);
    const Vec4 ball = role->position;
    EXPECT_FLOAT_EQ(ball.z, -(HalfWidth() + 1.0f));
    // The thrower is the midfield third's end player on the ball's side.
    EXPECT_EQ(role->taker, role->EndPlayer(1));
    EXPECT_EQ(role->taker->GetRoleId(), PRTHROWINTAKER);
    ASSERT_EQ(role->chosenCount, 3);
    const Vec4 straight{ball.x, 0.0f, ball.z + TrThrowIn::kReceiverDistance, 1.0f};
    Vec4 at[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(role->chosen[i], nullptr) << i;
        EXPECT_NE(role->chosen[i], role->taker);
        const SetPiecePosition& slot = role->slots[role->chosen[i]->index];
        EXPECT_EQ(slot.roleId, PRSETPEICEINVOLVED);
        EXPECT_EQ(slot.placeCode, SetPiecePosition::kStandAndAttack);
        at[i] = slot.position;
        EXPECT_NEAR(GroundDistance(at[i], ball), TrThrowIn::kReceiverDistance, 1e-3f) << i;
    }
    // The midfield receiver straight in, the defender fanned back towards
    // his own goal, the attacker forward.
    EXPECT_NEAR(GroundDistance(at[1], straight), 0.0f, 1e-3f);
    for (int i : {0, 2}) {
        const float angle = AngleAt(ball, at[i], straight);
        EXPECT_GE(angle, 60.0f - 1e-3f) << i;
        EXPECT_LT(angle, 70.0f + 1e-3f) << i;
    }
    EXPECT_LT((at[0].x - ball.x) * AttackSign(), 0.0f);
    EXPECT_GT((at[2].x - ball.x) * AttackSign(), 0.0f);

    // The other side marks each receiver from his place.
    ASSERT_EQ(marking->chosenCount, 3);
    for (int i = 0; i < 3; ++i) {
        AiPlayer* marker = marking->chosen[i];
        ASSERT_NE(marker, nullptr) << i;
        const SetPiecePosition& slot = marking->slots[marker->index];
        EXPECT_EQ(slot.roleId, PRSETPEICEMARKER) << i;
        EXPECT_EQ(slot.mark, role->chosen[i]) << i;
        EXPECT_NEAR(GroundDistance(slot.position, at[i]), 0.0f, 1e-3f) << i;
        EXPECT_EQ(marker->GetRoleId(), PRSETPEICEMARKER) << i;
    }
    // The ball carries the throw-in flag.
    EXPECT_NE(game->ball->GetThrowInFlag(), 0);
}

TEST_F(ThrowInWorld, NearTheOwnCornerFlagTheDefenderThrowsToTwoReceivers)
{
    const float own = restart->GetEndSign();
    StartThrowIn(own * (HalfLength() - 0.5f), HalfWidth() + 0.2f);
    const Vec4 ball = role->position;
    EXPECT_FLOAT_EQ(ball.x, own * (HalfLength() - 2.0f));
    EXPECT_EQ(role->taker, role->EndPlayer(0));
    ASSERT_EQ(role->chosenCount, 2);
    // In the team's own half receiver 0 comes straight in.
    ASSERT_NE(role->chosen[0], nullptr);
    const Vec4 at0 = role->slots[role->chosen[0]->index].position;
    EXPECT_NEAR(at0.x, ball.x, 1e-3f);
    EXPECT_NEAR(at0.z, ball.z - TrThrowIn::kReceiverDistance, 1e-3f);
    // Nobody else gets a receiver's record.
    EXPECT_EQ(role->chosen[2], nullptr);
}

TEST_F(ThrowInWorld, TwoRoutineRunnersComeInFromTheAttackAndMidfieldAndAreMarked)
{
    StartThrowIn(0.0f, HalfWidth() + 0.2f);
    SetPiecePositionList list(3);
    for (int i = 0; i < 3; ++i) {
        list[i].position = Vec4{5.0f * i, 0.0f, 10.0f, 1.0f};
        list[i].roleId = PRSETPEICEINVOLVED;
    }
    role->AssignPositions(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(role->runnerRecords, 2);
    for (int k = 0; k < 2; ++k) {
        AiPlayer* runner = role->chosen[TrThrowIn::kReceivers + k];
        ASSERT_NE(runner, nullptr) << k;
        EXPECT_NE(runner, role->taker);
        for (int i = 0; i < role->chosenCount; ++i) {
            EXPECT_NE(runner, role->chosen[i]) << k;
        }
        EXPECT_FLOAT_EQ(role->slots[runner->index].position.x, 5.0f * k);
    }
    // The other side marks them: the midfield end player the first, the
    // defence end player the second.
    marking->marked = 0;
    marking->MarkReceivers();
    for (int k = 0; k < 2; ++k) {
        AiPlayer* marker = marking->chosen[TrThrowIn::kReceivers + k];
        ASSERT_NE(marker, nullptr) << k;
        EXPECT_EQ(marking->slots[marker->index].mark, role->chosen[TrThrowIn::kReceivers + k]) << k;
        EXPECT_EQ(marking->slots[marker->index].roleId, PRSETPEICEMARKER) << k;
    }
}

TEST_F(ThrowInWorld, ASideWithoutEndPlayersStillNamesAThrower)
{
    StartThrowIn(0.0f, HalfWidth() + 0.2f);
    TeamTactics* tactics = TeamTactics::Of(restart);
    for (FormationThird& third : tactics->thirds) {
        third.EmptyAll();
    }
    EXPECT_EQ(role->EndPlayer(0), nullptr);
    role->taker = nullptr;
    role->ChooseTaker();
    ASSERT_NE(role->taker, nullptr);
    EXPECT_EQ(role->taker->IsKeeper(), 0);
}

TEST_F(ThrowInWorld, NobodyStandsWithinFiveMetresOfTheBallNorBeyondTheLastDefender)
{
    StartThrowIn(0.0f, HalfWidth() + 0.2f);
    const Vec4 ball = role->position;
    const float hw = HalfWidth();
    // An opponent 4 m from the throw keeps his x and is pulled in to 5 m
    // from the touch line's point level with the ball.
    Vec4 near{ball.x + 3.0f, 0.0f, hw - 1.0f, 1.0f};
    ASSERT_LT(GroundDistance(near, ball), 5.0f);
    EXPECT_EQ(marking->ClampPosition(near, 0), 0);
    EXPECT_EQ(marking->ClampPosition(near, 1), 0);
    EXPECT_FLOAT_EQ(near.x, ball.x + 3.0f);
    EXPECT_NEAR(std::hypot(near.x - ball.x, near.z - hw), 5.0f, 1e-4f);
    // Farther off and on his own side of things he stays.
    Vec4 fine{ball.x, 0.0f, hw - 8.0f, 1.0f};
    const Vec4 before = fine;
    EXPECT_EQ(marking->ClampPosition(fine, 1), 1);
    EXPECT_FLOAT_EQ(fine.z, before.z);
    // An attacker beyond the opponents' rearmost outfield player is brought
    // back a metre behind him.
    float rear = -9e20f * AttackSign();
    for (AiPlayer* p : other->players) {
        if (p->IsKeeper() == 0) {
            rear = AttackSign() > 0 ? std::max(rear, p->position.x) : std::min(rear, p->position.x);
        }
    }
    Vec4 deep{rear + AttackSign() * 3.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(role->ClampPosition(deep, 0), 0);
    role->ClampPosition(deep, 1);
    EXPECT_FLOAT_EQ(deep.x, rear - AttackSign());
}

TEST_F(ThrowInWorld, TheStickKeepsDefendersFourYardsAndAttackersTwoYardsOff)
{
    StartThrowIn(0.0f, HalfWidth() + 0.2f);
    const Vec4 ball = role->position;
    struct Case {
        const char* what;
        TrThrowIn* side;
        AiPlayer* player;
        float limit;
    };
    const Case cases[] = {
        {"defender", marking, other->players[5], TrThrowIn::kDefenderStickLimit},
        {"attacker", role, restart->players[9], TrThrowIn::kAttackerStickLimit},
    };
    for (const Case& c : cases) {
        // He stands 6 m in from the ball and steps 5 m straight at it.
        c.player->position = Vec4{ball.x, 0.0f, ball.z - 6.0f, 1.0f};
        Vec4 step{0.0f, 0.0f, 5.0f, 0.0f};
        float length = 1.0f;
        EXPECT_EQ(c.side->FilterStickMovement(c.player, step, &length), 0) << c.what;
        EXPECT_NEAR(length, 6.0f - c.limit, 1e-4f) << c.what;
        EXPECT_NEAR(step.z, 1.0f, 1e-5f) << c.what;
        // A step along the touch line far from the ball is left alone.
        c.player->position = Vec4{ball.x + 20.0f, 0.0f, ball.z - 6.0f, 1.0f};
        Vec4 along{1.0f, 0.0f, 0.0f, 0.0f};
        EXPECT_EQ(c.side->FilterStickMovement(c.player, along, &length), 1) << c.what;
    }
}

TEST_F(ThrowInWorld, AnAimAwayFromTheActiveReceiverSendsTheNextOneForward)
{
    PadInputState pad(0);
    restart->AddPadState(&pad);
    StartThrowIn(0.0f, HalfWidth() + 0.2f);
    ASSERT_EQ(role->chosenCount, 3);
    EXPECT_EQ(role->activeReceiver, 1);
    role->phase = 0;
    auto* state = static_cast<GsSetPiece*>(game->gameState);
    const Vec4 ball = role->position;
    const Vec4 at1 = role->slots[role->chosen[1]->index].position;
    const float base = std::atan2(at1.z - ball.z, at1.x - ball.x);
    struct Case {
        float turn;  // radians off the line to receiver 1
        int expected;
    };
    const int next = restart->end != 0 ? 2 : 0;
    const Case cases[] = {{0.6f, 1}, {0.66f, next}};
    for (const Case& c : cases) {
        role->activeReceiver = 1;
        state->aim = Vec4{std::cos(base + c.turn), 0.0f, std::sin(base + c.turn), 1.0f};
        role->ChooseActiveReceiver();
        EXPECT_EQ(role->activeReceiver, c.expected) << c.turn;
    }
    TrSetPiece::Of(restart)->taker->DetachPad();
    restart->RemovePadState(&pad);
}

// The computer's choice: each team-mate but one has an opponent at his
// shoulder; only the nearest-opponent criterion counts (rating = room / 10).
class ThrowChoiceWorld : public ThrowInWorld {
protected:
    void SetUp() override
    {
        ThrowInWorld::SetUp();
        XmlText xml(R"(<ThrowInPassAssessment><RatingRanges>)"
                    R"(<A type="UphillLine" imp="1" var="0" x1="0" x2="10"/>)"
                    R"(<B type="Transparent" imp="0" var="0"/><C type="Transparent" imp="0" var="0"/>)"
                    R"(</RatingRanges></ThrowInPassAssessment>)");
        ThrowInPassAssessment::Load(xml.Root());
    }
    void TearDown() override
    {
        ThrowInPassAssessment::Load(nullptr);
        ThrowInWorld::TearDown();
    }
    // Every team-mate of the thrower in a row along z = 10, each with an
    // opponent `room` metres away; the opponents left over stand far off.
    void LineUp(AiPlayer* thrower, float room)
    {
        thrower->position = Vec4{0.0f, 0.0f, 30.0f, 1.0f};
        int k = 0;
        for (AiPlayer* mate : restart->players) {
            if (mate == thrower) continue;
            mate->position = Vec4{-25.0f + 5.0f * k, 0.0f, 10.0f, 1.0f};
            other->players[k]->position = Vec4{mate->position.x, 0.0f, 10.0f - room, 1.0f};
            ++k;
        }
        for (; k < static_cast<int>(other->players.size()); ++k) {
            other->players[k]->position = Vec4{0.0f, 0.0f, -30.0f, 1.0f};
        }
    }
};

TEST_F(ThrowChoiceWorld, BelowATenthNobodyIsChosenByRatingTheNearestGetsTheBall)
{
    StartThrowIn(0.0f, HalfWidth() + 0.2f);
    AiPlayer* thrower = role->taker;
    auto* taker = static_cast<PrThrowInTaker*>(thrower->GetActiveBehaviour());
    ASSERT_EQ(taker->GetClassId(), PRTHROWINTAKER);
    LineUp(thrower, 0.9f);  // everybody rated 0.09
    AiPlayer* nearest = nullptr;
    for (AiPlayer* mate : restart->players) {
        if (mate != thrower && (nearest == nullptr || GroundDistance(mate->position, thrower->position) <
                                                          GroundDistance(nearest->position, thrower->position))) {
            nearest = mate;
        }
    }
    EXPECT_EQ(taker->ChooseThrowTarget(), nearest);
    // One team-mate far down the line with room (rated 0.3) beats him.
    AiPlayer* free = nullptr;
    for (AiPlayer* mate : restart->players) {
        if (mate != thrower && mate != nearest) free = mate;
    }
    for (AiPlayer* o : other->players) {
        if (std::fabs(o->position.x - free->position.x) < 0.1f && o->position.z > 0.0f) {
            o->position.z = 10.0f - 3.0f;
        }
    }
    EXPECT_EQ(taker->ChooseThrowTarget(), free);
}

TEST_F(ThrowInWorld, TheComputerThrowerTakesTheBallInHisHandsAndThrows)
{
    StartThrowIn(10.0f, -HalfWidth() - 0.2f);
    const Vec4 spot = role->position;
    AiPlayer* thrower = role->taker;
    ASSERT_NE(thrower, nullptr);
    bool held = false;
    int frames = 0;
    for (; frames < 600 && game->GetGameStateId() == GSTHROWIN; ++frames) {
        // He takes the ball into his hands once his throw-in stance runs.
        if (IsA(thrower->GetActiveBehaviour(), PRTHROWINTAKER) != 0) {
            held = held || static_cast<PrThrowInTaker*>(thrower->GetActiveBehaviour())->needBall == 0;
        }
        Step();
    }
    EXPECT_TRUE(held);
    EXPECT_EQ(game->GetGameStateId(), GSNORMALPLAY);
    // Not before his role was 4.5 s old.
    EXPECT_GT(frames, static_cast<int>(PrThrowInTaker::kThinkDelay / AiFrameTime()) - 5);
    const AiPlayerAction* throwIn = game->GetBallNewestTouch();
    ASSERT_NE(throwIn, nullptr);
    EXPECT_EQ(throwIn->owner, thrower);
    EXPECT_EQ(throwIn->GetClassId(), PATHROWIN);
    // Thrown from the touch line where he picked the ball up.
    EXPECT_LT(GroundDistance(static_cast<const PaPass*>(throwIn)->contactPoint, spot), 1.5f);
}

// A thrower whose walk to the ball is cut short by a stand (which leaves
// his target at his feet) walks on to his place and throws.
TEST_F(ThrowInWorld, AThrowerStoppedShortOfTheBallWalksOnAndThrows)
{
    StartThrowIn(-12.0f, HalfWidth() + 0.2f);
    AiPlayer* thrower = role->taker;
    ASSERT_NE(thrower, nullptr);
    const Vec4 ball = role->position;
    int frames = 0;
    for (; frames < 1000 && GroundDistance(thrower->position, ball) > 3.2f; ++frames) {
        Step();
    }
    ASSERT_TRUE(IsA(thrower->GetActiveBehaviour(), PRTHROWINTAKER) != 0);
    ASSERT_EQ(game->GetGameStateId(), GSTHROWIN);
    thrower->RequestStandFacingDirection(Vec4{0.0f, 0.0f, -1.0f, 0.0f}, 0);
    ASSERT_LT(GroundDistance(thrower->target, thrower->position), 0.01f);
    for (frames = 0; frames < 1000 && game->GetGameStateId() == GSTHROWIN; ++frames) {
        Step();
    }
    EXPECT_EQ(game->GetGameStateId(), GSNORMALPLAY)
        << "thrower " << GroundDistance(thrower->position, ball) << " m from the ball";
    const AiPlayerAction* throwIn = game->GetBallNewestTouch();
    ASSERT_NE(throwIn, nullptr);
    EXPECT_EQ(throwIn->owner, thrower);
    EXPECT_EQ(throwIn->GetClassId(), PATHROWIN);
}

TEST(ThrowInIcons, APlayerIconRatesTeamMatesByNearnessFromTwoToThirtyMetres)
{
    struct Case {
        float d;
        float want;
    };
    const Case cases[] = {
        {1.99f, -1.0f}, {2.0f, 1.0f}, {16.0f, 0.5f}, {29.0f, 1.0f / 28.0f}, {30.0f, -1.0f}, {60.0f, -1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(PrThrowInTaker::RateIconDistance(c.d), c.want, 1e-5f) << c.d;
    }
}

// A throw-in whose thrower is human (his team has a pad).
class HumanThrowInWorld : public ThrowInWorld {
protected:
    void TearDown() override
    {
        if (role != nullptr && role->taker != nullptr) {
            role->taker->DetachPad();
        }
        restart->RemovePadState(&pad);
        ThrowInWorld::TearDown();
    }
    void StartHuman(float z)
    {
        restart->AddPadState(&pad);
        StartThrowIn(5.0f, z);
        if (HasFatalFailure()) return;
        ASSERT_NE(role->taker, nullptr);
        ASSERT_NE(role->taker->pad, nullptr);
        taker = static_cast<PrThrowInTaker*>(role->taker->GetActiveBehaviour());
        ASSERT_EQ(taker->GetClassId(), PRTHROWINTAKER);
    }
    // Ready, with the ball in his hands (or not) and the arrow shown.
    void ReadyToThrow(int haveBall)
    {
        taker->ready = 1;
        role->phase = 0;
        taker->needBall = haveBall != 0 ? 0 : 1;
        taker->OnReady();
        ASSERT_NE(taker->iconSet, nullptr);
        ASSERT_EQ(taker->iconSet->kind, SetPieceIconSet::kAim);
    }
    PadInputState pad{0};
    PrThrowInTaker* taker = nullptr;
};

TEST_F(HumanThrowInWorld, TheRatingOfATeamMateAddsUpToAThirdOfRandomAndNobodyCloseIsRated)
{
    StartHuman(HalfWidth() + 0.2f);
    if (HasFatalFailure()) return;
    AiPlayer* thrower = role->taker;
    AiPlayer* mate = restart->players[0] == thrower ? restart->players[1] : restart->players[0];
    struct Case {
        float off;  // metres from the thrower along x
        float lo, hi;
    };
    const Case cases[] = {{1.0f, -1.0f, -1.0f}, {9.0f, 0.75f, 1.05f}, {31.0f, -1.0f, -1.0f}};
    for (const Case& c : cases) {
        mate->position = Vec4{thrower->position.x + c.off, 0.0f, thrower->position.z, 1.0f};
        const float r = taker->RateIconPlayer(mate);
        EXPECT_GE(r, c.lo) << c.off;
        EXPECT_LE(r, c.hi) << c.off;
    }
}

TEST_F(HumanThrowInWorld, TheArrowsWindowIsSixtyDegreesEitherSideOfStraightIn)
{
    for (const float side : {1.0f, -1.0f}) {
        StartHuman(side * (HalfWidth() + 0.2f));
        if (HasFatalFailure()) return;
        Vec4 first, second;
        taker->GetInitialAim(first, second);
        const Vec4 ball = role->position;
        const Vec4 in{ball.x, 0.0f, ball.z - side, 1.0f};
        EXPECT_NEAR(AngleAt(ball, in, Along(ball, first)), 60.0f, 0.1f) << side;
        EXPECT_NEAR(AngleAt(ball, in, Along(ball, second)), 60.0f, 0.1f) << side;
        EXPECT_NEAR(AngleAt(ball, Along(ball, first), Along(ball, second)), 120.0f, 0.1f) << side;
        // The arrow starts on the window's first edge.
        ReadyToThrow(1);
        if (HasFatalFailure()) return;
        const auto& arrow = static_cast<const SetPieceAimIconSet&>(*taker->iconSet);
        EXPECT_NEAR(arrow.direction.x, first.x, 1e-4f) << side;
        EXPECT_NEAR(arrow.direction.z, first.z, 1e-4f) << side;
        role->taker->DetachPad();
        restart->RemovePadState(&pad);
    }
}

TEST_F(HumanThrowInWorld, AllFourIconsShowTeamMatesAndNoZone)
{
    StartHuman(-HalfWidth() - 0.2f);
    if (HasFatalFailure()) return;
    ReadyToThrow(1);
    if (HasFatalFailure()) return;
    taker->SwitchIconSet(SetPieceIconSet::kTarget);
    const SetPieceIconSet& icons = *taker->iconSet;
    for (int i = 0; i < SetPieceIconSet::kIcons; ++i) {
        EXPECT_NE(icons.FindPlayerIcon(i), nullptr) << i;
        EXPECT_NE(icons.FindPlayerIcon(i), role->taker) << i;
        EXPECT_EQ(icons.FindZoneIcon(i), nullptr) << i;
    }
}

TEST_F(HumanThrowInWorld, GroundPassThrowsAtOnceButOnlyWithTheBallInHisHands)
{
    StartHuman(HalfWidth() + 0.2f);
    if (HasFatalFailure()) return;
    ReadyToThrow(0);
    if (HasFatalFailure()) return;
    EXPECT_EQ(taker->OnGroundPass(), 0);
    EXPECT_EQ(taker->OnSelectIcon(1, Vec4{1.0f, 0.0f, 0.0f, 0.0f}), 0);
    EXPECT_EQ(role->taker->action, nullptr);
    EXPECT_EQ(role->phase, 0);
    taker->needBall = 0;
    EXPECT_EQ(taker->OnGroundPass(), 1);
    EXPECT_EQ(taker->groundPassKey, 1);
    EXPECT_EQ(role->phase, 1);
    ASSERT_NE(role->taker->action, nullptr);
    EXPECT_EQ(GetClassIdOf(role->taker->action), PATHROWIN);
}

TEST_F(HumanThrowInWorld, AirPassSelectsOnItsFirstEventAndThrowsOnTheRelease)
{
    StartHuman(HalfWidth() + 0.2f);
    if (HasFatalFailure()) return;
    ReadyToThrow(1);
    if (HasFatalFailure()) return;
    EXPECT_EQ(taker->OnAirPass(1, Vec4{0.0f, 0.0f, 1.0f, 0.0f}), 0);
    ASSERT_NE(taker->iconSet, nullptr);
    EXPECT_TRUE(taker->iconSet->IsAiming());
    EXPECT_EQ(role->taker->action, nullptr);
    EXPECT_EQ(taker->OnAirPass(16, Vec4{0.0f, 0.0f, 1.0f, 0.0f}), 1);
    EXPECT_EQ(role->phase, 1);
    ASSERT_NE(role->taker->action, nullptr);
    EXPECT_EQ(GetClassIdOf(role->taker->action), PATHROWIN);
}

}  // namespace
