// The build's animation data (the animation pack, the group pack and the
// player hierarchy) in a test pack, loaded into the animation manager: the
// motion database the match's motion plans choose their clips from.
#pragma once

#include "anim/AnimManager.h"
#include "anim/IAL0_AnimatedSkeleton.h"

#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <filesystem>
#include <string>
#include <vector>

namespace animdata {

inline std::string BuiltFile(const char* name)
{
    const std::filesystem::path dir =
        std::filesystem::path(testsupport::ToolPath("mkworld")).parent_path().parent_path() / "data/anim/animation";
    const std::vector<std::uint8_t> b = testsupport::ReadFile((dir / name).string());
    return std::string(b.begin(), b.end());
}

// True when the database was built: from the pack mounted now when it has
// the data, else from a pack of the build's files (the disc mounted before
// is mounted again afterwards).
inline bool LoadAnimationData()
{
    IAL0_CreatePools();  // the clips' animations and cards come from these
    if (AnimManager::LoadAnimationData() && AnimManager::GetMotionDatabase() != nullptr) {
        return true;
    }
    bool loaded = false;
    {
        testsupport::TestPack pack({{"animation/anim-pack.taf", BuiltFile("anim-pack.taf")},
                                    {"animation/group-pack.taf", BuiltFile("group-pack.taf")},
                                    {"animation/PLAYER01_SKEL.hir", BuiltFile("PLAYER01_SKEL.hir")},
                                    {"animation/BALL_SKEL.hir", BuiltFile("BALL_SKEL.hir")}});
        loaded = pack.Mounted() && AnimManager::LoadAnimationData() && AnimManager::GetMotionDatabase() != nullptr;
    }
    if (testsupport::StartPackFileSystem()) {
        OpenPackFile("\\KOBROOT\\pack_ee.pak");
    }
    return loaded;
}

}  // namespace animdata
