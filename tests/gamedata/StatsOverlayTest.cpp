// The customisation overlay over the tiny world, with a market running so
// that queries read the overlay in front of the tables.
#include "WorldFixture.h"

#include "gamedata/records/Date.h"
#include "foundation/OutGame.h"
#include "foundation/UnicodeString.h"

#include <cstring>
#include <vector>

using namespace worldtest;

namespace {

constexpr std::uint32_t kBuffer = StatsDatabase::kCustomisationBufferSize;
constexpr std::uint32_t kArea = kBuffer - StatsDatabase::kTeamFlagBytes;

std::vector<unsigned short> U16(const char16_t* s) {
    std::vector<unsigned short> v;
    for (; *s; ++s) v.push_back(*s);
    v.push_back(0);
    return v;
}

// A saved block built byte by byte: the team flags, records, 0xFF fill.
class Block {
public:
    Block() : m_Bytes(kBuffer, 0xff) { std::memset(m_Bytes.data(), 0, StatsDatabase::kTeamFlagBytes); }
    void Record(unsigned type, unsigned key, unsigned third, const void* payload, std::size_t size) {
        Word(type);
        Word(key);
        Word(third);
        const auto* p = static_cast<const std::uint8_t*>(payload);
        for (std::size_t i = 0; i < size; ++i) Byte(p[i]);
        if (size & 1) Byte(0);
    }
    void Name(unsigned type, unsigned key, const char16_t* text, int widthBytes) {
        std::vector<std::uint8_t> p(std::size_t(widthBytes), 0);
        for (int i = 0; text[i]; ++i) {
            p[std::size_t(2 * i)] = std::uint8_t(text[i]);
            p[std::size_t(2 * i + 1)] = std::uint8_t(text[i] >> 8);
        }
        Record(type, key, 0xffff, p.data(), p.size());
    }
    void Word(unsigned v) {
        Byte(v & 0xff);
        Byte(v >> 8);
    }
    void Byte(unsigned v) { m_Bytes[m_At++] = std::uint8_t(v); }
    std::size_t At() const { return m_At; }
    void Seek(std::size_t at) { m_At = at; }
    std::vector<std::uint8_t>& Bytes() { return m_Bytes; }

    // Copies the block in and parses it, as the load screen does.
    bool Load() {
        gStatsDatabase.PrepareForFullLoad();
        std::memcpy(gStatsDatabase.GetCustomisationBuffer(), m_Bytes.data(), kBuffer);
        return gStatsDatabase.ParseLoadedData();
    }

private:
    std::vector<std::uint8_t> m_Bytes;
    std::size_t m_At = StatsDatabase::kTeamFlagBytes;
};

// Fills the record area with records (22-byte player records of player 0
// and 10-byte seed records of player 1) so that exactly free bytes remain.
bool FillLeaving(Block& b, std::uint32_t free) {
    const PlayerStats player0 = *gStatsDatabase.GetPlayerStats(0);
    std::uint32_t fill = kArea - free;
    for (std::uint32_t seeds = 0; seeds < 11; ++seeds) {
        if (fill < seeds * 10 || (fill - seeds * 10) % 22) continue;
        for (std::uint32_t i = 0; i < (fill - seeds * 10) / 22; ++i) b.Record(2, 0, 0, player0.m_Bytes, 16);
        std::uint8_t seed[4] = {0x10, 0x90, 0, 0};
        for (std::uint32_t i = 0; i < seeds; ++i) b.Record(11, 1, 0, seed, 4);
        return true;
    }
    return false;
}

const std::uint8_t* Buffer() { return gStatsDatabase.GetCustomisationBuffer(); }
unsigned BufferWord(std::uint32_t at) { return unsigned(Buffer()[at]) | (unsigned(Buffer()[at + 1]) << 8); }

}  // namespace

