/*
 * Holds the table of class records and answers questions about ancestry, depth, tags and factories
 * from it. Register fills the slots and discards two derived caches, the ancestor bits and the
 * greatest depth, which are rebuilt when next asked for. Ancestry is read from the bits for a
 * registered record and found by walking the parents for any other. Two helpers for closed
 * intervals follow at the end.
 */
#include "match/AiClassRegistry.h"

#include "platform/kernel/Kernel.h"

#include <cstring>

AiClassInfo* AiClassRegistry::ms_Slots[kSlots] = {};
int AiClassRegistry::ms_MaxDepth = -1;
AiClassRegistry::ClassBits AiClassRegistry::ms_Ancestors[kSlots] = {};
bool AiClassRegistry::ms_AncestorsKnown = false;

namespace {

// The class of an id when its slot is empty and no NULL_ID record has been
// registered yet (the table is filled before any lookup in the game).
constexpr AiClassInfo s_NullClass{0, 0, "NULL_ID", nullptr};

}  // namespace

// The class counts as 1 and each non-zero parent id adds one, even if that parent's slot is empty:
// Get then supplies the NULL_ID record.
int AiClassInfo::GetDepth() const
{
    if (id == 0) {
        return 0;
    }
    int depth = 1;
    int parent = parentId;
    // Parent chains are short (at most 6); the bound only stops a record
    // that names itself as an ancestor.
    while (parent != 0 && depth <= AiClassRegistry::kSlots) {
        ++depth;
        parent = AiClassRegistry::Get(parent)->parentId;
    }
    return depth;
}

int IsAnAncestorOf(const AiClassInfo* cls, int id)
{
    if (id == 0 || cls == nullptr) {
        return 0;
    }
    // A registered record is answered from its ancestors' bits; any other
    // (or an id outside the table) walks the parents.
    if (id > 0 && id < AiClassRegistry::kSlots && cls->id >= 0 && cls->id < AiClassRegistry::kSlots &&
        AiClassRegistry::GetSlot(cls->id) == cls) {
        return AiClassRegistry::AncestorBitsOf(cls->id).Has(id) ? 1 : 0;
    }
    return WalkAncestors(cls, id);
}

// Each parent id is compared before its record is fetched, so a parent with an empty slot still
// matches. The caller must pass a record that is not null.
int WalkAncestors(const AiClassInfo* cls, int id)
{
    int d = cls->parentId;
    for (int steps = 0; d != 0 && steps <= AiClassRegistry::kSlots; ++steps) {
        if (d == id) {
            return 1;
        }
        d = AiClassRegistry::Get(d)->parentId;
    }
    return 0;
}

// The table keeps the pointer, not a copy, so the record must outlive its use here. Both caches
// are dropped because a new parent link can alter the ancestors and depth of other classes too.
void AiClassRegistry::Register(AiClassInfo* record)
{
    if (record == nullptr || record->id < 0 || record->id >= kSlots) {
        kvoPrintf("AiClassRegistry: class record outside the table refused\n");
        return;
    }
    ms_Slots[record->id] = record;
    ms_MaxDepth = -1;
    ms_AncestorsKnown = false;
}

const AiClassRegistry::ClassBits& AiClassRegistry::AncestorBitsOf(int id)
{
    if (!ms_AncestorsKnown) {
        // The same walk as IsA's, each id met on the way marked.
        for (int slot = 0; slot < kSlots; ++slot) {
            ClassBits& bits = ms_Ancestors[slot];
            // Cleared first, since a rebuild after a later registration would otherwise keep
            // ancestors that no longer apply.
            bits = ClassBits{};
            const AiClassInfo* cls = ms_Slots[slot];
            if (cls == nullptr) {
                continue;
            }
            int d = cls->parentId;
            for (int steps = 0; d != 0 && steps <= kSlots; ++steps) {
                // Marked before the lookup, so that an ancestor with an empty slot is recorded
                // just as WalkAncestors would find it.
                bits.Set(d);
                d = Get(d)->parentId;
            }
        }
        ms_AncestorsKnown = true;
    }
    return ms_Ancestors[id];
}

const AiClassInfo* AiClassRegistry::GetSlot(int id)
{
    if (id < 0 || id >= kSlots) {
        return nullptr;
    }
    return ms_Slots[id];
}

// The result is never null, which lets the parent walks read parentId without a test.
const AiClassInfo* AiClassRegistry::Get(int id)
{
    const AiClassInfo* cls = GetSlot(id);
    if (cls != nullptr) {
        return cls;
    }
    return ms_Slots[0] != nullptr ? ms_Slots[0] : &s_NullClass;
}

AiObject* AiClassRegistry::Create(int id, AiObject* owner)
{
    // GetSlot rather than Get, so an empty slot yields null instead of falling back to the factory
    // of NULL_ID.
    const AiClassInfo* cls = GetSlot(id);
    if (cls == nullptr || cls->factory == nullptr) {
        return nullptr;
    }
    return cls->factory(owner);
}

const AiClassInfo* AiClassRegistry::FindByName(const char* tag)
{
    if (tag != nullptr) {
        for (int id = 0; id < kSlots; ++id) {
            const AiClassInfo* cls = ms_Slots[id];
            if (cls != nullptr && cls->tag != nullptr && std::strcmp(cls->tag, tag) == 0) {
                return cls;
            }
        }
    }
    return Get(0);
}

int AiClassRegistry::GetMaxDepth()
{
    // A negative value means not yet computed; an empty table gives 0, which is kept as a valid
    // result.
    if (ms_MaxDepth < 0) {
        int best = 0;
        for (const AiClassInfo* cls : ms_Slots) {
            if (cls != nullptr) {
                const int d = cls->GetDepth();
                if (d > best) {
                    best = d;
                }
            }
        }
        ms_MaxDepth = best;
    }
    return ms_MaxDepth;
}

// The caches stay valid, as a factory has no part in them. Registering another record under the
// same id later replaces this factory with that record's own.
bool AiClassRegistry::InstallFactory(int id, AiFactory factory)
{
    AiClassInfo* cls = (id >= 0 && id < kSlots) ? ms_Slots[id] : nullptr;
    if (cls == nullptr) {
        return false;
    }
    cls->factory = factory;
    return true;
}

// Ends count as inside, so [0, 2] and [2, 5] overlap. The third test covers a lying wholly within
// b: for a = [2, 3] and b = [0, 5] neither end of b is in a, but a.lo is in b.
int AiIntervalsOverlap(const AiInterval& a, const AiInterval& b)
{
    const bool loInA = b.lo >= a.lo && b.lo <= a.hi;
    const bool hiInA = b.hi >= a.lo && b.hi <= a.hi;
    const bool aLoInB = a.lo >= b.lo && a.lo <= b.hi;
    return (loInA || hiInA || aLoInB) ? 1 : 0;
}

// Merging [1, 5] into [0, 2] leaves [0, 5] in a; [3, 5] would leave a as it was, because the gap
// between them is not bridged.
int AiMergeIntervals(AiInterval& a, const AiInterval& b)
{
    if (AiIntervalsOverlap(a, b) == 0) {
        return 0;
    }
    if (b.lo < a.lo) {
        a.lo = b.lo;
    }
    if (b.hi > a.hi) {
        a.hi = b.hi;
    }
    return 1;
}
