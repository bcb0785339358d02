// The camera-flash node: one render node, held globally, that draws the
// crowd's camera flashes the stadium's flash manager keeps, with VU1
// programs 38 (the flash list) and 39, over their own double buffer.
//
// The manager is the stadium's; the renderer sees it through this
// interface, installed while it exists. CreateCameraFlashInstance binds the
// node to the render-order node "EntityNode" by a render instance and hands
// the instance to the manager, which queues it each frame it has flashes.
#pragma once

#include "foundation/MathUtil.h"
#include "render/nodes/RenderNode.h"

class Shader;

class CameraFlashSource {
public:
    virtual ~CameraFlashSource() = default;
    virtual int FlashCount() const = 0;
    // "CameraFlashShader".
    virtual Shader* GetShader() const = 0;
    // Three parameter quadwords (VU1 31, 32 and 35).
    virtual const Vec4* Parameters() const = 0;
    // The two one-quadword blocks sent to VU1 36 and 37.
    virtual const void* Block(int i) const = 0;
    // The flash list's chain; it returns to its caller.
    virtual const void* Chain() const = 0;
    // The instance the node draws through (null: none any more).
    virtual void SetInstance(RenderInstance* instance) = 0;
};

void SetCameraFlashSource(CameraFlashSource* source);
CameraFlashSource* GetCameraFlashSource();

class CameraFlashNode : public RenderNode {
public:
    CameraFlashNode();
    void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) override;
    bool IsOpaque() const override;
    bool IsSemiTransparent() const override;
    int GetShaderIndex() const override;
};

// The global node's instance on "EntityNode" (null when there is no such
// render-order node), made and handed to the manager; deleted again.
RenderInstance* CreateCameraFlashInstance();
void DeleteCameraFlashInstance();
CameraFlashNode& GetCameraFlashNode();
