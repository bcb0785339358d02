// A kit's colours gathered into weighted clusters, for telling two kits
// apart: each colour joins the nearest cluster within a squared distance of
// 6,144 (pulling it a sixteenth of the way over), or starts a new one; a
// cluster that comes within 6,144 of the next nearest one merges into it,
// weighted by their pixel counts.
//
// A list is circular and doubly linked through a sentinel that holds no
// colour.
#pragma once

#include <cstdint>

struct ColourCluster {
    ColourCluster* next = this;
    ColourCluster* prev = this;
    std::uint32_t count = 0;
    std::uint8_t r = 0, g = 0, b = 0;
};

// Adds one colour (red, green, blue) to the list whose sentinel is given.
void AddColourToClusters(ColourCluster* list, const std::uint8_t* colour);
int ClusterCount(const ColourCluster* list);
// Frees every cluster; the sentinel is left as an empty list.
void FreeClusters(ColourCluster* list);

constexpr int kClusterJoinDistance = 6145;   // a colour joins below this
constexpr int kClusterMergeDistance = 6144;  // clusters merge below this
