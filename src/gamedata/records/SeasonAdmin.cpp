/*
 * Builds a season's competitions from XML files, gives them their teams, settles them in the
 * season's fixed pools, and copies, clears or edits the result. Set-up has two steps. The first
 * loads competitions as heap objects into m_Competitions; the finishing step gives them entrants,
 * copies them into pool slots and deletes the heap objects. From then on the list points at
 * members of the season itself, so clearing and destruction free the descriptions but not the
 * competitions. The list is kept in ascending id order, and GetPriorityOrder supplies a separate
 * order for handing out entrants.
 */
#include "gamedata/records/SeasonAdmin.h"

#include "foundation/XmlFile.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonTeamLink.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

SeasonAdmin gSeason;
// Points at gSeason from the start. FinishInitialising asks this pointer, not the season being set
// up, for the fixture file names.
SeasonAdmin* gpSeason = &gSeason;

namespace {

// The competition node of a teams file: the first child of the root whose
// "id" child holds the id.
const XmlNode* FindTeamsNode(const XmlNode* root, unsigned id) {
    // Callers pass the root of a missing file straight in, so a null root has to come back as "no
    // node" rather than fail.
    if (root == nullptr) return nullptr;
    XmlNodeList children;
    root->ChildNodes(children);
    while (XmlNode* child = children.NextNode()) {
        const XmlNode* idNode = child->SelectSingleNode("id");
        if (idNode != nullptr && unsigned(idNode->NodeIntValue()) == id) return child;
    }
    return nullptr;
}

// Human team ids are stored as short while the sets hold 16-bit unsigned ids, so each one is cast
// back before the lookup. Id 40000, for example, is stored as -25536 and is found only after the
// cast.
bool HoldsAny(const TeamIdSet& set, const std::vector<short>& teams) {
    for (short t : teams)
        if (set.count(std::uint16_t(t))) return true;
    return false;
}

// Files of the single competitions.
struct SingleCompFiles {
    unsigned id;
    const char* stem;
};
const SingleCompFiles kSingleComps[] = {
    {17, "WorldCup"},    {20, "SchoolLeague"},    {21, "SemiProLeague"},   {56, "EuroCup"},
    {57, "AmericaCup"},  {58, "SAmerCup"},        {59, "AsiaCup"},         {60, "AfricaCup"},
    {75, "TimewarpLeague"}, {76, "TimewarpCup"}, {77, "SuperteamLeague"}, {112, "OceaniaCup"},
    {150, "InternationalTimeWarpCup"},
};

const char* SingleCompStem(unsigned id) {
    for (const SingleCompFiles& f : kSingleComps)
        if (f.id == id) return f.stem;
    return nullptr;
}

}  // namespace

// ---- Lifetime ----

SeasonAdmin::SeasonAdmin() {
    // Unused slots hold kNoTeam from the start, the same state ClearPools returns used ones to.
    std::fill(std::begin(m_TeamIdPool), std::end(m_TeamIdPool), kNoTeam);
    std::fill(std::begin(m_PackedTeamsPlayedToday), std::end(m_PackedTeamsPlayedToday), kNoTeam);
}

// Delegates first, so the pools are filled before the dates are set. The calendar type is still 0
// at this point, which makes the start month July.
SeasonAdmin::SeasonAdmin(unsigned startYear) : SeasonAdmin() {
    m_SeasonIndex = std::int16_t(int(startYear) - 2003);
    m_SeasonStartDate = m_CurrentDate = GetSeasonStartDate(startYear);
}

SeasonAdmin::~SeasonAdmin() {
    delete m_pTeamsPlayedToday;
    delete m_pRoundStartDays;
    delete m_pRoundStartTeamMoves;
    // The listed competitions of a finished season are slots of the member pools and must not be
    // deleted here; their descriptions live on the heap and have to be released separately.
    for (Competition* c : m_Competitions) c->DeleteDescription();
}

// Resets just the slots that were handed out, which is why the counters go to zero last: the loops
// above use them as their bounds.
void SeasonAdmin::ClearPools() {
    for (unsigned i = 0; i < m_NumCompHumans; ++i) m_CompHumanPool[i].Clear();
    for (unsigned i = 0; i < m_NumCompNonHumans; ++i) m_CompNonHumanPool[i].Clear();
    for (unsigned i = 0; i < m_NumRounds; ++i) m_RoundPool[i].Reset();
    std::fill(m_TeamIdPool, m_TeamIdPool + m_NumTeamIds, kNoTeam);
    m_NumCompHumans = m_NumCompNonHumans = m_NumRounds = m_NumTeamIds = 0;
}

