// The penalty shoot-out. Each kick is a game state of its own: it asks the
// match administration which side kicks in which round, puts the ball on
// the penalty spot of the +x goal (every kick is taken there), gives both
// teams a shoot-out team role whose taker and keeper are the penalty's, and
// judges the kick from the incidents it makes: a goal, the ball out of
// play, or neither 1.5 s after the kick (saved or stopped). Then the next
// kick follows through a dead ball, or, once the administration names a
// winner, the state files a time-up every frame until the match ends.
// Everybody else waits in the centre circle.
#pragma once

#include "matchai/team/setpieces/GsSetPiece.h"
#include "matchai/team/setpieces/PrRestartRoles.h"
#include "matchai/team/setpieces/TrSetPiece.h"

#include <vector>

class AiCharacter;
class AiIncident;
class AiPlayer;

class GsPenaltyShootout : public GsSetPiece {
public:
    static constexpr int kClassId = AiClassId::GSPENALTYSHOOTOUT;
    // A kick that neither scores nor leaves the pitch is over this long
    // after it was taken.
    static constexpr float kJudgeDelay = 1.5f;
    // A spot off the mark by more than this is put on it.
    static constexpr float kSpotTolerance = 0.15f;
    // How a kick ended.
    enum Outcome { kUnjudged = 0, kScored = 1, kOut = 2, kStopped = 3 };

    explicit GsPenaltyShootout(AiGame* owner);

    // The next kick of the administration's order, the ball on the +x spot,
    // the possession modes, the restart record, the kick-off listeners and
    // the nets.
    void Enter() override;
    // Judges the kick, then hands on to the next kick or ends the match.
    void Update() override;
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
    // The ball was played: both restart roles enter phase 2; play stays
    // with this state.
    void UpdateWorld(void* word) override;
    // A shoot-out kick loads no routine.
    void UpdateRoutineLoad() override {}
    int IsRoutineLoaded() override { return 1; }
    Vec4 GetRestartSpot() const override { return position; }

    // The spot of the +x goal's penalty mark (11 m out without a pitch).
    static Vec4 PenaltySpot();
    // The penalty mark's rule: x onto the mark when off by more than
    // kSpotTolerance, z to 0 likewise, on the ground at the ball's radius.
    static Vec4 AdjustShootoutSpot(const Vec4& spot, float markX);

    // The kick's judgement from what happened since the state began: a
    // goal, else the ball out, else (seconds since the kick over
    // kJudgeDelay) stopped; kUnjudged while none applies.
    static int Judge(bool goal, bool out, float sinceKick);

    int m_Round = -1;
    float m_KickTime = -1.0f;
    int m_KickOver = 0;
    int m_Decided = 0;
    // What the kick came to (Outcome).
    int outcome = kUnjudged;

protected:
    Vec4 AdjustSpot(const Vec4& spot) const override;

private:
    // The reactions to the judged kick join the incidental queue.
    void QueueReactions(const AiPlayer* taker, const AiIncident* out);
    // The kick's outcome goes on the shoot-out list.
    void Announce(const AiPlayer* taker) const;
    // Now, as the incident list stamps its records.
    float enterTime = 0.0f;
};

// The team role of both sides at a shoot-out kick: the kicking side's taker
// by round and flair, the defending keeper in goal, everybody else waiting.
class TrPenaltyShootout : public TrSetPiece {
public:
    static constexpr int kClassId = AiClassId::TRPENALTYSHOOTOUT;
    static constexpr int kMaxTakers = 12;

    explicit TrPenaltyShootout(AiTeam* owner);

    // The team-role entry without routine records; the kicking side chooses
    // its taker; every player is marked as at the penalty.
    void Enter() override;
    // Outside phase 2 the taker and the defending keeper the penalty's
    // roles; everybody else, and everybody in phase 2, the waiting role.
    int ChoosePlayerRole(AiPlayer* player) override;
    int SelectPlayerRole(AiPlayer* player) override { (void)player; return AiClassId::PRPENALTYSHOOTOUT; }
    // The taker while no pad controls him; for the defending side its
    // keeper; else the base's choice.
    AiPlayer* ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction) override;
    int GetSlotPosition(const AiPlayer* player, Vec4& out) override
    {
        (void)player;
        (void)out;
        return 0;
    }
    void ChooseTaker() override;
    // A place on the pitch in the half away from the ball is kept (1);
    // any other is 0 and, with adjust, becomes a random point within 8 m of
    // the centre spot in that half, on the team's side of the long axis.
    int ClampPosition(Vec4& position, int adjust) override;
    // The rule for a ball at ballX and a team whose direction flag is
    // dirSet, u1 and u2 the two draws in [0, 1).
    static int KeepAwayFromBall(Vec4& position, int adjust, float ballX, bool dirSet, float u1, float u2);

    // The taker of the round: the team's players who can take, in order of
    // "PenaltyFlair" (the first of equals in team order), cycled so that no
    // more takers are used than the opponents have players.
    AiPlayer* PickTaker(int round) const;
    // The order's index for the round: counting up from 0, wrapping to 0 at
    // the end of the order or at the opponents' player count.
    static int TakerIndex(int round, int takers, int opponents);
    // The team's takers in order of flair (at most kMaxTakers).
    std::vector<AiPlayer*> TakerOrder() const;

    // Written by the penalty taker when he commits, read by the keeper.
    int m_ShotZone = -1;
    int m_ShotMissed = 0;
};

// Everybody not in the kick waits in the centre circle, the teams on
// either side of the long axis, the keepers at the corner of the area.
class PrPenaltyShootout : public PrSetPiece {
public:
    static constexpr int kClassId = AiClassId::PRPENALTYSHOOTOUT;
    static constexpr float kTolerance = 0.66f;
    // He moves again when he stands further than this from his place.
    static constexpr float kStrayDistance = 1.0f;
    static constexpr int kStandVariant = 17;

    explicit PrPenaltyShootout(AiCharacter* owner);

    // Early in the kick a human is let go; the player walks to his place
    // and stands there facing the ball.
    void Enter() override;
    int UpdateControlled() override
    {
        Think();
        return 1;
    }
    void Update() override { Think(); }
    int AcceptsTeamRoleChange(const AiClassInfo*, float) override { return 1; }
    Vec4 GetOwnerTargetPosition() override;

    // A fresh place; he goes there when he has strayed from it.
    void Think();

    // The waiting place of player index n (0 the keeper) of a team whose
    // direction flag is dirSet, with u1 and u2 the two draws in [0, 1).
    static Vec4 WaitingPlace(int index, bool dirSet, float halfLength, float areaHalfWidth, float u1, float u2);
};

// Installs the shoot-out's factories.
void RegisterPenaltyShootoutClasses();
