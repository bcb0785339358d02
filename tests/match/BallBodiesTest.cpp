// The characters' bodies as the ball meets them: the world gives the ball
// every player's and official's body, and a body returns the ball.
#include "match/AiBall.h"
#include "match/AiPlayer.h"
#include "match/IncidentList.h"
#include "match/BallLaunch.h"
#include "match/CharacterBallBody.h"
#include "matchai/onball/PaTackle.h"
#include "matchai/onball/RestartKicks.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using BallBodies = aiworld::WorldTest;

TEST_F(BallBodies, TheCapsulesContactTypeFollowsTheHeightAndIsNeverAnArm) {
    struct Row {
        float height;
        int type;
    };
    using B = CharacterBallBody::ContactType;
    for (const Row& r : {Row{0.1f, B::kLeftFoot}, Row{0.44f, B::kLeftFoot}, Row{0.6f, B::kLeftShin},
                         Row{1.2f, B::kTrunk}, Row{1.7f, B::kHead}, Row{2.5f, B::kHead}})
        EXPECT_EQ(AiCharacter::ContactTypeAtHeight(r.height), r.type) << r.height;
    for (float h = 0.0f; h < 2.0f; h += 0.05f) {
        const int code = AiCharacter::ContactCodeOf(AiCharacter::ContactTypeAtHeight(h));
        // Codes 1 and 9 are the ones the referee may judge a hand ball.
        EXPECT_TRUE(code != 1 && code != 9) << h;
    }
}

// A player standing at the origin facing +x, arms hanging at his sides.
void StandingJoints(Vec4 j[SkeletonJoints::kCount])
{
    using N = SkeletonJoints::Name;
    const auto at = [](float x, float y, float z) { return Vec4{x, y, z, 1.0f}; };
    j[N::kPelvis] = at(0.0f, 1.0f, 0.0f);
    j[N::kNeck] = at(0.0f, 1.5f, 0.0f);
    j[N::kHead] = at(0.0f, 1.62f, 0.0f);
    j[N::kLeftUpperArm] = at(0.0f, 1.45f, -0.22f);
    j[N::kLeftForearm] = at(0.0f, 1.15f, -0.26f);
    j[N::kLeftHand] = at(0.0f, 0.9f, -0.28f);
    j[N::kRightUpperArm] = at(0.0f, 1.45f, 0.22f);
    j[N::kRightForearm] = at(0.0f, 1.15f, 0.26f);
    j[N::kRightHand] = at(0.0f, 0.9f, 0.28f);
    j[N::kLeftThigh] = at(0.0f, 0.95f, -0.1f);
    j[N::kLeftCalf] = at(0.0f, 0.5f, -0.1f);
    j[N::kLeftAnkle] = at(0.0f, 0.1f, -0.1f);
    j[N::kLeftFoot] = at(0.15f, 0.05f, -0.1f);
    j[N::kRightThigh] = at(0.0f, 0.95f, 0.1f);
    j[N::kRightCalf] = at(0.0f, 0.5f, 0.1f);
    j[N::kRightAnkle] = at(0.0f, 0.1f, 0.1f);
    j[N::kRightFoot] = at(0.15f, 0.05f, 0.1f);
}

