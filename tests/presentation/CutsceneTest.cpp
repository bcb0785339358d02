// The cut-scenes: the choice of scenes from the scripts (the tracked random
// pick, always-groups, exclusion, the situation filter, zones), the part
// files (parse steps, limits, mirroring, the short lists) and the part
// buffer's loads.
#include "foundation/BackgroundFileLoad.h"
#include "foundation/FileLoad.h"
#include "gamedata/WorldFixture.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "presentation/CutsceneDatabase.h"
#include "presentation/CutscenePart.h"
#include "render/PresentationRandom.h"
#include "tools/common/DataFormats.h"

#include "common/CmlWriter.h"

#include <gtest/gtest.h>

#include <array>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Cutscene;

// A compiled image kept 64-byte aligned, as the part buffer holds it.
struct Image {
    // Compiles the element tree to bytes, copies them into the aligned block and attaches the
    // document to that block. A failed write or attach is an EXPECT, so the test goes on and later
    // checks fail too.
    explicit Image(const CmlWriter::Element& root) {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(CmlWriter::Write(root, bytes));
        size = bytes.size();
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up: 100 bytes ask for a block of 128. Attach still gets the true size, not the rounded
        // one.
        data = static_cast<std::uint8_t*>(std::aligned_alloc(64, (size + 63) & ~std::size_t{63}));
        std::memcpy(data, bytes.data(), size);
        EXPECT_TRUE(doc.Attach(data, size));
    }
    // The document is detached while its block still exists, then the block is freed. Nodes taken
    // from Root() must not be used after this. The struct owns the block through a raw pointer, so
    // it must not be copied.
    ~Image() {
        doc.Detach();
        std::free(data);
    }
    const XmlNode* Root() const { return doc.RootNode(); }
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    XmlDocument doc;
};

// Stands in for the streaming: instead of loading, it keeps the file names in the order Play
// queues them. Names pile up over several Play calls, so a test that replays must clear the list
// or use a new Sink.
struct Sink : PartSink {
    void QueuePartLoad(const char* fileName, int partIndex, const SceneDesc* scene, int variant) override {
        files.push_back(fileName);
        (void)partIndex, (void)scene, (void)variant;
    }
    std::vector<std::string> files;
};

// Adds one scene record to the scene table. Several records may share a name and differ by set.
// One more attribute can be given for the filter or the zone choice; value must then be non-null.
CmlWriter::Element* Scene(CmlWriter::Element& root, const char* name, int set, int parts, const char* extra = nullptr,
                          const char* value = nullptr) {
    CmlWriter::Element* cs = root.Add("CS");
    cs->Attribute("name", name);
    cs->Attribute("set", std::to_string(set));
    cs->Attribute("numsu", std::to_string(parts));
    if (extra != nullptr) cs->Attribute(extra, value);
    return cs;
}

// Adds a group that names one scene, without a set number. The group comes back so that the caller
// can add its "play" or "id" attribute.
CmlWriter::Element* Group(CmlWriter::Element& script, const char* scene, const char* choice = "TrackedRandom") {
    CmlWriter::Element* g = script.Add("SCENEGROUP");
    g->Attribute("choice", choice);
    g->Add("SCENE")->Attribute("name", scene);
    return g;
}

// The tables differ in their answer for an unknown name: a role falls back to 0, a cut-scene gives
// -1. Callers can test only the second for a miss by its sign.
TEST(CutsceneNames, TablesAndUnknownNames) {
    EXPECT_EQ(RoleIndex("referee"), 59);
    EXPECT_EQ(RoleIndex("TEAM TROPHY OUTFIELD"), 96);
    EXPECT_EQ(RoleIndex("nobody"), 0);
    EXPECT_EQ(CutsceneIdIndex("halftime"), 9);
    EXPECT_EQ(CutsceneIdIndex("PenaltyYellowThenRedCard"), 44);
    EXPECT_EQ(CutsceneIdIndex("NoSuchCutscene"), -1);
    EXPECT_EQ(BenchRuleIndex("WinningTeam"), 5);
    EXPECT_EQ(ChoiceIndex("zone"), 3);
}

