// Scene nodes and the priority-ordered lists the scene keeps them in.
//
// Every drawable object of a match scene that is not a render node of a mesh
// (the stadium's parts, the pitch layers, the ball, the people models) is a
// SceneNode. The scene asks each one every frame whether it is visible
// (Cull), lets it prepare itself once per frame (Animate) and asks it to hand
// its render instances to the render graph (Render). The frame stamps,
// against gFrameNum (the display's frame count), make sure a node reached
// through several lists or leaves is animated and drawn once per frame.
//
// The lists do not own their nodes: an owner adds a node with Scene::AddNode
// and must take it out again (Scene::RemoveNode) before deleting it. A list
// walked while a node is removed only clears the entry; the entry is dropped
// the next time a pass reaches it.
#pragma once

#include "foundation/FrameNum.h"

#include <cstdint>
#include <list>

class Camera;
class DrawList;

class SceneNode {
public:
    enum : std::uint8_t {
        kFlagUpdate = 1,      // also in the scene's update list: Update every frame
        kFlagFirst = 2,       // drawn before every node without it (priority bit 31)
        kFlagNotInTree = 4,   // never placed in a tree leaf; the entity loader adds it to the scene
    };

    SceneNode() = default;
    // Debug builds report a node deleted while the current scene still lists it.
    virtual ~SceneNode();
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    // At most once per frame, before the node is drawn.
    virtual void Animate() {}
    // 0 not drawn; 1 drawn without Animate; any other value Animate first.
    virtual int Cull(DrawList& list, const Camera& camera) {
        (void)list;
        (void)camera;
        return 0;
    }
    // Hands the node's render instances to their render-order nodes.
    virtual void Render() {}
    virtual void RefreshRenderInstances() = 0;
    virtual void Update() {}

    std::uint8_t m_Flags = 0;
    std::uint32_t m_AnimatedFrame = 0;
    std::uint32_t m_RenderedFrame = 0;
};

struct SceneNodeEntry {
    SceneNode* node;  // null once cleared
    std::uint32_t priority;
};

class SceneNodeList {
public:
    SceneNodeList() = default;
    virtual ~SceneNodeList() = default;
    SceneNodeList(const SceneNodeList&) = delete;
    SceneNodeList& operator=(const SceneNodeList&) = delete;

    // Lists stay ordered by descending priority. A node already listed is
    // not listed again; flag bit 1 sets bit 31 of the priority; priority 0
    // appends at the end; otherwise the node goes in front of the first
    // entry whose priority is not greater (so equal priorities come out
    // newest first).
    virtual void Insert(SceneNode* node, std::uint32_t priority);
    // Takes the node's entry out (the node is not deleted); nothing when absent.
    void Remove(SceneNode* node);
    bool Contains(const SceneNode* node) const;
    int Count() const;
    // Deletes every entry, the nodes too when deleteNodes is set.
    void Empty(bool deleteNodes = false);
    void DeleteAll() { Empty(true); }

    // The passes, front to back; cleared entries are dropped when reached.
    virtual void Update();
    // Animate and Render, each once per frame by the node's stamps.
    void AnimateAndRender();
    // Render once per frame by the stamp.
    void RenderOnce();
    // Cull; 0 skips, 1 renders, others animate and render (stamping both).
    void CullAnimateRender(DrawList& list, const Camera& camera);
    // The tree leaves' drawing: like CullAnimateRender, but a node already
    // drawn this frame (through another leaf) is skipped and a node is
    // animated at most once a frame.
    void CullRenderOnce(DrawList& list, const Camera& camera);
    // Render for every node whose Cull is not 0.
    void CullRender(DrawList& list, const Camera& camera);
    void RefreshAll();

    // The entries in list order (tests, the scene's own walks).
    const std::list<SceneNodeEntry>& Entries() const { return m_Entries; }

private:
    template <typename F>
    void Walk(F&& visit);
    std::list<SceneNodeEntry> m_Entries;
    int m_Walking = 0;
};

// A list of nodes updated each frame: a node with flag bit 0 is also put
// into the current scene's tree update list with the same priority.
class SceneUpdateNodeList : public SceneNodeList {
public:
    void Insert(SceneNode* node, std::uint32_t priority) override;
};

// A list of nodes drawn each frame (culled, animated and rendered): the
// scene's render list. It inserts by the common rule.
class SceneDrawNodeList : public SceneNodeList {};
