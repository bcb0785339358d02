/*
 * Checks match replay from the packed bytes up to playback. Objects with predictable state are
 * recorded frame by frame into a ring of packed records, the cursor is then moved, and the two
 * rebuilt snapshots are compared word by word with what those frames must have held. The objects'
 * registry, the snapshot buffers and the match time are shared statics, so the ring's fixture
 * clears them around each test. Objects must register before the snapshot buffers are allocated,
 * and the match time must advance before a frame is recorded.
 */
#include "foundation/MatchPlayTime.h"
#include "presentation/replay/ReplayBuffer.h"
#include "presentation/replay/ReplayPacker.h"
#include "presentation/replay/ReplayState.h"
#include "render/scene/Replayable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// An object whose state of frame f is a function of f (or its own words);
// it remembers what it was last shown.
class Probe : public Replayable {
public:
    // The base class takes a size in bytes, the probe counts 32-bit words.
    Probe(unsigned words, unsigned seed) : Replayable(words * 4), m_Words(words), m_Seed(seed) {}
    // Depends on nothing but its arguments, so a test can work out what any past frame held
    // without keeping a copy. The seed shifts the kinds: with seed 1, words 0, 1 and 2 creep, jump
    // and fall, and word 3 stands still.
    static std::uint32_t Word(unsigned seed, unsigned i, std::uint32_t frame) {
        // Some words still, some creeping, some jumping far.
        switch ((seed + i) % 4) {
        case 0: return seed * 1000u + i;
        case 1: return frame * 3u + i;
        // The product wraps modulo 2^32, so neighbouring frames differ by far more than a byte can
        // hold.
        case 2: return (frame * 2654435761u) ^ (seed << 8) ^ i;
        default: return std::uint32_t(-std::int32_t(frame) * 100);
        }
    }
    void SaveState(void* state) override {
        auto* w = static_cast<std::uint32_t*>(state);
        for (unsigned i = 0; i < m_Words; ++i) w[i] = Word(m_Seed, i, m_Frame);
        ++m_Saves;
    }
    // Copies both states, since the snapshots behind the pointers change as playback moves on.
    // Reads m_Words words from each, so the slices passed in must be at least that long.
    void Interpolate(const void* previous, const void* next, float fraction, float elapsed) override {
        m_Previous.assign(static_cast<const std::uint32_t*>(previous), static_cast<const std::uint32_t*>(previous) + m_Words);
        m_Next.assign(static_cast<const std::uint32_t*>(next), static_cast<const std::uint32_t*>(next) + m_Words);
        m_Fraction = fraction;
        m_Elapsed = elapsed;
    }
    unsigned m_Words;
    unsigned m_Seed;
    std::uint32_t m_Frame = 0;
    int m_Saves = 0;
    std::vector<std::uint32_t> m_Previous, m_Next;
    // A fraction of -1 means never shown; the test with a late object relies on it.
    float m_Fraction = -1.0f, m_Elapsed = 0.0f;
};

