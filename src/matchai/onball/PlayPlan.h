// Play plans: around a point and at a given reach, the directions in which
// the ball (or a running player) can go before another player gets there,
// and the target points that follow from them.
//
// The origin's reach is a circle; every other relevant player's reach is a
// circle of his own, and the arc of the origin's circle that his circle
// covers is his shadow. What no shadow, pitch line or window takes away
// stays as free arcs, and proposals are points of the origin's circle at a
// chosen angle inside a free arc.
//
// PlayPlanBase holds the circles, shadows, arcs and proposal making;
// PlayPlan adds the two proposal lists of passes and runs (reach proposals
// where the receiver can get to, lead proposals where he can meet the ball)
// and the pass-height mode. The pass, set-piece, run and dribble plans
// derive from them. Plans live on the match engine's heap.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiVector.h"
#include "match/AngleInterval.h"
#include "match/PlaneGeometry.h"

#include <cstddef>
#include <cstdint>

class AiPlayer;

constexpr float kPlanUnset = -9e20f;

// The horizontal distance between two points.
float PlanDistance(const Vec4& a, const Vec4& b);
// The heading of the horizontal vector from a to b, in [0, 2 pi).
float PlanHeading(const Vec4& a, const Vec4& b);
// The x of the goal line the player's team attacks (0 without a team).
float AttackedGoalX(const AiPlayer* player);
// The unit direction of the angle on the pitch plane.
Vec4 PlanDirection(float angle);
// The two rays (or lines) from the point along the arc's ends.
void ArcEdgeRays(const Vec4& from, const AngleInterval& arc, Ray& first, Ray& second);

struct PlanProposal {
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // A proposal of the kind at the point, measured from origin.
    PlanProposal(const Vec4& point, const Vec4& origin, int kind);

    Vec4 targetPoint{0.0f, 0.0f, 0.0f, 1.0f};
    // The horizontal length and the heading of the vector from the origin.
    float distance = 0.0f;
    float heading = 0.0f;
    // The free arc the proposal belongs to.
    AngleInterval arc = AngleInterval::Full();
    float madeAt = 0.0f;
    // 0 a point the receiver can reach, 1 a lead point where he can meet
    // the ball, 3 a dribble.
    int kind = 0;
};

struct PlanPlayerRecord {
    ReachCircle reach{{kPlanUnset, kPlanUnset, kPlanUnset, 1.0f}, kPlanUnset};
    // Where his circle meets the plan's: -1 until computed, then 0 or 2.
    int crossings = -1;
    AiPlayer* player = nullptr;
    Vec4 position{kPlanUnset, 0.0f, kPlanUnset, 1.0f};
    Vec4 velocity{kPlanUnset, 0.0f, kPlanUnset, 1.0f};
};

class PlayPlanBase {
public:
    static constexpr int kMaxPlayers = 21;

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    PlayPlanBase();
    virtual ~PlayPlanBase();
    PlayPlanBase(const PlayPlanBase&) = delete;
    PlayPlanBase& operator=(const PlayPlanBase&) = delete;

    // Stores the player and takes his position and velocity.
    virtual void SetSubject(AiPlayer* player);
    // Takes the stored player's position and velocity again.
    virtual void Restart();
    // Counts, times and sets back to their start; no fixed angle.
    virtual void Reset();
    // Fills the records, the arcs and the proposals in one call.
    virtual void Build() = 0;
    virtual Vec4 GetTarget() const = 0;
    virtual void ComputeTravelTime() {}
    virtual float TravelTime(float distance) const
    {
        (void)distance;
        return 0.0f;
    }
    virtual float ReactionTime(const AiPlayer* player) const
    {
        (void)player;
        return 0.0f;
    }
    virtual float SpeedFactor() const { return 0.9f; }
    // Where the player is believed to be and how he moves (base: the true
    // position and his facing times his speed).
    virtual void Prepare(AiPlayer* player, Vec4& position, Vec4& velocity);
    virtual const ReachCircle& GetReach() const { return reach; }
    virtual bool IsPlayerRelevant(const AiPlayer* player) const
    {
        (void)player;
        return true;
    }
    // Gives the player a record when he is near enough to matter.
    virtual bool ConsiderPlayer(AiPlayer* player);
    // A new record's circle: his reach in the plan's travel time.
    virtual void SetUpRecordReach(PlanPlayerRecord& record);
    virtual void UpdateSubjectReach();
    virtual void SetPlayerRadius(const AiPlayer* player, ReachCircle& circle, float radius);
    // The circle the player can reach in t seconds (speed scaled by f),
    // along his velocity.
    virtual void SetUpPlayerReach(AiPlayer* player, const Vec4& position, const Vec4& velocity, float t, float f,
                                  ReachCircle& out);
    virtual void ComputeShadowPoints();
    virtual void MakeProposals() = 0;
    virtual void ComputeFree();
    virtual PlanProposal* MakeProposal(const AngleInterval& arc, int kind, bool useComputedAngle, float marginDegrees);
    virtual Vec4 PointAtAngle(float angle, int kind);
    // The x of the end line beyond which no direction goes (+1 the +x end).
    virtual float EndLimit(int sign) const;
    virtual Vec4 GetReachCentre() const { return reach.centre; }
    virtual float ReachScale(const AiPlayer* player) const
    {
        (void)player;
        return 1.0f;
    }
    virtual void AdjustTarget(Vec4& point) const { (void)point; }

