// The people's skinned mesh files. The first byte chooses the kind: 0 a
// hard mesh ("PlayerShader"), 1 a projected-shadow mesh ("PlayerShadow"),
// 2 a soft mesh; the rest is the file. A mesh that is made is worn by a
// model, drawn through a frame's lists (pose packets, skinning, groups,
// shadows) and removed again.
#include "foundation/MemPool.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SoftSkinned.h"
#include "render/Camera.h"
#include "render/LightSet.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/VuMicrocodeManager.h"

#include <cstdint>
#include <cstring>

namespace {

// Results are stored through a volatile, so the compiler must keep the stores and the reads that
// feed them.
volatile std::size_t g_Sink;

// The lambda runs on the first call only; later inputs share the one manager and its buffers, so
// whatever an input queues has to be cleared before the next. Soft inputs depend on this too,
// since the entry point calls it before it branches.
HardSkinnedManager* Setup() {
    static HardSkinnedManager* manager = [] {
        AllocateDrawPacketBuffers();
        AllocateUploadPacketBuffers(1);
        VuMicrocodeManager::Initialise();
        VuMicrocodeManager::CreateResidencyCaches();
        return new HardSkinnedManager;
    }();
    return manager;
}

// The array is static so that the pointer put in a pose stays valid after the return, and it is
// reset on each call so that no input sees joints changed by an earlier one.
Matrix44* Joints() {
    static Matrix44 joints[64];
    for (Matrix44& m : joints) Matrix44Vu0::Identity(m);
    return joints;
}

int Soft(const std::uint8_t* data, std::size_t size) {
    static SoftSkinnedManager* manager = new SoftSkinnedManager;
    SoftSkinnedMesh* mesh = SoftSkinnedManager::ConstructMesh(data, static_cast<std::uint32_t>(size), "FUZZ");
    if (mesh == nullptr) return 0;
    Matrix44 draw;
    Matrix44Vu0::Identity(draw);
    SoftSkinnedPose pose(&draw, &draw, nullptr, 64, nullptr, nullptr, 0);
    pose.fixedJoints = Joints();
    Camera camera;
    camera.UpdateMatrices();
    {
        // The inner block ends the lives of the model and the list before RemoveMesh takes the
        // mesh away by name.
        SoftSkinnedModel model;
        model.AddMesh(mesh, 0);
        model.pose = &pose;
        DrawList list;
        list.BeginOnDrawHeap();
        manager->ClearDrawLists();
        manager->Queue(&model);
        manager->DrawImmediate(camera, list);
        manager->Draw(camera, list, nullptr, nullptr);
        g_Sink = list.BytesUsed();
        list.End();
        SwapDrawPacketBuffers();
        manager->ClearDrawLists();
    }
    SoftSkinnedManager::RemoveMesh("FUZZ");
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    HardSkinnedManager* manager = Setup();
    // Only exactly 2 is soft; any other byte makes a hard mesh chosen by its low bit below, so 3
    // gives "PlayerShadow" and 4 gives "PlayerShader".
    if (data[0] == 2) return Soft(data + 1, size - 1);
    const std::size_t bytes = size - 1;
    // The size is rounded up to a whole 64-byte step: 100 becomes 163 & ~63 = 128, while 64 stays
    // 64.
    auto* file = static_cast<std::uint8_t*>(MemAlign(64, (bytes + 63) & ~std::size_t{63}));
    if (file == nullptr) return 0;
    if (bytes != 0) std::memcpy(file, data + 1, bytes);
    HardSkinnedMesh* mesh = HardSkinnedManager::Construct(file, static_cast<std::uint32_t>(bytes), "FUZZ", 0, true,
                                                          data[0] & 1 ? "PlayerShadow" : "PlayerShader");
    if (mesh == nullptr) return 0;
    Matrix44* joints = Joints();
    Matrix44 draw;
    Matrix44Vu0::Identity(draw);
    HardSkinnedPose pose(&draw, &draw, nullptr, 63, nullptr);
    pose.fixedJoints = joints;
    Camera camera;
    camera.UpdateMatrices();
    {
        HardSkinnedModel model;
        model.AddMesh(mesh, 0);
        model.pose = &pose;
        DrawList list;
        list.BeginOnDrawHeap();
        manager->ClearDrawLists();
        manager->Queue(&model);
        manager->DrawImmediate(camera, list);
        manager->Draw(camera, list, nullptr, nullptr);
        g_Sink = list.BytesUsed() + mesh->subMeshes.size();
        list.End();
        SwapDrawPacketBuffers();
        // The manager outlives this input while the model is a local, so its lists are emptied
        // before the model goes.
        manager->ClearDrawLists();
    }
    HardSkinnedManager::RemoveMesh("FUZZ");
    return 0;
}
