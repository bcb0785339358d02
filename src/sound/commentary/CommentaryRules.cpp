/*
 * Turns match events into the commentator's lines. Each On* handler reads a raw event record into
 * a small record of its own, a Handle* method drops it or passes it on according to m_Quiet and
 * m_Hold, and a RuleE* method picks the speech group to say. The rules share m_State: what one
 * leaves there (the last situation, stoppage, kick, challenge and possession) decides what a later
 * one says, so the order in which events arrive matters. An incident can also store a line that
 * waits for a cutscene. Subscribe() starts a match with fresh state and Unsubscribe() takes the
 * handlers off again.
 */
#include "sound/commentary/CommentaryRules.h"

#include "foundation/EventManager.h"
#include "foundation/StorableHandlerMaker.h"
#include "match/AiIncident.h"
#include "match/AiPlayer.h"
#include "match/MatchEventRecords.h"
#include "match/MatchFlowEvents.h"
#include "match/MatchQuery.h"
#include "match/VibrationEventRecords.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchManager.h"
#include "gamedata/TeamManager.h"
#include "matchai/onball/PaShot.h"
#include "matchai/onball/PaSpecialPass.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "render/PresentationRandom.h"
#include "sound/GameSfxModule.h"
#include "sound/commentary/CommentaryContext.h"
#include "sound/commentary/SpeechBank.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

using namespace CommentaryRecords;
using Commentary::Chance;
using Commentary::Roll;

namespace {

// The kick codes that RuleE1 treats as a strike at goal. The carrier rules test the last kick with
// it again, to tell a ball won straight after a strike from an ordinary one.
bool ClassA(int k) { return k == 11 || k == 12 || k == 17 || k == 18 || k == 19 || k == 24 || k == 25; }
// Breakaway() alone uses this set, to choose group 89 rather than 87.
bool ClassB(int k) { return k == 1 || k == 21 || k == 22 || k == 23; }
// The rules compare differences of this value with small windows such as 2, 3, 5 and 6, so a time
// stored in m_State must come from here too.
float Now() { return Commentary::GetMatchTime(); }
bool Level() { return Commentary::GetGoals(0) == Commentary::GetGoals(1); }
// The side's goals less the other side's.
int Lead(int side) { return Commentary::GetGoals(side) - Commentary::GetGoals(1 - side); }

// The tackle list's record.
struct TackleRecord {
    // Event data is cast straight to this struct, so field order and widths are part of the
    // contract with the sender. The 16-bit m_PlayerId is followed by two bytes of padding, which
    // puts m_Team at offset 8 and m_Grade at 12.
    std::int32_t m_Kind;
    std::int16_t m_PlayerId;
    std::int32_t m_Team;
    std::int32_t m_Grade;
    std::int16_t m_OtherPlayerId;
};

}  // namespace

// Puts no handler on a list; nothing is heard until Subscribe() is called.
CommentaryRules::CommentaryRules(CommentaryModule* module) : m_pModule(module) {}

// The handlers are bound to this object, so they have to leave the event lists before it goes
// away.
CommentaryRules::~CommentaryRules() { Unsubscribe(); }

// Forgets the match so far. m_Subscribed is left alone, so this can run without touching the event
// lists.
void CommentaryRules::Reset() {
    // The rules use plain numbers in the state. Situation: 3 an incident, 4 a challenge, 12 a
    // goal, 13 or 14 a shot, 16 a skill move, 17 an own goal, 18 to 20 restarts. Stoppage: 1
    // advantage being played, 2 the phase that period kind 8 opens, 4 an incident with decision 2
    // to 5.
    m_State = State{};
    m_Hold = m_Quiet = false;
    Commentary::ResetPlayerMemory();
}

namespace {
using Member = void (CommentaryRules::*)(const void*);
// Pairs with kMembers by index: entry 9 is the tackle list here and OnTackle there. A new event
// needs an entry at the same place in both tables and a larger kHandlers. The index is not
// checked, so callers stay within 0 to kHandlers - 1.
HandlerList* ListOf(int i) {
    HandlerList* lists[CommentaryRules::kHandlers] = {
        &gEventManager.m_KickEvents,        &gEventManager.m_BallControlEvents, &gEventManager.m_IncidentEvents,
        &gEventManager.m_BallReceivedEvents, &gEventManager.m_RestartTakenEvents, &gEventManager.m_SideEvents,
        &gEventManager.m_PeriodEvents,      &gEventManager.m_CutsceneEvents,    &gEventManager.m_SkillMoveEvents,
        &gEventManager.m_TackleEvents,      &gEventManager.m_SubstitutionEvents, &gEventManager.m_ShotEvents,
        &gEventManager.m_ShotResultEvents};
    return lists[i];
}
// Each member casts its untyped pointer to the record of the list at the same index in ListOf(),
// so a swapped pair would still compile and then read the wrong struct.
constexpr Member kMembers[CommentaryRules::kHandlers] = {
    &CommentaryRules::OnKick,       &CommentaryRules::OnBallControl, &CommentaryRules::OnIncident,
    &CommentaryRules::OnBallReceived, &CommentaryRules::OnRestart,   &CommentaryRules::OnSide,
    &CommentaryRules::OnPeriod,     &CommentaryRules::OnCutscene,    &CommentaryRules::OnSkillMove,
    &CommentaryRules::OnTackle,     &CommentaryRules::OnSubstitution, &CommentaryRules::OnShot,
    &CommentaryRules::OnShotOutcome};
}  // namespace

// A second call while subscribed returns at once: it neither clears the running match's state nor
// adds the handlers twice.
void CommentaryRules::Subscribe() {
    if (m_Subscribed) return;
    Reset();
    // Each match starts with an empty queue and draws of its own; the
    // lines' holds go on from the match before, so that a second match of
    // the run does not open with the lines the first one just used.
    Commentary::SetRollSeed(0x2545F491u);
    // The roll seed is a constant, while this one is mixed from the presentation generator's
    // current state, so the draws can differ from match to match.
    Commentary::SeedDraws(PresentationRandom::GetState() ^ 0x9E3779B9u);
    // Without a speech bank there is no queue to empty, and the rules are still subscribed.
    if (SpeechBank* bank = SpeechBank::Get()) bank->Queue()->Cut(true);
    for (int i = 0; i < kHandlers; ++i) {
        // The handler is bound to this object and its member before it goes on the list, so the
        // list does not receive an unbound one.
        StorableHandlerMaker::ConstructHandlerImpl(m_Handlers[i], this, kMembers[i]);
        HandlerList::Add(*ListOf(i), m_Handlers[i]);
    }
    m_Subscribed = true;
}

// Walks the same index order as Subscribe(), so each handler leaves the list it was added to. When
// not subscribed it does nothing, which lets the destructor call it in either state.
void CommentaryRules::Unsubscribe() {
    if (!m_Subscribed) return;
    for (int i = 0; i < kHandlers; ++i) HandlerList::Remove(*ListOf(i), m_Handlers[i]);
    m_Subscribed = false;
}

// ------------------------------------------------------- speaking, tagged

void CommentaryRules::Say(int group, int alternative, int urgency) {
    // m_Rule is the number the running RuleE* stored on entry. Speaking through this helper keeps
    // the tag right even after other Commentary calls in between.
    Commentary::SetRule(m_Rule);
    Commentary::Say(group, alternative, urgency);
}

void CommentaryRules::SayFirst(std::initializer_list<int> groups) {
    // Takes at most eight groups and silently drops the rest; the longest list in the rules has
    // seven. An entry of -1 is not filtered out here: it takes up a place and is passed on.
    int ids[8];
    int n = 0;
    for (int g : groups)
        if (n < 8) ids[n++] = g;
    Commentary::SetRule(m_Rule);
    Commentary::SayFirstAvailable(n, ids);
}

// Speaks the line RuleE3 stored, when RuleE8 sees cutscene kind 3, 6 or 7. The flag can be set
// with no group, as after a period's end; then nothing is said. Either way the flag and the groups
// are cleared, so a stored line is spoken once and the rules that wait on s.pending talk again.
void CommentaryRules::SayPending() {
    State& s = m_State;
    if (s.pending && s.pendingGroup != -1) {
        Commentary::SetRule(m_Rule);
        Commentary::Say(s.pendingGroup, s.pendingAlternative, 0);
    }
    s.pending = false;
    s.pendingGroup = s.pendingAlternative = -1;
}

// Starts a new possession. With lastToucher at -1 the next CountTouch() counts as touch 1, whoever
// makes it. The kick time and the last ball kind are left alone, because callers still compare
// against them.
void CommentaryRules::SetPossession(int side, int player) {
    State& s = m_State;
    s.side = side;
    s.player = player;
    s.lastToucher = -1;
    s.touched = false;
    s.touchCount = 0;
    s.receptions = 0;
    s.possessionStart = Now();
}

// Counts changes of player, not kicks: touches by A, A, B, A give a touchCount of 3. RuleE1 and
// RuleE4 turn this count into the passing lines.
void CommentaryRules::CountTouch(int player) {
    State& s = m_State;
    if (player != s.lastToucher) {
        s.lastToucher = player;
        ++s.touchCount;
    }
    s.touched = true;
}

// ------------------------------------------------------------- the handlers

