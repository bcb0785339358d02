// The statistics database: teams, players, names, abilities, likenesses,
// kits and flags read from the "stats/" tables, with the customisation
// overlay through which edited and added records replace or extend them,
// and the rules kept with them (team ratings, market values, bank balances,
// the player search, ageing and generated players).
//
// Ids (teams, players, records, names) are signed 16-bit. Every accessor
// checks its id against the table it reads: an id out of range gives record
// 0 (null when the table is empty) and a line on the debug channel, since
// ids come from the records and from saved blocks, which are not trusted.
#pragma once

#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/FormStats.h"
#include "gamedata/StatsRecords.h"

#include <cstdint>
#include <string>
#include <vector>

class StaticTeamData;
struct StaticPlayerData;

class StatsDatabase {
public:
    static constexpr int kMaxTeams = 935;
    static constexpr int kTeamFlagBytes = 936;
    static constexpr std::uint32_t kCustomisationBufferSize = 296960;
    static constexpr int kShippedRatings = 24310;
    static constexpr int kNationalities = 175;
    static constexpr int kFileNameLength = 40;

    // Overlay record types.
    enum CustomisationType {
        CUST_TEAM = 1,
        CUST_PLAYER = 2,
        CUST_TEAM_NAME = 3,
        CUST_SHORT_TEAM_NAME = 4,
        CUST_FIRST_NAME = 5,
        CUST_SURNAME = 6,
        CUST_ABILITY = 7,
        CUST_LIKENESS = 8,
        CUST_KIT = 9,
        CUST_FLAG = 10,
        CUST_GENERATED_PLAYER = 11,
    };

    // The sizes of "stats\stats.xml" (after the load, each is held within
    // what its file holds).
    struct Sizes {
        short numTeams = 0;
        short teamRanges[8] = {};  // club, international, semi-pro, school, time-warp, super, secret, custom
        short numPlayers = 0;
        short numProfessionalPlayers = 0;
        short numProfessional[6] = {};  // keepers, central/wide defenders, wide/central midfielders, strikers
        short numAbilities = 0, numLikenesses = 0, numKits = 0, numFlags = 0;
        short numTeamNames = 0, numShortTeamNames = 0, numSurnames = 0, numFirstNames = 0;
        // Entry widths in 16-bit characters (the file gives bytes).
        short teamNameChars = 0, shortTeamNameChars = 0, surnameChars = 0, firstNameChars = 0;
    };

    // An entry of the file-name table: the name (40 characters at most) and
    // its flags: bit 0 badge, bit 1 sponsor, bit 2 the kit maker's element.
    struct FileNameEntry {
        char m_Name[kFileNameLength + 1];
        std::uint8_t m_Flags;
    };

    // The player search's criteria (ResetSearchCriteria gives the values in
    // brackets).
    struct SearchCriteria {
        signed char positionGroup = 0;   // (0) 0 keepers, 1 defenders, 2 midfielders, 3 strikers
        signed char valueRange = 8;      // (8) 0-6 within range k, 7 at least range 7, 8 any
        short nationality = -1;          // (-1) any
        signed char transferStatus = 0;  // (0) any; 1-3: status 0-2
        signed char exclusion = 0;       // (0) non-zero: skip players the market excludes for the searching team
        signed char ratingRange = 5;     // (5) any
        short initial = -1;              // (-1) low byte of the surname's first character
        short teamListMode = -1;         // (-1) the professional players
        short team = -1;                 // (-1) with team list mode: every listed team
        signed char ageRange = 5;        // (5) any
        short searchingTeam = -1;
        short extraTeam = -1;
    };

    // The seed a generated player is rebuilt from.
    struct GeneratedPlayerSeed {
        std::uint16_t birthDay = 0;
        std::uint8_t nationality = 0;
        std::uint8_t position = 0;
    };

    StatsDatabase();
    ~StatsDatabase();
    StatsDatabase(const StatsDatabase&) = delete;
    StatsDatabase& operator=(const StatsDatabase&) = delete;

