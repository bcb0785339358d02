// mkcareer: writes the demo career's competition files from a settings file
// (data/demo/career/career.ini) and the demo world that mkworld builds from
// the same world settings: the league country's clubs ranked by strength
// fill the divisions, the cup takes the division clubs with the non-league
// clubs as reserves.
#include "mkworld/Utf.h"
#include "mkworld/WorldBuilder.h"
#include "mkworld/WorldSettings.h"
#include "mkworld/XmlOut.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// In a named namespace: the unity build puts the world builder's sources,
// with helpers of the same names, into this file's unit.
namespace careerdata {

// Turns one settings file into the competition, entrant, fixture and relationship files of a
// career. Run drives it in one pass: LoadCareer fills a Career, the world builder makes the World
// from the file that the career names, and the country's clubs are sorted and dealt out to the
// leagues. From these the XML documents are composed in memory with XmlOut, and Save writes them
// at the end, so a rejected setting, club count or game text leaves the output folder untouched.
// Helpers report failure by filling a shared error string and returning false; Run prints it and
// exits with 1, or with 2 for a bad command line.
const char kUsage[] =
    "usage: mkcareer --settings FILE --out DIR [--text FILE]\n"
    "\n"
    "Writes the demo career into DIR: \"Competitions/\" with the season's competition\n"
    "list, descriptions and entrants, \"AllCompetitions.xml\", the custom league and cup\n"
    "descriptions and one fixture file per competition, and \"stats/\" with the club\n"
    "rivalries and country relationships. With --text it checks that the game text\n"
    "file names every competition and round at its text id.\n";

// The carriage return counts as blank, so a settings or text file with Windows line ends reads the
// same as one without. A string of blanks alone has to return early, because the second search
// would find no last character either.
std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Items come back trimmed. An empty item between two separators is kept as an empty string, while
// a separator at the very end adds none: "A, B," gives two items. An empty input gives an empty
// list.
std::vector<std::string> Split(const std::string& s, char by) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, by)) out.push_back(Trim(item));
    return out;
}

// Numbers are separated by white space, and reading stops at the first word that is not a number:
// "1 2 x 4" gives 1 and 2, and "1, 2" gives just 1. LoadCareer compares the count with the number
// of league names, which shows up a list cut short this way.
std::vector<int> Ints(const std::string& s) {
    std::vector<int> out;
    std::stringstream in(s);
    int v;
    while (in >> v) out.push_back(v);
    return out;
}

// One knockout round of the cup, as a "cup.round" line gives it. The phase goes into the round's
// description and also picks the text ids at which Run expects the two names; start and end are
// day numbers of the season.
struct Round {
    int phase = 13, legs = 1, start = 0, end = 0;
    std::string name, shortName;
};

// One league of the country. Type 6 marks the non-league level: it gets smaller money and
// importance, does not qualify for the cup by rule, and its clubs stand last in the cup's
// entrants.
struct League {
    std::string name;
    int id = 0, type = 1, clubs = 0, nameOffset = 0, priority = 0;
    // Stays empty after LoadCareer; Run fills it with team ids once the clubs have been ranked.
    std::vector<int> teams;  // strongest first
};

// Everything the settings say about the season. The order of the leagues carries meaning: the
// first is the top one and gets the strongest clubs, and neighbours in the list exchange clubs.
// The phase, the days and the number of movers are shared by all the leagues.
struct Career {
    std::string season = "Demo", country, world;
    std::vector<League> leagues;
    int set = 1, phase = 13, startDay = 0, endDay = 0, movers = 3;
    std::string phaseName, phaseShort;
    std::string cupName;
    int cupId = 1, cupOffset = 1, cupPriority = 3, cupEntrants = 32;
    std::vector<Round> cupRounds;
};

// Returns false so that a caller can set the message and leave in one statement.
bool Fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

