/*
 * Turns stadium crowd XML into rows, bounds and density bands, and answers where spectators sit
 * and where cameras flash. Read builds a CrowdSection from one element, sorts its rows from far to
 * near and has BandStarts split them into bands. It does not store the section, which takes a call
 * to Add, but it does put flash points straight into their shared list. IsCrowdAtPosition and
 * RandomFlashPoint then work from those two process-wide lists. The CrowdSums functions keep no
 * state between calls, though EthnicityCounts draws random numbers.
 */
#include "stadium/crowd/CrowdSections.h"

#include "foundation/XmlNode.h"
#include "render/PresentationRandom.h"
#include "stadium/crowd/CrowdAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The position in this table is the race code and also the index into the counts arrays, so
// reordering it changes which count each name feeds; TopUpCounts gives its remainder to entry 0.
const char* const kCrowdRaceNames[9] = {"WHITE", "MED", "BLACK", "DBLACK", "MIDEAST",
                                        "ORIENTAL", "JAPANESE", "ASIAN", "SAMERICAN"};

std::vector<CrowdSection> s_CrowdSectionList;
std::vector<Vec4> s_CrowdFlashPoints;

float SectionAttributeFloat(const XmlNode* node, const char* name, bool* present = nullptr) {
    const char* text = CrowdValueText(node, name);
    if (present != nullptr) *present = text != nullptr && *text != '\0';
    if (text == nullptr) return 0.0f;
    const float v = std::strtof(text, nullptr);
    // Text such as "nan" or an overflowing number becomes 0, so no non-finite value reaches the
    // coordinates or the sort key.
    return std::isfinite(v) ? v : 0.0f;
}

int SectionAttributeInt(const XmlNode* node, const char* name) {
    const char* text = CrowdValueText(node, name);
    if (text == nullptr) return 0;
    const long v = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(v, -2147483647L, 2147483647L));
}

std::int16_t SectionCoordinate(float v) {
    // The clamp comes first because converting an out-of-range float to an integer is undefined.
    // The fraction is dropped, so 12.7 becomes 12.
    return static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
}

std::uint8_t SectionColour(float v) {
    // Written as a negated test so that NaN also gives 0. Above that, 0.5 gives 127 and anything
    // from 1 up gives 255.
    if (!(v > 0.0f)) return 0;
    return static_cast<std::uint8_t>(std::min(v, 1.0f) * 255.0f);
}

const XmlNode* NextVertex(const XmlNode* from) {
    // The search includes the node passed in, so finding a second vertex means starting from the
    // first one's next sibling.
    for (const XmlNode* v = from; v != nullptr; v = v->NextSibling())
        if (v->NodeName() != nullptr && std::strcmp(v->NodeName(), "VERTEX") == 0) return v;
    return nullptr;
}

void ReadSectionVertex(const XmlNode* vertex, Vec4& p, std::uint8_t (&c)[3], std::uint8_t (&second)[3],
                       bool* hasSecond) {
    const XmlNode* pos = vertex->SelectSingleNode("POS");
    p = Vec4{static_cast<float>(SectionCoordinate(SectionAttributeFloat(pos, "x"))),
             static_cast<float>(SectionCoordinate(SectionAttributeFloat(pos, "y"))),
             static_cast<float>(SectionCoordinate(SectionAttributeFloat(pos, "z"))), 1.0f};
    const XmlNode* rgb = vertex->SelectSingleNode("RGB");
    c[0] = SectionColour(SectionAttributeFloat(rgb, "r"));
    c[1] = SectionColour(SectionAttributeFloat(rgb, "g"));
    c[2] = SectionColour(SectionAttributeFloat(rgb, "b"));
    bool r2 = false, g2 = false, b2 = false;
    second[0] = SectionColour(SectionAttributeFloat(rgb, "r2", &r2));
    second[1] = SectionColour(SectionAttributeFloat(rgb, "g2", &g2));
    second[2] = SectionColour(SectionAttributeFloat(rgb, "b2", &b2));
    // The second colour counts only when all three of its components have text; a partial one is
    // still read but not reported.
    if (hasSecond != nullptr) *hasSecond = r2 && g2 && b2;
}

