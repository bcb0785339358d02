/*
 * Fills a ShotResultEvent on the stack and passes its address to the shot-result list of
 * gEventManager, and apart from that keeps the latest touch or woodwork report in statics. The two
 * paths share no state: sending leaves the counter alone, and Report sends nothing. Clear puts the
 * statics back to their starting values.
 */
#include "matchai/onball/ShotResultEvent.h"

#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/EventManager.h"

namespace {

void Send(ShotResultEvent& event, const Vec4& ballPosition, float ballSpeed)
{
    event.position[0] = ballPosition.x;
    event.position[1] = ballPosition.y;
    event.position[2] = ballPosition.z;
    event.position[3] = 1.0f;
    event.speed = ballSpeed;
    gEventManager.m_ShotResultEvents.Send(&event);
}

}  // namespace

void ShotResultEvent::SendGoal(int goalType, AiPlayer* scorer, int ownGoal, const Vec4& ballPosition,
                               float ballSpeed)
{
    ShotResultEvent event;
    event.result = kGoal;
    event.goalType = goalType;
    // Without a scorer, id and team keep their default of -1; a scorer without a team still gives
    // his id.
    if (scorer != nullptr) {
        event.scorerId = static_cast<std::int16_t>(scorer->id);
        event.scorerTeam = scorer->team != nullptr ? scorer->team->index : -1;
    }
    event.ownGoal = ownGoal;
    Send(event, ballPosition, ballSpeed);
}

void ShotResultEvent::SendMiss(int kind, const Vec4& ballPosition, float ballSpeed)
{
    ShotResultEvent event;
    event.result = kind;
    Send(event, ballPosition, ballSpeed);
}

int ShotResultEvent::s_Count = 0;
int ShotResultEvent::s_LastKind = -1;
float ShotResultEvent::s_LastSpeed = 0.0f;
Vec4 ShotResultEvent::s_LastPosition{0.0f, 0.0f, 0.0f, 1.0f};

void ShotResultEvent::Report(int kind, float ballSpeed, const Vec4& ballPosition)
{
    ++s_Count;
    s_LastKind = kind;
    s_LastSpeed = ballSpeed;
    s_LastPosition = ballPosition;
}

void ShotResultEvent::Clear()
{
    s_Count = 0;
    // -1 matches none of the touch kinds.
    s_LastKind = -1;
    s_LastSpeed = 0.0f;
    s_LastPosition = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}
