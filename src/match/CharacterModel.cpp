#include "match/CharacterModel.h"

#include "anim/IAL0_AnimatedSkeleton.h"

void CharacterModel::ReadBones() const
{
    for (int b = 0; b < kBoneCount; ++b) {
        if ((m_BonesRead >> b & 1u) == 0) {
            ReadBone(b);
        }
    }
    m_BonesPending = false;
    m_BonesRead = 0;
}

void CharacterModel::ReadBone(int b) const
{
    m_Bones[b] = BoneOf(m_BoneSet, m_BoneRoot, b);
    m_BonesRead |= 1u << b;
}

Vec4 CharacterModel::BoneOf(unsigned set, const Matrix44& root, int b) const
{
    const IAL0_AnimatedSkeleton* skeleton = m_pSkeleton;
    const std::uint32_t count = skeleton != nullptr ? skeleton->joints.count : 0;
    const int bones = static_cast<int>(count) < kBoneCount ? static_cast<int>(count) : kBoneCount;
    Matrix44 world;
    if (count > 0) {
        Matrix44Vu0::Multiply(world, skeleton->PosedJoint(set, static_cast<std::uint32_t>(b < bones ? b : 0)), root);
    } else {
        Matrix44Vu0::Identity(world);
    }
    return Vec4{world.m[3][0] * kMetresPerUnit, world.m[3][1] * kMetresPerUnit, world.m[3][2] * kMetresPerUnit,
                1.0f};
}