float RowLength(const Vec4& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

}  // namespace

// ------------------------------------------------------------------ sums

CrowdSums::Fill CrowdSums::ComputeFill(int attendance, int homeRating, int awayRating) {
    const float a = static_cast<float>(attendance);
    float w = 0.6f, v = 0.4f;
    // Up to 65 the attendance weighs 0.6 and the rating 0.4, so attendance 50 with rating 80 gives
    // 30 + 32 = 62. Beyond that the rating's share shrinks, reaching nothing at 100.
    if (attendance > 65) {
        w = 0.6f + (a - 65.0f) / 35.0f * 0.4f;
        v = 0.4f - (a - 65.0f) / 35.0f * 0.4f;
    }
    auto fill = [&](int rating) {
        const int f = static_cast<int>(w * a + v * static_cast<float>(rating));
        return std::clamp(f, 30, 100);
    };
    return Fill{fill(homeRating), fill(awayRating)};
}

int CrowdSums::SectionType(const char* name) {
    if (name != nullptr && std::strcmp(name, "away") == 0) return 1;
    if (name != nullptr && std::strcmp(name, "neutral") == 0) return 2;
    return 0;
}

int CrowdSums::TextureSet(int sectionType, int attendance) {
    if (sectionType == 1) return 1;
    // Neutral sections share the home set until attendance reaches 90, then switch to the away
    // set.
    if (sectionType == 2) return attendance < 90 ? 0 : 1;
    return 0;
}

const char* CrowdSums::TargetTextureName(int textureSet) { return textureSet == 1 ? "_crowda1.pim" : "_crowdh1.pim"; }

// Returns targetCount + 1 row indices: entry k is where band k starts, and the last is the row
// count. With 20 rows, 2 targets, fill 50 and popularity 80, q is 40 and s is 60, giving 0, 12,
// 20. A fuller section lowers s, so the later bands start further back.
std::vector<int> CrowdSums::BandStarts(int rows, int targetCount, int fillPercent, int popularity) {
    const int t = std::max(targetCount, 0);
    std::vector<int> start(static_cast<std::size_t>(t) + 1, 0);
    const float f = static_cast<float>(fillPercent) / 100.0f;
    int q = static_cast<int>(static_cast<float>(static_cast<std::uint8_t>(popularity)) * f);
    q = std::clamp(q, 0, 255);
    const int s = 100 - q * t * 50 / 100;
    for (int k = 0; k < t; ++k) {
        int u = s + 50 * k;
        // The next band's start stays 0 here, so this band gets no rows: with q 100 and 2 targets
        // the result is 0, 0, rows, and Read puts every row in band 1.
        if (u <= 0) continue;
        if (u > 100 || k == t - 1) u = 100;
        const int e = static_cast<std::int16_t>(u * rows / 100);
        if (e >= 2 && e > start[k]) start[k + 1] = e;
    }
    start[t] = rows;
    return start;
}

int CrowdSums::FiguresThroughBand(int fillPercent, int targetCount, int band) {
    const float f = static_cast<float>(fillPercent) / 100.0f;
    if (targetCount <= 1) return 8;  // a single picture shows every figure
    // Rises evenly from the fill's share of 8 in band 0 to all 8 in the last band: fill 50 with 3
    // targets gives 4, 6, 8. The added 0.1 keeps a sum that rounds to just under a whole number
    // from losing a figure.
    const float end =
        f * 8.0f + (8.0f - f * 8.0f) / static_cast<float>(targetCount - 1) * static_cast<float>(band) + 0.1f;
    return std::clamp(static_cast<int>(static_cast<std::uint8_t>(std::clamp(end, 0.0f, 255.0f))), 0, 8);
}

