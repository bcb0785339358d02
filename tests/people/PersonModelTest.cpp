// Person models: reading their entity, culling with the shadow box, and the
// level-of-detail budget that picks and queues the level each one draws.
#include "people/Hands.h"
#include "people/LodModelLimits.h"
#include "people/models/Dressing.h"
#include "people/PlayerModel.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SkinnedFrame.h"
#include "people/skinned/SoftSkinned.h"

#include "foundation/MemPool.h"
#include "foundation/XmlFile.h"
#include "mkpeople/BodyWriter.h"
#include "platform/vu/Vu0.h"
#include "render/Camera.h"
#include "render/RenderFixture.h"
#include "render/frame/DrawList.h"
#include "render/scene/Volume.h"
#include "render/shaders/ShaderLibrary.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A vertex in the z = 0 plane with its normal along +z, tied to one joint; the fields not set here
// keep the defaults of MeshVertex.
MeshVertex Corner(float x, float y, int joint) {
    MeshVertex v;
    v.x = x;
    v.y = y;
    v.nz = 1.0f;
    v.joint = joint;
    return v;
}

// Sets up the shader, the skinned-mesh managers and one mesh of each kind, then lets tests build
// models from snippets of XML. The compiled XML is declared before the objects made from it, so it
// is destroyed after them.
class PersonModelTest : public RenderTest {
protected:
    // The order matters: the shader library is filled before the hard meshes that name
    // PlayerShader are made, and the managers exist before anything is constructed in them.
    void SetUp() override {
        RenderTest::SetUp();
        m_ShaderXml = testsupport::CompileXml(R"(<MESH>
          <SHADER><PLABEL>PlayerShader</PLABEL><RENDER_PASS><PRIM_FLAGS><PRIM>Triangle_Strip</PRIM></PRIM_FLAGS>
            </RENDER_PASS></SHADER></MESH>)");
        ASSERT_TRUE(m_Shaders.Attach(m_ShaderXml.data(), m_ShaderXml.size()));
        ShaderLibrary::LoadShadersForMesh(m_Shaders.RootNode(), "", nullptr);
        SkinnedManagers::Create();
        // A hard quad "BODY" and a soft strip "FIST" in the libraries.
        MeshBuilder quad{MeshBuilder::kLit};
        quad.AddQuad(Corner(0, 0, 1), Corner(10, 0, 1), Corner(10, 100, 1), Corner(0, 100, 1));
        // Two entries, because the vertices refer to joint 1 and joint numbers start at 0.
        const std::vector<std::array<float, 3>> bind(2, {0.0f, 0.0f, 0.0f});
        m_HardImage = WriteHardMesh({{"A", &quad}}, bind, false);
        MakeHard("BODY");
        SoftSubMeshSource sub;
        sub.name = "S";
        for (int i = 0; i < 4; ++i) {
            SoftVertex v;
            v.v = Corner(float(i), float(i % 2), 1);
            // Both joint slots name joint 1 and the first carries the full weight, so the vertex
            // follows that joint alone.
            v.joints[0] = v.joints[1] = 1;
            v.weights[0] = 1.0f;
            sub.vertices.push_back(v);
        }
        m_SoftImage = WriteSoftMesh({sub}, 0);
        MakeSoft("FIST");
        // The limits are shared by all models and some tests change them, so each test starts from
        // the defaults.
        ResetLodModelLimits();
    }
    // Taken down in the reverse order of use: the list first, as it refers to registered models,
    // then the models while the managers holding their meshes still exist, then the managers and
    // the shaders.
    void TearDown() override {
        FreeLodModelList();
        m_Models.clear();
        SkinnedManagers::Destroy();
        ShaderLibrary::DeleteAllShaders();
        RenderTest::TearDown();
    }
    // Puts the same quad into the hard library under the given name, with an image of its own each
    // time. The size is rounded up to a multiple of 64 to match the alignment: 100 bytes would
    // become 128. A failed ASSERT here leaves only this helper, and the test goes on.
    void MakeHard(const char* name) {
        void* image = MemAlign(64, (m_HardImage.size() + 63) / 64 * 64);
        std::memcpy(image, m_HardImage.data(), m_HardImage.size());
        ASSERT_NE(HardSkinnedManager::Construct(image, std::uint32_t(m_HardImage.size()), name, 0, true, "PlayerShader"),
                  nullptr);
    }
    // Unlike the hard meshes, all soft ones are constructed straight from the bytes of
    // m_SoftImage, which must therefore stay unchanged while they exist.
    void MakeSoft(const char* name) {
        ASSERT_NE(SoftSkinnedManager::ConstructMesh(m_SoftImage.data(), std::uint32_t(m_SoftImage.size()), name), nullptr);
    }
    // Builds a model from the elements inside an ANIM_ENTITY. The XML bytes stay in m_Xml after
    // the local XmlFile is gone, and growing m_Xml moves the inner vectors without moving their
    // bytes. The reference returned stays good when more models are made, since m_Models holds
    // pointers. EXPECT is used because ASSERT cannot leave a function that returns a value.
    PlayerModel& Entity(const std::string& body) {
        m_Xml.push_back(testsupport::CompileXml("<ANIM_ENTITY>" + body + "</ANIM_ENTITY>"));
        XmlFile file;
        EXPECT_TRUE(file.Attach(m_Xml.back().data(), m_Xml.back().size()));
        m_Models.push_back(std::make_unique<PlayerModel>(nullptr, file.RootNode(), ""));
        return *m_Models.back();
    }
    std::vector<std::uint8_t> m_HardImage, m_SoftImage;
    std::vector<std::uint8_t> m_ShaderXml;
    XmlFile m_Shaders;
    std::vector<std::vector<std::uint8_t>> m_Xml;
    std::vector<std::unique_ptr<PlayerModel>> m_Models;
};

