/*
 * Slides a small window down the cloud picture and draws the scene's fog layer. Each cloud draw
 * finds its texture, advances the one shared scroll state, writes the window into the image and
 * its registers, and then draws the mesh as usual. The fog node queues an instance whose render
 * node draws only while fog is enabled.
 */
#include "stadium/effects/CloudShadow.h"

#include "foundation/References.h"
#include "render/images/BitMap.h"
#include "render/scene/RenderGraph.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderPass.h"

#include <algorithm>

namespace {

constexpr const char* kCloudTexture = "_cloud_layer1.pim";

RenderNode* MakeCloudNode(const XmlNode* subMesh, const char* owner, SubMeshData* data, ColourSet* colours,
                          const char* shaderName) {
    return new CloudRenderNode(subMesh, owner, data, 0, colours, shaderName);
}

}  // namespace

bool LoadCloudTexture() {
    return TexManager::LoadNamedTexture("resources/General_Textures/_cloud_layer1.pim", kCloudTexture,
                                        Texture::kStreamed, Texture::kStreamed) >= 0;
}

CloudScroll& GetCloudScroll() {
    static CloudScroll s_Scroll;
    return s_Scroll;
}

// A picture 128 high with a window of 32 gives a vLimit of 96, where v returns to 0. With a height
// of 0 the limit is negative and v goes straight back to 0. As uLimit starts at 0, u is reset on
// each call until a limit is set.
void CloudScroll::Advance(int textureHeight) {
    u += uSpeed;
    v += vSpeed;
    vLimit = static_cast<float>(textureHeight - windowHeight);
    if (u >= uLimit) u = 0.0f;
    if (v >= vLimit) v = 0.0f;
}

void ApplyCloudWindow(Texture& texture, const CloudScroll& scroll) {
    TextureImage* image = texture.m_pImage;
    // A window that would run past the picture's bottom is not applied; the earlier one stays.
    if (image == nullptr || texture.GetBitMap() == nullptr || image->m_Height < scroll.windowHeight ||
        scroll.v + static_cast<float>(scroll.windowHeight) > static_cast<float>(image->m_Height))
        return;
    image->m_WindowX = static_cast<std::uint16_t>(scroll.u);
    // The fraction is cut off, so at 0.3 a draw the window moves a whole texel only every third or
    // fourth time.
    image->m_WindowY = static_cast<std::uint16_t>(scroll.v);
    image->m_WindowHeight = static_cast<std::uint16_t>(scroll.windowHeight);
    int th = 0;
    while ((1 << th) < scroll.windowHeight) ++th;
    VramImage& r = texture.m_Registers;
    // The register's four bits from 30 up hold the height as a power of two: 32 is stored as 5.
    if (r.m_Tex0 >= 0) r.m_Packet[r.m_Tex0][0] = (r.m_Packet[r.m_Tex0][0] & ~(0xFull << 30)) | std::uint64_t(th) << 30;
    if (r.m_Tex1 >= 0)
        r.SetTex1((r.Tex1() & ~(0xFull << 5)) | std::uint64_t(scroll.magFilter) << 5 | std::uint64_t(scroll.minFilter) << 6);
    // The moved window goes up again, before the frame that shows it.
    if (texture.IsPlaced()) texture.UploadNow();
}

void CloudRenderNode::Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) {
    // The picture the shader's pass shows (a variant shares the image, not
    // the registers), else the named one.
    Texture* t = m_pTexture;
    if (t == nullptr && m_pShader != nullptr && m_pShader->FirstStage() != nullptr)
        if (ShaderPass* pass = m_pShader->FirstStagePass()) t = pass->m_pTexture;
    if (t == nullptr) t = TexManager::GetPotentiallyNullNamedTexture(kCloudTexture);
    if (t != nullptr) {
        CloudScroll& scroll = GetCloudScroll();
        // The full height, not the window's: the image's own.
        if (!scroll.held) scroll.Advance(t->GetBitMap() != nullptr ? t->GetBitMap()->m_Height : 0);
        ApplyCloudWindow(*t, scroll);
    }
    RenderNode::Draw(camera, list, textures, context);
}

void RegisterCloudRenderNode() { RegisterRenderNodeConstructor(16, &MakeCloudNode); }

void FogRenderNode::Draw(const Camera& camera, DrawList& list, TextureList*, const DrawContext*) {
    if (gFogSettings.m_Enabled) m_Layer.Draw(camera, list);
}

FogNode::FogNode() {
    m_pNode = new FogRenderNode;
    // If the order node isn't found, the instance stays null and Render queues nothing.
    if (void* order = References::ResolveReference("FogNode", References::ReferenceType(6)))
        m_pInstance = new RenderInstance(this, order, m_pNode, nullptr);
}

FogNode::~FogNode() {
    // The instance was built on the render node, so it goes first.
    delete m_pInstance;
    delete m_pNode;
}

void FogNode::Render() {
    if (m_pInstance != nullptr) static_cast<RenderOrderNode*>(m_pInstance->m_pOrderNode)->Queue(m_pInstance);
}
