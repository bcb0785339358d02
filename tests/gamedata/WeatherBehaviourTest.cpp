// Weather drawn from percentages with a known generator state, temperature
// kinds, a country's month records with the fallback country, and the
// weather of competitions.
#include "foundation/MathUtil.h"
#include "foundation/XmlFile.h"
#include "gamedata/WeatherBehaviour.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The generator state before a step that gives `state`.
std::uint32_t StateBefore(std::uint32_t state) {
    // The inverse of the multiplier modulo 2^32 (Newton's iteration).
    std::uint32_t a = 1664525u, inverse = a;
    for (int i = 0; i < 5; ++i) inverse *= 2u - a * inverse;
    return (state - 1013904223u) * inverse;
}

// Draws with the generator set so that the step gives r + 0.5 percent.
int DrawAt(const WeatherBehaviour& w, double percent) {
    MathUtil::gLastSeed = StateBefore(std::uint32_t(std::min(percent / 100.0 * 4294967296.0, 4294967295.0)));
    return w.GetWeatherForMatch();
}

WeatherBehaviour Percentages(int clear, int overcast, int rain, int snow) {
    WeatherBehaviour w;
    w.m_Clear = clear;
    w.m_Overcast = overcast;
    w.m_Rain = rain;
    w.m_Snow = snow;
    return w;
}

TEST(WeatherBehaviourTest, DrawFollowsThePercentages) {
    const WeatherBehaviour even = Percentages(25, 25, 25, 25);
    const struct {
        double percent;
        int weather;
    } cases[] = {{0.0, 0}, {24.5, 0}, {25.5, 1}, {49.5, 1}, {50.5, 2}, {74.5, 2}, {75.5, 3}, {99.5, 3}};
    for (const auto& c : cases) EXPECT_EQ(DrawAt(even, c.percent), c.weather) << c.percent;
    // One step of the generator per draw.
    MathUtil::gLastSeed = 12345u;
    even.GetWeatherForMatch();
    EXPECT_EQ(MathUtil::gLastSeed, 12345u * 1664525u + 1013904223u);

    // What the first three leave over is snow, whatever the snow value says.
    EXPECT_EQ(DrawAt(Percentages(10, 10, 10, 0), 31.0), 3);
    EXPECT_EQ(DrawAt(Percentages(0, 0, 0, 0), 0.0), 3);
    EXPECT_EQ(DrawAt(Percentages(0, 0, 0, 0), 99.9), 3);
}

TEST(WeatherBehaviourTest, FullClearHoldsAtTheTopState) {
    // The top states round to 100 percent in single precision; they draw as
    // 99, so 100 percent clear stays clear.
    const WeatherBehaviour clear = Percentages(100, 0, 0, 0);
    for (std::uint32_t state : {0xffffffffu, 0xffffff80u, 0xfffffff0u, 0u, 0x80000000u}) {
        MathUtil::gLastSeed = StateBefore(state);
        EXPECT_EQ(clear.GetWeatherForMatch(), 0) << std::hex << state;
    }
    MathUtil::gLastSeed = StateBefore(0xffffffffu);
    EXPECT_EQ(Percentages(0, 99, 1, 0).GetWeatherForMatch(), 2);
}

