// The frame buffers as pictures: a buffer object over the display's two
// colour buffers and four 512 x 512 image slots on their pages (per buffer
// one with its alpha, one without), so that effects can sample what was
// drawn. Made at the start of a match and deleted at its end; making it
// also sets EE timer 1 counting scan lines within the frame.
#pragma once

#include "render/frame/View.h"
#include "render/images/VramImage.h"

class FrameBufferImages {
public:
    static constexpr int kSize = 512;
    FrameBufferImages();
    ~FrameBufferImages();
    FrameBufferImages(const FrameBufferImages&) = delete;
    FrameBufferImages& operator=(const FrameBufferImages&) = delete;

    // Image 0 and 1 on the first buffer (with and without alpha), 2 and 3
    // on the second.
    const VramImage& Image(int i) const { return m_Images[i & 3]; }

    VramBuffer m_Buffer;
    VramImage m_Images[4];
};

extern FrameBufferImages* gpFrameBufferImages;
