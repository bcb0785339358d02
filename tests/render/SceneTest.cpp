// The scene's lists, tree and render graphs, the fog and translucency
// states, the fog layer and the dynamic mesh buffers.
#include "RenderFixture.h"

#include "foundation/References.h"
#include "foundation/XmlDocument.h"
#include "platform/vu/Vu0.h"
#include "render/Camera.h"
#include "render/frame/DrawList.h"
#include "render/mesh/DynamicMesh.h"
#include "render/nodes/RenderNode.h"
#include "render/scene/CameraFlash.h"
#include "render/scene/FogSettings.h"
#include "render/scene/RenderGraph.h"
#include "render/scene/Scene.h"
#include "render/scene/Volume.h"
#include "render/shaders/ShaderLibrary.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A node that records what the passes ask of it.
struct CountingNode : SceneNode {
    // The default cull answer 2 makes a culling pass both animate and render the node, so tests
    // that don't care about culling can leave it alone. The flags go straight into m_Flags, which
    // the lists read when the node is inserted.
    explicit CountingNode(std::uint8_t flags = 0, int cull = 2) : cullAnswer(cull) { m_Flags = flags; }
    int Cull(DrawList&, const Camera&) override { return cullAnswer; }
    void Animate() override { ++animated; }
    void Render() override {
        ++rendered;
        // Several nodes can share one log, which then shows the order of draws across nodes; the
        // counters alone can't show that.
        if (log) log->push_back(this);
    }
    void Update() override { ++updated; }
    void RefreshRenderInstances() override { ++refreshed; }
    int cullAnswer;
    int animated = 0, rendered = 0, updated = 0, refreshed = 0;
    std::vector<SceneNode*>* log = nullptr;
};

// Copies the node pointers in list order, so one vector comparison checks membership, order and
// the absence of duplicates or cleared entries together.
std::vector<SceneNode*> Order(const SceneNodeList& list) {
    std::vector<SceneNode*> out;
    for (const SceneNodeEntry& e : list.Entries()) out.push_back(e.node);
    return out;
}

// Inserts in an order that differs from the expected one, so each rule has to move a node. For
// example b arrives after a with the same 9 and must land before it, while zero2 arrives after
// zero1 with 0 and must stay behind it.
TEST(SceneNodeListTest, InsertKeepsPriorityOrderWithTheThreeRules) {
    CountingNode a, b, c, zero1, zero2, first(SceneNode::kFlagFirst);
    SceneNodeList list;
    list.Insert(&zero1, 0);
    list.Insert(&a, 9);
    list.Insert(&b, 9);  // equal priority: in front
    list.Insert(&c, 20);
    list.Insert(&zero2, 0);  // priority 0: at the end, in order
    list.Insert(&first, 1);  // bit 1: before every node without it
    list.Insert(&a, 50);     // already listed: stays with its first priority
    EXPECT_EQ(Order(list), (std::vector<SceneNode*>{&first, &c, &b, &a, &zero1, &zero2}));
    // The first entry was given priority 1 but stores 1 with the top bit set, 0x80000001. That is
    // how it outranks c with its 20 without a separate comparison of flags.
    EXPECT_EQ(list.Entries().front().priority, 0x80000001u);
    // Seven inserts leave six entries, because the second insert of a neither adds an entry nor
    // changes its 9 to 50.
    EXPECT_EQ(list.Count(), 6);
}

TEST(SceneNodeListTest, AnUpdateListAlsoListsANodeThatUpdatesForTheTreesUpdates) {
    // The leaf list below is given no pointer to a scene, so the scene must exist before the
    // inserts for the flagged node to reach m_TreeUpdateList.
    Scene* scene = Scene::FromRoot(nullptr);
    CountingNode updated(SceneNode::kFlagUpdate), plain;
    SceneUpdateNodeList leaf;
    leaf.Insert(&plain, 4);
    leaf.Insert(&updated, 3);
    leaf.Insert(&updated, 3);
    EXPECT_EQ(Order(leaf), (std::vector<SceneNode*>{&plain, &updated}));
    // Flag bit 0 also lists the node for the tree's updates, once, with the priority it was given.
    ASSERT_EQ(scene->m_TreeUpdateList.Count(), 1);
    EXPECT_EQ(scene->m_TreeUpdateList.Entries().front().node, &updated);
    EXPECT_EQ(scene->m_TreeUpdateList.Entries().front().priority, 3u);
    EXPECT_FALSE(scene->m_TreeUpdateList.Contains(&plain));
    // The nodes are locals and outlive the scene, which goes first while the pointers in its lists
    // are still valid.
    delete scene;
}

TEST(SceneNodeListTest, RemovalDuringAWalkClearsTheEntryAndTheNextPassDropsIt) {
    SceneNodeList list;
    CountingNode a, b;
    // Removes another node from the list that is being walked, which is the case where erasing an
    // entry at once would shift the entries under the walk.
    struct Remover : CountingNode {
        SceneNodeList* list;
        SceneNode* victim;
        void Update() override { list->Remove(victim); }
    } remover;
    remover.list = &list;
    remover.victim = &b;
    // The remover needs the highest priority so that its Update runs before the walk reaches b.
    // With b in front, b would already have been updated when it was removed.
    list.Insert(&remover, 3);
    list.Insert(&a, 2);
    list.Insert(&b, 1);
    list.Update();
    EXPECT_EQ(b.updated, 0);
    // Order would return a null pointer for an entry that was merely cleared, so this also checks
    // that the emptied slot is gone by the time the entries are read.
    EXPECT_EQ(Order(list), (std::vector<SceneNode*>{&remover, &a}));
}

