// DmaStream: the writer of DMA chains in main memory, with the conventions
// every drawing routine follows for DMA tags, VIF codes and GIF tags; the
// joining of chains; the texture-upload packets; the DMA sends and waits;
// the start-up reset of the DMA channels and vector units.
//
// Every write is bounds-checked and room for the closing END tag is always
// kept: a stream that runs out stops writing, and closing it as a chain
// gives an empty chain, so the whole pass is dropped rather than sent cut
// short (or written past its heap half).
#pragma once

#include <cstddef>
#include <cstdint>

// DMA tag ids the drawing routines use by name.
constexpr int kDmaTagCall = 5;
constexpr int kDmaTagRet = 6;

// VIF codes as the program writes them.
constexpr std::uint32_t kVifNop = 0x00000000;
constexpr std::uint32_t kVifStcycl11 = 0x01000101;
constexpr std::uint32_t kVifOffset241 = 0x020000F1;
constexpr std::uint32_t kVifBase50 = 0x03000032;
constexpr std::uint32_t kVifMskpath3Off = 0x05000000;
constexpr std::uint32_t kVifFlush = 0x11000000;
constexpr std::uint32_t kVifFlushA = 0x13001234;
constexpr std::uint32_t kVifMscal = 0x14000000;
constexpr std::uint32_t kVifDirect = 0x50000000;
constexpr std::uint32_t kVifDirectHl = 0x51000000;
constexpr std::uint32_t kVifMpg = 0x4A000000;
constexpr std::uint32_t kVifUnpackS32 = 0x60000000;
constexpr std::uint32_t VifUnpackV4_32(std::uint32_t num, std::uint32_t vuAddress) {
    return 0x6C000000u | (num & 0xFF) << 16 | (vuAddress & 0x3FF);
}

// DMA tag ids.
enum : int { kDmaCnt = 1, kDmaNext = 2, kDmaRef = 3, kDmaEnd = 7 };

// A GIF tag's low 64 bits: NLOOP, EOP, FLG (0 PACKED, 1 REGLIST, 2 IMAGE), NREG.
constexpr std::uint64_t GifTagLow(std::uint32_t nloop, bool eop, int flg, int nreg) {
    return (nloop & 0x7FFF) | (eop ? 1ull << 15 : 0) | (static_cast<std::uint64_t>(flg & 3) << 58) |
           (static_cast<std::uint64_t>(nreg & 15) << 60);
}
constexpr std::uint64_t kGifRegsAd = 0xE;

// The DMA address of a pointer (arena offset, or the scratchpad mark).
std::uint32_t DmaAddressOf(const void* p);

using DmaCloseCallback = void (*)(std::uint32_t bytes);

class DmaStream {
public:
    // Opens the stream on [start, start + bytes).
    void Open(std::uint8_t* start, std::uint32_t bytes, DmaCloseCallback close);
    // Opens on the rest of the current half of the draw or the upload heap.
    void OpenOnDrawHeap();
    void OpenOnUploadHeap();
    bool IsOpen() const { return m_pStart != nullptr; }
    bool Overflowed() const { return m_Overflowed; }

