/*
 * Builds the whole demo world in memory from the settings: nations, teams, squads, player records,
 * kits and flags. Build hands the caller's World to a Builder, whose Run calls the stages in a
 * fixed order, each reading what earlier ones left there. Squads first hold provisional player
 * indices; AssignIds sorts the players into record order and rewrites those indices, so ids are
 * final only after it. Each stage that draws random numbers does so from its own numbered fork of
 * the seeded generator. The free functions at the end convert dates and compare colours.
 */
#include "mkworld/WorldBuilder.h"

#include "mkworld/Utf.h"
#include "mkworld/WorldRandom.h"
#include "mkworld/WorldRules.h"

#include <algorithm>
#include <set>

namespace WorldBuilder {

// Defenders, midfielders and attackers of each row add up to ten, which SquadLayout relies on to
// fill slots 1 to 10. The row number is the formation stored in a team.
const Formation kFormations[8] = {{3, 5, 2, 1}, {4, 2, 4, 1}, {5, 4, 1, 3}, {4, 5, 1, 3},
                                  {3, 4, 3, 2}, {4, 3, 3, 2}, {5, 3, 2, 0}, {4, 4, 2, 0}};

namespace {

// The values are more than labels: they index the position weights and the per-position counts,
// and AssignIds sorts professional players by them, so renumbering would reorder the player
// records.
enum Position { GK = 0, CD = 1, WD = 2, WM = 3, CM = 4, ST = 5 };

// How often each formation is picked (same order as kFormations).
const int kFormationWeights[8] = {12, 5, 8, 12, 8, 15, 10, 30};

// The players of one line from one touch-line to the other, with the
// default sub-formation (every flag 0): the outer places of a line of four
// or five are the wide positions.
void AppendLine(int third, int n, std::vector<int>& out) {
    // Indexed by third: 0 defence, 1 midfield, 2 attack. A front line of four gets wide
    // midfielders at its ends: WM, ST, ST, WM.
    static const int kCentral[3] = {CD, CM, ST};
    static const int kWide[3] = {WD, WM, WM};
    for (int i = 0; i < n; ++i) {
        bool wide = n >= 4 && (i == 0 || i == n - 1);
        out.push_back(wide ? kWide[third] : kCentral[third]);
    }
}

// Positions of a squad's slots: the keeper, the ten outfield players of the
// formation, a reserve keeper, a bench of defenders, midfielders and
// forwards, then further reserves.
std::vector<int> SquadLayout(int formation, int size) {
    // The slot numbers have fixed meanings that later code depends on: 0 keeper, 1 to 10 outfield,
    // 11 to 17 bench, 18 and up reserves.
    std::vector<int> layout{GK};
    AppendLine(0, kFormations[formation].defenders, layout);
    AppendLine(1, kFormations[formation].midfielders, layout);
    AppendLine(2, kFormations[formation].attackers, layout);
    static const int kBench[7] = {GK, CD, WD, CM, WM, ST, ST};
    static const int kReserves[8] = {CD, CM, ST, WD, WM, GK, CD, CM};
    for (int p : kBench) layout.push_back(p);
    // Repeats the reserve pattern for as long as the squad needs it: slot 18 is a central
    // defender, and so is slot 26.
    for (int i = 0; int(layout.size()) < size; ++i) layout.push_back(kReserves[i % 8]);
    // Matters for a size below 18, where the bench is cut short.
    layout.resize(std::size_t(size));
    return layout;
}

// Quality lost by squad depth: none for the eleven, 4 for the bench, 8 for the reserves.
int SlotOffset(int slot) { return slot <= 10 ? 0 : slot <= 17 ? -4 : -8; }

const Colour kPalette[] = {{200, 16, 32},  {120, 18, 40},   {20, 60, 170},  {16, 24, 72},  {110, 170, 230},
                           {240, 240, 240}, {20, 20, 20},   {250, 210, 20}, {200, 160, 40}, {20, 130, 60},
                           {10, 70, 40},   {240, 120, 20},  {90, 40, 130},  {100, 20, 30}, {140, 140, 140},
                           {0, 130, 140},  {230, 120, 170}, {60, 200, 90}};
const Colour kKeeperPalette[] = {{30, 160, 60},  {250, 230, 40}, {120, 120, 120}, {20, 20, 20},
                                 {250, 140, 30}, {130, 60, 170}, {80, 200, 230},  {200, 40, 140}};
const Colour kWhite{240, 240, 240}, kBlack{20, 20, 20};

const char* const kSuperNames[] = {"World XI", "Europe XI", "Americas XI", "Africa XI", "Asia XI", "Legends XI",
                                   "Rest of the World", "Stars XI", "Dream Team", "Golden XI", "Silver XI",
                                   "Bronze XI"};
const char* const kSecretNames[] = {"Phantoms", "Titans", "Comets", "Meteors", "Giants", "Wizards", "Knights",
                                    "Pirates"};

// Team ids that take part in the fixed kit-clash pairs: their sponsors stay shown.
const int kClashTeams[] = {9,   11,  12,  20,  28,  265, 286, 294, 299, 302, 306, 312, 314, 315, 318, 333,
                           342, 347, 422, 494, 539, 667, 695, 708, 732, 780, 783, 907, 908, 910, 911, 912};

std::u16string U(const char* s) { return Utf::ToUtf16(s); }

// In the Latin-1 range capitals lie 32 below their small letters, so 0xe9 becomes 0xc9. 0xf7 is
// left out because it is the division sign, not a letter.
char16_t UpperLatin(char16_t c) {
    if (c >= 'a' && c <= 'z') return char16_t(c - 32);
    if (c >= 0xe0 && c <= 0xfe && c != 0xf7) return char16_t(c - 32);
    if (c >= 0x100 && c <= 0x17f && (c & 1)) return char16_t(c - 1);
    return c;
}

std::u16string UpperCase(const std::u16string& s) {
    std::u16string out = s;
    for (char16_t& c : out) c = UpperLatin(c);
    return out;
}

// The state of one run. It keeps references to the settings and the world, so both must outlive
// it, and it appends to the world's lists. The const helpers take the stage's generator as a
// parameter instead of drawing from m_Random.
class Builder {
public:
    Builder(const WorldSettings& settings, World& world)
        : m_Settings(settings), m_World(world), m_Random(settings.seed) {}

