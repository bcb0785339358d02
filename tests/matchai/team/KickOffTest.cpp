// The kick-off: which team kicks off, who takes it and who receives, where
// a human may move the others, and the computer taker's pass in a match.
#include "match/AiWorldFixture.h"
#include "match/MatchEventRecords.h"
#include "support/EventTap.h"
#include "match/AiBall.h"
#include "matchai/onball/PaOneTime.h"
#include "match/InputTrigger.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/team/openplay/FormationThird.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamTactics.h"
#include "matchai/team/setpieces/GsKickOff.h"
#include "matchai/team/setpieces/PrKickOff.h"
#include "matchai/team/setpieces/TrKickOff.h"
#include "match/PresentationDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace AiClassId;

// A goal outranks the period: the side that conceded kicks off. scorerSide is the side of the
// player who put the ball in, so an own goal by side 0 gives the kick-off to side 0 itself, while
// an ordinary goal by side 0 gives it to side 1. With no goal, periods 1, 3, 4 and 6 go to the
// side that kicked off first, and 2, 5 and 7 to the other.
TEST(KickOffTeam, TheTeamThatConcededElseByThePeriod)
{
    struct Case {
        const char* what;
        // Side 0 is home and 1 is away; -1 means no goal led to this kick-off, so the period
        // decides.
        int scorerSide;
        int ownGoal;
        int period;
        // The side that had the match's first kick-off. With -1, nothing recorded, the first half
        // falls back to side 0.
        int first;
        int expected;
    };
    const Case cases[] = {
        {"a goal by the home side", 0, 0, 1, 0, 1},
        {"a goal by the away side", 1, 0, 2, 0, 0},
        {"an own goal by a home player", 0, 1, 1, 1, 0},
        {"an own goal by an away player", 1, 1, 2, 0, 1},
        {"the first half", -1, 0, 1, 1, 1},
        {"the second half", -1, 0, 2, 1, 0},
        {"the second half, home first", -1, 0, 2, 0, 1},
        {"extra time's first period (3)", -1, 0, 3, 1, 1},
        {"extra time's first period (4)", -1, 0, 4, 0, 0},
        {"extra time's second period (5)", -1, 0, 5, 1, 0},
        {"extra time's first period (6)", -1, 0, 6, 1, 1},
        {"extra time's second period (7)", -1, 0, 7, 0, 1},
        {"no first team recorded", -1, 0, 1, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GsKickOff::KickOffSide(c.scorerSide, c.ownGoal, c.period, c.first), c.expected) << c.what;
    }
}

// Slot 4 is the centre of the line. The occupied slot nearest to it names the taker and the next
// nearest the receiver; at equal distance the higher slot goes first. With slots 2 and 7 the
// distances are 2 and 3, so 2 takes and 7 receives. Fewer than two players name neither.
TEST(KickOffPlayers, TheFirstTwoAttackSlotsFromTheCentreOutwards)
{
    // Stand-ins: only their addresses are compared.
    alignas(AiPlayer) unsigned char storage[9][sizeof(void*)];
    // The pointers must never be dereferenced, as no player is constructed behind them.
    auto p = [&](int i) { return reinterpret_cast<AiPlayer*>(&storage[i]); };
    struct Case {
        const char* what;
        std::uint16_t occupied;  // bit i: slot i
        int taker;
        int receiver;
    };
    const Case cases[] = {
        {"the centre and its right", 0x030, 4, 5},
        {"the centre empty, 3 and 5", 0x028, 5, 3},
        {"two wide men", 0x101, 8, 0},
        {"slots 2 and 7", 0x084, 2, 7},
        {"one player names nobody", 0x010, -1, -1},
        {"an empty line", 0x000, -1, -1},
    };
    for (const Case& c : cases) {
        FormationLine line;
        for (int i = 0; i < 9; ++i) {
            // Bit i fills slot i: 0x028 has bits 3 and 5 set, so slots 3 and 5 are occupied and
            // the other seven stay null.
            line.players[i] = (c.occupied & (1u << i)) != 0 ? p(i) : nullptr;
        }
        // Both start non-null, so a short line passes only if PickFromLine itself writes null to
        // them.
        AiPlayer* taker = p(0);
        AiPlayer* receiver = p(0);
        TrKickOff::PickFromLine(line, &taker, &receiver);
        EXPECT_EQ(taker, c.taker >= 0 ? p(c.taker) : nullptr) << c.what;
        EXPECT_EQ(receiver, c.receiver >= 0 ? p(c.receiver) : nullptr) << c.what;
    }
}

