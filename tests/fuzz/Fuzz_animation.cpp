// The animation readers: each input is read both as a ".hir" hierarchy and
// as an animation pack whose tables are searched for the ball's skeleton
// set and whose records are walked; everything must stay inside the input.
#include "anim/ChunkRecord.h"
#include "anim/IAL0_Card.h"
#include "anim/SkeletonFileCache.h"
#include "match/MatchBall.h"

#include <cstdint>
#include <vector>

namespace {

volatile std::uint32_t g_Sink;

void Walk(const ChunkRecord* record, int depth)
{
    if (record == nullptr || depth > 16) {
        return;
    }
    g_Sink = g_Sink + record->Id() + record->ValueU32();
    ChunkChildCursor cursor;
    for (const ChunkRecord* c = record->FirstChild(cursor); c != nullptr; c = ChunkRecord::NextChild(cursor)) {
        Walk(c, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so that a read past the end is caught.
    std::vector<std::uint8_t> bytes(data, data + size);
    const std::uint32_t n = static_cast<std::uint32_t>(bytes.size());

    SkeletonHierarchy hierarchy;
    if (hierarchy.Parse(nullptr, bytes.data(), n)) {
        for (std::uint32_t j = 1; j < hierarchy.GetJointCount(); ++j) {
            if (hierarchy.joints.Parent(j) >= j) {
                __builtin_trap();  // parents come before their children
            }
        }
    }

    ChunkBlock block;
    block.Attach(bytes.data(), n);
    ChunkChildCursor cursor;
    for (const ChunkRecord* r = block.FirstRecord(cursor); r != nullptr; r = ChunkRecord::NextChild(cursor)) {
        Walk(r, 0);
    }
    const ChunkRecord* set = block.FindEntryByName(block.FindSkeletonSetTable(), MatchBall::kSkeletonSetName);
    const ChunkRecord* clips =
        set != nullptr ? set->FindChild(DataFormat::AnimPack::kSkeletonSetAnimationsId) : nullptr;
    ChunkChildCursor clipCursor;
    for (const ChunkRecord* c = clips != nullptr ? clips->FirstChild(clipCursor) : nullptr; c != nullptr;
         c = ChunkRecord::NextChild(clipCursor)) {
        IAL0_Animation clip;
        clip.InitFromRecord(c);
        g_Sink = g_Sink + clip.frames + clip.channelCounts;
    }
    return 0;
}
