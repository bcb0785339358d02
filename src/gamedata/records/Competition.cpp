/*
 * Keeps the teams of each competition in a season, works out which round is current, and picks
 * entrants from competition files. CompHuman holds an array of rounds, each with team slots and
 * match ids, while CompNonHuman holds one flat team list that it orders by rating. The description
 * must be loaded before anything else, because it sizes that storage; entrants are then written
 * into it, and starting the season registers the round dates. Copies share the description pointer
 * and take their storage from the SeasonAdmin, so ownership flags decide what may be deleted. Date
 * and human-team queries go through gpSeason, which must exist by then.
 */
#include "gamedata/records/Competition.h"

#include "foundation/XmlFile.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/records/SeasonTeamLink.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

// Shared by all competitions: selection method 4 writes it and method 5 reads it, so the
// competition using method 4 must select its teams first.
std::uint16_t Competition::s_AutoQualifierTeamId = kNoTeam;

// ---- Running rounds ----

void CompRoundBase::Init(RoundDesc* desc) {
    // The old slots go first because FreeSlots also zeroes the count and the ownership flag set
    // below. The match list is left as it is.
    FreeSlots();
    m_pDesc = desc;
    // Must come before m_NumTeams is read, for any round kind that works out its team count in
    // this call.
    desc->UpdateDerivedCounts();
    m_NumSlots = desc->m_NumTeams;
    m_pSlots = m_NumSlots != 0 ? new std::uint16_t[m_NumSlots] : nullptr;
    m_OwnsSlots = true;
    std::fill(m_pSlots, m_pSlots + m_NumSlots, kNoTeam);
}

// Allocates before touching this round, so a failed allocation returns false and leaves it
// unchanged. A source without slots may copy with a null array.
bool CompRoundBase::CopyFrom(const CompRoundBase& other, SeasonAdmin& season) {
    std::uint16_t* slots = season.AllocTeamIds(other.m_NumSlots);
    if (slots == nullptr && other.m_NumSlots != 0) return false;
    FreeSlots();
    m_Matches = other.m_Matches;
    m_pDesc = other.m_pDesc;
    m_NumSlots = other.m_NumSlots;
    m_pSlots = slots;
    // The array belongs to the season's storage, so FreeSlots must drop the pointer without
    // deleting it.
    m_OwnsSlots = false;
    if (m_NumSlots != 0) std::copy(other.m_pSlots, other.m_pSlots + m_NumSlots, m_pSlots);
    return true;
}

void CompRoundBase::Reset() {
    FreeSlots();
    m_pDesc = nullptr;
    m_Matches.clear();
    m_Matches.shrink_to_fit();
}

void CompRoundBase::FreeSlots() {
    if (m_OwnsSlots) delete[] m_pSlots;
    m_pSlots = nullptr;
    m_NumSlots = 0;
    m_OwnsSlots = false;
}

// Writes from slot 0 over whatever is there. Teams beyond the last slot are dropped, and slots
// beyond the list keep their content.
void CompRoundBase::SetTeams(const TeamIdList& teams) {
    for (unsigned i = 0; i < teams.size() && i < m_NumSlots; ++i) m_pSlots[i] = teams[i];
}

// Writes new teams one after another from firstSlot, replacing what those slots held, and returns
// how many teams were already in the round. A team already present uses up no slot: with firstSlot
// 4 and teams 10, 11, 12 where 11 is present, 10 goes to slot 4, 12 to slot 5, and the result is
// 1.
unsigned CompRoundBase::AddTeams(const TeamIdList& teams, unsigned firstSlot) {
    unsigned present = 0, slot = firstSlot;
    for (std::uint16_t team : teams) {
        if (std::find(m_pSlots, m_pSlots + m_NumSlots, team) != m_pSlots + m_NumSlots) {
            ++present;
            continue;
        }
        if (slot < m_NumSlots) m_pSlots[slot++] = team;
    }
    return present;
}