void SeasonAdmin::Clear() {
    m_ExclusiveDateComps.clear();
    delete m_pRoundStartDays;
    delete m_pRoundStartTeamMoves;
    m_pRoundStartDays = m_pRoundStartTeamMoves = nullptr;
    m_OtherMatchIds.clear();
    m_HumanTeamIds.clear();
    gAllMatches.ClearAll();
    for (auto& day : m_DayMatchIds) day.clear();
    // Must come before the list is emptied, because the list is the way to reach the descriptions.
    for (Competition* c : m_Competitions) c->DeleteDescription();
    m_Competitions.clear();
    ClearPools();
    m_Mode = 0;
    m_CustomOneLegGameEndRule = 0;
    m_CustomTieDecider = 1;
    m_CustomCupFormat = 0;
    m_CustomNumTeams = 0;
    m_CustomNumLegs = 0;
    m_CustomMeetingsPerPair = 0;
    // Sets both dates as well as the index. The calendar type survives Clear, so a type 2 season
    // goes back to January 2003 and any other to July 2003.
    SetYear(2003);
    m_NextSeasonState = 0;
    m_MenuSetting8[1] = 0;
    m_MenuSetting16[1] = 0xffff;
    m_MenuExtra8[0] = 0;
    for (CarriedPoints& c : m_CarriedPoints) c = CarriedPoints();
    m_CompsToWinEachMatchOf.clear();
    m_CompsToLoseEachMatchOf.clear();
    m_TeamScores.clear();
    m_MissingFile.clear();
    m_TeamMover.Clear();
    DeleteTeamsPlayedToday();
    std::fill(std::begin(m_PackedTeamsPlayedToday), std::end(m_PackedTeamsPlayedToday), kNoTeam);
    m_PlayersToRetire[0] = m_PlayersToRetire[1] = 0xffff;
    m_RetirementDays[0] = m_RetirementDays[1] = -1;
    m_SimulatedMatchCount = 0;
}

// Valid only while the list holds heap objects, that is, before a finishing call has moved them
// into the pools. After that the delete would hit members of the season. The maps are freed too,
// and SetHumanTeams makes them again.
void SeasonAdmin::ClearNonStaticSeason() {
    for (Competition* c : m_Competitions) {
        c->FreeTeamStorage();
        c->DeleteDescription();
        delete c;
    }
    m_Competitions.clear();
    delete m_pRoundStartDays;
    delete m_pRoundStartTeamMoves;
    m_pRoundStartDays = m_pRoundStartTeamMoves = nullptr;
}

