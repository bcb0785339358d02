// The option screens: the camera tables, the screen-position limits and its
// keys, the volume steps and the output mode's wait.
#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "frontend/OptionScreens.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "menuframework/Menu.h"
#include "support/DebugCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const MenuItem::Availability kOptionScreenAlways = &TrueFunc;

// This is one static profile shared by every test in the process, so a test that depends on its
// values starts with SetDefaults, here or in the fixture's SetUp.
UserProfile& Profile() { return X5GameSettings::m_UserProfile; }

TEST(CameraTables, SelectionsAndCamerasBothWays) {
    struct Case {
        int camera, set, variant;
    };
    // In set 1 the variants 0 and 1 each own two cameras, so 11 and 12 both read back as variant
    // 0. The wide flag that tells them apart is not among the outputs.
    const Case cases[] = {{8, 1, 2}, {9, 1, 1}, {10, 1, 1}, {11, 1, 0}, {12, 1, 0}, {13, 0, 2}, {14, 0, 1}, {15, 0, 0}};
    for (const Case& c : cases) {
        // No row expects -1, so a call that returned true without writing its outputs would show
        // up here.
        int set = -1, variant = -1;
        ASSERT_TRUE(OptionScreens::SelectionsFromCamera(c.camera, &set, &variant)) << c.camera;
        EXPECT_EQ(set, c.set) << c.camera;
        EXPECT_EQ(variant, c.variant) << c.camera;
    }
    // 7 is neither a set nor a variant in the table, which makes it visible that a refused camera
    // leaves both outputs untouched. Cameras 7 and 16 lie just outside the range 8 to 15.
    int set = 7, variant = 7;
    EXPECT_FALSE(OptionScreens::SelectionsFromCamera(7, &set, &variant));
    EXPECT_FALSE(OptionScreens::SelectionsFromCamera(16, &set, &variant));
    EXPECT_EQ(set, 7);
    EXPECT_EQ(variant, 7);
    // Set 1 has wide cameras; set 0 does not care.
    EXPECT_EQ(OptionScreens::CameraFromSelections(1, 0, true), 12);
    EXPECT_EQ(OptionScreens::CameraFromSelections(1, 0, false), 11);
    EXPECT_EQ(OptionScreens::CameraFromSelections(1, 1, true), 10);
    EXPECT_EQ(OptionScreens::CameraFromSelections(1, 1, false), 9);
    EXPECT_EQ(OptionScreens::CameraFromSelections(1, 2, true), 8);
    // This is the inverse of the table's last three rows: variants 0, 1 and 2 give cameras 15, 14
    // and 13.
    for (int v = 0; v < 3; ++v) EXPECT_EQ(OptionScreens::CameraFromSelections(0, v, true), 15 - v);
    // Set 2 and variant 3 are each one past the last valid value, and either alone is enough for
    // -1.
    EXPECT_EQ(OptionScreens::CameraFromSelections(2, 0, false), -1);
    EXPECT_EQ(OptionScreens::CameraFromSelections(1, 3, false), -1);
}

// Records what the code under test asks for: every SelectCamera call in order, but only the latest
// SelectUserCamera.
class FakeCameraTask : public OptionCameraLink {
public:
    void SelectCamera(int camera) override { selected.push_back(camera); }
    void SelectUserCamera(int camera) override { user = camera; }
    // The flag is written even for the unknown camera 99, where it becomes false along with the
    // result.
    bool FindCamera(int camera, bool* overhead) const override {
        *overhead = camera == 14;
        return camera != 99;
    }
    std::vector<int> selected;
    int user = -1;
};

TEST(AudioVisualSelectCamera, AppliesDuringAMatchOnlyAndCopiesOverhead) {
    FakeCameraTask task;
    // Install hands back the previous link, which must be put back before the local task goes out
    // of scope, or the global link would dangle.
    OptionCameraLink* before = OptionCameraLink::Install(&task);
    Profile().SetDefaults();
    // The word starts at 1 because camera 13 is not overhead: had the flag been copied outside a
    // match, the word would have dropped to 0.
    Profile().SetOptionWord(UserProfile::kMatchCameraOption, 1);
    // Outside a match (the screens have set no apply flag): the profile only.
    Menu::m_IsOutGame = true;
    CameraMenu front(0, 1307, nullptr, kOptionScreenAlways);
    front.Setup();
    AudioVisualSelectCamera(13);
    EXPECT_TRUE(task.selected.empty());
    EXPECT_EQ(Profile().GetOptionWord(UserProfile::kMatchCamera), 13);
    EXPECT_EQ(Profile().GetOptionWord(UserProfile::kMatchCameraOption), 1);
    front.Exit();
    // During a match the camera changes at once, with its overhead flag.
    Menu::m_IsOutGame = false;
    CameraMenu match(0, 1307, nullptr, kOptionScreenAlways);
    match.Setup();
    AudioVisualSelectCamera(14);
    EXPECT_EQ(task.selected, std::vector<int>{14});
    EXPECT_EQ(task.user, 14);
    EXPECT_EQ(Profile().GetOptionWord(UserProfile::kMatchCameraOption), 1);
    AudioVisualSelectCamera(99);  // unknown: not overhead
    EXPECT_EQ(Profile().GetOptionWord(UserProfile::kMatchCameraOption), 0);
    match.Exit();
    Menu::m_IsOutGame = true;
    OptionCameraLink::Install(before);
    Menu::ReleaseAll();
}

