// balltool: launches the match engine's ball and prints what it does: the
// simulated samples and bounce table, then the frames it plays with the
// contacts it meets (goal frames, the stadium's collision volume) and the
// ball's game events.
#include "foundation/StorableHandlerMaker.h"
#include "match/MatchEventRecords.h"
#include "match/BallLaunch.h"
#include "match/BallTrajectory.h"
#include "match/CollisionVolume.h"
#include "foundation/EventManager.h"
#include "foundation/HandlerList.h"
#include "match/Pitch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Goes to stdout with exit code 0 for --help, and to stderr with exit code 2 for a missing or
// unknown scenario or an option without its value. The scenario names are matched one by one in
// main, so a new scenario has to be added in both places.
const char kUsage[] =
    "usage: balltool [options] SCENARIO\n"
    "\n"
    "Scenarios (positions in metres, x along the pitch, y up, z across):\n"
    "  roll       a ball kicked along the ground at 8 m/s, rolling to rest\n"
    "  bounce     a ball dropped from 3 m, its bounces settling\n"
    "  post       a shot against the right post of the goal at +x\n"
    "  crossbar   a shot against the crossbar of the goal at +x\n"
    "  wall       a clearance over the touch line into the stand wall\n"
    "             (needs a collision volume)\n"
    "  launch X Y Z VX VY VZ [WX WY WZ]\n"
    "             a ball at (X, Y, Z) with velocity V and spin W\n"
    "\n"
    "options:\n"
    "  --volume FILE  register this collision volume (default: the demo\n"
    "                 stadiums', data/ball/resources/stadiums/europe1_d_c/\n"
    "                 collisions.bin in the build tree, when it is there)\n"
    "  --frames N     frames to play (default: until the ball rests, at most 1000)\n"
    "  --samples      print every simulated sample (default: every 10th and the bounces)\n"
    "  --help         print this text\n";

// Attached to the trajectory through m_pListener in main, so its lines appear between the frame
// lines. In OnWoodwork a part other than 1 prints as the crossbar, and in OnLineCrossing a line
// other than 0 prints as the touch line.
struct Printer final : BallContactListener {
    void OnWoodwork(int part) override { std::printf("    ball: woodwork, %s\n", part == 1 ? "post" : "crossbar"); }
    void OnNetContact() override { std::printf("    ball: goal net\n"); }
    void OnLineCrossing(int line, const Vec4& p) override
    {
        std::printf("    ball: over the %s at (%.3f, %.3f, %.3f)\n", line == 0 ? "goal line" : "touch line", p.x, p.y,
                    p.z);
    }
    bool TakeContactThisFrame() override { return false; }
};

// The cast is unchecked, so this handler belongs on a list that sends BallEventRecord. A code
// without a name here prints as "other" with its number still shown.
void OnBallEvent(const void* data)
{
    const auto* e = static_cast<const BallEventRecord*>(data);
    const char* what = e->code == BallEventRecord::kPost       ? "post"
                       : e->code == BallEventRecord::kCrossbar ? "crossbar"
                       : e->code == BallEventRecord::kCollisionVolume ? "collision volume"
                                                                    : "other";
    std::printf("    event %d (%s) at (%.3f, %.3f, %.3f), speed %.2f m/s\n", e->code, what, e->position.x,
                e->position.y, e->position.z, e->speed);
}

// States without a case of their own fall to "air", so a state added to BallPhysics needs a case
// here to be told apart.
const char* StateName(int state)
{
    switch (state) {
    case BallPhysics::kAtRest:
        return "rest";
    case BallPhysics::kRolling:
        return "rolling";
    case BallPhysics::kSliding:
        return "sliding";
    default:
        return "air";
    }
}

