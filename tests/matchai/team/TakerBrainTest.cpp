// The restart taker's brain (its evaluation schedule, reach, readiness), the
// human team's brain and the pass target search, on the demo disc's world.
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/MatchClock.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/onball/HumanTeamBallUserBrain.h"
#include "matchai/onball/PaGroundPass.h"
#include "matchai/onball/SetPieceTakerBrain.h"
#include "matchai/team/setpieces/PassTargetSearch.h"

#include "matchai/onball/FixedOptionFixture.h"
#include "matchai/team/OpenPlayFixture.h"

#include <cmath>
#include <memory>

namespace {

using ballusertest::FixedOption;

// Stateless deleter that frees a brain through the type named in the template, so one unique_ptr
// form serves both the taker's brain and the human team's brain.
template <class Brain>
struct Deleter {
    void operator()(Brain* b) const { delete b; }
};
using TakerPtr = std::unique_ptr<SetPieceTakerBrain, Deleter<SetPieceTakerBrain>>;

// Positions are given along the attack of the user's side, so a test reads the same whichever end
// his team defends. The user is player 6 of team 0, at the centre of the pitch and facing the goal
// he attacks. A test moves in just the players it needs.
class TakerBrains : public openplaytest::DemoTeamsWorld {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the next line already reads the teams from
        // game.
        openplaytest::DemoTeamsWorld::SetUp();
        team = game->teams[0];
        user = team->players[6];
        // Everybody out of the way, far behind the user's own goal line.
        for (AiTeam* t : game->teams) {
            for (int i = 0; i < t->players.size(); ++i) {
                // Players stand 3 m apart, and the other side is shifted by 1.5 m so that
                // opponents do not share a spot with the user's team: index 0 gives z = -30 for
                // one side and -28.5 for the other.
                Place(t->players[i], -50.0f, -30.0f + 3.0f * static_cast<float>(i) + (t == team ? 0.0f : 1.5f));
            }
        }
        // The loop above has parked the user as well, so he is brought back after it.
        Place(user, 0.0f, 0.0f);
        user->facing = Forward(1.0f, 0.0f);
        // Forward returns a point with w = 1, while a facing is a direction and needs w = 0.
        user->facing.w = 0.0f;
    }
    // x along the attack of the user's side.
    Vec4 Forward(float x, float z) const
    {
        // The end sign is the side of the team's own goal, so the attack runs the opposite way.
        // Both axes are flipped together: with an end sign of 1, (10, 5) becomes (-10, -5), a half
        // turn and not a mirror image.
        const float s = -team->GetEndSign();
        return Vec4{x * s, 0.0f, z * s, 1.0f};
    }
    // Target and velocity are reset along with the position, so that no earlier run is left to
    // carry the player away from the spot.
    void Place(AiPlayer* p, float x, float z)
    {
        aiworld::Teleport(p, Forward(x, z));
        p->target = p->position;
        p->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    // The attacked goal is the one at the other end: end 0 gives goals[1], end 1 gives goals[0].
    float AttackedGoalLineX() const { return Pitch::Instance()->goals[1 - (team->end & 1)].goalLineX; }
    // The brain's memory sees the team-mate where he stands.
    static void Remember(BallUserBrain& brain, int mate)
    {
        const AiPlayer* p = brain.team->players[mate];
        brain.mentalMap.Remember(mate, brain.teamIndex, p->position, Vec4{}, 1.0f, 0.0f);
    }

    AiTeam* team = nullptr;
    AiPlayer* user = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- schedule

TEST_F(TakerBrains, TheFirstTurnRunsTheContinuationAndOnlyOnce)
{
    TakerPtr brain(new SetPieceTakerBrain(user));
    brain->firstTurn = 1;
    // Whatever is overdue, inside the zone or not.
    const int counters[][6] = {{0, 0, 0, 0, 0, 0}, {1073741823, 1073741823, 0, 1073741823, 1073741823, 1073741823},
                               {5, 5, 5, 5, 5, 5}};
    for (const auto& c : counters) {
        // The flag is set once, before the loop, and all three rows still expect the continuation:
        // choosing does not use up the first turn, running the evaluation does.
        std::copy(c, c + 6, brain->turnsSince);
        EXPECT_EQ(brain->ChooseEvaluation(), SetPieceTakerBrain::kContinue);
    }
    brain->RunEvaluation(SetPieceTakerBrain::kContinue);
    EXPECT_EQ(brain->firstTurn, 0);
    // With six equal counters the continuation has no lead in waiting time, so it could come out
    // first here just because of the flag.
    std::fill(brain->turnsSince, brain->turnsSince + 6, 1073741823);
    EXPECT_NE(brain->ChooseEvaluation(), SetPieceTakerBrain::kContinue);
}

TEST_F(TakerBrains, WithoutBrainSpeedNeitherIdleNorRefreshTurnsAreDue)
{
    TakerPtr brain(new SetPieceTakerBrain(user));
    brain->firstTurn = 0;
    // The whole loop below rests on this user having a brain speed of exactly zero.
    ASSERT_EQ(brain->speedSkill, 0.0f);
    for (int idle : {0, 1, 3, 100, 1073741823}) {
        for (int others : {0, 1, 2, 4, 10, 1073741823}) {
            std::fill(brain->turnsSince, brain->turnsSince + 6, others);
            brain->turnsSince[SetPieceTakerBrain::kIdle] = idle;
            // Refresh is kept hugely overdue in all the combinations, so its absence cannot be put
            // down to too few turns having passed.
            brain->turnsSince[SetPieceTakerBrain::kRefresh] = 1073741823;
            const int kind = brain->ChooseEvaluation();
            EXPECT_NE(kind, SetPieceTakerBrain::kIdle) << idle << " " << others;
            EXPECT_NE(kind, SetPieceTakerBrain::kRefresh) << idle << " " << others;
        }
    }
    // A full brain speed makes only idle turns once the rest have run.
    brain->speedSkill = 1.0f;
    // Zeroing the other counters leaves nothing else due, and two turns without an idle one are
    // then enough at full speed.
    std::fill(brain->turnsSince, brain->turnsSince + 6, 0);
    brain->turnsSince[SetPieceTakerBrain::kIdle] = 2;
    EXPECT_EQ(brain->ChooseEvaluation(), SetPieceTakerBrain::kIdle);
}

TEST_F(TakerBrains, OutsideTheZoneTheClearanceComesFirstThenTheContinuationThenThinking)
{
    TakerPtr brain(new SetPieceTakerBrain(user));
    brain->firstTurn = 0;
    // Clearing the cache flags makes the zone be worked out for where the user stands now, instead
    // of being answered from an earlier position.
    user->cacheFlags = 0;
    ASSERT_EQ(user->GetCachedZoneFlag(), 0);
    // f = 0.9 / 1.33: the clearance is due after 5 turns (0.33 f x 5 > 1),
    // the continuation after 11, thinking after 2.
    struct Row {
        // Turns since each kind last ran, followed by the kind expected. With f about 0.677 the
        // clearance scores 0.223 a turn: 5 turns give 1.12 and are due, 4 give 0.89 and are not,
        // which is why the later rows hold it at 4. The last row shows that thinking is also the
        // fallback.
        int clearance, continuation, think, expected;
    } rows[] = {
        {5, 0, 0, SetPieceTakerBrain::kClearance},
        {4, 11, 0, SetPieceTakerBrain::kContinue},
        {4, 10, 2, SetPieceTakerBrain::kThink},
        {4, 10, 1, SetPieceTakerBrain::kThink},  // nothing due
    };
    for (const Row& r : rows) {
        std::fill(brain->turnsSince, brain->turnsSince + 6, 0);
        brain->turnsSince[SetPieceTakerBrain::kClearance] = r.clearance;
        brain->turnsSince[SetPieceTakerBrain::kContinue] = r.continuation;
        brain->turnsSince[SetPieceTakerBrain::kThink] = r.think;
        EXPECT_EQ(brain->ChooseEvaluation(), r.expected) << r.clearance << " " << r.continuation << " " << r.think;
    }
}

// ---------------------------------------------------------------- reach

TEST_F(TakerBrains, TheReachGrowsFromTenMetresNearTheGoalToThirtyFarOut)
{
    // Pairs of distance to the goal and reach. Between 15 m and 60 m the reach rises in a straight
    // line by 20 m over 45 m, and it is flat on both sides: 20 m gives 10 + 5 x 20 / 45 = 12.2222,
    // and 37.5 m, the midpoint, gives 20.
    const float rows[][2] = {{0.0f, 10.0f}, {15.0f, 10.0f}, {20.0f, 12.2222f}, {37.5f, 20.0f}, {60.0f, 30.0f},
                             {90.0f, 30.0f}};
    for (const auto& r : rows) {
        EXPECT_NEAR(SetPieceTakerBrain::ReachAt(r[0]), r[1], 1e-3f) << r[0];
    }
}

TEST_F(TakerBrains, TwentyMetresOutAMateThirteenBehindIsDroppedOneTwelveBehindStays)
{
    const float line = AttackedGoalLineX();
    const float s = line > 0.0f ? 1.0f : -1.0f;
    // The user has to be moved before the mates, whose places are measured from his x.
    aiworld::Teleport(user, Vec4{line - s * 20.0f, 0.0f, 5.0f, 1.0f});
    AiPlayer* far = team->players[3];
    AiPlayer* near = team->players[4];
    AiPlayer* injured = team->players[5];
    aiworld::Teleport(far, Vec4{user->position.x - s * 13.0f, 0.0f, 0.0f, 1.0f});
    // He is 12 m behind in x and 5 m across, so 13 m away in a straight line, which is more than
    // the reach of 12.22 m. That he stays shows the reach is compared along the pitch, not as a
    // full distance.
    aiworld::Teleport(near, Vec4{user->position.x - s * 12.0f, 0.0f, 10.0f, 1.0f});
    // Level with the user and well within reach, so the injury alone can rule him out.
    aiworld::Teleport(injured, Vec4{user->position.x, 0.0f, -5.0f, 1.0f});
    TakerPtr brain(new SetPieceTakerBrain(user));
    EXPECT_NEAR(brain->Reach(), 12.2222f, 1e-3f);
    for (int mate : {3, 4}) {
        Remember(*brain, mate);
        brain->roughPassOptions[mate] = new FixedOption(brain.get(), BallUserOptionKind::kRoughPass, mate, 0.5f);
        brain->roughPassTimes[mate] = AiNow();
    }
    // The mate about to be dropped is also made the current pass target, to check that pruning
    // does not leave the brain aiming at him.
    brain->passTarget = far;
    brain->passTargetSet = 1;
    injured->status |= AiCharacter::Injured;
    ASSERT_TRUE(injured->IsInjured());
    brain->PruneTeamMates();
    injured->status &= ~AiCharacter::Injured;
    // Dropping a mate has to clear all his traces together: availability, the planned option, its
    // time and the pass target.
    EXPECT_EQ(brain->available[3], 0);
    EXPECT_EQ(brain->roughPassOptions[3], nullptr);
    EXPECT_EQ(brain->roughPassTimes[3], BallUserBrain::kUnset);
    EXPECT_EQ(brain->passTarget, nullptr);
    EXPECT_EQ(brain->available[4], 1);
    EXPECT_NE(brain->roughPassOptions[4], nullptr);
    EXPECT_EQ(brain->available[5], 0);
}

// ---------------------------------------------------------------- readiness

TEST_F(TakerBrains, ReadyWithFourOfFiveMatesRatedNotWithThree)
{
    TakerPtr brain(new SetPieceTakerBrain(user));
    const int mates[] = {2, 3, 4, 5, 7};
    // Availability is wiped first so that the share of rated mates is counted over exactly the
    // five set up below. Index 6 is missing from the list because that is the user himself.
    for (int i = 0; i < BallUserBrain::kMates; ++i) {
        brain->available[i] = 0;
    }
    for (int k = 0; k < 5; ++k) {
        const int mate = mates[k];
        Place(team->players[mate], 10.0f + 2.0f * k, -10.0f + 5.0f * k);
        Remember(*brain, mate);
        brain->available[mate] = 1;
        brain->roughPassOptions[mate] = new FixedOption(brain.get(), BallUserOptionKind::kRoughPass, mate, 0.3f);
    }
    // Neither the cross nor the clearance has been weighed yet.
    EXPECT_FALSE(brain->IsReady());
    // A count of zero stands for a clearance weighed just now, which lifts the block seen in the
    // previous check.
    brain->turnsSince[SetPieceTakerBrain::kClearance] = 0;
    struct Row {
        int rated;
        bool ready;
    } rows[] = {{0, false}, {3, false}, {4, true}, {5, true}};
    // Three of five is a share of 0.6 and four is 0.8, so the rows bracket the threshold. The old
    // candidates are destroyed before each row, since the slots hold raw pointers that would
    // otherwise be overwritten.
    for (const Row& r : rows) {
        for (int k = 0; k < 5; ++k) {
            brain->DestroyOption(brain->groundPassCandidates[mates[k]]);
            if (k < r.rated) {
                brain->groundPassCandidates[mates[k]] =
                    new FixedOption(brain.get(), BallUserOptionKind::kGroundPass, mates[k], 0.2f + 0.1f * k);
            }
        }
        EXPECT_EQ(brain->IsReady(), r.ready) << r.rated << " of 5 rated";
    }
    // Near the goal a chosen option is enough.
    for (int k = 0; k < 5; ++k) {
        brain->DestroyOption(brain->groundPassCandidates[mates[k]]);
    }
    // One rated mate of five is far below the share needed, so at the centre the brain is not
    // ready even with an option chosen. Moving the user to 15 m from the goal line is the one
    // change before the answer flips.
    brain->groundPassCandidates[mates[0]] = new FixedOption(brain.get(), BallUserOptionKind::kGroundPass, mates[0], 0.4f);
    brain->ChooseBestOption();
    ASSERT_EQ(brain->chosenOption, brain->groundPassCandidates[mates[0]]);
    EXPECT_FALSE(brain->IsReady());
    const float line = AttackedGoalLineX();
    aiworld::Teleport(user, Vec4{line - (line > 0.0f ? 15.0f : -15.0f), 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(brain->IsReady());
}

TEST_F(TakerBrains, TheTargetIsProvisionalUntilTheBestPassHasHeldFiveTurns)
{
    TakerPtr brain(new SetPieceTakerBrain(user));
    for (int mate : {3, 4}) {
        Place(team->players[mate], 15.0f, mate == 3 ? -5.0f : 5.0f);
        Remember(*brain, mate);
    }
    // A mate with no planning time counts as the one planned longest ago, so 4 comes before 3 as
    // the provisional target.
    brain->roughPassTimes[3] = AiNow();  // 4 was never planned
    brain->groundPassCandidates[3] = new FixedOption(brain.get(), BallUserOptionKind::kGroundPass, 3, 0.8f);
    brain->ChooseBestOption();
    ASSERT_EQ(brain->bestPassMate, 3);
    // The option is fresh: the target is the team-mate planned longest ago.
    brain->turnCount = 1000;
    for (int turn = 1; turn <= 5; ++turn) {
        ASSERT_TRUE(brain->ChooseTarget());
        EXPECT_EQ(brain->targetMate, 4) << turn;
        EXPECT_EQ(brain->m_TargetTries, turn);
        brain->ChooseBestOption();  // the same best pass keeps the count
    }
    // The sixth call: five provisional turns have been counted, so the best pass becomes the
    // target and the count starts again from zero.
    ASSERT_TRUE(brain->ChooseTarget());
    EXPECT_EQ(brain->targetMate, 3);
    EXPECT_EQ(brain->m_TargetTries, 0);
}

TEST_F(TakerBrains, TheAttackingZoneLeavesNoClearance)
{
    TakerPtr brain(new SetPieceTakerBrain(user));
    brain->EvaluateClearance();
    ASSERT_NE(brain->clearanceOption, nullptr);
    brain->PruneTeamMates();
    EXPECT_NE(brain->clearanceOption, nullptr);
    Place(user, 30.0f, 0.0f);  // in the attacking third
    // Without this the zone flag could still be the one cached at the centre, and pruning would
    // keep the clearance.
    user->cacheFlags = 0;
    ASSERT_EQ(user->GetCachedZoneFlag(), 1);
    brain->PruneTeamMates();
    EXPECT_EQ(brain->clearanceOption, nullptr);
}

// ---------------------------------------------------------------- human team

TEST_F(TakerBrains, AForgottenMateLeavesTheHumanTeamsBrainWhole)
{
    std::unique_ptr<HumanTeamBallUserBrain, Deleter<HumanTeamBallUserBrain>> brain(new HumanTeamBallUserBrain(user));
    Place(team->players[3], 10.0f, 0.0f);
    Remember(*brain, 3);
    brain->roughPassOptions[3] = new FixedOption(brain.get(), BallUserOptionKind::kRoughPass, 3, 0.5f);
    brain->roughPassTimes[3] = AiNow();
    brain->SetPassTarget(team->players[3], 0.5f);
    ASSERT_NE(brain->forgotTeamMate, nullptr);
    // The callback is called directly through its pointer, so the test does not depend on when the
    // memory would drop the mate by itself.
    brain->forgotTeamMate(brain.get(), 3);
    EXPECT_EQ(brain->roughPassOptions[3], nullptr);
    EXPECT_EQ(brain->roughPassTimes[3], BallUserBrain::kUnset);
    EXPECT_EQ(brain->passTarget, nullptr);
    EXPECT_EQ(brain->passTargetSet, 0);
}

// ---------------------------------------------------------------- pass target search

TEST_F(TakerBrains, TheSearchTakesTheMateAlongTheDirectionTheKeeperLast)
{
    AiPlayer* keeper = team->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    AiPlayer* ahead = team->players[9];
    AiPlayer* wide = team->players[8];
    Place(ahead, 18.0f, 1.0f);
    Place(wide, 10.0f, 12.0f);  // 50 degrees off
    const Vec4 along = Forward(1.0f, 0.0f);
    {
        SCOPED_TRACE("the mate along the direction");
        PassTargetSearch search(nullptr, user, along, nullptr);
        EXPECT_EQ(search.Search(), ahead);
        EXPECT_EQ(search.receiverIndex, 9);
        EXPECT_NEAR(search.target.x, ahead->position.x, 1e-4f);
    }
    {
        SCOPED_TRACE("the keeper only when nobody else is in the windows");
        // The keeper is nearer than the other mate, 8 m against 18 m, and about as close to the
        // direction, so he loses for being the keeper and not for his place.
        Place(keeper, 8.0f, -0.5f);
        PassTargetSearch both(nullptr, user, along, nullptr);
        EXPECT_EQ(both.Search(), ahead);
        Place(ahead, -40.0f, 20.0f);
        // A fresh search is built after each move, as players' data may already be read in the
        // constructor; the injury case below relies on that.
        PassTargetSearch alone(nullptr, user, along, nullptr);
        EXPECT_EQ(alone.Search(), keeper);
    }
    {
        SCOPED_TRACE("nobody along the direction: the target stays unset");
        PassTargetSearch none(nullptr, user, Forward(0.0f, -1.0f), nullptr);
        EXPECT_EQ(none.Search(), nullptr);
        EXPECT_EQ(none.receiverIndex, -1);
        EXPECT_EQ(none.target.x, PassTargetSearch::kUnsetTarget);
    }
    {
        SCOPED_TRACE("an injured mate is no receiver");
        Place(keeper, -50.0f, 0.0f);
        Place(ahead, 18.0f, 1.0f);
        ahead->status |= AiCharacter::Injured;
        PassTargetSearch search(nullptr, user, along, nullptr);
        // The injury is lifted before Search runs, so the expected null holds only if the
        // constructor has already ruled him out.
        ahead->status &= ~AiCharacter::Injured;
        EXPECT_EQ(search.Search(), nullptr);
    }
}

TEST_F(TakerBrains, AThroughPassSeesANarrowerLaneTheFurtherItTurnsFromHisFacing)
{
    auto* pass = new PaThroughGroundPass(user);
    pass->AddRef();
    // The expected values below are built from this ability, limited to 0 to 1, so the test holds
    // whatever the player's rating is.
    const float v = std::clamp(user->abilities->Get(8), 0.0f, 1.0f);
    // Facing +x: the direction's angle from it, clamped to [90, 180] degrees.
    struct Row {
        // The lateral radius is 0.1 + v x share x 26.9, where the share is (180 - angle) / 90 with
        // the angle taken as at least 90. Straight ahead and square both give a share of 1, 135
        // degrees gives 0.5 and straight back gives 0. With v = 1 that is 27 m, 13.55 m and 0.1 m.
        float x, z, lateral;
    } rows[] = {
        {1.0f, 0.0f, 0.1f + v * 26.9f},
        {0.0f, 1.0f, 0.1f + v * 26.9f},
        {-1.0f, 1.0f, 0.1f + v * 0.5f * 26.9f},
        {-1.0f, 0.0f, 0.1f},
    };
    for (const Row& r : rows) {
        PassTargetSearch search(pass, user, Forward(r.x, r.z), nullptr);
        EXPECT_EQ(search.mode, 1);
        EXPECT_NEAR(search.lateralRadius, r.lateral, 1e-3f) << r.x << "," << r.z;
        EXPECT_NEAR(search.angleLimit, (13.0f + 10.0f * v) * 3.14159265f / 180.0f, 1e-4f);
        // The radii are kept squared: 49 is a near distance of 7 m and 729 a far distance of 27 m.
        EXPECT_NEAR(search.nearRadius2, 49.0f, 1e-3f);
        EXPECT_NEAR(search.farRadius2, 729.0f, 1e-2f);
    }
    // The test's own reference is given up only after the loop, because the searches in it were
    // built on this pass.
    pass->Release();
    // A mate nearer than the through pass's near distance is no receiver.
    Place(team->players[9], 5.0f, 0.0f);
    // The mate stands 5 m straight ahead, so the angle cannot exclude him; his squared distance of
    // 25 is below the near limit of 49.
    auto* through = new PaThroughGroundPass(user);
    through->AddRef();
    PassTargetSearch tooNear(through, user, Forward(1.0f, 0.0f), nullptr);
    EXPECT_EQ(tooNear.Search(), nullptr);
    through->Release();
}
