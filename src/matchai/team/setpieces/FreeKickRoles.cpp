/*
 * Plays a free kick for both teams. On entry each TrFreeKick counts the players it commits and
 * hands out places; the defending one also builds the wall and sets markers from the attacking
 * role's slots, so that role must have entered first. The team role owns the wall and may delete
 * it, so player roles look it up anew on each use. The taker waits until ready, then shoots or
 * passes by the computer's decision or a human's charged shot.
 */
#include "matchai/team/setpieces/FreeKickRoles.h"

#include "foundation/XmlNode.h"
#include "gamedata/StaticTeamData.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/AiTunables.h"
#include "foundation/EventManager.h"
#include "match/InputEventHandler.h"
#include "match/InputEvents.h"
#include "match/InputTrigger.h"
#include "match/MatchFlowEvents.h"
#include "match/MatchQuery.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/PaSetPieceShot.h"
#include "matchai/team/RestartZipZones.h"
#include "matchai/team/openplay/FormationThird.h"
#include "matchai/team/openplay/TeamTactics.h"
#include "matchai/team/setpieces/GsSetPiece.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kKickPower = 6;
constexpr int kShootingAccuracy = 9;
constexpr int kOffensivePositioning = 16;
constexpr int kDefensivePositioning = 17;
constexpr int kDecisionMaking = 18;
constexpr int kSetPieceShooting = 35;
constexpr int kDefenceThird = 0;
constexpr int kAttackThird = 2;

float Ground(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }
float Rand(float s) { return AiRandom::gFloats.Scaled(s); }
Vec4 BallPosition() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

float HalfLength()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->length : 51.901851f;
}

float Ability(const AiPlayer* p, int id)
{
    // Without abilities a player counts as 0.5, the middle of the 0 to 1 scale the formulas here
    // assume.
    return p != nullptr && p->abilities != nullptr ? p->abilities->Get(id) : 0.5f;
}

const PitchGoal* AttackedGoal(const AiTeam* team)
{
    const AiTeam* opponents = team != nullptr ? team->GetOpponents() : nullptr;
    return opponents != nullptr ? opponents->GetOwnGoal() : nullptr;
}

// The team's restart role when it is a free kick's.
TrFreeKick* FreeKickRoleOf(const AiTeam* team)
{
    TrSetPiece* role = team != nullptr ? TrSetPiece::Of(team) : nullptr;
    // Another restart's role is possible here, so the class id is compared before the cast.
    return role != nullptr && role->GetClassId() == AiClassId::TRFREEKICK ? static_cast<TrFreeKick*>(role) : nullptr;
}

}  // namespace

// ------------------------------------------------------------ TrFreeKick

TrFreeKick::TrFreeKick(AiTeam* owner) : TrSetPiece(owner) { SetClass(kClassId); }

TrFreeKick::~TrFreeKick() { DeleteWall(); }

void TrFreeKick::DeleteWall()
{
    delete wall;
    // Cleared because wall members look the wall up through this pointer and DeleteWall can run
    // several times for one kick.
    wall = nullptr;
}

// Signed distance of the spot from halfway, positive in the half under attack: with the attacked
// goal at x = -52, a ball at x = -30 gives 30. It is measured for the restarting team, whichever
// side's role asks.
float TrFreeKick::SpotIntoAttack() const
{
    const AiTeam* attackers = RestartTeam();
    if (attackers == nullptr) {
        return 0.0f;
    }
    const PitchGoal* goal = AttackedGoal(attackers);
    const float sign = goal != nullptr ? (goal->goalLineX < 0.0f ? -1.0f : 1.0f) : -attackers->GetEndSign();
    return position.x * sign;
}

// Players a side commits: none at or behind halfway, the full range from 25 m into the attack.
// Past halfway the routine's count is capped by that range and cut for strategy, but does not fall
// below the players already in the third.
int TrFreeKick::CountSetPiecePlayers(float x, int count, bool attacking, int inThird, int missing, int strategy,
                                     int listed, int wallSize)
{
    const float f = std::clamp(x, 0.0f, 25.0f) / 25.0f;
    if (f <= 0.0f) {
        return 0;
    }
    if (attacking) {
        // For x = 12.5 with two in the third, f is 0.5 and most is 2 + int(0.5 * 4) = 4. A count
        // of 5 drops to 4, one missing player makes it 3, and any strategy but all-out attack 2.
        const int a = std::min(3, inThird);
        const int most = a + static_cast<int>(f * static_cast<float>(6 - a));
        count = std::min(count, most);
        while (count > 0 && most - count < missing) {
            --count;
        }
        if (strategy != kAllOutAttack) {
            --count;
        }
        count = std::max(count, inThird);
    } else {
        const int d = std::min(5, inThird);
        const int most = d + static_cast<int>(f * static_cast<float>(9 - d));
        count = std::min({count, most, listed - 1});
        if (strategy == kAllOutAttack) {
            --count;
        }
        // The floors come after the cuts, so strategy cannot take the count below the wall's size.
        count = std::max(count, wallSize);
        count = std::max(count, inThird);
    }
    return std::max(count, 0);
}

// Shortens a step that would end within r of the ball to the distance left to that circle, and
// returns 0; a step ending outside is untouched and returns 1. Heading at the ball from 12 m with
// r = 10, a 5 m step becomes 2 m.
int TrFreeKick::LimitStep(const Vec4& from, const Vec4& ball, float r, Vec4& direction, float* length)
{
    const Vec4 end{from.x + direction.x * *length, 0.0f, from.z + direction.z * *length, 1.0f};
    if (Ground(end, ball) >= r) {
        return 1;
    }
    const float dx = from.x - ball.x;
    const float dy = from.y - ball.y;
    const float dz = from.z - ball.z;
    *length = std::sqrt(dx * dx + dy * dy + dz * dz) - r;
    return 0;
}

// The right call is to jump at a high shot and stay down otherwise. A mean of 0.6 makes it with p
// = 0.8; even a mean of 0 is right half the time.
int TrFreeKick::DecideWallJump(bool shotAboveWall, float meanDecisionMaking)
{
    const float p = 0.5f + 0.5f * meanDecisionMaking;
    const int right = shotAboveWall ? 1 : 0;
    return Rand(1.0f) < p ? right : 1 - right;
}

