// The waiting time-outs of a network match: after a cut-scene or when play
// stops for a restart, a console that waits too long for its peers gives up.
//
// This first version times nothing out: it counts what it is told.
#pragma once

class OnlineTimeoutManager {
public:
    // A cut-scene of a network match is ending.
    static void OnCutsceneEnd(int cutsceneId);
    // Play has stopped for a restart in a network match.
    static void OnDeadBall();

    static int GetCutsceneEnds() { return ms_CutsceneEnds; }
    static int GetLastCutsceneId() { return ms_LastCutsceneId; }
    static int GetDeadBalls() { return ms_DeadBalls; }
    static void ResetCounts();

private:
    static int ms_CutsceneEnds;
    static int ms_LastCutsceneId;
    static int ms_DeadBalls;
};