SeasonAdmin& SeasonAdmin::operator=(const SeasonAdmin& s) {
    // Without this check a self-assignment would free the descriptions and reset the pools before
    // reading from them.
    if (this == &s) return *this;
    for (Competition* c : m_Competitions) c->DeleteDescription();
    m_Competitions.clear();
    ClearPools();
    std::copy(std::begin(s.m_TransferSearchCriteria), std::end(s.m_TransferSearchCriteria), m_TransferSearchCriteria);
    m_SeasonIndex = s.m_SeasonIndex;
    m_SeasonStartDate = s.m_SeasonStartDate;
    m_CurrentDate = s.m_CurrentDate;
    m_Mode = s.m_Mode;
    m_CalendarType = s.m_CalendarType;
    m_SingleCompetitionId = s.m_SingleCompetitionId;
    for (int d = 0; d < kDays; ++d) m_DayMatchIds[d] = s.m_DayMatchIds[d];
    // Makes the target map match the source, including its absence: a null source deletes the
    // target's map, otherwise an existing map is reused and overwritten. Neither season ends up
    // sharing a map with the other.
    auto copyMap = [](std::multimap<unsigned, RoundRef>*& to, const std::multimap<unsigned, RoundRef>* from) {
        if (from == nullptr) {
            delete to;
            to = nullptr;
            return;
        }
        if (to == nullptr) to = new std::multimap<unsigned, RoundRef>;
        *to = *from;
    };
    copyMap(m_pRoundStartDays, s.m_pRoundStartDays);
    copyMap(m_pRoundStartTeamMoves, s.m_pRoundStartTeamMoves);
    m_OtherMatchIds = s.m_OtherMatchIds;
    m_ExclusiveDateComps = s.m_ExclusiveDateComps;
    m_HumanTeamIds = s.m_HumanTeamIds;
    // The pools, element by element, with every position into the source's
    // pools moved to the same place in this season's, and every description
    // this season's own copy.
    std::copy(std::begin(s.m_TeamIdPool), std::end(s.m_TeamIdPool), m_TeamIdPool);
    m_NumTeamIds = s.m_NumTeamIds;
    // Turns a pointer into the source's id pool into the pointer at the same offset here: a list
    // starting at slot 120 there starts at slot 120 here. A null pointer, or one outside the pool,
    // becomes null, and the caller then sets the matching count to 0.
    auto rebaseIds = [&](const std::uint16_t* p) -> std::uint16_t* {
        if (p >= s.m_TeamIdPool && p < s.m_TeamIdPool + kTeamIdPool) return m_TeamIdPool + (p - s.m_TeamIdPool);
        return nullptr;
    };
    // Rounds are copied before the competitions, since the competition loop below reaches into
    // this season's rounds to replace their description pointers.
    for (unsigned i = 0; i < s.m_NumRounds; ++i) {
        CompRoundBase& to = m_RoundPool[i];
        const CompRoundBase& from = s.m_RoundPool[i];
        to.m_Matches = from.m_Matches;
        to.m_pDesc = from.m_pDesc;  // pointed at the copied description below
        to.m_pSlots = rebaseIds(from.m_pSlots);
        to.m_NumSlots = to.m_pSlots ? from.m_NumSlots : 0;
        // The slots lie in this season's pool, so the round must not be marked as their owner.
        to.m_OwnsSlots = false;
    }
    m_NumRounds = s.m_NumRounds;
    for (unsigned i = 0; i < s.m_NumCompHumans; ++i) {
        CompHuman& to = m_CompHumanPool[i];
        const CompHuman& from = s.m_CompHumanPool[i];
        to.m_CompetitionId = from.m_CompetitionId;
        to.m_pDesc = from.m_pDesc ? new CompDesc(*from.m_pDesc) : nullptr;
        // The same offset rule as for team ids, applied to rounds. A competition whose rounds lie
        // outside the source's pool is copied with no rounds.
        const bool pooled = from.m_pRounds >= s.m_RoundPool && from.m_pRounds < s.m_RoundPool + kRoundPool;
        to.m_pRounds = pooled ? m_RoundPool + (from.m_pRounds - s.m_RoundPool) : nullptr;
        to.m_NumRounds = to.m_pRounds ? from.m_NumRounds : 0;
        to.m_OwnsRounds = false;
        // Until this runs, the copied rounds still point into the source's description, which goes
        // away with the source. Each is redirected to the round of the same index in the new copy.
        for (unsigned r = 0; r < to.m_NumRounds; ++r) to.m_pRounds[r].m_pDesc = to.m_pDesc->GetRound(r);
    }
    m_NumCompHumans = s.m_NumCompHumans;
    for (unsigned i = 0; i < s.m_NumCompNonHumans; ++i) {
        CompNonHuman& to = m_CompNonHumanPool[i];
        const CompNonHuman& from = s.m_CompNonHumanPool[i];
        to.m_CompetitionId = from.m_CompetitionId;
        to.m_pDesc = from.m_pDesc ? new CompDesc(*from.m_pDesc) : nullptr;
        to.m_Ranked = from.m_Ranked;
        to.m_pTeams = rebaseIds(from.m_pTeams);
        to.m_Capacity = to.m_pTeams ? from.m_Capacity : 0;
        to.m_OwnsTeams = false;
    }
    m_NumCompNonHumans = s.m_NumCompNonHumans;
    m_CustomOneLegGameEndRule = s.m_CustomOneLegGameEndRule;
    m_CustomTieDecider = s.m_CustomTieDecider;
    m_CustomCupFormat = s.m_CustomCupFormat;
    m_CustomNumTeams = s.m_CustomNumTeams;
    m_CustomNumGroups = s.m_CustomNumGroups;
    m_CustomQualifiersPerGroup = s.m_CustomQualifiersPerGroup;
    m_CustomNumLegs = s.m_CustomNumLegs;
    m_CustomMeetingsPerPair = s.m_CustomMeetingsPerPair;
    m_RecordsSetting = s.m_RecordsSetting;
    m_MatchStatsScale = s.m_MatchStatsScale;
    m_SimulatedMatchCount = s.m_SimulatedMatchCount;
    m_CompsToWinEachMatchOf = s.m_CompsToWinEachMatchOf;
    m_CompsToLoseEachMatchOf = s.m_CompsToLoseEachMatchOf;
    m_TeamScores = s.m_TeamScores;
    m_NextSeasonState = s.m_NextSeasonState;
    m_ChosenCompetitionId = s.m_ChosenCompetitionId;
    std::memcpy(m_SeasonName, s.m_SeasonName, sizeof m_SeasonName);
    std::copy(std::begin(s.m_CarriedPoints), std::end(s.m_CarriedPoints), m_CarriedPoints);
    m_State = s.m_State;
    m_Phase = s.m_Phase;
    m_CustomCompetitionBonus = s.m_CustomCompetitionBonus;
    m_MissingFile = s.m_MissingFile;
    std::copy(std::begin(s.m_MenuSetting8), std::end(s.m_MenuSetting8), m_MenuSetting8);
    std::copy(std::begin(s.m_MenuSetting16), std::end(s.m_MenuSetting16), m_MenuSetting16);
    std::copy(std::begin(s.m_MenuExtra8), std::end(s.m_MenuExtra8), m_MenuExtra8);
    std::copy(std::begin(s.m_PackedTeamsPlayedToday), std::end(s.m_PackedTeamsPlayedToday), m_PackedTeamsPlayedToday);
    DeleteTeamsPlayedToday();
    if (s.m_pTeamsPlayedToday != nullptr) m_pTeamsPlayedToday = new std::map<std::uint16_t, std::uint8_t>(*s.m_pTeamsPlayedToday);
    std::copy(std::begin(s.m_PlayersToRetire), std::end(s.m_PlayersToRetire), m_PlayersToRetire);
    std::copy(std::begin(s.m_RetirementDays), std::end(s.m_RetirementDays), m_RetirementDays);
    m_TeamMover = s.m_TeamMover;
    // The source's list cannot be copied, because its pointers lead into the source's pools. It is
    // rebuilt from this season's slots, so the pool counts and descriptions must already be in
    // place.
    RebuildCompetitionList();
    return *this;
}

