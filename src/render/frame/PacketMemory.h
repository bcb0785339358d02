// The frame's packet memory: the double-buffered draw packet heap, in which
// the frame's draw lists are built, and the texture-upload packet heap. Each
// heap is one 64-byte-aligned block of the global heap holding two halves;
// the main loop flips the halves at the start of every frame.
//
// The host's draw lists are not yet known to fit the console's sizes (their
// records may hold 64-bit host addresses), so every half is made
// kHostPacketScale times the console's size.
#pragma once

#include <cstdint>

constexpr std::uint32_t kHostPacketScale = 2;

// Console sizes of one half.
constexpr std::uint32_t kDrawPacketHalf = 0x6E000;
constexpr std::uint32_t kLargeDrawPacketHalf = 0x100000;
constexpr std::uint32_t kSmallUploadPacketHalf = 0x20000;
constexpr std::uint32_t kUploadPacketHalf = 0x30000;

extern int gPHeapBuffer;             // current half of the draw packet heap (0 or 1)
extern std::uint32_t gPHeapSize;     // bytes per half; 0 while the heap is freed
extern std::uint8_t* gPHeap1;
extern std::uint8_t* gPHeap2;
extern std::uint8_t* gPHeap;         // write pointer
extern int gUploadHeapBuffer;        // current half of the upload packet heap
extern std::uint32_t gUploadHeapSize;
extern std::uint8_t* gUploadHeap1;
extern std::uint8_t* gUploadHeap2;
extern std::uint8_t* gUploadHeap;

// The front end's draw heap (kDrawPacketHalf per half) and a match's
// (kLargeDrawPacketHalf); a heap that exists is freed first.
void AllocateDrawPacketBuffers();
void AllocateLargeDrawPacketBuffers();
void AllocateDrawPacketBuffersOfSize(std::uint32_t consoleHalfBytes);
void FreeDrawPacketBuffers();
// A non-zero flag asks for the small (kSmallUploadPacketHalf) halves, 0 for
// kUploadPacketHalf.
void AllocateUploadPacketBuffers(int flag);
void FreeUploadPacketBuffers();
// The current half flips and the write pointer returns to its start.
void SwapDrawPacketBuffers();
void SwapUploadPacketBuffers();

// The close call-backs of the streams opened on the heaps: the bytes a
// stream used are added to the heap's write pointer.
void AdvanceDrawPacketHeap(std::uint32_t bytes);
void AdvanceUploadPacketHeap(std::uint32_t bytes);
// Bytes of the current half in use, and what is left of it.
std::uint32_t DrawPacketHeapUsed();
std::uint32_t DrawPacketHeapFree();
std::uint32_t UploadPacketHeapFree();
