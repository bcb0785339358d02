// The motion database built from small packs: element moves, dynamic moves
// and composites, clip timing from events, parameter vectors, trajectory
// entries, links, the arena and hostile group packs.
#include "GroupPackBuilder.h"
#include "anim/ActionDesc.h"
#include "anim/ChunkRecord.h"
#include "anim/IAL0_Card.h"
#include "anim/MotionDatabase.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

using cliptest::Bytes;
using packtest::ClipGroup;
using packtest::Float;
using cliptest::Value;
namespace GP = DataFormat::GroupPack;

// Id of an event list that may be empty. Its presence lets a clip hold events of kind 0; without
// it such a clip is refused, as the "kindzero" case shows.
constexpr std::uint32_t kAllowKindZero = DataFormat::AnimPack::kKindZeroEventsId;

// A clip of n frames lasts (n - 1) / rate seconds, so 101 frames at 50 give 2.0 s. The foot plant
// list is added just when there are events, and `kindZero` adds an empty list that allows kind 0.
cliptest::Clip Clip(std::uint32_t frames, std::vector<cliptest::Event> events = {}, bool kindZero = true,
                    float rate = 50.0f)
{
    cliptest::Clip c;
    c.frames = frames;
    c.rate = rate;
    if (!events.empty()) c.events.push_back({DataFormat::AnimPack::kFootPlantEventId, events});
    if (kindZero) c.events.push_back({kAllowKindZero, {}});
    return c;
}

// Parameter entries hold raw 32-bit words, so a float is read by reinterpreting its bits; a
// numeric cast would turn the bit pattern into a huge number.
float F(std::uint32_t w) { return std::bit_cast<float>(w); }

// The value types of the parameter records the fixtures use.
const std::map<std::uint32_t, std::uint32_t> kTypes = {
    {680, GP::kTypeFloat}, {679, GP::kTypeFloat}, {705, GP::kTypeFloat}, {706, GP::kTypeFloat},
    {707, GP::kTypeFloat}, {689, GP::kTypeFloat}, {690, GP::kTypeFloat}, {691, GP::kTypeFloat},
    {759, GP::kTypeFloat}, {758, GP::kTypeFloat}, {754, GP::kTypeFloat}, {755, GP::kTypeFloat},
    {717, GP::kTypeInt}};

// Keeps the pack bytes next to the blocks attached to them. The byte vectors are declared first,
// so they are destroyed after the blocks and the database.
struct Packs {
    cliptest::Bytes anim, group;
    ChunkBlock animBlock, groupBlock;
    MotionDatabase db;

    Packs(const std::vector<std::pair<std::string, cliptest::Clip>>& clips,
          const std::vector<std::pair<std::string, std::vector<ClipGroup>>>& actions)
        : anim(packtest::AnimationPack(clips)), group(packtest::GroupPack(actions, kTypes))
    {
        // Attached in the body, once both byte vectors are final; resizing a vector later could
        // move its storage away from the address handed over here.
        animBlock.Attach(anim.data(), static_cast<std::uint32_t>(anim.size()));
        groupBlock.Attach(group.data(), static_cast<std::uint32_t>(group.size()));
    }
    // Kept apart from the constructor so that a test can assert the result. The database has no
    // content to look up before this call.
    bool Build() { return db.Build(animBlock, groupBlock); }
    // The cast is unchecked, so ask just for actions whose clips are plain MotionClips; dynamic
    // moves and composites need casts to their own types. A null from FindClip stays null and has
    // to be tested by the caller.
    const MotionClip* Single(int action, int clip) const
    {
        return static_cast<const MotionClip*>(db.FindClip(action, clip));
    }
};

// The speed travels as parameter 618. Dynamic moves refer to an element by `name`, not by its
// animation, which is how "jog" and "jog2" can share one animation.
ClipGroup Element(const std::string& name, const std::string& anim, float speed)
{
    return ClipGroup{name, {anim}, {Float(618, speed)}, {}, {}};
}

