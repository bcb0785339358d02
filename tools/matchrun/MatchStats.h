// The figures a person judges a match by, for the runner's --stats table:
// per team the goals, shots and shots on target, passes and their
// completion, possession, fouls, cards, corners and offsides, dribbles,
// headers and handballs, the keeper's saves of shots and throw-ins, and the
// match's stalls. The log of
// play counts the ball's share; fouls, cards and offsides come from the
// judged incidents, corners from the game states. One object per match.
#pragma once

#include "MatchEventLog.h"
#include "app/MatchRun.h"
#include "foundation/StorableHandler.h"

#include <cstdio>
#include <vector>

class MatchStats : public MatchRunListener {
public:
    struct Team {
        int goals = 0;
        int shots = 0;
        int onTarget = 0;
        int passes = 0;
        int completed = 0;
        double possession = 0.0;  // percent
        int fouls = 0;
        int cards = 0;
        int corners = 0;
        int offsides = 0;
        int dribbles = 0;
        int headers = 0;
        int handballs = 0;
        int saves = 0;
        int throwIns = 0;
    };
    struct Row {
        unsigned seed = 0;
        Team teams[2];
        // The log of play's STALL lines: play stuck.
        int stalls = 0;
    };

    ~MatchStats() override;
    void OnMatchBuilt(MatchLog& log) override;
    void OnFrame(MatchLog& log) override { m_Play.OnFrame(log); }
    void OnMatchEnd(MatchLog& log) override;

    Row row;

    // The table: one line per match, then the means.
    static void Print(std::FILE* out, const std::vector<Row>& rows);

private:
    void OnIncident(const void* event);
    void OnStateChange(const void* event);
    void Unsubscribe();

    MatchEventLog m_Play;
    StorableHandler m_IncidentHandler;
    StorableHandler m_StateHandler;
    bool m_Subscribed = false;
};
