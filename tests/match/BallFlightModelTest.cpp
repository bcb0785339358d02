/*
 * Checks how flight networks are loaded, shared between ball bodies and turned into launches that
 * arrive where and when they were asked to. The accuracy tests work as a round trip: a simulated
 * flight supplies a reachable target, Solve turns its distance, time and height difference into
 * speed and elevation, LaunchVelocity makes a vector of those, and a second flight shows where
 * that vector leads. The models behind FindModel and BuildLaunch are shared state that exists only
 * while a body holds them. A pack therefore has to be mounted before a BallTrajectory is built,
 * and that body has to outlive the calls that use the models.
 */
#include "foundation/PackFile.h"
#include "match/BallLaunch.h"
#include "match/BallPhysics.h"
#include "match/BallTrajectory.h"
#include "match/BallVector.h"
#include "match/FlightModel.h"
#include "match/FlightModelScaling.h"
#include "match/NeuralNet.h"
#include "platform/host/HostConfig.h"
#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace BallVec;

namespace {

// Where a flight of the launch velocity from the origin is at the step.
Vec4 PositionAtStep(const Vec4& origin, const Vec4& velocity, unsigned step)
{
    // The flight runs on a local scratch body, so the fixture's m_pBody keeps its own state while
    // targets and results are measured.
    BallTrajectory body(BallTrajectory::Scratch{});
    BallLaunch launch;
    launch.m_Position = origin;
    launch.m_Velocity = velocity;
    launch.m_Kind = BallLaunch::kSimulate;
    body.StartFlight(launch);
    const unsigned i = body.StepToSampleIndex(step);
    // An index beyond the flight is held at m_SampleCount, which is itself a readable sample. With
    // 120 samples, an index of 150 gives the position at 120, the end of the flight.
    return body.GetSamplePosition(i < body.m_SampleCount ? i : body.m_SampleCount);
}

// A target that a flight of the category can reach: where a launch in the
// middle of its ranges is at the step (the step scaled to its flight).
struct Target {
    Vec4 point;
    unsigned step;
};

// Flies nine launches, three speeds by three elevations, and takes up to two points from each, so
// a category yields 18 targets at the most. Because the points come from real flights, a solver
// that misses them cannot blame an impossible request.
std::vector<Target> AirTargets(int category, const Vec4& origin, bool beforeBounce)
{
    const FlightModelDescriptor& d = FlightModel::GetDescriptor(category);
    std::vector<Target> targets;
    for (float fs : {0.2f, 0.45f, 0.7f}) {
        for (float fe : {0.25f, 0.5f, 0.75f}) {
            // The descriptor's inputRange holds the speed limits in its first two entries and the
            // elevation limits in the next two. The fractions stay clear of both ends of each
            // range.
            const float speed = d.inputRange[0] + fs * (d.inputRange[1] - d.inputRange[0]);
            const float elevation = d.inputRange[2] + fe * (d.inputRange[3] - d.inputRange[2]);
            BallTrajectory body(BallTrajectory::Scratch{});
            BallLaunch launch;
            launch.m_Position = origin;
            launch.m_Velocity = FlightModels::LaunchVelocity(origin, Vec4{origin.x + 1, origin.y, origin.z + 0.3f, 1},
                                                             speed, elevation);
            launch.m_Kind = BallLaunch::kSimulate;
            body.StartFlight(launch);
            // A flight without a bounce has no landing to scale the steps by, and the first entry
            // of the bounce table would mean nothing, so it adds no targets.
            if (body.GetBounceEntryCount() == 0) {
                continue;
            }
            const unsigned land = body.m_BounceTable[0];
            for (float ft : {0.35f, 0.7f}) {
                // The step is a fraction of the time to the first bounce, cut to a whole number
                // but not below 3. A landing at 45 gives 15 and 31; a landing at 4 gives 3 twice,
                // so short flights can add the same target two times.
                const unsigned step = land * ft > 3.0f ? static_cast<unsigned>(land * ft) : 3u;
                if (beforeBounce || step < land) {
                    targets.push_back(Target{body.GetSamplePosition(step), step});
                }
            }
        }
    }
    return targets;
}

// Mounts the demo disc, whose pack holds the networks ballfit made, and
// builds a ball body, which loads the flight models.
class BallDiscModels : public ::testing::Test {
protected:
    // The order matters: the disc directory is set before the file system starts, and the pack is
    // open before the body is built, since building it reads the networks.
    void SetUp() override
    {
        HostConfig& config = GetHostConfig();
        // Saved ahead of the first assertion, because TearDown runs even when SetUp fails and
        // would otherwise restore an empty path.
        m_SavedDisc = config.discDir;
        config.discDir = testsupport::DiscDir();
        ASSERT_TRUE(testsupport::StartPackFileSystem());
        ASSERT_EQ(OpenPackFile("\\KOBROOT\\pack_ee.pak"), 0) << "no demo disc at " << config.discDir;
        m_pBody = new BallTrajectory();
    }
    void TearDown() override
    {
        delete m_pBody;
        GetHostConfig().discDir = m_SavedDisc;
    }

