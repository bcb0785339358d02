/*
 * Chooses one animation clip for a motion query and builds the selection that will play it. Target
 * sources are turned into distances and angles in the query's slots; Evaluate turns each
 * parameter, read directly or through an address, into words that Match can compare; the Select
 * methods walk the entries and CreateMotion builds the result, which TakeMotion hands over. The
 * Select methods do not call Evaluate, so it must run after the inputs change and before a choice
 * is made. A pass keeps its best scores and level inside the proposition, and the previous choice
 * stays in the query as the clip playing now until a pass succeeds.
 */
#include "anim/MotionQuery.h"

#include "anim/MotionDatabase.h"
#include "anim/MotionEntry.h"
#include "anim/ClipPlayer.h"
#include "anim/MotionBase.h"
#include "anim/MotionParamType.h"
#include "anim/SelectAnim.h"
#include "foundation/Clock.h"

#include <cmath>
#include <cstring>

#include <algorithm>
#include <bit>
#include <iterator>
#include <vector>

namespace MotionUnit {

namespace {

// Far below the -1e8 that Evaluate writes as a starting score, so even a parameter still at that
// score beats an unscored best and the first acceptable candidate gets through.
constexpr float kUnscored = -3e20f;
constexpr int kMirrorFlip = 57;  // a link list with this set to 1 flips mirroring

// Reinterprets the bits and does not convert: the integer word 1 is a tiny float, not 1.0f.
float F(std::uint32_t w)
{
    return std::bit_cast<float>(w);
}

std::uint32_t W(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}

// Copies the 32 bits whatever their type, so one path serves floats, integers and masks. The
// address is followed at every call, so later changes to the slot are seen at the next Evaluate; a
// null address reads as 0.
std::uint32_t Raw(const SParamId& p)
{
    if (p.source == 1) {
        std::uint32_t w = 0;
        if (p.address != nullptr) {
            std::memcpy(&w, p.address, sizeof w);
        }
        return w;
    }
    return p.value;
}

SParamId Param(int type, int source, int flags, int compare, std::uint32_t value, const void* address)
{
    SParamId p;
    p.type = type;
    p.source = source;
    p.flags = flags;
    p.compare = compare;
    p.value = value;
    p.address = address;
    p.best = kUnscored;
    return p;
}

}  // namespace

void CParamIdProposition::Init(int count, int a)
{
    items.Assign(count);
    for (SParamId& p : items) {
        p.best = kUnscored;
    }
    action = a;
    reference = -1;
    level = 0;
}

// Must run before each pass over candidates: scores left from an earlier pass would otherwise
// reject clips that are the best of this one.
void CParamIdProposition::ResetScores()
{
    for (SParamId& p : items) {
        p.best = kUnscored;
    }
    level = 0;
}

// Replaces the whole item, which also drops its evaluated values and cached index, so Evaluate has
// to run again before matching. The index is not checked against the size given to Init.
void CParamIdProposition::SetFloat(int i, int type, int flags, int compare, float v)
{
    items[i] = Param(type, 0, flags, compare, W(v), nullptr);
}

void CParamIdProposition::SetInt(int i, int type, std::int32_t v, int flags, int compare)
{
    items[i] = Param(type, 0, flags, compare, static_cast<std::uint32_t>(v), nullptr);
}

void CParamIdProposition::SetPointer(int i, int type, const void* address, int flags, int compare)
{
    items[i] = Param(type, 1, flags, compare, 0, address);
}

// The reference item is not matched itself. Its value is subtracted from the angle parameters in
// Evaluate, and the clip's stored value of the same type goes to every comparison in Match as r.
void CParamIdProposition::SetReferenceFloat(int i, int type, int flags, int compare, float v)
{
    SetFloat(i, type, flags, compare, v);
    reference = static_cast<std::int16_t>(i);
}

void CParamIdProposition::SetReferencePointer(int i, int type, const void* address, int flags, int compare)
{
    SetPointer(i, type, address, flags, compare);
    reference = static_cast<std::int16_t>(i);
}

void CParamIdProposition::Evaluate()
{
    // Lengths are divided by the body scale to compare them with the recorded body: at scale 1.25
    // a distance of 5 becomes 4. A scale of 0 counts as 1 to avoid the division.
    const float inverse = bodyScale != 0.0f ? 1.0f / bodyScale : 1.0f;
    float base = 0.0f;
    float mirroredBase = 0.0f;
    if (reference >= 0) {
        const SParamId& r = items[reference];
        const MotionParamType* t = MotionParamType::Get(r.type);
        if (t != nullptr) {
            std::uint32_t v = Raw(r);
            if (t->readAtQuery != nullptr) {
                t->readAtQuery(Raw(r), &v);
            }
            std::uint32_t m = v;
            if (t->mirror != nullptr) {
                t->mirror(&m, v, inverse);
            }
            base = F(v);
            mirroredBase = F(m);
        } else {
            // A type outside the table has no mirror rule, so the reference is taken as a plain
            // float whose mirrored form is its negative.
            base = F(Raw(r));
            mirroredBase = -base;
        }
    }
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        SParamId& p = items[i];
        if (i == reference) {
            continue;
        }
        // Both start below any ordinary score but above kUnscored, and ResetScores lowers best
        // again before a pass.
        p.score = -1e8f;
        p.best = -1e8f;
        const MotionParamType* t = MotionParamType::Get(p.type);
        std::uint32_t v = Raw(p);
        if (t != nullptr && t->readAtQuery != nullptr) {
            t->readAtQuery(Raw(p), &v);
        }
        if (t != nullptr && t->IsAngle()) {
            // Angles are mirrored with factor 1, since body size does not change them.
            std::uint32_t m = v;
            if (t->mirror != nullptr) {
                t->mirror(&m, v, 1.0f);
            }
            // The difference is wrapped because two close angles can lie on either side of pi:
            // value -3.0 less base 3.0 is -6.0, which wraps to about 0.283. The mirrored form
            // subtracts the mirrored base, so both sides of the difference are flipped together.
            p.current = W(wrappi(F(v) - base));
            p.currentMirrored = W(wrappi(F(m) - mirroredBase));
        } else if (t != nullptr && t->mirror == &MotionParamType::Scale) {
            // Both forms measure the body's distances on the recorded body.
            t->mirror(&p.current, v, inverse);
            p.currentMirrored = p.current;
        } else if (t != nullptr && t->mirror != nullptr) {
            // Only the mirrored word goes through the rule; the normal one is compared as it was
            // read.
            t->mirror(&p.currentMirrored, v, inverse);
            p.current = v;
        } else {
            p.current = v;
            p.currentMirrored = v;
        }
    }
}