// At 50 frames a second these last 1.0, 0.5, 0.4 and 2.0 s, the lengths behind the distances and
// exit times expected below.
const std::vector<std::pair<std::string, cliptest::Clip>> kGaits = {
    {"walk", Clip(51)}, {"jog", Clip(26)}, {"sprint", Clip(21)}, {"stand", Clip(101)}};

TEST(MotionDatabaseTest, ActionRowsAndLookups)
{
    // Action names are matched with their case, unlike animation names.
    EXPECT_EQ(ActionTable::FindByName("ACTION_SPECIAL_STUMBLE")->index, 139);
    EXPECT_EQ(ActionTable::FindByName("action_special_stumble"), nullptr);

    // A short action list, a name no row has and a row listed twice.
    Packs p(kGaits, {{"ACTION_STAND", {ClipGroup{"Stand_A", {"STAND"}, {}, {Value(717, 0xffffffffu)}, {}}}},
                     {"ACTION_NO_SUCH_ROW", {ClipGroup{"x", {"stand"}}}},
                     {"ACTION_STAND", {ClipGroup{"b", {"stand"}}, ClipGroup{"c", {"stand"}}}}});
    // Neither the unknown action nor the repeated one makes the build fail.
    ASSERT_TRUE(p.Build());
    // The count covers the whole action table, whose highest index here is 139, and not the rows
    // in the pack.
    EXPECT_EQ(p.db.GetActionCount(), 140);
    // Of the two ACTION_STAND rows the first one counts: it has one clip, the later one two.
    EXPECT_EQ(p.db.GetClipCount(20), 1);
    EXPECT_EQ(p.db.GetClipCount(139), 0);
    EXPECT_EQ(p.db.FindEntry(139, 0), nullptr);
    EXPECT_EQ(p.db.FindEntry(20, 1), nullptr);
    const MotionClip* stand = p.Single(20, 0);
    ASSERT_NE(stand, nullptr);
    // Animations are found whatever the case.
    EXPECT_EQ(stand->animation, p.db.FindAnimation("stand"));
    EXPECT_FLOAT_EQ(stand->duration, 2.0f);
    // Record 717 comes back as parameter 32. It is an integer, so its word is compared as it
    // stands; read as a float it would be a NaN and compare unequal to itself.
    const MotionParamEntry* flags = p.db.FindEntry(20, 0)->params.Find(32);
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->value, 0xffffffffu);
    // A record with a single value fills the lower bound too.
    EXPECT_EQ(flags->minimum, 0xffffffffu);

    std::uint32_t code = 0;
    // The type comes from the group pack itself: the fixture's type table lists 717 but not 718.
    EXPECT_TRUE(MotionDatabase::FindPackValue(p.groupBlock, 717, &code));
    EXPECT_EQ(code, GP::kTypeInt);
    EXPECT_FALSE(MotionDatabase::FindPackValue(p.groupBlock, 718, &code));
}