struct Ring : ::testing::Test {
    // With the time at 0, a test that records frames from 1 without a gap stores frame f at f *
    // kFrame.
    void SetUp() override {
        Replayable::FreeSnapshotBuffers();
        Replayable::ClearRegistry();
        gMatchPlayTime = 0;
    }
    // The probes go before the registry is cleared, because destroying a probe frees its entry
    // there.
    void TearDown() override {
        buffer.reset();
        probes.clear();
        Replayable::FreeSnapshotBuffers();
        Replayable::ClearRegistry();
    }
    // Seeds count from 1 in the order of the sizes, and a size of 0 is allowed. All probes exist
    // before the buffers are allocated, so the first layout has a slice for each.
    void Make(std::initializer_list<unsigned> sizes) {
        unsigned seed = 1;
        for (unsigned words : sizes) probes.push_back(std::make_unique<Probe>(words, seed++));
        Replayable::AllocateSnapshotBuffers();
        buffer = std::make_unique<ReplayBuffer>();
    }
    // Moves the match time on by one frame, gives the living probes their frame number and
    // records. Empty places are passed over because a test destroys a probe in the middle of the
    // list.
    void Record(std::uint32_t frame) {
        gMatchPlayTime += ReplayBuffer::kFrame;
        for (auto& p : probes)
            if (p) p->m_Frame = frame;
        buffer->RecordFrame();
    }
    // The frame the buffer shows at its cursor (newest snapshot).
    std::uint32_t CursorFrame(std::uint32_t newestFrame) const {
        // Counts whole frames back from the newest, so it holds only while records lie exactly one
        // kFrame apart. With newest frame 1000 and the cursor three kFrames behind, the result is
        // 997.
        return std::uint32_t(newestFrame - (buffer->GetNewestTime() - buffer->GetCursorTime()) / ReplayBuffer::kFrame);
    }
    // Both snapshots hold exactly what was recorded at their frames.
    void ExpectSnapshotsOf(std::uint32_t frame) const {
        // Walks both snapshots in step with the probes: slices lie back to back in the order of
        // registration. The list must have no empty places, and frame - 1 must still be in the
        // ring. A failed ASSERT leaves only this helper; the calling test goes on.
        const std::uint32_t* next = Replayable::GetNewest();
        const std::uint32_t* previous = Replayable::GetPrevious();
        for (const auto& p : probes) {
            for (unsigned i = 0; i < p->m_Words; ++i) {
                ASSERT_EQ(next[i], Probe::Word(p->m_Seed, i, frame)) << "frame " << frame << " word " << i;
                ASSERT_EQ(previous[i], Probe::Word(p->m_Seed, i, frame - 1)) << "frame " << frame - 1 << " word " << i;
            }
            next += p->m_Words;
            previous += p->m_Words;
        }
    }
    std::vector<std::unique_ptr<Probe>> probes;
    std::unique_ptr<ReplayBuffer> buffer;
};

// Packs into a buffer of the ring's work size and cuts it to the length Pack returns. A refusal
// returns 0 and so gives an empty vector.
std::vector<std::uint8_t> Packed(const std::vector<std::uint32_t>& words) {
    std::vector<std::uint8_t> out(ReplayRing::kWorkBytes);
    out.resize(ReplayPacker::Pack(words.data(), std::uint32_t(words.size()), out.data(), std::uint32_t(out.size())));
    return out;
}

}  // namespace

TEST(ReplayPacker, GroupsAsTheCodeGivesThem) {
    const std::uint32_t m128 = std::uint32_t(-128), m129 = std::uint32_t(-129);
    // The expected bytes start with a 16-bit length, low byte first, of what follows it. Each
    // group byte holds a class in its top two bits (0 zeros, 1 single signed bytes, 2 four-byte
    // values) and the count less one in the low six. The last word is coded twice: {7} becomes
    // 0x41, class 1 with two values, then 7 and 7.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> words;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"one word twice", {7}, {3, 0, 0x41, 7, 7}},
        {"127 and -128 in a byte", {127, m128}, {4, 0, 0x42, 0x7F, 0x80, 0x80}},
        {"128 takes four", {128}, {9, 0, 0x81, 0x80, 0, 0, 0, 0x80, 0, 0, 0}},
        {"-129 takes four", {m129}, {9, 0, 0x81, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF}},
        {"a lone word keeps its own group", {0, 0, 5, 0, 0}, {4, 0, 0x01, 0x40, 5, 0x02}},
        {"a small word between large ones joins them", {1000, 1, 1000},
         {17, 0, 0x83, 0xE8, 3, 0, 0, 1, 0, 0, 0, 0xE8, 3, 0, 0, 0xE8, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Packed(c.words), c.bytes) << c.name;
        // The filler makes a word that Unpack leaves unwritten show up, even where the expected
        // word is 0.
        std::vector<std::uint32_t> back(c.words.size(), 0xDEADBEEF);
        const std::vector<std::uint8_t> bytes = Packed(c.words);
        EXPECT_EQ(ReplayPacker::Unpack(bytes.data(), std::uint32_t(bytes.size()), back.data(), std::uint32_t(back.size())),
                  int(c.words.size()))
            << c.name;
        EXPECT_EQ(back, c.words) << c.name;
    }
    // 65 zeros: a full group of 64 and the rest.
    const std::vector<std::uint8_t> zeros = Packed(std::vector<std::uint32_t>(65, 0));
    // With the last word repeated there are 66 zeros: 0x3F stands for 64 of them and 0x01 for the
    // other two.
    EXPECT_EQ(zeros, (std::vector<std::uint8_t>{2, 0, 0x3F, 0x01}));
}

