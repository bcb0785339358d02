/*
 * Hands records by address to gEventManager's ball and stop lists.
 */
#include "match/MatchEventRecords.h"

#include "foundation/EventManager.h"

void BallEventRecord::Send(int eventCode, const Vec4& ballPosition, float ballSpeed)
{
    // The keeper fields keep their defaults here, with playerId -1.
    const BallEventRecord record(eventCode, ballPosition, ballSpeed);
    Send(record);
}

void BallEventRecord::Send(const BallEventRecord& record) { gEventManager.m_BallEvents.Send(&record); }

void SendRefereeSignal(std::int32_t code) { gEventManager.m_StopEvents.Send(&code); }
