// mksound: the game's sample packs and sound files from readable recipes.
//
//   mksound [--cache DIR] [--speech DIR] [--players FILE] RECIPES... IOP_OUT EE_OUT
//
// A recipe file (data/demo/sound/*.txt) holds, line by line:
//   pack NAME ID MODE [resident] [size BYTES] [rate HZ]
//                                               a pack "sound/NAME.mpk" of
//                                               game mode MODE ("AllModes"
//                                               for the packs of every mode),
//                                               its samples recorded at HZ
//                                               (48,000 unless given)
//   sample NAME sox ARGS...                     a sample made by
//                                               sox -R -n ... ARGS
//   sample NAME speak TEXT...                   a sample spoken by espeak-ng
//   sample NAME chorus TEXT...                  sung by six espeak-ng voices,
//                                               each pitched and paced a
//                                               little apart, mixed
//   fader NAME VALUE                            a fader of the sound rack
//   policy NAME POLICY PRIORITY                 a stream policy
//   effects FADER                               the effects' fader
//   effect CATEGORY SAMPLE...                   an effect of "GameSfx.xml"
//                                               and its alternatives, each a
//                                               sample of a resident pack
//   music TRACK                                 the track of "MenuMusic.xml"
//   loop INDEX ID BPM BEATS                     one of its loops
//   playlist high|low INDEX...                  its playlists
//   walla-triggers FILE                         the crowd's triggers (FILE
//                                               beside the recipe), copied
//                                               into "WallaModule.xml"
//   wallacat ID NAME SAMPLE...                  a walla category and its
//                                               alternatives
//   mood FIRST LAST CATEGORY VOLUME             moods FIRST-LAST (0-74) of
//                                               the category, written for
//                                               every kind of ground
//   chant-trigger NAME TEAM OPPOSITION DELAY    a trigger of the chants
//   chant NAME generic|IDS PROB MAXPLAY LOOPS SAMPLE...
//                                               a chant group: every side's
//                                               or the chant team ids'
//                                               (comma-separated)
//   team ID NAME...                             a team's chant team id
//   asian TEAMID                                a team of the "Asian" team
//                                               category
//   commentary LANGUAGE PAKFILE                 the commentator's bank: its
//                                               speech pack "sound/LANGUAGE.mpk"
//                                               goes to the --speech folder
//                                               (IOP_OUT unless given; the
//                                               IOP pack file PAKFILE)
//   group ID KIND                               a group of lines (its network
//                                               id is its id)
//   line SAMPLE TEXT...                         a line of the last group
//   linkset SAMPLE...                           lines heard as one recording
//   scores                                      the score sets
//   names TEAM_ID...                            those teams' and their players'
//                                               names (FIRST-LAST: a run of
//                                               ids) from the --players list
//                                               (mkworld's: lines "team ID
//                                               NAME..." and "player TEAM_ID
//                                               PLAYER_ID SURNAME")
// '#' starts a comment. Samples go into the last pack named above them.
// Every text of the commentary is spoken once by espeak-ng, at 12 kHz; the
// language file "LANGUAGE"Commentary.xml and "Commentary.xml" go to EE_OUT.
//
// Samples are made by sox and espeak-ng as child processes, at most one per
// core, and kept in the cache by a hash of their recipe line; each is
// encoded to ADPCM and laid into its pack at a 16-byte boundary. Written:
// IOP_OUT/sound/NAME.mpk, and EE_OUT/sound/ SoundRackConfig.xml,
// StreamPolicies.xml, GameSfx.xml and MenuMusic.xml (when named) and MiniPaks.xml (every pack with its size; resident
// packs with their address in sample memory: the "AllModes" packs from the
// start of the sample area, each mode's after them).
//
// Refused: an effect whose samples lie in packs of both kinds, a resident set past the 2 MiB of sound memory, a mode of more
// than ten packs, a sample past its pack's given size.
#include "common/HelpOption.h"
#include "tools/common/AdpcmEncoder.h"
#include "tools/common/OutputFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr std::uint32_t kSampleArea = 515856;
constexpr std::uint32_t kSoundMemory = 2u * 1024u * 1024u;
constexpr int kModePacks = 10;
constexpr const char* kModes[] = {"Menu", "Normal", "School", "Municiple", "Jungle", "Circus", "Farm", "Toilet"};

struct Sample {
    std::string name;
    std::string line;                // the recipe line (the cache key)
    std::vector<std::string> argv;   // the first command
    bool speak = false;
    bool chorus = false;
    std::string raw;                 // the cached mono 16-bit file at its pack's rate
    int rate = 48000;
    std::uint32_t offset = 0, size = 0;
};

struct Pack {
    std::string name;
    int id = 0;
    std::string mode;
    bool resident = false;
    std::uint32_t givenSize = 0;
    int rate = 48000;
    std::vector<Sample> samples;
    std::vector<std::uint8_t> bytes;
    std::uint32_t address = 0;
};

struct Fader {
    std::string name, value;
};
struct Effect {
    std::string category;
    std::vector<std::string> samples;
};
struct Policy {
    std::string name;
    int policy = 0, priority = 0;
};