// Unlike AddTeams, this never overwrites a team. The slot cursor only moves forward, and the loop
// ends at the first new team that finds no free slot, so teams after it are neither added nor
// counted.
unsigned CompRoundBase::AddTeamsToFreeSlots(const TeamIdList& teams) {
    unsigned present = 0, slot = 0;
    for (std::uint16_t team : teams) {
        if (std::find(m_pSlots, m_pSlots + m_NumSlots, team) != m_pSlots + m_NumSlots) {
            ++present;
            continue;
        }
        while (slot < m_NumSlots && m_pSlots[slot] != kNoTeam) ++slot;
        if (slot == m_NumSlots) break;
        m_pSlots[slot] = team;
    }
    return present;
}

// Exchanges the two ids in the slots, and also in the matches once the round's start day has come,
// unless keepFixtures is set. The else branches matter: without them an id just changed from a to
// b would be turned back into a.
void CompRoundBase::SwapTeams(unsigned a, unsigned b, bool keepFixtures) {
    if (!keepFixtures && m_pDesc != nullptr && gpSeason->GetTodayIndex() >= int(m_pDesc->m_StartDay)) {
        for (std::uint16_t id : m_Matches) {
            Match* m = gAllMatches.Get(id);
            if (m == nullptr) continue;
            // Both ids are read before either is set, so a match of a against b becomes b against
            // a.
            const unsigned home = m->GetHomeTeamId(), away = m->GetAwayTeamId();
            if (home == a) m->SetHomeTeamId(b);
            else if (home == b) m->SetHomeTeamId(a);
            if (away == a) m->SetAwayTeamId(b);
            else if (away == b) m->SetAwayTeamId(a);
        }
    }
    for (unsigned i = 0; i < m_NumSlots; ++i) {
        if (m_pSlots[i] == a) m_pSlots[i] = std::uint16_t(b);
        else if (m_pSlots[i] == b) m_pSlots[i] = std::uint16_t(a);
    }
}

// Free slots are included, so the set may hold kNoTeam; CompHuman::GetTeamSet filters it out.
TeamIdSet CompRoundBase::GetTeamSet() const { return TeamIdSet(m_pSlots, m_pSlots + m_NumSlots); }

bool CompRoundBase::HasHumanTeam() const {
    for (unsigned i = 0; i < m_NumSlots; ++i)
        if (m_pSlots[i] != kNoTeam && gpSeason->IsHumanTeam(short(m_pSlots[i]))) return true;
    return false;
}

// Ids that no longer lead to a match are skipped, and a round without matches counts as fully
// played.
bool CompRoundBase::AreAllMatchesPlayed() const {
    for (std::uint16_t id : m_Matches) {
        const Match* m = gAllMatches.Get(id);
        if (m != nullptr && !m->IsPlayed()) return false;
    }
    return true;
}

// ---- Competition ----

int Competition::Today() { return gpSeason->GetTodayIndex(); }

// 255 stands for no competition. The description pointer is left alone.
void Competition::Clear() { m_CompetitionId = 255; }

void Competition::LoadDescription(const XmlNode* node) {
    m_pDesc = new CompDesc;
    m_pDesc->Load(node);
}

// Only the pointer is shared, so DeleteDescription may run on just one of the sharing
// competitions, and the others must not use theirs afterwards.
void Competition::ShareDescription(const Competition& other) {
    m_pDesc = other.m_pDesc;
    if (m_pDesc != nullptr) m_CompetitionId = m_pDesc->m_CompetitionId;
}

void Competition::Load(const XmlNode* node) {
    LoadDescription(node);
    m_CompetitionId = m_pDesc->m_CompetitionId;
}

void Competition::StartSeason(const std::map<int, std::string>&) { RegisterRoundDates(); }

void Competition::DeleteDescription() {
    delete m_pDesc;
    m_pDesc = nullptr;
}

// The first round's priority stands for the whole competition; 0xffff is returned when there is no
// round to ask.
unsigned Competition::GetPriority() const {
    const RoundDesc* first = m_pDesc ? m_pDesc->GetRound(0) : nullptr;
    return first ? first->m_Priority : 0xffff;
}

// Gives the number that rounds compare with their start and end seasons. With reference year 2008,
// season 2006 and an increment of 4 it is 2; with an increment of 1 it is always 0. The zero check
// also prevents a division by zero.
unsigned Competition::GetSeasonInCycle() const {
    if (m_pDesc == nullptr || m_pDesc->m_YearIncrement == 0) return 0;
    const unsigned difference = unsigned(m_pDesc->m_ReferenceYear) - gpSeason->GetSeasonStartYear();
    return difference % m_pDesc->m_YearIncrement;
}

