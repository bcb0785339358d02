// The stands' figures: the animation graph and its choices, the figures'
// loops and blends, the requests carried out figure by figure, and the
// crowd's sums (fill, texture sets, bands, the figures a band shows, the
// ethnic mix) and its sections.
#include "foundation/XmlDocument.h"
#include "render/PresentationRandom.h"
#include "stadium/crowd/CameraFlashes.h"
#include "stadium/crowd/Crowd.h"
#include "stadium/crowd/CrowdAnimation.h"
#include "stadium/crowd/CrowdDrawing.h"
#include "stadium/crowd/CrowdSections.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct CrowdXml {
    explicit CrowdXml(const std::string& xml) : bytes(testsupport::CompileXml(xml)) {
        words.resize((bytes.size() + 7) / 8);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        document.Attach(words.data(), bytes.size());
    }
    const XmlNode* Root() const { return document.RootNode(); }
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint64_t> words;
    XmlDocument document;
};

const CrowdClip kSit{&kSit, 1000.0f, true};
const CrowdClip kJump{&kJump, 800.0f, false};

const CrowdClip* FixtureClips(const char* name, void*) {
    if (std::strcmp(name, "sit") == 0) return &kSit;
    if (std::strcmp(name, "jump") == 0) return &kJump;
    return nullptr;
}

// Six groups: general 1, 2 (level 1, happy 1 and 2), 3 (level 2), a child
// whose id lies outside the file (its group 6 stays unnamed), celebration
// 4 (level 1) and 5 (level 2).
const char* const kGraph = R"(<AI>
  <GENERAL>
    <EXCITE_LEVEL>
      <A ID="1" HAPPY="1"><ANIM NAME="sit" FREQUENCY="5" MIRROR="1" LOOP="2"><LINKED_GROUP ID="ALL"/></ANIM></A>
      <B ID="2" HAPPY="2"><ANIM NAME="sit" FREQUENCY="5" MIRROR="0"><LINKED_GROUP ID="3"/><LINKED_GROUP ID="7"/></ANIM></B>
    </EXCITE_LEVEL>
    <EXCITE_LEVEL>
      <C ID="3"><ANIM NAME="missing" FREQUENCY="5" MIRROR="0"><LINKED_GROUP ID="4"/></ANIM></C>
      <D ID="9"><ANIM NAME="sit"/></D>
    </EXCITE_LEVEL>
  </GENERAL>
  <CELEBRATION>
    <EXCITE_LEVEL><E ID="4"><ANIM NAME="jump"><LINKED_GROUP ID="1"/></ANIM></E></EXCITE_LEVEL>
    <EXCITE_LEVEL><F ID="5"><ANIM NAME="jump"><LINKED_GROUP ID="1"/></ANIM></F></EXCITE_LEVEL>
  </CELEBRATION>
</AI>)";

CrowdAnimationGraph LoadFixtureGraph(const CrowdXml& xml) {
    CrowdAnimationGraph g;
    g.Load(xml.Root(), &FixtureClips, nullptr);
    return g;
}

TEST(CrowdGraph, LoadsGroupsLevelsAndRedistributedLinks) {
    const CrowdXml xml(kGraph);
    const CrowdAnimationGraph g = LoadFixtureGraph(xml);
    ASSERT_EQ(g.groupCount, 6);
    EXPECT_EQ(g.exciteLevelCount[0], 2);
    EXPECT_EQ(g.exciteLevelCount[1], 2);
    EXPECT_EQ(g.maxHappy[0], 2);
    struct Row {
        int group, category, level, happy, entries;
    } rows[] = {{0, 0, 1, 1, 1}, {1, 0, 1, 2, 1}, {2, 0, 2, -1, 1}, {3, 1, 1, -1, 1}, {4, 1, 2, -1, 1},
                {5, 0, -1, -1, 0}};  // the id outside the file names no group
    for (const Row& r : rows) {
        SCOPED_TRACE(r.group);
        const CrowdAnimationGroup& group = g.groups[r.group];
        EXPECT_EQ(group.category, r.category);
        EXPECT_EQ(group.exciteLevel, r.level);
        EXPECT_EQ(group.happy, r.happy);
        EXPECT_EQ(int(group.animations.size()), r.entries);
    }
    const CrowdAnimationEntry& first = g.groups[0].animations[0];
    EXPECT_EQ(first.clip, &kSit);
    EXPECT_EQ(first.loop, 2);
    EXPECT_EQ(first.mirror, 1);
    // "ALL": every other group, each in its category's list; a general
    // group's animation may also stay in its own group.
    EXPECT_EQ(first.links[0], (std::vector<std::uint8_t>{1, 2, 5, 0}));
    EXPECT_EQ(first.links[1], (std::vector<std::uint8_t>{3, 4}));
    // An id beyond the groups is dropped.
    EXPECT_EQ(g.groups[1].animations[0].links[0], (std::vector<std::uint8_t>{2, 1}));
    EXPECT_EQ(g.groups[2].animations[0].clip, nullptr);  // the pack lacks it
    EXPECT_EQ(g.groups[2].animations[0].links[1], (std::vector<std::uint8_t>{3}));
}