struct SpeechLineRecipe {
    int sample = 0;
    std::string text;
};
struct SpeechGroupRecipe {
    int id = 0, kind = 0;
    std::vector<SpeechLineRecipe> lines;
};
struct Speech {
    std::string language, pakFile;
    std::vector<SpeechGroupRecipe> groups;
    std::vector<std::vector<int>> linkSets;
    bool scores = false, names = false;
    std::vector<int> nameTeams;
};

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

std::string Hash(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

int Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> RawFormat(int rate) {
    return {"-r", std::to_string(rate), "-c", "1", "-b", "16", "-e", "signed-integer", "-t", "raw"};
}

// Makes one sample into its cache file unless it is there.
bool Make(Sample& s) {
    if (std::filesystem::exists(s.raw)) return true;
    const std::string tmp = s.raw + ".part";
    std::vector<std::string> cmd;
    const std::vector<std::string> format = RawFormat(s.rate);
    if (s.chorus) {
        // Six voices, each detuned and paced apart, mixed into one crowd.
        constexpr const char* kVoices[6] = {"en+m1", "en+m3", "en+m5", "en+m7", "en+f2", "en+m2"};
        constexpr int kPitch[6] = {35, 42, 50, 28, 58, 46};
        constexpr int kSpeed[6] = {150, 158, 144, 162, 152, 147};
        std::vector<std::string> mix = {"sox", "-R", "-m"};
        std::vector<std::string> wavs;
        for (int v = 0; v < 6; ++v) {
            const std::string wav = s.raw + ".v" + std::to_string(v) + ".wav";
            const std::vector<std::string> speak = {"espeak-ng", "-v", kVoices[v], "-p", std::to_string(kPitch[v]),
                                                    "-s", std::to_string(kSpeed[v]), "-w", wav, s.argv[0]};
            if (Run(speak) != 0) return false;
            wavs.push_back(wav);
            mix.push_back("-v");
            mix.push_back("0.3");
            mix.push_back(wav);
        }
        mix.insert(mix.end(), format.begin(), format.end());
        mix.push_back(tmp);
        for (const char* e : {"highpass", "200", "reverb", "60", "gain", "-n", "-3"}) mix.push_back(e);
        const bool ok = Run(mix) == 0;
        for (const std::string& w : wavs) std::filesystem::remove(w);
        if (!ok) return false;
    } else if (s.speak) {
        const std::string wav = s.raw + ".speak.wav";
        std::vector<std::string> speak = {"espeak-ng", "-w", wav};
        speak.insert(speak.end(), s.argv.begin(), s.argv.end());
        if (Run(speak) != 0) return false;
        cmd = {"sox", "-R", wav};
        cmd.insert(cmd.end(), format.begin(), format.end());
        cmd.push_back(tmp);
        const bool ok = Run(cmd) == 0;
        std::filesystem::remove(wav);
        if (!ok) return false;
    } else {
        cmd = {"sox", "-R", "-n"};
        cmd.insert(cmd.end(), format.begin(), format.end());
        cmd.push_back(tmp);
        cmd.insert(cmd.end(), s.argv.begin(), s.argv.end());
        if (Run(cmd) != 0) return false;
    }
    std::filesystem::rename(tmp, s.raw);
    return true;
}

std::vector<std::int16_t> ReadRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> pcm(bytes.size() / 2);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = std::int16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8));
    return pcm;
}

bool Fail(const std::string& what) {
    std::fprintf(stderr, "mksound: %s\n", what.c_str());
    return false;
}

struct Chant {
    std::string name, members, probability, maxPlay, loops;
    std::vector<std::string> samples;
};

struct Effects {
    std::string wallaTriggers;
    std::vector<std::vector<std::string>> wallaCats, moods, chantTriggers, teams;
    std::vector<Chant> chants;
    std::vector<std::string> asian;
    std::string fader;
    std::vector<Effect> list;
    std::string track;
    std::vector<std::vector<std::string>> loops;
    std::vector<std::string> high, low;
};

