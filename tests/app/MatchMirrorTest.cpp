// The match played the other way round: without officials and with the
// formation noise off, the mirrored run is the point reflection of the
// normal one, (x, z) -> (-x, -z), from the kick-off until the first
// stoppage, with the same events in the log.
#include "app/MatchLog.h"
#include "app/MatchRun.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float kTolerance = 0.01f;  // metres
constexpr long kMaxFrames = 30 * 60;

// Where the ball and every player stand, frame by frame, from the kick-off
// until play first stops (or 30 seconds of it).
class Recorder : public MatchRunListener {
public:
    struct Frame {
        long frame = 0;
        int state = 0;
        std::vector<float> xz;  // the ball's x and z, then each player's
    };

    void OnFrame(MatchLog& log) override
    {
        const AiGame* game = gAiGame;
        if (game == nullptr || m_Done) return;
        const int state = game->GetGameStateId();
        if (state == AiClassId::GSKICKOFF) m_Started = true;
        if (!m_Started) return;
        if (state == AiClassId::GSNORMALPLAY) m_InPlay = true;
        if ((m_InPlay && state != AiClassId::GSNORMALPLAY) || long(frames.size()) >= kMaxFrames) {
            m_Done = true;
            return;
        }
        Frame f;
        f.frame = log.m_Frame;
        f.state = state;
        const Vec4 ball = game->GetBallPosition();
        f.xz = {ball.x, ball.z};
        for (const AiTeam* team : game->teams) {
            if (team == nullptr) continue;
            for (int i = 0; i < team->players.size(); ++i) {
                f.xz.push_back(team->players[i]->position.x);
                f.xz.push_back(team->players[i]->position.z);
            }
        }
        frames.push_back(f);
        if (const char* w = std::getenv("MIRROR_WATCH")) {  // DEBUG
            int t = 0, n = 0; long from = 0, to = 0;
            std::sscanf(w, "%d,%d,%ld,%ld", &t, &n, &from, &to);
            const AiPlayer* p = game->teams[t]->players[n];
            if (log.m_Frame >= from && log.m_Frame <= to)
                std::printf("W %ld pos %.4f %.4f tgt %.4f %.4f face %.4f %.4f vel %.4f %.4f role %d kind %d ball %.4f %.4f\n", log.m_Frame,
                    p->position.x, p->position.z, p->target.x, p->target.z, p->facing.x, p->facing.z, p->velocity.x, p->velocity.z,
                    p->GetRoleId(), 0, ball.x, ball.z);
        }
    }

    std::vector<Frame> frames;

private:
    bool m_Started = false;
    bool m_InPlay = false;
    bool m_Done = false;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log's lines without their positions: the frame, the words and the
// players, which the two directions share.
std::vector<std::string> Events(const std::string& log, long lastFrame)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        long frame = 0;
        if (std::sscanf(line.c_str(), "%ld", &frame) != 1 || frame > lastFrame) continue;
        std::istringstream words(line);
        std::string word, kept;
        while (words >> word) {
            // Positions ("12.5,-3.0") differ in sign.
            if (word.find(',') != std::string::npos && word.find_first_of("0123456789") != std::string::npos) continue;
            kept += word + ' ';
        }
        lines.push_back(kept);
    }
    return lines;
}

struct Played {
    std::vector<Recorder::Frame> frames;
    std::string log;
};

Played Play(std::uint32_t seed, int mirror)
{
    MatchRunOptions options;
    const char* disc = std::getenv("GAME_DISC_DIR");
    if (disc != nullptr) options.disc = disc;
    options.seed = seed;
    options.officials = 0;
    options.formationNoise = 0;
    options.mirror = mirror;
    options.frames = 2400;
    options.logFile = ::testing::TempDir() + "matchrun_mirror_" + std::to_string(seed) + "_" + std::to_string(mirror) + ".log";
    Recorder recorder;
    options.listener = &recorder;
    EXPECT_EQ(RunMatch(options), 0);
    return Played{recorder.frames, ReadAll(options.logFile)};
}

TEST(MatchMirror, TheMirroredRunIsThePointReflectionUntilTheFirstStoppage)
{
    for (std::uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Played normal = Play(seed, 0);
        const Played mirrored = Play(seed, 1);
        ASSERT_GT(normal.frames.size(), 60u);
        for (std::size_t f = 0; f < std::min(normal.frames.size(), mirrored.frames.size()); ++f) {
            const Recorder::Frame& a = normal.frames[f];
            const Recorder::Frame& b = mirrored.frames[f];
            ASSERT_EQ(a.frame, b.frame);
            ASSERT_EQ(a.state, b.state) << "frame " << a.frame;
            ASSERT_EQ(a.xz.size(), b.xz.size());
            for (std::size_t i = 0; i < a.xz.size(); ++i) {
                // Index 0-1 the ball, then player (i - 2) / 2 of both teams.
                ASSERT_NEAR(a.xz[i], -b.xz[i], kTolerance)
                    << "frame " << a.frame << (i < 2 ? " ball" : " player ") << (i < 2 ? 0 : (i - 2) / 2)
                    << (i % 2 == 0 ? " x" : " z");
            }
        }
        ASSERT_EQ(mirrored.frames.size(), normal.frames.size());
        const long last = normal.frames.back().frame;
        EXPECT_EQ(Events(mirrored.log, last), Events(normal.log, last));
    }
}

}  // namespace
