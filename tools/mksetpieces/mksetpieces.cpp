// mksetpieces: writes the restart routines of the match engine (XML) from
// readable sources: the routine index "Ai/setpieces.xml", every routine file
// it names under "Ai/SetPieces/", and the free-kick and throw-in zone files
// "Ai/freekickzones.xml" and "Ai/ThrowInZones.xml". The zones and the index
// sections of the zones come from the same lines, so they always agree.
//
// The source folder holds "index.txt" (the index and the zones) and one
// "NAME.txt" per routine. See data/demo/restarts/index.txt for the
// format. With --check nothing is written; the sources are only checked.
#include "common/CompileCommandLine.h"
#include "common/KeyedLines.h"
#include "common/OutputFile.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: mksetpieces [--check] SOURCEDIR [OUTDIR]\n"
    "  SOURCEDIR holds index.txt and the routines it names (NAME.txt);\n"
    "  OUTDIR receives Ai/setpieces.xml, Ai/SetPieces/NAME.xml,\n"
    "  Ai/freekickzones.xml and Ai/ThrowInZones.xml.\n";

// The pitch the match engine plays on (metres from the centre spot).
constexpr float kHalfLength = 51.901851f;
constexpr float kHalfWidth = 36.1356f;
// What the game reads of a routine.
constexpr int kMaxPlayers = 11;
// Counts only the points after "then"; the player's starting position is not one of them.
constexpr int kMaxWaypoints = 30;
// The zone arrays of the restart configuration.
constexpr int kMaxFreeKickZones = 30;
constexpr int kMaxThrowInZones = 10;

// The first index is the side (0 attacking, 1 defending), the second the line from defence to
// attack. Routine::hasLine and Routine::lines use the same indices, and the three numbers of a
// "lines" entry are read in this order, so reordering the names would put values under the wrong
// elements.
const char* const kLineKeys[2][3] = {
    {"ATTACKINGDEFENCELINE", "ATTACKINGMIDFIELDLINE", "ATTACKINGATTACKLINE"},
    {"DEFENDINGDEFENCELINE", "DEFENDINGMIDFIELDLINE", "DEFENDINGATTACKLINE"},
};
// These names become element names in the index XML. The zone sections are absent because
// ReadIndex numbers them itself.
const std::set<std::string> kPlainSections = {"KICKOFFS", "CORNERS", "GOALKICKS", "PENALTIES"};
// Matching is case-sensitive, and the word is copied unchanged into the "role" attribute. The "-"
// of a player without a role is handled before this set is consulted.
const std::set<std::string> kRoles = {"StandAndAttack", "FarPost", "NearPost", "ShortMan", "Stand", "Keeper"};

// Counts errors so that one run can report many of them: the readers report and carry on, and main
// looks at the total once, before anything is written.
class Checker {
public:
    void Error(const std::string& where, const std::string& what)
    {
        std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
        ++m_Errors;
    }
    int Errors() const { return m_Errors; }

private:
    int m_Errors = 0;
};

struct Point {
    float x = 0.0f;
    float z = 0.0f;
};

// One player of a routine. The run excludes the starting position, and an empty run means that he
// has no waypoints.
struct Placing {
    std::string role;  // empty: no "role" attribute
    Point position;
    std::vector<Point> run;
};

// A line's presence is kept apart from its value because 0 is a valid x, level with the centre
// spot, and could not also mean "not given".
struct Routine {
    std::string name;
    bool hasLine[2][3] = {};
    float lines[2][3] = {};
    std::vector<Placing> players[2];  // 0 attacking, 1 defending
};

// The count is the number stated in the source, not one derived from the list. ReadFileList
// reports an error when they differ, so in written output they agree.
struct Section {
    std::string name;
    int count = 0;
    std::vector<std::string> files;
};

// Corners are fractions of the pitch from -0.5 to 0.5, unlike the metres used in routines. Index 0
// is x and index 1 is z; top is the lower value on each axis.
struct Zone {
    float top[2] = {};     // x, z (z unused for throw-ins)
    float bottom[2] = {};
};

