/*
 * Reads flare templates from an XML file and draws each light's flare as a row of sprites on the
 * line from the light through the middle of the screen. Templates and flares live in two shared
 * lists, and a flare keeps a pointer to its template, so templates must be read before the first
 * Create. Each frame, UpdateAll projects the lights and moves their fades, then DrawAll uses the
 * stored positions. ReleaseLensFlares deletes the flares and empties both lists.
 */
#include "render/effects/LensFlare.h"

#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "render/Camera.h"
#include "render/frame/DrawList.h"
#include "render/images/BitMap.h"
#include "render/images/Texture.h"
#include "render/nodes/SpritePackets.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/shaders/ShaderPass.h"

#include <algorithm>
#include <cmath>

namespace {

std::vector<LensFlareTemplate>& FlareTemplates() {
    static std::vector<LensFlareTemplate> s_Templates;
    return s_Templates;
}
std::vector<LensFlare*>& Flares() {
    static std::vector<LensFlare*> s_Flares;
    return s_Flares;
}

// Falls back when the parent, child or attribute is missing, and also for infinity or NaN, so the
// callers' clamps and integer casts get a finite number.
float FlareAttribute(const XmlNode* parent, const char* child, const char* attribute, float fallback) {
    const XmlNode* e = parent ? parent->SelectSingleNode(child) : nullptr;
    const XmlNode* a = e ? e->GetAttribute(attribute) : nullptr;
    if (a == nullptr) return fallback;
    const float v = a->AttributeFloatValue();
    return std::isfinite(v) ? v : fallback;
}

// out is read as well as written: a channel the element lacks keeps the value the caller put
// there, clamped to 0-255.
void FlareColour(const XmlNode* parent, const char* child, float out[4]) {
    static const char* const kChannels[] = {"R", "G", "B", "A"};
    for (int i = 0; i < 4; ++i) out[i] = std::clamp(FlareAttribute(parent, child, kChannels[i], out[i]), 0.0f, 255.0f);
}

}  // namespace

bool LensFlare::LoadTemplates() {
    XmlFile xml;
    if (!xml.Load("resources\\global\\lensflare\\LensFlareTemplates.xml") || xml.RootNode() == nullptr) return false;
    ReadTemplates(xml.RootNode());
    return true;
}

// Appends to the templates already read, up to kMaxTemplates. Growing the list can move its
// elements, whose addresses flares hold, so no flare may exist at this point.
void LensFlare::ReadTemplates(const XmlNode* root) {
    if (root == nullptr) return;
    XmlNodeList list;
    root->SelectNodes("TEMPLATE", list);
    while (XmlNode* e = list.NextNode()) {
        if (TemplateCount() >= kMaxTemplates) break;
        LensFlareTemplate t;
        FlareColour(e, "START_COLOUR", t.startColour);
        // The end colour begins as a copy of the start colour, so a missing END_COLOUR gives no
        // change. From red 200 to 50 the difference is -150, and a level halfway along gets 125.
        float end[4] = {t.startColour[0], t.startColour[1], t.startColour[2], t.startColour[3]};
        FlareColour(e, "END_COLOUR", end);
        for (int i = 0; i < 4; ++i) t.colourDiff[i] = end[i] - t.startColour[i];
        t.size[0] = std::clamp(FlareAttribute(e, "SIZE", "WidthAndHeight", t.size[0]), 0.0f, 4096.0f);
        t.size[1] = std::clamp(FlareAttribute(e, "SIZE", "Growth", t.size[1]), -16.0f, 16.0f);
        t.distance = std::clamp(FlareAttribute(e, "LEVELS", "Distance", t.distance), -16.0f, 16.0f);
        t.count = static_cast<std::uint16_t>(std::clamp(FlareAttribute(e, "LEVELS", "Num", 1.0f), 0.0f, 64.0f));
        t.sharpness = FlareAttribute(e, "SHARPNESS", "Value", t.sharpness);
        t.minFlare = FlareAttribute(e, "MIN_FLARE", "Value", t.minFlare);
        // At least 1, because Update divides by it.
        t.fadeFactor = std::max(1, static_cast<int>(std::clamp(FlareAttribute(e, "FADE_FACTOR", "Value", 1.0f), 1.0f, 10000.0f)));
        const XmlNode* texture = e->SelectSingleNode("TEXTURE");
        const XmlNode* name = texture ? texture->GetAttribute("Name") : nullptr;
        if (name && name->AttributeValue()) t.texture = name->AttributeValue();
        FlareTemplates().push_back(t);
    }
}

int LensFlare::TemplateCount() { return static_cast<int>(FlareTemplates().size()); }

const LensFlareTemplate* LensFlare::Template(int index) {
    // -1 stands for the first template; the result is still null when none are loaded.
    if (index == -1) index = 0;
    return index >= 0 && index < TemplateCount() ? &FlareTemplates()[static_cast<std::size_t>(index)] : nullptr;
}

LensFlare::LensFlare(const Vec4& light, const LensFlareTemplate& t) : m_Light(light), m_pTemplate(&t) {
    ShaderTextureNames names{t.texture.c_str()};
    m_pShader = ShaderLibrary::GetShader("LensFlares", "\\resources\\global\\lensflare\\", names, 0);
    if (m_pShader == nullptr) m_pShader = ShaderLibrary::FindShader("LensFlares");
}

