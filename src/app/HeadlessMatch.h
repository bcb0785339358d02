// A match engine run without pictures: the match task builds the engine on
// its own heap for the two teams the match manager holds, runs it frame
// after frame as in a match (the engine's update, the animation manager,
// the engine's post-update) and tears it down again. It reports what the heap saw and the game-state switches
// (previous id, new id) that the game-state-change list heard.
#pragma once

#include <cstdint>

struct HeadlessMatchResult {
    static constexpr int kMaxSwitches = 32;

    int framesRun = 0;
    // Blocks of the engine's heap still in use after the teardown.
    int blocksLeaked = 0;
    // Motion plans alive after the teardown.
    int plansLeaked = 0;
    // Whether the ball's skeleton was loaded, and the skeletons, cards and
    // clips still taken from their pools after the teardown.
    int ballSkeletonLoaded = 0;
    int animationObjectsLeaked = 0;
    // The highest byte of the heap in use at any frame.
    std::uint32_t highWaterMark = 0;
    int switchCount = 0;
    int switches[kMaxSwitches][2] = {};
    // The game state at the last frame.
    int finalStateId = 0;
    // Players and officials on the pitch at the last frame.
    int characters = 0;
    // A digest of the last frame: the ball's and every player's and
    // official's position and the game state. Two runs of one match give
    // the same digest.
    std::uint64_t finalDigest = 0;

    // The periods begun after the first, as their kick-off (or the
    // shoot-out) found them: the match administration's period code and the
    // displayed clock.
    struct PeriodStart {
        int period;
        int minutes;
        int seconds;
    };
    static constexpr int kMaxPeriodStarts = 8;
    int periodStartCount = 0;
    PeriodStart periodStarts[kMaxPeriodStarts] = {};
    // At the last frame: the administration's period, the displayed clock
    // and the world's result kind (-1 while the match goes on).
    int finalPeriod = 0;
    int finalMinutes = 0;
    int finalSeconds = 0;
    int resultKind = -1;
};

// Runs `frames` frames; false when the engine could not be built (no heap
// area or no world). Prints the heap's high-water mark.
bool RunHeadlessMatch(int frames, HeadlessMatchResult* result);
