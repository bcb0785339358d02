/*
 * Builds and runs the defensive wall at a free kick: how many players stand in it, where each
 * stands, how it sidesteps on command and how its members react to the kick. ChooseSize gives the
 * number, then SetUp calls Frame to fix the geometry and fills the member list that all later
 * steps share. Move shifts the whole line, while Update drops members who left the role, advances
 * the timers and starts the reactions. ChooseJumps only marks a pending reaction per member;
 * ApplyJumps turns the marks into motion plans over the following updates. Moving and jumping
 * exclude each other through the flags and those marks.
 */
#include "matchai/team/setpieces/FreeKickWall.h"

#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/Pitch.h"
#include "matchai/team/setpieces/FreeKickRoles.h"
#include "matchai/team/setpieces/TrSetPiece.h"

#include <algorithm>
#include <cmath>

int FreeKickWall::ms_KeeperShuffle = -1;

namespace {

using Plan = MotionUnit::CServerSidePlan;

float WallGround(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }
float Rand() { return AiRandom::gFloats.Scaled(1.0f); }

// Without a pitch instance the fallback half sizes keep Frame's sliding and the wide test in
// ChooseJumps working.
float WallHalfLength()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->length : 51.901851f;
}

float HalfWidth()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->width : 36.1356f;
}

Vec4 WallBallPosition() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

// Without a ball the velocity is zero, which ChooseJumps handles as a ball that has not been
// struck yet.
Vec4 BallVelocity()
{
    return gAiGame != nullptr && gAiGame->ball != nullptr ? gAiGame->ball->GetVelocity() : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

}  // namespace

// Does nothing for a null or motion-locked player, or when no plan can be created, so a member can
// miss a step while the rest of the wall moves.
void FreeKickWall::SubmitSidestep(AiPlayer* player, const Vec4& direction, int standVariant)
{
    if (player == nullptr || player->IsMotionLocked() != 0) {
        return;
    }
    Plan* plan = Plan::Create();
    if (plan == nullptr) {
        return;
    }
    plan->SetParam(0, Plan::kKindSidestep);
    plan->owner = player;
    plan->SetPresent(Plan::kPresentOwner);
    plan->speedFactor = 0.15f;
    plan->SetPresent(Plan::kPresentSpeedFactor);
    plan->SetParam(5, 2);
    plan->direction = direction;
    plan->SetPresent(Plan::kPresentDirection);
    plan->SetParam(10, standVariant);
    plan->Start();
    plan->Submit();
}

FreeKickWall::FreeKickWall(TrSetPiece* ownerRole, const Vec4& restartSpot, float lineX, float width,
                           AiPlayer* defendingKeeper)
    : owner(ownerRole), spot(restartSpot), keeper(defendingKeeper), goalLineX(lineX), goalWidth(width)
{
    spot.y = 0.0f;
}

// A request can only raise the computed size, and it is first brought into 2 to 4. It cannot force
// a wall where there would be none: outside shooting range or from 37 m the answer is 0 whatever
// was asked.
int FreeKickWall::ChooseSize(float d, float c, bool inShootingRange, int requested)
{
    if (requested > 0) {
        requested = std::clamp(requested, 2, 4);
    }
    if (!inShootingRange) {
        return 0;
    }
    // Falls from 1 at 18 m or nearer to 0 at 37 m; 27.5 m gives 0.5.
    const float b = 1.0f - std::clamp((d - 18.0f) / 19.0f, 0.0f, 1.0f);
    if (b <= 0.0f) {
        return 0;
    }
    // A straight-on spot (c = 1) gives 1 and c = 0.1 gives 0.5, so wide angles get fewer players.
    // The size therefore runs from 2 to 6.
    const float e = std::clamp(0.5f + 0.5f * (c - 0.1f) / 0.9f, 0.0f, 1.0f);
    int n = static_cast<int>(4.0f * e * b + 2.0f);
    if (requested > 0 && requested > n) {
        n = requested;
    }
    return n;
}

// c is the cosine of the angle between the line to the goal and the pitch's x axis, taken as 1
// when the spot lies on the goal centre to avoid dividing by zero. For dx = 20 and dz = 15, d is
// 25 and c is 0.8, so b is about 0.63, e about 0.89 and the wall has 4 players.
int FreeKickWall::ChooseSize(const Vec4& from, const Vec4& goalCentre, bool inShootingRange, int requested)
{
    const float dx = goalCentre.x - from.x;
    const float dz = goalCentre.z - from.z;
    const float d = std::hypot(dx, dz);
    const float c = d > 1e-4f ? std::fabs(dx) / d : 1.0f;
    return ChooseSize(d, c, inShootingRange, requested);
}

