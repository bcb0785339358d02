// The match world: the one object that owns both teams, the officials'
// group, the current game state and the ball, and keeps the match-wide facts
// the rest of the engine asks for (who kicks off, who had the ball last, how
// the match ended). It switches game states, orders the teams' updates, sets
// their possession modes and answers whether a period may end now.
//
// The world owns the ball (`ball`, built and deleted with the game on the
// match engine's heap) and reads it through the Ball* operations below,
// which answer as for a ball lying untouched at the centre spot when the
// heap had no room for it.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiObject.h"
#include "match/AiVector.h"

#include <cstdint>

class AiBall;
class BallCharacterBody;
class AiCharacter;
class AiGameState;
class AiGroup;
class AiPlayer;
class AiPlayerAction;
class AiTeam;
class PadInputState;
class AiTeamRole;
class PlayerDistanceTable;

class AiGame : public AiObject {
public:
    static constexpr float kBallRadius = 0.108f;

    // Clears the engine's suspended flag.
    AiGame();
    // Deletes the current state and the distance table if still held.
    ~AiGame();
    AiGame(const AiGame&) = delete;
    AiGame& operator=(const AiGame&) = delete;

    // The old state exits and is deleted, the game-state-change list hears
    // (previous id, new id), the new state enters, both teams take the team
    // role it gives them, the officials hear of it and the incident list
    // takes note. `next` is owned from now on.
    static void SetGameState(AiGame* game, AiGameState* next);
    // The state that the match-start settings name (a set piece behind a
    // dead-ball state) becomes current. Answers 0.
    static int EnterInitialState(AiGame* game);
    int GetGameStateId() const;
    const AiClassInfo* GetGameStateClass() const;
    int IsPauseBlocked() const;
    void GetTeamUpdateOrder(int* first, int* second) const;
    AiTeamRole* CreateTeamRole(AiTeam* team);
    void UpdatePossessionModes(AiCharacter* who);
    void OnPossessionGained(int gained, int told, AiPlayer* player, AiPlayer* newPossessor);
    void AdvancePeriod();
    // The administration's answer to the period advance (8: the match is
    // over) and the period code before it: the result kind is set when the
    // match is over.
    void OnPeriodAdvanced(int advanceResult, int rememberedPeriod);
    int GetEndOfMatchRule() const;
    // The outcome of a result kind (0 team 0 won, 1 team 1 won, 2 no winner,
    // -1 undecided or unknown).
    static int OutcomeOfResultKind(int kind);
    // The result kind of a match that is over: rememberedPeriod the period
    // code before the advance (9 the shoot-out), twoLegRule whether the
    // administration's two-leg rule applies.
    static int ComputeResultKind(int rememberedPeriod, int twoLegRule, int winnerIsHome, int shootoutWinner,
                                 int homeGoals, int awayGoals);
    int CanEndPeriod() const;
    int IsBallPossessor(const AiCharacter* character) const;