    // ---- Loading
    // Suffixes, "stats\stats.xml", the currency, the bank balances.
    void Initialise();
    void LoadDataForOutgame();
    void UnloadData();
    void PrepareForFullLoad();
    bool IsLoaded() const { return m_Loaded; }
    bool IsAppliedMode() const { return m_AppliedMode; }
    const Sizes& GetSizes() const { return m_Sizes; }
    const char* GetDataSuffix() const { return m_DataSuffix; }
    const char* GetNameSuffix() const { return m_NameSuffix; }
    // Current counts (base plus added records).
    int GetNumTeams() const { return m_NumTeams; }
    int GetNumPlayers() const { return m_pActive->numPlayers; }
    int GetNumAbilities() const { return m_pActive->numAbilities; }
    int GetNumLikenesses() const { return m_pActive->numLikenesses; }
    int GetNumFirstNames() const { return m_pActive->numFirstNames; }
    int GetNumSurnames() const { return m_pActive->numSurnames; }

    // ---- Record access
    const TeamStats* GetTeamStats(short team);
    const PlayerStats* GetPlayerStats(short player);
    const AbilityStats* GetAbilityStats(short index);
    const LikenessStats* GetLikenessStats(short index);
    const SingleKitData* GetKit(short index);
    const FlagData* GetFlagData(short index);
    const unsigned short* GetTeamName(short index);
    const unsigned short* GetShortTeamName(short index);
    const unsigned short* GetFirstName(short index);
    const unsigned short* GetSurname(short index);
    const AbilityStats* GetPlayerAbilityStats(short player);
    // The form boost an ability record's stats carry (by ability index, or
    // the player's ability); null for an index below 0. Empty after a load
    // and wherever the overlay copies a record in.
    FormBoost* GetAbilityFormBoost(short index);
    FormBoost* GetPlayerFormBoost(short player);
    const LikenessStats* GetPlayerLikenessStats(short player);
    const unsigned short* GetPlayerFirstName(short player);
    const unsigned short* GetPlayerSurname(short player);
    const unsigned short* GetTeamTeamName(short team);
    const SingleKitData* GetTeamKeeperHomeKit(short team) { return GetTeamKit(team, TEAM_KIT_KEEPER_HOME); }
    const SingleKitData* GetTeamKeeperAwayKit(short team) { return GetTeamKit(team, TEAM_KIT_KEEPER_AWAY); }
    const SingleKitData* GetTeamOutfieldHomeKit(short team) { return GetTeamKit(team, TEAM_KIT_OUTFIELD_HOME); }
    const SingleKitData* GetTeamOutfieldAwayKit(short team) { return GetTeamKit(team, TEAM_KIT_OUTFIELD_AWAY); }
    const SingleKitData* GetTeamKit(short team, int kit);
    const FlagData* GetTeamFlagData(short team);
    int GetTeamRating(short team) const;
    short GetBaseTeamSlot(short team, int slot) const;
    unsigned GetOriginalStatsRating(int index) const;
    bool HasUniqueHead(short player);
    std::uint8_t GetHeadIndexByte(int head) const;

    bool IsClubTeam(short team) const { return InRange(team, 0); }
    bool IsInternationalTeam(short team) const { return InRange(team, 1); }
    bool IsSchoolTeam(short team) const { return InRange(team, 3); }
    bool IsTimeWarpTeam(short team) const { return InRange(team, 4); }

    const FileNameEntry* GetFileNameString(short team) const;
    bool HasUniqueBadge(short team) const;
    bool HasUniqueKit(short team) const;
    bool ShowsSponsor(short team, int kit);
    // The full name of the nationality's national team from
    // "stats/countries.xml"; the game text for an unknown nation when the
    // file names none.
    const unsigned short* GetNationalityString(int nationality);

