/*
 * Turns packed curves and float tracks into values, and hands finished joint poses to the pose
 * program. FcvPoseSource::Setup binds a curve file and sizes the pose array; once group values are
 * set, Update sums the curves into it and BakedPoseCard::EmitPose sends it into a job record.
 * TrackSet works apart from these: Allocate fixes the number of tracks, Bind gives them their runs
 * of keys, Step moves time on. Both readers keep pointers into the caller's data, which must stay
 * loaded while they are in use.
 */
#include "anim/BakedPose.h"

#include "anim/IAL0_AnimatedSkeleton.h"
#include "render/frame/VuMicrocodeManager.h"
#include "tools/common/DataFormats.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

namespace F = DataFormat::Fcv;

std::uint32_t U16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }

std::uint32_t U32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

// ------------------------------------------------------------- curve set

bool FcvCurveSet::Bind(const void* file, std::uint32_t size)
{
    *this = FcvCurveSet{};
    const auto* bytes = static_cast<const std::uint8_t*>(file);
    if (bytes == nullptr || size < F::kCurvesOffset || std::memcmp(bytes, "FC3", 3) != 0) {
        return false;
    }
    // Held in 64 bits so that a huge count cannot wrap the table size and slip past the check
    // below.
    const std::uint64_t n = U32(bytes + F::kCountOffset);
    const std::uint64_t keysAt = F::kCurvesOffset + n * F::kCurveSize;
    if (keysAt > size) {
        return false;
    }
    // Rounds down: a partial key at the end of the file does not count.
    const std::uint64_t keys = (size - keysAt) / F::kKeySize;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint8_t* c = bytes + F::kCurvesOffset + i * F::kCurveSize;
        if (std::uint64_t{U16(c + 6)} + U16(c + 4) > keys) {
            return false;  // the curve's keys reach past the file
        }
    }
    m_pFile = bytes;
    m_Count = static_cast<std::uint32_t>(n);
    m_KeyCount = static_cast<std::uint32_t>(keys);
    return true;
}

FcvCurveSet::Curve FcvCurveSet::GetCurve(std::uint32_t i) const
{
    // The empty curve has no keys, so Evaluate gives 0 for an index out of range.
    if (i >= m_Count) {
        return Curve{};
    }
    const std::uint8_t* c = m_pFile + F::kCurvesOffset + i * F::kCurveSize;
    return Curve{c[0], c[1], static_cast<std::uint16_t>(U16(c + 2)), static_cast<std::uint16_t>(U16(c + 4)),
                 static_cast<std::uint16_t>(U16(c + 6))};
}

int FcvCurveSet::FindTarget(std::uint32_t target)
{
    if (static_cast<int>(target) == m_LastTarget) {
        return m_LastResult;
    }
    // Curves are ordered by target: a larger target is searched on from
    // where the last search stopped.
    std::uint32_t i = m_LastTarget >= 0 && static_cast<int>(target) > m_LastTarget ? m_LastIndex : 0;
    for (; i < m_Count && GetCurve(i).target < target; ++i) {
    }
    // Kept after a miss too: the index then stands at the first curve with a larger target, still
    // a valid start for a larger one. If target 5 stopped at curve 12, target 7 goes on from 12,
    // while target 3 starts again at 0.
    m_LastTarget = static_cast<int>(target);
    m_LastIndex = i;
    m_LastResult = i < m_Count && GetCurve(i).target == target ? static_cast<int>(i) : -1;
    return m_LastResult;
}

float FcvCurveSet::KeyTime(std::uint32_t k) const
{
    const std::uint8_t* key = m_pFile + F::kCurvesOffset + m_Count * F::kCurveSize + k * F::kKeySize;
    return static_cast<float>(key[3]) / F::kTimeSteps;
}

// A key is a signed 16-bit mantissa times a power of two: mantissa 3 with exponent -1 gives 1.5,
// or -1.5 when the curve has the negate flag.
float FcvCurveSet::KeyValue(const Curve& curve, std::uint32_t k) const
{
    const std::uint8_t* key = m_pFile + F::kCurvesOffset + m_Count * F::kCurveSize + k * F::kKeySize;
    const auto mantissa = static_cast<std::int16_t>(U16(key));
    const auto exponent = static_cast<std::int8_t>(key[2]);
    const float v = std::ldexp(static_cast<float>(mantissa), exponent);
    return (curve.flags & kNegate) != 0 ? -v : v;
}

// Goes linearly from key to key and holds the last value afterwards. For a curve resting at 0
// whose first key is 4 at time 2, x = 0.5 gives 0 + 4 * 0.5 / 2 = 1.
float FcvCurveSet::Evaluate(std::uint32_t index, float x) const
{
    const Curve curve = GetCurve(index);
    if (curve.keyCount == 0) {
        return 0.0f;
    }
    x = x < 0.0f ? 0.0f : (x > 10.0f ? 10.0f : x);
    // Before the first key the curve comes from its resting value at 0.
    float t0 = 0.0f;
    float v0 = (curve.flags & kKindMask) == kKindMask ? 1.0f : 0.0f;
    for (std::uint32_t k = curve.firstKey; k < curve.firstKey + curve.keyCount; ++k) {
        const float t1 = KeyTime(k);
        const float v1 = KeyValue(curve, k);
        if (x == t1) {
            return v1;
        }
        if (x < t1) {
            return t1 > t0 ? v0 + (v1 - v0) * (x - t0) / (t1 - t0) : v1;
        }
        t0 = t1;
        v0 = v1;
    }
    return v0;  // beyond the last key
}

