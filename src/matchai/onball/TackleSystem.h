// The match-wide tackle state: the one tackle that counts at a time (the
// current tackler), whether it struck its opponent and whether that player
// rides it, the possession times the tackle brains read, and the start of
// the tackled player's reaction.
#pragma once

#include "foundation/MathUtil.h"

class AiPlayer;
class PaTackle;

class TackleSystem {
public:
    static TackleSystem* Create();
    static void Destroy();
    static TackleSystem* Instance() { return ms_pInstance; }

    // The per-frame step: the phase advances (0 -> 1 -> 2), a current
    // tackler who no longer tackles is dropped, the ride question is asked.
    void Update();
    // A game state began: the phase starts again at 0.
    void OnGameStateEntered() { phase = 0; }

    // The tackle's Enter: 1 when the player's tackle became the current one.
    // A later tackle gives up its ball contact unless its planned contact
    // comes first or it already struck.
    int RegisterTackler(AiPlayer* player);
    // The tackle's Exit, or someone else touched the ball.
    void ClearTackler(AiPlayer* player);
    // The tackle struck its opponent (the current tackle's contact).
    void NoteContact() { contactMade = true; }
    // Starts the reaction of the class for the struck victim; false when the
    // reaction refuses (the victim keeps what he does).
    bool StartTackledReaction(int classId, PaTackle* tackle, AiPlayer* tackler, AiPlayer* victim);
    // The ball leaves the struck victim (now, or when the tackle commits).
    void AfterContact(PaTackle* tackle, AiPlayer* victim);
    // Settles whether the current tackle's victim rides it; true when
    // settled.
    bool CheckRide();
    // The geometry of the ride: positions on the ground, the seconds left
    // to the planned contact, the victim's facing and speed.
    enum RideResult { kRideUnsettled = 0, kRide = 1, kNoRide = 2 };
    static int RideTest(const Vec4& tackler, const Vec4& contact, float timeLeft, const Vec4& victim,
                        const Vec4& victimFacing, float victimSpeed);
    // A player gained the ball (null: nobody has it): the count, the
    // possession times, the running tackles and the tackle brains hear.
    void OnPossessionChange(AiPlayer* player);
    // The possession and control start times follow the current carrier.
    void UpdatePossessionTimes();

    // A ball control turned the ball (the fooled-tackle point): where and
    // in which direction; one record for the match.
    void NoteDirectionChange(const Vec4& where, const Vec4& direction);

    // The player holding, else possessing, the ball; null when none.
    static AiPlayer* BallCarrier();

    AiPlayer* currentTackler = nullptr;
    bool contactMade = false;
    bool rideDecided = false;
    bool ballLoosePending = false;
    // 0 right after a game-state change, 1 the frame after, 2 from then on.
    int phase = 2;
    AiPlayer* lastCarrier = nullptr;
    bool controlled = false;
    float possessionStartTime = 0.0f;
    float controlStartTime = 0.0f;
    int possessionChanges = 0;
    Vec4 changePoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 changeDirection{1.0f, 0.0f, 0.0f, 0.0f};
    bool hasDirectionChange = false;

private:
    PaTackle* CurrentTackle() const;
    void MakeCurrent(AiPlayer* player);
    static TackleSystem* ms_pInstance;
};
