// The season save: a running career as one block of bytes, written to
// "GAMEDATA/SEASON.BIN" on the memory card beside the profile.
//
// Little-endian: "CSAV", u16 version (kVersion), u16 section count, u32 payload
// bytes, u32 CRC-32 (zlib) of the payload; the payload is sections of
// {u32 tag, u32 bytes, data}:
//   "SEAS" the season object and the day's simulated-team map
//   "MTCH" the match records in use
//   "STAT" the season's statistics
//   "NEWS" the three news lists, their totals and the end-of-season report
//   "TRAN" the transfer market's snapshot and money record
//   "DBAS" the database's career changes (the clubs' bank balances and squads,
//          the customisation overlay, the player values and what form added
//          to each player's stats)
//   "RAND" the season's and the program's random numbers and the daily
//          update's alternate-income flag
// The competitions' descriptions are not saved: they are re-read from the
// season name's files.
#pragma once

#include "gamedata/ProfileSaveDriver.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SeasonSave {

constexpr const char* kFileName = ProfileSaveDriver::kSeasonFile;
constexpr std::uint16_t kVersion = 3;

// The running career (gSeason and what goes with it) as the save's bytes.
std::vector<std::uint8_t> Write();
// Reads a save. Every count is checked against its store and every id
// against the database; only when all of it is sound does the career take
// it (the season, match table, statistics, news, money, balances and random
// numbers). Otherwise nothing changes and error says why.
bool Read(const std::uint8_t* data, std::size_t size, std::string& error);

}  // namespace SeasonSave
