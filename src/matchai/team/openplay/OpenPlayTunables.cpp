/*
 * Ties each tunable group name to the static Load function of the component that uses the values.
 * A new group takes one more line here and a Load with the same signature.
 */
#include "matchai/team/openplay/OpenPlayTunables.h"

#include "match/AiTunables.h"
#include "matchai/team/openplay/AttackingnessAssessment.h"
#include "matchai/team/openplay/DefensiveLineUtil.h"
#include "matchai/team/openplay/FormationNoise.h"
#include "matchai/team/openplay/FormationThird.h"
#include "matchai/team/openplay/MentalMap.h"
#include "matchai/team/PrMarker.h"

void RegisterOpenPlayTunables()
{
    RegisterTunables("DefensiveLineUtil", DefensiveLineUtil::Load);
    // PrMarker lives outside the openplay folder but is registered along with it.
    RegisterTunables("PrMarker", PrMarker::Load);
    RegisterTunables("FormationThird", FormationThird::Load);
    RegisterTunables("FormationNoise", FormationNoise::Load);
    RegisterTunables("MentalMap", MentalMap::Load);
    RegisterTunables("AttackingAttackingnessAssessment", AttackingAttackingnessAssessment::Load);
    RegisterTunables("DefensiveAttackingnessAssessment", DefensiveAttackingnessAssessment::Load);
}