// The day counts only when the round's start season equals the season in the cycle; otherwise the
// season alone decides. The start day itself counts as started.
bool Competition::IsRoundStarted(unsigned i) const {
    const RoundDesc* r = m_pDesc ? m_pDesc->GetRound(i) : nullptr;
    if (r == nullptr) return false;
    const unsigned c = GetSeasonInCycle();
    if (r->m_StartSeason != c) return r->m_StartSeason < c;
    return Today() >= int(r->m_StartDay);
}

// The end day still belongs to the round: with days 10 to 20 in the same season, the round is
// running on day 20 and finished on day 21.
bool Competition::IsRoundFinished(unsigned i) const {
    const RoundDesc* r = m_pDesc ? m_pDesc->GetRound(i) : nullptr;
    if (r == nullptr) return false;
    const unsigned c = GetSeasonInCycle();
    if (r->m_EndSeason != c) return r->m_EndSeason < c;
    return Today() > int(r->m_EndDay);
}

// Returns the first round that is running, the last round once that is finished, and otherwise 31
// for none. A gap between two rounds therefore gives 31, as does a competition that has not begun.
unsigned Competition::GetCurrentRoundIndex() const {
    const unsigned n = m_pDesc ? m_pDesc->GetNumRounds() : 0;
    for (unsigned i = 0; i < n; ++i)
        if (IsRoundStarted(i) && !IsRoundFinished(i)) return i;
    if (n == 0 || !IsRoundFinished(n - 1)) return 31;
    return n - 1;
}

void Competition::RegisterRoundDates() const {
    if (m_pDesc == nullptr) return;
    const unsigned cycle = GetSeasonInCycle();
    for (unsigned i = 0; i < m_pDesc->GetNumRounds(); ++i) {
        const RoundDesc* r = m_pDesc->GetRound(i);
        // Start and end are tested separately because a round may begin in one season of the cycle
        // and end in another; each season registers only its own dates.
        if (r->m_StartSeason == cycle) gpSeason->AddRoundStartDate(r->m_StartDay, m_CompetitionId, i);
        if (r->m_EndSeason == cycle) gpSeason->AddRoundStartTeamMove(r->m_EndDay, m_CompetitionId, i);
    }
    if (m_pDesc->m_IsExclusiveDateComp && m_pDesc->GetNumRounds() != 0)
        gpSeason->m_ExclusiveDateComps.push_back({m_pDesc->GetRound(0)->m_StartDay,
                                                  m_pDesc->GetRound(m_pDesc->GetNumRounds() - 1)->m_EndDay,
                                                  m_CompetitionId});
}

// 255 means no set, so such a competition matches only itself.
bool Competition::IsInSameExclusiveSet(const Competition& other) const {
    if (m_pDesc == nullptr || other.m_pDesc == nullptr) return false;
    if (m_pDesc->m_ExclusiveSet != other.m_pDesc->m_ExclusiveSet) return false;
    return m_pDesc->m_ExclusiveSet != 255 || this == &other;
}

