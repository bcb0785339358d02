/*
 * Runs a corner kick for both sides, from handing out places to the return to open play. On entry
 * the team role picks the restart side's taker, then turns the routine's records into slots; the
 * defending side reads the other side's slots to add its markers. The player roles look back at
 * the team role for slot, target and phase, and phase 2 lifts the distance rules and opens the way
 * to leaving. A computer taker waits out a delay, then crosses to a team-mate in the box, to a
 * zone, or leaves the choice to the base taker. Sides of the pitch come from the signs of the
 * ball's position and from the team's end.
 */
#include "matchai/team/setpieces/TrCorner.h"

#include "gamedata/MatchManager.h"
#include "gamedata/StaticTeamData.h"
#include "gamedata/TeamManager.h"
#include "foundation/XmlNode.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/AiTunables.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/RestartKicks.h"
#include "matchai/team/RestartZipZones.h"
#include "matchai/team/openplay/TeamTactics.h"

#include <algorithm>
#include <cmath>

namespace {

// Ability ids passed to Ability: the two positioning ones shorten the wait in CornerLeave::Decide,
// the two suitability ones order the players in SetUpPositions.
constexpr int kCornerOffensivePositioning = 16;
constexpr int kDefensivePositioning = 17;
constexpr int kAttackingSuitability = 38;
constexpr int kDefendingSuitability = 39;
constexpr int kFullTeam = 11;
// A marker's record sorts above the routine's own places (codes 0 to 4)
// when the records are trimmed.
constexpr int kMarkerPlaceCode = 5;

// Without a game the ball counts as lying at the pitch centre, so callers need no null check of
// their own.
Vec4 CornerBall() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

// A missing pitch or a length that is not positive gives 105, so the zone limits in
// CornerLeave::Decide keep a usable scale.
float PitchLength()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr && pitch->length > 0.0f ? pitch->length : 105.0f;
}

// A player without abilities rates 0.5, so he can still be sorted and still gets a leave time.
float Ability(const AiPlayer* p, int id)
{
    return p != nullptr && p->abilities != nullptr ? p->abilities->GetBase(id) : 0.5f;
}

// Height is left out, so a ball in the air counts by the point on the ground below it.
float CornerGroundDistance(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The players of the team, best suited first.
std::vector<AiPlayer*> SortedBy(const AiTeam* team, int ability)
{
    // Sorts a copy, so the team's own list keeps its order, which ChooseTaker relies on. The
    // stable sort leaves equally rated players in list order, so the same team gives the same
    // result each time.
    std::vector<AiPlayer*> players(team->players.begin(), team->players.end());
    std::stable_sort(players.begin(), players.end(), [ability](const AiPlayer* a, const AiPlayer* b) {
        return Ability(a, ability) > Ability(b, ability);
    });
    return players;
}

}  // namespace

// ---- the team role ---------------------------------------------------------

TrCorner::TrCorner(AiTeam* owner) : TrSetPiece(owner)
{
    SetClass(kClassId);
    for (SetPiecePosition& slot : slots) {
        slot.roleId = AiClassId::PRCORNER;
    }
}

void TrCorner::Enter()
{
    TrSetPiece::Enter();
    // ChoosePlayerRole reads these role ids, and SetUpPositions can return before it assigns any
    // place, so roles left from an earlier corner have to be cleared here.
    for (SetPiecePosition& slot : slots) {
        slot.roleId = AiClassId::PRCORNER;
    }
    // The taker has to be known before SetUpPositions, which hands him to the distribution of the
    // restart side's places.
    if (defending == 0) {
        ChooseTaker();
    }
    SetUpPositions();
}

int TrCorner::LimitSlotCount(int n, bool restartTeam, int strategy, int playersShort, int playerCount)
{
    // With eight places wanted, two players short and no all-out attack, 8 is cut to 6, the loop
    // stops at 4 because 6 - 4 covers the shortage, and the last step leaves 3.
    if (restartTeam) {
        n = std::min(n, 6);
        while (n > 0 && 6 - n < playersShort) {
            --n;
        }
        if (strategy != kAllOutAttack) {
            --n;
        }
    } else {
        // Eleven places wanted by a full team of 11 come down to 9, or 8 in all-out attack. A team
        // of nine is held to 8 by the second limit, which leaves one player without a place.
        n = std::min(n, 9);
        n = std::min(n, playerCount - 1);
        if (strategy == kAllOutAttack) {
            --n;
        }
    }
    // The last decrement can go below zero: a restart side six players short reaches 0 in the loop
    // and then -1.
    return std::max(n, 0);
}