void TrFreeKick::Enter()
{
    DeleteWall();
    TrSetPiece::Enter();
    // -1 is no sideways order; 0 and 1 are the directions the wall keys give.
    wallDirection = -1;
    jumpDecided = 0;
    if (defending == 0) {
        // Chosen before the distribution below, which is built round the taker.
        ChooseTaker();
    }
    SetPiecePositionList list;
    ParseRoutinePlayers(GetRoutine(), list);
    // The players the side commits, and the defending side's wall.
    TeamTactics* tactics = TeamTactics::Of(team);
    const int inThird = tactics != nullptr ? tactics->thirds[defending == 0 ? kAttackThird : kDefenceThird].GetCount() : 0;
    std::vector<AiPlayer*> players;
    for (AiPlayer* p : team->players) {
        if (p != nullptr) {
            players.push_back(p);
        }
    }
    const int listed = static_cast<int>(players.size());
    const int missing = std::max(0, 11 - listed);
    int count = static_cast<int>(list.size());
    const TrFreeKick* attackers = defending == 1 ? FreeKickRoleOf(team->GetOpponents()) : nullptr;
    if (defending == 1) {
        // Built before the count, because the wall's size is added to it and is also its lower
        // limit.
        BuildWall();
        count += (attackers != nullptr ? attackers->setPieceCount : 0) + WallCount();
    }
    setPieceCount = static_cast<std::int16_t>(
        CountSetPiecePlayers(SpotIntoAttack(), count, defending == 0, inThird, missing, team->strategy, listed, WallCount()));
    if (setPieceCount == 0) {
        // No set play: nobody placed by the routine, no wall.
        DeleteWall();
        list.clear();
    } else {
        if (tactics != nullptr) {
            if (defending == 0) {
                tactics->DistributeForSetPieceWithTaker(players.data(), setPieceCount, taker);
            } else {
                // Wall members take no routine record, so when they would use up the whole count
                // one more player is drawn.
                const int n = setPieceCount == WallCount() ? setPieceCount + 1 : setPieceCount;
                tactics->DistributeForSetPiece(players.data(), n);
            }
        }
        if (defending == 1 && attackers != nullptr) {
            // A marker at every attacker's routine place.
            for (AiPlayer* attacker : attackers->team->players) {
                Vec4 at;
                if (attacker == nullptr || const_cast<TrFreeKick*>(attackers)->GetSlotPosition(attacker, at) == 0) {
                    continue;
                }
                SetPiecePosition marker;
                marker.position = at;
                marker.roleId = AiClassId::PRFREEKICKMARKER;
                marker.placeCode = kMarkerRecord;
                marker.mark = attacker;
                list.push_back(marker);
            }
        }
        TrimRoutinePlayers(list);
        // Read before AssignPositions, which empties the list.
        slotCount = static_cast<int>(list.size());
        AssignPositions(list);
    }
    for (SetPiecePosition& slot : slots) {
        if (slot.roleId != GetRoutineRoleId() && slot.roleId != AiClassId::PRFREEKICKMARKER) {
            slot.roleId = AiClassId::PRFREEKICK;
        }
    }
    if (defending == 0 && taker == nullptr) {
        ChooseTaker();
    }
}

// Sorts the records across the pitch and walks the third's players in neighbour order, so that
// neighbours get neighbouring places. Records left over are dropped.
void TrFreeKick::AssignPositions(SetPiecePositionList& list)
{
    const TeamTactics* tactics = TeamTactics::Of(team);
    if (tactics == nullptr || list.empty()) {
        list.clear();
        return;
    }
    // Sets the flank to start from: z values 10, -5 and 3 are taken as 10, 3, -5 when end is set
    // and as -5, 3, 10 when clear. The order has to agree with the way GetNeighbour walks.
    const float s = team->end != 0 ? 1.0f : -1.0f;
    std::stable_sort(list.begin(), list.end(), [s](const SetPiecePosition& a, const SetPiecePosition& b) {
        return a.position.z * s > b.position.z * s;
    });
    const FormationThird& third = tactics->thirds[defending == 0 ? kAttackThird : kDefenceThird];
    AiPlayer* walker = nullptr;
    for (const FormationSlot& slot : third.slots) {
        if (slot.player != nullptr) {
            walker = slot.player;
            break;
        }
    }
    std::size_t next = 0;
    // guard ends the walk after kSlots steps even if the neighbours form a ring.
    for (int guard = 0; walker != nullptr && next < list.size() && guard < kSlots; ++guard) {
        const int index = SlotOf(walker);
        // The wall's members stand in the wall, not on a record.
        if (index >= 0 && (wall == nullptr || wall->IndexOf(walker) < 0)) {
            slots[index] = list[next++];
        }
        walker = tactics->GetNeighbour(walker, 1, 1);
    }
    list.clear();
}

// Tests pitch, distance to the ball, the opponents' line and the wall in turn. The result is 1
// only if every limit already held; a place that had to be moved still gives 0. A lineSign of 0
// skips the line, a null wallMiddle the wall.
int TrFreeKick::ClampFreeKickPosition(Vec4& p, int adjust, const Vec4& ball, float keepOff, float lineX,
                                      float lineSign, const Vec4* wallMiddle)
{
    int ok = TrSetPiece::ClampToPitch(p, adjust);
    const float d = Ground(p, ball);
    if (d < keepOff) {
        ok = 0;
        if (adjust != 0) {
            // Pushed out on its own bearing: 4 m from the ball with keepOff 10 becomes 10 m. A
            // place on the ball has no bearing, so it goes back from the line, or along +x without
            // one.
            const Vec4 away = d > 1e-3f ? Vec4{(p.x - ball.x) / d, 0.0f, (p.z - ball.z) / d, 0.0f}
                                        : Vec4{lineSign != 0.0f ? -lineSign : 1.0f, 0.0f, 0.0f, 0.0f};
            p = Vec4{ball.x + away.x * keepOff, 0.0f, ball.z + away.z * keepOff, 1.0f};
            TrSetPiece::ClampToPitch(p, 1);
        }
    }
    // lineSign points to the goal behind the line, so the product is the distance beyond it. With
    // the line at 30 and sign 1, x = 30.1 passes and 31 is put back to 30.
    if (lineSign != 0.0f && (p.x - lineX) * lineSign > 0.2f) {
        ok = 0;
        if (adjust != 0) {
            p.x = lineX;
        }
    }
    if (wallMiddle != nullptr) {
        const float w = Ground(p, *wallMiddle);
        if (w < kWallReach) {
            ok = 0;
            if (adjust != 0) {
                // Out of the wall's reach on the side away from the ball.
                const Vec4 away = w > 1e-3f ? Vec4{(p.x - wallMiddle->x) / w, 0.0f, (p.z - wallMiddle->z) / w, 0.0f}
                                            : Vec4{wallMiddle->x - ball.x, 0.0f, wallMiddle->z - ball.z, 0.0f};
                // The fallback vector from ball to wall is not of unit length, so it is scaled
                // here, with a floor against division by zero.
                const float n = std::max(std::hypot(away.x, away.z), 1e-3f);
                p = Vec4{wallMiddle->x + away.x / n * kWallReach, 0.0f, wallMiddle->z + away.z / n * kWallReach, 1.0f};
                TrSetPiece::ClampToPitch(p, 1);
            }
        }
    }
    return ok;
}

int TrFreeKick::ClampPosition(Vec4& p, int adjust)
{
    const float keepOff = defending == 1 ? kDefenderKeepOff : kAttackerKeepOff;
    float lineX = 0.0f;
    float lineSign = 0.0f;
    const TrSetPiece* opponents = TrSetPiece::Of(team->GetOpponents());
    if (opponents != nullptr) {
        const float line = opponents->GetDefensiveLineX();
        // Without a known line lineSign stays 0, which turns the line test off.
        if (line != SetPiecePosition::kNone) {
            lineX = line;
            lineSign = opponents->OwnGoalCentre().x < 0.0f ? -1.0f : 1.0f;
        }
    }
    // The wall is the defending side's.
    const TrFreeKick* defenders = defending == 1 ? this : FreeKickRoleOf(team->GetOpponents());
    const FreeKickWall* w = defenders != nullptr ? defenders->wall : nullptr;
    Vec4 middle;
    if (w != nullptr && w->size > 0) {
        middle = w->Slot(w->size / 2);
    }
    return ClampFreeKickPosition(p, adjust, position, keepOff, lineX, lineSign, w != nullptr && w->size > 0 ? &middle : nullptr);
}

