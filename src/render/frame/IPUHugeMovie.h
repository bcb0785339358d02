// A long image-unit movie played from a file: a shared loader thread keeps
// a ring of up to ten file buffers filled while the unit decodes one picture
// per movie frame into a block image, shown as strips of two macroblock rows,
// each a block image over the picture's rows and a streamed texture named
// "IpuHugeMovie_00", "IpuHugeMovie_02", ... that uploads through the
// strip's own chains. As a pixel expander it has nothing to do.
#pragma once

#include "platform/ipu/Ipu.h"
#include "render/frame/IPUManager.h"
#include "render/frame/IPURGBBlockImage.h"
#include "render/frame/PixelExpander.h"
#include "render/images/VramImage.h"

#include <cstdint>
#include <vector>

class IPUHugeMovie final : public PixelExpander {
public:
    IPUHugeMovie();
    ~IPUHugeMovie() override;
    IPUHugeMovie(const IPUHugeMovie&) = delete;
    IPUHugeMovie& operator=(const IPUHugeMovie&) = delete;

    // Opens a movie file of the pack; null when it is missing or unreadable.
    static IPUHugeMovie* CreateFromFile(char* name, unsigned int pixelFormat, unsigned int bufferSizeHint);
    // Once a game frame: 1 while playing, 0 while waiting for data or ended.
    // A picture decoded marks the strip textures for upload.
    int Play();
    static void SendMoreDataToIPU(const unsigned char** data, unsigned int* bytes, void* arg);
    void CreateBlockTextures();

    int TakeData(const unsigned char*, unsigned int) override { return 1; }
    int Expand(unsigned char*, unsigned int) override { return 1; }
    int Expand(BitMap&) override { return 1; }

    unsigned char* m_pBufferMemory = nullptr;
    std::uint32_t m_BufferSize = 0;
    std::uint32_t m_Width = 0, m_Height = 0;
    unsigned char* m_pBufferFilledLast = nullptr;
    unsigned char* m_pBufferBeingRead = nullptr;
    std::uint32_t m_BytesLoaded = 0;  // without the 16-byte header
    std::uint32_t m_BytesHanded = 0;  // likewise
    int m_IndexFilledLast = 0;
    // The buffer holding the file's start: 0 at first, then the one the
    // loader read the start into when the stream ran on past its end.
    int m_IndexOfStart = 0;
    int m_IndexBeingRead = 0;
    char* m_pFileName = nullptr;
    float m_FrameAccumulator = 1.0f;
    std::uint32_t m_PackPosition = 0;
    unsigned char* m_pBuffers[10] = {};
    std::uint32_t m_FrameIndex = 0;
    std::uint32_t m_FileSize = 0;
    std::uint32_t m_FrameRate = 30;
    std::uint32_t m_FrameCount = 0;
    std::uint32_t m_BufferCount = 0;
    IPURGBBlockImage* m_pImage = nullptr;
    std::uint32_t m_Loop = 0;
    kvoIpuDmaEnv m_DmaEnv;
    // The movie's own image slot: 32 x 32, never placed (its pictures are
    // shown through the strip textures).
    VramImage m_VramImage{32, 32, kIpuNoAddress, 0, kIpuNoAddress, 0, 0};
    std::vector<int> m_StripTextures;                // texture ids, one per strip
    std::vector<IPURGBBlockImage*> m_StripImages;  // their block images, in row order
    // Reads of the file issued (the first load and the loader's).
    std::uint32_t m_FileReads = 0;

    static void LoaderThread(void* arg);

private:
    bool FileLargerThanBuffers() const { return m_FileSize > 10 * m_BufferSize; }
    void Refill();
};
