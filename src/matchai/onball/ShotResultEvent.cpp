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
