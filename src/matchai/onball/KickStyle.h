// Which part of the foot a player kicks with towards a point: 8 or 9 a
// back-heel, 10 or 11 the two feet. The passes and shots ask it when they
// build their kick.
#pragma once

#include "foundation/MathUtil.h"

class AiPlayer;

// mode 0: a pass; 1 and 2: a shot (a shot leans on the better foot less).
int ChooseKickStyle(const AiPlayer* player, const Vec4& target, int mode);
// Whether he kicks with his weaker foot for that style.
bool KicksWithWeakerFoot(const AiPlayer* player, int style);
// His preferred-foot byte (0 when he has no squad record).
int PreferredFootOf(const AiPlayer* player);
