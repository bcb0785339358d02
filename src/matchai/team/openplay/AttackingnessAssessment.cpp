/*
 * Rates how attacking a team should be, as a number from 0 to 1. Match facts enter as numbered
 * criteria, two assessments combine them differently, and both finish with the same contrast step
 * and clamp. The rating curves are static, one set for each kind of table, and come from XML.
 */
#include "matchai/team/openplay/AttackingnessAssessment.h"

#include "foundation/XmlNode.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "match/AiTeam.h"
#include "match/MatchClock.h"

#include <algorithm>


namespace {

constexpr int kPlayersPerSide = 11;

// A side with more than eleven players counts as missing none.
int Missing(const AiTeam* team) { return team != nullptr ? std::max(0, kPlayersPerSide - team->players.size()) : 0; }

const XmlNode* RangesOf(const XmlNode* group) { return group != nullptr ? group->SelectSingleNode("RatingRanges") : nullptr; }

}  // namespace

float AttackingnessInputs::Contrasted(float score)
{
    ContrastCriterion(&score, 2);
    // The result is clamped because the contrast step may push it out of range.
    rating = std::clamp(score, 0.0f, 1.0f);
    return rating;
}

// Differences are taken from this team's view: positive means stronger, ahead or more men.
float AttackingnessInputs::GetInput(int criterion)
{
    const AiTeam* opponents = team != nullptr ? team->GetOpponents() : nullptr;
    switch (criterion) {
    case 0:
        return (team != nullptr ? team->rating : 0.0f) - (opponents != nullptr ? opponents->rating : 0.0f);
    case 1: {
        int aggregate[2] = {0, 0};
        int awayGoals[2] = {0, 0};
        gMatchAdmin.GetAggregateScores(aggregate[0], aggregate[1], awayGoals[0], awayGoals[1]);
        // Masking keeps the subscript at 0 or 1.
        const int side = team != nullptr ? (team->index & 1) : 0;
        return static_cast<float>(aggregate[side] - aggregate[1 - side]);
    }
    case 2: {
        const MatchClock* clock = MatchClock::Instance();
        // At least one minute per half avoids dividing by zero. With 45-minute halves, minute 60
        // gives 0.67 and extra time stays at 1.
        const float length = 2.0f * static_cast<float>(std::max<int>(1, gMatchData.m_MinutesPerHalf));
        const float minutes = clock != nullptr ? static_cast<float>(clock->minutes) : 0.0f;
        return std::clamp(minutes / length, 0.0f, 1.0f);
    }
    case 3:
        return static_cast<float>(std::clamp(gMatchData.m_Difficulty, 0, 3)) / 3.0f;
    case 4:
        return static_cast<float>(Missing(opponents) - Missing(team));
    default:
        return 0.0f;
    }
}

float AttackingAttackingnessAssessment::Evaluate()
{
    float score = AverageCriteria(0, 1);
    ScaleCriterion(&score, 4);
    return Contrasted(score);
}


float DefensiveAttackingnessAssessment::Evaluate()
{
    float score = AverageCriteria(0, 3);
    ApplyCriterion(&score, 1);
    return Contrasted(score);
}

template <int Kind>
RatingCurve* AttackingnessTable<Kind>::ms_Criteria[kCriteria] = {};

template <int Kind>
void AttackingnessTable<Kind>::Load(const XmlNode* group)
{
    RatingRanges::Read(RangesOf(group), ms_Criteria, kCriteria);
}

// The members are defined in this source file, so a further kind needs its own line here to link.
template class AttackingnessTable<0>;
template class AttackingnessTable<1>;
