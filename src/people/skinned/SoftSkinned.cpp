/*
 * Loads soft-skinned meshes into a library shared by the managers, skins their vertices on VU0
 * each frame and sends them to VU1 in batches. MakeSoftMesh checks a file and copies it into
 * sub-meshes with ready-made chains, which models sort into groups by shader, texture and
 * priority. In a frame models are queued, DrawImmediate writes pose packets and skinned vertices
 * into the list, and Draw calls those packets and the chains. Draw depends on the addresses and
 * group order DrawImmediate leaves behind. ClearDrawLists must run before the next frame's
 * queueing, since the lists only grow.
 */
#include "people/skinned/SoftSkinned.h"

#include "anim/IAL0_AnimatedSkeleton.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "people/skinned/SkinnedCommon.h"
#include "platform/dma/Dma.h"
#include "platform/kernel/Kernel.h"
#include "platform/vu/Vu0.h"
#include "platform/vu/programs/Vu0Programs.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "render/Camera.h"
#include "render/LightSet.h"
#include "render/frame/DrawList.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/Texture.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/shaders/ShaderPass.h"
#include "tools/common/DataFormats.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

namespace SF = DataFormat::SoftMesh;
using namespace Skinned;

constexpr int kSoftSetup = 29, kSoftBatch = 28;
// Both batch sizes are multiples of four, which keeps 12-byte vertices on whole quadwords. A batch
// takes 80 bytes: three tags, the primitive tag and the MSCNT words, five quadwords in all.
constexpr std::uint32_t kBatchA = 80, kBatchB = 56, kBatchBytes = 80;
// VU0: the joint matrices from 0, the pair worked on at 240.
constexpr std::uint32_t kVu0Pair = 240, kVu0MaxJoints = kVu0Pair / 4;

// The library owns the mesh; group is the label by which RemoveMeshesInGroup finds it.
struct SoftEntry {
    SoftSkinnedMesh* mesh;
    bool deleteOnRemove;
    std::uint32_t group;
};
std::vector<SoftEntry>& SoftLibrary() {
    // The library lives as long as the program: a run that ends with the
    // menus' bodies loaded (the console's relaunch ends it from the front
    // end) leaves them reachable rather than half torn down by the exit.
    static auto& s_Library = *new std::vector<SoftEntry>;
    return s_Library;
}

// One record holds two vertices, so record offsets are counted in pairs and not in vertices.
std::uint32_t SoftPairBytes(std::uint8_t layout) { return layout == 2 ? SF::kPairBytes2 : SF::kPairBytes0; }

// A chain of batches of `size` vertices, each after the first starting
// `back` vertices before the previous one's end. Each batch is 80 bytes:
// the output's normals and positions (a byte offset into the sub-mesh's
// output, relocated at drawing), the texture coordinates, the primitive tag
// and MSCNT.
std::uint8_t* BuildSoftChain(const SoftSkinnedSubMesh& sub, std::uint32_t size, std::uint32_t back, bool primEvery,
                             std::uint16_t* quadwords, std::uint8_t* batches) {
    const std::uint64_t prim = Skinned::FirstPassPrim(sub.shader);
    std::uint32_t count = 0;
    std::uint32_t ignored = 0;
    std::uint8_t* chain = Skinned::BuildChain(
        [&](DmaStream& s) {
            std::uint32_t start = 0, output = 0;
            while (start < sub.vertexCount) {
                const std::uint32_t m = std::min(size, sub.vertexCount - start);
                // A skinned vertex is 12 bytes, so m vertices are 3 x m / 4 quadwords: 80 give 60.
                // They unpack as 2 x m elements of three 16-bit values, two written and one
                // skipped, from address 2. The skipped slot takes the texture coordinate, and
                // address 0 the primitive tag. The tag's address is only an offset until Draw adds
                // the output's place.
                s.AppendTag(kDmaRef, 3 * m / 4, output, kStcycl32, 0x69000000u | (2 * m) << 16 | 0x8000 | 2);
                // Texture coordinates do not change from frame to frame, so this tag holds their
                // real address. The sub-mesh's block must therefore stay where it is as long as
                // the chain lives.
                s.AppendTag(kDmaRef, m / 4, DmaAddressOf(sub.texCoords + 4 * start), kStcycl31,
                            0x65000000u | m << 16 | 0x8000 | 1);
                s.OpenCnt(kStcycl11, kPrimTagUnpack);
                // Writing PRIM restarts the primitive in the GS. Batches that repeat no vertices
                // set it only in the first one, so a strip runs on across them; overlapping
                // batches set it each time.
                const bool pre = primEvery || count == 0;
                // Three registers a vertex, ST, RGBAQ and XYZF2, match the three quadwords each
                // vertex takes in the buffer.
                s.AppendQuadword(GifTagLow(m, true, 0, 3) | (pre ? 1ull << 46 | prim << 47 : 0), 0x412);
                s.AppendWords(kVifMscnt, kVifNop, kVifNop, kVifNop);
                s.CloseTag();
                ++count;
                // The end is tested before stepping back. With 100 vertices, size 56 and back 4,
                // the second batch covers 52 to 99 and ends here; stepping back again would start
                // at 96 and repeat the last four without end.
                if (start + m >= sub.vertexCount) break;
                // Output and start move by the same vertices: a batch of 56 with back 4 moves 672
                // - 48 = 624 bytes, which is 52 vertices of 12.
                output += 3 * m / 4 * 16 - back * 12;
                start += m - back;
            }
        },
        &ignored);
    *quadwords = static_cast<std::uint16_t>(count * kBatchBytes / 16);
    *batches = static_cast<std::uint8_t>(count);
    return chain;
}

