// The interception candidates of both teams for a loose ball: each team's
// players who could reach it, ordered by an estimate of their arrival, each
// with an interception search on the ball's predicted flight; the solver
// refreshes both sets and picks each team's best candidate.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class AiPlayer;
class AiTeam;
class BallInterception;
class BallPrediction;

// One player's interception record in a set.
struct ChaseCandidate {
    AiPlayer* player = nullptr;
    BallInterception* search = nullptr;
    // Chaser flag bits (BallChaser's) the chaser is made with.
    std::uint32_t flags = 0;
    // The estimate the list is ordered by, seconds from now.
    float estimate = 9e20f;
    // Whether the search offers a run; then its meeting point and the
    // seconds from now at which the ball gets there.
    int hasRun = 0;
    Vec4 target{0.0f, 0.0f, 0.0f, 1.0f};
    float time = 9e20f;

    // Solves the search on its prediction (towards the ball itself without
    // one) and fills hasRun, target and time.
    void Solve();
    void Reset();
};

class ChaseCandidateSet {
public:
    static constexpr int kMaxCandidates = 11;

    ChaseCandidateSet() = default;
    ~ChaseCandidateSet();
    ChaseCandidateSet(const ChaseCandidateSet&) = delete;
    ChaseCandidateSet& operator=(const ChaseCandidateSet&) = delete;

    // Every candidate's search and flags cleared; best -1.
    void Clear();
    // The team's candidates on the prediction (null: the ball itself).
    void Build(int full, BallPrediction* on);
    // The best candidate (index into candidates, -1 none); allowUpdate:
    // its flags are marked from the last action.
    void PickBest(int allowUpdate);
    // The best candidate's flags from the last touch and action: the last
    // toucher, his own tackle, and for his team's pass the pass chase.
    void MarkBest();
    ChaseCandidate* GetBest() { return best >= 0 && best < count ? &candidates[best] : nullptr; }

    AiTeam* team = nullptr;
    ChaseCandidate candidates[kMaxCandidates];
    int count = 0;
    int best = -1;
    int hasPrediction = 0;
    ChaseCandidate keeperCandidate;
    int keeperPresent = 0;
    int usesFlight = 0;
    int fullRefresh = 0;
    int keeperMayNotHandle = 0;
    int includeKeeper = 1;
    AiPlayer* currentChaser = nullptr;
    BallPrediction* prediction = nullptr;
    float timeLimit = 9e20f;
    int dirty = 0;

private:
    // The receiver of the last action's own team (tracked pass, control,
    // special pass or block tackle); true when one was made.
    bool BuildOwnTeam();
    void Add(AiPlayer* player, std::uint32_t flags, BallPrediction* on);
};

class ChaseSolver {
public:
    ChaseSolver();
    ~ChaseSolver();
    ChaseSolver(const ChaseSolver&) = delete;
    ChaseSolver& operator=(const ChaseSolver&) = delete;

    void SetPredictions(BallPrediction* flight, BallPrediction* roll);
    void Refresh(int full);
    // True when the search gives up (too many refreshes without a pick).
    bool StepSets();
    void PickBest();
    // Only the team is searched, with the limit.
    void SearchTeamAlone(int team, float limit);
    // Each team's player to attack a cross (none: null), the two chasers
    // left out; random: the draw for the crossing team's taking part.
    void MakeCrossPicks(AiPlayer* chaser0, AiPlayer* chaser1, float random);
    // Whether a cross is in the air for the picks: a cross into the
    // crossing team's attacking third, or a corner just taken.
    static bool CrossInFlight();

    // The cross-header picks and where each meets the ball.
    AiPlayer* crossPick[2] = {nullptr, nullptr};
    Vec4 crossTarget[2] = {};

    BallPrediction* flightPrediction = nullptr;
    BallPrediction* rollPrediction = nullptr;
    ChaseCandidateSet sets[2];
    std::uint16_t refreshCount = 0;
    std::int16_t teamCount = 2;
    std::uint16_t pickCount = 0;
    int searchTeam[2] = {1, 1};
    int teamEnabled[2] = {1, 1};
    AiPlayer* currentChaser[2] = {nullptr, nullptr};
    int usesFlight = 0;
    int fullRefresh = 0;
    int keeperSlotFilled = 0;
    float timeLimit[2] = {9e20f, 9e20f};
};

// Whether the ball leaves the pitch within the seconds, or is being
// replaced: no candidate is worth making then.
bool BallLeavesWithin(float seconds);
