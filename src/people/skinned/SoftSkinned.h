// Soft-skinned meshes: the parts of people whose vertices blend two to
// four joints (hands, sleeves, socks, heads). They are skinned every frame
// on VU0 (set B's programs, a pair of vertices a call) into the frame's
// packet memory, and drawn from there by VU1 program 28 through each
// sub-mesh's prebuilt chains, relocated to the frame's output.
//
// The library, models, groups and patterns work as the hard meshes' do.
// Mesh files are disc data: a file whose counts or sizes reach beyond it,
// whose flags give no record layout, whose sub-meshes run past its vertices
// or hold a vertex count that is not a multiple of 4 is refused whole.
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

struct SoftSkinnedSubMesh {
    std::string name;  // mesh name "|" sub-mesh name
    std::uint8_t* header = nullptr;  // 16-aligned block: the header, the records, the texture coordinates
    std::uint8_t* vertexRecords = nullptr;
    std::uint8_t* texCoords = nullptr;
    Shader* shader = nullptr;
    std::uint8_t* chainA = nullptr;  // batches of 80
    std::uint8_t* chainB = nullptr;  // batches of 56, 4 back
    std::uint16_t lengthA = 0, lengthB = 0;
    std::uint8_t batchesA = 0, batchesB = 0;
    std::uint8_t references = 1;
    std::uint8_t layout = 0;  // 0: 80-byte pairs, 2: 48-byte pairs
    std::uint16_t vertexCount = 0;

    // Bytes of the skinned output: round_up_64(floor(3 x count / 4) x 16).
    std::uint32_t OutputBytes() const;
    void AddReference() { ++references; }
    void Release();
};

class SoftSkinnedMesh {
public:
    virtual ~SoftSkinnedMesh();
    std::vector<SoftSkinnedSubMesh*> subMeshes;
    std::string name;
    float unitScale = 1.0f;
    std::uint32_t headerWord = 0;
    std::uint8_t useCount = 0;
};

class SoftSkinnedModel;

struct SoftSkinnedGroup {
    SoftSkinnedModel* owner = nullptr;
    Shader* shader = nullptr;
    Texture* texture = nullptr;
    std::uint32_t outputAddress = 0;
    std::vector<SoftSkinnedSubMesh*> instances;
    std::int32_t priority = 0;
};

class SoftSkinnedPose {
public:
    SoftSkinnedPose(const Matrix44* drawMatrix, const Matrix44* worldMatrix, const LightSet* lightSet,
                    std::uint16_t jointCount, const IAL0_AnimatedSkeleton* skeleton, const Matrix44* bindMatrices,
                    std::uint32_t jointMatrices);
    virtual ~SoftSkinnedPose() = default;

    // The skeleton's drawn matrices (every joint); fixedJoints when set.
    const Matrix44* SkeletonMatrices() const;

    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    const Matrix44* drawMatrix;
    const Matrix44* worldMatrix;
    const LightSet* lightSet;
    std::uint16_t jointCount;
    std::uint16_t matrixMode = 1;
    const IAL0_AnimatedSkeleton* skeleton;
    const Matrix44* bindMatrices;
    const Matrix44* fixedJoints = nullptr;
    std::uint32_t jointMatrices;
    std::uint32_t packetAddress = 0;
    SoftSkinnedPose* sharedPose = nullptr;
};

class SoftSkinnedModel {
public:
    SoftSkinnedModel() = default;
    ~SoftSkinnedModel();
    SoftSkinnedModel(const SoftSkinnedModel&) = delete;
    SoftSkinnedModel& operator=(const SoftSkinnedModel&) = delete;

    void AddMesh(SoftSkinnedMesh* mesh, std::int32_t priority);
    SoftSkinnedMesh* RemoveMesh(const char* name);
    void OverrideTextureOnSubMesh(const char* pattern, Texture* texture);

    std::vector<SoftSkinnedMesh*> meshes;
    std::vector<SoftSkinnedGroup*> groups;
    SoftSkinnedPose* pose = nullptr;

private:
    void AddInstance(SoftSkinnedSubMesh* sub, Texture* texture, std::int32_t priority);
    void FreeEmptyGroups();
};

class SoftSkinnedManager : public RenderNode {
public:
    SoftSkinnedManager();
    ~SoftSkinnedManager() override;

    // ---- the library (shared by both soft managers)
    static SoftSkinnedMesh* ReferenceMesh(const char* name);
    // From a file image in memory; the caller keeps and frees the image. A
    // held name gives the held mesh; a refused file null.
    static SoftSkinnedMesh* Construct(const void* data, std::uint32_t size, const char* name, int unused,
                                      const char* shaderName);
    static SoftSkinnedMesh* ConstructMesh(const void* data, std::uint32_t size, const char* name);
    static void LoadMeshes(const char* fileName, const char* pathPrefix, const char* shaderName, std::uint32_t group);
    static SoftSkinnedMesh* LoadMesh(const XmlNode* element, const char* pathPrefix, const char* shaderName,
                                     std::uint32_t group);
    static void RemoveMesh(const char* name);
    static void RemoveMeshesInGroup(std::uint32_t group);
    static std::size_t LibrarySize();
    static std::uint32_t m_uiGroupLabel;

    // ---- a manager
    void SetSceneNode(const char* sceneNodeName);
    void ClearDrawLists();
    void Queue(SoftSkinnedModel* model);
    void DrawImmediate(const Camera& camera, DrawList& drawList);
    void Submit();
    void Draw(const Camera& camera, DrawList& drawList, TextureList* textures, const DrawContext* context) override;
    int GetShaderIndex() const override { return 0; }
    std::uint32_t GetSortKey() const override { return 0; }
    bool IsOpaque() const override { return true; }
    bool IsSemiTransparent() const override { return true; }
    bool IsSubmitted() const { return m_Submitted; }
    RenderInstance* RenderLink() const { return renderLink; }

    std::vector<SoftSkinnedModel*> models;
    std::vector<SoftSkinnedGroup*> drawGroups;
    std::vector<SoftSkinnedPose*> poses;
    RenderInstance* renderLink = nullptr;

private:
    void BuildPosePacket(SoftSkinnedPose& pose, const Camera& camera, DrawList& list);
    bool m_Submitted = false;
};

// Skins `count` vertices of a sub-mesh's records with the joint matrices
// already in VU0 memory (jointCount of them), into out (12 bytes a vertex),
// chunk by chunk through the scratchpad.
void SkinSoftVertices(const SoftSkinnedSubMesh& sub, std::uint32_t jointCount, std::uint8_t* out);