bool ReadRecipe(const std::string& path, std::vector<Pack>& packs, std::vector<Fader>& faders,
                std::vector<Policy>& policies, Effects& effects, Speech& speech, const std::string& cache) {
    std::ifstream in(path);
    if (!in) return Fail(path + " cannot be read");
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (w[0] == "pack" && w.size() >= 4) {
            Pack p;
            p.name = w[1];
            p.id = std::atoi(w[2].c_str());
            p.mode = w[3];
            for (std::size_t i = 4; i < w.size(); ++i) {
                if (w[i] == "resident") p.resident = true;
                else if (w[i] == "size" && i + 1 < w.size()) p.givenSize = std::uint32_t(std::atol(w[++i].c_str()));
                else if (w[i] == "rate" && i + 1 < w.size()) p.rate = std::atoi(w[++i].c_str());
                else return Fail(where + "unknown pack word \"" + w[i] + "\"");
            }
            packs.push_back(p);
        } else if (w[0] == "sample" && w.size() >= 4 && (w[2] == "sox" || w[2] == "speak" || w[2] == "chorus")) {
            if (packs.empty()) return Fail(where + "a sample before any pack");
            Sample s;
            s.name = w[1];
            s.speak = w[2] == "speak";
            s.chorus = w[2] == "chorus";
            s.line = line;
            s.argv.assign(w.begin() + 3, w.end());
            if (s.speak || s.chorus) {  // the text as one argument
                std::string text;
                for (std::size_t i = 3; i < w.size(); ++i) text += (i > 3 ? " " : "") + w[i];
                s.argv = {text};
            }
            s.rate = packs.back().rate;
            s.raw = cache + "/" + Hash(s.line + (s.rate != 48000 ? " @" + std::to_string(s.rate) : "")) + ".raw";
            packs.back().samples.push_back(s);
        } else if (w[0] == "fader" && w.size() == 3) {
            faders.push_back({w[1], w[2]});
        } else if (w[0] == "effects" && w.size() == 2) {
            effects.fader = w[1];
        } else if (w[0] == "music" && w.size() == 2) {
            effects.track = w[1];
        } else if (w[0] == "loop" && w.size() == 5) {
            effects.loops.emplace_back(w.begin() + 1, w.end());
        } else if (w[0] == "playlist" && w.size() >= 3 && (w[1] == "high" || w[1] == "low")) {
            (w[1] == "high" ? effects.high : effects.low).assign(w.begin() + 2, w.end());
        } else if (w[0] == "effect" && w.size() >= 3) {
            effects.list.push_back({w[1], std::vector<std::string>(w.begin() + 2, w.end())});
        } else if (w[0] == "walla-triggers" && w.size() == 2) {
            effects.wallaTriggers = (std::filesystem::path(path).parent_path() / w[1]).string();
        } else if (w[0] == "wallacat" && w.size() >= 4) {
            effects.wallaCats.emplace_back(w.begin() + 1, w.end());
        } else if (w[0] == "mood" && w.size() == 5) {
            effects.moods.emplace_back(w.begin() + 1, w.end());
        } else if (w[0] == "chant-trigger" && w.size() == 5) {
            effects.chantTriggers.emplace_back(w.begin() + 1, w.end());
        } else if (w[0] == "chant" && w.size() >= 7) {
            effects.chants.push_back({w[1], w[2], w[3], w[4], w[5], std::vector<std::string>(w.begin() + 6, w.end())});
        } else if (w[0] == "team" && w.size() >= 3) {
            std::string name;
            for (std::size_t i = 2; i < w.size(); ++i) name += (i > 2 ? " " : "") + w[i];
            effects.teams.push_back({w[1], name});
        } else if (w[0] == "asian" && w.size() == 2) {
            effects.asian.push_back(w[1]);
        } else if (w[0] == "commentary" && w.size() == 3) {
            speech.language = w[1];
            speech.pakFile = w[2];
        } else if (w[0] == "group" && w.size() == 3 && !speech.language.empty()) {
            speech.groups.push_back({std::atoi(w[1].c_str()), std::atoi(w[2].c_str()), {}});
        } else if (w[0] == "line" && w.size() >= 3 && !speech.groups.empty()) {
            std::string text;
            for (std::size_t i = 2; i < w.size(); ++i) text += (i > 2 ? " " : "") + w[i];
            speech.groups.back().lines.push_back({std::atoi(w[1].c_str()), text});
        } else if (w[0] == "linkset" && w.size() >= 3 && !speech.language.empty()) {
            std::vector<int> members;
            for (std::size_t i = 1; i < w.size(); ++i) members.push_back(std::atoi(w[i].c_str()));
            speech.linkSets.push_back(members);
        } else if (w[0] == "scores" && w.size() == 1 && !speech.language.empty()) {
            speech.scores = true;
        } else if (w[0] == "names" && w.size() >= 2 && !speech.language.empty()) {
            speech.names = true;
            for (std::size_t i = 1; i < w.size(); ++i) {
                // "FIRST-LAST" names a run of team ids.
                const std::size_t dash = w[i].find('-', 1);
                const int first = std::atoi(w[i].c_str());
                const int last = dash == std::string::npos ? first : std::atoi(w[i].c_str() + dash + 1);
                if (last < first || last - first > 1000) return Fail(path + ": bad team ids \"" + w[i] + "\"");
                for (int id = first; id <= last; ++id) speech.nameTeams.push_back(id);
            }
        } else if (w[0] == "policy" && w.size() == 4) {
            policies.push_back({w[1], std::atoi(w[2].c_str()), std::atoi(w[3].c_str())});
        } else {
            return Fail(where + "cannot read \"" + line + "\"");
        }
    }
    return true;
}

