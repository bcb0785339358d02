/*
 * Decides which opponent a defender marks, in which mode, and where he stands to do it.
 * ComputeMarkCost fills an entry per opponent with a suitability and a priority; Update, when the
 * player is in focus, lets ChooseMark try the opponents by priority. SetMark and Release commit
 * the choice: they change the mark, queue a role where the class differs and have the team's
 * TeamMarking table recompute costs. The entries use the table's index, so one index means the
 * same opponent for each teammate. ComputeTarget turns mark and mode into a point on the pitch,
 * with MarkSideOffset moving it to one side.
 */
#include "matchai/team/MarkingAssignment.h"

#include "gamedata/MatchData.h"
#include "gamedata/StaticTeamData.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/AiTeamSheet.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/TeamMarking.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamTactics.h"

#include <algorithm>
#include <cmath>

namespace {

// Ability ids for Base(). Both feed the suitability; tackling also sets how soon a presser closes
// in, and defensive positioning how near he stands and how he predicts the mark.
constexpr int kTackling = 11;
constexpr int kDefensivePositioning = 17;

float Len2D(const Vec4& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// A zero-length vector gives zero instead of a division by zero, so a dot product with it is 0.
Vec4 Unit2D(const Vec4& v)
{
    const float l = Len2D(v);
    return l > 0.0f ? Vec4{v.x / l, 0.0f, v.z / l, 0.0f} : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

float Dot2D(const Vec4& a, const Vec4& b) { return a.x * b.x + a.z * b.z; }

// The result is a point (w = 1) on the ground, whatever the heights of the inputs; Sub gives a
// displacement (w = 0).
Vec4 Add(const Vec4& a, const Vec4& b, float k = 1.0f) { return Vec4{a.x + k * b.x, 0.0f, a.z + k * b.z, 1.0f}; }

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, 0.0f, a.z - b.z, 0.0f}; }

// A missing player or ability set counts as ability 0, so the formulas below need no null checks.
float Base(const AiPlayer* p, int id) { return p != nullptr && p->abilities != nullptr ? p->abilities->GetBase(id) : 0.0f; }

// The queued role: the one waiting for an action to end, else the one
// waiting for the behaviour update to finish.
AiPlayerRole* QueuedRole(const AiPlayer* p) { return p->pendingRole != nullptr ? p->pendingRole : p->deferredRole; }

// The centre of the goal line at the team's end. Without a pitch or a team it falls back to the
// centre of the pitch.
Vec4 OwnGoal(const AiPlayer* p)
{
    const Pitch* pitch = Pitch::Instance();
    const float x = pitch != nullptr && p->team != nullptr ? pitch->goals[p->team->end & 1].goalLineX : 0.0f;
    return Vec4{x, 0.0f, 0.0f, 1.0f};
}

int Skill() { return gMatchData.m_Difficulty; }

}  // namespace

// ---- side offset ------------------------------------------------------------

MarkSideOffset::PitchConstants MarkSideOffset::ms_Pitch;
// The side memory is static, so it holds one opponent at a time for all markers: asking about
// another opponent starts the choice afresh.
const AiPlayer* MarkSideOffset::ms_Opponent = nullptr;
int MarkSideOffset::ms_Side = 1;

MarkSideOffset::MarkSideOffset(AiPlayer* owner) : player(owner)
{
    // The pitch constants are shared too and are computed once, by the first construction that
    // finds a pitch.
    static bool computed = false;
    if (!computed) {
        if (const Pitch* pitch = Pitch::Instance()) {
            ComputePitchConstants(pitch->length, pitch->width);
            computed = true;
        }
    }
    Forget();
}

// On a 105 by 68 m pitch: a = 20.4, b = 8.5, q1 = 10.5, q2 = 1/21 and n = 1/110.4. The last is one
// over the distance from a goal's centre to a far corner, so a distance from goal times n stays
// within 0 to 1 on the pitch.
void MarkSideOffset::ComputePitchConstants(float length, float width)
{
    ms_Pitch.a = 0.3f * width;
    ms_Pitch.b = width / 8.0f;
    ms_Pitch.q1 = 0.1f * length;
    ms_Pitch.q2 = length > 0.0f ? 1.0f / (0.2f * length) : 0.0f;
    const float d = std::sqrt(length * length + width * width * 0.25f);
    ms_Pitch.n = d > 0.0f ? 1.0f / d : 0.0f;
}