// Appends this competition's teams to entrants. The first n listed teams are taken, and the rest
// of the list serves as reserves, read through one cursor so that each is offered at most once.
// Teams already in entrants before the call are not replaced.
void Competition::SelectTeams(const XmlNode* node, TeamIdList& entrants) const {
    if (node == nullptr) return;
    // Leaves the value untouched when the node is absent, so the caller's default stands.
    auto readInt = [node](const char* key, int& value) {
        const XmlNode* child = node->SelectSingleNode(key);
        if (child != nullptr) value = child->NodeIntValue();
        return child != nullptr;
    };
    int method = 0;
    readInt("teamselectionmethod", method);
    // Method 3 selects nobody here.
    if (method == 3) return;
    int wanted = 0;
    // Without an explicit count, the first round's team count is used. An explicit zero or
    // negative count selects no teams.
    if (!readInt("numteamstoget", wanted)) {
        RoundDesc* first = m_pDesc ? m_pDesc->GetRound(0) : nullptr;
        if (first != nullptr) {
            first->UpdateDerivedCounts();
            wanted = first->m_NumTeams;
        }
    }
    const unsigned n = wanted > 0 ? unsigned(wanted) : 0;
    XmlNodeList candidates;
    if (const XmlNode* teams = node->SelectSingleNode("teams")) teams->ChildNodes(candidates);
    const std::size_t start = entrants.size();
    for (unsigned i = 0; i < n; ++i) {
        XmlNode* child = candidates.NextNode();
        if (child == nullptr) break;
        entrants.push_back(std::uint16_t(child->NodeIntValue()));
    }
    // Positions j < n of this selection, as far as the list holds them.
    const std::size_t end = std::min(entrants.size(), start + n);
    auto isHuman = [](std::uint16_t team) { return gpSeason->IsHumanTeam(short(team)); };
    // The next reserve that passes, or none when they run out (the position
    // then keeps its team).
    auto nextReserve = [&candidates](auto&& accept, std::uint16_t& out) {
        // A rejected candidate is passed over for good, since the cursor does not go back.
        while (XmlNode* child = candidates.NextNode()) {
            const std::uint16_t team = std::uint16_t(child->NodeIntValue());
            if (accept(team)) {
                out = team;
                return true;
            }
        }
        return false;
    };
    switch (method) {
    // Method 1 brings in every human team among the reserves while a non-human entrant is left to
    // make way. The lowest non-human id is replaced in its position: 12, 40, 7 with human reserve
    // 90 becomes 12, 40, 90.
    case 1:
        while (XmlNode* child = candidates.NextNode()) {
            const std::uint16_t h = std::uint16_t(child->NodeIntValue());
            if (!isHuman(h)) continue;
            std::uint16_t lowest = kNoTeam;
            bool found = false;
            for (std::size_t j = start; j < end; ++j)
                if (!isHuman(entrants[j]) && (!found || entrants[j] < lowest)) {
                    lowest = entrants[j];
                    found = true;
                }
            if (!found) break;
            *std::find(entrants.begin() + std::ptrdiff_t(start), entrants.begin() + std::ptrdiff_t(end), lowest) = h;
        }
        break;
    // Method 2 is the reverse: human teams give their positions to non-human reserves until the
    // reserves run out.
    case 2:
        for (std::size_t j = start; j < end; ++j) {
            if (!isHuman(entrants[j])) continue;
            std::uint16_t reserve;
            if (!nextReserve([&](std::uint16_t t) { return !isHuman(t); }, reserve)) break;
            entrants[j] = reserve;
        }
        break;
    // Method 4 reduces the selection to one team: the fixed one if it is named and not human,
    // otherwise the best-rated non-human entrant, the earlier one on a tie. With no such entrant,
    // kNoTeam is stored. It returns early, so the exclusive-set step below is skipped.
    case 4: {
        std::uint16_t chosen = kNoTeam;
        int fixed = 0;
        if (readInt("autoqualifier", fixed) && !isHuman(std::uint16_t(fixed))) {
            chosen = std::uint16_t(fixed);
        } else {
            int best = 0;
            bool any = false;
            for (std::size_t j = start; j < end; ++j) {
                if (isHuman(entrants[j])) continue;
                const int rating = SeasonTeamLink::GetTeamRating(entrants[j]);
                if (!any || rating > best) {
                    best = rating;
                    chosen = entrants[j];
                    any = true;
                }
            }
        }
        entrants.resize(start);
        entrants.push_back(chosen);
        s_AutoQualifierTeamId = chosen;
        return;
    }
    // Method 5 removes the team that method 4 recorded, so it does not enter twice; the list then
    // becomes one shorter.
    case 5: {
        auto it = std::find(entrants.begin() + std::ptrdiff_t(start), entrants.end(), s_AutoQualifierTeamId);
        if (it != entrants.end()) entrants.erase(it);
        break;
    }
    default:
        break;
    }
    // Type 6 competitions may not take a team already used in their exclusive set. Reserves
    // continue from where the method above stopped.
    if (m_pDesc != nullptr && m_pDesc->m_CompetitionType == 6) {
        const TeamIdSet taken = gpSeason->GetExclusiveSetTeams(m_pDesc->m_ExclusiveSet);
        // Computed again because method 5 may have shortened the list.
        const std::size_t stop = std::min(entrants.size(), start + n);
        for (std::size_t j = start; j < stop; ++j) {
            if (!taken.count(entrants[j])) continue;
            std::uint16_t reserve;
            if (!nextReserve([&](std::uint16_t t) { return !taken.count(t); }, reserve)) break;
            entrants[j] = reserve;
        }
    }
}

