// Builds the demo world from its settings: nations, teams in their id ranges,
// squads, players with names, abilities and looks, kits and flags.
#pragma once

#include "mkworld/WorldModel.h"
#include "mkworld/WorldSettings.h"

#include <string>

namespace WorldBuilder {

// The eight formations (defenders, midfielders, attackers) and the strategy
// each gives.
struct Formation {
    int defenders, midfielders, attackers, strategy;
};
extern const Formation kFormations[8];

// Day number (1 January 1900 is day 1) of a date, and back.
int DayNumber(int year, int month, int day);
void DateOf(int dayNumber, int& year, int& month, int& day);
// Whole years from birthDay to day.
int AgeOn(int birthDay, int day);

// Colour distance of the kit rules: different above 50,000, near up to 25,000.
int ColourDistance(Colour a, Colour b);

// Builds the world; false with a message when the settings cannot be met.
bool Build(const WorldSettings& settings, World& world, std::string& error);

}  // namespace WorldBuilder
