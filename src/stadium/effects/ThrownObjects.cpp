/*
 * Flies a fixed set of items in steps of 0.02 seconds and draws those that are live. Throw puts an
 * item in flight, Step moves it, bounces it at height zero and marks it landed once it hardly
 * moves, and Cull retires it after its rest when the camera no longer sees it. The toilet rolls
 * hook into these stages to carry a matrix and a cloth streamer along with each item. Positions,
 * velocities and states pass through replays, where Interpolate takes the place of stepping.
 */
#include "stadium/effects/ThrownObjects.h"

#include "foundation/Clock.h"
#include "foundation/MemPool.h"
#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "render/Camera.h"
#include "render/PresentationRandom.h"
#include "render/nodes/ClothGrid.h"
#include "render/mesh/MeshDescription.h"
#include "render/scene/RenderGraph.h"
#include "render/shaders/ShaderXml.h"
#include "stadium/props/PitchsideProps.h"
#include "stadium/scene/StadiumScene.h"
#include "stadium/scene/SceneReferences.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float kStep = 0.02f;
// A distance per step, not a speed: at 0.02 seconds a step, 0.04 means that an item slower than 2
// units per second counts as landed.
constexpr float kRestDistance = 0.04f;
constexpr float kRestSeconds = 6.0f;
const Vec4 kGravity{0.0f, -9.81f, 0.0f, 0.0f};

// Leaves out untouched when the child is missing, does not start with a number or is not finite,
// so the caller's default survives. Text after the number is ignored.
bool ReadFloat(const XmlNode* element, const char* name, float& out) {
    const char* text = ShaderXml::ChildText(element, name);
    if (text == nullptr) return false;
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

// Takes the first direct child with exactly this name. The result tells whether the element
// exists, not whether its values could be read.
bool ReadThrownObjectPhysics(const XmlNode* root, const char* name, ThrownObjectPhysics& out) {
    if (root == nullptr || name == nullptr) return false;
    const XmlNode* element = nullptr;
    for (const XmlNode* c = root->FirstChild(); c != nullptr && element == nullptr; c = c->NextSibling())
        if (c->NodeName() != nullptr && std::strcmp(c->NodeName(), name) == 0) element = c;
    if (element == nullptr) return false;
    ReadFloat(element, "MASS", out.mass);
    ReadFloat(element, "RESTITUTION", out.restitution);
    ReadFloat(element, "MAX_VEL", out.maxVelocity);
    ReadFloat(element, "VELOCITY_DEV", out.velocityDeviation);
    ReadFloat(element, "BOUNCE_COEF", out.bounceCoefficient);
    return true;
}

// ------------------------------------------------------------- ThrownObject

ThrownObject::ThrownObject(const char* name) : Replayable(kStateBytes) {
    m_Flags = kFlagUpdate | kFlagFirst | kFlagNotInTree;
    m_pOrderNode = References::ResolveReference("EntityNode", kOrderNodeReferenceType);
    ThrownObjectPhysics physics;
    char path[128];
    std::snprintf(path, sizeof path, "%s\\%s", "PHYSICS", "ThrownObPhysics.xml");
    XmlFile file(path, false);
    if (!ReadThrownObjectPhysics(file.RootNode(), name, physics))
        kvoPrintf("thrown objects: no \"%s\" in %s; the defaults hold\n", name ? name : "", path);
    SetPhysics(physics);
}

ThrownObject::~ThrownObject() {
    for (RenderInstanceList& list : m_Instances)
        for (RenderInstance* i : list.m_Instances) delete i;
}

// Change the physics through here, or m_Weight goes stale. Mass scales the fall itself: 30 gives
// -294.3, which takes 5.886 off the upward velocity in each step.
void ThrownObject::SetPhysics(const ThrownObjectPhysics& p) {
    m_Physics = p;
    m_Weight = Vec4{kGravity.x * p.mass, kGravity.y * p.mass, kGravity.z * p.mass, 0.0f};
}

// An item still flying or resting simply starts again. Its old rest timer does no harm, as it is
// read in the landed state and set afresh on landing.
void ThrownObject::Throw(int item, const Vec4& from) {
    if (item < 0 || item >= kItems) return;
    Item& it = m_Items[item];
    it.state = kFlying;
    it.position = Vec4{from.x, from.y, from.z, 1.0f};
    // Aims at the origin, with the height turned into lift: from (3000, 1000, 0) the direction is
    // (-3000, 1200, 0), about (-0.93, 0.37, 0) once normalised.
    Vec4 d{-from.x, 1.2f * from.y, -from.z, 0.0f};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // At the origin there is no direction, so d stays zero and the first step lands the item on
    // the spot.
    if (length > 0.0f) d = Vec4{d.x / length, d.y / length, d.z / length, 0.0f};
    // The random word read unsigned times 2^-31: 0 to 2.
    const float u = PresentationRandom::Uniform() * 2.0f;
    // With the default physics the speed runs from 600 to 600 * (1 + 2 * 0.2) = 840.
    const float speed = m_Physics.maxVelocity * (1.0f + u * m_Physics.velocityDeviation);
    it.velocity = Vec4{d.x * speed, d.y * speed, d.z * speed, 0.0f};
}

void ThrownObject::Step() {
    for (int i = 0; i < kItems; ++i) {
        Item& it = m_Items[i];
        if (it.state == kInactive) {
            // Render goes by this flag, so an item retired in Cull leaves the picture at the next
            // step.
            m_Moving[i] = 0;
            continue;
        }
        m_Moving[i] = 1;
        if (it.state == kLanded) {
            // The timer stops at zero and the hook keeps being called until Cull retires the item.
            if (m_RestTimer[i] > 0) --m_RestTimer[i];
            OnRestStep(i, m_RestTimer[i]);
            continue;
        }
        // The ground is tested before the move, so an item can end one step slightly below zero
        // and is lifted back at the start of the next.
        if (it.position.y < 0.0f) {
            it.position.y = 0.0f;
            // The vertical speed takes both factors: with the defaults -1.4 * 0.3 = -0.42, so a
            // fall at 100 rebounds at 42, while the sideways speed keeps 0.3 of itself.
            it.velocity.y *= -m_Physics.bounceCoefficient;
            it.velocity.x *= m_Physics.restitution;
            it.velocity.y *= m_Physics.restitution;
            it.velocity.z *= m_Physics.restitution;
        }
        // The move uses the velocity from before this step's gravity, and the same d serves the
        // rest test below.
        const Vec4 d{it.velocity.x * kStep, it.velocity.y * kStep, it.velocity.z * kStep, 0.0f};
        it.position.x += d.x;
        it.position.y += d.y;
        it.position.z += d.z;
        it.velocity.x += m_Weight.x * kStep;
        it.velocity.y += m_Weight.y * kStep;
        it.velocity.z += m_Weight.z * kStep;
        OnMoved(i);
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < kRestDistance) {
            it.state = kLanded;
            m_RestTimer[i] = static_cast<std::int16_t>(kRestSeconds * static_cast<float>(FramesPerSecond));
            OnLanded(i);
        }
    }
}