TEST(ReplayPacker, RefusesWhatDoesNotFitAndStreamsThatAreNotWellFormed) {
    std::vector<std::uint32_t> big(5000, 0x12345678);
    std::vector<std::uint8_t> out(ReplayRing::kWorkBytes);
    // At four bytes a word the stream would pass 20,000 bytes, more than the work buffer holds;
    // Pack reports that with 0.
    EXPECT_EQ(ReplayPacker::Pack(big.data(), std::uint32_t(big.size()), out.data(), std::uint32_t(out.size())), 0u);
    std::uint32_t words[4];
    // The top two bits of 0xC0 give class 3, which has no meaning in the stream.
    const std::uint8_t classThree[] = {1, 0, 0xC0};
    // 0x81 announces two four-byte values, but two bytes follow instead of eight.
    const std::uint8_t shortValues[] = {3, 0, 0x81, 1, 2};
    // The length says nine bytes while one is there.
    const std::uint8_t longerThanGiven[] = {9, 0, 0x00};
    EXPECT_EQ(ReplayPacker::Unpack(classThree, sizeof classThree, words, 4), -1);
    EXPECT_EQ(ReplayPacker::Unpack(shortValues, sizeof shortValues, words, 4), -1);
    EXPECT_EQ(ReplayPacker::Unpack(longerThanGiven, sizeof longerThanGiven, words, 4), -1);
}

TEST_F(Ring, PlaybackOverAWrappedRingRebuildsTheRecordedSnapshots) {
    // Several kilobytes a frame: the ring, grown for so large a snapshot,
    // keeps what a replay rewinds and part of the 1,000 recorded.
    Make({1900, 0, 40, 3});
    const std::uint32_t last = 1000;
    for (std::uint32_t f = 1; f <= last; ++f) Record(f);
    EXPECT_TRUE(buffer->GetRing()->GuardIntact());
    EXPECT_TRUE(buffer->GetRing()->IsAreaExternal());
    EXPECT_GT(buffer->GetRing()->GetAreaBytes(), ReplayRing::kAreaBytes);
    const std::int32_t kept = buffer->GetFramesInRing();
    EXPECT_GE(kept, std::int32_t(ReplayRing::kKeptFrames));
    // Fewer frames than were recorded means the ring has wrapped; the recorded count below still
    // includes the overwritten ones.
    EXPECT_LT(kept, 990);
    EXPECT_EQ(buffer->GetRecordedFrames(), 1000);
    // Back at -1.7, forwards at 0.2 and 1, then a skip to the end.
    for (float speed : {-1.7f, 0.2f, 1.0f}) {
        // The three runs move by -68, +8 and +40 frames, which leaves playback about 20 frames
        // short of the newest, so the skip afterwards has a real distance to cover.
        for (int i = 0; i < 40; ++i) {
            buffer->Play(speed, nullptr);
            // The cursor is the later of the two snapshots, and the shown position may lie
            // anywhere in the one frame before it.
            ASSERT_GE(buffer->GetPlayPosition(), buffer->GetCursorTime() - ReplayBuffer::kFrame);
            ASSERT_LE(buffer->GetPlayPosition(), buffer->GetCursorTime());
            if (buffer->GetFramesInRing() > 2) ExpectSnapshotsOf(CursorFrame(last));
        }
    }
    buffer->SkipToEnd();
    EXPECT_EQ(buffer->GetCursorTime(), buffer->GetNewestTime());
    ExpectSnapshotsOf(last);
    // Recording goes on from the newest record.
    for (std::uint32_t f = last + 1; f <= last + 5; ++f) Record(f);
    // Three frames back from 1005 is 1002. A rewind that lands exactly on a frame keeps it as the
    // previous snapshot, so the cursor stands at 1003.
    buffer->Advance(-3 * ReplayBuffer::kFrame);
    ExpectSnapshotsOf(last + 3);
}

