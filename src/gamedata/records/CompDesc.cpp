/*
 * Builds competition descriptions from XML: the general fields, the breaks and an ordered list of
 * league and knockout rounds with their promotion rules. Load reads the fields and then the
 * rounds. A custom league is loaded that way and its first round is then adjusted to the season's
 * settings, while a custom cup reads only the fields and generates its rounds from two templates.
 * Both custom forms take settings from gpSeason, which must be set beforehand. A separate static
 * table gives competition names by id and is filled at the first lookup.
 */
#include "gamedata/records/CompDesc.h"

#include "foundation/TextSystem.h"
#include "foundation/XmlFile.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/SeasonAdmin.h"

#include <algorithm>
#include <cstdio>

namespace {

// A key is a direct child read as an integer; absent keys keep the field.
template <class T>
bool ReadKey(const XmlNode* node, const char* key, T& field) {
    // A null node counts as an absent key. The result tells whether the field was written, which
    // the form with a default value relies on.
    const XmlNode* child = node ? node->SelectSingleNode(key) : nullptr;
    if (child == nullptr) return false;
    field = static_cast<T>(child->NodeIntValue());
    return true;
}

// T is deduced from both the field and the default, so the two must have exactly the same type;
// hence the casts at the calls, such as std::uint16_t(255).
template <class T>
void ReadKey(const XmlNode* node, const char* key, T& field, T absent) {
    if (!ReadKey(node, key, field)) field = absent;
}

// Flags of the first kind are set by a value above 0, those of the second
// by any value but 0.
void ReadPositiveFlag(const XmlNode* node, const char* key, bool& flag) {
    // An absent key clears the flag instead of keeping it. A value of -1 shows the difference
    // between the two kinds: false here, true in ReadNonZeroFlag.
    int v = 0;
    flag = ReadKey(node, key, v) && v > 0;
}

void ReadNonZeroFlag(const XmlNode* node, const char* key, bool& flag) {
    int v = 0;
    flag = ReadKey(node, key, v) && v != 0;
}

// Replay game-end rule and multi-leg draw rule from the custom cup's
// tie-decider setting.
int ReplayRuleFor(int decider) {
    switch (decider) {
    case 1: return 6;
    case 2: return 11;
    case 3: return 4;
    default: return 2;
    }
}

int MultiLegDrawFor(int decider) {
    static const int kRules[] = {1, 3, 5, 2, 6, 8, 9, 7};
    // The setting is the index into the table, so 2 gives rule 5; a setting outside 0-7 gives 0.
    return decider >= 0 && decider < 8 ? kRules[decider] : 0;
}

}  // namespace

// Every field is written, from the node or from its default. Competition 255 with round 31 is the
// pair BuildCustomCupRounds also uses for rules that lead to none of its rounds.
void PromotionParams::ReadXml(const XmlNode* node) {
    ReadKey(node, "RULE", m_Rule, std::int32_t(0));
    ReadKey(node, "COMPID", m_CompetitionId, std::uint16_t(255));
    ReadKey(node, "ROUNDID", m_RoundId, std::uint16_t(31));
    ReadKey(node, "PROMOTIONTYPE", m_PromotionType, std::int32_t(6));
    ReadKey(node, "X", m_X, std::int16_t(-1));
    ReadKey(node, "Y", m_Y, std::int16_t(-1));
}

