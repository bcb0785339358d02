// The joints of the player's skeleton that the game names: the body model
// of tackles, the people models and the presentation look joints up here
// rather than by number. The numbers are those of the player's skeleton
// ("animation/PLAYER01_SKEL.hir": the root the game adds is joint 0, the
// file's joints follow from 1); `Resolve` reads them from a hierarchy by
// name.
#pragma once

class SkeletonHierarchy;

namespace SkeletonJoints {

enum Name {
    kPelvis,
    kNeck,
    kHead,
    kLeftUpperArm,
    kLeftForearm,
    kLeftHand,
    kRightUpperArm,
    kRightForearm,
    kRightHand,
    kLeftThigh,
    kLeftCalf,
    kLeftAnkle,
    kLeftFoot,
    kRightThigh,
    kRightCalf,
    kRightAnkle,
    kRightFoot,
    kCount
};

// The joint names in the skeleton file, by Name.
inline constexpr const char* kNames[kCount] = {
    "Pelvis",  "Neck",    "Head",    "L_UpperArm", "L_Forearm", "L_Hand",    "R_UpperArm", "R_Forearm", "R_Hand",
    "L_Thigh", "L_Calf",  "L_Ankle", "L_Foot",     "R_Thigh",   "R_Calf",    "R_Ankle",    "R_Foot",
};

// The player's skeleton's joint numbers, by Name.
inline constexpr int kJoints[kCount] = {1, 5, 6, 8, 10, 12, 14, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26};

inline constexpr int kPelvisJoint = kJoints[kPelvis];
inline constexpr int kHeadJoint = kJoints[kHead];
inline constexpr int kLeftHandJoint = kJoints[kLeftHand];
inline constexpr int kRightHandJoint = kJoints[kRightHand];
inline constexpr int kLeftFootJoint = kJoints[kLeftFoot];
inline constexpr int kRightFootJoint = kJoints[kRightFoot];

// Fills out[name] with the hierarchy's joint of each name; false (out
// holding -1 for the missing ones) when the hierarchy lacks one.
bool Resolve(const SkeletonHierarchy& hierarchy, int out[kCount]);

}  // namespace SkeletonJoints
