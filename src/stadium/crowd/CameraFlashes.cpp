#include "stadium/crowd/CameraFlashes.h"

#include "render/PresentationRandom.h"
#include "stadium/crowd/CrowdSections.h"

#include <cmath>
#include <utility>

namespace {

constexpr float kFlashRampStep = 2.0f;  // points a frame
constexpr float kFlashFadeStep = 0.2f;  // a frame at normal speed

CameraFlashes* s_CameraFlashes = nullptr;
CameraFlashes::SpeedHook s_FlashSpeedHook = nullptr;

}  // namespace

CameraFlashes::CameraFlashes(const Vec4* points, int count) {
    m_Flags = kFlagFirst | kFlagNotInTree;
    s_CameraFlashes = this;
    if (points != nullptr && count > 0) m_Points.assign(points, points + count);
    for (Vec4& p : m_Points) p.w = 1.0f;
    // Shuffled, so that the first points lit lie all over the stands.
    const auto n = static_cast<std::uint32_t>(m_Points.size());
    if (n >= 2)
        for (std::uint32_t k = 0; k < 2 * n; ++k) {
            const std::uint32_t a = PresentationRandom::IntFastRand(n);
            std::uint32_t b = PresentationRandom::IntFastRand(n);
            while (b == a) b = PresentationRandom::IntFastRand(n);
            std::swap(m_Points[a], m_Points[b]);
        }
}

CameraFlashes::~CameraFlashes() {
    if (s_CameraFlashes == this) s_CameraFlashes = nullptr;
}

CameraFlashes* CameraFlashes::Current() { return s_CameraFlashes; }

void CameraFlashes::SetPlaybackSpeedHook(SpeedHook hook) { s_FlashSpeedHook = hook; }

void CameraFlashes::Start(int frames, float fraction) {
    if (s_CameraFlashes == nullptr) return;
    s_CameraFlashes->m_Countdown = frames;
    Begin(fraction);
}

void CameraFlashes::Begin(float fraction) {
    CameraFlashes* f = s_CameraFlashes;
    if (f == nullptr || f->m_Points.empty()) return;
    f->m_RampingUp = 1;
    f->m_RampingDown = 0;
    f->m_Target = 0.0f;
    const int count = f->PointCount();
    int lit = static_cast<int>(static_cast<float>(count) * fraction);
    if (lit < 0) lit = 0;
    f->m_Active = lit;
    f->m_LitCount = lit > count ? count : lit;
    for (int i = 0; i < f->m_LitCount; ++i) f->m_Points[i].w = 1.0f;
}

void CameraFlashes::Stop() {
    if (s_CameraFlashes == nullptr) return;
    s_CameraFlashes->m_Countdown = -1;
    s_CameraFlashes->m_RampingDown = 1;
    s_CameraFlashes->m_RampingUp = 0;
}

void CameraFlashes::Animate() {
    m_PlaybackSpeed = std::fabs(s_FlashSpeedHook != nullptr ? s_FlashSpeedHook() : 1.0f);
    const int count = PointCount();
    if (m_Active && count > 0) {
        if (!m_RampingUp) m_LitCount = static_cast<int>(m_Target);
        if (m_LitCount > count) m_LitCount = count;
        if (m_LitCount < 0) m_LitCount = 0;
        for (int i = 0; i < m_LitCount; ++i) {
            Vec4& p = m_Points[i];
            const float fade = p.w + kFlashFadeStep * m_PlaybackSpeed;
            if (fade <= 1.0f) {
                p.w = fade;
                continue;
            }
            // This flash is over: a point beyond the ramp stays dark, any
            // other flashes again one time in ten.
            if ((m_RampingUp || m_RampingDown) && static_cast<int>(m_Target) < i)
                p.w = 1.0f;
            else if (PresentationRandom::IntFastRand(10) == 0)
                p.w = 0.5f - 0.5f * PresentationRandom::Uniform();
            else
                p.w = 1.0f;
        }
        for (int i = m_LitCount; i < count; ++i) m_Points[i].w = 1.0f;
        if (m_RampingDown && m_Target > 0.0f) m_Target -= kFlashRampStep;
        if (m_RampingUp) {
            if (m_Target < static_cast<float>(m_LitCount)) {
                m_Target += kFlashRampStep;
            } else {
                m_Target = static_cast<float>(m_LitCount);
                m_RampingUp = 0;
            }
        }
        if (m_RampingDown && m_Target <= 0.0f) {
            m_LitCount = 0;
            m_Active = 0;
        }
    }
    if (m_Countdown > 0 && --m_Countdown == 0) Stop();
}

int CameraFlashes::LitNow() const {
    int n = 0;
    for (int i = 0; m_Active && i < m_LitCount && i < PointCount(); ++i) n += m_Points[i].w < 1.0f ? 1 : 0;
    return n;
}

CameraFlashes* MakeCameraFlashes() {
    if (CrowdSections::FlashPointCount() <= 0) return nullptr;
    return new CameraFlashes(CrowdSections::FlashPoints(), CrowdSections::FlashPointCount());
}