TEST(MotionDatabaseTest, DynamicMovesAndComposites)
{
    const std::vector<Bytes> range = {Float(680, 0.0f), Float(679, 2.0f)};
    // The names form two levels: "fast" and "turning" list elements, while "two" lists the dynamic
    // moves "turning" and "straight". In the checks below action 3 holds the elements, 130 the
    // fast moves, 132 level one, and 133 and 134 the composites.
    Packs p(kGaits,
            {{"ACTION_ELEMENT_MOVE_DYN",
              {Element("jog", "jog", 4.5f), Element("walk", "walk", 1.5f), Element("sprint", "sprint", 7.5f),
               Element("jog2", "jog", 4.5f)}},
             {"ACTION_MOVE_DYN_NORMAL_FAST",
              {ClipGroup{"fast", {"SPRINT", "walk", "missing", "jog2", "jog"}, {}, range},
               ClipGroup{"straight", {"walk"}, {}, {Float(759, -1.5f), Float(758, 1.5f)}}}},
             {"ACTION_MOVE_DYN_LEVEL_ONE",
              {ClipGroup{"turning", {"jog"}, {}, {Float(759, 1.5f), Float(758, 3.1405f)}},
               ClipGroup{"empty", {"missing"}, {}, range}}},
             {"ACTION_MOVE_DYN_LEVEL_TWO_FAST", {ClipGroup{"two", {"turning", "straight"}}}},
             {"ACTION_MOVE_DYN_LEVEL_TWO_SLOW", {ClipGroup{"broken", {"turning", "nowhere"}}}}});
    ASSERT_TRUE(p.Build());

    // Speed records follow the order of the elements in the pack, so 0 is the jog and 1 the walk.
    const MotionDatabase::SpeedRecord* speeds = p.db.GetSpeedRecords(3);
    ASSERT_NE(speeds, nullptr);
    EXPECT_FLOAT_EQ(speeds[0].speed, 4.5f);
    // The distance is one cycle's travel, speed times duration: 4.5 m/s for 0.5 s gives 2.25 m.
    EXPECT_FLOAT_EQ(speeds[0].distance, 4.5f * 0.5f);
    // Element clips that play once are switched to looping.
    EXPECT_FALSE(speeds[1].clip->playsOnce);

    // The missing part is left out; the rest rise by speed, the two jogs of
    // equal speed in pack order.
    const auto* fast = static_cast<const SpeedTableClip*>(p.db.FindClip(130, 0));
    ASSERT_NE(fast, nullptr);
    // Five names less "missing" leave four. "SPRINT" still finds the element "sprint", so part
    // names ignore case.
    ASSERT_EQ(fast->count, 4);
    EXPECT_STREQ(fast->elements[0].clip->name, "walk");
    // Equal speeds keep the order of this move's own part list, where "jog2" precedes "jog"; the
    // element action lists them the other way round.
    EXPECT_STREQ(fast->elements[1].clip->name, "jog2");
    EXPECT_STREQ(fast->elements[2].clip->name, "jog");
    EXPECT_STREQ(fast->elements[3].clip->name, "sprint");
    EXPECT_FLOAT_EQ(fast->elements[3].speed, 7.5f);
    // The limits span the action's clips: "fast" reaches from the walk's 1.5 to the sprint's 7.5,
    // and "straight" adds another 1.5.
    EXPECT_FLOAT_EQ(p.db.GetLowest(130), 1.5f);
    EXPECT_FLOAT_EQ(p.db.GetHighest(130), 7.5f);
    // A dynamic move left without elements is disabled.
    ASSERT_NE(p.db.FindEntry(132, 1), nullptr);
    // The entry stays in place with no clip, so the indices of its neighbours do not shift.
    // Callers have to test the clip as well as the entry.
    EXPECT_EQ(p.db.FindClip(132, 1), nullptr);

    // The composite orders its parts by their turn: the straight run first.
    const auto* two = static_cast<const CompositeClip*>(p.db.FindClip(133, 0));
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->count, 2);
    // "two" names "turning" first, yet "straight" leads: its range of -1.5 to 1.5 lies around
    // zero, while that of "turning" starts at 1.5. A part is stored as action and index, here 130
    // and 1.
    EXPECT_EQ(two->parts[0].action, 130);
    EXPECT_EQ(two->parts[0].index, 1);
    EXPECT_EQ(two->parts[1].action, 132);
    // The composite takes its limits from its parts: the walk in "straight" gives 1.5 and the jog
    // in "turning" 4.5.
    EXPECT_FLOAT_EQ(p.db.GetLowest(133), 1.5f);
    EXPECT_FLOAT_EQ(p.db.GetHighest(133), 4.5f);
    // A composite with a missing part is disabled.
    EXPECT_EQ(p.db.FindClip(134, 0), nullptr);
    // -1 is the answer for an action whose one clip is disabled, and no real speed can be mistaken
    // for it.
    EXPECT_FLOAT_EQ(p.db.GetLowest(134), -1.0f);
}

