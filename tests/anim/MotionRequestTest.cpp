// Motion requests: a plan's kind and parameters give the query's action row
// and the parameters it lists, over the edge cases of the request rules.
#include "anim/AnimManager.h"
#include "anim/MotionEntry.h"
#include "anim/MotionInstance.h"
#include "anim/MotionParamType.h"
#include "anim/MotionQuery.h"
#include "anim/MotionRequest.h"
#include "anim/MotionRunner.h"
#include "anim/SelectAnim.h"
#include "anim/ServerSidePlan.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace MotionUnit;

using Setup = std::function<void(CServerSidePlan&)>;

// What a request's query must (or must not) list: type/flags/compare and,
// for a value >= -1e9, its value (an int for whole-number types).
struct Item {
    int type, flags, compare;
    // A value left at -2e9 lies below the -1e9 limit that Check tests, so only the flags and
    // compare of the item are compared.
    double value = -2e9;
    // When set, the type must not be listed at all, and flags, compare and value are ignored.
    bool absent = false;
};

// One row of the tables below. The setup may be empty, and it runs on a plan that already holds
// the kind in parameter 0.
struct Case {
    const char* name;
    int kind;
    Setup setup;
    int action;  // -1: no query
    // These are the types to look up, not the full list: a query may carry others without failing,
    // and an empty vector checks the action alone.
    std::vector<Item> items;
};

// The -2e9 default is repeated because aggregate initialisation goes by position, and absent comes
// after value.
Item Absent(int type) { return Item{type, 0, 0, -2e9, true}; }

// Shared steps for the request tests. Build leaves its plan in the fixture, so a test can also
// read what the request wrote back into it; the next Build replaces that plan.
class MotionRequest : public ::testing::Test {
protected:
    // Filled before each test, so a test gives the same result when run alone or in another order.
    void SetUp() override { MotionParamType::InitTable(); }

    // The query of the case's plan for a character at `at` (a ground pair)
    // facing along the first ground axis.
    CParamIdList* Build(const Case& c, PolarVec2 at = PolarVec2::Cartesian(0.0f, 0.0f))
    {
        // Recycle lets go of the queries and motions the last plan holds, and Release then drops
        // the fixture's own reference, which leaves the plan free for the update below to collect.
        if (plan != nullptr) {
            plan->Recycle();
            plan->Release();
        }
        manager.Update();  // plans nobody holds go back to the pool
        plan = CServerSidePlan::Create();
        EXPECT_NE(plan, nullptr);
        // This reference keeps the plan out of the collection passes until the next Build releases
        // it.
        plan->AddRef();
        plan->SetParam(0, c.kind);
        // An empty std::function throws when called, and rows such as kind 14 have no setup, hence
        // the test. The row below is looked up by the case's kind, so a setup that rewrote
        // parameter 0 would not change which builder runs.
        if (c.setup) c.setup(*plan);
        runner.record.position = at;
        RequestContext context{.record = &runner.record, .runner = &runner, .pace = 60};
        const MotionKindRow* row = MotionKinds::Get(c.kind);
        // Category 0 kinds are built by selection and all others as motions. Either way the result
        // may be null, and a query that does come back carries a reference the caller has to
        // release.
        return row->category == 0 ? BuildSelectionQuery(*plan, context)
                                  : BuildMotionQuery(*plan, nullptr, nullptr, context);
    }

