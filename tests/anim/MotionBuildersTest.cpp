// The motion-instance builders over the demo disc's motion database, for
// characters of a built match world: the motions a plan appends to its
// chain, the contact they lead to, the keeper's pass kept inside his goal
// frame, the approach point of a clip without a contact of its own,
// requests that never start, and the plan's time estimates.
#include "anim/ActionDesc.h"
#include "anim/AnimManager.h"
#include "anim/ClipPlayer.h"
#include "anim/MotionEntry.h"
#include "anim/SelectAnim.h"
#include "anim/IAL0_Card.h"
#include "anim/MotionBuilders.h"
#include "anim/MotionDatabase.h"
#include "anim/MotionInstance.h"
#include "anim/MotionParamType.h"
#include "anim/MotionQuery.h"
#include "anim/MotionRequest.h"
#include "anim/MotionRunner.h"
#include "anim/PlanQueries.h"
#include "anim/SelectionSlot.h"
#include "anim/ServerSidePlan.h"
#include "gamedata/WorldFixture.h"
#include "match/AiWorldFixture.h"
#include "match/MatchQuery.h"
#include "match/Pitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace MotionUnit;

float Distance(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }

PolarVec2 Ground(float x, float z)
{
    PolarVec2 p = PolarVec2::FromGround(Vec4{x, 0.0f, z, 1.0f});
    p.Complete();
    return p;
}

class Builders : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        aiworld::WorldTest::SetUp();
        disc = std::make_unique<worldtest::MountedDisc>(worldtest::DemoDiscDir());
        ASSERT_TRUE(disc->Mounted());
        IAL0_CreatePools();
        MotionParamType::InitTable();
        ASSERT_TRUE(AnimManager::LoadAnimationData());
        database = AnimManager::GetMotionDatabase();
        ASSERT_NE(database, nullptr);
        player = game->teams[0]->players[5];
        keeper = game->teams[0]->players[0];
        for (AiPlayer* who : {player, keeper}) {
            // The plan the new ones follow: a stand that joins at once.
            CServerSidePlan* stand = CServerSidePlan::Create();
            ASSERT_NE(stand, nullptr);
            stand->owner = who;
            stand->SetParam(0, 8);
            stand->joinTime = 0.0f;
            who->SetMotionPlan(stand);
        }
    }
    void TearDown() override
    {
        for (AiPlayer* who : {player, keeper}) {
            if (who != nullptr) who->SetMotionPlan(nullptr);
        }
        for (CServerSidePlan* p : plans) {
            CParamIdList::Release(p->queries[p->queryIndex & 1].query);
            p->queries[p->queryIndex & 1].query = nullptr;
            for (MotionStep& s : p->steps) s.SetQuery(nullptr);
            p->Recycle();
            p->Release();
        }
        plans.clear();
        aiworld::WorldTest::TearDown();
        disc.reset();
    }

    // A plan of the kind for the character standing at (x, z) facing +z.
    CServerSidePlan* Plan(int kind, AiCharacter* who, float x, float z)
    {
        CServerSidePlan* p = CServerSidePlan::Create();
        EXPECT_NE(p, nullptr);
        p->AddRef();
        plans.push_back(p);
        p->owner = who;
        p->database = database;
        CServerSidePlan::SetLimits(p->limitsInUse, MotionLimits::Create());
        p->SetParam(0, kind);
        who->position = Vec4{x, 0.0f, z, 1.0f};
        who->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        who->facing = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
        start = KinematicRecord{};
        start.position = Ground(x, z);
        start.velocity = Ground(0.0f, 0.0f);
        start.direction = Ground(0.0f, 1.0f);
        return p;
    }

    // The kinds of the motions in the plan's chain, in order.
    static std::vector<int> Kinds(const CServerSidePlan& p)
    {
        std::vector<int> out;
        for (const MotionBase* m = p.chain.first; m != nullptr; m = m->chained) out.push_back(m->Kind());
        return out;
    }

    std::unique_ptr<worldtest::MountedDisc> disc;
    const MotionDatabase* database = nullptr;
    AiPlayer* player = nullptr;
    AiPlayer* keeper = nullptr;
    KinematicRecord start;
    std::vector<CServerSidePlan*> plans;
};

constexpr int kSequence = MotionBase::kSequence;
constexpr int kClip = MotionBase::kSingleClip;

