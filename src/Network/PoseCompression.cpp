/*
 * Packs an entity's position, heading and joint rotations into a bit stream at one of several
 * detail levels, and unpacks them again. NetEntityState writes its index and hands the rest to the
 * shared PoseCompression table, which says for each level and joint angle whether it is sent or
 * fixed. Load fills that table from a rest pose and optional XML overrides, and Finish then
 * derives what the writer and reader rely on. The stream carries the level but not the table, so
 * both ends need identical tables and must handle the fields in the same order.
 */
#include "Network/PoseCompression.h"

#include "Network/BitStream.h"
#include "Network/QuantizedValue.h"
#include "foundation/XmlNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPosePi = 3.14159265f;
constexpr int kIndexBits = 6;
constexpr int kLevelBits = 3;
// Bits sent before the joint angles: index 6, level 3, x 9, z 9 and heading 7 make 34. The other
// levels have 6 + 3 + 15 + 9 + 15 + 9 = 57. Both must follow any change to the field widths below.
constexpr int kFixedBitsLevel0 = 34;
constexpr int kFixedBitsOther = 57;
// Height the reader fills in for level 0, where none is sent.
constexpr float kLevel0Height = 10000.0f;

struct Field {
    float minimum, maximum;
    int bits;
};
// x, y, z, heading; level 0 sends no height.
constexpr Field kLevel0[4] = {{-6000, 6000, 9}, {0, 0, 0}, {-5000, 5000, 9}, {-kPosePi, kPosePi, 7}};
constexpr Field kOther[4] = {{-6000, 6000, 15}, {0, 20000, 9}, {-5000, 5000, 15}, {-kPosePi, kPosePi, 9}};

const Field* FieldsOf(int level) { return level == 0 ? kLevel0 : kOther; }

const char* const kLevelNames[PoseCompression::kLevels] = {"OFF_SCREEN_LOD",  "LOW_DETAIL_LOD",
                                                           "MED_DETAIL_LOD",  "HIGH_DETAIL_LOD",
                                                           "SUPER_HIGH_DETAIL_LOD", "ULTRA_HIGH_DETAIL_LOD"};
const char* const kAngleNames[3] = {"THETA", "PHI", "PSI"};

bool NameIs(const XmlNode* node, const char* name)
{
    const char* own = node ? node->NodeName() : nullptr;
    return own && std::strcmp(own, name) == 0;
}

// Searches direct children only and returns the first match. A null parent gives null, so a
// missing element needs no separate check.
const XmlNode* Child(const XmlNode* node, const char* name)
{
    for (const XmlNode* c = node ? node->FirstChild() : nullptr; c; c = c->NextSibling())
        if (NameIs(c, name)) return c;
    return nullptr;
}

float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

int PoseCompression::Angle::Bits() const
{
    switch (precision) {
    case 0: return 16;
    case 2: return 6;
    case 3: return 4;
    // Covers code 1, which ReadOverrides stores for any precision text it doesn't recognise.
    default: return 8;
    }
}

// Leaves m_Index as it was; only the state belonging to that index is wiped.
void NetEntityState::Clear()
{
    m_Active = 0;
    m_Position[0] = kNoData;
    m_Position[1] = m_Position[2] = 0.0f;
    m_Position[3] = 1.0f;
    m_Heading = 0.0f;
    for (NetQuat& q : m_Joints) q = NetQuat{};
}

void NetEntityState::Write(BitStream& stream, int kind) const
{
    stream.WriteBits(m_Index, kIndexBits);
    // Kind is one above the level: kind 3 writes level 2, while kind 1 and anything lower write
    // level 0. WriteEntity limits the upper end.
    PoseCompression::Get().WriteEntity(stream, *this, kind > 0 ? kind - 1 : 0);
}

void NetEntityState::Read(BitStream& stream)
{
    m_Index = std::uint8_t(stream.ReadBits(kIndexBits));
    PoseCompression::Get().ReadEntity(stream, *this);
}

PoseCompression& PoseCompression::Get()
{
    // Built once, on first use. Until Load runs, the table holds the default levels.
    static PoseCompression table = [] {
        PoseCompression t;
        t.BuildDefaultTable();
        return t;
    }();
    return table;
}

void PoseCompression::BuildDefaultTable()
{
    for (int level = 0; level < kLevels; ++level) {
        m_Levels[level] = Level{};
        Finish(level);
    }
    // Also allows Load to run again, since that returns early once the flag is set.
    m_Loaded = 0;
}

const char* PoseCompression::LevelName(int level)
{
    return level >= 0 && level < kLevels ? kLevelNames[level] : "";
}