bool MakeAll(std::vector<Pack>& packs) {
    std::vector<Sample*> all;
    for (Pack& p : packs)
        for (Sample& s : p.samples) all.push_back(&s);
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<char> ok(all.size(), 0);
    for (std::size_t first = 0; first < all.size(); first += workers) {
        std::vector<std::thread> running;
        for (std::size_t i = first; i < all.size() && i < first + workers; ++i)
            running.emplace_back([&, i] { ok[i] = Make(*all[i]) ? 1 : 0; });
        for (std::thread& t : running) t.join();
    }
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!ok[i]) return Fail("sample \"" + all[i]->name + "\" could not be made");
    return true;
}

bool Lay(Pack& p) {
    for (Sample& s : p.samples) {
        const std::vector<std::uint8_t> adpcm = AdpcmEncoder::Encode(ReadRaw(s.raw));
        while (p.bytes.size() % 16) p.bytes.push_back(0);
        s.offset = std::uint32_t(p.bytes.size());
        s.size = std::uint32_t(adpcm.size());
        p.bytes.insert(p.bytes.end(), adpcm.begin(), adpcm.end());
    }
    if (p.givenSize) {
        if (p.bytes.size() > p.givenSize) {
            for (const Sample& s : p.samples)
                if (s.offset + s.size > p.givenSize)
                    return Fail("sample \"" + s.name + "\" lies past the end of pack \"" + p.name + "\"");
        }
        p.bytes.resize(p.givenSize, 0);
    }
    return true;
}

bool Place(std::vector<Pack>& packs) {
    std::uint32_t common = kSampleArea;
    for (Pack& p : packs)
        if (p.mode == "AllModes" && p.resident) {
            p.address = common;
            common += std::uint32_t(p.bytes.size());
        }
    if (common > kSoundMemory) return Fail("the resident packs pass the end of sound memory");
    for (const char* mode : kModes) {
        std::uint32_t at = common;
        int count = 0;
        for (Pack& p : packs) {
            if (p.mode != mode) continue;
            ++count;
            if (!p.resident) continue;
            p.address = at;
            at += std::uint32_t(p.bytes.size());
            if (at > kSoundMemory) return Fail(std::string("the resident packs of ") + mode + " pass the end of sound memory");
        }
        if (count > kModePacks) return Fail(std::string("game mode ") + mode + " has more than ten packs");
    }
    for (const Pack& p : packs) {
        bool known = p.mode == "AllModes";
        for (const char* mode : kModes) known = known || p.mode == mode;
        if (!known) return Fail("pack \"" + p.name + "\" names an unknown game mode \"" + p.mode + "\"");
    }
    return true;
}

std::string PackXml(const Pack& p) {
    std::string x = "    <MiniPak Name=\"sound/" + p.name + ".mpk\" ID=\"" + std::to_string(p.id) + "\" Size=\"" +
                    std::to_string(p.bytes.size()) + "\"";
    if (p.resident) x += " Resident=\"1\" Address=\"" + std::to_string(p.address) + "\"";
    x += "/>\n";
    return x;
}

// Where a sample lies (its first pack of that name, resident packs first).
bool FindSample(const std::vector<Pack>& packs, const std::string& name, const Pack*& in, const Sample*& found) {
    in = nullptr;
    found = nullptr;
    for (int pass = 0; pass < 2 && !found; ++pass)
        for (const Pack& p : packs)
            for (const Sample& s : p.samples)
                if (!found && p.resident == (pass == 0) && s.name == name) found = &s, in = &p;
    return found != nullptr;
}

std::string SampleXml(const std::string& name, const Pack& in, const Sample& s, const std::string& extra = "") {
    return "<Sample Id=\"" + name + "\" MiniPak=\"" + std::to_string(in.id) + "\" Offset=\"" + std::to_string(s.offset) +
           "\" Size=\"" + std::to_string(s.size) + "\"" + extra + "/>";
}

// "GameSfx.xml": the effects' fader, the DEFAULT definition and each
// effect's alternatives where they lie. The match's effects lie in resident
// packs, the crowd's reactions may stream; one effect's samples all lie in
// packs of one kind.
bool EffectsXml(const Effects& effects, const std::vector<Pack>& packs, std::string& x) {
    x = "<GameSfx>\n  <Faders Sfx=\"" + effects.fader + "\" Home=\"HOME\" Away=\"AWAY\"/>\n";
    x += "  <Sample Name=\"DEFAULT\" Pitch=\"1881\" Attack=\"4\" Release=\"16\" Volume=\"12288\"/>\n";
    x += "  <Categories>\n";
    for (const Effect& e : effects.list) {
        x += "    <Category Name=\"" + e.category + "\">\n";
        int resident = -1;
        for (const std::string& name : e.samples) {
            const Pack* in = nullptr;
            const Sample* found = nullptr;
            if (!FindSample(packs, name, in, found)) return Fail("effect \"" + e.category + "\" names \"" + name + "\", no sample");
            if (resident >= 0 && resident != int(in->resident))
                return Fail("effect \"" + e.category + "\" has samples in packs of both kinds");
            resident = int(in->resident);
            x += "      " + SampleXml(name, *in, *found) + "\n";
        }
        x += "    </Category>\n";
    }
    x += "  </Categories>\n</GameSfx>\n";
    return true;
}

