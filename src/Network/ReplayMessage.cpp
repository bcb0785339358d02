/*
 * Builds the match snapshot on the serving console and turns a received one back into state.
 * Update lets the capture hook fill the object, Clone carries that state into a pooled copy, and
 * Write sends ball, control and situation before ChooseKinds spends the remaining budget on
 * persons. On the receiving side Read hands the body to the snapshot buffer if there is one, or
 * else decodes and applies it at once. Write and Decode must keep the same field order, ranges and
 * widths, since the stream carries no field tags.
 */
#include "Network/ReplayMessage.h"

#include "Network/BitStream.h"
#include "Network/NetMessageManager.h"
#include "Network/NetworkFrameClock.h"
#include "Network/QuantizedValue.h"
#include "Network/SnapshotBuffer.h"

#include <algorithm>
#include <memory>
#include <vector>

int ReplayMessage::ms_CutToggle = 0;
// ChooseKinds compares against these to hold a person's level steady near a distance limit, so
// they must outlive the pooled copies that do the writing.
std::uint8_t ReplayMessage::ms_PreviousKinds[ReplayMessage::kPersons] = {};
ReplayMessage::Hooks ReplayMessage::ms_Hooks;

namespace {

constexpr float kSnapshotPi = 3.14159265f;

struct Range {
    float minimum, maximum;
    int bits;
};
// Write and Decode share these ranges, so a change here alters both ends of the format. Values
// outside are clamped: a ball height below 10.8 arrives as 10.8. Fifteen bits over 13000 units
// give steps of about 0.4.
constexpr Range kBallPosition[3] = {{-6500, 6500, 15}, {10.8f, 1600, 13}, {-5500, 5500, 15}};
constexpr Range kBallVelocity = {-2000, 2000, 14};
constexpr Range kBallSpin = {-8000, 8000, 14};
constexpr Range kBallRotation[4] = {{-1, 1, 15}, {-1, 1, 15}, {-1, 1, 15}, {-kSnapshotPi, kSnapshotPi, 16}};

void PutQuantized(BitStream& s, float v, const Range& r) { QuantizedValue::Write(s, v, r.minimum, r.maximum, r.bits); }
float TakeQuantized(BitStream& s, const Range& r) { return QuantizedValue::Read(s, r.minimum, r.maximum, r.bits); }

void PutByte8(BitStream& s, unsigned v) { s.WriteBits(v & 0xff, 8); }
std::uint8_t TakeByte8(BitStream& s) { return std::uint8_t(s.ReadBits(8)); }
// Low byte first, whatever the machine's byte order; TakeWord16 reads in the same order.
void PutWord16(BitStream& s, unsigned v)
{
    PutByte8(s, v);
    PutByte8(s, v >> 8);
}
std::uint16_t TakeWord16(BitStream& s)
{
    const unsigned lo = TakeByte8(s);
    return std::uint16_t(lo | unsigned(TakeByte8(s)) << 8);
}

bool SnapshotServing()
{
    NetMessageManager* manager = NetMessageManager::GetInstance();
    return manager != nullptr && manager->IsSessionServer();
}

}  // namespace

// The pool must be installed before the allocation, because the registered object is itself taken
// from it. One object fewer is therefore left for Clone.
ReplayMessage* ReplayMessage::InstallAndRegister(NetMessageManager& manager)
{
    std::vector<std::unique_ptr<NetMessage>> objects;
    for (int i = 0; i < NetMessageManager::PoolCount(kType); ++i) objects.push_back(std::make_unique<ReplayMessage>());
    manager.InstallPool(kType, std::move(objects));
    auto* registered = static_cast<ReplayMessage*>(manager.AllocateFromPool(kType));
    manager.Register(registered);
    return registered;
}

