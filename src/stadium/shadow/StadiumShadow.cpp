/*
 * Draws a stadium mesh once from straight above into a small off-screen target and keeps the red
 * channel as a byte map of light, which game code then samples by world position. SetBounds builds
 * one world-to-map transform that both the drawing and the look-ups use, so the bounds must be set
 * before the map is rendered. PostFrame starts the drawing when it is pending, and Render fills
 * the buffer that ProjectIntoShadowMap reads. The scene node owns the map and queues the receiving
 * mesh for normal drawing. The shared s_Shadow record ties these together: it holds the layer from
 * Init and the latest node constructed.
 */
#include "stadium/shadow/StadiumShadow.h"
#include "stadium/scene/SceneReferences.h"

#include "foundation/References.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DmaStream.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/RenderLayer.h"
#include "render/frame/View.h"
#include "render/images/RenderTarget.h"
#include "render/images/VramImage.h"
#include "render/mesh/MeshDescription.h"
#include "render/scene/FogSettings.h"
#include "render/scene/RenderGraph.h"
#include "render/scene/Volume.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kPixelFormat = 2;  // PSMCT16

// The layer is owned here, created by Init and deleted by Teardown. The current node is only
// borrowed: its constructor registers it and its destructor withdraws it.
struct ShadowSystem {
    bool enabled = false;
    RenderGraph* layer = nullptr;
    void* initNode = nullptr;
    StadiumShadowNode* currentNode = nullptr;
} s_Shadow;

// The map's drawing into its target: the receiving cells through the
// shadow layer's "ShadowMapNode", opaque then translucent.
struct MapDraw {
    StadiumShadowMap* map;
    std::vector<RenderInstance*> instances;
};

// Runs while the target's list is being built. The instances queued here are deleted at the end of
// StadiumShadowMap::Render, so the graph must not hold on to them after this call. Without a layer
// nothing is queued or drawn.
void DrawMapCallback(void* user, RenderTarget&, DrawList& list, TextureList* textures) {
    auto* draw = static_cast<MapDraw*>(user);
    RenderGraph* graph = s_Shadow.layer;
    if (graph == nullptr) return;
    for (RenderInstance* i : draw->instances)
        if (auto* order = static_cast<RenderOrderNode*>(i->m_pOrderNode)) order->Queue(i);
    SelectOpaqueDrawState(list, nullptr);
    graph->DrawPass(draw->map->m_Camera, list, textures, 0);
    SelectTranslucentDrawState(list, nullptr);
    graph->DrawPass(draw->map->m_Camera, list, textures, 1);
    SelectOpaqueDrawState(list, nullptr);
    graph->Clear();
}

}  // namespace

// -------------------------------------------------------- StadiumShadowMap

StadiumShadowMap::StadiumShadowMap(MeshGroup* mesh) : m_pMesh(mesh) {
    // All texels start at 255, fully lit, so look-ups made before the map is drawn, or after a
    // failed drawing, return 1.0.
    m_Buffer.assign(static_cast<std::size_t>(kWidth) * kHeight, 255);
    m_pPlainShader = ShaderLibrary::FindShader("ShadowMap2D");
    m_pHiresShader = ShaderLibrary::FindShader("ShadowMap2DHiresTile");
}

StadiumShadowMap::~StadiumShadowMap() = default;

// Takes the union of the children's volumes in x and z; height plays no part. The limits start
// inverted, so a missing mesh or one without volumes fails the test below and collapses to a zero
// rectangle, inside which no point can lie.
void StadiumShadowMap::Prepare() {
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    if (m_pMesh != nullptr)
        for (const Mesh* child : m_pMesh->m_Children)
            for (const Volume* v : child ? child->m_Volumes : std::vector<Volume*>{}) {
                Vec4 a{}, b{};
                v->GetMinMaxPoints(a, b);
                lo[0] = std::min(lo[0], a.x), lo[1] = std::min(lo[1], a.z);
                hi[0] = std::max(hi[0], b.x), hi[1] = std::max(hi[1], b.z);
            }
    if (lo[0] >= hi[0] || lo[1] >= hi[1]) lo[0] = lo[1] = hi[0] = hi[1] = 0.0f;
    SetBounds(lo[0], lo[1], hi[0], hi[1]);
}

