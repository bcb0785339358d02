#include "matchai/onball/BallChase.h"

#include "match/AiObject.h"
#include "match/AiPlayer.h"

#include <new>

BallChase* BallChase::ms_pInstance = nullptr;
BallChaseTimingTable* BallChaseTimingTable::ms_pInstance = nullptr;

BallChase* BallChase::Create()
{
    if (ms_pInstance == nullptr) {
        if (void* block = AiAlloc(sizeof(BallChase))) {
            ms_pInstance = new (block) BallChase;
        }
    }
    return ms_pInstance;
}

void BallChase::Destroy()
{
    if (ms_pInstance != nullptr) {
        ms_pInstance->~BallChase();
        AiFree(ms_pInstance);
        ms_pInstance = nullptr;
    }
}

bool BallChase::CanBallUserAct()
{
    const BallChase* chase = ms_pInstance;
    return chase == nullptr || (chase->flags & kRunning) == 0 || chase->flightState != 1;
}

void BallChase::Reset()
{
    flags = 0;
    flightState = 0;
    activeChaser = nullptr;
    teamChasers[0] = nullptr;
    teamChasers[1] = nullptr;
    meetingPoint = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    meetingTime = 9e20f;
    dueTime = 9e20f;
    startTime = -9e20f;
    startCount = 0;
    endCount = 0;
    takeCount = 0;
    lastTaker = nullptr;
    lastTakeFirstTime = 0;
}

void BallChase::ReleaseChaser(AiPlayer* player, int)
{
    for (AiPlayer*& chaser : teamChasers) {
        if (chaser == player) {
            chaser = nullptr;
        }
    }
    if (activeChaser == player) {
        activeChaser = nullptr;
    }
}

void BallChase::StartOrRefresh() { ++startCount; }

void BallChase::End()
{
    ++endCount;
    flags &= ~kRunning;
    activeChaser = nullptr;
    teamChasers[0] = nullptr;
    teamChasers[1] = nullptr;
}

void BallChase::TakeBall(AiPlayer* player, int firstTime)
{
    ++takeCount;
    lastTaker = player;
    lastTakeFirstTime = firstTime;
    End();
}

int BallChase::IsParticipant(const AiCharacter* character)
{
    if (ms_pInstance == nullptr || character == nullptr) {
        return 0;
    }
    for (const AiPlayer* chaser : ms_pInstance->teamChasers) {
        if (chaser != nullptr && static_cast<const AiCharacter*>(chaser) == character) {
            return 1;
        }
    }
    return 0;
}

AiPlayer* BallChase::GetActiveChaser()
{
    return ms_pInstance != nullptr ? ms_pInstance->activeChaser : nullptr;
}

AiPlayer* BallChase::GetTeamChaser(int team)
{
    if (ms_pInstance == nullptr || team < 0 || team > 1) {
        return nullptr;
    }
    return ms_pInstance->teamChasers[team];
}

BallChaseTimingTable* BallChaseTimingTable::Create()
{
    if (ms_pInstance == nullptr) {
        ms_pInstance = new (std::nothrow) BallChaseTimingTable;
    }
    return ms_pInstance;
}

void BallChaseTimingTable::Destroy()
{
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

bool BallChase::GetActiveMeetingPoint(Vec4* point, float* time)
{
    const BallChase* chase = ms_pInstance;
    if (chase == nullptr || chase->activeChaser == nullptr) {
        return false;
    }
    *point = chase->meetingPoint;
    *time = chase->meetingTime;
    return true;
}
