// What the commentator says in answer to the match: thirteen handlers, one
// per match event list, each with its guard, and one rule each. A rule reads
// its record, the commentary's situation (what was described last, who has
// the ball, what waits to be said) and the match through the context
// queries, and queues speech by group ids; it never plays sound itself.
//
// The rules' records are their own: the handlers fill them from the match's
// event records (the play, ball-control, incident, ball-received, restart,
// side, period, cutscene, skill-move, tackle, substitution, shot and
// shot-outcome lists).
#pragma once

#include "foundation/MathUtil.h"
#include "foundation/StorableHandler.h"

#include <cstdint>

class CommentaryModule;

namespace CommentaryRecords {
struct Kick {  // E1
    int kind = 0;
    int player = -1, side = -1, receiver = -1;
    Vec4 start{0.0f, 0.0f, 0.0f, 1.0f};  // normalised
};
struct Carrier {  // E2
    int kind = 0;
    int player = -1, side = -1;
    int subKind = 0;
    int player2 = -1, side2 = -1;
};
struct Incident {  // E3
    int kind = 0, decision = 0, side = -1, player = -1, advantage = 0;
};
struct Received {  // E4
    int kind = 0, player = -1, side = -1;
};
struct Restart {  // E5
    int kind = 0, side = -1, player = -1;
    float distance = 0.0f;
};
struct Side {  // E6
    int kind = 0, side = -1, player = -1, fifth = 0;
    float value = 0.0f;
};
struct Challenge {  // E10
    int touchKind = 0, challenger = -1, side = -1, challengeKind = 0, opponent = -1;
};
struct Shot {  // E12
    int kind = 0, side = -1, player = -1;
    float distance = 0.0f, speed = 0.0f;
    int flag1 = 0, flag2 = 0;
};
struct Outcome {  // E13
    int code = 0, player = -1, third = 0;
};
}  // namespace CommentaryRecords

class CommentaryRules {
public:
    static constexpr int kHandlers = 13;

    // The commentary's situation, shared by every rule.
    struct State {
        int situation = 0;
        int lastBallKind = 0;
        int stoppage = 0;
        struct {
            int kind = 0, side = -1, player = -1, touchKind = 0, nearFar = 0;
            float time = 0.0f;
        } challenge;
        int skillKind = -1;
        int skillPlayer = -1;
        int side = -1, player = -1;
        float possessionStart = 0.0f;
        int lastToucher = -1, touchCount = 0, receptions = 0;
        bool touched = false, danger = false;
        bool pending = false;
        int pendingGroup = -1, pendingAlternative = -1;
        struct {
            int player = -1, group = -1, alternative = -1;
            bool chain = false;
        } receiver;
        bool breakaway = false, afterShot = false, restart = false, extraTime = false;
        int periodEnd = 0;
        Vec4 lastKick{0.0f, 0.0f, 0.0f, 1.0f};
        float lastKickTime = -100.0f, lastPressure = -100.0f, lastNaming = -100.0f;
        int goalSide = -1, goalPlayer = -1;
        int substitutions = 0;
    };

    explicit CommentaryRules(CommentaryModule* module = nullptr);
    ~CommentaryRules();
    CommentaryRules(const CommentaryRules&) = delete;
    CommentaryRules& operator=(const CommentaryRules&) = delete;

    // The thirteen delegates on the match's event lists.
    void Subscribe();
    void Unsubscribe();

    // The handlers (E1-E13), given the match's own records.
    void OnKick(const void* event);
    void OnBallControl(const void* event);
    void OnIncident(const void* event);
    void OnBallReceived(const void* event);
    void OnRestart(const void* event);
    void OnSide(const void* event);
    void OnPeriod(const void* event);
    void OnCutscene(const void* event);
    void OnSkillMove(const void* event);
    void OnTackle(const void* event);
    void OnSubstitution(const void* event);
    void OnShot(const void* event);
    void OnShotOutcome(const void* event);

    // The handlers' guards and flags over the rules' records.
    void HandleKick(const CommentaryRecords::Kick& r);
    void HandleCarrier(const CommentaryRecords::Carrier& r);
    void HandleIncident(const CommentaryRecords::Incident& r);
    void HandleReceived(const CommentaryRecords::Received& r);
    void HandleRestart(const CommentaryRecords::Restart& r);
    void HandleSide(const CommentaryRecords::Side& r);
    void HandlePeriod(int kind);
    void HandleCutscene(int kind);
    void HandleSkillMove(int kind, int player);
    void HandleChallenge(const CommentaryRecords::Challenge& r);
    void HandleSubstitution();
    void HandleShot(const CommentaryRecords::Shot& r);
    void HandleOutcome(const CommentaryRecords::Outcome& r);

    void RuleE1(const CommentaryRecords::Kick& r);
    void RuleE2(const CommentaryRecords::Carrier& r);
    void RuleE3(const CommentaryRecords::Incident& r);
    void RuleE4(const CommentaryRecords::Received& r);
    void RuleE5(const CommentaryRecords::Restart& r);
    void RuleE6(const CommentaryRecords::Side& r);
    void RuleE7(int kind);
    void RuleE8(int kind);
    void RuleE9(int kind, int player);
    void RuleE10(const CommentaryRecords::Challenge& r);
    void RuleE11();
    void RuleE12(const CommentaryRecords::Shot& r);
    void RuleE13(const CommentaryRecords::Outcome& r);

    void SetPossession(int side, int player);
    void CountTouch(int player);
    void SayPending();
    void MatchIntroduction();
    // The introduction's word on the season: its first match, half-way, its
    // last, by whether a human side plays and where it stands.
    void SeasonContext();
    void PeriodSummary();
    bool ShotDistance(float d);
    void ShooterRecord(int side, int player);
    // The kick-off line of a competition at a stage (-1: none).
    static int KickOffGroup(int competition, int stage, int adminValue);

    bool m_Hold = false;
    bool m_Quiet = false;
    State m_State;
    // The whole situation back to its start (a new match).
    void Reset();

private:
    void Say(int group, int alternative = -1, int urgency = 0);
    void SayFirst(std::initializer_list<int> groups);
    void NameReceiver();
    void PressureComment(int player, int side);
    void NewCarrier(const CommentaryRecords::Carrier& r);
    void Breakaway(const CommentaryRecords::Carrier& r);
    void BuildUp(const Vec4& p, bool h, bool d, int side, int player);
    bool FoulComment(int side, int player);
    void SaySideScore(int teamLineGroup);
    int Rule() const { return m_Rule; }

    [[maybe_unused]] CommentaryModule* m_pModule;
    int m_Rule = -1;
    bool m_Subscribed = false;
    StorableHandler m_Handlers[kHandlers];
};
