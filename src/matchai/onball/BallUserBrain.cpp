#include "matchai/onball/BallUserBrain.h"

#include "gamedata/MatchData.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"

#include <cmath>

#include <new>

float (*BallUserRatingVectors::ms_pVectors)[4] = nullptr;

void* BallUserBrain::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void BallUserBrain::operator delete(void* block) noexcept { AiFree(block); }

BallUserBrain* BallUserBrain::CreateFor(AiPlayer* player)
{
    BallUserBrain* brain = new BallUserBrain;
    if (brain != nullptr) {
        brain->player = player;
        brain->team = player != nullptr ? player->team : nullptr;
        if (brain->team != nullptr) {
            brain->teamIndex = static_cast<std::int16_t>(brain->team->index);
            for (int i = 0; i < brain->team->players.size(); ++i) {
                if (brain->team->players[i] == player) {
                    brain->playerIndex = static_cast<std::int16_t>(i);
                }
            }
        }
        const int level = gMatchData.m_Difficulty;
        brain->difficultyFlag = level <= 0 ? 0 : level == 1 ? AiRandom::gIntegers.Range(2) : 1;
        brain->mentalMap.owner = brain;
        brain->mentalMap.RefreshForgetTime();
        brain->view.owner = player;
        brain->view.Refresh();
    }
    return brain;
}

void BallUserBrain::TurnSetup()
{
    mentalMap.UpdateFocus();
    view.Refresh();
    view.UpdateMentalMap(mentalMap);
}

void BallUserBrain::UpdateGeometry()
{
    if (player == nullptr) {
        return;
    }
    Vec4 f = player->facing;
    const float len = std::sqrt(f.x * f.x + f.z * f.z);
    if (len > 0.0f) {
        referenceDirection = Vec4{f.x / len, 0.0f, f.z / len, 0.0f};
    }
    float tx = player->target.x - player->position.x;
    float tz = player->target.z - player->position.z;
    if (tx == 0.0f && tz == 0.0f) {
        tx = referenceDirection.x;
        tz = referenceDirection.z;
    }
    {
        float a = std::atan2(tz, tx);
        if (a < 0.0f) {
            a += kAiTwoPi;
        }
        referenceAngle = a >= kAiTwoPi ? 0.0f : a;
    }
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
