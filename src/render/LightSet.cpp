/*
 * Turns light definitions in XML into light sets, and a set into the matrices used for lighting.
 * Loading frees the earlier sets, picks the main one by day, weather and stadium, and registers
 * sets by name with References, while static pointers hold the main, crowd, tunnel and flash sets.
 * For drawing, ComputeLighting evaluates a set at one point and UploadLighting puts the result,
 * with the ambient colour, into a draw list. Some sets are reachable by several names or pointers,
 * so DeleteLightSets takes care to free each one once.
 */
#include "render/LightSet.h"

#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "render/frame/DrawList.h"
#include "render/mesh/MeshXml.h"
#include "render/shaders/ShaderXml.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kLightSetReferenceType = 3;

// A zero vector comes back as zero instead of being divided by its length, so a point light
// exactly on the lit point gives no direction.
Vec4 LightNormalise(const Vec4& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? Vec4{v.x / l, v.y / l, v.z / l, 0.0f} : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

const XmlNode* LightKey(const XmlNode* e, const char* name) { return ShaderXml::Child(e, name); }

float LightFloatKey(const XmlNode* e, const char* name, float fallback) {
    return ReadFloatFromXml(LightKey(e, name), fallback);
}

// DIFFUSE_COLOUR with w kept at the default's.
Vec4 ReadLightDiffuse(const XmlNode* e) {
    Vec4 c{0.25f, 0.25f, 0.25f, 1.0f};
    ReadSpacedVector4FromXml(LightKey(e, "DIFFUSE_COLOUR"), c);
    c.w = 1.0f;
    return c;
}

// Packs the first component into the lowest byte and the fourth into the highest: 1, 2, 3, 0x10
// becomes 0x10030201. GetShadowColour depends on that top byte.
std::uint32_t ReadLightShadow(const XmlNode* e) {
    std::uint8_t c[4] = {0, 0, 0, 0x10};
    ReadColourFromXml(LightKey(e, "SHADOW_COLOUR"), c);
    return static_cast<std::uint32_t>(c[0]) | c[1] << 8 | c[2] << 16 | static_cast<std::uint32_t>(c[3]) << 24;
}

bool ReadLightCastShadow(const XmlNode* e) {
    const XmlNode* k = LightKey(e, "CAST_SHADOW");
    return k == nullptr || ShaderXml::Is(k->NodeStringValue(), "On");
}

// The set made for table entry `index` from its current variant; a set of
// the defaults when the file has none.
LightSet* MakeLightSetOfName(const XmlNode* root, int index, int variant) {
    const XmlNode* variants[64];
    const int count = CountLightSetVariants(root, LightSet::kNamesTable[index], variants, 64);
    if (count == 0) {
        kvoPrintf("light sets: no %s in the file\n", LightSet::kNamesTable[index]);
        return new LightSet();
    }
    // The count may exceed the 64 slots filled, so the pick wraps within those: with 70 found,
    // variant 66 picks slot 2.
    const int pick = variant % (count < 64 ? count : 64);
    return new LightSet(*variants[pick]);
}

void RegisterLightSet(LightSet* set, const char* name) { References::AddReference(name, kLightSetReferenceType, set); }

}  // namespace

// The order matters: LoadLightSetsFromRoot picks by position (0 and 1 clear, 2 overcast, 3 snow, 4
// and 5 night, 6 tunnel, 7 crowd, 8 to 10 flashes), and DeleteLightSets also counts on 8 to 10.
const char* const LightSet::kNamesTable[LightSet::kNames] = {
    "LIGHT_SET_DAY_CLEAR_NXNZ", "LIGHT_SET_DAY_CLEAR_PXNZ", "LIGHT_SET_DAY_OVERCAST",  "LIGHT_SET_DAY_SNOW",
    "LIGHT_SET_NIGHT_SURROUND", "LIGHT_SET_NIGHT_CORNERS",  "LIGHT_SET_TUNNEL",        "LIGHT_SET_CROWD_NIGHT",
    "LIGHT_SET_PLAYER_FLASH_0", "LIGHT_SET_PLAYER_FLASH_1", "LIGHT_SET_PLAYER_FLASH_2",
};