TEST(MotionDatabaseTest, ExitTimesAndInvalidClips)
{
    // A 2.0 s clip (101 frames at 50 per second); an event at frame f lies
    // at f / 50 + 0.04 s.
    struct Case {
        const char* name;
        cliptest::Clip clip;
        bool valid;
        // Compared just for valid clips; the refused ones carry 0 as a filler.
        float exit;
    };
    // Frames 68, 73 and 78 lie at 1.4, 1.5 and 1.6 s. The first leaves the exit where a clip
    // without events has it, the second becomes the exit, and the third lets the clip run its full
    // 2.0 s. A zero rate or a single frame gives no usable length, so those clips are refused.
    const Case cases[] = {
        {"plain", Clip(101), true, 1.8833333f},
        {"at1_4", Clip(101, {{68, 0}}), true, 1.8833333f},
        {"at1_5", Clip(101, {{73, 1}}), true, 1.5f},
        {"at1_6", Clip(101, {{78, 1}}), true, 2.0f},
        {"kindzero", Clip(101, {{10, 0}}, false), false, 0.0f},
        {"kindsix", Clip(101, {{10, 6}}), false, 0.0f},
        {"norate", Clip(101, {}, true, 0.0f), false, 0.0f},
        {"oneframe", Clip(1), false, 0.0f},
    };
    std::vector<std::pair<std::string, cliptest::Clip>> clips;
    std::vector<ClipGroup> groups;
    // Clips and groups are filled in step, so clip i of the action belongs to case i and the group
    // without an animation lands one past the last case.
    for (const Case& c : cases) {
        clips.emplace_back(c.name, c.clip);
        groups.push_back(ClipGroup{std::string("c_") + c.name, {c.name}});
    }
    groups.push_back(ClipGroup{"no_animation", {"nothing"}});
    Packs p(clips, {{"ACTION_MOVE", groups}});
    ASSERT_TRUE(p.Build());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const MotionClip* clip = p.Single(0, static_cast<int>(i));
        ASSERT_EQ(clip != nullptr, cases[i].valid);
        if (clip != nullptr) {
            EXPECT_NEAR(clip->exitTime, cases[i].exit, 1e-5f);
        }
    }
    // A clip whose animation is missing keeps its entry, like a disabled dynamic move.
    EXPECT_NE(p.db.FindEntry(0, static_cast<int>(std::size(cases))), nullptr);
    EXPECT_EQ(p.db.FindClip(0, static_cast<int>(std::size(cases))), nullptr);
}

