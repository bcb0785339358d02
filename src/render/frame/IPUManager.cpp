/*
 * Runs the image unit's work as a queue of jobs, with DMA bringing the input and taking away the
 * output. Decompress builds the jobs and QueueJob puts them in the pending ring; StartNextJob runs
 * a job and moves it to the finished ring. A job's last step, such as marking an image decoded or
 * putting macroblocks in row order, waits for CompleteFinished, so callers need Synchronise before
 * they use a result. The DMA handlers keep long transfers going and share s_Run with the running
 * job. A hand-over buffer carries macroblocks from a picture job to the pack job after it, or to
 * its own completion.
 */
#include "render/frame/IPUManager.h"

#include "foundation/MemPool.h"
#include "platform/dma/Dma.h"
#include "platform/dma/DmaAddress.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DmaStream.h"
#include "render/frame/IPURGBBlockImage.h"
#include "render/images/BitMap.h"

#include <algorithm>
#include <cstring>
#include <new>

IPUManager* IPUManager::m_pInstance = nullptr;

namespace {

// What the handlers and the running job share.
struct RunningState {
    IpuFeedCallback feed = nullptr;
    void* feedArg = nullptr;
    kvoIpuDmaEnv* env = nullptr;
    bool feedingEnabled = false;
    // Tells StartNextJob that the job sent input, so the words following its data have to be
    // looked at.
    bool inputFed = false;
    bool inputBusy = false;
    // The rest of a block too large for one transfer.
    const unsigned char* inputRest = nullptr;
    std::uint32_t inputRestBytes = 0;
    bool outputEnabled = false;
    bool outputRunning = false;
    // Includes the transfer under way: OutputDmaHandler takes a transfer off only once it has
    // ended.
    std::uint32_t outputRemaining = 0;
    unsigned char* outputAddress = nullptr;
    bool interruptEnabled = false;
    // -1 means not installed. The ids outlive the jobs, so a handler is added once.
    int outputHandler = -1, inputHandler = -1, jobHandler = -1;
};
RunningState s_Run;
IpuJobRing s_Pending, s_Finished;
kvoIpuDmaEnv s_ScratchEnv;

// Grows when a job needs more and is kept between jobs.
unsigned char* s_HandOver = nullptr;
std::uint32_t s_HandOverBytes = 0;
// A finished job still to read the hand-over buffer in its completion.
bool s_HandOverInUse = false;

// Leaves out the handler ids and interruptEnabled, as these belong to the manager and not to one
// job.
void ClearRunningState() {
    s_Run.feed = nullptr;
    s_Run.feedArg = nullptr;
    s_Run.env = nullptr;
    s_Run.feedingEnabled = false;
    s_Run.inputFed = false;
    s_Run.inputBusy = false;
    s_Run.inputRest = nullptr;
    s_Run.inputRestBytes = 0;
    s_Run.outputEnabled = false;
    s_Run.outputRunning = false;
    s_Run.outputRemaining = 0;
    s_Run.outputAddress = nullptr;
}

// An address DMA cannot reach starts nothing. Lengths are rounded up to quadwords, so 100 bytes
// move 7 of them, or 112 bytes. CHCR is written last because its STR bit starts the transfer,
// which needs the address and count in place.
void StartChannel(int channel, const unsigned char* at, std::uint32_t bytes) {
    const std::uint32_t address = ToDmaAddress(at);
    if (address == KVO_DMA_BAD_ADDRESS) return;
    kvoDmaWrite(channel, KVO_DMA_MADR, address & 0x0FFFFFFF);
    kvoDmaWrite(channel, KVO_DMA_QWC, (bytes + 15) / 16);
    kvoDmaWrite(channel, KVO_DMA_CHCR, (channel == KVO_DMA_TO_IPU ? KVO_DMA_CHCR_DIR : 0) | KVO_DMA_CHCR_STR);
}

// A block to the IPU: its first transfer now, the rest from the handler.
void SendBlock(const unsigned char* data, std::uint32_t bytes) {
    // A block longer than one transfer goes out in pieces: the rest is noted here, and
    // InputDmaHandler passes it back to this function each time a piece has gone.
    const std::uint32_t n = std::min(bytes, kIpuMaxTransferBytes);
    s_Run.inputRest = bytes > n ? data + n : nullptr;
    s_Run.inputRestBytes = bytes - n;
    if (s_Run.inputRestBytes != 0) {
        if (s_Run.inputHandler == -1)
            s_Run.inputHandler = kvoAddDmacHandler(KVO_DMA_TO_IPU, IPUManager::InputDmaHandler, 0);
        kvoEnableDmac(KVO_DMA_TO_IPU);
    }
    // Everything the handler reads is set before the channel starts, as the transfer may end, and
    // the handler run, before StartChannel returns.
    s_Run.inputBusy = true;
    StartChannel(KVO_DMA_TO_IPU, data, n);
}

}  // namespace

