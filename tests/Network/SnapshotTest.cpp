// The match-state snapshot: quantized values at their limits, a person's
// record at each detail level, the level choice within the byte budget and
// the snapshot's body written and read back, and a client's buffer of them.
#include "Network/BitStream.h"
#include "Network/PoseCompression.h"
#include "Network/QuantizedValue.h"
#include "Network/ReplayMessage.h"
#include "Network/SnapshotBuffer.h"

#include "foundation/XmlFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

int BitsWritten(const BitStream& s) { return s.GetByteCount() * 8 + s.GetBitOffset(); }

TEST(Snapshot, QuantizedValuesAtTheirLimits)
{
    struct Case {
        float value, minimum, maximum;
        int bits;
        std::uint32_t code;
        float back;
    } cases[] = {
        {kPi, -kPi, kPi, 4, 15, kPi},        // the top of the range
        {-kPi, -kPi, kPi, 4, 0, -kPi},       // the bottom
        {100.0f, -kPi, kPi, 4, 15, kPi},     // above the maximum: the maximum
        {-100.0f, -kPi, kPi, 4, 0, -kPi},    // below the minimum
        {0.0f, -2000, 2000, 14, 8191, -0.122f},  // the middle rounds down
        {NAN, 0, 1, 8, 0, 0.0f},             // no number: the minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::uint32_t code = QuantizedValue::Encode(c.value, c.minimum, c.maximum, c.bits);
        EXPECT_EQ(code, c.code);
        EXPECT_NEAR(QuantizedValue::Decode(code, c.minimum, c.maximum, c.bits), c.back, 0.001f);
    }
    // A code past the range (a forged one) still decodes into it.
    EXPECT_FLOAT_EQ(QuantizedValue::Decode(1000, 0.0f, 1.0f, 4), 1.0f);
}

class PoseRecords : public ::testing::Test {
protected:
    void TearDown() override { PoseCompression::Get().BuildDefaultTable(); }
};

TEST_F(PoseRecords, RecordSizesFollowTheRecordedAngles)
{
    PoseCompression& table = PoseCompression::Get();
    table.BuildDefaultTable();
    EXPECT_EQ(table.RecordBits(0), 34);
    EXPECT_EQ(table.RecordBytes(0), 5);
    for (int level = 1; level < PoseCompression::kLevels; ++level) EXPECT_EQ(table.RecordBits(level), 57);

    // Joint 3 at the high level: THETA at 6 bits, PHI at 8.
    PoseCompression::Joint& joint = table.EditLevel(3).joints[2];
    joint.angles[0].mode = PoseCompression::kRecorded;
    joint.angles[0].precision = 2;
    joint.angles[1].mode = PoseCompression::kRecorded;
    table.Finish(3);
    EXPECT_EQ(table.RecordBits(3), 71);
    EXPECT_EQ(table.RecordBytes(3), 9);
    // PSI at 4 bits adds 4 whatever PHI's precision.
    joint.angles[2].mode = PoseCompression::kRecorded;
    joint.angles[2].precision = 3;
    table.Finish(3);
    EXPECT_EQ(table.RecordBits(3), 75);

    // What is written is what the size says, and the joint comes back.
    NetEntityState record;
    record.m_Active = 1;
    record.m_Index = 7;
    record.m_Position[0] = 1200.0f;
    record.m_Position[1] = 95.0f;
    record.m_Position[2] = -800.0f;
    record.m_Heading = 1.0f;
    const float angles[3] = {0.3f, -0.5f, 0.25f};
    record.m_Joints[3] = PoseCompression::FromAngles(angles);
    std::uint8_t buf[32] = {};
    for (int kind : {1, 2, 4}) {
        BitStream s(buf, sizeof buf);
        record.Write(s, kind);
        EXPECT_EQ(BitsWritten(s), table.RecordBits(kind - 1)) << kind;  // the index included
    }
    BitStream w(buf, sizeof buf);
    record.Write(w, 4);
    BitStream r(buf, sizeof buf);
    NetEntityState back;
    back.Read(r);
    EXPECT_EQ(back.m_Index, 7);
    EXPECT_EQ(back.m_Active, 1);
    EXPECT_NEAR(back.m_Position[0], 1200.0f, 0.5f);
    EXPECT_NEAR(back.m_Position[1], 95.0f, 40.0f);
    EXPECT_NEAR(back.m_Heading, 1.0f, 0.02f);
    float got[3];
    PoseCompression::ToAngles(back.m_Joints[3], got);
    EXPECT_NEAR(got[0], 0.3f, 0.06f);
    EXPECT_NEAR(got[1], -0.5f, 0.03f);
    EXPECT_NEAR(got[2], 0.25f, 0.25f);
    // A fixed joint comes back at its fixed rotation.
    EXPECT_FLOAT_EQ(back.m_Joints[5].w, 1.0f);

    // Level 0 sends no height.
    BitStream w0(buf, sizeof buf);
    record.Write(w0, 1);
    BitStream r0(buf, sizeof buf);
    back.Read(r0);
    EXPECT_FLOAT_EQ(back.m_Position[1], 10000.0f);

    // A record cut short leaves the stream failed.
    BitStream cut(buf, 3);
    back.Read(cut);
    EXPECT_TRUE(cut.Failed());
}