TEST(CrowdGraph, FiltersByExcitementThenHappiness) {
    const CrowdXml xml(kGraph);
    const CrowdAnimationGraph g = LoadFixtureGraph(xml);
    CrowdFigurePlay fresh;  // no group: the general groups
    CrowdFigurePlay inFirst;
    inFirst.group = 0;
    inFirst.entry = &g.groups[0].animations[0];
    struct Case {
        const CrowdFigurePlay* figure;
        int kind, excite, happy;
        std::vector<std::uint8_t> groups;
    } cases[] = {
        {&fresh, 0, 1, -1, {0, 1, 5}},  // the unnamed group always passes
        {&fresh, 0, 1, 2, {1, 5}},
        {&fresh, 0, 2, -1, {2, 5}},
        {&fresh, 0, 9, 1, {2, 5}},
        {&fresh, 3, 1, -1, {0, 1, 5}},  // no group yet: only general groups
        {&inFirst, 1, 2, -1, {4}},
        {&inFirst, 1, 1, -1, {3}},
        {&inFirst, 3, 1, -1, {}},  // no link of that kind: no change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " excite " << c.excite << " happy " << c.happy);
        EXPECT_EQ(CrowdCandidateGroups(g, *c.figure, c.kind, c.excite, c.happy), c.groups);
    }
}

TEST(CrowdGraph, MoodLevelsNeedMoreForLaterFigures) {
    CrowdAnimationGraph g;
    g.exciteLevelCount[0] = 4;
    g.maxHappy[0] = 2;
    struct Case {
        float excitement, happiness;
        int index, excite, happy;
    } cases[] = {{40, 50, 0, 4, 2}, {40, 50, 7, 3, 2}, {0, 0, 0, 1, 1}, {10, 26, 7, 1, 2}};
    for (const Case& c : cases) {
        const CrowdMood m = CrowdMoodLevels(g, c.excitement, c.happiness, c.index);
        EXPECT_EQ(m.exciteLevel, c.excite) << c.index;
        EXPECT_EQ(m.happyLevel, c.happy) << c.index;
    }
    CrowdAnimationGraph empty;  // no levels: counted as one
    EXPECT_EQ(CrowdMoodLevels(empty, 40, 0, 0).exciteLevel, 1);
}