// Takes the human pool first, then the other, and passes over slots without a description, such as
// one refused in the middle of a pool during set-up.
void SeasonAdmin::RebuildCompetitionList() {
    m_Competitions.clear();
    for (unsigned i = 0; i < m_NumCompHumans; ++i)
        if (m_CompHumanPool[i].m_pDesc != nullptr) m_Competitions.push_back(&m_CompHumanPool[i]);
    for (unsigned i = 0; i < m_NumCompNonHumans; ++i)
        if (m_CompNonHumanPool[i].m_pDesc != nullptr) m_Competitions.push_back(&m_CompNonHumanPool[i]);
    SortCompetitions();
}

// The sort is stable, so competitions with equal ids keep the order in which they were added.
void SeasonAdmin::SortCompetitions() {
    std::stable_sort(m_Competitions.begin(), m_Competitions.end(),
                     [](const Competition* a, const Competition* b) { return a->m_CompetitionId < b->m_CompetitionId; });
}

void SeasonAdmin::AddCompetition(Competition* competition) {
    m_Competitions.push_back(competition);
    SortCompetitions();
}

// Takes over the choices but not the year, the competitions or the teams of the other season. Any
// progress in the date is lost, as the current date goes back to the first day.
void SeasonAdmin::SetSettings(const SeasonAdmin& s) {
    m_SingleCompetitionId = s.m_SingleCompetitionId;
    m_Mode = s.m_Mode;
    m_CalendarType = s.m_CalendarType;
    m_CustomOneLegGameEndRule = s.m_CustomOneLegGameEndRule;
    m_CustomTieDecider = s.m_CustomTieDecider;
    m_CustomCupFormat = s.m_CustomCupFormat;
    m_RecordsSetting = s.m_RecordsSetting;
    m_CustomNumTeams = s.m_CustomNumTeams;
    m_CustomNumGroups = s.m_CustomNumGroups;
    m_CustomQualifiersPerGroup = s.m_CustomQualifiersPerGroup;
    m_CustomNumLegs = s.m_CustomNumLegs;
    m_CustomMeetingsPerPair = s.m_CustomMeetingsPerPair;
    m_MatchStatsScale = s.m_MatchStatsScale;
    m_ChosenCompetitionId = s.m_ChosenCompetitionId;
    std::memcpy(m_SeasonName, s.m_SeasonName, sizeof m_SeasonName);
    m_MenuSetting8[0] = s.m_MenuSetting8[0];
    // Stored as 0 or 1 whatever the source holds; operator= copies the raw value instead.
    m_MenuSetting8[1] = s.m_MenuSetting8[1] != 0;
    std::copy(std::begin(s.m_MenuSetting16), std::end(s.m_MenuSetting16), m_MenuSetting16);
    // Recomputed because the calendar type may just have changed: with index 2 the start falls in
    // January 2005 for type 2 and in July 2005 for any other.
    m_SeasonStartDate = m_CurrentDate = GetSeasonStartDate(unsigned(m_SeasonIndex + 2003));
}

// A null name becomes the empty name, and one longer than 63 characters is cut to fit. The name
// ends up in the data file paths, so a cut name also changes which files are read.
void SeasonAdmin::SetSeasonName(const char* name) {
    std::snprintf(m_SeasonName, sizeof m_SeasonName, "%s", name ? name : "");
}

// The index counts years from 2003, so 2005 is stored as 2. The start date depends on
// m_CalendarType, so a calendar type assigned directly afterwards leaves the dates out of step
// until they are computed again.
void SeasonAdmin::SetYear(unsigned year) {
    m_SeasonIndex = std::int16_t(int(year) - 2003);
    m_SeasonStartDate = m_CurrentDate = GetSeasonStartDate(year);
}

unsigned SeasonAdmin::GetSeasonStartYear() const {
    unsigned y, m, d;
    m_SeasonStartDate.GetYmd(y, m, d);
    return y;
}

