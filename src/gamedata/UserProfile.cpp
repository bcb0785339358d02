/*
 * Holds a player profile in memory and converts it to and from a save block whose fields sit at
 * fixed offsets in little-endian order. Options stay as raw bytes addressed by their block offset,
 * while users, results, high scores, rewards, favourites and accounts are typed members copied
 * field by field. A result between two users is kept once, in a row for that pair, and both user
 * records reach the row by its index. PrepareForSave calls the reward handler before
 * WriteSaveBlock fills the block. ReadSaveBlock checks size, tag and sum before it changes the
 * profile, then has Validate bring loaded counts and indexes back into range.
 */
#include "gamedata/UserProfile.h"

#include "gamedata/records/SeasonAdmin.h"
#include "foundation/MathUtil.h"
#include "gamedata/MatchData.h"
#include "gamedata/RewardHandler.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TrophyStore.h"
#include "gamedata/X5GameSettings.h"
#include "platform/kernel/Kernel.h"

#include <cmath>
#include <cstring>

namespace {

// Block offsets.
constexpr std::size_t kUserRecordsAt = 176;
// Each offset here is a byte position in the whole block, and a count is stored directly after the
// table it belongs to, except for the pair results, whose number of rows is fixed.
constexpr std::size_t kNumUserRecordsAt = 39600;
constexpr std::size_t kRecordStatsAt = 39604;
constexpr std::size_t kRecordStatSize = 36;
constexpr std::size_t kHighScoresAt = 40616;
constexpr std::size_t kHighScoreSize = 28;
constexpr std::size_t kNumHighScoresAt = 40896;
constexpr std::size_t kTokenBalanceAt = 40900;
constexpr std::size_t kPurchasedAt = 40904;
constexpr std::size_t kNumPurchasedAt = 41304;
constexpr std::size_t kOfflineFavouritesAt = 41308;
constexpr std::size_t kNumOfflineFavouritesAt = 41328;
constexpr std::size_t kOnlineFavouritesAt = 41332;
constexpr std::size_t kNumOnlineFavouritesAt = 41352;
constexpr std::size_t kZeroWordsAt = 41356;
constexpr std::size_t kAccountsAt = 41364;
constexpr std::size_t kAccountSize = 100;

// These checks tie the array sizes to the offsets, so changing a count or a record size stops the
// build instead of shifting the saved layout. For the users: 176 + 8 * 4928 = 39600.
static_assert(kUserRecordsAt + UserProfile::kUserRecords * UserRecord::kSize == kNumUserRecordsAt);
// This one is an inequality because 28 rows of 36 bytes end at 40612, four bytes short of the high
// scores. The gap stays zero in a written block.
static_assert(kRecordStatsAt + UserProfile::kRecordStats * kRecordStatSize <= kHighScoresAt);
static_assert(kHighScoresAt + UserProfile::kHighScores * kHighScoreSize == kNumHighScoresAt);
static_assert(kAccountsAt + UserProfile::kAccounts * kAccountSize == UserProfile::kTailOptions);

// User record offsets.
constexpr std::size_t kRecInUse = 8;
// These offsets count from the start of one user record, so a position in the block is
// kUserRecordsAt + index * UserRecord::kSize + the offset.
constexpr std::size_t kRecResults = 12;
constexpr std::size_t kRecMatches = 40;
constexpr std::size_t kRecTrophies = 60;
constexpr std::size_t kRecNumTrophies = 2100;
constexpr std::size_t kRecManagement = 2104;
constexpr std::size_t kRecNumManagement = 4904;
constexpr std::size_t kRecSeasonValue = 4908;
constexpr std::size_t kRecPadConfig = 4912;
constexpr std::size_t kRecTail = 4924;

// The trophy table runs from 60 to 2100 at six bytes an entry, which makes room for 340 saves.
static_assert(kRecTrophies + UserRecord::kTrophySaves * 6 == kRecNumTrophies);
static_assert(kRecManagement + UserRecord::kManagementStats * TeamRecordStats::kSize == kRecNumManagement);
static_assert(kRecTail + 4 == UserRecord::kSize);

// Stores the low byte first whatever the byte order of the machine, so the block has the same
// bytes everywhere.
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    // The lowest byte goes first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) {
    // Each byte is widened to 32 unsigned bits before its shift. Without that, a top byte of 0x80
    // or more would be shifted into the sign bit of an int.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::int32_t GetS32(const std::uint8_t* p) { return std::int32_t(Get32(p)); }

// Lowers a count to the limit and leaves smaller ones alone. The comparison is unsigned, so a
// negative count in a signed type would look huge and also end at the limit.
template <class T>
void ClampCount(T& count, std::uint32_t limit) {
    if (std::uint32_t(count) > limit) count = T(limit);
}

// The results entry of each pair, (0,1), (0,2) ... (6,7).
struct Pair {
    // In each row that PairTable builds, a is the lower index of the two.
    std::uint16_t a, b;
};
// Maps both ways between pairs of users and rows of the results table: from a row to its two
// users, and from a user to its seven rows. Saved records hold these row numbers, so changing the
// order of the loops would attach saved results to other pairs.
struct PairTable {
    Pair pairs[UserProfile::kRecordStats];
    // For each user, its seven entries in table order.
    std::uint32_t entries[UserProfile::kUserRecords][UserRecord::kResultsEntries];
    constexpr PairTable() : pairs(), entries() {
        int k = 0;
        // The next free place in each user's list of entries.
        int used[UserProfile::kUserRecords] = {};
        for (int a = 0; a < UserProfile::kUserRecords; ++a)
            for (int b = a + 1; b < UserProfile::kUserRecords; ++b) {
                pairs[k] = {std::uint16_t(a), std::uint16_t(b)};
                // The row number goes into the lists of both users. For user 2 this gives 1 for
                // (0,2), 7 for (1,2), then 13 to 17 for the pairs (2,3) to (2,7).
                entries[a][used[a]++] = std::uint32_t(k);
                entries[b][used[b]++] = std::uint32_t(k);
                ++k;
            }
    }
};
// Built at compile time, so it is ready before a profile constructed during static initialisation
// could need it.
constexpr PairTable kPairs;

// The built-in high-score names.
const char* const kHighScoreNames[UserProfile::kHighScores] = {"ACE", "MAX", "KIT", "ROY", "DAN",
                                                               "SAM", "LEO", "JOE", "TOM", "BOB"};

// Read by the UserRecord constructor, so a new management entry is the same as one loaded from
// zeroed bytes.
const std::uint8_t kZeroManagementEntry[TeamRecordStats::kSize] = {};

}  // namespace