// Shares out the places in a fixed order: count what is wanted, limit it, tell the tactics who is
// free, add markers, then trim and assign. The defending side counts the attackers' slots on top
// of its own records, so the restart side's role must already hold its places when this runs;
// otherwise there is nothing to mark.
void TrCorner::SetUpPositions()
{
    markersAdded = 0;
    SetPiecePositionList list;
    ParseRoutinePlayers(GetRoutine(), list);
    const bool restart = defending == 0;
    TrSetPiece* attackers = restart ? nullptr : TrSetPiece::Of(RestartTeam());
    int n = static_cast<int>(list.size());
    if (!restart && attackers != nullptr) {
        n += attackers->slotCount;
    }
    // Keeps the wanted count from before the limit; the difference from n is how many of the
    // defenders' own records must go.
    int t = n;
    const int players = static_cast<int>(team->players.size());
    if (n > 0) {
        n = LimitSlotCount(n, restart, team->strategy, std::max(kFullTeam - players, 0), players);
    }
    // Stored even when it is 0, since the defending side adds the restart side's slotCount to its
    // own count.
    slotCount = n;
    if (n == 0) {
        return;
    }
    if (TeamTactics* tactics = TeamTactics::Of(team)) {
        const std::vector<AiPlayer*> sorted = SortedBy(team, restart ? kAttackingSuitability : kDefendingSuitability);
        if (restart) {
            tactics->DistributeForSetPieceWithTaker(sorted.data(), n, taker);
        } else {
            tactics->DistributeForSetPiece(sorted.data(), n);
        }
    }
    // With six own records and five attacking slots, t is 11; a full team not in all-out attack
    // gets n = 9. Two records are dropped from the end of the list, and the remaining four plus up
    // to five markers fit the nine slots. Attackers for whom GetSlotPosition returns 0 get no
    // marker.
    if (!restart && attackers != nullptr) {
        // The own records give way to the attackers' count; then a marker
        // at every attacker's routine place.
        while (n < t && !list.empty()) {
            list.pop_back();
            --t;
        }
        for (AiPlayer* attacker : attackers->team->players) {
            Vec4 at;
            if (attacker == nullptr || attackers->GetSlotPosition(attacker, at) == 0) {
                continue;
            }
            SetPiecePosition marker;
            marker.position = at;
            marker.roleId = AiClassId::PRCORNERMARKER;
            marker.placeCode = kMarkerPlaceCode;
            marker.mark = attacker;
            list.push_back(marker);
            ++markersAdded;
        }
    }
    TrimRoutinePlayers(list);
    AssignPositions(list);
}

// Until phase 2 the taker comes first and outfield players get the role stored in their slot, or
// the generic corner role without a slot. The keeper, and everyone from phase 2 on, falls through
// to SelectPlayerRole, which knows only keeper and generic corner player.
int TrCorner::ChoosePlayerRole(AiPlayer* player)
{
    if (phase != 2 && player != nullptr && player == taker) {
        return AiClassId::PRCORNERTAKER;
    }
    if (phase != 2 && player != nullptr && player->IsKeeper() == 0) {
        const int slot = SlotOf(player);
        return slot >= 0 ? slots[slot].roleId : AiClassId::PRCORNER;
    }
    return SelectPlayerRole(player);
}

int TrCorner::SelectPlayerRole(AiPlayer* player)
{
    return player != nullptr && player->IsKeeper() != 0 ? AiClassId::PRSETPEICEKEEPER : AiClassId::PRCORNER;
}

void TrCorner::OnBallPlayed()
{
    for (AiPlayer* p : team->players) {
        if (p != nullptr && p != taker) {
            p->ClearMotionHold();
        }
    }
}

// The position is written for any slot found, even when the result is 0, so callers must test the
// result before they use it. Only involved players count, which keeps markers and generic corner
// players from being marked in SetUpPositions.
int TrCorner::GetSlotPosition(const AiPlayer* player, Vec4& out)
{
    const int slot = SlotOf(player);
    if (slot < 0) {
        return 0;
    }
    out = slots[slot].position;
    return slots[slot].roleId == AiClassId::PRCORNERINVOLVED && slots[slot].HasPosition() ? 1 : 0;
}

