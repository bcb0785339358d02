/*
 * Creates and steps the stadium's particle effects, breath puffs and self-animating meshes. Scene
 * effects are listed when made and leave the list only through ForgetStadiumEffectNodes, so that
 * call must come before the next step once they are deleted. Vertex-animated objects list and
 * unlist themselves, and the latest breath node is kept in a single pointer.
 * StepStadiumEffectNodes moves everything on by a frame; in a replay the particles stand still and
 * the animated meshes advance through Interpolate instead.
 */
#include "stadium/effects/AtmosphereEffects.h"

#include "foundation/Clock.h"
#include "foundation/References.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "render/effects/ParticleEffect.h"
#include "render/effects/ParticleSystem.h"
#include "render/effects/Weather.h"
#include "render/mesh/MeshXml.h"
#include "render/shaders/ShaderXml.h"
#include "stadium/effects/ThrownObjects.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<ParticleEffect*> s_SceneEffects;
std::vector<VertexAnimObject*> s_VertexAnimObjects;
BreathNode* s_pBreath = nullptr;

}  // namespace

// ------------------------------------------------------ scene particle effect

// A system of the scene's effects already running under the label.
ParticleSystem* ActiveSceneSystem(const char* label) {
    // Only systems an effect owns are matched, so one it merely shares is found through its owner.
    for (ParticleEffect* e : s_SceneEffects)
        for (int i = 0; i < e->SystemCount(); ++i)
            if (ParticleSystem* s = e->GetSystem(i); s != nullptr && e->Owns(s) && s->m_Name == label) return s;
    return nullptr;
}

// Reads all children before making any system, so the order of the child elements doesn't matter.
// Returns null for a null element or when no name yields a system.
ParticleEffect* MakeSceneParticleEffect(const XmlNode* element) {
    if (element == nullptr) return nullptr;
    Vec4 plane{}, direction{}, force{0.0f, 0.0f, 0.0f, 1.0f};
    bool hasPlane = false, hasDirection = false;
    std::vector<const char*> names;
    for (const XmlNode* c = element->FirstChild(); c != nullptr; c = c->NextSibling()) {
        const char* n = c->NodeName();
        if (n == nullptr) continue;
        if (std::strcmp(n, "RESOURCES") == 0) {
            if (const char* v = c->NodeStringValue(); v != nullptr && *v != '\0') names.push_back(v);
        } else if (std::strcmp(n, "COLLISIONPLANE") == 0) {
            hasPlane = ReadVector4FromXml(c, plane);
        } else if (std::strcmp(n, "DIRECTION") == 0) {
            hasDirection = ReadVector4FromXml(c, direction);
        } else if (std::strcmp(n, "GLOBAL_FORCE") == 0) {
            // A force that can't be read goes back to the default, whatever the failed read left
            // in it.
            if (!ReadVector4FromXml(c, force)) force = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        }
    }
    // The systems made here take the element's settings; a name that labels
    // a system already running in the scene shares that one as it is.
    ParticleEffect* effect = ParticleEffect::CreateEmpty();
    std::vector<ParticleSystem*> shared;
    for (const char* name : names) {
        // The new effect joins the scene list only at the end, so a name given twice in this
        // element doesn't find its own first system and is made twice.
        if (ParticleSystem* running = ActiveSceneSystem(name)) {
            shared.push_back(running);
            continue;
        }
        const ParticleTemplate* t = ParticleSystem::FindTemplate(name);
        if (t == nullptr) {
            kvoPrintf("particle effect: no template \"%s\"\n", name);
            continue;
        }
        ParticleEffect* part = ParticleEffect::CreateFromTemplate(*t);
        // The part only carries the systems across; they have to be taken over before it is
        // deleted.
        effect->TakeSystems(*part);
        delete part;
    }
    if (hasPlane) effect->SetCollisionPlane(plane);
    if (hasDirection) effect->SetDirection(direction);
    effect->SetGlobalForce(force);
    // Joined after the plane, direction and force are set, so those calls don't reach a system
    // that another effect is already running.
    for (ParticleSystem* s : shared) effect->ShareSystem(s);
    if (effect->SystemCount() == 0) {
        delete effect;
        return nullptr;
    }
    effect->m_Flags = SceneNode::kFlagUpdate | SceneNode::kFlagFirst | SceneNode::kFlagNotInTree;
    // Placed by the scene: emitting at once, practically for good.
    effect->StartEmitting(nullptr, 1000000.0f);
    s_SceneEffects.push_back(effect);
    return effect;
}