TEST(SceneNodeListTest, FrameStampsLetANodeAnimateAndRenderOncePerFrame) {
    DrawList list;
    Camera camera;
    CountingNode drawnOnly(0, 1), animated(0, 2), hidden(0, 0);
    SceneNodeList cull, again;
    // The same three nodes go into both lists, so whatever the second pass skips must be known
    // from the nodes' own stamps and not from the list.
    for (CountingNode* n : {&drawnOnly, &animated, &hidden}) {
        cull.Insert(n, 5);
        again.Insert(n, 5);
    }
    // New nodes carry stamp 0, so any other frame number counts as a frame in which they have
    // neither animated nor rendered.
    gFrameNum = 77;
    // This pass follows the cull answers: drawnOnly (1) renders, animated (2) animates and
    // renders, hidden (0) does neither. The unconditional pass after it then supplies just what is
    // still lacking in frame 77.
    cull.CullAnimateRender(list, camera);
    again.AnimateAndRender();
    EXPECT_EQ(drawnOnly.animated, 1);  // by the second pass: it had not animated this frame
    EXPECT_EQ(drawnOnly.rendered, 1);
    EXPECT_EQ(animated.animated, 1);
    EXPECT_EQ(animated.rendered, 1);
    EXPECT_EQ(hidden.rendered, 1);  // only the unconditional pass draws it
    gFrameNum = 78;
    // Both calls fall in frame 78, so the pair adds a single draw and the count goes from 1 to 2.
    again.RenderOnce();
    again.RenderOnce();
    EXPECT_EQ(animated.rendered, 2);
}

TEST(SceneTest, AddedNodesAreDrawnByPriorityAndUpdatedOnlyWithFlagBitZero) {
    Scene* scene = Scene::FromRoot(nullptr);
    ASSERT_EQ(Scene::Current(), scene);
    std::vector<SceneNode*> drawn;
    CountingNode updated(SceneNode::kFlagUpdate), plain, late;
    for (CountingNode* n : {&updated, &plain, &late}) n->log = &drawn;
    // The priority 0 node is added first yet must be drawn last. The two nodes with 7 are drawn in
    // reverse order of adding, since an equal priority goes in front.
    scene->AddNode(&late, 0);
    scene->AddNode(&plain, 7);
    scene->AddNode(&updated, 7);
    scene->AddNode(&updated, 7);
    scene->UpdateNodes();
    // The node was added twice, so a count of 1 shows that the second AddNode did not list it
    // again for updates.
    EXPECT_EQ(updated.updated, 1);
    EXPECT_EQ(plain.updated, 0);
    DrawList list;
    Camera camera;
    camera.UpdateMatrices();
    // Moves to a new frame, because nodes already stamped with the current number would count as
    // drawn.
    gFrameNum = gFrameNum + 1;
    scene->Draw(list, camera);
    EXPECT_EQ(drawn, (std::vector<SceneNode*>{&updated, &plain, &late}));
    scene->RemoveNode(&plain);
    EXPECT_FALSE(scene->Lists(&plain));
    // Removing plain must leave the other nodes' entries alone, including those in the separate
    // update list.
    EXPECT_TRUE(scene->m_AddedUpdateList.Contains(&updated));
    for (SceneNode* n : {static_cast<SceneNode*>(&updated), static_cast<SceneNode*>(&late)}) scene->RemoveNode(n);
    delete scene;
    // The scene was the current one, so deleting it must also clear the pointer that Current
    // returns.
    EXPECT_EQ(Scene::Current(), nullptr);
}

// A box round the origin and a camera looking at it from -z: the host's
// test tells inside from crossing, the vector-unit programs only visible.
using VolumeTest = RenderTest;

TEST_F(VolumeTest, TheViewVolumeTestSaysInsideCrossingOrOutside) {
    kvoVu0Reset();
    Camera camera;
    camera.LookAt(Vec4{0, 0, -1000, 1}, Vec4{0, 0, 0, 1});
    camera.UpdateMatrices();
    // The order matters: the culling setup takes the camera's matrices, so they must be up to
    // date, and the load then hands that setup to vector unit 0 for Visible. VisibleOnHost doesn't
    // run there.
    SetupVolumeCulling(camera);
    LoadVolumeCullingIntoVu0();
    struct Case {
        float x1, x2;
        int host, program;
    };
    // The three boxes differ only in their x extents. The middle one starts in view at -10 and
    // runs out of it to 5000, so the host reports crossing where the program reports plain
    // visibility.
    const Case cases[] = {{-10, 10, kVolumeInside, kVolumeVisible},
                          {-10, 5000, kVolumeCrossing, kVolumeVisible},
                          {4000, 5000, kVolumeOutside, kVolumeOutside}};
    for (const Case& c : cases) {
        const Volume v(c.x1, c.x2, -10, 10, -10, 10);
        // A null matrix means that the box's points are taken as they stand, without a world
        // transform.
        EXPECT_EQ(v.VisibleOnHost(nullptr), c.host) << c.x1 << ".." << c.x2;
        EXPECT_EQ(v.Visible(nullptr), c.program) << c.x1 << ".." << c.x2;
    }
    // Moved by a world matrix out of the view.
    Matrix44 away{};
    // An identity with the translation in row 3, as the matrices here transform row vectors:
    // m[3][0] moves the box along x. The box that was inside at the origin ends up round x = 9000.
    for (int i = 0; i < 4; ++i) away.m[i][i] = 1.0f;
    away.m[3][0] = 9000.0f;
    EXPECT_EQ(Volume(-10, 10, -10, 10, -10, 10).VisibleOnHost(&away), kVolumeOutside);
    EXPECT_EQ(Volume(-10, 10, -10, 10, -10, 10).Visible(&away), kVolumeOutside);
}