// DMA works in quadwords, and some jobs hold a colour table that is sent straight from the job, so
// jobs lie on 16-byte boundaries. A failed allocation throws, so new does not return null.
void* IpuJob::operator new(std::size_t bytes) {
    void* p = MemAlign(16, bytes);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void IpuJob::operator delete(void* p) { Free(p); }

// ------------------------------------------------------------ the job ring
int IpuJobRing::Count() const {
    // A read of -1 means empty and a write of -1 full; otherwise the distance is taken around the
    // ring. In a ring of 8, read 6 and write 1 would give (1 - 6 + 8) % 8 = 3.
    if (m_Read == -1) return 0;
    if (m_Write == -1) return kIpuRingSize;
    return (m_Write - m_Read + kIpuRingSize) % kIpuRingSize;
}

bool IpuJobRing::Push(IpuJob* job) {
    // A job refused by a full ring stays with the caller, who has to deal with it.
    if (m_Write == -1) return false;
    m_Jobs[m_Write] = job;
    if (m_Read == -1) m_Read = m_Write;
    m_Write = (m_Write + 1) % kIpuRingSize;
    if (m_Write == m_Read) m_Write = -1;
    return true;
}

IpuJob* IpuJobRing::Pop() {
    if (m_Read == -1) return nullptr;
    IpuJob* job = m_Jobs[m_Read];
    // In a full ring the slot being emptied becomes the next one to write.
    if (m_Write == -1) m_Write = m_Read;
    m_Read = (m_Read + 1) % kIpuRingSize;
    if (m_Read == m_Write) m_Read = -1;
    return job;
}

// ---------------------------------------------------------------- manager
IpuJobRing& IPUManager::PendingRing() { return s_Pending; }
IpuJobRing& IPUManager::FinishedRing() { return s_Finished; }
bool IPUManager::OutputBusy() { return s_Run.outputRunning || s_Run.outputRemaining != 0; }
bool IPUManager::InputBusy() { return s_Run.inputBusy; }

// Each step waits for the unit before the next: the reset, then BCLR to empty the input buffer,
// then a cleared control register.
void IPUManager::ResetIpu() {
    kvoIpuWrite(KVO_IPU_CTRL, KVO_IPU_CTRL_RESET);
    kvoIpuSync();
    kvoIpuWrite(KVO_IPU_CMD, KVO_IPU_CMD_BCLR);
    kvoIpuSync();
    kvoIpuWrite(KVO_IPU_CTRL, 0);
    kvoIpuSync();
}

// The channels and the interrupt are switched off before handlers are added, so none runs half set
// up. Calling it again adds no second handler, but does reset the unit.
void IPUManager::Initialise() {
    s_Run.feedingEnabled = false;
    s_Run.interruptEnabled = false;
    kvoDisableDmac(KVO_DMA_FROM_IPU);
    kvoDisableDmac(KVO_DMA_TO_IPU);
    kvoDisableIntc(KVO_INTC_IPU);
    static IPUManager s_Instance;
    m_pInstance = &s_Instance;
    if (s_Run.outputHandler == -1) s_Run.outputHandler = kvoAddDmacHandler(KVO_DMA_FROM_IPU, OutputDmaHandler, 0);
    if (s_Run.inputHandler == -1) s_Run.inputHandler = kvoAddDmacHandler(KVO_DMA_TO_IPU, InputDmaHandler, 0);
    if (s_Run.jobHandler == -1) s_Run.jobHandler = kvoAddIntcHandler(KVO_INTC_IPU, JobDoneHandler, 0);
    kvoIpuStopDma(&s_ScratchEnv);
    ResetIpu();
}

// The transfers are synchronous here: once the IPU has finished its command
// an output transfer still waiting for bytes will never get them (a damaged
// or short picture). It is dropped, so nothing waits for it forever.
void IPUManager::WaitForOutput() {
    // Keeps OutputDmaHandler from changing the counts between the test and the clearing.
    KvoInterruptLock lock;
    if ((kvoIpuRead(KVO_IPU_CTRL) & KVO_IPU_CTRL_BUSY) == 0 && OutputBusy()) {
        kvoIpuStopDma(nullptr);
        s_Run.outputRunning = false;
        s_Run.outputRemaining = 0;
    }
}

// Graphics DMA is waited for before a job builds an upload chain or writes to its output. Jobs
// complete in the order they finished; those marked keep stay with their owner and are not
// deleted.
void IPUManager::CompleteFinished() {
    WaitForGraphicsDma();
    while (IpuJob* job = s_Finished.Pop()) {
        job->Complete();
        if (!job->m_Keep) delete job;
    }
    s_HandOverInUse = false;
}

// The output has to have arrived before completion reads it. The running state goes last, which
// also drops the feed call-back, so its argument may be destroyed afterwards.
void IPUManager::Synchronise() {
    WaitForOutput();
    CompleteFinished();
    ClearRunningState();
}

// Unlike Synchronise, this drops the queued and finished jobs without completing them, so their
// images stay unmarked and their outputs unwritten. The handlers are shut off before the DMA is
// stopped and the unit reset.
void IPUManager::Reset() {
    WaitForOutput();
    s_Run.interruptEnabled = false;
    kvoDisableIntc(KVO_INTC_IPU);
    s_Run.feedingEnabled = false;
    kvoDisableDmac(KVO_DMA_FROM_IPU);
    kvoDisableDmac(KVO_DMA_TO_IPU);
    kvoIpuStopDma(&s_ScratchEnv);
    ResetIpu();
    for (IpuJobRing* ring : {&s_Pending, &s_Finished})
        while (IpuJob* job = ring->Pop())
            if (!job->m_Keep) delete job;
    s_HandOverInUse = false;
    ClearRunningState();
}

// Without keep the manager owns the job and deletes it after completion, or at once if the ring
// refuses it. With keep the caller owns it and must leave it alive until it is completed.
void IPUManager::QueueJob(IpuJob* job, bool keep) {
    job->m_Keep = keep ? 1 : 0;
    // A full finished ring would take the next job at index -1: complete
    // what it holds first, as Synchronise does.
    if (s_Finished.Full()) CompleteFinished();
    if (!s_Pending.Push(job)) {
        if (!keep) delete job;
        return;
    }
    // A count of 1 means that no other job was waiting, so this one starts now. Otherwise it waits
    // its turn in the ring.
    if (s_Pending.Count() == 1) StartNextJob();
}

// The pending ring must not be empty. The job stays in it while it runs, so it still counts as
// pending, and is moved to the finished ring at the end.
void IPUManager::StartNextJob() {
    IpuJob* job = s_Pending.m_Jobs[s_Pending.m_Read];
    // Clears what the job before left, its feed above all, so that Start sets up from nothing.
    ClearRunningState();
    s_Run.interruptEnabled = false;
    kvoDisableIntc(KVO_INTC_IPU);
    s_Run.feedingEnabled = false;
    kvoDisableDmac(KVO_DMA_TO_IPU);
    job->Start();
    WaitForOutput();
    if (s_Run.inputFed) {
        // FDEC makes the next 32 bits of the input readable at CMD, and its low bits say how many
        // to skip first. So a word of 0x1B0 after the job's data is stepped over by the 32, and if
        // 0x1B1 then comes next the unit is reset before another job uses it.
        IssueCommand(KVO_IPU_CMD_FDEC);
        if (kvoIpuRead(KVO_IPU_CMD) == 0x1B0) IssueCommand(KVO_IPU_CMD_FDEC | 32);
        IssueCommand(KVO_IPU_CMD_FDEC);
        if (kvoIpuRead(KVO_IPU_CMD) == 0x1B1) ResetIpu();
    }
    s_Finished.Push(s_Pending.Pop());
}

int IPUManager::OutputDmaHandler(int, void*) {
    if (!s_Run.outputEnabled) return 0;
    // The transfer that just ended was the largest allowed or all that was left. With M the limit
    // and 2.5 M to receive, the transfers are M, M and 0.5 M, and the count falls to 1.5 M, 0.5 M
    // and 0.
    const std::uint32_t done = std::min(s_Run.outputRemaining, kIpuMaxTransferBytes);
    s_Run.outputRemaining -= done;
    if (s_Run.outputRemaining == 0) {
        s_Run.outputRunning = false;
    } else {
        const std::uint32_t n = std::min(s_Run.outputRemaining, kIpuMaxTransferBytes);
        s_Run.outputRunning = true;
        s_Run.outputAddress += done;
        StartChannel(KVO_DMA_FROM_IPU, s_Run.outputAddress, n);
    }
    return -1;
}

// Runs when an input transfer has ended. What is left of the current block goes first; only then
// is the feed asked for another. The result is 0 when there was nothing for it to do and -1
// otherwise.
int IPUManager::InputDmaHandler(int, void*) {
    if (s_Run.inputRestBytes != 0) {
        SendBlock(s_Run.inputRest, s_Run.inputRestBytes);
        return -1;
    }
    if (!s_Run.feedingEnabled || s_Run.feed == nullptr) return 0;
    const unsigned char* data = nullptr;
    unsigned int bytes = 0;
    s_Run.feed(&data, &bytes, s_Run.feedArg);
    // The feed has no more: the input counts as idle and no transfer is started.
    if (data == nullptr) {
        s_Run.inputBusy = false;
        return -1;
    }
    s_Run.inputFed = true;
    kvoIpuWrite(KVO_IPU_CTRL, 0);
    SendBlock(data, bytes);
    return -1;
}

int IPUManager::JobDoneHandler(int, void*) {
    if (!s_Run.interruptEnabled) return 0;
    if (IpuJob* job = s_Pending.Pop()) s_Finished.Push(job);
    if (!s_Pending.Empty())
        s_Pending.m_Jobs[s_Pending.m_Read]->Start();
    else
        s_Run.interruptEnabled = false;
    return -1;
}

void IPUManager::SendToIpu(const unsigned char* data, std::uint32_t bytes) { SendBlock(data, bytes); }

void IPUManager::StartOutput(unsigned char* destination, std::uint32_t bytes) {
    // An output still open from before is settled first, as its count is about to be overwritten.
    WaitForOutput();
    s_Run.outputAddress = destination;
    s_Run.outputRemaining = bytes;
    // While this is off the handler ignores the channel, which covers its installation and
    // enabling. A size of 0 leaves the output enabled without a transfer.
    s_Run.outputEnabled = false;
    if (s_Run.outputHandler == -1) s_Run.outputHandler = kvoAddDmacHandler(KVO_DMA_FROM_IPU, OutputDmaHandler, 0);
    kvoEnableDmac(KVO_DMA_FROM_IPU);
    s_Run.outputEnabled = true;
    if (bytes == 0) return;
    // Set before the channel starts: the handler clears it, and may do so before StartChannel
    // returns.
    s_Run.outputRunning = true;
    StartChannel(KVO_DMA_FROM_IPU, destination, std::min(bytes, kIpuMaxTransferBytes));
}

// A null feed only removes the call-back, and a null env leaves the one already set.
void IPUManager::SetFeed(IpuFeedCallback feed, void* arg, kvoIpuDmaEnv* env) {
    s_Run.feed = feed;
    s_Run.feedArg = arg;
    if (feed != nullptr) {
        s_Run.feedingEnabled = false;
        if (s_Run.inputHandler == -1) s_Run.inputHandler = kvoAddDmacHandler(KVO_DMA_TO_IPU, InputDmaHandler, 0);
        kvoEnableDmac(KVO_DMA_TO_IPU);
        s_Run.feedingEnabled = true;
    }
    if (env != nullptr) s_Run.env = env;
}

unsigned char* IPUManager::HandOverBuffer(std::uint32_t bytes) {
    // A finished job that has still to read the buffer is completed first.
    if (s_HandOverInUse) CompleteFinished();
    // Growing frees the old buffer without copying it, so its contents are lost; a call with 0
    // just returns the present buffer. If the allocation fails the size becomes 0, and the next
    // request that needs room tries again.
    if (bytes > s_HandOverBytes) {
        Free(s_HandOver);
        s_HandOver = static_cast<unsigned char*>(MemAlign(128, bytes));
        s_HandOverBytes = s_HandOver != nullptr ? bytes : 0;
    }
    return s_HandOver;
}

void IPUManager::MarkInputFed() { s_Run.inputFed = true; }

// Without the wait the call returns while the command may still run. The long decode and pack
// commands are issued so, and their output arrives by DMA.
void IPUManager::IssueCommand(std::uint32_t command, bool wait) {
    kvoIpuWrite(KVO_IPU_CMD, command);
    if (wait) kvoIpuSync();
}

// ------------------------------------------------------------------ jobs
namespace {

// Output of a picture or pack job: the image, the output address (direct
// output), else the manager's hand-over buffer.
unsigned char* SetUpOutput(IPURGBBlockImage* image, unsigned char* output, std::uint32_t direct,
                           std::uint32_t macroblocks, std::uint32_t bytesPerMacroblock, bool* handOver) {
    *handOver = false;
    // The target is the image if there is one, else the caller's memory when it may be written
    // directly, else the hand-over buffer, which is still in macroblock order and needs a later
    // step.
    unsigned char* dest;
    std::uint32_t bytes;
    if (image != nullptr) {
        dest = image->m_pData;
        bytes = macroblocks * image->m_BytesPerMacroblock;
    } else if (output != nullptr && direct == 1) {
        dest = output;
        bytes = macroblocks * bytesPerMacroblock;
    } else {
        // Room is made for at least 1024 bytes a macroblock, though only the real size is
        // received: 300 macroblocks of 512 bytes reserve 307200 and receive 153600.
        bytes = macroblocks * std::max<std::uint32_t>(bytesPerMacroblock, 1024);
        dest = IPUManager::HandOverBuffer(bytes);
        bytes = macroblocks * bytesPerMacroblock;
        *handOver = true;
    }
    // With no memory no output is started, and the null reaches the job as its decoded data.
    if (dest == nullptr) return nullptr;
    IPUManager::StartOutput(dest, bytes);
    return dest;
}

void RearrangeIntoRows(const unsigned char* from, unsigned char* to, std::uint32_t columns, std::uint32_t rows,
                       std::uint32_t lineBytes) {
    if (from == nullptr || to == nullptr) return;
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < columns; ++c)
            for (std::uint32_t i = 0; i < 16; ++i)
                std::memcpy(to + (std::size_t{16} * r + i) * columns * lineBytes + std::size_t{c} * lineBytes,
                            from + ((std::size_t{r} * columns + c) * 16 + i) * lineBytes, lineBytes);
}

// Tells a pack job that has no input of its own whether the job before it left macroblocks in the
// hand-over buffer.
bool s_LastJobUsedHandOver = false;

// What a picture or pack job does with its decoded macroblocks: marks its
// image decoded, sends them to video memory, or puts them in row order.
void CompleteDecode(IPURGBBlockImage* image, std::uint32_t vramAddress, const unsigned char* decoded,
                    unsigned char* output, std::uint32_t direct, std::uint32_t columns, std::uint32_t rows,
                    std::uint32_t lineBytes, std::uint32_t pixelFormat) {
    // The first target that applies is the only one served. Output written directly is already in
    // place and needs nothing here.
    if (image != nullptr) {
        image->m_Decoded = 1;
    } else if (vramAddress != kIpuNoAddress) {
        BuildBlockImageUploadChain(decoded, vramAddress, columns, rows, pixelFormat);
    } else if (output != nullptr && direct == 0) {
        RearrangeIntoRows(decoded, output, columns, rows, lineBytes);
    }
}

}  // namespace

