// Collision responses and ball collisions: how long a response lasts, the
// sidestep of a standing responder and the pad handed over on a switch.
#include "matchai/onball/CollisionResponse.h"

#include "match/AiWorldFixture.h"
#include "match/InputTrigger.h"
#include "match/MatchClock.h"
#include "match/PadInputState.h"

#include <gtest/gtest.h>

namespace {

TEST(CollisionResponseTimer, EndsOnTheFourthUpdateWithoutARefresh)
{
    struct Case {
        const char* refreshes;  // per update: 'r' refreshed before it, '.' not
        int endsAt;             // the update that ends it (1-based), 0 never
    };
    const Case cases[] = {
        // The update after a refresh clears it; the 4th after that ends it.
        {"r.....", 5},
        {"rrrrrrrrrr", 0},  // refreshed every frame it never ends
        {"rr.r.....", 8},   // the count starts again after each refresh
        {".....", 4},
    };
    for (const Case& c : cases) {
        CollisionResponseTimer timer;
        int ended = 0;
        for (int i = 0; c.refreshes[i] != '\0' && ended == 0; ++i) {
            if (c.refreshes[i] == 'r') {
                timer.refreshed = true;
            }
            if (timer.Step()) {
                ended = i + 1;
            }
        }
        EXPECT_EQ(ended, c.endsAt) << c.refreshes;
    }
}

class CollisionWorld : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        IntoOpenPlay();
        team = game->teams[0];
        a = team->players[5];
        b = team->players[6];
        aiworld::Teleport(a, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
        aiworld::Teleport(b, Vec4{0.6f, 0.0f, 0.0f, 1.0f});
    }
    AiTeam* team = nullptr;
    AiPlayer* a = nullptr;
    AiPlayer* b = nullptr;
};

TEST_F(CollisionWorld, AStandingResponderMakesNoSidestep)
{
    // No running motion: he stands still.
    a->SetMotionPlan(nullptr);
    a->speedStamp = -1.0f;
    ASSERT_LE(a->GetSpeed(), CollisionResponseRegistry::kStandingSpeed);
    const Vec4 before = a->target;
    PaCollisionResponse response(a, 0);
    EXPECT_FALSE(response.Start(b));
    EXPECT_EQ(a->target.x, before.x);
    EXPECT_EQ(a->target.z, before.z);
}

TEST_F(CollisionWorld, SwitchPlayerHandsThePadOver)
{
    PadInputState pad(0);
    team->AddPadState(&pad);
    a->AttachPadController(&pad);
    ASSERT_EQ(a->pad, &pad);
    ASSERT_TRUE(InputTrigger::CreatePools());
    ButtonTrigger* pressed = ButtonTrigger::Create();
    ASSERT_NE(pressed, nullptr);
    pressed->direction = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    const InputTrigger& trigger = *pressed;

    PaCollisionResponse response(a, 0);
    EXPECT_EQ(response.OnSwitchPlayer(trigger), 1);
    EXPECT_NE(pad.player, a);
    ASSERT_NE(pad.player, nullptr);

    AiPlayer* holder = pad.player;
    PaBallCollision hit(holder);
    EXPECT_EQ(hit.OnSwitchPlayer(trigger), 1);
    EXPECT_NE(pad.player, holder);
    team->RemovePadState(&pad);
    InputTrigger::Destroy(pressed);
}

TEST_F(CollisionWorld, ABallCollisionHoldsItsPlayerOffBriefly)
{
    MatchClock::Instance()->matchTime = 50.0f;
    PaBallCollision hit(a);
    hit.SetKind(8);
    EXPECT_EQ(hit.kind, 8);
    EXPECT_FLOAT_EQ(hit.stampA, 50.0f);
    EXPECT_FLOAT_EQ(a->holdOffTime, 50.2f);
}

}  // namespace
