/*
 * Builds the stadium's parts and its ground from scene elements and puts their render instances on
 * order nodes. The constructors look meshes and order nodes up by name and fill instance lists, so
 * both must be registered before a node is made; Render then just queues the lists. A part tests
 * weather, camera and part set anew at every Render, while the ground settles its rain layers
 * once, when it is made. The two ground render kinds either rewrite vertex colours in the packets
 * or switch shaders with the weather, and can be built once RegisterStadiumStructure has run.
 */
#include "stadium/structure/StadiumStructure.h"
#include "stadium/scene/SceneReferences.h"

#include "foundation/References.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "gamedata/MatchData.h"
#include "render/PresentationRandom.h"
#include "render/effects/Weather.h"
#include "render/images/Texture.h"
#include "render/mesh/MeshDescription.h"
#include "render/scene/RenderGraph.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderPass.h"
#include "render/frame/DrawList.h"
#include "render/frame/DmaStream.h"
#include "stadium/pitch/PitchSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kStructureRain = 2, kStructureSnow = 3;
constexpr int kDmaTagCall = 5;

StadiumViewHooks s_Hooks;
// Pointers that are not owned: a part adds itself as the last step of its constructor and removes
// itself in its destructor.
std::vector<StadiumNode*> s_Parts;

int ResolvedWeather() { return gMatchData.m_Settings.m_Weather.m_Resolved; }

// The instances of every render node of the named entity on an order node.
void AddEntityInstances(RenderInstanceList& list, void* owner, const char* entityName, void* orderNode,
                        const DrawContext* context) {
    // A missing entity or order node leaves the list untouched, which is how an absent layer ends
    // up empty. Children that are not a RigidMesh are passed over. The instances are allocated
    // here, and whoever holds the list has to delete them.
    auto* entity = entityName ? static_cast<MeshGroup*>(References::FindReference(entityName, kMeshObjectMesh)) : nullptr;
    if (entity == nullptr || orderNode == nullptr) return;
    for (Mesh* child : entity->m_Children)
        if (auto* rigid = dynamic_cast<RigidMesh*>(child))
            for (RenderNode* node : rigid->m_Nodes)
                AddRenderInstance(list, new RenderInstance(owner, orderNode, node, context));
}

void QueueAll(const RenderInstanceList& list) {
    // An instance carries its own order node, so nothing ties a list to a single one; an instance
    // without a node is skipped.
    for (RenderInstance* i : list.m_Instances)
        if (auto* order = static_cast<RenderOrderNode*>(i->m_pOrderNode)) order->Queue(i);
}

void DeleteAll(RenderInstanceList& list) {
    for (RenderInstance* i : list.m_Instances) delete i;
    // Cleared because the pointers now dangle; the giant screen refills the same list straight
    // after.
    list.m_Instances.clear();
}

// Walks the unpack records of [packets, packets + bytes), calling
// visit(command, count, data) for each; stops at the end and at a format of
// no size.
template <class Visit>
void ForEachRecord(std::uint8_t* packets, std::uint32_t bytes, Visit visit) {
    std::uint8_t* p = packets;
    std::uint8_t* const end = packets + bytes;
    while (packets != nullptr && end - p >= 4) {
        std::uint32_t word;
        std::memcpy(&word, p, 4);
        // The command is the top byte of the header word and the element count the byte below it:
        // 0x6E0C0000 gives command 0x6E and count 12.
        const std::uint32_t cmd = word >> 24, num = word >> 16 & 0xFF;
        if (UnpackElementBytes(cmd) == 0) break;
        const std::uint32_t record = UnpackRecordBytes(word);
        // The record size includes the 4-byte header, as the step at the end of the loop relies
        // on. A record longer than what is left ends the walk, so visit is not handed data that
        // runs past the end.
        if (static_cast<std::uint32_t>(end - p) < record) break;
        visit(cmd, num, p + 4);
        p += record;
    }
}

