// The demo disc's world with the profile's two default teams, the engine
// built over them with the open-play tunables read from the disc, played
// into normal play.
#pragma once

#include "match/AiBall.h"
#include "match/AiTunables.h"
#include "match/DemoTeamsFixture.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/OnBallTunables.h"
#include "matchai/team/openplay/OpenPlayTunables.h"

#include <gtest/gtest.h>

namespace openplaytest {

class DemoTeamsWorld : public aiworld::DemoTeamsTest, protected aiworld::EngineOnHeap {
protected:
    void SetUp() override
    {
        aiworld::DemoTeamsTest::SetUp();
        AiTunables::ClearForTests();
        AiTunables::RegisterServiceGroups();
        RegisterOnBallTunablesFirst();
        RegisterOpenPlayTunables();
        RegisterOnBallTunablesAfterTeam();
        RegisterOnBallTunablesLast();
        InitDefaultTeams();
        CharacterMotionTable::Clear();
        BuildWorld();
        // Into normal play.
        for (int i = 0; i < 400 && game->GetGameStateId() != AiClassId::GSNORMALPLAY; ++i) {
            Step();
        }
        ASSERT_EQ(game->GetGameStateId(), AiClassId::GSNORMALPLAY);
        // Open play starts as the kick-off pass leaves; the players leave
        // their kick-off roles at their next update.
        for (int i = 0; i < 10 && InKickOffRoles(); ++i) {
            Step();
        }
        ASSERT_FALSE(InKickOffRoles());
        // The tests put the ball where they want it: nobody is still
        // chasing the kick-off pass.
        if (BallChase* chase = BallChase::Instance()) {
            chase->Stop();
        }
    }
    bool InKickOffRoles() const
    {
        for (const AiTeam* team : game->teams) {
            for (const AiPlayer* p : team->players) {
                const int id = p->GetRoleId();
                if (id == AiClassId::PRKICKOFF || id == AiClassId::PRKICKOFFTAKER || id == AiClassId::PRKICKOFFRECEIVER) {
                    return true;
                }
            }
        }
        return false;
    }
    void TearDown() override
    {
        TearDownWorld();
        AiTunables::ClearForTests();
        CharacterMotionTable::Clear();
        aiworld::DemoTeamsTest::TearDown();
    }
    // The team owns the ball: possession modes follow, the ball lies at x, z.
    void GiveBall(AiTeam* owner, float x, float z)
    {
        for (AiTeam* t : game->teams) {
            t->SetPossessionMode(t == owner ? 0 : 1, 1);
        }
        // The owner gained the ball now: the other side's marking counts its
        // time without the ball from here.
        game->lastPossessionTeam = owner->index;
        game->lastPossessionTime = AiNow();
        PutBall(x, z);
    }
    void PutBall(float x, float z) { game->PlaceBallAt(Vec4{x, 0.0f, z, 1.0f}); }
};

}  // namespace openplaytest
