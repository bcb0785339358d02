// RenderTarget: a named off-screen picture the game draws into and then
// samples as a texture (menu player views, advertising boards, scoreboard
// pieces, flat kit pictures). It owns a colour buffer (and optionally a Z
// buffer) with a render layer over it, an image slot that selects it as a
// texture, and optionally a chain of mip levels it renders itself from
// level 0 after each drawing. The texture code places it in video memory
// and asks it for its draw packets the first time it is used in a frame.
#pragma once

#include "render/frame/RenderLayer.h"
#include "render/frame/View.h"
#include "render/images/VramImage.h"

#include <cstdint>

class DrawList;
class DmaStream;
class TextureList;
class XmlNode;
struct StreamingArea;

class RenderTarget {
public:
    // Appends the picture's own drawing to the list, between the target's
    // drawing environment and the flush that ends it.
    using DrawCallback = void (*)(void* user, RenderTarget& target, DrawList& list, TextureList* textures);

    static constexpr int kMinSize = 8, kMaxSize = 1024;

    RenderTarget(const char* name, unsigned int height, unsigned int width, int pixelFormat, int mipLevels,
                 bool useZ);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // From a RENDERED_TEXTURE element. Null (and a debug line) when NAME,
    // WIDTH, HEIGHT or PIXEL_FORMAT is missing or a size is outside 8..1024;
    // more mip levels than the size allows are cut to those that fit.
    static RenderTarget* CreateFromXml(const XmlNode* node);

    // Registers the picture as the texture "<name>.pim": streamed, or
    // resident when it is larger than half a streaming area.
    void RegisterTexture();
    void SetLayerEnabled(int flag);
    void SetClearColour(int r, int g, int b, int a);
    void SetFrameMask(std::uint32_t mask);
    void SetDrawCallback(DrawCallback callback, void* user) {
        m_pDrawCallback = callback;
        m_pDrawUser = user;
    }

    // Placement (the texture code's), each followed by the address updates.
    void PlaceInArena(VramArena& arena);
    void PlaceInStreamingArea(StreamingArea& area, std::uint32_t pages);
    void ForgetPlacement();
    void UpdateBufferAddresses();
    void UpdateMipLevelAddresses();

    // Nothing to upload: with the flag an empty GIF packet.
    void AddUploadPackets(DmaStream& stream, int flag) const;
    // The drawing into the target, its mip levels, a flush and the drawing
    // environment of the layer to resume.
    void AddDrawPackets(DrawList& list, TextureList* textures);
    // AddDrawPackets once per frame: the first call of a frame writes them.
    void AddDrawPacketsOncePerFrame(DrawList& list, TextureList* textures);
    void BeginDraw(DrawList& list, TextureList* textures, int clear);
    void DrawMipLevels(DrawList& list, int flag);
    // Builds the level buffers, layers and the mip-chain slot; returns the
    // number of levels built plus one (1 without mip levels).
    int BuildMipLevels(int flag);
    // The layer AddDrawPackets resumes: the target's own, else the current
    // camera's, else the View's main layer.
    RenderLayer* LayerToResume() const;

    bool IsPlaced() const { return m_TexelAddress != kNone; }
    std::uint64_t ZbufValue() const { return m_Buffer.GetZbufValue(); }

    static constexpr std::uint32_t kNone = 0xFBADFF00u;

    char m_Name[32] = {};
    std::uint32_t m_ByteSize = 0;
    unsigned int m_Height = 0, m_Width = 0;
    std::uint8_t m_PixelFormat = 0;
    int m_MipLevels = 0;
    std::uint32_t m_Placement[2] = {};
    RenderLayer* m_pResumeLayer = nullptr;
    VramImage m_Image;
    VramImage* m_pMipChain = nullptr;
    VramBuffer* m_pLevelBuffers = nullptr;
    RenderLayer** m_pLevelLayers = nullptr;
    VramBuffer m_Buffer;
    RenderLayer* m_pLayer = nullptr;
    std::uint32_t m_ClutAddress = kNone;
    std::uint32_t m_TexelAddress = kNone;
    bool m_UseZ = false;
    std::uint8_t m_ZFormat = 48;
    int m_TextureId = -1;
    DrawCallback m_pDrawCallback = nullptr;
    void* m_pDrawUser = nullptr;
    static constexpr std::uint32_t kNotDrawn = 0xFFFFFFFFu;
    // View frame of the last draw packets (kNotDrawn since placed anew).
    std::uint32_t m_DrawnFrame = kNotDrawn;

private:
    RenderTarget(const char* name);
    void Build(unsigned int height, unsigned int width, int pixelFormat, int mipLevels, bool useZ);
    void FreeMipLevels();
};

// The render layer of the current camera (set by the match's camera task;
// null or returning null when there is none).
extern RenderLayer* (*gCurrentCameraLayer)();

// Mip levels a width x height picture can have below level 0 (down to
// 8 x 8 pixels).
int MaxRenderTargetMipLevels(unsigned int width, unsigned int height);