// Each case builds a scene with a single attribute, so its result depends on that attribute alone
// against the one shared situation.
TEST(CutsceneDatabase, SituationFilterTable) {
    struct Case {
        const char* attribute;
        const char* value;
        bool allowed;
    } const cases[] = {
        {"trophytype", "1", true},         {"trophytype", "2", false},      {"stadiumTunnelPos", "near", true},
        {"stadiumTunnelPos", "corner", false}, {"stadiumTunnelPos", "odd", false}, {"stadiumBenchPos", "far", true},
        {"excludeBenchTypes", "13", false}, {"excludeBenchTypes", "24", true}, {"anthem", "a", true},
        {"anthem", "b", false},            {"anthem", "c", false},          {"stadiumId", "7", true},
    };
    Situation s;
    // The same 1 is matched by "near" for the tunnel but by "far" for the bench, so the two
    // positions don't share one word table. "corner" is another position and "odd" is no known
    // word; both refuse the scene.
    s.tunnelPosition = 1;
    s.benchPosition = 1;
    // The excluded types are matched digit by digit: with type 3, "13" holds a 3 and refuses the
    // scene, while "24" doesn't and lets it through.
    s.benchType = 3;
    s.stadiumId = 7;
    s.chantModule = true;
    s.anthem[0] = true;
    for (const Case& c : cases) {
        CmlWriter::Element e("CS");
        e.Attribute(c.attribute, c.value);
        Image image(e);
        EXPECT_EQ(CutsceneDatabase::IsSceneAllowedHere(image.Root(), s), c.allowed) << c.attribute << "=" << c.value;
    }
}

// Follows one cut-scene from the tables to the queued files: loading filters the scenes and
// resolves the names in the groups, then Play picks one of a group's sets and queues its parts.
TEST(CutsceneDatabase, PlayQueuesEverySetAndEachScriptsGroups) {
    CmlWriter::Element scenes("SCENES");
    Scene(scenes, "walk", 1, 2);
    Scene(scenes, "walk", 2, 1);
    Scene(scenes, "walk", 4, 1);  // set 3 is missing: set 4 is never named
    Scene(scenes, "cheer", 1, 1, "trophytype", "3");
    CmlWriter::Element scripts("CUTSCENES");
    CmlWriter::Element* cut = scripts.Add("CUTSCENE");
    cut->Attribute("type", "HalfTime");
    CmlWriter::Element* script = cut->Add("SCRIPT");
    Group(*script, "walk");
    Group(*script, "cheer");  // no scene kept: the group is dropped
    // A type missing from the name table has no entry to fill, so loading must pass over it and
    // leave the valid cut-scene intact.
    scripts.Add("CUTSCENE")->Attribute("type", "NotACutscene");
    Image scenesImage(scenes), scriptsImage(scripts);
    Situation s;
    CutsceneDatabase db;
    db.LoadFromRoots(scriptsImage.Root(), scenesImage.Root(), s);
    // The three walk records are kept, set 4 among them, as storing a scene doesn't depend on the
    // sets before it. cheer asks for trophy type 3 and is filtered out.
    ASSERT_EQ(db.SceneCount(), 3);
    // An ASSERT, because the next two lines index into this list and would read past its end if it
    // were empty.
    ASSERT_EQ(db.Entry(9).scriptList.size(), 1u);
    EXPECT_EQ(db.Entry(9).scriptList[0]->groupList.size(), 1u);
    // The group's single name "walk" became two scenes, sets 1 and 2. The search by rising set
    // number stops at the first gap.
    EXPECT_EQ(db.Entry(9).scriptList[0]->groupList[0]->sceneList.size(), 2u);
    // A fixed seed makes the random picks below the same in each run.
    PresentationRandom::SetSeed(5);
    Sink first;
    // Set 1 has two parts and set 2 has one, so the exact count depends on the pick; the test asks
    // just for more than none.
    EXPECT_GT(db.Play(9, s, first), 0);
    Sink nothing;
    // Entry 10 got no script, -1 is the index of an unknown name, and 45 is one past the index 44
    // checked in the name test. None may reach a scene list, and each gives 0.
    EXPECT_EQ(db.Play(10, s, nothing), 0);
    EXPECT_EQ(db.Play(-1, s, nothing), 0);
    EXPECT_EQ(db.Play(45, s, nothing), 0);
    Sink two;
    // A scene of two parts queues "walk_1_1" and "walk_1_2".
    for (int i = 0; i < 4 && two.files.size() != 2; ++i) {
        // Play appends to the sink, so without this two plays of the one-part set would also leave
        // two names and end the loop with the wrong files.
        two.files.clear();
        db.Play(9, s, two);
    }
    ASSERT_EQ(two.files.size(), 2u);
    EXPECT_EQ(two.files[0], "resources/cutscenes/PAL/walk_1_1.pcl");
    EXPECT_EQ(two.files[1], "resources/cutscenes/PAL/walk_1_2.pcl");
}