TEST_F(Ring, RewindsStopAtTheOldestFrameAndFullRingsDropOneRecordAtATime) {
    Make({1900, 2});
    // Soon after a reset near time 0 a long rewind stops at the oldest frame.
    for (std::uint32_t f = 1; f <= 5; ++f) Record(f);
    buffer->Advance(-100 * ReplayBuffer::kFrame);
    // Five frames span four intervals, so frame 1 is the furthest position; it is the previous
    // snapshot and frame 2 the next.
    EXPECT_EQ(buffer->GetPlayPosition(), buffer->GetNewestTime() - 4 * ReplayBuffer::kFrame);
    ExpectSnapshotsOf(2);
    buffer->SkipToEnd();
    // Filling the ring: each record past its room drops the oldest.
    for (std::uint32_t f = 6; f <= 1000; ++f) {
        const std::int32_t before = buffer->GetFramesInRing();
        Record(f);
        // Records differ in length, so a new one may push out none, one or two old ones: the count
        // moves by at most one either way.
        EXPECT_LE(buffer->GetFramesInRing(), before + 1);
        EXPECT_GE(buffer->GetFramesInRing(), before - 1);
    }
    buffer->Advance(-1000 * ReplayBuffer::kFrame);
    EXPECT_EQ(buffer->GetPlayPosition(),
              buffer->GetNewestTime() - std::int64_t(buffer->GetFramesInRing() - 1) * ReplayBuffer::kFrame);
    EXPECT_LT(buffer->GetFramesInRing(), 990);
    // With n frames kept the oldest is 1000 - n + 1, and the cursor stands one above it. If 600
    // were kept, that would be frames 401 and 402.
    ExpectSnapshotsOf(1000 - std::uint32_t(buffer->GetFramesInRing()) + 2);
}

TEST_F(Ring, FirstFramesAndTheShownPosition) {
    Make({4});
    Record(1);
    EXPECT_EQ(buffer->GetFramesInRing(), 1);
    // A single frame has no interval to move in, so the rewind does nothing.
    EXPECT_EQ(buffer->Advance(-ReplayBuffer::kFrame), 0);
    Record(2);
    // Two frames: the position moves inside the last frame, no record read.
    EXPECT_EQ(buffer->Advance(-ReplayBuffer::kFrame / 2), 0);
    // Speed 0 shows the objects without moving: the position is 1.5, halfway from frame 1 to frame
    // 2, and no time has passed.
    EXPECT_EQ(buffer->Play(0.0f, nullptr), 0);
    EXPECT_FLOAT_EQ(probes[0]->m_Fraction, 0.5f);
    EXPECT_FLOAT_EQ(probes[0]->m_Elapsed, 0.0f);
    buffer->SkipToEnd();
    for (std::uint32_t f = 3; f <= 10; ++f) Record(f);
    // Results by the distance from the newest frame.
    buffer->Advance(-5 * ReplayBuffer::kFrame);
    // The position is frame 5, five from the newest, and the result is 2. It is 1 at three and two
    // frames' distance, and 0 at one and none.
    EXPECT_EQ(buffer->Play(0.0f, nullptr), 2);
    buffer->Advance(2 * ReplayBuffer::kFrame);
    EXPECT_EQ(buffer->Play(0.0f, nullptr), 1);  // three frames from the newest
    EXPECT_EQ(buffer->Play(1.0f, nullptr), 1);  // two
    // Speed 1 moves one frame per call, a fiftieth of a second.
    EXPECT_FLOAT_EQ(probes[0]->m_Elapsed, 1.0f / 50.0f);
    // Playing forwards from 7 lands on frame 8, which is then the later snapshot, unlike after a
    // rewind.
    EXPECT_EQ(probes[0]->m_Next, std::vector<std::uint32_t>({Probe::Word(1, 0, 8), Probe::Word(1, 1, 8),
                                                             Probe::Word(1, 2, 8), Probe::Word(1, 3, 8)}));
    EXPECT_EQ(buffer->Play(1.0f, nullptr), 0);  // one
    EXPECT_EQ(buffer->Play(1.0f, nullptr), 0);  // the newest
}