NetMessage* ReplayMessage::Clone()
{
    NetMessageManager* manager = NetMessageManager::GetInstance();
    auto* copy = manager ? static_cast<ReplayMessage*>(manager->AllocateFromPool(kType)) : nullptr;
    // Returning here leaves m_CutRequest set, so a cut is not lost when no copy can be had; a
    // later successful Clone carries it.
    if (!copy) return nullptr;
    copy->CopyBase(*this);
    copy->CopySnapshot(*this);
    copy->m_CutRequest = m_CutRequest;
    copy->m_Budget = m_Budget;
    std::copy(std::begin(m_Views), std::end(m_Views), std::begin(copy->m_Views));
    copy->m_Takers[0] = m_Takers[0];
    copy->m_Takers[1] = m_Takers[1];
    copy->m_CameraBehaviour12 = m_CameraBehaviour12;
    // The cut request travels with the copy that is sent.
    m_CutRequest = 0;
    return copy;
}

void ReplayMessage::ResetSnapshot()
{
    for (int i = 0; i < kPersons; ++i) {
        m_Persons[i].Clear();
        // The index is restored after Clear so that a record's index matches its place in the
        // array.
        m_Persons[i].m_Index = std::uint8_t(i);
    }
    m_Ball = NetBallRecord{};
    m_Control = NetControlRecord{};
    m_Situation = NetSituationRecord{};
    m_CutFlag = 0;
}

// Copies the match state and the kinds only. Budget, views, takers, cut request and frame stamp
// stay as they were; Clone copies the ones it needs itself.
void ReplayMessage::CopySnapshot(const ReplayMessage& from)
{
    std::copy(std::begin(from.m_Persons), std::end(from.m_Persons), std::begin(m_Persons));
    m_Ball = from.m_Ball;
    m_Control = from.m_Control;
    m_Situation = from.m_Situation;
    m_CutFlag = from.m_CutFlag;
    m_Officials = from.m_Officials;
    std::copy(std::begin(from.m_Kinds), std::end(from.m_Kinds), std::begin(m_Kinds));
}

void ReplayMessage::Update()
{
    if (!SnapshotServing()) {
        m_SendEnabled = 0;
        return;
    }
    m_SendEnabled = 1;
    if (ms_Hooks.capture) ms_Hooks.capture(*this);
}

int ReplayMessage::PeriodEndMinutes(int period)
{
    switch (period) {
    case 1: return 45;
    case 2: return 90;
    case 3:
    case 4:
    case 6: return 105;
    case 5:
    case 7: return 120;
    default: return 1000;
    }
}

// The cap also applies at the exact minute, so 45:20 in period 1 becomes 45:00. In period 2, 67:30
// with only normalPlay set packs as 67 + 30 * 128 + 32768 = 36675. The clamps keep minutes and
// seconds inside their seven and six bits, so they cannot spill into the neighbouring fields.
std::uint16_t ReplayMessage::PackClock(int minutes, int seconds, int period, bool timeUp, bool ballHeld,
                                       bool normalPlay)
{
    const int end = PeriodEndMinutes(period);
    if (minutes >= end) {
        minutes = end;
        seconds = 0;
    }
    minutes = std::clamp(minutes, 0, 127);
    seconds = std::clamp(seconds, 0, 63);
    return std::uint16_t(minutes | seconds << 7 | (timeUp ? 1 << 13 : 0) | (ballHeld ? 1 << 14 : 0) |
                         (normalPlay ? 1 << 15 : 0));
}

