#include "match/MatchBall.h"

#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/BallTrajectory.h"

BallSceneObject* BallSceneObject::ms_pInstance = nullptr;

void MatchBall::AttachTo(const BallHolderRecord* record, int value)
{
    holder = record;
    holderValue = record != nullptr ? value : 0;
    attached = record != nullptr ? 1 : 0;
}

void MatchBall::Detach()
{
    holder = nullptr;
    holderValue = 0;
    attached = 0;
}

void MatchBall::UpdateFromSkeleton()
{
    if (body == nullptr || holder == nullptr) {
        return;
    }
    body->SetPosition(holder->GetBallJointPosition());
    body->m_Orientation = holder->GetBallJointOrientation();
    body->m_TimeStep = BallPhysics::kSampleInterval;
}

void AiGame::SyncBallModel(int force)
{
    if (ball == nullptr) {
        return;
    }
    if (ball->state == AiBall::kHeld || force != 0) {
        ball->model.UpdateFromSkeleton();
    }
    if (force != 0) {
        ball->model.Detach();
    }
}
