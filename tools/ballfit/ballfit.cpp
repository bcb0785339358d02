// ballfit: fits the ball's flight-model networks to the match engine's own
// ball simulation and writes them as ".nnf" files.
//
// For each category with a network it launches the ball over the category's
// range of speeds and elevations, collects where and when the ball is (the
// inputs) for which launch (the outputs), and fits a small sigmoid network
// by Levenberg-Marquardt from a fixed seed: the same files on every run.
// FlightModelScaling.h fixes what the inputs and outputs mean and how they
// are scaled; the file layout is written here from the format itself.
#include "common/OutputFile.h"
#include "foundation/MathUtil.h"
#include "match/BallLaunch.h"
#include "match/BallTrajectory.h"
#include "match/FlightModel.h"
#include "match/FlightModelScaling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace Scaling = FlightModelScaling;

// Printed to stdout with exit code 0 for --help, and to stderr with exit code 2 when the arguments
// are wrong.
const char kUsage[] =
    "usage: ballfit [options] OUTDIR\n"
    "\n"
    "Writes OUTDIR/ball/*.nnf: the networks of the ball's flight models,\n"
    "fitted to the ball simulation (deterministic, fixed seed).\n"
    "\n"
    "options:\n"
    "  --only NAME    fit one network (its file name without folder and\n"
    "                 extension, e.g. BallGroundPass_Short)\n"
    "  --survey       print the ranges the sampled flights cover, fit nothing\n"
    "  --quiet        print nothing but errors\n"
    "  --help         print this text\n";

// ------------------------------------------------------------------ data

struct Example {
    // Physical values, not yet scaled. All three slots are filled whatever the network takes;
    // ScaleExamples reads only the first Job::inputs and Job::outputs of them.
    double in[3];
    double out[2];
};

// One network from sampling to file. The job builders set the ranges, layer sizes and examples on
// the main thread; RunJob then thins the examples and fills image, rms and worst on a thread of
// its own. During fitting no other thread may touch the job.
struct Job {
    std::string file;     // "ball/BallGroundPass_Short.nnf"
    int inputs = 2;
    int outputs = 1;
    Scaling::Range inRange[3];
    Scaling::Range outRange[2];  // lo == hi: a fixed value (one-output nets)
    std::vector<Example> examples;
    // Free units per hidden layer. MakeNet adds one constant unit to each, so {8, 6} becomes
    // layers of 9 and 7 units.
    std::vector<int> hidden;
    // results
    std::vector<std::uint8_t> image;
    // Both errors concern the first output only, in its physical unit, and are taken over the
    // thinned examples.
    double rms = 0.0;
    double worst = 0.0;
};

