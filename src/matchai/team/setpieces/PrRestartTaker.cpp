#include "matchai/team/setpieces/PrRestartTaker.h"

#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/onball/RestartKicks.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/setpieces/TrSetPiece.h"
#include "presentation/ScreenWipes.h"

#include <cmath>

namespace {

Vec4 BallPosition() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

bool PresentationBusy()
{
    const ScreenWipes* wipes = ScreenWipes::Instance();
    return wipes != nullptr && wipes->m_Busy;
}

// Starts the pass when it can be aimed; the pass is let go either way.
int StartIfPlanned(PaPass* pass, int planned)
{
    if (planned != 0) {
        pass->Start();
    }
    pass->Release();
    return planned != 0 ? 1 : 0;
}

}  // namespace

PrSetPieceTaker::PrSetPieceTaker(AiCharacter* owner) : AiPlayerRole(owner)
{
    SetClass(kClassId);
    kindCode = 3;
}

TrSetPiece* PrSetPieceTaker::SetPieceRole() const
{
    const AiPlayer* p = GetPlayer();
    return p != nullptr ? TrSetPiece::Of(p->team) : nullptr;
}

int PrSetPieceTaker::OnGroupAssigned(AiTeamRole* teamRole) { return IsA(teamRole, AiClassId::TRSETPIECE); }

void PrSetPieceTaker::Enter()
{
    AiPlayerRole::Enter();
    AiPlayer* p = GetPlayer();
    if (p->team != nullptr && p->team->HasPads() != 0 && p->pad == nullptr) {
        if (PadInputState* pad = p->team->PickPadForSetPiece(0)) {
            p->AttachPadController(pad);
        }
    }
    ClearHoldFlag();
    PublishAim();
    p->ReleaseBallUserBrain();
    p->AcquireBallUserBrain();
    PlaceForKick();
}

Vec4 PrSetPieceTaker::GetOwnerTargetPosition()
{
    // Half a metre behind the ball as he looks at the penalty spot of the
    // goal he attacks (at the goal itself from the spot), so that his
    // facing points into the pitch.
    const AiPlayer* p = GetPlayer();
    const Vec4 ball = BallPosition();
    const TrSetPiece* role = SetPieceRole();
    const Vec4 goal = role != nullptr ? role->AttackedGoalCentre() : Vec4{-p->team->GetEndSign() * 52.5f, 0.0f, 0.0f, 1.0f};
    Vec4 aim{goal.x - (goal.x < 0.0f ? -11.0f : 11.0f), 0.0f, 0.0f, 1.0f};
    if ((aim.x - ball.x) * (aim.x - ball.x) + (aim.z - ball.z) * (aim.z - ball.z) < 1.0f) {
        aim = goal;
    }
    const float dx = ball.x - aim.x;
    const float dz = ball.z - aim.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    Vec4 at = d > 1e-3f ? Vec4{ball.x + 0.5f * dx / d, 0.0f, ball.z + 0.5f * dz / d, 1.0f} : ball;
    TrSetPiece::ClampToPitch(at, 1);
    return at;
}

void PrSetPieceTaker::PlaceForKick()
{
    AiPlayer* p = GetPlayer();
    p->RequestMotionFacing(GetOwnerTargetPosition(), BallPosition(), 9, 0);
}

void PrSetPieceTaker::Exit()
{
    AiPlayerRole::Exit();
    AiPlayer* p = GetPlayer();
    // Released until it is gone.
    while (p->ballUserBrain != nullptr && p->ReleaseBallUserBrain() == 0) {
    }
    hasIconSet = 0;
}

void PrSetPieceTaker::PublishAim()
{
    AiGame* game = gAiGame;
    if (game == nullptr || IsA(game->gameState, AiClassId::GSSETPIECE) == 0) {
        return;
    }
    TrSetPiece* role = SetPieceRole();
    Vec4 published = role != nullptr ? role->GetDefaultAim() : Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    if (hasIconSet != 0) {
        published = iconSet.kind == 0 ? iconSet.aimDirection : savedAim;
    }
    static_cast<GsSetPiece*>(game->gameState)->aim = published;
}

void PrSetPieceTaker::UpdateReadiness(float delay)
{
    TrSetPiece* role = SetPieceRole();
    if (role == nullptr || role->phase == 2) {
        UnbindInput();
        return;
    }
    PublishAim();
    if (ready == 0 && GetTimeActive() >= delay && !PresentationBusy()) {
        ready = 1;
        readyTime = AiNow();
        TrSetPiece::SetPhaseOfBoth(0);
        OnReady();
    }
}

int PrSetPieceTaker::UpdateControlled()
{
    // Until the pass icons exist a human taker gets the computer's kick.
    Update();
    return 1;
}

void PrSetPieceTaker::Update()
{
    PublishAim();
    AiPlayer* p = GetPlayer();
    if (p->ballUserBrain != nullptr) {
        p->ballUserBrain->Update();
    }
    UpdateReadiness(TrSetPiece::kReadyDelay);
    const TrSetPiece* role = SetPieceRole();
    if (ready == 0 || role == nullptr || role->phase != 0 || p->action != nullptr) {
        return;
    }
    if (DecideComputerKick() == 0 && AiNow() - readyTime > kFallbackDelay) {
        KickToNearestMate();
    }
}

