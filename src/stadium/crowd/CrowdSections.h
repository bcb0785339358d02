// The stands' crowd sections: each "CROWD_SECTION" of a stadium's scene file
// is a set of straight rows of fans given as pairs of points, of a type
// ("home", "away", "neutral") and a popularity. The rows are sorted from the
// stadium's centre outwards and dealt into texture bands, each band showing
// a crowd picture with more figures the further out it lies; the rows'
// bounds answer whether a crowd stands at a point, and camera-flash points
// are scattered along them.
//
// Also the crowd's sums: the fill of each side's stands from the attendance
// and the teams' ratings, the texture set of a section type, the figures a
// band's picture shows, and the ethnic mix of a side's eight figures.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>
#include <string>
#include <vector>

class XmlNode;

namespace CrowdSums {

// Fill percentages of the home and away stands (30-100).
struct Fill {
    int home = 60;
    int away = 40;
};
Fill ComputeFill(int attendance, int homeRating, int awayRating);

// 0 "home", 1 "away", 2 "neutral" (0 for anything else).
int SectionType(const char* name);
// The texture set of a section type: neutral ends show the home side's
// pictures below an attendance of 90.
int TextureSet(int sectionType, int attendance);
// "_crowdh1.pim" for set 0, "_crowda1.pim" for set 1.
const char* TargetTextureName(int textureSet);

// The first row of each band (count + 1 values, the last the row count).
std::vector<int> BandStarts(int rows, int targetCount, int fillPercent, int popularity);
// How many of the side's eight figures the picture of a band shows once it
// is drawn; with a single picture all eight.
int FiguresThroughBand(int fillPercent, int targetCount, int band);

// Race codes: 0 "WHITE" ... 8 "SAMERICAN"; -1 for other names.
int RaceCode(const char* name);
// The figures of each race (out of eight) for a country by name, from
// "CrowdEthnicity.xml"'s root; false when the country is not listed. A
// "RANDOM_GROUP" counts for one of its races (PresentationRandom).
bool EthnicityCounts(const XmlNode* ethnicityRoot, const char* country, int (&counts)[9]);
// Tops the counts up to eight with race 0 (and cuts any beyond eight).
void TopUpCounts(int (&counts)[9]);

}  // namespace CrowdSums

struct CrowdRow {
    Vec4 p0{}, p1{};
    std::uint8_t c0[3] = {}, c1[3] = {};
    std::uint8_t second0[3] = {}, second1[3] = {};
    float key = 0.0f;  // the nearer end's distance from the centre
    int band = 0;
};

struct CrowdSection {
    int type = 0;
    int popularity = 0;
    bool twoColours = false;
    bool hasBounds = false;
    Vec4 lo{}, hi{};
    std::vector<CrowdRow> rows;  // sorted, each with its band
    std::uint8_t firstBand = 127;
};

namespace CrowdSections {

// Reads a "CROWD_SECTION" element: rows without two "VERTEX" children are
// skipped. Bands are dealt for the target count and fill given; one row in
// 25 or so gets a camera-flash point flashHeight above it.
CrowdSection Read(const XmlNode* element, int targetCount, int fillPercent, float flashHeight = 0.0f);

// A scene file's "CROWD_SECTION", read for the crowd's pictures and fill
// and added to the match's sections.
void AddCrowdSectionElement(const XmlNode* element);

// The match's sections (the scene's; kept until the bounds are released).
void Add(const CrowdSection& section);
const std::vector<CrowdSection>& All();
void ReleaseBounds();
void Release();

// 1 where a section's bounds hold the point and it is full enough
// (popularity and its set's fill at least 60 between them).
int IsCrowdAtPosition(const Vec4& position, int homeFill, int awayFill, int attendance);

// Camera-flash points along the rows (at most 100).
static constexpr int kMaxFlashPoints = 100;
void AddFlashPoint(const Vec4& p0, const Vec4& p1, float height);
int FlashPointCount();
const Vec4* FlashPoints();
bool RandomFlashPoint(Vec4& out);

}  // namespace CrowdSections