// Reads the part common to both round types; the derived classes call it first and then read their
// own child element. Promotion rules are added to those already held, so a round should be read
// only once.
void RoundDesc::ReadXml(const XmlNode* node) {
    ReadKey(node, "ROUNDTYPE", m_RoundType);
    ReadKey(node, "ROUNDID", m_RoundId);
    ReadKey(node, "PRIORITY", m_Priority);
    ReadKey(node, "NUMTEAMS", m_NumTeams);
    // Has to follow the reading of NUMTEAMS. Code that changes m_NumTeams later calls it again.
    UpdateDerivedCounts();
    ReadKey(node, "STARTDAYNUM", m_StartDay);
    ReadKey(node, "STARTSEASON", m_StartSeason, std::uint8_t(0));
    ReadKey(node, "ENDDAYNUM", m_EndDay);
    ReadKey(node, "ENDSEASON", m_EndSeason, std::uint8_t(0));
    ReadKey(node, "ROUNDNAME", m_RoundName, std::int32_t(0));
    ReadNonZeroFlag(node, "ISHIDDEN", m_IsHidden);
    ReadKey(node, "ROUNDPHASE", m_RoundPhase, std::int32_t(13));
    ReadKey(node, "GAMEENDRULE", m_GameEndRule, std::int32_t(1));
    ReadKey(node, "MATCHLOCATIONS", m_MatchLocations, std::int32_t(1));
    ReadKey(node, "ETHALFLENGTH", m_ETHalfLength, std::uint8_t(15));
    ReadKey(node, "RANDOMISE", m_Randomise, std::int32_t(1));
    ReadNonZeroFlag(node, "WIPECARDS", m_WipeCards);
    ReadNonZeroFlag(node, "HASCARRIEDPOINTS", m_HasCarriedPoints);
    ReadKey(node, "IMPORTANCE", m_Importance, std::uint8_t(50));
    // Seven weekday slots; further values are left out.
    std::fill(std::begin(m_RescheduleDays), std::end(m_RescheduleDays), std::uint8_t(255));
    XmlNodeList days;
    node->SelectNodes("RESCHEDULEDAYOFWEEK", days);
    int slot = 0;
    while (XmlNode* day = days.NextNode()) {
        // Checked before the write, so a value too many never reaches the array. Slots without a
        // value keep 255.
        if (slot == kRescheduleDays) {
            std::fprintf(stderr, "career: round %u has more than %d reschedule days; the rest are left out\n",
                         unsigned(m_RoundId), kRescheduleDays);
            break;
        }
        m_RescheduleDays[slot++] = std::uint8_t(day->NodeIntValue());
    }
    XmlNodeList rules;
    node->SelectNodes("PROMOTIONRULE", rules);
    while (XmlNode* ruleNode = rules.NextNode()) {
        PromotionParams rule;
        rule.ReadXml(ruleNode);
        m_PromotionRules.push_back(rule);
    }
}

void KnockoutRoundDesc::ReadXml(const XmlNode* node) {
    RoundDesc::ReadXml(node);
    const XmlNode* ko = node->SelectSingleNode("KNOCKOUT");
    // Without a KNOCKOUT element the knockout fields keep the values they had.
    if (ko == nullptr) return;
    ReadKey(ko, "NUMLEGS", m_NumLegs);
    // Single-leg and multi-leg rounds use different fields. Each branch sets the fields of the
    // other kind to 0, so no stale rule is left behind.
    if (m_NumLegs == 1) {
        m_MultiLegWinner = m_MultiLegDraw = 0;
        m_PointsToWin = m_FinalLegETHalfLength = 0;
        ReadKey(ko, "REPLAYGAMEENDRULE", m_ReplayGameEndRule, std::int32_t(0));
    } else {
        ReadKey(ko, "MULTILEGWINNER", m_MultiLegWinner);
        ReadKey(ko, "MULTILEGDRAW", m_MultiLegDraw);
        ReadKey(ko, "FINALLEGETHALFLENGTH", m_FinalLegETHalfLength, std::uint8_t(15));
        // POINTSTOWIN is read only under winner rule 3; under other rules the field is 0 even if
        // the key is present.
        if (m_MultiLegWinner == 3)
            ReadKey(ko, "POINTSTOWIN", m_PointsToWin, std::uint8_t(0));
        else
            m_PointsToWin = 0;
        m_ReplayGameEndRule = 0;
    }
}

void LeagueRoundDesc::ReadXml(const XmlNode* node) {
    RoundDesc::ReadXml(node);
    const XmlNode* league = node->SelectSingleNode("LEAGUE");
    if (league == nullptr) return;
    ReadKey(league, "TEAMSPERGROUP", m_TeamsPerGroup);
    ReadKey(league, "PLAYOWNGROUP", m_MeetingsPerPair, std::uint8_t(2));
    ReadKey(league, "NUMGROUPS", m_NumGroups, std::uint8_t(1));
    ReadKey(league, "GROUPNAMING", m_GroupNaming, std::int32_t(1));
    ReadNonZeroFlag(league, "ISTIEBREAKROUND", m_IsTieBreakRound);
    // The defaults 255 and 31 mean that there is no combined round, which HasSplitLeagueStage
    // tests for.
    ReadKey(league, "COMBINEDCOMPID", m_CombinedCompetitionId, std::uint16_t(255));
    ReadKey(league, "COMBINEDROUNDID", m_CombinedRoundId, std::uint16_t(31));
    XmlNodeList rules;
    // Rules are added in document order, so their place in the list follows the file.
    league->SelectNodes("POSITIONRULE", rules);
    while (XmlNode* rule = rules.NextNode()) m_PositionRules.push_back(rule->NodeIntValue());
}