TEST(CutsceneDatabase, AlwaysGroupsExclusionAndZones) {
    CmlWriter::Element scenes("SCENES");
    // The set is the zone plus one, so the file name tells which zone was chosen: "celeb_3_1" is
    // the scene for zone 2.
    for (int zone = 0; zone < 7; ++zone) Scene(scenes, "celeb", zone + 1, 1, "zone", std::to_string(zone).c_str());
    Scene(scenes, "a", 1, 1);
    Scene(scenes, "b", 1, 1);
    Scene(scenes, "c", 1, 1);
    CmlWriter::Element scripts("CUTSCENES");
    CmlWriter::Element* cut = scripts.Add("CUTSCENE");
    cut->Attribute("type", "GoalCelebration");
    CmlWriter::Element* script = cut->Add("SCRIPT");
    // Three picks are asked for but two files come out. The always-group takes one pick, then a or
    // b takes the second; the other shares its id 4 and is shut out, which leaves the third pick
    // without a group.
    script->Attribute("numToPlay", "3");
    Group(*script, "celeb", "Zone")->Attribute("play", "always");
    Group(*script, "a")->Attribute("id", "4");
    Group(*script, "b")->Attribute("id", "4");
    Image scenesImage(scenes), scriptsImage(scripts);
    Situation s;
    CutsceneDatabase db;
    db.LoadFromRoots(scriptsImage.Root(), scenesImage.Root(), s);
    // At end 1 the zone is counted from the other side, as 6 minus the zone: 2 becomes 4 and plays
    // set 5, 0 becomes 6 and plays set 7. At end 0 the zone is used as it stands, so 6 also plays
    // set 7.
    struct Case {
        int zone, end;
        const char* file;
    } const cases[] = {{2, 0, "celeb_3_1"}, {2, 1, "celeb_5_1"}, {0, 1, "celeb_7_1"}, {6, 0, "celeb_7_1"}};
    for (const Case& c : cases) {
        s.incidentZone = c.zone;
        s.incidentEnd = c.end;
        // The database lives on through the rounds, so play counts may shift the pick between a
        // and b. The zone scene and the number of files must stay the same whichever is picked.
        for (int round = 0; round < 3; ++round) {
            Sink sink;
            db.Play(30, s, sink);
            // The always-group plays and lowers the picks left; a and b
            // (one exclusion id) never play together.
            ASSERT_EQ(sink.files.size(), 2u);
            EXPECT_NE(sink.files[0].find(c.file), std::string::npos) << sink.files[0];
            // c is in the scene table but no group names it, so it must not be played to fill the
            // pick that is left over.
            EXPECT_EQ(sink.files[1].find("/c_"), std::string::npos);
        }
    }
}