// Picks side 0 or 2 by comparing the opponent's sideways position with a band around a centre that
// depends on his foot. Inside the band the last side is kept, so small movements don't make his
// marker swap sides. Side 1 means not chosen yet and comes back only for a null opponent.
int MarkSideOffset::UpdateSide(const AiPlayer* opponent)
{
    if (opponent != ms_Opponent) {
        ms_Opponent = opponent;
        ms_Side = 1;
    }
    if (opponent == nullptr) {
        return ms_Side;
    }
    // Turned by the end sign so that the same test serves both teams, whichever way they play.
    const float so = opponent->team != nullptr ? opponent->team->GetEndSign() : 1.0f;
    const float x = -so * opponent->position.x;
    const float z = -so * opponent->position.z;
    const PitchConstants& c = ms_Pitch;
    const std::uint8_t* attributes = opponent->GetAttributes();
    const int secondFoot = opponent->squadRecord != nullptr ? opponent->squadRecord->m_PreferredFoot : 0;
    float v = 0.0f;
    // The shift is nothing up to x = -q1, grows evenly to full at x = q1 and stays full beyond. At
    // x = 0 on a 105 m pitch the factor is 10.5 / 21 = 0.5.
    if (x > -c.q1) {
        v = attributes != nullptr ? attributes[23] / 100.0f : 0.0f;
        if (secondFoot == 0) {
            v = -v;
        }
        if (x <= c.q1) {
            v *= (x + c.q1) * c.q2;
        }
    }
    // With a = 20.4, b = 8.5 and v = 0.5 the band runs from 1.7 to 18.7; with v = 0 it is 8.5
    // either side of the middle.
    const float lo = -c.b + c.a * v;
    const float hi = c.b + c.a * v;
    if (z > hi) {
        ms_Side = 0;
    } else if (z < lo) {
        // First look at this opponent and he is inside the band: the preferred foot decides, and
        // later calls keep that side.
        ms_Side = 2;
    } else if (ms_Side == 1) {
        ms_Side = secondFoot != 0 ? 2 : 0;
    }
    return ms_Side;
}

// Returns a sideways displacement at right angles to direction, longer the greater goalDistance
// is. With goalDistance * n = 0.5 a presser gets 0.5 + 2.5 * 0.5 = 1.75 m and a covering player
// 1.0 m.
Vec4 MarkSideOffset::Compute(const AiPlayer* opponent, bool covering, float goalDistance, const Vec4& direction) const
{
    const int s = UpdateSide(opponent);
    const float lo = 0.5f;
    const float hi = covering ? 1.5f : 3.0f;
    const float m = lo + (hi - lo) * (goalDistance * ms_Pitch.n);
    float k = m;
    if (s == 2) {
        k = -k;
    }
    // The sign turns once more for the covering player, so he and the presser of the same opponent
    // stand on opposite sides.
    if (covering) {
        k = -k;
    }
    return Vec4{k * direction.z, 0.0f, -k * direction.x, 0.0f};
}

// ---- the component ------------------------------------------------------------

MarkingAssignment::MarkingAssignment(AiPlayer* owner) : player(owner), side(owner), cover(owner) {}

// Loads the attacker into the cover member before evaluating it, so the member's earlier inputs
// are overwritten by each call. No attacker scores 0.
float MarkingAssignment::EvaluateCover(AiPlayer* attacker, float value)
{
    if (attacker == nullptr) {
        return 0.0f;
    }
    cover.player = attacker;
    cover.position = attacker->position;
    cover.scale = value;
    return cover.Evaluate();
}

TeamMarking* MarkingAssignment::Table() const
{
    return player != nullptr && player->team != nullptr ? player->team->marking : nullptr;
}

AiPlayer* MarkingAssignment::BallHolder() const
{
    const TeamMarking* t = Table();
    return t != nullptr ? t->ballOpponent : nullptr;
}

bool MarkingAssignment::TeamHasHuman() const
{
    return player != nullptr && player->team != nullptr && player->team->HasPads() != 0;
}

void MarkingAssignment::ClearEntries()
{
    for (Entry& e : opponents) {
        e = Entry{};
    }
}

// Drops the mark without touching the role or the table's costs. Release is the one that does
// both.
void MarkingAssignment::ForgetMark()
{
    ClearEntries();
    mark = nullptr;
    markIndex = -1;
    mode = kNone;
}

void MarkingAssignment::Reset()
{
    ForgetMark();
    roleChanged = 0;
    restartFlag = 0;
}

// Only the first call after a Reset clears anything: the flag it sets turns repeats into no-ops,
// so a mark taken during the restart survives them.
void MarkingAssignment::ResetForRestart()
{
    if (restartFlag == 0) {
        ForgetMark();
        roleChanged = 0;
        restartFlag = 1;
    }
}

// Judges by the queued role if there is one, since that is the role about to take over. The two
// marker classes keep the mark; other roles forget it.
void MarkingAssignment::OnRoleEnter(MarkingAssignment* assignment)
{
    if (assignment == nullptr) {
        return;
    }
    const AiPlayer* p = assignment->player;
    const AiPlayerRole* queued = QueuedRole(p);
    const AiPlayerRole* r = queued != nullptr ? queued : p->role;
    if (IsA(r, AiClassId::PRMARKER) != 0 || IsA(r, AiClassId::PRSETPEICEMARKER) != 0) {
        return;
    }
    assignment->ForgetMark();
}

