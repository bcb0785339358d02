// The fixed list of reward names. A reward is named by its place in the
// list; the reward, cheat and profile files store these names or places.
#pragma once

namespace RewardNames {

enum Id : int {
    Invalid = -1,
    StadiumSchool1 = 0,
    StadiumSchool2,
    StadiumMunicipal,
    StadiumAmateur,
    StadiumEstadioHalvermonte,
    StadiumWindsorCastle,
    StadiumJungle,
    AllStars_World,
    AllStars_Euro,
    AllStars_African,
    AllStars_SouthAmerican,
    AllStars_NorthAmerican,
    AllStars_AsiaOceania,
    AllStars_EnglishLeague,
    AllStars_ScottishLeague,
    AllStars_FrenchLeague,
    AllStars_SpanishLeague,
    AllStars_ItalianLeague,
    AllStars_GermanLeague,
    AllStars_AustrianLeague,
    AllStars_DutchLeague,
    KOBDevTeams,
    TransferMoneyBoost,
    FarmSounds,
    ComedySounds,
    ToiletSounds,
    TimeWarpInternational_1970_Brazil,
    TimeWarpInternational_1950_Uraguay,
    TimeWarpInternational_1974_Holland,
    TimeWarpInternational_1966_England,
    TimeWarpInternational_1998_France,
    TimeWarpInternational_1950_Spain,
    TimeWarpInternational_1982_Italy,
    TimeWarpInternational_1986_Argentina,
    TimeWarpInternational_1990_WestGermany,
    TimeWarpInternational_1994_Korea,
    TimeWarpInternational_1992_Japan,
    TimeWarpInternational_1990_Cameroon,
    TimeWarpInternational_1978_Scotland,
    TimeWarpInternational_1990_RepublicOfIreland,
    TimeWarpInternational_1954_Hungary,
    TimeWarpInternational_1990_Columbia,
    TimeWarpInternational_1992_Denmark,
    TimeWarpInternational_1958_Wales,
    TimeWarpInternational_2001_Australia,
    TimeWarpInternational_1994_USA,
    TimeWarpInternational_1958_Sweden,
    TimeWarpInternational_1986_Belgium,
    TimeWarpInternational_1994_Norway,
    WeirdWipes,
    EverythingAvailable,
    UnlimitedKOBTokens,
    AllTimeWarpInternationalTeams,
    AllKOBDevTeams,
    UnlimitedTransferMoneyInSeasonMode,
    Credits,
    Count
};

static_assert(EverythingAvailable == 50 && UnlimitedKOBTokens == 51 && Credits == 55 && Count == 56);

// The id of a name of the list (exact spelling), Invalid for any other text.
Id FromName(const char* name);
// The name of an id; null outside the list.
const char* GetName(int id);

}  // namespace RewardNames
