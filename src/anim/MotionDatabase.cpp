/*
 * Turns an animation pack and a group pack into tables of animations, clips and query parameters,
 * indexed by action and clip. The tables live in one arena: a counting pass reserves an upper
 * bound, the block is taken, and a second pass carves objects from it. Both passes walk the
 * actions through ForEachAction. The second reads animations first, then actions in pack order,
 * because speed tables look up element clips and composites look up speed tables already built.
 * Links are resolved last, when every clip has its place.
 */
#include "anim/MotionDatabase.h"

#include "anim/ActionDesc.h"
#include "anim/ChunkRecord.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "anim/MotionParamType.h"
#include "foundation/MemPool.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace GP = DataFormat::GroupPack;
namespace AP = DataFormat::AnimPack;

// ------------------------------------------------------------------ arena

namespace {

// The alignment must be a power of two, since the mask clears the low bits: 13 at alignment 8
// gives 20 & ~7 = 16.
std::size_t RoundUp(std::size_t n, std::size_t alignment) { return (n + alignment - 1) & ~(alignment - 1); }

}  // namespace

// Only adds to the running total; nothing is allocated until Take. The order of reservations need
// not match the order of Alloc calls as long as each one carries its own worst-case padding, which
// the builder's Count adds.
void MotionArena::Reserve(std::size_t bytes, std::size_t alignment)
{
    m_Size = RoundUp(m_Size, alignment) + bytes;
}

// An empty arena counts as success but leaves the base null, so a later Alloc still answers null.
// The block is zeroed, which lets Destroy recognise slots that a broken-off build never filled.
bool MotionArena::Take()
{
    m_Cursor = 0;
    if (m_Size == 0) {
        return true;
    }
    m_pBase = static_cast<std::uint8_t*>(MemAlign(kBaseAlignment, m_Size));
    if (m_pBase == nullptr) {
        return false;
    }
    std::memset(m_pBase, 0, m_Size);
    return true;
}

void* MotionArena::Alloc(std::size_t bytes, std::size_t alignment)
{
    const std::size_t at = RoundUp(m_Cursor, alignment);
    // Testing `at > m_Size` first keeps `m_Size - at` from wrapping round. Alignments above
    // kBaseAlignment are refused because offsets are rounded relative to the base, which is
    // aligned no further than that.
    if (m_pBase == nullptr || alignment > kBaseAlignment || at > m_Size || bytes > m_Size - at) {
        return nullptr;
    }
    m_Cursor = at + bytes;
    return m_pBase + at;
}

void* MotionArena::AllocArray(std::size_t count, std::size_t size, std::size_t alignment)
{
    // Dividing instead of multiplying catches a count whose byte size would overflow and come out
    // as a small, seemingly valid request.
    if (size != 0 && count > (~std::size_t{0}) / size) {
        return nullptr;
    }
    return Alloc(count * size, alignment);
}

// Carves and value-initialises `count` objects. The arena never runs destructors, so an owner
// whose types need them must call them before Free, as MotionDatabase::Destroy does.
template <class T>
T* MotionArena::New(std::size_t count)
{
    void* p = AllocArray(count, sizeof(T), alignof(T));
    if (p == nullptr) {
        return nullptr;
    }
    T* first = static_cast<T*>(p);
    for (std::size_t i = 0; i < count; ++i) {
        ::new (static_cast<void*>(first + i)) T();
    }
    return first;
}

// Also resets the reserved size, so the same arena can be counted and taken again for another
// build.
void MotionArena::Free()
{
    if (m_pBase != nullptr) {
        ::Free(m_pBase);
    }
    m_pBase = nullptr;
    m_Size = 0;
    m_Cursor = 0;
}

// ---------------------------------------------------------------- reading

namespace {

constexpr float kExitLead = 0.11666667f;  // 7/60 s before the end
constexpr float kEventDelay = 2.0f / 50.0f;
constexpr float kEventSpan = 1.3f;
constexpr std::uint32_t kEventElementWords = 5;
constexpr std::uint32_t kMaxEventKind = 5;
// Indexed by the speed class in record 731; ReadTrajectory checks that the class is below 4 before
// using it.
constexpr float kSpeedClasses[] = {0.0f, 1.2f, 5.5f, 7.4f};

// Folds ASCII letters only. Other characters go through unsigned char so that bytes above 127
// compare as positive numbers whatever the sign of char.
int Fold(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : static_cast<unsigned char>(c); }

// Both strings must be non-null. When one is a prefix of the other, its NUL meets a letter and the
// first test answers false, so neither is read past its end.
bool SameFolded(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (Fold(*a) != Fold(*b)) return false;
        if (*a == 0) return true;
    }
}

// A name record: bytes ending in a NUL inside the record; null otherwise.
const char* NameOf(const ChunkRecord* r)
{
    // The count is tested before the last byte is read, because Count() - 1 on an empty record
    // would wrap to a huge index.
    if (r == nullptr || r->IsGroup() || r->ElementSize() != 1 || r->Count() == 0 || r->Data()[r->Count() - 1] != 0) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(r->Data());
}

// A value record: one element of one word.
bool ValueOf(const ChunkRecord* group, std::uint32_t id, std::uint32_t* out)
{
    const ChunkRecord* r = group != nullptr ? group->FindChild(id) : nullptr;
    // A null group, a missing child and a record of the wrong shape all answer false and leave
    // *out untouched; callers rely on this to keep the default already in the target.
    if (r == nullptr || r->IsGroup() || r->ElementSize() != 4 || r->Count() != 1) {
        return false;
    }
    *out = ChunkRecord::ReadWord(r->Data());
    return true;
}

// The fallback also covers a record that exists but is not a single word, so callers cannot tell
// "absent" from "malformed" here.
float FloatOf(const ChunkRecord* group, std::uint32_t id, float fallback = 0.0f)
{
    std::uint32_t w = 0;
    return ValueOf(group, id, &w) ? std::bit_cast<float>(w) : fallback;
}

// Counts by walking the children, so the result fits arrays that are filled by the same walk. A
// null group gives 0.
std::uint32_t Children(const ChunkRecord* group)
{
    ChunkChildCursor c;
    std::uint32_t n = 0;
    for (const ChunkRecord* r = group != nullptr ? group->FirstChild(c) : nullptr; r != nullptr;
         r = ChunkRecord::NextChild(c)) {
        ++n;
    }
    return n;
}

// `clipGroup` must be a group, which BuildAction tests first. Record 625 in the timing group or
// 754 in the parameter group marks the clip, and ReadTrajectory has one branch for each form.
bool IsTrajectoryClip(std::uint32_t kind, const ChunkRecord* clipGroup)
{
    if (kind != ActionDesc::kOrdinary && kind != ActionDesc::kElement) {
        return false;
    }
    const ChunkRecord* timing = clipGroup->FindChild(GP::kTimingId);
    const ChunkRecord* params = clipGroup->FindChild(GP::kParamsId);
    return (timing != nullptr && timing->FindChild(625) != nullptr) ||
           (params != nullptr && params->FindChild(754) != nullptr);
}