// Flights of one category from the origin along +x: every useful sample
// gives an example (distance, time, height) -> (speed, elevation).
void SampleCategory(int index, Job& job, bool survey)
{
    const FlightModelDescriptor& d = FlightModel::GetDescriptor(index);
    const Scaling::Fit& fit = Scaling::kFits[index];
    BallTrajectory body(BallTrajectory::Scratch{});
    const int speeds = 48;
    // A category with a single elevation gets one pass. This also keeps the step formula below
    // from dividing zero by zero when elevations - 1 is 0.
    const int elevations = d.inputRange[2] == d.inputRange[3] ? 1 : 32;
    double maxD = 0.0, maxT = 0.0, minH = 1e9, maxH = -1e9;
    for (int si = 0; si < speeds; ++si) {
        // Both ends of the speed range are included: si = 0 gives inputRange[0] and si = 47 gives
        // inputRange[1].
        const float speed = d.inputRange[0] + (d.inputRange[1] - d.inputRange[0]) * static_cast<float>(si) /
                                                  static_cast<float>(speeds - 1);
        for (int ei = 0; ei < elevations; ++ei) {
            const float elevation =
                elevations == 1 ? d.inputRange[2]
                                : d.inputRange[2] + (d.inputRange[3] - d.inputRange[2]) * static_cast<float>(ei) /
                                                        static_cast<float>(elevations - 1);
            BallLaunch launch;
            // Origin and aim point share the same height and differ only in x, so the flight
            // starts along +x and the elevation alone decides how steeply it climbs.
            launch.m_Position = Vec4{0.0f, fit.originHeight, 0.0f, 1.0f};
            launch.m_Velocity = FlightModels::LaunchVelocity(launch.m_Position,
                                                             Vec4{1.0f, fit.originHeight, 0.0f, 1.0f}, speed, elevation);
            launch.m_Kind = BallLaunch::kSimulate;
            body.StartFlight(launch);
            const unsigned last = body.m_SampleCount;
            // Sample 0 is the launch point, which would give distance 0 for every launch, so the
            // walk starts at 1. The bound is inclusive: m_SampleCount is used as the index of the
            // last sample.
            for (unsigned i = 1; i <= last; ++i) {
                // For an airborne fit the flight ends at the first bounce, since later samples no
                // longer belong to the free flight. Other fits drop just the bounce sample and go
                // on with the samples after it.
                if (body.IsBounceSample(i)) {
                    if (fit.airborne) {
                        break;
                    }
                    continue;
                }
                const BallSample& s = body.GetSample(i);
                const double t = body.TimeAtSample(i);
                const double dist = std::sqrt(static_cast<double>(s.x) * s.x + static_cast<double>(s.z) * s.z);
                // Height is measured from the launch height, not from the ground, so it is
                // negative once the ball falls below its origin.
                const double h = s.y - fit.originHeight;
                if (fit.airborne && body.GetSpinRecord(i).state != BallPhysics::kAirborne) {
                    break;
                }
                // Breaking here relies on the time growing with the sample index: no later sample
                // can come back into the time window.
                if (t > fit.time.hi) {
                    break;
                }
                // The extremes are taken before the distance, height and lower time limits are
                // applied. The survey line therefore shows how far the flights reach beyond the
                // ranges the network is fitted on, while its example count covers only what
                // passed.
                maxD = std::max(maxD, dist);
                maxT = std::max(maxT, t);
                minH = std::min(minH, h);
                maxH = std::max(maxH, h);
                // These samples are skipped without ending the flight, because a later one may
                // qualify: a ball above height.hi can come down into the range again. Height
                // counts only for networks with three inputs.
                if (t < fit.time.lo || dist > fit.distance.hi || (fit.inputs == 3 && (h < fit.height.lo || h > fit.height.hi))) {
                    continue;
                }
                Example e;
                e.in[0] = dist;
                e.in[1] = t;
                e.in[2] = h;
                e.out[0] = speed;
                e.out[1] = elevation;
                // Examples end up ordered by speed, then elevation, then time. Thin relies on this
                // kind of order when it picks evenly spaced entries to cover all launches.
                job.examples.push_back(e);
            }
        }
    }
    if (survey) {
        std::printf("%-40s flights %d: distance to %.1f, time to %.2f, height %.2f to %.2f, %zu examples\n",
                    job.file.c_str(), speeds * elevations, maxD, maxT, minH, maxH, job.examples.size());
    }
}

// Describes a category's main network without simulating anything, so main can compare the file
// name with --only before it pays for the flights.
Job MainJob(int index)
{
    const FlightModelDescriptor& d = FlightModel::GetDescriptor(index);
    const Scaling::Fit& fit = Scaling::kFits[index];
    Job job;
    job.file = d.names[FlightModelDescriptor::kMainFile];
    job.inputs = fit.inputs;
    job.outputs = fit.outputs;
    job.inRange[0] = fit.distance;
    job.inRange[1] = fit.time;
    job.inRange[2] = fit.height;
    // The input ranges come from the fit table, the output ranges from the descriptor itself. With
    // one output, outRange[1] still matters: Encode writes its lo as the fixed second value.
    job.outRange[0] = Scaling::Range{d.outputRange[0], d.outputRange[1]};
    job.outRange[1] = Scaling::Range{d.outputRange[2], d.outputRange[3]};
    // With one output, {8, 6} on two inputs gives 8*2 + 6*9 + 1*7 = 77 free weights, and {12, 8}
    // on three inputs gives 12*3 + 8*13 + 1*9 = 149. The work per Fit iteration grows with the
    // square of these counts.
    job.hidden = fit.inputs == 3 ? std::vector<int>{12, 8} : std::vector<int>{8, 6};
    return job;
}