    // ---- queries
    bool BlockedUnchanged() const;
    void BlockAll();
    AiPlayer* PlayerReachingPoint(const Vec4& point) const;
    Vec4 BestPointTowardsGoal(float& gain) const;
    bool InRange(float value, float margin) const
    {
        return value >= distanceRange[0] - margin && value <= distanceRange[1] + margin;
    }
    // The heading from the reach centre to the attacked goal's centre.
    float PreferredAngle() const;

    // ---- build steps
    void ConsiderPlayers(bool includeTeamMates);
    void AddShadows();
    bool OriginCovered() const;
    void LimitToPitch(bool flag);
    // Blocks the arc of the reach circle beyond the line z = at (alongX
    // false) or x = at (alongX true).
    void CutBeyondLine(bool alongX, float at);
    void TakeSnapshots();
    // The angle an arc proposes (fixed, preferred or middle) moved inside
    // the arc shrunk by the margin, as a point of the reach circle.
    Vec4 PointInArc(const AngleInterval& arc, int kind, bool useComputedAngle, float marginDegrees);
    // The arc of directions from `from` that cover the circle.
    static AngleInterval CircleArcFrom(const Vec4& from, const ReachCircle& circle);
    // {H(a), H(b)}: the headings of two points from the reach centre.
    AngleInterval PointsToArc(const Vec4& a, const Vec4& b) const;
    static void CopySet(AngleIntervalSet& to, const AngleIntervalSet& from);

    ReachCircle reach{{kPlanUnset, kPlanUnset, kPlanUnset, 1.0f}, kPlanUnset};
    int headerWord = 0;
    AiPlayer* subject = nullptr;
    Vec4 origin{kPlanUnset, 0.0f, kPlanUnset, 1.0f};
    Vec4 velocity{kPlanUnset, 0.0f, kPlanUnset, 1.0f};
    PlanPlayerRecord players[kMaxPlayers];
    ShadowTriangle shadows[kMaxPlayers];
    int playerCount = 0;
    int shadowCount = 0;
    float travelTime = 0.0f;
    float travelDistance = 0.0f;
    float fixedAngle = kPlanUnset;
    AngleIntervalSet blocked;
    AngleIntervalSet free;
    AngleIntervalSet blockedSnapshot;
    AngleIntervalSet freeSnapshot;
    int playerInside = 0;
    // Set by the first snapshot and kept over resets.
    bool snapshotsTaken = false;
    float distanceRange[2] = {0.0f, 0.0f};

protected:
    bool FixedAngleSet() const { return fixedAngle != kPlanUnset; }
};

class PlayPlan : public PlayPlanBase {
public:
    static constexpr int kMaxProposals = 4;

    // The record of directions the plan's evaluation accepted.
    struct DirectionRecord {
        std::int16_t count = 0;
        float lowBound = 0.0f;
        float highBound = 0.0f;
        const void* window = nullptr;
        int word = 0;
        float upperLimit = 9e20f;
        AiVector<float> intervalsA;
        int countA = 0;
        AiVector<float> intervalsB;
        int countB = 0;
        int lastWord = 0;
    };

    PlayPlan() = default;
    ~PlayPlan() override;

