/*
 * Turns packed mesh images into sub-meshes the vector unit can draw and draws them each frame with
 * a pose's joint matrices. An image is checked whole, then patched in place and given a DMA chain
 * per sub-mesh; the finished mesh goes into one library shared by every manager and looked up by
 * name. A model sorts its meshes' sub-meshes into groups by shader, texture and priority, with
 * shadow sub-meshes grouped by shader alone. For a frame the calls run Queue, DrawImmediate (which
 * writes the pose packets and sorts the groups), Draw for each pass, then ClearDrawLists. The draw
 * lists, groups and models hold plain pointers, so what they point at must outlive them.
 */
#include "people/skinned/HardSkinned.h"

#include "anim/IAL0_AnimatedSkeleton.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/References.h"
#include "foundation/XmlNode.h"
#include "people/skinned/SkinnedCommon.h"
#include "platform/kernel/Kernel.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "render/Camera.h"
#include "render/LightSet.h"
#include "render/frame/DrawList.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/Texture.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/shaders/ShaderPass.h"
#include "render/shaders/ShaderXml.h"
#include "tools/common/DataFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

namespace F = DataFormat::HardMesh;
using namespace Skinned;

constexpr std::uint32_t kHardChainAreaBytes = 16 * 1024;
// Indices into microcode set 0. Each pair is a set-up program, run for each group drawn (for
// shadows, for each casting light as well), and the batch program that the common entry jumps to
// afterwards.
constexpr int kProgramSetup = 26, kProgramBatch = 27, kShadowSetup = 35, kShadowBatch = 36;

// A library entry owns its mesh. It owns the image behind the mesh only when dataNotOwned is
// false; the group number lets RemoveMeshesInGroup drop several entries together.
struct HardEntry {
    HardSkinnedMesh* mesh;
    bool dataNotOwned;
    std::uint32_t group;
};
std::vector<HardEntry>& HardLibrary() {
    // The library lives as long as the program: a run that ends with the
    // menus' bodies loaded (the console's relaunch ends it from the front
    // end) leaves them reachable rather than half torn down by the exit.
    static auto& s_Library = *new std::vector<HardEntry>;
    return s_Library;
}

// One batch of a sub-mesh's packets as the scan found it.
struct HardBatch {
    std::uint32_t start = 0;  // byte offset of its first block (zero words included)
    // Taken from the batch's first block; it becomes the loop count of the batch's GIF tag.
    std::uint32_t vertices = 0;
    // Sum over the batch's blocks. One DMA reference sends them all in a single run, starting at
    // the first block.
    std::uint32_t quadwords = 0;
};

// One sub-mesh's packets checked: every block whole and inside, formats
// with an element size, batches of at most four blocks that fit the VU
// buffer, the chain within the scratchpad. False (nothing changed) else.
bool ScanHardPackets(const std::uint8_t* packet, std::uint32_t size, bool shadow, std::vector<HardBatch>& batches,
                 std::vector<std::uint32_t>& codeOffsets, std::uint8_t formats[5], std::uint8_t* blocksPerBatch) {
    batches.clear();
    codeOffsets.clear();
    std::memset(formats, 0, 5);
    *blocksPerBatch = 0;
    // Quadwords from one vertex to the next in the VU buffer: a drawn vertex has three (texture
    // coordinate, colour, position), a shadow vertex only its position.
    const std::uint32_t stride = shadow ? 1 : 3;
    std::uint32_t at = 0;
    int blocks = 0;
    std::uint32_t first = 0;
    while (at < size) {
        const std::uint32_t blockStart = at;
        while (size - at >= 4 && Load32(packet + at) == 0) at += 4;
        if (size - at < 4) {
            // Trailing padding of zero words only ends the packets.
            if (blockStart == 0 && batches.empty()) return false;
            break;
        }
        // A VIF unpack code: 0x6C0A8002 reads as format 0x6C, count 10 and address 2. Only the low
        // ten bits are the address; the flag bits above it are left out of the range check but
        // stay in the packet.
        const std::uint32_t code = Load32(packet + at);
        const std::uint32_t format = code >> 24, count = (code >> 16) & 0xFF, address = code & 0x3FF;
        const int bytes = Skinned::ElementBytes(format);
        // A command with bits 0x60 set is an unpack. Anything else in the stream would make the
        // VIF do something other than load vertices, so the whole sub-mesh is refused. A count of
        // 0 is refused too, as the hardware takes it to mean 256.
        if ((format & 0x60) != 0x60 || bytes == 0 || count == 0) return false;
        const std::uint64_t data = std::uint64_t{count} * static_cast<std::uint32_t>(bytes);
        // The leading zero words, the code and the data, rounded up to whole quadwords. With one
        // zero word and 80 bytes of data this is 4 + 4 + 80 = 88, rounded to 96. The sum is made
        // in 64 bits so that it cannot wrap before the comparison with what is left.
        const std::uint64_t blockBytes = (std::uint64_t{at - blockStart} + 4 + data + 15) / 16 * 16;
        if (blockBytes > size - blockStart) return false;
        // What the chain sends of the block must be the block itself.
        const std::uint64_t sent = format == F::kUnpackV4_16 ? (data + 0x17) / 16 : (data + 0x13) / 16;
        // Equality keeps the blocks of a batch back to back: its start plus 16 times its quadwords
        // is where the next batch begins. The 80-byte V4-16 block above gives (80 + 23) / 16 = 6
        // quadwords, again 96 bytes.
        if (sent * 16 != blockBytes) return false;
        // Nothing in the data marks a batch's end. A batch starts when the format of its first
        // block comes round again, so formats A B C A B C make two batches of three blocks.
        if (blocks == 0 || format == first) {
            if (blocks != 0 && batches.size() == 1) *blocksPerBatch = static_cast<std::uint8_t>(blocks);
            blocks = 0;
            first = format;
            HardBatch b;
            b.start = blockStart;
            b.vertices = count;
            // The extra quadword is the GIF tag at address 0. Ten drawn vertices need 1 + 10 * 3 =
            // 31 quadwords.
            if (1 + count * stride > static_cast<std::uint32_t>(Vu1Programs::kHardBufferSize)) return false;
            batches.push_back(b);
        }
        if (++blocks > F::kMaxBlocksPerBatch) return false;
        // The formats and the block count are recorded from the first batch only; later batches
        // are not compared with them.
        if (batches.size() == 1) formats[blocks - 1] = static_cast<std::uint8_t>(format);
        // The block's last element must stay inside the batch's buffer.
        if (address + 1 + (count - 1) * stride + 1 > static_cast<std::uint32_t>(Vu1Programs::kHardBufferSize))
            return false;
        batches.back().quadwords += static_cast<std::uint32_t>(sent);
        codeOffsets.push_back(at);
        // The block size is a multiple of 16, so each block starts on a quadword counted from the
        // packet's start, as DMA references need.
        at = blockStart + static_cast<std::uint32_t>(blockBytes);
    }
    if (batches.empty()) return false;
    // The loop stores the block count when a second batch begins, so a lone batch gets it here.
    if (batches.size() == 1) *blocksPerBatch = static_cast<std::uint8_t>(blocks);
    // The chain: its first tag, three quadwords a batch, the last tag and
    // the return, rounded to 64 bytes.
    const std::uint64_t chainBytes = (16 + 48 * std::uint64_t{batches.size()} + 16 + 16 + 63) / 64 * 64;
    // The limit works out at 340 batches: 48 * 340 + 48 is 16368, rounded to 16384. One more batch
    // gives 16448 and is refused.
    return chainBytes <= kHardChainAreaBytes;
}