    bool Run(std::string& error);

private:
    const NameStyle& StyleOf(int nation) const { return m_Settings.styles[std::size_t(m_World.nations[std::size_t(nation)].style)]; }
    // Entries hold two-byte units and a terminator: 32 bytes leave room for 15 characters.
    int MaxChars(int entryBytes) const { return entryBytes / 2 - 1; }

    std::u16string MakeSurname(const NameStyle& style, WorldRandom& rng) const;
    std::u16string MakeTown(const NameStyle& style, WorldRandom& rng) const;
    bool NameTeam(Team& team, const std::u16string& name);
    void MakeStats(int position, int target, WorldRandom& rng, std::uint8_t* stats) const;
    int NewPlayer(int position, int nationality, int target, int ageLo, int ageHi, bool professional, int team,
                  int slot, WorldRandom& rng);
    int ForeignNation(int home, WorldRandom& rng) const;
    int PickFormation(WorldRandom& rng) const;
    Colour PickColour(const Colour* palette, int count, WorldRandom& rng, const std::vector<Colour>& avoid) const;

    void MakeNations();
    bool MakeTeams(std::string& error);
    void FillClubSquads();
    void FillNationalSquads();
    void FillOtherSquads();
    void AssignIds();
    void FinishTeams();
    void MakeKitsAndFlags();