    // Builds the query of one case and compares it with the row. A failed ASSERT returns from this
    // function only, so the remaining cases of the table still run.
    void Check(const Case& c)
    {
        CParamIdList* q = Build(c);
        // In these cases the pointer handed to Release is normally null, so Release has to accept
        // null.
        if (c.action < 0) {
            EXPECT_EQ(q, nullptr) << c.name;
            CParamIdList::Release(q);
            return;
        }
        ASSERT_NE(q, nullptr) << c.name;
        const CParamIdProposition& p = q->Current();
        EXPECT_EQ(p.action, c.action) << c.name;
        for (const Item& want : c.items) {
            const SParamId* found = nullptr;
            // The loop does not stop at a match, so if a type is listed twice the last one is
            // compared.
            for (const SParamId& x : p.items) {
                if (x.type == want.type) found = &x;
            }
            if (want.absent) {
                EXPECT_EQ(found, nullptr) << c.name << " type " << want.type;
                continue;
            }
            ASSERT_NE(found, nullptr) << c.name << " type " << want.type;
            EXPECT_EQ(found->flags, want.flags) << c.name << " type " << want.type;
            EXPECT_EQ(found->compare, want.compare) << c.name << " type " << want.type;
            // Values are stored as raw 32-bit patterns, and the type decides how to read them:
            // 0x80 for type 32 is compared as the integer 128, while 0.5 for type 15 is the bit
            // pattern of a float and is compared with a tolerance.
            if (want.value > -1e9) {
                // A whole-number type has to be in this set before a row gives it a value.
                // Otherwise its bits are read as a float: an integer 2 would come out as about
                // 2.8e-45 and fail against 2.
                static const std::set<int> kWhole = {22, 24, 32, 34, 39, 42, 43, 44, 46, 47, 56, 61, 62, 63, 64};
                if (kWhole.count(want.type) != 0) {
                    EXPECT_EQ(static_cast<std::int32_t>(found->value), static_cast<std::int32_t>(want.value))
                        << c.name << " type " << want.type;
                } else {
                    EXPECT_NEAR(std::bit_cast<float>(found->value), want.value, 1e-4)
                        << c.name << " type " << want.type;
                }
            }
        }
        CParamIdList::Release(q);
    }

    AnimManager manager;
    CServerSidePlan* plan = nullptr;
    // Shared by all the cases of a test. Its record supplies the character's position, and it
    // plays no motion unless the test inserts one.
    MotionRunner runner;
};

// Makes a setup that stores the (id, value) pairs in order and then runs the extra step, which can
// therefore set plain fields or override a parameter.
Setup Params(std::vector<std::pair<int, int>> params, std::function<void(CServerSidePlan&)> more = {})
{
    // Both are captured by value because the setup runs long after the arguments are gone: the
    // whole table is built first and its rows are run afterwards.
    return [params, more](CServerSidePlan& p) {
        for (auto [id, value] : params) p.SetParam(id, value);
        if (more) more(p);
    };
}

