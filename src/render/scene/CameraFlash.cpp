/*
 * Builds the packets that draw the camera flashes on VU1, and ties one global node to the source
 * that supplies them. The source and the render instance may arrive in either order: whichever
 * comes second triggers the SetInstance call that joins them. Draw asks the source for shader,
 * parameters, blocks and chain on each call, switches VIF1 to the flashes' own double buffer,
 * sends the data, starts the programs and puts the normal buffer set-up back for whatever is drawn
 * next.
 */
#include "render/scene/CameraFlash.h"

#include "foundation/References.h"
#include "render/Camera.h"
#include "render/frame/DrawList.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/Texture.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderPass.h"

#include <cstring>

namespace {

// Borrowed: it is not deleted here, so whoever installs a source must set null before destroying
// it. s_Instance is owned by this code and freed in DeleteCameraFlashInstance.
CameraFlashSource* s_Source = nullptr;
RenderInstance* s_Instance = nullptr;

constexpr int kFlashListProgram = 38;
constexpr std::uint32_t kVifMscnt = 0x17000000;
constexpr std::uint32_t kVifStcycl21 = 0x01000102;  // CL 2, WL 1
constexpr std::uint32_t kVifStcycl31 = 0x01000103;  // CL 3, WL 1
constexpr std::uint32_t kVifBase64 = 0x03000040;
constexpr std::uint32_t kVifOffset220 = 0x020000DC;
constexpr int kFlashProgram = 39;

ShaderPass* FirstPass(Shader* shader) {
    if (shader == nullptr || shader->FirstStage() == nullptr) return nullptr;
    return shader->FirstStagePass();
}

// Adds the first two rows of the matrix into one quadword: rows (1, 0, 0, 0) and (0, 1, 0, 0) give
// (1, 1, 0, 0).
void AppendRowSum(DrawList& list, const Matrix44& m) {
    const float v[4] = {m.m[0][0] + m.m[1][0], m.m[0][1] + m.m[1][1], m.m[0][2] + m.m[1][2], m.m[0][3] + m.m[1][3]};
    list.AppendBytes(v, 16);
}

}  // namespace

void SetCameraFlashSource(CameraFlashSource* source) {
    s_Source = source;
    if (source && s_Instance) source->SetInstance(s_Instance);
}

CameraFlashSource* GetCameraFlashSource() { return s_Source; }

CameraFlashNode::CameraFlashNode() : RenderNode(nullptr, "CameraFlash", nullptr, 0, nullptr, "CameraFlashShader") {}

// Without a source or shader this gives false while IsSemiTransparent gives true, so the node
// still belongs to one pass.
bool CameraFlashNode::IsOpaque() const {
    const Shader* s = s_Source ? s_Source->GetShader() : nullptr;
    return s != nullptr && s->IsOpaque();
}

bool CameraFlashNode::IsSemiTransparent() const {
    const Shader* s = s_Source ? s_Source->GetShader() : nullptr;
    return s == nullptr || s->IsSemiTrans();
}

int CameraFlashNode::GetShaderIndex() const {
    const Shader* s = s_Source ? s_Source->GetShader() : nullptr;
    return s ? static_cast<std::int16_t>(s->m_Index) : 0;
}

CameraFlashNode& GetCameraFlashNode() {
    static CameraFlashNode* s_Node = new CameraFlashNode;
    return *s_Node;
}

