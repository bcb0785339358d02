/*
 * Arithmetic on arcs that run anticlockwise from start to end, and a linked list of such arcs. An
 * arc may cross direction 0, in which case its end is smaller than its start; the tests therefore
 * compare wrapped distances, not raw angles. The set builds on the arc operations: merging keeps a
 * set disjoint, the width and distance insertions sort it, and AddGapsOf turns one set into its
 * complement. List nodes come from the set's heap and go back to it on removal.
 */
#include "match/AngleInterval.h"

#include "match/AiHeap.h"
#include "platform/kernel/Kernel.h"

#include <cmath>
#include <new>

// One correction is enough for the difference of two directions in [0, 2 pi]; values further out
// stay out of range.
float WrapAnglePositive(float d)
{
    if (d < 0.0f) {
        d += kAiTwoPi;
    } else if (d >= kAiTwoPi) {
        d -= kAiTwoPi;
    }
    return d;
}

void AngleInterval::SetShorterArc(float a, float b)
{
    start = a;
    end = b;
    // A negative turn from a to b means the short way runs from b to a. For a = 0.5 and b = 6.0
    // the turn is about -0.78, so the arc becomes 6.0 to 0.5.
    if (AngleDifference(b, a) < 0.0f) {
        start = b;
        end = a;
    }
}

float AngleInterval::Width() const
{
    float w = end - start;
    // An arc across direction 0: 6.0 to 0.5 gives -5.5, corrected to about 0.78. Equal ends give
    // 0, so {0, 0} is empty while {0, 2 pi} is full.
    if (w < 0.0f) {
        w += kAiTwoPi;
    }
    return w;
}

bool AngleInterval::Contains(float x) const
{
    // Measures backwards from the end, which also works across direction 0, and counts both ends
    // as inside. In the arc 6.0 to 0.5, x = 0.2 lies 0.3 back and is inside; x = 1.0 lies about
    // 5.78 back and is not.
    return WrapAnglePositive(end - x) <= Width();
}

float AngleInterval::OffsetToNearestEnd(float x) const
{
    const float toEnd = AngleDifference(end, x);
    const float toStart = AngleDifference(start, x);
    // The offset keeps its sign, so adding it to x leads to the end chosen; a tie goes to the
    // arc's end.
    return std::fabs(toStart) < std::fabs(toEnd) ? toStart : toEnd;
}

float AngleInterval::DistanceToNearestEnd(float x) const
{
    const float a = std::fabs(AngleDifference(end, x));
    const float b = std::fabs(AngleDifference(start, x));
    return a < b ? a : b;
}

float AngleInterval::DistanceOutside(float x) const
{
    return Contains(x) ? 0.0f : DistanceToNearestEnd(x);
}

float AngleInterval::Middle() const
{
    float c = start + Width() * 0.5f;
    if (c > kAiTwoPiAdd) {
        c -= kAiTwoPiAdd;
    }
    return c;
}

void AngleInterval::Widen(float m)
{
    // Without this the two ends would pass each other and a nearly full arc would turn into a
    // narrow one.
    if (Width() + 2.0f * m >= kAiTwoPi) {
        *this = Full();
        return;
    }
    start = AngleAdd(start, -m);
    end = AngleAdd(end, m);
}

void AngleInterval::WidenUpTo(float m, float maxWidth)
{
    // The limit is a hard one: an arc already wider than maxWidth is narrowed to it. With width
    // 1.0, m 0.3 and limit 1.4, the wanted 1.6 becomes 1.4.
    if (maxWidth <= Width() + 2.0f * m) {
        SetWidthAroundMiddle(maxWidth);
        return;
    }
    start = AngleAdd(start, -m);
    end = AngleAdd(end, m);
}

void AngleInterval::SetWidthAroundMiddle(float w)
{
    // The middle is taken before either end moves, as it depends on both.
    const float c = Middle();
    start = AngleAdd(c, -w * 0.5f);
    end = AngleAdd(c, w * 0.5f);
}

bool AngleInterval::Overlaps(const AngleInterval& other) const
{
    // Three tests suffice: if neither end of other lies in this arc, they can meet only when other
    // covers this arc whole, and then it holds the start. Arcs that merely touch count as
    // overlapping.
    return Contains(other.start) || Contains(other.end) || other.Contains(start);
}

namespace {

bool StrictlyInside(const AngleInterval& arc, float p)
{
    // The distance is 0 at the arc's end and the full width at its start, so both ends are
    // excluded.
    const float d = WrapAnglePositive(arc.end - p);
    return 0.0f < d && d < arc.Width();
}

}  // namespace

bool AngleInterval::Intersects(const AngleInterval& other) const
{
    // Touching arcs do not intersect. Equal arcs need their own test because neither has an end
    // strictly inside the other.
    return StrictlyInside(*this, other.start) || StrictlyInside(*this, other.end) ||
           StrictlyInside(other, start) || StrictlyInside(other, end) || *this == other;
}

