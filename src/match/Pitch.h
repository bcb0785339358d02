// The match engine's model of the field: its size, the goal, goal area and
// penalty area of each end, and the tests every behaviour uses.
//
// x runs along the field, z across it, y up; the centre spot is the origin.
// End 0 is at negative x, end 1 at positive x. Lengths are metres times the
// pitch's scale (1 in every match).
#pragma once

#include "foundation/MathUtil.h"

class PitchMarking {
public:
    PitchMarking() = default;
    virtual ~PitchMarking() = default;
    virtual void Init(int end, float scale);
    // Strict (<) comparisons unless mode is 1, which makes them inclusive.
    virtual bool Contains(const Vec4& point, int mode, float margin) const = 0;

    int end = -1;
    float scale = 0.0f;

protected:
    // a against b: a < b, or a <= b in mode 1.
    static bool Less(float a, float b, int mode) { return mode == 1 ? a <= b : a < b; }
    // False for a point in the half away from this end.
    bool OnOwnHalf(const Vec4& point) const { return end == 0 ? !(point.x > 0.0f) : !(point.x < 0.0f); }
};

class PitchGoal : public PitchMarking {
public:
    void Init(int end, float scale) override;
    bool Contains(const Vec4& point, int mode, float margin) const override;

    float goalLineX = 0.0f;  // signed by end
    float goalWidth = 0.0f;
    float depth = 0.0f;      // behind the goal line
    float height = 0.0f;
    Vec4 direction{0.0f, 0.0f, 0.0f, 0.0f};  // from the goal line into the field
    float negatedGoalLineX = 0.0f;
};

// A box marked out from the goal line (the goal area and the penalty area):
// a point is inside when it lies within its half-width of the centre line and
// between its front line and its depth, on this end's half.
class PitchBox : public PitchMarking {
public:
    bool Contains(const Vec4& point, int mode, float margin) const override;

    float frontLineX = 0.0f;  // signed
    float halfWidth = 0.0f;   // signed
    float width = 0.0f;
    float depth = 0.0f;

protected:
    void InitBox(int end, float scale, float front, float half, float fullWidth, float boxDepth);
};

class PitchGoalArea : public PitchBox {
public:
    void Init(int end, float scale) override;
};

class PitchPenaltyArea : public PitchBox {
public:
    void Init(int end, float scale) override;

    float penaltyMarkX = 0.0f;  // signed
};

class PitchGoalMouth : public PitchMarking {
public:
    void Init(int end, float scale) override;
    bool Contains(const Vec4&, int, float) const override { return false; }

    float distance = 0.0f;  // from the centre line
    float halfGoalWidth = 0.0f;
};

class Pitch : public PitchMarking {
public:
    static Pitch* Create(float scale);
    static void Destroy();
    static Pitch* Instance() { return ms_pInstance; }

    Pitch() = default;
    void Init(int end, float scale) override;
    bool Contains(const Vec4& point, int mode, float margin) const override;

    // 0, 1 or 2, counted from the given end's own goal.
    int GetThird(const Vec4& point, int end) const;
    // Whether the point lies beside the goal that a team defending `end`
    // attacks, outside the posts, between the goal line and the line from the
    // post to the penalty area's front corner.
    bool IsAtTightAngle(const Vec4& point, int end) const;
    // Whether the point lies in a corner zone by the goal line of the end
    // the team defends: that goal's tight-angle zone.
    bool IsInOwnCornerZone(const Vec4& point, int end) const { return IsAtTightAngle(point, 1 - end); }
    void ClampToField(Vec4& point, float inner, float triggerWidth, float triggerLength) const;
    void ClampToFieldEx(Vec4& point, float innerLength, float innerWidth, float triggerLength,
                        float triggerWidth) const;
    // Clamps each coordinate into the field shrunk by margin; true if it moved.
    bool KeepInside(Vec4& point, float margin) const;
    // Seconds until the position leaves the field shrunk by margin; outEdge 0
    // when a goal line is reached first, 1 for a touchline or never (9e20).
    float TimeToLeave(int& outEdge, const Vec4& position, const Vec4& velocity, float margin) const;
    float TimeToLeaveFrom(const Vec4& position, const Vec4& velocity, float margin) const;
    float TimeToLeaveWithMargin(const Vec4& position, const Vec4& velocity, float margin) const;
    // Moves the point along the direction angle to the goal line at
    // length / 2 - margin on the side it heads for.
    void ProjectAlong(Vec4& point, float directionAngle, float margin) const;
    static bool AlwaysFalse() { return false; }

    float width = 0.0f;
    float length = 0.0f;
    float invWidth = 0.0f;
    float invLength = 0.0f;
    float centreRadius = 0.0f;
    PitchGoal goals[2];
    PitchPenaltyArea penaltyAreas[2];
    PitchGoalArea goalAreas[2];
    PitchGoalMouth goalMouth;

private:
    static Pitch* ms_pInstance;
};
