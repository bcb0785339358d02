// What a character does when it yields to another at a contact (a player's
// PACOLLISIONRESPONSE, an official's EACOLLISIONRESPONSE), and the short
// reaction of a character the ball strikes while he is not playing it
// (PABALLCOLLISION, EABALLCOLLISION).
//
// A collision response in mode 0 sidesteps (the responder keeps moving and
// steps round the other), in mode 1 it bumps (a bumped run or a stand). It
// lasts while contacts keep refreshing it and ends on the 4th update
// without one. A ball collision holds its character off for 0.2 s and ends
// when his motion next runs out.
#pragma once

#include "match/AiBehaviourBases.h"

namespace MotionUnit {
class CServerSidePlan;
}

// The stateless motion builders the responses share (made on first use,
// deleted at shutdown).
class CollisionResponseRegistry {
public:
    static CollisionResponseRegistry* Instance();
    static void Destroy();

    // Re-targets the responder's run round the other character; false when
    // no sidestep is due (a standing responder, or a player in the ball
    // chase or whose behaviour is committed).
    bool BuildSidestep(AiCharacter* responder, AiCharacter* other) const;
    // The bump plan against the other character, submitted as the
    // responder's motion; null when none can be made.
    MotionUnit::CServerSidePlan* BuildBump(AiCharacter* responder, AiCharacter* other) const;

    // The ground speed below which a responder counts as standing.
    static constexpr float kStandingSpeed = 1e-5f;

private:
    static CollisionResponseRegistry* ms_pInstance;
};

// The idle count the two responses share: refreshed this frame, or one more
// update without a refresh; ends at 4.
struct CollisionResponseTimer {
    static constexpr int kEndAfter = 4;
    bool refreshed = false;
    int idleFrames = 0;
    // The update: true when the response ends now.
    bool Step();
};

class PaCollisionResponse : public AiPlayerAction {
public:
    static constexpr int kClassId = AiClassId::PACOLLISIONRESPONSE;

    PaCollisionResponse(AiCharacter* owner, int responseMode);
    ~PaCollisionResponse() override;

    // The first contact: true when the response applies (a sidestep or a
    // bump plan was made). The action's own Start makes it current.
    using AiPlayerAction::Start;
    bool Start(AiCharacter* other);
    // A running response meets another collision.
    void Restart(AiCharacter* other);

    void Enter() override;
    void Exit() override;
    void Update() override;
    int OnMotionPlanEnded(int flag) override;
    void RegisterInputEvents(InputBinding* binding) override;
    // "SWITCHPLAYER": the pad goes to another player.
    int OnSwitchPlayer(const InputTrigger& trigger);

    // 0 sidestep, 1 bump.
    int mode;
    MotionUnit::CServerSidePlan* responsePlan = nullptr;
    CollisionResponseTimer timer;
    AiCharacter* against = nullptr;

private:
    void ReleasePlan();
};

class EaCollisionResponse : public AiExtraAction {
public:
    static constexpr int kClassId = AiClassId::EACOLLISIONRESPONSE;

    EaCollisionResponse(AiExtra* owner, int responseMode);
    ~EaCollisionResponse() override;

    using AiExtraAction::Start;
    bool Start(AiCharacter* other);
    void Restart(AiCharacter* other);

    void Exit() override;
    void Update() override;

    int mode;
    MotionUnit::CServerSidePlan* responsePlan = nullptr;
    CollisionResponseTimer timer;
    AiCharacter* against = nullptr;

private:
    void ReleasePlan();
};

class PaBallCollision : public AiPlayerAction {
public:
    static constexpr int kClassId = AiClassId::PABALLCOLLISION;

    explicit PaBallCollision(AiCharacter* owner);
    // The ball's touch handling names the contact: the collision kind, the
    // time stamps, and a hold-off of 0.2 s.
    void SetKind(int kind);
    // The contact code the ball's touch handling reads back.
    void SetContactCode(int code) { contactCode = code; }

    void Enter() override;
    void Exit() override;
    int OnMotionPlanEnded(int flag) override;
    void RegisterInputEvents(InputBinding* binding) override;
    int OnSwitchPlayer(const InputTrigger& trigger);

    int kind = 6;
    float startValue = 0.0f;
    float stampA = -1.0f;
    float stampB = -1.0f;
    int contactCode = 0;
};

class EaBallCollision : public AiExtraAction {
public:
    static constexpr int kClassId = AiClassId::EABALLCOLLISION;

    explicit EaBallCollision(AiExtra* owner);
    void SetKind(int kind);
    void SetContactCode(int code) { contactCode = code; }

    int kind = 6;
    float startValue = 0.0f;
    int contactCode = 0;
};