// For each batch the chain holds a GIF tag of its own, a DMA reference to the batch's blocks
// inside the image, and a tag whose MSCNT resumes the batch program on what was just unpacked. The
// vertices are not copied, so the image must stay in place as long as the chain is used.
std::uint8_t* BuildSubMeshChain(const HardSkinnedSubMesh& sub, const std::vector<HardBatch>& batches,
                                std::uint32_t* quadwords) {
    const bool shadow = sub.IsShadow();
    const std::uint64_t prim = Skinned::FirstPassPrim(sub.shader);
    // The GS registers a vertex writes, lowest digit first: 2 texture coordinate, 1 colour, 4
    // position. A shadow vertex writes only the position and takes its colour from the one
    // DrawShadows sets beforehand.
    const std::uint64_t gif = shadow ? 0x4 : 0x412;
    const int nreg = shadow ? 1 : 3;
    return Skinned::BuildChain(
        [&](DmaStream& s) {
            s.OpenCnt(shadow ? kStcycl11 : kStcycl31, kPrimTagUnpack);
            for (std::size_t b = 0; b < batches.size(); ++b) {
                // Bit 46 makes the GS take the primitive type from bits 47 up, so the shader's
                // first pass decides how the vertices are joined and drawn.
                s.AppendQuadword(GifTagLow(batches[b].vertices, true, 0, nreg) | 1ull << 46 | prim << 47, gif);
                s.CloseTag();
                s.AppendTag(kDmaRef, batches[b].quadwords, DmaAddressOf(sub.packet + batches[b].start), kVifNop,
                            kVifNop);
                // The tag that starts one batch also carries the unpack for the next batch's GIF
                // tag. After the last batch it carries a FLUSHE instead, so the chain returns only
                // when the program has finished.
                s.OpenCnt(kVifMscnt, b + 1 < batches.size() ? kPrimTagUnpack : kVifFlushE);
            }
            s.CloseTag();
            s.AppendTag(kDmaRet, 0, 0, kVifNop, kVifNop);
        },
        quadwords);
}

