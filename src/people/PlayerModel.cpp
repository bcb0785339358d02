/*
 * Builds a person's drawable levels from an entity element, places them each frame and hands the
 * chosen level to the skinned managers. LoadAnimEntity fills m_Levels, and each level or part
 * makes its skinned models and poses as meshes arrive. Update writes the world and draw matrices,
 * whose addresses the poses were given. Cull keeps the camera that Render then measures from
 * before registering the model; the budget's selection later calls QueueForDrawing on one level. A
 * replay pose, set before Update, replaces the live placement for that update only.
 */
#include "people/PlayerModel.h"

#include "anim/IAL0_AnimatedSkeleton.h"
#include "foundation/References.h"
#include "foundation/XmlNode.h"
#include "people/LodModelLimits.h"
#include "people/models/PersonModelReplay.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SkinnedFrame.h"
#include "people/skinned/SoftSkinned.h"
#include "render/Camera.h"
#include "render/LightSet.h"
#include "render/scene/Volume.h"

#include <cmath>
#include <cstring>

namespace {

// The fields are budget level, largest and smallest squared distance, so the first three bands end
// at 700, 2500 and 7500 cm. Each band starts at 0, which lets a near model fall back to a coarser
// level when the finer ones are full.
const LodRange kLodRanges[4] = {
    {0, 490000.0f, 0.0f},
    {1, 6250000.0f, 0.0f},
    {2, 56250000.0f, 0.0f},
    {3, 1.0e10f, 0.0f},
};

// The light set models are lit by until dressed otherwise.
constexpr int kLightSetReference = 3;

const char* ChildText(const XmlNode* element, const char* name) {
    const XmlNode* child = element != nullptr ? element->SelectSingleNode(name) : nullptr;
    return child != nullptr ? child->NodeStringValue() : nullptr;
}

int ChildInt(const XmlNode* element, const char* name, int fallback) {
    const XmlNode* child = element != nullptr ? element->SelectSingleNode(name) : nullptr;
    return child != nullptr ? child->NodeIntValue() : fallback;
}

// The length test keeps text + n - m inside the string. For "body.sha" and ".sha" the comparison
// starts at character 4.
bool EndsWith(const char* text, const char* end) {
    const std::size_t n = std::strlen(text), m = std::strlen(end);
    return n >= m && std::strcmp(text + n - m, end) == 0;
}

Matrix44 IdentityMatrix() {
    Matrix44 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// Turned about y by the heading and moved to the position.
Matrix44 PlacementOf(float heading, const Vec4& at) {
    // Vectors are rows here, with the translation in the last row. At a heading of a quarter turn
    // the local z axis, row 2, becomes (1, 0, 0).
    const float s = std::sin(heading), c = std::cos(heading);
    return Matrix44{{{c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f}, {at.x, at.y, at.z, 1.0f}}};
}

}  // namespace

// The table has static storage, so a ModelLod can keep the address of its row.
const LodRange& LodRangeOf(int id) { return kLodRanges[id >= 0 && id < 4 ? id : 3]; }

// ---- the meshes of a level or a part

void ModelMeshes::ReleaseMeshes() {
    delete m_pHardPose;
    delete m_pHard;
    delete m_pSoftPose;
    delete m_pSoft;
    // Cleared pointers let a second release do nothing and let the next added mesh build a new
    // model and pose.
    m_pHardPose = nullptr;
    m_pHard = nullptr;
    m_pSoftPose = nullptr;
    m_pSoft = nullptr;
}

bool ModelMeshes::AddHardMesh(const char* name, int priority) {
    // The lookup comes first, so an unknown name leaves no empty model behind.
    HardSkinnedMesh* mesh = name != nullptr ? HardSkinnedManager::ReferenceMesh(name) : nullptr;
    if (mesh == nullptr) return false;
    PlayerModel& o = *m_pOwner;
    if (o.m_UnitScale == 0.0f) o.SetUnitScale(1.0f);
    if (m_pHard == nullptr) {
        const IAL0_AnimatedSkeleton* skeleton = o.GetSkeleton();
        const int joints = skeleton != nullptr ? static_cast<int>(skeleton->joints.count) : 1;
        m_pHard = new HardSkinnedModel;
        // The hard pose counts one joint fewer than the skeleton, 49 for a skeleton of 50, and
        // SkinOn skips the first matrix to match. Without a skeleton the count is 0.
        m_pHardPose = new HardSkinnedPose(&o.m_DrawMatrix, &o.m_WorldMatrix, o.m_pLightSet, joints - 1, skeleton);
        m_pHard->pose = m_pHardPose;
    }
    m_pHard->AddMesh(mesh, priority);
    return true;
}

bool ModelMeshes::AddSoftMesh(const char* name, int priority) {
    SoftSkinnedMesh* mesh = name != nullptr ? SoftSkinnedManager::ReferenceMesh(name) : nullptr;
    if (mesh == nullptr) return false;
    PlayerModel& o = *m_pOwner;
    if (o.m_UnitScale == 0.0f) o.SetUnitScale(1.0f);
    if (m_pSoft == nullptr) {
        // Unlike the hard pose, the soft one counts all the joints and also takes the inverse bind
        // matrices, null when the skeleton has no hierarchy.
        const IAL0_AnimatedSkeleton* skeleton = o.GetSkeleton();
        const std::uint32_t joints = skeleton != nullptr ? skeleton->joints.count : 0;
        const Matrix44* bind =
            skeleton != nullptr && skeleton->hierarchy != nullptr ? skeleton->hierarchy->inverseBind : nullptr;
        m_pSoft = new SoftSkinnedModel;
        m_pSoftPose = new SoftSkinnedPose(&o.m_DrawMatrix, &o.m_WorldMatrix, o.m_pLightSet,
                                          static_cast<std::uint16_t>(joints), skeleton, bind, 0);
        m_pSoft->pose = m_pSoftPose;
    }
    m_pSoft->AddMesh(mesh, priority);
    return true;
}

bool ModelMeshes::AddMesh(const char* name, int priority) {
    if (name == nullptr) return false;
    // A name the hard library holds still goes to the soft branch when this level has no hard
    // model. Nothing is created here, so a level with neither model returns false.
    if (m_pHard != nullptr && HardSkinnedManager::ReferenceMesh(name) != nullptr) return AddHardMesh(name, priority);
    if (m_pSoft != nullptr && SoftSkinnedManager::ReferenceMesh(name) != nullptr) return AddSoftMesh(name, priority);
    return false;
}

void ModelMeshes::RemoveMesh(const char* name) {
    if (m_pHard != nullptr) m_pHard->RemoveMesh(name);
    if (m_pSoft != nullptr) m_pSoft->RemoveMesh(name);
}

void ModelMeshes::QueueMeshes() const {
    const PlayerModel& o = *m_pOwner;
    if (m_pHard != nullptr) {
        if (HardSkinnedManager* manager = SkinnedManagers::Hard(o.m_ManagerIndex)) {
            m_pHard->visible = o.m_Visible;
            // The position is copied at queueing, so Update must have placed the owner before this
            // runs.
            m_pHardPose->position = o.DrawnPosition();
            manager->Queue(m_pHard);
        }
    }
    if (m_pSoft != nullptr && o.m_Visible != 0) {
        if (SoftSkinnedManager* manager = SkinnedManagers::Soft(o.m_ManagerIndex)) {
            m_pSoftPose->position = o.DrawnPosition();
            manager->Queue(m_pSoft);
        }
    }
}

// ---- parts and levels

bool ModelPart::AddMesh(const char* name, int priority) {
    if (name == nullptr) return false;
    if (HardSkinnedManager::ReferenceMesh(name) != nullptr) return AddHardMesh(name, priority);
    if (SoftSkinnedManager::ReferenceMesh(name) != nullptr) return AddSoftMesh(name, priority);
    return false;
}

void ModelPart::QueueForDrawing() const {
    if (m_Enabled) QueueMeshes();
}

ModelLod::~ModelLod() {
    // Parts are owned by the level and go first; the base destructor then releases the level's own
    // meshes.
    while (!m_Parts.empty()) {
        delete m_Parts.back();
        m_Parts.pop_back();
    }
}

void ModelLod::QueueForDrawing() {
    QueueMeshes();
    for (const ModelPart* part : m_Parts) part->QueueForDrawing();
}

ModelPart* ModelLod::AttachPart(int joint, int id) {
    // The order of arguments changes here: this method takes joint then id, the constructor id
    // then joint. The level owns the new part, and its address stays valid as the list grows
    // because the list holds pointers.
    m_Parts.push_back(new ModelPart(m_pOwner, id, joint));
    return m_Parts.back();
}

ModelPart* FindPlayerModelPart(const ModelLod* level, int id) {
    if (level == nullptr) return nullptr;
    for (ModelPart* part : level->m_Parts)
        if (part->m_Id == id) return part;
    return nullptr;
}

void RemovePlayerModelPart(ModelLod* level, int id) {
    if (level == nullptr) return;
    for (auto it = level->m_Parts.begin(); it != level->m_Parts.end(); ++it)
        if ((*it)->m_Id == id) {
            // Only the first match goes; a second part with the same id stays. The loop must end
            // here because erase invalidates the iterator.
            delete *it;
            level->m_Parts.erase(it);
            return;
        }
}

// ---- PlayerModel

PlayerModel::PlayerModel(IAL0_AnimatedSkeleton* skeleton) : CharacterModel(skeleton) {
    m_Flags = kFlagUpdate | kFlagNotInTree;
    m_WorldMatrix = IdentityMatrix();
    m_DrawMatrix = m_WorldMatrix;
    m_SkeletonFile = kDefaultSkeleton;
    // A pose receives the light set when it is made, so this has to be settled before the first
    // mesh is added. The main set stands in when the reference does not resolve.
    m_pLightSet = static_cast<const LightSet*>(References::ResolveReference("DefaultLightSet", kLightSetReference));
    if (m_pLightSet == nullptr) m_pLightSet = LightSet::GetMainSet();
}

PlayerModel::PlayerModel(IAL0_AnimatedSkeleton* skeleton, const XmlNode* entity, const char* pathPrefix)
    : PlayerModel(skeleton) {
    LoadAnimEntity(entity, pathPrefix);
}

PlayerModel::~PlayerModel() {
    // The replay entry was made with a pointer to this model, so it goes while the levels still
    // exist.
    delete m_pReplay;
    while (!m_Levels.empty()) {
        delete m_Levels.back();
        m_Levels.pop_back();
    }
    delete m_pView;
    delete m_pShadow;
}

void PlayerModel::SetUnitScale(float scale) {
    // Written as a negated test so that NaN is refused along with zero and negatives. A refused
    // scale leaves both fields as they were, and m_UnitScale 0 keeps meaning "not set yet".
    if (!(scale > 0.0f) || !std::isfinite(scale)) return;
    m_UnitScale = scale;
    m_InverseUnitScale = 1.0f / scale;
}

void PlayerModel::LoadAnimEntity(const XmlNode* entity, const char* pathPrefix) {
    if (entity == nullptr) return;
    if (const char* skeleton = ChildText(entity, "SKELETON")) m_SkeletonFile = skeleton;
    // Our hierarchies are in centimetres: one mesh unit a centimetre.
    if (m_UnitScale == 0.0f && m_pSkeleton != nullptr && m_pSkeleton->hierarchy != nullptr) SetUnitScale(1.0f);
    for (const XmlNode* c = entity->FirstChild(); c != nullptr; c = c->NextSibling()) {
        const char* name = c->NodeName();
        if (name == nullptr) continue;
        // The first box that could be created is kept; later VOLUME elements fall through and are
        // skipped.
        if (std::strcmp(name, "VOLUME") == 0 && m_pView == nullptr) {
            m_pView = Volume::CreateFromXml(c);
            continue;
        }
        if (std::strcmp(name, "SHADOW") == 0 && m_pShadow == nullptr) {
            m_pShadow = Volume::CreateFromXml(c);
            continue;
        }
        if (std::strcmp(name, "LOD") != 0) continue;
        const XmlNode* id = c->GetAttribute("ID");
        // A missing ID gives the nearest band. The level's index is its place in the document, not
        // its ID, and both the selection and m_MinLevel go by that index, so the entity should
        // list its levels from fine to coarse.
        auto* level = new ModelLod(this, &LodRangeOf(id != nullptr ? id->AttributeIntValue() : 0));
        m_Levels.push_back(level);
        for (const XmlNode* mesh = c->FirstChild(); mesh != nullptr; mesh = mesh->NextSibling()) {
            const char* kind = mesh->NodeName();
            const char* label = ChildText(mesh, "LABEL");
            if (kind == nullptr || label == nullptr) continue;
            const int priority = ChildInt(mesh, "PRIORITY", 0);
            if (std::strcmp(kind, "HARD_SKINNED_MESH") == 0) {
                // Meshes are shared by label: the first model to need one loads it, and later
                // models find it already held.
                if (HardSkinnedManager::ReferenceMesh(label) == nullptr) {
                    const char* file = ChildText(mesh, "LOAD_FILE");
                    const bool shadow = file != nullptr && EndsWith(file, ".sha");
                    HardSkinnedManager::LoadMesh(mesh, pathPrefix, shadow ? "PlayerShadow" : "PlayerShader", 0);
                }
                // When loading failed this adds nothing, and the level stays in the list without
                // that mesh.
                level->AddHardMesh(label, priority);
            } else if (std::strcmp(kind, "SOFT_SKINNED_MESH") == 0) {
                if (SoftSkinnedManager::ReferenceMesh(label) == nullptr)
                    SoftSkinnedManager::LoadMesh(mesh, pathPrefix, "PlayerShader", 0);
                level->AddSoftMesh(label, priority);
            }
        }
    }
    if (m_UnitScale == 0.0f) SetUnitScale(1.0f);
    m_WorldMatrix = IdentityMatrix();
    m_DrawMatrix = m_WorldMatrix;
    // Only the three axis rows are scaled; the translation row stays in world units. A unit scale
    // of 4 would give 0.25 on the diagonal.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m_DrawMatrix.m[r][k] *= m_InverseUnitScale;
}

int PlayerModel::Cull(DrawList&, const Camera& camera) {
    m_pCullCamera = &camera;
    if (m_Hidden) {
        m_Visible = 0;
        return 0;
    }
    m_Visible = m_pView != nullptr ? m_pView->Visible(&m_WorldMatrix) : 1;
    // The result can be non-zero while m_Visible is 0: the body is out of view but its shadow box
    // is not. QueueMeshes then queues the hard model alone.
    if (m_Visible == 0 && m_pShadow != nullptr) return m_pShadow->Visible(&m_WorldMatrix);
    return m_Visible;
}

void PlayerModel::MeasureFrom(const Camera& camera) {
    const Vec4 at = DrawnPosition();
    const float dx = at.x - camera.position.x, dy = at.y - camera.position.y, dz = at.z - camera.position.z;
    // The key is a squared distance, so the zoom is squared too. At 1000 cm the key is 1000000
    // with zoom 1, beyond the first band, but 250000 with zoom 0.5, inside it.
    m_DistanceKey = (dx * dx + dy * dy + dz * dz) * camera.m_Zoom * camera.m_Zoom;
    // A camera low among the people does not look out through one of them.
    if (camera.position.y < 200.0f && dx * dx + dz * dz < 80.0f * 80.0f) m_Visible = 0;
}

void PlayerModel::Render() {
    // This follows Cull because it uses Cull's camera and may clear the m_Visible that Cull set.
    if (m_pCullCamera != nullptr) MeasureFrom(*m_pCullCamera);
    RegisterLodModel(this);
}

void PlayerModel::Update() {
    if (m_Hidden) return;
    // A replay shown this frame places and poses the drawing; otherwise the
    // match's posing placed the skeleton's root where the character stands,
    // and the drawing follows it.
    const bool replay = m_ReplayPending;
    // The request is used up here, so a replay must call ShowReplayPose again before each Update.
    m_ReplayPending = false;
    // The old m_ShowingReplay is read before it is overwritten. On the first update after a replay
    // it is still true, so the poses are put back on the live joints once; later live updates skip
    // this.
    if (replay || m_ShowingReplay) SkinOn(replay ? m_pReplayJoints : nullptr);
    m_ShowingReplay = replay;
    if (replay) {
        m_WorldMatrix = PlacementOf(m_ReplayHeading, m_ReplayPosition);
    } else if (m_pSkeleton != nullptr && m_Evaluated != 0) {
        m_WorldMatrix = m_pSkeleton->root;
        m_Heading = Heading();
    } else {
        m_WorldMatrix = PlacementOf(m_Heading, m_Position);
    }
    // Starting again from the world matrix keeps the inverse scale from building up from frame to
    // frame.
    m_DrawMatrix = m_WorldMatrix;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m_DrawMatrix.m[r][k] *= m_InverseUnitScale;
}

void PlayerModel::ShowReplayPose(const Vec4& position, float heading, const Matrix44* joints, int count) {
    m_ReplayPosition = position;
    m_ReplayHeading = heading;
    // Matrices for fewer joints than the skeleton skins on would leave some
    // unread: such a model keeps its live joints.
    const int needed = m_pSkeleton != nullptr ? static_cast<int>(m_pSkeleton->joints.count) : 0;
    // Only the address is kept, so the caller's matrices must outlive the drawing that uses them.
    // With 50 joints needed and 40 given, the pointer is null: the model still moves to the
    // replay's place but skins on its live joints.
    m_pReplayJoints = joints != nullptr && count >= needed && needed > 0 ? joints : nullptr;
    m_ReplayPending = true;
}

void PlayerModel::GetDrawnJointMatrix(int joint, Matrix44& out) const {
    const int count = m_pSkeleton != nullptr ? static_cast<int>(m_pSkeleton->joints.count) : 0;
    // A non-null m_pReplayJoints covers at least the skeleton's joint count, so the test against
    // count keeps the read inside the array.
    if (m_ShowingReplay && m_pReplayJoints != nullptr && joint >= 0 && joint < count) {
        Matrix44Vu0::Multiply(out, m_pReplayJoints[joint], m_WorldMatrix);
    } else if (m_pSkeleton != nullptr) {
        m_pSkeleton->GetWorldMatrix(joint, out);
    } else {
        out = IdentityMatrix();
    }
}

void PlayerModel::RecordForReplays() {
    // Calling this again keeps the existing entry.
    if (m_pReplay == nullptr) m_pReplay = new PersonModelReplay(this);
}

void PlayerModel::SkinOn(const Matrix44* joints) {
    auto apply = [joints](ModelMeshes& m) {
        // The hard pose has no entry for joint 0, so its first matrix is joints[1]. Null is tested
        // separately because it must reach the pose as null, not as an offset address.
        if (m.m_pHardPose != nullptr) m.m_pHardPose->fixedJoints = joints != nullptr ? joints + 1 : nullptr;
        if (m.m_pSoftPose != nullptr) m.m_pSoftPose->fixedJoints = joints;
    };
    for (ModelLod* level : m_Levels) {
        apply(*level);
        for (ModelPart* part : level->m_Parts) apply(*part);
    }
}

void PlayerModel::OverrideTexture(const char* pattern, Texture* texture, bool parts) {
    if (texture == nullptr) return;
    auto apply = [&](ModelMeshes& m) {
        // Either model may be missing, since each is made only at the first mesh of its kind.
        if (m.m_pHard != nullptr) m.m_pHard->OverrideTextureOnSubMesh(pattern, texture);
        if (m.m_pSoft != nullptr) m.m_pSoft->OverrideTextureOnSubMesh(pattern, texture);
    };
    // Every level has its own models, so all of them take the texture; otherwise it would vanish
    // when the budget picks another level.
    for (ModelLod* level : m_Levels) {
        apply(*level);
        if (parts)
            for (ModelPart* part : level->m_Parts) apply(*part);
    }
}
