/*
 * Looks up a fixed list of joint names in a hierarchy, going on after a miss to fill every slot.
 */
#include "anim/SkeletonJoints.h"

#include "anim/SkeletonFileCache.h"

namespace SkeletonJoints {

bool Resolve(const SkeletonHierarchy& hierarchy, int out[kCount])
{
    bool all = true;
    for (int i = 0; i < kCount; ++i) {
        out[i] = hierarchy.FindJoint(kNames[i]);
        all = all && out[i] >= 0;
    }
    return all;
}

}  // namespace SkeletonJoints
