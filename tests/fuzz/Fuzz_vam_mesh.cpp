// The vertex-animated mesh and cloth readers. The first byte chooses:
//   0  a ".vam" file: two bytes of length, a ".cml" image of that length
//      (its SHADER elements become shaders, its first VERT_ANIM_MESH element
//      the mesh's), then the file, made a VertAnimMesh and drawn at a few
//      times, looping and not;
//   1  two bytes of grid size (columns, rows, each taken modulo 32), then a
//      compiled physics file given to a cloth pinned along its first
//      column, stepped on VU0 and on the host a few times.
#include "foundation/MemPool.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "render/Camera.h"
#include "render/frame/DrawList.h"
#include "render/images/TexManager.h"
#include "render/mesh/VertAnimMesh.h"
#include "render/shaders/ShaderLibrary.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/nodes/ClothGrid.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

volatile float g_Sink;

void Quiet(const char*, std::size_t, void*) {}

void Setup() {
    static const bool done = [] {
        kvoSetDebugSink(&Quiet, nullptr);
        AllocateDrawPacketBuffers();
        AllocateUploadPacketBuffers(1);
        VuMicrocodeManager::Initialise();
        VuMicrocodeManager::CreateResidencyCaches();
        return true;
    }();
    (void)done;
}

void VamFile(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const std::size_t length = data[0] | static_cast<std::size_t>(data[1]) << 8;
    if (length > size - 2) return;
    std::vector<std::uint8_t> image(data + 2, data + 2 + length);
    XmlDocument doc;
    const XmlNode* element = nullptr;
    if (doc.Attach(image.data(), image.size()) && doc.RootNode() != nullptr) {
        ShaderLibrary::LoadShadersForMesh(doc.RootNode(), "fuzz", nullptr);
        element = doc.RootNode()->SelectSingleNode("VERT_ANIM_MESH");
    }
    const std::size_t bytes = size - 2 - length;
    auto* file = static_cast<std::uint8_t*>(MemAlign(64, (bytes + 63) & ~std::size_t{63}));
    if (file != nullptr) {
        if (bytes) std::memcpy(file, data + 2 + length, bytes);
        VertAnimMesh mesh(element, file, static_cast<std::uint32_t>(bytes), "fuzz");
        Camera camera;
        camera.UpdateMatrices();
        DrawList list;
        list.BeginOnDrawHeap();
        for (const float time : {-2.5f, 0.0f, 0.5f, 1.75f, 7.25f})
            for (const bool looping : {true, false}) {
                VertAnimState state;
                state.time = time;
                state.looping = looping;
                mesh.Draw(state, list, camera);
            }
        list.End();
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
    }
    ShaderLibrary::DeleteAllShaders();
    ShaderLibrary::ReleaseShaderFiles();
    TexManager::RemoveAllTextures();
}

void ClothFile(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    ClothGrid::ClearRegistry();
    auto* image = static_cast<std::uint8_t*>(MemAlign(64, (size + 63) & ~std::size_t{63}));
    auto* attach = static_cast<Matrix44*>(MemAlign(64, sizeof(Matrix44)));
    if (image == nullptr || attach == nullptr) {
        Free(image);
        Free(attach);
        return;
    }
    std::memcpy(image, data + 2, size - 2);
    *attach = Matrix44{};
    for (int i = 0; i < 4; ++i) attach->m[i][i] = 1.0f;
    {
        ClothGridNode cloth("fuzz.pim", "", static_cast<std::uint16_t>(data[0] % 32),
                            static_cast<std::uint16_t>(data[1] % 32), nullptr, nullptr, 7.6f, 7.6f);
        cloth.LoadPhysicsFromImage(image, size - 2);
        for (int r = 0; r < cloth.m_nRows; ++r) cloth.PinVertex(0, r);
        cloth.SetAttachMatrix(attach);
        cloth.SettleVertices(*attach);
        cloth.m_bActive = 1;
        for (int step = 0; step < 3; ++step) {
            ClothGrid::UpdateAll();
            cloth.StepOnHost();
        }
        if (cloth.Positions() != nullptr) g_Sink = cloth.Positions()[0].y;
    }
    Free(image);
    Free(attach);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup();
    if (size < 1) return 0;
    if (data[0] == 0) VamFile(data + 1, size - 1);
    else ClothFile(data + 1, size - 1);
    return 0;
}
