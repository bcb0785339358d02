#include "matchai/onball/TackleSystem.h"

#include "match/AiObject.h"

#include <new>

TackleSystem* TackleSystem::ms_pInstance = nullptr;

TackleSystem* TackleSystem::Create()
{
    if (ms_pInstance == nullptr) {
        if (void* block = AiAlloc(sizeof(TackleSystem))) {
            ms_pInstance = new (block) TackleSystem;
        }
    }
    return ms_pInstance;
}

void TackleSystem::Destroy()
{
    if (ms_pInstance != nullptr) {
        ms_pInstance->~TackleSystem();
        AiFree(ms_pInstance);
        ms_pInstance = nullptr;
    }
}

void TackleSystem::OnPossessionChange(AiPlayer* player)
{
    if (player != nullptr) {
        ++gainedCount;
    }
}
