// The user profile: everything the game keeps for its players between runs,
// saved to the memory card as one block of 41,800 bytes.
//
// The block (little-endian, offsets from its start):
//   0       save header: "P30N" and the byte sum of the rest
//   8       options (168 bytes): the match settings (12 words) at 8, then
//           option bytes and words up to 175
//   176     eight user records of 4,928 bytes
//   39,600  number of user records in use
//   39,604  results between users: 28 entries of 36 bytes, one per pair
//   40,616  high-score table: 10 entries of 28 bytes, best first
//   40,896  number of high scores (signed byte)
//   40,900  token balance, 40,904 100 purchased reward ids, 41,304 their count
//   41,308  10 offline favourite teams (16-bit), 41,328 their count
//   41,332  10 online favourite teams, 41,352 their count
//   41,356  two zero words
//   41,364  four online account slots of 100 bytes
//   41,764  option words up to the end
//
// In memory the profile keeps its fields in host form; WriteSaveBlock and
// ReadSaveBlock turn it into the block and back with explicit byte access.
// The option areas are kept as the block's own bytes, so that options read
// by screens outside the game data survive a load and a save unchanged.
#pragma once

#include "gamedata/records/TeamRecordStats.h"
#include "foundation/SaveHeader.h"

#include <cstddef>
#include <cstdint>


// Difficulty 0-3; -1 stands for any difficulty in a lookup.
using Difficulty = int;

// One trophy won by a user: competition (-1 empty), difficulty, times won.
struct TrophySave {
    std::int16_t m_CompetitionId;
    std::uint8_t m_Difficulty;
    std::uint8_t m_Spare;
    std::uint16_t m_TimesWon;
};

// The results between two users (first and second user of the pair).
struct UserRecordStat {
    std::uint16_t m_FirstUser;
    std::uint16_t m_FirstSpare;  // the two bytes after the user index
    std::int32_t m_FirstWins;
    std::int32_t m_FirstLosses;
    std::int32_t m_FirstGoals;
    std::uint16_t m_SecondUser;
    std::uint16_t m_SecondSpare;
    std::int32_t m_SecondWins;
    std::int32_t m_SecondLosses;
    std::int32_t m_SecondGoals;
    std::int32_t m_MatchesPlayed;
};

struct HighScoreEntry {
    char m_Name[20];  // 8-bit text, zero-terminated
    std::uint8_t m_ScoreByte0;
    std::uint8_t m_ScoreByte1;
    std::uint8_t m_Byte2;
    std::uint8_t m_Byte3;
    std::int32_t m_Score;
};

// An online account the user typed: state 0 empty, 1 user name only, 2 user
// name and password.
struct BxtAccount {
    static constexpr int kNameSize = 31;
    static constexpr int kPasswordSize = 65;
    char m_Name[kNameSize];
    unsigned char m_Password[kPasswordSize];
    std::int32_t m_State;
};

class UserRecord {
public:
    static constexpr int kSize = 4928;
    static constexpr int kNameLength = 3;
    static constexpr int kResultsEntries = 7;
    static constexpr int kTrophySaves = 340;
    static constexpr int kManagementStats = 50;
    // Entries reused from this count on.
    static constexpr int kManagementStatsUsed = 49;

    // Every byte of the stored form zero.
    UserRecord();

    const std::uint16_t* GetName() const { return m_Name; }
    void SetName(const std::uint16_t* name);
    bool IsInUse() const { return m_InUse != 0; }
    void SetInUse(bool inUse) { m_InUse = inUse ? 1 : 0; }

    // The first save of the competition and (unless -1) of the difficulty.
    TrophySave* GetTrophySave(int competition, Difficulty difficulty);
    int GetNumTrophySaves() const { return int(m_NumTrophySaves); }
    // One more win of the trophy, with its tokens; 0 when the trophy store
    // has no trophy for the competition, else 1.
    int AwardTrophy(int competition, Difficulty difficulty, short teamId);

    TeamRecordStats* GetTotalManagementStatsBegin() { return m_ManagementStats; }
    TeamRecordStats* GetTotalManagementStatsEnd() { return m_ManagementStats + m_NumManagementStats; }
    int GetNumTotalManagementStats() const { return int(m_NumManagementStats); }
    // The entry for a new statistic: the next free one while fewer than 49
    // are used, else the lowest-ranked one, to be overwritten.
    TeamRecordStats* AddTotalManagementStat();

    std::int32_t GetPadConfig() const { return m_PadConfig; }
    std::int32_t GetPadOption() const { return m_PadOption; }
    std::int32_t GetPadVibration() const { return m_PadVibration; }
    void SetPadConfig(std::int32_t value) { m_PadConfig = value; }
    void SetPadOption(std::int32_t value) { m_PadOption = value; }
    void SetPadVibration(std::int32_t value) { m_PadVibration = value; }
    std::int32_t GetSeasonValue() const { return m_SeasonValue; }
    void SetSeasonValue(std::int32_t value) { m_SeasonValue = value; }

