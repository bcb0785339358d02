// The screen wipes' state: loading definitions, starts, the grab and wipe
// steps to the end, the holds, and the depth-of-field pass's copies. The
// entities are vertex-animated meshes of empty frames (a frame count and a
// length, nothing to draw), registered as a mesh description would.
#include "foundation/MemPool.h"
#include "foundation/References.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "presentation/ScreenWipes.h"
#include "render/frame/DrawList.h"
#include "render/frame/View.h"
#include "render/mesh/MeshDescription.h"
#include "render/mesh/VertAnimMesh.h"
#include "render/post/ScreenPost.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// An entity whose animation has `frames` frames over `seconds` seconds.
struct Entity {
    MeshGroup group;
    std::string label;
    Entity(const char* name, std::uint32_t frames, std::uint32_t seconds) : label(name) {
        const std::uint32_t size = 16 + frames * 16;
        auto* data = static_cast<std::uint8_t*>(MemAlign(64, (size + 63) & ~63u));
        std::memset(data, 0, size);
        std::memcpy(data, &frames, 4);
        std::memcpy(data + 4, &seconds, 4);
        const float scale = 1.0f;
        std::memcpy(data + 8, &scale, 4);
        // Each frame one block that is not a sub-mesh.
        for (std::uint32_t f = 0; f < frames; ++f) std::memcpy(data + 16 + f * 16, "pad", 4);
        group.m_Children.push_back(new VertAnimMesh(nullptr, data, size, "test\\"));
        References::AddReference(name, 1, &group);
    }
    ~Entity() { References::RemoveReference(label.c_str(), 1); }
};

using Elements = std::vector<std::pair<const char*, const char*>>;

// A compiled definition of the elements (type, label).
struct Definition {
    std::vector<std::uint8_t> image;
    XmlDocument doc;
    explicit Definition(const Elements& elements,
                        const char* resfile = "test.xml") {
        std::string xml = std::string("<WIPE><DEFINITION resfile=\"") + resfile + "\">";
        for (const auto& [type, label] : elements)
            xml += std::string("<ELEMENT type=\"") + type + "\" label=\"" + label + "\"/>";
        xml += "</DEFINITION></WIPE>";
        image = testsupport::CompileXml(xml);
        doc.Attach(image.data(), image.size());
    }
    const XmlNode* Root() const { return doc.RootNode(); }
};

struct Events {
    static std::vector<std::pair<int, bool>> seen;
    static void Note(int id, bool ended) { seen.emplace_back(id, ended); }
};
std::vector<std::pair<int, bool>> Events::seen;

class ScreenWipesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScreenWipes::ms_LoadDescription = [](const char*) { return true; };
        ScreenWipes::ms_Observer = &Events::Note;
        Events::seen.clear();
    }
    void TearDown() override { ScreenWipes::ms_Observer = nullptr; }
    // Steps until the wipe is over; the steps it took (-1 past the limit).
    static int StepsToEnd(ScreenWipes& wipes, int limit = 1000) {
        for (int n = 1; n <= limit; ++n) {
            wipes.Step();
            if (!wipes.IsBusy()) return n;
        }
        return -1;
    }
};

}  // namespace

TEST_F(ScreenWipesTest, AWipeRunsFromItsStartToItsEnd) {
    struct Case {
        std::uint32_t frames, seconds;
        int steps;  // Step calls from the start until it is over
    };
    // 12 frames over a second: 0.24 a step, over once the time reaches 11.
    // One frame: over on the first step. 120 frames in a second: 2.4 a
    // step, the time jumps past 119 (at 120) and still ends.
    const Case cases[] = {{12, 1, 47}, {1, 1, 1}, {120, 1, 51}};
    for (const Case& c : cases) {
        Entity screen("wipe_screen", c.frames, c.seconds);
        Definition definition(Elements{{"screen", "wipe_screen"}});
        ScreenWipes wipes;
        ASSERT_TRUE(wipes.LoadWipe(definition.Root(), 2, 12));
        ASSERT_EQ(wipes.Start(2), 1);
        EXPECT_TRUE(wipes.IsBusy());
        EXPECT_TRUE(wipes.IsGrabPending());
        EXPECT_EQ(StepsToEnd(wipes), c.steps) << c.frames << " frames";
        EXPECT_EQ(wipes.m_Finished, 1);
        EXPECT_EQ(wipes.CurrentId(), 2);
        ASSERT_EQ(Events::seen.size(), 2u);
        EXPECT_EQ(Events::seen[0], std::make_pair(2, false));
        EXPECT_EQ(Events::seen[1], std::make_pair(2, true));
        Events::seen.clear();
    }
}

