// RenderLayer: a rectangle of a target buffer with its drawing
// environment prebuilt as packets. Whoever draws into the layer hands it
// chains during the frame; the View joins every layer's environment and
// chains into the frame's chain.
#pragma once

#include <cstdint>

class DrawList;
class VramBuffer;

class RenderLayer {
public:
    RenderLayer(VramBuffer& target, int x, int y, int width, int height);
    explicit RenderLayer(VramBuffer& target);
    virtual ~RenderLayer() = default;
    virtual void Unused() {}
    // Joins this layer's environment chain and its slots behind the
    // incoming chains.
    virtual void BuildDmaChains(std::uint8_t** first, std::uint8_t** second, int bufferIndex, int field);

    void SetClipToScreen(int on);
    // The clear colour (RGBA, alpha 0x80 opaque).
    void SetClearColour(int r, int g, int b, int a = 0x80);
    std::uint32_t AddDrawEnvironment(DrawList& list, bool withClear, bool withFieldUpdate);
    // Chains handed to the layer during the frame (appended to the slot).
    void AddChain(std::uint8_t* chain, int slot = 0);
    void EmptySlots() { m_pChain[0] = m_pChain[1] = nullptr; }
    void SetFrameMask(std::uint32_t mask);
    // Copies the layer's pixels of the target's current colour buffer.
    void ReadBack(void* destination, std::uint32_t bytes);

    VramBuffer& m_Target;
    std::uint16_t m_X, m_Y, m_Width, m_Height;
    int m_Enable = 1;
    int m_Clear = 1;
    int m_ClipToScreen = 1;
    std::uint8_t* m_pChain[2] = {nullptr, nullptr};
    std::int32_t m_Bounds[4] = {};

    // Per colour buffer: offset, frame, clear, second frame and test packets.
    // A target that sets both drawing contexts has the second context's
    // registers in them too: XYOFFSET_2 and SCISSOR_2 after the first
    // context's pair, FRAME_2 after FRAME_1, TEST_2 after TEST_1.
    struct Block {
        alignas(16) std::uint64_t offset[2 * 5];
        std::uint64_t frame[2 * 3];
        std::uint64_t clear[2 * 7];
        std::uint64_t frame2[2 * 3];
        std::uint64_t test[2 * 3];
    };
    // Bytes of the offset packet and of each of the frame and test packets.
    std::uint32_t OffsetBytes() const;
    std::uint32_t RegisterPacketBytes() const;
    Block m_Blocks[2];

private:
    void BuildBlock(int buffer);
};

// SCISSOR_1 and SCISSOR_2 of a rectangle {x0, x1, y0, y1} in a two-register
// GIF packet (three quadwords).
void SetScissorPair(std::uint64_t* packet, const std::uint16_t rect[4]);
// The XYOFFSET that centres a rectangle {x, y, w, h}.
void GetCentredOffset(const std::uint16_t rect[4], std::uint32_t* x, std::uint32_t* y);