// The vertex range of one sub-mesh, read and checked for all of them before anything is allocated,
// so a refused file leaves nothing to free.
struct SoftChecked {
    std::uint32_t count, first;
};

// The file checked whole (sizes, layout, descriptors); null when refused.
SoftSkinnedMesh* MakeSoftMesh(const std::uint8_t* data, std::uint32_t size, const char* name,
                          const std::vector<const XmlNode*>* children, const char* pathPrefix,
                          const char* shaderName) {
    if (data == nullptr || name == nullptr || size < SF::kHeaderBytes) return nullptr;
    const std::uint32_t c = Load32(data + SF::kVertexCountOffset);
    const std::uint32_t n = Load32(data + SF::kCountOffset);
    const std::uint32_t flags = Load32(data + SF::kFlagsOffset);
    std::uint8_t layout;
    if ((flags & SF::kFlagsLayout2) == 0) layout = 0;
    else if ((flags & SF::kFlagsLayout2) == SF::kFlagsLayout2) layout = 2;
    else return nullptr;  // no vertex records in these
    // Dividing the space left, rather than multiplying n, keeps a huge count from overflowing. The
    // size test above ensures the subtraction does not wrap.
    if (n == 0 || n > (size - SF::kHeaderBytes) / SF::kDescriptorBytes || c > 0xFFFF) return nullptr;
    // The parts follow each other: header, descriptors, pair records, texture coordinates, names.
    // Offsets are 64-bit so that sums from file values cannot wrap, and an odd vertex count still
    // takes a whole last pair.
    const std::uint64_t records = SF::kHeaderBytes + std::uint64_t{SF::kDescriptorBytes} * n;
    const std::uint64_t pairs = (std::uint64_t{c} + 1) / 2;
    const std::uint64_t texCoords = records + SoftPairBytes(layout) * pairs;
    const std::uint64_t names = texCoords + 4 * std::uint64_t{c};
    if (names > size) return nullptr;
    if (children == nullptr && names + std::uint64_t{SF::kNameBytes} * n > size) return nullptr;
    // With XML children the i-th element names and shades the i-th descriptor, and the file's name
    // table is not needed. There may be fewer elements than descriptors, but not more and not
    // none.
    const std::uint32_t subs = children != nullptr ? static_cast<std::uint32_t>(children->size()) : n;
    if (subs == 0 || subs > n) return nullptr;
    std::vector<SoftChecked> checked(subs);
    for (std::uint32_t i = 0; i < subs; ++i) {
        const std::uint8_t* d = data + SF::kHeaderBytes + i * SF::kDescriptorBytes;
        SoftChecked& k = checked[i];
        k.count = Load16(d + SF::kDescriptorCountOffset);
        k.first = Load16(d + SF::kDescriptorFirstOffset);
        // The output holds floor(3 x count / 4) quadwords: only whole fours fill it.
        if (k.count == 0 || k.count % 4 != 0 || std::uint64_t{k.first} + k.count > c) return nullptr;
        if ((k.first + 1) / 2 + k.count / 2 > pairs) return nullptr;
    }
    float unitScale;
    std::memcpy(&unitScale, data + SF::kUnitScaleOffset, 4);
    auto* mesh = new SoftSkinnedMesh;
    mesh->name = name;
    mesh->unitScale = unitScale;
    mesh->headerWord = Load32(data + SF::kHeaderWordOffset);
    for (std::uint32_t i = 0; i < subs; ++i) {
        const SoftChecked& k = checked[i];
        auto* sub = new SoftSkinnedSubMesh;
        char own[SF::kNameBytes + 1] = {};
        const XmlNode* child = children != nullptr ? (*children)[i] : nullptr;
        if (child != nullptr) {
            const XmlNode* label = child->SelectSingleNode("LABEL");
            const char* text = label != nullptr ? label->NodeStringValue() : nullptr;
            std::snprintf(own, sizeof own, "%s", text != nullptr ? text : "");
        } else {
            // The buffer is one byte longer than a file name and zeroed, so a name that fills its
            // whole field is still terminated.
            std::memcpy(own, data + names + i * SF::kNameBytes, SF::kNameBytes);
        }
        sub->name = mesh->name + "|" + own;
        sub->layout = layout;
        sub->vertexCount = static_cast<std::uint16_t>(k.count);
        const std::uint32_t recordBytes = SoftPairBytes(layout) * (k.count / 2);
        // One block holds a 16-byte header, the records and four bytes of texture coordinates a
        // vertex; vertexRecords and texCoords point into it and are not freed by themselves.
        const std::uint32_t blockBytes = 16 + recordBytes + 4 * k.count;
        sub->header = static_cast<std::uint8_t*>(MemAlign(64, blockBytes));
        // A sub-mesh that gets no memory is left out and the others are still made, so a mesh may
        // hold fewer sub-meshes than its file.
        if (sub->header == nullptr) {
            delete sub;
            continue;
        }
        CMemPoolGlobal::globalHeap.SetBlockType(sub->header, 2);
        std::memset(sub->header, 0, 16);
        std::memcpy(sub->header, &flags, 4);
        std::memcpy(sub->header + 4, data + SF::kUnitScaleOffset, 4);
        std::memcpy(sub->header + 8, &sub->vertexCount, 2);
        std::memcpy(sub->header + 10, data + SF::kHeaderWordOffset, 2);
        sub->vertexRecords = sub->header + 16;
        sub->texCoords = sub->vertexRecords + recordBytes;
        std::memcpy(sub->vertexRecords, data + records + std::uint64_t{SoftPairBytes(layout)} * ((k.first + 1) / 2),
                    recordBytes);
        std::memcpy(sub->texCoords, data + texCoords + 4 * std::uint64_t{k.first}, 4 * k.count);
        sub->shader = child != nullptr ? Skinned::ReadSubMeshShader(child, pathPrefix, shaderName)
                                       : ShaderLibrary::FindShader(shaderName);
        // The chains come last because they store the address of the texture coordinates and the
        // shader's primitive value. For 200 vertices chain A has batches of 80, 80 and 40; chain B
        // starts at 0, 52, 104 and 156 and has four.
        sub->chainA = BuildSoftChain(*sub, kBatchA, 0, false, &sub->lengthA, &sub->batchesA);
        sub->chainB = BuildSoftChain(*sub, kBatchB, 4, true, &sub->lengthB, &sub->batchesB);
        mesh->subMeshes.push_back(sub);
    }
    return mesh;
}