// Kind 13: the ground's colours shaded by depth, once.
class GroundShadedNode : public RenderNode {
public:
    GroundShadedNode(const XmlNode* subMesh, const char* owner, SubMeshData* data, ColourSet* colours,
                     const char* shaderName)
        : RenderNode(subMesh, owner, data, 0, colours, shaderName) {
        // Needs the base constructor to have set the packets up. Shading the same packets again
        // would give the same colours, since the result depends on the height and on two low bits
        // that are kept.
        if (IsValid()) ShadeGroundColours(m_pPackets, m_pSubMesh->m_Bytes);
    }
};

// Kind 14: drawn with "GroundForceOpaque" but in rain, where its own
// (translucent) shader lets the reflection through.
class GroundOpaqueNode : public RenderNode {
public:
    GroundOpaqueNode(const XmlNode* subMesh, const char* owner, SubMeshData* data, ColourSet* colours,
                     const char* shaderName)
        : RenderNode(subMesh, owner, data, 0, colours, shaderName), m_pOpaque(ShaderLibrary::FindShader("GroundForceOpaque")) {}
    // Both answers use the same test as Draw, so the node is classed as the surface it will really
    // be drawn as, and changes class with the weather.
    bool IsOpaque() const override { return UsesOwnShader() ? RenderNode::IsOpaque() : true; }
    bool IsSemiTransparent() const override { return UsesOwnShader() ? RenderNode::IsSemiTransparent() : false; }
    void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) override {
        if (m_pChain == nullptr) return;
        AddTransformUpload(camera, list, context);
        Shader* shader = UsesOwnShader() ? m_pShader : m_pOpaque;
        shader->FirstStage();
        ShaderPass* pass = shader->FirstStagePass();
        if (pass == nullptr) return;
        pass->AddGsStateWithFrameMask(list);
        if (pass->m_pTexture != nullptr) pass->m_pTexture->Draw(list, textures);
        // The geometry is not copied: a DMA call tag jumps into the prebuilt chain and comes back
        // to this list. State and texture must therefore be in the list before it, and the chain
        // must stay in memory until the list has been sent.
        list.AppendTag(kDmaTagCall, 0, DmaAddressOf(m_pChain), kVifNop, kVifNop);
        pass->AddGsStateWithTestAndZBuffer(list);
        if (!shader->m_Stages.empty() && shader->m_Stages[0]->m_pRestorePass != nullptr)
            shader->m_Stages[0]->m_pRestorePass->AddGsStateRef(list);
    }
    bool UsesOwnShader() const {
        // Falling back to the own shader when the opaque one is missing or has no pass is what
        // lets Draw use m_pOpaque without a null test.
        return ResolvedWeather() == kStructureRain || m_pOpaque == nullptr || m_pOpaque->FirstStagePass() == nullptr;
    }

    Shader* m_pOpaque;
};

// A constructor's address cannot be taken, so this gives the registry a plain function for each
// node class.
template <class Node>
RenderNode* MakeStructureNode(const XmlNode* subMesh, const char* owner, SubMeshData* data, ColourSet* colours,
                              const char* shaderName) {
    return new Node(subMesh, owner, data, colours, shaderName);
}

}  // namespace

void SetStadiumViewHooks(const StadiumViewHooks& hooks) { s_Hooks = hooks; }
int StadiumCameraOverhead() { return s_Hooks.overhead ? s_Hooks.overhead() : 0; }
int StadiumSelectedPartSet() { return s_Hooks.partSet ? s_Hooks.partSet() : 0; }

// ------------------------------------------------------------ StadiumNode

