// Render nodes: one node draws one sub-mesh, a run of vertex batches that
// share a shader. The batches are ready-made VIF UNPACK packets lying in the
// mesh file; building a node prepares them in place (once per sub-mesh) and
// builds, once, a DMA call chain that feeds every batch to the VU1 program
// of the shader's renderer. Drawing is then a texture selection, a transform
// upload, the pass's GS state and one CALL of the chain.
//
// The VU1 memory layout and the chain protocol are those of
// platform/vu/programs/Vu1Programs.h.
//
// Node kinds by shader resource: the base RenderNode ("PreLit_Tex_Rsm",
// "GroundDetail_Rsm"), OpaqueRenderNode ("PreLit_Rsm"),
// SuperSampleRenderNode, HiddenRenderNode, LitRenderNode ("Lit_Tex_Rsm").
// The stadium's kinds (9-18) are made by constructors that the stadium
// registers at start-up (RegisterRenderNodeConstructor); until it does, and
// for the kinds it leaves alone, a mesh makes no node of them.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>
#include <vector>

class Camera;
class DrawList;
class LightSet;
class Shader;
class Texture;
class XmlNode;
class TextureList;

// The body of a "tic" chunk: a sub-mesh record followed by its packets.
struct SubMeshData {
    char m_TextureName[24];
    std::uint16_t m_TextureId;
    // Set once a node has prepared the packets (they are changed in place,
    // so a second node on the same sub-mesh must not change them again).
    std::uint16_t m_Prepared;
    std::uint32_t m_Bytes;  // of the packets that follow
    std::uint8_t* Packets() { return reinterpret_cast<std::uint8_t*>(this) + 32; }
};
static_assert(sizeof(SubMeshData) == 32);
constexpr std::uint16_t kSubMeshPrepared = 0x5052;  // "PR"

// The second vertex colours of a sub-mesh ("rgb" chunk), taken in order by
// its colour streams.
struct ColourSet {
    std::uint8_t* m_pData = nullptr;
    std::uint32_t m_Bytes = 0;
    std::uint32_t m_Offset = 0;
    // The next n colours, or null when the set has no data or fewer left.
    std::uint8_t* Take(std::uint32_t n);
};

// What a node's Draw is told about the object it draws (owned by it).
struct DrawContext {
    std::uint32_t m_Unused = 0;
    const Matrix44* m_pWorld = nullptr;     // null: the draw list's default transform
    const Matrix44* m_pRotation = nullptr;  // turns light directions into object space
    const LightSet* m_pLightSet = nullptr;
};

// The set-A programs of a pass's renderer id: its set-up and its batch
// program (an id beyond the table: renderer 0's).
int RendererSetupProgram(int renderer);
int RendererBatchProgram(int renderer);

// Byte size of one element of a VIF UNPACK format (the low four bits of the
// command byte); 0 for the codes that do not exist.
int UnpackElementBytes(std::uint32_t commandByte);
// Bytes one UNPACK record takes: the command word and NUM elements, padded
// to a multiple of 16.
std::uint32_t UnpackRecordBytes(std::uint32_t commandWord);

class RenderNode {
public:
    static constexpr int kMaxStreams = 15;
    // The largest batch the double buffer holds, in quadwords.
    static constexpr int kBufferQuadwords = 241;

    // A sub-mesh's node; the shader from the SUB_MESH's SHADER_REF, or
    // shaderName when given.
    RenderNode(const XmlNode* subMesh, const char* owner, SubMeshData* data, int forceOpaqueAlpha,
               ColourSet* colours, const char* shaderName = nullptr);
    virtual ~RenderNode();
    RenderNode(const RenderNode&) = delete;
    RenderNode& operator=(const RenderNode&) = delete;

    virtual void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context);
    virtual int GetShaderIndex() const;
    virtual std::uint32_t GetSortKey() const { return m_nSortKey; }
    virtual bool IsOpaque() const;
    virtual bool IsSemiTransparent() const;
    virtual std::uint8_t* BuildVu1Chain(ColourSet* colours, int doubled);

    // The transform block (VU1 1-12) for the context's world matrix, or a
    // REF to the draw list's default block.
    static void AddTransformUpload(const Camera& camera, DrawList& list, const DrawContext* context);

    // Whether the node could be built: a shader with a pass, well-formed
    // packets, every batch within the double buffer and the stream limit,
    // and its chain. A node that is not valid draws nothing.
    bool IsValid() const { return m_pChain != nullptr; }
    int BatchCount() const { return m_nBatches; }

    SubMeshData* m_pSubMesh = nullptr;
    Shader* m_pShader = nullptr;
    std::uint8_t* m_pPackets = nullptr;
    std::uint8_t* m_pChain = nullptr;
    std::int32_t m_nStreams = 0;
    std::uint8_t m_aStreamFormat[kMaxStreams + 1] = {};
    std::uint32_t m_nSortKey = 0;
    Texture* m_pTexture = nullptr;
    float m_Weight = 0.0f;
    std::int32_t m_nBatches = 0;
    std::uint32_t m_ChainBytes = 0;