LightSet* LightSet::ms_pMain = nullptr;
LightSet* LightSet::ms_pCrowd = nullptr;
LightSet* LightSet::ms_pTunnel = nullptr;
LightSet* LightSet::ms_pFlash[3] = {};
bool LightSet::ms_Day = true;
int LightSet::ms_Variant[LightSet::kNames] = {};

// ------------------------------------------------------------ lights

DirectionalLight::DirectionalLight(const XmlNode* e) {
    Vec4 d{0.0f, 0.0f, -1.0f, 0.0f};
    ReadSpacedVector3FromXml(LightKey(e, "DIRECTION"), d);
    // Turned round so that the stored vector points towards the light, as PseudoPointLight's
    // directions do.
    m_Direction = Vec4{-d.x, -d.y, -d.z, -d.w};
    m_Colour = ReadLightDiffuse(e);
    m_ShadowColour = ReadLightShadow(e);
    m_Intensity = LightFloatKey(e, "INTENSITY", 1.0f);
    m_CastShadow = ReadLightCastShadow(e);
}

// Intensity goes into the vector's length, not into the colour. The point is ignored, since this
// light comes from the same direction everywhere.
Vec4 DirectionalLight::GetLightVector(const Vec4&) const {
    return Vec4{m_Direction.x * m_Intensity, m_Direction.y * m_Intensity, m_Direction.z * m_Intensity, 0.0f};
}

PseudoPointLight::PseudoPointLight(const XmlNode* e) {
    ReadVector3FromXml(LightKey(e, "POSITION"), m_Position);
    m_Colour = ReadLightDiffuse(e);
    m_ShadowColour = ReadLightShadow(e);
    const XmlNode* f = LightKey(e, "ATTEN_FACTOR_FUNC");
    const char* fn = f ? f->NodeStringValue() : nullptr;
    m_Function = ShaderXml::Is(fn, "Linear") ? kLinear : ShaderXml::Is(fn, "Quadratic") ? kQuadratic : kNone;
    const float d = LightFloatKey(e, "ATTEN_MAX_DIST", 0.0f);
    m_MaxDistanceSquared = m_Function == kNone ? 0.0f : d * d;
    m_Intensity = LightFloatKey(e, "INTENSITY", 1.0f);
    m_CastShadow = ReadLightCastShadow(e);
}

float PseudoPointLight::Attenuation(const Vec4& p) const {
    if (m_Function == kNone) return 1.0f;
    const float dx = m_Position.x - p.x, dy = m_Position.y - p.y, dz = m_Position.z - p.z;
    // Both distances are squared: at half the maximum distance ratio is 0.25, so kLinear gives
    // 0.75 and kQuadratic 0.5. Past the maximum the result is held at 0. A maximum of 0 takes
    // ratio 1, which makes the light's colour black.
    const float ratio = m_MaxDistanceSquared > 0.0f ? (dx * dx + dy * dy + dz * dz) / m_MaxDistanceSquared : 1.0f;
    const float a = m_Function == kLinear ? 1.0f - ratio : 1.0f - std::sqrt(ratio);
    return a < 0.0f ? 0.0f : a;
}

Vec4 PseudoPointLight::GetDirection(const Vec4& p) const {
    return LightNormalise(Vec4{m_Position.x - p.x, m_Position.y - p.y, m_Position.z - p.z, 0.0f});
}

Vec4 PseudoPointLight::GetLightVector(const Vec4& p) const {
    const Vec4 d = GetDirection(p);
    return Vec4{d.x * m_Intensity, d.y * m_Intensity, d.z * m_Intensity, 0.0f};
}

