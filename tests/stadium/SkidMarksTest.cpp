// The skid marks: the pictures "skid.xml" gives by weather, the trail's
// geometry against worked numbers, the ring of segments, the manager's
// slide starts and ends, the mud spray's slot and its replay states.
#include "anim/IAL0_Events.h"
#include "foundation/XmlDocument.h"
#include "render/scene/Replayable.h"
#include "stadium/SkidMarkManager.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::CompileXml;

struct SkidXml {
    explicit SkidXml(const std::string& xml) : bytes(CompileXml(xml)) {
        words.resize((bytes.size() + 7) / 8);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        document.Attach(words.data(), bytes.size());
    }
    const XmlNode* Root() const { return document.RootNode(); }
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint64_t> words;
    XmlDocument document;
};

TEST(SkidPicturesFile, TheWeatherBlockOrTheDefaultGivesThePictures) {
    const SkidXml file(R"(<SKIDS>
  <STADIUM TYPE="JUNGLE"><WEATHER CONDITION="Default"><SKID IMAGE_NAME="jungle.pim"/></WEATHER></STADIUM>
  <STADIUM TYPE="normal">
    <WEATHER CONDITION="Default"><SKID IMAGE_NAME="skid.pim"/><SKID_DUST IMAGE_NAME="dust.pim"/></WEATHER>
    <WEATHER CONDITION="snow"><SKID IMAGE_NAME="snow.pim"/></WEATHER>
    <WEATHER CONDITION="RAIN"><SKID IMAGE_NAME="../../escape.pim"/></WEATHER>
  </STADIUM>
</SKIDS>)");
    struct Row {
        const char* weather;
        bool found;
        const char* trail;
        const char* dust;
    } rows[] = {
        {"CLEAR", true, "skid.pim", "dust.pim"},  // no block of its own: the default
        {"SNOW", true, "snow.pim", ""},           // the block holds: no dust there
        {"RAIN", false, "", ""},                  // a name leaving the folder is not taken
    };
    for (const Row& row : rows) {
        SkidPictures p;
        EXPECT_EQ(ReadSkidPictures(file.Root(), row.weather, p), row.found) << row.weather;
        EXPECT_EQ(p.trail, row.trail) << row.weather;
        EXPECT_EQ(p.dust, row.dust) << row.weather;
    }
    SkidPictures p;
    EXPECT_FALSE(ReadSkidPictures(nullptr, "CLEAR", p));
    const SkidXml none("<SKIDS><STADIUM TYPE=\"JUNGLE\"/><WEATHER CONDITION=\"Default\"/></SKIDS>");
    EXPECT_FALSE(ReadSkidPictures(none.Root(), "CLEAR", p));
}

void ExpectVertex(const SkidMarks& marks, int vertex, float x, float z, int u, int v, const char* what) {
    const Vec4 p = marks.VertexPosition(vertex);
    EXPECT_NEAR(p.x, x, 0.2f) << what << " vertex " << vertex;
    EXPECT_NEAR(p.z, z, 0.2f) << what << " vertex " << vertex;
    int tu = 0, tv = 0;
    marks.VertexTexCoords(vertex, tu, tv);
    EXPECT_NEAR(tu, u, 1) << what << " vertex " << vertex;
    EXPECT_EQ(tv, v) << what << " vertex " << vertex;
}

TEST(SkidTrail, SegmentsStretchThePictureFromSeventyUnitsOn) {
    Replayable::ClearRegistry();
    SkidMarks marks("");
    const Vec4 start{100.0f, 0.0f, -50.0f, 1.0f};
    struct Row {
        const char* what;
        Vec4 end;
        float nx, nz;  // the half width across the slide
        int endU;
    } rows[] = {
        {"short, along +x: the picture squeezed into 35 units", {135.0f, 0.0f, -50.0f, 1.0f}, 0.0f, 10.0f, 2048},
        {"long, along +x: the whole picture", {240.0f, 0.0f, -50.0f, 1.0f}, 0.0f, 10.0f, 0},
        {"along -z", {100.0f, 0.0f, -120.0f, 1.0f}, 10.0f, 0.0f, 0},
        {"diagonal, 56.57 units", {140.0f, 0.0f, -10.0f, 1.0f}, -7.071f, 7.071f, 786},
    };
    for (const Row& row : rows) {
        const int segment = marks.NextSegment();
        marks.BeginSegment(segment, start);
        // A foot that has not moved keeps the collapsed quad (no division by 0).
        marks.ExtendSegment(segment, start);
        for (int k = 0; k < 4; ++k) ExpectVertex(marks, 4 * segment + k, start.x, start.z, k < 2 ? 4096 : 0, (k & 1) ? 4096 : 0, row.what);
        marks.ExtendSegment(segment, row.end);
        ExpectVertex(marks, 4 * segment + 0, start.x + row.nx, start.z + row.nz, 4096, 0, row.what);
        ExpectVertex(marks, 4 * segment + 1, start.x - row.nx, start.z - row.nz, 4096, 4096, row.what);
        ExpectVertex(marks, 4 * segment + 2, row.end.x + row.nx, row.end.z + row.nz, row.endU, 0, row.what);
        ExpectVertex(marks, 4 * segment + 3, row.end.x - row.nx, row.end.z - row.nz, row.endU, 4096, row.what);
    }
}

