// The possessor's role (PRPOSSESSOR): the player who has the ball at his
// feet. A human possessor's requests start their actions at once; a
// computer possessor's chosen option (from his ball-user brain) becomes an
// action directly. The role also plays the return pass of a one-two.
#pragma once

#include "matchai/onball/PrBallUser.h"

class BallUserOption;

class PrPossessor : public PrBallUser {
public:
    static constexpr int kClassId = AiClassId::PRPOSSESSOR;
    // possessorFlags bit: he received his team's tracked pass and owes the
    // return when the passer asks.
    static constexpr std::uint64_t kOwesReturn = 1u;
    // A held charge fires by itself this many frames after its full time.
    static constexpr int kAutoFireFrames = 5;
    // The stick counts as steady after this long (s).
    static constexpr float kSteadyStick = 0.1f;
    // A ball this far (m) from a possessor who has no touch
    // or kick under way has run away from him: it goes loose.
    static constexpr float kRunawayDistance = 4.0f;

    explicit PrPossessor(AiCharacter* owner);

    void Enter() override;
    // A pad-controlled possessor: the charged buttons that fire by
    // themselves, then the request carried out. Answers 1.
    int UpdateControlled() override;
    // A computer possessor (and the return pass of a one-two).
    void Update() override;
    void OnPossessionChange(int gained) override;
    // OnPlayStopped: at a dead ball or a cut-scene he lets go of the ball
    // and the role may go; otherwise as any role (unless locked).
    int AllowsRoleChange(int classId) override;
    // Human dribbling: a steady stick plays a dribble touch.
    void ApplyStickMovement() override;
    // Makes the ball loose.
    virtual void ReleaseBall();
    // In open play, when his ball has run away from him (he stands with no
    // action while it rolls on, as a human whose stick is centred after a
    // push does), the ball goes loose and the chase decides who takes it.
    // True when it let the ball go.
    bool LetRunawayBallGo();
    void ClearTrackedReceiver();

    // Starts the action of the current request; true when one started.
    bool StartRequestedAction();
    // The brain's option turned into an action; true when one started.
    bool ActOnDecision();
    bool PlayReturnPass();
    // A touch of the ball in the direction: a control action with the
    // direction, sprint and speed, taking the ball at once. True when the
    // touch is played (or an action of his already has the ball).
    virtual bool DribbleTouch(const Vec4& direction, int sprint, float speed);

    std::uint64_t possessorFlags = 0;
    float stickSteadySince = -1.0f;
    float lastStickMagnitude = 0.0f;
    Vec4 lastStickDirection{0.0f, 0.0f, 0.0f, 0.0f};
    int lastSprint = 0;

private:
    // Plans and starts a pass of the class to the team-mate at the point.
    bool StartPass(int classId, AiPlayer* mate, const Vec4& point, float power);
    bool StartClassOf(int classId);
};

// Installs the factories of the classes built here in the class table (the
// start-up list runs it after the table is registered).
void RegisterBallAiClasses();
