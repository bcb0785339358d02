/*
 * Turns a motion plan into a pooled query for picking an animation. A query holds propositions,
 * each an action number with typed parameters and references, and target slots whose distances and
 * angles those parameters can point at. BuildMotionQuery and BuildSelectionQuery look up the row
 * for the plan's kind, run its builder, take a reference and pass the query to EvaluateAndSelect.
 * Building also changes the plan: some defaults are stored in ints without their presence bit, and
 * some builders replace the direction, so raw reads of those fields depend on the order of the
 * steps.
 */
#include "anim/MotionRequest.h"

#include "anim/MotionBase.h"
#include "anim/MotionEntry.h"
#include "anim/MotionParamType.h"
#include "anim/MotionQuery.h"
#include "anim/MotionRunner.h"
#include "anim/SelectAnim.h"
#include "anim/ServerSidePlan.h"
#include "anim/ActionDesc.h"
#include "match/AiBall.h"
#include "match/AiCharacter.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "gamedata/StaticTeamData.h"

#include <cmath>

namespace MotionUnit {

namespace {

constexpr float kPi = 3.14159265f;

// Collects a proposition's parameters in order and writes them when it
// goes out of scope, with the proposition's action as it is then.
class Params {
public:
    explicit Params(CParamIdProposition& proposition) : p(proposition) {}
    Params(const Params&) = delete;
    Params& operator=(const Params&) = delete;
    // Init is given the final count and the action already in the proposition, so an Init(0,
    // action) made after this object was constructed still holds. Nothing reaches the proposition
    // before this runs; code that reads its parameters has to come after the scope has closed.
    ~Params()
    {
        p.Init(m_Count, p.action);
        for (int i = 0; i < m_Count; ++i) {
            const Item& x = m_Items[i];
            // An address takes priority over the stored values: an item made by P or RefP is bound
            // to the slot and its zero f and i are ignored.
            if (x.address != nullptr) {
                if (x.reference) {
                    p.SetReferencePointer(i, x.type, x.address, x.flags, x.compare);
                } else {
                    p.SetPointer(i, x.type, x.address, x.flags, x.compare);
                }
            } else if (x.whole) {
                p.SetInt(i, x.type, x.i, x.flags, x.compare);
            } else if (x.reference) {
                p.SetReferenceFloat(i, x.type, x.flags, x.compare, x.f);
            } else {
                p.SetFloat(i, x.type, x.flags, x.compare, x.f);
            }
        }
    }
    void F(int type, int flags, int compare, float v) { Add(Item{type, flags, compare, v, 0, false, false}); }
    void I(int type, int flags, int compare, int v) { Add(Item{type, flags, compare, 0.0f, v, true, false}); }
    void Ref(int type, int flags, int compare, float v) { Add(Item{type, flags, compare, v, 0, false, true}); }
    // Read through a target slot's distance or angle when evaluated.
    void P(int type, int flags, int compare, const float* slot)
    {
        // The pointer is kept, so the slot has to live as long as the proposition. The callers
        // here pass slots of the query that owns the proposition.
        Add(Item{type, flags, compare, 0.0f, 0, false, false, slot});
    }
    void RefP(int type, int flags, int compare, const float* slot)
    {
        Add(Item{type, flags, compare, 0.0f, 0, false, true, slot});
    }

private:
    struct Item {
        int type, flags, compare;
        float f;
        int i;
        bool whole, reference;
        const float* address = nullptr;
    };
    static constexpr int kMax = 12;
    void Add(const Item& x)
    {
        // Items past the twelfth are dropped without notice. The longest lists built here, for a
        // volley or a ground kick, reach eight.
        if (m_Count < kMax) m_Items[m_Count++] = x;
    }

    CParamIdProposition& p;
    Item m_Items[kMax];
    int m_Count = 0;
};

bool Flag(const CServerSidePlan& plan, int id) { return plan.IsPresent(id); }

// A byte parameter present and non-zero.
bool Byte(const CServerSidePlan& plan, int id) { return plan.IsPresent(id) && plan.GetParam(id) != 0; }

// Reads parameter 10 and turns an absent one into a stored 0, so that later raw reads of
// plan.ints[10] see 0 instead of an old value. IsPresent(10) still answers false afterwards, which
// lets callers tell a given variant 0 from a missing one.
int Variant(CServerSidePlan& plan)
{
    if (!plan.IsPresent(10)) {
        plan.ints[10] = 0;  // stored without its presence bit
    }
    return plan.ints[10];
}

// Falls back to a scale of 1 when the plan has no limits in use, which leaves scaled distances as
// they are.
float BodyScale(const CServerSidePlan& plan)
{
    return plan.limitsInUse != nullptr ? plan.limitsInUse->heightScale : 1.0f;
}

// A query from the pool with the propositions (the first current) and no
// target slots; null when the pool is spent.
CParamIdList* NewQuery(const CServerSidePlan& plan, int propositions)
{
    CParamIdList* q = CParamIdList::Create();
    if (q != nullptr) {
        q->Setup(propositions, plan.database, 0, BodyScale(plan));
    }
    return q;
}

PolarVec2 Completed(PolarVec2 v)
{
    v.Complete();
    return v;
}

PolarVec2 GroundOf(const Vec4& v) { return Completed(PolarVec2::FromGround(v)); }

// Both ends are completed first because the subtraction needs their x and y, which a vector given
// in polar form may not have yet. From (1, 2) to (4, 6) the result is (3, 4) with length 5.
PolarVec2 Between(const PolarVec2& from, const PolarVec2& to)
{
    PolarVec2 a = Completed(from), b = Completed(to);
    return Completed(PolarVec2::Cartesian(b.x - a.x, b.y - a.y));
}

float AngleOf(const Vec4& v) { return GroundOf(v).Angle(); }

// The character's ground position, velocity and heading.
struct Self {
    // These defaults stand when there is no record: the character is at the origin, at rest, and
    // heading along x, which is angle 0.
    PolarVec2 position = PolarVec2::Cartesian(0.0f, 0.0f);
    PolarVec2 velocity = PolarVec2::Cartesian(0.0f, 0.0f);
    PolarVec2 direction = PolarVec2::Cartesian(1.0f, 0.0f);
    bool targeted = false;  // targets read from the record (else 0)

