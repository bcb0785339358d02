// The goal nets: what a ball that has gone into a goal meets behind the goal
// line, and what a ball going wide meets from outside.
//
// This first version has rigid nets: each is the open box behind one goal
// (2 m deep, as wide and high as the goal) whose back, sides and roof stop
// the ball and drop it, with nothing of the cloth's motion. The list makes
// one net per goal from the pitch, gives them to the match ball, and resets
// them after a replay (rigid nets have nothing to reset).
#pragma once

#include "match/BallFrameContacts.h"

class PitchGoal;

class GoalNetCloth : public BallNetCollider {
public:
    static constexpr float kDepth = 2.0f;
    // The share of the ball's speed the net gives back (before the ball's
    // own division by 5): a shot of 30 m/s leaves the net at 3 m/s.
    static constexpr float kResponseFactor = 0.5f;

    // The net behind the goal: its goal line at x, the field on the side
    // `intoField` points to (+1 or -1), the goal's width and height.
    GoalNetCloth(float goalLineX, float intoField, float width, float height);
    explicit GoalNetCloth(const PitchGoal& goal);

    bool SweepBall(const Vec4& start, const Vec4& move, float radius, BallNetHit& hit) override;

    float m_GoalLineX;
    float m_IntoField;
    float m_HalfWidth;
    float m_Height;
};

class GoalNetList {
public:
    static constexpr int kNets = 2;

    // Both nets from the pitch's goals; none without a pitch.
    void Build();
    // The nets go to the world's ball (none: the ball meets no nets).
    void GiveToBall() const;
    int GetCount() const { return m_Count; }
    GoalNetCloth* Get(int i) const { return i >= 0 && i < m_Count ? m_pNets[i] : nullptr; }
    void Clear();
    ~GoalNetList() { Clear(); }

private:
    GoalNetCloth* m_pNets[kNets] = {};
    BallNetCollider* m_pColliders[kNets] = {};
    int m_Count = 0;
};

// After a replay the cloth would be put back to its live state; rigid nets
// have nothing to reset.
void ResetGoalNets();
