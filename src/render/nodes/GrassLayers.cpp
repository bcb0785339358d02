#include "render/nodes/GrassLayers.h"

#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

GrassSettings gGrassSettings;
bool gGrassConfigRead = false;
bool gGrassSuspended = true;

namespace {

enum GrassValueType { kGrassBool, kGrassFloat, kGrassInt, kGrassByte, kGrassColour };

struct GrassKey {
    const char* name;
    GrassValueType type;
    void* value;
};

const XmlNode* GrassChild(const XmlNode* node, const char* name) {
    for (const XmlNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling())
        if (c->NodeName() != nullptr && std::strcmp(c->NodeName(), name) == 0) return c;
    return nullptr;
}

long GrassInteger(const XmlNode* node, long fallback) {
    const char* text = node->NodeStringValue();
    if (text == nullptr) return node->NodeIntValue();
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return end != text ? v : fallback;
}

std::uint8_t GrassByte(long v) { return static_cast<std::uint8_t>(v & 0xFF); }

}  // namespace

void ReadGrassConfig(const XmlNode* root) {
    if (root == nullptr) return;
    GrassSettings& s = gGrassSettings;
    float mipmapK = float(s.m_MipmapK16) / 16.0f;
    const GrassKey keys[] = {
        {"DebugDisableLayeredGrass", kGrassBool, &s.m_DebugDisableLayeredGrass},
        {"GrassAlpha", kGrassByte, &s.m_GrassAlpha},
        {"NumLayers", kGrassInt, &s.m_NumLayers},
        {"MipmapL", kGrassByte, &s.m_MipmapL},
        {"MipmapK", kGrassFloat, &mipmapK},
        {"XOffsetPerLayer", kGrassFloat, &s.m_XOffsetPerLayer},
        {"YOffsetPerLayer", kGrassFloat, &s.m_YOffsetPerLayer},
        {"ZOffsetPerLayer", kGrassFloat, &s.m_ZOffsetPerLayer},
        {"Colour", kGrassColour, s.m_Colour},
        {"UseBaseMeshColours", kGrassBool, &s.m_UseBaseMeshColours},
        {"PitchWidthScale", kGrassFloat, &s.m_PitchWidthScale},
        {"PitchHeightScale", kGrassFloat, &s.m_PitchHeightScale},
    };
    for (const XmlNode* child = root->FirstChild(); child != nullptr; child = child->NextSibling()) {
        const char* name = child->NodeName();
        if (name == nullptr) continue;
        for (const GrassKey& k : keys) {
            if (std::strcmp(name, k.name) != 0) continue;
            switch (k.type) {
            case kGrassBool: {
                const char* text = child->NodeStringValue();
                if (text != nullptr && strcasecmp(text, "true") == 0) *static_cast<bool*>(k.value) = true;
                if (text != nullptr && strcasecmp(text, "false") == 0) *static_cast<bool*>(k.value) = false;
                break;
            }
            case kGrassFloat: *static_cast<float*>(k.value) = child->NodeFloatValue(); break;
            case kGrassInt:
                *static_cast<std::int32_t*>(k.value) =
                    static_cast<std::int32_t>(GrassInteger(child, *static_cast<std::int32_t*>(k.value)));
                break;
            case kGrassByte:
                *static_cast<std::uint8_t*>(k.value) = GrassByte(GrassInteger(child, *static_cast<std::uint8_t*>(k.value)));
                break;
            case kGrassColour: {
                auto* c = static_cast<std::uint8_t*>(k.value);
                const char* parts[3] = {"red", "green", "blue"};
                for (int i = 0; i < 3; ++i)
                    if (const XmlNode* p = GrassChild(child, parts[i])) c[i] = GrassByte(GrassInteger(p, c[i]));
                c[3] = 128;
                break;
            }
            }
            break;
        }
    }
    // A file's values the layers cannot use are brought into range.
    if (!(mipmapK > -128.0f && mipmapK < 128.0f)) mipmapK = -9.5f;
    s.m_MipmapK16 = static_cast<std::int32_t>(mipmapK * 16.0f);
    if (s.m_NumLayers < 0 || s.m_NumLayers > kMaxGrassLayers) {
        kvoPrintf("grass: %d layers asked for, %d drawn\n", s.m_NumLayers, std::clamp(s.m_NumLayers, 0, kMaxGrassLayers));
        s.m_NumLayers = std::clamp(s.m_NumLayers, 0, kMaxGrassLayers);
    }
    for (float* scale : {&s.m_PitchWidthScale, &s.m_PitchHeightScale})
        if (!(*scale > 0.0f) || *scale > 1.0e6f) *scale = scale == &s.m_PitchWidthScale ? 70.0f : 60.0f;
}

bool LoadGrassConfig(const char* path) {
    XmlFile file(path);
    if (file.RootNode() == nullptr) {
        kvoPrintf("grass: %s did not load; the default settings stand\n", path);
        return false;
    }
    ReadGrassConfig(file.RootNode());
    gGrassConfigRead = true;
    return true;
}
