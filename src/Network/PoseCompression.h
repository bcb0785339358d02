// A person's record in a match-state snapshot and the table that packs it.
// A record is written at one of six detail levels: the level fixes the
// precision of the position and heading and, through the pose-compression
// table, which joint angles travel (with how many bits, over which range)
// and which are fixed to a known value and not sent at all.
#pragma once

#include <cstdint>

class BitStream;
class XmlNode;

struct NetQuat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

class NetEntityState {
public:
    static constexpr int kJoints = 27;
    static constexpr float kNoData = 9e20f;

    NetEntityState() { Clear(); }
    // Inactive, position (9e20, 0, 0, 1), identity joint rotations.
    void Clear();
    bool HasData() const { return m_Position[0] < 1e20f; }

    // The 6-bit network index, then the record at level kind - 1 (kind 0 is
    // written as level 0).
    void Write(BitStream& stream, int kind) const;
    // The index and the record; a read that ran past the body leaves the
    // stream failed.
    void Read(BitStream& stream);

    int m_Active = 0;
    std::uint8_t m_Index = 63;
    float m_Position[4] = {};
    float m_Heading = 0.0f;
    NetQuat m_Joints[kJoints];
};

class PoseCompression {
public:
    static constexpr int kLevels = 6;
    static constexpr int kJoints = 26;  // joints 1-26 of the skeleton
    enum : std::uint16_t { kRecorded = 0, kFixed = 1 };

    struct Angle {
        std::uint16_t mode = kFixed;
        std::uint16_t precision = 1;  // 0: 16 bits, 1: 8, 2: 6, 3: 4
        float minimum = -3.14159265f;
        float maximum = 3.14159265f;
        float fixed = 0.0f;
        int Bits() const;
    };
    struct Joint {
        Angle angles[3];  // THETA, PHI, PSI
        int allFixed = 1;
        NetQuat rotation;  // of an all-fixed joint
    };
    struct Level {
        Joint joints[kJoints];
        int recordBytes = 0;
    };

    // The one table of the program: every angle fixed at 0 until loaded.
    static PoseCompression& Get();
    void BuildDefaultTable();
    // Once: the base settings from the skeleton's rest rotations of joints
    // 1-26, then each level's overrides from the data file's root element
    // (null: none). A level the file does not configure keeps the base.
    void Load(const NetQuat (&rest)[kJoints], const XmlNode* root);
    // Applies a level element's "BONE" settings; the bits of the angles it
    // marks as recorded.
    static int ReadOverrides(const XmlNode* level, Joint (&joints)[kJoints]);

    void WriteEntity(BitStream& stream, const NetEntityState& record, int level) const;
    void ReadEntity(BitStream& stream, NetEntityState& record) const;

    int RecordBytes(int level) const { return level >= 0 && level < kLevels ? m_Levels[level].recordBytes : 0; }
    const Level& GetLevel(int level) const { return m_Levels[level]; }
    Level& EditLevel(int level) { return m_Levels[level]; }
    // The bits of a record at the level: the fixed part and the recorded
    // angles (the record size is this in whole bytes).
    int RecordBits(int level) const;
    // Marks all-fixed joints, their rotations and the record sizes again
    // after the settings changed.
    void Finish(int level);
    bool IsLoaded() const { return m_Loaded != 0; }

    static const char* LevelName(int level);
    // The three angles of a rotation, and the rotation of three angles.
    static void ToAngles(const NetQuat& q, float (&angles)[3]);
    static NetQuat FromAngles(const float (&angles)[3]);

private:
    Level m_Levels[kLevels];
    int m_Loaded = 0;
};