// Sections of both kinds stand in source order. Element n-1 of a zone list belongs to the section
// whose name ends in n.
struct Index {
    std::vector<Section> sections;
    std::vector<Zone> freeKickZones;
    std::vector<Zone> throwInZones;
};

// Takes a whole word and accepts it only if strtof uses all of it: "12m" is refused, where reading
// a float straight from the stream would take 12 and leave "m" behind. The finite test is needed
// because strtof also accepts "inf" and "nan". The word is consumed even when the result is false.
bool ReadFloat(std::istream& in, float& v)
{
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    v = std::strtof(word.c_str(), &end);
    return end != word.c_str() && *end == '\0' && std::isfinite(v);
}

// The edges count as on the pitch: an x of -51 passes, 52 does not.
bool OnPitch(const Point& p) { return std::fabs(p.x) <= kHalfLength && std::fabs(p.z) <= kHalfWidth; }

// "%g" keeps six significant digits and drops trailing zeros, so 12.50 is written as "12.5" and
// 12.345678 as "12.3457".
std::string Format(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

// "count name name ..." after the section or zone words.
bool ReadFileList(const std::string& where, std::istream& words, Section& section, Checker& check)
{
    std::string count;
    if (!(words >> count)) {
        check.Error(where, "section " + section.name + " needs its number of routines");
        return false;
    }
    char* end = nullptr;
    section.count = int(std::strtol(count.c_str(), &end, 10));
    // An end pointer still at the start means no digits were found; one short of the terminator
    // means trailing text, as in "3x". Zero is allowed and goes with an empty list.
    if (end == count.c_str() || *end != '\0' || section.count < 0) {
        check.Error(where, "section " + section.name + ": \"" + count + "\" is no number of routines");
        return false;
    }
    std::string file;
    while (words >> file) {
        // A routine name becomes a file name: letters, digits and "_" only.
        bool plain = !file.empty();
        // The cast matters: isalnum is undefined for negative values, which a plain char can hold
        // for non-ASCII bytes.
        for (const char c : file) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_');
        if (!plain) check.Error(where, "\"" + file + "\" is no routine name (letters, digits, _)");
        // A refused name is still added, so that one bad name does not raise a count mismatch as
        // well.
        section.files.push_back(file);
    }
    if (int(section.files.size()) != section.count) {
        check.Error(where, "section " + section.name + " says " + std::to_string(section.count) + " routines and lists " +
                               std::to_string(section.files.size()));
    }
    // A count mismatch or a bad name still returns true: the section is kept and its routines are
    // checked in the same run. False is left for a count that cannot be used.
    return true;
}

bool ReadZone(const std::string& where, std::istream& words, bool withZ, Zone& zone, Checker& check)
{
    const int n = withZ ? 2 : 1;
    for (int i = 0; i < n; ++i) {
        if (!ReadFloat(words, zone.top[i])) {
            check.Error(where, "a zone needs its top corner");
            return false;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!ReadFloat(words, zone.bottom[i])) {
            check.Error(where, "a zone needs its bottom corner");
            return false;
        }
    }
    for (int i = 0; i < n; ++i) {
        // Two bounds are enough for both corners: with top not above bottom, a top of at least
        // -0.5 and a bottom of at most 0.5 keep both in range. Equal values pass.
        if (zone.top[i] < -0.5f || zone.bottom[i] > 0.5f || zone.top[i] > zone.bottom[i]) {
            check.Error(where, "a zone runs from top to bottom within -0.5..0.5 of the pitch");
            return false;
        }
    }
    std::string colon;
    // The colon has to be a word of its own; in "0.5:" it would make ReadFloat refuse the number.
    if (!(words >> colon) || colon != ":") {
        check.Error(where, "a zone's corners are followed by \":\" and its routines");
        return false;
    }
    return true;
}

// Fills the index and returns false only when the file cannot be read. Mistakes in its lines are
// counted in the checker and still give true, so callers must look at the error count too.
bool ReadIndex(const std::string& dir, Index& index, Checker& check)
{
    const std::string path = dir + "/index.txt";
    std::set<std::string> seen;
    const KeyedLinesResult r = ReadKeyedLines(path, [&](const std::string& where, const std::string& key,
                                                        std::istringstream& words) {
        Section section;
        if (key == "section") {
            words >> section.name;
            if (kPlainSections.count(section.name) == 0) {
                check.Error(where, "unknown section \"" + section.name + "\" (zones have their own lines)");
                return true;
            }
        } else if (key == "freekickzone" || key == "throwinzone") {
            const bool freeKick = key == "freekickzone";
            Zone zone;
            if (!ReadZone(where, words, freeKick, zone, check)) return true;
            std::vector<Zone>& zones = freeKick ? index.freeKickZones : index.throwInZones;
            // The zone is stored before its section is named, so the list size is its number
            // counted from 1: the third throw-in zone becomes THROWINZONE3, matching ZONE3 in
            // ZonesXml. It keeps that number even if its routine list is then refused, so later
            // zones do not shift.
            zones.push_back(zone);
            section.name = (freeKick ? "FREEKICKZONE" : "THROWINZONE") + std::to_string(zones.size());
        } else {
            check.Error(where, "unknown line \"" + key + "\"");
            return true;
        }
        // Only the plain sections can collide here, since every zone gets a fresh number.
        if (!seen.insert(section.name).second) {
            check.Error(where, "section " + section.name + " is given twice");
            return true;
        }
        if (ReadFileList(where, words, section, check)) index.sections.push_back(section);
        return true;
    });
    if (r == KeyedLinesResult::kUnreadable) {
        check.Error(path, "cannot read the index");
        return false;
    }
    if (int(index.freeKickZones.size()) > kMaxFreeKickZones) {
        check.Error(path, "more than " + std::to_string(kMaxFreeKickZones) + " free-kick zones");
    }
    if (int(index.throwInZones.size()) > kMaxThrowInZones) {
        check.Error(path, "more than " + std::to_string(kMaxThrowInZones) + " throw-in zones");
    }
    return true;
}

// A routine source: "lines attacking|defending DEF MID ATT" and
// "attacking|defending ROLE X Z [then X Z ...]" (ROLE "-" for none).
bool ReadRoutine(const std::string& dir, const std::string& name, Routine& routine, Checker& check)
{
    // Malformed player lines leave the handler early and add no player. Range errors are only
    // reported and the player is still added, so the counts at the end include him.
    const std::string path = dir + "/" + name + ".txt";
    routine.name = name;
    const KeyedLinesResult r = ReadKeyedLines(path, [&](const std::string& where, const std::string& key,
                                                        std::istringstream& words) {
        if (key == "lines") {
            std::string side;
            words >> side;
            if (side != "attacking" && side != "defending") {
                check.Error(where, "lines of \"attacking\" or \"defending\"");
                return true;
            }
            const int s = side == "attacking" ? 0 : 1;
            for (int i = 0; i < 3; ++i) {
                if (!ReadFloat(words, routine.lines[s][i])) {
                    check.Error(where, "lines give the defence, midfield and attack x");
                    // Values read before the bad one stay set. With "lines attacking -30 x 20" the
                    // defence line counts as given, and the other two are also reported as missing
                    // at the end unless a later line supplies them.
                    return true;
                }
                if (std::fabs(routine.lines[s][i]) > kHalfLength) {
                    check.Error(where, "a line off the pitch");
                }
                if (routine.hasLine[s][i]) {
                    check.Error(where, std::string(kLineKeys[s][i]) + " is given twice");
                }
                routine.hasLine[s][i] = true;
            }
            return true;
        }
        if (key != "attacking" && key != "defending") {
            check.Error(where, "unknown line \"" + key + "\"");
            return true;
        }
        Placing placing;
        words >> placing.role;
        if (placing.role == "-") {
            placing.role.clear();
        } else if (kRoles.count(placing.role) == 0) {
            check.Error(where, "unknown role \"" + placing.role + "\" (\"-\" for none)");
            return true;
        }
        if (!ReadFloat(words, placing.position.x) || !ReadFloat(words, placing.position.z)) {
            check.Error(where, "a player needs his x and z");
            return true;
        }
        std::string then;
        if (words >> then) {
            if (then != "then") {
                check.Error(where, "a run follows \"then\"");
                return true;
            }
            Point p;
            // Points are read in pairs: "then 10 5 20 -5" gives two waypoints, while "then 10 5
            // 20" is an error because the last x has no z.
            while (ReadFloat(words, p.x)) {
                if (!ReadFloat(words, p.z)) {
                    check.Error(where, "a waypoint needs its x and z");
                    return true;
                }
                placing.run.push_back(p);
            }
            if (placing.run.empty()) check.Error(where, "\"then\" without waypoints");
        }
        if (!OnPitch(placing.position)) check.Error(where, "a position off the pitch");
        for (const Point& p : placing.run) {
            if (!OnPitch(p)) check.Error(where, "a waypoint off the pitch");
        }
        if (int(placing.run.size()) > kMaxWaypoints) {
            check.Error(where, "more than " + std::to_string(kMaxWaypoints) + " waypoints");
        }
        routine.players[key == "attacking" ? 0 : 1].push_back(placing);
        return true;
    });
    if (r == KeyedLinesResult::kUnreadable) {
        check.Error(path, "the routine is not there");
        return false;
    }
    // These rules concern the whole file, so they wait until every line is read. All six lines are
    // required; a side may have no players and no keeper, but not two keepers.
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < 3; ++i) {
            if (!routine.hasLine[s][i]) check.Error(path, std::string("no ") + kLineKeys[s][i]);
        }
        const char* side = s == 0 ? "attacking" : "defending";
        if (int(routine.players[s].size()) > kMaxPlayers) {
            check.Error(path, std::string("more than 11 ") + side + " players");
        }
        int keepers = 0;
        for (const Placing& p : routine.players[s]) keepers += p.role == "Keeper" ? 1 : 0;
        if (keepers > 1) check.Error(path, std::string("two keepers among the ") + side + " players");
    }
    return true;
}

