// The floodlights' lens flares and the flags waving on the stadium's roofs.
// Both are placed by the stadium's mesh descriptions: "STADIUM_FLOODLIGHT"
// and "ROOF_FLAGS" locators, a pair of points per placement. A roof flag's
// first point is (x, y, z) with its brightness in the second point's x, its
// size factor in the second point's y. The flags are cloths that hang from
// their top edge and blow in the weather's wind.
#pragma once

#include "foundation/MathUtil.h"
#include "render/scene/SceneNode.h"
#include "render/nodes/RenderNode.h"

#include <cstdint>
#include <vector>

class ClothGrid;
class ClothRenderNode;
class LensFlare;

// The flares of every "STADIUM_FLOODLIGHT" placement (appended to out when
// given); the number made.
int MakeFloodlightFlares(std::vector<LensFlare*>* out);

class StadiumFlagsAndFloodlights : public SceneNode {
public:
    // network: no roof flags in a network match.
    explicit StadiumFlagsAndFloodlights(bool network);
    ~StadiumFlagsAndFloodlights() override;

    int Cull(DrawList& list, const Camera& camera) override;
    void Render() override;
    void RefreshRenderInstances() override;

    // Each frame, drawn or not: every flag's wind, the weather's wind
    // scaled by its strength with a jitter of 0 or +-0.3 drawn from the
    // presentation's random numbers. Nothing changes under an overhead
    // camera (the flags keep their last wind).
    void UpdateWind(bool overheadCamera);

    int FlagCount() const { return static_cast<int>(m_Cloths.size()); }
    int FlareCount() const { return static_cast<int>(m_Flares.size()); }
    ClothGrid* Flag(int i) const { return m_Cloths[static_cast<std::size_t>(i)]; }
    const Matrix44& FlagMatrix(int i) const { return *m_Matrices[static_cast<std::size_t>(i)]; }
    const Vec4& FlagWind(int i) const { return m_Wind[static_cast<std::size_t>(i)]; }
    bool HasColourOverride() const { return m_ColourOverride; }
    std::uint8_t OverrideGrey() const { return m_Grey; }

    // The one object of the match (made by the match scene task).
    static StadiumFlagsAndFloodlights* Current() { return ms_pCurrent; }

private:
    void CreateFloodlights();
    void CreateRoofFlags();

    std::vector<ClothGrid*> m_Cloths;
    std::vector<ClothRenderNode*> m_FlagNodes;
    std::vector<Matrix44*> m_Matrices;
    std::vector<Vec4> m_Wind;
    std::vector<LensFlare*> m_Flares;
    RenderInstanceList m_Instances;
    void* m_pStadiumNode = nullptr;
    bool m_ColourOverride = false;
    std::uint8_t m_Grey = 0;
    static StadiumFlagsAndFloodlights* ms_pCurrent;
};