// Descriptor 10's carry network: (speed, elevation) -> (carry distance, time).
Job MaxDistanceJob(bool survey)
{
    Job job;
    job.file = FlightModel::GetDescriptor(10).names[FlightModelDescriptor::kOptionalFile1];
    job.inputs = 2;
    job.outputs = 2;
    job.inRange[0] = Scaling::kMaxDistanceSpeed;
    job.inRange[1] = Scaling::kMaxDistanceElevation;
    job.outRange[0] = Scaling::kMaxDistanceCarry;
    job.outRange[1] = Scaling::kMaxDistanceTime;
    job.hidden = {8, 6};
    BallTrajectory body(BallTrajectory::Scratch{});
    double maxD = 0.0, maxT = 0.0;
    for (int si = 0; si < 30; ++si) {
        const float speed = job.inRange[0].lo + (job.inRange[0].hi - job.inRange[0].lo) * static_cast<float>(si) / 29.0f;
        for (int ei = 0; ei < 30; ++ei) {
            const float elevation =
                job.inRange[1].lo + (job.inRange[1].hi - job.inRange[1].lo) * static_cast<float>(ei) / 29.0f;
            BallLaunch launch;
            launch.m_Position = Vec4{0.0f, Scaling::kRest, 0.0f, 1.0f};
            launch.m_Velocity =
                FlightModels::LaunchVelocity(launch.m_Position, Vec4{1.0f, Scaling::kRest, 0.0f, 1.0f}, speed, elevation);
            launch.m_Kind = BallLaunch::kSimulate;
            body.StartFlight(launch);
            // A flight without a recorded bounce has no carry to learn, so it adds no example.
            if (body.GetBounceEntryCount() == 0) {
                continue;
            }
            // The first bounce entry is a sample index; position and time of the landing are both
            // read from that sample.
            const unsigned b = body.m_BounceTable[0];
            Example e;
            e.in[0] = speed;
            e.in[1] = elevation;
            e.in[2] = 0.0;
            // The launch points along +x from x = 0, so x alone is the distance covered.
            e.out[0] = body.GetSample(b).x;
            e.out[1] = body.TimeAtSample(b);
            maxD = std::max(maxD, e.out[0]);
            maxT = std::max(maxT, e.out[1]);
            job.examples.push_back(e);
        }
    }
    if (survey) {
        std::printf("%-40s carry to %.1f m, %.2f s, %zu examples\n", job.file.c_str(), maxD, maxT, job.examples.size());
    }
    return job;
}

// Descriptor 10's deflection network: a ball meeting the ground without spin.
Job DeflectionJob(bool survey)
{
    Job job;
    job.file = FlightModel::GetDescriptor(10).names[FlightModelDescriptor::kOptionalFile2];
    job.inputs = 2;
    job.outputs = 2;
    job.inRange[0] = Scaling::kDeflectionSpeed;
    job.inRange[1] = Scaling::kDeflectionAngle;
    job.outRange[0] = Scaling::kDeflectionOutSpeed;
    job.outRange[1] = Scaling::kDeflectionOutAngle;
    job.hidden = {8, 6};
    double maxS = 0.0, maxA = 0.0;
    for (int si = 0; si < 30; ++si) {
        const float speed = job.inRange[0].lo + (job.inRange[0].hi - job.inRange[0].lo) * static_cast<float>(si) / 29.0f;
        for (int ai = 0; ai < 30; ++ai) {
            const float angle = job.inRange[1].lo + (job.inRange[1].hi - job.inRange[1].lo) * static_cast<float>(ai) / 29.0f;
            BallPhysics body;
            body.m_State = BallPhysics::kAirborne;
            body.m_Position = Vec4{0.0f, Scaling::kRest, 0.0f, 1.0f};
            // The angle is measured downwards from the horizontal, hence the minus sign. A speed
            // of 10 at angle 0.5 gives about (8.78, -4.79).
            body.m_Velocity = Vec4{speed * MathUtil::FastCos(angle), -speed * MathUtil::FastSin(angle), 0.0f, 0.0f};
            // The contact is filled in by hand in place of a collision search. It has to be
            // complete before the calls below, which work on the body's contact, and Bounce comes
            // last because the velocity read afterwards is its result.
            body.m_Contact = BallContact{};
            body.m_Contact.found = true;
            body.m_Contact.kind = BallContact::kGround;
            body.m_Contact.position = body.m_Position;
            body.m_Contact.surface = &BallPhysics::kGround;
            body.m_Contact.rollable = true;
            body.UseSurfaceContactValues();
            body.PrepareContactInertia(BallPhysics::kGround.normal);
            body.Bounce();
            const double vx = body.m_Velocity.x;
            const double vy = body.m_Velocity.y;
            Example e;
            e.in[0] = speed;
            e.in[1] = angle;
            e.in[2] = 0.0;
            e.out[0] = std::sqrt(vx * vx + vy * vy);
            // Clamping vy at zero keeps a ball that still moves downwards after the contact from
            // yielding a negative angle; it counts as leaving along the ground. The speed above
            // uses the unclamped vy.
            e.out[1] = MathUtil::FastAtan2(static_cast<float>(std::max(vy, 0.0)), static_cast<float>(vx));
            maxS = std::max(maxS, e.out[0]);
            maxA = std::max(maxA, e.out[1]);
            job.examples.push_back(e);
        }
    }
    if (survey) {
        std::printf("%-40s speeds to %.1f m/s, angles to %.2f, %zu examples\n", job.file.c_str(), maxS, maxA,
                    job.examples.size());
    }
    return job;
}

