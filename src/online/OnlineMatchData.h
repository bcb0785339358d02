// What the lobby's accept flow records of the online match it starts. This
// first version holds the two answers the screens read; the accept flow
// writes them when the online lobby screens come.
#pragma once

class OnlineMatchData {
public:
    // This console plays the home team.
    static bool m_IsHomeTeam;
    // This user manages its team in the online match.
    static bool m_IsAManager;
};
