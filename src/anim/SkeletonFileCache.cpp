/*
 * Turns ".hir" images into joint hierarchies and keeps them, beside raw ".fcv" buffers, in two
 * separate global lists. An image goes through Build, which checks its size and parent order
 * before allocating, fills the local matrices and then derives the inverse bind pose, the rest
 * poses and the mirror table from them. Acquire and Adopt search a list first, then count one more
 * holder or append an entry; Acquire enters a file with one reference, Adopt with none. A
 * hierarchy handed out lives until its entry is removed, by the last Release or by Clear.
 */
#include "anim/SkeletonFileCache.h"

#include "foundation/ChunkFile.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "render/frame/VuMicrocodeManager.h"

#include <cmath>
#include <cstring>
#include <new>

// ------------------------------------------------------------ joint maths


void JointPose::ToMatrix(Matrix44& out) const
{
    // Every part is optional, so the matrix starts as the identity and a pose without flags yields
    // just that.
    Matrix44Vu0::Identity(out);
    if ((flags & (kRotation | 0x2u)) != 0) {
        Matrix44Vu0::FromQuaternion(out, rotation);
    }
    if ((flags & kTranslation) != 0) {
        out.m[3][0] = translation.x;
        out.m[3][1] = translation.y;
        out.m[3][2] = translation.z;
    }
    // Scaling comes last because it multiplies the rotation rows already in place. Row 3 is left
    // out, so the translation is not scaled.
    if ((flags & kScale) != 0) {
        const float s[3] = {scale.x, scale.y, scale.z};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                out.m[r][c] *= s[r];
            }
        }
    }
}

// Each output field is written after its own inputs are read, so out may be the same object as a
// or b. The weight is not clamped: a w outside 0 to 1 extrapolates translation and scale.
void JointPose::Blend(const JointPose& a, const JointPose& b, float w, JointPose& out)
{
    const auto mix = [w](const Vec4& x, const Vec4& y) {
        return Vec4{x.x + (y.x - x.x) * w, x.y + (y.y - x.y) * w, x.z + (y.z - x.z) * w, x.w + (y.w - x.w) * w};
    };
    out.rotation = VuSkeleton::Slerp(a.rotation, b.rotation, w);
    out.translation = mix(a.translation, b.translation);
    out.scale = mix(a.scale, b.scale);
    // A part flagged in only one pose stays flagged in the result, mixed with whatever the other
    // pose holds there. With the default scale 1 on one side, 2 on the other and w = 0.25, the
    // result is 1.25.
    out.flags = a.flags | b.flags;
}

// ------------------------------------------------------------ joint array

bool JointArray::Init(std::uint32_t jointCount, std::uint32_t perJoint)
{
    Release();
    // An empty array is a success, with null pointers and a count of 0.
    if (jointCount == 0 || perJoint == 0) {
        return true;
    }
    matrices = static_cast<Matrix44*>(MemAlign(128, std::size_t{jointCount} * perJoint * sizeof(Matrix44)));
    states = static_cast<std::uint16_t*>(Malloc(std::size_t{jointCount} * sizeof(std::uint16_t)));
    // Either allocation may have failed alone; Release frees the one that succeeded.
    if (matrices == nullptr || states == nullptr) {
        Release();
        return false;
    }
    for (std::uint32_t i = 0; i < jointCount * perJoint; ++i) {
        Matrix44Vu0::Identity(matrices[i]);
    }
    for (std::uint32_t i = 0; i < jointCount; ++i) {
        states[i] = kCreated;
    }
    // The count is set last, so a failed Init leaves it at 0 and loops over the joints do nothing.
    count = jointCount;
    buffer = 0;
    return true;
}

// Also runs on arrays that were never allocated, so Free has to accept null. Clearing the pointers
// makes a second call harmless, which matters because Init, the destructor and the hierarchy's own
// Release all come here.
void JointArray::Release()
{
    Free(matrices);
    Free(states);
    matrices = nullptr;
    states = nullptr;
    count = 0;
    buffer = 0;
}

// ------------------------------------------------------ skeleton hierarchy

