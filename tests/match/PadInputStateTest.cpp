#include "match/PadInputState.h"

#include "foundation/Controller.h"
#include "foundation/PadDevice.h"

#include "PresentationDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// ---- the camera-relative mapping --------------------------------------------

struct MappingCase {
    float fx, fz;      // camera forward on the ground
    float rawX, rawY;  // stick
    float x, z;        // direction on the pitch
};

TEST(PadInputStateMapping, CameraRelativeTable)
{
    const float d = std::sqrt(0.5f);
    const MappingCase cases[] = {
        // Looking along +z: right goes to -x, up away from the camera.
        {0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 0.0f},
        {0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 1.0f},
        {0.0f, 1.0f, -1.0f, 0.0f, 1.0f, 0.0f},
        {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f},
        // Looking along +x.
        {1.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f},
        {1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f},
        // Looking along -z (from the far side).
        {0.0f, -1.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        // A full diagonal has length 1, not 1.41.
        {0.0f, 1.0f, 1.0f, -1.0f, -d, d},
        // Half a stick stays half.
        {0.0f, 1.0f, 0.5f, 0.0f, -0.5f, 0.0f},
    };
    for (const MappingCase& c : cases) {
        float x = 9.0f;
        float z = 9.0f;
        PadInputState::ToPitchDirection(c.rawX, c.rawY, c.fx, c.fz, &x, &z);
        EXPECT_NEAR(x, c.x, 1e-6f) << c.fx << "," << c.fz << " stick " << c.rawX << "," << c.rawY;
        EXPECT_NEAR(z, c.z, 1e-6f) << c.fx << "," << c.fz << " stick " << c.rawX << "," << c.rawY;
    }
}

TEST(PadInputStateMapping, DeadZoneNeedsBothAxesInside)
{
    float x = 0.19f, y = -0.19f;
    PadInputState::ApplyDeadZone(x, y, 0.2f);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    x = 0.3f;
    y = 0.1f;
    PadInputState::ApplyDeadZone(x, y, 0.2f);
    EXPECT_EQ(x, 0.3f);
    EXPECT_EQ(y, 0.1f);
}

// ---- reading a controller ---------------------------------------------------

class PadInputStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTable();
        for (auto& d : devices) {
            d = std::make_unique<LocalPadDevice>();
        }
        camera = std::make_unique<PitchViewDouble>();
        // Looking along +z.
        camera->LookAt(Vec4{0, 10, -40, 1}, Vec4{0, 0, 0, 1});
    }
    void TearDown() override
    {
        camera.reset();
        for (auto& d : devices) {
            d.reset();
        }
        ResetTable();
    }
    static void ResetTable()
    {
        for (auto& d : gController.m_Devices) {
            d = nullptr;
        }
        gController.m_Count = 0;
    }
    // The pad of index 0 as the controller layer leaves it for a frame.
    void Set(int type, std::uint16_t buttons, float lx = 0, float ly = 0, float rx = 0, float ry = 0)
    {
        PadDevice& d = *devices[0];
        d.m_Type = type;
        d.m_Buttons = buttons;
        d.m_pChannels[0] = rx;
        d.m_pChannels[1] = ry;
        d.m_pChannels[2] = lx;
        d.m_pChannels[3] = ly;
    }

    std::unique_ptr<LocalPadDevice> devices[8];
    std::unique_ptr<PitchViewDouble> camera;
    PadInputState pad{0};
};

TEST_F(PadInputStateTest, AnalogueSticksBecomeCameraRelative)
{
    Set(PAD_TYPE_ANALOG, 0, 1.0f, 0.1f, 0.1f, 0.2f);
    pad.Update();
    EXPECT_EQ(pad.analogueInUse, 1);
    EXPECT_FLOAT_EQ(pad.leftRawX, 1.0f);
    EXPECT_FLOAT_EQ(pad.leftRawY, 0.1f);  // outside on one axis: both kept
    EXPECT_EQ(pad.rightRawX, 0.0f);       // inside the right dead zone
    EXPECT_EQ(pad.rightRawY, 0.0f);
    EXPECT_NEAR(pad.leftStickX, -1.0f / std::sqrt(1.01f), 1e-5f);
    EXPECT_NEAR(pad.leftStickZ, -0.1f / std::sqrt(1.01f), 1e-5f);
    EXPECT_EQ(pad.leftWasCentred, 1);
    pad.Update();
    EXPECT_EQ(pad.leftWasCentred, 0);
    EXPECT_EQ(pad.rightWasCentred, 1);
}

