#include "matchai/onball/PlayerView.h"

#include "foundation/XmlNode.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/PlayerAbilities.h"
#include "matchai/team/openplay/MentalMap.h"

#include <cmath>

SkillParam PlayerView::ms_ViewDist;
SkillParam PlayerView::ms_ViewAng;
SkillParam PlayerView::ms_MaxDistForAnyAng;

void PlayerView::LoadTunables(const XmlNode* group)
{
    if (group == nullptr) {
        return;
    }
    ms_ViewDist.Load(group->SelectSingleNode("ViewDist"));
    ms_ViewAng.Load(group->SelectSingleNode("ViewAng"));
    ms_MaxDistForAnyAng.Load(group->SelectSingleNode("MaxDistForAnyAng"));
}

void PlayerView::Refresh()
{
    if (owner == nullptr || owner->abilities == nullptr) {
        return;
    }
    const PlayerAbilities& a = *owner->abilities;
    viewDistance = ms_ViewDist.Evaluate(a);
    halfViewAngle = ms_ViewAng.Evaluate(a) * 0.017453292f * 0.5f;
    anyAngleDistance = ms_MaxDistForAnyAng.Evaluate(a);
    if (halfViewAngle != boundsAngle) {
        RefreshTangentBounds();
    }
}

void PlayerView::RefreshTangentBounds()
{
    boundsAngle = halfViewAngle;
    // The margin of 1e-4 of the angle is far wider than atan2f's and the
    // products' rounding, so the bounds decide only where atan2 would
    // decide alike; near a right angle and for tiny angles they are unused.
    if (halfViewAngle >= 0.01f && halfViewAngle <= 1.5f) {
        insideTangent = std::tan(halfViewAngle * (1.0f - 1e-4f));
        outsideTangent = std::tan(halfViewAngle * (1.0f + 1e-4f));
    } else {
        boundsAngle = std::numeric_limits<float>::quiet_NaN();
    }
}

bool PlayerView::Seen(float distance, float dx, float dz) const
{
    if (distance <= anyAngleDistance) {
        return true;
    }
    if (distance <= viewDistance && owner != nullptr) {
        // The angle off his facing from the turn between the two
        // directions, so that a mate square to him is seen alike whichever
        // way the pitch is played.
        const Vec4& f = owner->facing;
        const float along = f.x * dx + f.z * dz;
        // Behind him the turn is more than a right angle (atan2 of a
        // negative x is at least pi/2 in size), beyond any narrower view.
        if (along < 0.0f && halfViewAngle < 1.57f) {
            return false;
        }
        if (along > 0.0f && halfViewAngle == boundsAngle) {
            const float side = std::fabs(f.x * dz - f.z * dx);
            if (side <= along * insideTangent) {
                return true;
            }
            if (side >= along * outsideTangent) {
                return false;
            }
        }
        const float off = std::atan2(f.x * dz - f.z * dx, along);
        return std::fabs(off) <= halfViewAngle;
    }
    return false;
}

PlayerView::Sight PlayerView::CanSee(const Vec4& from, const Vec4& to) const
{
    Sight s;
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float dz = to.z - from.z;
    s.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    float a = std::atan2(dz, dx);
    if (a < 0.0f) {
        a += kAiTwoPi;
    }
    s.angle = a;
    s.seen = Seen(s.distance, dx, dz);
    return s;
}

bool PlayerView::Sees(const Vec4& from, const Vec4& to) const
{
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float dz = to.z - from.z;
    return Seen(std::sqrt(dx * dx + dy * dy + dz * dz), dx, dz);
}

void PlayerView::UpdateMentalMap(MentalMap& map) const
{
    if (owner == nullptr || owner->team == nullptr || owner->team->game == nullptr) {
        return;
    }
    // The memory keeps players only; the ball is its focus, which it
    // follows itself.
    const Vec4 from = owner->GetPosition();
    for (AiTeam* team : owner->team->game->teams) {
        if (team == nullptr) {
            continue;
        }
        for (int slot = 0; slot < team->players.size(); ++slot) {
            AiPlayer* other = team->players[slot];
            if (other == nullptr || other == owner) {
                continue;
            }
            const Vec4 at = other->GetPosition();
            if (!Sees(from, at)) {
                continue;
            }
            float distance = 0.0f;
            float bearing = 0.0f;
            map.FromFocus(at, &distance, &bearing);
            map.Remember(slot, team->index, at, other->GetVelocity(), distance, bearing);
        }
    }
}