// Frames a wall and fills it with the nearest uninjured outfield players. Without a goal, a
// positive size or at least two players, wall stays null.
void TrFreeKick::BuildWall()
{
    DeleteWall();
    const AiTeam* attackers = team->GetOpponents();
    const PitchGoal* goal = team->GetOwnGoal();
    if (attackers == nullptr || goal == nullptr) {
        return;
    }
    const Vec4 centre{goal->goalLineX, 0.0f, 0.0f, 1.0f};
    const float dx = centre.x - position.x;
    const bool inRange = dx * dx + position.z * position.z <= 35.0f * 35.0f;
    const int size = FreeKickWall::ChooseSize(position, centre, inRange, inRange ? 2 : -1);
    if (size <= 0) {
        return;
    }
    wall = new FreeKickWall(this, position, goal->goalLineX, goal->goalWidth > 0.0f ? goal->goalWidth : 7.32f,
                            team->GetKeeper());
    // Framed first, as the sort below measures from wall->centre.
    wall->Frame(size);
    // The outfield players nearest the wall's centre, in team order on a tie.
    std::vector<AiPlayer*> candidates;
    for (AiPlayer* p : team->players) {
        if (p != nullptr && p->IsKeeper() == 0 && p->IsInjured() == 0) {
            candidates.push_back(p);
        }
    }
    const Vec4 q = wall->centre;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [q](const AiPlayer* a, const AiPlayer* b) { return Ground(a->position, q) < Ground(b->position, q); });
    if (static_cast<int>(candidates.size()) > size) {
        candidates.resize(static_cast<std::size_t>(size));
    }
    if (candidates.size() < 2) {
        DeleteWall();
        return;
    }
    wall->SetUp(candidates);
}

void TrFreeKick::Exit()
{
    DeleteWall();
    TrSetPiece::Exit();
}

void TrFreeKick::Update()
{
    TrSetPiece::Update();
    // A 0 from the wall ends it; its members then find no wall and act as ordinary free-kick
    // players.
    if (wall != nullptr && wall->Update(AiFrameTime(), phase) == 0) {
        DeleteWall();
    }
}

int TrFreeKick::SelectPlayerRole(AiPlayer* player)
{
    if (player != nullptr && player->IsKeeper() != 0) {
        return defending == 1 ? AiClassId::PRFREEKICKKEEPER : AiClassId::PRSETPEICEKEEPER;
    }
    return AiClassId::PRFREEKICK;
}

// Keeps a steered player out of the ball's circle until phase 2. A 1 means his step was left as it
// was.
int TrFreeKick::FilterStickMovement(AiPlayer* player, Vec4& direction, float* length)
{
    if (phase == 2 || player == nullptr || length == nullptr) {
        return 1;
    }
    return LimitStep(player->position, position, defending == 1 ? kDefenderRadius : kAttackerRadius, direction, length);
}

Vec4 TrFreeKick::GetDefaultAim()
{
    const Vec4 goal = AttackedGoalCentre();
    const float dx = goal.x - position.x;
    const float dz = goal.z - position.z;
    const float d = std::max(std::hypot(dx, dz), 1e-4f);
    return Vec4{dx / d, 0.0f, dz / d, 1.0f};
}

// In the own penalty area the first listed player takes the kick if he can, in the attacked half
// the base class chooses, and elsewhere it is the nearest outfield player. If he cannot, the list
// is searched from its end; taker stays null when nobody can.
void TrFreeKick::ChooseTaker()
{
    taker = nullptr;
    const Vec4 ball = position;
    const PitchPenaltyArea* ownArea = team->GetOwnGoalPoint();
    if (ownArea != nullptr && ownArea->Contains(ball, 0, 0.0f) && !team->players.empty() &&
        CanTake(team->players[0])) {
        taker = team->players[0];
        return;
    }
    if (SpotIntoAttack() >= 0.0f) {
        // The team's free-kick specialist: the framework's best passer.
        TrSetPiece::ChooseTaker();
        return;
    }
    float best = 9e20f;
    for (AiPlayer* p : team->players) {
        if (p == nullptr || p->IsKeeper() != 0) {
            continue;
        }
        const float d = Ground(p->position, ball);
        if (d < best) {
            best = d;
            taker = p;
        }
    }
    if (taker != nullptr && CanTake(taker)) {
        return;
    }
    taker = nullptr;
    for (std::size_t i = team->players.size(); i-- > 0;) {
        if (CanTake(team->players[i])) {
            taker = team->players[i];
            return;
        }
    }
}

void TrFreeKick::UpdateSetUp()
{
    if (wall != nullptr) {
        wall->Move(wallDirection);
    }
}

void TrFreeKick::UpdateTaking()
{
    if (wall != nullptr) {
        wall->Move(wallDirection);
    }
    // The computer's jump call, as the taker's kick starts.
    if (wall == nullptr || team->HasPads() != 0 || jumpDecided != 0) {
        return;
    }
    const TrSetPiece* attackers = TrSetPiece::Of(team->GetOpponents());
    const AiPlayer* kicker = attackers != nullptr ? attackers->taker : nullptr;
    const AiPlayerAction* action = kicker != nullptr ? kicker->action : nullptr;
    // With no action to judge yet jumpDecided stays 0, and the next frame looks again.
    if (action == nullptr) {
        return;
    }
    // Decided once per kick; a team with pads has left above, as it jumps by the JUMP input.
    jumpDecided = 1;
    // Only a set-piece shot aimed above 1.4 m counts as high; a pass does not. The class test must
    // come first, since the cast holds only for that class.
    const bool high = IsA(action, AiClassId::PASETPIECESHOT) != 0 &&
                      static_cast<const PaSetPieceShot*>(action)->launchTarget.y > 1.4f;
    float sum = 0.0f;
    for (const FreeKickWall::Member& m : wall->members) {
        sum += Ability(m.player, kDecisionMaking);
    }
    wall->jumpDecision = DecideWallJump(high, wall->members.empty() ? 0.0f : sum / wall->members.size());
}

void TrFreeKick::UpdateTaken()
{
    UpdateRuns();
}

void TrFreeKick::OnBallPlayed()
{
    // Everybody but the taker is free to move once the ball is played.
    for (AiPlayer* p : team->players) {
        if (p != nullptr && p != taker && p->role != nullptr) {
            p->role->ClearHoldFlag();
        }
    }
}

int TrFreeKick::OnMoveWallLeft(InputEventHandler* listener, const InputTrigger& trigger)
{
    // The listener is the role's own input member, registered in RegisterRoleInputEvents, so its
    // owner is a TrFreeKick.
    auto* role = static_cast<TrFreeKick*>(listener->owner);
    // Bit 16 is the release and ends the order.
    role->wallDirection = (trigger.fired & 16u) != 0 ? -1 : 0;
    return 1;
}

