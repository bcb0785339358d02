// mkcutscene SOURCE OUT_DIR [SKELETON]
//
// Writes the demo disc's cut-scenes from the readable source SOURCE
// (data/demo/cutscenes/cutscenes.txt):
//   OUT_DIR/cutscene/scripts.xml, onlinescripts.xml   what each cut-scene id plays
//   OUT_DIR/cutscene/scenes.xml                       the recorded scenes
//   OUT_DIR/resources/cutscenes/PAL/<scene>_<set>_<part>.pcl
//                                                     each part: compiled XML with
//                                                     its camera, its animation pack
//                                                     (one clip per actor, keyed by
//                                                     procedure on SKELETON, default
//                                                     PLAYER01_SKEL.txt beside the
//                                                     animation sources) and its actors
// A part file larger than a half of the game's part buffer (81,920 bytes)
// is refused. The source's lines:
//   scene NAME SET [zone=Z] [dof=D] [trophytype=T]      a scene; its parts follow
//   role ROLE NAME                                      a role the scene needs (for its choice)
//   part FRAMES TYPE [keyevery=K]                       a part of the scene (frames of 40 ms; its
//                                                       clips keyed every K frames)
//   camera X Y Z TX TY TZ [X2 Y2 Z2 TX2 TY2 TZ2]        its camera (cm): from, looking at, to
//   actor ROLE_WORDS... : KIND key=value ...            an actor and its clip
//   event FRAME NAME_WORDS...                           an event of the part at that part
//                                                       frame ("Crowd Cheer", "Camera Flash", ...)
//   play CUTSCENE CHOICE SCENE [online]                 cut-scene id CUTSCENE plays SCENE (a
//                                                       scene group of that choice)
// Actor clip kinds (positions in metres, headings in degrees, 0 along +z):
//   walk x= z= heading= speed= delay= stop=   walks from (x, z) from frame delay to stop
//   stand x= z= heading=                      stands, breathing
//   jump x= z= heading= tx= tz= run=          runs to (tx, tz) over `run` frames and jumps
#include "common/AnimClipWriter.h"
#include "common/CmlWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace AnimClipWriter;

constexpr std::size_t kPartLimit = 81920;
// One key per part frame: the game moves a part's animations on 20 ms a
// frame (rate 50) and shows each frame for 40 ms, so the keys move the
// person as far as 40 ms of real movement.
constexpr double kKeyRate = 50.0;
constexpr double kShownSeconds = 0.04;

struct Actor {
    std::string role;
    std::string kind;
    Params params;
};

struct Part {
    int frames = 0;
    int keyEvery = 1;  // part frames between keys
    std::string type = "Normal";
    double camera[12] = {};
    bool cameraMoves = false;
    std::vector<Actor> actors;
    std::vector<std::pair<int, std::string>> events;  // the part's own: frame, name
};

struct Scene {
    std::string name;
    int set = 1;
    std::map<std::string, std::string> attributes;
    std::vector<std::string> roles;
    std::vector<Part> parts;
};

struct Play {
    std::string id, choice, scene;
    bool online = false;
};

double Deg(double d) { return d * kPi / 180.0; }