void StadiumShadowMap::SetBounds(float minX, float minZ, float maxX, float maxZ) {
    const float lo[2] = {minX, minZ}, hi[2] = {maxX, maxZ};
    m_BoundsMin = Vec4{lo[0], 0.0f, lo[1], 1.0f};
    m_BoundsMax = Vec4{hi[0], 0.0f, hi[1], 1.0f};
    // Straight down: x across the map, z down it, one texel a map pixel.
    const float cx = (lo[0] + hi[0]) / 2, cz = (lo[1] + hi[1]) / 2;
    // Texels per world unit on each axis. An empty side gives 0 instead of a division by zero.
    const float sx = hi[0] > lo[0] ? kWidth / (hi[0] - lo[0]) : 0.0f, sz = hi[1] > lo[1] ? kHeight / (hi[1] - lo[1]) : 0.0f;
    const float centre = Camera::kCentre / 16.0f;
    std::memset(&m_MapMatrix, 0, sizeof m_MapMatrix);
    m_MapMatrix.m[0][0] = sx;
    m_MapMatrix.m[2][1] = sz;
    // Moves the rectangle's middle to the drawing space's centre. With x from -50 to 50, sx is
    // kWidth / 100 and x = -50 lands at centre - kWidth / 2, the map's left edge.
    m_MapMatrix.m[3][0] = centre - sx * cx;
    m_MapMatrix.m[3][1] = centre - sz * cz;
    m_MapMatrix.m[3][3] = 1.0f;
    // The camera's lens: the same rectangle in the 12.4 drawing space at the
    // top of the Z range, and in clip space within the 2047-pixel window.
    m_Camera.m_FrameWidth = kWidth;
    m_Camera.m_FrameHeight = kHeight;
    m_Camera.m_Viewport[0] = m_Camera.m_Viewport[1] = 0;
    m_Camera.m_Viewport[2] = kWidth;
    m_Camera.m_Viewport[3] = kHeight;
    // The target sits one unit off in z so that the line of sight is not exactly vertical. The
    // hand-built matrices are assigned after UpdateMatrices so that they are the ones left in the
    // camera.
    m_Camera.LookAt(Vec4{cx, 100000.0f, cz, 1.0f}, Vec4{cx, 0.0f, cz + 1.0f, 1.0f});
    m_Camera.UpdateMatrices();
    Matrix44 screen{}, clip{}, view{};
    for (int i = 0; i < 4; ++i) {
        // 12.4 coordinates have four fraction bits, hence the factor 16.
        for (int j = 0; j < 4; ++j) screen.m[i][j] = 16.0f * m_MapMatrix.m[i][j];
        view.m[i][i] = 1.0f;
    }
    screen.m[3][2] = Camera::kDepthNearValue;
    // The loop also scaled this element to 16; it goes back to 1 so that w stays 1 and a divide by
    // w cannot cancel the scale.
    screen.m[3][3] = 1.0f;
    clip.m[0][0] = sx / 2047.0f;
    clip.m[2][1] = sz / 2047.0f;
    clip.m[3][0] = -sx * cx / 2047.0f;
    clip.m[3][1] = -sz * cz / 2047.0f;
    clip.m[3][3] = 1.0f;
    m_Camera.m_WorldToScreen = screen;
    m_Camera.m_WorldToClip = clip;
    m_Camera.m_View = view;
}

// Undoes the centre offset to give texel coordinates: the rectangle's middle maps to kWidth / 2,
// its left edge to 0. The upper clamp at kWidth - 1 and kHeight - 1 keeps truncated results valid
// as indices into m_Buffer.
void StadiumShadowMap::MapPoint(const Vec4& p, float* u, float* v) const {
    const float x = p.x * m_MapMatrix.m[0][0] + p.z * m_MapMatrix.m[2][0] + m_MapMatrix.m[3][0];
    const float y = p.x * m_MapMatrix.m[0][1] + p.z * m_MapMatrix.m[2][1] + m_MapMatrix.m[3][1];
    const float centre = Camera::kCentre / 16.0f;
    // Float error at the rectangle's edge can reach just below 0 too.
    *u = std::clamp(x + kWidth / 2.0f - centre, 0.0f, static_cast<float>(kWidth - 1));
    *v = std::clamp(y + kHeight / 2.0f - centre, 0.0f, static_cast<float>(kHeight - 1));
}

