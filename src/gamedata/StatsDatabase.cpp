// The statistics database: the instance, the loading sequence and the
// record access through the overlay.
#include "gamedata/StatsDatabase.h"

#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/records/SeasonTeamLink.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/XmlFile.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/FormStats.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/X5GameSettings.h"
#include "foundation/TextSystem.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

// Overlay names are returned by casting record bytes to 16-bit units with no swapping (see
// GetTeamName and GetSurname), so the byte order of the machine must match that of the data.
static_assert(std::endian::native == std::endian::little,
              "names are handed out as 16-bit units straight from the little-endian tables");

StatsDatabase gStatsDatabase;

namespace {

// The order is fixed: ReadSizes reads values by position with a running index, so a key added,
// removed or moved here needs the same change in its run of assignments. Surnames come before
// first names in both places.
const char* const kSizeKeys[] = {
    "NUM_TEAMS",          "NUM_CLUB_TEAMS",      "NUM_INTERNATIONAL_TEAMS",
    "NUM_SEMIPRO_TEAMS",  "NUM_SCHOOL_TEAMS",    "NUM_TIMEWARP_TEAMS",
    "NUM_SUPER_TEAMS",    "NUM_SECRET_TEAMS",    "NUM_CUSTOM_TEAMS",
    "NUM_PLAYERS",        "NUM_PROFESSIONAL_PLAYERS", "NUM_PROFESSIONAL_KEEPERS",
    "NUM_PROFESSIONAL_CENTRAL_DEFENDERS", "NUM_PROFESSIONAL_WIDE_DEFENDERS", "NUM_PROFESSIONAL_WIDE_MIDFIELDERS",
    "NUM_PROFESSIONAL_CENTRAL_MIDFIELDERS", "NUM_PROFESSIONAL_STRIKERS", "NUM_ABILITY_STATS_SETS",
    "NUM_LIKENESS_STATS_SETS", "NUM_KIT_STATS_SETS", "NUM_FLAG_STATS_SETS",
    "NUM_TEAM_NAMES",     "NUM_SHORT_TEAM_NAMES", "NUM_SURNAMES",
    "NUM_FIRST_NAMES",    "TEAM_NAME_ENTRY_SIZE", "SHORT_TEAM_NAME_ENTRY_SIZE",
    "SURNAME_ENTRY_SIZE", "FIRST_NAME_ENTRY_SIZE",
};

// Each suffix is three letters plus the terminator, which is what the four-byte copies in
// PickSuffixes rely on. An unlisted language gives "eng".
const char* LanguageSuffix(int language) {
    switch (language) {
        case 1: return "fre";
        case 2: return "ger";
        case 3: return "spa";
        case 4: return "ita";
        case 101: return "dut";
        case 102: return "por";
        default: return "eng";
    }
}

// A whole file, freed at the end of the scope. A missing (or empty) file
// is reported on the debug channel and reads as no bytes.
struct LoadedFile {
    explicit LoadedFile(const char* name) {
        data = static_cast<std::uint8_t*>(LoadFile_func(nullptr, name, &size));
        if (!data || size == 0) {
            kvoPrintf("StatsDatabase: %s is missing or empty\n", name);
            // Zeroing the size covers the case of a null pointer with a size left over, so callers
            // need to test only the size before they touch data.
            size = 0;
        }
    }
    ~LoadedFile() { Free(data); }
    bool Missing() const { return size == 0; }
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

// count records of recordSize bytes from a file: no more than it holds
// (a shorter file lowers the count), the rest of the table zero.
template <typename T>
int LoadRecords(const char* name, int count, std::vector<T>& table) {
    LoadedFile f(name);
    // The division drops a partial record at the end: with 10-byte records a file of 105 bytes
    // holds 10.
    int held = int(f.size / sizeof(T));
    // A negative count means "as many as the file holds"; the team and player tables are loaded
    // this way, the others with a count from stats.xml.
    if (count < 0) {
        count = held;
    } else if (count > held) {
        if (!f.Missing()) kvoPrintf("StatsDatabase: %s holds %d of %d records\n", name, held, count);
        count = held;
    }
    table.assign(std::size_t(count), T());
    // The guard keeps a null data pointer away from memcpy when the file is missing. The bytes are
    // copied raw, so T must match the file's record layout exactly.
    if (count > 0) std::memcpy(static_cast<void*>(table.data()), f.data, std::size_t(count) * sizeof(T));
    return count;
}

// A name table: count entries of chars 16-bit characters, each ended within
// its entry.
int LoadNames(const char* name, int count, int chars, std::vector<unsigned short>& table) {
    LoadedFile f(name);
    // An entry takes two bytes per character: with chars 16, a file of 1,000 bytes holds 1000 / 32
    // = 31 names. A width of 0 gives no names instead of a division by zero.
    int held = chars > 0 ? int(f.size / (std::uint32_t(chars) * 2)) : 0;
    if (count > held) {
        if (!f.Missing()) kvoPrintf("StatsDatabase: %s holds %d of %d names\n", name, held, count);
        count = held;
    }
    if (count < 0) count = 0;
    table.assign(std::size_t(count) * std::size_t(chars > 0 ? chars : 0), 0);
    // The count was lowered to what the file holds, so the table's size never reaches past the end
    // of the file's bytes.
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<unsigned short>(StatsBytes::Get16(f.data + 2 * i));
    // The last character of each entry is overwritten with the terminator: with 16 characters an
    // entry keeps at most 15, and entry 0 ends at index 15, entry 1 at index 31. Readers can then
    // stop at the zero without knowing the width.
    for (int e = 0; e < count; ++e) table[std::size_t(e + 1) * std::size_t(chars) - 1] = 0;
    return count;
}

short ClampCount(int v, int most) { return short(std::clamp(v, 0, most)); }

// Why a size's text is no count of 0 to 32,767 (null when it is one); the
// value is still read as the format says (atoi into 16 bits).
const char* CountProblem(const char* text) {
    // strtol is used for its end pointer, which shows text without digits or with something after
    // them, so "12x" is reported. errno is cleared first because strtol sets it on overflow but
    // does not reset it on success. The result only feeds the report and does not change the value
    // used.
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != 0) return "is not a number";
    if (errno == ERANGE || v < 0 || v > 0x7fff) return "is out of range (0 to 32767)";
    return nullptr;
}

// The game text shown for a nation without a name.
constexpr int kUnknownNationalityText = 364;

}  // namespace

