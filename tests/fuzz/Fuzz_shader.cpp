// The shader file reader: each input is a ".cml" image whose SHADER
// elements are built into shaders and passes (with their textures, which
// cannot be read here), sorted, looked up and deleted; SHADER_REF elements
// are read as references.
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "render/images/TexManager.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/shaders/ShaderPass.h"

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
    ShaderLibrary::LoadShadersForMesh(root, "fuzz", "InGame");
    ShaderLibrary::SortAndIndexShaders();
    for (Shader* s : ShaderLibrary::ms_Shaders) {
        g_Sink = g_Sink + s->m_Index + s->m_TranslucencyFlags + s->m_NodeClass;
        for (RenderStage* stage = s->FirstStage(); stage; stage = s->NextStage())
            for (ShaderPass* p = s->FirstStagePass(); p; p = s->NextStagePass())
                g_Sink = g_Sink + p->m_PacketSize + p->m_PrimBits + (p->m_TestBits & 0xFF);
        ShaderLibrary::FindShader(s->GetName());
    }
    for (const XmlNode* n = root->FirstChild(); n; n = n->NextSibling()) {
        const char* name = nullptr;
        ShaderTextureNames names;
        int group = 0;
        ReadShaderRef(n, "Default", &name, names, &group);
        g_Sink = g_Sink + names.size() + static_cast<std::size_t>(group);
    }
    ShaderLibrary::DeleteAllShaders();
    ShaderLibrary::ReleaseShaderFiles();
    TexManager::RemoveAllTextures();
    return 0;
}
