// What the open-play components read of the match: the pitch size, the game
// state (seen through a pending next state where the stoppage only leads to
// it), the ball, the player in control of it, the point the play heads for
// and the running clock.
#pragma once

#include "foundation/MathUtil.h"

class AiPlayer;
class AiTeam;

namespace openplay {

constexpr float kUnset = -9e20f;
constexpr float kNone = 9e20f;

float PitchLength();
float PitchWidth();
// The current game state's class id (0 without a world).
int StateId();
// The state the team shape works for: during a dead ball, a goal or a
// booking (and, when withStartOfMatch, the start of the match) the pending
// next state when there is one.
int ShapeStateId(bool withStartOfMatch);
// Whether the state id is a set piece of the given kind (GSSETPIECE covers
// all).
bool StateIs(int stateId, int classId);
Vec4 BallPosition();
Vec4 BallVelocity();
// The player whose touch the ball is travelling from, else its possessor,
// else the active ball chaser; null when none.
AiPlayer* ControllingPlayer();
// Whether somebody controls the ball: a possessor or a flight owner.
bool BallIsControlled();
// The active chase's meeting point when there is one, else the ball.
Vec4 ReferencePoint();
// The running clock (it stops with play), seconds.
float RunningTime();
// Whether the player is his team's goalkeeper by his default role.
bool IsKeeper(const AiPlayer* player);

}  // namespace openplay