Date SeasonAdmin::GetSeasonStartDate(unsigned year) const {
    // Calendar type 2 starts the season in January of the given year, every other value in July.
    return Date(int(year), m_CalendarType == 2 ? 1 : 7, 4, 6);
}

// ---- Pools ----

CompHuman* SeasonAdmin::AllocCompHuman() {
    return m_NumCompHumans < unsigned(kCompHumanPool) ? &m_CompHumanPool[m_NumCompHumans++] : nullptr;
}

CompNonHuman* SeasonAdmin::AllocCompNonHuman() {
    return m_NumCompNonHumans < unsigned(kCompNonHumanPool) ? &m_CompNonHumanPool[m_NumCompNonHumans++] : nullptr;
}

// Hands out n neighbouring rounds, or none at all. The test subtracts from the pool size instead
// of adding to the count, so a huge n cannot wrap round and pass. With 190 of the 200 rounds used,
// 10 more fit and 11 give null without changing the count.
CompRoundBase* SeasonAdmin::AllocRounds(unsigned n) {
    if (n > unsigned(kRoundPool) - m_NumRounds) return nullptr;
    CompRoundBase* p = m_RoundPool + m_NumRounds;
    m_NumRounds += n;
    return p;
}

// Works like AllocRounds on the 4000 team ids. Single runs cannot be given back; the space is
// regained when ClearPools resets the whole pool.
std::uint16_t* SeasonAdmin::AllocTeamIds(unsigned n) {
    if (n > unsigned(kTeamIdPool) - m_NumTeamIds) return nullptr;
    std::uint16_t* p = m_TeamIdPool + m_NumTeamIds;
    m_NumTeamIds += n;
    return p;
}

// ---- Human teams ----

void SeasonAdmin::SetHumanTeams(const TeamIdSet& teams) {
    if (m_pRoundStartDays == nullptr) m_pRoundStartDays = new std::multimap<unsigned, RoundRef>;
    if (m_pRoundStartTeamMoves == nullptr) m_pRoundStartTeamMoves = new std::multimap<unsigned, RoundRef>;
    m_HumanTeamIds.clear();
    for (std::uint16_t t : teams) {
        if (m_HumanTeamIds.size() == std::size_t(kMaxHumans)) break;
        m_HumanTeamIds.push_back(short(t));
    }
}

// Several rounds may start on the same day, hence a multimap: each call adds an entry, and a
// repeated call adds a duplicate.
void SeasonAdmin::AddRoundStartDate(unsigned day, unsigned competition, unsigned round) {
    if (m_pRoundStartDays == nullptr) m_pRoundStartDays = new std::multimap<unsigned, RoundRef>;
    m_pRoundStartDays->insert({day, {std::uint16_t(competition), std::uint16_t(round)}});
}

void SeasonAdmin::AddRoundStartTeamMove(unsigned day, unsigned competition, unsigned round) {
    if (m_pRoundStartTeamMoves == nullptr) m_pRoundStartTeamMoves = new std::multimap<unsigned, RoundRef>;
    m_pRoundStartTeamMoves->insert({day, {std::uint16_t(competition), std::uint16_t(round)}});
}

// ---- Set-up ----

std::string SeasonAdmin::SeasonFile(const char* pattern) const {
    char path[128];
    std::snprintf(path, sizeof path, pattern, m_SeasonName);
    return path;
}

std::vector<Competition*> SeasonAdmin::GetPriorityOrder() const {
    // Works on a copy, as m_Competitions itself has to stay in id order. The stable sort then
    // settles ties by id: ids 3, 5 and 9 with priorities 2, 1 and 1 come out as 5, 9, 3.
    std::vector<Competition*> order = m_Competitions;  // already in id order
    std::stable_sort(order.begin(), order.end(),
                     [](const Competition* a, const Competition* b) { return a->GetPriority() < b->GetPriority(); });
    return order;
}

void SeasonAdmin::InitialiseSeason(const TeamIdList& humans) {
    // Done before the file is opened, so the human teams are set even when the season ends up
    // without competitions.
    SetHumanTeams(TeamIdSet(humans.begin(), humans.end()));
    const std::string path = SeasonFile("Competitions/%sCompDescs.xml");
    XmlFile file(path.c_str());
    if (file.RootNode() == nullptr) {
        std::fprintf(stderr, "career: %s is missing; the season has no competitions\n", path.c_str());
        NoteMissingFile(path);
        return;
    }
    XmlNodeList nodes;
    file.RootNode()->ChildNodes(nodes);
    while (XmlNode* node = nodes.NextNode()) {
        // Every competition starts out as a CompHuman on the heap. Which ones become CompNonHuman
        // is decided in FinishInitialising, once their teams are known.
        auto* competition = new CompHuman;
        competition->Load(node);
        m_Competitions.push_back(competition);
    }
    SortCompetitions();
}

