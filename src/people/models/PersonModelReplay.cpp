/*
 * Records a person's pose in compact form and shows a blend of two such records. SaveState stores
 * the ground position, the heading, joint 1's place and one packed rotation per joint, relative to
 * its parent where it has a moving one. Interpolate blends two records, takes bone offsets from
 * the model's own skeleton and multiplies the joints back into model space, parents first, before
 * handing them to the model. Both must therefore split and join the joints by the same
 * ParentBefore rule.
 */
#include "people/models/PersonModelReplay.h"

#include "anim/IAL0_AnimatedSkeleton.h"
#include "people/PlayerModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kHalfTurn = 3.14159265358979f;

// A component as ten bits of 1/512 (two's complement).
std::uint32_t QuantiseComponent(float v)
{
    // Out-of-range input is clamped first. 0.5 becomes 256 and -0.5 becomes -256, stored as 0x300;
    // 1.0 would be 512, which ten bits cannot hold, so it is stored as 511.
    const long n = std::lround(std::clamp(v, -1.0f, 1.0f) * 512.0f);
    return static_cast<std::uint32_t>(std::clamp(n, -512L, 511L)) & 0x3ffu;
}

float ComponentOf(std::uint32_t bits)
{
    // Bit 0x200 is the sign: 0x300 is 768, less 1024 is -256, which gives back -0.5.
    const int n = (bits & 0x200u) != 0 ? static_cast<int>(bits) - 1024 : static_cast<int>(bits);
    return static_cast<float>(n) / 512.0f;
}

// The rotation rows of a times the transpose of b's (a joint's rotation
// relative to its parent, both in model space).
void RelativeRotation(Matrix44& out, const Matrix44& a, const Matrix44& b)
{
    // The transpose serves as the inverse, which holds only for rotations without scale. Since out
    // is reset before a and b are read, it must be a separate matrix. Its translation stays zero.
    Matrix44Vu0::Identity(out);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = a.m[r][0] * b.m[c][0] + a.m[r][1] * b.m[c][1] + a.m[r][2] * b.m[c][2];
}

// The joint's offset from its parent in the parent's frame.
Vec4 RelativeTranslation(const Matrix44& joint, const Matrix44& parent)
{
    const float dx = joint.m[3][0] - parent.m[3][0], dy = joint.m[3][1] - parent.m[3][1],
                dz = joint.m[3][2] - parent.m[3][2];
    Vec4 t{0.0f, 0.0f, 0.0f, 1.0f};
    // Each component is the model-space difference projected on one of the parent's axes. With a
    // parent whose first row is (0, 1, 0), a difference of (0, 5, 0) gives x = 5.
    t.x = dx * parent.m[0][0] + dy * parent.m[0][1] + dz * parent.m[0][2];
    t.y = dx * parent.m[1][0] + dy * parent.m[1][1] + dz * parent.m[1][2];
    t.z = dx * parent.m[2][0] + dy * parent.m[2][1] + dz * parent.m[2][2];
    return t;
}

// The joint's parent when it comes before it, else -1 (joint 0 and the
// pelvis hang on nothing that moves).
int ParentBefore(const IAL0_AnimatedSkeleton& skeleton, int joint)
{
    const int p = skeleton.joints.Parent(static_cast<std::uint32_t>(joint));
    // A parent of 0 also counts as none, so such a joint is kept in model space. Requiring p <
    // joint ensures that Interpolate has finished the parent before it is needed.
    return p > 0 && p < joint ? p : -1;
}

int RecordedJoints(const IAL0_AnimatedSkeleton* skeleton)
{
    // The cap keeps joint indices within what a record holds. Zero, for a missing skeleton or
    // hierarchy, also keeps the callers' loops from touching a null pointer.
    return skeleton != nullptr && skeleton->hierarchy != nullptr
               ? std::min<int>(static_cast<int>(skeleton->joints.count), PersonModelReplay::kJoints)
               : 0;
}

}  // namespace

