// The goalkeeper's positioning state, one per keeper (the program's general
// heap, made and owned by his AiPlayer): where he stands (guarding the goal
// or rushing at the ball carrier), when he rushes out, how he moves there,
// and the save decisions' own reckoning: the shot's category and difficulty,
// the outcome rolls and the score tracking that decides when a keeper who
// conceded unexpectedly gets a second roll.
//
// Coordinates are the match engine's: x along the pitch, z across, y up.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class AiPlayer;
class AiPlayerAction;
class PaKeeperBlock;
class PaKeeperMiss;
class PaOneTime;
class PaKeeperSave;
class AiRandom;
class AiTeam;

// The save report: who saved, how hard it was, what kind of save, and
// whether the ball was going wide or over.
struct KeeperSaveReport {
    int keeperId = -1;
    int team = -1;
    float difficulty = 0.0f;
    // 2 a save, 9 a catch, 4 a save with its own report.
    int kind = 2;
    int wide = 0;
    int over = 0;
};

class KeeperState {
public:
    // Positioning modes (GetMode).
    enum Mode { kGuardInArea = 0, kRush = 1, kGuardOutside = 2 };
    // The stand variant of the keeper's set stance on his rush line.
    static constexpr int kSetStance = 19;

    // What the last save plan that found no contact taught the keeper.
    struct LearnedSave {
        float contactTime = 9e20f;
        Vec4 contactPoint{0.0f, 0.0f, 0.0f, 1.0f};
        float margin = 0.0f;
        int motionData = 0;
    };

    // The geometry of the ball's predicted path as seen from the keeper: the
    // sample nearest him (in the ground plane), his distance s from it, the
    // time t until the ball gets there and its speed there.
    struct PathView {
        int nearest = -1;
        Vec4 point{0.0f, 0.0f, 0.0f, 1.0f};
        float distance = 9e20f;
        float time = 9e20f;
        float speed = 0.0f;
    };

    // What the save decisions read of the ball's newest touch.
    struct ShotFacts {
        bool shot = false;      // a shot (PaShot or a descendant)
        bool setPiece = false;  // a restart shot
        bool turned = false;    // struck far round from its reference direction
        int type = -1;          // the shot's kind, -1 unknown
    };
    static ShotFacts ReadShot(const AiPlayerAction* touch);

    explicit KeeperState(AiPlayer* owner) : player(owner) {}
    // Lets go of a pending action.
    ~KeeperState();
    KeeperState(const KeeperState&) = delete;
    KeeperState& operator=(const KeeperState&) = delete;

    // The keeper is bound to the match: the wait counter is 2, the other
    // counters and the flags are clear.
    void Init();

    // ---- positioning
    // 0 guard inside the area, 1 rush, 2 guard outside it. With refresh, a
    // rush that nobody asked for since the last refresh is dropped first.
    int GetMode(bool refresh);
    // The rush is asked for (or called off) explicitly.
    void SetRush(int on);
    // Where the keeper wants to be in his mode.
    Vec4 GetTarget();
    // Between the ball (or the destination of the player on it, unless
    // ignoreCarrier) and the goal, deeper the farther and the more central
    // the ball.
    Vec4 GetGuardPosition(bool ignoreCarrier);
    // At the ball carrier, on the line from the ball towards the goal.
    Vec4 GetRushPosition();
    // Whether the keeper should rush at the ball carrier now; runs the rush
    // delay (asked every frame for a computer keeper).
    bool ShouldRush();
    // Moves the keeper to the target (a locomotion plan facing the ball),
    // or stands him while a shot is on its way and moving takes him off it.
    void MoveTo(const Vec4& target);
    // A stand with the stance the situation asks for.
    void Stand();
    // The set stance (19) when the ball is close, low, on the pitch and in
    // front of him, in his area and on his rush line; else 0. Evaluating
    // the rush geometry updates the on-line flag.
    int ChooseStance();

