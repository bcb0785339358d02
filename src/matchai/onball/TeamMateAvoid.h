// Keeps a player running to a destination from running into or crowding
// the team-mate on the ball (or the team's chaser): each frame the owning
// role hands in its destination, which the component may rewrite to carry
// on, back off, hold position, stand or evade around the team-mate.
//
// In the evade attempt, this game's choices: a candidate point that lies in
// front of the team-mate (along his heading) is pushed out to
// EvadeInFrontExtraDistFactor times the evade radius, so the player does
// not cut across the ball's path; the first side rule takes the side on
// which the destination lies, the second the side behind the team-mate's
// heading.
#pragma once

#include "foundation/MathUtil.h"

class AiPlayer;
class XmlNode;

class TeamMateAvoid {
public:
    enum State { kNone, kEvadeFirst, kEvadeSecond, kBackOff, kHold, kStand };

    struct Tunables {
        float exclusion = 0.0f, exclusion2 = 0.0f;
        float backOff = 0.0f, backOff2 = 0.0f;
        float stopStanding = 0.0f, stopStanding2 = 0.0f;
        float attemptEvade = 0.0f, attemptEvade2 = 0.0f, backOffDistance = 0.0f;
        float consider2 = 0.0f;
        float carryOnInFront = 1.0f, carryOnBehind = 1.0f;  // cosines
        float inFrontExtra = 0.0f;
        float evadePeriod = 0.0f;
        float significantHold2 = 0.0f, significantOther2 = 0.0f;
    };
    static void Load(const XmlNode* group);
    static Tunables ms_Tunables;

    explicit TeamMateAvoid(AiPlayer* owner) : player(owner) {}

    // The frame's step with the role's destination, rewritten in place.
    void Update(Vec4& destination);
    // The team-mate to avoid: holder, else possessor, else the team's
    // chaser; never the player himself nor a keeper in his own box.
    AiPlayer* FindTeamMate() const;
    bool CarryOnTest(const Vec4& destination) const;

    AiPlayer* player;
    // The owning role's values: avoidance runs from this match time on, and
    // with lineLimit the destination stays 1 m on this side of the
    // opponents' line.
    float allowedTime = -9e20f;
    bool lineLimit = false;

    AiPlayer* previous = nullptr;
    AiPlayer* current = nullptr;
    Vec4 mateAhead{0.0f, 0.0f, 0.0f, 1.0f};
    int state = kNone;
    float destination2 = 0.0f;
    float lastEvadeTime = -9e20f;
    Vec4 saved{0.0f, 0.0f, 0.0f, 1.0f};

private:
    void Step(Vec4& destination);
    bool WantsToMove() const;
    bool TryEvade(Vec4& destination);
    void Hold(Vec4& destination);
    void Stand();
    void BackOff(Vec4& destination);
    void Clear();
    void Limit(Vec4& destination) const;
};
