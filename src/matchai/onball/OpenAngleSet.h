// Through which directions the ball can get from a viewpoint into a target
// sector before an opponent reaches it: the opponents near the sector each
// cover an arc of directions in the time the ball needs to reach them; the
// merged blocked arcs leave gaps, handed back widest first.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AngleInterval.h"

#include <cstdint>

// What an open-angle set reads of the mental map it looks through: the
// records of the opposing team's players and their estimates, the view's
// point, and the opponents' speed and acceleration limits.
class OpenAngleView {
public:
    virtual ~OpenAngleView() = default;
    // The point passes are considered from (the view's stored ball position).
    virtual Vec4 GetViewPoint() const = 0;
    // The team index the view records.
    virtual int GetTeamIndex() const = 0;
    // The opposing team: its index and its players, in list order.
    virtual int GetOpponentTeamIndex() const = 0;
    virtual int GetOpponentCount() const = 0;
    // The view's record of opponent i: false unless both its validity flags
    // are set; else his recorded distance and direction from the view's point.
    virtual bool GetOpponentRecord(int i, float* distance, float* direction) const = 0;
    // The view's estimate of opponent i for its own time + 0.1 s.
    virtual void EstimateOpponent(int i, Vec4* position, Vec4* velocity, float* distance, float* direction) const = 0;
    // Opponent i's base top speed (without the bonus) and his largest
    // accelerations forward and backward (the second negative).
    virtual float GetBaseTopSpeed(int i) const = 0;
    virtual float GetMotionLimitPositive(int i) const = 0;
    virtual float GetMotionLimitNegative(int i) const = 0;
    virtual bool OpponentsHaveKeeper() const = 0;
};

class OpenAngleSet {
public:
    static constexpr int kMaxCandidates = 12;

    struct Candidate {
        Vec4 position;
        Vec4 velocity;
        float distance;
        float direction;
        std::int32_t playerIndex;
        std::int32_t teamIndex;
    };
    struct Window {
        float min;
        float max;
    };

    explicit OpenAngleSet(AiHeap* heap = nullptr);

    // Stores the inputs for a fresh search: the candidates and the blocked
    // and open arcs of an earlier search are dropped. excludedIndex is the
    // index of a player who never blocks (the receiver), -1 for none.
    void Setup(const OpenAngleView* view, const AngleInterval& sector, const Window& distanceWindow, int excludedIndex,
               float maxDistance, float ballSpeed);
    // Collects the candidates, fills the blocked arcs and merges them.
    void Compute();
    // Takes one arc out of the open directions.
    void RemoveBlocked(const AngleInterval& arc);
    // Fills the open set from the gaps of the blocked arcs, widest first;
    // 0x7fffffff asks for all.
    void Collect(int maxCount);
    AngleInterval PickContaining(float angle) const;

    void CollectCandidates();
    AngleInterval BlockingInterval(const Candidate& c) const;
    void Merge();

    const AngleIntervalSet& GetBlocked() const { return blocked; }
    const AngleIntervalSet& GetOpen() const { return open; }
    const AngleInterval& GetSector() const { return sector; }
    const Window& GetDistanceWindow() const { return distanceWindow; }
    int GetCandidateCount() const { return count; }
    const Candidate& GetCandidate(int i) const { return candidates[i]; }
    int GetRemovedCount() const { return removed; }

private:
    int excluded = -1;
    Candidate candidates[kMaxCandidates] = {};
    std::int16_t count = 0;
    Window distanceWindow{0.0f, 0.0f};
    AngleInterval sector = AngleInterval::Full();
    float maxDistance = -9e20f;
    const OpenAngleView* view = nullptr;
    AngleIntervalSet blocked;
    AngleIntervalSet open;
    float ballSpeed = -9e20f;
    std::int32_t removed = 0;
};
