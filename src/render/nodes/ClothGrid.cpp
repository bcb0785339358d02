/*
 * Simulates rectangular sheets of cloth on VU0 and draws them as triangle strips on VU1. Building
 * a cloth lays out its vertices, cuts the strip into overlapping bands with one DMA chain each,
 * and prepares a physics chain that refers to the vertex arrays in place. UpdateAll then runs the
 * step for the registered cloths and copies back the new positions and strip coordinates, which
 * the band chains read by reference when Draw calls them. TestVisibility decides whether a cloth
 * is both stepped and drawn. The registry, the single-step flag, the lambda value and the pending
 * colour override are shared by all cloths.
 */
#include "render/nodes/ClothGrid.h"

#include "foundation/MemPool.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/dma/Dma.h"
#include "platform/kernel/Kernel.h"
#include "platform/vu/Vu0.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "render/Camera.h"
#include "render/frame/DmaStream.h"
#include "render/frame/DrawList.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/nodes/RenderNode.h"
#include "render/scene/FogSettings.h"
#include "render/scene/Volume.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/shaders/ShaderPass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using Vu0Programs::ClothVertex;

// The first ms_Count entries are in use, without gaps. The pointers are not owned: a cloth adds
// itself when constructed and takes itself out when destroyed.
ClothGrid* ClothGrid::ms_Registry[kMaxCloths] = {};
int ClothGrid::ms_Count = 0;
// Lets ShouldSimulate accept cloths whose physics are not usable. UpdateAll clears it on each of
// its exits, so it is good for one call.
bool ClothGrid::ms_StepOnce = false;

namespace {

// DMA source-chain tag ids. Draw puts a CALL to each band chain in the list, and the RET that ends
// the chain resumes the list after that CALL.
constexpr int kClothDmaCall = 5, kClothDmaRet = 6;
// Makes an UNPACK address relative to the VIF1 buffer being filled (TOPS), so the same band chain
// works in either half of the double buffer.
constexpr std::uint32_t kClothFlg = 1u << 15;
constexpr std::uint32_t kClothFlushE = 0x10000000;
constexpr std::uint32_t kClothBaseCode = 0x03000000;
constexpr std::uint32_t kClothOffsetCode = 0x02000000;
// Writes one quadword, then skips two. Three separate UNPACKs can so interleave texture
// coordinates, colours and positions into one three-quadword record per vertex.
constexpr std::uint32_t kClothStcycl31 = 0x01000103;  // CL 3, WL 1
constexpr float kClothScale = 0.1f;
// Strip coordinates are stored as integers in tenths of a unit, and Draw's scale matrix multiplies
// by kClothScale to undo it. The two constants must stay reciprocal.
constexpr float kClothInverseScale = 10.0f;
// VU0 data memory is 4 KB, that is 256 quadwords of 16 bytes. The constructor holds each grid to
// this, which also bounds the local array in StepOnHost.
constexpr int kVu0Quadwords = 256;

// One value for all cloths: the last physics file that gives a LAMBDA sets it.
float s_Lambda = 0.0f;
bool s_OverrideSet = false;
std::uint8_t s_Override[4] = {128, 128, 128, 128};

// Builds a VIF UNPACK code. For example, V4_32 with one quadword to address 0 gives 0x6C010000.
// The count has eight bits, and the hardware reads 0 as 256.
std::uint32_t ClothUnpack(std::uint32_t format, std::uint32_t num, std::uint32_t address) {
    return 0x60000000u | format << 24 | (num & 0xFF) << 16 | (address & 0x3FF);
}
constexpr std::uint32_t kV4_32 = 0x0C, kV3_32 = 0x08, kV2_16 = 0x05, kV4_8 = 0x0E;

std::uint32_t ClothFloatBits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

void ClothStoreWord(std::uint8_t* at, std::uint32_t w) { std::memcpy(at, &w, 4); }

// Returns null for a null shader. BuildStripChains then falls back to default primitive bits and
// renderer, while Draw gives up.
ShaderPass* ClothFirstPass(Shader* shader) {
    if (shader == nullptr) return nullptr;
    shader->FirstStage();
    return shader->FirstStagePass();
}

std::uint32_t ClothSetAMicroAddress(int program) {
    VuProgramSet* set = VuMicrocodeManager::GetSet(0);
    return set != nullptr ? set->MicroAddress(program) : kVuNoneMicroAddress;
}

}  // namespace

float ClothLambda() { return s_Lambda; }

// The colour waits for the next cloth that builds its strip chains, which takes it and clears the
// flag. It must therefore be set before that cloth is constructed.
void ClothGrid::SetColourOverride(const std::uint8_t rgba[4]) {
    std::memcpy(s_Override, rgba, 4);
    s_OverrideSet = true;
}

