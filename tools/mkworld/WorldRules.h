// The rule tables of the demo world: the statistics weightings (how an
// ability record's overall rating is made), the ageing curves and the form
// rules, and the XML files that ship them.
#pragma once

#include <cstdint>
#include <string>

namespace WorldRules {

constexpr int kStatCount = 26;
constexpr int kPositionCount = 6;  // 0 keeper ... 5 striker
constexpr int kRoleCount = 12;
constexpr int kAgeingSets = 6;
constexpr int kFirstAge = 14, kLastAge = 48;

// Integer weights, each set adding up to 100, so that a rating is the sum of
// stat x weight (0-10,000, the overall rating x 100).
extern const std::uint8_t kPositionWeights[kPositionCount][kStatCount];
extern const std::uint8_t kRoleWeights[kRoleCount][kStatCount];

// The weighted sum of 26 stats with a position's set.
int Rating(int position, const std::uint8_t* stats);

// Ageing factor of a curve set, stat and age (14-48), in thousandths (> 0).
int AgeingFactor(int set, int stat, int age);

// Keys of the stats in the rule files (the three files spell them apart).
extern const char* const kFormStatsKeys[kStatCount];
extern const char* const kAgeingKeys[kStatCount];
extern const char* const kWeightingKeys[kStatCount];
extern const char* const kPositionKeys[kPositionCount];
extern const char* const kRoleKeys[kRoleCount];

std::string StatsWeightingsXml();
std::string AgeingStatsXml(int set);  // set 0-5, the file "AgeingStats<set+1>.xml"
std::string FormStatsXml();

}  // namespace WorldRules
