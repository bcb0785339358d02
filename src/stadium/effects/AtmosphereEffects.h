// The stadium's atmosphere from its scene file: particle effects placed by
// the entity list (a chimney's smoke), the players' breath in the cold and
// objects whose meshes carry their own vertex animation (a turning sign).
// Everything random here comes from the presentation's random numbers and
// the effects step once a frame in every run mode, drawn or not.
#pragma once

#include "foundation/MathUtil.h"
#include "render/mesh/VertAnimMesh.h"
#include "render/scene/Replayable.h"
#include "render/scene/SceneNode.h"

#include <cstdint>
#include <vector>

class ParticleEffect;
class XmlNode;

// The particle effect of a "PARTICLE_SYSTEM" entity: the systems of every
// template its "RESOURCES" children name, emitting at once for good, with
// the element's optional "COLLISIONPLANE", "DIRECTION" and "GLOBAL_FORCE".
// Null when no named template has a system.
ParticleEffect* MakeSceneParticleEffect(const XmlNode* element);

// The players' breath: a puff from each player's mouth every 150 frames,
// the 22 players 3 frames apart; none during a replay.
class BreathNode : public SceneNode {
public:
    static constexpr int kSlots = 22;
    static constexpr int kCycle = 150;
    BreathNode();
    ~BreathNode() override;

    // The frame's step: slots refilled, a puff started, the effects placed.
    void Step(bool replay);
    // The puffs are drawn by their own effects.
    int Cull(DrawList& list, const Camera& camera) override;
    void RefreshRenderInstances() override {}

    int ActiveCount() const { return m_Active; }
    int PuffCounter() const { return m_Counter; }
    ParticleEffect* Effect(int slot) const { return m_Effects[slot]; }
    int LiveCount() const;

    // Where the slot's player breathes from: the head's matrix (rows: x, y,
    // z axes and the position) and the player's motion; false when the slot
    // has no player. Slot i is player i mod 11 of side i / 11.
    static bool (*ms_Head)(int slot, Matrix44& head, Vec4& motion);

private:
    ParticleEffect* m_Effects[kSlots] = {};
    std::int32_t m_Slots[kSlots] = {};
    int m_Active = 0;
    int m_Counter = 0;
};

// An object of the stadium whose mesh plays its vertex animation for good;
// in replays it keeps running at its own speed through the replay's step.
class VertexAnimObject : public SceneNode, public Replayable {
public:
    explicit VertexAnimObject(const XmlNode* element);
    explicit VertexAnimObject(VertAnimMesh* mesh);
    ~VertexAnimObject() override;

    // Each frame outside replays: the animation's time advances one step.
    void Step(bool replay);
    int Cull(DrawList& list, const Camera& camera) override;
    void RefreshRenderInstances() override {}
    void SaveState(void*) override {}
    void Interpolate(const void* previous, const void* next, float fraction, float elapsed) override;

    float Time() const { return m_State.time; }
    VertAnimMesh* Mesh() const { return m_pMesh; }

private:
    Matrix44 m_World{};
    VertAnimMesh* m_pMesh = nullptr;
    VertAnimState m_State;
};

// The effects the entity list made, stepped every frame in every run mode
// (speed: the replay's playback speed, 1 in play).
void StepStadiumEffectNodes(float speed, bool replay);
void ForgetStadiumEffectNodes();
int SceneParticleEffectCount();
ParticleEffect* SceneParticleEffect(int index);
BreathNode* CurrentBreathNode();
int VertexAnimObjectCount();
VertexAnimObject* VertexAnimObjectAt(int index);