// Gives everyone a base kind, 1 or 2, then upgrades persons of kind 2 in four passes while the
// budget lasts. A person of kind 1 enters neither list, so only being a taker can raise it. The
// passes run from the costliest claim near the camera outwards, and previous adds hysteresis so
// that levels do not flicker from one snapshot to the next.
void ReplayMessage::ChooseKinds(const PersonView (&persons)[kPersons], const int (&takers)[2], bool cameraBehaviour12,
                                const int (&sizes)[PoseCompression::kLevels], int budget,
                                std::uint8_t (&previous)[kPersons], std::uint8_t (&kinds)[kPersons])
{
    const bool takerKnown = takers[0] >= 0 || takers[1] >= 0;
    std::vector<int> byCamera, byBall;
    for (int i = 0; i < kPersons; ++i) {
        const PersonView& p = persons[i];
        int kind = 0;
        if (p.hasEntity) {
            if (p.wantsDetail)
                kind = 2;
            else if (!takerKnown && !cameraBehaviour12)
                kind = p.inView ? 2 : 1;
            else
                kind = 1;
        }
        kinds[i] = std::uint8_t(kind);
        if (kind == 2) {
            byCamera.push_back(i);
            byBall.push_back(i);
        }
    }
    std::stable_sort(byCamera.begin(), byCamera.end(),
                     [&](int a, int b) { return persons[a].cameraDistance < persons[b].cameraDistance; });
    std::stable_sort(byBall.begin(), byBall.end(),
                     [&](int a, int b) { return persons[a].ballDistance < persons[b].ballDistance; });

    // Everyone's base record is charged first. This may leave remaining at zero or below; then no
    // upgrade is tried, but nobody is dropped either.
    long remaining = budget;
    for (int i = 0; i < kPersons; ++i)
        if (kinds[i] > 0) remaining -= sizes[kinds[i] - 1];

    // One pass: from the nearest, until the distance limit or the first
    // upgrade the budget cannot pay; choose gives the new kind of a person
    // still of kind 2 (2: none).
    auto pass = [&](const std::vector<int>& list, bool camera, float limit, auto choose) {
        for (int i : list) {
            const float d = camera ? persons[i].cameraDistance : persons[i].ballDistance;
            // The list is sorted by this same distance, so everyone after this person is beyond
            // the limit too.
            if (d > limit) return;
            if (kinds[i] != 2) continue;
            const int kind = choose(d, previous[i]);
            if (kind == 2) continue;
            // The base record of kind 2 is already paid for, so only the difference counts: with
            // sizes of 20 for kind 2 and 35 for kind 5, the upgrade costs 15.
            const int cost = sizes[kind - 1] - sizes[1];
            if (cost > remaining) return;
            remaining -= cost;
            kinds[i] = std::uint8_t(kind);
        }
    };
    if (remaining > 0) {
        // Distances are squared. Between 6500000 and 8000000 a person who had kind 4 keeps it
        // while others get 5, so standing near the limit does not switch levels each time.
        pass(byCamera, true, 8000000.0f, [](float d, int prev) { return prev == 4 && d >= 6500000.0f ? 4 : 5; });
        // Persons near the ball get kind 4 even when far from the camera. Up to 700000 (about 837
        // units) it is given outright; from there to 1000000 only to those who had it before.
        pass(byBall, false, 1000000.0f, [](float d, int prev) { return d <= 700000.0f || prev == 4 ? 4 : 2; });
        pass(byCamera, true, 22000000.0f,
             [](float d, int prev) { return prev == 3 && d >= 15000000.0f ? 3 : 4; });
        // Persons closer than 22000000 reach this pass still at kind 2 when an earlier pass
        // stopped on the budget. They are offered kind 3, or kind 4 again if they had it and are
        // not too near. From 30000000 on, a person who had kind 2 stays there.
        pass(byCamera, true, 40000000.0f, [](float d, int prev) {
            if (prev == 2 && d >= 30000000.0f) return 2;
            if (prev == 4 && d >= 6500000.0f && d <= 22000000.0f) return 4;
            return 3;
        });
    }
    // Set last so that it overrides the passes, and outside the budget count. WriteSection still
    // leaves out a taker whose record is inactive or has no position.
    for (int taker : takers)
        if (taker >= 0 && taker < kPersons) kinds[taker] = 6;
    std::copy(std::begin(kinds), std::end(kinds), std::begin(previous));
}