void PrintFlight(const BallTrajectory& body, bool all)
{
    std::printf("flight: %u samples after the first, %u bounces, %.2f s\n", body.m_SampleCount, body.m_BounceCount,
                body.TimeAtSample(body.m_SampleCount));
    // The bound is inclusive because m_SampleCount leaves out the first sample: a count of 40
    // means indices 0 to 40.
    for (unsigned i = 0; i <= body.m_SampleCount; ++i) {
        const BallSample& s = body.GetSample(i);
        // A nonzero s.t marks a bounce here; the time printed for the sample comes from
        // TimeAtSample instead.
        const bool bounce = s.t != 0.0f;
        // The short listing keeps every tenth sample, the bounces and the last one. With 47
        // samples and a bounce at 23 it prints 0, 10, 20, 23, 30, 40 and 47.
        if (!all && !bounce && i % 10 != 0 && i != body.m_SampleCount) {
            continue;
        }
        std::printf("  %3u  t %6.3f  (%8.3f %7.3f %8.3f)  %-7s%s\n", i, body.TimeAtSample(i), s.x, s.y, s.z,
                    StateName(body.GetSpinRecord(i).state), bounce ? "  bounce" : "");
    }
    std::printf("bounce table:");
    for (unsigned i = 0; i < body.GetBounceEntryCount(); ++i) {
        std::printf(" %u", body.m_BounceTable[i]);
    }
    std::printf("\n");
}