// The cached index comes from the vector searched last, which may have been longer or ordered
// differently, so both the count and the type are checked before it is reused. With duplicate
// types a fresh search finds the first; a missing type gives -1 and is searched for again next
// time.
int CParamIdProposition::IndexOf(SParamId& p, const MotionParamVector& v)
{
    const int cached = p.cachedIndex;
    if (cached >= 0 && cached < v.count && v.entries[cached].type == p.type) {
        return cached;
    }
    p.cachedIndex = -1;
    for (std::int32_t i = 0; i < v.count; ++i) {
        if (v.entries[i].type == p.type) {
            p.cachedIndex = i;
            break;
        }
    }
    return p.cachedIndex;
}

// Compares item by item in order of importance. The first item that is clearly worse rejects the
// candidate; the first that is clearly better sets level to its index, and later items then only
// have to pass their required tests. If none differs, level stays at count and the play counts
// decide.
bool CParamIdProposition::Match(const MotionEntry& e, bool m, const MotionEntry* b, bool bm, const MotionEntry* k,
                                bool km, bool* mirroredFails)
{
    const MotionParamVector& vec = e.params;
    const int count = static_cast<int>(items.size());
    // A rejected candidate must not move the comparison level of the best.
    const std::uint16_t levelBefore = level;
    auto reject = [&] {
        level = levelBefore;
        return false;
    };
    // The clip's own value of the reference type; 0 when the proposition has no reference or the
    // clip does not store one.
    std::uint32_t r = 0;
    if (reference >= 0 && items[reference].type != SParamId::kNone) {
        const int at = IndexOf(items[reference], vec);
        r = at >= 0 ? vec.entries[at].value : 0;
    }
    for (int i = 0; i < count; ++i) {
        if (i == reference) {
            continue;
        }
        SParamId& p = items[i];
        const std::uint32_t value = m ? p.currentMirrored : p.current;
        bool accepted = false;
        const int at = IndexOf(p, vec);
        const MotionParamType* t = MotionParamType::Get(p.type);
        if (at >= 0 && t != nullptr) {
            // With this flag the clip playing now passes without the range test, at the score 0
            // that a plain match gets.
            if ((p.flags & SParamId::kKeepPlaying) != 0 && &e == k) {
                p.score = 0.0f;
                accepted = true;
            } else {
                const MotionParamEntry& x = vec.entries[at];
                accepted = t->compare(&p.score, value, x.value, x.minimum, x.maximum, r, p.flags) != 0;
            }
        }
        // Kinds 2 to 4 must be accepted whatever level says, so this test comes before the skip
        // below; the other kinds only affect the ranking.
        const bool required = p.compare >= 2 && p.compare <= 4;
        if (required && !accepted) {
            *mirroredFails = p.current == p.currentMirrored;
            return reject();
        }
        // Kind 2 is pass or fail and never ranks. An item beyond level cannot matter, because a
        // more important one has already put this candidate ahead.
        if (p.compare == 2 || i > level) {
            continue;
        }
        // Kind 1 treats scores within 0.1 as equal so that a later item can decide. With best
        // -0.5, a score of -0.55 is a tie for kind 1 but a rejection for kind 0.
        const float slack = p.compare == 1 ? 0.1f : 0.0f;
        if (p.score < p.best - slack - 0.0001f) {
            return reject();
        }
        if (p.score > p.best + slack + 0.0001f) {
            level = static_cast<std::uint16_t>(i);
        }
    }
    // Reached with level at count only on a full tie. The form played less often is preferred:
    // with the best at 3 plays, a candidate at 5 is normally rejected, while one at 3 or fewer
    // replaces it unless the best is the clip playing now in its present form.
    if (b != nullptr && level >= count) {
        const int plays = m ? e.mirroredPlays : e.normalPlays;
        const int bestPlays = bm ? b->mirroredPlays : b->normalPlays;
        if (bestPlays < plays) {
            if (!(&e == k && bm == km)) {
                return reject();
            }
        } else if (b == k && bm == km && &e != k) {
            return reject();
        }
    }
    // Accepted: the next candidate is compared on every item again, and all scores are taken over,
    // even those of items skipped in the ranking, so that best describes this one clip.
    level = static_cast<std::uint16_t>(count);
    for (SParamId& p : items) {
        p.best = p.score;
    }
    return true;
}