// A movement that breaks neither limit passes as it is. Otherwise the filter rewrites the
// direction and gives a length that ends at the limit: 0.1 m short of the half-way line, or on the
// circle. From (-3, -4), 5 m from the spot, the man is pushed out by 9.15 / 5 = 1.83 to (-5.49,
// -7.32), wherever the stick points.
TEST(KickOffStick, APushedPlayerStaysInHisHalfAndOutsideTheCircle)
{
    const float r = 9.15f;
    struct Case {
        const char* what;
        // The sign of x in the player's own half: at -1 he must stay at negative x.
        float endSign;
        Vec4 position;
        Vec4 stick;
        // 1 when the stick movement stands unfiltered, 0 when direction and length were replaced.
        int free;
        Vec4 reached;  // position + direction x length when not free
    };
    const Case cases[] = {
        {"well inside his half", -1.0f, {-20.0f, 0, 5.0f, 1}, {1.0f, 0, 0, 0}, 1, {}},
        {"no stick", -1.0f, {-9.15f, 0, 0, 1}, {0, 0, 0, 0}, 1, {}},
        {"at the circle's edge towards the spot", -1.0f, {-10.0f, 0, 0, 1}, {1.0f, 0, 0, 0}, 0, {-9.15f, 0, 0, 1}},
        {"to the half-way line, end flag clear", -1.0f, {-0.5f, 0, 20.0f, 1}, {1.0f, 0, 0, 0}, 0, {-0.1f, 0, 20.0f, 1}},
        {"to the half-way line, end flag set", 1.0f, {0.5f, 0, -20.0f, 1}, {-1.0f, 0, 0, 0}, 0, {0.1f, 0, -20.0f, 1}},
        {"sliding along the line", -1.0f, {-0.5f, 0, 20.0f, 1}, {0.7071f, 0, 0.7071f, 0}, 0, {-0.1f, 0, 20.7071f, 1}},
        {"inside the circle: out to its edge", -1.0f, {-3.0f, 0, -4.0f, 1}, {0.6f, 0, 0, 0}, 0,
         {-3.0f * r / 5.0f, 0, -4.0f * r / 5.0f, 1}},
    };
    for (const Case& c : cases) {
        // The filter rewrites the direction in place, so it gets a copy and the table stays
        // intact.
        Vec4 d = c.stick;
        // No real length is negative, so finding -1 afterwards proves that a free movement left it
        // unwritten.
        float length = -1.0f;
        const int free = TrKickOff::FilterStickMovement(c.position, d, &length, r, c.endSign);
        EXPECT_EQ(free, c.free) << c.what;
        // Checked for free movements as well: a zero stick has no direction, and normalising it
        // would give NaN.
        EXPECT_FALSE(std::isnan(d.x) || std::isnan(d.z)) << c.what;
        if (free == 0) {
            // Only the end point counts; how it is split between direction and length is left to
            // the filter. Sliding along the line, x stops at -0.1 while z still gains its full
            // 0.7071.
            EXPECT_NEAR(c.position.x + d.x * length, c.reached.x, 1e-3f) << c.what;
            EXPECT_NEAR(c.position.z + d.z * length, c.reached.z, 1e-3f) << c.what;
        } else {
            EXPECT_EQ(length, -1.0f) << c.what;
        }
    }
}

// The start of a match between the test sheet's teams, into its kick-off.
class KickOffWorld : public aiworld::WorldTest {
protected:
    // The base set-up must come first, as it provides the game; two frames then bring it to the
    // kick-off state. A failed assertion here keeps the test body from running, so the tests can
    // use role without checking its class again.
    void SetUp() override
    {
        WorldTest::SetUp();
        Step(2);
        ASSERT_EQ(game->GetGameStateId(), GSKICKOFF);
        kicking = game->teams[game->kickOffTeam];
        other = kicking->GetOpponents();
        role = static_cast<TrKickOff*>(kicking->GetNewestTeamRole());
        ASSERT_EQ(role->GetClassId(), TRKICKOFF);
    }
    AiTeam* kicking = nullptr;
    AiTeam* other = nullptr;
    TrKickOff* role = nullptr;
};