    const WorldSettings& m_Settings;
    World& m_World;
    WorldRandom m_Random;
    // Names taken so far, in upper case, so that two teams cannot differ by case alone. The
    // nations' labels are in it too.
    std::set<std::u16string> m_TeamNames;
    std::vector<int> m_StrengthWeights;  // cumulative strength^2 per nation
};

// Joins a random start and end of the style; both lists must have entries, since an index is drawn
// below their size.
std::u16string Builder::MakeSurname(const NameStyle& style, WorldRandom& rng) const {
    int max = MaxChars(m_Settings.surnameEntry);
    std::u16string name;
    // Draws again while the name is too long for its table entry. After 20 failures the last name
    // is cut to fit.
    for (int tries = 0; tries < 20; ++tries) {
        name = style.surnameStarts[std::size_t(rng.Below(int(style.surnameStarts.size())))] +
               style.surnameEnds[std::size_t(rng.Below(int(style.surnameEnds.size())))];
        if (int(name.size()) <= max) break;
    }
    if (int(name.size()) > max) name.resize(std::size_t(max));
    return name;
}

std::u16string Builder::MakeTown(const NameStyle& style, WorldRandom& rng) const {
    std::u16string start = style.townStarts[std::size_t(rng.Below(int(style.townStarts.size())))];
    std::u16string end = style.townEnds[std::size_t(rng.Below(int(style.townEnds.size())))];
    // An end that follows a hyphen or space starts a new word: "Nord-" and "haven" give
    // "Nord-Haven". With an empty start the end is the whole name and gets its capital on the next
    // line.
    if (!end.empty() && !start.empty() && (start.back() == '-' || start.back() == ' ')) end[0] = UpperLatin(end[0]);
    if (!end.empty() && start.empty()) end[0] = UpperLatin(end[0]);
    return start + end;
}

// Gives the team its name if it fits and is not taken. On failure the team is left as it was and
// the name is not reserved; a team that stays nameless makes MakeTeams fail at its end.
bool Builder::NameTeam(Team& team, const std::u16string& name) {
    if (int(name.size()) > MaxChars(m_Settings.teamNameEntry) || name.empty()) return false;
    if (!m_TeamNames.insert(UpperCase(name)).second) return false;
    team.name = name;
    return true;
}

// Fills stats with values from 3 to 99 whose weighted rating for the position comes close to
// target. Stats are first scattered around the target, then the weighted ones are shifted
// together, which keeps their differences.
void Builder::MakeStats(int position, int target, WorldRandom& rng, std::uint8_t* stats) const {
    const std::uint8_t* w = WorldRules::kPositionWeights[position];
    int value[WorldRules::kStatCount];
    for (int s = 0; s < WorldRules::kStatCount; ++s) {
        bool keeping = s == 22 || s == 24 || s == 25;
        if (keeping && position != GK) {
            // Outfield players get 5 to 20 in the keeping stats, whatever their target.
            value[s] = 5 + rng.Below(16);
            continue;
        }
        // A stat without weight lies well below the target, a weighted one nearer or above it the
        // more it counts: weight 5 gives -10, weight 14 reaches the cap of +8.
        int offset = w[s] == 0 ? (position == GK ? -35 : -22) : std::min(8, -20 + 2 * int(w[s]));
        value[s] = target + offset + rng.Spread(7);
    }
    // Move the weighted stats until the weighted sum meets the target.
    for (int pass = 0; pass < 3; ++pass) {
        // Rates the clamped copy, because clamped values are what gets stored, while value itself
        // stays unclamped between passes. Stats held at 3 or 99 can blunt a shift, hence more than
        // one pass.
        std::uint8_t clamped[WorldRules::kStatCount];
        for (int s = 0; s < WorldRules::kStatCount; ++s) clamped[s] = std::uint8_t(std::clamp(value[s], 3, 99));
        int rating = WorldRules::Rating(position, clamped);
        // The rating is in hundredths and is rounded here: for a target of 75, a rating of 7380
        // counts as 74, so each weighted stat goes up by 1.
        int delta = target - (rating + 50) / 100;
        if (delta == 0) break;
        for (int s = 0; s < WorldRules::kStatCount; ++s)
            if (w[s] != 0) value[s] += delta;
    }
    for (int s = 0; s < WorldRules::kStatCount; ++s) stats[s] = std::uint8_t(std::clamp(value[s], 3, 99));
}

// Creates one player and returns his index in m_World.players, which holds only until AssignIds
// sorts the list. The order of the draws is part of the result: adding, removing or moving one
// changes what later players of the same stage get for a given seed.
int Builder::NewPlayer(int position, int nationality, int target, int ageLo, int ageHi, bool professional,
                       int team, int slot, WorldRandom& rng) {
    Player p;
    p.position = position;
    p.nationality = nationality;
    p.professional = professional;
    p.homeTeam = team;
    p.homeSlot = slot;
    // The mean of two draws favours the middle of the range; the added 1 rounds a half up, so 18
    // and 25 give 22. Equal bounds use no draw.
    int age = ageLo == ageHi ? ageLo : (rng.Range(ageLo, ageHi) + rng.Range(ageLo, ageHi) + 1) / 2;
    // Keepers may be up to two years older, except in the youth ranges, whose upper bound is 30 or
    // less.
    if (position == GK && ageHi > 30) age += rng.Below(3);
    int refDay = m_World.referenceDay;
    // Goes back age years, counting a leap day for every fourth, then up to 364 days more. For 24
    // years that is 8760 + 6 days. The exact age is then read back from the date, as the estimate
    // can be a day out.
    p.birthDay = refDay - age * 365 - age / 4 - rng.Below(365);
    p.age = std::clamp(AgeOn(p.birthDay, refDay), WorldRules::kFirstAge, WorldRules::kLastAge);
    // Two points off per year below 21 or above 32: a player of 18 loses 6, and so does one of 35.
    if (p.age < 21) target -= (21 - p.age) * 2;
    if (p.age > 32) target -= (p.age - 32) * 2;
    // Kept in the record because FillNationalSquads ranks and accepts club players by it.
    p.target = std::clamp(target + rng.Spread(5), 20, 96);
    MakeStats(position, p.target, rng, p.actual);

    const Nation& nation = m_World.nations[std::size_t(nationality)];
    const NameStyle& style = StyleOf(nationality);
    p.firstName = m_World.firstNames.Add(style.firstNames[std::size_t(rng.Below(int(style.firstNames.size())))]);
    p.surname = m_World.surnames.Add(MakeSurname(style, rng));

    // Looks: race, face, head shape, hair and eyes as the generic heads read
    // them (bytes 3-6); bytes 1 and 2 are small appearance values.
    static const int kFaces[9] = {12, 11, 12, 9, 12, 12, 12, 12, 12};
    static const int kShapes[9] = {30, 30, 15, 15, 15, 18, 18, 15, 30};
    static const int kHairStyles[9] = {13, 13, 14, 14, 13, 14, 14, 13, 13};
    // A nation's own list replaces that of its style. The list in use must not be empty, as the
    // next line draws an index from it.
    const std::vector<int>& races = nation.races.empty() ? style.races : nation.races;
    // Must lie in 0 to 8: it indexes the three tables above, which hold the number of choices for
    // each race.
    int race = races[std::size_t(rng.Below(int(races.size())))];
    bool fair = race == 0 || race == 1 || race == 8;
    int hairColour = fair ? rng.Below(5) : rng.Below(2);
    int facialHair = rng.Percent(70) ? 0 : rng.Range(1, 5);
    p.likeness[0] = std::uint8_t(nationality);
    p.likeness[1] = std::uint8_t(rng.Below(4));
    p.likeness[2] = std::uint8_t(rng.Below(3));
    // Race in the low four bits, face in the high four: race 1 with face 3 gives 0x31.
    p.likeness[3] = std::uint8_t(race | (rng.Below(kFaces[race]) << 4));
    // The shape stays below 30 and fits five bits, leaving three for the hair colour: shape 12
    // with colour 3 gives 12 + 96 = 108.
    p.likeness[4] = std::uint8_t(rng.Below(kShapes[race]) | (hairColour << 5));
    // The hair colour is stored again, here from bit 3, above a facial hair value of 0 to 5. Both
    // bytes must use the same draw to agree.
    p.likeness[5] = std::uint8_t(facialHair | (hairColour << 3));
    p.likeness[6] = std::uint8_t(rng.Below(kHairStyles[race]) | ((fair ? rng.Below(5) : rng.Below(2)) << 4));

    // Flag word: preferred foot, boot appearance, sleeves, shirt, socks.
    unsigned flags = rng.Percent(78) ? 1u : 0u;
    // 34 players in 100 get a value from 0 to 8 in bits 1 to 4; for the others these bits stay 0.
    if (rng.Below(100) >= 66) flags |= unsigned(rng.Below(9)) << 1;
    int r = rng.Below(100);
    // Bits 6 and 7: value 1 for 76 in 100, 0 for 20 and 2 for 4.
    flags |= unsigned(r < 76 ? 1 : r < 96 ? 0 : 2) << 6;
    if (rng.Below(100) > 75) flags |= 1u << 8;
    r = rng.Below(100);
    // Bits 9 and 10: value 2 for 61 in 100, 1 for 20 and 0 for 19.
    flags |= unsigned(r <= 60 ? 2 : r <= 80 ? 1 : 0) << 9;
    p.flags = std::uint16_t(flags);

    // Only professionals can have a head of their own: half of those with a target of 82 or more,
    // a tenth of those from 76 to 81. AssignIds stores their stats differently.
    p.uniqueHead = professional && (p.target >= 82 ? rng.Percent(50) : p.target >= 76 ? rng.Percent(10) : false);
    p.headByte = p.uniqueHead ? (rng.Percent(85) ? 1 : 2) : 0;

    m_World.players.push_back(p);
    return int(m_World.players.size()) - 1;
}

// Picks a nation other than home, with a chance proportional to its strength squared. Needs the
// weights from MakeNations and a total above zero. A home of -1 matches no nation, so the first
// draw is kept.
int Builder::ForeignNation(int home, WorldRandom& rng) const {
    int total = m_StrengthWeights.back();
    for (int tries = 0; tries < 8; ++tries) {
        int pick = rng.Below(total);
        // Finds the first running total above pick. Strengths 3 and 4 give totals 9 and 25: picks
        // 0 to 8 choose nation 0, picks 9 to 24 nation 1.
        int n = int(std::upper_bound(m_StrengthWeights.begin(), m_StrengthWeights.end(), pick) -
                    m_StrengthWeights.begin());
        if (n != home) return n;
    }
    // After eight draws of the home nation, the player simply is not a foreigner.
    return home;
}

// The weights add up to 100, so the draw always ends within the loop. A pick of 20 loses 12, then
// 5, and the remaining 3 is below 8: formation 2.
int Builder::PickFormation(WorldRandom& rng) const {
    int pick = rng.Below(100);
    for (int f = 0; f < 8; ++f) {
        if (pick < kFormationWeights[f]) return f;
        pick -= kFormationWeights[f];
    }
    return 7;
}

// Returns a palette colour that stands clear of the ones in avoid. With an empty avoid list the
// distance is the huge starting value, so the first colour tried is taken.
Colour Builder::PickColour(const Colour* palette, int count, WorldRandom& rng, const std::vector<Colour>& avoid) const {
    auto nearest = [&](Colour c) {
        int d = 1 << 30;
        for (Colour a : avoid) d = std::min(d, ColourDistance(a, c));
        return d;
    };
    int start = rng.Below(count);
    // Walks the palette once from a random place, wrapping round, so a single draw is used however
    // many colours are refused.
    for (int i = 0; i < count; ++i) {
        Colour c = palette[(start + i) % count];
        if (nearest(c) > 50000) return c;
    }
    // None of the palette will do: the colour farthest from the ones to avoid,
    // from both palettes and the strong primaries.
    static const Colour kExtra[] = {{255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 255}, {0, 0, 0},
                                    {0, 0, 255},   {255, 0, 0},   {0, 200, 0}};
    Colour best = palette[start];
    int bestDistance = nearest(best);
    auto consider = [&](Colour c) {
        int d = nearest(c);
        // Strictly greater, so between equally distant colours the one seen first stays.
        if (d > bestDistance) {
            best = c;
            bestDistance = d;
        }
    };
    for (Colour c : kPalette) consider(c);
    for (Colour c : kKeeperPalette) consider(c);
    for (Colour c : kExtra) consider(c);
    return best;
}

// Nations are added in the order of the settings, and their index there is the nation number used
// by teams, players and m_StrengthWeights.
void Builder::MakeNations() {
    WorldRandom rng = m_Random.Fork(1);
    int cumulative = 0;
    for (const NationSetting& s : m_Settings.nations) {
        Nation n;
        n.label = s.label;
        n.style = s.style;
        n.strength = s.strength;
        n.races = s.races;
        n.colours[0] = PickColour(kPalette, int(std::size(kPalette)), rng, {});
        // Each colour avoids the earlier ones, so a nation's three colours contrast with each
        // other as far as the palettes allow.
        n.colours[1] = PickColour(kPalette, int(std::size(kPalette)), rng, {n.colours[0]});
        n.colours[2] = PickColour(kPalette, int(std::size(kPalette)), rng, {n.colours[0], n.colours[1]});
        m_World.nations.push_back(n);
        // The square widens the gap between strong and weak nations: strength 80 weighs four times
        // as much as 40.
        cumulative += s.strength * s.strength;
        m_StrengthWeights.push_back(cumulative);
    }
}

// Creates the teams in blocks: clubs, national teams, then the six other kinds. A team's id is its
// place in w.teams, so the blocks must be made in the order in which teamRanges counts them.
bool Builder::MakeTeams(std::string& error) {
    WorldRandom rng = m_Random.Fork(2);
    World& w = m_World;
    w.teamRanges[0] = m_Settings.ClubCount();
    w.teamRanges[1] = int(w.nations.size());
    for (int i = 0; i < 6; ++i) w.teamRanges[2 + i] = m_Settings.otherTeams[i];

    // National teams keep their countries' labels: reserve them first.
    for (const Nation& n : w.nations) m_TeamNames.insert(UpperCase(U(n.label.c_str())));

    // The reference returned points into w.teams and is valid only until the next call, since
    // adding a team may move the list.
    auto newTeam = [&](TeamKind kind, int nation, int quality) -> Team& {
        Team t;
        t.id = int(w.teams.size());
        t.kind = kind;
        t.nation = nation;
        t.quality = quality;
        t.formation = PickFormation(rng);
        w.teams.push_back(t);
        return w.teams.back();
    };
    // Tries up to 200 random towns until NameTeam accepts the name; a null pattern draws one of
    // the style's club patterns on each try. On success the town is kept too, as the short name is
    // cut from it.
    auto nameFromStyle = [&](Team& t, const NameStyle& style, const char* pattern) {
        for (int tries = 0; tries < 200; ++tries) {
            std::u16string town = MakeTown(style, rng);
            std::u16string p = pattern ? U(pattern)
                                       : style.clubPatterns[std::size_t(rng.Below(int(style.clubPatterns.size())))];
            std::size_t at = p.find(u"{T}");
            // Replaces the three characters of "{T}" by the town: "{T} Town" with "Norby" gives
            // "Norby Town". A pattern without the mark is the name itself.
            std::u16string name = at == std::u16string::npos ? p : p.substr(0, at) + town + p.substr(at + 3);
            if (NameTeam(t, name)) {
                t.town = town;
                return true;
            }
        }
        return false;
    };

    // Clubs, nation by nation, strongest first within a league.
    for (std::size_t n = 0; n < w.nations.size(); ++n) {
        int clubs = m_Settings.nations[n].clubs;
        for (int k = 0; k < clubs; ++k) {
            // Spreads a league over 16 points: five clubs get 0, 4, 8, 12 and 16, so quality runs
            // from strength + 2 down to strength - 14 before the random part. A single club gets
            // 2, which cancels the + 2.
            int span = clubs > 1 ? 16 * k / (clubs - 1) : 2;
            Team& t = newTeam(TeamKind::Club, int(n), w.nations[n].strength + 2 - span + rng.Spread(2));
            if (!nameFromStyle(t, StyleOf(int(n)), nullptr)) {
                error = "cannot find distinct club names for " + w.nations[n].label;
                return false;
            }
            // Names of up to seven characters need no short form, and shortIndex keeps its
            // default.
            if (t.name.size() > 7) {
                std::u16string shortName = t.town.substr(0, 7);
                t.shortIndex = int(w.shortTeamNames.size());
                w.shortTeamNames.push_back(shortName);
            }
        }
    }
    for (std::size_t n = 0; n < w.nations.size(); ++n) {
        Team& t = newTeam(TeamKind::International, int(n), w.nations[n].strength);
        // Set directly, because NameTeam would refuse the label: it was reserved above.
        t.name = U(w.nations[n].label.c_str());
        if (int(t.name.size()) > MaxChars(m_Settings.teamNameEntry)) t.name.resize(std::size_t(MaxChars(m_Settings.teamNameEntry)));
        w.nations[n].nationalTeam = t.id;
    }

    // Nations ordered by strength (stable), for the teams that stand for the best.
    std::vector<int> byStrength(w.nations.size());
    for (std::size_t i = 0; i < byStrength.size(); ++i) byStrength[i] = int(i);
    std::stable_sort(byStrength.begin(), byStrength.end(),
                     [&](int a, int b) { return w.nations[std::size_t(a)].strength > w.nations[std::size_t(b)].strength; });
    // Starts again from the best when the teams outnumber the nations: with three nations, k = 4
    // gives the second strongest.
    auto strongNation = [&](int k) { return byStrength[std::size_t(k) % byStrength.size()]; };

    for (int i = 0; i < m_Settings.otherTeams[0]; ++i) {  // semi-professional
        int nation = strongNation(i);
        Team& t = newTeam(TeamKind::SemiPro, nation, 48 + rng.Spread(5));
        // If no "Town" name is free, the nation's ordinary club patterns get another 200 tries.
        if (!nameFromStyle(t, StyleOf(nation), "{T} Town") && !nameFromStyle(t, StyleOf(nation), nullptr)) {
            error = "cannot name the semi-professional teams";
            return false;
        }
    }
    for (int i = 0; i < m_Settings.otherTeams[1]; ++i) {  // school
        int nation = strongNation(i);
        Team& t = newTeam(TeamKind::School, nation, 44 + rng.Spread(4));
        if (!nameFromStyle(t, StyleOf(nation), "{T} Academy")) {
            error = "cannot name the school teams";
            return false;
        }
    }
    for (int i = 0; i < m_Settings.otherTeams[2]; ++i) {  // time-warp
        int nation = strongNation(i);
        Team& t = newTeam(TeamKind::TimeWarp, nation, 84 + rng.Spread(3));
        std::u16string name = U("Classic ") + U(w.nations[std::size_t(nation)].label.c_str());
        // From here on the nations repeat, so the plain "Classic" name is already taken.
        if (i >= int(byStrength.size())) name += U(" II");
        // The numbered fallback can fail as well; the name then stays empty and the check at the
        // end reports the team.
        if (!NameTeam(t, name)) NameTeam(t, U("Classic XI ") + U(std::to_string(i + 1).c_str()));
    }
    for (int i = 0; i < m_Settings.otherTeams[3]; ++i) {  // super
        Team& t = newTeam(TeamKind::Super, strongNation(i), 88 + rng.Spread(2));
        std::u16string name = i < int(std::size(kSuperNames)) ? U(kSuperNames[i]) : U("All Stars ") + U(std::to_string(i + 1).c_str());
        if (!NameTeam(t, name)) NameTeam(t, U("Super XI ") + U(std::to_string(i + 1).c_str()));
    }
    for (int i = 0; i < m_Settings.otherTeams[4]; ++i) {  // secret
        Team& t = newTeam(TeamKind::Secret, strongNation(i), 92);
        std::u16string name = i < int(std::size(kSecretNames)) ? U(kSecretNames[i]) : U("Mystery XI ") + U(std::to_string(i + 1).c_str());
        if (!NameTeam(t, name)) NameTeam(t, U("Secret XI ") + U(std::to_string(i + 1).c_str()));
    }
    for (int i = 0; i < m_Settings.otherTeams[5]; ++i) {  // custom
        Team& t = newTeam(TeamKind::Custom, strongNation(i), 60);
        NameTeam(t, U("Custom Team ") + U(std::to_string(i + 1).c_str()));
    }
    // The blocks are sized by separate settings, so their sum has to be compared with the declared
    // total.
    if (int(w.teams.size()) != m_Settings.totalTeams) {
        error = "team count does not match teams.total";
        return false;
    }
    for (const Team& t : w.teams)
        if (t.name.empty()) {
            error = "team " + std::to_string(t.id) + " has no name";
            return false;
        }
    return true;
}

// Creates the clubs' players. This has to come before the national squads, which are chosen from
// them.
void Builder::FillClubSquads() {
    WorldRandom rng = m_Random.Fork(3);
    World& w = m_World;
    for (Team& t : w.teams) {
        if (t.kind != TeamKind::Club) continue;
        int strength = w.nations[std::size_t(t.nation)].strength;
        // The percentage of foreigners runs in a straight line from foreignShare[1] at strength 40
        // or below to foreignShare[0] at 84 or above. With shares of 50 and 10, strength 62 gives
        // 10 + 40 * 22 / 44 = 30.
        int foreign = m_Settings.foreignShare[1] +
                      (m_Settings.foreignShare[0] - m_Settings.foreignShare[1]) * std::clamp(strength - 40, 0, 44) / 44;
        int size = rng.Range(m_Settings.squadClub[0], m_Settings.squadClub[1]);
        std::vector<int> layout = SquadLayout(t.formation, size);
        for (int slot = 0; slot < size; ++slot) {
            int nation = rng.Percent(foreign) ? ForeignNation(t.nation, rng) : t.nation;
            // Half of the reserves are aged 17 to 20. Earlier slots use no draw here.
            bool youngster = slot >= 18 && rng.Percent(50);
            // A player from abroad is aimed two points higher than a local one in the same slot.
            int target = t.quality + SlotOffset(slot) + (nation != t.nation ? 2 : 0);
            int player = youngster ? NewPlayer(layout[std::size_t(slot)], nation, target, 17, 20, true, t.id, slot, rng)
                                   : NewPlayer(layout[std::size_t(slot)], nation, target, 18, 34, true, t.id, slot, rng);
            t.squad.push_back(player);
        }
    }
}

// Picks each national squad from the nation's club players and creates new ones where none is good
// enough.
void Builder::FillNationalSquads() {
    WorldRandom rng = m_Random.Fork(4);
    World& w = m_World;
    // Each nation's club players, best first.
    std::vector<std::vector<int>> pool(w.nations.size());
    // Collected once, before the loop adds players, so those created below are not candidates. The
    // indices stay valid because players are only appended here.
    for (std::size_t i = 0; i < w.players.size(); ++i)
        pool[std::size_t(w.players[i].nationality)].push_back(int(i));
    for (std::vector<int>& p : pool)
        std::stable_sort(p.begin(), p.end(),
                         [&](int a, int b) { return w.players[std::size_t(a)].target > w.players[std::size_t(b)].target; });

    // Central and wide players of the same line can stand in for each other; strikers have no
    // substitute position.
    auto compatible = [](int a, int b) {
        return a == b || (a == CD && b == WD) || (a == WD && b == CD) || (a == CM && b == WM) || (a == WM && b == CM);
    };
    for (Team& t : w.teams) {
        if (t.kind != TeamKind::International) continue;
        int size = rng.Range(m_Settings.squadNational[0], m_Settings.squadNational[1]);
        std::vector<int> layout = SquadLayout(t.formation, size);
        std::vector<int>& candidates = pool[std::size_t(t.nation)];
        std::vector<bool> used(candidates.size(), false);
        for (int slot = 0; slot < size; ++slot) {
            int want = layout[std::size_t(slot)];
            int chosen = -1;
            // The first pass wants the exact position, the second a compatible one, and keepers
            // are matched only in the first. As the candidates are sorted, the first hit is the
            // best one left.
            for (int pass = 0; pass < 2 && chosen < 0; ++pass)
                for (std::size_t c = 0; c < candidates.size(); ++c) {
                    if (used[c]) continue;
                    int pos = w.players[std::size_t(candidates[c])].position;
                    if (pass == 0 ? pos == want : (want != GK && pos != GK && compatible(want, pos))) {
                        chosen = int(c);
                        break;
                    }
                }
            // A nation without enough players abroad calls up players of its
            // own, who play for no club of the world.
            int target = t.quality + SlotOffset(slot);
            // Accepts a player up to 12 points below the slot's target: for a bench slot of a team
            // of quality 80 the target is 76, so 64 is enough. A refused player is not marked as
            // used and may still suit a later slot.
            if (chosen >= 0 && w.players[std::size_t(candidates[std::size_t(chosen)])].target >= target - 12) {
                used[std::size_t(chosen)] = true;
                t.squad.push_back(candidates[std::size_t(chosen)]);
            } else {
                t.squad.push_back(NewPlayer(want, t.nation, target, 18, 34, true, t.id, slot, rng));
            }
        }
    }
}

// Creates the players of the remaining kinds of team. They are not professional, so AssignIds puts
// them behind the professionals and they never get a head of their own.
void Builder::FillOtherSquads() {
    WorldRandom rng = m_Random.Fork(5);
    World& w = m_World;
    for (Team& t : w.teams) {
        if (t.kind == TeamKind::Club || t.kind == TeamKind::International) continue;
        int size = rng.Range(m_Settings.squadOther[0], m_Settings.squadOther[1]);
        std::vector<int> layout = SquadLayout(t.formation, size);
        bool mixed = t.kind == TeamKind::Super || t.kind == TeamKind::Secret;
        for (int slot = 0; slot < size; ++slot) {
            // Super and secret teams draw each player's nation by strength, without a home nation
            // to leave out.
            int nation = mixed ? ForeignNation(-1, rng) : t.nation;
            // Half the usual drop: 2 points for the bench, 4 for the reserves.
            int target = t.quality + SlotOffset(slot) / 2;
            // The 8 extra points make up for what NewPlayer takes off the young: at 17 that is (21
            // - 17) * 2 = 8.
            int player = t.kind == TeamKind::School
                             ? NewPlayer(layout[std::size_t(slot)], nation, target + 8, 15, 18, false, t.id, slot, rng)
                             : NewPlayer(layout[std::size_t(slot)], nation, target, 20, 32, false, t.id, slot, rng);
            t.squad.push_back(player);
        }
    }
}

// Record order: the professional players in blocks by position (keepers,
// central defenders, wide defenders, wide midfielders, central midfielders,
// strikers), each block by team and slot; then everyone else.
void Builder::AssignIds() {
    World& w = m_World;
    std::vector<int> order(w.players.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    // Position counts only between two professionals; the others are ordered by team and slot
    // alone. A player called up from a club keeps the club as his home team and is sorted there.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const Player& pa = w.players[std::size_t(a)];
        const Player& pb = w.players[std::size_t(b)];
        if (pa.professional != pb.professional) return pa.professional;
        if (pa.professional && pa.position != pb.position) return pa.position < pb.position;
        if (pa.homeTeam != pb.homeTeam) return pa.homeTeam < pb.homeTeam;
        return pa.homeSlot < pb.homeSlot;
    });
    // The inverse of order, from old index to new: an order of 2, 0, 1 gives 1, 2, 0.
    std::vector<int> newIndex(w.players.size());
    std::vector<Player> sorted;
    sorted.reserve(w.players.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        newIndex[std::size_t(order[k])] = int(k);
        sorted.push_back(w.players[std::size_t(order[k])]);
        sorted.back().id = int(k);
    }
    w.players.swap(sorted);
    // The squads still hold the old indices and would point at other players after the swap. From
    // here on a player's index and his id are the same number.
    for (Team& t : w.teams)
        for (int& p : t.squad) p = newIndex[std::size_t(p)];
    w.professional = 0;
    for (const Player& p : w.players)
        if (p.professional) {
            ++w.professional;
            ++w.professionalByPosition[p.position];
        }