// Returns false when the file cannot be opened, leaving out as it was. An empty file gives true
// and an empty vector, so judging the contents is left to CollisionVolume::Register.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string volumePath;
    std::string scenario;
    std::vector<float> numbers;
    int frames = -1;
    bool allSamples = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--volume" || a == "--frames") {
            // The next argument is taken as the value whatever it looks like, so "--volume --help"
            // names a file called "--help".
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "balltool: %s needs a value\n%s", a.c_str(), kUsage);
                return 2;
            }
            if (a == "--volume") {
                volumePath = args[++i];
            } else {
                // Text that is not a number becomes 0, and zero or less counts as no limit given:
                // the run then ends at rest or after 1000 frames.
                frames = std::atoi(args[++i].c_str());
            }
            continue;
        }
        if (a == "--samples") {
            allSamples = true;
            continue;
        }
        // The first argument that is not a known option names the scenario, and later ones must be
        // numbers. Options are matched by their full names, so a negative coordinate such as -1.5
        // gets through to the number parsing.
        if (scenario.empty()) {
            scenario = a;
            continue;
        }
        char* end = nullptr;
        const float v = std::strtof(a.c_str(), &end);
        // The whole argument must be consumed: "3m" stops at the m and is refused, and so is an
        // empty argument.
        if (end == a.c_str() || *end != '\0') {
            std::fprintf(stderr, "balltool: bad number %s\n", a.c_str());
            return 2;
        }
        numbers.push_back(v);
    }

    // The pitch has to exist before the scenarios are chosen, since post and crossbar are placed
    // relative to its goal.
    Pitch::Create(1.0f);
    const Pitch& pitch = *Pitch::Instance();
    const float goalX = pitch.goals[1].goalLineX;
    const float halfGoal = pitch.goals[1].goalWidth * 0.5f;

    BallLaunch launch;
    launch.m_Kind = BallLaunch::kSimulate;
    if (scenario == "roll") {
        launch.m_Position = Vec4{0.0f, 0.108f, 0.0f, 1.0f};
        launch.m_Velocity = Vec4{8.0f, 0.0f, 1.0f, 0.0f};
    } else if (scenario == "bounce") {
        launch.m_Position = Vec4{0.0f, 3.0f, 0.0f, 1.0f};
        launch.m_Velocity = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    } else if (scenario == "post") {
        launch.m_Position = Vec4{goalX - 18.0f, 0.108f, halfGoal - 1.0f, 1.0f};
        // Without drag the ball covers the 18 m to the goal line in 1 s, drifts 1.05 m across to
        // halfGoal + 0.05, and is then about 0.8 m up.
        launch.m_Velocity = Vec4{18.0f, 5.6f, 1.05f, 0.0f};
    } else if (scenario == "crossbar") {
        // Dropping onto the bar about 1.2 s after the kick.
        launch.m_Position = Vec4{goalX - 20.0f, 0.108f, 0.5f, 1.0f};
        launch.m_Velocity = Vec4{20.0f, 9.5f, 0.0f, 0.0f};
    } else if (scenario == "wall") {
        launch.m_Position = Vec4{10.0f, 0.108f, 30.0f, 1.0f};
        // Without drag the flight lasts about 2 * 6 / 9.81 = 1.22 s and carries the ball some 17 m
        // across, to z of about 47.
        launch.m_Velocity = Vec4{2.0f, 6.0f, 14.0f, 0.0f};
    } else if (scenario == "launch") {
        // Six numbers give position and velocity and leave m_Spin at its default; nine add the
        // spin.
        if (numbers.size() != 6 && numbers.size() != 9) {
            std::fprintf(stderr, "balltool: launch takes 6 or 9 numbers\n");
            return 2;
        }
        launch.m_Position = Vec4{numbers[0], numbers[1], numbers[2], 1.0f};
        launch.m_Velocity = Vec4{numbers[3], numbers[4], numbers[5], 0.0f};
        if (numbers.size() == 9) {
            launch.m_Spin = Vec4{numbers[6], numbers[7], numbers[8], 0.0f};
        }
    } else {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // Declared at this level so that the bytes handed to Register outlive the volume, which is
    // destroyed at the end of main.
    std::vector<std::uint8_t> volumeBytes;
    CollisionVolume* volume = nullptr;
    if (volumePath.empty()) {
        // The build tree's demo volume, beside this program's folder.
        std::string self = argv[0];
        // "bin/balltool" gives the folder "bin". A bare "balltool" has no slash and gives ".", so
        // the demo is then looked for relative to the working directory.
        const std::size_t slash = self.find_last_of('/');
        self = slash == std::string::npos ? std::string(".") : self.substr(0, slash);
        const std::string demo = self + "/../data/ball/resources/stadiums/europe1_d_c/collisions.bin";
        // A demo file that cannot be opened is no error: the path stays empty and the scenarios
        // other than wall run without a volume.
        if (std::ifstream(demo, std::ios::binary)) {
            volumePath = demo;
        }
    }
    if (!volumePath.empty()) {
        if (!ReadFile(volumePath, volumeBytes) ||
            (volume = CollisionVolume::Register(volumeBytes.data(), volumeBytes.size())) == nullptr) {
            std::fprintf(stderr, "balltool: cannot use the collision volume %s\n", volumePath.c_str());
            return 1;
        }
    } else if (scenario == "wall") {
        std::fprintf(stderr, "balltool: the wall scenario needs --volume\n");
        return 2;
    }
    if (volume != nullptr) {
        std::printf("collision volume: %s\n", volumePath.c_str());
    }

    StorableHandler handler;
    StorableHandlerMaker::ConstructFunctionHandler(handler, &OnBallEvent);
    // Registered before StartFlight so that events sent from the launch onwards are printed. The
    // same handler object is needed again for the Remove below.
    HandlerList::Add(gEventManager.m_BallEvents, handler);

    BallTrajectory body(BallTrajectory::Scratch{});
    Printer printer;
    body.m_pListener = &printer;
    // Copied once the scenario has set the position, so that the origin matches it in each case.
    launch.m_Origin = launch.m_Position;
    body.StartFlight(launch);
    PrintFlight(body, allSamples);

    const int limit = frames > 0 ? frames : 1000;
    std::printf("frames:\n");
    for (int f = 1; f <= limit; ++f) {
        body.AdvanceFrame();
        const Vec4& p = body.m_Position;
        std::printf("  frame %4d  sample %3u  (%8.3f %7.3f %8.3f)  %s\n", f, body.m_CurrentSample, p.x, p.y, p.z,
                    StateName(body.m_State));
        // The contact has replaced the flight, so its samples and bounce table are printed afresh,
        // below the frame that met it.
        if (body.m_ContactThisFrame) {
            std::printf("  new flight after the contact:\n");
            PrintFlight(body, allSamples);
        }
        // With a positive --frames the loop plays the full number, even after the ball has come to
        // rest.
        if (frames <= 0 && body.m_State == BallPhysics::kAtRest) {
            std::printf("at rest after %d frames\n", f);
            break;
        }
    }

    // Taken down after the last AdvanceFrame, which may still need the handler, the volume and the
    // pitch. The volume is null here when the run had none.
    HandlerList::Remove(gEventManager.m_BallEvents, handler);
    CollisionVolume::Destroy(volume);
    Pitch::Destroy();
    return 0;
}
