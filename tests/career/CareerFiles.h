// Pieces of the competition files the career's set-up tests write: club
// ratings by id and a teams file's competition node.
#pragma once

#include "gamedata/records/SeasonTeamLink.h"

#include <string>

namespace careertest {

// Team t rates 100 - t: the lower the id, the stronger the club.
inline const SeasonTeamLink::Calls kRatings = {
    [](short team) { return 100 - team; },
    [](short) { return 1; },
    nullptr,
};

// A teams file's node: the competition, its selection method and count,
// and its clubs (ids separated by spaces).
inline std::string Teams(int id, int method, int count, const std::string& teams) {
    std::string xml = "<competition><id>" + std::to_string(id) + "</id><teamselectionmethod>" +
                      std::to_string(method) + "</teamselectionmethod><numteamstoget>" + std::to_string(count) +
                      "</numteamstoget><teams>";
    for (std::size_t i = 0, j; i < teams.size(); i = j + 1) {
        j = teams.find(' ', i);
        if (j == std::string::npos) j = teams.size();
        xml += "<team>" + teams.substr(i, j - i) + "</team>";
    }
    return xml + "</teams></competition>";
}

}  // namespace careertest
