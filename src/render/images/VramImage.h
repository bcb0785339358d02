// Video memory for pictures: the arenas that hand out room from a moving
// position, the arrangement of one picture's mip levels, CLUT and extra
// buffer within its pages (VramLayout), and VramImage, the register packet
// (TEX0, TEX1, MIPTBP1, MIPTBP2, TEXA) that selects a picture for drawing.
// Positions are byte addresses in the GS's 4 MiB; TBP and CBP fields hold
// block numbers (address / 256).
#pragma once

#include <cstdint>
#include <vector>

class BitMap;
class DmaStream;

// Filter and texture-function settings: TEX1 bits (LCM 0, MMAG 5, MMIN 6-8,
// L 19-20, K 32-43) and TEX0 bits (TCC 34, TFX 35-36).
struct ShaderTexEnvAttribs {
    std::uint64_t m_Tex1 = 0xFFFFFF5000000120ull;
    std::uint64_t m_Tex0 = 0x0000000400000000ull;
};
constexpr std::uint64_t kTex1EnvMask = 1ull | 1ull << 5 | 7ull << 6 | 3ull << 19 | 0xFFFull << 32;
constexpr std::uint64_t kTex0EnvMask = 1ull << 34 | 3ull << 35;

namespace TexEnv {
// How a selection reaches the GS: 0 through VIF1 (FLUSH, DIRECT), 1 as a
// raw GS packet.
enum GsTransferPath : int { kViaVif1 = 0, kRawGs = 1 };
}  // namespace TexEnv

// An arena: next free byte, start, limit (end + 1) and the mark a layout
// change rewinds to.
struct VramArena {
    std::uint32_t m_Next = 0x400000;
    std::uint32_t m_Start = 0x400000;
    std::uint32_t m_Limit = 0x400001;
    std::uint32_t m_Mark = 0x400000;
};
struct VramArenaPair {
    VramArena* m_pTexels;
    VramArena* m_pCluts;
};
extern VramArena gTextureArena;
extern VramArena gClutArena;
extern VramArena gHFormatArena;
extern VramArenaPair gMainArenaPair;  // {texture arena, CLUT arena}
extern VramArenaPair gHArenaPair;     // {H-format arena, CLUT arena}

// The CLUT arena: the top 64 KiB of video memory.
constexpr std::uint32_t kClutArenaStart = 0x3F0000;
constexpr std::uint32_t kVramTop = 0x400000;

// Room in an arena: start aligned to `alignment`, next moves past the room
// even when it does not fit; the none address when the limit is below the
// end.
std::uint32_t AllocateInArena(VramArena& arena, std::uint32_t bytes, std::uint32_t alignment);
// Video-memory bytes of the CLUT a texel format uses, in the CLUT format;
// 0 for true-colour formats.
std::uint32_t ClutVramBytes(int texelPsm, int clutPsm);

// Layout of one picture within its own pages (offsets from its first byte).
class VramLayout {
public:
    struct Level {
        std::uint32_t m_GroupBase = 0;
        std::uint8_t m_Tbw = 0;
        std::uint32_t m_Address = 0;
        std::uint16_t m_X = 0, m_Y = 0;
    };
    VramLayout() = default;
    VramLayout(int width, int height, int psm, int mipLevels, int clutPsm, int extraPsm = 0xFF);
    void Compute(int width, int height, int psm, int mipLevels, int clutPsm, int extraPsm);

    std::uint16_t m_PageCount = 0;
    std::vector<Level> m_Levels;
    std::uint32_t m_ClutOffset = 0;
    std::uint32_t m_ExtraOffset = 0;
};

class VramImage {
public:
    VramImage() = default;
    // A picture already in video memory; TA0 0x80 for PSMCT24 else 0, AEM
    // 0, TA1 0x80, default settings.
    VramImage(int width, int height, std::uint32_t texelAddress, int psm, std::uint32_t clutAddress, int clutPsm,
              int context);
    VramImage(int width, int height, std::uint32_t texelAddress, int psm, std::uint32_t clutAddress, int clutPsm,
              int context, int ta0, int ta1, int aem);
    // From an image, with its alpha bytes; its VRAM addresses as the blocks.
    // A height other than 0 lays out that many rows (one frame of a strip).
    VramImage(const BitMap& image, const ShaderTexEnvAttribs* settings, int context, int height = 0);

    void BuildRegisters(int width, int height, int mipLevels, int psm, int clutPsm, int ta0, int aem, int ta1,
                        const ShaderTexEnvAttribs* settings);
    void SetTexelAddress(std::uint32_t byteAddress);
    // CLUT block and TEX0.CBP (block 0 in CBP for the none block).
    void SetClutAddress(std::uint32_t byteAddress);
    void ApplyTexEnv(const ShaderTexEnvAttribs* settings);
    // Quadwords written (1 for an unknown path, nothing written).
    int Select(DmaStream& stream, int path) const { return Select(stream, path, m_Context); }
    // The same with the registers of drawing context `context` (1 the
    // second, any other value the first).
    int Select(DmaStream& stream, int path, int context) const;
    int SelectViaVu1(DmaStream& stream, std::uint32_t vu1Address, bool endOfPacket) const;

    std::uint64_t Tex0() const { return m_Tex0 >= 0 ? m_Packet[m_Tex0][0] : 0; }
    std::uint64_t Tex1() const { return m_Tex1 >= 0 ? m_Packet[m_Tex1][0] : 0; }
    void SetTex1(std::uint64_t v) {
        if (m_Tex1 >= 0) m_Packet[m_Tex1][0] = v;
    }
    int Nloop() const { return static_cast<int>(m_Packet[0][0] & 0x7FFF); }
    int MipLevels() const { return static_cast<int>(Tex1() >> 2 & 7); }
    int Psm() const { return static_cast<int>(Tex0() >> 20 & 0x3F); }
    int ClutPsm() const { return static_cast<int>(Tex0() >> 51 & 0xF); }

    // Packet quadword indices of the registers (-1: not in the packet).
    int m_Tex1 = -1, m_Tex0 = -1, m_Miptbp1 = -1, m_Miptbp2 = -1, m_Texa = -1;
    std::uint64_t m_Packet[6][2] = {};
    VramLayout m_Layout;
    std::uint32_t m_TexelBlock = kNoneBlock;
    std::uint32_t m_ClutBlock = kNoneBlock;
    int m_Context = 0;

    static constexpr std::uint32_t kNoneBlock = 0xFBADFFu;

private:
    void Construct(int width, int height, std::uint32_t texelAddress, int psm, std::uint32_t clutAddress,
                   int clutPsm, int context, int mipLevels, int ta0, int aem, int ta1,
                   const ShaderTexEnvAttribs* settings);
    void WriteMipTbp();
};
