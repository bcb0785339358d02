// The camera files' readers: each input is a ".cml" image whose
// "ManualInput" elements are read as camera input definitions and whose
// "Camera" elements become named cameras with their rigs; every camera is
// then cut to, evaluated over a moving subject and asked for its shots.
#include "foundation/PadDevice.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "presentation/GameCamera.h"
#include "presentation/camera/ActiveCameraState.h"
#include "presentation/camera/CameraBehaviourSet.h"
#include "presentation/camera/CameraInput.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

volatile float g_Sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return 0;
    const XmlNode* root = doc.RootNode();
    if (root == nullptr) return 0;
    CameraInputs::LoadFrom(root);
    PadDevice pad(16);
    pad.m_Type = PAD_TYPE_PRESSURE;
    pad.m_Buttons = pad.m_Pressed = static_cast<std::uint16_t>(size * 2654435761u);
    for (std::uint32_t i = 0; i < pad.m_ChannelCount; ++i) pad.m_pChannels[i] = float(i % 3) - 1.0f;
    for (int i = 0; i < CameraInputs::Count(); ++i) CameraInputs::At(i)->UpdateFrom(&pad);
    CameraBehaviourSet behaviours(nullptr, nullptr);
    ActiveCameraState subject;
    std::vector<std::unique_ptr<GameCamera>> cameras;
    for (const XmlNode* n = root->FirstChild(); n != nullptr && cameras.size() < 64; n = n->NextSibling())
        if (std::strcmp(n->NodeName(), "Camera") == 0) cameras.emplace_back(new GameCamera(CameraFrame{}, n, "fuzz"));
    for (auto& camera : cameras) {
        subject.SetTargetPoint(Vec4{1000.0f, 100.0f, -500.0f, 1.0f});
        camera->Activate();
        for (int frame = 0; frame < 4; ++frame) {
            subject.SetTargetPoint(Vec4{1000.0f - frame * 300.0f, 100.0f, 200.0f * frame, 1.0f});
            camera->Evaluate();
        }
        if (camera->rig != nullptr) {
            ShotList shots;
            camera->rig->EnumerateShots(CameraTargetInfo{}, shots);
            g_Sink = g_Sink + float(shots.count);
        }
        g_Sink = g_Sink + camera->camera.m_FocalLength + camera->camera.m_WorldToScreen.m[0][0];
    }
    CameraInputs::Free();
    return 0;
}
