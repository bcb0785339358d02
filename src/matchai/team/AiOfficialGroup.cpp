/*
 * Creates the referee and two linesmen and keeps them placed during play and restarts. The group
 * gives each official a default role, and on a change of game state it writes a code into that
 * role and clears its placed flag. The roles work on alternate frames, the referee on even ones
 * and the linesmen on odd ones, and work out their points from the ball, the pitch and the team
 * shapes. The last part installs the functions that make the team AI's states, roles and signals
 * from their class ids.
 */
#include "matchai/team/AiOfficialGroup.h"

#include "match/AiGame.h"
#include <cmath>
#include "gamedata/MatchAdmin.h"
#include "matchai/team/openplay/TeamShape.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/MatchClock.h"
#include "match/AiBall.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/team/EaOfficialAction.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/flow/PrCutscene.h"
#include "matchai/team/flow/GsAutoReplay.h"
#include "matchai/team/flow/PrDeadBall.h"
#include "matchai/team/flow/TrDeadBall.h"
#include "matchai/team/flow/TrCutscene.h"
#include "matchai/team/PrDefault.h"
#include "matchai/team/PrMarker.h"
#include "matchai/team/PrRunner.h"
#include "matchai/team/setpieces/PaKeeperActions.h"
#include "matchai/team/setpieces/PrKeeper.h"
#include "matchai/team/setpieces/GsKickOff.h"
#include "matchai/team/setpieces/PrKickOff.h"
#include "matchai/team/setpieces/RestartRoles.h"
#include "matchai/team/setpieces/TrKickOff.h"
#include "matchai/team/TrRoles.h"

namespace {

// Without a pitch the two fallbacks stand for a field of 104 by 72, so the callers need no null
// check of their own.
float HalfLength()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->length : 52.0f;
}

float HalfWidth()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->width : 36.0f;
}

// Without a game the ball is taken to lie on the centre spot.
Vec4 Ball() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

// The stand variant of each official's requests: 14 the referee, 15 and 16
// the linesmen.
int VariantOf(const AiExtra* official) { return 14 + official->index; }

}  // namespace

// ---- the group --------------------------------------------------------------

AiOfficialGroup::AiOfficialGroup(AiGame* owner) : AiGroup(owner) { SetClass(kClassId); }

// Members are made on the first call only; a later call just changes the group's index.
void AiOfficialGroup::Load(int groupIndex)
{
    SetIndex(groupIndex);
    if (members.empty()) {
        CreateMembers();
    }
}

void AiOfficialGroup::CreateMembers()
{
    for (int i = 0; i < kOfficials; ++i) {
        // The linesmen get side values 0 and 1 here, but their roles tell them apart by
        // owner->index, where the first linesman is 1.
        AiExtra* official = i == 0 ? static_cast<AiExtra*>(new AiReferee(this)) : new AiLinesman(this, i - 1);
        // An official that cannot be made ends the loop and leaves the group shorter, so other
        // code should walk members and not count to kOfficials.
        if (official == nullptr) {
            break;
        }
        official->defaultRoleId = i == 0 ? AiClassId::ERREFEREE : AiClassId::ERLINESMAN;
        members.push_back(official);
        official->SetOfficialParams(i, 0);
        // The referee by the centre circle, the first linesman on the +z
        // touch line in the +x half, the second on the -z one in the -x half.
        const float z = i == 0 ? -10.0f : (i == 1 ? HalfWidth() + 1.5f : -(HalfWidth() + 1.5f));
        // On a pitch 104 long the linesmen start at x = 26 and x = -26, halfway into their halves.
        const float x = i == 0 ? 0.0f : (i == 1 ? 0.5f * HalfLength() : -0.5f * HalfLength());
        official->position = Vec4{x, 0.0f, z, 1.0f};
        // Target and position start out equal, so he begins with no distance to cover.
        official->target = official->position;
        // Facing the pitch: a linesman steps sideways along his line.
        official->facing = Vec4{0.0f, 0.0f, z > 0.0f ? -1.0f : 1.0f, 1.0f};
        if (AiExtraRole* role = CreateDefaultRole(official)) {
            // The variant must be in place before the role becomes current, because the roles'
            // Enter passes it on with the motion request.
            role->variant = VariantOf(official);
            role->MakeCurrent();
        }
    }
}

