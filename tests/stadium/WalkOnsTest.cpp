// The walk-on people: the file's entries, the levels of detail by distance,
// and the bench staff hidden while a cut-scene plays them.
#include "match/XmlFixture.h"
#include "stadium/walkons/WalkOns.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(WalkOns, FileEntriesAndWhatIsSkipped) {
    XmlText xml(R"(<WALKONS>
  <A><LOCATOR label="BENCH_MANAGER_H"/><SPECIAL type="Manager" team="0"/><LOD_DIST none="9000"/></A>
  <B><LOCATOR label="BENCH_SUBS_A"/><SPECIAL type="SUB" team="7"/><LOD_DIST none="9000" low="0" high="0"/></B>
  <C><LOCATOR label="PHOTOGRAPHERS"/><HIGH_MESH label="P1"/><HIGH_MESH label="P2"/><LOW_MESH label="P0"/>
     <LOD_DIST none="12000" low="6000" high="0"/></C>
  <NO_LOCATOR><SPECIAL type="physio" team="1"/><LOD_DIST none="1"/></NO_LOCATOR>
  <NO_LABEL><LOCATOR/><LOD_DIST none="1"/></NO_LABEL>
  <NO_DISTANCES><LOCATOR label="X"/></NO_DISTANCES>
  <UNKNOWN_TYPE><LOCATOR label="X"/><SPECIAL type="steward" team="0"/><LOD_DIST none="1"/></UNKNOWN_TYPE>
  <D><LOCATOR label="PLAIN"/><LOD_DIST high="500"/></D>
</WALKONS>)");
    const std::vector<WalkOnFileEntry> e = ReadWalkOnEntries(xml.Root());
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].locator, "BENCH_MANAGER_H");
    EXPECT_EQ(e[0].kind, WalkOnFileEntry::kManager);  // the type without regard to case
    EXPECT_EQ(e[0].team, 0);
    EXPECT_EQ(e[0].none, 9000.0f);
    EXPECT_EQ(e[0].low, 0.0f);  // a missing distance counts 0
    EXPECT_EQ(e[1].kind, WalkOnFileEntry::kSubstitute);
    EXPECT_EQ(e[1].team, 1);  // any team but 0 is the away side
    EXPECT_EQ(e[2].kind, WalkOnFileEntry::kPlain);
    EXPECT_EQ(e[2].highMeshes, (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(e[2].lowMesh, "P0");
    EXPECT_EQ(e[2].low, 6000.0f);
    EXPECT_EQ(e[3].locator, "PLAIN");
    EXPECT_TRUE(e[3].highMeshes.empty());
    EXPECT_EQ(e[3].high, 500.0f);
    EXPECT_TRUE(ReadWalkOnEntries(nullptr).empty());
}

TEST(WalkOns, DetailLevelByDistance) {
    struct Case {
        float none, low, high, d, f;
        int level;
    } const cases[] = {
        // The usual set-up (high 0): beyond "none" not drawn, beyond "low"
        // low detail, nearer high detail; the focal length is taken off first.
        {12000, 6000, 0, 12500, 400, 0},
        {12000, 6000, 0, 12300, 400, 1},
        {12000, 6000, 0, 6400, 400, 1},
        {12000, 6000, 0, 6399, 400, 2},
        {12000, 6000, 0, 10, 400, 2},
        // No distances at all: always high detail.
        {0, 0, 0, 100000, 400, 2},
        // A non-zero "high" hides people nearer than it...
        {0, 0, 800, 500, 0, 0},
        // ... and gives high detail from it on.
        {0, 0, 800, 900, 0, 2},
        // Without a "none" the far people stay at low detail.
        {0, 3000, 0, 50000, 400, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WalkOnDetailLevel(c.none, c.low, c.high, c.d, c.f), c.level)
            << c.none << " " << c.low << " " << c.high << " at " << c.d << " focal " << c.f;
}

// Two staff and one plain person, with no models: hiding and the levels.
TEST(WalkOns, CutsceneHidesTheStaffOnce) {
    WalkOns w;
    w.m_Entries.resize(2);
    w.m_Entries[0].kind = 0;
    w.m_Entries[0].none = 12000.0f;
    w.m_Entries[1].kind = 1;
    w.m_Entries[1].none = 12000.0f;
    w.m_PersonCount = 3;
    w.m_People.reset(new WalkOnPerson[3]);
    const int entries[3] = {1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        w.m_People[std::size_t(i)].Setup(Vec4{float(i) * 100.0f, 0, 0, 1}, Vec4{0, 0, 1, 0}, entries[i], nullptr, nullptr,
                                         nullptr, nullptr);
        EXPECT_EQ(w.m_People[std::size_t(i)].m_DetailLevel, -1);
    }
    auto hidden = [&] {
        std::string s;
        for (const WalkOnPerson& p : w) s += p.m_Hidden ? 'h' : '.';
        return s;
    };
    w.CutsceneEnded();  // without a hide: nothing
    EXPECT_EQ(hidden(), "...");
    w.StaffInCutscene();
    EXPECT_EQ(hidden(), "h.h");
    w.m_People[0].m_Hidden = 0;  // a second call finds the staff already hidden
    w.StaffInCutscene();
    EXPECT_EQ(hidden(), "..h");
    const Vec4 camera{0, 0, -1000, 1};
    for (WalkOnPerson& p : w) w.ChooseLevel(p, camera, 400.0f);
    EXPECT_EQ(w.m_People[2].m_DetailLevel, 0);  // hidden: not drawn
    EXPECT_EQ(w.m_People[1].m_DetailLevel, 2);
    // Level 2 makes the high-detail matrix current; level 0 keeps it.
    EXPECT_EQ(w.m_People[1].m_pCurrentWorld, &w.m_People[1].m_HighWorld);
    EXPECT_EQ(w.m_People[1].m_Lighting.context.m_pWorld, &w.m_People[1].m_HighWorld);
    EXPECT_EQ(w.m_People[2].m_pCurrentWorld, nullptr);
    w.CutsceneEnded();
    EXPECT_EQ(hidden(), "...");
    // The placement: facing +z keeps the axes; the translation is the position.
    const Matrix44& m = w.m_People[1].m_Placement;
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(m.m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(m.m[2][2], 1.0f);
    EXPECT_FLOAT_EQ(m.m[3][0], 100.0f);
    EXPECT_FLOAT_EQ(m.m[3][3], 1.0f);
}

TEST(WalkOns, SubstituteFacesFromTheBench) {
    // Three on the bench, five substitutes' places: the counter wraps.
    std::uint8_t counter = 0;
    std::vector<int> slots;
    for (int i = 0; i < 5; ++i) {
        slots.push_back(WalkOnBenchSlot(14, counter));
        ++counter;  // as each substitute is dressed
    }
    EXPECT_EQ(slots, (std::vector<int>{11, 12, 13, 11, 12}));
    counter = 0;
    EXPECT_EQ(WalkOnBenchSlot(11, counter), -1);  // no bench: the first face
    EXPECT_STREQ(WalkOnFaceOfRace(0), "SUB_FACE_WHITE");
    EXPECT_STREQ(WalkOnFaceOfRace(8), "SUB_FACE_SAMERICAN");
    EXPECT_STREQ(WalkOnFaceOfRace(9), "SUB_FACE_WHITE");
    EXPECT_STREQ(WalkOnFaceOfRace(-1), "SUB_FACE_WHITE");
}

// Dressing sets the texture of the slots named so, without regard to case,
// on the model's own nodes: two people of one model show the last set.
TEST(WalkOns, DressingSetsTheModelsSlots) {
    alignas(16) SubMeshData top{}, face{};
    std::snprintf(top.m_TextureName, sizeof top.m_TextureName, "+SUB_TOP");
    std::snprintf(face.m_TextureName, sizeof face.m_TextureName, "+SUBFACE");
    RenderNode topNode(nullptr, "test", &top, 0, nullptr), faceNode(nullptr, "test", &face, 0, nullptr);
    WalkOnPerson a, b;
    for (WalkOnPerson* p : {&a, &b}) {
        AddRenderInstance(p->m_High, new RenderInstance(p, nullptr, &topNode, nullptr));
        AddRenderInstance(p->m_High, new RenderInstance(p, nullptr, &faceNode, nullptr));
    }
    int pictures[3] = {};
    auto* orange = reinterpret_cast<Texture*>(&pictures[0]);
    auto* white = reinterpret_cast<Texture*>(&pictures[1]);
    auto* black = reinterpret_cast<Texture*>(&pictures[2]);
    EXPECT_EQ(a.SetTexture("+sub_top", orange), 1);
    EXPECT_EQ(a.SetTexture("+SUBFACE", white), 1);
    EXPECT_EQ(a.SetTexture("+SUB_SOCKS", black), 0);  // no such slot
    EXPECT_EQ(topNode.m_pTexture, orange);
    EXPECT_EQ(faceNode.m_pTexture, white);
    b.SetTexture("+SUBFACE", black);
    EXPECT_EQ(faceNode.m_pTexture, black);  // shared: the face set last
    EXPECT_EQ(topNode.m_pTexture, orange);
    topNode.m_pTexture = faceNode.m_pTexture = nullptr;
}