// The level choice: 22 persons out of the camera's view unless set.
struct Choice {
    ReplayMessage::PersonView persons[ReplayMessage::kPersons] = {};
    int takers[2] = {-1, -1};
    std::uint8_t previous[ReplayMessage::kPersons] = {};
    std::uint8_t kinds[ReplayMessage::kPersons] = {};
    int sizes[PoseCompression::kLevels] = {5, 8, 12, 20, 40, 90};
    int budget = 700;
    Choice()
    {
        for (int i = 0; i < 22; ++i) {
            persons[i < 11 ? i : 26 + i - 11].hasEntity = 1;
            persons[i < 11 ? i : 26 + i - 11].cameraDistance = 9e7f;
            persons[i < 11 ? i : 26 + i - 11].ballDistance = 9e7f;
        }
    }
    void Choose(bool camera12 = false)
    {
        ReplayMessage::ChooseKinds(persons, takers, camera12, sizes, budget, previous, kinds);
    }
};

TEST(Snapshot, DetailLevelsFollowCameraBallAndTakers)
{
    {
        Choice c;
        c.Choose();
        int sent = 0;
        for (std::uint8_t k : c.kinds) sent += k == 1;
        EXPECT_EQ(sent, 22);  // all out of view: the lowest level
        EXPECT_EQ(c.kinds[11], 0);  // no entity: not sent
    }
    struct Case {
        float distance;
        int previous;
        int kind;
    } cases[] = {
        {8000000.0f, 0, 5},   // at the first limit: upgraded in the first pass
        {8000001.0f, 0, 4},   // just past: the third pass gives 4
        {7000000.0f, 4, 4},   // was 4 and lies beyond 6,500,000: stays 4
        {16000000.0f, 3, 3},  // was 3 and lies beyond 15,000,000: stays 3
        {35000000.0f, 2, 2},  // was 2 and lies far: stays 2
        {35000000.0f, 0, 3},
        {45000000.0f, 0, 2},  // beyond every limit
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.distance);
        Choice c;
        c.persons[3].inView = 1;
        c.persons[3].cameraDistance = k.distance;
        c.previous[3] = std::uint8_t(k.previous);
        c.Choose();
        EXPECT_EQ(c.kinds[3], k.kind);
        EXPECT_EQ(c.previous[3], k.kind);  // remembered for the next snapshot
    }
    {
        // Near the ball a person gets 4 in the ball pass.
        Choice c;
        c.persons[4].inView = 1;
        c.persons[4].ballDistance = 600000.0f;
        c.persons[4].cameraDistance = 9e7f;
        c.Choose();
        EXPECT_EQ(c.kinds[4], 4);
    }
    {
        // No budget left: nobody is upgraded, takers still get the top.
        Choice c;
        c.persons[3].inView = 1;
        c.persons[3].cameraDistance = 100.0f;
        c.budget = 50;
        c.Choose();
        EXPECT_EQ(c.kinds[3], 2);
    }
    {
        // A penalty: everyone at the base level but the taker and the
        // defending side's first player.
        Choice c;
        for (auto& p : c.persons) p.inView = 1;
        c.persons[5].wantsDetail = 1;
        c.persons[5].cameraDistance = 1e9f;
        c.takers[0] = 9;
        c.takers[1] = 26;
        c.Choose();
        EXPECT_EQ(c.kinds[0], 1);
        EXPECT_EQ(c.kinds[5], 2);
        EXPECT_EQ(c.kinds[9], 6);
        EXPECT_EQ(c.kinds[26], 6);
        // The camera behaviour that shows everyone low does the same.
        Choice d;
        for (auto& p : d.persons) p.inView = 1;
        d.Choose(true);
        EXPECT_EQ(d.kinds[0], 1);
    }
}