void DeleteSoftEntry(const SoftEntry& e) { delete e.mesh; }

}  // namespace

// ------------------------------------------------------------ records

std::uint32_t SoftSkinnedSubMesh::OutputBytes() const { return (3u * vertexCount / 4 * 16 + 63) / 64 * 64; }

// Frees the chains and the block at the last reference and then the record itself, so the pointer
// must not be used after giving up a reference.
void SoftSkinnedSubMesh::Release() {
    if (--references != 0) return;
    Free(chainA);
    Free(chainB);
    Free(header);
    delete this;
}

// Groups keep plain pointers to these sub-meshes. The use count that models raise is what the
// removal functions check before they delete a mesh.
SoftSkinnedMesh::~SoftSkinnedMesh() {
    for (SoftSkinnedSubMesh* s : subMeshes) s->Release();
}

SoftSkinnedPose::SoftSkinnedPose(const Matrix44* draw, const Matrix44* world, const LightSet* set,
                                 std::uint16_t joints, const IAL0_AnimatedSkeleton* skel, const Matrix44* bind,
                                 std::uint32_t computed)
    : drawMatrix(draw), worldMatrix(world), lightSet(set), jointCount(joints), skeleton(skel), bindMatrices(bind),
      jointMatrices(computed) {}

// Fixed joints win over the skeleton. Null means no matrices at all, which DrawImmediate turns
// into a joint count of 0.
const Matrix44* SoftSkinnedPose::SkeletonMatrices() const {
    if (fixedJoints != nullptr) return fixedJoints;
    if (skeleton == nullptr || skeleton->joints.count == 0) return nullptr;
    return skeleton->DrawnMatrices();
}

// ------------------------------------------------------------ the model