bool AngleInterval::Merge(const AngleInterval& other)
{
    // Each arc holding the other's start means they meet at both sides, as 0 to 4 and 3 to 1 do.
    // Equal starts are excepted, since there one arc simply contains the other.
    if (Contains(other.start) && other.Contains(start) && start != other.start) {
        *this = Full();  // together they wrap the whole circle
        return true;
    }
    if (IsFull() || other.IsFull()) {
        *this = Full();
        return true;
    }
    if (!Overlaps(other)) {
        return false;
    }
    // Both answers are taken before either end changes, because Contains depends on both. Merging
    // 1.5 to 3 into 1 to 2 moves just the end and gives 1 to 3.
    const bool takeEnd = other.Contains(end);
    const bool takeStart = other.Contains(start);
    if (takeEnd) {
        end = other.end;
    }
    if (takeStart) {
        start = other.start;
    }
    return true;
}

void AngleInterval::Intersection(AngleInterval& out, const AngleInterval& p, const AngleInterval& q)
{
    if (p.IsFull()) {
        out = q;
        return;
    }
    if (q.IsFull()) {
        out = p;
        return;
    }
    float e = 0.0f;
    // The common end is whichever arc's end lies inside the other, and likewise for the start: 1
    // to 3 with 2 to 4 gives 2 to 3. Arcs that are apart leave both at 0, the empty arc.
    if (q.Contains(p.end)) {
        e = p.end;
    } else if (p.Contains(q.end)) {
        e = q.end;
    }
    float s = 0.0f;
    if (q.Contains(p.start)) {
        s = p.start;
    } else if (p.Contains(q.start)) {
        s = q.start;
    }
    out = AngleInterval(s, e);
}

void AngleInterval::IntersectionParts(AngleInterval& out1, AngleInterval& out2, const AngleInterval& other) const
{
    // The outputs are cleared before the inputs are read, so neither may be this arc or other.
    out1 = AngleInterval();
    out2 = AngleInterval();
    if (IsFull()) {
        out1 = other;
        return;
    }
    if (other.IsFull()) {
        out1 = *this;
        return;
    }
    // Both ends lie in other, but going round from its start the end comes first. This arc 5 to 2
    // with other 1 to 6 gives the pieces 5 to 6 and 1 to 2.
    if (other.Contains(start) && other.Contains(end) &&
        WrapAnglePositive(end - other.start) < WrapAnglePositive(start - other.start)) {
        // This arc runs out of other and back in: two pieces.
        out1 = AngleInterval(start, other.end);
        out2 = AngleInterval(other.start, end);
        return;
    }
    if (other.Contains(end)) {
        out1.end = end;
    } else if (Contains(other.end)) {
        out1.end = other.end;
    }
    if (other.Contains(start)) {
        out1.start = start;
    } else if (Contains(other.start)) {
        out1.start = other.start;
    }
}

// True when other is the one that ends first, going anticlockwise from x; arcs that intersect have
// no order and give false. With x = 0, this arc ending at 5 and other at 2, the answer is true.
bool AngleInterval::EndsBefore(const AngleInterval& other, float x) const
{
    if (Intersects(other)) {
        return false;
    }
    return WrapAnglePositive(other.end - x) < WrapAnglePositive(end - x);
}

float AngleInterval::ClampInside(float a, float margin) const
{
    // The margins would cross, so the middle is the best direction left. Otherwise 1 to 3 with
    // margin 0.5 shrinks to 1.5 to 2.5, and a = 0 moves to 1.5.
    if (2.0f * margin > Width()) {
        return Middle();
    }
    const AngleInterval s(AngleAdd(start, margin), AngleAdd(end, -margin));
    if (s.Contains(a)) {
        return a;
    }
    const float toStart = std::fabs(AngleDifference(s.start, a));
    const float toEnd = std::fabs(AngleDifference(s.end, a));
    return toStart < toEnd ? s.start : s.end;
}

// ---------------------------------------------------------------------------

AngleIntervalSet::AngleIntervalSet(AiHeap* heap) : m_heap(heap != nullptr ? heap : AiHeap::Instance())
{
    // The list is a ring closed by the sentinel, which points to itself when empty. Inserting and
    // removing thus need no special case at either end.
    m_sentinel.next = &m_sentinel;
    m_sentinel.prev = &m_sentinel;
}

AngleIntervalSet::~AngleIntervalSet()
{
    Clear();
}

AngleIntervalSet::Node* AngleIntervalSet::NewNode(const AngleInterval& iv)
{
    void* p = m_heap != nullptr ? m_heap->Alloc(sizeof(Node)) : nullptr;
    if (p == nullptr) {
        kvoPrintf("AngleIntervalSet: no memory for an interval\n");
        return nullptr;
    }
    Node* n = new (p) Node;
    n->interval = iv;
    return n;
}

void AngleIntervalSet::Clear()
{
    Link* l = m_sentinel.next;
    while (l != &m_sentinel) {
        // The successor is read before the node's memory is given back.
        Link* next = l->next;
        m_heap->Free(l);
        l = next;
    }
    m_sentinel.next = &m_sentinel;
    m_sentinel.prev = &m_sentinel;
    m_count = 0;
}