// Parses and checks the image; on success builds the mesh (addresses moved
// up, chains built). names: from the table (null) or the element's children.
HardSkinnedMesh* MakeHardMesh(std::uint8_t* data, std::uint32_t size, const char* name,
                          const std::vector<const XmlNode*>* children, const char* pathPrefix,
                          const char* shaderName) {
    if (data == nullptr || name == nullptr || size < F::kHeaderBytes) return nullptr;
    const std::uint32_t count = Load32(data + F::kCountOffset);
    const std::uint32_t flags = Load32(data + F::kFlagsOffset);
    const std::uint32_t unitScale = Load32(data + F::kUnitScaleOffset);
    // Dividing the room by the record size bounds the count before it is multiplied, so tableEnd
    // below cannot overflow and lies within the image.
    if (count == 0 || count > (size - F::kHeaderBytes) / F::kRecordBytes) return nullptr;
    const std::uint32_t tableEnd = F::kHeaderBytes + count * F::kRecordBytes;
    const std::uint32_t subs = children != nullptr ? static_cast<std::uint32_t>(children->size()) : count;
    // With an XML element the children decide how many sub-meshes are made, matched to the records
    // by position. There may be fewer children than records, and the remaining records are
    // ignored, but never more.
    if (subs == 0 || subs > count) return nullptr;
    const bool shadow = (flags & F::kFlagShadow) != 0;
    struct HardChecked {
        std::uint32_t offset, bytes;
        std::vector<HardBatch> batches;
        std::vector<std::uint32_t> codes;
        std::uint8_t formats[5];
        std::uint8_t blocks;
    };
    // Everything is checked in this first pass and changed only in the second. A refused image is
    // therefore returned untouched, and the caller still has to free it if it owns it.
    std::vector<HardChecked> checked(subs);
    for (std::uint32_t i = 0; i < subs; ++i) {
        const std::uint8_t* record = data + F::kHeaderBytes + i * F::kRecordBytes;
        HardChecked& c = checked[i];
        c.bytes = Load32(record);
        // Record offsets count from the end of the record table, not from the image's start. The
        // sum of two 32-bit values is kept in 64 bits so that a huge offset fails the range check
        // instead of wrapping.
        const std::uint64_t offset = std::uint64_t{tableEnd} + Load32(record + 4);
        if (offset % 16 != 0 || offset > size || c.bytes > size - offset) return nullptr;
        c.offset = static_cast<std::uint32_t>(offset);
        if (!ScanHardPackets(data + c.offset, c.bytes, shadow, c.batches, c.codes, c.formats, &c.blocks)) return nullptr;
    }
    auto* mesh = new HardSkinnedMesh;
    mesh->data = data;
    mesh->name = name;
    mesh->unitScale = unitScale;
    for (std::uint32_t i = 0; i < subs; ++i) {
        HardChecked& c = checked[i];
        auto* sub = new HardSkinnedSubMesh;
        // One byte longer than the name field and zeroed, so a name that fills the whole field
        // still ends in a zero. Longer labels from the XML are cut to the same length.
        char own[F::kNameBytes + 1] = {};
        const XmlNode* child = children != nullptr ? (*children)[i] : nullptr;
        if (child != nullptr) {
            const XmlNode* label = child->SelectSingleNode("LABEL");
            const char* text = label != nullptr ? label->NodeStringValue() : nullptr;
            std::snprintf(own, sizeof own, "%s", text != nullptr ? text : "");
        } else {
            std::memcpy(own, data + F::kHeaderBytes + i * F::kRecordBytes + 8, F::kNameBytes);
        }
        // The mesh's name comes first, so sub-meshes with the same label in different meshes can
        // still be told apart.
        sub->name = mesh->name + "|" + own;
        sub->packetSize = c.bytes;
        sub->unitScale = unitScale;
        sub->flags = static_cast<std::uint8_t>(flags & 0xFF);
        sub->packet = data + c.offset;
        sub->shader = child != nullptr ? Skinned::ReadSubMeshShader(child, pathPrefix, shaderName)
                                       : ShaderLibrary::FindShader(shaderName);
        std::memcpy(sub->batchFormats, c.formats, 5);
        sub->blocksPerBatch = c.blocks;
        sub->batches = static_cast<std::uint16_t>(c.batches.size());
        // VU address 0 of a batch is its primitive tag: every block moves up one.
        for (std::uint32_t code : c.codes) {
            std::uint8_t* p = sub->packet + code;
            const std::uint32_t word = Load32(p);
            // Adds one to the low half only and masks the carry, so the count and format cannot
            // change: 0x6C0A8002 becomes 0x6C0A8003. This happens in the image itself, so an image
            // that has been through here must not be parsed a second time.
            const std::uint32_t moved = (word & 0xFFFF0000u) | ((word + 1) & 0xFFFF);
            std::memcpy(p, &moved, 4);
        }
        // Built last because it reads the sub-mesh's flags, shader and packet pointer, which must
        // be set by now.
        sub->chain = BuildSubMeshChain(*sub, c.batches, &sub->chainQuadwords);
        mesh->subMeshes.push_back(sub);
        if (sub->chain == nullptr) {
            // The image is changed already; the mesh keeps it, but draws nothing of this sub-mesh.
            kvoPrintf("hard mesh %s: no chain for %s\n", name, sub->name.c_str());
        }
    }
    return mesh;
}

HardSkinnedMesh* AdoptHard(HardSkinnedMesh* mesh, bool dataNotOwned, std::uint32_t group) {
    HardLibrary().push_back(HardEntry{mesh, dataNotOwned, group});
    return mesh;
}

// The image goes by the entry's flag, the mesh in either case. Nothing here looks at useCount, so
// callers that can meet a mesh still in use test it first.
void DeleteHardEntry(const HardEntry& e) {
    if (!e.dataNotOwned) Free(e.mesh->data);
    delete e.mesh;
}

}  // namespace

// ------------------------------------------------------------ records

void HardSkinnedSubMesh::Release() {
    // Sub-meshes are counted apart from their mesh. The chain belongs to the sub-mesh and goes
    // with the last reference, while the packet lies in the mesh's image and is not freed here.
    if (--references != 0) return;
    Free(chain);
    delete this;
}

HardSkinnedMesh::~HardSkinnedMesh() {
    for (HardSkinnedSubMesh* s : subMeshes) s->Release();
}