TEST(MotionDatabaseTest, ParameterVectorsAndTrajectoryEntries)
{
    const std::vector<Bytes> contact = {Float(625, 0.5f), Float(627, 0.25f), Float(628, 0.1f), Float(629, 0.9f),
                                        Float(630, 0.3f), Float(636, 1.2f),  Float(641, 1.0f), Float(642, 0.5f),
                                        Float(639, 0.8f)};
    // The index below relies on the order of `contact`, where 629 is the fourth record.
    std::vector<Bytes> lowContact = contact;
    lowContact[3] = Float(629, 0.17f);  // the contact height near 0.16 drops the ball flight
    Packs p(kGaits,
            {{"ACTION_MOVE",
              {ClipGroup{"kept", {"stand"}, {}, {Float(689, 3.0f), Float(691, -3.0f), Float(690, 3.1f)}},
               ClipGroup{"swapped", {"stand"}, {}, {Float(689, 3.0f), Float(691, -3.0f), Float(690, 0.0f)}},
               ClipGroup{"wrong_size", {"stand"}, {}, {cliptest::Record(690, false, 1, 2, {1, 2})}}}},
             {"ACTION_SHOT_VOLLEY",
              {ClipGroup{"ground", {"stand"}, {}, {Float(705, 1.0f), Float(707, 1.05f), Float(754, 3.0f),
                                                   Float(755, 4.0f)}},
               ClipGroup{"contact", {"stand"}, contact}, ClipGroup{"low", {"stand"}, lowContact}}}});
    ASSERT_TRUE(p.Build());

    // Records 689 and 691 are the bounds and 690 the value of parameter 18. From 3.0 up to -3.0
    // the range runs across pi; the value 3.1 lies in it, so the bounds stay in that order.
    const MotionParamEntry* kept = p.db.FindEntry(0, 0)->params.Find(18);
    ASSERT_NE(kept, nullptr);
    EXPECT_FLOAT_EQ(F(kept->minimum), 3.0f);
    EXPECT_FLOAT_EQ(F(kept->maximum), -3.0f);
    // The value 0 lies outside the range across pi but between -3 and 3, so the bounds change
    // places.
    const MotionParamEntry* swapped = p.db.FindEntry(0, 1)->params.Find(18);
    EXPECT_FLOAT_EQ(F(swapped->minimum), -3.0f);
    EXPECT_FLOAT_EQ(F(swapped->maximum), 3.0f);
    // A record of the wrong size is dropped, and the entry remains without parameters.
    EXPECT_EQ(p.db.FindEntry(0, 2)->params.count, 0);
    EXPECT_FALSE(p.db.FindEntry(0, 0)->IsTrajectory());

    // Without a contact record: the ground point from records 754 and 755,
    // and the narrow type-27 range widened to 0.08.
    auto* ground = static_cast<const TrajectoryMotionEntry*>(p.db.FindEntry(9, 0));
    // The cast above checks nothing, so this has to hold before a trajectory field is read. The
    // entry of ACTION_MOVE shows that not every action has this larger type.
    ASSERT_TRUE(ground->IsTrajectory());
    EXPECT_FLOAT_EQ(ground->contactPoint.x, 3.0f);
    EXPECT_FLOAT_EQ(ground->contactPoint.z, 4.0f);
    // Parameter 60 is the ground point's distance from the origin: the root of 3 x 3 + 4 x 4 is 5.
    EXPECT_FLOAT_EQ(F(ground->params.Find(60)->value), 5.0f);
    // The range 1.0 to 1.05 is 0.05 wide. It grows evenly about its centre 1.025 by 0.04 to either
    // side, giving 0.985 to 1.065.
    const MotionParamEntry* widened = ground->params.Find(27);
    EXPECT_NEAR(F(widened->minimum), 0.985f, 1e-6f);
    EXPECT_NEAR(F(widened->maximum), 1.065f, 1e-6f);

    auto* hit = static_cast<const TrajectoryMotionEntry*>(p.db.FindEntry(9, 1));
    ASSERT_TRUE(hit->IsTrajectory());
    EXPECT_FLOAT_EQ(hit->contactOffset.x, 0.25f);
    EXPECT_FLOAT_EQ(hit->contactOffset.length, std::hypot(0.25f, 0.5f));
    EXPECT_FLOAT_EQ(hit->contactPoint.y, 0.9f);
    EXPECT_FLOAT_EQ(hit->contactTime, 1.2f);
    // The ball flight is optional, so it is tested before its fields are read; the "low" entry has
    // none.
    ASSERT_NE(hit->ballFlight, nullptr);
    EXPECT_FLOAT_EQ(hit->ballFlight->secondTime, 0.8f);
    EXPECT_FALSE(hit->ballFlight->close);
    EXPECT_EQ(static_cast<const TrajectoryMotionEntry*>(p.db.FindEntry(9, 2))->ballFlight, nullptr);
}

