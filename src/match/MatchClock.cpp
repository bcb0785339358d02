/*
 * Advances two times per logic frame: match time in whole 0.02 s steps, and a displayed clock kept
 * in real seconds and multiplied by scale when shown. Create comes first, then Reset at each
 * period's start. Until Reset sets scale, Update counts frames but leaves the displayed clock
 * alone. Once the clock reaches the period's end minute, timeUp latches, and the incident waits
 * for the added time and the environment's consent.
 */
#include "match/MatchClock.h"

#include "match/AiHeap.h"
#include "match/MatchEnvironment.h"
#include "platform/kernel/Kernel.h"

#include <cmath>
#include <new>

MatchClock* MatchClock::ms_pInstance = nullptr;

namespace {

constexpr float kLogicFrame = 0.02f;

// The result is above zero even without an environment or with a zero duration, so each update
// moves time forward.
float FrameDuration(const MatchEnvironment* env)
{
    const float d = env != nullptr ? env->GetFrameDuration() : kLogicFrame;
    return d > 0.0f ? d : kLogicFrame;
}

}  // namespace

// Placement new on the AiHeap block means Destroy must run the destructor and free the block
// itself; plain delete would not match.
MatchClock* MatchClock::Create()
{
    AiHeap* heap = AiHeap::Instance();
    void* p = heap != nullptr ? heap->Alloc(sizeof(MatchClock)) : nullptr;
    if (p == nullptr) {
        kvoPrintf("MatchClock: no heap for the match clock\n");
        return nullptr;
    }
    ms_pInstance = new (p) MatchClock();
    return ms_pInstance;
}

void MatchClock::Destroy()
{
    if (ms_pInstance == nullptr) {
        return;
    }
    ms_pInstance->~MatchClock();
    if (AiHeap* heap = AiHeap::Instance()) {
        heap->Free(ms_pInstance);
    }
    ms_pInstance = nullptr;
}

void MatchClock::Reset()
{
    const MatchEnvironment* env = MatchEnvironment::Instance();
    int length = env != nullptr ? env->GetMatchLengthSetting() : 45;
    if (length < 1) {
        length = 1;  // a setting of 0 would make the scale infinite
    }
    const int start = env != nullptr ? env->GetPeriodStartMinute() : 0;
    timeUp = 0;
    periodSeconds = static_cast<float>(length) * 60.0f;
    // A 10-minute half gives 600 real seconds and a scale of 4.5.
    scale = kDisplayedHalfSeconds / periodSeconds;
    addedTime = 0.0f;
    // Shown minutes go back to real seconds: minute 45 at scale 4.5 is 2700 / 4.5 = 600.
    clockTime = static_cast<float>(start) * 60.0f / scale;
    m_clockSum = clockTime;
    minutes = start;
    minutesFloat = static_cast<float>(start);
    seconds = 0;
}

void MatchClock::SetDisplayed(int shownMinutes, int shownSeconds)
{
    if (scale <= 0.0f) {
        return;
    }
    // Half a shown second in, so that the shown second reads back whole.
    clockTime = (static_cast<float>(shownMinutes * 60 + shownSeconds) + 0.5f) / scale;
    m_clockSum = clockTime;
    UpdateMinutesSeconds();
}