    // ---- the save decisions' reckoning
    // The category of a point on the goal line (y up, z across from the
    // goal's centre) for a goal of the half width and height: 4 on target,
    // 2 just off, 1 off, 0 well off.
    static int ClassifyGoalPoint(const Vec4& point, float halfWidth, float height);
    int ClassifyGoalPoint(const Vec4& point) const;
    // -1 no shot at this goal, else 0 (well off target) to 4 (on target).
    int GetShotCategory();
    // 0 to 100: how hard the shot is to save (0 for anything but a shot).
    float GetShotDifficulty();
    // The difficulty from its measures: s the keeper's distance from the
    // ball's path, t the seconds until the ball passes him, r the ball's
    // distance from the goal-line centre, goalLineTime the seconds until it
    // reaches the goal line, shotType the shot's kind.
    static float ShotDifficulty(float s, float t, float r, float goalLineTime, bool setPieceShot, int shotType);
    // 2 catch, 3 parry or tip over, 0 parry.
    int ChooseSaveOutcome(float difficulty);
    // The save's outcome as the save is made: a catch for the easiest
    // shots (difficulty 0.05 or less), else ChooseSaveOutcome.
    int MakeSaveOutcome(float difficulty);
    // The outcome from its measures: v the ball's speed where it passes the
    // keeper, q his handling quality (0..1), lowExit whether the ball leaves
    // the pitch lower than 0.5 m. Draws one or two floats.
    static int SaveOutcomeFor(float difficulty, float v, float q, bool lowExit, AiRandom& random);
    // The outcome roll: true when the save fails.
    bool SaveFails(float difficulty);
    // The keeper's save skill (0..1) with his team's goal difference.
    static float SaveSkill(float shotStopping, float agility, int ownGoals, int opponentGoals);
    static bool SaveFailsFor(float difficulty, float skill, AiRandom& random);
    // The score tracking: a goal the keeper's rolls did not expect raises
    // the conceded counter.
    void TrackScore();
    // The outcome roll of the save selection with its second chance: a keeper
    // who conceded unexpectedly rolls a failed save on target again when he
    // may act. A failure raises the expected goal count. The slow-ball flag
    // is refreshed first.
    bool RollSave(float difficulty, int category, bool mayAct);

    // The slow-ball flag: clear for a ball struck within 30 m of the goal
    // that moves faster than 22 m/s, set otherwise.
    void UpdateSlowBall();

    // ---- the actions' decisions (each made action carries one reference
    // for the caller, who starts it or keeps it as the pending action)
    // The reactive block against an opponent about to strike the ball.
    AiPlayerAction* ChooseReaction();
    // The punch or catch of a high ball from the other team.
    AiPlayerAction* ChooseCrossAction();
    // Save, block, miss or nothing against the ball's flight; with mayAct
    // false only to prepare (no early dive, no fallback, no second roll).
    AiPlayerAction* ChooseSave(bool mayAct);
    // A save of the outcome the roll gives, planned against the flight;
    // without a contact null, and otherFirst tells whether another player
    // meets the ball before the keeper could.
    PaKeeperSave* MakeSave(float difficulty, bool* otherFirst);
    // The block or miss when no save was made.
    AiPlayerAction* ChooseFallback(int category);
    // The earliest moment another player meets the ball (9e20 none, also
    // while the slow-ball flag is clear); beforeKeeper tells whether such a
    // meeting comes before the ball reaches the keeper.
    float GetTimeLimit(bool* beforeKeeper);
    PaKeeperBlock* MakeBlock(int variant);
    // A block that meets the ball at the point at the time (match time):
    // against a shot still to be struck.
    PaKeeperBlock* MakeBlockAt(int variant, const Vec4& point, float time);
    // A miss of the cause aimed at the point at the time (match time).
    PaKeeperMiss* MakeMiss(int cause, const Vec4& point, float time);
    // A save's report: the shot-outcome record went out with the keeper's
    // touch (the ball's own report for a catch, the deflection's for a
    // parry); the keeper keeps the save's kind, difficulty and whether the
    // ball was going wide or over.
    void ReportSave(const KeeperSaveReport& report);

