/*
 * Lets a restart's taker choose a pass, by an arrow or by icons, and builds the planned kick for
 * it. Start asks the owner for the first aim or the icon split, Think advances time by a fixed
 * step, SelectIcon sets the aiming flag, which freezes the arrow and the icon page, and MakeAction
 * turns the selection into a pass. In the target set the zones need to be there before Start,
 * since Start picks a page and sends team-mates at once; from then on shown and selectedZone refer
 * into the zones vector.
 */
#include "matchai/team/setpieces/SetPieceIconSet.h"

#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/PadInputState.h"
#include "match/PlayerAbilities.h"
#include "match/Pitch.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/RestartKicks.h"
#include "matchai/team/openplay/TeamShape.h"
#include "matchai/team/setpieces/FreeKickRoles.h"
#include "matchai/team/setpieces/PrRestartRoles.h"
#include "matchai/team/setpieces/TrSetPiece.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kOffensivePositioning = 16;
constexpr int kPassingAccuracy = 7;

Vec4 Ball() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

int StateId() { return gAiGame != nullptr ? gAiGame->GetGameStateId() : 0; }

float GroundDistance(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

float Base(const AiPlayer* p, int id)
{
    // Without a player or abilities the middle value 0.5 is used, so the spreads worked out from
    // it still have a size.
    return p != nullptr && p->abilities != nullptr ? p->abilities->GetBase(id) : 0.5f;
}

// Lets the pass go when it could not be aimed.
PaPass* KeepIfPlanned(PaPass* pass, int planned)
{
    if (planned != 0) {
        return pass;
    }
    // Gives up the reference MakeAction took with AddRef just before planning.
    pass->Release();
    return nullptr;
}

// A standard normal draw (Box-Muller) from the match's float generator.
float NormalDraw()
{
    // The floor keeps the logarithm finite when the draw is 0; it also limits the result to about
    // 5.26 either way.
    const float u1 = std::max(AiRandom::gFloats.Scaled(1.0f), 1e-6f);
    const float u2 = AiRandom::gFloats.Scaled(1.0f);
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831853f * u2);
}

}  // namespace

// ---- zones ---------------------------------------------------------------

SetPieceZone SetPieceZone::FromRecord(const SetPieceZoneRecord& record, int page)
{
    // The corners can come in either order: Centre, HalfSize and Contains give the same answer
    // when x1 and x2, or z1 and z2, are swapped.
    SetPieceZone zone;
    zone.z1 = record.bottomZ;
    zone.z2 = record.topZ;
    zone.x1 = record.topX;
    zone.x2 = record.bottomX;
    zone.page = page;
    return zone;
}

// A zone of 4 by 10 gives 7, more than half of either side, so a point this far from the centre
// can be outside the zone.
float SetPieceZone::HalfSize() const { return (std::fabs(x1 - x2) + std::fabs(z1 - z2)) * 0.5f; }

bool SetPieceZone::Contains(float x, float z) const
{
    return x >= std::min(x1, x2) && x <= std::max(x1, x2) && z >= std::min(z1, z2) && z <= std::max(z1, z2);
}

// ---- the base ------------------------------------------------------------

SetPieceIconSet::SetPieceIconSet(SetPieceIconOwner* o, AiPlayer* t, int k) : owner(o), taker(t), kind(k) {}

void SetPieceIconSet::Think()
{
    // Each call counts as 0.02 seconds, however much time has really passed.
    if (IsAiming()) {
        aimTimer += kFrameTime;
    }
}

float SetPieceIconSet::AimProgress() const
{
    // The negated comparison also turns away a NaN and prevents a division by zero. With an aim
    // time of 0.4, ten calls of Think while aiming give 0.2 / 0.4 = 0.5.
    if (!IsAiming() || !(aimTime > 0.0f)) {
        return 0.0f;
    }
    return std::min(aimTimer / aimTime, 1.0f);
}

// ---- the aim arrow -------------------------------------------------------

void SetPieceAimIconSet::Start()
{
    if (owner != nullptr) {
        owner->GetInitialAim(direction, second);
    }
    // Only the heading of the owner's direction matters: SetAngle rebuilds the vector with length
    // 1.
    SetAngle(std::atan2(direction.z, direction.x));
}

