/*
 * Holds the options of the coming match in one global object, restores their defaults, and answers
 * questions about pads, kits and random choices. Pad setters keep the local arrays and, for an
 * attached user, the stored profile in step, while the team, config and option getters switch to
 * the network layer during a network game. Weather and time of day are resolved from a seed that
 * is either hashed from shared settings or taken from the cycle counter. The teams and options
 * must therefore be final, and equal on all consoles, before a network match resolves them.
 */
#include "gamedata/MatchData.h"

#include "foundation/GameEventVibration.h"
#include "foundation/MathUtil.h"
#include "gamedata/NetworkMatchLink.h"
#include "gamedata/X5GameSettings.h"
#include "gamedata/records/SeasonMatchLink.h"
#include "platform/kernel/Kernel.h"

#include <cstring>

MatchData gMatchData;

namespace {

// The mode is read when the call is made, so the season sees later changes of m_GameMode and not
// the value at installation.
const SeasonMatchLink::Calls kSeasonMatchCalls = {
    [] { return int(gMatchData.m_GameMode); },
};

}  // namespace

// Outside a network game the salt has no effect; two draws differ there only because the cycle
// counter has moved on.
std::uint32_t MatchData::DrawSeed(std::uint32_t salt) const {
    return m_NetworkGame ? GetSharedSeed(salt) : kvoGetCycleCount();
}

void MatchSettings::WeatherType::ResolveWeather() {
    // Both fields must hold 4 for a draw. The draw leaves 0-3 in m_Resolved, so a second call
    // keeps the weather already chosen, and m_Setting stays 4 to remember that it was random.
    if (m_Setting == 4 && m_Resolved == 4) {
        MathUtil::SetSeed(gMatchData.DrawSeed(MatchData::kWeatherSalt));
        m_Resolved = std::int32_t(MathUtil::IntFastRand(4));
    }
}

void MatchSettings::TimeOfDayType::ResolveTimeOfDay() {
    if (m_Setting == 2 && m_Resolved == 2) {
        MathUtil::SetSeed(gMatchData.DrawSeed(MatchData::kTimeOfDaySalt));
        m_Resolved = std::int32_t(MathUtil::IntFastRand(2));
    }
}

void MatchSettings::Reset() {
    // Positions follow FromWords: fouls and offside start at 1, cards and injuries at 0,
    // strictness at 1, and weather and time of day at fixed values, so nothing is drawn by
    // default.
    const std::int32_t words[kWords] = {0, 1, 1, 0, 1, 6, 0, 0, 0, 0, 0, 1};
    FromWords(words);
}

// The order must mirror FromWords exactly. Setting and resolved value travel separately, so a
// random choice already drawn survives the round trip without a new draw.
void MatchSettings::ToWords(std::int32_t (&words)[kWords]) const {
    words[0] = m_Cards;
    words[1] = m_Fouls;
    words[2] = m_Offside;
    words[3] = m_Injuries;
    words[4] = m_Strictness;
    words[5] = m_Word5;
    words[6] = m_Word6;
    words[7] = m_TimeOfDay.m_Setting;
    words[8] = m_TimeOfDay.m_Resolved;
    words[9] = m_Weather.m_Setting;
    words[10] = m_Weather.m_Resolved;
    words[11] = m_Word11;
}

void MatchSettings::FromWords(const std::int32_t (&words)[kWords]) {
    m_Cards = words[0];
    m_Fouls = words[1];
    m_Offside = words[2];
    m_Injuries = words[3];
    m_Strictness = words[4];
    m_Word5 = words[5];
    m_Word6 = words[6];
    m_TimeOfDay.m_Setting = words[7];
    m_TimeOfDay.m_Resolved = words[8];
    m_Weather.m_Setting = words[9];
    m_Weather.m_Resolved = words[10];
    m_Word11 = words[11];
}

