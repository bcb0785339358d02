// The match engine's view of one controller taking part in a match: the
// buttons of this frame with their press and release edges, both sticks as
// dead-zoned raw values and as directions on the pitch relative to the
// camera, the button pressures, the player the pad controls, the team that
// owns it and the control configuration whose input events the pad's
// behaviours listen to.
//
// The pad is read through the network game's controller queries, so a pad
// played on another console reads the same way as a local one.
#pragma once

#include <cstdint>

class AiPlayer;
class AiTeam;
class InputConfiguration;

class PadInputState {
public:
    static constexpr float kLeftDeadZone = 0.2f;
    static constexpr float kRightDeadZone = 0.25f;
    static constexpr int kPressures = 7;

    // Reads the controller of `index`; without a configuration the pad's
    // behaviours get no input events.
    explicit PadInputState(int index, InputConfiguration* config = nullptr);

    // Once per frame of play: buttons, edges, sticks, pitch directions.
    void Update();

    // The player becomes the controlled one; the attach time is the match
    // time (-1 with no player).
    void AttachPlayer(AiPlayer* controlled);
    void DetachPlayer() { AttachPlayer(nullptr); }
    void SetTeam(AiTeam* owner) { team = owner; }

    // The controlled player's active behaviour enables its input; current
    // and previous buttons are cleared.
    void EnableInput();
    // The controlled player's active behaviour disables its input; one
    // Update, then every button down is suppressed until it is released.
    void DisableInput();

    // The edge step of Update: `down` is the new button word.
    void ApplyButtons(std::uint16_t down);
    // A raw stick pair inside the dead zone on both axes becomes (0, 0).
    static void ApplyDeadZone(float& x, float& y, float limit);
    // A raw stick pair as a ground direction for a camera whose forward
    // view direction on the ground is (fx, fz) (normalised): up (negative
    // y) moves away from the camera; the length is at most 1.
    static void ToPitchDirection(float rawX, float rawY, float fx, float fz, float* outX, float* outZ);

    std::uint32_t unsetWord = 0;
    const int* controllerHandle;
    InputConfiguration* configuration;
    int padIndex;
    AiPlayer* player = nullptr;
    AiTeam* team = nullptr;
    float attachTime = -1.0f;
    std::uint16_t suppressedButtons = 0;
    std::uint16_t currentButtons = 0;
    std::uint16_t previousButtons = 0;
    std::uint16_t pressedButtons = 0;
    std::uint16_t releasedButtons = 0;
    // Camera-relative ground directions of the sticks, length at most 1.
    float leftStickX = 0.0f;
    float leftStickZ = 0.0f;
    float rightStickX = 0.0f;
    float rightStickZ = 0.0f;
    // Dead-zoned analogue values (or the d-pad for the left stick).
    float leftRawX = 0.0f;
    float leftRawY = 0.0f;
    float rightRawX = 0.0f;
    float rightRawY = 0.0f;
    // Pressures of TRIANGLE, CIRCLE, CROSS, SQUARE, L1, R1, L2.
    float pressures[kPressures] = {};
    int leftWasCentred = 1;
    int rightWasCentred = 1;
    int analogueInUse = 0;

private:
    // The d-pad as the left raw stick; true when a direction is down.
    bool ReadDpad();
    void UpdatePitchDirections();
};