TEST(CameraMenu, ACameraOutsideTheTableKeepsTheSelections) {
    Profile().SetDefaults();
    // Camera 3 has no entry among 8 to 15, so Setup finds no pair to take over. The pair expected
    // below, set 1 with variant 2, is the one belonging to camera 8.
    Profile().SetOptionWord(UserProfile::kMatchCamera, 3);
    CameraMenu menu(0, 1307, nullptr, kOptionScreenAlways);
    menu.Setup();
    EXPECT_EQ(OptionScreens::CameraSet(), 1);
    EXPECT_EQ(OptionScreens::CameraVariant(), 2);
    EXPECT_EQ(menu.ItemCount(), 2);
    menu.Exit();
    // Exit drops the entries that Setup built, so a screen has to be set up again before its items
    // can be used.
    EXPECT_EQ(menu.ItemCount(), 0);
    Menu::ReleaseAll();
}

TEST(RoundVolume, StepsLandOnTenths) {
    // 0.3 + 0.1 in floats lies above 0.4, and a step down from 0.4 below it.
    EXPECT_FLOAT_EQ(OptionScreens::RoundVolume(0.3f + 0.1f), 0.4f);
    EXPECT_FLOAT_EQ(OptionScreens::RoundVolume(0.4f - 0.1f), 0.3f);
    // Results are also clamped to 0 to 1: a step up from full volume gives 1.1 and comes back as
    // 1, and a step down from silence stays at 0.
    EXPECT_FLOAT_EQ(OptionScreens::RoundVolume(1.0f + 0.1f), 1.0f);
    EXPECT_FLOAT_EQ(OptionScreens::RoundVolume(-0.1f), 0.0f);
}

// A screen in stream 0 over a root, driven by one pad.
class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Menu::m_IsOutGame = true;
        Profile().SetDefaults();
        pads.m_Devices[0] = &pad;
        pad.m_Type = PAD_TYPE_ANALOG;
        root = std::make_unique<Menu>(1307, &control, kOptionScreenAlways, nullptr);
        Menu::SetRootMenu(root.get());
    }
    // Menu was given only a raw pointer to the root, so the menus are released before the root is
    // destroyed.
    void TearDown() override {
        Menu::ReleaseAll();
        root.reset();
        Menu::mStaticAnimManager.KillAll();
    }
    // Opens the screen on top of the root.
    void Open(Menu* screen) {
        root->AddItem(screen);
        root->PostOpen(screen, false, false);
        Frames(3);
        ASSERT_EQ(Menu::CurrentMenu[0], screen);
    }
    // Without hold the buttons are down in the first frame only. Frames(2, key) is therefore one
    // press and one release, and repeating it gives separate presses rather than a held key.
    void Frames(int n, std::uint16_t buttons = 0, bool hold = false) {
        for (int i = 0; i < n; ++i) {
            // The order matters: the pad's new frame begins before the buttons are written, and
            // the hold counters are updated from them before the menus read the pad.
            pad.BeginFrame();
            pad.m_Buttons = (i == 0 || hold) ? buttons : 0;
            pad.UpdateHoldCounters();
            Menu::ProcessMenuStreams(pads);
        }
    }
    LocalPadDevice pad;
    ControllerTable pads;
    MenuControl control;
    std::unique_ptr<Menu> root;
    testsupport::DebugCapture debug;
};

class FakeDisplay : public CentreScreen::Display {
public:
    void Get(int* px, int* py) override { *px = x, *py = y; }
    void Set(int nx, int ny) override { x = nx, y = ny; }
    void Offset(int dx, int dy) override { x += dx, y += dy; }
    int x = 0, y = 0;
};

