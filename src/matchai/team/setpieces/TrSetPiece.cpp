/*
 * Runs a team's part in a restart, from reading the routine to the runs after the kick. Enter
 * takes the ball spot and the lines; EnterWithRoutine goes on to parse the records, trim them to
 * the men available, deal them into the slots by player index and choose a taker. Update then
 * calls the hook for the current phase, which is moved on for both teams together by the phase
 * methods at the end. The slots are the shared state: role choice, clash tests, the defensive line
 * and the runs all read them, and defending, set first on entry, decides which side of each rule
 * applies.
 */
#include "matchai/team/setpieces/TrSetPiece.h"

#include "match/InputEvents.h"
#include "match/InputTrigger.h"
#include "matchai/team/setpieces/PrRestartTaker.h"

#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/MatchClock.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "match/PlayerSelector.h"
#include "matchai/onball/TeamMarking.h"
#include "matchai/team/openplay/TeamTactics.h"
#include "matchai/team/setpieces/GsSetPiece.h"
#include "matchai/team/setpieces/PrRestartRoles.h"

#include <algorithm>
#include <cmath>

namespace {

// The first two are ability ids for GetBase, the last two are indices into the tactics' thirds.
constexpr int kSetPiecePassingAccuracy = 7;
constexpr int kSetPieceOffensivePositioning = 16;
constexpr int kSetPieceAttackThird = 2;
constexpr int kSetPieceDefenceThird = 0;

// Without a player or abilities the caller's fallback stands in. If a whole team lacks abilities,
// every man rates alike and the choice of taker comes down to distance.
float Base(const AiPlayer* p, int id, float fallback)
{
    return p != nullptr && p->abilities != nullptr ? p->abilities->GetBase(id) : fallback;
}

float Distance2(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Leaves out height, so that a difference in y cannot stop a runner from counting as arrived.
float GroundDistance2(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

}  // namespace

float TrSetPiece::HalfLength()
{
    // A pitch whose length is not positive is treated like no pitch at all, which keeps the goal
    // centres off the middle of the field.
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr && pitch->length > 0.0f ? 0.5f * pitch->length : 52.5f;
}

float TrSetPiece::HalfWidth()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr && pitch->width > 0.0f ? 0.5f * pitch->width : 34.0f;
}

// ---- SetPiecePosition ---------------------------------------------------------

int SetPiecePosition::PlaceCodeOf(const char* text) { return RestartRoutine::PlaceCodeOf(text); }

// The fresh record has kNone as its x, which is what makes HasPosition answer false.
void SetPiecePosition::Reset() { *this = SetPiecePosition{}; }

// ---- TrSetPiece ---------------------------------------------------------------

TrSetPiece::TrSetPiece(AiTeam* owner) : AiTeamRole(owner) { SetClass(kClassId); }

void TrSetPiece::Enter()
{
    // Comes first because ReadLines and RestartTeam below depend on it; 0 means this side takes
    // the restart.
    defending = team->possessionMode;
    AiTeamRole::Enter();
    // The state's ball spot (the ball lies on it).
    const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    // The spot has to be known before ReadLines, since ReadSide derives the routine's z sign from
    // it.
    if (IsA(state, AiClassId::GSSETPIECE) != 0) {
        position = static_cast<const GsSetPiece*>(state)->position;
    } else if (gAiGame != nullptr) {
        position = gAiGame->GetBallPosition();
    }
    position.w = 1.0f;
    ReadLines(GetRoutine());
    if (TeamTactics* tactics = TeamTactics::Of(team)) {
        tactics->OnTeamRoleEnter(this);
    }
    team->ReleasePlayersHoldOff();
    // Clears the keeper's slot as well, so routine records may be parsed only after this entry has
    // run.
    for (SetPiecePosition& slot : slots) {
        slot.Reset();
    }
    slotCount = 0;
    phase = -1;
    phaseTime = AiNow();
    taker = nullptr;
    const int id = GetClassId();
    // Update repeats this condition for its own marking call, so the two tests need to change
    // together.
    if (defending == 1 && id != AiClassId::TRPENALTY && id != AiClassId::TRPENALTYSHOOTOUT &&
        team->marking != nullptr) {
        team->marking->Restart(1);
        team->marking->Update();
    }
}

namespace {

// The cast of owner holds because the handlers using this are registered on the input member of a
// TrSetPiece. The taker's role is checked before its own downcast, and null tells the key handlers
// to answer 0 without acting.
PrSetPieceTaker* TakerRoleOf(InputEventHandler* listener)
{
    const auto* role = static_cast<const TrSetPiece*>(listener->owner);
    AiPlayer* p = role != nullptr ? role->taker : nullptr;
    AiPlayerRole* taker = p != nullptr ? p->role : nullptr;
    return IsA(taker, AiClassId::PRSETPIECETAKER) != 0 ? static_cast<PrSetPieceTaker*>(taker) : nullptr;
}

int SwitchModeKey(InputEventHandler* l, const InputTrigger& t)
{
    PrSetPieceTaker* taker = TakerRoleOf(l);
    return taker != nullptr ? taker->OnModeKey(0, t) : 0;
}

int CycleIconsKey(InputEventHandler* l, const InputTrigger& t)
{
    PrSetPieceTaker* taker = TakerRoleOf(l);
    return taker != nullptr ? taker->OnModeKey(1, t) : 0;
}

// The icon number is a template argument because a handler receives just the listener and the
// trigger. SELECTICON1 is bound to index 0, SELECTICON4 to index 3.
template <int Index>
int SelectIconKey(InputEventHandler* l, const InputTrigger& t)
{
    PrSetPieceTaker* taker = TakerRoleOf(l);
    return taker != nullptr ? taker->OnSelectIcon(Index, t.direction) : 0;
}

}  // namespace

void TrSetPiece::RegisterRoleInputEvents(InputBinding* binding)
{
    InputEventHandler::Register(binding, "SWITCHMODE", &input, SwitchModeKey);
    InputEventHandler::Register(binding, "CYCLEICONS", &input, CycleIconsKey);
    InputEventHandler::Register(binding, "SELECTICON1", &input, SelectIconKey<0>);
    InputEventHandler::Register(binding, "SELECTICON2", &input, SelectIconKey<1>);
    InputEventHandler::Register(binding, "SELECTICON3", &input, SelectIconKey<2>);
    InputEventHandler::Register(binding, "SELECTICON4", &input, SelectIconKey<3>);
    if (binding != nullptr) {
        InputEventSet::SetStateChain(InputEventSet::FindByName(binding, "ICONSELECTION"), 0);
    }
}

void TrSetPiece::EnterWithRoutine()
{
    // The qualified name bypasses virtual dispatch, so a derived Enter can call this method
    // without being entered again.
    TrSetPiece::Enter();
    SetPiecePositionList list;
    const XmlDocument* routine = GetRoutine();
    ParseRoutinePlayers(routine, list);
    TrimRoutinePlayers(list);
    // Taken after trimming but before AssignPositions, which empties the list. The keeper's record
    // is not counted, as it went straight into slot 0.
    slotCount = static_cast<int>(list.size());
    AssignPositions(list);
    if (defending == 0) {
        ChooseTaker();
    }
}

void TrSetPiece::Update()
{
    AiTeamRole::Update();
    // The role can remain in the chain beneath a newer one. From then on it leaves the team's
    // tactics and pad switching alone, while its phase hook and marking keep running.
    const bool current = team->roleChain.Newest() == this;
    if (current && team->tactics != nullptr) {
        team->tactics->Update();
    }
    // Phase -1 has no hook, so nothing phase-specific happens until the phase is moved on.
    switch (phase) {
        case 0:
            UpdateSetUp();
            break;
        case 1:
            UpdateTaking();
            break;
        case 2:
            UpdateTaken();
            break;
        default:
            break;
    }
    const int id = GetClassId();
    if (defending == 1 && id != AiClassId::TRPENALTY && id != AiClassId::TRPENALTYSHOOTOUT &&
        team->marking != nullptr) {
        team->marking->Update();
    }
    if (current && team->playerSelector != nullptr) {
        team->playerSelector->Update();
    }
}

int TrSetPiece::ChoosePlayerRole(AiPlayer* player)
{
    if (phase == 2 || player == nullptr) {
        return SelectPlayerRole(player);
    }
    if (player == taker) {
        return GetTakerRoleId();
    }
    if (player->IsKeeper() == 0) {
        const int slot = SlotOf(player);
        // A slot that received no record still answers with the default role from Reset, not with
        // GetGenericRoleId, which serves players whose index fits no slot.
        if (slot >= 0) {
            return slots[slot].roleId;
        }
        return GetGenericRoleId();
    }
    return SelectPlayerRole(player);
}

int TrSetPiece::SelectPlayerRole(AiPlayer* player)
{
    if (player != nullptr && player->IsKeeper() != 0) {
        return AiClassId::PRSETPEICEKEEPER;
    }
    return GetGenericRoleId();
}

AiPlayer* TrSetPiece::ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction)
{
    if (taker != nullptr && taker->pad == nullptr) {
        return taker;
    }
    // A selector that finds nobody is no final answer; the base still gets its turn.
    if (team->playerSelector != nullptr) {
        if (AiPlayer* chosen = team->playerSelector->SwitchPlayer(pad, direction)) {
            return chosen;
        }
    }
    return AiTeamRole::ChoosePadPlayer(pad, flag, direction);
}