    explicit Self(const CServerSidePlan& plan, const RequestContext& c)
    {
        if (c.record != nullptr) {
            position = c.record->position;
            velocity = c.record->velocity;
            direction = c.record->direction;
        }
        position.Complete();
        velocity.Complete();
        direction.Complete();
        // Only the target methods look at this flag. The position, velocity and heading taken from
        // the record stay readable when it is false, and several builders use them directly.
        targeted = c.runner != nullptr && plan.directStart == 0;
    }
    float Heading() const { return direction.Angle(); }
    // A target at a ground point: its distance and angle from the character.
    PolarVec2 To(const PolarVec2& point) const
    {
        // Without targeting the result is a zero vector whatever the point, so its distance is 0.
        return targeted ? Between(position, point) : Completed(PolarVec2::Cartesian(0.0f, 0.0f));
    }
    PolarVec2 ToWorld(const Vec4& p) const { return To(GroundOf(p)); }
    // Target kinds 8-10: position, velocity, heading; 0 untargeted.
    PolarVec2 Record(int kind) const
    {
        if (!targeted) return Completed(PolarVec2::Cartesian(0.0f, 0.0f));
        return kind == 8 ? position : kind == 9 ? velocity : direction;
    }
};

PolarVec2 CharacterGround(const AiCharacter* ch)
{
    return ch != nullptr ? GroundOf(ch->position) : Completed(PolarVec2::Cartesian(0.0f, 0.0f));
}

Vec4 BallPosition() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

// A parameter 5 or 20 that is present with the value 3 counts as no target. Testing IsPresent
// alone, as ChooseMoveAction does, gives a different answer for that value.
bool HasTarget(const CServerSidePlan& plan, int id) { return plan.IsPresent(id) && plan.GetParam(id) != 3; }

const Vec4* BallSource()
{
    // Static because its address is handed out and has to stay valid after the return, when no
    // ball exists.
    static const Vec4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
    return gAiGame != nullptr && gAiGame->ball != nullptr ? &gAiGame->ball->body.m_Position : &kOrigin;
}

// A new target slot of the query; its index (the last slot when all are
// taken).
int NewTarget(CParamIdList& q, const void* source, int kind)
{
    const int i = q.targetCount < CParamIdList::kTargets ? q.targetCount++ : CParamIdList::kTargets - 1;
    q.SetTarget(i, source, kind);
    return i;
}

// The slot of the move (5) or face (20) target: a character's position, the
// plan's point or the ball's position, all world points.
int TargetSlot(CParamIdList& q, const CServerSidePlan& plan, int id)
{
    // Callers check HasTarget first, so the value 3 does not arrive here; 0 is a character, 1 a
    // point, and what remains is the ball. A missing character gives a null source. The slot
    // receives an address inside the plan, the character or the ball, not a copied point.
    const int kind = plan.GetParam(id);
    const AiCharacter* ch = id == 5 ? plan.moveCharacter : plan.faceCharacter;
    const void* source = kind == 0   ? (ch != nullptr ? static_cast<const void*>(&ch->position) : nullptr)
                         : kind == 1 ? static_cast<const void*>(id == 5 ? &plan.movePoint : &plan.facePoint)
                                     : static_cast<const void*>(BallSource());
    return NewTarget(q, source, CParamIdList::kWorldPoint);
}

float SpeedOf(const AiCharacter* ch)
{
    if (ch == nullptr) return 0.0f;
    // Ground speed: the vertical y part is left out, so a character moving straight up or down
    // counts as standing still.
    return std::sqrt(ch->velocity.x * ch->velocity.x + ch->velocity.z * ch->velocity.z);
}

}  // namespace

// Takes a query whose propositions are already written, evaluates it and lets it select. A null
// query or one without propositions is accepted and left alone, so callers can pass on a failed
// build.
void EvaluateAndSelect(CParamIdList* q, const CServerSidePlan& plan, const RequestContext& c)
{
    if (q == nullptr || q->propositions.empty()) return;
    const MotionBase* running = c.runner != nullptr ? c.runner->Current() : nullptr;
    // The slots are computed before the current proposition is evaluated because its parameters
    // may be read through them. A direct start, or a character with no running motion, has nothing
    // to measure from and takes the untargeted way.
    if (running != nullptr && plan.directStart == 0) {
        q->ComputeTargetsFromCharacter(*running);
        q->Current().Evaluate();
    } else {
        q->EvaluateUntargeted();
    }
    q->Select();
}

// ------------------------------------------------------------ small operations

int CurrentSideCode(const MotionRunner* runner)
{
    // The result 2 means there is no running motion or no selected entry, while 0 means the entry
    // exists but carries no parameter 62. AddStandProposition passes either on as an ordinary
    // value.
    if (runner == nullptr || runner->Current() == nullptr) return 2;
    const CSelectAnim* s = runner->Current()->selection;
    if (s == nullptr || s->entry == nullptr) return 2;
    const MotionParamEntry* e = s->entry->params.Find(62);
    if (e == nullptr) return 0;
    std::uint32_t v = e->value;
    // A mirrored selection plays with its sides swapped, so the stored value has to go through
    // Map3 before it describes what is on screen.
    if (s->mirrored) MotionParamType::Map3(&v, e->value, 1.0f);
    // The cast keeps the low sixteen bits as a signed number: 0xFFFF becomes -1.
    return static_cast<std::int16_t>(v & 0xffffu);
}

// Does for the plan's own query what CurrentSideCode does for the running motion, with the same 2
// and 0 results. The low bit of queryIndex picks one of two query places, and the query must
// already have made its choice, otherwise the answer is 2.
int PlanSideCode(const CServerSidePlan& plan)
{
    const CParamIdList* q = plan.queries[plan.queryIndex & 1].query;
    if (q == nullptr || q->choice == nullptr) return 2;
    const MotionParamEntry* e = q->choice->params.Find(62);
    if (e == nullptr) return 0;
    std::uint32_t v = e->value;
    if (q->choiceMirrored) MotionParamType::Map3(&v, e->value, 1.0f);
    return static_cast<std::int16_t>(v & 0xffffu);
}

Vec4 PlanTargetPoint(const CServerSidePlan& plan)
{
    // For a character target the plan's targetCharacter comes before moveCharacter, whereas
    // TargetSlot looks at moveCharacter alone for parameter 5. Values other than 0 and 1 give the
    // ball's position.
    switch (plan.GetParam(5)) {
    case 0:
        return plan.targetCharacter != nullptr ? plan.targetCharacter->position
               : plan.moveCharacter != nullptr ? plan.moveCharacter->position
                                               : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    case 1:
        return plan.movePoint;
    default:
        return BallPosition();
    }
}

// ------------------------------------------------------------ locomotion

int PaceOf(const CServerSidePlan& plan)
{
    constexpr int kSpeedRating = 2;  // of the record's 26 ratings
    const AiCharacter* c = plan.owner;
    // The class check has to come before the cast to AiPlayer. Characters that are not players,
    // and players without a squad record, get 50, which ChooseMoveAction treats as not quick
    // because it asks for more than 50.
    if (c == nullptr || IsA(c, AiClassId::PLAYER) == 0) {
        return 50;
    }
    const StaticPlayerData* record = static_cast<const AiPlayer*>(c)->squadRecord;
    return record != nullptr ? record->GetStat(kSpeedRating) : 50;
}

// Maps the variant and pace to a move action. It calls Variant, so an absent variant is stored as
// 0 in the plan; the builders that read plan.ints[10] directly do so after this call for that
// reason.
int ChooseMoveAction(CServerSidePlan& plan, int pace)
{
    const int v = Variant(plan);
    const bool quick = pace > 50;
    switch (v) {
    case 4: return 102;
    case 5: return 101;
    case 6:
    case 25:
        // The mere presence of a move or face parameter switches these variants to the pair 133
        // and 134. Variant 6 with pace 60 gives 133 when either is present and 130 when neither
        // is; with pace 50 it gives 134 or 131.
        if (plan.IsPresent(5) || plan.IsPresent(20)) {
            return quick ? 133 : 134;
        }
        return quick ? 130 : 131;
    case 7:
    case 8: return quick ? 99 : 100;
    case 14: return 131;
    case 15:
    case 16: return 107;
    case 18: return 109;
    case 19: return 105;
    case 21: return 108;
    case 22: return 103;
    case 23: return 104;
    case 24: return 106;
    default: return quick ? 130 : 131;
    }
}

// Fills one proposition with the standing action for the variant. Some forms add target slots to
// the query, so callers that rely on fixed slot numbers take their own slots first.
void AddStandProposition(CServerSidePlan& plan, CParamIdList& q, int index, const RequestContext& c)
{
    CParamIdProposition& p = q.propositions[index];
    const bool given = plan.IsPresent(10);
    const int v = Variant(plan);
    int action = 20;
    if (given) {
        switch (v) {
        // Action 26 matters beyond this choice: BuildMotionQuery leaves the motion's end rule
        // alone for it.
        case 4: action = Byte(plan, 51) ? 26 : 25; break;
        case 10: case 13: case 17: case 25: action = 24; break;
        case 11: action = 21; break;
        case 18: action = 22; break;
        case 15: case 16: action = 27; break;
        case 6: action = Flag(plan, 32) ? 23 : 20; break;
        default: action = 20; break;
        }
    }
    const AiCharacter* other = plan.targetCharacter;
    if (action == 23) {
        // Without a target character the proposition stays at action 23 with no parameters. With
        // one, it matches the distance and angle to that character and uses the character's own
        // heading slot as the reference.
        p.Init(0, 23);
        if (other != nullptr) {
            Params a{p};
            const int t = NewTarget(q, &other->position, CParamIdList::kWorldPoint);
            const int h = NewTarget(q, nullptr, CParamIdList::kCharacterHeading);
            a.P(41, 4, 0, &q.targetDistance[t]);
            a.P(51, 4, 0, &q.targetAngle[t]);
            a.RefP(7, 0, 0, &q.targetAngle[h]);
        }
        return;
    }
    if (action == 27) {
        p.Init(0, 27);
        Params a{p};
        // The tag must come with the side the running motion is on, given for both types 61 and
        // 62, so the stand joins the foot or side just played instead of swapping it.
        a.I(32, 0, 2, TagMask(v));
        a.I(61, 0, 0, CurrentSideCode(c.runner));
        a.I(62, 0, 0, CurrentSideCode(c.runner));
        return;
    }
    if (action == 24 && plan.random % 10 != 0) {
        // Only the action changes. The tag below is still made from the original variant, so
        // variant 10 with random 37 becomes action 20 with the mask for 10, while random 40 keeps
        // action 24.
        action = 20;  // the set-piece stand plays one time in ten
    }
    p.Init(0, action);
    Params a{p};
    a.I(32, 0, 3, TagMask(v));
    if (Flag(plan, 32) && other != nullptr) {
        const int t = NewTarget(q, &other->position, CParamIdList::kWorldPoint);
        a.P(41, 4, 0, &q.targetDistance[t]);
    }
}

namespace {

// Builds a move whose direction and facing follow target slots, so they can be measured again
// without rebuilding the query. The action is also returned through out when the caller gives a
// place for it.
void AddMoveProposition(CServerSidePlan& plan, CParamIdList& q, int index, const RequestContext& c, int* out)
{
    CParamIdProposition& p = q.propositions[index];
    const bool move = HasTarget(plan, 5);
    const bool face = HasTarget(plan, 20);
    const int r0 = move ? TargetSlot(q, plan, 5) : -1;
    // Has to run before plan.ints[10] is read below, since it stores 0 there when the variant is
    // absent.
    const int action = ChooseMoveAction(plan, c.pace);
    if (out != nullptr) *out = action;
    const int qs = face ? TargetSlot(q, plan, 20) : -1;
    const int self = NewTarget(q, nullptr, CParamIdList::kCharacterVelocity);
    // Without a move target the character's own velocity serves as the direction, which carries on
    // the present course.
    const int r = r0 >= 0 ? r0 : self;
    const int v = plan.ints[10];
    const bool level = action == 133 || action == 134;
    int t = 54, f = 0;
    if (level) {
        // Actions 133 and 134 come from variants 6 and 25, so here 6 gives type 2 and 25 gives
        // type 54. For the other actions, variants 1, 2, 3 and 6 give type 2.
        t = v == 2 || v == 6 ? 2 : 54;
        f = SParamId::kKeepPlaying;
    } else {
        t = v == 1 || v == 2 || v == 3 || v == 6 ? 2 : 54;
    }
    p.Init(0, action);
    Params a{p};
    if (face) {
        // With a face target the travel angle and the facing angle come from different slots, so
        // the character can move one way and look another. Without one, both read the same slot r.
        a.P(t, f, 0, &q.targetAngle[r]);
        a.P(66, 4, 0, &q.targetAngle[qs]);
        a.P(0, 2, 0, &q.targetDistance[self]);
        a.RefP(1, 0, 0, &q.targetAngle[self]);
    } else if (level) {
        a.P(0, 2, 0, &q.targetDistance[self]);
        a.P(t, f, 0, &q.targetAngle[r]);
        a.P(66, 4, 0, &q.targetAngle[r]);
        a.RefP(1, 0, 0, &q.targetAngle[self]);
    } else {
        a.P(t, f, 0, &q.targetAngle[r]);
        a.P(66, 4, 0, &q.targetAngle[r]);
        a.RefP(1, 0, 0, &q.targetAngle[self]);
    }
}

// The six targets of the stop and step queries: the ball, self and the
// motion-state kinds 18, 10, 7 and 6 (slots 0-5).
void StopTargets(CParamIdList& q)
{
    // The order is fixed: kSelfSlot, the step query's parameters and AimStepTurn address these
    // slots by number. The query must have no targets yet when this runs, or the numbers would
    // shift.
    NewTarget(q, BallSource(), CParamIdList::kWorldPoint);
    NewTarget(q, nullptr, CParamIdList::kCharacterVelocity);
    NewTarget(q, nullptr, 18);
    NewTarget(q, nullptr, CParamIdList::kCharacterHeading);
    NewTarget(q, nullptr, 7);
    NewTarget(q, nullptr, 6);
}
constexpr int kSelfSlot = 1;

// Proposition 2 of the step query: a move slowing to a stand, for the
// linesman on the side the side value gives.
void AddStepStop(CServerSidePlan& plan, CParamIdList& q, int index, const RequestContext& c, int side)
{
    // The proposition asks for type 2 at 0 while starting from the character's present speed, read
    // through the self slot.
    CParamIdProposition& p = q.propositions[index];
    const int action = ChooseMoveAction(plan, c.pace);
    p.Init(0, action);
    Params a{p};
    // Action 107 comes from variants 15 and 16 and is the one that receives a side here.
    if (action == 107) a.I(61, 0, 0, side);
    a.F(2, 0, 0, 0.0f);
    a.P(0, 2, 0, &q.targetDistance[kSelfSlot]);
    a.Ref(1, 0, 3, 0.0f);
}

}  // namespace

// Builds a move along a fixed angle chosen by the caller, with a stand beside it. The angle is
// stored as a value, so a new direction needs a new query or a change to the proposition, unlike
// BuildMoveToQuery, which reads its angles from slots.
CParamIdList* BuildMoveQuery(CServerSidePlan& plan, int* action, const RequestContext& c, float angle)
{
    CParamIdList* q = NewQuery(plan, 2);
    if (q == nullptr) return nullptr;
    const int self = NewTarget(*q, nullptr, CParamIdList::kCharacterVelocity);
    CParamIdProposition& p = q->propositions[1];
    const int a = ChooseMoveAction(plan, c.pace);
    if (action != nullptr) *action = a;
    const int v = plan.ints[10];
    p.Init(0, a);
    {
        Params m{p};
        // The same angle goes in twice, as the direction of travel and as the facing of type 66,
        // so the character looks where it goes.
        m.F(v == 2 || v == 6 ? 2 : 54, 0, 0, angle);
        m.F(66, 4, 0, angle);
        m.RefP(1, 0, 0, &q->targetAngle[self]);
    }
    AddStandProposition(plan, *q, 0, c);
    // EvaluateAndSelect works on the current proposition, so this makes the move the one tried and
    // leaves the stand at 0 for the query's later use.
    q->currentProposition = 1;
    q->reselect = MoveCallback;
    return q;
}

// Builds a move toward the plan's targets. The move is added before the stand so its slots come
// first, and MoveTest is installed to judge candidates, which BuildMoveQuery does not do.
CParamIdList* BuildMoveToQuery(CServerSidePlan& plan, const RequestContext& c)
{
    CParamIdList* q = NewQuery(plan, 2);
    if (q == nullptr) return nullptr;
    AddMoveProposition(plan, *q, 1, c, nullptr);
    AddStandProposition(plan, *q, 0, c);
    q->currentProposition = 1;
    q->acceptTest = MoveTest;
    q->reselect = MoveCallback;
    return q;
}

// Builds a move that slows down, with the stand in proposition 0. Three propositions are set up,
// but only 0 and 1 are filled here; the second flag changes nothing except the callback that
// follows the selection.
CParamIdList* BuildStopQuery(CServerSidePlan& plan, const RequestContext& c, bool second)
{
    CParamIdList* q = NewQuery(plan, 3);
    if (q == nullptr) return nullptr;
    StopTargets(*q);
    AddStandProposition(plan, *q, 0, c);
    {
        const int action = ChooseMoveAction(plan, c.pace);
        CParamIdProposition& p = q->propositions[1];
        p.Init(0, action);
        Params a{p};
        // Action 107 puts speed ahead of type 2 and asks for side 1; the other actions use the
        // opposite order and no side. Keep the order when editing, because parameters are written
        // by index.
        if (action == 107) {
            a.P(0, 2, 0, &q->targetDistance[kSelfSlot]);
            a.F(2, 0, 0, 0.0f);
            a.I(61, 0, 0, 1);
        } else {
            a.F(2, 0, 0, 0.0f);
            a.P(0, 2, 0, &q->targetDistance[kSelfSlot]);
        }
        a.Ref(1, 0, 3, 0.0f);
    }
    q->currentProposition = 1;
    q->reselect = second ? SecondStopCallback : FirstStopCallback;
    return q;
}

// Builds a stand, a step and a stopping move in propositions 0, 1 and 2, with the step current.
// The step has action 0 and is described entirely by its parameters, which read the fixed slots
// laid down by StopTargets.
CParamIdList* BuildStepQuery(CServerSidePlan& plan, const RequestContext& c, float motionSpeed)
{
    CParamIdList* q = NewQuery(plan, 3);
    if (q == nullptr) return nullptr;
    StopTargets(*q);
    AddStandProposition(plan, *q, 0, c);
    CParamIdProposition& p = q->propositions[1];
    p.Init(0, 0);
    {
        Params a{p};
        a.P(5, 0, 3, &q->targetDistance[2]);  // kind 18
        a.P(7, 0, 0, &q->targetAngle[3]);     // kind 10
        a.P(3, 0, 3, &q->targetDistance[kSelfSlot]);
        a.RefP(8, 0, 0, &q->targetAngle[4]);  // kind 7
    }
    // The side follows the sign of the product: sideValue -1 with speed 3 gives -3 and side 2,
    // while both negative give side 1. A product of exactly 0 also gives 1.
    AddStepStop(plan, *q, 2, c, plan.sideValue * motionSpeed < 0.0f ? 2 : 1);
    q->currentProposition = 1;
    q->reselect = StepCallback;
    return q;
}

// The step's type 8 reference points at the angle of slot 4, so putting a world point into that
// slot redirects the turn without touching the proposition. It suits queries laid out by
// BuildStepQuery; in others slot 4 may hold something else.
void AimStepTurn(CParamIdList& q, const Vec4& point)
{
    constexpr int kTurnSlot = 4;  // the reference of the step's turn (kind 7)
    q.SetTargetCopy(kTurnSlot, point, CParamIdList::kWorldPoint);
}

CParamIdList* BuildSlowDownQuery(CServerSidePlan& plan, const RequestContext& c)
{
    CParamIdList* q = NewQuery(plan, 3);
    if (q == nullptr) return nullptr;
    AddStandProposition(plan, *q, 0, c);
    CParamIdProposition& p = q->propositions[1];
    p.Init(0, ChooseMoveAction(plan, c.pace));
    {
        Params a{p};
        // An absent parameter 36 means slowing from a speed of 0, not from whatever speedFactor
        // was left in the plan.
        a.F(0, 2, 3, plan.IsPresent(36) ? plan.speedFactor : 0.0f);
        a.F(2, 0, 0, 0.0f);
        a.Ref(1, 0, 0, 0.0f);
    }
    q->currentProposition = 1;
    q->reselect = FirstStopCallback;
    return q;
}

// Differs from BuildStandQuery in the room it sets up: three propositions instead of one, with the
// stand in 0 as the current one and the other two not filled here.
CParamIdList* BuildStandOnlyQuery(CServerSidePlan& plan, const RequestContext& c)
{
    CParamIdList* q = NewQuery(plan, 3);
    if (q == nullptr) return nullptr;
    AddStandProposition(plan, *q, 0, c);
    return q;
}

CParamIdList* BuildStandQuery(CServerSidePlan& plan, const RequestContext& c)
{
    CParamIdList* q = NewQuery(plan, 1);
    if (q == nullptr) return nullptr;
    AddStandProposition(plan, *q, 0, c);
    return q;
}

// ------------------------------------------------------------ kicks

CParamIdList* BuildKickQuery(CServerSidePlan& plan, const RequestContext& c)
{
    // Kinds 1 and 3 are passes; kinds 2 and 3 bring their own facing angle. Kind 3 is therefore
    // both.
    const int kind = plan.GetParam(0);
    const bool pass = kind == 1 || kind == 3;
    const bool miss = plan.IsPresent(49) && plan.GetParam(49) == 1;
    const bool direct = plan.directStart != 0;
    const Self self(plan, c);
    const bool timed = plan.IsPresent(38) && plan.contactTime > 0.0f;
    const PolarVec2 contact = GroundOf(plan.destination);
    const PolarVec2 u = Between(self.position, contact);
    float h = 0.0f;
    // A contact time of -2 is a marker and not a time. With it the plan's facing angle is not used
    // and the character's heading stands in, or 0 for a direct start.
    if ((kind == 2 || kind == 3) && plan.contactTime != -2.0f) {
        h = plan.facingAngle;
    } else if (!direct) {
        h = self.Heading();
    }
    if (!plan.IsPresent(27)) {
        // The target is written back to the plan, so a plan without parameter 27 kicks toward the
        // origin and keeps that point afterwards.
        plan.kickTarget = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    CParamIdList* q = NewQuery(plan, 1);
    PolarVec2 k;
    if (direct) {
        // The kick vector starts where the ball is expected to be struck: the take-over position
        // for a direct start, or the contact point when parameter 23 gives one.
        k = Between(GroundOf(plan.takeOverPosition), GroundOf(plan.kickTarget));
    } else if (plan.IsPresent(23)) {
        k = Between(contact, GroundOf(plan.kickTarget));
        q->Setup(1, plan.database, 1, BodyScale(plan));
        q->SetTarget(0, &plan.destination, CParamIdList::kWorldPoint);
    } else {
        PolarVec2 g = GroundOf(plan.kickTarget);
        k = PolarVec2::Cartesian(g.x - self.position.x + 1.4f * BodyScale(plan), g.y - self.position.y);
        k.Complete();
    }
    // Overwrites the plan's direction with the kick just worked out, so later reads of it in this
    // builder see the new one. It is a direction and not a point, hence w is 0.
    plan.direction = k.ToGround();
    plan.direction.w = 0.0f;
    const float d = k.length;
    const float a = k.Angle();
    // Defaults are stored without presence bits. A plan with neither parameter nor a variant gets
    // 19 = 1 and 1 = 2, which leads to the ground form below: action 31 for a pass, 32 for a shot.
    if (!plan.IsPresent(19)) plan.ints[19] = 1;
    if (!plan.IsPresent(1)) plan.ints[1] = 2;
    // Read straight from the plan, without Variant, so the number means something only together
    // with hasVariant, which guards its uses below.
    const int variant = plan.ints[10];
    const bool hasVariant = plan.IsPresent(10);
    CParamIdProposition& p = q->propositions[0];
    const int p1 = plan.ints[1];
    const int p19 = plan.ints[19];
    // Value 12 is treated as no particular foot.
    const bool foot = plan.IsPresent(2) && plan.ints[2] != 12;
    // Created before an action is chosen. Each branch then calls Init with its own action, and the
    // destructor puts the collected parameters on top of whichever one was set.
    Params m{p};
    const bool noTimeByte = Byte(plan, 50);
    const auto T = [&](bool allowed) {
        if (timed && allowed) m.F(15, 1, 2, plan.contactTime);
    };
    if (hasVariant && variant == 11) {
        p.Init(0, 30);
        m.F(31, 0, 0, d);
    } else if (hasVariant && variant == 4) {
        p.Init(0, 77);
        m.F(31, 0, 0, d);
        if (foot) m.I(22, 0, 0, FootCode(plan.ints[2]));
    } else if (hasVariant && variant == 10 && pass) {
        // Four actions from two choices: with ints[21] given as 0 the result is 136 when p19 is 2
        // and 135 otherwise; without that 0 it is 138 or 137.
        int action = plan.IsPresent(21) && plan.ints[21] == 0 ? 136 : 138;
        if (p19 != 2) --action;
        p.Init(0, action);
        m.I(22, 0, 0, FootCode(plan.ints[2]));
    } else if (p1 == 0 || p1 == 5) {
        // The header.
        float f = self.Heading();
        int action = 0;
        if (pass) {
            action = miss ? 52 : 129;
            if (kind == 3) f = plan.facingAngle;
            // A missed header is turned into action 129 when parameter 46 is set, 45 is given as
            // zero and the contact is more than 1.2 body scales away. It still counts as a miss
            // below, so no kick distance is added.
            if (miss && Flag(plan, 46) && Flag(plan, 45) && plan.GetParam(46) != 0 && plan.GetParam(45) == 0 &&
                u.length > 1.2f * BodyScale(plan)) {
                action = 129;
            }
        } else {
            action = miss ? 52 : p1 == 5 ? 11 : 8;
            if (kind == 2) f = plan.facingAngle;
        }
        p.Init(0, action);
        T(true);
        if (plan.IsPresent(22)) m.I(64, 0, 2, plan.ints[22]);
        float g = a;
        if (!miss) {
            m.F(31, 0, 0, d);
        } else {
            g = AngleOf(plan.direction);
        }
        m.Ref(18, 0, 0, AngleOf(plan.travel));
        m.Ref(7, 0, 0, f);
        m.Ref(19, 0, 0, g);
    } else if (p1 == 1 || p1 == 3 || p1 == 6) {
        // The volley.
        const int action = pass ? (p1 == 3 ? 84 : 5) : (p1 == 6 ? 10 : 9);
        p.Init(0, action);
        T(true);
        if (!pass && plan.IsPresent(11)) m.I(24, 1, 2, LevelCode(plan.ints[11]));
        // The contact height is added when there is a contact time other than the -2 marker,
        // compared with a small tolerance, and either parameter 4 is 1 or the kick is a miss.
        if (plan.IsPresent(38) && std::fabs(plan.contactTime + 2.0f) >= 0.00001f &&
            ((plan.IsPresent(4) && plan.ints[4] == 1) || miss)) {
            m.F(12, 0, 0, plan.destination.y);
        }
        float g = a;
        if (!miss) {
            m.F(31, 0, p1 == 6 ? 3 : 0, d);
        } else {
            g = AngleOf(plan.direction);
        }
        m.F(19, 1, 0, g);
        if (plan.IsPresent(22)) m.I(64, 0, 0, plan.ints[22]);
        m.F(18, 0, 0, AngleOf(plan.travel));
        m.Ref(7, 0, 0, h);
    } else if (p1 == 4) {
        p.Init(0, pass ? 31 : 32);  // no parameters
    } else {
        // Picks one of three forms from p19. For a pass, 1 and 3 stay on the ground, 2 goes long
        // and the rest are chips. For a shot, 0 is a chip and everything else goes along the
        // ground, so the long form is reached by passes alone.
        enum { kGround, kLong, kChip } form = kGround;
        if (pass) {
            form = p19 == 1 || p19 == 3 ? kGround : p19 == 2 ? kLong : kChip;
        } else {
            form = p19 == 0 ? kChip : kGround;
        }
        if (form == kGround) {
            p.Init(0, pass ? 31 : 32);
            T(!noTimeByte);
            if (hasVariant) {
                m.I(32, 0, 2, TagMask(variant));
            } else {
                m.I(32, 4, 2, TagMask(5));
            }
            // The mask is a set of variants, one bit each: 1, 2, 4, 9, 10, 11 and 13 name a foot.
            // For variant 9, 0x2E16 shifted right by 9 is 23, whose low bit is 1. The shift needs
            // a variant from 0 to 31.
            const bool names = pass ? hasVariant && ((0x2E16 >> variant) & 1) != 0
                                    : hasVariant && (variant == 12 || variant == 13);
            if (names && foot) m.I(22, 0, 0, FootCode(plan.ints[2]));
            m.F(31, 0, 0, d);
            if (Flag(plan, 42)) m.I(34, 4, 0, SideCode(plan.sideValue));
            // A direct start has no character heading to work from, so the kick angle and the
            // facing reference are left out and only the contact height class may be added.
            if (direct) {
                if (Flag(plan, 40)) m.I(35, 0, 0, HeightClass(plan.contactHeight));
            } else {
                m.F(19, 1, timed ? 3 : 0, a);
                if (!pass && Flag(plan, 40)) m.I(35, 0, 0, HeightClass(plan.contactHeight));
                m.Ref(7, 0, 0, h);
            }
        } else if (form == kLong) {
            p.Init(0, 29);
            T(!noTimeByte);
            // Without a variant the long form asks for tag 0, while the ground form asks for tag
            // 5.
            m.I(32, 4, 2, TagMask(hasVariant ? variant : 0));
            const bool names = hasVariant && ((0x2E16 >> variant) & 1) != 0;
            if (names && plan.IsPresent(2)) m.I(22, 0, 0, FootCode(plan.ints[2]));
            m.F(31, 0, 0, d);
            if (!direct) {
                m.F(19, 1, 0, a);
                m.Ref(7, 0, 0, h);
            }
        } else {
            p.Init(0, pass ? 28 : 33);
            T(!noTimeByte);
            if (Flag(plan, 42)) m.I(34, 0, 0, SideCode(plan.sideValue));
            if (pass) m.F(31, 0, 0, d);
            if (!direct) {
                m.F(19, 1, 0, a);
                m.Ref(7, 0, 0, h);
            }
        }
    }
    return q;
}

// ------------------------------------------------------------ control and dribbling

CParamIdList* BuildControlQuery(CServerSidePlan& plan, const RequestContext& c)
{
    const Self self(plan, c);
    const int p1 = plan.GetParam(1);
    const float v = AngleOf(plan.direction);
    const float w = AngleOf(plan.travel);
    // When the character is untargeted this is a zero vector, so the contact angle used below does
    // not depend on where the ball is.
    const PolarVec2 target = self.ToWorld(plan.destination);
    if (p1 == 0 || p1 == 1 || p1 == 4 || p1 == 21) {
        CParamIdList* q = NewQuery(plan, 1);
        CParamIdProposition& p = q->propositions[0];
        // This byte changes two things together: the code for type 39, and the facing, which turns
        // to the contact point instead of following the ball's travel.
        const bool s = Byte(plan, 46);
        p.Init(0, 14);
        Params m{p};
        m.I(39, 4, 2, s ? 2 : 0);
        m.F(19, 0, 2, v);
        m.F(12, 0, 0, plan.destination.y);
        m.F(7, 0, 0, s ? target.Angle() : w);
        m.I(24, 5, 0, LevelCode(plan.ints[11]));
        m.Ref(18, 0, 0, w);
        return q;
    }
    // Of the remaining values only 2 has a control action; others end with null, which
    // BuildMotionQuery reports as no query.
    if (p1 != 2) {
        return nullptr;
    }
    int action = 117;
    if (plan.IsPresent(37)) {
        const float e = plan.endSpeedFactor;
        // The end speed picks the action: 0.1 gives 85, 0.5 gives 118 and 0.8 gives 119. Without
        // parameter 37 it stays at 117.
        action = e < 0.15f ? 85 : e < 0.8f ? 118 : 119;
    }
    // 1.3962634 radians is 80 degrees. If the ball leaves within that angle of its incoming
    // travel, 118 is replaced by 85: travel 0 and direction 1 give 85, travel 0 and direction 2
    // keep 118.
    if (action == 118 && std::fabs(wrappi(w - v)) <= 1.3962634f) {
        action = 85;
    }
    CParamIdList* q = NewQuery(plan, 1);
    CParamIdProposition& p = q->propositions[0];
    p.Init(0, action);
    Params m{p};
    m.F(15, 1, 2, plan.contactTime);
    m.F(19, 0, 0, v);
    // With an end speed the facing is opposite to the ball's travel, half a turn from w and
    // wrapped back into range; otherwise it is toward the contact point.
    m.F(7, 0, 0, plan.IsPresent(37) ? wrappi(w + kPi) : target.Angle());
    m.I(24, 5, 0, LevelCode(plan.ints[11]));
    m.Ref(18, 0, 0, w);
    return q;
}

CParamIdList* BuildDribbleTouchQuery(CServerSidePlan& plan, const RequestContext& c)
{
    const Self self(plan, c);
    const bool timedFlag = plan.IsPresent(38);
    // Class 0 is used unless the touch has a contact time or byte 54 is set; the plan's
    // speedFactor is ignored in that case.
    int current = timedFlag || Byte(plan, 54) ? PaceClass4(plan.speedFactor) : 0;
    int wanted = PaceClass4(plan.endSpeedFactor);
    // Classes 2 and 3 are not crossed in one touch: the wanted class is pulled to the current one.
    // Current 2 with wanted 3 becomes 2 and gives action 89; current 3 with wanted 2 becomes 3 and
    // gives 91.
    if (current == 2 && wanted == 3) wanted = 2;
    if (current == 3 && wanted == 2) wanted = 3;
    // Rows are the current class and columns the wanted one, so both have to lie in 0 to 3. Going
    // from 0 to 2 gives 93.
    static constexpr int kActions[4][4] = {{96, 95, 93, 94}, {96, 98, 89, 91}, {90, 98, 89, 91}, {92, 98, 89, 91}};
    int action = kActions[current][wanted];
    if (action == 91 && Byte(plan, 53)) action = 97;
    PolarVec2 touch = Between(self.position, GroundOf(plan.destination));
    // From class 0, or with the -2 marker, the touch follows the character's heading, and its
    // length is then that of the heading vector and not the distance to the contact.
    if (current == 0 || (timedFlag && plan.contactTime == -2.0f)) touch = self.direction;
    const float v = AngleOf(plan.direction);
    CParamIdList* q = NewQuery(plan, 1);
    CParamIdProposition& p = q->propositions[0];
    p.Init(0, action);
    Params m{p};
    if (timedFlag && plan.contactTime > 0.0f) m.F(15, 1, 2, plan.contactTime);
    // A touch that ends at rest has no type 19 angle, and types 8 and 13 are written in the other
    // order.
    if (plan.endSpeedFactor > 0.0f) {
        m.F(19, 0, 0, v);
        m.F(13, 1, 0, touch.length);
        m.F(8, 0, 0, v);
    } else {
        m.F(8, 0, 0, v);
        m.F(13, 1, 0, touch.length);
    }
    m.I(24, 1, 0, LevelCode(plan.ints[11]));
    m.Ref(66, 0, 0, touch.Angle());
    return q;
}

// ------------------------------------------------------------ keepers

CParamIdList* BuildKeeperSaveQuery(CServerSidePlan& plan, const RequestContext& c)
{
    struct Row {
        int action;
        char form;
        int flags;
    };
    static constexpr Row kRows[] = {{67, 'B', 0}, {73, 'A', 1}, {62, 'A', 1}, {74, 'A', 1}, {68, 'B', 0},
                                    {72, 'B', 0}, {63, 'A', 2}, {75, 'A', 2}, {66, 'A', 1}, {64, 'A', 1}};
    const int p1 = plan.GetParam(1);
    // The table has ten rows for values 7 to 16, so this check also keeps the index in range.
    // Value 9 takes the third row: action 62, form A, flags 1.
    if (p1 < 7 || p1 > 16) return nullptr;
    const Row& row = kRows[p1 - 7];
    const Self self(plan, c);
    const PolarVec2 r = Between(self.position, GroundOf(plan.destination));
    const PolarVec2 w = GroundOf(plan.travel);
    // The angle between the ball's travel and the line from keeper to contact. If either vector
    // has no length there is no angle to compare, and 0 is used.
    const float theta = r.length > 0.0f && w.length > 0.0f ? wrappi(w.Angle() - r.Angle()) : 0.0f;
    CParamIdList* q = NewQuery(plan, 1);
    CParamIdProposition& p = q->propositions[0];
    p.Init(0, row.action);
    Params m{p};
    m.F(27, 0, 3, plan.destination.y);
    if (row.form == 'A') {
        m.F(18, 0, 0, w.Angle());
        // Form A uses the part of the contact distance that lies along the ball's travel, and form
        // B the part across it. A contact 5 away with a cosine of 0.6 gives 3 along and 4 across.
        m.F(29, row.flags, 0, r.length * std::cos(theta));
        m.Ref(14, 0, 0, r.Angle());
        if (row.action == 62 || row.action == 73 || row.action == 74) {
            m.Ref(19, 0, 0, plan.destination.x > 0.0f ? -kPi / 2 : kPi / 2);
        }
    } else {
        if (row.action == 67) m.I(20, 0, 0, DiveCodeB(plan.ints[18]));
        // The sign is dropped, so the side of the contact is carried by the angle r and not by
        // this distance.
        const float side = std::fabs(r.length * std::sin(theta));
        m.F(29, row.action == 67 && Byte(plan, 52) ? 1 : 2, 4, side);
        m.F(50, 0, 1, r.Angle());
        m.F(18, 0, 0, w.Angle());
        m.Ref(SParamId::kNone, 0, 0, self.position.y > 0.0f ? -kPi / 2 : kPi / 2);
    }
    return q;
}

namespace {

// Shared by the block and the missed saves, which differ only in the action. The three codes are
// read without a presence check, so ints 14, 15 and 16 must have been filled in beforehand.
CParamIdList* KeeperDive(CServerSidePlan& plan, int action)
{
    CParamIdList* q = NewQuery(plan, 1);
    CParamIdProposition& p = q->propositions[0];
    p.Init(0, action);
    Params m{p};
    m.I(44, 0, 0, DiveCodeD(plan.ints[14]));
    m.I(42, 0, 0, DiveCodeB(plan.ints[15]));
    m.I(43, 0, 0, DiveCodeB(plan.ints[16]));
    return q;
}

}  // namespace

CParamIdList* BuildKeeperBlockQuery(CServerSidePlan& plan, const RequestContext&) { return KeeperDive(plan, 69); }

CParamIdList* BuildKeeperMissQuery(CServerSidePlan& plan, const RequestContext&)
{
    switch (plan.GetParam(1)) {
    case 43: return KeeperDive(plan, 65);
    case 44: return KeeperDive(plan, 54);
    case 45: return KeeperDive(plan, 71);
    default: return nullptr;
    }
}

// ------------------------------------------------------------ skill moves

CParamIdList* BuildSkillMoveQuery(CServerSidePlan& plan, const RequestContext& c)
{
    const int action = SkillMoveAction(plan.GetParam(1));
    // A negative action means the value names no skill move; returning here avoids taking a query
    // from the pool.
    if (action < 0) return nullptr;
    const Self self(plan, c);
    CParamIdList* q = NewQuery(plan, 3);
    CParamIdProposition& p = q->propositions[0];
    p.Init(0, action);
    Params m{p};
    if (!plan.IsPresent(26)) {
        // Without parameter 26 there is no direction to match, and the move is described by the
        // single value from parameter 48.
        m.I(56, 4, 0, plan.GetParam(48));
    } else {
        m.F(19, 0, 0, AngleOf(plan.direction));
        float ref = 0.0f;
        if (plan.IsPresent(23) && plan.IsPresent(25)) {
            ref = AngleOf(plan.facing);
        } else if (plan.IsPresent(23)) {
            ref = q->targetAngle[0];
        } else if (plan.IsPresent(38) && plan.contactTime == -2.0f) {
            ref = self.Heading();
        } else {
            ref = Between(self.position, GroundOf(plan.destination)).Angle();
        }
        m.Ref(7, 0, 0, ref);
    }
    // The other two propositions repeat the action with no parameters, so they ask for the move
    // without any demand on direction. The first one stays current.
    q->propositions[1].Init(0, action);
    q->propositions[2].Init(0, action);
    return q;
}

// ------------------------------------------------------------ tackles

CParamIdList* BuildTackleQuery(CServerSidePlan& plan, const RequestContext& c)
{
    if (!plan.IsPresent(1)) plan.ints[1] = 24;
    // The plan's random number goes into the choice, so the same tackle value can lead to
    // different actions. The default 24 above is stored without its presence bit.
    const int action = TackleAction(plan.ints[1], plan.random);
    // Byte 51 raises the flags from 0 to 1 on both the contact time and the contact distance.
    const int k = Byte(plan, 51) ? 1 : 0;
    const Self self(plan, c);
    CParamIdList* q = NewQuery(plan, 1);
    CParamIdProposition& p = q->propositions[0];
    p.Init(0, action);
    Params m{p};
    if (plan.IsPresent(38) && plan.contactTime > 0.0f) m.F(15, k, 2, plan.contactTime);
    const AiCharacter* opponent = plan.targetCharacter;
    // Action 50 takes no opponent parameters, nor does a plan without parameter 32 or without a
    // target character.
    if (action != 50 && Flag(plan, 32) && opponent != nullptr) {
        const PolarVec2 o = CharacterGround(opponent);
        if (plan.IsPresent(23)) {
            const PolarVec2 contact = GroundOf(plan.destination);
            m.F(28, k, 2, Between(self.position, contact).length);
            m.F(51, 0, 0, Between(o, contact).Angle());
            m.Ref(14, 0, 0, Between(self.position, contact).Angle());
        } else if (SpeedOf(opponent) == 0.0f) {
            m.F(51, 0, 0, Between(o, self.position).Angle());
            m.Ref(14, 0, 0, AngleOf(plan.direction));
        } else {
            m.F(51, 0, 0, AngleOf(opponent->velocity));
            m.Ref(14, 0, 0, AngleOf(plan.direction));
            if (!plan.IsPresent(26)) {
                const PolarVec2 to = Between(GroundOf(plan.destination), o);
                // The plan's direction is replaced after the reference above has taken its angle.
                // The query keeps the old direction while the plan goes on with the line from
                // destination to opponent, so these steps cannot be swapped.
                plan.direction = to.ToGround();
                plan.direction.w = 0.0f;
            }
        }
    }
    return q;
}

CParamIdList* BuildTackledQuery(CServerSidePlan& plan, const RequestContext& c)
{
    const int p1 = plan.GetParam(1);
    const AiCharacter* tackler = plan.targetCharacter;
    int action = 43;
    if (p1 == 36) {
        action = 49;
    } else if (p1 == 35) {
        action = 139;
    } else if (p1 == 33) {
        action = 53;
    } else if (p1 == 32 || p1 == 34) {
        // The victim's action should fit the tackler's, so it is read from the tackler's plan. -1
        // stays when it cannot be found and leads to the general pair: 46 for value 32, 43 for
        // value 34.
        int t = -1;
        const CServerSidePlan* tp = tackler != nullptr ? tackler->motionPlan : nullptr;
        if (tp != nullptr) {
            const int tk = tp->GetParam(0);
            // If the tackler's plan is not of kind 11 or 16, its successor is consulted, since the
            // tackle may still be waiting behind the current plan.
            const CServerSidePlan* from = (tk == 11 || tk == 16) ? tp : tp->successor;
            const CParamIdList* tq = from != nullptr ? from->queries[from->queryIndex & 1].query : nullptr;
            if (tq != nullptr && !tq->propositions.empty()) {
                t = tq->propositions[tq->currentProposition].action;
            }
        }
        const bool fall = p1 == 32;
        if (t >= 34 && t <= 37) {
            // A tackler's action of 35 with value 32 gives 41 if byte 47 is set and 42 if not;
            // with value 34 it gives 40.
            action = fall ? (Byte(plan, 47) ? 41 : 42) : 40;
        } else if (t == 38) {
            action = fall ? 46 : 45;
        } else if (t == 39) {
            action = fall ? 44 : 43;
        } else if (t == 50) {
            action = 47;
        } else if (t == 59 || t == 60) {
            action = fall ? 46 : 45;
        } else {
            action = fall ? 46 : 43;
        }
    }
    const Self self(plan, c);
    CParamIdList* q = NewQuery(plan, 1);
    CParamIdProposition& p = q->propositions[0];
    p.Init(0, action);
    // These two actions are matched by number alone, so no parameters are written and no goal is
    // set.
    if (action == 49 || action == 139) return q;
    Params m{p};
    float direction = 0.0f;
    const PolarVec2 tg = CharacterGround(tackler);
    if (plan.IsPresent(28)) {
        direction = AngleOf(plan.travel);
        // The goal: along the travel, as far as the tackler reaches.
        AiCharacter* t = const_cast<AiCharacter*>(tackler);
        const float model = t != nullptr ? t->GetCachedModelValue() : 0.0f;
        // A tackler moving at 3 with a model value of 4 reaches 3 + 2 * 2 = 7. The test against
        // zero keeps a negative model value out of the square root.
        const float reach = SpeedOf(tackler) + 2.0f * std::sqrt(model > 0.0f ? model : 0.0f);
        q->goalVector.SetPolar(reach, direction);
        q->goalVector.Complete();
    } else if (plan.IsPresent(23)) {
        // The sources of the direction are tried in a set order: the travel, the line from tackler
        // to contact, the tackler's own planned direction, and last the line from tackler to this
        // character.
        direction = Between(tg, GroundOf(plan.destination)).Angle();
    } else if (tackler != nullptr && tackler->motionPlan != nullptr && tackler->motionPlan->IsPresent(26)) {
        direction = AngleOf(tackler->motionPlan->direction);
    } else {
        direction = Between(tg, self.position).Angle();
    }
    m.F(48, 4, 0, direction);
    m.Ref(7, 0, 0, plan.IsPresent(23) ? Between(self.position, GroundOf(plan.destination)).Angle() : self.Heading());
    return q;
}

// ------------------------------------------------------------ reactions and officials

CParamIdList* BuildBallCollideQuery(CServerSidePlan& plan, const RequestContext& c)
{
    if (c.runner != nullptr && c.runner->Current() != nullptr && c.runner->Current()->selection != nullptr) {
        const MotionEntry* e = c.runner->Current()->selection->entry;
        const ActionDesc* row = e != nullptr ? ActionTable::Get(e->params.action) : nullptr;
        if (row != nullptr && (row->flags & ActionDesc::kReaction) != 0) {
            return nullptr;  // no collide during a reaction
        }
    }
    // Maps parameter 17 to the value for type 46: 0 gives 1, 1 gives 3, 2 gives 2 and 3 gives 0.
    // Values outside the table give 0 as well.
    static constexpr int kCollide[] = {1, 3, 2, 0};
    const int p17 = plan.ints[17];
    const Self self(plan, c);
    CParamIdList* q = NewQuery(plan, 1);
    CParamIdProposition& p = q->propositions[0];
    p.Init(0, 48);
    Params m{p};
    m.F(18, 0, 0, AngleOf(plan.travel));
    m.I(47, 0, 0, SpeedClass(GroundOf(plan.travel).length));
    m.I(46, 0, 0, p17 >= 0 && p17 < 4 ? kCollide[p17] : 0);
    m.Ref(7, 0, 0, self.Heading());
    return q;
}

CParamIdList* BuildWallJumpQuery(CServerSidePlan& plan, const RequestContext&)
{
    const int p3 = plan.GetParam(3);
    // A value other than 0, 1 or 2 has no wall jump and ends with null before a query is taken.
    const int action = p3 == 0 ? 82 : p3 == 1 ? 81 : p3 == 2 ? 83 : -1;
    if (action < 0) return nullptr;
    CParamIdList* q = NewQuery(plan, 1);
    q->propositions[0].Init(0, action);
    return q;
}

CParamIdList* BuildIncidentalQuery(CServerSidePlan& plan, const RequestContext&)
{
    const int p1 = plan.GetParam(1);
    if (p1 < 46 || p1 > 51) return nullptr;
    // Values 46 to 51 map in order to actions 110 to 115, so 48 gives 112.
    const int action = 110 + (p1 - 46);
    CParamIdList* q = NewQuery(plan, 1);
    CParamIdProposition& p = q->propositions[0];
    p.Init(0, action);
    if (plan.IsPresent(23) && action != 110) {
        Params m{p};
        // The angle from the destination to the target character serves both as the wanted
        // direction and as the facing reference. Without a target character the origin takes its
        // place.
        const float a = Between(GroundOf(plan.destination), CharacterGround(plan.targetCharacter)).Angle();
        m.F(58, 0, 0, a);
        m.Ref(7, 0, 0, a);
    }
    return q;
}

CParamIdList* BuildRefereeQuery(CServerSidePlan& plan, const RequestContext& c)
{
    // Indexed by parameter 6. A mask such as 2 for value 12 goes into the shared action 122; 0 and
    // 256 are not passed on and lead to the switch below, where 256 belongs to values 17 to 20,
    // which have actions of their own.
    static constexpr int kMasks[] = {1, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 32, 2, 4, 8, 64, 128, 256, 256, 256, 256, 0};
    const int p6 = plan.GetParam(6);
    const int mask = p6 >= 0 && p6 < static_cast<int>(std::size(kMasks)) ? kMasks[p6] : 0;
    const Self self(plan, c);
    CParamIdList* q = NewQuery(plan, 1);
    CParamIdProposition& p = q->propositions[0];
    if (mask != 0 && mask != 256) {
        p.Init(0, 122);
        Params m{p};
        m.I(63, 0, 0, mask);
        m.F(58, 0, 0, AngleOf(plan.direction));
        float ref = self.Heading();
        // The first source present wins: the facing vector, then the facing angle, then the angle
        // to the plan's target, and otherwise the heading the character already has.
        if (plan.IsPresent(25)) {
            ref = AngleOf(plan.facing);
        } else if (plan.IsPresent(23)) {
            ref = plan.facingAngle;
        } else if (plan.IsPresent(5)) {
            ref = Between(self.position, GroundOf(PlanTargetPoint(plan))).Angle();
        }
        m.Ref(7, 0, 0, ref);
        return q;
    }
    switch (p6) {
    case 4: p.Init(0, 121); break;
    case 17:
    case 20: p.Init(0, 125); break;
    case 18: p.Init(0, 123); break;
    case 19: p.Init(0, 124); break;
    default: p.Init(0, 0); break;  // no action set
    }
    return q;
}

CParamIdList* BuildLinesmanQuery(CServerSidePlan& plan, const RequestContext&)
{
    static constexpr int kMasks[] = {32, 64, 4, 64, 2, 0};
    const int p7 = plan.GetParam(7);
    CParamIdList* q = NewQuery(plan, 1);
    CParamIdProposition& p = q->propositions[0];
    p.Init(0, 116);
    Params m{p};
    // Unlike the referee, the linesman has one action for every value, and the mask alone tells
    // them apart. Values 1 and 3 share mask 64, and values out of range get 0.
    m.I(63, 0, 0, p7 >= 0 && p7 < 6 ? kMasks[p7] : 0);
    m.F(58, 0, 0, AngleOf(plan.direction));
    m.Ref(8, 0, 0, 0.0f);
    return q;
}

// ------------------------------------------------------------ dispatch

CParamIdList* BuildMotionQuery(CServerSidePlan& plan, const CServerSidePlan* previous, MotionBase* motion,
                               const RequestContext& c)
{
    const int kind = plan.GetParam(0);
    const MotionKindRow* row = MotionKinds::Get(kind);
    if (row == nullptr || row->build == nullptr) {
        return nullptr;
    }
    CParamIdList* q = row->build(plan, c);
    if (q == nullptr) {
        return nullptr;
    }
    // The reference is taken before evaluation and belongs to the caller, who has to give it up
    // when done.
    q->AddRef();  // the caller's
    if (motion != nullptr && kind == 8) {
        // Reads proposition 0 after the builder has returned, when its action is final. The end
        // rule is cleared for kind 8 unless the variant is 6 or the stand is action 26.
        const int action = q->propositions.empty() ? -1 : q->propositions[0].action;
        if (plan.ints[10] != 6 && action != 26) {
            motion->SetEndRule(0);
        }
    } else if (motion != nullptr && kind == 17) {
        motion->SetEndRule(0);
        // A kind 17 that follows kind 4 or 7 also sets the state code, but only on a motion of the
        // single-clip kind.
        if (previous != nullptr && (previous->GetParam(0) == 4 || previous->GetParam(0) == 7) &&
            motion->Kind() == MotionBase::kSingleClip) {
            motion->stateCode = 1;
        }
    }
    EvaluateAndSelect(q, plan, c);
    return q;
}

// Does the same lookup, build and selection as BuildMotionQuery but touches no motion, so end
// rules and state codes stay as they are. A null query passes through EvaluateAndSelect unharmed
// and is returned.
CParamIdList* BuildSelectionQuery(CServerSidePlan& plan, const RequestContext& c)
{
    const MotionKindRow* row = MotionKinds::Get(plan.GetParam(0));
    if (row == nullptr || row->build == nullptr) {
        return nullptr;
    }
    CParamIdList* q = row->build(plan, c);
    if (q != nullptr) {
        q->AddRef();  // the caller's
    }
    EvaluateAndSelect(q, plan, c);
    return q;
}

}  // namespace MotionUnit