// A pass made at a point ahead at a given time: the approach runs there so
// that the clip's contact falls on the asked time and on the point. Asked
// too soon after the running motion lets him go, or sooner than any clip
// reaches its contact, it does not start.
TEST_F(Builders, AContactFallsOnTheAskedTimeAndPoint)
{
    struct Case {
        float contactTime, joinTime;
        bool chosen;
        int answer;
    } cases[] = {{1.2f, 0.0f, true, 1}, {0.9f, 0.3f, true, 1}, {0.6f, 0.5f, true, 0}, {0.1f, 0.0f, false, 0}};
    for (const Case& c : cases) {
        player->motionPlan->joinTime = c.joinTime;
        CServerSidePlan* p = Plan(3, player, 0.0f, 0.0f);
        p->destination = Vec4{0.0f, 0.0f, 4.0f, 1.0f};
        p->SetPresent(CServerSidePlan::kPresentDestination);
        p->contactTime = c.contactTime;
        p->SetPresent(CServerSidePlan::kPresentContactTime);
        p->kickTarget = Vec4{0.0f, 0.0f, 30.0f, 1.0f};
        p->SetPresent(CServerSidePlan::kPresentKickTarget);
        ASSERT_TRUE(PrepareSelectionQuery(*p, *player->motionPlan)) << c.contactTime;
        const CParamIdList* q = p->queries[p->queryIndex].query;
        ASSERT_NE(q, nullptr);
        ASSERT_EQ(q->choice != nullptr, c.chosen) << c.contactTime;
        if (c.chosen) {
            ASSERT_TRUE(q->choice->IsTrajectory());
        }
        ASSERT_EQ(BuildCategory0Motion(*p, nullptr, start), c.answer) << c.contactTime;
        if (c.answer == 0) {
            EXPECT_EQ(p->chain.first, nullptr) << "a refused start leaves nothing behind";
            continue;
        }
        EXPECT_EQ(Kinds(*p), (std::vector<int>{kSequence, kClip})) << c.contactTime;
        // The approach ends where the clip's contact lands on the point,
        // on the way from the player to it.
        const auto* approach = static_cast<const MotionSequence*>(p->chain.first);
        PolarVec2 end = approach->currentTarget;
        end.Complete();
        const Vec4 endPoint = end.ToGround();
        EXPECT_LT(Distance(endPoint, p->destination), 1.0f);
        EXPECT_LT(Distance(endPoint, Vec4{0.0f, 0.0f, 0.0f, 1.0f}), 4.0f);
        EXPECT_NE(approach->flags & MotionBase::kTimedEnd, 0u);
        Vec4 point{};
        float time = 0.0f;
        ASSERT_EQ(p->GetContact(&point, &time), 1);
        EXPECT_NEAR(time, c.contactTime, 0.02f + 1e-4f) << c.contactTime;
        EXPECT_LT(Distance(point, p->destination), 0.05f) << c.contactTime;
        // The foot is the chosen clip's (type 22 = 0), through its mirror.
        EXPECT_EQ(p->GetFoot(), q->choiceMirrored ? 11 : 10);
    }
}

// Without a destination a clip without a contact point of its own is
// aimed at the request's move target, else where the character stands; a
// contact clip at its contact point ahead of him.
TEST_F(Builders, TheApproachPointOfAContactWithoutADestination)
{
    struct Case {
        const char* name;
        int kind;
        bool destination, moveTarget;
        Vec4 want;
    } cases[] = {
        {"control, destination", 7, true, true, {2.0f, 0.0f, 6.0f, 1.0f}},
        {"control, move target", 7, false, true, {-3.0f, 0.0f, 8.0f, 1.0f}},
        {"control, nothing named", 7, false, false, {1.0f, 0.0f, 1.0f, 1.0f}},
        {"pass, contact point ahead", 3, false, false, {1.0f, 0.0f, 1.45f, 1.0f}},
    };
    for (const Case& c : cases) {
        CServerSidePlan* p = Plan(c.kind, player, 1.0f, 1.0f);
        if (c.destination) {
            p->destination = Vec4{2.0f, 0.0f, 6.0f, 1.0f};
            p->SetPresent(CServerSidePlan::kPresentDestination);
        }
        if (c.moveTarget) {
            p->SetParam(5, 1);
            p->movePoint = Vec4{-3.0f, 0.0f, 8.0f, 1.0f};
            p->SetPresent(CServerSidePlan::kPresentTargetPoint);
        }
        p->kickTarget = Vec4{1.0f, 0.0f, 30.0f, 1.0f};
        p->SetPresent(CServerSidePlan::kPresentKickTarget);
        ASSERT_TRUE(PrepareSelectionQuery(*p, *player->motionPlan)) << c.name;
        const CParamIdList* q = p->queries[p->queryIndex].query;
        ASSERT_NE(q, nullptr);
        ASSERT_NE(q->choice, nullptr) << c.name;
        EXPECT_EQ(q->choice->IsTrajectory(), c.kind == 3) << c.name;
        const Vec4 at = ContactApproachPoint(*p, *q, start);
        EXPECT_LT(Distance(at, c.want), 0.02f) << c.name << " at " << at.x << ", " << at.z;
        EXPECT_EQ(at.y, 0.0f) << c.name;
    }
}