HardSkinnedPose::HardSkinnedPose(const Matrix44* draw, const Matrix44* world, const LightSet* set,
                                 std::int32_t joints, const IAL0_AnimatedSkeleton* skel)
    : drawMatrix(draw), worldMatrix(world), lightSet(set), jointCount(joints), skeleton(skel) {}

// Fixed joints win over the skeleton. The skeleton's joint 0 is skipped, so matrix 0 on the vector
// unit is skeleton joint 1; with fewer than two joints nothing is left to send and the result is
// null.
const Matrix44* HardSkinnedPose::JointMatrices() const {
    if (fixedJoints != nullptr) return fixedJoints;
    if (skeleton == nullptr || skeleton->joints.count < 2) return nullptr;
    return skeleton->DrawnMatrices() + 1;
}

// A pose that shares another's has no packet itself, so the shared pose must be queued for the
// frame too. Only one step of sharing is followed. 0 means there is no packet, and DrawGroups then
// skips the group.
std::uint32_t HardPosePacketAddress(const HardSkinnedPose* pose) {
    if (pose == nullptr) return 0;
    return pose->sharedPose != nullptr ? pose->sharedPose->packetAddress : pose->packetAddress;
}

// ------------------------------------------------------------ the model

HardSkinnedModel::~HardSkinnedModel() {
    // The groups belong to the model; the meshes stay in the library and only lose one use each,
    // which is what lets RemoveMesh delete them later.
    for (HardSkinnedGroup* g : groups) delete g;
    for (HardSkinnedShadowGroup* g : shadowGroups) delete g;
    for (HardSkinnedMesh* m : meshes)
        if (m->useCount > 0) --m->useCount;
}

// Finds the group with the same key or makes one, then appends the sub-mesh without taking a
// reference. It is the mesh's useCount that keeps the sub-mesh alive.
void HardSkinnedModel::AddInstance(HardSkinnedSubMesh* sub, Texture* texture, std::int32_t priority) {
    if (sub->IsShadow()) {
        auto it = std::find_if(shadowGroups.begin(), shadowGroups.end(),
                               [&](const HardSkinnedShadowGroup* g) { return g->shader == sub->shader; });
        HardSkinnedShadowGroup* g = it != shadowGroups.end() ? *it : nullptr;
        if (g == nullptr) {
            g = new HardSkinnedShadowGroup{this, sub->shader, {}};
            shadowGroups.push_back(g);
        }
        g->instances.push_back(sub);
        return;
    }
    // With no texture given, the one of the shader's first pass becomes part of the key.
    // Sub-meshes that end up with the same texture share a group whichever way they got it.
    if (texture == nullptr && sub->shader != nullptr) {
        sub->shader->FirstStage();
        if (const ShaderPass* pass = sub->shader->FirstStagePass()) texture = pass->m_pTexture;
    }
    auto it = std::find_if(groups.begin(), groups.end(), [&](const HardSkinnedGroup* g) {
        return g->shader == sub->shader && g->texture == texture && g->priority == priority;
    });
    HardSkinnedGroup* g = it != groups.end() ? *it : nullptr;
    if (g == nullptr) {
        g = new HardSkinnedGroup{this, sub->shader, texture, {}, priority};
        groups.push_back(g);
    }
    g->instances.push_back(sub);
}

// The manager's draw lists copy these group pointers in DrawImmediate, so groups must not be freed
// between that call and the last Draw of the frame.
void HardSkinnedModel::FreeEmptyGroups() {
    for (auto it = groups.begin(); it != groups.end();)
        if ((*it)->instances.empty()) {
            delete *it;
            it = groups.erase(it);
        } else {
            ++it;
        }
    for (auto it = shadowGroups.begin(); it != shadowGroups.end();)
        if ((*it)->instances.empty()) {
            delete *it;
            it = shadowGroups.erase(it);
        } else {
            ++it;
        }
}

void HardSkinnedModel::AddMesh(HardSkinnedMesh* mesh, std::int32_t priority) {
    if (mesh == nullptr) return;
    meshes.push_back(mesh);
    ++mesh->useCount;
    for (HardSkinnedSubMesh* sub : mesh->subMeshes) AddInstance(sub, nullptr, priority);
}

// The mesh is looked up by name in the library, so it must be taken off the models before it
// leaves the library. The mesh itself is not deleted here.
HardSkinnedMesh* HardSkinnedModel::RemoveMesh(const char* name) {
    HardSkinnedMesh* mesh = HardSkinnedManager::ReferenceMesh(name);
    if (mesh == nullptr) return nullptr;
    for (HardSkinnedSubMesh* sub : mesh->subMeshes) {
        auto take = [&](std::vector<HardSkinnedSubMesh*>& list) {
            auto it = std::find(list.begin(), list.end(), sub);
            if (it == list.end()) return false;
            list.erase(it);
            return true;
        };
        // Stops at the first instance found. A mesh added twice has each sub-mesh in the lists
        // twice, and one call takes away one set.
        bool taken = false;
        for (HardSkinnedGroup* g : groups)
            if (!taken) taken = take(g->instances);
        for (HardSkinnedShadowGroup* g : shadowGroups)
            if (!taken) taken = take(g->instances);
    }
    FreeEmptyGroups();
    Skinned::ReleaseMeshUse(meshes, mesh);
    return mesh;
}