CParamIdList* CParamIdList::ms_pHead = nullptr;
CParamIdList* CParamIdList::ms_pTail = nullptr;

// Each pool is tested on its own, since PoolArray::Assign may already have made the one for
// propositions or parameters.
void CParamIdList::CreatePool()
{
    if (g_Pool == nullptr) {
        FixedPool<CParamIdList>::Init(kPoolCount);
    }
    if (CParamIdProposition::g_Pool == nullptr) {
        FixedPool<CParamIdProposition>::Init(CParamIdProposition::kPoolCount);
    }
    if (SParamId::g_Pool == nullptr) {
        FixedPool<SParamId>::Init(SParamId::kPoolCount);
    }
}

// A new query has a count of 0, so its holder must call AddRef; the matching Release then deletes
// it.
CParamIdList* CParamIdList::Create()
{
    return NewFromPool<CParamIdList>();
}

int CParamIdList::LiveCount()
{
    int n = 0;
    for (const CParamIdList* q = ms_pHead; q != nullptr; q = q->m_pNext) {
        ++n;
    }
    return n;
}

CParamIdList::CParamIdList()
{
    // The old head is linked back to this query, or the tail is set when the list was empty. Both
    // read ms_pHead, so it may only move afterwards.
    m_pNext = ms_pHead;
    (ms_pHead != nullptr ? ms_pHead->m_pPrev : ms_pTail) = this;
    ms_pHead = this;
}

