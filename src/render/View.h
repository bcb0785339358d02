// The display and frame manager. For now the display is a frame counter:
// it paces the frame on the vertical blank, counts flips and rendered
// frames, keeps the display position and runs the fade transitions, and
// draws nothing.
#pragma once

#include <cstdint>

class View {
public:
    View();

    // Builds the one View (an entry of the start-up's static initialisers).
    static void ConstructInstance();
    static View& m_instance;

    // The display set-up of the start-up.
    void SetDisplayMode(int layerWidth, int layerHeight, int width, int height, int videoMode,
                        int pixelFormat, int zFormat, int zTest, int displayMode, int displayPixelFormat,
                        int fieldMode);
    void CreateMainLayer() {}

    // Per frame.
    void WaitForGraphicsIdle() {}
    // Waits for the next vertical blank: the pace of the main loop.
    void VBlankSync();
    // The field being shown (0 or 1); 1 when not interlaced.
    void UpdateField();
    int GetField() const { return m_Field; }
    // Shows the finished buffer, or steps the running transition.
    void Flip();
    // Sends the frame's DMA chain.
    void RenderFrame() { ++m_FramesRendered; }
    // Sends an already built frame at once and flips.
    void SendFrameAndFlip();
    // A vertical-blank call-back (list 1) for the times when no frame is
    // rendered: flips, so the running transition steps, and toggles the
    // draw buffer when double-buffered.
    static int FlipOnVBlank(int cause);
    bool IsDoubleBuffered() const { return m_DoubleBuffered != 0; }
    void ToggleBufferIndex() { m_BufferIndex ^= 1; }

    // The display position (DX 12 bits, DY 11 bits).
    void GetDisplayPosition(int* x, int* y) const;
    void SetDisplayPosition(int x, int y);

    // Transitions. Levels are alpha in 1/4096 units (255 x 4096 is full).
    void SetFadeStep(float alphaPerFrame);
    void SetFadeDuration(float seconds);
    void StartFadeIn();
    void StartFadeOut(int hold);
    void CancelTransitions();
    // The pulsing overlay image (the loading icon): its picture in video
    // memory and its place on screen, then the pulse.
    void SetPulseImage(std::uint32_t vramAddress, int pixelFormat, int bufferWidth, int bufferHeight, int width,
                       int height, int x, int y);
    void StartImagePulse();
    bool IsPulsing() const { return m_Pulsing != 0; }
    bool IsTransitionRunning() const { return m_FadingIn || m_FadingOut; }
    // The display's fade level 0-255.
    int GetFadeLevel() const { return m_FadeLevel >> 12; }

    // Background colour 0 and display mode register 0: a black screen.
    void BlankDisplay() { m_Blanked = 1; }

    std::uint32_t m_Flips = 0;
    std::uint32_t m_FramesRendered = 0;
    std::uint32_t m_FramesSent = 0;  // by SendFrameAndFlip
    std::uint32_t m_VBlankWaits = 0;
    int m_Field = 1;
    int m_BufferIndex = 0;
    int m_DoubleBuffered = 0;
    int m_Interlaced = 0;
    int m_DisplayX = 0;
    int m_DisplayY = 0;
    int m_Blanked = 0;

    struct Fade {
        int current, step, start, end;
    };
    Fade m_FadeIn;
    Fade m_FadeOut;
    int m_FadingIn = 0;
    int m_FadingOut = 0;
    int m_HoldAfterFadeOut = 0;
    int m_Pulsing = 0;
    std::uint32_t m_PulseImage = 0;  // video-memory address of the pulsing image
    int m_FadeLevel = 255 << 12;
};
