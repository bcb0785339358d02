/*
 * Keeps a per-team snapshot of who is near the ball, who is deepest and where the offside line
 * runs. The getters call Refresh(), so the first one after Invalidate() pays for a full Update()
 * and later ones read the stored result. Update() rebuilds the order and the depth ranking every
 * time, but the two ratings only when the match has moved on. ComputeOffsideLine() and
 * FindPlayersWithin() do not refresh: the former relies on the last ranking, the latter reads live
 * positions.
 */
#include "matchai/team/openplay/TeamShape.h"

#include "gamedata/MatchAdmin.h"
#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/MatchClock.h"
#include "matchai/team/openplay/OpenPlayContext.h"

#include <cmath>

namespace {

// Height counts, so a ball high overhead is not near; FindPlayersWithin() measures on the ground
// instead.
float Distance3(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Sums the shortfall from eleven over both teams: ten against nine gives 1 + 2 = 3.
int MissingPlayers()
{
    int n = 0;
    if (gAiGame != nullptr) {
        for (const AiTeam* t : gAiGame->teams) {
            if (t != nullptr && t->players.size() < 11) {
                n += 11 - t->players.size();
            }
        }
    }
    return n;
}

}  // namespace

TeamShape::TeamShape(AiTeam* owner) : team(owner), attackingAssessment(owner), defensiveAssessment(owner) { Reset(); }

void TeamShape::Reset()
{
    // Leaves one entry per player, which lets Update() index entries and players with the same k.
    // The ratings and their due marks survive.
    entries.clear();
    secondDeepest = thirdDeepest = mostAdvanced = nullptr;
    valid = false;
    if (team == nullptr) {
        return;
    }
    for (AiPlayer* p : team->players) {
        entries.push_back(Entry{-9e20f, p});
    }
}

void TeamShape::Update()
{
    // Set before the work, so a getter called while this runs returns the stored values instead of
    // entering Update() again.
    valid = true;
    if (team == nullptr) {
        return;
    }
    if (entries.size() != team->players.size()) {
        Reset();
        // Reset() has just cleared the flag.
        valid = true;
    }
    const Vec4 ball = openplay::BallPosition();
    const float s = team->GetEndSign();
    const float L = openplay::PitchLength();
    // Depth x * s: larger is nearer the own goal line.
    AiPlayer* deep[3] = {nullptr, nullptr, nullptr};
    float deepValue[3] = {-9e20f, -9e20f, -9e20f};
    // Starts at the own goal line, so a player on or behind it is never the most advanced; if all
    // are there, mostAdvanced stays null.
    float advanced = 0.5f * L;
    mostAdvanced = nullptr;
    // The entries through a plain pointer: nothing below resizes them.
    Entry* const list = entries.begin();
    const int n = entries.size();
    for (int k = 0; k < n; ++k) {
        AiPlayer* p = team->players[k];
        list[k] = Entry{Distance3(p->position, ball), p};
        const float depth = p->position.x * s;
        // The three deepest so far, deepest first.
        int r = 0;
        // Depths 30, 40, 35 in team order end as 40, 35, 30: 40 pushes 30 down, then 35 goes in
        // between. An equal depth ranks behind the earlier player.
        while (r < 3 && !(depth > deepValue[r])) {
            ++r;
        }
        if (r < 3) {
            if (r < 2) {
                deep[2] = deep[1];
                deepValue[2] = deepValue[1];
            }
            if (r < 1) {
                deep[1] = deep[0];
                deepValue[1] = deepValue[0];
            }
            deep[r] = p;
            deepValue[r] = depth;
        }
        if (depth < advanced) {
            advanced = depth;
            mostAdvanced = p;
        }
    }
    secondDeepest = deep[1];
    thirdDeepest = deep[2];
    // Nearest the ball first; equal distances keep the team's order.
    for (int k = 1; k < n; ++k) {
        const Entry e = list[k];
        int j = k;
        while (j > 0 && list[j - 1].value > e.value) {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = e;
    }
    const MatchClock* clock = MatchClock::Instance();
    const float minutes = clock != nullptr ? static_cast<float>(clock->minutes) : 0.0f;
    const int goals = gMatchAdmin.m_HomeGoals + gMatchAdmin.m_AwayGoals;
    const int missing = MissingPlayers();
    // The start value of ratingMinutes makes the first call due. After that more than a minute
    // must pass, or a goal or a missing player be added, and both ratings are renewed together.
    // Without a clock the minutes stay 0 and only the other two count.
    if (minutes - ratingMinutes > 1.0f || goals > ratingGoals || missing > ratingMissing) {
        attackingAttackingness = attackingAssessment.Evaluate();
        defensiveAttackingness = defensiveAssessment.Evaluate();
        ratingMinutes = minutes;
        ratingGoals = goals;
        ratingMissing = missing;
    }
    // Needs the ranking above, as ComputeOffsideLine() also looks at thirdDeepest.
    offsideLine = ComputeOffsideLine(secondDeepest);
}

float TeamShape::ComputeOffsideLine(const AiPlayer* candidate) const
{
    if (team == nullptr) {
        return 0.0f;
    }
    const float s = team->GetEndSign();
    const int state = openplay::ShapeStateId(false);
    // Normal play (a direct child of the game state) is none of these restarts.
    if (state != AiClassId::GSNORMALPLAY &&
        (openplay::StateIs(state, AiClassId::GSGOALKICK) || openplay::StateIs(state, AiClassId::GSCORNER) ||
         openplay::StateIs(state, AiClassId::GSTHROWIN))) {
        // The laws know no offside straight from these restarts, so the line goes right back to
        // the own goal line.
        return s * 0.5f * openplay::PitchLength();
    }
    const AiPlayer* keeper = team->GetKeeper();
    const float keeperDepth = keeper != nullptr ? keeper->position.x * s : 0.0f;
    const AiPlayer* reference = candidate;
    if (candidate != nullptr && candidate->position.x * s > keeperDepth) {
        reference = thirdDeepest != nullptr && thirdDeepest->position.x * s > keeperDepth ? thirdDeepest : keeper;
    }
    float line = reference != nullptr ? reference->position.x : 0.0f;
    const float ball = openplay::BallPosition().x;
    // A ball deeper than the reference player takes the line with it. With s = -1, a line at -30
    // and a ball at -38 give 38 > 30, so the line becomes -38.
    if (ball * s > line * s) {
        line = ball;
    }
    // Nobody is offside in his own half, so the line never passes halfway, x = 0.
    if (line * s < 0.0f) {
        line = 0.0f;
    }
    return line;
}

const AiVector<TeamShape::Entry>& TeamShape::GetEntries()
{
    Refresh();
    return entries;
}

AiPlayer* TeamShape::GetNearestAvailable()
{
    Refresh();
    // Takes the head of the sorted list with no further test; null when the team has no players.
    return entries.empty() ? nullptr : entries[0].player;
}

AiPlayer* TeamShape::GetNearestHuman()
{
    Refresh();
    // The list is sorted, so the first match is the nearest.
    for (const Entry& e : entries) {
        if (e.player != nullptr && e.player->IsHumanControlled() != 0) {
            return e.player;
        }
    }
    return nullptr;
}

float TeamShape::GetMostAdvancedX()
{
    Refresh();
    // With nobody tracked the answer is the halfway line.
    return mostAdvanced != nullptr ? mostAdvanced->position.x : 0.0f;
}

float TeamShape::GetPlayerValue(const AiPlayer* player)
{
    Refresh();
    if (player != nullptr && player == secondDeepest) {
        // With the keeper at depth 45, team-mates at 30 and 20 and the ball at 5, the player at 30
        // gets 20 while the others get 30.
        return ComputeOffsideLine(thirdDeepest);
    }
    return offsideLine;
}

int TeamShape::FindPlayersWithin(const Vec4& point, float radius, AiPlayer** out, int max) const
{
    int count = 0;
    if (team == nullptr) {
        return 0;
    }
    for (AiPlayer* p : team->players) {
        if (p == nullptr || count >= max) {
            continue;
        }
        const float dx = p->position.x - point.x;
        const float dz = p->position.z - point.z;
        // A player exactly on the radius counts. The caller's array must hold max entries; further
        // matches are dropped in team order, not by distance.
        if (dx * dx + dz * dz <= radius * radius) {
            out[count++] = p;
        }
    }
    return count;
}

float TeamShape::GetDistanceToBall(const AiPlayer* player)
{
    Refresh();
    for (const Entry& e : entries) {
        if (e.player == player && player != nullptr) {
            return e.value;
        }
    }
    // An unknown or null player reads as immensely far away, so he loses any nearest-to-ball
    // comparison.
    return 9e20f;
}

float TeamShape::GetAttackingAttackingness()
{
    Refresh();
    return attackingAttackingness;
}

float TeamShape::GetDefensiveAttackingness()
{
    Refresh();
    return defensiveAttackingness;
}