// Sets up an empty overlay: the team flags at the front of the buffer are zero, and records begin
// right after them with a used length of 0. m_Main points into the object's own m_Buffer and
// m_pActive at m_Main, so the object must stay where it was built; the deleted copy operations
// keep to that.
StatsDatabase::StatsDatabase() {
    std::memset(m_Buffer, 0xff, sizeof m_Buffer);
    std::memset(m_Buffer, 0, kTeamFlagBytes);
    m_Main.buffer = m_Buffer;
    m_Main.cursor = RecordStart();
    m_Main.used = 0;
    m_pActive = &m_Main;
    std::memset(m_BankBalances, 0, sizeof m_BankBalances);
    ResetSearchCriteria();
    m_Loaded = true;
}

// Only m_Copy's buffer is heap memory owned through a holder. m_Main.buffer is the member array
// m_Buffer and must not be deleted.
StatsDatabase::~StatsDatabase() { delete[] m_Copy.buffer; }

// Chooses two suffixes: one for the team, player and likeness files, one for the team name files.
// With version 3 and language 1 the load reads teams_qev.dat but team_names_full_fre.dat. Version
// and language must be set before this runs.
void StatsDatabase::PickSuffixes() {
    int version = X5GameSettings::m_GameVersion;
    int language = X5GameSettings::GetLanguage();
    const char* data = "eng";
    const char* names = nullptr;  // null: same as data
    switch (version) {
        case 0: data = LanguageSuffix(language); break;
        case 1: data = "fre"; break;
        case 2: data = "aus"; names = "eng"; break;
        case 3: data = "qev"; names = language == 1 ? "fre" : "dut"; break;
        case 5: case 6: data = "ita"; break;
        case 8: data = "usa"; names = LanguageSuffix(language); break;
        case 9: data = "jap"; break;
        case 10: data = "kor"; break;
        case 11: data = "nor"; break;
        default: data = "eng"; break;  // 4, 7, 12 and above
    }
    // Four bytes take the three letters and their terminator, which exactly fills each member.
    std::memcpy(m_DataSuffix, data, 4);
    std::memcpy(m_NameSuffix, names ? names : data, 4);
}