int TrSetPiece::GetSlotPosition(const AiPlayer* player, Vec4& out)
{
    // On a 0 answer out is left untouched, so the caller must not read it.
    const int slot = SlotOf(player);
    if (slot < 0 || !slots[slot].HasPosition()) {
        return 0;
    }
    out = slots[slot].position;
    return 1;
}

int TrSetPiece::FilterStickMovement(AiPlayer* player, Vec4& direction, float* length)
{
    (void)player;
    (void)direction;
    *length = 1.0f;
    return 1;
}

// Covers fitness alone. Keepers and men sent off are already filtered in ChooseTaker, whose last
// resort does not ask this at all, so an override that refuses everybody still leaves a taker.
bool TrSetPiece::CanTake(const AiPlayer* player) const { return player != nullptr && player->IsInjured() == 0; }

float TrSetPiece::RateTaker(const AiPlayer* player) const { return Base(player, kSetPiecePassingAccuracy, 0.5f); }

void TrSetPiece::ChooseTaker()
{
    const Vec4 ball = gAiGame != nullptr ? gAiGame->GetBallPosition() : position;
    AiPlayer* best = nullptr;
    float bestD2 = 9e20f;
    float bestR = -9e20f;
    for (AiPlayer* p : team->players) {
        if (p == nullptr || p->IsKeeper() != 0 || p->discipline >= 2 || !CanTake(p)) {
            continue;
        }
        const float d2 = Distance2(p->position, ball);
        const float r = RateTaker(p);
        // A nearer man wins if he rates at most 0.1 below the best so far, a better man wins from
        // any distance. With 0.80 at 20 m held, a 0.72 at 10 m takes over because the gap is 0.08;
        // a 0.65 there would not. The extreme starting values let the first candidate in.
        if ((d2 < bestD2 && bestR - r <= 0.1f) || r > bestR) {
            best = p;
            bestD2 = d2;
            bestR = r;
        }
    }
    // Nobody fit: the first outfield player on the pitch, an injured one
    // only when nobody else can, so that the restart is always taken.
    for (int pass = 0; pass < 2 && best == nullptr; ++pass) {
        for (AiPlayer* p : team->players) {
            if (p != nullptr && p->IsKeeper() == 0 && p->discipline < 2 && (pass == 1 || p->IsInjured() == 0)) {
                best = p;
                break;
            }
        }
    }
    // Still null when the team has no outfield player on the pitch, which is why users of taker
    // test it.
    taker = best;
}