// The clip groups of every action of the group pack's action list, with
// the action's row (rows the action table lacks, and rows listed twice,
// are passed over).
template <class Fn>
void ForEachAction(const ChunkBlock& groupPack, Fn&& fn)
{
    const ChunkRecord* list = groupPack.FindPackTable(GP::kActionListId);
    if (list == nullptr) {
        return;
    }
    // Indexed by the action's row index, not by its position in the pack, so the first usable
    // listing of an action wins.
    bool seen[ActionTable::kCount] = {};
    for (std::uint32_t i = 0; i < list->Count(); ++i) {
        std::uint32_t length = 0;
        const char* entryName = ChunkBlock::EntryName(list, i, &length);
        // The element bounds the name: copied out with its NUL.
        char name[64];
        // Names of 64 bytes or more are passed over, which leaves room for the NUL added below.
        if (entryName == nullptr || length >= sizeof name) continue;
        std::memcpy(name, entryName, length);
        name[length] = 0;
        ChunkElementCursor cursor{list, static_cast<std::int32_t>(i)};
        const ChunkRecord* clips = groupPack.RecordOfEntry(cursor);
        const ActionDesc* row = ActionTable::FindByName(name);
        if (row == nullptr || clips == nullptr || !clips->IsGroup() || clips->Id() != GP::kClipListId ||
            seen[row->index]) {
            continue;
        }
        // Marked only after all tests have passed, so an entry without a proper clip list does not
        // block a later good entry for the same action.
        seen[row->index] = true;
        fn(*row, clips);
    }
}

// Scans the type table for the type that owns a record id. `which` becomes 0 for the type's value,
// 1 for its minimum and 2 for its maximum; it stays unset when the answer is -1.
int TypeOfRecord(std::uint32_t id, int* which)
{
    for (int t = 0; t < MotionParamType::kCount; ++t) {
        const MotionParamType* type = MotionParamType::Get(t);
        const int ids[3] = {type->valueId, type->minimumId, type->maximumId};
        for (int k = 0; k < 3; ++k) {
            if (ids[k] == static_cast<int>(id)) {
                *which = k;
                return t;
            }
        }
    }
    return -1;
}

}  // namespace

// ---------------------------------------------------------------- builder

class MotionDatabaseBuilder {
public:
    // Keeps references only, so the database and both packs must outlive the builder. Count must
    // run before the arena is taken and Build after it.
    MotionDatabaseBuilder(MotionDatabase& db, const ChunkBlock& anim, const ChunkBlock& group)
        : m_Db(db), m_Anim(anim), m_Group(group)
    {
    }

    void Count();
    bool Build();

private:
    // A clip's links as names, kept until all actions are built, since a link may name a clip of a
    // later action. The names point into the group pack, so they must be resolved before that pack
    // goes away.
    struct PendingLinks {
        MotionEntry* entry;
        const char** names;
        std::int32_t count;
    };

    template <class T>
    T* New(std::size_t n = 1)
    {
        T* p = m_Db.m_Arena.New<T>(n);
        // The flag is never cleared, so a caller may make several allocations and test once at the
        // end.
        if (p == nullptr) m_Failed = true;
        return p;
    }
    // A null name gives null without marking the build as failed; only a spent arena does that.
    const char* CopyName(const char* name) { return name != nullptr ? CopyName(name, std::strlen(name)) : nullptr; }
    const char* CopyName(const char* name, std::size_t length);

    void BuildAction(const ActionDesc& row, const ChunkRecord* clips);
    MotionClip* ReadClip(const ActionDesc& row, const ChunkRecord* clipGroup, MotionEntry* entry);
    void ReadParams(const ActionDesc& row, const ChunkRecord* clipGroup, MotionEntry* entry, float startAngle);
    void ReadTrajectory(const ChunkRecord* clipGroup, MotionClip* clip, TrajectoryMotionEntry* entry);
    SpeedTableClip* ReadDynamic(const ActionDesc& row, const ChunkRecord* clipGroup, MotionEntry* entry);
    CompositeClip* ReadComposite(const ActionDesc& row, const ChunkRecord* clipGroup);
    void ResolveLinks();

    MotionDatabase& m_Db;
    const ChunkBlock& m_Anim;
    const ChunkBlock& m_Group;
    std::vector<PendingLinks> m_Links;
    bool m_Failed = false;
};

// Upper bounds of what Build carves, with the host's record sizes.
void MotionDatabaseBuilder::Count()
{
    // Each item may need up to alignment - 1 bytes of padding where Build
    // carves it.
    MotionArena& arena = m_Db.m_Arena;
    // Adds the worst-case padding to each item: three floats reserve 3 * 4 + 3 = 15 bytes. Whoever
    // adds an allocation to Build must add a matching line here, or the arena runs out and the
    // whole build is refused.
    const auto need = [&arena](std::size_t count, std::size_t bytes, std::size_t alignment) {
        arena.Reserve(count * bytes + alignment - 1, alignment);
    };
    const std::size_t actions = static_cast<std::size_t>(m_Db.m_ActionCount);
    const std::size_t animations = static_cast<std::size_t>(m_Db.m_AnimationCount);
    need(animations, sizeof(IAL0_Animation), alignof(IAL0_Animation));
    need(animations, sizeof(const char*), alignof(const char*));
    // Covers the entry, clip and speed-record pointer arrays; the next line covers the clip counts
    // and the lowest and highest speeds. Together these are the six arrays Build makes per action.
    need(actions, sizeof(MotionEntry**) * 2 + sizeof(MotionDatabase::SpeedRecord*), alignof(void*));
    need(actions, sizeof(std::int32_t) + 2 * sizeof(float), alignof(float));
    need(6, 1, 16);  // the padding between the per-action arrays
    if (const ChunkRecord* names = m_Anim.FindAnimNameTable()) {
        for (std::uint32_t i = 0; i < animations; ++i) {
            std::uint32_t length = 0;
            // The extra byte is for the NUL that CopyName adds.
            if (ChunkBlock::EntryName(names, i, &length) != nullptr) need(1, length + 1, 1);
        }
    }
    // The counting pass does not look at the action's kind, so each clip is charged for the
    // largest of the three clip types.
    constexpr std::size_t kClipBytes = std::max({sizeof(MotionClip), sizeof(SpeedTableClip), sizeof(CompositeClip)});
    constexpr std::size_t kPartBytes =
        std::max({sizeof(SpeedTableClip::Element), sizeof(CompositeClip::Part), sizeof(MotionDatabase::SpeedRecord)});
    ForEachAction(m_Group, [&](const ActionDesc&, const ChunkRecord* clips) {
        const std::size_t n = clips->Count();
        need(n, sizeof(MotionEntry*), alignof(void*));
        need(n, sizeof(MotionClipBase*), alignof(void*));
        need(n, sizeof(MotionDatabase::SpeedRecord), alignof(MotionDatabase::SpeedRecord));
        ChunkChildCursor c;
        for (const ChunkRecord* clip = clips->FirstChild(c); clip != nullptr; clip = ChunkRecord::NextChild(c)) {
            // The trajectory entry derives from the plain one and so is at least as large;
            // reserving it for each clip covers both choices BuildAction can make.
            need(1, sizeof(TrajectoryMotionEntry), alignof(TrajectoryMotionEntry));
            need(1, kClipBytes, 16);
            // Charged for each clip, though ReadTrajectory makes one only when record 641 is
            // present.
            need(1, sizeof(BallFlightRecord), alignof(BallFlightRecord));
            if (const char* name = NameOf(clip->FindChild(GP::kClipNameId))) need(1, std::strlen(name) + 1, 1);
            need(Children(clip->FindChild(GP::kParamsId)), sizeof(MotionParamEntry), alignof(MotionParamEntry));
            // Two pointer arrays per link list: first the names ReadClip collects, then the
            // entries ResolveLinks puts in their place.
            need(Children(clip->FindChild(GP::kLinksId)), sizeof(const char*), alignof(void*));
            need(Children(clip->FindChild(GP::kLinksId)), sizeof(MotionEntry*), alignof(void*));
            need(Children(clip->FindChild(GP::kClipPartsId)), kPartBytes, 16);
            // Room for a speed table's segments: it uses 2 * (parts - 1) floats, so two per part
            // is enough.
            need(Children(clip->FindChild(GP::kClipPartsId)), 2 * sizeof(float), alignof(float));
        }
    });
}

