// The goal nets' disc data: each input is read as a ".cml" image (the node
// file over a small mesh, with the root's STRING children; the net physics
// file; the assistants' flag offsets) and, whole, as a ".net" rest shape of
// the cloth built; the cloth is then struck and stepped.
#include "foundation/XmlDocument.h"
#include "stadium/nets/GoalNet.h"
#include "stadium/props/PitchsideProps.h"

#include <cstdint>
#include <vector>

namespace {
volatile float g_Sink;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int16_t vertices[16][3];
    std::int16_t* positions[16];
    bool fixed[16];
    for (int i = 0; i < 16; ++i) {
        vertices[i][0] = static_cast<std::int16_t>(5100 + 10 * (i % 4));
        vertices[i][1] = static_cast<std::int16_t>(30 * (i / 4));
        vertices[i][2] = static_cast<std::int16_t>(30 * (i % 4) - 45);
        positions[i] = vertices[i];
        fixed[i] = i < 4;
    }
    std::vector<std::uint8_t> image(data, data + size);
    XmlDocument doc;
    const bool xml = doc.Attach(image.data(), image.size());
    GoalNetCloth* cloth = BuildGoalNetCloth(xml ? doc.RootNode() : nullptr, xml ? doc.RootNode() : nullptr, positions,
                                            fixed, 16, 5000.0f, -1.0f, 5000.0f);
    if (cloth == nullptr) {
        cloth = new GoalNetCloth(5000.0f, -1.0f, 5000.0f);
        for (int i = 0; i < 16; ++i)
            cloth->AddNode({float(vertices[i][0]), float(vertices[i][1]), float(vertices[i][2]), fixed[i] ? 1.0f : 0.0f});
    }
    cloth->LoadRestShape(data, size);
    NetPhysics physics;
    if (xml) ReadNetPhysics(doc.RootNode(), 1, physics);
    GetNetPhysics() = NetPhysics{};
    GetNetPhysics().kappa = 100.0f;
    GetNetPhysics().lambda = 0.9f;
    GoalNetCloth::Contact contact;
    cloth->BallContact({5060.0f, 40.0f, 0.0f, 1.0f}, {80.0f, 0.0f, 0.0f, 0.0f}, &contact);
    for (int s = 0; s < 4; ++s) cloth->Step({0.0f, 1e6f, 0.0f, 1.0f});
    std::vector<std::int8_t> state(cloth->StateBytes());
    cloth->SaveState(state.data());
    cloth->Interpolate(state.data(), state.data(), 0.5f);
    cloth->WriteMesh();
    g_Sink = g_Sink + cloth->LargestDisplacement() + physics.kappa;
    delete cloth;
    if (xml) {
        LinesmanFlag flag("linesman_flag_1");
        flag.LoadDefaults(doc.RootNode());
        g_Sink = g_Sink + flag.m_World.m[3][1];
    }
    return 0;
}