void CommentaryRules::OnKick(const void* event) {
    const PlayEventRecord* e = static_cast<const PlayEventRecord*>(event);
    if (!e) return;
    Kick r;
    r.kind = e->code;
    r.player = e->player;
    r.side = e->side;
    r.receiver = e->receiver;
    float width = 0.0f, length = 0.0f;
    MatchQuery::GetPitchSize(width, length);
    // Scales the kick to half-pitch units, so that the goal lines lie at x -1 and 1. With a length
    // of 10500 the divisor is 52.5 and an x of 42 becomes 0.8. The thresholds in the rules are in
    // these units. A size of zero leaves the coordinate unscaled rather than dividing by it.
    r.start = e->origin;
    if (length > 0.0f) r.start.x /= length / 200.0f;
    if (width > 0.0f) r.start.z /= width / 200.0f;
    HandleKick(r);
}

// The ball-control list says who took the ball: the rules' carrier record
// tells whether it changed sides (kind 1) or stayed (3), and whether the
// carrier is new (sub-kind 1) or broke away into the half he attacks (2).
void CommentaryRules::OnBallControl(const void* event) {
    const BallControlEventRecord* e = static_cast<const BallControlEventRecord*>(event);
    // Sides other than 0 and 1 stop here, before the side is used to look up a player's position
    // or a team's end.
    if (!e || e->side < 0 || e->side > 1) return;
    Carrier r;
    r.player = r.player2 = e->player;
    r.side = r.side2 = e->side;
    // Compared before HandleCarrier() runs, because RuleE2 overwrites m_State.side and
    // m_State.player with the new carrier.
    const bool otherSide = m_State.side != e->side;
    r.kind = otherSide ? 1 : 3;
    const Vec4 p = Commentary::GetPlayerPitchPosition(e->side, e->player);
    // A team whose end is 0 attacks towards positive x; with a nonzero end it attacks towards
    // negative x. At x 0.7 a side with end 0 is attacking and the other is not.
    const bool attacking = (p.x > 0.0f) != (Commentary::GetTeamEnd(e->side) != 0);
    // The breakaway is tested first, so a new carrier more than halfway into the attacked half
    // after a change of sides gets sub-kind 2, not 1. When neither test holds, the record keeps
    // its default sub-kind.
    if (otherSide && attacking && std::fabs(p.x) > 0.5f)
        r.subKind = 2;
    else if (m_State.player != e->player)
        r.subKind = 1;
    HandleCarrier(r);
}

void CommentaryRules::OnIncident(const void* event) {
    const IncidentReport* e = static_cast<const IncidentReport*>(event);
    if (!e || e->eventKind > 6) return;  // goals are the side list's; keepers' kicks are no offence
    Incident r;
    r.kind = e->eventKind;
    r.decision = e->decision;
    r.side = e->teamIndex;
    r.player = e->playerId;
    // Decision 1 counts as advantage for kinds 2, 4, 5 and 6, but not for 3. RuleE3 then sets the
    // stoppage to 1, which RuleE4, RuleE6 and RuleE12 keep, so a goal scored before the next
    // restart can still be told as one from an advantage.
    const bool foul = r.kind == 2 || (r.kind >= 4 && r.kind <= 6);
    r.advantage = foul && r.decision == 1 ? 1 : 0;
    HandleIncident(r);
}

// A pass of a team-mate taken: kind 5 along the ground, 6 in the air or a
// cross; anything else is kind 0.
void CommentaryRules::OnBallReceived(const void* event) {
    const BallReceivedEvent* e = static_cast<const BallReceivedEvent*>(event);
    if (!e) return;
    Received r;
    r.player = e->receiverId;
    r.side = e->receiverTeam;
    // A ball a player delivers to himself is no pass. It still goes on as kind 0, so RuleE4 learns
    // who has the ball without counting a reception.
    const bool mate = e->delivererTeam == e->receiverTeam && e->delivererId != e->receiverId;
    if (mate && (e->deliveryKind == 0)) r.kind = 5;
    else if (mate && (e->deliveryKind == 2 || e->deliveryKind == 4)) r.kind = 6;
    HandleReceived(r);
}

void CommentaryRules::OnRestart(const void* event) {
    const RestartTakenEvent* e = static_cast<const RestartTakenEvent*>(event);
    if (!e) return;
    HandleRestart(Restart{e->kind, e->side, e->playerId, e->distance});
}

// The side list: a goal (9), an own goal (1) or a near miss (3); the scorer
// is the score's newest goal of the side.
void CommentaryRules::OnSide(const void* event) {
    const SideEvent* e = static_cast<const SideEvent*>(event);
    if (!e) return;
    Side r;
    r.kind = e->m_Kind;
    r.side = e->m_Team;
    if ((r.kind == 9 || r.kind == 1) && (r.side == 0 || r.side == 1)) {
        // An own goal arrives with the side that put it in and is listed under the other one: kind
        // 1 with side 0 looks in side 1's list.
        const int listed = r.kind == 1 ? 1 - r.side : r.side;
        // The score must already include this goal when the event comes: with two goals the newest
        // is entry 1. A count of zero or above the list's size leaves r.player at its default.
        const int goals = listed == 0 ? gMatchAdmin.m_HomeGoals : gMatchAdmin.m_AwayGoals;
        if (goals > 0 && goals <= MatchAdmin::kMaxGoals)
            r.player = MatchAdmin::GoalScorer(gMatchAdmin.m_GoalLists[listed][goals - 1]);
        // From here on the side is the one credited with the goal, for own goals too.
        r.side = listed;
    }
    HandleSide(r);
}

void CommentaryRules::OnPeriod(const void* event) {
    // The payload is a bare 32-bit number, not a struct.
    if (event) HandlePeriod(*static_cast<const std::int32_t*>(event));
}

void CommentaryRules::OnCutscene(const void* event) {
    if (event) HandleCutscene(static_cast<const CutsceneEvent*>(event)->code);
}

void CommentaryRules::OnSkillMove(const void* event) {
    const SkillMoveEvent* e = static_cast<const SkillMoveEvent*>(event);
    // Folds the move codes into kinds 1 to 3, for example 7 becomes 2. RuleE10 has one line for
    // each kind.
    if (e) HandleSkillMove(e->moveCode % 3 + 1, e->playerId);
}

void CommentaryRules::OnTackle(const void* event) {
    const TackleRecord* e = static_cast<const TackleRecord*>(event);
    // The braces fill Challenge by position, so this order must follow the struct's declaration.
    // The grade arrives as the touch kind that RuleE10 switches on.
    if (e) HandleChallenge(Challenge{e->m_Kind, e->m_PlayerId, e->m_Team, e->m_Grade, e->m_OtherPlayerId});
}

void CommentaryRules::OnSubstitution(const void*) { HandleSubstitution(); }

// A shot struck: its kind by the kick, its distance from the goal in feet
// and its speed.
void CommentaryRules::OnShot(const void* event) {
    const PaShot::ShotEvent* e = static_cast<const PaShot::ShotEvent*>(event);
    if (!e) return;
    Shot r;
    // RuleE12 switches on these kinds, not on the motion codes, so a code not listed here is told
    // like an ordinary shot of kind 0.
    switch (e->motionCode) {
    case 12: r.kind = 3; break;
    case 17: r.kind = 2; break;
    case 18: r.kind = 5; break;
    case 19: r.kind = 7; break;
    case 24: r.kind = 9; break;
    case 25: r.kind = 1; break;
    default: r.kind = 0; break;
    }
    r.side = e->team;
    r.player = e->shooterId;
    // Measures to the goal of the other side, scaled down by 100 to the contact point's unit. A
    // side other than 0 or 1 is measured from the middle of the pitch.
    const float goalX = r.side == 0 || r.side == 1 ? MatchQuery::GetGoalX(1 - r.side) / 100.0f : 0.0f;
    const float dx = e->contactPoint.x - goalX, dz = e->contactPoint.z;
    // A ball struck 20 metres straight out gives 20 * 3.28 = 65.6 feet, which ShotDistance() puts
    // in its 60 to 90 band.
    r.distance = std::sqrt(dx * dx + dz * dz) * 3.28f;
    r.speed = e->speed;
    HandleShot(r);
}

void CommentaryRules::OnShotOutcome(const void* event) {
    const ShotOutcomeRecord* e = static_cast<const ShotOutcomeRecord*>(event);
    if (!e) return;
    // The third word: the outcome of a set piece's delivery (a touch).
    const int third = e->code == ShotOutcomeRecord::kKeeperTouch || e->code == ShotOutcomeRecord::kOtherTouch ? 1 : 0;
    HandleOutcome(Outcome{e->code, e->shooterId, third});
}

