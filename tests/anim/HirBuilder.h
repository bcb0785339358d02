// Small ".hir" images built in a test: joint records with their parent,
// joint and alias names and a translation.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hirtest {

struct Joint {
    std::string parent;
    std::string name;
    std::string alias;
    float tx = 0.0f, ty = 0.0f, tz = 0.0f;
};

inline void PutF32(std::vector<std::uint8_t>& b, std::size_t at, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

inline std::vector<std::uint8_t> Image(std::uint16_t scale, const std::vector<Joint>& joints)
{
    std::vector<std::uint8_t> b(4 + joints.size() * 104, 0);
    b[0] = std::uint8_t(scale);
    b[1] = std::uint8_t(scale >> 8);
    b[3] = std::uint8_t(joints.size());
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const std::size_t r = 4 + i * 104;
        std::memcpy(&b[r], joints[i].parent.data(), joints[i].parent.size());
        std::memcpy(&b[r + 12], joints[i].name.data(), joints[i].name.size());
        std::memcpy(&b[r + 24], joints[i].alias.data(), joints[i].alias.size());
        for (int k = 0; k < 4; ++k) PutF32(b, r + 36 + 4 * (5 * k), 1.0f);  // identity rotation
        PutF32(b, r + 36 + 48, joints[i].tx);
        PutF32(b, r + 36 + 52, joints[i].ty);
        PutF32(b, r + 36 + 56, joints[i].tz);
    }
    return b;
}

// A chain of n joints "J1" .. "Jn", each one metre along x from its parent.
inline std::vector<Joint> Chain(int n)
{
    std::vector<Joint> joints;
    for (int i = 1; i <= n; ++i) {
        joints.push_back({i == 1 ? "ROOT" : "J" + std::to_string(i - 1), "J" + std::to_string(i), "", 1.0f, 0, 0});
    }
    return joints;
}

}  // namespace hirtest