void SeasonAdmin::GetCompetitionTeamIds(EntrantMap& out) {
    const std::string path = SeasonFile("Competitions/%sTeams.xml");
    XmlFile file(path.c_str());
    if (file.RootNode() == nullptr) {
        std::fprintf(stderr, "career: %s is missing; the competitions get no entrants\n", path.c_str());
        NoteMissingFile(path);
    }
    // Runs even when the file is missing: each competition is then asked to select from a null
    // node, and still gets its entry in the map.
    for (Competition* c : GetPriorityOrder()) {
        TeamIdList list;
        c->SelectTeams(FindTeamsNode(file.RootNode(), c->m_CompetitionId), list);
        out[c->m_CompetitionId] = list;
    }
}

// Takes a map such as GetCompetitionTeamIds fills. A competition without an entry is given an
// empty list rather than being skipped.
void SeasonAdmin::FinishInitialisingSeasonWithTeams(const EntrantMap& entrants) {
    for (Competition* c : GetPriorityOrder()) {
        auto it = entrants.find(c->m_CompetitionId);
        c->SetRoundTeams(it != entrants.end() ? it->second : TeamIdList(), 0, 0);
    }
    FinishInitialising();
}

void SeasonAdmin::FinishInitialisingFirstSeason() {
    const std::string path = SeasonFile("Competitions/%sTeams.xml");
    XmlFile file(path.c_str());
    if (file.RootNode() == nullptr) {
        std::fprintf(stderr, "career: %s is missing; the competitions get no entrants\n", path.c_str());
        NoteMissingFile(path);
    }
    for (Competition* c : GetPriorityOrder()) c->LoadEntrants(FindTeamsNode(file.RootNode(), c->m_CompetitionId));
    // The human team takes the place of the chosen competition's weakest
    // club, and that club the human team's place in the competition below
    // the leagues that held it.
    if (!m_HumanTeamIds.empty()) {
        // Only the first human team takes part in this exchange, even when there are several.
        const unsigned h = unsigned(std::uint16_t(m_HumanTeamIds.front()));
        bool belowLeagues = false;
        for (Competition* c : m_Competitions)
            if (c->GetDesc() && c->GetDesc()->m_CompetitionType == 6 && c->GetTeamSet().count(std::uint16_t(h)))
                belowLeagues = true;
        const Competition* chosen = GetCompetition(unsigned(m_ChosenCompetitionId));
        if (belowLeagues && chosen != nullptr) {
            unsigned w = kNoTeam;
            int lowest = 0;
            // Finds the lowest rated club. The comparison is strict, so among equal ratings the
            // first in the set's order is kept.
            for (std::uint16_t team : chosen->GetTeamSet()) {
                const int rating = SeasonTeamLink::GetTeamRating(team);
                if (w == kNoTeam || rating < lowest) {
                    w = team;
                    lowest = rating;
                }
            }
            for (Competition* c : m_Competitions) {
                const int type = c->GetDesc() ? c->GetDesc()->m_CompetitionType : 0;
                if (type != 1 && type != 2 && type != 3 && type != 6 && type != 8 && type != 11) continue;
                const TeamIdSet set = c->GetTeamSet();
                const bool hasH = set.count(std::uint16_t(h)) != 0, hasW = set.count(std::uint16_t(w)) != 0;
                // A type 6 competition is exchanged unless it holds both teams; the other types
                // only while the human team is not in them yet. With human team 900 and weakest
                // club 40, 40 takes over 900's place in type 6, 900 takes over 40's place in a
                // league, and a cup that already has 900 stays as it is. Calling the competition's
                // SwapTeams leaves m_HumanTeamIds alone; the season's own SwapTeams would turn the
                // human team into 40.
                if ((type == 6 || !hasH) && !(hasH && hasW)) c->SwapTeams(h, w, false);
            }
        }
    }
    // Comes after the exchange, because the split into pools looks at which competitions hold a
    // human team.
    FinishInitialising();
}

void SeasonAdmin::InitialiseCareerMode(const TeamIdList& humans) {
    // Modes 3 and 4 match the single entries GetCompIdFileNameMap gives for them. In any other
    // mode 255 has no row in kSingleComps, so the next call reports it and adds no competition.
    const unsigned id = m_Mode == 3 ? 20 : m_Mode == 4 ? 21 : 255;
    const TeamIdList entrants = PreInitialiseSingleComp(id, humans);
    FinishInitialisingSingleComp(id, entrants);
}

