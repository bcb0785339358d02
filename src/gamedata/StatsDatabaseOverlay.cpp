// The customisation overlay: one fixed-size buffer of records (team flags,
// then records of a 6-byte header {type, key, third value} and a payload
// padded to an even length, then 0xFF fill) through which edited and added
// records replace or extend the base tables. The buffer is saved and loaded
// whole, so its layout is kept byte for byte; a loaded buffer is checked
// record by record before anything reads it.
#include "gamedata/StatsDatabase.h"

#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/MatchData.h"
#include "foundation/UnicodeString.h"
#include "gamedata/TransfersMarket.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cstring>

namespace {

// The type word read from the 0xFF fill, which is how a walk recognises the end of the records.
constexpr unsigned kEnd = 0xffff;
// Third header value of records that have no use for it.
constexpr unsigned kUnused = 0xffff;
// Ids and indices are passed as signed shorts, where -1 means none, so a count must stay within
// 0x7fff.
constexpr int kMaxCount = 0x7fff;

// Equality of player records as the edits see it: bytes 0-7, the id,
// ability and birth day, and bits 0-10 of the flag word.
bool SamePlayer(const PlayerStats& a, const PlayerStats& b) {
    // The flag words are XORed and masked, so a difference above bit 10 does not make two players
    // unequal and does not lead to a record.
    return std::memcmp(a.m_Bytes, b.m_Bytes, 14) == 0 && ((a.GetFlags() ^ b.GetFlags()) & 0x7ff) == 0;
}

bool SameStats(const AbilityStats& a, const AbilityStats& b) {
    // Only the stat values are compared; a difference elsewhere in the ability record does not
    // count as an edit.
    return std::memcmp(a.Stats(), b.Stats(), AbilityStats::kStats) == 0;
}

// Upper case with trailing spaces removed, within at most chars characters.
std::vector<unsigned short> Normalised(const unsigned short* name, int chars, bool stripSpaces) {
    std::vector<unsigned short> out;
    // A null name gives an empty result, and a name that fills its entry without a terminator
    // stops at chars.
    for (int i = 0; name && i < chars && name[i]; ++i) out.push_back(unitoupper(name[i]));
    while (stripSpaces && !out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

// ------------------------------------------------------------ record walk

std::uint32_t StatsDatabase::PayloadSize(int type) const {
    // Name payloads depend on the entry lengths of the loaded tables, at two bytes a character, so
    // a buffer can only be walked with the sizes it was written under. An unknown type gives 0.
    switch (type) {
        case CUST_TEAM: return TeamStats::kSize;
        case CUST_PLAYER: return PlayerStats::kSize;
        case CUST_TEAM_NAME: return std::uint32_t(m_Sizes.teamNameChars) * 2;
        case CUST_SHORT_TEAM_NAME: return std::uint32_t(m_Sizes.shortTeamNameChars) * 2;
        case CUST_FIRST_NAME: return std::uint32_t(m_Sizes.firstNameChars) * 2;
        case CUST_SURNAME: return std::uint32_t(m_Sizes.surnameChars) * 2;
        case CUST_ABILITY: return AbilityStats::kSize;
        case CUST_LIKENESS: return LikenessStats::kSize;
        case CUST_KIT: return SingleKitData::kSize;
        case CUST_FLAG: return FlagData::kSize;
        case CUST_GENERATED_PLAYER: return 4;
        default: return 0;
    }
}

// Adds the header and the pad byte: a payload of 4 makes 10 bytes, one of 5 makes 12. Zero is
// passed on as zero, so callers can tell an unknown type from a record and stop.
std::uint32_t StatsDatabase::RecordSize(int type) const {
    std::uint32_t payload = PayloadSize(type);
    if (payload == 0) return 0;
    return 6 + payload + (payload & 1);
}

// Reads a header word of the record at an offset: 0 is the type, 1 the key, 2 the third value.
unsigned StatsDatabase::Word(std::uint32_t offset, int word) const {
    return StatsBytes::Get16(m_pActive->buffer + offset + 2 * word);
}

void StatsDatabase::SetWord(std::uint32_t offset, int word, unsigned value) {
    StatsBytes::Set16(m_pActive->buffer + offset + 2 * word, value);
}

// Returns the buffer offset of the first match at or after from, or 0 for none; 0 is free for that
// because the team flags lie there. A key of -1 matches any key. The starting offset must be the
// beginning of a record, since the walk steps from size to size.
std::uint32_t StatsDatabase::Locate(int type, short key, std::uint32_t from) const {
    std::uint32_t end = RecordEnd();
    for (std::uint32_t o = from; o + 6 <= end;) {
        unsigned t = Word(o, 0);
        std::uint32_t size = RecordSize(int(t));
        // A size of 0 must end the walk, as the offset would otherwise stop advancing.
        if (t == kEnd || size == 0 || o + size > end) return 0;
        if (int(t) == type && (key == -1 || short(Word(o, 1)) == key)) return o;
        o += size;
    }
    return 0;
}

// The pointer leads into the buffer behind the 6-byte header. Removing a record moves those after
// it, so the pointer must not be kept across a removal.
std::uint8_t* StatsDatabase::FindPayload(int type, short key) {
    if (m_pActive->used == 0) return nullptr;
    std::uint32_t o = Locate(type, key, RecordStart());
    return o ? m_pActive->buffer + o + 6 : nullptr;
}

// Starts a search from the first record by rewinding the cursor that FindNextCustomisation,
// NextCustomisation and RemoveCustomisation share.
int StatsDatabase::FindCustomisation(int type, short key) {
    m_pActive->cursor = RecordStart();
    return FindNextCustomisation(type, key);
}

// The record under the cursor is part of the search. To reach the next match, step on with
// NextCustomisation first, or the same record is found again. Without a match the cursor stays
// where it was.
int StatsDatabase::FindNextCustomisation(int type, short key) {
    std::uint32_t o = Locate(type, key, m_pActive->cursor);
    if (!o) return 0;
    m_pActive->cursor = o;
    return 1;
}

// Steps over one record of whatever type. At the last record it returns 0 and rewinds the cursor
// to the start.
int StatsDatabase::NextCustomisation() {
    std::uint32_t o = m_pActive->cursor;
    std::uint32_t size = o + 6 <= RecordEnd() ? RecordSize(int(Word(o, 0))) : 0;
    if (size == 0 || o + size >= RecordEnd()) {
        m_pActive->cursor = RecordStart();
        return 0;
    }
    m_pActive->cursor = o + size;
    return 1;
}

// ----------------------------------------------------------------- writing

void StatsDatabase::MarkChanged(short team) {
    m_Changed[0] = m_Changed[1] = true;
    // This flag is what GetCustomisedTeamsList and DeleteCustomisedTeam go by. A team outside the
    // range, such as -1, still marks the data as changed.
    if (team >= 0 && team < kTeamFlagBytes) m_pActive->buffer[team] = 1;
}

// In applied mode the tables themselves hold the customisations, so an edit has to reach them as
// well as the buffer. Records whose key lies past the table are added ones and live in the buffer
// alone.
void StatsDatabase::WriteThrough(int type, short key, const void* payload) {
    if (!m_AppliedMode || key < 0) return;
    switch (type) {
        case CUST_TEAM:
            if (key < int(m_Teams.size())) std::memcpy(&m_Teams[std::size_t(key)], payload, TeamStats::kSize);
            break;
        case CUST_PLAYER:
            if (key < m_Sizes.numPlayers) std::memcpy(&m_Players[std::size_t(key)], payload, PlayerStats::kSize);
            break;
        case CUST_ABILITY:
            if (key < m_Sizes.numAbilities) std::memcpy(&m_Abilities[std::size_t(key)], payload, AbilityStats::kSize);
            break;
        case CUST_LIKENESS:
            if (key < m_Sizes.numLikenesses)
                std::memcpy(&m_Likenesses[std::size_t(key)], payload, LikenessStats::kSize);
            break;
        case CUST_KIT:
            if (key < int(m_Kits.size())) std::memcpy(&m_Kits[std::size_t(key)], payload, SingleKitData::kSize);
            break;
        case CUST_FLAG:
            if (key < int(m_Flags.size())) std::memcpy(&m_Flags[std::size_t(key)], payload, FlagData::kSize);
            break;
        case CUST_TEAM_NAME:
            if (key < m_NumTeamNames)
                std::memcpy(&m_TeamNames[std::size_t(key) * std::size_t(m_Sizes.teamNameChars)], payload,
                            PayloadSize(type));
            break;
        default: break;
    }
}

// Keeps one record per type and key: an existing one gets its payload replaced in place, otherwise
// a new one is appended. The key must be a real index, because Locate treats -1 as any key.
// Returns 0 for an unknown type or a full buffer.
int StatsDatabase::WriteCustomisation(short team, int type, short key, unsigned third, const void* payload) {
    std::uint32_t payloadSize = PayloadSize(type), size = RecordSize(type);
    if (size == 0) return 0;
    std::uint32_t o = m_pActive->used ? Locate(type, key, RecordStart()) : 0;
    if (o) {
        std::memcpy(m_pActive->buffer + o + 6, payload, payloadSize);
    } else {
        // The room is checked before anything is written, so a full buffer is left as it was.
        if (kCustomisationBufferSize - kTeamFlagBytes - m_pActive->used < size) return 0;
        o = RecordEnd();
        SetWord(o, 0, unsigned(type));
        SetWord(o, 1, unsigned(std::uint16_t(key)));
        SetWord(o, 2, third);
        std::memcpy(m_pActive->buffer + o + 6, payload, payloadSize);
        // The new record lies over 0xFF fill; the pad byte is set to 0 so that its content is
        // defined.
        if (payloadSize & 1) m_pActive->buffer[o + 6 + payloadSize] = 0;
        // RecordEnd follows from used, so used is raised only after the record has been placed at
        // the old end.
        m_pActive->used += size;
    }
    WriteThrough(type, key, payload);
    MarkChanged(team);
    return 1;
}

// An edit equal to the current record succeeds without writing, so unchanged teams take no room
// and are not marked. The other edit methods follow the same rule.
int StatsDatabase::CustomiseTeamStats(short team, const TeamStats& stats) {
    const TeamStats* current = GetTeamStats(team);
    if (!current || team < 0 || team >= m_NumTeams) return 0;
    if (std::memcmp(current->m_Bytes, stats.m_Bytes, TeamStats::kSize) == 0) return 1;
    TeamStats copy = stats;
    return WriteCustomisation(team, CUST_TEAM, team, kUnused, copy.m_Bytes);
}

int StatsDatabase::CustomisePlayerStats(short team, short player, PlayerStats& stats) {
    const PlayerStats* current = GetPlayerStats(player);
    if (!current || player < 0 || player >= GetNumPlayers()) return 0;
    if (SamePlayer(*current, stats)) return 1;
    // The third value of an edited player is his own id; AddPlayerRecord stores the id of the
    // player he was copied from instead.
    return WriteCustomisation(team, CUST_PLAYER, player, unsigned(std::uint16_t(player)), stats.m_Bytes);
}

// The record is keyed by the ability index found through the player, not by the player id. Any
// other player who points to that ability sees the edit too.
int StatsDatabase::CustomiseAbilityStats(short team, short player, const AbilityStats& stats) {
    const PlayerStats* p = GetPlayerStats(player);
    if (!p) return 0;
    short key = short(p->GetAbility());
    const AbilityStats* current = GetAbilityStats(key);
    if (!current || key < 0 || key >= GetNumAbilities()) return 0;
    if (SameStats(*current, stats)) return 1;
    AbilityStats copy = stats;
    return WriteCustomisation(team, CUST_ABILITY, key, kUnused, copy.m_Bytes);
}

int StatsDatabase::CustomiseLikenessStats(short team, short player, const LikenessStats& stats) {
    const PlayerStats* p = GetPlayerStats(player);
    if (!p) return 0;
    // The likeness index is the key here, so the edit belongs to the likeness and shows on each
    // player who uses it.
    short key = short(p->GetLikeness());
    const LikenessStats* current = GetLikenessStats(key);
    if (!current || key < 0 || key >= GetNumLikenesses()) return 0;
    if (*current == stats) return 1;
    LikenessStats copy = stats;
    return WriteCustomisation(team, CUST_LIKENESS, key, kUnused, copy.m_Bytes);
}

int StatsDatabase::CustomiseSingleKitData(short team, int kit, const SingleKitData& data) {
    const TeamStats* t = GetTeamStats(team);
    if (!t) return 0;
    // The mask keeps the kit number within the team's four kits: 5 becomes 1.
    short key = short(t->GetKitIndex(kit & 3));
    const SingleKitData* current = GetKit(key);
    if (!current || key >= m_NumKits) return 0;
    if (*current == data) return 1;
    SingleKitData copy = data;
    return WriteCustomisation(team, CUST_KIT, key, kUnused, &copy);
}

// The layers must point to as many entries as FlagData holds, since the full size of its array is
// copied. A null pointer is refused.
int StatsDatabase::CustomiseFlag(short team, const LayerData* layers) {
    const TeamStats* t = GetTeamStats(team);
    if (!t || !layers) return 0;
    short key = short(t->GetFlagIndex());
    const FlagData* current = GetFlagData(key);
    if (!current || key >= m_NumFlags) return 0;
    FlagData copy;
    std::memcpy(copy.m_Layers, layers, sizeof copy.m_Layers);
    if (std::memcmp(current, &copy, sizeof copy) == 0) return 1;
    return WriteCustomisation(team, CUST_FLAG, key, kUnused, &copy);
}

// Returns the lowest index whose name matches, ignoring case, or -1. Trailing spaces are dropped
// from the name searched for but not from the stored ones.
short StatsDatabase::FindFirstName(const unsigned short* name) {
    std::vector<unsigned short> wanted = Normalised(name, m_Sizes.firstNameChars, true);
    for (short i = 0; i < GetNumFirstNames(); ++i)
        if (Normalised(GetFirstName(i), m_Sizes.firstNameChars, false) == wanted) return i;
    return -1;
}

short StatsDatabase::FindSurname(const unsigned short* name) {
    std::vector<unsigned short> wanted = Normalised(name, m_Sizes.surnameChars, true);
    for (short i = 0; i < GetNumSurnames(); ++i)
        if (Normalised(GetSurname(i), m_Sizes.surnameChars, false) == wanted) return i;
    return -1;
}

// Name entries can be shared, so a rename does not alter the text of an entry. It points the
// person to an entry with the new name, appending one if none exists, and undoes its steps when
// the buffer runs out of room.
int StatsDatabase::RenamePerson(short team, short player, bool manager, bool surname, const unsigned short* name) {
    if (!name) return 0;
    const int chars = surname ? m_Sizes.surnameChars : m_Sizes.firstNameChars;
    if (chars <= 0) return 0;
    TeamStats teamCopy;
    PlayerStats playerCopy;
    int oldIndex;
    if (manager) {
        const TeamStats* t = GetTeamStats(team);
        if (!t) return 0;
        // The edit is made on a copy: the Customise methods compare it with the current record,
        // and a change made in place would look like no change.
        teamCopy = *t;
        oldIndex = surname ? teamCopy.GetManagerSurname() : teamCopy.GetManagerFirstName();
    } else {
        const PlayerStats* p = GetPlayerStats(player);
        if (!p) return 0;
        playerCopy = *p;
        oldIndex = surname ? playerCopy.GetSurname() : playerCopy.GetFirstName();
    }
    const unsigned short* current = surname ? GetSurname(short(oldIndex)) : GetFirstName(short(oldIndex));
    // Renaming to the same name changes nothing and succeeds.
    if (Normalised(current, chars, false) == Normalised(name, chars, true)) return 1;

    short index = surname ? FindSurname(name) : FindFirstName(name);
    bool added = index < 0;
    // A reference into the active holder, so that the failure paths below can take the increment
    // back.
    short& count = surname ? m_pActive->numSurnames : m_pActive->numFirstNames;
    if (added) {
        if (count >= kMaxCount) return 0;
        // The new entry gets the old count as its index: with 500 names it becomes 500 and the
        // count 501.
        index = count++;
    }
    if (index == oldIndex) return 1;

    auto writeIndex = [&](int value) {
        if (manager) {
            surname ? teamCopy.SetManagerSurname(unsigned(value)) : teamCopy.SetManagerFirstName(unsigned(value));
            return CustomiseTeamStats(team, teamCopy);
        }
        surname ? playerCopy.SetSurname(unsigned(value)) : playerCopy.SetFirstName(unsigned(value));
        return CustomisePlayerStats(team, player, playerCopy);
    };
    // The person's record is written before the name. If this fails, only the count has to be put
    // back.
    if (!writeIndex(index)) {
        if (added) --count;
        return 0;
    }
    if (added) {
        std::vector<std::uint8_t> payload(std::size_t(chars) * 2, 0);
        // The last character stays 0: an entry of 20 keeps at most 19. ScanRecords rejects a
        // stored name without a terminator, so a full entry would make the saved data fail to
        // load.
        for (int i = 0; i < chars - 1 && name[i]; ++i) StatsBytes::Set16(payload.data() + 2 * i, name[i]);
        if (!WriteCustomisation(team, surname ? CUST_SURNAME : CUST_FIRST_NAME, index, kUnused, payload.data())) {
            // The name did not fit, so the person is pointed back to his old entry; otherwise he
            // would refer to an index without a name.
            --count;
            writeIndex(oldIndex);
            return 0;
        }
    }
    return 1;
}

int StatsDatabase::CustomiseFirstName(short team, short player, const unsigned short* name) {
    return RenamePerson(team, player, false, false, name);
}
int StatsDatabase::CustomiseSurname(short team, short player, const unsigned short* name) {
    return RenamePerson(team, player, false, true, name);
}
// For a manager the name indices lie in the team record, so the player argument is unused and
// passed as -1.
int StatsDatabase::CustomiseManagerFirstName(short team, const unsigned short* name) {
    return RenamePerson(team, -1, true, false, name);
}
int StatsDatabase::CustomiseManagerSurname(short team, const unsigned short* name) {
    return RenamePerson(team, -1, true, true, name);
}

// Unlike a person's name, the team's name entry itself is overwritten, under the index the team
// already has. Any other team with that index would change its name too.
int StatsDatabase::CustomiseFullTeamName(short team, const unsigned short* name) {
    const TeamStats* t = GetTeamStats(team);
    const int chars = m_Sizes.teamNameChars;
    if (!t || !name || chars <= 0) return 0;
    TeamStats copy = *t;
    if (Normalised(GetTeamName(short(copy.GetFullNameIndex())), chars, false) == Normalised(name, chars, true)) return 1;
    short oldShort = copy.GetShortNameIndex();
    // The short name still belongs to the former name, so the team is detached from it. The old
    // index is kept in case the name record cannot be written.
    copy.SetShortNameIndex(-1);
    if (!CustomiseTeamStats(team, copy)) return 0;
    std::vector<std::uint8_t> payload(std::size_t(chars) * 2, 0);
    for (int i = 0; i < chars - 1 && name[i]; ++i) StatsBytes::Set16(payload.data() + 2 * i, name[i]);
    if (!WriteCustomisation(team, CUST_TEAM_NAME, short(copy.GetFullNameIndex()), kUnused, payload.data())) {
        copy.SetShortNameIndex(oldShort);
        CustomiseTeamStats(team, copy);
        return 0;
    }
    return 1;
}

// Stores a generated player in one of two forms. If the player already has a full record, the
// rebuilt player is written over it; otherwise only a 4-byte seed is stored, from which
// CopyCustomisationsIntoTables builds him again.
int StatsDatabase::SetGeneratedPlayer(short team, short player, short ability, const GeneratedPlayerSeed& seed) {
    if (player < 0 || player >= GetNumPlayers()) return 0;
    PlayerStats rebuilt;
    BuildGeneratedPlayer(seed, player, ability, rebuilt);
    if (std::uint8_t* record = FindPayload(CUST_PLAYER, player)) {
        std::memcpy(record, rebuilt.m_Bytes, PlayerStats::kSize);
        if (player < m_Sizes.numPlayers) m_Players[std::size_t(player)] = rebuilt;
        MarkChanged(team);
        return 1;
    }
    std::uint8_t payload[4];
    // Birth day in bytes 0 and 1, nationality in 2, position in 3. CopyCustomisationsIntoTables
    // reads the same layout.
    StatsBytes::Set16(payload, seed.birthDay);
    payload[2] = seed.nationality;
    payload[3] = seed.position;
    bool applied = m_AppliedMode;
    m_AppliedMode = false;  // the seed record is not a player record: nothing to write through
    // The ability index travels as the third value of the header. It is needed for the rebuild
    // because the draws are seeded with it.
    int ok = WriteCustomisation(team, CUST_GENERATED_PLAYER, player, unsigned(std::uint16_t(ability)), payload);
    m_AppliedMode = applied;
    // The write put only the seed in the buffer, so the finished player is placed in the base
    // table here, whether or not applied mode is on.
    if (ok && player < m_Sizes.numPlayers) m_Players[std::size_t(player)] = rebuilt;
    return ok;
}

// Appends a player under the next free id, which is the current count, so the ids of added players
// have no gaps. On success stats comes back with its new id, likeness and ability; on failure it
// is untouched. No team is marked here, that is left to the caller's edit of the team.
int StatsDatabase::AddPlayerRecord(PlayerStats& stats, short likeness, short ability) {
    int id = GetNumPlayers();
    if (id >= kMaxCount) return 0;
    PlayerStats copy = stats;
    unsigned previous = copy.GetPlayerId();
    copy.SetLikeness(unsigned(likeness));
    copy.SetAbility(unsigned(ability));
    copy.SetPlayerId(unsigned(id));
    if (kCustomisationBufferSize - kTeamFlagBytes - m_pActive->used < RecordSize(CUST_PLAYER)) return 0;
    std::uint32_t o = RecordEnd();
    SetWord(o, 0, CUST_PLAYER);
    SetWord(o, 1, unsigned(id));
    // The id the copied record had before it got its new one.
    SetWord(o, 2, previous);
    std::memcpy(m_pActive->buffer + o + 6, copy.m_Bytes, PlayerStats::kSize);
    m_pActive->used += RecordSize(CUST_PLAYER);
    ++m_pActive->numPlayers;
    // The values are indexed by player id, so the table grows along with the count; a new player
    // starts at 0.
    if (int(m_PlayerValues.size()) < m_pActive->numPlayers) m_PlayerValues.resize(std::size_t(m_pActive->numPlayers), 0);
    m_Changed[0] = m_Changed[1] = true;
    stats = copy;
    return 1;
}

// Gives the slot its own copy of the player as an added record. An added player who held the slot
// before is removed first, which frees his room in the buffer.
int StatsDatabase::InsertNewPlayerIntoTeam(short team, short player, int slot) {
    const TeamStats* t = GetTeamStats(team);
    if (!t || slot < 0 || slot >= TeamStats::kSlots || team < 0 || team >= m_NumTeams) return 0;
    TeamStats copy = *t;
    // The source is read first: removing the slot's added player below
    // lowers the ids of the added players after him.
    const PlayerStats* source = GetPlayerStats(player);
    if (!source) return 0;
    PlayerStats added = *source;
    short old = copy.GetSlot(slot);
    // Ids from the shipped count upward are added players; a shipped player in the slot just loses
    // his place and has no record removed.
    if (old >= m_Sizes.numPlayers) {
        std::uint32_t o = Locate(CUST_PLAYER, old, RecordStart());
        if (o) {
            RemoveRecordAt(o);
            copy = *GetTeamStats(team);  // the removal lowered later added ids
            // With added ids 1000 to 1002, removing 1001 turns 1002 into 1001. If 1002 was the
            // source, his id is lowered as well, so that the new record notes the right origin.
            if (player > old) added.SetPlayerId(unsigned(player - 1));
        }
    }
    if (!AddPlayerRecord(added, short(added.GetLikeness()), short(added.GetAbility()))) return 0;
    short id = short(added.GetPlayerId());
    copy.SetSlot(slot, id);
    // Shirt number 0 means none yet. The lowest number not worn in the team is taken: with 1, 2
    // and 4 in use he gets 3.
    if (copy.GetShirtNumber(slot) == 0) {
        for (int number = 1; number <= 99; ++number) {
            bool used = false;
            for (int s = 0; s < TeamStats::kSlots && !used; ++s) used = copy.GetShirtNumber(s) == number;
            if (!used) {
                copy.SetShirtNumber(slot, number);
                break;
            }
        }
    }
    // If the team cannot take him, the new record is removed again, so that no added player is
    // left without a team.
    if (!CustomiseTeamStats(team, copy)) {
        if (std::uint32_t o = Locate(CUST_PLAYER, id, RecordStart())) RemoveRecordAt(o);
        return 0;
    }
    // The home sheet shows the new player in that slot; a sheet of another
    // team is left alone.
    StaticTeamData& home = gMatchData.m_HomeTeam;
    if (home.m_TeamId == team) {
        FillPlayerEntry(copy, slot, home.m_Squad[slot]);
        FillPlayerDetails(home.m_Squad[slot]);
    }
    return 1;
}

// ---------------------------------------------------------- maintenance

bool StatsDatabase::ScanRecords(const std::uint8_t* buffer, Holder& h, std::vector<std::uint16_t>* shipped,
                                const char*& why, std::uint32_t& at) const {
    // Reads from the buffer passed in and not from the active one, so that bytes can be checked
    // before they are installed.
    auto word = [buffer](std::uint32_t offset, int w) { return unsigned(StatsBytes::Get16(buffer + offset + 2 * w)); };
    const std::uint32_t end = kCustomisationBufferSize;
    std::uint32_t o = RecordStart();
    bool ok = true;
    why = "";
    // Only the type word has to fit here, as the full size is checked further down. A buffer
    // filled to the last byte has no end marker and ends the walk through this condition.
    while (o + 2 <= end) {
        unsigned type = word(o, 0);
        if (type == kEnd) break;
        std::uint32_t size = RecordSize(int(type));
        if (size == 0) {
            ok = false;
            why = "a record of unknown type";
            break;
        }
        if (o + size > end) {
            ok = false;
            why = "a record running past the buffer";
            break;
        }
        short key = short(word(o, 1));
        unsigned third = word(o, 2);
        switch (type) {
            case CUST_PLAYER:
            case CUST_GENERATED_PLAYER:
                // The counts start at the shipped sizes. With 1000 shipped players, a record with
                // key 1000 is an addition and raises the count to 1001; a later record with key
                // 1000 then counts as an edit.
                if (key >= h.numPlayers) {
                    if (h.numPlayers >= kMaxCount) ok = false, why = "too many added players";
                    else ++h.numPlayers;
                }
                break;
            case CUST_FIRST_NAME:
            case CUST_SURNAME: {
                // Name records are additions without exception, since shipped names are not
                // edited, so each one raises the count.
                short& count = type == CUST_FIRST_NAME ? h.numFirstNames : h.numSurnames;
                if (count >= kMaxCount) ok = false, why = "too many added names";
                else ++count;
                // A name must end inside its entry.
                std::uint32_t chars = PayloadSize(int(type)) / 2;
                // The terminator has to lie inside the payload; without it, reading the name would
                // run into the next record.
                bool ended = false;
                for (std::uint32_t i = 0; i < chars && !ended; ++i) ended = StatsBytes::Get16(buffer + o + 6 + 2 * i) == 0;
                if (!ended) ok = false, why = "a name without its end";
                break;
            }
            case CUST_TEAM_NAME:
            case CUST_SHORT_TEAM_NAME: {
                std::uint32_t chars = PayloadSize(int(type)) / 2;
                bool ended = false;
                for (std::uint32_t i = 0; i < chars && !ended; ++i) ended = StatsBytes::Get16(buffer + o + 6 + 2 * i) == 0;
                if (!ended) ok = false, why = "a name without its end";
                break;
            }
            case CUST_ABILITY:
                if (key >= h.numAbilities) {
                    if (h.numAbilities >= kShippedRatings) {
                        // The third value names the shipped ability the added one was made from.
                        // It must lie inside the shipped table, which also rules out the unused
                        // value 0xffff.
                        ok = false, why = "more abilities than the shipped ratings hold";
                    } else if (int(third) >= m_Sizes.numAbilities || int(third) >= kShippedRatings) {
                        ok = false, why = "an added ability made from no ability";
                    } else {
                        // An added ability inherits the shipped rating of its origin. A mere check
                        // passes no list, and then only the count moves.
                        if (shipped != nullptr && !shipped->empty())
                            (*shipped)[std::size_t(h.numAbilities)] = (*shipped)[third];
                        ++h.numAbilities;
                    }
                }
                break;
            case CUST_LIKENESS:
                if (key >= h.numLikenesses) {
                    if (h.numLikenesses >= kMaxCount) ok = false, why = "too many added likenesses";
                    else ++h.numLikenesses;
                }
                break;
            default: break;
        }
        // Leaves the offset at the faulty record, so that the caller can report where it lies.
        if (!ok) break;
        o += size;
    }
    at = o;
    return ok;
}

// Takes over the bytes that already lie in the active buffer. The holder's counts must have been
// set to the shipped sizes beforehand, because the scan adds to them. One bad record discards all
// customisations, not just that record.
bool StatsDatabase::ParseLoadedData() {
    Holder& h = *m_pActive;
    h.used = kCustomisationBufferSize - RecordStart();
    const char* why = "";
    std::uint32_t o = 0;
    if (!ScanRecords(h.buffer, h, &m_ShippedRatings, why, o)) {
        kvoPrintf("StatsDatabase::ParseLoadedData: %s at offset %u; customisations cleared\n", why, unsigned(o));
        ClearCustomisations();
        return false;
    }
    // The used length is not stored anywhere; it follows from where the scan met the end.
    h.used = o - RecordStart();
    h.cursor = RecordStart();
    m_Loaded = true;
    // The main data now equals what was loaded, so there is nothing to save yet.
    if (m_pActive == &m_Main) m_Changed[0] = m_Changed[1] = false;
    return true;
}

// Hands out the main buffer itself, not a copy, so the bytes change with the next edit. The length
// covers the team flags and the records but not the fill, which is the form
// CheckCustomisationBytes expects.
std::uint32_t StatsDatabase::GetCustomisationBytes(const std::uint8_t*& bytes) const {
    bytes = m_Main.buffer;
    return m_Main.buffer != nullptr ? RecordStart() + m_Main.used : 0;
}

namespace {
// A whole buffer made of a saved one's team flags and records, the rest
// unused.
std::vector<std::uint8_t> WholeCustomisationBuffer(const std::uint8_t* bytes, std::uint32_t size) {
    // Starting from 0xFF puts an end marker directly behind the copied records, however short the
    // saved data is.
    std::vector<std::uint8_t> whole(StatsDatabase::kCustomisationBufferSize, 0xff);
    std::memcpy(whole.data(), bytes, std::min<std::uint32_t>(size, StatsDatabase::kCustomisationBufferSize));
    return whole;
}
}  // namespace

// Tests saved bytes without changing the database. The number of players is set only on success,
// and the reason only on failure.
bool StatsDatabase::CheckCustomisationBytes(const std::uint8_t* bytes, std::uint32_t size, int& players,
                                            std::string& why) const {
    if (bytes == nullptr || size < RecordStart() || size > kCustomisationBufferSize) {
        why = "the customisations are not the size of their buffer";
        return false;
    }
    const std::vector<std::uint8_t> whole = WholeCustomisationBuffer(bytes, size);
    // A temporary holder takes the counts, so the active one keeps its own even when the scan
    // fails halfway.
    Holder counts;
    counts.numPlayers = m_Sizes.numPlayers;
    counts.numFirstNames = m_Sizes.numFirstNames;
    counts.numSurnames = m_Sizes.numSurnames;
    counts.numAbilities = m_Sizes.numAbilities;
    counts.numLikenesses = m_Sizes.numLikenesses;
    const char* fault = "";
    std::uint32_t end = 0;
    if (!ScanRecords(whole.data(), counts, nullptr, fault, end)) {
        why = std::string("the customisations hold ") + fault;
        return false;
    }
    // The records must end exactly at the given length. Leftover bytes, even plain 0xFF fill, are
    // refused.
    if (end != size) {
        why = "the customisations' records do not end where their length says";
        return false;
    }
    players = counts.numPlayers;
    return true;
}

// Replaces the main customisations in a fixed order: bytes, shipped counts, scan, mode, tables,
// values, ratings. Each step uses the one before it. Lengths are not judged here;
// CheckCustomisationBytes does that.
void StatsDatabase::InstallCustomisationBytes(const std::uint8_t* bytes, std::uint32_t size) {
    if (m_Main.buffer == nullptr) return;
    const std::vector<std::uint8_t> whole = WholeCustomisationBuffer(bytes, size);
    m_pActive = &m_Main;
    std::memcpy(m_Main.buffer, whole.data(), kCustomisationBufferSize);
    m_Main.numPlayers = m_Sizes.numPlayers;
    m_Main.numFirstNames = m_Sizes.numFirstNames;
    m_Main.numSurnames = m_Sizes.numSurnames;
    m_Main.numAbilities = m_Sizes.numAbilities;
    m_Main.numLikenesses = m_Sizes.numLikenesses;
    // On failure the overlay has already been cleared and the ratings calculated, so nothing is
    // left to do.
    if (!ParseLoadedData()) return;
    m_AppliedMode = DecideAppliedMode();
    if (m_AppliedMode) ApplyCustomisationsForQuickerSimulation();
    // The loaded records may have added players, and each id needs a place in the values table.
    if (m_PlayerValues.size() < std::size_t(GetNumPlayers())) m_PlayerValues.resize(std::size_t(GetNumPlayers()), 0);
    ReCalculateTeamRatings();
}

// Empties the active holder and sets its counts back to the shipped sizes. The records in the base
// tables are not restored here.
void StatsDatabase::ClearCustomisations() {
    Holder& h = *m_pActive;
    std::memset(h.buffer, 0, kTeamFlagBytes);
    // The flags are cleared to 0 but the records to 0xFF, because a type word of 0 would not be
    // read as the end.
    std::memset(h.buffer + kTeamFlagBytes, 0xff, kCustomisationBufferSize - kTeamFlagBytes);
    h.used = 0;
    h.cursor = RecordStart();
    m_NumTeams = std::min<int>(m_Sizes.numTeams, int(m_Teams.size()));
    h.numPlayers = m_Sizes.numPlayers;
    h.numAbilities = m_Sizes.numAbilities;
    h.numLikenesses = m_Sizes.numLikenesses;
    h.numFirstNames = m_Sizes.numFirstNames;
    h.numSurnames = m_Sizes.numSurnames;
    // Table counts, mode and ratings belong to the main data; clearing another holder leaves them
    // alone.
    if (m_pActive == &m_Main) {
        m_NumTeamNames = m_Sizes.numTeamNames;
        m_NumShortTeamNames = m_Sizes.numShortTeamNames;
        m_NumKits = m_Sizes.numKits;
        m_NumFlags = m_Sizes.numFlags;
        m_Changed[0] = m_Changed[1] = false;
        m_AppliedMode = DecideAppliedMode();
        ReCalculateTeamRatings();
    }
}

int StatsDatabase::RemoveRecordAt(std::uint32_t offset) {
    m_pActive->cursor = offset;
    return RemoveCustomisation();
}

// Removes the record under the cursor. If it was an addition, the higher indices of its kind move
// down by one and the records that refer to them are corrected, so the numbering stays without
// gaps. Generated players, and names still in use, are refused with 0.
int StatsDatabase::RemoveCustomisation() {
    Holder& h = *m_pActive;
    const std::uint32_t o = h.cursor;
    if (o < RecordStart() || o + 6 > RecordEnd()) return 0;
    const int type = int(Word(o, 0));
    const std::uint32_t size = RecordSize(type);
    if (size == 0 || type == CUST_GENERATED_PLAYER) return 0;
    const short key = short(Word(o, 1));

    // Every other record of a type, as offsets, for the re-indexing below.
    auto eachRecord = [&](int wanted, auto&& fn) {
        // The callbacks change keys and fields in place but no sizes, so the offsets of the walk
        // stay valid. The record being removed is passed over.
        for (std::uint32_t r = Locate(wanted, -1, RecordStart()); r; r = Locate(wanted, -1, r + RecordSize(wanted)))
            if (r != o) fn(r);
    };
    // With key 1001, a 1003 becomes 1002, while 1001 and lower stay. The comparison is signed, so
    // an empty reference of 0xffff stays -1.
    auto lowerAbove = [&](std::uint8_t* field) {
        unsigned v = StatsBytes::Get16(field);
        if (short(v) > key) StatsBytes::Set16(field, v - 1);
    };

    // Only an added player shifts the others. Removing the edit of a shipped player just drops the
    // record, as his id remains in use.
    if (type == CUST_PLAYER && key >= m_Sizes.numPlayers) {
        eachRecord(CUST_TEAM, [&](std::uint32_t r) {
            std::uint8_t* team = h.buffer + r + 6;
            short teamId = short(Word(r, 1));
            for (int s = 0; s < TeamStats::kSlots; ++s) {
                // The slots start at byte 18 of the team record. The team table is corrected along
                // with the buffer, because in applied mode it holds the same slots.
                lowerAbove(team + 18 + 2 * s);
                if (teamId >= 0 && teamId < int(m_Teams.size())) lowerAbove(m_Teams[std::size_t(teamId)].m_Bytes + 18 + 2 * s);
            }
        });
        eachRecord(CUST_PLAYER, [&](std::uint32_t r) {
            if (short(Word(r, 1)) > key) {
                SetWord(r, 1, Word(r, 1) - 1);
                // A player also carries his id inside his record, at byte 8, and it must go on
                // matching the key.
                lowerAbove(h.buffer + r + 6 + 8);
            }
        });
        --h.numPlayers;
    } else if (type == CUST_FIRST_NAME || type == CUST_SURNAME) {
        bool first = type == CUST_FIRST_NAME;
        // A name still in use must not go: lowering the higher indices would leave its users
        // pointing at a different name.
        if (CountCustomisationReferences(type, key) > 0) return 0;
        // First names lie at byte 8 of a team and byte 0 of a player, surnames at bytes 6 and 2.
        eachRecord(CUST_TEAM, [&](std::uint32_t r) { lowerAbove(h.buffer + r + 6 + (first ? 8 : 6)); });
        eachRecord(CUST_PLAYER, [&](std::uint32_t r) { lowerAbove(h.buffer + r + 6 + (first ? 0 : 2)); });
        eachRecord(type, [&](std::uint32_t r) {
            if (short(Word(r, 1)) > key) SetWord(r, 1, Word(r, 1) - 1);
        });
        --(first ? h.numFirstNames : h.numSurnames);
    } else if (type == CUST_ABILITY && key >= m_Sizes.numAbilities) {
        // Byte 10 of a player record is his ability index; edited and added players alike may
        // point to a higher added ability.
        eachRecord(CUST_PLAYER, [&](std::uint32_t r) { lowerAbove(h.buffer + r + 6 + 10); });
        eachRecord(CUST_ABILITY, [&](std::uint32_t r) {
            if (short(Word(r, 1)) > key) SetWord(r, 1, Word(r, 1) - 1);
        });
        --h.numAbilities;
    } else if (type == CUST_LIKENESS && key >= m_Sizes.numLikenesses) {
        // Byte 4 of a player record is his likeness index.
        eachRecord(CUST_PLAYER, [&](std::uint32_t r) { lowerAbove(h.buffer + r + 6 + 4); });
        eachRecord(CUST_LIKENESS, [&](std::uint32_t r) {
            if (short(Word(r, 1)) > key) SetWord(r, 1, Word(r, 1) - 1);
        });
        --h.numLikenesses;
    }

    // Comes last, because the corrections above still use offsets that this move would change.
    RemoveRaw(o);
    return 1;
}

// Closes the gap without correcting any index. With the end at 1000 and a record of 100 bytes at
// 400, the 500 bytes from 500 on move to 400, and 900 to 999 are filled with 0xFF.
void StatsDatabase::RemoveRaw(std::uint32_t o) {
    Holder& h = *m_pActive;
    const std::uint32_t size = RecordSize(int(Word(o, 0)));
    std::uint32_t end = RecordEnd();
    std::memmove(h.buffer + o, h.buffer + o + size, end - o - size);
    std::memset(h.buffer + end - size, 0xff, size);
    h.used -= size;
    if (h.used == 0) m_Changed[0] = m_Changed[1] = false;
}

// Counts the references held by overlay records; the base tables are not searched. Team and player
// records are read by fixed byte offsets, which must match those in RemoveCustomisation.
int StatsDatabase::CountCustomisationReferences(int type, short index) {
    int count = 0;
    auto fieldEquals = [&](std::uint32_t r, int offset) { return short(StatsBytes::Get16(m_pActive->buffer + r + 6 + offset)) == index; };
    auto each = [&](int wanted, auto&& fn) {
        for (std::uint32_t r = Locate(wanted, -1, RecordStart()); r; r = Locate(wanted, -1, r + RecordSize(wanted))) fn(r);
    };
    switch (type) {
        case CUST_PLAYER:
            each(CUST_TEAM, [&](std::uint32_t r) {
                for (int s = 0; s < TeamStats::kSlots; ++s)
                    if (fieldEquals(r, 18 + 2 * s)) {
                        ++count;
                        // A team counts once, even if the player stands in several of its slots.
                        break;
                    }
            });
            break;
        case CUST_TEAM_NAME: each(CUST_TEAM, [&](std::uint32_t r) { count += fieldEquals(r, 2); }); break;
        case CUST_SHORT_TEAM_NAME: each(CUST_TEAM, [&](std::uint32_t r) { count += fieldEquals(r, 4); }); break;
        case CUST_FIRST_NAME:
            each(CUST_TEAM, [&](std::uint32_t r) { count += fieldEquals(r, 8); });
            each(CUST_PLAYER, [&](std::uint32_t r) { count += fieldEquals(r, 0); });
            break;
        case CUST_SURNAME:
            each(CUST_TEAM, [&](std::uint32_t r) { count += fieldEquals(r, 6); });
            each(CUST_PLAYER, [&](std::uint32_t r) { count += fieldEquals(r, 2); });
            break;
        case CUST_ABILITY: each(CUST_PLAYER, [&](std::uint32_t r) { count += fieldEquals(r, 10); }); break;
        case CUST_LIKENESS: each(CUST_PLAYER, [&](std::uint32_t r) { count += fieldEquals(r, 4); }); break;
        case CUST_KIT:
            each(CUST_TEAM, [&](std::uint32_t r) {
                for (int k = 0; k < 4; ++k)
                    count += int(StatsBytes::Get16(m_pActive->buffer + r + 6 + 96 + 2 * k) & 0xfff) == index;
            });
            break;
        case CUST_FLAG:
            each(CUST_TEAM, [&](std::uint32_t r) {
                // The flag index takes the low 10 bits of the word at byte 104.
                count += int(StatsBytes::Get16(m_pActive->buffer + r + 6 + 104) & 0x3ff) == index;
            });
            break;
        default: break;
    }
    return count;
}

// Two rules apply: an edit of a shipped record is redundant if it equals the shipped one, an added
// record if no overlay record refers to it.
bool StatsDatabase::RecordIsRedundant(std::uint32_t o, const RecordTables& shipped) {
    const int type = int(Word(o, 0));
    const short key = short(Word(o, 1));
    const std::uint8_t* payload = m_pActive->buffer + o + 6;
    switch (type) {
        case CUST_TEAM:
            return key >= 0 && key < int(shipped.teams.size()) &&
                   std::memcmp(payload, shipped.teams[std::size_t(key)].m_Bytes, TeamStats::kSize) == 0;
        case CUST_PLAYER:
            if (key >= 0 && key < m_Sizes.numPlayers)
                return key < int(shipped.players.size()) &&
                       SamePlayer(*reinterpret_cast<const PlayerStats*>(payload), shipped.players[std::size_t(key)]);
            return CountCustomisationReferences(CUST_PLAYER, key) == 0;
        case CUST_TEAM_NAME: {
            int chars = m_Sizes.teamNameChars;
            // The whole shipped entry must exist before it is compared, since names lie end to end
            // in one array.
            if (key < 0 || key >= m_NumTeamNames || std::size_t(key + 1) * std::size_t(chars) > shipped.teamNames.size())
                return false;
            return Normalised(reinterpret_cast<const unsigned short*>(payload), chars, false) ==
                   Normalised(&shipped.teamNames[std::size_t(key) * std::size_t(chars)], chars, false);
        }
        case CUST_FIRST_NAME:
        // Name records are additions, so there is no shipped text to compare; they live only as
        // long as someone uses them.
        case CUST_SURNAME:
            return CountCustomisationReferences(type, key) == 0;
        case CUST_ABILITY:
            if (key >= 0 && key < m_Sizes.numAbilities)
                return key < int(shipped.abilities.size()) && SameStats(*reinterpret_cast<const AbilityStats*>(payload), shipped.abilities[std::size_t(key)]);
            return CountCustomisationReferences(CUST_ABILITY, key) == 0;
        case CUST_LIKENESS:
            if (key >= 0 && key < m_Sizes.numLikenesses)
                return key < int(shipped.likenesses.size()) && *reinterpret_cast<const LikenessStats*>(payload) == shipped.likenesses[std::size_t(key)];
            return CountCustomisationReferences(CUST_LIKENESS, key) == 0;
        case CUST_KIT:
            return key >= 0 && key < int(shipped.kits.size()) &&
                   std::memcmp(payload, &shipped.kits[std::size_t(key)], SingleKitData::kSize) == 0;
        case CUST_FLAG:
            return key >= 0 && key < int(shipped.flags.size()) &&
                   std::memcmp(payload, &shipped.flags[std::size_t(key)], FlagData::kSize) == 0;
        default:
            return false;  // short names and generated players are kept
    }
}

// Goes through the records once, removing duplicates and redundant records, and tells whether
// anything went. A record already passed is not looked at again, even if a later removal takes its
// last reference.
bool StatsDatabase::RemoveRedundantCustomisations() {
    // A record changes nothing when it equals the shipped record. In applied
    // mode the tables hold the customisations themselves (and aged stats),
    // so they would match every record and the edits would be dropped: the
    // shipped records are read again from the files instead.
    std::vector<TeamStats> teams;
    std::vector<PlayerStats> players;
    std::vector<AbilityStats> abilities;
    std::vector<LikenessStats> likenesses;
    std::vector<SingleKitData> kits;
    std::vector<FlagData> flags;
    std::vector<unsigned short> teamNames;
    const RecordTables live{m_Teams, m_Players, m_Abilities, m_Likenesses, m_Kits, m_Flags, m_TeamNames};
    const RecordTables reread{teams, players, abilities, likenesses, kits, flags, teamNames};
    // The files are read only in applied mode; otherwise the live tables still hold the shipped
    // records and serve directly.
    if (m_AppliedMode) ReadRecordTables(reread);
    const RecordTables& shipped = m_AppliedMode ? reread : live;

    bool removed = false;
    std::uint32_t o = RecordStart();
    while (o + 6 <= RecordEnd()) {
        const int type = int(Word(o, 0));
        const std::uint32_t size = RecordSize(type);
        if (type == int(kEnd) || size == 0) break;
        // One record per type and key: the first stays, and since the
        // record stays, removing its copies re-indexes nothing.
        const short key = short(Word(o, 1));
        // After a removal the following record lies at the same offset, so the search goes on from
        // d and not behind it.
        for (std::uint32_t d = Locate(type, key, o + size); d; d = Locate(type, key, d)) {
            RemoveRaw(d);
            removed = true;
        }
        // The removal can be refused, and then the walk steps over the record. Without this second
        // condition it would stay at the same offset for ever.
        if (RecordIsRedundant(o, shipped) && RemoveRecordAt(o)) {
            removed = true;
            continue;  // the next record has moved here
        }
        o += size;
    }
    m_pActive->cursor = RecordStart();
    return removed;
}

// Takes back the customisations of one flagged team: its record, its squad, its names, kits and
// flag. A team whose flag is not 1 is left alone.
void StatsDatabase::DeleteCustomisedTeam(short team) {
    if (team < 0 || team >= kTeamFlagBytes || m_pActive->buffer[team] != 1) return;
    const TeamStats* t = GetTeamStats(team);
    if (!t) return;
    // The copy is needed because the removals below move or drop the record that t may point to.
    TeamStats copy = *t;
    // Removes the first record of a type and key, if there is one. A record that does not exist is
    // no error, as a team may have edited only some of its parts.
    auto removeFirst = [&](int type, short key) {
        if (std::uint32_t o = Locate(type, key, RecordStart())) return RemoveRecordAt(o) != 0;
        return false;
    };
    // The team goes before the names, and each player before his own names, because a name that is
    // still referred to cannot be removed.
    removeFirst(CUST_TEAM, team);
    for (int s = 0; s < TeamStats::kSlots; ++s) {
        short id = copy.GetSlot(s);
        if (id < 0) continue;
        const PlayerStats* p = GetPlayerStats(id);
        if (!p) continue;
        PlayerStats player = *p;
        short playerId = short(player.GetPlayerId());
        bool addedPlayer = playerId >= m_Sizes.numPlayers;
        removeFirst(CUST_PLAYER, playerId);
        removeFirst(CUST_LIKENESS, short(player.GetLikeness()));
        removeFirst(CUST_ABILITY, short(player.GetAbility()));
        // Names below the shipped count have no record in the overlay, so only added ones are
        // tried.
        if (player.GetFirstName() >= unsigned(m_Sizes.numFirstNames)) removeFirst(CUST_FIRST_NAME, short(player.GetFirstName()));
        if (player.GetSurname() >= unsigned(m_Sizes.numSurnames)) removeFirst(CUST_SURNAME, short(player.GetSurname()));
        // The team record is already gone, so the removal could not correct its slots; the copy is
        // adjusted by hand. If 1001 was removed, a later slot with 1003 now reads 1002. Earlier
        // slots are finished and need no change.
        if (addedPlayer)
            for (int later = s + 1; later < TeamStats::kSlots; ++later)
                if (copy.GetSlot(later) > playerId) copy.SetSlot(later, copy.GetSlot(later) - 1);
    }
    removeFirst(CUST_TEAM_NAME, short(copy.GetFullNameIndex()));
    if (copy.GetManagerFirstName() >= unsigned(m_Sizes.numFirstNames)) removeFirst(CUST_FIRST_NAME, short(copy.GetManagerFirstName()));
    if (copy.GetManagerSurname() >= unsigned(m_Sizes.numSurnames)) removeFirst(CUST_SURNAME, short(copy.GetManagerSurname()));
    for (int k = 0; k < 4; ++k) removeFirst(CUST_KIT, short(copy.GetKitIndex(k)));
    removeFirst(CUST_FLAG, short(copy.GetFlagIndex()));
    m_pActive->buffer[team] = 0;
    // The rating is worked out again from what remains once the team's records are gone.
    ReCalculateTeamRating(team);
}

// Copies the overlay into the tables and then ages only the abilities that were copied just now,
// as marked in the list. Without applied mode or records nothing happens.
void StatsDatabase::ApplyCustomisationsForQuickerSimulation() {
    if (!m_AppliedMode || m_pActive->used == 0) return;
    // The load ages the ability records after copying them in; a copy made
    // later would otherwise put the unaged saved stats back over the aged.
    std::vector<bool> copied;
    CopyCustomisationsIntoTables(copied);
    AdjustPlayersToTheirAge(&copied);
}

// Replays the records in buffer order over the shipped part of the tables. Added records have keys
// past that part, are skipped and stay in the buffer. The list returns which ability records were
// overwritten and so hold unaged stats.
void StatsDatabase::CopyCustomisationsIntoTables(std::vector<bool>& copied) {
    // Sized before the early return, so the caller receives a complete list even when nothing is
    // copied.
    copied.assign(m_Abilities.size(), false);
    if (!m_AppliedMode || m_pActive->used == 0) return;
    for (std::uint32_t o = RecordStart(); o + 6 <= RecordEnd();) {
        const int type = int(Word(o, 0));
        const std::uint32_t size = RecordSize(type);
        if (type == int(kEnd)) break;
        // Without a valid size the next record cannot be found, so the overlay is cleared and the
        // walk ends.
        if (size == 0 || o + size > RecordEnd()) {
            ClearCustomisations();
            return;
        }
        const short key = short(Word(o, 1));
        const std::uint8_t* payload = m_pActive->buffer + o + 6;
        // A negative key would index in front of the tables, so such a record is stepped over.
        if (key >= 0) switch (type) {
            case CUST_TEAM:
                if (key < m_Sizes.numTeams && key < int(m_Teams.size())) std::memcpy(&m_Teams[std::size_t(key)], payload, TeamStats::kSize);
                break;
            case CUST_PLAYER:
                if (key < m_Sizes.numPlayers) std::memcpy(&m_Players[std::size_t(key)], payload, PlayerStats::kSize);
                break;
            case CUST_TEAM_NAME:
                if (key < m_Sizes.numTeamNames)
                    std::memcpy(&m_TeamNames[std::size_t(key) * std::size_t(m_Sizes.teamNameChars)], payload, PayloadSize(type));
                break;
            case CUST_ABILITY:
                if (key < m_Sizes.numAbilities && key < int(m_Abilities.size())) {
                    std::memcpy(&m_Abilities[std::size_t(key)], payload, AbilityStats::kSize);
                    *GetAbilityFormBoost(key) = FormBoost();  // the saved stats carry no boost
                    // Tells AdjustPlayersToTheirAge that this record has to be aged again.
                    copied[std::size_t(key)] = true;
                }
                break;
            case CUST_LIKENESS:
                if (key < m_Sizes.numLikenesses) std::memcpy(&m_Likenesses[std::size_t(key)], payload, LikenessStats::kSize);
                break;
            case CUST_KIT:
                if (key < m_Sizes.numKits) std::memcpy(&m_Kits[std::size_t(key)], payload, SingleKitData::kSize);
                break;
            case CUST_FLAG:
                if (key < m_Sizes.numFlags) std::memcpy(&m_Flags[std::size_t(key)], payload, FlagData::kSize);
                break;
            case CUST_GENERATED_PLAYER:
                if (key < m_Sizes.numPlayers) {
                    // Builds the player anew from his seed, with the key as his id and the third
                    // value as his ability. The nationality lists must be filled by then; with
                    // empty lists each pick would be 0.
                    GeneratedPlayerSeed seed;
                    seed.birthDay = std::uint16_t(StatsBytes::Get16(payload));
                    seed.nationality = payload[2];
                    seed.position = payload[3];
                    BuildGeneratedPlayer(seed, key, short(Word(o, 2)), m_Players[std::size_t(key)]);
                }
                break;
            default: break;
        }
        o += size;
    }
}

// Returns a new list that the caller has to delete. It goes by the team flags, not the records.
std::vector<short>* StatsDatabase::GetCustomisedTeamsList() const {
    auto* list = new std::vector<short>;
    for (int t = 0; t < kTeamFlagBytes; ++t)
        if (m_pActive->buffer[t] == 1) list->push_back(short(t));
    return list;
}

// Returns the whole active buffer, fill included, as a new array that the caller must free with
// delete[].
std::uint8_t* StatsDatabase::CreateCustomisationBufferCopy() const {
    auto* copy = new std::uint8_t[kCustomisationBufferSize];
    std::memcpy(copy, m_pActive->buffer, kCustomisationBufferSize);
    return copy;
}
