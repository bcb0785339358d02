// A team's marking table. For every opposing player it keeps a threat score
// and his distance and direction from the centre of the team's own goal
// line, and it keeps the team's marking assignments fed with fresh costs.
// One opponent is scored per frame in turn; a threatening opponent nobody
// marks gets a marker. The thresholds fall as the team goes longer without
// the ball (sooner at harder levels, and for a team with pads as at a fixed
// level) and with the team's pressing.
#pragma once

#include "matchai/onball/TeamPassTracker.h"

#include "foundation/MathUtil.h"

#include <cstddef>
#include <cstdint>

class AiPlayer;
class AiTeam;
class XmlNode;

class TeamMarking {
public:
    static constexpr int kEntries = 11;

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    struct Entry {
        float threat = -1.0f;
        Vec4 direction{1.0f, 0.0f, 0.0f, 0.0f};
        float goalDistance = 0.0f;
        AiPlayer* opponent = nullptr;
        float lastThreatTime = -9e20f;
    };

    // The "ThreatScore" distances (metres).
    struct ThreatTunables {
        float ballMin = 0.0f, ballMax = 0.0f;
        float goalMin = 0.0f, goalMax = 0.0f;
        float ballInv = 0.0f, goalInv = 0.0f;
    };
    static void LoadThreatScore(const XmlNode* group);
    static ThreatTunables ms_Threat;

    explicit TeamMarking(AiTeam* owner) : team(owner) {}

    // The table follows the opponents' players again.
    void BindPlayers(AiTeam* opponents);
    // Every player's marking and the table start again, turn-taking paused
    // while mode is not 0 (a set piece); active.
    void Restart(int mode = 0);
    // As Restart, then inactive (the defending team role ends).
    void Stop();
    // The team's per-frame step: not yet updated, the possession time.
    void BeginFrame();
    // The defending team role's per-frame step: one opponent scored.
    void Update();
    // A human asks for (or lets go of) a team-mate's help on the ball
    // holder.
    void SetDefensiveAssist(bool on) { defensiveAssist = on; }
    // While the help is asked for and an opponent holds the ball, he is the
    // assist target and the assister is the team-mate nearest him who may
    // take him (the one chosen keeps the job while he may); none otherwise.
    void RefreshDefensiveAssist();
    // A restart marker's offset from his opponent (mode 3): goal-side by
    // the marking distance of that mode, which it answers; nothing for
    // another mode.
    float GetSetPieceOffset(int mode, const AiPlayer* opponent, Vec4* offset) const;

    float GetThreat(const AiPlayer* opponent) const;
    float GetGoalDistance(const AiPlayer* opponent) const;
    Vec4 PointOnGoalLine(const AiPlayer* opponent, float distance) const;
    // Closer for a more threatening opponent: max - threat (max - min) of
    // the kind's pair.
    float MarkingDistance(int kind, const AiPlayer* opponent) const;
    int CountMarkers(const AiPlayer* opponent) const;
    void FindBetterMarker(AiPlayer* current, const AiPlayer* opponent);
    int ShouldKeepMark(AiPlayer* current, const AiPlayer* opponent);
    void RecomputeCosts(const AiPlayer* opponent);
    bool IsMarkedInMode0(const AiPlayer* opponent) const;
    AiPlayer* BestMarkerOf(const AiPlayer* opponent, const AiPlayer* exclude) const;
    AiPlayer* ClosestPlayerTo(const Vec4& point) const;
    Vec4 MarkingPoint(const Entry& entry, bool goalSide, bool lookAhead) const;
    Vec4 CoverPoint(bool withLookAhead) const;
    float ThreatScore(const AiPlayer* opponent) const;
    // Recomputes and stores the threat of the opponent (by entry index).
    void UpdateThreat(int index);
    // Both thresholds for the time since the team last had the ball.
    void RefreshThresholds();
    void RefreshBallOpponent();

    int IndexOf(const AiPlayer* opponent) const;
    Vec4 OwnGoalCentre() const;

    AiTeam* team;
    Entry entries[kEntries];
    int entryCount = 0;
    AiPlayer* ballOpponent = nullptr;
    bool updatedThisFrame = false;
    bool active = false;
    int turn = 0;
    float markThreshold = 1.0f;
    float coverThreshold = 1.0f;
    float lastPossession = 0.0f;
    int setPieceMode = 0;
    int frameCounter = 0;
    // From the team's strategy: how hard it presses (0..1) and how it marks
    // (markers are assigned in modes 2 and 3).
    float pressing = 0.0f;
    int markingMode = 2;
    bool defensiveAssist = false;
    AiPlayer* assister = nullptr;
    AiPlayer* assistTarget = nullptr;

private:
    void ResetAssignments();
    void RefreshCosts(int i);
    void AssignMarker(int i);
};
