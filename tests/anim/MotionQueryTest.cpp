// Motion queries over small groups of entries: scoring, mirroring, the
// play-count tie-break that rotates equal clips, required parameters, the
// playing clip kept, and entries that order their parameters differently.
#include "anim/MotionBase.h"
#include "anim/MotionEntry.h"
#include "anim/MotionParamType.h"
#include "anim/MotionQuery.h"

#include <gtest/gtest.h>

#include <memory>

#include <bit>
#include <cmath>
#include <deque>
#include <vector>

namespace {

using MotionUnit::CParamIdList;
using MotionUnit::SParamId;

constexpr int kDistance = 0;  // a float range, scaled by the body scale
constexpr int kAngle = 2;     // an angle range, negated when mirrored

std::uint32_t W(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}

struct Range {
    int type;
    float lo, hi;
};

class MotionQueryTest : public ::testing::Test {
protected:
    void SetUp() override { MotionParamType::InitTable(); }

    MotionEntry* Entry(std::vector<Range> ranges)
    {
        std::vector<MotionParamEntry>& v = vectors.emplace_back();
        for (const Range& r : ranges) {
            v.push_back(MotionParamEntry{r.type, 0, W(r.lo), W(r.hi)});
        }
        MotionEntry& e = entries.emplace_back();
        e.params.entries = v.data();
        e.params.count = static_cast<std::int32_t>(v.size());
        e.params.action = 0;
        group.push_back(&e);
        return &e;
    }

    // A query for distance d and angle a (the distance with the given
    // comparison kind and flags).
    void Query(float d, float a, int compare = 0, int flags = 0, float bodyScale = 1.0f, int angleCompare = 0)
    {
        query.Setup(1, nullptr, 0, bodyScale);
        auto& p = query.Current();
        p.Init(2, 0);
        p.SetFloat(0, kDistance, flags, compare, d);
        p.SetFloat(1, kAngle, 0, angleCompare, a);
        p.Evaluate();
    }

    int Index(const MotionEntry* e) const
    {
        for (int i = 0; i < static_cast<int>(group.size()); ++i) {
            if (group[i] == e) return i;
        }
        return -1;
    }