// Written by hand because the rounds are owned through pointers and need a deep copy. A field
// added to the class must be added to this list too, or copies will not carry it over.
CompDesc::CompDesc(const CompDesc& other)
    : m_CompetitionId(other.m_CompetitionId), m_NameOffset(other.m_NameOffset),
      m_ShortNameOffset(other.m_ShortNameOffset), m_OverallNameOffset(other.m_OverallNameOffset),
      m_CompetitionType(other.m_CompetitionType), m_LeagueType(other.m_LeagueType),
      m_FixtureType(other.m_FixtureType), m_EntryMoney(other.m_EntryMoney), m_WinMoney(other.m_WinMoney),
      m_TrophyId(other.m_TrophyId), m_ReferenceYear(other.m_ReferenceYear), m_YearIncrement(other.m_YearIncrement),
      m_MaxNumTeams(other.m_MaxNumTeams), m_ExclusiveSet(other.m_ExclusiveSet), m_BookingScope(other.m_BookingScope),
      m_PointsForBan(other.m_PointsForBan), m_NTWinPoints(other.m_NTWinPoints),
      m_ETOrGGWinPoints(other.m_ETOrGGWinPoints), m_PenaltiesWinPoints(other.m_PenaltiesWinPoints),
      m_Breaks(other.m_Breaks), m_IsExclusiveDateComp(other.m_IsExclusiveDateComp), m_TickerTape(other.m_TickerTape),
      m_Flares(other.m_Flares), m_SquadSize(other.m_SquadSize), m_SubsAvailable(other.m_SubsAvailable),
      m_RelegationCompetitionId(other.m_RelegationCompetitionId) {
    // Clone keeps the actual type of each round, league or knockout.
    for (const auto& round : other.m_Rounds) m_Rounds.push_back(round->Clone());
}

// The fields come first because ReadRounds names the competition id in its message.
void CompDesc::Load(const XmlNode* node) {
    ReadXml(node);
    ReadRounds(node);
}

void CompDesc::ReadXml(const XmlNode* node) {
    if (node == nullptr) return;
    // These first three keys have no default: when absent, the field keeps its earlier value. The
    // keys below reset theirs.
    ReadKey(node, "COMPID", m_CompetitionId);
    ReadKey(node, "COMPNAMEID", m_NameOffset);
    ReadKey(node, "NUMPOINTSFORBAN", m_PointsForBan);
    ReadKey(node, "COMPOVERALLNAMEID", m_OverallNameOffset, -1);
    ReadKey(node, "COMPSHORTNAMEID", m_ShortNameOffset, 0);
    ReadKey(node, "COMPETITIONTYPE", m_CompetitionType, 3);
    ReadKey(node, "COMPETITIONLEAGUETYPE", m_LeagueType, 1);
    ReadKey(node, "FIXTURECOMPTYPE", m_FixtureType, 1);
    ReadPositiveFlag(node, "ISEXCLUSIVEDATECOMP", m_IsExclusiveDateComp);
    ReadKey(node, "ENTRYMONEY", m_EntryMoney, std::uint16_t(0));
    ReadKey(node, "WINMONEY", m_WinMoney, std::uint16_t(0));
    ReadKey(node, "TROPHYID", m_TrophyId, -1);
    ReadKey(node, "REFERENCEYEAR", m_ReferenceYear, std::uint16_t(0));
    ReadKey(node, "YEARINCREMENT", m_YearIncrement, std::uint8_t(1));
    ReadKey(node, "EXCLUSIVESET", m_ExclusiveSet, std::uint8_t(255));
    ReadKey(node, "MAXNUMTEAMS", m_MaxNumTeams, std::uint16_t(0));
    ReadKey(node, "BOOKINGSCOPE", m_BookingScope, 1);
    ReadKey(node, "NTWINPOINTS", m_NTWinPoints, std::uint8_t(3));
    ReadKey(node, "ETORGGWINPOINTS", m_ETOrGGWinPoints, std::uint8_t(3));
    // Defaults to the value just read, so it must stay after ETORGGWINPOINTS: with 2 there and no
    // PENALTIESWINPOINTS, both become 2.
    ReadKey(node, "PENALTIESWINPOINTS", m_PenaltiesWinPoints, m_ETOrGGWinPoints);
    ReadPositiveFlag(node, "TICKERTAPE", m_TickerTape);
    ReadPositiveFlag(node, "FLARES", m_Flares);
    ReadKey(node, "SQUADSIZE", m_SquadSize, std::uint8_t(18));
    ReadKey(node, "SUBSAVAILABLE", m_SubsAvailable, std::uint8_t(3));
    ReadKey(node, "RELEGATIONCOMPID", m_RelegationCompetitionId, std::uint16_t(255));
    XmlNodeList breaks;
    node->SelectNodes("COMPETITIONBREAK", breaks);
    // Breaks are added to the list, so reading a second node into the same object keeps the
    // earlier ones.
    while (XmlNode* b = breaks.NextNode()) {
        CompetitionBreak entry;
        ReadKey(b, "BREAKSTARTDAYNUM", entry.m_StartDay);
        ReadKey(b, "RESTARTDAYNUM", entry.m_RestartDay);
        m_Breaks.push_back(entry);
    }
}