// One record of each type: the parse counts the added ones, the queries
// read them, and the block stays byte for byte.
TEST_F(TinyWorldOverlay, BlockWithEveryRecordTypeParsesAndIsRead) {
    StatsDatabase& db = gStatsDatabase;
    const StatsDatabase::Sizes s = db.GetSizes();
    const short addedPlayer = s.numPlayers, addedAbility = s.numAbilities, addedLikeness = s.numLikenesses;
    const short addedFirst = s.numFirstNames, addedSurname = s.numSurnames;

    TeamStats team2 = *db.GetTeamStats(2);
    team2.SetSlot(25, addedPlayer);
    PlayerStats player = *db.GetPlayerStats(5);
    player.SetPlayerId(unsigned(addedPlayer));
    player.SetAbility(unsigned(addedAbility));
    player.SetLikeness(unsigned(addedLikeness));
    player.SetFirstName(unsigned(addedFirst));
    player.SetSurname(unsigned(addedSurname));
    AbilityStats ability = *db.GetAbilityStats(5);
    ability.Stats()[0] = 1;
    std::uint8_t likeness[7] = {1, 2, 3, 4, 5, 6, 7};
    SingleKitData kit = *db.GetKit(0);
    kit.m_Layers[0][0].m_Red ^= 0xff;
    FlagData flag = *db.GetFlagData(1);
    flag.m_Layers[0].m_Green ^= 0xff;
    std::uint8_t seed[4] = {0x20, 0x90, 1, 5};

    Block b;
    b.Bytes()[2] = 1;
    b.Record(1, 2, 0xffff, team2.m_Bytes, 110);
    b.Record(2, unsigned(addedPlayer), 5, player.m_Bytes, 16);
    b.Name(3, 3, u"Renamed FC", s.teamNameChars * 2);
    b.Name(4, 0, u"RNM", s.shortTeamNameChars * 2);
    b.Name(5, unsigned(addedFirst), u"Zébulon", s.firstNameChars * 2);
    b.Name(6, unsigned(addedSurname), u"Łukaszewicz", s.surnameChars * 2);
    b.Record(7, unsigned(addedAbility), 5, ability.m_Bytes, 30);
    b.Record(8, unsigned(addedLikeness), 0xffff, likeness, 7);
    b.Record(9, 0, 0xffff, &kit, 173);
    b.Record(10, 1, 0xffff, &flag, 32);
    b.Record(11, 7, 9, seed, 4);
    const std::vector<std::uint8_t> saved = b.Bytes();
    ASSERT_TRUE(b.Load());

    EXPECT_EQ(db.GetNumPlayers(), s.numPlayers + 1);
    EXPECT_EQ(db.GetNumAbilities(), s.numAbilities + 1);
    EXPECT_EQ(db.GetNumLikenesses(), s.numLikenesses + 1);
    EXPECT_EQ(db.GetNumFirstNames(), s.numFirstNames + 1);
    EXPECT_EQ(db.GetNumSurnames(), s.numSurnames + 1);
    EXPECT_EQ(db.GetCustomisationUsedLength(), b.At() - StatsDatabase::kTeamFlagBytes);
    EXPECT_FALSE(db.HaveCustomisationsChanged());
    EXPECT_EQ(db.GetOriginalStatsRating(addedAbility), db.GetOriginalStatsRating(5));

    EXPECT_EQ(db.GetTeamStats(2)->GetSlot(25), addedPlayer);
    EXPECT_EQ(db.GetPlayerStats(addedPlayer)->GetPlayerId(), addedPlayer);
    EXPECT_EQ(db.GetPlayerAbilityStats(addedPlayer)->Stats()[0], 1);
    EXPECT_EQ(db.GetPlayerLikenessStats(addedPlayer)->m_Bytes[6], 7);
    EXPECT_EQ(unicmp(db.GetPlayerFirstName(addedPlayer), U16(u"Zébulon").data(), 40, false), 0);
    EXPECT_EQ(db.GetPlayerSurname(addedPlayer)[0], 0x141);
    EXPECT_EQ(unicmp(db.GetTeamName(3), U16(u"Renamed FC").data(), 40, false), 0);
    EXPECT_EQ(db.GetKit(0)->m_Layers[0][0].m_Red, kit.m_Layers[0][0].m_Red);
    EXPECT_EQ(db.GetFlagData(1)->m_Layers[0].m_Green, flag.m_Layers[0].m_Green);
    EXPECT_EQ(db.CountCustomisationReferences(StatsDatabase::CUST_PLAYER, addedPlayer), 1);
    EXPECT_EQ(db.CountCustomisationReferences(StatsDatabase::CUST_FIRST_NAME, addedFirst), 1);
    std::unique_ptr<std::vector<short>> teams(db.GetCustomisedTeamsList());
    EXPECT_EQ(*teams, std::vector<short>{2});

    std::unique_ptr<std::uint8_t[]> copy(db.CreateCustomisationBufferCopy());
    EXPECT_EQ(std::memcmp(copy.get(), saved.data(), kBuffer), 0);

    // A name still in use is not removed.
    ASSERT_TRUE(db.FindCustomisation(StatsDatabase::CUST_FIRST_NAME, addedFirst));
    EXPECT_EQ(db.RemoveCustomisation(), 0);
    // A seed record is never removed.
    ASSERT_TRUE(db.FindCustomisation(StatsDatabase::CUST_GENERATED_PLAYER, 7));
    EXPECT_EQ(db.RemoveCustomisation(), 0);
}