// ------------------------------------------------------------------ network

// Layers 1..L with units; unit 0 of every layer is the constant input slot
// (0, as the game leaves it). The last unit of each hidden layer has its
// weights held at zero: its 0.5 is the next layer's bias.
struct Net {
    std::vector<int> units;                    // per layer, layer 0 the inputs
    std::vector<std::vector<double>> weights;  // per layer l >= 1: units[l] x units[l-1], row-major

    int Layers() const { return static_cast<int>(units.size()); }
    // True for the last unit of a hidden layer. The output layer is excluded, as all its units are
    // real outputs.
    bool Fixed(int l, int j) const { return l < Layers() - 1 && j == units[static_cast<std::size_t>(l)] - 1; }
};

// Deterministic random numbers for the starting weights.
struct Lcg {
    std::uint64_t state;
    double Next()  // in [-1, 1)
    {
        // The state advances before it is used. Its top 53 bits divided by 2^52 lie in [0, 2), and
        // subtracting 1 gives [-1, 1); 53 bits fit a double exactly, so nothing is rounded.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 4503599627370496.0 - 1.0;
    }
};

// Weights are drawn layer by layer, row by row, and constant units draw nothing. Changing this
// order or the layer sizes changes the starting point for the same seed, and with it the fitted
// file.
Net MakeNet(const Job& job, std::uint64_t seed)
{
    Net net;
    net.units.push_back(job.inputs);
    for (int h : job.hidden) {
        net.units.push_back(h + 1);  // one constant unit
    }
    net.units.push_back(job.outputs);
    Lcg rng{seed};
    net.weights.resize(net.units.size());
    for (int l = 1; l < net.Layers(); ++l) {
        const int rows = net.units[static_cast<std::size_t>(l)];
        const int cols = net.units[static_cast<std::size_t>(l - 1)];
        auto& w = net.weights[static_cast<std::size_t>(l)];
        w.assign(static_cast<std::size_t>(rows * cols), 0.0);
        // Wide first-layer slopes (the inputs have no bias to shift them),
        // then sums that start well inside the sigmoids' range.
        const double spread = (l == 1 ? 8.0 : 3.0) / std::sqrt(static_cast<double>(cols));
        for (int j = 0; j < rows; ++j) {
            if (net.Fixed(l, j)) {
                continue;
            }
            for (int k = 0; k < cols; ++k) {
                w[static_cast<std::size_t>(j * cols + k)] = spread * rng.Next();
            }
        }
    }
    return net;
}

// Indices of the free weights in a flat parameter vector.
struct ParamMap {
    std::vector<int> layer, row, col;
};

ParamMap MapParams(const Net& net)
{
    ParamMap m;
    for (int l = 1; l < net.Layers(); ++l) {
        const int rows = net.units[static_cast<std::size_t>(l)];
        const int cols = net.units[static_cast<std::size_t>(l - 1)];
        for (int j = 0; j < rows; ++j) {
            if (net.Fixed(l, j)) {
                continue;
            }
            for (int k = 0; k < cols; ++k) {
                m.layer.push_back(l);
                m.row.push_back(j);
                m.col.push_back(k);
            }
        }
    }
    return m;
}

