// The ball-user decision object of a player (shared by the roles that use
// it, counted by its users), and the eight rating vectors of the ball-user
// assessments.
//
// A brain keeps one option per possible action (a pass per team-mate, the
// shot, the dribbles, the clearance, the cross, the dive), follows a running
// pass plan when it has one and names the option it has chosen; the
// ball-user role carries that out. Brains are expensive, so the live brains
// take turns: a shared timer ticks once a frame and each brain thinks only on
// its own ticks. Three kinds exist: the computer's open-play brain, the brain
// of computer restart takers and the brain of a team with human controllers.
#pragma once

#include "matchai/onball/PlayerView.h"
#include "matchai/team/openplay/MentalMap.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

class AiCharacter;
class AiPlayer;
class AiTeam;
class BallUserOption;
class CrossAssessment;
class DribblePlan;
class PaPass;
struct AngleInterval;
class PaPass;
class PassPlayPlan;
struct PlanProposal;

// The shared tick of the brains' turns: made by the first brain, freed by
// the last.
struct BrainTurnTimer {
    // Starts on the first half period after the current whole second and is
    // brought up to now, counting the ticks passed.
    explicit BrainTurnTimer(float rate);
    // Catches up with now; a new tick clears `taken`.
    void Advance();

    float nextTime = 0.0f;
    float period = 0.02f;
    int taken = 0;
    int ticks = 0;
};

class BallUserBrain : public MentalMapOwner {
public:
    static constexpr int kMates = 11;
    static constexpr int kCategories = 6;
    static constexpr float kUnset = -9e20f;

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // The brain the player needs, on the match engine's heap: the human
    // team's when his team has a pad, the restart taker's when his role is
    // a restart taker's, else the computer's.
    static BallUserBrain* CreateFor(AiPlayer* player);

    explicit BallUserBrain(AiPlayer* owner);
    BallUserBrain(const BallUserBrain&) = delete;
    BallUserBrain& operator=(const BallUserBrain&) = delete;

    // ---- the brain's own steps, in slot order
    // The memory's forget time and the view's parameters.
    virtual void PerTurnRefresh();
    // Once per frame of the player.
    virtual void Update() = 0;
    // The memory's focus, the view for the player's skill, and what he sees
    // into the memory.
    virtual void TurnSetup();
    // Chooses the team-mate of the next plan step into planStep; 0 when
    // there is none.
    virtual int SelectPlanStep() { return 0; }
    // The plan step's evaluation for the phase; true when it found an
    // option.
    virtual bool EvaluatePlanStep(int phase)
    {
        (void)phase;
        return false;
    }
    virtual void ApplySpecialCase() {}
    virtual BallUserOption* GetChosenOptionRaw() { return chosenOption; }
    virtual int ShouldThink() { return 1; }
    // Destroys every option, the plans, and leaves the live list.
    virtual ~BallUserBrain();
    virtual void OnZoneEntered() {}

    // Takes over what a rebuilt brain keeps of the one it replaces: its
    // identity, memory, view, geometry, pass target and the dribble plan
    // (which passes to this brain); rough passes are made anew.
    void CopyStateFrom(BallUserBrain& other);

    // ---- turns
    // The turn rule: the brain is the current ball user, the tick is his
    // and nobody thought on it; then the turn's set-up steps have run.
    bool TakeTurn();
    // The turn rule alone: not the current ball user, not this brain's
    // tick, the tick already taken, or the turn (the tick then marked
    // taken).
    enum TurnClaim : int { kNotBallUser = 0, kNotThisTick = 1, kTickTaken = 2, kTurn = 3 };
    int ClaimTurn();
    // The set-up steps of a turn: memory and view, geometry, may-act, zone
    // and receive time.
    void RunTurnSetup();
    // The team-mate is no option: his rough pass and candidates go, his
    // planning time is unset, and he stops being the pass target.
    void DropTeamMate(int mate);
    int GetTurnIndex() const;
    bool IsCurrentBallUser() const;
    void UpdateGeometry();
    void UpdateCanAct();
    void UpdateZoneFlag();
    void UpdateReceiveTime();
    void UpdateWorld(AiCharacter* other) { OnBallTouched(other); }
    void OnBallTouched(AiCharacter* toucher);

