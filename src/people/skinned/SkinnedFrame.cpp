#include "people/skinned/SkinnedFrame.h"

#include "people/skinned/HardSkinned.h"

namespace SkinnedManagers {
namespace {
HardSkinnedManager* s_Hard[2] = {nullptr, nullptr};
}

void Create() {
    for (HardSkinnedManager*& m : s_Hard)
        if (m == nullptr) m = new HardSkinnedManager;
}

void Destroy() {
    for (HardSkinnedManager*& m : s_Hard) {
        delete m;
        m = nullptr;
    }
}

HardSkinnedManager* Hard(int i) { return i == 0 || i == 1 ? s_Hard[i] : nullptr; }

void BindToScene() {
    for (HardSkinnedManager* m : s_Hard)
        if (m != nullptr) m->SetSceneNode("EntityNode");
}

void ClearDrawLists() {
    if (s_Hard[0] != nullptr) s_Hard[0]->ClearDrawLists();
}

void DrawFrame(const Camera& camera, DrawList& list) {
    if (s_Hard[0] == nullptr) return;
    s_Hard[0]->DrawImmediate(camera, list);
    s_Hard[0]->Submit();
}

void RenderSubmitted(const Camera& camera, DrawList& list, TextureList* textures) {
    for (HardSkinnedManager* m : s_Hard)
        if (m != nullptr && m->IsSubmitted() && m->RenderLink() != nullptr) m->RenderLink()->Draw(camera, list, textures);
}

}  // namespace SkinnedManagers