// ----------------------------------------------------------- pose source

bool FcvPoseSource::Setup(std::uint32_t groups, float value, const void* file, std::uint32_t size,
                          const IAL0_AnimatedSkeleton* skeleton)
{
    m_Groups.clear();
    m_Poses.clear();
    m_Value = value;
    // Without a skeleton there are no joints, so a file with even one curve is refused below.
    const std::uint32_t joints = skeleton != nullptr ? skeleton->joints.count : 0;
    if (!m_Curves.Bind(file, size)) {
        return false;
    }
    m_Groups.assign(groups, Group{});
    // Lowered to the smallest target in the loop; with no curves it stays at the joint count and
    // Update has no joint to visit.
    m_FirstJoint = joints;
    for (std::uint32_t i = 0; i < m_Curves.CurveCount(); ++i) {
        const FcvCurveSet::Curve c = m_Curves.GetCurve(i);
        if (c.target >= joints || c.target > F::kMaxTarget) {
            m_Curves = FcvCurveSet{};
            m_Groups.clear();
            return false;  // a joint the skeleton does not have
        }
        // Curves of a group beyond the requested number are left out of the masks, so Update does
        // not evaluate them. The mask has 32 bits, one for each joint.
        if (c.group < groups) {
            m_Groups[c.group].targets |= 1u << c.target;
        }
        m_FirstJoint = c.target < m_FirstJoint ? c.target : m_FirstJoint;
    }
    // Can move the array: a card given the earlier pointer needs SetPoses again after another
    // Setup.
    m_Poses.assign(joints, JointPose{});
    return true;
}

void FcvPoseSource::ClearGroups()
{
    for (Group& g : m_Groups) {
        g.value = 0.0f;
    }
}

void FcvPoseSource::SetGroupValue(std::uint32_t group, float v)
{
    if (group < m_Groups.size()) {
        m_Groups[group].value = v;
    }
}

void FcvPoseSource::Update()
{
    // The curves are added onto these poses, so each update has to start from neutral ones or the
    // sums would grow from frame to frame.
    for (JointPose& p : m_Poses) {
        p.rotation = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        p.translation = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        p.scale = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
        p.flags = JointPose::kRotation | JointPose::kTranslation | JointPose::kScale;
    }
    // Rising joint order lets FindTarget scan on instead of starting over.
    for (std::uint32_t j = m_FirstJoint; j < m_Poses.size(); ++j) {
        const int first = m_Curves.FindTarget(j);
        if (first < 0) {
            continue;
        }
        for (std::uint32_t g = 0; g < m_Groups.size(); ++g) {
            if (!(m_Groups[g].value > 0.0f) || (m_Groups[g].targets >> j & 1u) == 0) {
                continue;
            }
            // Restarts at the joint's first curve for each group, since curves of several groups
            // may share a joint; their values add up.
            for (std::uint32_t i = static_cast<std::uint32_t>(first); i < m_Curves.CurveCount(); ++i) {
                const FcvCurveSet::Curve c = m_Curves.GetCurve(i);
                if (c.target != j) break;
                if (c.group != g) continue;
                const float v = m_Curves.Evaluate(i, m_Groups[g].value);
                const int axis = (c.flags & FcvCurveSet::kAxisMask) >> 2;
                JointPose& p = m_Poses[j];
                Vec4& component = (c.flags & FcvCurveSet::kKindMask) == 0   ? p.rotation
                                  : (c.flags & FcvCurveSet::kKindMask) == 1 ? p.translation
                                                                            : p.scale;
                float* lanes[3] = {&component.x, &component.y, &component.z};
                *lanes[axis > 2 ? 2 : axis] += v;
            }
        }
        // The rotation's vector part was summed: back to a unit quaternion.
        Vec4& q = m_Poses[j].rotation;
        // Curves touch only x, y and z, so w is still 1 and the length cannot be 0. With x = 0.75
        // the length is 1.25 and the result is (0.6, 0, 0, 0.8).
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q = Vec4{q.x / length, q.y / length, q.z / length, q.w / length};
    }
}

// ------------------------------------------------------- baked-pose card

BakedPoseCard::BakedPoseCard(const FcvPoseSource* source)
{
    if (source != nullptr) {
        SetPoses(source->JointCount(), source->Poses());
    }
}

// Keeps the pointer, not a copy: the poses must outlive the card's use of them, and later updates
// of the same array show without another call.
void BakedPoseCard::SetPoses(std::uint32_t jointCount, const JointPose* poses)
{
    m_JointCount = poses != nullptr ? jointCount : 0;
    m_pPoses = poses;
}

