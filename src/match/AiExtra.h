// The officials (referee and linesmen) as characters of their own kind: an
// official runs one official role and at most one official action, like a
// player, with its own behaviour bases (AiExtraRole, AiExtraAction). The
// concrete referee and linesman classes belong to the match flow's code.
#pragma once

#include "match/AiCharacter.h"

class AiExtraAction;
class AiExtraBehaviour;
class AiExtraRole;
class AiGroup;

class AiExtra : public AiCharacter {
public:
    explicit AiExtra(AiGroup* owner);
    ~AiExtra() override = default;

    // Slot 1.
    void UpdateMovement() override;
    // Slot 2.
    void UpdateBehaviour() override;
    // Slot 3.
    void PostUpdate() override;
    // Slot 4: an official ball-collision action tells the ball of the touch.
    void OnBallContact(int code, float value) override;
    // Slot 6: the active behaviour's motion query.
    int MotionQuery(const float* values, const int* words) override;
    // Slot 7.
    void ApplyMotionConstraints() override;
    // Slot 16: the active behaviour's idle answer.
    int RequestIdle() override;
    // Slot 17: the index and the parameter the group gives the official.
    virtual void SetOfficialParams(int officialIndex, int parameter);

    void SetRole(AiExtraRole* next);
    void StartAction(AiExtraAction* next);
    void EndAction();
    void SetPendingRole(AiExtraRole* next);
    AiExtraBehaviour* GetActiveBehaviour() const;
    void Shutdown();

    AiGroup* group;
    AiExtraRole* role = nullptr;
    AiExtraAction* action = nullptr;
    AiExtraRole* pendingRole = nullptr;
    int lastRoleId = 0;
    int lastActionId = 0;
    int lastBehaviourId = 0;
    int officialParam = 0;
    // The official's default role class (the group creates it by id).
    int defaultRoleId = 0;
};
