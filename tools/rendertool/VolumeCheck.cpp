// rendertool volumes: 400 boxes on a grid, each a scene node culled by its
// volume and world matrix through the scene's culling pass, seen by a
// camera flying over them for 50 frames. Every frame prints how many boxes
// the pass culled and drew, and how many it culled although one of their
// corners projects onto the screen (missed: must be 0). Every tenth frame
// goes to DIR/volumes_F.png with the drawn boxes' edges.
#include "VolumeGrid.h"

#include "foundation/FrameNum.h"
#include "platform/gs/GsPng.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/VuMicrocodeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 512;

struct Picture {
    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(std::size_t{kSize} * kSize * 4, 0);
    void Clear() {
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            const std::uint8_t ground[4] = {20, 30, 40, 255};
            std::memcpy(&rgba[i], ground, 4);
        }
    }
    void Line(float x0, float y0, float x1, float y1) {
        const float steps = std::min(4096.0f, std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1.0f);
        for (float s = 0.0f; s <= steps; s += 1.0f) {
            const float t = s / steps;
            const float x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
            if (!(x >= 0.0f && x < kSize && y >= 0.0f && y < kSize)) continue;
            const std::size_t at = (static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4;
            const std::uint8_t edge[3] = {255, 230, 120};
            std::memcpy(&rgba[at], edge, 3);
        }
    }
};

// Where a corner lands; false when it is behind the lens.
bool Project(const Camera& camera, const Vec4& p, float& x, float& y) {
    x = y = std::numeric_limits<float>::quiet_NaN();
    camera.WorldToScreen(p, &x, &y);
    return !std::isnan(x);
}

}  // namespace

int VolumeCheck(const std::string& dir) {
    std::filesystem::create_directories(dir);
    AllocateDrawPacketBuffers();
    VuMicrocodeManager::Initialise();
    VuMicrocodeManager::CreateResidencyCaches();
    VolumeGrid grid(400);
    Camera camera;
    Picture picture;
    int failures = 0;
    for (int f = 0; f < 50; ++f) {
        ++gFrameNum;
        // Low over the grid, from one corner towards the far one, swaying.
        const float t = static_cast<float>(f) / 49.0f;
        const Vec4 from{-4500.0f + 5500.0f * t, 350.0f, -4500.0f + 4500.0f * t, 1.0f};
        const float sway = std::sin(t * 6.0f) * 0.8f;
        const Vec4 at{from.x + 1000.0f * std::cos(0.785f + sway), 150.0f, from.z + 1000.0f * std::sin(0.785f + sway),
                      1.0f};
        camera.LookAt(from, at);
        camera.UpdateMatrices();
        SetupVolumeCulling(camera);
        LoadVolumeCullingIntoVu0();
        Vec4 planes[5];
        camera.GetFrustumPlanes(planes, static_cast<float>(camera.m_Viewport[2]),
                                static_cast<float>(camera.m_Viewport[3]));
        std::vector<int> before;
        for (const auto& n : grid.nodes) before.push_back(n->rendered);
        {
            DrawList list;
            grid.list.CullAnimateRender(list, camera);
        }
        const bool dump = f % 10 == 0;
        if (dump) picture.Clear();
        int culled = 0, drawn = 0, missed = 0;
        for (std::size_t i = 0; i < grid.nodes.size(); ++i) {
            const VolumeBoxNode& n = *grid.nodes[i];
            const bool wasDrawn = n.rendered != before[i];
            float x[8], y[8];
            bool front[8], onScreen = false;
            for (int k = 0; k < 8; ++k) {
                const Vec4 c = n.Corner(k);
                front[k] = Project(camera, c, x[k], y[k]);
                const bool beyondNear = planes[0].x * c.x + planes[0].y * c.y + planes[0].z * c.z + planes[0].w <= 0.0f;
                onScreen = onScreen || (front[k] && beyondNear && x[k] >= 0.0f && x[k] < camera.m_FrameWidth &&
                                        y[k] >= 0.0f && y[k] < camera.m_FrameHeight);
            }
            (wasDrawn ? drawn : culled)++;
            missed += onScreen && !wasDrawn;
            if (!dump || !wasDrawn) continue;
            static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
            for (const auto& e : kEdges)
                if (front[e[0]] && front[e[1]]) picture.Line(x[e[0]], y[e[0]], x[e[1]], y[e[1]]);
        }
        std::printf("frame %d nodes %zu culled %d drawn %d missed %d\n", f, grid.nodes.size(), culled, drawn, missed);
        failures += culled == 0 || missed != 0;
        if (dump) {
            const std::string path = dir + "/volumes_" + std::to_string(f) + ".png";
            if (!kvoWritePngRgba(path, picture.rgba.data(), kSize, kSize)) ++failures;
        }
    }
    std::printf("%s\n", failures ? "volumes FAILED" : "volumes done");
    return failures ? 1 : 0;
}
