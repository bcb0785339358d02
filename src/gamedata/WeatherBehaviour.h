// Weather and kick-off times drawn from data: per country and month
// ("Countries/CountryInfo.xml", the country found through
// "stats/countries.xml") or per competition ("Countries/CompetitionWeather.xml").
#pragma once

#include <cstdint>

class XmlNode;

class WeatherBehaviour {
public:
    // Weather values (as the match settings hold them).
    enum Weather : int { WEATHER_CLEAR = 0, WEATHER_OVERCAST = 1, WEATHER_RAIN = 2, WEATHER_SNOW = 3 };
    enum Temperature : int { TEMPERATURE_COLD = 0, TEMPERATURE_WARM = 1, TEMPERATURE_COLD_NIGHT_WARM_DAY = 2 };

    // Draws a weather value from the percentages with the program's random
    // generator (one step); what the percentages leave over is snow.
    int GetWeatherForMatch() const;

    // The weather of the first "COMPETITION" element that lists the id; an
    // always clear, warm record when none does.
    static WeatherBehaviour GetWeatherForCompetition(int competition);
    // Reads a weather element: "CLEAR", "OVERCAST", "RAIN", "SNOW" and an
    // optional "TEMPERATURE".
    static WeatherBehaviour FromNode(const XmlNode* node);
    // 100 % clear and warm.
    static WeatherBehaviour AlwaysClear();

    std::int32_t m_Clear = 0;
    std::int32_t m_Overcast = 0;
    std::int32_t m_Rain = 0;
    std::int32_t m_Snow = 0;
    std::int32_t m_Temperature = TEMPERATURE_WARM;
};

class CountryInfo {
public:
    struct MatchTimes {
        std::int32_t m_Weekday = 0;
        std::int32_t m_Weekend = 0;
    };

    // The information of a nationality's country; a country without any
    // takes that of the fallback country ("France"). When that has none
    // either, every month is clear and warm with times 0.
    static CountryInfo GetCountryInfo(int nationality);
    // The fallback country is looked up once; after another disc is
    // mounted it is looked up again.
    static void ForgetFallbackNationality();

    // Months 0 (January) to 11; others take January.
    int GetWeatherForMatch(int month) const;
    std::int32_t GetTimeOfDay(int month, bool weekend) const;

    WeatherBehaviour m_Weather[12];
    MatchTimes m_Times[12];

private:
    // The record of the "COUNTRYINFO" with the label; false when none.
    static bool ReadCountry(const char* label, CountryInfo& out);
};
