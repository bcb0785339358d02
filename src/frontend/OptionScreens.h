// The option screens of the front end and of the pause menu: the match
// camera, the display settings with the screen-position screen, and the
// volumes with the speaker output mode. Every value lives in the user
// profile; the screens write it as the user changes it and apply it at once
// where the change shows (the camera during a match, the display position,
// the faders, the output mode). Saving the profile is the caller's business.
#pragma once

#include "menuframework/Menu.h"
#include "menuframework/MenuVariable.h"
#include "menuframework/SelectionItem.h"

#include <cstdint>

class UserProfile;

// What the camera screen needs of the match's camera task, which the
// application installs while it exists.
class OptionCameraLink {
public:
    virtual ~OptionCameraLink() = default;
    virtual void SelectCamera(int camera) = 0;
    virtual void SelectUserCamera(int camera) = 0;
    // False when the task does not know the camera; otherwise its
    // "OverHead" flag in overhead.
    virtual bool FindCamera(int camera, bool* overhead) const = 0;
    // Installs the link (null: no camera task). Returns the previous one.
    static OptionCameraLink* Install(OptionCameraLink* link);
    static OptionCameraLink* Get();
};

// Applies a camera choice: made current at once while a match uses the
// option screens, always stored in the profile.
void AudioVisualSelectCamera(int camera);

namespace OptionScreens {
// The camera of the two selections (set 0-1, variant 0-2), -1 outside the
// table; widescreen picks the wide cameras of set 1.
int CameraFromSelections(int set, int variant, bool widescreen);
// The selections of a profile camera 8-15; false leaves them as they are.
bool SelectionsFromCamera(int camera, int* set, int* variant);
// The start-up display position (recorded once by the program).
void SetDefaultDisplayPosition(int x, int y);
void GetDefaultDisplayPosition(int* x, int* y);
// The volume a slider step leaves: the nearest tenth, inside 0-1.
float RoundVolume(float value);
// Whether the screens apply the camera at once (set by their Setup).
bool AppliesCameraNow();
// The two camera selections the camera screen shows.
int CameraSet();
int CameraVariant();
}  // namespace OptionScreens

class CameraMenu : public Menu {
public:
    static const MenuInfo m_Info;
    CameraMenu(int id, TextID title, MenuItemControl* control, Availability isAvailable);
    void Setup() override;
    void Exit() override;
};

class X5VisualMenu : public Menu {
public:
    static const MenuInfo m_Info;
    X5VisualMenu(int id, TextID title, MenuItemControl* control, Availability isAvailable);
    void Setup() override;
    void Exit() override;
    void CreateLegend() override;
    void CursorUp() override;
    void CursorDown() override;

private:
    void UpdateSelectLegend();
};

// Moves the whole picture on the television: up and down in steps of two
// lines (±60), left and right in steps of one clock unit (±200) around the
// start-up position; back puts it back there, the confirm key closes.
class CentreScreen : public Menu {
public:
    static const MenuInfo m_Info;
    CentreScreen(int id, TextID title, MenuItemControl* control, Availability isAvailable);
    void Setup() override;
    void Exit() override;
    void DisplayMenu() override;
    void ProcessMenu(ControllerTable& pads) override;
    void CreateLegend() override;
    void TriggerOpenTransition(bool forward) override { Menu::TriggerOpenTransition(forward); }
    void TriggerCloseTransition(bool forward) override { Menu::TriggerCloseTransition(forward); }

    // The display position the screen moves (the program's display by
    // default); tests give their own.
    struct Display {
        virtual ~Display() = default;
        virtual void Get(int* x, int* y) = 0;
        virtual void Set(int x, int y) = 0;
        virtual void Offset(int dx, int dy) = 0;
    };
    static Display* SetDisplay(Display* display);

private:
    MenuGraphic* m_pArrows[4] = {};
};

// The screen-position screen's key reader: held keys thinned out, left and
// right quicker than the others.
class CentreScreenControl : public MenuControl {
public:
    std::uint16_t ReadKeys(const PadDevice* pad) override;
};

// A volume slider: steps of a tenth, each step sent to its fader and kept
// in the profile.
class AudioVolumeSlider : public Slider {
public:
    static const MenuInfo m_Info;
    AudioVolumeSlider(TextID title, MenuItemControl* control, Availability isAvailable, MenuVariable* variable,
                      int fader, float* store);
    void Execute(ControllerTable& pads) override;
    using Slider::DefaultDisplay;
    void DefaultDisplay(MenuString* string, float value, float minimum, float maximum) override;

    std::int32_t m_Fader;
    float* m_pStore;
};

class X5AudioMenu : public Menu {
public:
    static const MenuInfo m_Info;
    X5AudioMenu(int id, TextID title, MenuItemControl* control, Availability isAvailable);
    ~X5AudioMenu() override;
    void Setup() override;
    void Exit() override;
    void ProcessMenu(ControllerTable& pads) override;
    int Countdown() const { return m_Countdown; }

private:
    std::int32_t m_Countdown = 0;
    UserProfile* m_pProfile = nullptr;
    MenuItem* m_pOutputMode = nullptr;
    // The profile floats the sliders change (copied in and out of the
    // profile's block) and the output mode.
    float m_Volumes[3] = {};
    std::int32_t m_OutputMode = 2;
};