    // Ability records: a player with a head of his own has his stats at his
    // age; the others are stored as at 25, the age the game ages them from
    // with their curve set (id modulo 6).
    for (Player& p : w.players) {
        // Depends on the final id, so this loop must follow the renumbering.
        int set = p.id % WorldRules::kAgeingSets;
        if (p.uniqueHead) {
            p.head = p.id;
            p.referenceAge = p.age;
            std::copy(p.actual, p.actual + WorldRules::kStatCount, p.stored);
        } else {
            p.head = -1;
            p.referenceAge = 25;
            for (int s = 0; s < WorldRules::kStatCount; ++s) {
                int f25 = WorldRules::AgeingFactor(set, s, 25);
                int fa = WorldRules::AgeingFactor(set, s, p.age);
                // Scales the stat from the factor at his age to the factor at 25, rounded to
                // nearest by the added fa / 2: a stat of 70 with factors 100 at 25 and 80 now is
                // stored as 7040 / 80 = 88.
                p.stored[s] = std::uint8_t(std::clamp((int(p.actual[s]) * f25 + fa / 2) / fa, 0, 100));
            }
        }
        // Computed from the stored stats, so for a generic head it is the rating at 25, not at his
        // present age.
        p.rating = WorldRules::Rating(p.position, p.stored);
    }
}

// Gives each team its manager, shirt numbers, set-piece takers, captain, extra kit details and a
// unique file name. It looks players up through the squads, so it needs them complete.
void Builder::FinishTeams() {
    WorldRandom rng = m_Random.Fork(6);
    World& w = m_World;
    std::set<std::string> fileNames;
    for (Team& t : w.teams) {
        const NameStyle& style = StyleOf(t.nation);
        t.managerFirst = w.firstNames.Add(style.firstNames[std::size_t(rng.Below(int(style.firstNames.size())))]);
        t.managerSurname = w.surnames.Add(MakeSurname(style, rng));
        static const int kLooks[6] = {4, 3, 3, 3, 4, 2};
        for (int i = 0; i < 6; ++i) t.managerLooks[i] = std::uint8_t(rng.Below(kLooks[i]));

        // Shirt numbers: 1 for the keeper, 2-11 for the eleven, 13 for the
        // reserve keeper, then the lowest free numbers.
        std::set<int> usedNumbers;
        // Takes the wanted number or the next free one above it.
        auto give = [&](int slot, int number) {
            while (usedNumbers.count(number)) ++number;
            usedNumbers.insert(number);
            t.shirt[slot] = std::uint8_t(number);
        };
        for (std::size_t s = 0; s < t.squad.size() && s <= 10; ++s) give(int(s), int(s) + 1);
        if (t.squad.size() > 11) give(11, 13);
        // Each search starts at 12 and skips what is taken: slot 12 gets 12, slot 13 gets 14
        // because the reserve keeper has 13.
        for (std::size_t s = 12; s < t.squad.size(); ++s) give(int(s), 12);

        // Captain and set-piece takers among the eleven, as the team manager
        // would elect them: strictly the best, from slot 1 (the captain from 0).
        auto stat = [&](std::size_t slot, int s) { return int(w.players[std::size_t(t.squad[slot])].actual[s]); };
        auto foot = [&](std::size_t slot) { return w.players[std::size_t(t.squad[slot])].flags & 1; };
        // Roles 0 and 1 share one formula and so elect the same player; roles 2 and 3 differ in
        // the foot they want, and role 4 is the captain.
        auto elect = [&](int role) {
            int best = 0, winner = 0;
            for (std::size_t slot = role == 4 ? 0 : 1; slot < 11 && slot < t.squad.size(); ++slot) {
                int r = 0;
                if (role <= 1) r = stat(slot, 6) + stat(slot, 9);
                else if (role <= 3) {
                    r = stat(slot, 7) + stat(slot, 8) + stat(slot, 6);
                    // Halves the score of a player with the wrong foot: role 2 wants flag bit 0
                    // set, role 3 wants it clear. A 240 on the wrong foot counts as 120 and loses
                    // to a 150 on the right one.
                    if (int(foot(slot)) != (role == 2 ? 1 : 0)) r /= 2;
                } else r = stat(slot, 0) + stat(slot, 14);
                // On a tie the lower slot keeps the role.
                if (r > best) {
                    best = r;
                    winner = int(slot);
                }
            }
            return winner;
        };
        for (int role = 0; role < 4; ++role) t.takers[role] = elect(role);
        t.captain = elect(4);

        // Badge and sponsor files for the best clubs, the kit maker's
        // element for a few; hidden sponsors on a few away kits.
        if (t.kind == TeamKind::Club) {
            // True for the first club of a nation, which MakeTeams made the strongest by design.
            // It relies on clubs being stored nation by nation.
            bool first = t.id == 0 || w.teams[std::size_t(t.id - 1)].nation != t.nation;
            int strength = w.nations[std::size_t(t.nation)].strength;
            if (first && strength >= 70) t.uniqueKit = 3;
            else if (rng.Percent(6)) t.uniqueKit = 1;
            else if (rng.Percent(3)) t.uniqueKit = 2;
            t.puma = rng.Percent(2);
            bool clash = std::find(std::begin(kClashTeams), std::end(kClashTeams), t.id) != std::end(kClashTeams);
            // Bit 2 stands for the away kit, the third of the four kits that MakeKitsAndFlags adds
            // per team.
            if (!clash && t.uniqueKit >= 2 && rng.Percent(10)) t.hiddenSponsors = 1u << 2;
        } else if (t.kind == TeamKind::International) {
            t.puma = rng.Percent(10);
        }
        std::string tag = Utf::AsciiTag(t.name);
        // A name without any letter or digit that AsciiTag can use still needs a file name.
        if (tag.empty()) tag = "TEAM";
        if (tag.size() > 40) tag.resize(40);
        if (!fileNames.insert(tag).second) {
            std::string suffix = "_" + std::to_string(t.id);
            // The id makes a repeated tag unique, and the tag is shortened first to stay within 40
            // characters: for team 123 it keeps 36 and adds "_123".
            tag = tag.substr(0, 40 - suffix.size()) + suffix;
            fileNames.insert(tag);
        }
        t.fileName = tag;
    }
}

// Picks each team's colours and appends four kits and one flag per team. Teams refer to them by
// index, so the order of the additions matters.
void Builder::MakeKitsAndFlags() {
    WorldRandom rng = m_Random.Fork(7);
    World& w = m_World;
    const int palette = int(std::size(kPalette));
    const int keeperPalette = int(std::size(kKeeperPalette));
    // White on colours far enough from it, black on the light ones.
    auto contrast = [](Colour c) { return ColourDistance(c, kWhite) > 50000 ? kWhite : kBlack; };
    auto makeKit = [&](Colour shirt, Colour second, bool keeper) {
        Kit k;
        k.layers[0][0].colour = shirt;
        // Keeper kits stop at the first test and use no draw for a shirt pattern.
        if (!keeper && rng.Percent(45)) k.layers[0][1] = {std::uint8_t(rng.Range(1, 12)), second};
        // The print takes the second colour only if it can be read on the shirt.
        Colour print = ColourDistance(shirt, second) > 50000 ? second : contrast(shirt);
        k.layers[0][2] = {std::uint8_t(26 + rng.Below(11)), print};
        k.layers[1][0].colour = rng.Percent(20) ? second : shirt;
        k.layers[2][0].colour = second;
        k.layers[3][0].colour = rng.Percent(60) ? second : shirt;
        k.layers[4][0].colour = rng.Percent(70) ? shirt : second;
        if (rng.Percent(30)) k.layers[4][1] = {std::uint8_t(rng.Range(1, 4)), second};
        k.trailing[12] = std::uint8_t(rng.Below(4));
        return k;
    };
    for (Team& t : w.teams) {
        const Nation& nation = w.nations[std::size_t(t.nation)];
        if (t.kind == TeamKind::International) {
            t.primary = nation.colours[0];
            t.secondary = nation.colours[1];
        } else {
            t.primary = PickColour(kPalette, palette, rng, {});
            t.secondary = PickColour(kPalette, palette, rng, {t.primary});
        }
        Colour away = PickColour(kPalette, palette, rng, {t.primary});
        Colour awaySecond = PickColour(kPalette, palette, rng, {away});
        // Keepers must differ from both outfield shirts of their own team; the away keeper also
        // avoids the home keeper's colour.
        Colour keeperHome = PickColour(kKeeperPalette, keeperPalette, rng, {t.primary, away});
        Colour keeperAway = PickColour(kKeeperPalette, keeperPalette, rng, {t.primary, away, keeperHome});
        // The team's kits follow from here in a fixed order: home, home keeper, away, away keeper.
        t.kitBase = int(w.kits.size());
        w.kits.push_back(makeKit(t.primary, t.secondary, false));
        w.kits.push_back(makeKit(keeperHome, contrast(keeperHome), true));
        w.kits.push_back(makeKit(away, awaySecond, false));
        w.kits.push_back(makeKit(keeperAway, contrast(keeperAway), true));

        Flag f;
        Colour third = t.kind == TeamKind::International
                           ? nation.colours[2]
                           : PickColour(kPalette, palette, rng, {t.primary, t.secondary});
        f.layers[0].colour = t.primary;
        f.layers[1] = {std::uint8_t(rng.Range(1, 15)), t.secondary};
        // The third colour appears on 40 flags in 100 but is chosen before this test, so the draws
        // for it do not depend on the outcome.
        if (rng.Percent(40)) f.layers[2] = {std::uint8_t(rng.Range(16, 30)), third};
        t.flag = int(w.flags.size());
        w.flags.push_back(f);
    }
}

// Runs the stages in the order their data requires. On failure the world is left partly or wholly
// filled, and the caller must not use it.
bool Builder::Run(std::string& error) {
    // Must be set first: NewPlayer derives birthdays and ages from it.
    m_World.referenceDay = m_Settings.referenceDay;
    MakeNations();
    if (!MakeTeams(error)) return false;
    FillClubSquads();
    FillNationalSquads();
    FillOtherSquads();
    AssignIds();
    FinishTeams();
    MakeKitsAndFlags();

    const World& w = m_World;
    // The limits are checked at the end because the number of players and names is known only
    // after the squads and managers exist.
    if (w.players.size() > 24310) {
        error = "more than 24,310 players (the shipped-ratings table)";
        return false;
    }
    // With four kits and one flag per team, both limits are reached at 1024 teams.
    if (w.kits.size() > 4096 || w.flags.size() > 1024) {
        error = "more kits or flags than the team record's index fields hold";
        return false;
    }
    if (w.firstNames.Names().size() > 32767 || w.surnames.Names().size() > 32767) {
        error = "too many names";
        return false;
    }
    return true;
}

// Days from 1 March of year 0 in the proleptic Gregorian calendar.
long DaysFromCivil(long y, int m, int d) {
    // January and February count as months of the year before, which puts the leap day at the end
    // of the year.
    y -= m <= 2;
    // Rounds down for negative years too: -1 belongs to era -1, not 0.
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    // Months are counted from March as 0; the fraction yields the days before each one: 155 / 5 =
    // 31 for April, 308 / 5 = 61 for May.
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 Gregorian years always have 146097 days.
    return era * 146097 + doe;
}

}  // namespace