void CParamIdList::Release(CParamIdList* query)
{
    if (query != nullptr && --query->refCount <= 0) {
        delete query;
    }
}

// Replaces any earlier propositions, so references obtained from Current() end here. If the pool
// cannot supply the run, the list stays empty and the Select methods return false.
void CParamIdList::Setup(int count, const MotionDatabase* db, int targets, float scale)
{
    database = db;
    bodyScale = scale;
    targetCount = static_cast<std::uint8_t>(std::clamp(targets, 0, kTargets));
    propositions.Assign(count);
    for (CParamIdProposition& p : propositions) {
        p.bodyScale = scale;
    }
    currentProposition = 0;
}

// Stores the pointer and not the data: the source must stay alive for as long as targets are
// computed from it. An index out of range is ignored.
void CParamIdList::SetTarget(int index, const void* source, int kind)
{
    if (index < 0 || index >= kTargets) {
        return;
    }
    targetSource[index] = source;
    targetKind[index] = kind;
}

void CParamIdList::SetTargetCopy(int index, const Vec4& point, int kind)
{
    if (index < 0 || index >= kTargets) {
        return;
    }
    ownedSources[index] = point;
    SetTarget(index, &ownedSources[index], kind);
}

// Must be called while the memory is still valid, because the points are copied from it here.
void CParamIdList::KeepSourcesWithin(const void* begin, std::size_t size)
{
    const auto* from = static_cast<const unsigned char*>(begin);
    for (int i = 0; i < targetCount; ++i) {
        const auto* at = static_cast<const unsigned char*>(targetSource[i]);
        if (at == nullptr || at < from || at >= from + size) {
            continue;
        }
        if (targetKind[i] == kWorldPoint || targetKind[i] == kWorldVector) {
            SetTargetCopy(i, *static_cast<const Vec4*>(targetSource[i]), targetKind[i]);
        } else {
            targetSource[i] = nullptr;  // the target stored last stands
        }
    }
}

// Takes v by value, so completing its polar half leaves the source as it was.
void CParamIdList::StoreTarget(int i, PolarVec2 v)
{
    v.Complete();
    targetDistance[i] = v.length;
    targetAngle[i] = WrapStoredAngle(v.Angle());
}

