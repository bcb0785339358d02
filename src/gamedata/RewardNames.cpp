/*
 * Maps between reward names and their ids through one table whose positions are the ids.
 */
#include "gamedata/RewardNames.h"

#include <cstring>

namespace {

// The order must match the enum Id, because the position is the id: "StadiumSchool1" is 0 and
// "Credits" is 55. The array has Count entries, so a name left out would leave a null at the end,
// and FromName would pass that null to strcmp.
const char* const kNames[RewardNames::Count] = {
    "StadiumSchool1",
    "StadiumSchool2",
    "StadiumMunicipal",
    "StadiumAmateur",
    "StadiumEstadioHalvermonte",
    "StadiumWindsorCastle",
    "StadiumJungle",
    "AllStars_World",
    "AllStars_Euro",
    "AllStars_African",
    "AllStars_SouthAmerican",
    "AllStars_NorthAmerican",
    "AllStars_AsiaOceania",
    "AllStars_EnglishLeague",
    "AllStars_ScottishLeague",
    "AllStars_FrenchLeague",
    "AllStars_SpanishLeague",
    "AllStars_ItalianLeague",
    "AllStars_GermanLeague",
    "AllStars_AustrianLeague",
    "AllStars_DutchLeague",
    "KOBDevTeams",
    "TransferMoneyBoost",
    "FarmSounds",
    "ComedySounds",
    "ToiletSounds",
    "TimeWarpInternational_1970_Brazil",
    "TimeWarpInternational_1950_Uraguay",
    "TimeWarpInternational_1974_Holland",
    "TimeWarpInternational_1966_England",
    "TimeWarpInternational_1998_France",
    "TimeWarpInternational_1950_Spain",
    "TimeWarpInternational_1982_Italy",
    "TimeWarpInternational_1986_Argentina",
    "TimeWarpInternational_1990_WestGermany",
    "TimeWarpInternational_1994_Korea",
    "TimeWarpInternational_1992_Japan",
    "TimeWarpInternational_1990_Cameroon",
    "TimeWarpInternational_1978_Scotland",
    "TimeWarpInternational_1990_RepublicOfIreland",
    "TimeWarpInternational_1954_Hungary",
    "TimeWarpInternational_1990_Columbia",
    "TimeWarpInternational_1992_Denmark",
    "TimeWarpInternational_1958_Wales",
    "TimeWarpInternational_2001_Australia",
    "TimeWarpInternational_1994_USA",
    "TimeWarpInternational_1958_Sweden",
    "TimeWarpInternational_1986_Belgium",
    "TimeWarpInternational_1994_Norway",
    "WeirdWipes",
    "EverythingAvailable",
    "UnlimitedKOBTokens",
    "AllTimeWarpInternationalTeams",
    "AllKOBDevTeams",
    "UnlimitedTransferMoneyInSeasonMode",
    "Credits",
};

}  // namespace

namespace RewardNames {

// A linear search with exact, case-sensitive comparison. Null and unknown names both give Invalid,
// so callers can pass text from a file without checking it first.
Id FromName(const char* name) {
    if (!name) return Invalid;
    for (int i = 0; i < Count; ++i)
        if (std::strcmp(kNames[i], name) == 0) return static_cast<Id>(i);
    return Invalid;
}

// The range check covers Invalid (-1) and Count itself, so a stored number can be looked up
// directly.
const char* GetName(int id) { return id >= 0 && id < Count ? kNames[id] : nullptr; }

}  // namespace RewardNames
