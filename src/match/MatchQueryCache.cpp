#include "match/MatchQueryCache.h"

#include <new>

MatchQueryCache* MatchQueryCache::ms_pInstance = nullptr;

MatchQueryCache* MatchQueryCache::Create()
{
    if (ms_pInstance == nullptr) {
        ms_pInstance = new (std::nothrow) MatchQueryCache;
    }
    return ms_pInstance;
}

void MatchQueryCache::Destroy()
{
    delete ms_pInstance;
    ms_pInstance = nullptr;
}