namespace {

// The ground pair of a 3D world vector.
PolarVec2 GroundOf(const void* source)
{
    return PolarVec2::FromGround(*static_cast<const Vec4*>(source));
}

// A ground pair less the base (both Cartesian).
PolarVec2 Relative(PolarVec2 v, const PolarVec2& base)
{
    return PolarVec2::Cartesian(v.x - base.x, v.y - base.y);
}

// The slot's source read by the address kinds 0-3; false for other kinds
// or without a source.
bool FromSource(int kind, const void* source, const PolarVec2& base, PolarVec2* out)
{
    if (source == nullptr) {
        return false;
    }
    switch (kind) {
    case CParamIdList::kWorldPoint:
        *out = Relative(GroundOf(source), base);
        return true;
    case CParamIdList::kWorldVector:
        *out = GroundOf(source);
        return true;
    case CParamIdList::kGroundPoint: {
        // Only x and y are read, since the source may hold just the Cartesian half.
        const auto* p = static_cast<const PolarVec2*>(source);
        *out = Relative(PolarVec2::Cartesian(p->x, p->y), base);
        return true;
    }
    case CParamIdList::kGroundVector:
        *out = *static_cast<const PolarVec2*>(source);
        return true;
    default:
        return false;
    }
}

PolarVec2 BaseOf(const KinematicRecord* k)
{
    if (k == nullptr) {
        // Without a record the base is the origin, so world points keep their absolute
        // coordinates.
        return PolarVec2::Cartesian(0.0f, 0.0f);
    }
    PolarVec2 b = k->position;
    b.Complete();
    return PolarVec2::Cartesian(b.x, b.y);
}

// The kinematic record's vector of kind 8-10.
const PolarVec2* KinematicVector(const KinematicRecord* k, int kind)
{
    if (k == nullptr) {
        return nullptr;
    }
    switch (kind) {
    case CParamIdList::kCharacterPosition:
        return &k->position;
    case CParamIdList::kCharacterVelocity:
        return &k->velocity;
    case CParamIdList::kCharacterHeading:
        return &k->direction;
    default:
        return nullptr;
    }
}

}  // namespace

void CParamIdList::ComputeTargetsFromCharacter(const MotionBase& motion)
{
    const KinematicRecord* k = motion.state != nullptr ? motion.state->kinematic : nullptr;
    const PolarVec2 base = BaseOf(k);
    for (int i = 0; i < targetCount; ++i) {
        PolarVec2 v;
        if (FromSource(targetKind[i], targetSource[i], base, &v)) {
            StoreTarget(i, v);
        } else if (const PolarVec2* kv = KinematicVector(k, targetKind[i])) {
            StoreTarget(i, *kv);
        } else {
            // A slot with nothing to read is cleared here, whereas ComputeTargetsFromMotion leaves
            // its last target in place.
            targetDistance[i] = 0.0f;
            targetAngle[i] = 0.0f;
        }
    }
}

void CParamIdList::ComputeTargetsFromMotion(const MotionState& state)
{
    const PolarVec2 base = BaseOf(state.kinematic);
    for (int i = 0; i < targetCount; ++i) {
        const int kind = targetKind[i];
        PolarVec2 v;
        if (FromSource(kind, targetSource[i], base, &v)) {
            StoreTarget(i, v);
        } else if (const PolarVec2* kv = KinematicVector(state.kinematic, kind)) {
            // Kinds 8 to 10 also fall in the range of the motion vectors, so the kinematic record
            // has to be tried first; without a record, kind 8 falls through to state.vectors[4].
            StoreTarget(i, *kv);
        } else if (kind >= kFirstMotionVector && kind < kFirstMotionVector + MotionState::kVectors) {
            StoreTarget(i, state.vectors[kind - kFirstMotionVector]);
        } else if (kind >= kFirstMotionValue && kind <= kLastMotionValue) {
            targetDistance[i] = state.values[kind - kFirstMotionValue];  // the angle keeps its value
        }
    }
}

void CParamIdList::EvaluateUntargeted()
{
    for (int i = 0; i < targetCount; ++i) {
        targetDistance[i] = 0.0f;
        targetAngle[i] = 0.0f;
    }
    if (!propositions.empty()) {
        Current().Evaluate();
    }
}

void CParamIdList::SetEndModeByDistance(float distance, const PolarVec2& vector)
{
    PolarVec2 v = vector;
    v.Complete();
    endMode = distance < v.length ? kEndNear : kEndFar;
}

