// Match events on the pads of the human players: which pattern each event
// plays, on whose pad.
#include "app/GameEventVibrationHandlers.h"
#include "foundation/Controller.h"
#include "foundation/ControllerVibration.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "foundation/EventManager.h"
#include "match/MatchEventRecords.h"
#include "match/VibrationEventRecords.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

PlayEventRecord Kick(int code, short player, int side, float speed) {
    const Vec4 at{0.0f, 0.0f, 0.0f, 1.0f};
    return PlayEventRecord(code, 10, 0, at, at, player, side, -1, speed);
}

// Player n of team t plays on pad n + 4t for n below 4; everyone else is a
// computer player.
int TestPads(short playerId, int team) { return playerId < 4 ? playerId + 4 * team : -1; }

class Vibration : public ::testing::Test {
protected:
    void SetUp() override {
        gMatchData = MatchData();
        RegisterGameEventVibration();
        RegisterGameEventVibration();  // a second call adds nothing
        GameEventVibration::SetPadLookup(TestPads);
        for (int pad = 0; pad < 8; ++pad) SetPadVibrationEnabled(pad, true);
        Clear();
    }
    void TearDown() override {
        GameEventVibration::SetPadLookup(nullptr);
        StopAllVibration();
        for (int pad = 0; pad < 8; ++pad) SetPadVibrationEnabled(pad, false);
    }
    static void Clear() {
        for (VibrationPlayer& p : gController.m_Vibration) p.m_pPattern[0] = p.m_pPattern[1] = nullptr;
    }
    // The pattern index each pad was last given (-1 none).
    static std::vector<int> Played() {
        std::vector<int> out;
        for (const VibrationPlayer& p : gController.m_Vibration) {
            int index = -1;
            for (int i = 0; i <= 32 && p.m_pPattern[0]; ++i)
                if (p.m_pPattern[0] == GameEventVibration::GetPattern(i) + 1) index = i;
            out.push_back(index);
        }
        return out;
    }
    static std::vector<int> Only(int pad, int pattern, int pad2 = -1, int pattern2 = -1) {
        std::vector<int> v(8, -1);
        if (pad >= 0) v[std::size_t(pad)] = pattern;
        if (pad2 >= 0) v[std::size_t(pad2)] = pattern2;
        return v;
    }
};

}  // namespace

TEST_F(Vibration, KicksByKindAndStrength) {
    struct Case {
        int kind;
        float strength;
        int pattern;  // -1: nothing
    } cases[] = {{0, 14.9f, 5}, {0, 15.0f, 6}, {20, 27.0f, 7}, {1, 10.0f, 2}, {26, 26.9f, 3}, {6, 40.0f, 4},
                 {8, 1.0f, 8},  {11, 1.0f, 9}, {12, 1.0f, 11},  {13, 1.0f, 12},  {24, 1.0f, 10},  {3, 20.0f, -1},
                 {14, 20.0f, -1}, {27, 20.0f, -1}, {-1, 20.0f, -1}};
    for (const Case& c : cases) {
        Clear();
        const PlayEventRecord e = Kick(c.kind, 2, 1, c.strength);
        gEventManager.m_KickEvents.Send(&e);
        EXPECT_EQ(Played(), Only(c.pattern >= 0 ? 6 : -1, c.pattern)) << "kind " << c.kind << " strength " << c.strength;
    }
    Clear();
    const PlayEventRecord computer = Kick(0, 9, 0, 30.0f);  // a computer player's kick
    gEventManager.m_KickEvents.Send(&computer);
    EXPECT_EQ(Played(), Only(-1, -1));
}

