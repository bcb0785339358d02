// The stadium's scene objects from a scene file's entity list: which
// elements make nodes, their labels, the nodes the loader adds to the scene
// and the tree's placement of the rest.
#include "foundation/References.h"
#include "foundation/XmlDocument.h"
#include "render/scene/Scene.h"
#include "gamedata/Stadiums.h"
#include "stadium/scene/StadiumScene.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(StadiumScene, EntityTypeNamesGiveTheirCodes) {
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {{"STADIUM_SECTION", 11}, {"GOAL", 11}, {"LIGHT_SET", 25}, {"CLOUD_SHADOW", 36},
                          {"goal", 0},             {"NOT_A_TYPE", 0}};
    for (const Case& c : cases) EXPECT_EQ(EntityTypeCode(c.name), c.code) << c.name;
}

TEST(StadiumScene, TheEntityListMakesTheStadiumsPartsAndTheLeavesHoldThem) {
    InstallStadiumScene();
    const std::vector<std::uint8_t> image = testsupport::CompileXml(
        "<SCENE><ENTITY_LIST><GOAL><LABEL>G1</LABEL><RESOURCES>NO_MESH</RESOURCES></GOAL>"
        "<LIGHT_SET><LABEL>L</LABEL></LIGHT_SET><PITCH><LABEL>P</LABEL></PITCH>"
        "<STADIUM_SECTION><LABEL>S1</LABEL></STADIUM_SECTION></ENTITY_LIST>"
        "<BRANCH_NODE><LEAF_NODE><ENTITY>G1</ENTITY><ENTITY>S1</ENTITY><ENTITY>P</ENTITY></LEAF_NODE></BRANCH_NODE>"
        "</SCENE>");
    std::vector<std::uint8_t> copy = image;
    XmlDocument doc;
    ASSERT_TRUE(doc.Attach(copy.data(), copy.size()));
    Scene* scene = Scene::FromRoot(doc.RootNode());
    EXPECT_EQ(StadiumSceneNodeCount(), 2);
    auto* goal = static_cast<SceneNode*>(References::FindReference("G1", 7));
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(References::FindReference("L", 7), nullptr);
    EXPECT_EQ(References::FindReference("P", 7), nullptr);
    // Flag bit 2 is clear: placed in the leaf, not added to the render list.
    EXPECT_TRUE(scene->Lists(goal));
    EXPECT_EQ(scene->m_RenderList.Count(), 0);
    // The grass, the markings and the wear; a jungle pitch has the grass alone.
    AddPitchNodes(*scene);
    EXPECT_EQ(scene->m_RenderList.Count(), 3);
    EXPECT_EQ(scene->m_RenderList.Entries().back().priority, 0u);
    const int stadiumClass = Stadiums::m_PickedStadium.m_Class;
    Stadiums::m_PickedStadium.m_Class = Stadium::CLASS_JUNGLE;
    AddPitchNodes(*scene);
    EXPECT_EQ(scene->m_RenderList.Count(), 4);
    Stadiums::m_PickedStadium.m_Class = stadiumClass;
    delete scene;
    DeleteStadiumSceneNodes();
    EXPECT_EQ(StadiumSceneNodeCount(), 0);
    EXPECT_EQ(References::FindReference("G1", 7), nullptr);
}

TEST(StadiumScene, TheLoaderAddsNodesWithFlagBitTwoByTheirTypeCode) {
    Scene* scene = Scene::FromRoot(nullptr);
    struct Loose : SceneNode {
        void RefreshRenderInstances() override {}
    } loose, placed;
    loose.m_Flags = SceneNode::kFlagNotInTree;
    EntityListLoader loader(nullptr);
    loader.AddEntity(&loose, 33);
    loader.AddEntity(&placed, 33);
    ASSERT_EQ(scene->m_RenderList.Count(), 1);
    EXPECT_EQ(scene->m_RenderList.Entries().front().priority, 33u);
    scene->RemoveNode(&loose);
    delete scene;
}

}  // namespace