// Reads the file in two steps: the loop collects plain keys in a map and cup rounds in a list,
// then the keys are checked and converted into the career's fields. Converting after the loop lets
// the keys stand in the file in any order.
bool LoadCareer(const std::string& path, Career& c, std::string& error) {
    std::ifstream in(path);
    if (!in) return Fail(error, "cannot read " + path);
    std::map<std::string, std::string> keys;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // A '#' starts a comment anywhere in the line, so a value cannot contain one. Without a
        // '#' the search gives npos, which substr takes as the whole line.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        // The first "=" divides the line, so a value may contain further ones.
        const auto eq = line.find('=');
        if (eq == std::string::npos) return Fail(error, path + ":" + std::to_string(number) + ": no \"=\"");
        const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        // This key may occur many times, once per round, so it cannot go through the map, where a
        // later line replaces an earlier one of the same key. The order of the lines is the order
        // of play.
        if (key == "cup.round") {
            // phase legs start end Name, Short
            std::stringstream s(value);
            Round r;
            // For example "14 2 100 120 Quarter-finals, QF" gives phase 14, two legs, days 100 to
            // 120 and the two names. Neither name can contain a comma, since that would make three
            // items.
            s >> r.phase >> r.legs >> r.start >> r.end;
            std::string rest;
            std::getline(s, rest);
            const auto names = Split(rest, ',');
            // Reading the rest of a good line reaches its end, so eof alone is no error. A word
            // where a number belongs fails with text still unread and is caught here; a line that
            // ends among the numbers leaves no names and is caught by the next check.
            if (!s.eof() && s.fail()) return Fail(error, path + ":" + std::to_string(number) + ": a round reads badly");
            if (names.size() != 2) return Fail(error, path + ":" + std::to_string(number) + ": a round needs two names");
            r.name = names[0];
            r.shortName = names[1];
            c.cupRounds.push_back(r);
            continue;
        }
        keys[key] = value;
    }
    // A missing key and a key with an empty value give the same empty string, so both are treated
    // as not set.
    auto need = [&](const char* key) -> std::string {
        auto it = keys.find(key);
        return it == keys.end() ? std::string() : it->second;
    };
    for (const char* key : {"season", "country", "world", "league.names", "league.ids", "league.types", "league.clubs",
                            "league.name_offsets", "league.priorities", "cup.name"})
        if (need(key).empty()) return Fail(error, path + ": \"" + key + "\" is missing");
    c.season = need("season");
    c.country = need("country");
    c.world = need("world");
    const auto names = Split(need("league.names"), ',');
    const auto ids = Ints(need("league.ids")), types = Ints(need("league.types")), clubs = Ints(need("league.clubs"));
    const auto offsets = Ints(need("league.name_offsets")), priorities = Ints(need("league.priorities"));
    // The six lists are read side by side: position i in each describes the same league. Names are
    // separated by commas and numbers by blanks, so only the counts can show that an item was left
    // out.
    if (ids.size() != names.size() || types.size() != names.size() || clubs.size() != names.size() ||
        offsets.size() != names.size() || priorities.size() != names.size())
        return Fail(error, path + ": the league lists differ in length");
    // The values are matched to League's members by position. Reordering the members there without
    // changing this line would still compile, since most of them are plain ints, and would mix up
    // the ids, types and counts.
    for (std::size_t i = 0; i < names.size(); ++i)
        c.leagues.push_back({names[i], ids[i], types[i], clubs[i], offsets[i], priorities[i], {}});
    // The optional league keys fall back to set 1, phase 13, days 0 to 320 and three movers. The
    // end day's default comes from here, not from the 0 in Career.
    c.set = std::stoi(need("league.set").empty() ? "1" : need("league.set"));
    c.phase = std::stoi(need("league.phase").empty() ? "13" : need("league.phase"));
    c.phaseName = need("league.phase_name");
    c.phaseShort = need("league.phase_short");
    c.startDay = std::stoi(need("league.start_day").empty() ? "0" : need("league.start_day"));
    c.endDay = std::stoi(need("league.end_day").empty() ? "320" : need("league.end_day"));
    c.movers = std::stoi(need("league.movers").empty() ? "3" : need("league.movers"));
    c.cupName = need("cup.name");
    c.cupId = std::stoi(need("cup.id"));
    c.cupOffset = std::stoi(need("cup.name_offset"));
    c.cupPriority = std::stoi(need("cup.priority"));
    c.cupEntrants = std::stoi(need("cup.entrants"));
    if (c.cupRounds.empty()) return Fail(error, path + ": the cup has no rounds");
    return true;
}

