#include "match/AiGameEnvironment.h"

#include "foundation/Clock.h"
#include "foundation/EventManager.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/IncidentList.h"
#include "match/MatchFlowEvents.h"

int AiGameEnvironment::GetMatchLengthSetting() const { return gMatchData.m_MinutesPerHalf; }

// The period minutes are the match administration's: the start minute of
// the current period and the end of its regular time.
int AiGameEnvironment::GetPeriodStartMinute() const { return gMatchAdmin.m_PeriodStartMinute; }

int AiGameEnvironment::GetPeriodEndMinute() const { return gMatchAdmin.GetPeriodEndMinute(); }

int AiGameEnvironment::GetPeriodCode() const { return gMatchAdmin.m_Period; }

// The half lengths of extra time (0) and of a final leg's extra time (1).
int AiGameEnvironment::GetExtraMinutes(int index) const
{
    return index == 0 ? gMatchAdmin.m_ExtraTimeHalfLength : gMatchAdmin.m_FinalLegExtraTimeHalfLength;
}

float AiGameEnvironment::GetFrameDuration() const
{
    return FramesPerSecond > 0 ? 1.0f / static_cast<float>(FramesPerSecond) : 0.02f;
}

int AiGameEnvironment::GetDifficulty() const { return gMatchData.m_Difficulty; }

int AiGameEnvironment::GetGameStateId() const { return gAiGame != nullptr ? gAiGame->GetGameStateId() : 0; }

bool AiGameEnvironment::GameStateIsA(int classId) const
{
    return gAiGame != nullptr && IsA(gAiGame->GetGameStateClass(), classId) != 0;
}

float AiGameEnvironment::GetGameStateTimeActive() const
{
    return gAiGame != nullptr && gAiGame->gameState != nullptr ? gAiGame->gameState->GetTimeActive() : 0.0f;
}

bool AiGameEnvironment::GetGameStateClockStop() const
{
    // Flag bit 1 is the concrete states' own: the stoppage states set it
    // while the clock is stopped.
    return gAiGame != nullptr && gAiGame->gameState != nullptr &&
           (gAiGame->gameState->stateFlags & AiGameState::kFlagBit1) != 0;
}

bool AiGameEnvironment::MayEndPeriod() const { return gAiGame != nullptr && gAiGame->CanEndPeriod() != 0; }

// The displayed clock has reached the end of the period: match phase 12 (the
// scoreboard shows its time-up text; play goes on into added time).
void AiGameEnvironment::SendPeriodTimeUpEvent()
{
    const MatchPhaseEvent phase{12};
    gEventManager.m_PeriodEvents.Send(&phase);
}

void AiGameEnvironment::RaiseTimeUpIncident()
{
    if (IncidentList* incidents = IncidentList::Instance()) {
        incidents->FileTimeUp();
    }
}
