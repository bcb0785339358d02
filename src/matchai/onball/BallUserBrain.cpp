#include "matchai/onball/BallUserBrain.h"

#include "match/AiObject.h"

#include <new>

float (*BallUserRatingVectors::ms_pVectors)[4] = nullptr;

void* BallUserBrain::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void BallUserBrain::operator delete(void* block) noexcept { AiFree(block); }

BallUserBrain* BallUserBrain::CreateFor(AiPlayer* player)
{
    BallUserBrain* brain = new BallUserBrain;
    if (brain != nullptr) {
        brain->player = player;
        brain->mentalMap.owner = brain;
        brain->mentalMap.RefreshForgetTime();
    }
    return brain;
}

void BallUserRatingVectors::Create()
{
    if (ms_pVectors == nullptr) {
        ms_pVectors = new (std::nothrow) float[kVectors][4]();
    }
}

void BallUserRatingVectors::Destroy()
{
    delete[] ms_pVectors;
    ms_pVectors = nullptr;
}
