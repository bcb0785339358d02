/*
 * Bends a player's destination so that he keeps clear of the team-mate who has the ball or chases
 * it. Update finds that team-mate and calls Step, which projects him forward, measures the
 * distance to that point and chooses between backing off, holding, evading round one side and
 * carrying on. The choice stays in state and previous, so the next frame's decision depends on it.
 * Step must set mateAhead and destination2 first, because CarryOnTest, TryEvade and WantsToMove
 * read them. Limit clips the result, and Update keeps it in saved for reuse between evasion
 * checks.
 */
#include "matchai/onball/TeamMateAvoid.h"

#include "foundation/XmlNode.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/team/openplay/TeamShape.h"

#include <cmath>

TeamMateAvoid::Tunables TeamMateAvoid::ms_Tunables;

namespace {

constexpr float kRad = 0.017453292f;

struct Flat {
    float x, z;
};

Flat Between(const Vec4& from, const Vec4& to) { return Flat{to.x - from.x, to.z - from.z}; }
float Length2(Flat v) { return v.x * v.x + v.z * v.z; }
// A zero vector stays zero instead of dividing by zero, so its dot products are 0; BackOff tests
// for this result.
Flat Unit(Flat v)
{
    const float l = std::sqrt(Length2(v));
    return l > 0.0f ? Flat{v.x / l, v.z / l} : Flat{0.0f, 0.0f};
}
float Dot(Flat a, Flat b) { return a.x * b.x + a.z * b.z; }

}  // namespace

// Radii are stored with their squares so that Step can compare squared distances without a root.
// The derived values must be renewed whenever a radius changes.
void TeamMateAvoid::Load(const XmlNode* group)
{
    Tunables& t = ms_Tunables;
    t.exclusion = ReadTextChild(group, "ExclusionZoneRadius", t.exclusion);
    t.backOff = ReadTextChild(group, "BackOffZoneRadius", t.backOff);
    t.stopStanding = ReadTextChild(group, "StopStandingRadius", t.stopStanding);
    t.attemptEvade = ReadTextChild(group, "AttemptEvadeRadius", t.attemptEvade);
    t.exclusion2 = t.exclusion * t.exclusion;
    t.backOff2 = t.backOff * t.backOff;
    t.stopStanding2 = t.stopStanding * t.stopStanding;
    t.attemptEvade2 = t.attemptEvade * t.attemptEvade;
    t.backOffDistance = (t.backOff + t.attemptEvade) * 0.5f;
    // Only the square is stored, so its root serves as the fallback and is squared again.
    const float consider = ReadTextChild(group, "ConsiderRadius", std::sqrt(t.consider2));
    t.consider2 = consider * consider;
    // A cosine is stored while the element holds degrees, so the old value can't serve as the
    // fallback; a missing element leaves it untouched.
    if (group != nullptr && group->SelectSingleNode("CarryOnAngleForInFront") != nullptr) {
        t.carryOnInFront = std::cos(ReadTextChild(group, "CarryOnAngleForInFront", 0.0f) * kRad);
    }
    if (group != nullptr && group->SelectSingleNode("CarryOnAngleForBehind") != nullptr) {
        t.carryOnBehind = std::cos(ReadTextChild(group, "CarryOnAngleForBehind", 0.0f) * kRad);
    }
    t.inFrontExtra = ReadTextChild(group, "EvadeInFrontExtraDistFactor", t.inFrontExtra);
    t.evadePeriod = ReadTextChild(group, "EvadeUpdatePeriod", t.evadePeriod);
    const float ss = ReadTextChild(group, "SignificantMovementSS", std::sqrt(t.significantHold2));
    const float other = ReadTextChild(group, "SignificantMovementOther", std::sqrt(t.significantOther2));
    t.significantHold2 = ss * ss;
    t.significantOther2 = other * other;
}

// The chaser is asked for only when nobody possesses the ball, so an opponent in possession gives
// null. A keeper inside his own penalty area is not avoided either.
AiPlayer* TeamMateAvoid::FindTeamMate() const
{
    AiGame* game = player != nullptr && player->team != nullptr ? player->team->game : nullptr;
    if (game == nullptr || game->ball == nullptr) {
        return nullptr;
    }
    // A held ball's holder is its possessor.
    AiPlayer* mate = game->GetBallPossessor();
    if (mate == nullptr) {
        mate = BallChase::GetTeamChaser(player->team->index);
    }
    if (mate == nullptr || mate == player || mate->team != player->team) {
        return nullptr;
    }
    if (mate->GetRoleId() == AiClassId::PRKEEPER || mate->IsKeeper() != 0) {
        const PitchPenaltyArea* box = player->team->GetOwnGoalPoint();
        if (box != nullptr && box->Contains(mate->GetPosition(), 0, 0.0f)) {
            return nullptr;
        }
    }
    return mate;
}

