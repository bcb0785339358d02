#include "anim/AnimManager.h"
#include "anim/CharacterMotionTable.h"
#include "anim/MotionRunner.h"
#include "anim/ServerSidePlan.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {

using Plan = MotionUnit::CServerSidePlan;

std::vector<CharacterContactReport> g_reports;
void Record(const CharacterContactReport& r) { g_reports.push_back(r); }

// Every character of the table spread 10 m apart and at rest, so only the
// pair a test places can meet.
class ContactTableTest : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        g_reports.clear();
        for (int i = 0; i < CharacterMotionTable::GetCount(); ++i) {
            AiCharacter* c = CharacterMotionTable::GetCharacter(i);
            c->position = Vec4{-40.0f + 10.0f * static_cast<float>(i % 5), 0.0f,
                               -30.0f + 10.0f * static_cast<float>(i / 5), 1.0f};
            c->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
            c->status &= ~AiCharacter::MotionLocked;
        }
        a = game->teams[0]->players[0];
        b = game->teams[1]->players[0];
        SetMatchTime(1234.5f);  // a fresh stamp for the speeds the test gives
    }
    // Puts the character at x along the line, moving at vx, with a plan
    // answering that speed.
    void Put(AiCharacter* c, float x, float vx)
    {
        c->position = Vec4{x, 0.0f, 31.0f, 1.0f};
        c->velocity = Vec4{vx, 0.0f, 0.0f, 0.0f};
        Plan* plan = Plan::Create();
        ASSERT_NE(plan, nullptr);
        plan->owner = c;
        // A running motion at that velocity (the plan's speed is its record's).
        auto* run = new MotionRunner;
        run->record.velocity = PolarVec2::FromGround(c->velocity);
        run->record.velocity.Complete();
        plan->runner = run;
        c->SetMotionPlan(plan);
    }
    bool Candidate(AiCharacter* from, AiCharacter* to) const
    {
        const int i = CharacterMotionTable::FindSlot(from), j = CharacterMotionTable::FindSlot(to);
        return (CharacterMotionTable::GetCandidates(i) >> j & 1u) != 0;
    }

    AiPlayer* a = nullptr;
    AiPlayer* b = nullptr;
};

TEST_F(ContactTableTest, RunningAtEachOtherBothAreCandidatesAndAMarkedPlayerIsReportedOnce)
{
    ASSERT_GE(CharacterMotionTable::GetCount(), 22);
    Put(a, 0.0f, 3.0f);
    Put(b, 2.0f, -3.0f);
    CharacterMotionTable::CheckContacts(&Record);
    EXPECT_TRUE(Candidate(a, b));
    EXPECT_TRUE(Candidate(b, a));
    EXPECT_TRUE(g_reports.empty());  // neither is marked for contact

    struct {
        std::uint32_t flagA, markA, flagB, markB;
        bool reported;
    } cases[] = {{1, 1, 0, 0, true}, {0, 0, 1, 1, true}, {1, 0, 0, 1, false}, {0, 1, 1, 0, false}};
    for (const auto& c : cases) {
        g_reports.clear();
        a->contactFlags = c.flagA;
        a->playerMark = c.markA;
        b->contactFlags = c.flagB;
        b->playerMark = c.markB;
        CharacterMotionTable::CheckContacts(&Record);
        ASSERT_EQ(g_reports.size(), c.reported ? 1u : 0u) << c.flagA << c.markA << c.flagB << c.markB;
        if (c.reported) {
            EXPECT_EQ(g_reports[0].kind, 1);
            EXPECT_EQ(g_reports[0].type, 0);
        }
    }
    // Moving apart they are no candidates.
    Put(a, 0.0f, -3.0f);
    Put(b, 2.0f, 3.0f);
    CharacterMotionTable::CheckContacts(&Record);
    EXPECT_FALSE(Candidate(a, b));
    EXPECT_FALSE(Candidate(b, a));
}

TEST_F(ContactTableTest, CloseAtRestIsACandidateAndLockedCharactersTakeNoPart)
{
    Put(a, 0.0f, 0.0f);
    Put(b, 0.3f, 0.0f);
    CharacterMotionTable::CheckContacts(&Record);
    AiCharacter* lower = CharacterMotionTable::FindSlot(a) < CharacterMotionTable::FindSlot(b) ? a : b;
    AiCharacter* upper = lower == a ? b : a;
    EXPECT_TRUE(Candidate(lower, upper));
    b->status |= AiCharacter::MotionLocked;
    CharacterMotionTable::CheckContacts(&Record);
    EXPECT_FALSE(Candidate(lower, upper));
    EXPECT_EQ(CharacterMotionTable::TestPair(a, b), -1);
}

// A check starts from the order along x the last one left: whatever that
// was (the placing reversed, a character removed since), a placing gives the
// candidates it gives when checked again at once.
TEST_F(ContactTableTest, CandidatesDoNotDependOnTheLastCheck)
{
    // Everybody on one line 1.5 m apart, running the same way: many pairs
    // within reach, some of them closing.
    const auto place = [](bool reversed) {
        const int n = CharacterMotionTable::GetCount();
        for (int i = 0; i < n; ++i) {
            AiCharacter* c = CharacterMotionTable::GetCharacter(i);
            const float x = 1.5f * static_cast<float>(reversed ? n - 1 - i : i);
            c->position = Vec4{x, 0.0f, 0.4f * static_cast<float>(i % 3), 1.0f};
            c->velocity = Vec4{reversed ? 2.0f : -2.0f, 0.0f, 0.5f * static_cast<float>(i % 2), 0.0f};
        }
    };
    const auto candidates = [] {
        std::vector<unsigned> all;
        for (int i = 0; i < CharacterMotionTable::GetCount(); ++i) {
            all.push_back(CharacterMotionTable::GetCandidates(i));
        }
        return all;
    };
    AiCharacter* removed = CharacterMotionTable::GetCharacter(3);
    for (const bool remove : {false, true}) {
        place(true);
        CharacterMotionTable::CheckContacts(nullptr);
        if (remove) {
            CharacterMotionTable::RemoveCharacter(removed);
        }
        place(false);
        CharacterMotionTable::CheckContacts(nullptr);
        const std::vector<unsigned> first = candidates();
        CharacterMotionTable::CheckContacts(nullptr);
        EXPECT_EQ(candidates(), first) << "removed " << remove;
        int pairs = 0;
        for (unsigned bits : first) {
            pairs += std::popcount(bits);
        }
        EXPECT_GT(pairs, CharacterMotionTable::GetCount());
    }
    CharacterMotionTable::AddCharacter(removed);
}

TEST_F(ContactTableTest, RemovalKeepsTheOrderAndRenumbers)
{
    const int n = CharacterMotionTable::GetCount();
    std::vector<AiCharacter*> before;
    for (int i = 0; i < n; ++i) {
        before.push_back(CharacterMotionTable::GetCharacter(i));
    }
    CharacterMotionTable::RemoveCharacter(before[3]);
    ASSERT_EQ(CharacterMotionTable::GetCount(), n - 1);
    for (int i = 0; i < n - 1; ++i) {
        EXPECT_EQ(CharacterMotionTable::GetCharacter(i), before[i < 3 ? i : i + 1]);
    }
    EXPECT_EQ(CharacterMotionTable::FindSlot(before[3]), -1);
    CharacterMotionTable::AddCharacter(before[3]);
}

}  // namespace
