// One player's search for where and when he meets the ball: over the entries
// of a ball prediction, by binary search from a first guess (kind 0),
// forward scans (1 and 3), a backward scan (2), a full scan (4) or outward
// from a time (7); kinds 5 and 6 search nothing. A search falls back on the
// height the motion query reports as reachable.
//
// Each entry is put to the motion query of the animation side, which answers
// with a candidate (reachable) or a code: 1 not reachable, look earlier;
// 2 reachable, a later entry is preferred; 3 stop searching. The search keeps
// the best candidate and the one before it.
#pragma once

#include "foundation/MathUtil.h"

#include <cstddef>
#include <cstdint>

class AiPlayer;
class BallInterception;
class BallPrediction;

namespace MotionUnit {
class CServerSidePlan;
}

// The plan the motion query made for a reachable entry: when the player
// arrives. Reference counted; the last release deletes it.
class InterceptionCandidate {
public:
    // flags: the candidate carries its own, later arrival time.
    static constexpr std::uint32_t kOwnLaterTime = 1u << 7;

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    InterceptionCandidate(float arrival, int atEntry) : arrivalTime(arrival), entry(atEntry) {}
    virtual ~InterceptionCandidate() = default;

    void AddRef() { ++refCount; }
    void Release();
    // A better candidate took this one's place.
    virtual void StandDown() { stoodDown = 1; }
    virtual float GetArrivalTime() const { return arrivalTime; }

    int refCount = 0;
    float arrivalTime;
    float laterTime = -1.0f;
    int entry;
    std::uint32_t flags = 0;
    int stoodDown = 0;
};

// The animation side's answer for an entry (or the fixed target, entry -1).
class InterceptionMotionQuery {
public:
    struct Answer {
        InterceptionCandidate* candidate = nullptr;  // a new candidate, or null
        int code = 0;
        bool reportsHeight = false;
        float height = 0.0f;
        int entry = -1;
    };

    virtual ~InterceptionMotionQuery() = default;
    virtual Answer Evaluate(const BallInterception& search, AiPlayer* player, MotionUnit::CServerSidePlan* plan,
                            const Vec4& target, float timeFromNow, int entry) = 0;

    // The installed query (null: the straight run below).
    static void Install(InterceptionMotionQuery* query) { ms_pInstalled = query; }
    static InterceptionMotionQuery& Get();

private:
    static InterceptionMotionQuery* ms_pInstalled;
};

// The first version of the query: a straight run at the player's top speed
// reaches a target within his reach height when he gets there in time; the
// earliest such is wanted.
class StraightRunQuery : public InterceptionMotionQuery {
public:
    // The highest ball (centre, metres) an outfield player meets with his
    // head and a keeper with his hands; an entry above it is not reachable.
    static constexpr float kReachHeight = 2.3f;
    static constexpr float kKeeperReachHeight = 2.8f;

    Answer Evaluate(const BallInterception& search, AiPlayer* player, MotionUnit::CServerSidePlan* plan,
                    const Vec4& target, float timeFromNow, int entry) override;
};

// The action whose contact a search looks for, when it wants a say: each
// entry is offered to it before the motion query.
class InterceptionListener {
public:
    virtual ~InterceptionListener() = default;
    // A contact candidate at the point, the time from now and the entry
    // (-1 the fixed target): 3 accepts it, with the trial motion plan in
    // *trial (one reference handed over); 0 refuses it; -1 leaves it to the
    // motion query.
    virtual int EvaluateCandidate(const BallInterception& search, const Vec4& point, float timeFromNow, int entry,
                                  MotionUnit::CServerSidePlan** trial)
    {
        (void)search;
        (void)point;
        (void)timeFromNow;
        (void)entry;
        (void)trial;
        return -1;
    }
    // The chosen candidate's motion plan, to be completed.
    virtual void FillCandidateMotion(MotionUnit::CServerSidePlan* plan) { (void)plan; }
};

// What a search without a usable first entry leaves behind.
struct InterceptionDiagnostic {
    static int code;
    static int count;
};

class BallInterception {
public:
    static constexpr float kUnset = -9e20f;
    static constexpr float kHeightBand = 0.35f;

    // flags: a fixed target is searched towards (SolveTowards).
    static constexpr std::uint32_t kSearchingTowards = 1u << 0;

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    BallInterception();
    BallInterception(AiPlayer* player, int kind);
    BallInterception(const BallInterception& other);
    BallInterception& operator=(const BallInterception&) = delete;
    ~BallInterception();

    void SetPrediction(BallPrediction* prediction);
    void Clear();
    int Solve();
    int SolveTowards(const Vec4& target, int value, int useTarget, float time);
    int UpdateTimes();
    void MarkSolved();
    Vec4 GetTargetPosition() const;
    int HasTarget() const;
    int IsForced() const { return 0; }

    BallPrediction* GetPrediction() const { return predictionCount > 0 ? prediction : nullptr; }
    InterceptionCandidate* GetBest() const { return best; }

    // ---- fields, in order
    AiPlayer* player = nullptr;
    BallPrediction* prediction = nullptr;
    int predictionCount = 0;
    int kind = 0;
    std::int16_t low = -1;
    std::int16_t high = -1;
    std::int16_t chosen = -1;
    std::int16_t step = -1;
    std::uint32_t flagWord = 0;
    float stepTime = 0.0f;
    float arrivalTime = -1.0f;
    Vec4 fixedTarget{0.0f, 0.0f, 0.0f, 1.0f};
    int targetValue = 0;
    float targetTime = 0.0f;
    int searchingTowards = 0;
    int hasFixedTarget = 0;
    int solved = 0;
    Vec4 fixedPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float factor = 1.0f;
    float reportedHeight = kUnset;
    int reportedEntry = -9999;
    InterceptionCandidate* best = nullptr;
    InterceptionCandidate* previous = nullptr;
    // The interception motion plan, made once (null without the animation
    // manager's pool); a listener's accepted trial plan replaces it.
    MotionUnit::CServerSidePlan* plan = nullptr;
    // The owning action's listener (null: the motion query alone decides).
    InterceptionListener* listener = nullptr;

private:
    struct Result {
        InterceptionCandidate* candidate = nullptr;
        int code = 0;
    };
    // Evaluates an entry (-1: the fixed target); a returned candidate is
    // owned by the caller until made best or released.
    Result Evaluate(int entry);
    int Try(int entry);
    void MakeBest(InterceptionCandidate* candidate);
    // The candidate becomes best and its entry the chosen one.
    void Choose(int entry, InterceptionCandidate* candidate);
    void HeightFallback(int from, int to);
    int StepCount(int divisor);
    void ForwardScan(int from, int to);
    // Evaluates the entry and moves the bounds: past a candidate when a
    // later entry is preferred, else before it; without one, earlier on
    // answer 1, else later.
    void Narrow(int entry);
    void BinarySearch();
    void EnsurePlan();
    void ReleaseCandidates();
};