// The labels are the two that SetUp registers. Only the hard mesh states a priority, so that the
// value read can be told from a default.
const char* const kMeshes =
    "<HARD_SKINNED_MESH><LABEL>BODY</LABEL><PRIORITY>3</PRIORITY></HARD_SKINNED_MESH>"
    "<SOFT_SKINNED_MESH><LABEL>FIST</LABEL></SOFT_SKINNED_MESH>";

// The levels as read: ranges by ID (4 and -1 as 3), a level without meshes,
// meshes the libraries hold and one they do not, the default skeleton.
TEST_F(PersonModelTest, TheEntityGivesOneLevelPerLodWithItsRangeAndMeshes) {
    PlayerModel& m = Entity(std::string("<LOD ID=\"1\">") + kMeshes +
                            "<HARD_SKINNED_MESH><LABEL>NOWHERE</LABEL><LOAD_FILE>none.hsm</LOAD_FILE>"
                            "</HARD_SKINNED_MESH></LOD><LOD ID=\"0\"/><LOD ID=\"4\"/><LOD ID=\"-1\"/>"
                            "<VOLUME><BOX><PT>1,2,3,1</PT></BOX></VOLUME>");
    EXPECT_EQ(m.SkeletonFile(), "PLAYER01_SKEL.hir");
    EXPECT_EQ(m.m_Flags, SceneNode::kFlagUpdate | SceneNode::kFlagNotInTree);
    ASSERT_EQ(m.LevelCount(), 4);
    // Levels stay in the order of the XML, so index 0 is the LOD with ID 1 and index 1 the one
    // with ID 0. The ranges are squared distances: 6250000 is 2500 squared and 490000 is 700
    // squared.
    EXPECT_EQ(m.Level(0)->m_pRange->largest, 6250000.0f);
    EXPECT_EQ(m.Level(1)->m_pRange->largest, 490000.0f);
    for (int i : {2, 3}) {
        EXPECT_EQ(m.Level(i)->m_pRange->budgetLevel, 3) << i;
        EXPECT_EQ(m.Level(i)->m_pRange->largest, 1.0e10f) << i;
    }
    ASSERT_NE(m.Level(0)->m_pHard, nullptr);
    // The level lists two hard meshes, but NOWHERE is not in the library, so one remains.
    ASSERT_EQ(m.Level(0)->m_pHard->meshes.size(), 1u);
    EXPECT_EQ(m.Level(0)->m_pHard->groups[0]->priority, 3);
    ASSERT_NE(m.Level(0)->m_pSoft, nullptr);
    // A level without meshes has null models, not empty ones, so code that walks the meshes has to
    // check the pointers first.
    EXPECT_EQ(m.Level(1)->m_pHard, nullptr);
    EXPECT_EQ(m.Level(1)->m_pSoft, nullptr);
    EXPECT_NE(m.m_pView, nullptr);
    EXPECT_EQ(m.m_pShadow, nullptr);
    EXPECT_EQ(m.m_UnitScale, 1.0f);
    EXPECT_EQ(Entity("<SKELETON>OTHER.hir</SKELETON>").SkeletonFile(), "OTHER.hir");
}

