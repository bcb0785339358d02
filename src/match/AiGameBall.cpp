// The world's reading of its ball. Without a ball (the heap had no room for
// it) the answers are those of a ball lying untouched at the centre spot.
#include "anim/CharacterMotionTable.h"
#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiGroup.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/MatchClock.h"

namespace {

// How far up the ball's attachments the lying tests are settled.
constexpr int kBallChainDepth = 8;

}  // namespace

Vec4 AiGame::GetBallPosition() const { return ball != nullptr ? ball->GetPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

Vec4 AiGame::GetBallVelocity() const { return ball != nullptr ? ball->GetVelocity() : Vec4{0.0f, 0.0f, 0.0f, 0.0f}; }

AiPlayer* AiGame::GetBallPossessor() const { return ball != nullptr ? ball->possessor : nullptr; }

AiPlayer* AiGame::GetBallFlightOwner() const { return ball != nullptr ? ball->flightOwner : nullptr; }

AiPlayer* AiGame::GetBallLastToucher() const { return ball != nullptr ? ball->lastToucher : nullptr; }

int AiGame::GetBallTouchKind() const { return ball != nullptr ? ball->touchKind : -1; }

float AiGame::GetBallTouchTime() const { return ball != nullptr ? ball->touchTime : -9e20f; }

float AiGame::GetBallContactTime() const { return ball != nullptr ? ball->contactTime : -9e20f; }

int AiGame::GetBallBodyState() const { return ball != nullptr ? ball->body.m_State : 1; }

int AiGame::GetBallState() const { return ball != nullptr ? ball->state : 1; }

int AiGame::GetBallPossessionCredit() const { return ball != nullptr ? ball->possessionCredit : 2; }

AiPlayerAction* AiGame::GetBallNewestTouch() const { return ball != nullptr ? ball->history.Front() : nullptr; }

AiPlayerAction* AiGame::GetBallNewestTouchExcept(const AiPlayerAction* except) const
{
    if (ball == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < ball->history.GetCount(); ++i) {
        AiPlayerAction* entry = ball->history.At(i);
        if (entry != except) {
            return entry;
        }
    }
    return nullptr;
}

float AiGame::GetBallTimeSinceTouched() const
{
    return ball != nullptr ? ball->GetTimeSinceTouched() : MatchClock::GetClockTime();
}

void AiGame::FreeHeldBall()
{
    if (ball == nullptr) {
        return;
    }
    AiPlayer* holder = nullptr;
    if (ball->state == AiBall::kHeld) {
        holder = ball->possessor != nullptr ? ball->possessor : ball->flightOwner;
        ball->ClearHolderIf(holder);
    }
    // Off the hand bone: the restart's placement is where the ball is.
    ball->model.Detach();
    if (holder != nullptr) {
        // The holder's action and role hear that the ball has left him, and
        // the catch or hold he was playing ends with it.
        holder->OnBallReleased();
        holder->EndAction();
    }
}

void AiGame::PlaceBallAt(const Vec4& where)
{
    if (ball != nullptr) {
        FreeHeldBall();
        ball->PlaceAt(where);
    }
}

void AiGame::ResetBall()
{
    if (ball != nullptr) {
        FreeHeldBall();
        ball->Reset();
    }
}

void AiGame::ReleaseBallHeld(int force)
{
    if (ball != nullptr) {
        ball->ReleaseHeld(force);
    }
}

void AiGame::SetBallHolder(AiCharacter* holder)
{
    if (ball != nullptr) {
        ball->SetHolder(1, holder);
    }
}

void AiGame::ClearBallHolderIf(AiCharacter* character)
{
    if (ball != nullptr) {
        ball->ClearHolderIf(character);
    }
}

void AiGame::OnBallPlayerTouch(AiPlayerAction* contact, float)
{
    if (ball != nullptr) {
        // The history takes its reference; a record nobody keeps dies with
        // the history's release.
        ball->OnPlayerTouch(contact, 1);
    } else if (contact != nullptr && contact->GetRefCount() <= 0) {
        delete contact;
    }
}

void AiGame::OnBallOfficialTouch(AiExtraAction* contact)
{
    if (ball != nullptr) {
        ball->OnOfficialTouch(contact, 1);  // the ball takes its own reference
    } else if (contact != nullptr && contact->refCount <= 0) {
        delete contact;
    }
}

int AiGame::IsBallOutOfPlay() const { return ball != nullptr && (ball->stateFlags & AiBall::kOutOfPlay) != 0 ? 1 : 0; }

AiPlayerAction* AiGame::GetBallTouchAt(int index) const { return ball != nullptr ? ball->history.At(index) : nullptr; }

int AiGame::GetBallFlightEnd(Vec4* where, float* secondsLeft) const
{
    Vec4 end = GetBallPosition();
    float left = 0.0f;
    int inFlight = 0;
    if (ball != nullptr && ball->state != AiBall::kHeld) {
        left = ball->GetTimeBetweenPredictionPoints();
        if (left >= 0.0f && ball->body.m_SampleCount > 0) {
            end = ball->body.GetSamplePosition(ball->body.m_SampleCount - 1);
            inFlight = 1;
        } else {
            left = 0.0f;
        }
    }
    if (where != nullptr) {
        *where = end;
    }
    if (secondsLeft != nullptr) {
        *secondsLeft = left;
    }
    return inFlight;
}

AiGame::BallTrajectoryData AiGame::GetBallTrajectoryData() const
{
    BallTrajectoryData data;
    if (ball == nullptr) {
        return data;
    }
    const BallTrajectory& body = ball->body;
    data.state = body.m_State;
    data.currentCount = body.m_CurrentSample;
    data.lastCount = body.m_SampleCount;
    data.pointIndex = body.m_SampleCount;
    for (unsigned i = 0; i < body.GetBounceEntryCount(); ++i) {
        if (body.m_BounceTable[i] > body.m_CurrentSample) {
            data.pointIndex = body.m_BounceTable[i];
            break;
        }
    }
    return data;
}

Vec4 AiGame::GetBallTrajectoryPoint(unsigned index) const
{
    return ball != nullptr ? ball->body.GetSamplePosition(index) : GetBallPosition();
}

void AiGame::GiveBallTheBodies()
{
    ballBodyCount = 0;
    const auto add = [this](AiCharacter* character) {
        if (character != nullptr && ballBodyCount < kMaxBallBodies) {
            ballBodies[ballBodyCount++] = character;
        }
    };
    for (AiTeam* team : teams) {
        if (team == nullptr) {
            continue;
        }
        for (int i = 0; i < team->players.size(); ++i) {
            add(team->players[i]);
        }
    }
    if (officialGroup != nullptr) {
        for (int i = 0; i < officialGroup->members.size(); ++i) {
            add(officialGroup->members[i]);
        }
    }
    if (ball != nullptr) {
        ball->body.SetCharacterBodies(ballBodies, ballBodyCount);
    }
}

void AiGame::SyncBallModel(int force)
{
    if (ball == nullptr) {
        return;
    }
    if (ball->state == AiBall::kHeld || force != 0) {
        // The skeletons the ball hangs from may be evaluated for it: lying
        // tests put off on them read the bones as they are. The others'
        // bones stay as they are, so their tests can wait.
        const IAL0_AnimatedSkeleton* chain[kBallChainDepth];
        int depth = 0;
        for (const IAL0_AnimatedSkeleton* s = ball->model.skeleton; s != nullptr && depth < kBallChainDepth;) {
            const IAL0_AnimatedSkeleton* parent =
                s->attached != 0 && s->attachment != nullptr && s->attachment->parent != s ? s->attachment->parent
                                                                                            : nullptr;
            if (parent != nullptr) chain[depth++] = parent;
            s = parent;
        }
        const bool deep = depth == kBallChainDepth;  // a chain this long (or a loop): settle them all
        for (int slot = 0; slot < CharacterMotionTable::GetCount(); ++slot) {
            AiCharacter* c = CharacterMotionTable::GetCharacter(slot);
            if (c == nullptr || !c->HasLyingCheckPutOff()) continue;
            const IAL0_AnimatedSkeleton* own = c->GetModelSkeleton();
            bool hangs = deep;
            for (int i = 0; i < depth && !hangs; ++i) hangs = chain[i] == own;
            if (hangs) c->SettleLyingCheck();
        }
        ball->model.UpdateFromSkeleton();
    }
    if (force != 0) {
        ball->model.Detach();
    }
}