// The keeper's pass from his goal line by a post: he first walks to a point
// inside his goal frame's margins, facing the kick target.
TEST_F(Builders, AKeeperPassStartsInsideTheGoalFrameMargins)
{
    float goalX = 0.0f, halfWidth = 0.0f, goalLine = 0.0f, minusHalfWidth = 0.0f;
    MatchQuery::GetCharacterGoalFrame(keeper, goalX, halfWidth, goalLine, minusHalfWidth);
    ASSERT_GT(halfWidth, 2.0f);
    const float inward = goalLine > 0.0f ? -1.0f : 1.0f;
    CServerSidePlan* p = Plan(1, keeper, goalLine, halfWidth - 0.2f);
    p->SetParam(10, 4);
    p->kickTarget = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    p->SetPresent(CServerSidePlan::kPresentKickTarget);
    ASSERT_EQ(BuildCategory2Motion(*p, nullptr, start, 0), 1);
    ASSERT_EQ(Kinds(*p), (std::vector<int>{kSequence, kClip}));
    const CParamIdList* q = p->queries[p->queryIndex].query;
    ASSERT_NE(q, nullptr);
    ASSERT_NE(q->choice, nullptr);
    EXPECT_EQ(q->mode, 4);
    const auto* walk = static_cast<const MotionSequence*>(p->chain.first);
    PolarVec2 to = walk->currentTarget;
    to.Complete();
    const Vec4 w = to.ToGround();
    const float m = std::hypot(static_cast<const TrajectoryMotionEntry*>(q->choice)->contactOffset.x,
                               static_cast<const TrajectoryMotionEntry*>(q->choice)->contactOffset.y) *
                        1.1f +
                    2.0f;
    EXPECT_LE(std::fabs(w.z), halfWidth - m + 1e-3f) << "across the goal";
    EXPECT_NEAR((w.x - goalLine) * inward, m, 1e-3f) << "off the line, on the pitch";
    EXPECT_GT(walk->steering.desiredSpeed, 0.0f);
}

// Requests no builder serves never start and leave nothing behind.
TEST_F(Builders, KindsWithoutABuilderNeverStart)
{
    for (int kind : {14, 28, -1}) {
        CServerSidePlan* p = Plan(kind, player, 0.0f, 0.0f);
        EXPECT_EQ(BuildPlanMotions(*p, nullptr, start), 0) << kind;
        EXPECT_EQ(p->chain.first, nullptr) << kind;
        EXPECT_EQ(p->queries[p->queryIndex].query, nullptr) << kind;
    }
}

// A locomotion request: a run to the point that stops there (timed when it
// names a contact time), then a stand; close by only a step or a stand.
TEST_F(Builders, LocomotionRunsToItsPointOrStepsThereWhenClose)
{
    struct Case {
        const char* name;
        float x, z;
        bool timed;
        std::vector<int> kinds;
    } cases[] = {
        {"far", 0.0f, 10.0f, false, {kSequence, kClip}},
        {"far, timed", 6.0f, -3.0f, true, {kSequence, kClip}},
        {"within a step", 0.3f, 0.2f, false, {kClip}},
    };
    for (const Case& c : cases) {
        CServerSidePlan* p = Plan(5, player, 0.0f, 0.0f);
        p->destination = Vec4{c.x, 0.0f, c.z, 1.0f};
        p->SetPresent(CServerSidePlan::kPresentDestination);
        p->speedFactor = 0.5f;
        p->SetPresent(CServerSidePlan::kPresentSpeedFactor);
        if (c.timed) {
            p->contactTime = 3.0f;
            p->SetPresent(CServerSidePlan::kPresentContactTime);
        }
        ASSERT_EQ(BuildPlanMotions(*p, nullptr, start), 1) << c.name;
        ASSERT_EQ(Kinds(*p), c.kinds) << c.name;
        if (c.kinds[0] != kSequence) continue;
        const auto* run = static_cast<const MotionSequence*>(p->chain.first);
        EXPECT_EQ(run->flags & 5u, 5u) << c.name << ": steers to the point and stops there";
        EXPECT_EQ((run->flags & MotionBase::kTimedEnd) != 0, c.timed) << c.name;
        PolarVec2 to = run->currentTarget;
        to.Complete();
        EXPECT_LT(Distance(to.ToGround(), p->destination), 1e-4f) << c.name;
        EXPECT_GE(run->stepCount, 1) << c.name;
        EXPECT_NE(run->steps[0].query, nullptr) << c.name;
        // Half the top speed; timed, fast enough to speed up, run and brake
        // in the time.
        const float top = p->limitsInUse->topSpeed;
        if (c.timed) {
            EXPECT_GT(run->steering.desiredSpeed, std::hypot(c.x, c.z) / 3.0f) << c.name;
            EXPECT_LT(run->steering.desiredSpeed, top) << c.name;
        } else {
            EXPECT_NEAR(run->steering.desiredSpeed, 0.5f * top, 1e-3f) << c.name;
        }
    }
}

