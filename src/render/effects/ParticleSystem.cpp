/*
 * Simulates and draws pools of particles set up from XML. Prototypes and templates are read into
 * static lists, and effects copy a prototype to get an instance with its own arrays. Update sets
 * the step time, advances the pictures, emits, integrates on VU0 or through a fallback routine,
 * and retires particles whose age has reached 1; a death can emit into another system. Draw packs
 * the living ones into batches for a VU1 program. Position w carries the age and velocity w the
 * inverse of the life in frames, which birth, death and drawing rely on.
 */
#include "render/effects/ParticleSystem.h"

#include "foundation/Clock.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/vu/Vu0.h"
#include "platform/vu/programs/Vu0Programs.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "render/Camera.h"
#include "render/PresentationRandom.h"
#include "render/frame/DmaStream.h"
#include "render/frame/DrawList.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/Texture.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/shaders/ShaderPass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kPi = 3.14159265359f;
// In a VIF UNPACK code this bit adds the double-buffer base TOPS to the address, so one batch can
// be loaded while the previous one is processed.
constexpr std::uint32_t kParticleTopsRelative = 1u << 15;

// A function-local static exists from the first call on, whatever the order in which other statics
// are initialised.
std::vector<ParticleSystem*>& PrototypeList() {
    static std::vector<ParticleSystem*> s_List;
    return s_List;
}
std::vector<ParticleTemplate*>& TemplateList() {
    static std::vector<ParticleTemplate*> s_List;
    return s_List;
}
// Lists instances without owning them; a system's destructor takes it out.
std::vector<ParticleSystem*>& ActiveList() {
    static std::vector<ParticleSystem*> s_List;
    return s_List;
}
XmlFile*& ParticleFile() {
    static XmlFile* s_File = nullptr;
    return s_File;
}
float s_FlickerTimer = 0.1f;

const char* ParticleText(const XmlNode* parent, const char* name) {
    const XmlNode* n = parent ? parent->SelectSingleNode(name) : nullptr;
    return n ? n->NodeValue() : nullptr;
}

// Returns how many numbers were read and leaves the rest of out as the caller set it, which is how
// defaults survive. The text "1.5, 2" with a count of 3 returns 2 and keeps out[2].
int ParticleFloats(const XmlNode* parent, const char* name, float* out, int count) {
    const char* text = ParticleText(parent, name);
    if (text == nullptr) return 0;
    int got = 0;
    const char* at = text;
    while (got < count && *at) {
        char* end = nullptr;
        const float v = std::strtof(at, &end);
        if (end == at) break;
        // An infinity or NaN is counted but not stored: the default stays in its place and the
        // numbers after it keep their positions.
        if (std::isfinite(v)) out[got] = v;
        ++got;
        at = end;
        while (*at == ',' || *at == ' ' || *at == '\t') ++at;
    }
    return got;
}

// A vector too short to divide by becomes straight up, so the result has unit length for zero
// input too.
Vec4 ParticleNormalised(Vec4 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (l > 1e-12f) {
        v.x /= l;
        v.y /= l;
        v.z /= l;
    } else {
        v = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    }
    v.w = 0.0f;
    return v;
}

Vec4 ParticleCross(const Vec4& a, const Vec4& b) {
    return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// The axes of a direction (as an emitter's): two unit vectors perpendicular to it.
void ParticleAxes(const Vec4& d, Vec4& a1, Vec4& a2) {
    // Picks the form that does not collapse to zero. For d = (1, 0, 0) the second would give (0,
    // 0, 0), while the first gives (0, 0, 1). For d = (0, 1, 0) the second gives (0, 0, 1), and a2
    // becomes (1, 0, 0).
    a1 = d.x * d.x > d.y * d.y ? ParticleNormalised(Vec4{-d.z, 0.0f, d.x, 0.0f})
                               : ParticleNormalised(Vec4{0.0f, -d.z, d.y, 0.0f});
    a2 = ParticleCross(d, a1);
}

// speed x (cos b d + sin b (cos a axis1 + sin a axis2)).
Vec4 ParticleCone(const Vec4& d, const Vec4& a1, const Vec4& a2, float alpha, float beta, float speed) {
    // beta is the angle away from d and alpha the turn around it: beta 0 goes straight along d, a
    // quarter turn goes across it. The result has length speed as long as the three axes are
    // perpendicular unit vectors.
    const float cb = std::cos(beta), sb = std::sin(beta), ca = std::cos(alpha), sa = std::sin(alpha);
    return Vec4{speed * (cb * d.x + sb * (ca * a1.x + sa * a2.x)), speed * (cb * d.y + sb * (ca * a1.y + sa * a2.y)),
                speed * (cb * d.z + sb * (ca * a1.z + sa * a2.z)), 0.0f};
}

void ReadColour(const XmlNode* e, const char* name, float out[4]) {
    const char* text = ParticleText(e, name);
    if (text == nullptr) return;
    int c[4] = {0, 0, 0, 0x80};
    const int got = std::sscanf(text, "%d , %d , %d , %d", &c[0], &c[1], &c[2], &c[3]);
    // Fewer than three numbers leave the caller's colour untouched; with exactly three, alpha is
    // 0x80.
    if (got < 3) return;
    if (got == 3) c[3] = 0x80;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(std::clamp(c[i], 0, 255));
}

// A SHADER_REF's shader: the template's instance for its textures, else the
// shader of that name; null without one.
Shader* ParticleShaderOf(const XmlNode* ref, const char* directory) {
    if (ref == nullptr) return nullptr;
    const char* name = nullptr;
    ShaderTextureNames textures;
    int group = 0;
    ReadShaderRef(ref, "particle.pim", &name, textures, &group);
    if (name == nullptr) return nullptr;
    Shader* shader = textures.empty() ? nullptr : ShaderLibrary::GetShader(name, directory ? directory : "", textures, group);
    return shader != nullptr ? shader : ShaderLibrary::FindShader(name);
}

// Missing text gives -1, which the callers turn into their default; an unknown word gives count,
// one past the last name. The index is stored directly as the mode, so the order of the names must
// agree with the constants.
int ReadMode(const char* text, const char* const* names, int count) {
    if (text == nullptr) return -1;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(text, names[i]) == 0) return i;
    return count;
}

}  // namespace