// Maps a game state to the code the officials' roles work with. Code 2 is missing here because
// ErReferee::Idle sets it after a 1. A state that is not listed gives -1, which OnGameStateChanged
// takes as "leave the role's code alone".
int AiOfficialGroup::ModeOf(int stateId)
{
    switch (stateId) {
    case AiClassId::GSNORMALPLAY:
        return 0;
    case AiClassId::GSSTARTOFPERIOD:
    case AiClassId::GSKICKOFF:
        return 3;
    case AiClassId::GSENDOFPERIOD:
    case AiClassId::GSENDOFMATCH:
        return 1;
    case AiClassId::GSGOALKICK:
        return 4;
    case AiClassId::GSFREEKICK:
        return 8;
    case AiClassId::GSCORNER:
        return 5;
    case AiClassId::GSTHROWIN:
        return 7;
    case AiClassId::GSPENALTYSHOOTOUT:
        return 6;
    default:
        return -1;
    }
}

void AiOfficialGroup::OnGameStateChanged(int stateId)
{
    const int code = ModeOf(stateId);
    // Only the id of the new state is handed in, so the test asks the registry for its class; this
    // also covers the states derived from the set piece.
    const bool setPiece = IsA(AiClassRegistry::Get(stateId), AiClassId::GSSETPIECE) != 0;
    for (AiCharacter* member : members) {
        if (IsA(member, AiClassId::EXTRA) == 0) {
            continue;
        }
        AiExtra* official = static_cast<AiExtra*>(member);
        // An official left without a behaviour gets his default role first, so that there is a
        // role to take the new code below.
        if (official->GetActiveBehaviour() == nullptr) {
            if (AiExtraRole* role = CreateDefaultRole(official)) {
                role->variant = VariantOf(official);
                role->MakeCurrent();
            }
        }
        if (code >= 0 && official->role != nullptr) {
            official->role->signalCode = code;
            official->role->placed = 0;
        }
        // A set piece cuts short an action that is still running. The active behaviour is asked
        // for again because the default role may have been made current just above.
        if (setPiece && IsA(official->GetActiveBehaviour(), AiClassId::EXTRAACTION) != 0) {
            static_cast<AiExtraAction*>(official->GetActiveBehaviour())->FinishOwnerAction();
        }
    }
}

AiOfficial::AiOfficial(AiGroup* owner) : AiExtra(owner) { SetClass(AiClassId::OFFICIAL); }

void AiOfficial::EndCurrentAction()
{
    if (action != nullptr) {
        // The lowest flag bit is cleared first, so FinishOwnerAction already runs with it off.
        action->flags &= ~1u;
        action->FinishOwnerAction();
    }
}

AiReferee::AiReferee(AiGroup* owner) : AiOfficial(owner) { SetClass(AiClassId::REFEREEE); }

AiLinesman::AiLinesman(AiGroup* owner, int sideValue) : AiOfficial(owner), side(sideValue)
{
    SetClass(AiClassId::LINESMAN);
}

// ---- the referee --------------------------------------------------------------

namespace {

constexpr int kRefereeVariant = 14;
// The referee's end-of-period signal.
constexpr int kNearEndSignal = 16;
constexpr int kKeeperPossessorRole = 69;

float PitchLength() { return 2.0f * HalfLength(); }

// The restart team's end flag of the current set piece; -1 outside one.
int RestartTeamEnd()
{
    const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    // The class test guards the cast below. A set piece without a team also answers -1, so callers
    // must allow for three values: -1 and the two ends.
    if (IsA(state, AiClassId::GSSETPIECE) == 0) {
        return -1;
    }
    const AiTeam* team = static_cast<const GsSetPiece*>(state)->team;
    return team != nullptr ? team->end : -1;
}

// Rotates the direction about the vertical axis by the angle.
Vec4 Turned(const Vec4& d, float angle)
{
    // A positive angle turns +x towards +z: (1, 0) turned by 1 radian gives about (0.54, 0.84).
    // The height is dropped.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vec4{d.x * c - d.z * s, 0.0f, d.x * s + d.z * c, 0.0f};
}

}  // namespace

ErReferee::ErReferee(AiExtra* owner) : AiExtraRole(owner) { SetClass(kClassId); }

