// The animation data writer shared by the data tools: chunk records and
// their layout, the readable skeleton sources and their hierarchies, packed
// rotations, the clip procedures (gait, idle, turn, kick, ...) and the clip
// records of an animation pack (mkanim's pack, the cut-scene parts' packs).
#pragma once

#include "common/DataFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace AnimClipWriter {

namespace AP = DataFormat::AnimPack;
namespace Hir = DataFormat::Hir;
namespace GP = DataFormat::GroupPack;
namespace PR = DataFormat::PackedRotation;

inline constexpr double kPi = 3.14159265358979323846;

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

inline void PutU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b[at + i] = std::uint8_t(v >> (8 * i));
    }
}

inline void PutF32(Bytes& b, std::size_t at, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    PutU32(b, at, v);
}

inline void AppendU32(Bytes& b, std::uint32_t v)
{
    b.resize(b.size() + 4);
    PutU32(b, b.size() - 4, v);
}

inline void AppendF32(Bytes& b, float f)
{
    b.resize(b.size() + 4);
    PutF32(b, b.size() - 4, f);
}

// ------------------------------------------------------------ chunk records

// A record to write: a group of children or an array of elements.
struct Node {
    std::uint32_t id = 0;
    bool group = false;
    std::vector<std::unique_ptr<Node>> children;
    std::uint32_t elementSize = 0;
    std::uint32_t count = 0;
    Bytes data;  // an array's elements
    // Table entries to fill once the file's layout is known.
    std::vector<std::pair<const Node*, std::string>> entries;

    Node* Add(std::unique_ptr<Node> child)
    {
        children.push_back(std::move(child));
        return children.back().get();
    }
};

inline std::unique_ptr<Node> Group(std::uint32_t id)
{
    auto n = std::make_unique<Node>();
    n->id = id;
    n->group = true;
    return n;
}

inline std::unique_ptr<Node> Array(std::uint32_t id, std::uint32_t elementSize, std::uint32_t count)
{
    auto n = std::make_unique<Node>();
    n->id = id;
    n->elementSize = elementSize;
    n->count = count;
    n->data.assign(std::size_t{elementSize} * count, 0);
    return n;
}

inline std::unique_ptr<Node> U32Value(std::uint32_t id, std::uint32_t v)
{
    auto n = Array(id, 4, 1);
    PutU32(n->data, 0, v);
    return n;
}

inline std::unique_ptr<Node> F32Value(std::uint32_t id, float f)
{
    auto n = Array(id, 4, 1);
    PutF32(n->data, 0, f);
    return n;
}

inline std::unique_ptr<Node> Table(std::uint32_t id, std::vector<std::pair<const Node*, std::string>> entries,
                            std::uint32_t elementSize = AP::kTableElementSize)
{
    auto n = Array(id, elementSize, static_cast<std::uint32_t>(entries.size()));
    n->entries = std::move(entries);
    return n;
}

inline std::size_t Padded(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

// Writes the node at the end of out; remembers where every node went.
inline void Write(const Node& n, Bytes& out, std::map<const Node*, std::uint32_t>& where)
{
    const std::size_t at = out.size();
    where[&n] = static_cast<std::uint32_t>(at);
    out.resize(at + AP::kHeaderSize);
    const std::uint32_t count = n.group ? static_cast<std::uint32_t>(n.children.size()) : n.count;
    PutU16(out, at, static_cast<std::uint16_t>(n.id << 1 | (n.group ? AP::kGroupFlag : 0)));
    PutU16(out, at + 2, static_cast<std::uint16_t>(count));
    if (n.group) {
        for (const auto& c : n.children) {
            Write(*c, out, where);
        }
        PutU32(out, at + 4, static_cast<std::uint32_t>(out.size() - at));
    } else {
        PutU32(out, at + 4, n.elementSize);
        out.insert(out.end(), n.data.begin(), n.data.end());
        out.resize(at + AP::kHeaderSize + Padded(n.data.size()), 0);
    }
}

// Fills the table entries with the offsets of the records they name.
inline void FillTables(const Node& n, Bytes& out, const std::map<const Node*, std::uint32_t>& where)
{
    for (std::size_t i = 0; i < n.entries.size(); ++i) {
        const std::size_t element = where.at(&n) + AP::kHeaderSize + i * n.elementSize;
        PutU32(out, element, where.at(n.entries[i].first));
        const std::string& name = n.entries[i].second;
        std::memcpy(&out[element + 4], name.c_str(), name.size() + 1);
    }
    for (const auto& c : n.children) {
        FillTables(*c, out, where);
    }
}

// ---------------------------------------------------------------- skeletons

struct Joint {
    std::string name, parent;
    double offset[3] = {};  // metres from the parent
    int parentIndex = 0;    // 0: the root joint the game adds
};

struct Skeleton {
    int scale = 1;
    std::vector<Joint> joints;  // joint i + 1 of the game's hierarchy

    int Find(const std::string& name) const
    {
        for (std::size_t i = 0; i < joints.size(); ++i) {
            if (joints[i].name == name) return static_cast<int>(i) + 1;
        }
        return -1;
    }
};

// Lines without comments, split into words.
inline std::vector<std::vector<std::string>> ReadLines(const std::filesystem::path& path, bool& ok)
{
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(path);
    ok = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (!w.empty()) lines.push_back(std::move(w));
    }
    return lines;
}

