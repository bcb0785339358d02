// The match played the other way round: without officials and with the
// formation noise off, the mirrored run is the point reflection of the
// normal one, (x, z) -> (-x, -z): the set-up of each kind of restart, and
// the play from the kick-off, with the same events in the log.
#include "app/MatchLog.h"
#include "app/MatchRun.h"
#include "match/AiBehaviourBases.h"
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
#include <unistd.h>

namespace {

constexpr float kTolerance = 0.01f;  // metres

struct Frame {
    long frame = 0;
    int state = 0;
    std::vector<float> xz;  // the ball's x and z, then each player's
};

Frame TakeFrame(const AiGame& game, long frame)
{
    Frame f;
    f.frame = frame;
    f.state = game.GetGameStateId();
    const Vec4 ball = game.GetBallPosition();
    f.xz = {ball.x, ball.z};
    for (const AiTeam* team : game.teams) {
        if (team == nullptr) continue;
        for (int i = 0; i < team->players.size(); ++i) {
            f.xz.push_back(team->players[i]->position.x);
            f.xz.push_back(team->players[i]->position.z);
        }
    }
    return f;
}

// Every frame from the first that Starts() accepts to the one Ends()
// accepts (kept) or the frame limit.
class Recorder : public MatchRunListener {
public:
    explicit Recorder(long limit) : m_Limit(limit) {}

    void OnFrame(MatchLog& log) override
    {
        const AiGame* game = gAiGame;
        if (game == nullptr || m_Done) return;
        if (!m_Started && !(m_Started = Starts(*game))) return;
        if (long(frames.size()) >= m_Limit || Stops(*game)) {
            m_Done = true;
            return;
        }
        frames.push_back(TakeFrame(*game, log.m_Frame));
        m_Done = Ends(*game);
        reachedEnd = reachedEnd || m_Done;
    }

    std::vector<Frame> frames;
    bool reachedEnd = false;

protected:
    virtual bool Starts(const AiGame& game) = 0;
    // Before the frame is kept: play has stopped.
    virtual bool Stops(const AiGame& game) { (void)game; return false; }
    // After it is kept: the last frame wanted.
    virtual bool Ends(const AiGame& game) { (void)game; return false; }

private:
    long m_Limit;
    bool m_Started = false;
    bool m_Done = false;
};

// From the kick-off until play first stops, or until it has run for the
// given number of frames.
class OpenPlay : public Recorder {
public:
    OpenPlay(long limit, long playFrames) : Recorder(limit), m_PlayFrames(playFrames) {}

protected:
    bool Starts(const AiGame& game) override { return game.GetGameStateId() == AiClassId::GSKICKOFF; }
    bool Stops(const AiGame& game) override
    {
        const bool inPlay = game.GetGameStateId() == AiClassId::GSNORMALPLAY;
        m_Played += inPlay ? 1 : 0;
        m_InPlay = m_InPlay || inPlay;
        stopped = stopped || (m_InPlay && !inPlay);
        return stopped || m_Played > m_PlayFrames;
    }

public:
    bool stopped = false;

private:
    long m_PlayFrames;
    long m_Played = 0;
    bool m_InPlay = false;
};

// From the start until each side's restart role has left its setting up
// (phase 0 onwards).
class RestartSetUp : public Recorder {
public:
    using Recorder::Recorder;

protected:
    bool Starts(const AiGame&) override { return true; }
    bool Ends(const AiGame& game) override
    {
        for (const AiTeam* team : game.teams) {
            const AiTeamRole* role = team != nullptr ? team->GetNewestTeamRole() : nullptr;
            if (role == nullptr || role->GetRestartPhase() < 0) return false;
        }
        return true;
    }
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log's lines up to the frame without their positions ("12.5,-3.0"),
// which differ in sign: the frame, the words and the players remain.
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
            if (word.find(',') != std::string::npos && word.find_first_of("0123456789") != std::string::npos) continue;
            kept += word + ' ';
        }
        lines.push_back(kept);
    }
    return lines;
}

MatchRunOptions Options(std::uint32_t seed, int mirror)
{
    MatchRunOptions options;
    const char* disc = std::getenv("GAME_DISC_DIR");
    if (disc != nullptr) options.disc = disc;
    options.seed = seed;
    options.officials = 0;
    options.formationNoise = 0;
    options.mirror = mirror;
    options.logFile = ::testing::TempDir() + "matchrun_mirror_" + std::to_string(getpid()) + "_" + std::to_string(mirror) + ".log";
    return options;
}

