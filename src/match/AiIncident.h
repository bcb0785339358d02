// Incidents: everything that may stop play or change the score. Each is
// raised by the ball, a player or the clock, waits in the incident list to
// be admitted against the incidents already accepted, is assessed, waits its
// delay and is then executed into a stoppage and restart game state. Each
// reports itself to the incident-event list of gEventManager.
//
// AiIncident is the base of every kind; AiPlayerIncident the base of the
// kinds about two players (dive, foul, handball, keeper kick), with the card,
// advantage and restart rules their execution shares.
#pragma once

#include "foundation/MathUtil.h"

#include <cstddef>
#include <cstdint>

class AiGameState;
class AiPlayer;
class AiTeam;
class PadInputState;

// The record the incident-event handlers hear.
struct IncidentReport {
    std::int16_t playerId = -1;
    std::int32_t teamIndex = -1;
    // 0 ball out, 1 offside, 2 foul raised by a dive, 3 dive, 4 foul, 5 foul
    // by a deliberate-foul action, 6 handball, 7 goal, 8 keeper kick.
    std::int32_t eventKind = 0;
    // 0 no foul, 1 waved away or advantage, 2 free kick, 3 booking, 4 second
    // booking, 5 sent off, 6 corner, 7 throw-in, 8 goal kick, 9 sent off
    // and the match abandoned, 10 goal.
    std::int32_t decision = 0;
    // Fouls and handballs: inside the offending team's penalty area; goals:
    // from a penalty or in the shoot-out.
    std::int32_t flag = 0;
    // Fouls: the victim; goals: the assist (-1 none).
    std::int16_t secondPlayerId = -1;
    // Goals: 1 an own goal (the player scored for the other side).
    std::int32_t ownGoal = 0;
};

class AiIncident {
public:
    enum Kind {
        kDive = 1,
        kFoul = 2,
        kOffside = 3,
        kHandball = 4,
        kKeeperKick = 5,
        kGoal = 6,
        kTimeUp = 7,
        kBallOut = 8,
    };
    // What the judging operations answer.
    enum Answer { kGoOn = 0, kKeepWaiting = 1, kDrop = 2 };

    // On the match engine's heap; null when it is full.
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // Takes the ball's position and joins the incident list's pending list.
    explicit AiIncident(int incidentKind);
    AiIncident(const AiIncident&) = delete;
    AiIncident& operator=(const AiIncident&) = delete;
    // Slot 0.
    virtual ~AiIncident() = default;

    // Slot 1: whether the incident is admitted (the precedence rule).
    virtual int CheckAdmissible() { return ResolvePrecedence(); }
    // Slot 2: 0 accept, 1 keep waiting, 2 drop.
    virtual int Assess() { return kGoOn; }
    // Slot 3: 1 while not yet accepted or while its delay runs.
    virtual int IsWaiting();
    // Slot 4: the decision: signals, cards and the stoppage made current.
    virtual void Execute() = 0;
    // Slot 5: the report, once executed (0) or dropped (1).
    virtual void Report(int dropped) { (void)dropped; }
    // Slot 6: seconds between acceptance and execution.
    virtual float GetDelay() const { return 0.0f; }

    // The player the incident is first about (the victim of a player
    // incident, the scorer, the ball's last toucher), null when none.
    virtual AiPlayer* GetFirstPlayer() const { return nullptr; }

    // The rule between a new incident and the accepted one: 0 go on, 2 drop.
    int ResolvePrecedence();
    // Whether the incident's position lies in the half that its first
    // player's team defends (0 during a shoot-out).
    int IsAtPlayersOwnEnd() const;
    // The team an incident counts for (for a goal: the team it is scored
    // for). Without a first player, the team attacking the end of the
    // position.
    AiTeam* GetCreditedTeam() const;
    // A ball out after a shot at the opponents' goal.
    int IsShotRelated() const;
    int GetKind() const { return kind; }
    int IsAccepted() const { return timeStamp > 0.0f; }

    // ---- what the kinds share
    static void SendReport(const IncidentReport& report);
    // The current game state's class id (0 without a world or state).
    static int CurrentStateId();
    // Whether the current game state is normal play or derived from it.
    static int InNormalPlay();
    // Whether the current game state is normal play itself or the shoot-out.
    static int IsPlayOrShootout();
    // Whether cards may be given to the team: it has a pad, or it has lost
    // fewer than 3 of its starting players.
    static int MayCard(const AiTeam* team);
    // The match's team of the index (0 or 1), null without a world or for
    // another index.
    static AiTeam* TeamOf(int index);
    // The last possessor of the team that last had the ball, null when none.
    static AiPlayer* LastPossessor();
    // The team's players on the pitch (those not sent off).
    static int PlayersOnPitch(const AiTeam* team);
    // Whether the point lies in the penalty area of the end the team defends.
    static int InOwnPenaltyArea(const AiTeam* team, const Vec4& point);
    // The referee strictness of the match settings, 0-2.
    static int Strictness();
    // A new game state of the class, null when it cannot be made.
    static AiGameState* MakeState(int classId);
    // A new restart state of the class; a set piece is given the team.
    static AiGameState* MakeRestart(int classId, AiTeam* restartTeam);
    // A new stoppage state of the class with the restart as its next state
    // (deleted when the stoppage already has one). Without a stoppage state
    // the restart is made current at once and the answer is null.
    static AiGameState* MakeStoppage(int classId, AiGameState* restart);
    static float HorizontalDistance(const Vec4& a, const Vec4& b);

    int word0 = 0;
    int kind;
    int word2 = 0;
    int word3 = 0;
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    // -1 raised, 0 admitted, above 0 accepted: the time its delay started.
    float timeStamp = -1.0f;
};

class AiPlayerIncident : public AiIncident {
public:
    // The position is the incident player's (else the other player's),
    // pulled inside the pitch.
    AiPlayerIncident(int incidentKind, AiPlayer* other, AiPlayer* incident);

    // Cards, advantage, the restart and the stoppage (see the cpp).
    void Execute() override;
    void Report(int dropped) override;
    AiPlayer* GetFirstPlayer() const override;

    // Slot 7: 1 lets play go on.
    virtual int PlayAdvantage() { return 0; }
    // Slot 8: the card: -1 none, 0 warning, 1 booking, 2 second booking, 3
    // sent off.
    virtual int DecideCard() = 0;
    // Slot 9: the players' reactions for the restart.
    virtual void SpawnReactions(int restartClassId);

    // The report's event kind.
    virtual int GetEventKind() const = 0;
    // Whether a dropped incident still reports, and with which decision.
    virtual int ReportsWhenDropped(int* decision) const
    {
        (void)decision;
        return 0;
    }
    // The report's decision code of an executed incident.
    int ExecutedDecision() const;

    AiPlayer* otherPlayer;
    AiPlayer* incidentPlayer;
    PadInputState* incidentPad = nullptr;
    int card = -1;
    int notAFoul = 0;
    int advantagePlayed = 0;
    // No advantage may be played: Execute skips the advantage test.
    int decided = 0;
    int abandon = 0;
    float score = 0.0f;
};
