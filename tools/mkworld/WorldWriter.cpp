/*
 * Turns a finished World into the files under outDir/stats/: binary tables, name tables and XML.
 * The builders put each table or document together in memory, and Write saves them one by one,
 * stopping at the first failure and leaving the files already written. Ability and likeness
 * records carry no id, so the tables hang together by order: the id a player record gives as its
 * index must be the player's place in w.players. The counts in stats.xml come from the same World,
 * and the entry sizes from the same settings, as the tables.
 */
#include "mkworld/WorldWriter.h"

#include "mkworld/ByteWriter.h"
#include "mkworld/WorldBuilder.h"
#include "mkworld/WorldRules.h"
#include "mkworld/XmlOut.h"

#include <filesystem>
#include <fstream>

namespace WorldWriter {

namespace {

// Record sizes of the tables.
constexpr int kTeamRecord = 110, kPlayerRecord = 16, kAbilityRecord = 30, kLikenessRecord = 7;
constexpr int kKitRecord = 173, kFlagRecord = 32;
constexpr int kShippedRatings = 24310;

bool Save(const std::string& path, const void* data, std::size_t size, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(static_cast<const char*>(data), std::streamsize(size));
    // A failed open skips the write and a failed write marks the stream, so this one test covers
    // both.
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
bool Save(const std::string& path, const ByteWriter& b, std::string& error) {
    return Save(path, b.Data().data(), b.Size(), error);
}
bool Save(const std::string& path, const std::string& text, std::string& error) {
    return Save(path, text.data(), text.size(), error);
}

// One record is 110 bytes: 10 for ids and names, 6 for looks, 2 for the nation, 52 for the squad,
// 26 for the shirts and 14 for the seven packed words at the end.
ByteWriter Teams(const World& w) {
    ByteWriter b;
    for (const Team& t : w.teams) {
        const WorldBuilder::Formation& f = WorldBuilder::kFormations[t.formation];
        b.U16(unsigned(t.id));
        b.U16(unsigned(t.id));  // full name index: one name per team, in id order
        b.S16(t.shortIndex);
        b.U16(unsigned(t.managerSurname));
        b.U16(unsigned(t.managerFirst));
        b.Bytes(t.managerLooks, 6);
        b.U16(unsigned(t.nation));  // the team's country
        // The record has 26 fixed places. squad holds positions in w.players, and the id found
        // there is what is stored; places past the end of a shorter squad get -1.
        for (int s = 0; s < 26; ++s)
            b.S16(s < int(t.squad.size()) ? w.players[std::size_t(t.squad[std::size_t(s)])].id : -1);
        for (int k = 0; k < 13; ++k) {
            // Two 7-bit shirt numbers share a word, the second from bit 7 up, and the masks keep
            // each out of the other's bits. Shirts 1 and 2 in the first word give 1 + 256 + 16384
            // = 16641, flag included.
            unsigned word = unsigned(t.shirt[2 * k] & 0x7f) | (unsigned(t.shirt[2 * k + 1] & 0x7f) << 7);
            if (k == 0) word |= 1u << 14;  // formation flag 0, the keeper's, is 1; the lines use flag 0
            b.U16(word);
        }
        // In these four words the kit index has the low 12 bits and the captain or a taker the top
        // 4, so a kit index must stay below 4096 and the others below 16. A kitBase of 8 and
        // captain 5 give 8 + 20480 = 20488.
        b.U16(unsigned(t.kitBase + 0) | (unsigned(t.captain) << 12));    // outfield home, captain
        b.U16(unsigned(t.kitBase + 2) | (unsigned(t.takers[1]) << 12));  // outfield away, taker 1
        b.U16(unsigned(t.kitBase + 1) | (unsigned(t.takers[0]) << 12));  // keeper home, taker 0
        b.U16(unsigned(t.kitBase + 3) | (unsigned(t.takers[2]) << 12));  // keeper away, taker 2
        // The flag index has 13 bits and must stay below 8192; defenders take the top 3. In the
        // next word 4 midfielders, 2 attackers and strategy 1 give 4 + 16 + 64 = 84.
        b.U16(unsigned(t.flag) | (unsigned(f.defenders) << 13));
        b.U16(unsigned(f.midfielders) | (unsigned(f.attackers) << 3) | (unsigned(f.strategy) << 6));
        b.U16(unsigned(t.takers[3]) | (unsigned(t.hiddenSponsors) << 4));
    }
    return b;
}

ByteWriter Players(const World& w) {
    ByteWriter b;
    for (const Player& p : w.players) {
        b.U16(unsigned(p.firstName));
        b.U16(unsigned(p.surname));
        b.U16(unsigned(p.id));  // likeness index
        // The field is signed because a head can be negative; HeadIndex skips such players.
        b.S16(p.head);
        b.U16(unsigned(p.id));
        b.U16(unsigned(p.id));  // ability index
        b.U16(unsigned(p.birthDay));
        b.U16(p.flags);
    }
    return b;
}

ByteWriter Abilities(const World& w) {
    ByteWriter b;
    for (const Player& p : w.players) {
        b.U8(unsigned(p.position));
        b.U8(unsigned(p.referenceAge));
        b.U16(unsigned(p.rating));
        b.Bytes(p.stored, 26);
    }
    return b;
}

ByteWriter Likenesses(const World& w) {
    ByteWriter b;
    for (const Player& p : w.players) b.Bytes(p.likeness, kLikenessRecord);
    return b;
}

void PutLayer(ByteWriter& b, const Layer& l) {
    b.U8(l.id);
    b.U8(l.colour.r);
    b.U8(l.colour.g);
    b.U8(l.colour.b);
}

ByteWriter Kits(const World& w) {
    ByteWriter b;
    for (const Kit& k : w.kits) {
        // Five groups of 8 layers at 4 bytes make 160 bytes, and the 13 trailing ones bring the
        // record to 173.
        for (int g = 0; g < 5; ++g)
            for (int l = 0; l < 8; ++l) PutLayer(b, k.layers[g][l]);
        b.Bytes(k.trailing, 13);
    }
    return b;
}

ByteWriter Flags(const World& w) {
    ByteWriter b;
    for (const Flag& f : w.flags)
        for (const Layer& l : f.layers) PutLayer(b, l);
    return b;
}

ByteWriter Names(const std::vector<std::u16string>& names, int width) {
    ByteWriter b;
    for (const std::u16string& n : names) b.Utf16Entry(n, std::size_t(width));
    return b;
}

ByteWriter HeadIndex(const World& w) {
    // The table is as long as the player list but addressed by head: a head of 5 with headByte 9
    // puts 9 at offset 5. A head must therefore be below the number of players. Places no head
    // uses stay 0.
    std::vector<std::uint8_t> bytes(w.players.size(), 0);
    for (const Player& p : w.players)
        if (p.head >= 0) bytes[std::size_t(p.head)] = p.headByte;
    ByteWriter out;
    out.Bytes(bytes.data(), bytes.size());
    return out;
}

ByteWriter ShippedRatings(const World& w) {
    ByteWriter b;
    // The table has a fixed 24310 entries whatever the size of the world: 20000 players leave 4310
    // zeros at the end, and players past the limit are left out.
    for (int i = 0; i < kShippedRatings; ++i) b.U16(i < int(w.players.size()) ? unsigned(w.players[std::size_t(i)].rating) : 0u);
    return b;
}

std::string StatsXml(const World& w, const WorldSettings& s) {
    XmlOut x;
    x.Open("STATS");
    x.Leaf("NUM_TEAMS", (long long)w.teams.size());
    // The names pair by position with w.teamRanges: clubs and national teams, then the six ranges
    // in the order of otherTeams.
    static const char* const kRanges[8] = {"NUM_CLUB_TEAMS",     "NUM_INTERNATIONAL_TEAMS", "NUM_SEMIPRO_TEAMS",
                                           "NUM_SCHOOL_TEAMS",   "NUM_TIMEWARP_TEAMS",      "NUM_SUPER_TEAMS",
                                           "NUM_SECRET_TEAMS",   "NUM_CUSTOM_TEAMS"};
    for (int i = 0; i < 8; ++i) x.Leaf(kRanges[i], w.teamRanges[i]);
    x.Leaf("NUM_PLAYERS", (long long)w.players.size());
    x.Leaf("NUM_PROFESSIONAL_PLAYERS", w.professional);
    static const char* const kBlocks[6] = {"NUM_PROFESSIONAL_KEEPERS",          "NUM_PROFESSIONAL_CENTRAL_DEFENDERS",
                                           "NUM_PROFESSIONAL_WIDE_DEFENDERS",   "NUM_PROFESSIONAL_WIDE_MIDFIELDERS",
                                           "NUM_PROFESSIONAL_CENTRAL_MIDFIELDERS", "NUM_PROFESSIONAL_STRIKERS"};
    for (int i = 0; i < 6; ++i) x.Leaf(kBlocks[i], w.professionalByPosition[i]);
    x.Leaf("NUM_ABILITY_STATS_SETS", (long long)w.players.size());
    x.Leaf("NUM_LIKENESS_STATS_SETS", (long long)w.players.size());
    x.Leaf("NUM_KIT_STATS_SETS", (long long)w.kits.size());
    x.Leaf("NUM_FLAG_STATS_SETS", (long long)w.flags.size());
    x.Leaf("NUM_TEAM_NAMES", (long long)w.teams.size());
    x.Leaf("NUM_SHORT_TEAM_NAMES", (long long)w.shortTeamNames.size());
    x.Leaf("NUM_SURNAMES", (long long)w.surnames.Names().size());
    x.Leaf("NUM_FIRST_NAMES", (long long)w.firstNames.Names().size());
    x.Leaf("TEAM_NAME_ENTRY_SIZE", s.teamNameEntry);
    x.Leaf("SHORT_TEAM_NAME_ENTRY_SIZE", s.shortTeamNameEntry);
    x.Leaf("SURNAME_ENTRY_SIZE", s.surnameEntry);
    x.Leaf("FIRST_NAME_ENTRY_SIZE", s.firstNameEntry);
    x.Close("STATS");
    return x.Text();
}

std::string FileNamesXml(const World& w) {
    static const char* const kUniqueKit[4] = {"", "BADGE", "SPONSOR", "BADGE_AND_SPONSOR"};
    XmlOut x;
    x.Open("FILENAMES");
    for (const Team& t : w.teams) {
        x.Open("TEAM");
        x.Leaf("TEAMID", t.id);
        x.Leaf("FILENAME", t.fileName);
        // Value 0 writes no element, so the empty first entry of kUniqueKit only fills the place;
        // other values must be 1 to 3.
        if (t.uniqueKit) x.Leaf("UNIQUE_KIT", kUniqueKit[t.uniqueKit]);
        if (t.puma) x.Leaf("PUMA", "");
        x.Close("TEAM");
    }
    x.Close("FILENAMES");
    return x.Text();
}

std::string CountriesXml(const World& w) {
    XmlOut x;
    x.Open("COUNTRIES");
    for (std::size_t n = 0; n < w.nations.size(); ++n) {
        x.Open("AREA");
        x.Leaf("ID", (long long)n);
        x.Leaf("LABEL", w.nations[n].label);
        x.Leaf("NAMEID", w.nations[n].nationalTeam);
        x.Close("AREA");
    }
    x.Close("COUNTRIES");
    return x.Text();
}

}  // namespace

bool Write(const World& w, const WorldSettings& s, const std::string& outDir, std::string& error) {
    std::string dir = outDir + "/stats/";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot make " + dir;
        return false;
    }
    // These tables are built once and saved with the same bytes under each data suffix.
    ByteWriter teams = Teams(w), players = Players(w), likenesses = Likenesses(w);
    for (const std::string& sfx : s.dataSuffixes) {
        if (!Save(dir + "teams_" + sfx + ".dat", teams, error) || !Save(dir + "players_" + sfx + ".dat", players, error) ||
            !Save(dir + "likenesses_" + sfx + ".dat", likenesses, error))
            return false;
    }
    ByteWriter fullNames, shortNames = Names(w.shortTeamNames, s.shortTeamNameEntry);
    for (const Team& t : w.teams) fullNames.Utf16Entry(t.name, std::size_t(s.teamNameEntry));
    for (const std::string& sfx : s.nameSuffixes) {
        if (!Save(dir + "team_names_full_" + sfx + ".dat", fullNames, error) ||
            !Save(dir + "team_names_short_" + sfx + ".dat", shortNames, error))
            return false;
    }
    ByteWriter first = Names(w.firstNames.Names(), s.firstNameEntry), sur = Names(w.surnames.Names(), s.surnameEntry);
    // Both scripts get the same two tables.
    for (const char* script : {"ascii", "jap"}) {
        if (!Save(dir + "first_names_" + script + ".dat", first, error) ||
            !Save(dir + "surnames_" + script + ".dat", sur, error))
            return false;
    }
    if (!Save(dir + "abilities.dat", Abilities(w), error) || !Save(dir + "kits.dat", Kits(w), error) ||
        !Save(dir + "flags.dat", Flags(w), error) || !Save(dir + "headindex.dat", HeadIndex(w), error) ||
        !Save(dir + "OriginalPlayerRatings.dat", ShippedRatings(w), error))
        return false;
    if (!Save(dir + "stats.xml", StatsXml(w, s), error) || !Save(dir + "filenames.xml", FileNamesXml(w), error) ||
        !Save(dir + "countries.xml", CountriesXml(w), error) ||
        !Save(dir + "FormStats.xml", WorldRules::FormStatsXml(), error) ||
        !Save(dir + "StatsWeightings.xml", WorldRules::StatsWeightingsXml(), error))
        return false;
    // Sets count from 0 and file names from 1: set 0 goes to AgeingStats1.xml.
    for (int set = 0; set < WorldRules::kAgeingSets; ++set)
        if (!Save(dir + "AgeingStats" + std::to_string(set + 1) + ".xml", WorldRules::AgeingStatsXml(set), error))
            return false;
    static_assert(kTeamRecord == 110 && kPlayerRecord == 16 && kAbilityRecord == 30 && kKitRecord == 173 &&
                  kFlagRecord == 32);
    // Catches a change to the team or player fields that leaves the record constant behind: 100
    // teams must come to 11000 bytes. The files are already on disk by then, so a false return
    // does not mean that nothing was written.
    if (teams.Size() != w.teams.size() * kTeamRecord || players.Size() != w.players.size() * kPlayerRecord) {
        error = "internal error: record sizes";
        return false;
    }
    return true;
}

}  // namespace WorldWriter
