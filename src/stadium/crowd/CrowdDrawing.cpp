/*
 * Draws the animated figures into small pictures and shows those on the rows of the stands. Each
 * texture set has one picture per band, whose callback draws the figures that band calls for
 * through a shared camera. A section node turns its rows into upright strips, with one buffer and
 * one render node for each band in use. In a frame, Cull draws the pictures, Render queues the
 * strips, and the render node checks its picture once more before sampling it. The pictures must
 * be created before the section nodes, which look up their textures once, on construction.
 */
#include "stadium/crowd/CrowdDrawing.h"

#include "foundation/References.h"
#include "platform/gs/Gs.h"
#include "platform/kernel/Kernel.h"
#include "render/PresentationRandom.h"
#include "render/frame/DrawList.h"
#include "render/frame/View.h"
#include "render/images/RenderTarget.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/shaders/Shader.h"
#include "render/scene/FogSettings.h"
#include "render/scene/RenderGraph.h"
#include "stadium/crowd/Crowd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kCrowdRowShader = "Crowd_PreLit_Tex";
constexpr const char* kCrowdRowOrderNode = "EntityNode";

// The draw callback receives the address of one of these, so they must stay where they are while
// their targets live. A countedFrame with all bits set means the picture has not been counted yet.
struct CrowdPicture {
    RenderTarget* target = nullptr;
    int set = 0, band = 0;
    int drawn = 0;
    std::uint32_t countedFrame = 0xFFFFFFFFu;
};

CrowdPicture s_CrowdPictures[2][CrowdTargets::kPerSet];
CrowdTargets::FigureDrawer s_CrowdFigureDrawer = nullptr;
bool s_CrowdPicturesMade = false;
// Figures drawn into each set's pictures in the last frame drawn.
int s_CrowdFiguresDrawn[2] = {0, 0}, s_CrowdFiguresCounting[2] = {0, 0};
std::uint32_t s_CrowdFiguresFrame = 0xFFFFFFFFu;
Camera s_CrowdFigureCamera;

// Set 1 and band 2 give "crowda3". Crowd::TargetCount builds the same names on its own, so the two
// formats must stay alike. The clamp keeps the number to one digit.
void CrowdPictureName(int set, int band, char (&out)[16]) {
    std::snprintf(out, sizeof out, "crowd%s%d", set == 1 ? "a" : "h", std::clamp(band, 0, 8) + 1);
}

// The picture's own drawing: the side's first figures, more in each band
// further out (all eight with a single picture).
void DrawCrowdPicture(void* user, RenderTarget& target, DrawList& list, TextureList* textures) {
    auto* picture = static_cast<CrowdPicture*>(user);
    if (picture == nullptr) return;
    // Counts each call, even one that draws no figures because the crowd or the drawer is absent.
    ++picture->drawn;
    if (s_CrowdFigureDrawer == nullptr || !Crowd::Exists()) return;
    const int fill = picture->set == 1 ? Crowd::FillAway() : Crowd::FillHome();
    const int count = Crowd::TargetCount(picture->set);
    const int end = CrowdSums::FiguresThroughBand(fill, count, picture->band);
    if (end <= 0) return;
    // The first picture drawn in a new frame publishes the finished totals and restarts them, so
    // FiguresDrawn does not show a half-counted frame.
    if (s_CrowdFiguresFrame != View::m_instance.m_FramesSent) {
        s_CrowdFiguresFrame = View::m_instance.m_FramesSent;
        for (int i = 0; i < 2; ++i) {
            s_CrowdFiguresDrawn[i] = s_CrowdFiguresCounting[i];
            s_CrowdFiguresCounting[i] = 0;
        }
    }
    // A picture drawn again in a frame counts its figures once.
    if (picture->countedFrame != s_CrowdFiguresFrame) {
        picture->countedFrame = s_CrowdFiguresFrame;
        s_CrowdFiguresCounting[picture->set] += std::min(end, Crowd::kFigures);
    }
    // A copy, because the layer differs from target to target while the shared camera stays as
    // Create left it. The matrices are updated once the layer is set.
    Camera camera = s_CrowdFigureCamera;
    camera.m_pLayer = target.m_pLayer;
    camera.UpdateMatrices();
    ApplySceneFog(list);
    s_CrowdFigureDrawer(picture->set, 0, std::min(end, Crowd::kFigures), camera, target, list, textures);
}

}  // namespace

