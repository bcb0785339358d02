// The pads of the host window: SDL2 game controllers on ports 0 and 1 (slot
// 0), the keyboard on port 0 as well. Each controller is a pressure pad;
// rumble goes to the controller.
//
// Keyboard: arrows the direction buttons, Z CROSS, X CIRCLE, A SQUARE,
// S TRIANGLE, Q L1, W R1, 1 L2, 2 R2, C L3, V R3, Return START, right Shift
// SELECT. Every key press also goes to the USB keyboard's queue.
#include "platform/window/SdlWindow.h"

#include "platform/host/HostWindow.h"
#include "platform/pad/PadHost.h"
#include "platform/usb/UsbKb.h"

#include <SDL.h>

namespace {

// Keys are named by scancode, the place on the keyboard and not the letter printed there, so the
// layout of the pad keys stays the same under any language setting.
struct KeyButton {
    SDL_Scancode key;
    std::uint16_t button;
};

const KeyButton s_KeyButtons[] = {
    {SDL_SCANCODE_UP, PAD_HOST_UP},         {SDL_SCANCODE_DOWN, PAD_HOST_DOWN},
    {SDL_SCANCODE_LEFT, PAD_HOST_LEFT},     {SDL_SCANCODE_RIGHT, PAD_HOST_RIGHT},
    {SDL_SCANCODE_Z, PAD_HOST_CROSS},       {SDL_SCANCODE_X, PAD_HOST_CIRCLE},
    {SDL_SCANCODE_A, PAD_HOST_SQUARE},      {SDL_SCANCODE_S, PAD_HOST_TRIANGLE},
    {SDL_SCANCODE_Q, PAD_HOST_L1},          {SDL_SCANCODE_W, PAD_HOST_R1},
    {SDL_SCANCODE_1, PAD_HOST_L2},          {SDL_SCANCODE_2, PAD_HOST_R2},
    {SDL_SCANCODE_C, PAD_HOST_L3},          {SDL_SCANCODE_V, PAD_HOST_R3},
    {SDL_SCANCODE_RETURN, PAD_HOST_START},  {SDL_SCANCODE_RSHIFT, PAD_HOST_SELECT},
};

// L2 and R2 have no row in this table because SDL reports the triggers as axes; Sample turns them
// into buttons itself.
struct ControllerButton {
    SDL_GameControllerButton button;
    std::uint16_t bit;
};

const ControllerButton s_ControllerButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, PAD_HOST_CROSS},          {SDL_CONTROLLER_BUTTON_B, PAD_HOST_CIRCLE},
    {SDL_CONTROLLER_BUTTON_X, PAD_HOST_SQUARE},         {SDL_CONTROLLER_BUTTON_Y, PAD_HOST_TRIANGLE},
    {SDL_CONTROLLER_BUTTON_BACK, PAD_HOST_SELECT},      {SDL_CONTROLLER_BUTTON_START, PAD_HOST_START},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_HOST_L3},     {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_HOST_R3},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_HOST_L1},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_HOST_R1},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_HOST_UP},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_HOST_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_HOST_LEFT},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_HOST_RIGHT},
};

// A stick axis (-32768 to 32767) as the pad's byte (0 to 255, 128 the centre).
std::uint8_t AxisByte(Sint16 v) { return static_cast<std::uint8_t>((static_cast<int>(v) + 32768) >> 8); }

// A trigger axis (0 to 32767) as a pressure byte.
std::uint8_t TriggerByte(Sint16 v) { return static_cast<std::uint8_t>(v <= 0 ? 0 : (static_cast<int>(v) * 255) / 32767); }

// SDL's modifier bits stand in another order than the modifier byte of a USB keyboard report, so
// each is moved by hand: left keys in the low four bits, right keys in the high four. Left Shift
// with right Alt gives 0x02 | 0x40 = 0x42.
std::uint16_t HidModifiers(SDL_Keymod mod) {
    std::uint16_t m = 0;
    if (mod & KMOD_LCTRL) m |= 0x01;
    if (mod & KMOD_LSHIFT) m |= 0x02;
    if (mod & KMOD_LALT) m |= 0x04;
    if (mod & KMOD_LGUI) m |= 0x08;
    if (mod & KMOD_RCTRL) m |= 0x10;
    if (mod & KMOD_RSHIFT) m |= 0x20;
    if (mod & KMOD_RALT) m |= 0x40;
    if (mod & KMOD_RGUI) m |= 0x80;
    return m;
}

// The lock states in the bit order of a USB keyboard's LED report; Num Lock and Caps Lock together
// give 0x03.
std::uint16_t HidLeds(SDL_Keymod mod) {
    std::uint16_t led = 0;
    if (mod & KMOD_NUM) led |= 0x01;
    if (mod & KMOD_CAPS) led |= 0x02;
    if (mod & KMOD_SCROLL) led |= 0x04;
    return led;
}

// Keys and controllers arrive by different ways. Key events build up m_KeyButtons between samples,
// while controller events only open and close devices, whose buttons and axes Sample then polls.
// The window has a single listener slot, which the constructor takes and the destructor empties,
// so one instance should live at a time.
class WindowPadSource final : public PadSource {
public:
    WindowPadSource() { SdlWindow::SetListener(&WindowPadSource::OnEvent, this); }
    // The listener goes first, so that no later event is handed to an object that is being
    // destroyed.
    ~WindowPadSource() override {
        SdlWindow::SetListener(nullptr, nullptr);
        for (SDL_GameController*& c : m_Controllers) {
            if (c) SDL_GameControllerClose(c);
            c = nullptr;
        }
    }

