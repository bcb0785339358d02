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
class AiRandom;
class AiTeam;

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

    // ---- what the decisions read
    // The player on the ball: the ball's receiver, else its possessor, else
    // (withChaser) the active ball chaser; never the keeper himself.
    AiPlayer* GetPlayerOnBall(bool withChaser) const;
    // The ball's path from its current sample on, seen from the keeper.
    PathView ViewBallPath() const;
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
    int slowBall = 0;
    int beaten = 0;

    // The rush delay's reload: trunc(50 (1 - (Agility + DecisionMaking) / 2)).
    void ReloadRushDelay();
    // A player's time to meet the carrier's run from the ball along his
    // heading (999 and no point when he cannot or is far off the pitch).
    static float EstimateRun(const AiPlayer* runner, const Vec4& ball, const Vec4& heading, float speed,
                             Vec4* meeting, bool* met);

private:
    // The rush geometry against the ball point B; `flagged` the player whose
    // destination B is (null: B is the ball). Updates the on-line flag.
    Vec4 RushPositionFrom(const Vec4& ball, const AiPlayer* flagged);
    const AiTeam* Team() const;
};
