/*
 * Places the models around the pitch, namely corner flags, indexed props and the linesmen's flags,
 * and hangs simulated cloth on some of them. A cloth is pinned along one edge to a matrix its
 * owner allocates and rewrites as it moves, and a ClothRenderNode lets it be queued like a mesh.
 * Props rebuild their matrices in Update; a linesman flag does so in AttachToBone, from the
 * person's hand matrix and offsets read from an XML file. Hand events choose which hand holds the
 * flag. The person's data comes through hooks, which should be set before flags are made.
 */
#include "stadium/props/PitchsideProps.h"

#include "anim/ChunkRecord.h"
#include "anim/IAL0_Events.h"
#include "foundation/EventManager.h"
#include "foundation/HandlerList.h"
#include "foundation/MemPool.h"
#include "foundation/References.h"
#include "foundation/StorableHandler.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "render/effects/Weather.h"
#include "render/mesh/MeshDescription.h"
#include "render/scene/RenderGraph.h"
#include "render/scene/Volume.h"
#include "stadium/ball/BallNode.h"
#include "stadium/scene/SceneReferences.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kDegrees = 0.0174533f;

// Multiplies the three axis rows in place and leaves the translation row alone, so the model grows
// about its own origin and stays where it was put.
void PropScaleRows(Matrix44& m, const MeshGroup* entity, float extra) {
    float s[3];
    StadiumEntityScale(entity, s);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] *= s[r] * extra;
}

// Rotation about x, then y, then z by the angles (radians), then the
// translation.
Matrix44 PropPlacement(const Vec4& angles, const Vec4& translation) {
    Matrix44 m;
    Matrix44Vu0::Identity(m);
    Matrix44Vu0::AppendRotX(m, angles.x);
    Matrix44Vu0::AppendRotY(m, angles.y);
    Matrix44Vu0::AppendRotZ(m, angles.z);
    // Written after the rotations, so they turn the model about its own origin and do not swing
    // its position.
    m.m[3][0] = translation.x;
    m.m[3][1] = translation.y;
    m.m[3][2] = translation.z;
    m.m[3][3] = 1.0f;
    return m;
}

Matrix44 PropTranslation(float x, float y, float z) {
    Matrix44 m;
    Matrix44Vu0::Identity(m);
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// The first child that has a volume decides for the whole entity. With no volumes at all the
// answer is 2, so such a model is still drawn; without an entity it is 0.
int PropCullEntity(const MeshGroup* entity, const Matrix44* world) {
    if (entity == nullptr) return 0;
    for (const Mesh* child : entity->m_Children)
        if (child && !child->m_Volumes.empty()) return child->m_Volumes[0]->Visible(world);
    return 2;
}

// A cloth hanging from its pinned first column, which runs along the
// attach matrix's z from 0.
ClothGrid* MakeHangingCloth(const char* picture, const char* folder, int size, float spacing, const char* physics,
                            Matrix44* attach) {
    auto* cloth = new ClothGridNode(picture, folder, static_cast<std::uint16_t>(size), static_cast<std::uint16_t>(size),
                                    nullptr, nullptr, spacing, spacing);
    cloth->LoadPhysicsParameters(physics);
    if (cloth->Positions() != nullptr) {
        // Half the length of the pinned edge: 6 vertices at spacing 5 give 5 * 5 / 2 = 12.5.
        const float edge = static_cast<float>(size - 1) * spacing / 2.0f;
        for (int r = 0; r < size; ++r) {
            cloth->PinVertex(0, r);
            cloth->Positions()[r].z += edge;
            // The previous position moves by the same amount, because a difference between the two
            // would count as speed in the next simulation step.
            cloth->PreviousPositions()[r].z += edge;
        }
    }
    cloth->SetAttachMatrix(attach);
    cloth->m_bActive = 1;
    return cloth;
}

}  // namespace

// --------------------------------------------------------- ClothRenderNode

ClothRenderNode::ClothRenderNode(ClothGrid* cloth)
    : RenderNode(nullptr, "cloth", nullptr, 0, nullptr, "PreLit_Tex_NoSphereCulling"), m_pCloth(cloth) {}

// The base was given no sub-mesh, so drawing and the queries below are passed to the cloth. A
// cloth that is not built yet draws nothing.
void ClothRenderNode::Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) {
    if (m_pCloth != nullptr && m_pCloth->IsBuilt()) m_pCloth->Draw(camera, list, textures, context);
}
int ClothRenderNode::GetShaderIndex() const { return m_pCloth ? m_pCloth->GetShaderIndex() : 0; }
std::uint32_t ClothRenderNode::GetSortKey() const { return m_pCloth ? m_pCloth->GetSortKey() : 0; }
// Without a cloth both this and IsSemiTransparent are false, so the node claims neither kind.
bool ClothRenderNode::IsOpaque() const { return m_pCloth && m_pCloth->IsOpaque(); }
bool ClothRenderNode::IsSemiTransparent() const { return m_pCloth && m_pCloth->IsSemiTransparent(); }