// Reads the sizes in two passes: first every key into values, collecting the complaints, then the
// values by position into a fresh Sizes. A bad key therefore does not stop the others, and m_Sizes
// is replaced in one step at the end.
void StatsDatabase::ReadSizes() {
    const char* const path = "stats\\stats.xml";
    XmlFile file(path);
    XmlNode* root = file.RootNode();
    // Starts at zero, so a missing key, or a missing file, gives a size of 0.
    int values[std::size(kSizeKeys)] = {};
    // What is wrong with the file, reported in one line.
    std::string problems;
    if (!root) problems = "missing or damaged, every size is 0";
    for (std::size_t i = 0; root && i < std::size(kSizeKeys); ++i) {
        XmlNode* node = root->SelectSingleNode(kSizeKeys[i]);
        const char* why = nullptr;
        if (!node) {
            why = "missing";
        } else {
            const char* text = node->NodeValue();
            // Narrowing to 16 bits wraps: 40000 becomes -25536, which is later raised to 0, while
            // 70000 becomes 4464 and is used as that size. CountProblem sees the unwrapped text
            // and reports both.
            values[i] = short(std::atoi(text));
            why = CountProblem(text);
        }
        if (why) {
            if (!problems.empty()) problems += ", ";
            problems += std::string(kSizeKeys[i]) + " " + why;
        }
    }
    if (!problems.empty()) kvoPrintf("StatsDatabase: %s: %s\n", path, problems.c_str());
    Sizes s;
    // k walks values in the order of kSizeKeys, so these assignments must not be reordered.
    int k = 0;
    s.numTeams = short(values[k++]);
    for (short& r : s.teamRanges) r = ClampCount(values[k++], 0x7fff);
    s.numPlayers = short(values[k++]);
    s.numProfessionalPlayers = short(values[k++]);
    for (short& p : s.numProfessional) p = ClampCount(values[k++], 0x7fff);
    s.numAbilities = short(values[k++]);
    s.numLikenesses = short(values[k++]);
    s.numKits = short(values[k++]);
    s.numFlags = short(values[k++]);
    s.numTeamNames = short(values[k++]);
    s.numShortTeamNames = short(values[k++]);
    s.numSurnames = short(values[k++]);
    s.numFirstNames = short(values[k++]);
    // The file gives entry widths in bytes and the tables count 16-bit characters: 32 bytes become
    // 16 characters.
    s.teamNameChars = short(values[k++] / 2);
    s.shortTeamNameChars = short(values[k++] / 2);
    s.surnameChars = short(values[k++] / 2);
    s.firstNameChars = short(values[k++] / 2);
    // Negative sizes read from a damaged file count as none.
    for (short* p : {&s.numTeams, &s.numPlayers, &s.numProfessionalPlayers, &s.numAbilities, &s.numLikenesses,
                     &s.numKits, &s.numFlags, &s.numTeamNames, &s.numShortTeamNames, &s.numSurnames,
                     &s.numFirstNames, &s.teamNameChars, &s.shortTeamNameChars, &s.surnameChars, &s.firstNameChars})
        if (*p < 0) *p = 0;
    m_Sizes = s;
}

namespace {

// Gives the season code its team look-ups. The lambdas capture nothing and go through
// gStatsDatabase; the table has static lifetime, so the pointer given to Install stays valid.
const SeasonTeamLink::Calls kSeasonTeamCalls = {
    [](short team) { return gStatsDatabase.GetTeamRating(team); },
    [](short team) {
        const TeamStats* t = gStatsDatabase.GetTeamStats(team);
        return t ? int(t->GetCountry()) : -1;
    },
    [](short team) { return gStatsDatabase.GetTeamTeamName(team); },
};

}  // namespace

// Must run before LoadDataForOutgame, which builds its file names from the suffixes and takes its
// counts from the sizes read here.
void StatsDatabase::Initialise() {
    SeasonTeamLink::Install(&kSeasonTeamCalls);
    PickSuffixes();
    ReadSizes();
    CurrencyLogic::ChooseGameCurrency(X5GameSettings::m_GameVersion, X5GameSettings::GetLanguage());
    ClearTeamBankBalances();
    m_Criteria.searchingTeam = -1;
    m_Criteria.extraTeam = -1;
}

// Applied mode means that the overlay's records are copied into the base tables and read from
// there; otherwise they are looked up on each access. The test of the market state comes first, so
// gpSeason is used only when that state is not 0 and must then be set.
bool StatsDatabase::DecideAppliedMode() const {
    return TransfersMarket::m_transfersMarketState == 0 || gpSeason->IsSimulating();
}

// Fills the vectors it is handed and leaves the database's own members alone, so the files can be
// read into the live tables or into separate ones. It relies on the suffixes and sizes already
// being chosen.
void StatsDatabase::ReadRecordTables(const RecordTables& out) const {
    char name[256];
    const Sizes& s = m_Sizes;
    // Teams and players: the files give the counts. At most 935 teams: the
    // bank balances, the file names and the overlay's team flags hold no more.
    std::snprintf(name, sizeof name, "stats/teams_%s.dat", m_DataSuffix);
    if (LoadRecords(name, -1, out.teams) > kMaxTeams) {
        kvoPrintf("StatsDatabase: %d teams, only %d kept\n", int(out.teams.size()), kMaxTeams);
        out.teams.resize(kMaxTeams);
    }
    std::snprintf(name, sizeof name, "stats/players_%s.dat", m_DataSuffix);
    // Ids are signed 16-bit, so a player past this limit could not be addressed, and the count
    // itself has to fit a short.
    if (LoadRecords(name, -1, out.players) > 0x7fff) out.players.resize(0x7fff);
    LoadRecords("stats/abilities.dat", s.numAbilities, out.abilities);
    std::snprintf(name, sizeof name, "stats/likenesses_%s.dat", m_DataSuffix);
    LoadRecords(name, s.numLikenesses, out.likenesses);
    LoadRecords("stats/kits.dat", s.numKits, out.kits);
    LoadRecords("stats/flags.dat", s.numFlags, out.flags);
    std::snprintf(name, sizeof name, "stats/team_names_full_%s.dat", m_NameSuffix);
    LoadNames(name, s.numTeamNames, s.teamNameChars, out.teamNames);
}