TEST_F(Ring, TheUserReplayShowsItsSpeedOnlyInsideTheRange) {
    Make({4});
    for (std::uint32_t f = 1; f <= 10; ++f) Record(f);
    SetInstantReplayShowing(true, -1.0f);
    buffer->PlayInstant();
    EXPECT_FLOAT_EQ(buffer->GetShownSpeed(), -1.0f);
    // Far more than the ten recorded frames, so the position stops at the oldest and the shown
    // speed falls to 0 although -100 was asked for.
    SetInstantReplayShowing(true, -100.0f);
    buffer->PlayInstant();  // at the oldest frame
    EXPECT_FLOAT_EQ(buffer->GetShownSpeed(), 0.0f);
    // This state is global and the fixture does not reset it, so it must be switched off here for
    // the tests that follow.
    SetInstantReplayShowing(false, 0.0f);
}

TEST_F(Ring, CutsMarkOneFrameAndAreShownWithoutBlending) {
    Make({2});
    for (std::uint32_t f = 1; f <= 4; ++f) {
        // The request comes before frame 3 is recorded, so that record carries the mark; frame 4
        // must not inherit it.
        if (f == 3) Replayable::RequestCut();
        Record(f);
    }
    ReplayFrameInfo info;
    buffer->Advance(-ReplayBuffer::kFrame - ReplayBuffer::kFrame / 2);  // between frames 2 and 3
    buffer->Play(0.0f, &info);
    EXPECT_EQ(info.cut, 1);
    // The position is 2.5, which would blend at 0.5. The cut forces 1, so frame 3 is shown alone
    // and nothing slides across the cut.
    EXPECT_FLOAT_EQ(probes[0]->m_Fraction, 1.0f);
    buffer->SkipToEnd();
    buffer->Advance(-ReplayBuffer::kFrame / 2);  // between 3 and 4
    buffer->Play(0.0f, &info);
    EXPECT_EQ(info.cut, 0);
    EXPECT_FLOAT_EQ(probes[0]->m_Fraction, 0.5f);
}