inline bool ReadSkeleton(const std::filesystem::path& path, Skeleton& out)
{
    bool ok = false;
    for (const auto& w : ReadLines(path, ok)) {
        if (w[0] == "scale" && w.size() == 2) {
            out.scale = std::stoi(w[1]);
        } else if (w[0] == "joint" && w.size() == 6) {
            Joint j;
            j.name = w[1];
            j.parent = w[2];
            for (int c = 0; c < 3; ++c) j.offset[c] = std::stod(w[3 + c]);
            const int p = out.Find(j.parent);
            j.parentIndex = p > 0 ? p : 0;
            if (j.name.size() >= Hir::kNameSize || j.parent.size() >= Hir::kNameSize) {
                std::fprintf(stderr, "mkanim: %s: joint name %s is too long\n", path.string().c_str(), w[1].c_str());
                return false;
            }
            out.joints.push_back(j);
        } else {
            std::fprintf(stderr, "mkanim: %s: cannot read line \"%s ...\"\n", path.string().c_str(), w[0].c_str());
            return false;
        }
    }
    if (!ok || out.joints.empty() || out.joints.size() > Hir::kMaxRecords) {
        std::fprintf(stderr, "mkanim: %s: no skeleton\n", path.string().c_str());
        return false;
    }
    return true;
}

inline Bytes MakeHir(const Skeleton& s)
{
    Bytes out(Hir::kHeaderSize + s.joints.size() * Hir::kRecordSize, 0);
    PutU16(out, Hir::kScaleOffset, static_cast<std::uint16_t>(s.scale));
    out[Hir::kCountOffset] = static_cast<std::uint8_t>(s.joints.size());
    for (std::size_t i = 0; i < s.joints.size(); ++i) {
        const std::size_t r = Hir::kHeaderSize + i * Hir::kRecordSize;
        const Joint& j = s.joints[i];
        std::memcpy(&out[r + Hir::kParentNameOffset], j.parent.c_str(), j.parent.size());
        std::memcpy(&out[r + Hir::kJointNameOffset], j.name.c_str(), j.name.size());
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(j.offset[0]), float(j.offset[1]),
                             float(j.offset[2]), 1};
        for (int k = 0; k < 16; ++k) {
            PutF32(out, r + Hir::kMatrixOffset + 4 * k, m[k]);
        }
    }
    return out;
}

// -------------------------------------------------------------- rotations

struct Quat {
    double x = 0, y = 0, z = 0, w = 1;
};

inline Quat AxisAngle(double ax, double ay, double az, double angle)
{
    const double s = std::sin(0.5 * angle);
    return Quat{ax * s, ay * s, az * s, std::cos(0.5 * angle)};
}

