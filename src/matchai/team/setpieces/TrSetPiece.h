// The team role of a side at a restart. Both sides get one: it reads the
// routine's lines and player records into its eleven slots, places the
// players, picks the taker and runs the restart's phases (-1 setting up,
// 0 ready, 1 the kick is committed, 2 the ball has been played). After the
// kick it lives on beneath normal play and runs the routine's runs until
// its last player has moved on.
#pragma once

#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "matchai/team/setpieces/RestartRoutine.h"

#include <vector>

class AiPlayer;
class XmlDocument;

// One routine record: where its holder stands, the role he gets, whom he
// marks and the points of his run (point 0 the set position, then the
// waypoints).
struct SetPiecePosition {
    static constexpr float kNone = 9e20f;
    static constexpr int kMaxWaypoints = RestartRoutine::kMaxWaypoints;
    static constexpr int kMaxPoints = kMaxWaypoints + 1;
    // Placing codes of the "role" attribute.
    enum PlaceCode {
        kNoPlacing = RestartRoutine::PLACE_NONE,
        kStandAndAttack = RestartRoutine::PLACE_STAND_AND_ATTACK,
        kFarPost = RestartRoutine::PLACE_FAR_POST,
        kNearPost = RestartRoutine::PLACE_NEAR_POST,
        kShortMan = RestartRoutine::PLACE_SHORT_MAN,
        kStand = RestartRoutine::PLACE_STAND,
        kKeeper = RestartRoutine::PLACE_KEEPER,
        kOtherPlacing = RestartRoutine::PLACE_OTHER,
    };

    // The placing code of a "role" text (compared exactly).
    static int PlaceCodeOf(const char* text);
    bool HasPosition() const { return position.x != kNone; }
    // Back to a fresh record: no position, the generic role, no mark, no run.
    void Reset();

    Vec4 position{kNone, 0.0f, 0.0f, 1.0f};
    int roleId = AiClassId::PRSETPIECE;
    AiPlayer* mark = nullptr;
    Vec4 points[kMaxPoints];
    int currentPoint = -1;
    int pointCount = 0;
    int placeCode = kNoPlacing;
};

using SetPiecePositionList = std::vector<SetPiecePosition>;

class TrSetPiece : public AiTeamRole {
public:
    static constexpr int kClassId = AiClassId::TRSETPIECE;
    static constexpr int kSlots = 11;
    // The taker's role must be this old before he is ready.
    static constexpr float kReadyDelay = 0.8f;
    // Two records closer than this (metres) clash.
    static constexpr float kClashDistance = 1.0f;
    // The clash resolver moves a record at most this many times.
    static constexpr int kMaxClashMoves = 20;

    explicit TrSetPiece(AiTeam* owner);