SoftSkinnedModel::~SoftSkinnedModel() {
    // The groups belong to the model, but the meshes belong to the library, so only their use
    // counts are given back.
    for (SoftSkinnedGroup* g : groups) delete g;
    for (SoftSkinnedMesh* m : meshes)
        if (m->useCount > 0) --m->useCount;
}

// Places the sub-mesh in the group with the same shader, texture and priority, or in a new one. A
// null texture stands for the one of the shader's first pass, so the group is keyed by the texture
// really drawn.
void SoftSkinnedModel::AddInstance(SoftSkinnedSubMesh* sub, Texture* texture, std::int32_t priority) {
    if (texture == nullptr && sub->shader != nullptr) {
        sub->shader->FirstStage();
        if (const ShaderPass* pass = sub->shader->FirstStagePass()) texture = pass->m_pTexture;
    }
    auto it = std::find_if(groups.begin(), groups.end(), [&](const SoftSkinnedGroup* g) {
        return g->shader == sub->shader && g->texture == texture && g->priority == priority;
    });
    SoftSkinnedGroup* g = it != groups.end() ? *it : nullptr;
    if (g == nullptr) {
        g = new SoftSkinnedGroup;
        g->owner = this;
        g->shader = sub->shader;
        g->texture = texture;
        g->priority = priority;
        groups.push_back(g);
    }
    g->instances.push_back(sub);
}

// Deletes groups that managers may still list in drawGroups, so meshes and textures must not be
// changed between DrawImmediate and the end of that frame's drawing.
void SoftSkinnedModel::FreeEmptyGroups() {
    for (auto it = groups.begin(); it != groups.end();)
        if ((*it)->instances.empty()) {
            delete *it;
            it = groups.erase(it);
        } else {
            ++it;
        }
}

// Adding the same mesh twice gives two instances of each sub-mesh and two uses; each RemoveMesh
// takes back one of them.
void SoftSkinnedModel::AddMesh(SoftSkinnedMesh* mesh, std::int32_t priority) {
    if (mesh == nullptr) return;
    meshes.push_back(mesh);
    ++mesh->useCount;
    for (SoftSkinnedSubMesh* sub : mesh->subMeshes) AddInstance(sub, nullptr, priority);
}

// The name is looked up in the library, not in the model, so a mesh this model does not use is
// returned as well, with nothing changed. The mesh stays in the library.
SoftSkinnedMesh* SoftSkinnedModel::RemoveMesh(const char* name) {
    SoftSkinnedMesh* mesh = SoftSkinnedManager::ReferenceMesh(name);
    if (mesh == nullptr) return nullptr;
    for (SoftSkinnedSubMesh* sub : mesh->subMeshes)
        for (SoftSkinnedGroup* g : groups) {
            // The inner loop stops at the first group holding the sub-mesh, so one instance goes
            // per call.
            auto it = std::find(g->instances.begin(), g->instances.end(), sub);
            if (it != g->instances.end()) {
                g->instances.erase(it);
                break;
            }
        }
    FreeEmptyGroups();
    Skinned::ReleaseMeshUse(meshes, mesh);
    return mesh;
}

void SoftSkinnedModel::OverrideTextureOnSubMesh(const char* pattern, Texture* texture) {
    // Instances are collected before any is placed, because AddInstance may add to the group list
    // being walked. A null texture makes AddInstance fall back to the shader's own.
    Skinned::MoveMatchingInstances(groups, pattern, texture, [this](SoftSkinnedSubMesh* sub, Texture* t, std::int32_t priority) {
        AddInstance(sub, t, priority);
    });
    // Emptied groups go only now, since a moved instance may have returned to one of them.
    FreeEmptyGroups();
}

// ------------------------------------------------------------ the library

std::uint32_t SoftSkinnedManager::m_uiGroupLabel = 0;

// Finds the mesh by its exact name without raising its use count; only AddMesh does that.
SoftSkinnedMesh* SoftSkinnedManager::ReferenceMesh(const char* name) {
    if (name == nullptr) return nullptr;
    for (const SoftEntry& e : SoftLibrary())
        if (e.mesh->name == name) return e.mesh;
    return nullptr;
}

SoftSkinnedMesh* SoftSkinnedManager::Construct(const void* data, std::uint32_t size, const char* name, int,
                                               const char* shaderName) {
    // A held name wins and the new data is not looked at. The data stays the caller's either way,
    // because a mesh keeps only copies.
    if (SoftSkinnedMesh* held = ReferenceMesh(name)) return held;
    SoftSkinnedMesh* mesh = MakeSoftMesh(static_cast<const std::uint8_t*>(data), size, name, nullptr, nullptr, shaderName);
    if (mesh == nullptr) {
        kvoPrintf("soft mesh %s: the file is refused\n", name != nullptr ? name : "?");
        return nullptr;
    }
    SoftLibrary().push_back(SoftEntry{mesh, true, m_uiGroupLabel});
    return mesh;
}

