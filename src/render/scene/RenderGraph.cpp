/*
 * Builds a tree of branches and leaves from XML and draws queued render instances through it.
 * Labelled nodes register themselves by name, which is how instances and callbacks find their
 * place. Instances are queued on leaves and stay there until Clear; the leaves hold plain pointers
 * and do not own them. Each DrawPass walks the tree in document order, so the order of elements in
 * the XML is the drawing order. Ordinary leaves sort their queue when asked to, while bucket
 * leaves get shader order from the way they store instances.
 */
#include "render/scene/RenderGraph.h"

#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DrawList.h"
#include "render/nodes/RenderNode.h"
#include "render/shaders/ShaderLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The camera flash code looks up "EntityNode" with the same number, so the two must change
// together.
constexpr int kSceneReferenceType = 6;

const char* LabelOf(const XmlNode* element) {
    const XmlNode* label = element ? element->SelectSingleNode("LABEL") : nullptr;
    return label ? label->NodeValue() : nullptr;
}

// An absent SORT element or an unknown name leaves the leaf unsorted, since SortKindFromName
// writes its result only on a match. Unlike LabelOf, this needs a non-null element.
int SortKindOf(const XmlNode* element) {
    int kind = kSortUnsorted;
    const XmlNode* sort = element->SelectSingleNode("SORT");
    if (sort) SortKindFromName(sort->NodeValue(), &kind);
    return kind;
}

}  // namespace

// The position in the table is the value stored, so "Microcode" gives 2, and the table must keep
// the order of the kSort constants. The comparison is case-sensitive.
bool SortKindFromName(const char* name, int* kind) {
    static const char* const kNames[4] = {"Unsorted", "Shader", "Microcode", "Instance"};
    for (int i = 0; name != nullptr && i < 4; ++i)
        if (std::strcmp(name, kNames[i]) == 0) {
            *kind = i;
            return true;
        }
    return false;
}

void AddSceneEntityReference(const XmlNode* element, void* object) {
    if (const char* label = LabelOf(element)) AddSceneEntityReference(label, object);
}

void AddSceneEntityReference(const char* name, void* object) {
    if (name != nullptr && *name != '\0') References::AddReference(name, kSceneReferenceType, object);
}

// ------------------------------------------------------------ RenderOrderNode

RenderOrderNode::~RenderOrderNode() {
    // The name may be registered twice (a second graph with the same label):
    // only this node's entry goes.
    if (m_Name[0] != '\0' && References::FindReference(m_Name, kSceneReferenceType) == this)
        References::RemoveReference(m_Name, kSceneReferenceType);
}

// A node without a label returns early: it is still drawn with its parent but cannot be found
// through References.
void RenderOrderNode::Register(const char* name) {
    if (name == nullptr || *name == '\0') return;
    std::snprintf(m_Name, sizeof m_Name, "%s", name);
    AddSceneEntityReference(name, this);
}

// ------------------------------------------------------------ RenderOrderLeaf

RenderOrderLeaf::RenderOrderLeaf(const char* name, int sortKind) : m_SortKind(sortKind) { Register(name); }

// Nothing checks for duplicates: an instance queued twice is drawn twice.
void RenderOrderLeaf::Queue(RenderInstance* instance) {
    if (instance) m_Queue.push_back(instance);
}

// Drops the instances only; attached callbacks stay for the following frames.
void RenderOrderLeaf::Clear() { m_Queue.clear(); }

void RenderOrderLeaf::RefreshAll() {
    for (RenderInstance* i : m_Queue) i->Refresh();
}

// Since Clear does not remove the entry, user has to stay valid for as long as the leaf is drawn.
void RenderOrderLeaf::Attach(LeafDrawCallback callback, void* user) {
    if (callback) m_Attached.push_back({callback, user});
}