    // ---- the decision
    // The option the role is to carry out, or null (see the rules in the
    // source).
    BallUserOption* GetChosenOption();
    // The better-rated of the team-mate's two plan-step candidates.
    BallUserOption* PickBetterOption(int mate) const;
    // One decision step: plan steps of the running plan, else a new plan.
    void Think();
    // Destroys the option and clears every slot that names it.
    void DestroyOption(BallUserOption* option);
    // The candidate of the plan step: kept, or the old one replaced.
    void StoreCandidate(BallUserOption* option);
    // The running plan ends; the next plan step is chosen (planStep -1
    // when there is none). True when there is one.
    bool SelectNextStep();

    // ---- option makers (each rates its option and answers the rating)
    void CreateRoughPassOptions();
    float EvaluateClearance();
    float EvaluateDive();
    float EvaluateKeepBall();
    float EvaluateDribbleTowardsGoal();
    float EvaluateBeatPlayer();
    // A new cross option (the old one destroyed), evaluated: its rating,
    // -9e20 when it cannot be made.
    float MakeCrossOption();
    // The cross option, null without one.
    const CrossAssessment* GetCrossOption() const;
    // A shot option of kind 1 (normal) or 2 (lob) over the goal mouth and
    // the open gap in it, aimed at the point; the caller owns it.
    BallUserOption* CreateShotOption(int kind, const AngleInterval& goalMouth, const AngleInterval& open,
                                     const Vec4& aim);
    // The computer's shot candidates from the open angles towards the goal:
    // the best becomes shotOption (the one before is destroyed).
    void CreateShotOptions();
    void StepDribblePlan();
    // A pass option of kind 4, 5 or 6 to the team-mate for a plan proposal.
    BallUserOption* CreatePassOption(int kind, int mate, const PlanProposal& proposal);
    void SetPassTarget(AiPlayer* mate, float value);
    void ClearPassTarget() { passTargetSet = 0; }
    bool KeeperOutOfPosition() const;
    // The point lies in the crossing zone of the side attacking away from
    // end: the attacking third, outside the penalty area's width.
    static bool InCrossingZone(const Vec4& point, int end);

    // ---- the running pass plan
    // A new pass plan for the team-mate at planStep becomes the running
    // plan, shaped by planState (1 reach only, 2 lead only, 4 the chance
    // decides whether a lead pass may go forward) and built; a failed
    // allocation leaves no plan.
    void StartPlan(int chance);
    // The running plan's next proposal: the reach list, then the lead
    // list; null (and back to the first phase) after both.
    PlanProposal* AdvancePlan();
    bool HasNextProposal() const;
    void DestroyPlan();

    // The pass planner the passes ask for a play plan along a direction
    // (kind 3: a pass plan): the pass target search with a plan per
    // candidate; the accepted receiver's plan (its target filled in
    // `target`) goes to the caller. No receiver: null.
    PassPlayPlan* PlanPass(const Vec4& direction, PaPass* pass, Vec4& target, int kind);
    // The receiver of a pass along the direction by the pass target search
    // without a plan (the pass's own windows when given), or null.
    AiPlayer* ChooseReceiverAlong(const Vec4& direction, PaPass* pass = nullptr);
    // The team-mate whose rough pass rates best among those the memory
    // knows, the nearer on equal ratings; null when it knows none (the
    // restart takers' pass while their brain does not choose yet).
    AiPlayer* ChoosePassOption();

    // ---- the live brains (every player may hold one at once)
    static int LiveCount() { return static_cast<int>(ms_Live.size()); }
    static BrainTurnTimer* TurnTimer() { return ms_pTimer; }
    // The flair of a nationality code (2 outside the table).
    static int FlairOf(int code);