// Removing an added player lowers every later added player's id, in the
// overlay's player records and in the team slots; the count goes down.
TEST_F(TinyWorldOverlay, RemovingAnAddedPlayerReindexesTheLaterOnes) {
    StatsDatabase& db = gStatsDatabase;
    const short base = db.GetSizes().numPlayers;
    PlayerStats source = *db.GetPlayerStats(3);
    ASSERT_EQ(db.InsertNewPlayerIntoTeam(1, 3, 24), 1);
    ASSERT_EQ(db.InsertNewPlayerIntoTeam(1, 4, 25), 1);
    ASSERT_EQ(db.GetNumPlayers(), base + 2);
    EXPECT_EQ(db.GetTeamStats(1)->GetSlot(24), base);
    EXPECT_EQ(db.GetTeamStats(1)->GetSlot(25), base + 1);
    EXPECT_EQ(db.GetPlayerStats(base)->GetAbility(), source.GetAbility());
    EXPECT_NE(db.GetTeamStats(1)->GetShirtNumber(25), 0);

    ASSERT_TRUE(db.FindCustomisation(StatsDatabase::CUST_PLAYER, base));
    ASSERT_EQ(db.RemoveCustomisation(), 1);
    EXPECT_EQ(db.GetNumPlayers(), base + 1);
    EXPECT_EQ(db.GetTeamStats(1)->GetSlot(25), base);
    EXPECT_EQ(db.GetPlayerStats(base)->GetPlayerId(), base);
    EXPECT_EQ(db.GetPlayerStats(base)->GetAbility(), db.GetPlayerStats(4)->GetAbility());
    EXPECT_FALSE(db.FindCustomisation(StatsDatabase::CUST_PLAYER, short(base + 1)));
}

// Compaction keeps one record per type and key (the first) and drops
// records that change nothing.
TEST_F(TinyWorldOverlay, CompactionKeepsOneRecordAndDropsTheRedundant) {
    StatsDatabase& db = gStatsDatabase;
    SingleKitData first = *db.GetKit(0), second = first;
    first.m_Layers[0][0].m_Red ^= 1;
    second.m_Layers[0][0].m_Red ^= 2;
    FlagData same = *db.GetFlagData(1);
    PlayerStats player = *db.GetPlayerStats(2);
    Block b;
    b.Record(9, 0, 0xffff, &first, 173);
    b.Record(10, 1, 0xffff, &same, 32);
    b.Record(9, 0, 0xffff, &second, 173);
    b.Record(2, 2, 2, player.m_Bytes, 16);
    ASSERT_TRUE(b.Load());
    EXPECT_TRUE(db.RemoveRedundantCustomisations());
    EXPECT_EQ(db.GetCustomisationUsedLength(), 180u);
    EXPECT_EQ(db.GetKit(0)->m_Layers[0][0].m_Red, first.m_Layers[0][0].m_Red);
    EXPECT_FALSE(db.FindCustomisation(StatsDatabase::CUST_FLAG, 1));
    EXPECT_FALSE(db.FindCustomisation(StatsDatabase::CUST_PLAYER, 2));
    EXPECT_FALSE(db.RemoveRedundantCustomisations());
    // The freed tail reads as the fill again.
    EXPECT_EQ(BufferWord(StatsDatabase::kTeamFlagBytes + 180), 0xffffu);
}