TEST_F(MotionRequest, ActionsAndParametersByKindAndPlanValues)
{
    // contactTime is a plain field, so presence bit 38, which goes with it, is set by hand.
    const auto timed = [](float t) {
        return [t](CServerSidePlan& p) {
            p.contactTime = t;
            p.SetPresent(38);
        };
    };
    // Many rows come in pairs that differ in one input, to pin down what decides the action. With
    // parameter 10 = 10, random 10 gives action 24 and random 11 gives 20. The timed ground pass
    // shows a full row: parameter 10 = 2 and a contact time of 0.4 must give action 31, with type
    // 15 holding 0.4 and type 32 holding 0x2000.
    const std::vector<Case> cases = {
        // Stands: the set-piece stand one time in ten.
        {"stand set piece, random 10", 8, Params({{10, 10}}, [](auto& p) { p.random = 10; }), 24, {{32, 0, 3, 0x80}}},
        {"stand set piece, random 11", 8, Params({{10, 10}}, [](auto& p) { p.random = 11; }), 20, {{32, 0, 3, 0x80}}},
        {"stand without variant", 8, {}, 20, {{32, 0, 3, 0x1}}},
        {"keeper stand", 8, Params({{10, 4}}), 25, {}},
        {"keeper stand for the computer", 8, Params({{10, 4}, {51, 1}}), 26, {}},
        {"linesman stand", 8, Params({{10, 15}}), 27, {{32, 0, 2, 0x10}, {61, 0, 0, 2}, {62, 0, 0, 2}}},
        // Tackles: code 24 by the random number, stored when absent.
        {"tackle without code, random 25", 11, Params({}, [](auto& p) { p.random = 25; }), 34, {}},
        {"tackle without code, random 1226", 11, Params({}, [](auto& p) { p.random = 1226; }), 36, {}},
        {"slide tackle, timed", 11, Params({{1, 26}}, timed(0.5f)), 39, {{15, 0, 2, 0.5}}},
        {"slide tackle, timed at least", 11, Params({{1, 26}, {51, 1}}, timed(0.5f)), 39, {{15, 1, 2, 0.5}}},
        // Kicks without 19 or 1 take the ground rows.
        {"pass without 19 or 1", 1, {}, 31, {{32, 4, 2, 0x4000}, {19, 1, 0}, {7, 0, 0}, Absent(15)}},
        {"shot without 19 or 1", 0, {}, 32, {{32, 4, 2, 0x4000}}},
        {"timed ground pass", 1, Params({{10, 2}}, timed(0.4f)), 31, {{15, 1, 2, 0.4}, {19, 1, 3}, {32, 0, 2, 0x2000}}},
        {"timed pass told to ignore the time", 1, Params({{50, 1}}, timed(0.4f)), 31, {Absent(15)}},
        {"long pass", 1, Params({{19, 2}}), 29, {{32, 4, 2, 0x1}}},
        {"chip shot", 0, Params({{19, 0}}), 33, {Absent(31)}},
        {"chip pass", 1, Params({{19, 0}}), 28, {{31, 0, 0}}},
        // Corners: in-swinging only with parameter 21 present and 0.
        {"corner in, ground", 1, Params({{10, 10}, {21, 0}}), 135, {{22, 0, 0, 0}}},
        {"corner in, long", 1, Params({{10, 10}, {21, 0}, {19, 2}}), 136, {}},
        {"corner out, ground", 1, Params({{10, 10}}), 137, {}},
        {"corner out, parameter 21 = 1", 1, Params({{10, 10}, {21, 1}}), 137, {}},
        {"corner out, long", 1, Params({{10, 10}, {19, 2}}), 138, {}},
        {"corner shot is a ground shot", 0, Params({{10, 10}}), 32, {}},
        // Foot code 12 leaves the foot out of ground and keeper passes, not long ones.
        {"ground pass, foot 3", 1, Params({{10, 1}, {2, 3}}), 31, {{22, 0, 0, 1}}},
        {"ground pass, no foot", 1, Params({{10, 1}, {2, 12}}), 31, {Absent(22)}},
        {"ground pass, variant not naming a foot", 1, Params({{10, 3}, {2, 3}}), 31, {Absent(22)}},
        {"keeper pass, no foot", 1, Params({{10, 4}, {2, 12}}), 77, {Absent(22), {31, 0, 0}}},
        {"long pass, no foot", 1, Params({{10, 1}, {2, 12}, {19, 2}}), 29, {{22, 0, 0, 0}}},
        {"throw-in", 1, Params({{10, 11}}), 30, {{31, 0, 0}}},
        {"header pass", 1, Params({{1, 0}, {22, 3}}), 129, {{64, 0, 2, 3}, {31, 0, 0}, {19, 0, 0}}},
        {"missed header", 0, Params({{1, 0}, {49, 1}}), 52, {Absent(31)}},
        {"diving header", 0, Params({{1, 5}}), 11, {}},
        {"overhead kick", 0, Params({{1, 6}, {11, 2}}), 10, {{31, 0, 3}, {24, 1, 2, 6}}},
        {"clearing volley", 1, Params({{1, 3}}), 84, {{19, 1, 0}, {18, 0, 0}}},
        {"kick of parameter 1 = 4", 1, Params({{1, 4}}), 31, {Absent(31), Absent(32)}},
        // Dribble touches by current and wanted pace class.
        {"dribble jog asked to sprint", 4, Params({}, [](auto& p) {
             // speedFactor is the current pace and endSpeedFactor the wanted one: 0.5 counts as a
             // jog and 0.9 as a sprint, which gives action 89.
             p.SetPresent(38);
             p.contactTime = 0.4f;
             p.speedFactor = 0.5f;
             p.endSpeedFactor = 0.9f;
         }), 89, {{15, 1, 2, 0.4}}},
        {"dribble sprint asked to jog", 4, Params({}, [](auto& p) {
             // The same two factors swapped give 91 instead of 89, so the order of the pair
             // matters and not just the difference.
             p.SetPresent(38);
             p.contactTime = 0.4f;
             p.speedFactor = 0.9f;
             p.endSpeedFactor = 0.5f;
         }), 91, {}},
        {"dribble sprint out of bounds", 4, Params({{53, 1}}, [](auto& p) {
             // Bit 38 is present here too, yet type 15 must not be listed: with parameter 53 set,
             // the contact time is left out of the query.
             p.SetPresent(38);
             p.speedFactor = 0.9f;
             p.endSpeedFactor = 0.9f;
         }), 97, {Absent(15)}},
        {"dribble from a stand", 4, Params({}, [](auto& p) { p.endSpeedFactor = 0.5f; }), 93, {}},
        // Ground controls: within 80 degrees the stand control.
        {"ground control, aligned", 7, Params({{1, 2}}, [](auto& p) {
             // In a Vec4 the first ground axis is z and the second is x, with y as the height.
             // Here the direction is (1, 0) and the travel (1, 1) on the ground, an angle of 45
             // degrees, which is within 80 and so gives the stand control, 85.
             p.SetPresent(37);
             p.endSpeedFactor = 0.5f;
             p.direction = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
             p.travel = Vec4{1.0f, 0.0f, 1.0f, 0.0f};  // 45 degrees off
         }), 85, {{15, 1, 2}}},
        {"ground control, reversed", 7, Params({{1, 2}}, [](auto& p) {
             // The travel points straight back, 180 degrees from the direction and well past 80,
             // so the same parameters give 118.
             p.SetPresent(37);
             p.endSpeedFactor = 0.5f;
             p.direction = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
             p.travel = Vec4{0.0f, 0.0f, -1.0f, 0.0f};
         }), 118, {}},
        {"ground control without end speed", 7, Params({{1, 2}}), 117, {}},
        {"air control, chest", 7, Params({{1, 0}, {46, 1}}), 14, {{39, 4, 2, 2}}},
        {"control of an unlisted kind", 7, Params({{1, 5}}), -1, {}},
        // Keepers.
        {"keeper grab", 6, Params({{1, 7}}, [](auto& p) { p.destination = Vec4{1.0f, 0.5f, 0.0f, 1.0f}; }), 67,
         {{27, 0, 3, 0.5}, {29, 2, 4}, {50, 0, 1}}},
        {"keeper cross grab", 6, Params({{1, 9}}), 62, {{29, 1, 0}, {14, 0, 0}}},
        {"keeper save code 17", 6, Params({{1, 17}}), -1, {}},
        {"keeper miss wide", 22, Params({{1, 44}, {14, 0}, {15, 2}, {16, 3}}), 54, {{44, 0, 0, 2}, {42, 0, 0, 2}, {43, 0, 0, 0}}},
        {"keeper miss code 46", 22, Params({{1, 46}}), -1, {}},
        // The rest.
        {"skill move without direction", 18, Params({{1, 40}, {48, 2}}), 88, {{56, 4, 0}}},
        {"stumble", 10, Params({{1, 35}}), 139, {Absent(48)}},
        {"tackled without a tackler", 10, Params({{1, 32}}), 46, {{48, 4, 0}, {7, 0, 0}}},
        {"wall jump toes", 13, Params({{3, 2}}), 83, {}},
        {"incidental code 52", 23, Params({{1, 52}}), -1, {}},
        {"referee signal", 25, Params({{6, 12}}), 122, {{63, 0, 0, 2}, {58, 0, 0}}},
        {"referee long whistle", 25, Params({{6, 19}}), 124, {}},
        {"linesman", 27, Params({{7, 1}}), 116, {{63, 0, 0, 64}, {58, 0, 0}}},
        {"ball collide", 20, Params({{17, 1}}, [](auto& p) { p.travel = Vec4{0.0f, 0.0f, 2.0f, 0.0f}; }), 48,
         {{47, 0, 0, 1}, {46, 0, 0, 3}}},
        {"kind 14", 14, {}, -1, {}},
    };
    // One runner serves all rows, but each gets a new plan, so nothing stored in a plan carries
    // over to the next row.
    for (const Case& c : cases) {
        Check(c);
    }
}