// e^x from exact operations only (the C library's exp may differ between
// machines in its last bit, and the files must not): 2^k e^r with
// |r| <= ln 2 / 2 and a Taylor series for e^r.
double Exp(double x)
{
    // The clamp keeps the power of two within a double's range: at 700, k is 1010, below the 1024
    // where ldexp would overflow.
    if (x > 700.0) {
        x = 700.0;
    } else if (x < -700.0) {
        x = -700.0;
    }
    const double ln2 = 0.6931471805599453;
    // Rounds to the nearest multiple of ln 2. For x = 1, 1.44 + 0.5 floors to k = 1, r is 0.307,
    // e^r is 1.359, and doubling it gives 2.718.
    const double k = std::floor(x / ln2 + 0.5);
    const double r = x - k * ln2;
    double term = 1.0;
    double sum = 1.0;
    // With |r| at most 0.347, the first term left out, r^19 / 19!, is around 1e-26, far below a
    // double's precision.
    for (int n = 1; n <= 18; ++n) {
        term = term * r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

double Sigmoid(double s)
{
    return 1.0 / (1.0 + Exp(-Scaling::kGain * s));
}

// Forward pass: activations per layer.
void Forward(const Net& net, const double* in, std::vector<std::vector<double>>& a)
{
    a.resize(net.units.size());
    a[0].assign(in, in + net.units[0]);
    for (int l = 1; l < net.Layers(); ++l) {
        const int rows = net.units[static_cast<std::size_t>(l)];
        const int cols = net.units[static_cast<std::size_t>(l - 1)];
        const auto& w = net.weights[static_cast<std::size_t>(l)];
        auto& out = a[static_cast<std::size_t>(l)];
        out.assign(static_cast<std::size_t>(rows), 0.0);
        for (int j = 0; j < rows; ++j) {
            double s = 0.0;
            for (int k = 0; k < cols; ++k) {
                s += w[static_cast<std::size_t>(j * cols + k)] * a[static_cast<std::size_t>(l - 1)][static_cast<std::size_t>(k)];
            }
            out[static_cast<std::size_t>(j)] = Sigmoid(s);
        }
    }
}

// Scaled inputs and target outputs of the examples.
struct Scaled {
    std::vector<double> in;   // n x inputs
    std::vector<double> out;  // n x outputs
    std::size_t n = 0;
};

// Inputs go through the float function of FlightModelScaling.h. Targets use the same scale and
// offset that Encode writes at the end of the file, so both places must change together.
Scaled ScaleExamples(const Job& job)
{
    Scaled s;
    s.n = job.examples.size();
    for (const Example& e : job.examples) {
        for (int i = 0; i < job.inputs; ++i) {
            s.in.push_back(Scaling::Scaled(static_cast<float>(e.in[i]), job.inRange[i]));
        }
        for (int o = 0; o < job.outputs; ++o) {
            const float scale = Scaling::OutputScale(job.outRange[o].lo, job.outRange[o].hi);
            const float offset = Scaling::OutputOffset(job.outRange[o].lo, job.outRange[o].hi);
            s.out.push_back((e.out[o] - offset) * scale);
        }
    }
    return s;
}

// Sum of squared residuals in scaled units, so each output weighs according to its scaled error
// and not its physical unit. Returns 0 when there are no examples.
double Loss(const Net& net, const Scaled& data, int inputs, int outputs)
{
    std::vector<std::vector<double>> a;
    double sum = 0.0;
    for (std::size_t i = 0; i < data.n; ++i) {
        Forward(net, &data.in[i * static_cast<std::size_t>(inputs)], a);
        for (int o = 0; o < outputs; ++o) {
            const double r = a.back()[static_cast<std::size_t>(o)] - data.out[i * static_cast<std::size_t>(outputs) + static_cast<std::size_t>(o)];
            sum += r * r;
        }
    }
    return sum;
}

// Solves (A) x = b for a symmetric positive definite A by Cholesky; false
// when it is not positive definite.
bool Cholesky(std::vector<double>& a, std::vector<double>& b, int n)
{
    for (int j = 0; j < n; ++j) {
        double d = a[static_cast<std::size_t>(j * n + j)];
        for (int k = 0; k < j; ++k) {
            d -= a[static_cast<std::size_t>(j * n + k)] * a[static_cast<std::size_t>(j * n + k)];
        }
        // Written as a negation so that a NaN pivot is refused as well.
        if (!(d > 0.0)) {
            return false;
        }
        d = std::sqrt(d);
        a[static_cast<std::size_t>(j * n + j)] = d;
        for (int i = j + 1; i < n; ++i) {
            double s = a[static_cast<std::size_t>(i * n + j)];
            for (int k = 0; k < j; ++k) {
                s -= a[static_cast<std::size_t>(i * n + k)] * a[static_cast<std::size_t>(j * n + k)];
            }
            a[static_cast<std::size_t>(i * n + j)] = s / d;
        }
    }
    // Forward substitution with the lower factor, in place: b[k] for k < i is already solved.
    for (int i = 0; i < n; ++i) {
        double s = b[static_cast<std::size_t>(i)];
        for (int k = 0; k < i; ++k) {
            s -= a[static_cast<std::size_t>(i * n + k)] * b[static_cast<std::size_t>(k)];
        }
        b[static_cast<std::size_t>(i)] = s / a[static_cast<std::size_t>(i * n + i)];
    }
    // Back substitution with the transposed factor. Reading a[k * n + i] instead of a[i * n + k]
    // stays within the lower triangle.
    for (int i = n - 1; i >= 0; --i) {
        double s = b[static_cast<std::size_t>(i)];
        for (int k = i + 1; k < n; ++k) {
            s -= a[static_cast<std::size_t>(k * n + i)] * b[static_cast<std::size_t>(k)];
        }
        b[static_cast<std::size_t>(i)] = s / a[static_cast<std::size_t>(i * n + i)];
    }
    return true;
}

// Levenberg-Marquardt on the free weights.
void Fit(Net& net, const Scaled& data, int inputs, int outputs, int iterations)
{
    const ParamMap map = MapParams(net);
    const int p = static_cast<int>(map.layer.size());
    // Flat offsets of each parameter into its layer's weights.
    std::vector<std::size_t> flat(static_cast<std::size_t>(p));
    for (int i = 0; i < p; ++i) {
        const int cols = net.units[static_cast<std::size_t>(map.layer[static_cast<std::size_t>(i)] - 1)];
        flat[static_cast<std::size_t>(i)] = static_cast<std::size_t>(map.row[static_cast<std::size_t>(i)] * cols + map.col[static_cast<std::size_t>(i)]);
    }
    std::vector<double> jtj(static_cast<std::size_t>(p * p));
    std::vector<double> jtr(static_cast<std::size_t>(p));
    std::vector<double> row(static_cast<std::size_t>(p));
    std::vector<std::vector<double>> a;
    std::vector<std::vector<double>> delta(net.units.size());
    // Carried over between iterations: it falls by a factor of 3 after a success, so steps
    // approach Gauss-Newton, and grows by 4 after a failure, which makes them shorter and closer
    // to plain gradient descent.
    double lambda = 1e-2;
    double loss = Loss(net, data, inputs, outputs);
    const int layers = net.Layers();
    for (int it = 0; it < iterations; ++it) {
        std::fill(jtj.begin(), jtj.end(), 0.0);
        std::fill(jtr.begin(), jtr.end(), 0.0);
        for (std::size_t s = 0; s < data.n; ++s) {
            Forward(net, &data.in[s * static_cast<std::size_t>(inputs)], a);
            for (int o = 0; o < outputs; ++o) {
                // d output o / d pre-activation of every unit, backwards.
                for (int l = layers - 1; l >= 1; --l) {
                    const int rows = net.units[static_cast<std::size_t>(l)];
                    auto& d = delta[static_cast<std::size_t>(l)];
                    d.assign(static_cast<std::size_t>(rows), 0.0);
                    for (int j = 0; j < rows; ++j) {
                        const double y = a[static_cast<std::size_t>(l)][static_cast<std::size_t>(j)];
                        double g;
                        if (l == layers - 1) {
                            g = j == o ? 1.0 : 0.0;
                        } else {
                            g = 0.0;
                            const int upRows = net.units[static_cast<std::size_t>(l + 1)];
                            const auto& w = net.weights[static_cast<std::size_t>(l + 1)];
                            for (int u = 0; u < upRows; ++u) {
                                // This layer's units are the columns of the next layer's weights,
                                // so rows serves as the row length there.
                                g += delta[static_cast<std::size_t>(l + 1)][static_cast<std::size_t>(u)] * w[static_cast<std::size_t>(u * rows + j)];
                            }
                        }
                        // The slope of the sigmoid expressed through its own value y: gain * y *
                        // (1 - y).
                        d[static_cast<std::size_t>(j)] = g * Scaling::kGain * y * (1.0 - y);
                    }
                }
                for (int i = 0; i < p; ++i) {
                    const int l = map.layer[static_cast<std::size_t>(i)];
                    row[static_cast<std::size_t>(i)] = delta[static_cast<std::size_t>(l)][static_cast<std::size_t>(map.row[static_cast<std::size_t>(i)])] *
                                                       a[static_cast<std::size_t>(l - 1)][static_cast<std::size_t>(map.col[static_cast<std::size_t>(i)])];
                }
                const double r = a.back()[static_cast<std::size_t>(o)] - data.out[s * static_cast<std::size_t>(outputs) + static_cast<std::size_t>(o)];
                for (int i = 0; i < p; ++i) {
                    const double ri = row[static_cast<std::size_t>(i)];
                    // With two outputs, the weights into the other output unit do not affect this
                    // one and have a zero derivative. Skipping them saves a matrix row and changes
                    // no sum.
                    if (ri == 0.0) {
                        continue;
                    }
                    jtr[static_cast<std::size_t>(i)] += ri * r;
                    double* line = &jtj[static_cast<std::size_t>(i * p)];
                    // Only the lower triangle is accumulated, which halves the innermost work; the
                    // other half is mirrored once all examples are in.
                    for (int k = 0; k <= i; ++k) {
                        line[k] += ri * row[static_cast<std::size_t>(k)];
                    }
                }
            }
        }
        for (int i = 0; i < p; ++i) {
            for (int k = 0; k < i; ++k) {
                jtj[static_cast<std::size_t>(k * p + i)] = jtj[static_cast<std::size_t>(i * p + k)];
            }
        }
        bool improved = false;
        for (int attempt = 0; attempt < 8 && !improved; ++attempt) {
            // Cholesky destroys its matrix, so each attempt starts from a fresh copy of jtj and
            // needs no new pass over the examples.
            std::vector<double> m = jtj;
            std::vector<double> step(jtr.size());
            for (int i = 0; i < p; ++i) {
                // The damping follows the size of each diagonal entry, and the 1 keeps it positive
                // where a weight has no effect at all: with lambda 0.01, an entry of 0 becomes
                // 0.01.
                m[static_cast<std::size_t>(i * p + i)] += lambda * (1.0 + jtj[static_cast<std::size_t>(i * p + i)]);
                step[static_cast<std::size_t>(i)] = -jtr[static_cast<std::size_t>(i)];
            }
            if (!Cholesky(m, step, p)) {
                lambda *= 4.0;
                continue;
            }
            Net trial = net;
            for (int i = 0; i < p; ++i) {
                trial.weights[static_cast<std::size_t>(map.layer[static_cast<std::size_t>(i)])][flat[static_cast<std::size_t>(i)]] += step[static_cast<std::size_t>(i)];
            }
            const double trialLoss = Loss(trial, data, inputs, outputs);
            // A NaN loss fails this comparison too, so such a step is rejected and retried with
            // more damping.
            if (trialLoss < loss) {
                net = trial;
                loss = trialLoss;
                lambda = std::max(lambda / 3.0, 1e-9);
                improved = true;
            } else {
                lambda *= 4.0;
            }
        }
        // Eight failures in a row have raised lambda 4^8 = 65536 times without finding a better
        // point, so the fit is treated as settled.
        if (!improved) {
            break;
        }
    }
}

// ------------------------------------------------------------------ file

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t w)
{
    // Low byte first whatever the machine's own byte order: the header word 0x00010004 is written
    // as 04 00 01 00.
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    }
}

