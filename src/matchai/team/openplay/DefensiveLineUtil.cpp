/*
 * Turns the ball's distance from a team's own goal into the distance of that team's defence line.
 * Load fills a curve for each strategy class and shape and then derives the inverse zone widths;
 * GetLineDistance picks the curve and interpolates on it. The curves are static, so both teams
 * read the same ones and a reload changes both at once.
 */
#include "matchai/team/openplay/DefensiveLineUtil.h"

#include "foundation/XmlNode.h"
#include "matchai/team/openplay/OpenPlayContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Indexed by StrategyClass, as the shape names are by the attacking flag, so reordering either
// table loads values into the wrong curve.
const char* const kClassNames[DefensiveLineUtil::kClasses] = {"Balanced", "AllOutAttack", "AllOutDefend"};
const char* const kShapeNames[2] = {"Defend", "Attack"};

// The flat default curve.
void SetDefault(DefensiveLineUtil::Curve& c) { c = DefensiveLineUtil::Curve{}; }

void StoreInverseWidths(DefensiveLineUtil::Curve& c)
{
    for (int i = 0; i < 4; ++i) {
        const float w = c.zone[i + 1] - c.zone[i];
        c.invZoneWidth[i] = w != 0.0f ? 1.0f / w : 9e20f;
    }
}

}  // namespace

DefensiveLineUtil::Curve DefensiveLineUtil::ms_Curves[kClasses][2];

int DefensiveLineUtil::ClassOf(int strategy) { return strategy == 4 ? kAllOutAttack : strategy == 5 ? kAllOutDefend : kBalanced; }

float DefensiveLineUtil::GetLineDistance(const Vec4& point, float ownGoalX, int strategy, bool attacking)
{
    const float L = openplay::PitchLength();
    const float halfW = 0.5f * openplay::PitchWidth();
    const Curve& c = ms_Curves[ClassOf(strategy)][attacking ? 1 : 0];
    // Limited to half the pitch's width, not its length: the curves were
    // tuned with this limit.
    const float x = std::clamp(point.x, -halfW, halfW);
    // With a pitch of 105 by 68 and the goal at 52.5, the limit above keeps t between 0.18 and
    // 0.82.
    const float t = std::fabs(x - ownGoalX) / L;
    int zone = 0;
    for (int i = 0; i < 4; ++i) {
        if (t <= c.zone[i + 1]) {
            zone = i;
            break;
        }
    }
    const float lo = c.zone[zone];
    const float hi = c.zone[zone + 1];
    const float u = hi > lo ? (std::min(std::max(t, lo), hi) - lo) * c.invZoneWidth[zone] : 0.0f;
    return L * (c.defLine[zone] + u * (c.defLine[zone + 1] - c.defLine[zone]));
}

void DefensiveLineUtil::Load(const XmlNode* group)
{
    for (int k = 0; k < kClasses; ++k) {
        for (int v = 0; v < 2; ++v) {
            Curve& c = ms_Curves[k][v];
            SetDefault(c);
            if (group != nullptr) {
                char key[64];
                for (int i = 0; i < 5; ++i) {
                    std::snprintf(key, sizeof key, "DefLine%d_%s_%s", i, kShapeNames[v], kClassNames[k]);
                    if (const XmlNode* n = group->SelectSingleNode(key)) {
                        c.defLine[i] = n->NodeFloatValue();
                    }
                }
                for (int i = 1; i <= 3; ++i) {
                    std::snprintf(key, sizeof key, "ZoneLine%d_%s_%s", i, kShapeNames[v], kClassNames[k]);
                    if (const XmlNode* n = group->SelectSingleNode(key)) {
                        c.zone[i] = n->NodeFloatValue();
                    }
                }
            }
            // The end breakpoints are fixed, not tunable, and the widths are taken last because
            // they depend on the final breakpoints.
            c.zone[0] = 0.0f;
            c.zone[4] = 1.0f;
            StoreInverseWidths(c);
        }
    }
}
