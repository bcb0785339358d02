/*
 * Samples one controller per Update and turns it into button edges and stick directions on the
 * pitch. Raw values are read first, then ApplyButtons compares the new buttons with the last
 * frame's, and UpdatePitchDirections rotates the sticks by the camera's view. DisableInput and
 * EnableInput work on the same button words, so a button held across the switch does not act until
 * it has been let go.
 */
#include "match/PadInputState.h"

#include "foundation/PadDevice.h"
#include "gamedata/NetworkMatchLink.h"
#include "match/AiBehaviourBases.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/MatchPresentationLink.h"
#include "match/MatchQuery.h"

#include <cmath>

namespace {

// Analogue channels of the controller queries.
enum : int {
    kRightX = 0,
    kRightY = 1,
    kLeftX = 2,
    kLeftY = 3,
    // Update reads kPressures channels in a row from here, 8 to 14.
    kFirstPressure = 8,
};

}  // namespace

PadInputState::PadInputState(int index, InputConfiguration* config)
    : controllerHandle(NetworkMatchLink::GetControllerHandle(index)), configuration(config), padIndex(index)
{
}

// The button words are left alone, so a button already held gives no new press edge for the new
// player.
void PadInputState::AttachPlayer(AiPlayer* controlled)
{
    player = controlled;
    attachTime = controlled != nullptr ? AiNow() : -1.0f;
}

void PadInputState::EnableInput()
{
    if (player != nullptr) {
        if (AiCharacterBehaviour* active = player->GetActiveBehaviour()) {
            active->EnableInput();
        }
    }
    // The suppressed word is kept, so buttons held since DisableInput still need a release. Other
    // held buttons count as newly pressed at the next Update.
    currentButtons = 0;
    previousButtons = 0;
}

void PadInputState::DisableInput()
{
    if (player != nullptr) {
        if (AiCharacterBehaviour* active = player->GetActiveBehaviour()) {
            active->DisableInput();
        }
    }
    // Refreshes currentButtons before it becomes the suppressed set. It is a full Update, so a
    // held CROSS can also skip a cutscene here.
    Update();
    suppressedButtons = currentButtons;
    // The next Update takes this as the previous word, so the suppressed buttons give no release
    // edge.
    currentButtons = 0;
}

void PadInputState::ApplyButtons(std::uint16_t down)
{
    const std::uint16_t s = suppressedButtons;
    const std::uint16_t c = previousButtons;
    // A bit survives while its button stays down and drops out on release, after which the next
    // press counts. With down 0x5, suppressed 0x1 and previous 0x8, the result is current 0x4,
    // pressed 0x4 and released 0x8.
    suppressedButtons = static_cast<std::uint16_t>(down & s);
    const std::uint16_t f = static_cast<std::uint16_t>(down & ~s);
    pressedButtons = static_cast<std::uint16_t>(f & ~c);
    releasedButtons = static_cast<std::uint16_t>(c & ~f);
    currentButtons = f;
}

void PadInputState::ApplyDeadZone(float& x, float& y, float limit)
{
    // With a limit of 0.2, (0.1, 0.15) becomes zero but (0.1, 0.5) keeps its small x, so a nearly
    // straight push is not snapped to the axis.
    if (std::fabs(x) < limit && std::fabs(y) < limit) {
        x = 0.0f;
        y = 0.0f;
    }
}

void PadInputState::ToPitchDirection(float rawX, float rawY, float fx, float fz, float* outX, float* outZ)
{
    // The camera's right on the ground is (-fz, fx). Facing (0, 1), stick up (rawY = -1) gives (0,
    // 1) and stick right gives (-1, 0).
    float x = -rawY * fx - rawX * fz;
    float z = -rawY * fz + rawX * fx;
    const float squared = x * x + z * z;
    // Shorter vectors keep their length as partial deflection; a d-pad diagonal of length 1.41 is
    // cut to about 0.71 per axis.
    if (squared > 1.0f) {
        const float length = std::sqrt(squared);
        x /= length;
        z /= length;
    }
    *outX = x;
    *outZ = z;
}