TEST(CharacterBallBody, TheBallMeetsTheLimbInItsPathWithThatLimbsContactType) {
    Vec4 joints[SkeletonJoints::kCount];
    StandingJoints(joints);
    ContactCapsule limbs[CharacterBallBody::kLimbCount];
    const int count = CharacterBallBody::BuildLimbs(joints, limbs);
    using B = CharacterBallBody::ContactType;
    struct Row {
        const char* what;
        Vec4 start;
        Vec4 move;
        int type;  // -1: meets nothing
    };
    const Row rows[] = {
        {"head on, at head height", {-2.0f, 1.68f, 0.0f, 1.0f}, {2.0f, 0.0f, 0.0f, 0.0f}, B::kHead},
        {"dropping onto the head", {0.0f, 2.6f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, B::kHead},
        {"at the chest", {-2.0f, 1.3f, 0.0f, 1.0f}, {2.0f, 0.0f, 0.0f, 0.0f}, B::kTrunk},
        {"from the side at the elbow", {0.0f, 1.2f, -2.0f, 1.0f}, {0.0f, 0.0f, 2.0f, 0.0f}, B::kUpperArm},
        {"past his side into the hand", {-2.0f, 0.9f, -0.4f, 1.0f}, {2.5f, 0.0f, 0.0f, 0.0f}, B::kHand},
        {"rolling at his left toes", {2.0f, 0.108f, -0.1f, 1.0f}, {-2.0f, 0.0f, 0.0f, 0.0f}, B::kLeftFoot},
        {"at his right shin", {-2.0f, 0.3f, 0.12f, 1.0f}, {2.0f, 0.0f, 0.0f, 0.0f}, B::kRightShin},
        {"wide of him", {-2.0f, 1.0f, 0.9f, 1.0f}, {4.0f, 0.0f, 0.0f, 0.0f}, -1},
        {"over his head", {-2.0f, 2.2f, 0.0f, 1.0f}, {4.0f, 0.0f, 0.0f, 0.0f}, -1},
        // At his boot already (a dribbler's ball) and rolling on, clear of
        // his other limbs: the boot does not strike it again.
        {"leaving his boot", {0.25f, 0.108f, -0.1f, 1.0f}, {0.5f, 0.0f, 0.0f, 0.0f}, -1},
    };
    for (const Row& r : rows) {
        CharacterBallBody::Hit hit;
        const bool met = CharacterBallBody::Sweep(limbs, count, r.start, r.move, 0.108f, hit);
        EXPECT_EQ(met ? hit.type : -1, r.type) << r.what;
        if (met) {
            // The normal points from the limb back towards the ball.
            EXPECT_LT(hit.normal.x * r.move.x + hit.normal.y * r.move.y + hit.normal.z * r.move.z, 0.0f) << r.what;
        }
    }
    // The arms' types are the hand-ball codes; the head's never.
    for (int type : {B::kUpperArm, B::kForearm, B::kHand})
        EXPECT_EQ(AiCharacter::ContactCodeOf(type), 1) << type;
    for (int type : {B::kNeck, B::kHead, B::kTrunk, B::kLeftFoot, B::kRightThigh})
        EXPECT_NE(AiCharacter::ContactCodeOf(type), 1) << type;
}

TEST_F(BallBodies, TheWorldGivesTheBallEveryBodyAndAPlayerReturnsTheBall) {
    // 22 players and 3 officials.
    EXPECT_EQ(game->ballBodyCount, 25);
    AiPlayer* player = game->teams[0]->players[5];
    player->position = Vec4{20.0f, 0.0f, 10.0f, 1.0f};
    player->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};

    BallCharacterBody* bodies[] = {player};
    BallTrajectory body(BallTrajectory::Scratch{});
    body.SetCharacterBodies(bodies, 1);
    BallLaunch launch;
    launch.m_Position = Vec4{12.0f, 1.0f, 10.0f, 1.0f};
    launch.m_Origin = launch.m_Position;
    launch.m_Velocity = Vec4{15.0f, 1.0f, 0.0f, 0.0f};
    launch.m_Kind = BallLaunch::kSimulate;
    body.StartFlight(launch);
    float furthest = 0.0f, slowest = 100.0f;
    for (int f = 0; f < 40; ++f) {
        body.AdvanceFrame();
        furthest = std::max(furthest, body.m_Position.x);
        slowest = std::min(slowest, body.m_Velocity.x);
    }
    // It came off the body and went back, never through him.
    EXPECT_LT(slowest, 0.0f);
    EXPECT_LT(furthest, 20.0f - AiCharacter::kBodyRadius);

    // A ball that starts inside a body (at a dribbler's feet) is not met.
    float t = 0.0f;
    Vec4 normal;
    int part = -1;
    Vec4 velocity;
    EXPECT_FALSE(player->SweepBall(Vec4{20.1f, 0.108f, 10.0f, 1.0f}, Vec4{0.5f, 0.0f, 0.0f, 0.0f}, 0.108f, t, normal,
                                   part, velocity));
    EXPECT_TRUE(player->SweepBall(Vec4{18.0f, 0.5f, 10.0f, 1.0f}, Vec4{2.0f, 0.0f, 0.0f, 0.0f}, 0.108f, t, normal, part,
                                  velocity));
    EXPECT_EQ(part, 2);
    EXPECT_LT(normal.x, 0.0f);
}

