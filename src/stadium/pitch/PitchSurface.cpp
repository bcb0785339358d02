/*
 * Picks the pitch's mowing layers, wear picture and markings for a match, loads them, and draws
 * the wear at a strength that follows the match clock. The choice lives in gPitchSelection: the
 * loader fills it and loads the meshes it names, and the wear node later finds its mesh by the
 * same name, so loading has to come before that node is constructed. While drawing, the node's
 * level travels in a tagged PitchWearParams to the render node, which rescales the patch alphas.
 */
#include "stadium/pitch/PitchSurface.h"
#include "stadium/scene/SceneReferences.h"

#include "foundation/References.h"
#include "gamedata/MatchData.h"
#include "gamedata/Stadiums.h"
#include "match/MatchQuery.h"
#include "platform/kernel/Kernel.h"
#include "render/PresentationRandom.h"
#include "render/mesh/MeshDescription.h"
#include "render/scene/RenderGraph.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

PitchSelection gPitchSelection;

namespace {

constexpr int kPitchRain = 2, kPitchSnow = 3;

// The row is the pattern number from PitchPatternNumber; a null slot means no layer, and the
// loader skips it.
const char* const kPatternLayers[5][3] = {
    {"PITCH_STRIPES_VERT", "PITCH_STRIPES_HORIZ", nullptr},
    {"PITCH_STRIPES_DIAG_NXNZ", "PITCH_STRIPES_DIAG_PXNZ", nullptr},
    {"PITCH_STRIPES_VERT", "PITCH_STRIPES_HORIZ", "PITCH_STRIPES_CIRCULAR"},
    {"PITCH_STRIPES_VERT", nullptr, nullptr},
    {"PITCH_STRIPES_HORIZ", nullptr, nullptr},
};

// The mowing pattern's layer: every colour's alpha its brightness, so that
// light bands show more than dark ones.
class GrassPatternRenderNode : public RenderNode {
public:
    GrassPatternRenderNode(const XmlNode* subMesh, const char* owner, SubMeshData* data, ColourSet* colours,
                           const char* shaderName)
        : RenderNode(subMesh, owner, data, 0, colours, shaderName) {
        if (!IsValid()) return;
        // Done once, at construction, by overwriting the alpha in place: a colour of 200, 180, 40
        // gets alpha 420 / 3 = 140.
        ForEachPacketColour(m_pPackets, m_pSubMesh->m_Bytes, [](std::uint8_t* c) {
            c[3] = static_cast<std::uint8_t>((c[0] + c[1] + c[2]) / 3);
        });
    }
};

// A wear patch: the authored alphas kept, each draw scaled by the level.
class PitchWearRenderNode : public RenderNode {
public:
    PitchWearRenderNode(const XmlNode* subMesh, const char* owner, SubMeshData* data, ColourSet* colours,
                        const char* shaderName)
        : RenderNode(subMesh, owner, data, 0, colours, shaderName) {
        if (!IsValid()) return;
        // Alphas are stored in walk order, and Draw relies on walking the same packets in the same
        // order to match them up again.
        ForEachPacketColour(m_pPackets, m_pSubMesh->m_Bytes, [this](std::uint8_t* c) { m_Alphas.push_back(c[3]); });
    }
    void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) override {
        int level = 128;
        // The tag tells a wear record from an ordinary lighting context; without a match the cast
        // would read past a plain DrawContext, so the level stays at 128.
        if (context != nullptr && context->m_Unused == PitchWearParams::kTag)
            level = reinterpret_cast<const PitchWearParams*>(context)->level;
        // The colours are rewritten only when the level changes; the starting 128 matches the
        // untouched alphas.
        if (level != m_Level) {
            m_Level = level;
            std::size_t i = 0;
            ForEachPacketColour(m_pPackets, m_pSubMesh->m_Bytes, [&](std::uint8_t* c) {
                // Scaling starts from the stored alpha, not the current one, so repeated changes
                // do not add up. Level 70 turns alpha 200 into 14000 >> 7 = 109, and 128 gives
                // back 200.
                if (i < m_Alphas.size()) c[3] = static_cast<std::uint8_t>(std::min(255, (level * m_Alphas[i++]) >> 7));
            });
        }
        RenderNode::Draw(camera, list, textures, context);
    }

    std::vector<std::uint8_t> m_Alphas;
    int m_Level = 128;
};

template <class Node>
RenderNode* MakePitchNode(const XmlNode* subMesh, const char* owner, SubMeshData* data, ColourSet* colours,
                          const char* shaderName) {
    return new Node(subMesh, owner, data, colours, shaderName);
}

}  // namespace

// Draw casts the address of the context back to the whole record, which holds only while the
// context is the first member.
static_assert(offsetof(PitchWearParams, context) == 0);

int PitchPatternNumber(int counter, int weather) {
    // Counters 15 and 31 are tested first, since the remainder by 3 would otherwise make them
    // patterns 0 and 1.
    if (counter == 15) return 3;
    if (counter == 31) return 4;
    switch (counter % 3) {
    case 0: return 0;
    case 1: return 1;
    // Rain and snow swap the three-layer circular pattern for the diagonal one; counter 5 gives 2
    // in clear weather and 1 in rain.
    default: return weather == kPitchRain || weather == kPitchSnow ? 1 : 2;
    }
}

