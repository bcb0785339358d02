/*
 * Answers the open-play code's questions about the match by reading the global game, the pitch,
 * the clock and the ball chase. Nothing is stored here, so each call reflects that moment. Where
 * the game or the pitch is absent a fixed default comes back, such as state 0, a ball at the
 * origin or a 105 by 68 m pitch.
 */
#include "matchai/team/openplay/OpenPlayContext.h"

#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/MatchClock.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"

namespace openplay {

float PitchLength()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr && pitch->length > 0.0f ? pitch->length : 105.0f;
}

float PitchWidth()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr && pitch->width > 0.0f ? pitch->width : 68.0f;
}

int StateId() { return gAiGame != nullptr ? gAiGame->GetGameStateId() : 0; }

// A booking with a throw-in pending yields the throw-in's id, so the shape can form early; with
// nothing pending the booking's own id is returned.
int ShapeStateId(bool withStartOfMatch)
{
    if (gAiGame == nullptr || gAiGame->gameState == nullptr) {
        return 0;
    }
    const AiGameState* state = gAiGame->gameState;
    const int id = state->GetClassId();
    const bool through = id == AiClassId::GSDEADBALL || id == AiClassId::GSGOALSCORED ||
                         id == AiClassId::GSBOOKING || (withStartOfMatch && id == AiClassId::GSSTARTOFMATCH);
    if (through && state->nextState != nullptr) {
        return state->GetNextStateId();
    }
    return id;
}

bool StateIs(int stateId, int classId)
{
    const AiClassInfo* info = AiClassRegistry::Get(stateId);
    // Id 0 stands for no state and matches no class, whatever the registry returns for it.
    return stateId != 0 && info != nullptr && IsA(info, classId) != 0;
}

Vec4 BallPosition() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

Vec4 BallVelocity() { return gAiGame != nullptr ? gAiGame->GetBallVelocity() : Vec4{0.0f, 0.0f, 0.0f, 0.0f}; }

AiPlayer* ControllingPlayer()
{
    if (gAiGame == nullptr) {
        return nullptr;
    }
    if (AiPlayer* owner = gAiGame->GetBallFlightOwner()) {
        return owner;
    }
    if (AiPlayer* possessor = gAiGame->GetBallPossessor()) {
        return possessor;
    }
    // A mere chaser counts here but not in BallIsControlled, so the two can disagree about a loose
    // ball.
    return BallChase::GetActiveChaser();
}

bool BallIsControlled()
{
    return gAiGame != nullptr && (gAiGame->GetBallPossessor() != nullptr || gAiGame->GetBallFlightOwner() != nullptr);
}

Vec4 ReferencePoint()
{
    Vec4 point;
    float time = 0.0f;
    if (BallChase::GetActiveMeetingPoint(&point, &time)) {
        return point;
    }
    return BallPosition();
}

float RunningTime() { return MatchClock::GetClockTime(); }

bool IsKeeper(const AiPlayer* player) { return player != nullptr && player->IsKeeper() != 0; }

}  // namespace openplay