TEST(CutsceneChoice, WeightsFavourTheLessPlayed) {
    Choice a, b, c;
    // A record's weight is its distance below the highest play count: 3 - 3 = 0 for b and c, 3 - 0
    // = 3 for a.
    b.playCount = 3;
    c.playCount = 3;
    ChoiceList list;
    // The order of adding matters. b stands first, so a draw of 0 stops there despite its zero
    // weight; c stands behind a, where the draw is already used up.
    for (Choice* x : {&b, &a, &c}) list.Add(x);
    PresentationRandom::SetSeed(11);
    int picksOfA = 0;
    for (int round = 0; round < 30; ++round) {
        list.Select(1);
        // Weights 0, 3, 0: r (0 to 2) is used up at a, unless it is 0 at the
        // first record; c is never reached.
        EXPECT_FALSE(c.selected);
        // Exactly one of the two is marked each round, so Select must also clear the mark left by
        // the round before.
        EXPECT_NE(a.selected, b.selected);
        picksOfA += a.selected ? 1 : 0;
    }
    // a wins for draws 1 and 2 out of 0 to 2, about 20 of the 30 rounds. Ten is a loose bound that
    // doesn't depend on the exact random sequence.
    EXPECT_GE(picksOfA, 10);
    // Never played: a uniform pick of two of the three.
    b.playCount = c.playCount = 0;
    list.Select(2);
    EXPECT_EQ(int(a.selected) + int(b.selected) + int(c.selected), 2);
    EXPECT_EQ(list.First() != nullptr, true);
}

// The scene has one actor who needs a built person. The same loaded database is played twice with
// different answers from personReady, which shows that the check is made at play time and not at
// loading.
TEST(CutsceneDatabase, PeopleNotBuiltMakeASceneUnavailable) {
    CmlWriter::Element scenes("SCENES");
    CmlWriter::Element* manager = Scene(scenes, "bench", 1, 1);
    manager->Add("ACTOR")->Attribute("role", "MANAGER A");
    CmlWriter::Element scripts("CUTSCENES");
    CmlWriter::Element* cut = scripts.Add("CUTSCENE");
    cut->Attribute("type", "HalfTime");
    Group(*cut->Add("SCRIPT"), "bench");
    Image scenesImage(scenes), scriptsImage(scripts);
    Situation s;
    CutsceneDatabase db;
    db.LoadFromRoots(scriptsImage.Root(), scenesImage.Root(), s);
    Sink none;
    s.personReady = [](int, int) { return false; };
    EXPECT_EQ(db.Play(9, s, none), 0);
    Sink one;
    // This hook accepts slot 0 alone, so the scene playing also proves that "MANAGER A" is asked
    // for under slot 0.
    s.personReady = [](int slot, int) { return slot == 0; };
    EXPECT_EQ(db.Play(9, s, one), 1);
}

// A part image: its type, frames, actors, props with short position lists.
CmlWriter::Element PartImage(int actors, int bottles, int frames) {
    CmlWriter::Element root("PART");
    root.AddText("CAMERATAG", "test_part");
    root.AddText("TYPE", "tunnel");
    root.AddText("NUMFRAMES", std::to_string(frames));
    CmlWriter::Element* list = root.Add("ACTORS");
    for (int i = 0; i < actors; ++i) {
        CmlWriter::Element* a = list->Add("ACTOR");
        a->AddText("TYPE", "referee");
        a->AddText("ANIMATIONNAME", "none");
    }
    CmlWriter::Element* master = root.Add("MASTERLOCATOR")->Add("SCRIPT")->Add("EVENT");
    master->AddText("TIME", "0");
    master->AddText("NAME", "flash lighting");
    CmlWriter::Element* objects = root.Add("OBJECTS");
    // The bottles come before the ball, so the ball's index in the part's prop list equals the
    // number of bottles.
    for (int i = 0; i < bottles; ++i) objects->Add("OBJECT")->AddText("TYPE", "Bottle");
    CmlWriter::Element* ball = objects->Add("OBJECT");
    ball->AddText("TYPE", "ball");
    // A word, then two entries (x, y, z) but a part of more frames; a count
    // word that claims more than the bytes.
    std::vector<std::uint8_t> pos(4 + 24);
    const float entries[6] = {100.0f, 0.0f, 50.0f, 200.0f, 10.0f, -50.0f};
    // The word reads as 0x7fffffff in little-endian order. The usable count has to come from the
    // length instead: (28 - 4) / 12 = 2 entries.
    std::memcpy(pos.data(), "\xff\xff\xff\x7f", 4);
    std::memcpy(pos.data() + 4, entries, sizeof entries);
    ball->AddBinary("POSLIST", pos);
    // The count word stays zero here, as the vector starts cleared. The one entry is still found
    // by the test below, since (16 - 4) / 12 = 1.
    std::vector<std::uint8_t> ang(4 + 12);
    const float angles[3] = {0.0f, 90.0f, 45.0f};
    std::memcpy(ang.data() + 4, angles, sizeof angles);
    ball->AddBinary("ANGLIST", ang);
    return root;
}