// Kicks are ignored while m_Quiet is set. Otherwise a kick lifts the hold a goal put on, so
// incidents and challenges are heard again once play moves. The hold is lifted before the rule
// runs and whether or not a line is spoken.
void CommentaryRules::HandleKick(const Kick& r) {
    if (m_Quiet) return;
    m_Hold = false;
    RuleE1(r);
}
// Neither gate applies here: RuleE2 must keep the carrier in m_State up to date even when nothing
// may be said.
void CommentaryRules::HandleCarrier(const Carrier& r) { RuleE2(r); }
// Between a goal and the next kick or cutscene, incidents are dropped whole, so they change
// neither the stoppage nor the pending line.
void CommentaryRules::HandleIncident(const Incident& r) {
    if (!m_Hold) RuleE3(r);
}
void CommentaryRules::HandleReceived(const Received& r) {
    if (!m_Quiet) RuleE4(r);
}
void CommentaryRules::HandleRestart(const Restart& r) {
    if (!m_Quiet) RuleE5(r);
}
// Kind 9 sets the hold before the rule speaks; an own goal, kind 1, does not set it.
void CommentaryRules::HandleSide(const Side& r) {
    if (r.kind == 9) m_Hold = true;
    RuleE6(r);
}
// Each period event decides m_Quiet afresh: kinds 1, 3, 5, 7 and 13 set it and the others clear
// it. While it is set, kicks, receptions, restarts and skill moves are dropped.
void CommentaryRules::HandlePeriod(int kind) {
    m_Quiet = kind == 1 || kind == 3 || kind == 5 || kind == 7 || kind == 13;
    RuleE7(kind);
}
// Kind 2 is ignored completely, so it does not end the hold after a goal. The other kinds do,
// including those for which RuleE8 has nothing to say.
void CommentaryRules::HandleCutscene(int kind) {
    if (kind == 2) return;
    m_Hold = false;
    RuleE8(kind);
}
void CommentaryRules::HandleSkillMove(int kind, int player) {
    if (!m_Quiet) RuleE9(kind, player);
}
void CommentaryRules::HandleChallenge(const Challenge& r) {
    if (!m_Hold) RuleE10(r);
}
void CommentaryRules::HandleSubstitution() { RuleE11(); }
void CommentaryRules::HandleShot(const Shot& r) { RuleE12(r); }
// Third is 1 for the two touch codes alone, so other shot results end here.
void CommentaryRules::HandleOutcome(const Outcome& r) {
    if (r.third != 0) RuleE13(r);
}

// ------------------------------------------------------------------ E1 kicks

void CommentaryRules::RuleE1(const Kick& r) {
    m_Rule = 1;
    Commentary::SetRule(m_Rule);
    State& s = m_State;
    const float now = Now();
    // Taken before lastKickTime is overwritten below; it decides whether this kick still belongs
    // to the same passing move.
    const float sinceKick = now - s.lastKickTime;
    s.lastKick = r.start;
    s.lastKickTime = now;
    s.lastBallKind = r.kind;
    s.receiver.player = r.receiver;
    s.receiver.group = -1;
    s.receiver.chain = false;
    // A kick that is no strike clears the flag again, so RuleE3 speaks of a shot when the strike
    // was the last kick.
    s.afterShot = ClassA(r.kind);
    // The kick has been recorded by now. Carriers, shots and incidents read it later, so this
    // return may silence the rule but must not come before the assignments.
    if (s.pending || Commentary::GetMinute() < 1) return;
    // The paths below all run on to the reset at the end. A return added in between would leave
    // the following lines with this window.
    Commentary::SetUrgency(false, 2.0f);
    const Vec4& p = r.start;
    // h is true in the half the side attacks. d is a box in front of either goal, so the two
    // belong together: for a team with end 0, x 0.8 near the middle is the area it attacks and x
    // -0.8 its own.
    const bool h = (p.x > 0.0f) != (Commentary::GetTeamEnd(r.side) != 0);
    const bool d = std::fabs(p.x) > 0.65f && std::fabs(p.z) < 0.6f;
    if (GameSfx::IsLongPassKickType(r.kind)) {
        // A long ball: from deep in his own half, from midfield, or into the
        // area from the half he attacks.
        if (!h)
            Say(d ? 71 : 72);
        else if (d)
            Say(75);
        else
            Say(std::fabs(p.x) > 0.3f ? 74 : 73);
        // Marks the receiver of a long ball, so that NameReceiver() calls ShutUp() before his
        // name. The new possession starts with no touch counted: the long ball itself does not
        // open a run of passes.
        s.receiver.chain = true;
        SetPossession(r.side, r.player);
    } else if (ClassA(r.kind)) {
        // A strike: from distance or from close in.
        const float toGoal = 1.0f - std::fabs(p.x);
        // Less than 0.2 from the goal line means x beyond 0.8 in the attacked half; a strike from
        // elsewhere gets 332.
        Say(h && toGoal < 0.2f ? 474 : 332);
    } else if (r.side == s.side && sinceKick < 6.0f) {
        // A kick by the side in possession within 6 of the last one carries the move on. Two
        // players give group 738, three 739, five 741, and from six on it stays 742. A count of 1
        // has no passing line and falls to BuildUp() when the player's status is not zero.
        CountTouch(r.player);
        const int n = s.touchCount;
        if (s.touched && n >= 2) {
            Say(n >= 6 ? 742 : 736 + n);
        } else if (Commentary::GetPlayerStatus(r.side, r.player) != 0) {
            BuildUp(p, h, d, r.side, r.player);
        }
    } else {
        // Another side's kick, or one after too long a gap, opens a new possession and is its
        // first touch.
        SetPossession(r.side, r.player);
        CountTouch(r.player);
    }
    Commentary::SetUrgency(false, 100.0f);
}

// Describes where the move is, with h for the attacked half and d for the box in front of a goal.
// If the first reception was in the attacked area (s.danger) and the ball is back in the side's
// own half outside the box, 283 is said once. The central zone comes next, in either half. Only
// then does the attacked half matter, where four receptions outrank being in the box. Other
// positions stay silent.
void CommentaryRules::BuildUp(const Vec4& p, bool h, bool d, int, int) {
    State& s = m_State;
    if (s.danger && !h && !d) {
        Say(283);
        s.danger = false;
    } else if (std::fabs(p.x) < 0.55f && std::fabs(p.z) < 0.4f) {
        Say(284);
    } else if (h) {
        if (s.receptions >= 4)
            Say(285);
        else if (d)
            Say(286);
    }
}

// --------------------------------------------------------- E2 ball carriers

void CommentaryRules::NameReceiver() {
    State& s = m_State;
    const int id = s.receiver.player;
    const int side = s.side;
    // The name needs a real player, a nonzero status, a recording and someone not just named. It
    // is looked up under s.side, so the caller must have set both the side and s.receiver.player
    // first.
    if (id != -1 && Commentary::GetPlayerStatus(side, id) != 0 && Commentary::HasNameRecording(side, id) &&
        Commentary::IsNewPlayer(id, s.receiver.chain)) {
        // Remembered with the same chain flag that IsNewPlayer() was asked with, so the next check
        // compares like with like.
        Commentary::RememberPlayer(id, s.receiver.chain);
        Commentary::SetRule(m_Rule);
        if (s.receiver.chain) {
            Commentary::ShutUp();
            Commentary::SayPlayerName(id, 1);
        } else {
            Commentary::SayPlayerName(id, 0);
        }
        s.lastNaming = Now();
    } else if (s.receiver.group != -1) {
        Commentary::ForgetLastPlayer();
        if (s.receiver.chain) Commentary::ShutUp();
        Say(s.receiver.group, s.receiver.alternative, s.receiver.chain ? 2 : 1);
    }
}

// Speaks when the last kick is less than 3 old and the previous such remark more than 5.
// NewCarrier() writes the same lastPressure time, so each of the two holds the other back.
void CommentaryRules::PressureComment(int player, int side) {
    State& s = m_State;
    const float now = Now();
    if (now - s.lastPressure > 5.0f && Commentary::GetPlayerStatus(side, player) != 0 && now - s.lastKickTime < 3.0f) {
        s.lastPressure = now;
        Say(435);
    }
}

// Handles a player who has just taken the ball. With plenty of room around him PressureComment()
// takes over; otherwise the ball counts as won and a possession starts. The nearest opponent is
// asked for s.player, which RuleE2 has already set to the new carrier.
void CommentaryRules::NewCarrier(const Carrier& r) {
    State& s = m_State;
    const float now = Now();
    if ((r.player == s.player && r.side == s.side && s.situation == 5) || s.situation == 5 ||
        now - s.lastPressure < 5.0f || Commentary::GetPlayerStatus(r.side, r.player) == 0)
        return;
    const float nearest = Commentary::GetNearestOpponentDistance(s.side, s.player);
    // A distance above 10 is enough on its own; above 5 counts when the last ball kind was 2. A
    // distance of 7 after another kind goes on to the lines below.
    if (nearest > 10.0f || (nearest > 5.0f && s.lastBallKind == 2)) {
        PressureComment(r.player, r.side);
        return;
    }
    if (s.pending || s.stoppage == 4 || Commentary::GetMinute() < 1) return;
    // The time is noted even if the next test ends the method in silence, so the pause of 5 runs
    // from this carrier.
    s.lastPressure = now;
    if (s.situation != 1) return;
    // Kept because lastBallKind is set to 0 two lines on, while the choice of line still asks
    // whether the ball came from a strike.
    const int saved = s.lastBallKind;
    SetPossession(s.side, s.player);
    s.lastBallKind = 0;
    s.situation = 5;
    const Vec4 p = Commentary::GetPlayerPitchPosition(r.side, r.player);
    // Here h means the player's own half, the opposite of h in RuleE1, and d takes h in, so d is
    // his own area. A strike less than 2 ago that ends with him there gets 104, with 105 as the
    // alternative.
    const bool h = (p.x > 0.0f) == (Commentary::GetTeamEnd(r.side) != 0);
    const bool d = h && std::fabs(p.x) > 0.65f && std::fabs(p.z) < 0.6f;
    if (ClassA(saved) && d && now - s.lastKickTime < 2.0f)
        Say(104, 105);
    else if (h && d)
        SayFirst({85, 76});
    else
        Say(85);
}

