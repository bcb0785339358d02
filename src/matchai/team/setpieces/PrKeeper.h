// The goalkeeper's role while he neither has nor is about to receive the
// ball (PRKEEPER): each frame he reacts, tackles, decides whether to rush at
// the ball carrier and moves to the place his KeeperState gives him.
#pragma once

#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"

class KeeperState;

class PrKeeper : public AiPlayerRole {
public:
    static constexpr int kClassId = AiClassId::PRKEEPER;
    explicit PrKeeper(AiCharacter* owner);

    // The tackle brain, then the action prepared before the role began.
    void Enter() override;
    // Outside normal play the tackle brain goes.
    void Exit() override;
    // A pad never drives the keeper: it goes to the player the team's pad
    // selection names. (also: UpdateHuman)
    int UpdateControlled() override;
    // (also: Think)
    void Update() override;
    // The keeper's stance. (also: RequestIdleMotion)
    int OnMotionPlanEnded(int flag) override;
    // On the pitch and outside his own penalty area. (also: IsOutsideArea)
    int AllowsBallContact(void* contact) override;
    Vec4 GetOwnerTargetPosition() override;
    // Any open-play team role keeps him in this role. (also: AcceptsTeamRole)
    int OnGroupAssigned(AiTeamRole* teamRole) override;

    KeeperState* State() const;
};