    // ---- Team sheets of the match data
    // The home / away sheet of gMatchData from the team's effective record:
    // the basic fields, or (Full) all of them.
    void LoadHomeTeamData(short team);
    void LoadAwayTeamData(short team);
    void LoadHomeTeamFullData(short team);
    void LoadAwayTeamFullData(short team);
    void FillTeamSheet(short team, StaticTeamData& sheet);
    void FillTeamSheetFull(short team, StaticTeamData& sheet);
    // One squad entry from slot of the team record: id, ability, preferred
    // foot and shirt number; the details add names, likeness, head, birth
    // day and the flag bits.
    void FillPlayerEntry(const TeamStats& team, int slot, StaticPlayerData& entry);
    void FillPlayerDetails(StaticPlayerData& entry);
    // The two print colours from the sheet's outfield home kit.
    static void SetKitPrintColours(StaticTeamData& sheet);

    // ---- Teams, ratings, search, values, balances
    short GetPlayersTeam(short player);
    void ReCalculateTeamRating(short team);
    void ReCalculateTeamRatings();
    void ResetSearchCriteria();
    SearchCriteria& GetSearchCriteria() { return m_Criteria; }
    std::vector<short>& GetSearchTeamList() { return m_SearchTeams; }
    const std::vector<short>& Search(bool* allowed);
    void CalculatePlayerValues();
    std::uint32_t GetPlayerValue(short player) const;
    // Every player's value as a season save holds them (one per player).
    const std::vector<std::uint32_t>& GetPlayerValues() const { return m_PlayerValues; }
    void SetPlayerValues(const std::vector<std::uint32_t>& values) { m_PlayerValues = values; }
    // The clubs' ratings as last worked out (a season save keeps them: they
    // follow the squads' changes, not every change of a player's stats).
    const std::vector<std::uint8_t>& GetTeamRatings() const { return m_TeamRatings; }
    void SetTeamRatings(const std::vector<std::uint8_t>& ratings) { m_TeamRatings = ratings; }
    void SetTeamBankBalance(short team, std::uint32_t amount);
    void AddToTeamBankBalance(short team, std::uint32_t amount);
    // Stops at 0; returns the balance minus the amount as a signed value.
    std::int64_t SubtractFromTeamBankBalance(short team, std::uint32_t amount);
    std::uint32_t GetTeamBankBalance(short team) const;
    void ClearTeamBankBalances();
    // Moves the player from one team's squad into the first free slot of
    // another's, with the shirt number asked for (-1: the first free one);
    // the fee goes from the buyer's balance to the seller's. False, with
    // nothing changed, when the buyer has no free slot or the overlay has
    // no room for the two team records.
    bool TransferPlayer(short player, short from, short to, std::uint32_t fee, int shirtNumber);
    static int GetStatIndex(const char* key);
    static int GetStatTextId(int stat);