SoftSkinnedMesh* SoftSkinnedManager::ConstructMesh(const void* data, std::uint32_t size, const char* name) {
    return Construct(data, size, name, 0, "PlayerShader");
}

SoftSkinnedMesh* SoftSkinnedManager::LoadMesh(const XmlNode* element, const char* pathPrefix, const char* shaderName,
                                              std::uint32_t group) {
    if (element == nullptr) return nullptr;
    const XmlNode* file = element->SelectSingleNode("LOAD_FILE");
    const XmlNode* label = element->SelectSingleNode("LABEL");
    const char* fileName = file != nullptr ? file->NodeStringValue() : nullptr;
    const char* name = label != nullptr ? label->NodeStringValue() : nullptr;
    if (fileName == nullptr || name == nullptr) return nullptr;
    // Looked up before loading, so a second request for a name reads no file.
    if (SoftSkinnedMesh* held = ReferenceMesh(name)) return held;
    const std::string path = std::string(pathPrefix != nullptr ? pathPrefix : "") + fileName;
    std::uint32_t size = 0;
    void* data = LoadFile_func(nullptr, path.c_str(), &size);
    std::vector<const XmlNode*> children;
    XmlNodeList list;
    element->SelectNodes("SUB_MESH", list);
    while (const XmlNode* c = list.NextNode()) children.push_back(c);
    SoftSkinnedMesh* mesh = size > 0 ? MakeSoftMesh(static_cast<const std::uint8_t*>(data), size, name, &children,
                                                pathPrefix, shaderName)
                                     : nullptr;
    // The image can go at once, whether the mesh was made or refused, because its parts have been
    // copied.
    Free(data);
    if (mesh == nullptr) {
        kvoPrintf("soft mesh %s: %s is missing or refused\n", name, path.c_str());
        return nullptr;
    }
    SoftLibrary().push_back(SoftEntry{mesh, true, group});
    return mesh;
}

void SoftSkinnedManager::LoadMeshes(const char* fileName, const char* pathPrefix, const char* shaderName,
                                    std::uint32_t group) {
    const std::string path = std::string(pathPrefix != nullptr ? pathPrefix : "") + (fileName ? fileName : "");
    XmlFile file(path.c_str());
    const XmlNode* root = file.RootNode();
    if (root == nullptr) return;
    XmlNodeList list;
    // A mesh that fails to load does not stop the ones after it.
    root->SelectNodes("SOFT_SKINNED_MESH", list);
    while (const XmlNode* e = list.NextNode()) LoadMesh(e, pathPrefix, shaderName, group);
}

void SoftSkinnedManager::RemoveMesh(const char* name) {
    auto& lib = SoftLibrary();
    for (auto it = lib.begin(); it != lib.end(); ++it) {
        if (name == nullptr || it->mesh->name != name) continue;
        // A mesh in use stays in the library, and the caller is not told.
        if (it->mesh->useCount != 0) return;
        // Copied first, because erasing the entry invalidates the iterator the mesh is reached
        // through.
        const SoftEntry e = *it;
        lib.erase(it);
        DeleteSoftEntry(e);
        return;
    }
}

void SoftSkinnedManager::RemoveMeshesInGroup(std::uint32_t group) {
    auto& lib = SoftLibrary();
    // Meshes of the group still used by a model are passed over and keep their label, so a later
    // call can remove them.
    for (auto it = lib.begin(); it != lib.end();)
        if (it->group == group && it->mesh->useCount == 0) {
            const SoftEntry e = *it;
            it = lib.erase(it);
            DeleteSoftEntry(e);
        } else {
            ++it;
        }
}

std::size_t SoftSkinnedManager::LibrarySize() { return SoftLibrary().size(); }

// ------------------------------------------------------------ skinning