int TrFreeKick::OnMoveWallRight(InputEventHandler* listener, const InputTrigger& trigger)
{
    auto* role = static_cast<TrFreeKick*>(listener->owner);
    role->wallDirection = (trigger.fired & 16u) != 0 ? -1 : 1;
    return 1;
}

int TrFreeKick::OnJump(InputEventHandler* listener, const InputTrigger&)
{
    auto* role = static_cast<TrFreeKick*>(listener->owner);
    if (role->wall != nullptr && role->wall->ChooseJumps()) {
        role->wall->ApplyJumps();
    }
    return 1;
}

void TrFreeKick::RegisterRoleInputEvents(InputBinding* binding)
{
    TrSetPiece::RegisterRoleInputEvents(binding);
    InputEventHandler* listener = &input;
    InputEventHandler::Register(binding, "MOVEWALLLEFT", listener, OnMoveWallLeft);
    InputEventHandler::Register(binding, "MOVEWALLRIGHT", listener, OnMoveWallRight);
    InputEventHandler::Register(binding, "JUMP", listener, OnJump);
    if (defending == 1 && binding != nullptr) {
        InputEventSet::SetStateChain(InputEventSet::FindByName(binding, "DEFENCE"), 0);
    }
}

// ------------------------------------------------------------ the taker

PrFreeKickTaker::PrFreeKickTaker(AiCharacter* owner) : PrSetPieceTaker(owner) { SetClass(kClassId); }

// Accepts only a TrFreeKick team role, on which the unchecked cast in TakeComputerKick relies.
int PrFreeKickTaker::OnGroupAssigned(AiTeamRole* teamRole) { return IsA(teamRole, AiClassId::TRFREEKICK); }

void PrFreeKickTaker::Enter()
{
    // 9e20 marks a run-up not drawn yet; it is reset before the base Enter so that a place asked
    // for from there belongs to this kick.
    runUp = Vec4{9e20f, 0.0f, 0.0f, 1.0f};
    shotKeyDown = 0;
    const AiPlayer* p = GetPlayer();
    const PitchGoal* goal = AttackedGoal(p->team);
    const Vec4 ball = BallPosition();
    directShot = goal != nullptr && Ground(ball, Vec4{goal->goalLineX, 0.0f, 0.0f, 1.0f}) < 35.0f ? 1 : 0;
    decided = 0;
    PrSetPieceTaker::Enter();
}

// A point behind the ball, on the line from the aim through it, swung by turn. Ball (30, 0), aim
// (50, 0), no turn and 4 m give (26, 0); if ball and aim coincide, +x is used.
Vec4 PrFreeKickTaker::RunUpPoint(const Vec4& ball, const Vec4& aim, float turn, float distance)
{
    float dx = ball.x - aim.x;
    float dz = ball.z - aim.z;
    const float n = std::hypot(dx, dz);
    if (n < 1e-3f) {
        dx = 1.0f;
        dz = 0.0f;
    } else {
        dx /= n;
        dz /= n;
    }
    const float c = std::cos(turn);
    const float sn = std::sin(turn);
    const float tx = dx * c - dz * sn;
    const float tz = dx * sn + dz * c;
    Vec4 at{ball.x + tx * distance, 0.0f, ball.z + tz * distance, 1.0f};
    TrSetPiece::ClampToPitch(at, 1);
    return at;
}

Vec4 PrFreeKickTaker::GetOwnerTargetPosition()
{
    // The point is random, so it is drawn once and kept; a fresh draw per call would keep moving
    // him.
    if (runUp.x != 9e20f) {
        return runUp;
    }
    const AiPlayer* p = GetPlayer();
    const Vec4 ball = BallPosition();
    const TrSetPiece* role = SetPieceRole();
    Vec4 aim = role != nullptr ? role->AttackedGoalCentre() : Vec4{-p->team->GetEndSign() * HalfLength(), 0.0f, 0.0f, 1.0f};
    const float x = role != nullptr && role->GetClassId() == AiClassId::TRFREEKICK
                        ? static_cast<const TrFreeKick*>(role)->SpotIntoAttack()
                        : 0.0f;
    if (x > 25.0f && std::fabs(ball.z) > 0.5f * kPenaltyAreaWidth) {
        // Wide and far up: he lines up on the penalty spot.
        const PitchPenaltyArea* area = p->team->GetOpponents() != nullptr ? p->team->GetOpponents()->GetOwnGoalPoint() : nullptr;
        // Without an area the mark is put 11 m in front of the goal: -52 becomes -41.
        aim = Vec4{area != nullptr ? area->penaltyMarkX : aim.x - (aim.x < 0.0f ? -11.0f : 11.0f), 0.0f, 0.0f, 1.0f};
    }
    const float turn = Rand(2.0f * kRunUpTurn) - kRunUpTurn;
    const float distance = kRunUpDistance + Rand(kRunUpSpread);
    runUp = RunUpPoint(ball, aim, turn, distance);
    return runUp;
}

void PrFreeKickTaker::PlaceForKick()
{
    AiPlayer* p = GetPlayer();
    const Vec4 at = GetOwnerTargetPosition();
    p->RetargetIfMoved(at, PrSetPiece::kTolerance);
    p->RequestMotionFacing(at, BallPosition(), kRunUpVariant, 0);
}

void PrFreeKickTaker::OnReady()
{
    if (GetPlayer()->pad != nullptr) {
        SwitchIconSet(SetPieceIconSet::kAim);
    }
}

// Picks the zone table: 2 for a wide spot beyond 25 m, -1 (no zones) for a central one, 1 up to 25
// m and 0 from halfway back. Table 0 moves with the ball: x = -20 shifts it by 6.9, x = -40 by
// -13.1, and x = -5 by the cap of 15.
int PrFreeKickTaker::ZoneSetFor(float x, bool wide, float* shift)
{
    *shift = 0.0f;
    if (x > 25.0f) {
        return wide ? 2 : -1;
    }
    if (x > 0.0f) {
        return 1;
    }
    *shift = std::min(x + 51.901851f - 25.0f, 15.0f);
    return 0;
}

void PrFreeKickTaker::FillZones(SetPieceTargetIconSet& set)
{
    const AiPlayer* p = GetPlayer();
    const TrSetPiece* role = SetPieceRole();
    const Vec4 ball = role != nullptr ? role->position : BallPosition();
    const float x = role != nullptr && role->GetClassId() == AiClassId::TRFREEKICK
                        ? static_cast<const TrFreeKick*>(role)->SpotIntoAttack()
                        : 0.0f;
    float shift = 0.0f;
    const int which = ZoneSetFor(x, std::fabs(ball.z) > 0.5f * kPenaltyAreaWidth, &shift);
    if (which < 0) {
        return;
    }
    // The table is written for a team whose end flag is clear, on the +z
    // side.
    const RestartZipZones::ZoneTable& table = RestartZipZones::FreeKickZones(which);
    for (int i = 0; i < table.count; ++i) {
        SetPieceZone zone = SetPieceZone::FromRecord(table.zones[i]);
        // Shifted before the mirroring, in the table's own frame; afterwards the shift would point
        // the wrong way for a team whose end is set.
        zone.x1 += shift;
        zone.x2 += shift;
        set.AddZone(zone);
    }
    if (p->pad != nullptr) {
        set.SpreadZonesOverPages();
    }
    if (p->team != nullptr && p->team->end != 0) {
        set.MirrorZonesX();
    }
    if (ball.z < 0.0f) {
        set.MirrorZonesZ();
    }
}