TEST(MotionDatabaseTest, LinksMatchRegardlessOfCase)
{
    // "first" links to a clip that comes after it in the pack, so a link may point forward. Both
    // use the 2.0 s stand, which without links or events would exit at about 1.883 s.
    Packs p(kGaits, {{"ACTION_MOVE",
                      {ClipGroup{"first", {"stand"}, {}, {}, {"SECOND", "nobody"}}, ClipGroup{"Second", {"stand"}}}}});
    ASSERT_TRUE(p.Build());
    const MotionEntry* first = p.db.FindEntry(0, 0);
    ASSERT_EQ(first->LinkCount(), 1);  // the name no clip has is dropped
    // A link is the address of the database's own entry, so pointers are compared and not names.
    EXPECT_EQ(first->links[0], p.db.FindEntry(0, 1));
    // A clip with links plays to its end.
    EXPECT_FLOAT_EQ(p.Single(0, 0)->exitTime, 2.0f);
}

TEST(MotionDatabaseTest, ArenaRefusesWhatWasNotReserved)
{
    MotionArena arena;
    // Space is first added up with Reserve, then obtained by Take and handed out by Alloc in the
    // same order with the same sizes and alignments. The 3 bytes are padded to 16, and 16 more
    // make 32.
    arena.Reserve(3, 1);
    arena.Reserve(16, 16);  // at 16
    EXPECT_EQ(arena.Size(), 32u);
    ASSERT_TRUE(arena.Take());
    void* a = arena.Alloc(3, 1);
    void* b = arena.Alloc(16, 16);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
    EXPECT_EQ(static_cast<std::uint8_t*>(b) - static_cast<std::uint8_t*>(a), 16);
    // All 32 bytes are handed out, so even one more byte gets null; the arena does not grow.
    EXPECT_EQ(arena.Alloc(1, 1), nullptr);
    // The count times 4 does not fit in size_t. The request has to end in null and not in a block
    // sized by the wrapped product.
    EXPECT_EQ(arena.AllocArray(~std::size_t{0} / 2, 4, 4), nullptr);
    arena.Free();
    EXPECT_EQ(arena.Size(), 0u);
}

TEST(MotionDatabaseTest, HostileGroupPacksNeverReadOutside)
{
    // A small pack that still has an element, a dynamic move and a link, since the loops below
    // rebuild the database for every byte of it.
    Packs p(kGaits, {{"ACTION_ELEMENT_MOVE_DYN", {Element("walk", "walk", 1.5f)}},
                     {"ACTION_MOVE_DYN_NORMAL_FAST", {ClipGroup{"fast", {"walk"}, {}, {Float(680, 0.0f)}}}},
                     {"ACTION_MOVE", {ClipGroup{"a", {"stand"}, {}, {}, {"fast"}}}}});
    // Every cut and every byte flipped: the build goes on or fails cleanly,
    // reading only the copy it was given (the sanitizers check that).
    for (std::size_t cut = 0; cut < p.group.size(); ++cut) {
        // The shortened pack gets storage of its own. Were it a shorter view of `p.group`, a read
        // past the cut would still hit valid memory and the sanitizers would stay silent. The
        // first cut is 0, an empty pack.
        std::vector<std::uint8_t> copy(p.group.begin(), p.group.begin() + static_cast<std::ptrdiff_t>(cut));
        ChunkBlock block;
        block.Attach(copy.data(), static_cast<std::uint32_t>(copy.size()));
        MotionDatabase db;
        // The result is ignored because a damaged pack may build or fail; what has to hold either
        // way is that the arena hands out no more than it reserved.
        db.Build(p.animBlock, block);
        EXPECT_LE(db.GetArenaUsed(), db.GetArenaSize());
    }
    for (std::size_t at = 0; at < p.group.size(); ++at) {
        std::vector<std::uint8_t> copy = p.group;
        // One byte is inverted while the others stay intact, so the damage also gets past the
        // outer headers to the records inside.
        copy[at] ^= 0xff;
        ChunkBlock block;
        block.Attach(copy.data(), static_cast<std::uint32_t>(copy.size()));
        MotionDatabase db;
        db.Build(p.animBlock, block);
        EXPECT_LE(db.GetArenaUsed(), db.GetArenaSize());
    }
}

}  // namespace

