// Arcs of the circle of directions (radians in [0, 2 pi]) and ordered sets of
// them on the match engine's heap: free passing lanes, blocked cones, the
// directions towards goal.
#pragma once

#include "match/AiRandom.h"

class AiHeap;

struct AngleInterval {
    // Runs anticlockwise from start to end; {0, 2 pi} is the full circle.
    float start = 0.0f;
    float end = 0.0f;

    AngleInterval() = default;
    AngleInterval(float s, float e) : start(s), end(e) {}

    static AngleInterval Full() { return AngleInterval(0.0f, kAiTwoPi); }

    // The interval between two directions taken the short way round.
    void SetShorterArc(float a, float b);

    float Width() const;
    bool IsFull() const { return Width() == kAiTwoPi; }
    bool Contains(float x) const;
    float OffsetToNearestEnd(float x) const;
    float DistanceToNearestEnd(float x) const;
    float DistanceOutside(float x) const;
    float Middle() const;
    void Widen(float m);
    void WidenUpTo(float m, float maxWidth);
    void SetWidthAroundMiddle(float w);
    bool Overlaps(const AngleInterval& other) const;
    bool Intersects(const AngleInterval& other) const;
    // Union into this interval; false (and unchanged) when they are apart.
    bool Merge(const AngleInterval& other);
    // One-piece intersection of p and q into out.
    static void Intersection(AngleInterval& out, const AngleInterval& p, const AngleInterval& q);
    // Intersection with other in up to two pieces ({0, 0} when unused).
    void IntersectionParts(AngleInterval& out1, AngleInterval& out2, const AngleInterval& other) const;
    bool EndsBefore(const AngleInterval& other, float x) const;
    // The direction a moved inside this interval shrunk by margin at both ends.
    float ClampInside(float a, float margin) const;

    bool operator==(const AngleInterval& o) const { return start == o.start && end == o.end; }
};

// (end - x) style differences wrapped into [0, 2 pi) by one step each way.
float WrapAnglePositive(float d);

// An ordered list of intervals whose nodes come from the match engine's heap.
class AngleIntervalSet {
public:
    struct Link {
        Link* next;
        Link* prev;
    };
    struct Node : Link {
        AngleInterval interval;
    };

    // Nodes come from the given heap, by default the match engine's instance.
    explicit AngleIntervalSet(AiHeap* heap = nullptr);
    ~AngleIntervalSet();
    AngleIntervalSet(const AngleIntervalSet&) = delete;
    AngleIntervalSet& operator=(const AngleIntervalSet&) = delete;

    int Count() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    Node* First() const { return m_sentinel.next == &m_sentinel ? nullptr : static_cast<Node*>(m_sentinel.next); }
    Node* Last() const { return m_sentinel.prev == &m_sentinel ? nullptr : static_cast<Node*>(m_sentinel.prev); }
    Node* Next(const Node* n) const { return n->next == &m_sentinel ? nullptr : static_cast<Node*>(n->next); }

    void Clear();
    void Append(const AngleInterval& iv);
    void InsertBefore(Node* where, const AngleInterval& iv);  // where null: append
    void Remove(Node* n);
    // Keeps the first maxCount nodes.
    void Truncate(int maxCount);

    // Decreasing width, equal widths in insertion order.
    void InsertByWidth(const AngleInterval& iv);
    // Increasing distance outside from direction x.
    void InsertByDistance(const AngleInterval& iv, float x);
    // Adds iv keeping the set disjoint and ordered anticlockwise from x.
    void AddMerged(const AngleInterval& iv, bool wrapMerge, float x);
    // a when the set is empty or holds a, else a clamped into the nearest one.
    float NearestInside(float a, float margin) const;
    // Adds the gaps between the intervals of other, widest first.
    void AddGapsOf(const AngleIntervalSet& other);

private:
    Node* NewNode(const AngleInterval& iv);

    AiHeap* m_heap;
    Link m_sentinel;
    int m_count = 0;
};