// ---- the routine ----------------------------------------------------------------

const AiTeam* TrSetPiece::RestartTeam() const { return defending == 0 ? team : team->GetOpponents(); }

RestartRoutine::Side TrSetPiece::ReadSide(const XmlDocument* routine) const
{
    // Both teams pass the signs of the restarting team and of the ball's side, so their records
    // share one frame; the flag alone selects whose part is read.
    return RestartRoutine::ReadSide(routine, defending == 0, RestartRoutine::XSignFor(RestartTeam()),
                                   RestartRoutine::ZSignFor(position));
}

void TrSetPiece::ReadLines(const XmlDocument* routine)
{
    // Called even with a null routine, unlike the player records, so the lines are always filled.
    // Index 0 is defence, 1 midfield, 2 attack.
    const RestartRoutine::Lines l = ReadSide(routine).lines;
    lines[0] = l.defence;
    lines[1] = l.midfield;
    lines[2] = l.attack;
}

void TrSetPiece::ParseRoutinePlayers(const XmlDocument* routine, SetPiecePositionList& list)
{
    if (routine == nullptr) {
        return;
    }
    const RestartRoutine::Side side = ReadSide(routine);
    // Builds a slot from one placing. The mark stays null and currentPoint stays -1, which
    // UpdateRuns takes as a run not yet begun.
    auto record = [this](const RestartRoutine::Placing& placing) {
        SetPiecePosition r;
        r.roleId = GetRoutineRoleId();
        r.placeCode = placing.placeCode;
        r.position = placing.Position();
        r.pointCount = 0;
        for (const Vec4& point : placing.points) {
            // Points beyond kMaxPoints are dropped, since the array has a fixed size.
            if (r.pointCount < SetPiecePosition::kMaxPoints) {
                r.points[r.pointCount++] = point;
            }
        }
        return r;
    };
    if (side.hasKeeper) {
        // Written directly, so the keeper's record takes no part in trimming or sorting.
        slots[0] = record(side.keeper);
    }
    for (const RestartRoutine::Placing& placing : side.players) {
        list.push_back(record(placing));
    }
}