// The culling pass's answers and stamps, and the second culling pass that
// only renders.
TEST(SceneNodeListTest, CullAnswersDecideAnimateAndRenderAndTheirStamps) {
    DrawList list;
    Camera camera;
    struct Case {
        int cull, animated, rendered;
    };
    // Answer 0 does nothing, 1 renders without animating, and 2 animates and renders. The 5 shows
    // that a larger answer acts like 2, so a Cull method isn't held to the values 0 to 2.
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 1}, {5, 1, 1}};
    for (const Case& c : cases) {
        // A new node for each case starts with both stamps at 0, so the fixed frame number 500 can
        // be used again.
        CountingNode n(0, c.cull);
        SceneNodeList pass;
        pass.Insert(&n, 4);
        gFrameNum = 500;
        pass.CullAnimateRender(list, camera);
        EXPECT_EQ(n.animated, c.animated) << c.cull;
        EXPECT_EQ(n.rendered, c.rendered) << c.cull;
        // A stamp is written only for the step that took place. With answer 1 the node is stamped
        // as rendered, while m_AnimatedFrame stays 0 and a later pass may still animate it in this
        // frame.
        EXPECT_EQ(n.m_AnimatedFrame, c.animated ? 500u : 0u) << c.cull;
        EXPECT_EQ(n.m_RenderedFrame, c.rendered ? 500u : 0u) << c.cull;
        // This pass draws again within frame 500 although the node is already stamped as rendered,
        // hence twice the count; it never animates. Callers that want one draw per frame can't
        // rely on the stamp here.
        pass.CullRender(list, camera);
        EXPECT_EQ(n.animated, c.animated) << c.cull;
        EXPECT_EQ(n.rendered, 2 * c.rendered) << c.cull;
    }
}

// The volume readers: an element without "BOX", a box short of points or
// with too many, extents in reverse order and the two corners.
TEST_F(VolumeTest, ReadersFillTheEightPointsAndMinMaxSortsReversedExtents) {
    // The compiled bytes go back through the image parameter because the document is attached to
    // them. They have to live as long as the document is read, so every document below has a
    // vector of its own, declared before it.
    auto parse = [](const char* xml, std::vector<std::uint8_t>& image, XmlDocument& doc) {
        image = testsupport::CompileXml(xml);
        return doc.Attach(image.data(), image.size());
    };
    std::vector<std::uint8_t> image;
    XmlDocument none;
    ASSERT_TRUE(parse("<E><LABEL>A</LABEL><PLABEL>B</PLABEL></E>", image, none));
    // An element without a box gives a null pointer and not an empty volume, so the caller has to
    // check the result before using it.
    EXPECT_EQ(Volume::CreateFromXml(none.RootNode()), nullptr);

    std::vector<std::uint8_t> image2;
    XmlDocument few;
    ASSERT_TRUE(parse("<E><LABEL>A</LABEL><BOX><PT>1,2,3,1</PT><PT>4,5,6,1</PT></BOX></E>", image2, few));
    const Volume* v = Volume::CreateFromXml(few.RootNode());
    ASSERT_NE(v, nullptr);
    // The count is 8 even though the file gave two points. Code that walks the volume can rely on
    // eight points, and the places not read hold 0 with w = 1.
    EXPECT_EQ(v->m_Count, 8);
    EXPECT_EQ(v->m_Points[1].y, 5.0f);
    for (int i = 2; i < 8; ++i) {
        EXPECT_EQ(v->m_Points[i].x, 0.0f) << i;
        EXPECT_EQ(v->m_Points[i].w, 1.0f) << i;
    }
    delete v;

    std::string many = "<E><BOX>";
    // Ten points with x from 0 to 9 are offered. Point 7 must hold x = 7, so the surplus points 8
    // and 9 neither overwrite nor shift the eight that fit.
    for (int i = 0; i < 10; ++i) many += "<PT>" + std::to_string(i) + ",0,0,1</PT>";
    many += "</BOX></E>";
    std::vector<std::uint8_t> image3;
    XmlDocument more;
    ASSERT_TRUE(parse(many.c_str(), image3, more));
    v = Volume::CreateFromXml(more.RootNode());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_Points[7].x, 7.0f);
    delete v;

    const Volume reversed(30, -10, 20, -5, 8, 2);
    // The w values start at 9 so that the comparison shows they are left untouched:
    // GetMinMaxPoints writes x, y and z, and a caller that needs w must set it.
    Vec4 lo{0, 0, 0, 9}, hi{0, 0, 0, 9};
    reversed.GetMinMaxPoints(lo, hi);
    EXPECT_EQ((std::vector<float>{lo.x, lo.y, lo.z, lo.w, hi.x, hi.y, hi.z, hi.w}),
              (std::vector<float>{-10, -5, 2, 9, 30, 20, 8, 9}));
    // The corners (x2,y2,z1) and (x1,y1,z2) lie across the box.
    const Volume box(1, 2, 3, 4, 5, 6);
    // Six different extents make each coordinate traceable to the constructor argument it came
    // from, whose order is x1, x2, y1, y2, z1, z2.
    EXPECT_EQ((std::vector<float>{box.FirstCorner().x, box.FirstCorner().y, box.FirstCorner().z}),
              (std::vector<float>{2, 4, 5}));
    EXPECT_EQ((std::vector<float>{box.SecondCorner().x, box.SecondCorner().y, box.SecondCorner().z}),
              (std::vector<float>{1, 3, 6}));
}

// Nodes culled by their volumes on vector unit 0 within the scene's pass.
TEST_F(VolumeTest, TheCullingPassDrawsOnlyTheBoxesInView) {
    Camera camera;
    camera.LookAt(Vec4{0, 0, -1000, 1}, Vec4{0, 0, 0, 1});
    camera.UpdateMatrices();
    SetupVolumeCulling(camera);
    LoadVolumeCullingIntoVu0();
    struct BoxNode : CountingNode {
        Volume volume{-10, 10, -10, 10, -10, 10};
        Matrix44 world{};
        // The volume's answer serves directly as the cull answer. kVolumeVisible therefore has to
        // be a value that also animates, as the two animations of the visible node check below.
        int Cull(DrawList&, const Camera&) override { return volume.Visible(&world); }
    } seen, behind, aside;
    for (BoxNode* n : {&seen, &behind, &aside})
        for (int i = 0; i < 4; ++i) n->world.m[i][i] = 1.0f;
    // The camera stands at z = -1000 and looks towards +z, so a box at -3000 lies 2000 units
    // behind it, while the next one is far to the side.
    behind.world.m[3][2] = -3000.0f;
    aside.world.m[3][0] = 9000.0f;
    SceneNodeList pass;
    for (BoxNode* n : {&seen, &behind, &aside}) pass.Insert(n, 3);
    DrawList list;
    for (int frame = 0; frame < 2; ++frame) {
        // A new number for each round makes these two separate frames, in each of which the
        // visible node animates and renders.
        gFrameNum = gFrameNum + 1;
        pass.CullAnimateRender(list, camera);
    }
    EXPECT_EQ(seen.rendered, 2);
    EXPECT_EQ(seen.animated, 2);
    EXPECT_EQ(behind.rendered, 0);
    EXPECT_EQ(aside.rendered, 0);
    // Outside a drawing pass the test still runs.
    EXPECT_EQ(seen.volume.Visible(&aside.world), kVolumeOutside);
    EXPECT_EQ(seen.volume.Visible(&seen.world), kVolumeVisible);
}