void PutFloat(std::vector<std::uint8_t>& out, float f)
{
    std::uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    PutWord(out, w);
}

// ".nnf": header (version 1, kind 4), layer sizes, per layer its units and
// its predecessor's, per unit a 16-byte record per incoming weight and two
// floats, then the four closing floats.
std::vector<std::uint8_t> Encode(const Net& net, const Job& job)
{
    std::vector<std::uint8_t> out;
    const auto layers = static_cast<std::uint32_t>(net.units.size());
    PutWord(out, (1u << 16) | 4u);
    PutWord(out, layers);
    PutWord(out, layers - 2);
    for (int u : net.units) {
        PutWord(out, static_cast<std::uint32_t>(u));
    }
    for (int l = 0; l < net.Layers(); ++l) {
        const int rows = net.units[static_cast<std::size_t>(l)];
        // The input layer has no predecessor. With 0 columns it writes no weight records, just the
        // two floats per unit, and weights[0], which is empty, is never read.
        const int cols = l == 0 ? 0 : net.units[static_cast<std::size_t>(l - 1)];
        PutWord(out, static_cast<std::uint32_t>(rows));
        PutWord(out, static_cast<std::uint32_t>(cols));
        for (int j = 0; j < rows; ++j) {
            for (int k = 0; k < cols; ++k) {
                PutFloat(out, static_cast<float>(net.weights[static_cast<std::size_t>(l)][static_cast<std::size_t>(j * cols + k)]));
                PutFloat(out, 0.0f);
                PutFloat(out, 0.0f);
                PutFloat(out, 0.0f);
            }
            PutFloat(out, 0.0f);
            PutFloat(out, 0.0f);
        }
    }
    for (int o = 0; o < 2; ++o) {
        const Scaling::Range r = job.outRange[o];
        if (o < job.outputs) {
            PutFloat(out, Scaling::OutputScale(r.lo, r.hi));
            PutFloat(out, Scaling::OutputOffset(r.lo, r.hi));
        } else {
            // For a missing second output the scale is 1 and the offset is the range's lo, which
            // carries the fixed value.
            PutFloat(out, 1.0f);
            PutFloat(out, r.lo);
        }
    }
    return out;
}

