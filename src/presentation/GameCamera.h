// The match's cameras: the render camera (Camera) through which the scene is
// drawn, and a named camera of the camera definitions (GameCamera) that
// moves it.
//
// This first version holds what the camera task and the input mapping read:
// a camera's id and its render camera (src/render), whose position and
// forward view direction they use. The definition files, the camera behaviours and the director come
// with the presentation.
#pragma once

#include "render/Camera.h"

class GameCamera {
public:
    explicit GameCamera(int cameraId) : id(cameraId) {}

    // The camera's frame step; nothing moves it yet (the steps are counted).
    void Update() { ++updates; }
    // Started afresh when it becomes the current camera.
    void Start() { ++starts; }
    void Reset() { ++resets; }

    int id;
    // From the definition: a camera an instant replay cycles through.
    bool replay = false;
    Camera camera;
    int updates = 0;
    int starts = 0;
    int resets = 0;
};
