/*
 * Builds the stadium list from an XML file, answers questions about it by index or id, and chooses
 * the stadium of a match. Load fills the list once at construction, and the queries read it from
 * there. GetTeamsStadium gives a team's home index, while PickRandomStadium draws one from the
 * match seed. SavePickedStadium then copies the choice into the static m_PickedStadium together
 * with the finished file path. The season's state decides whether the fixed random flag or the
 * changeable available flag counts.
 */
#include "gamedata/Stadiums.h"

#include "gamedata/records/SeasonAdmin.h"
#include "foundation/MathUtil.h"
#include "foundation/XmlFile.h"
#include "gamedata/MatchData.h"
#include "foundation/TextSystem.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

PickedStadium Stadiums::m_PickedStadium;
Stadiums* Stadiums::ms_pInstance = nullptr;

namespace {

// A text followed by a space and a number.
UnicodeString TextWithNumber(TextID id, int number) {
    UnicodeString text(GetText(id));
    // The longest int, -2147483648, needs 13 bytes with the space and the terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, " %d", number);
    text.Append(digits);
    return text;
}

// The first whitespace-delimited word of a value, cut to the field.
void CopyWord(char* out, int size, const char* text) {
    int n = 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
    // Stopping at size - 1 keeps a byte for the terminator, so a longer word is cut and still ends
    // properly.
    for (; text[n] && text[n] != ' ' && text[n] != '\t' && text[n] != '\n' && text[n] != '\r' && n < size - 1; ++n)
        out[n] = text[n];
    out[n] = 0;
}

// Only the exact text 1 counts; a missing element or a value such as "true" gives false.
bool IsOne(const XmlNode* node) { return node && std::strcmp(node->NodeValue(), "1") == 0; }

// Reads the class, its number and the municipal flag, so those must be set first. With a long name
// from the file, only the display name comes from the class, and a school or jungle stadium gets
// none. Without one, school, amateur and jungle stadiums take both names from game texts, and the
// other classes keep both empty.
void SetNames(Stadium& s, const XmlNode* longName) {
    s.m_DisplayName.Erase(false);
    s.m_LongName.Erase(false);
    if (longName) {
        s.m_LongName.BuildFromAsciiString(longName->NodeValue());
        switch (s.m_Class) {
        case Stadium::CLASS_AMATEUR: s.m_DisplayName = TextWithNumber(886, s.m_ClassNumber); break;
        case Stadium::CLASS_ASIA: s.m_DisplayName = GetText(882); break;
        case Stadium::CLASS_EUROPE: s.m_DisplayName = TextWithNumber(883, s.m_ClassNumber); break;
        case Stadium::CLASS_AMERICAS: s.m_DisplayName = GetText(885); break;
        case Stadium::CLASS_SOUTHAMERICAS: s.m_DisplayName = TextWithNumber(884, s.m_ClassNumber); break;
        case Stadium::CLASS_OCEANIA: s.m_DisplayName = GetText(291); break;
        default: break;
        }
        return;
    }
    switch (s.m_Class) {
    case Stadium::CLASS_SCHOOL:
        s.m_DisplayName = TextWithNumber(888, s.m_ClassNumber);
        s.m_LongName = GetText(s.m_ClassNumber == 1 ? 924 : 923);
        break;
    case Stadium::CLASS_AMATEUR:
        s.m_DisplayName = TextWithNumber(886, s.m_ClassNumber);
        s.m_LongName = GetText(s.m_Municipal ? 922 : 921);
        break;
    case Stadium::CLASS_JUNGLE:
        s.m_DisplayName = GetText(887);
        s.m_LongName = GetText(887);
        break;
    default: break;
    }
}

}  // namespace

// For these ids a game text replaces whatever long name was loaded; m_LongName serves the rest.
UnicodeString Stadium::GetLongName() const {
    switch (m_Id) {
    case 9: return GetText(1324);
    case 10: return GetText(1323);
    case 12: return GetText(1321);
    case 14: return GetText(1322);
    case 15: return GetText(1326);
    case 19: return GetText(1325);
    case 22: return GetText(1376);
    default: return m_LongName;
    }
}

