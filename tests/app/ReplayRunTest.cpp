// A scripted goal in the headless runner with the automatic replays on: the
// ball a replayed frame shows is the one recorded at that moment of play,
// blended between the two recorded frames around it; the match itself
// stands still meanwhile.
#include "app/GameManager.h"
#include "app/MatchLog.h"
#include "app/MatchRun.h"
#include "app/Task.h"
#include "presentation/replay/ReplayBuffer.h"
#include "stadium/ball/BallNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <unistd.h>

namespace {

class ReplayWatch : public MatchRunListener {
public:
    void OnFrame(MatchLog&) override {
        const GameManager* match = GameManager::Current();
        const ReplayBuffer* buffer = ReplayBuffer::ms_pInstance;
        const BallNode* ball = BallNode::Current();
        if (match == nullptr || buffer == nullptr || ball == nullptr) return;
        if (match->GetState() == GAMESTATE_PLAY) {
            // A frame recorded now holds the ball as it is now.
            if (buffer->GetFramesInRing() > 0 && buffer->GetNewestTime() != lastNewest)
                recorded[buffer->GetNewestTime()] = ball->m_Position;
            lastNewest = buffer->GetNewestTime();
            return;
        }
        if (match->GetState() != GAMESTATE_AUTO_REPLAY || buffer->GetFramesInRing() < 3) return;
        const auto next = recorded.find(buffer->GetCursorTime());
        const auto previous = recorded.find(buffer->GetCursorTime() - ReplayBuffer::kFrame);
        if (next == recorded.end() || previous == recorded.end()) {
            ++unknown;
            return;
        }
        const float t = float(ReplayBuffer::kFrame - (buffer->GetCursorTime() - buffer->GetPlayPosition())) /
                        float(ReplayBuffer::kFrame);
        const float x = previous->second.x + (next->second.x - previous->second.x) * t;
        const float z = previous->second.z + (next->second.z - previous->second.z) * t;
        worst = std::fmax(worst, std::fmax(std::fabs(ball->m_Position.x - x), std::fabs(ball->m_Position.z - z)));
        ++shown;
        if (ball->m_Position.x != lastShownX) ++moves;
        lastShownX = ball->m_Position.x;
    }
    std::map<std::int64_t, Vec4> recorded;
    std::int64_t lastNewest = -1;
    int shown = 0, unknown = 0, moves = 0;
    float worst = 0.0f, lastShownX = 0.0f;
};

TEST(ReplayRun, TheReplayedBallIsTheOneRecordedThen) {
    MatchRunOptions options;
    if (const char* disc = std::getenv("GAME_DISC_DIR")) options.disc = disc;
    // The home forward's goal from the kick-off (as tests/fixtures/match/kicks.txt).
    options.kicksFile = ::testing::TempDir() + "replay_run_kicks_" + std::to_string(getpid()) + ".txt";
    std::ofstream(options.kicksFile) << "40 0 9 24 10 13\n130 0 9 0 1 -14\n200 0 9 28.7 3.2 -18.2\n";
    options.frames = 1500;
    options.officials = 1;
    options.replays = 1;
    ReplayWatch watch;
    options.listener = &watch;
    ASSERT_EQ(RunMatch(options), 0);
    EXPECT_GT(watch.shown, 300);  // three passes of the goal
    EXPECT_EQ(watch.unknown, 0);
    EXPECT_GT(watch.moves, 200);  // the picture moves while the engine stands still
    EXPECT_LT(watch.worst, 0.01f);  // centimetres
}

}  // namespace