// Both the index entries and the written files take their path from here, which keeps them in
// step. The clean-up in main looks in the same folder and must follow any change.
std::string RoutineFileName(const std::string& name) { return "Ai/SetPieces/" + name + ".xml"; }

// Writes the six line values, then both player blocks, even when a block is empty. It expects a
// routine that passed the checks: a line never given would come out as 0. Roles come from kRoles
// and numbers from Format, so neither needs XML escaping.
std::string RoutineXml(const Routine& routine, const std::string& source)
{
    std::ostringstream out;
    out << "<!-- Made by mksetpieces from " << source << "/" << routine.name << ".txt -->\n<SETPIECE>\n";
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < 3; ++i) {
            out << "  <" << kLineKeys[s][i] << " value=\"" << Format(routine.lines[s][i]) << "\"/>\n";
        }
    }
    // Same order as Routine::players: attacking first.
    const char* const kSides[2] = {"ATTACKINGPLAYERS", "DEFENDINGPLAYERS"};
    for (int s = 0; s < 2; ++s) {
        out << "  <" << kSides[s] << ">\n";
        for (const Placing& p : routine.players[s]) {
            out << "    <PLAYER";
            if (!p.role.empty()) out << " role=\"" << p.role << "\"";
            out << " posX=\"" << Format(p.position.x) << "\" posZ=\"" << Format(p.position.z) << "\"";
            if (p.run.empty()) {
                out << "/>\n";
                continue;
            }
            out << ">\n";
            for (const Point& w : p.run) {
                out << "      <WAYPOINT posX=\"" << Format(w.x) << "\" posZ=\"" << Format(w.z) << "\"/>\n";
            }
            out << "    </PLAYER>\n";
        }
        out << "  </" << kSides[s] << ">\n";
    }
    out << "</SETPIECE>\n";
    return out.str();
}