// The motions played: a run to a point 12 m away at half the top speed
// stops there (and standing there he stands still); asked by a time, he is
// there by then; a linesman keeps to his line; a pass's approach brings the
// clip's contact onto its point at its time, where the plan said it would
// be.
TEST_F(Builders, TheBuiltMotionsCarryTheCharacterThere)
{
    struct Case {
        const char* name;
        int kind, variant;
        float contactTime;
        Vec4 to;
    } cases[] = {{"run", 5, -1, -1.0f, {5.0f, 0.0f, 11.0f, 1.0f}},
                 {"run, timed", 5, -1, 2.5f, {5.0f, 0.0f, 11.0f, 1.0f}},
                 {"linesman along his line", 5, 15, -1.0f, {9.0f, 0.0f, 0.0f, 1.0f}},
                 {"linesman a step along", 5, 15, -1.0f, {0.4f, 0.0f, 0.0f, 1.0f}},
                 {"pass", 3, -1, 2.6f, {5.0f, 0.0f, 11.0f, 1.0f}},
                 {"pass, untimed", 3, -1, -1.0f, {5.0f, 0.0f, 11.0f, 1.0f}}};
    for (const Case& c : cases) {
        CServerSidePlan* p = Plan(c.kind, player, 0.0f, 0.0f);
        if (c.variant >= 0) p->SetParam(10, c.variant);
        p->destination = c.to;
        p->SetPresent(CServerSidePlan::kPresentDestination);
        p->speedFactor = 0.5f;
        p->SetPresent(CServerSidePlan::kPresentSpeedFactor);
        if (c.contactTime > 0.0f) {
            p->contactTime = c.contactTime;
            p->SetPresent(CServerSidePlan::kPresentContactTime);
        }
        if (c.kind == 3) {
            p->kickTarget = Vec4{20.0f, 0.0f, 30.0f, 1.0f};
            p->SetPresent(CServerSidePlan::kPresentKickTarget);
            ASSERT_TRUE(PrepareSelectionQuery(*p, *player->motionPlan)) << c.name;
        }
        ASSERT_EQ(BuildPlanMotions(*p, nullptr, start), 1) << c.name;
        Vec4 predicted{};
        float predictedTime = 0.0f;
        const bool contact = p->GetContact(&predicted, &predictedTime) == 1;
        EXPECT_EQ(contact, c.kind == 3) << c.name;

        MotionRunner runner;
        runner.SetKinematicRecord(start);
        SelectionSlot slot;
        runner.AddSelectionSlot(&slot);
        ASSERT_TRUE(runner.Insert(p->chain, 1, 0.0f));
        p->runner = &runner;  // the plan answers about what runs now
        const MotionBase* last = runner.last;
        float top = 0.0f, clock = 0.0f, clipStart = -1.0f, arrived = -1.0f;
        Vec4 contactAt{};
        for (int frame = 0; frame < 500 && clipStart < 0.0f; ++frame) {
            runner.Update(MotionBase::kFrame);
            clock += MotionBase::kFrame;
            PolarVec2 v = runner.record.velocity;
            v.Complete();
            top = std::max(top, v.length);
            PolarVec2 now = runner.record.position;
            now.Complete();
            if (arrived < 0.0f && Distance(now.ToGround(), p->destination) < 0.3f) arrived = clock;
            if (c.variant == 15) {
                // Facing the pitch he moves sideways, never off his line.
                EXPECT_LT(std::fabs(now.ToGround().z), 0.15f) << c.name << " frame " << frame;
            }
            if (c.kind == 3 && c.contactTime > 0.0f && frame % 25 == 0) {
                // The time to the contact counts down with the play.
                float left = 0.0f;
                ASSERT_TRUE(p->GetFloat(6, &left)) << c.name << " frame " << frame;
                EXPECT_NEAR(left, c.contactTime - clock, 0.03f) << c.name << " frame " << frame;
                int playing = 0;
                EXPECT_TRUE(p->GetFlag(11, &playing));
                EXPECT_EQ(playing, 1);
            }
            if (c.kind == 3 && runner.Current() == last) {
                // The clip starts: where its contact will be.
                clipStart = clock;
                ASSERT_NE(last->selection, nullptr);
                const auto* impact = static_cast<const CSelectAnimImpact*>(last->selection);
                // The clip plays along the heading its query's goal gives.
                PolarVec2 d = last->query->goalVector, at = runner.record.position, o = impact->contactOffset;
                d.Complete();
                at.Complete();
                o.Complete();
                const float cs = std::cos(d.Angle()), sn = std::sin(d.Angle());
                contactAt = PolarVec2::Cartesian(at.x + o.x * cs - o.y * sn, at.y + o.x * sn + o.y * cs).ToGround();
                if (c.contactTime > 0.0f) {
                    EXPECT_NEAR(clipStart + impact->contactTime, c.contactTime, 0.04f) << c.name;
                } else {
                    // Untimed, the plan's forecast of the contact (the run
                    // there at its speed) holds within a few frames.
                    EXPECT_NEAR(clipStart + impact->contactTime, predictedTime, 0.25f) << c.name;
                }
            }
        }
        PolarVec2 at = runner.record.position;
        at.Complete();
        if (c.kind == 5) {
            EXPECT_LT(Distance(at.ToGround(), p->destination), 0.3f) << c.name;
            if (c.contactTime > 0.0f) {
                // Within reach of the point by the time, not long before it.
                EXPECT_LE(arrived, c.contactTime + 0.1f) << c.name;
                EXPECT_GE(arrived, c.contactTime - 0.4f) << c.name;
            } else if (Distance(c.to, Vec4{0.0f, 0.0f, 0.0f, 1.0f}) > 5.0f) {
                EXPECT_NEAR(top, 0.5f * p->limitsInUse->topSpeed, 0.5f) << c.name;
            }
            PolarVec2 v = runner.record.velocity;
            v.Complete();
            EXPECT_LT(v.length, 0.2f) << c.name << ": stopped";
        } else {
            ASSERT_GT(clipStart, 0.0f) << c.name << ": the clip never started";
            EXPECT_LT(Distance(contactAt, p->destination), 0.35f) << c.name;
            EXPECT_LT(Distance(predicted, p->destination), 0.05f) << c.name;
        }
        p->runner = nullptr;
        runner.DeleteAll();
    }
}