Vec4 PseudoPointLight::GetColour(const Vec4& p) const {
    const float a = Attenuation(p);
    return Vec4{m_Colour.x * a, m_Colour.y * a, m_Colour.z * a, m_Colour.w * a};
}

std::uint32_t PseudoPointLight::GetShadowColour(const Vec4& p) const {
    // Only the top byte fades and fractions are dropped: 0x10 at an attenuation of 0.75 becomes
    // 0x0C.
    const auto alpha = static_cast<std::uint32_t>(static_cast<float>(m_ShadowColour >> 24) * Attenuation(p));
    return (m_ShadowColour & 0xFFFFFFu) | (alpha & 0xFF) << 24;
}

// ------------------------------------------------------------ sets

LightSet::LightSet() = default;

LightSet::LightSet(const XmlNode& node) {
    if (const XmlNode* label = node.SelectSingleNode("PLABEL"))
        std::snprintf(m_Label, sizeof m_Label, "%s", label->NodeStringValue());
    Vec4 ambient{0.25f, 0.25f, 0.35f, 1.0f};
    ReadSpacedVector4FromXml(LightKey(&node, "GLOBAL_AMBIENT_LIGHT"), ambient);
    ambient.w = 1.0f;
    m_Ambient = Vec4{ambient.x * 128.0f, ambient.y * 128.0f, ambient.z * 128.0f, ambient.w * 128.0f};
    m_AmbientIntensity = LightFloatKey(&node, "GLOBAL_AMBIENT_INTENSITY", 1.0f);
    // Stops at kMaxLights, leaving later LIGHT elements unread. One of an unknown type takes no
    // slot, so the filled slots stay contiguous for the loops up to m_nLights.
    for (const XmlNode* l = LightKey(&node, "LIGHT"); l != nullptr && m_nLights < kMaxLights;
         l = ShaderXml::NextNamed(l, "LIGHT")) {
        const XmlNode* type = LightKey(l, "TYPE");
        const char* t = type ? type->NodeStringValue() : nullptr;
        if (ShaderXml::Is(t, "Directional"))
            m_pLights[m_nLights++] = new DirectionalLight(l);
        else if (ShaderXml::Is(t, "PseudoPoint"))
            m_pLights[m_nLights++] = new PseudoPointLight(l);
    }
}

LightSet::~LightSet() {
    // The set owns its lights. Every slot is deleted, filled or not, so unused ones have to be
    // null.
    for (Light*& l : m_pLights) {
        delete l;
        l = nullptr;
    }
}

// Matches by prefix, so a name also finds labels that continue after it, which lets one name have
// several variants. Returns the full number found even past max; only the first max are written to
// out.
int CountLightSetVariants(const XmlNode* root, const char* name, const XmlNode** out, int max) {
    int count = 0;
    if (root == nullptr || name == nullptr) return 0;
    const std::size_t n = std::strlen(name);
    for (const XmlNode* c = root->FirstChild(); c != nullptr; c = c->NextSibling()) {
        const XmlNode* label = c->SelectSingleNode("PLABEL");
        const char* text = label ? label->NodeStringValue() : nullptr;
        if (text == nullptr || std::strncmp(text, name, n) != 0) continue;
        if (count < max) out[count] = c;
        ++count;
    }
    return count;
}

void LightSet::LoadLightSets(const char* file, const char* path, const LightSetChoice& choice) {
    const std::string name = std::string(path ? path : "") + (file ? file : "");
    XmlFile xml(name.c_str());
    // Loading goes on with a null root: the old sets are still replaced, and each new one takes
    // the defaults because no variants are found.
    if (xml.RootNode() == nullptr) kvoPrintf("light sets: %s did not load\n", name.c_str());
    LoadLightSetsFromRoot(xml.RootNode(), choice);
}