// `length` leaves out the NUL, and the source need not be terminated: pack entry names are bounded
// by their length alone.
const char* MotionDatabaseBuilder::CopyName(const char* name, std::size_t length)
{
    char* copy = static_cast<char*>(m_Db.m_Arena.Alloc(length + 1, 1));
    if (copy == nullptr) {
        m_Failed = true;
        return nullptr;
    }
    std::memcpy(copy, name, length);
    copy[length] = 0;
    return copy;
}

bool MotionDatabaseBuilder::Build()
{
    MotionDatabase& db = m_Db;
    const std::size_t actions = static_cast<std::size_t>(db.m_ActionCount);
    // Allocated without New, so a failure here does not set m_Failed; the test below therefore
    // checks this pointer itself.
    db.m_pAnimations = static_cast<IAL0_Animation*>(
        db.m_Arena.AllocArray(static_cast<std::size_t>(db.m_AnimationCount), sizeof(IAL0_Animation),
                              alignof(IAL0_Animation)));
    for (int i = 0; db.m_pAnimations != nullptr && i < db.m_AnimationCount; ++i) {
        ::new (static_cast<void*>(db.m_pAnimations + i)) IAL0_Animation();
    }
    db.m_pAnimationNames = New<const char*>(static_cast<std::size_t>(db.m_AnimationCount));
    db.m_pEntries = New<MotionEntry**>(actions);
    db.m_pClips = New<MotionClipBase**>(actions);
    db.m_pClipCounts = New<std::int32_t>(actions);
    db.m_pLowest = New<float>(actions);
    db.m_pHighest = New<float>(actions);
    db.m_pSpeeds = New<MotionDatabase::SpeedRecord*>(actions);
    if (m_Failed || (db.m_AnimationCount > 0 && db.m_pAnimations == nullptr)) {
        return false;
    }
    // -1 means "no speed range" and stays for actions that have no usable speed table or
    // composite.
    std::fill(db.m_pLowest, db.m_pLowest + actions, -1.0f);
    std::fill(db.m_pHighest, db.m_pHighest + actions, -1.0f);

    const ChunkRecord* names = m_Anim.FindAnimNameTable();
    // With no name table the animation count is 0, so `names` is not used when null. An entry
    // without a record keeps a default animation, which holds its index in step with its name.
    for (int i = 0; i < db.m_AnimationCount; ++i) {
        ChunkElementCursor cursor{names, i};
        if (const ChunkRecord* record = m_Anim.RecordOfEntry(cursor)) {
            db.m_pAnimations[i].InitFromRecord(record);
        }
        std::uint32_t length = 0;
        const char* name = ChunkBlock::EntryName(names, static_cast<std::uint32_t>(i), &length);
        db.m_pAnimationNames[i] = name != nullptr ? CopyName(name, length) : nullptr;
    }
    // The order of the pack's list matters: ReadDynamic finds only element actions already built,
    // and ReadComposite only speed tables already built.
    ForEachAction(m_Group, [&](const ActionDesc& row, const ChunkRecord* clips) {
        if (!m_Failed) BuildAction(row, clips);
    });
    if (m_Failed) {
        return false;
    }
    // Runs only after a complete pass, because it searches the clips of all actions.
    ResolveLinks();
    return !m_Failed;
}

