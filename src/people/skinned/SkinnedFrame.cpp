/*
 * Holds the two hard and two soft managers and passes the steps of a frame on to them. Create must
 * come first, though the calls skip a manager that does not exist. BindToScene gives the managers
 * the render links that RenderSubmitted draws through, and a frame runs ClearDrawLists, DrawFrame,
 * RenderSubmitted. The chunk handlers stand apart and fill the mesh libraries.
 */
#include "people/skinned/SkinnedFrame.h"

#include "foundation/ChunkFile.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SoftSkinned.h"

namespace SkinnedManagers {
namespace {
HardSkinnedManager* s_Hard[2] = {nullptr, nullptr};
SoftSkinnedManager* s_Soft[2] = {nullptr, nullptr};
}

void Create() {
    // A manager that already exists is kept, so a second Create changes nothing.
    for (HardSkinnedManager*& m : s_Hard)
        if (m == nullptr) m = new HardSkinnedManager;
    for (SoftSkinnedManager*& m : s_Soft)
        if (m == nullptr) m = new SoftSkinnedManager;
}

void Destroy() {
    for (HardSkinnedManager*& m : s_Hard) {
        delete m;
        m = nullptr;
    }
    for (SoftSkinnedManager*& m : s_Soft) {
        delete m;
        m = nullptr;
    }
}

// An index other than 0 or 1 gives null, as does a manager not yet created.
HardSkinnedManager* Hard(int i) { return i == 0 || i == 1 ? s_Hard[i] : nullptr; }
SoftSkinnedManager* Soft(int i) { return i == 0 || i == 1 ? s_Soft[i] : nullptr; }

void BindToScene() {
    if (s_Soft[0] != nullptr) s_Soft[0]->SetSceneNode("EntityNode");
    for (HardSkinnedManager* m : s_Hard)
        if (m != nullptr) m->SetSceneNode("EntityNode");
    if (s_Soft[1] != nullptr) s_Soft[1]->SetSceneNode("DebugNode");
}

void ClearDrawLists() {
    if (s_Soft[0] != nullptr) s_Soft[0]->ClearDrawLists();
    if (s_Hard[0] != nullptr) s_Hard[0]->ClearDrawLists();
}

// Writes the packets of both first managers before either is submitted; soft comes before hard in
// both steps. Only index 0 of each kind takes part.
void DrawFrame(const Camera& camera, DrawList& list) {
    if (s_Soft[0] != nullptr) s_Soft[0]->DrawImmediate(camera, list);
    if (s_Hard[0] != nullptr) s_Hard[0]->DrawImmediate(camera, list);
    if (s_Soft[0] != nullptr) s_Soft[0]->Submit();
    if (s_Hard[0] != nullptr) s_Hard[0]->Submit();
}

void RenderSubmitted(const Camera& camera, DrawList& list, TextureList* textures) {
    // A manager is drawn only when it was submitted and bound to a node.
    for (SoftSkinnedManager* m : s_Soft)
        if (m != nullptr && m->IsSubmitted() && m->RenderLink() != nullptr) m->RenderLink()->Draw(camera, list, textures);
    for (HardSkinnedManager* m : s_Hard)
        if (m != nullptr && m->IsSubmitted() && m->RenderLink() != nullptr) m->RenderLink()->Draw(camera, list, textures);
}

}  // namespace SkinnedManagers

namespace {
// A held name returns early because Construct changes the image in place. It is passed as not
// owned, so the bytes stay the chunk's and must outlive the mesh.
void HardChunk(const void* data, const ChunkEntry& entry, unsigned size, const char* shader) {
    if (HardSkinnedManager::ReferenceMesh(entry.Name()) != nullptr) return;
    HardSkinnedManager::Construct(const_cast<void*>(data), size, entry.Name(), 0, false, shader);
}
}  // namespace

void LoadHardMeshChunk(const void* d, const ChunkEntry& e, unsigned n, const char*) { HardChunk(d, e, n, "PlayerShader"); }
void LoadShadowMeshChunk(const void* d, const ChunkEntry& e, unsigned n, const char*) { HardChunk(d, e, n, "PlayerShadow"); }
void LoadCrowdMeshChunk(const void* d, const ChunkEntry& e, unsigned n, const char*) {
    HardChunk(d, e, n, "Lit_Static_Tex_Ctxt2");
}
void LoadManagerMeshChunk(const void* d, const ChunkEntry& e, unsigned n, const char*) {
    HardChunk(d, e, n, "ManagerShader");
}
// Unlike the hard meshes, a soft mesh copies its records, texture coordinates and names, so it
// does not need the chunk's bytes afterwards.
void LoadSoftMeshChunk(const void* d, const ChunkEntry& e, unsigned n, const char*) {
    if (SoftSkinnedManager::ReferenceMesh(e.Name()) != nullptr) return;
    SoftSkinnedManager::Construct(d, n, e.Name(), 0, "PlayerShader");
}
