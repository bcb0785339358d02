// Skeleton hierarchies (".hir") and curve files (".fcv"), each kept once by
// base file name with a reference count.
//
// A ".hir" is parsed into a SkeletonHierarchy: local joint matrices, parent
// links, the inverse bind pose and the decomposed rest pose, with an added
// root joint 0. A ".fcv" stays raw bytes for the people models. Files reach
// a cache either loaded by name or handed over by the chunk-file loader.
//
// The ".hir" layout is DataFormat::Hir (tools/common/DataFormats.h). A file
// that is shorter than its records say, has more joints than a parent link
// can name, or names a parent that comes after its child, is refused: the
// cache answers null for it.
#pragma once

#include "foundation/MathUtil.h"
#include "tools/common/DataFormats.h"

#include <cstdint>

class ChunkEntry;

// Joint storage of hierarchies and skeletons.
struct JointArray {
    static constexpr std::uint16_t kNoParent = 0x7f;
    static constexpr std::uint16_t kParentMask = 0x7f;
    static constexpr std::uint16_t kCreated = 0x80;

    JointArray() = default;
    ~JointArray() { Release(); }
    JointArray(const JointArray&) = delete;
    JointArray& operator=(const JointArray&) = delete;

    // Frees earlier arrays; count x perJoint matrices (128-aligned) and
    // count state words of 0x80. False when the heap cannot serve it.
    bool Init(std::uint32_t jointCount, std::uint32_t perJoint);
    void Release();

    std::uint16_t Parent(std::uint32_t joint) const { return states[joint] & kParentMask; }

    Matrix44* matrices = nullptr;
    std::uint16_t* states = nullptr;
    std::uint32_t buffer = 0;
    std::uint32_t count = 0;
};

// A joint's transform taken apart.
struct JointPose {
    static constexpr std::uint32_t kRotation = 0x1;
    static constexpr std::uint32_t kTranslation = 0x4;
    static constexpr std::uint32_t kScale = 0x8;

    Vec4 rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 translation{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 scale{1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t flags = 0;

    // Identity; with a rotation the quaternion's; with a translation row 3;
    // with a scale rows 0-2 scaled.
    void ToMatrix(Matrix44& out) const;
    // out = a blended towards b by w: rotations along the shorter arc
    // (linearly when nearly equal), translations and scales linearly.
    static void Blend(const JointPose& a, const JointPose& b, float w, JointPose& out);
};


class SkeletonHierarchy {
public:
    // Joint 0 is added; a parent link has seven bits and 0x7f means none.
    static constexpr std::uint32_t kMaxJoints = JointArray::kNoParent;
    static_assert(DataFormat::Hir::kMaxRecords + 1 == kMaxJoints);

    SkeletonHierarchy() = default;
    ~SkeletonHierarchy();
    SkeletonHierarchy(const SkeletonHierarchy&) = delete;
    SkeletonHierarchy& operator=(const SkeletonHierarchy&) = delete;

    // Parses a ".hir" image; with a null buffer the named file is loaded
    // (and freed at the end). False for a missing or malformed file, which
    // leaves the hierarchy empty.
    bool Parse(const char* fileName, const void* buffer, std::uint32_t size);
    // One identity joint without a parent, scale 100.
    bool InitSingleJoint();

    std::uint32_t GetJointCount() const { return joints.count; }
    const char* GetJointName(std::uint32_t joint) const;
    // The first joint of that name (exact case), -1 when none.
    int FindJoint(const char* name) const;
    // The joint's left-right partner: "L_<stem>" and "R_<stem>" pair up,
    // every other joint is its own.
    std::uint32_t MirrorOf(std::uint32_t joint) const;

    JointArray joints;
    float scale = 0.0f;
    JointPose* restPoses = nullptr;
    std::uint32_t restPoseCount = 0;
    Matrix44* inverseBind = nullptr;

private:
    bool Build(const std::uint8_t* bytes, std::uint32_t size);
    bool Allocate(std::uint32_t count);
    void DecomposeRestPoses();
    void BuildMirrorTable();
    void Release();

    char (*m_pNames)[DataFormat::Hir::kNameSize + 1] = nullptr;
    std::uint8_t* m_pMirror = nullptr;
};

// The ".hir" cache.
class SkeletonFileCache {
public:
    static constexpr int kMaxReferences = 255;

    // The hierarchy of the file, references + 1; loaded, parsed and entered
    // with one reference when not cached. Null when the file is missing or
    // malformed, or when the entry already has 255 holders.
    static SkeletonHierarchy* Acquire(const char* fileName);
    // A buffer handed over: when cached, references + 1 and the cached
    // hierarchy; otherwise parsed into a new entry with no reference (the
    // buffer is freed afterwards when owned). Null when malformed.
    static SkeletonHierarchy* Adopt(void* buffer, std::uint32_t size, const char* fileName, bool owned);
    static bool IsCached(const char* fileName);
    // One reference less; at the last the entry goes. Unknown names are
    // ignored.
    static void Release(const char* fileName);
    // Every entry goes, whatever its count.
    static void Clear();
    // References of the entry (0 when not cached; tests).
    static int GetReferences(const char* fileName);
    // Chunk handler of the ".hir" tag.
    static void OnTagLoaded(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder);
};

// The ".fcv" cache: the same operations over raw buffers.
class FcvFileCache {
public:
    static const void* Acquire(const char* fileName);
    static const void* Adopt(void* buffer, std::uint32_t size, const char* fileName, bool owned);
    static bool IsCached(const char* fileName);
    static void Release(const char* fileName);
    static void Clear();
    static int GetReferences(const char* fileName);
    static void OnTagLoaded(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder);
};
