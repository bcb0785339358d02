/*
 * Holds the replay status in file-level variables that the setters write and the getters read. The
 * automatic and the user's replay have separate flags and speeds, so one can stop without
 * disturbing the other.
 */
#include "presentation/replay/ReplayState.h"

namespace {

bool s_AutoShowing = false;
float s_AutoSpeed = 1.0f;
bool s_InstantShowing = false;
float s_InstantSpeed = 0.0f;
float s_ShownBall[3] = {0.0f, 0.0f, 0.0f};

}  // namespace

void SetAutoReplayShowing(bool showing, float speed) {
    s_AutoShowing = showing;
    s_AutoSpeed = speed;
}

void SetInstantReplayShowing(bool showing, float speed) {
    s_InstantShowing = showing;
    s_InstantSpeed = speed;
}

bool IsReplayActive() { return s_AutoShowing || s_InstantShowing; }

float GetReplayPlaybackSpeed() {
    if (s_InstantShowing) return s_InstantSpeed;
    if (s_AutoShowing) return s_AutoSpeed;
    return 1.0f;
}

float GetInstantReplaySpeed() { return s_InstantShowing ? s_InstantSpeed : 0.0f; }

void SetShownReplayBall(float x, float y, float z) {
    s_ShownBall[0] = x;
    s_ShownBall[1] = y;
    s_ShownBall[2] = z;
}

// The ball is not reset between replays, so a new one must set it before it is read.
bool GetShownReplayBall(float out[3]) {
    if (!IsReplayActive()) return false;
    for (int i = 0; i < 3; ++i) out[i] = s_ShownBall[i];
    return true;
}