void SetPieceAimIconSet::SetAngle(float a)
{
    // Angle, direction and aim point are set together and have to stay in step: CrossesFrom reads
    // the direction, MakeAction the point. The point is measured from the ball's place at this
    // call and does not follow the ball afterwards.
    angle = a;
    direction = Vec4{std::cos(a), 0.0f, std::sin(a), 0.0f};
    const Vec4 ball = Ball();
    aimPoint = Vec4{ball.x + kAimReach * direction.x, 0.0f, ball.z + kAimReach * direction.z, 1.0f};
}

void SetPieceAimIconSet::ReadPad(const PadInputState& pad) { TurnAim(pad.leftStickX); }

void SetPieceAimIconSet::TurnAim(float stick)
{
    // After SelectIcon the arrow is fixed, so the kick goes where it pointed at that moment.
    if (stick == 0.0f || IsAiming()) {
        return;
    }
    const int state = StateId();
    if ((state == AiClassId::GSCORNER || state == AiClassId::GSTHROWIN) && Ball().z < 0.0f) {
        stick = -stick;
    }
    // At full stick one call adds about 0.0314 radians, or 1.8 degrees. The angle is not wrapped;
    // AimsAcross takes its heading from the direction instead.
    SetAngle(angle + stick * kTurnRate * kFrameTime);
}

void SetPieceAimIconSet::SelectIcon(int index)
{
    // Selecting again restarts the charge. The owner's GetPassAccuracy serves as the time the
    // charge takes to fill; with no owner it is 0 and AimProgress stays at 0.
    aimTimer = 0.0f;
    selectedIcon = index == -1 ? 1 : index;
    flags |= kAiming;
    aimTime = owner != nullptr ? owner->GetPassAccuracy(selectedIcon) : 0.0f;
}

bool SetPieceAimIconSet::AimsAcross(const Vec4& ball, const Vec4& direction, float goalX)
{
    const float heading = std::atan2(direction.z, direction.x);
    // Straight towards the far touch line: +z from a ball at negative z, otherwise -z.
    const float across = std::atan2(ball.z < 0.0f ? 1.0f : -1.0f, 0.0f);
    const float toGoal = std::atan2(-ball.z, goalX - ball.x);
    // The remainder takes the short way round: headings 3.1 and -3.1 differ by 6.2 but are only
    // about 0.08 apart.
    const auto apart = [](float a, float b) { return std::fabs(std::remainder(a - b, 6.2831853f)); };
    // For a ball at (45, 30) and a goal line at 52.5, across is -90 degrees and the goal lies at
    // about -76. A heading of -95 passes the first test, -50 the second, -40 neither.
    return apart(heading, across) <= kCrossAcross || apart(heading, toGoal) <= kCrossToGoal;
}

bool SetPieceAimIconSet::CrossesFrom(const Vec4& ball) const
{
    const TrSetPiece* role = taker != nullptr ? TrSetPiece::Of(taker->team) : nullptr;
    // Without a set-piece role there is no goal centre to measure against, and the air ball is
    // then not a cross.
    if (role == nullptr || !BallUserBrain::InCrossingZone(ball, taker->team->end & 1)) {
        return false;
    }
    return AimsAcross(ball, direction, role->AttackedGoalCentre().x);
}

PaPass* SetPieceAimIconSet::MakeAction(const Vec4& value)
{
    (void)value;
    PaPass* pass = nullptr;
    const int state = StateId();
    // At a throw-in every icon gives a throw, so that state is tested before the cross.
    if (selectedIcon == 1) {
        if (state == AiClassId::GSTHROWIN) {
            pass = new PaThrowIn(taker);
        } else if (CrossesFrom(Ball())) {
            pass = new PaSetPieceCross(taker);
        } else {
            pass = new PaSetPieceAirPass(taker);
        }
    } else {
        // A shot at a restart is a pass along the arrow until the restart
        // shot exists.
        pass = state == AiClassId::GSTHROWIN ? static_cast<PaPass*>(new PaThrowIn(taker))
                                              : static_cast<PaPass*>(new PaSetPieceGroundPass(taker));
    }
    // This is the reference the caller receives, or the one KeepIfPlanned releases. The pass is
    // planned to the arrow's point with no receiver named.
    pass->AddRef();
    return KeepIfPlanned(pass, pass->PlanToPoint(nullptr, aimPoint));
}

// ---- the target icons ----------------------------------------------------