void CameraFlashNode::Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext*) {
    VuProgramSet* set = VuMicrocodeManager::GetSet(0);
    // Comes before the early returns, so program 38 is uploaded even in a frame without flashes.
    if (set && !set->IsResident(kFlashListProgram)) set->AddProgramUpload(list, kFlashListProgram);
    if (s_Source == nullptr || s_Source->FlashCount() <= 0) return;
    ShaderPass* pass = FirstPass(s_Source->GetShader());
    if (pass == nullptr) return;
    // The flash draw's own double buffer.
    list.OpenCnt(kVifBase64, kVifOffset220);
    list.AppendWords(kVifStcycl11, kVifNop, kVifNop, kVifNop);
    list.CloseTag();
    pass->AddGsStateWithFrameMask(list);
    if (pass->m_pTexture) pass->m_pTexture->Draw(list, textures, 0);
    // The camera, the corner directions of a camera-facing quad and the
    // manager's parameters.
    const Vec4* p = s_Source->Parameters();
    list.OpenCnt(kVifStcycl11, VifUnpackV4_32(4, 5));
    list.AppendBytes(&camera.V1(), 64);
    // Three NOPs push the unpack code into the last word of its quadword, so that its data starts
    // on the next quadword boundary.
    list.AppendWords(kVifNop, kVifNop, kVifNop, VifUnpackV4_32(4, 9));
    list.AppendBytes(&camera.V2(), 64);
    list.AppendWords(kVifNop, kVifNop, kVifNop, VifUnpackV4_32(4, 27));
    AppendRowSum(list, camera.m_World);
    AppendRowSum(list, camera.m_FlippedWorld);
    list.AppendBytes(&p[0], 16);
    list.AppendBytes(&p[1], 16);
    list.AppendWords(kVifNop, kVifNop, kVifNop, VifUnpackV4_32(1, 35));
    list.AppendBytes(&p[2], 16);
    list.AppendWords(kVifNop, kVifNop, kVifNop, VifUnpackV4_32(4, 5));
    list.AppendBytes(&camera.V1(), 64);
    list.AppendWords(kVifNop, kVifNop, kVifNop, VifUnpackV4_32(4, 9));
    list.AppendBytes(&camera.V2(), 64);
    list.AppendWords(kVifStcycl21, kVifNop, kVifNop, kVifNop);
    list.CloseTag();
    // The blocks are sent by reference and not copied into the list, so the source must keep them
    // unchanged until the DMA has read them.
    for (int i = 0; i < 2; ++i)
        list.AppendTag(kDmaRef, 1, DmaAddressOf(s_Source->Block(i)), kVifNop, VifUnpackV4_32(1, 36u + static_cast<std::uint32_t>(i)));
    // The flash list: program 38 runs over it, then program 39.
    const std::uint32_t listProgram = set ? set->MicroAddress(kFlashListProgram) : kVuNoneMicroAddress;
    const std::uint32_t flashProgram = set ? set->MicroAddress(kFlashProgram) : kVuNoneMicroAddress;
    std::uint8_t* call = list.Reserve(16);
    if (call != nullptr) {
        // A DMA call tag: count 2 and id 5 make the low word 0x50000002, with the chain's address
        // in the high word. The two quadwords appended below go first, then the DMA follows the
        // chain and returns to the tag after them. Adding or removing a quadword there means
        // changing the count.
        const std::uint64_t tag = 2ull | static_cast<std::uint64_t>(5) << 28 |
                                  static_cast<std::uint64_t>(DmaAddressOf(s_Source->Chain())) << 32;
        const std::uint32_t vif[2] = {kVifStcycl11, kVifUnpackS32 | 1u << 16 | 14};
        std::memcpy(call, &tag, 8);
        std::memcpy(call + 8, vif, 8);
    }
    const std::uint32_t p0 = set ? set->MicroAddress(0) : 0, p1 = set ? set->MicroAddress(1) : 0;
    // The first word is the data of the unpack that ends the tag above, and the last is an unpack
    // whose data is flashProgram in the next quadword, so the order of these words is fixed.
    list.AppendWords(listProgram, kVifMscal | p1, kVifMscnt, kVifUnpackS32 | 1u << 16 | 14);
    list.AppendWords(flashProgram, kVifMscal | p0, kVifMscal | p1, kVifNop);
    // The normal double buffer again.
    list.OpenCnt(kVifStcycl31, kVifBase50);
    // OFFSET also reloads the current buffer address from BASE, so it has to follow the BASE code
    // in the tag above.
    list.AppendWords(kVifOffset241, kVifNop, kVifNop, kVifNop);
    list.CloseTag();
    pass->AddGsStateWithTestAndZBuffer(list);
    if (RenderStage* stage = s_Source->GetShader()->FirstStage(); stage && stage->m_pRestorePass)
        stage->m_pRestorePass->AddGsStateRef(list);
}

// The render graph must exist first, since its nodes register the name looked up here. An earlier
// instance is deleted before the lookup, so a failed call leaves none.
RenderInstance* CreateCameraFlashInstance() {
    DeleteCameraFlashInstance();
    void* entityNode = References::FindReference("EntityNode", 6);
    if (entityNode == nullptr) return nullptr;
    s_Instance = new RenderInstance(nullptr, entityNode, &GetCameraFlashNode(), nullptr);
    if (s_Source) s_Source->SetInstance(s_Instance);
    return s_Instance;
}

// The source is told null before the delete so that it cannot queue a freed instance.
void DeleteCameraFlashInstance() {
    if (s_Instance == nullptr) return;
    if (s_Source) s_Source->SetInstance(nullptr);
    delete s_Instance;
    s_Instance = nullptr;
}
