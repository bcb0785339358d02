// What the commentator's rules know of the match: small queries over the
// match administration, the team managers, the match settings, the picked
// stadium, the game settings and the match engine. A side argument is 0
// (home) or 1 (away); any other side answers 0. The only state of their own
// is the two-name memory, which keeps the commentator from naming the same
// player twice in a row.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class PlayerMatchStats;

namespace Commentary {

int GetGoals(int side);
int GetAggregateGoals(int side);
int GetMinute();
float GetMatchTime();
// Where the minute and the match time are read (the match's clock unless
// given).
using TimeSource = float (*)();
using MinuteSource = int (*)();
void SetClock(TimeSource time, MinuteSource minute);
int GetOffsides(int side);
// Tackles won over the side's records against its fouls (percent).
int GetTeamStatPercentage(int side);
bool IsHumanMatch();
// One stat type of the player's match record (-1 without a record).
int GetPlayerStat(int side, int player, int type);
// Stat type a * 100 / (a + b) of the player (0 when both are 0).
int GetPlayerPercentage(int side, int player, int a, int b);
// Good passes over all passes of the side's players who played.
int GetTeamPercentage(int side);
float GetNamedPlayerShare();
bool HasNameRecording(int side, int player);
bool HasTeamLine(int side, int kind);
// 0 for no player; else 1 + the engine's code: -1 an ordinary player, 0
// controlled from a pad, 1 injured, 2 off the pitch.
int GetPlayerStatus(int side, int player);
int GetCrowdCount();
int GetWeather();
// 1 defender, 2 midfielder, 3 forward, 0 keeper or none.
int GetPlayerRole(int side, int player);
// The first pending substitution: false when none.
bool GetPendingSubstitution(int side, int& off, int& on);
int GetPendingSubstitutionCount(int side);
int GetShirtNumber(int side, int player);
bool HasCompletedSubstitution(int side, int player);
int GetSideLineIndex(int side);
float GetNearestOpponentDistance(int side, int player);
int GetTeamEnd(int side);
Vec4 GetBallPosition();
// x along the pitch and z across it, both normalised to the half's size.
Vec4 GetPlayerPitchPosition(int side, int player);
bool IsLanguageWithIntroLines();

// Recordings that exist only in some languages.
bool IsSampleAllowed(int sampleId);
bool IsNameSampleUsable(int sampleId);

void RememberPlayer(int id, bool last);
bool IsNewPlayer(int id, bool last);
void ForgetLastPlayer();
void ResetPlayerMemory();

// The match administration's values that the rules compare: the
// competition, its stage, the match's end rule, the occasion and the
// match's kind.
int GetCompetitionId();
int GetStageCode();
int GetMatchRuleCode();
int GetImportanceCode();
int GetMatchKind();
int GetStadiumCode();
bool IsTwoLegTie();
// The season's context of the match: its stage (0 none, 1 the first match
// of the season, 2 half-way, 3 the last) and the human side's place in the
// table (1 the top quarter, 2 between, 3 the bottom quarter; 0 none).
int GetSeasonStage();
int GetTableBand();

}  // namespace Commentary

// What a season tells the commentator; career installs it (none: no season,
// no human teams, no records).
struct SeasonLink {
    bool (*isHumanMatch)() = nullptr;
    const PlayerMatchStats* (*playerRecord)(int side, int player) = nullptr;
    static void Install(const SeasonLink& link);
    static const SeasonLink& Get();
};

// How full the stands are, per side (percent), as the crowd gives it.
namespace CrowdLink {
using FillSource = int (*)(int side);
void SetFillSource(FillSource source);
int FillPercent(int side);
}  // namespace CrowdLink