TEST_F(KickOffWorld, TakerAndReceiverBesideTheBallEverybodyElseInPlace)
{
    // The expected places turn with the end the team defends: changing the sign of s mirrors both
    // x and z through the centre spot.
    const float s = kicking->GetEndSign();
    AiPlayer* taker = role->taker;
    AiPlayer* receiver = role->receiver;
    ASSERT_NE(taker, nullptr);
    ASSERT_NE(receiver, nullptr);
    // Third 2 is the attack, the line that the last test empties to force another choice.
    EXPECT_EQ(taker->formation->GetSheetThird(), 2);
    EXPECT_EQ(receiver->formation->GetSheetThird(), 2);
    EXPECT_EQ(taker->GetRoleId(), PRKICKOFFTAKER);
    EXPECT_EQ(receiver->GetRoleId(), PRKICKOFFRECEIVER);
    EXPECT_NEAR(taker->position.z, 0.55f * s, 1e-3f);
    EXPECT_NEAR(receiver->position.x, 0.5f * s, 1e-3f);
    EXPECT_NEAR(receiver->position.z, -1.5f * s, 1e-3f);
    for (AiTeam* team : game->teams) {
        for (AiPlayer* p : team->players) {
            if (p != taker && p != receiver) {
                // Keepers too: no keeper role at a kick-off.
                EXPECT_EQ(p->GetRoleId(), PRKICKOFF) << p->GetId();
            }
        }
    }
    const TrKickOff* otherRole = static_cast<const TrKickOff*>(other->GetNewestTeamRole());
    ASSERT_EQ(otherRole->GetClassId(), TRKICKOFF);
    // Both teams run the same role class; the side that does not kick off is known by having
    // neither taker nor receiver.
    EXPECT_EQ(otherRole->taker, nullptr);
    EXPECT_EQ(otherRole->receiver, nullptr);
    EXPECT_EQ(kicking->possessionMode, 0);
    EXPECT_EQ(other->possessionMode, 1);
    EXPECT_EQ(game->lastRestartTeam, kicking->index);
}

TEST_F(KickOffWorld, TheComputerTakerPassesASecondAfterHisRoleBeganAndPlayGoesOn)
{
    AiPlayer* taker = role->taker;
    ASSERT_NE(taker, nullptr);
    // Kept to show that the same role object starts the kick: a new one would count its active
    // time afresh.
    const AiPlayerRole* takerRole = taker->role;
    // The phase runs from -1, nobody ready, through 0, a human taker ready, to 1, the kick
    // committed.
    EXPECT_EQ(role->phase, -1);
    int frames = 0;
    for (; frames < 100 && taker->action == nullptr; ++frames) {
        Step();
    }
    ASSERT_NE(taker->action, nullptr);
    EXPECT_EQ(taker->action->GetClassId(), PAKICKOFFPASS);
    ASSERT_EQ(taker->role, takerRole);
    // The tolerance is just over one 0.02 s frame, since the kick can only start on a frame
    // boundary.
    EXPECT_NEAR(takerRole->GetTimeActive(), PrKickOffTaker::kComputerDelay, 0.021f);
    // Both sides' roles share the phase: the kick committed.
    EXPECT_EQ(role->phase, 1);
    EXPECT_EQ(static_cast<const TrSetPiece*>(other->GetNewestTeamRole())->phase, 1);
    // A second press of the key while the pass runs does nothing.
    static_cast<PrKickOffTaker*>(taker->role)->TakeKickOff();
    EXPECT_EQ(role->phase, 1);
    // The pass strikes the ball: normal play. The play list hears it as
    // the kick-off pass (play code 9), on which the fans start to sing.
    testsupport::EventTap<PlayEventRecord> plays(gEventManager.m_KickEvents);
    // The tap was opened after the pass began but before it met the ball, so the single record
    // expected below belongs to the strike.
    ASSERT_GE(StepUntilState(GSNORMALPLAY, 60), 0);
    EXPECT_EQ(game->GetBallNewestTouch()->owner, taker);
    ASSERT_EQ(plays.heard.size(), 1u);
    EXPECT_EQ(plays.heard[0].code, 9);
    EXPECT_EQ(plays.heard[0].side, kicking->index);
    EXPECT_EQ(plays.heard[0].player, taker->GetDatabaseId());
    // Without the chase, who wins the pass does not change the roles again.
    BallChase::Destroy();
    Step(20);
    for (AiTeam* team : game->teams) {
        // The kick-off role has left both chains: one role remains, and the kick-off is remembered
        // as the previous one.
        EXPECT_EQ(team->roleChain.GetCount(), 1);
        EXPECT_EQ(team->lastTeamRoleId, TRKICKOFF);
    }
}

// Another player's touch of the ball.
class OtherTouch : public PaOneTime {
public:
    // The class is set to a shot so that the touch cannot be taken for a kick-off pass.
    explicit OtherTouch(AiCharacter* owner) : PaOneTime(owner) { SetClass(AiClassId::PASHOT); }
};

