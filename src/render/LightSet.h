// Lights and light sets. Lit geometry (lit render nodes, the players, the
// ball) is lit by a set of at most four lights and an ambient term. A match
// loads its sets from one light file: the set for its time of day, weather
// and stadium becomes the main set, and the crowd, tunnel and player-flash
// sets are registered by name (References type 3).
//
// Evaluated at an object's position a set gives two 4 x 4 matrices: the
// light vectors as columns (a normal times it gives the four n . L) and the
// light colours as rows, and the ambient colour (128 is full light), which
// UploadLighting puts into VU1 memory for the lit programs.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class DrawList;
class XmlNode;

class Light {
public:
    virtual ~Light() = default;
    // From the point towards the light, times the intensity.
    virtual Vec4 GetLightVector(const Vec4& point) const = 0;
    virtual Vec4 GetDirection(const Vec4& point) const = 0;
    virtual Vec4 GetColour(const Vec4& point) const = 0;
    virtual std::uint32_t GetShadowColour(const Vec4& point) const = 0;
    virtual bool CastsShadow() const = 0;
};

class DirectionalLight : public Light {
public:
    explicit DirectionalLight(const XmlNode* element);
    Vec4 GetLightVector(const Vec4&) const override;
    Vec4 GetDirection(const Vec4&) const override { return m_Direction; }
    Vec4 GetColour(const Vec4&) const override { return m_Colour; }
    std::uint32_t GetShadowColour(const Vec4&) const override { return m_ShadowColour; }
    bool CastsShadow() const override { return m_CastShadow; }

    Vec4 m_Direction{0.0f, 0.0f, 1.0f, 0.0f};  // towards the light
    Vec4 m_Colour{0.25f, 0.25f, 0.25f, 1.0f};
    std::uint32_t m_ShadowColour = 0x10000000u;
    float m_Intensity = 1.0f;
    bool m_CastShadow = true;
};

class PseudoPointLight : public Light {
public:
    enum : int { kNone = 0, kLinear = 1, kQuadratic = 2 };
    explicit PseudoPointLight(const XmlNode* element);
    Vec4 GetLightVector(const Vec4& point) const override;
    Vec4 GetDirection(const Vec4& point) const override;
    Vec4 GetColour(const Vec4& point) const override;
    std::uint32_t GetShadowColour(const Vec4& point) const override;
    bool CastsShadow() const override { return m_CastShadow; }
    float Attenuation(const Vec4& point) const;

    Vec4 m_Position{0.0f, 4000.0f, 0.0f, 1.0f};
    Vec4 m_Colour{0.25f, 0.25f, 0.25f, 1.0f};
    std::uint32_t m_ShadowColour = 0x10000000u;
    int m_Function = kNone;
    float m_MaxDistanceSquared = 0.0f;
    float m_Intensity = 1.0f;
    bool m_CastShadow = true;
};

// What chooses the main set: the match's resolved time of day and weather
// and the picked stadium's two flags.
struct LightSetChoice {
    bool day = true;
    int weather = 0;  // 0 clear, 1 and 2 overcast and rain, 3 snow
    bool clearDayStadium = false;
    bool cornerFloodlights = false;
    bool everyWeather = false;  // make and register every weather's set
};

class LightSet {
public:
    static constexpr int kMaxLights = 4;
    static constexpr int kNames = 11;
    static const char* const kNamesTable[kNames];

    // A set of a "LIGHT_SET" element; its label is the value of the
    // element's "PLABEL" child (empty when it has none).
    explicit LightSet(const XmlNode& node);
    // A set of the file's defaults: no lights and the default ambient.
    LightSet();
    ~LightSet();
    LightSet(const LightSet&) = delete;
    LightSet& operator=(const LightSet&) = delete;

    const char* GetLabel() const { return m_Label; }
    int LightCount() const { return m_nLights; }

    // Loads the sets of a match from path + file (the choice picks the main
    // set); a name without a variant in the file gives a set of the
    // defaults and a debug line.
    static void LoadLightSets(const char* file, const char* path, const LightSetChoice& choice);
    // The same from a light file's root (null: every set of the defaults).
    static void LoadLightSetsFromRoot(const XmlNode* root, const LightSetChoice& choice);
    static LightSet* GetMainSet() { return ms_pMain; }
    static LightSet* GetTunnelSet() { return ms_pTunnel; }
    static LightSet* GetCrowdSet() { return ms_pCrowd; }
    static LightSet* GetFlashSet(int i) { return i >= 0 && i < 3 ? ms_pFlash[i] : nullptr; }
    static bool IsDay() { return ms_Day; }

    // set may be null: no lights and the default ambient.
    static void ComputeLighting(const LightSet* set, const Vec4& position, Matrix44& vectors, Matrix44& colours,
                                float shadow);
    static void ComputeLightDirections(const LightSet* set, const Vec4& position, Matrix44& out);
    static Vec4 GetAmbient(const LightSet* set, float shadow);

    char m_Label[64] = {};
    Light* m_pLights[kMaxLights] = {};
    int m_nLights = 0;
    Vec4 m_Ambient{0.25f * 128.0f, 0.25f * 128.0f, 0.35f * 128.0f, 128.0f};
    float m_AmbientIntensity = 1.0f;

private:
    static LightSet* ms_pMain;
    static LightSet* ms_pCrowd;
    static LightSet* ms_pTunnel;
    static LightSet* ms_pFlash[3];
    static bool ms_Day;
    friend void DeleteLightSets();
    static int ms_Variant[kNames];
};

// Deletes the match's sets and takes their names out of References.
void DeleteLightSets();
// The children of root whose PLABEL begins with name, in file order, up to
// max of them into out; returns how many there are.
int CountLightSetVariants(const XmlNode* root, const char* name, const XmlNode** out, int max);
// The lighting for the lit programs: the light vectors, colours and ambient
// unpacked to VU1 27-35.
void UploadLighting(const LightSet* set, DrawList& list, const Matrix44& vectors, const Matrix44& colours,
                    float shadow);