    // ---- Customisation overlay
    // Where the records of the active customisation buffer end (the end
    // marker's offset).
    std::uint32_t CustomisationRecordsEnd() const { return RecordEnd(); }
    int FindCustomisation(int type, short key);
    int FindNextCustomisation(int type, short key);
    int NextCustomisation();
    int CustomiseTeamStats(short team, const TeamStats& stats);
    int CustomisePlayerStats(short team, short player, PlayerStats& stats);
    int CustomiseAbilityStats(short team, short player, const AbilityStats& stats);
    int CustomiseLikenessStats(short team, short player, const LikenessStats& stats);
    int CustomiseSingleKitData(short team, int kit, const SingleKitData& data);
    int CustomiseFlag(short team, const LayerData* layers);
    int CustomiseFullTeamName(short team, const unsigned short* name);
    int CustomiseFirstName(short team, short player, const unsigned short* name);
    int CustomiseSurname(short team, short player, const unsigned short* name);
    int CustomiseManagerFirstName(short team, const unsigned short* name);
    int CustomiseManagerSurname(short team, const unsigned short* name);
    int SetGeneratedPlayer(short team, short player, short ability, const GeneratedPlayerSeed& seed);
    // Appends a copy of the record as a new player (id: the player count
    // before); 1, or 0 when there is no room.
    int AddPlayerRecord(PlayerStats& stats, short likeness, short ability);
    int InsertNewPlayerIntoTeam(short team, short player, int slot);
    bool ParseLoadedData();
    bool RemoveRedundantCustomisations();
    int RemoveCustomisation();
    int CountCustomisationReferences(int type, short index);
    void ClearCustomisations();
    void DeleteCustomisedTeam(short team);
    // Copies the overlay's records into the base tables (applied mode); an
    // ability record copied in is aged and given its form as the load does,
    // so that what the load's ageing gave stays.
    void ApplyCustomisationsForQuickerSimulation();
    // Team ids whose flag byte is 1, ascending (the caller owns the list).
    std::vector<short>* GetCustomisedTeamsList() const;
    // A copy of the active buffer (the caller owns it, new[] bytes).
    std::uint8_t* CreateCustomisationBufferCopy() const;
    // The main holder's buffer, for the save and load screens.
    std::uint8_t* GetCustomisationBuffer() { return m_Main.buffer; }
    std::uint32_t GetCustomisationUsedLength() const { return m_pActive->used; }
    bool HaveCustomisationsChanged() const { return m_Changed[0] || m_Changed[1]; }
    // The main buffer's team flags and records (for a season save); their
    // length in bytes.
    std::uint32_t GetCustomisationBytes(const std::uint8_t*& bytes) const;
    // Whether saved team flags and records would parse as the buffer; the
    // player count they give, or why not.
    bool CheckCustomisationBytes(const std::uint8_t* bytes, std::uint32_t size, int& players, std::string& why) const;
    // Makes checked team flags and records the main buffer's and copies
    // them into the tables as a load does.
    void InstallCustomisationBytes(const std::uint8_t* bytes, std::uint32_t size);
    short FindFirstName(const unsigned short* name);
    short FindSurname(const unsigned short* name);

    // ---- Ageing and generated players
    float GetAgeingFactor(int stat, int age, short player);
    // The ageing curves of the player's set, [stat][age - 14] for ages 14-48
    // (loaded on the first call): one look-up for all of a player's stats.
    using AgeingCurves = float[AbilityStats::kStats][35];
    const AgeingCurves& GetAgeingCurves(short player);
    void AgePlayers(bool force);
    void BuildNationalityIndex();
    int PickFromNationality(unsigned seed, int kind, int nationality, int position);
    void BuildGeneratedPlayer(const GeneratedPlayerSeed& seed, short player, short ability, PlayerStats& out);
    void ReplaceRetiredPlayer(short player, short team, short ability);
    void RetirePlayers(const std::vector<SeasonAdmin::PlayerToRetire>* list);

private:
    // One overlay buffer with its cursor, used length and current counts.
    struct Holder {
        std::uint8_t* buffer = nullptr;
        std::uint32_t cursor = 0;  // offset of the record looked at
        std::uint32_t used = 0;    // bytes of records after the team flags
        short numPlayers = 0, numFirstNames = 0, numSurnames = 0, numAbilities = 0, numLikenesses = 0;
    };

    bool InRange(short team, int range) const;
    void ReadSizes();
    void PickSuffixes();
    bool DecideAppliedMode() const;
    // The record tables as the files hold them, with the counts of the load.
    struct RecordTables {
        std::vector<TeamStats>& teams;
        std::vector<PlayerStats>& players;
        std::vector<AbilityStats>& abilities;
        std::vector<LikenessStats>& likenesses;
        std::vector<SingleKitData>& kits;
        std::vector<FlagData>& flags;
        std::vector<unsigned short>& teamNames;
    };
    void ReadRecordTables(const RecordTables& out) const;
    void LoadTables();
    void LoadFileNames();
    void LoadAgeingCurves();
    // Every base player's ability record aged to his age on the season's
    // current day, and his form applied (the load, in applied mode); with
    // only, just the ability records it marks.
    void AdjustPlayersToTheirAge(const std::vector<bool>* only = nullptr);
    // The overlay's records copied into the base tables; marks in copied the
    // base ability records it wrote.
    void CopyCustomisationsIntoTables(std::vector<bool>& copied);
    // Walks the records of a whole buffer, counting added records into
    // counts; false with why and the offset at the first fault, else the
    // end marker's offset in at.
    bool ScanRecords(const std::uint8_t* buffer, Holder& counts, std::vector<std::uint16_t>* shipped, const char*& why,
                     std::uint32_t& at) const;