    std::deque<std::vector<MotionParamEntry>> vectors;
    std::deque<MotionEntry> entries;
    std::vector<MotionEntry*> group;
    CParamIdList query;
};

TEST_F(MotionQueryTest, SelectionOverFourClipsScoresMirrorsAndKeepsThePlayingClip)
{
    struct Case {
        const char* what;
        float d, a;
        int compare, flags;
        int playing;  // the query's earlier choice, -1 none
        int clip;
        int mirrored;  // -1 either
    };
    const Case cases[] = {
        {"the clip whose ranges hold the values", 2.5f, 0.5f, 0, 0, -1, 1, 0},
        {"the mirrored form holds the angle", 2.5f, -0.5f, 0, 0, -1, 1, 1},
        {"strictly better on the first parameter wins", 4.5f, 0.5f, 0, 0, -1, 2, -1},
        {"the playing clip is kept", 10.0f, 0.5f, 0, SParamId::kKeepPlaying, 3, 3, 0},
        {"the playing clip is kept mirrored", 10.0f, -0.5f, 0, SParamId::kKeepPlaying, 3, 3, 1},
    };
    Entry({{kDistance, 0.0f, 1.0f}, {kAngle, 0.3f, 0.7f}});
    Entry({{kDistance, 2.0f, 3.0f}, {kAngle, 0.3f, 0.7f}});
    Entry({{kDistance, 4.0f, 5.0f}, {kAngle, 2.0f, 2.2f}});
    Entry({{kDistance, 0.0f, 1.0f}, {kAngle, 0.3f, 0.7f}});
    for (const Case& c : cases) {
        Query(c.d, c.a, c.compare, c.flags);
        query.choice = c.playing >= 0 ? group[c.playing] : nullptr;
        query.choiceMirrored = c.mirrored == 1;
        ASSERT_TRUE(query.SelectAmong(group.data(), static_cast<int>(group.size()))) << c.what;
        EXPECT_EQ(Index(query.choice), c.clip) << c.what;
        if (c.mirrored >= 0) {
            EXPECT_EQ(query.choiceMirrored, c.mirrored == 1) << c.what;
        }
    }
}

TEST_F(MotionQueryTest, EqualClipsTakeTurnsByPlayCounts)
{
    Entry({{kDistance, 0.0f, 5.0f}, {kAngle, -3.0f, 3.0f}});
    Entry({{kDistance, 0.0f, 5.0f}, {kAngle, -3.0f, 3.0f}});
    const std::pair<int, bool> expected[] = {{1, true}, {1, false}, {0, true}, {0, false}};
    for (const auto& [clip, mirrored] : expected) {
        Query(1.0f, 0.0f);
        ASSERT_TRUE(query.SelectAmong(group.data(), 2));
        EXPECT_EQ(Index(query.choice), clip);
        EXPECT_EQ(query.choiceMirrored, mirrored);
        ++(query.choiceMirrored ? query.choice->mirroredPlays : query.choice->normalPlays);
    }
}

TEST_F(MotionQueryTest, AFailedRequiredParameterSkipsTheMirroredTryAndAnEmptyGroupKeepsTheChoice)
{
    MotionEntry* e = Entry({{kDistance, 0.0f, 1.0f}, {kAngle, -3.0f, 3.0f}});
    Query(2.0f, 0.0f, 2);  // the distance must be accepted
    bool mirroredFails = false;
    EXPECT_FALSE(query.Current().Match(*e, false, nullptr, false, nullptr, false, &mirroredFails));
    EXPECT_TRUE(mirroredFails);
    query.choice = e;
    EXPECT_FALSE(query.SelectAmong(group.data(), 1));
    EXPECT_FALSE(query.SelectAmong(nullptr, 0));
    EXPECT_EQ(query.choice, e);
}

TEST_F(MotionQueryTest, ARejectedCandidateLeavesTheComparisonAsItWas)
{
    // The second clip is better on the distance but fails the required
    // angle; the third equals the first and, played more, loses the tie.
    Entry({{kDistance, 0.0f, 1.0f}, {kAngle, -3.0f, 3.0f}});
    Entry({{kDistance, 2.0f, 3.0f}, {kAngle, 2.0f, 2.2f}});
    MotionEntry* played = Entry({{kDistance, 0.0f, 1.0f}, {kAngle, -3.0f, 3.0f}});
    played->normalPlays = played->mirroredPlays = 5;
    Query(2.5f, 0.5f, 0, 0, 1.0f, 2);
    ASSERT_TRUE(query.SelectAmong(group.data(), 3));
    EXPECT_EQ(Index(query.choice), 0);
}

TEST_F(MotionQueryTest, EntriesThatOrderTheirParametersDifferentlyAreReadByType)
{
    Entry({{kDistance, 0.0f, 1.0f}, {kAngle, 0.3f, 0.7f}});
    Entry({{kAngle, 0.3f, 0.7f}, {kDistance, 2.0f, 3.0f}});
    Query(2.5f, 0.5f);
    ASSERT_TRUE(query.SelectAmong(group.data(), 2));
    EXPECT_EQ(Index(query.choice), 1);
    EXPECT_FALSE(query.choiceMirrored);
}

TEST_F(MotionQueryTest, BothFormsOfAScaledValueAreMeasuredOnTheRecordedBody)
{
    Query(3.0f, 0.5f, 0, 0, 1.5f);
    const SParamId& p = query.Current().items[0];
    EXPECT_FLOAT_EQ(std::bit_cast<float>(p.current), 2.0f);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(p.currentMirrored), 2.0f);
    const SParamId& a = query.Current().items[1];
    EXPECT_FLOAT_EQ(std::bit_cast<float>(a.current), 0.5f);
    EXPECT_NEAR(std::bit_cast<float>(a.currentMirrored), -0.5f, 1e-5f);
}

TEST_F(MotionQueryTest, FollowOnCandidatesFlipMirroringWhenTheLinkListSaysSo)
{
    MotionEntry* a = Entry({{kDistance, 0.0f, 5.0f}, {kAngle, -0.7f, -0.3f}});
    MotionEntry* b = Entry({{kDistance, 0.0f, 5.0f}, {kAngle, 0.3f, 0.7f}});
    std::vector<MotionParamEntry> flip = {{57, 1, 0, 0}};
    MotionEntry from;
    from.params.entries = flip.data();
    from.params.count = 1;
    MotionEntry* links[] = {a, b};
    from.links = links;
    from.linkCount = 2;
    Query(1.0f, 0.5f);
    query.choice = nullptr;
    query.choiceMirrored = false;  // flipped: the candidates are tried mirrored
    ASSERT_TRUE(query.SelectFromCandidates(false, from));
    EXPECT_EQ(query.choice, a);
    EXPECT_TRUE(query.choiceMirrored);
    // The same choice again is no change unless forced.
    query.choiceMirrored = false;
    EXPECT_FALSE(query.SelectFromCandidates(false, from));
    EXPECT_TRUE(query.SelectFromCandidates(true, from));
}

