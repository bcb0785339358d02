/*
 * Tests how OpenAngleSet splits a sector around a view point into arcs blocked by opponents and
 * arcs left open. A fake view supplies opponents from a plain vector, and the fixture builds a
 * fresh set on the AI heap's area for each test. Most tests go through Search, which runs Setup,
 * Compute and Collect in that order and then reads the blocked and open lists. The merging tests
 * skip Compute and feed arcs in by hand, so their results don't depend on any opponent.
 */
#include "match/AiHeap.h"
#include "matchai/onball/OpenAngleSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = 0.017453292f;

// A mental map of the opposing team seen from a view point.
class FakeView : public OpenAngleView {
public:
    struct Opponent {
        Vec4 position;
        Vec4 velocity;
        bool seen = true;
    };

    Vec4 GetViewPoint() const override { return viewPoint; }
    int GetTeamIndex() const override { return teamIndex; }
    int GetOpponentTeamIndex() const override { return opponentTeam; }
    int GetOpponentCount() const override { return static_cast<int>(opponents.size()); }
    // An unseen opponent returns false and leaves both outputs unwritten, so the result must be
    // tested before they are read. The index is not range-checked.
    bool GetOpponentRecord(int i, float* distance, float* direction) const override
    {
        const Opponent& o = opponents[static_cast<std::size_t>(i)];
        if (!o.seen) {
            return false;
        }
        Measure(o.position, distance, direction);
        return true;
    }
    void EstimateOpponent(int i, Vec4* position, Vec4* velocity, float* distance, float* direction) const override
    {
        const Opponent& o = opponents[static_cast<std::size_t>(i)];
        *position = o.position;
        *velocity = o.velocity;
        Measure(o.position, distance, direction);
    }
    // Speed and motion limits are the same for every opponent, so differences between arcs come
    // only from position, velocity and ball speed.
    float GetBaseTopSpeed(int) const override { return 8.0f; }
    float GetMotionLimitPositive(int) const override { return 4.0f; }
    float GetMotionLimitNegative(int) const override { return -4.0f; }
    bool OpponentsHaveKeeper() const override { return true; }

    void Add(float x, float z, float vx = 0.0f, float vz = 0.0f)
    {
        opponents.push_back({Vec4{x, 0, z, 1}, Vec4{vx, 0, vz, 0}, true});
    }

    Vec4 viewPoint{0, 0, 0, 1};
    int teamIndex = 1;
    int opponentTeam = 1;
    std::vector<Opponent> opponents;

private:
    // Works in the ground plane and ignores y. atan2 gives negative angles for z below the view
    // point, and these are raised by a full turn: a point at (20, -3) is at about -8.5 degrees and
    // is reported as 351.5.
    void Measure(const Vec4& p, float* distance, float* direction) const
    {
        const float dx = p.x - viewPoint.x;
        const float dz = p.z - viewPoint.z;
        *distance = std::sqrt(dx * dx + dz * dz);
        float a = std::atan2(dz, dx);
        *direction = a < 0 ? a + 2 * kPi : a;
    }
};

class OpenAngleSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The area backs the heap, so teardown runs in reverse: the set is deleted first, then the
        // heap is destroyed, and the memory is freed last.
        area = std::aligned_alloc(128, AiHeap::GetAreaSize());
        AiHeap::Create(area, AiHeap::GetAreaSize());
        set = new OpenAngleSet();
    }
    void TearDown() override
    {
        delete set;
        AiHeap::Destroy();
        std::free(area);
    }
    // A search of the sector ahead (-45 to 45 degrees) with a ball of the given speed.
    void Search(float ballSpeed, float maxDistance = 40.0f, int excluded = -1,
                AngleInterval sector = AngleInterval(7 * kPi / 4, kPi / 4))
    {
        // The default sector starts at 315 degrees and ends at 45, so it wraps through zero. The
        // huge limit given to Collect keeps every open interval.
        set->Setup(&view, sector, OpenAngleSet::Window{-1.0f, -1.0f}, excluded, maxDistance, ballSpeed);
        set->Compute();
        set->Collect(0x7fffffff);
    }
    float BlockedWidth() const
    {
        float w = 0;
        for (const auto* n = set->GetBlocked().First(); n; n = set->GetBlocked().Next(n)) {
            w += n->interval.Width();
        }
        return w;
    }

    void* area = nullptr;
    FakeView view;
    OpenAngleSet* set = nullptr;
};

}  // namespace