// The model is kept as a plain pointer and used without a check, so it must outlive its use here.
PersonModelReplay::PersonModelReplay(PlayerModel* model) : Replayable(kStateBytes), m_pModel(model)
{
    for (Matrix44& m : m_Joints) Matrix44Vu0::Identity(m);
}

std::uint32_t PersonModelReplay::PackRotation(const Vec4& q)
{
    const std::uint32_t a = QuantiseComponent(q.x), b = QuantiseComponent(q.y), c = QuantiseComponent(q.z);
    // From the top: the sign of w, then the high 8 bits of x and high 7 of y and z; the low 2, 3
    // and 3 bits fill the bottom byte, and bit 8 stays clear. (0.5, 0.5, 0.5, 0.5) packs to
    // 0x20204000.
    std::uint32_t packed = (a >> 2) << 23 | (a & 3u) << 6;
    packed |= (b >> 3) << 16 | (b & 7u) << 3;
    packed |= (c >> 3) << 9 | (c & 7u);
    if (q.w < 0.0f) packed |= 0x80000000u;
    return packed;
}

Vec4 PersonModelReplay::UnpackRotation(std::uint32_t packed)
{
    const std::uint32_t a = ((packed >> 23) & 0xffu) << 2 | ((packed >> 6) & 3u);
    const std::uint32_t b = ((packed >> 16) & 0x7fu) << 3 | ((packed >> 3) & 7u);
    const std::uint32_t c = ((packed >> 9) & 0x7fu) << 3 | (packed & 7u);
    Vec4 q{ComponentOf(a), ComponentOf(b), ComponentOf(c), 0.0f};
    // Rounded components may add up past the unit length.
    q.w = std::sqrt(std::max(0.0f, 1.0f - q.x * q.x - q.y * q.y - q.z * q.z));
    if ((packed & 0x80000000u) != 0) q.w = -q.w;
    return q;
}