// Loads the tables, then lowers each size to what was really read, because the accessors and the
// overlay compare ids with these sizes. The record tables come first since the later steps take
// their counts from them.
void StatsDatabase::LoadTables() {
    char name[256];
    Sizes& s = m_Sizes;

    ReadRecordTables({m_Teams, m_Players, m_Abilities, m_Likenesses, m_Kits, m_Flags, m_TeamNames});
    m_NumTeams = int(m_Teams.size());
    const int players = int(m_Players.size());

    // The sizes the overlay keys its records by stay within the tables.
    s.numTeams = short(std::min<int>(s.numTeams, m_NumTeams));
    s.numPlayers = short(std::min<int>(s.numPlayers, players));
    s.numProfessionalPlayers = short(std::min<int>(s.numProfessionalPlayers, s.numPlayers));
    // The position groups share out the professional players in order, so that their sum stays
    // within the total: with 100 professionals, groups of 60, 50 and 20 become 60, 40 and 0.
    int left = s.numProfessionalPlayers;
    for (short& b : s.numProfessional) {
        b = short(std::min<int>(b, left));
        left -= b;
    }

    CurrencyLogic::BuildValueTables();

    s.numAbilities = short(m_Abilities.size());
    s.numLikenesses = short(m_Likenesses.size());
    s.numKits = short(m_Kits.size());
    s.numFlags = short(m_Flags.size());
    m_NumKits = s.numKits;
    m_NumFlags = s.numFlags;
    // The table is one flat run of characters, so the number of names is its length divided by the
    // entry width; the test avoids dividing by a width of 0.
    s.numTeamNames = short(s.teamNameChars > 0 ? int(m_TeamNames.size()) / s.teamNameChars : 0);
    std::snprintf(name, sizeof name, "stats/team_names_short_%s.dat", m_NameSuffix);
    s.numShortTeamNames = short(LoadNames(name, s.numShortTeamNames, s.shortTeamNameChars, m_ShortTeamNames));
    m_NumTeamNames = s.numTeamNames;
    m_NumShortTeamNames = s.numShortTeamNames;
    bool japanese = X5GameSettings::m_GameVersion == 9;
    s.numFirstNames = short(LoadNames(japanese ? "stats/first_names_jap.dat" : "stats/first_names_ascii.dat",
                                      s.numFirstNames, s.firstNameChars, m_FirstNames));
    s.numSurnames = short(LoadNames(japanese ? "stats/surnames_jap.dat" : "stats/surnames_ascii.dat", s.numSurnames,
                                    s.surnameChars, m_Surnames));

    // One byte per player, zero by default. If the file is short, the remaining players keep 0,
    // which HasUniqueHead reads as no head of their own.
    m_HeadIndex.assign(std::size_t(players), 0);
    {
        LoadedFile f("stats/headindex.dat");
        if (!f.Missing() && f.size < m_HeadIndex.size())
            kvoPrintf("StatsDatabase: stats/headindex.dat holds %u of %d head indexes\n", unsigned(f.size), players);
        if (!f.Missing() && !m_HeadIndex.empty())
            std::memcpy(m_HeadIndex.data(), f.data, std::min<std::size_t>(f.size, m_HeadIndex.size()));
    }
    // This table has a fixed length that does not depend on the number of players loaded; entries
    // the file lacks stay 0.
    m_ShippedRatings.assign(kShippedRatings, 0);
    {
        LoadedFile f("stats/OriginalPlayerRatings.dat");
        if (!f.Missing() && f.size / 2 < kShippedRatings)
            kvoPrintf("StatsDatabase: stats/OriginalPlayerRatings.dat holds %u of %d ratings\n", unsigned(f.size / 2),
                      int(kShippedRatings));
        std::size_t n = std::min<std::size_t>(f.size / 2, kShippedRatings);
        for (std::size_t i = 0; i < n; ++i) m_ShippedRatings[i] = std::uint16_t(StatsBytes::Get16(f.data + 2 * i));
    }

    // The main holder starts again from the counts just confirmed against the files, replacing
    // those LoadDataForOutgame set before the load.
    m_Main.numPlayers = s.numPlayers;
    m_Main.numFirstNames = s.numFirstNames;
    m_Main.numSurnames = s.numSurnames;
    m_Main.numAbilities = s.numAbilities;
    m_Main.numLikenesses = s.numLikenesses;
}

