// The camera control inputs: a definition maps pad buttons and sticks to
// seven continuous axes and eight special buttons, which the user-driven
// camera components read instead of the pad. One definition per
// "ManualInput" element of "/camera/inputs.xml"; the camera task reads them
// when a match starts and updates them once a frame before any camera runs.
#pragma once

#include <cstdint>

class PadDevice;
class XmlNode;

class CameraInputDefinition {
public:
    static constexpr int kAxes = 7;
    static constexpr int kSpecials = 8;
    static constexpr int kEntries = 4;
    static constexpr int kModifiers = 8;
    enum Axis { kHorizontalStrafe, kVerticalStrafe, kForwardMovement, kPitch, kYaw, kRoll, kZoom };
    enum Kind { kNone, kDigiButton, kDigiButtonPair, kAnaButtonPair, kAnaStick };

    // kind, then by kind: pair "Pos", "Neg", "Modifier"; stick: axis index,
    // reversed, "Modifier". A missing button is -1.
    struct Entry {
        std::int32_t kind = kNone;
        std::int32_t a = -1, b = -1, modifier = -1;
    };
    struct AxisBinding {
        Entry entries[kEntries];
        std::int32_t count = 0;
    };
    struct Special {
        std::int32_t toggle = 1;
        std::int32_t enabled = 0;
        std::int32_t button = -1;
        std::int32_t modifier = -1;
    };

    // Reads one "ManualInput" element. Past four entries on an axis and
    // eight distinct modifiers the rest is ignored, with a debug line.
    void Read(const XmlNode* node);
    // The pad of the current input source; all zeros when inputs are off.
    void Update();
    // The same from a given pad (none: all zeros).
    void UpdateFrom(const PadDevice* pad);

    float Axis(int axis) const { return axis >= 0 && axis < kAxes ? axes[axis] : 0.0f; }
    bool SpecialActive(int n) const { return n >= 0 && n < kSpecials && specials[n] != 0; }

    float axes[kAxes] = {};
    std::uint8_t specials[kSpecials] = {};
    std::int32_t modifierCount = 0;
    std::int32_t modifiers[kModifiers] = {-1, -1, -1, -1, -1, -1, -1, -1};
    AxisBinding bindings[kAxes];
    Special specialBindings[kSpecials];
    std::int32_t id = 0;
};

// The axis number of an axis name; 0 for any other name.
int CameraAxisNumber(const char* name);
// A button's mask in the pad's button word, and its index in the pad's
// analogue data; -1 for any other name.
std::int32_t CameraButtonMask(const char* name);
std::int32_t CameraAnalogueIndex(const char* name);

// Where the inputs are read: 0 the controlling pad the menus recorded, 1 a
// pad the camera behaviours chose, 2 off (the state at start-up).
void SetCameraInputPad(int pad);
void DisableCameraInputs();
void UseMenuCameraInputPad();
int GetCameraInputMode();
int GetCameraInputPad();

// The definitions of the running match (owned by the camera task).
namespace CameraInputs {
// Reads every "ManualInput" element of the file; returns the count.
int Load(const char* path);
// Reads them from an element's children.
int LoadFrom(const XmlNode* root);
void Free();
void UpdateAll();
int Count();
CameraInputDefinition* At(int index);
// The definition with the id, the first when none has it, null when
// there are none.
CameraInputDefinition* Find(int id);
}  // namespace CameraInputs