// Answers null only when the arena is spent. A clip with bad data is still returned, marked
// invalid, so that it keeps its slot and its name while BuildAction leaves it out of the entry.
MotionClip* MotionDatabaseBuilder::ReadClip(const ActionDesc& row, const ChunkRecord* clipGroup, MotionEntry* entry)
{
    MotionClip* clip = New<MotionClip>();
    if (clip == nullptr) {
        return nullptr;
    }
    // Links first: their count decides the exit time.
    if (const ChunkRecord* links = clipGroup->FindChild(GP::kLinksId)) {
        const std::uint32_t n = Children(links);
        const char** linkNames = n > 0 ? New<const char*>(n) : nullptr;
        std::int32_t count = 0;
        ChunkChildCursor c;
        for (const ChunkRecord* r = linkNames != nullptr ? links->FirstChild(c) : nullptr; r != nullptr;
             r = ChunkRecord::NextChild(c)) {
            // Children that are not proper names are skipped and the rest close up, so `count` may
            // be smaller than `n`.
            if (const char* name = NameOf(r)) linkNames[count++] = name;
        }
        if (count > 0) {
            entry->links = New<MotionEntry*>(static_cast<std::size_t>(count));
            // A provisional count, taken before the names are looked up. ResolveLinks may lower it
            // later but does not work out the exit time again.
            entry->linkCount = entry->links != nullptr ? count : 0;
            m_Links.push_back(PendingLinks{entry, linkNames, count});
        }
    }
    const ChunkRecord* parts = clipGroup->FindChild(GP::kClipPartsId);
    const char* animationName = parts != nullptr ? NameOf(parts->FindChild(GP::kNameId)) : nullptr;
    const IAL0_Animation* animation = animationName != nullptr ? m_Db.FindAnimation(animationName) : nullptr;
    clip->animation = animation;
    clip->name = CopyName(NameOf(clipGroup->FindChild(GP::kClipNameId)));
    // A clip needs a name, a positive rate and at least two frames; with a single frame its
    // duration would be 0.
    if (animation == nullptr || animation->rate <= 0.0f || animation->frames < 2 || clip->name == nullptr) {
        clip->valid = false;
    }
    if (animation != nullptr && animation->rate > 0.0f) {
        // Time runs between frames, so 51 frames at 50 per second last 50 / 50 = 1.0 s.
        clip->duration = static_cast<float>(animation->frames > 0 ? animation->frames - 1 : 0) / animation->rate;
        clip->playsOnce = animation->looping == 0;
    }
    // A 1.0 s clip exits at about 0.883 s. Clips with links, rows flagged for full duration and
    // clips shorter than the lead use their whole duration instead, so the exit time is never
    // negative here.
    clip->exitTime = clip->duration - kExitLead;
    if (entry->linkCount >= 1 || (row.flags & ActionDesc::kFullDuration) != 0 || clip->exitTime < 0.0f) {
        clip->exitTime = clip->duration;
    }
    if (animation != nullptr && animation->header != nullptr && clip->valid) {
        if (const ChunkRecord* events = animation->FindEvents(AP::kFootPlantEventId)) {
            const bool kindZero = animation->header->FindChild(AP::kKindZeroEventsId) != nullptr;
            // Each event must hold at least five words. One malformed event list makes the whole
            // clip invalid, not just the event.
            if (events->IsGroup() || events->Count() == 0 || events->ElementSize() < 4 * kEventElementWords) {
                clip->valid = false;
            }
            for (std::uint32_t i = 0; clip->valid && i < events->Count(); ++i) {
                const std::uint8_t* e = events->Element(i);
                const std::uint32_t kind = ChunkRecord::ReadWord(e + AP::kEventKindOffset);
                // Kind 0 is accepted only when the animation's header carries the matching
                // kind-zero record.
                if (kind > kMaxEventKind || (kind == 0 && !kindZero)) {
                    clip->valid = false;
                    break;
                }
                const float t = static_cast<float>(ChunkRecord::ReadWord(e)) / animation->rate + kEventDelay;
                // An event late enough moves the exit. With duration 1.0 and exit 0.883, an event
                // at frame 35 of 50 per second gives t = 0.74: 0.883 / 1.3 = 0.68 is below it and
                // 1.3 * 0.74 = 0.96 is below 1.0, so the exit becomes 0.74. At frame 40, t = 0.84
                // and 1.3 * t exceeds 1.0, so the clip plays out. Later events are tested against
                // the exit already moved.
                if (clip->exitTime / kEventSpan <= t) {
                    clip->exitTime = clip->duration > kEventSpan * t ? t : clip->duration;
                }
            }
        }
    }
    if (const ChunkRecord* timing = clipGroup->FindChild(GP::kTimingId)) {
        // This first value is also the clip's start angle: BuildAction hands it to ReadParams, and
        // ReadTrajectory adds it to the start offset's angle.
        clip->startValues[0] = FloatOf(timing, 614);
        clip->startValues[1] = FloatOf(timing, 615);
        clip->endValues[0] = FloatOf(timing, 635);
        clip->endValues[1] = FloatOf(timing, 634);
        const float angle = FloatOf(timing, 622);
        const float distance = FloatOf(timing, 633);
        // When both are zero or absent the start offset is left as constructed rather than set to
        // a zero vector.
        if (angle != 0.0f || distance != 0.0f) clip->SetStartOffset(distance, angle);
    }
    return clip;
}

// Gathers up to three records per parameter (value, minimum, maximum) into one entry, fills in
// whichever are missing, then turns the angles by the start angle. Later steps in ReadTrajectory
// and BuildAction overwrite some of these entries, so this has to come first.
void MotionDatabaseBuilder::ReadParams(const ActionDesc& row, const ChunkRecord* clipGroup, MotionEntry* entry,
                                       float startAngle)
{
    MotionParamVector& v = entry->params;
    v.action = row.index;
    const ChunkRecord* group = clipGroup->FindChild(GP::kParamsId);
    // An upper bound: records of the same type share an entry, so v.count usually ends lower.
    const std::uint32_t n = Children(group);
    if (n == 0) {
        return;
    }
    v.entries = New<MotionParamEntry>(n);
    if (v.entries == nullptr) {
        return;
    }
    // Which of value, minimum and maximum each entry has.
    std::vector<std::uint8_t> present(n, 0);
    ChunkChildCursor c;
    for (const ChunkRecord* r = group->FirstChild(c); r != nullptr; r = ChunkRecord::NextChild(c)) {
        int which = 0;
        const int t = TypeOfRecord(r->Id(), &which);
        if (t < 0 || r->IsGroup() || r->ElementSize() != 4 || r->Count() != 1) {
            continue;  // unknown ids and values of the wrong size
        }
        MotionParamType* type = MotionParamType::Get(t);
        std::uint32_t code = 0;
        if (MotionDatabase::FindPackValue(m_Group, r->Id(), &code)) {
            // Writes to the shared type table, not to this clip: the pack's value-type code
            // replaces the old one, and of the other flags only the angle flag survives. The range
            // completion below reads this code.
            type->flags = (type->flags & MotionParamType::kAngleFlag) | (code & MotionParamType::kValueTypeMask);
        }
        std::int32_t i = 0;
        while (i < v.count && v.entries[i].type != t) ++i;
        if (i == v.count) {
            if (v.count == static_cast<std::int32_t>(n)) continue;
            // The first record of a type opens its entry, whichever of the three it is; the others
            // find it by type.
            v.entries[v.count++].type = t;
        }
        std::uint32_t word = 0;
        // The raw word goes through the type's own reader before it is stored, so entries hold the
        // converted form.
        type->readAtBuild(ChunkRecord::ReadWord(r->Data()), &word);
        MotionParamEntry& e = v.entries[i];
        (which == 0 ? e.value : which == 1 ? e.minimum : e.maximum) = word;
        // Bit 1 stands for the value, 2 for the minimum and 4 for the maximum; a mask of 6 below
        // means both bounds were given.
        present[static_cast<std::size_t>(i)] |= static_cast<std::uint8_t>(1u << which);
    }
    for (std::int32_t i = 0; i < v.count; ++i) {
        MotionParamEntry& e = v.entries[i];
        const MotionParamType* type = MotionParamType::Get(e.type);
        const std::uint32_t code = type->flags & MotionParamType::kValueTypeMask;
        const std::uint8_t has = present[static_cast<std::size_t>(i)];
        if (has == 1) {
            // A lone value becomes a range of zero width.
            e.minimum = e.maximum = e.value;
        } else if ((has & 6) == 6 && (has & 1) == 0) {
            // Bounds without a value take their midpoint. The sum is made in 64 bits so that two
            // large bounds cannot overflow, and the division truncates: 3 and 8 give 5.
            if (code == GP::kTypeInt) {
                e.value = static_cast<std::uint32_t>(
                    static_cast<std::int32_t>((static_cast<std::int64_t>(static_cast<std::int32_t>(e.minimum)) +
                                               static_cast<std::int32_t>(e.maximum)) / 2));
            } else if (code == GP::kTypeShortPair) {
                // Averages the low and high halves as separate signed 16-bit numbers, so that
                // neither carries into the other; each half truncates towards zero, as -3 and 0
                // give -1.
                const auto half = [](std::uint32_t a, std::uint32_t b, int shift) {
                    const int x = static_cast<std::int16_t>(a >> shift), y = static_cast<std::int16_t>(b >> shift);
                    return static_cast<std::uint32_t>(static_cast<std::uint16_t>((x + y) / 2)) << shift;
                };
                e.value = half(e.minimum, e.maximum, 0) | half(e.minimum, e.maximum, 16);
            } else {
                e.value = std::bit_cast<std::uint32_t>(
                    (std::bit_cast<float>(e.minimum) + std::bit_cast<float>(e.maximum)) * 0.5f);
            }
        } else if ((has & 1) != 0) {
            // With a value and only one bound, the missing bound takes the value, giving a range
            // that reaches to one side.
            if ((has & 2) == 0) e.minimum = e.value;
            if ((has & 4) == 0) e.maximum = e.value;
        }
        if (type->IsAngle() && code == GP::kTypeFloat && (has & 6) == 6) {
            const float lo = std::bit_cast<float>(e.minimum);
            const float toValue = wrap2pi(std::bit_cast<float>(e.value) - lo);
            // The range runs upwards from minimum to maximum round the circle and must contain the
            // value. For 0.5 to 6.0 with value 0.0, the value lies 5.78 on from the minimum and
            // the maximum only 5.5, so the bounds swap and the range runs from 6.0 through 0 to
            // 0.5.
            if (toValue != 0.0f && toValue > wrap2pi(std::bit_cast<float>(e.maximum) - lo)) {
                std::swap(e.minimum, e.maximum);
            }
        }
        // Renamed only after the range is complete, since that used the flags of type 55. From
        // here on the entry is found as 66, the type ReadComposite asks for.
        if (e.type == 55) {
            e.type = 66;
        }
    }
    // Angles that turn with the clip's start angle.
    for (std::int32_t i = 0; startAngle != 0.0f && i < v.count; ++i) {
        MotionParamEntry& e = v.entries[i];
        const int t = e.type;
        // The listed types are angles too but are left as they were read.
        if (!MotionParamType::Get(t)->IsAngle() || t == 1 || t == 2 || t == 7 || t == 8 || t == 14 || t == 54) {
            continue;
        }
        // The whole range moves together, so its width stays the same. The sums are not wrapped:
        // 3.0 turned by 1.0 is stored as 4.0.
        for (std::uint32_t* w : {&e.value, &e.minimum, &e.maximum}) {
            *w = std::bit_cast<std::uint32_t>(std::bit_cast<float>(*w) + startAngle);
        }
    }
}