ClothGrid::ClothGrid(const char* textureName, const char* ownerName, std::uint16_t columns, std::uint16_t rows,
                     const float* uRange, const float* vRange, float spacingX, float spacingY)
    : m_nColumns(columns), m_nRows(rows), m_fSpacingX(spacingX), m_fSpacingY(spacingY) {
    // Gravity is held as a displacement per step, acceleration times the square of a 0.02 s step:
    // -9.81 * 0.0004 = -0.003924. ApplyPhysics later multiplies it by the node mass.
    m_vGravityStep = Vec4{0.0f, -9.81f * 0.02f * 0.02f, 0.0f, 0.0f};
    m_pVolume = new Volume();
    m_pVolume->SetFromMinMax(Vec4{m_Bounds[0], m_Bounds[2], m_Bounds[4], 1.0f},
                             Vec4{m_Bounds[1], m_Bounds[3], m_Bounds[5], 1.0f});
    if (ms_Count < kMaxCloths) {
        ms_Registry[ms_Count++] = this;
        m_bRegistered = true;
    } else {
        kvoPrintf("cloth %s: the scene has %d cloths already; this one is not stepped\n",
                  textureName ? textureName : "", kMaxCloths);
    }
    // Must come before BuildStripChains, which reads the primitive bits and renderer from the
    // shader found here.
    SetTexture(textureName, ownerName);

    m_nVertices = static_cast<std::uint16_t>(columns * rows);
    const int strip = Vu0Programs::ClothStripLength(columns, rows);
    const int bands = Vu0Programs::ClothBandCount(strip);
    // Each band after the first repeats the last two vertices of the band before it, so every join
    // adds two vertices to the strip.
    const int stripVertices = strip + 2 * (bands - 1);
    // The step's memory holds 12 quadwords of parameters and matrix, then the positions, the
    // previous positions and the strip output. A grid that needs more than 256 quadwords in all
    // gets no vertices and no chains.
    if (columns < 2 || rows < 2 || 12 + 2 * m_nVertices + stripVertices > kVu0Quadwords) {
        kvoPrintf("cloth %s: a %u x %u grid does not fit the step's memory\n", textureName ? textureName : "", columns,
                  rows);
        m_nVertices = 0;
        return;
    }
    // Both position arrays share one block, rounded up to 64 bytes. A 5 x 5 grid needs 2 * 25 * 16
    // = 800 bytes and gets 832.
    const std::size_t bytes = (2 * std::size_t{m_nVertices} * 16 + 63) & ~std::size_t{63};
    m_pPositions = static_cast<ClothVertex*>(MemAlign(64, bytes));
    if (m_pPositions == nullptr) return;
    std::memset(m_pPositions, 0, bytes);
    // Points into the same block, so the destructor frees only m_pPositions.
    m_pPrevPositions = m_pPositions + m_nVertices;
    ResetVertices(false, false);
    if (uRange != nullptr) std::memcpy(m_vTexU, uRange, sizeof m_vTexU);
    if (vRange != nullptr) std::memcpy(m_vTexV, vRange, sizeof m_vTexV);
    BuildStripChains();
}

ClothGrid::~ClothGrid() {
    for (int i = 0; i < ms_Count; ++i)
        if (ms_Registry[i] == this) {
            // Closes the gap, so the cloths that remain keep their stepping order.
            std::memmove(ms_Registry + i, ms_Registry + i + 1, sizeof(ClothGrid*) * std::size_t(ms_Count - i - 1));
            ms_Registry[--ms_Count] = nullptr;
            break;
        }
    // The array is missing when the constructor stopped early, and single entries are null where a
    // band's allocation failed.
    if (m_apBandChains != nullptr)
        for (int b = 0; b < m_nBands; ++b) Free(m_apBandChains[b]);
    delete[] m_apBandChains;
    // Only the array is released: its entries point into the band chains freed above.
    delete[] m_apBandColours;
    Free(m_pStripPositions);
    Free(m_pPositions);
    Free(m_PhysicsChain);
    Free(m_pAttachCopy);
    delete m_pVolume;
}

// Forgets the cloths without deleting them. A cloth destroyed afterwards does not find itself in
// the list and leaves the registry alone.
void ClothGrid::ClearRegistry() {
    std::fill(std::begin(ms_Registry), std::end(ms_Registry), nullptr);
    ms_Count = 0;
}

// Changes the shader that Draw uses. Band chains already built keep the primitive bits and program
// address they were built with.
void ClothGrid::SetTexture(const char* textureName, const char* ownerName) {
    const ShaderTextureNames names{textureName != nullptr ? textureName : ""};
    m_pShader = ShaderLibrary::GetShader("PreLit_Tex_NoSphereCulling", ownerName != nullptr ? ownerName : "", names, 0);
    if (m_pShader == nullptr) kvoPrintf("cloth %s: no shader \"PreLit_Tex_NoSphereCulling\"\n", textureName ? textureName : "");
    if (textureName != nullptr) TexManager::GetTexId(textureName);
}

int ClothGrid::GetShaderIndex() const { return m_pShader ? static_cast<std::int16_t>(m_pShader->m_Index) : 0; }
std::uint32_t ClothGrid::GetSortKey() const {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this));
}
bool ClothGrid::IsOpaque() const { return m_pShader != nullptr && (m_pShader->m_TranslucencyFlags & 1) != 0; }
bool ClothGrid::IsSemiTransparent() const { return m_pShader != nullptr && (m_pShader->m_TranslucencyFlags & 2) != 0; }