// A ball come to rest against a standing player's feet is no touch: struck
// on the spot every frame it would never move again, and each touch would
// call off the chase for it.
TEST_F(BallBodies, ABallRestingAgainstAStandingPlayerIsNotStruckButOneRollingAtHimIs) {
    AiPlayer* player = game->teams[0]->players[5];
    player->position = Vec4{20.0f, 0.0f, 10.0f, 1.0f};
    player->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    BallCharacterBody* bodies[] = {player};
    const float r = 0.108f;
    const float rise = AiCharacter::kBodyRadius;
    const float reach = AiCharacter::kBodyRadius + r + 0.00005f;
    const float off = std::sqrt(reach * reach - rise * rise);
    struct Row {
        const char* what;
        float speed;  // towards him, m/s
        bool struck;
    };
    for (const Row& row : {Row{"resting", 0.0f, false}, Row{"rolling", 4.0f, true}}) {
        BallTrajectory body(BallTrajectory::Scratch{});
        body.SetCharacterBodies(bodies, 1);
        BallLaunch launch;
        launch.m_Position = Vec4{20.0f - off - (row.struck ? 0.5f : 0.0f), 0.0f, 10.0f, 1.0f};
        launch.m_Origin = launch.m_Position;
        launch.m_Velocity = Vec4{row.speed, 0.0f, 0.0f, 0.0f};
        launch.m_Kind = BallLaunch::kSimulate;
        body.StartFlight(launch);
        int contacts = 0;
        for (int f = 0; f < 100; ++f) {
            body.AdvanceFrame();
            contacts += body.m_ContactThisFrame ? 1 : 0;
            body.m_ContactThisFrame = false;
        }
        if (row.struck) {
            EXPECT_GE(contacts, 1) << row.what;
        } else {
            EXPECT_EQ(contacts, 0) << row.what;
        }
    }
}

