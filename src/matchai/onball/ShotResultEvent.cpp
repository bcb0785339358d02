#include "matchai/onball/ShotResultEvent.h"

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
    s_LastKind = -1;
    s_LastSpeed = 0.0f;
    s_LastPosition = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}