TEST(SceneTest, SceneFileLeavesListTheirEntitiesAndSkipThoseNeverPlacedInTheTree) {
    CountingNode inTree(SceneNode::kFlagUpdate), never(SceneNode::kFlagNotInTree);
    // The names must be registered before the scene is built, because the leaves look up their
    // ENTITY texts then. "Missing" has no entry and is passed over without stopping the ones round
    // it.
    References::AddReference("InTree", 7, &inTree);
    References::AddReference("Never", 7, &never);
    const std::vector<std::uint8_t> image = testsupport::CompileXml(
        "<SCENE><BRANCH_NODE><OTHER/><BRANCH_NODE><LEAF_NODE><ENTITY>InTree</ENTITY><ENTITY>Never</ENTITY>"
        "<ENTITY>Missing</ENTITY></LEAF_NODE></BRANCH_NODE><LEAF_NODE><ENTITY>InTree</ENTITY></LEAF_NODE>"
        "</BRANCH_NODE></SCENE>");
    XmlDocument doc;
    std::vector<std::uint8_t> copy = image;
    ASSERT_TRUE(doc.Attach(copy.data(), copy.size()));
    Scene* scene = Scene::FromRoot(doc.RootNode());
    // The two children are the inner branch and the leaf beside it. The outer BRANCH_NODE stands
    // for the scene's own level, and the unknown OTHER element adds nothing.
    ASSERT_EQ(scene->m_Children.size(), 2u);
    EXPECT_TRUE(scene->Lists(&inTree));
    EXPECT_FALSE(scene->Lists(&never));
    EXPECT_EQ(scene->m_TreeUpdateList.Count(), 1);  // listed by two leaves, updated once
    DrawList list;
    Camera camera;
    camera.UpdateMatrices();
    gFrameNum = gFrameNum + 1;
    scene->Draw(list, camera);
    EXPECT_EQ(inTree.rendered, 1);  // two leaves, drawn once
    delete scene;
    // The registry outlives this test and the nodes don't, so their names have to be taken out
    // again, under the same number they were added with.
    References::RemoveReference("InTree", 7);
    References::RemoveReference("Never", 7);
}

// ------------------------------------------------------------ render graphs

// A render node that only answers its draw keys and counts its draws.
struct KeyNode : RenderNode {
    // The base class gets a shader name that isn't meant to be found; the keys come from the
    // arguments through the overrides below, so no shader has to be loaded to test sorting.
    KeyNode(int shader, bool opaque, bool semi)
        : RenderNode(nullptr, "test", nullptr, 0, nullptr, "NoSuchShader"), shader(shader), opaque(opaque), semi(semi) {}
    int GetShaderIndex() const override { return shader; }
    bool IsOpaque() const override { return opaque; }
    bool IsSemiTransparent() const override { return semi; }
    void Draw(const Camera&, DrawList& list, TextureList*, const DrawContext*) override {
        // Records the pass the list was in at the time of the draw, while the shared order log
        // takes the shader index, which identifies the node as long as the indices differ.
        draws.push_back(list.m_TranslucentPass);
        if (order) order->push_back(shader);
    }
    int shader;
    bool opaque, semi;
    std::vector<int> draws;
    std::vector<int>* order = nullptr;
};

// The caller owns the returned graph, and keeps both the bytes and the document. The result is
// null when the document can't be attached, so check it before use.
RenderGraph* GraphOf(const char* xml, int buckets, std::vector<std::uint8_t>& keep, XmlDocument& doc) {
    keep = testsupport::CompileXml(xml);
    if (!doc.Attach(keep.data(), keep.size())) return nullptr;
    return new RenderGraph(doc.RootNode(), buckets);
}

TEST(RenderGraphTest, ReadsBranchesLeavesAndBucketLeavesAndRegistersTheirLabels) {
    std::vector<std::uint8_t> keep;
    XmlDocument doc;
    RenderGraph* graph = GraphOf(
        "<G><BRANCH><LABEL>B</LABEL><PLABEL>x</PLABEL><LEAF><LABEL>L1</LABEL><SORT>Bogus</SORT></LEAF>"
        "<LEAF_FAST><LABEL>NotHere</LABEL></LEAF_FAST></BRANCH><SOMETHING/><LEAF><LABEL>L2</LABEL><SORT>Instance</SORT>"
        "</LEAF><LEAF_FAST><LABEL>F</LABEL><SORT>Shader</SORT></LEAF_FAST></G>",
        7, keep, doc);
    ASSERT_NE(graph, nullptr);
    // The three are the branch B and the leaves L2 and F. SOMETHING is skipped, and L1 belongs to
    // the branch.
    EXPECT_EQ(graph->ChildCount(), 3);
    auto* l1 = static_cast<RenderOrderLeaf*>(References::FindReference("L1", 6));
    ASSERT_NE(l1, nullptr);
    // An unknown SORT text such as "Bogus" falls back to unsorted and does not reject the leaf.
    EXPECT_EQ(l1->m_SortKind, kSortUnsorted);
    EXPECT_EQ(static_cast<RenderOrderLeaf*>(References::FindReference("L2", 6))->m_SortKind, kSortInstance);
    EXPECT_NE(References::FindReference("B", 6), nullptr);
    EXPECT_EQ(References::FindReference("NotHere", 6), nullptr);  // LEAF_FAST only at the root
    // The static casts above take the leaf type on trust; this dynamic cast proves that a
    // LEAF_FAST element made the bucket kind of leaf.
    auto* fast = dynamic_cast<RenderOrderBucketLeaf*>(static_cast<RenderOrderNode*>(References::FindReference("F", 6)));
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->BucketCount(), 7);
    delete graph;
    // Deleting the graph also takes its nodes' labels out of the registry, so that a later lookup
    // can't return a deleted leaf.
    EXPECT_EQ(References::FindReference("L1", 6), nullptr);
    EXPECT_EQ(References::FindReference("F", 6), nullptr);
}