// Fills in the contact of a trajectory clip and overrides what ReadClip and ReadParams set: the
// exit time, the start offset and some parameters. It must therefore run after both.
void MotionDatabaseBuilder::ReadTrajectory(const ChunkRecord* clipGroup, MotionClip* clip,
                                           TrajectoryMotionEntry* entry)
{
    const ChunkRecord* timing = clipGroup->FindChild(GP::kTimingId);
    const ChunkRecord* params = clipGroup->FindChild(GP::kParamsId);
    std::uint32_t w = 0;
    if (ValueOf(timing, 625, &w)) {
        entry->contactOffset = PolarVec2::Cartesian(FloatOf(timing, 627), std::bit_cast<float>(w));
        entry->contactOffset.Complete();
        entry->contactPoint = Vec4{FloatOf(timing, 628), FloatOf(timing, 629), FloatOf(timing, 630), 1.0f};
        entry->contactTime = FloatOf(timing, 636);
        // Two clips get a fixed contact time in place of the pack's; -1 means no correction. The
        // comparison is case-sensitive, unlike the other name searches here.
        const float corrected = clip->name == nullptr                      ? -1.0f
                                : std::strcmp(clip->name, "apt0133") == 0 ? 3.1333334f
                                : std::strcmp(clip->name, "apt0134") == 0 ? 0.2f
                                                                           : -1.0f;
        if (corrected >= 0.0f) {
            entry->contactTime = corrected;
            // The parameter is set along with the entry, so that queries see the same contact
            // time.
            if (MotionParamEntry* e = entry->params.Find(15)) {
                e->value = e->minimum = e->maximum = std::bit_cast<std::uint32_t>(corrected);
            }
        }
        // The usual exit would come before such a late contact. With duration 1.0 and contact at
        // 0.95, the exit moves from 0.883 to 0.97, one fiftieth of a second after the contact.
        if (entry->linkCount == 0 && clip->Kind() == MotionClipBase::kSingle &&
            clip->duration - entry->contactTime < kExitLead) {
            clip->exitTime = entry->contactTime + 1.0f / 50.0f;
        }
    } else {
        // The second form gives only a point on the ground: height 0, no offset and contact at
        // time 0.
        const float a = FloatOf(params, 754), b = FloatOf(params, 755);
        entry->contactPoint = Vec4{a, 0.0f, b, 1.0f};
        entry->contactOffset = PolarVec2::Cartesian(0.0f, 0.0f);
        entry->contactOffset.Complete();
        entry->contactTime = 0.0f;
        PolarVec2 p = PolarVec2::Cartesian(b, a);
        p.Complete();
        // Parameters 59 and 60 are replaced by the angle and length of that same point, with no
        // spread. For 3 and 4 the length is 5.
        if (MotionParamEntry* e = entry->params.Find(59)) {
            e->value = e->minimum = e->maximum = std::bit_cast<std::uint32_t>(p.Angle());
        }
        if (MotionParamEntry* e = entry->params.Find(60)) {
            e->value = e->minimum = e->maximum = std::bit_cast<std::uint32_t>(p.length);
        }
    }
    if (timing != nullptr && timing->FindChild(641) != nullptr) {
        BallFlightRecord* b = New<BallFlightRecord>();
        if (b != nullptr) {
            b->firstTime = FloatOf(timing, 642);
            b->firstSpeed = FloatOf(timing, 645);
            b->secondTime = FloatOf(timing, 639);
            b->secondSpeed = FloatOf(timing, 644);
            b->first = PolarVec2::Cartesian(FloatOf(timing, 643), FloatOf(timing, 641));
            b->second = PolarVec2::Cartesian(FloatOf(timing, 640), FloatOf(timing, 638));
            b->value = FloatOf(timing, 626);
            // Marks two times less than a tenth of a second apart.
            b->close = std::fabs(b->firstTime - b->secondTime) < 0.1f;
            // The flight is dropped when either time is practically zero or the contact height
            // lies between 0.14 and 0.18. The record then stays in the arena, but the entry does
            // not point to it.
            const bool dropped = std::fabs(b->firstTime) < 0.0001f || std::fabs(b->secondTime) < 0.0001f ||
                                 std::fabs(entry->contactPoint.y - 0.16f) <= 0.02f;
            entry->ballFlight = dropped ? nullptr : b;
        }
    }
    // The start offset: record 693's angle and record 731's speed class.
    std::uint32_t angleWord = 0, speedClass = 0;
    const bool hasAngle = ValueOf(params, 693, &angleWord);
    // The range test protects the index into kSpeedClasses; a class of 4 or more counts as absent.
    const bool hasClass = ValueOf(params, 731, &speedClass) && speedClass < 4;
    if (hasAngle || hasClass) {
        // The speed class decides the distance when there is one. Otherwise the length ReadClip
        // set is kept, or 0 when it set none.
        const float distance = hasClass ? kSpeedClasses[speedClass]
                                        : (clip->startOffset.HasPolar() ? clip->startOffset.length : 0.0f);
        // Class 2 with angle 0.5 and a start angle of 0.1 gives a distance of 5.5 at angle 0.6.
        clip->SetStartOffset(distance, (hasAngle ? std::bit_cast<float>(angleWord) : 0.0f) + clip->startValues[0]);
    }
}