// Includes the index bits that NetEntityState::Write puts ahead of the entity. The level isn't
// range-checked, so callers must pass a valid one.
int PoseCompression::RecordBits(int level) const
{
    int bits = level == 0 ? kFixedBitsLevel0 : kFixedBitsOther;
    for (const Joint& joint : m_Levels[level].joints)
        for (const Angle& angle : joint.angles)
            if (angle.mode == kRecorded) bits += angle.Bits();
    return bits;
}

// Must run after any change to a level's joints: WriteEntity and ReadEntity skip joints by
// allFixed, and a stale flag would shift every later field in the stream.
void PoseCompression::Finish(int level)
{
    Level& l = m_Levels[level];
    for (Joint& joint : l.joints) {
        joint.allFixed = 1;
        for (const Angle& angle : joint.angles)
            if (angle.mode == kRecorded) joint.allFixed = 0;
        if (joint.allFixed) {
            const float angles[3] = {joint.angles[0].fixed, joint.angles[1].fixed, joint.angles[2].fixed};
            // Worked out once here so that the reader can copy the rotation of an unsent joint
            // without any trigonometry.
            joint.rotation = FromAngles(angles);
        }
    }
    // Rounds up to whole bytes: 57 bits take 8 bytes and 34 take 5.
    l.recordBytes = (RecordBits(level) + 7) / 8;
}

// Changes only the angles named in the XML; the others keep what the caller put in. The result
// counts the recorded angle bits of all joints, without position or heading.
int PoseCompression::ReadOverrides(const XmlNode* level, Joint (&joints)[kJoints])
{
    int bits = 0;
    for (const XmlNode* bone = level ? level->FirstChild() : nullptr; bone; bone = bone->NextSibling()) {
        if (!NameIs(bone, "BONE")) continue;
        const XmlNode* index = Child(bone, "INDEX");
        // Bone numbers start at 1, so a missing INDEX becomes 0 and the bone is skipped.
        const int number = index ? index->NodeIntValue() : 0;
        // The table holds joints 1-26 only: another number names nothing.
        if (number < 1 || number > kJoints) continue;
        Joint& joint = joints[number - 1];
        for (int a = 0; a < 3; ++a) {
            const XmlNode* element = Child(bone, kAngleNames[a]);
            if (!element) continue;
            Angle& angle = joint.angles[a];
            // RECORD takes precedence if an element has both RECORD and FIXED.
            if (const XmlNode* record = Child(element, "RECORD")) {
                angle.mode = kRecorded;
                const XmlNode* precision = Child(record, "PRECISION");
                const char* text = precision ? precision->NodeStringValue() : "";
                angle.precision = std::strcmp(text, "16BIT") == 0  ? 0
                                  : std::strcmp(text, "6BIT") == 0 ? 2
                                  : std::strcmp(text, "4BIT") == 0 ? 3
                                                                   : 1;
                const XmlNode* lo = Child(record, "MINVAL");
                const XmlNode* hi = Child(record, "MAXVAL");
                // A missing or non-finite bound falls back to the full half turn on its side,
                // since NaN or infinity would spoil the quantizing range.
                angle.minimum = lo ? FiniteOr(lo->NodeFloatValue(), -kPosePi) : -kPosePi;
                angle.maximum = hi ? FiniteOr(hi->NodeFloatValue(), kPosePi) : kPosePi;
            } else if (const XmlNode* fixed = Child(element, "FIXED")) {
                angle.mode = kFixed;
                angle.fixed = FiniteOr(fixed->NodeFloatValue(), 0.0f);
            }
        }
    }
    for (const Joint& joint : joints)
        for (const Angle& angle : joint.angles)
            if (angle.mode == kRecorded) bits += angle.Bits();
    return bits;
}

// Takes effect once; later calls return at once until BuildDefaultTable clears the flag. With a
// null root each level keeps the rest pose unchanged.
void PoseCompression::Load(const NetQuat (&rest)[kJoints], const XmlNode* root)
{
    if (m_Loaded) return;
    Joint base[kJoints];
    for (int j = 0; j < kJoints; ++j) {
        float angles[3];
        ToAngles(rest[j], angles);
        for (int a = 0; a < 3; ++a) base[j].angles[a].fixed = angles[a];
    }
    for (int level = 0; level < kLevels; ++level) {
        Level& l = m_Levels[level];
        // Each level starts from a fresh copy of the rest pose, so one level's overrides don't
        // carry over to the next.
        std::copy(std::begin(base), std::end(base), std::begin(l.joints));
        if (const XmlNode* element = Child(root, kLevelNames[level])) ReadOverrides(element, l.joints);
        Finish(level);
    }
    m_Loaded = 1;
}

