#include "match/SetPieceConfig.h"

#include "match/AiRandom.h"

#include <new>

SetPieceConfig* SetPieceConfig::ms_pInstance = nullptr;

SetPieceConfig* SetPieceConfig::Create()
{
    if (ms_pInstance == nullptr) {
        ms_pInstance = new (std::nothrow) SetPieceConfig;
    }
    return ms_pInstance;
}

void SetPieceConfig::Destroy()
{
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

void SetPieceConfig::Load()
{
    // "Random" first team and "Random" direction of play.
    startingTeam = AiRandom::gIntegers.Range(2);
    startingEnd = AiRandom::gIntegers.Range(2);
}

Vec4 SetPieceConfig::ResolveSideRule() const
{
    // A match that starts in play starts from the centre spot.
    return Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}
