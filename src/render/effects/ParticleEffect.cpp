/*
 * Drives a group of particle systems as one unit: it switches their emission on and off, steps
 * them once a frame and draws them directly or through a static queue. On the queued path Render
 * adds the effect, and the graph's leaf callback draws the whole queue and empties it, so an
 * effect has to be rendered again for the next frame. Systems in m_Shared are positioned, started
 * and drawn like the others, but their owner steps and deletes them.
 */
#include "render/effects/ParticleEffect.h"

#include "foundation/Clock.h"
#include "render/Camera.h"
#include "render/effects/LensFlare.h"
#include "render/effects/ParticleSystem.h"
#include "render/scene/RenderGraph.h"

#include <algorithm>

namespace {

std::vector<ParticleEffect*>& EffectDrawQueue() {
    static std::vector<ParticleEffect*> s_Queue;
    return s_Queue;
}

}  // namespace

ParticleEffect::ParticleEffect(const XmlNode* element, const char* directory, float cameraDistance)
    : m_CameraDistance(cameraDistance) {
    ParticleSystem prototype(element, directory);
    // The copy takes the prototype's settings with an empty particle pool of its own; the
    // prototype ends with this scope.
    auto* system = new ParticleSystem(prototype);
    system->SetEmitting(false);
    m_Systems.push_back(system);
    ParticleSystem::RegisterActive(system);
}

ParticleEffect* ParticleEffect::CreateFromTemplate(const ParticleTemplate& t) {
    auto* effect = new ParticleEffect;
    // A name without a loaded prototype is skipped, so the effect may hold fewer systems than the
    // template lists.
    for (const std::string& name : t.systems)
        if (const ParticleSystem* prototype = ParticleSystem::FindSystem(name.c_str())) {
            auto* system = new ParticleSystem(*prototype);
            system->SetEmitting(false);
            effect->m_Systems.push_back(system);
            ParticleSystem::RegisterActive(system);
        }
    // Has to follow the loop: a copy still carries its prototype's spawn target, and the instance
    // to feed may come later in the list.
    effect->LinkSpawnedSystems();
    return effect;
}

ParticleEffect::~ParticleEffect() {
    // Without this, DrawQueued could follow a pointer to a deleted effect.
    std::vector<ParticleEffect*>& queue = EffectDrawQueue();
    queue.erase(std::remove(queue.begin(), queue.end(), this), queue.end());
    for (ParticleSystem* s : m_Systems)
        if (Owns(s)) delete s;
}

bool ParticleEffect::Owns(const ParticleSystem* system) const {
    return std::find(m_Shared.begin(), m_Shared.end(), system) == m_Shared.end();
}

void ParticleEffect::ShareSystem(ParticleSystem* system) {
    // Refusing a listed system keeps an owned one out of m_Shared, where it would no longer be
    // stepped or freed.
    if (system == nullptr || std::find(m_Systems.begin(), m_Systems.end(), system) != m_Systems.end()) return;
    m_Systems.push_back(system);
    m_Shared.push_back(system);
}

void ParticleEffect::SetGlobalForce(const Vec4& force) {
    for (ParticleSystem* s : m_Systems)
        if (Owns(s)) s->m_Force = Vec4{force.x, force.y, force.z, 0.0f};
}

// A spawn record feeds the instance of its system in the same effect; one
// that names a system the effect lacks spawns nothing.
void ParticleEffect::LinkSpawnedSystems() {
    for (ParticleSystem* s : m_Systems) {
        ParticleSystem* target = nullptr;
        // The search runs to the end, so of two systems with the same name the later one is fed.
        for (ParticleSystem* other : m_Systems)
            if (other != s && other->m_Name == s->m_Spawn.systemName) target = other;
        s->m_Spawn.system = target;
    }
}

void ParticleEffect::StartEmitting(std::uint8_t* usedByte, float seconds) {
    for (ParticleSystem* s : m_Systems) s->SetEmitting(true);
    m_Emitting = true;
    m_Busy = true;
    // The byte belongs to the caller and must stay valid until UpdateEffect finds the effect idle
    // and drops the pointer.
    m_pUsedByte = usedByte;
    m_Seconds = seconds;
}

void ParticleEffect::StopEmitting(bool refresh) {
    for (ParticleSystem* s : m_Systems) s->SetEmitting(false);
    m_Emitting = false;
    if (refresh)
        for (ParticleSystem* s : m_Systems) s->Clear();
}

int ParticleEffect::LiveCount() const {
    int n = 0;
    for (const ParticleSystem* s : m_Systems) n += s->LiveCount();
    return n;
}