bool ClothGrid::ShouldSimulate() const {
    // Frozen or inactive cloths stay still even when a single step has been requested.
    if (m_bFrozen || !m_bActive) return false;
    return IsPhysicsUsable() || ms_StepOnce;
}

void ClothGrid::PinVertex(int column, int row) {
    if (m_pPositions == nullptr || column < 0 || row < 0 || column >= m_nColumns || row >= m_nRows) return;
    // Vertices are stored column by column: with 5 rows, column 2, row 3 is index 2 * 5 + 3 = 13.
    // A pinned vertex is kept in the space of the attach matrix, which carries it into the world
    // at each step.
    m_pPositions[column * m_nRows + row].pin = 1;
}

// ---- physics

void ClothGrid::LoadPhysicsParameters(const char* name) {
    // Physics are applied once only, because a second load would multiply the gravity step by the
    // mass again. A failed load leaves the flag clear, so the call can be repeated.
    if (m_bPhysicsLoaded) return;
    char path[128];
    std::snprintf(path, sizeof path, "%s\\%s", "Physics", name != nullptr ? name : "");
    XmlFile file(path);
    if (file.RootNode() == nullptr) {
        kvoPrintf("cloth: no physics file \"%s\"; the cloth hangs unstepped\n", path);
        return;
    }
    ApplyPhysics(file.RootNode());
}

bool ClothGrid::LoadPhysicsFromImage(void* image, std::size_t bytes) {
    // Reports success without reading the image when physics are already in place.
    if (m_bPhysicsLoaded) return true;
    XmlFile file;
    if (!file.Attach(image, bytes) || file.RootNode() == nullptr) return false;
    ApplyPhysics(file.RootNode());
    return true;
}

void ClothGrid::ApplyPhysics(const XmlNode* root) {
    // Stores a value only if the key exists and its number is finite. Otherwise the cloth keeps
    // what it had.
    auto value = [root](const char* key, float* out) {
        const XmlNode* n = root->SelectSingleNode(key);
        if (n == nullptr) return false;
        const float v = n->NodeFloatValue();
        if (!std::isfinite(v)) return false;  // a value that is no number is not taken
        *out = v;
        return true;
    };
    float f = 0.0f;
    if (value("DAMPING", &f)) m_fDamping = f;
    if (value("KAPPA", &f)) m_vKappa.x = f;
    if (value("LAMBDA", &f)) s_Lambda = f;
    if (value("NODE_MASS", &f)) {
        m_vNodeMass.x = f;
        // Scales whatever the step vector holds at this moment. Components given to SetForceStep
        // before the load are multiplied by the mass, later ones are taken as they are.
        m_vGravityStep.x *= f;
        m_vGravityStep.y *= f;
        m_vGravityStep.z *= f;
    }
    m_bPhysicsLoaded = 1;
    if (m_vNodeMass.x == 0.0f) kvoPrintf("cloth: the physics give no NODE_MASS; the cloth hangs unstepped\n");
    WritePhysicsWords();
}

// The physics chain's CNT data: qw 0 at +16; UNPACK and qw 1 at +32/+36; UNPACK
// and qw 2 at +52/+56; two NOPs; UNPACK V3 and qw 3 at +80/+84.
void ClothGrid::WritePhysicsWords() {
    // Without a chain there is nothing to patch: BuildPhysicsChain reads the same members when it
    // runs. The byte offsets below depend on the order in which it appends its words.
    if (m_PhysicsChain == nullptr) return;
    ClothStoreWord(m_PhysicsChain + 28, ClothFloatBits(m_vKappa.x));
    ClothStoreWord(m_PhysicsChain + 36, ClothFloatBits(m_vGravityStep.x));
    ClothStoreWord(m_PhysicsChain + 40, ClothFloatBits(m_vGravityStep.y));
    ClothStoreWord(m_PhysicsChain + 44, ClothFloatBits(m_vGravityStep.z));
    // Quadword 2 starts at +56 with the two spacings, which puts the damping at +64.
    ClothStoreWord(m_PhysicsChain + 64, ClothFloatBits(m_fDamping));
}

// Replaces only the sideways parts of the step and leaves the vertical gravity alone. The values
// are displacements per step, like the gravity.
void ClothGrid::SetForceStep(float x, float z) {
    m_vGravityStep.x = x;
    m_vGravityStep.z = z;
    WritePhysicsWords();
}