void SkinSoftVertices(const SoftSkinnedSubMesh& sub, std::uint32_t jointCount, std::uint8_t* out) {
    const std::uint32_t pairBytes = SoftPairBytes(sub.layout);
    // Both chunk sizes are multiples of four: 224 vertices pack into 168 quadwords, 136 into 102.
    // Each also holds an even number of pairs, 112 or 68, so the even and odd programs keep
    // alternating correctly across chunks.
    const std::uint32_t chunk = sub.layout == 2 ? 224 : 136;
    const int even = sub.layout == 2 ? Vu0Programs::kLayout2Even : Vu0Programs::kLayout0Even;
    VuProgramSet* set = VuMicrocodeManager::GetSet(1);
    const std::uint32_t entries[2] = {set != nullptr ? set->MicroAddress(even) : kVuNoneMicroAddress,
                                      set != nullptr ? set->MicroAddress(even + 1) : kVuNoneMicroAddress};
    std::uint8_t* vu0 = kvoVu0DataMemory();
    kvoVu0SetVi(1, static_cast<std::uint16_t>(std::min(jointCount, kVu0MaxJoints)));
    std::uint8_t* scratch = kvoScratchpad();
    std::uint32_t done = 0;
    std::string error;
    while (done < sub.vertexCount) {
        const std::uint32_t m = std::min(chunk, static_cast<std::uint32_t>(sub.vertexCount) - done);
        const std::uint32_t pairs = m / 2;
        // In: the chunk's records; transformed in place, packed from the start; out.
        ScratchpadChannel::Wait();
        ScratchpadChannel::Start(sub.vertexRecords + std::size_t{done / 2} * pairBytes, pairs * pairBytes / 16, scratch);
        ScratchpadChannel::Wait();
        for (std::uint32_t p = 0; p < pairs; ++p) {
            // The pair is worked on in VU0 memory and its 24 result bytes are packed from the
            // start of the scratchpad. This does not overwrite unread records as long as a record
            // is at least 24 bytes: result p ends at 24 x (p + 1), and record p has been read by
            // then.
            std::memcpy(vu0 + kVu0Pair * 16, scratch + std::size_t{p} * pairBytes, pairBytes);
            // If the program does not run, skinning of this sub-mesh ends and nothing from the
            // current chunk on reaches the output.
            if (!kvoVuStart(0, entries[p & 1], kVu0Pair, false, &error)) {
                kvoPrintf("soft skinning: %s\n", error.c_str());
                return;
            }
            std::memcpy(scratch + std::size_t{p} * 24, vu0 + kVu0Pair * 16, 24);
        }
        ScratchpadChannel::Start(scratch, 3 * m / 4, out + std::size_t{done} * 12);
        // The next chunk overwrites the scratchpad, so its results must have left first; after the
        // last chunk the wait means the output is complete on return.
        ScratchpadChannel::Wait();
        done += m;
    }
}

// ------------------------------------------------------------ a manager

SoftSkinnedManager::SoftSkinnedManager() : RenderNode(nullptr, "SoftSkinnedManager", nullptr, 0, nullptr) {}

// Empties the library shared by all soft managers, whatever the use counts, so models must be
// destroyed before: their destructor still writes to the meshes. Clearing the list lets the next
// manager's destructor find nothing to delete twice.
SoftSkinnedManager::~SoftSkinnedManager() {
    auto& lib = SoftLibrary();
    for (const SoftEntry& e : lib) DeleteSoftEntry(e);
    lib.clear();
    ClearDrawLists();
    delete renderLink;
    renderLink = nullptr;
}

void SoftSkinnedManager::SetSceneNode(const char* sceneNodeName) {
    if (sceneNodeName == nullptr) return;
    void* node = References::ResolveReference(sceneNodeName, 6);
    // Binding again replaces the former link.
    delete renderLink;
    renderLink = new RenderInstance(nullptr, node, this, nullptr);
}

void SoftSkinnedManager::ClearDrawLists() {
    poses.clear();
    models.clear();
    drawGroups.clear();
    m_Submitted = false;
}

// Only pointers are kept, so the model and its pose must live until ClearDrawLists. A model
// without a pose is queued too, but Draw passes over its groups.
void SoftSkinnedManager::Queue(SoftSkinnedModel* model) {
    if (model == nullptr) return;
    models.push_back(model);
    if (model->pose != nullptr) poses.push_back(model->pose);
}

// Without a render link there is nothing to draw through, so the manager stays unsubmitted.
void SoftSkinnedManager::Submit() { m_Submitted = renderLink != nullptr; }