int CrowdSums::RaceCode(const char* name) {
    for (int r = 0; r < 9; ++r)
        if (name != nullptr && std::strcmp(name, kCrowdRaceNames[r]) == 0) return r;
    return -1;
}

bool CrowdSums::EthnicityCounts(const XmlNode* root, const char* country, int (&counts)[9]) {
    std::fill(std::begin(counts), std::end(counts), 0);
    if (root == nullptr || country == nullptr) return false;
    for (const XmlNode* c = root->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (c->NodeName() == nullptr || std::strcmp(c->NodeName(), "COUNTRY") != 0) continue;
        const char* name = CrowdValueText(c, "NAME");
        if (name == nullptr || std::strcmp(name, country) != 0) continue;
        for (const XmlNode* e = c->FirstChild(); e != nullptr; e = e->NextSibling()) {
            const XmlNode* race = e;
            // A RANDOM_GROUP contributes one randomly chosen child's race, while NUM is still read
            // from the group element itself.
            if (e->NodeName() != nullptr && std::strcmp(e->NodeName(), "RANDOM_GROUP") == 0) {
                int n = 0;
                for (const XmlNode* r = e->FirstChild(); r != nullptr; r = r->NextSibling()) ++n;
                race = e->FirstChild();
                for (std::uint32_t pick = PresentationRandom::IntFastRand(std::uint32_t(n)); pick > 0 && race; --pick)
                    race = race->NextSibling();
            }
            const int code = race != nullptr ? RaceCode(race->NodeName()) : -1;
            const int num = SectionAttributeInt(e, "NUM");
            if (code >= 0 && num > 0) counts[code] += std::min(num, 8);
        }
        // The first country with a matching name ends the search, and it counts as found even if
        // all its counts are 0.
        return true;
    }
    return false;
}

// Makes the counts add up to exactly 8. Earlier entries take their places first: 5, 4, 3 becomes
// 5, 3, 0, while 2, 1 becomes 7, 1.
void CrowdSums::TopUpCounts(int (&counts)[9]) {
    int total = 0;
    for (int& c : counts) {
        c = std::clamp(c, 0, 8 - total);
        total += c;
    }
    counts[0] += 8 - total;
}

// --------------------------------------------------------------- sections

CrowdSection CrowdSections::Read(const XmlNode* element, int targetCount, int fillPercent, float flashHeight) {
    CrowdSection section;
    if (element == nullptr) return section;
    section.type = CrowdSums::SectionType(CrowdValueText(element, "type"));
    section.popularity = SectionAttributeInt(element, "popularity");
    bool first = true;
    for (const XmlNode* r = element->FirstChild(); r != nullptr; r = r->NextSibling()) {
        if (r->NodeName() == nullptr || std::strcmp(r->NodeName(), "CROWD_ROW") != 0) continue;
        const XmlNode* v0 = NextVertex(r->FirstChild());
        const XmlNode* v1 = v0 != nullptr ? NextVertex(v0->NextSibling()) : nullptr;
        if (v1 == nullptr) continue;  // a row needs both ends
        CrowdRow row;
        bool second = false;
        ReadSectionVertex(v0, row.p0, row.c0, row.second0, &second);
        ReadSectionVertex(v1, row.p1, row.c1, row.second1, nullptr);
        // The first usable row's first vertex decides twoColours for the whole section.
        if (first) section.twoColours = second;
        first = false;
        // Now and then a camera flash somewhere along the row.
        if (PresentationRandom::IntFastRand(25) == 0) AddFlashPoint(row.p0, row.p1, flashHeight);
        // The key is the distance from the origin to the row's nearer end, and it sets the
        // far-to-near order that the band indices rely on.
        row.key = std::min(RowLength(row.p0), RowLength(row.p1));
        // Further rows first; equal keys keep the file's order.
        auto at = std::find_if(section.rows.begin(), section.rows.end(),
                               [&](const CrowdRow& other) { return other.key < row.key; });
        section.rows.insert(at, row);
        for (const Vec4& p : {row.p0, row.p1}) {
            // The first point seeds both corners, so the box never includes a default position.
            // Each point then widens it by 10 in y only: ends at heights 100 and 130 give 90 to
            // 140.
            if (!section.hasBounds) {
                section.lo = section.hi = p;
                section.hasBounds = true;
            }
            section.lo = Vec4{std::min(section.lo.x, p.x), std::min(section.lo.y, p.y - 10.0f),
                              std::min(section.lo.z, p.z), 1.0f};
            section.hi = Vec4{std::max(section.hi.x, p.x), std::max(section.hi.y, p.y + 10.0f),
                              std::max(section.hi.z, p.z), 1.0f};
        }
    }
    const std::vector<int> starts =
        CrowdSums::BandStarts(static_cast<int>(section.rows.size()), targetCount, fillPercent, section.popularity);
    int band = 0;
    for (std::size_t i = 0; i < section.rows.size(); ++i) {
        // Bands can be assigned only after all rows are sorted. When several bands share a start
        // the highest wins, and a row matching no start keeps the band of the row before it.
        for (int k = 0; k + 1 < static_cast<int>(starts.size()); ++k)
            if (starts[k] == static_cast<int>(i)) band = k;
        section.rows[i].band = band;
        section.firstBand = static_cast<std::uint8_t>(std::min<int>(section.firstBand, band));
    }
    return section;
}