// The clip of one actor over the part's frames.
bool MakeActorClip(const Skeleton& s, const Actor& a, int frames, int keyEvery, Clip& clip)
{
    clip.rate = float(kKeyRate / keyEvery);
    clip.looping = false;
    const Body b(s);
    const Params& p = a.params;
    const double x0 = Get(p, "x", 0), z0 = Get(p, "z", 0);
    const double heading = Deg(Get(p, "heading", 0));
    // A key every keyEvery part frames, the last at or past the end.
    for (int key = 0; key <= (frames - 1) / keyEvery + 1; ++key) {
        const int i = key * keyEvery;
        Frame f = RestFrame(s);
        const double t = i * kShownSeconds;
        double x = x0, z = z0, h = heading;
        if (a.kind == "walk") {
            const double speed = Get(p, "speed", 1.6);
            const double delay = Get(p, "delay", 0), stop = Get(p, "stop", frames);
            const double moving = std::clamp(double(i), delay, stop) - delay;
            const double dist = speed * moving * kShownSeconds;
            x += std::sin(heading) * dist;
            z += std::cos(heading) * dist;
            if (i > delay && i < stop) {
                Params gait = p;
                gait["speed"] = speed;
                const double cadence = Get(p, "cadence", 1.9);
                const double phase = cadence * 0.5 * (moving * kShownSeconds);
                GaitPose(b, gait, phase - std::floor(phase), 1.0, f);
            }
        } else if (a.kind == "jump") {
            const double run = std::max(1.0, Get(p, "run", 40));
            const double tx = Get(p, "tx", x0), tz = Get(p, "tz", z0);
            const double u = std::min(1.0, i / run);
            x = x0 + (tx - x0) * u;
            z = z0 + (tz - z0) * u;
            if (i < run) {
                h = std::atan2(tx - x0, tz - z0);
                const double speed = std::hypot(tx - x0, tz - z0) / (run * kShownSeconds);
                Params gait = p;
                gait["speed"] = speed;
                gait["cadence"] = 2.6;
                const double phase = 1.3 * t;
                GaitPose(b, gait, phase - std::floor(phase), 1.0, f);
            } else {
                const double since = (i - run) * kShownSeconds;
                const double cycle = since / 0.8 - std::floor(since / 0.8);
                const double up = std::sin(kPi * cycle);
                f.root[1] = 40.0 * up;
                for (int k = 0; k < 2; ++k) {
                    f.rotation[b.upperArm[k]] = AxisAngle(0, 0, 1, (k == 0 ? 1 : -1) * 2.7);
                    f.rotation[b.calf[k]] = AxisAngle(1, 0, 0, 0.7 * up);
                }
            }
        } else if (a.kind == "stand") {
            const double breath = 0.03 * std::sin(2 * kPi * t / 3.0);
            f.rotation[b.chest] = AxisAngle(1, 0, 0, -breath);
            for (int k = 0; k < 2; ++k) f.rotation[b.upperArm[k]] = AxisAngle(0, 0, 1, (k == 0 ? 1 : -1) * 0.12);
        } else {
            std::fprintf(stderr, "mkcutscene: actor %s: unknown clip kind %s\n", a.role.c_str(), a.kind.c_str());
            return false;
        }
        f.root[0] += x * 100.0;
        f.root[2] += z * 100.0;
        f.rotation[0] = AxisAngle(0, 1, 0, h);
        clip.frames.push_back(f);
    }
    return true;
}

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// The part's camera: positions and angles per frame of the match (the same
// two for each part frame), a fixed focal length.
void AddCamera(CmlWriter::Element& cameras, const Part& part)
{
    CmlWriter::Element* camera = cameras.Add("CAMERA");
    CmlWriter::Element* dynamics = camera->Add("Dynamics");
    std::ostringstream pos, ang;
    const int steps = 2 * part.frames;
    pos << steps;
    ang << steps;
    for (int i = 0; i < steps; ++i) {
        // The camera moves with the part's frames: both frames of the
        // match that show one part frame see it alike.
        const double u = part.cameraMoves && part.frames > 1 ? double(i / 2) / (part.frames - 1) : 0.0;
        double c[6];
        for (int k = 0; k < 6; ++k) c[k] = part.camera[k] + (part.cameraMoves ? (part.camera[6 + k] - part.camera[k]) * u : 0.0);
        const double dx = c[3] - c[0], dy = c[4] - c[1], dz = c[5] - c[2];
        const double heading = std::atan2(-dx, -dz) * 180.0 / kPi;
        const double pitch = std::atan2(dy, std::hypot(dx, dz)) * 180.0 / kPi;
        pos << ' ' << Number(c[0]) << ' ' << Number(c[1]) << ' ' << Number(c[2]);
        ang << ' ' << Number(pitch) << ' ' << Number(heading) << " 0";
    }
    dynamics->Add("Crane")->Add("AnimPosList")->AddText("POSLIST", pos.str());
    dynamics->Add("Pan")->Add("AnimPanList")->AddText("ANGLIST", ang.str());
    dynamics->Add("Truck")->Add("FixedFocal")->AddText("FocalLength", "3.2");
    CmlWriter::Element* graphics = camera->Add("Graphics");
    graphics->AddText("Near", "10");
    graphics->AddText("Far", "60000");
    graphics->AddText("ViewPlaneWidth", "1.257");
    graphics->AddText("ViewPlaneHeight", "0.945");
}

