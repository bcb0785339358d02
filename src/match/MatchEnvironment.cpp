/*
 * Holds the one installed environment and swaps it without deleting the old one.
 */
#include "match/MatchEnvironment.h"

MatchEnvironment* MatchEnvironment::ms_pInstance = nullptr;

MatchEnvironment* MatchEnvironment::Install(MatchEnvironment* env)
{
    MatchEnvironment* previous = ms_pInstance;
    ms_pInstance = env;
    return previous;
}
