/*
 * Fills the stands with waving flags. Creation looks up the shared animated mesh, the textures and
 * three sets of position records, drops the records where no crowd sits, works out a placement for
 * each of the rest and hands it to the registered constructor. The constructor has to be
 * registered before that; hooks that are not set are replaced by fixed defaults. The nodes made
 * are kept in a list that owns them until deletion.
 */
#include "render/nodes/CrowdFlags.h"

#include "foundation/References.h"
#include "render/PresentationRandom.h"
#include "render/images/TexManager.h"
#include "render/mesh/MeshDescription.h"
#include "render/mesh/VertAnimMesh.h"
#include "render/scene/Scene.h"
#include "render/scene/SceneNode.h"

#include <cmath>
#include <cstring>

namespace {

constexpr std::uint32_t kCrowdFlagPriority = 27;
constexpr std::uint32_t kCrowdFlagFill = 0xCCCCCCCCu;
constexpr float kCrowdFlagPi = 3.14159265f;

CrowdFlagHooks s_Hooks;
CrowdFlagNodeConstructor s_Constructor = nullptr;
std::vector<SceneNode*> s_Flags;
std::vector<Texture*> s_HomeTextures, s_AwayTextures;

// A w that says nothing: 0 or the fill pattern (or, from damaged data, no
// finite number).
bool CrowdFlagUnset(float w) {
    std::uint32_t bits;
    std::memcpy(&bits, &w, 4);
    // The bits are compared because the fill pattern is a finite float, about -1.07e8, which the
    // last test alone would let through.
    return w == 0.0f || bits == kCrowdFlagFill || !std::isfinite(w);
}

// The first texture of each registered texture of the name.
std::vector<Texture*> CrowdFlagTextures(const char* name) {
    std::vector<Texture*> out;
    if (Texture* t = TexManager::GetNamedTexture(name)) out.push_back(t);
    return out;
}

}  // namespace

CrowdFlagPlacement PlaceCrowdFlag(const Vec4& position, const Vec4& direction, float pitchLength, float pitchWidth,
                                  float randomUnit) {
    CrowdFlagPlacement p;
    p.scale = CrowdFlagUnset(position.w) ? 1.0f : position.w;
    // For a record without a phase, a random unit of 0 gives 0.75, 0.5 gives 1.0 and 1 gives 1.25.
    p.phase = CrowdFlagUnset(direction.w) ? (randomUnit - 0.5f) * 0.5f + 1.0f : direction.w;
    // The ends are tested before the sides, so a corner position takes an end's yaw, and one
    // within the pitch keeps 0. With a length of 10500 the ends lie at -5250 and 5250.
    if (position.x < -pitchLength / 2.0f) p.yaw = 0.0f;
    else if (position.x > pitchLength / 2.0f) p.yaw = kCrowdFlagPi;
    else if (position.z < -pitchWidth / 2.0f) p.yaw = kCrowdFlagPi / 2.0f;
    else if (position.z > pitchWidth / 2.0f) p.yaw = -kCrowdFlagPi / 2.0f;
    const float across = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    const float pitch = std::atan2(direction.y, across);
    // Rotation about X by the pitch, then about Y by the yaw (row vectors).
    const float cp = std::cos(pitch), sp = std::sin(pitch), cy = std::cos(p.yaw), sy = std::sin(p.yaw);
    Matrix44& m = p.transform;
    m = Matrix44{};
    m.m[0][0] = cy;
    m.m[0][2] = -sy;
    m.m[1][0] = sp * sy;
    m.m[1][1] = cp;
    m.m[1][2] = sp * cy;
    m.m[2][0] = cp * sy;
    m.m[2][1] = -sp;
    m.m[2][2] = cp * cy;
    // Only the 3 x 3 part is scaled; the position goes in afterwards and stays as recorded.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] *= p.scale;
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    m.m[3][3] = 1.0f;
    return p;
}

void SetCrowdFlagHooks(const CrowdFlagHooks& hooks) { s_Hooks = hooks; }
void RegisterCrowdFlagNodeConstructor(CrowdFlagNodeConstructor constructor) { s_Constructor = constructor; }
int CrowdFlagCount() { return static_cast<int>(s_Flags.size()); }

int CreateCrowdFlags() {
    // A mesh of another kind under this name comes out null here, and no flags are made.
    auto* mesh = dynamic_cast<VertAnimMesh*>(static_cast<Mesh*>(References::FindReference("FLAG_ANIM", kMeshObjectMesh)));
    Scene* scene = Scene::Current();
    if (mesh == nullptr || scene == nullptr || s_Constructor == nullptr) return 0;
    s_HomeTextures = CrowdFlagTextures("_FLAGWAVINGH.pim");
    s_AwayTextures = CrowdFlagTextures("_FLAGWAVINGA.pim");
    const int support = s_Hooks.homeSupport != nullptr ? s_Hooks.homeSupport() : 50;
    float length = 10500.0f, width = 6800.0f;
    if (s_Hooks.pitchSize != nullptr) s_Hooks.pitchSize(&length, &width);
    const struct {
        const char* set;
        const std::vector<Texture*>* textures;
    } sets[3] = {{"FLAG_HOME", &s_HomeTextures},
                 {"FLAG_AWAY", &s_AwayTextures},
                 {"FLAG_NEUTRAL", support < 90 ? &s_HomeTextures : &s_AwayTextures}};
    int made = 0;
    for (const auto& s : sets) {
        const auto* locator = static_cast<const Locator*>(References::FindReference(s.set, kMeshObjectLocator));
        if (locator == nullptr) continue;
        // Points come in pairs, position then direction. Testing i + 1 leaves out a last point
        // without a partner and copes with an empty set.
        for (std::size_t i = 0; i + 1 < locator->m_Points.size(); i += 2) {
            const Vec4& position = locator->m_Points[i];
            if (!IsCrowdAtPosition(Vec4{position.x, position.y, position.z, 1.0f})) continue;
            // The divisor is the same 2^23 that is passed as the argument, and a float holds
            // integers of that size exactly.
            const float unit = static_cast<float>(PresentationRandom::IntFastRand(1u << 23)) / 8388608.0f;
            const CrowdFlagPlacement placement = PlaceCrowdFlag(position, locator->m_Points[i + 1], length, width, unit);
            SceneNode* node = s_Constructor(mesh, *s.textures, placement);
            if (node == nullptr) continue;
            scene->AddNode(node, kCrowdFlagPriority);
            s_Flags.push_back(node);
            ++made;
        }
    }
    return made;
}

int CreateCrowdFlagsIf(int flag) { return flag != 0 ? CreateCrowdFlags() : 0; }

void DeleteCrowdFlags() {
    Scene* scene = Scene::Current();
    // A node leaves the scene before it is freed, so the scene keeps no dangling pointer. The
    // texture lists go last because the constructor was given references to them; clearing them
    // does not free the textures.
    for (SceneNode* n : s_Flags) {
        if (scene != nullptr) scene->RemoveNode(n);
        delete n;
    }
    s_Flags.clear();
    s_HomeTextures.clear();
    s_AwayTextures.clear();
}
