// The generated world in memory: everything the binary tables and the XML
// files of the statistics database are written from.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class TeamKind { Club, International, SemiPro, School, TimeWarp, Super, Secret, Custom };

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0;
};

// One layer of a kit or flag picture: a layer id and its colour.
struct Layer {
    std::uint8_t id = 0;
    Colour colour;
};

// Kit groups: 0 shirt, 1 sleeves, 2 collar, 3 shorts, 4 socks.
struct Kit {
    Layer layers[5][8];
    std::uint8_t trailing[13] = {};  // byte 12 (record byte 172) is the shirt template
};

struct Flag {
    Layer layers[8];
};

struct Player {
    int id = -1;  // the record index, given once every player exists
    int position = 0;  // 0 keeper, 1 central defender, 2 wide defender, 3 wide midfielder, 4 central midfielder, 5 striker
    int nationality = 0;
    int age = 25;  // on the reference day
    int birthDay = 0;
    int target = 50;  // the rating aimed at, in percent
    std::uint8_t actual[26] = {};  // stats at his age
    std::uint8_t stored[26] = {};  // stats of the ability record
    int referenceAge = 25;
    int rating = 0;  // of the stored stats, x 100
    bool uniqueHead = false;
    std::uint8_t headByte = 0;
    int head = -1;
    int firstName = 0, surname = 0;
    std::uint16_t flags = 0;
    std::uint8_t likeness[7] = {};
    int homeTeam = -1, homeSlot = 0;  // the first team that lists him
    bool professional = false;
};

struct Team {
    int id = 0;
    TeamKind kind = TeamKind::Club;
    int nation = 0;  // the country it plays in (clubs) or stands for
    int quality = 50;
    std::u16string name;
    std::u16string town;
    int shortIndex = -1;
    int formation = 0;  // index into WorldBuilder's formation table
    std::vector<int> squad;  // player indices in slot order
    std::uint8_t shirt[26] = {};
    int captain = 0, takers[4] = {};  // squad slots
    int managerFirst = 0, managerSurname = 0;
    std::uint8_t managerLooks[6] = {};
    Colour primary, secondary;
    int kitBase = 0;  // kits kitBase .. kitBase + 3: outfield home, keeper home, outfield away, keeper away
    int flag = 0;
    std::string fileName;
    int uniqueKit = 0;  // 0 none, 1 "BADGE", 2 "SPONSOR", 3 "BADGE_AND_SPONSOR"
    bool puma = false;
    std::uint8_t hiddenSponsors = 0;  // bits 0-3: kit 0-3 (outfield home, keeper home, outfield away, keeper away)
};

struct Nation {
    std::string label;
    int style = 0;
    int strength = 50;
    std::vector<int> races;
    int nationalTeam = -1;
    Colour colours[3];
};

// A table of distinct names; the index of a name is its entry in the file.
class NameTable {
public:
    int Add(const std::u16string& name) {
        auto it = m_Index.find(name);
        if (it != m_Index.end()) return it->second;
        int index = int(m_Names.size());
        m_Names.push_back(name);
        m_Index.emplace(name, index);
        return index;
    }
    const std::vector<std::u16string>& Names() const { return m_Names; }

private:
    std::vector<std::u16string> m_Names;
    std::map<std::u16string, int> m_Index;
};

struct World {
    int referenceDay = 37529;
    int teamRanges[8] = {};  // clubs, international, semipro, school, timewarp, super, secret, custom
    std::vector<Nation> nations;
    std::vector<Team> teams;
    std::vector<Player> players;  // in id order once built
    std::vector<Kit> kits;
    std::vector<Flag> flags;
    NameTable firstNames, surnames;
    std::vector<std::u16string> shortTeamNames;
    int professional = 0;
    int professionalByPosition[6] = {};
};
