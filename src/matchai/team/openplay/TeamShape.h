// A team's shape record: its players ordered by distance to the ball, the
// second and third deepest and the most advanced player, the offside line
// an attacker of the other team must stay behind, and the two
// attackingness ratings. Refreshed on demand, at most once a frame.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiVector.h"
#include "matchai/team/AiHeapObject.h"
#include "matchai/team/openplay/AttackingnessAssessment.h"

class AiPlayer;
class AiTeam;

class TeamShape : public AiHeapObject {
public:
    struct Entry {
        float value;
        AiPlayer* player;
    };

    explicit TeamShape(AiTeam* owner);
    virtual ~TeamShape() = default;

    // Distances, depths, order, ratings when due, the offside line; valid.
    virtual void Update();
    void Refresh()
    {
        if (!valid) {
            Update();
        }
    }
    void Invalidate() { valid = false; }
    // One entry per player again, nothing tracked (tactics reset).
    void Reset();

    // The players nearest the ball first.
    const AiVector<Entry>& GetEntries();
    AiPlayer* GetNearestAvailable();
    AiPlayer* GetNearestHuman();
    float GetMostAdvancedX();
    // The offside line; for the second-deepest player the line as if he
    // were not there.
    float GetPlayerValue(const AiPlayer* player = nullptr);
    float GetDistanceToBall(const AiPlayer* player);
    float GetAttackingAttackingness();
    float GetDefensiveAttackingness();

    // The team's players (in team order) within the radius of the point on
    // the ground; the count, at most max.
    int FindPlayersWithin(const Vec4& point, float radius, AiPlayer** out, int max) const;

    // The line with the given candidate for the reference player.
    float ComputeOffsideLine(const AiPlayer* candidate) const;

    AiTeam* team;
    bool valid = false;
    AiVector<Entry> entries;
    AiPlayer* secondDeepest = nullptr;
    AiPlayer* thirdDeepest = nullptr;
    AiPlayer* mostAdvanced = nullptr;
    float offsideLine = 0.0f;
    float attackingAttackingness = 0.5f;
    float defensiveAttackingness = 0.5f;
    AttackingAttackingnessAssessment attackingAssessment;
    DefensiveAttackingnessAssessment defensiveAssessment;
    float ratingMinutes = -9e20f;
    int ratingGoals = 0;
    int ratingMissing = 0;
};
