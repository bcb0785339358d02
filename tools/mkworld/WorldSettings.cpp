/*
 * Turns three text files into a filled WorldSettings: the settings file given to Load, and the
 * style and nation lists it names. ReadLines splits each into numbered key and value lines, and
 * the loaders check them and give them meaning. Styles are read before nations, because a nation
 * names its style and keeps only the index. The last step compares the sum of the team ranges with
 * teams.total. A failure stops the load with a message in error and may leave the object partly
 * filled. Styles and nations are appended, so Load expects a fresh object.
 */
#include "mkworld/WorldSettings.h"

#include "mkworld/Utf.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    // A blank string has no first character to find; returning here keeps npos out of the
    // arithmetic below.
    if (b == std::string::npos) return std::string();
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

struct Line {
    int number;
    std::string section;  // "" before the first [section]
    std::string key, value;
};

// "key = value" lines with optional [section] headers; '#' starts a comment.
bool ReadLines(const std::string& path, std::vector<Line>& lines, std::string& error) {
    // Binary mode can leave a carriage return at the end of a line; Trim takes it off.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::string text, section;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        std::size_t hash = text.find('#');
        if (hash != std::string::npos) text.erase(hash);
        text = Trim(text);
        if (text.empty()) continue;
        // Empty lines are gone, and a lone bracket cannot pass both tests, so the text has at
        // least two characters here and size() - 2 does not wrap. The section stays in force until
        // the next header.
        if (text.front() == '[' && text.back() == ']') {
            section = Trim(text.substr(1, text.size() - 2));
            continue;
        }
        // Only the first '=' splits the line: "Label = style 20 50 races=1,2" gives the key Label
        // and a value that still holds races=1,2 for LoadNations.
        std::size_t eq = text.find('=');
        if (eq == std::string::npos) {
            error = path + ":" + std::to_string(number) + ": expected \"key = value\"";
            return false;
        }
        lines.push_back({number, section, Trim(text.substr(0, eq)), Trim(text.substr(eq + 1))});
    }
    return true;
}

// Keeps the trailing slash so that a file name can be appended: "a/b/world.txt" gives "a/b/", and
// a bare "world.txt" gives an empty string, which leaves the names relative to the working
// directory.
std::string Directory(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Accepts a word only if it is a decimal number to its last character: "12x" fails because end
// stops at the x. A number too large saturates to the limits of long long, which the range tests
// of one and pair in Load reject. out may be changed even on failure.
bool ToInt(const std::string& s, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 10);
    return end && *end == '\0';
}

// An underscore stands for an empty name part, which splitting at whitespace could not produce: "_
// van" gives two entries, the first empty.
std::vector<std::u16string> Utf16Words(const std::string& s) {
    std::vector<std::u16string> out;
    for (const std::string& w : Words(s)) out.push_back(w == "_" ? std::u16string() : Utf::ToUtf16(w));
    return out;
}

bool LoadStyles(const std::string& path, std::vector<NameStyle>& styles, std::string& error) {
    std::vector<Line> lines;
    if (!ReadLines(path, lines, error)) return false;
    for (const Line& l : lines) {
        if (l.section.empty()) {
            error = path + ":" + std::to_string(l.number) + ": outside a [style] section";
            return false;
        }
        // Lines of one section in a row share a style. Only the last style is compared, so a
        // section that returns after another one starts a second style of the same name, and a
        // header with no lines under it makes none.
        if (styles.empty() || styles.back().name != l.section) {
            styles.push_back(NameStyle());
            styles.back().name = l.section;
        }
        NameStyle& s = styles.back();
        // The races and club lines add to what the style has; the other keys replace their list,
        // so there the last line counts.
        if (l.key == "races") {
            for (const std::string& w : Words(l.value)) s.races.push_back(std::atoi(w.c_str()));
        } else if (l.key == "first") {
            s.firstNames = Utf16Words(l.value);
        } else if (l.key == "surname.start") {
            s.surnameStarts = Utf16Words(l.value);
        } else if (l.key == "surname.end") {
            s.surnameEnds = Utf16Words(l.value);
        } else if (l.key == "town.start") {
            s.townStarts = Utf16Words(l.value);
        } else if (l.key == "town.end") {
            s.townEnds = Utf16Words(l.value);
        } else if (l.key == "club") {
            // Patterns may contain spaces, so they are split at '|' and not into words: "{T} Town
            // | FC {T}" gives two. The text after the last bar is added behind the loop.
            std::string rest = l.value;
            std::size_t bar;
            while ((bar = rest.find('|')) != std::string::npos) {
                s.clubPatterns.push_back(Utf::ToUtf16(Trim(rest.substr(0, bar))));
                rest = rest.substr(bar + 1);
            }
            s.clubPatterns.push_back(Utf::ToUtf16(Trim(rest)));
        } else {
            error = path + ":" + std::to_string(l.number) + ": unknown key " + l.key;
            return false;
        }
    }
    // Keys may come in any order, so completeness can be tested only after the last line.
    for (const NameStyle& s : styles) {
        if (s.races.empty() || s.firstNames.empty() || s.surnameStarts.empty() || s.surnameEnds.empty() ||
            s.townStarts.empty() || s.townEnds.empty() || s.clubPatterns.empty()) {
            error = path + ": style " + s.name + " lacks races, first, surname, town or club lines";
            return false;
        }
        for (int r : s.races)
            if (r < 0 || r > 8) {
                error = path + ": style " + s.name + ": race outside 0-8";
                return false;
            }
    }
    return true;
}