// A team's id is the position of its TEAM element among the TEAM elements of the file, so their
// order matters. Teams without an element keep an empty name and no flags from the file.
void StatsDatabase::LoadFileNames() {
    m_FileNames.assign(kMaxTeams, FileNameEntry{});
    XmlFile file("stats/filenames.xml");
    XmlNode* root = file.RootNode();
    if (!root) kvoPrintf("StatsDatabase: stats/filenames.xml is missing or damaged\n");
    int i = 0;
    for (XmlNode* team = root ? root->FirstChild() : nullptr; team && i < kMaxTeams; team = team->NextSibling()) {
        // Skipping here does not advance i, so other elements do not use up a team id.
        if (std::strcmp(team->NodeName(), "TEAM") != 0) continue;
        FileNameEntry& e = m_FileNames[std::size_t(i)];
        if (XmlNode* n = team->SelectSingleNode("FILENAME")) {
            std::strncpy(e.m_Name, n->NodeValue(), kFileNameLength);
            // strncpy writes no terminator when the text has 40 characters or more; this cuts such
            // a name at 40.
            e.m_Name[kFileNameLength] = 0;
        }
        if (XmlNode* kit = team->SelectSingleNode("UNIQUE_KIT")) {
            const char* v = kit->NodeValue();
            if (!std::strcmp(v, "BADGE")) e.m_Flags |= 1;
            else if (!std::strcmp(v, "SPONSOR")) e.m_Flags |= 2;
            else if (!std::strcmp(v, "BADGE_AND_SPONSOR")) e.m_Flags |= 3;
        }
        // Sets the sponsor bit along with bit 2, on top of what UNIQUE_KIT gave: with BADGE the
        // flags become 1 | 6 = 7.
        if (team->SelectSingleNode("PUMA")) e.m_Flags |= 2 | 4;
        // National teams get the badge bit whatever the file says. The test uses the team ranges
        // from stats.xml, so ReadSizes must have run.
        if (IsInternationalTeam(short(i))) e.m_Flags |= 1;
        ++i;
    }
}

// Runs the whole load in a fixed order: tables, file names, overlay, then the values worked out
// from them. The overlay is parsed after the tables because added records are counted on top of
// the base counts.
void StatsDatabase::LoadDataForOutgame() {
    m_Main.numPlayers = m_Sizes.numPlayers;
    m_Main.numFirstNames = m_Sizes.numFirstNames;
    m_Main.numSurnames = m_Sizes.numSurnames;
    m_Main.numAbilities = m_Sizes.numAbilities;
    m_Main.numLikenesses = m_Sizes.numLikenesses;
    LoadTables();
    LoadFileNames();

    m_Loaded = true;
    ParseLoadedData();

    // Sized after ParseLoadedData from the active holder's count, which includes added players,
    // not from the base table.
    m_PlayerValues.assign(std::size_t(m_pActive->numPlayers), 0);
    m_TeamRatings.assign(std::size_t(m_NumTeams), 0);

    // The tables were read afresh: no stat carries a form boost.
    m_FormBoosts.assign(m_Abilities.size(), FormBoost());
    if (DecideAppliedMode()) {
        m_AppliedMode = true;
        BuildNationalityIndex();
        // The marks of the copied ability records are not used here, since the ageing below runs
        // over every base player anyway.
        std::vector<bool> copied;
        // The overlay goes in before the ageing so that edited abilities are aged too. The form
        // file must be loaded before AdjustPlayersToTheirAge, which also applies form, and the
        // player values come last, after those changes.
        CopyCustomisationsIntoTables(copied);
        FormStats::Load("FormStats.xml");
        AdjustPlayersToTheirAge();
        CalculatePlayerValues();
    } else {
        m_AppliedMode = false;
    }
    ReCalculateTeamRatings();
}

