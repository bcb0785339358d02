/*
 * Turns a lens description and a camera pose into matrices and frustum planes, and projects points
 * to pixels. Read and LookAt only store lens and pose; UpdateProjection then builds the screen and
 * clip matrices with their inverses, and UpdateView combines these with the pose. After a lens
 * change UpdateProjection must therefore run before UpdateView, while a new pose needs only
 * UpdateView. GetFrustumPlanes and WorldToScreen rely on UpdateView's results. Points are row
 * vectors, so the left matrix of a product applies first.
 */
#include "render/Camera.h"

#include "foundation/MathUtil.h"
#include "foundation/XmlNode.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float kLensDegrees = 0.0174533f;

void LensIdentity(Matrix44& m) {
    std::memset(&m, 0, sizeof m);
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
}

// Row-vector rotations: p x R turns p by the angle about the axis.
void LensAppendRotation(Matrix44& m, int axis, float degrees) {
    const float s = std::sin(degrees * kLensDegrees), c = std::cos(degrees * kLensDegrees);
    Matrix44 r;
    LensIdentity(r);
    // The two other axes in cyclic order: for axis 0 they are y and z, and a positive angle turns
    // y towards z.
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    r.m[a][a] = c;
    r.m[a][b] = s;
    r.m[b][a] = -s;
    r.m[b][b] = c;
    Matrix44Vu0::Multiply(m, m, r);
}

// Rotation transposed, translation -(t x R^T).
void LensInvertRigid(Matrix44& out, const Matrix44& m) {
    // Transposing inverts only orthonormal axes, so m must hold no scale. The result is built
    // aside, so out may be m itself.
    Matrix44 r;
    LensIdentity(r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[j][i];
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = -(m.m[3][0] * r.m[0][j] + m.m[3][1] * r.m[1][j] + m.m[3][2] * r.m[2][j]);
    out = r;
}

// General inverse by elimination; the identity for a singular matrix.
void LensInvert(Matrix44& out, const Matrix44& m) {
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j) a[i][j] = j < 4 ? m.m[i][j] : (j - 4 == i ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c) {
        // The largest remaining entry becomes the pivot to limit rounding; only an exact zero
        // counts as singular.
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        if (a[p][c] == 0.0) {
            LensIdentity(out);
            return;
        }
        if (p != c)
            for (int j = 0; j < 8; ++j) std::swap(a[p][j], a[c][j]);
        const double d = a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c && a[r][c] != 0.0) {
                const double f = a[r][c];
                for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
            }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = static_cast<float>(a[i][j + 4]);
}

Vec4 LensTransform(const Vec4& p, const Matrix44& m) {
    return Vec4{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + p.w * m.m[3][0],
                p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + p.w * m.m[3][1],
                p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + p.w * m.m[3][2],
                p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + p.w * m.m[3][3]};
}