const XmlDocument* TrSetPiece::GetRoutine() const
{
    const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    return IsA(state, AiClassId::GSSETPIECE) != 0 ? static_cast<const GsSetPiece*>(state)->routine : nullptr;
}

void TrSetPiece::TrimRoutinePlayers(SetPiecePositionList& list) const
{
    const TeamTactics* tactics = TeamTactics::Of(team);
    if (tactics == nullptr) {
        return;
    }
    const bool restart = defending == 0;
    int n = tactics->thirds[restart ? kSetPieceAttackThird : kSetPieceDefenceThird].GetCount();
    // Men in the wall cannot fill a routine place as well: a defence third of four with a wall of
    // three leaves one record. The floor of 0 matters because a negative count given to resize
    // would turn into a huge unsigned size.
    n -= WallCount();
    n = std::max(n, 0);
    // A list that fits keeps its file order; the ranking below is needed just to decide who is
    // dropped.
    if (static_cast<int>(list.size()) <= n) {
        return;
    }
    const Vec4 goal = restart ? AttackedGoalCentre() : OwnGoalCentre();
    // Higher place codes survive first, and among equal codes the records nearest the goal under
    // attack. The stable sort leaves full ties in file order.
    std::stable_sort(list.begin(), list.end(), [&goal](const SetPiecePosition& a, const SetPiecePosition& b) {
        if (a.placeCode != b.placeCode) {
            return a.placeCode > b.placeCode;
        }
        return Distance2(a.position, goal) < Distance2(b.position, goal);
    });
    list.resize(n);
}

void TrSetPiece::AssignPositions(SetPiecePositionList& list)
{
    const TeamTactics* tactics = TeamTactics::Of(team);
    if (tactics == nullptr || list.empty()) {
        list.clear();
        return;
    }
    const float s = team->end != 0 ? 1.0f : -1.0f;
    // Orders the records across the pitch, reversed for the other end: z values 8, -3 and 2 become
    // 8, 2, -3 with s at +1 and -3, 2, 8 with s at -1.
    std::stable_sort(list.begin(), list.end(), [s](const SetPiecePosition& a, const SetPiecePosition& b) {
        return a.position.z * s > b.position.z * s;
    });
    const FormationThird& third = tactics->thirds[defending == 0 ? kSetPieceAttackThird : kSetPieceDefenceThird];
    AiPlayer* walker = nullptr;
    // The walk starts from the first occupied slot of the third that matches this side's task.
    for (const FormationSlot& slot : third.slots) {
        if (slot.player != nullptr) {
            walker = slot.player;
            break;
        }
    }
    std::size_t next = 0;
    // The guard ends the walk after eleven steps even if the neighbours lead round in a circle.
    // Records left over when it ends are discarded with the list.
    for (int guard = 0; walker != nullptr && next < list.size() && guard < kSlots; ++guard) {
        const int index = SlotOf(walker);
        if (index >= 0) {
            // A player whose index fits no slot uses up no record; the next neighbour gets it.
            slots[index] = list[next++];
        }
        walker = tactics->GetNeighbour(walker, 1, 1);
    }
    list.clear();
}

