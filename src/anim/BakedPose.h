// Poses computed outside the pose program: a baked-pose card hands a ready
// array of joint poses to the program, and two sources fill such arrays over
// time: curve files (".fcv", the people models' faces) evaluated at a value,
// and float tracks (cutscene channels) stepped by a fixed time per frame.
//
// The ".fcv" layout is DataFormat::Fcv (tools/common/DataFormats.h). A file
// whose curves or keys reach past its end is refused by Bind, and a source
// whose curves name a joint beyond its skeleton by Setup.
#pragma once

#include "anim/IAL0_Card.h"

#include <cstdint>
#include <vector>

class IAL0_AnimatedSkeleton;

// Reader over one curve file.
class FcvCurveSet {
public:
    struct Curve {
        std::uint8_t flags;
        std::uint8_t group;
        std::uint16_t target;
        std::uint16_t keyCount;
        std::uint16_t firstKey;
    };
    static constexpr std::uint8_t kKindMask = 0x3;
    static constexpr std::uint8_t kAxisMask = 0xc;
    static constexpr std::uint8_t kNegate = 0x10;

    // Points the set at the file's tables and clears the lookup cache; false
    // (the set left empty) for a file that is not "FC3" or whose curves or
    // keys reach past size.
    bool Bind(const void* file, std::uint32_t size);
    std::uint32_t CurveCount() const { return m_Count; }
    Curve GetCurve(std::uint32_t i) const;
    // The first curve with that target, -1 when none; asked for the same
    // target again it answers from its cache, and for a larger one it scans
    // on from the last position.
    int FindTarget(std::uint32_t target);
    // The curve's value at x clamped to [0, 10].
    float Evaluate(std::uint32_t curve, float x) const;
    // Key k's time and value.
    float KeyTime(std::uint32_t k) const;
    float KeyValue(const Curve& curve, std::uint32_t k) const;

private:
    const std::uint8_t* m_pFile = nullptr;
    std::uint32_t m_Count = 0;
    std::uint32_t m_KeyCount = 0;
    int m_LastTarget = -1;
    int m_LastResult = -1;
    std::uint32_t m_LastIndex = 0;
};

// A joint set driven by curves: every group has a value at which its curves
// are evaluated.
class FcvPoseSource {
public:
    // Binds the curve set, computes each group's target mask and makes the
    // pose array for the skeleton's joints. False for a refused file or a
    // curve whose target the skeleton does not have.
    bool Setup(std::uint32_t groups, float value, const void* file, std::uint32_t size,
               const IAL0_AnimatedSkeleton* skeleton);
    void ClearGroups();
    void SetGroupValue(std::uint32_t group, float v);
    // Refills the pose array from the groups above 0.
    void Update();

    std::uint32_t JointCount() const { return static_cast<std::uint32_t>(m_Poses.size()); }
    const JointPose* Poses() const { return m_Poses.data(); }

private:
    struct Group {
        std::uint32_t targets = 0;  // bit t: a curve of the group drives joint t
        float value = 0.0f;
    };
    FcvCurveSet m_Curves;
    std::vector<Group> m_Groups;
    std::vector<JointPose> m_Poses;
    float m_Value = 0.0f;
    std::uint32_t m_FirstJoint = 0;
};

// A card that shows a source's poses.
class BakedPoseCard : public IAL0_Card {
public:
    BakedPoseCard() = default;
    explicit BakedPoseCard(const FcvPoseSource* source);
    void SetPoses(std::uint32_t jointCount, const JointPose* poses);

    void ClearEvents() override {}
    void WantEvent(std::uint32_t) override {}
    float GetDuration() const override { return 0.0f; }
    std::uint8_t* EmitPose(const IAL0_JointMask& mask, std::uint8_t* job, IAL0_PoseProgram& program) override;
    void GetRootMotion(JointPose& absolute, JointPose& change) override;
    float GetSyncTimeFirst() const override { return time; }
    float GetSyncTimeSecond() const override { return time; }
    float GetSyncTimeThird() const override { return time; }
    // People models expect the baked-pose card to answer 3.
    int GetType() const override { return kBakedPoseCard; }

private:
    std::uint32_t m_JointCount = 0;
    const JointPose* m_pPoses = nullptr;
};

// Cutscene channels: float tracks stepped by 0.02 per frame.
class TrackSet {
public:
    // tracks cleared cursors.
    void Allocate(std::uint32_t tracks);
    // Binds the channel data: a header whose second word is the key count,
    // then keys {u32 track, f32 time, f32 value} ordered by track and time.
    // False (every track empty) when the keys reach past size.
    bool Bind(const void* data, std::uint32_t size);
    // time += step; out[2i + 1] = track i's value (0 without keys); out
    // holds 2 x tracks floats.
    void Step(float* out);
    float Time() const { return m_Time; }

private:
    struct Cursor {
        std::uint32_t key = 0;  // current key index
        std::uint32_t end = 0;  // after the track's last key
        float slope = 0.0f;
    };
    float KeyTime(std::uint32_t k) const;
    float KeyValue(std::uint32_t k) const;
    float Slope(std::uint32_t k) const;  // towards key k + 1; 0 when none or at equal times

    std::vector<Cursor> m_Cursors;
    const std::uint8_t* m_pKeys = nullptr;
    std::uint32_t m_KeyCount = 0;
    float m_Time = 0.0f;
    float m_Step = 0.02f;
};