int SceneParticleEffectCount() { return static_cast<int>(s_SceneEffects.size()); }
ParticleEffect* SceneParticleEffect(int index) {
    return index >= 0 && index < SceneParticleEffectCount() ? s_SceneEffects[static_cast<std::size_t>(index)] : nullptr;
}

// --------------------------------------------------------------- BreathNode

bool (*BreathNode::ms_Head)(int slot, Matrix44& head, Vec4& motion) = nullptr;

BreathNode::BreathNode() {
    // Kept out of the tree: the node hands its puffs to the drawing.
    m_Flags = kFlagUpdate | kFlagFirst | kFlagNotInTree;
    const ParticleTemplate* t = ParticleSystem::FindTemplate("BREATH_TEMPLATE");
    if (t == nullptr) kvoPrintf("breath: no particle template \"BREATH_TEMPLATE\"; nobody breathes\n");
    for (int i = 0; i < kSlots; ++i) {
        m_Slots[i] = -1;
        // Without the template the effects stay null, which is why each use of them checks first;
        // slots are still filled and counted.
        if (t != nullptr) m_Effects[i] = ParticleEffect::CreateFromTemplate(*t);
    }
    s_pBreath = this;
}

BreathNode::~BreathNode() {
    // A node made later may have taken the pointer over, so it is cleared only if it still names
    // this one.
    if (s_pBreath == this) s_pBreath = nullptr;
    for (ParticleEffect*& e : m_Effects) {
        delete e;
        e = nullptr;
    }
}

int BreathNode::LiveCount() const {
    int n = 0;
    for (const ParticleEffect* e : m_Effects) n += e != nullptr ? e->LiveCount() : 0;
    return n;
}

void BreathNode::Step(bool replay) {
    // Entries are read further down only where the slot is marked 1, that is where the hook
    // returned true.
    Matrix44 heads[kSlots];
    Vec4 motion[kSlots];
    for (int i = 0; i < kSlots; ++i)
        m_Slots[i] = ms_Head != nullptr && ms_Head(i, heads[i], motion[i]) ? 1 : -1;
    if (replay) {
        // The counter stands still here, so after a replay the cycle goes on from where it
        // stopped.
        for (ParticleEffect* e : m_Effects)
            if (e != nullptr) e->StopEmitting(false);
    } else {
        // Breath shows only in the cold: while it snows.
        if (m_Counter % 3 == 0 && Weather::CurrentWeather() == 3) {
            // Slot k gets its turn at counter 3k: slot 10 at 30 and the last, slot 21, at 63. From
            // 66 to 149 k is 22 or more and nobody starts a puff. The counter runs in all
            // weathers, so a slot's turn passes unused when it isn't snowing.
            const int k = m_Counter / 3;
            if (k < kSlots && m_Slots[k] == 1 && m_Effects[k] != nullptr) m_Effects[k]->StartEmitting(nullptr, 0.4f);
        }
        m_Counter = (m_Counter + 1) % kCycle;
    }
    m_Active = 0;
    // Runs in replays too, so the effects keep following the heads. Slots with a player count as
    // active even when they have no effect.
    for (int i = 0; i < kSlots; ++i) {
        if (m_Slots[i] != 1) continue;
        ++m_Active;
        ParticleEffect* e = m_Effects[i];
        if (e == nullptr) continue;
        const Matrix44& m = heads[i];
        // In front of the mouth: along the head's forward (third) axis and up
        // its second.
        const Vec4 at{m.m[3][0] + 15.0f * m.m[2][0] + 6.0f * m.m[1][0], m.m[3][1] + 15.0f * m.m[2][1] + 6.0f * m.m[1][1],
                      m.m[3][2] + 15.0f * m.m[2][2] + 6.0f * m.m[1][2], 1.0f};
        e->SetPosition(at);
        e->SetSpawnVector(motion[i]);
        // The w of 0 marks a direction, where the position above has 1.
        e->SetDirection(Vec4{m.m[2][0], m.m[2][1], m.m[2][2], 0.0f});
    }
}

