/*
 * Keeps received match snapshots as undecoded bodies and turns them into the one state to show at
 * a given moment. Add copies a body into a free slot and files an entry for it as past or future;
 * Interpolate moves the entries whose moment has gone by, picks two, decodes them and hands them
 * to Blend or Extend. Slots circulate between m_Free and the two lists, so whatever drops an entry
 * must release its slot exactly once. Two decoded copies are kept by frame number, which spares
 * decoding the same bodies on every call.
 */
#include "Network/SnapshotBuffer.h"

#include "Network/BitStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

SnapshotBuffer* s_pSnapshotBuffer = nullptr;
constexpr float kBufferPi = 3.14159265358979f;
constexpr float kNear = 0.00001f;

float BlendLinear(float a, float b, float t) { return a + (b - a) * t; }

// The heading the shorter way round.
float LerpHeading(float a, float b, float t)
{
    // Both headings are taken to lie within -pi to pi, so one correction by a full turn is enough.
    // From 3.0 to -3.0 the difference of -6.0 becomes about 0.283, and halfway gives about 3.14
    // instead of 0. The result is not wrapped back and can pass pi.
    float d = b - a;
    if (d > kBufferPi) d -= 2.0f * kBufferPi;
    if (d < -kBufferPi) d += 2.0f * kBufferPi;
    return a + d * t;
}