void PrFreeKickTaker::GetInitialAim(Vec4& direction, Vec4& second)
{
    const TrSetPiece* role = SetPieceRole();
    const Vec4 ball = BallPosition();
    const Vec4 goal = role != nullptr ? role->AttackedGoalCentre() : Vec4{HalfLength(), 0.0f, 0.0f, 1.0f};
    const float d = std::max(Ground(ball, goal), 1e-3f);
    direction = Vec4{(goal.x - ball.x) / d, 0.0f, (goal.z - ball.z) / d, 0.0f};
    second = direction;
}

// The human's shot: the aim gives the crossing point on the goal line, the charge the height and
// pace. A 0 means nothing was committed, so the kick can still be made.
int PrFreeKickTaker::FireChargedShot(float charge)
{
    AiPlayer* p = GetPlayer();
    const PitchGoal* goal = AttackedGoal(p->team);
    const TrSetPiece* role = SetPieceRole();
    if (goal == nullptr || role == nullptr || role->phase != 0 || p->action != nullptr) {
        return 0;
    }
    charge = std::clamp(charge, 0.0f, 1.0f);
    const Vec4 ball = BallPosition();
    const float half = 0.5f * (goal->goalWidth > 0.0f ? goal->goalWidth : 7.32f);
    const float height = goal->height > 0.0f ? goal->height : 2.34f;
    // Along his aim to the goal line, inside the posts; the charge lifts
    // the ball and gives it its pace.
    Vec4 aim = savedAim;
    if (iconSet != nullptr && iconSet->kind == SetPieceIconSet::kAim) {
        aim = static_cast<const SetPieceAimIconSet&>(*iconSet).aimPoint;
    }
    float z = 0.0f;
    // An aim that is unset or points away from the goal leaves z at 0, the middle. A ball at (30,
    // 10) aimed through (40, 6) at a goal line of x = 50 gives z = 10 - 4 * 20 / 10 = 2.
    if (aim.x != 9e20f && std::fabs(aim.x - ball.x) > 1e-3f && (goal->goalLineX - ball.x) * (aim.x - ball.x) > 0.0f) {
        z = ball.z + (aim.z - ball.z) * (goal->goalLineX - ball.x) / (aim.x - ball.x);
    }
    z = std::clamp(z, -(half - 0.2f), half - 0.2f);
    // From 0.4 m uncharged to 0.2 m under the bar at full charge, which is 2.14 m for a height of
    // 2.34.
    Vec4 target{goal->goalLineX, std::min(height - 0.2f, 0.4f + (height - 0.6f) * charge), z, 1.0f};
    const float speed = ShotSpeed(Ability(p, kKickPower)) * (0.8f + 0.2f * charge);
    float side = 0.0f;
    float curl = 0.0f;
    TakerCurl(&side, &curl);
    if (!PaSetPieceShot::StartAt(p, target, speed, side, curl)) {
        return 0;
    }
    DestroyIconSet();
    CommitKick();
    shotTaken = 1;
    decided = 1;
    return 1;
}

// Event 1 starts the charge on the team's hold timer, event 16 ends it and fires. Keys are refused
// out of direct range, before readiness and after phase 0.
int PrFreeKickTaker::OnShotKey(int eventKind)
{
    const TrSetPiece* role = SetPieceRole();
    if (directShot == 0 || ready == 0 || role == nullptr || role->phase != 0) {
        return 0;
    }
    AiPlayer* p = GetPlayer();
    AiTimer* timer = p->team != nullptr ? &p->team->shotHoldTimer : nullptr;
    if (eventKind == 1) {
        shotKeyDown = 1;
        if (timer != nullptr) {
            timer->Start(p);
        }
        return 1;
    }
    // A release counts only after a press taken here.
    if (eventKind == 16 && shotKeyDown != 0) {
        shotKeyDown = 0;
        // A timer that was not started counts as a full charge; FireChargedShot limits a longer
        // hold to 1.
        const float charge = timer != nullptr && timer->startTime >= 0.0f ? timer->GetElapsed() / kFullCharge : 1.0f;
        if (timer != nullptr) {
            timer->Stop();
        }
        return FireChargedShot(charge);
    }
    return 0;
}

int PrFreeKickTaker::UpdateControlled()
{
    // A charge held to its full time fires by itself.
    AiPlayer* p = GetPlayer();
    AiTimer* timer = p->team != nullptr ? &p->team->shotHoldTimer : nullptr;
    if (shotKeyDown != 0 && timer != nullptr && timer->IsRunning() && timer->GetElapsed() >= kFullCharge) {
        // Cleared first, so the release that follows cannot fire again.
        shotKeyDown = 0;
        timer->Stop();
        if (FireChargedShot(1.0f) != 0) {
            return 1;
        }
    }
    return PrSetPieceTaker::UpdateControlled();
}

namespace {

int FreeKickShotEvent(InputEventHandler* l, const InputTrigger& t)
{
    auto* taker = static_cast<PrFreeKickTaker*>(static_cast<PrSetPieceTaker*>(l));
    // A release may come with the start bit still set.
    const int kind = (t.fired & 16u) != 0 ? 16 : ((t.fired & 1u) != 0 ? 1 : 0);
    return taker->OnShotKey(kind);
}

}  // namespace

void PrFreeKickTaker::RegisterInputEvents(InputBinding* binding)
{
    PrSetPieceTaker::RegisterInputEvents(binding);
    Register(binding, "SHOT", this, FreeKickShotEvent);
}

// The best-rated team-mate, or null when none beats kMinPassRating; on a tie the first listed
// wins.
AiPlayer* PrFreeKickTaker::ChoosePassTarget()
{
    AiPlayer* p = GetPlayer();
    AiPlayer* best = nullptr;
    float bestRating = kMinPassRating;
    for (AiPlayer* mate : p->team->players) {
        if (mate == nullptr || mate == p || mate->discipline >= 2 || IsFitAndOnside(mate) == 0) {
            continue;
        }
        AttackingFreeKickPassAssessment rate(p, mate);
        const float r = rate.Evaluate();
        if (r > bestRating) {
            bestRating = r;
            best = mate;
        }
    }
    return best;
}

int PrFreeKickTaker::PassToRatedMate()
{
    AiPlayer* p = GetPlayer();
    AiPlayer* mate = ChoosePassTarget();
    if (mate == nullptr) {
        return 0;
    }
    PaPass* pass = Ground(mate->position, BallPosition()) < kGroundPassRange ? MakeGroundPass() : MakeAirPass();
    // The reference spans planning and start and is given back either way; a pass that cannot be
    // planned leaves the kick uncommitted.
    pass->AddRef();
    const int planned = pass->PlanToTeamMate(mate, 1.0f);
    if (planned != 0) {
        CommitKick();
        pass->Start();
    }
    pass->Release();
    (void)p;
    return planned != 0 ? 1 : 0;
}

