/*
 * Draws match weather and looks up kick-off times from XML data. A nationality becomes a country
 * label, the label selects a COUNTRYINFO element, and its MONTH entries fill twelve weather
 * records and twelve pairs of times; a competition is found directly by its id. The files are read
 * again for each lookup, and only the fallback nationality is kept between calls. A draw steps the
 * shared MathUtil::gLastSeed, so the number and order of draws affect later random values.
 */
#include "gamedata/WeatherBehaviour.h"

#include "foundation/MathUtil.h"
#include "foundation/XmlFile.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// An absent element counts as 0 percent, as does text that does not start with a number.
int Percentage(const XmlNode* weather, const char* key) {
    const XmlNode* node = weather->SelectSingleNode(key);
    return node ? std::atoi(node->NodeValue()) : 0;
}

bool EqualIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // The loop ends with the shorter text, so this holds only when both have ended: "Cold" does
    // not match "ColdNightWarmDay".
    return *a == *b;
}

// Keeps the index inside the twelve entries of m_Weather and m_Times.
int MonthIndex(int month) { return month >= 0 && month < 12 ? month : 0; }

// The fallback nationality, looked up once.
int s_FallbackNationality = -1;
bool s_FallbackLookedUp = false;

int FallbackNationality() {
    if (!s_FallbackLookedUp) {
        // Set before the file is read, so a missing file or label is remembered as -1 too and not
        // searched for again until ForgetFallbackNationality.
        s_FallbackLookedUp = true;
        XmlFile file("stats/Countries.xml");
        if (XmlNode* root = file.RootNode()) {
            XmlNodeList areas;
            root->SelectNodes("AREA", areas);
            while (XmlNode* area = areas.NextNode()) {
                XmlNode* label = area->SelectSingleNode("LABEL");
                XmlNode* id = area->SelectSingleNode("ID");
                if (label && id && EqualIgnoringCase(label->NodeValue(), "France")) {
                    s_FallbackNationality = id->NodeIntValue();
                    break;
                }
            }
        }
    }
    return s_FallbackNationality;
}

// The label of a nationality in "stats/countries.xml"; empty when none.
std::string NationalityLabel(int nationality) {
    XmlFile file("stats/countries.xml");
    if (XmlNode* root = file.RootNode()) {
        XmlNodeList areas;
        root->SelectNodes("AREA", areas);
        while (XmlNode* area = areas.NextNode()) {
            XmlNode* id = area->SelectSingleNode("ID");
            XmlNode* label = area->SelectSingleNode("LABEL");
            if (id && label && id->NodeIntValue() == nationality) return label->NodeValue();
        }
    }
    return {};
}

}  // namespace

int WeatherBehaviour::GetWeatherForMatch() const {
    // The seed is stepped before it is used, and the new value stays behind for the next user of
    // the generator.
    MathUtil::gLastSeed = MathUtil::gLastSeed * 1664525u + 1013904223u;
    // The top states round to 100 in single precision: they count as 99, so
    // that full percentages hold.
    int r = int(float(MathUtil::gLastSeed) / 4294967296.0f * 100.0f);
    if (r > 99) r = 99;
    // The limits add up. With 60 clear, 20 overcast and 15 rain, 0-59 is clear, 60-79 overcast,
    // 80-94 rain and 95-99 snow; m_Snow itself is not consulted.
    if (r < m_Clear) return WEATHER_CLEAR;
    if (r < m_Clear + m_Overcast) return WEATHER_OVERCAST;
    if (r < m_Clear + m_Overcast + m_Rain) return WEATHER_RAIN;
    return WEATHER_SNOW;
}

WeatherBehaviour WeatherBehaviour::FromNode(const XmlNode* node) {
    WeatherBehaviour w;
    // Without an element the caller gets the default record: every percentage 0, and warm.
    if (!node) return w;
    w.m_Clear = Percentage(node, "CLEAR");
    w.m_Overcast = Percentage(node, "OVERCAST");
    w.m_Rain = Percentage(node, "RAIN");
    w.m_Snow = Percentage(node, "SNOW");
    // An absent or unknown TEMPERATURE text stays warm; only the two texts below change it.
    w.m_Temperature = TEMPERATURE_WARM;
    if (const XmlNode* t = node->SelectSingleNode("TEMPERATURE")) {
        const char* text = t->NodeValue();
        if (EqualIgnoringCase(text, "Cold"))
            w.m_Temperature = TEMPERATURE_COLD;
        else if (EqualIgnoringCase(text, "ColdNightWarmDay"))
            w.m_Temperature = TEMPERATURE_COLD_NIGHT_WARM_DAY;
    }
    return w;
}

