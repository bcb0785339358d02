// Hard-skinned meshes: the rigid parts of people, every vertex following
// one joint. A mesh is loaded once into the library shared by every hard
// manager; each sub-mesh's transfer chain is built once, and the vertices
// never pass through the main processor: per frame a manager writes one
// packet per pose (matrices, lighting, the skeleton's joint matrices) and
// per group of sub-meshes a call of that packet and of the sub-meshes'
// chains; VU1 programs 26/27 (35/36 for the projected shadows) skin,
// light and clip them.
//
// Mesh files are disc data: Construct and LoadMesh refuse a file whose
// counts, offsets or sizes reach beyond it, whose blocks run past their
// sub-mesh, use a format without an element size, hold batches of more
// than four blocks or more vertices than the VU buffer takes, or whose
// chain would not fit the scratchpad; nothing of a refused file is changed.
#pragma once

#include "foundation/MathUtil.h"
#include "render/nodes/RenderNode.h"

#include <cstdint>
#include <string>
#include <vector>

class Camera;
class DrawList;
class IAL0_AnimatedSkeleton;
class LightSet;
class Shader;
class Texture;
class TextureList;
class XmlNode;

struct HardSkinnedSubMesh {
    std::string name;  // mesh name "|" sub-mesh name
    std::uint32_t packetSize = 0;
    std::uint32_t unitScale = 0;
    Shader* shader = nullptr;
    std::uint8_t* packet = nullptr;  // into the mesh image
    std::uint8_t* chain = nullptr;   // 64-byte aligned, its own block
    std::uint32_t chainQuadwords = 0;
    std::uint8_t batchFormats[5] = {};  // zero-terminated
    std::uint8_t blocksPerBatch = 0;
    std::uint8_t flags = 0;  // bit 0: projected shadow
    std::uint8_t references = 1;
    std::uint16_t batches = 0;

    bool IsShadow() const { return (flags & 1) != 0; }
    void AddReference() { ++references; }
    // Destroys the record (and frees its chain) at the last reference.
    void Release();
};

class HardSkinnedMesh {
public:
    virtual ~HardSkinnedMesh();
    std::vector<HardSkinnedSubMesh*> subMeshes;
    void* data = nullptr;
    std::string name;
    std::uint32_t unitScale = 0;
    std::uint8_t useCount = 0;
};

class HardSkinnedModel;

struct HardSkinnedGroup {
    HardSkinnedModel* owner = nullptr;
    Shader* shader = nullptr;
    Texture* texture = nullptr;
    std::vector<HardSkinnedSubMesh*> instances;
    std::int32_t priority = 0;
};

struct HardSkinnedShadowGroup {
    HardSkinnedModel* owner = nullptr;
    Shader* shader = nullptr;
    std::vector<HardSkinnedSubMesh*> instances;
};

class HardSkinnedPose {
public:
    HardSkinnedPose(const Matrix44* drawMatrix, const Matrix44* worldMatrix, const LightSet* lightSet,
                    std::int32_t jointCount, const IAL0_AnimatedSkeleton* skeleton);
    virtual ~HardSkinnedPose() = default;

    // The joint matrices sent: the skeleton's drawn set without its root;
    // fixedJoints instead when it is set (jointCount matrices).
    const Matrix44* JointMatrices() const;

    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    const Matrix44* drawMatrix;
    const Matrix44* worldMatrix;
    const LightSet* lightSet;
    std::int32_t jointCount;
    const IAL0_AnimatedSkeleton* skeleton;
    const Matrix44* fixedJoints = nullptr;
    std::uint32_t packetAddress = 0;
    HardSkinnedPose* sharedPose = nullptr;
};

class HardSkinnedModel {
public:
    HardSkinnedModel() = default;
    ~HardSkinnedModel();
    HardSkinnedModel(const HardSkinnedModel&) = delete;
    HardSkinnedModel& operator=(const HardSkinnedModel&) = delete;