// Percentage for passing instead of shooting. At 17 m with shooting 0.8 and no angle it is 10 + 2
// + 10 = 22, so he shoots 78 times in 100. From 26 m the 200 rules out an outfield player's shot.
float PrFreeKickTaker::PassChance(float d, float setPieceShooting, float theta)
{
    float s = d < 26.0f ? 10.0f * (26.0f - d) / 9.0f : 200.0f;
    s += 10.0f * (1.0f - setPieceShooting);
    // The angle term is 0 at 0.34901 rad, about 20 degrees, and climbs to 10 both straight in
    // front and 0.52369 rad further out; k changes sign to keep it positive.
    const float k = theta < 0.34901f ? -0.34901f : 0.52369f;
    s += 10.0f * (theta - 0.34901f) / k;
    return s;
}

// Weights, adding up to 1, for low and high at -z, then low and high at +z. r is the -z side's
// share, and the larger side is aimed low nine times in ten: r = 0.4 gives 0.24, 0.16, 0.54 and
// 0.06.
void PrFreeKickTaker::TargetWeights(float r, float out[4])
{
    if (r < 0.5f) {
        out[0] = r * 0.6f;
        out[1] = r * 0.4f;
        out[2] = (1.0f - r) * 0.9f;
        out[3] = (1.0f - r) * 0.1f;
    } else {
        out[0] = r * 0.9f;
        out[1] = r * 0.1f;
        out[2] = (1.0f - r) * 0.6f;
        out[3] = (1.0f - r) * 0.4f;
    }
}

Vec4 PrFreeKickTaker::ChooseShotTarget(const Vec4& spot, float goalLineX, float goalWidth, float goalHeight,
                                       float setPieceShooting, float shootingAccuracy)
{
    const float half = 0.5f * goalWidth;
    // The share of the spot's distance to the posts on the -z side.
    const float toLeft = std::hypot(goalLineX - spot.x, -half - spot.z);
    const float toRight = std::hypot(goalLineX - spot.x, half - spot.z);
    // A farther +z post makes r larger, so the nearer post is the likelier side.
    const float r = toRight / std::max(toLeft + toRight, 1e-4f);
    float w[4];
    TargetWeights(r, w);
    // Takes the weights off u in turn: with r = 0.4 and u = 0.5, 0.24 and 0.16 come off, 0.10 is
    // below 0.54 and pick is 2. The bound of 3 keeps rounding from running past the last weight.
    float u = Rand(w[0] + w[1] + w[2] + w[3]);
    int pick = 0;
    while (pick < 3 && u >= w[pick]) {
        u -= w[pick];
        ++pick;
    }
    const float inside = 0.2f;
    const float z = (pick < 2 ? -1.0f : 1.0f) * (half - inside);
    float y = (pick % 2 == 0) ? 0.5f : goalHeight - inside;
    Vec4 target{goalLineX, y, z, 1.0f};
    // At shooting 0.5 he is exact three times in ten; otherwise spread is 1.5 and z moves by up to
    // 0.75 m, enough to miss from 0.2 m inside the post.
    if (Rand(1.0f) > 0.4f * setPieceShooting + 0.1f) {
        const float spread = (1.0f - setPieceShooting) * 2.0f + 0.5f;
        target.z += Rand(spread) - 0.5f * spread;
    }
    // A high aim's height error brings it down (it is already 0.2 m under
    // the bar).
    if (target.y > 0.5f * goalHeight) {
        target.y -= Rand(((shootingAccuracy + 0.3f) / 1.3f) * 0.5f);
    }
    return target;
}

int PrFreeKickTaker::Shoot()
{
    AiPlayer* p = GetPlayer();
    const PitchGoal* goal = AttackedGoal(p->team);
    if (goal == nullptr) {
        return 0;
    }
    const Vec4 ball = BallPosition();
    const float height = goal->height > 0.0f ? goal->height : 2.34f;
    Vec4 target = ChooseShotTarget(ball, goal->goalLineX, goal->goalWidth > 0.0f ? goal->goalWidth : 7.32f, height,
                                   Ability(p, kSetPieceShooting), Ability(p, kShootingAccuracy));
    // Over the wall: a shot that would meet it below its top edge is
    // aimed higher.
    const TrFreeKick* defenders = FreeKickRoleOf(p->team->GetOpponents());
    if (defenders != nullptr && defenders->wall != nullptr) {
        const float toWall = Ground(ball, defenders->wall->centre);
        const float toGoal = std::max(Ground(ball, target), 1e-3f);
        // Height of the straight line to the target at the wall. With the ball at 0, a target 0.5
        // high, the wall 9 m and the goal 20 m away it is 0.225; clearing 2.1 would need 4.67 at
        // the goal, so the cap under the bar applies.
        const float atWall = ball.y + (target.y - ball.y) * toWall / toGoal;
        if (atWall < 2.1f) {
            target.y = std::min(height - 0.2f, ball.y + (2.1f - ball.y) * toGoal / std::max(toWall, 1e-3f));
        }
    }
    float side = 0.0f;
    float curl = 0.0f;
    TakerCurl(&side, &curl);
    if (!PaSetPieceShot::StartAt(p, target, ShotSpeed(Ability(p, kKickPower)), side, curl)) {
        return 0;
    }
    CommitKick();
    shotTaken = 1;
    return 1;
}

void PrFreeKickTaker::ShotCurl(float shootingAccuracy, bool rightFooted, float* side, float* curl)
{
    // Each term moved at random within the accuracy's reach; a left foot
    // curls the ball the other way.
    const float reach = (1.0f - shootingAccuracy) * 0.2f + 0.1f;
    const float sign = rightFooted ? 1.0f : -1.0f;
    *side = sign * (Rand(2.0f * reach) - reach);
    *curl = sign * (Rand(2.0f * reach) - reach);
}

void PrFreeKickTaker::TakerCurl(float* side, float* curl)
{
    const AiPlayer* p = GetPlayer();
    ShotCurl(Ability(p, kShootingAccuracy), p->squadRecord == nullptr || p->squadRecord->m_PreferredFoot != 0, side,
             curl);
}

// Starts a shot or a pass. A shot is considered only from a central spot over 25 m into the
// attack, and one that does not start falls through to the pass, then to the base class's choice.
// On 0 Update tries again next frame with a new draw.
int PrFreeKickTaker::TakeComputerKick()
{
    AiPlayer* p = GetPlayer();
    const Vec4 ball = BallPosition();
    const TrSetPiece* role = SetPieceRole();
    const PitchGoal* goal = AttackedGoal(p->team);
    const float x = role != nullptr ? static_cast<const TrFreeKick*>(role)->SpotIntoAttack() : 0.0f;
    const bool wide = role != nullptr && std::fabs(ball.z) > 0.5f * 39.7656f && x > 25.0f;
    bool shoot = false;
    if (goal != nullptr && x > 25.0f && !wide) {
        const float d = std::fabs(goal->goalLineX - ball.x);
        float theta = std::atan2(std::fabs(ball.z), std::max(d, 1e-3f));
        theta = std::min(theta, 0.5f * kPi);
        const float s = PassChance(d, Ability(p, kSetPieceShooting), theta);
        shoot = p->IsKeeper() != 0 || Rand(100.0f) >= s;
    }
    decided = shoot ? 1 : 2;
    if (shoot && Shoot() != 0) {
        return 1;
    }
    // The pass: to the team-mate the free-kick assessment rates best, else
    // the framework's choice.
    if (PassToRatedMate() != 0) {
        return 1;
    }
    return DecideComputerKick();
}