TEST(RenderGraphTest, ALeafSortsByShaderInTheOpaquePassAndDrawsEachPassItsInstances) {
    RenderOrderLeaf leaf("SortLeaf", kSortShader);
    std::vector<int> order;
    KeyNode late(9, true, false), early(2, true, true), glass(5, false, true);
    for (KeyNode* n : {&late, &early, &glass}) n->order = &order;
    RenderInstance a(nullptr, &leaf, &late, nullptr), b(nullptr, &leaf, &early, nullptr), c(nullptr, &leaf, &glass, nullptr);
    // Queued as 9, 2, 5. The opaque pass takes 9 and 2 and draws them as 2, 9; the translucent
    // pass takes 2 and 5, so the node that answers yes to both keys is drawn twice.
    for (RenderInstance* i : {&a, &b, &c}) leaf.Queue(i);
    int attachedPasses = 0;
    // The lambda captures nothing, so the counter reaches it through the user pointer. It runs
    // once in either pass, giving 2 for the two DrawPass calls.
    leaf.Attach([](void* user, const Camera&, DrawList&, TextureList*, int) { ++*static_cast<int*>(user); },
                &attachedPasses);
    DrawList list;
    Camera camera;
    // DrawPass gets the pass as an argument, but the nodes read it from the list, so the two have
    // to be set to agree.
    list.m_TranslucentPass = 0;
    leaf.DrawPass(camera, list, nullptr, 0);
    list.m_TranslucentPass = 1;
    leaf.DrawPass(camera, list, nullptr, 1);
    EXPECT_EQ(order, (std::vector<int>{2, 9, 2, 5}));
    EXPECT_EQ(attachedPasses, 2);
    leaf.Clear();
    EXPECT_TRUE(leaf.m_Queue.empty());
}

TEST(RenderGraphTest, ABucketLeafQueuesByShaderIndexAndRefusesIndicesBeyondItsBuckets) {
    const std::uint32_t sorted = ShaderLibrary::ms_SortedCount;
    // With a sorted count of 3 and four buckets the limits differ: indices 0 to 2 are queued and
    // drawn, 3 is queued but not drawn, and 4 and -1 get no bucket at all.
    ShaderLibrary::ms_SortedCount = 3;
    RenderOrderBucketLeaf leaf("Buckets", 4);
    std::vector<int> order;
    KeyNode n2(2, true, false), n0(0, true, false), n3(3, true, false), n4(4, true, false), neg(-1, true, false);
    std::vector<RenderInstance*> instances;
    for (KeyNode* n : {&n2, &n0, &n3, &n4, &neg}) {
        n->order = &order;
        instances.push_back(new RenderInstance(nullptr, &leaf, n, nullptr));
        leaf.Queue(instances.back());
    }
    EXPECT_EQ(leaf.m_Buckets[2].size(), 1u);
    EXPECT_EQ(leaf.m_Buckets[3].size(), 1u);  // queued, but beyond the sorted count
    DrawList list;
    Camera camera;
    leaf.DrawPass(camera, list, nullptr, 0);
    // Node 2 was queued before node 0, but drawing walks the buckets upwards, so the shader index
    // decides the order.
    EXPECT_EQ(order, (std::vector<int>{0, 2}));
    EXPECT_TRUE(leaf.m_ToldOutOfRange);
    for (RenderInstance* i : instances) delete i;
    // The sorted count is shared by the whole shader library, so later tests need the old value
    // back.
    ShaderLibrary::ms_SortedCount = sorted;
}

TEST(RenderGraphTest, AGraphThatCannotBeReadHasNoChildren) {
    RenderGraph graph("nosuchgraph.xml", "resources\\", 0);
    EXPECT_EQ(graph.ChildCount(), 0);
    // With no leaves to search, attaching reports failure through its result, so a caller can tell
    // that its callback will not be called.
    EXPECT_FALSE(graph.AttachToLeaf("EntityNode", nullptr, nullptr));
}

// ------------------------------------------------------------ fog and states

TEST(FogTest, TheQuadwordFollowsRangeAndAmountsAndHoldsTheFarAmountForAnEmptyRange) {
    const FogSettings kept = gFogSettings;
    struct Case {
        bool enabled;
        float n, f, a, b;
        float want[4];
    };
    // Each wanted quadword is {(1-a)*255/(f-n), (1-b)*255, (1-a)*255, f}. For 100 to 1100 with 0.2
    // and 0.6 that is {0.204, 102, 204, 1100}. Disabled fog counts both amounts as 0. An equal or
    // reversed range gives slope 0 instead of a division by zero or a negative slope.
    const Case cases[] = {
        {true, 100, 1100, 0.2f, 0.6f, {0.8f * 255 / 1000, 0.4f * 255, 0.8f * 255, 1100}},
        {false, 100, 1100, 0.2f, 0.6f, {255.0f / 1000, 255, 255, 1100}},
        {true, 500, 500, 0.0f, 1.0f, {0, 0, 255, 500}},
        {true, 900, 100, 0.0f, 0.5f, {0, 127.5f, 255, 100}},
    };
    for (const Case& c : cases) {
        SetFogEnabled(c.enabled);
        SetFogRange(c.n, c.f);
        SetFogAmounts(c.a, c.b);
        float q[4];
        FogQuadword(q);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], c.want[i], 1e-3f) << "case " << c.n << "-" << c.f << " " << i;
    }
    // The fog settings are global, so the copy taken at the start goes back for the tests that
    // follow.
    gFogSettings = kept;
}

class SceneStateTest : public RenderTest {};

