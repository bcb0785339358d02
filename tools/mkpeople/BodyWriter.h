// The people's body meshes as mkpeople writes them: hard-skinned mesh
// files (".hsm" and shadow ".sha") and soft-skinned ones (".ssm") built
// from MeshBuilder's humanoid, in the layouts of tools/common/DataFormats.h.
#pragma once

#include "mkmesh/MeshWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct HardSubMeshSource {
    std::string name;
    const MeshBuilder* builder;  // its vertices carry their joints
};

// A hard mesh file: the sub-meshes' batches as ST, normal and position
// blocks (positions only for a shadow file), positions taken into the space
// of each vertex's joint from its bind position.
std::vector<std::uint8_t> WriteHardMesh(const std::vector<HardSubMeshSource>& subs,
                                        const std::vector<std::array<float, 3>>& jointPositions, bool shadow,
                                        std::uint32_t unitScale = 1);

// One soft vertex: up to four joints with their weights (summing to 1).
struct SoftVertex {
    MeshVertex v;
    int joints[4] = {0, 0, 0, 0};
    float weights[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    bool draw = true;  // closes a triangle of its strip
};
struct SoftSubMeshSource {
    std::string name;
    std::vector<SoftVertex> vertices;  // a multiple of 4 (pad first)
};
// A soft mesh file of layout 0 (two joints a vertex, floats) or 2 (four,
// 16-bit). Positions and normals in model space.
std::vector<std::uint8_t> WriteSoftMesh(const std::vector<SoftSubMeshSource>& subs, int layout, float unitScale = 1.0f);

// Triangles a builder draws (vertices that close one).
int TriangleCount(const MeshBuilder& b);

// Writes every body mesh of the four levels, their shadows and the soft
// pieces under dir; false (with a line) when one cannot be made or breaks
// its level's triangle budget.
bool WriteBodies(const std::string& skeletonFile, const std::string& dir);

// Writes the cut-scene people's clothes (soft meshes) under
// dir/resources/entity/cutscene/bodies; false (with a line) when one cannot
// be made.
bool WriteCutsceneClothes(const std::string& skeletonFile, const std::string& dir);