void CompDesc::ReadRounds(const XmlNode* node) {
    if (node == nullptr) return;
    XmlNodeList rounds;
    node->SelectNodes("ROUND", rounds);
    while (XmlNode* roundNode = rounds.NextNode()) {
        int type = 0;
        // The type is needed before the object exists, as it decides the class; the round then
        // reads the key again for its own field. An absent key leaves 0, which is left out below.
        ReadKey(roundNode, "ROUNDTYPE", type);
        std::unique_ptr<RoundDesc> round;
        if (type == 1)
            round = std::make_unique<LeagueRoundDesc>();
        else if (type == 2 || type == 3)
            round = std::make_unique<KnockoutRoundDesc>();
        if (!round) {
            std::fprintf(stderr, "career: competition %u has a round of no known type (%d); it is left out\n",
                         unsigned(m_CompetitionId), type);
            // A round left out takes no place in m_Rounds, so the rounds after it move up by one.
            continue;
        }
        round->ReadXml(roundNode);
        m_Rounds.push_back(std::move(round));
    }
}

// Loads the league template and fits its first round to n teams. False is returned only when the
// file cannot be read.
bool CompDesc::LoadCustomLeague(unsigned n) {
    XmlFile file("Competitions/CustomLeagueDesc.xml");
    if (file.RootNode() == nullptr) {
        std::fprintf(stderr, "career: Competitions/CustomLeagueDesc.xml is missing\n");
        return false;
    }
    Load(file.RootNode());
    // The cast gives null for a knockout round; the description then stays as the file gave it.
    if (auto* league = dynamic_cast<LeagueRoundDesc*>(GetRound(0))) {
        league->m_NumTeams = std::uint16_t(n);
        league->UpdateDerivedCounts();
        // The group size is a byte, so n must not exceed 255.
        league->m_TeamsPerGroup = std::uint8_t(n);
        league->m_MeetingsPerPair = gpSeason->m_CustomMeetingsPerPair;
        // The second promotion rule depends on the size of the league: with 20 teams its X becomes
        // 19.
        if (league->m_PromotionRules.size() > 1) league->m_PromotionRules[1].m_X = std::int16_t(n - 1);
    }
    return true;
}

bool CompDesc::LoadCustomCup(unsigned n) {
    XmlFile file("Competitions/CustomCupDesc.xml");
    if (file.RootNode() == nullptr) {
        std::fprintf(stderr, "career: Competitions/CustomCupDesc.xml is missing\n");
        return false;
    }
    // Load would take the ROUND elements as real rounds. Here they are only templates, so the
    // fields are read alone.
    ReadXml(file.RootNode());
    BuildCustomCupRounds(n, file.RootNode());
    return true;
}