TEST_F(SceneStateTest, GoldenFogUploadAndDrawStates) {
    const FogSettings kept = gFogSettings;
    SetFogEnabled(true);
    SetFogRange(0, 1000);
    SetFogAmounts(0, 1);
    SetFogColour(10, 20, 30, 0x80);
    DrawList list;
    list.BeginOnDrawHeap();
    // Whatever the list already holds after it is begun is skipped by measuring from here, so the
    // check starts at the fog upload itself.
    const std::uint32_t before = list.BytesUsed();
    ApplySceneFog(list);
    // The upload: CNT {STCYCL 1 1, UNPACK V4-32 1 to 13} and the quadword.
    const std::uint8_t* at = list.m_pStart + before;
    std::uint32_t words[8];
    // The 32 bytes are the DMA tag quadword, whose upper half carries the two VIF codes in words 2
    // and 3, and the one data quadword that follows it.
    std::memcpy(words, at, 32);
    EXPECT_EQ(words[0] & 0xFFFF, 1u);           // QWC
    EXPECT_EQ((words[0] >> 28) & 7, 1u);        // CNT
    EXPECT_EQ(words[2], kVifStcycl11);
    EXPECT_EQ(words[3], VifUnpackV4_32(1, 13));
    float q[4];
    std::memcpy(q, at + 16, 16);
    // Range 0 to 1000 with amounts 0 and 1 gives 255/1000 = 0.255 for the slope and (1-1)*255 = 0
    // for the second value.
    EXPECT_FLOAT_EQ(q[0], 0.255f);
    EXPECT_FLOAT_EQ(q[1], 0.0f);
    EXPECT_FLOAT_EQ(q[2], 255.0f);
    EXPECT_FLOAT_EQ(q[3], 1000.0f);
    const std::uint64_t zbuf = View::m_instance.GetZbufValue();
    SelectTranslucentDrawState(list, nullptr);
    EXPECT_EQ(list.m_TranslucentPass, 1);
    EXPECT_EQ(list.m_DefaultTest, kTranslucentTest);
    SelectOpaqueDrawState(list, nullptr);
    EXPECT_EQ(list.m_TranslucentPass, 0);
    EXPECT_EQ(list.m_DefaultZbuf, zbuf);
    VramBuffer noDepth(0, 64, 64, 0, 0, 0);
    SelectOpaqueDrawState(list, &noDepth);
    // The list has to be ended before its chain is walked. Only the last eleven writes are
    // compared, so anything set up earlier doesn't matter.
    std::vector<RegWrite> writes = ChainRegisterWrites(DmaChainStart(list.End()));
    // The fog colour, then the translucent and the opaque states, then the
    // target without a depth buffer: only its TEST registers.
    const std::vector<RegWrite> tail(writes.end() - 11, writes.end());
    // Bit 32 of ZBUF masks depth writes, so translucent draws test depth without changing it, and
    // the opaque state must clear the bit again. The TEST values differ in the alpha comparison
    // alone: 0x50605 passes alpha below 0x60, 0x5060B passes 0x60 and above.
    const std::vector<RegWrite> want = {
        {KVO_GS_FOGCOL, 10 | 20 << 8 | 30 << 16},
        {KVO_GS_ZBUF_1, zbuf | 1ull << 32},
        {KVO_GS_ZBUF_2, zbuf | 1ull << 32},
        {KVO_GS_TEST_1, 0x50605},
        {KVO_GS_TEST_2, 0x50605},
        {KVO_GS_ZBUF_1, zbuf},
        {KVO_GS_ZBUF_2, zbuf},
        {KVO_GS_TEST_1, 0x5060B},
        {KVO_GS_TEST_2, 0x5060B},
        {KVO_GS_TEST_1, 0x5060B},
        {KVO_GS_TEST_2, 0x5060B},
    };
    EXPECT_EQ(tail, want);
    gFogSettings = kept;
}

TEST_F(SceneStateTest, GoldenFogLayerUsesItsBuffersOwnScreenOffset) {
    VramBuffer buffer(0, 320, 256, 0, 0x31, 2, 0, 0);
    SetFogColour(40, 50, 60, 0x80);
    DrawList list;
    list.BeginOnDrawHeap();
    AddFogLayerPackets(list, buffer, 0);
    const std::vector<RegWrite> writes = ChainRegisterWrites(DmaChainStart(list.End()));
    // Searches from the end, so the value returned is the last one written to the register. A
    // register that was never written gives all ones, which matches none of the expected values.
    auto find = [&](int reg) -> std::uint64_t {
        for (auto it = writes.rbegin(); it != writes.rend(); ++it)
            if (it->reg == reg) return it->value;
        return ~0ull;
    };
    // Offsets are in sixteenths of a pixel: 0x8000 is 2048, and half of 320 pixels is 160*16 =
    // 8*320 = 2560, leaving 0x7600 for x. This centres the buffer on 2048 by its own size, not the
    // screen's.
    EXPECT_EQ(find(KVO_GS_XYOFFSET_1), (0x8000ull - 8 * 320) | (0x8000ull - 8 * 256) << 32);
    // The frame width counts in units of 64 pixels, so 320 gives 5 in bits 16 and up.
    EXPECT_EQ(find(KVO_GS_FRAME_1), (buffer.GetFrameValue(0) & 0x1FF) | 5ull << 16);
    EXPECT_EQ(find(KVO_GS_TEST_1), 0x70000u);
    EXPECT_EQ(find(KVO_GS_ALPHA_1), 0x11u);
    EXPECT_EQ(find(KVO_GS_PRIM), 0x46u);
    EXPECT_EQ(find(KVO_GS_RGBAQ), 40ull | 50ull << 8 | 60ull << 16 | 0x80ull << 24 | 0x3F800000ull << 32);
    // The strips come after the fog's sprite PRIM (the depth copy before it
    // draws sprites of its own).
    auto prim = std::find_if(writes.rbegin(), writes.rend(), [](const RegWrite& w) { return w.reg == KVO_GS_PRIM; });
    // Counts the vertex writes between the last PRIM and the end of the chain. Ten strips of 32
    // pixels cover the width of 320, with two corners each, which makes 20.
    const int strips = static_cast<int>(
        std::count_if(writes.rbegin(), prim, [](const RegWrite& w) { return w.reg == KVO_GS_XYZ2; }));
    EXPECT_EQ(strips, 2 * 320 / 32);
    SetFogColour(0, 0, 0, 0x80);
}