void ClothGrid::BuildPhysicsChain() {
    // The block is reused when the chain is built again.
    if (m_PhysicsChain == nullptr) m_PhysicsChain = static_cast<std::uint8_t*>(MemAlign(64, 192));
    if (m_PhysicsChain == nullptr) return;
    std::memset(m_PhysicsChain, 0, 160);
    DmaStream s;
    s.Open(m_PhysicsChain, 160 + 16, nullptr);
    const std::uint32_t n = m_nVertices;
    // The CNT tag covers 5 quadwords, bytes 16 to 95. The REF tags follow at +96, +112 and +128
    // and the END tag at +144; SetAttachMatrix and StartStep patch the chain at fixed offsets.
    s.AppendTag(kDmaCnt, 5, 0, kVifStcycl11, ClothUnpack(kV4_32, 1, 0));
    s.AppendWords(n, m_nColumns, m_nRows, ClothFloatBits(m_vKappa.x));
    s.AppendWord(ClothUnpack(kV4_32, 1, 1));
    s.AppendWord(ClothFloatBits(m_vGravityStep.x));
    s.AppendWord(ClothFloatBits(m_vGravityStep.y));
    s.AppendWord(ClothFloatBits(m_vGravityStep.z));
    s.AppendWord(m_nStripVertices);
    s.AppendWord(ClothUnpack(kV4_32, 1, 2));
    s.AppendWord(ClothFloatBits(m_fSpacingX));
    s.AppendWord(ClothFloatBits(m_fSpacingY));
    s.AppendWord(ClothFloatBits(m_fDamping));
    s.AppendWord(m_nStripOrder);
    // The two NOPs move the last UNPACK to +80, so that its three data words end at +96, where the
    // next tag has to start.
    s.AppendWord(kVifNop);
    s.AppendWord(kVifNop);
    s.AppendWord(ClothUnpack(kV3_32, 1, 3));
    s.AppendWord(m_nBands);
    s.AppendWord(Vu0Programs::kClothBandVertices);
    s.AppendWord(ClothFloatBits(kClothInverseScale));
    // VU0 memory layout: matrix at quadwords 8 to 11, positions from 12, previous positions from
    // 12 + n. CollectResults reads back from quadword 12 and relies on this.
    s.AppendTag(kDmaRef, 4, AttachAddress(), kVifNop, ClothUnpack(kV4_32, 4, 8));
    s.AppendTag(kDmaRef, n, DmaAddressOf(m_pPositions), kVifNop, ClothUnpack(kV4_32, n, 12));
    s.AppendTag(kDmaRef, n, DmaAddressOf(m_pPrevPositions), kVifNop, ClothUnpack(kV4_32, n, 12 + n));
    // The MSCAL carries no program address yet. StartStep writes the complete code over it, at
    // +152, before each send.
    s.AppendTag(kDmaEnd, 0, 0, kVifMscal, kClothFlushE);
}

std::uint32_t ClothGrid::AttachAddress() {
    if (m_pAttachMatrix == nullptr) return 0;
    const std::uint32_t a = DmaAddressOf(m_pAttachMatrix);
    // An address of 0 means the matrix cannot be referenced directly, so an aligned copy takes its
    // place. The second test keeps the copy from being copied onto itself.
    if (a != 0 || m_pAttachMatrix == m_pAttachCopy) return a;
    if (m_pAttachCopy == nullptr) m_pAttachCopy = static_cast<Matrix44*>(MemAlign(64, 64));
    if (m_pAttachCopy == nullptr) return 0;
    *m_pAttachCopy = *m_pAttachMatrix;
    return DmaAddressOf(m_pAttachCopy);
}

void ClothGrid::SetAttachMatrix(const Matrix44* matrix) {
    // Only the pointer is kept, so the matrix must outlive its use here, and later changes to it
    // reach the next step.
    m_pAttachMatrix = matrix;
    if (m_PhysicsChain == nullptr) return;
    const std::uint64_t tag = kvoDmaTag(kDmaRef, 4, AttachAddress());
    // Replaces the first 8 bytes of the matrix REF tag. The VIF codes in its other half stay as
    // they are.
    std::memcpy(m_PhysicsChain + 96, &tag, 8);
}

// ---- placing vertices

void ClothGrid::ResetVertices(bool upward, bool keep) {
    if (m_pPositions == nullptr) return;
    // Half the sheet's width, used to centre the columns on z = 0. Five columns spaced 0.5 apart
    // give 1.0, so z runs from -1.0 to 1.0.
    const float width = (static_cast<float>(m_nColumns) - 1.0f) * m_fSpacingX / 2.0f;
    for (int c = 0; c < m_nColumns; ++c)
        for (int r = 0; r < m_nRows; ++r) {
            ClothVertex& v = m_pPositions[c * m_nRows + r];
            // With keep set, the positions stay and only the previous ones are made equal to them,
            // which drops the motion between the two.
            if (!keep) {
                v.x = 0.0f;
                v.y = (upward ? 1.0f : -1.0f) * static_cast<float>(r) * m_fSpacingY;
                v.z = static_cast<float>(c) * m_fSpacingX - width;
                // Hanging the cloth downward releases every pin, while laying it out upward keeps
                // them.
                if (!upward) v.pin = 0;
            }
            m_pPrevPositions[c * m_nRows + r] = v;
        }
}