TEST_F(BallBodies, AThrowersBodyLetsHisOwnThrowGoForAMoment) {
    // The ball leaves his hands at his side and crosses in front of him.
    AiPlayer* thrower = game->teams[0]->players[5];
    AiPlayer* other = game->teams[1]->players[5];
    for (AiPlayer* p : {thrower, other}) {
        p->position = Vec4{20.0f, 0.0f, -30.0f, 1.0f};
        p->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    const Vec4 from{20.5f, 0.9f, -30.0f, 1.0f};
    const Vec4 move{-0.3f, 0.0f, 0.3f, 0.0f};
    PaThrowIn* throwIn = new PaThrowIn(thrower);
    throwIn->AddRef();
    game->ball->history.PushFront(throwIn);
    game->ball->touchTime = AiNow();
    float t = 0.0f;
    Vec4 normal;
    int part = -1;
    Vec4 velocity;
    EXPECT_FALSE(thrower->SweepBall(from, move, 0.108f, t, normal, part, velocity));
    // Anybody else's body meets it.
    EXPECT_TRUE(other->SweepBall(from, move, 0.108f, t, normal, part, velocity));
    // Once it has had time to leave, his body is solid again.
    game->ball->touchTime = AiNow() - AiCharacter::kOwnThrowClearTime - 0.01f;
    EXPECT_TRUE(thrower->SweepBall(from, move, 0.108f, t, normal, part, velocity));
    throwIn->Release();
}

TEST_F(BallBodies, TheBallPassesThroughItsKickerForHalfASecondOnly) {
    AiPlayer* kicker = game->teams[0]->players[5];
    AiPlayer* other = game->teams[1]->players[5];
    kicker->position = Vec4{20.0f, 0.0f, 10.0f, 1.0f};
    SetMatchTime(10.0f);
    const auto sweeps = [&]() {
        float t = 0.0f;
        Vec4 normal;
        int part = -1;
        Vec4 velocity;
        return kicker->SweepBall(Vec4{18.0f, 1.0f, 10.0f, 1.0f}, Vec4{2.0f, 0.0f, 0.0f, 0.0f}, 0.108f, t, normal, part,
                                 velocity);
    };
    const auto launchedBy = [&](AiPlayer* who) {
        game->ball->history.Clear();
        auto* kick = new aiworld::CountedAction(who, nullptr, AiClassId::PAAIRPASS);
        kick->AddRef();
        game->ball->history.PushFront(kick);
        kick->Release();
        game->ball->touchKind = AiBall::kTouchLaunched;
        game->ball->touchTime = 10.0f;
    };
    launchedBy(kicker);
    EXPECT_FALSE(sweeps()) << "his own kick, just launched";
    SetMatchTime(10.0f + AiCharacter::kOwnKickClearTime + 0.02f);
    EXPECT_TRUE(sweeps()) << "his own kick coming back later";
    SetMatchTime(10.0f);
    launchedBy(other);
    EXPECT_TRUE(sweeps()) << "another player's kick";
    game->ball->history.Clear();
}

}  // namespace

namespace {

// The referee's part: a ball that meets a tackler's arm in play is a hand
// ball for his judgement; his head, or an arm outside a tackle, is not.
TEST_F(BallBodies, OnlyATacklersArmInPlayMakesAHandBall) {
    AiGame::SetGameState(game, static_cast<AiGameState*>(AiClassRegistry::Create(AiClassId::GSNORMALPLAY, game)));
    game->gameState->stateFlags |= AiGameState::kNormalPlayOption;
    IncidentList* incidents = IncidentList::Instance();
    ASSERT_NE(incidents, nullptr);
    AiPlayer* player = game->teams[0]->players[5];
    using B = CharacterBallBody::ContactType;
    struct Row {
        const char* what;
        int activeClass;  // 0: his role only
        int type;
        bool handball;
    };
    const Row rows[] = {
        {"a tackler's forearm", AiClassId::PATACKLE, B::kForearm, true},
        {"a tackler's hand", AiClassId::PATACKLE, B::kHand, true},
        {"a tackler's head", AiClassId::PATACKLE, B::kHead, false},
        {"a tackler's boot", AiClassId::PATACKLE, B::kRightFoot, false},
        {"an arm outside a tackle", AiClassId::PLAYERACTION, B::kUpperArm, false},
    };
    for (const Row& r : rows) {
        incidents->Clear();
        SetMatchTime(10.0f);
        AiPlayerAction* action = r.activeClass == AiClassId::PATACKLE
                                     ? static_cast<AiPlayerAction*>(new PaBlockTackle(player))
                                     : new aiworld::CountedAction(player, nullptr, r.activeClass);
        action->AddRef();
        player->action = action;
        action->startTime = 9.5f;
        game->ball->touchTime = 9.8f;
        game->ball->touchKind = AiBall::kTouchLaunched;
        player->status &= ~AiCharacter::BallContactDelivered;
        const int before = incidents->GetPendingCount();
        player->DeliverBallContact(r.type, 0.0f);
        EXPECT_EQ(incidents->GetPendingCount() - before, r.handball ? 1 : 0) << r.what;
        player->action = nullptr;
        action->Release();
        game->ball->history.Clear();
    }
    incidents->Clear();
}

}  // namespace
