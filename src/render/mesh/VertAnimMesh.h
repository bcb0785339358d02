// Vertex-animated meshes (".vam", mesh kind 4): a run of key frames, each a
// run of blocks, the i-th block of every frame going with the i-th
// SUB_MESH element. A frame's "tic" blocks become sub-mesh nodes of the
// frame's parity (even frames in the first vertex buffer, odd in the
// second); chains between consecutive frames are blended on VU1 by
// programs 44 and 45, weighted by the time.
//
// File: {frame count, duration word, position scale (float), unused}, then
// the frames one after another, each (size - 16) / frame count bytes, as
// blocks {four-character tag, size of the data that follows, 8 bytes}.
// An odd count gets a copy of its last frame of the other parity, so the
// closing pair back to frame 0 alternates buffers too.
#pragma once

#include "render/mesh/MeshDescription.h"
#include "render/nodes/KeyFrameBlend.h"
#include "render/nodes/RenderNode.h"

#include <cstdint>
#include <vector>

class DrawList;

// A frame's sub-mesh node: its block, its shader (from its SUB_MESH), its
// parity and its batches.
class VertAnimSubMesh : public RenderNode {
public:
    VertAnimSubMesh(const XmlNode* subMesh, const char* directory, SubMeshData* block, int parity,
                    const char* shaderName = nullptr);
    void Draw(const Camera&, DrawList&, TextureList*, const DrawContext*) override {}
    bool IsPrepared() const { return m_bPrepared; }
    int Parity() const { return m_nParity; }
    BlendBatches m_Layout;

private:
    int m_nParity = 0;
    bool m_bPrepared = false;
};

struct VertAnimState {
    const Matrix44* transform = nullptr;
    float time = 0.0f;
    float scale = 1.0f;
    float speed = 1.0f;
    VertAnimState* next = nullptr;
    bool looping = true;
};

class VertAnimMesh : public Mesh {
public:
    // Loads the element's file.
    VertAnimMesh(const XmlNode* element, const char* file, const char* directory);
    // From data the mesh takes over (MemAlign'd, freed with the mesh); with
    // a shader name, every block takes that shader (no SUB_MESH needed).
    VertAnimMesh(const XmlNode* element, void* data, std::uint32_t size, const char* directory,
                 const char* shaderName = nullptr);
    ~VertAnimMesh() override;

    // The frame drawn at the state's time and its blend: false when the mesh
    // has nothing to draw. The weight is that of the second vertex buffer.
    bool FrameAt(VertAnimState& state, int* frame, float* weight) const;
    void Draw(VertAnimState& state, DrawList& list, const Camera& camera);

    bool IsBuilt() const { return !m_Chains.empty(); }
    std::uint32_t FrameCount() const { return m_nFrames; }
    float FramesPerLogicFrame() const { return m_fFramesPerLogicFrame; }
    const std::vector<VertAnimSubMesh*>& FrameNodes(int frame) const { return m_FrameNodes[std::size_t(frame)]; }
    int ChainCount() const { return static_cast<int>(m_Chains.size()); }
    std::uint8_t m_TranslucencyFlags = 0;
    std::vector<VertAnimSubMesh*> m_OpaqueNodes, m_OtherNodes;

private:
    void Build(const XmlNode* element, const char* directory);

    const char* m_pShaderName = nullptr;
    std::uint8_t* m_pData = nullptr;
    std::uint32_t m_Size = 0;
    std::uint32_t m_nFrames = 0, m_nDuration = 0;
    float m_fPositionScale = 1.0f;
    float m_fFramesPerLogicFrame = 0.0f;
    std::vector<std::vector<VertAnimSubMesh*>> m_FrameNodes;  // the extra frame last, for an odd count
    std::uint8_t* m_pExtraFrame = nullptr;
    std::vector<std::uint8_t*> m_Chains;  // chain f pairs frame f with the next; the closing one last
};