// From phase 2 on the position is accepted as it is, without even the pitch clamp. Before that the
// pitch clamp runs first, because it may move the position and the distance to the ball must be
// measured from the moved one. A position too near gives 0 whether or not adjust moved it.
int TrCorner::ClampNearBall(Vec4& position, int adjust) const
{
    if (phase == 2) {
        return 1;
    }
    const float r = defending != 0 ? kDefendingDistance : kRestartDistance;
    const int base = TrSetPiece::ClampToPitch(position, adjust);
    const Vec4 ball = CornerBall();
    const float dx = position.x - ball.x;
    const float dy = position.y - ball.y;
    const float dz = position.z - ball.z;
    if (dx * dx + dy * dy + dz * dz >= r * r) {
        return base;
    }
    // The push keeps the bearing from the ball and changes only the distance. For a defender 4 m
    // from the ball along x, ux is 1 or -1 and he ends 10 m away on the same side.
    if (adjust != 0) {
        const float d = std::hypot(dx, dz);
        // Straight at the ball: out along the goal line's normal into the pitch.
        const float ux = d > 1e-4f ? dx / d : (ball.x > 0.0f ? -1.0f : 1.0f);
        const float uz = d > 1e-4f ? dz / d : 0.0f;
        position.x = ball.x + ux * r;
        position.z = ball.z + uz * r;
    }
    return 0;
}

// Shortens the stick's step so that it ends at the allowed distance, then hands back a unit
// direction and, if asked, the step's length. The result is 0 on each path; the effect is in
// direction and length, which stay untouched in phase 2 or without a player.
int TrCorner::FilterStickMovement(AiPlayer* player, Vec4& direction, float* length)
{
    if (phase == 2 || player == nullptr) {
        return 0;
    }
    const float r = defending != 0 ? kDefendingStickDistance : kRestartStickDistance;
    const Vec4 ball = CornerBall();
    const Vec4 from = player->position;
    Vec4 q{from.x + direction.x, 0.0f, from.z + direction.z, 1.0f};
    const float n = std::hypot(direction.x, direction.z);
    // For a restart player 6 m away who steps 2 m straight at the ball, the step would end at 4 m,
    // inside 4.572. The factor is (6 - 4.572) / 2 = 0.714, so he moves 1.428 m and stops at the
    // limit. The test on n avoids a division by zero when the stick is at rest.
    if (CornerGroundDistance(q, ball) < r && n > 1e-6f) {
        const float f = (CornerGroundDistance(ball, from) - r) / n;
        q = Vec4{from.x + direction.x * f, 0.0f, from.z + direction.z * f, 1.0f};
    }
    const float dx = q.x - from.x;
    const float dz = q.z - from.z;
    const float l = std::hypot(dx, dz);
    direction = l > 1e-6f ? Vec4{dx / l, 0.0f, dz / l, 0.0f} : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    if (length != nullptr) {
        *length = l;
    }
    return 0;
}

// The slot takes the new position in any case, but only a stand-and-attack player whose target
// really moved is sent there at once. The class check must precede the cast, since his active
// behaviour may be something other than a set piece role.
void TrCorner::MoveSlotTo(AiPlayer* player, const Vec4& position)
{
    const int slot = SlotOf(player);
    if (slot < 0) {
        return;
    }
    slots[slot].position = position;
    if (slots[slot].placeCode == SetPiecePosition::kStandAndAttack &&
        player->RetargetIfMoved(position, PrSetPiece::kTolerance) != 0) {
        AiCharacterBehaviour* active = player->GetActiveBehaviour();
        if (IsA(active, AiClassId::PRSETPIECE) != 0) {
            static_cast<PrSetPiece*>(active)->mustMove = 1;
        }
        player->RequestMoveTowards(0, 0, 2, 0, 0.6f, 1, nullptr, position);
    }
}