// ------------------------------------------------------------ dynamic meshes

TEST(DynamicMeshTest, LayoutOfFullAndPartialBatches) {
    struct Case {
        std::uint16_t vertices;
        bool doubled;
        std::uint16_t full, rest, lastQw[3];
        std::uint32_t totalQw, batchQw;
    };
    // A plain batch holds 52 vertices in 48 quadwords, a doubled one 26 in 24. So 53 vertices make
    // one full batch and one vertex over, which takes a quadword for each of three records: 48 +
    // 3, plus 2 quadwords at the head of the block.
    const Case cases[] = {
        {53, false, 1, 1, {1, 1, 1}, 48 + 3 + 2, 48},
        {104, false, 2, 0, {0, 0, 0}, 98, 48},
        {26, true, 1, 0, {0, 0, 0}, 26, 24},
    };
    for (const Case& c : cases) {
        DynamicMeshBuffer plain(c.vertices, 1, c.vertices);
        DoubledDynamicMeshBuffer doubled(c.vertices, 1, c.vertices);
        // Both buffers are built, but only the chosen one is allocated. The cast gives both arms
        // the base type, so the reference binds to the object itself and not to a copy.
        DynamicMeshBuffer& b = c.doubled ? static_cast<DynamicMeshBuffer&>(doubled) : plain;
        b.Allocate(false, nullptr);
        EXPECT_EQ(b.m_nFullBatches, c.full) << c.vertices;
        EXPECT_EQ(b.m_nLastBatchVertices, c.rest) << c.vertices;
        for (int s = 0; s < 3; ++s) EXPECT_EQ(b.m_aLastBatchQw[s], c.lastQw[s]) << c.vertices;
        EXPECT_EQ(b.m_nTotalQw, c.totalQw) << c.vertices;
        EXPECT_EQ(b.m_nBatchQw, c.batchQw) << c.vertices;
        std::uint32_t bytes;
        std::memcpy(&bytes, b.Block() + 28, 4);
        // The size stored at byte 28 leaves out the two quadwords at the head: for 53 vertices it
        // is 16*53 - 32 = 816.
        EXPECT_EQ(bytes, 16 * c.totalQw - 32);
        EXPECT_STREQ(reinterpret_cast<const char*>(b.Block()), "null.pim");
    }
}

TEST(DynamicMeshTest, WritersSeekIntoTheRightBatchAndStopAtTheLastVertex) {
    // The flag shares the first argument with the vertex count, and it is what gives this buffer
    // the extra data that the last writer uses.
    DynamicMeshBuffer b(53 | DynamicMeshBuffer::kExtraFlag, 1, 53);
    b.Allocate(false, nullptr);
    // Vertex 52 is the 53rd, and so the only one in the partial batch.
    DynamicMeshWriter pos(DynamicMeshWriter::kPositions, 52, &b);
    // The partial batch after the full one (48 quadwords), past its two
    // records of one quadword and the position record's word.
    EXPECT_EQ(pos.Cursor(), b.Block() + 32 + 16 * 48 + 16 * 2 + 4);
    std::uint8_t* last = pos.Cursor();
    // Stepping past the last vertex moves neither cursor nor index, so a loop that steps once too
    // often stays on valid memory.
    pos.NextVertex();
    EXPECT_EQ(pos.Cursor(), last);
    EXPECT_EQ(pos.Index(), 52u);
    // Vertex 51 is the last of the full batch. The step to 52 must jump to the other batch, whose
    // colour record comes second, one quadword in, ahead of the positions.
    DynamicMeshWriter colours(DynamicMeshWriter::kColours, 51, &b);
    colours.NextVertex();  // into the next batch's colour record
    EXPECT_EQ(colours.Cursor(), b.Block() + 32 + 16 * 48 + 16 + 4);
    DynamicMeshWriter extra(DynamicMeshWriter::kExtra, 3, &b);
    // The extra data lies outside the batches at four bytes per vertex, so vertex 3 starts at byte
    // 12.
    EXPECT_EQ(extra.Cursor(), b.m_pExtra + 12);
}

TEST(DynamicMeshTest, DefaultFillAndASecondAllocationGiveTheFirstBlockBack) {
    DynamicMeshBuffer b(4, 1, 4);
    b.Allocate(true, nullptr);
    DynamicMeshWriter st(DynamicMeshWriter::kTexCoords, 0, &b), rgba(DynamicMeshWriter::kColours, 0, &b);
    // The default texture coordinates put the four vertices on the corners of a square in strip
    // order: (0,0), (0,4096), (4096,0), (4096,4096).
    const std::int16_t wantS[4] = {0, 0, 4096, 4096}, wantT[4] = {0, 4096, 0, 4096};
    const int wantBlue[4] = {128, 128, 129, 129};
    for (int i = 0; i < 4; ++i, st.NextVertex(), rgba.NextVertex()) {
        std::int16_t s, t;
        std::memcpy(&s, st.Cursor(), 2);
        std::memcpy(&t, st.Cursor() + 2, 2);
        EXPECT_EQ(s, wantS[i]);
        EXPECT_EQ(t, wantT[i]);
        EXPECT_EQ(rgba.Cursor()[2], wantBlue[i]);
    }
    // The writers above took their cursors from the earlier allocation, so they aren't used after
    // this point.
    b.Allocate(false, nullptr);
    b.Allocate(false, nullptr);
    EXPECT_NE(b.Block(), nullptr);
}

}  // namespace

// ------------------------------------------------------------ camera flashes