// Edits: equal values write nothing; a rename to the same name succeeds;
// a known name is reused; the boundaries of free space.
TEST_F(TinyWorldOverlay, EditsAndTheFreeSpaceBoundaries) {
    StatsDatabase& db = gStatsDatabase;
    PlayerStats same = *db.GetPlayerStats(6);
    EXPECT_EQ(db.CustomisePlayerStats(0, 6, same), 1);
    EXPECT_EQ(db.GetCustomisationUsedLength(), 0u);
    EXPECT_FALSE(db.HaveCustomisationsChanged());

    // Renaming a player to his own name (any case, trailing spaces) is a
    // success that changes nothing.
    std::vector<unsigned short> own(db.GetPlayerFirstName(6), db.GetPlayerFirstName(6) + unilen(db.GetPlayerFirstName(6)));
    for (unsigned short& c : own) c = unitoupper(c);
    own.push_back(' ');
    own.push_back(0);
    EXPECT_EQ(db.CustomiseFirstName(0, 6, own.data()), 1);
    EXPECT_EQ(db.GetCustomisationUsedLength(), 0u);

    // A first name already in the table is reused: no name record.
    int firstNames = db.GetNumFirstNames();
    unsigned other = db.GetPlayerStats(7)->GetFirstName();
    if (other != db.GetPlayerStats(6)->GetFirstName()) {
        EXPECT_EQ(db.CustomiseFirstName(0, 6, db.GetFirstName(short(other))), 1);
        EXPECT_EQ(db.GetPlayerStats(6)->GetFirstName(), other);
        EXPECT_EQ(db.GetNumFirstNames(), firstNames);
        EXPECT_FALSE(db.FindCustomisation(StatsDatabase::CUST_FIRST_NAME, -1));
    }

    // An ability record needs 36 bytes.
    AbilityStats changed = *db.GetPlayerAbilityStats(0);
    changed.Stats()[3] ^= 1;
    for (std::uint32_t free : {34u, 36u}) {
        Block b;
        ASSERT_TRUE(FillLeaving(b, free));
        ASSERT_TRUE(b.Load());
        EXPECT_EQ(db.CustomiseAbilityStats(0, 0, changed), free >= 36 ? 1 : 0) << free << " bytes free";
    }
    // A new first name needs 6 plus the entry width; without room the player
    // keeps his name and the count is as before.
    const std::uint32_t nameRecord = 6 + std::uint32_t(db.GetSizes().firstNameChars) * 2;
    for (std::uint32_t free : {nameRecord - 2, nameRecord}) {
        Block b;
        ASSERT_TRUE(FillLeaving(b, free));
        ASSERT_TRUE(b.Load());
        const int before = db.GetNumFirstNames();
        const unsigned index = db.GetPlayerStats(0)->GetFirstName();
        std::vector<unsigned short> name = U16(u"Ximénez");
        int ok = db.CustomiseFirstName(0, 0, name.data());
        EXPECT_EQ(ok, free >= nameRecord ? 1 : 0) << free << " bytes free";
        if (ok) {
            EXPECT_EQ(db.GetNumFirstNames(), before + 1);
            EXPECT_EQ(db.GetPlayerStats(0)->GetFirstName(), unsigned(before));
        } else {
            EXPECT_EQ(db.GetNumFirstNames(), before);
            EXPECT_EQ(db.GetPlayerStats(0)->GetFirstName(), index);
        }
    }
}