bool LoadNations(const std::string& path, const std::vector<NameStyle>& styles,
                 std::vector<NationSetting>& nations, std::string& error) {
    std::vector<Line> lines;
    if (!ReadLines(path, lines, error)) return false;
    for (const Line& l : lines) {
        std::string where = path + ":" + std::to_string(l.number) + ": ";
        NationSetting n;
        n.label = l.key;
        for (char c : n.label)
            if (static_cast<unsigned char>(c) >= 0x80) {
                error = where + "a nation's label must be ASCII";
                return false;
            }
        std::vector<std::string> w = Words(l.value);
        long long clubs = 0, strength = 0;
        if (w.size() < 3 || !ToInt(w[1], clubs) || !ToInt(w[2], strength) || clubs < 0 || strength < 0 ||
            strength > 100) {
            error = where + "expected \"Label = style clubs strength [races=...]\"";
            return false;
        }
        // Replaces the default index 0 so that a missing style can be told from the first one. The
        // search does not stop at a match: of two styles with the same name the later is taken.
        n.style = -1;
        for (std::size_t i = 0; i < styles.size(); ++i)
            if (styles[i].name == w[0]) n.style = int(i);
        if (n.style < 0) {
            error = where + "unknown name style " + w[0];
            return false;
        }
        n.clubs = int(clubs);
        n.strength = int(strength);
        for (std::size_t i = 3; i < w.size(); ++i) {
            if (w[i].compare(0, 6, "races=") != 0) {
                error = where + "unknown field " + w[i];
                return false;
            }
            std::string list = w[i].substr(6);
            // For "3,5" the first pass takes 3 and sets p to 2; the second finds no comma, uses
            // the size 3 as the end, takes 5 and sets p to 4, which ends the loop. The list cannot
            // hold spaces, since Words has already split there.
            std::size_t p = 0;
            while (p <= list.size()) {
                std::size_t comma = list.find(',', p);
                if (comma == std::string::npos) comma = list.size();
                int r = std::atoi(list.substr(p, comma - p).c_str());
                if (r < 0 || r > 8) {
                    error = where + "race outside 0-8";
                    return false;
                }
                n.races.push_back(r);
                p = comma + 1;
            }
        }
        nations.push_back(n);
    }
    if (nations.empty() || nations.size() > 175) {
        error = path + ": a world has 1 to 175 nations";
        return false;
    }
    return true;
}

}  // namespace

int WorldSettings::ClubCount() const {
    int n = 0;
    for (const NationSetting& nation : nations) n += nation.clubs;
    return n;
}