TEST_F(OpenAngleSetTest, NothingBlockingLeavesTheSectorOpen)
{
    // His direction is 180 degrees, outside the 315 to 45 sector.
    view.Add(-10, 0);  // behind the view point
    Search(15.0f);
    ASSERT_EQ(set->GetOpen().Count(), 1);
    EXPECT_EQ(set->GetOpen().First()->interval, AngleInterval(7 * kPi / 4, kPi / 4));
    EXPECT_EQ(set->GetRemovedCount(), 0);
}

TEST_F(OpenAngleSetTest, AnOpponentAheadBlocksLessAgainstAFasterBall)
{
    view.Add(10, 0);
    Search(10.0f);
    ASSERT_EQ(set->GetBlocked().Count(), 1);
    // Copied, because the next Search reuses the same set and replaces its blocked list.
    const AngleInterval slow = set->GetBlocked().First()->interval;
    EXPECT_TRUE(slow.Contains(0.0f));
    EXPECT_EQ(set->GetOpen().Count(), 2);  // a gap on each side
    const float slowWidth = slow.Width();
    Search(30.0f);
    const float fastWidth = BlockedWidth();
    EXPECT_LT(fastWidth, slowWidth);
    // Standing, his reach is symmetric about his direction.
    const AngleInterval fast = set->GetBlocked().First()->interval;
    EXPECT_NEAR(AngleDifference(fast.end, 0.0f), -AngleDifference(fast.start, 0.0f), 1e-3f);
}

TEST_F(OpenAngleSetTest, RunningAcrossWidensTheSideHeRunsTo)
{
    view.Add(10, 0, 0.0f, 6.0f);  // running towards +z, the side of increasing angle
    Search(10.0f);
    ASSERT_EQ(set->GetBlocked().Count(), 1);
    const AngleInterval arc = set->GetBlocked().First()->interval;
    // His direction is angle 0, so the arc's end must lie further from 0 than its start does.
    EXPECT_GT(AngleDifference(arc.end, 0.0f), -AngleDifference(arc.start, 0.0f));
}

TEST_F(OpenAngleSetTest, CloseFarAndExcludedOpponentsDoNotBlock)
{
    // The distance is sqrt(0.09 + 0.01), about 0.32 m.
    view.Add(0.3f, 0.1f);  // within 0.4 m of the view point
    Search(15.0f);
    EXPECT_EQ(set->GetBlocked().Count(), 0);
    view.opponents.clear();
    view.Add(50, 0);  // beyond maxDistance
    Search(15.0f, 40.0f);
    EXPECT_EQ(set->GetBlocked().Count(), 0);
    view.opponents.clear();
    // Index 0, at about 351.5 degrees, must be the one arc left once index 1 is excluded.
    view.Add(20, -3);
    view.Add(12, 2);  // the receiver, index 1
    Search(15.0f, 40.0f, 1);
    EXPECT_EQ(set->GetBlocked().Count(), 1);
    EXPECT_TRUE(set->GetBlocked().First()->interval.Contains(std::atan2(-3.0f, 20.0f) + 2 * kPi));
    // Unseen opponents are not candidates.
    view.opponents[0].seen = false;
    Search(15.0f, 40.0f, 1);
    EXPECT_EQ(set->GetBlocked().Count(), 0);
}

