// Particle systems: flares and smoke in the stands, ticker tape, rain and
// snow. A PARTICLE_SYSTEM element of a particle file describes one system
// (colours, sizes, life, mass, gravity, emitters, spawned systems, flicker,
// glow, shader); the file's systems are kept as prototypes, and the effects
// copy them into instances that live in the stadium. Particles are spawned
// here each frame, integrated by VU0 programs 2 and 3 in batches of 60 and
// drawn by VU1 program 40. Everything random comes from PresentationRandom.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>
#include <string>
#include <vector>

class Camera;
class DrawList;
class Shader;
class TextureList;
class XmlFile;
class XmlNode;

struct ParticleEmitter {
    enum Type : int { kPoint = 0, kSphere = 1, kDisc = 2, kRectangle = 3, kOther = 4 };
    int type = kPoint;
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 direction{0.0f, 1.0f, 0.0f, 0.0f};
    Vec4 axis1{1.0f, 0.0f, 0.0f, 0.0f};
    Vec4 axis2{0.0f, 0.0f, 1.0f, 0.0f};
    float extent1 = 0.0f, extent2 = 0.0f;
    Vec4 baseVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    float angularDeviation = 0.1f;
    float speedMean = 5.0f, speedSpread = 1.0f;
    float rate = 61.0f;
    bool on = true;

    // The two axes that follow from the direction (every type but Rectangle).
    void AxesFromDirection();
};

class ParticleSystem;

struct ParticleSpawn {
    enum State : int { kOff = 0, kOn = 1, kInheritVelocity = 2, kScatterOffVelocity = 3, kExplodeOffVelocity = 4, kOther = 5 };
    int state = kOff;
    ParticleSystem* system = nullptr;
    std::string systemName;
    float probability = 1.0f;
    int count = 1;
    Vec4 direction{0.0f, 1.0f, 0.0f, 0.0f}, axis1{1.0f, 0.0f, 0.0f, 0.0f}, axis2{0.0f, 0.0f, 1.0f, 0.0f};
    float angularDeviation = 0.1f;
    float speedMean = 5.0f, speedSpread = 1.0f;
};

struct ParticleTemplate {
    std::string name;
    std::string directory;
    const XmlNode* element = nullptr;
    // The systems of the template, by name, in the order given.
    std::vector<std::string> systems;
};

class ParticleSystem {
public:
    enum DrawType : int { kLine = 0, kTile = 1, kBackgroundTile = 2, kOtherType = 3 };
    static constexpr int kBatch = 60;
    static constexpr int kMaxParticles = 65520;
    static constexpr int kMaxFrames = 127;

    // A prototype from its element (the shader is found when the library
    // holds it; directory is where its textures are looked for).
    ParticleSystem(const XmlNode* element, const char* directory);
    // An instance: the prototype's settings, empty particle arrays.
    explicit ParticleSystem(const ParticleSystem& prototype);
    ParticleSystem& operator=(const ParticleSystem&) = delete;
    ~ParticleSystem();

    // The prototypes and templates of a particle file's root.
    static void LoadTemplates(const XmlNode* root, const char* directory);
    static ParticleSystem* FindSystem(const char* name);
    static ParticleTemplate* FindTemplate(const char* name);
    static void ReleaseTemplates();
    static const std::vector<ParticleSystem*>& Prototypes();

    static void RegisterActive(ParticleSystem* system);
    static void UnregisterActive(ParticleSystem* system);
    static const std::vector<ParticleSystem*>& Active();
    // The shared flicker timer back to its start (a new match).
    static void ResetFlickerTimer();

    // One frame: flicker, spawning, integration and deaths, the glow's drift.
    // playbackSpeed is the replay's (1 in play).
    void Update(float playbackSpeed = 1.0f);
    // Spawns the frame's particles of every emitter that is on.
    void Spawn();
    // Integrates the live particles and lets those of age 1 die.
    void Integrate();
    // Draws the live particles (VU1 program 40) into the list, and the glow
    // sprites of every SAMPLE-th one (program 41) when the system glows.
    void Draw(const Camera& camera, DrawList& list, TextureList* textures);