// Writes the number of records, then the records in ascending index. The count must be settled
// first because it precedes them: with 34 players to send and a limit of 31, the three farthest
// from the ball get kind 0 and are skipped.
void ReplayMessage::WriteSection(BitStream& stream, int first, int count, int countBits, int maxRecords)
{
    std::vector<int> sent;
    for (int i = first; i < first + count; ++i)
        if (m_Kinds[i] != 0 && m_Persons[i].m_Active && m_Persons[i].HasData()) sent.push_back(i);
    // The count has so many bits: past it, the farthest from the ball stay out.
    if (int(sent.size()) > maxRecords) {
        std::stable_sort(sent.begin(), sent.end(),
                         [&](int a, int b) { return m_Views[a].ballDistance < m_Views[b].ballDistance; });
        for (std::size_t k = std::size_t(maxRecords); k < sent.size(); ++k) m_Kinds[sent[k]] = 0;
        sent.resize(std::size_t(maxRecords));
        // Trimming left the list in order of ball distance; this restores index order.
        std::sort(sent.begin(), sent.end());
    }
    stream.WriteBits(sent.size(), countBits);
    for (int i : sent) {
        NetEntityState record = m_Persons[i];
        // Decode files a record by the index it carries, so the array position is forced into the
        // copy and the stored record stays untouched.
        record.m_Index = std::uint8_t(i);
        record.Write(stream, m_Kinds[i]);
    }
}

void ReplayMessage::Write(BitStream& stream)
{
    const int start = stream.GetByteCount();
    // A toggle survives loss where a flag would not: if the snapshot that changed it from 0 to 1
    // is lost, the next still carries 1 and a receiver holding 0 sees the cut.
    if (m_CutRequest) {
        ms_CutToggle ^= 1;
        m_CutRequest = 0;
    }
    stream.WriteBits(std::uint32_t(ms_CutToggle), 1);

    for (int a = 0; a < 3; ++a) PutQuantized(stream, m_Ball.m_Position[a], kBallPosition[a]);
    for (float v : m_Ball.m_Velocity) PutQuantized(stream, v, kBallVelocity);
    for (float v : m_Ball.m_Spin) PutQuantized(stream, v, kBallSpin);
    for (int a = 0; a < 4; ++a) PutQuantized(stream, m_Ball.m_Rotation[a], kBallRotation[a]);
    PutByte8(stream, m_Ball.m_Flags);

    for (std::uint8_t player : m_Control.m_SlotPlayer) PutByte8(stream, player);
    PutWord16(stream, m_Control.m_Word);
    PutByte8(stream, m_Control.m_Flag);

    const NetSituationRecord& s = m_Situation;
    PutWord16(stream, s.m_Clock);
    PutWord16(stream, s.m_Flags);
    // Only the low byte travels. It holds the kind and bit 6, which decide the optional fields
    // below, so the reader can tell from it alone which of them follow.
    PutByte8(stream, s.m_State);
    if (s.Kind() == 3) {
        PutWord16(stream, s.m_Angle);
        PutWord16(stream, s.m_Distance);
    }
    if (s.Kind() == 4)
        for (std::uint8_t r : s.m_References) PutByte8(stream, r);
    if (s.m_State & 0x40) PutByte8(stream, s.m_Extra);
    PutByte8(stream, s.m_Featured[0]);
    PutByte8(stream, s.m_Featured[1]);

    int sizes[PoseCompression::kLevels];
    for (int level = 0; level < PoseCompression::kLevels; ++level) sizes[level] = PoseCompression::Get().RecordBytes(level);
    // The budget is reduced by what has been written so far, and the situation part varies in
    // length, so the kinds can only be chosen at this point.
    ChooseKinds(m_Views, m_Takers, m_CameraBehaviour12 != 0, sizes, m_Budget - (stream.GetPosition() - start),
                ms_PreviousKinds, m_Kinds);
    WriteSection(stream, 0, kPlayers, 5, kMaxPlayerRecords);
    if (m_Officials) WriteSection(stream, kPlayers, kOfficials, 2, kMaxOfficialRecords);
    // Padding comes before the hook so that the body ends on a whole byte; its start is then found
    // by stepping back from the current position by its length.
    stream.PadToByte();
    if (ms_Hooks.written && !stream.Failed() && stream.GetCurrent())
        ms_Hooks.written(stream.GetCurrent() - (stream.GetByteCount() - start), stream.GetByteCount() - start, m_Frame);
}

