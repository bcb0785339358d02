// The scene's readers: each input is a selector byte and a ".cml" image,
// read as a scene file (0: its entity list through the stadium's loader and
// its volume tree, then drawn once through a camera) or a render-order file
// (1: a render graph with a small bucket count, drawn and cleared).
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "platform/vu/Vu0.h"
#include "render/Camera.h"
#include "render/frame/DrawList.h"
#include "render/scene/RenderGraph.h"
#include "render/scene/Scene.h"
#include "stadium/scene/StadiumScene.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::vector<std::uint8_t> image(data + 1, data + size);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return 0;
    Camera camera;
    camera.LookAt(Vec4{0, 2900, -8600, 1}, Vec4{0, 0, 300, 1});
    camera.UpdateMatrices();
    DrawList list;  // never opened: the scene draws nothing into it
    if (data[0] == 0) {
        InstallStadiumScene();
        Scene* scene = Scene::FromRoot(doc.RootNode());
        gFrameNum = gFrameNum + 1;
        scene->Draw(list, camera);
        scene->DrawSecondPass(list, camera);
        scene->RefreshAll();
        for (const SceneNodeEntry& e : scene->m_RenderList.Entries()) (void)e;
        delete scene;
        DeleteStadiumSceneNodes();
    } else {
        RenderGraph graph(doc.RootNode(), 5);
        graph.DrawPass(camera, list, nullptr, 0);
        graph.DrawPass(camera, list, nullptr, 1);
        graph.RefreshAll();
        graph.Clear();
        graph.AttachToLeaf("EntityNode", nullptr, nullptr);
    }
    return 0;
}
