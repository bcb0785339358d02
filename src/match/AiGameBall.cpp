// The world's ball until the ball object is in: it lies where it was put,
// at rest and loose, and nobody has touched it.
#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/MatchClock.h"

Vec4 AiGame::GetBallPosition() const { return ballPosition; }

Vec4 AiGame::GetBallVelocity() const { return Vec4{0.0f, 0.0f, 0.0f, 0.0f}; }

AiPlayer* AiGame::GetBallPossessor() const { return nullptr; }

AiPlayer* AiGame::GetBallFlightOwner() const { return nullptr; }

AiPlayer* AiGame::GetBallLastToucher() const { return nullptr; }

int AiGame::GetBallTouchKind() const { return -1; }

float AiGame::GetBallTouchTime() const { return -9e20f; }

float AiGame::GetBallContactTime() const { return -9e20f; }

int AiGame::GetBallBodyState() const { return 1; }

int AiGame::GetBallState() const { return 1; }

int AiGame::GetBallPossessionCredit() const { return 2; }

AiPlayerAction* AiGame::GetBallNewestTouch() const { return nullptr; }

AiPlayerAction* AiGame::GetBallNewestTouchExcept(const AiPlayerAction*) const { return nullptr; }

float AiGame::GetBallTimeSinceTouched() const
{
    const MatchClock* clock = MatchClock::Instance();
    return clock != nullptr ? clock->clockTime : 0.0f;
}

void AiGame::PlaceBallAt(const Vec4& where)
{
    ballPosition = where;
    ballPosition.w = 1.0f;
}

void AiGame::ResetBall() {}

void AiGame::ReleaseBallHeld(int) {}

void AiGame::SetBallHolder(AiCharacter*) {}

void AiGame::ClearBallHolderIf(AiCharacter*) {}

void AiGame::OnBallPlayerTouch(AiPlayerAction* contact, float)
{
    // Nothing keeps the contact record: it goes.
    if (contact != nullptr && contact->GetRefCount() <= 0) {
        delete contact;
    }
}

void AiGame::OnBallOfficialTouch(AiExtraAction* contact)
{
    if (contact != nullptr && contact->refCount <= 0) {
        delete contact;
    }
}