std::string IndexXml(const Index& index, const std::string& source)
{
    std::ostringstream out;
    out << "<!-- Made by mksetpieces from " << source << "/index.txt -->\n<SETPIECES>\n";
    for (const Section& section : index.sections) {
        out << "  <" << section.name << ">\n    <NUMBERAVAILABLE>" << section.count << "</NUMBERAVAILABLE>\n    <FILES>\n";
        for (const std::string& file : section.files) out << "      <FILE>" << RoutineFileName(file) << "</FILE>\n";
        out << "    </FILES>\n  </" << section.name << ">\n";
    }
    out << "</SETPIECES>\n";
    return out.str();
}

// Zone elements are numbered from 1 in list order. The z elements are left out for throw-in zones,
// whose z fields were never read.
std::string ZonesXml(const std::vector<Zone>& zones, bool withZ, const std::string& source)
{
    std::ostringstream out;
    out << "<!-- Made by mksetpieces from " << source << "/index.txt -->\n<ZONES>\n";
    out << "  <NUM_ZONES value=\"" << zones.size() << "\"/>\n";
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const Zone& z = zones[i];
        out << "  <ZONE" << i + 1 << "><TopX value=\"" << Format(z.top[0]) << "\"/>";
        if (withZ) out << "<TopZ value=\"" << Format(z.top[1]) << "\"/>";
        out << "<BottomX value=\"" << Format(z.bottom[0]) << "\"/>";
        if (withZ) out << "<BottomZ value=\"" << Format(z.bottom[1]) << "\"/>";
        out << "</ZONE" << i + 1 << ">\n";
    }
    out << "</ZONES>\n";
    return out.str();
}