TEST(CrowdGraph, StartsBlendsLoopsAndEnds) {
    const CrowdXml xml(kGraph);
    const CrowdAnimationGraph g = LoadFixtureGraph(xml);
    PresentationRandom::SetSeed(7);
    CrowdFigurePlay f;
    f.group = 0;
    f.entry = &g.groups[0].animations[0];
    f.clip = &kSit;
    // Celebration level 2: group 5's jump, blended from the sit.
    ASSERT_TRUE(ChooseCrowdAnimation(g, f, 1, 2, -1));
    EXPECT_EQ(f.group, 4);
    EXPECT_EQ(f.kind, 1);
    EXPECT_EQ(f.clip, &kJump);
    EXPECT_EQ(f.previous, &kSit);
    EXPECT_EQ(f.loopTarget, -1);  // a clip that does not loop
    // While the blend runs nothing new starts, and the figure waits.
    EXPECT_FALSE(ChooseCrowdAnimation(g, f, 0, 1, -1));
    EXPECT_FALSE(CrowdFigureWantsNext(f));
    int steps = 0;
    while (f.previous != nullptr && steps < 100) {
        ASSERT_TRUE(AdvanceCrowdFigure(f));
        ++steps;
    }
    EXPECT_NEAR(steps, 15, 1);  // 0.3 s at 0.02 s a step
    // Under 300 ms of the jump left: time for the next.
    f.timeMs = 400.0f;
    EXPECT_FALSE(CrowdFigureWantsNext(f));
    f.timeMs = 550.0f;
    EXPECT_TRUE(CrowdFigureWantsNext(f));
    while (AdvanceCrowdFigure(f)) {
    }
    EXPECT_EQ(f.clip, nullptr);  // played out: nothing left

    // A looping clip asks for the next once its loops are done.
    CrowdFigurePlay s;
    s.clip = &kSit;
    s.loopTarget = 2;
    int loops = 0;
    for (int i = 0; i < 200 && !CrowdFigureWantsNext(s); ++i) {
        const bool before = s.wrapped;
        AdvanceCrowdFigure(s);
        loops += s.wrapped && !before ? 1 : 0;
    }
    EXPECT_EQ(loops, 3);
    EXPECT_EQ(s.loopCount, 3);

    // An entry of a clip the pack lacks changes the group, starts nothing.
    CrowdFigurePlay m;
    m.group = 1;
    m.entry = &g.groups[1].animations[0];
    EXPECT_FALSE(ChooseCrowdAnimation(g, m, 0, 2, -1));
    EXPECT_EQ(m.group, 2);
    EXPECT_EQ(m.clip, nullptr);
}

// Steps a request until it ends; the steps that moved it on.
int StepsToEnd(CrowdAnimationRequest& r) {
    int steps = 0;
    for (int i = 0; i < 10000 && r.active; ++i) {
        const int before = r.groupsDone;
        Crowd::AdvanceRequest(r);
        steps += r.groupsDone != before ? 1 : 0;
    }
    return steps;
}

TEST(CrowdRequests, CarriedOutFigureByFigure) {
    const CrowdXml xml(kGraph);
    const int races[Crowd::kFigures] = {0, 1, 2, 3, 4, 5, 6, 7};
    Crowd::Create(50, 50, 50);
    Crowd::LoadAnimations(xml.Root(), &FixtureClips, nullptr, races, races);
    PresentationRandom::SetSeed(3);
    struct Case {
        int kind, groups, steps;
    } cases[] = {{1, 8, 8}, {3, 20, 8}, {3, 0, 1}, {5, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " groups " << c.groups);
        switch (c.kind) {
        case 1: Crowd::RequestCelebration(0, 2); break;
        case 3: Crowd::RequestSuddenAnger(0, c.groups); break;
        default: Crowd::RequestLightClapping(0, c.groups); break;
        }
        CrowdAnimationRequest r = Crowd::GetRequest(0);
        EXPECT_LE(r.groupsWanted, Crowd::kFigures);
        EXPECT_EQ(StepsToEnd(r), c.steps);
        EXPECT_EQ(r.kind, -1);
    }
    // The figures of side 0 took groups; side 1's were never asked.
    int chosen = 0;
    for (int i = 0; i < Crowd::kFigures; ++i) chosen += Crowd::Figure(0, i).group != 255 ? 1 : 0;
    EXPECT_GT(chosen, 0);
    EXPECT_EQ(Crowd::Figure(1, 0).group, 255);
    EXPECT_EQ(Crowd::FigureRace(1, 6), 6);
    EXPECT_FLOAT_EQ(Crowd::EthnicMix(0, 3), 12.5f);
    Crowd::Destroy();
    EXPECT_FALSE(Crowd::Exists());
}

// ---- sums ----------------------------------------------------------------------