// Returns false, with m_Buffer untouched, when there is no mesh, too little packet memory or no
// place for the target. Otherwise it builds, sends and waits for its own DMA chain before reading
// the picture back.
bool StadiumShadowMap::Render() {
    // Only where the match is drawn: a run without drawing has no packets.
    if (DrawPacketHeapFree() < 0x10000 || m_pMesh == nullptr) return false;
    // 16-bit, without depth: the receivers lie flat and nothing hides them.
    RenderTarget target("_StadiumShadowMap", kHeight, kWidth, kPixelFormat, 0, false);
    // Video memory for the moment of the drawing and the read-back: above
    // the resident textures when there is room, else the colour buffer the
    // next frame is drawn into, which that frame clears whole before it is
    // ever shown.
    VramArena scratch = gTextureArena;
    target.PlaceInArena(scratch);
    View& view = View::m_instance;
    if (!target.IsPlaced() && view.IsDoubleBuffered()) {
        // The low nine bits of the frame register value are the buffer's base in 8192-byte pages;
        // the mask drops the other fields. Page 70, for example, starts at byte 573440.
        const std::uint32_t base = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF) * 8192u;
        VramArena next{base, base, base + 512u * 512u * 4u, base};
        target.PlaceInArena(next);
    }
    if (!target.IsPlaced()) return false;
    // White reads back as red 31, which becomes 255, so texels that no cell covers count as lit.
    target.SetClearColour(255, 255, 255, 0x80);
    MapDraw draw{this, {}};
    void* order = References::FindReference("ShadowMapNode", kOrderNodeReferenceType);
    for (Mesh* child : m_pMesh->m_Children)
        if (auto* rigid = dynamic_cast<RigidMesh*>(child); rigid && order)
            for (RenderNode* node : rigid->m_Nodes) draw.instances.push_back(new RenderInstance(this, order, node, nullptr));
    target.SetDrawCallback(&DrawMapCallback, &draw);
    // The cells draw with the map's own shader (no depth test).
    std::vector<std::pair<RenderNode*, Shader*>> shaders;
    if (auto* plain = static_cast<Shader*>(const_cast<void*>(m_pPlainShader)))
        for (RenderInstance* i : draw.instances) {
            // The render nodes belong to the mesh and are also used by the scene's own instances,
            // so each shader is remembered here and put back once the list has been built.
            shaders.emplace_back(i->m_pNode, i->m_pNode->m_pShader);
            i->m_pNode->m_pShader = plain;
        }
    DrawList list;
    list.BeginOnDrawHeap();
    list.AddCameraMatrices(m_Camera);
    list.SetupCamera(m_Camera);
    target.BeginDraw(list, nullptr, 1);
    std::uint8_t* chain = list.End();
    for (const auto& [node, shader] : shaders) node->m_pShader = shader;
    WaitForGraphicsDma();
    // The mask clears bits 28 to 30, which select CPU-side mirrors of memory and are not part of a
    // DMA address: 0x20123450 becomes 0x00123450. The wait after it must finish before the
    // read-back.
    if (chain != nullptr) SendChainOnVif1(DmaChainStart(chain) & 0x8FFFFFFFu);
    WaitForGraphicsDma();
    for (RenderInstance* i : draw.instances) delete i;
    // Read back and reduced to a byte a texel: the red of each 16-bit pixel
    // (five bits) widened to eight.
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kWidth) * kHeight, 0xFFFF);
    target.m_pLayer->ReadBack(pixels.data(), static_cast<std::uint32_t>(pixels.size() * 2));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const unsigned red = pixels[i] & 0x1F;
        // Repeating the top bits at the bottom spans the full range: 31 gives 255 rather than 248,
        // 16 gives 132 and 0 stays 0.
        m_Buffer[i] = static_cast<std::uint8_t>(red << 3 | red >> 2);
    }
    ++m_Renders;
    return true;
}

void StadiumShadowMap::PostFrame() {
    if (!m_Pending) return;
    // Drawn once: never again in this match. A run that draws nothing
    // leaves the pitch lit.
    m_Pending = false;
    if (!Render()) kvoPrintf("stadium shadow: the map was not drawn; the pitch is lit throughout\n");
}

// ------------------------------------------------------- StadiumShadowNode

