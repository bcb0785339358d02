// The demo disc mounted and the match data set up for the profile's two
// default teams, once per run, for the benchmarks that build a match.
#pragma once

#include "app/Main.h"
#include "app/MatchSetUp.h"
#include "app/StaticInitialisers.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/X5GameSettings.h"

#include "BenchDisc.h"

inline bool SetUpDefaultBenchMatch()
{
    static const bool ready = [] {
        if (!MountBenchDisc()) return false;
        RunStaticInitialisers();
        X5GameSettings::SetLanguageAndEdition(0, 0);
        X5GameSettings::m_UserProfile.SetDefaults();
        LoadFormationsWeightingsRewardsAndCheats();
        gStatsDatabase.Initialise();
        gStatsDatabase.LoadDataForOutgame();
        const UserProfile& profile = X5GameSettings::m_UserProfile;
        SetUpMatch(profile.GetDefaultTeam1(), profile.GetDefaultTeam2(), false);
        return true;
    }();
    return ready;
}