// Loads one competition and returns its entrants without assigning them; the caller passes them on
// to FinishInitialisingSingleComp. An unknown id or a missing description adds nothing, whereas a
// missing teams file still adds the competition, with an empty entrant list.
TeamIdList SeasonAdmin::PreInitialiseSingleComp(unsigned id, const TeamIdList& humans) {
    SetHumanTeams(TeamIdSet(humans.begin(), humans.end()));
    TeamIdList entrants;
    const char* stem = SingleCompStem(id);
    if (stem == nullptr) {
        std::fprintf(stderr, "career: competition %u is no single competition\n", id);
        return entrants;
    }
    const std::string desc = std::string("Competitions/") + stem + "Desc.xml";
    XmlFile descFile(desc.c_str());
    if (descFile.RootNode() == nullptr) {
        std::fprintf(stderr, "career: %s is missing; competition %u is left out\n", desc.c_str(), id);
        NoteMissingFile(desc);
        return entrants;
    }
    auto* competition = new CompHuman;
    competition->Load(descFile.RootNode());
    const std::string teams = std::string("Competitions/") + stem + "Teams.xml";
    XmlFile teamsFile(teams.c_str());
    if (teamsFile.RootNode() == nullptr) {
        std::fprintf(stderr, "career: %s is missing; competition %u gets no entrants\n", teams.c_str(), id);
        NoteMissingFile(teams);
    } else if (const XmlNode* idNode = teamsFile.RootNode()->SelectSingleNode("id");
               idNode != nullptr && unsigned(idNode->NodeIntValue()) == id) {
        competition->SelectTeams(teamsFile.RootNode(), entrants);
    }
    m_Competitions.push_back(competition);
    SortCompetitions();
    return entrants;
}

void SeasonAdmin::FinishInitialisingSingleComp(unsigned, const TeamIdList& entrants) {
    const std::vector<Competition*> humans = GetCompHumans();
    if (!humans.empty()) humans.front()->SetRoundTeams(entrants, 0, 0);
    FinishInitialising();
}

void SeasonAdmin::InitialiseCustomLeague(const TeamIdList& humans, unsigned n) {
    SetHumanTeams(TeamIdSet(humans.begin(), humans.end()));
    auto* competition = new CompHuman;
    // A failed load is noted, but the competition is added all the same, so callers should check
    // GetMissingFile rather than whether the list is empty.
    if (!competition->LoadCustomLeague(n)) NoteMissingFile("Competitions/CustomLeagueDesc.xml");
    AddCompetition(competition);
}

void SeasonAdmin::InitialiseCustomCup(const TeamIdList& humans, unsigned n) {
    SetHumanTeams(TeamIdSet(humans.begin(), humans.end()));
    auto* competition = new CompHuman;
    if (!competition->LoadCustomCup(n)) NoteMissingFile("Competitions/CustomCupDesc.xml");
    AddCompetition(competition);
}

void SeasonAdmin::FinishInitialisingCustomSeason(const TeamIdList& teams) {
    if (m_Competitions.empty()) return;
    // The teams go into the heap object's first round before the copying below, which deletes that
    // object.
    if (auto* first = dynamic_cast<CompHuman*>(m_Competitions.front()))
        if (CompRoundBase* round = first->GetRound(0)) round->SetTeams(teams);
    // Into its pool only; the fixtures are generated rather than read.
    const int mode = m_Mode;
    // Mode 0 lasts only while the competitions are copied. The real mode is back before the
    // fixtures are generated, so code called from there reads the right one.
    m_Mode = 0;
    std::vector<Competition*> keep;
    // Leaves m_Competitions empty, so that it ends up holding just the competitions that found
    // room in the pool.
    std::swap(keep, m_Competitions);
    for (Competition* old : keep) {
        CompHuman* pooled = AllocCompHuman();
        if (pooled == nullptr || !pooled->CopyFrom(*old, *this)) {
            std::fprintf(stderr, "career: no room for competition %u; it is left out\n", unsigned(old->m_CompetitionId));
            old->DeleteDescription();
        } else {
            m_Competitions.push_back(pooled);
        }
        old->FreeTeamStorage();
        delete old;
    }
    m_Mode = mode;
    // The cast is valid because everything in the list at this point came from AllocCompHuman.
    if (!m_Competitions.empty()) static_cast<CompHuman*>(m_Competitions.front())->StartSeasonWithGeneratedFixtures();
}