int ThrownObject::Cull(DrawList&, const Camera& camera) {
    // An item whose rest is over stays until the camera cannot place it on the screen, so it does
    // not vanish in plain view.
    for (Item& it : m_Items)
        if (it.state == kLanded && m_RestTimer[&it - m_Items] <= 0) {
            float x = 0.0f, y = 0.0f;
            if (!camera.WorldToScreen(it.position, &x, &y)) it.state = kInactive;
        }
    return 2;
}

void ThrownObject::Render() {
    auto* order = static_cast<RenderOrderNode*>(m_pOrderNode);
    if (order == nullptr) return;
    for (int i = 0; i < kItems; ++i)
        if (m_Moving[i] != 0)
            for (RenderInstance* r : m_Instances[i].m_Instances) order->Queue(r);
}

void ThrownObject::RefreshRenderInstances() {
    for (RenderInstanceList& list : m_Instances) ::RefreshRenderInstances(list);
}

// Each item takes 48 bytes: position at 0, velocity at 16, state at 32 and 12 zero bytes, so three
// fill the 144. Interpolate reads the same offsets and must change with this. The rest timer is
// not recorded.
void ThrownObject::SaveState(void* state) {
    auto* bytes = static_cast<std::uint8_t*>(state);
    std::memset(bytes, 0, kStateBytes);
    for (int i = 0; i < kItems; ++i) {
        std::memcpy(bytes + 48 * i, &m_Items[i].position, 16);
        std::memcpy(bytes + 48 * i + 16, &m_Items[i].velocity, 16);
        std::memcpy(bytes + 48 * i + 32, &m_Items[i].state, 4);
    }
}

void ThrownObject::Interpolate(const void* previous, const void* next, float fraction, float) {
    const auto* a = static_cast<const std::uint8_t*>(previous);
    const auto* b = static_cast<const std::uint8_t*>(next);
    for (int i = 0; i < kItems; ++i) {
        Vec4 pa, pb;
        std::memcpy(&pa, a + 48 * i, 16);
        std::memcpy(&pb, b + 48 * i, 16);
        std::memcpy(&m_Items[i].velocity, b + 48 * i + 16, 16);
        std::memcpy(&m_Items[i].state, b + 48 * i + 32, 4);
        m_Items[i].position = Vec4{pa.x + (pb.x - pa.x) * fraction, pa.y + (pb.y - pa.y) * fraction,
                                   pa.z + (pb.z - pa.z) * fraction, 1.0f};
        m_Moving[i] = m_Items[i].state != kInactive ? 1 : 0;
    }
}

// -------------------------------------------------------------- ToiletRolls

ToiletRolls* ToiletRolls::ms_pCurrent = nullptr;