LensFlare* LensFlare::Create(const Vec4& light, int templateIndex) {
    const LensFlareTemplate* t = Template(templateIndex);
    if (t == nullptr) return nullptr;
    auto* flare = new LensFlare(light, *t);
    // The list owns the flare from here, so the caller must not delete it.
    Flares().push_back(flare);
    return flare;
}

void LensFlare::ReleaseLensFlares() {
    for (LensFlare* f : Flares()) delete f;
    Flares().clear();
    FlareTemplates().clear();
}

const std::vector<LensFlare*>& LensFlare::All() { return Flares(); }

void LensFlare::LevelPlace(const LensFlareTemplate& t, int level, float x, float y, float width, float height,
                           float* outX, float* outY, float* outSide) {
    // At distance 0.5, level 0 sits on the light, level 2 at the centre and level 4 mirrored
    // beyond it: in a 640-wide frame a light at x 100 gives 100, 320 and 540. Size 64 with growth
    // 0.25 makes level 2 96 pixels wide.
    const float along = static_cast<float>(level) * t.distance;
    *outX = x + along * (width * 0.5f - x);
    *outY = y + along * (height * 0.5f - y);
    *outSide = std::max(t.size[0] * (1.0f + t.size[1] * static_cast<float>(level)), 0.0f);
}

float LensFlare::DistanceFactor(const LensFlareTemplate& t, float x, float y, float width, float height) {
    const float dx = x - width * 0.5f, dy = y - height * 0.5f;
    // Distance is measured in half frame widths: with sharpness 1 and width 640, a light 160
    // pixels off centre gives 0.5, unless minFlare is higher. The lower bound of 1 avoids dividing
    // by zero.
    const float half = std::max(width * 0.5f, 1.0f);
    return std::max(t.minFlare, 1.0f - t.sharpness * std::sqrt(dx * dx + dy * dy) / half);
}

void LensFlare::Update(const Camera& camera) {
    float x = 0.0f, y = 0.0f;
    m_InView = camera.WorldToScreen(m_Light, &x, &y);
    // Out of view, the last position is kept, so the flare fades out where it was last seen.
    if (m_InView) {
        m_ScreenX = x;
        m_ScreenY = y;
    }
    // A fade factor of 20 takes about 20 updates between hidden and full.
    const float step = 1.0f / static_cast<float>(m_pTemplate->fadeFactor);
    m_Fade = std::clamp(m_Fade + (m_InView ? step : -step), 0.0f, 1.0f);
}

void LensFlare::Draw(const Camera& camera, DrawList& list, TextureList* textures) {
    if (m_Fade <= 0.0f || m_pShader == nullptr) return;
    ShaderPass* pass = m_pShader->FirstStagePass();
    if (pass == nullptr || pass->m_pTexture == nullptr) return;
    const LensFlareTemplate& t = *m_pTemplate;
    const float width = camera.m_FrameWidth, height = camera.m_FrameHeight;
    const float factor = DistanceFactor(t, m_ScreenX, m_ScreenY, width, height) * m_Fade;
    pass->AddGsStateWithFrameMask(list);
    pass->m_pTexture->Draw(list, textures, 0);
    const BitMap* image = pass->m_pTexture->GetBitMap();
    const int tw = std::max<int>(image ? image->m_Width : 32, 1) * 16, th = std::max<int>(image ? image->m_Height : 32, 1) * 16;
    const int levels = t.count;
    for (int i = 0; i < levels; ++i) {
        float cx = 0.0f, cy = 0.0f, side = 0.0f;
        LevelPlace(t, i, m_ScreenX, m_ScreenY, width, height, &cx, &cy, &side);
        if (side <= 0.0f) continue;
        // Level 0 has the start colour and the last level the end colour; a single level takes the
        // start colour, which also avoids dividing by zero.
        const float f = levels > 1 ? static_cast<float>(i) / static_cast<float>(levels - 1) : 0.0f;
        int c[4];
        for (int k = 0; k < 4; ++k) c[k] = static_cast<int>(std::clamp(t.startColour[k] + t.colourDiff[k] * f, 0.0f, 255.0f));
        // Fade and distance act on alpha alone: 128 at factor 0.5 becomes 64.
        c[3] = static_cast<int>(static_cast<float>(c[3]) * factor);
        // Screen pixels to the drawing space's 12.4 about its centre.
        const float gx = Camera::kCentre + (cx - side * 0.5f - width * 0.5f) * 16.0f;
        const float gy = Camera::kCentre + (cy - side * 0.5f - height * 0.5f) * 16.0f;
        // A sprite whose corner falls outside this range is dropped whole, not clipped.
        if (gx < 0.0f || gy < 0.0f || gx > 60000.0f || gy > 60000.0f) continue;
        const SpritePacket sprite(static_cast<int>(gx), static_cast<int>(gy), static_cast<int>(side * 16.0f),
                                  static_cast<int>(side * 16.0f), 0xFFFFFFu, 0, 0, tw, th, c[0], c[1], c[2], c[3]);
        AddSpritePacket(list, sprite);
    }
    pass->AddGsStateWithTestAndZBuffer(list);
    if (RenderStage* stage = m_pShader->FirstStage(); stage && stage->m_pRestorePass) stage->m_pRestorePass->AddGsStateRef(list);
}

void LensFlare::UpdateAll(const Camera& camera) {
    for (LensFlare* f : Flares()) f->Update(camera);
}

void LensFlare::DrawAll(const Camera& camera, DrawList& list, TextureList* textures) {
    for (LensFlare* f : Flares()) f->Draw(camera, list, textures);
}
