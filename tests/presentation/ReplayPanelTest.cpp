// The user's replay on screen: the pad's two strips at the bottom left and
// the camera caption of the panel, which follows the replay camera.
#include "presentation/GameCamera.h"
#include "presentation/OsdNodes.h"
#include "presentation/hud/ReplayPanel.h"

#include <gtest/gtest.h>

namespace {

TEST(ReplayPad, StripsEndTenPixelsAboveTheBottomWhateverTheirHeights) {
    for (float height : {448.0f, 512.0f, 480.0f}) {
        ReplayPadNode::Box b[2];
        ReplayPadNode::StripBoxes(640.0f, height, b);
        const int h = int(height) * 16;
        // The buttons: 76 rows stretched to 84 pixels, 10 pixels in.
        EXPECT_EQ(b[0].y1, h - 160) << height;
        EXPECT_EQ(b[0].y1 - b[0].y0, 84 * 16);
        EXPECT_EQ(b[0].x0, 160);
        EXPECT_EQ(b[0].x1 - b[0].x0, 3276);
        // The sticks: 51 rows stretched to 56 pixels, 299.2 pixels in.
        EXPECT_EQ(b[1].y1, h - 160) << height;
        EXPECT_EQ(b[1].y1 - b[1].y0, 56 * 16);
        EXPECT_EQ(b[1].x0, 4787);
        EXPECT_EQ(b[1].x1 - b[1].x0, 3276);
    }
}

const GameCamera* s_PanelCamera = nullptr;
const GameCamera* PanelCamera() { return s_PanelCamera; }

TEST(ReplayPanel, CaptionFollowsTheReplayCameraNextFrame) {
    struct Case {
        int kind, text;
    } cases[] = {{1, 871}, {2, 869}, {3, 868}, {4, 870}, {0, 490}, {7, 490}};
    GameCamera a(1), b(4);
    for (const Case& c : cases) {
        a.replayName = c.kind;
        EXPECT_EQ(ReplayPanel::CaptionOf(&a), c.text) << c.kind;
    }
    EXPECT_EQ(ReplayPanel::CaptionOf(nullptr), 490);
    a.replayName = 1;
    b.replayName = 2;
    ReplayPanel panel;
    ReplayPanel::SetCameraSource(&PanelCamera);
    s_PanelCamera = &a;
    panel.Update();
    EXPECT_EQ(panel.GetCameraText(), 871);
    s_PanelCamera = &b;  // the camera is switched
    panel.Update();
    EXPECT_EQ(panel.GetCameraText(), 869);
    ReplayPanel::SetCameraSource(nullptr);
}

}  // namespace
