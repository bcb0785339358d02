/*
 * Keeps a set of shuffled points, fades and relights a prefix of them, and draws those still
 * shining as quads turned to the camera. The constructor builds one vertex buffer with four
 * vertices a point and registers the node as the current one, on which the static calls act. Step
 * changes fades and counts; Cull turns them into colours and positions and counts the shining
 * points; Render queues the instances only if that count is above zero, so it depends on the Cull
 * before it.
 */
#include "stadium/crowd/CameraFlashes.h"

#include "foundation/References.h"
#include "platform/kernel/Kernel.h"
#include "render/Camera.h"
#include "render/PresentationRandom.h"
#include "render/scene/RenderGraph.h"
#include "stadium/crowd/CrowdSections.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr float kFlashRampStep = 2.0f;  // points a frame
constexpr float kFlashFadeStep = 0.2f;  // a frame at normal speed
constexpr float kFlashSize = 200.0f;    // the glow's half width, world units (a few pixels from across the pitch)
constexpr const char* kFlashShader = "CameraFlashShader";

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
    // A lone point is not shuffled: the inner loop would look forever for a second index that
    // differs from the first.
    if (n >= 2)
        for (std::uint32_t k = 0; k < 2 * n; ++k) {
            const std::uint32_t a = PresentationRandom::IntFastRand(n);
            std::uint32_t b = PresentationRandom::IntFastRand(n);
            while (b == a) b = PresentationRandom::IntFastRand(n);
            std::swap(m_Points[a], m_Points[b]);
        }
    // Without points the buffer and node stay null, which Cull tests before it writes anything.
    if (n == 0) return;
    // A strip of four vertices a point; the world matrix is the identity.
    m_pBuffer = std::make_unique<DynamicMeshBuffer>(static_cast<std::uint16_t>(4 * n), static_cast<std::uint16_t>(n), 4);
    m_pBuffer->Allocate(true, nullptr);
    DynamicMeshWriter st(DynamicMeshWriter::kTexCoords, 0, m_pBuffer.get());
    // Texture corners never change, so they are written once here. Bit 0 of i picks the column and
    // bit 1 the row: i = 6 gives (0, 4096).
    for (std::uint32_t i = 0; i < 4 * n; ++i, st.NextVertex())
        st.WriteTexCoords(static_cast<std::int16_t>((i & 1) * 4096), static_cast<std::int16_t>((i >> 1 & 1) * 4096));
    m_pNode = std::make_unique<RenderNode>(nullptr, "flashes", reinterpret_cast<SubMeshData*>(m_pBuffer->Block()), 0,
                                           nullptr, kFlashShader);
    void* order = References::FindReference("EntityNode", 6);
    // If either is lacking, the instance list stays empty and Render has nothing to queue.
    if (m_pNode->IsValid() && order != nullptr)
        AddRenderInstance(m_Instances, new RenderInstance(this, order, m_pNode.get(), &m_Context));
    else
        kvoPrintf("camera flashes: %s; none is drawn\n", order == nullptr ? "no render-order node \"EntityNode\"" : "no flash mesh");
}

CameraFlashes::~CameraFlashes() {
    // A node built later may have taken over as the current one; then its registration must
    // survive this destructor.
    if (s_CameraFlashes == this) s_CameraFlashes = nullptr;
    for (RenderInstance* i : m_Instances.m_Instances) delete i;
}

