// The cloud shadow drifting over the pitch: a mesh of the stadium's day
// scenes wearing the cloud picture, of which a window 32 texels high is
// shown; the window slides 0.3 texels down the picture each frame it is
// drawn and starts over, with a jump, when it reaches the bottom.
#pragma once

#include "render/nodes/RenderNode.h"
#include "render/scene/FogSettings.h"
#include "stadium/scene/StadiumScene.h"

class Texture;

// Loads the cloud picture under its name (before the scene is read).
bool LoadCloudTexture();

// The scrolling state, shared by every cloud mesh.
struct CloudScroll {
    float u = 0.0f, v = 0.0f;
    float uSpeed = 0.0f, vSpeed = 0.3f;
    float uLimit = 0.0f, vLimit = 0.0f;
    int windowHeight = 32;
    int minFilter = 5, magFilter = 1;
    // Set by the match for a frame whose picture repeats the last (a
    // cut-scene's second picture of its frame): the window stays.
    bool held = false;
    // One frame: the offsets advance and wrap against the picture's height.
    void Advance(int textureHeight);
};
CloudScroll& GetCloudScroll();

// The cloud meshes' render node (the shaders' node kind 16): before each
// draw the window moves (unless the scroll is held) and the picture's
// window is sent again.
class CloudRenderNode : public RenderNode {
public:
    using RenderNode::RenderNode;
    void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) override;
};
// The window shown of the texture for the scroll state (the texture
// register's height field, the filters, the upload window).
void ApplyCloudWindow(Texture& texture, const CloudScroll& scroll);
void RegisterCloudRenderNode();

// The "CLOUD_SHADOW" entity: the named mesh's instances, unlit, on
// "EntityNode"; always drawn.
class CloudShadowNode : public MeshSceneNode {
public:
    explicit CloudShadowNode(const char* entityName) : MeshSceneNode("EntityNode", entityName, false) {}
    int Cull(DrawList&, const Camera&) override { return 2; }
};

// The fog layer's render node: the finished picture fogged by depth while
// the scene's fog is on (the weather's fog colour); nothing without fog.
class FogRenderNode : public RenderNode {
public:
    FogRenderNode() : RenderNode(nullptr, "Fog", nullptr, 0, nullptr, nullptr) {}
    void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) override;
    bool IsOpaque() const override { return true; }
    bool IsSemiTransparent() const override { return false; }
    int GetShaderIndex() const override { return 0; }
    FogLayerNode m_Layer;
};

// The "FOG" entity: the fog layer on "FogNode", unlit; always drawn.
class FogNode : public SceneNode {
public:
    FogNode();
    ~FogNode() override;
    int Cull(DrawList&, const Camera&) override { return 2; }
    void Render() override;
    void RefreshRenderInstances() override {}
    RenderInstance* Instance() const { return m_pInstance; }

private:
    FogRenderNode* m_pNode = nullptr;
    RenderInstance* m_pInstance = nullptr;
};
