// Work on the finished picture: the grab of a displayed frame as a texture
// (the screen wipes carry it away over the next pictures) and the
// depth-of-field pass (shifted, translucent copies of the frame drawn over
// itself where the picture lies beyond a depth).
#pragma once

#include <cstdint>
#include <string>

class BitMap;
class DrawList;
class Texture;
class VramBuffer;

// A picture of a display buffer, kept in main memory and sent with the
// packets of each frame that draws it (half size, 16-bit: it shares the
// streaming areas with the match's own pictures while a wipe runs).
class FrameGrab {
public:
    static constexpr int kFrameSize = 512;
    static constexpr int kSize = 256;

    // Registers the texture under name.
    explicit FrameGrab(const char* name);
    ~FrameGrab();
    FrameGrab(const FrameGrab&) = delete;
    FrameGrab& operator=(const FrameGrab&) = delete;

    // Registers the texture again when the texture manager has been
    // started again since (true then).
    bool EnsureRegistered();
    // Copies colour buffer `buffer` (0 or 1) of the display into the
    // picture, a texel for every other pixel of every other line.
    void Grab(const VramBuffer& display, int buffer);
    // Before the first draw of a frame that shows the picture.
    void PrepareForFrame();
    Texture* GetTexture() const { return m_pTexture; }
    int GetTextureId() const { return m_TextureId; }
    int GetGrabs() const { return m_Grabs; }
    // The picture's texel at (x, y) as 0xBBGGRR (tests and tools).
    std::uint32_t Texel(int x, int y) const;

private:
    void Register();
    std::string m_Name;
    BitMap* m_pImage = nullptr;
    Texture* m_pTexture = nullptr;
    int m_TextureId = -1;
    int m_Grabs = 0;
    std::uint32_t* m_pRow = nullptr;
};

// The depth-of-field pass over the display's colour buffer being drawn.
namespace DepthOfField {

constexpr int kRows = 7;
constexpr int kEntries = 16;
constexpr int kTileWidth = 64, kTileHeight = 128;
// The offsets of the copies (pixels, x then y) and the depth table.
extern const std::uint8_t kOffsets[kEntries][2];
std::uint32_t Depth(int row, int entry);

// Copies 2 to `copies` of the frame (copy 1 is the frame as drawn): copy k
// shifted by offset entry copies - k, alpha 128 / (k + 1), at the depth of
// entry k of the row, so that only the picture beyond that depth blurs.
// Returns the shifted copies drawn (0 for copies of 1 or less).
int Add(DrawList& list, const VramBuffer& display, int copies, int row);

}  // namespace DepthOfField
