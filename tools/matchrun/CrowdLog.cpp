/*
 * Takes the place of the installed crowd link when the match is built and gives it back at the
 * end, or on destruction if the end never came. Reactions arrive as calls through that link, while
 * animation requests are found by comparing counts each frame. OnMatchBuilt has to come first,
 * since it sets the starting counts and the link to forward to.
 */
#include "CrowdLog.h"

#include "app/MatchLog.h"
#include "stadium/crowd/Crowd.h"
#include "stadium/crowd/CrowdReactions.h"

CrowdLog::~CrowdLog()
{
    if (&CrowdSoundLink::Get() == this) {
        CrowdSoundLink::Install(m_pForward);
    }
}

void CrowdLog::OnMatchBuilt(MatchLog& log)
{
    m_Log = &log;
    for (int side = 0; side < 2; ++side) {
        m_SeenRequests[side] = Crowd::GetRequestCount(side);
    }
    // On a second build this log may still be installed; taking itself as the forward would make
    // TriggerCrowdReaction call itself without end.
    if (&CrowdSoundLink::Get() != this) {
        CrowdSoundLink* before = &CrowdSoundLink::Get();
        m_pForward = before == &QuietCrowdSound::Instance() ? nullptr : before;
    }
    CrowdSoundLink::Install(this);
    WriteMood(log);
}

void CrowdLog::WriteMood(MatchLog& log)
{
    // One line a frame: if the match ends on frame 500, OnFrame writes the mood and OnMatchEnd's
    // own call returns here.
    if (log.m_Frame == m_MoodFrame) {
        return;
    }
    m_MoodFrame = log.m_Frame;
    if (const CrowdReactions* crowd = gCrowdReactions) {
        log.Write("MOOD", "%.1f %.1f %.1f %.1f %.1f %.1f", double(crowd->GetExcitement(0)),
                  double(crowd->GetHappiness(0)), double(crowd->GetAnger(0)), double(crowd->GetExcitement(1)),
                  double(crowd->GetHappiness(1)), double(crowd->GetAnger(1)));
    }
}

void CrowdLog::TriggerCrowdReaction(int side, int code)
{
    QuietCrowdSound::TriggerCrowdReaction(side, code);
    if (m_pForward) m_pForward->TriggerCrowdReaction(side, code);
    // A code outside the range is still forwarded, just not logged.
    if (m_Log != nullptr && code >= 0 && code < kReactionCodes) {
        m_Log->Write("CROWD", "side %d code %d", side, code);
    }
}

void CrowdLog::SetChantCounter(int side, int value)
{
    QuietCrowdSound::SetChantCounter(side, value);
    if (m_pForward) m_pForward->SetChantCounter(side, value);
}

void CrowdLog::OnFrame(MatchLog& log)
{
    m_Log = &log;
    for (int side = 0; side < 2; ++side) {
        const int count = Crowd::GetRequestCount(side);
        // A count gone from 3 to 5 gives one line, not two.
        if (count == m_SeenRequests[side]) {
            continue;
        }
        // Only a side's last request of the frame stands.
        m_SeenRequests[side] = count;
        const CrowdAnimationRequest& r = Crowd::GetRequest(side);
        log.Write("CROWDANIM", "side %d category %d groups %d", side, int(r.kind), int(r.groupsWanted));
    }
    if (log.m_Frame % kMoodInterval == 0) {
        WriteMood(log);
    }
}

void CrowdLog::OnMatchEnd(MatchLog& log)
{
    OnFrame(log);
    WriteMood(log);
    m_Log = nullptr;
    if (&CrowdSoundLink::Get() == this) {
        CrowdSoundLink::Install(m_pForward);
    }
}