TEST_F(MotionRequest, KicksWriteTheirDefaultsAndTheKickVectorBackIntoThePlan)
{
    // No kick target: the origin; no contact point: from the character,
    // offset 1.4 x body scale along the first ground axis.
    CParamIdList* q = Build(Case{"pass", 1, {}, 31, {}}, PolarVec2::Cartesian(2.0f, 3.0f));
    ASSERT_NE(q, nullptr);
    // The default is stored in ints without its presence bit, so the plan can still tell a default
    // from a value that was asked for.
    EXPECT_FALSE(plan->IsPresent(19));
    EXPECT_EQ(plan->ints[19], 1);
    EXPECT_EQ(plan->ints[1], 2);
    // The vector to the target is (0 - 2, 0 - 3), and the offset adds 1.4 along the first axis:
    // (-0.6, -3).
    const float a = 0.0f - 2.0f + 1.4f, b = 0.0f - 3.0f;
    EXPECT_NEAR(plan->direction.z, a, 1e-5);
    EXPECT_NEAR(plan->direction.x, b, 1e-5);
    // Without this flag the loop would pass silently if the query did not list type 31 at all.
    bool found = false;
    for (const SParamId& x : q->Current().items) {
        if (x.type == 31) {
            found = true;
            // Type 31 carries the length of the kick vector, here the root of 0.36 + 9, about
            // 3.06.
            EXPECT_NEAR(std::bit_cast<float>(x.value), std::hypot(a, b), 1e-4);
        }
    }
    EXPECT_TRUE(found);
    CParamIdList::Release(q);
    // A tackle without code stores 24 without its presence bit.
    q = Build(Case{"tackle", 11, {}, 36, {}});
    // Build has replaced the plan, so these values come from the tackle and not from the pass
    // above.
    EXPECT_EQ(plan->ints[1], 24);
    EXPECT_FALSE(plan->IsPresent(1));
    CParamIdList::Release(q);
}

