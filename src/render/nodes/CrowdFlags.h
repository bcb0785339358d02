// The flags the crowd waves in the stands: one flag node per flag position
// of the stand's position sets where the crowd sits, each drawing the
// scene's "FLAG_ANIM" vertex-animated mesh with the textures of the side
// the position supports. The flag node itself is the stadium's: it
// registers the constructor the flags are made with.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>
#include <vector>

class SceneNode;
class Texture;
class VertAnimMesh;

// Where a flag stands and how it waves.
struct CrowdFlagPlacement {
    Matrix44 transform{};  // turned about X by the pitch, then about Y by the yaw, at the position
    float scale = 1.0f;
    float phase = 1.0f;
    float yaw = 0.0f;
};

// The placement of a position record {position, direction}: the scale is
// the position's w and the phase the direction's w unless that is 0 or the
// fill 0xCCCCCCCC (then 1.0 and 0.75 + randomUnit / 2); the flag faces the
// pitch from beyond its ends (x, the long axis) and sides (z).
CrowdFlagPlacement PlaceCrowdFlag(const Vec4& position, const Vec4& direction, float pitchLength, float pitchWidth,
                                  float randomUnit);

// What the flags need of the match's other parts, set by the game manager.
struct CrowdFlagHooks {
    int (*homeSupport)() = nullptr;  // the crowd's home-support value (0-255); 50 without
    void (*pitchSize)(float* length, float* width) = nullptr;
};
void SetCrowdFlagHooks(const CrowdFlagHooks& hooks);

using CrowdFlagNodeConstructor = SceneNode* (*)(VertAnimMesh* mesh, const std::vector<Texture*>& textures,
                                                const CrowdFlagPlacement& placement);
void RegisterCrowdFlagNodeConstructor(CrowdFlagNodeConstructor constructor);

// Builds the flags into the current scene at priority 27 (nothing without
// the "FLAG_ANIM" mesh, a scene or a constructor); the count made.
int CreateCrowdFlags();
// CreateCrowdFlags when the flag is not 0.
int CreateCrowdFlagsIf(int flag);
// Takes the flags out of the scene and frees them and the texture lists.
void DeleteCrowdFlags();
int CrowdFlagCount();