void ErReferee::Enter()
{
    AiExtraRole::Enter();
    // A motion plan already under way is left to run; only an idle referee is sent to the kick-off
    // point.
    if (owner->motionPlan == nullptr) {
        const Vec4 at = GetKickOffPoint();
        owner->RequestMotionFacing(at, GetFacingPoint(at), variant, 0);
    }
    signalCode = 0;
    placed = 0;
    time = AiNow();
}

// Answers by chance, not by the clock alone: inside the window near the end a draw must also fall
// below 0.002, so two calls in a row can differ. A missing clock or a scale of zero or less
// answers 0, which also keeps the division below from failing.
int ErReferee::IsPeriodEndNear()
{
    const MatchClock* clock = MatchClock::Instance();
    if (clock == nullptr || clock->scale <= 0.0f) {
        return 0;
    }
    // A half length of 45 with a scale of 60 gives an end of 45, so the window is open while the
    // clock's value lies between 41 and 49, both excluded. The draw is made only inside the
    // window.
    const float end = float(gMatchAdmin.GetHalfLength()) * 60.0f / clock->scale;
    return std::fabs(end - float(clock->minutes)) < 4.0f && AiRandom::gFloats.Scaled(1.0f) < 0.002f ? 1 : 0;
}

void ErReferee::Update()
{
    const MatchClock* clock = MatchClock::Instance();
    const int frame = clock != nullptr ? clock->frames : 0;
    // Even frames only; the linesmen take the odd ones, so the officials' work is spread over two
    // frames. A frame that issues the signal does no positioning.
    if (frame % 2 == 0) {
        if (IsPeriodEndNear() != 0) {
            EaRefereeSignal::Issue(kNearEndSignal, -1, owner->position, 0);
            return;
        }
        UpdatePositioning();
    }
}

// Picks the spot from which the referee follows open play. With the keeper on the ball he moves
// up-field from where he stands; otherwise he aims for a point about 10 from the ball, off the
// line of play.
Vec4 ErReferee::OpenPlayTarget() const
{
    const AiBall* ball = gAiGame != nullptr ? gAiGame->ball : nullptr;
    const Vec4 at = owner->position;
    const Vec4 b = Ball();
    const AiPlayer* holder = ball != nullptr ? ball->possessor : nullptr;
    if (holder != nullptr && IsA(holder->GetActiveBehaviour(), kKeeperPossessorRole) != 0) {
        // A step up-field the way the keeper will kick.
        const float d = std::hypot(b.x - at.x, b.z - at.z);
        // A team with end 0 plays towards +x, the other towards -x.
        const float s = holder->team != nullptr && holder->team->end != 0 ? -1.0f : 1.0f;
        // The step shrinks with his distance from the ball: 21 at a distance of 10, 12 at 20, and
        // nothing at about 33.
        return Vec4{at.x + 30.0f * (1.0f - 0.03f * d) * s, 0.0f, at.z, 1.0f};
    }
    Vec4 d{1.0f, 0.0f, 0.0f, 0.0f};
    const Vec4 v = ball != nullptr ? ball->GetVelocity() : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    // A squared speed of 0.5 is a speed of about 0.7. A slower ball gives no useful direction, so
    // the holder's facing is used instead, or +x when nobody has it.
    if (v.x * v.x + v.y * v.y + v.z * v.z >= 0.5f) {
        d = v;
    } else if (holder != nullptr) {
        d = holder->facing;
    }
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The length includes the height but the height is then dropped, so a rising ball gives a
    // shorter direction: (3, 4, 0) becomes (0.6, 0, 0) and the target lies 6 from the ball, not
    // 10.
    d = length > 0.0f ? Vec4{d.x / length, 0.0f, d.z / length, 0.0f} : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    // Turned a radian towards the side of the ball he already stands on.
    const float cross = d.x * (at.z - b.z) - d.z * (at.x - b.x);
    // With the ball at the origin moving along +x and the referee at z = 5, cross is 5 and the
    // target is about (5.4, 8.4). Choosing his present side spares him from crossing the line of
    // play.
    d = Turned(d, cross < 0.0f ? -1.0f : 1.0f);
    Vec4 target{b.x + 10.0f * d.x, 0.0f, b.z + 10.0f * d.z, 1.0f};
    if (const Pitch* pitch = Pitch::Instance()) {
        pitch->ClampToField(target, 18.0f, 18.0f, 18.0f);
    }
    target.y = 0.0f;
    return target;
}