// The same collide request is made twice and only the action of the playing entry differs: 39
// refuses the query, 31 allows it.
TEST_F(MotionRequest, NoBallCollideDuringAReaction)
{
    MotionEntry entry;
    entry.params.action = 39;  // ACTION_TACKLE_SLIDE carries the reaction flag
    MotionObject* m = MotionObject::Create();
    ASSERT_NE(m, nullptr);
    CSelectAnim* s = CSelectAnim::Create();
    ASSERT_NE(s, nullptr);
    s->entry = &entry;
    m->SetSelection(s);
    MotionChain chain;
    chain.Append(m);
    runner.Insert(chain, 0, -1.0f);
    EXPECT_EQ(Build(Case{"collide", 20, {}, -1, {}}), nullptr);
    // The selection points at this entry, so changing its action is enough; the motion need not be
    // inserted again.
    entry.params.action = 31;
    CParamIdList* q = Build(Case{"collide", 20, {}, 48, {}});
    EXPECT_NE(q, nullptr);
    CParamIdList::Release(q);
    // The runner outlives this function but the entry does not, so the motion that points at it is
    // deleted first.
    runner.DeleteAll();
}

TEST_F(MotionRequest, SideCodesReadTheEntryPlayingMirroredThroughItsMap)
{
    EXPECT_EQ(CurrentSideCode(nullptr), 2);
    EXPECT_EQ(CurrentSideCode(&runner), 2);  // no motion
    // An entry for type 62 whose side code reads as 1 when played as is and as 2 when mirrored.
    MotionParamEntry side{62, 1, 1, 1};
    MotionEntry entry;
    entry.params.entries = &side;
    entry.params.count = 1;
    MotionObject* m = MotionObject::Create();
    ASSERT_NE(m, nullptr);
    CSelectAnim* s = CSelectAnim::Create();
    ASSERT_NE(s, nullptr);
    s->entry = &entry;
    m->SetSelection(s);
    MotionChain chain;
    chain.Append(m);
    runner.Insert(chain, 0, -1.0f);
    EXPECT_EQ(CurrentSideCode(&runner), 1);
    // The flag is read from the selection at each call, so the code turns from 1 to 2 while the
    // same motion plays.
    s->mirrored = true;
    EXPECT_EQ(CurrentSideCode(&runner), 2);
    // The entries pointer is still set, but a count of 0 means there is nothing to search. The
    // answer is then 0, unlike the 2 given when no motion plays.
    entry.params.count = 0;
    EXPECT_EQ(CurrentSideCode(&runner), 0);  // no side type
    runner.DeleteAll();

    // The plan's chosen entry, and the target point by parameter 5.
    plan = CServerSidePlan::Create();
    ASSERT_NE(plan, nullptr);
    plan->AddRef();
    // A new plan has no query to read a choice from, and gets the same 2 as a runner without a
    // motion.
    EXPECT_EQ(PlanSideCode(*plan), 2);
    CParamIdList* q = CParamIdList::Create();
    ASSERT_NE(q, nullptr);
    entry.params.count = 1;
    q->choice = &entry;
    q->choiceMirrored = true;
    plan->queries[plan->queryIndex].query = q;
    EXPECT_EQ(PlanSideCode(*plan), 2);
    // The mirrored answer equals the default 2, so it is the 1 given here that proves the chosen
    // entry is read.
    q->choiceMirrored = false;
    EXPECT_EQ(PlanSideCode(*plan), 1);
    // Taken out of the table before it is released, so the plan is not left pointing at a freed
    // query.
    plan->queries[plan->queryIndex].query = nullptr;
    // Create gives a query without a reference, so one is taken for Release to drop as the last.
    q->AddRef();
    CParamIdList::Release(q);
    // Parameter 5 = 1 makes movePoint the target.
    plan->SetParam(5, 1);
    plan->movePoint = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    EXPECT_EQ(PlanTargetPoint(*plan).z, 4.0f);
}