TEST_F(ScreenWipesTest, StartsAndRefusals) {
    Entity screen("wipe_screen", 12, 1);
    Entity edge("wipe_edge", 12, 1);
    ScreenWipes wipes;
    // An element naming no entity is refused; the others stay.
    Definition mixed(Elements{{"Screen", "wipe_screen"}, {"normal", "no_such_entity"}, {"normal", "wipe_edge"}});
    ASSERT_TRUE(wipes.LoadWipe(mixed.Root(), 0, 11));
    ASSERT_EQ(wipes.Loaded(0)->elements.size(), 2u);
    EXPECT_TRUE(wipes.Loaded(0)->elements[0].screen);   // the type without regard to case
    EXPECT_FALSE(wipes.Loaded(0)->elements[1].screen);
    // Nothing that names an entity, or no mesh description: no wipe.
    Definition none(Elements{{"screen", "no_such_entity"}});
    EXPECT_FALSE(wipes.LoadWipe(none.Root(), 1, 13));
    Definition unnamed(Elements{{"screen", "wipe_screen"}}, "");
    EXPECT_FALSE(wipes.LoadWipe(unnamed.Root(), 1, 13));
    EXPECT_FALSE(wipes.LoadWipe(nullptr, 1, 13));
    EXPECT_EQ(wipes.LoadedCount(), 1);

    // An id no wipe has starts nothing.
    EXPECT_EQ(wipes.Start(3), 0);
    EXPECT_FALSE(wipes.IsBusy());
    EXPECT_EQ(wipes.Current(), nullptr);

    // Two starts before a step: one grab, the second start's wipe.
    Definition fade(Elements{{"screen", "wipe_edge"}});
    ASSERT_TRUE(wipes.LoadWipe(fade.Root(), 3, 20));
    EXPECT_EQ(wipes.Start(0), 1);
    EXPECT_EQ(wipes.Start(3), 1);
    EXPECT_EQ(wipes.CurrentId(), 3);
    wipes.Step();
    EXPECT_TRUE(wipes.IsActive());
    EXPECT_FALSE(wipes.IsGrabPending());
    EXPECT_EQ(wipes.Current()->id, 3);
}

TEST_F(ScreenWipesTest, HoldsStopOrKeepTheTime) {
    Entity screen("wipe_screen", 12, 1);
    Definition definition(Elements{{"screen", "wipe_screen"}});
    ScreenWipes wipes;
    ASSERT_TRUE(wipes.LoadWipe(definition.Root(), 0, 11));
    wipes.Start(0);
    wipes.Step();
    const float at = wipes.Current()->elements[0].time;
    // The network menu's hold stops the wipe where it is.
    wipes.m_NetworkMenuHold = 1;
    for (int i = 0; i < 10; ++i) wipes.Step();
    EXPECT_FLOAT_EQ(wipes.Current()->elements[0].time, at);
    // The menu's hold lets it run on (undrawn) to its end.
    wipes.m_NetworkMenuHold = 0;
    wipes.m_MenuHold = 1;
    EXPECT_EQ(StepsToEnd(wipes), 46);
}

TEST(DepthOfField, CopiesAndDepths) {
    // Row 5 is the table's; copy k of C takes offset C - k.
    EXPECT_EQ(DepthOfField::Depth(5, 1), 58823u);
    EXPECT_EQ(DepthOfField::Depth(5, 15), 333333u);
    EXPECT_GT(DepthOfField::Depth(6, 1), DepthOfField::Depth(5, 1));
    EXPECT_EQ(DepthOfField::kOffsets[3][0], 1);
    EXPECT_EQ(DepthOfField::kOffsets[3][1], 1);
    VramBuffer display(0, 512, 512, 0, 0x30, 2, 1, 0);
    DrawList list;
    EXPECT_EQ(DepthOfField::Add(list, display, 1, 5), 0);  // the frame as drawn, nothing shifted
    EXPECT_EQ(DepthOfField::Add(list, display, 4, 6), 3);
    EXPECT_EQ(DepthOfField::Add(list, display, 40, 5), 15);
}