// Moves the free vertices from the cloth's own space into the world and leaves them at rest.
// Pinned ones stay local, since the step transforms them itself. A second call would apply the
// matrix again.
void ClothGrid::SettleVertices(const Matrix44& m) {
    for (int i = 0; i < m_nVertices; ++i) {
        ClothVertex& v = m_pPositions[i];
        if (Vu0Programs::IsPinned(v)) continue;
        v = Vu0Programs::ClothToWorld(v, &m.m[0][0]);
        v.pin = 0;
        m_pPrevPositions[i] = v;
    }
}

void ClothGrid::UpdateBounds(const ClothVertex* vertices) {
    float b[6] = {2000000.0f, -2000000.0f, 2000000.0f, -2000000.0f, 2000000.0f, -2000000.0f};
    for (int i = 0; i < m_nVertices; ++i) {
        const ClothVertex& v = vertices[i];
        // Pinned vertices are stored in attach space and would distort bounds that are otherwise
        // in the world.
        if (Vu0Programs::IsPinned(v)) continue;
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            b[2 * k] = std::min(b[2 * k], p[k]);
            b[2 * k + 1] = std::max(b[2 * k + 1], p[k]);
        }
    }
    std::memcpy(m_Bounds, b, sizeof b);
}

int ClothGrid::TestVisibility(const Matrix44* world) {
    // A culled cloth is not stepped, so nothing else refreshes its bounds; they are recomputed
    // here before the test.
    if (m_bCulled && m_pPositions != nullptr) UpdateBounds(m_pPositions);
    m_pVolume->SetFromMinMax(Vec4{m_Bounds[0], m_Bounds[2], m_Bounds[4], 1.0f},
                             Vec4{m_Bounds[1], m_Bounds[3], m_Bounds[5], 1.0f});
    const int answer = m_pVolume->Visible(world);
    // UpdateAll and Draw both skip the cloth while this is set.
    m_bCulled = answer == kVolumeInside || answer == kVolumeCrossing ? 0 : 1;
    return answer;
}

// ---- the software stages

void ClothGrid::IntegrateVertex(ClothVertex*, ClothVertex& vertex, ClothVertex& previous, int) {
    const float gravity[3] = {m_vGravityStep.x, m_vGravityStep.y, m_vGravityStep.z};
    Vu0Programs::ClothIntegrateVertex(vertex, previous, gravity, m_fDamping);
}

void ClothGrid::IntegrateAll(ClothVertex* vertices, ClothVertex* previous) {
    if (previous == nullptr) previous = m_pPrevPositions;
    for (int i = 0; i < m_nVertices; ++i) {
        ClothVertex& v = vertices[i];
        if (Vu0Programs::IsPinned(v)) {
            // A pinned vertex is not integrated. Its previous position is stored after the hook
            // has run, so it includes any change the hook makes.
            OnPinnedVertex(vertices, v, previous[i], i);
            previous[i] = v;
            continue;
        }
        // IntegrateVertex overwrites the vertex and still needs the old previous position, so the
        // value from before the step is saved here and stored afterwards.
        const ClothVertex before = v;
        IntegrateVertex(vertices, v, previous[i], i);
        previous[i] = before;
    }
}

void ClothGrid::Relax(ClothVertex* vertices) {
    Vu0Programs::ClothRelax(vertices, m_nVertices, m_nRows, m_fSpacingX, m_fSpacingY, m_vKappa.x);
}

void ClothGrid::WriteStrip(const ClothVertex* world) {
    if (m_pStripPositions == nullptr) return;
    const int length = Vu0Programs::ClothStripLength(m_nColumns, m_nRows);
    for (int b = 0; b < m_nBands; ++b) {
        // Bands advance by two vertices less than their size but are stored at full-size
        // intervals. If a band held 10 vertices, band 1 would start at strip element 8 and be
        // written from slot 10.
        const int first = b * (Vu0Programs::kClothBandVertices - 2);
        const int size = std::min(Vu0Programs::kClothBandVertices, length - first);
        for (int k = 0; k < size; ++k) {
            const ClothVertex& v = world[Vu0Programs::ClothStripElement(first + k, m_nColumns, m_nRows)];
            std::int32_t* q = m_pStripPositions + 4 * (b * Vu0Programs::kClothBandVertices + k);
            q[0] = Vu0Programs::ClothStripCoordinate(v.x, kClothInverseScale);
            q[1] = Vu0Programs::ClothStripCoordinate(v.y, kClothInverseScale);
            q[2] = Vu0Programs::ClothStripCoordinate(v.z, kClothInverseScale);
        }
    }
}