WeatherBehaviour WeatherBehaviour::AlwaysClear() {
    WeatherBehaviour w;
    // A draw is at most 99, so 100 here covers every result.
    w.m_Clear = 100;
    return w;
}

WeatherBehaviour WeatherBehaviour::GetWeatherForCompetition(int competition) {
    XmlFile file("Countries/CompetitionWeather.xml");
    if (XmlNode* root = file.RootNode()) {
        XmlNodeList competitions;
        root->SelectNodes("COMPETITION", competitions);
        while (XmlNode* node = competitions.NextNode()) {
            XmlNodeList ids;
            node->SelectNodes("ID", ids);
            // One COMPETITION element may list several ids that share its WEATHER element. The
            // search stops at the first id that matches, in file order.
            while (XmlNode* id = ids.NextNode())
                if (id->NodeIntValue() == competition) return FromNode(node->SelectSingleNode("WEATHER"));
        }
    }
    return AlwaysClear();
}

bool CountryInfo::ReadCountry(const char* label, CountryInfo& out) {
    XmlFile file("Countries/CountryInfo.xml");
    XmlNode* root = file.RootNode();
    if (!root) return false;
    XmlNodeList countries;
    root->SelectNodes("COUNTRYINFO", countries);
    while (XmlNode* country = countries.NextNode()) {
        XmlNode* name = country->SelectSingleNode("LABEL");
        // The label must match exactly, case included, unlike the search for the fallback country.
        if (!name || std::strcmp(name->NodeValue(), label) != 0) continue;
        // The result is cleared only once the country is found. When false is returned, out is
        // untouched, which lets GetCountryInfo try a second label with the same object.
        out = CountryInfo();
        if (XmlNode* weather = country->SelectSingleNode("WEATHER")) {
            XmlNodeList months;
            weather->SelectNodes("MONTH", months);
            // Months go by position: the first MONTH is January. When there are fewer than twelve,
            // the remaining months keep their default values.
            for (int m = 0; m < 12; ++m)
                if (XmlNode* month = months.NextNode()) out.m_Weather[m] = WeatherBehaviour::FromNode(month);
        }
        if (XmlNode* times = country->SelectSingleNode("MATCHTIMES")) {
            XmlNodeList months;
            times->SelectNodes("MONTH", months);
            for (int m = 0; m < 12; ++m)
                if (XmlNode* month = months.NextNode()) {
                    // An absent WEEKDAY or WEEKEND leaves that time at 0.
                    if (XmlNode* n = month->SelectSingleNode("WEEKDAY")) out.m_Times[m].m_Weekday = n->NodeIntValue();
                    if (XmlNode* n = month->SelectSingleNode("WEEKEND")) out.m_Times[m].m_Weekend = n->NodeIntValue();
                }
        }
        return true;
    }
    return false;
}

CountryInfo CountryInfo::GetCountryInfo(int nationality) {
    const int fallback = FallbackNationality();
    CountryInfo info;
    if (ReadCountry(NationalityLabel(nationality).c_str(), info)) return info;
    // Tried only when the fallback is another nationality, since the same label has just failed.
    if (fallback != nationality && ReadCountry(NationalityLabel(fallback).c_str(), info)) return info;
    // Both reads failed, so info still holds its defaults. Only the weather needs setting; the
    // times are already 0.
    for (WeatherBehaviour& w : info.m_Weather) w = WeatherBehaviour::AlwaysClear();
    return info;
}

void CountryInfo::ForgetFallbackNationality() {
    // Both values go back together: clearing the flag triggers the new lookup, and -1 is what
    // remains if that finds nothing.
    s_FallbackNationality = -1;
    s_FallbackLookedUp = false;
}

int CountryInfo::GetWeatherForMatch(int month) const { return m_Weather[MonthIndex(month)].GetWeatherForMatch(); }

std::int32_t CountryInfo::GetTimeOfDay(int month, bool weekend) const {
    const MatchTimes& t = m_Times[MonthIndex(month)];
    return weekend ? t.m_Weekend : t.m_Weekday;
}