namespace {

TEST(MotionDatabaseTest, SpeedTableSegments)
{
    // Speeds 1, 3, 5 m/s from cycles of different lengths.
    MotionClip clips[4];
    // With the distances 1.0, 1.5 and 4.0 m set below, the durations 1.0, 0.5 and 0.8 s give the
    // three speeds. The fourth clip serves the equal-speed case.
    const float durations[] = {1.0f, 0.5f, 0.8f, 0.8f};
    for (int i = 0; i < 4; ++i) clips[i].duration = durations[i];
    SpeedTableClip::Element elements[4];
    float segments[6] = {};
    SpeedTableClip table;
    // The table works on arrays supplied by the caller. n elements have n - 1 segments of two
    // floats, so four elements need six floats.
    table.elements = elements;
    table.segments = segments;
    table.count = 3;
    table.SetElement(0, &clips[0], 0, 1.0f);
    table.SetElement(1, &clips[1], 0, 1.5f);
    table.SetElement(2, &clips[2], 0, 4.0f);
    // Has to follow the count and the elements, and has to run again when either changes.
    table.BuildSegments();
    // 4 m/s blends elements 2 and 3 so that the blend runs at exactly 4 m/s.
    const int i = table.FindSegment(4.0f, 1.0f);
    // Segment i lies between elements i and i + 1, so 4 m/s falls in segment 1, from 3 to 5 m/s.
    ASSERT_EQ(i, 1);
    // The weight blends distance and time, not speed. (1.5 + 2.5w) / (0.5 + 0.3w) = 4 gives w of
    // about 0.385; the halfway weight 0.5 would run at about 4.23 m/s.
    const float w = table.SegmentWeight(i, 4.0f);
    const float distance = elements[1].distance + w * (elements[2].distance - elements[1].distance);
    const float time = elements[1].duration + w * (elements[2].duration - elements[1].duration);
    EXPECT_NEAR(distance / time, 4.0f, 1e-5f);
    // Below the slowest speed: segment 0 by the -1 answer; above the
    // fastest: the last segment.
    EXPECT_EQ(table.FindSegment(0.5f, 1.0f), -1);
    // Three elements make two segments, so 1 is the last.
    EXPECT_EQ(table.FindSegment(9.0f, 1.0f), 1);

    // Neighbours of equal speed blend with weight 0 and build finite lines.
    table.count = 4;
    // 4.0 m in 0.8 s is 5 m/s again, the speed of element 2, so segment 2 has no width and a
    // division by the speed difference would not be finite.
    table.SetElement(3, &clips[3], 0, 4.0f);
    table.BuildSegments();
    EXPECT_EQ(table.SegmentWeight(2, 5.0f), 0.0f);
    // Segment 2 owns the floats at 4 and 5.
    EXPECT_EQ(segments[4], 0.0f);
    EXPECT_EQ(segments[5], 0.0f);
}

TEST(MotionDatabaseTest, HeightRatios)
{
    TrajectoryMotionEntry e;
    float r1 = 0.0f, r2 = 0.0f;
    // Without a ball flight there are no ratios, and the call says so by its result.
    EXPECT_FALSE(e.HeightRatios(1.0f, &r1, &r2));
    BallFlightRecord b;
    b.value = 2.0f;
    b.firstTime = 1.0f;
    b.secondTime = 1.5f;
    // The entry points at the local record, so the later change to `secondTime` takes effect
    // without setting the pointer again.
    e.ballFlight = &b;
    e.contactPoint.y = 0.5f;
    ASSERT_TRUE(e.HeightRatios(1.0f, &r1, &r2));
    EXPECT_FLOAT_EQ(r1, 1.5f);
    EXPECT_FLOAT_EQ(r2, 2.0f);
    // Now `secondTime` equals `value`, both 2, and no ratios can be given.
    b.secondTime = 2.0f;
    EXPECT_FALSE(e.HeightRatios(1.0f, &r1, &r2));
}

}  // namespace