void ErReferee::PositionOpenPlay()
{
    // A shift of the target below the threshold asks for no new move, so his run is not restarted
    // for every small movement of the ball. The request reads owner->target, so this call has to
    // come first.
    if (owner->RetargetIfMoved(OpenPlayTarget(), 0.5f) != 0) {
        owner->RequestMoveTowards(0, 0, kRefereeVariant, 0, 1.0f, 2, nullptr, owner->target);
    }
    time = AiNow();
}

int ErReferee::Idle()
{
    // Code 1 marks the end of a period or match. Turning it into 2 makes this happen once: the
    // first idle step clears placed and later ones leave it alone.
    if (signalCode == 1) {
        placed = 0;
        signalCode = 2;
    }
    return AiExtraRole::Idle();
}

Vec4 ErReferee::GetKickOffPoint() { return Vec4{0.0f, 0.0f, -10.0f, 1.0f}; }

Vec4 ErReferee::GetGoalKickPoint()
{
    Vec4 b = Ball();
    // Moves 40 percent of the pitch length from the ball towards the other end: on a pitch of 104
    // a ball at x = 46 puts him at 4.4.
    b.x += b.x > 0.0f ? -0.4f * PitchLength() : 0.4f * PitchLength();
    return b;
}

Vec4 ErReferee::GetFreeKickPoint()
{
    const Vec4 b = Ball();
    // The sign points the way the restart team attacks. For end 0 a ball at x = -10 gives 10,
    // while a ball at 20 would give 40, which is past the limit of 30 and becomes 25.
    const float s = RestartTeamEnd() == 0 ? 1.0f : -1.0f;
    float x = b.x + 20.0f * s;
    if (std::fabs(x) > 30.0f) {
        x = 25.0f * s;
    }
    // He stands on the other side of the pitch's long axis from the ball, 15 away from that axis.
    return Vec4{x, b.y, b.z > 0.0f ? -15.0f : 15.0f, 1.0f};
}

Vec4 ErReferee::GetThrowInPoint()
{
    Vec4 b = Ball();
    // Level with the ball, halfway between it and the long axis of the pitch.
    b.z *= 0.5f;
    return b;
}

// He watches a corner from wherever he happens to be.
Vec4 ErReferee::GetCornerPoint() { return owner->position; }

// The shootout uses the goal at the +x end. He stands inside the goal line on the -z side, while
// the second linesman takes the +z side on the line itself.
Vec4 ErReferee::GetShootoutPoint() { return Vec4{HalfLength() - 5.4864f, 0.0f, -9.3f, 1.0f}; }

// The referee looks at the ball from every point, so the position passed in plays no part.
Vec4 ErReferee::GetFacingPoint(const Vec4& from)
{
    (void)from;
    return Ball();
}

// ---- the linesmen -------------------------------------------------------------

ErLinesman::ErLinesman(AiExtra* owner) : AiExtraRole(owner) { SetClass(kClassId); }

void ErLinesman::Enter()
{
    AiExtraRole::Enter();
    // While the world is still being built (no game state yet) he keeps the
    // start point the group gave him: the team shapes are not ready to be
    // read.
    const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    // A set piece places him even when he has a motion plan; in other states a plan under way is
    // left to run.
    if (state != nullptr && (IsA(state, AiClassId::GSSETPIECE) != 0 || owner->motionPlan == nullptr)) {
        const Vec4 at = GetStandardPoint();
        owner->RequestMotionFacing(at, GetFacingPoint(at), variant, 0);
    }
    placed = 0;
    time = AiNow();
    signalCode = 0;
}

// Must agree with CreateMembers, which starts the official with index 1 on the +z side.
float ErLinesman::Side() const { return owner->index == 1 ? 1.0f : -1.0f; }

float ErLinesman::TouchLineOffset() const { return HalfWidth() + 1.5f; }

