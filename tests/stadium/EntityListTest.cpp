// The entity-type table and the entity-list loader over a fixture scene
// file: which elements make objects, which are skipped while the rest of the
// list loads, and the labels the objects are found by.
#include "foundation/References.h"
#include "foundation/XmlDocument.h"
#include "render/mesh/MeshDescription.h"
#include "render/scene/Scene.h"
#include "stadium/effects/CloudShadow.h"
#include "stadium/scene/StadiumScene.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(EntityFactories, EveryCodeHasItsRowAndOnlyThePartsMakeNodesSoFar) {
    struct Case {
        const char* name;
        int code;
        bool row, factory;
    };
    const Case cases[] = {
        {"STADIUM_SECTION", 11, true, true}, {"GOAL", 11, true, true},     {"PITCH", 4, true, true},
        {"ENTITY_RESOURCE", 32, true, true}, {"GFXTEST", 3, true, false},  {"BALL_SHADOW", 21, true, false},
        {"TOILET_ROLL", 28, true, false},    {"THROWN_OBJECT", 29, true, false}, {"ANIM_TEST", 19, false, false},
        {"ADVERTS", 33, true, true},         {"CLOUD_SHADOW", 36, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EntityTypeCode(c.name), c.code) << c.name;
        const EntityFactoryRow* row = FindEntityFactory(c.code);
        ASSERT_EQ(row != nullptr, c.row) << c.name;
        if (row == nullptr) continue;
        EXPECT_EQ(row->referenceType, 7) << c.name;
        EXPECT_EQ(row->factory != nullptr, c.factory) << c.name;
    }
    // The rows no name maps to, and the end of the table.
    EXPECT_NE(FindEntityFactory(23), nullptr);
    EXPECT_NE(FindEntityFactory(41), nullptr);
    EXPECT_EQ(FindEntityFactory(0), nullptr);
    EXPECT_EQ(FindEntityFactory(25), nullptr);
}

// Two parts share a label (the first is found), the rest of the list loads
// past names no table knows and codes without objects; the fog is made.
TEST(EntityListTest, SkippedElementsLeaveTheRestOfTheListLoaded) {
    InstallStadiumScene();
    MeshGroup first, second;
    References::AddReference("MESH_FIRST", kMeshObjectMesh, &first);
    References::AddReference("MESH_SECOND", kMeshObjectMesh, &second);
    const std::vector<std::uint8_t> image = testsupport::CompileXml(
        "<SCENE><ENTITY_LIST>"
        "<NOT_A_KIND><LABEL>X</LABEL></NOT_A_KIND><GFXTEST><LABEL>X</LABEL></GFXTEST>"
        "<STADIUM_SECTION><LABEL>TWIN</LABEL><RESOURCES>MESH_FIRST</RESOURCES></STADIUM_SECTION>"
        "<LIGHT_SET><LABEL>X</LABEL></LIGHT_SET><FOG><LABEL>MIST</LABEL></FOG>"
        "<GOAL><LABEL>TWIN</LABEL><RESOURCES>MESH_SECOND</RESOURCES></GOAL>"
        "<GOAL><LABEL>LAST</LABEL><RESOURCES>MESH_SECOND</RESOURCES></GOAL>"
        "</ENTITY_LIST></SCENE>");
    std::vector<std::uint8_t> copy = image;
    XmlDocument doc;
    ASSERT_TRUE(doc.Attach(copy.data(), copy.size()));
    Scene* scene = Scene::FromRoot(doc.RootNode());
    EXPECT_EQ(StadiumSceneNodeCount(), 4);
    EXPECT_EQ(References::FindReference("X", 7), nullptr);
    // No "FogNode" to hang on: the fog has nothing to draw.
    auto* fog = static_cast<FogNode*>(References::FindReference("MIST", 7));
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(fog->Instance(), nullptr);
    auto* twin = static_cast<MeshSceneNode*>(References::FindReference("TWIN", 7));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->m_pEntity, &first);
    auto* last = static_cast<MeshSceneNode*>(References::FindReference("LAST", 7));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_pEntity, &second);
    // No "EntityNode" to hang on: the parts have no instances to draw.
    EXPECT_TRUE(last->m_Instances.m_Instances.empty());
    delete scene;
    DeleteStadiumSceneNodes();
    References::RemoveReference("MESH_FIRST", kMeshObjectMesh);
    References::RemoveReference("MESH_SECOND", kMeshObjectMesh);
    EXPECT_EQ(References::FindReference("TWIN", 7), nullptr);
}

}  // namespace