void LightSet::LoadLightSetsFromRoot(const XmlNode* root, const LightSetChoice& choice) {
    // Has to come first: the static pointers assigned below still own the old sets, which would
    // otherwise be lost.
    DeleteLightSets();
    int index;
    if (choice.day) {
        index = choice.weather == 0 ? (choice.clearDayStadium ? 1 : 0)
                : choice.weather == 1 || choice.weather == 2 ? 2
                : choice.weather == 3 ? 3
                                      : 0;
    } else {
        index = choice.cornerFloodlights ? 5 : 4;
    }
    ms_Day = choice.day;
    const XmlNode* variants[64];
    const int count = CountLightSetVariants(root, kNamesTable[index], variants, 64);
    ms_pMain = MakeLightSetOfName(root, index, ms_Variant[index]);
    // Moves on after the main set is made, and the value outlives DeleteLightSets: with 3
    // variants, successive loads use 0, 1, 2, 0. A set of the same name made below for
    // everyWeather therefore takes the following variant.
    if (count > 0) ms_Variant[index] = (ms_Variant[index] + 1) % count;

    if (choice.everyWeather) {
        const int clear = choice.clearDayStadium ? 1 : 0;
        LightSet* c = MakeLightSetOfName(root, clear, ms_Variant[clear]);
        // One object under two names; DeleteLightSets frees it through ClearLightSet alone.
        RegisterLightSet(c, "ClearLightSet");
        RegisterLightSet(c, "DefaultLightSet");
        RegisterLightSet(MakeLightSetOfName(root, 2, ms_Variant[2]), "OvercastLightSet");
        RegisterLightSet(MakeLightSetOfName(root, 3, ms_Variant[3]), "SnowLightSet");
        const int night = choice.cornerFloodlights ? 5 : 4;
        RegisterLightSet(MakeLightSetOfName(root, night, ms_Variant[night]), "NightLightSet");
    } else {
        RegisterLightSet(ms_pMain, "DefaultLightSet");
    }
    if (ms_Day) {
        RegisterLightSet(ms_pMain, "CrowdLightSet");
        ms_pCrowd = ms_pMain;
    } else {
        ms_pCrowd = MakeLightSetOfName(root, 7, ms_Variant[7]);
        RegisterLightSet(ms_pCrowd, "CrowdLightSet");
    }
    ms_pTunnel = MakeLightSetOfName(root, 6, ms_Variant[6]);
    RegisterLightSet(ms_pTunnel, "TunnelLightSet");
    for (int i = 0; i < 3; ++i) {
        ms_pFlash[i] = MakeLightSetOfName(root, 8 + i, ms_Variant[8 + i]);
        RegisterLightSet(ms_pFlash[i], kNamesTable[8 + i]);
    }
}

// Frees the sets that only References holds, then drops the names, then frees those held by static
// pointers. The first group has to be looked up before its names go. In between, References still
// holds freed sets, so nothing may use one meanwhile.
void DeleteLightSets() {
    static const char* const kNames[] = {"ClearLightSet", "DefaultLightSet", "OvercastLightSet", "SnowLightSet",
                                         "NightLightSet", "CrowdLightSet",   "TunnelLightSet"};
    // The sets made only to be registered are found by their names.
    for (const char* name : {"OvercastLightSet", "SnowLightSet", "NightLightSet"})
        delete static_cast<LightSet*>(References::FindReference(name, kLightSetReferenceType));
    if (auto* clear = static_cast<LightSet*>(References::FindReference("ClearLightSet", kLightSetReferenceType)))
        if (clear != LightSet::GetMainSet()) delete clear;
    for (const char* name : kNames)
        while (References::FindReference(name, kLightSetReferenceType) != nullptr)
            References::RemoveReference(name, kLightSetReferenceType);
    for (int i = 8; i < 11; ++i)
        while (References::FindReference(LightSet::kNamesTable[i], kLightSetReferenceType) != nullptr)
            References::RemoveReference(LightSet::kNamesTable[i], kLightSetReferenceType);
    LightSet* main = LightSet::GetMainSet();
    // By day the crowd pointer equals the main one, and without this test the set would be deleted
    // twice.
    if (LightSet::GetCrowdSet() != main) delete LightSet::GetCrowdSet();
    delete main;
    delete LightSet::GetTunnelSet();
    for (int i = 0; i < 3; ++i) delete LightSet::GetFlashSet(i);
    LightSet::ms_pMain = LightSet::ms_pCrowd = LightSet::ms_pTunnel = nullptr;
    LightSet::ms_pFlash[0] = LightSet::ms_pFlash[1] = LightSet::ms_pFlash[2] = nullptr;
}