void SetPieceTargetIconSet::Start()
{
    int n = owner != nullptr ? owner->GetPlayerIconCount() : 2;
    // The first n icon numbers are for players and the rest for zones: with 2, icons 0 and 1 hold
    // team-mates, 2 and 3 zones.
    n = std::clamp(n, 0, kIcons);
    playerIconCount = static_cast<short>(n);
    playerIcons.clear();
    zoneIcons.clear();
    for (int i = 0; i < kIcons; ++i) {
        (i < n ? playerIcons : zoneIcons).push_back(i);
    }
    // Set before CycleIcons, which fills a page up to this count; page -1 makes it begin with page
    // 0.
    zoneIconCount = kIcons - n;
    members.assign(static_cast<std::size_t>(n), SetPieceGroupMember{});
    page = -1;
    CycleIcons();
    aimTime = 0.0f;
}

std::vector<int> SetPieceTargetIconSet::ZonesOfPage(int p) const
{
    std::vector<int> out;
    // The first pass takes the zones shown on every page, the second those of page p. With two
    // zone icons, one such zone leaves room for just one of the page's own.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < static_cast<int>(zones.size()) && static_cast<int>(out.size()) < zoneIconCount; ++i) {
            if (zones[static_cast<std::size_t>(i)].page == (pass == 0 ? -1 : p)) {
                out.push_back(i);
            }
        }
    }
    return out;
}

void SetPieceTargetIconSet::CycleIcons()
{
    if (IsAiming()) {
        return;
    }
    // Each page once, from the one after the present: the first that fills
    // the icons, else the fullest.
    std::vector<int> best;
    int bestPage = -1;
    for (int step = 1; step <= kPages; ++step) {
        // From page 1 the order is 2, 3, 0, 1, so the present page is tried last.
        const int p = ((page < 0 ? -1 : page) + step) % kPages;
        std::vector<int> candidate = ZonesOfPage(p);
        // The first candidate is taken even when it is empty, so bestPage is a valid page after
        // the loop.
        if (bestPage < 0 || candidate.size() > best.size()) {
            best = std::move(candidate);
            bestPage = p;
        }
        if (static_cast<int>(best.size()) == zoneIconCount) {
            break;
        }
    }
    page = static_cast<short>(bestPage);
    shown = std::move(best);
    // AssignPlayers leaves filled icons alone, so they are emptied here to make it choose afresh.
    for (SetPieceGroupMember& m : members) {
        m.player = nullptr;
    }
    AssignPlayers(0);
}

void SetPieceTargetIconSet::SpreadZonesOverPages()
{
    const int icons = owner != nullptr ? std::clamp(owner->GetPlayerIconCount(), 0, kIcons) : 2;
    // At least 1, because four player icons would otherwise lead to a division by zero. With 2
    // player icons and five zones, k is 2, the pages are 0, 0, 1, 1, 2 and pageCount is 3. A page
    // of -1 set earlier is overwritten.
    const int k = std::max(kIcons - icons, 1);
    for (std::size_t i = 0; i < zones.size(); ++i) {
        zones[i].page = std::min(static_cast<int>(i) / k, kPages - 1);
    }
    pageCount = (static_cast<int>(zones.size()) + k - 1) / k;
}

void SetPieceTargetIconSet::MirrorZonesX()
{
    for (SetPieceZone& z : zones) {
        // Negating and swapping keeps the order of the two sides: x1 10 and x2 4 become -4 and
        // -10, so x1 is still the larger.
        const float a = z.x1;
        z.x1 = -z.x2;
        z.x2 = -a;
    }
}

void SetPieceTargetIconSet::MirrorZonesZ()
{
    for (SetPieceZone& z : zones) {
        const float a = z.z1;
        z.z1 = -z.z2;
        z.z2 = -a;
    }
}

SetPieceZone* SetPieceTargetIconSet::FindZoneOfPlayer(const AiPlayer* player)
{
    for (SetPieceZone& z : zones) {
        // The null test matters: without it a null player would match the first zone that has
        // nobody.
        if (player != nullptr && z.player == player) {
            return &z;
        }
    }
    return nullptr;
}

SetPieceGroupMember* SetPieceTargetIconSet::FindGroupOfPlayer(const AiPlayer* player)
{
    for (SetPieceGroupMember& m : members) {
        if (player != nullptr && m.player == player) {
            return &m;
        }
    }
    return nullptr;
}

