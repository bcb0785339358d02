// A particle effect of the stadium: the instances of one or more particle
// systems that start and stop emitting together, updated once a frame and
// drawn as a scene node. Weather effects are made from a PARTICLE_SYSTEM
// element (camera-attached ones follow a point ahead of the camera), effect
// sets from a particle TEMPLATE. This is the least the weather and the
// effect sets need; the stadium grows it.
#pragma once

#include "foundation/MathUtil.h"
#include "render/scene/SceneNode.h"

#include <cstdint>
#include <vector>

class Camera;
class DrawList;
class ParticleSystem;
class RenderGraph;
struct ParticleTemplate;
class TextureList;
class XmlNode;

class ParticleEffect : public SceneNode {
public:
    // One system from its element (directory for its textures); a camera
    // distance above 0 makes a camera-attached effect.
    ParticleEffect(const XmlNode* element, const char* directory, float cameraDistance = 0.0f);
    // A system instance of every system the template names.
    static ParticleEffect* CreateFromTemplate(const ParticleTemplate& particleTemplate);
    ~ParticleEffect() override;

    void StartEmitting(std::uint8_t* usedByte, float seconds);
    void StopEmitting(bool refresh);
    bool IsEmitting() const { return m_Emitting; }
    bool IsBusy() const { return m_Busy; }
    // The effect is idle: never started or run out with no particle left.
    bool IsIdle() const { return !m_Emitting && !m_Busy; }

    // One frame: the emission time, the flags, the used byte, the systems.
    void UpdateEffect(float playbackSpeed);
    // A camera-attached effect moves its emitters ahead of the camera.
    void FollowCamera(const Camera& camera);
    void DrawEffect(const Camera& camera, DrawList& list, TextureList* textures);

    void SetPosition(const Vec4& point);
    void SetDirection(const Vec4& direction);
    void SetCollisionPlane(const Vec4& plane);
    // The velocity every emitter adds to its particles (a moving source).
    void SetSpawnVector(const Vec4& velocity);
    // Takes over the other effect's systems (it is left with none).
    void TakeSystems(ParticleEffect& other);
    // An effect with no system yet (systems are taken or shared into it).
    static ParticleEffect* CreateEmpty() { return new ParticleEffect; }
    // Lists a system another effect owns: this effect draws and drives it
    // but neither steps it (its owner does, once a frame) nor frees it. The
    // owner must outlive this effect.
    void ShareSystem(ParticleSystem* system);
    bool Owns(const ParticleSystem* system) const;
    // The "GLOBAL_FORCE" of every system this effect owns.
    void SetGlobalForce(const Vec4& force);
    ParticleSystem* GetSystem(int index) const;
    int SystemCount() const { return static_cast<int>(m_Systems.size()); }
    int LiveCount() const;
    float CameraDistance() const { return m_CameraDistance; }

    // The scene: drawn when it has particles (queued for the particle leaf).
    int Cull(DrawList& list, const Camera& camera) override;
    void Render() override;
    void RefreshRenderInstances() override {}

    // The effects the scene handed over this frame, drawn by the leaf.
    static void DrawQueued(const Camera& camera, DrawList& list, TextureList* textures);
    static void ClearQueue();
    static int QueuedCount();
    // Hands the queued effects to the graph's "ParticleNode" leaf, drawn in
    // its blended pass with the lens flares after them; false when the
    // graph has no such leaf.
    static bool AttachToGraph(RenderGraph& graph);

private:
    ParticleEffect() = default;
    void LinkSpawnedSystems();

    std::vector<ParticleSystem*> m_Systems;
    std::vector<ParticleSystem*> m_Shared;  // listed, owned by another effect
    bool m_Emitting = false;
    bool m_Busy = false;
    float m_Seconds = 0.0f;
    std::uint8_t* m_pUsedByte = nullptr;
    float m_CameraDistance = 0.0f;
};
