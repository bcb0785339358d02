// The renderer's small configuration readers: each input is a ".cml" image
// whose every top-level element is read as a render-target description (the
// targets made are placed, drawn into a list and freed) and whose root is
// read as a grass configuration.
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "render/images/RenderTarget.h"
#include "render/nodes/GrassLayers.h"

#include <cstdint>
#include <vector>

namespace {

volatile std::size_t g_Sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return 0;
    const XmlNode* root = doc.RootNode();
    for (const XmlNode* n = root; n != nullptr; n = n == root ? root->FirstChild() : n->NextSibling()) {
        RenderTarget* target = RenderTarget::CreateFromXml(n);
        if (target == nullptr) continue;
        VramArena arena{0, 0, 0x400000, 0};
        target->PlaceInArena(arena);
        g_Sink = g_Sink + target->m_ByteSize + std::size_t(target->BuildMipLevels(0)) + target->m_TexelAddress;
        delete target;
    }
    gGrassSettings = GrassSettings{};
    ReadGrassConfig(root);
    g_Sink = g_Sink + std::size_t(gGrassSettings.m_NumLayers) + gGrassSettings.m_GrassAlpha;
    return 0;
}