const SetPieceZone* SetPieceTargetIconSet::FindZoneIcon(int index) const
{
    const int n = FindZoneNumber(index);
    return n >= 0 ? &zones[static_cast<std::size_t>(n)] : nullptr;
}

int SetPieceTargetIconSet::FindZoneNumber(int index) const
{
    for (std::size_t i = 0; i < zoneIcons.size(); ++i) {
        if (zoneIcons[i] == index) {
            // An icon's position in zoneIcons is also its position in shown. With icons 2 and 3
            // for zones, icon 3 gets shown[1], or -1 when the page has just one zone.
            return i < shown.size() ? shown[i] : -1;
        }
    }
    return -1;
}

AiPlayer* SetPieceTargetIconSet::FindPlayerIcon(int index) const
{
    for (std::size_t i = 0; i < playerIcons.size(); ++i) {
        if (playerIcons[i] == index) {
            // playerIcons and members run in parallel, one member for each player icon.
            return i < members.size() ? members[i].player : nullptr;
        }
    }
    return nullptr;
}

bool SetPieceTargetIconSet::IsPlayerIconUsable(const AiPlayer* player) const
{
    for (const SetPieceGroupMember& m : members) {
        if (player != nullptr && m.player == player) {
            // The limits bind only team-mates on an icon; anyone else, null included, falls
            // through to true.
            return m.held == 1 && GroundDistance(player->position, Ball()) < kUsableDistance;
        }
    }
    return true;
}

Vec4 SetPieceTargetIconSet::PointInZone(const SetPieceZone& zone, const AiPlayer* player) const
{
    const Vec4 centre = zone.Centre();
    // Better positioning narrows the scatter: the factor is 0.5 at ability 1 and 1 at ability 0.
    // With a half size of 7 and ability 0.5 it is 7 * 0.75 = 5.25 either way.
    const float spread = zone.HalfSize() * (0.5f + 0.5f * (1.0f - Base(player, kOffensivePositioning)));
    Vec4 point = centre;
    // The square drawn from can reach past the zone, so a miss is drawn again; after five misses
    // the last point is kept.
    for (int i = 0; i < 5; ++i) {
        point = Vec4{centre.x + AiRandom::gFloats.Scaled(2.0f * spread) - spread, 0.0f,
                     centre.z + AiRandom::gFloats.Scaled(2.0f * spread) - spread, 1.0f};
        if (zone.Contains(point.x, point.z)) {
            break;
        }
    }
    const AiTeam* opponents = player != nullptr && player->team != nullptr ? player->team->GetOpponents() : nullptr;
    // An offside point keeps its z and takes its x from the opponents' shape.
    if (opponents != nullptr && opponents->shape != nullptr && player->ComputeOffsidePosition(point, nullptr) != 0) {
        point.x = opponents->shape->GetPlayerValue();
    }
    return point;
}

bool SetPieceTargetIconSet::WallBlocks(const Vec4& ball, const Vec4& to) const
{
    const AiTeam* defending = taker != nullptr && taker->team != nullptr ? taker->team->GetOpponents() : nullptr;
    const TrSetPiece* role = TrSetPiece::Of(defending);
    // The class check has to come before the cast to TrFreeKick below.
    if (role == nullptr || role->GetClassId() != AiClassId::TRFREEKICK) {
        return false;
    }
    const FreeKickWall* wall = static_cast<const TrFreeKick*>(role)->wall;
    if (wall == nullptr) {
        return false;
    }
    const float lx = to.x - ball.x;
    const float lz = to.z - ball.z;
    const float length2 = lx * lx + lz * lz;
    for (const FreeKickWall::Member& m : wall->members) {
        const Vec4& at = m.place;
        // t is the place's projection on the line, held to the stretch between ball and target.
        // With the ball at (0, 0), the target at (20, 0) and a place at (9, 0.5), t is 0.45 and
        // the distance 0.5, which blocks. A zero length measures from the ball.
        const float t = length2 > 0.0f ? std::clamp(((at.x - ball.x) * lx + (at.z - ball.z) * lz) / length2, 0.0f, 1.0f)
                                       : 0.0f;
        const Vec4 nearest{ball.x + t * lx, 0.0f, ball.z + t * lz, 1.0f};
        if (GroundDistance(at, nearest) < kWallReach) {
            return true;
        }
    }
    return false;
}