std::string MusicXml(const Effects& e) {
    std::string x = "<MenuMusic>\n  <Track Name=\"" + e.track + "\">\n    <Index>\n";
    for (const std::vector<std::string>& l : e.loops)
        x += "      <Loop Index=\"" + l[0] + "\" Id=\"" + l[1] + "\" BPM=\"" + l[2] + "\" NUMBEATS=\"" + l[3] + "\"/>\n";
    x += "    </Index>\n";
    for (const auto& [name, list] : {std::make_pair("PlaylistHigh", &e.high), std::make_pair("PlaylistLow", &e.low)}) {
        x += std::string("    <") + name + ">";
        for (const std::string& i : *list) x += "<Loop Index=\"" + i + "\"/>";
        x += std::string("</") + name + ">\n";
    }
    x += "  </Track>\n</MenuMusic>\n";
    return x;
}

// "WallaModule.xml": the crowd's triggers as the recipe's file holds them,
// the walla's categories and its moods at every ground's offset.
bool WallaXml(const Effects& e, const std::vector<Pack>& packs, std::string& x) {
    std::string triggers;
    if (!e.wallaTriggers.empty()) {
        std::ifstream in(e.wallaTriggers);
        if (!in) return Fail(e.wallaTriggers + " cannot be read");
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        const std::size_t open = all.find("<WallaModule>"), close = all.rfind("</WallaModule>");
        if (open == std::string::npos || close == std::string::npos || close < open)
            return Fail(e.wallaTriggers + " holds no <WallaModule> element");
        triggers = all.substr(open + 13, close - open - 13);
    }
    x = "<WallaModule>" + triggers + "\n  <Faders Home=\"HOME\" Away=\"AWAY\"/>\n  <XFader Attack=\"32\" Release=\"5\"/>\n";
    x += "  <Sample Name=\"DEFAULT\" Pitch=\"3763\" Volume=\"14000\"/>\n  <WallaCats>\n";
    for (const std::vector<std::string>& c : e.wallaCats) {
        x += "    <WallaCat ID=\"" + c[0] + "\" Name=\"" + c[1] + "\"><Samples>\n";
        for (std::size_t i = 2; i < c.size(); ++i) {
            const Pack* in = nullptr;
            const Sample* found = nullptr;
            if (!FindSample(packs, c[i], in, found)) return Fail("walla category \"" + c[1] + "\" names \"" + c[i] + "\", no sample");
            x += "      " + SampleXml(c[i], *in, *found) + "\n";
        }
        x += "    </Samples></WallaCat>\n";
    }
    x += "  </WallaCats>\n  <Moods>\n";
    for (int offset : {0, 100, 200, 300, 500})
        for (const std::vector<std::string>& m : e.moods)
            for (int n = std::atoi(m[0].c_str()); n <= std::atoi(m[1].c_str()) && n < 75; ++n)
                x += "    <Mood POS=\"" + std::to_string(offset + n) + "\" CatOne=\"" + m[2] + "\" VolOne=\"" + m[3] +
                     "\" CatTwo=\"-1\"/>\n";
    x += "  </Moods>\n  <Walla/>\n</WallaModule>\n";
    return true;
}

// "ChantModule.xml": the fans' faders, triggers and chant groups.
bool ChantXml(const Effects& e, const std::vector<Pack>& packs, std::string& x) {
    x = "<ChantModule>\n  <Faders Home=\"HOME\" Away=\"AWAY\"/>\n";
    x += "  <Sample Name=\"DEFAULT\" Pitch=\"3763\" Attack=\"50\" Release=\"15\" Volume=\"12000\"/>\n  <Triggers>\n";
    for (const std::vector<std::string>& t : e.chantTriggers)
        x += "    <Trigger Name=\"" + t[0] + "\" Team=\"" + t[1] + "\" Opposition=\"" + t[2] + "\" Delay=\"" + t[3] + "\"/>\n";
    x += "  </Triggers>\n  <Chants>\n";
    for (const Chant& c : e.chants) {
        const bool generic = c.members == "generic";
        x += "    <ChantGroup Name=\"" + c.name + "\" Generic=\"" + (generic ? "1" : "0") + "\" Probability=\"" +
             c.probability + "\" MaxPlay=\"" + c.maxPlay + "\">\n";
        if (!generic) {
            x += "      <Teams>";
            std::stringstream ids(c.members);
            for (std::string id; std::getline(ids, id, ',');) x += "<Team ID=\"" + id + "\"/>";
            x += "</Teams>\n";
        }
        x += "      <Samples>\n";
        for (const std::string& name : c.samples) {
            const Pack* in = nullptr;
            const Sample* found = nullptr;
            if (!FindSample(packs, name, in, found)) return Fail("chant \"" + c.name + "\" names \"" + name + "\", no sample");
            x += "        " + SampleXml(name, *in, *found, " MaxLoop=\"" + c.loops + "\"") + "\n";
        }
        x += "      </Samples>\n    </ChantGroup>\n";
    }
    x += "  </Chants>\n</ChantModule>\n";
    return true;
}