void TrSetPiece::UpdateRuns()
{
    const float now = AiNow();
    const bool restart = defending == 0;
    for (AiPlayer* p : team->players) {
        // The check also makes the downcast further down valid, and players who have moved on to
        // another behaviour drop out of the runs here.
        if (p == nullptr || IsA(p->GetActiveBehaviour(), AiClassId::PRSETPEICEINVOLVED) == 0) {
            continue;
        }
        const int index = SlotOf(p);
        if (index < 0) {
            continue;
        }
        SetPiecePosition& slot = slots[index];
        // The post players hold their places and make no run.
        if (slot.placeCode == SetPiecePosition::kFarPost || slot.placeCode == SetPiecePosition::kNearPost) {
            continue;
        }
        auto* involved = static_cast<PrSetPeiceInvolved*>(p->GetActiveBehaviour());
        // Better offensive positioning starts sooner: a value of 1 gives no delay, 0.5 gives 0.1 s
        // and 0 gives 0.2 s.
        const float delay = (1.0f - Base(p, kSetPieceOffensivePositioning, 0.5f)) * 0.2f;
        const bool started = phaseTime + delay < now;
        const bool arrived = GroundDistance2(p->position, p->target) <= 1.0f;
        // The first move waits for the clock, later ones for the player to come within a metre of
        // his current target.
        const bool advance = slot.currentPoint == -1 ? started : arrived;
        if (!advance) {
            continue;
        }
        if (slot.currentPoint == -1) {
            slot.currentPoint = 0;
        }
        // currentPoint names the next point to hand out. With three points it goes from -1 to 1 on
        // the first move and stands at 3 after the last, which opens the branch below.
        if (slot.currentPoint < slot.pointCount) {
            slot.position = slot.points[slot.currentPoint];
            ++slot.currentPoint;
            // After the last point, a man of the restarting side is sent back to point 0 in attack
            // mode, provided his motion stamp is more than a second old.
            involved->SetRunMode(PrSetPeiceInvolved::kRun);
        } else if (restart && involved->mode != PrSetPeiceInvolved::kAttack && p->GetTimeSinceMotionStamp() > 1.0f) {
            slot.position = slot.points[0];
            involved->SetRunMode(PrSetPeiceInvolved::kAttack);
        }
    }
}

int TrSetPiece::ClampToPitch(Vec4& p, int adjust)
{
    const float hl = HalfLength();
    const float hw = HalfWidth();
    const Pitch* pitch = Pitch::Instance();
    const bool on = pitch != nullptr ? pitch->Contains(p, 0, 0.0f) : (std::fabs(p.x) < hl && std::fabs(p.z) < hw);
    if (on) {
        return 1;
    }
    // The answer remains 0 after an adjustment, so callers can tell that the point was off. The
    // axes are handled separately: with half sizes 52.5 and 34, a point at x 60, z 35 moves to
    // just under 52.5 and to 32.
    if (adjust != 0) {
        if (p.x <= -hl) {
            p.x = -hl + 0.00001f;
        } else if (p.x >= hl) {
            p.x = hl - 0.00001f;
        }
        if (p.z <= -hw) {
            p.z = -hw + 2.0f;
        } else if (p.z >= hw) {
            p.z = hw - 2.0f;
        }
    }
    return 0;
}

int TrSetPiece::ResolvePositionClash(const AiPlayer* player, Vec4& p, int adjust)
{
    // For a null player or one of another team no slot is exempt, and the opponents' slots are not
    // looked at.
    const int own = player != nullptr && player->team == team ? SlotOf(player) : -1;
    const TrSetPiece* other = player != nullptr && player->team == team ? Of(team->GetOpponents()) : nullptr;
    const float limit = kClashDistance * kClashDistance;
    // Compares squares, and strictly, so records exactly a metre apart do not clash.
    auto clashes = [&](const Vec4& at) {
        for (int i = 0; i < kSlots; ++i) {
            if (i != own && slots[i].HasPosition() && Distance2(slots[i].position, at) < limit) {
                return true;
            }
        }
        if (other != nullptr) {
            for (const SetPiecePosition& slot : other->slots) {
                if (slot.HasPosition() && Distance2(slot.position, at) < limit) {
                    return true;
                }
            }
        }
        return false;
    };
    if (adjust == 0) {
        return clashes(p) ? 1 : 0;
    }
    const Vec4 goal = OwnGoalCentre();
    for (int move = 0; move < kMaxClashMoves && clashes(p); ++move) {
        const float dx = p.x - goal.x;
        const float dy = p.y - goal.y;
        const float dz = p.z - goal.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Written as a negated test so that a distance that is not a number also lands here
        // instead of being divided by.
        if (!(d > 1e-4f)) {
            // On the goal centre there is no way out of it: straight up the
            // pitch instead.
            p.x += -team->GetEndSign() * kClashDistance;
        } else {
            // One metre along the line from the goal: with the goal at x 52.5, a point at x 42.5
            // and z 0 moves to 41.5.
            p.x += dx / d * kClashDistance;
            p.y += dy / d * kClashDistance;
            p.z += dz / d * kClashDistance;
        }
        // Clamping can pull the point back into a clash, which is why the loop is bounded and the
        // test is made once more at the end.
        ClampToPitch(p, 1);
    }
    return clashes(p) ? 1 : 0;
}