    void BuildCountryNames();

    // Overlay helpers.
    std::uint32_t PayloadSize(int type) const;  // 0 for an unknown type
    std::uint32_t RecordSize(int type) const;   // header plus padded payload
    std::uint32_t RecordStart() const { return kTeamFlagBytes; }
    std::uint8_t* CursorRecord() const { return m_pActive->buffer + m_pActive->cursor; }
    unsigned Word(std::uint32_t offset, int word) const;
    void SetWord(std::uint32_t offset, int word, unsigned value);
    // Offset of the first record of type and key (key -1: any) from offset
    // from, 0 when none; walks only inside the used length.
    std::uint32_t Locate(int type, short key, std::uint32_t from) const;
    std::uint8_t* FindPayload(int type, short key);
    // Writes a record: in place when one of type and key exists, else
    // appended; 0 when there is no room.
    int WriteCustomisation(short team, int type, short key, unsigned third, const void* payload);
    void WriteThrough(int type, short key, const void* payload);
    void MarkChanged(short team);
    int RenamePerson(short team, short player, bool manager, bool surname, const unsigned short* name);
    int RemoveRecordAt(std::uint32_t offset);
    // Takes a record out without touching the others.
    void RemoveRaw(std::uint32_t offset);
    bool RecordIsRedundant(std::uint32_t offset, const RecordTables& shipped);
    std::uint32_t RecordEnd() const { return RecordStart() + m_pActive->used; }

    template <typename T>
    const T* Base(const std::vector<T>& table, int index, const char* what) const;
    const unsigned short* BaseName(const std::vector<unsigned short>& table, int chars, int count, int index,
                                   const char* what) const;

    bool m_AppliedMode = false;
    Holder m_Main;
    Holder m_Copy;
    Holder* m_pActive = &m_Main;
    int m_NumTeams = 0, m_NumTeamNames = 0, m_NumShortTeamNames = 0, m_NumKits = 0, m_NumFlags = 0;
    Sizes m_Sizes;

    std::vector<TeamStats> m_Teams;
    std::vector<PlayerStats> m_Players;
    std::vector<unsigned short> m_TeamNames, m_ShortTeamNames, m_FirstNames, m_Surnames;
    std::vector<AbilityStats> m_Abilities;
    std::vector<FormBoost> m_FormBoosts;  // by ability index
    std::vector<LikenessStats> m_Likenesses;
    std::vector<SingleKitData> m_Kits;
    std::vector<FlagData> m_Flags;

    alignas(16) std::uint8_t m_Buffer[kCustomisationBufferSize];
    bool m_Loaded = false;
    std::vector<std::uint32_t> m_PlayerValues;
    std::uint32_t m_BankBalances[kMaxTeams];
    std::vector<std::uint8_t> m_TeamRatings;
    SearchCriteria m_Criteria;
    std::vector<short> m_SearchResult, m_SearchTeams;
    bool m_Changed[2] = {false, false};
    char m_DataSuffix[4] = "eng";
    char m_NameSuffix[4] = "eng";
    std::vector<std::uint16_t> m_NationalityIndex[kNationalities];  // three words per entry
    std::vector<FileNameEntry> m_FileNames;
    std::vector<std::uint16_t> m_ShippedRatings;
    std::vector<std::uint8_t> m_HeadIndex;

    bool m_AgeingLoaded = false;
    float m_Ageing[6][AbilityStats::kStats][35] = {};
    bool m_CountriesRead = false;
    std::vector<short> m_CountryNameTeam;  // by nationality, -1 none
};

extern StatsDatabase gStatsDatabase;

// Orders two team ids by full name: one leading club prefix ("FC " ...) is
// skipped, the rest compared without regard to case.
struct AlphabeticalTeamSort {
    bool operator()(const short& a, const short& b) const;
};