// The shipped levels: a place and heading off screen, then more of the pose
// at each level; with every one of 25 persons close to the camera and the
// ball, the level choice keeps the records inside the frame's 768 bytes.
TEST_F(PoseRecords, TheShippedLevelsLetTwentyFivePeopleFitTheFrame)
{
    std::ifstream in(testsupport::SourcePath("data/demo/pack_ee/network/player_compression_lods.xml"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> image = testsupport::CompileXml(text);
    XmlFile file;
    ASSERT_TRUE(file.Attach(image.data(), image.size()));
    PoseCompression& table = PoseCompression::Get();
    table.BuildDefaultTable();
    const NetQuat rest[PoseCompression::kJoints] = {};
    table.Load(rest, file.RootNode());
    ASSERT_TRUE(table.IsLoaded());
    const int expected[PoseCompression::kLevels] = {5, 9, 17, 35, 66, 86};
    for (int level = 0; level < PoseCompression::kLevels; ++level)
        EXPECT_EQ(table.RecordBytes(level), expected[level]) << PoseCompression::LevelName(level);

    Choice c;
    for (int level = 0; level < PoseCompression::kLevels; ++level) c.sizes[level] = table.RecordBytes(level);
    c.budget = 768;
    for (int official = ReplayMessage::kPlayers; official < ReplayMessage::kPlayers + 3; ++official)
        c.persons[official].hasEntity = 1;
    for (auto& p : c.persons) {
        p.inView = 1;
        p.cameraDistance = 100.0f;
        p.ballDistance = 100.0f;
    }
    c.Choose();
    int sent = 0, bytes = 0;
    for (std::uint8_t kind : c.kinds)
        if (kind != 0) ++sent, bytes += c.sizes[kind - 1];
    EXPECT_EQ(sent, 25);
    EXPECT_LE(bytes, 768);

    // At the top level a joint's angles travel in 8 bits each.
    NetEntityState record;
    record.m_Active = 1;
    record.m_Index = 12;
    const float angles[3] = {0.7f, -0.4f, 1.1f};
    record.m_Joints[20] = PoseCompression::FromAngles(angles);
    std::uint8_t buf[128] = {};
    BitStream w(buf, sizeof buf);
    record.Write(w, 6);
    EXPECT_EQ((BitsWritten(w) + 7) / 8, 86);
    BitStream r(buf, sizeof buf);
    NetEntityState back;
    back.Read(r);
    float got[3];
    PoseCompression::ToAngles(back.m_Joints[20], got);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], angles[a], 0.03f) << a;

    // A person standing at rest stands on the other side too: no level
    // bends a joint recorded at its rest angle by more than a few degrees
    // (the 4-bit steps of a whole turn turned 0 into 0.2 radians an angle).
    NetEntityState standing;
    standing.m_Active = 1;
    standing.m_Index = 3;
    standing.m_Position[0] = standing.m_Position[2] = 0.0f;
    for (int level = 0; level < PoseCompression::kLevels; ++level) {
        std::uint8_t body[128] = {};
        BitStream out(body, sizeof body);
        standing.Write(out, level + 1);
        BitStream in(body, sizeof body);
        NetEntityState shown;
        shown.Read(in);
        for (int j = 1; j < NetEntityState::kJoints; ++j) {
            float a[3];
            PoseCompression::ToAngles(shown.m_Joints[j], a);
            for (float v : a) EXPECT_LT(std::fabs(v), 0.07f) << PoseCompression::LevelName(level) << " joint " << j;
        }
    }
}

