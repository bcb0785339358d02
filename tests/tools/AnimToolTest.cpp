// The animation tool on the demo disc: every motion kind's request finds a
// clip, and a steered run arrives at its point, blending walk, jog (or
// sprint) and walk again before it stands.
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::RunTool;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct RunLine {
    float t = 0, speed = 0, w = 0;
    std::string clip;
};

std::vector<RunLine> RunLines(const std::string& output)
{
    std::vector<RunLine> out;
    for (const std::string& line : Lines(output)) {
        RunLine r;
        char clip[64] = {};
        float x = 0, z = 0;
        if (std::sscanf(line.c_str(), "t=%f x=%f z=%f speed=%f clip=%63s w=%f", &r.t, &x, &z, &r.speed, clip,
                        &r.w) >= 5) {
            r.clip = clip;
            out.push_back(r);
        }
    }
    return out;
}

}  // namespace

TEST(AnimTool, EveryMotionKindsRequestFindsAClipAndOnlyKind14HasNone)
{
    const auto result = RunTool("animtool", {"--disc", testsupport::DiscDir(), "request"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::set<int> kinds;
    for (const std::string& line : Lines(result.output)) {
        int kind = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "kind %d", &kind), 1) << line;
        kinds.insert(kind);
        if (kind == 14) {
            EXPECT_TRUE(EndsWith(line, "-> none")) << line;
        } else if (line.find("-> no query") == std::string::npos) {
            EXPECT_TRUE(EndsWith(line, " normal") || EndsWith(line, " mirrored")) << line;
        }
    }
    EXPECT_EQ(kinds.size(), 28u) << result.output;
    EXPECT_NE(result.output.find("kind 1 variant 2 -> 31 ACTION_PASS_GROUND "), std::string::npos);
}

TEST(AnimTool, ARunArrivesWithinATenthOfAMetreThroughTheSpeedTableAndStands)
{
    struct Case {
        const char* distance;
        bool sprint;
    };
    for (const Case c : {Case{"20", false}, Case{"30", true}}) {
        std::vector<std::string> args{"--disc", testsupport::DiscDir(), "run", c.distance};
        if (c.sprint) args.push_back("--sprint");
        const auto result = RunTool("animtool", args);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        float t = 0, error = 1;
        const std::vector<std::string> lines = Lines(result.output);
        ASSERT_GE(lines.size(), 3u);
        ASSERT_EQ(std::sscanf(lines.back().c_str(), "arrived t=%f error=%f", &t, &error), 2) << result.output;
        EXPECT_LT(error, 0.1f) << result.output;
        const std::vector<RunLine> run = RunLines(result.output);
        ASSERT_GE(run.size(), 4u) << result.output;
        EXPECT_EQ(run.front().clip, "walk/jog") << result.output;
        // A jog runs on the jog element alone; a sprint passes the jog and
        // the run and ends up on the sprint. The blend runs at the speed.
        bool fast = false, blended = false;
        for (const RunLine& r : run) {
            fast = fast || (c.sprint ? r.clip == "run/sprint_fast" && r.w > 0.9f : r.clip == "jog/run" && r.w < 0.05f);
            blended = blended || (r.w > 0.2f && r.w < 0.8f);
        }
        EXPECT_TRUE(fast) << result.output;
        EXPECT_TRUE(blended) << result.output;
        // Slowing down ends on the walk, then the stand.
        EXPECT_EQ(run[run.size() - 2].clip, "walk/jog") << result.output;
        EXPECT_LT(run[run.size() - 2].w, 0.2f) << result.output;
        EXPECT_NE(run.back().clip.find("stand"), std::string::npos) << result.output;
    }
}
