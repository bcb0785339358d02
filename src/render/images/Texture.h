// Texture: a picture the GS samples, registered with TexManager under an id
// and a name. Its image record is shared with its variants (copies with
// other filter settings). Resident textures are placed in video memory once;
// streamed ones are placed in one of two ring-shaped streaming areas when
// they are drawn, and their upload batch is started by the draw list's
// batch marker just before the first draw that needs it.
#pragma once

#include "render/images/VramImage.h"

#include <cstdint>

class BitMap;
class DrawList;
class IPURGBBlockImage;
class RenderTarget;
class DmaStream;
class TextureList;

// One streaming area: current position, start, end + 1 and middle.
struct StreamingArea {
    std::uint32_t m_Current = kVramTop;
    std::uint32_t m_Start = kVramTop;
    std::uint32_t m_EndPlus1 = kVramTop + 1;
    std::uint32_t m_Middle = kVramTop;
    // Room for bytes (whole pages): at the middle rather than across it, at
    // the start rather than past the end. The none address for an area that
    // was given no room or a size larger than half the area.
    std::uint32_t Allocate(std::uint32_t bytes);
    bool Usable() const { return m_Start != 0xFBADFF00u && m_EndPlus1 > m_Start + 1; }
};

// Shared by a texture and its variants.
struct TextureImage {
    ~TextureImage();
    // Joins ".pim" files of one size and format into one image: the first
    // file's header with the height times the file count, its CLUT, then
    // level by level every file's level in list order. False (the image
    // left empty) when a file cannot be read, is unusable or differs from
    // the first.
    static bool LoadPimStrip(const char* const* files, int count, BitMap& image);
    int m_TextureId = -1;
    int m_GroupId = -1;
    int m_UseCount = 1;
    std::uint32_t m_OwnsImage = 0;
    char m_Name[32] = {};
    std::uint16_t m_Width = 0, m_Height = 0;
    std::uint8_t m_TransparencyKind = 1;
    BitMap* m_pImage = nullptr;
    IPURGBBlockImage* m_pIpuImage = nullptr;  // a decoded block image instead
    RenderTarget* m_pRenderTarget = nullptr;  // or a picture the game draws
    std::uint16_t m_WindowX = 0, m_WindowY = 0, m_WindowWidth = 0, m_WindowHeight = 0;
};

class Texture {
public:
    enum StreamingClassification : int { kResident = 0, kStreamed = 1, kStreamedOnce = 2 };
    using TexGroupId = int;