TEST(Snapshot, ClockWordCapsThePeriod)
{
    struct Case {
        int minutes, seconds, period, sentMinutes, sentSeconds;
    } cases[] = {
        {47, 30, 1, 45, 0}, {44, 59, 1, 44, 59}, {93, 10, 2, 90, 0}, {110, 5, 5, 110, 5},
        {200, 12, 0, 127, 12},  // past 127: 127
    };
    for (const Case& c : cases) {
        NetSituationRecord s;
        s.m_Clock = ReplayMessage::PackClock(c.minutes, c.seconds, c.period, true, false, true);
        EXPECT_EQ(s.Minutes(), c.sentMinutes) << c.minutes;
        EXPECT_EQ(s.Seconds(), c.sentSeconds) << c.minutes;
        EXPECT_EQ(s.m_Clock & 0xE000, 0xA000);
    }
}

std::unique_ptr<ReplayMessage> MakeSnapshot(int players)
{
    auto m = std::make_unique<ReplayMessage>();
    m->ResetSnapshot();
    for (int i = 0; i < players; ++i) {
        const int index = i < 26 ? i : 26 + (i - 26);
        NetEntityState& p = m->m_Persons[index];
        p.m_Active = 1;
        p.m_Position[0] = float(100 * i - 2000);
        p.m_Position[1] = 0.0f;
        p.m_Position[2] = float(50 * i);
        m->m_Views[index].hasEntity = 1;
        m->m_Views[index].ballDistance = float(i) * 1e7f;
        m->m_Views[index].cameraDistance = 9e7f;
    }
    m->m_Ball.m_Position[0] = 321.0f;
    m->m_Ball.m_Position[1] = 11.0f;
    m->m_Ball.m_Flags = 0x2d;
    m->m_Control.m_SlotPlayer[4] = 30;
    m->m_Control.m_Word = 0x0412;
    m->m_Situation.m_Clock = ReplayMessage::PackClock(12, 34, 1, false, true, true);
    m->m_Situation.m_State = 0x43;  // kind 3 with the extra byte
    m->m_Situation.m_Angle = 64000;
    m->m_Situation.m_Distance = 1234;
    m->m_Situation.m_Extra = 5;
    m->m_Situation.m_Featured[1] = 29;
    return m;
}

TEST(Snapshot, BodyRoundTripAndItsLimits)
{
    ReplayMessage::ms_CutToggle = 0;
    std::fill(std::begin(ReplayMessage::ms_PreviousKinds), std::end(ReplayMessage::ms_PreviousKinds), 0);
    auto sent = MakeSnapshot(22);
    std::vector<std::uint8_t> body(ReplayMessage::kMaxBody);
    BitStream w(body.data(), int(body.size()));
    sent->m_CutRequest = 1;
    sent->Write(w);
    ASSERT_FALSE(w.Failed());
    EXPECT_LE(w.GetPosition(), ReplayMessage::kMaxBody);
    EXPECT_EQ(ReplayMessage::ms_CutToggle, 1);

    // The receiving console still has the old toggle.
    ReplayMessage::ms_CutToggle = 0;
    ReplayMessage got;
    got.ResetSnapshot();
    BitStream r(body.data(), w.GetPosition());
    ASSERT_TRUE(got.Decode(r));
    EXPECT_EQ(got.m_CutFlag, 1);
    EXPECT_NEAR(got.m_Ball.m_Position[0], 321.0f, 0.5f);
    EXPECT_EQ(got.m_Ball.m_Flags, 0x2d);
    EXPECT_EQ(got.m_Control.m_SlotPlayer[4], 30);
    EXPECT_EQ(got.m_Control.m_Word, 0x0412);
    EXPECT_EQ(got.m_Situation.Minutes(), 12);
    EXPECT_EQ(got.m_Situation.Seconds(), 34);
    EXPECT_EQ(got.m_Situation.m_Angle, 64000);
    EXPECT_EQ(got.m_Situation.m_Distance, 1234);
    EXPECT_EQ(got.m_Situation.m_Extra, 5);
    EXPECT_EQ(got.m_Situation.m_Featured[1], 29);
    for (int i = 0; i < 22; ++i) {
        EXPECT_TRUE(got.m_Persons[i].m_Active) << i;
        // Out of view: the lowest level, 9 bits over 120 m.
        EXPECT_NEAR(got.m_Persons[i].m_Position[0], float(100 * i - 2000), 24.0f);
        EXPECT_FLOAT_EQ(got.m_Persons[i].m_Position[1], 10000.0f);
    }
    EXPECT_FALSE(got.m_Persons[22].m_Active);
    // The same toggle again: no cut.
    BitStream again(body.data(), w.GetPosition());
    ASSERT_TRUE(got.Decode(again));
    EXPECT_EQ(got.m_CutFlag, 0);

    // A body cut short changes nothing of the shown snapshot.
    for (int cut : {1, 30, w.GetPosition() - 1}) {
        BitStream shortBody(body.data(), cut);
        EXPECT_FALSE(got.Decode(shortBody)) << cut;
        EXPECT_TRUE(got.m_Persons[21].m_Active);
        EXPECT_EQ(got.m_Situation.m_Featured[1], 29);
    }

    // An index past the officials (57) is passed over, the rest is read.
    // The first record's index: 1 + 196 ball + 88 control + 96 situation
    // (kind 3 and the extra byte) + the 5-bit count.
    const int at = 1 + 196 + 88 + 96 + 5;
    BitStream patch(body.data(), int(body.size()));
    patch.WriteBitsAt(57, 6, at / 8, at % 8);
    BitStream skipped(body.data(), w.GetPosition());
    ReplayMessage other;
    other.ResetSnapshot();
    ASSERT_TRUE(other.Decode(skipped));
    EXPECT_FALSE(other.m_Persons[0].m_Active);
    EXPECT_TRUE(other.m_Persons[1].m_Active);
}