// Does the step on the CPU: pinned vertices to the world, integration, relaxation, strip output
// and bounds.
void ClothGrid::StepOnHost() {
    if (m_pPositions == nullptr) return;
    float attach[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (m_pAttachMatrix != nullptr) std::memcpy(attach, m_pAttachMatrix, 64);
    ClothVertex world[kVu0Quadwords];
    for (int i = 0; i < m_nVertices; ++i)
        world[i] = Vu0Programs::IsPinned(m_pPositions[i]) ? Vu0Programs::ClothToWorld(m_pPositions[i], attach)
                                                           : m_pPositions[i];
    IntegrateAll(world, m_pPrevPositions);
    for (int pass = 0; pass < Vu0Programs::kClothRelaxPasses; ++pass) Relax(world);
    // Only free vertices are copied back. Writing the pinned ones would replace their attach-space
    // positions with world ones, and the next step would transform them twice.
    for (int i = 0; i < m_nVertices; ++i)
        if (!Vu0Programs::IsPinned(m_pPositions[i])) m_pPositions[i] = world[i];
    // Takes the world copy, because m_pPositions still holds the pinned vertices in attach space.
    WriteStrip(world);
    UpdateBounds(m_pPositions);
}

// ---- the strip chains

void ClothGrid::BuildStripChains() {
    ShaderPass* pass = ClothFirstPass(m_pShader);
    // Keeps the 11 bits of the GS PRIM register. The fallback, 4, is a plain triangle strip.
    const std::uint64_t prim = pass != nullptr ? pass->m_PrimBits & 0x7FF : 4;
    const std::uint32_t program = ClothSetAMicroAddress(RendererBatchProgram(pass != nullptr ? pass->m_Renderer : 3));
    std::uint8_t vertexColour[4] = {128, 128, 128, 128};
    if (s_OverrideSet) {
        std::memcpy(vertexColour, s_Override, 4);
        std::memcpy(m_Colour, s_Override, 4);
        // The override serves one cloth only.
        s_OverrideSet = false;
    } else {
        std::memcpy(m_Colour, "\x80\x80\x80\x80", 4);
    }
    const int W = m_nColumns, H = m_nRows;
    const int length = Vu0Programs::ClothStripLength(W, H);
    // Period of the strip elements that draw no triangle, used for the skip test below.
    const int J = 2 * H - 1;
    m_nBands = static_cast<std::uint8_t>(Vu0Programs::ClothBandCount(length));
    m_nStripVertices = static_cast<std::uint16_t>(length + 2 * (m_nBands - 1));
    m_nStripColumns = m_nColumns;
    m_nStripRows = m_nRows;
    m_nStripOrder = 0;
    m_pStripPositions = static_cast<std::int32_t*>(MemAlign(64, (std::size_t{m_nStripVertices} * 16 + 63) & ~63u));
    m_apBandChains = new std::uint8_t*[m_nBands]();
    m_apBandColours = new std::uint8_t*[m_nBands]();
    // Leaves the physics chain unbuilt as well, so UpdateAll passes over this cloth.
    if (m_pStripPositions == nullptr) return;
    std::memset(m_pStripPositions, 0, std::size_t{m_nStripVertices} * 16);
    for (int b = 0; b < m_nBands; ++b) {
        const int first = b * (Vu0Programs::kClothBandVertices - 2);
        const auto n = static_cast<std::uint32_t>(std::min(Vu0Programs::kClothBandVertices, length - first));
        // Tag + GIF tag, ST words, colour words, REF, RET.
        const std::uint32_t bytes = 16 + 16 + 16 + ((n * 4 + 15) & ~15u) + 16 + ((n * 4 + 15) & ~15u) + 32 + 64;
        auto* block = static_cast<std::uint8_t*>(MemAlign(64, (bytes + 63) & ~63u));
        // The entry stays null, and Draw and RefreshBandColours skip the band.
        if (block == nullptr) continue;
        std::memset(block, 0, bytes);
        DmaStream s;
        s.Open(block, bytes, nullptr);
        s.OpenCnt(kVifNop, ClothUnpack(kV4_32, 1, 0) | kClothFlg);
        // One packed GIF tag for the whole band. The register list 0x412, read from the low digit
        // up, is ST, RGBAQ, XYZF2, which is the order of each vertex's three quadwords.
        s.AppendQuadword(GifTagLow(n, true, 0, 3) | 1ull << 46 | prim << 47, 0x412);
        // With the 3:1 cycle that Draw sets, vertex k gets its texture coordinates at quadword 1 +
        // 3k, its colour at 2 + 3k and its position at 3 + 3k.
        s.AppendWord(ClothUnpack(kV2_16, n, 1) | kClothFlg);
        for (std::uint32_t k = 0; k < n; ++k) {
            const int element = Vu0Programs::ClothStripElement(first + static_cast<int>(k), W, H);
            const int c = element / H, r = element % H;
            // Fixed point with 4096 for 1.0. For a range of 0 to 1 over 5 columns, column 2 gives
            // 0.25 * 2 * 4096 = 2048. Passing through a signed integer lets negative coordinates
            // keep their low 16 bits.
            const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(
                (m_vTexU[1] - m_vTexU[0]) / static_cast<float>(W - 1) * static_cast<float>(c) * 4096.0f + m_vTexU[0] * 4096.0f));
            const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(
                (m_vTexV[1] - m_vTexV[0]) / static_cast<float>(H - 1) * static_cast<float>(r) * 4096.0f + m_vTexV[0] * 4096.0f));
            s.AppendWord((u & 0xFFFF) | (v & 0xFFFF) << 16);
        }
        s.PadTo16();
        s.AppendWord(ClothUnpack(kV4_8, n, 2) | kClothFlg);
        // Remembered so that RefreshBandColours can rewrite the colours in place.
        m_apBandColours[b] = s.m_pWrite;
        for (std::uint32_t k = 0; k < n; ++k) {
            const int d = first + static_cast<int>(k);
            // The first two vertices of a band only start its strip. The other skips recur every J
            // elements: with 3 rows J is 5, so elements 1, 6, 11 and so on are marked.
            const bool skipped = k < 2 || (d - 1) % J == 0;
            std::uint8_t c[4];
            std::memcpy(c, vertexColour, 4);
            // The lowest bit of blue carries the draw mark: a blue of 128 becomes 129 for a drawn
            // vertex and stays 128 for a skipped one.
            c[2] = static_cast<std::uint8_t>(skipped ? c[2] & ~1u : c[2] | 1u);
            std::uint32_t word;
            std::memcpy(&word, c, 4);
            s.AppendWord(word);
        }
        s.PadTo16();
        s.CloseTag();
        // The positions are referenced, not copied, so new step results show without rebuilding
        // the chain.
        s.AppendTag(kDmaRef, n, DmaAddressOf(m_pStripPositions + 4 * b * Vu0Programs::kClothBandVertices), kVifNop,
                    ClothUnpack(kV4_32, n, 3) | kClothFlg);
        s.AppendTag(kClothDmaRet, 0, 0, kVifNop, kVifMscal | (program & 0xFFFF));
        m_apBandChains[b] = block;
    }
    // Comes last because it copies the band count, strip length and strip order set above into the
    // parameters.
    BuildPhysicsChain();
}