// The estimators: from the character (mode 0), from the join state turning
// in place with a brake first (mode 1), in a straight line (mode 2), and
// the mode the request's flags choose.
TEST_F(Builders, TheTimeEstimatesByMode)
{
    CServerSidePlan* p = Plan(5, player, 0.0f, 0.0f);
    const float top = p->limitsInUse->topSpeed;
    CServerSidePlan* current = player->motionPlan;
    ASSERT_NE(current, nullptr);
    current->joinTime = 0.4f;
    current->joinPosition = Ground(0.0f, 0.0f);
    PolarVec2 fast;
    fast.SetPolar(9.0f, Ground(0.0f, 1.0f).Angle());  // running +z faster than the move's speed
    current->joinVelocity = fast;
    current->joinVelocity.Complete();

    // Straight line: the join time plus the distance at the given speed.
    const Vec4 ahead{0.0f, 0.0f, 10.0f, 1.0f};
    EXPECT_NEAR(p->EstimateTime(2, ahead, top, 5.0f, false), 0.4f + 2.0f, 1e-4f);
    // Straight ahead no brake; behind him he first brakes down.
    const float straight = p->EstimateTime(1, ahead, top, 1e9f, true);
    EXPECT_FLOAT_EQ(p->brakeTime, -1.0f);
    const Vec4 behind{0.0f, 0.0f, -10.0f, 1.0f};
    const float back = p->EstimateTime(1, behind, top, 1e9f, true);
    EXPECT_GT(p->brakeTime, 0.0f);
    EXPECT_GT(back, straight + p->brakeTime);
    EXPECT_LT(p->brakeEndSpeed, 9.0f);
    // From where he stands: farther takes longer, turning takes longer.
    const float near = p->EstimateTime(0, Vec4{0.0f, 0.0f, 5.0f, 1.0f}, top, 1e9f, true);
    const float far = p->EstimateTime(0, Vec4{0.0f, 0.0f, 15.0f, 1.0f}, top, 1e9f, true);
    const float turned = p->EstimateTime(0, Vec4{0.0f, 0.0f, -5.0f, 1.0f}, top, 1e9f, true);
    EXPECT_GT(near, 0.0f);
    EXPECT_GT(far, near);
    EXPECT_GT(turned, near);
    EXPECT_FLOAT_EQ(p->EstimateTime(3, ahead, top, 1e9f, true), -1.0f);

    struct Case {
        const char* name;
        bool moveTarget, contact, byte50;
        int mode;
    } cases[] = {{"nothing", false, false, false, 0},
                 {"move target", true, true, true, 1},
                 {"contact by time alone", false, true, true, 2},
                 {"contact", false, true, false, 0}};
    for (const Case& c : cases) {
        CServerSidePlan* q = Plan(3, player, 0.0f, 0.0f);
        if (c.moveTarget) q->SetParam(5, 1);
        if (c.contact) {
            q->contactTime = 0.8f;
            q->SetPresent(CServerSidePlan::kPresentContactTime);
        }
        if (c.byte50) q->SetParam(50, 1);
        EXPECT_EQ(q->EstimateMode(), c.mode) << c.name;
    }
}

