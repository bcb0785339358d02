/*
 * Turns the running career into one block of bytes and back. SeasonSave::Write lets each part
 * append to a scratch buffer, wraps each result as a tagged section and puts a header with length
 * and CRC in front. SeasonSave::Read checks that header, finds the sections, parses them into
 * temporary objects and copies these into the globals once the last has been accepted. SaveWriter
 * and SaveReader are the byte layer under both. Fields inside a section carry no names, so each
 * writer and its reader must keep the same fields in the same order and width.
 */
#include "career/SeasonSave.h"

#include "career/NewsManager.h"
#include "career/SeasonQueries.h"
#include "foundation/MathUtil.h"
#include "foundation/XmlFile.h"
#include "gamedata/FormStats.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/Date.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <type_traits>

namespace {

// ---- little-endian bytes

class SaveWriter {
public:
    // The writer keeps a reference to the caller's vector, which must outlive it. Several writers,
    // or direct appends, can share one vector because each write goes to its current end.
    explicit SaveWriter(std::vector<std::uint8_t>& out) : m_Out(out) {}
    void U8(unsigned v) { m_Out.push_back(std::uint8_t(v)); }
    // Low byte first, whatever the machine's own order: 0x1234 goes out as 34 12. The wider writes
    // are built from this one, so they keep the same order.
    void U16(unsigned v) {
        U8(v & 0xff);
        U8(v >> 8 & 0xff);
    }
    void U32(std::uint32_t v) {
        U16(v & 0xffff);
        U16(v >> 16);
    }
    // A negative number goes out as its two's complement bits, so -1 is ff ff ff ff, and S32 on
    // the reading side turns it back.
    void S32(std::int32_t v) { U32(std::uint32_t(v)); }
    void U64(std::uint64_t v) {
        U32(std::uint32_t(v));
        U32(std::uint32_t(v >> 32));
    }
    // Raw bytes with no length in front; the reader must know the size from a count written before
    // or from a fixed array size.
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        m_Out.insert(m_Out.end(), b, b + n);
    }
    // The count comes first as 32 bits, then 2 bytes an id, which is the layout SaveReader::Ids
    // expects.
    void Ids(const std::vector<std::uint16_t>& ids) {
        U32(std::uint32_t(ids.size()));
        for (std::uint16_t id : ids) U16(id);
    }
    // Records whose bytes are the store's own.
    template <class T>
    void Records(const T* records, int count) {
        // The records go out as they lie in memory, padding and byte order included, so a change
        // to such a struct changes the save's layout. Types with pointers or owned storage to
        // follow must not come this way; the assert catches those that are not trivially copyable.
        static_assert(std::is_trivially_copyable_v<T>);
        U32(std::uint32_t(count));
        Bytes(records, sizeof(T) * std::size_t(count));
    }

private:
    std::vector<std::uint8_t>& m_Out;
};

// Every read past the end gives 0 and marks the reader failed; the first
// fault's message is kept.
class SaveReader {
public:
    // The reader borrows the bytes without copying them, so the data must stay alive while it is
    // used.
    SaveReader(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}
    // The error text doubles as the failed flag, so a message given to Fail must never be empty.
    bool Ok() const { return m_Error.empty(); }
    const std::string& Error() const { return m_Error; }
    // Returns false so that a caller can fail and return in one statement. A later message is
    // dropped, since faults after the first are often just its results.
    bool Fail(const std::string& why) {
        if (m_Error.empty()) m_Error = why;
        return false;
    }
    std::size_t Left() const { return m_Size - m_Pos; }
    bool AtEnd() const { return m_Pos == m_Size; }
    unsigned U8() {
        // The failed state is tested before the length, so after a fault the position stays put
        // and each later read gives 0. Parsers can thus read a run of fields and test Ok once at
        // its end.
        if (!Ok() || Left() < 1) return Fail("the data ends early"), 0u;
        return m_Data[m_Pos++];
    }
    unsigned U16() {
        // The low byte is read in a statement of its own because the order in which the operands
        // of | are evaluated is not fixed. Bytes 34 12 give 0x1234; U32 and U64 split their reads
        // for the same reason.
        const unsigned lo = U8();
        return lo | U8() << 8;
    }
    std::uint32_t U32() {
        const std::uint32_t lo = U16();
        return lo | std::uint32_t(U16()) << 16;
    }
    std::int32_t S32() { return std::int32_t(U32()); }
    std::uint64_t U64() {
        const std::uint64_t lo = U32();
        return lo | std::uint64_t(U32()) << 32;
    }
    bool Bytes(void* p, std::size_t n) {
        // All or nothing: when fewer than n bytes are left, the destination keeps what it held and
        // the position does not move.
        if (!Ok() || Left() < n) return Fail("the data ends early");
        if (n == 0) return true;  // an empty record list may have no store behind it
        std::memcpy(p, m_Data + m_Pos, n);
        m_Pos += n;
        return true;
    }
    // A count that its store holds and the data can hold (each entry at
    // least unit bytes).
    std::uint32_t Count(std::uint32_t max, std::size_t unit, const char* what) {
        const std::uint32_t n = U32();
        if (!Ok()) return 0;
        // Dividing the bytes left avoids the overflow that n * unit could meet. With 9 bytes left
        // and a unit of 2, a count of 4 passes and 5 fails. Callers size their vectors by the
        // result, so this also keeps a wrong count from asking for a huge allocation.
        if (n > max || (unit != 0 && n > Left() / unit)) {
            Fail(std::string(what) + " holds " + std::to_string(n) + " entries, more than its store");
            return 0;
        }
        return n;
    }
    bool Ids(std::vector<std::uint16_t>& ids, std::uint32_t max, unsigned limit, const char* what) {
        // The limit is exclusive: with a limit of 380 the ids 0 to 379 pass. After a failed Count
        // n is 0, so the list is left empty and the result is false.
        const std::uint32_t n = Count(max, 2, what);
        ids.clear();
        ids.reserve(n);
        for (std::uint32_t i = 0; i < n && Ok(); ++i) {
            const unsigned id = U16();
            if (id >= limit) return Fail(std::string(what) + " names id " + std::to_string(id) + ", which is out of range");
            ids.push_back(std::uint16_t(id));
        }
        return Ok();
    }
    template <class T, std::size_t N>
    bool Records(std::array<T, N>& store, int& count, const char* what) {
        static_assert(std::is_trivially_copyable_v<T>);
        // N is the array's capacity, so a count that passes fits the store. The caller's count is
        // changed only after the bytes are in, and on failure keeps its old value.
        const std::uint32_t n = Count(std::uint32_t(N), sizeof(T), what);
        if (!Ok() || !Bytes(store.data(), sizeof(T) * n)) return false;
        count = int(n);
        return true;
    }

private:
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::size_t m_Pos = 0;
    std::string m_Error;
};

// Team ids are checked against the database; before one is loaded, against
// its store.
unsigned TeamLimit() {
    // An exclusive upper bound for team ids, so a team is valid when it is below the result.
    const int n = gStatsDatabase.GetNumTeams();
    return n > 0 ? unsigned(n) : unsigned(StatsDatabase::kMaxTeams);
}

// For places that may be empty, such as carried points and round slots; where a real team is
// required, the callers compare with TeamLimit directly.
bool IsTeamOrNone(unsigned team) { return team == kNoTeam || team < TeamLimit(); }

// Packs four letters so that U32, writing the low byte first, puts them in the file in reading
// order: "SEAS" becomes 0x53414553 and goes out as S, E, A, S. The name must have at least four
// characters, as exactly four are read.
std::uint32_t Tag(const char* name) {
    return std::uint32_t(std::uint8_t(name[0])) | std::uint32_t(std::uint8_t(name[1])) << 8 |
           std::uint32_t(std::uint8_t(name[2])) << 16 | std::uint32_t(std::uint8_t(name[3])) << 24;
}

// ---- news

struct SavedStory {
    // One story between the bytes and the live object: infoId picks the class that MakeStory
    // builds, or marks an item of the end-of-season report.
    unsigned infoId = 0;
    std::int32_t flag = 0;
    std::vector<unsigned short> text;  // ended by 0
};
// These bounds apply on reading. Together with the bytes that remain, they limit what ReadNews and
// ReadStory allocate.
constexpr std::uint32_t kMaxStories = 20000;
constexpr std::uint32_t kMaxStoryUnits = 8192;

// The fixed part of a story is 10 bytes: 2 for the id, 4 for the flag and 4 for the text's length.
// ReadNews uses that figure as the least size of an entry.
void WriteStory(SaveWriter& w, const NewsStory& story) {
    const MenuInfo* info = story.GetInfo();
    w.U16(info != nullptr ? unsigned(info->GetId()) : 0);
    w.S32(story.m_Flag);
    const unsigned short* p = story.m_Text.GetBuffer();
    // The text is gathered first because its length must go out before its units. The closing 0 is
    // not saved, and a null buffer is written as an empty text.
    std::vector<unsigned short> units;
    for (; p != nullptr && *p != 0; ++p) units.push_back(*p);
    w.U32(std::uint32_t(units.size()));
    for (unsigned short u : units) w.U16(u);
}