TEST_F(MotionQueryTest, SteeringFacesTheGoalAtOnceOrAtMost006RadPerSixtiethOfASecond)
{
    MotionClip clip;
    clip.totalTurn = 0.3f;
    PolarVec2 goal;
    goal.SetPolar(5.0f, 1.0f);
    PolarVec2 at = PolarVec2::Cartesian(0.0f, 0.0f);
    query.goalSource = &goal;

    // At once: the direction is the goal less the clip's (mirrored) turn.
    query.goalKind = 4;
    query.choiceMirrored = true;
    PolarVec2 d;
    d.SetPolar(2.0f, 0.0f);
    query.SteerTowardsGoal(at, clip, d);
    EXPECT_NEAR(d.Angle(), 1.3f, 1e-5f);
    EXPECT_NEAR(d.length, 2.0f, 1e-5f);

    // Rate-limited: 0.072 rad a frame at 50 frames per second, then held.
    query.goalKind = 8;
    query.choiceMirrored = false;
    clip.totalTurn = 0.0f;
    d.SetPolar(1.0f, 0.0f);
    query.SteerTowardsGoal(at, clip, d);
    EXPECT_NEAR(d.Angle(), 0.072f, 1e-5f);
    EXPECT_NEAR(query.goalAngleMemory, 1.0f, 1e-5f);
    for (int i = 0; i < 20; ++i) {
        query.SteerTowardsGoal(at, clip, d);
    }
    EXPECT_NEAR(d.Angle(), 1.0f, 1e-5f);

    // A world point goal is measured from the character's position.
    const Vec4 point{3.0f, 0.0f, 4.0f, 1.0f};  // ground pair (4, 3)
    query.goalSource = &point;
    query.goalKind = 1;
    at = PolarVec2::Cartesian(4.0f, 0.0f);
    query.SteerTowardsGoal(at, clip, d);
    EXPECT_NEAR(d.Angle(), 1.5707964f, 1e-5f);
    EXPECT_FLOAT_EQ(MotionUnit::MotionPhaseOfIndex(18), 0.83f);
    EXPECT_EQ(MotionUnit::MotionPhaseOfIndex(25), 0.0f);
}

}  // namespace