// What the plan answers about its chosen clip: no rows for the per-kind
// table, the means over an action's clips, the target it heads for.
TEST_F(Builders, PlanAnswersAboutItsClipAndTarget)
{
    CServerSidePlan* p = Plan(5, player, 0.0f, 0.0f);
    float out[8] = {};
    EXPECT_EQ(p->GetInfo(0, 0, out), 0);
    const ActionDesc* pass = ActionTable::FindByName("ACTION_PASS_GROUND");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(p->GetInfo(8, pass->index, out), 1);
    EXPECT_FLOAT_EQ(out[1], 120.0f);  // type-31 maximum of its one clip
    EXPECT_EQ(database->currentAction, pass->index);

    AiPlayer* other = game->teams[1]->players[3];
    EXPECT_FALSE(p->IsTargeting(nullptr));
    p->SetParam(5, 0);
    p->moveCharacter = other;
    EXPECT_TRUE(p->IsTargeting(other));
    EXPECT_TRUE(p->IsTargeting(nullptr));
    EXPECT_FALSE(p->IsTargeting(player));
    // A face target decides over the move target.
    p->SetParam(20, 1);
    EXPECT_FALSE(p->IsTargeting(other));
    EXPECT_EQ(p->Query(0), 0);
    EXPECT_FLOAT_EQ(p->GetFactor(), p->limitsInUse->heightScale);
}

}  // namespace

namespace {

// The speed a speed table's blend of elements i and i + 1 by w runs at:
// the blended distance over the blended duration.
float BlendSpeed(const SpeedTableClip& t, int i, float w)
{
    const SpeedTableClip::Element& a = t.elements[i];
    const SpeedTableClip::Element& b = t.elements[std::min(i + 1, t.count - 1)];
    return (a.distance + w * (b.distance - a.distance)) / (a.duration + w * (b.duration - a.duration));
}

}  // namespace

// A run built from a plan and played by the engine: as the character speeds
// up, slows and stops, the speed table's pair and weight follow his speed
// (the blend runs at his speed wherever the table reaches it), passing
// through several pairs on the way.
TEST_F(Builders, ARunsSpeedTableFollowsTheCharactersSpeed)
{
    CServerSidePlan* p = Plan(5, player, 0.0f, 0.0f);
    p->destination = Vec4{0.0f, 0.0f, 45.0f, 1.0f};
    p->SetPresent(CServerSidePlan::kPresentDestination);
    p->speedFactor = 1.0f;
    p->SetPresent(CServerSidePlan::kPresentSpeedFactor);
    ASSERT_EQ(BuildPlanMotions(*p, nullptr, start), 1);
    MotionRunner runner;
    runner.SetKinematicRecord(start);
    SelectionSlot slot;
    runner.AddSelectionSlot(&slot);
    ASSERT_TRUE(runner.Insert(p->chain, 1, 0.0f));
    p->runner = &runner;
    std::vector<int> pairs;
    int followed = 0, blended = 0;
    float top = 0.0f;
    for (int frame = 0; frame < 600; ++frame) {
        runner.Update(MotionBase::kFrame);
        const CSelectAnim* s = slot.selection;
        const auto* player = s != nullptr ? dynamic_cast<const SequencePlayer*>(s->player) : nullptr;
        if (player == nullptr || player->table == nullptr) continue;
        const SpeedTableClip& t = *player->table;
        PolarVec2 v = runner.record.velocity;
        v.Complete();
        top = std::max(top, v.length);
        if (pairs.empty() || pairs.back() != player->index) pairs.push_back(player->index);
        if (player->weight > 0.05f && player->weight < 0.95f) ++blended;
        // Within the table's speeds the blend runs at his speed.
        if (v.length > t.elements[0].speed + 0.05f && v.length < t.elements[t.count - 1].speed - 0.05f) {
            ++followed;
            EXPECT_NEAR(BlendSpeed(t, player->index, player->weight), v.length, 0.02f) << "frame " << frame;
        }
    }
    p->runner = nullptr;
    runner.DeleteAll();
    EXPECT_GT(top, 6.0f) << "he ran";
    EXPECT_GT(followed, 50);
    EXPECT_GT(blended, 50) << "two elements blended, not one clip";
    EXPECT_GE(pairs.size(), 3u) << "several pairs on the way up and down";
}