// Keeps at most `limit` examples, spread evenly over the list.
void Thin(std::vector<Example>& examples, std::size_t limit)
{
    if (examples.size() <= limit) {
        return;
    }
    std::vector<Example> kept;
    kept.reserve(limit);
    for (std::size_t i = 0; i < limit; ++i) {
        // The index rises with every i because the list is longer than the limit, so no example is
        // kept twice. With 3000 examples and a limit of 1200 it runs 0, 2, 5, 7 and so on up to
        // 2997.
        kept.push_back(examples[i * examples.size() / limit]);
    }
    examples.swap(kept);
}

// Thread body for one job. Everything it changes lies in the job or in locals, and the result
// depends only on the job and the seed, not on how the threads are scheduled.
void RunJob(Job& job, std::uint64_t seed)
{
    Thin(job.examples, job.inputs == 3 ? 1800 : 1200);
    const Scaled data = ScaleExamples(job);
    Net net = MakeNet(job, seed);
    Fit(net, data, job.inputs, job.outputs, 120);
    // Errors in the outputs' own units.
    std::vector<std::vector<double>> a;
    double sum = 0.0;
    double worst = 0.0;
    for (std::size_t i = 0; i < data.n; ++i) {
        Forward(net, &data.in[i * static_cast<std::size_t>(job.inputs)], a);
        const double scale = Scaling::OutputScale(job.outRange[0].lo, job.outRange[0].hi);
        // Dividing by the scale undoes the scaling; the offset cancels in the difference. With a
        // scale of 0.02, a residual of 0.01 stands for an error of 0.5.
        const double r = (a.back()[0] - data.out[i * static_cast<std::size_t>(job.outputs)]) / scale;
        sum += r * r;
        worst = std::max(worst, std::fabs(r));
    }
    job.rms = data.n > 0 ? std::sqrt(sum / static_cast<double>(data.n)) : 0.0;
    job.worst = worst;
    job.image = Encode(net, job);
}