int CameraFlashes::Cull(DrawList&, const Camera& camera) {
    // Reset before the early return, so that a disabled node leaves no old count for Render.
    m_Shown = 0;
    if (!m_pBuffer || !m_pNode || !m_Enabled) return 2;
    // The camera's right and up in the world: the rows of its world matrix.
    const Matrix44& w = camera.m_World;
    const Vec4 right{w.m[0][0], w.m[0][1], w.m[0][2], 0.0f}, up{w.m[1][0], w.m[1][1], w.m[1][2], 0.0f};
    DynamicMeshWriter colour(DynamicMeshWriter::kColours, 0, m_pBuffer.get());
    DynamicMeshWriter pos(DynamicMeshWriter::kPositions, 0, m_pBuffer.get());
    const int count = PointCount();
    for (int i = 0; i < count; ++i) {
        const Vec4& p = m_Points[static_cast<std::size_t>(i)];
        const bool lit = m_Active && i < m_LitCount && p.w < 1.0f;
        m_Shown += lit ? 1 : 0;
        // Full colour plus the change times the fade: white, fading out.
        const auto alpha = static_cast<std::uint8_t>(lit ? std::clamp(128.0f * (1.0f - p.w), 0.0f, 128.0f) : 0.0f);
        // The quad shrinks as it fades: 200 at fade 0, 150 at 0.5. Dark points are still written,
        // with size 0, because the writers advance in step with the points and last frame's quad
        // must be overwritten.
        const float size = lit ? kFlashSize * (1.0f - 0.5f * p.w) : 0.0f;
        for (int v = 0; v < 4; ++v) {
            const float sx = (v & 1) ? size : -size, sy = (v & 2) ? -size : size;
            // The strip's first two vertices close no triangle.
            const std::uint8_t rgba[4] = {255, 255, static_cast<std::uint8_t>(v < 2 ? 254 : 255), alpha};
            colour.WriteColour(rgba);
            pos.WritePosition(static_cast<std::int16_t>(p.x + sx * right.x + sy * up.x),
                              static_cast<std::int16_t>(p.y + sx * right.y + sy * up.y),
                              static_cast<std::int16_t>(p.z + sx * right.z + sy * up.z));
            colour.NextVertex();
            pos.NextVertex();
        }
    }
    return 2;
}

void CameraFlashes::Render() {
    if (!m_Enabled || m_Shown == 0) return;
    for (RenderInstance* i : m_Instances.m_Instances) static_cast<RenderOrderNode*>(i->m_pOrderNode)->Queue(i);
}

void CameraFlashes::RefreshRenderInstances() { ::RefreshRenderInstances(m_Instances); }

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
    // Holds the count before capping, but is tested only as a flag: a fraction of 0 leaves it 0
    // and Step then changes no point. With 400 points and 0.25, 100 take part.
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

void CameraFlashes::StepCurrent() {
    if (s_CameraFlashes != nullptr) s_CameraFlashes->Step();
}

void CameraFlashes::Step() {
    m_PlaybackSpeed = std::fabs(s_FlashSpeedHook != nullptr ? s_FlashSpeedHook() : 1.0f);
    const int count = PointCount();
    if (m_Active && count > 0) {
        // During the ramp up the count stays at its full value while the target climbs below it;
        // afterwards it follows the target. A Stop halfway up therefore cuts the count to the
        // target reached so far.
        if (!m_RampingUp) m_LitCount = static_cast<int>(m_Target);
        if (m_LitCount > count) m_LitCount = count;
        if (m_LitCount < 0) m_LitCount = 0;
        for (int i = 0; i < m_LitCount; ++i) {
            Vec4& p = m_Points[i];
            const float fade = p.w + kFlashFadeStep * m_PlaybackSpeed;
            // At speed 0 a dark point stays at exactly 1 and leaves here, so a paused replay
            // relights nothing. At speed 1 a point at 0.9 reaches 1.1 and counts as over.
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
        // Points the shrinking count has just dropped go dark at once, even in mid-flash.
        for (int i = m_LitCount; i < count; ++i) m_Points[i].w = 1.0f;
        if (m_RampingDown && m_Target > 0.0f) m_Target -= kFlashRampStep;
        if (m_RampingUp) {
            if (m_Target < static_cast<float>(m_LitCount)) {
                m_Target += kFlashRampStep;
            } else {
                // Steps of two can overshoot an odd count: for 5 the target goes 2, 4, 6, and the
                // next step sets it to 5 and ends the ramp.
                m_Target = static_cast<float>(m_LitCount);
                m_RampingUp = 0;
            }
        }
        if (m_RampingDown && m_Target <= 0.0f) {
            m_LitCount = 0;
            m_Active = 0;
        }
    }
    // Counts steps whatever the playback speed. Stop only sets the flags, so the ramp down begins
    // with the next step.
    if (m_Countdown > 0 && --m_Countdown == 0) Stop();
}

int CameraFlashes::LitNow() const {
    int n = 0;
    for (int i = 0; m_Active && i < m_LitCount && i < PointCount(); ++i) n += m_Points[i].w < 1.0f ? 1 : 0;
    return n;
}

CameraFlashes* MakeCameraFlashes() {
    // No node is made without points, so Current stays as it was and the static calls cope with
    // null.
    if (CrowdSections::FlashPointCount() <= 0) return nullptr;
    return new CameraFlashes(CrowdSections::FlashPoints(), CrowdSections::FlashPointCount());
}