// ---- Competitions of the human teams ----

void CompHuman::Clear() {
    Competition::Clear();
    m_pRounds = nullptr;
    m_NumRounds = 0;
    m_OwnsRounds = false;
}

void CompHuman::FreeRounds() {
    if (m_OwnsRounds) delete[] m_pRounds;
    m_pRounds = nullptr;
    m_NumRounds = 0;
    m_OwnsRounds = false;
}

// Slots are released before the rounds, because FreeRounds drops the only pointer through which
// they can be reached.
void CompHuman::FreeTeamStorage() {
    for (unsigned i = 0; i < m_NumRounds && m_pRounds; ++i) m_pRounds[i].FreeSlots();
    FreeRounds();
}

void CompHuman::LoadDescription(const XmlNode* node) {
    Competition::LoadDescription(node);
    // Existing rounds keep their teams and matches but hold raw pointers into the old description,
    // so they are pointed at the new one.
    for (unsigned i = 0; i < m_NumRounds; ++i) m_pRounds[i].m_pDesc = m_pDesc->GetRound(i);
}

void CompHuman::Load(const XmlNode* node) {
    Competition::Load(node);
    CreateRounds();
}

// Each round keeps a pointer into the description, which must therefore outlive the rounds.
void CompHuman::CreateRounds() {
    FreeTeamStorage();
    m_NumRounds = m_pDesc ? m_pDesc->GetNumRounds() : 0;
    if (m_NumRounds == 0) return;
    m_pRounds = new CompRoundBase[m_NumRounds];
    m_OwnsRounds = true;
    for (unsigned i = 0; i < m_NumRounds; ++i) m_pRounds[i].Init(m_pDesc->GetRound(i));
}

// The id and rounds are taken from the description even when loading returns false.
bool CompHuman::LoadCustomLeague(unsigned n) {
    m_pDesc = new CompDesc;
    const bool loaded = m_pDesc->LoadCustomLeague(n);
    m_CompetitionId = m_pDesc->m_CompetitionId;
    CreateRounds();
    return loaded;
}

bool CompHuman::LoadCustomCup(unsigned n) {
    m_pDesc = new CompDesc;
    const bool loaded = m_pDesc->LoadCustomCup(n);
    m_CompetitionId = m_pDesc->m_CompetitionId;
    CreateRounds();
    return loaded;
}

// The source must really be a CompHuman, since the cast is unchecked. All rounds are copied into
// new storage before the old one is released, so a failure halfway leaves this competition as it
// was.
bool CompHuman::CopyFrom(const Competition& other, SeasonAdmin& season) {
    const auto& source = static_cast<const CompHuman&>(other);
    CompRoundBase* rounds = source.m_NumRounds != 0 ? season.AllocRounds(source.m_NumRounds) : nullptr;
    if (rounds == nullptr && source.m_NumRounds != 0) return false;
    for (unsigned i = 0; i < source.m_NumRounds; ++i)
        if (!rounds[i].CopyFrom(source.m_pRounds[i], season)) return false;
    FreeTeamStorage();
    m_CompetitionId = source.m_CompetitionId;
    m_pDesc = source.m_pDesc;
    m_pRounds = rounds;
    m_NumRounds = source.m_NumRounds;
    m_OwnsRounds = false;
    return true;
}

void CompHuman::StartSeason(const std::map<int, std::string>& fileNames) {
    RegisterRoundDates();
    LoadFixtures(fileNames);
}

void CompHuman::StartSeasonWithGeneratedFixtures() {
    RegisterRoundDates();
    GenerateFixtures();
}