    // Room for n more bytes with the END tag still fitting after them; a
    // write that does not fit marks the stream overflowed and is dropped.
    std::uint8_t* Reserve(std::size_t bytes);
    void AppendQuadword(std::uint64_t low, std::uint64_t high);
    void AppendWords(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    void AppendAd(int reg, std::uint64_t value) { AppendQuadword(value, static_cast<std::uint64_t>(reg)); }
    void AppendGifTag(std::uint32_t nloop, bool eop, int flg, int nreg, std::uint64_t regs) {
        AppendQuadword(GifTagLow(nloop, eop, flg, nreg), regs);
    }
    void AppendWord(std::uint32_t word);
    void AppendBytes(const void* data, std::uint32_t bytes);
    void PadTo16();
    void PadToLastWord();
    void AlignTo64();

    // Filling a tag: a CNT tag with two VIF codes, whose QWC is set when it
    // closes. A DIRECT (or DIRECTHL) opened inside it takes the tag's upper
    // VIF word and gets its quadword count at CloseDirect.
    void OpenCnt(std::uint32_t vif0, std::uint32_t vif1);
    void OpenDirect(bool hl = false);
    void CloseDirect();
    void CloseTag();
    // A whole tag (REF, NEXT, ...) as given.
    void AppendTag(int id, std::uint32_t qwc, std::uint32_t address, std::uint32_t vif0, std::uint32_t vif1);

    // Closing. Close hands (write - start) rounded down to 16 to the call-back.
    void Close();
    std::uint32_t CloseAsDmaAddress();
    // Appends an END tag whose ADDR is the stream's start and returns it:
    // the chain handle. An overflowed stream yields an empty chain (its END
    // tag at the start, pointing at itself).
    std::uint8_t* CloseAsDmaList();
    std::uint32_t CloseWithEndTag();

    std::uint32_t BytesUsed() const { return static_cast<std::uint32_t>(m_pWrite - m_pStart); }

    std::uint8_t* m_pStart = nullptr;
    std::uint8_t* m_pWrite = nullptr;
    std::uint8_t* m_pEnd = nullptr;
    std::uint8_t* m_pOpenTag = nullptr;
    std::uint8_t* m_pOpenDirect = nullptr;  // the VIF word whose count is pending
    DmaCloseCallback m_Close = nullptr;
    std::uint32_t m_UploadCount = 0;
    std::uint32_t m_FlushCount = 0;
    std::uint32_t m_ByteCount = 0;
    bool m_Overflowed = false;

protected:
    std::uint8_t* WriteEndTag();
};

// Passes dropped because their stream ran out, since the last take; the
// frame sender reports and clears it.
extern std::uint32_t gDroppedPasses;

// Chain handles: pointers to END tags whose ADDR is the chain's start.
// Joining makes A's END a NEXT to B's start and B's END point at A's start;
// the result is B. A null side yields the other.
std::uint8_t* JoinDmaChains(std::uint8_t* a, std::uint8_t* b);
std::uint32_t DmaChainStart(const std::uint8_t* handle);

// Host-to-local image transfers, level by level, the texels sent by REF
// from where they lie in chunks of at most 0x7FFF quadwords. The buffer
// width (64-pixel units) is the one the picture is sampled with; 0 takes it
// from the width (whole 128-pixel pages for the 8- and 4-bit formats).
void AddImageUpload(DmaStream& stream, const void* data, std::uint32_t bytes, std::uint32_t width,
                    std::uint32_t height, std::uint32_t vramByteAddress, int psm, int extraLevels, bool final,
                    std::uint32_t bufferWidth = 0);

// DMA sends and waits (the stand-in draws everything before a send returns).
void SendChainOnVif1(std::uint32_t address);
void SendNormalOnVif1(std::uint32_t address, std::uint32_t qwc);
void SendChainOnGif(std::uint32_t address);
void SendNormalOnGif(std::uint32_t address, std::uint32_t qwc);
void SendChainOnVif0(std::uint32_t address);
void KickGifChain(std::uint32_t address, int wait);
void WaitForGraphicsDma();
// 0: spins until idle and returns 0; otherwise a mask of what is busy
// (1 channel 1, 2 channel 2, 4 VIF1, 8 VU1, 16 a GIF path).
int WaitForGraphicsUnits(int query);
void WaitForVif1();

struct DmaChannels {
    int m_Handles[10] = {};
    std::uint32_t m_Control[10] = {};
    int m_Initialised = 0;
};
extern DmaChannels gDmaChannels;
// Start-up: resets the VIF units, the vector units and the DMA controller,
// then the graphics path (VIF1 given its default codes, the GIF reset).
void ResetGraphicsDevices(DmaChannels& channels);
void ResetVifUnits();
