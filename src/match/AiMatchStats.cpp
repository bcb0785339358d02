/*
 * Keeps two single instances on the global heap, a possession counter and a cache of bounds:
 * Create returns the existing one or null if memory runs out, and Destroy clears the pointer so
 * the next Create starts from zeros.
 */
#include "match/AiMatchStats.h"

#include <new>

AiMatchStats* AiMatchStats::ms_pInstance = nullptr;
MatchQueryCache* MatchQueryCache::ms_pInstance = nullptr;

AiMatchStats* AiMatchStats::Create()
{
    if (ms_pInstance == nullptr) {
        ms_pInstance = new (std::nothrow) AiMatchStats;
    }
    return ms_pInstance;
}

void AiMatchStats::Destroy()
{
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

void AiMatchStats::TickPossession(int team)
{
    if (team == 0 || team == 1) {
        ++possessionTicks[team];
    }
}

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