bool WritePart(const Skeleton& skeleton, const Scene& scene, std::size_t index, const std::filesystem::path& dir)
{
    const Part& part = scene.parts[index];
    char tag[64];
    std::snprintf(tag, sizeof tag, "%.20s_%d_%zu", scene.name.c_str(), scene.set, index + 1);
    CmlWriter::Element root("CUTSCENEPART");
    root.AddText("CAMERATAG", tag);
    root.AddText("TYPE", part.type);
    root.AddText("NUMFRAMES", std::to_string(part.frames));
    AddCamera(*root.Add("CAMERAS"), part);
    std::vector<Clip> clips;
    CmlWriter::Element* actors = root.Add("ACTORS");
    for (std::size_t a = 0; a < part.actors.size(); ++a) {
        Clip clip;
        clip.name = "actor" + std::to_string(a);
        if (!MakeActorClip(skeleton, part.actors[a], part.frames, part.keyEvery, clip)) return false;
        clips.push_back(std::move(clip));
        CmlWriter::Element* actor = actors->Add("ACTOR");
        actor->AddText("TYPE", part.actors[a].role);
        actor->AddText("ANIMATIONNAME", "actor" + std::to_string(a));
        CmlWriter::Element* script = actor->Add("SCRIPT");
        CmlWriter::Element* show = script->Add("EVENT");
        show->AddText("TIME", "0");
        show->AddText("NAME", "Show");
    }
    if (!part.events.empty()) {
        CmlWriter::Element* script = root.Add("MASTERLOCATOR")->Add("SCRIPT");
        for (const auto& [frame, name] : part.events) {
            CmlWriter::Element* event = script->Add("EVENT");
            event->AddText("TIME", std::to_string(frame));
            event->AddText("NAME", name);
        }
    }
    Bytes pack;
    if (!MakeSingleSetPack(skeleton, "CUTSCENE", clips, pack)) {
        std::fprintf(stderr, "mkcutscene: %s part %zu: cannot write its animation pack\n", scene.name.c_str(), index + 1);
        return false;
    }
    // The pack first (its records are read in place as words).
    root.children.insert(root.children.begin(), std::make_unique<CmlWriter::Element>("ANIMATION"));
    root.children.front()->binary = true;
    root.children.front()->align16 = true;
    root.children.front()->bytes = std::move(pack);
    Bytes image;
    if (!CmlWriter::Write(root, image)) {
        std::fprintf(stderr, "mkcutscene: %s part %zu is too large for the compiled form\n", scene.name.c_str(), index + 1);
        return false;
    }
    if (image.size() > kPartLimit) {
        std::fprintf(stderr, "mkcutscene: %s part %zu is %zu bytes, more than a part buffer's half (%zu)\n",
                     scene.name.c_str(), index + 1, image.size(), kPartLimit);
        return false;
    }
    char name[128];
    std::snprintf(name, sizeof name, "%s_%d_%zu.pcl", scene.name.c_str(), scene.set, index + 1);
    return WriteFile(dir / name, image);
}

std::string XmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

bool WriteText(const std::filesystem::path& path, const std::string& text)
{
    return WriteFile(path, Bytes(text.begin(), text.end()));
}

std::string ScriptsXml(const std::vector<Play>& plays, bool online)
{
    std::map<std::string, std::vector<const Play*>> byId;
    std::vector<std::string> order;
    for (const Play& p : plays) {
        if (online && !p.online) continue;
        if (byId.count(p.id) == 0) order.push_back(p.id);
        byId[p.id].push_back(&p);
    }
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n<CUTSCENES>\n";
    for (const std::string& id : order) {
        out << "  <CUTSCENE type=\"" << XmlEscape(id) << "\">\n    <SCRIPT>\n";
        for (const Play* p : byId[id]) {
            out << "      <SCENEGROUP choice=\"" << XmlEscape(p->choice) << "\"><SCENE name=\"" << XmlEscape(p->scene)
                << "\"/></SCENEGROUP>\n";
        }
        out << "    </SCRIPT>\n  </CUTSCENE>\n";
    }
    out << "</CUTSCENES>\n";
    return out.str();
}

std::string ScenesXml(const std::vector<Scene>& scenes)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n<SCENES>\n";
    for (const Scene& s : scenes) {
        out << "  <CS name=\"" << XmlEscape(s.name) << "\" set=\"" << s.set << "\" numsu=\"" << s.parts.size() << "\"";
        for (const auto& [k, v] : s.attributes) out << ' ' << k << "=\"" << XmlEscape(v) << "\"";
        out << ">\n";
        for (const std::string& r : s.roles) out << "    <ACTOR role=\"" << XmlEscape(r) << "\"/>\n";
        out << "  </CS>\n";
    }
    out << "</SCENES>\n";
    return out.str();
}