void SelectPitchResources(int weather, int stadiumClass, int wearType) {
    PitchSelection& p = gPitchSelection;
    p.m_Pattern = static_cast<std::uint8_t>(PitchPatternNumber(p.m_Counter, weather));
    p.m_Wet = weather != 0 ? 1 : 0;
    const bool jungle = stadiumClass == Stadium::CLASS_JUNGLE;
    // A jungle stadium gets neither mowing layers nor markings, but its wear is still chosen
    // below.
    for (int i = 0; i < 3; ++i) p.m_Patterns[i] = jungle ? nullptr : kPatternLayers[p.m_Pattern][i];
    std::snprintf(p.m_Wear, sizeof p.m_Wear, p.m_Wet ? "PITCH_WEAR_MUD_%i" : "PITCH_WEAR_DRY_%i", wearType);
    p.m_Markings = jungle ? nullptr : "PITCH_MARKINGS";
}

bool LoadPitchResources(const char* fileName, const char* folder) {
    PitchSelection& p = gPitchSelection;
    const bool opened = OpenMeshDescription(fileName, folder);
    // The selection is made even if the list did not open, so gPitchSelection does not keep the
    // last match's choice.
    SelectPitchResources(gMatchData.m_Settings.m_Weather.m_Resolved, Stadiums::m_PickedStadium.m_Class,
                         Stadiums::m_PickedStadium.m_PitchWearType);
    if (opened) {
        LoadMeshObjectByLabel("PITCH_GRASS", folder);
        for (const char* name : p.m_Patterns)
            if (name != nullptr) LoadMeshObjectByLabel(name, folder);
        LoadMeshObjectByLabel(p.m_Wear, folder);
        if (p.m_Markings != nullptr) LoadMeshObjectByLabel(p.m_Markings, folder);
        CloseMeshDescription();
    } else {
        kvoPrintf("pitch: %s%s did not load\n", folder, fileName);
    }
    // Advances on failure too, and wraps from 31 to 0. The pattern above used the old value; the
    // wear node, built later, reads the new one.
    p.m_Counter = static_cast<std::uint8_t>((p.m_Counter + 1) % 32);
    return opened;
}

int PitchWearLevel(int from, int to, float start, float end, float minute) {
    const float span = end - start;
    // A span of zero or less would break the division, so the level then jumps from start to end
    // value at the end minute.
    const float t = span > 0.0f ? std::clamp((minute - start) / span, 0.0f, 1.0f) : (minute >= end ? 1.0f : 0.0f);
    // The added half rounds to nearest: from 70 to 128 over minutes 30 to 70, minute 40 gives 14.5
    // + 70 + 0.5 = 85.
    return static_cast<int>(static_cast<float>(to - from) * t + static_cast<float>(from) + 0.5f);
}

void PitchWearLevels(int counter, int weather, int* from, int* to) {
    if (weather == kPitchRain) {
        *from = 70;
        *to = 128;
        return;
    }
    static const int kByCounter[4] = {60, 80, 110, 110};
    *from = *to = kByCounter[counter % 4];
}

void RegisterPitchRenderNodes() {
    RegisterRenderNodeConstructor(10, &MakePitchNode<GrassPatternRenderNode>);
    RegisterRenderNodeConstructor(12, &MakePitchNode<PitchWearRenderNode>);
}

// ------------------------------------------------------------ PitchWearNode

PitchWearNode::PitchWearNode() {
    m_pOrderNode = References::ResolveReference("PitchWearNode", kOrderNodeReferenceType);
    m_Params.context.m_Unused = PitchWearParams::kTag;
    auto* entity = static_cast<MeshGroup*>(References::FindReference(gPitchSelection.m_Wear, kMeshObjectMesh));
    // If the wear mesh or the order node is not found, the node simply has no instances and draws
    // nothing.
    if (entity != nullptr && m_pOrderNode != nullptr)
        for (Mesh* child : entity->m_Children)
            if (auto* rigid = dynamic_cast<RigidMesh*>(child))
                for (RenderNode* node : rigid->m_Nodes)
                    AddRenderInstance(m_Instances, new RenderInstance(this, m_pOrderNode, node, &m_Params.context));
    RefreshRenderInstances();
    // The wear grows from a minute in 20.1-30.0 to one in 70.0-79.9.
    const std::uint32_t r1 = PresentationRandom::IntFastRand(100), r2 = PresentationRandom::IntFastRand(100);
    m_StartMinute = 30.0f - static_cast<float>(r1) / 10.0f;
    m_EndMinute = static_cast<float>(r2) / 10.0f + 70.0f;
    PitchWearLevels(gPitchSelection.m_Counter, gMatchData.m_Settings.m_Weather.m_Resolved, &m_FromLevel, &m_ToLevel);
    m_Params.level = m_FromLevel;
}

PitchWearNode::~PitchWearNode() {
    // Only the instances are deleted here; the render nodes they point to belong to the mesh.
    for (RenderInstance* i : m_Instances.m_Instances) delete i;
}

void PitchWearNode::RefreshRenderInstances() { ::RefreshRenderInstances(m_Instances); }

void PitchWearNode::Render() {
    int minutes = 0, seconds = 0;
    MatchQuery::GetClockMinutesSeconds(minutes, seconds);
    // The instances hold a pointer to m_Params.context, so writing the level here, before
    // queueing, is enough to reach Draw. A clock of 45:30 counts as minute 45.5.
    m_Params.level = PitchWearLevel(m_FromLevel, m_ToLevel, m_StartMinute, m_EndMinute,
                                    static_cast<float>(minutes) + static_cast<float>(seconds) / 60.0f);
    auto* order = static_cast<RenderOrderNode*>(m_pOrderNode);
    if (order == nullptr) return;
    for (RenderInstance* i : m_Instances.m_Instances) order->Queue(i);
}