// Creates the group stages, if any, and then knockout rounds until fewer than two teams are left.
// Each round first reads its template in full, and the values computed from the settings then
// overwrite it, so that order matters.
void CompDesc::BuildCustomCupRounds(unsigned n, const XmlNode* node) {
    const SeasonAdmin& s = *gpSeason;
    // Format 2 has one group stage, format 3 has two, and other formats go straight to the
    // knockout.
    const int stages = s.m_CustomCupFormat == 2 ? 1 : s.m_CustomCupFormat == 3 ? 2 : 0;
    XmlNodeList templates;
    node->SelectNodes("ROUND", templates);
    // The first ROUND element serves every group stage and the second every knockout round.
    // Without its template a round starts from the class defaults.
    const XmlNode* groupTemplate = templates.Item(0);
    const XmlNode* knockoutTemplate = templates.Item(1);
    unsigned t = n;
    int day = 0;
    // Without the key the cup starts on day 0.
    ReadKey(node, "CUSTOMSTARTDAYNUM", day);
    unsigned i = 0;
    for (; int(i) < stages; ++i) {
        auto round = std::make_unique<LeagueRoundDesc>();
        if (groupTemplate) round->ReadXml(groupTemplate);
        round->m_NumTeams = std::uint16_t(t);
        round->UpdateDerivedCounts();
        round->m_MeetingsPerPair = s.m_CustomMeetingsPerPair;
        // Zero groups count as one, which also keeps the divisions below from dividing by zero.
        const unsigned g = s.m_CustomNumGroups == 0 ? 1 : s.m_CustomNumGroups;
        const unsigned q = s.m_CustomQualifiersPerGroup;
        round->m_NumGroups = std::uint8_t(g);
        // With 32 teams, 8 groups and 2 qualifiers, each group has 4 teams, X is 2 in the first
        // rule and 4 - 2 = 2 in the second, and 8 * 2 = 16 teams go on.
        round->m_TeamsPerGroup = std::uint8_t(t / g);
        round->m_RoundId = std::uint16_t(i);
        round->m_RoundPhase = stages == 2 ? (i == 0 ? 14 : 15) : 2;
        if (i == 1) round->m_Randomise = 4;
        PromotionParams on;
        on.m_Rule = 1;
        on.m_CompetitionId = m_CompetitionId;
        // Points to the round built next; ids run on from the group stages into the knockout
        // rounds.
        on.m_RoundId = std::uint16_t(i + 1);
        on.m_PromotionType = 3;
        on.m_X = std::int16_t(q);
        on.m_Y = -1;
        PromotionParams out;
        out.m_Rule = 2;
        out.m_CompetitionId = 255;
        out.m_RoundId = 31;
        out.m_PromotionType = 35;
        out.m_X = std::int16_t(t / g - q);
        out.m_Y = -1;
        round->m_PromotionRules.push_back(on);
        round->m_PromotionRules.push_back(out);
        round->m_StartDay = std::uint16_t(day);
        round->m_EndDay = std::uint16_t(day + 60);
        // A stage ends 60 days after its start and the next begins the day after: days 0-60, then
        // from day 61.
        day += 61;
        m_Rounds.push_back(std::move(round));
        t = q * g;
    }
    // A format whose qualifiers leave more teams than it started with stops
    // at the table's round limit rather than running on.
    while (t >= 2 && m_Rounds.size() < 31) {
        auto round = std::make_unique<KnockoutRoundDesc>();
        if (knockoutTemplate) round->ReadXml(knockoutTemplate);
        round->m_NumTeams = std::uint16_t(t);
        round->UpdateDerivedCounts();
        round->m_NumLegs = s.m_CustomNumLegs;
        round->m_RoundId = std::uint16_t(i);
        // The last three sizes have fixed phases, while earlier rounds count up with i: 16 teams
        // after one group stage give 4, then 8, 9 and 10.
        round->m_RoundPhase = t == 2 ? 10 : t == 4 ? 9 : t == 8 ? 8 : int(i) + 3;
        // Only the first knockout round is changed, and not in format 1; the others keep the
        // template's value.
        if (int(i) == stages && s.m_CustomCupFormat != 1) round->m_Randomise = 3;
        PromotionParams winners;
        winners.m_Rule = 13;
        winners.m_X = winners.m_Y = -1;
        // With three or more teams the winners go to the next round of this cup. With two this is
        // the final, and the rule leads to no further round.
        if (t >= 3) {
            winners.m_CompetitionId = m_CompetitionId;
            winners.m_RoundId = std::uint16_t(i + 1);
            winners.m_PromotionType = 3;
        } else {
            winners.m_CompetitionId = 255;
            winners.m_RoundId = 31;
            winners.m_PromotionType = 7;
        }
        round->m_PromotionRules.push_back(winners);
        round->m_StartDay = std::uint16_t(day);
        round->m_EndDay = std::uint16_t(day + 30);
        day += 31;
        // The template was read with its own number of legs, so the rules that depend on the legs
        // are set again from the season's settings.
        if (s.m_CustomNumLegs == 1) {
            round->m_GameEndRule = s.m_CustomOneLegGameEndRule;
            round->m_ReplayGameEndRule = ReplayRuleFor(s.m_CustomTieDecider);
        } else {
            round->m_GameEndRule = 1;
            round->m_MultiLegDraw = MultiLegDrawFor(s.m_CustomTieDecider);
        }
        m_Rounds.push_back(std::move(round));
        t /= 2;
        ++i;
    }
}