std::string BaseName(const std::string& file)
{
    // Without a slash, npos + 1 wraps to 0 and the whole string is kept; without a dot, substr
    // also keeps everything. "ball/BallGroundPass_Short.nnf" becomes "BallGroundPass_Short".
    std::string name = file.substr(file.find_last_of('/') + 1);
    return name.substr(0, name.find_last_of('.'));
}

}  // namespace

// Samples all jobs one after another, fits them in parallel, then writes the files in list order.
// Exit codes are 0 for success, 1 for an unknown network or a failed write, and 2 for wrong
// arguments.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string outDir;
    std::string only;
    bool survey = false;
    bool quiet = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--only") {
            if (i + 1 >= args.size()) {
                std::fputs(kUsage, stderr);
                return 2;
            }
            only = args[++i];
        } else if (a == "--survey") {
            survey = true;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "ballfit: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else if (outDir.empty()) {
            outDir = a;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // A survey writes no files, so it alone can do without OUTDIR.
    if (outDir.empty() && !survey) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    std::vector<Job> jobs;
    for (int i = 0; i < FlightModel::kDescriptorCount; ++i) {
        if (FlightModel::GetDescriptor(i).kind != FlightModelDescriptor::kNeuralNet) {
            continue;
        }
        Job job = MainJob(i);
        if (!only.empty() && BaseName(job.file) != only) {
            continue;
        }
        SampleCategory(i, job, survey);
        jobs.push_back(std::move(job));
        if (i == 10) {
            for (Job extra : {MaxDistanceJob(survey), DeflectionJob(survey)}) {
                if (only.empty() || BaseName(extra.file) == only) {
                    jobs.push_back(std::move(extra));
                }
            }
        }
    }
    // The survey lines were already printed while the jobs were sampled, so nothing is left to do.
    if (survey) {
        return 0;
    }
    if (jobs.empty()) {
        std::fprintf(stderr, "ballfit: no network named %s\n", only.c_str());
        return 1;
    }

    // The networks are independent: fit them side by side.
    std::vector<std::thread> threads;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        // The threads hold references into jobs, so the vector must not grow or shrink until all
        // are joined. The seed comes from the position in the list: inserting a job shifts the
        // seeds, and so the fitted weights, of those behind it.
        threads.emplace_back(RunJob, std::ref(jobs[j]), 0x5eed0000ull + j * 7919ull);
    }
    for (std::thread& t : threads) {
        t.join();
    }

    std::error_code error;
    // The error_code overload does not throw, and it accepts a folder that already exists.
    std::filesystem::create_directories(outDir + "/ball", error);
    for (const Job& job : jobs) {
        const std::string path = outDir + "/" + job.file;
        // Stops at the first failed write; files written before it stay in place.
        if (!WriteOutputFile(path, job.image.data(), job.image.size())) {
            std::fprintf(stderr, "ballfit: cannot write %s\n", path.c_str());
            return 1;
        }
        if (!quiet) {
            std::printf("%-40s %5zu examples, speed error rms %.3f, worst %.3f\n", job.file.c_str(), job.examples.size(),
                        job.rms, job.worst);
        }
    }
    return 0;
}