void RenderOrderLeaf::DrawInstances(const Camera& camera, DrawList& list, TextureList* textures, int pass,
                                    const std::vector<RenderInstance*>& queue) {
    // Pass 0 takes the opaque instances and pass 1 the semi-transparent ones; one with both flags
    // is drawn in both, and any other pass number draws none.
    for (RenderInstance* i : queue)
        if (pass == 0 ? i->m_Opaque != 0 : pass == 1 && i->m_SemiTransparent != 0) i->Draw(camera, list, textures);
}

// Sorts the queue in place, and only while the list is in its opaque state, so a translucent pass
// that follows draws in the order left behind. The sort is stable: shader indices 5, 2, 5 become
// 2, 5, 5 with the two 5s still in queueing order. Kinds other than shader and instance keep the
// queueing order. Callbacks run after the instances, in every pass.
void RenderOrderLeaf::DrawPass(const Camera& camera, DrawList& list, TextureList* textures, int pass) {
    if (list.m_TranslucentPass == 0) {
        if (m_SortKind == kSortShader)
            std::stable_sort(m_Queue.begin(), m_Queue.end(),
                             [](const RenderInstance* a, const RenderInstance* b) { return a->m_ShaderIndex < b->m_ShaderIndex; });
        else if (m_SortKind == kSortInstance)
            std::stable_sort(m_Queue.begin(), m_Queue.end(),
                             [](const RenderInstance* a, const RenderInstance* b) { return a->m_SortKey < b->m_SortKey; });
    }
    DrawInstances(camera, list, textures, pass, m_Queue);
    for (const Attached& a : m_Attached) a.callback(a.user, camera, list, textures, pass);
}

// ------------------------------------------------------ RenderOrderBucketLeaf

RenderOrderBucketLeaf::RenderOrderBucketLeaf(const char* name, int buckets)
    : RenderOrderLeaf(name, kSortShader), m_Buckets(static_cast<std::size_t>(buckets > 0 ? buckets : kDefaultBuckets)) {}

// Limits the walks to shader indices in use: 64 buckets with 40 sorted shaders visit 40.
int RenderOrderBucketLeaf::ActiveBuckets() const {
    return static_cast<int>(std::min<std::size_t>(m_Buckets.size(), ShaderLibrary::ms_SortedCount));
}

// The shader index picks the bucket, which takes the place of sorting. It is read once, here, so
// an instance whose index changes later stays in its old bucket until it is queued again.
void RenderOrderBucketLeaf::Queue(RenderInstance* instance) {
    if (instance == nullptr) return;
    const int index = instance->m_ShaderIndex;
    if (index < 0 || index >= BucketCount()) {
        if (!m_ToldOutOfRange)
            kvoPrintf("RenderOrderBucketLeaf %s: shader index %d is beyond its %d buckets; not drawn\n", m_Name, index,
                      BucketCount());
        // Not reset by Clear, so a bad index prints one message per leaf instead of one per frame.
        m_ToldOutOfRange = true;
        return;
    }
    m_Buckets[static_cast<std::size_t>(index)].push_back(instance);
}

// Walking the buckets upwards gives shader order, with queueing order inside a bucket, whatever
// the list's translucent flag says.
void RenderOrderBucketLeaf::DrawPass(const Camera& camera, DrawList& list, TextureList* textures, int pass) {
    const int n = ActiveBuckets();
    for (int b = 0; b < n; ++b) DrawInstances(camera, list, textures, pass, m_Buckets[static_cast<std::size_t>(b)]);
    for (const Attached& a : m_Attached) a.callback(a.user, camera, list, textures, pass);
}

void RenderOrderBucketLeaf::Clear() {
    const int n = ActiveBuckets();
    for (int b = 0; b < n; ++b) m_Buckets[static_cast<std::size_t>(b)].clear();
}

void RenderOrderBucketLeaf::RefreshAll() {
    const int n = ActiveBuckets();
    for (int b = 0; b < n; ++b)
        for (RenderInstance* i : m_Buckets[static_cast<std::size_t>(b)]) i->Refresh();
}

// ---------------------------------------------------------- RenderOrderBranch

