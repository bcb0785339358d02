#include "matchai/onball/SetPieceTakerBrain.h"

#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/onball/BallUserOption.h"

#include <algorithm>
#include <cmath>

void SetPieceTakerBrain::PerTurnRefresh()
{
    geometryDone = 0;
    crossDone = 0;
    BallUserBrain::PerTurnRefresh();
    const Pitch* pitch = Pitch::Instance();
    if (player == nullptr || team == nullptr || pitch == nullptr) {
        return;
    }
    const float dx = pitch->goals[team->end & 1].goalLineX - player->position.x;
    const float dz = -player->position.z;
    const float len = std::hypot(dx, dz);
    if (len > 0.0f) {
        referenceDirection = Vec4{dx / len, 0.0f, dz / len, 0.0f};
    }
    float a = std::atan2(referenceDirection.z, referenceDirection.x);
    a = a < 0.0f ? a + kAiTwoPi : a;
    referenceAngle = a >= kAiTwoPi ? 0.0f : a;
    ownGoalAngle = referenceAngle;
}

void SetPieceTakerBrain::Update()
{
    if (geometryDone == 0) {
        UpdateGeometry();
        TurnSetup();
        geometryDone = 1;
        return;
    }
    if (crossDone == 0) {
        if (gAiGame != nullptr && gAiGame->ball != nullptr && team != nullptr &&
            InCrossingZone(gAiGame->ball->GetPosition(), team->end)) {
            MakeCrossOption();
        }
        crossDone = 1;
        return;
    }
    if (ShouldThink() != 0) {
        Think();
    }
}

int SetPieceTakerBrain::SelectPlanStep()
{
    const bool freeKick = gAiGame != nullptr && gAiGame->GetGameStateClass() != nullptr && IsA(gAiGame->GetGameStateClass(), AiClassId::GSFREEKICK) != 0;
    const Vec4 ball = mentalMap.focus;
    const Vec4 along = mentalMap.goalDirection;
    for (int i = team != nullptr ? std::min<int>(team->players.size(), kMates) - 1 : -1; i >= 0; --i) {
        if (roughPassTimes[i] != kUnset || !IsKnownMate(i)) {
            continue;
        }
        if (freeKick) {
            const Vec4 at = mentalMap.GetBelievedPosition(i, teamIndex, 0.0f);
            if (!((at.x - ball.x) * along.x + (at.z - ball.z) * along.z > 0.0f)) {
                continue;
            }
        }
        planStep = i;
        return 1;
    }
    holdFlag = 1;
    return 0;
}

BallUserOption* SetPieceTakerBrain::GetChosenOptionRaw()
{
    BallUserOption* kept = crossOption;
    float best = RatingOf(crossOption);
    for (int i = kMates - 1; i >= 0; --i) {
        BallUserOption* option = PickBetterOption(i);
        if (option != nullptr && option->GetRating() > best) {
            kept = option;
            best = option->GetRating();
        }
    }
    return kept;
}
