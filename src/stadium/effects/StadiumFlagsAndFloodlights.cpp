#include "stadium/effects/StadiumFlagsAndFloodlights.h"

#include "foundation/MemPool.h"
#include "foundation/References.h"
#include "render/PresentationRandom.h"
#include "render/effects/LensFlare.h"
#include "render/effects/Weather.h"
#include "render/mesh/MeshDescription.h"
#include "render/nodes/ClothGrid.h"
#include "render/scene/RenderGraph.h"
#include "stadium/props/PitchsideProps.h"
#include "stadium/scene/SceneReferences.h"

#include <cmath>
#include <cstring>

StadiumFlagsAndFloodlights* StadiumFlagsAndFloodlights::ms_pCurrent = nullptr;

namespace {

const Locator* FindLocator(const char* name) {
    return static_cast<const Locator*>(References::FindReference(name, kMeshObjectLocator));
}

// A flag's cloth is 4 x 4 nodes, 22 units a side at size factor 1.
constexpr int kFlagNodes = 4;
constexpr float kFlagSide = 22.0f;

}  // namespace

StadiumFlagsAndFloodlights::StadiumFlagsAndFloodlights(bool network) {
    m_Flags = 0;
    ms_pCurrent = this;
    m_pStadiumNode = References::ResolveReference("StadiumNode", kOrderNodeReferenceType);
    CreateFloodlights();
    if (!network) CreateRoofFlags();
    ::RefreshRenderInstances(m_Instances);
}

StadiumFlagsAndFloodlights::~StadiumFlagsAndFloodlights() {
    if (ms_pCurrent == this) ms_pCurrent = nullptr;
    for (RenderInstance* i : m_Instances.m_Instances) delete i;
    for (ClothRenderNode* n : m_FlagNodes) delete n;
    for (ClothGrid* c : m_Cloths) delete c;
    for (Matrix44* m : m_Matrices) Free(m);
    // The flares belong to the lens-flare system.
}

int MakeFloodlightFlares(std::vector<LensFlare*>* out) {
    const Locator* lights = FindLocator("STADIUM_FLOODLIGHT");
    if (lights == nullptr) return 0;
    int made = 0;
    for (std::size_t i = 0; i + 1 < lights->m_Points.size(); i += 2)
        if (LensFlare* flare = LensFlare::Create(lights->m_Points[i], -1)) {
            if (out != nullptr) out->push_back(flare);
            ++made;
        }
    return made;
}

void StadiumFlagsAndFloodlights::CreateFloodlights() { MakeFloodlightFlares(&m_Flares); }

void StadiumFlagsAndFloodlights::CreateRoofFlags() {
    const Locator* flags = FindLocator("ROOF_FLAGS");
    if (flags == nullptr) return;
    for (std::size_t i = 0; i + 1 < flags->m_Points.size(); i += 2) {
        const Vec4& at = flags->m_Points[i];
        const Vec4& more = flags->m_Points[i + 1];
        const float size = more.y > 0.0f ? more.y : 1.0f;
        auto* matrix = static_cast<Matrix44*>(MemAlign(64, sizeof(Matrix44)));
        if (matrix == nullptr) break;
        std::memset(matrix, 0, sizeof(Matrix44));
        // Turned a quarter about the upright so that the cloth's width runs
        // along x, facing the pitch from the far roof.
        matrix->m[0][2] = -1.0f;
        matrix->m[1][1] = 1.0f;
        matrix->m[2][0] = 1.0f;
        matrix->m[3][3] = 1.0f;
        // The cloth hangs from its top edge.
        matrix->m[3][0] = at.x;
        matrix->m[3][1] = at.y;
        matrix->m[3][2] = at.z + kFlagSide * 3.0f * 0.5f * size;
        // The last flag's brightness colours the cloths.
        const float b = std::fmin(std::fmax(more.x, 0.0f), 1.0f);
        m_Grey = static_cast<std::uint8_t>(b * 255.0f);
        const std::uint8_t grey[4] = {m_Grey, m_Grey, m_Grey, 0x80};
        ClothGrid::SetColourOverride(grey);
        m_ColourOverride = true;
        const float spacing = kFlagSide * size / static_cast<float>(kFlagNodes - 1);
        auto* cloth = new ClothGridNode("kob_wavingflag.pim", "\\resources\\General_Textures\\", kFlagNodes, kFlagNodes,
                                        nullptr, nullptr, spacing, spacing);
        cloth->LoadPhysicsParameters("StadiumFlagPhysics.xml");
        for (int c = 0; c < kFlagNodes; ++c) cloth->PinVertex(c, 0);
        cloth->SetAttachMatrix(matrix);
        const Matrix44 copy = *matrix;
        cloth->SettleVertices(copy);
        cloth->m_bActive = 1;
        m_Cloths.push_back(cloth);
        m_Matrices.push_back(matrix);
        m_Wind.push_back(Vec4{0.0f, 0.0f, 0.0f, 0.0f});
        auto* node = new ClothRenderNode(cloth);
        m_FlagNodes.push_back(node);
        if (m_pStadiumNode != nullptr) AddRenderInstance(m_Instances, new RenderInstance(this, m_pStadiumNode, node, nullptr));
    }
}

int StadiumFlagsAndFloodlights::Cull(DrawList&, const Camera&) {
    // The cloths are stepped with every registered cloth; the flares draw
    // with the particles.
    return m_Instances.m_Instances.empty() ? 0 : 2;
}

void StadiumFlagsAndFloodlights::Render() {
    auto* order = static_cast<RenderOrderNode*>(m_pStadiumNode);
    if (order == nullptr) return;
    for (RenderInstance* i : m_Instances.m_Instances) order->Queue(i);
}

void StadiumFlagsAndFloodlights::RefreshRenderInstances() {
    if (!m_Instances.m_Instances.empty()) ::RefreshRenderInstances(m_Instances);
}

void StadiumFlagsAndFloodlights::UpdateWind(bool overheadCamera) {
    if (overheadCamera || m_Cloths.empty()) return;
    const Vec4& w = Weather::Wind();
    const float length = std::sqrt(w.x * w.x + w.z * w.z);
    // The weather's wind is up to 50 units either way in x and z: its
    // strength is that length over 50.
    const float strength = length / 50.0f;
    for (std::size_t i = 0; i < m_Cloths.size(); ++i) {
        float j = static_cast<float>(PresentationRandom::IntFastRand(2)) * 0.3f;
        if (j != 0.0f && PresentationRandom::IntFastRand(2) == 0) j = -j;
        const float scale = length > 0.0f ? (strength + j) / length : 0.0f;
        m_Wind[i] = Vec4{w.x * scale, 0.0f, w.z * scale, 0.0f};
        ClothGrid* cloth = m_Cloths[i];
        // As a force on every node of the cloth, a little above gravity's
        // pull at full strength.
        const float step = 9.81f * 0.02f * 0.02f * 1.5f * (cloth->m_vNodeMass.x != 0.0f ? cloth->m_vNodeMass.x : 1.0f);
        cloth->SetForceStep(m_Wind[i].x * step, m_Wind[i].z * step);
    }
}