ToiletRolls::ToiletRolls() : ThrownObject("toiletroll") {
    ms_pCurrent = this;
    constexpr int kColumns = 2, kRows = 15;
    for (int i = 0; i < kItems; ++i) {
        auto* m = static_cast<Matrix44*>(MemAlign(64, sizeof(Matrix44)));
        // A roll without a matrix gets no streamer or lighting either, which is why later code
        // tests these pointers.
        if (m == nullptr) continue;
        std::memset(m, 0, sizeof(Matrix44));
        for (int k = 0; k < 4; ++k) m->m[k][k] = 1.0f;
        m_RollMatrices[i] = m;
        // Spacing is the size over the gaps between nodes: 12 / 1 = 12 across and 16 / 14, about
        // 1.14, along.
        auto* cloth = new ClothGridNode("toilet_roll.pim", "\\resources\\global\\TOILET_ROLL\\", kColumns, kRows, nullptr,
                                        nullptr, 12.0f / (kColumns - 1), 16.0f / (kRows - 1));
        cloth->LoadPhysicsParameters("ToiletRollPhysics.xml");
        for (int c = 0; c < kColumns; ++c) cloth->PinVertex(c, 0);
        cloth->SetAttachMatrix(m);
        m_Streamers[i] = cloth;
        m_StreamerNodes[i] = new ClothRenderNode(cloth);
        if (m_pOrderNode != nullptr)
            AddRenderInstance(m_Instances[i], new RenderInstance(this, m_pOrderNode, m_StreamerNodes[i], nullptr));
    }
    // The rolls themselves, lit, each at its own matrix.
    auto* roll = static_cast<MeshGroup*>(References::FindReference("TOILET_ROLL", kMeshObjectMesh));
    const auto* lights =
        static_cast<const LightSet*>(References::ResolveReference("DefaultLightSet", References::ReferenceType(3)));
    for (int i = 0; i < kItems && roll != nullptr && m_pOrderNode != nullptr; ++i) {
        if (m_RollMatrices[i] == nullptr) continue;
        m_RollLighting[i] = new NodeLighting;
        m_RollLighting[i]->context.m_pLightSet = lights;
        // One matrix can serve as world and rotation because its upper part stays the identity;
        // the rolls move but do not turn.
        m_RollLighting[i]->context.m_pWorld = m_RollMatrices[i];
        m_RollLighting[i]->context.m_pRotation = m_RollMatrices[i];
        for (Mesh* child : roll->m_Children)
            if (auto* rigid = dynamic_cast<RigidMesh*>(child))
                for (RenderNode* node : rigid->m_Nodes)
                    AddRenderInstance(m_Instances[i],
                                      new RenderInstance(this, m_pOrderNode, node, &m_RollLighting[i]->context));
    }
    RefreshRenderInstances();
}

ToiletRolls::~ToiletRolls() {
    if (ms_pCurrent == this) ms_pCurrent = nullptr;
    // The instances were made with the nodes and lighting deleted below, so they go first.
    // Clearing the lists keeps the base destructor from deleting them again.
    for (RenderInstanceList& list : m_Instances) {
        for (RenderInstance* i : list.m_Instances) delete i;
        list.m_Instances.clear();
    }
    for (int i = 0; i < kItems; ++i) {
        delete m_StreamerNodes[i];
        delete m_Streamers[i];
        delete m_RollLighting[i];
        Free(m_RollMatrices[i]);
    }
}

ToiletRolls* ToiletRolls::CreateOnce() { return ms_pCurrent != nullptr ? ms_pCurrent : new ToiletRolls; }

void ToiletRolls::Throw(int item, const Vec4& from) {
    ThrownObject::Throw(item, from);
    if (item < 0 || item >= kItems || m_RollMatrices[item] == nullptr) return;
    // The streamer starts again at the roll.
    Matrix44& m = *m_RollMatrices[item];
    m.m[3][0] = from.x;
    m.m[3][1] = from.y;
    m.m[3][2] = from.z;
    if (ClothGrid* cloth = m_Streamers[item]) {
        // The matrix must already hold the new place, as the cloth settles against it. Setting it
        // active undoes the switch-off in OnRestStep.
        cloth->ResetVertices(false, false);
        cloth->SettleVertices(m);
        cloth->m_bActive = 1;
    }
}

void ToiletRolls::OnRestStep(int item, int framesLeft) {
    // Half-way through the rest the streamer lies still.
    if (ClothGrid* cloth = m_Streamers[item])
        if (framesLeft < static_cast<int>(3.0f * static_cast<float>(FramesPerSecond))) cloth->m_bActive = 0;
}

void ToiletRolls::OnMoved(int item) {
    if (Matrix44* m = m_RollMatrices[item]) {
        m->m[3][0] = m_Items[item].position.x;
        m->m[3][1] = m_Items[item].position.y;
        m->m[3][2] = m_Items[item].position.z;
    }
}

void StepThrownObjects() {
    if (ToiletRolls* rolls = ToiletRolls::Current()) rolls->Step();
}