TEST_F(ScreenFixture, ScreenPositionStopsAtItsLimitsAndBackRestores) {
    FakeDisplay display;
    CentreScreen::Display* before = CentreScreen::SetDisplay(&display);
    // The limits and the restored position both derive from this default: 60 either way
    // vertically, though not below 0, and 200 to the right.
    OptionScreens::SetDefaultDisplayPosition(600, 40);
    display.x = 600, display.y = 40;
    Profile().SetDisplayPosition(600, 40);
    auto* screen = new CentreScreen(0, 77, &control, kOptionScreenAlways);
    Open(screen);
    // Up stops at 0 (the default lies less than 60 above it).
    for (int i = 0; i < 40; ++i) Frames(2, PAD_UP);
    EXPECT_EQ(display.y, 0);
    EXPECT_EQ(Profile().GetOptionWord(UserProfile::kDisplayPositionY), 0);
    // Forty presses take y from 0 to 80, so a press moves it by 2. Twenty more would reach 120,
    // but the limit of 40 + 60 stops it at 100.
    for (int i = 0; i < 40; ++i) Frames(2, PAD_DOWN);
    EXPECT_EQ(display.y, 80);
    for (int i = 0; i < 20; ++i) Frames(2, PAD_DOWN);
    EXPECT_EQ(display.y, 100);
    // Even at one unit a press, 210 presses would pass 800, so the limit is what ends the
    // movement.
    for (int i = 0; i < 210; ++i) Frames(2, PAD_RIGHT);
    EXPECT_EQ(display.x, 800);
    EXPECT_EQ(Profile().GetOptionWord(UserProfile::kDisplayPositionX), 800);
    // Back restores the start-up position and the screen stays.
    Frames(2, PAD_TRIANGLE);
    EXPECT_EQ(display.x, 600);
    EXPECT_EQ(display.y, 40);
    EXPECT_EQ(Profile().GetOptionWord(UserProfile::kDisplayPositionX), 600);
    EXPECT_EQ(Menu::CurrentMenu[0], screen);
    // The confirm key closes it.
    Frames(2, PAD_CROSS);
    // Closing plays a transition first, so the root becomes current only after those frames, with
    // a few to spare.
    Frames(screen->TransitionFrames() + 3);
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    // The display is a local object, so the earlier one goes back before the test returns.
    CentreScreen::SetDisplay(before);
}

TEST_F(ScreenFixture, AudioScreenStepsTenthsAndWaitsForTheOutputMode) {
    Profile().SetOptionFloat(UserProfile::kFirstFaderVolume, 0.3f);
    auto* screen = new X5AudioMenu(0, 1307, &control, kOptionScreenAlways);
    Open(screen);
    // The menu music slider only in the front end: four entries.
    EXPECT_EQ(screen->ItemCount(), 4);
    // The commentary entry is not offered in the demo: the cursor starts on
    // the fader.
    ASSERT_EQ(screen->GetSelected()->m_TitleId, 78);
    Frames(2, PAD_RIGHT);
    EXPECT_FLOAT_EQ(Profile().GetOptionFloat(UserProfile::kFirstFaderVolume), 0.4f);
    Frames(2, PAD_LEFT);
    Frames(2, PAD_LEFT);
    EXPECT_FLOAT_EQ(Profile().GetOptionFloat(UserProfile::kFirstFaderVolume), 0.2f);
    // The output mode: each change restarts a ten-frame wait without input.
    Frames(3, PAD_DOWN);
    Frames(3, PAD_DOWN);
    ASSERT_EQ(screen->GetSelected()->m_TitleId, 81);
    // A single frame, so that the countdown is read at its full 10 before any later frame lowers
    // it.
    Frames(1, PAD_RIGHT);
    EXPECT_EQ(screen->Countdown(), 10);
    Frames(1);
    EXPECT_EQ(Profile().GetOptionWord(UserProfile::kSoundOutputMode), 0);
    // One idle frame has already passed, so four more make five and leave 10 - 5 = 5.
    Frames(4);
    EXPECT_EQ(screen->Countdown(), 5);
    Frames(5);
    EXPECT_EQ(screen->Countdown(), 0);
    // The wait has reached 0, so this press is accepted and moves the mode from 0 to 1.
    Frames(1, PAD_RIGHT);
    EXPECT_EQ(Profile().GetOptionWord(UserProfile::kSoundOutputMode), 1);
    Menu::m_IsOutGame = false;
    // The entries are chosen in Setup, so the changed flag shows only after the screen is left and
    // set up again: without the music slider three of the four remain.
    screen->Exit();
    screen->Setup();
    EXPECT_EQ(screen->ItemCount(), 3);
    Menu::m_IsOutGame = true;
}

TEST_F(ScreenFixture, VisualScreenWritesTheProfileWords) {
    auto* screen = new X5VisualMenu(0, 1307, &control, kOptionScreenAlways);
    Open(screen);
    EXPECT_EQ(screen->ItemCount(), 8);
    // Only widescreen and the screen position are offered in the demo.
    EXPECT_EQ(screen->GetSelected()->m_TitleId, 74);
    Frames(2, PAD_RIGHT);
    EXPECT_EQ(Profile().GetOptionWord(UserProfile::kWideScreen), 1);
    // The entry has two states and wraps: pressing right again at 1 returns to 0.
    Frames(2, PAD_RIGHT);
    EXPECT_EQ(Profile().GetOptionWord(UserProfile::kWideScreen), 0);
}

}  // namespace