// Ignores the joint mask and sends the whole array. Returns the place after the record, or null
// with nothing pushed when the program gives no room.
std::uint8_t* BakedPoseCard::EmitPose(const IAL0_JointMask&, std::uint8_t* job, IAL0_PoseProgram& program)
{
    const std::uint32_t size = IAL0_PoseJob::SizeFor(m_JointCount);
    std::uint8_t* at = program.TakeJob(job, size);
    if (at == nullptr) {
        return nullptr;
    }
    auto* record = reinterpret_cast<IAL0_PoseJob*>(at);
    record->kind = IAL0_PoseJob::kKind;
    record->size = size;
    record->jointCount = m_JointCount;
    record->pad = 0;
    // The channel's previous transfer has to end before another starts. The length is counted in
    // 16-byte units.
    ScratchpadChannel::Wait();
    ScratchpadChannel::Start(m_pPoses, m_JointCount * static_cast<std::uint32_t>(sizeof(JointPose) / 16),
                             record->Poses());
    program.Push(IAL0_PoseProgram::kPushPose);
    return at + size;
}

void BakedPoseCard::GetRootMotion(JointPose& absolute, JointPose& change)
{
    absolute = JointPose{};
    change = JointPose{};
}

// ------------------------------------------------------------- track set

void TrackSet::Allocate(std::uint32_t tracks) { m_Cursors.assign(tracks, Cursor{}); }

float TrackSet::KeyTime(std::uint32_t k) const { return std::bit_cast<float>(U32(m_pKeys + 12 * k + 4)); }

float TrackSet::KeyValue(std::uint32_t k) const { return std::bit_cast<float>(U32(m_pKeys + 12 * k + 8)); }

// Key k + 1 must exist and belong to the same track; the callers check this first.
float TrackSet::Slope(std::uint32_t k) const
{
    const float dt = KeyTime(k + 1) - KeyTime(k);
    return dt != 0.0f ? (KeyValue(k + 1) - KeyValue(k)) / dt : 0.0f;
}

// Allocate has to come first, because keys of tracks without a cursor are skipped. Cursors are
// cleared before the data is checked, so after a refusal Step writes zeros.
bool TrackSet::Bind(const void* data, std::uint32_t size)
{
    m_Time = 0.0f;
    m_Step = 0.02f;
    for (Cursor& c : m_Cursors) {
        c = Cursor{};
    }
    m_pKeys = nullptr;
    m_KeyCount = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bytes == nullptr || size < 8) {
        return false;
    }
    const std::uint64_t n = U32(bytes + 4);
    if (8 + n * 12 > size) {
        return false;
    }
    m_pKeys = bytes + 8;
    m_KeyCount = static_cast<std::uint32_t>(n);
    // Each track's keys are one run; a track met again later is not taken.
    for (std::uint32_t k = 0; k < m_KeyCount;) {
        const std::uint32_t track = U32(m_pKeys + 12 * k);
        std::uint32_t end = k + 1;
        while (end < m_KeyCount && U32(m_pKeys + 12 * end) == track) {
            ++end;
        }
        // An end of 0 marks a track without keys, as a taken run ends at 1 or more. Keys of tracks
        // 0, 0, 1 give track 0 the range 0 to 2 and track 1 the range 2 to 3.
        if (track < m_Cursors.size() && m_Cursors[track].end == 0) {
            Cursor& c = m_Cursors[track];
            c.key = k;
            c.end = end;
            c.slope = end - k >= 2 ? Slope(k) : 0.0f;
        }
        k = end;
    }
    return true;
}

// Time moves before sampling, so the first call after Bind reads at 0.02. Only the odd entries of
// out are written; the even ones keep what the caller put there.
void TrackSet::Step(float* out)
{
    m_Time += m_Step;
    for (std::size_t i = 0; i < m_Cursors.size(); ++i) {
        Cursor& c = m_Cursors[i];
        if (c.end == 0) {
            out[2 * i + 1] = 0.0f;
            continue;
        }
        float v;
        if (m_Time < KeyTime(c.key)) {
            v = KeyValue(c.key);
        } else {
            // Cursors only move forward, as time does until the next Bind. One step may pass
            // several keys, including keys at equal times.
            while (c.key + 1 < c.end && m_Time >= KeyTime(c.key + 1)) {
                ++c.key;
                c.slope = c.key + 1 < c.end ? Slope(c.key) : 0.0f;
            }
            if (c.key + 1 < c.end) {
                v = KeyValue(c.key) + c.slope * (m_Time - KeyTime(c.key));
                // Only values between two keys are clamped; those held before the first key or
                // from the last one on go out as stored.
                v = v < 0.0f ? 0.0f : (v > 10.0f ? 10.0f : v);
            } else {
                v = KeyValue(c.key);  // the end of the track keeps its last value
            }
        }
        out[2 * i + 1] = v;
    }
}
