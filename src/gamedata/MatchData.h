// The settings of the coming or current match: the options chosen in the
// front end, the two team sheets, the controller assignment of the eight
// pads, the kit combination, the difficulty and the weather and time of
// day. One instance, gMatchData: the front end fills it, the game manager
// reads it when it builds the match, and the match engine reads the pad
// assignment and options through it.
#pragma once

#include "gamedata/NetworkParams.h"
#include "gamedata/StaticTeamData.h"

#include <cstdint>

struct MatchSettings {
    // Weather: 0 clear, 1 overcast, 2 rain, 3 snow, 4 random.
    struct WeatherType {
        std::int32_t m_Setting;
        std::int32_t m_Resolved;
        // A random setting not yet resolved is drawn once (0-3): in a network
        // match from a seed that the shared match data gives every console
        // alike, otherwise from the processor's cycle counter.
        void ResolveWeather();
    };
    // Time of day: 0 and 1 the two times of day (1 night), 2 random.
    struct TimeOfDayType {
        std::int32_t m_Setting;
        std::int32_t m_Resolved;
        // As ResolveWeather, with 2 random and a draw of 0 or 1.
        void ResolveTimeOfDay();
    };

    static constexpr int kWords = 12;

    // 0, 1, 1, 0, 1, 6, 0, 0, 0, 0, 0, 1.
    void Reset();
    // The record as twelve words, in order, and back.
    void ToWords(std::int32_t (&words)[kWords]) const;
    void FromWords(const std::int32_t (&words)[kWords]);

    std::int32_t m_Cards;       // 0: no card is ever given
    std::int32_t m_Fouls;       // fouls are judged while not 0
    std::int32_t m_Offside;
    std::int32_t m_Injuries;
    std::int32_t m_Strictness;  // 0, 1 or 2, higher is stricter
    std::int32_t m_Word5;
    std::int32_t m_Word6;
    TimeOfDayType m_TimeOfDay;  // words 7 and 8
    WeatherType m_Weather;      // words 9 and 10
    std::int32_t m_Word11;
};

class MatchData {
public:
    static constexpr int kPads = 8;
    enum PadTeam : std::int32_t { PAD_TEAM_HOME = 0, PAD_TEAM_NONE = 1, PAD_TEAM_AWAY = 2 };
    // The two network flags.
    enum { NETWORK_SERVER = 0, NETWORK_RUNS_LOGIC = 1 };

    MatchData();

    void ResetValues();
    // Pad 0 plays for the home team as user record 0; the other pads play
    // for no team and have no user.
    void ResetTwoPlayer();

    // Sets or clears the pad's vibration bit; with applyNow the pad's
    // vibration is switched at once, with copyToUser the choice is kept in
    // the pad's user record.
    void SetPadVibration(int pad, bool on, bool applyNow, bool copyToUser);
    // Each also stores the value in the user record the pad is attached to.
    void SetPadOption(int pad, std::int32_t value);
    void SetPadConfig(int pad, std::int32_t value);

    // In a network match the network layer's answers; otherwise the stored
    // values (1, no team, for a pad above 7).
    std::int32_t GetPadTeam(int pad) const;
    std::int32_t GetPadConfig(int pad) const;
    std::int32_t GetPadOption(int pad) const;
    bool GetPadVibration(int pad) const;

    // 0 none, else 1 + the index of the pad's user record.
    std::uint16_t GetPadUser(int pad) const;
    void SetPadUser(int pad, std::uint16_t user);
    void SetPadTeam(int pad, std::int32_t team);

    // The kit-flag pairs of both sheets from a combination: the first pair
    // (shirts), the second (B) and the third (C).
    void SetHomeAndAwayShirtCombination(KitCombo combo);
    void SetHomeAndAwayCombinationB(KitCombo combo);
    void SetHomeAndAwayCombinationC(KitCombo combo);
    // The combination of the first pairs.
    KitCombo GetHomeAndAwayShirtCombination() const;

    // A seed that every console of a network match computes alike: from the
    // two teams, the settings chosen and the match options (never from a
    // value resolved on one console). The salt tells draws apart.
    std::uint32_t GetSharedSeed(std::uint32_t salt) const;
    // The seed of a random choice of the match set-up: the shared seed in a
    // network match, so that every console draws the same value, otherwise
    // the processor's cycle counter. The salts tell the choices apart.
    enum : std::uint32_t { kWeatherSalt = 1, kTimeOfDaySalt = 2, kStadiumSalt = 3 };
    std::uint32_t DrawSeed(std::uint32_t salt) const;

    MatchSettings m_Settings;
    std::uint8_t m_SubstitutionsAllowed;
    std::int32_t m_Difficulty;  // 0-3
    std::uint8_t m_MinutesPerHalf;
    StaticTeamData m_HomeTeam;
    StaticTeamData m_AwayTeam;
    std::int32_t m_GameMode;  // 1 exhibition; 2 and 3 season matches; 4
    // NETWORK_SERVER: this console serves the network match;
    // NETWORK_RUNS_LOGIC: this console runs the match logic.
    std::int32_t m_NetworkFlags[2];
    std::int32_t m_PadTeam[kPads];
    std::int32_t m_PadOption[kPads];
    std::int32_t m_PadConfig[kPads];
    std::uint16_t m_PadUser[kPads];
    std::uint8_t m_VibrationBits;
    std::uint8_t m_MatchSquadSize;
    std::uint8_t m_LineupSize;
    std::uint8_t m_OptionByte;
    std::int32_t m_OptionWord;
    std::int32_t m_OfficialsFlag;
    std::int32_t m_NetworkGame;  // pad queries ask the network layer while set
    char m_NetworkText1[49];
    char m_NetworkText2[33];
    std::uint16_t m_OptionValue;
    std::uint8_t m_OptionBytes[2];
    std::uint8_t m_OptionPairs[4][2];
    // What follows a draw after 90 minutes in a match outside a season (the
    // match administration's game-end rules; 1: the draw stands). The match
    // administration reads it when it sets such a match up.
    std::int32_t m_GameEndRule;
    // Flares and ticker tape in the stands; a match outside a season has both.
    std::int32_t m_FlaresFlag;
    std::int32_t m_TickerTapeFlag;
    // The network session of the coming network match.
    NetworkParams m_NetworkParams;

private:
    void SetCombination(int pair, KitCombo combo);
};

extern MatchData gMatchData;