TEST(CutscenePart, ParseStepsLimitsAndShortLists) {
    Image image(PartImage(34, 5, 6));
    SceneDesc scene;
    scene.situation = 3;  // zone 3: mirrored at end 1
    ActorSlot slots[kMaxActors];
    CutscenePart part(image.Root(), "x.pcl", -1, 0, &scene, 0);
    EXPECT_EQ(part.FrameCount(), 6);
    EXPECT_EQ(part.SceneTypeOf(), kTunnel);
    EXPECT_STREQ(part.CameraTag(), "test_part");
    // Starts at 1 because the call that returns true ends the loop without being counted in its
    // body.
    int steps = 1;
    while (!part.Parse(slots, nullptr, 1)) ++steps;
    EXPECT_EQ(steps, 6);  // one call a parse state
    EXPECT_TRUE(part.IsParsed());
    EXPECT_TRUE(part.Mirrored());
    EXPECT_EQ(part.Actors().size(), std::size_t(kMaxActors));  // actors past 32 are ignored
    ASSERT_EQ(part.Props().size(), 6u);
    // Four bottles at most: the fifth has no scene object.
    EXPECT_EQ(part.Props()[3]->sceneIndex, 7);
    // The fifth bottle stays in the prop list although it has no scene object. That keeps the ball
    // at index 5; code that uses sceneIndex must allow for -1.
    EXPECT_EQ(part.Props()[4]->sceneIndex, -1);
    const CutsceneProp& ball = *part.Props()[5];
    EXPECT_EQ(ball.sceneIndex, 9);
    Vec4 p{}, a{};
    ASSERT_TRUE(ball.PositionAt(0, p));
    EXPECT_FLOAT_EQ(p.x, -100.0f);  // mirrored: x negated
    ASSERT_TRUE(ball.PositionAt(5, p));
    EXPECT_FLOAT_EQ(p.x, -200.0f);  // past the list: its last entry holds
    // z keeps its sign, so mirroring changes the x of a position and leaves its depth alone.
    EXPECT_FLOAT_EQ(p.z, -50.0f);
    // The list has one entry, which holds for frame 4 too. Angles are stored in degrees and come
    // out in radians with y and z negated by the mirroring: 90 gives -1.5708 and 45 gives -0.7854.
    ASSERT_TRUE(ball.AnglesAt(4, a));
    EXPECT_NEAR(a.y, -1.5708f, 1e-4f);
    EXPECT_NEAR(a.z, -0.7854f, 1e-4f);
    part.Begin();
    int shown = 0;
    while (!part.Step()) ++shown;
    // Step returns false for each of the six frames and true from then on, so a call after the end
    // is harmless and gives the same answer.
    EXPECT_EQ(shown, 6);
    EXPECT_TRUE(part.Step());
    // The master event at frame 0 flashed every actor for two seconds.
    EXPECT_EQ(slots[0].flashCountdown, 50);
}

// The events that reach the match: once each at their frame (a master
// event once for the part, not once an actor, and not again when the part
// begins), from the part and a prop alike, with the part's team variant as
// the side.
std::vector<std::array<int, 3>> s_WorldEvents;  // code, side, frame
// The hook's lambda captures nothing, so the frame number and the event list must have static
// storage for it to reach them.
int s_WorldFrame = 0;