bool WorldSettings::Load(const std::string& path, std::string& error) {
    std::vector<Line> lines;
    if (!ReadLines(path, lines, error)) return false;
    std::string nationsFile, namesFile;
    // The order is that of otherTeams: the position of a key here is the index it fills.
    static const char* const kOtherKeys[6] = {"teams.semipro", "teams.school", "teams.timewarp",
                                               "teams.super",   "teams.secret", "teams.custom"};
    for (const Line& l : lines) {
        std::string where = path + ":" + std::to_string(l.number) + ": ";
        std::vector<std::string> w = Words(l.value);
        // Both helpers read the words of the current line and set error themselves. pair wants its
        // numbers in ascending order or equal: with limits 18 and 26, "20 24" passes and "24 20"
        // fails.
        auto one = [&](long long lo, long long hi, long long& out) {
            if (w.size() != 1 || !ToInt(w[0], out) || out < lo || out > hi) {
                error = where + l.key + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi);
                return false;
            }
            return true;
        };
        auto pair = [&](int lo, int hi, int* out) {
            long long a = 0, b = 0;
            if (w.size() != 2 || !ToInt(w[0], a) || !ToInt(w[1], b) || a < lo || b > hi || a > b) {
                error = where + l.key + " must be two numbers from " + std::to_string(lo) + " to " + std::to_string(hi);
                return false;
            }
            out[0] = int(a);
            out[1] = int(b);
            return true;
        };
        long long v = 0;
        bool ok = true;
        if (l.key == "seed") {
            ok = w.size() == 1 && ToInt(w[0], v) && v >= 0;
            if (!ok) error = where + "seed must be a number";
            seed = std::uint64_t(v);
        } else if (l.key == "reference_day") {
            ok = one(37529, 60000, v);
            referenceDay = int(v);
        } else if (l.key == "nations") {
            nationsFile = l.value;
        } else if (l.key == "names") {
            namesFile = l.value;
        } else if (l.key == "teams.total") {
            ok = one(1, 935, v);
            totalTeams = int(v);
        } else if (l.key == "squad.club") {
            ok = pair(18, 26, squadClub);
        } else if (l.key == "squad.national") {
            ok = pair(18, 26, squadNational);
        } else if (l.key == "squad.other") {
            ok = pair(18, 26, squadOther);
        } else if (l.key == "squad.foreign") {
            long long a = 0, b = 0;
            ok = w.size() == 2 && ToInt(w[0], a) && ToInt(w[1], b) && a >= 0 && a <= 100 && b >= 0 && b <= 100;
            if (!ok) error = where + "squad.foreign must be two percentages";
            foreignShare[0] = int(a);
            foreignShare[1] = int(b);
        } else if (l.key == "entry.team_name") {
            ok = one(16, 80, v);
            teamNameEntry = int(v);
        } else if (l.key == "entry.short_team_name") {
            ok = one(4, 16, v);
            shortTeamNameEntry = int(v);
        } else if (l.key == "entry.first_name") {
            ok = one(8, 80, v);
            firstNameEntry = int(v);
        } else if (l.key == "entry.surname") {
            ok = one(8, 80, v);
            surnameEntry = int(v);
        } else if (l.key == "suffix.data" || l.key == "suffix.names") {
            // An empty list passes this loop; the check after the last line catches it.
            for (const std::string& s : w)
                if (s.size() != 3) {
                    ok = false;
                    error = where + "a suffix has three letters";
                }
            (l.key == "suffix.data" ? dataSuffixes : nameSuffixes) = w;
        } else {
            bool known = false;
            for (int i = 0; i < 6; ++i)
                if (l.key == kOtherKeys[i]) {
                    ok = one(0, 200, v);
                    otherTeams[i] = int(v);
                    known = true;
                }
            if (!known) {
                ok = false;
                error = where + "unknown key " + l.key;
            }
        }
        if (!ok) return false;
        // v still holds the number that one has just read. WorldWriter uses these four as the
        // entry widths of its name tables.
        if ((l.key == "entry.team_name" || l.key == "entry.short_team_name" || l.key == "entry.first_name" ||
             l.key == "entry.surname") &&
            v % 2 != 0) {
            error = where + l.key + " must be even (16-bit characters)";
            return false;
        }
    }
    if (nationsFile.empty() || namesFile.empty()) {
        error = path + ": nations and names must be given";
        return false;
    }
    if (dataSuffixes.empty() || nameSuffixes.empty()) {
        error = path + ": suffix.data and suffix.names must be given";
        return false;
    }
    std::string dir = Directory(path);
    if (!LoadStyles(dir + namesFile, styles, error)) return false;
    if (!LoadNations(dir + nationsFile, styles, nations, error)) return false;
    // Each nation adds one national team to its clubs. Three nations of 20 clubs and 10
    // semi-professional teams give 60 + 3 + 10 = 73, which teams.total must match; left out, it
    // stays 0 and fails here.
    int sum = ClubCount() + int(nations.size());
    for (int n : otherTeams) sum += n;
    if (sum != totalTeams) {
        error = path + ": the ranges add up to " + std::to_string(sum) + " teams, teams.total is " +
                std::to_string(totalTeams);
        return false;
    }
    return true;
}