// Drops the loaded tables and what was worked out from them. The sizes, the bank balances and the
// main overlay buffer with its records are kept.
void StatsDatabase::UnloadData() {
    m_Teams.clear();
    m_Players.clear();
    m_TeamNames.clear();
    m_ShortTeamNames.clear();
    m_FirstNames.clear();
    m_Surnames.clear();
    m_Abilities.clear();
    m_FormBoosts.clear();
    m_Likenesses.clear();
    m_Kits.clear();
    m_Flags.clear();
    m_HeadIndex.clear();
    m_ShippedRatings.clear();
    m_FileNames.clear();
    m_PlayerValues.clear();
    m_TeamRatings.clear();
    delete[] m_Copy.buffer;
    // Clearing the holder nulls the freed pointer, so that the destructor or a second unload does
    // not free it again; m_pActive goes back to m_Main because m_Copy has no buffer now.
    m_Copy = Holder();
    m_pActive = &m_Main;
    for (std::vector<std::uint16_t>& list : m_NationalityIndex) list.clear();
    FormStats::Unload();
    m_SearchResult.clear();
    m_SearchTeams.clear();
    m_NumTeams = m_NumTeamNames = m_NumShortTeamNames = m_NumKits = m_NumFlags = 0;
    // Makes the next GetNationalityString read the country file again.
    m_CountriesRead = false;
    m_AgeingLoaded = false;
    m_Loaded = false;
}

// Empties the overlay by resetting the used length, the cursor and the counts. The bytes of
// m_Buffer, team flags included, are left as they are, and so are the loaded tables.
void StatsDatabase::PrepareForFullLoad() {
    delete[] m_Copy.buffer;
    m_Copy = Holder();
    m_pActive = &m_Main;
    m_Main.numPlayers = m_Sizes.numPlayers;
    m_Main.numAbilities = m_Sizes.numAbilities;
    m_Main.numLikenesses = m_Sizes.numLikenesses;
    m_Main.numFirstNames = m_Sizes.numFirstNames;
    m_Main.numSurnames = m_Sizes.numSurnames;
    m_Main.used = 0;
    m_Main.cursor = RecordStart();
    m_Loaded = false;
}

// ---------------------------------------------------------------- access

bool StatsDatabase::InRange(short team, int range) const {
    // The ranges lie one after another in id order: with 600 club teams and 100 national teams,
    // range 1 covers ids 600 to 699. An empty range matches no team, and range must be 0 to 7.
    int first = 0;
    for (int r = 0; r < range; ++r) first += m_Sizes.teamRanges[r];
    return team >= first && team < first + m_Sizes.teamRanges[range];
}

// The result points into the vector, so it holds only until the table is reloaded, resized or
// unloaded. what is the accessor's name for the debug line.
template <typename T>
const T* StatsDatabase::Base(const std::vector<T>& table, int index, const char* what) const {
    if (table.empty()) return nullptr;
    if (index < 0 || index >= int(table.size())) {
        kvoPrintf("StatsDatabase::%s: %d is outside the table of %d\n", what, index, int(table.size()));
        index = 0;
    }
    return &table[std::size_t(index)];
}

// Entries have a fixed width, so with 16 characters name 3 starts at 48. count times chars must
// not exceed the table's size, as this check looks at count alone.
const unsigned short* StatsDatabase::BaseName(const std::vector<unsigned short>& table, int chars, int count,
                                              int index, const char* what) const {
    if (count <= 0 || chars <= 0) return nullptr;
    if (index < 0 || index >= count) {
        kvoPrintf("StatsDatabase::%s: %d is outside the table of %d\n", what, index, count);
        index = 0;
    }
    return &table[std::size_t(index) * std::size_t(chars)];
}

// The overlay is searched only outside applied mode; in applied mode its team records are already
// in m_Teams. An id outside the table skips the search and goes to Base, which reports it.
const TeamStats* StatsDatabase::GetTeamStats(short team) {
    if (!m_AppliedMode && team >= 0 && team < m_NumTeams)
        if (std::uint8_t* p = FindPayload(CUST_TEAM, team)) return reinterpret_cast<const TeamStats*>(p);
    return Base(m_Teams, team, "GetTeamStats");
}

// In applied mode a base player comes straight from the table, with no overlay search. An added
// player has an id past the base count and is found only in the overlay. If that search fails in
// applied mode, Base gets 0, so record 0 is returned without a debug line. The ability and
// likeness accessors work the same way.
const PlayerStats* StatsDatabase::GetPlayerStats(short player) {
    if (m_AppliedMode && player >= 0 && player < m_Sizes.numPlayers) return &m_Players[std::size_t(player)];
    if (std::uint8_t* p = FindPayload(CUST_PLAYER, player)) return reinterpret_cast<const PlayerStats*>(p);
    return Base(m_Players, m_AppliedMode ? 0 : player, "GetPlayerStats");
}

const AbilityStats* StatsDatabase::GetAbilityStats(short index) {
    if (m_AppliedMode && index >= 0 && index < m_Sizes.numAbilities) return &m_Abilities[std::size_t(index)];
    if (std::uint8_t* p = FindPayload(CUST_ABILITY, index)) return reinterpret_cast<const AbilityStats*>(p);
    return Base(m_Abilities, m_AppliedMode ? 0 : index, "GetAbilityStats");
}

