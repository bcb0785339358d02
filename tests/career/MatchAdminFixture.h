// A match without a record between teams 10 (home) and 20 (away), set up
// as the match set-up does, with the globals it reads put back first.
#pragma once

#include "gamedata/records/SeasonAdmin.h"
#include "foundation/MathUtil.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace admintest {

constexpr unsigned kHome = 10;
constexpr unsigned kAway = 20;

struct Score {
    int home, away;
};

class AdminTest : public ::testing::Test {
protected:
    void SetUp() override {
        gMatchData = MatchData();
        gSeason = SeasonAdmin();
        gpSeason = &gSeason;
        gMatchManager.m_TeamManagers[0].Reset(false);
        gMatchManager.m_TeamManagers[1].Reset(false);
        MathUtil::SetSeed(1);
        gMatchData.m_HomeTeam.m_TeamId = short(kHome);
        gMatchData.m_AwayTeam.m_TeamId = short(kAway);
        admin = MatchAdmin();
        admin.Initialise(MatchAdmin::kNoMatch);
    }

    // The later leg of a two-legged knockout tie, home team kHome.
    void MakeSecondLeg(int winnerRule, int drawRule, const std::vector<int>& earlierLegGoals) {
        admin.m_RoundType = 2;
        admin.m_LegFlag = 1;
        admin.m_LaterLegFlag = 1;
        admin.m_LegNumber = 2;
        admin.m_Legs = 2;
        admin.SetMultiLegWinnerRule(winnerRule);
        admin.SetMultiLegDrawRule(drawRule);
        for (int i = 0; i < 4; ++i) admin.m_EarlierLegGoals[i] = std::uint16_t(earlierLegGoals[i]);
    }

    void SetScore(Score score) {
        admin.m_HomeGoals = std::uint8_t(score.home);
        admin.m_AwayGoals = std::uint8_t(score.away);
    }

    // Both halves played with the score at the end: the period that follows.
    int PlayBothHalves(Score score) {
        SetScore(score);
        admin.AdvanceMatchPeriod();
        return admin.AdvanceMatchPeriod();
    }

    MatchAdmin admin;
};

}  // namespace admintest