// b after a (row vectors: a turns first).
inline Quat Then(const Quat& a, const Quat& b)
{
    return Quat{b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
                b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

// The packed form: the rotation by -psi about the axis of the angles is the
// rotation by the quaternion's angle about the opposite axis.
inline std::uint32_t Pack(Quat q)
{
    if (q.w < 0) q = Quat{-q.x, -q.y, -q.z, -q.w};
    const double vl = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    const double angle = 2.0 * std::atan2(vl, q.w);  // 0 .. pi
    double ax = 1, ay = 0, az = 0;
    if (vl > 1e-12) {
        ax = -q.x / vl;
        ay = -q.y / vl;
        az = -q.z / vl;
    }
    const double phi = std::asin(std::clamp(ay, -1.0, 1.0));
    double theta = std::atan2(az, ax);
    if (theta < 0) theta += 2 * kPi;
    const auto quantise = [](double v, double steps) {
        return static_cast<std::uint32_t>(std::clamp(std::lround(v * steps), 0L, static_cast<long>(steps)));
    };
    const std::uint32_t e = quantise(phi / kPi + 0.5, PR::kElevationSteps);
    const std::uint32_t a = quantise(theta / (2 * kPi), PR::kAzimuthSteps) % (1u << PR::kAzimuthBits);
    const std::uint32_t g = quantise(angle / kPi, PR::kAngleSteps);
    return e | a << PR::kAzimuthShift | g << PR::kAngleShift;
}

// ------------------------------------------------------------ keyed clips

// One frame of a clip: every joint's rotation, the root's and the pelvis's
// translations (centimetres of skeleton space).
struct Frame {
    std::vector<Quat> rotation;
    double root[3] = {};
    double pelvis[3] = {};
};

struct Event {
    std::uint32_t frame, kind;
    float value;
    // The event's id and its data record (id, value); 0: none.
    std::uint32_t id = AP::kFootPlantEventId;
    std::uint32_t dataId = 0, data = 0;
};

struct Clip {
    std::string name;
    float rate = 50;
    bool looping = true;
    bool keyed = true;  // false: no channels at all (the ball's still clip)
    std::vector<Frame> frames;
    std::vector<Event> events;
};

using Params = std::map<std::string, double>;

inline double Get(const Params& p, const char* key, double fallback)
{
    const auto it = p.find(key);
    return it != p.end() ? it->second : fallback;
}

// Joint indices of the player's skeleton by name (0 when missing).
struct Body {
    int pelvis, spine, spine1, chest, neck, head;
    int upperArm[2], forearm[2], thigh[2], calf[2], ankle[2], foot[2];
    double calfLength, shinLength, footOffset[2];  // metres

    explicit Body(const Skeleton& s)
    {
        const auto at = [&](const char* n) { return std::max(0, s.Find(n)); };
        pelvis = at("Pelvis");
        spine = at("Spine");
        spine1 = at("Spine1");
        chest = at("Chest");
        neck = at("Neck");
        head = at("Head");
        const char* side[2] = {"L_", "R_"};
        for (int k = 0; k < 2; ++k) {
            const std::string p = side[k];
            upperArm[k] = at((p + "UpperArm").c_str());
            forearm[k] = at((p + "Forearm").c_str());
            thigh[k] = at((p + "Thigh").c_str());
            calf[k] = at((p + "Calf").c_str());
            ankle[k] = at((p + "Ankle").c_str());
            foot[k] = at((p + "Foot").c_str());
        }
        const auto offset = [&](int j, int c) { return j > 0 ? s.joints[j - 1].offset[c] : 0.0; };
        calfLength = -offset(calf[0], 1);
        shinLength = -offset(ankle[0], 1);
        footOffset[0] = offset(foot[0], 1);
        footOffset[1] = offset(foot[0], 2);
    }
};

// The pose of one leg: hip, knee and ankle angles about x (negative swings
// forward) and the height of its lowest point above its rest height.
struct Leg {
    double hip = 0, knee = 0, ankle = 0;

    double Lift(const Body& b) const
    {
        // In the leg's plane: y up, z forward; p x Rx(a) gives
        // (y cos a - z sin a, y sin a + z cos a).
        const auto turn = [](double y, double z, double a, double& oy, double& oz) {
            oy = y * std::cos(a) - z * std::sin(a);
            oz = y * std::sin(a) + z * std::cos(a);
        };
        double ky, kz, ay, az, fy, fz;
        turn(-b.calfLength, 0, hip, ky, kz);
        turn(-b.shinLength, 0, hip + knee, ay, az);
        turn(b.footOffset[0], b.footOffset[1], hip + knee + ankle, fy, fz);
        const double ankleY = ky + ay;
        const double toeY = ankleY + fy;
        const double restToe = -b.calfLength - b.shinLength + b.footOffset[0];
        const double restAnkle = -b.calfLength - b.shinLength;
        return std::min(ankleY - restAnkle, toeY - restToe);
    }
};

// A gait pose at cycle phase s (0 .. 1; the left foot plants at 0.25, the
// right at 0.75), scaled by amount (0 standing, 1 full stride).
inline void GaitPose(const Body& b, const Params& p, double s, double amount, Frame& f)
{
    const double speed = Get(p, "speed", 1.5);
    const double cadence = Get(p, "cadence", 1.9);
    const double legLength = b.calfLength + b.shinLength;
    const double step = speed / cadence;
    const double hipAmplitude = amount * std::min(0.8, std::asin(std::min(0.95, 0.4 * step / legLength)));
    const double knee = amount * Get(p, "knee", 1.0);
    const double arm = amount * Get(p, "arm", 0.35);
    const double lean = amount * Get(p, "lean", 0.04);
    Leg legs[2];
    for (int k = 0; k < 2; ++k) {
        const double phase = 2 * kPi * s + (k == 0 ? 0.0 : kPi);
        const double swing = std::max(0.0, std::cos(phase));  // 1 at mid-swing, 0 in stance
        Leg& leg = legs[k];
        leg.hip = -hipAmplitude * std::sin(phase);
        leg.knee = 0.08 * knee + 0.92 * knee * swing * swing;
        // Flat on the ground in stance, toe down in the swing.
        leg.ankle = -(leg.hip + leg.knee) * (1.0 - 0.6 * swing);
        f.rotation[b.thigh[k]] = AxisAngle(1, 0, 0, leg.hip);
        f.rotation[b.calf[k]] = AxisAngle(1, 0, 0, leg.knee);
        f.rotation[b.ankle[k]] = AxisAngle(1, 0, 0, leg.ankle);
        // Arms swing against the leg of their side.
        const double armSwing = arm * std::sin(phase);
        f.rotation[b.upperArm[k]] = Then(AxisAngle(0, 0, 1, k == 0 ? 0.08 : -0.08), AxisAngle(1, 0, 0, armSwing));
        f.rotation[b.forearm[k]] = AxisAngle(1, 0, 0, -(0.2 + 1.1 * arm));
    }
    // The pelvis sinks so that the lower foot stays on the ground (at most
    // 7 cm: a run's deeper knee bends leave both feet off the ground), and
    // turns a little with the stride; the spine leans into the run and
    // turns back.
    const double sink = std::min(0.07, std::min(legs[0].Lift(b), legs[1].Lift(b)));
    f.pelvis[1] -= sink * 100.0;
    const double twist = 0.6 * hipAmplitude * std::sin(2 * kPi * s);
    f.rotation[b.pelvis] = AxisAngle(0, 1, 0, -0.3 * twist);
    f.rotation[b.spine] = AxisAngle(1, 0, 0, lean);
    f.rotation[b.spine1] = AxisAngle(0, 1, 0, 0.5 * twist);
    f.rotation[b.chest] = AxisAngle(0, 1, 0, 0.3 * twist);
    f.rotation[b.neck] = AxisAngle(1, 0, 0, -0.5 * lean);
}

inline Frame RestFrame(const Skeleton& s)
{
    Frame f;
    f.rotation.assign(s.joints.size() + 1, Quat{});
    const int pelvis = std::max(0, s.Find("Pelvis"));
    for (int c = 0; c < 3 && pelvis > 0; ++c) {
        f.pelvis[c] = s.joints[pelvis - 1].offset[c] * 100.0;
    }
    return f;
}

inline std::uint32_t FramesFor(double seconds, double rate) { return static_cast<std::uint32_t>(std::lround(seconds * rate)) + 1; }

inline bool MakeClip(const Skeleton& s, const std::string& kind, const Params& p, Clip& clip)
{
    const double rate = clip.rate;
    const Body b(s);
    if (kind == "still") {
        clip.keyed = false;
        clip.frames.assign(static_cast<std::size_t>(Get(p, "frames", 3)), RestFrame(s));
        return true;
    }
    if (kind == "idle") {
        const std::uint32_t n = FramesFor(Get(p, "seconds", 3), rate);
        const double breath = Get(p, "breath", 0.025);
        for (std::uint32_t i = 0; i < n; ++i) {
            Frame f = RestFrame(s);
            const double phase = 2 * kPi * i / (n - 1);
            f.rotation[b.chest] = AxisAngle(1, 0, 0, -breath * std::sin(phase));
            f.rotation[b.neck] = AxisAngle(1, 0, 0, 0.5 * breath * std::sin(phase));
            for (int k = 0; k < 2; ++k) {
                f.rotation[b.upperArm[k]] = AxisAngle(0, 0, 1, (k == 0 ? 1 : -1) * (0.1 + 0.3 * breath * std::sin(phase)));
                f.rotation[b.forearm[k]] = AxisAngle(1, 0, 0, -0.15);
            }
            clip.frames.push_back(f);
        }
        return true;
    }
    if (kind == "gait") {
        // One cycle of two steps; the root travels at speed.
        const double speed = Get(p, "speed", 1.5);
        const double cadence = Get(p, "cadence", 1.9);
        const std::uint32_t n = FramesFor(2.0 / cadence, rate);
        for (std::uint32_t i = 0; i < n; ++i) {
            Frame f = RestFrame(s);
            GaitPose(b, p, static_cast<double>(i) / (n - 1), 1.0, f);
            // The keys travel exactly the declared speed over the cycle.
            f.root[2] = speed * (i / rate) * 100.0;
            clip.frames.push_back(f);
        }
        for (int k = 0; k < 2; ++k) {
            const double at = (k == 0 ? 0.25 : 0.75) * (n - 1);
            clip.events.push_back(Event{static_cast<std::uint32_t>(std::lround(at)),
                                        k == 0 ? AP::kFootPlantLeft : AP::kFootPlantRight, k == 0 ? 0.25f : 0.75f});
        }
        return true;
    }
    if (kind == "stop") {
        // The stride shrinks to nothing as the speed falls to 0; the phase
        // runs on from a left plant.
        clip.looping = false;
        const double speed = Get(p, "speed", 1.5);
        const double cadence = Get(p, "cadence", 1.9);
        const double seconds = Get(p, "seconds", 0.6);
        const std::uint32_t n = FramesFor(seconds, rate);
        double lastPhase = 0.25;
        for (std::uint32_t i = 0; i < n; ++i) {
            const double t = i / rate;
            const double u = std::min(1.0, t / seconds);
            Frame f = RestFrame(s);
            const double travelled = t - 0.5 * t * u;  // the integral of (1 - t / seconds)
            const double phase = 0.25 + 0.5 * cadence * travelled;
            GaitPose(b, p, phase - std::floor(phase), 1.0 - u, f);
            f.root[2] = speed * travelled * 100.0;
            if (std::floor(phase * 2 - 0.5) > std::floor(lastPhase * 2 - 0.5)) {
                const bool left = std::fmod(std::floor(phase * 2 - 0.5), 2.0) == 0.0;
                clip.events.push_back(Event{i, left ? AP::kFootPlantLeft : AP::kFootPlantRight,
                                            left ? 0.25f : 0.75f});
            }
            lastPhase = phase;
            clip.frames.push_back(f);
        }
        return true;
    }
    if (kind == "turn") {
        // The root turns about y (+ to the left) while each foot in turn
        // lifts and sets down.
        clip.looping = false;
        const double angle = Get(p, "angle", 90) * kPi / 180.0;
        const double seconds = Get(p, "seconds", 0.8);
        const std::uint32_t n = FramesFor(seconds, rate);
        for (std::uint32_t i = 0; i < n; ++i) {
            const double u = static_cast<double>(i) / (n - 1);
            Frame f = RestFrame(s);
            const double eased = u * u * (3 - 2 * u);
            f.rotation[0] = AxisAngle(0, 1, 0, angle * eased);
            for (int k = 0; k < 2; ++k) {
                const double from = k == 0 ? 0.05 : 0.5;
                const double v = (u - from) / 0.4;
                const double lift = v > 0 && v < 1 ? std::sin(kPi * v) : 0.0;
                f.rotation[b.thigh[k]] = AxisAngle(1, 0, 0, -0.35 * lift);
                f.rotation[b.calf[k]] = AxisAngle(1, 0, 0, 0.7 * lift);
                f.rotation[b.ankle[k]] = AxisAngle(1, 0, 0, -0.35 * lift);
            }
            clip.frames.push_back(f);
        }
        clip.events.push_back(Event{static_cast<std::uint32_t>(std::lround(0.45 * (n - 1))), AP::kFootPlantLeft, 0.25f});
        clip.events.push_back(Event{static_cast<std::uint32_t>(std::lround(0.9 * (n - 1))), AP::kFootPlantRight, 0.75f});
        return true;
    }
    // The one-off actions below play once; their events lie after 0.12 s.
    const double seconds = Get(p, "seconds", 1.0);
    const std::uint32_t n = FramesFor(seconds, rate);
    const auto frameAt = [&](double t) { return static_cast<std::uint32_t>(std::lround(std::min(t, seconds) * rate)); };
    // A bell from 0 to 1 and back over [a, b].
    const auto bell = [](double t, double a, double b) {
        if (t <= a || t >= b) return 0.0;
        return std::sin(kPi * (t - a) / (b - a));
    };
    // 0 before a, 1 after b, eased between.
    const auto ramp = [](double t, double a, double b) {
        const double u = std::clamp((t - a) / (b - a), 0.0, 1.0);
        return u * u * (3 - 2 * u);
    };
    if (kind == "kick" || kind == "header" || kind == "tackle") {
        // kick: the kicking leg swings back and through the ball at the
        // contact time; header: the body rises and the head nods through
        // the ball; tackle: the body drops and one leg stretches at the
        // ball. Each carries the kick event at the contact.
        clip.looping = false;
        const double contact = Get(p, "contact", 0.25);
        const double travel = Get(p, "speed", 0.0);
        const double swing = Get(p, "swing", 1.0);
        const int leg = Get(p, "foot", 1) != 0 ? 1 : 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const double t = i / rate;
            Frame f = RestFrame(s);
            f.root[2] = travel * t * 100.0;
            if (kind == "kick") {
                // Back-lift to contact, follow-through after it.
                const double back = bell(t, 0.0, contact) * 0.7 * swing;
                const double through = ramp(t, contact - 0.08, contact + 0.12) - ramp(t, contact + 0.2, seconds);
                const double hip = back - 1.2 * swing * through;
                f.rotation[b.thigh[leg]] = AxisAngle(1, 0, 0, hip);
                f.rotation[b.calf[leg]] = AxisAngle(1, 0, 0, 1.4 * back + 0.1);
                f.rotation[b.upperArm[1 - leg]] = AxisAngle(0, 0, 1, (leg == 0 ? -1 : 1) * 0.9 * through);
                f.rotation[b.spine] = AxisAngle(1, 0, 0, -0.15 * through);
            } else if (kind == "header") {
                const double up = bell(t, 0.0, 2 * contact + 0.1);
                f.root[1] = 35.0 * up;
                f.rotation[b.spine] = AxisAngle(1, 0, 0, 0.25 * bell(t, 0.0, contact) - 0.35 * bell(t, contact - 0.05, contact + 0.3));
                f.rotation[b.neck] = AxisAngle(1, 0, 0, -0.5 * bell(t, contact - 0.1, contact + 0.2));
                for (int k = 0; k < 2; ++k) {
                    f.rotation[b.upperArm[k]] = AxisAngle(0, 0, 1, (k == 0 ? 1 : -1) * 0.8 * up);
                    f.rotation[b.calf[k]] = AxisAngle(1, 0, 0, 0.5 * up);
                }
            } else {
                const double down = ramp(t, 0.0, contact) - ramp(t, seconds - 0.3, seconds);
                f.pelvis[1] -= 55.0 * down;
                f.rotation[b.thigh[leg]] = AxisAngle(1, 0, 0, -1.4 * down);
                f.rotation[b.calf[leg]] = AxisAngle(1, 0, 0, 0.1 * down);
                f.rotation[b.thigh[1 - leg]] = AxisAngle(1, 0, 0, 0.3 * down);
                f.rotation[b.calf[1 - leg]] = AxisAngle(1, 0, 0, 1.5 * down);
                f.rotation[b.spine] = AxisAngle(1, 0, 0, 0.4 * down);
            }
            clip.frames.push_back(f);
        }
        clip.events.push_back(Event{frameAt(contact), AP::kKickEventKind, 0.0f});
        if (kind == "tackle" && Get(p, "slide", 0) != 0) {
            // The stretched leg's foot is on the grass from half-way down
            // until the body starts to rise.
            const std::uint32_t ankle = static_cast<std::uint32_t>(b.ankle[leg]) + 1;
            clip.events.push_back(Event{frameAt(0.5 * contact), 0, 0.0f, AP::kSlideStartEventId, AP::kSlideBoneDataId, ankle});
            clip.events.push_back(Event{frameAt(seconds - 0.3), 0, 0.0f, AP::kSlideEndEventId, AP::kSlideBoneDataId, ankle});
        }
        return true;
    }
    if (kind == "save") {
        // The keeper springs towards his side (side=1 his left, -1 his
        // right; height the dive's rise in metres), arms stretched, catches
        // or parries at the contact and lands.
        clip.looping = false;
        const double side = Get(p, "side", 1);
        const double height = Get(p, "height", 0.4);
        const double reach = Get(p, "reach", 1.5);
        const double contact = Get(p, "contact", 0.3);
        for (std::uint32_t i = 0; i < n; ++i) {
            const double t = i / rate;
            Frame f = RestFrame(s);
            const double out = ramp(t, 0.0, contact + 0.1);
            f.root[0] = side * reach * out * 100.0;
            f.root[1] = height * bell(t, 0.0, 2 * contact + 0.2) * 100.0;
            f.rotation[0] = AxisAngle(0, 0, 1, side * 1.2 * bell(t, 0.0, seconds));
            for (int k = 0; k < 2; ++k) {
                f.rotation[b.upperArm[k]] = AxisAngle(0, 0, 1, (k == 0 ? 1 : -1) * 2.6 * ramp(t, 0.0, contact));
                f.rotation[b.thigh[k]] = AxisAngle(1, 0, 0, -0.3 * out);
            }
            clip.frames.push_back(f);
        }
        const bool catches = Get(p, "catch", 1) != 0;
        clip.events.push_back(Event{frameAt(contact), catches ? AP::kCatchEventKind : AP::kReleaseEventKind, 0.0f});
        if (catches && Get(p, "release", 0) > 0) {
            clip.events.push_back(Event{frameAt(Get(p, "release", 0)), AP::kReleaseEventKind, 0.0f});
        }
        return true;
    }
    if (kind == "fall" || kind == "jump" || kind == "signal" || kind == "gesture") {
        // fall: the body topples backwards to the ground and gets up;
        // jump: straight up with the arms over the head; signal: one arm
        // raised and held (arm=0 left, 1 right, 2 both); gesture: both arms
        // thrown out and back.
        clip.looping = false;
        const int arm = static_cast<int>(Get(p, "arm", 1));
        for (std::uint32_t i = 0; i < n; ++i) {
            const double t = i / rate;
            Frame f = RestFrame(s);
            if (kind == "fall") {
                const double down = ramp(t, 0.1, 0.6) - ramp(t, seconds - 0.5, seconds);
                f.pelvis[1] -= 80.0 * down;
                f.rotation[b.spine] = AxisAngle(1, 0, 0, 1.0 * down);
                for (int k = 0; k < 2; ++k) {
                    f.rotation[b.thigh[k]] = AxisAngle(1, 0, 0, -1.2 * down);
                    f.rotation[b.upperArm[k]] = AxisAngle(0, 0, 1, (k == 0 ? 1 : -1) * 1.2 * down);
                }
            } else if (kind == "jump") {
                const double up = bell(t, 0.15, seconds - 0.1);
                f.root[1] = 45.0 * up;
                for (int k = 0; k < 2; ++k) {
                    f.rotation[b.upperArm[k]] = AxisAngle(0, 0, 1, (k == 0 ? 1 : -1) * 2.8 * up);
                    f.rotation[b.calf[k]] = AxisAngle(1, 0, 0, 0.6 * up);
                }
            } else {
                const double up = kind == "signal" ? ramp(t, 0.0, 0.3) - ramp(t, seconds - 0.3, seconds)
                                                   : bell(t, 0.0, seconds);
                for (int k = 0; k < 2; ++k) {
                    if (kind == "signal" && arm != 2 && arm != k) continue;
                    f.rotation[b.upperArm[k]] = AxisAngle(0, 0, 1, (k == 0 ? 1 : -1) * (kind == "signal" ? 2.9 : 1.6) * up);
                }
            }
            clip.frames.push_back(f);
        }
        // What a held flag hears: the hand of the one raised arm.
        if (kind == "signal" && (arm == 0 || arm == 1))
            clip.events.push_back(Event{0, 0, 0.0f, AP::kHandEventId, 0, arm == 0 ? 1u : 0u});
        return true;
    }
    if (kind == "control" || kind == "poke" || kind == "punch" || kind == "celebrate") {
        // control: the body part (part=0 foot, 1 thigh, 2 chest, 3 head)
        // meets the ball at the contact and gives with it; poke: a standing
        // lunge, one leg reaching forward at the ball; punch: the keeper
        // springs to his side (side=, height=, reach= as a save) with both
        // fists thrust up together; celebrate: two jumps, one fist pumping.
        // Each carries its event at the contact (the kick event; a punch
        // releases).
        clip.looping = false;
        const double contact = Get(p, "contact", 0.25);
        const double travel = Get(p, "speed", 0.0);
        const int part = static_cast<int>(Get(p, "part", 0));
        const int leg = Get(p, "foot", 1) != 0 ? 1 : 0;
        const double side = Get(p, "side", 1);
        const double height = Get(p, "height", 0.4);
        const double reach = Get(p, "reach", 1.0);
        for (std::uint32_t i = 0; i < n; ++i) {
            const double t = i / rate;
            Frame f = RestFrame(s);
            f.root[2] = travel * t * 100.0;
            // Rises to the contact, gives with the ball after it.
            const double meet = bell(t, 0.0, 2 * contact + 0.15);
            if (kind == "control" && part == 0) {
                f.rotation[b.thigh[leg]] = AxisAngle(1, 0, 0, -0.45 * meet);
                f.rotation[b.calf[leg]] = AxisAngle(1, 0, 0, 0.5 * meet);
                f.rotation[b.ankle[leg]] = AxisAngle(1, 0, 0, -0.3 * meet);
                f.rotation[b.spine] = AxisAngle(1, 0, 0, 0.2 * meet);
            } else if (kind == "control" && part == 1) {
                f.rotation[b.thigh[leg]] = AxisAngle(1, 0, 0, -1.45 * meet);
                f.rotation[b.calf[leg]] = AxisAngle(1, 0, 0, 1.5 * meet);
                f.rotation[b.spine] = AxisAngle(1, 0, 0, -0.1 * meet);
                for (int k = 0; k < 2; ++k) f.rotation[b.upperArm[k]] = AxisAngle(0, 0, 1, (k == 0 ? 1 : -1) * 0.7 * meet);
            } else if (kind == "control" && part == 2) {
                f.rotation[b.spine] = AxisAngle(1, 0, 0, -0.3 * meet);
                f.rotation[b.chest] = AxisAngle(1, 0, 0, -0.25 * meet);
                f.rotation[b.neck] = AxisAngle(1, 0, 0, 0.35 * meet);
                for (int k = 0; k < 2; ++k) {
                    f.rotation[b.upperArm[k]] = AxisAngle(0, 0, 1, (k == 0 ? 1 : -1) * 1.1 * meet);
                    f.rotation[b.calf[k]] = AxisAngle(1, 0, 0, 0.35 * meet);
                    f.rotation[b.thigh[k]] = AxisAngle(1, 0, 0, -0.2 * meet);
                }
                f.pelvis[1] -= 0.5 * meet;
            } else if (kind == "control") {
                const double up = bell(t, 0.0, 2 * contact + 0.1);
                f.root[1] = 18.0 * up;
                f.rotation[b.spine] = AxisAngle(1, 0, 0, -0.15 * meet);
                f.rotation[b.neck] = AxisAngle(1, 0, 0, -0.45 * bell(t, contact - 0.12, contact + 0.2));
                for (int k = 0; k < 2; ++k) {
                    f.rotation[b.upperArm[k]] = AxisAngle(0, 0, 1, (k == 0 ? 1 : -1) * 0.9 * up);
                    f.rotation[b.calf[k]] = AxisAngle(1, 0, 0, 0.6 * up);
                }
            } else if (kind == "poke") {
                const double lunge = bell(t, 0.0, 2 * contact + 0.2);
                f.pelvis[1] -= 2.0 * lunge;
                f.rotation[b.thigh[leg]] = AxisAngle(1, 0, 0, -1.05 * lunge);
                f.rotation[b.calf[leg]] = AxisAngle(1, 0, 0, 0.1 * lunge);
                f.rotation[b.ankle[leg]] = AxisAngle(1, 0, 0, 0.4 * lunge);
                f.rotation[b.thigh[1 - leg]] = AxisAngle(1, 0, 0, 0.25 * lunge);
                f.rotation[b.calf[1 - leg]] = AxisAngle(1, 0, 0, 0.9 * lunge);
                f.rotation[b.spine] = AxisAngle(1, 0, 0, 0.35 * lunge);
                f.rotation[b.upperArm[leg]] = AxisAngle(0, 0, 1, (leg == 0 ? -1 : 1) * 0.8 * lunge);
            } else if (kind == "punch") {
                const double out = ramp(t, 0.0, contact + 0.1);
                f.root[0] = side * reach * out * 100.0;
                f.root[1] = height * bell(t, 0.0, 2 * contact + 0.2) * 100.0;
                f.rotation[0] = AxisAngle(0, 0, 1, side * 0.5 * bell(t, 0.0, seconds));
                const double thrust = bell(t, contact - 0.2, contact + 0.15);
                for (int k = 0; k < 2; ++k) {
                    f.rotation[b.upperArm[k]] = AxisAngle(1, 0, 0, -2.5 * ramp(t, 0.0, contact));
                    f.rotation[b.forearm[k]] = AxisAngle(1, 0, 0, -1.2 * (1.0 - thrust) * ramp(t, 0.0, contact));
                    f.rotation[b.thigh[k]] = AxisAngle(1, 0, 0, -0.4 * out);
                    f.rotation[b.calf[k]] = AxisAngle(1, 0, 0, 0.6 * out);
                }
            } else {
                const double hop = std::fabs(std::sin(2 * kPi * t / seconds)) * ramp(t, 0.0, 0.1) * (1.0 - ramp(t, seconds - 0.1, seconds));
                f.root[1] = 30.0 * hop;
                f.rotation[b.upperArm[1]] = AxisAngle(0, 0, 1, -2.9 * ramp(t, 0.0, 0.2));
                f.rotation[b.upperArm[0]] = AxisAngle(1, 0, 0, -1.2 * hop);
                f.rotation[b.forearm[0]] = AxisAngle(1, 0, 0, -1.8 * hop);
                for (int k = 0; k < 2; ++k) f.rotation[b.calf[k]] = AxisAngle(1, 0, 0, 0.8 * hop);
            }
            clip.frames.push_back(f);
        }
        if (kind == "punch") {
            clip.events.push_back(Event{frameAt(contact), AP::kReleaseEventKind, 0.0f});
        } else if (kind != "celebrate") {
            clip.events.push_back(Event{frameAt(contact), AP::kKickEventKind, 0.0f});
        }
        return true;
    }
    if (kind == "set") {
        // The keeper's ready stance, looping: knees bent, body forward,
        // hands out in front, bouncing lightly on his toes.
        const std::uint32_t frames = FramesFor(seconds, rate);
        for (std::uint32_t i = 0; i < frames; ++i) {
            const double bounce = 0.5 + 0.5 * std::cos(4 * kPi * i / (frames - 1));
            Frame f = RestFrame(s);
            f.pelvis[1] -= 12.0 + 2.0 * bounce;
            f.rotation[b.spine] = AxisAngle(1, 0, 0, 0.35);
            f.rotation[b.neck] = AxisAngle(1, 0, 0, -0.3);
            for (int k = 0; k < 2; ++k) {
                f.rotation[b.thigh[k]] = Then(AxisAngle(0, 0, 1, (k == 0 ? 1 : -1) * 0.12), AxisAngle(1, 0, 0, -0.65 - 0.08 * bounce));
                f.rotation[b.calf[k]] = AxisAngle(1, 0, 0, 0.95 + 0.15 * bounce);
                f.rotation[b.ankle[k]] = AxisAngle(1, 0, 0, -0.3);
                f.rotation[b.upperArm[k]] = Then(AxisAngle(0, 0, 1, (k == 0 ? 1 : -1) * 0.45), AxisAngle(1, 0, 0, -0.7));
                f.rotation[b.forearm[k]] = AxisAngle(1, 0, 0, -0.6);
            }
            clip.frames.push_back(f);
        }
        return true;
    }
    std::fprintf(stderr, "mkanim: clip %s: unknown kind %s\n", clip.name.c_str(), kind.c_str());
    return false;
}

// The clip's record: header (frames, looping, rate, events) and channels
// (masks, one key entry per frame keyed every frame, the keys).
inline std::unique_ptr<Node> ClipRecord(const Clip& clip, std::uint32_t joints)
{
    auto record = Group(AP::kClipRecordId);
    Node* header = record->Add(Group(AP::kClipHeaderId));
    const auto frames = static_cast<std::uint32_t>(clip.frames.size());
    header->Add(U32Value(AP::kClipFramesId, frames));
    header->Add(U32Value(AP::kClipLoopingId, clip.looping ? 1 : 0));
    header->Add(F32Value(AP::kClipRateId, clip.rate));
    // One array per event id, the plants' and contacts' first.
    std::vector<std::uint32_t> ids;
    for (const Event& e : clip.events)
        if (std::find(ids.begin(), ids.end(), e.id) == ids.end()) ids.push_back(e.id);
    for (const std::uint32_t id : ids) {
        std::vector<const Event*> of;
        for (const Event& e : clip.events)
            if (e.id == id) of.push_back(&e);
        auto events = Array(id, AP::kEventElementSize, static_cast<std::uint32_t>(of.size()));
        for (std::size_t i = 0; i < of.size(); ++i) {
            const std::size_t at = i * AP::kEventElementSize;
            PutU32(events->data, at + AP::kEventFrameOffset, of[i]->frame);
            PutF32(events->data, at + AP::kEventValueOffset, of[i]->value);
            PutU32(events->data, at + AP::kEventDataIdOffset, of[i]->dataId);
            PutU32(events->data, at + AP::kEventDataOffset, of[i]->data);
            PutU32(events->data, at + AP::kEventKindOffset, of[i]->kind);
        }
        header->Add(std::move(events));
        // The left foot's plants are kind 0, which the clip allows.
        if (id == AP::kFootPlantEventId) header->Add(Array(AP::kKindZeroEventsId, 4, 0));
    }

    Bytes channels(AP::kClipMaskWords * 4, 0);
    std::uint32_t rotations = 0;
    if (clip.keyed) {
        // A rotation for every joint; translations for the root and the
        // pelvis (joints 0 and 1).
        std::uint32_t words[AP::kClipMaskWords] = {};
        for (std::uint32_t j = 0; j < joints && j < AP::kMaskJoints; ++j) {
            words[j / 32] |= std::uint32_t{1} << (j % 32);
        }
        words[3] = 0x3;
        for (std::uint32_t w = 0; w < AP::kClipMaskWords; ++w) {
            PutU32(channels, 4 * w, words[w]);
        }
        rotations = std::min(joints, AP::kMaskJoints);
    }
    const std::size_t tableAt = channels.size();
    channels.resize(tableAt + Padded(2 * frames), 0);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::uint32_t offset = static_cast<std::uint32_t>(channels.size() / 4);
        if (offset > AP::kKeyOffsetMask) {
            return nullptr;
        }
        std::uint16_t entry = static_cast<std::uint16_t>(offset);
        if ((f & 1u) != 0) entry = static_cast<std::uint16_t>(entry | AP::kEveryFrameBit);
        PutU16(channels, tableAt + 2 * f, entry);
        if (!clip.keyed) {
            continue;  // every entry names the (empty) data after the table
        }
        const Frame& fr = clip.frames[f];
        for (std::uint32_t j = 0; j < rotations; ++j) {
            AppendU32(channels, Pack(fr.rotation[j]));
        }
        for (const double* t : {fr.root, fr.pelvis}) {
            for (int c = 0; c < 3; ++c) AppendF32(channels, static_cast<float>(t[c] / AP::kTranslationScale));
        }
    }
    if (channels.size() / 4 > 0xffff) {
        return nullptr;
    }
    auto array = Array(AP::kClipChannelsId, 4, static_cast<std::uint32_t>(channels.size() / 4));
    array->data = channels;
    record->Add(std::move(array));
    return record;
}

