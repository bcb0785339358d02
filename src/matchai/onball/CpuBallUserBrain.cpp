/*
 * Spends each turn of a computer ball user on one piece of work and then settles which option he
 * follows. Pending rough passes come first, then a running plan, and only when there is neither
 * does the category cycle advance. Each category gains weight with the turns it has waited, scaled
 * by a rate that depends on where the player stands. Whatever was worked on, options that no
 * longer fit the place are destroyed before Choose compares the ratings, so the choice is made
 * among the remaining ones.
 */
#include "matchai/onball/CpuBallUserBrain.h"

#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/onball/PrPossessor.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Shots are looked for within this distance of the attacked goal (m).
constexpr float kShotRange = 35.0f;
// The priority of the due categories.
constexpr int kOrder[BallUserBrain::kCategories] = {
    CpuBallUserBrain::kPasses, CpuBallUserBrain::kShots, CpuBallUserBrain::kCross,
    CpuBallUserBrain::kClearance, CpuBallUserBrain::kDive, CpuBallUserBrain::kDribbling};

}  // namespace

void CpuBallUserBrain::Update()
{
    if (TakeTurn()) {
        RunTurn();
    }
}

void CpuBallUserBrain::RunTurn()
{
    ++turnsTaken;
    // Read before the work below, which may finish the rough passes or change the plan.
    lastTurnWasPlan = roughPassesPending == 0 && runningPlan != nullptr ? 1 : 0;
    // The first turn of a sequence, where the count goes from 0 to 1, asks for a fresh decision,
    // which lets Choose ignore its margin. The count stops at INT_MAX, so it cannot overflow and
    // come round to 1 again.
    if (touchSequence < INT_MAX && ++touchSequence == 1) {
        redecide = 1;
        skillMoveRequested = 0;
    }
    if (roughPassesPending != 0) {
        CreateRoughPassOptions();
    } else if (runningPlan != nullptr) {
        Think();
    } else {
        // Every category ages, including the one about to run, and only then is the due one reset
        // to 0. Turns spent on rough passes or a plan do not age them.
        for (int& turns : turnsSince) {
            turns = turns < INT_MAX ? turns + 1 : turns;
        }
        const int category = DueCategory();
        turnsSince[category] = 0;
        cyclePosition = category;
        ++turnCount;
        RunCategory(category);
    }
    DropOutOfPlaceOptions();
    Choose();
}

void CpuBallUserBrain::DropOutOfPlaceOptions()
{
    // A shot, cross or dive rated where it could be played keeps its rating
    // after the player has left the place: without this a shot option from
    // the edge of the box was still chosen from the centre circle.
    float rates[kCategories];
    CategoryRates(rates);
    // The exact comparison is sound because CategoryRates assigns a literal 0 and computes
    // nothing.
    if (rates[kShots] == 0.0f) {
        DestroyOption(shotOption);
    }
    if (rates[kCross] == 0.0f) {
        DestroyOption(crossOption);
    }
    if (rates[kDive] == 0.0f) {
        DestroyOption(diveOption);
    }
}

void CpuBallUserBrain::CategoryRates(float rates[kCategories]) const
{
    const Pitch* pitch = Pitch::Instance();
    // Masked to 0 or 1 so that 1 - end below is a valid index, naming the penalty area at the
    // other end.
    const int end = team != nullptr ? (team->end & 1) : 0;
    const Vec4 at = player != nullptr ? player->position : Vec4{};
    // Without a player the distance is far beyond kShotRange, so shots get rate 0.
    const float toGoal = player != nullptr ? player->GetDistanceToAttackedGoal() : 9e20f;
    const bool ownThird = pitch != nullptr && pitch->GetThird(at, end) == 0;
    const bool inBox = pitch != nullptr && pitch->penaltyAreas[1 - end].Contains(at, 0, 0.0f);
    rates[kPasses] = 0.5f;
    rates[kDribbling] = 0.5f;
    rates[kShots] = toGoal <= kShotRange ? 0.5f : 0.0f;
    rates[kClearance] = ownThird ? 0.5f : 0.2f;
    rates[kCross] = InCrossingZone(at, end) ? 0.5f : 0.0f;
    rates[kDive] = inBox ? 0.2f : 0.0f;
}