// Reads the fields in the order Write sent them. The scratch object is static and shared by all
// calls, so two decodes must not overlap.
bool ReplayMessage::Decode(BitStream& stream, bool followCut)
{
    // Read whole into a scratch snapshot: a body cut short changes nothing.
    static ReplayMessage scratch;
    scratch.ResetSnapshot();
    // Whether officials follow is not in the body, so this object's own setting decides it and
    // must match the sender's.
    scratch.m_Officials = m_Officials;
    const int toggle = int(stream.ReadBits(1));

    NetBallRecord& b = scratch.m_Ball;
    for (int a = 0; a < 3; ++a) b.m_Position[a] = TakeQuantized(stream, kBallPosition[a]);
    for (float& v : b.m_Velocity) v = TakeQuantized(stream, kBallVelocity);
    for (float& v : b.m_Spin) v = TakeQuantized(stream, kBallSpin);
    for (int a = 0; a < 4; ++a) b.m_Rotation[a] = TakeQuantized(stream, kBallRotation[a]);
    b.m_Flags = TakeByte8(stream);

    for (std::uint8_t& player : scratch.m_Control.m_SlotPlayer) player = TakeByte8(stream);
    scratch.m_Control.m_Word = TakeWord16(stream);
    scratch.m_Control.m_Flag = TakeByte8(stream);

    NetSituationRecord& s = scratch.m_Situation;
    s.m_Clock = TakeWord16(stream);
    s.m_Flags = TakeWord16(stream);
    s.m_State = TakeByte8(stream);
    if (s.Kind() == 3) {
        s.m_Angle = TakeWord16(stream);
        s.m_Distance = TakeWord16(stream);
    }
    if (s.Kind() == 4)
        for (std::uint8_t& r : s.m_References) r = TakeByte8(stream);
    if (s.m_State & 0x40) s.m_Extra = TakeByte8(stream);
    s.m_Featured[0] = TakeByte8(stream);
    s.m_Featured[1] = TakeByte8(stream);

    auto section = [&](int countBits) {
        const int count = int(stream.ReadBits(countBits));
        for (int k = 0; k < count && !stream.Failed(); ++k) {
            NetEntityState record;
            // The index has six bits, 0 to 63, while persons end at 54. If an index occurs twice,
            // the later record wins.
            record.Read(stream);
            // Indices past the officials name nobody: the record is passed over.
            if (record.m_Index < kPersons) scratch.m_Persons[record.m_Index] = record;
        }
    };
    section(5);
    if (m_Officials) section(2);
    if (stream.Failed()) return false;

    // Compared before the toggle is adopted; the other way round a cut would never show. Both
    // steps come after the failure check, so a short body does not use up the cut.
    scratch.m_CutFlag = toggle != ms_CutToggle;
    if (followCut) ms_CutToggle = toggle;
    CopySnapshot(scratch);
    return true;
}

void ReplayMessage::Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered)
{
    // With a snapshot buffer present the target is left alone: the raw body is stored with its
    // arrival time, and the written hook runs only if Add accepts it.
    auto* target = static_cast<ReplayMessage*>(registered ? registered : this);
    // A client's buffer keeps the snapshots in time order; it shows them.
    if (SnapshotBuffer* buffer = SnapshotBuffer::GetInstance()) {
        const NetworkFrameClock* clock = NetworkFrameClock::GetInstance();
        if (buffer->Add(entry, clock ? clock->GetFrame() : 0, clock ? clock->m_CyclesIntoFrame : 0) && ms_Hooks.written)
            ms_Hooks.written(entry.m_pBody, entry.m_Length, entry.m_Frame);
        return;
    }
    if (!target->Decode(stream)) return;
    // The stamps are set before the apply hook, which receives the whole snapshot and may read
    // them.
    target->m_Frame = entry.m_Frame;
    target->m_Cycles = entry.m_Cycles;
    if (ms_Hooks.apply) ms_Hooks.apply(*target);
}