void PrFreeKickTaker::Update()
{
    PublishAim();
    AiPlayer* p = GetPlayer();
    if (p->ballUserBrain != nullptr) {
        p->ballUserBrain->Update();
    }
    UpdateReadiness(TrSetPiece::kReadyDelay);
    const TrSetPiece* role = SetPieceRole();
    if (ready == 0 || role == nullptr || role->phase != 0 || p->action != nullptr || GetTimeActive() <= kThinkDelay) {
        return;
    }
    int kicked = TakeComputerKick();
    // Counted from readyTime, not from the role's start, so the decision above has had that long
    // to start a kick.
    if (kicked == 0 && AiNow() - readyTime > kThinkDelay + kFallbackDelay) {
        kicked = KickToNearestMate();
    }
    if (kicked != 0) {
        const TrFreeKick* defenders = FreeKickRoleOf(p->team->GetOpponents());
        RestartKickEvent event;
        event.kind = 0;
        event.team = p->team->index;
        event.playerId = p->id;
        event.shot = shotTaken;
        event.wallSize = defenders != nullptr ? defenders->WallCount() : 0;
        gEventManager.m_RestartKickEvents.Send(&event);
    }
}

// ------------------------------------------------------------ wall members and the others

PrFreeKick::PrFreeKick(AiCharacter* owner) : PrSetPiece(owner) { SetClass(kClassId); }

FreeKickWall* PrFreeKick::Wall() const
{
    // Only the defending side builds a wall, so attackers get null here.
    const TrFreeKick* role = FreeKickRoleOf(GetPlayer()->team);
    return role != nullptr ? role->wall : nullptr;
}

// Players outside the wall get the base placement corrected by the free kick's limits. Wall
// members skip that placement and are sent to their places by Update, which placedAt = -1 asks
// for.
void PrFreeKick::Enter()
{
    FreeKickWall* wall = Wall();
    if (wall == nullptr || wall->IndexOf(GetPlayer()) < 0) {
        PrSetPiece::Enter();
        // A target the free kick's limits do not allow (too near the ball,
        // beyond the opponents' line, in the wall's way) is moved.
        const TrSetPiece* role = SetPieceRole();
        AiPlayer* p = GetPlayer();
        if (role != nullptr && p->index != 0) {
            Vec4 t = p->target;
            if (ClampTarget(t, 1) == 0) {
                p->RetargetIfMoved(t, kTolerance);
                p->RequestMotionFacing(t, role->position, 17, 0);
            }
        }
        return;
    }
    AiPlayerRole::Enter();
    ClearHoldFlag();
    placedAt = -1;
}

void PrFreeKick::Exit()
{
    if (FreeKickWall* wall = Wall()) {
        wall->Remove(GetPlayer());
    }
    PrSetPiece::Exit();
}

void PrFreeKick::Update()
{
    FreeKickWall* wall = Wall();
    const int i = wall != nullptr ? wall->IndexOf(GetPlayer()) : -1;
    if (i < 0) {
        PrSetPiece::Update();
        return;
    }
    // A wall member goes to his place facing the ball; the wall moves him
    // from there.
    if (placedAt != 0 && (wall->flags & FreeKickWall::kMoving) == 0 && wall->lastDirection == -1 &&
        wall->farPointSet == 0) {
        AiPlayer* p = GetPlayer();
        const Vec4 place = wall->members[static_cast<std::size_t>(i)].place;
        // Done once per member, and only while the wall rests; with the wall under way this order
        // would work against its steps.
        placedAt = 0;
        p->RetargetIfMoved(place, kTolerance);
        p->RequestMotionFacing(place, BallPosition(), 18, 0);
    }
}

int PrFreeKick::UpdateControlled()
{
    FreeKickWall* wall = Wall();
    // A wall member under control runs Update instead of the base's steering.
    if (wall != nullptr && wall->IndexOf(GetPlayer()) >= 0) {
        Update();
        return 1;
    }
    return PrSetPiece::UpdateControlled();
}

int PrFreeKick::AllowsRoleChange(int classId)
{
    FreeKickWall* wall = Wall();
    if (wall == nullptr || wall->IndexOf(GetPlayer()) < 0) {
        return PrSetPiece::AllowsRoleChange(classId);
    }
    // Until the wall may break, only class ids 44 and 45 take a member out of it.
    return FreeKickWall::MayBreak() || classId == 44 || classId == 45 ? 1 : 0;
}

int PrFreeKick::AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time)
{
    FreeKickWall* wall = Wall();
    if (wall != nullptr && wall->IndexOf(GetPlayer()) >= 0 && !FreeKickWall::MayBreak()) {
        return 0;
    }
    return PrSetPiece::AcceptsTeamRoleChange(teamRoleClass, time);
}

PrFreeKickInvolved::PrFreeKickInvolved(AiCharacter* owner) : PrSetPeiceInvolved(owner) { SetClass(kClassId); }

void PrFreeKickInvolved::Enter()
{
    PrSetPeiceInvolved::Enter();
    const AiPlayer* p = GetPlayer();
    const bool ours = gAiGame != nullptr && gAiGame->ball != nullptr && gAiGame->ball->possessor != nullptr
                          ? gAiGame->ball->possessor->team == p->team
                          : (SetPieceRole() != nullptr && SetPieceRole()->defending == 0);
    // Seconds he is held: a draw of 0.3 to 1.0, quartered when his team has the ball and reduced
    // by positioning. A draw of 0.8 with ability 0.5 gives 0.4, or 0.1 with the ball.
    float t = 0.3f + Rand(0.7f);
    if (ours) {
        t *= 0.25f;
    }
    const bool attacking = SetPieceRole() != nullptr && SetPieceRole()->defending == 0;
    t *= 1.0f - Ability(p, attacking ? kOffensivePositioning : kDefensivePositioning);
    holdTimer = t;
}

void PrFreeKickInvolved::Update()
{
    PrSetPeiceInvolved::Update();
    const Vec4 ball = BallPosition();
    // Near either goal line the timer stands still, so he is held longer while the ball is there.
    if (std::fabs(ball.x) < HalfLength() - 16.6094f) {
        holdTimer -= AiFrameTime();
    }
}