// Reads one story and checks that its class belongs where it was found; report tells the
// end-of-season report from the news lists.
bool ReadStory(SaveReader& r, SavedStory& out, bool report) {
    out.infoId = r.U16();
    out.flag = r.S32();
    const std::uint32_t n = r.Count(kMaxStoryUnits, 2, "a story's text");
    out.text.clear();
    for (std::uint32_t i = 0; i < n && r.Ok(); ++i) {
        const unsigned u = r.U16();
        // A 0 inside the text would end it early once it is used as a zero-ended string. A read
        // past the end also gives 0 here, but then the earlier message is the one that stays.
        if (u == 0) return r.Fail("a story's text holds a 0");
        out.text.push_back((unsigned short)u);
    }
    // Puts back the ending 0 that WriteStory left out; UnicodeString is later given just the
    // pointer, without a length.
    out.text.push_back(0);
    if (!r.Ok()) return false;
    // The report takes 333 alone, the lists take 332, 334 and 335. Refusing other ids here is what
    // lets MakeStory treat its default case as 335.
    const bool known = report ? out.infoId == 333 : (out.infoId == 332 || out.infoId == 334 || out.infoId == 335);
    if (!known) return r.Fail("a story of class " + std::to_string(out.infoId) + " has no list");
    return true;
}

// Returns a new object that the caller must hand on; InstallNews gives it to
// NewsManager::AddStory. The story must have passed ReadStory with report false.
NewsStory* MakeStory(const SavedStory& s) {
    NewsStory* story = nullptr;
    switch (s.infoId) {
    case 332: story = new CompetitionBigNewsStory; break;
    case 334: story = new FinancialNewsStory; break;
    default: story = new TeamAndCompetitionNewsStory; break;
    }
    story->m_Text = UnicodeString(s.text.data());
    story->m_Flag = s.flag;
    return story;
}

// The parsed news waits here, so that the live news is not touched until the other sections have
// been accepted too.
struct SavedNews {
    std::vector<SavedStory> lists[NewsManager::kLists];
    std::int32_t income = 0, bonus = 0;
    std::vector<SavedStory> report;
};

// The order is the lists by number, the two financial totals, then the report; ReadNews follows
// the same order.
void WriteNews(SaveWriter& w) {
    for (int l = 0; l < NewsManager::kLists; ++l) {
        const NewsManager::List& list = NewsManager::GetList(l);
        w.U32(std::uint32_t(list.size()));
        for (const NewsStory* story : list) WriteStory(w, *story);
    }
    w.S32(NewsManager::m_FinancialIncomeTotal);
    w.S32(NewsManager::m_FinancialBonusTotal);
    w.U32(std::uint32_t(EndOfSeasonReportItemManager::GetNumItems()));
    for (auto it = EndOfSeasonReportItemManager::GetEndOfSeasonReportItemsBegin();
         it != EndOfSeasonReportItemManager::GetEndOfSeasonReportItemsEnd(); ++it)
        WriteStory(w, **it);
}

bool ReadNews(SaveReader& r, SavedNews& out) {
    for (int l = 0; l < NewsManager::kLists && r.Ok(); ++l) {
        // Count has bounded n before the resize, and gives 0 on failure. ReadStory's result can be
        // ignored below because its failure is kept in the reader, which stops the loops and
        // decides the return value.
        const std::uint32_t n = r.Count(kMaxStories, 10, "a news list");
        out.lists[l].resize(n);
        for (std::uint32_t i = 0; i < n && r.Ok(); ++i) ReadStory(r, out.lists[l][i], false);
    }
    out.income = r.S32();
    out.bonus = r.S32();
    const std::uint32_t n = r.Count(kMaxStories, 10, "the end-of-season report");
    out.report.resize(n);
    for (std::uint32_t i = 0; i < n && r.Ok(); ++i) ReadStory(r, out.report[i], true);
    return r.Ok();
}

// Replaces the live news with the parsed news; it has no failure path, so it must be given news
// that ReadNews accepted.
void InstallNews(const SavedNews& news) {
    NewsManager::DeleteAllNewsStories();
    for (const auto& list : news.lists)
        for (const SavedStory& s : list) NewsManager::AddStory(MakeStory(s));
    // Set after the stories have been added, so the saved totals stand whatever deleting or adding
    // stories does to them.
    NewsManager::m_FinancialIncomeTotal = news.income;
    NewsManager::m_FinancialBonusTotal = news.bonus;
    EndOfSeasonReportItemManager::DeleteAllEndOfSeasonReportItems();
    for (const SavedStory& s : news.report) {
        auto* item = new EndOfSeasonReportItem;
        item->SetText(UnicodeString(s.text.data()));
        item->m_Flag = s.flag;
        EndOfSeasonReportItemManager::AddItem(item);
    }
}

}  // namespace

// ---- the season

void SeasonAdmin::WriteSaveData(std::vector<std::uint8_t>& out) const {
    // Each field goes out one by one instead of as a memory image, because the season holds maps,
    // vectors and pointers. ReadSaveData mirrors this order line by line, so a new field must be
    // put at the same place in both.
    SaveWriter w(out);
    w.Bytes(m_SeasonName, sizeof m_SeasonName);
    for (std::uint16_t c : m_TransferSearchCriteria) w.U16(c);
    for (std::int32_t v : {m_SingleCompetitionId, m_Mode, m_CalendarType, m_CustomOneLegGameEndRule, m_CustomTieDecider,
                           m_CustomCupFormat, m_RecordsSetting, m_NextSeasonState, m_ChosenCompetitionId, m_State,
                           m_Phase, m_CustomCompetitionBonus})
        w.S32(v);
    // The index is signed; its 16 bits are saved as they are and ReadSaveData casts them back
    // through std::int16_t.
    w.U16(std::uint16_t(m_SeasonIndex));
    w.U16(m_CustomNumTeams);
    w.U16(m_CustomNumGroups);
    w.U16(m_CustomQualifiersPerGroup);
    w.U16(m_SeasonStartDate);
    w.U16(m_CurrentDate);
    for (unsigned v : {unsigned(m_CustomNumLegs), unsigned(m_CustomMeetingsPerPair), unsigned(m_MatchStatsScale),
                       unsigned(m_SimulatedMatchCount), unsigned(m_MenuSetting8[0]), unsigned(m_MenuSetting8[1]),
                       unsigned(m_MenuExtra8[0]), unsigned(m_MenuExtra8[1])})
        w.U8(v);
    w.U16(m_MenuSetting16[0]);
    w.U16(m_MenuSetting16[1]);
    for (const CarriedPoints& c : m_CarriedPoints) {
        w.U16(c.m_TeamId);
        w.U8(c.m_Points);
    }
    for (std::uint16_t t : m_PackedTeamsPlayedToday) w.U16(t);
    for (std::uint16_t p : m_PlayersToRetire) w.U16(p);
    for (std::int32_t d : m_RetirementDays) w.S32(d);
    w.U32(std::uint32_t(m_HumanTeamIds.size()));
    for (short t : m_HumanTeamIds) w.U16(std::uint16_t(t));
    for (const auto& day : m_DayMatchIds) w.Ids(day);
    w.Ids(m_OtherMatchIds);
    // The leading byte keeps a missing map apart from an empty one: missing is the single byte 0,
    // empty is 1 followed by a count of 0. Each entry takes 6 bytes, the unit the reader gives to
    // Count.
    auto writeRefs = [&w](const std::multimap<unsigned, RoundRef>* map) {
        w.U8(map != nullptr);
        if (map == nullptr) return;
        w.U32(std::uint32_t(map->size()));
        for (const auto& [day, ref] : *map) {
            w.U16(day);
            w.U16(ref.m_CompetitionId);
            w.U16(ref.m_RoundIndex);
        }
    };
    writeRefs(m_pRoundStartDays);
    writeRefs(m_pRoundStartTeamMoves);
    w.U32(std::uint32_t(m_ExclusiveDateComps.size()));
    for (const ExclusiveDateComp& e : m_ExclusiveDateComps) {
        w.U16(e.m_StartDay);
        w.U16(e.m_EndDay);
        w.U16(e.m_CompetitionId);
    }
    w.Ids(m_CompsToWinEachMatchOf);
    w.Ids(m_CompsToLoseEachMatchOf);
    w.U32(std::uint32_t(m_TeamScores.size()));
    for (const auto& [team, score] : m_TeamScores) {
        w.U16(team);
        w.U16(score);
    }
    // The same presence byte as for the round dates, here with 3 bytes an entry: the team and its
    // count.
    w.U8(m_pTeamsPlayedToday != nullptr);
    if (m_pTeamsPlayedToday != nullptr) {
        w.U32(std::uint32_t(m_pTeamsPlayedToday->size()));
        for (const auto& [team, count] : *m_pTeamsPlayedToday) {
            w.U16(team);
            w.U8(count);
        }
    }
    // The team mover's pending moves.
    w.S32(m_TeamMover.m_IsDummyRun);
    // Each move takes 20 bytes: 4 for its own competition and round, then 16 for the rule (4, 2,
    // 2, 4, 2 and 2). The reader's Count relies on that figure.
    w.U32(m_TeamMover.GetNumPendingMoves());
    for (unsigned i = 0; i < m_TeamMover.GetNumPendingMoves(); ++i) {
        const TeamMover::PendingMove& m = m_TeamMover.GetPendingMove(i);
        w.U16(m.m_CompetitionId);
        w.U16(m.m_RoundIndex);
        w.S32(m.m_Rule.m_Rule);
        w.U16(m.m_Rule.m_CompetitionId);
        w.U16(m.m_Rule.m_RoundId);
        w.S32(m.m_Rule.m_PromotionType);
        w.U16(std::uint16_t(m.m_Rule.m_X));
        w.U16(std::uint16_t(m.m_Rule.m_Y));
    }
    // The pools by slot, positions as offsets into the season's own pools.
    w.Records(m_TeamIdPool, int(m_NumTeamIds));
    w.U32(m_NumRounds);
    for (unsigned i = 0; i < m_NumRounds; ++i) {
        const CompRoundBase& r = m_RoundPool[i];
        // A pointer means nothing in another run, so the index of the round's first slot is saved.
        // Slots starting at m_TeamIdPool + 40 are saved as 40, and 0xffff stands for no slots.
        // This holds only while m_pSlots points into this season's own pool.
        w.U16(r.m_pSlots != nullptr ? unsigned(r.m_pSlots - m_TeamIdPool) : 0xffff);
        w.U16(r.m_pSlots != nullptr ? r.m_NumSlots : 0);
        w.Ids(r.m_Matches);
    }
    w.U32(m_NumCompHumans);
    for (unsigned i = 0; i < m_NumCompHumans; ++i) {
        const CompHuman& c = m_CompHumanPool[i];
        // A slot without a description is still written, with 0xffff as its id, so the
        // competitions after it keep their slot numbers when loaded.
        w.U16(c.m_pDesc != nullptr ? c.m_CompetitionId : 0xffff);
        w.U16(c.m_pRounds != nullptr ? unsigned(c.m_pRounds - m_RoundPool) : 0xffff);
        w.U16(c.m_pRounds != nullptr ? c.m_NumRounds : 0);
    }
    w.U32(m_NumCompNonHumans);
    for (unsigned i = 0; i < m_NumCompNonHumans; ++i) {
        const CompNonHuman& c = m_CompNonHumanPool[i];
        w.U16(c.m_pDesc != nullptr ? c.m_CompetitionId : 0xffff);
        w.U8(c.m_Ranked);
        // Background competitions have no rounds; their teams lie directly in the team id pool, so
        // this offset counts team ids where the one for full competitions counts rounds.
        w.U16(c.m_pTeams != nullptr ? unsigned(c.m_pTeams - m_TeamIdPool) : 0xffff);
        w.U16(c.m_pTeams != nullptr ? c.m_Capacity : 0);
    }
}

