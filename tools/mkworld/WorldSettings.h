// The generator's settings: the world's settings file, its nations list and
// its name styles (formats described at the top of data/demo/world/*.txt).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct NameStyle {
    std::string name;
    std::vector<int> races;
    std::vector<std::u16string> firstNames;
    std::vector<std::u16string> surnameStarts, surnameEnds;
    std::vector<std::u16string> townStarts, townEnds;
    std::vector<std::u16string> clubPatterns;  // "{T}" marks the town
};

struct NationSetting {
    std::string label;   // ASCII, the key of the country files
    int style = 0;       // index into WorldSettings::styles
    int clubs = 0;
    int strength = 50;   // 0-100
    std::vector<int> races;  // empty: the style's
};

struct WorldSettings {
    std::uint64_t seed = 1;
    int referenceDay = 37529;
    int totalTeams = 0;
    // Sizes of the ranges after the clubs and the national teams, in order:
    // semi-professional, school, time-warp, super, secret, custom.
    int otherTeams[6] = {};
    int squadClub[2] = {20, 24}, squadNational[2] = {22, 23}, squadOther[2] = {20, 20};
    int foreignShare[2] = {25, 8};
    int teamNameEntry = 60, shortTeamNameEntry = 16, firstNameEntry = 32, surnameEntry = 40;
    std::vector<std::string> dataSuffixes, nameSuffixes;

    std::vector<NationSetting> nations;
    std::vector<NameStyle> styles;

    int ClubCount() const;

    // Reads the settings file and the files it names. On failure returns
    // false with a message in error.
    bool Load(const std::string& path, std::string& error);
};