// Records the carrier as broken away (situation 11) in every case, but speaks when the situation
// before was 1. As in NewCarrier(), h is his own half.
void CommentaryRules::Breakaway(const Carrier& r) {
    State& s = m_State;
    const int before = s.situation;
    s.situation = 11;
    s.player = r.player;
    s.side = r.side;
    const Vec4 p = Commentary::GetPlayerPitchPosition(r.side, r.player);
    const bool h = (p.x > 0.0f) == (Commentary::GetTeamEnd(r.side) != 0);
    const bool d = h && std::fabs(p.x) > 0.65f && std::fabs(p.z) < 0.6f;
    // Remembered for RuleE3: when an incident of kind 0 with decision 6, 7 or 8 follows, the
    // breakaway lines come before the others.
    if (s.stoppage == 4) s.breakaway = true;
    if (before != 1) return;
    if (ClassA(s.lastBallKind) && d && Now() - s.lastKickTime < 2.0f) {
        Say(104, 105);
        s.afterShot = true;
    } else {
        Say(ClassB(s.lastBallKind) ? 89 : 87);
    }
}

void CommentaryRules::RuleE2(const Carrier& r) {
    m_Rule = 2;
    Commentary::SetRule(m_Rule);
    State& s = m_State;
    // Kind 8 leaves before m_State is touched, so the carrier recorded earlier stays.
    if (r.kind == 8) return;
    Commentary::SetUrgency(true, 100.0f);
    // Written ahead of the silent returns, because the other rules need the current carrier even
    // during a pending line or a set piece. NameReceiver() also depends on these three.
    s.player = r.player2;
    s.side = r.side2;
    s.receiver.player = r.player2;
    if (s.pending || Commentary::GetMinute() < 1 || MatchQuery::IsSetPiece()) return;
    const int minute = Commentary::GetMinute();
    switch (r.kind) {
    case 0:
        if (minute >= 31 && Chance(20)) {
            const bool h = (s.lastKick.x > 0.0f) != (Commentary::GetTeamEnd(r.side) != 0);
            if (h && std::fabs(s.lastKick.x) > 0.3f) {
                // Counts 3 to 10 use entries 2 to 9 of group 477; other counts have no line here.
                const int n = Commentary::GetPlayerStat(r.side, r.player, 2);
                if (n >= 3 && n <= 10) Commentary::SayLineOf(477, n - 1, -1);
            }
        }
        if (r.subKind == 1) {
            s.receiver.group = -1;
            s.receiver.chain = false;
            if (s.receiver.player != -1) NameReceiver();
        }
        break;
    case 1:
    case 3:
        switch (r.subKind) {
        case 0:
            if (s.lastBallKind == 2) PressureComment(r.player, r.side);
            break;
        case 1: NewCarrier(r); break;
        case 2: Breakaway(r); break;
        case 4: s.situation = 11; break;
        case 5: s.situation = 11; SayFirst({433, 1001}); break;
        case 6: s.situation = 11; Say(1001); break;
        default: break;
        }
        // The one who has it now, when the line of play allows his name.
        if (r.subKind == 1 && Chance(40)) {
            // Only the fallback group is cleared. The chain flag stays as the last kick left it,
            // so the receiver of a long ball is still named by way of ShutUp().
            s.receiver.group = -1;
            NameReceiver();
        }
        break;
    case 2:
        if (minute >= 31 && Chance(10) && Commentary::GetPlayerStatus(r.side, r.player) != 0) {
            const int a = Commentary::GetTeamPercentage(r.side);
            if (r.player != -1 && Commentary::GetPlayerPercentage(r.side, r.player, 8, 9) >= 96) {
                Say(479);
            } else if (Chance(std::min(2 * std::abs(a - 50), 80) & ~1)) {
                const int line = a >= 56 && a <= 64 ? 0 : a >= 21 && a <= 26 ? 1 : a <= 10 ? 2
                               : a >= 76 && a <= 84 ? 3 : a >= 46 && a <= 54 ? 4 : -1;
                if (line >= 0) Commentary::SayLineOf(489, line, -1);
            }
        }
        break;
    case 4:
        if (minute >= 31 && Chance(30)) {
            const int n = Commentary::GetPlayerStat(r.side, r.player, 10);
            if (n >= 2 && n <= 9) Commentary::SayLineOf(481, n - 2, -1);
        }
        break;
    case 5:
        s.situation = 10;
        if (Commentary::GetPlayerStatus(s.side, s.player) != 0) Say(89);
        break;
    default: break;
    }
    Commentary::SetUrgency(false, 100.0f);
}

// ----------------------------------------------------- E3 fouls and offences

bool CommentaryRules::FoulComment(int side, int player) {
    // Returns true when it has spoken, and the caller then leaves out its usual opening line. It
    // needs Roll(10) to give exactly 4, and match kinds 1, 4 and 5 are left out.
    const int kind = Commentary::GetMatchKind();
    if (Roll(10) != 4 || kind == 1 || kind == 4 || kind == 5) return false;
    const int b = Commentary::GetPlayerStat(side, player, 3) + Commentary::GetPlayerStat(side, player, 4) +
                  Commentary::GetPlayerStat(side, player, 5);
    const int c = Commentary::GetCompetitionId();
    if (c == 14 || c == 20 || c == 21 || c == 79) {
        const int line = b == 1 ? 0 : b == 5 ? 1 : b == 10 ? 2 : b == 20 ? 3 : b > 20 ? 4 : -1;
        if (line < 0 || !Commentary::IsLineAvailable(488, line)) return false;
        Commentary::SayLineOf(488, line, -1);
        return true;
    }
    if (b < 1 || b > 10 || !Commentary::IsLineAvailable(487, b - 1)) return false;
    Commentary::SayLineOf(487, b - 1, -1);
    return true;
}

