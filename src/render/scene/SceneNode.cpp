/*
 * Keeps nodes in linked lists sorted by descending priority and runs the frame's passes over them.
 * Every pass is a callback given to Walk, which counts running walks in m_Walking so that Remove
 * knows whether an entry may be erased at once or must just be cleared. The frame stamps live in
 * the node, not in the list, so a pass over one list sees what a pass over another has already
 * done in the same frame.
 */
#include "render/scene/SceneNode.h"

#include "platform/kernel/Kernel.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/scene/Scene.h"

SceneNode::~SceneNode() {
#ifndef NDEBUG
    if (Scene* scene = Scene::Current(); scene != nullptr && scene->Lists(this))
        kvoPrintf("Scene: a node was deleted while the scene still lists it\n");
#endif
}

void SceneNodeList::Insert(SceneNode* node, std::uint32_t priority) {
    if (node == nullptr || Contains(node)) return;
    // The bit goes in before the test for 0, so a first-drawn node given priority 0 sorts as
    // 0x80000000 and is not appended at the end.
    if (node->m_Flags & SceneNode::kFlagFirst) priority |= 0x80000000u;
    if (priority == 0) {
        m_Entries.push_back({node, 0});
        return;
    }
    // With priorities 5, 3, 3 in the list, a new 3 stops at the first 3 and the result is 5, new
    // 3, 3, 3.
    auto it = m_Entries.begin();
    while (it != m_Entries.end() && it->priority > priority) ++it;
    m_Entries.insert(it, {node, priority});
}

void SceneUpdateNodeList::Insert(SceneNode* node, std::uint32_t priority) {
    if (node == nullptr || Contains(node)) return;
    // The tree gets the priority as passed in, without bit 31, which the base Insert adds to its
    // own copy.
    if ((node->m_Flags & SceneNode::kFlagUpdate) && Scene::Current() != nullptr)
        Scene::Current()->AddTreeEntity(node, priority);
    SceneNodeList::Insert(node, priority);
}

void SceneNodeList::Remove(SceneNode* node) {
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (it->node == node) {
            // A walk may be standing on this entry, and erasing it would invalidate that walk's
            // iterator.
            if (m_Walking)
                it->node = nullptr;
            else
                m_Entries.erase(it);
            return;
        }
}

bool SceneNodeList::Contains(const SceneNode* node) const {
    for (const SceneNodeEntry& e : m_Entries)
        if (e.node == node) return true;
    return false;
}

int SceneNodeList::Count() const {
    int n = 0;
    for (const SceneNodeEntry& e : m_Entries) n += e.node != nullptr;
    return n;
}

void SceneNodeList::Empty(bool deleteNodes) {
    // The entries leave m_Entries before a node is deleted, so a destructor that calls Remove on
    // this list finds nothing to change. Cleared entries hold null, which delete accepts.
    std::list<SceneNodeEntry> entries;
    entries.swap(m_Entries);
    if (deleteNodes)
        for (SceneNodeEntry& e : entries) delete e.node;
}

template <typename F>
void SceneNodeList::Walk(F&& visit) {
    ++m_Walking;
    for (auto it = m_Entries.begin(); it != m_Entries.end();) {
        if (it->node == nullptr) {
            // Just the outermost walk erases. In a nested one the outer iterator may point at this
            // very entry, so it is stepped over and left for later.
            it = m_Walking == 1 ? m_Entries.erase(it) : std::next(it);
            continue;
        }
        visit(*it->node);
        ++it;
    }
    --m_Walking;
}

void SceneNodeList::Update() {
    Walk([](SceneNode& n) { n.Update(); });
}

void SceneNodeList::AnimateAndRender() {
    Walk([](SceneNode& n) {
        if (n.m_AnimatedFrame != gFrameNum) {
            n.Animate();
            n.m_AnimatedFrame = gFrameNum;
        }
        if (n.m_RenderedFrame != gFrameNum) {
            n.Render();
            n.m_RenderedFrame = gFrameNum;
        }
    });
}

void SceneNodeList::RenderOnce() {
    Walk([](SceneNode& n) {
        if (n.m_RenderedFrame == gFrameNum) return;
        n.Render();
        n.m_RenderedFrame = gFrameNum;
    });
}

void SceneNodeList::CullAnimateRender(DrawList& list, const Camera& camera) {
    VuProgramSet* set = VuMicrocodeManager::GetSet(1);
    if (set && set->HasCache()) set->ResetResidency();
    Walk([&](SceneNode& n) {
        const int r = n.Cull(list, camera);
        if (r == 0) return;
        // Animate runs here without a look at its stamp, unlike in CullRenderOnce.
        if (r != 1) {
            n.Animate();
            n.m_AnimatedFrame = gFrameNum;
        }
        n.Render();
        n.m_RenderedFrame = gFrameNum;
    });
    if (set && set->HasCache()) set->ClearResidency();
}

void SceneNodeList::CullRenderOnce(DrawList& list, const Camera& camera) {
    Walk([&](SceneNode& n) {
        // Tested before Cull, so a node already drawn this frame does not pay for a second
        // visibility test.
        if (n.m_RenderedFrame == gFrameNum) return;
        const int r = n.Cull(list, camera);
        if (r == 0) return;
        if (r != 1 && n.m_AnimatedFrame != gFrameNum) {
            n.Animate();
            n.m_AnimatedFrame = gFrameNum;
        }
        n.Render();
        n.m_RenderedFrame = gFrameNum;
    });
}

void SceneNodeList::CullRender(DrawList& list, const Camera& camera) {
    Walk([&](SceneNode& n) {
        if (n.Cull(list, camera) == 0) return;
        n.Render();
        // The stamp is written but not tested in this pass; it makes a later RenderOnce or
        // CullRenderOnce in the same frame skip the node.
        n.m_RenderedFrame = gFrameNum;
    });
}

void SceneNodeList::RefreshAll() {
    Walk([](SceneNode& n) { n.RefreshRenderInstances(); });
}
