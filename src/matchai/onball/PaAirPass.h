// The air pass (PAAIRPASS): a pass lofted over the players, and the
// defensive clearance built on it (PADEFENSIVECLEARANCE). The air pass
// reads its flight time from two tables by distance (aimed low, or not)
// and builds the air kick motion; the long-pass time serves the pass plans'
// estimates.
#pragma once

#include "matchai/onball/PaPass.h"

class PaAirPass : public PaPass {
public:
    // The flight-time tables: distances 0, 5, ..., 45 m.
    static constexpr int kTableValues = 10;
    static constexpr float kLowTimes[kTableValues] = {0.5f, 0.75f, 0.9f, 1.0f, 1.3f, 1.7f, 1.9f, 2.1f, 2.3f, 2.5f};
    static constexpr float kHighTimes[kTableValues] = {0.9f, 1.25f, 1.35f, 1.5f, 1.7f, 2.0f, 2.4f, 2.6f, 2.9f, 3.1f};
    // The per-row curve tables: 14 bands of 5 m a row.
    static constexpr int kRowValues = 14;
    static constexpr float kBand = 5.0f;

    explicit PaAirPass(AiCharacter* owner);

    // The flight time of a long air pass over distance b (metres) for a
    // kicker whose pass skill is a (0..1), on whole frames plus 0.000001 s:
    // short passes (up to 15 m) count as made by the best kicker, the skill
    // weighs in fully from 20 m.
    static float LongPassTime(float a, float b);
    // The table's time over the distance, linear inside each 5 m band; a
    // distance outside the table takes the nearer end.
    static float TableTime(const float* table, int count, float distance);
    // The time from two rows of a curve table blended by `blend` (0 the
    // first row), on whole frames plus 1e-6 s; a negative entry gives no
    // time (-9e20). Distances outside the row take its nearer end.
    static float RowTime(const float* rowA, const float* rowB, float blend, float distance);

    // The ten-value tables: low when the kick motion says so (its query 6
    // answers 2) or the low flag is set and the query answers 0.
    float TravelTime(float distance) override;
    int BuildKickMotion(float time) override;
    int HeightClass() const override;
    void RangeForDirection(const Vec4& direction, float out[2]) const override;
    // aimSpread from the pass's two distance ranges.
    void AimSpreadFromRanges();

    int lowFlag = 0;
};

// The defensive clearance: the ball away from the own goal.
class PaDefensiveClearance : public PaAirPass {
public:
    explicit PaDefensiveClearance(AiCharacter* owner);
    // Rating x of the clearance: x x 0.044 + 1 seconds.
    static float ClearanceTime(float x) { return x * 0.044f + 1.0f; }
    float TravelTime(float distance) override;
    void ChooseTarget(Vec4& out, Vec4 direction) override;
};

// Installs the pass factories in the class table.
void RegisterPassClasses();
