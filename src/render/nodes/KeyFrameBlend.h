// The pieces the key-frame blended meshes share (the four-frame morph node
// and the vertex-animated mesh): frames of one layout, each batch
// {ST V2-16, colour V4-8, position V3-16}, moved into the first (+1) or
// the second (+161) vertex buffer by their parity; chains that feed one
// frame of each pair to each buffer batch by batch; and the packet that
// sets VU1 programs 44 and 45 going (see Vu1Programs.h).
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>
#include <vector>

class DrawList;

// Where a frame's batches lie in its packets.
struct BlendBatches {
    std::vector<std::uint32_t> offsets, quadwords, vertices;
};

// Moves the frame's UNPACK records to its buffer and makes its colours
// unsigned. The first frame of a set records the layout; later frames must
// match it. False when the packets are not that layout, a batch does not
// fit its buffer, or a later frame differs.
bool PrepareBlendFrame(std::uint8_t* packets, std::uint32_t bytes, int parity, BlendBatches& layout, bool first);

// One pair to feed: the same layout in the two frames' packets.
struct BlendPair {
    const BlendBatches* layout;
    const std::uint8_t* first;
    const std::uint8_t* second;
    std::uint64_t prim;  // the GIF tag's PRIM bits
};
// The chain of the pairs, ending with a RET; null without memory.
std::uint8_t* BuildBlendChain(const std::vector<BlendPair>& pairs);

// The double buffer, the two object matrices (to screen and to clip), the
// fog, the weight of the second buffer and programs 44 and 45 started.
void AddBlendStart(DrawList& list, const Matrix44& screen, const Matrix44& clip, float weight);