// A file name "Abc" leads to "Competitions/AbcFix.xml". A "custom" node in that file asks for
// generated fixtures instead of listed ones. A missing name or file leaves the competition without
// fixtures, but its round dates are already registered.
void CompHuman::LoadFixtures(const std::map<int, std::string>& fileNames) {
    auto it = fileNames.find(m_CompetitionId);
    if (it == fileNames.end()) {
        std::fprintf(stderr, "career: competition %u has no file name; it gets no fixtures\n",
                     unsigned(m_CompetitionId));
        return;
    }
    const std::string path = "Competitions/" + it->second + "Fix.xml";
    XmlFile file(path.c_str());
    if (file.RootNode() == nullptr) {
        std::fprintf(stderr, "career: %s is missing; competition %u gets no fixtures\n", path.c_str(),
                     unsigned(m_CompetitionId));
        gpSeason->NoteMissingFile(path);
        return;
    }
    if (file.RootNode()->SelectSingleNode("custom") != nullptr) GenerateFixtures();
    else ReadFixtures(file.RootNode());
}

void CompHuman::LoadEntrants(const XmlNode* node) {
    TeamIdList entrants;
    SelectTeams(node, entrants);
    // Entrants go to the first round only; later rounds are filled through SetRoundTeams or
    // AddRoundTeams.
    if (CompRoundBase* first = GetRound(0)) first->SetTeams(entrants);
}

void CompHuman::SetRoundTeams(const TeamIdList& teams, unsigned round, unsigned firstSlot) {
    if (CompRoundBase* r = GetRound(round)) r->AddTeams(teams, firstSlot);
}

unsigned CompHuman::AddRoundTeams(const TeamIdList& teams, unsigned round) {
    CompRoundBase* r = GetRound(round);
    return r ? r->AddTeamsToFreeSlots(teams) : 0;
}

void CompHuman::SwapTeams(unsigned a, unsigned b, bool keepFixtures) {
    for (unsigned i = 0; i < m_NumRounds; ++i) m_pRounds[i].SwapTeams(a, b, keepFixtures);
}

TeamIdSet CompHuman::GetTeamSet() const {
    TeamIdSet teams;
    for (unsigned i = 0; i < m_NumRounds; ++i)
        for (unsigned s = 0; s < m_pRounds[i].GetNumSlots(); ++s)
            if (m_pRounds[i].GetSlot(s) != kNoTeam) teams.insert(m_pRounds[i].GetSlot(s));
    return teams;
}

bool CompHuman::HasHumanTeam() const {
    for (unsigned i = 0; i < m_NumRounds; ++i)
        if (m_pRounds[i].HasHumanTeam()) return true;
    return false;
}

bool CompHuman::IsDisplayable() const {
    if (!HasHumanTeam() || m_NumRounds == 0) return false;
    const unsigned current = GetCurrentRoundIndex();
    if (current == 31) return false;
    // Searches back from the current round for a visible one that has matches, so a hidden current
    // round does not hide the competition.
    for (int i = int(std::min(current, m_NumRounds - 1)); i >= 0; --i)
        if (!m_pRounds[i].GetDesc()->m_IsHidden && !m_pRounds[i].GetMatches().empty()) return true;
    return false;
}

// Zero-based, so 0 is the top. A team missing from the table also gives 0.
int CompHuman::GetLeaguePosition(unsigned team) const {
    const TeamIdList table = GetCurrentTable(0);
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == team) return int(i);
    return 0;
}

// ---- Background competitions ----

void CompNonHuman::Clear() {
    Competition::Clear();
    m_pTeams = nullptr;
    m_Capacity = 0;
    m_OwnsTeams = false;
    m_Ranked = false;
}

void CompNonHuman::FreeTeamStorage() {
    if (m_OwnsTeams) delete[] m_pTeams;
    m_pTeams = nullptr;
    m_Capacity = 0;
    m_OwnsTeams = false;
}

void CompNonHuman::AllocTeams() {
    FreeTeamStorage();
    m_Capacity = m_pDesc ? m_pDesc->GetMaxNumTeams() : 0;
    m_pTeams = m_Capacity != 0 ? new std::uint16_t[m_Capacity] : nullptr;
    m_OwnsTeams = true;
    std::fill(m_pTeams, m_pTeams + m_Capacity, kNoTeam);
}