// Writes a packet that the list's own flow jumps over and Draw calls once per group. The address
// stays 0 for a pose that shares another's packet, has no draw matrix or finds no room, and Draw
// skips groups whose address is 0.
void SoftSkinnedManager::BuildPosePacket(SoftSkinnedPose& pose, const Camera& camera, DrawList& list) {
    pose.packetAddress = 0;
    if (pose.sharedPose != nullptr || pose.drawMatrix == nullptr) return;
    std::uint8_t* skip = list.Reserve(16);
    if (skip == nullptr) return;
    pose.packetAddress = DmaAddressOf(list.m_pWrite) & 0x0FFFFFFFu;
    list.OpenCnt(kStcycl11, VifUnpackV4_32(12, Vu1Programs::kAddrTransform));
    Skinned::AppendTransformBlock(list, *pose.drawMatrix, camera);
    list.CloseTag();
    Matrix44 vectors, colours;
    LightSet::ComputeLighting(pose.lightSet, pose.position, vectors, colours, 1.0f);
    if (pose.worldMatrix != nullptr) {
        Matrix44 rotation = *pose.worldMatrix;
        // The translation is cleared so that the world matrix only turns the light vectors and
        // does not shift them.
        rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
        Matrix44Vu0::Multiply(vectors, rotation, vectors);
    }
    UploadLighting(pose.lightSet, list, vectors, colours, 1.0f);
    // The RET ends the call and sends the transfer back to the group that called.
    list.AppendTag(kDmaRet, 0, 0, kVifNop, kVifNop);
    // The jump is written last into the quadword reserved first, since its target, the end of the
    // packet, is known only now.
    const std::uint64_t next = kvoDmaTag(kDmaNext, 0, DmaAddressOf(list.m_pWrite));
    std::memset(skip, 0, 16);
    std::memcpy(skip, &next, 8);
}

void SoftSkinnedManager::DrawImmediate(const Camera& camera, DrawList& list) {
    if (models.empty()) return;
    VuMicrocodeManager::SelectProgramSet(0);
    for (SoftSkinnedPose* pose : poses) BuildPosePacket(*pose, camera, list);
    // The skinned vertices of every queued model, skipped by the chain.
    std::uint32_t bytes = 0;
    // Each sub-mesh's share is rounded up to 64 bytes: 20 vertices are 240 bytes and take 256.
    // With the aligned start, every sub-mesh's output thus begins on a 64-byte boundary.
    for (SoftSkinnedModel* m : models)
        for (SoftSkinnedGroup* g : m->groups)
            for (SoftSkinnedSubMesh* s : g->instances) bytes += s->OutputBytes();
    // Reserved before the alignment, so that the jump written here later passes over the padding
    // as well as the vertices.
    std::uint8_t* skip = list.Reserve(16);
    list.AlignTo64();
    std::uint8_t* out = bytes > 0 ? list.Reserve(bytes) : nullptr;
    if (skip == nullptr || (bytes > 0 && out == nullptr)) return;
    for (SoftSkinnedModel* m : models) {
        // A shared pose supplies the joints too, the same pose whose packet Draw calls.
        SoftSkinnedPose* pose = m->pose != nullptr && m->pose->sharedPose != nullptr ? m->pose->sharedPose : m->pose;
        const Matrix44* skeleton = pose != nullptr ? pose->SkeletonMatrices() : nullptr;
        const std::uint32_t joints = skeleton != nullptr ? std::min<std::uint32_t>(pose->jointCount, kVu0MaxJoints) : 0;
        // matrixMode 1: bind matrix, then the skeleton's, straight into VU0.
        auto* vu0 = reinterpret_cast<Matrix44*>(kvoVu0DataMemory());
        // The matrices of one model replace those of the model before, so all its sub-meshes are
        // skinned before the loop goes on. Capped at 60, the last matrix ends just below the pair
        // at 240.
        for (std::uint32_t j = 0; j < joints; ++j) {
            if (pose->bindMatrices != nullptr) Matrix44Vu0::Multiply(vu0[j], pose->bindMatrices[j], skeleton[j]);
            else vu0[j] = skeleton[j];
        }
        for (SoftSkinnedGroup* g : m->groups) {
            // Marks where the group's vertices begin. Draw adds the sizes of the sub-meshes it has
            // sent before, so the instances must keep their order until then.
            g->outputAddress = DmaAddressOf(out);
            for (SoftSkinnedSubMesh* s : g->instances) {
                SkinSoftVertices(*s, joints, out);
                out += s->OutputBytes();
            }
        }
        drawGroups.insert(drawGroups.end(), m->groups.begin(), m->groups.end());
    }
    const std::uint64_t next = kvoDmaTag(kDmaNext, 0, DmaAddressOf(list.m_pWrite));
    std::memset(skip, 0, 16);
    std::memcpy(skip, &next, 8);
    // Lower priorities come first; within one, equal shaders and then equal textures stand
    // together, so Draw changes state less often. Groups equal in all three keep their queueing
    // order, and a group without a texture sorts before textured ones.
    std::stable_sort(drawGroups.begin(), drawGroups.end(), [](const SoftSkinnedGroup* a, const SoftSkinnedGroup* b) {
        if (a->priority != b->priority) return a->priority < b->priority;
        if (a->shader != b->shader) return std::less<const Shader*>()(a->shader, b->shader);
        // By the texture's id, not its address: the same order every run.
        const int ta = a->texture != nullptr ? a->texture->GetId() : -1;
        const int tb = b->texture != nullptr ? b->texture->GetId() : -1;
        return ta < tb;
    });
}