void IpuPictureJob::Start() {
    const std::uint32_t macroblocks = m_Columns * m_Rows;
    IPUManager::MarkInputFed();
    // The input goes in before the first command, which needs bits to read. A job without input
    // goes on with what the unit still holds.
    if (m_pInput != nullptr) {
        kvoIpuWrite(KVO_IPU_CTRL, 0);
        IPUManager::SendToIpu(m_pInput, m_InputBytes);
    }
    IPUManager::SetFeed(m_Feed, m_FeedArg, m_pEnv);
    bool handOver = false;
    // The output is opened before the decode command, so the macroblocks have somewhere to go as
    // they come out.
    m_pDecodedData = SetUpOutput(m_pImage, m_pOutput, m_DirectOutput, macroblocks, m_BytesPerMacroblock, &handOver);
    s_LastJobUsedHandOver = handOver;
    // The first FDEC skips nothing and shows the next 32 bits, whose top byte is kept in b; the
    // second steps over that byte.
    IPUManager::IssueCommand(KVO_IPU_CMD_FDEC);
    const std::uint32_t b = kvoIpuRead(KVO_IPU_CMD) >> 24;
    IPUManager::IssueCommand(KVO_IPU_CMD_FDEC | 8);
    // The byte becomes bits 16 to 23 of the control register without its bit 2, which goes to bit
    // 24 of the decode command instead. A byte of 0x86 writes 0x820000 here and sets bit 24 below.
    kvoIpuWrite(KVO_IPU_CTRL, (b & 0xFB) << 16);
    IPUManager::IssueCommand(KVO_IPU_CMD_IDEC | 1u << KVO_IPU_IDEC_QSC_SHIFT | ((b >> 2) & 1) << 24 |
                                 (m_Output16 ? KVO_IPU_OFM_RGB16 : 0),
                             false);
    // A job into plain memory reads its receive buffer when it completes.
    if (handOver && m_pImage == nullptr && (m_pOutput != nullptr || m_VramAddress != kIpuNoAddress))
        s_HandOverInUse = true;
}