// ------------------------------------------------------------ the pictures

void CrowdTargets::Create() {
    for (int set = 0; set < 2; ++set)
        for (int band = 0; band < kPerSet; ++band) {
            CrowdPicture& p = s_CrowdPictures[set][band];
            p.set = set;
            p.band = band;
            p.drawn = 0;
            p.countedFrame = 0xFFFFFFFFu;
            char name[16];
            CrowdPictureName(set, band, name);
            // Cleared to nothing: only the figures pass the rows' alpha test.
            delete p.target;
            p.target = new RenderTarget(name, kHeight, kWidth, KVO_GS_PSMCT32, 0, true);
            p.target->SetClearColour(0, 0, 0, 0);
            p.target->SetLayerEnabled(1);
            p.target->RegisterTexture();
            p.target->SetDrawCallback(&DrawCrowdPicture, &p);
            // The registered name is what Crowd::TargetCount finds, so sections read before this
            // point would be banded for no pictures.
            References::AddReference(name, 0, p.target);
        }
    s_CrowdPicturesMade = true;
    Camera& c = s_CrowdFigureCamera;
    c = Camera{};
    c.m_FrameWidth = static_cast<std::uint16_t>(kWidth);
    c.m_FrameHeight = static_cast<std::uint16_t>(kHeight);
    c.m_Viewport[0] = c.m_Viewport[1] = 0;
    c.m_Viewport[2] = static_cast<std::uint16_t>(kWidth);
    c.m_Viewport[3] = static_cast<std::uint16_t>(kHeight);
    // One picture pixel a screen pixel.
    c.m_UseScreenAspect = 0;
    c.m_ViewWidth = static_cast<float>(kWidth);
    c.m_ViewHeight = static_cast<float>(kHeight);
    c.m_Near = 30.0f;
    c.m_Far = 4000.0f;
    // Eight figures FigureSpacing apart fill the picture's width.
    const float halfWidth = 4.0f * FigureSpacing();
    // By similar triangles: 2 x 280 = 560 units must fill the view plane's width, so the distance
    // is 560 times the focal length over that width.
    const float distance = halfWidth * 2.0f * c.m_FocalLength / c.m_ViewPlaneWidth;
    // Half the visible height, lowered by a tenth. Eye and target share this height, so the view
    // is level and reaches a little below y 0.
    const float middle = halfWidth * kHeight / kWidth * 0.9f;
    c.LookAt(Vec4{0.0f, middle, distance, 1.0f}, Vec4{0.0f, middle, 0.0f, 1.0f});
    c.UpdateMatrices();
}

void CrowdTargets::Release() {
    // Cleared first, so that Get returns null from here on. In the loop each name is removed
    // before its target is deleted, or a lookup could return a dead target.
    s_CrowdPicturesMade = false;
    for (auto& set : s_CrowdPictures)
        for (CrowdPicture& p : set) {
            if (p.target == nullptr) continue;
            char name[16];
            CrowdPictureName(p.set, p.band, name);
            References::RemoveReference(name, 0);
            delete p.target;
            p.target = nullptr;
        }
}

bool CrowdTargets::Exist() { return s_CrowdPicturesMade; }

RenderTarget* CrowdTargets::Get(int textureSet, int band) {
    if (!s_CrowdPicturesMade || textureSet < 0 || textureSet > 1 || band < 0 || band >= kPerSet) return nullptr;
    return s_CrowdPictures[textureSet][band].target;
}

const Camera& CrowdTargets::FigureCamera() { return s_CrowdFigureCamera; }
// Eight figures make 560 units, the width the figure camera is set up to show, so changing this
// moves that camera too.
float CrowdTargets::FigureSpacing() { return 70.0f; }
void CrowdTargets::SetFigureDrawer(FigureDrawer drawer) { s_CrowdFigureDrawer = drawer; }

