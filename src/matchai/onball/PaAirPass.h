// The air pass (PAAIRPASS): a pass lofted over the players. This first
// version holds the long-pass flight time the pass plans estimate with.
#pragma once

#include "matchai/onball/PaPass.h"

class PaAirPass : public PaPass {
public:
    explicit PaAirPass(AiCharacter* owner);

    // The flight time of a long air pass over distance b (metres) for a
    // kicker whose pass skill is a (0..1), on whole frames plus 0.000001 s:
    // short passes (up to 15 m) count as made by the best kicker, the skill
    // weighs in fully from 20 m.
    static float LongPassTime(float a, float b);
};