void IpuPictureJob::Complete() {
    CompleteDecode(m_pImage, m_VramAddress, m_pDecodedData, m_pOutput, m_DirectOutput, m_Columns, m_Rows,
                   m_BytesPerMacroblockLine, m_PixelFormat);
}

void IpuPackJob::Start() {
    const std::uint32_t macroblocks = m_Columns * m_Rows;
    // Only a job for an image loads its colour table here, and SETVQ is waited for, so the table
    // is in place before the macroblocks follow.
    if (m_pImage != nullptr) {
        IPUManager::MarkInputFed();
        kvoIpuWrite(KVO_IPU_CTRL, 0);
        IPUManager::SendToIpu(m_Table, 32);
        IPUManager::IssueCommand(KVO_IPU_CMD_SETVQ);
    }
    IPUManager::MarkInputFed();
    kvoIpuWrite(KVO_IPU_CTRL, 0);
    const unsigned char* input = m_pInput;
    if (input == nullptr) {
        // The picture job before wrote its 32-bit macroblocks to the
        // hand-over buffer.
        input = s_LastJobUsedHandOver ? IPUManager::HandOverBuffer(0) : nullptr;
    }
    // The input is 32-bit pixels, so a macroblock is 16 * 16 * 4 = 1024 bytes whatever the output
    // format.
    if (input != nullptr) IPUManager::SendToIpu(input, macroblocks * 1024);
    // The pack's own output never goes to the buffer it reads.
    bool handOver = false;
    m_pDecodedData = m_pImage != nullptr || (m_pOutput != nullptr && m_DirectOutput == 1)
                         ? SetUpOutput(m_pImage, m_pOutput, 1, macroblocks, m_BytesPerMacroblock, &handOver)
                         : nullptr;
    // The picture in the buffer has now been used, so a later pack job without input does not take
    // it a second time.
    s_LastJobUsedHandOver = false;
    IPUManager::IssueCommand(KVO_IPU_CMD_PACK | macroblocks | (m_Output16 ? KVO_IPU_OFM_RGB16 : 0), false);
}

