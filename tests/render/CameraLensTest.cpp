// The render camera's lens: the effective near distance, the pixel scale
// rules, a lens definition, and points carried to the screen's pixels.
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "render/Camera.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(CameraLens, TheDefaultNearIsPushedOutOnAZBufferAndOtherNearsStand) {
    struct Case {
        float near;
        bool hasZ;
        float effective;
    };
    const Case cases[] = {{1.0f, true, 1.014f}, {0.5f, true, 0.5f}, {1.0f, false, 1.0f}};
    for (const Case& c : cases) {
        Camera lens(nullptr, 512, 512, '1');
        lens.m_Near = c.near;
        lens.m_HasZBuffer = c.hasZ;
        lens.UpdateMatrices();
        // Depth after the divide is the top of the Z range times the near distance over w.
        EXPECT_NEAR(lens.m_Projection.m[3][2] / Camera::kDepthNearValue, c.effective, 1e-5f) << c.near;
    }
    Camera sixteen(nullptr, 512, 512, '2');
    EXPECT_EQ(sixteen.m_DepthRange, 65535.0f);
    Camera thirtyTwo(nullptr, 512, 512, '0');
    EXPECT_EQ(thirtyTwo.m_DepthRange, 268435456.0f);
}

TEST(CameraLens, WideScreenNarrowsOnlyUnderTheScreenAspectRule) {
    Camera lens(nullptr, 640, 448, '1');
    float sx = 0, sy = 0;
    lens.m_WideScreen = true;
    lens.PixelScale(640, 448, &sx, &sy);
    EXPECT_NEAR(sx, 640.0f / 512.0f * 0.75f, 1e-6f);
    EXPECT_NEAR(sy, 448.0f / 512.0f * 1.3333334f, 1e-6f);
    const std::vector<std::uint8_t> image = testsupport::CompileXml(
        "<Graphics><Near>5</Near><ViewPlaneWidth>2</ViewPlaneWidth>"
        "<DisableScreenAspectRatio viewWidth=\"320\" viewHeight=\"224\"/></Graphics>");
    XmlDocument doc;
    std::vector<std::uint8_t> copy = image;
    ASSERT_TRUE(doc.Attach(copy.data(), copy.size()));
    lens.Read(doc.RootNode());
    EXPECT_EQ(lens.m_Near, 5.0f);
    EXPECT_NEAR(lens.m_ViewPlaneWidth, 5.08f, 1e-5f);
    EXPECT_EQ(lens.m_UseScreenAspect, 0);
    lens.PixelScale(640, 448, &sx, &sy);
    EXPECT_NEAR(sx, 2.0f, 1e-6f);
    EXPECT_NEAR(sy, 2.0f, 1e-6f);
    // Without the element the view size is not used.
    Camera plain(nullptr, 640, 448, '1');
    std::vector<std::uint8_t> other = testsupport::CompileXml("<Graphics viewWidth=\"320\"/>");
    XmlDocument doc2;
    ASSERT_TRUE(doc2.Attach(other.data(), other.size()));
    plain.Read(doc2.RootNode());
    EXPECT_EQ(plain.m_UseScreenAspect, 1);
}

TEST(CameraLens, PointsReachThePicturesPixelsOrAreOff) {
    Camera lens(nullptr, 512, 512, '1');
    lens.LookAt(Vec4{0.0f, 1500.0f, -6200.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    lens.UpdateMatrices();
    float x = 0, y = 0;
    ASSERT_TRUE(lens.WorldToScreen(Vec4{0, 0, 0, 1}, &x, &y));
    EXPECT_NEAR(x, 256.0f, 0.01f);
    EXPECT_NEAR(y, 256.0f, 0.01f);
    // Across the view is across the screen, above is up.
    ASSERT_TRUE(lens.WorldToScreen(Vec4{500, 0, 0, 1}, &x, &y));
    EXPECT_GT(std::fabs(x - 256.0f), 20.0f);
    EXPECT_NEAR(y, 256.0f, 1.0f);
    ASSERT_TRUE(lens.WorldToScreen(Vec4{0, 300, 0, 1}, &x, &y));
    EXPECT_LT(y, 256.0f);
    // Behind the lens, and far to the side.
    EXPECT_FALSE(lens.WorldToScreen(Vec4{0, 1500, -9000, 1}, &x, &y));
    EXPECT_FALSE(lens.WorldToScreen(Vec4{20000, 0, 0, 1}, &x, &y));
}

}  // namespace