const LikenessStats* StatsDatabase::GetLikenessStats(short index) {
    if (m_AppliedMode && index >= 0 && index < m_Sizes.numLikenesses) return &m_Likenesses[std::size_t(index)];
    if (std::uint8_t* p = FindPayload(CUST_LIKENESS, index)) return reinterpret_cast<const LikenessStats*>(p);
    return Base(m_Likenesses, m_AppliedMode ? 0 : index, "GetLikenessStats");
}

// A kit in the overlay can replace a base kit but not extend the table: an index past m_NumKits is
// never searched for. Flags and team names follow the same rule.
const SingleKitData* StatsDatabase::GetKit(short index) {
    if (!m_AppliedMode && index >= 0 && index < m_NumKits)
        if (std::uint8_t* p = FindPayload(CUST_KIT, index)) return reinterpret_cast<const SingleKitData*>(p);
    return Base(m_Kits, index, "GetKit");
}

const FlagData* StatsDatabase::GetFlagData(short index) {
    if (!m_AppliedMode && index >= 0 && index < m_NumFlags)
        if (std::uint8_t* p = FindPayload(CUST_FLAG, index)) return reinterpret_cast<const FlagData*>(p);
    return Base(m_Flags, index, "GetFlagData");
}

const unsigned short* StatsDatabase::GetTeamName(short index) {
    if (!m_AppliedMode && index >= 0 && index < m_NumTeamNames)
        if (std::uint8_t* p = FindPayload(CUST_TEAM_NAME, index)) return reinterpret_cast<const unsigned short*>(p);
    return BaseName(m_TeamNames, m_Sizes.teamNameChars, m_NumTeamNames, index, "GetTeamName");
}

const unsigned short* StatsDatabase::GetShortTeamName(short index) {
    // An index of -1 stands for no short name and gives null without a debug line, unlike other
    // bad indexes.
    if (index == -1) return nullptr;
    return BaseName(m_ShortTeamNames, m_Sizes.shortTeamNameChars, m_NumShortTeamNames, index, "GetShortTeamName");
}

// The overlay is searched only for indexes past the base names, in either mode, so a base name
// always reads as the file gave it. A high index that is not found gives name 0 without a debug
// line; a negative one is reported by BaseName.
const unsigned short* StatsDatabase::GetFirstName(short index) {
    if (index >= m_Sizes.numFirstNames)
        if (std::uint8_t* p = FindPayload(CUST_FIRST_NAME, index)) return reinterpret_cast<const unsigned short*>(p);
    return BaseName(m_FirstNames, m_Sizes.firstNameChars, m_Sizes.numFirstNames,
                    index < m_Sizes.numFirstNames ? index : 0, "GetFirstName");
}

const unsigned short* StatsDatabase::GetSurname(short index) {
    if (index >= m_Sizes.numSurnames)
        if (std::uint8_t* p = FindPayload(CUST_SURNAME, index)) return reinterpret_cast<const unsigned short*>(p);
    return BaseName(m_Surnames, m_Sizes.surnameChars, m_Sizes.numSurnames, index < m_Sizes.numSurnames ? index : 0,
                    "GetSurname");
}

const AbilityStats* StatsDatabase::GetPlayerAbilityStats(short player) {
    const PlayerStats* p = GetPlayerStats(player);
    return p ? GetAbilityStats(short(p->GetAbility())) : nullptr;
}

FormBoost* StatsDatabase::GetAbilityFormBoost(short index) {
    if (index < 0) return nullptr;
    // Added abilities (beyond the base table) get their record on first use.
    if (std::size_t(index) >= m_FormBoosts.size()) m_FormBoosts.resize(std::size_t(index) + 1);
    return &m_FormBoosts[std::size_t(index)];
}

FormBoost* StatsDatabase::GetPlayerFormBoost(short player) {
    const PlayerStats* p = GetPlayerStats(player);
    return p ? GetAbilityFormBoost(short(p->GetAbility())) : nullptr;
}

const LikenessStats* StatsDatabase::GetPlayerLikenessStats(short player) {
    const PlayerStats* p = GetPlayerStats(player);
    return p ? GetLikenessStats(short(p->GetLikeness())) : nullptr;
}

const unsigned short* StatsDatabase::GetPlayerFirstName(short player) {
    const PlayerStats* p = GetPlayerStats(player);
    return p ? GetFirstName(short(p->GetFirstName())) : nullptr;
}

const unsigned short* StatsDatabase::GetPlayerSurname(short player) {
    const PlayerStats* p = GetPlayerStats(player);
    return p ? GetSurname(short(p->GetSurname())) : nullptr;
}

const unsigned short* StatsDatabase::GetTeamTeamName(short team) {
    const TeamStats* t = GetTeamStats(team);
    return t ? GetTeamName(short(t->GetFullNameIndex())) : nullptr;
}