RenderOrderBranch::RenderOrderBranch(const XmlNode* element) {
    Register(LabelOf(element));
    // Passing false for root means a LEAF_FAST below the top level is ignored.
    for (const XmlNode* c = element->FirstChild(); c != nullptr; c = c->NextSibling()) ReadChild(c, false, 0);
}

// A branch owns its children, so deleting the graph frees the whole tree, and each node takes its
// own name out of References.
RenderOrderBranch::~RenderOrderBranch() {
    for (RenderOrderNode* c : m_Children) delete c;
}

// Elements with other names, such as LABEL, are passed over without a message. A BRANCH reads its
// own children in its constructor, so the recursion follows the nesting of the XML.
void RenderOrderBranch::ReadChild(const XmlNode* child, bool root, int buckets) {
    const char* name = child->NodeName();
    if (name == nullptr) return;
    if (std::strcmp(name, "BRANCH") == 0)
        m_Children.push_back(new RenderOrderBranch(child));
    else if (std::strcmp(name, "LEAF") == 0)
        m_Children.push_back(new RenderOrderLeaf(LabelOf(child), SortKindOf(child)));
    else if (root && std::strcmp(name, "LEAF_FAST") == 0)
        m_Children.push_back(new RenderOrderBucketLeaf(LabelOf(child), buckets));
}

// The whole subtree finishes one pass before the caller starts the next.
void RenderOrderBranch::DrawPass(const Camera& camera, DrawList& list, TextureList* textures, int pass) {
    for (RenderOrderNode* c : m_Children) c->DrawPass(camera, list, textures, pass);
}

void RenderOrderBranch::Clear() {
    for (RenderOrderNode* c : m_Children) c->Clear();
}

void RenderOrderBranch::RefreshAll() {
    for (RenderOrderNode* c : m_Children) c->RefreshAll();
}

// Searches depth first and returns the first match in document order, so with duplicate labels the
// later leaf is not reached. Bucket leaves match too, being derived from RenderOrderLeaf. The name
// must not be null.
RenderOrderLeaf* RenderOrderBranch::FindLeaf(const char* name) const {
    for (RenderOrderNode* c : m_Children) {
        if (auto* leaf = dynamic_cast<RenderOrderLeaf*>(c); leaf && std::strcmp(leaf->m_Name, name) == 0) return leaf;
        if (auto* branch = dynamic_cast<RenderOrderBranch*>(c))
            if (RenderOrderLeaf* found = branch->FindLeaf(name)) return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------- RenderGraph

RenderGraph::RenderGraph(const XmlNode* root, int buckets) {
    // A null root gives an empty graph, which draws nothing.
    for (const XmlNode* c = root ? root->FirstChild() : nullptr; c != nullptr; c = c->NextSibling())
        ReadChild(c, true, buckets);
}

RenderGraph::RenderGraph(const char* fileName, const char* directory, int buckets) {
    char path[256];
    // The two parts are joined without a separator, so the directory must end with one: "data/"
    // and "graph.xml" give "data/graph.xml". Longer paths are cut at 255 characters.
    std::snprintf(path, sizeof path, "%s%s", directory ? directory : "", fileName ? fileName : "");
    XmlFile file(path);
    const XmlNode* root = file.RootNode();
    if (root == nullptr) kvoPrintf("RenderGraph: \"%s\" cannot be read: a graph without nodes\n", path);
    for (const XmlNode* c = root ? root->FirstChild() : nullptr; c != nullptr; c = c->NextSibling())
        ReadChild(c, true, buckets);
}

// True means that the leaf was found; Attach ignores a null callback. Leaves are matched by label,
// so this works only after the graph has been read.
bool RenderGraph::AttachToLeaf(const char* leafName, LeafDrawCallback callback, void* user) {
    RenderOrderLeaf* leaf = leafName ? FindLeaf(leafName) : nullptr;
    if (leaf == nullptr) return false;
    leaf->Attach(callback, user);
    return true;
}
