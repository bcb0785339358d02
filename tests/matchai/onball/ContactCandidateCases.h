// The contact candidates every one-touch action judges alike: too soon and
// out of his reach are refused; half his top speed away is taken, with a
// started trial motion that checkTrial(trial, point, time) looks at.
#pragma once

#include "anim/ServerSidePlan.h"
#include "match/AiPlayer.h"
#include "match/BallInterception.h"
#include "matchai/onball/PaOneTime.h"

#include <gtest/gtest.h>

template <class CheckTrial>
void ExpectCandidatesNeedTimeAndReach(PaOneTime& action, AiPlayer* player, CheckTrial checkTrial)
{
    BallInterception search(player, 0);
    const float top = action.TopSpeed();
    struct Case {
        float metres;
        float time;
        int answer;
    };
    const Case cases[] = {
        {1.0f, 0.1f, 0},        // too soon
        {1.0f, 0.15f, 0},       // still too soon
        {top * 0.5f, 1.0f, 3},  // half his speed away
        {top * 1.5f, 1.0f, 0},  // out of his reach
    };
    for (const Case& c : cases) {
        const Vec4 point{player->position.x + c.metres, 0.0f, player->position.z, 1.0f};
        MotionUnit::CServerSidePlan* trial = nullptr;
        EXPECT_EQ(action.EvaluateCandidate(search, point, c.time, 3, &trial), c.answer) << c.metres << " " << c.time;
        EXPECT_EQ(trial != nullptr, c.answer == 3);
        if (trial != nullptr) {
            checkTrial(*trial, point, c.time);
            trial->Release();
        }
    }
}