bool CParamIdList::Select()
{
    if (database == nullptr || propositions.empty()) {
        return false;
    }
    const int a = Current().action;
    const int n = std::max(database->GetClipCount(a), 0);
    // Action groups are small: their entries are gathered on the stack (a
    // heap block per selection cost more than the selection), a larger group
    // in a vector.
    constexpr int kOnStack = 64;
    MotionEntry* onStack[kOnStack];
    std::vector<MotionEntry*> larger;
    MotionEntry** group = onStack;
    if (n > kOnStack) {
        larger.resize(static_cast<std::size_t>(n));
        group = larger.data();
    }
    // Order is kept because ties depend on it; null entries are left in and skipped by
    // SelectAmong.
    for (int i = 0; i < n; ++i) {
        group[i] = database->FindEntry(a, i);
    }
    return SelectAmong(group, n);
}

// Tries each entry as recorded and then mirrored, so the mirrored form also competes with its own
// normal form and replaces it on a full tie with equal plays.
bool CParamIdList::SelectAmong(MotionEntry* const* entries, int count)
{
    if (propositions.empty()) {
        return false;
    }
    CParamIdProposition& p = Current();
    p.ResetScores();
    MotionEntry* best = nullptr;
    bool bestMirrored = false;
    for (int i = 0; i < count; ++i) {
        MotionEntry* e = entries[i];
        if (e == nullptr) {
            continue;
        }
        bool mirroredFails = false;
        if (p.Match(*e, false, best, bestMirrored, choice, choiceMirrored, &mirroredFails)) {
            best = e;
            bestMirrored = false;
        }
        if (!mirroredFails && p.Match(*e, true, best, bestMirrored, choice, choiceMirrored, &mirroredFails)) {
            best = e;
            bestMirrored = true;
        }
    }
    if (best == nullptr) {
        return false;
    }
    // Written only after the loop, because Match reads choice as the clip playing now throughout
    // the pass.
    choice = best;
    choiceMirrored = bestMirrored;
    return true;
}

bool CParamIdList::SelectFromCandidates(bool force, const MotionEntry& from)
{
    if (propositions.empty()) {
        return false;
    }
    const MotionParamEntry* flip = from.params.Find(kMirrorFlip);
    const bool flipped = flip != nullptr && flip->value == 1;
    CParamIdProposition& p = Current();
    p.ResetScores();
    // Only one form of each link is tried: the present one, or the opposite when the list flips. A
    // mirrored choice followed by a flipping list gives a normal clip.
    const bool m = choiceMirrored != flipped;
    MotionEntry* best = nullptr;
    for (int i = 0; i < from.linkCount; ++i) {
        MotionEntry* e = from.links[i];
        if (e == nullptr || (e->params.action != p.action && p.action != CParamIdProposition::kAnyAction)) {
            continue;
        }
        bool unused = false;
        if (p.Match(*e, m, best, choiceMirrored, choice, choiceMirrored, &unused)) {
            best = e;
        }
    }
    // Finding the same clip again counts as no change unless the caller forces it.
    if (best == nullptr || (best == choice && !force)) {
        return false;
    }
    choice = best;
    choiceMirrored = choiceMirrored != flipped;
    return true;
}

