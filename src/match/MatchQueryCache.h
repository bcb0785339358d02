// The values the match-state queries keep between frames: the players and
// flight points the camera's focus follows with their weights, the ball's
// weight, the set-piece direction and the taker model cached during the
// last set piece. A slot is empty when its ids are -1.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class CharacterModel;

class MatchQueryCache {
public:
    static constexpr int kFocusSlots = 3;
    static constexpr int kPointSlots = 4;

    static MatchQueryCache* Create();
    static void Destroy();
    static MatchQueryCache* Instance() { return ms_pInstance; }

    // Once per frame, by the camera: the featured player (the one holding or
    // possessing the ball) and the ball's flight gain or lose weight, then
    // the point the camera centres on (ComputeFocusPoint). Mode 4 keeps the
    // ball's height.
    Vec4 UpdateFocus(int mode);
    // The weighted mean of the ball, the flight points and the tracked
    // players; slots whose player has gone are emptied.
    Vec4 ComputeFocusPoint(int mode);
    // The ball weight and the slot weights held within [0, 1].
    void ClampWeights();

    std::int32_t focusTeams[kFocusSlots] = {-1, -1, -1};
    std::int16_t focusIds[kFocusSlots] = {-1, -1, -1};
    float focusWeights[kFocusSlots] = {0.0f, 0.0f, 0.0f};
    float pointWeights[kPointSlots] = {0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 pointPositions[kPointSlots] = {};
    std::int32_t pointIds[kPointSlots] = {-1, -1, -1, -1};
    float ballWeight = 0.0f;
    Vec4 setPieceDirection{-1.0f, -1.0f, -1.0f, 1.0f};
    std::int32_t setPieceWord = -1;
    CharacterModel* takerModel = nullptr;
    std::int32_t lastWord = 0;
    // The point the last UpdateFocus gave (metres), once there was one.
    Vec4 lastFocus{0.0f, 0.0f, 0.0f, 1.0f};
    bool hasFocus = false;

    // The rectangle that keeps players out of the goal-kick area (two x and
    // two z bounds), empty until a goal kick sets it.
    float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;

private:
    static MatchQueryCache* ms_pInstance;
};
