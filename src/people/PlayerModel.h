// A person's model on screen: the match engine's view of it (the body
// skeleton the character's motion poses, match/CharacterModel) and what is
// drawn of it: levels of detail read from an "ANIM_ENTITY" element, each a
// hard- and a soft-skinned model on the body skeleton, with the view and
// shadow volumes the scene culls it by.
//
// It is a scene node: the scene culls it, and its Render registers it with
// the level-of-detail budget (people/LodModelLimits), which picks the level
// each registered model draws and queues it with the skinned managers.
// Drawing only reads the skeleton: the bones the match reads stay as the
// match's posing left them.
#pragma once

#include "match/CharacterModel.h"
#include "render/scene/SceneNode.h"

#include <string>
#include <vector>

class Camera;
class HardSkinnedModel;
class HardSkinnedPose;
class LightSet;
class PersonModelReplay;
class PlayerModel;
class SoftSkinnedModel;
class SoftSkinnedPose;
class Texture;
class Volume;
class XmlNode;

// A level's place in the budget and its band of squared distances (cm²).
struct LodRange {
    int budgetLevel;
    float largest;
    float smallest;
};
// The row of a "LOD" element's "ID": 0-3 their own; any other value the last.
const LodRange& LodRangeOf(int id);

// The hard- and soft-skinned models a level or a part draws, made at the
// first mesh of their kind, posed by the owner's skeleton and matrices.
class ModelMeshes {
public:
    explicit ModelMeshes(PlayerModel* owner) : m_pOwner(owner) {}
    ~ModelMeshes() { ReleaseMeshes(); }
    ModelMeshes(const ModelMeshes&) = delete;
    ModelMeshes& operator=(const ModelMeshes&) = delete;

    // The mesh by name from the hard manager, else the soft one, into a
    // model that exists; false when neither holds it.
    bool AddMesh(const char* name, int priority);
    // The mesh from that manager, the model made when missing; false (and
    // nothing changed) when the manager does not hold the name.
    bool AddHardMesh(const char* name, int priority);
    bool AddSoftMesh(const char* name, int priority);
    void RemoveMesh(const char* name);
    // Deletes the models and poses.
    void ReleaseMeshes();
    // The hard model always (its shadow is drawn out of view too), the soft
    // model only when the owner is in view.
    void QueueMeshes() const;

    HardSkinnedModel* m_pHard = nullptr;
    HardSkinnedPose* m_pHardPose = nullptr;
    SoftSkinnedModel* m_pSoft = nullptr;
    SoftSkinnedPose* m_pSoftPose = nullptr;
    PlayerModel* m_pOwner;
};

// A part hung on a joint of the body: a hand, a glove, a head. Its meshes
// are skinned on the body skeleton; a disabled part is not drawn.
class ModelPart : public ModelMeshes {
public:
    ModelPart(PlayerModel* owner, int id, int joint) : ModelMeshes(owner), m_Id(id), m_Joint(joint) {}
    // The hard-skinned library is asked first, the soft one second; the
    // mesh goes to the part's hard or soft model, made when missing (a new
    // part has neither). False when neither library knows the name.
    bool AddMesh(const char* name, int priority);
    void QueueForDrawing() const;
    // The part ids: the hands (left 0-2, right 3-5, high to low detail), the head.
    enum { kLeftHigh, kLeftMiddle, kLeftLow, kRightHigh, kRightMiddle, kRightLow, kHead };
    int m_Id;
    int m_Joint;
    bool m_Enabled = true;
};

// One level of detail: its meshes and its parts.
class ModelLod : public ModelMeshes {
public:
    ModelLod(PlayerModel* owner, const LodRange* range) : ModelMeshes(owner), m_pRange(range) {}
    ~ModelLod();
    // Hands the level and its enabled parts to the owner's managers.
    void QueueForDrawing();
    // A new part at the end of the list.
    ModelPart* AttachPart(int joint, int id);

    const LodRange* m_pRange;
    std::vector<ModelPart*> m_Parts;
};

// The first part of the level with that id, null when none; removing an
// absent id does nothing.
ModelPart* FindPlayerModelPart(const ModelLod* level, int id);
void RemovePlayerModelPart(ModelLod* level, int id);

class PlayerModel : public CharacterModel, public SceneNode {
public:
    // The people's entity files and their meshes' folder.
    static constexpr const char* kEntityPath = "resources/entity/";
    static constexpr const char* kDefaultSkeleton = "PLAYER01_SKEL.hir";
    // Who the model shows.
    enum Kind { kHomePlayer, kHomeKeeper, kAwayPlayer, kAwayKeeper, kOfficial, kOther };

