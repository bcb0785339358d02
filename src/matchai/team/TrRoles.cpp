#include "matchai/team/TrRoles.h"

#include "match/AiPlayer.h"
#include "match/AiTeam.h"

TrNormalPlay::TrNormalPlay(AiTeam* owner) : AiTeamRole(owner) { SetClass(AiClassId::TRNORMALPLAY); }

TrNormalPlayDef::TrNormalPlayDef(AiTeam* owner) : TrNormalPlay(owner) { SetClass(kClassId); }

int TrNormalPlayDef::SelectPlayerRole(AiPlayer* player)
{
    return player->IsKeeper() ? AiClassId::PRKEEPER : AiClassId::PRDEFAULTDEF;
}

TrNormalPlayAtt::TrNormalPlayAtt(AiTeam* owner) : TrNormalPlay(owner) { SetClass(kClassId); }

int TrNormalPlayAtt::SelectPlayerRole(AiPlayer* player)
{
    return player->IsKeeper() ? AiClassId::PRKEEPER : AiClassId::PRDEFAULTATT;
}

TrCutscene::TrCutscene(AiTeam* owner) : AiTeamRole(owner) { SetClass(kClassId); }

void TrCutscene::Enter()
{
    AiTeamRole::Enter();
    team->ReleasePlayersHoldOff();
}

int TrCutscene::SelectPlayerRole(AiPlayer* player)
{
    return player->IsKeeper() ? AiClassId::PRKEEPER : AiClassId::PRDEFAULTDEF;
}
