// The layered pitch grass: its settings (read from "resources/grassconfig.xml"
// while the stadium is built) and the flag that holds the layers back
// outside cutscenes.
#pragma once

#include <cstdint>

class XmlNode;

struct GrassSettings {
    bool m_DebugDisableLayeredGrass = false;
    std::uint8_t m_GrassAlpha = 20;
    std::int32_t m_NumLayers = 4;
    std::uint8_t m_MipmapL = 0;
    std::int32_t m_MipmapK16 = -152;  // K x 16
    float m_XOffsetPerLayer = 0.0f, m_YOffsetPerLayer = 0.3f, m_ZOffsetPerLayer = 0.0f;
    std::uint8_t m_Colour[4] = {198, 198, 198, 128};
    bool m_UseBaseMeshColours = false;
    float m_PitchWidthScale = 70.0f, m_PitchHeightScale = 60.0f;
    float m_PatternX0 = 0.0f, m_PatternZ0 = 0.0f;
};
extern GrassSettings gGrassSettings;
// Set once a configuration file was read.
extern bool gGrassConfigRead;
// Set while no cutscene plays: the layers are drawn only in cutscenes.
extern bool gGrassSuspended;

// The most shells a configuration may ask for: each one repeats the strips
// in vector-unit memory.
constexpr int kMaxGrassLayers = 8;

// Reads the settings when the file exists; keys not in the file keep their
// values. False when the file is missing or unreadable.
bool LoadGrassConfig(const char* path);
// The same from a configuration's root element.
void ReadGrassConfig(const XmlNode* root);
