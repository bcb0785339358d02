// A player's place in his team's shape (also known as the defensive-line record):
// his team-sheet and current slot codes (third x 16 + slot, -1 none) and
// bands (0 ahead of the line, 1 on it, 2 behind it), the shape he plays in,
// and the target position worked out from them, the line depths, the ball,
// his noise and the passing lane.
#pragma once

#include "foundation/MathUtil.h"
#include "matchai/team/AiHeapObject.h"
#include "matchai/team/openplay/FormationNoise.h"
#include "matchai/team/openplay/PassingLane.h"

class AiPlayer;
class TeamTactics;

class PlayerFormation : public AiHeapObject {
public:
    explicit PlayerFormation(AiPlayer* owner);

    void UpdateTarget();
    // The kick-off place (the keeper's place in front of his goal), stored
    // as the target: the line-up before the kick-off.
    Vec4 KickOffPlace();
    const Vec4& GetTarget() const { return target; }
    int GetCurrentThird() const { return currentCode >= 0 ? currentCode >> 4 : -1; }
    int GetCurrentSlot() const { return currentCode >= 0 ? currentCode & 15 : -1; }
    int GetSheetThird() const { return sheetCode >= 0 ? sheetCode >> 4 : -1; }
    int GetSheetSlot() const { return sheetCode >= 0 ? sheetCode & 15 : -1; }
    int GetVariant() const { return variant; }
    void SetVariant(int flag) { variant = flag; }
    void SetCurrentCode(int code);
    void SetSheetCode(int code) { sheetCode = code; }
    void SetSheetBand(int band) { sheetBand = band; }
    void FreezeTarget(const Vec4& position, float until);
    // Free for formation moves: computer controlled, in a default role, not
    // frozen; strict adds an idle team-mate avoidance and no lane turn.
    bool IsFree(bool strict) const;
    // What IsFree(true) adds to IsFree(false): no lane turn under way.
    bool IsLaneIdle() const { return lane.side == 0; }

    // The depth of a band of the third in the player's shape.
    float BandDepth(int third, int band, float fraction) const;
    // The normal lateral place and depth (the chosen band is stored).
    float NormalLateral(int third, int slot) const;
    float NormalDepth(int third, int slot, float z);
    // The variant switch, staggered over the team's spread time.
    void UpdateVariant();

    AiPlayer* player;
    int sheetCode = -1;
    int currentCode = -1;
    int sheetBand = -1;
    int defaultBand = -1;
    int chosenBand = 1;
    int variant = 0;
    float variantCheckTime = 0.0f;
    Vec4 target{-9e20f, -9e20f, -9e20f, 1.0f};
    float holdUntil = -9e20f;
    bool mark = false;
    FormationNoise noise;
    PassingLane lane;

private:
    TeamTactics* Tactics() const;
    // On the ground, inside the pitch, as the target.
    void Store(Vec4 goal);
    Vec4 BasePosition(int third, int slot, bool withBand) const;
    float SlotZ(int third, int slot) const;
    void ApplyOnside(Vec4& goal) const;
    void AddNoise(Vec4& goal, int third) const;
    Vec4 NormalTarget();
    Vec4 KickOffTarget();
    Vec4 GoalKickTarget();
};