    explicit PlayerModel(IAL0_AnimatedSkeleton* skeleton = nullptr);
    // The body skeleton and the levels of the "ANIM_ENTITY" element (null:
    // no levels).
    PlayerModel(IAL0_AnimatedSkeleton* skeleton, const XmlNode* entity, const char* pathPrefix);
    ~PlayerModel() override;

    // Reads the levels ("LOD", "ID", "HARD_SKINNED_MESH" and
    // "SOFT_SKINNED_MESH" with "LABEL", "PRIORITY" and "LOAD_FILE"), the
    // "VOLUME" and "SHADOW" boxes and the "SKELETON" name. Meshes the
    // managers do not hold are loaded from their element.
    void LoadAnimEntity(const XmlNode* entity, const char* pathPrefix);

    // The scene's slots.
    int Cull(DrawList& list, const Camera& camera) override;
    void Render() override;
    void RefreshRenderInstances() override {}
    // The drawing matrices from the placement the match's posing left
    // (rotation about y by the heading, the position): the skeleton itself
    // is posed by the match, never here.
    void Update() override;

    // Puts the texture on every sub-mesh the pattern ("*|NAME") matches in
    // the levels' models, and in their parts' with `parts`; nothing for a
    // null texture.
    void OverrideTexture(const char* pattern, Texture* texture, bool parts = false);

    // Dresses a free cut-scene model as the person type (0-22; others are
    // not dressed); true when level 0 has a head part now.
    static bool DressAsPersonType(PlayerModel* model, int personType);

    int LevelCount() const { return static_cast<int>(m_Levels.size()); }
    ModelLod* Level(int i) const { return i >= 0 && i < LevelCount() ? m_Levels[std::size_t(i)] : nullptr; }
    const std::string& SkeletonFile() const { return m_SkeletonFile; }
    // The distance key and visibility from the camera (Render's own step).
    void MeasureFrom(const Camera& camera);

    // The pose a replay shows on this frame's drawing: placed at the
    // position facing the heading and skinned on the joints' model-space
    // matrices (count of them, those of the body skeleton; null: the live
    // ones). The next Update without one goes back to the live model.
    void ShowReplayPose(const Vec4& position, float heading, const Matrix44* joints, int count);
    bool ShowsReplay() const { return m_ShowingReplay; }
    // A body joint's world matrix as drawn: the replay's pose while one is
    // shown, else the skeleton's (evaluated this frame); identity for a
    // joint outside the skeleton.
    void GetDrawnJointMatrix(int joint, Matrix44& out) const;
    // Where the model is drawn: the translation of its world matrix.
    Vec4 DrawnPosition() const { return Vec4{m_WorldMatrix.m[3][0], m_WorldMatrix.m[3][1], m_WorldMatrix.m[3][2], 1.0f}; }
    // Gives the model its entry in the replay registry (kept until the
    // model goes); a model of a match character has one.
    void RecordForReplays();

    Matrix44 m_DrawMatrix{};
    Matrix44 m_WorldMatrix{};
    float m_Heading = 0.0f;
    std::vector<ModelLod*> m_Levels;
    Volume* m_pView = nullptr;
    Volume* m_pShadow = nullptr;
    const LightSet* m_pLightSet = nullptr;
    int m_MinLevel = -1;
    float m_DistanceKey = 0.0f;
    float m_UnitScale = 0.0f;
    float m_InverseUnitScale = 1.0f;
    int m_Visible = 0;
    int m_ManagerIndex = 0;
    int m_ControlMode = -1;
    int m_Kind = kOther;
    // The level the budget chose this frame (-1: none).
    int m_DrawnLevel = -1;
    bool m_Hidden = false;
    PersonModelReplay* m_pReplay = nullptr;

private:
    void SetUnitScale(float scale);
    // Every pose of the levels and parts skins on these matrices (null:
    // the body skeleton's drawn set).
    void SkinOn(const Matrix44* joints);
    Vec4 m_ReplayPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float m_ReplayHeading = 0.0f;
    const Matrix44* m_pReplayJoints = nullptr;
    bool m_ReplayPending = false;
    bool m_ShowingReplay = false;
    std::string m_SkeletonFile;
    const Camera* m_pCullCamera = nullptr;
    friend class ModelMeshes;
};
