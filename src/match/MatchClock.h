// The match engine's two times: the match time, counting logic frames at
// 0.02 s each since the match engine was built, and the displayed match
// clock, which runs only in some game states and is scaled so that the
// chosen match length shows as 45 minutes per half. It gathers stoppage time,
// says when a period's regular time has run out and raises the time-up
// incident once the world reports that the period may end.
//
// It reads the game state, settings and administration through the
// installed MatchEnvironment.
#pragma once

#include <cstdint>

class MatchClock {
public:
    static constexpr float kDisplayedHalfSeconds = 2700.0f;

    // Game-state class ids the clock tests.
    enum : int {
        GSNORMALPLAY = 12,
        GSGOALSCORED = 18,
        GSSUBSTITUTION = 19,
        GSBOOKING = 20,
        GSSETPIECE = 21,
        GSKICKOFF = 22,
        GSPENALTY = 23,
        GSPENALTYSHOOTOUT = 28,
        GSDEADBALL = 29,
        GSPLAYERSWAP = 30,
    };

    // Allocates the clock on the match engine's heap and makes it the
    // instance; null (with a debug line) when the heap cannot hold it.
    static MatchClock* Create();
    static void Destroy();
    static MatchClock* Instance() { return ms_pInstance; }
    // The instance's match time, 0 without a clock.
    static float GetMatchTime() { return ms_pInstance != nullptr ? ms_pInstance->matchTime : 0.0f; }
    // The displayed clock in real seconds (it stops with play); 0 without a clock.
    static float GetClockTime() { return ms_pInstance != nullptr ? ms_pInstance->clockTime : 0.0f; }

    // Start of a period: the displayed clock goes to the period's start minute.
    void Reset();
    // Once per logic frame, after the match engine's update.
    void Update();
    // The displayed clock goes to minutes:seconds of the displayed match
    // (a console that takes over play carries on from what it showed).
    void SetDisplayed(int shownMinutes, int shownSeconds);
    bool IsRunning() const;
    void AccumulateAddedTime();
    void UpdateMinutesSeconds();
    // The match minutes against which the kick-off logic measures the clock.
    float GetReferenceMinutes() const;

    int timeUp = 0;
    float periodSeconds = 0.0f;
    float scale = 0.0f;
    int frames = 0;
    float matchTime = 0.0f;
    float clockTime = 0.0f;  // displayed clock in real seconds
    float addedTime = 0.0f;  // stoppage time of the period, real seconds
    int minutes = 0;
    int seconds = 0;
    float minutesFloat = 0.0f;

private:
    // Fractions of a 0.02 s frame not yet counted in `frames`.
    float m_frameCarry = 0.0f;
    // The running clock summed in double precision: a float sum of 0.02 s
    // steps drifts by seconds over a half.
    double m_clockSum = 0.0;

    static MatchClock* ms_pInstance;
};
