// The people's entity files and the hands' file, both compiled XML: the
// image is read as an "ANIM_ENTITY" element by the person model's
// constructor, dressed with hands (gloved when the image's size is odd),
// its gloves swapped, a whistle given and taken, then placed, culled,
// measured and put through the level-of-detail selection.
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "people/Hands.h"
#include "people/LodModelLimits.h"
#include "people/PlayerModel.h"
#include "people/skinned/SkinnedFrame.h"
#include "render/Camera.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/scene/Volume.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool s_Ready = [] {
        AllocateDrawPacketBuffers();
        VuMicrocodeManager::Initialise();
        SkinnedManagers::Create();
        for (int l = 0; l < kLodModelLevels; ++l) SetLodModelLimit(l, 4);
        return true;
    }();
    (void)s_Ready;
    std::vector<std::uint8_t> image(data, data + size);
    XmlFile file;
    if (!file.Attach(image.data(), image.size())) return 0;
    const XmlNode* root = file.RootNode();
    const XmlNode* entity = root != nullptr && root->NodeName() != nullptr && std::strcmp(root->NodeName(), "ANIM_ENTITY") != 0
                                ? root->SelectSingleNode("ANIM_ENTITY")
                                : root;
    {
        PlayerModel model(nullptr, entity != nullptr ? entity : root, "");
        const bool gloves = (size & 1) != 0;
        AttachCutsceneHands(&model, gloves);
        SwapHandsAndGloves(&model, !gloves);
        AttachWhistle(&model, int(size % 3) - 1);
        DetachWhistle(&model, int(size % 3) - 1);
        model.m_Position = Vec4{100.0f, 0.0f, 500.0f, 1.0f};
        model.Update();
        Camera camera;
        camera.LookAt(Vec4{0.0f, 170.0f, -1000.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
        camera.UpdateMatrices();
        SetupVolumeCulling(camera);
        LoadVolumeCullingIntoVu0();
        DrawList list;
        SkinnedManagers::ClearDrawLists();
        if (model.Cull(list, camera) != 0) model.Render();
        SelectModelLods();
        SkinnedManagers::ClearDrawLists();
    }
    return 0;
}
