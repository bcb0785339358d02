// The stadium's structure: the parts a scene file's "STADIUM_SECTION" and
// "GOAL" elements make (stands, roofs that follow the weather, the tunnel
// and the close crowd that the cut-scenes select, the giant screen), the
// ground round the pitch ("STADIUM_GROUND") with its rain-only reflection
// and dry layers, and the render kinds of the ground (13 shaded once by
// depth, 14 opaque but in rain).
#pragma once

#include "stadium/scene/StadiumScene.h"

#include <cstdint>
#include <vector>

// What the presentation tells the stadium: whether the current game camera
// is an overhead one, and the part set the cut-scenes selected (0 the
// normal stadium, 1 the tunnel, 2 the close crowd). Null: no, 0.
struct StadiumViewHooks {
    int (*overhead)() = nullptr;
    int (*partSet)() = nullptr;
};
void SetStadiumViewHooks(const StadiumViewHooks& hooks);
int StadiumCameraOverhead();
int StadiumSelectedPartSet();

// A stadium part (see above). roofKind: 0 none, 1 fixed roof, 2 open roof,
// 3 closed roof, 4 giant screen.
class StadiumNode : public MeshSceneNode {
public:
    explicit StadiumNode(const XmlNode* element);
    ~StadiumNode() override;
    void Render() override;
    void RefreshRenderInstances() override;
    // Whether the part shows now (the weather, the camera, the part set).
    bool ShownNow() const;
    // The visibility rules for a set, kind and glow in a weather.
    static bool Shown(int set, int roofKind, bool glow, int weather, bool overhead, int selectedSet);

    int m_Set = 0, m_RoofKind = 0;
    bool m_Glow = false;
    void* m_pScreenNode = nullptr;  // "SpecialStadiumScreenNode", a giant screen's second node
    RenderInstanceList m_ScreenInstances;
};

// The parts that exist, in the order they were made.
const std::vector<StadiumNode*>& StadiumParts();

// The ground: four lists, each empty when its layer is absent (the
// reflection and the dry patches only in rain).
class StadiumGround : public SceneNode {
public:
    explicit StadiumGround(const XmlNode* element);
    ~StadiumGround() override;
    int Cull(DrawList&, const Camera&) override { return 2; }
    void Render() override;
    void RefreshRenderInstances() override;

    struct Layer {
        void* orderNode = nullptr;
        RenderInstanceList instances;
    };
    Layer m_Reflection, m_Ground, m_Dry, m_Detail;
};

// The colour rewrites, on a sub-mesh's packets [packets, packets + bytes):
// the markings' neutral 128s (keeping bit 0 of the second and third bytes),
// for markings drawn over their white picture (the demo's carry their
// white in their colours and are drawn untextured, so kind 11 stays plain);
// the ground's shade by each vertex's depth, drawing one PresentationRandom
// number per vertex. Both stop at the data's end and at an unpack format
// of no size.
void RewriteMarkingsColours(std::uint8_t* packets, std::uint32_t bytes);
void ShadeGroundColours(std::uint8_t* packets, std::uint32_t bytes);
// The shade of a vertex at height y: 128 x (0.6 - 0.6 h), h = (|y| x 0.01
// + 0.001) / 0.92 at most 1.
int GroundShade(float y);

// Registers kinds 13 and 14.
void RegisterStadiumStructure();