void ParticleEmitter::AxesFromDirection() { ParticleAxes(direction, axis1, axis2); }

// The arrays are allocated at the very end, because their sizes depend on the particle number and
// the frame count read before.
ParticleSystem::ParticleSystem(const XmlNode* e, const char* directory) {
    if (const char* label = ParticleText(e, "PLABEL")) m_Name = label;
    ReadColour(e, "START_COL", m_StartColour);
    ReadColour(e, "END_COL", m_EndColour);
    for (int i = 0; i < 4; ++i) m_ColourDiff[i] = m_EndColour[i] - m_StartColour[i];
    float two[2] = {m_Radius[0], m_Radius[1]};
    if (ParticleFloats(e, "RADIUS", two, 2) >= 1) {
        m_Radius[0] = two[0];
        m_Radius[1] = two[1];
    }
    float g = 0.0f;
    // A positive value pulls down: 1 in the file becomes an acceleration of -100 along y.
    if (ParticleFloats(e, "GRAVITY", &g, 1) == 1) m_Gravity = Vec4{0.0f, -100.0f * g, 0.0f, 0.0f};
    if (const char* number = ParticleText(e, "NUMBER")) {
        long n = std::strtol(number, nullptr, 10);
        n = std::clamp(n, 0L, static_cast<long>(kMaxParticles));
        // Rounded up to whole groups of 16: 20 becomes 32, and 0 stays 0, a system without
        // particles.
        m_Capacity = static_cast<int>((n + 15) / 16 * 16);
    }
    float range[2] = {m_MassMean, m_MassSpread};
    // One number changes the mean and keeps the default spread; two replace both. The other ranges
    // work the same way.
    if (ParticleFloats(e, "MASS_RANGE", range, 2) >= 1) {
        m_MassMean = range[0];
        m_MassSpread = range[1];
    }
    range[0] = m_LifeMean;
    range[1] = m_LifeSpread;
    if (ParticleFloats(e, "LIFE_RANGE", range, 2) >= 1) {
        m_LifeMean = range[0];
        m_LifeSpread = range[1];
    }
    XmlNodeList emitters;
    if (e) e->SelectNodes("EMITTER", emitters);
    static const char* const kEmitterTypes[] = {"Point", "Sphere", "Disc", "Rectangle"};
    while (XmlNode* n = emitters.NextNode()) {
        ParticleEmitter em;
        const int type = ReadMode(ParticleText(n, "TYPE"), kEmitterTypes, 4);
        em.type = type < 0 ? ParticleEmitter::kPoint : type;
        float v[3] = {0.0f, 0.0f, 0.0f};
        // A position or direction needs its three numbers; a partial one is ignored as a whole.
        if (ParticleFloats(n, "POSITION", v, 3) == 3) em.position = Vec4{v[0], v[1], v[2], 1.0f};
        v[0] = 0.0f;
        v[1] = 1.0f;
        v[2] = 0.0f;
        if (ParticleFloats(n, "DIRECTION", v, 3) == 3) em.direction = ParticleNormalised(Vec4{v[0], v[1], v[2], 0.0f});
        ParticleFloats(n, "ANG_DEV", &em.angularDeviation, 1);
        float speed[2] = {em.speedMean, em.speedSpread};
        if (ParticleFloats(n, "SPEED_RANGE", speed, 2) >= 1) {
            em.speedMean = speed[0];
            em.speedSpread = speed[1];
        }
        ParticleFloats(n, "RATE", &em.rate, 1);
        // A negative rate would lower the total in Spawn and distort the shares of the other
        // emitters.
        em.rate = std::max(em.rate, 0.0f);
        // A rectangle reads its axes from the file and keeps their lengths as extents, since
        // normalising loses them; the other shapes derive their axes from the direction.
        if (em.type == ParticleEmitter::kRectangle) {
            float a[3] = {1.0f, 0.0f, 0.0f}, b[3] = {0.0f, 0.0f, 1.0f};
            ParticleFloats(n, "AXIS1", a, 3);
            ParticleFloats(n, "AXIS2", b, 3);
            em.extent1 = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
            em.extent2 = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
            em.axis1 = ParticleNormalised(Vec4{a[0], a[1], a[2], 0.0f});
            em.axis2 = ParticleNormalised(Vec4{b[0], b[1], b[2], 0.0f});
        } else {
            em.AxesFromDirection();
        }
        // Read after the axes, so a RADIUS on a rectangle replaces the length taken from AXIS1.
        ParticleFloats(n, "RADIUS", &em.extent1, 1);
        m_Emitters.push_back(em);
    }
    if (const XmlNode* s = e ? e->SelectSingleNode("SPAWN") : nullptr) {
        static const char* const kStates[] = {"Off", "On", "InheritVelocity", "ScatterOffVelocity", "ExplodeOffVelocity"};
        const int state = ReadMode(ParticleText(s, "STATE"), kStates, 5);
        m_Spawn.state = state < 0 ? ParticleSpawn::kOff : state;
        if (const char* name = ParticleText(s, "SYSTEM")) {
            m_Spawn.systemName = name;
            // This finds prototypes loaded before this one; an effect made from a template links
            // the name again among its own instances.
            m_Spawn.system = FindSystem(name);
        }
        ParticleFloats(s, "PROB", &m_Spawn.probability, 1);
        if (const char* num = ParticleText(s, "NUM")) m_Spawn.count = std::clamp(std::atoi(num), 0, kMaxParticles);
        float v[3] = {0.0f, 1.0f, 0.0f};
        if (ParticleFloats(s, "DIRECTION", v, 3) == 3) m_Spawn.direction = ParticleNormalised(Vec4{v[0], v[1], v[2], 0.0f});
        // Runs without a DIRECTION as well, so the axes also fit the default one.
        ParticleAxes(m_Spawn.direction, m_Spawn.axis1, m_Spawn.axis2);
        ParticleFloats(s, "ANG_DEV", &m_Spawn.angularDeviation, 1);
        float speed[2] = {m_Spawn.speedMean, m_Spawn.speedSpread};
        if (ParticleFloats(s, "SPEED_RANGE", speed, 2) >= 1) {
            m_Spawn.speedMean = speed[0];
            m_Spawn.speedSpread = speed[1];
        }
    }
    float plane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (ParticleFloats(e, "COLLISIONPLANE", plane, 4) == 4) SetCollisionPlane(Vec4{plane[0], plane[1], plane[2], plane[3]});
    // At least one frame, because AllocateArrays divides by the count and DrawParticles takes a
    // remainder by the table's size.
    if (const char* flick = ParticleText(e, "FLICK")) m_Frames = std::clamp(std::atoi(flick), 1, kMaxFrames);
    ParticleFloats(e, "RANDOM_FORCE", &m_RandomForce, 1);
    m_NeverCull = e && e->SelectSingleNode("NEVERCULL") != nullptr;
    if (const XmlNode* glow = e ? e->SelectSingleNode("GLOW") : nullptr) {
        m_HasGlow = true;
        ParticleFloats(glow, "SCALE", &m_GlowScale, 1);
        ParticleFloats(glow, "SCALECOL", m_GlowColour, 4);
        // DrawParticles takes a remainder by this number, so it must not be 0.
        if (const char* sample = ParticleText(glow, "SAMPLE")) m_GlowSample = std::max(std::atoi(sample), 1);
        m_pGlowShader = ParticleShaderOf(glow->SelectSingleNode("SHADER_REF"), directory);
    }
    m_pShader = ParticleShaderOf(e ? e->SelectSingleNode("SHADER_REF") : nullptr, directory);
    static const char* const kTypes[] = {"Line", "Tile", "BackgroundTile"};
    const int type = ReadMode(ParticleText(e, "TYPE"), kTypes, 3);
    m_Type = type < 0 ? kTile : type;
    AllocateArrays();
}