// ------------------------------------------------------------ corner flags

std::int32_t gHideCornerFlags = 0;

// Bit 0 of the corner number flips z and bit 1 flips x, so corner 2 is at x -5185, z 3615.
const Vec4 CornerFlag::kPositions[4] = {{5185.0f, 0.0f, 3615.0f, 1.0f},
                                        {5185.0f, 0.0f, -3615.0f, 1.0f},
                                        {-5185.0f, 0.0f, 3615.0f, 1.0f},
                                        {-5185.0f, 0.0f, -3615.0f, 1.0f}};

CornerFlag::CornerFlag(int corner) : MeshSceneNode("EntityNode", "CornerFlag", true) {
    // The mask keeps the index inside the four positions; 5 becomes corner 1.
    m_Corner = corner & 3;
    m_Position = kPositions[m_Corner];
    m_World = PropTranslation(m_Position.x, m_Position.y, m_Position.z);
    PropScaleRows(m_World, m_pEntity, 1.0f);
    if (m_pLighting != nullptr) {
        // The context keeps pointers into this node, so m_World has to live as long as the
        // lighting is used.
        m_pLighting->context.m_pWorld = &m_World;
        m_pLighting->context.m_pRotation = &m_World;
    }
}

CornerFlag::~CornerFlag() = default;

int CornerFlag::Cull(DrawList&, const Camera&) { return PropCullEntity(m_pEntity, &m_World); }

void CornerFlag::Render() {
    if (gHideCornerFlags == 0) MeshSceneNode::Render();
}

// ------------------------------------------------------------------ props

SceneProp* SceneProp::ms_Table[SceneProp::kProps] = {};

SceneProp::SceneProp(const char* entityName, int index) : MeshSceneNode("EntityNode", entityName, true) {
    m_Flags = SceneNode::kFlagUpdate;
    m_Index = index;
    Matrix44Vu0::Identity(m_World);
    m_Unscaled = m_World;
    // A later prop with the same index takes over the slot; an index out of range gets none.
    if (index >= 0 && index < kProps) ms_Table[index] = this;
    if (m_pLighting != nullptr) {
        m_pLighting->context.m_pWorld = &m_World;
        // Lighting turns with the unscaled matrix, so the entity's scale does not enter its
        // rotation.
        m_pLighting->context.m_pRotation = &m_Unscaled;
    }
    // The rest is for the one prop that carries a cloth; the others keep their null cloth
    // pointers.
    if (index != kClothPost) return;
    // The matrix comes from MemAlign, so it must be released with Free and not with delete.
    m_pAttach = static_cast<Matrix44*>(MemAlign(64, sizeof(Matrix44)));
    *m_pAttach = PropTranslation(0.0f, 155.0f, 0.0f);
    m_pCloth = MakeHangingCloth("_flagn.pim", "\\resources\\global\\CORNERFLAG\\", 6, 5.0f, "CornerFlagPhysics.xml",
                                m_pAttach);
    // Frozen until Update finds the prop visible.
    m_pCloth->m_bFrozen = 1;
    m_pClothNode = new ClothRenderNode(m_pCloth);
    if (m_pOrderNode != nullptr)
        AddRenderInstance(m_Instances, new RenderInstance(this, m_pOrderNode, m_pClothNode,
                                                          m_pLighting ? &m_pLighting->context : nullptr));
    RefreshRenderInstances();
    // Comes last because settling needs both the cloth and the attach matrix.
    ResetCloth();
}

SceneProp::~SceneProp() {
    // The slot is cleared only if it still holds this prop, so a newer prop of the same index
    // stays registered.
    if (m_Index >= 0 && m_Index < kProps && ms_Table[m_Index] == this) ms_Table[m_Index] = nullptr;
    // The base deletes the instances; the cloth's node and the cloth go after.
    for (RenderInstance* i : m_Instances.m_Instances) delete i;
    // Emptied so that the base destructor finds no instance to delete a second time.
    m_Instances.m_Instances.clear();
    // The render node points to the cloth and the cloth was given the matrix, so they go in that
    // order.
    delete m_pClothNode;
    delete m_pCloth;
    if (m_pAttach != nullptr) Free(m_pAttach);
}