// A dead ball or cutscene frees him at once. Within 7 m of the ball the base class decides, ahead
// of both timers; farther off, over 5 s of normal play or a spent holdTimer frees him.
int PrFreeKickInvolved::AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time)
{
    const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    if (IsA(state, AiClassId::GSDEADBALL) != 0 || IsA(state, AiClassId::GSCUTSCENE) != 0) {
        return 1;
    }
    const AiPlayer* p = GetPlayer();
    if (Ground(p->position, BallPosition()) < 7.0f) {
        return PrSetPeiceInvolved::AcceptsTeamRoleChange(teamRoleClass, time);
    }
    if (IsA(state, AiClassId::GSNORMALPLAY) != 0 && state->GetTimeActive() > 5.0f) {
        return 1;
    }
    return holdTimer <= 0.0f ? 1 : PrSetPeiceInvolved::AcceptsTeamRoleChange(teamRoleClass, time);
}

// ------------------------------------------------------------ the keeper

PrFreeKickKeeper::PrFreeKickKeeper(AiCharacter* owner) : PrSetPeiceKeeper(owner) { SetClass(kClassId); }

// The place is 1 m off the line. For a ball less than about 54 degrees off centre he stands a
// little to the far side; for a wider one he covers the near side, 1.7 m inside the post.
Vec4 PrFreeKickKeeper::WaitingPoint(float goalLineX, const Vec4& ball, float goalWidth)
{
    const float into = goalLineX < 0.0f ? 1.0f : -1.0f;
    const float dx = (ball.x - goalLineX) * into;
    const float a = std::atan2(std::fabs(ball.z), std::max(dx, 1e-3f));
    // Runs from 1 straight ahead to 0.5 level with the line. A ball 20 m out at z = 5 gives 0.92
    // and z = -0.54 for a 7.32 m goal; a wide ball at +z gives 1.96.
    const float k = 1.0f - std::fabs(a) / kPi;
    const float side = ball.z >= 0.0f ? 1.0f : -1.0f;
    const float z = k > 0.7f ? -side * 0.08f * goalWidth * k : side * (0.5f * goalWidth - 1.7f);
    return Vec4{goalLineX + into * 1.0f, 0.0f, z, 1.0f};
}

void PrFreeKickKeeper::Enter()
{
    AiPlayerRole::Enter();
    // Each free kick starts the keepers' shuffle afresh (the direction is
    // shared, and a stale one would swallow the first shuffle).
    FreeKickWall::ms_KeeperShuffle = -1;
    timer = 0.0f;
    // Far in the past, so the first shuffle need not wait.
    lastShuffle = -9e20f;
    placed = 0;
    AiPlayer* p = GetPlayer();
    const TrSetPiece* role = SetPieceRole();
    const PitchGoal* goal = p->team != nullptr ? p->team->GetOwnGoal() : nullptr;
    // A keeper who takes the role 0.06 s or more into the restart stays where he is.
    if (goal == nullptr || (role != nullptr && role->GetTimeActive() >= 0.06f)) {
        return;
    }
    const Vec4 ball = BallPosition();
    const Vec4 t = WaitingPoint(goal->goalLineX, ball, goal->goalWidth > 0.0f ? goal->goalWidth : 7.32f);
    p->RetargetIfMoved(t, kTolerance);
    p->RequestMotionFacing(t, ball, 1, 0);
    placed = 1;
}

void PrFreeKickKeeper::Update() { timer += AiFrameTime(); }

// 1 steps towards -z, -1 stops him facing the ball, and other values step towards +z. A repeated
// direction or a call within kStepInterval of the last is dropped, not stored, so the caller must
// ask again.
void PrFreeKickKeeper::Shuffle(int direction)
{
    if (direction == FreeKickWall::ms_KeeperShuffle || timer - lastShuffle < FreeKickWall::kStepInterval) {
        return;
    }
    FreeKickWall::ms_KeeperShuffle = direction;
    lastShuffle = timer;
    AiPlayer* p = GetPlayer();
    const Vec4 ball = BallPosition();
    if (direction == -1) {
        p->RequestStandFacingDirection(Vec4{ball.x - p->position.x, 0.0f, ball.z - p->position.z, 0.0f}, 1);
        return;
    }
    FreeKickWall::SubmitSidestep(p, Vec4{0.0f, 0.0f, direction == 1 ? -1.0f : 1.0f, 0.0f}, 1);
}

// ------------------------------------------------------------ registration

namespace {

// The cast is unchecked, so Owner must match the object the registry passes for that class.
template <class T, class Owner>
AiObject* Make(AiObject* owner)
{
    return new T(static_cast<Owner*>(owner));
}

}  // namespace

void RegisterFreeKickClasses()
{
    AiClassRegistry::InstallFactory(AiClassId::TRFREEKICK, Make<TrFreeKick, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::PRFREEKICKTAKER, Make<PrFreeKickTaker, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRFREEKICK, Make<PrFreeKick, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRFREEKICKINVOLVED, Make<PrFreeKickInvolved, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRFREEKICKMARKER, Make<PrFreeKickMarker, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRFREEKICKKEEPER, Make<PrFreeKickKeeper, AiCharacter>);
}

// ------------------------------------------------------------ the pass assessment

RatingCurve* AttackingFreeKickPassAssessment::ms_Criteria[kCriteria] = {};

float AttackingFreeKickPassAssessment::Evaluate()
{
    // Openness and distance to goal are combined first; the pass length then acts on that result.
    float score = MultiplyCriteria(0, 1);
    ApplyCriterion(&score, 2);
    rating = score;
    return score;
}

float AttackingFreeKickPassAssessment::GetInput(int criterion)
{
    if (m_taker == nullptr || m_mate == nullptr || m_taker->team == nullptr) {
        return 0.0f;
    }
    switch (criterion) {
        case 0: {
            // Stays this large when no opponent counts, which reads as unmarked.
            float nearest = 9e20f;
            if (const AiTeam* opponents = m_taker->team->GetOpponents()) {
                for (const AiPlayer* o : opponents->players) {
                    if (o != nullptr && o->discipline < 2) {
                        const float dx = o->position.x - m_mate->position.x;
                        const float dy = o->position.y - m_mate->position.y;
                        const float dz = o->position.z - m_mate->position.z;
                        nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy + dz * dz));
                    }
                }
            }
            return nearest;
        }
        case 1: {
            const PitchGoal* goal = AttackedGoal(m_taker->team);
            const float x = goal != nullptr ? goal->goalLineX : -m_taker->team->GetEndSign() * HalfLength();
            return Ground(m_mate->position, Vec4{x, 0.0f, 0.0f, 1.0f});
        }
        case 2:
            return Ground(m_mate->position, m_taker->position);
        default:
            return 0.0f;
    }
}

float AttackingFreeKickPassAssessment::GetParameter(int criterion)
{
    (void)criterion;
    // The same for each criterion: the curves are read at the taker's set-piece passing.
    return Ability(m_taker, kSetPiecePassing);
}

void AttackingFreeKickPassAssessment::Load(const XmlNode* group)
{
    // The curves are static, so one load serves the ratings of every later kick.
    RatingRanges::Read(group != nullptr ? group->SelectSingleNode("RatingRanges") : nullptr, ms_Criteria, kCriteria);
}

void RegisterFreeKickTunables()
{
    RegisterTunables("AttackingFreeKickPassAssessment", AttackingFreeKickPassAssessment::Load);
}
