// The match's cameras: the render camera (Camera) through which the scene is
// drawn, and a named camera of the camera definitions (GameCamera) that
// moves it.
//
// This first version holds what the camera task and the input mapping read:
// a camera's id and the position and forward view direction of its render
// camera. The definition files, the camera behaviours and the director come
// with the presentation.
#pragma once

#include "foundation/MathUtil.h"

class Camera {
public:
    // Looks from `from` towards `at`; a camera looking at its own position
    // looks along +z.
    void LookAt(const Vec4& from, const Vec4& at);

    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    // Unit forward view direction (w 0).
    Vec4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    // The lens: the view-plane distance. Textures' mip levels are chosen
    // relative to the default.
    static constexpr float kDefaultViewPlaneDistance = 3.5f;
    float viewPlaneDistance = kDefaultViewPlaneDistance;
};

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