void CommentaryRules::RuleE3(const Incident& r) {
    m_Rule = 3;
    Commentary::SetRule(m_Rule);
    State& s = m_State;
    const int k = r.kind, d = r.decision;
    Commentary::SetUrgency(false, 100.0f);
    // An incident replaces the stored line of the one before, even if that was never spoken.
    s.pendingGroup = s.pendingAlternative = -1;
    // With decisions 0 and 1 the recorded carrier is kept; with the others nobody is in possession
    // until a rule names someone.
    if (d != 0 && d != 1) {
        s.side = -1;
        s.player = -1;
    } else {
        Commentary::SetUrgency(true, 100.0f);
    }
    // The branches below ask what came before the incident, so the old situation is saved before 3
    // replaces it.
    const int before = s.situation;
    s.situation = 3;
    // Starts as true, which keeps the kick, carrier, reception, challenge and shot rules quiet.
    // Branches where nothing has to wait clear it again; otherwise SayPending(), the start of a
    // period or a later incident does.
    s.pending = true;
    const int c = Commentary::GetSideLineIndex(r.side == 0 || r.side == 1 ? 1 - r.side : 0);
    if (r.advantage) {
        s.stoppage = 1;
    } else {
        switch (d) {
        case 0:
        case 1: s.stoppage = 0; s.situation = 21; s.pending = false; break;
        case 6: s.stoppage = 3; s.pending = false; break;
        case 7: s.stoppage = 6; break;
        case 8: s.stoppage = 8; s.situation = 8; break;
        case 2: case 3: case 4: case 5: s.stoppage = 4; break;
        default: break;
        }
    }
    // Stores the line to be said over the cutscene, when RuleE8 calls SayPending(). The second
    // number is its alternative, or -1 for none.
    auto setPending = [&](int g, int a) {
        s.pending = true;
        s.pendingGroup = g;
        s.pendingAlternative = a;
    };
    // Says one opening, never two: the line on the player's record if FoulComment() finds one,
    // else 314.
    auto cardPrelude = [&] {
        if (!FoulComment(r.side, r.player)) Say(314, -1, 1);
    };
    auto setPiecePrelude = [&] {
        if (!FoulComment(r.side, r.player)) SayFirst({433, 1001});
    };
    auto advantageLine = [&](int otherwise) {
        if (c >= 0 && Chance(30) && Commentary::IsLineAvailable(325, c))
            Commentary::SayLineOf(325, c, -1);
        else
            Say(otherwise);
    };
    const bool advantage = s.stoppage == 1;
    if (d == 9) {
        Say(462);
    } else if (k == 0) {
        Commentary::SetUrgency(false, 2.0f);
        const int throwIn = r.side == 1 ? 512 : 513;
        // The order is the priority: a breakaway, then a strike as the last kick, then the earlier
        // situation, then the general lines. Both flags are dropped after the chain whichever
        // branch spoke, so they explain one incident and not the next.
        if (s.breakaway && (d == 6 || d == 7 || d == 8)) {
            if (d == 6) Say(114, 726);
            if (d == 7) Say(727, 726);
            if (d == 8) Say(726);
        } else if (s.afterShot) {
            if (d == 6) Say(106);
            if (d == 7) Say(108);
            if (d == 8) Say(107);
        } else if (before == 1 && (d == 7 || d == 8)) {
            if (d == 7) {
                SayFirst({throwIn, 15, 334});
                s.situation = 7;
            } else {
                // An own goal sets s.restart, and the next decision 8 that reaches this test then
                // goes without its line. The flag is used up here.
                if (!s.restart) Say(84, 15);
                s.restart = false;
            }
        } else if (before == 4 && s.stoppage == 6) {
            // The situation was 4, so s.challenge still describes the tackle that led to this.
            if (s.challenge.kind == 2)
                SayFirst({733, 199, 184});
            else
                Say(184);
        } else if (d == 7) {
            SayFirst({throwIn, 15, 334});
        } else if (d == 6) {
            if (before == 14) {
                Say(260);
            } else {
                // The other side's count picks the group: 3 gives 518, and zero or more than five
                // gives 521. Should these not be available, 83 is the last in the list.
                const int n = r.side == 0 || r.side == 1 ? gMatchAdmin.GetTeamShotsOnTarget(1 - r.side) : 0;
                SayFirst({r.side == 1 ? 514 : 515, n >= 1 && n <= 5 ? 515 + n : 521, 83});
            }
            s.situation = 6;
        } else if (d == 8) {
            if (!s.restart) SayFirst({r.side == 1 ? 547 : 548, 333});
            s.restart = false;
        }
        s.breakaway = s.afterShot = false;
    } else if (k == 1) {
        s.pending = false;
        if (d == 0) {
            Say(317);
        } else {
            s.situation = 9;
            // One draw shares the choice: 1 tries the team's count, 2 the player's, and the rest
            // falls to 318. A team count of 4 is entry 2 of group 478. A draw of 1 with a count
            // outside 2 to 10 also ends at 318, while a draw of 2 with a player count of 1 says
            // nothing.
            const int roll = Roll(3);
            const int f = Commentary::GetOffsides(r.side);
            const int g = Commentary::GetPlayerStat(r.side, r.player, 17);
            if (f >= 2 && f <= 10 && roll == 1) {
                Commentary::SayLineOf(478, f - 2, -1);
            } else if (roll == 2 && g > 0) {
                if (g == 3) Say(817);
                else if (g == 4) Say(820);
                else if (g == 5 || g == 6) Say(819, 818);
                else if (g >= 7 && g <= 9) Say(818);
                else if (g == 10) Say(821, 818);
                else if (g != 1) Say(816);
            } else {
                Say(318);
            }
        }
    } else if (k == 2) {
        if (advantage) {
            advantageLine(324);
            if (d == 4) Say(354);
            if (d == 5) Say(432);
        } else if (d == 1) {
            Say(336);
        } else if (d == 2) {
            Say(323, 493);
            Say(355);
        } else if (d >= 3 && d <= 5) {
            cardPrelude();
            // The group for the decision waits for the cutscene, while 355 is said now.
            setPending(d == 3 ? 972 : d == 4 ? 354 : 312, -1);
            Say(355);
        } else {
            s.pending = false;
            Say(355);
        }
    } else if (k == 3) {
        if (Commentary::GetPlayerStatus(r.side, r.player) == 0) Say(299);
        if (d == 1) Say(336);
        else if (d == 2) { Say(319, 313); s.pending = false; }
        else if (d == 3) { cardPrelude(); setPending(320, 972); }
        else if (d == 4) { cardPrelude(); setPending(321, -1); }
        else if (d == 5) { cardPrelude(); setPending(322, 312); }
    } else if (k == 4) {
        // These come from the last challenge RuleE10 recorded: nf is 1 in the box before the
        // challenger's own goal, 2 further out in his half, and 0 elsewhere.
        const int nf = s.challenge.nearFar, ck = s.challenge.kind;
        if (advantage) {
            s.pendingGroup = s.pendingAlternative = -1;
            advantageLine(327);
            if (d == 4) Say(169);
            if (d == 5) Say(170);
        } else if (d == 1) {
            Say(nf == 1 ? 182 : nf == 2 ? 175 : 336);
        } else if (d == 2) {
            s.pending = false;
            if (c >= 0 && Commentary::IsLineAvailable(335, c))
                Commentary::SayLineOf(335, c, -1);
            else
                SayFirst({460, nf == 2 ? 176 : before == 4 ? 187 : -1,
                          ck == 1 ? 195 : ck == 2 ? 201 : r.side == 1 ? 543 : 544});
        } else if (d >= 3 && d <= 5) {
            setPiecePrelude();
            const int i = d - 3;
            static const int kNear[3][2] = {{177, 188}, {178, 189}, {179, 312}};
            static const int kOne[3][2] = {{196, 188}, {197, 189}, {198, 312}};
            static const int kTwo[3][2] = {{202, 188}, {203, 189}, {204, 312}};
            static const int kOther[3][2] = {{168, 188}, {169, 189}, {170, 190}};
            // The row is the decision less 3, and nf 2 outranks the challenge kind. Decision 4
            // with nf 0 and kind 2 takes the second row of kTwo: 203, with 189 as its alternative.
            const int(*t)[2] = nf == 2 ? kNear : ck == 1 ? kOne : ck == 2 ? kTwo : kOther;
            setPending(t[i][0], t[i][1]);
        } else {
            s.pending = false;
        }
    } else if (k == 5) {
        if (advantage) {
            advantageLine(327);
            if (d == 5) Say(213);
            if (d == 4) Say(212);
        } else if (d == 1) Say(336);
        else if (d == 2) { Say(187, 460); s.pending = false; }
        else if (d >= 3 && d <= 5) {
            setPiecePrelude();
            setPending(d == 3 ? 188 : d == 4 ? 212 : 213, d == 3 ? 972 : 312);
        }
    } else if (k == 6) {
        if (advantage) {
            advantageLine(326);
            if (d == 5) Say(316);
            if (d == 4) Say(463);
        } else if (d == 0) Say(88);
        else if (d == 1) Say(336);
        else if (d == 2) { Say(88); s.pending = false; }
        else if (d == 3) { cardPrelude(); setPending(315, 1008); }
        else if (d == 4) { cardPrelude(); setPending(463, -1); }
        else if (d == 5) { cardPrelude(); setPending(316, 312); }
    }
    Commentary::SetUrgency(false, 100.0f);
}

// ------------------------------------------------------ E4 the ball received

void CommentaryRules::RuleE4(const Received& r) {
    m_Rule = 4;
    Commentary::SetRule(m_Rule);
    State& s = m_State;
    // A ball taken in play ends the other stoppages, but an advantage (1) and the phase of period
    // kind 8 (2) outlast it.
    if (s.stoppage != 1 && s.stoppage != 2) s.stoppage = 0;
    s.side = r.side;
    s.player = r.player;
    if (s.pending || Commentary::GetMinute() <= 0) return;
    Commentary::SetUrgency(true, 100.0f);
    // After a challenge that left the ball loose, whoever takes it starts a new possession. If he
    // is not the challenger and less than 1 has passed, 165 tells that the challenger's side got
    // it and 167 that the other did.
    if (s.situation == 4) {
        if (s.lastBallKind == 2 || s.lastBallKind == 4) {
            SetPossession(r.side, r.player);
            if (r.player != s.challenge.player && Now() - s.challenge.time < 1.0f)
                Say(r.side == s.challenge.side ? 165 : 167);
        }
    } else if (r.kind == 5 || r.kind == 6) {
        ++s.receptions;
        const Vec4 p = Commentary::GetPlayerPitchPosition(s.side, s.player);
        const bool h = (p.x > 0.0f) != (Commentary::GetTeamEnd(s.side) != 0);
        const bool d = std::fabs(p.x) > 0.65f && std::fabs(p.z) < 0.6f;
        // The first reception of a possession is silent and just notes whether it was in the
        // attacked area, which BuildUp() uses later. Lines start with the second.
        if (s.receptions == 1) {
            s.danger = d && h;
        } else {
            bool said = false;
            if (s.touched && s.touchCount >= 2) {
                Say(s.touchCount >= 6 ? 742 : 736 + s.touchCount);
                said = true;
            }
            // RuleE1 calls BuildUp() for players whose status is not zero and this rule for those
            // with zero, so one player is not described by both.
            if (!said && Commentary::GetPlayerStatus(s.side, s.player) == 0) BuildUp(p, h, d, s.side, s.player);
        }
    }
    Commentary::SetUrgency(false, 100.0f);
}

// ------------------------------------------------------------- E5 restarts

void CommentaryRules::RuleE5(const Restart& r) {
    m_Rule = 5;
    Commentary::SetRule(m_Rule);
    State& s = m_State;
    Commentary::SetUrgency(false, 2.0f);
    // The restart ends an advantage and a stoppage of kind 4. The value 2 is left standing.
    if (s.stoppage == 1 || s.stoppage == 4) s.stoppage = 0;
    // RuleE6 reads 18 and 19 back when a side event follows directly, and has separate lines for
    // them.
    switch (r.kind) {
    case 1: s.situation = 20; break;
    case 2: s.situation = 19; break;
    case 3: s.situation = 18; break;
    case 4:
        s.situation = 0;
        if (r.distance > 20.0f) Say(1001);
        break;
    default: s.situation = 0; break;
    }
    Commentary::SetUrgency(false, 100.0f);
}

// ------------------------------------------------------------- E6 the sides