// Must set size before anything else here, because Slot spreads the wall by it.
void FreeKickWall::Frame(int wallSize)
{
    size = wallSize;
    // The wall covers a point a fifth of the goal's width from the centre towards the ball's side;
    // with a width of 7 and the spot at positive z that is z = 1.4.
    const Vec4 aimPoint{goalLineX, 0.0f, (spot.z >= 0.0f ? 0.2f : -0.2f) * goalWidth, 1.0f};
    const float dx = aimPoint.x - spot.x;
    const float dz = aimPoint.z - spot.z;
    const float d = std::max(std::hypot(dx, dz), 1e-4f);
    centre = Vec4{spot.x + kDistance * dx / d, 0.0f, spot.z + kDistance * dz / d, 1.0f};
    facing = Vec4{-dx / d, 0.0f, -dz / d, 0.0f};
    // facing x up.
    axis = Vec4{-facing.z, 0.0f, facing.x, 0.0f};
    // An end off the pitch slides the wall along its axis back onto the
    // line it crossed.
    const float hl = WallHalfLength();
    const float hw = HalfWidth();
    // The second end is tested against the centre as the first one left it. Sliding along the axis
    // keeps the wall straight and its facing unchanged, though its middle may end up farther than
    // kDistance from the spot.
    for (int end = 0; end < 2 && size > 0; ++end) {
        const Vec4 p = Slot(end == 0 ? 0 : size - 1);
        float shift = 0.0f;
        if (std::fabs(axis.z) > 1e-4f && std::fabs(p.z) > hw) {
            shift = ((p.z > 0.0f ? hw : -hw) - p.z) / axis.z;
        } else if (std::fabs(axis.x) > 1e-4f && std::fabs(p.x) > hl) {
            shift = ((p.x > 0.0f ? hl : -hl) - p.x) / axis.x;
        }
        centre.x += shift * axis.x;
        centre.z += shift * axis.z;
    }
}

// Slot 0 lies at the positive end of the axis and higher indices run towards the negative end;
// with size 4 slot 0 is 1.2 m from the centre. It uses the size given to Frame, so losing members
// later does not move the slots.
Vec4 FreeKickWall::Slot(int i) const
{
    const float along = 0.3f * static_cast<float>(size) - kSpacing * static_cast<float>(i);
    return Vec4{centre.x + axis.x * along, 0.0f, centre.z + axis.z * along, 1.0f};
}

// The order of players is their order along the wall. Each gets an exact nominal slot, which Move
// measures drift from, and a place with slightly uneven gaps, built up from slot 0 so that one
// gap's variation shifts everyone after it.
void FreeKickWall::SetUp(const std::vector<AiPlayer*>& players)
{
    members.clear();
    Frame(static_cast<int>(players.size()));
    Vec4 running = Slot(0);
    for (int i = 0; i < size; ++i) {
        Member m;
        m.player = players[static_cast<std::size_t>(i)];
        m.nominal = Slot(i);
        m.place = running;
        members.push_back(m);
        const float step = kSpacing * (0.9f + AiRandom::gFloats.Scaled(0.2f));
        running.x -= axis.x * step;
        running.z -= axis.z * step;
    }
    jumpTime = kUnset;
    stepTime = kUnset;
}

int FreeKickWall::IndexOf(const AiPlayer* player) const
{
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].player == player) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void FreeKickWall::Remove(const AiPlayer* player)
{
    const int i = IndexOf(player);
    if (i >= 0) {
        members.erase(members.begin() + i);
    }
}

