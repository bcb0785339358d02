// Ageing, retirement and generated players: the ageing curves, the yearly
// ageing, the replacement of retiring players by generated young players
// whose names and looks are drawn from players of the same nationality.
#include "gamedata/StatsDatabase.h"

#include "gamedata/records/SeasonAdmin.h"
#include "foundation/MathUtil.h"
#include "foundation/XmlFile.h"
#include "gamedata/FormStats.h"
#include "gamedata/TransfersMarket.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cstdio>

namespace {

// The position of a name in this list is the stat index under which LoadAgeingCurves stores the
// curve and GetAgeingFactor reads it. Moving a name would attach its curve to another stat.
const char* const kAgeingKeys[AbilityStats::kStats] = {
    "STAMINA", "STRENGTH", "SPEED", "ACCELERATION", "BALL_CONTROL", "DRIBBLING", "KICK_POWER",
    "PASSING_ACCURACY", "PASSING_VISION", "SHOOTING_ACCURACY", "FINISHING", "TACKLING", "HEADING_JUMP",
    "HEADING_ACCURACY", "WORK_RATE", "ATTACKING_MINDEDNESS", "OFFENSIVE_POSITIONING", "DEFENSIVE_POSITIONING",
    "DECISION_MAKING", "ABILITY_WITH_OTHER_FOOT", "COMPOSURE", "INJURY_RESISTANCE", "SHOT_STOPPING", "AGILITY",
    "HANDLING", "CROSS_CATCHING"};

// Draws of a likeness for a position before the list is searched instead.
constexpr int kPositionDraws = 32;

// One linear congruential step on the shared MathUtil::gLastSeed, wrapping at 32 bits. The whole
// new state is returned, so callers reduce it with a modulus themselves.
std::uint32_t AdvanceSeed() {
    MathUtil::gLastSeed = MathUtil::gLastSeed * 1664525u + 1013904223u;
    return MathUtil::gLastSeed;
}

}  // namespace

// Fills six sets of curves, one factor for each stat and each age from 14 to 48. A missing file,
// stat or age is skipped on its own and keeps the factor 1.0 set at the start.
void StatsDatabase::LoadAgeingCurves() {
    for (auto& set : m_Ageing)
        for (auto& stat : set)
            for (float& f : stat) f = 1.0f;  // a missing curve leaves the stats as they are
    for (int set = 0; set < 6; ++set) {
        char name[64];
        std::snprintf(name, sizeof name, "Stats\\AgeingStats%i.xml", set + 1);
        XmlFile file(name);
        XmlNode* root = file.RootNode();
        if (!root) {
            kvoPrintf("StatsDatabase: %s not read\n", name);
            continue;
        }
        for (int s = 0; s < AbilityStats::kStats; ++s) {
            XmlNode* stat = root->SelectSingleNode(kAgeingKeys[s]);
            if (!stat) continue;
            // An age is stored 14 places lower: AGE14 goes to slot 0 and AGE48 to slot 34.
            // GetAgeingFactor subtracts the same 14.
            for (int age = 14; age <= 48; ++age) {
                char key[8];
                std::snprintf(key, sizeof key, "AGE%i", age);
                if (XmlNode* n = stat->SelectSingleNode(key)) m_Ageing[set][s][age - 14] = n->NodeFloatValue();
            }
        }
    }
    // Set even if files were missing, so that a failed read is not repeated at each lookup.
    m_AgeingLoaded = true;
}

// Loads the curves on first use. The player id picks the set by its remainder: player 13 gets 13 %
// 6 = 1, read from AgeingStats2.xml. A negative id gets set 0.
const StatsDatabase::AgeingCurves& StatsDatabase::GetAgeingCurves(short player) {
    if (!m_AgeingLoaded) LoadAgeingCurves();
    return m_Ageing[player < 0 ? 0 : player % 6];
}

// Out-of-range input is clamped, not refused: age 12 gives the factor of 14, and age 50 that of
// 48.
float StatsDatabase::GetAgeingFactor(int stat, int age, short player) {
    const AgeingCurves& curves = GetAgeingCurves(player);
    stat = std::clamp(stat, 0, AbilityStats::kStats - 1);
    age = std::clamp(age, 14, 48);
    return curves[stat][age - 14];
}

// Without applied mode this does nothing. Forcing turns the mode on, but only while the market
// state is 0 or the season is simulating; the ageing itself happens inside the reload.
void StatsDatabase::AgePlayers(bool force) {
    bool open = TransfersMarket::m_transfersMarketState == 0 || gpSeason->IsSimulating();
    if (force && open) m_AppliedMode = true;
    if (!m_AppliedMode) return;
    // The reload reads the shipped stats again and, whenever the market is
    // closed or the season simulating, adjusts every base player to his age
    // on today's date, applies his form and values him. Doing that a second
    // time here would age the already aged stats again (a 33-year-old would
    // lose his decline twice over) and add his form twice.
    UnloadData();
    LoadDataForOutgame();
}