    // Stays null when SetUp stops at an assertion, which makes the delete in TearDown harmless.
    BallTrajectory* m_pBody = nullptr;
    std::string m_SavedDisc;
};

// A network image made by mknnf: all weights zero, so every output is 0.5,
// and the given closing floats (speed scale and offset, elevation scale and
// offset).
std::string ConstantNet(const testsupport::TempDir& dir, const std::string& closing)
{
    const std::string out = dir.Path("net.nnf");
    EXPECT_TRUE(testsupport::RunToolOk("mknnf", {"--layers", "2,3,1", "--closing", closing, out}));
    const std::vector<std::uint8_t> bytes = testsupport::ReadFile(out);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(BallFlightModels, DescriptorsAndTheirSets)
{
    EXPECT_EQ(FlightModel::GetDescriptor(0).kind, FlightModelDescriptor::kNoData);
    EXPECT_EQ(FlightModel::GetDescriptor(12).kind, FlightModelDescriptor::kNoData);
    // Categories 1 to 11 are backed by networks; the ones on either side, 0 and 12, are the
    // entries without data.
    for (int i = 1; i <= 11; ++i) {
        EXPECT_EQ(FlightModel::GetDescriptor(i).kind, FlightModelDescriptor::kNeuralNet) << i;
    }
    const FlightModelDescriptor& onebounce = FlightModel::GetDescriptor(2);
    EXPECT_EQ(onebounce.inputRange[1], 30.0f);
    EXPECT_EQ(onebounce.outputRange[1], 35.0f);
    EXPECT_STREQ(FlightModel::GetDescriptor(1).names[FlightModelDescriptor::kMainFile], "ball/BallGroundPass_Short.nnf");
    EXPECT_STREQ(FlightModel::GetDescriptor(10).names[FlightModelDescriptor::kOptionalNet2], "ballAirshot_Deflection.nn");
    EXPECT_EQ(FlightModels::GetSetOf(12), -1);
    // The second argument is a position within the set, not a category: position 1 of the air
    // passes is category 9.
    EXPECT_EQ(FlightModels::GetSetDescriptor(FlightModels::kAirPasses, 1), 9);
    EXPECT_EQ(FlightModels::GetSetSize(FlightModels::kGroundPasses), 6);

    // A category without data loads nothing.
    FlightModel none;
    EXPECT_FALSE(none.Load(0));
    EXPECT_EQ(none.GetNetworkCount(), 0);
}

TEST(BallFlightModels, RefusedImagesLeaveTheirNetworksEmpty)
{
    testsupport::TempDir dir;
    std::string version2 = ConstantNet(dir, "0.04,0.5,1,0");
    // The header is stored with its low byte first, so the byte at index 2 is the one that turns
    // the version half into 2.
    version2[2] = 2;  // header 0x00020004
    std::string truncated = ConstantNet(dir, "0.04,0.5,1,0");
    truncated.resize(truncated.size() / 2);
    testsupport::TestPack pack({{"ball/BallGroundPass_Short.nnf", version2},
                                {"ball/BallGroundPass_1Bounce.nnf", truncated},
                                {"ball/BallGroundPass_2Bounce.nnf", ConstantNet(dir, "0.04,10,1,0.15")}});
    ASSERT_TRUE(pack.Mounted());
    for (int category : {1, 2}) {
        FlightModel model;
        // Load reports success and the network is counted even though its image was refused. Only
        // HasMainNetwork tells whether there is something to solve with, so callers cannot rely on
        // the return value of Load.
        EXPECT_TRUE(model.Load(category));
        EXPECT_EQ(model.GetNetworkCount(), 1);
        EXPECT_FALSE(model.HasMainNetwork()) << category;
    }
    FlightModel good;
    ASSERT_TRUE(good.Load(3));
    ASSERT_TRUE(good.HasMainNetwork());
    float speed = 0.0f;
    float elevation = 0.0f;
    ASSERT_TRUE(good.Solve(10.0f, 1.0f, 0.0f, speed, elevation));
    // The constant output 0.5 is divided by the speed scale and the offset is added: 0.5 / 0.04 +
    // 10 = 22.5. The net has a single output, and the elevation comes out as the fourth closing
    // value alone, 0.15.
    EXPECT_FLOAT_EQ(speed, 0.5f / 0.04f + 10.0f);
    EXPECT_FLOAT_EQ(elevation, 0.15f);

    // Through the sets: no launch from an empty network.
    BallTrajectory body;
    FlightRequest request;
    request.target = Vec4{10, 0.108f, 0, 1};
    request.time = 1.0f;
    request.category = 1;
    BallLaunch launch;
    EXPECT_FALSE(FlightModels::BuildLaunch(request, launch));
    request.category = 3;
    EXPECT_TRUE(FlightModels::BuildLaunch(request, launch));
}

TEST(BallFlightModels, EveryBodyBuiltAfterTheLastOneWentReadsTheFilesAgain)
{
    testsupport::TempDir dir;
    std::string first = ConstantNet(dir, "0.04,1,1,0");
    testsupport::TestPack pack({{"ball/BallGroundPass_Short.nnf", first}});
    ASSERT_TRUE(pack.Mounted());
    float speed = 0.0f;
    float elevation = 0.0f;
    {
        BallTrajectory match;
        BallTrajectory another;  // a second body shares the loaded models
        ASSERT_NE(FlightModels::FindModel(1), nullptr);
        ASSERT_TRUE(FlightModels::FindModel(1)->Solve(5.0f, 1.0f, 0.0f, speed, elevation));
        // 0.5 / 0.04 + 1 = 13.5. The second file differs only in its speed offset, 2 instead of 1,
        // so 14.5 further down proves that the new image was read.
        EXPECT_FLOAT_EQ(speed, 13.5f);
    }
    EXPECT_EQ(FlightModels::FindModel(1), nullptr);
    const std::string second = ConstantNet(dir, "0.04,2,1,0");
    // The new network reaches the next body in three steps: the source file is replaced, the pack
    // is built again from it, and the pack is remounted. Only then may the body be constructed.
    ASSERT_TRUE(testsupport::WriteFile(pack.Dir().Path("src/ball/BallGroundPass_Short.nnf"),
                                       std::vector<std::uint8_t>(second.begin(), second.end())));
    ASSERT_TRUE(testsupport::RunToolOk("mkpak", {pack.Dir().Path("src"), pack.PackPath()}));
    ASSERT_TRUE(pack.Remount());
    BallTrajectory next;
    ASSERT_TRUE(FlightModels::FindModel(1)->Solve(5.0f, 1.0f, 0.0f, speed, elevation));
    EXPECT_FLOAT_EQ(speed, 14.5f);
}

TEST_F(BallDiscModels, DescriptorTenLoadsThreeNetworks)
{
    const FlightModel* shot = FlightModels::FindModel(10);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetNetworkCount(), 3);
    for (int slot = 0; slot < 3; ++slot) {
        ASSERT_NE(shot->GetNetwork(slot), nullptr);
        EXPECT_FALSE(shot->GetNetwork(slot)->IsEmpty()) << slot;
    }
    // The carry network: a faster, higher shot carries further.
    float slow[2];
    float fast[2];
    // Slot 1 is evaluated directly with the same elevation of 0.4 both times, so the gain in the
    // first output comes from the speed alone. The margin of 5 rules out a network that is nearly
    // flat.
    ASSERT_TRUE(shot->EvaluateDirect(1, 15.0f, 0.4f, slow));
    ASSERT_TRUE(shot->EvaluateDirect(1, 30.0f, 0.4f, fast));
    EXPECT_GT(fast[0], slow[0] + 5.0f);
    for (int category = 1; category <= 11; ++category) {
        ASSERT_NE(FlightModels::FindModel(category), nullptr);
        EXPECT_TRUE(FlightModels::FindModel(category)->HasMainNetwork()) << category;
    }
}

// The stated accuracy of a launch solved through a fitted network alone:
// along the ground within 0.5 m plus 8 % of the distance, through the air
// within 0.5 m plus 12 % of it. The target correction closes the rest.
TEST_F(BallDiscModels, FittedGroundNetworksLaunchNearTheirTargets)
{
    const Vec4 origin{0.0f, 0.108f, 0.0f, 1.0f};
    for (int category : {1, 2, 3, 4, 5}) {
        const FlightModelDescriptor& d = FlightModel::GetDescriptor(category);
        for (float f : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
            const float speed = d.inputRange[0] + f * (d.inputRange[1] - d.inputRange[0]);
            for (unsigned step : {15u, 30u, 50u, 75u, 100u, 150u}) {
                // The aim is straight along x from an origin at x = 0, so the x of a position is
                // also its distance and can go to Solve as it is.
                const Vec4 aim = FlightModels::LaunchVelocity(origin, Vec4{1, 0.108f, 0, 1}, speed, d.inputRange[2]);
                const Vec4 target = PositionAtStep(origin, aim, step);
                float s = 0.0f;
                float e = 0.0f;
                // Steps are 0.02 s apart, so step 50 asks for an arrival after 1.0 s. The height
                // difference is 0 for a ball along the ground.
                ASSERT_TRUE(FlightModels::FindModel(category)->Solve(target.x, step * 0.02f, 0.0f, s, e));
                const Vec4 got = PositionAtStep(origin, FlightModels::LaunchVelocity(origin, target, s, e), step);
                // Positions are compared, not the recovered speed and elevation. At 20 m the
                // allowance is 0.5 + 1.6 = 2.1 m.
                EXPECT_LT(std::fabs(got.x - target.x), 0.5f + 0.08f * target.x)
                    << "category " << category << " speed " << speed << " step " << step;
            }
        }
    }
}

TEST_F(BallDiscModels, FittedAirNetworksLaunchNearTheirTargets)
{
    for (int category : {6, 7, 8, 9, 10, 11}) {
        // Each category starts at the height its network was fitted for; kFits is indexed by the
        // category number.
        const Vec4 origin{0.0f, FlightModelScaling::kFits[category].originHeight, 0.0f, 1.0f};
        const std::vector<Target> targets = AirTargets(category, origin, false);
        // Keeps the loop below from passing on an empty or nearly empty list, as flights that do
        // not bounce are left out of it.
        ASSERT_GE(targets.size(), 10u) << category;
        for (const Target& t : targets) {
            const float distance = HorizontalLength(Sub(t.point, origin));
            float s = 0.0f;
            float e = 0.0f;
            // Distance is measured over the ground and height relative to the origin, so the two
            // together describe the target as seen from the ball.
            ASSERT_TRUE(FlightModels::FindModel(category)->Solve(distance, t.step * 0.02f, t.point.y - origin.y, s, e));
            const Vec4 got = PositionAtStep(origin, FlightModels::LaunchVelocity(origin, t.point, s, e), t.step);
            EXPECT_LT(Distance(got, t.point), 0.5f + 0.12f * Distance(t.point, origin))
                << "category " << category << " step " << t.step << " target " << t.point.x << ", " << t.point.y;
        }
    }
}

TEST_F(BallDiscModels, TargetCorrectionClosesTheRest)
{
    // Passes along the ground from anywhere on the pitch: on the target at
    // the arrival step.
    const Vec4 origins[] = {{-20.0f, 0.108f, 5.0f, 1.0f}, {30.0f, 0.108f, -25.0f, 1.0f}};
    for (const Vec4& origin : origins) {
        m_pBody->PlaceAtRest(origin);
        for (float distance : {3.0f, 8.0f, 15.0f, 22.0f}) {
            for (float time : {0.6f, 1.2f, 2.0f}) {
                // Ties the direction to the distance, in radians, so the passes point different
                // ways without another loop: 3 m gives 2.1 and 8 m gives 5.6.
                const float angle = distance * 0.7f;
                const Vec4 target{origin.x + distance * std::cos(angle), 0.108f, origin.z + distance * std::sin(angle), 1};
                BallLaunch launch;
                // No origin is passed, so the start of the pass comes from the body, which is why
                // it was placed at rest there first.
                ASSERT_TRUE(BallPhysics::PredictPassFlight(launch, target, Vec4{0, 0, 0, 0}, 0, *m_pBody, time));
                // Whatever flights the prediction tries out, the body it was given has to be the
                // current one afterwards.
                EXPECT_EQ(BallTrajectory::GetCurrent(), m_pBody);
                m_pBody->StartFlight(launch);
                const Vec4 at = m_pBody->GetSamplePosition(m_pBody->StepToSampleIndex(launch.m_ArrivalStep));
                EXPECT_LT(HorizontalLength(Sub(at, target)), 0.01f) << distance << " in " << time;
            }
        }
    }
    // Air passes retimed onto the target at the arrival step; shots sheared
    // onto it where they arrive.
    for (int category : {6, 10}) {
        const Vec4 origin{0.0f, 0.108f, 0.0f, 1.0f};
        for (const Target& t : AirTargets(category, origin, false)) {
            FlightRequest request;
            request.origin = origin;
            request.target = t.point;
            request.time = t.step * 0.02f;
            request.category = category;
            BallLaunch launch;
            ASSERT_TRUE(FlightModels::BuildLaunch(request, launch));
            m_pBody->StartFlight(launch);
            ASSERT_TRUE(m_pBody->m_Arrival.found);
            // A pass is held to the step its launch promised. A shot is held only to the place, so
            // its index is the one the flight itself found for the arrival.
            const unsigned arrival = category == 6 ? static_cast<unsigned>(launch.m_ArrivalStep) : m_pBody->m_Arrival.index;
            EXPECT_LT(Distance(m_pBody->GetSamplePosition(arrival), t.point), 0.01f)
                << "category " << category << " step " << t.step;
        }
    }
}

TEST_F(BallDiscModels, AirPassesRiseAndComeDownOnTheTargetAtTheirTime)
{
    // Passes through the air to a target on the pitch (height 0, as the pass
    // actions aim): the ball rises and lands on the target at the arrival time.
    struct Case {
        float distance;
        float time;
        float minPeak;
    };
    const Case cases[] = {{30.0f, 1.9f, 1.0f}, {30.0f, 2.4f, 1.5f}, {15.0f, 1.35f, 0.5f}, {45.0f, 2.9f, 2.0f}};
    const Vec4 origin{-10.0f, 0.108f, 4.0f, 1.0f};
    for (const Case& c : cases) {
        m_pBody->PlaceAtRest(origin);
        // The factors 0.6 and 0.8 make a unit direction, so the target lies exactly c.distance
        // away: 30 m becomes 18 along x and 24 along z.
        const Vec4 target{origin.x + c.distance * 0.6f, 0.0f, origin.z - c.distance * 0.8f, 1.0f};
        BallLaunch launch;
        ASSERT_TRUE(BallPhysics::PredictAirPassFlight(launch, target, Vec4{0, 0, 0, 0}, 0, *m_pBody, c.time))
            << c.distance << " in " << c.time;
        EXPECT_TRUE(FlightModels::GetSetOf(launch.m_Category) == FlightModels::kAirPasses);
        m_pBody->StartFlight(launch);
        const unsigned arrival = m_pBody->StepToSampleIndex(static_cast<unsigned>(launch.m_ArrivalStep));
        // Has to stop the test on failure, since the loop below reads each sample up to and
        // including the arrival.
        ASSERT_LE(arrival, m_pBody->m_SampleCount);
        float peak = 0.0f;
        for (unsigned i = 0; i <= arrival; ++i) {
            peak = std::fmax(peak, m_pBody->GetSamplePosition(i).y);
        }
        const Vec4 at = m_pBody->GetSamplePosition(arrival);
        EXPECT_GT(peak, c.minPeak) << c.distance << " in " << c.time;
        // The target was given at height 0, but a ball on the pitch sits at 0.108, as the origin
        // does, so that is the height expected here.
        EXPECT_LT(Distance(at, Vec4{target.x, 0.108f, target.z, 1.0f}), 1.0f)
            << c.distance << " in " << c.time << ": at " << at.x << ", " << at.y << ", " << at.z;
    }
    // The same target handed to the ground solver rolls along the pitch.
    m_pBody->PlaceAtRest(origin);
    BallLaunch ground;
    ASSERT_TRUE(BallPhysics::PredictPassFlight(ground, Vec4{origin.x + 18.0f, 0.0f, origin.z - 24.0f, 1.0f},
                                               Vec4{0, 0, 0, 0}, 0, *m_pBody, 1.9f));
    EXPECT_EQ(FlightModels::GetSetOf(ground.m_Category), FlightModels::kGroundPasses);
}

TEST_F(BallDiscModels, RequestsBySpeedFindTheirTime)
{
    const Vec4 origin{0.0f, 0.108f, 0.0f, 1.0f};
    FlightRequest request;
    request.origin = origin;
    request.target = Vec4{25.0f, 1.5f, 3.0f, 1.0f};
    request.category = 6;
    // Only the speed is given and the time is left for BuildLaunch to find, the reverse of the
    // requests in the other tests.
    request.speed = 22.0f;
    BallLaunch launch;
    ASSERT_TRUE(FlightModels::BuildLaunch(request, launch));
    EXPECT_NEAR(launch.m_Speed, 22.0f, 0.5f);
    EXPECT_GT(launch.m_ArrivalTime, 0.5f);
    // The step is the time in fiftieths of a second, cut to a whole number, plus one: 1.13 s gives
    // 56 and so step 57.
    EXPECT_EQ(launch.m_ArrivalStep, static_cast<int>(launch.m_ArrivalTime * 50.0f) + 1);
    // The slowest passes have no data: their speed is searched on the flight.
    request.category = 0;
    request.target = Vec4{1.5f, 0.108f, 0.0f, 1.0f};
    request.time = 1.0f;
    ASSERT_TRUE(FlightModels::BuildLaunch(request, launch));
    // A time of 1.0 s means step 51. The reused request still carries the speed of 22, yet the
    // ball has to be 1.5 m out at that step, so the time decides here.
    EXPECT_NEAR(PositionAtStep(origin, launch.m_Velocity, 51).x, 1.5f, 0.02f);
}

TEST_F(BallDiscModels, TheCrossBuildersLandOnTheirTargetsInTheTravelTime)
{
    const Vec4 origin{-30.0f, 0.108f, -25.0f, 1.0f};
    m_pBody->PlaceAtRest(origin);
    struct Case {
        Vec4 target;
        float time;
        bool atBallHeight;
    };
    const Case cases[] = {
        {{-10.0f, 3.0f, -5.0f, 1.0f}, 1.4f, true},   // the height is the ball's
        {{-12.0f, 1.6f, -2.0f, 1.0f}, 1.5f, false},  // a head-high cross
        {{-20.0f, 0.108f, -10.0f, 1.0f}, 1.1f, false},
    };
    for (const Case& c : cases) {
        BallLaunch launch;
        Vec4 aim{0.0f, 0.0f, 0.0f, 0.0f};
        // The two builders take their last two arguments in opposite order: time then body here,
        // body then time in the other. Both write the launch velocity to aim as well.
        const bool ok = c.atBallHeight ? FlightModels::BuildLaunchAtBallHeight(launch, c.target, aim, c.time, *m_pBody)
                                       : FlightModels::BuildLaunchToTarget(launch, c.target, aim, *m_pBody, c.time);
        ASSERT_TRUE(ok) << c.target.x;
        EXPECT_EQ(aim.x, launch.m_Velocity.x);
        EXPECT_EQ(aim.y, launch.m_Velocity.y);
        EXPECT_EQ(launch.m_ArrivalStep, static_cast<int>(c.time * 50.0f) + 1);
        m_pBody->StartFlight(launch);
        Vec4 want = c.target;
        if (c.atBallHeight) {
            // The 3.0 in the target is ignored by this builder; the ball arrives at the height it
            // started from, 0.108.
            want.y = origin.y;
        }
        const Vec4 at = m_pBody->GetSamplePosition(static_cast<unsigned>(launch.m_ArrivalStep));
        EXPECT_LT(Distance(at, want), 0.01f) << c.target.x;
        // Puts the ball back at the start, because the builders take the origin from the body and
        // the flight has just used it.
        m_pBody->PlaceAtRest(origin);
    }
    // No travel time, no launch.
    BallLaunch none;
    Vec4 aim{};
    EXPECT_FALSE(FlightModels::BuildLaunchToTarget(none, cases[1].target, aim, *m_pBody, 0.0f));
}