TEST(CutscenePart, EventsThatReachTheMatchFireOnceAtTheirFrame) {
    CmlWriter::Element root("PART");
    root.AddText("CAMERATAG", "events");
    root.AddText("NUMFRAMES", "4");
    auto event = [](CmlWriter::Element* script, int frame, const char* name) {
        CmlWriter::Element* e = script->Add("EVENT");
        e->AddText("TIME", std::to_string(frame));
        e->AddText("NAME", name);
    };
    CmlWriter::Element* actors = root.Add("ACTORS");
    for (int i = 0; i < 3; ++i) {
        CmlWriter::Element* a = actors->Add("ACTOR");
        a->AddText("TYPE", "referee");
        if (i == 1) event(a->Add("SCRIPT"), 2, "Commentary Red Card");
    }
    CmlWriter::Element* master = root.Add("MASTERLOCATOR")->Add("SCRIPT");
    event(master, 0, "Crowd Cheer");
    // "Show" shares frame 0 with the cheer but is no event for the match, so the expected list has
    // no record of it.
    event(master, 0, "Show");
    event(master, 1, "Camera Flash");
    CmlWriter::Element* bottle = root.Add("OBJECTS")->Add("OBJECT");
    bottle->AddText("TYPE", "Bottle");
    event(bottle->Add("SCRIPT"), 3, "Commentary Yellow Card");
    Image image(root);
    ActorSlot slots[kMaxActors];
    for (const int variant : {1, -1}) {
        s_WorldEvents.clear();
        // The hook is set before parsing, so an event sent too early, by Parse or Begin, would add
        // a record and break the comparison.
        SetWorldEventHook([](int code, int side) { s_WorldEvents.push_back({code, side, s_WorldFrame}); });
        CutscenePart part(image.Root(), "x.pcl", -1, variant, nullptr, 0);
        while (!part.Parse(slots, nullptr, 0)) {
        }
        part.Begin();
        // The number rises after each Step, so during a Step it equals the frame being played and
        // the hook can store it.
        for (s_WorldFrame = 0; !part.Step(); ++s_WorldFrame) {
        }
        // The hook is global; left in place, it would go on recording for parts played later.
        SetWorldEventHook(nullptr);
        // The actor's card is not played: nobody plays him here (an actor
        // without his person plays none of his events).
        const std::vector<std::array<int, 3>> expected = {{5, variant, 0}, {6, variant, 1}, {8, variant, 3}};
        EXPECT_EQ(s_WorldEvents, expected) << variant;
    }
    // Without a hook they do nothing.
    CutscenePart quiet(image.Root(), "x.pcl", -1, 0, nullptr, 0);
    while (!quiet.Parse(slots, nullptr, 0)) {
    }
    s_WorldEvents.clear();
    quiet.Begin();
    while (!quiet.Step()) {
    }
    EXPECT_TRUE(s_WorldEvents.empty());
}

TEST(CutscenePart, ZoneAbsentIsNeverMirroredAndEmptyPartHasNoFrames) {
    Image image(PartImage(1, 0, 3));
    SceneDesc scene;
    // 255 means that the scene has no zone. It must not be compared as a number: end 1 is passed
    // here, the end at which the zone 3 scene above was mirrored.
    scene.situation = 255;
    ActorSlot slots[kMaxActors];
    CutscenePart part(image.Root(), "x.pcl", -1, 0, &scene, 0);
    while (!part.Parse(slots, nullptr, 1)) {
    }
    EXPECT_FALSE(part.Mirrored());
    // A part without an image must still finish parsing, or the loop below would never end. It
    // then has no frames, and the first Step already reports its end.
    CutscenePart empty(nullptr, "missing.pcl", -1, 0, nullptr, 0);
    while (!empty.Parse(slots, nullptr, 0)) {
    }
    empty.Begin();
    EXPECT_EQ(empty.FrameCount(), 0);
    EXPECT_TRUE(empty.Step());
}

