/*
 * Checks the table of AI classes and the helpers around it: ancestry, lookup by id and name,
 * creation, interval merging and the reference-counted history. The registry is static and filled
 * once for its suite, so a test that replaces a record has to put the old one back. Lookups with
 * Get and FindByName answer with the NULL_ID record when nothing fits, while GetSlot gives a null
 * pointer. The history tests follow reference counts to see when an entry is deleted.
 */
#include "match/AiClassRegistry.h"
#include "match/AiObject.h"
#include "match/RefHistory.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

using namespace AiClassId;

class AiClassRegistryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { aiworld::RegisterClasses(); }
};

// Every row of the table falls in its family by its ancestors, and no
// record is missing or extra.
TEST_F(AiClassRegistryTest, EveryClassBelongsToItsFamily)
{
    // These ids have no record. GetSlot shows the gap as null, while Get hides it behind the
    // NULL_ID record, so its callers can read a field without a check.
    const std::set<int> empty = {127, 157, 162};
    int filled = 0;
    for (int id = 0; id < AiClassRegistry::kSlots; ++id) {
        const AiClassInfo* cls = AiClassRegistry::GetSlot(id);
        if (empty.count(id) != 0) {
            EXPECT_EQ(cls, nullptr) << id;
            EXPECT_EQ(AiClassRegistry::Get(id)->id, NULL_ID) << id;
            continue;
        }
        ASSERT_NE(cls, nullptr) << id;
        ++filled;
        EXPECT_EQ(cls->id, id);
        ASSERT_NE(cls->tag, nullptr);
        for (const char* c = cls->tag; *c != '\0'; ++c) {
            EXPECT_TRUE((*c >= 'A' && *c <= 'Z') || *c == '_') << cls->tag;
        }
        // The parent is a registered class (NULL_ID for the roots).
        EXPECT_NE(AiClassRegistry::GetSlot(cls->parentId), nullptr) << cls->tag;
        int family = 0;
        // The branches rely on their order, each upper bound starting where the one before ended:
        // id 3 gives GROUP, id 7 CHARACTER and id 32 TEAMROLE. Id 0 fails the first test and lands
        // in GAMESTATE, which is why the check below leaves it out.
        if (id >= 1 && id <= 10) {
            family = id <= 4 ? (id == 1 ? GAME : (id == 2 ? TEAM : GROUP)) : CHARACTER;
        } else if (id <= 31) {
            family = GAMESTATE;
        } else if (id <= 47) {
            family = TEAMROLE;
        } else if (id <= 98) {
            family = PLAYERROLE;
        } else if (id <= 153) {
            family = PLAYERACTION;
        } else if (id <= 156) {
            family = EXTRAROLE;
        } else {
            family = EXTRAACTION;
        }
        if (id != 0) {
            EXPECT_EQ(IsA(cls, family), 1) << cls->tag;
        }
    }
    // The loop demands a record in all slots but the three empty ones, so a class added or removed
    // has to be reflected in the registered count.
    EXPECT_EQ(filled, AiClassRegistry::kRegisteredCount);
}

TEST_F(AiClassRegistryTest, ParentsDepthsAndTheTagsAsWritten)
{
    struct Row {
        int id;
        const char* tag;
        int parent;
        int depth;
    };
    // Depth counts the steps up to NULL_ID: GAME is 1, and PAKICKOFFPASS is 6. The tags are
    // compared letter by letter because the lookup by name depends on their exact spelling.
    const Row rows[] = {
        {NULL_ID, "NULL_ID", 0, 0},           {GAME, "GAME", 0, 1},
        {REFEREEE, "REFEREEE", OFFICIAL, 4},  {GAMESTATE, "GAMESTATE", 0, 1},
        {GSCUTSCENE, "GSCUTSCENE", GAMESTATE, 2}, {GSSTARTOFMATCH, "GSSTARTOFMATCH", GSCUTSCENE, 3},
        {PRKICKOFFTAKER, "PRKICKOFFTAKER", PRSETPIECETAKER, 3}, {PRKICKOFF, "PRKICKOFF", PRSETPIECE, 3},
        {PRSETPEICEINVOLVED, "PRSETPEICEINVOLVED", PRSETPIECE, 3},
        {PRSETPEICEMARKER, "PRSETPEICEMARKER", PRSETPIECE, 3},
        {PRSETPEICEKEEPER, "PRSETPEICEKEEPER", PRSETPIECE, 3},
        {PAKICKOFFPASS, "PAKICKOFFPASS", PASETPIECEGROUNDPASS, 6},
        {PASETPIECECROSS, "PASETPIECECROSS", PACROSS, 6},
        {EACOLLISIONRESPONSE, "EACOLLISIONRESPONSE", EXTRAACTION, 2},
    };
    for (const Row& r : rows) {
        const AiClassInfo* cls = AiClassRegistry::Get(r.id);
        EXPECT_STREQ(cls->tag, r.tag);
        EXPECT_EQ(cls->parentId, r.parent) << r.tag;
        EXPECT_EQ(cls->GetDepth(), r.depth) << r.tag;
        EXPECT_EQ(AiClassRegistry::FindByName(r.tag), cls) << r.tag;
    }
    EXPECT_EQ(AiClassRegistry::GetMaxDepth(), 6);
}

