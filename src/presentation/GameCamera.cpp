#include "presentation/GameCamera.h"

#include <cmath>

void Camera::LookAt(const Vec4& from, const Vec4& at)
{
    position = from;
    const float dx = at.x - from.x;
    const float dy = at.y - from.y;
    const float dz = at.z - from.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length > 0.0f) {
        forward = Vec4{dx / length, dy / length, dz / length, 0.0f};
    } else {
        forward = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    }
}