bool Write(const std::filesystem::path& out, const std::string& rel, const std::string& text)
{
    const std::filesystem::path path = out / rel;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // A folder that could not be created is not reported above; the result of this write decides.
    if (!WriteOutputFile(path.string(), text.data(), text.size())) {
        std::fprintf(stderr, "mksetpieces: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

// Reads and checks all sources before touching the output, so any source error leaves the output
// folder as it was.
int main(int argc, char** argv)
{
    CompileCommandLine line;
    // A code of zero or more ends the program with that exit status; a negative one means carry
    // on.
    if (const int code = ReadCompileCommandLine("mksetpieces", kUsage, argc, argv, line); code >= 0) {
        return code;
    }
    const bool checkOnly = line.checkOnly;
    const std::vector<std::string>& positional = line.positional;
    const std::string source = positional[0];
    Checker check;
    Index index;
    if (!ReadIndex(source, index, check)) {
        return 1;
    }
    // Each routine is read once, however many sections name it.
    std::map<std::string, Routine> routines;
    for (const Section& section : index.sections) {
        for (const std::string& file : section.files) {
            if (routines.count(file) != 0) continue;
            Routine routine;
            if (ReadRoutine(source, file, routine, check)) routines.emplace(file, routine);
        }
    }
    if (check.Errors() > 0) {
        std::fprintf(stderr, "mksetpieces: %d error(s) in %s\n", check.Errors(), source.c_str());
        return 1;
    }
    if (checkOnly) {
        return 0;
    }
    // Read only after the --check exit, because the output folder may be left out with that
    // option.
    const std::filesystem::path out = positional[1];
    // Only the last folder name goes into the generated files: "data/demo/restarts" gives
    // "restarts", so the output does not depend on where the sources lie.
    const std::string label = std::filesystem::path(source).filename().string();
    bool ok = Write(out, "Ai/setpieces.xml", IndexXml(index, label)) &&
              Write(out, "Ai/freekickzones.xml", ZonesXml(index.freeKickZones, true, label)) &&
              Write(out, "Ai/ThrowInZones.xml", ZonesXml(index.throwInZones, false, label));
    for (const auto& [name, routine] : routines) {
        // After a failed write the remaining routines are skipped, and the program ends with
        // status 1.
        ok = ok && Write(out, RoutineFileName(name), RoutineXml(routine, label));
    }
    // A routine no section names any more leaves the disc.
    std::error_code ec;
    // With an error code the iterator does not throw when the folder cannot be opened; it equals
    // the end, and the loop does nothing. That covers an index that names no routines and an
    // output folder that never had any.
    for (const auto& entry : std::filesystem::directory_iterator(out / "Ai/SetPieces", ec)) {
        const std::filesystem::path& p = entry.path();
        // Compares the name without its extension with the routines just read, and leaves files of
        // other extensions alone.
        if (p.extension() == ".xml" && routines.count(p.stem().string()) == 0) {
            std::filesystem::remove(p, ec);
        }
    }
    return ok ? 0 : 1;
}