// A new action ends the marking, except a block tackle, which is part of it. Release does nothing
// while a role is queued, so the mark can outlive this call.
void MarkingAssignment::OnActionEnter(MarkingAssignment* assignment)
{
    if (assignment == nullptr || assignment->mark == nullptr) {
        return;
    }
    if (IsA(assignment->player->GetActiveBehaviour(), AiClassId::PABLOCKTACKLE) != 0) {
        return;
    }
    assignment->Release(assignment->mark);
}

// The stamp earns the player the same bonus in ComputeMarkCost as holding the mark does, for half
// a second or until his next decision in Update clears it.
void MarkingAssignment::OnHumanControl() { humanControlStamp = AiNow(); }

bool MarkingAssignment::CanTakeMark(const AiPlayer* opponent) const
{
    if (opponent == nullptr || player == nullptr || player->IsKeeper() != 0 || player->team == opponent->team) {
        return false;
    }
    // A player with a role change under way is refused. Displace relies on this, because Release
    // returns early for such a player and would free nobody.
    if (BallChase::IsParticipant(player) != 0 || QueuedRole(player) != nullptr) {
        return false;
    }
    // In formation variant 1 a player may take the ball holder and no other opponent.
    if (player->formation != nullptr && player->formation->GetVariant() == 1 && opponent != BallHolder()) {
        return false;
    }
    const AiCharacterBehaviour* b = player->GetActiveBehaviour();
    return IsA(b, AiClassId::PRDEFAULTDEF) != 0 || IsA(b, AiClassId::PRMARKER) != 0 ||
           IsA(b, AiClassId::PRSETPEICEMARKER) != 0 || IsA(b, AiClassId::PABLOCKTACKLE) != 0;
}

bool MarkingAssignment::IsMarkingBallHolder() const { return mark != nullptr && mark == BallHolder(); }

bool MarkingAssignment::IsMarkNearOwnGoal() const
{
    if (mark == nullptr || (player->formation != nullptr && player->formation->GetVariant() == 1)) {
        return false;
    }
    const Pitch* pitch = Pitch::Instance();
    if (pitch == nullptr || pitch->length <= 0.0f) {
        return false;
    }
    // Only the distance along the pitch counts: on 105 m the mark must be less than 26.25 m from
    // the goal line, however wide he is.
    return std::fabs(OwnGoal(player).x - mark->position.x) / pitch->length < 0.25f;
}

// Modes map to role classes here. A set-piece mark keeps whatever role the player has, so SetMark
// sees no difference and queues nothing.
int MarkingAssignment::RoleIdForMode(int m, int currentRoleId)
{
    switch (m) {
    case kPress:
        return AiClassId::PRPWBMARKER;
    case kCover:
    case kMarkOffBall:
        return AiClassId::PRMARKER;
    case kSetPiece:
        return currentRoleId;
    case kAssist:
        return AiClassId::PRDEFENSIVEASSISTER;
    default:
        return AiClassId::PRDEFAULTDEF;
    }
}

void MarkingAssignment::ChangeRole(int classId)
{
    // The new role waits until the behaviour update ends: the role that is
    // asking may be the one being replaced.
    AiObject* made = AiClassRegistry::Create(classId, player);
    if (made == nullptr) {
        return;
    }
    // The registry can build other kinds of object. One that is not a player role can't go in the
    // slot and is deleted here, as nobody else holds it.
    if (IsA(made, AiClassId::PLAYERROLE) == 0) {
        delete static_cast<AiBehaviour*>(made);
        return;
    }
    // The slot owns its role, so an earlier request still waiting is destroyed and the latest one
    // wins.
    delete player->deferredRole;
    player->deferredRole = static_cast<AiPlayerRole*>(made);
}

// ---- scores -----------------------------------------------------------------

