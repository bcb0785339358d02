// The render-order tree: render graphs read from render-order files
// ("rendergraph.xml", "SpecialRenderGraph.xml") whose leaves queue the
// frame's render instances and decide in which order render nodes are drawn.
//
// A file's root holds BRANCH, LEAF and LEAF_FAST elements. A BRANCH holds
// BRANCH and LEAF elements (PLABEL and anything else are skipped); a LEAF's
// SORT names its sort kind ("Unsorted", "Shader", "Microcode", "Instance";
// any other value sorts as "Unsorted"); a LEAF_FAST (root only) sorts into
// buckets by shader index. Every node registers itself in References under
// its LABEL with type 6: that is how the scene's objects find "EntityNode".
//
// Scene nodes queue instances during the frame (RenderOrderNode::Queue, by
// the instance's render-order node); the frame then draws each graph in two
// passes (0 the opaque instances, 1 the semi-transparent) and clears it. The
// queues do not own the instances: their owners keep them.
//
// Other drawers (the people's skinned models) attach a draw call-back to a
// named leaf (RenderGraph::AttachToLeaf): it runs in each of the leaf's
// passes, after the leaf's own instances.
#pragma once

#include <cstdint>
#include <vector>

class Camera;
class DrawList;
class RenderInstance;
class TextureList;
class XmlNode;

enum RenderSortKind : int { kSortUnsorted = 0, kSortShader = 1, kSortMicrocode = 2, kSortInstance = 3 };

// The kind a SORT value names; false (kind unchanged) for another name.
bool SortKindFromName(const char* name, int* kind);
// Registers an object in References (type 6) under the element's LABEL
// (nothing for an element without one), or under the name given.
void AddSceneEntityReference(const XmlNode* element, void* object);
void AddSceneEntityReference(const char* name, void* object);

class RenderOrderNode {
public:
    RenderOrderNode() = default;
    virtual ~RenderOrderNode();
    RenderOrderNode(const RenderOrderNode&) = delete;
    RenderOrderNode& operator=(const RenderOrderNode&) = delete;

    virtual void DrawPass(const Camera& camera, DrawList& list, TextureList* textures, int pass) = 0;
    virtual void Queue(RenderInstance* instance) { (void)instance; }
    virtual void Clear() = 0;
    virtual void RefreshAll() = 0;

    // The name it is registered under (empty: none).
    char m_Name[32] = {};

protected:
    void Register(const char* name);
};

// Called in each pass of the leaf it is attached to.
using LeafDrawCallback = void (*)(void* user, const Camera& camera, DrawList& list, TextureList* textures, int pass);

class RenderOrderLeaf : public RenderOrderNode {
public:
    RenderOrderLeaf(const char* name, int sortKind);
    // In pass 0 of a frame's opaque drawing (the draw list's translucent-pass
    // flag clear) the queue is first sorted stably by the kind; then pass 0
    // draws the queued instances with the opaque bit, pass 1 those with the
    // semi-transparent bit, in queue order; then the attached call-backs.
    void DrawPass(const Camera& camera, DrawList& list, TextureList* textures, int pass) override;
    void Queue(RenderInstance* instance) override;
    void Clear() override;
    void RefreshAll() override;
    void Attach(LeafDrawCallback callback, void* user);

    int m_SortKind;
    std::vector<RenderInstance*> m_Queue;
    struct Attached {
        LeafDrawCallback callback;
        void* user;
    };
    std::vector<Attached> m_Attached;

protected:
    void DrawInstances(const Camera& camera, DrawList& list, TextureList* textures, int pass,
                       const std::vector<RenderInstance*>& queue);
};

// Queues by the instance's cached shader index, one list per bucket, so the
// buckets hold the instances in shader order without a sort. Only the first
// min(bucket count, the shader library's sorted count) buckets are drawn,
// refreshed and cleared.
class RenderOrderBucketLeaf : public RenderOrderLeaf {
public:
    static constexpr int kDefaultBuckets = 384;
    RenderOrderBucketLeaf(const char* name, int buckets);
    void DrawPass(const Camera& camera, DrawList& list, TextureList* textures, int pass) override;
    // An instance whose shader index is negative or not below the bucket
    // count is not queued (a debug line says so, once).
    void Queue(RenderInstance* instance) override;
    void Clear() override;
    void RefreshAll() override;
    int BucketCount() const { return static_cast<int>(m_Buckets.size()); }
    int ActiveBuckets() const;

    std::vector<std::vector<RenderInstance*>> m_Buckets;
    bool m_ToldOutOfRange = false;
};

class RenderOrderBranch : public RenderOrderNode {
public:
    RenderOrderBranch() = default;
    // A BRANCH element: registered under its LABEL, its BRANCH and LEAF
    // children read in order.
    explicit RenderOrderBranch(const XmlNode* element);
    ~RenderOrderBranch() override;
    void DrawPass(const Camera& camera, DrawList& list, TextureList* textures, int pass) override;
    void Clear() override;
    void RefreshAll() override;

    // The leaf registered under name in this tree; null when none is.
    RenderOrderLeaf* FindLeaf(const char* name) const;

    std::vector<RenderOrderNode*> m_Children;

protected:
    void ReadChild(const XmlNode* child, bool root, int buckets);
};

class RenderGraph : public RenderOrderBranch {
public:
    // Reads directory + file name; a file that cannot be read gives a graph
    // without children. buckets: the LEAF_FAST bucket count (0: 384).
    RenderGraph(const char* fileName, const char* directory, int buckets);
    // The same from a file's root element (null: no children).
    RenderGraph(const XmlNode* root, int buckets);
    int ChildCount() const { return static_cast<int>(m_Children.size()); }
    // Attaches a draw call-back to the named leaf; false when the graph has
    // no leaf of that name.
    bool AttachToLeaf(const char* leafName, LeafDrawCallback callback, void* user);
};