// The file-name stem of a competition: the season's name and its own,
// letters and digits only.
std::string Stem(const std::string& season, const std::string& name) {
    // The season goes in unfiltered; only the name loses its other characters: "Demo" and "First
    // Division" give "DemoFirstDivision". The stem names the competition's fixture file, so two
    // competitions need names that differ in more than blanks and punctuation.
    std::string out = season;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold for bytes outside ASCII.
    for (char ch : name)
        if (std::isalnum(static_cast<unsigned char>(ch))) out += ch;
    return out;
}

// Writes one rule that sends clubs of a round to a round of a competition. In the league rules for
// moving and staying X is a number of clubs; the title rules name 255 and 31 as their target and
// pass -1 for both X and Y.
void Rule(XmlOut& x, int rule, int comp, int round, int type, int X, int Y) {
    x.Open("PROMOTIONRULE");
    x.Leaf("RULE", rule);
    x.Leaf("COMPID", comp);
    x.Leaf("ROUNDID", round);
    x.Leaf("PROMOTIONTYPE", type);
    x.Leaf("X", X);
    x.Leaf("Y", Y);
    x.Close("PROMOTIONRULE");
}

// Writes the keys that all competitions share, and so has to be called right after the COMPETITION
// element is opened. The name and the short name use the same text offset. The leagues pass the
// set from the settings, while the cup and the two custom competitions pass 255.
void CompetitionKeys(XmlOut& x, int id, int nameOffset, int type, int set) {
    x.Leaf("COMPID", id);
    x.Leaf("COMPNAMEID", nameOffset);
    x.Leaf("COMPSHORTNAMEID", nameOffset);
    x.Leaf("COMPETITIONTYPE", type);
    x.Leaf("NUMPOINTSFORBAN", 10);
    x.Leaf("REFERENCEYEAR", 2003);
    x.Leaf("YEARINCREMENT", 1);
    x.Leaf("EXCLUSIVESET", set);
}