TEST(WeatherBehaviourTest, WeatherElements) {
    const struct {
        const char* xml;
        int clear, overcast, rain, snow, temperature;
    } cases[] = {
        {"<W><CLEAR>40</CLEAR><OVERCAST>30</OVERCAST><RAIN>20</RAIN><SNOW>10</SNOW><TEMPERATURE>warm</TEMPERATURE></W>",
         40, 30, 20, 10, 1},
        {"<W><CLEAR>1</CLEAR><TEMPERATURE>COLD</TEMPERATURE></W>", 1, 0, 0, 0, 0},
        {"<W><RAIN>5</RAIN><TEMPERATURE>coldnightwarmday</TEMPERATURE></W>", 0, 0, 5, 0, 2},
        {"<W><CLEAR>7x</CLEAR><TEMPERATURE>Hot</TEMPERATURE></W>", 7, 0, 0, 0, 1},
        {"<W><CLEAR></CLEAR></W>", 0, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> image = testsupport::CompileXml(c.xml);
        XmlFile file;
        ASSERT_TRUE(file.Attach(image.data(), image.size()));
        const WeatherBehaviour w = WeatherBehaviour::FromNode(file.RootNode());
        EXPECT_EQ(w.m_Clear, c.clear) << c.xml;
        EXPECT_EQ(w.m_Overcast, c.overcast) << c.xml;
        EXPECT_EQ(w.m_Rain, c.rain) << c.xml;
        EXPECT_EQ(w.m_Snow, c.snow) << c.xml;
        EXPECT_EQ(w.m_Temperature, c.temperature) << c.xml;
    }
}

// Twelve months of one kind of weather, kick-off times from a base.
std::string Country(const char* label, int clear, int base) {
    std::string x = std::string("<COUNTRYINFO><LABEL>") + label + "</LABEL><WEATHER>";
    for (int m = 0; m < 12; ++m)
        x += "<MONTH><CLEAR>" + std::to_string(clear) + "</CLEAR><OVERCAST>" + std::to_string(100 - clear) +
             "</OVERCAST></MONTH>";
    x += "</WEATHER><MATCHTIMES>";
    for (int m = 0; m < 12; ++m)
        x += "<MONTH><WEEKDAY>" + std::to_string(base + m) + "</WEEKDAY><WEEKEND>" + std::to_string(base + 100 + m) +
             "</WEEKEND></MONTH>";
    return x + "</MATCHTIMES></COUNTRYINFO>";
}

const char kAreas[] = R"(<COUNTRIES>
  <AREA><ID>0</ID><LABEL>Albania</LABEL><NAMEID>10</NAMEID></AREA>
  <AREA><ID>5</ID><LABEL>FRANCE</LABEL><NAMEID>11</NAMEID></AREA>
  <AREA><ID>7</ID><LABEL>Spain</LABEL><NAMEID>12</NAMEID></AREA>
</COUNTRIES>)";

const char kCompetitions[] = R"(<CW>
  <COMPETITION><ID>3</ID><ID>8</ID><WEATHER><RAIN>100</RAIN><TEMPERATURE>Cold</TEMPERATURE></WEATHER></COMPETITION>
  <COMPETITION><ID>8</ID><WEATHER><CLEAR>100</CLEAR></WEATHER></COMPETITION>
</CW>)";

TEST(WeatherBehaviourTest, CountriesAndCompetitions) {
    CountryInfo::ForgetFallbackNationality();
    {
        testsupport::TestPack pack({{"stats/countries.xml", kAreas},
                                    {"Countries/CountryInfo.xml",
                                     "<C>" + Country("Spain", 80, 1000) + Country("FRANCE", 30, 2000) + "</C>"},
                                    {"Countries/CompetitionWeather.xml", kCompetitions}});
        ASSERT_TRUE(pack.Mounted());
        const CountryInfo spain = CountryInfo::GetCountryInfo(7);
        EXPECT_EQ(spain.m_Weather[4].m_Clear, 80);
        EXPECT_EQ(spain.GetTimeOfDay(4, false), 1004);
        EXPECT_EQ(spain.GetTimeOfDay(11, true), 1111);
        EXPECT_EQ(spain.GetTimeOfDay(12, true), 1100);  // beyond December: January
        // A country without a record, and a nationality without a country,
        // take the fallback country's.
        for (int nationality : {0, 99}) {
            const CountryInfo info = CountryInfo::GetCountryInfo(nationality);
            EXPECT_EQ(info.m_Weather[0].m_Clear, 30) << nationality;
            EXPECT_EQ(info.GetTimeOfDay(2, false), 2002) << nationality;
        }
        MathUtil::gLastSeed = StateBefore(std::uint32_t(0.5 * 4294967296.0));
        EXPECT_EQ(spain.GetWeatherForMatch(6), 0);

        // Either id finds the first competition that lists it.
        EXPECT_EQ(WeatherBehaviour::GetWeatherForCompetition(3).m_Rain, 100);
        EXPECT_EQ(WeatherBehaviour::GetWeatherForCompetition(8).m_Rain, 100);
        EXPECT_EQ(WeatherBehaviour::GetWeatherForCompetition(8).m_Temperature, 0);
        // No competition: always clear.
        EXPECT_EQ(WeatherBehaviour::GetWeatherForCompetition(4).m_Clear, 100);
    }
    {
        // Without a record for the fallback country either: always clear.
        testsupport::TestPack pack({{"stats/countries.xml", kAreas},
                                    {"Countries/CountryInfo.xml", "<C>" + Country("Spain", 80, 1000) + "</C>"}});
        ASSERT_TRUE(pack.Mounted());
        const CountryInfo info = CountryInfo::GetCountryInfo(0);
        for (const WeatherBehaviour& w : info.m_Weather) EXPECT_EQ(w.m_Clear, 100);
        EXPECT_EQ(info.GetTimeOfDay(0, true), 0);
    }
}

}  // namespace