// Copies the settings but not the running state: the new system has no particles, and its
// reference point, glow timer and glow drift start at their defaults. The fields are listed by
// hand, so a new setting must be added here too, or instances will lack the value their prototype
// read.
ParticleSystem::ParticleSystem(const ParticleSystem& p)
    : m_Name(p.m_Name), m_Gravity(p.m_Gravity), m_Capacity(p.m_Capacity), m_MassMean(p.m_MassMean),
      m_MassSpread(p.m_MassSpread), m_LifeMean(p.m_LifeMean), m_LifeSpread(p.m_LifeSpread), m_Force(p.m_Force),
      m_Emitters(p.m_Emitters), m_Spawn(p.m_Spawn), m_CollisionPlane(p.m_CollisionPlane),
      m_CollisionMatrix(p.m_CollisionMatrix), m_HasCollisionPlane(p.m_HasCollisionPlane),
      m_RandomForce(p.m_RandomForce), m_NeverCull(p.m_NeverCull), m_HasGlow(p.m_HasGlow),
      m_GlowScale(p.m_GlowScale), m_GlowSample(p.m_GlowSample), m_pShader(p.m_pShader), m_pGlowShader(p.m_pGlowShader), m_Type(p.m_Type),
      m_Frames(p.m_Frames), m_StreakSeconds(p.m_StreakSeconds) {
    std::memcpy(m_StartColour, p.m_StartColour, sizeof m_StartColour);
    std::memcpy(m_EndColour, p.m_EndColour, sizeof m_EndColour);
    std::memcpy(m_ColourDiff, p.m_ColourDiff, sizeof m_ColourDiff);
    std::memcpy(m_Radius, p.m_Radius, sizeof m_Radius);
    std::memcpy(m_GlowColour, p.m_GlowColour, sizeof m_GlowColour);
    AllocateArrays();
}

// Keeps pointers to deleted systems out of the active list; a system that was not registered is
// simply not found.
ParticleSystem::~ParticleSystem() { UnregisterActive(this); }

void ParticleSystem::AllocateArrays() {
    const auto n = static_cast<std::size_t>(m_Capacity);
    m_Positions.assign(n, Vec4{0.0f, 0.0f, 0.0f, 0.0f});
    m_Velocities.assign(n, Vec4{0.0f, 0.0f, 0.0f, 0.0f});
    m_Alive.assign(n, 0);
    // The unused slots form a stack in the first m_FreeCount entries: a birth pops the last of
    // them and a death pushes its slot back.
    m_Free.resize(n);
    // Popped from the top: index 0 first.
    for (std::size_t i = 0; i < n; ++i) m_Free[i] = static_cast<std::uint16_t>(n - 1 - i);
    m_FreeCount = m_Capacity;
    m_FrameBytes.assign(n, 0);
    m_FrameFirst.clear();
    m_FrameSecond.clear();
    const float frames = static_cast<float>(m_Frames);
    for (int i = 0; i < m_Frames; ++i) {
        // Opposite corners of picture i in a texture that holds the pictures side by side: with 4
        // frames, picture 1 runs from (0.25, 0) to (0.5, 1).
        m_FrameFirst.push_back(Vec4{static_cast<float>(i) / frames, 0.0f, 1.0f, 0.0f});
        m_FrameSecond.push_back(Vec4{static_cast<float>(i + 1) / frames, 1.0f, 1.0f, 0.0f});
    }
}

