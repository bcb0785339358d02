#include "foundation/Clock.h"
#include "foundation/IntrusiveList.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Ticks with FramesPerSecond at 50 for the first tick of the run, then with
// `laterFps` (the step must not follow it).
Clock TickClock(int ticks, int laterFps = 50) {
    int saved = FramesPerSecond;
    FramesPerSecond = 50;
    Clock clock;
    for (int i = 0; i < ticks; ++i) {
        clock.Tick();
        FramesPerSecond = laterFps;
    }
    FramesPerSecond = saved;
    return clock;
}

TEST(Clock, TimeGrowsByTheTruncatedStep) {
    Clock c50 = TickClock(50);
    EXPECT_EQ(c50.GetFrameCount(), 50u);
    EXPECT_EQ(c50.GetTime(), 65500u);  // 50 x 1310, not 65536

    Clock c100 = TickClock(100);
    EXPECT_EQ(c100.GetFrameCount(), 100u);
    EXPECT_EQ(c100.GetTime(), 131000u);
}

TEST(Clock, StepIsTakenOnceForTheRun) {
    // A later change of the frame rate leaves the step at 1310.
    Clock c = TickClock(50, 25);
    EXPECT_EQ(c.GetTime(), 65500u);
}

TEST(Clock, FrameCountWrapsWithoutTouchingTime) {
    Clock c = TickClock(1);
    c.m_FrameCount = 0xFFFFFFFFu;
    c.Tick();
    EXPECT_EQ(c.GetFrameCount(), 0u);
    EXPECT_EQ(c.GetTime(), 2u * 1310u);
}

struct Node {
    int value;
    Node* next;
};

struct UnlinkCase {
    const char* name;
    int removeIndex;
    std::vector<int> remaining;
};

void PrintTo(const UnlinkCase& c, std::ostream* os) { *os << c.name; }

class IntrusiveListUnlinkTest : public ::testing::TestWithParam<UnlinkCase> {};

TEST_P(IntrusiveListUnlinkTest, RelinksAroundTheNode) {
    const UnlinkCase& c = GetParam();
    Node nodes[3] = {{0, nullptr}, {1, nullptr}, {2, nullptr}};
    nodes[0].next = &nodes[1];
    nodes[1].next = &nodes[2];

    IntrusiveList list;
    list.m_pHead = &nodes[0];
    list.m_LinkOffset = static_cast<std::int16_t>(offsetof(Node, next));
    list.m_Count = 3;

    Node* node = &nodes[c.removeIndex];
    // The predecessor given for the head is ignored: pass a node that must
    // not be touched.
    Node* previous = c.removeIndex == 0 ? &nodes[2] : &nodes[c.removeIndex - 1];
    void* next = IntrusiveListUnlink(&list, node, previous);

    EXPECT_EQ(next, node->next);
    EXPECT_EQ(list.m_Count, 2u);
    std::vector<int> seen;
    for (Node* n = static_cast<Node*>(list.m_pHead); n; n = n->next) seen.push_back(n->value);
    EXPECT_EQ(seen, c.remaining);
    EXPECT_EQ(nodes[2].next, nullptr);  // the tail's link is untouched unless it is the predecessor
}

INSTANTIATE_TEST_SUITE_P(Positions, IntrusiveListUnlinkTest,
                         ::testing::Values(UnlinkCase{"Head", 0, {1, 2}},
                                           UnlinkCase{"Middle", 1, {0, 2}},
                                           UnlinkCase{"End", 2, {0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