// A damaged or hostile block fails the load and leaves no customisation.
TEST_F(TinyWorldOverlay, CorruptBlocksAreClearedOnLoad) {
    StatsDatabase& db = gStatsDatabase;
    const StatsDatabase::Sizes s = db.GetSizes();
    const PlayerStats player = *db.GetPlayerStats(0);
    struct Case {
        const char* what;
        void (*make)(Block&, const StatsDatabase::Sizes&, const PlayerStats&);
    } cases[] = {
        {"a first record of type 12", [](Block& b, const StatsDatabase::Sizes&, const PlayerStats& p) { b.Record(12, 0, 0, p.m_Bytes, 16); }},
        {"a record of type 0", [](Block& b, const StatsDatabase::Sizes&, const PlayerStats& p) {
             b.Record(2, 0, 0, p.m_Bytes, 16);
             b.Record(0, 0, 0, p.m_Bytes, 16);
         }},
        {"a record running past the buffer", [](Block& b, const StatsDatabase::Sizes&, const PlayerStats&) {
             b.Word(1);  // a team record needs 116 bytes; 60 are left
             b.Word(0);
             b.Word(0xffff);
         }},
        {"an added ability made from no ability", [](Block& b, const StatsDatabase::Sizes& s, const PlayerStats&) {
             std::uint8_t ability[30] = {};
             b.Record(7, unsigned(s.numAbilities), 0xffff, ability, 30);
         }},
        {"a name without its end", [](Block& b, const StatsDatabase::Sizes& s, const PlayerStats&) {
             std::vector<std::uint8_t> name(std::size_t(s.firstNameChars) * 2, 'A');
             b.Record(5, unsigned(s.numFirstNames), 0xffff, name.data(), name.size());
         }},
    };
    for (const Case& c : cases) {
        Block b;
        // Valid records before the bad one, all in a block whose records
        // reach the end (so "past the buffer" is the last one).
        if (std::strcmp(c.what, "a record running past the buffer") == 0) {
            ASSERT_TRUE(FillLeaving(b, 60));
        } else {
            b.Record(2, 1, 1, player.m_Bytes, 16);
        }
        b.Bytes()[5] = 1;
        c.make(b, s, player);
        EXPECT_FALSE(b.Load()) << c.what;
        EXPECT_EQ(db.GetCustomisationUsedLength(), 0u) << c.what;
        EXPECT_EQ(Buffer()[5], 0) << c.what;
        EXPECT_EQ(BufferWord(StatsDatabase::kTeamFlagBytes), 0xffffu) << c.what;
        EXPECT_EQ(db.GetNumPlayers(), s.numPlayers) << c.what;
        EXPECT_EQ(db.GetNumFirstNames(), s.numFirstNames) << c.what;
    }
    // An empty block, and a block whose records fill it without an end mark.
    Block empty;
    EXPECT_TRUE(empty.Load());
    EXPECT_EQ(db.GetCustomisationUsedLength(), 0u);
    Block full;
    ASSERT_TRUE(FillLeaving(full, 0));
    EXPECT_TRUE(full.Load());
    EXPECT_EQ(db.GetCustomisationUsedLength(), kArea);
}

// Ids taken from records are checked: a slot or index out of range reads
// record 0 (or nothing) instead of memory beyond the table.
TEST_F(TinyWorldOverlay, IdsOutOfRangeReadTheFirstRecord) {
    StatsDatabase& db = gStatsDatabase;
    EXPECT_EQ(db.GetTeamStats(5000), db.GetTeamStats(0));
    EXPECT_EQ(db.GetTeamStats(-2), db.GetTeamStats(0));
    EXPECT_EQ(db.GetPlayerStats(30000), db.GetPlayerStats(0));
    EXPECT_EQ(db.GetAbilityStats(-1), db.GetAbilityStats(0));
    EXPECT_EQ(db.GetKit(4095), db.GetKit(0));
    EXPECT_EQ(db.GetFlagData(1023), db.GetFlagData(0));
    EXPECT_EQ(db.GetFirstName(30000), db.GetFirstName(0));
    EXPECT_EQ(db.GetShortTeamName(-1), nullptr);
    EXPECT_EQ(db.GetTeamRating(935), 0);
    EXPECT_EQ(db.GetFileNameString(935), nullptr);
    EXPECT_FALSE(db.HasUniqueHead(-5));
    EXPECT_EQ(db.GetOriginalStatsRating(24310), 0u);
}

namespace {

// A base player without a head of his own whose stats the load has aged.
short AgedPlayer() {
    StatsDatabase& db = gStatsDatabase;
    for (short p = 0; p < db.GetSizes().numPlayers; ++p) {
        const PlayerStats* player = db.GetPlayerStats(p);
        if (player->GetHeadIndex() == -1 &&
            db.GetPlayerAbilityStats(p)->GetRating() != db.GetOriginalStatsRating(player->GetAbility()))
            return p;
    }
    return -1;
}

}  // namespace

