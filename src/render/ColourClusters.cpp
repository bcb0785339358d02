/*
 * Keeps a running set of average colours on a circular list that the caller holds through its
 * sentinel. Each colour goes through one search for its two nearest clusters, an update of the
 * nearest and at most one merge. Clusters are allocated here, so FreeClusters has to run before
 * the sentinel goes away.
 */
#include "render/ColourClusters.h"

#include <cmath>

namespace {

int SquaredDistance(int r0, int g0, int b0, int r1, int g1, int b1) {
    return (r0 - r1) * (r0 - r1) + (g0 - g1) * (g0 - g1) + (b0 - b1) * (b0 - b1);
}

void Append(ColourCluster* list, const std::uint8_t* colour) {
    auto* made = new ColourCluster;
    made->count = 1;
    made->r = colour[0];
    made->g = colour[1];
    made->b = colour[2];
    made->prev = list->prev;
    made->next = list;
    list->prev->next = made;
    list->prev = made;
}

// The shift rounds down, so a rise under 16 moves nothing while any fall moves at least 1: from
// 100, 115 gives 100 but 99 gives 99.
std::uint8_t Toward(std::uint8_t from, std::uint8_t to) { return std::uint8_t(from + ((int(to) - int(from)) >> 4)); }

}  // namespace

void AddColourToClusters(ColourCluster* list, const std::uint8_t* colour) {
    ColourCluster *a = nullptr, *b = nullptr;
    int da = 0, db = 0;
    for (ColourCluster* e = list->next; e != list; e = e->next) {
        const int d = SquaredDistance(e->r, e->g, e->b, colour[0], colour[1], colour[2]);
        if (d >= kClusterJoinDistance) continue;
        if (a == nullptr || d < da) {
            b = a, db = da;
            a = e, da = d;
        } else if (b == nullptr || d < db) {
            b = e, db = d;
        }
    }
    if (a == nullptr) {
        Append(list, colour);
        return;
    }
    a->r = Toward(a->r, colour[0]);
    a->g = Toward(a->g, colour[1]);
    a->b = Toward(a->b, colour[2]);
    ++a->count;
    if (b == nullptr || SquaredDistance(a->r, a->g, a->b, b->r, b->g, b->b) >= kClusterMergeDistance) return;
    // w is a's share of the pixels: with a at 100 counted 3 times and b at 60 counted once, w is
    // 0.75 and b becomes 90.
    const float w = float(a->count) / float(a->count + b->count);
    b->count += a->count;
    b->r = std::uint8_t(b->r + int(std::trunc(float(int(a->r) - int(b->r)) * w)));
    b->g = std::uint8_t(b->g + int(std::trunc(float(int(a->g) - int(b->g)) * w)));
    b->b = std::uint8_t(b->b + int(std::trunc(float(int(a->b) - int(b->b)) * w)));
    a->prev->next = a->next;
    a->next->prev = a->prev;
    delete a;
}

int ClusterCount(const ColourCluster* list) {
    int n = 0;
    for (const ColourCluster* e = list->next; e != list; e = e->next) ++n;
    return n;
}

void FreeClusters(ColourCluster* list) {
    for (ColourCluster* e = list->next; e != list;) {
        ColourCluster* next = e->next;
        delete e;
        e = next;
    }
    list->next = list->prev = list;
}