// A league: one round of all its clubs meeting twice; three up and three
// down between neighbours, the rest stay, the champions take the title and
// both divisions enter next season's cup.
void WriteLeague(XmlOut& x, const Career& c, std::size_t index) {
    const League& l = c.leagues[index];
    // Decides the money, the importance and whether the clubs get the rule for next season's cup.
    const bool division = l.type != 6;
    x.Open("COMPETITION");
    CompetitionKeys(x, l.id, l.nameOffset, l.type, c.set);
    x.Leaf("ENTRYMONEY", division ? 50 : 5);
    x.Leaf("WINMONEY", division ? 500 : 50);
    x.Open("ROUND");
    x.Leaf("ROUNDTYPE", 1);
    x.Leaf("ROUNDID", 0);
    x.Leaf("PRIORITY", l.priority);
    x.Leaf("NUMTEAMS", l.clubs);
    x.Leaf("STARTDAYNUM", c.startDay);
    x.Leaf("ENDDAYNUM", c.endDay);
    x.Leaf("ROUNDPHASE", c.phase);
    x.Leaf("RANDOMISE", 1);
    x.Leaf("IMPORTANCE", division ? 60 : 40);
    x.Leaf("RESCHEDULEDAYOFWEEK", 6);
    x.Leaf("RESCHEDULEDAYOFWEEK", 3);
    x.Open("LEAGUE");
    x.Leaf("NUMGROUPS", 1);
    x.Leaf("TEAMSPERGROUP", l.clubs);
    x.Leaf("PLAYOWNGROUP", 2);
    for (int rule : {1, 2, 3, 4}) x.Leaf("POSITIONRULE", rule);
    x.Close("LEAGUE");
    // Counts the clubs that neither go up nor down, so that the rules together cover the whole
    // table. With 20 clubs and three movers a league between two others keeps 20 - 3 - 3 = 14, the
    // top or bottom one 17, and a single league all 20. The staying rule also carries the number
    // of clubs that went up, which is 0 for the top league.
    int staying = l.clubs;
    Rule(x, 15, 255, 31, 7, -1, -1);  // the champions
    // The neighbours come from the position in the settings, not from the ids or types. The top
    // league has nobody to promote to and the last one nobody to relegate to, so each of them
    // leaves out one rule.
    if (index > 0) {
        Rule(x, 1, c.leagues[index - 1].id, 0, 1, c.movers, -1);  // up
        staying -= c.movers;
    }
    if (index + 1 < c.leagues.size()) {
        Rule(x, 2, c.leagues[index + 1].id, 0, 2, c.movers, -1);  // down
        staying -= c.movers;
    }
    Rule(x, 9, l.id, 0, 6, staying, index > 0 ? c.movers : 0);  // the rest stay
    if (division) Rule(x, 1, c.cupId, 0, 6, l.clubs, -1);     // next season's cup
    x.Close("ROUND");
    x.Close("COMPETITION");
}

// Writes one round; teams is the number of clubs that enter it. Winners go on to round index + 1
// of the same cup, so round ids must run without gaps from 0. The last round gets the title rule
// instead.
void KnockoutRound(XmlOut& x, const Round& r, int index, int teams, int priority, int cupId, bool last) {
    x.Open("ROUND");
    x.Leaf("ROUNDTYPE", 2);
    x.Leaf("ROUNDID", index);
    x.Leaf("PRIORITY", priority);
    x.Leaf("NUMTEAMS", teams);
    x.Leaf("STARTDAYNUM", r.start);
    x.Leaf("ENDDAYNUM", r.end);
    x.Leaf("ROUNDPHASE", r.phase);
    x.Leaf("RANDOMISE", 2);
    // Importance rises by ten a round and jumps to 100 for the final: a cup of five rounds gets
    // 50, 60, 70, 80 and 100.
    x.Leaf("IMPORTANCE", last ? 100 : 50 + 10 * index);
    // Level single matches of the first round are replayed; the other
    // rounds go to extra time and penalties.
    x.Leaf("GAMEENDRULE", index == 0 ? 1 : 6);
    x.Leaf("RESCHEDULEDAYOFWEEK", 6);
    x.Leaf("RESCHEDULEDAYOFWEEK", 2);
    x.Leaf("RESCHEDULEDAYOFWEEK", 3);
    x.Open("KNOCKOUT");
    x.Leaf("NUMLEGS", r.legs);
    // The replay of a first-round match ends by rule 6, the same rule that the later rounds use
    // for the match itself, so a tie cannot be replayed without end. Later rounds have no replay
    // and write 0. Ties over several legs take the keys for the combined result instead.
    if (r.legs == 1) {
        x.Leaf("REPLAYGAMEENDRULE", index == 0 ? 6 : 0);
    } else {
        x.Leaf("MULTILEGWINNER", 1);
        x.Leaf("MULTILEGDRAW", 3);
        x.Leaf("FINALLEGETHALFLENGTH", 15);
    }
    x.Close("KNOCKOUT");
    if (last)
        Rule(x, 13, 255, 31, 7, -1, -1);
    else
        Rule(x, 13, cupId, index + 1, 3, -1, -1);
    x.Close("ROUND");
}