void HardSkinnedModel::OverrideTextureOnSubMesh(const char* pattern, Texture* texture) {
    // AddInstance files each sub-mesh under its new texture with its old priority, making a group
    // when none fits. Groups that lost their last sub-mesh are dropped afterwards.
    Skinned::MoveMatchingInstances(groups, pattern, texture, [this](HardSkinnedSubMesh* sub, Texture* t, std::int32_t priority) {
        AddInstance(sub, t, priority);
    });
    FreeEmptyGroups();
}

// ------------------------------------------------------------ the library

std::uint32_t HardSkinnedManager::m_uiGroupLabel = 0;

// Only looks the name up: useCount does not change, so the pointer holds just until the mesh is
// removed from the library.
HardSkinnedMesh* HardSkinnedManager::ReferenceMesh(const char* name) {
    if (name == nullptr) return nullptr;
    for (const HardEntry& e : HardLibrary())
        if (e.mesh->name == name) return e.mesh;
    return nullptr;
}

HardSkinnedMesh* HardSkinnedManager::Construct(void* data, std::uint32_t size, const char* name, int, bool owned,
                                               const char* shaderName) {
    // A name already held wins over the new data. With owned set the function has taken the data
    // over, so it frees the duplicate, unless it is the very block the held mesh was built from.
    if (HardSkinnedMesh* held = ReferenceMesh(name)) {
        if (owned && data != held->data) Free(data);
        return held;
    }
    // A null name is not found above and is refused here, so it ends in the same failure path as a
    // bad image.
    HardSkinnedMesh* mesh = MakeHardMesh(static_cast<std::uint8_t*>(data), size, name, nullptr, nullptr, shaderName);
    if (mesh == nullptr) {
        kvoPrintf("hard mesh %s: the file is refused\n", name != nullptr ? name : "?");
        if (owned) Free(data);
        return nullptr;
    }
    return AdoptHard(mesh, !owned, m_uiGroupLabel);
}

HardSkinnedMesh* HardSkinnedManager::ConstructMesh(void* data, std::uint32_t size, const char* name, int unused,
                                                   bool owned) {
    return Construct(data, size, name, unused, owned, "PlayerShader");
}
// This and the three below pass owned as false: the caller keeps the image, must hold it as long
// as the mesh lives, and gets the mesh back from RemoveMesh.
HardSkinnedMesh* HardSkinnedManager::ConstructPlayerMesh(void* data, std::uint32_t size, const char* name) {
    return Construct(data, size, name, 0, false, "PlayerShader");
}
HardSkinnedMesh* HardSkinnedManager::ConstructShadowMesh(void* data, std::uint32_t size, const char* name) {
    return Construct(data, size, name, 0, false, "PlayerShadow");
}
HardSkinnedMesh* HardSkinnedManager::ConstructCrowdMesh(void* data, std::uint32_t size, const char* name) {
    return Construct(data, size, name, 0, false, "Lit_Static_Tex_Ctxt2");
}
HardSkinnedMesh* HardSkinnedManager::ConstructManagerMesh(void* data, std::uint32_t size, const char* name) {
    return Construct(data, size, name, 0, false, "ManagerShader");
}

HardSkinnedMesh* HardSkinnedManager::LoadMesh(const XmlNode* element, const char* pathPrefix, const char* shaderName,
                                              std::uint32_t group) {
    if (element == nullptr) return nullptr;
    const XmlNode* file = element->SelectSingleNode("LOAD_FILE");
    const XmlNode* label = element->SelectSingleNode("LABEL");
    const char* fileName = file != nullptr ? file->NodeStringValue() : nullptr;
    const char* name = label != nullptr ? label->NodeStringValue() : nullptr;
    if (fileName == nullptr || name == nullptr) return nullptr;
    // Tested before the file is read, so asking again for a loaded label costs no load. The file
    // name, shader and group of the second request are then ignored.
    if (HardSkinnedMesh* held = ReferenceMesh(name)) return held;
    const std::string path = std::string(pathPrefix != nullptr ? pathPrefix : "") + fileName;
    std::uint32_t size = 0;
    void* data = LoadFile_func(nullptr, path.c_str(), &size);
    std::vector<const XmlNode*> children;
    XmlNodeList list;
    element->SelectNodes("SUB_MESH", list);
    while (const XmlNode* c = list.NextNode()) children.push_back(c);
    HardSkinnedMesh* mesh =
        size > 0 ? MakeHardMesh(static_cast<std::uint8_t*>(data), size, name, &children, pathPrefix, shaderName) : nullptr;
    // An element without SUB_MESH children ends here as well, since MakeHardMesh refuses a list of
    // none.
    if (mesh == nullptr) {
        kvoPrintf("hard mesh %s: %s is missing or refused\n", name, path.c_str());
        Free(data);
        return nullptr;
    }
    // The loaded buffer now belongs to the entry and is freed with it.
    return AdoptHard(mesh, false, group);
}

// Returns a mesh only when its image belongs to the caller, who then has to delete the mesh. Null
// covers the other cases: name unknown, mesh still in use and left in the library, or mesh and
// image both deleted.
HardSkinnedMesh* HardSkinnedManager::RemoveMesh(const char* name) {
    auto& lib = HardLibrary();
    for (auto it = lib.begin(); it != lib.end(); ++it) {
        if (name == nullptr || it->mesh->name != name) continue;
        if (it->mesh->useCount != 0) return nullptr;
        // Copied because the erase ends the iterator's life.
        const HardEntry e = *it;
        lib.erase(it);
        if (e.dataNotOwned) return e.mesh;
        DeleteHardEntry(e);
        return nullptr;
    }
    return nullptr;
}

