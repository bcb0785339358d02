/*
 * Lays four sampling images over the two colour buffers, taking the second buffer to start right
 * behind the first, and publishes the object through a global pointer.
 */
#include "render/nodes/FrameBufferImages.h"

#include "platform/gs/Gs.h"
#include "platform/kernel/Kernel.h"

FrameBufferImages* gpFrameBufferImages = nullptr;

FrameBufferImages::FrameBufferImages()
    : m_Buffer(0, kSize, kSize, KVO_GS_PSMCT32, 1, 0) {
    const std::uint32_t first = m_Buffer.m_BasePage * 8192;
    const std::uint32_t second = first + m_Buffer.GetPageCount() * 8192;
    const std::uint32_t bases[2] = {first, second};
    for (int b = 0; b < 2; ++b) {
        m_Images[2 * b] = VramImage(kSize, kSize, bases[b], KVO_GS_PSMCT32, 0xFBADFF00u, KVO_GS_PSMCT32, 0);
        m_Images[2 * b + 1] = VramImage(kSize, kSize, bases[b], KVO_GS_PSMCT24, 0xFBADFF00u, KVO_GS_PSMCT32, 0);
    }
    gpFrameBufferImages = this;
    // Timer 1: horizontal blanks, cleared at each vertical blank.
    kvoSetTimerMode(1, 0x4AF);
}

FrameBufferImages::~FrameBufferImages() {
    // A newer object may have taken over the global pointer, so only the current one clears it.
    if (gpFrameBufferImages == this) gpFrameBufferImages = nullptr;
}