    // Lines, tactics, hold-offs, fresh slots, the ball spot and, for the
    // defending side, restart marking.
    void Enter() override;
    // The entry of a restart that places a routine's players: the base
    // entry, the routine's records parsed, trimmed and assigned, and for the
    // restart team the taker chosen.
    void EnterWithRoutine();
    // Tactics, the phase's hook, marking, pad switching.
    void Update() override;
    // Out of phase 2: the taker his taker role, an outfield player his
    // slot's role, the keeper SelectPlayerRole's; in phase 2
    // SelectPlayerRole's for everyone.
    int ChoosePlayerRole(AiPlayer* player) override;
    // The keeper role for the keeper, the generic restart role otherwise.
    int SelectPlayerRole(AiPlayer* player) override;
    // The taker while no pad controls him, else the selector's choice, else
    // the base's.
    AiPlayer* ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction) override;
    int IsExclusive() override { return 1; }
    // The taker's icon keys ("SWITCHMODE", "CYCLEICONS", "SELECTICON1" ..
    // "SELECTICON4"), handed to the taker's role; the target icons' keys
    // stay off until the taker shows them.
    void RegisterRoleInputEvents(InputBinding* binding) override;

    // ---- hooks of the concrete restarts
    virtual void OnBallPlayed() {}
    // 1 with the player's slot position written when his slot belongs to the
    // role's involved players.
    virtual int GetSlotPosition(const AiPlayer* player, Vec4& out);
    // The stick question of the restart's player roles; the base leaves the
    // stick alone (answers 1, as the player-role base does).
    virtual int FilterStickMovement(AiPlayer* player, Vec4& direction, float* length);
    virtual void MoveSlotTo(AiPlayer* player, const Vec4& position)
    {
        (void)player;
        (void)position;
    }
    virtual Vec4 GetDefaultAim() { return Vec4{1.0f, 0.0f, 0.0f, 1.0f}; }
    virtual bool CanTake(const AiPlayer* player) const;
    // Players of the team's defence third who stand in a wall (free kick).
    virtual int WallCount() const { return 0; }
    virtual float RateTaker(const AiPlayer* player) const;
    // The best passer, or one within a tenth of him who is nearer the ball;
    // without anyone fit, the first outfield player on the pitch (an
    // injured one only when nobody else can).
    virtual void ChooseTaker();
    virtual void UpdateSetUp() {}
    virtual void UpdateTaking() {}
    virtual void UpdateTaken() {}
    // The role written into every routine record.
    virtual int GetRoutineRoleId() const { return AiClassId::PRSETPEICEINVOLVED; }
    // The taker's role class (the concrete restarts name their own).
    virtual int GetTakerRoleId() const { return AiClassId::PRSETPIECETAKER; }
    // The generic player role of the restart.
    virtual int GetGenericRoleId() const { return AiClassId::PRSETPIECE; }
    // The routine document the restart's state loaded, null without one.
    virtual const XmlDocument* GetRoutine() const;
    virtual void AssignPositions(SetPiecePositionList& list);

    // ---- positioning
    // This side's part of the routine, mirrored into the restart's frame.
    RestartRoutine::Side ReadSide(const XmlDocument* routine) const;
    // The routine's three lines, or the defaults.
    void ReadLines(const XmlDocument* routine);
    // The routine's records of this side: a "Keeper" record into slot 0,
    // the others into the list in file order.
    void ParseRoutinePlayers(const XmlDocument* routine, SetPiecePositionList& list);
    void TrimRoutinePlayers(SetPiecePositionList& list) const;
    // The runs of the involved players after the kick.
    void UpdateRuns();
    // 1 when the position is on the pitch; otherwise 0, and with adjust it
    // is moved just inside the goal line or 2 m inside the touch line.
    static int ClampToPitch(Vec4& position, int adjust);
    // Half the pitch's length and width (of the standard pitch without one).
    static float HalfLength();
    static float HalfWidth();
    // The restart's own limits on where its players stand (the pitch in the
    // base), with the same answer and adjust as ClampToPitch.
    virtual int ClampPosition(Vec4& position, int adjust) { return ClampToPitch(position, adjust); }
    // 1 when a slot of this role (other than the player's own) or of the
    // opponents' restart role lies within a metre of the position. With
    // adjust the position is pushed a metre at a time away from this team's
    // own goal, at most kMaxClashMoves times, clamped after each; the answer
    // is then whether a clash remains.
    int ResolvePositionClash(const AiPlayer* player, Vec4& position, int adjust);
    float GetDefensiveLineX() const;

    // ---- phases
    // Both sides' restart roles enter the phase now (2 runs OnBallPlayed);
    // the goal-kick flag goes up when this is the goal-kick role.
    void SetPhase(int next);
    // Both sides' restart roles take the phase and its time.
    static void SetPhaseOfBoth(int phase);
    // The ball is played: each side's restart role in turn enters phase 2
    // now and hears of it.
    static void BallPlayedForBoth(AiGame* game);
    // The team's restart role (its newest role, when it is one), else null.
    static TrSetPiece* Of(const AiTeam* team);
    int GetRestartPhase() const override { return phase; }

    // The index of the player's slot (0 for the keeper), -1 when he is not
    // one of this team's players.
    int SlotOf(const AiPlayer* player) const;
    // The centre of the team's own goal, or of the goal it attacks.
    Vec4 OwnGoalCentre() const;
    Vec4 AttackedGoalCentre() const;
    // The restart team (from the game state, else this role's team when it
    // restarts).
    const AiTeam* RestartTeam() const;

    int phase = -1;
    AiPlayer* taker = nullptr;
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    SetPiecePosition slots[kSlots];
    int slotCount = 0;
    float lines[3] = {0.0f, 0.0f, 0.0f};
    int defending = 0;
    float phaseTime = 0.0f;
    // The restart's type word the match queries read.
    int type = 0;
};