TEST_F(Ring, FreedEntriesKeepTheLayoutAndLateObjectsStartTheRingAgain) {
    Make({3, 5, 3});
    for (std::uint32_t f = 1; f <= 4; ++f) Record(f);
    const std::uint32_t size = Replayable::GetSnapshotSize();
    // A freed entry keeps its slice (read as zeros) for an object of its size.
    Probe* middle = probes[1].get();
    probes[1].reset();
    Record(5);
    EXPECT_EQ(Replayable::GetEntry(1).words, 5u);
    // Words 0 to 2 belong to the first probe, so word 3 is the first of the freed slice.
    EXPECT_EQ(Replayable::GetNewest()[3], 0u);
    probes[1] = std::make_unique<Probe>(5, 9);
    // The new probe has the freed entry's size and takes its place, so the layout and the records
    // made so far stay valid.
    EXPECT_EQ(Replayable::GetEntry(1).object, probes[1].get());
    EXPECT_NE(probes[1].get(), nullptr);
    (void)middle;
    EXPECT_FALSE(Replayable::LayoutGrown());
    Record(6);
    EXPECT_EQ(Replayable::GetSnapshotSize(), size);
    EXPECT_EQ(buffer->GetFramesInRing(), 6);
    // Another size is appended; the next frame lays the snapshot out again.
    probes.push_back(std::make_unique<Probe>(7, 10));
    EXPECT_EQ(Replayable::GetCount(), 4u);
    EXPECT_TRUE(Replayable::LayoutGrown());
    // Played meanwhile, the old layout shows the objects it has slices for.
    buffer->Play(-1.0f, nullptr);
    // Still the starting value: the late probe has no slice in the old layout and was not shown.
    EXPECT_EQ(probes.back()->m_Fraction, -1.0f);
    Record(7);
    EXPECT_EQ(Replayable::GetSnapshotSize(), size + 7 * 4);
    // Records of the old layout cannot fill the new one, so the ring starts again and frame 7 is
    // alone in it.
    EXPECT_EQ(buffer->GetFramesInRing(), 1);
    Record(8);
    buffer->Play(0.0f, nullptr);
    EXPECT_EQ(probes.back()->m_Next.size(), 7u);
}

// A snapshot too large for the ring's 774,208 bytes to keep a replay's
// frames when every word moves (a squad's posed people): the area grows
// before the first record, also after a late object makes the layout grow.
TEST_F(Ring, TheAreaGrowsToKeepAReplaysFramesOfEveryWordMoving) {
    // The standard area is the lower limit; small snapshots do not shrink it.
    EXPECT_EQ(ReplayRing::AreaBytesFor(1), ReplayRing::kAreaBytes);
    EXPECT_EQ(ReplayRing::AreaBytesFor(600), ReplayRing::kAreaBytes);
    for (std::uint32_t words : {700u, 881u, 4000u}) {
        const std::uint32_t area = ReplayRing::AreaBytesFor(words);
        EXPECT_EQ(area % 64, 0u);
        // Even with 64 bytes set aside, the area must hold kKeptFrames records of the largest
        // size.
        EXPECT_GE(area - 64, ReplayRing::kKeptFrames * ReplayRing::LargestRecordBytes(words)) << words;
    }
    // The largest record is what the packer makes of a frame of big words.
    std::vector<std::uint32_t> big(881, 0x40000000u);
    // A record is eight bytes plus the packed stream rounded up to a multiple of four. For 881
    // words: 882 values of four bytes, 14 group bytes and 2 length bytes make 3,544, so 3,552 in
    // all.
    EXPECT_EQ(ReplayRing::LargestRecordBytes(881), 8 + ((Packed(big).size() + 3) & ~std::size_t(3)));

    // 25 people of 32 words, every word jumping every frame.
    class Posed : public Replayable {
    public:
        explicit Posed(unsigned seed) : Replayable(32 * 4), m_Seed(seed) {}
        static std::uint32_t Word(unsigned seed, unsigned i, std::uint32_t frame) {
            // Person and word index both enter the value, so a slice rebuilt in the wrong place
            // fails the comparison.
            return ((frame + 1) * 2654435761u) ^ (seed * 40503u) ^ (i << 20);
        }
        void SaveState(void* state) override {
            for (unsigned i = 0; i < 32; ++i) static_cast<std::uint32_t*>(state)[i] = Word(m_Seed, i, frame);
        }
        void Interpolate(const void*, const void*, float, float) override {}
        unsigned m_Seed;
        std::uint32_t frame = 0;
    };
    // The buffers are allocated for this one small probe; the people register later, so the first
    // Record has to lay out the snapshot again and enlarge the area.
    Make({2});
    std::vector<std::unique_ptr<Posed>> people;
    for (unsigned p = 0; p < 25; ++p) people.push_back(std::make_unique<Posed>(p));
    EXPECT_TRUE(Replayable::LayoutGrown());
    for (std::uint32_t f = 1; f <= 400; ++f) {
        // Record sets the frame of the probes only, so the people must get theirs before it.
        for (auto& person : people) person->frame = f;
        Record(f);
    }
    EXPECT_GT(buffer->GetRing()->GetAreaBytes(), ReplayRing::kAreaBytes);
    EXPECT_TRUE(buffer->GetRing()->GuardIntact());
    EXPECT_GE(buffer->GetFramesInRing(), std::int32_t(ReplayRing::kKeptFrames));
    EXPECT_LT(buffer->GetFramesInRing(), 400);
    // A goal replay's rewind rebuilds the people as they were recorded.
    buffer->Advance(-300 * ReplayBuffer::kFrame);
    const std::uint32_t shown = CursorFrame(400);
    EXPECT_EQ(shown, 101u);  // blended with frame 100 before it
    // Skips the two words of the probe made first; the people's slices follow.
    const std::uint32_t* next = Replayable::GetNewest() + 2;
    const std::uint32_t* previous = Replayable::GetPrevious() + 2;
    for (unsigned p = 0; p < 25; ++p)
        for (unsigned i = 0; i < 32; ++i) {
            ASSERT_EQ(next[p * 32 + i], Posed::Word(p, i, shown)) << p << " " << i;
            ASSERT_EQ(previous[p * 32 + i], Posed::Word(p, i, shown - 1)) << p << " " << i;
        }
    buffer->SkipToEnd();
    people.clear();
}