namespace {

namespace Hir = DataFormat::Hir;

// Little-endian, read byte by byte so that p needs no alignment: bytes 0x64 0x00 give 100.
std::uint16_t ReadU16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Assembles the little-endian bits first, then copies them into a float, which avoids both
// unaligned reads and aliasing through a cast pointer. Bytes 00 00 80 3F give 1.0.
float ReadF32(const std::uint8_t* p)
{
    const std::uint32_t bits =
        std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Does no range check of its own: Build has compared the record count with the image size before
// the first call.
const std::uint8_t* Record(const std::uint8_t* bytes, std::uint32_t i)
{
    return bytes + Hir::kHeaderSize + std::size_t{i} * Hir::kRecordSize;
}

// Names are compared exactly within their 12 bytes.
bool SameName(const std::uint8_t* a, const std::uint8_t* b)
{
    // The comparison stops at a terminator, so bytes after it do not count, and a name that fills
    // the whole field needs none.
    return std::strncmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), Hir::kNameSize) == 0;
}

// The record that is record j's parent: a joint name equal to the wanted
// name, or an alias, which makes the aliased record's own parent the wanted
// name and starts the scan again. At most n restarts (an alias cycle would
// never end); -1 when nothing matches.
int FindParentRecord(const std::uint8_t* bytes, std::uint32_t n, std::uint32_t j)
{
    const std::uint8_t* wanted = Record(bytes, j) + Hir::kParentNameOffset;
    std::uint32_t restarts = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* r = Record(bytes, i);
        // The joint name is tested before the alias of the same record, so a direct match wins.
        // The result may be j itself or a later record; Build refuses those.
        if (SameName(r + Hir::kJointNameOffset, wanted)) {
            return static_cast<int>(i);
        }
        if (SameName(r + Hir::kAliasNameOffset, wanted)) {
            if (++restarts > n) {
                return -1;
            }
            // For example, if "A" is wanted and a record has alias "A" and parent name "B", the
            // search goes on for "B".
            wanted = r + Hir::kParentNameOffset;
            i = static_cast<std::uint32_t>(-1);  // the scan starts again at 0
        }
    }
    return -1;
}

}  // namespace

SkeletonHierarchy::~SkeletonHierarchy() { Release(); }

void SkeletonHierarchy::Release()
{
    joints.Release();
    Free(restPoses);
    Free(inverseBind);
    delete[] m_pNames;
    delete[] m_pMirror;
    m_pMirror = nullptr;
    restPoses = nullptr;
    inverseBind = nullptr;
    m_pNames = nullptr;
    restPoseCount = 0;
    scale = 0.0f;
}

// Makes room for count joints, the added root included, and leaves them in a usable default state:
// identity matrices, empty names and every joint its own mirror. On failure the hierarchy is empty
// again.
bool SkeletonHierarchy::Allocate(std::uint32_t count)
{
    Release();
    if (!joints.Init(count, 1)) {
        return false;
    }
    restPoses = static_cast<JointPose*>(Malloc(std::size_t{count} * sizeof(JointPose)));
    inverseBind = static_cast<Matrix44*>(MemAlign(128, std::size_t{count} * sizeof(Matrix44)));
    // The trailing parentheses zero the names. Build copies at most kNameSize bytes into each, so
    // the extra last byte stays 0 and ends even a full-length name.
    m_pNames = new (std::nothrow) char[count][Hir::kNameSize + 1]();
    m_pMirror = new (std::nothrow) std::uint8_t[count];
    if (restPoses == nullptr || inverseBind == nullptr || m_pNames == nullptr || m_pMirror == nullptr) {
        Release();
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // Malloc gives raw memory, so each pose is constructed in place to get its default values.
        new (&restPoses[i]) JointPose;
        Matrix44Vu0::Identity(inverseBind[i]);
        // A byte is enough, since Build refuses files with more than 127 joints.
        m_pMirror[i] = static_cast<std::uint8_t>(i);
    }
    restPoseCount = count;
    return true;
}

