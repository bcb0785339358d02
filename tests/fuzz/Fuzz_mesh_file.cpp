// The mesh readers. The first byte chooses:
//   0  a chunk file through the render nodes: two bytes of length, a ".cml"
//      image of that length (its SHADER elements become shaders, its first
//      PRIM_MESH element the mesh's), then the chunk file, whose sub-meshes
//      are prepared, chained and drawn (the stadium's node kinds too), and
//      whose bytes are read as the layered grass's blocks;
//   1  a compiled mesh description: every top-level element made into its
//      object (the files they name are not found) and deleted;
//   2  a compiled light file: the match's light sets made, evaluated and
//      deleted;
//   3  a compressed mesh file as a "comp" chunk brings it, decompressed.
#include "foundation/MemPool.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "render/Camera.h"
#include "render/LightSet.h"
#include "render/ResourceTypes.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/TexManager.h"
#include "render/mesh/MeshDescription.h"
#include "render/nodes/ColourPairs.h"
#include "render/nodes/GrassLayers.h"
#include "render/nodes/RenderNode.h"
#include "render/scene/Volume.h"
#include "render/shaders/ShaderLibrary.h"
#include "stadium/StadiumRenderNodes.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

volatile std::size_t g_Sink;

void Setup() {
    static const bool done = [] {
        AllocateDrawPacketBuffers();
        AllocateUploadPacketBuffers(1);
        VuMicrocodeManager::Initialise();
        VuMicrocodeManager::CreateResidencyCaches();
        CreateResourceRegistries();  // COMP_MESH and the image lists have their readers
        RegisterStadiumRenderNodes();  // the pitch's, the ground's and the stadium's node kinds
        return true;
    }();
    (void)done;
}

void ChunkFile(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const std::size_t length = data[0] | static_cast<std::size_t>(data[1]) << 8;
    if (length > size - 2) return;
    std::vector<std::uint8_t> image(data + 2, data + 2 + length);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return;
    const XmlNode* root = doc.RootNode();
    ShaderLibrary::LoadShadersForMesh(root, "fuzz", nullptr);
    const XmlNode* element = root->SelectSingleNode("PRIM_MESH");
    const std::size_t bytes = size - 2 - length;
    auto* file = static_cast<std::uint8_t*>(MemAlign(64, (bytes + 63) & ~std::size_t{63}));
    if (file != nullptr) {
        if (bytes) std::memcpy(file, data + 2 + length, bytes);
        RigidMesh mesh(element, file);
        mesh.CreateNodes(element, file, static_cast<std::uint32_t>(bytes), "fuzz");
        Camera camera;
        camera.UpdateMatrices();
        DrawList list;
        list.BeginOnDrawHeap();
        for (RenderNode* n : mesh.m_Nodes) {
            g_Sink = g_Sink + static_cast<std::size_t>(n->BatchCount()) + n->m_ChainBytes;
            n->Draw(camera, list, nullptr, nullptr);
        }
        // The chunk file's bytes as the grass's blocks (drawn when the input
        // brings "GrassLayersShader").
        GrassLayersChain grass;
        if (BuildGrassLayersChain(grass, file, static_cast<std::uint32_t>(bytes), 64)) {
            gGrassSuspended = false;
            DrawGrassLayers(grass, list, camera, nullptr, nullptr);
            gGrassSuspended = true;
            g_Sink = g_Sink + grass.m_Bytes;
        }
        FreeGrassLayersChain(grass);
        list.End();
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
        SetLightLevel(0.5f);
        ClearColourPairs();
    }
    ShaderLibrary::DeleteAllShaders();
    ShaderLibrary::ReleaseShaderFiles();
    TexManager::RemoveAllTextures();
}

void Description(const XmlNode* root) {
    for (const XmlNode* e = root->FirstChild(); e; e = e->NextSibling()) {
        int kind = kMeshObjectNone;
        void* object = CreateMeshObject(e, "fuzz/", &kind);
        g_Sink = g_Sink + static_cast<std::size_t>(kind + 1);
        switch (kind) {
        case kMeshObjectMesh: delete static_cast<MeshGroup*>(object); break;
        case kMeshObjectLocator: delete static_cast<Locator*>(object); break;
        case kMeshObjectVolume: delete static_cast<Volume*>(object); break;
        default: break;
        }
    }
}

void Lights(const XmlNode* root, std::uint8_t choose) {
    LightSetChoice choice;
    choice.day = (choose & 1) == 0;
    choice.weather = choose >> 1 & 7;
    choice.everyWeather = (choose & 16) != 0;
    LightSet::LoadLightSetsFromRoot(root, choice);
    Matrix44 vectors, colours;
    LightSet::ComputeLighting(LightSet::GetMainSet(), Vec4{100, 0, 100, 1}, vectors, colours, 0.5f);
    g_Sink = g_Sink + static_cast<std::size_t>(vectors.m[0][0] != 0.0f) + LightSet::GetMainSet()->LightCount();
    DeleteLightSets();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    Setup();
    const int mode = data[0] % 4;
    if (mode == 0) {
        ChunkFile(data + 1, size - 1);
        return 0;
    }
    if (mode == 3) {
        std::vector<std::uint8_t> bytes(data + 1, data + size);
        RunStreamFile file(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, false);
        // The menus module's form, which goes on to the same decoder.
        bool owned = false;
        int out = 0;
        void* contents = RunStreamFile::DecompressExport(&file, "COMP_MESH", &owned, &out);
        g_Sink = g_Sink + static_cast<std::size_t>(out) + owned;
        Free(contents);
        return 0;
    }
    std::vector<std::uint8_t> image(data + 2, data + size);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return 0;
    if (mode == 1)
        Description(doc.RootNode());
    else
        Lights(doc.RootNode(), data[1]);
    return 0;
}
