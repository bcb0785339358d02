// What the hard- and soft-skinned meshes share: the texture-override
// pattern rule, the pass test of a shader, the element sizes of the unpack
// formats in the mesh files, the transform block of a pose and the
// building of a chain in the scratchpad.
#pragma once

#include "foundation/MathUtil.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class Camera;
class DmaStream;
class DrawList;
class Shader;
class Texture;
class XmlNode;

namespace Skinned {

// DMA tag ids and VIF codes of the skinned meshes' chains and packets.
constexpr int kDmaCall = 5, kDmaRet = 6;
constexpr std::uint32_t kVifFlushE = 0x10000000;
constexpr std::uint32_t kVifMscnt = 0x17000000;
constexpr std::uint32_t kVifItop = 0x04000000;
constexpr std::uint32_t kVifBase = 0x03000000;
constexpr std::uint32_t kVifOffset = 0x02000000;
constexpr std::uint32_t kVifStmod0 = 0x05000000;
constexpr std::uint32_t kStcycl11 = 0x01000101;
constexpr std::uint32_t kStcycl31 = 0x01000103;
constexpr std::uint32_t kStcycl32 = 0x01000203;
// UNPACK V4-32 of one quadword to the batch's address 0: its primitive tag.
constexpr std::uint32_t kPrimTagUnpack = 0x6C018000;
// The set's common entry, which jumps to the address at VU1 quadword 14.
constexpr int kCommonEntry = 1;

// Little-endian words of a file image.
std::uint32_t Load32(const std::uint8_t* p);
std::uint16_t Load16(const std::uint8_t* p);

// Bytes of one element of an unpack format (the low four bits); 0 for the
// formats a mesh may not use.
int ElementBytes(std::uint32_t format);

// "*|NAME" matches every instance whose part after "|" is NAME; any other
// pattern must equal the whole instance name.
bool PatternMatches(const char* pattern, const std::string& instanceName);

// Whether a shader's groups are drawn in a draw list's pass: pass 0 takes
// every shader, the second pass none (no shader asks for it yet).
bool DrawnInPass(const Shader* shader, int pass);

// The shader's first-pass primitive value, 0 without a pass.
std::uint64_t FirstPassPrim(Shader* shader);

// Appends the 12 quadwords of a pose's transform block: the draw matrix,
// it times the camera's world-to-screen and times its world-to-clip.
void AppendTransformBlock(DmaStream& stream, const Matrix44& draw, const Camera& camera);

// The shader of a sub-mesh element as the meshes pick it: its SHADER_REF
// (with the "NO_DEFAULT_TEX_NAME" key), the given name winning over the
// one read.
Shader* ReadSubMeshShader(const XmlNode* subMesh, const char* pathPrefix, const char* shaderName);

// Builds a chain in the 16 KB scratchpad area with `write` and moves it
// into a new 64-byte-aligned block (type 2). Null when the chain did not
// fit the area or no block could be had; *quadwords gets its length.
std::uint8_t* BuildChain(const std::function<void(DmaStream&)>& write, std::uint32_t* quadwords);

// A model's instances whose names match the pattern, taken out of every
// group not drawn with `texture` and handed with their group's priority to
// add(sub, texture, priority), the model's own way of placing an instance.
template <class Group, class Add>
void MoveMatchingInstances(const std::vector<Group*>& groups, const char* pattern, Texture* texture, Add add) {
    std::vector<std::pair<typename decltype(Group::instances)::value_type, std::int32_t>> moving;
    for (Group* g : groups) {
        if (g->texture == texture) continue;
        for (auto it = g->instances.begin(); it != g->instances.end();)
            if (PatternMatches(pattern, (*it)->name)) {
                moving.emplace_back(*it, g->priority);
                it = g->instances.erase(it);
            } else {
                ++it;
            }
    }
    for (auto& [sub, priority] : moving) add(sub, texture, priority);
}

// The model gives up its use of the mesh (once, never below 0).
template <class Mesh>
void ReleaseMeshUse(std::vector<Mesh*>& meshes, Mesh* mesh) {
    auto it = std::find(meshes.begin(), meshes.end(), mesh);
    if (it == meshes.end()) return;
    meshes.erase(it);
    if (mesh->useCount > 0) --mesh->useCount;
}

}  // namespace Skinned