bool SkeletonHierarchy::Parse(const char* fileName, const void* buffer, std::uint32_t size)
{
    if (buffer != nullptr) {
        return Build(static_cast<const std::uint8_t*>(buffer), size);
    }
    std::uint32_t loaded = 0;
    void* image = fileName != nullptr ? LoadFile_func(nullptr, fileName, &loaded) : nullptr;
    // Build copies what it needs out of the image and keeps no pointer into it, so the image can
    // be freed whether or not parsing worked.
    const bool ok = image != nullptr && Build(static_cast<const std::uint8_t*>(image), loaded);
    Free(image);
    return ok;
}

// Fills the hierarchy from an image, one joint per record plus the root. Record i becomes joint i
// + 1 throughout. A file with no records is accepted and gives the root alone.
bool SkeletonHierarchy::Build(const std::uint8_t* bytes, std::uint32_t size)
{
    Release();
    if (bytes == nullptr || size < Hir::kHeaderSize) {
        return false;
    }
    const std::uint32_t n = bytes[Hir::kCountOffset];
    // With kMaxJoints at 127, up to 126 records pass. The size is computed in 64 bits so that it
    // cannot wrap before the comparison.
    if (n + 1 > kMaxJoints || std::uint64_t{Hir::kHeaderSize} + std::uint64_t{n} * Hir::kRecordSize > size) {
        return false;
    }
    // Parents first: every record's parent must come before it. Record 0's
    // parent is joint 0.
    int parents[kMaxJoints] = {};
    for (std::uint32_t j = 1; j < n; ++j) {
        const int found = FindParentRecord(bytes, n, j);
        // Parents before children lets the bind pose be built in one forward pass below. It also
        // rules out loops and a record that is its own parent.
        if (found >= static_cast<int>(j)) {
            return false;
        }
        // Record numbers become joint numbers here: a parent found at record 1 is stored as joint
        // 2.
        parents[j] = found + 1;  // -1 (nothing) gives joint 0
    }
    const std::uint32_t count = n + 1;
    if (!Allocate(count)) {
        return false;
    }
    // Must be read before the loop, which multiplies it into the translations. With a scale of 100
    // a stored offset of 0.5 becomes 50.
    scale = static_cast<float>(ReadU16(bytes + Hir::kScaleOffset));
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* r = Record(bytes, i);
        Matrix44& local = joints.matrices[i + 1];
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) {
                local.m[row][col] = ReadF32(r + Hir::kMatrixOffset + 4 * (4 * row + col));
            }
        }
        for (int col = 0; col < 3; ++col) {
            local.m[3][col] *= scale;
        }
        std::memcpy(m_pNames[i + 1], r + Hir::kJointNameOffset, Hir::kNameSize);
        // Replaces only the seven parent bits and keeps the 0x80 set by Init: parent 2 gives 0x82.
        joints.states[i + 1] =
            static_cast<std::uint16_t>((joints.states[i + 1] & ~JointArray::kParentMask) | parents[i]);
    }
    // Fills all seven parent bits of the root, so its state word is 0xff and Parent(0) answers
    // kNoParent.
    joints.states[0] = static_cast<std::uint16_t>(joints.states[0] | JointArray::kNoParent);

    // Bind pose (world matrices), then its rigid inverse.
    Matrix44* world = static_cast<Matrix44*>(MemAlign(128, std::size_t{count} * sizeof(Matrix44)));
    if (world == nullptr) {
        Release();
        return false;
    }
    Matrix44Vu0::Identity(world[0]);
    for (std::uint32_t i = 1; i < count; ++i) {
        // The parent's number is lower than i, so world[parent] is already final. The first record
        // hangs on the identity root, so its world matrix is simply its local one.
        const std::uint16_t parent = joints.Parent(i);
        if (i == 1 || parent == JointArray::kNoParent) {
            world[i] = joints.matrices[i];
        } else {
            Matrix44Vu0::Multiply(world[i], joints.matrices[i], world[parent]);
        }
        // The loop starts at joint 1; the root keeps the identity that Allocate gave its inverse.
        Matrix44Vu0::InverseRigid(inverseBind[i], world[i]);
    }
    Free(world);
    DecomposeRestPoses();
    BuildMirrorTable();
    return true;
}