void SceneProp::ResetCloth() {
    if (m_pCloth == nullptr || m_pAttach == nullptr) return;
    m_pCloth->ResetVertices(true, false);
    m_pCloth->SettleVertices(*m_pAttach);
}

void SceneProp::Update() {
    // A hidden prop stops its cloth and keeps its old matrices; they are rebuilt on the first
    // visible update.
    if (!m_Visible) {
        if (m_pCloth != nullptr) m_pCloth->m_bFrozen = 1;
        return;
    }
    if (m_pCloth != nullptr) m_pCloth->m_bFrozen = 0;
    m_World = PropPlacement(m_Angles, m_Position);
    // Copied before the scale goes in, since the lighting and the cloth use the unscaled
    // placement.
    m_Unscaled = m_World;
    PropScaleRows(m_World, m_pEntity, 1.0f);
    // The offset is in the prop's own space and turns with it. An unrotated prop at (100, 0, 50)
    // pins its cloth at (100, 125, 60).
    if (m_pAttach != nullptr) Matrix44Vu0::Multiply(*m_pAttach, PropTranslation(0.0f, 125.0f, 10.0f), m_Unscaled);
}

// ---------------------------------------------------------- linesman flags

namespace {
// Any hook may be unset, so callers test it first. Without a hand matrix hook, a flag that has a
// person is not moved.
LinesmanPersonHooks s_PersonHooks;
}

void SetLinesmanPersonHooks(const LinesmanPersonHooks& hooks) { s_PersonHooks = hooks; }

LinesmanFlag* LinesmanFlag::ms_Table[2] = {};

LinesmanFlag::LinesmanFlag(int index, void* person, const char* entityName)
    : MeshSceneNode("EntityNode", entityName, true) {
    m_Index = index & 1;
    m_pPerson = person;
    ms_Table[m_Index] = this;
    // Read before LoadDefaults, because the hand offsets are multiplied by this scale as they are
    // stored.
    if (person != nullptr && s_PersonHooks.scale) m_PersonScale = s_PersonHooks.scale(person);
    Setup();
    LoadDefaults();
    // Must follow LoadDefaults, which fills the hold matrices used here.
    AttachToBone(kRightHand);
}

// A flag without a person: it takes no slot in ms_Table, and AttachToBone places it from m_Stand.
LinesmanFlag::LinesmanFlag(const char* entityName) : MeshSceneNode("EntityNode", entityName, true) {
    m_Visible = 1;
    Setup();
    LoadDefaults();
}

void LinesmanFlag::Setup() {
    m_Flags = SceneNode::kFlagUpdate;
    Matrix44Vu0::Identity(m_World);
    Matrix44Vu0::Identity(m_Stand);
    for (int h = 0; h < 2; ++h) {
        // Identity is what remains if the defaults file or a hand's entry is missing, which puts
        // the flag right at the hand with no scaling.
        Matrix44Vu0::Identity(m_Hold[h]);
        Matrix44Vu0::Identity(m_ClothOffset[h]);
        Matrix44Vu0::Identity(m_ScaleMatrix[h]);
    }
    m_pClothMatrix = static_cast<Matrix44*>(MemAlign(64, sizeof(Matrix44)));
    Matrix44Vu0::Identity(*m_pClothMatrix);
    if (m_pLighting != nullptr) {
        m_pLighting->context.m_pWorld = &m_World;
        // AttachToBone rewrites this matrix in place, so the pointer stays good until the
        // destructor frees it.
        m_pLighting->context.m_pRotation = m_pClothMatrix;
    }
    m_pCloth = MakeHangingCloth("FLAG.pim", "\\resources\\global\\linesman_flag_1\\", kClothSize, kClothSpacing,
                                "FlagPhysics.xml", m_pClothMatrix);
    m_pClothNode = new ClothRenderNode(m_pCloth);
    if (m_pOrderNode != nullptr)
        AddRenderInstance(m_Instances, new RenderInstance(this, m_pOrderNode, m_pClothNode,
                                                          m_pLighting ? &m_pLighting->context : nullptr));
    RefreshRenderInstances();
    StorableHandler holder;
    StorableHandlerMaker::ConstructHandlerImpl(holder, this, &LinesmanFlag::OnHandRecord);
    HandlerList::Add(gEventManager.m_HandChangeEvents, holder);
}