const SingleKitData* StatsDatabase::GetTeamKit(short team, int kit) {
    const TeamStats* t = GetTeamStats(team);
    return t ? GetKit(short(t->GetKitIndex(kit))) : nullptr;
}

const FlagData* StatsDatabase::GetTeamFlagData(short team) {
    const TeamStats* t = GetTeamStats(team);
    return t ? GetFlagData(short(t->GetFlagIndex())) : nullptr;
}

// Returns the rating as last calculated or restored by SetTeamRatings, not one worked out from the
// current squad; an unknown team gives 0.
int StatsDatabase::GetTeamRating(short team) const {
    if (team < 0 || team >= int(m_TeamRatings.size())) return 0;
    return m_TeamRatings[std::size_t(team)];
}

// Reads the squad slot from the base table, past any edit in the overlay. In applied mode the
// edits have been copied over that table, so the unedited slot is not there to read and the answer
// is -1.
short StatsDatabase::GetBaseTeamSlot(short team, int slot) const {
    if (m_AppliedMode || team < 0 || team >= int(m_Teams.size()) || slot < 0 || slot >= TeamStats::kSlots) return -1;
    return m_Teams[std::size_t(team)].GetSlot(slot);
}

unsigned StatsDatabase::GetOriginalStatsRating(int index) const {
    if (index < 0 || index >= int(m_ShippedRatings.size())) return 0;
    return m_ShippedRatings[std::size_t(index)];
}

std::uint8_t StatsDatabase::GetHeadIndexByte(int head) const {
    if (head < 0 || head >= int(m_HeadIndex.size())) return 0;
    return m_HeadIndex[std::size_t(head)];
}

// The player's id is itself the index into the head table; an added player lies past its end and
// gets false.
bool StatsDatabase::HasUniqueHead(short player) { return GetHeadIndexByte(player) != 0; }

const StatsDatabase::FileNameEntry* StatsDatabase::GetFileNameString(short team) const {
    if (team < 0 || team >= int(m_FileNames.size())) return nullptr;
    return &m_FileNames[std::size_t(team)];
}

bool StatsDatabase::HasUniqueBadge(short team) const {
    const FileNameEntry* e = GetFileNameString(team);
    return e && (e->m_Flags & 1);
}

bool StatsDatabase::HasUniqueKit(short team) const {
    const FileNameEntry* e = GetFileNameString(team);
    // 6 covers bits 1 and 2, so the sponsor bit or the kit maker's bit alone is enough.
    return e && (e->m_Flags & 6);
}

// Two conditions must hold: the file-name table marks a sponsor for the team, and the team's own
// record does not hide it on this kit. The mask keeps the kit number within 0 to 3.
bool StatsDatabase::ShowsSponsor(short team, int kit) {
    const FileNameEntry* e = GetFileNameString(team);
    if (!e || !(e->m_Flags & 2)) return false;
    const TeamStats* t = GetTeamStats(team);
    return t && !t->IsSponsorHidden(kit & 3);
}

void StatsDatabase::BuildCountryNames() {
    m_CountryNameTeam.assign(kNationalities, -1);
    XmlFile file("stats/countries.xml");
    XmlNode* root = file.RootNode();
    for (XmlNode* area = root ? root->FirstChild() : nullptr; area; area = area->NextSibling()) {
        if (std::strcmp(area->NodeName(), "AREA") != 0) continue;
        XmlNode* id = area->SelectSingleNode("ID");
        XmlNode* nameId = area->SelectSingleNode("NAMEID");
        if (!id || !nameId) continue;
        int n = id->NodeIntValue(), team = nameId->NodeIntValue();
        // The first area to name a team for a nationality wins, and later duplicates are ignored.
        // An area with a team of -1 leaves the place open for a later one.
        if (n >= 0 && n < kNationalities && team != -1 && m_CountryNameTeam[std::size_t(n)] == -1)
            m_CountryNameTeam[std::size_t(n)] = short(team);
    }
    // Set even when the file could not be read, so a missing file is not tried again on every
    // call.
    m_CountriesRead = true;
}

// Goes from nationality to national team to that team's full name, so a team renamed through the
// overlay shows its new name here as well.
const unsigned short* StatsDatabase::GetNationalityString(int nationality) {
    if (!m_CountriesRead) BuildCountryNames();
    short team = nationality >= 0 && nationality < kNationalities ? m_CountryNameTeam[std::size_t(nationality)] : -1;
    // Checked here because the team accessors answer a bad id with record 0, which would show the
    // first team's name as the country.
    if (team < 0 || team >= m_NumTeams) return GetText(kUnknownNationalityText).GetBuffer();
    return GetTeamTeamName(team);
}