void TrCorner::ChooseTaker()
{
    // Turns the ball's z to the team's own view: with end 0 a ball at z = -34 gives -34 and the
    // first taker, with end 1 the same ball gives 34 and the second.
    const float s = team->end != 0 ? -1.0f : 1.0f;
    const int takerRole = CornerBall().z * s < 0.0f ? kFirstTakerRole : kSecondTakerRole;
    AiPlayer* chosen = nullptr;
    // Only team indexes 0 and 1 are looked up in the match manager; any other team goes straight
    // to the search through its list.
    if (team->index == 0 || team->index == 1) {
        const short id = gMatchManager.GetTeamManager(team->index).GetSetPieceTaker(takerRole);
        chosen = id >= 0 && id != TeamManager::kNoPlayer ? team->FindPlayerById(id, 0) : nullptr;
    }
    // A team sheet that names the keeper (its first player) is not followed:
    // he would run the length of the pitch and leave his goal empty.
    if (chosen == nullptr || chosen->IsKeeper() != 0 || !CanTake(chosen)) {
        // From the last player of the list down to the second.
        for (std::size_t i = team->players.size(); i-- > 1;) {
            AiPlayer* p = team->players[i];
            if (p != nullptr && CanTake(p)) {
                chosen = p;
                break;
            }
        }
    }
    taker = chosen;
}

// ---- the taker -------------------------------------------------------------

Vec4 PrCornerTaker::RunUpSpot(const Vec4& ball, int footFlag, int* side)
{
    const float sx = ball.x < 0.0f ? -1.0f : 1.0f;
    const float sz = ball.z < 0.0f ? -1.0f : 1.0f;
    // The wide spot behind the goal line or the one behind the touch line:
    // the foot flag picks the other one on the (x < 0) == (z < 0) corners.
    const bool sameSigns = (sx < 0.0f) == (sz < 0.0f);
    const bool wide = sameSigns ? footFlag == 0 : footFlag != 0;
    if (side != nullptr) {
        *side = wide ? 0 : 1;
    }
    return wide ? Vec4{sx * 53.48f, 0.0f, sz * 36.68f, 1.0f} : Vec4{sx * 50.2f, 0.0f, sz * 37.38f, 1.0f};
}

// ---- the corner assessment ------------------------------------------------

RatingCurve* CornerPassAssessment::ms_Criteria[kCriteria] = {};

void CornerPassAssessment::Load(const XmlNode* group)
{
    RatingRanges::Read(group != nullptr ? group->SelectSingleNode("RatingRanges") : nullptr, ms_Criteria, kCriteria);
}

// Hands Load to the tunables as a callback, so the rating table depends on this registration being
// made.
void RegisterCornerTunables() { RegisterTunables("CornerPassAssessment", CornerPassAssessment::Load); }

// ---- the corner taker --------------------------------------------------------

AiPlayer* PrCornerTaker::BestCrossTarget() const
{
    const AiPlayer* p = GetPlayer();
    const AiTeam* opponents = p != nullptr && p->team != nullptr ? p->team->GetOpponents() : nullptr;
    const PitchPenaltyArea* box = opponents != nullptr ? opponents->GetOwnGoalPoint() : nullptr;
    if (box == nullptr) {
        return nullptr;
    }
    // Tightly marked attackers all rate 0: the routine sent them there, so
    // the best of them is still crossed to.
    AiPlayer* best = nullptr;
    // Starts below zero so that a team-mate rated 0 can still win. On equal ratings the earlier
    // one in the team list stays.
    float bestRating = -1.0f;
    for (AiPlayer* mate : p->team->players) {
        // Nobody is offside from a corner: only the fit count.
        if (mate == nullptr || mate == p || mate->IsKeeper() != 0 || mate->IsInjured() != 0 || mate->discipline >= 2 ||
            !box->Contains(mate->position, 0, 0.0f)) {
            continue;
        }
        CornerPassAssessment rate(p, mate);
        const float r = rate.Evaluate();
        if (r > bestRating) {
            bestRating = r;
            best = mate;
        }
    }
    return best;
}

int PrCornerTaker::DecideComputerKick()
{
    AiPlayer* p = GetPlayer();
    const TrSetPiece* role = SetPieceRole();
    // No new kick is planned while the player is busy with an action or once the set piece has
    // left phase 0.
    if (p == nullptr || p->action != nullptr || role == nullptr || role->phase != 0) {
        return 0;
    }
    // To the best team-mate in the box; with nobody there yet, to one of
    // the corner zones inside it, where the routine's runners are bound.
    Vec4 zone{};
    // The zone is tried only when nobody stands in the box. If a target exists but the cross to
    // him can't be planned, the decision goes straight to the base taker.
    if (AiPlayer* target = BestCrossTarget()) {
        if (StartCross(target, target->position) != 0) {
            return 1;
        }
    } else if (CrossZoneInBox(zone) && StartCross(nullptr, zone) != 0) {
        return 1;
    }
    return PrSetPieceTaker::DecideComputerKick();
}

