// The on-screen display's radar count and edge pointers.
#include "presentation/OsdNodes.h"
#include "render/Camera.h"
#include "render/frame/DrawList.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(OsdNodes, RadarSuppressionCountsAndResets) {
    SuppressRadar(true, true);
    EXPECT_EQ(SuppressRadar(false, false), 1);
    EXPECT_EQ(SuppressRadar(false, false), 2);
    // Lowered once, still hidden.
    EXPECT_EQ(SuppressRadar(true, false), 1);
    EXPECT_NE(GetRadarSuppression(), 0);
    // The reset gives the old count and shows the radar at once.
    EXPECT_EQ(SuppressRadar(true, true), 1);
    EXPECT_EQ(GetRadarSuppression(), 0);
    // Never below 0.
    EXPECT_EQ(SuppressRadar(true, false), 0);
}

namespace {

Camera LookingDown() {
    Camera camera;
    camera.LookAt(Vec4{0.0f, 2200.0f, -3600.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    camera.UpdateMatrices();
    return camera;
}

}  // namespace

TEST(OsdNodes, CursorPreparationRefusals) {
    FreePlayerCursorState();
    Camera camera = LookingDown();
    // A viewpoint behind the lens or too near it changes nothing.
    EXPECT_FALSE(PreparePlayerCursor(camera, camera.position));
    ASSERT_NE(GetPlayerCursorState(), nullptr);
    EXPECT_EQ(GetPlayerCursorState()->width, 0.0f);
    // A camera looking level: the top of its view stands above the horizon.
    Camera level;
    level.LookAt(Vec4{0.0f, 200.0f, -3600.0f, 1.0f}, Vec4{0.0f, 200.0f, 0.0f, 1.0f});
    level.UpdateMatrices();
    EXPECT_FALSE(PreparePlayerCursor(level, Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(PreparePlayerCursor(camera, Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(GetPlayerCursorState()->mode, 8);
    FreePlayerCursorState();
}

TEST(OsdNodes, PointerOnlyForPlayersOutOfThePictureAndNeverForALineAlongTheSides) {
    FreePlayerCursorState();
    Camera camera = LookingDown();
    alignas(16) static std::uint8_t memory[1 << 16];
    DrawList list;
    list.Begin(memory, nullptr, sizeof memory);
    // Nothing prepared: no pointer.
    EXPECT_FALSE(DrawOffscreenPointer(Vec4{-9000.0f, 0.0f, 0.0f, 1.0f}, list, camera));
    ASSERT_TRUE(PreparePlayerCursor(camera, Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
    // In the picture: none.
    EXPECT_FALSE(DrawOffscreenPointer(Vec4{0.0f, 0.0f, 300.0f, 1.0f}, list, camera));
    // The player at the viewpoint itself: the line meets no side.
    PlayerCursorState& c = *GetPlayerCursorState();
    const Vec4 inside = c.viewpoint;
    c.viewpoint = Vec4{-9000.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(DrawOffscreenPointer(Vec4{-9000.0f, 0.0f, 0.0f, 1.0f}, list, camera));
    c.viewpoint = inside;
    // Far to the right of the picture (+x is to the left looking along +z):
    // a pointer at the right edge, its side flagged.
    EXPECT_FALSE(c.edge[3] != 0);
    DrawOffscreenPointer(Vec4{-9000.0f, 0.0f, 300.0f, 1.0f}, list, camera);
    EXPECT_TRUE(c.edge[0] || c.edge[1] || c.edge[2] || c.edge[3]);
    EXPECT_GE(c.lastX, c.width - 60.0f);
    FreePlayerCursorState();
}