// The first player's pattern on his pad, the next on the other team's
// second player; nothing at all when the first has no human pad.
TEST_F(Vibration, TacklesReachBothPlayers) {
    struct Case {
        int kind, grade;
        short first, second;
        std::vector<int> played;
    } cases[] = {
        {1, 4, 1, 2, Only(1, 27, 6, 28)},  {0, 1, 1, 2, Only(1, 19, 6, 20)}, {2, 3, 0, 3, Only(0, 13, 7, 14)},
        {2, 1, 0, 3, Only(0, 17, 7, 18)},  {1, 4, 9, 2, Only(-1, -1)},       {1, 4, 1, 9, Only(1, 27)},
        {3, 1, 1, 2, Only(-1, -1)},        {0, 5, 1, 2, Only(-1, -1)},
    };
    for (const Case& c : cases) {
        Clear();
        TackleEvent e{c.kind, c.first, 0, c.grade, c.second};
        gEventManager.m_TackleEvents.Send(&e);
        EXPECT_EQ(Played(), c.played) << "kind " << c.kind << " grade " << c.grade << " first " << c.first;
    }
}

// The control's outcome decides, never its kind: outcomes 0-3 are felt on
// the controlling player's pad, the follow-up and slow touches (4, 5) not.
TEST_F(Vibration, BallControlByOutcome) {
    struct Case {
        int outcome, kind;
        bool felt;
    } cases[] = {{0, 0, true}, {3, 1, true}, {2, 3, true}, {4, 0, false}, {5, 1, false}, {4, 3, false}, {-1, 1, false}};
    for (const Case& c : cases) {
        Clear();
        const BallControlEventRecord control(c.outcome, c.kind, 1, 0, 0);
        gEventManager.m_BallControlEvents.Send(&control);
        EXPECT_EQ(Played(), c.felt ? Only(1, 1) : Only(-1, -1)) << "outcome " << c.outcome << " kind " << c.kind;
    }
}

TEST_F(Vibration, InjuryStateAndStop) {
    PlayerInjuredEvent healthy{2, 1, 0};
    gEventManager.m_InjuryEvents.Send(&healthy);
    EXPECT_EQ(Played(), Only(-1, -1));
    PlayerInjuredEvent injured{2, 1, 1};
    gEventManager.m_InjuryEvents.Send(&injured);
    EXPECT_EQ(Played(), Only(6, 29));
    Clear();
    for (int state : {4, 5, 3}) {
        PlayerStateEvent e{short(state - 3), 0, state};
        gEventManager.m_PlayerStateEvents.Send(&e);
    }
    EXPECT_EQ(Played(), Only(1, 30, 2, 31));
    std::int32_t stop = 0;
    gEventManager.m_StopEvents.Send(&stop);
    for (const VibrationPlayer& p : gController.m_Vibration) EXPECT_EQ(p.m_Output[1], 0);
}

// Kind 1 shakes the other side's pads, kinds 2, 8 and 9 the event's own;
// pads without a team never; a disabled pad stays still.
TEST_F(Vibration, SideEventsShakeASidesPads) {
    const std::int32_t teams[8] = {0, 2, 1, 0, 2, 2, 1, 0};
    for (int pad = 0; pad < 8; ++pad) gMatchData.SetPadTeam(pad, teams[pad]);
    SetPadVibrationEnabled(7, false);
    auto pads = [](std::initializer_list<int> list) {
        std::vector<int> v(8, -1);
        for (int p : list) v[std::size_t(p)] = 32;
        return v;
    };
    struct Case {
        int kind, team;
        std::vector<int> played;
    } cases[] = {{1, 0, pads({1, 4, 5})}, {1, 1, pads({0, 3})}, {2, 0, pads({0, 3})},
                 {9, 1, pads({1, 4, 5})}, {3, 0, pads({})},     {8, 2, pads({})}};
    for (const Case& c : cases) {
        Clear();
        SideEvent e{c.kind, c.team};
        gEventManager.m_SideEvents.Send(&e);
        EXPECT_EQ(Played(), c.played) << "kind " << c.kind << " team " << c.team;
    }
    // Patterns as the table gives them: the side pattern runs 64 frames on each motor.
    const std::uint8_t* side = GameEventVibration::GetPattern(32);
    EXPECT_EQ(side[0], 64);
    EXPECT_EQ(side[1 + 64], 64);
    EXPECT_EQ(side[1 + 64 + 64], 51);
    EXPECT_EQ(GameEventVibration::GetPattern(33), nullptr);
}