// Does not go through Die, so no death is counted and no spawn record fires. Old positions and
// velocities stay in the arrays until Born overwrites them.
void ParticleSystem::Clear() {
    const int capacity = m_Capacity;
    for (int i = 0; i < capacity; ++i) m_Alive[static_cast<std::size_t>(i)] = 0;
    for (int i = 0; i < capacity; ++i) m_Free[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(capacity - 1 - i);
    m_FreeCount = capacity;
}

// Adds to the lists without clearing them. The nodes under root must outlive the templates,
// because each template keeps a pointer to its element.
void ParticleSystem::LoadTemplates(const XmlNode* root, const char* directory) {
    if (root == nullptr) return;
    for (XmlNode* child = root->FirstChild(); child; child = child->NextSibling()) {
        const char* name = child->NodeName();
        if (name == nullptr) continue;
        if (std::strcmp(name, "PARTICLE_SYSTEM") == 0) {
            PrototypeList().push_back(new ParticleSystem(child, directory));
        } else if (std::strcmp(name, "TEMPLATE") == 0) {
            auto* t = new ParticleTemplate;
            if (const char* label = ParticleText(child, "LABEL")) t->name = label;
            t->directory = directory ? directory : "";
            t->element = child;
            XmlNodeList systems;
            child->SelectNodes("SYSTEM", systems);
            // The names are stored as text and looked up when an effect is made, so a template may
            // stand before the systems it lists.
            while (XmlNode* s = systems.NextNode())
                if (const char* v = s->NodeValue(); v && *v) t->systems.emplace_back(v);
            TemplateList().push_back(t);
        }
    }
}

// Of several prototypes with the same name, the one loaded first is found.
ParticleSystem* ParticleSystem::FindSystem(const char* name) {
    if (name == nullptr) return nullptr;
    for (ParticleSystem* s : PrototypeList())
        if (s->m_Name == name) return s;
    return nullptr;
}

ParticleTemplate* ParticleSystem::FindTemplate(const char* name) {
    if (name == nullptr) return nullptr;
    for (ParticleTemplate* t : TemplateList())
        if (t->name == name) return t;
    return nullptr;
}

// Instances are not touched here; the effects that own them delete them.
void ParticleSystem::ReleaseTemplates() {
    for (ParticleSystem* s : PrototypeList()) delete s;
    PrototypeList().clear();
    for (ParticleTemplate* t : TemplateList()) delete t;
    TemplateList().clear();
}

const std::vector<ParticleSystem*>& ParticleSystem::Prototypes() { return PrototypeList(); }

void ParticleSystem::RegisterActive(ParticleSystem* system) {
    if (system && std::find(ActiveList().begin(), ActiveList().end(), system) == ActiveList().end())
        ActiveList().push_back(system);
}

void ParticleSystem::UnregisterActive(ParticleSystem* system) {
    auto& list = ActiveList();
    list.erase(std::remove(list.begin(), list.end(), system), list.end());
}

const std::vector<ParticleSystem*>& ParticleSystem::Active() { return ActiveList(); }

void ParticleSystem::ResetFlickerTimer() { s_FlickerTimer = 0.1f; }

// Puts every emitter on the point and records it as the reference, from which FollowCamera
// measures its next shift.
void ParticleSystem::SetPosition(const Vec4& point) {
    for (ParticleEmitter& e : m_Emitters) e.position = Vec4{point.x, point.y, point.z, 1.0f};
    m_Reference = Vec4{point.x, point.y, point.z, 1.0f};
}

void ParticleSystem::SetDirection(const Vec4& direction) {
    const Vec4 d = ParticleNormalised(direction);
    for (ParticleEmitter& e : m_Emitters) {
        e.direction = d;
        // A rectangle keeps the axes it was given, so its area does not turn with the direction.
        if (e.type != ParticleEmitter::kRectangle) e.AxesFromDirection();
    }
}

void ParticleSystem::SetCollisionPlane(const Vec4& plane) {
    m_CollisionPlane = plane;
    m_CollisionMatrix = Matrix44{};
    // The plane fills the first column, so a row vector (x, y, z, 1) times this matrix has the
    // value of the plane equation in x. For the plane (0, 1, 0, -2) a point at height 5 gives 3.
    m_CollisionMatrix.m[0][0] = plane.x;
    m_CollisionMatrix.m[1][0] = plane.y;
    m_CollisionMatrix.m[2][0] = plane.z;
    m_CollisionMatrix.m[3][0] = plane.w;
    m_HasCollisionPlane = true;
}

void ParticleSystem::SetEmitting(bool on) {
    for (ParticleEmitter& e : m_Emitters) e.on = on;
}

void ParticleSystem::SetColours(const float start[4], const float end[4]) {
    for (int i = 0; i < 4; ++i) {
        m_StartColour[i] = start[i];
        m_EndColour[i] = end[i];
        // Drawing is given the start colour and this difference, not the end colour, so a change
        // of either end must renew it.
        m_ColourDiff[i] = end[i] - start[i];
    }
}

void ParticleSystem::Flicker() {
    if (m_Frames <= 1) return;
    s_FlickerTimer -= m_StepTime;
    if (s_FlickerTimer > 0.0f) return;
    s_FlickerTimer += 0.1f;
    // A frame byte holds twice the picture number, so adding 2 moves on by one picture; with 3
    // frames it goes 0, 2, 4 and back to 0.
    const int wrap = 2 * m_Frames;
    for (std::uint8_t& b : m_FrameBytes) b = static_cast<std::uint8_t>((b + 2) % wrap);
}

void ParticleSystem::Place(const ParticleEmitter& e, Vec4& out) const {
    switch (e.type) {
    case ParticleEmitter::kPoint: out = e.position; break;
    case ParticleEmitter::kSphere: {
        const float u = PresentationRandom::Uniform(), v = PresentationRandom::Uniform();
        // theta turns around the direction and phi runs from it to its opposite, so the points lie
        // on the surface of the sphere at distance extent1, not inside it.
        const float theta = kTwoPi * u, phi = kPi * v;
        const float r = e.extent1, cp = std::cos(phi), sp = std::sin(phi), ct = std::cos(theta), st = std::sin(theta);
        out = Vec4{e.position.x + r * (cp * e.direction.x + sp * (ct * e.axis1.x + st * e.axis2.x)),
                   e.position.y + r * (cp * e.direction.y + sp * (ct * e.axis1.y + st * e.axis2.y)),
                   e.position.z + r * (cp * e.direction.z + sp * (ct * e.axis1.z + st * e.axis2.z)), 1.0f};
        break;
    }
    case ParticleEmitter::kDisc: {
        float x = 0.0f, y = 0.0f;
        // Draws points in the square until one falls inside the unit circle, which spreads them
        // evenly over the disc; about 78 of 100 tries succeed.
        do {
            x = 2.0f * PresentationRandom::Uniform() - 1.0f;
            y = 2.0f * PresentationRandom::Uniform() - 1.0f;
        } while (x * x + y * y > 1.0f);
        const float r = e.extent1;
        out = Vec4{e.position.x + r * (x * e.axis1.x + y * e.axis2.x), e.position.y + r * (x * e.axis1.y + y * e.axis2.y),
                   e.position.z + r * (x * e.axis1.z + y * e.axis2.z), 1.0f};
        break;
    }
    case ParticleEmitter::kRectangle: {
        const float x = 2.0f * PresentationRandom::Uniform() - 1.0f, y = 2.0f * PresentationRandom::Uniform() - 1.0f;
        // The extents act as half sides: an AXIS1 of length 3 spreads the points from -3 to 3
        // along it.
        const float a = x * e.extent1, b = y * e.extent2;
        out = Vec4{e.position.x + a * e.axis1.x + b * e.axis2.x, e.position.y + a * e.axis1.y + b * e.axis2.y,
                   e.position.z + a * e.axis1.z + b * e.axis2.z, 1.0f};
        break;
    }
    // An emitter type that was not recognised in the file ends up here, at the world's origin.
    default: out = Vec4{0.0f, 0.0f, 0.0f, 1.0f}; break;
    }
}

void ParticleSystem::Born(int index, const Vec4& position, const Vec4& velocity, float lifeMean, float lifeSpread) {
    const float fps = static_cast<float>(FramesPerSecond > 0 ? FramesPerSecond : 50);
    float frames = PresentationRandom::NormalRand(lifeMean, lifeSpread) * fps;
    // A normal distribution can yield a negative life; the mean is used in its place.
    if (frames < 0.0f) frames = lifeMean * fps;
    // A life below one frame lasts one frame.
    frames = std::max(frames, 1.0f);
    const auto i = static_cast<std::size_t>(index);
    m_Positions[i] = Vec4{position.x, position.y, position.z, 0.0f};
    // w is the share of the life that one frame takes: 2 seconds at 50 frames a second are 100
    // frames, so 0.01. The minimum of one frame above keeps the division finite.
    m_Velocities[i] = Vec4{velocity.x, velocity.y, velocity.z, 1.0f / frames};
    m_Alive[i] = 1;
    // Doubled, as Flicker and DrawParticles expect it; the random start keeps particles born
    // together from all showing the same picture.
    m_FrameBytes[i] = static_cast<std::uint8_t>(2 * PresentationRandom::IntFastRand(static_cast<std::uint32_t>(m_Frames)));
}

void ParticleSystem::Spawn() {
    if (m_FreeCount <= 0) return;
    float wanted = 0.0f;
    for (const ParticleEmitter& e : m_Emitters)
        if (e.on) wanted += e.rate * m_StepTime;
    // A step time of 0, from a playback speed of 0, also ends here.
    if (wanted <= 0.0f) return;
    // When the pool is short, the emitters share what is left in proportion: 30 free slots for 60
    // wanted particles halve each request.
    const float scale = static_cast<float>(m_FreeCount) < wanted ? static_cast<float>(m_FreeCount) / wanted : 1.0f;
    for (const ParticleEmitter& e : m_Emitters) {
        if (!e.on) continue;
        // A fraction is rounded up, so a slow emitter is not lost: 0.2 becomes 1 and 2.5 becomes
        // 3.
        const auto n = static_cast<int>(e.rate * m_StepTime * scale + 1.0f - 1.0f / 8388608.0f);
        // Rounding up can ask for more than the pool holds, so the free count is checked again for
        // each particle.
        for (int k = 0; k < n && m_FreeCount > 0; ++k) {
            const int index = m_Free[static_cast<std::size_t>(--m_FreeCount)];
            Vec4 p;
            Place(e, p);
            const float alpha = kTwoPi * PresentationRandom::Uniform();
            const float beta = PresentationRandom::NormalRand(0.0f, e.angularDeviation);
            // A negative speed would send the particle backwards out of the cone, so it is cut to
            // 0.
            const float speed = std::max(PresentationRandom::NormalRand(e.speedMean, e.speedSpread), 0.0f);
            Vec4 v = ParticleCone(e.direction, e.axis1, e.axis2, alpha, beta, speed);
            // The motion of the source is added after the cone, so the angular spread and the
            // speed range do not affect it.
            v.x += e.baseVelocity.x;
            v.y += e.baseVelocity.y;
            v.z += e.baseVelocity.z;
            Born(index, p, v, m_LifeMean, m_LifeSpread);
        }
    }
}

// Returns how many were born, fewer than asked once the pool is empty. The life comes from this
// system's range, not from the system whose particle died.
int ParticleSystem::EmitAt(const Vec4& position, const Vec4& velocity, int count) {
    int made = 0;
    for (; made < count && m_FreeCount > 0; ++made)
        Born(m_Free[static_cast<std::size_t>(--m_FreeCount)], position, velocity, m_LifeMean, m_LifeSpread);
    return made;
}

void ParticleSystem::Die(int index) {
    const auto i = static_cast<std::size_t>(index);
    m_Alive[i] = 0;
    if (m_FreeCount < m_Capacity) m_Free[static_cast<std::size_t>(m_FreeCount++)] = static_cast<std::uint16_t>(index);
    ++m_DeathsLastUpdate;
    // The slot is already free, but its position and velocity are still in the arrays, and
    // SpawnFrom starts the new particles from them.
    SpawnFrom(index);
}

void ParticleSystem::SpawnFrom(int index) {
    ParticleSystem* target = m_Spawn.system;
    if (target == nullptr || m_Spawn.state < ParticleSpawn::kOn || m_Spawn.state > ParticleSpawn::kExplodeOffVelocity)
        return;
    // One draw decides for the whole burst: with a probability of 0.25 and a count of 4, about a
    // quarter of the deaths give four particles and the rest none.
    if (PresentationRandom::Uniform() > m_Spawn.probability) return;
    const auto i = static_cast<std::size_t>(index);
    const Vec4 at = m_Positions[i];
    const Vec4 dead = m_Velocities[i];
    const float deadSpeed = std::sqrt(dead.x * dead.x + dead.y * dead.y + dead.z * dead.z);
    for (int k = 0; k < m_Spawn.count && target->m_FreeCount > 0; ++k) {
        Vec4 v{0.0f, 0.0f, 0.0f, 0.0f};
        switch (m_Spawn.state) {
        case ParticleSpawn::kOn: {
            const float alpha = kTwoPi * PresentationRandom::Uniform();
            const float beta = PresentationRandom::NormalRand(0.0f, m_Spawn.angularDeviation);
            const float speed = std::max(PresentationRandom::NormalRand(m_Spawn.speedMean, m_Spawn.speedSpread), 0.0f);
            v = ParticleCone(m_Spawn.direction, m_Spawn.axis1, m_Spawn.axis2, alpha, beta, speed);
            break;
        }
        case ParticleSpawn::kInheritVelocity: v = dead; break;
        case ParticleSpawn::kScatterOffVelocity: {
            // A particle at rest gets the up direction here, but its speed of 0 still makes the
            // new velocity zero.
            const Vec4 d = ParticleNormalised(dead);
            Vec4 a1, a2;
            ParticleAxes(d, a1, a2);
            const float alpha = kTwoPi * PresentationRandom::Uniform();
            const float beta = PresentationRandom::NormalRand(0.0f, m_Spawn.angularDeviation);
            v = ParticleCone(d, a1, a2, alpha, beta, deadSpeed);
            break;
        }
        default: {
            // The push can point anywhere from along the record's direction to straight against
            // it, and it is added to the velocity of the dead particle.
            const float theta = kTwoPi * PresentationRandom::Uniform(), phi = kPi * PresentationRandom::Uniform();
            const float speed = std::max(PresentationRandom::NormalRand(m_Spawn.speedMean, m_Spawn.speedSpread), 0.0f);
            const Vec4 push = ParticleCone(m_Spawn.direction, m_Spawn.axis1, m_Spawn.axis2, theta, phi, speed);
            v = Vec4{dead.x + push.x, dead.y + push.y, dead.z + push.z, 0.0f};
            break;
        }
        }
        // Emitted one at a time, because each particle has a velocity of its own; the target's
        // pool limits the burst through the loop condition.
        target->EmitAt(Vec4{at.x, at.y, at.z, 1.0f}, v, 1);
    }
}

void ParticleSystem::Integrate() {
    if (LiveCount() == 0) return;
    // A mean mass of 0 counts as 1 to avoid dividing by zero. The mass divides the force but not
    // the gravity, and the mean is used for all particles of the system.
    const float mass = m_MassMean != 0.0f ? m_MassMean : 1.0f;
    const float accel[4] = {m_Force.x / mass + m_Gravity.x, m_Force.y / mass + m_Gravity.y,
                            m_Force.z / mass + m_Gravity.z, m_StepTime};
    const bool random = m_RandomForce > 0.0f;
    const int program = random ? Vu0Programs::kParticleIntegrateRandom : Vu0Programs::kParticleIntegrate;
    // Set B's residency when the microcode is up; the routine itself otherwise.
    std::uint32_t address = kVuNoneMicroAddress;
    // A program that is not resident is uploaded now. Without a set or an address, the batches go
    // through the routine called below.
    if (VuProgramSet* set = VuMicrocodeManager::GetSet(1)) {
        address = set->MicroAddress(program);
        if (address == kVuNoneMicroAddress) address = set->UploadProgramNow(program);
    }
    std::uint8_t* const vu = kvoVu0UncachedDataMemory();
    for (int first = 0; first < m_Capacity; first += kBatch) {
        const int count = std::min(kBatch, m_Capacity - first);
        const auto f = static_cast<std::size_t>(first);
        bool any = false;
        for (int i = 0; i < count && !any; ++i) any = m_Alive[f + static_cast<std::size_t>(i)] != 0;
        // A batch without a living particle needs neither the copies nor a run.
        if (!any) continue;
        // The multiplications by 16 turn quadword addresses into bytes. The first constant holds
        // the acceleration and the step time; the second holds the random force, a zero, the
        // particle count and the seed, each 4 bytes.
        std::memcpy(vu + Vu0Programs::kParticleConstants * 16, accel, 16);
        const float knobs[2] = {m_RandomForce, 0.0f};
        std::memcpy(vu + (Vu0Programs::kParticleConstants + 1) * 16, knobs, 8);
        const auto n = static_cast<std::uint32_t>(count);
        // A new seed for each batch, as one seed for the whole pool could repeat the same random
        // pushes in every batch.
        const std::uint32_t seed = random ? PresentationRandom::IntFastRand(0x7FFFFFFFu) : 0u;
        std::memcpy(vu + (Vu0Programs::kParticleConstants + 1) * 16 + 8, &n, 4);
        std::memcpy(vu + (Vu0Programs::kParticleConstants + 1) * 16 + 12, &seed, 4);
        std::memcpy(vu + Vu0Programs::kParticleAlive * 16, &m_Alive[f], static_cast<std::size_t>(count));
        std::memcpy(vu + Vu0Programs::kParticlePositions * 16, &m_Positions[f], static_cast<std::size_t>(count) * 16);
        std::memcpy(vu + Vu0Programs::kParticleVelocities * 16, &m_Velocities[f], static_cast<std::size_t>(count) * 16);
        std::string error;
        // If the microprogram has no address or does not start, the routine works on the same
        // memory, so the copy back below is the same for both.
        if (address == kVuNoneMicroAddress || !kvoVuStart(0, address, 0, false, &error)) {
            KvoVuCall call{0, 1, program, 0, 0, false, vu};
            if (KvoVuRoutine routine = Vu0Programs::Routine(program)) routine(call, nullptr);
        }
        // The dead particles of the batch keep their old values.
        for (int i = 0; i < count; ++i) {
            const std::size_t at = f + static_cast<std::size_t>(i);
            if (m_Alive[at] == 0) continue;
            std::memcpy(&m_Positions[at], vu + (Vu0Programs::kParticlePositions + i) * 16, 16);
            std::memcpy(&m_Velocities[at], vu + (Vu0Programs::kParticleVelocities + i) * 16, 16);
        }
        for (int i = 0; i < count; ++i) {
            const std::size_t at = f + static_cast<std::size_t>(i);
            // An age of 1 ends the life. The test follows the copy back, so particles spawned by a
            // death start at the place this step has reached.
            if (m_Alive[at] == 1 && m_Positions[at].w >= 1.0f) Die(first + i);
        }
    }
}

void ParticleSystem::AdvanceGlow() {
    const float spf = 1.0f / static_cast<float>(FramesPerSecond > 0 ? FramesPerSecond : 50);
    float r = 0.0f;
    m_GlowTimer -= m_StepTime;
    while (m_GlowTimer < 0.0f) {
        m_GlowTimer += 0.02f;
        // The kick lies between -0.5 and 0.5. If several periods of 0.02 have passed the last draw
        // counts, and if none has r stays 0.
        r = (PresentationRandom::Uniform() + 1.0f) - 1.5f;
    }
    const int previous = m_GlowPlace;
    m_GlowPlace = (m_GlowPlace + 1) % 8;
    const auto p = static_cast<std::size_t>(previous), q = static_cast<std::size_t>(m_GlowPlace);
    // The next slot of the ring still holds the drift of eight calls ago, which is read before it
    // is overwritten and acts as a delayed pull back. At 50 frames a second an old drift of 0.1
    // takes off 0.02, and an r of 0.5 adds 0.05.
    m_GlowDrift[q] = std::clamp(m_GlowDrift[p] - 10.0f * m_GlowDrift[q] * spf + 5.0f * r * spf, -0.5f, 0.5f);
}

void ParticleSystem::Update(float playbackSpeed) {
    const float spf = 1.0f / static_cast<float>(FramesPerSecond > 0 ? FramesPerSecond : 50);
    // The sign is dropped, so a negative playback speed still steps forward. This must come first,
    // because the steps below read it.
    m_StepTime = std::fabs(playbackSpeed) * spf;
    m_DeathsLastUpdate = 0;
    Flicker();
    // Emitting before integrating lets new particles take their first step in the frame of their
    // birth.
    Spawn();
    Integrate();
    if (m_HasGlow) AdvanceGlow();
}

void ParticleSystem::Draw(const Camera& camera, DrawList& list, TextureList* textures) {
    if (LiveCount() == 0) return;
    // The radius is sent as start and difference: 2 and 5 become 2 and 3.
    const float radius[4] = {m_Radius[0], m_Radius[1] - m_Radius[0], m_StreakSeconds, 0.0f};
    DrawParticles(camera, list, textures, m_pShader, Vu1Programs::kParticleProgram, m_StartColour, m_ColourDiff,
                  radius, 1);
    if (!m_HasGlow || m_pGlowShader == nullptr) return;
    // The glow: every SAMPLE-th particle again, scaled and in the glow's
    // colour, breathing with the drift.
    const float breathe = m_GlowScale * (1.0f + m_GlowDrift[static_cast<std::size_t>(m_GlowPlace)]);
    // The drift is held within 0.5 either way, so the glow's size stays between 0.5 and 1.5 times
    // its scale. Both radius terms are scaled, which keeps the growth over the life in proportion.
    const float glowRadius[4] = {m_Radius[0] * breathe, (m_Radius[1] - m_Radius[0]) * breathe, 0.0f, 0.0f};
    // With no difference, the glow's colour does not change as the particle ages.
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    DrawParticles(camera, list, textures, m_pGlowShader, Vu1Programs::kGlowProgram, m_GlowColour, none, glowRadius,
                  m_GlowSample);
}

void ParticleSystem::DrawParticles(const Camera& camera, DrawList& list, TextureList* textures, Shader* shader,
                                   int programId, const float start[4], const float diff[4], const float radius[4],
                                   int every) {
    if (shader == nullptr) return;
    ShaderPass* pass = shader->FirstStagePass();
    if (pass == nullptr) return;
    VuProgramSet* set = VuMicrocodeManager::GetSet(0);
    if (set == nullptr) return;
    std::uint32_t program = set->MicroAddress(programId);
    // The upload goes into the list ahead of the batches, since the MSCAL of each batch needs the
    // program's address.
    if (program == kVuNoneMicroAddress) program = set->AddProgramUpload(list, programId);
    if (program == kVuNoneMicroAddress) return;
    // A list that has no camera block yet gets one here, and the tag below refers to that block
    // instead of copying the matrices again.
    if (list.m_CameraBlocks[0] == 0) list.AddCameraMatrices(camera);
    list.AppendTag(kDmaRef, 12, list.m_CameraBlocks[0], kVifStcycl11, VifUnpackV4_32(12, Vu1Programs::kAddrTransform));
    pass->AddGsStateWithFrameMask(list);
    if (pass->m_pTexture) pass->m_pTexture->Draw(list, textures, 0);
    // The view's first two columns: the camera's right and up in the world.
    const Matrix44& v = camera.V3();
    const float right[4] = {v.m[0][0], v.m[1][0], v.m[2][0], 0.0f};
    const float up[4] = {v.m[0][1], v.m[1][1], v.m[2][1], 0.0f};
    // Glow sprites are always tiles.
    const int type = programId == Vu1Programs::kGlowProgram ? kTile : m_Type;
    // A particle the camera is about to pass through would cover the
    // picture: none nearer than four of its radii (at its age) is drawn.
    auto tooNear = [&](std::size_t i) {
        // The depth is measured along the view direction: at a radius of 0.5, particles less than
        // 2 ahead of the camera are dropped, and so are those behind it.
        const Vec4& p = m_Positions[i];
        const float depth = (p.x - camera.position.x) * camera.forward.x + (p.y - camera.position.y) * camera.forward.y +
                            (p.z - camera.position.z) * camera.forward.z;
        const float r = radius[0] + radius[1] * std::clamp(p.w, 0.0f, 1.0f);
        return depth < 4.0f * std::fabs(r);
    };
    const bool nearRule = type != kBackgroundTile;
    int live[kBatch];
    int index = 0, seen = 0;
    while (index < m_Capacity) {
        int n = 0;
        // seen counts the living particles before the distance test, so moving the camera does not
        // change which ones are picked: when every is 3, they are the first, fourth and seventh
        // alive, and so on.
        for (; index < m_Capacity && n < kBatch; ++index)
            if (m_Alive[static_cast<std::size_t>(index)] && seen++ % every == 0 &&
                !(nearRule && tooNear(static_cast<std::size_t>(index))))
                live[n++] = index;
        // The loop above stops at a full batch or at the end of the pool, so an empty batch means
        // that nothing is left.
        if (n == 0) break;
        // The count must match what is appended below: eight quadwords of header and three for
        // each particle, its position, velocity and picture corners. Otherwise the VIF would read
        // data as commands, or commands as data.
        const auto qw = static_cast<std::uint32_t>(Vu1Programs::kParticleHeader + 3 * n);
        list.OpenCnt(kVifStcycl11, VifUnpackV4_32(qw, 0) | kParticleTopsRelative);
        const std::int32_t head[4] = {n, type, static_cast<std::int32_t>(pass->m_PrimBits), m_HasCollisionPlane ? 1 : 0};
        list.AppendBytes(head, 16);
        list.AppendBytes(start, 16);
        list.AppendBytes(diff, 16);
        list.AppendBytes(radius, 16);
        list.AppendBytes(&m_CollisionPlane, 16);
        list.AppendBytes(right, 16);
        list.AppendBytes(up, 16);
        list.AppendBytes(up, 16);
        for (int k = 0; k < n; ++k) {
            const auto i = static_cast<std::size_t>(live[k]);
            list.AppendBytes(&m_Positions[i], 16);
            list.AppendBytes(&m_Velocities[i], 16);
            // Halving undoes the doubled form, and the remainder keeps the index inside the table.
            const auto frame = static_cast<std::size_t>(m_FrameBytes[i] / 2) % m_FrameFirst.size();
            const float st[4] = {m_FrameFirst[frame].x, m_FrameFirst[frame].y, m_FrameSecond[frame].x,
                                 m_FrameSecond[frame].y};
            list.AppendBytes(st, 16);
        }
        // MSCAL starts the program on the batch just unpacked; the three NOPs fill up the
        // quadword, the unit in which DMA transfers.
        list.AppendWords(kVifMscal | program, kVifNop, kVifNop, kVifNop);
        list.CloseTag();
    }
    pass->AddGsStateWithTestAndZBuffer(list);
    // Comes after the last batch, so the restore pass affects what is drawn next and not these
    // particles.
    if (RenderStage* stage = shader->FirstStage(); stage && stage->m_pRestorePass) stage->m_pRestorePass->AddGsStateRef(list);
}

// The old file is released before the new one is tried, so a failure leaves no templates at all.
// The two strings are joined as they are, so directory must end with its separator.
bool LoadParticleFile(const char* file, const char* directory) {
    ReleaseParticleFile();
    std::string path = std::string(directory ? directory : "") + (file ? file : "");
    auto* xml = new XmlFile;
    if (!xml->Load(path.c_str()) || xml->RootNode() == nullptr) {
        delete xml;
        return false;
    }
    ParticleFile() = xml;
    ParticleSystem::LoadTemplates(xml->RootNode(), directory);
    return true;
}

// The templates go first, because they point into the document deleted after them. With nothing
// loaded, the call changes nothing.
void ReleaseParticleFile() {
    ParticleSystem::ReleaseTemplates();
    delete ParticleFile();
    ParticleFile() = nullptr;
}