void WriteCup(XmlOut& x, const Career& c) {
    x.Open("COMPETITION");
    CompetitionKeys(x, c.cupId, c.cupOffset, 3, 255);
    x.Leaf("ENTRYMONEY", 20);
    x.Leaf("WINMONEY", 300);
    x.Leaf("TICKERTAPE", 1);
    int teams = c.cupEntrants;
    // The field halves with each round: 32 entrants play rounds of 32, 16, 8, 4 and 2. The
    // settings therefore have to give five rounds for 32 entrants if the last is to be a final
    // between two clubs.
    for (std::size_t i = 0; i < c.cupRounds.size(); ++i, teams /= 2)
        KnockoutRound(x, c.cupRounds[i], int(i), teams, c.cupPriority, c.cupId, i + 1 == c.cupRounds.size());
    x.Close("COMPETITION");
}

// Makes the missing folders first, then writes in binary mode so that line ends come out the same
// on each platform. A file that could not be opened leaves the stream failed, so the one check
// after writing covers that case too.
bool Save(const std::filesystem::path& path, const std::string& text, std::string& error) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) return Fail(error, "cannot write " + path.string());
    return true;
}

// The same short document serves as the fixture file of each competition: it sets the custom mark
// to 1 and lists no matches.
std::string Fixtures() {
    XmlOut x;
    x.Open("FIXTURES");
    x.Leaf("custom", 1);
    x.Close("FIXTURES");
    return x.Text();
}

// Expects lines of a number, a tab and the text; lines starting with ';' and lines without a tab
// are skipped, and a repeated number keeps its last text. The comparison is exact apart from
// blanks at the ends. The wanted texts are visited in id order, so the mismatch with the lowest id
// is the one reported.
bool CheckText(const std::string& path, const std::map<int, std::string>& wanted, std::string& error) {
    std::ifstream in(path);
    if (!in) return Fail(error, "cannot read " + path);
    std::map<int, std::string> texts;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';') continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        texts[std::atoi(line.substr(0, tab).c_str())] = Trim(line.substr(tab + 1));
    }
    for (const auto& [id, name] : wanted) {
        auto it = texts.find(id);
        if (it == texts.end() || it->second != name)
            return Fail(error, path + ": text " + std::to_string(id) + " should read \"" + name + "\"");
    }
    return true;
}