int PrCornerTaker::StartCross(AiPlayer* target, const Vec4& point)
{
    // The reference taken here keeps the cross alive through planning and starting, and Release
    // gives it back on both outcomes, so no path may return in between. CommitKick runs only after
    // a successful plan, because a failed one leaves the kick to the next choice in
    // DecideComputerKick.
    auto* cross = new PaSetPieceCross(GetPlayer());
    cross->AddRef();
    cross->SetCrossMode(PaSetPieceCross::kRestartMode);
    const int planned = target != nullptr ? cross->PlanToTeamMate(target, 1.0f) : cross->PlanToPoint(nullptr, point);
    if (planned != 0) {
        CommitKick();
        cross->Start();
    }
    cross->Release();
    return planned != 0 ? 1 : 0;
}

// Mirrors each zone's centre to this corner and keeps those inside the penalty area under attack.
// A zone with x from 40 to 44 is centred at 42, or at -42 for a team with end set. The point is
// written only when the result is true.
bool PrCornerTaker::CrossZoneInBox(Vec4& point) const
{
    const AiPlayer* p = GetPlayer();
    const AiTeam* opponents = p != nullptr && p->team != nullptr ? p->team->GetOpponents() : nullptr;
    const PitchPenaltyArea* box = opponents != nullptr ? opponents->GetOwnGoalPoint() : nullptr;
    if (box == nullptr) {
        return false;
    }
    // The zones are given for a corner on the +z side by a team attacking +x.
    const float sx = p->team->end != 0 ? -1.0f : 1.0f;
    const float sz = CornerBall().z < 0.0f ? -1.0f : 1.0f;
    const RestartZipZones::ZoneTable& table = RestartZipZones::CornerZones();
    Vec4 inBox[RestartZipZones::kMaxZones];
    int count = 0;
    // The second limit guards the fixed array should the table name more zones than it can hold.
    for (int i = 0; i < table.count && i < RestartZipZones::kMaxZones; ++i) {
        const SetPieceZoneRecord& z = table.zones[i];
        const Vec4 centre{sx * 0.5f * (z.topX + z.bottomX), 0.0f, sz * 0.5f * (z.topZ + z.bottomZ), 1.0f};
        if (box->Contains(centre, 0, 0.0f)) {
            inBox[count++] = centre;
        }
    }
    if (count == 0) {
        return false;
    }
    point = inBox[AiRandom::gIntegers.Range(count)];
    return true;
}

// Also sets runUpSide, so each call refreshes the side along with the spot. Without a squad record
// the foot flag counts as 0.
Vec4 PrCornerTaker::GetOwnerTargetPosition()
{
    const AiPlayer* p = GetPlayer();
    const int foot = p != nullptr && p->squadRecord != nullptr ? p->squadRecord->m_PreferredFoot : 0;
    return RunUpSpot(CornerBall(), foot, &runUpSide);
}

// With the ball at (52.5, 34) and the spot at (53.48, 36.68), the difference (-0.98, -2.68) is
// 2.85 long and gives about (-0.34, -0.94), into the pitch. If the two points coincide there is no
// direction to take, and the base answer is used.
Vec4 PrCornerTaker::KickDirection()
{
    const Vec4 ball = CornerBall();
    const Vec4 spot = GetOwnerTargetPosition();
    const float dx = ball.x - spot.x;
    const float dz = ball.z - spot.z;
    const float d = std::hypot(dx, dz);
    return d > 1e-3f ? Vec4{dx / d, 0.0f, dz / d, 0.0f} : PrSetPieceTaker::KickDirection();
}

void PrCornerTaker::PlaceForKick()
{
    GetPlayer()->RequestMotionFacing(GetOwnerTargetPosition(), CornerBall(), 10, 0);
}