float TrSetPiece::GetDefensiveLineX() const
{
    const TeamTactics* tactics = TeamTactics::Of(team);
    if (slotCount == 0 || defending == 0) {
        // Without routine records, or when restarting, the routine's lines decide; the midfield
        // line serves a team with nobody in its defence third.
        const bool defence = tactics != nullptr && tactics->thirds[kSetPieceDefenceThird].GetCount() > 0;
        return defence ? lines[0] : lines[1];
    }
    const bool flagSet = team->end != 0;
    float best = flagSet ? -9e20f : 9e20f;
    bool any = false;
    for (const SetPiecePosition& slot : slots) {
        if (!slot.HasPosition()) {
            continue;
        }
        any = true;
        // Keeps the slot deepest towards one end: with end set, x values 40, 44 and 38 give 44,
        // otherwise 38.
        best = flagSet ? std::max(best, slot.position.x) : std::min(best, slot.position.x);
    }
    // kNone means no slot had a position, so callers have to check for it before using the result
    // as a coordinate.
    return any ? best : SetPiecePosition::kNone;
}

// ---- phases ---------------------------------------------------------------------

void TrSetPiece::SetPhase(int next)
{
    const float now = AiNow();
    // This role is included even if it is no longer its team's newest, while the opponents' must
    // be.
    TrSetPiece* roles[2] = {this, Of(team->GetOpponents())};
    for (TrSetPiece* role : roles) {
        if (role != nullptr) {
            role->phase = next;
            role->phaseTime = now;
        }
    }
    // A separate loop, so both roles are already in phase 2 when the first hook runs.
    if (next == 2) {
        for (TrSetPiece* role : roles) {
            if (role != nullptr) {
                role->OnBallPlayed();
            }
        }
    }
    // Raised on any phase change of a goal kick, not just when the ball is played.
    if (GetClassId() == AiClassId::TRGOALKICK && gAiGame != nullptr) {
        gAiGame->goalKickFlag = 1;
    }
}

void TrSetPiece::SetPhaseOfBoth(int next)
{
    // Unlike SetPhase, what follows sends no OnBallPlayed, even for phase 2, and leaves the
    // goal-kick flag alone.
    if (gAiGame == nullptr) return;
    for (AiTeam* t : gAiGame->teams) {
        if (TrSetPiece* role = Of(t)) {
            role->phase = next;
            role->phaseTime = AiNow();
        }
    }
}

void TrSetPiece::BallPlayedForBoth(AiGame* game)
{
    // The game must not be null. One reading of the clock serves both teams, so their phase times
    // agree.
    const float now = AiNow();
    for (AiTeam* t : game->teams) {
        if (TrSetPiece* role = Of(t)) {
            role->phase = 2;
            role->phaseTime = now;
            // Runs before the next team's role is updated, so a hook cannot count on the other
            // side being in phase 2 yet.
            role->OnBallPlayed();
        }
    }
}

TrSetPiece* TrSetPiece::Of(const AiTeam* team)
{
    // Looks at the newest role alone: a restart role lying beneath another is not found, and the
    // static phase methods then pass that team by.
    AiTeamRole* role = team != nullptr ? team->GetNewestTeamRole() : nullptr;
    return IsA(role, AiClassId::TRSETPIECE) != 0 ? static_cast<TrSetPiece*>(role) : nullptr;
}

int TrSetPiece::SlotOf(const AiPlayer* player) const
{
    if (player == nullptr || player->team != team) {
        return -1;
    }
    const int i = player->index;
    // The bounds test protects the slots array, which callers index directly with any answer that
    // is not negative.
    return i >= 0 && i < kSlots ? i : -1;
}

// With end sign +1 and a 105 m pitch this is x 52.5, and the attacked goal is x -52.5.
Vec4 TrSetPiece::OwnGoalCentre() const { return Vec4{team->GetEndSign() * HalfLength(), 0.0f, 0.0f, 1.0f}; }

Vec4 TrSetPiece::AttackedGoalCentre() const { return Vec4{-team->GetEndSign() * HalfLength(), 0.0f, 0.0f, 1.0f}; }