void HardSkinnedManager::RemoveMeshesInGroup(std::uint32_t group) {
    auto& lib = HardLibrary();
    for (auto it = lib.begin(); it != lib.end();)
        if (it->group == group && it->mesh->useCount == 0) {
            const HardEntry e = *it;
            it = lib.erase(it);
            DeleteHardEntry(e);
        } else {
            ++it;
        }
}

std::size_t HardSkinnedManager::LibrarySize() { return HardLibrary().size(); }

// ------------------------------------------------------------ a manager

HardSkinnedManager::HardSkinnedManager() : RenderNode(nullptr, "HardSkinnedManager", nullptr, 0, nullptr) {}

// Empties the library shared by all managers, whatever the use counts say. Models must be
// destroyed first, since their destructors still write to their meshes' useCount.
HardSkinnedManager::~HardSkinnedManager() {
    auto& lib = HardLibrary();
    for (const HardEntry& e : lib) DeleteHardEntry(e);
    lib.clear();
    ClearDrawLists();
    delete renderLink;
    renderLink = nullptr;
}

void HardSkinnedManager::SetSceneNode(const char* sceneNodeName) {
    if (sceneNodeName == nullptr) return;
    void* node = References::ResolveReference(sceneNodeName, 6);
    // A manager has one link at a time, so naming another node replaces the old link. A null name
    // leaves the present one alone.
    delete renderLink;
    renderLink = new RenderInstance(nullptr, node, this, nullptr);
}

// Forgets the pointers without deleting anything. It has to run between frames: DrawImmediate
// appends to the group lists, and leftovers would be drawn again.
void HardSkinnedManager::ClearDrawLists() {
    poses.clear();
    models.clear();
    drawGroups.clear();
    shadowDrawGroups.clear();
    m_Submitted = false;
}

void HardSkinnedManager::Queue(HardSkinnedModel* model) {
    if (model == nullptr) return;
    models.push_back(model);
    // The pose is queued even for an invisible model.
    if (model->pose != nullptr) poses.push_back(model->pose);
}

// Writes a subroutine into the frame's DMA list holding the transform, lights and joints of one
// pose. DrawGroups calls it by its address for each group of that pose, so the data is built once
// however many groups use it.
void HardSkinnedManager::BuildPosePacket(HardSkinnedPose& pose, const Camera& camera, DrawList& list) {
    pose.packetAddress = 0;
    if (pose.sharedPose != nullptr || pose.drawMatrix == nullptr) return;
    const Matrix44* joints = pose.JointMatrices();
    // At most 63 joints: 4 * 63 = 252 quadwords still fit the eight-bit count of one unpack.
    // Joints past that are not sent.
    const std::uint32_t jointCount =
        joints != nullptr ? static_cast<std::uint32_t>(std::clamp(pose.jointCount, 0, 63)) : 0;
    // Room for the jump over the packet, filled in at the end when the packet's length is known.
    // If there is no room the address stays 0 and the pose is not drawn.
    std::uint8_t* skip = list.Reserve(16);
    if (skip == nullptr) return;
    pose.packetAddress = DmaAddressOf(list.m_pWrite) & 0x0FFFFFFFu;
    list.OpenCnt(kStcycl11, VifUnpackV4_32(12, Vu1Programs::kAddrTransform));
    Skinned::AppendTransformBlock(list, *pose.drawMatrix, camera);
    list.CloseTag();
    Matrix44 vectors, colours;
    LightSet::ComputeLighting(pose.lightSet, pose.position, vectors, colours, 1.0f);
    if (pose.worldMatrix != nullptr) {
        // n x R x L: the light vectors turned into the model's own space.
        Matrix44 rotation = *pose.worldMatrix;
        // Light vectors are directions, so only the rotation part may act on them.
        rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
        Matrix44Vu0::Multiply(vectors, rotation, vectors);
    }
    UploadLighting(pose.lightSet, list, vectors, colours, 1.0f);
    // The matrices are sent by reference, not copied. They must stay unchanged until the DMA has
    // read them, not just until this function returns.
    if (jointCount > 0)
        list.AppendTag(kDmaRef, 4 * jointCount, DmaAddressOf(joints), kVifNop,
                       VifUnpackV4_32(4 * jointCount, Vu1Programs::kAddrHardJoints));
    // The joint count travels in ITOP, where the vector unit's program can read it.
    list.AppendTag(kDmaRet, 0, 0, kVifNop, kVifItop | jointCount);
    // The frame's chain jumps over the packet.
    const std::uint64_t next = std::uint64_t{kDmaNext} << 28 | std::uint64_t{DmaAddressOf(list.m_pWrite)} << 32;
    std::memset(skip, 0, 16);
    std::memcpy(skip, &next, 8);
}