// "Teams.xml": the teams' chant team ids and the "Asian" team category.
std::string TeamsXml(const Effects& e) {
    std::string x = "<ChantTeams>\n  <Teams>\n";
    for (const std::vector<std::string>& t : e.teams) x += "    <Team Name=\"" + t[1] + "\" Id=\"" + t[0] + "\"/>\n";
    x += "  </Teams>\n  <TeamCats>\n    <TeamCat Name=\"Asian\"><LinkTeams>";
    for (const std::string& id : e.asian) x += "<Team ID=\"" + id + "\"/>";
    x += "</LinkTeams></TeamCat>\n  </TeamCats>\n</ChantTeams>\n";
    return x;
}

bool Write(const std::string& path, const std::string& text);

std::string NumberWord(int n) {
    static const char* const kSmall[] = {"nil",     "one",     "two",       "three",    "four",    "five",    "six",
                                         "seven",   "eight",   "nine",      "ten",      "eleven",  "twelve",  "thirteen",
                                         "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
    static const char* const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
    if (n < 20) return kSmall[n];
    return std::string(kTens[n / 10]) + (n % 10 ? std::string(" ") + kSmall[n % 10] : "");
}

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

struct SpeechTeam {
    int id = 0;
    std::string name;
    int first = 0;  // the sample id of its first form
};
struct SpeechPlayer {
    int id = 0;
    std::string surname;
    int first = 0;
};

// The score sets: the short form's level scores (566-571) and its other
// scores (572, sample ids 2463 + 6h + a; 3-1 also as 583), the long form's
// level scores (602 + 12h) and others (603, ids 2521 + h + 11a), and the
// numbers said after the team names (522 by home goals, 523 by 80 - away
// goals).
void AddScores(Speech& speech, int& next) {
    auto group = [&](int id) -> SpeechGroupRecipe& {
        speech.groups.push_back({id, 0, {}});
        return speech.groups.back();
    };
    auto score = [](int h, int a) { return NumberWord(h) + " " + NumberWord(a); };
    for (int h = 0; h <= 5; ++h) group(566 + h).lines.push_back({next++, NumberWord(h) + " all"});
    SpeechGroupRecipe& shortForm = group(572);
    for (int h = 0; h <= 5; ++h)
        for (int a = 0; a <= 5; ++a)
            if (h != a) shortForm.lines.push_back({2463 + 6 * h + a, score(h, a)});
    group(583).lines.push_back({next++, score(3, 1)});
    for (int h = 0; h <= 10; ++h) group(602 + 12 * h).lines.push_back({next++, NumberWord(h) + " all"});
    SpeechGroupRecipe& longForm = group(603);
    for (int a = 0; a <= 10; ++a)
        for (int h = 0; h <= 10; ++h)
            if (h != a) longForm.lines.push_back({2521 + h + 11 * a, score(h, a)});
    SpeechGroupRecipe& home = group(522);
    for (int h = 0; h <= 10; ++h) home.lines.push_back({next++, NumberWord(h)});
    SpeechGroupRecipe& away = group(523);
    for (int i = 0; i <= 80; ++i) away.lines.push_back({next++, NumberWord(80 - i)});
}

bool ReadPlayers(const std::string& path, const std::vector<int>& wanted, std::vector<SpeechTeam>& teams,
                 std::vector<SpeechPlayer>& players) {
    std::ifstream in(path);
    if (!in) return Fail(path + " cannot be read");
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> w = Words(line);
        const bool named = w.size() >= 3 && std::find(wanted.begin(), wanted.end(), std::atoi(w[1].c_str())) != wanted.end();
        if (w.size() >= 3 && w[0] == "team") {
            if (!named) continue;
            std::string name;
            for (std::size_t i = 2; i < w.size(); ++i) name += (i > 2 ? " " : "") + w[i];
            teams.push_back({std::atoi(w[1].c_str()), name, 0});
        } else if (w.size() >= 4 && w[0] == "player") {
            if (!named) continue;
            if (std::any_of(players.begin(), players.end(), [&](const SpeechPlayer& p) { return p.id == std::atoi(w[2].c_str()); }))
                continue;  // in two squads: named once
            std::string name;
            for (std::size_t i = 3; i < w.size(); ++i) name += (i > 3 ? " " : "") + w[i];
            players.push_back({std::atoi(w[2].c_str()), name, 0});
        } else if (!w.empty()) {
            return Fail(path + ": cannot read \"" + line + "\"");
        }
    }
    return true;
}