void SetPieceTargetIconSet::AssignPlayers(int keepZones)
{
    if (taker == nullptr || taker->team == nullptr) {
        return;
    }
    const Vec4 ball = Ball();
    auto& mates = taker->team->players;
    // Icons are filled in order, each with the best-rated team-mate still free, so the first empty
    // icon gets the highest rating. On equal ratings the earlier one in the team list stays.
    for (SetPieceGroupMember& m : members) {
        if (m.player != nullptr) {
            continue;
        }
        AiPlayer* best = nullptr;
        float bestRating = -9e20f;
        for (AiPlayer* mate : mates) {
            if (mate == nullptr || mate == taker || mate->IsKeeper() != 0 || FindGroupOfPlayer(mate) != nullptr) {
                continue;
            }
            const float rating = owner != nullptr ? owner->RateIconPlayer(mate) : 0.0f;
            if (best == nullptr || rating > bestRating) {
                best = mate;
                bestRating = rating;
            }
        }
        if (best == nullptr) {
            break;  // nobody left: the icon stays empty
        }
        m.player = best;
        m.held = 1;
        m.holdTime = SetPieceGroupMember::kHoldTime;
        const float d = GroundDistance(best->position, ball);
        // The called place is inside the usable distance by 2 metres. From 42 metres away f is
        // 0.5, which halves the way to the ball.
        if (d > kUsableDistance) {
            const float f = kCallDistance / d;
            const Vec4 at{ball.x + (best->position.x - ball.x) * f, 0.0f, ball.z + (best->position.z - ball.z) * f, 1.0f};
            best->RetargetIfMoved(at, PrSetPiece::kTolerance);
            best->RequestMoveTowards(0, 0, 17, 0, 1.0f, 1, nullptr, at);
        }
    }
    // Think passes 1 on its calls, so the runners' random points are not drawn anew each time.
    if (keepZones != 0) {
        return;
    }
    // All zones are cleared, not just the shown ones, so that runners of the former page are free
    // to be chosen again.
    for (SetPieceZone& z : zones) {
        z.player = nullptr;
    }
    TrSetPiece* teamRole = TrSetPiece::Of(taker->team);
    for (int index : shown) {
        SetPieceZone& zone = zones[static_cast<std::size_t>(index)];
        const Vec4 centre = zone.Centre();
        AiPlayer* nearest = nullptr;
        float bestDistance = 9e20f;
        for (AiPlayer* mate : mates) {
            // The player icons are filled first, so their holders are left out here, as are
            // team-mates already given to an earlier zone. Without an owner nobody is sent.
            if (mate == nullptr || mate == taker || mate->IsKeeper() != 0 || FindGroupOfPlayer(mate) != nullptr ||
                FindZoneOfPlayer(mate) != nullptr || owner == nullptr || owner->IsPlayerTargetable(mate) == 0) {
                continue;
            }
            const float d = GroundDistance(mate->position, centre);
            if (d < bestDistance) {
                bestDistance = d;
                nearest = mate;
            }
        }
        if (nearest == nullptr) {
            continue;
        }
        const Vec4 point = PointInZone(zone, nearest);
        AiCharacterBehaviour* behaviour = nearest->GetActiveBehaviour();
        // A team-mate with this behaviour is moved through the team role's slot; the others get a
        // direct move request.
        if (IsA(behaviour, AiClassId::PRSETPEICEINVOLVED) != 0 && teamRole != nullptr) {
            teamRole->MoveSlotTo(nearest, point);
        } else {
            nearest->RetargetIfMoved(point, PrSetPiece::kTolerance);
            nearest->RequestMoveTowards(0, 0, 0, 0, 0.6f, 1, nullptr, point);
            if (IsA(behaviour, AiClassId::PRSETPIECE) != 0) {
                static_cast<PrSetPiece*>(behaviour)->moving = 1;
            }
        }
        zone.player = nearest;
    }
}