// ---------------------------------------------------------------- UserRecord

UserRecord::UserRecord()
    : m_Name(), m_InUse(0), m_ResultsEntries(), m_Matches(0), m_Wins(0), m_Losses(0), m_GoalsFor(0),
      m_GoalsAgainst(0), m_TrophySaves(), m_NumTrophySaves(0), m_NumManagementStats(0), m_SeasonValue(0),
      m_PadConfig(0), m_PadOption(0), m_PadVibration(0), m_Tail() {
    for (TeamRecordStats& entry : m_ManagementStats) entry.Read(kZeroManagementEntry);
}

// Copies at most kNameLength characters and fills the rest with zeros, so the name is terminated
// and no part of a longer old name remains. A null name gives an empty one.
void UserRecord::SetName(const std::uint16_t* name) {
    int i = 0;
    for (; name && i < kNameLength && name[i]; ++i) m_Name[i] = name[i];
    for (; i <= kNameLength; ++i) m_Name[i] = 0;
}

// Returns the first save that matches, in the order they were added, or null. A difficulty of -1
// matches a save of any difficulty. Only the first m_NumTrophySaves entries are searched, so stale
// data behind the count is not found.
TrophySave* UserRecord::GetTrophySave(int competition, Difficulty difficulty) {
    for (std::uint32_t i = 0; i < m_NumTrophySaves; ++i) {
        TrophySave& save = m_TrophySaves[i];
        if (save.m_CompetitionId != competition) continue;
        if (difficulty != -1 && save.m_Difficulty != difficulty) continue;
        return &save;
    }
    return nullptr;
}

// Counts the win in the save for this competition and difficulty, adding a save on the first win,
// then pays the tokens. Returns 0 without recording or paying when the store does not know the
// competition, and 1 otherwise, even if the table was full.
int UserRecord::AwardTrophy(int competition, Difficulty difficulty, short teamId) {
    const TrophyInfo* trophy = TrophyStore::Instance().FindTrophy(competition);
    if (!trophy) return 0;
    if (TrophySave* save = GetTrophySave(competition, difficulty)) {
        // The counter is 16 bits wide and stops at 65535 rather than wrapping to 0.
        if (save->m_TimesWon < 0xffff) ++save->m_TimesWon;
    } else if (m_NumTrophySaves < std::uint32_t(kTrophySaves)) {
        TrophySave& added = m_TrophySaves[m_NumTrophySaves++];
        added.m_CompetitionId = std::int16_t(competition);
        added.m_Difficulty = std::uint8_t(difficulty);
        added.m_Spare = 0;
        added.m_TimesWon = 1;
    } else {
        // Every save is taken: the win is not kept, its tokens still are.
        kvoPrintf("UserRecord::AwardTrophy: no room for competition %d\n", competition);
    }
    // The rating and the custom bonus are applied before the multiplication, so the difficulty
    // scales the net amount, and a fraction is rounded up. An award of 200 with a rating of 75, no
    // custom bonus and a difficulty bonus of 1.5 gives 125 * 1.5 = 187.5, paid as 188.
    float tokens = float(trophy->GetTokenAward());
    // A teamId of -1 stands for no team, so no rating is looked up for it.
    if (trophy->GetSubtractsTeamRating() && teamId != -1) tokens -= float(gStatsDatabase.GetTeamRating(teamId));
    if (trophy->GetHasCustomCompetitionBonus()) tokens += float(gpSeason->m_CustomCompetitionBonus);
    tokens *= gRewardHandler.GetDifficultyBonus(difficulty);
    gRewardHandler.AddTokens(int(std::ceil(tokens)));
    return 1;
}

// Hands out the entry that the next management stat should go into. While there is room this is a
// new one and the count grows; after that it is the lowest-ranked entry, which the caller
// replaces. The entry is not cleared, so the caller has to fill it completely.
TeamRecordStats* UserRecord::AddTotalManagementStat() {
    if (m_NumManagementStats < std::uint32_t(kManagementStatsUsed)) return &m_ManagementStats[m_NumManagementStats++];
    TeamRecordStats* lowest = &m_ManagementStats[0];
    for (std::uint32_t i = 1; i < m_NumManagementStats; ++i)
        if (CompareManagementStats(m_ManagementStats[i], *lowest) < 0) lowest = &m_ManagementStats[i];
    // The comparison is strict, so among equal entries the one with the lowest index is given up.
    return lowest;
}

// Writes exactly the layout that Read expects, so a change to one needs the same change in the
// other. The tables are written whole, including entries behind their counts.
void UserRecord::Write(std::uint8_t* out) const {
    for (int i = 0; i <= kNameLength; ++i) Put16(out + 2 * i, m_Name[i]);
    Put32(out + kRecInUse, std::uint32_t(m_InUse));
    for (int i = 0; i < kResultsEntries; ++i) Put32(out + kRecResults + 4 * i, m_ResultsEntries[i]);
    Put32(out + kRecMatches, std::uint32_t(m_Matches));
    Put32(out + kRecMatches + 4, std::uint32_t(m_Wins));
    Put32(out + kRecMatches + 8, std::uint32_t(m_Losses));
    Put32(out + kRecMatches + 12, std::uint32_t(m_GoalsFor));
    Put32(out + kRecMatches + 16, std::uint32_t(m_GoalsAgainst));
    for (int i = 0; i < kTrophySaves; ++i) {
        std::uint8_t* p = out + kRecTrophies + 6 * i;
        Put16(p, std::uint16_t(m_TrophySaves[i].m_CompetitionId));
        p[2] = m_TrophySaves[i].m_Difficulty;
        p[3] = m_TrophySaves[i].m_Spare;
        Put16(p + 4, m_TrophySaves[i].m_TimesWon);
    }
    Put32(out + kRecNumTrophies, m_NumTrophySaves);
    for (int i = 0; i < kManagementStats; ++i) m_ManagementStats[i].Write(out + kRecManagement + TeamRecordStats::kSize * i);
    Put32(out + kRecNumManagement, m_NumManagementStats);
    Put32(out + kRecSeasonValue, std::uint32_t(m_SeasonValue));
    Put32(out + kRecPadConfig, std::uint32_t(m_PadConfig));
    Put32(out + kRecPadConfig + 4, std::uint32_t(m_PadOption));
    Put32(out + kRecPadConfig + 8, std::uint32_t(m_PadVibration));
    std::memcpy(out + kRecTail, m_Tail, sizeof m_Tail);
}