TEST_F(AiClassRegistryTest, IsAWalksTheAncestorsAndNeverMatchesNullId)
{
    struct Case {
        int cls;
        int id;
        int expected;
    };
    // A class counts as its own kind, except NULL_ID, which matches nothing, not even itself.
    // PAKICKOFFPASS reaches PAPASS, PAONETIME and PLAYERACTION through its parents, but PAAIRPASS
    // is on another branch. The empty slot 127 reads as NULL_ID and so fails too.
    const Case cases[] = {
        {NULL_ID, NULL_ID, 0},       {GAME, NULL_ID, 0},          {PAKICKOFFPASS, PLAYERACTION, 1},
        {PAKICKOFFPASS, PAPASS, 1},  {PAKICKOFFPASS, PAONETIME, 1}, {PAKICKOFFPASS, PAKICKOFFPASS, 1},
        {PAKICKOFFPASS, PAAIRPASS, 0}, {PRKEEPERRCV, PRBALLUSER, 1}, {GSCORNER, GSCUTSCENE, 0},
        {GSCORNER, GSSETPIECE, 1},   {LINESMAN, CHARACTER, 1},    {127, GAME, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsA(AiClassRegistry::Get(c.cls), c.id), c.expected) << c.cls << " against " << c.id;
    }
    const AiClassInfo* pass = AiClassRegistry::Get(PAKICKOFFPASS);
    // IsExactly looks at the record's own id alone, so an ancestor that satisfies IsA is refused
    // here.
    EXPECT_TRUE(pass->IsExactly(PAKICKOFFPASS));
    EXPECT_FALSE(pass->IsExactly(PAPASS));
}

// The registered records answer from their ancestors' bits: the same as the
// walk up the parents for every pair of ids, a record outside the table
// (never registered) walks, and a registration is seen at once.
TEST_F(AiClassRegistryTest, AncestorBitsAgreeWithTheWalkAndFollowRegistration)
{
    for (int c = 0; c < AiClassRegistry::kSlots; ++c) {
        const AiClassInfo* cls = AiClassRegistry::Get(c);
        // The ids go one step beyond the table at both ends, where there is no bit to look up and
        // the answer must still be 0.
        for (int id = -1; id <= AiClassRegistry::kSlots; ++id) {
            // The expected answer is built without the bits: id 0 is never a match, the own id
            // always is, and the walk decides the rest.
            const int walked = id == 0 ? 0 : (cls->id == id ? 1 : WalkAncestors(cls, id));
            ASSERT_EQ(IsA(cls, id), walked) << c << " against " << id;
        }
    }
    // It carries the id of PAPASS but is a different object from the registered record. Its answer
    // has to come through its parent PAONETIME, which leads up to PLAYERACTION.
    const AiClassInfo loose{PAPASS, PAONETIME, "LOOSE", nullptr};
    EXPECT_EQ(IsA(&loose, PLAYERACTION), 1);
    EXPECT_EQ(IsA(&loose, PRBALLUSER), 0);

    // A record put in the place of PAKICKOFFPASS under another parent.
    const AiClassInfo* kept = AiClassRegistry::GetSlot(PAKICKOFFPASS);
    ASSERT_NE(kept, nullptr);
    AiClassInfo moved{PAKICKOFFPASS, PRBALLUSER, "PAKICKOFFPASS", nullptr};
    AiClassRegistry::Register(&moved);
    EXPECT_EQ(IsA(AiClassRegistry::Get(PAKICKOFFPASS), PAPASS), 0);
    EXPECT_EQ(IsA(AiClassRegistry::Get(PAKICKOFFPASS), PLAYERROLE), 1);
    // The original goes back because the other tests share the table and the replacement lives
    // only until this test returns. The cast is needed as Register takes a record that is not
    // const. The last check shows that the old ancestry returns with it.
    AiClassRegistry::Register(const_cast<AiClassInfo*>(kept));
    EXPECT_EQ(IsA(AiClassRegistry::Get(PAKICKOFFPASS), PAPASS), 1);
}

