#include "matchai/team/AiOfficialGroup.h"

#include "match/AiGame.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/team/EaOfficialAction.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/flow/PrCutscene.h"
#include "matchai/team/flow/PrDeadBall.h"
#include "matchai/team/flow/TrDeadBall.h"
#include "matchai/team/flow/TrCutscene.h"
#include "matchai/team/PrDefault.h"
#include "matchai/team/TrRoles.h"

namespace {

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

Vec4 Ball() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

// Stand variant of the officials' placements and the walking pace.
constexpr int kOfficialVariant = 14;
constexpr float kOfficialPace = 0.5f;
// How far the target may lag before an official moves again (squared).
constexpr float kRetargetSquared = 9.0f;

void WalkTo(AiExtra* official, const Vec4& point, int variant)
{
    if (official->RetargetIfMoved(point, kRetargetSquared) != 0) {
        official->RequestMove(0, 0, variant, 0, kOfficialPace);
    } else if (official->IsAtRestAtTarget() != 0) {
        official->RequestStand(variant, 0, 0);
    }
}

}  // namespace

// ---- the group --------------------------------------------------------------

AiOfficialGroup::AiOfficialGroup(AiGame* owner) : AiGroup(owner) { SetClass(kClassId); }

void AiOfficialGroup::Load(int groupIndex)
{
    SetIndex(groupIndex);
    if (!members.empty()) {
        return;
    }
    for (int i = 0; i < kOfficials; ++i) {
        AiExtra* official = nullptr;
        if (i == 0) {
            official = new AiReferee(this);
            if (official != nullptr) {
                official->defaultRoleId = AiClassId::ERREFEREE;
            }
        } else {
            official = new AiLinesman(this);
            if (official != nullptr) {
                official->defaultRoleId = AiClassId::ERLINESMAN;
            }
        }
        if (official == nullptr) {
            break;
        }
        members.push_back(official);
        official->SetOfficialParams(i, 0);
        const float z = i == 0 ? -8.0f : (i == 1 ? -(HalfWidth() + 1.0f) : HalfWidth() + 1.0f);
        const float x = i == 0 ? 0.0f : (i == 1 ? -0.5f * HalfLength() : 0.5f * HalfLength());
        official->position = Vec4{x, 0.0f, z, 1.0f};
        official->target = official->position;
        if (AiExtraRole* role = CreateDefaultRole(official)) {
            role->variant = kOfficialVariant;
            role->MakeCurrent();
        }
    }
}

int AiOfficialGroup::RestartCodeOf(int stateId)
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
    const int code = RestartCodeOf(stateId);
    const bool setPiece = IsA(AiClassRegistry::Get(stateId), AiClassId::GSSETPIECE) != 0;
    for (AiCharacter* member : members) {
        if (IsA(member, AiClassId::EXTRA) == 0) {
            continue;
        }
        AiExtra* official = static_cast<AiExtra*>(member);
        if (official->GetActiveBehaviour() == nullptr) {
            if (AiExtraRole* role = CreateDefaultRole(official)) {
                role->variant = kOfficialVariant;
                role->MakeCurrent();
            }
        }
        if (code >= 0 && official->role != nullptr) {
            official->role->signalCode = code;
            official->role->placed = 0;
        }
        if (setPiece && IsA(official->GetActiveBehaviour(), AiClassId::EXTRAACTION) != 0) {
            static_cast<AiExtraAction*>(official->GetActiveBehaviour())->FinishOwnerAction();
        }
    }
}

AiOfficial::AiOfficial(AiGroup* owner) : AiExtra(owner) { SetClass(AiClassId::OFFICIAL); }

void AiOfficial::EndCurrentAction()
{
    if (action != nullptr) {
        action->flags &= ~1u;
        action->FinishOwnerAction();
    }
}

AiReferee::AiReferee(AiGroup* owner) : AiOfficial(owner) { SetClass(AiClassId::REFEREEE); }

AiLinesman::AiLinesman(AiGroup* owner) : AiOfficial(owner) { SetClass(AiClassId::LINESMAN); }

// ---- the referee --------------------------------------------------------------

ErReferee::ErReferee(AiExtra* owner) : AiExtraRole(owner) { SetClass(kClassId); }

void ErReferee::PositionOpenPlay()
{
    // A few metres off the ball, on the side of the pitch away from the
    // main stand, never beyond the penalty areas' depth.
    const Vec4 ball = Ball();
    float x = ball.x - 6.0f;
    const float limit = HalfLength() - 16.0f;
    x = x < -limit ? -limit : (x > limit ? limit : x);
    WalkTo(owner, Vec4{x, 0.0f, ball.z - 8.0f, 1.0f}, variant);
}

Vec4 ErReferee::GetKickOffPoint() { return Vec4{-3.0f, 0.0f, -10.0f, 1.0f}; }

Vec4 ErReferee::GetGoalKickPoint()
{
    const Vec4 ball = Ball();
    return Vec4{ball.x > 0.0f ? HalfLength() - 30.0f : -(HalfLength() - 30.0f), 0.0f, -10.0f, 1.0f};
}

