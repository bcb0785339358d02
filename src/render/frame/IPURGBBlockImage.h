// A decoded picture kept as 16 x 16 macroblocks in decode order (row by
// row), with its upload chains: a header chain (the transfer's buffer and
// size, a call to the macroblock chain, a closing packet) and one entry per
// macroblock placing it at its spot. It places itself in video memory.
#pragma once

#include <cstdint>

class DmaStream;
struct VramArena;
struct StreamingArea;

class IPURGBBlockImage {
public:
    // format 0 (32-bit), 2 (16-bit) or 20 (4-bit indices); data is the
    // caller's when given, else allocated and owned.
    IPURGBBlockImage(unsigned int width, unsigned int height, unsigned int pixelFormat, unsigned char* data);
    ~IPURGBBlockImage();
    IPURGBBlockImage(const IPURGBBlockImage&) = delete;
    IPURGBBlockImage& operator=(const IPURGBBlockImage&) = delete;

    void PlaceInArena(VramArena& arena);
    void PlaceWithClut(VramArena& texels, VramArena& cluts);
    void PlaceWithClutAddress(VramArena& texels, std::uint32_t clutAddress);
    void PlaceInStreamingArea(StreamingArea& area, std::uint32_t pages);
    void ForgetPlacement();
    // Placed by other code at these addresses.
    void SetPlacement(std::uint32_t texelAddress, std::uint32_t clutAddress);
    // The upload into a stream of transfers: the header chain's call of the
    // macroblock chain and its closing packet.
    void AddUploadPackets(DmaStream& stream) const;

    // Video memory bytes the picture takes, in whole pages of its format.
    std::uint32_t VramBytes() const;
    unsigned int Width() const { return m_Columns * 16; }
    unsigned int Height() const { return m_Rows * 16; }
    // The header chain's DMA address (it calls the macroblock chain).
    std::uint32_t UploadChainAddress() const;

    std::uint32_t m_Decoded = 0;
    std::uint32_t m_OwnsData = 0;
    unsigned char* m_pData = nullptr;
    std::uint32_t m_PixelFormat = 0;
    std::uint32_t m_Columns = 0, m_Rows = 0;
    std::uint32_t m_BytesPerMacroblock = 0;
    alignas(16) unsigned char m_ColourTable[32] = {};
    std::uint32_t m_ClutAddress = 0xFBADFF00u;
    std::uint32_t m_TexelAddress = 0xFBADFF00u;
    std::uint64_t* m_pHeaderChain = nullptr;
    std::uint32_t m_HeaderQwc = 7;
    std::uint64_t* m_pMacroblockChain = nullptr;
    std::uint32_t m_MacroblockQwc = 0;

private:
    void BuildHeaderChain();
    void BuildMacroblockChain(unsigned int originX, unsigned int originY);
};

std::uint32_t IpuBytesPerMacroblock(std::uint32_t pixelFormat);

// Quadwords of one 16 x 16 macroblock in a GS pixel format.
std::uint32_t IpuMacroblockQuadwords(std::uint32_t pixelFormat);
// Sends decoded macroblocks (decode order, row by row) straight into video
// memory at a byte address, each to its place in a buffer columns x 16
// pixels wide: one transfer per macroblock, its pixels referenced where
// they lie. Returns the chain's DMA address (0 when nothing was sent).
std::uint32_t BuildBlockImageUploadChain(const unsigned char* data, std::uint32_t vramAddress, std::uint32_t columns,
                                         std::uint32_t rows, std::uint32_t pixelFormat);