int Run(int argc, char** argv) {
    std::string settingsPath, outDir, textPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // An option that stands last has no value to take, so it falls through to the message for
        // unknown arguments.
        if ((a == "--settings" || a == "--out" || a == "--text") && i + 1 < argc) {
            (a == "--settings" ? settingsPath : a == "--out" ? outDir : textPath) = argv[++i];
            continue;
        }
        std::fprintf(stderr, "mkcareer: unknown argument %s\n%s", a.c_str(), kUsage);
        return 2;
    }
    if (settingsPath.empty() || outDir.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string error;
    Career career;
    WorldSettings settings;
    World world;
    // The world file is looked up relative to the folder of the settings file, so the tool can be
    // started from any folder.
    const std::filesystem::path base = std::filesystem::path(settingsPath).parent_path();
    // The order matters: the name of the world file is known only after LoadCareer, and the
    // builder needs the loaded settings. The chain stops at the first failure, which leaves that
    // step's message in error.
    if (!LoadCareer(settingsPath, career, error) || !settings.Load((base / career.world).string(), error) ||
        !WorldBuilder::Build(settings, world, error)) {
        std::fprintf(stderr, "mkcareer: %s\n", error.c_str());
        return 1;
    }
    // A nation is identified by its index in the world's list, which is also what a team's nation
    // field holds. It stays -1 if no label matches, and the club count check below turns that away
    // before the index is used.
    int nation = -1;
    for (std::size_t n = 0; n < world.nations.size(); ++n)
        if (world.nations[n].label == career.country) nation = int(n);
    // These pointers lead into world.teams and are used again for the rivalries, so the team list
    // must not change while Run is working.
    std::vector<const Team*> clubs;
    for (const Team& t : world.teams)
        if (t.kind == TeamKind::Club && t.nation == nation) clubs.push_back(&t);
    // A stable sort keeps clubs of equal quality in the world's order, so the same world gives the
    // same divisions on each run.
    std::stable_sort(clubs.begin(), clubs.end(), [](const Team* a, const Team* b) { return a->quality > b->quality; });
    int total = 0;
    for (const League& l : career.leagues) total += l.clubs;
    // The counts have to match exactly, because the dealing below takes clubs one after another
    // without looking for the end of the list. Leagues of 20, 24 and 12 want a country of 56
    // clubs.
    if (nation < 0 || int(clubs.size()) != total) {
        std::fprintf(stderr, "mkcareer: %s has %zu clubs; the leagues want %d\n", career.country.c_str(), clubs.size(),
                     total);
        return 1;
    }
    // One counter runs on through all the leagues: with 20 and 24 clubs, ranks 0 to 19 go to the
    // first and 20 to 43 to the second.
    std::size_t next = 0;
    for (League& l : career.leagues)
        for (int i = 0; i < l.clubs; ++i) l.teams.push_back(clubs[next++]->id);

    // The game texts of the names.
    std::map<int, std::string> texts;
    // A text id is a base plus an offset: 89 for competition names, 682 for phase names and 891
    // for their short forms, so phase 13 is expected at 695 and 904. The descriptions store the
    // offset without the base.
    for (const League& l : career.leagues) texts[89 + l.nameOffset] = l.name;
    texts[89 + career.cupOffset] = career.cupName;
    texts[682 + career.phase] = career.phaseName;
    texts[891 + career.phase] = career.phaseShort;
    // The rounds come after the league phase, so a cup round with the same phase number replaces
    // the league's texts, and of two rounds sharing a phase the later one counts.
    for (const Round& r : career.cupRounds) {
        texts[682 + r.phase] = r.name;
        texts[891 + r.phase] = r.shortName;
    }
    if (!textPath.empty() && !CheckText(textPath, texts, error)) {
        std::fprintf(stderr, "mkcareer: %s\n", error.c_str());
        return 1;
    }

    // The competitions in id order, each with its file-name stem.
    struct Entry {
        int id, nameOffset;
        std::string stem;
    };
    // Holds the season's own competitions; the custom league and cup are added separately where
    // they are needed. Ids must differ between all of them, the cup included, because the
    // descriptions below are looked up by id.
    std::vector<Entry> entries;
    for (const League& l : career.leagues) entries.push_back({l.id, l.nameOffset, Stem(career.season, l.name)});
    entries.push_back({career.cupId, career.cupOffset, Stem(career.season, career.cupName)});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });

    const std::filesystem::path out = std::filesystem::path(outDir);
    const std::filesystem::path comps = out / "Competitions";
    // The season's list. The name written here is the same stem that the fixture file's name is
    // built from.
    XmlOut list;
    list.Open("COMPETITIONS");
    for (const Entry& e : entries) {
        list.Open("competition");
        list.Leaf("id", e.id);
        list.Leaf("name", e.stem);
        list.Leaf("nameTextId", e.nameOffset);
        list.Close("competition");
    }
    list.Close("COMPETITIONS");

    XmlOut descs;
    descs.Open("COMPETITIONS");
    // The descriptions follow id order, but WriteLeague needs the position in the settings to find
    // the neighbours, so each league is searched for by its id.
    for (const Entry& e : entries) {
        if (e.id == career.cupId) {
            WriteCup(descs, career);
            continue;
        }
        for (std::size_t i = 0; i < career.leagues.size(); ++i)
            if (career.leagues[i].id == e.id) WriteLeague(descs, career, i);
    }
    descs.Close("COMPETITIONS");

    XmlOut teams;
    teams.Open("TEAMS");
    // A league lists exactly as many clubs as it takes, strongest first, in the order of the
    // settings rather than by id.
    for (const League& l : career.leagues) {
        teams.Open("competition");
        teams.Leaf("id", l.id);
        teams.Leaf("teamselectionmethod", 0);
        teams.Leaf("numteamstoget", l.clubs);
        teams.Open("teams");
        for (int t : l.teams) teams.Leaf("team", t);
        teams.Close("teams");
        teams.Close("competition");
    }
    // The cup: the division clubs by strength, then the non-league clubs as
    // reserves; a human club among the reserves takes a place.
    teams.Open("competition");
    teams.Leaf("id", career.cupId);
    teams.Leaf("teamselectionmethod", 1);
    teams.Leaf("numteamstoget", career.cupEntrants);
    teams.Open("teams");
    // Two passes put the type 6 clubs behind all the division clubs wherever their league stands
    // in the settings. The list can be longer than the number of entrants: with 56 clubs listed
    // and 32 wanted, the order decides who comes first.
    for (const League& l : career.leagues)
        if (l.type != 6)
            for (int t : l.teams) teams.Leaf("team", t);
    for (const League& l : career.leagues)
        if (l.type == 6)
            for (int t : l.teams) teams.Leaf("team", t);
    teams.Close("teams");
    teams.Close("competition");
    teams.Close("TEAMS");

    // The custom league and cup that a player makes of any clubs.
    const int customLeague = 7, customCup = 8;
    // The season's competitions again, followed by the two custom ones. Their ids 7 and 8 serve as
    // name offsets as well, so the settings have to keep other competitions off these numbers.
    XmlOut all;
    all.Open("COMPETITIONS");
    for (const Entry& e : entries) {
        all.Open("competition");
        all.Leaf("id", e.id);
        all.Leaf("name", e.stem);
        all.Leaf("nameTextId", e.nameOffset);
        all.Close("competition");
    }
    for (auto [id, stem] : {std::pair<int, const char*>{customLeague, "CustomLeague"}, {customCup, "CustomCup"}}) {
        all.Open("competition");
        all.Leaf("id", id);
        all.Leaf("name", stem);
        all.Leaf("nameTextId", id);
        all.Close("competition");
    }
    all.Close("COMPETITIONS");

    // The custom league borrows the season's days and league phase but belongs to no set of the
    // career and has no neighbours: apart from the title there is just the rule for staying.
    XmlOut league;
    league.Open("COMPETITION");
    CompetitionKeys(league, customLeague, customLeague, 1, 255);
    league.Open("ROUND");
    league.Leaf("ROUNDTYPE", 1);
    league.Leaf("ROUNDID", 0);
    league.Leaf("PRIORITY", 1);
    league.Leaf("NUMTEAMS", 20);
    league.Leaf("STARTDAYNUM", career.startDay);
    league.Leaf("ENDDAYNUM", career.endDay);
    league.Leaf("ROUNDPHASE", career.phase);
    league.Open("LEAGUE");
    league.Leaf("TEAMSPERGROUP", 20);
    league.Leaf("PLAYOWNGROUP", 2);
    league.Close("LEAGUE");
    Rule(league, 15, 255, 31, 7, -1, -1);
    // The 19 is the template's 20 teams less one, and has to follow if that number changes.
    Rule(league, 9, customLeague, 0, 6, 19, 1);  // X becomes the team count - 1
    league.Close("ROUND");
    league.Close("COMPETITION");

    // The custom cup fixes no rounds, only a start day and one template for each kind of round.
    XmlOut cup;
    cup.Open("COMPETITION");
    CompetitionKeys(cup, customCup, customCup, 3, 255);
    cup.Leaf("CUSTOMSTARTDAYNUM", career.startDay);
    // The two round templates: group stages, then knockout rounds.
    auto roundTemplate = [&cup](int type, const char* kind, const char* key, int value) {
        cup.Open("ROUND");
        cup.Leaf("ROUNDTYPE", type);
        cup.Leaf("PRIORITY", 1);
        cup.Leaf("RANDOMISE", 2);
        cup.Open(kind);
        cup.Leaf(key, value);
        cup.Close(kind);
        cup.Close("ROUND");
    };
    // Types 1 and 2 are the same round types that WriteLeague and KnockoutRound write. Both calls
    // must stay between the opening and closing of the COMPETITION element, since they add to it.
    roundTemplate(1, "LEAGUE", "PLAYOWNGROUP", 2);
    roundTemplate(2, "KNOCKOUT", "NUMLEGS", 1);
    cup.Close("COMPETITION");

    // Rivalries of the country's clubs that share a town, both ways round.
    XmlOut rivals;
    // The double loop meets each pair in both orders, so three clubs of one town give six records.
    // Clubs without a town are left out; otherwise they would all count as neighbours.
    rivals.Open("RIVALRIES");
    for (const Team* a : clubs)
        for (const Team* b : clubs)
            if (a != b && a->town == b->town && !a->town.empty()) {
                rivals.Open("RIVALRY");
                rivals.Leaf("TEAM_A", a->id);
                rivals.Leaf("TEAM_B", b->id);
                rivals.Close("RIVALRY");
            }
    rivals.Close("RIVALRIES");

    // How readily the country's clubs take players of another nationality:
    // nations of the same name style most, the rest of its region less;
    // pairs without a record take the market's own default.
    XmlOut relations;
    relations.Open("RELATIONSHIPS");
    const Nation& home = world.nations[std::size_t(nation)];
    for (std::size_t n = 0; n < world.nations.size(); ++n) {
        if (int(n) == nation) continue;
        const Nation& other = world.nations[n];
        // The same style gives 40 whatever the strength. Otherwise the other nation's strength
        // decides: 70 gives 15, while 50 gives 0 and so no record.
        const int relation = other.style == home.style ? 40 : other.strength >= 60 ? 15 : 0;
        if (relation == 0) continue;
        relations.Open("RELATIONSHIP");
        // Despite the key names, both values here are nation indices, not club ids. The other
        // nation comes first and the home country second, and the pair is written in this
        // direction only.
        relations.Leaf("TEAM_A", int(n));
        relations.Leaf("TEAM_B", nation);
        relations.Leaf("RELATION", relation);
        relations.Close("RELATIONSHIP");
    }
    relations.Close("RELATIONSHIPS");

    // The chain stops at the first file that fails, so error still names that file. Files saved
    // before it stay on disk.
    bool ok = Save(comps / (career.season + "Competitions.xml"), list.Text(), error) &&
              Save(comps / (career.season + "CompDescs.xml"), descs.Text(), error) &&
              Save(comps / (career.season + "Teams.xml"), teams.Text(), error) &&
              Save(comps / "AllCompetitions.xml", all.Text(), error) &&
              Save(comps / "CustomLeagueDesc.xml", league.Text(), error) &&
              Save(comps / "CustomCupDesc.xml", cup.Text(), error) &&
              Save(out / "stats" / "clubrivalries.xml", rivals.Text(), error) &&
              Save(out / "stats" / "countryrelationships.xml", relations.Text(), error);
    // After a failure the loop runs on without saving, which keeps the first message.
    for (const Entry& e : entries) ok = ok && Save(comps / (e.stem + "Fix.xml"), Fixtures(), error);
    ok = ok && Save(comps / "CustomLeagueFix.xml", Fixtures(), error) && Save(comps / "CustomCupFix.xml", Fixtures(), error);
    if (!ok) {
        std::fprintf(stderr, "mkcareer: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace careerdata

int main(int argc, char** argv) { return careerdata::Run(argc, argv); }
