// A scripted ball carried from one goal to the other and back, each team
// owning it one way (its central midfielder on the ball): every second the shape of both teams is printed, so a
// person sees the lines follow the ball and the shape change with
// possession.
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamShape.h"
#include "matchai/team/openplay/TeamTactics.h"

#include "OpenPlayFixture.h"

#include <cstdio>
#include <string>

namespace {

const char* const kModeNames[4] = {"NormalAttack", "FullAttack", "NormalDefend", "FullDefend"};
const char* const kThirdNames[3] = {"D", "M", "A"};

void PrintTeam(const char* name, AiTeam* team)
{
    TeamTactics* t = team->tactics;
    const int mode = t->mode.mode;
    std::printf("  %s mode %s  att[%6.1f %6.1f %6.1f]  def[%6.1f %6.1f %6.1f]  offside %6.1f\n", name,
                mode >= 0 && mode < 4 ? kModeNames[mode] : "unset", t->depths.depth[1][0], t->depths.depth[1][1],
                t->depths.depth[1][2], t->depths.depth[0][0], t->depths.depth[0][1], t->depths.depth[0][2],
                team->shape->GetPlayerValue());
    std::string thirds = "    thirds";
    for (int k = 0; k < 3; ++k) {
        thirds += std::string(" ") + kThirdNames[k] + ":";
        for (const FormationSlot& s : t->thirds[k].slots) {
            char cell[8];
            std::snprintf(cell, sizeof cell, "%c", s.player != nullptr ? static_cast<char>('0' + s.player->squadIndex % 10) : '.');
            thirds += cell;
        }
    }
    std::printf("%s\n    targets", thirds.c_str());
    for (AiPlayer* p : team->players) {
        if (!p->IsKeeper()) {
            std::printf(" %d(%.0f,%.0f)", p->squadIndex, p->formation->GetTarget().x, p->formation->GetTarget().z);
        }
    }
    std::printf("\n");
}

// The mean x of the team's outfield targets.
float MeanTargetX(const AiTeam* team)
{
    float sum = 0.0f;
    int n = 0;
    for (const AiPlayer* p : team->players) {
        if (!p->IsKeeper()) {
            sum += p->formation->GetTarget().x;
            ++n;
        }
    }
    return n > 0 ? sum / static_cast<float>(n) : 0.0f;
}

using TeamShapeHarness = openplaytest::DemoTeamsWorld;

TEST_F(TeamShapeHarness, TheShapeFollowsAScriptedBall)
{
    AiTeam* home = game->teams[0];
    AiTeam* away = game->teams[1];
    const float half = 0.5f * Pitch::Instance()->length;
    // Home carries the ball from its own goal to the other, then away
    // carries it back: ten seconds each way.
    const float homeGoal = home->GetEndSign() * half;
    const int frames = 500;
    float homeMean[2][2] = {};
    for (int leg = 0; leg < 2; ++leg) {
        AiTeam* owner = leg == 0 ? home : away;
        const float from = (leg == 0 ? 0.85f : -0.85f) * homeGoal;
        GiveBall(owner, from, 0.0f);
        std::printf("%s has the ball\n", leg == 0 ? "home" : "away");
        for (int f = 0; f <= frames; ++f) {
            const float x = from - 2.0f * from * static_cast<float>(f) / static_cast<float>(frames);
            PutBall(x, 8.0f * static_cast<float>(leg == 0 ? 1 : -1));
            // Carried by the owner's central midfielder.
            AiPlayer* carrier = owner->players[6];
            carrier->position = Vec4{x, 0.0f, game->GetBallPosition().z, 1.0f};
            game->ball->possessor = carrier;
            Step();
            if (f % 50 == 0) {
                std::printf("t=%2ds ball (%.1f, %.1f)\n", (leg * frames + f) / 50, x, game->GetBallPosition().z);
                PrintTeam("home", home);
                PrintTeam("away", away);
            }
            if (f == 100 || f == frames) {
                homeMean[leg][f == frames ? 1 : 0] = MeanTargetX(home);
            }
        }
        // The owner attacks, the other side defends.
        EXPECT_TRUE(TacticalMode::IsAttacking(owner->tactics->mode.mode));
        EXPECT_FALSE(TacticalMode::IsAttacking(owner->GetOpponents()->tactics->mode.mode));
    }
    // Home's shape moves up the pitch with the ball it carries (towards -s)
    // and back with the ball it chases.
    const float s = home->GetEndSign();
    EXPECT_LT(homeMean[0][1] * s, homeMean[0][0] * s - 5.0f);
    EXPECT_GT(homeMean[1][1] * s, homeMean[1][0] * s + 5.0f);
}

}  // namespace