// Reads straight into this object, so a failure leaves it partly filled; Read therefore calls it
// on a fresh season and drops that one on failure. The caller must have read the match table
// first, because matchesInUse bounds the match ids.
bool SeasonAdmin::ReadSaveData(const std::uint8_t* data, std::size_t size, unsigned matchesInUse, std::string& error) {
    SaveReader r(data, size);
    // The reader keeps its first message, so an earlier read fault wins over the reason given
    // here, and fail(r.Error()) simply passes that fault on.
    auto fail = [&](const std::string& why) {
        r.Fail(why);
        error = r.Error();
        // The descriptions taken so far go with the season.
        RebuildCompetitionList();
        return false;
    };
    r.Bytes(m_SeasonName, sizeof m_SeasonName);
    // The name is used as a zero-ended string when the description files are looked up below, so
    // one of its bytes must be 0.
    if (std::memchr(m_SeasonName, 0, sizeof m_SeasonName) == nullptr) return fail("the season's name is not ended");
    for (std::uint16_t& c : m_TransferSearchCriteria) c = std::uint16_t(r.U16());
    for (std::int32_t* v : {&m_SingleCompetitionId, &m_Mode, &m_CalendarType, &m_CustomOneLegGameEndRule,
                            &m_CustomTieDecider, &m_CustomCupFormat, &m_RecordsSetting, &m_NextSeasonState,
                            &m_ChosenCompetitionId, &m_State, &m_Phase, &m_CustomCompetitionBonus})
        *v = r.S32();
    m_SeasonIndex = std::int16_t(r.U16());
    m_CustomNumTeams = std::uint16_t(r.U16());
    m_CustomNumGroups = std::uint16_t(r.U16());
    m_CustomQualifiersPerGroup = std::uint16_t(r.U16());
    m_SeasonStartDate = Date(static_cast<unsigned short>(r.U16()));
    m_CurrentDate = Date(static_cast<unsigned short>(r.U16()));
    for (std::uint8_t* v : {&m_CustomNumLegs, &m_CustomMeetingsPerPair, &m_MatchStatsScale, &m_SimulatedMatchCount,
                            &m_MenuSetting8[0], &m_MenuSetting8[1], &m_MenuExtra8[0], &m_MenuExtra8[1]})
        *v = std::uint8_t(r.U8());
    m_MenuSetting16[0] = std::uint16_t(r.U16());
    m_MenuSetting16[1] = std::uint16_t(r.U16());
    // Tested here because the checks that follow judge values already stored, and after a short
    // read these would be zeros that were never in the data.
    if (!r.Ok()) return fail(r.Error());
    if (m_Mode < 0 || m_Mode > 7 || m_NextSeasonState < 0 || m_NextSeasonState > 2)
        return fail("the season's mode or next-season state is out of range");
    // Can be asked only now, when the dates above are in place; the result must be one of the days
    // 0 to kDays - 1.
    const int today = GetTodayIndex();
    if (today < 0 || today >= kDays) return fail("today lies outside the season's days");
    for (CarriedPoints& c : m_CarriedPoints) {
        c.m_TeamId = std::uint16_t(r.U16());
        c.m_Points = std::uint8_t(r.U8());
        if (r.Ok() && !IsTeamOrNone(c.m_TeamId)) return fail("carried points name an unknown team");
    }
    for (std::uint16_t& t : m_PackedTeamsPlayedToday) t = std::uint16_t(r.U16());
    for (std::uint16_t& p : m_PlayersToRetire) p = std::uint16_t(r.U16());
    for (std::int32_t& d : m_RetirementDays) {
        d = r.S32();
        // -1 is accepted beside the season's days. The test of r.Ok keeps a read fault from being
        // taken for a bad day.
        if (r.Ok() && (d < -1 || d >= kDays)) return fail("a retirement day lies outside the season");
    }
    const std::uint32_t humans = r.Count(kMaxHumans, 2, "the human teams");
    m_HumanTeamIds.clear();
    for (std::uint32_t i = 0; i < humans && r.Ok(); ++i) {
        const unsigned t = r.U16();
        if (t >= TeamLimit()) return fail("a human team is not in the database");
        // Ids must rise strictly, which also rules out duplicates: 3, 7, 9 passes, while 3, 7, 7
        // stops at the second 7.
        if (!m_HumanTeamIds.empty() && short(t) <= m_HumanTeamIds.back()) return fail("the human teams are not in order");
        m_HumanTeamIds.push_back(short(t));
    }
    // A match id is an index into the match table saved beside the season. If 380 records are in
    // use, an id of 380 or more would point at a record the save does not fill.
    const unsigned maxMatch = std::min<unsigned>(matchesInUse, MatchTable::kMaxMatches);
    for (auto& day : m_DayMatchIds) r.Ids(day, MatchTable::kMaxMatches, maxMatch, "a day's list");
    r.Ids(m_OtherMatchIds, MatchTable::kMaxMatches, maxMatch, "the other matches");
    // Takes the map pointer by reference, frees the old map and clears the pointer before reading.
    // A failure thus leaves null or a valid, partly filled map, never a pointer to freed memory.
    auto readRefs = [&](std::multimap<unsigned, RoundRef>*& map) {
        delete map;
        map = nullptr;
        if (r.U8() == 0) return r.Ok();
        map = new std::multimap<unsigned, RoundRef>;
        const std::uint32_t n = r.Count(100000, 6, "the round dates");
        for (std::uint32_t i = 0; i < n && r.Ok(); ++i) {
            const unsigned day = r.U16();
            // Values in a braced initialiser are evaluated from left to right, so the competition
            // is read before the round. As arguments in parentheses their order would not be
            // fixed. The same holds for the other braced reads below.
            RoundRef ref{std::uint16_t(r.U16()), std::uint16_t(r.U16())};
            if (day >= unsigned(kDays) || ref.m_CompetitionId > 255 || ref.m_RoundIndex > 31)
                return r.Fail("a round date is out of range");
            map->emplace(day, ref);
        }
        return r.Ok();
    };
    // The results are not tested here: a fault stays in the reader, the reads after it give 0 and
    // empty counts, and the test of r.Ok after the pools reports it.
    readRefs(m_pRoundStartDays);
    readRefs(m_pRoundStartTeamMoves);
    const std::uint32_t exclusive = r.Count(1000, 6, "the exclusive dates");
    m_ExclusiveDateComps.clear();
    for (std::uint32_t i = 0; i < exclusive && r.Ok(); ++i) {
        ExclusiveDateComp e{std::uint16_t(r.U16()), std::uint16_t(r.U16()), std::uint16_t(r.U16())};
        m_ExclusiveDateComps.push_back(e);
    }
    r.Ids(m_CompsToWinEachMatchOf, kForcedComps, 256, "the competitions to win");
    r.Ids(m_CompsToLoseEachMatchOf, kForcedComps, 256, "the competitions to lose");
    const std::uint32_t scores = r.Count(kForcedTeamScores, 4, "the forced scores");
    m_TeamScores.clear();
    for (std::uint32_t i = 0; i < scores && r.Ok(); ++i) {
        const unsigned team = r.U16(), score = r.U16();
        // Count has already limited the number of entries to kForcedTeamScores; this check covers
        // the team, while the score is taken as it comes.
        if (r.Ok() && team >= TeamLimit()) return fail("a forced score names an unknown team");
        m_TeamScores.emplace_back(std::uint16_t(team), std::uint16_t(score));
    }
    // Frees the old map before a new one may be allocated; with a presence byte of 0 none is made.
    DeleteTeamsPlayedToday();
    if (r.U8() != 0) {
        m_pTeamsPlayedToday = new std::map<std::uint16_t, std::uint8_t>;
        const std::uint32_t n = r.Count(StatsDatabase::kMaxTeams, 3, "the teams played today");
        for (std::uint32_t i = 0; i < n && r.Ok(); ++i) {
            const unsigned team = r.U16(), count = r.U8();
            if (r.Ok() && team >= TeamLimit()) return fail("the teams played today name an unknown team");
            (*m_pTeamsPlayedToday)[std::uint16_t(team)] = std::uint8_t(count);
        }
    }
    // Emptied first, so that the saved moves are added from the start and keep their order. Count
    // holds them to kMaxPendingMoves.
    m_TeamMover.Clear();
    m_TeamMover.m_IsDummyRun = r.S32() != 0;
    const std::uint32_t moves = r.Count(TeamMover::kMaxPendingMoves, 20, "the pending moves");
    for (std::uint32_t i = 0; i < moves && r.Ok(); ++i) {
        TeamMover::PendingMove m;
        m.m_CompetitionId = std::uint16_t(r.U16());
        m.m_RoundIndex = std::uint16_t(r.U16());
        m.m_Rule.m_Rule = r.S32();
        m.m_Rule.m_CompetitionId = std::uint16_t(r.U16());
        m.m_Rule.m_RoundId = std::uint16_t(r.U16());
        m.m_Rule.m_PromotionType = r.S32();
        m.m_Rule.m_X = std::int16_t(r.U16());
        m.m_Rule.m_Y = std::int16_t(r.U16());
        if (m.m_CompetitionId > 255 || m.m_RoundIndex > 31 || m.m_Rule.m_CompetitionId > 255 || m.m_Rule.m_RoundId > 31)
            return fail("a pending move is out of range");
        m_TeamMover.AddPendingMove(m);
    }
    // The pools.
    ClearPools();
    // The pools are read from the bottom up: team ids, then rounds that point into them, then
    // competitions that point into either. Each level is checked against the size of the one
    // before it.
    const std::uint32_t ids = r.Count(kTeamIdPool, 2, "the team id pool");
    for (std::uint32_t i = 0; i < ids && r.Ok(); ++i) {
        m_TeamIdPool[i] = std::uint16_t(r.U16());
        if (r.Ok() && !IsTeamOrNone(m_TeamIdPool[i])) return fail("a round's slot names an unknown team");
    }
    m_NumTeamIds = ids;
    // Whether offset and count lie within the entries in use. Subtracting offset after testing it
    // avoids a sum: with 20 in use, offset 18 and count 2 pass, count 3 does not. An offset with a
    // count of 0 is refused.
    auto slice = [](unsigned offset, unsigned count, unsigned used) {
        return offset != 0xffff && count != 0 && offset <= used && count <= used - offset;
    };
    const std::uint32_t rounds = r.Count(kRoundPool, 8, "the round pool");
    for (std::uint32_t i = 0; i < rounds && r.Ok(); ++i) {
        CompRoundBase& round = m_RoundPool[i];
        const unsigned offset = r.U16(), count = r.U16();
        if (r.Ok() && offset != 0xffff && !slice(offset, count, ids)) return fail("a round's slots lie outside the pool");
        // The saved offset becomes a pointer into this season's own pool. Since the pool holds the
        // slots, the round is marked as not owning them.
        round.m_pSlots = offset != 0xffff ? m_TeamIdPool + offset : nullptr;
        round.m_NumSlots = round.m_pSlots != nullptr ? count : 0;
        round.m_OwnsSlots = false;
        r.Ids(round.m_Matches, MatchTable::kMaxMatches, maxMatch, "a round's matches");
    }
    m_NumRounds = rounds;
    // A competition as saved. The entries wait in these lists until the whole section has been
    // read, so a short or overlong section is refused before the description files are opened.
    struct Slot {
        unsigned id, offset, count;
        bool ranked;
    };
    std::vector<Slot> humansPool, backgroundPool;
    const std::uint32_t full = r.Count(kCompHumanPool, 6, "the full competitions");
    for (std::uint32_t i = 0; i < full && r.Ok(); ++i) {
        Slot s{r.U16(), r.U16(), r.U16(), false};
        if (r.Ok() && s.offset != 0xffff && !slice(s.offset, s.count, rounds)) return fail("a competition's rounds lie outside the pool");
        humansPool.push_back(s);
    }
    const std::uint32_t background = r.Count(kCompNonHumanPool, 7, "the background competitions");
    for (std::uint32_t i = 0; i < background && r.Ok(); ++i) {
        Slot s{r.U16(), 0, 0, false};
        s.ranked = r.U8() != 0;
        s.offset = r.U16();
        s.count = r.U16();
        if (r.Ok() && s.offset != 0xffff && !slice(s.offset, s.count, ids)) return fail("a competition's teams lie outside the pool");
        backgroundPool.push_back(s);
    }
    if (!r.Ok()) return fail(r.Error());
    // Bytes left over mean that writer and reader disagree on the layout, even if each value read
    // so far looked right.
    if (!r.AtEnd()) return fail("the season section has bytes past its end");

    // The descriptions, from the season name's files.
    std::map<unsigned, std::unique_ptr<CompDesc>> descs;
    {
        // Depends on m_SeasonName, which was read and checked at the top of this method.
        const std::string path = SeasonFile("Competitions/%sCompDescs.xml");
        XmlFile file(path.c_str());
        if (file.RootNode() == nullptr) return fail(path + " is missing");
        XmlNodeList nodes;
        file.RootNode()->ChildNodes(nodes);
        while (XmlNode* node = nodes.NextNode()) {
            // A temporary competition is used just for its loading code. Its description is copied
            // into the map, then its team storage and description are released by hand before the
            // next node.
            CompHuman loaded;
            loaded.Load(node);
            // If an id occurs more than once in the file, the first description is kept.
            if (loaded.GetDesc() != nullptr && !descs.count(loaded.m_CompetitionId))
                descs[loaded.m_CompetitionId] = std::make_unique<CompDesc>(*loaded.GetDesc());
            loaded.FreeTeamStorage();
            loaded.DeleteDescription();
        }
    }
    // One set serves both pools, so a competition can be taken once in all, either as a full or as
    // a background one. A second request gets null, just like an unknown id.
    std::set<unsigned> seen;
    auto descFor = [&](unsigned id) -> const CompDesc* {
        auto it = descs.find(id);
        return it != descs.end() && seen.insert(id).second ? it->second.get() : nullptr;
    };
    for (std::size_t i = 0; i < humansPool.size(); ++i) {
        const Slot& s = humansPool[i];
        CompHuman& c = m_CompHumanPool[i];
        // Counted before the test for an empty slot, so slot i of the save stays slot i of the
        // pool even when it holds no competition.
        ++m_NumCompHumans;
        if (s.id == 0xffff) continue;
        const CompDesc* desc = descFor(s.id);
        if (desc == nullptr) return fail("competition " + std::to_string(s.id) + " is not in the season's files, or twice");
        // Rounds are matched to the description by position below, so the two numbers must be
        // equal. With 5 saved rounds and 6 described ones, the last would have no counterpart.
        if (s.offset == 0xffff || s.count != desc->GetNumRounds()) return fail("competition " + std::to_string(s.id) + " does not have its description's rounds");
        c.m_CompetitionId = std::uint16_t(s.id);
        // A copy of its own, because the map of descriptions is destroyed when this method
        // returns.
        c.m_pDesc = new CompDesc(*desc);
        c.m_pRounds = m_RoundPool + s.offset;
        c.m_NumRounds = s.count;
        c.m_OwnsRounds = false;
        // Gives each round its description, which is not in the save: round k of the slice gets
        // round k of the competition.
        for (unsigned k = 0; k < s.count; ++k) c.m_pRounds[k].m_pDesc = c.m_pDesc->GetRound(k);
    }
    for (std::size_t i = 0; i < backgroundPool.size(); ++i) {
        const Slot& s = backgroundPool[i];
        CompNonHuman& c = m_CompNonHumanPool[i];
        ++m_NumCompNonHumans;
        if (s.id == 0xffff) continue;
        const CompDesc* desc = descFor(s.id);
        if (desc == nullptr) return fail("competition " + std::to_string(s.id) + " is not in the season's files, or twice");
        c.m_CompetitionId = std::uint16_t(s.id);
        c.m_pDesc = new CompDesc(*desc);
        c.m_Ranked = s.ranked;
        // Unlike a full competition, a background one may have no teams stored; the offset 0xffff
        // then gives a null pointer and a capacity of 0.
        c.m_pTeams = s.offset != 0xffff ? m_TeamIdPool + s.offset : nullptr;
        c.m_Capacity = c.m_pTeams != nullptr ? s.count : 0;
        c.m_OwnsTeams = false;
    }
    // The list is made from the pools, so it has to wait until both are filled.
    RebuildCompetitionList();
    m_MissingFile.clear();
    return true;
}

