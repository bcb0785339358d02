/*
 * Both markers blend between a state 0 and a state 1 by a frame counter that SetActive restarts
 * and Draw advances. Draw turns the counter into a t from 0 to 1, sets up the member shape from
 * it, draws the shape and only then steps the counter, so the starting state is drawn once before
 * it moves. Switching on runs t from 1 down to 0, so the fields ending in 0 hold the look an
 * active marker settles in. A hidden marker returns before the step and its animation waits.
 */
#include "menuframework/special/ControllerMarker.h"

#include <algorithm>
#include <cmath>

namespace {

// One frame on: down to 0 with the direction set, else up to the total;
// the animation ends there.
void StepControllerFrame(std::int32_t& animating, std::int32_t direction, std::int32_t& current, std::int32_t total) {
    if (!animating) return;
    if (direction) {
        if (current > 0) --current;
        if (current <= 0) animating = 0;
    } else {
        if (current < total) ++current;
        if (current >= total) animating = 0;
    }
}

// Switched on: from the last frame back to 0; off: from 0 up to the total.
void StartControllerFrames(bool active, std::int32_t& animating, std::int32_t& direction, std::int32_t& current,
                           std::int32_t total) {
    direction = active ? 1 : 0;
    animating = 1;
    current = active ? total : 0;
}

}  // namespace

std::uint32_t ControllerMarkerColour(std::uint32_t a, std::uint32_t b, float t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = float(a >> shift & 0xFF), cb = float(b >> shift & 0xFF);
        // The clamp keeps a t outside 0 to 1 from spilling into the next channel: 0 to 255 at t
        // 1.5 gives 382.5, held at 255.
        const float v = std::clamp(ca + (cb - ca) * t, 0.0f, 255.0f);
        out |= std::uint32_t(v) << shift;
    }
    return out;
}

ControllerMarker::ControllerMarker() {
    m_Info = MenuGraphicIds::Record(13);
    m_Bitmap.SetName("controller_markerpim");
    m_Bitmap.SetParent(this);
}

void ControllerMarker::SetActive(bool active) {
    StartControllerFrames(active, m_Animating, m_Direction, m_CurrentFrame, m_TotalFrames);
}

void ControllerMarker::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    if (m_Flags & kHidden) return;
    const int range = m_TotalFrames - m_StartFrame;
    // The blend stays at 0 until the counter passes the start frame: with start 4 and total 10,
    // frame 7 gives 3 / 6 = 0.5. An empty range counts as finished, which also avoids dividing by
    // zero.
    const float t = range != 0 ? float(std::max(0, m_CurrentFrame - m_StartFrame)) / float(range) : 1.0f;
    const float a = m_Angle0 + (m_Angle1 - m_Angle0) * t;
    m_Bitmap.SetRotation(a);
    const float s = m_Scale0 + (m_Scale1 - m_Scale0) * t;
    m_Bitmap.m_TopLeft = NDCPoint(0.0f, 0.0f);
    m_Bitmap.m_BottomRight = NDCPoint(0.055f * s, 0.07f * s);
    const float hw = 0.0275f * s, hh = 0.035f * s;
    const float px = m_pParent != nullptr ? m_pParent->m_Position.x : 0.0f;
    const float py = m_pParent != nullptr ? m_pParent->m_Position.y : 0.0f;
    // The bitmap's own parent is this marker, which stands at the origin
    // while the picture is placed about the parent's box.
    const NDCPoint saved = m_Position;
    m_Position = NDCPoint();
    // The offset from centre to corner is rotated too, so the picture turns and grows about a
    // fixed centre at the parent's place plus (0.0275, 0.035). At angle 0 and scale 2 the corner
    // lies at px - 0.0275, py - 0.035.
    m_Bitmap.SetPosition(px - (hw * std::cos(a) + hh * std::sin(a)) + 0.0275f,
                         py + (hw * std::sin(a) - hh * std::cos(a)) + 0.035f);
    m_Bitmap.SetFlag(kRefresh);
    m_Bitmap.Setup();
    m_Bitmap.m_Colour = ControllerMarkerColour(m_Colour0, m_Colour1, t);
    m_Bitmap.MenuBitmap::Draw(viewport, list, textures);
    m_Position = saved;
    StepControllerFrame(m_Animating, m_Direction, m_CurrentFrame, m_TotalFrames);
}

ControllerMarkerRect::ControllerMarkerRect() {
    m_Info = MenuGraphicIds::Record(12);
    m_Rect.SetParent(this);
}

void ControllerMarkerRect::SetActive(bool active) {
    StartControllerFrames(active, m_Animating, m_Direction, m_CurrentFrame, m_TotalFrames);
}

void ControllerMarkerRect::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    if (m_Flags & kHidden) return;
    const float t = m_TotalFrames != 0 ? float(m_CurrentFrame) / float(m_TotalFrames) : 1.0f;
    m_Rect.m_Colour = ControllerMarkerColour(m_Colour0, m_Colour1, t);
    const float w = m_Width0 + (m_Width1 - m_Width0) * t;
    const float px = m_pParent != nullptr ? m_pParent->m_Position.x : 0.0f;
    const float py = m_pParent != nullptr ? m_pParent->m_Position.y : 0.0f;
    const NDCPoint saved = m_Position;
    m_Position = NDCPoint();
    // Mode 0 keeps the right edge at px + m_Width1 and grows to the left: a width of 0.05 with
    // m_Width1 0.2 starts at px + 0.15. Other modes keep the left edge at px.
    if (m_LayoutMode == 0) m_Rect.SetPosition(px - w + m_Width1, py);
    else m_Rect.SetPosition(px, py);
    m_Rect.SetFlag(kRefresh);
    m_Rect.SetWH(w, m_Rect.m_Height);
    m_Rect.MenuRect::Draw(viewport, list, textures);
    m_Position = saved;
    StepControllerFrame(m_Animating, m_Direction, m_CurrentFrame, m_TotalFrames);
}