TEST(SkidTrail, TheRingWrapsAndAReplayRedrawsTheRecordedSegment) {
    Replayable::ClearRegistry();
    SkidMarks marks("");
    for (int i = 0; i < SkidMarks::kSegments; ++i) EXPECT_EQ(marks.NextSegment(), i);
    // The 26th slide overwrites the oldest trail.
    EXPECT_EQ(marks.NextSegment(), 0);

    const Vec4 start{0.0f, 0.0f, 0.0f, 1.0f};
    marks.BeginSegment(0, start);
    marks.ClearChanged();
    std::uint8_t before[48] = {}, after[48] = {}, idle[48] = {};
    marks.SaveState(idle);
    std::int16_t index = 0;
    std::memcpy(&index, idle + 32, 2);
    EXPECT_EQ(index, -1) << "nothing written this frame";
    marks.ExtendSegment(0, Vec4{20.0f, 0.0f, 0.0f, 1.0f});
    marks.SaveState(before);
    marks.ClearChanged();
    marks.ExtendSegment(0, Vec4{60.0f, 0.0f, 0.0f, 1.0f});
    marks.SaveState(after);
    // Halfway between the two records: the end at 40.
    marks.Interpolate(before, after, 0.5f, 0.02f);
    EXPECT_NEAR(marks.VertexPosition(2).x, 40.0f, 0.2f);
    // After an empty record the next end is taken whole.
    marks.Interpolate(idle, before, 0.5f, 0.02f);
    EXPECT_NEAR(marks.VertexPosition(2).x, 20.0f, 0.2f);
    // A saved trail comes back after the replay drew over it.
    marks.Backup();
    marks.ExtendSegment(0, Vec4{300.0f, 0.0f, 0.0f, 1.0f});
    marks.RestoreBackup();
    EXPECT_NEAR(marks.VertexPosition(2).x, 20.0f, 0.2f);
}

// The feet the manager asks for: one point per test, moved by the test.
Vec4 g_SkidTestFoot{0.0f, 0.0f, 0.0f, 1.0f};
bool g_SkidTestMirrored = false;
bool SkidTestFoot(const PlayerModel*, int, Vec4& out) {
    out = g_SkidTestFoot;
    return true;
}
bool SkidTestMirrored(const PlayerModel*) { return g_SkidTestMirrored; }

TEST(SkidMarkManagerSlides, OneSlideAtATimeOnTheSlidingAnkle) {
    Replayable::ClearRegistry();
    SkidMarkManager::ms_FootPoint = &SkidTestFoot;
    SkidMarkManager::ms_Mirrored = &SkidTestMirrored;
    std::vector<std::string> heard;
    SkidMarkManager::ms_Observer = [&heard](bool started, int player, int bone, int segment) {
        heard.push_back((started ? "start " : "end ") + std::to_string(player) + " " + std::to_string(bone) + " " +
                        std::to_string(segment));
    };
    SkidMarkManager manager(nullptr, "CLEAR");
    EXPECT_EQ(SkidMarkManager::Current(), &manager);
    int models[2] = {};
    auto* first = reinterpret_cast<PlayerModel*>(&models[0]);
    auto* second = reinterpret_cast<PlayerModel*>(&models[1]);

    struct Row {
        int boneData;
        bool mirrored;
        bool active;
        int bone;
    } rows[] = {
        {22, false, true, 21},  // the left ankle
        {22, true, true, 25},   // mirrored: the right one
        {26, true, true, 21},
        {20, false, true, 19},  // a thigh
        {5, false, false, 0},   // outside the three pairs: nothing starts
        {0, false, false, 0},
    };
    for (const Row& row : rows) {
        g_SkidTestMirrored = row.mirrored;
        manager.OnSkidStart(first, row.boneData, 7);
        EXPECT_EQ(manager.Active(), row.active) << row.boneData;
        if (!row.active) {
            EXPECT_EQ(manager.Segment(), -1) << row.boneData;
            continue;
        }
        EXPECT_EQ(manager.Bone(), row.bone) << row.boneData;
        manager.StopForPlayer(7);
        EXPECT_FALSE(manager.Active());
    }
    g_SkidTestMirrored = false;
    EXPECT_EQ(heard.size(), 8u);

    heard.clear();
    g_SkidTestFoot = Vec4{10.0f, 0.0f, 10.0f, 1.0f};
    manager.OnSkidStart(first, 22, 7);
    const int segment = manager.Segment();
    // A second slide while one is traced leaves no trail; another
    // player's stop or end leaves this one going.
    manager.OnSkidStart(second, 22, 8);
    manager.StopForPlayer(8);
    manager.OnSkidEnd(second);
    EXPECT_TRUE(manager.Active());
    manager.Update();  // the first frame begins the segment at the foot
    g_SkidTestFoot = Vec4{80.0f, 0.0f, 10.0f, 1.0f};
    manager.Update();
    EXPECT_NEAR(manager.Marks()->VertexPosition(4 * segment + 2).x, 80.0f, 0.2f);
    manager.OnSkidEnd(first);
    EXPECT_FALSE(manager.Active());
    // The trail stays after the slide.
    manager.Update();
    EXPECT_NEAR(manager.Marks()->VertexPosition(4 * segment + 2).x, 80.0f, 0.2f);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], "start 7 21 " + std::to_string(segment));
    EXPECT_EQ(heard[1], "end 7 21 " + std::to_string(segment));
    // A replay's end without its start restores nothing.
    manager.RestoreAfterReplay();
    EXPECT_NEAR(manager.Marks()->VertexPosition(4 * segment + 2).x, 80.0f, 0.2f);
    SkidMarkManager::ms_Observer = nullptr;
}