// The speech pack and the two commentary files.
bool MakeSpeech(Speech& speech, const std::string& cache, const std::string& players, const std::string& speechOut,
                const std::string& eeOut) {
    int next = 3000;
    for (const SpeechGroupRecipe& g : speech.groups)
        for (const SpeechLineRecipe& l : g.lines) next = std::max(next, l.sample + 1);
    if (speech.scores) AddScores(speech, next);
    std::vector<SpeechTeam> teams;
    std::vector<SpeechPlayer> squad;
    if (speech.names) {
        if (players.empty())
            std::fprintf(stderr, "mksound: no --players list: the commentator names nobody\n");
        else if (!ReadPlayers(players, speech.nameTeams, teams, squad))
            return false;
        for (std::size_t i = 0; i < teams.size(); ++i) teams[i].first = 19000 + 4 * int(i);
        for (std::size_t i = 0; i < squad.size(); ++i) squad[i].first = 20000 + 2 * int(i);
        if (teams.size() > 250 || squad.size() > 22000) return Fail("too many names for the bank's sample ids");
    }
    auto teamForm = [](const std::string& name, int form) {
        return form == 2 ? name + "'s" : form == 3 ? "for " + name : name;
    };
    auto playerForm = [](const std::string& name, int variant) { return variant ? name + "!" : name; };
    // Every text once.
    Pack pack;
    pack.name = speech.language;
    // Speech is heard well enough at 12 kHz, a little brisker than espeak-ng's
    // default pace, without the silence around it: the whole bank lives in
    // sound memory for the run.
    pack.rate = 12000;
    std::map<std::string, std::size_t> byText;
    auto want = [&](const std::string& text) {
        if (byText.count(text)) return;
        Sample s;
        s.name = text;
        s.speak = true;
        s.line = "speak " + text;
        s.argv = {"-p", "50", "-s", "185", text};
        s.rate = pack.rate;
        s.raw = cache + "/" + Hash(s.line + " @12000 brisk speech") + ".raw";
        byText[text] = pack.samples.size();
        pack.samples.push_back(s);
    };
    for (const SpeechGroupRecipe& g : speech.groups)
        for (const SpeechLineRecipe& l : g.lines) want(l.text);
    for (const SpeechTeam& t : teams)
        for (int f = 0; f < 4; ++f) want(teamForm(t.name, f));
    for (const SpeechPlayer& p : squad)
        for (int v = 0; v < 2; ++v) want(playerForm(p.surname, v));
    std::vector<Pack> one{pack};
    if (!MakeAll(one) || !Lay(one[0])) return false;
    const Pack& laid = one[0];
    auto at = [&](const std::string& text) { return laid.samples[byText[text]]; };
    auto lineXml = [&](int sample, const std::string& text) {
        const Sample& s = at(text);
        return "<LINE SAMPLE=\"" + std::to_string(sample) + "\" OFFSET=\"" + std::to_string(s.offset) + "\" SIZE=\"" +
               std::to_string(s.size) + "\" TEXT=\"" + Escape(text) + "\"/>";
    };
    std::string x = "<Commentary>\n  <MiniPak Size=\"" + std::to_string(laid.bytes.size()) + "\"/>\n";
    for (const SpeechGroupRecipe& g : speech.groups) {
        x += "  <GROUP ID=\"" + std::to_string(g.id) + "\" NETID=\"" + std::to_string(g.id) + "\" KIND=\"" +
             std::to_string(g.kind) + "\">";
        for (const SpeechLineRecipe& l : g.lines) x += lineXml(l.sample, l.text);
        x += "</GROUP>\n";
    }
    for (const std::vector<int>& set : speech.linkSets) {
        x += "  <LINKSET>";
        for (int m : set) x += "<MEMBER SAMPLE=\"" + std::to_string(m) + "\"/>";
        x += "</LINKSET>\n";
    }
    if (!teams.empty() || !squad.empty()) {
        x += "  <NAMES>\n";
        for (const SpeechTeam& t : teams)
            for (int f = 0; f < 4; ++f) x += "    " + lineXml(t.first + f, teamForm(t.name, f)) + "\n";
        for (const SpeechPlayer& p : squad)
            for (int v = 0; v < 2; ++v) x += "    " + lineXml(p.first + v, playerForm(p.surname, v)) + "\n";
        x += "  </NAMES>\n";
    }
    for (const SpeechTeam& t : teams)
        x += "  <TEAM ID=\"" + std::to_string(t.id) + "\" LINE0=\"" + std::to_string(t.first) + "\" LINE1=\"" +
             std::to_string(t.first + 1) + "\" LINE2=\"" + std::to_string(t.first + 2) + "\" LINE3=\"" +
             std::to_string(t.first + 3) + "\"/>\n";
    for (const SpeechPlayer& p : squad)
        x += "  <PLAYER ID=\"" + std::to_string(p.id) + "\" NAME0=\"" + std::to_string(p.first) + "\" NAME1=\"" +
             std::to_string(p.first + 1) + "\"/>\n";
    x += "</Commentary>\n";
    // The commentator's level: his lines stand out over the stands' murmur
    // and leave room for a goal's roar and a whistle beside them.
    constexpr int kSpeechVolume = 19000;
    const std::string config = "<CommentaryConfig>\n  <FADER value=\"COMMENTARY\"/>\n  <COMMENTARY Language=\"" +
                               speech.language + "\" PakFile=\"" + speech.pakFile + "\" Name=\"sound/" +
                               speech.language + ".mpk\" Pitch=\"1024\" Volume=\"" + std::to_string(kSpeechVolume) +
                               "\"/>\n</CommentaryConfig>\n";
    std::filesystem::create_directories(speechOut + "/sound");
    const std::string mpk = speechOut + "/sound/" + speech.language + ".mpk";
    if (!WriteOutputFile(mpk, laid.bytes.data(), laid.bytes.size())) return Fail(mpk + " cannot be written");
    return Write(eeOut + "/sound/" + speech.language + "Commentary.xml", x) &&
           Write(eeOut + "/sound/Commentary.xml", config);
}

