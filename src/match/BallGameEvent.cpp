/*
 * Fills in a ball event, leaving the keeper's fields at their defaults, and sends it to the
 * subscribers.
 */
#include "match/BallGameEvent.h"

#include "foundation/EventManager.h"

void BallGameEvent::Send(int kind, const Vec4& position, float speed)
{
    BallGameEvent event;
    event.kind = kind;
    event.position = position;
    event.speed = speed;
    Send(event);
}

void BallGameEvent::Send(const BallGameEvent& event)
{
    gEventManager.m_BallEvents.Send(&event);
}