Vec4 PersonModelReplay::BlendRotations(const Vec4& a, const Vec4& b, float t)
{
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float sign = 1.0f;
    // A quaternion and its negative are the same rotation, so b is negated when that gives the
    // shorter way round.
    if (cosine < 0.0f) {
        cosine = -cosine;
        sign = -1.0f;
    }
    float wa = 1.0f - t, wb = t;
    // Nearly equal rotations keep the linear weights, because the sine divided by would be close
    // to zero.
    if (cosine < 0.999999f) {
        const float angle = std::acos(std::min(cosine, 1.0f));
        const float s = std::sin(angle);
        wa = std::sin(wa * angle) / s;
        wb = std::sin(wb * angle) / s;
    }
    wb *= sign;
    return Vec4{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float PersonModelReplay::BlendHeadings(float a, float b, float t)
{
    // Expects headings within half a turn of zero. Blending 3.0 to -3.0 at 0.75 raises b to 3.283,
    // giving 3.212, which wraps to -3.071 instead of swinging back through zero.
    if (b - a > kHalfTurn) a += 2.0f * kHalfTurn;
    if (a - b > kHalfTurn) b += 2.0f * kHalfTurn;
    float h = a + (b - a) * t;
    if (h > kHalfTurn) h -= 2.0f * kHalfTurn;
    return h;
}

void PersonModelReplay::SaveState(void* out)
{
    // Zeroed so that joints not recorded hold a packed 0, which unpacks to (0, 0, 0, 1), no
    // rotation.
    State s{};
    const PlayerModel& model = *m_pModel;
    s.x = model.m_Position.x;
    s.z = model.m_Position.z;
    s.heading = model.m_Evaluated != 0 ? model.Heading() : model.m_Heading;
    const IAL0_AnimatedSkeleton* skeleton = model.GetSkeleton();
    const int joints = RecordedJoints(skeleton);
    // The set the last posing wrote (the rest pose before there was one).
    const bool posed = model.m_Evaluated != 0;
    const Matrix44* rest = joints > 0 ? skeleton->hierarchy->joints.matrices : nullptr;
    for (int j = 1; j < joints; ++j) {
        Matrix44 local;
        if (posed) {
            const Matrix44& m = skeleton->PosedJoint(model.m_BoneSet, static_cast<std::uint32_t>(j));
            const int p = ParentBefore(*skeleton, j);
            if (p > 0)
                RelativeRotation(local, m, skeleton->PosedJoint(model.m_BoneSet, static_cast<std::uint32_t>(p)));
            else
                local = m;
        } else {
            local = rest[j];
        }
        // Joint 1 can have no earlier parent above 0, so when posed its matrix is still in model
        // space and keeps its translation. The other joints' translations are not stored.
        if (j == 1) {
            s.root[0] = local.m[3][0];
            s.root[1] = local.m[3][1];
            s.root[2] = local.m[3][2];
        }
        s.rotations[j - 1] = PackRotation(Matrix44Vu0::ToQuaternion(local));
    }
    // A skeleton with fewer joints records the rest as unturned.
    std::memcpy(out, &s, sizeof s);
}

void PersonModelReplay::Interpolate(const void* previous, const void* next, float fraction, float)
{
    State a, b;
    std::memcpy(&a, previous, sizeof a);
    std::memcpy(&b, next, sizeof b);
    const float t = fraction, u = 1.0f - fraction;
    // Height is not part of the record, so the person is placed at 0.
    const Vec4 position{a.x * u + b.x * t, 0.0f, a.z * u + b.z * t, 1.0f};
    const float heading = BlendHeadings(a.heading, b.heading, t);

    PlayerModel& model = *m_pModel;
    const IAL0_AnimatedSkeleton* skeleton = model.GetSkeleton();
    const int joints = RecordedJoints(skeleton);
    const bool posed = model.m_Evaluated != 0;
    const Matrix44* rest = joints > 0 ? skeleton->hierarchy->joints.matrices : nullptr;
    if (joints > 0) m_Joints[0] = rest[0];
    for (int j = 1; j < joints; ++j) {
        const int p = ParentBefore(*skeleton, j);
        // The bone's length and direction from its parent as the skeleton
        // holds them (they never change); the pelvis's from the records.
        Vec4 offset;
        if (j == 1) {
            offset = Vec4{a.root[0] * u + b.root[0] * t, a.root[1] * u + b.root[1] * t, a.root[2] * u + b.root[2] * t, 1.0f};
        } else if (posed && p > 0) {
            // Taken from the pose the model holds now, not from the recorded moment; this works
            // because the offset in the parent's frame does not depend on the pose.
            offset = RelativeTranslation(skeleton->PosedJoint(model.m_BoneSet, static_cast<std::uint32_t>(j)),
                                         skeleton->PosedJoint(model.m_BoneSet, static_cast<std::uint32_t>(p)));
        } else if (posed) {
            const Matrix44& m = skeleton->PosedJoint(model.m_BoneSet, static_cast<std::uint32_t>(j));
            offset = Vec4{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f};
        } else {
            offset = Vec4{rest[j].m[3][0], rest[j].m[3][1], rest[j].m[3][2], 1.0f};
        }
        Matrix44 local;
        Matrix44Vu0::FromQuaternion(local, BlendRotations(UnpackRotation(a.rotations[j - 1]),
                                                          UnpackRotation(b.rotations[j - 1]), t));
        local.m[3][0] = offset.x;
        local.m[3][1] = offset.y;
        local.m[3][2] = offset.z;
        local.m[3][3] = 1.0f;
        // Undoes the split made in SaveState: the local matrix is carried into model space by the
        // parent's blended one. A joint without a moving parent is in model space already.
        if (p > 0)
            Matrix44Vu0::Multiply(m_Joints[j], local, m_Joints[p]);
        else
            m_Joints[j] = local;
    }
    // Without joints the position and heading are still shown, with a null pose.
    model.ShowReplayPose(position, heading, joints > 0 ? m_Joints : nullptr, joints);
}