TEST(Snapshot, AtMostThirtyOneRecordsTheFarthestFromTheBallLeftOut)
{
    auto sent = MakeSnapshot(40);
    std::vector<std::uint8_t> body(ReplayMessage::kMaxBody);
    BitStream w(body.data(), int(body.size()));
    sent->Write(w);
    ASSERT_FALSE(w.Failed());
    ReplayMessage got;
    got.ResetSnapshot();
    BitStream r(body.data(), w.GetPosition());
    ASSERT_TRUE(got.Decode(r));
    int active = 0;
    for (const NetEntityState& p : got.m_Persons) active += p.m_Active;
    EXPECT_EQ(active, 31);
    // Person i lies i * 10^7 from the ball: the last nine stay out.
    EXPECT_TRUE(got.m_Persons[30].m_Active);
    EXPECT_FALSE(got.m_Persons[31].m_Active);
    EXPECT_EQ(sent->m_Kinds[39], 0);
}

// A body whose ball lies at x (centimetres); cut starts a new sequence.
std::vector<std::uint8_t> BallBody(float x, bool cut = false)
{
    auto m = MakeSnapshot(2);
    m->m_Ball.m_Position[0] = x;
    m->m_Situation.m_Clock = ReplayMessage::PackClock(10, int(x / 100.0f), 1, false, false, true);
    m->m_CutRequest = cut ? 1 : 0;
    std::vector<std::uint8_t> body(ReplayMessage::kMaxBody);
    BitStream w(body.data(), int(body.size()));
    m->Write(w);
    body.resize(std::size_t(w.GetPosition()));
    return body;
}

struct Buffered : ::testing::Test {
    SnapshotBuffer* buffer = nullptr;
    std::vector<std::vector<std::uint8_t>> bodies;
    ReplayMessage shown;
    void SetUp() override
    {
        ReplayMessage::ms_CutToggle = 0;
        buffer = SnapshotBuffer::Create();
    }
    void TearDown() override { SnapshotBuffer::Destroy(); }
    bool Add(int frame, float x, int now, bool cut = false)
    {
        bodies.push_back(BallBody(x, cut));
        NetMessageEntry e;
        e.m_Type = 0;
        e.m_Frame = frame;
        e.m_pBody = bodies.back().data();
        e.m_Length = std::uint16_t(bodies.back().size());
        return buffer->Add(e, now, 0);
    }
    float BallAt(int now)
    {
        return buffer->Interpolate(now, 0, shown) ? shown.m_Ball.m_Position[0] : -1.0f;
    }
};