// Looks up each named part among the speed records of the element actions and orders the hits by
// speed. Null means the arena is spent; a table whose parts were all missing comes back with no
// elements, which BuildAction tests.
SpeedTableClip* MotionDatabaseBuilder::ReadDynamic(const ActionDesc& row, const ChunkRecord* clipGroup,
                                                   MotionEntry* entry)
{
    SpeedTableClip* table = New<SpeedTableClip>();
    const ChunkRecord* parts = clipGroup->FindChild(GP::kClipPartsId);
    const std::uint32_t n = Children(parts);
    if (table == nullptr) {
        return nullptr;
    }
    table->name = CopyName(NameOf(clipGroup->FindChild(GP::kClipNameId)));
    std::vector<MotionDatabase::SpeedRecord> found;
    ChunkChildCursor c;
    for (const ChunkRecord* r = n > 0 ? parts->FirstChild(c) : nullptr; r != nullptr; r = ChunkRecord::NextChild(c)) {
        const char* name = NameOf(r);
        const MotionDatabase::SpeedRecord* hit = nullptr;
        for (int a = 0; name != nullptr && hit == nullptr && a < ActionTable::kCount; ++a) {
            // Element actions that are not built yet have no speed records and are passed over.
            if (ActionTable::Get(a)->kind != ActionDesc::kElement || m_Db.m_pSpeeds[a] == nullptr) continue;
            for (std::int32_t i = 0; i < m_Db.m_pClipCounts[a]; ++i) {
                const MotionDatabase::SpeedRecord& s = m_Db.m_pSpeeds[a][i];
                // The first valid clip with the name wins. Invalid clips still have a speed
                // record, hence the test.
                if (s.clip != nullptr && s.clip->valid && s.clip->name != nullptr && SameFolded(s.clip->name, name)) {
                    hit = &s;
                    break;
                }
            }
        }
        // A part that is missing is left out: a zero record would give a
        // zero speed and a zero divisor between neighbours.
        if (hit != nullptr) found.push_back(*hit);
    }
    // Slowest first, so that the ends of the table give its range; the stable sort keeps parts of
    // equal speed in pack order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.speed < b.speed; });
    table->elements = found.empty() ? nullptr : New<SpeedTableClip::Element>(found.size());
    if (table->elements != nullptr) {
        table->count = static_cast<std::int32_t>(found.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            table->SetElement(static_cast<int>(i), found[i].clip, found[i].word, found[i].distance);
        }
        // Two floats for each pair of neighbours, so a table with a single element needs none.
        table->segments = found.size() > 1 ? New<float>(2 * (found.size() - 1)) : nullptr;
        table->BuildSegments();
        // These two span the speed tables of all actions, unlike the per-action range that
        // BuildAction keeps.
        m_Db.m_DynamicLowest = std::min(m_Db.m_DynamicLowest, table->elements[0].speed);
        m_Db.m_DynamicHighest = std::max(m_Db.m_DynamicHighest, table->elements[table->count - 1].speed);
    }
    const ChunkRecord* timing = clipGroup->FindChild(GP::kTimingId);
    ReadParams(row, clipGroup, entry, FloatOf(timing, 614));
    return table;
}

// Looks up each named part among the speed tables, then puts the parts in order. All parts must be
// found; otherwise the answer is null, as it is when there are no parts at all.
CompositeClip* MotionDatabaseBuilder::ReadComposite(const ActionDesc& row, const ChunkRecord* clipGroup)
{
    CompositeClip* composite = New<CompositeClip>();
    const ChunkRecord* parts = clipGroup->FindChild(GP::kClipPartsId);
    const std::uint32_t n = Children(parts);
    if (composite == nullptr) {
        return nullptr;
    }
    composite->name = CopyName(NameOf(clipGroup->FindChild(GP::kClipNameId)));
    composite->count = static_cast<std::int32_t>(n);
    composite->parts = n > 0 ? New<CompositeClip::Part>(n) : nullptr;
    if (composite->parts == nullptr) {
        return nullptr;
    }
    // Only rows 133 and 134 have a parameter to order their parts by. kCount lies past the types
    // TypeOfRecord can give, so for the other rows no entry matches and SetPart is given 0.
    const int characteristic = row.index == 133 || row.index == 134 ? 66 : MotionParamType::kCount;
    bool complete = n > 0;
    std::uint32_t k = 0;
    ChunkChildCursor c;
    for (const ChunkRecord* r = parts->FirstChild(c); r != nullptr; r = ChunkRecord::NextChild(c), ++k) {
        const char* name = NameOf(r);
        bool hit = false;
        // Searches only rows with an index below this one, so a speed table must come earlier in
        // the action table as well as in the pack.
        for (int a = 0; name != nullptr && !hit && a < row.index; ++a) {
            if (ActionTable::Get(a)->kind != ActionDesc::kDynamic || m_Db.m_pClips[a] == nullptr) continue;
            for (std::int32_t i = 0; i < m_Db.m_pClipCounts[a]; ++i) {
                const MotionClipBase* part = m_Db.m_pClips[a][i];
                if (part == nullptr || part->name == nullptr || !SameFolded(part->name, name)) continue;
                CompositeClip::Part& p = composite->parts[k];
                p.action = a;
                p.index = i;
                // The entry and clip arrays share their index, so this is the entry of the part
                // just found.
                const MotionParamEntry* e = m_Db.m_pEntries[a][i]->params.Find(characteristic);
                composite->SetPart(static_cast<int>(k), part, e != nullptr ? e->value : 0);
                hit = true;
                break;
            }
        }
        complete = complete && hit;
    }
    if (!complete) {
        return nullptr;  // a composite with a missing part is disabled
    }
    CompositeClip::Part* p = composite->parts;
    const auto value = [](const CompositeClip::Part& x) { return std::bit_cast<float>(x.value); };
    if (n == 2) {
        // Two parts are ordered by the shorter turn from the first to the second. For 3.0 and -3.0
        // the difference of -6.0 wraps to +0.28, so they stay in place, although a plain sort
        // would swap them.
        if (wrappi(value(p[1]) - value(p[0])) < 0.0f) std::swap(p[0], p[1]);
    } else if (n > 2) {
        std::stable_sort(p, p + n, [&](const auto& a, const auto& b) { return value(a) < value(b); });
    }
    // Taken from the first part, so this has to follow the ordering.
    composite->words[0] = p[0].clip->words[0];
    composite->words[1] = p[0].clip->words[1];
    composite->ComputeRange();
    return composite;
}

