// The runner's log of the crowd: what it hears and how its mood moves, in
// the match log's line form:
//
//   CROWD     side S code C                 a crowd reaction sound (S 2: both)
//   CROWDANIM side S category K groups G    a side's new animation request
//   MOOD      E0 H0 A0 E1 H1 A1             at the start, every 250 frames and at
//                                           the end:
//                                           each side's excitement, happiness
//                                           and anger
//
// It sits in front of the sound's crowd link while the match runs (passing
// every reaction on to it) and reads the crowd's requests and mood
// each frame; the match is not changed by it.
#pragma once

#include "stadium/crowd/CrowdSoundLink.h"

class MatchLog;

class CrowdLog : public QuietCrowdSound {
public:
    static constexpr long kMoodInterval = 250;

    ~CrowdLog() override;

    void OnMatchBuilt(MatchLog& log);
    void OnFrame(MatchLog& log);
    void OnMatchEnd(MatchLog& log);

    void TriggerCrowdReaction(int side, int code) override;
    void SetChantCounter(int side, int value) override;

private:
    // The link that was installed before (the sound's): reactions and chant
    // counters still reach it.
    CrowdSoundLink* m_pForward = nullptr;
    void WriteMood(MatchLog& log);

    MatchLog* m_Log = nullptr;
    int m_SeenRequests[2] = {0, 0};
    long m_MoodFrame = -1;
};
