#include "match/AiGameEnvironment.h"

#include "career/MatchAdmin.h"
#include "foundation/Clock.h"
#include "gamedata/MatchData.h"
#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/IncidentList.h"

void AiGameEnvironment::PeriodMinutes(int code, int* start, int* end)
{
    switch (code) {
    case 2:
        *start = 45;
        *end = 90;
        break;
    case 3:
        *start = 90;
        *end = 105;
        break;
    case 4:
        *start = 105;
        *end = 120;
        break;
    default:
        *start = 0;
        *end = 45;
        break;
    }
}

int AiGameEnvironment::GetMatchLengthSetting() const { return gMatchData.m_MinutesPerHalf; }

int AiGameEnvironment::GetPeriodStartMinute() const
{
    int start = 0;
    int end = 45;
    PeriodMinutes(gMatchAdmin.m_Period, &start, &end);
    return start;
}

int AiGameEnvironment::GetPeriodEndMinute() const
{
    int start = 0;
    int end = 45;
    PeriodMinutes(gMatchAdmin.m_Period, &start, &end);
    return end;
}

int AiGameEnvironment::GetPeriodCode() const { return gMatchAdmin.m_Period; }

int AiGameEnvironment::GetExtraMinutes(int) const { return 0; }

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

void AiGameEnvironment::RaiseTimeUpIncident()
{
    if (IncidentList* incidents = IncidentList::Instance()) {
        incidents->FileTimeUp();
    }
}