    // Loads a ".pim" file into an image of its own, with mip levels built
    // when the file has none.
    Texture(const char* file, const char* name, StreamingClassification texels, StreamingClassification clut,
            const ShaderTexEnvAttribs* settings, unsigned int mipLevels);
    // A strip: the files' pictures one below the other in one image, shown
    // a frame (one file's picture) at a time.
    Texture(const char* const* files, int count, const char* name, StreamingClassification texels,
            StreamingClassification clut, const ShaderTexEnvAttribs* settings, unsigned int mipLevels);
    // An image that stays the caller's.
    Texture(const char* name, BitMap& image, StreamingClassification texels, StreamingClassification clut,
            const ShaderTexEnvAttribs* settings);
    // An image the texture owns.
    Texture(const char* name, BitMap* image, StreamingClassification texels, StreamingClassification clut,
            const ShaderTexEnvAttribs* settings);
    // A decoded block image (the caller's): it places itself in a streaming
    // area and uploads through its own chains.
    Texture(const char* name, IPURGBBlockImage& image, StreamingClassification texels, StreamingClassification clut,
            const ShaderTexEnvAttribs* settings);
    // A render target (the caller's): it places itself and, the first time
    // it is drawn in a frame, draws its picture.
    Texture(const char* name, RenderTarget& target, StreamingClassification texels, StreamingClassification clut,
            const ShaderTexEnvAttribs* settings);
    // A variant: the same image with other settings.
    Texture(const Texture& other, const ShaderTexEnvAttribs* settings);
    // The same image and registers, streamed through another area.
    Texture(const Texture& other, int streamingArea);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Makes a streamed texture resident and selects it (or, for a texture
    // with nothing to show or no room, the placeholder).
    void Draw(DrawList& list, TextureList* textures, int path = TexEnv::kViaVif1);
    // The same, selecting it in drawing context `context`.
    void DrawWithContext(DrawList& list, TextureList* textures, int path, int context);
    void UploadNow();
    // Makes the texture resident (the placeholder in its place when it
    // cannot be) and unpacks its register writes, a GIF packet, to VU1 data
    // memory at vuAddress for a program to send; bytes appended (0 when
    // neither can be drawn).
    int SelectViaVu1(DrawList& list, TextureList* textures, std::uint32_t vuAddress);
    void SetMipLevels(int count);
    // Takes the texel and CLUT addresses the image holds into the registers
    // (a picture placed by other code); the texture counts as not placed in
    // a streaming area. The argument is for sources that place themselves.
    void RefreshVramAddresses(int sourceArgument = 0);

    // The image has texels to show.
    bool HasPicture() const;
    bool IsPlaced() const;
    BitMap* GetBitMap() const { return m_pImage != nullptr ? m_pImage->m_pImage : nullptr; }
    IPURGBBlockImage* GetIpuImage() const { return m_pImage != nullptr ? m_pImage->m_pIpuImage : nullptr; }
    RenderTarget* GetRenderTarget() const { return m_pImage != nullptr ? m_pImage->m_pRenderTarget : nullptr; }
    const char* GetName() const { return m_pImage != nullptr ? m_pImage->m_Name : ""; }
    int GetId() const { return m_pImage != nullptr ? m_pImage->m_TextureId : -1; }

    // Placement (the texture manager's placing code and the streaming path).
    void UpdateSizes();
    void MarkNotResident();
    // -1 when the area refused the texture; else 1 when it landed in the
    // area's last half without a switch, 0 otherwise.
    int PlaceInStreamingArea();
    // Returns false when the texture could not be made resident.
    bool PrepareForDraw(DrawList& list, TextureList* textures);
    void QueueUpload(DrawList& list, int mode);
    void UploadInline(DrawList& list);
    void AddUploadPackets(DmaStream& stream, bool noLeadingFlush) const;
    void SetPlacement(std::uint32_t texelAddress, std::uint32_t clutAddress);

    std::uint32_t m_NeedsUpload = 1;
    std::uint32_t m_AlwaysUpload = 0;
    VramImage m_Registers;
    std::int16_t m_L = 0, m_K = 0;
    std::uint32_t m_TexelVramBytes = 0;
    std::uint32_t m_TotalVramBytes = 0;
    std::uint32_t m_TexelVramBytesInPages = 0;
    std::uint32_t m_ClutVramBytesInPages = 0;
    std::uint32_t m_ClutMemBytes = 0;
    std::uint32_t m_TexelMemBytes = 0;
    std::uint32_t m_Indexed = 0;
    TextureImage* m_pImage = nullptr;
    int m_TexelClass = kResident;
    int m_ClutClass = kResident;
    int m_StreamingArea = 0;
    std::uint32_t m_PlacementStamp = 0xFBADFF00u;
    bool m_RefusalReported = false;

private:
    void ReportRefusal();
    void BuildFrom(BitMap* image, bool owned, const char* name, const ShaderTexEnvAttribs* settings,
                   int frameHeight = 0);
    void RecordLodParameters();
};

// A placed texture's whole transfer: its colour table, then every level of
// its texels, then the tag that ends the transfer. Nothing for a texture
// without a picture or a place; returns whether packets were written.
bool AddTextureUploadPackets(DmaStream& stream, const Texture& texture);

// Placement in an arena: texels in whole pages (all mip levels when the
// texture has them), CLUTs 256-byte aligned; the none address without room.
std::uint32_t AllocateTexelsInArena(const Texture& texture, VramArena& arena);
std::uint32_t AllocateClutInArena(const Texture& texture, VramArena& arena);