void PrCornerTaker::Update()
{
    const TrSetPiece* role = SetPieceRole();
    // Once the ball is played the taker gives up the input and skips the rest, so no aim is
    // published and no second kick is tried.
    if (role != nullptr && role->phase == 2) {
        UnbindInput();
        return;
    }
    PublishAim();
    AiPlayer* p = GetPlayer();
    if (p->ballUserBrain != nullptr) {
        p->ballUserBrain->Update();
    }
    UpdateReadiness(TrSetPiece::kReadyDelay);
    if (GetTimeActive() > kComputerDelay) {
        TakeComputerKick();
    }
}

int PrCornerTaker::AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time)
{
    (void)teamRoleClass;
    (void)time;
    return 1;
}

// The taker's role belongs to the corner's team role alone; any other team role gets 0.
int PrCornerTaker::OnGroupAssigned(AiTeamRole* teamRole) { return GetClassIdOf(teamRole) == TrCorner::kClassId ? 1 : 0; }

void PrCornerTaker::OnReady()
{
    // Only a player with a pad is given the aim icons.
    if (GetPlayer()->pad != nullptr) {
        SwitchIconSet(SetPieceIconSet::kAim);
    }
}

int PrCornerTaker::IsPlayerTargetable(const AiPlayer* player) { return IsFitAndOnside(player); }

void PrCornerTaker::FillZones(SetPieceTargetIconSet& set)
{
    const RestartZipZones::ZoneTable& table = RestartZipZones::CornerZones();
    for (int i = 0; i < table.count; ++i) {
        set.AddZone(SetPieceZone::FromRecord(table.zones[i]));
    }
    // The zones must all be in the set before this point, since spreading and mirroring work on
    // what it already holds. The two mirrorings turn the table's one reference corner into any of
    // the four.
    const AiPlayer* p = GetPlayer();
    if (p->pad != nullptr) {
        set.SpreadZonesOverPages();
    }
    if (p->team != nullptr && p->team->end != 0) {
        set.MirrorZonesX();
    }
    const TrSetPiece* role = SetPieceRole();
    if ((role != nullptr ? role->position.z : CornerBall().z) < 0.0f) {
        set.MirrorZonesZ();
    }
}

float PrCornerTaker::RateIconPlayer(const AiPlayer* player) { return RateNearModelPlayer(player); }

// Both directions point back from the goal line and in from the touch line. For a team with end 0
// and a ball at z = 34 they come out as about (-0.83, -0.55) and (-0.11, -0.99); dividing by n1
// and n2 makes them unit length.
void PrCornerTaker::GetInitialAim(Vec4& direction, Vec4& second)
{
    const AiPlayer* p = GetPlayer();
    const float ex = p->team != nullptr && p->team->end != 0 ? 1.0f : -1.0f;
    const float ez = CornerBall().z < 0.0f ? 1.0f : -1.0f;
    const float n1 = std::hypot(0.6f, 0.4f);
    const float n2 = std::hypot(0.1f, 0.9f);
    direction = Vec4{ex * 0.6f / n1, 0.0f, ez * 0.4f / n1, 0.0f};
    second = Vec4{ex * 0.1f / n2, 0.0f, ez * 0.9f / n2, 0.0f};
}

// ---- the other players -----------------------------------------------------

namespace {

// The player's target kept on the pitch and clear of the ball by the
// corner's rule.
Vec4 ClearOfBall(const TrSetPiece* role, Vec4 target)
{
    // The cast is valid only for the corner's own team role; under any other role the target
    // passes through unchanged.
    if (GetClassIdOf(role) == TrCorner::kClassId) {
        static_cast<const TrCorner*>(role)->ClampNearBall(target, 1);
    }
    return target;
}

}  // namespace

Vec4 PrCorner::GetOwnerTargetPosition() { return ClearOfBall(SetPieceRole(), PrSetPiece::GetOwnerTargetPosition()); }

void PrCornerInvolved::Enter()
{
    // The base entry comes first, so the stand mode set below for the two post places is the one
    // that lasts.
    PrSetPeiceInvolved::Enter();
    const TrSetPiece* role = SetPieceRole();
    const int slot = role != nullptr ? role->SlotOf(GetPlayer()) : -1;
    if (slot >= 0 && (role->slots[slot].placeCode == SetPiecePosition::kFarPost ||
                      role->slots[slot].placeCode == SetPiecePosition::kNearPost)) {
        mode = kStand;
    }
}