void CommentaryRules::RuleE6(const Side& r) {
    m_Rule = 6;
    Commentary::SetRule(m_Rule);
    State& s = m_State;
    Commentary::SetUrgency(false, 100.0f);
    const int before = s.situation;
    switch (r.kind) {
    case 1:
        Commentary::ShutUp();
        s.situation = 17;
        // Makes RuleE3 leave out one line for decision 8 later on.
        s.restart = true;
        if (Chance(50))
            Say(128, 127);
        else
            Say(127);
        Commentary::SetRule(m_Rule);
        Commentary::SayPlayerName(r.player, 0);
        break;
    case 2:
        s.goalSide = r.side;
        s.goalPlayer = r.player;
        if (Commentary::GetPlayerStatus(r.side, r.player) == 0) Say(294, 297);
        else Say(146, 137);
        PeriodSummary();
        break;
    case 3:
        if (!s.pending) SayFirst({291, 292, 293, 294, 295, 296, 297});
        break;
    case 6: Say(113); break;
    case 9: {
        // RuleE12 sees this value and stays silent if the shot event arrives after the goal.
        s.situation = 12;
        Commentary::CutQueue(0);
        // The stoppage is asked before the situation, so a goal during an advantage gets that line
        // even when it came straight from a restart.
        if (s.stoppage == 2) {
            if (Commentary::GetImportanceCode() == 10) Say(811, 309);
            else Say(124, 328);
        } else if (s.stoppage == 1) {
            Say(328, r.fifth == 1 ? 823 : -1);
        } else if (s.stoppage == 5) {
            Say(123, 121);
            s.stoppage = 0;
        } else if (before == 18) {
            Say(509);
        } else if (before == 19) {
            Say(508);
        } else if (before == 1 && s.lastBallKind == 11 && r.value > 0.1f) {
            SayFirst({121, 1007});
        } else {
            Say(121);
        }
        // Who scored, and what it makes the score.
        Commentary::SetRule(m_Rule);
        // The score is read now, so it must already include this goal, as OnSide() also assumes.
        // EndChains() has to follow, or later lines would join the chain.
        Commentary::BeginChain();
        Commentary::SayPlayerName(r.player, 1);
        Commentary::SayScoreShort(Commentary::GetGoals(0), Commentary::GetGoals(1));
        Commentary::EndChains();
        s.goalSide = r.side;
        s.goalPlayer = r.player;
        break;
    }
    case 10:
        if (before == 19) Say(504);
        else if (before == 18) { Say(109); s.situation = 0; }
        break;
    default: break;
    }
    if (s.stoppage != 1 && s.stoppage != 2) s.stoppage = 0;
}

// ----------------------------------------------------------- E7 the phases

int CommentaryRules::KickOffGroup(int competition, int stage, int adminValue) {
    struct Row {
        int id;
        int lines[5];  // stages 9, 10, 22, 23, other
    };
    static const Row kRows[] = {
        {9, {755, 755, 755, 755, 755}},   {13, {793, 794, 795, 792, 756}}, {16, {761, 762, 763, 760, 747}},
        {17, {780, 781, 782, 779, 752}},  {18, {768, 769, 770, 767, 749}}, {56, {772, 773, 774, 771, 750}},
        {59, {776, 777, 778, 775, 751}},  {60, {788, 789, 790, 787, 754}}, {61, {784, 785, 786, 783, 753}},
        {76, {801, 802, 803, 800, 758}},  {112, {797, 798, 799, 796, 757}}, {14, {764, 765, 766, 748, 300}},
    };
    static const int kShared[] = {8,  10, 11, 25, 29, 33, 37, 41,  45,  49,  50,  54,  57,  58,
                                  65, 69, 73, 81, 86, 90, 123, 126, 129, 132, 137, 140, 145, 150};
    static const int kPlain[] = {0,  1,  2,  4,  6,  20, 21, 23, 26, 27, 30, 31, 34, 35,  38,  39,  43,  46,  47, 51,
                                 52, 63, 64, 66, 68, 70, 74, 77, 85, 87, 89, 91, 121, 124, 127, 130, 131, 133, 138, 139, 141, 143};
    // Maps the stage to a column; each stage other than 9, 10, 22 and 23 shares the last one.
    // Competition 16 at stage 22 gives 763, and at stage 5 it gives 747.
    const int column = stage == 9 ? 0 : stage == 10 ? 1 : stage == 22 ? 2 : stage == 23 ? 3 : 4;
    // The two special cases come before the tables. This one ignores the stage, and competition 75
    // has no row at all.
    if (competition == 60 && adminValue == 2) return 790;
    if (competition == 75) return stage == 23 ? 804 : 759;
    for (const Row& row : kRows)
        if (row.id == competition) return row.lines[column];
    for (int id : kShared) {
        static const int kSharedLines[5] = {806, 807, 808, 805, 745};
        if (id == competition) return kSharedLines[column];
    }
    for (int id : kPlain)
        if (id == competition) return 746;
    // A competition in no table, such as 3, gives -1, and RuleE7 then uses the general group 300.
    return -1;
}

// Builds the score from pieces: the given group, the home name, home goals, the away name, away
// goals. Group 523 runs backwards from entry 80, so 2-1 is entry 2 of 522 and entry 79 of 523. If
// either team's name line is missing, the whole score goes through SayScore() instead, so the
// listener gets no half sentence.
void CommentaryRules::SaySideScore(int teamLineGroup) {
    const int h = Commentary::GetGoals(0), a = Commentary::GetGoals(1);
    Commentary::SetRule(m_Rule);
    if (Commentary::HasTeamLine(0, 0) && Commentary::HasTeamLine(1, 1)) {
        Commentary::BeginChain();
        Commentary::Say(teamLineGroup, -1, 0);
        Commentary::SayTeamLine(0, 0);
        Commentary::SayLineOf(522, h, -1);
        Commentary::SayTeamLine(1, 1);
        Commentary::SayLineOf(523, 80 - a, -1);
        Commentary::EndChains();
    } else {
        Commentary::SayScore(h, a);
    }
}

// Sums up the result, on period kind 14 and on side kind 2. When the stoppage is 2 the difference
// is taken over the aggregate goals. Differences of 1 to 3 use entries 0 to 2 of group 411, and 4
// or more share entry 3.
void CommentaryRules::PeriodSummary() {
    State& s = m_State;
    Commentary::BeginChain();
    Commentary::SetUrgency(false, 100.0f);
    const int diff = s.stoppage == 2 ? Commentary::GetAggregateGoals(0) - Commentary::GetAggregateGoals(1)
                                     : Commentary::GetGoals(0) - Commentary::GetGoals(1);
    if (diff != 0 && Chance(20)) Commentary::SayLineOf(411, std::min(std::abs(diff), 4) - 1, -1);
    Commentary::EndChains();
    Say(s.periodEnd == 3 ? 400 : 809);
    // Over two legs, where the tie stands.
    if (Commentary::IsTwoLegTie())
        Say(Commentary::GetAggregateGoals(0) == Commentary::GetAggregateGoals(1) ? 844 : 845);
    SaySideScore(814);
}

// Follows the periods. Of kinds 0 to 9 the odd ones set s.pending and the even ones clear it, so
// the rules that test the flag are silent between them. The score and the rule code are read once
// at the top.
void CommentaryRules::RuleE7(int kind) {
    m_Rule = 7;
    Commentary::SetRule(m_Rule);
    State& s = m_State;
    Commentary::SetUrgency(false, 100.0f);
    const int rule = Commentary::GetMatchRuleCode();
    const int h = Commentary::GetGoals(0), a = Commentary::GetGoals(1);
    switch (kind) {
    case 0: {
        Commentary::SetUrgency(false, 2.0f);
        Commentary::CutQueue(0);
        // Remembered here for kind 7, which comes later in the match. It is not cleared for other
        // rule codes; Reset() does that.
        if (rule == 4 || rule == 6 || rule == 8 || rule == 11) s.extraTime = true;
        const int mk = Commentary::GetMatchKind();
        // Match kinds 1, 4 and 5 skip the competition tables and keep -1, which ends as group 300.
        int group = -1;
        if (mk != 1 && mk != 4 && mk != 5)
            group = KickOffGroup(Commentary::GetCompetitionId(), Commentary::GetStageCode(), gMatchAdmin.m_LeagueKind);
        if (group == 746)
            Say(746, 300);
        else
            Say(group == -1 ? 300 : group, 300);
        s.pending = false;
        break;
    }
    case 1: {
        s.pending = true;
        Say(301, Commentary::GetWeather() == 2 ? 968 : -1);
        if (h != a && Commentary::GetGoals(h > a ? 0 : 1) >= 10) Say(360);
        const int total = h + a;
        // No goals give 437, one to four 440, and five or more 447.
        Say(total == 0 ? 437 : total <= 4 ? 440 : 447);
        SaySideScore(813);
        break;
    }
    case 2:
        s.pending = false;
        Commentary::SetUrgency(false, 2.0f);
        Commentary::CutQueue(0);
        SayFirst({h > a ? 448 : h < a ? 451 : -1, rule == 1 ? 969 : 302});
        break;
    case 3:
        Commentary::CutQueue(0);
        if (h == a) {
            if (rule == 2) Say(102);
            else if (rule == 3 || rule == 4 || rule == 9) Say(455);
            else if (rule >= 5 && rule <= 8) Say(304);
            else Say(361);
        }
        s.periodEnd = 0;
        s.pending = true;
        break;
    case 4: s.pending = false; break;
    case 5:
        Commentary::CutQueue(0);
        Say(h == a && (rule == 4 || rule == 6 || rule == 8 || rule == 11) ? 971 : 305, 305);
        s.pending = true;
        break;
    case 6:
        Commentary::SetUrgency(false, 2.0f);
        Commentary::CutQueue(0);
        Say(h == a && (rule == 4 || rule == 6 || rule == 8 || rule == 11) ? 970 : 306, 306);
        s.pending = false;
        break;
    case 7: {
        Commentary::CutQueue(0);
        // A two-leg tie is level on the aggregate, not on this match's score: after 0-1, a 1-0 win
        // is level here although h and a differ.
        const bool level = Commentary::IsTwoLegTie() ? Commentary::GetAggregateGoals(0) == Commentary::GetAggregateGoals(1)
                                                     : h == a;
        if (level && s.extraTime)
            Say(308, 980);
        else
            s.periodEnd = 1;
        s.pending = true;
        break;
    }
    case 8:
        s.pending = false;
        Say(rule == 6 || rule == 8 ? 308 : 102, rule == 6 || rule == 8 ? 102 : -1);
        // The restart, reception, side and shot rules all spare this value, so it lasts until an
        // incident or Reset() replaces it. It switches the goal and shot lines and makes
        // PeriodSummary() use the aggregate.
        s.stoppage = 2;
        break;
    case 9:
        s.periodEnd = 2;
        s.pending = true;
        break;
    case 14:
        PeriodSummary();
        break;
    default: break;
    }
    Commentary::SetUrgency(false, 100.0f);
}