void LightSet::ComputeLighting(const LightSet* set, const Vec4& p, Matrix44& vectors, Matrix44& colours,
                               float shadow) {
    Matrix44 rows{};
    std::memset(&colours, 0, sizeof colours);
    // A shadow within 1/128 of 1 counts as none. Otherwise colours are scaled by shadow x 0.7: 0.5
    // gives 0.35 and 0.98 gives 0.686, so brightness steps down at the threshold.
    const bool scaled = std::fabs(shadow - 1.0f) >= 1.0f / 128.0f;
    for (int i = 0; set != nullptr && i < set->m_nLights; ++i) {
        const int r = i < 3 ? i : 3;
        const Vec4 v = set->m_pLights[i]->GetLightVector(p);
        rows.m[r][0] = v.x;
        rows.m[r][1] = v.y;
        rows.m[r][2] = v.z;
        rows.m[r][3] = 0.0f;
        Vec4 c = set->m_pLights[i]->GetColour(p);
        if (scaled) c = Vec4{c.x * shadow * 0.7f, c.y * shadow * 0.7f, c.z * shadow * 0.7f, c.w * shadow * 0.7f};
        colours.m[r][0] = c.x;
        colours.m[r][1] = c.y;
        colours.m[r][2] = c.z;
        colours.m[r][3] = c.w;
    }
    // Transposed so that each light is a column: a row-vector normal times this matrix gives one
    // dot product per light, and those can then weight the rows of colours.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) vectors.m[i][j] = rows.m[j][i];
}

void LightSet::ComputeLightDirections(const LightSet* set, const Vec4& p, Matrix44& out) {
    std::memset(&out, 0, sizeof out);
    for (int i = 0; set != nullptr && i < set->m_nLights; ++i) {
        const Vec4 d = set->m_pLights[i]->GetDirection(p);
        const int r = i < 3 ? i : 3;
        out.m[r][0] = d.x;
        out.m[r][1] = d.y;
        out.m[r][2] = d.z;
        out.m[r][3] = d.w;
    }
}

Vec4 LightSet::GetAmbient(const LightSet* set, float shadow) {
    static const LightSet kDefaults;
    const LightSet& s = set != nullptr ? *set : kDefaults;
    // The same 1/128 test as in ComputeLighting but with 0.95, so shadow dims the ambient less
    // than the lights: at 0.5 the factors are 0.475 and 0.35.
    const float k = std::fabs(shadow - 1.0f) < 1.0f / 128.0f ? s.m_AmbientIntensity
                                                              : s.m_AmbientIntensity * shadow * 0.95f;
    return Vec4{s.m_Ambient.x * k, s.m_Ambient.y * k, s.m_Ambient.z * k, s.m_Ambient.w * k};
}

void UploadLighting(const LightSet* set, DrawList& list, const Matrix44& vectors, const Matrix44& colours,
                    float shadow) {
    const Vec4 ambient = LightSet::GetAmbient(set, shadow);
    // The 9 counts quadwords of 16 bytes and has to match what is appended: 64 + 64 + 16 = 144
    // bytes.
    list.OpenCnt(kVifNop, VifUnpackV4_32(9, Vu1Programs::kAddrLightVectors));
    list.AppendBytes(&vectors, 64);
    list.AppendBytes(&colours, 64);
    list.AppendBytes(&ambient, 16);
    list.CloseTag();
}