// ---- the statistics

void SeasonStatistics::WriteSaveData(std::vector<std::uint8_t>& out) const {
    // Each store goes out as its count and that many raw records, so unused room is not saved. The
    // basic records and the awards have no count of their own and go out whole.
    SaveWriter w(out);
    w.Records(m_BasicPlayerMatchStats.data(), kPlayers);
    w.Records(m_PlayerMatchStats.data(), m_NumPlayerMatchStats);
    w.Records(m_LastMatchStats.data(), m_NumLastMatchStats);
    w.Records(m_Notes.data(), m_NumNotes);
    w.Records(m_Suspensions.data(), m_NumSuspensions);
    w.Records(m_SeparateSuspensions.data(), m_NumSeparateSuspensions);
    w.Records(m_Injuries.data(), m_NumInjuries);
    w.Records(m_SeparateBookings.data(), m_NumSeparateBookings);
    w.Records(m_GameManagementStats.data(), m_NumGameManagementStats);
    // The two-dimensional table is contiguous, so from its first element it can be written as one
    // run, row after row.
    w.Records(&m_EndOfSeasonAwards[0][0], kAwardTypes * kAwardSeasons);
    w.Records(m_Achievements.data(), m_NumAchievements);
    w.U64(m_PrizeMoney);
    w.U64(m_TransferOutgoings);
    w.U64(m_OpeningBalance);
}