// In applied mode the tables already hold the edits: compaction compares
// with the shipped records, so it keeps the edits and still drops a record
// that was edited back to its shipped value.
TEST_F(TinyWorld, CompactionInAppliedModeKeepsTheEdits) {
    StatsDatabase& db = gStatsDatabase;
    ASSERT_TRUE(db.IsAppliedMode());
    TeamStats team = *db.GetTeamStats(2);
    team.SetU16(106, team.U16(106) ^ (1u << 6));  // another strategy
    ASSERT_EQ(db.CustomiseTeamStats(2, team), 1);
    AbilityStats ability = *db.GetPlayerAbilityStats(3);
    ability.Stats()[5] = std::uint8_t(ability.Stats()[5] == 99 ? 98 : 99);
    ASSERT_EQ(db.CustomiseAbilityStats(2, 3, ability), 1);
    std::vector<unsigned short> name = U16(u"Real Ödön");
    ASSERT_EQ(db.CustomiseFullTeamName(2, name.data()), 1);
    const SingleKitData shipped = *db.GetTeamKit(2, TEAM_KIT_OUTFIELD_AWAY);
    SingleKitData kit = shipped;
    kit.m_Layers[1][0].m_Green ^= 0x40;
    ASSERT_EQ(db.CustomiseSingleKitData(2, TEAM_KIT_OUTFIELD_AWAY, kit), 1);
    ASSERT_EQ(db.CustomiseSingleKitData(2, TEAM_KIT_OUTFIELD_AWAY, shipped), 1);  // edited back

    EXPECT_TRUE(db.RemoveRedundantCustomisations());
    EXPECT_FALSE(db.FindCustomisation(StatsDatabase::CUST_KIT, short(team.GetKitIndex(TEAM_KIT_OUTFIELD_AWAY))));
    EXPECT_TRUE(db.FindCustomisation(StatsDatabase::CUST_TEAM, 2));
    EXPECT_TRUE(db.FindCustomisation(StatsDatabase::CUST_ABILITY, short(db.GetPlayerStats(3)->GetAbility())));
    EXPECT_TRUE(db.FindCustomisation(StatsDatabase::CUST_TEAM_NAME, short(team.GetFullNameIndex())));
    EXPECT_FALSE(db.RemoveRedundantCustomisations());
    // What is saved still gives the edits after a reload.
    db.UnloadData();
    db.LoadDataForOutgame();
    EXPECT_EQ(db.GetTeamStats(2)->GetStrategy(), team.GetStrategy());
    EXPECT_EQ(unicmp(db.GetTeamTeamName(2), name.data(), db.GetSizes().teamNameChars, false), 0);
}

// The yearly ageing reloads the tables, which ages every player once: his
// stats are those of a fresh load on the same day, not aged a second time.
TEST_F(TinyWorld, YearlyAgeingAgesOnce) {
    StatsDatabase& db = gStatsDatabase;
    gSeason.m_CurrentDate = Date(Date::DayNumberFromYmd(2004, 7, 1));
    gSeasonStatistics.SetPlayerForm(4, 3);
    db.UnloadData();
    db.LoadDataForOutgame();
    const short p = AgedPlayer();
    ASSERT_GE(p, 0);
    const AbilityStats once = *db.GetPlayerAbilityStats(p);
    const AbilityStats formed = *db.GetPlayerAbilityStats(4);
    db.AgePlayers(false);
    EXPECT_EQ(std::memcmp(db.GetPlayerAbilityStats(p)->m_Bytes, once.m_Bytes, AbilityStats::kSize), 0);
    EXPECT_EQ(std::memcmp(db.GetPlayerAbilityStats(4)->m_Bytes, formed.m_Bytes, AbilityStats::kSize), 0);
    EXPECT_TRUE(db.IsAppliedMode());
}

// An added ability lives in the saved customisations: loading the tables
// (after every match, at every yearly ageing) leaves its saved stats as
// they were instead of ageing them and adding the form again each time.
TEST_F(TinyWorld, LoadsLeaveASavedAddedAbilityAsSaved) {
    StatsDatabase& db = gStatsDatabase;
    const short p = AgedPlayer();
    ASSERT_GE(p, 0);
    gSeasonStatistics.SetPlayerForm(p, 6);
    const short added = short(db.GetSizes().numAbilities);
    PlayerStats player = *db.GetPlayerStats(p);
    const unsigned from = player.GetAbility();
    player.SetAbility(unsigned(added));
    AbilityStats ability = *db.GetAbilityStats(short(from));
    for (int s = 0; s < AbilityStats::kStats; ++s) ability.Stats()[s] = std::uint8_t(40 + s);
    Block b;
    b.Record(2, unsigned(p), unsigned(p), player.m_Bytes, 16);
    b.Record(7, unsigned(added), from, ability.m_Bytes, 30);
    const std::vector<std::uint8_t> saved = b.Bytes();
    ASSERT_TRUE(b.Load());
    for (int load = 0; load < 2; ++load) {
        db.UnloadData();
        db.LoadDataForOutgame();
        ASSERT_TRUE(db.IsAppliedMode());
        EXPECT_EQ(db.GetPlayerStats(p)->GetAbility(), unsigned(added));
        EXPECT_EQ(std::memcmp(Buffer(), saved.data(), kBuffer), 0) << "load " << load;
    }
}

