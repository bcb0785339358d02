// The records the match cameras pass between their parts: the start
// settings of a camera, what its components need of the subject, the pose
// one evaluation of a rig produces and the target information every rig is
// evaluated against. Centimetres and degrees throughout.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

// A camera id with the start modes of its position, pan and focal
// components (8 bytes, the form the network game and the shot selector keep).
struct CameraSettings {
    std::int32_t cameraId = 9;
    std::uint8_t positionMode = 0;
    std::uint8_t panMode = 0;
    std::uint8_t focalMode = 0;
    std::uint8_t spare = 0;
};

// Bits 0-2: animated lists, the camera subject, a targeted orbit.
struct CameraNeeds {
    std::uint32_t bits = 0;
    std::int32_t value = -1;
    void Clear() {
        bits = 0;
        value = -1;
    }
    void Merge(std::uint32_t b, std::int32_t v) {
        bits |= b & 7u;
        if (v != -1) value = v;
    }
};

// The result of one rig evaluation.
struct CameraPose {
    enum : std::uint32_t {
        kPosition = 1u << 0,
        kAngles = 1u << 1,
        kFocal = 1u << 2,
        kFixedPosition = 1u << 3,
        kMirrorX = 1u << 4,
        kMirrorZ = 1u << 5,
    };
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 angles{0.0f, 0.0f, 0.0f, 0.0f};
    float focal = 3.5f;
    std::uint32_t flags = 0;
};

// What the subject gives one evaluation.
struct CameraTargetInfo {
    static constexpr int kMaxVolumePoints = 32;
    enum : std::uint32_t {
        kSecondPoint = 1u << 0,
        kDirection = 1u << 1,
        kVolumes = 1u << 2,
        kOrbitAngles = 1u << 3,
        kVelocity = 1u << 4,
    };
    Vec4 subject{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 secondPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 direction{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t volumeCount = 0;
    // Each box adds its maximum corner (w 1) and its minimum corner (w 2).
    Vec4 volumes[kMaxVolumePoints] = {};
    Vec4 orbitAngles{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t flags = 0;

    // A box's two corners; a full list takes no more.
    void AddBox(const Vec4& low, const Vec4& high);
};

// The replay playback speed the cameras see (1 outside replays; 0 while a
// replay is paused), handed in by the camera task every frame.
namespace CameraReplay {
void SetPlaybackSpeed(float speed);
float PlaybackSpeed();
}  // namespace CameraReplay

// The angle operations the components share (degrees).
namespace CameraAngles {
constexpr float kRadians = 0.0174533f;
// Into (-180, 180].
float Reduce(float a);
// b - a by the shorter way, in (-180, 180].
float Difference(float a, float b);
// From a to b by t, the shorter way round.
float Lerp(float a, float b, float t);
// Heading and elevation from p towards q, as the lens turns to look there.
float Heading(const Vec4& p, const Vec4& q);
float Elevation(const Vec4& p, const Vec4& q);
}  // namespace CameraAngles