void MarkingAssignment::ComputeMarkCost(int index, const AiPlayer* opponent)
{
    if (!InRange(index) || opponent == nullptr || player == nullptr) {
        return;
    }
    const TeamMarking* table = Table();
    const float threat = table != nullptr ? std::max(0.0f, table->GetThreat(opponent)) : 0.0f;
    const Vec4 me = player->position;
    const Vec4 at = opponent->position;
    // Nearness falls evenly from 1 on the spot to 0 at 25 m; 10 m gives 0.6.
    const float d = std::max(0.0f, 1.0f - Len2D(Sub(at, me)) / 25.0f);
    // The bonus for the present mark makes the choice stick when scores are close.
    const float k = opponent == mark || AiNow() - humanControlStamp < 0.5f ? 1.0f : 0.0f;
    const float s = (Base(player, kDefensivePositioning) + Base(player, kTackling)) * 0.5f;
    float tm = 0.5f;
    float sm = 0.5f;
    if (opponent->IsKeeper() == 0) {
        const int t = player->formation != nullptr ? player->formation->GetSheetThird() : -1;
        const int to = opponent->formation != nullptr ? opponent->formation->GetSheetThird() : -1;
        // The opponent's thirds are mirrored: a player in third 0 matches an opponent in third 2
        // for the full 1.0, and each step apart costs 0.5. Slots mirror around 8 in the same way
        // at 0.125 a step, so slots 2 and 6 match fully. A keeper keeps the neutral 0.5 for both.
        const int tp = t >= 0 && t <= 2 ? 2 - t : -1;
        tm = 1.0f - 0.5f * std::fabs(float(tp - to));
        const int c = player->formation != nullptr ? player->formation->GetSheetSlot() : -1;
        const int co = opponent->formation != nullptr ? opponent->formation->GetSheetSlot() : -1;
        sm = 1.0f - 0.125f * std::fabs(float(8 - c - co));
    }
    const Vec4 goal = OwnGoal(player);
    // The cosine of the angle at the opponent between the goal and this player: 1 when he stands
    // straight between them, 0 when level with the opponent or behind him.
    const float gs = std::max(0.0f, Dot2D(Unit2D(Sub(goal, at)), Unit2D(Sub(me, at))));
    // The goal-side standing of the best other marker of this opponent.
    float r = 1.0f;
    float best = -9e20f;
    if (player->team != nullptr) {
        for (const AiPlayer* p : player->team->players) {
            if (p == nullptr || p == player || p->marking == nullptr || p->marking->mark != opponent) {
                continue;
            }
            // Teammates' entries are read at the same index, which holds because they all follow
            // the table's order.
            if (p->marking->opponents[index].suitability > best) {
                best = p->marking->opponents[index].suitability;
                r = 1.0f - std::max(0.0f, Dot2D(Unit2D(Sub(goal, at)), Unit2D(Sub(p->position, at))));
            }
        }
    }
    Entry& e = opponents[index];
    // Example: 10 m away (0.6), not the mark, ability 0.5, matching third and slot, straight
    // goal-side gives 0.21 + 0 + 0.025 + 0.05 + 0.1 + 0.4 = 0.785.
    e.suitability = 0.35f * d + 0.05f * k + 0.05f * s + 0.05f * tm + 0.1f * sm + 0.4f * gs;
    // r is 1 for an opponent nobody else marks and drops to 0 when his best marker stands
    // goal-side, so unguarded opponents come first at equal threat.
    e.priority = 0.6f * threat + 0.05f * d + 0.05f * k + 0.3f * r;
    e.tracked = 1;
}

// Two markers are wanted only for a high threat, at a difficulty above 0 and without a human on
// the team.
int MarkingAssignment::WantedMarkers(const AiPlayer* opponent, bool raised) const
{
    if (TeamHasHuman()) {
        return 1;
    }
    const TeamMarking* table = Table();
    if (table == nullptr) {
        return 1;
    }
    // The gap stops a second marker from coming and going around one value. With a threshold of
    // 0.6 he joins at 0.65 (raised) and leaves only below 0.55.
    const float threshold = table->markThreshold + (raised ? 0.05f : -0.05f);
    if (table->GetThreat(opponent) >= threshold) {
        return Skill() != 0 ? 2 : 1;
    }
    return 1;
}

// ---- the frame's decision -------------------------------------------------------

bool MarkingAssignment::IsInFocus() const
{
    if (IsMarkingBallHolder()) {
        return true;
    }
    const TeamMarking* table = Table();
    if (table == nullptr || table->entryCount <= 0 || player->team == nullptr) {
        return false;
    }
    if (table->assister == player) {
        return true;
    }
    // The player whose place in the team is the table's turn (a team lists
    // each player once), read at that place in place of a search.
    const int turn = table->turn;
    return turn >= 0 && turn < player->team->players.size() && player->team->players[turn] == player;
}

// Returns whether this call changed the role, so the flag is cleared first.
bool MarkingAssignment::Update()
{
    roleChanged = 0;
    if (player == nullptr) {
        return false;
    }
    PlayerFormation* f = player->formation;
    if (f != nullptr && f->GetVariant() == 1) {
        // In variant 1 no mark is chosen. A player still in a marker role is either released, once
        // five frames have passed since the variant check, or put back to variant 0, depending on
        // the tactical mode.
        if (IsA(player->role, AiClassId::PRMARKER) != 0) {
            const TeamTactics* tactics = TeamTactics::Of(player->team);
            const int tacticalMode = tactics != nullptr ? tactics->mode.mode : 0;
            if (tacticalMode == 0 || tacticalMode == 1) {
                if (AiNow() - f->variantCheckTime > 5.0f * AiFrameTime()) {
                    Release(mark);
                }
            } else if (tacticalMode == 2 || tacticalMode == 3) {
                f->SetVariant(0);
            }
        }
        return roleChanged != 0;
    }
    if (IsInFocus()) {
        const float now = AiNow();
        // Kept for three seconds so that the standing depth in LimitToDefenceLine doesn't jump at
        // each decision.
        if (now - depthOffsetTime > 3.0f) {
            depthOffset = AiRandom::gFloats.Scaled(3.0f) - 1.5f;
            depthOffsetTime = now;
        }
        humanControlStamp = -9e20f;
        // The order is the precedence: a set-piece duty first, then the assist, and a free choice
        // only when neither has claimed the player.
        if (!HoldSetPieceMark() && !UpdateDefensiveAssist()) {
            ChooseMark();
        }
    }
    return roleChanged != 0;
}

