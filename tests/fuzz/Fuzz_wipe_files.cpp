// The screen wipes' definition files: each input is a 16-bit length, that
// many bytes of a ".cml" wipe definition and then a ".vam" animation, which
// stands as the entity "fuzz_screen" (and "fuzz_edge") of the definition's
// mesh description. The definition is loaded as the match loads it, its
// wipe started and stepped to its end (or 400 frames).
#include "foundation/MemPool.h"
#include "foundation/References.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "presentation/ScreenWipes.h"
#include "render/mesh/MeshDescription.h"
#include "render/mesh/VertAnimMesh.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t length = std::size_t(data[0]) | std::size_t(data[1]) << 8;
    if (length > size - 2) return 0;
    std::vector<std::uint8_t> image(data + 2, data + 2 + length);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return 0;
    const std::size_t vamSize = size - 2 - length;
    MeshGroup group;
    if (vamSize > 0) {
        auto* vam = static_cast<std::uint8_t*>(MemAlign(64, (vamSize + 63) & ~std::size_t{63}));
        std::memcpy(vam, data + 2 + length, vamSize);
        group.m_Children.push_back(new VertAnimMesh(nullptr, vam, std::uint32_t(vamSize), "fuzz\\"));
    }
    References::AddReference("fuzz_screen", 1, &group);
    References::AddReference("fuzz_edge", 1, &group);
    ScreenWipes::ms_LoadDescription = [](const char*) { return true; };
    {
        ScreenWipes wipes;
        if (wipes.LoadWipe(doc.RootNode(), 0, 11) && wipes.Start(0) == 1)
            for (int frame = 0; frame < 400 && (wipes.IsActive() || wipes.IsGrabPending()); ++frame) wipes.Step();
    }
    References::RemoveReference("fuzz_screen", 1);
    References::RemoveReference("fuzz_edge", 1);
    return 0;
}