void TeamMateAvoid::Update(Vec4& destination)
{
    // FindTeamMate runs only once allowedTime is reached. A non-null result also proves that
    // player and his team exist, which Step relies on. The other branch leaves state and previous
    // alone.
    if (AiNow() >= allowedTime && (current = FindTeamMate()) != nullptr) {
        Step(destination);
    } else {
        current = nullptr;
    }
    saved = destination;
}

// Compares squared distances, with a separate threshold while holding. destination2 is measured
// from the incoming destination, before Step replaces it.
bool TeamMateAvoid::WantsToMove() const
{
    const Tunables& t = ms_Tunables;
    return destination2 > (state == kHold ? t.significantHold2 : t.significantOther2);
}

// True when the way to the destination leads far enough aside from the team-mate; more than 90
// degrees off passes at once.
bool TeamMateAvoid::CarryOnTest(const Vec4& destination) const
{
    const Vec4 at = player->GetPosition();
    const Flat a = Unit(Between(at, destination));
    const Flat b = Unit(Between(at, current->GetPosition()));
    const float ab = Dot(a, b);
    if (ab < 0.0f) {
        return true;
    }
    const Flat c = Unit(Between(at, mateAhead));
    // If the destination's direction is nearer to where he is than to where he will be, the way
    // passes behind him. The limits are cosines, so a smaller ab means a wider angle: with a 60
    // degree limit (0.5), a destination 70 degrees off gives 0.34 and passes.
    const float limit = Dot(a, c) < ab ? ms_Tunables.carryOnBehind : ms_Tunables.carryOnInFront;
    return ab <= limit;
}

void TeamMateAvoid::Hold(Vec4& destination)
{
    state = kHold;
    destination = player->GetPosition();
    previous = current;
}

// Leaves the destination as it is, so the player goes on to it; only the state is recorded.
void TeamMateAvoid::Stand()
{
    state = kStand;
    previous = current;
}

void TeamMateAvoid::Clear()
{
    state = kNone;
    previous = nullptr;
}

void TeamMateAvoid::BackOff(Vec4& destination)
{
    const Vec4 mate = current->GetPosition();
    Flat away = Unit(Between(mate, player->GetPosition()));
    // The two stand on the same spot, so the direction behind the team-mate's facing is used.
    if (away.x == 0.0f && away.z == 0.0f) {
        away = Flat{-current->facing.x, -current->facing.z};
    }
    // His direction of travel: his motion, or his heading when he hardly
    // moves.
    Flat travel = Flat{current->velocity.x, current->velocity.z};
    if (Length2(travel) < 0.01f) {
        travel = Flat{current->facing.x, current->facing.z};
    }
    const float tAngle = std::atan2(travel.z, travel.x);
    const float aAngle = std::atan2(away.z, away.x);
    // Backing off within 15 degrees of his travel would put the player in his path, so the
    // direction is turned by 0.349066 radians, 20 degrees.
    if (std::fabs(AngleDifference(aAngle, tAngle)) < 15.0f * kRad) {
        const float turn = AngleDifferencePositive(aAngle, tAngle) < kAiPi ? 0.349066f : -0.349066f;
        away = Flat{std::cos(aAngle + turn), std::sin(aAngle + turn)};
    }
    const float d = ms_Tunables.backOffDistance;
    destination = Vec4{mate.x + away.x * d, 0.0f, mate.z + away.z * d, 1.0f};
    state = kBackOff;
    previous = current;
}

// False means no evasion is due and the destination is untouched; true means it was replaced, by a
// side point or by the player's own position. The side points lie square to the line of sight, at
// attemptEvade from mateAhead.
bool TeamMateAvoid::TryEvade(Vec4& destination)
{
    const Tunables& t = ms_Tunables;
    const Vec4 at = player->GetPosition();
    const Flat toMate = Between(at, mateAhead);
    const Flat u = Unit(toMate);
    const Flat side{-u.z, u.x};
    Vec4 first{mateAhead.x + side.x * t.attemptEvade, 0.0f, mateAhead.z + side.z * t.attemptEvade, 1.0f};
    Vec4 second{mateAhead.x - side.x * t.attemptEvade, 0.0f, mateAhead.z - side.z * t.attemptEvade, 1.0f};
    // Due only when the destination lies behind the team-mate as seen from
    // the player.
    if (!(Dot(Unit(Between(at, first)), u) < Dot(Unit(Between(at, destination)), u))) {
        return false;
    }
    if (!WantsToMove()) {
        Hold(destination);
        return true;
    }
    // Candidates in front of the team-mate go out further.
    const Flat heading = Unit(Flat{current->facing.x, current->facing.z});
    const Vec4 mate = current->GetPosition();
    for (Vec4* c : {&first, &second}) {
        const Flat off = Between(mate, *c);
        if (Dot(off, heading) > 0.0f && t.inFrontExtra > 0.0f) {
            const Flat dir = Unit(off);
            const float r = t.attemptEvade * t.inFrontExtra;
            *c = Vec4{mate.x + dir.x * r, 0.0f, mate.z + dir.z * r, 1.0f};
        }
    }
    // Rule 1: the side the destination lies on; rule 2: the side behind
    // the team-mate's heading.
    const Flat toDest = Between(at, destination);
    // The sign of the cross product gives the side. For toMate (4, 0) and toDest (10, 1) it is 4,
    // so the first point is taken; a destination straight behind also goes to the first.
    const int rule1 = toMate.x * toDest.z - toMate.z * toDest.x >= 0.0f ? 1 : 2;
    const int rule2 = Dot(Between(mate, first), heading) <= Dot(Between(mate, second), heading) ? 1 : 2;
    int chosen = rule1;
    // While the rules disagree, an evasion under way keeps its side, which stops the player from
    // swinging between the two points.
    if ((state == kEvadeFirst || state == kEvadeSecond) && rule1 != rule2) {
        chosen = state == kEvadeFirst ? 1 : 2;
    }
    state = chosen == 1 ? kEvadeFirst : kEvadeSecond;
    destination = chosen == 1 ? first : second;
    previous = current;
    return true;
}