// True means the set piece has dealt with the player and ChooseMark must not run.
bool MarkingAssignment::HoldSetPieceMark()
{
    if (IsA(player->GetActiveBehaviour(), AiClassId::PRSETPEICEMARKER) == 0) {
        return false;
    }
    if (mark != nullptr) {
        Refresh();
        return true;
    }
    // A set-piece marker without a mark, while the team already defends in open play, is free to
    // choose one. In other team roles he goes back to the role his team role picks.
    if (IsA(player->teamRole, AiClassId::TRNORMALPLAYDEF) != 0) {
        return false;
    }
    Release(nullptr);
    return true;
}

// The table names the assister and his target. SetMark runs only when target or mode differs;
// otherwise a refresh is enough and the costs are not recomputed.
bool MarkingAssignment::UpdateDefensiveAssist()
{
    const TeamMarking* table = Table();
    if (table != nullptr && table->assister == player && table->assistTarget != nullptr) {
        if (mark == table->assistTarget && mode == kAssist) {
            Refresh();
        } else {
            SetMark(table->assistTarget, kAssist);
        }
        return true;
    }
    // No longer the assister: back to his team role's choice.
    if (IsA(player->role, AiClassId::PRDEFENSIVEASSISTER) != 0) {
        Release(mark);
        return true;
    }
    return false;
}

// Walks the opponents from the highest priority down and stops at the first one taken, or at the
// present mark, which is then kept. An opponent who can't be taken is passed over for the next.
void MarkingAssignment::ChooseMark()
{
    const TeamMarking* table = Table();
    if (table == nullptr) {
        return;
    }
    int order[kOpponents];
    int n = 0;
    for (int i = 0; i < table->entryCount && i < kOpponents; ++i) {
        if (opponents[i].tracked != 0 && table->entries[i].opponent != nullptr) {
            order[n++] = i;
        }
    }
    // Stable, so opponents of equal priority stay in table order and the result doesn't flicker.
    std::stable_sort(order, order + n, [this](int a, int b) { return opponents[a].priority > opponents[b].priority; });
    const float currentPriority = mark != nullptr && InRange(markIndex) ? opponents[markIndex].priority : -9e20f;
    AiPlayer* holder = BallHolder();
    for (int k = 0; k < n; ++k) {
        AiPlayer* candidate = table->entries[order[k]].opponent;
        if (candidate == mark) {
            KeepCurrentMark();
            return;
        }
        // A switch needs a strictly higher priority; an equal one is skipped and the walk goes on
        // to the present mark.
        if (mark != nullptr && !(opponents[order[k]].priority > currentPriority)) {
            continue;
        }
        bool taken = false;
        if (candidate == holder) {
            // With a human on the team the ball holder is only covered, never pressed, by this
            // choice.
            taken = TeamHasHuman() ? TakeMarkInMode(candidate, kCover) : TakeBallHolder(candidate);
        } else {
            taken = TakeMarkInMode(candidate, kMarkOffBall);
        }
        if (taken) {
            return;
        }
    }
    // Reached with a mark only if he was not among the tracked entries, since the walk would
    // otherwise have ended at him.
    if (mark != nullptr) {
        Release(mark);
    }
}

// Makes the least suitable of the opponent's other markers give him up, if this player is strictly
// better: 0.7 moves a 0.6, but 0.6 leaves another 0.6 in place. False means that nobody moved.
bool MarkingAssignment::Displace(const AiPlayer* opponent)
{
    const TeamMarking* table = Table();
    const int i = table != nullptr ? table->IndexOf(opponent) : -1;
    if (i < 0) {
        return false;
    }
    AiPlayer* weakest = nullptr;
    float lowest = 9e20f;
    for (AiPlayer* p : player->team->players) {
        if (p == nullptr || p == player || p->marking == nullptr || p->marking->mark != opponent ||
            !p->marking->CanTakeMark(opponent)) {
            continue;
        }
        if (p->marking->opponents[i].suitability < lowest) {
            lowest = p->marking->opponents[i].suitability;
            weakest = p;
        }
    }
    if (weakest == nullptr || !(opponents[i].suitability > lowest)) {
        return false;
    }
    weakest->marking->Release(opponent);
    return true;
}

// Counts the other markers in any mode and leaves self out; KeepCurrentMark adds one for him.
static int CountMarkersOf(const AiPlayer* self, const AiPlayer* opponent)
{
    int n = 0;
    for (const AiPlayer* p : self->team->players) {
        if (p != nullptr && p != self && p->marking != nullptr && p->marking->mark == opponent) {
            ++n;
        }
    }
    return n;
}

// An opponent who already has a marker is taken only if Displace makes a weaker one give way.
bool MarkingAssignment::TakeMarkInMode(AiPlayer* opponent, int m)
{
    if (CountMarkersOf(player, opponent) >= 1 && !Displace(opponent)) {
        return false;
    }
    SetMark(opponent, m);
    return true;
}