void ParticleEffect::UpdateEffect(float playbackSpeed) {
    if (m_Emitting) {
        // Emission time ignores playbackSpeed. With 0.05 seconds at 50 frames a second it goes
        // 0.03, 0.01, -0.01: the third update stops the emitters before the systems are stepped,
        // so two updates emit.
        m_Seconds -= 1.0f / static_cast<float>(FramesPerSecond > 0 ? FramesPerSecond : 50);
        if (m_Seconds <= 0.0f) StopEmitting(false);
    }
    for (ParticleSystem* s : m_Systems)
        if (Owns(s)) s->Update(playbackSpeed);
    // Particles outlive the emission, so the effect stays busy until the last one is gone, those
    // of shared systems included.
    m_Busy = m_Emitting || LiveCount() > 0;
    if (!m_Busy && m_pUsedByte != nullptr) {
        if (*m_pUsedByte == 1) *m_pUsedByte = 0;
        m_pUsedByte = nullptr;
    }
}

void ParticleEffect::FollowCamera(const Camera& camera) {
    if (m_CameraDistance <= 0.0f) return;
    const Vec4 at{camera.position.x + camera.forward.x * m_CameraDistance,
                  camera.position.y + camera.forward.y * m_CameraDistance,
                  camera.position.z + camera.forward.z * m_CameraDistance, 1.0f};
    for (ParticleSystem* s : m_Systems) {
        // This refers to the old point, so m_Reference may change only after the loop. With the
        // old point at x 10, an emitter at 12 and the new point at 30, the emitter moves to 32.
        const Vec4& e = s->m_Reference;
        // The emitters keep their offsets from the effect's point.
        for (ParticleEmitter& em : s->m_Emitters) {
            em.position.x += at.x - e.x;
            em.position.y += at.y - e.y;
            em.position.z += at.z - e.z;
        }
        s->m_Reference = at;
    }
}

void ParticleEffect::DrawEffect(const Camera& camera, DrawList& list, TextureList* textures) {
    for (ParticleSystem* s : m_Systems) s->Draw(camera, list, textures);
}

void ParticleEffect::SetPosition(const Vec4& point) {
    // Unlike FollowCamera, this puts the emitters on the point itself, and their offsets from each
    // other are lost.
    for (ParticleSystem* s : m_Systems) s->SetPosition(point);
}

void ParticleEffect::SetDirection(const Vec4& direction) {
    for (ParticleSystem* s : m_Systems) s->SetDirection(direction);
}

void ParticleEffect::SetCollisionPlane(const Vec4& plane) {
    for (ParticleSystem* s : m_Systems) s->SetCollisionPlane(plane);
}

void ParticleEffect::SetSpawnVector(const Vec4& velocity) {
    for (ParticleSystem* s : m_Systems)
        for (ParticleEmitter& e : s->m_Emitters) e.baseVelocity = Vec4{velocity.x, velocity.y, velocity.z, 0.0f};
}

void ParticleEffect::TakeSystems(ParticleEffect& other) {
    m_Systems.insert(m_Systems.end(), other.m_Systems.begin(), other.m_Systems.end());
    // The shared marks move along, so this effect does not free borrowed systems either.
    m_Shared.insert(m_Shared.end(), other.m_Shared.begin(), other.m_Shared.end());
    other.m_Systems.clear();
    other.m_Shared.clear();
    // A record may name a system that came from the other effect, so the targets are looked up
    // again in the joined list.
    LinkSpawnedSystems();
}

ParticleSystem* ParticleEffect::GetSystem(int index) const {
    return index >= 0 && index < SystemCount() ? m_Systems[static_cast<std::size_t>(index)] : nullptr;
}

int ParticleEffect::Cull(DrawList& list, const Camera& camera) {
    (void)list;
    (void)camera;
    return LiveCount() > 0 ? 1 : 0;
}

void ParticleEffect::Render() {
    std::vector<ParticleEffect*>& queue = EffectDrawQueue();
    if (std::find(queue.begin(), queue.end(), this) == queue.end()) queue.push_back(this);
}

void ParticleEffect::DrawQueued(const Camera& camera, DrawList& list, TextureList* textures) {
    // A system two effects list is drawn once.
    static std::vector<const ParticleSystem*> drawn;
    drawn.clear();
    for (ParticleEffect* e : EffectDrawQueue())
        for (ParticleSystem* s : e->m_Systems) {
            if (std::find(drawn.begin(), drawn.end(), s) != drawn.end()) continue;
            drawn.push_back(s);
            s->Draw(camera, list, textures);
        }
    EffectDrawQueue().clear();
}

void ParticleEffect::ClearQueue() { EffectDrawQueue().clear(); }

int ParticleEffect::QueuedCount() { return static_cast<int>(EffectDrawQueue().size()); }

bool ParticleEffect::AttachToGraph(RenderGraph& graph) {
    return graph.AttachToLeaf(
        "ParticleNode",
        [](void*, const Camera& camera, DrawList& list, TextureList* textures, int pass) {
            // Drawing in another pass would also empty the queue, leaving nothing for the blended
            // one.
            if (pass != 1) return;
            DrawQueued(camera, list, textures);
            // The floodlights' flares over everything the graph drew.
            LensFlare::DrawAll(camera, list, textures);
        },
        nullptr);
}
