// The match engine's answers to what its services (the match clock and the
// timers) read of the running match: the match world's game state, the
// match settings and the match administration's period. The engine
// installs it while a match exists (AiManager::CreateAll to DestroyAll).
#pragma once

#include "match/MatchEnvironment.h"

class AiGameEnvironment : public MatchEnvironment {
public:
    int GetMatchLengthSetting() const override;
    int GetPeriodStartMinute() const override;
    int GetPeriodEndMinute() const override;
    int GetPeriodCode() const override;
    int GetExtraMinutes(int index) const override;
    float GetFrameDuration() const override;
    int GetDifficulty() const override;
    bool RunsMatchLogic() const override { return true; }
    int GetGameStateId() const override;
    bool GameStateIsA(int classId) const override;
    float GetGameStateTimeActive() const override;
    bool GetGameStateClockStop() const override;
    bool MayEndPeriod() const override;
    void SendPeriodTimeUpEvent() override;
    void RaiseTimeUpIncident() override;
    void SendHoldTimerEvent(int, int, const AiCharacter*) override {}
    bool GetNetworkHeldTime(const AiTimer*, float*) const override { return false; }
};
