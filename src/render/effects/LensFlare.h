// Lens flares of the floodlights: a row of glows from the light through the
// centre of the picture, each level further along the line, sized and
// coloured from the template, dimmer the further the light is from the
// centre, and faded in and out as the light comes into view or leaves it.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>
#include <string>
#include <vector>

class Camera;
class DrawList;
class Shader;
class TextureList;
class XmlNode;

struct LensFlareTemplate {
    float startColour[4] = {255.0f, 255.0f, 255.0f, 128.0f};
    float colourDiff[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // WidthAndHeight, Growth, 0, 127.
    float size[4] = {32.0f, 0.0f, 0.0f, 127.0f};
    float distance = 0.5f;
    std::uint16_t count = 1;
    float sharpness = 1.0f;
    float minFlare = 0.0f;
    int fadeFactor = 1;
    std::string texture;
};

class LensFlare {
public:
    static constexpr int kMaxTemplates = 255;

    // Reads "resources\global\lensflare\LensFlareTemplates.xml"; false when
    // the file cannot be read (no template then).
    static bool LoadTemplates();
    // The TEMPLATE children of a root, in order.
    static void ReadTemplates(const XmlNode* root);
    static int TemplateCount();
    static const LensFlareTemplate* Template(int index);
    // The flare of a floodlight at the point; template -1 is the first. Null
    // when no template has that index.
    static LensFlare* Create(const Vec4& light, int templateIndex);
    // Deletes every flare and the templates.
    static void ReleaseLensFlares();
    static const std::vector<LensFlare*>& All();

    // Each frame: the fade follows whether the light is in view, then the
    // levels are drawn.
    void Update(const Camera& camera);
    void Draw(const Camera& camera, DrawList& list, TextureList* textures);
    static void UpdateAll(const Camera& camera);
    static void DrawAll(const Camera& camera, DrawList& list, TextureList* textures);

    // The fade (0 to 1) and the levels' screen places of the last update.
    float Fade() const { return m_Fade; }
    bool InView() const { return m_InView; }
    // Level i's centre and side on a screen of the given size for a light
    // at (x, y), and its alpha factor (the distance rule, before the fade).
    static void LevelPlace(const LensFlareTemplate& t, int level, float x, float y, float width, float height,
                           float* outX, float* outY, float* outSide);
    static float DistanceFactor(const LensFlareTemplate& t, float x, float y, float width, float height);

private:
    LensFlare(const Vec4& light, const LensFlareTemplate& t);

    Vec4 m_Light;
    const LensFlareTemplate* m_pTemplate;
    Shader* m_pShader = nullptr;
    float m_Fade = 0.0f;
    bool m_InView = false;
    float m_ScreenX = 0.0f, m_ScreenY = 0.0f;
};