int CrowdTargets::FiguresDrawn(int textureSet) {
    return textureSet == 0 || textureSet == 1 ? s_CrowdFiguresDrawn[textureSet] : 0;
}

int CrowdTargets::DrawCount(int textureSet, int band) {
    if (textureSet < 0 || textureSet > 1 || band < 0 || band >= kPerSet) return 0;
    return s_CrowdPictures[textureSet][band].drawn;
}

// ------------------------------------------------------------ the rows

bool CrowdSectionNode::s_Hidden = false;

// The mesh data stays in the caller's buffer, which must outlive this node. Without a picture for
// the band no texture is set here, and it is not looked up again later.
CrowdRenderNode::CrowdRenderNode(DynamicMeshBuffer& buffer, int band, int textureSet)
    : RenderNode(nullptr, "crowd", reinterpret_cast<SubMeshData*>(buffer.Block()), 0, nullptr, kCrowdRowShader),
      m_Band(band),
      m_TextureSet(textureSet) {
    if (RenderTarget* t = CrowdTargets::Get(textureSet, band); t != nullptr && t->m_TextureId >= 0)
        m_pTexture = TexManager::GetTexture(t->m_TextureId);
}

void CrowdRenderNode::Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) {
    // Pictures streamed later in the frame may have been placed over this
    // band's picture since the section drew it: it is placed and drawn
    // again here, before its rows sample it, and the scene's camera and the
    // pass's draw state come back after.
    if (m_pTexture != nullptr && !m_pTexture->IsPlaced() && m_pTexture->PrepareForDraw(list, textures)) {
        list.AddCameraMatrices(camera);
        list.SetupCamera(camera);
        if (list.m_TranslucentPass == 1) SelectTranslucentDrawState(list, nullptr);
        else SelectOpaqueDrawState(list, nullptr);
    }
    RenderNode::Draw(camera, list, textures, context);
}