TEST_F(OpenAngleSetTest, ArcsCloserThanADegreeMerge)
{
    const AngleInterval sector(0.0f, kPi);
    set->Setup(&view, sector, OpenAngleSet::Window{0, 0}, -1, 40.0f, 15.0f);
    set->RemoveBlocked(AngleInterval(10 * kDeg, 20 * kDeg));
    // The 0.5 degree gap to the arc before it closes, giving 10-30, while the 1.5 degree gap
    // between 70 and 71.5 stays open. Three arcs remain.
    set->RemoveBlocked(AngleInterval(20.5f * kDeg, 30 * kDeg));
    set->RemoveBlocked(AngleInterval(60 * kDeg, 70 * kDeg));
    set->RemoveBlocked(AngleInterval(71.5f * kDeg, 80 * kDeg));
    set->Merge();
    ASSERT_EQ(set->GetBlocked().Count(), 3);
    EXPECT_NEAR(set->GetBlocked().First()->interval.end, 30 * kDeg, 1e-6f);
    set->Collect(0x7fffffff);
    // Open: 0-10, 30-60, 70-71.5, 80-180, widest first.
    ASSERT_EQ(set->GetOpen().Count(), 4);
    EXPECT_NEAR(set->GetOpen().First()->interval.start, 80 * kDeg, 1e-6f);
    EXPECT_NEAR(set->GetOpen().Last()->interval.Width(), 1.5f * kDeg, 1e-5f);
    // Collect can run again on the same blocked arcs; a limit of 2 leaves two of the four open
    // intervals.
    set->Collect(2);
    EXPECT_EQ(set->GetOpen().Count(), 2);

    // A sector of zero width answers with the full circle; an angle outside
    // every open interval gets {0, 0}.
    set->Collect(0x7fffffff);
    // 25 degrees falls inside the merged 10-30 arc, while 45 lies in the open 30-60 interval.
    EXPECT_EQ(set->PickContaining(25 * kDeg), AngleInterval(0, 0));
    EXPECT_NEAR(set->PickContaining(45 * kDeg).start, 30 * kDeg, 1e-6f);
    set->Setup(&view, AngleInterval(1.0f, 1.0f), OpenAngleSet::Window{0, 0}, -1, 40.0f, 15.0f);
    EXPECT_TRUE(set->PickContaining(2.0f).IsFull());
}

TEST_F(OpenAngleSetTest, NearlyFullBlockingBecomesFull)
{
    set->Setup(&view, AngleInterval(kPi / 2, kPi), OpenAngleSet::Window{0, 0}, -1, 40.0f, 15.0f);
    set->RemoveBlocked(AngleInterval(1 * kDeg, 180 * kDeg));
    // This arc wraps through zero. The gaps left are 0.2 degrees at 180 and 0.5 degrees at 0.5,
    // both under a degree, so the two arcs close into a full circle.
    set->RemoveBlocked(AngleInterval(180.2f * kDeg, 0.5f * kDeg));
    set->Merge();
    ASSERT_EQ(set->GetBlocked().Count(), 1);
    EXPECT_TRUE(set->GetBlocked().First()->interval.IsFull());
    set->Collect(0x7fffffff);
    EXPECT_EQ(set->GetOpen().Count(), 0);
}

TEST_F(OpenAngleSetTest, ReusedSetGivesTheSameAnswerAndCapsCandidates)
{
    for (int i = 0; i < 15; ++i) {
        // Directions run from about -37 to 20 degrees and distances from 10 to about 23 m, so
        // neither sector nor range rules anyone out and only the cap limits the count.
        view.Add(8.0f + static_cast<float>(i), -6.0f + static_cast<float>(i));
    }
    Search(15.0f);
    const int blocked = set->GetBlocked().Count();
    const float width = BlockedWidth();
    EXPECT_EQ(set->GetCandidateCount(), OpenAngleSet::kMaxCandidates);  // all 15 lie in the sector
    // Arcs left over from the first search would change the count or the total width.
    Search(15.0f);
    EXPECT_EQ(set->GetBlocked().Count(), blocked);
    EXPECT_FLOAT_EQ(BlockedWidth(), width);
}