// A part hung on a level starts with no models: its meshes go to the hard
// or soft model made for them (a head added to a fresh part was dropped);
// a name neither library holds adds nothing.
TEST_F(PersonModelTest, APartMakesTheModelItsMeshNeeds) {
    PlayerModel& m = Entity("<LOD ID=\"0\"/>");
    // A mesh found in one library must leave the other model of the part null; the hard case is
    // checked here and the soft one on a second part.
    ModelPart* hard = m.Level(0)->AttachPart(4, ModelPart::kHead);
    EXPECT_TRUE(hard->AddMesh("BODY", 0));
    ASSERT_NE(hard->m_pHard, nullptr);
    EXPECT_EQ(hard->m_pHard->meshes.size(), 1u);
    EXPECT_EQ(hard->m_pSoft, nullptr);
    ModelPart* soft = m.Level(0)->AttachPart(4, ModelPart::kLeftHigh);
    EXPECT_TRUE(soft->AddMesh("FIST", 0));
    EXPECT_NE(soft->m_pSoft, nullptr);
    EXPECT_EQ(soft->m_pHard, nullptr);
    EXPECT_FALSE(soft->AddMesh("NOWHERE", 0));
    EXPECT_FALSE(soft->AddMesh(nullptr, 0));
}

// Out of view with the shadow's box in view: culled in for the shadow only,
// the hard model queued without visibility, the soft one not at all; and a
// low camera beside the model hides it.
TEST_F(PersonModelTest, AModelOutOfViewCastsItsShadowButDrawsNoSoftMeshes) {
    kvoVu0Reset();
    Camera camera;
    camera.LookAt(Vec4{0, 170, -1000, 1}, Vec4{0, 0, 0, 1});
    // The matrices have to follow LookAt before the culling is set up from the camera, and the
    // load into VU0 comes last, as it passes on what the setup prepared.
    camera.UpdateMatrices();
    SetupVolumeCulling(camera);
    LoadVolumeCullingIntoVu0();
    PlayerModel& m = Entity(std::string("<LOD ID=\"3\">") + kMeshes +
                            "</LOD><VOLUME><BOX><PT>60,200,60,1</PT><PT>60,200,-60,1</PT><PT>-60,200,-60,1</PT>"
                            "<PT>-60,200,60,1</PT><PT>60,0,60,1</PT><PT>60,0,-60,1</PT><PT>-60,0,-60,1</PT>"
                            "<PT>-60,0,60,1</PT></BOX></VOLUME>");
    // The shadow box reaches 4000 to either side, against 60 for the view box, so there are
    // positions where only the shadow can be seen.
    m.m_pShadow = new Volume(-4000, 4000, 0, 200, -4000, 4000);
    SetLodModelLimit(3, 40);
    struct Case {
        float x;
        int cull, visible;
    };
    // At x = 3000 the view box spans 2940 to 3060, off to the side of a camera 1000 away, while
    // the shadow box spans -1000 to 7000 and covers the middle of the view: Cull reports visible
    // but m_Visible is 0. At 9000 the shadow box starts at 5000 and both are out.
    const Case cases[] = {{0, kVolumeVisible, kVolumeVisible}, {3000, kVolumeVisible, 0}, {9000, 0, 0}};
    DrawList list;
    for (const Case& c : cases) {
        m.m_Position = Vec4{c.x, 0, 0, 1};
        // The new position is taken up by Update, so it has to run before Cull.
        m.Update();
        EXPECT_EQ(m.Cull(list, camera), c.cull) << c.x;
        EXPECT_EQ(m.m_Visible, c.visible) << c.x;
        // Emptying the lists makes the counts below those of this position alone. Render is called
        // whatever Cull returned, so the hard model is queued even at 9000, with visible 0.
        SkinnedManagers::ClearDrawLists();
        m.Render();
        SelectModelLods();
        EXPECT_EQ(SkinnedManagers::Hard(0)->models.size(), 1u) << c.x;
        EXPECT_EQ(m.Level(0)->m_pHard->visible, c.visible) << c.x;
        EXPECT_EQ(SkinnedManagers::Soft(0)->models.size(), c.visible != 0 ? 1u : 0u) << c.x;
    }
    Camera low;
    low.LookAt(Vec4{50, 150, 0, 1}, Vec4{0, 100, 1000, 1});
    m.m_Position = Vec4{0, 0, 0, 1};
    m.Update();
    // Set by hand so that the 0 afterwards can only come from MeasureFrom.
    m.m_Visible = 1;
    m.MeasureFrom(low);
    EXPECT_EQ(m.m_Visible, 0);
    // The key is a squared distance with the height included: 2500 + 22500 = 25000. No root is
    // taken, which is why the level ranges are squares as well.
    EXPECT_EQ(m.m_DistanceKey, 50.0f * 50.0f + 150.0f * 150.0f);
}