TEST_F(KickOffWorld, ABallSomeoneElsePlaysFirstIsNotStruckByTheKickOffPass)
{
    AiPlayer* taker = role->taker;
    for (int i = 0; i < 100 && taker->action == nullptr; ++i) {
        Step();
    }
    ASSERT_NE(taker->action, nullptr);
    ASSERT_EQ(taker->action->GetClassId(), PAKICKOFFPASS);
    // A team-mate plays the ball away before the taker's kick meets it.
    AiPlayer* mate = kicking->players[9] != taker ? kicking->players[9] : kicking->players[8];
    BallLaunch launch;
    game->ball->body.MakeLaunch(launch, Vec4{0.0f, 0.0f, 10.0f, 0.0f});
    auto* touch = new OtherTouch(mate);
    // The test holds its own reference across Launch and gives it back afterwards; touch must not
    // be used after Release.
    touch->AddRef();
    game->ball->Launch(touch, launch);
    touch->Release();
    // Runs until the taker's pass is over, at most 60 frames, so that a late strike would show in
    // the checks below.
    for (int i = 0; i < 60 && taker->action != nullptr; ++i) {
        Step();
    }
    // His pass ended without a strike: the newest touch is still the mate's.
    ASSERT_NE(game->GetBallNewestTouch(), nullptr);
    EXPECT_EQ(game->GetBallNewestTouch()->owner, mate);
    EXPECT_EQ(game->GetBallLastToucher(), mate);
}

// A committed phase alone does not end the kick-off: as long as the ball has no touch the state
// stays, and the taker starts a new pass.
TEST_F(KickOffWorld, APassThatEndsWithoutStrikingTheBallIsPlayedAgain)
{
    AiPlayer* taker = role->taker;
    for (int i = 0; i < 100 && taker->action == nullptr; ++i) {
        Step();
    }
    ASSERT_NE(taker->action, nullptr);
    ASSERT_EQ(role->phase, 1);
    // Cuts the pass off before it meets the ball, with the phase already at 1.
    taker->EndAction();
    Step();
    EXPECT_EQ(game->GetGameStateId(), GSKICKOFF);
    EXPECT_EQ(game->GetBallNewestTouch(), nullptr);
    // The new pass is there on the second frame, without another full second of waiting.
    Step();
    ASSERT_NE(taker->action, nullptr);
    EXPECT_EQ(taker->action->GetClassId(), PAKICKOFFPASS);
    EXPECT_EQ(role->phase, 1);
    EXPECT_GE(StepUntilState(GSNORMALPLAY, 60), 0);
}

// A key press as the input events hand it over.
class KeyPress : public InputTrigger {
public:
    KeyPress() : InputTrigger(kButton) {}
    // Reports a press whatever the pad state holds.
    int Evaluate(const PadInputState&) override { return 1; }
    // No copy is needed, since the tests hand the key straight to the role's handlers.
    InputTrigger* Clone() const override { return nullptr; }
};

// The handlers are called directly and no frame is stepped, so the computer's delayed kick cannot
// interfere. The order matters: the key works only after UpdateControlled has made the taker
// ready.
TEST_F(KickOffWorld, AHumanTakerIsReadyAtOnceAndOnlyTheKickOffKeyPlaysTheBall)
{
    AiPlayer* taker = role->taker;
    auto* human = static_cast<PrKickOffTaker*>(taker->role);
    ASSERT_EQ(human->GetClassId(), PRKICKOFFTAKER);
    const KeyPress key;
    // Not ready: the key does nothing yet.
    EXPECT_EQ(human->OnKickOffKey(key), 0);
    // Ready at the first controlled frame, with no wait, but no kick.
    EXPECT_EQ(human->UpdateControlled(), 1);
    EXPECT_EQ(human->ready, 1);
    // Phase 0 lies between waiting and committed: the taker may kick, but no pass exists yet.
    EXPECT_EQ(role->phase, 0);
    EXPECT_EQ(taker->action, nullptr);
    // The pass-icon keys are swallowed.
    EXPECT_EQ(human->OnIgnoredKey(key), 0);
    EXPECT_EQ(taker->action, nullptr);
    EXPECT_EQ(role->phase, 0);
    EXPECT_EQ(human->OnKickOffKey(key), 1);
    ASSERT_NE(taker->action, nullptr);
    EXPECT_EQ(taker->action->GetClassId(), PAKICKOFFPASS);
    EXPECT_EQ(role->phase, 1);
}

