// A player's marking assignment: the opponent he marks (his mark), how he
// marks him (the mode), the point he stands on and two scores per opponent.
// The team's marking table decides whom each player tracks and scores the
// pairs through ComputeMarkCost; this component chooses, keeps and gives up
// the mark, and the mode decides the player's role (taking or dropping a
// mark switches it).
//
// Modes: -1 none, 0 press the ball holder, 1 cover the ball holder, 2 mark
// an opponent without the ball, 3 set-piece marking, 4 defensive assist.
#pragma once

#include "foundation/MathUtil.h"
#include "matchai/onball/DribbleOptions.h"
#include "matchai/team/AiHeapObject.h"

class AiPlayer;
class TeamMarking;

// The sideways offset of a pressing or covering marker: he stands off to the
// side of the opponent's stronger foot. The side state and the opponent it
// belongs to are shared by every marker.
class MarkSideOffset {
public:
    struct PitchConstants {
        float a = 0.0f, b = 0.0f, q1 = 0.0f, q2 = 0.0f, n = 0.0f;
    };
    static PitchConstants ms_Pitch;
    static const AiPlayer* ms_Opponent;
    static int ms_Side;

    explicit MarkSideOffset(AiPlayer* owner);
    // Recomputes the pitch constants from the pitch's length and width.
    static void ComputePitchConstants(float length, float width);
    // Forgets the remembered opponent (a new pressing marker, a new match).
    static void Forget() { ms_Opponent = nullptr; }
    // The side (0 or 2) for the opponent, updating the shared state.
    static int UpdateSide(const AiPlayer* opponent);
    // The offset for the opponent (his team-marking distance and direction).
    Vec4 Compute(const AiPlayer* opponent, bool covering, float goalDistance, const Vec4& direction) const;

    AiPlayer* player;
};

class MarkingAssignment : public AiHeapObject {
public:
    static constexpr int kOpponents = 11;
    enum Mode { kNone = -1, kPress = 0, kCover = 1, kMarkOffBall = 2, kSetPiece = 3, kAssist = 4 };

    explicit MarkingAssignment(AiPlayer* owner);

    // A player role's Enter: unless the player's queued role, else his
    // current role, is a marker (PRMARKER, PRSETPEICEMARKER or derived), the
    // mark is forgotten without a role change.
    static void OnRoleEnter(MarkingAssignment* assignment);
    // A player action's Enter: with a mark, unless the active behaviour is a
    // block tackle, the mark is released.
    static void OnActionEnter(MarkingAssignment* assignment);
    void OnHumanControl();
    // The pad left the player.
    void OnPadDetached() {}
    // Entries zeroed, no mark, mode -1, role-changed flag clear.
    void Reset();
    // The restart form: resets once until the other form runs.
    void ResetForRestart();
    // The table's name for forgetting the mark without a role change.
    void ForgetMark();

    // The frame's marking decision; true when it changed the player's role.
    bool Update();
    void SetMark(AiPlayer* opponent, int newMode);
    void Release(const AiPlayer* opponent);
    void Refresh();
    bool CanTakeMark(const AiPlayer* opponent) const;
    bool IsMarkingBallHolder() const;
    bool IsMarkNearOwnGoal() const;
    // The cover this player gives against the attacker, scaled by value.
    float EvaluateCover(AiPlayer* attacker, float value);

    // Suitability (higher is a better marker) and priority (higher is more
    // urgent) of opponent i.
    float GetMarkCost(int index) const { return InRange(index) ? opponents[index].suitability : 0.0f; }
    float GetMarkPriority(int index) const { return InRange(index) ? opponents[index].priority : 0.0f; }
    // The table's name for the suitability.
    float GetMarkValue(int index) const { return GetMarkCost(index); }
    // Scores the pair and sets the tracked flag.
    void ComputeMarkCost(int index, const AiPlayer* opponent);
    void SetStale(int index)
    {
        if (InRange(index)) {
            opponents[index].tracked = 0;
        }
    }
    bool IsCurrent(int index) const { return InRange(index) && opponents[index].tracked != 0; }
    // The table hands the player an opponent: the ball holder by the press
    // decision, anyone else to be marked off the ball.
    void TakeMark(AiPlayer* opponent, int index);
    // The table's press decision for a team-mate of the ball holder's marker.
    void SetMode(int m);

    // The class of the player role that plays a mode.
    static int RoleIdForMode(int m, int currentRoleId);
    float MarkDistance() const;
    Vec4 PredictMark() const;
    void ComputeTarget();
    Vec4 LimitToDefenceLine(Vec4 m);
    Vec4 CloseIn(const Vec4& target) const;
    int WantedMarkers(const AiPlayer* opponent, bool raised) const;
    // The choice of the frame: the tracked opponents by priority.
    void ChooseMark();
    // The mark is kept, its mode changed or it is given up, by mode and by
    // whether the mark holds the ball.
    void KeepCurrentMark();
    // The ball holder: the better marker presses, the other covers.
    bool TakeBallHolder(AiPlayer* opponent);

    const Vec4& GetMarkingTarget() const { return target; }
    AiPlayer* GetMark() const { return mark; }
    int GetMode() const { return mode; }
    float GetMarkDistance() const { return markDistance; }

    struct Entry {
        float suitability = 0.0f;
        float priority = 0.0f;
        int tracked = 0;
    };

    AiPlayer* player;
    AiPlayer* mark = nullptr;
    int markIndex = -1;
    int mode = kNone;
    float markDistance = 0.0f;
    Vec4 target{0.0f, 0.0f, 0.0f, 1.0f};
    Entry opponents[kOpponents];
    MarkSideOffset side;
    CoverAssessment cover;
    int restartFlag = 0;
    int roleChanged = 0;
    float humanControlStamp = -9e20f;
    float depthOffset = 0.0f;
    float depthOffsetTime = 0.0f;

private:
    static bool InRange(int index) { return index >= 0 && index < kOpponents; }
    TeamMarking* Table() const;
    AiPlayer* BallHolder() const;
    bool TeamHasHuman() const;
    bool IsInFocus() const;
    bool HoldSetPieceMark();
    bool UpdateDefensiveAssist();
    bool TakeMarkInMode(AiPlayer* opponent, int m);
    bool Displace(const AiPlayer* opponent);
    void ChangeRole(int classId);
    void ClearEntries();
};