// Fills this object in place, so after a failure it is part old and part new; Read uses a
// temporary and throws it away then. The result is tested once at the end, because each call does
// nothing after a fault.
bool SeasonStatistics::ReadSaveData(const std::uint8_t* data, std::size_t size, std::string& error) {
    SaveReader r(data, size);
    int basic = 0, awards = 0, achievements = 0;
    r.Records(m_BasicPlayerMatchStats, basic, "the players' basic records");
    // This store is always full and keeps no count, so a smaller number would leave some players
    // with records that did not come from the save.
    if (r.Ok() && basic != kPlayers) r.Fail("the players' basic records are not the store's");
    r.Records(m_PlayerMatchStats, m_NumPlayerMatchStats, "the player records");
    r.Records(m_LastMatchStats, m_NumLastMatchStats, "the last matches");
    r.Records(m_Notes, m_NumNotes, "the notes");
    r.Records(m_Suspensions, m_NumSuspensions, "the suspensions");
    r.Records(m_SeparateSuspensions, m_NumSeparateSuspensions, "the separate suspensions");
    r.Records(m_Injuries, m_NumInjuries, "the injuries");
    r.Records(m_SeparateBookings, m_NumSeparateBookings, "the bookings");
    r.Records(m_GameManagementStats, m_NumGameManagementStats, "the game management records");
    {
        const std::uint32_t n = r.Count(kAwardTypes * kAwardSeasons, sizeof(EndOfSeasonAward), "the awards");
        if (r.Ok() && n != std::uint32_t(kAwardTypes * kAwardSeasons)) r.Fail("the awards are not the store's");
        // Count allows fewer awards than the table has, so the line above demands the exact
        // number. If it fails, Bytes sees the failed reader and copies nothing.
        r.Bytes(&m_EndOfSeasonAwards[0][0], sizeof(EndOfSeasonAward) * n);
        awards = int(n);
    }
    r.Records(m_Achievements, achievements, "the achievements");
    // Records needs an int to write its count to, while this member is a byte, so the number
    // passes through a local.
    m_NumAchievements = std::uint8_t(achievements);
    m_PrizeMoney = r.U64();
    m_TransferOutgoings = r.U64();
    m_OpeningBalance = r.U64();
    if (r.Ok() && !r.AtEnd()) r.Fail("the statistics section has bytes past its end");
    (void)awards;
    if (!r.Ok()) error = r.Error();
    return r.Ok();
}