void CParamIdList::SteerTowardsGoal(const PolarVec2& p, const MotionClipBase& clip, PolarVec2& d)
{
    // Only single clips carry a total turn; for other kinds it is 0. It is negated when the clip
    // plays mirrored.
    float turn = clip.Kind() == MotionClipBase::kSingle ? static_cast<const MotionClip&>(clip).totalTurn : 0.0f;
    if (choiceMirrored) {
        turn = -turn;
    }
    if (goalKind < 1 || goalKind > 8 || goalSource == nullptr) {
        return;
    }
    PolarVec2 g;
    PolarVec2 at = p;
    at.CompleteCartesian();  // the subtractions read x and y alone
    // Kinds 5 to 8 read their source like 1 to 4: kind 6 gives 5 % 4 = 1, a ground point.
    switch ((goalKind - 1) % 4) {
    case 0:
        g = PolarVec2::FromGround(*static_cast<const Vec4*>(goalSource));
        g.Subtract(at);
        break;
    case 1:
        g = *static_cast<const PolarVec2*>(goalSource);
        g.Subtract(at);
        break;
    case 2:
        g = PolarVec2::FromGround(*static_cast<const Vec4*>(goalSource));
        break;
    default:
        g = *static_cast<const PolarVec2*>(goalSource);
        break;
    }
    g.Complete();
    // Only the goal's angle is read from here on: its Cartesian half is
    // not worked out.
    g.SetPolar(1.0f, g.Angle() + goalAngleOffset);
    d.Complete();
    if (goalKind <= 4) {
        // The clip adds its own turn later, so it is taken off now: for a goal at 1.0 and a turn
        // of 0.4 the direction is set to 0.6.
        d.SetPolar(d.length, g.Angle() - turn);
        d.Complete();
        return;
    }
    // A query that has accepted no goal yet takes this one: a memory of 0
    // would turn him towards the pitch's x axis.
    if (!goalAngleMemorySet || std::fabs(wrappi(d.Angle() + turn - g.Angle())) > 0.35f) {
        goalAngleMemory = g.Angle();
        goalAngleMemorySet = true;
    }
    // Turns towards the remembered goal by at most 3.6 / fps per call. At 50 frames a second that
    // is 0.072 rad: a difference of 0.5 moves the direction by 0.072, and one of 0.05 goes
    // straight to the goal.
    const float delta = wrappi(goalAngleMemory - d.Angle());
    const float limit = 60.0f * 0.06f / static_cast<float>(FramesPerSecond > 0 ? FramesPerSecond : 50);
    const float heading = std::fabs(delta) > limit ? d.Angle() + std::copysign(limit, delta) : goalAngleMemory;
    d.SetPolar(d.length, heading);
    d.Complete();
}

namespace {

bool IsTable(int kind)
{
    return kind == MotionClipBase::kSpeedTable || kind == MotionClipBase::kDynamicMove ||
           kind == MotionClipBase::kComposite;
}

// The phase of the entry's phase-index parameter of that type; -1 without one.
float PhaseOf(const MotionEntry& e, int type)
{
    // The index is stored as a float. The -1 keeps a missing parameter apart from a real phase of
    // 0.
    const MotionParamEntry* p = e.params.Find(type);
    return p != nullptr ? MotionPhaseOfIndex(static_cast<int>(F(p->value))) : -1.0f;
}

constexpr int kPhaseStart = 16;  // the clip's gait phase at its start
constexpr int kPhaseEnd = 17;    // a single clip's phase at its end

}  // namespace

CParamIdList::~CParamIdList()
{
    // The query owns the created selection until TakeMotion clears the pointer.
    delete createdMotion;
    propositions.Clear();
    (m_pPrev != nullptr ? m_pPrev->m_pNext : ms_pHead) = m_pNext;
    (m_pNext != nullptr ? m_pNext->m_pPrev : ms_pTail) = m_pPrev;
}


bool CParamIdList::CreateMotion(const MotionBase& owner, const CSelectAnim* playing)
{
    if (choice == nullptr || choice->clip == nullptr) {
        return false;
    }
    const int kind = choice->clip->Kind();
    const MotionEntry* now = playing != nullptr ? playing->entry : nullptr;
    if (now != nullptr && now->clip == choice->clip) {
        const int fps = FramesPerSecond > 0 ? FramesPerSecond : 50;
        if (kind == MotionClipBase::kSingle &&
            static_cast<const MotionClip*>(choice->clip)->duration < 2.0f / static_cast<float>(fps)) {
            return false;
        }
        if (IsTable(kind) && playing->mirrored == choiceMirrored) {
            return false;
        }
    }
    CSelectAnim* s = choice->CreateSelection(&owner, nullptr, *this, owner.speed);
    if (s == nullptr) {
        return false;
    }
    if (blendMode == 0) {
        s->timer.SetProgress(1.0f);
    } else {
        // The playing clip's phase plus the new clip's start phase, plus half a stride when the
        // mirrored form changes, since the legs swap. From an end phase of 0.5 to a start phase of
        // 0.25 this gives 0.75, or 1.25 with a change of form. Non-table clips start at 0.
        float w = 0.0f;
        if (IsTable(kind) && now != nullptr && now->clip != nullptr) {
            if (!IsTable(now->clip->Kind())) {
                w = std::max(PhaseOf(*now, kPhaseEnd), 0.0f);
            } else if (playing->player != nullptr) {
                w = playing->player->PlayedFraction() - std::max(PhaseOf(*now, kPhaseStart), 0.0f);
            }
            w += std::max(PhaseOf(*choice, kPhaseStart), 0.0f);
            if (playing->mirrored != choiceMirrored) {
                w += 0.5f;
            }
        }
        s->timer.accumulateDuration = kBlendInTime;
        s->player->SetPlayedFraction(w);
    }
    // The earlier selection is deleted only now, so a refused or failed creation leaves it in
    // place.
    delete createdMotion;
    createdMotion = s;
    motionState = 0;
    return true;
}