// Frame by frame, the mirrored run stands where the normal one stands
// turned round the centre spot; the first frame that does not is reported.
void ExpectReflected(const std::vector<Frame>& normal, const std::vector<Frame>& mirrored)
{
    ASSERT_FALSE(normal.empty());
    for (std::size_t f = 0; f < std::min(normal.size(), mirrored.size()); ++f) {
        const Frame& a = normal[f];
        const Frame& b = mirrored[f];
        ASSERT_EQ(a.frame, b.frame);
        ASSERT_EQ(a.state, b.state) << "frame " << a.frame;
        ASSERT_EQ(a.xz.size(), b.xz.size());
        for (std::size_t i = 0; i < a.xz.size(); ++i) {
            ASSERT_NEAR(a.xz[i], -b.xz[i], kTolerance)
                << "frame " << a.frame << (i < 2 ? " ball" : " player " + std::to_string((i - 2) / 2))
                << (i % 2 == 0 ? " x" : " z");
        }
    }
    EXPECT_EQ(mirrored.size(), normal.size());
}

TEST(MatchMirror, EachRestartIsSetUpAsThePointReflection)
{
    struct Case {
        const char* start;
        float x, z;  // the spot: x from the kick-off team's end, z's sign the side
    };
    const Case cases[] = {
        {"KickOff", 0.0f, 0.0f},    {"Corner", 0.0f, 10.0f},      {"Corner", 0.0f, -10.0f},
        {"ThrowIn", 12.0f, 34.0f},  {"ThrowIn", -30.0f, -34.0f},  {"GoalKick", 0.0f, 5.0f},
        {"FreeKick", 25.0f, -8.0f}, {"FreeKick", -10.0f, 20.0f},  {"Penalty", 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " at " + std::to_string(c.x) + "," + std::to_string(c.z));
        std::vector<Frame> runs[2];
        for (int mirror = 0; mirror < 2; ++mirror) {
            MatchRunOptions options = Options(7, mirror);
            options.startState = c.start;
            options.hasSpot = true;
            options.spotX = c.x;
            options.spotZ = c.z;
            options.frames = 1200;
            RestartSetUp recorder(1200);
            options.listener = &recorder;
            EXPECT_EQ(RunMatch(options), 0);
            ASSERT_TRUE(recorder.reachedEnd) << "the restart is never set";
            runs[mirror] = recorder.frames;
        }
        ExpectReflected(runs[0], runs[1]);
    }
}

// The kick-off and open play after it. Angles measured from the pitch's x
// axis differ by half a turn between the two runs and round differently in
// their last bits; where such a difference decides between two motions or a
// touch of the ball, the runs part. In these seeds play stops before that
// happens, so the reflection holds to the first stoppage; in the others it
// holds through the first two seconds of play (they part between two and
// five seconds).
TEST(MatchMirror, OpenPlayFromTheKickOffIsThePointReflection)
{
    struct Case {
        std::uint32_t seed;
        bool toTheStoppage;
    };
    const Case cases[] = {
        {1, false}, {2, true},  {3, false}, {4, false}, {5, false},
        {6, false}, {7, false}, {8, false}, {9, false}, {10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        std::vector<Frame> runs[2];
        std::string logs[2];
        bool stopped = false;
        for (int mirror = 0; mirror < 2; ++mirror) {
            MatchRunOptions options = Options(c.seed, mirror);
            options.frames = 2400;
            OpenPlay recorder(30 * 60, c.toTheStoppage ? 30 * 60 : 2 * 60);
            options.listener = &recorder;
            EXPECT_EQ(RunMatch(options), 0);
            runs[mirror] = recorder.frames;
            logs[mirror] = ReadAll(options.logFile);
            stopped = recorder.stopped;
        }
        if (c.toTheStoppage) {
            EXPECT_TRUE(stopped) << "play did not stop within 30 s";
        }
        ExpectReflected(runs[0], runs[1]);
        ASSERT_FALSE(runs[0].empty());
        const long last = runs[0].back().frame;
        EXPECT_EQ(Events(logs[1], last), Events(logs[0], last));
    }
}

}  // namespace