// Only the "L_" joints are searched from, and each match writes both directions, so the table
// stays symmetric: if L_Hand is joint 12 and R_Hand joint 18, entry 12 becomes 18 and entry 18
// becomes 12. Relies on the names being filled in and on the identity table from Allocate.
void SkeletonHierarchy::BuildMirrorTable()
{
    // "L_<stem>" pairs with "R_<stem>"; every other joint mirrors to itself.
    for (std::uint32_t j = 1; j < joints.count; ++j) {
        const char* name = m_pNames[j];
        if (name[0] != 'L' || name[1] != '_') {
            continue;
        }
        char other[Hir::kNameSize + 1];
        std::memcpy(other, name, sizeof other);
        other[0] = 'R';
        const int partner = FindJoint(other);
        // A joint pairs once: a second joint of the same name stays its own.
        if (partner > 0 && m_pMirror[j] == j && m_pMirror[partner] == partner) {
            m_pMirror[j] = static_cast<std::uint8_t>(partner);
            m_pMirror[partner] = static_cast<std::uint8_t>(j);
        }
    }
}

// An empty hierarchy or a joint number out of range gives the number back unchanged.
std::uint32_t SkeletonHierarchy::MirrorOf(std::uint32_t joint) const
{
    return m_pMirror != nullptr && joint < joints.count ? m_pMirror[joint] : joint;
}

// Splits each local matrix into the parts that ToMatrix puts together again. The length of each of
// the first three rows is that axis's scale; dividing it out leaves the rotation. A row (0, 2, 0)
// gives scale 2 and unit row (0, 1, 0).
void SkeletonHierarchy::DecomposeRestPoses()
{
    for (std::uint32_t i = 0; i < joints.count; ++i) {
        const Matrix44& m = joints.matrices[i];
        float s[3];
        Matrix44 unit = m;
        for (int r = 0; r < 3; ++r) {
            s[r] = std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
            // A row of length 0 has no direction; the factor 0 keeps it zero instead of dividing
            // by zero.
            const float inv = s[r] > 0.0f ? 1.0f / s[r] : 0.0f;
            for (int c = 0; c < 3; ++c) {
                unit.m[r][c] *= inv;
            }
        }
        JointPose& pose = restPoses[i];
        pose.rotation = Matrix44Vu0::ToQuaternion(unit);
        pose.translation = Vec4{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f};
        pose.scale = Vec4{s[0], s[1], s[2], 1.0f};
        pose.flags = JointPose::kRotation | JointPose::kTranslation | JointPose::kScale;
    }
}

bool SkeletonHierarchy::InitSingleJoint()
{
    if (!Allocate(1)) {
        return false;
    }
    scale = 100.0f;
    // Has to follow Allocate, which resets the state words. The names and mirror table need no
    // further work: the joint is unnamed and its own mirror.
    joints.states[0] = static_cast<std::uint16_t>(joints.states[0] | JointArray::kNoParent);
    DecomposeRestPoses();
    return true;
}

// The text belongs to the hierarchy and goes when it is rebuilt or destroyed. The root's name is
// empty, as is the answer for a number out of range.
const char* SkeletonHierarchy::GetJointName(std::uint32_t joint) const
{
    return m_pNames != nullptr && joint < joints.count ? m_pNames[joint] : "";
}

int SkeletonHierarchy::FindJoint(const char* name) const
{
    // Starts at 1, so the added root is never found and a positive result always means a joint
    // from the file.
    for (std::uint32_t j = 1; name != nullptr && j < joints.count; ++j) {
        if (std::strcmp(m_pNames[j], name) == 0) {
            return static_cast<int>(j);
        }
    }
    return -1;
}

// ------------------------------------------------------------------ caches