TEST_F(KickOffWorld, AHumanTakerLeftAloneKicksOffByHimself)
{
    auto* human = static_cast<PrKickOffTaker*>(role->taker->role);
    // Makes him ready first, so that the later calls test nothing but the wait.
    human->UpdateControlled();
    // Without a pad on him the wait is 5 s; nothing happens before.
    const float start = human->startTime;
    // The clock is set relative to his own start, 0.1 s before the limit and then 0.1 s after it,
    // so the kick must fall between the two.
    SetMatchTime(start + PrKickOffTaker::kUnpaddedDelay - 0.1f);
    human->UpdateControlled();
    EXPECT_EQ(role->taker->action, nullptr);
    SetMatchTime(start + PrKickOffTaker::kUnpaddedDelay + 0.1f);
    human->UpdateControlled();
    ASSERT_NE(role->taker->action, nullptr);
    EXPECT_EQ(role->phase, 1);
}

TEST_F(KickOffWorld, TheTakerWaitsForAScreenWipeToEnd)
{
    WipesDouble wipes;
    wipes.busy = true;
    // 80 frames are 1.6 s, longer than the computer's delay, so only the wipe can be holding him
    // back.
    Step(80);
    EXPECT_EQ(role->phase, -1);
    EXPECT_EQ(role->taker->action, nullptr);
    wipes.busy = false;
    // One frame is enough: the delay kept running during the wipe and does not start again.
    Step();
    EXPECT_EQ(role->phase, 1);
    EXPECT_NE(role->taker->action, nullptr);
}

TEST_F(KickOffWorld, WithoutTwoAttackersTheNearestToTheGoalElseAnyoneOnThePitch)
{
    // A reference to the team's real attack line: emptying it leaves ChooseKickOffPlayers without
    // two attackers.
    FormationLine& line = TeamTactics::Of(kicking)->thirds[2].line;
    for (AiPlayer*& p : line.players) {
        p = nullptr;
    }
    // The two whose formation targets lie nearest the attacked goal's
    // centre, the nearer taking; never the keeper, never the injured.
    const float goalX = -kicking->GetEndSign() * 0.5f * Pitch::Instance()->length;
    auto distance = [&](const AiPlayer* p) {
        // Measured from the formation target, not from where the player happens to stand.
        const Vec4 t = p->formation->GetTarget();
        return std::hypot(t.x - goalX, t.z);
    };
    AiPlayer* nearest = nullptr;
    for (AiPlayer* p : kicking->players) {
        if (p->IsKeeper() == 0 && (nearest == nullptr || distance(p) < distance(nearest))) {
            nearest = p;
        }
    }
    ASSERT_NE(nearest, nullptr);
    // The man who would otherwise take the kick is ruled out, so the choice has to pass over him.
    nearest->status |= AiCharacter::Injured;
    role->ChooseKickOffPlayers();
    ASSERT_NE(role->taker, nullptr);
    ASSERT_NE(role->receiver, nullptr);
    EXPECT_NE(role->taker, nearest);
    EXPECT_NE(role->receiver, nearest);
    EXPECT_LE(distance(role->taker), distance(role->receiver));
    for (AiPlayer* p : kicking->players) {
        if (p != nearest && p != role->taker && p != role->receiver && p->IsKeeper() == 0) {
            // Nobody else eligible may be nearer than the receiver, which shows that the two are
            // the nearest pair.
            EXPECT_GE(distance(p), distance(role->receiver)) << p->GetId();
        }
    }
    // Everybody injured or sent off but the keeper and two injured men: the
    // injured take it rather than nobody.
    AiPlayer* first = nullptr;
    AiPlayer* second = nullptr;
    for (AiPlayer* p : kicking->players) {
        // The keeper stays fit and on the pitch, yet must not be chosen even in this last resort.
        if (p->IsKeeper() != 0) continue;
        if (first == nullptr) {
            first = p;
            p->status |= AiCharacter::Injured;
        } else if (second == nullptr) {
            second = p;
            p->status |= AiCharacter::Injured;
        } else {
            // Marks him as sent off, which rules him out where an injury no longer does.
            p->discipline = 2;
        }
    }
    role->ChooseKickOffPlayers();
    // The two are expected in the order of the player list, whichever has the nearer target.
    EXPECT_EQ(role->taker, first);
    EXPECT_EQ(role->receiver, second);
    for (AiPlayer* p : kicking->players) {
        p->status &= ~AiCharacter::Injured;
        p->discipline = -1;
    }
}

}  // namespace