StadiumNode::StadiumNode(const XmlNode* element) : MeshSceneNode("StadiumNode", ResourcesOf(element), false) {
    m_Glow = element && element->SelectSingleNode("glow") != nullptr;
    struct Marker {
        const char* name;
        int roofKind, set;
    };
    // Searched from the top, and the first marker found decides: an element with both
    // "STADIUM_ROOF" and "TUNNEL" becomes a fixed roof of set 0. With no marker both values stay
    // 0, an ordinary part of the normal stadium.
    static const Marker kMarkers[] = {
        {"STADIUM_ROOF", 1, 0}, {"STADIUM_OPEN_ROOF", 2, 0}, {"STADIUM_ROOF_OVERCAST", 3, 0},
        {"TUNNEL", 0, 1},       {"HIGH_DETAIL_CROWD", 0, 2}, {"STADIUM_SCREEN", 4, 0},
    };
    for (const Marker& m : kMarkers)
        if (element && element->SelectSingleNode(m.name) != nullptr) {
            m_RoofKind = m.roofKind;
            m_Set = m.set;
            // Either roof keeps the rain and the snow off for the whole match.
            if (m.roofKind == 2 || m.roofKind == 3) gStadiumNoWeather = true;
            break;
        }
    // The base constructor has already filled m_Instances, so they are deleted and made again on
    // the screen's order node. The same render nodes then get a second set of instances on the
    // special node.
    if (m_RoofKind == 4) {
        // A giant screen draws through its own node and the special one.
        DeleteAll(m_Instances);
        m_pOrderNode = References::ResolveReference("StadiumScreenNode", kOrderNodeReferenceType);
        m_pScreenNode = References::ResolveReference("SpecialStadiumScreenNode", kOrderNodeReferenceType);
        AddEntityInstances(m_Instances, this, ResourcesOf(element), m_pOrderNode, nullptr);
        AddEntityInstances(m_ScreenInstances, this, ResourcesOf(element), m_pScreenNode, nullptr);
    }
    // Inside a constructor this call reaches StadiumNode's own version, which covers both lists.
    RefreshRenderInstances();
    s_Parts.push_back(this);
}

StadiumNode::~StadiumNode() {
    // m_Instances is a member of the base class, so just the second list is freed here.
    DeleteAll(m_ScreenInstances);
    s_Parts.erase(std::remove(s_Parts.begin(), s_Parts.end(), this), s_Parts.end());
}

const std::vector<StadiumNode*>& StadiumParts() { return s_Parts; }

bool StadiumNode::ShownNow() const {
    return Shown(m_Set, m_RoofKind, m_Glow, ResolvedWeather(), StadiumCameraOverhead() != 0, StadiumSelectedPartSet());
}

bool StadiumNode::Shown(int set, int roofKind, bool glow, int weather, bool overhead, int selectedSet) {
    // The selected set must match exactly, so choosing the tunnel (1) hides the whole normal
    // stadium (0). For set 0 in snow with a camera that is not overhead, kind 3 shows and kind 2
    // does not; an overhead camera hides both. Glow parts are refused whatever the rest says.
    if (glow || set != selectedSet) return false;
    const bool wet = weather == kStructureRain || weather == kStructureSnow;
    switch (roofKind) {
    case 1:
    case 4: return !overhead;
    case 2: return !overhead && !wet;
    case 3: return !overhead && wet;
    default: return true;
    }
}

void StadiumNode::Render() {
    if (!ShownNow()) return;
    QueueAll(m_Instances);
    QueueAll(m_ScreenInstances);
}

void StadiumNode::RefreshRenderInstances() {
    ::RefreshRenderInstances(m_Instances);
    ::RefreshRenderInstances(m_ScreenInstances);
}

// ---------------------------------------------------------- StadiumGround

StadiumGround::StadiumGround(const XmlNode* element) {
    // Read once: rain that sets in later adds no layers, so the weather must be resolved before
    // the ground is made.
    const bool rain = ResolvedWeather() == kStructureRain;
    auto fill = [&](Layer& layer, const char* entity, const char* node) {
        layer.orderNode = References::ResolveReference(node, kOrderNodeReferenceType);
        AddEntityInstances(layer.instances, this, entity, layer.orderNode, nullptr);
        ::RefreshRenderInstances(layer.instances);
    };
    if (rain) fill(m_Reflection, "STADIUM_GROUND_REF", "GroundReflectionNode");
    // The element names the main ground's mesh; the other layers look for fixed names.
    fill(m_Ground, ResourcesOf(element), "GroundNode");
    if (rain) fill(m_Dry, "STADIUM_GROUND_DRY", "GroundDryNode");
    fill(m_Detail, "STADIUM_GROUND_DETAIL", "GroundDetailNode");
}