void IpuPackJob::Complete() {
    CompleteDecode(m_pImage, m_VramAddress, m_pDecodedData, m_pOutput, m_DirectOutput, m_Columns, m_Rows,
                   m_BytesPerMacroblockLine, m_PixelFormat);
}

// Produces no output, so it inherits whatever Complete the job type has and only changes the table
// inside the unit.
void IpuColourTableJob::Start() {
    IPUManager::MarkInputFed();
    kvoIpuWrite(KVO_IPU_CTRL, 0);
    IPUManager::SendToIpu(m_Table, 32);
    IPUManager::IssueCommand(KVO_IPU_CMD_SETVQ, false);
}

// ------------------------------------------------------------ queueing
namespace {

IpuPictureJob* NewPictureJob(const unsigned char* data, unsigned int size, unsigned int width, unsigned int height,
                             std::uint32_t format, IpuFeedCallback feed, void* arg, kvoIpuDmaEnv* env) {
    auto* job = new IpuPictureJob;
    job->m_pInput = data;
    job->m_InputBytes = size;
    job->m_PixelFormat = format;
    // Format 2 has 16-bit pixels: 16 * 16 * 2 = 512 bytes a macroblock and 32 a line. The other
    // formats are decoded as 32-bit, at 1024 and 64.
    job->m_Output16 = format == 2 ? 1 : 0;
    job->m_BytesPerMacroblock = format == 2 ? 512 : 1024;
    job->m_BytesPerMacroblockLine = format == 2 ? 32 : 64;
    // Only whole macroblocks count: a width of 330 gives 20 columns and drops the last 10 pixels.
    job->m_Columns = width / 16;
    job->m_Rows = height / 16;
    job->m_Feed = feed;
    job->m_FeedArg = arg;
    job->m_pEnv = env;
    return job;
}

// Returns 0 once the jobs are queued; 1 and 20 mean that the image's format is not handled and
// nothing was queued. The jobs keep a pointer to the image, so it has to live until they are
// completed.
int QueueIntoImage(const unsigned char* data, unsigned int size, unsigned int width, unsigned int height,
                   IPURGBBlockImage& image, IpuFeedCallback feed, void* arg, kvoIpuDmaEnv* env) {
    switch (image.m_PixelFormat) {
    case 0:
    case 2: {
        IpuPictureJob* job = NewPictureJob(data, size, width, height, image.m_PixelFormat, feed, arg, env);
        job->m_pImage = &image;
        IPUManager::QueueJob(job, false);
        return 0;
    }
    case 20: {
        auto* table = new IpuColourTableJob;
        std::memcpy(table->m_Table, image.m_ColourTable, sizeof table->m_Table);
        IPUManager::QueueJob(table, false);
        // Format 20 takes two passes. This job has neither image nor output, which sends its
        // 32-bit macroblocks to the hand-over buffer, and the pack job turns them into the image.
        // The two have to follow each other directly, as a picture job in between would change
        // what the pack job finds.
        IPUManager::QueueJob(NewPictureJob(data, size, width, height, 0, feed, arg, env), false);
        auto* pack = new IpuPackJob;
        pack->m_pImage = &image;
        std::memcpy(pack->m_Table, image.m_ColourTable, sizeof pack->m_Table);
        pack->m_Columns = width / 16;
        pack->m_Rows = height / 16;
        IPUManager::QueueJob(pack, false);
        return 0;
    }
    case 1: return 1;
    default: return 20;
    }
}

}  // namespace