// A transfer whose team records find no room in the buffer is refused and
// the player stays in the seller's squad (never in neither, never in both).
TEST_F(TinyWorldOverlay, ATransferWithoutRoomLeavesThePlayerWithTheSeller) {
    StatsDatabase& db = gStatsDatabase;
    gIsOutGame = true;
    gSeason.m_HumanTeamIds = {1};
    const short player = db.GetTeamStats(0)->GetSlot(6);
    for (std::uint32_t free : {0u, 116u, 200u}) {
        Block b;
        ASSERT_TRUE(FillLeaving(b, free));
        ASSERT_TRUE(b.Load());
        db.SetTeamBankBalance(0, 1000);
        db.SetTeamBankBalance(1, 1000);
        EXPECT_FALSE(db.TransferPlayer(player, 0, 1, 10, -1)) << free << " bytes free";
        bool withSeller = false, withBuyer = false;
        for (int s = 0; s < TeamStats::kSlots; ++s) {
            withSeller |= db.GetTeamStats(0)->GetSlot(s) == player;
            withBuyer |= db.GetTeamStats(1)->GetSlot(s) == player;
        }
        EXPECT_TRUE(withSeller);
        EXPECT_FALSE(withBuyer);
        EXPECT_EQ(db.GetTeamBankBalance(0), 1000u);
        EXPECT_EQ(db.GetTeamBankBalance(1), 1000u);
    }
    gIsOutGame = false;
}

// A season save's overlay: its team flags and records are checked without
// touching the database, then installed as a load would parse them.
TEST_F(TinyWorldOverlay, SavedOverlayBytesAreCheckedThenInstalled) {
    StatsDatabase& db = gStatsDatabase;
    const StatsDatabase::Sizes s = db.GetSizes();
    TeamStats team2 = *db.GetTeamStats(2);
    team2.SetSlot(25, s.numPlayers);
    PlayerStats player = *db.GetPlayerStats(5);
    player.SetPlayerId(unsigned(s.numPlayers));
    Block b;
    b.Bytes()[2] = 1;
    b.Record(1, 2, 0xffff, team2.m_Bytes, 110);
    b.Record(2, unsigned(s.numPlayers), 5, player.m_Bytes, 16);
    const std::uint32_t length = std::uint32_t(b.At());
    const std::vector<std::uint8_t> bytes(b.Bytes().begin(), b.Bytes().begin() + std::ptrdiff_t(length));

    const std::uint8_t* before = nullptr;
    const std::uint32_t beforeLength = db.GetCustomisationBytes(before);
    const std::vector<std::uint8_t> untouched(before, before + beforeLength);
    int players = 0;
    std::string why;
    EXPECT_TRUE(db.CheckCustomisationBytes(bytes.data(), length, players, why)) << why;
    EXPECT_EQ(players, s.numPlayers + 1);
    struct Case {
        const char* what;
        std::size_t at;  // the byte changed (or the length, when past it)
        std::uint8_t value;
        std::uint32_t size;
    };
    const Case cases[] = {
        {"a record of no known type", StatsDatabase::kTeamFlagBytes, 0x50, length},
        {"a length past the records", 0, 0, length + 2},
        {"a length inside a record", 0, 0, length - 2},
        {"no room for the team flags", 0, 0, 10},
        {"more than the buffer", 0, 0, StatsDatabase::kCustomisationBufferSize + 1},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = bytes;
        bad.resize(std::max<std::size_t>(bad.size(), c.size), 0xff);
        if (c.at != 0) bad[c.at] = c.value;
        why.clear();
        EXPECT_FALSE(db.CheckCustomisationBytes(bad.data(), c.size, players, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // The checks changed nothing.
    const std::uint8_t* now = nullptr;
    ASSERT_EQ(db.GetCustomisationBytes(now), beforeLength);
    EXPECT_EQ(std::vector<std::uint8_t>(now, now + beforeLength), untouched);

    db.InstallCustomisationBytes(bytes.data(), length);
    EXPECT_EQ(db.GetNumPlayers(), s.numPlayers + 1);
    EXPECT_EQ(db.GetTeamStats(2)->GetSlot(25), s.numPlayers);
    ASSERT_EQ(db.GetCustomisationBytes(now), length);
    EXPECT_EQ(std::vector<std::uint8_t>(now, now + length), bytes);
}