Vec4 ErLinesman::GetStandardPoint() const
{
    // The first linesman follows the team defending +x, the second the one
    // defending -x, each level with its last defender but one.
    const bool first = owner->index == 1;
    const AiTeam* followed = nullptr;
    if (gAiGame != nullptr) {
        for (const AiTeam* team : gAiGame->teams) {
            if (team != nullptr && (team->end != 0) == first) {
                followed = team;
            }
        }
    }
    float x = 0.0f;
    if (followed != nullptr && followed->shape != nullptr) {
        // The shape is refreshed before it is read, so that the defender is the one for the
        // present positions.
        followed->shape->Refresh();
        if (followed->shape->secondDeepest != nullptr) {
            x = followed->shape->secondDeepest->position.x;
        }
    }
    // Keeps each linesman in his own half, at least 0.5 from the halfway line. For the first one a
    // defender at x = 30 gives 30, but one who has moved up to -12 gives 0.5, and so does a team
    // without a shape.
    x = first ? (x < 0.5f ? 0.5f : x) : (x > -0.5f ? -0.5f : x);
    return Vec4{x, 0.0f, Side() * TouchLineOffset(), 1.0f};
}

void ErLinesman::Update()
{
    const MatchClock* clock = MatchClock::Instance();
    const int frame = clock != nullptr ? clock->frames : 0;
    if (frame % 2 != 0) {
        UpdatePositioning();
    }
}

void ErLinesman::PositionOpenPlay()
{
    const float now = AiNow();
    // Works out a new point at most four times a second. The time is also renewed when no move
    // follows, so a linesman already in place waits just as long.
    if (now - time <= 0.25f) {
        return;
    }
    const Vec4 p = GetStandardPoint();
    const Vec4 at = owner->position;
    const float q = (p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y) + (p.z - at.z) * (p.z - at.z);
    // The distance is squared: beyond 10 he goes at full speed, up to 2 he moves at 0.15, and in
    // between at 0.8. The slow pace keeps small corrections from looking like sprints.
    const float speed = q > 100.0f ? 1.0f : (q <= 4.0f ? 0.15f : 0.8f);
    if (owner->RetargetIfMoved(p, 0.5f) != 0) {
        owner->RequestMove(0, q > 100.0f ? 1 : 0, variant, 0, speed);
    }
    time = now;
}

Vec4 ErLinesman::GetKickOffPoint() { return GetStandardPoint(); }

Vec4 ErLinesman::GetFreeKickPoint() { return GetStandardPoint(); }

Vec4 ErLinesman::GetThrowInPoint()
{
    Vec4 p = GetStandardPoint();
    const Vec4 b = Ball();
    // When the throw is taken right beside him he moves 3.5 along the line from the ball, towards
    // the nearer goal line, to leave the thrower room: a ball at x = 20 puts him at 23.5.
    if (std::hypot(p.x - b.x, p.z - b.z) < 2.0f) {
        p.x = b.x > 0.0f ? b.x + 3.5f : b.x - 3.5f;
    }
    return p;
}

Vec4 ErLinesman::GetCornerPoint()
{
    Vec4 p = GetStandardPoint();
    const Vec4 b = Ball();
    const float q = (p.x - b.x) * (p.x - b.x) + (p.y - b.y) * (p.y - b.y) + (p.z - b.z) * (p.z - b.z);
    // A squared distance of 20 is about 4.5. That close to the corner he moves 3 back towards the
    // halfway line, from x = 50 to 47 for example.
    if (q < 20.0f) {
        p.x += p.x > 0.0f ? -3.0f : 3.0f;
    }
    return p;
}

Vec4 ErLinesman::GetShootoutPoint()
{
    // The first linesman waits on the pitch's long axis at x = 15, the second on the goal line
    // beside the goal.
    return owner->index == 1 ? Vec4{15.0f, 0.0f, 0.0f, 1.0f} : Vec4{HalfLength(), 0.0f, 9.3f, 1.0f};
}

Vec4 ErLinesman::GetFacingPoint(const Vec4& from)
{
    // A point 10 straight in from his touch line, at the same x: from z = 37.5 he looks at 27.5.
    // He thus faces across the pitch and not at the ball.
    return Vec4{from.x, from.y, from.z - Side() * 10.0f, 1.0f};
}

// ---- registration -------------------------------------------------------------

namespace {

// Gives the registry one plain function per class. The cast to Owner is not checked, so each
// registration must name the type that really owns such objects: the game for states, the team for
// team roles, a character or an extra for the individual roles.
template <class T, class Owner>
AiObject* Make(AiObject* owner)
{
    return new T(static_cast<Owner*>(owner));
}

// The signals' constructors take two more arguments than Make passes, so they need a maker of
// their own.
template <class T>
AiObject* MakeSignal(AiObject* owner)
{
    return new T(static_cast<AiExtra*>(owner), 0, 0);
}

}  // namespace

