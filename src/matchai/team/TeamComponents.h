// The team AI's components that the match engine's teams and players own
// besides the open-play shape (openplay/): a team's attacking movement, and
// a player's marking assignment, attacking movement and keeper state, one
// header each.
#pragma once

#include "matchai/team/AiHeapObject.h"
#include "matchai/team/AttackingMovement.h"
#include "matchai/team/setpieces/KeeperState.h"
#include "matchai/team/MarkingAssignment.h"
#include "matchai/team/TeamAttackingMovement.h"
