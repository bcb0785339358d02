/*
 * Keeps two double-buffered packet heaps, one for draw packets and one for uploads, each a single
 * block split into two equal halves. Finished packets move the write pointer forward through the
 * current half; a swap makes the other half current and puts the pointer at its start. The used
 * and free counts are distances from the current half's start, so the pointer and the half index
 * must change together.
 */
#include "render/frame/PacketMemory.h"

#include "foundation/MemPool.h"

int gPHeapBuffer = 0;
std::uint32_t gPHeapSize = 0;
std::uint8_t* gPHeap1 = nullptr;
std::uint8_t* gPHeap2 = nullptr;
std::uint8_t* gPHeap = nullptr;
int gUploadHeapBuffer = 0;
std::uint32_t gUploadHeapSize = 0;
std::uint8_t* gUploadHeap1 = nullptr;
std::uint8_t* gUploadHeap2 = nullptr;
std::uint8_t* gUploadHeap = nullptr;

namespace {

void Release(std::uint8_t*& first, std::uint8_t*& second, std::uint8_t*& write, std::uint32_t& size, int& buffer) {
    Free(first);
    // second points into the block that first owns, so the one Free above covers both halves.
    first = second = write = nullptr;
    size = 0;
    buffer = 0;
}

void Make(std::uint32_t consoleHalf, std::uint8_t*& first, std::uint8_t*& second, std::uint8_t*& write,
          std::uint32_t& size, int& buffer) {
    Release(first, second, write, size, buffer);
    // 0x6E000 becomes 0xDC000 per half, so the block is 0x1B8000 bytes and the second half starts
    // 0xDC000 into it.
    const std::uint32_t half = consoleHalf * kHostPacketScale;
    first = static_cast<std::uint8_t*>(MemAlign(64, 2 * std::size_t(half)));
    if (first == nullptr) return;  // no memory: the heap stays empty
    second = first + half;
    write = first;
    size = half;
}

}  // namespace

void AllocateDrawPacketBuffers() { AllocateDrawPacketBuffersOfSize(kDrawPacketHalf); }
void AllocateLargeDrawPacketBuffers() { AllocateDrawPacketBuffersOfSize(kLargeDrawPacketHalf); }
void AllocateDrawPacketBuffersOfSize(std::uint32_t consoleHalfBytes) {
    Make(consoleHalfBytes, gPHeap1, gPHeap2, gPHeap, gPHeapSize, gPHeapBuffer);
}
void FreeDrawPacketBuffers() { Release(gPHeap1, gPHeap2, gPHeap, gPHeapSize, gPHeapBuffer); }

void AllocateUploadPacketBuffers(int flag) {
    Make(flag != 0 ? kSmallUploadPacketHalf : kUploadPacketHalf, gUploadHeap1, gUploadHeap2, gUploadHeap,
         gUploadHeapSize, gUploadHeapBuffer);
}
void FreeUploadPacketBuffers() {
    Release(gUploadHeap1, gUploadHeap2, gUploadHeap, gUploadHeapSize, gUploadHeapBuffer);
}

void SwapDrawPacketBuffers() {
    gPHeapBuffer ^= 1;
    gPHeap = gPHeapBuffer ? gPHeap2 : gPHeap1;
}
void SwapUploadPacketBuffers() {
    gUploadHeapBuffer ^= 1;
    gUploadHeap = gUploadHeapBuffer ? gUploadHeap2 : gUploadHeap1;
}

// The pointer is not held at the half's end. Past it, DrawPacketHeapUsed exceeds gPHeapSize, which
// SendFrameAndFlip counts as an overflow.
void AdvanceDrawPacketHeap(std::uint32_t bytes) { gPHeap += bytes; }
void AdvanceUploadPacketHeap(std::uint32_t bytes) { gUploadHeap += bytes; }

std::uint32_t DrawPacketHeapUsed() {
    std::uint8_t* half = gPHeapBuffer ? gPHeap2 : gPHeap1;
    return half ? static_cast<std::uint32_t>(gPHeap - half) : 0;
}
std::uint32_t DrawPacketHeapFree() {
    const std::uint32_t used = DrawPacketHeapUsed();
    // A used count past the end gives 0, as the unsigned difference would wrap to a huge size.
    return used < gPHeapSize ? gPHeapSize - used : 0;
}
std::uint32_t UploadPacketHeapFree() {
    std::uint8_t* half = gUploadHeapBuffer ? gUploadHeap2 : gUploadHeap1;
    if (!half) return 0;
    const std::uint32_t used = static_cast<std::uint32_t>(gUploadHeap - half);
    return used < gUploadHeapSize ? gUploadHeapSize - used : 0;
}