void CompNonHuman::Load(const XmlNode* node) {
    Competition::Load(node);
    AllocTeams();
}

bool CompNonHuman::CopyFrom(const Competition& other, SeasonAdmin& season) {
    const unsigned capacity = other.GetDesc() ? other.GetDesc()->GetMaxNumTeams() : 0;
    // Teams are read through the Competition interface, so the source may be of another kind. The
    // set carries no ranking, which is why m_Ranked is cleared below.
    const TeamIdSet teams = other.GetTeamSet();
    std::uint16_t* storage = capacity != 0 ? season.AllocTeamIds(capacity) : nullptr;
    if (storage == nullptr && capacity != 0) return false;
    FreeTeamStorage();
    m_CompetitionId = other.m_CompetitionId;
    m_pDesc = other.m_pDesc;
    m_Ranked = false;
    m_pTeams = storage;
    m_Capacity = capacity;
    m_OwnsTeams = false;
    std::fill(m_pTeams, m_pTeams + m_Capacity, kNoTeam);
    unsigned i = 0;
    for (auto it = teams.begin(); it != teams.end() && i < m_Capacity; ++it) m_pTeams[i++] = *it;
    return true;
}

void CompNonHuman::LoadEntrants(const XmlNode* node) {
    TeamIdList entrants;
    SelectTeams(node, entrants);
    for (unsigned i = 0; i < entrants.size() && i < m_Capacity; ++i) m_pTeams[i] = entrants[i];
}

void CompNonHuman::SetRoundTeams(const TeamIdList& teams, unsigned, unsigned) { AddRoundTeams(teams, 0); }

// Appends after the last used position, which is recounted for each team because the previous one
// may have moved it. Teams that do not fit are dropped.
unsigned CompNonHuman::AddRoundTeams(const TeamIdList& teams, unsigned) {
    unsigned present = 0;
    for (std::uint16_t team : teams) {
        const unsigned used = GetNumTeams();
        if (std::find(m_pTeams, m_pTeams + used, team) != m_pTeams + used) {
            ++present;
            continue;
        }
        if (used < m_Capacity) m_pTeams[used] = team;
    }
    return present;
}

void CompNonHuman::SwapTeams(unsigned a, unsigned b, bool) {
    for (unsigned i = 0; i < m_Capacity; ++i) {
        if (m_pTeams[i] == a) m_pTeams[i] = std::uint16_t(b);
        else if (m_pTeams[i] == b) m_pTeams[i] = std::uint16_t(a);
    }
}

TeamIdSet CompNonHuman::GetTeamSet() const {
    TeamIdSet teams;
    for (unsigned i = 0; i < GetNumTeams(); ++i)
        if (m_pTeams[i] != kNoTeam) teams.insert(m_pTeams[i]);
    return teams;
}

// Counts up to the last filled position, so gaps before it are included: 5, 9, none, 7, none, none
// gives 4.
unsigned CompNonHuman::GetNumTeams() const {
    unsigned n = m_Capacity;
    while (n > 0 && m_pTeams[n - 1] == kNoTeam) --n;
    return n;
}

// Orders the teams by rating with a random swing, drawn anew on each call, so a slightly weaker
// team can finish above a stronger one.
void CompNonHuman::RankTeams() {
    const unsigned n = GetNumTeams();
    std::vector<std::pair<float, std::uint16_t>> ranked;
    unsigned empty = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (m_pTeams[i] == kNoTeam) {
            ++empty;  // left out of the ranking, kept after the ranked teams
            continue;
        }
        const float r = float(SeasonTeamLink::GetTeamRating(m_pTeams[i]));
        const int k = SeasonRand(161);
        // The factor is 0.92 plus k thousandths: a rating of 50 scores 46 for k = 0, 50 for k = 80
        // and 54 for k = 160.
        ranked.push_back({r + r * float(k) / 1000.0f - r * 0.08f, m_pTeams[i]});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    unsigned i = 0;
    for (const auto& entry : ranked) m_pTeams[i++] = entry.second;
    // Gaps move behind the ranked teams, so GetNumTeams afterwards counts real teams only.
    for (; i < n; ++i) m_pTeams[i] = kNoTeam;
    m_Ranked = true;
}