bool Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!WriteOutputFile(path, text.data(), text.size())) return Fail(path + " cannot be written");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const usage = "usage: mksound [--cache DIR] [--speech DIR] [--players FILE] RECIPES... IOP_OUT EE_OUT\n";
    if (HelpAsked(argc, argv)) return ShowUsage(usage, true);
    std::string cache = ".", speechOut, players;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cache") == 0 && i + 1 < argc)
            cache = argv[++i];
        else if (std::strcmp(argv[i], "--speech") == 0 && i + 1 < argc)
            speechOut = argv[++i];
        else if (std::strcmp(argv[i], "--players") == 0 && i + 1 < argc)
            players = argv[++i];
        else
            args.push_back(argv[i]);
    }
    if (args.size() < 3) return ShowUsage(usage, false);
    const std::string eeOut = args.back();
    args.pop_back();
    const std::string iopOut = args.back();
    args.pop_back();
    std::filesystem::create_directories(cache);
    std::vector<Pack> packs;
    std::vector<Fader> faders;
    std::vector<Policy> policies;
    Effects effects;
    Speech speech;
    for (const std::string& recipe : args)
        if (!ReadRecipe(recipe, packs, faders, policies, effects, speech, cache)) return 1;
    if (!speech.language.empty()) {
        if (speechOut.empty()) speechOut = iopOut;
        if (!MakeSpeech(speech, cache, players, speechOut, eeOut)) return 1;
    }
    if (!MakeAll(packs)) return 1;
    for (Pack& p : packs)
        if (!Lay(p)) return 1;
    if (!Place(packs)) return 1;

    for (const Pack& p : packs) {
        const std::string path = iopOut + "/sound/" + p.name + ".mpk";
        std::filesystem::create_directories(iopOut + "/sound");
        if (!WriteOutputFile(path, p.bytes.data(), p.bytes.size())) return Fail(path + " cannot be written"), 1;
    }
    std::string rack = "<SoundRack>\n";
    for (const Fader& f : faders) rack += "  <FADER Name=\"" + f.name + "\" value=\"" + f.value + "\"/>\n";
    rack += "</SoundRack>\n";
    std::string pol = "<StreamPolicies>\n";
    for (const Policy& p : policies)
        pol += "  <MODULE Name=\"" + p.name + "\" Policy=\"" + std::to_string(p.policy) + "\" Priority=\"" +
               std::to_string(p.priority) + "\"/>\n";
    pol += "</StreamPolicies>\n";
    std::string paks = "<MiniPaks>\n  <AllModes>\n";
    for (const Pack& p : packs)
        if (p.mode == "AllModes") paks += PackXml(p);
    paks += "  </AllModes>\n";
    for (const char* mode : kModes) {
        paks += std::string("  <GameMode Name=\"") + mode + "\">\n";
        for (const Pack& p : packs)
            if (p.mode == mode) paks += PackXml(p);
        paks += "  </GameMode>\n";
    }
    paks += "</MiniPaks>\n";
    // Where each sample lies, for the modules' sample definitions.
    std::string list;
    for (const Pack& p : packs)
        for (const Sample& s : p.samples)
            list += s.name + " MiniPak=" + std::to_string(p.id) + " Offset=" + std::to_string(s.offset) +
                    " Size=" + std::to_string(s.size) + "\n";
    if (!Write(eeOut + "/sound/SoundRackConfig.xml", rack) || !Write(eeOut + "/sound/StreamPolicies.xml", pol) ||
        !Write(eeOut + "/sound/MiniPaks.xml", paks) || !Write(cache + "/samples.txt", list))
        return 1;
    if (!effects.list.empty()) {
        std::string sfx;
        if (!EffectsXml(effects, packs, sfx) || !Write(eeOut + "/sound/GameSfx.xml", sfx)) return 1;
    }
    if (!effects.track.empty() && !Write(eeOut + "/sound/MenuMusic.xml", MusicXml(effects))) return 1;
    if (!effects.wallaCats.empty() || !effects.wallaTriggers.empty()) {
        std::string walla;
        if (!WallaXml(effects, packs, walla) || !Write(eeOut + "/sound/WallaModule.xml", walla)) return 1;
    }
    if (!effects.chants.empty()) {
        std::string chants;
        if (!ChantXml(effects, packs, chants) || !Write(eeOut + "/sound/ChantModule.xml", chants)) return 1;
    }
    if (!effects.teams.empty() && !Write(eeOut + "/sound/Teams.xml", TeamsXml(effects))) return 1;
    return 0;
}