// Builds the clips of one action. The entry, clip and speed arrays run in parallel, with the
// child's position in the pack's clip list as their common index.
void MotionDatabaseBuilder::BuildAction(const ActionDesc& row, const ChunkRecord* clips)
{
    MotionDatabase& db = m_Db;
    const int a = row.index;
    const std::uint32_t n = Children(clips);
    db.m_pClipCounts[a] = static_cast<std::int32_t>(n);
    if (n == 0) {
        return;
    }
    db.m_pEntries[a] = New<MotionEntry*>(n);
    db.m_pClips[a] = New<MotionClipBase*>(n);
    if (row.kind == ActionDesc::kElement) {
        db.m_pSpeeds[a] = New<MotionDatabase::SpeedRecord>(n);
    }
    // The count may already be set while an array is null, which is why Destroy tests the arrays
    // for each action.
    if (m_Failed) {
        return;
    }
    // Start values that any real speed replaces. Only speed tables and composites change them.
    float lowest = 1e8f, highest = -1.0f;
    std::uint32_t i = 0;
    ChunkChildCursor c;
    for (const ChunkRecord* g = clips->FirstChild(c); g != nullptr && !m_Failed; g = ChunkRecord::NextChild(c), ++i) {
        // The group test comes first because IsTrajectoryClip looks up children. The result also
        // decides the entry's type, which makes the cast further down valid.
        const bool trajectory = g->IsGroup() && IsTrajectoryClip(row.kind, g);
        MotionEntry* entry = trajectory ? New<TrajectoryMotionEntry>() : New<MotionEntry>();
        if (entry == nullptr) {
            return;
        }
        // Stored before the clip is read, so that Destroy finds the entry even if the arena runs
        // out during the reading.
        db.m_pEntries[a][i] = entry;
        entry->params.action = a;
        if (!g->IsGroup()) {
            continue;  // not a clip: an empty entry queries pass over
        }
        MotionClipBase* clip = nullptr;
        if (row.kind == ActionDesc::kDynamic) {
            SpeedTableClip* table = ReadDynamic(row, g, entry);
            if (table != nullptr && table->count > 0) {
                clip = table;
                lowest = std::min(lowest, table->elements[0].speed);
                highest = std::max(highest, table->elements[table->count - 1].speed);
            }
            // Even an empty table is kept here so that Destroy can end it; its entry gets no clip,
            // so FindClip answers null.
            db.m_pClips[a][i] = table;
        } else if (row.kind == ActionDesc::kComposite || row.kind == ActionDesc::kCompositeByAngle) {
            CompositeClip* composite = ReadComposite(row, g);
            if (composite != nullptr) {
                lowest = std::min(lowest, composite->lowest);
                highest = std::max(highest, composite->highest);
            }
            clip = composite;
            db.m_pClips[a][i] = composite;
        } else {
            MotionClip* single = ReadClip(row, g, entry);
            if (single == nullptr) {
                return;
            }
            db.m_pClips[a][i] = single;
            if (row.kind == ActionDesc::kElement) {
                const ChunkRecord* timing = g->FindChild(GP::kTimingId);
                std::uint32_t w = 0;
                // Each word is replaced only when its record is present; otherwise the clip keeps
                // the one it was made with.
                if (ValueOf(timing, 620, &w)) single->words[0] = w;
                if (ValueOf(timing, 619, &w)) single->words[1] = w;
                MotionDatabase::SpeedRecord& s = db.m_pSpeeds[a][i];
                // Filled in for invalid clips too, so the index stays in step; ReadDynamic does
                // the filtering. Element clips get this record instead of a parameter list.
                s.clip = single;
                s.index = static_cast<std::int32_t>(i);
                ValueOf(timing, 621, &s.word);
                s.speed = FloatOf(timing, 618);
                // The distance covered in one pass: a speed of 5.5 over 1.2 s gives 6.6.
                s.distance = s.speed * single->duration;
                if (single->playsOnce) {
                    // An element never stays a play-once clip; holdEvents records that it was one.
                    single->playsOnce = false;
                    single->holdEvents = true;
                }
            } else {
                ReadParams(row, g, entry, single->startValues[0]);
            }
            if (trajectory) {
                ReadTrajectory(g, single, static_cast<TrajectoryMotionEntry*>(entry));
                for (int t : {27, 12}) {
                    MotionParamEntry* e = entry->params.Find(t);
                    if (e == nullptr) continue;
                    const float lo = std::bit_cast<float>(e->minimum), hi = std::bit_cast<float>(e->maximum);
                    // Parameters 27 and 12 get a range at least 0.08 wide: 1.0 to 1.0 becomes 0.96
                    // to 1.04. The value itself is not changed.
                    if (std::fabs(hi - lo) < 0.08f) {
                        const float mid = (lo + hi) * 0.5f;
                        e->minimum = std::bit_cast<std::uint32_t>(mid - 0.04f);
                        e->maximum = std::bit_cast<std::uint32_t>(mid + 0.04f);
                    }
                }
            }
            // An invalid clip stays in m_pClips, where Destroy and the link search find it, but
            // queries through the entry see none.
            clip = single->valid ? single : nullptr;
        }
        entry->clip = clip;
    }
    if (highest >= 0.0f) {
        db.m_pLowest[a] = lowest;
        db.m_pHighest[a] = highest;
    }
}

// Turns the link names into entries by searching the clips of all actions. Matches are written to
// the front of the array and the count is lowered to fit, so the links in use are never null.
void MotionDatabaseBuilder::ResolveLinks()
{
    for (const PendingLinks& p : m_Links) {
        std::int32_t resolved = 0;
        for (std::int32_t k = 0; k < p.count; ++k) {
            MotionEntry* match = nullptr;
            for (int a = 0; a < m_Db.m_ActionCount; ++a) {
                for (std::int32_t i = 0; m_Db.m_pClips[a] != nullptr && i < m_Db.m_pClipCounts[a]; ++i) {
                    const MotionClipBase* clip = m_Db.m_pClips[a][i];
                    if (clip != nullptr && clip->name != nullptr && SameFolded(clip->name, p.names[k])) {
                        match = m_Db.m_pEntries[a][i];  // the last match wins
                    }
                }
            }
            // A name no clip has is dropped.
            if (match != nullptr) p.entry->links[resolved++] = match;
        }
        p.entry->linkCount = resolved;
    }
    m_Links.clear();
}