MatchData::MatchData() {
    // The season reads the game mode of the one match data there is.
    SeasonMatchLink::Install(&kSeasonMatchCalls);
    m_Settings.Reset();
    m_SubstitutionsAllowed = 5;
    m_Difficulty = 0;
    m_MinutesPerHalf = 3;
    m_GameMode = 1;
    for (int pad = 0; pad < kPads; ++pad) {
        m_PadTeam[pad] = PAD_TEAM_NONE;
        m_PadOption[pad] = 0;
        m_PadConfig[pad] = 0;
        m_PadUser[pad] = 0;
    }
    m_OptionByte = 0;
    m_NetworkGame = 0;
    m_OptionValue = 0;
    m_OptionBytes[0] = m_OptionBytes[1] = 0;
    for (auto& pair : m_OptionPairs) pair[0] = pair[1] = 8;
    m_GameEndRule = 1;
    m_FlaresFlag = 0;
    m_TickerTapeFlag = 0;
    std::memset(m_NetworkText1, 0, sizeof m_NetworkText1);
    std::memset(m_NetworkText2, 0, sizeof m_NetworkText2);
    std::memset(&m_NetworkParams, 0, sizeof m_NetworkParams);
    // Comes last and sets the fields the lines above leave out, such as the squad and line-up
    // sizes, the vibration bits and the network flags.
    ResetValues();
}

// Leaves the game mode, pad teams, pad users and game-end rule as they are; of the pad options
// only pad 0's is cleared.
void MatchData::ResetValues() {
    m_VibrationBits = 0;
    m_MatchSquadSize = 18;
    m_LineupSize = 11;
    m_OptionWord = 0;
    m_OfficialsFlag = 1;
    m_NetworkFlags[0] = m_NetworkFlags[1] = 1;
    m_Settings.Reset();
    m_SubstitutionsAllowed = 5;
    m_Difficulty = 0;
    m_MinutesPerHalf = 3;
    m_PadOption[0] = 0;
}

void MatchData::ResetTwoPlayer() {
    // The user must be attached before the setters below run: they write through m_PadUser[0], so
    // with an older user still attached, record 0's choices would overwrite that user's record.
    m_PadUser[0] = 1;
    m_PadTeam[0] = PAD_TEAM_HOME;
    m_VibrationBits = std::uint8_t(m_VibrationBits & ~1u);
    const UserRecord& user = X5GameSettings::m_UserProfile.GetUserRecord(0);
    SetPadConfig(0, user.GetPadConfig());
    SetPadOption(0, user.GetPadOption());
    SetPadVibration(0, user.GetPadVibration() != 0, false, true);
    for (int pad = 1; pad < kPads; ++pad) {
        // Written directly and not through the setters, which would store these zeros in the
        // records of users still attached to the pads.
        m_PadTeam[pad] = PAD_TEAM_NONE;
        m_PadOption[pad] = 0;
        m_PadConfig[pad] = 0;
        m_PadUser[pad] = 0;
    }
}

namespace {

UserRecord* PadUserRecord(std::uint16_t user) {
    // Pad users count from 1 and records from 0: user 1 gives record 0, and 0 means nobody is
    // attached.
    if (user == 0 || user > UserProfile::kUserRecords) return nullptr;
    return &X5GameSettings::m_UserProfile.GetUserRecord(user - 1);
}

}  // namespace

void MatchData::SetPadVibration(int pad, bool on, bool applyNow, bool copyToUser) {
    if (pad < 0 || pad >= kPads) return;
    // One bit per pad: switching pad 3 on with bits 2 gives 2 | 8 = 10, and the other pads keep
    // theirs.
    if (on)
        m_VibrationBits = std::uint8_t(m_VibrationBits | (1u << pad));
    else
        m_VibrationBits = std::uint8_t(m_VibrationBits & ~(1u << pad));
    if (applyNow) GameEventVibration::SetPadVibrationState(pad, on);
    if (copyToUser)
        if (UserRecord* record = PadUserRecord(m_PadUser[pad])) record->SetPadVibration(on ? 1 : 0);
}

void MatchData::SetPadOption(int pad, std::int32_t value) {
    if (pad < 0 || pad >= kPads) return;
    m_PadOption[pad] = value;
    if (UserRecord* record = PadUserRecord(m_PadUser[pad])) record->SetPadOption(value);
}

void MatchData::SetPadConfig(int pad, std::int32_t value) {
    if (pad < 0 || pad >= kPads) return;
    m_PadConfig[pad] = value;
    if (UserRecord* record = PadUserRecord(m_PadUser[pad])) record->SetPadConfig(value);
}