namespace SeasonSave {

namespace {

// Writes the tag, the length and then the bytes, 8 bytes more than the content. The scratch buffer
// is cleared so that the next section starts empty, and the writer bound to it stays usable. count
// ends up in the header.
void Section(SaveWriter& payload, std::vector<std::uint8_t>& bytes, const char* tag, unsigned& count) {
    payload.U32(Tag(tag));
    payload.U32(std::uint32_t(bytes.size()));
    payload.Bytes(bytes.data(), bytes.size());
    bytes.clear();
    ++count;
}

// The transfer market's records: the money record, the human squad's offer
// history, the status map, the history, the news, the bids, the last
// shortlisted player and the sellers' memory of their last bid.
void WriteMarket(SaveWriter& w) {
    // The market fills a snapshot of its state, and the fields are then written one by one, so the
    // snapshot's memory layout does not matter to the save.
    auto snapshot = std::make_unique<TransferStateSnapshot>();
    const TransfersManager& market = TransfersMarket::GetInstance()->m_manager;
    market.SaveTransferState(*snapshot);
    const TransferStateSnapshot& s = *snapshot;
    for (std::uint32_t word : s.m_FinancialInfo.m_Words) w.U32(word);
    // No count is written for these slots or for the words before them; both arrays have a fixed
    // size, and changing it changes the layout of the section.
    for (int i = 0; i < TransferStateSnapshot::kSlots; ++i) {
        w.U32(s.m_PrevBids[i].m_LastBid);
        w.U16(std::uint16_t(s.m_PrevBids[i].m_LastTeam));
        w.U8(s.m_PrevBids[i].m_BoostNeeded ? 1 : 0);
        w.U8(s.m_PrevBids[i].m_BidCount);
        for (short team : s.m_BiddingTeams[i]) w.U16(std::uint16_t(team));
    }
    // The counted lists have fixed entry sizes that ReadMarket repeats in its Count calls: 5 bytes
    // for a status, 12 for a history item, 15 for a news item and 18 for a bid.
    w.U32(s.m_StatusCount);
    for (int i = 0; i < s.m_StatusCount; ++i) {
        w.U16(std::uint16_t(s.m_Statuses[i].m_Player));
        w.U8(s.m_Statuses[i].m_Status);
        w.U8(s.m_Statuses[i].m_HumanBids);
        w.U8(s.m_Statuses[i].m_ShortListed ? 1 : 0);
    }
    w.U32(s.m_HistoryCount);
    for (int i = 0; i < s.m_HistoryCount; ++i) {
        const TransferHistoryItem& h = s.m_History[i];
        w.U16(std::uint16_t(h.m_Player));
        w.U16(std::uint16_t(h.m_OtherTeam));
        w.U16(h.m_Season);
        w.U16(h.m_Bought);
        w.U32(h.m_Fee);
    }
    w.U32(s.m_NewsCount);
    for (int i = 0; i < s.m_NewsCount; ++i) {
        const TransferNewsMessage& n = s.m_News[i];
        w.S32(n.m_Type);
        w.U32(n.m_Fee);
        w.U16(std::uint16_t(n.m_Bidder));
        w.U16(std::uint16_t(n.m_Seller));
        w.U8(n.m_Reason);
        w.U16(std::uint16_t(n.m_Player));
    }
    w.U32(s.m_BidCount);
    for (int i = 0; i < s.m_BidCount; ++i) {
        const Bid& b = s.m_Bids[i];
        w.U16(std::uint16_t(b.m_Player));
        w.U16(std::uint16_t(b.m_Seller));
        w.U16(std::uint16_t(b.m_Bidder));
        w.U32(b.m_Offer);
        w.U32(b.m_Fee);
        w.U32(b.m_Extra[0]);
    }
    w.U16(std::uint16_t(s.m_LastPlayer));
    // These three values belong to the manager and not to the snapshot, which is why they are
    // saved apart here and put back apart in InstallMarket.
    w.U16(std::uint16_t(market.m_LastEvaluatedPlayer));
    w.U8(market.m_EvaluationsInARow);
    w.U32(market.m_LastOffer);
}

// The snapshot and the manager's own three values, held until the whole save has been accepted.
struct SavedMarket {
    TransferStateSnapshot snapshot;
    short lastEvaluated = 0;
    std::uint8_t inARow = 0;
    std::uint32_t lastOffer = 0;
};

// Reads the fields in the order of WriteMarket. Faults inside the lists are left in the reader,
// and the last line returns its state.
bool ReadMarket(SaveReader& r, SavedMarket& out) {
    TransferStateSnapshot& s = out.snapshot;
    // Ids within the database's (within the id space while none is loaded).
    const int players = gStatsDatabase.GetNumPlayers() > 0 ? gStatsDatabase.GetNumPlayers() : 0x8000;
    const int teams = gStatsDatabase.GetNumTeams() > 0 ? gStatsDatabase.GetNumTeams() : StatsDatabase::kMaxTeams;
    // Reads an id and checks it in one step. The 16 bits are taken as signed, so 0xffff becomes
    // -1, which is allowed; with 25000 players the ids -1 to 24999 pass.
    auto player = [&](const char* what) {
        const int id = std::int16_t(r.U16());
        if (r.Ok() && (id < -1 || id >= players)) r.Fail(std::string(what) + " names a player out of range");
        return short(id);
    };
    auto team = [&](const char* what) {
        const int id = std::int16_t(r.U16());
        if (r.Ok() && (id < -1 || id >= teams)) r.Fail(std::string(what) + " names a club out of range");
        return short(id);
    };
    for (std::uint32_t& word : s.m_FinancialInfo.m_Words) word = r.U32();
    for (int i = 0; i < TransferStateSnapshot::kSlots; ++i) {
        s.m_PrevBids[i].m_LastBid = r.U32();
        s.m_PrevBids[i].m_LastTeam = team("the offer history");
        s.m_PrevBids[i].m_BoostNeeded = r.U8() != 0;
        s.m_PrevBids[i].m_BidCount = std::uint8_t(r.U8());
        for (short& t : s.m_BiddingTeams[i]) t = team("the offer history");
    }
    // Count holds the number to the snapshot's array and gives 0 on failure, so the loop cannot
    // run past the store. The history, news and bids below work the same way.
    s.m_StatusCount = std::uint16_t(r.Count(TransferStateSnapshot::kStatuses, 5, "the transfer statuses"));
    for (int i = 0; i < s.m_StatusCount && r.Ok(); ++i) {
        PlayerTransferInfo& p = s.m_Statuses[i];
        p.m_Player = player("a transfer status");
        p.m_Status = std::uint8_t(r.U8());
        p.m_HumanBids = std::uint8_t(r.U8());
        p.m_ShortListed = r.U8() != 0 ? 1 : 0;
        // The status must be 0, 1 or 2 and the human bids no more than the market's own maximum;
        // anything else stops the load.
        if (r.Ok() && (p.m_Status > 2 || p.m_HumanBids > TransfersManager::kMaxHumanBids))
            r.Fail("a transfer status is not one the market keeps");
    }
    s.m_HistoryCount = std::uint8_t(r.Count(TransferStateSnapshot::kHistory, 12, "the transfer history"));
    for (int i = 0; i < s.m_HistoryCount && r.Ok(); ++i) {
        TransferHistoryItem& h = s.m_History[i];
        h.m_Player = player("the transfer history");
        h.m_OtherTeam = team("the transfer history");
        h.m_Season = std::uint16_t(r.U16());
        h.m_Bought = std::uint16_t(r.U16());
        h.m_Fee = r.U32();
    }
    s.m_NewsCount = std::uint8_t(r.Count(TransferStateSnapshot::kNews, 15, "the transfer news"));
    for (int i = 0; i < s.m_NewsCount && r.Ok(); ++i) {
        TransferNewsMessage& n = s.m_News[i];
        n.m_Type = r.S32();
        n.m_Fee = r.U32();
        n.m_Bidder = team("the transfer news");
        n.m_Seller = team("the transfer news");
        n.m_Reason = std::uint8_t(r.U8());
        n.m_Player = player("the transfer news");
        if (r.Ok() && (n.m_Type < 0 || n.m_Type > 4)) r.Fail("a transfer news item is of no known type");
    }
    s.m_BidCount = std::uint16_t(r.Count(TransferStateSnapshot::kBids, 18, "the bids"));
    for (int i = 0; i < s.m_BidCount && r.Ok(); ++i) {
        Bid& b = s.m_Bids[i];
        b.m_Player = player("a bid");
        b.m_Seller = team("a bid");
        b.m_Bidder = team("a bid");
        b.m_Offer = r.U32();
        b.m_Fee = r.U32();
        b.m_Extra[0] = r.U32();
    }
    s.m_LastPlayer = player("the last shortlisted player");
    out.lastEvaluated = player("the last bid's player");
    out.inARow = std::uint8_t(r.U8());
    out.lastOffer = r.U32();
    return r.Ok();
}

// Into the market, with the season's retirements and the clubs' money as
// they stand (the database section gives the money).
void InstallMarket(SavedMarket& saved) {
    // Needs the new season and the new database in place, because it copies the retirements from
    // gSeason and the balances from gStatsDatabase. Read therefore calls it after both.
    TransferStateSnapshot& s = saved.snapshot;
    for (int k = 0; k < 2; ++k) {
        s.m_PlayersToRetire[k] = gSeason.m_PlayersToRetire[k];
        s.m_RetirementDays[k] = gSeason.m_RetirementDays[k];
    }
    // The section does not hold balances, so the snapshot's are filled from the database,
    // converted from game currency to the unit the snapshot uses.
    for (int t = 0; t < TransferStateSnapshot::kTeams; ++t)
        s.m_BankBalances[t] = CurrencyLogic::ConvertFromGameCurrency(gStatsDatabase.GetTeamBankBalance(short(t)));
    TransfersManager& market = TransfersMarket::GetInstance()->m_manager;
    market.LoadTransferState(s);
    // Set after LoadTransferState, so that nothing the load does to these values can replace the
    // saved ones.
    market.m_LastEvaluatedPlayer = saved.lastEvaluated;
    market.m_EvaluationsInARow = saved.inARow;
    market.m_LastOffer = saved.lastOffer;
}

// ---- the database's career changes

struct SavedDatabase {
    // Balances, squads and ratings are indexed by team id, values by player id. The boosts are a
    // list in rising order of player, which InstallDatabase relies on.
    std::vector<std::uint32_t> balances;
    std::vector<TeamStats> squads;
    std::vector<std::uint8_t> customisations;  // team flags and records
    std::vector<std::uint32_t> values;
    std::vector<std::uint8_t> ratings;
    struct Boost {
        short player;
        FormBoost boost;
    };
    std::vector<Boost> boosts;
};

// The form boost of each ability record once, by the first player who has
// it; fn(player, ability, boost).
template <class Fn>
void ForEachFormBoost(Fn fn) {
    // Players can share an ability record, so seen is indexed by record and not by player. Without
    // it, a record shared by two players would have its boost taken off or added twice. If players
    // 4 and 9 share one, fn is called for player 4 alone.
    std::vector<bool> seen;
    for (short p = 0; p < gStatsDatabase.GetNumPlayers(); ++p) {
        const PlayerStats* player = gStatsDatabase.GetPlayerStats(p);
        // The database hands the record out as const, but InstallDatabase has to change its stats
        // through fn.
        auto* ability = const_cast<AbilityStats*>(gStatsDatabase.GetPlayerAbilityStats(p));
        FormBoost* boost = gStatsDatabase.GetPlayerFormBoost(p);
        if (player == nullptr || ability == nullptr || boost == nullptr) continue;
        const std::size_t index = std::size_t(player->GetAbility());
        if (index >= seen.size()) seen.resize(index + 1, false);
        if (seen[index]) continue;
        seen[index] = true;
        fn(p, *ability, *boost);
    }
}

// The parts follow one another as balances, squads, overlay, values, ratings and form boosts.
// Counts are saved even where the database knows them, so that ReadDatabase can tell a save made
// with other data.
void WriteDatabase(SaveWriter& w) {
    const int teams = gStatsDatabase.GetNumTeams();
    w.U32(std::uint32_t(teams));
    for (int t = 0; t < teams; ++t) w.U32(gStatsDatabase.GetTeamBankBalance(short(t)));
    // The squads as the market has left them.
    for (int t = 0; t < teams; ++t) {
        const TeamStats* record = gStatsDatabase.GetTeamStats(short(t));
        // Starts as zeros, so a club without a record still takes kSize bytes and the squads after
        // it stay at their places.
        TeamStats copy{};
        if (record != nullptr) copy = *record;
        w.Bytes(copy.m_Bytes, TeamStats::kSize);
    }
    // The overlay: transfers' squads, retired players' successors.
    const std::uint8_t* overlay = nullptr;
    const std::uint32_t length = gStatsDatabase.GetCustomisationBytes(overlay);
    w.U32(length);
    w.Bytes(overlay, length);
    const int players = gStatsDatabase.GetNumPlayers();
    w.U32(std::uint32_t(players));
    for (int p = 0; p < players; ++p) w.U32(gStatsDatabase.GetPlayerValue(short(p)));
    const std::vector<std::uint8_t>& ratings = gStatsDatabase.GetTeamRatings();
    w.U32(std::uint32_t(ratings.size()));
    w.Bytes(ratings.data(), ratings.size());
    // What form has added to each player's stats, which the path of his
    // season decides (the clamps at 0 and 100, the random changes).
    std::vector<SavedDatabase::Boost> boosts;
    // Keeps a boost if at least one of its amounts is not 0; the break adds it once however many
    // there are.
    ForEachFormBoost([&boosts](short p, const AbilityStats&, const FormBoost& boost) {
        for (std::int8_t v : boost.applied)
            if (v != 0) {
                boosts.push_back({p, boost});
                break;
            }
    });
    // Each as its player, a mask of the stats it moves and their amounts.
    w.U32(std::uint32_t(boosts.size()));
    for (const SavedDatabase::Boost& b : boosts) {
        w.U16(std::uint16_t(b.player));
        // Bit i is set if stat i has been changed, and just those amounts follow, in rising order
        // of i. With +3 on stat 0 and -1 on stat 2 the mask is 5 and the bytes are 03 ff.
        std::uint32_t mask = 0;
        for (int i = 0; i < FormBoost::kStats; ++i)
            if (b.boost.applied[i] != 0) mask |= 1u << i;
        w.U32(mask);
        for (int i = 0; i < FormBoost::kStats; ++i)
            if (mask >> i & 1) w.U8(std::uint8_t(b.boost.applied[i]));
    }
}

bool ReadDatabase(SaveReader& d, SavedDatabase& out) {
    // The unit covers a balance and a squad, 4 + kSize bytes, since both follow for each club. The
    // number must equal that of the loaded database, as a club's position is its id.
    const std::uint32_t teams = d.Count(StatsDatabase::kMaxTeams, 4 + TeamStats::kSize, "the bank balances");
    if (d.Ok() && teams != std::uint32_t(gStatsDatabase.GetNumTeams()))
        return d.Fail("the bank balances are not the database's clubs");
    out.balances.resize(teams);
    for (std::uint32_t& b : out.balances) b = d.U32();
    out.squads.resize(teams);
    for (std::uint32_t k = 0; k < teams && d.Ok(); ++k) d.Bytes(out.squads[k].m_Bytes, TeamStats::kSize);
    const std::uint32_t length = d.Count(StatsDatabase::kCustomisationBufferSize, 1, "the customisations");
    out.customisations.resize(length);
    d.Bytes(out.customisations.data(), length);
    if (!d.Ok()) return false;
    int players = 0;
    std::string why;
    // Also gives the number of players, which bounds the ids in squads and boosts and must match
    // the number of values. The squads, though read earlier, can therefore be checked only after
    // this call.
    if (!gStatsDatabase.CheckCustomisationBytes(out.customisations.data(), length, players, why)) return d.Fail(why);
    for (std::uint32_t k = 0; k < teams && d.Ok(); ++k) {
        // The squad's own id must be its position, because InstallDatabase stores squad k for club
        // k.
        if (out.squads[k].GetTeamId() != k) return d.Fail("a squad is not its club's");
        for (int slot = 0; slot < TeamStats::kSlots; ++slot) {
            // A slot holds a player id below players, or -1.
            const int id = out.squads[k].GetSlot(slot);
            if (id < -1 || id >= players) return d.Fail("a squad names a player out of range");
        }
    }
    const std::uint32_t values = d.Count(0x7fff, 4, "the player values");
    if (d.Ok() && int(values) != players) return d.Fail("the player values are not the database's players");
    out.values.resize(values);
    for (std::uint32_t& v : out.values) v = d.U32();
    const std::uint32_t ratings = d.Count(StatsDatabase::kMaxTeams, 1, "the club ratings");
    if (d.Ok() && ratings != teams) return d.Fail("the club ratings are not the database's clubs");
    out.ratings.resize(ratings);
    d.Bytes(out.ratings.data(), ratings);
    for (std::uint8_t r : out.ratings)
        if (r > 100) return d.Fail("a club rating is out of range");
    const std::uint32_t boosts = d.Count(0x7fff, 6, "the form boosts");
    out.boosts.resize(boosts);
    int last = -1;
    for (SavedDatabase::Boost& b : out.boosts) {
        b.player = short(d.U16());
        const std::uint32_t mask = d.U32();
        if (!d.Ok()) return false;
        // Ids must rise strictly from -1, so none comes twice. InstallDatabase walks this list and
        // the players side by side and would pass over an entry out of order.
        if (b.player <= last || b.player >= players) return d.Fail("a form boost names a player out of order or range");
        // An empty mask has no reason to be saved, and a bit at or above kStats has no stat. The
        // shift needs kStats to stay below the 32 bits of the mask.
        if (mask == 0 || mask >> FormBoost::kStats != 0) return d.Fail("a form boost's stats are not a player's");
        last = b.player;
        for (int i = 0; i < FormBoost::kStats; ++i) {
            if (!(mask >> i & 1)) continue;
            // The cast through std::int8_t restores the sign, so ff reads as -1. An amount of 0
            // contradicts its bit in the mask and is refused.
            const int v = std::int8_t(d.U8());
            if (v < -100 || v > 100 || v == 0) return d.Fail("a form boost is out of range");
            b.boost.applied[i] = std::int8_t(v);
        }
        if (!d.Ok()) return false;
    }
    return d.Ok();
}

// Puts the parsed changes into the live database. The overlay comes first because the squads, the
// values and the players' ability records are then compared or changed on top of it. The balances
// are left to Read.
void InstallDatabase(const SavedDatabase& saved) {
    const std::uint8_t* overlay = nullptr;
    const std::uint32_t length = gStatsDatabase.GetCustomisationBytes(overlay);
    // Installs the overlay only if it differs in length or content; when both are empty, memcmp is
    // not called.
    if (length != saved.customisations.size() ||
        (length != 0 && std::memcmp(overlay, saved.customisations.data(), length) != 0))
        gStatsDatabase.InstallCustomisationBytes(saved.customisations.data(), std::uint32_t(saved.customisations.size()));
    // The squads the market moved players between.
    bool moved = false;
    for (std::size_t k = 0; k < saved.squads.size(); ++k) {
        const TeamStats* now = gStatsDatabase.GetTeamStats(short(k));
        // Just the squads that differ from the database's present ones are customised, and a club
        // without a record is passed over.
        if (now != nullptr && std::memcmp(now->m_Bytes, saved.squads[k].m_Bytes, TeamStats::kSize) != 0) {
            gStatsDatabase.CustomiseTeamStats(short(k), saved.squads[k]);
            moved = true;
        }
    }
    // Done once after the loop, so moving several squads costs a single new application, and none
    // if no squad has changed.
    if (moved && gStatsDatabase.IsAppliedMode()) gStatsDatabase.ApplyCustomisationsForQuickerSimulation();
    gStatsDatabase.SetPlayerValues(saved.values);
    // Each player's stats without what form added to them, then with the
    // saved boost.
    ForEachFormBoost([](short, AbilityStats& ability, FormBoost& boost) {
        // First pass: takes the present boosts off each record and sets them to 0. A stat of 70
        // with +5 applied goes back to 65, so loading over a running career does not add the saved
        // boost on top of the old one.
        std::uint8_t* stats = ability.Stats();
        for (int i = 0; i < FormBoost::kStats; ++i) {
            stats[i] = std::uint8_t(std::clamp(int(stats[i]) - boost.applied[i], 0, 100));
            boost.applied[i] = 0;
        }
    });
    // Second pass: players come in rising order and so do the saved boosts, so next only moves
    // forward and one walk over the list is enough.
    std::size_t next = 0;
    ForEachFormBoost([&saved, &next](short p, AbilityStats& ability, FormBoost& boost) {
        while (next < saved.boosts.size() && saved.boosts[next].player < p) ++next;
        // A player without a saved boost keeps the stats the first pass left, with nothing
        // applied.
        if (next >= saved.boosts.size() || saved.boosts[next].player != p) return;
        std::uint8_t* stats = ability.Stats();
        for (int i = 0; i < FormBoost::kStats; ++i) {
            // Adds the saved amount to the bare stat: 65 with a saved +3 becomes 68. The amount is
            // also kept in boost.applied, so that it can be taken off again later.
            stats[i] = std::uint8_t(std::clamp(int(stats[i]) + saved.boosts[next].boost.applied[i], 0, 100));
            boost.applied[i] = saved.boosts[next].boost.applied[i];
        }
    });
    // Set at the end, so the saved ratings stand whatever the squad and stat changes before did to
    // them.
    gStatsDatabase.SetTeamRatings(saved.ratings);
}

}  // namespace

std::vector<std::uint8_t> Write() {
    std::vector<std::uint8_t> payload, bytes;
    // Two buffers are in play: bytes collects one section at a time, through w or directly through
    // a WriteSaveData, and Section moves it to payload and empties it.
    SaveWriter p(payload), w(bytes);
    unsigned sections = 0;
    gSeason.WriteSaveData(bytes);
    Section(p, bytes, "SEAS", sections);
    // Just the used part of the table is saved. The match ids in the season section are indexes
    // into it, so the records must keep their order.
    w.Records(gAllMatches.m_Records, int(gAllMatches.GetUsedCount()));
    Section(p, bytes, "MTCH", sections);
    gSeasonStatistics.WriteSaveData(bytes);
    Section(p, bytes, "STAT", sections);
    WriteNews(w);
    Section(p, bytes, "NEWS", sections);
    WriteMarket(w);
    Section(p, bytes, "TRAN", sections);
    WriteDatabase(w);
    Section(p, bytes, "DBAS", sections);
    w.U32(gNextSeasonRand);
    w.U32(MathUtil::gLastSeed);
    w.U32(gAlternateIncome);
    Section(p, bytes, "RAND", sections);

    std::vector<std::uint8_t> out;
    SaveWriter o(out);
    // The header is 16 bytes: 4 for the mark, 2 each for version and number of sections, 4 each
    // for the payload's length and its CRC. The CRC covers the payload, not the header.
    o.Bytes("CSAV", 4);
    o.U16(kVersion);
    o.U16(sections);
    o.U32(std::uint32_t(payload.size()));
    o.U32(std::uint32_t(crc32(0L, payload.data(), uInt(payload.size()))));
    o.Bytes(payload.data(), payload.size());
    return out;
}

// Works in two stages: first each section is parsed into temporaries, and any fault returns false
// with a reason, then the results are installed with no further way to fail. New checks belong in
// the first stage, or a refusal would leave a career that is half old and half new.
bool Read(const std::uint8_t* data, std::size_t size, std::string& error) {
    auto refuse = [&error](const std::string& why) {
        error = "the season save is damaged: " + why;
        return false;
    };
    // 16 is the size of the header Write puts in front; with fewer bytes the reads below would run
    // past the data.
    if (data == nullptr || size < 16) return refuse("it is too short");
    SaveReader header(data, 16);
    char magic[4];
    header.Bytes(magic, 4);
    if (std::memcmp(magic, "CSAV", 4) != 0) return refuse("it is not a season save");
    // Declarations in one statement run from left to right, so the version is read before the
    // number of sections, as Write put them.
    const unsigned version = header.U16(), sections = header.U16();
    const std::uint32_t bytes = header.U32(), crc = header.U32();
    if (version != kVersion) return refuse("version " + std::to_string(version) + " is not known");
    // The length must match exactly, so both a cut save and one with bytes added are refused
    // before the check sum is computed.
    if (bytes != size - 16) return refuse("its length is not the length it gives");
    const std::uint8_t* payload = data + 16;
    if (std::uint32_t(crc32(0L, payload, uInt(bytes))) != crc) return refuse("its check sum does not match");

    // The sections, each once.
    const char* const kTags[] = {"SEAS", "MTCH", "STAT", "NEWS", "TRAN", "DBAS", "RAND"};
    // Where each section lies, at the same index as its name in kTags; the fixed indexes below,
    // such as spans[1] for the matches, depend on that order. The sections may come in any order
    // in the data.
    struct Span {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        bool present = false;
    } spans[7];
    SaveReader list(payload, bytes);
    for (unsigned s = 0; s < sections; ++s) {
        const std::uint32_t tag = list.U32(), length = list.U32();
        // Checked before the length is used, so the span stays inside the payload and the buffer
        // below is no larger than the bytes that remain.
        if (!list.Ok() || length > list.Left()) return refuse("a section runs past the end");
        int index = -1;
        for (int k = 0; k < 7; ++k)
            if (tag == Tag(kTags[k])) index = k;
        if (index < 0) return refuse("a section's tag is not known");
        if (spans[index].present) return refuse(std::string("section ") + kTags[index] + " comes twice");
        // The bytes already read give the section's start. For the first one, 8 bytes of tag and
        // length have gone, so its content starts at payload + 8.
        spans[index] = {payload + (bytes - list.Left()), length, true};
        // The reader has no way to skip, so the content is copied to a throwaway buffer to move on
        // to the next tag.
        std::vector<std::uint8_t> skip(length);
        list.Bytes(skip.data(), length);
    }
    if (!list.AtEnd()) return refuse("bytes follow the last section");
    for (int k = 0; k < 7; ++k)
        if (!spans[k].present) return refuse(std::string("section ") + kTags[k] + " is missing");

    // The match records.
    SaveReader m(spans[1].data, spans[1].size);
    // Read before the season, because the number of matches in use is the limit for the match ids
    // in it.
    const std::uint32_t used = m.Count(MatchTable::kMaxMatches, Match::kSize, "the match table");
    std::vector<Match> matches(used);
    for (Match& match : matches) m.Bytes(match.m_Bytes, Match::kSize);
    if (m.Ok() && !m.AtEnd()) m.Fail("the match section has bytes past its end");
    if (!m.Ok()) return refuse(m.Error());

    std::string why;
    auto stats = std::make_unique<SeasonStatistics>();
    if (!stats->ReadSaveData(spans[2].data, spans[2].size, why)) return refuse(why);
    SavedNews news;
    SaveReader n(spans[3].data, spans[3].size);
    // A section must be read without fault and to its last byte; the message depends on which of
    // the two failed.
    if (!ReadNews(n, news) || !n.AtEnd()) return refuse(n.Ok() ? "the news section has bytes past its end" : n.Error());
    SaveReader t(spans[4].data, spans[4].size);
    auto market = std::make_unique<SavedMarket>();
    if (!ReadMarket(t, *market) || !t.AtEnd()) return refuse(t.Ok() ? "the transfer section has bytes past its end" : t.Error());
    SaveReader d(spans[5].data, spans[5].size);
    auto database = std::make_unique<SavedDatabase>();
    if (!ReadDatabase(d, *database) || !d.AtEnd())
        return refuse(d.Ok() ? "the database section has bytes past its end" : d.Error());
    SaveReader rnd(spans[6].data, spans[6].size);
    const std::uint32_t seasonRand = rnd.U32(), lastSeed = rnd.U32(), alternate = rnd.U32();
    // The third word is the flag gAlternateIncome, so it must be 0 or 1.
    if (!rnd.Ok() || !rnd.AtEnd() || alternate > 1) return refuse("the random section is not its three words");
    // The season last: it re-reads the competitions' descriptions.
    auto season = std::make_unique<SeasonAdmin>();
    if (!season->ReadSaveData(spans[0].data, spans[0].size, used, why)) return refuse(why);

    // All is sound: the career takes it.
    gAllMatches.ClearAll();
    // The table has been cleared, so records past the saved ones are not left over from the old
    // career. The next free pointer then goes right behind the last copied match: with 380
    // records, to index 380.
    std::copy(matches.begin(), matches.end(), gAllMatches.m_Records);
    gAllMatches.m_pNextFree = gAllMatches.m_Records + used;
    // Rounds and competitions point into their season's pools, so this copy relies on
    // SeasonAdmin's assignment to leave gSeason pointing into its own. The temporary season is
    // destroyed when Read returns.
    gSeason = *season;
    gpSeason = &gSeason;
    gSeasonStatistics = *stats;
    // The order counts from here: the market takes retirements from gSeason and balances from the
    // database, so it comes after both.
    InstallNews(news);
    InstallDatabase(*database);
    InstallMarket(*market);
    // The exact saved balances go in after the market, so they are what remains even if loading
    // the market writes balances of its own.
    for (std::size_t k = 0; k < database->balances.size(); ++k)
        gStatsDatabase.SetTeamBankBalance(short(k), database->balances[k]);
    // The random state is put back at the end, so numbers drawn by the steps above cannot shift
    // the sequence with which the career goes on.
    gNextSeasonRand = seasonRand;
    MathUtil::gLastSeed = lastSeed;
    gAlternateIncome = alternate;
    error.clear();
    return true;
}

}  // namespace SeasonSave
