// What a computer player can see: how far inside his view angle, the half
// view angle, and the distance within which anything counts as seen
// whatever its direction. The three values are skill-scaled ("PlayerView"
// tunables) and evaluated for the owner each time the view is refreshed;
// the view feeds the brain's memory of the other players.
#pragma once

#include "foundation/MathUtil.h"
#include "match/SkillParam.h"

#include <limits>

class AiPlayer;
class MentalMap;
class XmlNode;

class PlayerView {
public:
    struct Sight {
        bool seen = false;
        float distance = 0.0f;
        float angle = 0.0f;  // [0, 2 pi) from +x
    };

    // "ViewDist", "ViewAng" (a full angle in degrees), "MaxDistForAnyAng".
    static void LoadTunables(const XmlNode* group);
    static SkillParam ms_ViewDist;
    static SkillParam ms_ViewAng;
    static SkillParam ms_MaxDistForAnyAng;

    // The three values for the owner's skill.
    void Refresh();
    Sight CanSee(const Vec4& from, const Vec4& to) const;
    // CanSee's answer alone, without the direction's angle.
    bool Sees(const Vec4& from, const Vec4& to) const;
    // Every other player the owner sees goes into the memory with his
    // position and speed.
    void UpdateMentalMap(MentalMap& map) const;

    AiPlayer* owner = nullptr;
    float viewDistance = 0.0f;
    float halfViewAngle = 0.0f;
    float anyAngleDistance = 0.0f;

private:
    // Whether a point that far and that offset on the ground is in sight.
    bool Seen(float distance, float dx, float dz) const;
    // Works out the tangent bounds below for the current half view angle.
    void RefreshTangentBounds();

    // Tangents of the half view angle made 0.01% narrower and wider, for
    // halfViewAngle == boundsAngle (NaN, equal to nothing, while unset): a
    // point in front whose offset is clearly inside or outside them needs
    // no atan2 to say whether it is seen.
    float boundsAngle = std::numeric_limits<float>::quiet_NaN();
    float insideTangent = 0.0f;
    float outsideTangent = 0.0f;
};
