// The display and frame manager: the frame and Z buffers in video memory,
// the double-buffered display, the frame's render layers, the display
// transitions (fades and the pulsing loading image), the frame pacing on
// the vertical blank and the vertical-sync wait thread.
#pragma once

#include <atomic>
#include <cstdint>

class DrawList;
class RenderLayer;

// 50 divided by the vertical-blank interval, and its inverse.
extern float SecondsPerFrame;

// The graphics synthesizer's reset for a video mode (3 is PAL, the only one
// there is): its GIF paths emptied, the output interlaced or not, in field
// (ffmd 0) or frame (1) mode, starting again on the even field.
void GraphicsReset(int mode, int interlace, int videoMode, int ffmd);

// A colour buffer (optionally doubled) with an optional Z buffer in video
// memory, and the drawing-environment packets that select it.
class VramBuffer {
public:
    VramBuffer() = default;
    VramBuffer(std::uint32_t wordAddress, int width, int height, int psm, int zPsm, int zTest, int doubleBuffered,
               int bothContexts);
    VramBuffer(std::uint32_t wordAddress, int width, int height, int psm, int doubleBuffered, int bothContexts);
    void Init(std::uint32_t wordAddress, int width, int height, int psm, int zPsm, int zTest, int doubleBuffered,
              int bothContexts);

    std::uint32_t GetPageCount() const;
    std::uint32_t GetByteSize() const;
    // The 8-quadword packet of colour buffer 0 or 1 and its quadword count.
    const std::uint8_t* GetDrawEnvironment(int buffer) const { return m_DrawEnv[buffer & 1]; }
    std::uint32_t GetDrawEnvironmentQwc() const { return m_BothContexts ? 8 : 6; }
    std::uint64_t GetFrameValue(int buffer) const;
    void SetFrameValue(int buffer, std::uint64_t value);
    std::uint64_t GetZbufValue() const;
    // Moves the colour buffers (and the Z buffer, when there is one) to
    // other pages: FBP and ZBP of every FRAME and ZBUF value.
    void SetBasePages(std::uint32_t framePage, std::uint32_t zPage);
    // The colour buffer drawn into now (the View's buffer index when doubled).
    int CurrentBuffer() const;

    // Replaces each pixel's alpha by bits 8-15 of its Z, RGB kept.
    void CopyDepthToAlpha(DrawList& list) const;
    void AddDepthToAlphaPass(DrawList& list, std::uint32_t textureBase, std::uint32_t frameBase, std::uint32_t zPage,
                             std::uint32_t lines) const;

    std::uint32_t m_BasePage = 0;
    std::uint32_t m_ZPage = 0;
    std::uint16_t m_Width = 0;
    std::uint16_t m_Height = 0;
    std::uint8_t m_Psm = 0;
    std::uint8_t m_ZPsm = 0;
    std::uint8_t m_ZTest = 0;
    int m_DoubleBuffered = 0;
    int m_BothContexts = 0;

private:
    void BuildDrawEnvironment(int buffer);
    alignas(16) std::uint8_t m_DrawEnv[2][8 * 16] = {};
};

// The display registers' images of one display environment of the
// graphics library.
struct GsDisplayEnv {
    std::uint64_t pmode = 0, smode2 = 0, dispfb = 0, display = 0, bgcolor = 0;
};

// A software image of the display registers plus a fade value (alpha in
// 1/4096 units, 255 x 4096 full). The base class does not fade
// (the front end's FadeNone).
class DisplayEnvironment {
public:
    DisplayEnvironment();
    virtual ~DisplayEnvironment() = default;
    virtual void ResetFade() { m_Current = m_Start; }
    virtual int StepFade() { return 0; }

    int Apply();
    int ApplyTransition(const GsDisplayEnv& library);
    void SetFrameBuffer(std::uint32_t byteAddress, int psm, int dbx, int dby, int width, int height);
    void SetSecondFrameBuffer(std::uint32_t byteAddress, int psm, int dbx, int dby, int width, int height);
    void SetPosition(int dx, int dy) { m_Dx[0] = dx, m_Dy[0] = dy; }
    void SetSecondPosition(int dx, int dy) { m_Dx[1] = dx, m_Dy[1] = dy; }
    int Alpha() const;
    std::uint64_t PmodeWith(int alpha) const;

    // Read circuits 1 and 2.
    std::int64_t m_Fbp[2] = {}, m_Fbw[2] = {}, m_Psm[2] = {}, m_Dbx[2] = {}, m_Dby[2] = {};
    std::int64_t m_Dx[2] = {}, m_Dy[2] = {}, m_Magh[2] = {}, m_Magv[2] = {}, m_Dw[2] = {}, m_Dh[2] = {};
    std::int64_t m_En1 = 1, m_En2 = 1, m_Crtmd = 1, m_Mmod = 1, m_Amod = 0, m_Slbg = 1, m_Alp = 0;
    std::int32_t m_Current = 0, m_Step = 0, m_Start = 0, m_End = 0;
};