void TeamMateAvoid::Step(Vec4& destination)
{
    const Tunables& t = ms_Tunables;
    // The team-mate carried ahead along his heading by his share of speed.
    const Vec4 mate = current->GetPosition();
    const float speed = std::sqrt(current->velocity.x * current->velocity.x + current->velocity.z * current->velocity.z);
    const float top = current->runSpeed + current->runSpeed * current->sprintBonus;
    // At half his top speed and an exclusion radius of 2 he is projected 1 ahead; at full speed
    // the whole radius.
    const float ahead = top > 0.0f ? t.exclusion * speed / top : 0.0f;
    const Flat h = Unit(Flat{current->facing.x, current->facing.z});
    mateAhead = Vec4{mate.x + h.x * ahead, 0.0f, mate.z + h.z * ahead, 1.0f};
    destination2 = Length2(Between(player->GetPosition(), destination));
    // A state gained against another team-mate must not steer the choice for this one.
    if (current != previous) {
        state = kNone;
    }
    const float d2 = Length2(Between(player->GetPosition(), mateAhead));
    if (d2 >= t.consider2) {
        Clear();
    } else if (state == kBackOff) {
        // Makes the next evasion check due at once when this state ends, instead of after a full
        // evadePeriod.
        lastEvadeTime = -9e20f;
        if (d2 > t.backOff2) {
            Hold(destination);
        } else {
            BackOff(destination);
        }
    } else if (state == kHold) {
        lastEvadeTime = -9e20f;
        if (WantsToMove()) {
            if (d2 > t.stopStanding2) {
                Clear();
            } else if (d2 < t.exclusion2) {
                BackOff(destination);
            } else if (CarryOnTest(destination)) {
                Stand();
            } else {
                Hold(destination);
            }
        } else if (d2 > t.backOff2) {
            Hold(destination);
        } else {
            BackOff(destination);
        }
    } else {
        const float now = AiNow();
        if (now - lastEvadeTime > t.evadePeriod) {
            lastEvadeTime = now;
            if (d2 < t.exclusion2) {
                // Inside the exclusion radius the player may pass only if he has somewhere to go
                // and his way leads aside; otherwise he backs off.
                if (WantsToMove() && CarryOnTest(destination)) {
                    if (!TryEvade(destination)) {
                        Stand();
                    }
                } else {
                    BackOff(destination);
                }
            } else if (d2 < t.attemptEvade2) {
                if (!TryEvade(destination)) {
                    Stand();
                }
            } else {
                Clear();
            }
        } else if (state == kNone) {
            Clear();
        } else {
            // Between checks last frame's final destination is repeated, so a new incoming one is
            // ignored until evadePeriod has passed.
            destination = saved;
        }
    }
    Limit(destination);
}

void TeamMateAvoid::Limit(Vec4& destination) const
{
    if (lineLimit) {
        const AiTeam* opponents = player->team->GetOpponents();
        if (opponents != nullptr && opponents->shape != nullptr) {
            const float sign = -player->team->GetEndSign();  // + towards the attack
            // The line is drawn 1 short of the opponents' value on the attacking side: attacking
            // towards +x with a value of 30, a destination at 32 is pulled back to 29; towards -x,
            // -32 becomes -29.
            const float line = opponents->shape->GetPlayerValue() - sign * 1.0f;
            if ((destination.x - line) * sign > 0.0f) {
                destination.x = line;
            }
        }
    }
    if (const Pitch* pitch = Pitch::Instance()) {
        // Comes last so that the pitch check sees the point after the line limit has moved it.
        pitch->KeepInside(destination, 0.0f);
    }
}
