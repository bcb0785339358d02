// The demo disc's world with the profile's two default teams in the match
// manager.
#pragma once

#include "foundation/OutGame.h"
#include "gamedata/WorldFixture.h"
#include "gamedata/X5GameSettings.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace aiworld {

// The disc is mounted once and shared by the whole suite, while the match data is reset for each
// test.
class DemoTeamsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_Disc = std::make_unique<worldtest::MountedDisc>(worldtest::DemoDiscDir());
        // Returning quietly is enough here: SetUp() then fails each test with a message naming the
        // directory.
        if (!s_Disc->Mounted()) {
            return;
        }
        worldtest::LoadDatabase();
        // Starts from an empty catalogue, so nothing an earlier suite loaded remains in it.
        gFormationCatalogue = FormationCatalogue();
        gFormationCatalogue.LoadFormations();
        gFormationCatalogue.LoadSubFormations();
    }
    static void TearDownTestSuite() { s_Disc.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(s_Disc->Mounted()) << "no demo disc at " << worldtest::DemoDiscDir();
        RegisterClasses();
        gMatchData = MatchData();
        gMatchAdmin = MatchAdmin();
    }
    // Clears the flag even when a test ends with it raised, as it is global.
    void TearDown() override { gIsOutGame = false; }

    // The profile's default teams into the match manager.
    static void InitDefaultTeams()
    {
        X5GameSettings::m_UserProfile.SetDefaultTeams();
        // Raised only around InitTeams(); ResetTeams() runs with it lowered again.
        gIsOutGame = true;
        gMatchManager.InitTeams(X5GameSettings::m_UserProfile.GetDefaultTeam1(),
                                X5GameSettings::m_UserProfile.GetDefaultTeam2());
        gIsOutGame = false;
        gMatchManager.ResetTeams(true);
    }

    static inline std::unique_ptr<worldtest::MountedDisc> s_Disc;
};

}  // namespace aiworld