TEST(CrowdSums, FillFromAttendanceAndRatings) {
    struct Case {
        int attendance, home, away, fillHome, fillAway;
    } cases[] = {{100, 0, 0, 100, 100}, {0, 50, 100, 30, 40}, {50, 80, 0, 62, 30}, {80, 20, 100, 66, 84},
                 {65, 100, 0, 79, 39}};
    for (const Case& c : cases) {
        const CrowdSums::Fill f = CrowdSums::ComputeFill(c.attendance, c.home, c.away);
        EXPECT_EQ(f.home, c.fillHome) << c.attendance;
        EXPECT_EQ(f.away, c.fillAway) << c.attendance;
    }
    Crowd::Create(0, 0, 0);
    EXPECT_EQ(Crowd::Attendance(), 0);
    Crowd::Create(250, 0, 0);  // above 100: a draw of 1-100
    EXPECT_GE(Crowd::Attendance(), 1);
    EXPECT_LE(Crowd::Attendance(), 100);
    Crowd::Destroy();
}

TEST(CrowdSums, TextureSetsBandsAndFiguresShown) {
    struct SetCase {
        const char* type;
        int attendance, set;
    } sets[] = {{"home", 99, 0}, {"away", 10, 1}, {"neutral", 89, 0}, {"neutral", 90, 1}, {"stand", 95, 0}};
    for (const SetCase& c : sets)
        EXPECT_EQ(CrowdSums::TextureSet(CrowdSums::SectionType(c.type), c.attendance), c.set) << c.type;
    EXPECT_STREQ(CrowdSums::TargetTextureName(0), "_crowdh1.pim");
    EXPECT_STREQ(CrowdSums::TargetTextureName(1), "_crowda1.pim");

    struct BandCase {
        int rows, targets, fill, popularity;
        std::vector<int> starts;
    } bands[] = {
        {10, 2, 100, 0, {0, 10, 10}},   // popularity 0: band 0 takes every row
        {10, 2, 100, 100, {0, 0, 10}},  // full: the fullest picture for all
        {10, 3, 50, 80, {0, 4, 9, 10}},
        {1, 3, 50, 80, {0, 0, 0, 1}},  // a band needs two rows
        {0, 2, 60, 50, {0, 0, 0}},
    };
    for (const BandCase& c : bands)
        EXPECT_EQ(CrowdSums::BandStarts(c.rows, c.targets, c.fill, c.popularity), c.starts) << c.rows;

    struct ShownCase {
        int fill, targets, band, figures;
    } shown[] = {{50, 3, 0, 4}, {50, 3, 1, 6}, {50, 3, 2, 8}, {30, 2, 0, 2}, {100, 4, 0, 8}, {40, 1, 0, 8}};
    for (const ShownCase& c : shown)
        EXPECT_EQ(CrowdSums::FiguresThroughBand(c.fill, c.targets, c.band), c.figures)
            << c.fill << " " << c.targets << " " << c.band;
}

TEST(CrowdSums, EthnicMixByCountry) {
    const CrowdXml xml(R"(<E>
  <COUNTRY NAME="Here"><WHITE NUM="3"/><ASIAN NUM="2"/><RANDOM_GROUP NUM="2"><BLACK/><BLACK/></RANDOM_GROUP><NOBODY NUM="5"/></COUNTRY>
  <COUNTRY NAME="Many"><MED NUM="6"/><JAPANESE NUM="6"/></COUNTRY>
</E>)");
    int counts[9] = {};
    ASSERT_TRUE(CrowdSums::EthnicityCounts(xml.Root(), "Here", counts));
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(counts[2], 2);
    EXPECT_EQ(counts[7], 2);
    CrowdSums::TopUpCounts(counts);
    EXPECT_EQ(counts[0], 4);  // one short of eight: made up with race 0
    ASSERT_TRUE(CrowdSums::EthnicityCounts(xml.Root(), "Many", counts));
    CrowdSums::TopUpCounts(counts);
    EXPECT_EQ(counts[1], 6);
    EXPECT_EQ(counts[6], 2);  // never beyond eight
    EXPECT_FALSE(CrowdSums::EthnicityCounts(xml.Root(), "Elsewhere", counts));
    EXPECT_EQ(CrowdSums::RaceCode("SAMERICAN"), 8);
    EXPECT_EQ(CrowdSums::RaceCode("white"), -1);
}