TEST_F(PadInputStateTest, TheDpadMovesWhenTheSticksAreCentred)
{
    // Analogue pad, sticks centred: the d-pad gives the left stick.
    Set(PAD_TYPE_ANALOG, PAD_UP | PAD_RIGHT);
    pad.Update();
    EXPECT_EQ(pad.analogueInUse, 0);
    EXPECT_FLOAT_EQ(pad.leftRawX, 1.0f);
    EXPECT_FLOAT_EQ(pad.leftRawY, -1.0f);
    EXPECT_NEAR(pad.leftStickX * pad.leftStickX + pad.leftStickZ * pad.leftStickZ, 1.0f, 1e-5f);
    // A deflected stick wins over the d-pad.
    Set(PAD_TYPE_ANALOG, PAD_UP, -0.5f, 0.0f);
    pad.Update();
    EXPECT_FLOAT_EQ(pad.leftRawX, -0.5f);
    EXPECT_FLOAT_EQ(pad.leftRawY, 0.0f);
    // A digital pad always reads the d-pad; the right stick is 0.
    pad.rightRawX = 0.7f;
    Set(PAD_TYPE_DIGITAL, PAD_DOWN);
    pad.Update();
    EXPECT_FLOAT_EQ(pad.leftRawY, 1.0f);
    EXPECT_FLOAT_EQ(pad.leftRawX, -0.5f);  // no left or right: the axis keeps its value
    EXPECT_EQ(pad.rightRawX, 0.0f);
    EXPECT_NEAR(pad.leftStickZ, -1.0f / std::sqrt(1.25f), 1e-5f);  // towards the camera
    // Nothing down: no direction on the pitch.
    Set(PAD_TYPE_DIGITAL, 0);
    pad.Update();
    EXPECT_EQ(pad.leftStickX, 0.0f);
    EXPECT_EQ(pad.leftStickZ, 0.0f);
}

TEST_F(PadInputStateTest, PressuresOnlyFromAPressurePad)
{
    for (int i = 0; i < 12; ++i) {
        devices[0]->m_pChannels[4 + i] = 0.05f * static_cast<float>(i);
    }
    Set(PAD_TYPE_ANALOG, 0);
    pad.Update();
    EXPECT_EQ(pad.pressures[0], 0.0f);
    Set(PAD_TYPE_PRESSURE, 0);
    pad.Update();
    // Channels 8-14: TRIANGLE ... L2.
    EXPECT_FLOAT_EQ(pad.pressures[0], 0.2f);
    EXPECT_FLOAT_EQ(pad.pressures[6], 0.5f);
}

TEST_F(PadInputStateTest, WithoutACameraTheDirectionsStay)
{
    Set(PAD_TYPE_ANALOG, 0, 0.0f, -1.0f);
    pad.Update();
    EXPECT_FLOAT_EQ(pad.leftStickZ, 1.0f);
    // A camera looking straight down has no ground direction.
    camera->LookAt(Vec4{0, 30, 0, 1}, Vec4{0, 0, 0, 1});
    Set(PAD_TYPE_ANALOG, 0, 1.0f, 0.0f);
    pad.Update();
    EXPECT_FLOAT_EQ(pad.leftStickZ, 1.0f);
    EXPECT_FLOAT_EQ(pad.leftStickX, 0.0f);
    camera->Remove();
    Set(PAD_TYPE_ANALOG, 0, 1.0f, 0.0f);
    pad.Update();
    EXPECT_FLOAT_EQ(pad.leftStickZ, 1.0f);
    EXPECT_FLOAT_EQ(pad.leftStickX, 0.0f);
}

TEST_F(PadInputStateTest, AnUnpluggedPadKeepsItsState)
{
    Set(PAD_TYPE_ANALOG, PAD_CROSS);
    pad.Update();
    Set(PAD_TYPE_NONE, 0);
    pad.Update();
    EXPECT_EQ(pad.currentButtons, PAD_CROSS);
    EXPECT_EQ(pad.pressedButtons, PAD_CROSS);
}

TEST_F(PadInputStateTest, EdgesAndButtonsHeldWhileResuming)
{
    Set(PAD_TYPE_DIGITAL, PAD_CROSS);
    pad.Update();
    EXPECT_EQ(pad.pressedButtons, PAD_CROSS);
    EXPECT_EQ(pad.currentButtons, PAD_CROSS);
    Set(PAD_TYPE_DIGITAL, PAD_CROSS | PAD_R1);
    pad.Update();
    EXPECT_EQ(pad.pressedButtons, PAD_R1);
    EXPECT_EQ(pad.releasedButtons, 0);
    // Play resumes with both held: neither is seen until let go.
    pad.DisableInput();
    EXPECT_EQ(pad.suppressedButtons, PAD_CROSS | PAD_R1);
    EXPECT_EQ(pad.currentButtons, 0);
    pad.Update();
    EXPECT_EQ(pad.currentButtons, 0);
    EXPECT_EQ(pad.pressedButtons, 0);
    EXPECT_EQ(pad.releasedButtons, 0);
    Set(PAD_TYPE_DIGITAL, PAD_CROSS);  // R1 let go
    pad.Update();
    EXPECT_EQ(pad.suppressedButtons, PAD_CROSS);
    EXPECT_EQ(pad.releasedButtons, 0);
    Set(PAD_TYPE_DIGITAL, PAD_CROSS | PAD_R1);  // R1 pressed again: it counts
    pad.Update();
    EXPECT_EQ(pad.pressedButtons, PAD_R1);
    EXPECT_EQ(pad.currentButtons, PAD_R1);
    Set(PAD_TYPE_DIGITAL, 0);
    pad.Update();
    EXPECT_EQ(pad.releasedButtons, PAD_R1);
    EXPECT_EQ(pad.suppressedButtons, 0);
}

}  // namespace
