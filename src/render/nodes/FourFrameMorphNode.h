// A node that draws a mesh stored as four key frames, blending on VU1
// between consecutive frames and moving on by a fixed step each time it is
// drawn (programs 44 and 45 of set A, see Vu1Programs.h).
//
// It is built from one SUB_MESH element (its shader) and four sub-mesh
// records of one layout, frames 0-3: the same batches with the same
// streams. The node keeps its own copies of the frames. Even frames unpack
// into the first vertex buffer (+1) and odd frames into the second (+161),
// so phase p's chain pairs frames p and p + 1 (mod 4) with the buffers
// alternating, and the weight is mirrored on odd phases.
#pragma once

#include "render/nodes/KeyFrameBlend.h"
#include "render/nodes/RenderNode.h"

class FourFrameMorphNode : public RenderNode {
public:
    static constexpr int kFrames = 4;
    static constexpr float kStep = 0.01f;

    FourFrameMorphNode(const XmlNode* subMesh, const char* owner, SubMeshData* const frames[kFrames],
                       const char* shaderName = nullptr);
    ~FourFrameMorphNode() override;

    void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) override;
    int GetShaderIndex() const override { return 0; }
    std::uint32_t GetSortKey() const override {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this));
    }
    bool IsOpaque() const override { return true; }
    bool IsSemiTransparent() const override { return false; }

    // Whether all four frames matched and their chains were built.
    bool IsBuilt() const { return m_apPhaseChains[0] != nullptr; }
    // The blend of the last draw: the phase (0-3) and the second buffer's weight.
    int Phase() const { return m_nPhase; }
    float Weight() const { return m_fWeight; }
    float Time() const { return m_fTime; }
    void SetTime(float time) { m_fTime = time; }
    const std::uint8_t* PhaseChain(int phase) const { return m_apPhaseChains[phase & 3]; }

private:
    // Each frame's packets checked against frame 0's layout and moved to
    // its buffer; false when a frame differs or is not well formed.
    bool PrepareFrames();
    std::uint8_t* BuildPhaseChain(int first, int second);

    SubMeshData* m_apFrames[kFrames] = {};  // owned copies
    std::uint8_t* m_apPhaseChains[kFrames] = {};
    BlendBatches m_Layout;
    float m_fWeight = 0.0f;
    float m_fTime = 0.0f;
    int m_nPhase = 0;
};