bool MarkingAssignment::TakeBallHolder(AiPlayer* opponent)
{
    if (CountMarkersOf(player, opponent) >= WantedMarkers(opponent, true) && !Displace(opponent)) {
        return false;
    }
    const TeamMarking* table = Table();
    const int i = table != nullptr ? table->IndexOf(opponent) : -1;
    // The press decision: the better marker presses, the other covers.
    AiPlayer* best = nullptr;
    float bestSuitability = -9e20f;
    for (AiPlayer* p : player->team->players) {
        // The i < 0 test comes before the entries are read, so an opponent missing from the table
        // leaves best null and this player presses.
        if (p == nullptr || p == player || p->marking == nullptr || p->marking->mark != opponent || i < 0 ||
            !p->marking->IsCurrent(i) || !p->marking->CanTakeMark(opponent) ||
            (p->formation != nullptr && p->formation->GetVariant() == 1)) {
            continue;
        }
        if (p->marking->opponents[i].suitability > bestSuitability) {
            bestSuitability = p->marking->opponents[i].suitability;
            best = p;
        }
    }
    int m = kPress;
    if (best != nullptr) {
        // On a tie the teammate already there presses and the newcomer covers. With 0.7 against
        // this player's 0.6 he presses too; with 0.5 he is moved to cover and this player presses.
        if (bestSuitability >= GetMarkCost(i)) {
            if (best->marking->mode != kPress) {
                best->marking->SetMark(opponent, kPress);
            }
            m = kCover;
        } else if (best->marking->mode != kCover) {
            best->marking->SetMark(opponent, kCover);
        }
    }
    SetMark(opponent, m);
    return true;
}

// Brings the mode into line when the mark has gained or lost the ball, or when the number of
// markers wanted has changed.
void MarkingAssignment::KeepCurrentMark()
{
    const bool onBall = mark == BallHolder();
    const bool human = TeamHasHuman();
    switch (mode) {
    case kPress:
        if (!onBall) {
            // The mark has lost the ball: the presser stays with him off the ball, while a
            // covering player lets him go.
            SetMark(mark, kMarkOffBall);
        } else if (human) {
            Release(mark);
        } else {
            Refresh();
        }
        break;
    case kCover:
        if (!onBall) {
            Release(mark);
        } else if (human) {
            Refresh();
        } else {
            // Counts this player too. One marker too many and he leaves; the only one left and he
            // steps up from cover to press.
            const int n = CountMarkersOf(player, mark) + 1;
            if (WantedMarkers(mark, false) < n) {
                Release(mark);
            } else if (n == 1) {
                SetMark(mark, kPress);
            } else {
                Refresh();
            }
        }
        break;
    default:
        if (!onBall) {
            Refresh();
        } else if (human) {
            SetMark(mark, kCover);
        } else {
            const TeamMarking* table = Table();
            // The mark has just received the ball: the table tells whether somebody already has
            // him in mode 0, and then this player covers.
            SetMark(mark, table != nullptr && table->IsMarkedInMode0(mark) ? kCover : kPress);
        }
        break;
    }
}

// ---- taking and giving up -----------------------------------------------------

void MarkingAssignment::SetMark(AiPlayer* opponent, int newMode)
{
    if (opponent == nullptr) {
        return;
    }
    AiPlayer* previous = mark;
    TeamMarking* table = Table();
    mode = newMode;
    mark = opponent;
    markIndex = table != nullptr ? table->IndexOf(opponent) : -1;
    if (table != nullptr) {
        table->UpdateThreat(markIndex);
    }
    ComputeTarget();
    // Back to variant 0, since Update makes no choice and CanTakeMark limits the player while
    // variant 1 lasts.
    if ((newMode == kPress || newMode == kCover) && player->formation != nullptr) {
        player->formation->SetVariant(0);
    }
    if (table != nullptr) {
        // The old mark has lost a marker, so his costs are out of date as well. For an unchanged
        // mark the call below is enough.
        if (previous != nullptr && previous != opponent) {
            table->RecomputeCosts(previous);
        }
        table->RecomputeCosts(opponent);
    }
    // Compared with the queued role first, so setting the same mode again before the change takes
    // effect doesn't build the role twice.
    const AiPlayerRole* queued = QueuedRole(player);
    const AiPlayerRole* current = queued != nullptr ? queued : player->role;
    const int currentId = current != nullptr ? current->GetClassId() : 0;
    const int wanted = RoleIdForMode(newMode, currentId);
    if (wanted != currentId) {
        ChangeRole(wanted);
        roleChanged = 1;
    }
}

// Gives the player a mark directly, without ChooseMark's priority order. Off the ball, other
// markers are not counted or displaced; for the ball holder TakeBallHolder may still refuse and
// leave things as they were.
void MarkingAssignment::TakeMark(AiPlayer* opponent, int index)
{
    (void)index;
    if (opponent == nullptr) {
        return;
    }
    if (opponent == BallHolder()) {
        if (TeamHasHuman()) {
            SetMark(opponent, kCover);
        } else {
            TakeBallHolder(opponent);
        }
    } else {
        SetMark(opponent, kMarkOffBall);
    }
}