    // Empties a direction record: counts and bounds 0, no window, the upper
    // limit unset (9e20), both interval lists cleared.
    static void ResetDirectionRecord(DirectionRecord& record);

    // The proposals of both lists destroyed, the direction record emptied,
    // then the base reset.
    void Reset() override;
    void SetSubject(AiPlayer* player) override;
    void Restart() override;
    // Reset, the player taken (when given), the direct-pass flag stored and
    // the class's start hook run.
    void Start(AiPlayer* player, int flag);
    void Build() override {}
    Vec4 GetTarget() const override { return target; }
    Vec4 GetTarget2() const { return target; }
    void ComputeTravelTime() override;
    // A lofted pass's flight time when directPass is 1, else the ground
    // pass's time for the kicker.
    float TravelTime(float distance) const override;
    void UpdateSubjectReach() override;
    void MakeProposals() override;
    Vec4 GetReachCentre() const override { return launchPoint; }
    void AdjustTarget(Vec4& point) const override { point.y = 0.0f; }

    // The player who kicks the ball the plan is for (none in the base).
    virtual const AiPlayer* GetKicker() const { return nullptr; }
    // The class's final start hook (the distance range).
    virtual void StartHook() {}
    virtual void MakeReachProposals();
    virtual void MakeLeadProposals();
    virtual PlanProposal* MakeReachProposal(const AngleInterval& arc) { return MakeProposal(arc, 0, true, 10.0f); }
    virtual PlanProposal* MakeLeadProposal(const AngleInterval& arc) { return MakeProposal(arc, 1, true, 1.0f); }

    // The pass-height mode for a pass action class: air passes and throw-ins
    // 1 with the flag, else -1; ground passes 0; the through pass 1.
    void SetPassHeightFromAction(int classId, int flag);
    void ApplyPassHeightMode();
    // The forward window from the launch point: 45 degrees either side of
    // the goal's heading, met with 45 degrees either side of the direction
    // of play (at least 50 degrees wide), else the first alone.
    AngleInterval ForwardWindow() const;
    void CutByWindow(AngleIntervalSet& set) const;
    // Adds to the set the arcs of the reach circle outside the window of
    // directions from the point.
    void CutByRays(AngleIntervalSet& set, const Vec4& point, const AngleInterval& window) const;
    // Blocks the directions in which the reach circle runs nearer than
    // range[0] to the point, and (with the flag) farther than range[1].
    void LimitToRange(AngleIntervalSet& set, const Vec4& point, const float range[2], const ReachCircle& circle,
                      bool flag);
    // Stretches the subject's circle along the line from the target
    // through its centre by how far he runs while the ball travels.
    void ExtendReach();
    // The arc the reach proposals are taken from.
    AngleInterval TargetWindow() const;

    PlanProposal* GetProposal(int list, int index) const;
    PlanProposal* GetReachProposal(int index) const { return GetProposal(0, index); }
    PlanProposal* GetLeadProposal(int index) const { return GetProposal(1, index); }
    int ReachCount() const { return reachCount; }
    int LeadCount() const { return leadCount; }
    PlanProposal* GetFirstProposal() const;
    PlanProposal* PickRandomLead() const { return PickWeighted(leadProposals, leadCount); }
    PlanProposal* PickRandomReach() const { return PickWeighted(reachProposals, reachCount); }
    // A proposal drawn with the widths of the arcs as weights.
    static PlanProposal* PickWeighted(PlanProposal* const* list, int count);
    // Appends a proposal to a list (0 reach, 1 lead); false (and the
    // proposal freed) when the list is full.
    bool AppendProposal(int list, PlanProposal* proposal);
    void DestroyProposals();

    int directPass = -1;
    int planWord = 3;
    // -1 both lists over the players, 0 reach only, 1 lead only inside the
    // forward window, 2 both lists with the shadows.
    int passHeightMode = 2;
    Vec4 target{kPlanUnset, kPlanUnset, kPlanUnset, 1.0f};
    Vec4 launchPoint{kPlanUnset, kPlanUnset, kPlanUnset, 1.0f};
    float reachShift = 0.0f;
    PlanProposal* leadProposals[kMaxProposals] = {};
    PlanProposal* reachProposals[kMaxProposals] = {};
    int leadCount = 0;
    int reachCount = 0;
    DirectionRecord directions;
};
