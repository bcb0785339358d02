/*
 * Keeps two half indices: allocating or freeing a heap puts its index back to 0, and swapping
 * flips it.
 */
#include "render/PacketMemory.h"

int gPHeapBuffer = 0;
int gUploadHeapBuffer = 0;

void AllocateDrawPacketBuffers() { gPHeapBuffer = 0; }
void FreeDrawPacketBuffers() { gPHeapBuffer = 0; }
void AllocateUploadPacketBuffers(int) { gUploadHeapBuffer = 0; }
void FreeUploadPacketBuffers() { gUploadHeapBuffer = 0; }
void SwapDrawPacketBuffers() { gPHeapBuffer ^= 1; }
void SwapUploadPacketBuffers() { gUploadHeapBuffer ^= 1; }
