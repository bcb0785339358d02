// The goal nets of the stadium scene and the nets the match ball meets.
//
// A "GOAL_NET" element of the scene file makes a GoalNet: the net's mesh
// (its RESOURCES), the cloth built from the mesh's vertices and the node
// file ("GOAL_NET_NODES" PATH, in the stadium's folder), the element's
// "STRING" supports, and the settled rest shape from the stadium's physics
// folder. The nets made are listed in GoalNetList (two at most). Without
// them (a stadium whose scene has none) the ball meets rigid boxes.
#pragma once

#include "stadium/nets/GoalNetCloth.h"
#include "stadium/scene/StadiumScene.h"

class PitchGoal;
class XmlNode;

class GoalNetList {
public:
    static constexpr int kNets = 2;
    // False (not listed) when the list is full.
    static bool Add(GoalNetCloth* cloth);
    static void Remove(GoalNetCloth* cloth);
    static int GetCount();
    static GoalNetCloth* Get(int i);
};

class GoalNet : public MeshSceneNode {
public:
    // The cloth is stepped and its mesh written by the match frame
    // (StepGoalNets), drawn or not, so the node adds nothing to the mesh
    // node's culling and drawing.
    explicit GoalNet(const XmlNode* element);
    ~GoalNet() override;
    GoalNetCloth* GetCloth() const { return m_pCloth; }

private:
    class Replay;
    GoalNetCloth* m_pCloth = nullptr;
    Replay* m_pReplay = nullptr;  // the cloth's shape in the replays
    bool m_Listed = false;
};

// Builds a cloth of the node file's root over the mesh's positions (count of
// them, three 16-bit values each, frame vertices flagged) and the strings of
// the element; null when the file names no node. Disc data: rows, ids and
// neighbours outside the counts are skipped.
GoalNetCloth* BuildGoalNetCloth(const XmlNode* nodeFile, const XmlNode* element, std::int16_t* const* positions,
                                const bool* fixed, int vertexCount, float goalLineX, float intoField, float halfLength);

// The rigid box behind a goal (2 m deep), for a stadium without cloth nets.
class GoalNetBox : public BallNetCollider {
public:
    static constexpr float kDepth = 2.0f;
    GoalNetBox(float goalLineX, float intoField, float width, float height);
    explicit GoalNetBox(const PitchGoal& goal);
    bool SweepBall(const Vec4& start, const Vec4& move, float radius, BallNetHit& hit) override;

    float m_GoalLineX, m_IntoField, m_HalfWidth, m_Height;
};

// The nets the match ball meets: the cloth nets when the scene made them,
// else boxes from the pitch's goals.
class BallNets {
public:
    void Build();
    void GiveToBall() const;
    int GetCount() const { return m_Count; }
    BallNetCollider* Get(int i) const { return i >= 0 && i < m_Count ? m_pColliders[i] : nullptr; }
    void Clear();
    ~BallNets() { Clear(); }

private:
    GoalNetBox* m_pBoxes[GoalNetList::kNets] = {};
    BallNetCollider* m_pColliders[GoalNetList::kNets] = {};
    int m_Count = 0;
};

// The match frame's step of the cloth nets (the ball's centre keeps nodes
// from passing through it).
void StepGoalNets();
// Every net back to rest (the set pieces' and the network game's hook).
void ResetGoalNets();
void ClearGoalNetContacts();