void CrowdSections::Add(const CrowdSection& section) { s_CrowdSectionList.push_back(section); }

const std::vector<CrowdSection>& CrowdSections::All() { return s_CrowdSectionList; }

// Drops the sections but keeps the flash points; IsCrowdAtPosition then returns 0 everywhere.
void CrowdSections::ReleaseBounds() { s_CrowdSectionList.clear(); }

void CrowdSections::Release() {
    s_CrowdSectionList.clear();
    s_CrowdFlashPoints.clear();
}

int CrowdSections::IsCrowdAtPosition(const Vec4& p, int homeFill, int awayFill, int attendance) {
    for (const CrowdSection& s : s_CrowdSectionList) {
        if (!s.hasBounds) continue;
        if (p.x < s.lo.x || p.x > s.hi.x || p.y < s.lo.y || p.y > s.hi.y || p.z < s.lo.z || p.z > s.hi.z) continue;
        const int fill = CrowdSums::TextureSet(s.type, attendance) == 0 ? homeFill : awayFill;
        // The first box containing the point decides, even if later ones overlap it. Popularity
        // and fill are averaged against 60: 70 and 50 just pass, 60 and 50 do not.
        return static_cast<float>(s.popularity) * 0.5f + static_cast<float>(fill) * 0.5f >= 60.0f ? 1 : 0;
    }
    return 0;
}

void CrowdSections::AddFlashPoint(const Vec4& p0, const Vec4& p1, float height) {
    if (s_CrowdFlashPoints.size() >= static_cast<std::size_t>(kMaxFlashPoints)) return;
    // One fraction serves all three axes, which keeps the point on the line between the row's
    // ends; height then lifts it in y.
    const float t = PresentationRandom::Uniform();
    s_CrowdFlashPoints.push_back(
        Vec4{p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y) + height, p0.z + t * (p1.z - p0.z), 1.0f});
}

int CrowdSections::FlashPointCount() { return static_cast<int>(s_CrowdFlashPoints.size()); }

// The pointer holds only until the list next grows or is released, since adding a point may move
// the storage.
const Vec4* CrowdSections::FlashPoints() { return s_CrowdFlashPoints.data(); }

bool CrowdSections::RandomFlashPoint(Vec4& out) {
    // On an empty list out is left untouched, and the index below always has an element to pick.
    if (s_CrowdFlashPoints.empty()) return false;
    out = s_CrowdFlashPoints[PresentationRandom::IntFastRand(std::uint32_t(s_CrowdFlashPoints.size()))];
    return true;
}