TEST_F(AiClassRegistryTest, FactoriesFollowTheTable)
{
    // The classes created by id have a factory, the family bases none; the
    // incidental reactions share theirs; the stumble is made by id too.
    const int withoutFactory[] = {NULL_ID,       GAME,          TEAM,         GROUP,        OFFICIALGROUP,
                                  CHARACTER,     PLAYER,        EXTRA,        OFFICIAL,     REFEREEE,
                                  LINESMAN,      GAMESTATE,     GSCUTSCENE,   GSSETPIECE,   GSPLAYERSWAP,
                                  GSAUTOREPLAY,  TEAMROLE,      TRNORMALPLAY, TRSETPIECE,   PLAYERROLE,
                                  PRDEFAULT,     PRCUTSCENE,    PRBALLUSER,   PRSETPIECETAKER, PLAYERACTION,
                                  PAONETIME,     PAPASS,        PASPECIALPASS, PASETPIECECROSS, PASETPIECEAIRPASS,
                                  PATHROWIN,     PAGOALKICK,    PACORNERKICK, PAKICKOFFPASS, PASETPIECEGROUNDPASS,
                                  PAKEEPERCROSS, PACONTROL,   PATACKLE,     PATACKLED,
                                  EXTRAROLE,     EXTRAACTION,  EAOFFICIALACTION, EABALLCOLLISION};
    std::set<int> none(std::begin(withoutFactory), std::end(withoutFactory));
    int factories = 0;
    for (int id = 0; id < AiClassRegistry::kSlots; ++id) {
        const AiClassInfo* cls = AiClassRegistry::GetSlot(id);
        if (cls == nullptr) {
            continue;
        }
        // The comparison works both ways: a listed class with a factory fails, and so does an
        // unlisted class without one.
        EXPECT_EQ(cls->factory == nullptr, none.count(id) != 0) << cls->tag;
        factories += cls->factory != nullptr ? 1 : 0;
    }
    // Together with the 43 ids listed above this makes 162 records, so a new class changes either
    // this number or the list.
    EXPECT_EQ(factories, 119);
    // The keeper's air pass is a class of its own.
    EXPECT_NE(AiClassRegistry::Get(PAKEEPERAIRPASS)->factory, AiClassRegistry::Get(PAAIRPASS)->factory);
    // The loop needs the ids of the incidental reactions to stay consecutive; a class inserted
    // between them would be expected to share the factory as well.
    for (int id = PAINCPLDIVEPROTEST; id <= PAINCNEARMISS; ++id) {
        EXPECT_EQ(AiClassRegistry::Get(id)->factory, AiClassRegistry::Get(PAINCIDENTAL)->factory) << id;
    }
}

TEST_F(AiClassRegistryTest, NamesAreMatchedExactly)
{
    EXPECT_EQ(AiClassRegistry::FindByName("GSCORNER")->id, GSCORNER);
    // A name that is not found gives the NULL_ID record and not a null pointer, so the id can be
    // read directly. Case matters, and a null name is treated like an unknown one.
    EXPECT_EQ(AiClassRegistry::FindByName("gscorner")->id, NULL_ID);
    EXPECT_EQ(AiClassRegistry::FindByName("REFEREE")->id, NULL_ID);  // the table spells it REFEREEE
    EXPECT_EQ(AiClassRegistry::FindByName(nullptr)->id, NULL_ID);
}

TEST_F(AiClassRegistryTest, CreateYieldsNullWithoutAClassToMake)
{
    // The cases cover an empty slot, a class without a factory, the null class and an id just
    // outside each end of the table. No factory runs, so the null owner is never used.
    EXPECT_EQ(AiClassRegistry::Create(127, nullptr), nullptr);
    EXPECT_EQ(AiClassRegistry::Create(GSCUTSCENE, nullptr), nullptr);
    EXPECT_EQ(AiClassRegistry::Create(NULL_ID, nullptr), nullptr);
    EXPECT_EQ(AiClassRegistry::Create(-1, nullptr), nullptr);
    EXPECT_EQ(AiClassRegistry::Create(AiClassRegistry::kSlots, nullptr), nullptr);
}