void HardSkinnedManager::DrawImmediate(const Camera& camera, DrawList& list) {
    if (models.empty()) return;
    // The packets come first because DrawGroups needs their addresses. A shared pose may stand
    // anywhere in the list, since its address is looked up only when drawing.
    for (HardSkinnedPose* pose : poses) BuildPosePacket(*pose, camera, list);
    for (HardSkinnedModel* m : models) {
        // An invisible model loses its body groups only; its shadow groups are added all the same.
        if (m->visible != 0) drawGroups.insert(drawGroups.end(), m->groups.begin(), m->groups.end());
        shadowDrawGroups.insert(shadowDrawGroups.end(), m->shadowGroups.begin(), m->shadowGroups.end());
    }
    // Priority decides the order first. Within a priority, equal shaders and then equal textures
    // end up side by side, so DrawGroups changes state less often; full ties keep the order in
    // which the models were queued.
    std::stable_sort(drawGroups.begin(), drawGroups.end(), [](const HardSkinnedGroup* a, const HardSkinnedGroup* b) {
        if (a->priority != b->priority) return a->priority < b->priority;
        if (a->shader != b->shader) return std::less<const Shader*>()(a->shader, b->shader);
        // By the texture's id, not its address: the same order (and the
        // same uploads into the streaming area) in every run.
        const int ta = a->texture != nullptr ? a->texture->GetId() : -1;
        const int tb = b->texture != nullptr ? b->texture->GetId() : -1;
        return ta < tb;
    });
}

// Without a link to a scene node the flag stays false.
void HardSkinnedManager::Submit() { m_Submitted = renderLink != nullptr; }

namespace {

void OpenHardShader(DrawList& list, Shader* shader) {
    shader->FirstStage();
    if (ShaderPass* pass = shader->FirstStagePass()) pass->AddGsStateWithFrameMask(list);
}
void CloseHardShader(DrawList& list, Shader* shader) {
    shader->FirstStage();
    if (ShaderPass* pass = shader->FirstStagePass()) pass->AddGsStateWithTestAndZBuffer(list);
    if (!shader->m_Stages.empty() && shader->m_Stages[0]->m_pRestorePass != nullptr)
        shader->m_Stages[0]->m_pRestorePass->AddGsStateRef(list);
}
// Only looks the address up and adds nothing to the list, unlike MakeHardResident, which takes the
// list so that an upload can be put in it.
std::uint32_t ProgramEntry(int program) {
    VuProgramSet* set = VuMicrocodeManager::GetSet(0);
    return set != nullptr ? set->MicroAddress(program) : kVuNoneMicroAddress;
}
std::uint32_t MakeHardResident(DrawList& list, int program) {
    VuProgramSet* set = VuMicrocodeManager::GetSet(0);
    return set != nullptr ? set->AddProgramUpload(list, program) : kVuNoneMicroAddress;
}
// Puts the VIF's double buffer, cycle and mode back to common values, because both draw functions
// change them and whatever is drawn next relies on them.
void HardTrailer(DrawList& list) {
    list.OpenCnt(kStcycl11, kVifBase | Vu1Programs::kBufferBase);
    list.AppendWords(kVifOffset | Vu1Programs::kBufferSize, kVifStmod0, kVifNop, kVifNop);
    list.CloseTag();
}
// MSCAL of the set-up, then its batch program's address at 14 and the common
// entry, which jumps there.
void CallHardProgram(DrawList& list, std::uint32_t setup, std::uint32_t batch) {
    // The common entry is made resident too: what was drawn before (another
    // program set's code, the front end's) may have taken its place.
    const std::uint32_t common = MakeHardResident(list, kCommonEntry);
    list.OpenCnt(kVifNop, kVifMscal | setup);
    // The FLUSHE waits for the set-up to finish before the jump address is written and the common
    // entry started. All this must come before the sub-mesh chains, whose MSCNT resumes the
    // program where this call left it.
    list.AppendWords(kVifFlushE, kStcycl31, kVifUnpackS32 | 1u << 16 | Vu1Programs::kAddrJump, batch);
    list.AppendWords(kVifMscal | common, kVifFlushE, kVifNop, kVifNop);
    list.CloseTag();
}

}  // namespace