// The slide clips' skeleton events: 126 starts the skid on the bone its
// data record 586 names (ankle + 1), 127 ends it for that model only; an
// event without the record, or too short, starts nothing.
int SkidTestPlayerId(const PlayerModel*) { return 9; }

TEST(SkidMarkManagerSlides, TheSlideClipsEventsStartAndEndTheSkid) {
    Replayable::ClearRegistry();
    SkidMarkManager::ms_FootPoint = &SkidTestFoot;
    SkidMarkManager::ms_Mirrored = &SkidTestMirrored;
    SkidMarkManager::ms_PlayerIdOf = &SkidTestPlayerId;
    g_SkidTestMirrored = false;
    std::vector<std::string> heard;
    SkidMarkManager::ms_Observer = [&heard](bool started, int player, int bone, int) {
        heard.push_back((started ? "start " : "end ") + std::to_string(player) + " " + std::to_string(bone));
    };
    SkidMarkManager manager(nullptr, "CLEAR");
    int models[2] = {};
    void* first = &models[0];
    void* second = &models[1];
    auto send = [](std::uint32_t id, std::uint32_t dataId, std::uint32_t data, std::uint32_t size, void* model) {
        std::uint8_t payload[16] = {};
        const std::uint32_t words[4] = {0, dataId, data, 0};
        std::memcpy(payload, words, sizeof words);
        IAL0_EventStruct e;
        e.id = id;
        e.payload = payload;
        e.size = size;
        SkidMarkManager::OnSlideEvent(0, nullptr, nullptr, &e, model);
        e.payload = nullptr;  // the stack's, not the pool's
    };
    struct Row {
        std::uint32_t dataId, data, size;
        bool starts;
        int bone;
    } rows[] = {
        {586, 26, 16, true, 25},  // the right ankle
        {586, 22, 16, true, 21},
        {585, 26, 16, false, 0},  // another record
        {586, 26, 8, false, 0},   // too short to hold it
        {586, 0, 16, false, 0},
    };
    for (const Row& row : rows) {
        send(SkidMarkManager::kSlideStartEvent, row.dataId, row.data, row.size, first);
        EXPECT_EQ(manager.Active(), row.starts) << row.data << " " << row.dataId;
        if (!row.starts) continue;
        EXPECT_EQ(manager.Bone(), row.bone);
        send(SkidMarkManager::kSlideEndEvent, 0, 0, 16, second);  // not his slide
        EXPECT_TRUE(manager.Active());
        send(SkidMarkManager::kSlideEndEvent, 0, 0, 16, first);
        EXPECT_FALSE(manager.Active());
    }
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0], "start 9 25");
    EXPECT_EQ(heard[1], "end 9 25");
    SkidMarkManager::ms_Observer = nullptr;
    SkidMarkManager::ms_PlayerIdOf = nullptr;
}

TEST(SkidMudSprayStates, OneSlotAndItsReplayRecords) {
    Replayable::ClearRegistry();
    SkidMudSpray spray(nullptr);
    const Vec4 at{5.0f, 0.0f, 6.0f, 1.0f};
    EXPECT_EQ(spray.Start(at, Vec4{0.0f, 100.0f, 0.0f, 1.0f}), 0);
    EXPECT_EQ(spray.Start(at, Vec4{}), -1) << "a second start while the spray is in use";
    EXPECT_EQ(spray.Current(), 0);
    std::uint8_t running[48], stopped[48];
    spray.SaveState(running);
    EXPECT_EQ(static_cast<std::int8_t>(running[0]), 0);
    Vec4 saved{};
    std::memcpy(&saved, running + 32, 16);
    EXPECT_FLOAT_EQ(saved.x, 5.0f);
    EXPECT_FLOAT_EQ(saved.z, 6.0f);
    spray.Set(-1, at, Vec4{}, true);
    spray.SaveState(stopped);
    EXPECT_EQ(static_cast<std::int8_t>(stopped[0]), -1);
    for (int i = 1; i < 48; ++i) EXPECT_EQ(stopped[i], 0) << "byte " << i;
    // A replayed frame takes the second record, whatever the fraction.
    spray.Interpolate(stopped, running, 0.0f, 0.02f);
    EXPECT_EQ(spray.Current(), 0);
    spray.Interpolate(running, stopped, 1.0f, 0.02f);
    EXPECT_EQ(spray.Current(), -1);
}

}  // namespace