// Every element clip of the database's speed tables moves the character at
// the speed it declares: its keys' root travel over its duration. Speeds
// rise along each table.
TEST_F(Builders, EveryElementsKeysTravelItsDeclaredSpeed)
{
    int elements = 0;
    for (int a = 0; a < ActionTable::kCount; ++a) {
        for (int i = 0; i < database->GetClipCount(a); ++i) {
            const auto* t = dynamic_cast<const SpeedTableClip*>(database->FindClip(a, i));
            if (t == nullptr) continue;
            for (int e = 0; e < t->count; ++e) {
                const SpeedTableClip::Element& x = t->elements[e];
                ASSERT_NE(x.clip, nullptr);
                ASSERT_GT(x.duration, 0.0f);
                IAL0_AnimationCard* card = IAL0_AnimationCard::Create(x.clip->animation, 0.0f);
                ASSERT_NE(card, nullptr);
                Vec4 from{}, to{};
                card->RootTranslationAt(0.0f, from);
                card->RootTranslationAt(x.duration * 1000.0f, to);
                delete card;
                const float keyed = (to.z - from.z) * 0.01f / x.duration;  // centimetres
                EXPECT_NEAR(keyed, x.speed, 0.01f * x.speed) << x.clip->name << " of " << ActionTable::Get(a)->name;
                if (e > 0) {
                    EXPECT_GT(x.speed, t->elements[e - 1].speed) << x.clip->name;
                }
                ++elements;
            }
        }
    }
    EXPECT_GT(elements, 20);
}

// A step to a point close by turns the character to it: the clip is chosen
// by the turn (straight on, a quarter turn either way, a half turn), and a
// turn the other way round is the same clip played mirrored.
TEST_F(Builders, AStepIsChosenByTheTurnToItsPoint)
{
    struct Case {
        const char* name;
        float x, z;  // from a player at the origin facing +z (his left is +x)
        std::vector<std::string> clips;  // the clip, with " mirrored" when it plays so
    } cases[] = {
        {"ahead", 0.0f, 0.4f, {"step_stop", "step_stop mirrored"}},
        {"left", 0.4f, 0.0f, {"step_turn_left"}},
        {"right", -0.4f, 0.0f, {"step_turn_left mirrored"}},
        {"behind", 0.05f, -0.4f, {"step_turn_back mirrored"}},
        {"behind, the other way", -0.05f, -0.4f, {"step_turn_back"}},
    };
    for (const Case& c : cases) {
        CServerSidePlan* p = Plan(5, player, 0.0f, 0.0f);
        p->destination = Vec4{c.x, 0.0f, c.z, 1.0f};
        p->SetPresent(CServerSidePlan::kPresentDestination);
        // He stands (a motion runs that the step's query measures from).
        MotionRunner runner;
        runner.SetKinematicRecord(start);
        MotionChain standing;
        standing.Append(MotionObject::Create());
        ASSERT_TRUE(runner.Insert(standing, 1, 0.0f));
        ASSERT_EQ(BuildPlanMotions(*p, &runner, start), 1) << c.name;
        ASSERT_EQ(Kinds(*p), std::vector<int>{kClip}) << c.name;
        const CParamIdList* q = p->chain.first->query;
        ASSERT_NE(q, nullptr);
        ASSERT_NE(q->choice, nullptr) << c.name;
        const std::string chosen = std::string(q->choice->clip->name) + (q->choiceMirrored ? " mirrored" : "");
        EXPECT_NE(std::find(c.clips.begin(), c.clips.end(), chosen), c.clips.end()) << c.name << ": " << chosen;
        runner.DeleteAll();
    }
}