int IPUManager::Decompress(const unsigned char* data, unsigned int size, unsigned int width, unsigned int height,
                           IPURGBBlockImage& image, IpuFeedCallback feed, void* arg, kvoIpuDmaEnv* env) {
    return QueueIntoImage(data, size, width, height, image, feed, arg, env);
}

int IPUManager::Decompress(kvoIpuDmaEnv& env, unsigned int width, unsigned int height, IPURGBBlockImage& image,
                           IpuFeedCallback feed, void* arg) {
    // No data and a size of 0 make the picture job skip sending input and carry on in the stream
    // already begun.
    return QueueIntoImage(nullptr, 0, width, height, image, feed, arg, &env);
}

int IPUManager::Decompress(const unsigned char* data, unsigned int size, unsigned int width, unsigned int height,
                           unsigned char* output, int pixelFormat, IpuFeedCallback feed, void* arg) {
    if (pixelFormat == 0 || pixelFormat == 2) {
        IpuPictureJob* job = NewPictureJob(data, size, width, height, static_cast<std::uint32_t>(pixelFormat), feed,
                                           arg, nullptr);
        job->m_pOutput = output;
        // With direct output off the picture is decoded into the hand-over buffer and reaches the
        // caller's memory in row order at completion. Until then that memory must stay allocated
        // and does not hold the picture.
        job->m_DirectOutput = 0;
        QueueJob(job, false);
        return 0;
    }
    if (pixelFormat == 20) {
        QueueJob(NewPictureJob(data, size, width, height, 0, feed, arg, nullptr), false);
        auto* pack = new IpuPackJob;
        pack->m_pOutput = output;
        pack->m_Columns = width / 16;
        pack->m_Rows = height / 16;
        QueueJob(pack, false);
        return 0;
    }
    return pixelFormat == 1 ? 1 : 20;
}

int IPUManager::Decompress(const unsigned char* data, unsigned int size, unsigned int width, unsigned int height,
                           BitMap& bitmap, IpuFeedCallback feed, void* arg) {
    return Decompress(data, size, width, height, bitmap.m_pTexels, bitmap.m_PixelFormat, feed, arg);
}