namespace {

// One cached file: its payload, base name, owned flag and holders.
template <class Payload>
struct CacheEntry {
    Payload payload = nullptr;
    // The search key: the base name, already cut to 29 characters.
    char name[30] = {};
    // Tells DestroyCurves whether the payload is to be freed with the entry.
    bool owned = false;
    // May be 0: an adopted file stays in the list without a holder until it is acquired and
    // released, or the list is cleared.
    int references = 0;
    CacheEntry* next = nullptr;
};

// The part after the last "/" (or "\"), at most 29 characters.
void BaseName(const char* fileName, char (&out)[30])
{
    // Stored and searched names both come through here, so a long name is cut the same way both
    // times and still matches. "animation/PLAYER01_SKEL.hir" becomes "PLAYER01_SKEL.hir"; a null
    // name becomes empty.
    const char* base = fileName != nullptr ? fileName : "";
    for (const char* p = base; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            base = p + 1;
        }
    }
    std::size_t i = 0;
    for (; i + 1 < sizeof out && base[i] != '\0'; ++i) {
        out[i] = base[i];
    }
    out[i] = '\0';
}

bool SameBaseName(const char* a, const char* b) { return Utils::CompareFolded(a, b) == 0; }

// A global list of entries, appended at the tail and searched from the
// head. Destroy frees what an entry holds.
template <class Payload, void (*Destroy)(CacheEntry<Payload>&)>
class FileCacheList {
public:
    using Entry = CacheEntry<Payload>;

    static Entry* Find(const char* fileName)
    {
        char name[30];
        BaseName(fileName, name);
        for (Entry* e = s_pHead; e != nullptr; e = e->next) {
            if (SameBaseName(e->name, name)) {
                return e;
            }
        }
        return nullptr;
    }

    // Does not look for an existing entry, so callers run Find first. On null the payload still
    // belongs to the caller, who must free it.
    static Entry* Add(const char* fileName, Payload payload, bool owned, int references)
    {
        Entry* e = new (std::nothrow) Entry;
        if (e == nullptr) {
            return nullptr;
        }
        BaseName(fileName, e->name);
        e->payload = payload;
        e->owned = owned;
        e->references = references;
        Entry** tail = &s_pHead;
        while (*tail != nullptr) {
            tail = &(*tail)->next;
        }
        *tail = e;
        return e;
    }

    // The entry's payload for one more holder; null when the count is full.
    static Payload Hold(Entry* e)
    {
        // A caller refused here has not been counted and must not call Release for it.
        if (e->references >= SkeletonFileCache::kMaxReferences) {
            return nullptr;
        }
        ++e->references;
        return e->payload;
    }

    static void Release(const char* fileName)
    {
        Entry* e = Find(fileName);
        if (e == nullptr) {
            return;
        }
        // Counts of 1 and 0 both end in removal. A file adopted at 0 and acquired twice stands at
        // 2; the first Release leaves 1, the second removes it.
        if (e->references > 1) {
            --e->references;
            return;
        }
        Remove(e);
    }

    // Ignores the counts, so hierarchies still held elsewhere are gone afterwards.
    static void Clear()
    {
        while (s_pHead != nullptr) {
            Remove(s_pHead);
        }
    }

    static int References(const char* fileName)
    {
        const Entry* e = Find(fileName);
        return e != nullptr ? e->references : 0;
    }

private:
    static void Remove(Entry* e)
    {
        for (Entry** p = &s_pHead; *p != nullptr; p = &(*p)->next) {
            if (*p == e) {
                *p = e->next;
                break;
            }
        }
        // The entry is unlinked first, so the list never leads to a destroyed payload.
        Destroy(*e);
        delete e;
    }

    // One head per template instance, which keeps hierarchies and curves in separate lists.
    static inline Entry* s_pHead = nullptr;
};

void DestroyHierarchy(CacheEntry<SkeletonHierarchy*>& e) { delete e.payload; }

void DestroyCurves(CacheEntry<const void*>& e)
{
    // A buffer that is not owned stays with whoever supplied it and is only forgotten here.
    if (e.owned) {
        Free(const_cast<void*>(e.payload));
    }
}

using Skeletons = FileCacheList<SkeletonHierarchy*, DestroyHierarchy>;
using Curves = FileCacheList<const void*, DestroyCurves>;