void MatchClock::Update()
{
    MatchEnvironment* env = MatchEnvironment::Instance();
    const float fd = FrameDuration(env);

    // Match time counts 0.02 s frames; a longer logic frame counts more than
    // one, a shorter one carries its fraction to the next update.
    matchTime = static_cast<float>(frames) * kLogicFrame;
    // With 0.01 s updates the carry goes 0.5, then 1.0, so every second call counts a frame.
    // matchTime was taken before this, so the first update reports 0.
    m_frameCarry += fd / kLogicFrame;
    const float whole = std::floor(m_frameCarry);
    frames += static_cast<int>(whole);
    m_frameCarry -= whole;

    if (env == nullptr || scale <= 0.0f) {
        return;
    }
    if (IsRunning()) {
        m_clockSum += fd;
        clockTime = static_cast<float>(m_clockSum);
        UpdateMinutesSeconds();
    }
    const float end = static_cast<float>(env->GetPeriodEndMinute()) * 60.0f / scale;
    // The latch sends the event once per Reset and also stops added time from growing further.
    if (timeUp == 0) {
        AccumulateAddedTime();
        if (end <= clockTime) {
            timeUp = 1;
            env->SendPeriodTimeUpEvent();
        }
    }
    if (timeUp == 1) {
        if (env->GameStateIsA(GSNORMALPLAY) && end + addedTime <= clockTime && env->MayEndPeriod()) {
            env->RaiseTimeUpIncident();
        }
    }
}

// Later tests override earlier ones, so their order matters.
bool MatchClock::IsRunning() const
{
    const MatchEnvironment* env = MatchEnvironment::Instance();
    if (env == nullptr) {
        return false;
    }
    const int id = env->GetGameStateId();
    bool running;
    if (env->GameStateIsA(GSNORMALPLAY)) {
        // Kick-offs and penalties are ruled out before the general set-piece test, which could
        // otherwise let them run the clock.
        running = true;
    } else if (id == GSKICKOFF || id == GSPENALTY || id == GSPENALTYSHOOTOUT) {
        running = false;
    } else {
        running = env->GameStateIsA(GSSETPIECE);
    }
    if (id == GSSUBSTITUTION || id == GSPLAYERSWAP) {
        const float periodStart = static_cast<float>(env->GetPeriodStartMinute()) * 60.0f / scale;
        if (periodStart < clockTime - 0.00001f) {
            running = true;  // the period has begun
        }
    }
    // In these states the clock-stop flag alone decides, whatever was chosen above.
    if (env->GameStateIsA(GSDEADBALL) || id == GSGOALSCORED || id == GSBOOKING) {
        running = !env->GetGameStateClockStop();
    }
    return running;
}

void MatchClock::AccumulateAddedTime()
{
    const MatchEnvironment* env = MatchEnvironment::Instance();
    if (env == nullptr) {
        return;
    }
    const float fd = FrameDuration(env);
    const int id = env->GetGameStateId();
    if (env->GameStateIsA(GSSETPIECE) && id != GSPENALTYSHOOTOUT && id != GSKICKOFF) {
        const float active = env->GetGameStateTimeActive();
        // Only this window counts, so one set piece adds at most about 4 seconds however long it
        // lasts.
        if (active > 4.0f && active < 8.0f) {
            addedTime += fd;
        }
    }
    if (id == GSGOALSCORED || id == GSSUBSTITUTION || id == GSBOOKING || id == GSPLAYERSWAP) {
        // A third of the time counts: 30 seconds in such a state add about 9.9.
        addedTime += 0.33f * fd;
    }
}

// At scale 4.5, a clockTime of 100 is 450 shown seconds, which reads 7:30.
void MatchClock::UpdateMinutesSeconds()
{
    const float x = clockTime * scale;
    minutesFloat = x / 60.0f;
    const int whole = static_cast<int>(x);
    minutes = whole / 60;
    seconds = whole % 60;
}

float MatchClock::GetReferenceMinutes() const
{
    const MatchEnvironment* env = MatchEnvironment::Instance();
    if (env == nullptr) {
        return 0.0f;
    }
    switch (env->GetPeriodCode()) {
    case 1:
    case 2:
        return 90.0f;
    case 3:
    case 5:
    case 7:
    case 8:
    case 9:
        return 45.0f;
    case 4:
        return 45.0f + static_cast<float>(env->GetExtraMinutes(0));
    case 6:
        return 45.0f + 90.0f + static_cast<float>(env->GetExtraMinutes(1));
    default:
        return 0.0f;
    }
}