int CpuBallUserBrain::DueCategory() const
{
    // A dribble plan under way keeps its category every time, however long the others have waited.
    if (dribblePlanActive != 0) {
        return kDribbling;
    }
    float rates[kCategories];
    CategoryRates(rates);
    int due = kPasses;
    // Starting at 1 with a strict comparison sets the threshold and gives ties to the earlier
    // entry of kOrder. A rate of 0.5 weighs 1.0 after two turns, which is not enough, and 1.5
    // after three, which is; a rate of 0 never comes due.
    float most = 1.0f;
    for (int category : kOrder) {
        const float weight = rates[category] * static_cast<float>(turnsSince[category]);
        if (weight > most) {
            due = category;
            most = weight;
        }
    }
    return due;
}

void CpuBallUserBrain::RunCategory(int category)
{
    switch (category) {
    case kPasses: {
        bool missing = false;
        // One known team-mate without a rough pass is enough to spend the turn on creating them;
        // the plans are only walked once all known mates have one.
        for (int i = 0; i < kMates && !missing; ++i) {
            missing = roughPassOptions[i] == nullptr && IsKnownMate(i);
        }
        if (missing) {
            CreateRoughPassOptions();
        } else {
            Think();
        }
        break;
    }
    case kDribbling:
        StepDribblePlan();
        break;
    case kShots:
        CreateShotOptions();
        break;
    case kClearance:
        EvaluateClearance();
        break;
    case kCross:
        MakeCrossOption();
        break;
    case kDive:
        EvaluateDive();
        break;
    default:
        break;
    }
}

int CpuBallUserBrain::SelectPlanStep()
{
    int ranked[kMates];
    int n = 0;
    for (int i = 0; i < kMates; ++i) {
        if (roughPassOptions[i] != nullptr && IsKnownMate(i)) {
            ranked[n++] = i;
        }
    }
    if (n == 0) {
        return 0;
    }
    // Better rough passes first; on equal ratings the nearer team-mate.
    float distance[kMates];
    for (int k = 0; k < n; ++k) {
        const MentalMapEntry& e = mentalMap.GetEntryValues(ranked[k], teamIndex);
        // Indexed by team-mate and not by rank, because the sort moves the ranks around. Only the
        // entries of ranked mates are filled, and the comparison reads no others.
        distance[ranked[k]] = std::hypot(e.x - player->position.x, e.z - player->position.z);
    }
    std::stable_sort(ranked, ranked + n, [this, &distance](int a, int b) {
        const float ra = roughPassOptions[a]->GetRating();
        const float rb = roughPassOptions[b]->GetRating();
        return ra != rb ? ra > rb : distance[a] < distance[b];
    });
    const int pool = std::min(n, kPlannedMates);
    // The rank runs 0 to 3 even when fewer mates qualify, and the remainder folds it back. With
    // three mates the ranks pick first, second, third, then first again. The list is sorted anew
    // on each call, so a rank can mean a different mate next time.
    planStep = ranked[nextMateRank % pool];
    nextMateRank = (nextMateRank + 1) % kPlannedMates;
    return 1;
}

void CpuBallUserBrain::Choose()
{
    // These two are set before the early return, so they stay current even when no choice can be
    // made. On equal ratings the clearance becomes the aerial option.
    holdOption = keepBallOption;
    aerialOption = RatingOf(shotOption) > RatingOf(clearanceOption) ? shotOption : clearanceOption;
    if (keepBallOption == nullptr) {
        return;
    }
    BallUserOption* best = nullptr;
    float bestRating = 0.0f;
    auto consider = [&](BallUserOption* option) {
        // Only a rating above 0 can win, and on a tie the option considered first stays, so the
        // order of the calls below matters.
        if (option != nullptr && option->GetRating() > bestRating) {
            best = option;
            bestRating = option->GetRating();
        }
    };
    consider(shotOption);
    for (int i = 0; i < kMates; ++i) {
        consider(PickBetterOption(i));
    }
    consider(crossOption);
    consider(clearanceOption);
    // The dribbles: keeping the ball, beating the nearest opponent, running
    // at goal.
    consider(keepBallOption);
    consider(beatPlayerOption);
    consider(dribbleToGoalOption);
    consider(diveOption);
    if (best == nullptr || best == chosenOption) {
        return;
    }
    // The margin stops the player from wavering between close options. With the chosen one at
    // 0.60, a rival at 0.64 is refused and one at 0.66 is taken; a pending redecide skips the
    // test.
    if (chosenOption != nullptr && redecide == 0 && !(bestRating > chosenOption->GetRating() + kChoiceMargin)) {
        return;
    }
    chosenOption = best;
}
