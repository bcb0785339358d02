// The frame's packet memory: the double-buffered draw packet heap and the
// texture-upload packet heap. Nothing is drawn yet, so the heaps hold no
// memory; the halves are flipped as the main loop expects.
#pragma once

extern int gPHeapBuffer;       // current half of the draw packet heap (0 or 1)
extern int gUploadHeapBuffer;  // current half of the upload packet heap

void AllocateDrawPacketBuffers();
void FreeDrawPacketBuffers();
// A non-zero flag asks for the small (0x20000-byte) halves.
void AllocateUploadPacketBuffers(int flag);
void FreeUploadPacketBuffers();
void SwapDrawPacketBuffers();
void SwapUploadPacketBuffers();
