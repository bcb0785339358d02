// A ball-user option whose rating the test sets: it rates the same each time
// it is asked, with nothing behind it.
#pragma once

#include "match/AiObject.h"
#include "matchai/onball/BallUserOption.h"

namespace ballusertest {

class FixedOption : public BallUserOption {
public:
    FixedOption(BallUserBrain* owner, int optionKind, float value) : FixedOption(owner, optionKind, -1, value) {}
    FixedOption(BallUserBrain* owner, int optionKind, int mate, float value)
        : BallUserOption(owner, mate), value(value)
    {
        kind = optionKind;
        rating = value;
        ratingTime = AiNow();
    }
    float Evaluate() override
    {
        rating = value;
        ratingTime = AiNow();
        return rating;
    }
    RatingCurve* const* GetCriteria() const override { return nullptr; }
    void ComputeRisk() override {}
    void ComputeReward() override {}
    float GetFactorA() override { return 1.0f; }
    float GetFactorB() override { return 1.0f; }

    float value;
};

}  // namespace ballusertest