// The optional mask is indexed by ability record, not by player. With it, only the marked records
// are adjusted, so records that were aged earlier are left alone; a record beyond the end of the
// mask counts as unmarked.
void StatsDatabase::AdjustPlayersToTheirAge(const std::vector<bool>* only) {
    const unsigned short today = gpSeason->GetCurrentDate();
    for (short p = 0; p < m_Sizes.numPlayers; ++p) {
        const PlayerStats* player = GetPlayerStats(p);
        if (!player) continue;
        // Only records of the base table, which every load reads afresh; an
        // added ability lives in the saved customisations, and adjusting it
        // would change the saved stats again at every load.
        const short index = short(player->GetAbility());
        if (index < 0 || index >= m_Sizes.numAbilities || index >= int(m_Abilities.size())) continue;
        if (only && (std::size_t(index) >= only->size() || !(*only)[std::size_t(index)])) continue;
        // A head index of -1 is what BuildGeneratedPlayer writes. Such a player passes his own id
        // to AdjustStats, the others pass -1.
        m_Abilities[std::size_t(index)].AdjustStats(player->GetAge(today), player->GetHeadIndex() == -1 ? p : short(-1));
        FormStats::ApplyFormToPlayer(p);
    }
}

// Packs three words per player into the list of his nationality: first name with position,
// surname, likeness. PickFromNationality relies on this stride of three.
void StatsDatabase::BuildNationalityIndex() {
    for (std::vector<std::uint16_t>& list : m_NationalityIndex) list.clear();
    bool applied = m_AppliedMode;
    // The mode is switched on only for this walk and put back at the end. A return added in
    // between would leave it on.
    m_AppliedMode = true;
    for (short p = 0; p < GetNumPlayers(); ++p) {
        const PlayerStats* player = GetPlayerStats(p);
        if (!player) continue;
        const LikenessStats* likeness = GetLikenessStats(short(player->GetLikeness()));
        const AbilityStats* ability = GetAbilityStats(short(player->GetAbility()));
        if (!likeness || !ability || likeness->GetNationality() >= kNationalities) continue;
        std::vector<std::uint16_t>& list = m_NationalityIndex[likeness->GetNationality()];
        // The low 13 bits hold the first name and the top 3 the position: name 300 at position 2
        // is 300 + 2 * 8192 = 16684.
        list.push_back(std::uint16_t((player->GetFirstName() & 0x1fff) | (unsigned(ability->GetPosition() & 7) << 13)));
        list.push_back(player->GetSurname());
        list.push_back(player->GetLikeness());
    }
    m_AppliedMode = applied;
}

// Draws an entry from the nationality's list and returns its first name (kind 0), surname (kind 1)
// or likeness (kind 2). The generator is seeded from the arguments, so the same seed over the same
// lists gives the same pick.
int StatsDatabase::PickFromNationality(unsigned seed, int kind, int nationality, int position) {
    if (nationality < 0 || nationality >= kNationalities) nationality = 0;
    const std::vector<std::uint16_t>* list = nullptr;
    // A list needs at least two players (six words) to be drawn from. Otherwise the search moves
    // to the next nationality and wraps round at the end; if none is found the result is 0.
    for (int tries = 0; tries < 176; ++tries) {
        const std::vector<std::uint16_t>& l = m_NationalityIndex[(nationality + tries) % kNationalities];
        if (l.size() >= 6) {
            list = &l;
            break;
        }
    }
    if (!list) return 0;
    const std::uint32_t entries = std::uint32_t(list->size() / 3);
    // Adding the kind gives each kind its own seed, so first name, surname and likeness can come
    // from different players.
    MathUtil::SetSeed(seed + unsigned(kind));
    std::uint32_t index = MathUtil::IntFastRand(entries);
    auto positionOf = [&](std::uint32_t i) { return int((*list)[3 * i] >> 13); };
    if (kind == 2 && position != -1 && positionOf(index) != position) {
        // Draw again, a bounded number of times; then the first entry of the
        // position; a list without one gives the last draw.
        int draws = 0;
        while (positionOf(index) != position && ++draws < kPositionDraws) index = MathUtil::IntFastRand(entries);
        for (std::uint32_t i = 0; i < entries && positionOf(index) != position; ++i)
            if (positionOf(i) == position) index = i;
    }
    switch (kind) {
        case 0: return (*list)[3 * index] & 0x1fff;
        case 1: return (*list)[3 * index + 1];
        default: return (*list)[3 * index + 2];
    }
}