// Day 1 is 1 January 1900, so 1 February 1900 is day 32. DateOf is the inverse, and the two must
// keep the same base.
int DayNumber(int year, int month, int day) {
    return int(DaysFromCivil(year, month, day) - DaysFromCivil(1900, 1, 1) + 1);
}

void DateOf(int dayNumber, int& year, int& month, int& day) {
    long z = DaysFromCivil(1900, 1, 1) + dayNumber - 1;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    // Takes out the leap days before dividing by 365, so that the last day of a leap year does not
    // count as the next year.
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The inverse of the month formula: day 31 of the year gives 157 / 153 = 1, April, and the
    // next line makes it the 1st.
    long mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    // Undoes the shift made for January and February.
    year = int(y + (month <= 2));
}

int AgeOn(int birthDay, int day) {
    int by, bm, bd, y, m, d;
    DateOf(birthDay, by, bm, bd);
    DateOf(day, y, m, d);
    int age = y - by;
    // One year less while the birthday is still to come. Someone born on 29 February turns a year
    // older on 1 March in ordinary years.
    if (m < bm || (m == bm && d < bd)) --age;
    return age;
}

// A squared distance weighted roughly as the eye sees it: green counts most, and the weights of
// red and blue shift with the mean red. It is no linear scale; the palette's white and its black
// are 435410 apart, against the 50000 used as the limit for a clear contrast.
int ColourDistance(Colour a, Colour b) {
    int m = (int(a.r) + int(b.r)) / 2;
    int dr = int(a.r) - int(b.r), dg = int(a.g) - int(b.g), db = int(a.b) - int(b.b);
    return (((512 + m) * dr * dr) >> 8) + 4 * dg * dg + (((767 - m) * db * db) >> 8);
}

// The world must come in empty, because team ids and list indices are taken from the sizes of its
// lists. On false, error holds the reason.
bool Build(const WorldSettings& settings, World& world, std::string& error) {
    Builder builder(settings, world);
    return builder.Run(error);
}

}  // namespace WorldBuilder