LinesmanFlag::~LinesmanFlag() {
    // An equal handler, built from the same object and method, is what identifies the one to
    // remove. Left registered, it would be called on a deleted flag.
    StorableHandler holder;
    StorableHandlerMaker::ConstructHandlerImpl(holder, this, &LinesmanFlag::OnHandRecord);
    HandlerList::Remove(gEventManager.m_HandChangeEvents, holder);
    if (ms_Table[m_Index] == this) ms_Table[m_Index] = nullptr;
    for (RenderInstance* i : m_Instances.m_Instances) delete i;
    m_Instances.m_Instances.clear();
    delete m_pClothNode;
    delete m_pCloth;
    if (m_pClothMatrix != nullptr) Free(m_pClothMatrix);
}

void LinesmanFlag::OnHandRecord(const void* event) {
    if (event == nullptr) return;
    const auto* r = static_cast<const HandChangeRecord*>(event);
    OnHandEvent(r->code, r->person);
}

// Hand 0 is left and 1 is right; angles come in degrees. The person's scale stretches the
// translations but not the angles: at scale 1.1 an offset of 10 becomes 11. The model's scale is
// kept in its own matrix so that it does not reach the cloth.
void LinesmanFlag::SetHandOffsets(int hand, const Vec4& t, const Vec4& r, const Vec4& ct, const Vec4& cr) {
    hand &= 1;
    Matrix44Vu0::Identity(m_ScaleMatrix[hand]);
    PropScaleRows(m_ScaleMatrix[hand], m_pEntity, m_PersonScale);
    const float s = m_PersonScale;
    m_Hold[hand] = PropPlacement({r.x * kDegrees, r.y * kDegrees, r.z * kDegrees, 0.0f}, {t.x * s, t.y * s, t.z * s, 1});
    m_ClothOffset[hand] =
        PropPlacement({cr.x * kDegrees, cr.y * kDegrees, cr.z * kDegrees, 0.0f}, {ct.x * s, ct.y * s, ct.z * s, 1});
}

// Takes the first ID element whose value equals m_Index and ignores later duplicates. With no
// match the current offsets stay.
void LinesmanFlag::LoadDefaults(const XmlNode* root) {
    if (root == nullptr) return;
    auto vector = [](const XmlNode* hand, const char* name) {
        // A missing element or attribute leaves its component at zero, meaning no offset or no
        // turn.
        Vec4 v{0.0f, 0.0f, 0.0f, 1.0f};
        const XmlNode* e = hand ? hand->SelectSingleNode(name) : nullptr;
        if (e == nullptr) return v;
        const float* out[3] = {&v.x, &v.y, &v.z};
        const char* keys[3] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i)
            if (const XmlNode* a = e->GetAttribute(keys[i])) {
                const float f = a->AttributeFloatValue();
                // Infinite or NaN values are dropped, since one of them would spread through the
                // matrices built from this vector.
                if (std::isfinite(f)) *const_cast<float*>(out[i]) = f;
            }
        return v;
    };
    for (const XmlNode* id = root->FirstChild(); id != nullptr; id = id->NextSibling()) {
        const XmlNode* value = std::strcmp(id->NodeName(), "ID") == 0 ? id->GetAttribute("value") : nullptr;
        if (value == nullptr || value->AttributeIntValue() != m_Index) continue;
        const char* hands[2] = {"LEFT", "RIGHT"};
        for (int h = 0; h < 2; ++h) {
            const XmlNode* hand = id->SelectSingleNode(hands[h]);
            // A hand that is not listed keeps the matrices it has.
            if (hand == nullptr) continue;
            SetHandOffsets(h, vector(hand, "TRANSLATION"), vector(hand, "ROTATION"), vector(hand, "CLOTH_TRANSLATION"),
                           vector(hand, "CLOTH_ROTATION"));
        }
        return;
    }
}

void LinesmanFlag::LoadDefaults() {
    XmlFile file("resources/global/linesman_flag_1/Defaults.xml");
    if (file.RootNode() == nullptr) {
        kvoPrintf("linesman flag: no \"resources/global/linesman_flag_1/Defaults.xml\"; the flag sits in the hand\n");
        return;
    }
    LoadDefaults(file.RootNode());
}

void LinesmanFlag::OnHandEvent(int code, const void* person) {
    // The event reaches both linesmen's flags, so each picks out its own person. The null test
    // also keeps a flag without a person from matching an event without one.
    if (person == nullptr || person != m_pPerson) return;
    // Only the bone is recorded here; the matrices change at the next AttachToBone. Other codes
    // leave the hand as it is.
    if (code == 0) m_HandBone = kLeftHand;
    if (code == 1) m_HandBone = kRightHand;
}