// Goes through SetMark so that the target, the costs and the role follow the new mode. Without a
// mark it does nothing.
void MarkingAssignment::SetMode(int m)
{
    if (mark != nullptr) {
        SetMark(mark, m);
    }
}

// Drops the mark and returns the player to the role his team role picks. The argument only names
// whose costs to recompute; the present mark goes whoever is passed.
void MarkingAssignment::Release(const AiPlayer* opponent)
{
    // With a role change already waiting nothing happens at all, and the mark stays.
    if (QueuedRole(player) != nullptr) {
        return;
    }
    // Remembered before the mark is cleared. The costs are recomputed only afterwards, as the
    // scores look at who marks whom.
    const AiPlayer* released = opponent != nullptr ? opponent : mark;
    if (player->teamRole != nullptr) {
        const int wanted = player->teamRole->ChoosePlayerRole(player);
        if (player->role == nullptr || player->role->GetClassId() != wanted) {
            ChangeRole(wanted);
        }
    }
    ClearEntries();
    mark = nullptr;
    markIndex = -1;
    mode = kNone;
    if (TeamMarking* table = Table(); table != nullptr && released != nullptr) {
        table->RecomputeCosts(released);
    }
    roleChanged = 1;
}

// Keeps the mark and mode and updates only the threat and the standing point.
void MarkingAssignment::Refresh()
{
    if (TeamMarking* table = Table(); table != nullptr && mark != nullptr) {
        table->UpdateThreat(table->IndexOf(mark));
    }
    ComputeTarget();
}

// ---- where to stand ---------------------------------------------------------------

float MarkingAssignment::MarkDistance() const
{
    float lo = 0.0f;
    float hi = 0.0f;
    switch (mode) {
    case kPress:
        lo = 1.0f, hi = 4.5f;
        break;
    case kCover:
        if (TeamHasHuman()) {
            lo = 6.0f, hi = 10.0f;
        } else {
            lo = 2.5f, hi = 5.5f;
        }
        break;
    case kMarkOffBall:
        lo = 3.0f, hi = 7.0f;
        break;
    case kAssist:
        lo = 1.5f, hi = 3.0f;
        break;
    default:
        return 0.0f;
    }
    const TeamMarking* table = Table();
    const float threat = table != nullptr ? std::clamp(table->GetThreat(mark), 0.0f, 1.0f) : 0.0f;
    const float c = threat * Base(player, kDefensivePositioning);
    return lo + (1.0f - c) * (hi - lo);
}

// Where the defender believes the mark will be. The two times passed to the motion history add up
// to 0.7: ability 0.8 gives 0.14 and 0.56, so a poorer defender works from older movement.
Vec4 MarkingAssignment::PredictMark() const
{
    if (mark == nullptr) {
        return player->position;
    }
    float a = Base(player, kDefensivePositioning);
    if (mode == kCover && !TeamHasHuman()) {
        // A covering player reads the mark half as well, which for ability 0.8 changes the times
        // to 0.42 and 0.28.
        a *= 0.5f;
    }
    const float ago = (1.0f - a) * 0.7f;
    Vec4 p = mark->motionHistory.GetCount() > 0 ? mark->motionHistory.ExtrapolateFrom(ago, 0.7f - ago)
                                                : mark->position;
    p.y = 0.0f;
    p.w = 1.0f;
    if (gAiGame != nullptr && IsA(gAiGame->GetBallNewestTouch(), AiClassId::PAPASS) != 0 &&
        BallChase::GetActiveChaser() == mark) {
        Vec4 meeting;
        float time = 0.0f;
        if (BallChase::GetActiveMeetingPoint(&meeting, &time)) {
            // While a pass is on its way to the mark, the guess moves by his path to the ball, so
            // the defender heads for the place of reception.
            p = Add(p, Sub(meeting, mark->position));
        }
    }
    return p;
}

// Keeps an off-ball marker from standing deeper than the defence line, on the half the team's end
// sign points to. Elsewhere, or without tactics or a pitch, the point is returned unchanged.
Vec4 MarkingAssignment::LimitToDefenceLine(Vec4 m)
{
    const float s = player->team != nullptr ? player->team->GetEndSign() : 1.0f;
    if (!(s * m.x > 0.0f)) {
        return m;
    }
    const TeamTactics* tactics = TeamTactics::Of(player->team);
    const Pitch* pitch = Pitch::Instance();
    if (tactics == nullptr || pitch == nullptr) {
        return m;
    }
    const int shape = TacticalMode::IsAttacking(tactics->mode.mode) ? 1 : 0;
    const float half = pitch->length * 0.5f;
    float line = std::clamp(tactics->depths.depth[shape][0], -half, half);
    const float ballX = gAiGame != nullptr ? gAiGame->GetBallPosition().x : 0.0f;
    // A ball deeper than the line takes the line with it. With s = 1, a line at 30 and the ball at
    // 20, a point at 38 comes up to 30 plus depthOffset; with the ball at 35 it comes to 35 plus
    // depthOffset.
    if (s * ballX > s * line) {
        line = ballX;
    }
    if (s * m.x > s * line) {
        m.x = line + depthOffset;
    }
    return m;
}