// --------------------------------------------------------------- database

bool MotionDatabase::Build(const ChunkBlock& animationPack, const ChunkBlock& groupPack)
{
    // Lets Build be called again on a database that is already filled, and puts all members in the
    // state the failure path expects.
    Destroy();
    // Must come before any clip is read, because ReadParams looks up types in this table and
    // adjusts their flags.
    MotionParamType::InitTable();
    // This pointer is kept until Destroy, so the caller's animation pack has to stay alive. The
    // group pack is needed only during the build, and its pointer is dropped again below.
    m_pAnimationPack = &animationPack;
    m_pGroupPack = &groupPack;
    const ChunkRecord* names = animationPack.FindAnimNameTable();
    m_AnimationCount = names != nullptr ? static_cast<int>(names->Count() & 0xffffu) : 0;
    const ChunkRecord* list = groupPack.FindPackTable(GP::kActionListId);
    // Never fewer than the action table's rows, because the arrays are indexed by row index even
    // when the pack lists fewer actions.
    m_ActionCount = std::max(list != nullptr ? static_cast<int>(list->Count()) : 0, ActionTable::kCount);

    MotionDatabaseBuilder builder(*this, animationPack, groupPack);
    builder.Count();
    bool ok = m_Arena.Take();
    if (!ok) {
        kvoPrintf("MotionDatabase: cannot get the %zu-byte arena; no motion database\n", m_Arena.Size());
    } else if (!builder.Build()) {
        kvoPrintf("MotionDatabase: the packs need more than the %zu-byte arena; no motion database\n",
                  m_Arena.Size());
        ok = false;
    }
    m_pGroupPack = nullptr;
    if (!ok) {
        // Also cleans up after a partly finished build, so a failure leaves an empty database and
        // not half of one.
        Destroy();
        return false;
    }
    m_Built = true;
    return true;
}

void MotionDatabase::Destroy()
{
    // A pose still waiting to be worked out plays these animations.
    IAL0_ResolveDeferredPoses();
    // The objects live inside the arena, which does not destroy them, so their destructors run
    // here before the block is freed.
    for (int a = 0; m_pEntries != nullptr && a < m_ActionCount; ++a) {
        for (std::int32_t i = 0; i < m_pClipCounts[a]; ++i) {
            if (m_pEntries[a] != nullptr && m_pEntries[a][i] != nullptr) m_pEntries[a][i]->~MotionEntry();
            if (m_pClips[a] != nullptr && m_pClips[a][i] != nullptr) m_pClips[a][i]->~MotionClipBase();
        }
    }
    for (int i = 0; m_pAnimations != nullptr && i < m_AnimationCount; ++i) {
        m_pAnimations[i].~IAL0_Animation();
    }
    m_Arena.Free();
    m_pAnimations = nullptr;
    m_pAnimationNames = nullptr;
    m_pEntries = nullptr;
    m_pClips = nullptr;
    m_pClipCounts = nullptr;
    m_pLowest = m_pHighest = nullptr;
    m_pSpeeds = nullptr;
    m_pAnimationPack = m_pGroupPack = nullptr;
    m_ActionCount = m_AnimationCount = 0;
    // Opposite extremes, so the first speed table read sets both the minimum and the maximum.
    m_DynamicLowest = 1e8f;
    m_DynamicHighest = -1.0f;
    m_Built = false;
    currentAction = -1;
}

// Null for an index out of range or an action the pack did not supply. An entry that is found may
// still have no clip.
MotionEntry* MotionDatabase::FindEntry(int action, int clip) const
{
    if (action < 0 || action >= m_ActionCount || m_pEntries == nullptr || m_pEntries[action] == nullptr || clip < 0 ||
        clip >= m_pClipCounts[action]) {
        return nullptr;
    }
    return m_pEntries[action][clip];
}

// Goes through the entry rather than the clip array, so invalid clips, empty speed tables and
// incomplete composites all answer null.
MotionClipBase* MotionDatabase::FindClip(int action, int clip) const
{
    const MotionEntry* e = FindEntry(action, clip);
    return e != nullptr ? e->clip : nullptr;
}

// A linear search that ignores case; the first animation with the name wins. The name must not be
// null.
const IAL0_Animation* MotionDatabase::FindAnimation(const char* name) const
{
    for (int i = 0; m_pAnimationNames != nullptr && i < m_AnimationCount; ++i) {
        if (m_pAnimationNames[i] != nullptr && SameFolded(m_pAnimationNames[i], name)) {
            return &m_pAnimations[i];
        }
    }
    return nullptr;
}

// Searches the value-type sets in pack order and stops at the first one that holds the key as a
// single word. When none does, *value is left as it was.
bool MotionDatabase::FindPackValue(const ChunkBlock& groupPack, std::uint32_t key, std::uint32_t* value)
{
    const ChunkRecord* table = groupPack.FindKeyedGroups();
    ChunkChildCursor sets;
    for (const ChunkRecord* set = table != nullptr ? table->FirstChild(sets) : nullptr; set != nullptr;
         set = ChunkRecord::NextChild(sets)) {
        if (set->Id() != GP::kValueTypeSetId) continue;
        const ChunkRecord* group = set->FindChild(GP::kValueTypeGroupId);
        if (group != nullptr && ValueOf(group, key, value)) {
            return true;
        }
    }
    return false;
}

const char* MotionDatabase::GetAnimationName(int i) const
{
    return i >= 0 && i < m_AnimationCount && m_pAnimationNames != nullptr ? m_pAnimationNames[i] : nullptr;
}

// Counts slots, not usable clips: some of them may have a null FindClip.
int MotionDatabase::GetClipCount(int action) const
{
    return action >= 0 && action < m_ActionCount && m_pClipCounts != nullptr ? m_pClipCounts[action] : 0;
}

// -1 means an action out of range or one without a speed range; callers cannot tell the two apart.
float MotionDatabase::GetLowest(int action) const
{
    return action >= 0 && action < m_ActionCount && m_pLowest != nullptr ? m_pLowest[action] : -1.0f;
}

float MotionDatabase::GetHighest(int action) const
{
    return action >= 0 && action < m_ActionCount && m_pHighest != nullptr ? m_pHighest[action] : -1.0f;
}

// The array has GetClipCount(action) records and lives until Destroy. It is null for actions that
// are not of the element kind, and a record's clip may be null or invalid.
const MotionDatabase::SpeedRecord* MotionDatabase::GetSpeedRecords(int action) const
{
    return action >= 0 && action < m_ActionCount && m_pSpeeds != nullptr ? m_pSpeeds[action] : nullptr;
}
