// DrawList: a DMA stream for one drawing pass, with its fixed prologue
// (VU1 double buffer, PATH3 open, TEXA and CLAMP, the screen-offset and
// GIF-template quadwords of VU1 data memory) and the placeholder tags that
// become the pass's FLUSHA. The upload stream of texture transfers opens
// and closes with every draw list.
#pragma once

#include "render/frame/DmaStream.h"

class Camera;

#include <cstdint>
#include <vector>

class DrawList : public DmaStream {
public:
    DrawList();
    ~DrawList();
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    // Opens on [start, start + size) and writes the prologue.
    void Begin(std::uint8_t* start, DmaCloseCallback close, std::uint32_t size);
    // Begin on the rest of the draw heap's current half.
    void BeginOnDrawHeap();
    // Opens inside another stream: no prologue, no END tag; its packets
    // become part of the parent's chain when it closes.
    void OpenInDmaStream(DmaStream& parent);
    // Returns the chain handle.
    std::uint8_t* End();
    int CloseInDmaStream();

    // A zero placeholder tag, remembered for the close (and the texture
    // code's batch markers).
    void AddPlaceholder();
    // The pending placeholder (the first), taken off the list; null when
    // there is none.
    std::uint8_t* TakePendingPlaceholder();

    // The camera's blocks, skipped by the chain and fetched by REF: the
    // identity, V1 and V2 (12 quadwords), then V3 (4). Render nodes without
    // a world matrix load the first as their transform.
    void AddCameraMatrices(const Camera& camera);
    // The camera constants of VU1 15-23: the layer window's scale, the
    // layer window's matrix and the guard window's (4095.9375 square), both
    // transposed.
    void SetupCamera(const Camera& camera);

    std::uint32_t m_CameraBlocks[2] = {};
    std::uint64_t m_DefaultTest = 0;
    std::uint64_t m_DefaultZbuf = 0;
    // FRAME_1 of the drawing environment last written into the list (a
    // render layer's, a render target's); frame masks apply to it. Until
    // one is written, the View's buffer drawn into.
    std::uint64_t m_Frame1 = 0;
    bool m_HasFrame1 = false;
    std::uint64_t CurrentFrameValue() const;
    int m_TranslucentPass = 0;
    std::uint8_t* m_pLastBatchMarker = nullptr;
    DmaStream* m_pParent = nullptr;

private:
    void Finish();
    std::vector<std::uint8_t*> m_Placeholders;
};

// The stream of texture transfers, opened and closed with each draw list.
extern DmaStream gUploadStream;
extern int gUploadStreamFlags[2];
// Set by the texture code once the open upload batch has a marker in a draw
// list (only then do its transfers run); cleared whenever the stream opens
// or closes.
extern bool gUploadBatchMarked;
// Closes the open upload batch: a closing GIF tag when it holds uploads,
// then the END tag.
void CloseUploadBatch();