namespace {

using MotionUnit::CParamIdList;

struct BoundMotion : MotionBase {
    int Kind() const override { return kSequence; }
};

TEST(MotionQueryTargetsTest, TargetSlotsTakeDistanceAndAngleByKind)
{
    // The character stands at ground (1, 1) facing along the second axis.
    KinematicRecord k;
    k.position = PolarVec2::Cartesian(1.0f, 1.0f);
    k.velocity = PolarVec2::Cartesian(0.0f, -2.0f);
    k.direction.SetPolar(1.0f, 1.5f);
    MotionState state;
    state.kinematic = &k;
    state.vectors[0] = PolarVec2::StoredPolar(3.0f, 2000.0f);  // never wrapped: reads as angle 0
    state.values[2] = 7.5f;
    BoundMotion motion;
    motion.state = &state;

    const Vec4 point{4.0f, 0.0f, 5.0f, 1.0f};   // ground pair (5, 4)
    const Vec4 vector{0.0f, 0.0f, -3.0f, 0.0f};  // ground pair (-3, 0)
    const PolarVec2 ground = PolarVec2::Cartesian(1.0f, 1.0f);  // the character's own place
    PolarVec2 polar;
    polar.SetPolar(2.0f, 7.0f);  // wraps to 7 - 2 pi
    struct Case {
        int kind;
        const void* source;
        float distance, angle;        // from the character
        float motionDistance, motionAngle;  // from the motion state
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {0, &point, 5.0f, std::atan2(3.0f, 4.0f), 5.0f, std::atan2(3.0f, 4.0f)},
        {1, &vector, 3.0f, pi, 3.0f, pi},
        {2, &ground, 0.0f, 0.0f, 0.0f, 0.0f},
        {3, &polar, 2.0f, 7.0f - 2.0f * pi, 2.0f, 7.0f - 2.0f * pi},
        {4, nullptr, 0.0f, 0.0f, 3.0f, 0.0f},
        {9, nullptr, 2.0f, -pi / 2.0f, 2.0f, -pi / 2.0f},
        {10, nullptr, 1.0f, 1.5f, 1.0f, 1.5f},
        {19, nullptr, 0.0f, 0.0f, 7.5f, -1.0f},  // a value: the angle slot keeps its own
    };
    CParamIdList query;
    query.Setup(1, nullptr, 8, 1.0f);
    for (int i = 0; i < 8; ++i) {
        query.SetTarget(i, cases[i].source, cases[i].kind);
    }
    query.ComputeTargetsFromCharacter(motion);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(query.targetDistance[i], cases[i].distance, 1e-5f) << cases[i].kind;
        EXPECT_NEAR(query.targetAngle[i], cases[i].angle, 1e-5f) << cases[i].kind;
    }
    // A point whose memory is going is copied into the query, which reads
    // the copy from then on (a plan's own point outlives no plan).
    {
        auto gone = std::make_unique<Vec4>(point);
        CParamIdList copy;
        copy.Setup(1, nullptr, 1, 1.0f);
        copy.SetTarget(0, gone.get(), 0);
        copy.KeepSourcesWithin(gone.get(), sizeof(Vec4));
        gone.reset();
        copy.ComputeTargetsFromMotion(state);
        EXPECT_NEAR(copy.targetDistance[0], 5.0f, 1e-5f);
        EXPECT_NEAR(copy.targetAngle[0], std::atan2(3.0f, 4.0f), 1e-5f);
    }
    query.targetAngle[7] = -1.0f;
    query.ComputeTargetsFromMotion(state);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(query.targetDistance[i], cases[i].motionDistance, 1e-5f) << cases[i].kind;
        EXPECT_NEAR(query.targetAngle[i], cases[i].motionAngle, 1e-5f) << cases[i].kind;
    }

    // A parameter reads its slot through the slot's address; without
    // targets the slots are cleared before the evaluation.
    MotionParamType::InitTable();
    auto& p = query.Current();
    p.Init(1, 0);
    p.SetPointer(0, 0, &query.targetDistance[0], 0, 0);
    p.Evaluate();
    EXPECT_FLOAT_EQ(std::bit_cast<float>(p.items[0].current), 5.0f);
    query.EvaluateUntargeted();
    EXPECT_FLOAT_EQ(std::bit_cast<float>(p.items[0].current), 0.0f);
    EXPECT_EQ(query.targetAngle[5], 0.0f);

    PolarVec2 ahead;
    ahead.SetPolar(2.0f, 0.0f);
    query.SetEndModeByDistance(1.5f, ahead);
    EXPECT_EQ(query.endMode, CParamIdList::kEndNear);
    query.SetEndModeByDistance(2.0f, ahead);
    EXPECT_EQ(query.endMode, CParamIdList::kEndFar);
}

TEST(MotionQueryPoolTest, QueriesLiveOnAListNewestFirstAndGoWithTheirLastReference)
{
    CParamIdList::CreatePool();
    const int live = CParamIdList::LiveCount();
    const auto used = CParamIdList::g_Pool->GetUsed();
    const auto items = MotionUnit::SParamId::g_Pool->GetUsed();
    CParamIdList* a = CParamIdList::Create();
    CParamIdList* b = CParamIdList::Create();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CParamIdList::FirstLive(), b);
    EXPECT_EQ(b->NextLive(), a);
    EXPECT_EQ(CParamIdList::LiveCount(), live + 2);
    // Two propositions as one run, their parameters from the parameter pool.
    a->Setup(2, nullptr, 0, 1.0f);
    a->propositions[0].Init(3, 1);
    a->propositions[1].Init(1, 2);
    EXPECT_EQ(MotionUnit::SParamId::g_Pool->GetUsed(), items + 4);
    a->AddRef();
    a->AddRef();
    CParamIdList::Release(a);
    EXPECT_EQ(CParamIdList::LiveCount(), live + 2);
    CParamIdList::Release(a);
    CParamIdList::Release(b);  // never referenced: goes at once
    EXPECT_EQ(CParamIdList::LiveCount(), live);
    EXPECT_EQ(CParamIdList::g_Pool->GetUsed(), used);
    EXPECT_EQ(MotionUnit::SParamId::g_Pool->GetUsed(), items);
}

}  // namespace