StadiumShadowNode::StadiumShadowNode(const XmlNode* element) {
    auto* mesh = static_cast<MeshGroup*>(References::FindReference(ResourcesOf(element), kMeshObjectMesh));
    void* order = References::ResolveReference("StadiumShadowNode", kOrderNodeReferenceType);
    // The first mesh of the entity receives the shadow.
    if (mesh != nullptr && order != nullptr)
        for (Mesh* child : mesh->m_Children)
            if (auto* rigid = dynamic_cast<RigidMesh*>(child)) {
                // Only the first rigid child gets instances here, whereas the map's drawing goes
                // through all rigid children.
                for (RenderNode* node : rigid->m_Nodes)
                    AddRenderInstance(m_Instances, new RenderInstance(this, order, node, nullptr));
                break;
            }
    RefreshRenderInstances();
    m_pMap = new StadiumShadowMap(mesh);
    s_Shadow.currentNode = this;
}

StadiumShadowNode::~StadiumShadowNode() {
    for (RenderInstance* i : m_Instances.m_Instances) delete i;
    delete m_pMap;
    // A newer node may already have registered itself; the test keeps an older node's destruction
    // from removing it.
    if (s_Shadow.currentNode == this) s_Shadow.currentNode = nullptr;
}

void StadiumShadowNode::Render() {
    for (RenderInstance* i : m_Instances.m_Instances)
        if (auto* order = static_cast<RenderOrderNode*>(i->m_pOrderNode)) order->Queue(i);
}

// The leading :: selects the free function; unqualified, the name would find this member, which
// takes no argument.
void StadiumShadowNode::RefreshRenderInstances() { ::RefreshRenderInstances(m_Instances); }

SceneNode* MakeStadiumShadowNode(const XmlNode* element) { return new StadiumShadowNode(element); }

// ------------------------------------------------------------ the system

namespace StadiumShadow {

// Tearing down first lets Init be called again without leaking the previous layer.
void Init(const char* fileName, const char* directory) {
    Teardown();
    s_Shadow.enabled = true;
    s_Shadow.layer = new RenderGraph(fileName, directory, 0);
    s_Shadow.initNode = References::ResolveReference("InitShadowMapNode", kOrderNodeReferenceType);
}

void Teardown() {
    s_Shadow.enabled = false;
    s_Shadow.initNode = nullptr;
    delete s_Shadow.layer;
    s_Shadow.layer = nullptr;
}

bool Enabled() { return s_Shadow.enabled; }
StadiumShadowNode* CurrentNode() { return s_Shadow.currentNode; }
// The map belongs to the node, so the pointer is valid only as long as that node lives.
StadiumShadowMap* CurrentMap() { return s_Shadow.currentNode ? s_Shadow.currentNode->m_pMap : nullptr; }
RenderGraph* Layer() { return s_Shadow.layer; }

// Returns light from 0 (dark) to 1 (lit), ignoring the point's height. No map, or a point on or
// outside the bounds, counts as lit. The negated test also sends NaN coordinates down that path,
// before they could become an index.
float ProjectIntoShadowMap(const StadiumShadowMap* map, const Vec4& p, bool filtered) {
    if (map == nullptr || map->m_Buffer.empty()) return 1.0f;
    if (!(p.x > map->m_BoundsMin.x && p.x < map->m_BoundsMax.x && p.z > map->m_BoundsMin.z && p.z < map->m_BoundsMax.z))
        return 1.0f;
    float u = 0.0f, v = 0.0f;
    map->MapPoint(p, &u, &v);
    constexpr int w = StadiumShadowMap::kWidth, h = StadiumShadowMap::kHeight;
    const std::uint8_t* b = map->m_Buffer.data();
    if (!filtered) return b[static_cast<int>(v) * w + static_cast<int>(u)] / 255.0f;
    // Texel centres lie at half positions, so half a texel is taken off before blending. For u =
    // 10.25, fu is 9.75: texel 9 weighs 0.25 and texel 10 weighs 0.75.
    const float fu = std::max(u - 0.5f, 0.0f), fv = std::max(v - 0.5f, 0.0f);
    const int iu = static_cast<int>(fu), iv = static_cast<int>(fv);
    const float du = fu - static_cast<float>(iu), dv = fv - static_cast<float>(iv);
    const int iu1 = std::min(iu + 1, w - 1), iv1 = std::min(iv + 1, h - 1);
    const float top = b[iv * w + iu] * (1.0f - du) + b[iv * w + iu1] * du;
    const float bottom = b[iv1 * w + iu] * (1.0f - du) + b[iv1 * w + iu1] * du;
    return (top * (1.0f - dv) + bottom * dv) / 255.0f;
}

float LightAt(const Vec4& point, bool filtered) { return ProjectIntoShadowMap(CurrentMap(), point, filtered); }

}  // namespace StadiumShadow
