// A scripted stand-in for the match world, settings and administration that
// the match services read, recording what they raise.
#pragma once

#include "match/MatchEnvironment.h"

#include <set>
#include <utility>
#include <vector>

// Answers the match services' questions from public fields that a test sets directly, and counts
// or stores the events they send back. Constructing one installs it as the current environment and
// destroying it puts the former one back, so nested instances must end in reverse order. Recorded
// events pile up until the test clears them.
class TestMatchEnvironment : public MatchEnvironment {
public:
    TestMatchEnvironment() { m_previous = Install(this); }
    ~TestMatchEnvironment() override { Install(m_previous); }

    int GetMatchLengthSetting() const override { return matchLength; }
    int GetPeriodStartMinute() const override { return periodStart; }
    int GetPeriodEndMinute() const override { return periodEnd; }
    int GetPeriodCode() const override { return periodCode; }
    // The mask keeps the index inside the two entries: 2 reads entry 0 and 3 reads entry 1.
    int GetExtraMinutes(int index) const override { return extraMinutes[index & 1]; }
    float GetFrameDuration() const override { return frameDuration; }
    int GetDifficulty() const override { return difficulty; }
    bool RunsMatchLogic() const override { return runsLogic; }
    int GetGameStateId() const override { return stateId; }
    // Id 0 matches nothing, even while stateId still has its initial 0.
    bool GameStateIsA(int id) const override { return id != 0 && (id == stateId || ancestors.count(id) != 0); }
    float GetGameStateTimeActive() const override { return timeActive; }
    bool GetGameStateClockStop() const override { return clockStop; }
    bool MayEndPeriod() const override { return mayEnd; }
    void SendPeriodTimeUpEvent() override { ++timeUpEvents; }
    void RaiseTimeUpIncident() override { ++timeUpIncidents; }
    void SendHoldTimerEvent(int kind, int code, const AiCharacter* subject) override
    {
        holdEvents.push_back({kind, code});
        // Only the latest subject is kept, as a pointer that is not owned.
        lastSubject = subject;
    }
    bool GetNetworkHeldTime(const AiTimer*, float* seconds) const override
    {
        if (!hasNetworkRecord) {
            // Without a record the caller's seconds stay unwritten.
            return false;
        }
        *seconds = networkHeld;
        return true;
    }

    // The current game state: its id and the ids of its ancestors.
    void SetState(int id, std::set<int> parents = {})
    {
        stateId = id;
        ancestors = std::move(parents);
        // A new state starts at zero active time, so a test that wants another value must set
        // timeActive after this call.
        timeActive = 0.0f;
    }

    int matchLength = 45;
    int periodStart = 0;
    int periodEnd = 45;
    int periodCode = 1;
    int extraMinutes[2] = {0, 0};
    // 0.02 s is 50 frames a second.
    float frameDuration = 0.02f;
    int difficulty = 2;
    bool runsLogic = true;
    int stateId = 0;
    std::set<int> ancestors;
    float timeActive = 0.0f;
    bool clockStop = false;
    bool mayEnd = false;
    bool hasNetworkRecord = false;
    float networkHeld = 0.0f;

    int timeUpEvents = 0;
    int timeUpIncidents = 0;
    std::vector<std::pair<int, int>> holdEvents;
    const AiCharacter* lastSubject = nullptr;

private:
    MatchEnvironment* m_previous = nullptr;
};