// Gives the turns about y, z and x in that order, in radians. The y angle comes from asin and
// stays within a quarter turn either way; the other two cover the full circle.
void PoseCompression::ToAngles(const NetQuat& in, float (&angles)[3])
{
    NetQuat q = in;
    if (q.w < 0.0f) q = NetQuat{-q.x, -q.y, -q.z, -q.w};
    // Rounding can push the product slightly past 1, where asin would return NaN.
    angles[0] = std::asin(std::clamp(2.0f * (q.w * q.y - q.x * q.z), -1.0f, 1.0f));
    angles[1] = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    angles[2] = std::atan2(2.0f * (q.y * q.z + q.w * q.x), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
}

NetQuat PoseCompression::FromAngles(const float (&angles)[3])
{
    const float cp = std::cos(angles[0] * 0.5f), sp = std::sin(angles[0] * 0.5f);
    const float cy = std::cos(angles[1] * 0.5f), sy = std::sin(angles[1] * 0.5f);
    const float cr = std::cos(angles[2] * 0.5f), sr = std::sin(angles[2] * 0.5f);
    return NetQuat{sr * cp * cy - cr * sp * sy, cr * sp * cy + sr * cp * sy, cr * cp * sy - sr * sp * cy,
                   cr * cp * cy + sr * sp * sy};
}

void PoseCompression::WriteEntity(BitStream& stream, const NetEntityState& record, int level) const
{
    // Clamped before it is written, so the level in the stream is the one whose fields and joints
    // are used below.
    level = std::clamp(level, 0, kLevels - 1);
    stream.WriteBits(std::uint32_t(level), kLevelBits);
    const Field* f = FieldsOf(level);
    QuantizedValue::Write(stream, record.m_Position[0], f[0].minimum, f[0].maximum, f[0].bits);
    if (level > 0) QuantizedValue::Write(stream, record.m_Position[1], f[1].minimum, f[1].maximum, f[1].bits);
    QuantizedValue::Write(stream, record.m_Position[2], f[2].minimum, f[2].maximum, f[2].bits);
    QuantizedValue::Write(stream, record.m_Heading, f[3].minimum, f[3].maximum, f[3].bits);
    const Level& l = m_Levels[level];
    for (int j = 0; j < kJoints; ++j) {
        const Joint& joint = l.joints[j];
        if (joint.allFixed) continue;
        float angles[3];
        // Table joint 0 belongs to m_Joints[1]; m_Joints[0] is neither sent here nor set by
        // ReadEntity.
        ToAngles(record.m_Joints[j + 1], angles);
        for (int a = 0; a < 3; ++a) {
            const Angle& angle = joint.angles[a];
            if (angle.mode == kRecorded)
                QuantizedValue::Write(stream, angles[a], angle.minimum, angle.maximum, angle.Bits());
        }
    }
}

// Mirrors WriteEntity field by field. Any difference in order, width or skipped joints would
// misread everything after it.
void PoseCompression::ReadEntity(BitStream& stream, NetEntityState& record) const
{
    // Three bits can hold values up to 7, so a level past the end of the table is brought back to
    // the last one before it is used as an index.
    const int level = std::min(int(stream.ReadBits(kLevelBits)), kLevels - 1);
    const Field* f = FieldsOf(level);
    record.m_Position[0] = QuantizedValue::Read(stream, f[0].minimum, f[0].maximum, f[0].bits);
    record.m_Position[1] =
        level > 0 ? QuantizedValue::Read(stream, f[1].minimum, f[1].maximum, f[1].bits) : kLevel0Height;
    record.m_Position[2] = QuantizedValue::Read(stream, f[2].minimum, f[2].maximum, f[2].bits);
    record.m_Position[3] = 1.0f;
    record.m_Heading = QuantizedValue::Read(stream, f[3].minimum, f[3].maximum, f[3].bits);
    const Level& l = m_Levels[level];
    for (int j = 0; j < kJoints; ++j) {
        const Joint& joint = l.joints[j];
        if (joint.allFixed) {
            record.m_Joints[j + 1] = joint.rotation;
            continue;
        }
        float angles[3];
        for (int a = 0; a < 3; ++a) {
            const Angle& angle = joint.angles[a];
            // An angle that isn't recorded takes the table's value, so the sender's own angle
            // there is lost even though the rest of the joint is sent.
            angles[a] = angle.mode == kRecorded
                            ? QuantizedValue::Read(stream, angle.minimum, angle.maximum, angle.Bits())
                            : angle.fixed;
        }
        record.m_Joints[j + 1] = FromAngles(angles);
    }
    record.m_Active = 1;
}
