/*
 * Narrows the cut-scene role to one player role and no pads; entering and updating stay inherited.
 */
#include "matchai/team/flow/TrDeadBall.h"

TrDeadBall::TrDeadBall(AiTeam* owner) : TrCutscene(owner) { SetClass(kClassId); }

int TrDeadBall::SelectPlayerRole(AiPlayer* player)
{
    (void)player;
    return AiClassId::PRDEADBALL;
}

AiPlayer* TrDeadBall::ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction)
{
    (void)pad;
    (void)flag;
    (void)direction;
    return nullptr;
}

// Calls past TrCutscene, whose version would register "SKIP".
void TrDeadBall::RegisterRoleInputEvents(InputBinding* binding) { AiTeamRole::RegisterRoleInputEvents(binding); }
