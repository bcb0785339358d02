// rendertool camera: the demo pitch, ball and figure seen through the
// broadcast camera (11) of the disc's camera files, settled on three places
// of play: the centre spot, near the west goal on the main stand's side,
// and the far side by the east goal. Each picture goes to
// DIR/camera11_N.png; the ball must be on screen and not grass.
#include "DemoMeshes.h"

#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "presentation/GameCamera.h"
#include "presentation/camera/ActiveCameraState.h"

#include <cstdio>
#include <filesystem>
#include <string>

int CameraView(const std::string& dir, const std::string& disc, bool (*open)(const std::string&)) {
    std::filesystem::create_directories(dir);
    if (!open(disc)) return 1;
    View& view = View::m_instance;
    DemoMeshScene scene;
    int failures = scene.Load() ? 0 : 1;
    XmlFile file("/camera/cameras.xml");
    const XmlNode* definition = nullptr;
    for (const XmlNode* n = file.RootNode() ? file.RootNode()->FirstChild() : nullptr; n; n = n->NextSibling())
        if (const XmlNode* name = n->GetAttribute("name"); name != nullptr && name->AttributeIntValue() == 11)
            definition = n;
    if (definition == nullptr) {
        std::printf("error: the disc's cameras.xml has no camera 11\n");
        return 1;
    }
    ActiveCameraState subject;
    GameCamera camera(CameraFrame{}, definition, "cameras.xml");
    const Vec4 places[3] = {{0.0f, 0.0f, 0.0f, 1.0f}, {-4200.0f, 0.0f, -1800.0f, 1.0f}, {3900.0f, 0.0f, 2700.0f, 1.0f}};
    GsMemory& mem = Gs::Instance().Memory();
    for (int i = 0; i < 3; ++i) {
        const Vec4& p = places[i];
        // As the camera task runs them: a cut, then the rig and the subject each frame.
        subject.SetTargetPoint(Vec4{p.x, 66.0f, p.z, 1.0f});
        subject.ResetSmoothing();
        camera.Activate();
        for (int frame = 0; frame < 250; ++frame) {
            camera.Evaluate();
            subject.SetTargetPoint(Vec4{p.x, 66.0f, p.z, 1.0f});
            subject.Update();
        }
        DemoMeshView& mv = scene.view;
        mv.camera = camera.camera;
        mv.ballWorld.m[3][0] = p.x;
        mv.ballWorld.m[3][1] = 66.0f;
        mv.ballWorld.m[3][2] = p.z;
        mv.humanWorld.m[3][0] = p.x + 250.0f;
        mv.humanWorld.m[3][2] = p.z + 150.0f;
        DrawList list;
        scene.Draw(list, view);
        view.SendFrameAndFlip(list.End(), nullptr, 1);
        const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
        int x = 0, y = 0;
        const bool seen = Project(mv.camera, Vec4{p.x, 66.0f, p.z, 1.0f}, &x, &y);
        const std::uint32_t c = seen ? mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, x, y) & 0xFFFFFF : 0;
        const int r = int(c & 0xFF), g = int(c >> 8 & 0xFF), b = int(c >> 16 & 0xFF);
        const bool grass = g > r + 20 && g > b + 20;
        std::printf("place %d (%.0f, %.0f): camera at (%.0f, %.0f, %.0f) angles (%.1f, %.1f) focal %.2f, ball at %d %d "
                    "0x%06x %s\n",
                    i, p.x, p.z, mv.camera.position.x, mv.camera.position.y, mv.camera.position.z, mv.camera.m_Angles.x,
                    mv.camera.m_Angles.y, mv.camera.m_FocalLength, x, y, c,
                    !seen ? "OFF SCREEN" : grass ? "NOT THE BALL" : "the ball");
        if (!seen || grass) ++failures;
        const std::string png = dir + "/camera11_" + std::to_string(i) + ".png";
        if (!kvoGsDumpVram(png, fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512)) ++failures;
        std::printf("wrote %s\n", png.c_str());
    }
    scene.Unload();
    std::printf("%s\n", failures ? "camera FAILED" : "camera done");
    return failures ? 1 : 0;
}
