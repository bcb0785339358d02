// The layered pitch grass: its settings (read from "resources/grassconfig.xml"
// while the stadium is built) and the flag that holds the layers back
// outside cutscenes.
#pragma once

#include <cstdint>

class Camera;
class DrawList;
class TextureList;
class XmlNode;
struct DrawContext;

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

// The grass node's prebuilt chain: every batch of its mesh blocks in the
// layers program's layout (platform/vu/programs/Vu1Programs.h), called once
// a frame. Owned: freed by FreeGrassLayersChain.
struct GrassLayersChain {
    std::uint8_t* m_pChain = nullptr;
    std::uint32_t m_Bytes = 0;
    int m_Batches = 0;    // the layers program's batches
    int m_Vertices = 0;   // the vertices they carry (split strips repeat two)
};

// Builds the chain from `blockCount` mesh blocks lying one after another in
// [packets, packets + bytes) (VIF UNPACK records: a block's streams until
// its first stream's command comes again). The walk stops at the data's end,
// at a record that does not fit it and at an unpack format of no size.
// Strips are split into batches of at most the program's batch size and a
// pattern span that its coordinates hold, the pattern carried on across the
// split. False (and no chain) when no block gives a batch or without the
// shader "GrassLayersShader".
bool BuildGrassLayersChain(GrassLayersChain& out, const std::uint8_t* packets, std::uint32_t bytes, int blockCount);
void FreeGrassLayersChain(GrassLayersChain& chain);

// The grass node's draw of a frame: nothing while the layers are disabled
// or suspended, or without the chain; else the layer constants, the
// program's start, the transform (the context's world, else the list's
// default), the pass's state and texture, the CALL of the chain and the
// state restored. True when it drew.
bool DrawGrassLayers(const GrassLayersChain& chain, DrawList& list, const Camera& camera, TextureList* textures,
                     const DrawContext* context);