StadiumGround::~StadiumGround() {
    for (Layer* l : {&m_Reflection, &m_Ground, &m_Dry, &m_Detail}) DeleteAll(l->instances);
}

void StadiumGround::Render() {
    for (Layer* l : {&m_Reflection, &m_Ground, &m_Dry, &m_Detail}) QueueAll(l->instances);
}

void StadiumGround::RefreshRenderInstances() {
    for (Layer* l : {&m_Reflection, &m_Ground, &m_Dry, &m_Detail}) ::RefreshRenderInstances(l->instances);
}

// ---------------------------------------------------------- colour rewrites

void RewriteMarkingsColours(std::uint8_t* packets, std::uint32_t bytes) {
    ForEachPacketColour(packets, bytes, [](std::uint8_t* c) {
        std::uint32_t v;
        std::memcpy(&v, c, 4);
        // The mask keeps bit 0 of the second and third bytes and the rest becomes 0x80. The bytes
        // FF 33 40 10 turn into 80 81 80 80: 0x33 has its low bit set, 0x40 has not.
        v = (v & 0x00010100u) | 0x80808080u;
        std::memcpy(c, &v, 4);
    });
}

int GroundShade(float y) {
    constexpr float a = 0.4f, d = 1.0f, base = 0.92f;
    const float t = std::fabs(y) * 0.01f + 0.001f;
    float h = base > 0.0f ? t / base : 1.0f;
    h = std::min(h, 1.0f);
    // Works out as 76.8 x (1 - h), cut to a whole number: y = 0 gives 76, y = 46 or -46 gives 38,
    // and from about 92 units on it is 0. The limit on h keeps the result from going negative, so
    // it fits a byte.
    return static_cast<int>(((1.0f - a) + ((1.0f - d) - (1.0f - a)) * h) * 128.0f);
}

void ShadeGroundColours(std::uint8_t* packets, std::uint32_t bytes) {
    // A colour record and a position record make a batch's pair, in either
    // order; each pair is shaded vertex by vertex.
    std::uint8_t* colours = nullptr;
    std::uint8_t* positions = nullptr;
    std::uint32_t colourCount = 0, positionCount = 0;
    ForEachRecord(packets, bytes, [&](std::uint32_t cmd, std::uint32_t num, std::uint8_t* data) {
        // The mask drops the command's interrupt and write-mask bits, so those variants match too.
        // 0x6E is four 8-bit values a vertex, hence the step of 4 below; 0x69 is three 16-bit
        // values, hence the step of 6, with y at offset 2.
        if ((cmd & 0x6F) == 0x6E) colours = data, colourCount = num;
        if ((cmd & 0x6F) == 0x69) positions = data, positionCount = num;
        if (colours == nullptr || positions == nullptr) return;
        // Records of unequal length are shaded as far as both have vertices.
        const std::uint32_t n = std::min(colourCount, positionCount);
        // Each vertex moves the shared presentation generator on by one, so dropping the draw
        // would shift the numbers that its later users get.
        for (std::uint32_t i = 0; i < n; ++i) {
            std::int16_t y;
            std::memcpy(&y, positions + i * 6 + 2, 2);
            // One draw per vertex, of no weight in the demo's constants.
            const float g = 0.92f + static_cast<float>(PresentationRandom::IntFastRand(1000)) / 1000.0f * 0.0f;
            (void)g;
            const auto v = static_cast<std::uint8_t>(GroundShade(static_cast<float>(y)));
            std::uint8_t* c = colours + i * 4;
            c[0] = v;
            c[1] = static_cast<std::uint8_t>((v & 0xFE) | (c[1] & 1));
            c[2] = static_cast<std::uint8_t>((v & 0xFE) | (c[2] & 1));
        }
        // Forgets both halves, so the next batch is not paired with this one's data. Until then a
        // lone record waits for its partner, and a second one of the same sort replaces it.
        colours = positions = nullptr;
    });
}

void RegisterStadiumStructure() {
    RegisterRenderNodeConstructor(13, &MakeStructureNode<GroundShadedNode>);
    RegisterRenderNodeConstructor(14, &MakeStructureNode<GroundOpaqueNode>);
}