protected:
    // Walks the packets: the streams of the first batch, and (unless the
    // sub-mesh is prepared already) the unsigned colours and the addresses
    // moved up one quadword. False when the packets are not well formed.
    bool PreparePackets(int forceOpaqueAlpha);
    void FindShader(const XmlNode* subMesh, const char* owner, const char* shaderName);
    // Steps 2, 4-7 of a draw after the transform.
    void DrawPassAndChain(DrawList& list, TextureList* textures);
};

class OpaqueRenderNode : public RenderNode {
public:
    OpaqueRenderNode(const XmlNode* subMesh, const char* owner, SubMeshData* data)
        : RenderNode(subMesh, owner, data, 1, nullptr) {}
};

// Draws with the viewport's centre moved onto the drawing centre.
class SuperSampleRenderNode : public RenderNode {
public:
    SuperSampleRenderNode(const XmlNode* subMesh, const char* owner, SubMeshData* data)
        : RenderNode(subMesh, owner, data, 1, nullptr) {}
    void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) override;
};

class HiddenRenderNode : public RenderNode {
public:
    HiddenRenderNode(const XmlNode* subMesh, const char* owner, SubMeshData* data)
        : RenderNode(subMesh, owner, data, 1, nullptr) {}
    void Draw(const Camera&, DrawList&, TextureList*, const DrawContext*) override {}
};

// Lit by the context's light set (the main set without one).
class LitRenderNode : public RenderNode {
public:
    LitRenderNode(const XmlNode* subMesh, const char* owner, SubMeshData* data)
        : RenderNode(subMesh, owner, data, 1, nullptr) {}
    void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) override;
};

// Two passes over every batch ("PreLit_Tex_2Pass_Rsm": the trophies'
// reflective materials): the shader's first pass and the one after it, run
// by VU1 program 2 from the two passes' GS state kept in VU memory (the
// layout in Vu1Programs.h). Batches of ST, colour and position streams only.
class TwoPassRenderNode : public RenderNode {
public:
    TwoPassRenderNode(const XmlNode* subMesh, const char* owner, SubMeshData* data, const char* shaderName);
    std::uint8_t* BuildVu1Chain(ColourSet* colours, int doubled) override;
    void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) override;
    // Takes another shader and builds the chain again for its programs.
    virtual void SetShaderAndRebuild(Shader* shader);
};

// Makes a node of one of the stadium's kinds (9-18) for a sub-mesh; null
// for none. shaderName is the override of the mesh, if any.
using RenderNodeConstructor = RenderNode* (*)(const XmlNode* subMesh, const char* owner, SubMeshData* data,
                                              ColourSet* colours, const char* shaderName);
void RegisterRenderNodeConstructor(int nodeKind, RenderNodeConstructor constructor);
RenderNodeConstructor FindRenderNodeConstructor(int nodeKind);

// The node of a sub-mesh by its shader's node kind; null for a kind that
// makes none or a node that could not be built (a debug line says why).
RenderNode* CreateRenderNode(int nodeKind, const XmlNode* subMesh, const char* owner, SubMeshData* data,
                             ColourSet* colours, const char* shaderName);

// A node bound to its owner and the render-order node that draws it, with
// the node's draw keys cached for sorting.
class RenderInstance {
public:
    RenderInstance(void* owner, void* orderNode, RenderNode* node, const DrawContext* context)
        : m_pOwner(owner), m_pOrderNode(orderNode), m_pNode(node), m_pContext(context) {
        Refresh();
    }
    virtual ~RenderInstance() = default;
    void Draw(const Camera& camera, DrawList& list, TextureList* textures) {
        m_pNode->Draw(camera, list, textures, m_pContext);
    }
    void Refresh();
    const DrawContext* GetDrawContext() const { return m_pContext; }

    void* m_pOwner;
    void* m_pOrderNode;
    RenderNode* m_pNode;
    const DrawContext* m_pContext;
    std::uint32_t m_SortKey = 0;
    std::int16_t m_ShaderIndex = 0;
    std::uint8_t m_Opaque = 0, m_SemiTransparent = 0;
};

// The instances an owner (an entity, a model) draws its nodes through, in
// the order they were added; the owner keeps its own count beside them.
// Not owning.
struct RenderInstanceList {
    std::vector<RenderInstance*> m_Instances;
    std::uint16_t m_Count = 0;
};
void AddRenderInstance(RenderInstanceList& owner, RenderInstance* instance);
// Re-reads every instance's draw keys, after the owner changed a shader.
void RefreshRenderInstances(RenderInstanceList& list);
