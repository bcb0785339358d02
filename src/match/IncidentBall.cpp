/*
 * Answers questions about the ball by passing them on to the current game, with neutral answers
 * when there is none. Callers go through Get, which picks the installed reader or a shared
 * default, so replacing the reader redirects them all.
 */
#include "match/IncidentBall.h"

#include "match/AiGame.h"

#include <cmath>

IncidentBall* IncidentBall::ms_pInstalled = nullptr;

Vec4 IncidentBall::GetPosition() const
{
    return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

Vec4 IncidentBall::GetVelocity() const
{
    return gAiGame != nullptr ? gAiGame->GetBallVelocity() : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

AiPlayer* IncidentBall::GetLastToucher() const { return gAiGame != nullptr ? gAiGame->GetBallLastToucher() : nullptr; }

AiPlayer* IncidentBall::GetPossessor() const { return gAiGame != nullptr ? gAiGame->GetBallPossessor() : nullptr; }

// Without a game the time lies so far in the past that no touch looks recent.
float IncidentBall::GetTouchTime() const { return gAiGame != nullptr ? gAiGame->GetBallTouchTime() : -9e20f; }

int IncidentBall::GetState() const { return gAiGame != nullptr ? gAiGame->GetBallState() : 1; }

int IncidentBall::IsOutOfPlay() const { return gAiGame != nullptr ? gAiGame->IsBallOutOfPlay() : 0; }

AiPlayerAction* IncidentBall::GetTouchAt(int index) const
{
    return gAiGame != nullptr ? gAiGame->GetBallTouchAt(index) : nullptr;
}

// Without a game both outputs are left untouched, so callers must check for 0 first.
int IncidentBall::GetFlightEnd(Vec4* where, float* secondsLeft) const
{
    return gAiGame != nullptr ? gAiGame->GetBallFlightEnd(where, secondsLeft) : 0;
}

// Goes through the virtual GetVelocity, so an installed reader's velocity counts: (3, 4, 0) gives
// 5.
float IncidentBall::GetSpeed() const
{
    const Vec4 v = GetVelocity();
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

const IncidentBall& IncidentBall::Get()
{
    static const IncidentBall s_World;
    return ms_pInstalled != nullptr ? *ms_pInstalled : s_World;
}

// The reader is not owned: it must stay alive while installed, and the returned one can be
// installed again afterwards.
IncidentBall* IncidentBall::Install(IncidentBall* reader)
{
    IncidentBall* previous = ms_pInstalled;
    ms_pInstalled = reader;
    return previous;
}
