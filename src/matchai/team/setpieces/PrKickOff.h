// The player roles of a kick-off: the taker, who plays the kick-off pass
// once he is ready (a computer taker a second after his role began, a human
// one on "KICKOFF" or after 12 s); the receiver, who stands beside the ball
// on the other side; and everybody else, who stands in his place.
#pragma once

#include "matchai/team/setpieces/PrRestartRoles.h"
#include "matchai/team/setpieces/PrRestartTaker.h"

class TrKickOff;

class PrKickOffTaker : public PrSetPieceTaker {
public:
    static constexpr int kClassId = AiClassId::PRKICKOFFTAKER;
    // A computer taker is ready this long after his role began.
    static constexpr float kComputerDelay = 1.0f;
    // A human taker who does not press "KICKOFF" kicks off after this long
    // (kUnpaddedDelay once no pad controls him).
    static constexpr float kHumanDelay = 12.0f;
    static constexpr float kUnpaddedDelay = 5.0f;
    // The word handed to the kick motion as the release style.
    static constexpr int kReleaseStyle = 9;

    explicit PrKickOffTaker(AiCharacter* owner);

    void Enter() override;
    int UpdateControlled() override;
    void Update() override;
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    Vec4 GetOwnerTargetPosition() override;
    // On his mark beside the ball, facing it.
    void PlaceForKick() override;
    void RegisterInputEvents(InputBinding* binding) override;

    // Plays the kick-off pass while the kick-off waits (phase 0): both
    // teams go to phase 1 once the pass is started.
    void TakeKickOff();
    // "KICKOFF": the kick-off when the taker is ready; answers whether he
    // was.
    int OnKickOffKey(const InputTrigger& trigger);
    // The pass-icon keys do nothing at a kick-off.
    int OnIgnoredKey(const InputTrigger& trigger);

    int releaseStyle = kReleaseStyle;

private:
    // Ready now (when not yet and no screen wipe plays): both teams to
    // phase 0.
    void MakeReady();
    TrKickOff* KickOffRole() const;
};

class PrKickOffReceiver : public AiPlayerRole {
public:
    static constexpr int kClassId = AiClassId::PRKICKOFFRECEIVER;
    explicit PrKickOffReceiver(AiCharacter* owner);
    void Enter() override;
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    Vec4 GetOwnerTargetPosition() override;
};

class PrKickOff : public PrSetPiece {
public:
    static constexpr int kClassId = AiClassId::PRKICKOFF;
    explicit PrKickOff(AiCharacter* owner);
    void Enter() override;
    // A human moves him within the kick-off's limits; he never holds.
    int UpdateControlled() override { return 1; }
    // He stands: no re-positioning.
    void Update() override {}
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    // His kick-off place, in his half and outside the centre circle.
    Vec4 GetOwnerTargetPosition() override;
};