// Sends the groups in their sorted order. The camera is not needed, because its matrices are
// already in the pose packets. The groups are left unchanged, so the same frame can be drawn again
// in another pass.
void SoftSkinnedManager::Draw(const Camera&, DrawList& list, TextureList* textures, const DrawContext*) {
    if (drawGroups.empty()) return;
    VuProgramSet* set = VuMicrocodeManager::GetSet(0);
    const std::uint32_t setup = set != nullptr ? set->AddProgramUpload(list, kSoftSetup) : kVuNoneMicroAddress;
    const std::uint32_t batch = set != nullptr ? set->MicroAddress(kSoftBatch) : kVuNoneMicroAddress;
    const std::uint32_t common = set != nullptr ? set->AddProgramUpload(list, kCommonEntry) : kVuNoneMicroAddress;
    const int pass = list.m_TranslucentPass;
    Shader* current = nullptr;
    Texture* sent = nullptr;
    for (SoftSkinnedGroup* g : drawGroups) {
        if (!Skinned::DrawnInPass(g->shader, pass) || g->instances.empty()) continue;
        const SoftSkinnedPose* pose = g->owner->pose;
        const std::uint32_t packet = pose == nullptr ? 0 : pose->sharedPose ? pose->sharedPose->packetAddress : pose->packetAddress;
        if (packet == 0) continue;
        // Sent again only when it differs from the last one sent; groups skipped above do not
        // count.
        if (g->texture != nullptr && g->texture != sent) {
            g->texture->Draw(list, textures);
            sent = g->texture;
        }
        if (g->shader != current) {
            // The shader being left gets its closing state before the new one sets its own, so
            // state does not leak from one to the next.
            if (current != nullptr) {
                current->FirstStage();
                if (ShaderPass* p = current->FirstStagePass()) p->AddGsStateWithTestAndZBuffer(list);
            }
            g->shader->FirstStage();
            if (ShaderPass* p = g->shader->FirstStagePass()) p->AddGsStateWithFrameMask(list);
            current = g->shader;
        }
        list.AppendTag(kDmaCall, 0, packet, kVifNop, kVifNop);
        list.OpenCnt(kVifNop, kVifMscal | setup);
        // FLUSHE lets the setup program finish before the batch program's address is written to
        // the jump slot. The common entry then jumps there, and each batch's MSCNT resumes the
        // program from where it stopped.
        list.AppendWords(kVifFlushE, kStcycl31, kVifUnpackS32 | 1u << 16 | Vu1Programs::kAddrJump, batch);
        list.AppendWords(kVifMscal | common, kVifFlushE, kVifNop, kVifNop);
        list.CloseTag();
        std::uint32_t offset = 0;
        for (SoftSkinnedSubMesh* s : g->instances) {
            if (s->chainA == nullptr) continue;
            std::uint8_t* copy = list.Reserve(std::size_t{s->lengthA} * 16);
            if (copy == nullptr) break;
            // The chain is shared by all models using the mesh and the output moves every frame,
            // so a copy is relocated and the original keeps its offsets.
            std::memcpy(copy, s->chainA, std::size_t{s->lengthA} * 16);
            for (std::uint32_t b = 0; b < s->batchesA; ++b) {
                std::uint8_t* tag = copy + b * kBatchBytes;
                // The second word of a DMA tag is its address, and only the first tag of a batch
                // needs moving. In chain A the second batch holds 960, to which the group's
                // address and the bytes of the sub-meshes before it are added.
                const std::uint32_t address = Load32(tag + 4) + g->outputAddress + offset;
                std::memcpy(tag + 4, &address, 4);
            }
            offset += s->OutputBytes();
        }
        // FLUSH waits until VU1 and its transfers are done, so that the next group's texture and
        // state do not reach vertices still being drawn.
        list.OpenCnt(kVifNop, kVifFlush);
        list.CloseTag();
    }
    // The last shader has no successor to close it, so its closing state is sent here, followed by
    // its first stage's restore pass if it has one.
    if (current != nullptr) {
        current->FirstStage();
        if (ShaderPass* p = current->FirstStagePass()) p->AddGsStateWithTestAndZBuffer(list);
        if (!current->m_Stages.empty() && current->m_Stages[0]->m_pRestorePass != nullptr)
            current->m_Stages[0]->m_pRestorePass->AddGsStateRef(list);
    }
}