// A keeper in his goal facing the pitch dives to the side the ball comes
// to, low or high by its height: a dive to his left is a left clip played
// as it is or a right one played mirrored.
TEST_F(Builders, AKeeperDivesToTheBallsSideAtItsHeight)
{
    struct Case {
        const char* name;
        int variant;  // plan parameter 1: 7 a grab, 9 a cross grab
        float side;   // metres to his left (he faces +x: his left is -z)
        float height;
        bool left, high;
    } cases[] = {
        {"grab, left, low", 7, 1.0f, 0.3f, true, false},    {"grab, right, low", 7, -1.0f, 0.3f, false, false},
        {"grab, left, high", 7, 1.0f, 1.6f, true, true},    {"grab, right, high", 7, -1.0f, 1.6f, false, true},
        {"cross grab, left", 9, 1.5f, 1.8f, true, true},    {"cross grab, right", 9, -1.5f, 1.8f, false, true},
    };
    for (const Case& c : cases) {
        CServerSidePlan* p = Plan(6, keeper, -50.0f, 0.0f);
        p->SetParam(1, c.variant);
        start.direction = Ground(1.0f, 0.0f);
        p->destination = Vec4{-49.6f, c.height, -c.side, 1.0f};
        p->SetPresent(CServerSidePlan::kPresentDestination);
        p->travel = Vec4{-20.0f, 0.0f, 0.0f, 0.0f};
        RequestContext context{.record = &start, .runner = nullptr, .pace = 50};
        CParamIdList* q = BuildSelectionQuery(*p, context);
        ASSERT_NE(q, nullptr) << c.name;
        ASSERT_NE(q->choice, nullptr) << c.name;
        const std::string name = q->choice->clip->name;
        const bool leftClip = name.find("_left") != std::string::npos;
        EXPECT_EQ(leftClip != (q->choiceMirrored != 0), c.left) << c.name << ": " << name << (q->choiceMirrored ? " mirrored" : "");
        EXPECT_EQ(name.find("_high_") != std::string::npos, c.high) << c.name << ": " << name;
        q->AddRef();
        CParamIdList::Release(q);
    }
}

// A ball controlled in the air is met by the body part at its height: the
// foot low, the thigh at the waist, the chest and the head above; a chest
// control asked for takes the chest at any height. Tackles, punches and the
// keeper's stand play clips of their own, not another case's.
TEST_F(Builders, AControlInTheAirMeetsTheBallWithThePartAtItsHeight)
{
    struct Case {
        float height;
        bool chestAsked;
        const char* clip;
    } cases[] = {
        {0.2f, false, "control_air"},        {0.8f, false, "control_air_thigh"},
        {1.2f, false, "control_air_chest_height"}, {1.9f, false, "control_air_head"},
        {0.4f, true, "control_air_chest"},
    };
    for (const Case& c : cases) {
        CServerSidePlan* p = Plan(7, player, 0.0f, 0.0f);
        p->SetParam(1, 0);
        if (c.chestAsked) {
            p->SetParam(46, 1);
            p->SetPresent(46);
        }
        p->destination = Vec4{0.0f, c.height, 1.0f, 1.0f};
        p->SetPresent(CServerSidePlan::kPresentDestination);
        p->direction = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
        p->SetPresent(CServerSidePlan::kPresentDirection);
        RequestContext context{.record = &start, .runner = nullptr, .pace = 50};
        CParamIdList* q = BuildSelectionQuery(*p, context);
        ASSERT_NE(q, nullptr) << c.clip;
        ASSERT_NE(q->choice, nullptr) << c.clip;
        EXPECT_STREQ(q->choice->clip->name, c.clip) << "ball at " << c.height << " m";
        q->AddRef();
        CParamIdList::Release(q);
    }
    // Each of these plays an animation of its own.
    const auto animationOf = [&](const char* action, int i) -> const IAL0_Animation* {
        const ActionDesc* row = ActionTable::FindByName(action);
        const int a = row != nullptr ? row->index : -1;
        const auto* clip = a >= 0 ? dynamic_cast<const MotionClip*>(database->FindClip(a, i)) : nullptr;
        return clip != nullptr ? clip->animation : nullptr;
    };
    const IAL0_Animation* poke = animationOf("ACTION_TACKLE_POKE", 0);
    const IAL0_Animation* block = animationOf("ACTION_TACKLE_BLOCK", 0);
    const IAL0_Animation* slide = animationOf("ACTION_TACKLE_SLIDE", 0);
    ASSERT_TRUE(poke != nullptr && block != nullptr && slide != nullptr);
    EXPECT_NE(poke, block);
    EXPECT_NE(poke, slide);
    EXPECT_NE(block, slide);
    const IAL0_Animation* punch = animationOf("ACTION_KEEPER_PUNCH", 0);
    const IAL0_Animation* parry = animationOf("ACTION_KEEPER_PARRY", 0);
    ASSERT_TRUE(punch != nullptr && parry != nullptr);
    EXPECT_NE(punch, parry);
    const IAL0_Animation* keeperStand = animationOf("ACTION_STAND_KEEPER", 0);
    const IAL0_Animation* stand = animationOf("ACTION_STAND", 0);
    ASSERT_TRUE(keeperStand != nullptr && stand != nullptr);
    EXPECT_NE(keeperStand, stand);
}