void HardSkinnedManager::DrawShadows(const Camera& camera, DrawList& list) {
    const std::uint32_t setup = MakeHardResident(list, kShadowSetup);
    const std::uint32_t batch = ProgramEntry(kShadowBatch);
    // Shadow vertices are one quadword each, so the buffers get their own base and unpacks write
    // without gaps. DrawGroups sets its own values.
    list.OpenCnt(kVifBase | Vu1Programs::kShadowBufferBase, kVifOffset | Vu1Programs::kHardBufferSize);
    list.AppendWords(kStcycl11, kVifNop, kVifNop, kVifNop);
    list.CloseTag();
    Shader* current = nullptr;
    for (HardSkinnedShadowGroup* g : shadowDrawGroups) {
        if (g->shader == nullptr || g->instances.empty()) continue;
        HardSkinnedPose* pose = g->owner->pose;
        if (pose != nullptr && pose->sharedPose != nullptr) pose = pose->sharedPose;
        if (pose == nullptr || pose->drawMatrix == nullptr) continue;
        if (g->shader != current) {
            if (current != nullptr) CloseHardShader(list, current);
            OpenHardShader(list, g->shader);
            current = g->shader;
        }
        const Matrix44& draw = *pose->drawMatrix;
        const Vec4 at{draw.m[3][0], draw.m[3][1], draw.m[3][2], 1.0f};
        Matrix44 directions;
        LightSet::ComputeLightDirections(pose->lightSet, at, directions);
        const Matrix44* joints = pose->JointMatrices();
        const std::uint32_t jointCount =
            joints != nullptr ? static_cast<std::uint32_t>(std::clamp(pose->jointCount, 0, 63)) : 0;
        // Sent once per group, outside the light loop, as each light's pass uses the same joints.
        // The tag also sets ITOP, because shadows do not call the pose packet that would do so.
        if (jointCount > 0)
            list.AppendTag(kDmaRef, 4 * jointCount, DmaAddressOf(joints), kVifItop | jointCount,
                           VifUnpackV4_32(4 * jointCount, Vu1Programs::kAddrShadowJoints));
        const LightSet* set = pose->lightSet;
        for (int i = 0; set != nullptr && i < set->m_nLights && i < LightSet::kMaxLights; ++i) {
            const Light* light = set->m_pLights[i];
            const float dx = directions.m[i < 3 ? i : 3][0], dy = directions.m[i < 3 ? i : 3][1],
                        dz = directions.m[i < 3 ? i : 3][2];
            // A light that runs almost level would throw an endless shadow, and the divisions by
            // dy below would blow up.
            if (light == nullptr || !light->CastsShadow() || std::fabs(dy) <= 0.00001f) continue;
            Matrix44 shadow;
            Matrix44Vu0::Identity(shadow);
            // Flattens the model onto the plane y = 0 along the light. With direction (0.6, -0.8,
            // 0) the factor is 0.75, so a point 160 high lands 120 further along x with y = 0.
            shadow.m[1][0] = -dx / dy;
            shadow.m[1][1] = 0.0f;
            shadow.m[1][2] = -dz / dy;
            Matrix44 projected, screen, clip;
            Matrix44Vu0::Multiply(projected, draw, shadow);
            Matrix44Vu0::Multiply(screen, projected, camera.V1());
            Matrix44Vu0::Multiply(clip, projected, camera.V2());
            const std::uint32_t colour = light->GetShadowColour(at);
            // The flush lets earlier drawing finish first; otherwise the new colour could reach
            // vertices of the previous shadow still on their way.
            list.OpenCnt(kVifFlush, kVifDirect);
            list.OpenDirect();
            list.AppendGifTag(1, true, 0, 1, kGifRegsAd);
            // Register 1 is the GS's vertex colour. The upper half holds 1.0 for Q, and the value
            // stays in force for the shadow vertices that follow.
            list.AppendAd(0x01, (colour & 0xFF) | ((colour >> 8) & 0xFF) << 8 | ((colour >> 16) & 0xFF) << 16 |
                                    std::uint64_t{(colour >> 24) & 0xFF} << 24 | 0x3F800000ull << 32);
            list.CloseTag();
            list.OpenCnt(kStcycl11, VifUnpackV4_32(8, Vu1Programs::kAddrObjectToScreen));
            list.AppendBytes(&screen, 64);
            list.AppendBytes(&clip, 64);
            list.CloseTag();
            // The set-up runs again for each light, since the matrices just sent differ. A group
            // under two casting lights is therefore drawn twice.
            CallHardProgram(list, setup, batch);
            for (HardSkinnedSubMesh* sub : g->instances)
                if (sub->chain != nullptr) list.AppendTag(kDmaCall, 0, DmaAddressOf(sub->chain), kVifNop, kVifNop);
        }
    }
    if (current != nullptr) CloseHardShader(list, current);
    HardTrailer(list);
}

void HardSkinnedManager::DrawGroups(DrawList& list, TextureList* textures) {
    const std::uint32_t setup = MakeHardResident(list, kProgramSetup);
    const std::uint32_t batch = ProgramEntry(kProgramBatch);
    list.OpenCnt(kVifBase | Vu1Programs::kHardBufferBase, kVifOffset | Vu1Programs::kHardBufferSize);
    list.AppendWords(kStcycl31, kVifNop, kVifNop, kVifNop);
    list.CloseTag();
    const int pass = list.m_TranslucentPass;
    Shader* current = nullptr;
    Texture* sent = nullptr;
    for (HardSkinnedGroup* g : drawGroups) {
        if (!Skinned::DrawnInPass(g->shader, pass) || g->instances.empty()) continue;
        const std::uint32_t packet = HardPosePacketAddress(g->owner->pose);
        if (packet == 0) continue;
        // Kept apart from the shader check, so one texture used under two shaders in a row is sent
        // only once.
        if (g->texture != nullptr && g->texture != sent) {
            g->texture->Draw(list, textures);
            sent = g->texture;
        }
        if (g->shader != current) {
            if (current != nullptr) CloseHardShader(list, current);
            OpenHardShader(list, g->shader);
            current = g->shader;
        }
        // Neighbouring groups may belong to different models, so the pose is loaded for each
        // group, and the set-up must run after it to work on the new matrices.
        list.AppendTag(kDmaCall, 0, packet, kVifNop, kVifNop);
        CallHardProgram(list, setup, batch);
        for (HardSkinnedSubMesh* sub : g->instances)
            if (sub->chain != nullptr) list.AppendTag(kDmaCall, 0, DmaAddressOf(sub->chain), kVifNop, kVifNop);
    }
    if (current != nullptr) CloseHardShader(list, current);
    HardTrailer(list);
}

void HardSkinnedManager::Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext*) {
    // Shadows are drawn in pass 0 only and ahead of the bodies, which then cover them; the body
    // groups are chosen per pass by their shader.
    if (!shadowDrawGroups.empty() && list.m_TranslucentPass == 0) DrawShadows(camera, list);
    if (!drawGroups.empty()) DrawGroups(list, textures);
}
