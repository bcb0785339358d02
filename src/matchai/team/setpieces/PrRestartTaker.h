// The role of the player who takes a restart: he is ready once his role
// is old enough and no screen wipe plays, publishes his aim each frame and,
// for the computer, chooses and starts the kick. The icons a human taker
// aims by and the charge of his aim are kept for the match queries.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"

class AiPlayer;

// The taker's target icons: the kind of choice (1 choosing between zone and
// team-mate icons), its state (0 aiming, 1 showing the icons, 4 done), the
// direction aimed along, and what each of the four icons shows: a zone (its
// index among the set's zones) or a team-mate.
struct SetPieceIconSet {
    static constexpr int kIcons = 4;

    // The zone on the icon, -1 when the icon shows none (or is past the
    // four).
    int FindZoneIcon(int index) const { return index >= 0 && index < kIcons ? zoneIcons[index] : -1; }
    // The team-mate on the icon, null when it shows none.
    AiPlayer* FindPlayerIcon(int index) const { return index >= 0 && index < kIcons ? playerIcons[index] : nullptr; }

    int kind = 0;
    int state = 0;
    Vec4 aimDirection{1.0f, 0.0f, 0.0f, 0.0f};
    int zoneIcons[kIcons] = {-1, -1, -1, -1};
    AiPlayer* playerIcons[kIcons] = {};
};

// The charge of the taker's aim while he holds the kick button.
struct SetPieceAimRecord {
    int active = 0;
    float value = 0.0f;
    float maximum = 1.0f;
};

class PaPass;
class TrSetPiece;

class PrSetPieceTaker : public AiPlayerRole {
public:
    static constexpr int kClassId = AiClassId::PRSETPIECETAKER;
    // Farther than this (metres, over the ground) from the attacked goal's
    // centre the computer looks for a long ball first.
    static constexpr float kLongBallDistance = 38.0f;

    explicit PrSetPieceTaker(AiCharacter* owner);

    // A team with pads takes its restarts with a human taker; a fresh
    // ball-user brain.
    void Enter() override;
    void Exit() override;
    // A human taker other than the kick-off's gets the computer's kick.
    int UpdateControlled() override;
    // The computer: the aim, the brain, readiness, then the kick, tried
    // each frame until one starts.
    void Update() override;
    // A stand facing a metre beyond the ball.
    int OnMotionPlanEnded(int flag) override;
    void OnPossessionChange(int gained) override { (void)gained; }
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    // Where he takes the kick from: half a metre behind the ball, looking
    // into the pitch.
    Vec4 GetOwnerTargetPosition() override;
    // Sends him to his place facing the ball (on entry).
    virtual void PlaceForKick();

    // The game state's published aim: the team role's default aim while
    // the taker has no icons.
    void PublishAim();
    // Phase 2 lets the input go; otherwise the aim is published and, once
    // the role is old enough and no screen wipe plays, the taker is ready:
    // both sides to phase 0 and OnReady.
    void UpdateReadiness(float delay);
    // Both sides to phase 1 (a goal kick's raises the goal-kick flag).
    void CommitKick();
    // The concrete taker's first step once ready.
    virtual void OnReady() {}
    // The computer's kick: a long ball to the best placed team-mate far from
    // goal, else the brain's pass (along the taker's facing when it knows no
    // team-mate). Answers 1 when a kick started (phase 1 then).
    int DecideComputerKick();
    // A kick that cannot be aimed for this long after the taker was ready
    // gives way to a pass to the feet of the nearest fit team-mate (towards
    // the middle of the pitch without one), so that the restart is always
    // taken.
    static constexpr float kFallbackDelay = 3.0f;
    int KickToNearestMate();
    // The restart's own kinds of pass (the throw-in throws, the goal kick
    // kicks long).
    virtual PaPass* MakeGroundPass();
    virtual PaPass* MakeAirPass();

    // The long-ball rating of a team-mate at distance d (metres) whose
    // direction from the ball makes cosine c with the goal's.
    static float RateLongBall(float d, float c);

    TrSetPiece* SetPieceRole() const;

    SetPieceIconSet iconSet;
    SetPieceAimRecord aim;
    int hasIconSet = 0;
    Vec4 savedAim{9e20f, 0.0f, 0.0f, 1.0f};
    int ready = 0;
    int modeKeyDown = 0;
    int selectedIcon = -1;
    // When the taker became ready (his kick may need a few tries).
    float readyTime = -9e20f;
};
