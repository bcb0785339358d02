// The motion database's build: each input is read as a group pack over a
// small animation pack of two clips; the build must stay inside both and
// never carve past its arena.
#include "anim/ChunkRecord.h"
#include "anim/MotionDatabase.h"
#include "tests/anim/GroupPackBuilder.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

const std::vector<std::uint8_t>& AnimationPack()
{
    static const std::vector<std::uint8_t> pack = [] {
        cliptest::Clip walk;
        walk.frames = 51;
        walk.events.push_back({DataFormat::AnimPack::kFootPlantEventId, {{20, 0}, {40, 1}}});
        walk.events.push_back({DataFormat::AnimPack::kKindZeroEventsId, {}});
        cliptest::Clip stand;
        stand.frames = 101;
        return packtest::AnimationPack({{"walk", walk}, {"stand", stand}});
    }();
    return pack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t>& anim = AnimationPack();
    std::vector<std::uint8_t> group(data, data + size);
    ChunkBlock animBlock, groupBlock;
    animBlock.Attach(anim.data(), static_cast<std::uint32_t>(anim.size()));
    groupBlock.Attach(group.data(), static_cast<std::uint32_t>(group.size()));
    MotionDatabase db;
    db.Build(animBlock, groupBlock);
    if (db.GetArenaUsed() > db.GetArenaSize()) std::abort();
    for (int a = 0; a < db.GetActionCount(); ++a) {
        for (int i = 0; i < db.GetClipCount(a); ++i) {
            const MotionEntry* e = db.FindEntry(a, i);
            for (int k = 0; e != nullptr && k < e->LinkCount(); ++k) {
                if (e->links[k] == nullptr) std::abort();
            }
        }
    }
    return 0;
}