void SetPieceTargetIconSet::Think()
{
    // The base call comes before the state test, so the aim timer runs at every restart, not just
    // at free kicks.
    SetPieceIconSet::Think();
    if (StateId() != AiClassId::GSFREEKICK) {
        return;
    }
    for (SetPieceGroupMember& m : members) {
        if (m.player == nullptr) {
            continue;
        }
        if (m.player->HasModelFlag() != 0) {
            m.held = 1;
            continue;
        }
        m.held = 0;
        // Two seconds last about 100 calls. The time is refilled only when AssignPlayers fills the
        // icon, so separate spells without the flag add up.
        m.holdTime -= kFrameTime;
        if (m.holdTime <= 0.0f) {
            m.player = nullptr;
        }
    }
    AssignPlayers(1);
}

void SetPieceTargetIconSet::SelectIcon(int index)
{
    if (index == -1) {
        index = 1;
    }
    if (const SetPieceZone* zone = FindZoneIcon(index)) {
        selectedZone = zone;
        // A zone without a runner can still be selected; target then keeps its former value, and
        // MakeAction goes by selectedZone first.
        if (zone->player != nullptr) {
            target = zone->player;
        }
    } else {
        selectedZone = nullptr;
        target = FindPlayerIcon(index);
    }
    selectedIcon = index;
    flags |= kAiming;
}

PaPass* SetPieceTargetIconSet::MakeAction(const Vec4& value)
{
    const bool directed = std::fabs(value.x) > 0.1f || std::fabs(value.z) > 0.1f;
    const int state = StateId();
    if (selectedZone != nullptr) {
        const float half = selectedZone->HalfSize();
        // The deviation shrinks with passing accuracy, from about 0.5 of the half size at ability
        // 0 to 0.33 at 1. A half size of 7 and ability 0.5 give about 2.9.
        const float sigma = half * 0.5f * ((1.0f - Base(taker, kPassingAccuracy)) / 3.0f + 0.66f);
        const float angle = AiRandom::gFloats.Scaled(6.2831853f);
        const float distance = std::min(std::fabs(NormalDraw() * sigma), half);
        const Vec4 centre = selectedZone->Centre();
        // The half size is the mean of the sides, more than half the
        // narrower one: the point is kept inside the zone.
        const SetPieceZone& z = *selectedZone;
        const Vec4 point{std::clamp(centre.x + distance * std::cos(angle), std::min(z.x1, z.x2), std::max(z.x1, z.x2)),
                         0.0f,
                         std::clamp(centre.z + distance * std::sin(angle), std::min(z.z1, z.z2), std::max(z.z1, z.z2)),
                         1.0f};
        PaPass* pass = state == AiClassId::GSTHROWIN ? static_cast<PaPass*>(new PaThrowIn(taker))
                                                      : static_cast<PaPass*>(new PaSetPieceAirPass(taker));
        pass->AddRef();
        // The zone's player may be null; the kick is still planned to the point.
        return KeepIfPlanned(pass, pass->PlanToPoint(selectedZone->player, point));
    }
    AiPlayer* mate = target;
    if (mate == nullptr || taker == nullptr) {
        return nullptr;
    }
    const float d = GroundDistance(mate->position, taker->position);
    PaPass* pass = nullptr;
    const Vec4 ball = Ball();
    if (state == AiClassId::GSTHROWIN) {
        pass = new PaThrowIn(taker);
    } else if (state == AiClassId::GSGOALKICK ||
               (d < 27.0f && !(state == AiClassId::GSFREEKICK && d > kWallPassDistance &&
                               WallBlocks(ball, mate->position)))) {
        pass = new PaSetPieceGroundPass(taker);
    } else {
        pass = new PaSetPieceAirPass(taker);
    }
    pass->AddRef();
    // The stick is scaled by the mate's distance: (0.6, 0.8) at 15 metres gives a point 9 and 12
    // metres from the ball.
    const Vec4 ahead{ball.x + value.x * d, 0.0f, ball.z + value.z * d, 1.0f};
    Vec4 onPitch = ahead;
    // The stick counts only for a mate 7 to 27 metres away, outside goal kicks, and when
    // ClampToPitch does not answer 0. That check works on the copy onPitch; the pass is planned to
    // ahead itself.
    const bool aimAtMate = !directed || state == AiClassId::GSGOALKICK || d < 7.0f || d > 27.0f ||
                           TrSetPiece::ClampToPitch(onPitch, 0) == 0;
    const int planned = aimAtMate ? pass->PlanToTeamMate(mate, 1.0f) : pass->PlanToPoint(mate, ahead);
    return KeepIfPlanned(pass, planned);
}