std::int32_t MatchData::GetPadTeam(int pad) const {
    // Setters write the local array even in a network game, so a value just set need not be what
    // this returns.
    if (m_NetworkGame) return NetworkMatchLink::GetPadTeam(pad);
    if (pad < 0 || pad >= kPads) return PAD_TEAM_NONE;
    return m_PadTeam[pad];
}

std::int32_t MatchData::GetPadConfig(int pad) const {
    if (m_NetworkGame) return NetworkMatchLink::GetPadConfig(pad);
    return pad >= 0 && pad < kPads ? m_PadConfig[pad] : 0;
}

std::int32_t MatchData::GetPadOption(int pad) const {
    if (m_NetworkGame) return NetworkMatchLink::GetPadOption(pad);
    return pad >= 0 && pad < kPads ? m_PadOption[pad] : 0;
}

bool MatchData::GetPadVibration(int pad) const { return pad >= 0 && pad < kPads && (m_VibrationBits >> pad & 1); }

std::uint16_t MatchData::GetPadUser(int pad) const { return pad >= 0 && pad < kPads ? m_PadUser[pad] : 0; }

void MatchData::SetPadUser(int pad, std::uint16_t user) {
    if (pad >= 0 && pad < kPads) m_PadUser[pad] = user;
}

void MatchData::SetPadTeam(int pad, std::int32_t team) {
    if (pad >= 0 && pad < kPads) m_PadTeam[pad] = team;
}

void MatchData::SetCombination(int pair, KitCombo combo) {
    // Home flag, then away flag: both home 1 1, home-away 1 0, away-home 0 1, anything else 0 0.
    // Both flags of a pair get the same value, which is why the getter can read just the first.
    const std::int32_t home = combo == KIT_COMBO_BOTH_HOME || combo == KIT_COMBO_HOME_AWAY;
    const std::int32_t away = combo == KIT_COMBO_BOTH_HOME || combo == KIT_COMBO_AWAY_HOME;
    m_HomeTeam.m_KitFlags[pair][0] = m_HomeTeam.m_KitFlags[pair][1] = home;
    m_AwayTeam.m_KitFlags[pair][0] = m_AwayTeam.m_KitFlags[pair][1] = away;
}

void MatchData::SetHomeAndAwayShirtCombination(KitCombo combo) { SetCombination(0, combo); }
void MatchData::SetHomeAndAwayCombinationB(KitCombo combo) { SetCombination(1, combo); }
void MatchData::SetHomeAndAwayCombinationC(KitCombo combo) { SetCombination(2, combo); }

KitCombo MatchData::GetHomeAndAwayShirtCombination() const {
    const bool away = m_AwayTeam.m_KitFlags[0][0] != 0;
    if (m_HomeTeam.m_KitFlags[0][0] != 0) return away ? KIT_COMBO_BOTH_HOME : KIT_COMBO_HOME_AWAY;
    return away ? KIT_COMBO_AWAY_HOME : KIT_COMBO_BOTH_AWAY;
}

std::uint32_t MatchData::GetSharedSeed(std::uint32_t salt) const {
    // FNV-1a over the values every console holds alike.
    std::uint32_t h = 2166136261u;
    auto mix = [&h](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Bytes are taken lowest first by shifting, so the hash does not depend on the
            // processor's byte order; the product wraps at 32 bits.
            h ^= (v >> (8 * i)) & 0xff;
            h *= 16777619u;
        }
    };
    mix(salt);
    mix(std::uint16_t(m_HomeTeam.m_TeamId));
    mix(std::uint16_t(m_AwayTeam.m_TeamId));
    mix(std::uint16_t(m_HomeTeam.m_FullNameIndex));
    mix(std::uint16_t(m_AwayTeam.m_FullNameIndex));
    mix(std::uint32_t(m_Settings.m_Strictness));
    // The setting is hashed, not the resolved value: otherwise resolving the weather would change
    // the seed for the time of day, and the order of the calls would matter.
    mix(std::uint32_t(m_Settings.m_Weather.m_Setting));
    mix(std::uint32_t(m_Settings.m_TimeOfDay.m_Setting));
    mix(m_SubstitutionsAllowed);
    mix(m_MinutesPerHalf);
    return h;
}