    // ---- the ball, as the world reads it
    Vec4 GetBallPosition() const;
    Vec4 GetBallVelocity() const;
    AiPlayer* GetBallPossessor() const;
    AiPlayer* GetBallFlightOwner() const;
    AiPlayer* GetBallLastToucher() const;
    // The character last in control of the ball (the ball's cursor and the
    // queries follow him); null before anyone touched it.
    AiPlayer* GetBallFocusCharacter() const { return GetBallLastToucher(); }
    // -1 none, 0 launched by an action, ... 6 hit the woodwork.
    int GetBallTouchKind() const;
    float GetBallTouchTime() const;
    float GetBallContactTime() const;
    // The body's state: 1 at rest.
    int GetBallBodyState() const;
    // 1 loose, 2 held, 3 parked.
    int GetBallState() const;
    int GetBallPossessionCredit() const;
    // The newest action of the ball's touch history, null when none.
    AiPlayerAction* GetBallNewestTouch() const;
    // The newest touch other than `except` (a player action), null when none.
    AiPlayerAction* GetBallNewestTouchExcept(const AiPlayerAction* except) const;
    float GetBallTimeSinceTouched() const;
    // The ball lies dead at the position.
    // Every placement frees a held ball first (FreeHeldBall).
    void PlaceBallAt(const Vec4& where);
    void ResetBall();
    // A ball in a player's hands leaves them: the hold ends, the model comes
    // off the hand bone and the holder's action and role are told.
    void FreeHeldBall();
    void ReleaseBallHeld(int force);
    void SetBallHolder(AiCharacter* holder);
    void ClearBallHolderIf(AiCharacter* character);
    // A player's touch: the contact record (or null) and the contact value.
    // The ball takes the record into its touch history.
    void OnBallPlayerTouch(AiPlayerAction* contact, float value);
    // An official's touch: its ball-collision action (or null).
    void OnBallOfficialTouch(class AiExtraAction* contact);
    // The ball's model follows the holder's hands while the ball is held, or
    // once more with force (the ball was let go this frame), then detaches.
    void SyncBallModel(int force);
    // The ball meets the bodies of every player on the pitch and every
    // official (after the world is loaded and after each line-up change).
    void GiveBallTheBodies();

    // ---- the ball, as the incidents read it besides the queries above
    // 1 while the ball is out of play (its state flag 1).
    int IsBallOutOfPlay() const;
    // The touch history's entry `index` (0 the newest), null past its end.
    AiPlayerAction* GetBallTouchAt(int index) const;
    // Where the ball's current flight ends and the seconds left until then;
    // 0 when the ball is not in a predicted flight.
    int GetBallFlightEnd(Vec4* where, float* secondsLeft) const;

    // The ball's flight as the camera's focus and the landing marker read
    // it: pointIndex the sample where the flight next comes down (its first
    // bounce after the ball's sample, else its last), currentCount the
    // sample the ball has reached, lastCount the flight's last sample (0
    // without a flight), state the body's (2 rolling: no flight point).
    struct BallTrajectoryData {
        unsigned pointIndex = 0;
        unsigned currentCount = 0;
        unsigned lastCount = 0;
        int state = 1;
    };
    BallTrajectoryData GetBallTrajectoryData() const;
    // The flight's sample position of the index (the ball's position
    // without a ball).
    Vec4 GetBallTrajectoryPoint(unsigned index) const;

    AiTeam* teams[2] = {nullptr, nullptr};
    AiGroup* officialGroup = nullptr;  // the officials' group (AiOfficialGroup)
    AiGameState* gameState = nullptr;
    int previousStateId = 0;
    AiBall* ball = nullptr;
    int kickOffTeam = -1;
    int lastPossessionTeam = -1;
    float lastPossessionTime = 0.0f;
    PlayerDistanceTable* distanceTable = nullptr;
    int resultKind = -1;
    // The team (0 home, 1 away) and the match time of the last restart, as
    // the set-piece states write them.
    int lastRestartTeam = -1;
    float lastRestartTime = -9e20f;
    // The world's state word; a restart's entry clears its bit of value 2.
    static constexpr unsigned kStateWordRestartBit = 2u;
    unsigned stateWord = 0;
    // The auxiliary play record: the restart hand-over sets its restart word
    // to 1 and clears its flag.
    struct AuxPlayRecord {
        int restartWord = 0;
        std::uint8_t flag = 0;
    };
    AuxPlayRecord auxPlay;
    // Set when a goal kick's phase changes (the goal-kick role).
    int goalKickFlag = 0;
    // The bodies the ball was given: 2 x 11 players and the officials.
    static constexpr int kMaxBallBodies = 32;
    BallCharacterBody* ballBodies[kMaxBallBodies] = {};
    int ballBodyCount = 0;
    // The pads the presentation listens to when no team and no cut-scene
    // holds one; nothing gives the world a pad yet.
    AiVector<PadInputState*> pads;
};

// The one world of a match, null outside a match.
extern AiGame* gAiGame;

// The record the game-state-change list hears.
struct GameStateChangeEvent {
    int previousId;
    int newId;
};
