// animtool scene: a headless match world with both demo teams and the three
// officials, driven by the scene's script through motion plans while the
// roles stay idle, with the player models posed every frame.
#pragma once

#include <string>

// Runs `seconds` of the scene on the disc; the process's exit code.
int RunScene(const std::string& disc, float seconds);