    // The expected speed of a shot struck from r metres by a shooter of the
    // kick power (0..1); within [0.7 h, h] for a plan's kick strength
    // (negative: none).
    static float ExpectedShotSpeed(float kickPower, float r, float strength);
    // Whether the keeper, facing so, faces a ball coming with the velocity:
    // up to 45 degrees to the positive-angle side of where it comes from.
    static bool FacesBall(const Vec4& facing, const Vec4& ballVelocity);
    // The cross punch's commit roll: one time in ten at c = 0, never at 1.
    static bool PunchCommits(float c, AiRandom& random);
    // The cross decision's times (match time; 9e20 never) and heights.
    struct CrossTimes {
        float now = 0.0f;
        float punch = 9e20f;
        float punchHeight = 0.0f;
        int commit = 0;
        float caught = 9e20f;
        float catchHeight = 0.0f;
        float catchDistance = 0.0f;
        float opponents = 9e20f;
        float own = 9e20f;
        float ability = 0.0f;
    };
    // 0 nothing, 1 the catch, 2 the punch.
    static int CrossChoice(const CrossTimes& times);
    // Whether another player than the keeper stands within `radius` of the
    // ball's predicted path (only up to the keeper's nearest sample when
    // aheadOnly).
    bool OtherPlayerNearPath(float radius, bool aheadOnly) const;
    // A turned shot whose ball passes the keeper higher than 2 m.
    bool IsHighTurnedShot() const;

    // Whether a ball is coming to the keeper for him to collect: at his
    // goal (a shot category of 1 or more), an opponent's high ball through
    // his area, or one he may handle passing close to him inside his area.
    bool BallComesToKeeper();

    // The reactive block against a strike still to come: half a metre in
    // front of him, `seconds` after the strike's contact.
    PaKeeperBlock* BlockInFront(const PaOneTime* strike, float seconds, int variant);

    // The reports sent in this run (the harness reads the latest).
    static int ms_SaveReports;
    static KeeperSaveReport ms_LastReport;

    // ---- what the decisions read
    // The player on the ball: the ball's receiver, else its possessor, else
    // (withChaser) the active ball chaser; never the keeper himself.
    AiPlayer* GetPlayerOnBall(bool withChaser) const;
    // The ball's path from its current sample on, seen from the keeper.
    PathView ViewBallPath() const;
    // A cheap test before the view: false when the view's distance is surely
    // `radius` or more; true when it may be less.
    bool PathMayPassWithin(float radius) const;
    // The centre of the keeper's goal line.
    Vec4 GetGoalCentre() const;
    float Ability(int id) const;

    AiPlayer* player;
    // The restarts' marking targets (cleared with the tactics).
    int markTargets[2] = {-1, -1};
    std::int16_t waitCounter = 0;
    std::int16_t concededCount = 0;
    std::int16_t expectedGoals = 0;
    int rush = 0;
    int explicitRush = 0;
    int onLine = 0;
    int moving = 0;
    // A keeper action prepared before his role was entered (one reference).
    AiPlayerAction* pendingAction = nullptr;
    std::int16_t rushDelay = 0;
    LearnedSave learned;
    // The outcome rolled for the attempt the ball's newest touch started
    // (never read through: only compared).
    struct RolledSave {
        const void* touch = nullptr;
        float touchTime = -1.0f;
        int failed = 0;
    } rolled;
    int slowBall = 0;
    int beaten = 0;

    // The rush delay's reload: trunc(50 (1 - (Agility + DecisionMaking) / 2)).
    void ReloadRushDelay();
    // A player's time to meet the carrier's run from the ball along his
    // heading (999 and no point when he cannot or is far off the pitch).
    // A run still short of him at giveUp seconds is given up: 999.
    static float EstimateRun(const AiPlayer* runner, const Vec4& ball, const Vec4& heading, float speed,
                             Vec4* meeting, bool* met, float giveUp = 999.0f);

private:
    // The rush geometry against the ball point B; `flagged` the player whose
    // destination B is (null: B is the ball). Updates the on-line flag.
    Vec4 RushPositionFrom(const Vec4& ball, const AiPlayer* flagged);
    const AiTeam* Team() const;
};
