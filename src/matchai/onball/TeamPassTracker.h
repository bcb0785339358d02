// The pass a team is playing: who passed, to whom, of which kind, and
// whether the receiver has taken it. The pass actions start the tracking,
// every ball touch is fed in (OnTouch), the ball chase reads the receiver,
// and ending the tracking refreshes the receiver's role and, on a team with
// a pad, hands the pad to him.
#pragma once

#include <cstddef>
#include <cstdint>

class AiPlayer;
class AiTeam;

class TeamPassTracker {
public:
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // States of the tracked pass.
    static constexpr int kNoState = -1;
    static constexpr int kInFlight = 0;
    static constexpr int kReceiverTouched = 1;
    static constexpr int kCompleted = 2;
    // Quick passes: each started within this many seconds of the previous.
    static constexpr float kQuickPassWindow = 5.0f;

    explicit TeamPassTracker(AiTeam* owner = nullptr) : team(owner) {}

    // Whether a pass from the passer to the receiver should be tracked: no
    // with two or more pads, a missing player, while blocked, under a
    // kick-off or restart team role, or when the receiver has a pad;
    // otherwise the passer must qualify.
    bool ShouldTrack(AiPlayer* passer, AiPlayer* receiver);
    // Tracks a new pass; true while at most two quick passes in a row have
    // been played.
    bool StartPass(int kind, AiPlayer* passer, AiPlayer* receiver);
    // A player touched the ball.
    void OnTouch(AiPlayer* player);
    // Ends the tracking (the passer's waiting ground pass ends or aborts,
    // the receiver's role is refreshed, and unless noHandOver the pad goes
    // to the receiver). Always answers -1.
    int Clear(int noHandOver);

    bool IsTracking() const { return passKind != -1; }
    AiPlayer* GetReceiver() const { return receiver; }
    AiPlayer* GetPasser() const { return passer; }

    AiTeam* team;
    float passStartTime = -1.0f;
    float previousStartTime = -1.0f;
    std::int8_t consecutivePasses = 0;
    int receiverReady = 0;
    int spareWord = 0;
    int blocked = 0;
    int passKind = -1;
    int state = kNoState;
    // The passer asked for the ball back (a one-two).
    int returnRequested = 0;
    AiPlayer* passer = nullptr;
    AiPlayer* receiver = nullptr;

private:
    bool Qualify(AiPlayer* player);
};
