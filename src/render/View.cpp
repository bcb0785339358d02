/*
 * Keeps the display's frame bookkeeping in one statically stored View: blank waits, field parity,
 * flip counts and fades. StartFadeIn or StartFadeOut arms a fade, which then advances one step per
 * Flip, whether that comes from SendFrameAndFlip, the FlipOnVBlank call-back or a direct call.
 * ConstructInstance has to run before m_instance is used, because the reference is bound to
 * storage in which no View has been built yet.
 */
#include "render/View.h"

#include "foundation/Clock.h"
#include "render/FrameNum.h"
#include "platform/kernel/Kernel.h"

#include <new>

namespace {

constexpr int kFullAlpha = 255 * 4096;

// The View's storage: built by ConstructInstance, never destroyed.
union ViewStorage {
    constexpr ViewStorage() : m_Unused(0) {}
    ~ViewStorage() {}
    char m_Unused;
    View m_View;
};
constinit ViewStorage s_ViewStorage;

}  // namespace

constinit View& View::m_instance = s_ViewStorage.m_View;

void View::ConstructInstance() { new (&s_ViewStorage.m_View) View(); }

View::View() : m_FadeIn{0, 4096, 0, kFullAlpha}, m_FadeOut{kFullAlpha, -4096, kFullAlpha, 0} {}

void View::SetDisplayMode(int, int, int, int, int, int, int, int, int displayMode, int, int fieldMode) {
    m_DoubleBuffered = displayMode == 0 ? 1 : 0;
    m_Interlaced = 1;
    (void)fieldMode;
    m_BufferIndex = 0;
}

void View::VBlankSync() {
    ++m_VBlankWaits;
    kvoWaitVBlank();
    gFrameNum.store(static_cast<std::uint32_t>(kvoVBlankCount()));
}

// An even vertical-blank count gives field 0, an odd one field 1.
void View::UpdateField() { m_Field = m_Interlaced ? static_cast<int>(kvoVBlankCount() & 1u) : 1; }

void View::Flip() {
    ++m_Flips;
    if (m_FadingIn) {
        // The end test comes before the step, so a fade stops one flip after passing its end. With
        // a step of 255 x 4096 the first flip reaches full, the second overshoots and is clamped,
        // and the third clears the flag.
        if (m_FadeIn.current > m_FadeIn.end)
            m_FadingIn = 0;
        else
            m_FadeIn.current += m_FadeIn.step;
        m_FadeLevel = m_FadeIn.current < 0 ? 0 : (m_FadeIn.current > kFullAlpha ? kFullAlpha : m_FadeIn.current);
    } else if (m_FadingOut) {
        if (m_FadeOut.current < m_FadeOut.end)
            m_FadingOut = 0;
        else
            m_FadeOut.current += m_FadeOut.step;
        m_FadeLevel = m_FadeOut.current < 0 ? 0 : (m_FadeOut.current > kFullAlpha ? kFullAlpha : m_FadeOut.current);
    }
}

void View::GetDisplayPosition(int* x, int* y) const {
    *x = m_DisplayX;
    *y = m_DisplayY;
}

void View::SetDisplayPosition(int x, int y) {
    m_DisplayX = x & 0xFFF;
    m_DisplayY = y & 0x7FF;
}

void View::SetFadeStep(float alphaPerFrame) {
    int step = static_cast<int>(alphaPerFrame * 4096.0f);
    // The current level is kept, so a running fade goes on from there at the new speed.
    m_FadeIn = {m_FadeIn.current, step, 0, kFullAlpha};
    m_FadeOut = {m_FadeOut.current, -step, kFullAlpha, 0};
}

void View::SetFadeDuration(float seconds) {
    if (seconds <= 0.0f) {
        SetFadeStep(255.0f);
        return;
    }
    float secondsPerFrame = 1.0f / static_cast<float>(FramesPerSecond > 0 ? FramesPerSecond : 50);
    // At 50 frames a second, 2 seconds give 2.55 alpha per frame, which SetFadeStep truncates to
    // 10444 units.
    SetFadeStep(secondsPerFrame * 255.0f / seconds);
}

void View::SendFrameAndFlip() {
    ++m_FramesSent;
    Flip();
}

int View::FlipOnVBlank(int) {
    m_instance.Flip();
    if (m_instance.IsDoubleBuffered()) m_instance.ToggleBufferIndex();
    return 0;
}

void View::SetPulseImage(std::uint32_t vramAddress, int, int, int, int, int, int, int) { m_PulseImage = vramAddress; }

void View::StartImagePulse() { m_Pulsing = 1; }

void View::StartFadeIn() {
    m_Pulsing = 0;
    m_FadeIn.current = m_FadeIn.start;
    m_FadingIn = 1;
    m_FadingOut = 0;
}

void View::StartFadeOut(int hold) {
    m_Pulsing = 0;
    m_FadeOut.current = m_FadeOut.start;
    m_FadingOut = 1;
    m_FadingIn = 0;
    m_HoldAfterFadeOut = hold;
}

void View::CancelTransitions() {
    // The displayed level stays as the last Flip left it.
    m_FadingIn = m_FadingOut = m_HoldAfterFadeOut = m_Pulsing = 0;
    m_FadeIn.current = m_FadeIn.start;
    m_FadeOut.current = m_FadeOut.start;
}