// The budget: the nearest models take the most detailed level that admits
// them and has room; forced levels come first; out-of-view models are
// queued without counting.
TEST_F(PersonModelTest, TheBudgetGivesTheNearestTheDetailWithinEachLimit) {
    // The levels have no meshes, since only the choice of level is tested, and their IDs run in
    // order, so the index of a level is also its budget level.
    const std::string fourLevels = "<LOD ID=\"0\"/><LOD ID=\"1\"/><LOD ID=\"2\"/><LOD ID=\"3\"/>";
    // The key is a squared distance, minLevel -1 means that no level is forced, and an expected
    // level of -1 means that the model is not drawn.
    struct Model {
        float key;
        int minLevel, visible, expected;
    };
    struct Case {
        const char* name;
        short limits[4];
        std::vector<Model> models;
        int counts[4];
    };
    // In the first case the key 700 is far inside level 0's range and is registered second, so it
    // is the room for six, given out by nearness, that sends it to level 1. In the second the
    // forced model takes the one place in level 1 although its key is beyond 1.0e10; key 50 then
    // takes level 0, and key 100 finds both full and goes to level 2.
    const Case cases[] = {
        {"seven near: the farthest falls to level 1",
         {6, 6, 16, 40},
         {{100, -1, 1, 0}, {700, -1, 1, 1}, {200, -1, 1, 0}, {300, -1, 1, 0}, {400, -1, 1, 0}, {500, -1, 1, 0},
          {600, -1, 1, 0}},
         {6, 1, 0, 0}},
        {"a forced minimum level goes first and ignores the ranges",
         {1, 1, 16, 40},
         {{100, -1, 1, 2}, {2.0e10f, 1, 1, 1}, {50, -1, 1, 0}},
         {1, 1, 1, 0}},
        {"beyond every range: not drawn", {6, 6, 16, 40}, {{2.0e10f, -1, 1, -1}}, {0, 0, 0, 0}},
        {"all levels full: later models not drawn",
         {1, 1, 1, 1},
         {{1, -1, 1, 0}, {2, -1, 1, 1}, {3, -1, 1, 2}, {4, -1, 1, 3}, {5, -1, 1, -1}},
         {1, 1, 1, 1}},
        {"out of view: queued where there is room, not counted",
         {1, 6, 16, 40},
         {{1, -1, 0, 0}, {2, -1, 1, 0}, {3, -1, 0, 1}},
         {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (int l = 0; l < 4; ++l) SetLodModelLimit(l, c.limits[l]);
        std::vector<PlayerModel*> made;
        for (const Model& row : c.models) {
            PlayerModel& m = Entity(fourLevels);
            // The values that measuring and culling would give are written directly, so the cases
            // need no camera.
            m.m_DistanceKey = row.key;
            m.m_MinLevel = row.minLevel;
            m.m_Visible = row.visible;
            RegisterLodModel(&m);
            made.push_back(&m);
        }
        SelectModelLods();
        // Selecting empties the list, so the models of one case, which live on in m_Models, do not
        // compete in the next.
        EXPECT_EQ(CountRegisteredLodModels(), 0) << c.name;
        for (std::size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(made[i]->m_DrawnLevel, c.models[i].expected) << c.name << " model " << i;
        // In the last case key 1 is out of view and is given level 0 without using its single
        // place, so key 2 still gets in and is counted. Key 3, also out of view, then finds level
        // 0 full and goes to level 1, whose count stays 0.
        for (int l = 0; l < 4; ++l) EXPECT_EQ(GetLodModelCount(l), c.counts[l]) << c.name << " level " << l;
    }
    // The counts are those of the latest selection and do not add up over calls, so an empty list
    // brings them back to 0.
    SelectModelLods();  // an empty list
    for (int l = 0; l < 4; ++l) EXPECT_EQ(GetLodModelCount(l), 0);
}

// The hands: six parts of the first level (only the low-detail ones shown),
// fists or gloves on the second, gloves at priority 2, a swap and back, and
// the whistle in the right hand adding and removing exactly its two meshes.
TEST_F(PersonModelTest, HandsGlovesAndTheWhistle) {
    // The soft hand meshes of both sides, three details and bare or gloved. The names come from
    // the same function the checks use, so this test does not pin their spelling.
    for (int side = 0; side < 2; ++side)
        for (int detail = 0; detail < 3; ++detail)
            for (bool gloves : {false, true}) MakeSoft(HandMeshLabel(side, detail, gloves));
    for (const char* name : {"LF_FIST_mid", "RT_FIST_mid", "LF_GLOVE_mid", "RT_GLOVE_mid", "RWHISTLE_high", "RWHISTLE_mid"})
        MakeHard(name);
    PlayerModel& m = Entity("<LOD ID=\"0\"/><LOD ID=\"1\"/>");
    AttachCutsceneHands(&m, false);
    const ModelLod& first = *m.Level(0);
    ASSERT_EQ(first.m_Parts.size(), 6u);
    // A part's number is side * 3 + detail, left being side 0. They are attached detail by detail
    // with the sides alternating, which gives 0, 3, 1, 4, 2, 5.
    const int order[6] = {0, 3, 1, 4, 2, 5};
    for (int i = 0; i < 6; ++i) {
        const ModelPart& part = *first.m_Parts[std::size_t(i)];
        EXPECT_EQ(part.m_Id, order[i]);
        EXPECT_EQ(part.m_Joint, part.m_Id < 3 ? kLeftHandJoint : kRightHandJoint) << part.m_Id;
        EXPECT_EQ(part.m_Enabled, part.m_Id == 2 || part.m_Id == 5) << part.m_Id;
    }
    // Compares the names worn from one library, whatever their order, and the priority of every
    // group. A missing model counts as wearing nothing, so an empty list also passes on a null
    // pointer. The other library is not looked at.
    auto wears = [](const ModelMeshes& meshes, bool hard, std::vector<std::string> names, int priority) {
        std::vector<std::string> worn;
        if (hard && meshes.m_pHard != nullptr)
            for (const HardSkinnedMesh* mesh : meshes.m_pHard->meshes) worn.push_back(mesh->name);
        if (!hard && meshes.m_pSoft != nullptr)
            for (const SoftSkinnedMesh* mesh : meshes.m_pSoft->meshes) worn.push_back(mesh->name);
        std::sort(worn.begin(), worn.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(worn, names);
        if (hard && meshes.m_pHard != nullptr) {
            for (const HardSkinnedGroup* g : meshes.m_pHard->groups) EXPECT_EQ(g->priority, priority);
        }
        if (!hard && meshes.m_pSoft != nullptr) {
            for (const SoftSkinnedGroup* g : meshes.m_pSoft->groups) EXPECT_EQ(g->priority, priority);
        }
    };
    // Turns each part's number back into side and detail: part 5 is side 1, detail 2. The first
    // level wears soft hands on its parts, the second hard ones on the level itself.
    auto check = [&](bool gloves) {
        for (const ModelPart* part : first.m_Parts)
            wears(*part, false, {HandMeshLabel(part->m_Id / 3, part->m_Id % 3, gloves)}, gloves ? 2 : 0);
        wears(*m.Level(1), true, gloves ? std::vector<std::string>{"LF_GLOVE_mid", "RT_GLOVE_mid"}
                                        : std::vector<std::string>{"LF_FIST_mid", "RT_FIST_mid"},
              gloves ? 2 : 0);
    };
    check(false);
    SwapHandsAndGloves(&m, true);
    check(true);
    SwapHandsAndGloves(&m, false);
    check(false);

    AttachWhistle(&m, 1);
    // The high whistle goes on part 5, the one right-hand part that is enabled, as a hard mesh
    // beside the soft hand. The mid whistle joins the fists on the second level.
    wears(*FindPlayerModelPart(&first, 5), true, {"RWHISTLE_high"}, 0);
    wears(*m.Level(1), true, {"LF_FIST_mid", "RT_FIST_mid", "RWHISTLE_mid"}, 0);
    DetachWhistle(&m, 1);
    wears(*FindPlayerModelPart(&first, 5), true, {}, 0);
    // Checked again in full, so that taking the whistle off is known to leave the hands and fists
    // in place.
    check(false);

    // One level: the hands but no fists; no hands: no whistle.
    PlayerModel& one = Entity("<LOD ID=\"0\"/>");
    AttachCutsceneHands(&one, true);
    EXPECT_EQ(one.Level(0)->m_Parts.size(), 6u);
    PlayerModel& bare = Entity("<LOD ID=\"0\"/><LOD ID=\"1\"/>");
    // The second level is there, but without the right-hand part it gets no whistle either, so the
    // two levels cannot disagree.
    AttachWhistle(&bare, 1);
    EXPECT_EQ(bare.Level(1)->m_pHard, nullptr);
    EXPECT_EQ(FindPlayerModelPart(bare.Level(0), 5), nullptr);
    RemovePlayerModelPart(bare.Level(0), 5);  // absent: nothing
}

}  // namespace

namespace {

// The hard meshes of a level in sorted order; a null level or one without a hard model gives an
// empty list. Expected lists compared with this have to be written in sorted order too, capitals
// before the underscore and small letters.
std::vector<std::string> MeshNames(const ModelLod* level) {
    std::vector<std::string> names;
    if (level != nullptr && level->m_pHard != nullptr)
        for (const HardSkinnedMesh* mesh : level->m_pHard->meshes) names.push_back(mesh->name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A footballer's sleeves by his record and the match (long, captain,
// goalkeeper): the meshes each near level and the far one wear, the bare
// arms with short sleeves only, the chest number with front numbers; then
// the captaincy and a move into goal change the sleeves in place.
TEST_F(PersonModelTest, TheDressingChoosesSleevesArmsAndChestNumberAndChangesThemInPlace) {
    // A name absent from the library adds nothing to a model, so a sleeve left out of this list
    // would show up below as a missing mesh.
    for (const char* name :
         {"LF_SSLEEVE_high", "LF_SSLEEVE_CAPTAIN_high", "LF_LSLEEVE_high", "LF_KEEPER_LSLEEVE_high", "LF_LSLEEVE_CAPTAIN_high",
          "LF_KEEPER_CAPTAIN_LSLEEVE_high", "RT_SSLEEVE_high", "RT_LSLEEVE_high", "RT_KEEPER_LSLEEVE_high", "LF_ARM_high",
          "RT_ARM_high", "FT_SHIRT_NUMBER_high", "LF_SSLEEVE_mid", "LF_SSLEEVE_CAPTAIN_mid", "LF_LSLEEVE_mid",
          "LF_KEEPER_LSLEEVE_mid", "LF_LSLEEVE_CAPTAIN_mid", "LF_KEEPER_CAPTAIN_LSLEEVE_mid", "RT_SSLEEVE_mid",
          "RT_LSLEEVE_mid", "RT_KEEPER_LSLEEVE_mid", "LF_ARM_mid", "RT_ARM_mid", "FT_SHIRT_NUMBER_mid", "SSLEEVES_LOW",
          "LSLEEVES_LOW", "ARMS_LOW"})
        MakeHard(name);
    // Every level starts with a body mesh, which the dressing and the later changes have to leave
    // alone.
    const std::string body = "<HARD_SKINNED_MESH><LABEL>BODY</LABEL></HARD_SKINNED_MESH>";
    const std::string levels = "<LOD ID=\"0\">" + body + "</LOD><LOD ID=\"1\">" + body + "</LOD><LOD ID=\"2\">" + body + "</LOD>";
    using Names = std::vector<std::string>;
    struct Case {
        PlayerMeshChoice choice;
        Names high, low;
    };
    // The flags are long sleeves, captain, goalkeeper and front number. Captaincy alters only the
    // left sleeve. A goalkeeper in short sleeves is dressed like anyone else, as the last row
    // shows, because the keeper's sleeves are long ones. The far level knows only long or short,
    // with no captain, keeper or chest number.
    const Case cases[] = {
        {{false, false, false, false}, {"BODY", "LF_ARM_high", "LF_SSLEEVE_high", "RT_ARM_high", "RT_SSLEEVE_high"},
         {"ARMS_LOW", "BODY", "SSLEEVES_LOW"}},
        {{false, true, false, true},
         {"BODY", "FT_SHIRT_NUMBER_high", "LF_ARM_high", "LF_SSLEEVE_CAPTAIN_high", "RT_ARM_high", "RT_SSLEEVE_high"},
         {"ARMS_LOW", "BODY", "SSLEEVES_LOW"}},
        {{true, false, false, false}, {"BODY", "LF_LSLEEVE_high", "RT_LSLEEVE_high"}, {"BODY", "LSLEEVES_LOW"}},
        {{true, true, true, false}, {"BODY", "LF_KEEPER_CAPTAIN_LSLEEVE_high", "RT_KEEPER_LSLEEVE_high"}, {"BODY", "LSLEEVES_LOW"}},
        {{false, false, true, false}, {"BODY", "LF_ARM_high", "LF_SSLEEVE_high", "RT_ARM_high", "RT_SSLEEVE_high"},
         {"ARMS_LOW", "BODY", "SSLEEVES_LOW"}},
    };
    for (const Case& c : cases) {
        PlayerModel& m = Entity(levels);
        DressPlayerMeshes(&m, c.choice);
        const std::string what = std::to_string(c.choice.longSleeves) + std::to_string(c.choice.captain) +
                                 std::to_string(c.choice.goalkeeper) + std::to_string(c.choice.frontNumber);
        EXPECT_EQ(MeshNames(m.Level(0)), c.high) << what;
        // The middle level wears the same set with another ending: LF_ARM_high becomes LF_ARM_mid.
        // BODY has to be skipped, as it is four letters long and would be replaced whole. The
        // names are sorted again because they have changed.
        Names mid = c.high;
        for (std::string& n : mid)
            if (n != "BODY") n.replace(n.size() - 4, 4, "mid");
        std::sort(mid.begin(), mid.end());
        EXPECT_EQ(MeshNames(m.Level(1)), mid) << what;
        EXPECT_EQ(MeshNames(m.Level(2)), c.low) << what;
    }
    // Made captain: the left sleeve only; a long-sleeved captain into goal:
    // both sleeves, the far level as it was.
    PlayerModel& m = Entity(levels);
    // The change is told both the old choice and the new one, so the old one must be what the
    // model was dressed with.
    PlayerMeshChoice was{false, false, false, false};
    DressPlayerMeshes(&m, was);
    PlayerMeshChoice now = was;
    now.captain = true;
    ChangePlayerSleeves(&m, was, now, 0, 0);
    EXPECT_EQ(MeshNames(m.Level(0)), (Names{"BODY", "LF_ARM_high", "LF_SSLEEVE_CAPTAIN_high", "RT_ARM_high", "RT_SSLEEVE_high"}));
    PlayerModel& k = Entity(levels);
    was = PlayerMeshChoice{true, true, false, false};
    DressPlayerMeshes(&k, was);
    now = was;
    now.goalkeeper = true;
    ChangePlayerSleeves(&k, was, now, 1, 3);
    EXPECT_EQ(MeshNames(k.Level(1)), (Names{"BODY", "LF_KEEPER_CAPTAIN_LSLEEVE_mid", "RT_KEEPER_LSLEEVE_mid"}));
    // Long sleeves share one mesh on the far level for players and keepers, so nothing changes
    // there.
    EXPECT_EQ(MeshNames(k.Level(2)), (Names{"BODY", "LSLEEVES_LOW"}));
}

// Sleeve choice 0 short, 1 long, 2 as the match's sleeve setting says.
TEST(PlayerSleeves, TheChoiceOrTheMatchDecidesLongSleeves) {
    const struct {
        int choice;
        bool match, wearsLong;
    } cases[] = {{0, false, false}, {0, true, false}, {1, false, true}, {1, true, true}, {2, false, false}, {2, true, true}};
    for (const auto& c : cases) EXPECT_EQ(WearsLongSleeves(c.choice, c.match), c.wearsLong) << c.choice << c.match;
    PlayerMeshChoice keeper{true, false, true, false};
    // The far level has no sleeve of its own for each side, only the joint SSLEEVES_LOW or
    // LSLEEVES_LOW, so asking for a left one gives null and callers must allow for that.
    EXPECT_EQ(LeftSleeveMeshName(2, keeper), nullptr);
    EXPECT_STREQ(RightSleeveMeshName(1, keeper), "RT_KEEPER_LSLEEVE_mid");
}
