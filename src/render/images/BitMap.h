// BitMap: a picture in main memory in one of the GS's pixel formats, with
// its colour look-up table (CLUT), the alpha values the GS gives it, its
// place in video memory once it has one, and who owns which block. Loaded
// from ".pim" files or decoded BMPs, composed by the people and menu code
// (CLUT and texel variants, overlays, colour tables, mirroring) and given
// mip levels.
//
// 8-bit CLUTs are kept in the order the GS's CSM1 storage mode loads them:
// in every run of 32 entries, entries 8-15 and 16-23 exchange places.
#pragma once

#include <cstdint>
#include <vector>

struct ClutTint;

struct BmpImage;
struct ActColourTable;

// The video-memory none address: not placed, or a placement without room.
constexpr std::uint32_t kVramNone = 0xFBADFF00u;
constexpr std::uint32_t kVramNoneBlock = 0xFBADFFu;

// Sizes by pixel-format code (64 entries each): a pixel in main memory and
// in video memory in 4-bit units, and the CLUT a texel format needs as
// width and height in pixels.
extern const std::uint8_t gMemNibbleSizeArray[64];
extern const std::uint8_t gVramNibbleSizeArray[64];
extern const std::uint8_t gVramClutDimensionsInPixelsArray[64][2];

// The five indexed formats (T8, T4, T8H, T4HL, T4HH).
bool IsIndexedPsm(int psm);
// width x height x nibbles / 2 by the main-memory table (0 for a code
// outside the table).
std::uint32_t MemBytes(std::uint32_t width, std::uint32_t height, int psm);
// The CLUT a texel format needs, in the CLUT format's main-memory size; 0
// for true-colour formats.
std::uint32_t ClutMemBytes(int texelPsm, int clutPsm);

// Reads and writes entries of one pixel format (32, 24 or 16 bits).
class PixelCursor {
public:
    explicit PixelCursor(std::uint8_t* entry) : m_pEntry(entry) {}
    virtual ~PixelCursor() = default;
    virtual void Next() = 0;
    virtual void Prev() = 0;
    virtual bool IsBlack() const = 0;
    virtual void SetRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) = 0;
    std::uint8_t* m_pEntry;
};

struct VramArenaPair;

class BitMap {
public:
    explicit BitMap(bool ownsFileBlock = true);
    ~BitMap();
    BitMap(const BitMap&) = delete;
    BitMap& operator=(const BitMap&) = delete;

    // Loads the named ".pim" file whole and takes the image from it. False
    // (the image empty) when the file cannot be read or its fields do not
    // agree with its size.
    bool InitPim(const char* name);
    // The same on data already in memory, which becomes the file block
    // (freed with the image only when it was constructed to own it). The
    // data is edited in place (CLUTs put into CSM1 order).
    bool InitFromPimData(void* data, std::uint32_t size);
    // Takes the image from an uncompressed BMP; with allocate false it writes
    // into the blocks it has, which must be large enough.
    void InitFromBmp(const BmpImage& bmp, bool allocate);

    void AllocateTextureData();
    void DeallocateTextureData();
    void FreeDeepData();
    void SetTexelInfo(unsigned char* texels, bool owned);
    void SetClutInfo(unsigned int* clut, bool owned);
    void TexelInfoOverwrite(const unsigned char* from);
    void ClutInfoOverwrite(const unsigned char* from);

    // Between plain index order and CSM1 order (T8 and T8H only).
    void CorrectIdtex8Csm1Cluts();
    void CopyHeader(const BitMap& other);
    void MakeClutVariant(const BitMap* other);
    void MakeTexelVariant(const BitMap& other);
    void BuildMipMaps(int levels);
    void ClearTexels();
    // 1 when done; 0 for another mode, a format other than T8 or T4, or a
    // T4 image of odd width.
    int MirrorHalf(int mode);
    int SetClutFromAct(const ActColourTable& table);
    int OverlayClutFromAct(const ActColourTable& table);
    int Overlay(BitMap& other, bool merge);
    int MergeCluts(const BitMap& other);
    void OverlayIndexed(const BitMap& other);
    void OverlayTrueColour(const BitMap& other);

    // Places the CLUT in the pair's CLUT arena (256-byte aligned, its size
    // from the image's formats) and keeps the address, or the none address
    // when the arena has no room.
    void AllocateClutVram(const VramArenaPair& arenas);

    bool HasClut() const { return m_pClut != nullptr && IsIndexedPsm(m_PixelFormat); }
    // Tints the CLUT for the weather, always from the colours it had before
    // the first tint (a CLUT rewritten since the last tint is taken as the
    // new untinted one).
    void TintClut(const ClutTint& tint);
    int ClutEntries() const;
    // Bytes of the base level and its mip levels.
    std::uint32_t TexelBlockBytes() const;

    std::uint16_t m_Width = 0;
    std::uint16_t m_Height = 0;
    std::uint8_t m_AlphaFlags = 2;
    std::uint8_t m_Alpha0 = 128;
    std::uint8_t m_Alpha1 = 28;
    std::uint8_t m_TransparencyKind = 1;
    std::uint32_t m_TexelVramAddress = kVramNone;
    std::uint32_t m_ClutVramAddress = kVramNone;
    std::uint8_t m_PixelFormat = 0;
    std::uint8_t m_ClutFormat = 0;
    std::uint8_t m_MipLevels = 0;
    bool m_ClutVariant = false;
    bool m_TexelVariant = false;
    std::uint32_t m_ClutSize = 0;
    std::uint32_t m_TexelSize = 0;
    std::uint32_t m_ColourCount = 0;
    std::uint32_t m_OwnsTexels = 1;
    std::uint32_t m_OwnsClut = 1;
    std::uint8_t* m_pTexels = nullptr;
    std::uint8_t* m_pClut = nullptr;
    void* m_pFileBlock = nullptr;
    bool m_OwnsFileBlock;
    std::vector<std::uint8_t> m_UntintedClut;
    std::vector<std::uint8_t> m_TintedClut;

private:
    void ComputeSizes();
    void PermuteClut(std::uint8_t* clut) const;
};