bool ReadSource(const std::filesystem::path& path, std::vector<Scene>& scenes, std::vector<Play>& plays)
{
    bool ok = false;
    const auto lines = ReadLines(path, ok);
    if (!ok) {
        std::fprintf(stderr, "mkcutscene: cannot read %s\n", path.string().c_str());
        return false;
    }
    const auto fail = [&](const std::vector<std::string>& w) {
        std::fprintf(stderr, "mkcutscene: %s: cannot read line \"%s ...\"\n", path.string().c_str(), w[0].c_str());
        return false;
    };
    for (const auto& w : lines) {
        try {
            if (w[0] == "scene" && w.size() >= 3) {
                Scene s;
                s.name = w[1];
                s.set = std::stoi(w[2]);
                for (std::size_t i = 3; i < w.size(); ++i) {
                    const auto eq = w[i].find('=');
                    if (eq == std::string::npos) return fail(w);
                    s.attributes[w[i].substr(0, eq)] = w[i].substr(eq + 1);
                }
                scenes.push_back(s);
            } else if (w[0] == "role" && w.size() >= 2 && !scenes.empty()) {
                std::string role;
                for (std::size_t i = 1; i < w.size(); ++i) role += (i > 1 ? " " : "") + w[i];
                scenes.back().roles.push_back(role);
            } else if (w[0] == "part" && (w.size() == 3 || w.size() == 4) && !scenes.empty()) {
                Part p;
                p.frames = std::stoi(w[1]);
                p.type = w[2];
                if (w.size() == 4) {
                    if (w[3].rfind("keyevery=", 0) != 0) return fail(w);
                    p.keyEvery = std::max(1, std::stoi(w[3].substr(9)));
                }
                scenes.back().parts.push_back(p);
            } else if (w[0] == "camera" && (w.size() == 7 || w.size() == 13) && !scenes.empty() &&
                       !scenes.back().parts.empty()) {
                Part& p = scenes.back().parts.back();
                for (std::size_t i = 1; i < w.size(); ++i) p.camera[i - 1] = std::stod(w[i]);
                p.cameraMoves = w.size() == 13;
            } else if (w[0] == "actor" && !scenes.empty() && !scenes.back().parts.empty()) {
                Actor a;
                std::size_t i = 1;
                for (; i < w.size() && w[i] != ":"; ++i) a.role += (i > 1 ? " " : "") + w[i];
                if (i + 1 >= w.size()) return fail(w);
                a.kind = w[i + 1];
                for (std::size_t k = i + 2; k < w.size(); ++k) {
                    const auto eq = w[k].find('=');
                    if (eq == std::string::npos) return fail(w);
                    a.params[w[k].substr(0, eq)] = std::stod(w[k].substr(eq + 1));
                }
                scenes.back().parts.back().actors.push_back(a);
            } else if (w[0] == "event" && w.size() >= 3 && !scenes.empty() && !scenes.back().parts.empty()) {
                std::string name;
                for (std::size_t i = 2; i < w.size(); ++i) name += (i > 2 ? " " : "") + w[i];
                scenes.back().parts.back().events.emplace_back(std::stoi(w[1]), name);
            } else if (w[0] == "play" && (w.size() == 4 || w.size() == 5)) {
                plays.push_back(Play{w[1], w[2], w[3], w.size() == 5 && w[4] == "online"});
            } else {
                return fail(w);
            }
        } catch (const std::exception&) {
            return fail(w);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: mkcutscene SOURCE OUT_DIR [SKELETON]\n"
                    "  Writes OUT_DIR/cutscene/{scripts,onlinescripts,scenes}.xml and the scenes'\n"
                    "  part files OUT_DIR/resources/cutscenes/PAL/<scene>_<set>_<part>.pcl.\n");
        return 0;
    }
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: mkcutscene SOURCE OUT_DIR [SKELETON]\n");
        return 2;
    }
    const std::filesystem::path source = argv[1];
    const std::filesystem::path out = argv[2];
    const std::filesystem::path skeletonPath =
        argc == 4 ? std::filesystem::path(argv[3]) : source.parent_path().parent_path() / "anim" / "PLAYER01_SKEL.txt";
    Skeleton skeleton;
    if (!ReadSkeleton(skeletonPath, skeleton)) return 1;
    std::vector<Scene> scenes;
    std::vector<Play> plays;
    if (!ReadSource(source, scenes, plays)) return 1;
    std::error_code ec;
    std::filesystem::create_directories(out / "cutscene", ec);
    std::filesystem::create_directories(out / "resources" / "cutscenes" / "PAL", ec);
    for (const Scene& s : scenes)
        for (std::size_t i = 0; i < s.parts.size(); ++i)
            if (!WritePart(skeleton, s, i, out / "resources" / "cutscenes" / "PAL")) return 1;
    return WriteText(out / "cutscene" / "scripts.xml", ScriptsXml(plays, false)) &&
                   WriteText(out / "cutscene" / "onlinescripts.xml", ScriptsXml(plays, true)) &&
                   WriteText(out / "cutscene" / "scenes.xml", ScenesXml(scenes))
               ? 0
               : 1;
}