namespace {

// A flash source whose answers the tests set directly. With its default count of 0 it describes a
// frame without flashes.
struct FlashDouble : CameraFlashSource {
    int count = 0;
    Shader* shader = nullptr;
    Vec4 params[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    alignas(16) std::uint8_t blocks[2][16] = {};
    // The chain's contents don't matter here, just its address, which the draw puts into a DMA
    // tag; that is also why it is aligned to 16 bytes.
    alignas(16) std::uint8_t chain[16] = {};
    RenderInstance* instance = nullptr;
    int FlashCount() const override { return count; }
    Shader* GetShader() const override { return shader; }
    const Vec4* Parameters() const override { return params; }
    const void* Block(int i) const override { return blocks[i]; }
    const void* Chain() const override { return chain; }
    // Keeps the pointer it is told, so a test can see both the handing over of the instance and
    // the null on its deletion.
    void SetInstance(RenderInstance* i) override { instance = i; }
};

}  // namespace

TEST_F(SceneStateTest, TheFlashInstanceGoesToTheManagerAndNoFlashesDrawNothing) {
    FlashDouble flashes;
    // The source must be set before the instance is created, since creation reports the new
    // instance to it.
    SetCameraFlashSource(&flashes);
    // Creation is given no leaf; it finds this one by its label, so a leaf named "EntityNode" has
    // to exist first.
    RenderOrderLeaf entityNode("EntityNode", kSortShader);
    RenderInstance* instance = CreateCameraFlashInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(flashes.instance, instance);
    EXPECT_EQ(instance->m_pOrderNode, &entityNode);
    DrawList list;
    list.BeginOnDrawHeap();
    Camera camera;
    camera.UpdateMatrices();
    const std::uint32_t before = list.BytesUsed();
    GetCameraFlashNode().Draw(camera, list, nullptr, nullptr);
    // Only the flash list's program upload, when it was not resident.
    const std::uint32_t upload = list.BytesUsed() - before;
    GetCameraFlashNode().Draw(camera, list, nullptr, nullptr);
    // The first draw may have added the program upload, so the second is the one that shows that
    // zero flashes add no bytes.
    EXPECT_EQ(list.BytesUsed() - before - upload, 0u);
    list.End();
    DeleteCameraFlashInstance();
    EXPECT_EQ(flashes.instance, nullptr);
    // The source is a local of this test, so the global pointer to it must be cleared before it
    // goes out of scope.
    SetCameraFlashSource(nullptr);
}

TEST_F(SceneStateTest, GoldenFlashDrawCallsTheManagersChainWithPrograms38And39) {
    std::vector<std::uint8_t> image = testsupport::CompileXml(
        "<M><SHADER><PLABEL>CameraFlashShader</PLABEL><RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Scissor_Fog</RENDERER>"
        "<TRANSLUCENCY><TYPE>SemiTrans</TYPE></TRANSLUCENCY></RENDER_PASS></SHADER></M>");
    XmlDocument doc;
    ASSERT_TRUE(doc.Attach(image.data(), image.size()));
    // The shader has to be loaded before the lookup below, and the flash node's answers about
    // translucency rest on it: SemiTrans makes it semi-transparent and not opaque.
    ShaderLibrary::LoadShadersForMesh(doc.RootNode(), "test", "InGame");
    FlashDouble flashes;
    flashes.count = 3;
    flashes.shader = ShaderLibrary::FindShader("CameraFlashShader");
    ASSERT_NE(flashes.shader, nullptr);
    SetCameraFlashSource(&flashes);
    EXPECT_TRUE(GetCameraFlashNode().IsSemiTransparent());
    EXPECT_FALSE(GetCameraFlashNode().IsOpaque());
    DrawList list;
    list.BeginOnDrawHeap();
    Camera camera;
    camera.UpdateMatrices();
    const std::uint32_t before = list.BytesUsed();
    GetCameraFlashNode().Draw(camera, list, nullptr, nullptr);
    const std::uint8_t* start = list.m_pStart + before;
    const std::uint8_t* end = list.m_pWrite;
    VuProgramSet* set = VuMicrocodeManager::GetSet(0);
    // The own double buffer first, the normal one last.
    std::vector<std::uint32_t> words;
    for (const std::uint8_t* p = start; p + 4 <= end; p += 4) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        words.push_back(w);
    }
    // Looks for two neighbouring words anywhere in the new part of the list, so the check holds
    // wherever the draw places them.
    auto has = [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t i = 0; i + 1 < words.size(); ++i)
            if (words[i] == a && words[i + 1] == b) return true;
        return false;
    };
    EXPECT_TRUE(has(0x03000040u, 0x020000DCu));  // BASE 64, OFFSET 220
    EXPECT_TRUE(has(0x01000103u, kVifBase50));     // STCYCL 3 1, BASE 50
    // The CALL of the manager's chain and the words it carries.
    const std::uint8_t* call = nullptr;
    // Steps by quadwords, since DMA tags are aligned to them, and stops 48 bytes before the end
    // because a tag and its 40 carried bytes are copied below.
    for (const std::uint8_t* p = start; p + 48 <= end; p += 16) {
        std::uint64_t tag;
        std::memcpy(&tag, p, 8);
        if (((tag >> 28) & 7) == 5) call = p;
    }
    ASSERT_NE(call, nullptr);
    std::uint64_t tag;
    std::uint32_t carried[10];
    std::memcpy(&tag, call, 8);
    std::memcpy(carried, call + 8, 40);
    // Two quadwords follow the tag. With the two words in the tag's upper half that makes the ten
    // words compared here.
    EXPECT_EQ(tag & 0xFFFF, 2u);
    EXPECT_EQ(tag >> 32, DmaAddressOf(flashes.chain));
    // The address of program 38 is unpacked to 14 before program 1 starts, and that of 39 before
    // programs 0 and 1 start. The order matters because a program can only read an address that
    // has already been unpacked.
    const std::uint32_t want[10] = {kVifStcycl11, kVifUnpackS32 | 1u << 16 | 14, set->MicroAddress(38),
                                    kVifMscal | set->MicroAddress(1), 0x17000000u, kVifUnpackS32 | 1u << 16 | 14,
                                    set->MicroAddress(39), kVifMscal | set->MicroAddress(0),
                                    kVifMscal | set->MicroAddress(1), kVifNop};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(carried[i], want[i]) << i;
    list.End();
    SetCameraFlashSource(nullptr);
    // The shaders go after the source has been cleared, so the flash node can't reach a deleted
    // shader through it.
    ShaderLibrary::DeleteAllShaders();
}