NetQuat BlendRotation(const NetQuat& a, NetQuat b, float t)
{
    float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation; flipping b when the dot product is
    // negative takes the shorter arc.
    if (c < 0.0f) {
        b = NetQuat{-b.x, -b.y, -b.z, -b.w};
        c = -c;
    }
    float wa = 1.0f - t, wb = t;
    // Nearly equal rotations keep the linear weights, because the sine of their angle nears zero
    // and cannot be divided by.
    if (c <= 0.999999f) {
        const float angle = std::acos(std::min(c, 1.0f));
        const float s = std::sin(angle);
        wa = std::sin((1.0f - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    return NetQuat{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

// Minutes sit in bits 0-6 and seconds in bits 7-12: 45:30 is 45 + 30 * 128 = 3885, which comes
// back as 2730 seconds.
int ClockSeconds(std::uint16_t clock) { return (clock & 0x7f) * 60 + ((clock >> 7) & 0x3f); }

// Packs seconds into a clock word and takes only the top two bits from flags. Bit 0x2000 is
// dropped, so a caller that needs it must set it again. Negative times become 0:00, and minutes
// stop at 127, the most that seven bits hold.
std::uint16_t ClockOfSeconds(int seconds, std::uint16_t flags)
{
    seconds = std::max(seconds, 0);
    const int minutes = std::min(seconds / 60, 127);
    return static_cast<std::uint16_t>(minutes | (seconds % 60) << 7 | (flags & 0xC000));
}

}  // namespace

SnapshotBuffer* SnapshotBuffer::Create()
{
    Destroy();
    s_pSnapshotBuffer = new SnapshotBuffer;
    // Filled from the top down because slots are taken from the back, so slot 0 goes out first.
    for (int i = kSlots - 1; i >= 0; --i) s_pSnapshotBuffer->m_Free.push_back(i);
    ReplayMessage::ms_CutToggle = 0;
    return s_pSnapshotBuffer;
}

void SnapshotBuffer::Destroy()
{
    delete s_pSnapshotBuffer;
    s_pSnapshotBuffer = nullptr;
}

SnapshotBuffer* SnapshotBuffer::GetInstance() { return s_pSnapshotBuffer; }

double SnapshotBuffer::TimeOf(int frame, std::uint32_t cycles)
{
    // The fraction is held within 0-1, so a large cycle count cannot push a stamp past the start
    // of the next frame. Frame 10 with 2949120 cycles gives 10.5.
    return frame + std::min(std::max(static_cast<double>(cycles) / kCyclesPerFrame, 0.0), 1.0);
}

void SnapshotBuffer::Clear()
{
    for (const Entry& e : m_Past) Release(e);
    for (const Entry& e : m_Future) Release(e);
    m_Past.clear();
    m_Future.clear();
    // The decoded copies stay allocated, but without a frame number they match no entry and are
    // simply written over later.
    m_KeptFrame[0] = m_KeptFrame[1] = -1;
    m_Carry = 0;
    m_Extrapolating = false;
}

void SnapshotBuffer::FilePast(const Entry& e)
{
    m_Past.push_back(e);
    std::stable_sort(m_Past.begin(), m_Past.end(), [](const Entry& a, const Entry& b) { return a.Time() < b.Time(); });
    // The earliest entry goes first, and that can be the one just filed: with times 10 and 13
    // held, a late 8 sorts to the front and is released at once.
    while (static_cast<int>(m_Past.size()) > kMaxPast) {
        Release(m_Past.front());
        m_Past.erase(m_Past.begin());
    }
}

void SnapshotBuffer::FileFuture(const Entry& e)
{
    m_Future.push_back(e);
    std::stable_sort(m_Future.begin(), m_Future.end(),
                     [](const Entry& a, const Entry& b) { return a.Time() < b.Time(); });
}

bool SnapshotBuffer::Add(const NetMessageEntry& entry, int nowFrame, std::uint32_t nowCycles)
{
    if (entry.m_Type != ReplayMessage::kType || !entry.m_pBody || entry.m_Length == 0 || entry.m_Length > kSlotBytes)
        return false;
    // The future list has no limit of its own; the slots bound it, and a snapshot that arrives
    // while all 20 are taken is refused.
    if (m_Free.empty()) return false;
    Entry e;
    e.frame = entry.m_Frame;
    e.cycles = static_cast<std::uint32_t>(entry.m_Cycles);
    e.length = entry.m_Length;
    e.slot = m_Free.back();
    m_Free.pop_back();
    std::memcpy(m_Bodies[e.slot], entry.m_pBody, static_cast<std::size_t>(e.length));
    // A slot taken again: its old decoding is no longer kept.
    for (int k = 0; k < 2; ++k)
        if (m_KeptFrame[k] == e.frame) m_KeptFrame[k] = -1;
    // A snapshot stamped exactly now counts as future, by the same strict comparison with which
    // Interpolate moves entries.
    if (e.Time() < TimeOf(nowFrame, nowCycles))
        FilePast(e);
    else
        FileFuture(e);
    return true;
}

// The pointer leads into one of the two kept copies and holds only until a later call decodes over
// that copy. A caller that needs two snapshots at once must therefore name the first one's frame
// in the second call.
const ReplayMessage* SnapshotBuffer::Decoded(const Entry& e, int keepFrame)
{
    for (int k = 0; k < 2; ++k)
        if (m_KeptFrame[k] == e.frame && m_Kept[k]) return m_Kept[k].get();
    // Into the empty copy, else over the older one (never over the one of
    // keepFrame, still in use).
    int k = m_KeptFrame[0] < 0 ? 0 : m_KeptFrame[1] < 0 ? 1 : (m_KeptFrame[0] < m_KeptFrame[1] ? 0 : 1);
    if (keepFrame >= 0 && m_KeptFrame[k] == keepFrame) k = 1 - k;
    if (!m_Kept[k]) m_Kept[k] = std::make_unique<ReplayMessage>();
    ReplayMessage& copy = *m_Kept[k];
    copy.ResetSnapshot();
    // Bodies are read with room to spare past their end.
    std::uint8_t body[kSlotBytes + 16] = {};
    std::memcpy(body, m_Bodies[e.slot], static_cast<std::size_t>(e.length));
    // The length is rounded up to a multiple of 16: a body of 100 bytes is read as 112, the last
    // 12 being zeros.
    BitStream stream(body, (e.length + 15) / 16 * 16);
    if (!copy.Decode(stream)) {
        // The copy's former contents are already gone, so its frame number must go too, or a later
        // call would take it for a good decoding.
        m_KeptFrame[k] = -1;
        return nullptr;
    }
    copy.m_Frame = e.frame;
    copy.m_Cycles = static_cast<int>(e.cycles);
    m_KeptFrame[k] = e.frame;
    return &copy;
}

void SnapshotBuffer::Blend(const ReplayMessage& a, const ReplayMessage& b, float t, ReplayMessage& out)
{
    // A cut in b rules out blending: a stands until halfway and b from then on, so nothing glides
    // between two unrelated places.
    if (std::fabs(t) < kNear || (b.m_CutFlag && t < 0.5f)) return out.CopySnapshot(a);
    if (std::fabs(t - 1.0f) < kNear || b.m_CutFlag) return out.CopySnapshot(b);
    const ReplayMessage& near = t >= 0.5f ? b : a;
    out.CopySnapshot(near);
    for (int i = 0; i < ReplayMessage::kPersons; ++i) {
        const NetEntityState& pa = a.m_Persons[i];
        const NetEntityState& pb = b.m_Persons[i];
        NetEntityState& po = out.m_Persons[i];
        if (!pa.m_Active || !pb.m_Active) {
            // Only the record on t's side shows.
            const NetEntityState& side = t >= 0.5f ? pb : pa;
            if (side.m_Active) po = side; else po.Clear();
            continue;
        }
        // Fields not blended below come from b here, even while t is under 0.5.
        po = pb;
        for (int c = 0; c < 3; ++c) po.m_Position[c] = BlendLinear(pa.m_Position[c], pb.m_Position[c], t);
        po.m_Heading = LerpHeading(pa.m_Heading, pb.m_Heading, t);
        for (int j = 0; j < NetEntityState::kJoints; ++j) po.m_Joints[j] = BlendRotation(pa.m_Joints[j], pb.m_Joints[j], t);
    }
    for (int c = 0; c < 3; ++c) {
        out.m_Ball.m_Position[c] = BlendLinear(a.m_Ball.m_Position[c], b.m_Ball.m_Position[c], t);
        out.m_Ball.m_Spin[c] = BlendLinear(a.m_Ball.m_Spin[c], b.m_Ball.m_Spin[c], t);
    }
    const NetQuat ra{a.m_Ball.m_Rotation[0], a.m_Ball.m_Rotation[1], a.m_Ball.m_Rotation[2], a.m_Ball.m_Rotation[3]};
    const NetQuat rb{b.m_Ball.m_Rotation[0], b.m_Ball.m_Rotation[1], b.m_Ball.m_Rotation[2], b.m_Ball.m_Rotation[3]};
    const NetQuat r = BlendRotation(ra, rb, t);
    out.m_Ball.m_Rotation[0] = r.x, out.m_Ball.m_Rotation[1] = r.y;
    out.m_Ball.m_Rotation[2] = r.z, out.m_Ball.m_Rotation[3] = r.w;
    // The clock: the time up's word as it stands, else the seconds blended.
    if ((b.m_Situation.m_Clock & 0x2000) != 0) {
        out.m_Situation.m_Clock = b.m_Situation.m_Clock;
        out.m_Situation.m_Flags = b.m_Situation.m_Flags;
    } else {
        // Fractions of a second are cut off: 100 and 103 seconds at t = 0.5 give 101.5, stored as
        // 101.
        const float seconds = BlendLinear(float(ClockSeconds(a.m_Situation.m_Clock)), float(ClockSeconds(b.m_Situation.m_Clock)), t);
        out.m_Situation.m_Clock =
            static_cast<std::uint16_t>(ClockOfSeconds(static_cast<int>(seconds), near.m_Situation.m_Clock) & ~0x2000u);
    }
    // A full turn is 64800 units, and the shorter way round is taken. From 64000 to 400 the
    // difference of -63600 becomes 1200; at t = 0.75 that gives 64900, which wraps to 100.
    int angle = int(b.m_Situation.m_Angle) - int(a.m_Situation.m_Angle);
    if (angle > 32400) angle -= 64800;
    if (angle < -32400) angle += 64800;
    int blended = int(a.m_Situation.m_Angle) + static_cast<int>(float(angle) * t);
    if (blended < 0) blended += 64800;
    if (blended >= 64800) blended -= 64800;
    out.m_Situation.m_Angle = static_cast<std::uint16_t>(blended);
    out.m_Situation.m_Distance =
        static_cast<std::uint16_t>(BlendLinear(float(a.m_Situation.m_Distance), float(b.m_Situation.m_Distance), t));
}

// Starts from b and moves only positions, the ball's spin and the clock along the line from a;
// headings, joints and the ball's rotation stay as in b. A person at 10 in a and 13 in b stands at
// 16 for t = 2. One without data in either snapshot is left as b has it.
void SnapshotBuffer::Extend(const ReplayMessage& a, const ReplayMessage& b, float t, ReplayMessage& out)
{
    out.CopySnapshot(b);
    for (int i = 0; i < ReplayMessage::kPersons; ++i) {
        const NetEntityState& pa = a.m_Persons[i];
        const NetEntityState& pb = b.m_Persons[i];
        if (!pa.HasData() || !pb.HasData()) continue;
        for (int c = 0; c < 3; ++c)
            out.m_Persons[i].m_Position[c] = pb.m_Position[c] + (pb.m_Position[c] - pa.m_Position[c]) * (t - 1.0f);
    }
    for (int c = 0; c < 3; ++c) {
        out.m_Ball.m_Position[c] = BlendLinear(a.m_Ball.m_Position[c], b.m_Ball.m_Position[c], t);
        out.m_Ball.m_Spin[c] = BlendLinear(a.m_Ball.m_Spin[c], b.m_Ball.m_Spin[c], t);
    }
    const int seconds = ClockSeconds(a.m_Situation.m_Clock) +
                        static_cast<int>(float(ClockSeconds(b.m_Situation.m_Clock) - ClockSeconds(a.m_Situation.m_Clock)) * t);
    out.m_Situation.m_Clock = ClockOfSeconds(seconds, b.m_Situation.m_Clock) |
                              static_cast<std::uint16_t>(b.m_Situation.m_Clock & 0x2000);
}

bool SnapshotBuffer::Interpolate(int nowFrame, std::uint32_t nowCycles, ReplayMessage& out)
{
    m_Extrapolating = false;
    const double now = TimeOf(nowFrame, nowCycles);
    // Must run before the lists are looked at, so that the last past and the first future entry
    // lie on either side of now. The entry is filed before the erase, which would end the
    // reference to it.
    while (!m_Future.empty() && m_Future.front().Time() < now) {
        FilePast(m_Future.front());
        m_Future.erase(m_Future.begin());
    }
    out.ResetSnapshot();
    if (m_Past.empty() && m_Future.empty()) {
        m_Carry = 0;
        return false;
    }
    // With a single usable snapshot there is nothing to blend: the earliest future one is shown
    // ahead of its time, or the lone past one stands still.
    if (m_Past.empty() || (m_Past.size() == 1 && m_Future.empty())) {
        const ReplayMessage* shown = Decoded(m_Past.empty() ? m_Future.front() : m_Past.front(), -1);
        m_Carry = 0;
        if (!shown) return false;
        out.CopySnapshot(*shown);
        out.m_Frame = shown->m_Frame;
        return true;
    }
    Entry ea, eb;
    float t = 1.0f;
    // Two past entries are certain here, since the cases of none and one have returned. With
    // frames 30 and 33 and now at 36, t is 3 / 3 + 1 = 2. Beyond 60 frames d stops growing, so the
    // picture freezes. Equal frames give t = 1, which shows b.
    if (m_Future.empty()) {
        ea = m_Past[0];
        eb = m_Past[1];
        const int d = std::clamp(nowFrame - eb.frame, 0, kMaxCarry);
        const int g = eb.frame - ea.frame;
        t = g > 0 ? float(d) / float(g) + 1.0f : 1.0f;
    } else {
        ea = m_Past.back();
        eb = m_Future.front();
        // Cycle fractions count here: between 30.0 and 33.0, a now of 31.5 gives t = 0.5.
        const double span = eb.Time() - ea.Time();
        t = span > 0.0 ? static_cast<float>(std::clamp((now - ea.Time()) / span, 0.0, 1.0)) : 1.0f;
    }
    const ReplayMessage* a = Decoded(ea, -1);
    const ReplayMessage* b = a ? Decoded(eb, ea.frame) : nullptr;
    // A body that did not decode cannot be blended; it was thrown away by
    // the decoding, the other shows.
    if (!a || !b) {
        const ReplayMessage* one = a ? a : b;
        if (!one) return false;
        out.CopySnapshot(*one);
        return true;
    }
    if (t <= 1.0f) {
        Blend(*a, *b, t, out);
        m_Carry = 0;
    } else {
        Extend(*a, *b, t, out);
        m_Extrapolating = true;
        // Counts calls, not frames of distance, and starts again from zero once a blend succeeds.
        if (m_Carry < kMaxCarry) ++m_Carry;
    }
    out.m_Frame = nowFrame;
    return true;
}
