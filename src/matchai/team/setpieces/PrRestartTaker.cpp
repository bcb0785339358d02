#include "matchai/team/setpieces/PrRestartTaker.h"

#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/onball/BallUserBrain.h"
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
        KickTowardsMiddle();
    }
}

int PrSetPieceTaker::KickTowardsMiddle()
{
    AiPlayer* p = GetPlayer();
    const Vec4 ball = BallPosition();
    Vec4 d{-ball.x, 0.0f, -ball.z, 0.0f};
    const float n = std::sqrt(d.x * d.x + d.z * d.z);
    if (n > 1.0f) {
        d = Vec4{d.x / n, 0.0f, d.z / n, 0.0f};
    } else {
        d = Vec4{-p->team->GetEndSign(), 0.0f, 0.0f, 0.0f};
    }
    PaPass* pass = MakeGroundPass();
    pass->AddRef();
    const int planned = pass->PlanPass(d, 1.0f);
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

void PrSetPieceTaker::CommitKick() { TrSetPiece::SetPhaseOfBoth(1); }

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
    AiPlayer* mate = p->ballUserBrain != nullptr ? p->ballUserBrain->ChoosePassOption() : nullptr;
    PaPass* pass = MakeGroundPass();
    pass->AddRef();
    int planned = 0;
    if (mate != nullptr) {
        planned = pass->PlanToTeamMate(mate, 1.0f);
    } else {
        const Vec4 facing{p->facing.x, 0.0f, p->facing.z, 0.0f};
        planned = pass->PlanPass(facing, 1.0f);
    }
    if (planned != 0) {
        CommitKick();
    }
    return StartIfPlanned(pass, planned);
}
