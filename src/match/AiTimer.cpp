/*
 * A stopwatch whose state lies in two times: starting sets the first, stopping sets the second,
 * and cancelling unsets both. The start and stop hooks run after the times are written; the two
 * hold timers use them to send events that differ in kind.
 */
#include "match/AiTimer.h"

#include "match/MatchClock.h"
#include "match/MatchEnvironment.h"

void AiTimer::OnStopped(const AiCharacter*) {}

void AiTimer::OnStarted(const AiCharacter*) {}

float AiTimer::GetHoldThreshold() const
{
    return 0.0f;
}

bool AiTimer::Start(const AiCharacter* s)
{
    if (IsRunning()) {
        return false;
    }
    // Clearing the old end lets a stopped timer be started again.
    endTime = kUnset;
    startTime = MatchClock::GetMatchTime();
    subject = s;
    OnStarted(s);
    return true;
}

bool AiTimer::Stop()
{
    if (!IsRunning()) {
        return false;
    }
    // The start is kept, so the length of the hold can still be read: 12.0 to 12.4 gives 0.4.
    endTime = MatchClock::GetMatchTime();
    OnStopped(subject);
    return true;
}

bool AiTimer::Cancel(const AiCharacter* s)
{
    if (!IsRunning() || subject != s) {
        return false;
    }
    startTime = kUnset;
    endTime = kUnset;
    // The times are already unset here, so the hook cannot read a hold length from them.
    OnStopped(s);
    subject = nullptr;
    return true;
}

float AiTimer::GetElapsed() const
{
    const MatchEnvironment* env = MatchEnvironment::Instance();
    // Where the match logic does not run locally, the held time comes from the network, or is 0
    // when there is none.
    if (env != nullptr && !env->RunsMatchLogic()) {
        float held = 0.0f;
        return env->GetNetworkHeldTime(this, &held) ? held : 0.0f;
    }
    if (endTime >= 0.0f) {
        return endTime - startTime;
    }
    return MatchClock::GetMatchTime() - startTime;
}

namespace {

void Send(int kind, int code, const AiCharacter* subject)
{
    if (MatchEnvironment* env = MatchEnvironment::Instance()) {
        env->SendHoldTimerEvent(kind, code, subject);
    }
}

}  // namespace

void AiHoldTimerA::OnStarted(const AiCharacter* s)
{
    Send(0, 2, s);
}

void AiHoldTimerA::OnStopped(const AiCharacter* s)
{
    Send(0, 3, s);
}

void AiHoldTimerB::OnStarted(const AiCharacter* s)
{
    Send(1, 2, s);
}

void AiHoldTimerB::OnStopped(const AiCharacter* s)
{
    Send(1, 3, s);
}
