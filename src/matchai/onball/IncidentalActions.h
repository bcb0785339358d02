// The players' incidental reactions (PAINCIDENTAL and its members): after
// some incidents a player plays one short gesture towards a target
// character: he protests a dive or a foul decision, the keeper protests a
// corner, a shooter rues a near miss, the shoot-out winner celebrates. The
// incident code asks for them; they wait in the pending list until their
// player is free (not in a committed action), then start, and end when
// their motion ends. Also the stumble (PASTUMBLE) after too many spin
// feints.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiBehaviourBases.h"

class AiCharacter;
class AiIncident;
class AiPlayer;

namespace MotionUnit {
class CServerSidePlan;
}

class PaIncidental : public AiPlayerAction {
public:
    using Plan = MotionUnit::CServerSidePlan;

    // A reaction of the class for the player, facing the target and played
    // at the position (clamped into the field); null without a target, as a
    // reaction without one has nothing to play towards.
    static PaIncidental* Make(int classId, AiPlayer* player, AiCharacter* target, const Vec4& position);
    ~PaIncidental() override;

    void Enter() override;
    void Exit() override;
    // Without a motion to play the reaction ends at once.
    void Update() override;
    // The motion ended: so does the reaction.
    int OnMotionPlanEnded(int flag) override;
    void PlayMotion();
    // Motion kind 23 with the reaction's code; null when it does not
    // validate.
    Plan* BuildMotion();
    // Starts the reaction when the player is free; 1 when started.
    int TryStart();

    // The reactions to an incident (drawn once); 1 when one was queued.
    static int SpawnForIncident(const AiIncident* incident, int gameStateId);
    // The same with the draw given, for the tools and tests.
    static int SpawnForDraw(const AiIncident* incident, int gameStateId, float draw);
    // Starts every pending reaction whose player is free (once a frame).
    static void StartPending();
    // Installs the family's factory in the class table.
    static void Register();
    // The shoot-out winner's celebration, queued like any reaction.
    static int QueueShootoutCelebration(AiPlayer* player, AiCharacter* target);

    // The point d metres beyond a, away from b, on the ground ((1, 0, 0) as
    // the direction when they nearly coincide), clamped into the field.
    static Vec4 PointBeyond(const Vec4& a, const Vec4& b, float d);
    // Who a protest is made to: the referee when officials are present,
    // else the first team's keeper.
    static AiCharacter* ProtestTarget();
    // Whether the keeper stands within 10 m of the centre of his own goal
    // line.
    static bool KeeperAtHome(const AiPlayer* keeper);

    Plan* plan = nullptr;
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    int motionCode = -1;
    AiCharacter* target = nullptr;
    AiCharacter* secondTarget = nullptr;

protected:
    explicit PaIncidental(AiPlayer* player);
    void SetPlan(Plan* next);
};

// The pending reactions: the match engine's once-a-frame entry.
class IncidentalActionList {
public:
    // Starts the pending reactions whose players are free.
    static void Update();
    // Deletes the pending reactions and releases the list's storage.
    static void Release();
    static int GetCount();
    // Appends the reaction; false (the reaction deleted) when the list
    // cannot grow.
    static bool Append(PaIncidental* reaction);
    static PaIncidental* Get(int index);
    static void RemoveAt(int index);
};

// The stumble after too many spin feints: a committed motion of kind 15;
// the role is refreshed when it ends.
class PaStumble : public AiPlayerAction {
public:
    using Plan = MotionUnit::CServerSidePlan;

    static PaStumble* Create(AiPlayer* player);
    ~PaStumble() override;
    void Enter() override;
    void Exit() override;
    // Without a motion the stumble ends at once.
    void Update() override;
    int OnMotionPlanEnded(int flag) override;

    Plan* plan = nullptr;

protected:
    explicit PaStumble(AiPlayer* player);
};

void RegisterIncidentalClasses();
