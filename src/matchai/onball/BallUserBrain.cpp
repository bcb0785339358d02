#include "matchai/onball/BallUserBrain.h"

#include "gamedata/MatchData.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "matchai/onball/CrossAssessment.h"
#include "matchai/onball/PassAssessments.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/PassPlayPlan.h"

#include <cmath>

#include <new>

float (*BallUserRatingVectors::ms_pVectors)[4] = nullptr;

void* BallUserBrain::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void BallUserBrain::operator delete(void* block) noexcept { AiFree(block); }

BallUserBrain* BallUserBrain::CreateFor(AiPlayer* player)
{
    BallUserBrain* brain = new BallUserBrain;
    if (brain != nullptr) {
        brain->player = player;
        brain->team = player != nullptr ? player->team : nullptr;
        if (brain->team != nullptr) {
            brain->teamIndex = static_cast<std::int16_t>(brain->team->index);
            for (int i = 0; i < brain->team->players.size(); ++i) {
                if (brain->team->players[i] == player) {
                    brain->playerIndex = static_cast<std::int16_t>(i);
                }
            }
        }
        const int level = gMatchData.m_Difficulty;
        brain->difficultyFlag = level <= 0 ? 0 : level == 1 ? AiRandom::gIntegers.Range(2) : 1;
        brain->mentalMap.owner = brain;
        brain->mentalMap.RefreshForgetTime();
        brain->view.owner = player;
        brain->view.Refresh();
    }
    return brain;
}

BallUserBrain::~BallUserBrain()
{
    DestroyCrossOption();
    DestroyPlan();
}

void BallUserBrain::DestroyCrossOption()
{
    delete crossOption;
    crossOption = nullptr;
}

float BallUserBrain::MakeCrossOption()
{
    DestroyCrossOption();
    crossOption = new CrossAssessment(this);
    if (crossOption == nullptr) {
        return -9e20f;
    }
    return crossOption->Evaluate();
}

void BallUserBrain::DestroyPlan()
{
    delete runningPlan;
    runningPlan = nullptr;
}

void BallUserBrain::StartPlan(int chance)
{
    DestroyPlan();
    planPhase = 0;
    planSubStep = -1;
    PassPlayPlan* plan = new PassPlayPlan(this);
    if (plan == nullptr) {
        return;
    }
    runningPlan = plan;
    if (planState == 1) {
        plan->passHeightMode = 0;
    } else if (planState == 2) {
        plan->passHeightMode = 1;
    }
    if (planStep < 0 || planStep > 10) {
        planStep = 0;
    }
    AiPlayer* mate = team != nullptr && planStep < team->players.size() ? team->players[planStep] : nullptr;
    plan->StartFor(mate, (planState & 3) == 0 ? 1 : 0, -1.0f);
    if (planState == 4) {
        plan->TakeChance(chance);
    }
    plan->Build();
}

PlanProposal* BallUserBrain::AdvancePlan()
{
    if (runningPlan == nullptr) {
        return nullptr;
    }
    while (planPhase <= 1) {
        if (PlanProposal* p = runningPlan->GetProposal(planPhase, planSubStep + 1)) {
            ++planSubStep;
            return p;
        }
        planSubStep = -1;
        ++planPhase;
    }
    planPhase = 0;
    return nullptr;
}

bool BallUserBrain::HasNextProposal() const
{
    if (runningPlan == nullptr) {
        return false;
    }
    if (runningPlan->GetProposal(planPhase, planSubStep + 1) != nullptr) {
        return true;
    }
    return planPhase == 0 && runningPlan->GetProposal(1, 0) != nullptr;
}