// The plan is changed after its query is built, and the query must follow the new point instead of
// keeping the angle worked out from the first one.
TEST_F(MotionRequest, ALocomotionQueryReadsItsTargetsWhenTheyAreComputedAgain)
{
    MotionObject* m = MotionObject::Create();
    ASSERT_NE(m, nullptr);
    MotionChain chain;
    chain.Append(m);
    runner.Insert(chain, 0, -1.0f);
    // Parameter 5 = 1 chooses the point, and bit 30 marks movePoint as given, since it is written
    // as a plain field.
    const auto toPoint = Params({{5, 1}}, [](auto& p) {
        p.movePoint = Vec4{0.0f, 0.0f, 10.0f, 1.0f};  // ahead along the first ground axis
        p.SetPresent(30);
    });
    CParamIdList* q = Build(Case{"move to a point", 5, toPoint, 130, {}});
    ASSERT_NE(q, nullptr);
    // Reads the turn, in radians, from the current value of type 54. If the type is not listed,
    // the answer -100 is no possible angle and fails both checks below.
    const auto turn = [&] {
        for (const SParamId& x : q->Current().items) {
            if (x.type == 54) return std::bit_cast<float>(x.current);
        }
        return -100.0f;
    };
    EXPECT_NEAR(turn(), 0.0f, 1e-5);
    // The character stands at the origin facing along z, so a point at x = 10, z = 0 lies at
    // atan2(10, 0), half of pi.
    plan->movePoint = Vec4{10.0f, 0.0f, 0.0f, 1.0f};  // now a quarter turn to the left
    // The targets are computed first and evaluated next; the turn is read only after both.
    q->ComputeTargetsFromCharacter(*m);
    q->Current().Evaluate();
    EXPECT_NEAR(turn(), 1.5707964f, 1e-5);
    CParamIdList::Release(q);
    runner.DeleteAll();
}