Vec4 ErReferee::GetFreeKickPoint()
{
    const Vec4 ball = Ball();
    return Vec4{ball.x - 5.0f, 0.0f, ball.z - 8.0f, 1.0f};
}

Vec4 ErReferee::GetThrowInPoint()
{
    const Vec4 ball = Ball();
    return Vec4{ball.x, 0.0f, ball.z > 0.0f ? ball.z - 15.0f : ball.z + 15.0f, 1.0f};
}

Vec4 ErReferee::GetCornerPoint()
{
    const Vec4 ball = Ball();
    return Vec4{ball.x > 0.0f ? HalfLength() - 12.0f : -(HalfLength() - 12.0f), 0.0f, ball.z > 0.0f ? 18.0f : -18.0f,
                1.0f};
}

Vec4 ErReferee::GetShootoutPoint() { return Vec4{HalfLength() - 14.0f, 0.0f, -6.0f, 1.0f}; }

Vec4 ErReferee::GetFacingPoint(const Vec4& from)
{
    (void)from;
    return Ball();
}

// ---- the linesmen -------------------------------------------------------------

ErLinesman::ErLinesman(AiExtra* owner) : AiExtraRole(owner) { SetClass(kClassId); }

float ErLinesman::Side() const { return owner->index == 1 ? -1.0f : 1.0f; }

void ErLinesman::PositionOpenPlay()
{
    // Along his touchline, level with the ball, in his own half.
    const float side = Side();
    float x = Ball().x;
    if (side < 0.0f) {
        x = x > 0.0f ? 0.0f : (x < -HalfLength() ? -HalfLength() : x);
    } else {
        x = x < 0.0f ? 0.0f : (x > HalfLength() ? HalfLength() : x);
    }
    WalkTo(owner, Vec4{x, 0.0f, side * (HalfWidth() + 1.0f), 1.0f}, variant);
}

Vec4 ErLinesman::GetKickOffPoint()
{
    const float side = Side();
    return Vec4{side * 0.5f * HalfLength(), 0.0f, side * (HalfWidth() + 1.0f), 1.0f};
}

Vec4 ErLinesman::GetFreeKickPoint()
{
    const float side = Side();
    float x = Ball().x;
    x = side < 0.0f ? (x > 0.0f ? 0.0f : x) : (x < 0.0f ? 0.0f : x);
    return Vec4{x, 0.0f, side * (HalfWidth() + 1.0f), 1.0f};
}

Vec4 ErLinesman::GetCornerPoint()
{
    const float side = Side();
    return Vec4{side * HalfLength(), 0.0f, side * (HalfWidth() + 1.0f), 1.0f};
}

Vec4 ErLinesman::GetShootoutPoint() { return Vec4{HalfLength(), 0.0f, Side() * 4.0f, 1.0f}; }

Vec4 ErLinesman::GetFacingPoint(const Vec4& from)
{
    return Vec4{from.x, 0.0f, 0.0f, 1.0f};
}

// ---- registration -------------------------------------------------------------

namespace {

template <class T, class Owner>
AiObject* Make(AiObject* owner)
{
    return new T(static_cast<Owner*>(owner));
}

template <class T>
AiObject* MakeSignal(AiObject* owner)
{
    return new T(static_cast<AiExtra*>(owner), 0, 0);
}

}  // namespace

void RegisterTeamAiClasses()
{
    AiClassRegistry::InstallFactory(AiClassId::GSNORMALPLAY, Make<GsNormalPlay, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSSTARTOFMATCH, Make<GsStartOfMatch, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSSTARTOFPERIOD, Make<GsStartOfPeriod, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSDEADBALL, Make<GsDeadBall, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::TRDEADBALL, Make<TrDeadBall, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::PRDEADBALL, Make<PrDeadBall, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::GSBOOKING, Make<GsBooking, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSGOALSCORED, Make<GsGoalScored, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSENDOFPERIOD, Make<GsEndOfPeriod, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSENDOFMATCH, Make<GsEndOfMatch, AiGame>);
    AiClassRegistry::InstallFactory(AiClassId::GSKICKOFF, Make<GsKickOff, AiGame>);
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
    AiClassRegistry::InstallFactory(AiClassId::PRDEFAULTDEF, Make<PrDefaultDef, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRDEFAULTATT, Make<PrDefaultAtt, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::ERREFEREE, Make<ErReferee, AiExtra>);
    AiClassRegistry::InstallFactory(AiClassId::ERLINESMAN, Make<ErLinesman, AiExtra>);
    // The signals are made by their Issue operations; by id they get kind 0.
    AiClassRegistry::InstallFactory(AiClassId::EAREFEREESIGNAL, MakeSignal<EaRefereeSignal>);
    AiClassRegistry::InstallFactory(AiClassId::EALINESMANSIGNAL, MakeSignal<EaLinesmanSignal>);
}