AiPlayer* BallUserBrain::ChooseReceiverAlong(const Vec4& direction)
{
    if (player == nullptr || team == nullptr) {
        return nullptr;
    }
    const float dl = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (dl <= 0.0f) {
        return nullptr;
    }
    constexpr float kCosLimit = 0.70710678f;  // 45 degrees
    AiPlayer* best = nullptr;
    float bestCos = -2.0f;
    float bestRating = -1.0f;
    for (int i = 0; i < team->players.size(); ++i) {
        AiPlayer* mate = team->players[i];
        if (mate == player || mate == nullptr) {
            continue;
        }
        const Vec4 seen = mentalMap.GetBelievedPosition(i, team->index, 0.0f);
        if (seen.x == MentalMap::kUnknown || seen.x == -9e20f) {
            continue;
        }
        const float dx = seen.x - player->position.x;
        const float dz = seen.z - player->position.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        if (len <= 0.0f) {
            continue;
        }
        const float c = (dx * direction.x + dz * direction.z) / (len * dl);
        if (c < kCosLimit || c < bestCos) {
            continue;
        }
        if (c == bestCos) {
            // Equal angles: the better rough pass.
            RoughPassAssessment mine(this, i);
            const float rating = mine.Evaluate();
            if (bestRating < 0.0f) {
                for (int j = 0; j < team->players.size(); ++j) {
                    if (team->players[j] == best) {
                        RoughPassAssessment other(this, j);
                        bestRating = other.Evaluate();
                    }
                }
            }
            if (!(rating > bestRating)) {
                continue;
            }
            bestRating = rating;
        } else {
            bestRating = -1.0f;
        }
        best = mate;
        bestCos = c;
    }
    return best;
}

AiPlayer* BallUserBrain::ChoosePassOption()
{
    if (player == nullptr || team == nullptr) {
        return nullptr;
    }
    AiPlayer* best = nullptr;
    float bestRating = -1.0f;
    float bestDistance = 9e20f;
    for (int i = 0; i < team->players.size(); ++i) {
        AiPlayer* mate = team->players[i];
        if (mate == player || mate == nullptr || mate->IsInjured() != 0) {
            continue;
        }
        const Vec4 seen = mentalMap.GetBelievedPosition(i, team->index, 0.0f);
        if (seen.x == MentalMap::kUnknown) {
            continue;
        }
        RoughPassAssessment option(this, i);
        const float rating = option.Evaluate();
        const float d = std::hypot(seen.x - player->position.x, seen.z - player->position.z);
        if (rating > bestRating || (rating == bestRating && d < bestDistance)) {
            bestRating = rating;
            bestDistance = d;
            best = mate;
        }
    }
    return best;
}

PassPlayPlan* BallUserBrain::PlanPass(const Vec4& direction, PaPass* pass, Vec4& target, int kind)
{
    if (kind != 3) {
        return nullptr;
    }
    AiPlayer* mate = ChooseReceiverAlong(direction);
    if (mate == nullptr) {
        return nullptr;
    }
    PassPlayPlan* plan = new PassPlayPlan(this);
    if (plan == nullptr) {
        return nullptr;
    }
    plan->Init(mate, pass, -1.0f);
    plan->Build();
    if (const PlanProposal* first = plan->GetFirstProposal()) {
        target = first->targetPoint;
    } else {
        target = plan->ClampTarget(mate->position);
    }
    return plan;
}

void BallUserBrain::TurnSetup()
{
    mentalMap.UpdateFocus();
    view.Refresh();
    view.UpdateMentalMap(mentalMap);
}

void BallUserBrain::UpdateGeometry()
{
    if (player == nullptr) {
        return;
    }
    Vec4 f = player->facing;
    const float len = std::sqrt(f.x * f.x + f.z * f.z);
    if (len > 0.0f) {
        referenceDirection = Vec4{f.x / len, 0.0f, f.z / len, 0.0f};
    }
    float tx = player->target.x - player->position.x;
    float tz = player->target.z - player->position.z;
    if (tx == 0.0f && tz == 0.0f) {
        tx = referenceDirection.x;
        tz = referenceDirection.z;
    }
    {
        float a = std::atan2(tz, tx);
        if (a < 0.0f) {
            a += kAiTwoPi;
        }
        referenceAngle = a >= kAiTwoPi ? 0.0f : a;
    }
}

void BallUserRatingVectors::Create()
{
    if (ms_pVectors == nullptr) {
        ms_pVectors = new (std::nothrow) float[kVectors][4]();
    }
}

void BallUserRatingVectors::Destroy()
{
    delete[] ms_pVectors;
    ms_pVectors = nullptr;
}
