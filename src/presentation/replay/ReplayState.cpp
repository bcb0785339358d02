#include "presentation/replay/ReplayState.h"

namespace {

bool s_AutoShowing = false;
float s_AutoSpeed = 1.0f;
bool s_InstantShowing = false;
float s_InstantSpeed = 0.0f;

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