// ------------------------------------------------ E8 the introduction, cards

void CommentaryRules::MatchIntroduction() {
    Commentary::ShutUp();
    Commentary::SetUrgency(false, 100.0f);
    const int comp = Commentary::GetCompetitionId(), importance = Commentary::GetImportanceCode();
    // Cleared for stadium 8 alone, whose opening is not followed by a weather line.
    bool weather = true;
    if (Commentary::GetMatchKind() == 4) {
        Say(928);
    } else if (Chance(50) && comp == 79 && importance != 10) {
        Say(893);
    } else if (comp == 18 && importance == 10) {
        Say(890);
    } else {
        switch (Commentary::GetStadiumCode()) {
        case 1: Say(870); break;
        case 2: Say(871); break;
        case 3: Say(876); break;
        case 5: Say(875); break;
        case 6: Say(872); break;
        case 7: Say(878); break;
        case 8: Say(873); weather = false; break;
        case 9: Say(886, 884); break;
        case 10: Say(885, 884); break;
        case 11: Say(877); break;
        case 12:
        case 14: Say(887, 884); break;
        case 13: Say(413); break;
        case 15: Say(883); break;
        case 17: Say(880); break;
        case 18: Say(950); break;
        case 19: Say(882); break;
        case 20: Say(879); break;
        case 22: Say(884); break;
        default: Say(888); break;
        }
    }
    // The occasion, and the two sides.
    Commentary::BeginChain();
    // The team lines follow only if an occasion line was chosen first. Match kind 4 gets neither.
    const int mk = Commentary::GetMatchKind();
    bool stage = false;
    if (mk == 1 || mk == 5) {
        if (Chance(30)) {
            Say(929);
            stage = true;
        }
    } else if (mk != 4 && Commentary::IsGroupAvailable(895 + (comp % 18))) {
        // The remainder keeps the group within 895 to 912, so competitions 18 apart share one: 20
        // and 38 both give 897.
        Say(895 + (comp % 18));
        stage = true;
    }
    if (stage) {
        Commentary::SetRule(m_Rule);
        if (Commentary::HasTeamLine(0, 2) && Commentary::HasTeamLine(1, 3) && comp != 20) {
            Commentary::SayTeamLine(0, 2);
            Commentary::SayTeamLine(1, 3);
        } else {
            Say(comp == 20 ? 989 : comp == 21 ? 990 : 991, 991);
        }
    }
    Commentary::EndChains();
    if (weather) {
        switch (Commentary::GetWeather()) {
        case 0: SayFirst({1004, 417}); break;
        case 1: Say(420); break;
        case 2: SayFirst({1005, 418}); break;
        case 3: SayFirst({1006, 419}); break;
        case 4: Say(416); break;
        default: break;
        }
    }
    bool crowd = false;
    // A language without the introduction lines always checks the crowd; the others do so on a
    // draw. Counts from 50 to 180 have no line, and then the pair 414 and 491 fills in where the
    // language has it.
    if (Chance(50) || !Commentary::IsLanguageWithIntroLines()) {
        const int count = Commentary::GetCrowdCount();
        if (count > 180) { Say(421); crowd = true; }
        if (count < 50) { Say(422); crowd = true; }
    }
    if (Commentary::IsLanguageWithIntroLines() && !crowd) {
        Commentary::BeginChain();
        Say(414);
        Say(491);
        Commentary::EndChains();
    }
    SeasonContext();
    if (importance == 8) Say(937);
    if (importance == 9) Say(936);
    if (importance == 4) Say(939);
}

// Adds a line on the point of the season. Stages 1 and 2 ask whether the match is a human one and
// where the sides stand in the table, while stage 3 asks for the table band alone. Other stages
// say nothing.
void CommentaryRules::SeasonContext() {
    const bool human = Commentary::IsHumanMatch();
    const int band = Commentary::GetTableBand();
    switch (Commentary::GetSeasonStage()) {
    case 1:
        if (human)
            SayFirst({351, 350});
        else if (band == 1)
            SayFirst({352, 350});
        else
            Say(350);
        break;
    case 2:
        Say(!human ? 551 : band == 1 ? 961 : band == 3 ? 962 : 353);
        break;
    case 3:
        Say(band == 1 ? 967 : band == 3 ? 966 : 833);
        break;
    default: break;
    }
}

// Kinds 3, 6 and 7 release the line an incident stored, and kind 1 opens the broadcast. Other
// kinds say nothing, though HandleCutscene() has already ended the hold.
void CommentaryRules::RuleE8(int kind) {
    m_Rule = 8;
    Commentary::SetRule(m_Rule);
    if (kind == 3 || kind == 6 || kind == 7) SayPending();
    else if (kind == 1) MatchIntroduction();
}

// ------------------------------------------------------ E9 skill moves

void CommentaryRules::RuleE9(int kind, int player) {
    m_Rule = 9;
    Commentary::SetRule(m_Rule);
    Commentary::SetUrgency(true, 100.0f);
    // Speaks no line itself. Situation 16, the kind and the player are kept for RuleE10, which
    // comments if the next challenge is on that player.
    m_State.situation = 16;
    m_State.skillKind = kind;
    m_State.skillPlayer = std::int16_t(player);
    Commentary::SetUrgency(false, 100.0f);
}

// --------------------------------------------------- E10 challenges

void CommentaryRules::RuleE10(const Challenge& r) {
    m_Rule = 10;
    Commentary::SetRule(m_Rule);
    State& s = m_State;
    if (s.pending || Commentary::GetMinute() < 1) return;
    Commentary::SetUrgency(true, 100.0f);
    // Stored before the position test, because RuleE3, RuleE4 and RuleE13 rely on the last
    // challenge even when this rule says nothing about it. nearFar starts at 0 for the same
    // reason: an early return must not leave the previous challenge's value.
    s.challenge.kind = r.challengeKind;
    s.challenge.side = r.side;
    s.challenge.player = r.challenger;
    s.challenge.touchKind = r.touchKind;
    s.challenge.time = Now();
    s.challenge.nearFar = 0;
    s.lastBallKind = r.touchKind;
    const int before = s.situation;
    s.situation = 4;
    const int other = r.side == 0 || r.side == 1 ? 1 - r.side : -1;
    const Vec4 a = Commentary::GetPlayerPitchPosition(r.side, r.challenger);
    const Vec4 b = Commentary::GetPlayerPitchPosition(other, r.opponent);
    // The challenge is spoken about only if it was on the recorded carrier and the two stand
    // within 0.2 of each other along both axes. Otherwise the state stays updated and the rule
    // ends.
    if (r.opponent != s.player || std::fabs(a.x - b.x) > 0.2f || std::fabs(a.z - b.z) > 0.2f) {
        Commentary::SetUrgency(false, 100.0f);
        return;
    }
    // Equality means the challenger is in his own half: 1 marks the box before his goal and 2 the
    // rest beyond 0.3 from halfway.
    if ((a.x > 0.0f) == (Commentary::GetTeamEnd(r.side) != 0)) {
        if (std::fabs(a.x) > 0.65f && std::fabs(a.z) < 0.6f) s.challenge.nearFar = 1;
        else if (std::fabs(a.x) > 0.3f) s.challenge.nearFar = 2;
    }
    const int t = r.touchKind;
    // Touch kinds 3 and 5 count as a touch by the challenger. After the others the ball belongs to
    // nobody, and RuleE4 or RuleE2 names the next owner.
    if (t == 3 || t == 5) {
        CountTouch(r.challenger);
    } else {
        s.side = -1;
        s.player = -1;
    }
    // The player who did the skill move has been challenged with touch kind 3 or 5. The rule ends
    // here even when the draw fails, so the ordinary lines do not take its place.
    if (before == 16 && (t == 3 || t == 5) && r.opponent == s.skillPlayer) {
        if (Chance(30)) Say(s.skillKind == 1 ? 239 : s.skillKind == 2 ? 230 : 234);
        Commentary::SetUrgency(false, 100.0f);
        return;
    }
    // The lines that depend on the touch alone. The challenge kinds below use their own line where
    // they have one and fall back on this.
    auto outcome = [&] {
        switch (t) {
        case 2:
            if (s.challenge.nearFar == 1) Say(180);
            else if (Now() - s.possessionStart < 2.0f) Say(457, 185);
            else Say(166);
            break;
        case 3:
            if (s.player != -1 && r.challengeKind == 1) Say(1009);
            else if (Commentary::GetPlayerStatus(r.side, r.challenger) == 3) Say(2);
            break;
        case 4: Say(186, 164); break;
        case 5: Say(173); break;
        default: break;
        }
    };
    switch (r.challengeKind) {
    case 1:
        if (t == 2) Say(193);
        else if (t == 3 || t == 5) Say(194);
        else outcome();
        break;
    case 2:
        if (t == 4) Say(200);
        else outcome();
        break;
    case 3:
    case 4: outcome(); break;
    case 5:
        Commentary::SetUrgency(false, 2.0f);
        if (t == 2) Say(461);
        if (t == 4) Say(104);
        break;
    default: break;
    }
    // A challenger with a record to speak of, late in a match his side is in.
    if (Commentary::GetPlayerStatus(r.side, r.challenger) != 0 && Commentary::GetMinute() >= 46 &&
        Commentary::GetGoals(other) < 2 && Lead(r.side) >= 0) {
        const int roll = Roll(10);
        const int n = Commentary::GetPlayerStat(r.side, r.challenger, 14);
        if (roll == 4) {
            if (n >= 9) Commentary::SayLineOf(480, 2, -1);
            else if (n >= 7) Commentary::SayLineOf(480, 1, -1);
            else if (n >= 5) Commentary::SayLineOf(480, 0, -1);
        } else if (roll == 3) {
            if (Commentary::GetPlayerPercentage(r.side, r.challenger, 14, 15) >= 93 && n >= 7) Say(994);
        } else if (roll == 5) {
            const int p = Commentary::GetTeamStatPercentage(r.side);
            const int line = p >= 99 ? 4 : p >= 46 && p <= 54 ? 1 : p >= 74 && p <= 76 ? 2 : p >= 78 && p <= 81 ? 3 : -1;
            if (line >= 0) Commentary::SayLineOf(490, line, -1);
        }
    }
    Commentary::SetUrgency(false, 100.0f);
}