TEST(CrowdSections, RowsSortedBoundedAndAsked) {
    const CrowdXml xml(R"(<CROWD_SECTION type="away" popularity="80">
  <CROWD_ROW><VERTEX><POS x="100" y="50" z="0"/><RGB r="1" g="0.5" b="-2" r2="0" g2="0" b2="1"/></VERTEX>
             <VERTEX><POS x="100" y="50" z="200"/><RGB r="1" g="0.5" b="0"/></VERTEX></CROWD_ROW>
  <CROWD_ROW><VERTEX><POS x="300" y="90" z="0"/><RGB r="1" g="1" b="1"/></VERTEX></CROWD_ROW>
  <CROWD_ROW><VERTEX><POS x="200" y="70" z="0"/><RGB r="1" g="1" b="1"/></VERTEX>
             <VERTEX><POS x="200" y="70" z="200"/><RGB r="1" g="1" b="1"/></VERTEX></CROWD_ROW>
</CROWD_SECTION>)");
    CrowdSections::Release();
    const CrowdSection s = CrowdSections::Read(xml.Root(), 2, 100);
    EXPECT_EQ(s.type, 1);
    EXPECT_EQ(s.popularity, 80);
    EXPECT_TRUE(s.twoColours);
    ASSERT_EQ(s.rows.size(), 2u);  // the row with one end is skipped
    EXPECT_FLOAT_EQ(s.rows[0].p0.x, 200.0f);  // furthest first
    EXPECT_EQ(s.rows[1].c0[2], 0);             // negative counts as 0
    EXPECT_EQ(s.rows[1].c0[1], 127);
    EXPECT_FLOAT_EQ(s.lo.y, 40.0f);
    EXPECT_FLOAT_EQ(s.hi.y, 80.0f);

    CrowdSections::Add(s);
    struct Ask {
        Vec4 p;
        int awayFill, answer;
    } asks[] = {{{150, 60, 100, 1}, 40, 1}, {{150, 60, 100, 1}, 39, 0}, {{150, 90, 100, 1}, 100, 0},
                {{50, 60, 100, 1}, 100, 0}};
    for (const Ask& a : asks) EXPECT_EQ(CrowdSections::IsCrowdAtPosition(a.p, 100, a.awayFill, 50), a.answer);
    CrowdSections::ReleaseBounds();
    EXPECT_EQ(CrowdSections::IsCrowdAtPosition(asks[0].p, 100, 100, 50), 0);

    for (int i = 0; i < 150; ++i) CrowdSections::AddFlashPoint({0, 0, 0, 1}, {10, 0, 0, 1}, 5.0f);
    EXPECT_EQ(CrowdSections::FlashPointCount(), CrowdSections::kMaxFlashPoints);
    Vec4 p{};
    ASSERT_TRUE(CrowdSections::RandomFlashPoint(p));
    EXPECT_FLOAT_EQ(p.y, 5.0f);
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LE(p.x, 10.0f);
    CrowdSections::Release();
    EXPECT_FALSE(CrowdSections::RandomFlashPoint(p));
}