// Fades up from the start alpha to the end (the front end's FadeUp).
class FadeInEnvironment : public DisplayEnvironment {
public:
    int StepFade() override;
};
// Fades down (the front end's FadeDown).
class FadeOutEnvironment : public DisplayEnvironment {
public:
    int StepFade() override;
};
// Up to a peak, then down (the boot logos; the front end's FadePingPong).
class FadeInOutEnvironment : public DisplayEnvironment {
public:
    void ResetFade() override;
    int StepFade() override;
    std::int32_t m_Peak = 255 * 4096;
};
// Pulses between the end and the upper limit while active.
class ImagePulseEnvironment : public DisplayEnvironment {
public:
    int StepFade() override;
    std::int32_t m_Active = 0;
    std::int32_t m_Upper = 255 * 4096;
};

class View : public VramBuffer {
public:
    enum VSyncThreadState : int { kPolling = 0, kStopRequested = 1, kGoingToSleep = 2, kAsleep = 3 };

    View();

    // Builds the one View (an entry of the start-up's static initialisers).
    static void ConstructInstance();
    static View& m_instance;

    // Start-up.
    void SetDisplayMode(int layerWidth, int layerHeight, int width, int height, int videoMode, int pixelFormat,
                        int zFormat, int zTest, int displayMode, int displayPixelFormat, int fieldMode);
    std::uint32_t GetVramBytes() const;
    void CreateMainLayer();
    RenderLayer* GetMainLayer() const { return m_pMainLayer; }
    void AddRenderLayer(RenderLayer* layer);
    void RemoveRenderLayer(RenderLayer* layer);
    int CountRenderLayers() const;
    RenderLayer* m_pOverlayLayer = nullptr;

    // Per frame.
    void WaitForGraphicsIdle();
    void VBlankSync();
    void ApplyFrameInterval();
    void UpdateField();
    int GetField() const { return m_Field; }
    void Flip();
    void RenderFrame();
    // The frame's two chains: the View's environment, the listed layers,
    // the overlay and the main layer, in that order.
    void BuildFrameChains(std::uint8_t** first, std::uint8_t** second);
    // The screen wipes' two chains, joined after the listed layers (null
    // while there are no wipes).
    static void (*ms_pWipeChains)(std::uint8_t** first, std::uint8_t** second);
    // Sends a chain (a chain handle; the second is carried, not sent).
    void SendFrameAndFlip(std::uint8_t* chain, std::uint8_t* second, int wait);
    static int FlipOnVBlank(int cause);
    bool IsDoubleBuffered() const { return m_DoubleBuffered != 0; }
    void ToggleBufferIndex() { m_BufferIndex ^= 1; }

    // Display position (DX 12 bits, DY 11 bits).
    void GetDisplayPosition(int* x, int* y) const;
    void SetDisplayPosition(int x, int y);
    void OffsetDisplayPosition(int dx, int dy);

    // Transitions.
    void SetFadeStep(float alphaPerFrame);
    void SetFadeDuration(float seconds);
    void SetPulseImage(std::uint32_t vramAddress, int pixelFormat, int dbx, int dby, int width, int height, int x,
                       int y);
    void StartFadeIn();
    void StartFadeOut(int hold);
    void StartImagePulse();
    void CancelTransitions();
    bool IsPulsing() const { return m_Pulsing != 0; }
    bool IsTransitionRunning() const { return m_FadingIn || m_FadingOut; }
    // The fade on screen, 0-255: the alpha of a fade with the background
    // colour, 255 when the picture is shown plainly.
    static int GetFadeLevel();

    // The quit step: background colour black and both read circuits off.
    void BlankDisplay();

    std::uint32_t InternalFrameNum() const { return m_VBlankCount.load(); }
    void VsyncWaitThreadChangeState(VSyncThreadState state);
    static int IncrementVsyncCount(int cause);
    static int VBlankHandler(int cause);
    // The lobby's event poll of the wait thread; empty until the lobby exists.
    static void (*ms_LobbyPoll)();

    GsDisplayEnv m_DisplayEnv[2];
    std::uint8_t m_VideoMode = 3, m_DisplayMode = 1, m_DisplayPsm = 0, m_FieldMode = 0;
    std::uint16_t m_LayerWidth = 0, m_LayerHeight = 0;
    int m_Field = 1;
    std::atomic<std::uint32_t> m_VBlankCount{0};
    std::uint32_t m_LastCount = 0;
    int m_BufferIndex = 0;
    VramBuffer* m_pDisplayBuffer = nullptr;
    struct LayerNode {
        RenderLayer* layer;
        LayerNode* next;
    };
    LayerNode* m_pLayers = nullptr;
    RenderLayer* m_pMainLayer = nullptr;
    std::uint32_t m_RequestedInterval = 1, m_Interval = 1;
    int m_VsyncWait = 1;
    FadeInEnvironment m_FadeIn;
    FadeOutEnvironment m_FadeOut;
    ImagePulseEnvironment m_Pulse;
    int m_FadingIn = 0, m_FadingOut = 0, m_HoldAfterFadeOut = 0, m_Pulsing = 0;
    std::atomic<int> m_ThreadState{kAsleep};
    int m_MainThread = 0, m_WaitThread = 0;
    int m_Interlaced = 1;

    // Frames whose draw packets did not fit the heap half.
    std::uint32_t m_OverflowCount = 0;
    // The handle of the last frame's chain (valid until the heap half is
    // reused; the tools print it).
    std::uint8_t* m_pLastFrameChain = nullptr;
    std::uint32_t m_FramesSent = 0;
    std::uint32_t m_Flips = 0;

private:
    static void VsyncWaitThreadMain(void* arg);
    void FlipDisplay(const GsDisplayEnv& env);
};
