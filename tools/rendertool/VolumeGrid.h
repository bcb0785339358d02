// A grid of boxes as scene nodes, each culled by its volume moved by its own
// world matrix: what `rendertool volumes` flies a camera through and the
// culling benchmark walks.
#pragma once

#include "render/Camera.h"
#include "render/scene/SceneNode.h"
#include "render/scene/Volume.h"

#include <cmath>
#include <memory>
#include <vector>

struct VolumeBoxNode : SceneNode {
    int Cull(DrawList&, const Camera&) override { return volume.Visible(&world); }
    void Render() override { ++rendered; }
    void RefreshRenderInstances() override {}
    // The box's corners in the world.
    Vec4 Corner(int i) const {
        const Vec4& p = volume.m_Points[i];
        const auto& m = world.m;
        return Vec4{p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                    p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                    p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2], 1.0f};
    }
    Volume volume;
    Matrix44 world{};
    int rendered = 0;
};

// count boxes (a square grid on the ground, 400 apart, each turned about
// the vertical by its own angle) in one list.
struct VolumeGrid {
    explicit VolumeGrid(int count) {
        int side = 1;
        while (side * side < count) ++side;
        for (int i = 0; i < count; ++i) {
            auto node = std::make_unique<VolumeBoxNode>();
            const float size = 40.0f + static_cast<float>(i % 7) * 15.0f;
            node->volume = Volume(-size, size, 0.0f, 2.0f * size, -size, size);
            const float a = static_cast<float>(i) * 0.37f;
            const float c = std::cos(a), s = std::sin(a);
            Matrix44& m = node->world;
            m.m[0][0] = c;
            m.m[0][2] = -s;
            m.m[1][1] = 1.0f;
            m.m[2][0] = s;
            m.m[2][2] = c;
            m.m[3][0] = (static_cast<float>(i % side) - static_cast<float>(side - 1) * 0.5f) * 400.0f;
            m.m[3][2] = (static_cast<float>(i / side) - static_cast<float>(side - 1) * 0.5f) * 400.0f;
            m.m[3][3] = 1.0f;
            list.Insert(node.get(), 10);
            nodes.push_back(std::move(node));
        }
    }
    ~VolumeGrid() { list.Empty(); }
    VolumeGrid(const VolumeGrid&) = delete;
    VolumeGrid& operator=(const VolumeGrid&) = delete;

    std::vector<std::unique_ptr<VolumeBoxNode>> nodes;
    SceneNodeList list;
};
