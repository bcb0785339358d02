// A scripted carry from one box to the other by one team: every second each
// outfield player's role, mark and mode and marking target are printed, so
// a person sees the defenders pick up marks goal-side and a presser close
// the carrier down.
#include "match/AiPlayer.h"
#include "match/Pitch.h"
#include "matchai/onball/TeamMarking.h"
#include "matchai/team/MarkingAssignment.h"
#include "matchai/team/TeamAttackingMovement.h"

#include "OpenPlayFixture.h"

#include <cmath>
#include <cstdio>

namespace {

// Drives one scripted attack through the engine and checks the defending side's marking after
// every frame. The test places the ball and its carrier, calls Step, then reads each defender's
// marking into counters that are judged once the run is over. Placement has to come before Step,
// so that the engine works from the scripted values. The printout made every 50 frames is for a
// reader and decides nothing.
const char* RoleName(const AiPlayer* p)
{
    switch (p->GetRoleId()) {
    case AiClassId::PRDEFAULTDEF:
        return "def";
    case AiClassId::PRDEFAULTATT:
        return "att";
    case AiClassId::PRMARKER:
        return "mark";
    case AiClassId::PRPWBMARKER:
        return "press";
    case AiClassId::PRDEFENSIVEASSISTER:
        return "assist";
    case AiClassId::PRRUNNER:
        return "run";
    case AiClassId::PRKEEPER:
        return "keeper";
    default:
        return "other";
    }
}

void PrintTeam(const char* name, const AiTeam* team)
{
    std::printf("  %s\n", name);
    for (const AiPlayer* p : team->players) {
        if (p->IsKeeper() != 0) {
            continue;
        }
        const MarkingAssignment* m = p->marking;
        std::printf("    %2d %-6s at (%6.1f,%6.1f)", p->squadIndex, RoleName(p), p->position.x, p->position.z);
        if (m != nullptr && m->GetMark() != nullptr) {
            std::printf("  mark %2d mode %d target (%6.1f,%6.1f) dist %.1f", m->GetMark()->squadIndex, m->GetMode(),
                        m->GetMarkingTarget().x, m->GetMarkingTarget().z, m->GetMarkDistance());
        }
        std::printf("\n");
    }
}

using OpenPlayHarness = openplaytest::DemoTeamsWorld;

TEST_F(OpenPlayHarness, DefendersMarkGoalSideAndPressTheCarrier)
{
    AiTeam* home = game->teams[0];
    AiTeam* away = game->teams[1];
    const float half = 0.5f * Pitch::Instance()->length;
    const float homeGoal = home->GetEndSign() * half;
    const int frames = 750;
    GiveBall(home, 0.8f * homeGoal, 0.0f);
    AiPlayer* carrier = home->players[6];
    int goalSide = 0;
    int marked = 0;
    int pressed = 0;
    const float s = away->GetEndSign();
    const Vec4 goal{s * half, 0.0f, 0.0f, 1.0f};
    for (int f = 0; f <= frames; ++f) {
        // Runs evenly from 0.8 to -0.8 of the home goal's x: with that goal at 52.5 the ball goes
        // from 42 to -42 and passes 0 at frame 375.
        const float x = 0.8f * homeGoal - 1.6f * homeGoal * static_cast<float>(f) / static_cast<float>(frames);
        PutBall(x, 6.0f);
        carrier->position = Vec4{x, 0.0f, 6.0f, 1.0f};
        // Agrees with the scripted path: 84 m in 750 frames at 50 a second is 5.6 m/s. Position
        // and velocity are written again each frame, so whatever Step did to the carrier does not
        // build up.
        carrier->velocity = Vec4{-1.6f * homeGoal * 50.0f / static_cast<float>(frames), 0.0f, 0.0f, 0.0f};
        game->ball->possessor = carrier;
        Step();
        if (f % 50 == 0) {
            std::printf("t=%2ds ball (%.1f, %.1f)\n", f / 50, x, 6.0f);
            PrintTeam("away (defending)", away);
            PrintTeam("home (attacking)", home);
            std::printf("  home runners:");
            for (const TeamAttackingMovement::Node* n = home->attackingMovement->first; n != nullptr; n = n->next) {
                std::printf(" %d", n->player->squadIndex);
            }
            std::printf("\n");
        }
        for (const AiPlayer* p : away->players) {
            const MarkingAssignment* m = p->marking;
            if (m == nullptr || m->GetMark() == nullptr) {
                continue;
            }
            // Counts player-frames, not players: a defender who holds a mark for 100 frames adds
            // 100.
            ++marked;
            pressed += m->GetMode() == MarkingAssignment::kPress ? 1 : 0;
            // The target lies nearer the own goal than the mark.
            const Vec4 t = m->GetMarkingTarget();
            const Vec4 o = m->GetMark()->position;
            const float dm = std::hypot(o.x - goal.x, o.z - goal.z);
            // Signed metres from mark to target, measured along the line from the mark to the
            // goal. With the goal at x -52.5, the mark at -40 and the target at -42, all at z 0,
            // this is (-2 * -12.5) / 12.5 = 2.
            const float along = ((t.x - o.x) * (goal.x - o.x) + (t.z - o.z) * (goal.z - o.z)) / dm;
            goalSide += along >= -0.01f ? 1 : 0;
        }
    }
    // Without any mark the equality below would hold as 0 == 0 and prove nothing.
    ASSERT_GT(marked, 0);
    EXPECT_GT(pressed, 0);
    EXPECT_EQ(goalSide, marked);
    // The runners' list is the players in the runner role.
    for (const AiPlayer* p : home->players) {
        EXPECT_EQ(home->attackingMovement->IsRunner(p), p->GetRoleId() == AiClassId::PRRUNNER) << p->squadIndex;
    }
}

}  // namespace