CrowdSectionNode::CrowdSectionNode(const CrowdSection& section) {
    // Always drawn, held by the scene rather than a leaf.
    m_Flags = kFlagNotInTree;
    m_TextureSet = CrowdSums::TextureSet(section.type, Crowd::Attendance());
    void* order = References::FindReference(kCrowdRowOrderNode, 6);
    int bands = 0;
    // A band's index is its place in m_Bands, so a band without rows keeps an empty slot with no
    // node. Rows in bands past kPerSet are left out, as no picture exists for them.
    for (const CrowdRow& r : section.rows) bands = std::max(bands, r.band + 1);
    m_Bands.resize(static_cast<std::size_t>(std::min(bands, CrowdTargets::kPerSet)));
    for (std::size_t b = 0; b < m_Bands.size(); ++b) {
        Band& band = m_Bands[b];
        std::vector<const CrowdRow*> rows;
        for (const CrowdRow& r : section.rows)
            if (r.band == static_cast<int>(b)) rows.push_back(&r);
        if (rows.empty()) continue;
        band.rows = static_cast<int>(rows.size());
        // The vertex count must fit 16 bits, which allows at most 16383 rows in a band.
        const auto vertices = static_cast<std::uint16_t>(4 * rows.size());
        band.buffer = std::make_unique<DynamicMeshBuffer>(vertices, static_cast<std::uint16_t>(rows.size()), 4);
        band.buffer->Allocate(true, nullptr);
        DynamicMeshWriter st(DynamicMeshWriter::kTexCoords, 0, band.buffer.get());
        DynamicMeshWriter colour(DynamicMeshWriter::kColours, 0, band.buffer.get());
        DynamicMeshWriter pos(DynamicMeshWriter::kPositions, 0, band.buffer.get());
        const float eighth = CrowdTargets::kWorldWidth * 0.125f;
        for (const CrowdRow* r : rows) {
            const float dx = r->p1.x - r->p0.x, dy = r->p1.y - r->p0.y, dz = r->p1.z - r->p0.z;
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
            // The row's length in figure widths, rounded to a whole number so that no figure is
            // cut at the row's end: 5.6 widths become 6, while exactly 5.5 stays 5.
            const float whole = std::floor(length / eighth);
            const int m = static_cast<int>(whole) + (length / eighth - whole > 0.5f ? 1 : 0);
            // A random first figure keeps neighbouring rows from showing the same people above
            // each other.
            const int start = PresentationRandom::IntFastRand(8);
            // Each end's foot and, the picture's height above, its head: a
            // strip of four whose first two close no triangle.
            for (int v = 0; v < 4; ++v) {
                // The vertices run foot and head of the first end, then foot and head of the
                // second.
                const int e = v / 2;
                const bool top = (v & 1) != 0;
                const Vec4& p = e == 0 ? r->p0 : r->p1;
                const std::uint8_t* c = e == 0 ? r->c0 : r->c1;
                // 4096 spans one picture and 512 one figure. With start 3 and m 6 the two ends get
                // 1536 and 4608, so the texture repeats along the row. The value must fit a signed
                // 16-bit number, so start + m may not pass 63, which limits a row to 56 figures.
                st.WriteTexCoords(static_cast<std::int16_t>((start + e * m) * 4096 / 8), top ? 0 : 4096);
                // The blue's lowest bit: the row's second end (the draw flag).
                const std::uint8_t blue = e == 0 ? static_cast<std::uint8_t>(c[2] & 0xFEu) : static_cast<std::uint8_t>(c[2] | 1u);
                // A blue of 200 or 201 is written as 200 at the first end and 201 at the second,
                // so the flag costs one step of colour at most.
                const std::uint8_t rgba[4] = {c[0], c[1], blue, 128};
                colour.WriteColour(rgba);
                pos.WritePosition(static_cast<std::int16_t>(p.x),
                                  static_cast<std::int16_t>(p.y + (top ? CrowdTargets::kWorldHeight : 0.0f)),
                                  static_cast<std::int16_t>(p.z));
                st.NextVertex();
                colour.NextVertex();
                pos.NextVertex();
            }
        }
        band.node = std::make_unique<CrowdRenderNode>(*band.buffer, static_cast<int>(b), m_TextureSet);
        // The instance keeps a plain pointer to the node, which the band owns. Without an order
        // node there is nothing to queue on, so none is made.
        if (band.node->IsValid() && order != nullptr)
            AddRenderInstance(m_Instances, new RenderInstance(this, order, band.node.get(), &m_Context));
    }
    if (order == nullptr) kvoPrintf("crowd: no render-order node \"%s\"; the stands stay empty\n", kCrowdRowOrderNode);
}

CrowdSectionNode::~CrowdSectionNode() {
    // This runs before the members are destroyed, so the instances go while the band nodes they
    // point to still exist.
    for (RenderInstance* i : m_Instances.m_Instances) delete i;
}

int CrowdSectionNode::Cull(DrawList& list, const Camera& camera) {
    // The pictures are drawn (once a frame) through their own camera before
    // the scene's nodes; the scene's camera and draw state come back after.
    bool drew = false;
    // Sections of the same set share these pictures. They are drawn here even when s_Hidden is
    // set, since that flag only stops the queueing in Render.
    for (Band& band : m_Bands)
        if (band.node && band.node->m_pTexture != nullptr) {
            band.node->m_pTexture->Draw(list, nullptr);
            drew = true;
        }
    if (drew) {
        list.AddCameraMatrices(camera);
        list.SetupCamera(camera);
    }
    return 2;
}

void CrowdSectionNode::Render() {
    if (s_Hidden) return;
    // The cast relies on the constructor, which makes instances only with the order node it found.
    for (RenderInstance* i : m_Instances.m_Instances) static_cast<RenderOrderNode*>(i->m_pOrderNode)->Queue(i);
}

CrowdSectionNode* MakeCrowdSectionNode(const XmlNode* element) {
    // The section is added even when no node comes of it, so the list can hold more sections than
    // there are nodes. The node is built from the last section in the list, so nothing may be
    // added between these two steps.
    CrowdSections::AddCrowdSectionElement(element);
    // Without the crowd's pictures the rows have nothing to show.
    if (CrowdSections::All().empty() || !CrowdTargets::Exist()) return nullptr;
    return new CrowdSectionNode(CrowdSections::All().back());
}