// ---- the frame step

void ClothGrid::RefreshBandColours() {
    if (!m_bShadowed || m_apBandColours == nullptr) return;
    const float f = m_fShadowFactor;
    // The product is cut to a whole number and then to 8 bits: 128 at a factor of 0.5 gives 64.
    const auto scaled = [f](std::uint8_t c) { return static_cast<std::uint8_t>(static_cast<int>(c * f) & 0xFF); };
    const std::uint8_t rgb[3] = {scaled(m_Colour[0]), scaled(m_Colour[1]), scaled(m_Colour[2])};
    const int length = Vu0Programs::ClothStripLength(m_nColumns, m_nRows);
    for (int b = 0; b < m_nBands; ++b) {
        std::uint8_t* colours = m_apBandColours[b];
        if (colours == nullptr) continue;
        const int n = std::min(Vu0Programs::kClothBandVertices, length - b * (Vu0Programs::kClothBandVertices - 2));
        for (int k = 0; k < n; ++k) {
            std::uint8_t* c = colours + 4 * k;
            c[0] = rgb[0];
            c[1] = rgb[1];
            // Keeps the draw mark in blue's lowest bit. Overwriting it would change which strip
            // vertices draw triangles.
            c[2] = static_cast<std::uint8_t>((rgb[2] & ~1u) | (c[2] & 1u));
            c[3] = 0x80;
        }
    }
}

void ClothGrid::StartStep(std::uint32_t program) {
    // The chain refers to the copy when the matrix itself has no DMA address, so the copy must be
    // brought up to date before each send.
    if (m_pAttachMatrix != nullptr && m_pAttachCopy != nullptr && DmaAddressOf(m_pAttachMatrix) == 0)
        *m_pAttachCopy = *m_pAttachMatrix;
    ClothStoreWord(m_PhysicsChain + 152, kVifMscal | (program & 0xFFFF));
    // The channel must be idle before the chain starts. The second wait makes sure the vertex
    // arrays have been read before the previous positions are overwritten.
    kvoDmaWait(KVO_DMA_VIF0);
    SendChainOnVif0(DmaAddressOf(m_PhysicsChain));
    kvoDmaWait(KVO_DMA_VIF0);
    // The inputs are taken: the positions before the step become the previous ones.
    std::memcpy(m_pPrevPositions, m_pPositions, std::size_t{m_nVertices} * 16);
    RefreshBandColours();
}

void ClothGrid::CollectResults(std::uint8_t* area) {
    ScratchpadChannel::Wait();
    // Starts at quadword 12, byte 192, and takes positions, previous positions and strip in one
    // transfer.
    ScratchpadChannel::Start(kvoVu0DataMemory() + 12 * 16, 2u * m_nVertices + m_nStripVertices, area);
    ScratchpadChannel::Wait();
}

void ClothGrid::StoreResults(const std::uint8_t* area) {
    ScratchpadChannel::Start(area, m_nVertices, m_pPositions);
    ScratchpadChannel::Wait();
    // Skips the previous positions, which StartStep has already set in main memory. With 25
    // vertices the strip begins at byte 2 * 25 * 16 = 800 of the area.
    ScratchpadChannel::Start(area + 2 * std::size_t{m_nVertices} * 16, m_nStripVertices, m_pStripPositions);
    ScratchpadChannel::Wait();
    UpdateBounds(m_pPositions);
}