    std::int32_t GetMatchesAgainstUsers() const { return m_Matches; }
    std::int32_t GetWins() const { return m_Wins; }
    std::int32_t GetLosses() const { return m_Losses; }
    std::int32_t GetGoalsFor() const { return m_GoalsFor; }
    std::int32_t GetGoalsAgainst() const { return m_GoalsAgainst; }
    // Index (0-27) of the i-th results entry that involves this user.
    std::uint32_t GetResultsEntryIndex(int i) const { return m_ResultsEntries[i]; }

private:
    friend class UserProfile;
    friend class UserRecordStatIterator;

    void Write(std::uint8_t* out) const;
    void Read(const std::uint8_t* in);
    // Keeps every count and index inside its table after a load.
    void Validate(int recordIndex);

    std::uint16_t m_Name[kNameLength + 1];
    std::int32_t m_InUse;
    std::uint32_t m_ResultsEntries[kResultsEntries];
    std::int32_t m_Matches;
    std::int32_t m_Wins;
    std::int32_t m_Losses;
    std::int32_t m_GoalsFor;
    std::int32_t m_GoalsAgainst;
    TrophySave m_TrophySaves[kTrophySaves];
    std::uint32_t m_NumTrophySaves;
    TeamRecordStats m_ManagementStats[kManagementStats];
    std::uint32_t m_NumManagementStats;
    std::int32_t m_SeasonValue;
    std::int32_t m_PadConfig;
    std::int32_t m_PadOption;
    std::int32_t m_PadVibration;
    std::uint8_t m_Tail[4];  // the record's last 4 bytes, kept as loaded
};

class UserProfile;

// Walks the results entries of one user (its seven) or of all pairs (28),
// giving those whose two users are both in use.
class UserRecordStatIterator {
public:
    // All pairs.
    explicit UserRecordStatIterator(UserProfile& profile);
    // The pairs of one user.
    UserRecordStatIterator(UserProfile& profile, unsigned short user);

    // The next entry, null at the end.
    UserRecordStat* GetNextRecordStat();

private:
    int m_Position = 0;
    bool m_OneUser;
    unsigned short m_User;
    UserProfile& m_Profile;
};

class UserProfile {
public:
    static constexpr std::size_t kSaveSize = 41800;
    static constexpr int kUserRecords = 8;
    static constexpr int kRecordStats = 28;
    static constexpr int kHighScores = 10;
    static constexpr int kPurchasedRewards = 100;
    static constexpr int kFavourites = 10;
    static constexpr int kAccounts = 4;

    // Offsets of the option fields in the block.
    enum Offset : int {
        kMatchSettings = 8,
        kDefaultTeam2 = 84,
        kDefaultTeam1 = 86,
        kMatchCamera = 88,
        kMatchCameraOption = 92,
        kDisplayElements = 100,  // three words
        kMatchControlOption = 112,
        kInfoPanels = 116,
        kWideScreen = 120,
        kOptionsScreenWord = 124,
        kNetworkOption = 128,
        kDisplayPositionX = 132,
        kDisplayPositionY = 136,
        kCommentaryVolume = 140,
        kFirstFaderVolume = 144,
        kMenuMusicVolume = 148,
        kSoundOutputMode = 152,
        kOnlineOptions = 156,  // two words
        kOnlineOption = 164,
        kOnlineAlerts = 168,
        kOnlineOption2 = 172,
        kOptionsEnd = 176,
        kTailOptions = 41764,
    };

    // Results of InsertHighScore.
    static constexpr int kHighScoreRefused = -1;

    UserProfile();

    void SetDefaults();
    void SetDefaultTeams();
    // The language's default name of a record ("PL1" ... in the default
    // language), written as up to three characters and a zero.
    static void GetDefaultUserName(int record, std::uint16_t (&name)[UserRecord::kNameLength + 1]);
    void ClearUserRecord(unsigned short record);

    int GetNumUserRecords() const { return int(m_NumUserRecords); }
    UserRecord& GetUserRecord(int record) { return m_UserRecords[record]; }
    const UserRecord& GetUserRecord(int record) const { return m_UserRecords[record]; }

    // The results entry of the pair in either order; GetUserRecordStatsEnd()
    // when there is none.
    UserRecordStat* GetUserRecordStat(unsigned short a, unsigned short b);
    UserRecordStat* GetUserRecordStatsBegin() { return m_RecordStats; }
    UserRecordStat* GetUserRecordStatsEnd() { return m_RecordStats + kRecordStats; }
    void RecordResultBetweenUsers(unsigned short userA, unsigned short userB, int goalsA, int goalsB);