int PrSetPieceTaker::KickToNearestMate()
{
    AiPlayer* p = GetPlayer();
    const Vec4 ball = BallPosition();
    AiPlayer* nearest = nullptr;
    float best = 9e20f;
    for (AiPlayer* mate : p->team->players) {
        if (mate == nullptr || mate == p || mate->IsKeeper() != 0 || mate->IsInjured() != 0) {
            continue;
        }
        const float dx = mate->position.x - ball.x;
        const float dz = mate->position.z - ball.z;
        const float d2 = dx * dx + dz * dz;
        if (d2 < best) {
            best = d2;
            nearest = mate;
        }
    }
    Vec4 point{0.0f, 0.0f, 0.0f, 1.0f};
    if (nearest != nullptr) {
        point = nearest->position;
    } else {
        // Nobody to pass to: 15 m towards the middle of the pitch.
        const float n = std::sqrt(ball.x * ball.x + ball.z * ball.z);
        const Vec4 d = n > 1.0f ? Vec4{-ball.x / n, 0.0f, -ball.z / n, 0.0f}
                                : Vec4{-p->team->GetEndSign(), 0.0f, 0.0f, 0.0f};
        point = Vec4{ball.x + 15.0f * d.x, 0.0f, ball.z + 15.0f * d.z, 1.0f};
    }
    PaPass* pass = MakeGroundPass();
    pass->AddRef();
    const int planned = pass->PlanToPoint(nearest, point);
    if (planned != 0) {
        CommitKick();
    }
    return StartIfPlanned(pass, planned);
}

int PrSetPieceTaker::OnMotionPlanEnded(int flag)
{
    (void)flag;
    AiPlayer* p = GetPlayer();
    const Vec4 ball = BallPosition();
    p->RequestStandFacingDirection(Vec4{ball.x - p->position.x, 0.0f, ball.z - p->position.z, 0.0f}, 0);
    return 1;
}

void PrSetPieceTaker::CommitKick()
{
    if (TrSetPiece* role = SetPieceRole()) {
        role->SetPhase(1);
    }
}

PaPass* PrSetPieceTaker::MakeGroundPass() { return new PaSetPieceGroundPass(GetPlayer()); }

PaPass* PrSetPieceTaker::MakeAirPass() { return new PaSetPieceAirPass(GetPlayer()); }

float PrSetPieceTaker::RateLongBall(float d, float c)
{
    float f = 0.0f;
    if (d >= 30.0f && d <= 70.0f) {
        f = 1.0f;
    } else if (d >= 12.67f && d < 30.0f) {
        f = 0.9f * (d - 12.67f) / (30.0f - 12.67f);
    }
    return f * c;
}

int PrSetPieceTaker::DecideComputerKick()
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr || p->team == nullptr || p->action != nullptr) {
        return 0;
    }
    const TrSetPiece* role = SetPieceRole();
    if (role == nullptr || role->phase != 0) {
        return 0;
    }
    const Vec4 ball = BallPosition();
    const Vec4 goal = role->AttackedGoalCentre();
    const float gx = goal.x - ball.x;
    const float gz = goal.z - ball.z;
    const float goalDistance = std::sqrt(gx * gx + gz * gz);
    if (goalDistance > kLongBallDistance) {
        AiPlayer* best = nullptr;
        float bestScore = 0.0f;
        for (AiPlayer* mate : p->team->players) {
            if (mate == nullptr || mate == p || mate->IsInjured() != 0) {
                continue;
            }
            const float mx = mate->position.x - ball.x;
            const float mz = mate->position.z - ball.z;
            const float d = std::sqrt(mx * mx + mz * mz);
            const float c = d > 0.0f ? (mx * gx + mz * gz) / (d * goalDistance) : 0.0f;
            const float score = RateLongBall(d, c);
            if (score > bestScore) {
                bestScore = score;
                best = mate;
            }
        }
        if (best != nullptr) {
            PaPass* pass = MakeAirPass();
            pass->AddRef();
            const int planned = pass->PlanToTeamMate(best, 1.0f);
            if (planned != 0) {
                CommitKick();
            }
            if (StartIfPlanned(pass, planned) != 0) {
                return 1;
            }
        }
    }
    // Otherwise his brain's chosen option: a pass to its team-mate at its
    // target, the cross in the air to its point; without an option a ground
    // pass along his facing. A clearance is no kick from a dead ball: his
    // best-rated pass stands in for it.
    BallUserBrain* brain = p->ballUserBrain;
    const BallUserOption* option = brain != nullptr ? brain->GetChosenOptionRaw() : nullptr;
    if (option != nullptr && option->kind == BallUserOptionKind::kClearance) {
        option = nullptr;
        for (int i = 0; i < BallUserBrain::kMates; ++i) {
            const BallUserOption* pass = brain->PickBetterOption(i);
            if (pass != nullptr && (option == nullptr || pass->GetRating() > option->GetRating())) {
                option = pass;
            }
        }
    }
    const int kind = option != nullptr ? option->kind : -1;
    const Vec4 facing{p->facing.x, 0.0f, p->facing.z, 0.0f};
    PaPass* pass = nullptr;
    int planned = 0;
    if (kind == BallUserOptionKind::kGroundPass || kind == BallUserOptionKind::kAirPassToHead ||
        kind == BallUserOptionKind::kAirPassToFeet || kind == BallUserOptionKind::kCross) {
        pass = kind == BallUserOptionKind::kGroundPass ? MakeGroundPass() : MakeAirPass();
        pass->AddRef();
        planned = option->targetPlayer != nullptr
                      ? pass->PlanToReceiver(option->targetPlayer, option->GetTargetPoint(), 1.0f)
                      : pass->PlanToPoint(nullptr, option->GetTargetPoint());
    } else if (option == nullptr) {
        pass = MakeGroundPass();
        pass->AddRef();
        planned = pass->PlanPass(facing, 1.0f);
    } else {
        return 0;
    }
    if (planned != 0) {
        CommitKick();
    }
    return StartIfPlanned(pass, planned);
}