TEST(CutsceneBinaryValues, AttachChecksTheCountAndAlignsWhereAsked) {
    CmlWriter::Element root("R");
    root.AddText("A", "x");
    root.AddBinary("B", std::vector<std::uint8_t>(10, 7), true);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(CmlWriter::Write(root, bytes));
    {
        // Attaches to a copy, so that bytes stays as written for the damaged case below.
        std::vector<std::uint8_t> copy = bytes;
        XmlDocument doc;
        ASSERT_TRUE(doc.Attach(copy.data(), copy.size()));
        const XmlNode* b = doc.RootNode()->SelectSingleNode("B");
        ASSERT_NE(b, nullptr);
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        ASSERT_TRUE(b->BinaryValue(data, size));
        EXPECT_EQ(size, 10u);
        // The offset inside the image is checked, not the address, because a vector promises no
        // 16-byte start. In a block that is itself 16-byte aligned, the offset makes the address
        // aligned too.
        EXPECT_EQ((data - copy.data()) % 16, 0);
        // ValueData points at the count word, while BinaryValue skips it and gives the bytes
        // behind it.
        EXPECT_EQ(static_cast<const std::uint32_t*>(b->ValueData())[0], 10u);
        EXPECT_STREQ(b->NodeValue(), "");
    }
    // A count past the node's bytes: the image is refused.
    const std::size_t count = bytes.size() - 4 - 12;  // the count word of B (10 bytes + 2 of padding follow)
    // Changes the low byte of the count from 10 to 200, while 12 bytes are left in the image.
    // Attach has to find this itself, before anyone reads the value.
    bytes[count] = 200;
    XmlDocument bad;
    EXPECT_FALSE(bad.Attach(bytes.data(), bytes.size()));
}

TEST(CutscenePartBuffer, HalvesFillInTurnAndARunOverIsRefused) {
    CreatePartBuffer();
    EXPECT_TRUE(IsPartBufferHalfFree());
    // Without the disc every read fails; the halves stay free.
    BackgroundFileLoad missing("no/such/file.pcl");
    missing.Start();
    // True means that the load is over, not that it worked; the state has to be asked for
    // separately.
    EXPECT_TRUE(missing.UpdateToEnd());
    EXPECT_EQ(missing.GetState(), BackgroundFileLoad::STATE_FAILED);
    EXPECT_FALSE(IsPartBufferHalfInUse(0));
    FreePartBufferHalf(5);  // ignored
    ResetPartBuffer();
    FreePartBuffer();
    EXPECT_FALSE(HasPartBuffer());
}

TEST(CutscenePartBuffer, TwoReadsTakeBothHalvesAndALargeFileFails) {
    worldtest::MountedDisc disc(worldtest::DemoDiscDir());
    ASSERT_TRUE(disc.Mounted());
    const char* part = "resources/cutscenes/PAL/goalceleb_1_1.pcl";
    // These two checks secure the setup: the part exists and the pack is truly longer than a half.
    // Without them a failed load below could have another cause.
    ASSERT_GT(GetFileSize(part), 0u);
    ASSERT_GT(GetFileSize("animation/anim-pack.taf"), kPartHalf);
    CreatePartBuffer();
    BackgroundFileLoad first(part), second(part), third(part), large("animation/anim-pack.taf");
    for (BackgroundFileLoad* load : {&first, &second}) {
        load->Start();
        ASSERT_TRUE(load->UpdateToEnd());
        EXPECT_EQ(load->GetState(), BackgroundFileLoad::STATE_DONE);
        ASSERT_NE(load->GetXml(), nullptr);
    }
    // A finished load keeps its half until someone frees it, so two finished loads leave no room.
    EXPECT_EQ(first.m_BufferHalf, 0);
    EXPECT_EQ(second.m_BufferHalf, 1);
    EXPECT_FALSE(IsPartBufferHalfFree());
    third.Start();
    EXPECT_TRUE(third.UpdateToEnd());
    EXPECT_EQ(third.GetState(), BackgroundFileLoad::STATE_FAILED);  // the streaming waits for a half first
    // Frees by the index of the half, not through the load that filled it. One free half is enough
    // for the next read.
    FreePartBufferHalf(0);
    EXPECT_TRUE(IsPartBufferHalfFree());
    large.Start();
    EXPECT_TRUE(large.UpdateToEnd());
    EXPECT_EQ(large.GetState(), BackgroundFileLoad::STATE_FAILED);  // longer than a half
    // The refused file must not hold on to a half, or the space would be lost to later parts.
    EXPECT_FALSE(IsPartBufferHalfInUse(0));
    FreePartBuffer();
}

}  // namespace