TEST(Replayables, RegistrationBeyondTheTableIsRefused) {
    Replayable::FreeSnapshotBuffers();
    Replayable::ClearRegistry();
    std::vector<std::unique_ptr<Probe>> many;
    // Three more than the table holds, so the last three stay unregistered.
    for (unsigned i = 0; i < Replayable::kMaxEntries + 3; ++i) many.push_back(std::make_unique<Probe>(1, i));
    EXPECT_EQ(Replayable::GetCount(), Replayable::kMaxEntries);
    EXPECT_TRUE(many[Replayable::kMaxEntries - 1]->IsRegistered());
    EXPECT_FALSE(many[Replayable::kMaxEntries]->IsRegistered());
    // A refused object's end touches nobody's entry.
    many.back().reset();
    EXPECT_EQ(Replayable::GetEntry(0).object, many[0].get());
    // A zero-sized object takes an entry but no snapshot room.
    many.clear();
    Replayable::ClearRegistry();
    Probe none(0, 0), one(2, 1);
    Replayable::AllocateSnapshotBuffers();
    // The snapshot has one word more than its objects need: 0 + 2 + 1 words, 12 bytes.
    EXPECT_EQ(Replayable::GetSnapshotSize(), 3u * 4u);
    Replayable::RecordAll();
    EXPECT_EQ(one.m_Saves, 1);
    Replayable::FreeSnapshotBuffers();
    Replayable::ClearRegistry();
}

TEST_F(Ring, NothingRecordsOrPlaysAfterTheMemoryIsGivenBackUntilAReset) {
    Make({4});
    for (std::uint32_t f = 1; f <= 5; ++f) Record(f);
    buffer->ReleaseMemory();
    EXPECT_EQ(Replayable::GetNewest(), nullptr);
    // Without snapshot buffers a frame is dropped quietly: the match time moves on but the ring
    // stays empty.
    Record(6);
    EXPECT_EQ(buffer->GetFramesInRing(), 0);
    EXPECT_EQ(buffer->Advance(-ReplayBuffer::kFrame), 0);
    EXPECT_EQ(buffer->Play(1.0f, nullptr), 0);
    // Recording needs both steps again, the reset of the ring and new snapshot buffers.
    buffer->Reset();
    Replayable::AllocateSnapshotBuffers();
    for (std::uint32_t f = 7; f <= 10; ++f) Record(f);
    buffer->Advance(-ReplayBuffer::kFrame);
    // One frame back from 10 is position 9, so the snapshots are 9 and 10, both recorded after the
    // reset.
    ExpectSnapshotsOf(10);
}