void ClothGrid::UpdateAll() {
    if (ms_Count == 0) {
        ms_StepOnce = false;
        return;
    }
    VuMicrocodeManager::SelectProgramSet(0);
    VuProgramSet* set = VuMicrocodeManager::GetSet(1);
    std::uint32_t program = kVuNoneMicroAddress;
    if (set != nullptr) {
        set->ResetResidency();
        program = set->UploadProgramNow(Vu0Programs::kClothStep);
    }
    // Without the step program no cloth moves, but the single-step request is still used up.
    if (program != kVuNoneMicroAddress) {
        // The result area: the scratchpad's 16 KB, free between the draws.
        std::uint8_t* area = kvoScratchpad();
        ClothGrid* previous = nullptr;
        for (int i = 0; i < ms_Count; ++i) {
            ClothGrid* cloth = ms_Registry[i];
            if (!cloth->IsBuilt() || cloth->m_PhysicsChain == nullptr || !cloth->ShouldSimulate() || cloth->m_bCulled)
                continue;
            cloth->StartStep(program);
            // Results are stored one cloth late, while the next step is under way. For A and B the
            // order is start A, collect A, start B, store A, collect B, store B. The store must
            // precede the collect because both use the same area.
            if (previous != nullptr) previous->StoreResults(area);
            cloth->CollectResults(area);
            previous = cloth;
        }
        // The last cloth stepped has no successor to trigger its store.
        if (previous != nullptr) previous->StoreResults(area);
    }
    if (set != nullptr) set->ClearResidency();
    ms_StepOnce = false;
}

// ---- drawing

void ClothGrid::Draw(const Camera& camera, DrawList& list, TextureList* textures, const void*) {
    if (!m_bActive || m_bCulled || !IsBuilt() || m_pShader == nullptr) return;
    ShaderPass* pass = ClothFirstPass(m_pShader);
    if (pass == nullptr) return;
    VuProgramSet* set = VuMicrocodeManager::GetSet(0);
    const int setup = RendererSetupProgram(pass->m_Renderer);
    pass->AddGsStateWithFrameMask(list);
    if (pass->m_pTexture != nullptr) pass->m_pTexture->Draw(list, textures, 0);
    ApplySceneFog(list);
    std::uint32_t s = kVuNoneMicroAddress;
    // Uses the setup program where it already resides, or else adds its upload to the list ahead
    // of the MSCAL that starts it.
    if (set != nullptr) s = set->IsResident(setup) ? set->MicroAddress(setup) : set->AddProgramUpload(list, setup);
    const std::uint32_t p0 = ClothSetAMicroAddress(0);
    Matrix44 scale{};
    for (int i = 0; i < 3; ++i) scale.m[i][i] = kClothScale;
    scale.m[3][3] = 1.0f;
    Matrix44 screen, clip;
    // The scale is applied before the camera matrices, turning the integer tenths in the strip
    // back into world units: 25 becomes 2.5.
    Matrix44Vu0::Multiply(screen, scale, camera.V1());
    Matrix44Vu0::Multiply(clip, scale, camera.V2());
    list.OpenCnt(kVifStcycl11, VifUnpackV4_32(4, Vu1Programs::kAddrTransform));
    list.AppendBytes(&scale, 64);
    list.AppendWord(VifUnpackV4_32(4, Vu1Programs::kAddrObjectToScreen));
    list.AppendBytes(&screen, 64);
    list.AppendWord(VifUnpackV4_32(4, Vu1Programs::kAddrObjectToClip));
    list.AppendBytes(&clip, 64);
    list.AppendWord(kVifNop);
    list.AppendWord(kVifNop);
    list.CloseTag();
    // Sets up the double buffer that the TOPS-relative UNPACKs of the band chains write into.
    list.OpenCnt(kClothBaseCode | Vu1Programs::kBufferBase, kClothOffsetCode | Vu1Programs::kBufferSize);
    // The 3:1 cycle stays in force for the band chains, which do not set it themselves. The
    // matrices above need the 1:1 cycle and so have to be sent first. FLUSHE lets the setup
    // program finish before program 0 starts.
    list.AppendWords(kClothStcycl31, kVifMscal | (s & 0xFFFF), kClothFlushE, kVifMscal | (p0 & 0xFFFF));
    list.CloseTag();
    for (int b = 0; b < m_nBands; ++b)
        if (m_apBandChains[b] != nullptr)
            list.AppendTag(kClothDmaCall, 0, DmaAddressOf(m_apBandChains[b]), kVifNop, kVifNop);
    pass->AddGsStateWithTestAndZBuffer(list);
    // The first stage may carry a pass that restores GS state; it goes in after the bands so that
    // it does not affect them.
    if (!m_pShader->m_Stages.empty() && m_pShader->m_Stages[0]->m_pRestorePass != nullptr)
        m_pShader->m_Stages[0]->m_pRestorePass->AddGsStateRef(list);
}
