// The keeper's reach against a shot: whether the ball leaves him time to
// react, and the three heights he covers.
#include "match/AiPlayer.h"
#include "match/AiWorldFixture.h"
#include "matchai/team/setpieces/KeeperReach.h"

#include <cmath>
#include <limits>

namespace {

class KeeperReachTest : public aiworld::HeapTest {};

TEST_F(KeeperReachTest, ReactsOnlyWhenTheBallNeedsMoreThanTheReactionTime)
{
    AiPlayer* keeper = new AiPlayer(nullptr);
    keeper->position = Vec4{50.0f, 0.0f, 1.0f, 1.0f};
    struct Case {
        float ballX;
        float speed;
        bool canReact;
    } const cases[] = {
        {30.0f, 20.0f, true},    // 1.0 s to his line
        {44.5f, 20.0f, false},   // 0.275 s
        {43.9f, 20.0f, true},    // just over
        {56.0f, 10.0f, true},    // from behind him: 0.6 s
        {50.0f, 5.0f, false},    // on his line already
        {40.0f, 0.0f, true},     // a ball at rest
        {40.0f, -3.0f, true},    // no speed towards him
        {40.0f, std::numeric_limits<float>::quiet_NaN(), true},
    };
    for (const Case& c : cases) {
        const KeeperReach reach = KeeperReach::At(keeper, Vec4{c.ballX, 0.3f, -2.0f, 1.0f}, c.speed);
        EXPECT_EQ(reach.canReact, c.canReact) << "ball x " << c.ballX << " speed " << c.speed;
        EXPECT_FLOAT_EQ(reach.low, 0.3f);
        EXPECT_FLOAT_EQ(reach.middle, 1.2f);
        EXPECT_FLOAT_EQ(reach.high, 2.3f);
    }
    delete keeper;
}

TEST_F(KeeperReachTest, NoKeeperReactsToNothing)
{
    EXPECT_FALSE(KeeperReach::At(nullptr, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 20.0f).canReact);
}

}  // namespace