// Ties class ids to the functions that make their objects. A new class that is to be made by id
// needs an entry here or in one of the registration functions called below, with the owner type
// its constructor expects.
void RegisterTeamAiClasses()
{
    AiClassRegistry::InstallFactory(AiClassId::GSNORMALPLAY, Make<GsNormalPlay, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSSTARTOFMATCH, Make<GsStartOfMatch, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSSTARTOFPERIOD, Make<GsStartOfPeriod, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSDEADBALL, Make<GsDeadBall, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::TRDEADBALL, Make<TrDeadBall, AiTeam>);
    // The replay state is made by its stoppages directly; the player-swap
    // state has no maker at all.
    AiClassRegistry::InstallFactory(AiClassId::TRAUTOREPLAY, Make<TrAutoReplay, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::PRAUTOREPLAY, Make<PrAutoReplay, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::TRPLAYERSWAP, Make<TrPlayerSwap, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::PRPLAYERSWAP, Make<PrPlayerSwap, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRDEADBALL, Make<PrDeadBall, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::GSBOOKING, Make<GsBooking, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSGOALSCORED, Make<GsGoalScored, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSSUBSTITUTION, Make<GsSubstitution, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::PRGOALSCORED, Make<PrGoalScored, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRBOOKING, Make<PrBooking, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRSUBSTITUTION, Make<PrSubstitution, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::GSENDOFPERIOD, Make<GsEndOfPeriod, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSENDOFMATCH, Make<GsEndOfMatch, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSKICKOFF, Make<GsKickOff, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::TRKICKOFF, Make<TrKickOff, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::PRKICKOFFTAKER, Make<PrKickOffTaker, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRKICKOFFRECEIVER, Make<PrKickOffReceiver, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRKICKOFF, Make<PrKickOff, AiCharacter>);
    // The restart roles and the shootout bring their own lists, as the keeper classes do further
    // down; calling them here keeps registration to a single entry point.
    RegisterRestartRoleClasses();
    RegisterPenaltyShootoutClasses();
    AiClassRegistry::InstallFactory(AiClassId::GSPENALTY, Make<GsPenalty, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSGOALKICK, Make<GsGoalKick, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSFREEKICK, Make<GsFreeKick, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSCORNER, Make<GsCorner, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSTHROWIN, Make<GsThrowIn, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSPENALTYSHOOTOUT, Make<GsPenaltyShootout, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::TRNORMALPLAYDEF, Make<TrNormalPlayDef, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::TRNORMALPLAYATT, Make<TrNormalPlayAtt, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::TRCUTSCENE, Make<TrCutscene, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::PRSTARTOFPERIOD, Make<PrStartOfPeriod, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRENDOFPERIOD, Make<PrEndOfPeriod, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRENDOFMATCH, Make<PrEndOfMatch, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRKEEPER, Make<PrKeeper, AiCharacter>);
    RegisterKeeperClasses();
    AiClassRegistry::InstallFactory(AiClassId::PRDEFAULTDEF, Make<PrDefaultDef, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRDEFAULTATT, Make<PrDefaultAtt, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRMARKER, Make<PrMarker, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRPWBMARKER, Make<PrPwbMarker, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRDEFENSIVEASSISTER, Make<PrDefensiveAssister, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRRUNNER, Make<PrRunner, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PREFFECT, Make<PrEffect, AiCharacter>);
    // These two ids are the ones CreateMembers stores as the officials' default roles.
    AiClassRegistry::InstallFactory(AiClassId::ERREFEREE, Make<ErReferee, AiExtra>);
    AiClassRegistry::InstallFactory(AiClassId::ERLINESMAN, Make<ErLinesman, AiExtra>);
    // The signals are made by their Issue operations; by id they get kind 0.
    AiClassRegistry::InstallFactory(AiClassId::EAREFEREESIGNAL, MakeSignal<EaRefereeSignal>);
    AiClassRegistry::InstallFactory(AiClassId::EALINESMANSIGNAL, MakeSignal<EaLinesmanSignal>);
}