// Direction -1 stands still, 1 steps against the axis and other values step along it. The answer
// is the direction in force afterwards, which is the old one while a reaction is running or the
// last change is younger than kStepInterval.
int FreeKickWall::Move(int direction)
{
    bool reacting = (flags & kJumping) != 0;
    for (const Member& m : members) {
        reacting = reacting || m.pending >= 0;
    }
    if (members.empty() || reacting || (stepTime != kUnset && stepTime < kStepInterval)) {
        return lastDirection;
    }
    const float sense = direction == 1 ? -1.0f : 1.0f;
    const Vec4 step{axis.x * sense, 0.0f, axis.z * sense, 0.0f};
    const AiPlayer* first = members.front().player;
    const Vec4 at = first != nullptr ? first->position : members.front().place;
    if (direction != -1) {
        // The keeper-side stop.
        if (farPointSet == 0) {
            farPointSet = 1;
            farPoint = Vec4{centre.x + 20.0f * step.x, 0.0f, centre.z + 20.0f * step.z, 1.0f};
        }
        const float r = WallGround(at, farPoint);
        const bool increasing = step.x * (at.x - farPoint.x) + step.z * (at.z - farPoint.z) > 0.0f;
        // The latch remembers where the keeper's limit stopped the wall and in which sense the
        // distance was changing. If it latched at 19 m while shrinking, another step that shrinks
        // it is refused at 19 m or less, a step back is allowed, and the latch opens once the
        // distance exceeds 19 m.
        if (latched != 0) {
            const bool beyond = latchIncreasing != 0 ? r >= latchDistance : r <= latchDistance;
            const bool backwards = latchIncreasing != 0 ? !increasing : increasing;
            const bool released = latchIncreasing != 0 ? r < latchDistance : r > latchDistance;
            if (released) {
                latched = 0;
            } else if (beyond && !backwards) {
                direction = -1;
            }
        }
        // Stops the wall when the keeper is at least 2 m from the goal centre and a metre against
        // the wall's step would take him farther from it.
        if (direction != -1 && keeper != nullptr) {
            const Vec4 goal{goalLineX, 0.0f, 0.0f, 1.0f};
            const Vec4 k = keeper->position;
            const Vec4 behind{k.x - step.x, 0.0f, k.z - step.z, 1.0f};
            if (WallGround(k, goal) >= 2.0f && WallGround(behind, goal) > WallGround(k, goal)) {
                direction = -1;
                if (latched == 0) {
                    latched = 1;
                    latchDistance = r;
                    latchIncreasing = increasing ? 1 : 0;
                }
            }
        }
        // The drift limit.
        const Vec4 nominal = members.front().nominal;
        const float off = WallGround(at, nominal);
        // Only steps leading away from the nominal slot are refused, so a wall at its limit can
        // still come back.
        if (direction != -1 && off >= kMaxDrift &&
            step.x * (at.x - nominal.x) + step.z * (at.z - nominal.z) > 0.0f) {
            direction = -1;
        }
    }
    // The keeper is told before the unchanged-direction return below, so he hears repeated
    // directions and stops too. The class check is what makes the cast valid.
    if (keeper != nullptr && keeper->role != nullptr && keeper->role->GetClassId() == AiClassId::PRFREEKICKKEEPER) {
        static_cast<PrFreeKickKeeper*>(keeper->role)->Shuffle(direction);
    }
    // A repeated direction submits no new plans and leaves stepTime running, so the interval
    // counts from the last real change.
    if (direction == lastDirection) {
        return direction;
    }
    lastDirection = direction;
    stepTime = 0.0f;
    const Vec4 ball = WallBallPosition();
    for (Member& m : members) {
        if (m.player == nullptr) {
            continue;
        }
        if (direction == -1) {
            m.player->RequestStandFacingDirection(Vec4{ball.x - m.player->position.x, 0.0f,
                                                       ball.z - m.player->position.z, 0.0f},
                                                  18);
        } else {
            SubmitSidestep(m.player, step, 18);
        }
    }
    if (direction == -1) {
        flags &= ~kMoving;
    } else {
        flags |= kMoving;
    }
    return direction;
}

// A draw must exceed this for a reaction: rating 100 gives 0.8, 50 gives 0.9 and 0 gives 1.0.
float FreeKickWall::ReactionThreshold(int rating)
{
    // The rating is a 0..100 byte: scaled to 0..1 so that better players
    // react more often (taken as it stands the test is below 0 for every
    // rating above 5).
    return 0.8f + (1.0f - static_cast<float>(rating) / 100.0f) / 5.0f;
}

// Refuses while the wall moves or an earlier reaction is unfinished. Otherwise each member gets a
// pending code: 0 or 1 by an even draw, or 2 for an end member who reacts to the ball's path. A
// spot in the outer half of both pitch dimensions gives everyone 1 once the ball moves.
bool FreeKickWall::ChooseJumps()
{
    if ((flags & (kMoving | kJumping)) != 0) {
        return false;
    }
    for (const Member& m : members) {
        if (m.pending >= 0) {
            return false;
        }
    }
    const Vec4 v = BallVelocity();
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const bool wide = std::fabs(spot.z) >= 0.5f * HalfWidth() && std::fabs(spot.x) >= 0.5f * WallHalfLength();
    const Vec4 ball = WallBallPosition();
    const float ground = std::hypot(v.x, v.z);
    for (std::size_t i = 0; i < members.size(); ++i) {
        Member& m = members[i];
        if (speed <= 0.1f) {
            m.pending = Rand() < 0.5f ? 0 : 1;
            continue;
        }
        if (wide) {
            m.pending = 1;
            continue;
        }
        m.pending = Rand() < 0.5f ? 0 : 1;
        const bool end = i == 0 || i + 1 == members.size();
        if (!end || m.player == nullptr || ground < 1e-3f) {
            continue;
        }
        // The ball's path past him within 0.8 m, on his side of the wall.
        const Vec4 u{v.x / ground, 0.0f, v.z / ground, 0.0f};
        const Vec4 p = m.player->position;
        // Distance along the ball's ground path to the point nearest him; a positive value means
        // the ball has yet to reach him.
        const float t = (p.x - ball.x) * u.x + (p.z - ball.z) * u.z;
        const Vec4 nearest{ball.x + t * u.x, 0.0f, ball.z + t * u.z, 1.0f};
        const float lateralMember = (p.x - centre.x) * axis.x + (p.z - centre.z) * axis.z;
        const float lateralBall = (nearest.x - centre.x) * axis.x + (nearest.z - centre.z) * axis.z;
        // Both offsets are taken from the wall's centre, so the ball must pass on his side and at
        // least as far out as he stands.
        const bool outside = lateralMember * lateralBall > 0.0f && std::fabs(lateralBall) >= std::fabs(lateralMember);
        if (t > 0.0f && WallGround(nearest, p) <= 0.8f && outside) {
            const std::uint8_t* attributes = m.player->GetAttributes();
            const int b = attributes != nullptr ? attributes[5] : 50;
            if (Rand() > ReactionThreshold(b)) {
                m.pending = 2;
            }
        }
    }
    flags |= kJumping;
    jumpTime = 0.0f;
    return true;
}