void LinesmanFlag::OnSkeletonHandEvent(int kind, int handValue) {
    if (kind != 0) return;
    const bool mirrored = m_pPerson != nullptr && s_PersonHooks.mirrored && s_PersonHooks.mirrored(m_pPerson);
    // A mirrored person holds the flag in the opposite hand, so 0 becomes 1 and any other value 0.
    SelectHand(mirrored ? !handValue : handValue);
}

int LinesmanFlag::OnHandSkeletonEvent(int, IAL0_AnimatedSkeleton*, IAL0_Card*, IAL0_EventStruct* event, void* user) {
    // The user pointer carries the flag's index plus one, so a value of 2 means flag 1.
    const auto index = static_cast<int>(reinterpret_cast<std::intptr_t>(user)) - 1;
    LinesmanFlag* flag = Get(index);
    // The words read below start at bytes 8 and 12, so the payload needs 16 bytes.
    if (flag == nullptr || event == nullptr || event->payload == nullptr || event->size < 16) return 0;
    const int kind = static_cast<int>(ChunkRecord::ReadWord(event->payload + 12));
    flag->OnSkeletonHandEvent(kind, static_cast<int>(ChunkRecord::ReadWord(event->payload + 8)));
    return 0;
}

void LinesmanFlag::AttachToBone(int bone) {
    if (m_pCloth != nullptr) {
        const Vec4& wind = Weather::Wind();
        // Acceleration times the square of a 0.02 step gives the movement per step. Gravity
        // becomes -0.003924, and a wind of 10 adds 10 * 0.00006 = 0.0006.
        const float k = 0.15f * 0.02f * 0.02f;
        m_pCloth->m_vGravityStep = Vec4{wind.x * k, -9.81f * 0.02f * 0.02f + wind.y * k, wind.z * k, 0.0f};
    }
    const int hand = bone == kLeftHand ? 0 : 1;
    Matrix44 handMatrix;
    Matrix44Vu0::Identity(handMatrix);
    if (m_pPerson != nullptr) {
        // Without a hand matrix the flag keeps its last placement, though the wind above has
        // already been updated.
        if (!s_PersonHooks.handMatrix || !s_PersonHooks.handMatrix(m_pPerson, bone, handMatrix)) return;
    } else {
        // Not the last world matrix: that one carries the offsets already.
        handMatrix = m_Stand;
    }
    Matrix44 world;
    // The left factor applies first: the hold offset is in the hand's space, and the cloth offset
    // below is in the held flag's space.
    Matrix44Vu0::Multiply(world, m_Hold[hand], handMatrix);
    Matrix44Vu0::Multiply(*m_pClothMatrix, m_ClothOffset[hand], world);
    // The scale goes in only here, so it shapes the model without stretching the cloth or shifting
    // the position compared below.
    Matrix44Vu0::Multiply(m_World, m_ScaleMatrix[hand], world);
    const float dx = world.m[3][0] - m_LastPosition.x, dy = world.m[3][1] - m_LastPosition.y,
                dz = world.m[3][2] - m_LastPosition.z;
    // A jump of more than 100 units in one call would whip the cloth across the gap, so it is
    // reset instead. Moving (80, 0, 70) gives 11300 against 10000 and resets; (60, 0, 70) gives
    // 8500 and does not.
    if (dx * dx + dy * dy + dz * dz > 100.0f * 100.0f) {
        // Has to come after the cloth matrix is written, because the cloth settles against it.
        ResetCloth();
        if (m_pCloth != nullptr) m_pCloth->m_bActive = 1;
        ++m_Resets;
    }
    // Stored on each completed call, so the test measures the movement since the last placement
    // and not a running total.
    m_LastPosition = {world.m[3][0], world.m[3][1], world.m[3][2], 1.0f};
}

void LinesmanFlag::ResetCloth() {
    if (m_pCloth == nullptr) return;
    m_pCloth->ResetVertices(true, false);
    m_pCloth->SettleVertices(*m_pClothMatrix);
}

int LinesmanFlag::Cull(DrawList&, const Camera&) {
    if (!m_Visible || !m_Active) return 0;
    if (m_pPerson != nullptr && s_PersonHooks.hidden && s_PersonHooks.hidden(m_pPerson)) return 0;
    // Any nonzero result is raised to 2, the value PropCullEntity gives a model without volumes.
    return PropCullEntity(m_pEntity, &m_World) ? 2 : 0;
}

// Handlers get the record's address as an untyped pointer, and OnHandRecord casts it back, so this
// event must carry only HandChangeRecord.
void SendHandChange(const HandChangeRecord& record) { gEventManager.m_HandChangeEvents.Send(&record); }