inline bool WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "mkanim: cannot write %s\n", path.string().c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline char Folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline bool FoldedLess(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return (unsigned char)Folded(x) < (unsigned char)Folded(y); });
}


}  // namespace AnimClipWriter

namespace AnimClipWriter {

// An animation pack of one skeleton set named `set` holding the clips, with
// its name table sorted as the pack's search expects. False when a clip has
// too many keys or too long a name.
inline bool MakeSingleSetPack(const Skeleton& skeleton, const std::string& set, const std::vector<Clip>& clips, Bytes& out)
{
    std::vector<std::unique_ptr<Node>> sets;
    std::vector<std::pair<const Node*, std::string>> setEntries, clipEntries;
    sets.push_back(Group(AP::kSkeletonSetRecordId));
    Node* list = sets.back()->Add(Group(AP::kSkeletonSetAnimationsId));
    setEntries.emplace_back(sets.back().get(), set);
    for (const Clip& clip : clips) {
        if (clip.name.size() + 5 > AP::kTableElementSize) return false;
        auto record = ClipRecord(clip, static_cast<std::uint32_t>(skeleton.joints.size() + 1));
        if (record == nullptr) return false;
        clipEntries.emplace_back(list->Add(std::move(record)), clip.name);
    }
    std::stable_sort(clipEntries.begin(), clipEntries.end(),
                     [](const auto& a, const auto& b) { return FoldedLess(a.second, b.second); });
    auto tables = Group(AP::kPackTablesId);
    tables->Add(Table(AP::kAnimNameTableId, clipEntries));
    tables->Add(Table(AP::kSkeletonSetTableId, setEntries));
    std::map<const Node*, std::uint32_t> where;
    Write(*tables, out, where);
    for (const auto& s : sets) Write(*s, out, where);
    FillTables(*tables, out, where);
    return true;
}

}  // namespace AnimClipWriter
