// The trophies' reflective material: a trophy model shown at a difficulty
// takes that difficulty's two-pass shader and base picture.
#pragma once

class RigidMesh;

namespace Trophy {

// Difficulty 0-3: "Reflective_Trophy_Bronze" with "TrophyAm.pim",
// "..._Silver" with "TrophyPro.pim", "..._Gold" with "TrophyWorld.pim",
// "..._Platinum" with "TrophyMaster.pim"; null beyond.
const char* ShaderName(int difficulty);
const char* BaseTextureName(int difficulty);

// Gives every node of the mesh the difficulty's shader (from
// "/resources/trophies/models" with "TrophyWorld.pim" and
// "TrophyEnvMap.pim"), its first pass the difficulty's named picture, and
// both passes the second streaming context. False (nothing changed) for a
// difficulty beyond 3, no mesh or no such shader.
bool OverrideShader(RigidMesh* mesh, int difficulty);

}  // namespace Trophy
