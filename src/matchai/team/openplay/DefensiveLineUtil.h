// The defence line's distance from its own goal by where the ball is: a
// piecewise-linear curve per strategy class and shape, read from the
// "DefensiveLineUtil" tunables.
#pragma once

#include "foundation/MathUtil.h"

class XmlNode;

class DefensiveLineUtil {
public:
    enum StrategyClass { kBalanced = 0, kAllOutAttack = 1, kAllOutDefend = 2 };
    static constexpr int kClasses = 3;

    // Until the tunables are read, every curve is the flat default: the line
    // a fifth of the pitch out wherever the ball is (never on the goal line).
    struct Curve {
        float defLine[5] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
        // Breakpoints 0..4 of the ball's distance (fractions of L).
        float zone[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
        float invZoneWidth[4] = {4.0f, 4.0f, 4.0f, 4.0f};
    };

    static int ClassOf(int strategy);
    // Metres from the own goal line of the defence line for the point;
    // attacking selects the "Attack_" curves.
    static float GetLineDistance(const Vec4& point, float ownGoalX, int strategy, bool attacking);

    static void Load(const XmlNode* group);
    // The curves in use (curve [class][attacking]).
    static Curve ms_Curves[kClasses][2];
};