// Each row shows a whole number of its picture's eighths from a random
// one (a row under half an eighth shows none), lies in its band's buffer,
// and marks its second end in the blue's lowest bit (the first end's two
// vertices close no triangle with the row before).
TEST(CrowdSections, RowsShowWholeEighthsOfTheirBandsPicture) {
    const float eighth = CrowdTargets::kWorldWidth / 8.0f;
    struct RowCase {
        float length;
        int band, eighths;
    } cases[] = {{0.4f * eighth, 0, 0}, {1.6f * eighth, 0, 2}, {3.2f * eighth, 1, 3}, {1.4f * eighth, 1, 1}};
    CrowdSection section;
    for (const RowCase& c : cases) {
        CrowdRow r;
        r.p0 = Vec4{0, 100, 0, 1};
        r.p1 = Vec4{c.length, 100, 0, 1};
        r.c0[2] = r.c1[2] = 200;
        r.band = c.band;
        section.rows.push_back(r);
    }
    PresentationRandom::SetSeed(5);
    CrowdSectionNode node(section);
    ASSERT_EQ(node.m_Bands.size(), 2u);
    std::size_t next = 0;
    for (std::size_t b = 0; b < node.m_Bands.size(); ++b) {
        CrowdSectionNode::Band& band = node.m_Bands[b];
        ASSERT_EQ(band.rows, 2) << b;
        DynamicMeshWriter st(DynamicMeshWriter::kTexCoords, 0, band.buffer.get());
        DynamicMeshWriter colour(DynamicMeshWriter::kColours, 0, band.buffer.get());
        for (int r = 0; r < band.rows; ++r, ++next) {
            // Foot and head of the first end, then of the second.
            std::int16_t u[4], v[4];
            std::uint8_t blue[4];
            for (int e = 0; e < 4; ++e) {
                std::memcpy(&u[e], st.Cursor(), 2);
                std::memcpy(&v[e], st.Cursor() + 2, 2);
                blue[e] = colour.Cursor()[2];
                st.NextVertex();
                colour.NextVertex();
            }
            EXPECT_EQ(u[0] % 512, 0) << next;
            EXPECT_LT(u[0], 4096) << next;
            EXPECT_EQ(u[1], u[0]) << next;
            EXPECT_EQ(u[2] - u[0], cases[next].eighths * 512) << next;
            EXPECT_EQ(u[3], u[2]) << next;
            EXPECT_EQ(v[0], 4096);
            EXPECT_EQ(v[1], 0);
            for (int e = 0; e < 4; ++e) EXPECT_EQ(blue[e] & 1, e < 2 ? 0 : 1) << next << " " << e;
        }
    }
}

// ---- camera flashes --------------------------------------------------------------

float s_FlashSpeed = 1.0f;
float FlashTestSpeed() { return s_FlashSpeed; }

TEST(CameraFlashes, RampUpTwinkleCountDownAndRampDown) {
    CrowdSections::Release();
    EXPECT_EQ(MakeCameraFlashes(), nullptr);  // no points: no node
    CameraFlashes::Start(800, 1.0f);            // and nothing to start
    std::vector<Vec4> points(101, Vec4{1, 2, 3, 0});
    PresentationRandom::SetSeed(11);
    CameraFlashes flashes(points.data(), int(points.size()));
    ASSERT_EQ(CameraFlashes::Current(), &flashes);
    CameraFlashes::SetPlaybackSpeedHook(&FlashTestSpeed);

    CameraFlashes::Begin(0.5f);
    EXPECT_EQ(flashes.m_LitCount, 50);
    CameraFlashes::Start(6, 1.0f);
    EXPECT_EQ(flashes.m_LitCount, 101);
    EXPECT_EQ(flashes.LitNow(), 0);  // every point starts dark
    for (int frame = 0; frame < 6; ++frame) {
        flashes.Step();
        EXPECT_LE(flashes.LitNow(), 2 * frame + 1) << frame;  // two more a frame at most
    }
    EXPECT_EQ(flashes.m_Countdown, -1);  // counted down: ramping down
    EXPECT_TRUE(flashes.m_RampingDown);
    for (int frame = 0; frame < 200 && flashes.m_Active; ++frame) flashes.Step();
    EXPECT_FALSE(flashes.m_Active);
    EXPECT_EQ(flashes.LitNow(), 0);

    // Paused: nothing fades and no flash ends; a countdown of 0 never stops.
    CameraFlashes::Start(0, 1.0f);
    for (int frame = 0; frame < 300; ++frame) flashes.Step();
    const int lit = flashes.LitNow();
    EXPECT_GT(lit, 0);
    std::vector<float> fades;
    for (const Vec4& p : flashes.m_Points) fades.push_back(p.w);
    s_FlashSpeed = 0.0f;
    for (int frame = 0; frame < 50; ++frame) flashes.Step();
    for (std::size_t i = 0; i < fades.size(); ++i) EXPECT_FLOAT_EQ(flashes.m_Points[i].w, fades[i]) << i;
    EXPECT_TRUE(flashes.m_Active);
    s_FlashSpeed = 1.0f;
    CameraFlashes::SetPlaybackSpeedHook(nullptr);
}

}  // namespace
