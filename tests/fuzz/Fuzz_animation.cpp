// The animation readers: each input is read as a ".hir" hierarchy, as an
// animation pack whose skeleton sets' clips are played (with their events)
// on a skeleton, as a ".fcv" curve file driving a skeleton's joints and as
// cutscene track data; everything must stay inside the input.
#include "anim/BakedPose.h"
#include "anim/ChunkRecord.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "anim/SkeletonFileCache.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Takes one input through each reader in turn and adds what was read to a volatile, so the
// compiler cannot drop the reads. Clips and curves play on a skeleton with a fixed hierarchy, not
// the one parsed from the input, so they have joints to move even when that parse fails. The pools
// are created before the skeleton, and each card is taken off it before the card goes out of
// scope.
volatile std::uint32_t g_Sink;

void Walk(const ChunkRecord* record, int depth)
{
    // Nesting comes from the input, so the depth limit keeps the recursion from using up the
    // stack.
    if (record == nullptr || depth > 16) {
        return;
    }
    g_Sink = g_Sink + record->Id() + record->ValueU32();
    ChunkChildCursor cursor;
    for (const ChunkRecord* c = record->FirstChild(cursor); c != nullptr; c = ChunkRecord::NextChild(cursor)) {
        Walk(c, depth + 1);
    }
}

// Reads the whole payload by the event's own size, so a size reaching past the input shows up as a
// bad read.
int Count(int, IAL0_AnimatedSkeleton*, IAL0_Card*, IAL0_EventStruct* e, void*)
{
    std::uint32_t sum = e->id;
    for (std::uint32_t i = 0; i < e->size; ++i) sum += e->payload[i];
    g_Sink = g_Sink + sum;
    return 0;
}

// A skeleton of 30 joints in a chain, for clips and curves.
const SkeletonHierarchy& Chain()
{
    static SkeletonHierarchy h;
    // The hierarchy is built on the first call and kept for later inputs; skeletons are handed its
    // address, so it has to outlive them.
    static const bool made = [] {
        constexpr int n = 29;
        // A 4-byte header and 29 records of 104 bytes make 3020 bytes, with the record count in
        // byte 3.
        std::vector<std::uint8_t> b(4 + n * 104, 0);
        b[0] = 100;
        b[3] = n;
        for (int i = 0; i < n; ++i) {
            std::uint8_t* r = &b[4 + i * 104];
            std::snprintf(reinterpret_cast<char*>(r), 12, i == 0 ? "ROOT" : "J%d", i - 1);
            std::snprintf(reinterpret_cast<char*>(r + 12), 12, i % 2 == 0 ? "L_%d" : "R_%d", i);
            const float one = 1.0f;
            // Floats 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so each record holds the
            // identity. memcpy avoids writing floats through a byte pointer.
            for (int k = 0; k < 4; ++k) std::memcpy(r + 36 + 4 * (5 * k), &one, 4);
        }
        return h.Parse(nullptr, b.data(), static_cast<std::uint32_t>(b.size()));
    }();
    (void)made;
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so that a read past the end is caught.
    std::vector<std::uint8_t> bytes(data, data + size);
    const std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
    IAL0_CreatePools();

    SkeletonHierarchy hierarchy;
    if (hierarchy.Parse(nullptr, bytes.data(), n)) {
        // Joint 0 is left out, as no joint comes before it to be its parent.
        for (std::uint32_t j = 1; j < hierarchy.GetJointCount(); ++j) {
            if (hierarchy.joints.Parent(j) >= j || hierarchy.MirrorOf(hierarchy.MirrorOf(j)) != j) {
                __builtin_trap();  // parents come before their children; mirroring twice is no change
            }
        }
    }

    ChunkBlock block;
    block.Attach(bytes.data(), n);
    ChunkChildCursor cursor;
    for (const ChunkRecord* r = block.FirstRecord(cursor); r != nullptr; r = ChunkRecord::NextChild(cursor)) {
        Walk(r, 0);
    }
    IAL0_AnimatedSkeleton* skeleton = IAL0_AnimatedSkeleton::Create();
    skeleton->SetHierarchy(&Chain());
    for (std::uint32_t id : {128u, 1u, 131u}) {
        skeleton->SubscribeEvent(id, nullptr, Count);
    }
    const ChunkRecord* sets = block.FindSkeletonSetTable();
    // At most four sets of eight clips are played, which bounds the time a large input can take.
    for (std::uint32_t s = 0; sets != nullptr && s < sets->Count() && s < 4; ++s) {
        ChunkElementCursor entry{sets, static_cast<std::int32_t>(s)};
        const ChunkRecord* set = block.RecordOfEntry(entry);
        // A missing set, or one that is not a group, leaves clips null, and the loop below then
        // plays nothing.
        const ChunkRecord* clips =
            set != nullptr && set->IsGroup() ? set->FindChild(DataFormat::AnimPack::kSkeletonSetAnimationsId) : nullptr;
        ChunkChildCursor clipCursor;
        int played = 0;
        for (const ChunkRecord* c = clips != nullptr ? clips->FirstChild(clipCursor) : nullptr;
             c != nullptr && played < 8; c = ChunkRecord::NextChild(clipCursor), ++played) {
            IAL0_Animation clip;
            clip.InitFromRecord(c);
            g_Sink = g_Sink + clip.frames + clip.channelCounts;
            IAL0_AnimationCard card;
            card.SetAnimation(&clip, 0.0f);
            // Every second clip is played mirrored, so both ways are covered.
            card.mirrored = played & 1;
            skeleton->SetRootCard(&card);
            // The steps stand still, move on a little and a lot, go backwards and then jump very
            // far ahead.
            for (float dt : {0.0f, 20.0f, 333.0f, -57.0f, 1e6f}) {
                IAL0_BeginFrame();
                skeleton->AdvanceRootCard(dt);
                IAL0_UpdateHierarchy(skeleton, IAL0_AnimatedSkeleton::kAllSteps);
                IAL0_EndFrame();
            }
            // The card and its clip end with this pass of the loop, so the skeleton must let go of
            // them first.
            skeleton->SetRootCard(nullptr);
        }
    }

    FcvPoseSource source;
    if (source.Setup(4, 0.0f, bytes.data(), n, skeleton)) {
        // The groups get 2.5, 5, 7.5 and 10 before Update works out the pose from them.
        for (std::uint32_t g = 0; g < 4; ++g) source.SetGroupValue(g, 2.5f * static_cast<float>(g + 1));
        source.Update();
        BakedPoseCard card(&source);
        skeleton->SetRootCard(&card);
        IAL0_BeginFrame();
        IAL0_UpdateHierarchy(skeleton, IAL0_AnimatedSkeleton::kAllSteps);
        IAL0_EndFrame();
        skeleton->SetRootCard(nullptr);
    }
    TrackSet tracks;
    tracks.Allocate(8);
    if (tracks.Bind(bytes.data(), n)) {
        float out[16];
        // Sixty steps are taken whatever length the input gives its tracks.
        for (int i = 0; i < 60; ++i) tracks.Step(out);
        g_Sink = g_Sink + std::bit_cast<std::uint32_t>(out[1]);
    }
    delete skeleton;
    return 0;
}
