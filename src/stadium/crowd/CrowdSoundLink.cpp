/*
 * Holds one process-wide sound link and falls back to a static quiet link whenever none is
 * installed, so Get has a link to return in either case. The quiet link tallies reactions and
 * period sounds and sends the latter on as events.
 */
#include "stadium/crowd/CrowdSoundLink.h"

#include "foundation/EventManager.h"
#include "match/MatchFlowEvents.h"

namespace {

CrowdSoundLink* s_pInstalled = nullptr;

}  // namespace

int CrowdSoundLink::PeriodSoundOf(int phase)
{
    if (phase >= 0 && phase <= 7) {
        return phase & 1;
    }
    return phase == 14 ? 2 : -1;
}

CrowdSoundLink& CrowdSoundLink::Get() { return s_pInstalled != nullptr ? *s_pInstalled : QuietCrowdSound::Instance(); }

void CrowdSoundLink::Install(CrowdSoundLink* link) { s_pInstalled = link; }

QuietCrowdSound& QuietCrowdSound::Instance()
{
    static QuietCrowdSound quiet;
    return quiet;
}

void QuietCrowdSound::TriggerCrowdReaction(int side, int code)
{
    if (code < 0 || code >= kReactionCodes) {
        return;
    }
    // The running total is also the write position: with kKept at 64, the 65th call lands in slot
    // 0, over the oldest.
    m_Calls[m_Reactions % kKept] = Call{side, code};
    ++m_Reactions;
    ++m_Counts[code];
}

void QuietCrowdSound::SendPeriodSound(int kind)
{
    ++m_PeriodSounds;
    PeriodSoundEvent event;
    event.kind = kind;
    gEventManager.m_PeriodSoundEvents.Send(&event);
}

void QuietCrowdSound::SetChantCounter(int side, int value)
{
    if (side == 0 || side == 1) {
        m_Chant[side] = value;
    }
}

int QuietCrowdSound::CountOf(int code) const { return code >= 0 && code < kReactionCodes ? m_Counts[code] : 0; }

QuietCrowdSound::Call QuietCrowdSound::Newest(int i) const
{
    if (i < 0 || i >= Kept()) {
        return Call{};
    }
    // After 70 reactions the newest is in slot 69 % 64 = 5.
    return m_Calls[(m_Reactions - 1 - i) % kKept];
}

void QuietCrowdSound::Clear() { *this = QuietCrowdSound(); }