TEST(AiIntervalTest, OverlapAndMerge)
{
    struct Case {
        AiInterval a, b;
        int overlap;
        AiInterval merged;
    };
    // Touching ends count as an overlap, so 0 to 1 and 1 to 2 merge into 0 to 2. Without an
    // overlap the merge leaves the first interval as it was: 0 to 2 stays so beside 3 to 4.
    const Case cases[] = {
        {{0, 2}, {1, 3}, 1, {0, 3}},   {{0, 2}, {3, 4}, 0, {0, 2}},  {{1, 2}, {0, 5}, 1, {0, 5}},
        {{0, 5}, {1, 2}, 1, {0, 5}},   {{0, 1}, {1, 2}, 1, {0, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AiIntervalsOverlap(c.a, c.b), c.overlap);
        // The merge writes its result into the first argument, so it works on a copy and leaves
        // the table alone.
        AiInterval a = c.a;
        EXPECT_EQ(AiMergeIntervals(a, c.b), c.overlap);
        EXPECT_EQ(a.lo, c.merged.lo);
        EXPECT_EQ(a.hi, c.merged.hi);
    }
    // Zero counts as positive, for floats and integers alike, so the result is never 0.
    EXPECT_EQ(AiSign(0.0f), 1.0f);
    EXPECT_EQ(AiSign(-0.5f), -1.0f);
    EXPECT_EQ(AiSign(0), 1);
    EXPECT_EQ(AiSign(-3), -1);
}

// The empty Update makes the class concrete, and entries then change only through the calls of a
// test.
class TestHistory : public RefHistory {
public:
    using RefHistory::RefHistory;
    void Update() override {}
};

using RefHistoryTest = aiworld::HeapTest;

TEST_F(RefHistoryTest, AFullHistoryReleasesItsOldestEntry)
{
    const int before = UsedBlocks();
    int deleted = 0;
    aiworld::CountedAction* a[4];
    for (auto*& p : a) {
        p = new aiworld::CountedAction(nullptr, &deleted);
        ASSERT_NE(p, nullptr);
    }
    {
        // The inner block ends the history's life before the final counts, so that its
        // destructor's releases can be checked.
        TestHistory history(3);
        for (auto* p : a) {
            history.PushFront(p);
        }
        EXPECT_EQ(history.GetCount(), 3);
        EXPECT_EQ(history.At(0), a[3]);
        EXPECT_EQ(history.At(1), a[2]);
        EXPECT_EQ(history.At(2), a[1]);
        EXPECT_EQ(deleted, 1);  // the first, released by the fourth push
        // Starts at 1 because the first entry is already deleted and must not be read. A count of
        // 1 shows that the history is the only holder.
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(a[i]->GetRefCount(), 1);
        }
        // A second holder keeps one entry alive past the history.
        a[3]->AddRef();
    }
    // The destructor let go of three entries, but only two were deleted, since the extra reference
    // keeps the newest. With the one pushed out earlier that makes 3.
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(a[3]->GetRefCount(), 1);
    a[3]->Release();
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(UsedBlocks(), before);
}

TEST_F(RefHistoryTest, FindByClassLooksOnlyForActions)
{
    TestHistory history(3);
    // The result is a position, with the entry count meaning not found: 0 when empty, and 2 once
    // two entries are held.
    EXPECT_EQ(history.FindByClass(PAPASS), 0);  // empty: the end position
    history.PushFront(new aiworld::CountedAction(nullptr, nullptr, PAGROUNDPASS));
    history.PushFront(new aiworld::CountedAction(nullptr, nullptr, PASHOT));
    // The shot was pushed last and sits at 0, so the ground pass is at 1 and is found through its
    // ancestor PAPASS. PLAYERACTION fits both, and the newest wins.
    EXPECT_EQ(history.FindByClass(PAPASS), 1);
    EXPECT_EQ(history.FindByClass(PASHOT), 0);
    EXPECT_EQ(history.FindByClass(PLAYERACTION), 0);
    EXPECT_EQ(history.FindByClass(PACROSS), 2);
    EXPECT_EQ(history.FindByClass(PRRECEIVER), 2);  // a role: never found
    history.Clear();
    EXPECT_EQ(history.GetCount(), 0);
    EXPECT_EQ(history.Front(), nullptr);
}

TEST_F(RefHistoryTest, TimeActiveCountsFromTheStart)
{
    // This one lives on the stack, so no holder may take and drop a reference to it: the last
    // release would delete it.
    aiworld::CountedAction action(nullptr);
    EXPECT_EQ(action.GetTimeActive(), -1.0f);
    // Set by hand in place of a start; until then the time is -1. From 12.0 to 14.5 gives 2.5.
    action.startTime = 12.0f;
    SetTime(14.5f);
    EXPECT_FLOAT_EQ(action.GetTimeActive(), 2.5f);
}

}  // namespace