    // Pumping comes first because it runs Handle, which brings the held keys and the connected
    // controllers up to date before they are read. The state is then rebuilt from its defaults, so
    // nothing lingers from the last sample.
    void Sample(std::uint64_t, PadHostState& state) override {
        HostWindow::PumpEvents();
        state = PadHostState();
        // The keyboard is always there, on port 0.
        PadHostInput& first = state.pads[0][0];
        first.kind = PadKind::Pressure;
        first.buttons = m_KeyButtons;
        for (int port = 0; port < 2; ++port) {
            SDL_GameController* c = m_Controllers[port];
            if (!c) continue;
            // On port 0 this is the same input the keyboard has just filled, so the controller's
            // buttons are added to the held keys.
            PadHostInput& pad = state.pads[port][0];
            pad.kind = PadKind::Pressure;
            for (const ControllerButton& b : s_ControllerButtons)
                if (SDL_GameControllerGetButton(c, b.button)) pad.buttons |= b.bit;
            // The order is right stick X, Y, then left stick X, Y.
            pad.sticks[0] = AxisByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX));
            pad.sticks[1] = AxisByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
            pad.sticks[2] = AxisByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
            pad.sticks[3] = AxisByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
            std::uint8_t l2 = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
            std::uint8_t r2 = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
            // The button closes above about a quarter of the travel, while the pressure is stored
            // even below that. An axis value of 8352 gives 64, not pressed; 8353 gives 65,
            // pressed.
            if (l2 > 64) pad.buttons |= PAD_HOST_L2;
            if (r2 > 64) pad.buttons |= PAD_HOST_R2;
            pad.pressures[PadHostPressureIndex(PAD_HOST_L2)] = l2;
            pad.pressures[PadHostPressureIndex(PAD_HOST_R2)] = r2;
        }
        // Digital buttons press fully; the triggers keep their own pressure.
        for (int port = 0; port < 2; ++port) {
            PadHostInput& pad = state.pads[port][0];
            for (int bit = 0; bit < 16; ++bit) {
                std::uint16_t b = static_cast<std::uint16_t>(1u << bit);
                // A negative index marks a bit that has no pressure value, and it must not reach
                // the array.
                int index = PadHostPressureIndex(b);
                if (index >= 0 && b != PAD_HOST_L2 && b != PAD_HOST_R2 && (pad.buttons & b)) pad.pressures[index] = 255;
            }
        }
        // A key has no travel, and the loop above leaves L2 and R2 out, so their full pressure is
        // set here. It comes last and therefore wins over a half-pulled trigger on port 0.
        if (m_KeyButtons & PAD_HOST_L2) state.pads[0][0].pressures[PadHostPressureIndex(PAD_HOST_L2)] = 255;
        if (m_KeyButtons & PAD_HOST_R2) state.pads[0][0].pressures[PadHostPressureIndex(PAD_HOST_R2)] = 255;
    }

    void Rumble(int port, int slot, std::uint8_t small, std::uint8_t large) override {
        if (slot != 0 || port < 0 || port > 1 || !m_Controllers[port]) return;
        // Multiplying by 257 spreads a byte over the full 16 bits: 255 becomes 65535 and 128
        // becomes 32896. The small motor is only on or off, so any value but zero runs it at full
        // strength.
        Uint16 low = static_cast<Uint16>(large * 257);
        Uint16 high = small ? 0xFFFF : 0;
        // Refreshed every frame while it runs; the duration only covers a stall.
        SDL_GameControllerRumble(m_Controllers[port], low, high, (low || high) ? 250 : 0);
    }

private:
    // SDL events come through a plain function pointer; user is the instance the constructor
    // registered.
    static void OnEvent(const SDL_Event& event, void* user) { static_cast<WindowPadSource*>(user)->Handle(event); }

    void Handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = event.type == SDL_KEYDOWN;
            for (const KeyButton& k : s_KeyButtons) {
                if (event.key.keysym.scancode != k.key) continue;
                if (down) {
                    m_KeyButtons |= k.button;
                } else {
                    m_KeyButtons &= static_cast<std::uint16_t>(~k.button);
                }
            }
            // Held keys repeat as further key-down events. That changes nothing in m_KeyButtons,
            // but each repeat is passed on here. SDL numbers its scancodes after the USB keyboard
            // usage codes, so the value needs no table.
            if (down) {
                SDL_Keymod mod = static_cast<SDL_Keymod>(event.key.keysym.mod);
                kvoUsbKbHostKeyDown(HidModifiers(mod), HidLeds(mod), static_cast<std::uint16_t>(event.key.keysym.scancode));
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // The first empty place gets the controller, and with both taken a further one is
            // ignored. If opening fails the place stays null and free.
            for (SDL_GameController*& c : m_Controllers) {
                if (c) continue;
                c = SDL_GameControllerOpen(event.cdevice.which);
                break;
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (SDL_GameController*& c : m_Controllers) {
                // On removal the event's which is an instance id, whereas on arrival it is a
                // device index, so the two can't be compared directly. The other controller keeps
                // its port.
                if (c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == event.cdevice.which) {
                    SDL_GameControllerClose(c);
                    c = nullptr;
                }
            }
            break;
        default:
            break;
        }
    }

    // Keys held at this moment. A key pressed and released within one pump leaves no trace in the
    // sample.
    std::uint16_t m_KeyButtons = 0;
    // The index is the port, and null means no controller there. The handles are owned here.
    SDL_GameController* m_Controllers[2] = {nullptr, nullptr};
};

}  // namespace

std::unique_ptr<PadSource> SdlWindow::MakePadSource() { return std::make_unique<WindowPadSource>(); }
