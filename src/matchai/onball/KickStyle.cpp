/*
 * Chooses a kick style from the angle between the player's facing and the target, shifted by how
 * weak his other foot is. Angles are in radians, and the back-heel test comes before the choice of
 * foot.
 */
#include "matchai/onball/KickStyle.h"

#include "gamedata/StaticTeamData.h"
#include "match/AiPlayer.h"
#include "match/PlayerAbilities.h"

#include <cmath>

namespace {

float HeadingOf(float x, float z)
{
    const float a = std::atan2(z, x);
    return a < 0.0f ? a + 6.2831855f : a;
}

}  // namespace

int PreferredFootOf(const AiPlayer* player)
{
    return player != nullptr && player->squadRecord != nullptr ? player->squadRecord->m_PreferredFoot : 0;
}

bool KicksWithWeakerFoot(const AiPlayer* player, int style)
{
    const int foot = PreferredFootOf(player);
    // Style 10 belongs to preferred foot 0 and style 11 to any other value; back-heels never count
    // as weaker-foot kicks.
    return (style == 10 && foot != 0) || (style == 11 && foot == 0);
}

int ChooseKickStyle(const AiPlayer* player, const Vec4& target, int mode)
{
    if (player == nullptr) {
        return 11;
    }
    const float a = HeadingOf(target.x - player->position.x, target.z - player->position.z);
    const float f = HeadingOf(player->facing.x, player->facing.z);
    float d = a - f;
    if (d < 0.0f) {
        d += 6.2831855f;
    }
    const int foot = PreferredFootOf(player);
    const PlayerAbilities* abilities = player->abilities;
    const float finishing = abilities != nullptr ? abilities->GetBase(10) : 0.0f;
    const float otherFoot = abilities != nullptr ? abilities->GetBase(19) : 0.0f;
    // The range is 165 to 195 degrees from his facing.
    const bool behind = d >= 2.8798f && d <= 3.4034f;
    const float distance = std::hypot(target.x - player->position.x, target.z - player->position.z);
    // A back-heel: a pass to a point behind him, or a fine finisher's shot
    // to a point behind him and close by.
    if (behind && (mode == 0 || (finishing > 0.86f && distance < 4.0f))) {
        return foot != 0 ? 9 : 8;
    }
    float x = (d - 2.8798f) / 2.8798f;
    float s = 1.0f - otherFoot;
    if (mode == 1) {
        s *= 0.08f;
    }
    // The shift favours the preferred foot. At 90 degrees x is about -0.45; with a non-zero foot
    // byte and an other-foot ability of 0.4, a pass adds 0.6 and gives 11, while mode 1 adds only
    // 0.048 and stays at 10.
    x = foot != 0 ? x + s : x - s;
    if (x < 0.0f) {
        return 10;
    }
    if (x > 0.0f) {
        return 11;
    }
    return foot != 0 ? 11 : 10;
}