Vec4 PrCornerInvolved::GetOwnerTargetPosition()
{
    return ClearOfBall(SetPieceRole(), PrSetPeiceInvolved::GetOwnerTargetPosition());
}

// Shared by involved players and markers. The caller's timer carries the state between calls: -1
// means no wait is running, a positive value is the time left. A player who is not in phase 2 of a
// set piece is released at once.
int CornerLeave::Decide(AiPlayer* player, const TrSetPiece* role, float& timer, bool marker, float timeActive)
{
    if (player == nullptr || player->team == nullptr || role == nullptr || role->phase != 2) {
        return 1;
    }
    const AiTeam* team = player->team;
    // In these two modes a marker goes without a wait. On the defending side they are also what
    // sets turned, so a defending marker never reaches the shortened wait below.
    if (marker && (team->possessionMode == 0 || team->possessionMode == 2)) {
        return 1;
    }
    const Vec4 b = CornerBall();
    const PitchPenaltyArea* area = team->GetOwnGoalPoint();
    const float depth = area != nullptr && area->depth > 0.0f ? area->depth : 16.5f;
    const float half = PitchLength() * 0.5f;
    // With a 105 m pitch and a 16.5 m area, xo is 36 and xi is 47. Until possession has turned the
    // ball must come out of the area's depth before a wait starts; afterwards 5.5 m from the goal
    // line is enough.
    const float xo = half - depth;
    const float xi = half - depth / 3.0f;
    const bool restartSide = role->defending == 0;
    const bool turned = restartSide ? team->possessionMode == 1 : (team->possessionMode == 0 || team->possessionMode == 2);
    const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    if (IsA(state, AiClassId::GSDEADBALL) != 0 || IsA(state, AiClassId::GSCUTSCENE) != 0 || timeActive > 15.0f ||
        CornerGroundDistance(player->position, b) < 7.0f) {
        return 1;
    }
    if (timer != -1.0f) {
        timer -= AiFrameTime();
        if (timer <= 0.0f) {
            return 1;
        }
        // Both arms of the last test mean that the restart side touched the ball last. While such
        // a ball is loose the countdown goes on, but the zone test below is skipped, so it can't
        // cancel the wait.
        if (gAiGame != nullptr && gAiGame->GetBallPossessor() == nullptr) {
            const AiPlayer* toucher = gAiGame->GetBallLastToucher();
            if (toucher != nullptr && toucher->team != nullptr &&
                (restartSide ? toucher->team == team : toucher->team != team)) {
                return 0;
            }
        }
    }
    if (turned && timer == -1.0f) {
        timer = 0.0f;
    }
    // Uses the distance from the halfway line, so both ends of the pitch are treated alike. A ball
    // back near the goal line cancels a running wait unless possession has turned.
    const bool inZone = std::fabs(b.x) < (turned ? xi : xo);
    if (!inZone) {
        if (!turned) {
            timer = -1.0f;
        }
        return 0;
    }
    const float a = Ability(player, restartSide ? kCornerOffensivePositioning : kDefensivePositioning);
    // Markers draw 1 to 3 s, involved players 0.3 to 1 s, and turned possession quarters it. A
    // marker with u = 0.5 and ability 0.8 waits 2.0 * 0.2 = 0.4 s; an involved player with u = 0.5
    // and ability 0.5 after a turnover waits 0.65 * 0.25 * 0.5, about 0.08 s.
    if (timer == -1.0f || timer == 0.0f) {
        const float u = AiRandom::gFloats.Scaled(1.0f);
        timer = marker ? 1.0f + u * 2.0f : 0.3f + u * 0.7f;
        if (turned) {
            timer *= 0.25f;
        }
        // Better positional players go sooner.
        timer *= 1.0f - a;
    }
    return 0;
}

int PrCornerInvolved::AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time)
{
    (void)teamRoleClass;
    (void)time;
    return CornerLeave::Decide(GetPlayer(), SetPieceRole(), leaveTimer, false, GetTimeActive());
}

int PrCornerMarker::AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time)
{
    (void)teamRoleClass;
    (void)time;
    return CornerLeave::Decide(GetPlayer(), SetPieceRole(), leaveTimer, true, GetTimeActive());
}
