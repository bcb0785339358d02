// The image decoder's job queue. Jobs run on the queueing thread as soon as
// they are the only one waiting; the IPU's DMA completion handlers feed a
// job its input and carry its output away in transfers of at most 1,000,064
// bytes. Finished jobs are completed (and deleted, unless kept) by
// Synchronise once a frame, or by Reset without completing them.
//
// The three handlers install on DMA channel 3 (from the IPU), channel 4 (to
// the IPU) and interrupt 8 (the IPU itself).
#pragma once

#include "platform/ipu/Ipu.h"

#include <cstddef>
#include <cstdint>

class BitMap;
class IPURGBBlockImage;

using IpuFeedCallback = void (*)(const unsigned char** data, unsigned int* bytes, void* arg);

constexpr std::uint32_t kIpuNoAddress = 0xFBADFF00u;
// The largest single transfer to or from the IPU.
constexpr std::uint32_t kIpuMaxTransferBytes = 1000064;
constexpr int kIpuRingSize = 100;

class IpuJob {
public:
    virtual ~IpuJob() = default;
    virtual void Complete() = 0;
    virtual void Start() = 0;
    // Jobs live in the global heap: the IPU reads the tables they carry.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p);

    unsigned char* m_pDecodedData = nullptr;  // written by Start
    std::uint32_t m_Reserved = 0;
    std::uint32_t m_Keep = 0;
};

// A ring of job pointers: read index -1 when empty, write index -1 when full.
struct IpuJobRing {
    IpuJob* m_Jobs[kIpuRingSize] = {};
    int m_Read = -1;
    int m_Write = 0;

    bool Empty() const { return m_Read == -1; }
    bool Full() const { return m_Write == -1; }
    int Count() const;
    bool Push(IpuJob* job);  // false when full
    IpuJob* Pop();           // null when empty
    void Clear() { m_Read = -1, m_Write = 0; }
};

class IPUManager {
public:
    static void Initialise();
    // Drops every queued job (destroying those not kept) and resets the IPU.
    static void Reset();
    // Waits until the queued jobs have run, then completes them.
    static void Synchronise();

    // Decodes a picture into an image by its pixel format: 0 or 2 directly;
    // 20 through a 32-bit picture packed to 4-bit indices of the image's
    // colour table. Returns 0, or 1 for format 1 and 20 for any other
    // unsupported format (nothing queued).
    static int Decompress(const unsigned char* data, unsigned int size, unsigned int width, unsigned int height,
                          IPURGBBlockImage& image, IpuFeedCallback feed, void* arg, kvoIpuDmaEnv* env);
    // The next picture of a stream the IPU already holds.
    static int Decompress(kvoIpuDmaEnv& env, unsigned int width, unsigned int height, IPURGBBlockImage& image,
                          IpuFeedCallback feed, void* arg);
    // Into plain memory as a picture in row order (formats 0 and 2), or as
    // 4-bit indices in decode order (format 20).
    static int Decompress(const unsigned char* data, unsigned int size, unsigned int width, unsigned int height,
                          unsigned char* output, int pixelFormat, IpuFeedCallback feed, void* arg);
    // The same into a bitmap's pixels in the bitmap's format.
    static int Decompress(const unsigned char* data, unsigned int size, unsigned int width, unsigned int height,
                          BitMap& bitmap, IpuFeedCallback feed, void* arg);

    static void QueueJob(IpuJob* job, bool keep);

    // The interrupt handlers.
    static int OutputDmaHandler(int channel, void* arg);
    static int InputDmaHandler(int channel, void* arg);
    static int JobDoneHandler(int cause, void* arg);

    // What the jobs use to drive the transfers.
    static void SendToIpu(const unsigned char* data, std::uint32_t bytes);
    static void StartOutput(unsigned char* destination, std::uint32_t bytes);
    static void SetFeed(IpuFeedCallback feed, void* arg, kvoIpuDmaEnv* env);
    // The manager's buffer between a job and the one after it (or a job's
    // receive buffer before its completion rearranges it): at least bytes.
    static unsigned char* HandOverBuffer(std::uint32_t bytes);
    static void MarkInputFed();
    static void IssueCommand(std::uint32_t command, bool wait = true);

    // For tests: the rings and whether the output has bytes outstanding.
    static IpuJobRing& PendingRing();
    static IpuJobRing& FinishedRing();
    static bool OutputBusy();
    static bool InputBusy();

    static IPUManager* m_pInstance;

private:
    static void StartNextJob();
    static void CompleteFinished();
    static void WaitForOutput();
    static void ResetIpu();
};

// A picture into an image or plain memory.
class IpuPictureJob final : public IpuJob {
public:
    void Complete() override;
    void Start() override;

    const unsigned char* m_pInput = nullptr;  // null: the stream continues
    std::uint32_t m_InputBytes = 0;
    unsigned char* m_pOutput = nullptr;
    IPURGBBlockImage* m_pImage = nullptr;
    std::uint32_t m_DirectOutput = 1;
    std::uint32_t m_BytesPerMacroblock = 1024;
    std::uint32_t m_BytesPerMacroblockLine = 64;
    std::uint32_t m_PixelFormat = 0;
    std::uint32_t m_Output16 = 0;
    std::uint32_t m_Columns = 0, m_Rows = 0;
    void* m_FeedArg = nullptr;
    IpuFeedCallback m_Feed = nullptr;
    kvoIpuDmaEnv* m_pEnv = nullptr;
    std::uint32_t m_VramAddress = kIpuNoAddress;
};

// 32-bit macroblocks (the job before's output) to 4-bit colour indices.
class IpuPackJob final : public IpuJob {
public:
    void Complete() override;
    void Start() override;

    const unsigned char* m_pInput = nullptr;
    unsigned char* m_pOutput = nullptr;
    IPURGBBlockImage* m_pImage = nullptr;
    std::uint32_t m_DirectOutput = 1;
    std::uint32_t m_BytesPerMacroblock = 128;
    std::uint32_t m_BytesPerMacroblockLine = 8;
    std::uint32_t m_PixelFormat = 20;
    std::uint32_t m_Output16 = 0;
    std::uint32_t m_Columns = 0, m_Rows = 0;
    std::uint32_t m_VramAddress = kIpuNoAddress;
    // The image's colour table as it was queued (the image itself may lie
    // outside the memory the IPU reads).
    alignas(16) unsigned char m_Table[32] = {};
};

// Loads the 16-entry colour table the pack job matches against.
class IpuColourTableJob final : public IpuJob {
public:
    void Complete() override {}
    void Start() override;

    alignas(16) unsigned char m_Table[32] = {};
};