// Takes the fields as they are, without checking them. Counts and row indexes can be out of range
// until Validate has run on the record.
void UserRecord::Read(const std::uint8_t* in) {
    for (int i = 0; i <= kNameLength; ++i) m_Name[i] = Get16(in + 2 * i);
    m_InUse = GetS32(in + kRecInUse);
    for (int i = 0; i < kResultsEntries; ++i) m_ResultsEntries[i] = Get32(in + kRecResults + 4 * i);
    m_Matches = GetS32(in + kRecMatches);
    m_Wins = GetS32(in + kRecMatches + 4);
    m_Losses = GetS32(in + kRecMatches + 8);
    m_GoalsFor = GetS32(in + kRecMatches + 12);
    m_GoalsAgainst = GetS32(in + kRecMatches + 16);
    for (int i = 0; i < kTrophySaves; ++i) {
        const std::uint8_t* p = in + kRecTrophies + 6 * i;
        m_TrophySaves[i].m_CompetitionId = std::int16_t(Get16(p));
        m_TrophySaves[i].m_Difficulty = p[2];
        m_TrophySaves[i].m_Spare = p[3];
        m_TrophySaves[i].m_TimesWon = Get16(p + 4);
    }
    m_NumTrophySaves = Get32(in + kRecNumTrophies);
    for (int i = 0; i < kManagementStats; ++i) m_ManagementStats[i].Read(in + kRecManagement + TeamRecordStats::kSize * i);
    m_NumManagementStats = Get32(in + kRecNumManagement);
    m_SeasonValue = GetS32(in + kRecSeasonValue);
    m_PadConfig = GetS32(in + kRecPadConfig);
    m_PadOption = GetS32(in + kRecPadConfig + 4);
    m_PadVibration = GetS32(in + kRecPadConfig + 8);
    std::memcpy(m_Tail, in + kRecTail, sizeof m_Tail);
}

// Makes a record that was just read usable for lookups. recordIndex has to be the record's own
// place in the profile, because the results entries are rebuilt from it and the loaded ones are
// dropped.
void UserRecord::Validate(int recordIndex) {
    m_Name[kNameLength] = 0;
    // The entries of a user follow from its index alone.
    for (int i = 0; i < kResultsEntries; ++i) m_ResultsEntries[i] = kPairs.entries[recordIndex][i];
    ClampCount(m_NumTrophySaves, kTrophySaves);
    ClampCount(m_NumManagementStats, kManagementStats);
}

// ---------------------------------------------------- UserRecordStatIterator

UserRecordStatIterator::UserRecordStatIterator(UserProfile& profile)
    : m_OneUser(false), m_User(0), m_Profile(profile) {}

// Walks only the rows in which this user takes part, through the user's own results entries,
// instead of the whole table.
UserRecordStatIterator::UserRecordStatIterator(UserProfile& profile, unsigned short user)
    : m_OneUser(true), m_User(user), m_Profile(profile) {}

// Returns the next row whose two users are both in use, or null when there are no more. The
// position moves on before the checks, so a skipped row is not tried again and calls after the end
// keep returning null.
UserRecordStat* UserRecordStatIterator::GetNextRecordStat() {
    // The user number indexes m_UserRecords below, so one outside the table ends the walk at once.
    if (m_OneUser && m_User >= UserProfile::kUserRecords) return nullptr;
    const int end = m_OneUser ? UserRecord::kResultsEntries : UserProfile::kRecordStats;
    while (m_Position < end) {
        std::uint32_t index = m_OneUser ? m_Profile.m_UserRecords[m_User].m_ResultsEntries[m_Position] : std::uint32_t(m_Position);
        ++m_Position;
        if (index >= std::uint32_t(UserProfile::kRecordStats)) continue;
        UserRecordStat& stat = m_Profile.m_RecordStats[index];
        if (stat.m_FirstUser >= UserProfile::kUserRecords || stat.m_SecondUser >= UserProfile::kUserRecords) continue;
        if (m_Profile.m_UserRecords[stat.m_FirstUser].IsInUse() && m_Profile.m_UserRecords[stat.m_SecondUser].IsInUse())
            return &stat;
    }
    return nullptr;
}

// --------------------------------------------------------------- UserProfile

UserProfile::UserProfile() : m_Options(), m_TailOptions() {
    // SetDefaults does not touch the accounts, and it resets the favourites only through their
    // counts. They are cleared here first so that a new profile has no undefined bytes to save.
    m_NumUserRecords = 0;
    std::memset(m_RecordStats, 0, sizeof m_RecordStats);
    std::memset(m_HighScores, 0, sizeof m_HighScores);
    m_NumHighScores = 0;
    m_TokenBalance = 0;
    std::memset(m_PurchasedRewards, 0, sizeof m_PurchasedRewards);
    m_NumPurchasedRewards = 0;
    std::memset(m_OfflineFavourites, 0, sizeof m_OfflineFavourites);
    std::memset(m_OnlineFavourites, 0, sizeof m_OnlineFavourites);
    m_NumOfflineFavourites = m_NumOnlineFavourites = 0;
    m_ZeroWords[0] = m_ZeroWords[1] = 0;
    std::memset(m_Accounts, 0, sizeof m_Accounts);
    SetDefaults();
}