// Moves the loaded competitions from the heap into the pools and starts them. In modes 1 and 2
// those without a human team go to the larger non-human pool, unless a human team could still
// reach them; in the other modes all of them go to the human pool with its 15 slots.
void SeasonAdmin::FinishInitialising() {
    std::set<Competition*> background, kept;
    if (m_Mode == 1 || m_Mode == 2) {
        for (Competition* c : m_Competitions) {
            if (!HoldsAny(c->GetTeamSet(), m_HumanTeamIds)) {
                background.insert(c);
                continue;
            }
            const CompDesc* desc = c->GetDesc();
            for (unsigned r = 0; desc && r < desc->GetNumRounds(); ++r) {
                const RoundDesc* round = desc->GetRound(r);
                for (const PromotionParams& rule : round->m_PromotionRules) {
                    // Rules that name competition 255, the same competition or round 31 do not
                    // lead to another competition worth keeping.
                    if (rule.m_CompetitionId == 255 || rule.m_CompetitionId == c->m_CompetitionId ||
                        rule.m_RoundId == 31)
                        continue;
                    Competition* target = GetCompetition(rule.m_CompetitionId);
                    const RoundDesc* targetRound =
                        target && target->GetDesc() ? target->GetDesc()->GetRound(rule.m_RoundId) : nullptr;
                    // A target is kept only if its round starts after the feeding round has ended:
                    // a round ending on day 100 keeps a target starting on day 101, not one
                    // starting on day 100. The search goes one step deep, as the rules of a kept
                    // target are not followed further.
                    if (targetRound != nullptr && round->m_EndDay < targetRound->m_StartDay) kept.insert(target);
                }
            }
        }
        for (Competition* c : kept) background.erase(c);
    }
    std::vector<Competition*> old;
    std::swap(old, m_Competitions);
    for (Competition* c : old) {
        Competition* pooled = nullptr;
        if (background.count(c))
            pooled = AllocCompNonHuman();
        else
            pooled = AllocCompHuman();
        // Refusal can come from a full competition pool or from CopyFrom itself. The old
        // description is deleted only in that case; after a successful copy it is left alone.
        if (pooled == nullptr || !pooled->CopyFrom(*c, *this)) {
            std::fprintf(stderr, "career: the season's pools have no room for competition %u; it is left out\n",
                         unsigned(c->m_CompetitionId));
            if (pooled != nullptr) pooled->Clear();
            c->DeleteDescription();
        } else {
            m_Competitions.push_back(pooled);
        }
        c->FreeTeamStorage();
        delete c;
    }
    // A refused slot at the end of a pool is handed back.
    while (m_NumCompHumans > 0 && m_CompHumanPool[m_NumCompHumans - 1].m_pDesc == nullptr) --m_NumCompHumans;
    while (m_NumCompNonHumans > 0 && m_CompNonHumanPool[m_NumCompNonHumans - 1].m_pDesc == nullptr)
        --m_NumCompNonHumans;
    SortCompetitions();
    // The mode and season name behind these file names are those of the active season, which may
    // be a different object from this one.
    const FileNameMap names = gpSeason->GetCompIdFileNameMap();
    // Starting waits until all competitions are in their slots and sorted, so none of them starts
    // against a half-built list.
    for (Competition* c : m_Competitions) c->StartSeason(names);
}

SeasonAdmin::FileNameMap SeasonAdmin::GetCompIdFileNameMap() const {
    FileNameMap names;
    std::string path;
    if (m_Mode == 1 || m_Mode == 2)
        path = SeasonFile("Competitions/%sCompetitions.xml");
    else if (m_Mode == 5 || m_Mode == 6 || m_Mode == 7)
        path = "Competitions/AllCompetitions.xml";
    else if (m_Mode == 3)
        names[20] = "SchoolLeague";
    else if (m_Mode == 4)
        names[21] = "SemiProLeague";
    // Modes 3 and 4 return their single fixed entry here, and modes without any fixture list
    // return an empty map.
    if (path.empty()) return names;
    XmlFile file(path.c_str());
    if (file.RootNode() == nullptr) {
        // This method is const and so cannot call NoteMissingFile; GetMissingFile will not report
        // this file.
        std::fprintf(stderr, "career: %s is missing; no competition has fixture files\n", path.c_str());
        return names;
    }
    return ReadCompIdFileNameMap(file.RootNode());
}

SeasonAdmin::FileNameMap SeasonAdmin::ReadCompIdFileNameMap(const XmlNode* root) {
    FileNameMap names;
    if (root == nullptr) return names;
    XmlNodeList nodes;
    root->SelectNodes("competition", nodes);
    while (XmlNode* node = nodes.NextNode()) {
        const XmlNode* id = node->SelectSingleNode("id");
        const XmlNode* name = node->SelectSingleNode("name");
        // A node lacking either child is skipped and the rest of the list is still read.
        if (id == nullptr || name == nullptr) continue;
        names[id->NodeIntValue()] = name->NodeStringValue();
    }
    return names;
}

void SeasonAdmin::SwapTeams(unsigned a, unsigned b, bool keepFixtures) {
    for (Competition* c : m_Competitions) c->SwapTeams(a, b, keepFixtures);
    for (short& t : m_HumanTeamIds) {
        // The else matters: without it, a team just changed from a to b would be changed straight
        // back.
        if (unsigned(std::uint16_t(t)) == a) t = short(b);
        else if (unsigned(std::uint16_t(t)) == b) t = short(a);
    }
    // An exchange can break the ascending order that GetFirstHumanTeamId relies on: swapping 10
    // and 50 in {10, 30} gives {50, 30}, which has to become {30, 50}.
    std::sort(m_HumanTeamIds.begin(), m_HumanTeamIds.end());
}