    void SetPosition(const Vec4& point);
    void SetDirection(const Vec4& direction);
    void SetCollisionPlane(const Vec4& plane);
    void SetEmitting(bool on);
    // The camera-attached form follows a point ahead of the camera.
    void SetColours(const float start[4], const float end[4]);
    // Kills every particle.
    void Clear();

    int LiveCount() const { return m_Capacity - m_FreeCount; }
    int Capacity() const { return m_Capacity; }
    // Emits count particles at the position with the given velocity (the
    // spawn records' entry; the emitters go through Spawn).
    int EmitAt(const Vec4& position, const Vec4& velocity, int count);

    std::string m_Name = "Unnamed System";
    float m_StartColour[4] = {128.0f, 128.0f, 128.0f, 128.0f};
    float m_EndColour[4] = {128.0f, 128.0f, 128.0f, 128.0f};
    float m_ColourDiff[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_Radius[4] = {10.0f, 10.0f, 0.0f, 127.0f};
    Vec4 m_Gravity{0.0f, -97.5f, 0.0f, 0.0f};
    int m_Capacity = 496;
    float m_MassMean = 1.0f, m_MassSpread = 0.0f;
    float m_LifeMean = 5.0f, m_LifeSpread = 1.0f;
    float m_StepTime = 0.02f;
    Vec4 m_Force{50.0f, 0.0f, 0.0f, 0.0f};
    std::vector<ParticleEmitter> m_Emitters;
    ParticleSpawn m_Spawn;
    Vec4 m_CollisionPlane{0.0f, 0.0f, 0.0f, 0.0f};
    Matrix44 m_CollisionMatrix{};
    bool m_HasCollisionPlane = false;
    float m_RandomForce = 0.0f;
    bool m_NeverCull = false;
    bool m_HasGlow = false;
    float m_GlowScale = 1.0f;
    float m_GlowColour[4] = {128.0f, 128.0f, 128.0f, 128.0f};
    int m_GlowSample = 1;
    float m_GlowTimer = 0.0f;
    float m_GlowDrift[8] = {};
    int m_GlowPlace = 0;
    Shader* m_pShader = nullptr;
    Shader* m_pGlowShader = nullptr;
    int m_Type = kTile;
    int m_Frames = 1;
    // Frame animation: a frame byte per particle (twice the frame), the
    // two tables of each frame's texture corners.
    std::vector<std::uint8_t> m_FrameBytes;
    std::vector<Vec4> m_FrameFirst, m_FrameSecond;
    // The particle arrays: position (w the age, 0 to 1), velocity (w the
    // ageing rate), alive flags and the stack of free indices.
    std::vector<Vec4> m_Positions, m_Velocities;
    std::vector<std::uint8_t> m_Alive;
    std::vector<std::uint16_t> m_Free;
    int m_FreeCount = 0;
    Vec4 m_Reference{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_Active = true;
    // The seconds of a streak (a Line system's tail).
    float m_StreakSeconds = 0.04f;
    // Particles that died in the last update (a test's and the reports' view).
    int m_DeathsLastUpdate = 0;

private:
    void AllocateArrays();
    void Flicker();
    void Place(const ParticleEmitter& e, Vec4& out) const;
    void Born(int index, const Vec4& position, const Vec4& velocity, float lifeMean, float lifeSpread);
    void Die(int index);
    void SpawnFrom(int index);
    void AdvanceGlow();
    void DrawParticles(const Camera& camera, DrawList& list, TextureList* textures, Shader* shader, int programId,
                       const float start[4], const float diff[4], const float radius[4], int every);
};

// The particle file of the match: read, kept, freed.
bool LoadParticleFile(const char* file, const char* directory);
void ReleaseParticleFile();