Stadiums::Stadiums() : Stadiums("config\\stadiums.xml") {}

Stadiums::Stadiums(const char* path) {
    // The newest object becomes the instance, even when its file then fails to load.
    ms_pInstance = this;
    Load(path);
}

Stadiums::~Stadiums() {
    // If a second object has taken over, destroying the first must not clear the pointer to the
    // second.
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

// Appends one stadium for each accepted STADIUM element, in file order. That order is the index
// used by the queries, and it is separate from the id. Optional elements that are absent leave the
// field at its initial value.
void Stadiums::Load(const char* path) {
    XmlFile file(path);
    XmlNode* root = file.RootNode();
    if (!root) {
        kvoPrintf("Stadiums: %s not read\n", path);
        return;
    }
    // The class elements in the order they are looked for, with the class
    // each gives and whether it carries a number.
    static const struct {
        const char* name;
        int stadiumClass;
        bool numbered;
    } kClasses[] = {
        {"ASIA", Stadium::CLASS_ASIA, false},         {"EUROPE", Stadium::CLASS_EUROPE, true},
        {"AMERICAS", Stadium::CLASS_AMERICAS, false}, {"SOUTHAMERICAS", Stadium::CLASS_SOUTHAMERICAS, true},
        {"OCEANIA", Stadium::CLASS_OCEANIA, false},   {"SCHOOL", Stadium::CLASS_SCHOOL, true},
        {"AMATEUR", Stadium::CLASS_AMATEUR, true},    {"JUNGLE", Stadium::CLASS_JUNGLE, false},
    };

    XmlNodeList nodes;
    root->SelectNodes("STADIUM", nodes);
    while (XmlNode* node = nodes.NextNode()) {
        Stadium s;
        if (XmlNode* n = node->SelectSingleNode("ID")) s.m_Id = n->NodeIntValue();
        const char* path = "";
        if (XmlNode* n = node->SelectSingleNode("PATH")) path = n->NodeValue();
        // The picked path adds a suffix to the directory within 64 bytes.
        if (std::strlen(path) > std::size_t(kMaxDirectoryLength)) {
            kvoPrintf("Stadiums: stadium %d left out, its path is longer than %d characters\n", s.m_Id,
                      kMaxDirectoryLength);
            // Leaving an entry out moves every later stadium down one index.
            continue;
        }
        std::strncpy(s.m_Directory, path, Stadium::kDirectorySize - 1);
        // The first class found in table order wins: an entry with both SCHOOL and AMATEUR becomes
        // a school.
        for (const auto& c : kClasses) {
            XmlNode* n = node->SelectSingleNode(c.name);
            if (!n) continue;
            s.m_Class = c.stadiumClass;
            if (c.numbered) s.m_ClassNumber = n->NodeIntValue();
            break;
        }
        // Presence alone counts here and for JOKE, so an element holding 0 still sets the flag,
        // unlike the HASNIGHT group below, which needs a 1.
        s.m_Municipal = node->SelectSingleNode("MUNICIPAL") != nullptr;
        if (XmlNode* n = node->SelectSingleNode("DAY_PIM")) CopyWord(s.m_DayImage, Stadium::kImageNameSize, n->NodeValue());
        if (XmlNode* n = node->SelectSingleNode("NIGHT_PIM"))
            CopyWord(s.m_NightImage, Stadium::kImageNameSize, n->NodeValue());
        if (XmlNode* n = node->SelectSingleNode("OVERCAST_PIM"))
            CopyWord(s.m_OvercastImage, Stadium::kImageNameSize, n->NodeValue());
        if (XmlNode* n = node->SelectSingleNode("FLOOD_LIGHTING_TYPE"))
            s.m_FloodLightingType = std::strcmp(n->NodeValue(), "CORNERS") == 0 ? 1 : 0;
        if (XmlNode* n = node->SelectSingleNode("SUN_DIRECTION_TYPE"))
            s.m_SunDirection = std::strcmp(n->NodeValue(), "PXNZ") == 0 ? 1 : 0;
        s.m_HasNight = IsOne(node->SelectSingleNode("HASNIGHT"));
        s.m_HasMultipleWeather = IsOne(node->SelectSingleNode("HASMULTIPLEWEATHER"));
        s.m_BasicRandomSelectable = IsOne(node->SelectSingleNode("ISRANDOMSELECTABLE"));
        // Only the starting value: SetStadiumAvailable and ClearStadiumAvailable change it later,
        // while the basic flag keeps what the file said.
        s.m_Available = s.m_BasicRandomSelectable;
        if (XmlNode* n = node->SelectSingleNode("CUTSCENEID")) s.m_CutsceneId = n->NodeIntValue();
        if (XmlNode* n = node->SelectSingleNode("TUNNEL_POSITION")) {
            const char* v = n->NodeValue();
            s.m_TunnelPosition = std::strcmp(v, "CORNER") == 0 ? 0
                                 : std::strcmp(v, "NEAR") == 0 ? 1
                                 : std::strcmp(v, "FAR") == 0  ? 2
                                                               : -1;
        }
        if (XmlNode* n = node->SelectSingleNode("BENCH_POSITION")) {
            const char* v = n->NodeValue();
            // The numbering differs from the tunnel's: NEAR is 0 here but 1 there, so the two
            // fields cannot be compared directly.
            s.m_BenchPosition = std::strcmp(v, "NEAR") == 0 ? 0 : std::strcmp(v, "FAR") == 0 ? 1 : -1;
        }
        if (XmlNode* n = node->SelectSingleNode("BENCH_TYPE")) s.m_BenchType = n->NodeIntValue();
        if (XmlNode* n = node->SelectSingleNode("CROWD_SEAT")) {
            const char* v = n->NodeValue();
            s.m_CrowdSeat = std::strcmp(v, "BLUE") == 0 ? 1 : std::strcmp(v, "RED") == 0 ? 2 : 0;
        }
        s.m_Joke = node->SelectSingleNode("JOKE") != nullptr;
        if (XmlNode* n = node->SelectSingleNode("PITCH_WEAR_TYPE")) s.m_PitchWearType = n->NodeIntValue();
        if (XmlNode* n = node->SelectSingleNode("GOAL_PHYSICS")) s.m_GoalPhysics = n->NodeIntValue();
        // Must follow the class and MUNICIPAL steps, whose results choose the texts.
        SetNames(s, node->SelectSingleNode("LONGNAME"));
        m_Stadiums.push_back(s);
    }
}

// The cursor belongs to the object, so two loops running at once would split the list between
// them. At the end it returns null and the cursor stays put.
Stadium* Stadiums::GetNextStadium() {
    if (m_Cursor >= m_Stadiums.size()) return nullptr;
    return &m_Stadiums[m_Cursor++];
}

// Null for an index past the end; the yes/no queries below rely on that to answer false.
const Stadium* Stadiums::GetStadium(unsigned char index) const {
    return index < m_Stadiums.size() ? &m_Stadiums[index] : nullptr;
}

int Stadiums::GetStadiumIndexFromId(unsigned char id) const {
    for (std::size_t i = 0; i < m_Stadiums.size(); ++i)
        if (m_Stadiums[i].m_Id == id) return int(i);
    return -1;
}

Stadium* Stadiums::Find(int id) {
    for (Stadium& s : m_Stadiums)
        if (s.m_Id == id) return &s;
    return nullptr;
}

// Takes a stadium id, whereas GetIsStadiumAvailable takes an index. An unknown id changes nothing.
void Stadiums::SetStadiumAvailable(int id) {
    if (Stadium* s = Find(id)) s->m_Available = true;
}

void Stadiums::ClearStadiumAvailable(int id) {
    if (Stadium* s = Find(id)) s->m_Available = false;
}

int Stadiums::GetNumberOfBasicRandomStadiums() const {
    int n = 0;
    for (const Stadium& s : m_Stadiums) n += s.m_BasicRandomSelectable;
    return n;
}

int Stadiums::GetNumberOfAvailableStadiums() const {
    int n = 0;
    for (const Stadium& s : m_Stadiums) n += s.m_Available;
    return n;
}

int Stadiums::GetNumberOfSchoolStadiums() const {
    int n = 0;
    for (const Stadium& s : m_Stadiums) n += s.m_Class == Stadium::CLASS_SCHOOL;
    return n;
}

int Stadiums::GetNumberOfAmateurStadiums() const {
    int n = 0;
    for (const Stadium& s : m_Stadiums) n += s.m_Class == Stadium::CLASS_AMATEUR;
    return n;
}

// States 0 and 6 count as outside a season. gpSeason is read without a null check, so it must be
// set before a stadium is queried for availability or drawn.
bool Stadiums::InsideSeason() { return gpSeason->m_State != 0 && gpSeason->m_State != 6; }

// Inside a season, changes made by SetStadiumAvailable have no effect on the answer.
// PickRandomStadium makes the same choice of flag, so the two must change together.
bool Stadiums::GetIsStadiumAvailable(unsigned char index) const {
    const Stadium* s = GetStadium(index);
    if (!s) return false;
    return InsideSeason() ? s->m_BasicRandomSelectable : s->m_Available;
}

bool Stadiums::GetIsStadiumHasNight(unsigned char index) const {
    const Stadium* s = GetStadium(index);
    return s && s->m_HasNight;
}

bool Stadiums::GetIsStadiumHasMultipleWeather(unsigned char index) const {
    const Stadium* s = GetStadium(index);
    return s && s->m_HasMultipleWeather;
}

bool Stadiums::GetIsSchool(unsigned char index) const {
    const Stadium* s = GetStadium(index);
    return s && s->m_Class == Stadium::CLASS_SCHOOL;
}

bool Stadiums::GetIsSemiPro(unsigned char index) const {
    const Stadium* s = GetStadium(index);
    return s && s->m_Class == Stadium::CLASS_AMATEUR;
}

bool Stadiums::GetIsBasicRandomSelectable(unsigned char index) const {
    const Stadium* s = GetStadium(index);
    return s && s->m_BasicRandomSelectable;
}

// Returns the first school in list order that is not the given index. With schools at 3, 7 and 9,
// index 3 gives 7, and both 7 and 9 give 3. -1 means there is no other.
int Stadiums::GetOtherSchoolStadium(unsigned char index) const {
    for (std::size_t i = 0; i < m_Stadiums.size(); ++i)
        if (m_Stadiums[i].m_Class == Stadium::CLASS_SCHOOL && i != index) return int(i);
    return -1;
}

int Stadiums::GetOtherSemiproStadium(unsigned char index) const {
    for (std::size_t i = 0; i < m_Stadiums.size(); ++i)
        if (m_Stadiums[i].m_Class == Stadium::CLASS_AMATEUR && i != index) return int(i);
    return -1;
}

// Opens and parses the XML file on each call, so it is costly in a loop. A missing file is
// reported and the team falls back to its share below.
int Stadiums::GetTeamsStadium(short team) const {
    int stadiumId = 0;
    XmlFile file("stats/TeamToStadium.xml");
    if (!file.RootNode()) kvoPrintf("Stadiums: stats/TeamToStadium.xml is missing or damaged\n");
    if (XmlNode* root = file.RootNode()) {
        for (XmlNode* entry = root->FirstChild(); entry; entry = entry->NextSibling()) {
            XmlNode* teamId = entry->SelectSingleNode("TeamId");
            XmlNode* id = entry->SelectSingleNode("StadiumId");
            // The search goes on after a match, so the last entry for a team wins. A stadium id of
            // 0 works like no entry.
            if (teamId && id && teamId->NodeIntValue() == team) stadiumId = id->NodeIntValue();
        }
    }
    // An id that is not in the loaded list falls through to the share as well.
    if (stadiumId != 0)
        for (std::size_t i = 0; i < m_Stadiums.size(); ++i)
            if (m_Stadiums[i].m_Id == stadiumId) return int(i);
    // The team's share of the basic random selectable stadiums; with none
    // of them, the first stadium.
    const int n = GetNumberOfBasicRandomStadiums();
    if (n == 0) return 0;
    // With 5 selectable stadiums, team 17 gives 2 and so the third of them; the same team keeps
    // its stadium while the list is unchanged.
    int k = team % n;
    // The remainder takes the sign of the team: -3 % 5 is -3, which becomes 2.
    if (k < 0) k += n;
    for (std::size_t i = 0; i < m_Stadiums.size(); ++i)
        if (m_Stadiums[i].m_BasicRandomSelectable && k-- == 0) return int(i);
    return 0;
}

int Stadiums::PickRandomStadium() const {
    // Reseeds the shared generator, so the same seed and flags give the same stadium, and later
    // draws from that generator are affected.
    MathUtil::SetSeed(gMatchData.DrawSeed(MatchData::kStadiumSalt));
    // One linear congruential step, so that the seed itself is not what the remainder is taken
    // from.
    MathUtil::gLastSeed = MathUtil::gLastSeed * 1664525u + 1013904223u;
    const bool season = InsideSeason();
    // The count and the loop below must test the same flag, or k could outlast the eligible
    // stadiums and the draw would fall to the first one.
    const int n = season ? GetNumberOfBasicRandomStadiums() : GetNumberOfAvailableStadiums();
    // With no stadium to choose from, the first one.
    if (n == 0) return 0;
    // With n = 4 and a value of 10, k is 2 and the third eligible stadium is chosen.
    std::uint32_t k = MathUtil::gLastSeed % std::uint32_t(n);
    for (std::size_t i = 0; i < m_Stadiums.size(); ++i) {
        const bool eligible = season ? m_Stadiums[i].m_BasicRandomSelectable : m_Stadiums[i].m_Available;
        if (eligible && k-- == 0) return int(i);
    }
    return 0;
}

void Stadiums::SavePickedStadium(unsigned char index) {
    // The previous pick stays as it was; there is no stadium to copy.
    if (m_Stadiums.empty()) return;
    int chosen = IsRandom(index) || index > m_Stadiums.size() ? PickRandomStadium() : int(index);
    const Stadium& s = m_Stadiums[std::size_t(chosen)];
    PickedStadium& p = m_PickedStadium;
    // m_Resolved is read on the next line, so the time of day has to be resolved first.
    gMatchData.m_Settings.m_TimeOfDay.ResolveTimeOfDay();
    // The night letter needs both a stadium with a night version and a resolved value of 1;
    // otherwise the day letter is used.
    const char letter = s.m_HasNight && gMatchData.m_Settings.m_TimeOfDay.m_Resolved == 1 ? 'n' : 'd';
    // The directory was kept short enough at load for the suffix to fit.
    const std::size_t length = std::min(std::strlen(s.m_Directory), std::size_t(kMaxDirectoryLength));
    std::memcpy(p.m_Path, s.m_Directory, length);
    const char suffix[] = {'_', letter, '_', 'c', 0};
    // Copies five bytes, including the zero that ends the path, since the directory was copied
    // without one. "stadium/oval" at night becomes "stadium/oval_n_c".
    std::memcpy(p.m_Path + length, suffix, sizeof suffix);
    const char* slash = std::strrchr(p.m_Path, '/');
    // Kept as an offset into m_Path: for "stadium/oval_n_c" it is 8. Only a forward slash counts,
    // and a path without one gives 0.
    p.m_FileNameOffset = slash ? int(slash + 1 - p.m_Path) : 0;
    // The fields are copied, not pointed to, so the pick does not depend on the list afterwards.
    p.m_Id = s.m_Id;
    p.m_FloodLightingType = s.m_FloodLightingType;
    p.m_SunDirection = s.m_SunDirection;
    p.m_CutsceneId = s.m_CutsceneId;
    p.m_HasNight = s.m_HasNight;
    p.m_HasMultipleWeather = s.m_HasMultipleWeather;
    p.m_Class = s.m_Class;
    p.m_TunnelPosition = s.m_TunnelPosition;
    p.m_BenchPosition = s.m_BenchPosition;
    p.m_BenchType = s.m_BenchType;
    p.m_CrowdSeat = s.m_CrowdSeat;
    p.m_Municipal = s.m_Municipal;
    // Kept in one byte, so only values from 0 to 255 come through unchanged.
    p.m_PitchWearType = std::uint8_t(s.m_PitchWearType);
    p.m_GoalPhysics = s.m_GoalPhysics;
}
