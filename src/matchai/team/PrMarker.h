// The marking roles: a marker of an opponent off the ball or covering the
// ball holder (PRMARKER), a marker pressing the ball holder (PRPWBMARKER)
// and a team-mate helping a human on the ball holder (PRDEFENSIVEASSISTER).
// Each follows the marking target that the player's marking assignment keeps,
// running when far from it and side-stepping facing the mark when near.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiBehaviourBases.h"
#include "matchai/onball/TeamMateAvoid.h"

class XmlNode;

class PrMarker : public AiPlayerRole {
public:
    static constexpr int kClassId = AiClassId::PRMARKER;

    // "PrMarker" / "MarkerMovementRadiusFactors": the squared radius factors
    // and the side-step speed and radius factor.
    struct Tunables {
        float toCrab2 = 0.25f;
        float fromCrab2 = 0.5625f;
        float first2 = 0.390625f;
        float markSpeed = 0.0f;
        float pwbMarkerFactor = 0.0f;
    };
    static Tunables ms_Tunables;
    static void Load(const XmlNode* group);

    explicit PrMarker(AiCharacter* owner);

    void Enter() override;
    void Exit() override;
    int UpdateControlled() override;
    void Update() override;
    int AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time) override;
    int OnGroupAssigned(AiTeamRole* teamRole) override;

    // The movement step towards the marking target.
    void Move();
    // Chooses between running and side-stepping for squared distance x.
    void UpdateMoveState(float x);
    void UpdateBallSide();

    // -1 undecided, 0 running, the stand variant while side-stepping.
    int moveState = -1;
    int standVariant = 8;
    int ballSide = 0;
    float moveStateTime = 0.0f;
    float lastRequestTime = -9e20f;
    // Squared arrival radius.
    float arrival2 = 1.0f;
    TeamMateAvoid avoid;

protected:
    // The tackle the role tries each frame; true when one started.
    virtual bool Tackle();
};

class PrPwbMarker : public PrMarker {
public:
    static constexpr int kClassId = AiClassId::PRPWBMARKER;
    explicit PrPwbMarker(AiCharacter* owner);
    void Enter() override;

protected:
    bool Tackle() override;
};

class PrDefensiveAssister : public PrPwbMarker {
public:
    static constexpr int kClassId = AiClassId::PRDEFENSIVEASSISTER;
    explicit PrDefensiveAssister(AiCharacter* owner);
};