// Moves the presser towards 2 m from the mark the longer the mark has had the ball. At difficulty
// 0 without a human the point stays as it is.
Vec4 MarkingAssignment::CloseIn(const Vec4& at) const
{
    if (Skill() == 0 && !TeamHasHuman()) {
        return at;
    }
    const Vec4 d = Sub(at, mark->position);
    const float r = Len2D(d);
    if (r <= 0.0f) {
        return at;
    }
    float t = 0.0f;
    if (gAiGame != nullptr) {
        AiPlayer* controller = gAiGame->GetBallFlightOwner();
        if (controller == nullptr) {
            controller = gAiGame->GetBallPossessor();
        }
        // The time counts only when the mark himself has the ball; otherwise t stays 0 and no
        // closing in takes place.
        if (controller == mark) {
            t = gAiGame->GetBallTimeSinceTouched();
        }
    }
    const float a = Base(player, kTackling);
    // Closing in starts after 5 s and ends at 20 s for tackling 1, and runs from 15 to 40 s for
    // tackling 0.
    const float lo = 5.0f + 10.0f * (1.0f - a);
    const float hi = 20.0f + 20.0f * (1.0f - a);
    const float f = std::clamp((t - lo) / (hi - lo), 0.0f, 1.0f);
    // With r = 4.5, tackling 0.5 and t = 20, f is (20 - 10) / 20 = 0.5 and the new distance 2 +
    // 0.5 * 2.5 = 3.25 m. A point nearer than 2 m moves outwards instead.
    return Add(mark->position, d, (2.0f + (1.0f - f) * (r - 2.0f)) / r);
}

// Works out the standing point from the mark and the mode. With no mark the last target stays.
void MarkingAssignment::ComputeTarget()
{
    if (mark == nullptr) {
        return;
    }
    const Vec4 goal = OwnGoal(player);
    Vec4 t = mark->position;
    if (mode == kSetPiece) {
        if (const TeamMarking* table = Table()) {
            Vec4 offset{0.0f, 0.0f, 0.0f, 0.0f};
            table->GetSetPieceOffset(mode, mark, &offset);
            t = Add(t, offset, 1.0f);
        }
    } else if (mode >= kPress) {
        const float d = MarkDistance();
        const Vec4 p = PredictMark();
        // Starts from the predicted place, not the present one, and steps from there towards the
        // own goal.
        Vec4 m = Add(p, Unit2D(Sub(goal, p)), d);
        // No deeper than the mark: the point on the ray from the goal through
        // M whose projection on the goal-to-mark line is the mark's distance.
        const Vec4 dv = Sub(mark->position, goal);
        const Vec4 ev = Sub(m, goal);
        const Vec4 ud = Unit2D(dv);
        const Vec4 ue = Unit2D(ev);
        const float dl = Len2D(dv);
        const float proj = Dot2D(ue, ud);
        // Example: a mark 20 m from goal and a projection of 0.8 put the point 25 m out on its own
        // ray, as 25 * 0.8 = 20. The test on proj keeps the division valid.
        if (dl < Dot2D(ud, ev) && proj > 0.0f) {
            m = Add(goal, ue, dl / proj);
        }
        const TeamMarking* table = Table();
        const int i = table != nullptr ? table->IndexOf(mark) : -1;
        // A mark missing from the table gets distance 0 and a fixed direction, which leaves the
        // smallest side offset, 0.5 m.
        const float goalDistance = i >= 0 ? table->entries[i].goalDistance : 0.0f;
        const Vec4 direction = i >= 0 ? table->entries[i].direction : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
        switch (mode) {
        case kPress:
            // The side offset comes first, so closing in shrinks the whole gap to the mark, its
            // sideways part included.
            t = CloseIn(Add(m, side.Compute(mark, false, goalDistance, direction)));
            break;
        case kCover:
            t = Add(m, side.Compute(mark, true, goalDistance, direction));
            break;
        case kMarkOffBall:
            t = LimitToDefenceLine(m);
            break;
        default:
            t = m;
            break;
        }
    }
    // Done last, since the steps above can push the point off the pitch. On 105 by 68 m it stays
    // within 52 m and 33 m of the centre.
    if (const Pitch* pitch = Pitch::Instance()) {
        const float zl = pitch->width * 0.5f - 1.0f;
        const float xl = pitch->length * 0.5f - 0.5f;
        t.x = std::clamp(t.x, -xl, xl);
        t.z = std::clamp(t.z, -zl, zl);
    }
    t.y = 0.0f;
    t.w = 1.0f;
    target = t;
    // Measured from the final point to where the mark is now, so it can differ from what
    // MarkDistance asked for.
    markDistance = Len2D(Sub(target, mark->position));
}