// Each pending member starts on a draw below 0.5 and otherwise tries again next update, so the
// wall does not react in unison.
void FreeKickWall::ApplyJumps()
{
    bool anyPending = false;
    const Vec4 ball = WallBallPosition();
    const Vec4 v = BallVelocity();
    for (Member& m : members) {
        if (m.pending < 0) {
            continue;
        }
        if (Rand() >= 0.5f) {
            anyPending = true;
            continue;
        }
        if (m.player != nullptr && m.player->IsMotionLocked() == 0) {
            if (Plan* plan = Plan::Create()) {
                plan->SetParam(0, Plan::kKindWallReaction);
                plan->owner = m.player;
                plan->SetPresent(Plan::kPresentOwner);
                plan->SetParam(3, m.pending);
                if (m.pending == 2) {
                    // The ball's path's point nearest him.
                    const float g2 = v.x * v.x + v.z * v.z;
                    // The velocity is not normalised, so t is in seconds: a player 9 m ahead of a
                    // ball moving at 20 m/s gives 0.45. The clamp keeps the target from falling
                    // behind the ball.
                    float t = g2 > 1e-6f ? ((m.player->position.x - ball.x) * v.x + (m.player->position.z - ball.z) * v.z) / g2
                                         : 0.0f;
                    t = std::max(t, 0.0f);
                    plan->movePoint = Vec4{ball.x + v.x * t, ball.y + v.y * t, ball.z + v.z * t, 1.0f};
                    plan->SetPresent(Plan::kPresentTargetPoint);
                }
                plan->Start();
                plan->Submit();
            }
        }
        // Cleared even when he was motion-locked or got no plan, so his reaction is dropped and
        // cannot hold up the wall.
        m.pending = -1;
    }
    // The jump ends only when nobody is pending and more than 0.4 s have passed; until then Move
    // and ChooseJumps refuse.
    if (!anyPending && (flags & kJumping) != 0 && jumpTime != kUnset && jumpTime > 0.4f) {
        flags &= ~kJumping;
    }
}

// Answers 0 once fewer than two members remain, and then neither timers nor reactions advance.
int FreeKickWall::Update(float dt, int phase)
{
    // Runs from the back so that erasing does not shift the members still to be checked.
    for (std::size_t i = members.size(); i-- > 0;) {
        const AiPlayer* p = members[i].player;
        if (p == nullptr || p->role == nullptr || p->role->GetClassId() != AiClassId::PRFREEKICK) {
            members.erase(members.begin() + static_cast<long>(i));
        }
    }
    if (members.size() < 2) {
        return 0;
    }
    if (jumpTime != kUnset) {
        jumpTime += dt;
    }
    if (stepTime != kUnset) {
        stepTime += dt;
    }
    ApplyJumps();
    // Comes after ApplyJumps, so reactions chosen now start in the next update at the earliest.
    // The flag is set only on success: a wall still moving tries again, and one that has jumped
    // does not repeat it.
    if (phase == 2 && jumpDecision == 1 && (flags & kAutoJumped) == 0 && ChooseJumps()) {
        flags |= kAutoJumped;
    }
    return 1;
}

// With a set-piece role present the wall holds until phase 2, then for 0.4 s after the touch of a
// set-piece shot or 0.3 s after another touch. Without a game or ball it may break at once.
bool FreeKickWall::MayBreak()
{
    const AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return true;
    }
    const TrSetPiece* role = nullptr;
    for (int t = 0; t < 2 && role == nullptr; ++t) {
        role = game->teams[t] != nullptr ? TrSetPiece::Of(game->teams[t]) : nullptr;
    }
    if (role != nullptr && role->phase != 2) {
        return false;
    }
    const bool shot = IsA(game->GetBallNewestTouch(), AiClassId::PASETPIECESHOT) != 0;
    return game->ball->GetTimeSinceTouched() >= (shot ? 0.4f : 0.3f);
}