    std::uint8_t userCount = 0;
    AiTeam* team = nullptr;
    std::int16_t playerIndex = -1;
    std::int16_t teamIndex = -1;
    MentalMap mentalMap;
    PlayerView view;
    Vec4 referenceDirection{1.0f, 0.0f, 0.0f, 0.0f};
    float referenceAngle = 0.0f;  // [0, 2 pi)
    int planStep = -1;
    // The ground passes' cached reward part of the current plan step.
    float planStepTime = kUnset;
    BallUserOption* groundPassCandidates[kMates] = {};
    BallUserOption* otherPassCandidates[kMates] = {};
    // The running pass plan and the walk over its proposals: the phase (0
    // the reach list, 1 the lead list), the index in it (-1 none) and the
    // plan state (1 reach only, 2 lead only, 4 the step is finished).
    PassPlayPlan* runningPlan = nullptr;
    std::int16_t planPhase = 0;
    std::int16_t planSubStep = -1;
    std::int16_t planState = 0;
    // When the running plan started: a candidate rated before it is stale
    // and gives way to the plan's first candidate.
    float planStartTime = kUnset;
    int enabled = 1;
    BallUserOption* roughPassOptions[kMates] = {};
    float roughPassTimes[kMates] = {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset,
                                    kUnset, kUnset, kUnset, kUnset, kUnset};
    // The option slots; chosen, hold, aerial and plan options name options
    // that other slots own.
    BallUserOption* planOption = nullptr;
    BallUserOption* extraOption = nullptr;
    BallUserOption* chosenOption = nullptr;
    BallUserOption* holdOption = nullptr;
    BallUserOption* aerialOption = nullptr;
    BallUserOption* shotOption = nullptr;
    BallUserOption* diveOption = nullptr;
    BallUserOption* keepBallOption = nullptr;
    BallUserOption* beatPlayerOption = nullptr;
    BallUserOption* dribbleToGoalOption = nullptr;
    BallUserOption* clearanceOption = nullptr;
    BallUserOption* crossOption = nullptr;
    int turnsSince[kCategories] = {1073741823, 1073741823, 1073741823, 1073741823, 1073741823, 1073741823};
    // The computer brain's cycle: the category last run and the turns taken.
    int cyclePosition = 5;
    int turnCount = 0;
    AiPlayer* passTarget = nullptr;
    float passTargetTime = -1.0f;
    float passTargetValue = -1.0f;
    int touchSequence = INT_MIN;
    int redecide = 1;
    int dribblePlanActive = 0;
    DribblePlan* dribblePlan = nullptr;
    int roughPassesPending = 0;
    int passTargetSet = 0;
    int zoneFlag = 0;
    int canAct = 1;
    int opponentClose = 0;
    float reactionTime = 0.0f;
    float reactionTime2 = 0.0f;
    int touchCount = 0;
    float touchDistances[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // When the player last touched the ball (his brain's making at first).
    float lastTouchTime = 0.0f;
    float receiveTime = kUnset;
    float turnTime = kUnset;
    // Skill moves allowed: 0 at the easiest level, a coin at the next,
    // 1 above.
    int difficultyFlag = 0;
    int nationalFlair = 0;
    int visionFinishingChance = 0;
    int visionChance = 0;
    int receiveSoon = 1;
    int skillMoveRequested = 0;
    // 1 while a pass is being played; the launch clears it.
    int pendingPass = 0;

protected:
    // The forgotten team-mate's rough pass goes.
    static void ForgetTeamMate(MentalMapOwner* owner, int slot);
    void ZoneEntryStep();
    bool IsKnownMate(int mate) const;
    float RatingOf(const BallUserOption* option) const;

private:
    static std::vector<BallUserBrain*> ms_Live;
    static BrainTurnTimer* ms_pTimer;
};

class BallUserRatingVectors {
public:
    static constexpr int kVectors = 8;

    static void Create();
    static void Destroy();
    static bool Exists() { return ms_pVectors != nullptr; }

private:
    static float (*ms_pVectors)[4];
};