Vec4 LensSub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vec4 LensCross(const Vec4& a, const Vec4& b) {
    return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float LensDot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec4 LensNormalise(const Vec4& v) {
    const float l = std::sqrt(LensDot(v, v));
    // A zero vector stays zero instead of dividing by zero; LookAt tests for that.
    return l > 0.0f ? Vec4{v.x / l, v.y / l, v.z / l, 0.0f} : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

// A plane through `at` with the given normal, d = -n . at.
Vec4 LensPlaneThrough(const Vec4& normal, const Vec4& at) { return Vec4{normal.x, normal.y, normal.z, -LensDot(normal, at)}; }

// A null node and a missing child both give the fallback.
float LensChildFloat(const XmlNode* node, const char* name, float fallback) {
    const XmlNode* c = node ? node->SelectSingleNode(name) : nullptr;
    return c ? c->NodeFloatValue() : fallback;
}

}  // namespace

Camera::Camera(void* owner, int frameWidth, int frameHeight, char zFormat)
    : m_pOwner(owner),
      m_FrameWidth(static_cast<std::uint16_t>(frameWidth)),
      m_FrameHeight(static_cast<std::uint16_t>(frameHeight)) {
    m_Viewport[2] = m_FrameWidth;
    m_Viewport[3] = m_FrameHeight;
    SetDepthRange(zFormat);
}

// UpdateProjection reads the format and range, so a change shows only after it and UpdateView have
// run again.
void Camera::SetDepthRange(char zFormat) {
    m_ZFormat = zFormat;
    switch (zFormat) {
    case '0': m_DepthRange = 268435456.0f; break;
    case '2':
    case ':': m_DepthRange = 65535.0f; break;
    default: m_DepthRange = 16777215.0f; break;
    }
}

void Camera::Read(const XmlNode* node) {
    // Aspect handling and focal length go back to their defaults on every read.
    m_UseScreenAspect = 1;
    m_FocalLength = kDefaultFocalLength;
    m_Near = LensChildFloat(node, "Near", 1.0f);
    m_Far = LensChildFloat(node, "Far", 65535.0f);
    // The factor applies to the default too: without the child the width is 1.257 x 2.54 = 3.193.
    m_ViewPlaneWidth = LensChildFloat(node, "ViewPlaneWidth", 1.257f) * 2.54f;
    m_ViewPlaneHeight = LensChildFloat(node, "ViewPlaneHeight", 0.945f) * 2.54f;
    if (const XmlNode* off = node ? node->SelectSingleNode("DisableScreenAspectRatio") : nullptr) {
        // The element's presence alone switches the mode; a missing attribute keeps the view size
        // already held.
        m_UseScreenAspect = 0;
        if (const XmlNode* w = off->GetAttribute("viewWidth")) m_ViewWidth = w->AttributeFloatValue();
        if (const XmlNode* h = off->GetAttribute("viewHeight"))
            m_ViewHeight = h->AttributeFloatValue();
    }
}

void Camera::LookAt(const Vec4& from, const Vec4& at) {
    position = Vec4{from.x, from.y, from.z, 1.0f};
    // Rounding can leave a unit component slightly beyond 1, where asin gives NaN, hence the clamp
    // on d.y below. Looking towards +x gives the angles 0 and -90.
    Vec4 d = LensNormalise(LensSub(at, from));
    // With both points equal there is no direction, so +z is taken.
    if (LensDot(d, d) == 0.0f) d = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    // The viewing direction of angles (x, y, 0) is (-cos x sin y, sin x, -cos x cos y).
    m_Angles = Vec4{std::asin(d.y < -1.0f ? -1.0f : d.y > 1.0f ? 1.0f : d.y) / kLensDegrees,
                    std::atan2(-d.x, -d.z) / kLensDegrees, 0.0f, 0.0f};
    // UpdateView derives the same direction from the angles; setting it here makes it available
    // before then.
    forward = Vec4{d.x, d.y, d.z, 0.0f};
}

float Camera::FocalLengthInPixels() const {
    // With screen aspect the width is fixed at 512 units, which PixelScale stretches to the real
    // frame.
    const float across = m_UseScreenAspect ? 512.0f : static_cast<float>(m_FrameWidth);
    return m_FocalLength * across / m_ViewPlaneWidth;
}

// Pixels per lens unit in each direction. With screen aspect, 640 by 480 gives 1.25 for both; wide
// screen lowers sx to 0.9375, since a 4:3 picture stretched to 16:9 widens by a third. Otherwise
// the view size divides, so neither side of it may be zero.
void Camera::PixelScale(float width, float height, float* sx, float* sy) const {
    if (m_UseScreenAspect) {
        *sx = width / 512.0f * (m_WideScreen ? 0.75f : 1.0f);
        *sy = height / 512.0f * 1.3333334f;
    } else {
        *sx = width / m_ViewWidth;
        *sy = height / m_ViewHeight;
    }
}

float Camera::VerticalFieldOfView() const {
    float sx, sy;
    PixelScale(m_FrameWidth, m_FrameHeight, &sx, &sy);
    // With screen aspect the height over sy is 384 whatever the frame, so a focal length of 192
    // pixels gives 90 degrees.
    return 2.0f * std::atan((m_FrameHeight / sy) / 2.0f / FocalLengthInPixels()) / kLensDegrees;
}

void Camera::UpdateProjection() {
    const float f = FocalLengthInPixels();
    float sx, sy;
    PixelScale(m_FrameWidth, m_FrameHeight, &sx, &sy);
    const float cx = kCentre / 16.0f, cy = kCentre / 16.0f;
    float nearEff = m_Near;
    // Moves the near distance out only for the value 1, Read's default. At focal length 250 it
    // becomes 2, or 17 for format '0', whose ratio is 4294967296 / 268435456 = 16. The clip matrix
    // keeps m_Near.
    if (m_Near == 1.0f && m_HasZBuffer) {
        float zmax = 16777215.0f;
        if (m_ZFormat == '0') zmax = 4294967296.0f;
        if (m_ZFormat == '2' || m_ZFormat == ':') zmax = 65535.0f;
        nearEff = m_Near + (zmax / m_DepthRange) * (m_FocalLength / 250.0f);
    }
    // Camera space to 12.4 screen: X = 16 (cx + f sx x / z), Y = 16 (cy - f sy y / z),
    // depth = top x near / z.
    std::memset(&m_Projection, 0, sizeof m_Projection);
    m_Projection.m[0][0] = 16.0f * f * sx;
    m_Projection.m[1][1] = -16.0f * f * sy;
    m_Projection.m[2][0] = 16.0f * cx;
    m_Projection.m[2][1] = 16.0f * cy;
    m_Projection.m[2][3] = 1.0f;
    // The near plane at the top of the Z buffer's range: a 16-bit buffer's
    // own top, or its depths would all saturate and no test tell them apart.
    const float depthTop = m_ZFormat == '2' || m_ZFormat == ':' ? 65535.0f : kDepthNearValue;
    // Depth falls with distance: it is depthTop at the near distance and half of that at twice the
    // distance, so larger values are closer.
    m_Projection.m[3][2] = depthTop * nearEff;
    LensInvert(m_InverseProjection, m_Projection);

    // Clip depth over w runs from -1 at near to 1 at far. Near and far must differ, and neither
    // may be 0, or the terms below divide by zero.
    const float n = m_Near, fa = m_Far;
    std::memset(&m_Clip, 0, sizeof m_Clip);
    m_Clip.m[0][0] = sx * f / 2047.0f;
    m_Clip.m[1][1] = sy * f / 2047.0f;
    m_Clip.m[2][2] = (fa + n) / (fa - n);
    m_Clip.m[2][3] = 1.0f;
    m_Clip.m[3][2] = -2.0f * fa * n / (fa - n);
    std::memset(&m_InverseClip, 0, sizeof m_InverseClip);
    m_InverseClip.m[0][0] = 2047.0f / (sx * f);
    m_InverseClip.m[1][1] = 2047.0f / (sy * f);
    m_InverseClip.m[2][3] = (n - fa) / (2.0f * fa * n);
    m_InverseClip.m[3][2] = 1.0f;
    m_InverseClip.m[3][3] = (fa + n) / (2.0f * fa * n);
}

void Camera::UpdateView() {
    LensIdentity(m_World);
    // The order matters: LookAt's angles assume that the turn about x happens before the one about
    // y.
    LensAppendRotation(m_World, 0, m_Angles.x);
    LensAppendRotation(m_World, 1, m_Angles.y);
    LensAppendRotation(m_World, 2, m_Angles.z);
    m_World.m[3][0] = position.x;
    m_World.m[3][1] = position.y;
    m_World.m[3][2] = position.z;
    LensInvertRigid(m_InverseWorld, m_World);
    // The camera looks along its own -z, while the projection divides by a positive z. Negating
    // the z axis puts points in front at positive depth; the axes stay orthonormal, so the rigid
    // inverse still holds.
    m_FlippedWorld = m_World;
    for (int j = 0; j < 3; ++j) m_FlippedWorld.m[2][j] = -m_World.m[2][j];
    LensInvertRigid(m_View, m_FlippedWorld);

    Matrix44Vu0::Multiply(m_WorldToScreen, m_View, m_Projection);
    // Inverses multiply in reverse order: screen to camera first, then camera to world.
    Matrix44Vu0::Multiply(m_ScreenToWorld, m_InverseProjection, m_FlippedWorld);
    Matrix44Vu0::Multiply(m_WorldToClip, m_View, m_Clip);
    Matrix44Vu0::Multiply(m_ClipToWorld, m_InverseClip, m_FlippedWorld);

    forward = LensNormalise(Vec4{m_FlippedWorld.m[2][0], m_FlippedWorld.m[2][1], m_FlippedWorld.m[2][2], 0.0f});
    const Vec4 nearPoint{position.x + forward.x * m_Near, position.y + forward.y * m_Near,
                         position.z + forward.z * m_Near, 1.0f};
    m_NearPlaneDistance = LensDot(forward, nearPoint);
}

void Camera::GetFrustumPlanes(Vec4 planes[5], float width, float height) const {
    float sx, sy;
    PixelScale(m_FrameWidth, m_FrameHeight, &sx, &sy);
    const float f = FocalLengthInPixels();
    // The scale comes from the whole frame while the size is the caller's, so a smaller window
    // gives a narrower frustum.
    const float hw = (width / 2.0f) / sx, hh = (height / 2.0f) / sy;
    const Vec4 tr = LensTransform(Vec4{hw, hh, -f, 1.0f}, m_World);
    const Vec4 tl = LensTransform(Vec4{-hw, hh, -f, 1.0f}, m_World);
    const Vec4 bl = LensTransform(Vec4{-hw, -hh, -f, 1.0f}, m_World);
    const Vec4 br = LensTransform(Vec4{hw, -hh, -f, 1.0f}, m_World);
    const Vec4& p = position;
    const Vec4 back{-forward.x, -forward.y, -forward.z, 0.0f};
    const Vec4 nearPoint{p.x + forward.x * m_Near, p.y + forward.y * m_Near, p.z + forward.z * m_Near, 1.0f};
    // The order is near, top, bottom, left, right, with no far plane. The normals point outward,
    // so a point inside gives a negative n . p + d for all five.
    planes[0] = LensPlaneThrough(back, nearPoint);
    planes[1] = LensPlaneThrough(LensNormalise(LensCross(LensSub(tr, p), LensSub(tl, p))), p);
    planes[2] = LensPlaneThrough(LensNormalise(LensCross(LensSub(bl, p), LensSub(br, p))), p);
    planes[3] = LensPlaneThrough(LensNormalise(LensCross(LensSub(tl, p), LensSub(bl, p))), p);
    planes[4] = LensPlaneThrough(LensNormalise(LensCross(LensSub(br, p), LensSub(tr, p))), p);
}

void Camera::GetScreenMatrix(Matrix44* out, float width, float height) const {
    // A point 256 pixels off centre in a 512-wide window has clip x / w of 256 / 2047, and 4094 /
    // 512 scales it to 1. A size of 0 or less leaves that axis unscaled.
    LensIdentity(*out);
    // Clip x = +-w is 2047 pixels from the centre; the window's edge is at half its size.
    out->m[0][0] = width > 0.0f ? 4094.0f / width : 1.0f;
    out->m[1][1] = height > 0.0f ? 4094.0f / height : 1.0f;
}

bool Camera::WorldToScreen(const Vec4& world, float* px, float* py) const {
    const Vec4 p = LensTransform(Vec4{world.x, world.y, world.z, 1.0f}, m_WorldToScreen);
    // Here w is the depth in front of the camera; for a point level with it or behind, px and py
    // stay untouched.
    if (!(p.w > 0.0f)) return false;
    // 12.4 fixed point about the drawing space's centre.
    const float x = p.x / p.w / 16.0f - kCentre / 16.0f + m_FrameWidth * 0.5f;
    const float y = p.y / p.w / 16.0f - kCentre / 16.0f + m_FrameHeight * 0.5f;
    *px = x;
    *py = y;
    // The position has been written even when it lies outside the frame, so false alone does not
    // mean it is unset.
    return x >= 0.0f && x < m_FrameWidth && y >= 0.0f && y < m_FrameHeight;
}