TEST_F(Buffered, SnapshotsAreShownInTimeOrderBlendedBetweenBeforeAndAfter)
{
    EXPECT_EQ(BallAt(0), -1.0f);  // nothing yet
    // The later one arrives first.
    ASSERT_TRUE(Add(6, 600.0f, 1));
    EXPECT_NEAR(BallAt(1), 600.0f, 1.0f);  // only a future one: shown as it is
    ASSERT_TRUE(Add(3, 300.0f, 1));
    EXPECT_EQ(buffer->GetFutureCount(), 2);
    EXPECT_NEAR(BallAt(4), 400.0f, 1.0f);  // a third of the way from 3 to 6
    EXPECT_NEAR(BallAt(5), 500.0f, 1.0f);
    EXPECT_EQ(buffer->GetCarryCount(), 0);
    // A late snapshot older than both before it is passed over.
    ASSERT_TRUE(Add(0, 0.0f, 7));
    EXPECT_EQ(buffer->GetPastCount(), 2);
    // Nothing newer: carried forward along the line from 3 to 6.
    EXPECT_NEAR(BallAt(9), 900.0f, 1.0f);
    EXPECT_TRUE(buffer->IsExtrapolating());
    EXPECT_EQ(buffer->GetCarryCount(), 1);
    // At most 60 frames on; the count stops at 60.
    for (int now = 10; now < 100; ++now) BallAt(now);
    EXPECT_EQ(buffer->GetCarryCount(), SnapshotBuffer::kMaxCarry);
    EXPECT_NEAR(BallAt(200), 600.0f + 300.0f * 20.0f, 2.0f);
    // A new snapshot: blended again.
    ASSERT_TRUE(Add(201, 1000.0f, 200));
    BallAt(200);
    EXPECT_EQ(buffer->GetCarryCount(), 0);
    EXPECT_FALSE(buffer->IsExtrapolating());
}

TEST_F(Buffered, ACutIsNeverBlendedAndTheSlotsAreFew)
{
    ASSERT_TRUE(Add(0, 0.0f, 0));
    ASSERT_TRUE(Add(10, 1000.0f, 0, true));
    EXPECT_NEAR(BallAt(4), 0.0f, 1.0f);     // before the middle: the old one
    EXPECT_NEAR(BallAt(6), 1000.0f, 1.0f);  // after it: the cut
    // The blend: headings the short way round, the clock in seconds.
    ReplayMessage a, b, out;
    a.ResetSnapshot();
    b.ResetSnapshot();
    a.m_Persons[0].m_Active = b.m_Persons[0].m_Active = 1;
    a.m_Persons[0].m_Heading = 3.0f;
    b.m_Persons[0].m_Heading = -3.0f;
    a.m_Situation.m_Clock = ReplayMessage::PackClock(10, 50, 1, false, false, false);
    b.m_Situation.m_Clock = ReplayMessage::PackClock(11, 10, 1, false, false, false);
    SnapshotBuffer::Blend(a, b, 0.5f, out);
    EXPECT_NEAR(std::fabs(out.m_Persons[0].m_Heading), kPi, 0.01f);
    EXPECT_EQ(out.m_Situation.Minutes(), 11);
    EXPECT_EQ(out.m_Situation.Seconds(), 0);
    // One of the two missing: the record of t's side, else none.
    b.m_Persons[0].m_Active = 0;
    SnapshotBuffer::Blend(a, b, 0.4f, out);
    EXPECT_TRUE(out.m_Persons[0].m_Active);
    SnapshotBuffer::Blend(a, b, 0.6f, out);
    EXPECT_FALSE(out.m_Persons[0].m_Active);

    // Twenty bodies are kept at most; what comes beyond is dropped.
    buffer->Clear();
    for (int i = 0; i < SnapshotBuffer::kSlots; ++i) ASSERT_TRUE(Add(100 + i, 1.0f, 0)) << i;
    EXPECT_FALSE(Add(200, 1.0f, 0));
    // Not a snapshot, or longer than a frame's bytes: refused.
    buffer->Clear();
    NetMessageEntry other;
    other.m_Type = 3;
    other.m_pBody = bodies[0].data();
    other.m_Length = 4;
    EXPECT_FALSE(buffer->Add(other, 0, 0));
    other.m_Type = 0;
    other.m_Length = SnapshotBuffer::kSlotBytes + 1;
    EXPECT_FALSE(buffer->Add(other, 0, 0));
}

}  // namespace