// Parses the file (or the buffer, when given) into a new entry with that
// many references; null when malformed.
SkeletonHierarchy* Enter(const char* fileName, const void* buffer, std::uint32_t size, int references)
{
    SkeletonHierarchy* h = new (std::nothrow) SkeletonHierarchy;
    // The order matters: only a hierarchy that parsed is entered, and one that could not be
    // entered is deleted, so nothing malformed reaches the list.
    if (h != nullptr &&
        (!h->Parse(fileName, buffer, size) || Skeletons::Add(fileName, h, true, references) == nullptr)) {
        delete h;
        h = nullptr;
    }
    return h;
}

}  // namespace

SkeletonHierarchy* SkeletonFileCache::Acquire(const char* fileName)
{
    if (Skeletons::Entry* e = Skeletons::Find(fileName)) {
        // A full count answers null; the file is not loaded a second time beside the entry.
        return Skeletons::Hold(e);
    }
    return Enter(fileName, nullptr, 0, 1);
}

SkeletonHierarchy* SkeletonFileCache::Adopt(void* buffer, std::uint32_t size, const char* fileName, bool owned)
{
    SkeletonHierarchy* h = nullptr;
    if (Skeletons::Entry* e = Skeletons::Find(fileName)) {
        h = Skeletons::Hold(e);
    } else if (buffer != nullptr) {
        h = Enter(fileName, buffer, size, 0);
    }
    // Reached on every path, so an owned buffer is consumed even when parsing fails or the file
    // was already cached. This works because the hierarchy keeps no pointer into it.
    if (owned) {
        Free(buffer);
    }
    return h;
}

bool SkeletonFileCache::IsCached(const char* fileName) { return Skeletons::Find(fileName) != nullptr; }

void SkeletonFileCache::Release(const char* fileName) { Skeletons::Release(fileName); }

void SkeletonFileCache::Clear() { Skeletons::Clear(); }

// 0 can also mean cached without a holder; IsCached tells the two apart.
int SkeletonFileCache::GetReferences(const char* fileName) { return Skeletons::References(fileName); }

void SkeletonFileCache::OnTagLoaded(const void* data, const ChunkEntry& entry, std::uint32_t size, const char*)
{
    // Passed as not owned, so the chunk data is not freed here. A name that is already cached
    // gains a reference instead of being parsed again.
    Adopt(const_cast<void*>(data), size, entry.Name(), false);
}

const void* FcvFileCache::Acquire(const char* fileName)
{
    if (Curves::Entry* e = Curves::Find(fileName)) {
        return Curves::Hold(e);
    }
    std::uint32_t size = 0;
    void* image = fileName != nullptr ? LoadFile_func(nullptr, fileName, &size) : nullptr;
    // An empty file is refused like a missing one. If the entry cannot be made the image has no
    // owner, so it is freed.
    if (image == nullptr || size == 0 || Curves::Add(fileName, image, true, 1) == nullptr) {
        Free(image);
        return nullptr;
    }
    return image;
}

const void* FcvFileCache::Adopt(void* buffer, std::uint32_t, const char* fileName, bool owned)
{
    if (Curves::Entry* e = Curves::Find(fileName)) {
        // Handing over the very buffer that is cached must not free it, since the entry still
        // points to it.
        if (owned && buffer != e->payload) {
            Free(buffer);  // the cached copy serves; this one would be lost
        }
        return Curves::Hold(e);
    }
    if (buffer == nullptr) {
        return nullptr;
    }
    // Entered without a holder, although the pointer is returned; the first Acquire raises the
    // count to 1.
    if (Curves::Add(fileName, buffer, owned, 0) == nullptr) {
        if (owned) {
            Free(buffer);
        }
        return nullptr;
    }
    return buffer;
}

bool FcvFileCache::IsCached(const char* fileName) { return Curves::Find(fileName) != nullptr; }

void FcvFileCache::Release(const char* fileName) { Curves::Release(fileName); }

void FcvFileCache::Clear() { Curves::Clear(); }

int FcvFileCache::GetReferences(const char* fileName) { return Curves::References(fileName); }

void FcvFileCache::OnTagLoaded(const void* data, const ChunkEntry& entry, std::uint32_t size, const char*)
{
    // Unlike a hierarchy, the curve entry keeps this very pointer, so the chunk data must stay in
    // memory as long as the entry is used.
    Adopt(const_cast<void*>(data), size, entry.Name(), false);
}