// ------------------------------------------------------ E11 substitutions

void CommentaryRules::RuleE11() {
    m_Rule = 11;
    Commentary::SetRule(m_Rule);
    // This is the window the other rules go back to when they finish, so the many returns below
    // need no reset.
    Commentary::SetUrgency(false, 100.0f);
    // One draw serves the three tests below, and a test that fails passes on to the next. A draw
    // of 1 with shirt 25 going off still tries the shirt coming on, and then the minute lines.
    const int roll = Roll(10);
    const int home = Commentary::GetPendingSubstitutionCount(0), away = Commentary::GetPendingSubstitutionCount(1);
    // The side with more changes waiting is the one spoken of; equal counts go to side 1.
    const int e = home > away ? 0 : 1;
    const int count = std::max(home, away);
    int off = -1, on = -1;
    Commentary::GetPendingSubstitution(e, off, on);
    const int minute = Commentary::GetMinute();
    // Holds the number before this event, so it is 0 for the first. It is counted ahead of the
    // returns, so that events told by another line count too.
    const int first = m_State.substitutions++;
    if (count == 2) {
        Say(553);
        return;
    }
    if (count == 3 && minute < 80 && Lead(e) < 2) {
        Say(554);
        return;
    }
    if (off != -1 && gMatchManager.GetTeamManager(e).IsPlayerUnavailable(short(off))) {
        Say(minute < 23 ? 840 : minute < 46 ? 841 : 383, 383);
        return;
    }
    const int offNumber = Commentary::GetShirtNumber(e, off), onNumber = Commentary::GetShirtNumber(e, on);
    if (roll < 2 && offNumber >= 1 && offNumber <= 20) {
        Commentary::SayLineOf(374, offNumber - 1, -1);
        return;
    }
    if (roll < 4 && onNumber >= 1 && onNumber <= 20) {
        Commentary::SayLineOf(375, onNumber - 1, -1);
        return;
    }
    if (roll < 7) {
        // The latest minutes are tested first, since minute 110 would also pass the earlier
        // limits. Minute 80 gives 387 for a side that is level or behind and 386 for one that
        // leads. Up to minute 22 a second change finds no line here and goes on to the roles.
        if (minute >= 106 && Level()) return Say(389);
        if (minute >= 91 && Level()) return Say(388);
        if (minute >= 71 && Lead(e) <= 0) return Say(387);
        if (minute >= 46) return Say(386);
        if (minute <= 22 && first == 0) return Say(384);
        if (minute > 22) return Say(385);
    }
    // The roles of the two players decide when nothing above has spoken. An earlier completed
    // change involving the outgoing player comes first, then role 0, then equal roles, then the
    // two swaps between 1 and 3.
    const int t = Commentary::GetPlayerRole(e, off), n = Commentary::GetPlayerRole(e, on);
    if (Commentary::HasCompletedSubstitution(e, off)) Say(376);
    else if (t == 0) Say(556);
    else if (t == n) Say(t == 3 ? 953 : t == 1 ? 952 : 379);
    else if (t == 1 && n == 3) Say(378);
    else if (t == 3 && n == 1) Say(Lead(e) > 0 ? 960 : 377);
    else Say(380);
}

// ---------------------------------------------------------------- E12 shots

bool CommentaryRules::ShotDistance(float d) {
    // The distance is in feet, as OnShot() computes it. False means nothing was said, and the
    // caller then uses a line of its own: at 45 feet it says 251 if the draw of 70 succeeds and
    // otherwise returns false. From 60 feet on it speaks every time.
    if (d < 30.0f) {
        if (!Chance(50)) return false;
        Say(252);
    } else if (d < 60.0f) {
        if (!Chance(70)) return false;
        Say(251);
    } else if (d < 90.0f) {
        Say(250);
    } else {
        Say(249);
    }
    return true;
}

void CommentaryRules::ShooterRecord(int side, int player) {
    if (!Chance(50)) return;
    const int n = Commentary::GetPlayerStat(side, player, 20);
    // The more the player has, the likelier the line: 3 gives 30, and from 8 on it stays at 80.
    // Nothing is said when his side is behind.
    if (n <= 0 || !Chance(std::min(10 * n, 80)) || Lead(side) < 0) return;
    const int other = Commentary::GetGoals(1 - side);
    if (other == 1) {
        // The other side's goals choose the group, 943 for one and 476 for none; with two or more
        // there is no line. The gaps are deliberate silences: a count of 4 has a line against none
        // but not against one.
        const int line = n == 2 ? 0 : n >= 5 && n <= 7 ? 2 : n == 8 ? 3 : n == 9 ? 4 : n >= 10 && n <= 12 ? 5 : -1;
        if (line >= 0) Commentary::SayLineOf(943, line, -1);
    } else if (other == 0) {
        const int line = n == 2 && Commentary::GetMinute() <= 9 ? 0 : n == 3 || n == 4 ? 1 : n >= 6 && n <= 8 ? 2
                       : n == 9 || n == 10 ? 3 : n == 11 || n == 12 ? 4 : -1;
        if (line >= 0) Commentary::SayLineOf(476, line, -1);
    }
}

void CommentaryRules::RuleE12(const Shot& r) {
    m_Rule = 12;
    Commentary::SetRule(m_Rule);
    State& s = m_State;
    if (s.pending) return;
    Commentary::SetUrgency(false, 4.0f);
    const int before = s.situation;
    // Saved because the header case below asks for the kick code that came before. From here until
    // the next kick or challenge, lastBallKind holds a shot kind, not a kick code.
    const int previous = s.lastBallKind;
    s.situation = 13;
    s.lastBallKind = r.kind;
    const float d = r.distance;
    // After a goal the shot has already been told, so nothing is said unless the stoppage is 2.
    if (before == 12 && s.stoppage != 2) {
    } else if (s.stoppage == 2 && gMatchAdmin.m_ShootoutGoals[0] + gMatchAdmin.m_ShootoutGoals[1] > 0) {
        Say(249);
        Say(310);
    } else if (s.stoppage == 1 || s.stoppage == 2) {
        Say(d > 0.5f ? 249 : 277);
    } else {
        switch (r.kind) {
        case 0:
        case 9:
            if (Chance(50) && Commentary::IsGroupAvailable(253)) Say(253);
            else if (!ShotDistance(d)) Say(253);
            break;
        case 1: Say(274); break;
        case 2: {
            // A successful draw skips the distance line, and so does a refusal by ShotDistance();
            // both lead to the lines for this kind of shot.
            const bool said = !Chance(20) && ShotDistance(d);
            if (!said) {
                if (r.flag1 == 0) {
                    if (r.flag2) s.situation = 14;
                    else Say(254);
                } else {
                    Say(259);
                }
            }
            break;
        }
        case 3:
            // Lets RuleE3 answer decision 6 with 260 instead of its general lines.
            s.situation = 14;
            Say(previous == 12 ? 261 : 255);
            break;
        case 5: Say(r.flag1 || r.flag2 ? 105 : 257); break;
        case 7:
            if (r.flag1 || r.flag2) {
                if (Chance(20) && r.speed > 22.0f) Say(258);
                else Say(r.speed > 15.0f ? 250 : 251);
            } else if (r.speed > 15.0f) {
                Say(105);
            }
            break;
        default: break;
        }
        ShooterRecord(r.side, r.player);
    }
    if (s.stoppage != 1 && s.stoppage != 2) s.stoppage = 0;
    Commentary::SetUrgency(false, 100.0f);
}

// -------------------------------------------------- E13 set-piece outcomes

void CommentaryRules::RuleE13(const Outcome& r) {
    m_Rule = 13;
    Commentary::SetRule(m_Rule);
    const State& s = m_State;
    // A touch is worth a line only straight after a challenge; anything else in between has
    // changed the situation.
    if (s.situation != 4) return;
    Commentary::SetUrgency(false, 5.0f);
    // Tells whether the touch came from the player who made the last challenge. If so 191 is among
    // the choices, and if not 172 is, with the challenge kind deciding what is tried before them.
    const bool same = r.player == s.challenge.player;
    if (s.challenge.kind == 1)
        same ? SayFirst({439, 191}) : SayFirst({439, 172, 192});
    else if (s.challenge.kind == 2)
        same ? SayFirst({205, 191}) : SayFirst({206, 172, 192});
    else
        same ? Say(191) : SayFirst({172, 172});
    Commentary::SetUrgency(false, 100.0f);
}