int BreathNode::Cull(DrawList&, const Camera&) {
    for (ParticleEffect* e : m_Effects)
        if (e != nullptr && e->LiveCount() > 0) e->Render();
    return 2;
}

BreathNode* CurrentBreathNode() { return s_pBreath; }

// --------------------------------------------------------- VertexAnimObject

VertexAnimObject::VertexAnimObject(VertAnimMesh* mesh) : Replayable(0), m_pMesh(mesh) {
    m_Flags = kFlagFirst | kFlagNotInTree;
    for (int k = 0; k < 4; ++k) m_World.m[k][k] = 1.0f;
    // The state points into this very object, so a copy would still use the first object's matrix
    // and would be missing from the list as well.
    m_State.transform = &m_World;
    s_VertexAnimObjects.push_back(this);
}

namespace {
// Takes the first vertex-animated child of the named mesh group. On null the object is still made
// and listed, but it neither advances nor draws.
VertAnimMesh* VertAnimMeshOf(const XmlNode* element) {
    const char* name = element ? ShaderXml::ChildText(element, "RESOURCES") : nullptr;
    auto* group = name ? static_cast<MeshGroup*>(References::FindReference(name, kMeshObjectMesh)) : nullptr;
    if (group != nullptr)
        for (::Mesh* child : group->m_Children)
            if (auto* vam = dynamic_cast<VertAnimMesh*>(child)) return vam;
    kvoPrintf("vertex-animated object: no animated mesh \"%s\"\n", name ? name : "");
    return nullptr;
}
}  // namespace

VertexAnimObject::~VertexAnimObject() {
    // Also works after ForgetStadiumEffectNodes has emptied the list: nothing is found and nothing
    // is erased.
    s_VertexAnimObjects.erase(std::remove(s_VertexAnimObjects.begin(), s_VertexAnimObjects.end(), this),
                              s_VertexAnimObjects.end());
}

VertexAnimObject::VertexAnimObject(const XmlNode* element) : VertexAnimObject(VertAnimMeshOf(element)) {}

void VertexAnimObject::Step(bool replay) {
    if (!replay && m_pMesh != nullptr) m_State.time += m_pMesh->FramesPerLogicFrame();
}

// Ignores the saved states and the fraction, as SaveState stores nothing. The elapsed time is
// turned into logic frames, so 0.5 counts as half of FramesPerSecond, and is added to the running
// time; a repeated call therefore moves the animation again.
void VertexAnimObject::Interpolate(const void*, const void*, float, float elapsed) {
    if (m_pMesh != nullptr)
        m_State.time += elapsed * static_cast<float>(FramesPerSecond) * m_pMesh->FramesPerLogicFrame();
}

int VertexAnimObject::Cull(DrawList& list, const Camera& camera) {
    if (m_pMesh == nullptr || !m_pMesh->IsBuilt()) return 0;
    m_pMesh->Draw(m_State, list, camera);
    return 1;
}

int VertexAnimObjectCount() { return static_cast<int>(s_VertexAnimObjects.size()); }
VertexAnimObject* VertexAnimObjectAt(int index) {
    return index >= 0 && index < VertexAnimObjectCount() ? s_VertexAnimObjects[static_cast<std::size_t>(index)] : nullptr;
}

// ------------------------------------------------------------------ stepping

void StepStadiumEffectNodes(float speed, bool replay) {
    // The particles hold still while a replay plays, as the weather's do.
    if (!replay)
        for (ParticleEffect* e : s_SceneEffects) e->UpdateEffect(speed);
    if (s_pBreath != nullptr) {
        // Comes before the updates below, so the particles are updated with this frame's head
        // positions and any puff just started.
        s_pBreath->Step(replay);
        if (!replay)
            for (int i = 0; i < BreathNode::kSlots; ++i)
                if (ParticleEffect* e = s_pBreath->Effect(i)) e->UpdateEffect(speed);
    }
    for (VertexAnimObject* o : s_VertexAnimObjects) o->Step(replay);
    if (!replay) StepThrownObjects();
}

// Drops the pointers without deleting the nodes. The breath pointer is left to the node's own
// destructor.
void ForgetStadiumEffectNodes() {
    s_SceneEffects.clear();
    s_VertexAnimObjects.clear();
}