void AngleIntervalSet::InsertBefore(Node* where, const AngleInterval& iv)
{
    Node* n = NewNode(iv);
    // Without memory the interval is dropped and the set stays as it was; callers get no other
    // sign than the printed message.
    if (n == nullptr) {
        return;
    }
    Link* at = where != nullptr ? static_cast<Link*>(where) : &m_sentinel;
    n->next = at;
    n->prev = at->prev;
    at->prev->next = n;
    at->prev = n;
    ++m_count;
}

void AngleIntervalSet::Append(const AngleInterval& iv)
{
    InsertBefore(nullptr, iv);
}

// The node must belong to this set, and pointers to it are dead afterwards.
void AngleIntervalSet::Remove(Node* n)
{
    n->prev->next = n->next;
    n->next->prev = n->prev;
    m_heap->Free(n);
    --m_count;
}

void AngleIntervalSet::Truncate(int maxCount)
{
    // Nodes go from the tail, so a set sorted by width keeps its widest. The second test ends the
    // loop at an empty set when maxCount is negative.
    while (m_count > maxCount && m_count > 0) {
        Remove(Last());
    }
}

void AngleIntervalSet::InsertByWidth(const AngleInterval& iv)
{
    const float w = iv.Width();
    Node* n = First();
    while (n != nullptr && !(n->interval.Width() < w)) {
        n = Next(n);
    }
    InsertBefore(n, iv);
}

void AngleIntervalSet::InsertByDistance(const AngleInterval& iv, float x)
{
    const float d = iv.DistanceOutside(x);
    Node* n = First();
    // Stops at the first node that is not nearer, so a new interval goes ahead of earlier ones at
    // the same distance, such as those that also contain x.
    while (n != nullptr && n->interval.DistanceOutside(x) < d) {
        n = Next(n);
    }
    InsertBefore(n, iv);
}

void AngleIntervalSet::AddMerged(const AngleInterval& iv, bool wrapMerge, float x)
{
    if (iv.Width() <= 0.00001f) {
        return;
    }
    if (IsEmpty()) {
        Append(iv);
    } else {
        bool placed = false;
        for (Node* n = First(); n != nullptr; n = Next(n)) {
            if (n->interval.Merge(iv)) {
                Node* next = Next(n);
                // The grown interval may now reach its successors, which are absorbed in turn.
                // Adding 1.5 to 3.5 to the set 1 to 2, 3 to 4 first gives 1 to 3.5, then 1 to 4 in
                // one node.
                while (next != nullptr && n->interval.Merge(next->interval)) {
                    Remove(next);
                    next = Next(n);
                }
                placed = true;
                break;
            }
            // The first node that ends after iv, seen from x, marks its place in the order.
            if (n->interval.EndsBefore(iv, x)) {
                InsertBefore(n, iv);
                placed = true;
                break;
            }
        }
        if (!placed) {
            Append(iv);
        }
    }
    // The first and last intervals are not neighbours in the walk above but can meet across x; on
    // request they are joined in the first node.
    if (wrapMerge) {
        while (m_count > 1 && First()->interval.Merge(Last()->interval)) {
            Remove(Last());
        }
    }
}

float AngleIntervalSet::NearestInside(float a, float margin) const
{
    if (IsEmpty()) {
        return a;
    }
    const Node* nearest = nullptr;
    float best = 0.0f;
    for (const Node* n = First(); n != nullptr; n = Next(n)) {
        // A direction already inside an interval is returned untouched; the margin matters just
        // for one that has to be moved.
        if (n->interval.Contains(a)) {
            return a;
        }
        const float d = n->interval.DistanceToNearestEnd(a);
        if (nearest == nullptr || d < best) {
            nearest = n;
            best = d;
        }
    }
    return nearest->interval.ClampInside(a, margin);
}

// Expects other to be disjoint and in anticlockwise order, as AddMerged leaves it, and to be a
// different set from this one, which grows during the walk.
void AngleIntervalSet::AddGapsOf(const AngleIntervalSet& other)
{
    if (other.IsEmpty()) {
        InsertByWidth(AngleInterval::Full());
        return;
    }
    if (other.Count() == 1 && other.First()->interval.IsFull()) {
        return;
    }
    const Node* first = other.First();
    const Node* a = first;
    for (const Node* b = other.Next(a); b != nullptr; a = b, b = other.Next(b)) {
        const AngleInterval gap(a->interval.end, b->interval.start);
        // Slivers of 0.02 radians or less are not worth a node.
        if (gap.Width() > 0.02f) {
            InsertByWidth(gap);
        }
    }
    // The gap that closes the circle, from the last interval back to the first. With a single
    // interval this is its whole complement: 1 to 2 leaves 2 to 1, about 5.28 wide.
    const AngleInterval last(a->interval.end, first->interval.start);
    if (last.Width() > 0.02f) {
        InsertByWidth(last);
    }
}
