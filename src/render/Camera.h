// The render camera: the lens every view of the scene is drawn through. Its
// owner (a named camera, a tool, the screen wipe) writes the place, the
// angles and the lens and then asks for the matrices again; nothing is
// recomputed implicitly.
//
// Matrices are row-major with row vectors (a point is the row (x, y, z, 1)
// on the left). The three the drawing code loads (DrawList::AddCameraMatrices
// puts them in every draw list; render nodes multiply their object matrix
// by the first two):
//   V1 = world to screen in the graphics synthesizer's 12.4 fixed point,
//        centre 0x8000 on both axes; after the divide by w (the distance in
//        front of the lens) the depth is kDepthNearValue x near / w: the
//        near plane at the top of the 24-bit Z, greater nearer, so the
//        depth test is GEQUAL;
//   V2 = world to clip: inside when x, y, z lie within +-w (x and y within
//        2047 pixels of the centre, z between near and far);
//   V3 = world to camera (x right, y up, z the distance ahead).
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class RenderLayer;
class XmlNode;

class Camera {
public:
    // The top of XYZF2's 24-bit depth, given to points on the near plane.
    static constexpr float kDepthNearValue = 16777215.0f;
    static constexpr float kDefaultFocalLength = 3.5f;

    Camera() { SetDepthRange('1'); }
    // zFormat: the Z buffer's storage code ('0' 32-bit, '1' 24-bit, '2' 16-bit,
    // ':' signed 16-bit); frame width and height in pixels.
    Camera(void* owner, int frameWidth, int frameHeight, char zFormat);
    // The defaults, then a lens definition ("Near", "Far", "ViewPlaneWidth"
    // and "ViewPlaneHeight" in inches, "DisableScreenAspectRatio" with
    // "viewWidth" and "viewHeight").
    void Read(const XmlNode* node);
    void SetDepthRange(char zFormat);

    // Looks from `from` towards `at` (sets position and angles); a camera
    // looking at its own position looks along +z.
    void LookAt(const Vec4& from, const Vec4& at);

    void UpdateMatrices() {
        UpdateProjection();
        UpdateView();
    }
    void UpdateProjection();
    void UpdateView();

    float FocalLengthInPixels() const;
    void PixelScale(float width, float height, float* sx, float* sy) const;
    float VerticalFieldOfView() const;
    // The culling planes (unit normal, d; normals point out) of a window of
    // width x height pixels centred on the screen: near, top, bottom, left,
    // right. A point is inside when n . p + d <= 0 for all five.
    void GetFrustumPlanes(Vec4 planes[5], float width, float height) const;
    // The matrix that carries clip coordinates (V2's) into a window of
    // width x height pixels centred on the screen: inside the window when
    // x and y lie within +-w.
    void GetScreenMatrix(Matrix44* out, float width, float height) const;

    // A world point's place in the frame's pixels (0 at the top left) by
    // V1; false behind the lens or outside the frame.
    bool WorldToScreen(const Vec4& world, float* px, float* py) const;

    // The three matrices of the drawing code.
    const Matrix44& V1() const { return m_WorldToScreen; }
    const Matrix44& V2() const { return m_WorldToClip; }
    const Matrix44& V3() const { return m_View; }

    void* m_pOwner = nullptr;
    RenderLayer* m_pLayer = nullptr;
    // The viewport in pixels: x, y, width, height.
    std::uint16_t m_Viewport[4] = {0, 0, 512, 512};
    std::uint16_t m_FrameWidth = 512, m_FrameHeight = 512;
    bool m_HasZBuffer = true;
    char m_ZFormat = '1';
    int m_UseScreenAspect = 1;
    bool m_WideScreen = false;

    float m_FocalLength = kDefaultFocalLength;
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 m_Angles{0.0f, 0.0f, 0.0f, 0.0f};  // degrees about x, y, z
    float m_Zoom = 1.0f;
    float m_Near = 1.0f;
    float m_Far = 65535.0f;
    float m_DepthRange = 16777215.0f;
    float m_ViewPlaneWidth = 3.192779779f;
    float m_ViewPlaneHeight = 2.4003f;
    // Unit viewing direction (w 0).
    Vec4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    float m_NearPlaneDistance = 0.0f;
    float m_ViewWidth = 512.0f, m_ViewHeight = 512.0f;

    Matrix44 m_Projection{}, m_Clip{}, m_InverseProjection{}, m_InverseClip{};
    Matrix44 m_InverseWorld{}, m_World{}, m_View{}, m_FlippedWorld{};
    Matrix44 m_WorldToScreen{}, m_ScreenToWorld{}, m_WorldToClip{}, m_ClipToWorld{};

    // The 12.4 centre of the drawing space.
    static constexpr std::uint16_t kCentre = 0x8000;
};