UnicodeString CompDesc::GetName() const { return GetText(GetTextIDFromOffset(m_NameOffset)); }

UnicodeString CompDesc::GetOverallName() const {
    // ReadXml stores -1 when there is no overall name; the ordinary name then takes its place.
    return GetText(GetTextIDFromOffset(m_OverallNameOffset != -1 ? m_OverallNameOffset : m_NameOffset));
}

unsigned CompDesc::GetNumNotHiddenRounds() const {
    unsigned n = 0;
    for (const auto& round : m_Rounds) n += round->m_IsHidden ? 0 : 1;
    return n;
}

unsigned CompDesc::GetMaxNumTeams() const {
    // A maximum given in the data wins over the rounds; 0 means none was given.
    if (m_MaxNumTeams != 0) return m_MaxNumTeams;
    unsigned most = 0;
    for (const auto& round : m_Rounds) {
        // The rounds are reached through pointers, so this const method still updates their counts
        // before comparing them.
        round->UpdateDerivedCounts();
        most = std::max<unsigned>(most, round->m_NumTeams);
    }
    return most;
}

bool CompDesc::HasSplitLeagueStage() const {
    // The last test makes the cast below valid, and the empty test must come before the access to
    // the first round.
    if (!IsLeagueKind() || m_LeagueType != 3 || m_Rounds.empty() || !m_Rounds[0]->IsLeague()) return false;
    const auto& first = static_cast<const LeagueRoundDesc&>(*m_Rounds[0]);
    if (first.m_CombinedCompetitionId == 255 || first.m_CombinedRoundId == 31) return false;
    const Competition* combined = gpSeason->GetCompetition(first.m_CombinedCompetitionId);
    const RoundDesc* round = combined && combined->GetDesc() ? combined->GetDesc()->GetRound(first.m_CombinedRoundId)
                                                              : nullptr;
    // True only when the combined round exists and ends later than this competition's first round;
    // equal end days give false.
    return round != nullptr && first.m_EndDay < round->m_EndDay;
}

// The table is shared and owned here. Only its first s_Count entries are filled.
CompetitionInfo* CompetitionInfo::s_pTable = nullptr;
int CompetitionInfo::s_Count = 0;

bool CompetitionInfo::ReadXml(const char* path) {
    // Allocated even when the file is missing, so GetCompetition does not try to read it again at
    // each lookup.
    if (s_pTable == nullptr) s_pTable = new CompetitionInfo[kMaxEntries];
    XmlFile file(path);
    if (file.RootNode() == nullptr) return true;
    XmlNodeList nodes;
    file.RootNode()->SelectNodes("competition", nodes);
    while (XmlNode* node = nodes.NextNode()) {
        if (s_Count == kMaxEntries) {
            std::fprintf(stderr, "career: %s lists more than %d competitions; the rest are left out\n", path,
                         kMaxEntries);
            break;
        }
        // Entries are added after those already present, so several files can be read into one
        // table.
        CompetitionInfo& entry = s_pTable[s_Count++];
        entry = CompetitionInfo();
        ReadKey(node, "id", entry.m_Id);
        int offset = 0;
        ReadKey(node, "nameTextId", offset);
        entry.m_Name = GetTextIDFromOffset(offset);
    }
    return true;
}

const CompetitionInfo* CompetitionInfo::GetCompetition(int id) {
    if (s_pTable == nullptr) ReadXml("Competitions/AllCompetitions.xml");
    // With duplicate ids the first entry read is found. The pointer leads into the table and is
    // valid only until Unload.
    for (int i = 0; i < s_Count; ++i)
        if (s_pTable[i].m_Id == id) return &s_pTable[i];
    return nullptr;
}

void CompetitionInfo::Unload() {
    delete[] s_pTable;
    // Pointer and count are cleared together: the null pointer makes the next GetCompetition load
    // again, and the count makes it fill from the start.
    s_pTable = nullptr;
    s_Count = 0;
}