void CParamIdList::SetBlendIn(float previousRemaining, int resultMode)
{
    if (createdMotion == nullptr) {
        return;
    }
    const float frame = 1.0f / static_cast<float>(FramesPerSecond > 0 ? FramesPerSecond : 50);
    float blend = kBlendInTime;
    // At 50 frames a second, 0.1 s remaining gives a blend of 0.06 s, while 0.03 s gives -0.01 and
    // the new clip is shown in full at once.
    if (previousRemaining < kBlendInTime) {
        blend = previousRemaining - 2.0f * frame;
    }
    if (blend < 0.0f) {
        createdMotion->timer.SetProgress(1.0f);
    } else {
        createdMotion->timer.accumulateDuration = blend;
    }
    if (resultMode == 2 && choice != nullptr && createdMotion->player != nullptr) {
        float w = PhaseOf(*choice, kPhaseEnd);
        if (w < 0.0f) {
            w = std::max(PhaseOf(*choice, kPhaseStart), 0.0f);
        }
        createdMotion->player->SetPlayedFraction(w);
    }
}

// Unlike CreateMotion, this has no refusal for a clip that is already playing. If creation fails,
// the earlier selection is kept.
bool CParamIdList::Recreate(const MotionBase& owner, float previousRemaining, int resultMode)
{
    if (choice == nullptr) {
        return false;
    }
    CSelectAnim* s = choice->CreateSelection(&owner, nullptr, *this, owner.speed);
    if (s == nullptr) {
        return false;
    }
    delete createdMotion;
    createdMotion = s;
    motionState = 0;
    SetBlendIn(previousRemaining, resultMode);
    return true;
}

CSelectAnim* CParamIdList::TakeMotion(CSelectAnim* old)
{
    CSelectAnim* s = TakeOver(createdMotion, old);
    // Cleared so that neither the destructor nor DropCreatedMotion deletes a selection the caller
    // now holds.
    createdMotion = nullptr;
    return s;
}

void CParamIdList::DropCreatedMotion()
{
    delete createdMotion;
    createdMotion = nullptr;
}

float MotionPhaseOfIndex(int index)
{
    static constexpr float kPhases[] = {0.1f, 0.0f,  0.1f, 0.5f, 0.0f,  0.75f, 0.0f, 0.6f, 0.33f,
                                        0.25f, 0.6f, 0.5f, 0.6f, 0.5f,  0.5f,  0.25f, 0.0f, 0.6f,
                                        0.83f, 0.75f, 0.25f, 0.7f, 0.8f, 0.7f, 0.8f};
    // Valid indices are 0 to 24, so 3 gives 0.5. An index outside the table gives 0, which callers
    // cannot tell from a real phase of 0.
    return index >= 0 && index < static_cast<int>(std::size(kPhases)) ? kPhases[index] : 0.0f;
}

}  // namespace MotionUnit