    // Inserts the entry in score order, above entries of an equal score.
    // Returns its place (0-9), or kHighScoreRefused when the table is full
    // and the score is below all ten.
    int InsertHighScore(const HighScoreEntry& entry);
    bool IsHighScore(std::int32_t score) const;
    // The challenge table emptied (no built-in scores either).
    void ClearHighScores();
    int GetNumHighScores() const { return m_NumHighScores; }
    const HighScoreEntry& GetHighScore(int place) const { return m_HighScores[place]; }

    short GetOfflineExhibitionFavourite(int position) const;
    short GetOnlineExhibitionFavourite(int position) const;
    int GetNumberOfOfflineExhibitionFavourites() const { return int(m_NumOfflineFavourites); }
    int GetNumberOfOnlineExhibitionFavourites() const { return int(m_NumOnlineFavourites); }
    void AddOfflineExhibitionFavourite(short team);
    void AddOnlineExhibitionFavourite(short team);

    // A slot above 3 is ignored. A name longer than 30 characters is cut.
    void AddBxtAccountEntry(unsigned char slot, const char* name, const unsigned char* password);
    void AddBxtAccountUsername(unsigned char slot, const char* name);
    void DeleteBxtAccountEntry(unsigned char slot);
    void DeleteBxtAccountPassword(unsigned char slot);
    const BxtAccount& GetBxtAccount(int slot) const { return m_Accounts[slot]; }

    void SetTokenBalance(std::int32_t value) { m_TokenBalance = value; }
    std::int32_t GetTokenBalance() const { return m_TokenBalance; }
    void ClearPurchasedRewards();
    // False when the list already holds 100 ids.
    bool AddPurchasedReward(std::int32_t id);
    int GetNumPurchasedRewards() const { return int(m_NumPurchasedRewards); }
    std::int32_t GetPurchasedReward(int i) const { return m_PurchasedRewards[i]; }

    // The reward handler stores its state, then the block is written to
    // `block` (kSaveSize bytes) with its save header.
    void PrepareForSave(std::uint8_t* block);
    // Writes the block as it stands (header included) without asking the
    // reward handler.
    void WriteSaveBlock(std::uint8_t* block) const;
    // Reads a saved block over the profile. The block must be exactly
    // kSaveSize bytes with a matching header; then every count and index is
    // brought inside its table. False, leaving the profile unchanged, when
    // the block is refused.
    bool ReadSaveBlock(const std::uint8_t* block, std::size_t size);

    // Checks that the front end is active: no effect in this build.
    void AssertOutGame() const {}

    // The option bytes and words of the block (offsets 8-175 and from
    // 41,764); other offsets give 0 and are not written.
    std::int32_t GetOptionWord(int offset) const;
    // Whether automatic replays follow goals and near misses (1 on, 0 off);
    // kept for the session, not in the saved block.
    int GetAutomaticReplays() const { return m_AutomaticReplays; }
    void SetAutomaticReplays(int on) { m_AutomaticReplays = on != 0 ? 1 : 0; }
    void SetOptionWord(int offset, std::int32_t value);
    float GetOptionFloat(int offset) const;
    void SetOptionFloat(int offset, float value);
    std::uint8_t GetOptionByte(int offset) const;
    void SetOptionByte(int offset, std::uint8_t value);
    std::uint16_t GetOptionHalf(int offset) const;
    void SetOptionHalf(int offset, std::uint16_t value);

    short GetDefaultTeam1() const { return short(GetOptionHalf(kDefaultTeam1)); }
    short GetDefaultTeam2() const { return short(GetOptionHalf(kDefaultTeam2)); }
    void SetDisplayPosition(int x, int y);

private:
    friend class UserRecordStatIterator;

    static void AddFavourite(std::int16_t (&list)[kFavourites], std::uint32_t& count, short team);
    std::uint8_t* OptionAt(int offset, int size);
    const std::uint8_t* OptionAt(int offset, int size) const;
    void Validate();

    SaveHeader m_Header;
    std::uint8_t m_Options[kOptionsEnd - kMatchSettings];
    UserRecord m_UserRecords[kUserRecords];
    std::uint32_t m_NumUserRecords;
    UserRecordStat m_RecordStats[kRecordStats];
    HighScoreEntry m_HighScores[kHighScores];
    std::int8_t m_NumHighScores;
    std::int32_t m_TokenBalance;
    int m_AutomaticReplays = 1;
    std::int32_t m_PurchasedRewards[kPurchasedRewards];
    std::uint32_t m_NumPurchasedRewards;
    std::int16_t m_OfflineFavourites[kFavourites];
    std::uint32_t m_NumOfflineFavourites;
    std::int16_t m_OnlineFavourites[kFavourites];
    std::uint32_t m_NumOnlineFavourites;
    std::uint32_t m_ZeroWords[2];
    BxtAccount m_Accounts[kAccounts];
    std::uint8_t m_TailOptions[kSaveSize - kTailOptions];
};