// Everything drawn follows from the seed record and the ability index, because a saved generated
// player is rebuilt here at load. Changing the number or order of draws would turn existing
// players into different people.
void StatsDatabase::BuildGeneratedPlayer(const GeneratedPlayerSeed& seed, short player, short ability,
                                         PlayerStats& out) {
    out = PlayerStats();
    out.SetPlayerId(unsigned(player));
    out.SetHeadIndex(-1);
    out.SetAbility(unsigned(ability));
    out.SetBirthDay(seed.birthDay);
    unsigned s = unsigned(ability) + seed.birthDay;
    out.SetFirstName(unsigned(PickFromNationality(s, 0, seed.nationality, -1)));
    out.SetSurname(unsigned(PickFromNationality(s, 1, seed.nationality, -1)));
    out.SetLikeness(unsigned(PickFromNationality(s, 2, seed.nationality, seed.position)));
    // Seeding again makes the flags independent of how many draws the likeness took. The first
    // number is thrown away, but it is part of the sequence and must stay.
    MathUtil::SetSeed(s);
    MathUtil::IntFastRand(100);
    unsigned flags = 1;
    if (MathUtil::IntFastRand(100) >= 66) flags |= MathUtil::IntFastRand(9) << 1;
    unsigned r = MathUtil::IntFastRand(100);
    // Two bits from bit 6: draws 0 to 75 give 1, 76 to 95 give 0 and 96 to 99 give 2.
    flags |= (r < 76 ? 1u : r < 96 ? 0u : 2u) << 6;
    if (MathUtil::IntFastRand(100) > 75) flags |= 1u << 8;
    r = MathUtil::IntFastRand(100);
    // Two bits from bit 9: draws 0 to 60 give 2, 61 to 80 give 1 and the rest 0. They are the
    // highest of the flag bits that SamePlayer compares.
    flags |= (r <= 60 ? 2u : r <= 80 ? 1u : 0u) << 9;
    out.SetFlags(flags);
}

// The newcomer takes over the id of the retiring player. His nationality comes from the retiring
// player's likeness, his position from the ability he is given.
void StatsDatabase::ReplaceRetiredPlayer(short player, short team, short ability) {
    const PlayerStats* p = GetPlayerStats(player);
    const LikenessStats* likeness = p ? GetLikenessStats(short(p->GetLikeness())) : nullptr;
    const AbilityStats* a = GetAbilityStats(ability);
    if (!likeness || !a) return;
    GeneratedPlayerSeed seed;
    // The birth day lies 6336 to 6935 days before today, which makes him about 17 to 19 years old.
    seed.birthDay = std::uint16_t(int(gpSeason->GetCurrentDate()) - 6935 + int(MathUtil::IntFastRand(600)));
    seed.nationality = std::uint8_t(likeness->GetNationality());
    seed.position = std::uint8_t(a->GetPosition());
    SetGeneratedPlayer(team, player, ability, seed);
}

// Works in two passes: the first gathers the ability records of all retiring players by position,
// the second deals them out to the newcomers. Gathering comes first because the second pass
// overwrites the player records. The list stays the caller's.
void StatsDatabase::RetirePlayers(const std::vector<SeasonAdmin::PlayerToRetire>* list) {
    if (!list) return;
    MathUtil::SeedFromRealTimeClock();
    std::vector<short> buckets[6];
    TransfersManager& market = TransfersMarket::GetInstance()->m_manager;
    for (const SeasonAdmin::PlayerToRetire& entry : *list) {
        if (TransfersMarket::m_transfersMarketState == 0) {
            market.RemovePlayerEntries(entry.m_PlayerId);
            market.RemovePlayerHistory(entry.m_PlayerId);
        }
        const AbilityStats* a = GetPlayerAbilityStats(entry.m_PlayerId);
        const PlayerStats* p = GetPlayerStats(entry.m_PlayerId);
        if (!a || !p) continue;
        int position = a->GetPosition();
        // Positions above 5 share bucket 4; the second pass must choose the bucket in the same
        // way.
        buckets[position <= 5 ? position : 4].push_back(short(p->GetAbility()));
    }
    for (const SeasonAdmin::PlayerToRetire& entry : *list) {
        std::uint32_t first = AdvanceSeed();
        const AbilityStats* a = GetPlayerAbilityStats(entry.m_PlayerId);
        if (!a) continue;
        int position = a->GetPosition();
        int rating = int(a->GetRating());
        std::vector<short>& bucket = buckets[position <= 5 ? position : 4];
        if (bucket.empty()) continue;
        std::size_t index;
        if (position <= 5) {
            int draws = 0;
            // Looks for an ability within 1500 of the retiring player's rating: 6000 accepts 4500
            // to 7500. After five draws the last one is taken whatever its rating.
            do {
                index = AdvanceSeed() % bucket.size();
                const AbilityStats* drawn = GetAbilityStats(bucket[index]);
                int r = drawn ? int(drawn->GetRating()) : rating;
                if (r >= rating - 1500 && r <= rating + 1500) break;
            } while (++draws < 5);
        } else {
            index = first % bucket.size();
        }
        short ability = bucket[index];
        // A dealt ability leaves the bucket, so it is not handed to a second newcomer.
        bucket.erase(bucket.begin() + std::ptrdiff_t(index));
        ReplaceRetiredPlayer(entry.m_PlayerId, entry.m_TeamId, ability);
    }
    // Passing false reloads and ages the players only if applied mode is already on.
    AgePlayers(false);
}
