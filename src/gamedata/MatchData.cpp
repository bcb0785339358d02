#include "gamedata/MatchData.h"

#include "foundation/ControllerVibration.h"
#include "foundation/MathUtil.h"
#include "gamedata/X5GameSettings.h"
#include "platform/kernel/Kernel.h"

MatchData gMatchData;

void MatchSettings::WeatherType::ResolveWeather() {
    if (m_Setting == 4 && m_Resolved == 4) {
        MathUtil::SetSeed(kvoGetCycleCount());
        m_Resolved = std::int32_t(MathUtil::IntFastRand(4));
    }
}

void MatchSettings::TimeOfDayType::ResolveTimeOfDay() {
    if (m_Setting == 2 && m_Resolved == 2) {
        MathUtil::SetSeed(kvoGetCycleCount());
        m_Resolved = std::int32_t(MathUtil::IntFastRand(2));
    }
}

void MatchSettings::Reset() {
    const std::int32_t words[kWords] = {0, 1, 1, 0, 1, 6, 0, 0, 0, 0, 0, 1};
    FromWords(words);
}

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
    ResetValues();
}

void MatchData::ResetValues() {
    m_VibrationBits = 0;
    m_MatchSquadSize = 18;
    m_LineupSize = 11;
    m_OptionWord = 0;
    m_OfficialsFlag = 1;
    m_NetworkFlags[0] = m_NetworkFlags[1] = 1;
    m_NetworkGame = 0;
    m_Settings.Reset();
    m_SubstitutionsAllowed = 5;
    m_Difficulty = 0;
    m_MinutesPerHalf = 3;
    m_PadOption[0] = 0;
}

void MatchData::ResetTwoPlayer() {
    m_PadUser[0] = 1;
    m_PadTeam[0] = PAD_TEAM_HOME;
    m_VibrationBits = std::uint8_t(m_VibrationBits & ~1u);
    const UserRecord& user = X5GameSettings::m_UserProfile.GetUserRecord(0);
    SetPadConfig(0, user.GetPadConfig());
    SetPadOption(0, user.GetPadOption());
    SetPadVibration(0, user.GetPadVibration() != 0, false, true);
    for (int pad = 1; pad < kPads; ++pad) {
        m_PadTeam[pad] = PAD_TEAM_NONE;
        m_PadOption[pad] = 0;
        m_PadConfig[pad] = 0;
        m_PadUser[pad] = 0;
    }
}

namespace {

UserRecord* PadUserRecord(std::uint16_t user) {
    if (user == 0 || user > UserProfile::kUserRecords) return nullptr;
    return &X5GameSettings::m_UserProfile.GetUserRecord(user - 1);
}

}  // namespace

void MatchData::SetPadVibration(int pad, bool on, bool applyNow, bool copyToUser) {
    if (pad < 0 || pad >= kPads) return;
    if (on)
        m_VibrationBits = std::uint8_t(m_VibrationBits | (1u << pad));
    else
        m_VibrationBits = std::uint8_t(m_VibrationBits & ~(1u << pad));
    if (applyNow) SetPadVibrationEnabled(pad, on);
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
    if (pad < 0 || pad >= kPads) return PAD_TEAM_NONE;
    return m_PadTeam[pad];
}

std::int32_t MatchData::GetPadConfig(int pad) const { return pad >= 0 && pad < kPads ? m_PadConfig[pad] : 0; }

std::int32_t MatchData::GetPadOption(int pad) const { return pad >= 0 && pad < kPads ? m_PadOption[pad] : 0; }

bool MatchData::GetPadVibration(int pad) const { return pad >= 0 && pad < kPads && (m_VibrationBits >> pad & 1); }

std::uint16_t MatchData::GetPadUser(int pad) const { return pad >= 0 && pad < kPads ? m_PadUser[pad] : 0; }

void MatchData::SetPadUser(int pad, std::uint16_t user) {
    if (pad >= 0 && pad < kPads) m_PadUser[pad] = user;
}

void MatchData::SetPadTeam(int pad, std::int32_t team) {
    if (pad >= 0 && pad < kPads) m_PadTeam[pad] = team;
}