// Turns a block offset into a pointer into one of the two option areas kept in memory, the one at
// the head of the block or the one at its tail. The whole span of size bytes has to fit in one
// area; an offset that falls among the records between them gives null.
std::uint8_t* UserProfile::OptionAt(int offset, int size) {
    if (offset >= kMatchSettings && offset + size <= kOptionsEnd) return m_Options + (offset - kMatchSettings);
    if (offset >= kTailOptions && std::size_t(offset + size) <= kSaveSize) return m_TailOptions + (offset - kTailOptions);
    return nullptr;
}

const std::uint8_t* UserProfile::OptionAt(int offset, int size) const {
    return const_cast<UserProfile*>(this)->OptionAt(offset, size);
}

// Options are held in their saved byte order and decoded on each access. An offset outside the
// option areas reads as 0, and the setters ignore a write to one.
std::int32_t UserProfile::GetOptionWord(int offset) const {
    const std::uint8_t* p = OptionAt(offset, 4);
    return p ? GetS32(p) : 0;
}
void UserProfile::SetOptionWord(int offset, std::int32_t value) {
    if (std::uint8_t* p = OptionAt(offset, 4)) Put32(p, std::uint32_t(value));
}
float UserProfile::GetOptionFloat(int offset) const {
    std::uint32_t bits = std::uint32_t(GetOptionWord(offset));
    float value;
    // The bits are copied rather than converted, so the float comes back exactly as it was stored.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
void UserProfile::SetOptionFloat(int offset, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    SetOptionWord(offset, std::int32_t(bits));
}
std::uint8_t UserProfile::GetOptionByte(int offset) const {
    const std::uint8_t* p = OptionAt(offset, 1);
    return p ? *p : 0;
}
void UserProfile::SetOptionByte(int offset, std::uint8_t value) {
    if (std::uint8_t* p = OptionAt(offset, 1)) *p = value;
}
std::uint16_t UserProfile::GetOptionHalf(int offset) const {
    const std::uint8_t* p = OptionAt(offset, 2);
    return p ? Get16(p) : 0;
}
void UserProfile::SetOptionHalf(int offset, std::uint16_t value) {
    if (std::uint8_t* p = OptionAt(offset, 2)) Put16(p, value);
}

void UserProfile::SetDisplayPosition(int x, int y) {
    SetOptionWord(kDisplayPositionX, x);
    SetOptionWord(kDisplayPositionY, y);
}

// Puts options, users, results and high scores back to their starting values, and empties rewards
// and favourites. The accounts are left as they are, so a reset keeps them.
void UserProfile::SetDefaults() {
    // The match settings' defaults, with the last word cleared.
    MatchSettings settings;
    settings.Reset();
    settings.m_Word11 = 0;
    std::int32_t words[MatchSettings::kWords];
    settings.ToWords(words);
    // Goes through the option setter so that the words are stored in block byte order, ready for
    // WriteSaveBlock to copy.
    for (int i = 0; i < MatchSettings::kWords; ++i) SetOptionWord(kMatchSettings + 4 * i, words[i]);

    SetOptionByte(56, 5);
    SetOptionWord(60, 0);
    SetOptionByte(64, 3);
    SetOptionByte(65, 15);
    SetOptionByte(66, 5);
    SetOptionByte(68, 0);
    SetOptionWord(kMatchCamera, 11);
    SetOptionWord(kMatchCameraOption, 0);
    SetOptionWord(96, 1);
    for (int i = 0; i < 3; ++i) SetOptionWord(kDisplayElements + 4 * i, 1);
    SetOptionWord(kMatchControlOption, 1);
    SetOptionWord(kInfoPanels, 1);
    SetOptionWord(kWideScreen, 0);
    SetOptionWord(kOptionsScreenWord, 0);
    SetOptionWord(kNetworkOption, 1);
    SetOptionFloat(kCommentaryVolume, 1.0f);  // a new profile hears the commentator
    SetOptionFloat(kFirstFaderVolume, 1.0f);
    SetOptionFloat(kMenuMusicVolume, 1.0f);
    SetOptionWord(kSoundOutputMode, 2);
    SetOptionWord(kOnlineOptions, 1);
    SetOptionWord(kOnlineOptions + 4, 1);
    SetOptionWord(kOnlineAlerts, 1);
    SetOptionWord(kOnlineOption2, 0);
    m_ZeroWords[0] = m_ZeroWords[1] = 0;
    const std::int32_t tail[8] = {2, 0, 1, 2, 1, 1, 4, 2};
    for (int i = 0; i < 8; ++i) SetOptionWord(kTailOptions + 4 + 4 * i, tail[i]);
    m_TokenBalance = 0;
    m_NumOfflineFavourites = 0;
    m_NumOnlineFavourites = 0;

    SetDefaultTeams();

    for (int r = 0; r < kUserRecords; ++r) {
        UserRecord& record = m_UserRecords[r];
        // All users start in use, so the count taken near the end of this method comes to 8.
        record.m_InUse = 1;
        GetDefaultUserName(r, record.m_Name);
        // The totals go with the pairs' counts cleared below.
        record.m_Matches = record.m_Wins = record.m_Losses = record.m_GoalsFor = record.m_GoalsAgainst = 0;
        // Only the count is reset. The old entries stay behind it and are out of reach of
        // GetTrophySave.
        record.m_NumTrophySaves = 0;
        record.m_NumManagementStats = 0;
        record.m_SeasonValue = 0xffff;
        record.m_PadConfig = record.m_PadOption = record.m_PadVibration = 0;
    }

    // Ten built-in high scores, 1000 down to 100.
    for (int j = 0; j < kHighScores; ++j) {
        HighScoreEntry& entry = m_HighScores[j];
        std::memset(entry.m_Name, 0, sizeof entry.m_Name);
        // The copy stops one byte short of the field, and the clearing above has already put a
        // zero there, so the text is terminated.
        std::strncpy(entry.m_Name, kHighScoreNames[j], sizeof entry.m_Name - 1);
        // The argument shrinks down the table, by integer division: (11 - 0) / 2 = 5 for the first
        // entry and (11 - 9) / 2 = 1 for the last. The second byte is drawn with the first as its
        // argument, so the order of these two lines matters.
        entry.m_ScoreByte0 = std::uint8_t(MathUtil::IntFastRand(std::uint32_t(11 - j) / 2));
        entry.m_ScoreByte1 = std::uint8_t(MathUtil::IntFastRand(entry.m_ScoreByte0));
        entry.m_Score = 1000 - 100 * j;
    }
    m_NumHighScores = kHighScores;

    // Every pair of users, counts cleared.
    for (int k = 0; k < kRecordStats; ++k) {
        UserRecordStat& stat = m_RecordStats[k];
        std::memset(&stat, 0, sizeof stat);
        stat.m_FirstUser = kPairs.pairs[k].a;
        stat.m_SecondUser = kPairs.pairs[k].b;
    }
    // Gives each user the rows of its own pairs, from the same table that named the rows above.
    // User 0 gets rows 0 to 6.
    for (int r = 0; r < kUserRecords; ++r)
        for (int i = 0; i < UserRecord::kResultsEntries; ++i) m_UserRecords[r].m_ResultsEntries[i] = kPairs.entries[r][i];

    m_NumUserRecords = 0;
    for (const UserRecord& record : m_UserRecords)
        if (record.IsInUse()) ++m_NumUserRecords;

    ClearPurchasedRewards();
}

// Chooses the two starting teams by game version, and by language only when the version has no
// case of its own. Version 5 with language 3, for example, gives 735 and 721.
void UserProfile::SetDefaultTeams() {
    short first, second;
    switch (X5GameSettings::m_GameVersion) {
    case 1: first = 819, second = 797; break;
    case 2: first = 729, second = 783; break;
    case 3: first = 797, second = 822; break;
    case 4: first = 721, second = 756; break;
    case 8: first = 711, second = 825; break;
    case 9: first = 743, second = 770; break;
    case 10: first = 819, second = 743; break;
    case 11: first = 719, second = 755; break;
    default:
        switch (X5GameSettings::GetLanguage()) {
        case 1: first = 819, second = 797; break;
        case 2: first = 402, second = 538; break;
        case 3: first = 735, second = 721; break;
        case 4: first = 819, second = 772; break;
        case 101: first = 822, second = 730; break;
        case 102: first = 721, second = 735; break;
        default: first = 819, second = 718; break;
        }
    }
    SetOptionHalf(kDefaultTeam1, std::uint16_t(first));
    SetOptionHalf(kDefaultTeam2, std::uint16_t(second));
}

// Builds a short name from a prefix for the language and the user's number counted from 1: record
// 0 in language 2 becomes SP1, and record 7 in a language without a case becomes PL8. The number
// is a single character, which is enough for eight users.
void UserProfile::GetDefaultUserName(int record, std::uint16_t (&name)[UserRecord::kNameLength + 1]) {
    const char* prefix;
    switch (X5GameSettings::GetLanguage()) {
    case 1:
    case 3:
    case 102: prefix = "J"; break;
    case 2: prefix = "SP"; break;
    case 4: prefix = "G"; break;
    case 101:
    case 107: prefix = "S"; break;
    default: prefix = "PL"; break;
    }
    int n = 0;
    for (; prefix[n]; ++n) name[n] = std::uint16_t(prefix[n]);
    name[n++] = std::uint16_t('1' + record);
    while (n <= UserRecord::kNameLength) name[n++] = 0;
}

// Resets one user to a fresh, usable record rather than removing it, and detaches its pads. An
// index outside the table is ignored.
void UserProfile::ClearUserRecord(unsigned short record) {
    if (record >= kUserRecords) return;
    UserRecord& user = m_UserRecords[record];
    for (int i = 0; i < UserRecord::kResultsEntries; ++i) {
        std::uint32_t index = user.m_ResultsEntries[i];
        if (index >= std::uint32_t(kRecordStats)) continue;
        UserRecordStat& stat = m_RecordStats[index];
        // The row is shared, so both sides are cleared and each opponent loses its results against
        // this user too. The opponents' own totals are not changed.
        stat.m_FirstWins = stat.m_FirstLosses = stat.m_FirstGoals = 0;
        stat.m_SecondWins = stat.m_SecondLosses = stat.m_SecondGoals = 0;
        stat.m_MatchesPlayed = 0;
    }
    user.m_InUse = 1;
    user.m_Matches = user.m_Wins = user.m_Losses = user.m_GoalsFor = user.m_GoalsAgainst = 0;
    user.m_NumTrophySaves = 0;
    user.m_NumManagementStats = 0;
    // The zero count already hides these entries, but Write stores the whole table, so they are
    // overwritten to keep the old trophies out of the next save.
    for (TrophySave& save : user.m_TrophySaves) save = {-1, 0, 0, 0};
    user.m_SeasonValue = 0xffff;
    GetDefaultUserName(record, user.m_Name);

    // The pads of this user are detached, pad 0 going back to the first
    // user; the reset preferences reach the record the pad now has.
    for (int pad = 0; pad < MatchData::kPads; ++pad) {
        // Pads number their users from 1, with 0 for none, so record 2 is looked for as 3.
        if (gMatchData.GetPadUser(pad) != record + 1) continue;
        gMatchData.SetPadUser(pad, pad == 0 ? 1 : 0);
        gMatchData.SetPadConfig(pad, 0);
        gMatchData.SetPadOption(pad, 0);
        gMatchData.SetPadVibration(pad, false, false, true);
    }
}

// Finds the row of two users given in either order. When there is none, as for a user paired with
// itself, it returns the end pointer and not null, so callers have to compare with
// GetUserRecordStatsEnd.
UserRecordStat* UserProfile::GetUserRecordStat(unsigned short a, unsigned short b) {
    for (UserRecordStat& stat : m_RecordStats)
        if ((stat.m_FirstUser == a && stat.m_SecondUser == b) || (stat.m_FirstUser == b && stat.m_SecondUser == a))
            return &stat;
    return GetUserRecordStatsEnd();
}

// Adds one match to the pair's row and to the totals of both users, so the two stay in step.
// Nothing is changed when the users are equal, out of range or have no common row.
void UserProfile::RecordResultBetweenUsers(unsigned short userA, unsigned short userB, int goalsA, int goalsB) {
    if (userA == userB || userA >= kUserRecords || userB >= kUserRecords) return;
    UserRecordStat* found = nullptr;
    for (std::uint32_t index : m_UserRecords[userA].m_ResultsEntries) {
        if (index >= std::uint32_t(kRecordStats)) continue;
        UserRecordStat& stat = m_RecordStats[index];
        if ((stat.m_FirstUser == userA && stat.m_SecondUser == userB) ||
            (stat.m_FirstUser == userB && stat.m_SecondUser == userA)) {
            found = &stat;
            break;
        }
    }
    if (!found) return;
    // The row keeps the lower user first, while the caller may pass the users in either order. The
    // references below pick the right side once. For users 5 and 2 with a score of 3 to 1, row 15
    // holds (2,5), so the second side gets 3 goals and the win and the first side 1 goal and the
    // loss.
    const bool aFirst = found->m_FirstUser == userA;
    std::int32_t& winsA = aFirst ? found->m_FirstWins : found->m_SecondWins;
    std::int32_t& lossesA = aFirst ? found->m_FirstLosses : found->m_SecondLosses;
    std::int32_t& goalsOfA = aFirst ? found->m_FirstGoals : found->m_SecondGoals;
    std::int32_t& winsB = aFirst ? found->m_SecondWins : found->m_FirstWins;
    std::int32_t& lossesB = aFirst ? found->m_SecondLosses : found->m_FirstLosses;
    std::int32_t& goalsOfB = aFirst ? found->m_SecondGoals : found->m_FirstGoals;
    goalsOfA += goalsA;
    goalsOfB += goalsB;
    // A draw adds to neither wins nor losses; it shows only in the goals and the number of
    // matches.
    if (goalsA > goalsB) {
        ++winsA;
        ++lossesB;
    } else if (goalsB > goalsA) {
        ++winsB;
        ++lossesA;
    }
    ++found->m_MatchesPlayed;

    UserRecord& a = m_UserRecords[userA];
    UserRecord& b = m_UserRecords[userB];
    ++a.m_Matches;
    ++b.m_Matches;
    a.m_GoalsFor += goalsA;
    a.m_GoalsAgainst += goalsB;
    b.m_GoalsFor += goalsB;
    b.m_GoalsAgainst += goalsA;
    if (goalsA > goalsB) {
        ++a.m_Wins;
        ++b.m_Losses;
    } else if (goalsB > goalsA) {
        ++b.m_Wins;
        ++a.m_Losses;
    }
}

// Inserts an entry into the table, which is kept from highest to lowest, and returns its place, or
// kHighScoreRefused when a full table has only higher scores. A new entry goes above those with an
// equal score. In the built-in table a score of 700 takes place 3, the old 700 moves to place 4
// and the 100 drops out.
int UserProfile::InsertHighScore(const HighScoreEntry& entry) {
    int n = m_NumHighScores;
    if (n >= kHighScores && entry.m_Score < m_HighScores[kHighScores - 1].m_Score) return kHighScoreRefused;
    int i = n - 1;
    // Moves entries down from the bottom, so each is copied before it is overwritten. In a full
    // table the last has nowhere to go and is lost.
    for (; i >= 0 && m_HighScores[i].m_Score <= entry.m_Score; --i)
        if (i + 1 < kHighScores) m_HighScores[i + 1] = m_HighScores[i];
    const int place = i + 1;
    m_HighScores[place] = entry;
    // The caller's name may fill its field without a terminator, so the last byte is forced to
    // zero.
    m_HighScores[place].m_Name[sizeof entry.m_Name - 1] = 0;
    if (n < kHighScores) m_NumHighScores = std::int8_t(n + 1);
    return place;
}

// With the count at 0, IsHighScore accepts any score until the table is full again.
void UserProfile::ClearHighScores() {
    std::memset(m_HighScores, 0, sizeof m_HighScores);
    m_NumHighScores = 0;
}

// Tells beforehand whether InsertHighScore would take this score: any score while there is room,
// otherwise one that at least equals an entry. A tie with the last entry is enough.
bool UserProfile::IsHighScore(std::int32_t score) const {
    if (m_NumHighScores < kHighScores) return true;
    for (int i = 0; i < m_NumHighScores; ++i)
        if (score >= m_HighScores[i].m_Score) return true;
    return false;
}

// Positions count from the most recently added team. A position outside the list gives 0.
short UserProfile::GetOfflineExhibitionFavourite(int position) const {
    return position >= 0 && std::uint32_t(position) < m_NumOfflineFavourites ? m_OfflineFavourites[position] : 0;
}

short UserProfile::GetOnlineExhibitionFavourite(int position) const {
    return position >= 0 && std::uint32_t(position) < m_NumOnlineFavourites ? m_OnlineFavourites[position] : 0;
}

void UserProfile::AddOfflineExhibitionFavourite(short team) { AddFavourite(m_OfflineFavourites, m_NumOfflineFavourites, team); }

void UserProfile::AddOnlineExhibitionFavourite(short team) { AddFavourite(m_OnlineFavourites, m_NumOnlineFavourites, team); }

// Puts a team at the front and keeps the others in order, so the list runs from newest to oldest
// without repeats. Adding 9 to 7, 4, 9 gives 9, 7, 4, while adding 5 to it gives 5, 7, 4, 9.
void UserProfile::AddFavourite(std::int16_t (&list)[kFavourites], std::uint32_t& count, short team) {
    // The count bounds the searches and moves below, so it is brought inside the array first.
    ClampCount(count, kFavourites);
    if (count == 0) {
        list[0] = team;
        count = 1;
        return;
    }
    if (list[0] == team) return;
    // The team's earlier place, or the end of the list (the last entry
    // falls off a full list).
    std::uint32_t from = count;
    for (std::uint32_t i = 1; i < count; ++i)
        if (list[i] == team) {
            from = i;
            break;
        }
    // The list grows only for a team that was not in it; otherwise the team's old place is filled
    // by the move.
    if (from == count && count < std::uint32_t(kFavourites)) ++count;
    if (from >= std::uint32_t(kFavourites)) from = kFavourites - 1;
    // Runs from the back to the front so that no entry is overwritten before it has been copied.
    for (std::uint32_t i = from; i > 0; --i) list[i] = list[i - 1];
    list[0] = team;
}

// Fills a slot with a name and a password. The password is a block of kPasswordSize bytes, not a
// text, so the caller has to supply that many; null stores zeros.
void UserProfile::AddBxtAccountEntry(unsigned char slot, const char* name, const unsigned char* password) {
    if (slot >= kAccounts) return;
    AddBxtAccountUsername(slot, name);
    BxtAccount& account = m_Accounts[slot];
    if (password)
        std::memcpy(account.m_Password, password, BxtAccount::kPasswordSize);
    else
        std::memset(account.m_Password, 0, BxtAccount::kPasswordSize);
    // The state is set last because AddBxtAccountUsername leaves it at 1, for a name alone. 2
    // marks a slot that has both, and 0 an empty one.
    account.m_State = 2;
}

void UserProfile::AddBxtAccountUsername(unsigned char slot, const char* name) {
    if (slot >= kAccounts) return;
    BxtAccount& account = m_Accounts[slot];
    // Clearing the whole field first ends the text even when the name is cut to fit, and removes
    // the rest of a longer old name.
    std::memset(account.m_Name, 0, sizeof account.m_Name);
    if (name) std::strncpy(account.m_Name, name, sizeof account.m_Name - 1);
    account.m_State = 1;
}

void UserProfile::DeleteBxtAccountEntry(unsigned char slot) {
    // Slots keep their numbers, so the accounts after this one do not move up.
    if (slot < kAccounts) m_Accounts[slot].m_State = 0;
}

void UserProfile::DeleteBxtAccountPassword(unsigned char slot) {
    if (slot < kAccounts) m_Accounts[slot].m_State = 1;
}

// Marks the used places with -1 and empties the list. The count is limited first because it bounds
// the loop that writes to the array.
void UserProfile::ClearPurchasedRewards() {
    ClampCount(m_NumPurchasedRewards, kPurchasedRewards);
    for (std::uint32_t i = 0; i < m_NumPurchasedRewards; ++i) m_PurchasedRewards[i] = -1;
    m_NumPurchasedRewards = 0;
}

// Appends the id and returns false when the list is full. It does not look for the id first, so
// adding one twice takes two places.
bool UserProfile::AddPurchasedReward(std::int32_t id) {
    if (m_NumPurchasedRewards >= std::uint32_t(kPurchasedRewards)) return false;
    m_PurchasedRewards[m_NumPurchasedRewards++] = id;
    return true;
}

// The block needs room for kSaveSize bytes. The reward handler goes first so that what it puts in
// the profile is included in this save.
void UserProfile::PrepareForSave(std::uint8_t* block) {
    gRewardHandler.SaveToProfile();
    WriteSaveBlock(block);
}

void UserProfile::WriteSaveBlock(std::uint8_t* block) const {
    // Zeroing everything first gives the gaps between fields fixed contents, so equal profiles
    // produce equal blocks and equal sums.
    std::memset(block, 0, kSaveSize);
    // The options are already in block byte order, so they are copied without conversion.
    std::memcpy(block + kMatchSettings, m_Options, sizeof m_Options);
    for (int r = 0; r < kUserRecords; ++r) m_UserRecords[r].Write(block + kUserRecordsAt + std::size_t(r) * UserRecord::kSize);
    Put32(block + kNumUserRecordsAt, m_NumUserRecords);
    for (int k = 0; k < kRecordStats; ++k) {
        const UserRecordStat& s = m_RecordStats[k];
        std::uint8_t* p = block + kRecordStatsAt + std::size_t(k) * kRecordStatSize;
        Put16(p, s.m_FirstUser);
        Put16(p + 2, s.m_FirstSpare);
        Put32(p + 4, std::uint32_t(s.m_FirstWins));
        Put32(p + 8, std::uint32_t(s.m_FirstLosses));
        Put32(p + 12, std::uint32_t(s.m_FirstGoals));
        Put16(p + 16, s.m_SecondUser);
        Put16(p + 18, s.m_SecondSpare);
        Put32(p + 20, std::uint32_t(s.m_SecondWins));
        Put32(p + 24, std::uint32_t(s.m_SecondLosses));
        Put32(p + 28, std::uint32_t(s.m_SecondGoals));
        Put32(p + 32, std::uint32_t(s.m_MatchesPlayed));
    }
    for (int j = 0; j < kHighScores; ++j) {
        const HighScoreEntry& e = m_HighScores[j];
        std::uint8_t* p = block + kHighScoresAt + std::size_t(j) * kHighScoreSize;
        std::memcpy(p, e.m_Name, sizeof e.m_Name);
        p[20] = e.m_ScoreByte0;
        p[21] = e.m_ScoreByte1;
        p[22] = e.m_Byte2;
        p[23] = e.m_Byte3;
        Put32(p + 24, std::uint32_t(e.m_Score));
    }
    block[kNumHighScoresAt] = std::uint8_t(m_NumHighScores);
    Put32(block + kTokenBalanceAt, std::uint32_t(m_TokenBalance));
    // All places are written, not only those within the count, so the saved size does not depend
    // on how many are used.
    for (int i = 0; i < kPurchasedRewards; ++i) Put32(block + kPurchasedAt + 4 * i, std::uint32_t(m_PurchasedRewards[i]));
    Put32(block + kNumPurchasedAt, m_NumPurchasedRewards);
    for (int i = 0; i < kFavourites; ++i) {
        Put16(block + kOfflineFavouritesAt + 2 * i, std::uint16_t(m_OfflineFavourites[i]));
        Put16(block + kOnlineFavouritesAt + 2 * i, std::uint16_t(m_OnlineFavourites[i]));
    }
    Put32(block + kNumOfflineFavouritesAt, m_NumOfflineFavourites);
    Put32(block + kNumOnlineFavouritesAt, m_NumOnlineFavourites);
    Put32(block + kZeroWordsAt, m_ZeroWords[0]);
    Put32(block + kZeroWordsAt + 4, m_ZeroWords[1]);
    for (int s = 0; s < kAccounts; ++s) {
        const BxtAccount& a = m_Accounts[s];
        std::uint8_t* p = block + kAccountsAt + std::size_t(s) * kAccountSize;
        std::memcpy(p, a.m_Name, sizeof a.m_Name);
        std::memcpy(p + sizeof a.m_Name, a.m_Password, sizeof a.m_Password);
        Put32(p + 96, std::uint32_t(a.m_State));
    }
    std::memcpy(block + kTailOptions, m_TailOptions, sizeof m_TailOptions);
    // This has to come after all other writes, since the sum that ReadSaveBlock checks is taken
    // over the finished contents.
    SaveHeader::Finalise(block, kSaveSize);
}

// Replaces the profile with the contents of a block and returns true, or returns false and leaves
// the profile unchanged. All checks come before the first copy, so a refused block cannot leave it
// half loaded.
bool UserProfile::ReadSaveBlock(const std::uint8_t* block, std::size_t size) {
    if (!block || size != kSaveSize) {
        kvoPrintf("UserProfile: a save of %u bytes refused\n", unsigned(size));
        return false;
    }
    // The block has to begin with the four-byte tag, and the word at byte 4 has to equal the sum
    // worked out again from the contents.
    if (std::memcmp(block, "P30N", 4) != 0 || Get32(block + 4) != SaveHeader::Sum(block, kSaveSize)) {
        kvoPrintf("UserProfile: a damaged save refused\n");
        return false;
    }
    std::memcpy(m_Options, block + kMatchSettings, sizeof m_Options);
    for (int r = 0; r < kUserRecords; ++r) m_UserRecords[r].Read(block + kUserRecordsAt + std::size_t(r) * UserRecord::kSize);
    m_NumUserRecords = Get32(block + kNumUserRecordsAt);
    for (int k = 0; k < kRecordStats; ++k) {
        UserRecordStat& s = m_RecordStats[k];
        const std::uint8_t* p = block + kRecordStatsAt + std::size_t(k) * kRecordStatSize;
        s.m_FirstUser = Get16(p);
        s.m_FirstSpare = Get16(p + 2);
        s.m_FirstWins = GetS32(p + 4);
        s.m_FirstLosses = GetS32(p + 8);
        s.m_FirstGoals = GetS32(p + 12);
        s.m_SecondUser = Get16(p + 16);
        s.m_SecondSpare = Get16(p + 18);
        s.m_SecondWins = GetS32(p + 20);
        s.m_SecondLosses = GetS32(p + 24);
        s.m_SecondGoals = GetS32(p + 28);
        s.m_MatchesPlayed = GetS32(p + 32);
    }
    for (int j = 0; j < kHighScores; ++j) {
        HighScoreEntry& e = m_HighScores[j];
        const std::uint8_t* p = block + kHighScoresAt + std::size_t(j) * kHighScoreSize;
        std::memcpy(e.m_Name, p, sizeof e.m_Name);
        e.m_ScoreByte0 = p[20];
        e.m_ScoreByte1 = p[21];
        e.m_Byte2 = p[22];
        e.m_Byte3 = p[23];
        e.m_Score = GetS32(p + 24);
    }
    // The count is a signed byte, so a stored 200 arrives as -56. Validate turns negative counts
    // into 0.
    m_NumHighScores = std::int8_t(block[kNumHighScoresAt]);
    m_TokenBalance = GetS32(block + kTokenBalanceAt);
    for (int i = 0; i < kPurchasedRewards; ++i) m_PurchasedRewards[i] = GetS32(block + kPurchasedAt + 4 * i);
    m_NumPurchasedRewards = Get32(block + kNumPurchasedAt);
    for (int i = 0; i < kFavourites; ++i) {
        m_OfflineFavourites[i] = std::int16_t(Get16(block + kOfflineFavouritesAt + 2 * i));
        m_OnlineFavourites[i] = std::int16_t(Get16(block + kOnlineFavouritesAt + 2 * i));
    }
    m_NumOfflineFavourites = Get32(block + kNumOfflineFavouritesAt);
    m_NumOnlineFavourites = Get32(block + kNumOnlineFavouritesAt);
    m_ZeroWords[0] = Get32(block + kZeroWordsAt);
    m_ZeroWords[1] = Get32(block + kZeroWordsAt + 4);
    for (int s = 0; s < kAccounts; ++s) {
        BxtAccount& a = m_Accounts[s];
        const std::uint8_t* p = block + kAccountsAt + std::size_t(s) * kAccountSize;
        std::memcpy(a.m_Name, p, sizeof a.m_Name);
        std::memcpy(a.m_Password, p + sizeof a.m_Name, sizeof a.m_Password);
        a.m_State = GetS32(p + 96);
    }
    std::memcpy(m_TailOptions, block + kTailOptions, sizeof m_TailOptions);
    // Has to run before anything uses the new data, because the copying above takes counts and
    // indexes unchecked.
    Validate();
    return true;
}

void UserProfile::Validate() {
    // Counts, indexes and texts of a loaded block drive lookups: each is
    // brought inside its table.
    ClampCount(m_NumUserRecords, kUserRecords);
    for (int r = 0; r < kUserRecords; ++r) m_UserRecords[r].Validate(r);
    for (int k = 0; k < kRecordStats; ++k) {
        // The users of a row follow from its position, so the loaded numbers are replaced. This
        // keeps the rows in agreement with the results entries that each record has just had
        // rebuilt.
        m_RecordStats[k].m_FirstUser = kPairs.pairs[k].a;
        m_RecordStats[k].m_SecondUser = kPairs.pairs[k].b;
    }
    if (m_NumHighScores < 0) m_NumHighScores = 0;
    if (m_NumHighScores > kHighScores) m_NumHighScores = kHighScores;
    for (HighScoreEntry& e : m_HighScores) e.m_Name[sizeof e.m_Name - 1] = 0;
    ClampCount(m_NumPurchasedRewards, kPurchasedRewards);
    ClampCount(m_NumOfflineFavourites, kFavourites);
    ClampCount(m_NumOnlineFavourites, kFavourites);
    for (BxtAccount& a : m_Accounts) {
        a.m_Name[BxtAccount::kNameSize - 1] = 0;
        // An unknown state makes the slot empty instead of guessing which of its fields are
        // filled.
        if (a.m_State < 0 || a.m_State > 2) a.m_State = 0;
    }
}