TEST_F(MotionRequest, ResetAndRecycle)
{
    plan = CServerSidePlan::Create();
    ASSERT_NE(plan, nullptr);
    plan->AddRef();
    plan->directStart = 1;
    plan->result = 1;
    plan->state = 4;
    plan->contactTime = 0.3f;
    // Three bits are set because the reset is selective: it clears 38 and 39 and must leave 23.
    plan->SetPresent(38);
    plan->SetPresent(39);
    plan->SetPresent(23);
    MotionLimits* limits = MotionLimits::Create();
    // The count goes from 1 for this reference to 3 with the two slots of the plan. After the
    // reset it must be back at 1, which shows that both slots let go, and this reference keeps the
    // object readable until then.
    limits->AddRef();  // ours
    CServerSidePlan::SetLimits(plan->limits, limits);
    CServerSidePlan::SetLimits(plan->limitsInUse, limits);
    EXPECT_EQ(limits->refCount, 3);
    CParamIdList* q = CParamIdList::Create();
    q->AddRef();  // the query table holds its query
    plan->queries[0].query = q;
    // Counted relative to this moment, since queries from elsewhere may still be live.
    const int live = CParamIdList::LiveCount();
    plan->ResetRequest(true);
    EXPECT_EQ(plan->queries[0].query, q);  // kept
    EXPECT_EQ(plan->directStart, 0);
    EXPECT_EQ(plan->result, 0);
    EXPECT_EQ(plan->state, 0);
    EXPECT_EQ(plan->limits, nullptr);
    EXPECT_EQ(limits->refCount, 1);
    EXPECT_FALSE(plan->IsPresent(38));
    EXPECT_FALSE(plan->IsPresent(39));
    EXPECT_TRUE(plan->IsPresent(23));
    limits->Release();

    MotionObject* m = MotionObject::Create();
    ASSERT_NE(m, nullptr);
    // Filled after the reset, so that Recycle has both a kept query and a chain to empty.
    plan->chain.Append(m);
    plan->Recycle();
    EXPECT_EQ(plan->queries[0].query, nullptr);
    EXPECT_EQ(CParamIdList::LiveCount(), live - 1);  // let go of, and gone with its last reference
    EXPECT_EQ(plan->chain.first, nullptr);
    EXPECT_EQ(plan->chain.count, 0);
}

// The match goes on asking for motions while a cut-scene poses the people
// and the motions do not run: the plans let go of meanwhile, with the
// queries they hold, are collected each frame (they piled up through a
// long cut-scene until the heap ran out).
TEST_F(MotionRequest, PlansLetGoOfWhileTheMotionsDoNotRunAreCollected)
{
    // Walks the list of all plans, which may include some from other tests, so the expectations
    // below are relative to a starting count.
    auto count = [] {
        int n = 0;
        for (CServerSidePlan* p = CServerSidePlan::GetFirst(); p != nullptr; p = p->listNext) ++n;
        return n;
    };
    // Collects what nobody holds any more before counting; otherwise the later pass would take
    // those plans too and the sums would not match.
    manager.Update();
    const int plans = count(), queries = CParamIdList::LiveCount();
    CServerSidePlan* held = CServerSidePlan::Create();
    ASSERT_NE(held, nullptr);
    held->AddRef();
    for (int i = 0; i < 40; ++i) {
        // No reference is taken, so the plan may be collected at the next pass and must not be
        // touched after it.
        CServerSidePlan* p = CServerSidePlan::Create();
        ASSERT_NE(p, nullptr);
        CParamIdList* q = CParamIdList::Create();
        q->AddRef();  // the plan's query table holds it
        p->queries[0].query = q;
    }
    // The 40 plans nobody holds and the held one make 41. The pass below must take 40 plans with
    // their 40 queries and leave one.
    EXPECT_EQ(count(), plans + 41);
    EXPECT_EQ(CParamIdList::LiveCount(), queries + 40);
    manager.CollectReleasedPlans();
    EXPECT_EQ(count(), plans + 1) << "the plan still held stays";
    EXPECT_EQ(CParamIdList::LiveCount(), queries) << "the queries go with their plans";
    // Once its last reference is gone, the held plan goes with the next pass.
    held->Release();
    manager.CollectReleasedPlans();
    EXPECT_EQ(count(), plans);
}

}  // namespace
