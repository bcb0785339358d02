// The cut-scene part reader: each input is a part file (a compiled XML
// image, copied to a 64-byte aligned block as the part buffer holds it)
// made into a part, parsed to the end, begun and stepped through its frames
// (at most 300); its props' position and angle lists are read at every
// frame. Nobody plays the actors: the reader and the playing must stay
// inside the input whatever it holds.
#include "anim/IAL0_AnimatedSkeleton.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "presentation/CutscenePart.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

volatile float g_Sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool pools = (IAL0_CreatePools(), true);
    (void)pools;
    if (size > 81920) return 0;
    auto* block = static_cast<std::uint8_t*>(std::aligned_alloc(64, (size + 63) & ~std::size_t{63}));
    if (size > 0) std::memcpy(block, data, size);
    {
        XmlDocument doc;
        if (size > 0 && doc.Attach(block, size) && doc.RootNode() != nullptr) {
            Cutscene::ActorSlot slots[Cutscene::kMaxActors];
            Cutscene::SceneDesc scene;
            scene.situation = size % 2 == 0 ? 3u : 255u;
            Cutscene::CutscenePart part(doc.RootNode(), "fuzz.pcl", -1, 0, &scene, 0);
            for (int i = 0; i < 16 && !part.Parse(slots, nullptr, int(size % 3 == 0)); ++i) {
            }
            part.Begin();
            for (int frame = 0; frame < 300 && !part.Step(); ++frame) {
                for (const auto& prop : part.Props()) {
                    Vec4 p{}, a{};
                    if (prop->PositionAt(part.Frame(), p)) g_Sink = g_Sink + p.x + p.z;
                    if (prop->AnglesAt(part.Frame(), a)) g_Sink = g_Sink + a.y;
                }
            }
            g_Sink = g_Sink + float(part.Actors().size() + part.MasterEvents().size());
        }
    }
    std::free(block);
    return 0;
}
