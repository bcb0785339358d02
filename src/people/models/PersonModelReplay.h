// A person model's entry in the replay registry: where the person stood,
// which way he faced and how his body was posed, 128 bytes a frame.
//
// The record keeps position x and z (centimetres), the pelvis's translation
// (the body skeleton's joint 1, which carries a clip's bob and dives), the
// heading and the local rotations of the body's joints 1-26 packed into 32
// bits each. Playback blends two records and hands the model a pose of its
// own (PlayerModel::ShowReplayPose): the body skeleton the match reads is
// never written, so the match after a replay goes on as if none was shown.
#pragma once

#include "foundation/MathUtil.h"
#include "render/scene/Replayable.h"

#include <cstdint>

class PlayerModel;

class PersonModelReplay : public Replayable {
public:
    static constexpr unsigned kStateBytes = 128;
    static constexpr int kRotations = 26;
    // The body's joints the record poses: the root (0) and joints 1-26.
    static constexpr int kJoints = kRotations + 1;

    struct State {
        float x;
        float z;
        float root[3];
        float heading;
        std::uint32_t rotations[kRotations];
    };
    static_assert(sizeof(State) == kStateBytes);

    explicit PersonModelReplay(PlayerModel* model);

    // The live model as its character's posing left it.
    void SaveState(void* state) override;
    // A blend of the two records shown by the model until the next live
    // frame; elapsed is not needed (a pose has no motion of its own).
    void Interpolate(const void* previous, const void* next, float fraction, float elapsed) override;

    // A unit quaternion (x, y, z, w) in 32 bits: bit 31 the sign of w; x in
    // bits 23-30 (high eight) and 6-7 (low two), y in bits 16-22 and 3-5, z
    // in bits 9-15 and 0-2, each a 10-bit two's-complement count of 1/512.
    static std::uint32_t PackRotation(const Vec4& q);
    // w from the three others, 0 when they overshoot the unit length.
    static Vec4 UnpackRotation(std::uint32_t packed);
    // Spherical blend along the shorter arc; plain weights when the two
    // are all but equal.
    static Vec4 BlendRotations(const Vec4& a, const Vec4& b, float t);
    // The heading between a and b along the shorter arc, in (-pi, pi].
    static float BlendHeadings(float a, float b, float t);

    // The model-space joint matrices of the last shown blend (kJoints).
    const Matrix44* Joints() const { return m_Joints; }

private:
    PlayerModel* m_pModel;
    Matrix44 m_Joints[kJoints] = {};
};