// Up wins over down and left over right when both are held.
bool PadInputState::ReadDpad()
{
    bool found = false;
    if (NetworkMatchLink::IsControllerButtonDown(controllerHandle, PAD_UP) != 0) {
        leftRawY = -1.0f;
        found = true;
    } else if (NetworkMatchLink::IsControllerButtonDown(controllerHandle, PAD_DOWN) != 0) {
        leftRawY = 1.0f;
        found = true;
    }
    if (NetworkMatchLink::IsControllerButtonDown(controllerHandle, PAD_LEFT) != 0) {
        leftRawX = -1.0f;
        found = true;
    } else if (NetworkMatchLink::IsControllerButtonDown(controllerHandle, PAD_RIGHT) != 0) {
        leftRawX = 1.0f;
        found = true;
    }
    if (found) {
        // Using the d-pad marks even an analogue pad as digital for this frame.
        analogueInUse = 0;
    }
    return found;
}

void PadInputState::UpdatePitchDirections()
{
    const MatchPresentationLink::PitchView* view = MatchPresentationLink::GetPitchView();
    const Vec4* forward = view != nullptr ? view->GetViewForward() : nullptr;
    if (forward == nullptr) {
        return;
    }
    float fx = forward->x;
    float fz = forward->z;
    // Tilt shortens the ground part of the view: (0.6, -0.8, 0) leaves 0.6, scaled back to 1 so
    // that stick strength does not depend on the camera's pitch.
    const float length = std::sqrt(fx * fx + fz * fz);
    if (length <= 0.0f) {
        // A camera looking straight down gives no ground direction.
        return;
    }
    fx /= length;
    fz /= length;
    ToPitchDirection(leftRawX, leftRawY, fx, fz, &leftStickX, &leftStickZ);
    ToPitchDirection(rightRawX, rightRawY, fx, fz, &rightStickX, &rightStickZ);
}

void PadInputState::Update()
{
    // Taken before the directions are overwritten, so the flags describe the previous frame.
    leftWasCentred = leftStickX == 0.0f && leftStickZ == 0.0f ? 1 : 0;
    rightWasCentred = rightStickX == 0.0f && rightStickZ == 0.0f ? 1 : 0;

    const int status = NetworkMatchLink::GetControllerStatus(controllerHandle);
    if (status != PAD_TYPE_DIGITAL && status != PAD_TYPE_ANALOG && status != PAD_TYPE_PRESSURE) {
        return;
    }
    analogueInUse = status == PAD_TYPE_DIGITAL ? 0 : 1;
    // Must come before ApplyButtons, which finds the edges against this word.
    previousButtons = currentButtons;
    const std::uint16_t down = NetworkMatchLink::GetControllerButtons(controllerHandle);
    bool found = false;
    if (status == PAD_TYPE_DIGITAL) {
        found = ReadDpad();
        rightRawX = 0.0f;
        rightRawY = 0.0f;
        rightStickX = 0.0f;
        rightStickZ = 0.0f;
    } else {
        leftRawX = NetworkMatchLink::GetControllerAnalog(controllerHandle, kLeftX);
        leftRawY = NetworkMatchLink::GetControllerAnalog(controllerHandle, kLeftY);
        rightRawX = NetworkMatchLink::GetControllerAnalog(controllerHandle, kRightX);
        rightRawY = NetworkMatchLink::GetControllerAnalog(controllerHandle, kRightY);
        ApplyDeadZone(leftRawX, leftRawY, kLeftDeadZone);
        ApplyDeadZone(rightRawX, rightRawY, kRightDeadZone);
        found = leftRawX != 0.0f || leftRawY != 0.0f || rightRawX != 0.0f || rightRawY != 0.0f;
        // The d-pad counts only while both sticks rest; moving the right stick alone is enough to
        // shut it out.
        if (!found) {
            found = ReadDpad();
        }
        if (status == PAD_TYPE_PRESSURE) {
            for (int i = 0; i < kPressures; ++i) {
                pressures[i] = NetworkMatchLink::GetControllerAnalog(controllerHandle, kFirstPressure + i);
            }
        }
    }

    ApplyButtons(down);

    if (found) {
        UpdatePitchDirections();
    } else {
        leftStickX = 0.0f;
        leftStickZ = 0.0f;
        rightStickX = 0.0f;
        rightStickZ = 0.0f;
    }

    // Tests the held state, not the press edge, so it repeats while CROSS is down. A suppressed
    // CROSS has already been masked out.
    if ((currentButtons & PAD_CROSS) != 0) {
        MatchQuery::SkipCutsceneOnInput();
    }
}