    void AddMesh(HardSkinnedMesh* mesh, std::int32_t priority);
    // Null when the library does not hold the name.
    HardSkinnedMesh* RemoveMesh(const char* name);
    void OverrideTextureOnSubMesh(const char* pattern, Texture* texture);

    std::vector<HardSkinnedMesh*> meshes;
    std::vector<HardSkinnedGroup*> groups;
    std::vector<HardSkinnedShadowGroup*> shadowGroups;
    HardSkinnedPose* pose = nullptr;
    std::int32_t visible = 1;

private:
    void AddInstance(HardSkinnedSubMesh* sub, Texture* texture, std::int32_t priority);
    void FreeEmptyGroups();
};

class HardSkinnedManager : public RenderNode {
public:
    HardSkinnedManager();
    // Empties the whole library (every mesh, data freed unless not owned).
    ~HardSkinnedManager() override;

    // ---- the library (shared by every hard manager)
    static HardSkinnedMesh* ReferenceMesh(const char* name);
    // A mesh from a file image of `size` bytes in memory (changed in place).
    // A name the library holds gives the held mesh (owned data handed in
    // is freed); a refused file gives null (owned data freed).
    static HardSkinnedMesh* Construct(void* data, std::uint32_t size, const char* name, int unused, bool owned,
                                      const char* shaderName);
    static HardSkinnedMesh* ConstructMesh(void* data, std::uint32_t size, const char* name, int unused, bool owned);
    // Not-owned meshes with a fixed shader.
    static HardSkinnedMesh* ConstructPlayerMesh(void* data, std::uint32_t size, const char* name);
    static HardSkinnedMesh* ConstructShadowMesh(void* data, std::uint32_t size, const char* name);
    static HardSkinnedMesh* ConstructCrowdMesh(void* data, std::uint32_t size, const char* name);
    static HardSkinnedMesh* ConstructManagerMesh(void* data, std::uint32_t size, const char* name);
    // "LOAD_FILE" and "LABEL" of the element, one sub-mesh per "SUB_MESH".
    static HardSkinnedMesh* LoadMesh(const XmlNode* meshElement, const char* pathPrefix, const char* shaderName,
                                     std::uint32_t group);
    // Null when absent or in use; the mesh when its data is not owned (the
    // caller takes it); otherwise the mesh is deleted and null returned.
    static HardSkinnedMesh* RemoveMesh(const char* name);
    static void RemoveMeshesInGroup(std::uint32_t group);
    static std::size_t LibrarySize();
    static std::uint32_t m_uiGroupLabel;

    // ---- a manager
    void SetSceneNode(const char* sceneNodeName);
    void ClearDrawLists();
    void Queue(HardSkinnedModel* model);
    void DrawImmediate(const Camera& camera, DrawList& drawList);
    void Submit();
    void Draw(const Camera& camera, DrawList& drawList, TextureList* textures, const DrawContext* context) override;
    int GetShaderIndex() const override { return 0; }
    std::uint32_t GetSortKey() const override { return 0; }
    bool IsOpaque() const override { return true; }
    bool IsSemiTransparent() const override { return true; }

    // Whether Submit asked for the frame's drawing (cleared by
    // ClearDrawLists), and the render link it asked through.
    bool IsSubmitted() const { return m_Submitted; }
    RenderInstance* RenderLink() const { return renderLink; }

    std::vector<HardSkinnedModel*> models;
    std::vector<HardSkinnedGroup*> drawGroups;
    std::vector<HardSkinnedShadowGroup*> shadowDrawGroups;
    std::vector<HardSkinnedPose*> poses;
    RenderInstance* renderLink = nullptr;
    std::int32_t fog = 0;

private:
    void BuildPosePacket(HardSkinnedPose& pose, const Camera& camera, DrawList& list);
    void DrawShadows(const Camera& camera, DrawList& list);
    void DrawGroups(DrawList& list, TextureList* textures);
    bool m_Submitted = false;
};

// The packet a group calls: its pose's, or the shared pose's.
std::uint32_t HardPosePacketAddress(const HardSkinnedPose* pose);
