/*
 * Runs a penalty from line-up to save: a team role sets the players out, and player roles drive
 * the taker, the goalkeeper and the others. The taker settles a zone and a miss flag, from the
 * stick and a swinging meter or by random draws, plans the shot, writes both values into the two
 * sides' team roles and moves the phase to 1. The goalkeeper copies them from the opponents' role
 * in phase 1; his reaction time runs from the first update in which he finds phase 2, open play,
 * and then he picks his dive.
 */
#include "matchai/team/setpieces/PenaltyRoles.h"
#include "gamedata/NetworkMatchLink.h"
#include "match/MatchPresentationLink.h"
#include "matchai/team/setpieces/PenaltyShootout.h"

#include "anim/ServerSidePlan.h"
#include "gamedata/MatchData.h"
#include "gamedata/StaticTeamData.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/PadInputState.h"
#include "foundation/EventManager.h"
#include "match/InputEventHandler.h"
#include "match/InputTrigger.h"
#include "match/MatchFlowEvents.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/PaSetPieceShot.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/openplay/TeamTactics.h"
#include "matchai/team/setpieces/FreeKickWall.h"
#include "matchai/team/setpieces/KeeperState.h"
#include "matchai/team/setpieces/PaKeeperActions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPenaltyPi = 3.14159265f;
// Ids handed to Ability(); the taker's draws and the meter set-up weigh the values that come back.
constexpr int kPenaltyKickPower = 6;
constexpr int kShootingAccuracy = 9;
constexpr int kPenaltyDecisionMaking = 18;
constexpr int kComposure = 20;
constexpr int kPenaltyFlair = 37;

// Indexed by zone: 0 to 2 are central, 3 to 5 on the negative z side, 6 to 8 on the positive, as
// laid out for the goal at +x. ZoneTarget and GetDivePoint turn z round for the other end. Zones 4
// and 5 share their aim and differ only in how a miss goes (wide, or wide and over), as do 7 and
// 8.
const PenaltyShotZone kZones[9] = {
    {-0.2f, 0.2f, 1.1f, PenaltyShotZone::kOver, 0.0f, 0.106f},
    {-0.2f, 0.2f, 1.1f, PenaltyShotZone::kOver, 0.0f, 1.15f},
    {-0.2f, 0.2f, 1.1f, PenaltyShotZone::kOver, 0.0f, 1.9f},
    {-2.0f, -2.5f, 0.106f, PenaltyShotZone::kWideLeft, -2.0f, 0.106f},
    {-2.0f, -2.5f, 1.9f, PenaltyShotZone::kWideLeft, -2.0f, 1.9f},
    {-2.0f, -2.5f, 1.9f, PenaltyShotZone::kWideLeftOver, -2.0f, 1.9f},
    {2.0f, 2.5f, 0.0f, PenaltyShotZone::kWideRight, 2.0f, 0.106f},
    {2.0f, 2.5f, 1.9f, PenaltyShotZone::kWideRight, 2.0f, 1.9f},
    {2.0f, 2.5f, 1.9f, PenaltyShotZone::kWideRightOver, 2.0f, 1.9f},
};

// The keeper's body scale: the match's characters carry no body model, so
// 1.
float HeightScale(const AiPlayer*) { return 1.0f; }

// A draw scaled to 100, so that the comparisons below read as percentages: U100() < 20 holds about
// one time in five.
float U100() { return AiRandom::gFloats.Scaled(100.0f); }
// Distance over the ground; height is left out.
float Ground(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }
Vec4 BallPosition() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

// The ends lie at plus and minus this x; without a pitch object a fixed half length serves.
float HalfLength()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->length : 51.901851f;
}

// A player without abilities counts as middling, 0.5, so the formulas fed from here still give
// usable odds.
float Ability(const AiPlayer* p, int id) { return p != nullptr && p->abilities != nullptr ? p->abilities->Get(id) : 0.5f; }

bool IsPenaltyRole(const AiTeamRole* role)
{
    // The exact class is compared, not the ancestry: ShotFieldsOf casts on the same ids, so a role
    // derived from these two would not pass.
    const int id = role != nullptr ? role->GetClassId() : -1;
    return id == AiClassId::TRPENALTY || id == AiClassId::TRPENALTYSHOOTOUT;
}

TrSetPiece* RoleOf(const AiPlayer* p) { return p != nullptr ? TrSetPiece::Of(p->team) : nullptr; }

int PhaseOf(const AiPlayer* p)
{
    const TrSetPiece* role = RoleOf(p);
    return role != nullptr ? role->phase : -1;
}

bool WipeRunning()
{
    const MatchPresentationLink::Wipes* wipes = MatchPresentationLink::GetWipes();
    return wipes != nullptr && wipes->IsBusy();
}

// The two shot fields of a penalty or shoot-out role; null for another.
struct ShotFields {
    int* zone;
    int* missed;
};

// The pointers lead into the live role, which is why the const is cast away: WriteShot stores
// through them and the goalkeeper reads through them.
ShotFields ShotFieldsOf(const AiTeamRole* role)
{
    const int id = role != nullptr ? role->GetClassId() : -1;
    if (id == AiClassId::TRPENALTY) {
        auto* penalty = const_cast<TrPenalty*>(static_cast<const TrPenalty*>(role));
        return {&penalty->m_ShotZone, &penalty->m_ShotMissed};
    }
    if (id == AiClassId::TRPENALTYSHOOTOUT) {
        auto* shootout = const_cast<TrPenaltyShootout*>(static_cast<const TrPenaltyShootout*>(role));
        return {&shootout->m_ShotZone, &shootout->m_ShotMissed};
    }
    return {nullptr, nullptr};
}

// The zone and miss written into a penalty role (its two shot fields).
void WriteShot(AiTeamRole* role, int zone, int missed)
{
    const ShotFields fields = ShotFieldsOf(role);
    // Both pointers are set or null together, so testing one is enough. The opponents may already
    // have another kind of role, and then nothing is written.
    if (fields.zone != nullptr) {
        *fields.zone = zone;
        *fields.missed = missed;
    }
}

}  // namespace

// The index is clamped, so the -1 of a shot not yet chosen reads zone 0 instead of running off the
// table.
const PenaltyShotZone& GetPenaltyShotZone(int zone) { return kZones[std::clamp(zone, 0, 8)]; }

// Turns the stick into a zone by its angle, counted from +x towards -z. Right (1, 0) gives 0
// degrees and zone 7; x 0.7 with z 0.7 gives -45, wrapped to 315, and zone 6. Straight along z
// either way, or a stick at rest, is the middle, zone 1. Zones 0 and 2 are never returned.
int StickToShotZone(const Vec4& stick)
{
    if (std::fabs(stick.x) <= 0.1f && std::fabs(stick.z) <= 0.1f) {
        return 1;
    }
    float a = std::atan2(-stick.z, stick.x) * 180.0f / kPenaltyPi;
    if (a < 0.0f) {
        a += 360.0f;
    }
    // This sector spans the wrap at 360, hence the "or". The sideways sectors reach only 4.5
    // degrees towards +z, so a slight pull that way already picks the low zone 6 or 3.
    if (a < 22.5f || a >= 355.5f) return 7;
    if (a < 67.5f) return 8;
    if (a < 112.5f) return 1;
    if (a < 157.5f) return 5;
    if (a < 184.5f) return 4;
    if (a < 247.5f) return 3;
    if (a < 292.5f) return 1;
    return 6;
}

// ------------------------------------------------------------ TrPenalty

TrPenalty::TrPenalty(AiTeam* owner) : TrSetPiece(owner) { SetClass(kClassId); }

void TrPenalty::Enter()
{
    TrSetPiece::Enter();
    // The taker must be known before the players are shared out below, since that call is given
    // him; the defending side has none to choose.
    if (defending == 0) {
        ChooseTaker();
    }
    SetPiecePositionList list;
    ParseRoutinePlayers(GetRoutine(), list);
    // The list is cut before its size becomes slotCount, so the count never exceeds kMaxSlots.
    if (list.size() > static_cast<std::size_t>(kMaxSlots)) {
        list.resize(kMaxSlots);
    }
    slotCount = static_cast<int>(list.size());
    if (slotCount >= 1) {
        if (TeamTactics* tactics = TeamTactics::Of(team)) {
            // Empty places in the team's list are dropped, as the tactics get a plain array of
            // players.
            std::vector<AiPlayer*> players;
            for (AiPlayer* p : team->players) {
                if (p != nullptr) {
                    players.push_back(p);
                }
            }
            if (defending == 0) {
                tactics->DistributeForSetPieceWithTaker(players.data(), slotCount, taker);
            } else {
                tactics->DistributeForSetPiece(players.data(), slotCount);
            }
        }
        TrimRoutinePlayers(list);
        AssignPositions(list);
    }
    // No shot yet: the taker's Commit fills both fields for the two sides.
    m_ShotZone = -1;
    m_ShotMissed = 0;
}

// Keeps the base class's choice if that player can take the kick, otherwise takes the first in
// list order who can. If nobody can, taker stays null and ChoosePlayerRole hands out no taker's
// role.
void TrPenalty::ChooseTaker()
{
    // The side's best passer stands in for its designated taker.
    TrSetPiece::ChooseTaker();
    if (taker != nullptr && CanTake(taker)) {
        return;
    }
    taker = nullptr;
    for (AiPlayer* p : team->players) {
        if (CanTake(p)) {
            taker = p;
            return;
        }
    }
}

int TrPenalty::SelectPlayerRole(AiPlayer* player)
{
    return player != nullptr && player->IsKeeper() != 0 ? AiClassId::PRKEEPER : AiClassId::PRPENALTY;
}

// The order of the tests matters: the taker comes before the goalkeeper, so a goalkeeper chosen to
// kick gets the taker's role. Only the defending side's goalkeeper gets the penalty goalkeeper's
// role; the other keeps the ordinary one. From phase 2 on everybody falls back to
// SelectPlayerRole.
int TrPenalty::ChoosePlayerRole(AiPlayer* player)
{
    if (phase == 2 || player == nullptr) {
        return SelectPlayerRole(player);
    }
    if (player == taker) {
        return AiClassId::PRPENALTYTAKER;
    }
    if (player->IsKeeper() != 0) {
        return defending == 1 ? AiClassId::PRPENALTYKEEPER : SelectPlayerRole(player);
    }
    const int slot = SlotOf(player);
    return slot >= 0 && slots[slot].roleId == AiClassId::PRPENALTYINVOLVED ? AiClassId::PRPENALTYINVOLVED
                                                                          : AiClassId::PRSETPIECE;
}

// Offers a pad the taker first, then on the defending side the first player of the list. Each is
// offered only while he has no pad, so a second pad goes on to the base class's choice.
AiPlayer* TrPenalty::ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction)
{
    if (taker != nullptr && taker->pad == nullptr) {
        return taker;
    }
    if (defending == 1 && !team->players.empty() && team->players[0] != nullptr && team->players[0]->pad == nullptr) {
        return team->players[0];
    }
    return AiTeamRole::ChoosePadPlayer(pad, flag, direction);
}

// Returns 0 and leaves out untouched for a player without an involved slot.
int TrPenalty::GetSlotPosition(const AiPlayer* player, Vec4& out)
{
    const int slot = SlotOf(player);
    if (slot < 0 || slots[slot].roleId != AiClassId::PRPENALTYINVOLVED) {
        return 0;
    }
    out = slots[slot].position;
    return 1;
}

// Returns 1 only if the position was allowed as it came in. A position that had to be moved still
// returns 0, which is how PrPenalty::Enter learns that a new target is needed. With adjust 0 the
// area and the spot distance are only tested.
int TrPenalty::ClampOutsideArea(Vec4& position, int adjust, float frontX, float sideZ, float spotX)
{
    const int onPitch = TrSetPiece::ClampToPitch(position, adjust);
    // In the area means at the same end as frontX, deeper than the front line and between the
    // sides. With frontX 35 and sideZ 20, the point (40, 5) is inside and goes to x 34.8, its z
    // unchanged.
    const bool inArea = position.x * frontX > 0.0f && std::fabs(position.x) > std::fabs(frontX) &&
                        std::fabs(position.z) < std::fabs(sideZ);
    if (inArea && adjust != 0) {
        position.x = (position.x < 0.0f ? -1.0f : 1.0f) * (std::fabs(frontX) - 0.2f);
    }
    const Vec4 spot{spotX, 0.0f, 0.0f, 1.0f};
    // Measured after the move out of the area, since a point just in front of the line can still
    // be too near the spot.
    const float d = Ground(position, spot);
    const bool tooClose = d < kSpotDistance;
    if (tooClose && adjust != 0) {
        // Pushed straight away from the spot. A point lying on the spot has no direction of its
        // own, and dividing by its distance would fail, so it goes towards the halfway line.
        const Vec4 away = d > 1e-4f ? Vec4{(position.x - spot.x) / d, 0.0f, position.z / d, 0.0f}
                                    : Vec4{spotX < 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f, 0.0f};
        position = Vec4{spot.x + kMoveOutTo * away.x, 0.0f, kMoveOutTo * away.z, 1.0f};
    }
    return onPitch != 0 && !inArea && !tooClose ? 1 : 0;
}

int TrPenalty::ClampToPenaltyArea(Vec4& p, int adjust) const
{
    // The area of the end where the kick is taken: the defending side's own.
    const AiTeam* defenders = defending == 1 ? team : team->GetOpponents();
    const PitchPenaltyArea* area = defenders != nullptr ? defenders->GetOwnGoalPoint() : nullptr;
    // Without an area to read, only the pitch bounds are kept.
    if (area == nullptr) {
        return TrSetPiece::ClampToPitch(p, adjust);
    }
    return ClampOutsideArea(p, adjust, area->frontLineX, area->halfWidth, area->penaltyMarkX);
}

// ------------------------------------------------------------ the taker

PrPenaltyTaker::PrPenaltyTaker(AiCharacter* owner) : AiPlayerRole(owner)
{
    SetClass(kClassId);
    kindCode = 3;
}

int PrPenaltyTaker::OnGroupAssigned(AiTeamRole* teamRole) { return IsPenaltyRole(teamRole) ? 1 : 0; }

Vec4 PrPenaltyTaker::GetOwnerTargetPosition()
{
    // To the side of his standing foot: the record's foot byte is set for
    // a right-footed player.
    const AiPlayer* p = GetPlayer();
    // A player with no squad record stands as a right-footed one does.
    const float s = p != nullptr && p->squadRecord != nullptr && p->squadRecord->m_PreferredFoot == 0 ? -1.0f : 1.0f;
    const Vec4 ball = BallPosition();
    // The z offset changes sign with the end, so he stands on the same side of the ball as he
    // faces either goal: with s = 1 that is z -0.475 at the +x end and +0.475 at the other.
    return ball.x < 0.0f ? Vec4{-37.605f, 0.0f, 0.475f * s, 1.0f} : Vec4{37.605f, 0.0f, -0.475f * s, 1.0f};
}

void PrPenaltyTaker::PublishAim()
{
    AiGame* game = gAiGame;
    // The cast below is valid only for a set-piece state; in any other state the aim is left
    // alone.
    if (game == nullptr || IsA(game->gameState, AiClassId::GSSETPIECE) == 0) {
        return;
    }
    auto* state = static_cast<GsSetPiece*>(game->gameState);
    state->aim = Vec4{state->position.x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f, 1.0f};
}

// Works out the needle's speed and the band that counts as a hit. The easier the skill level, the
// more of the gap up to full composure is made good: composure 0.5 at level 0 becomes 0.9 and
// speed 1.4, while at level 3 it stays 0.5 and the speed is 3. Accuracy widens the band from 45-55
// at 0 to 40-60 at 1.
void PrPenaltyTaker::SetUpMeter(float composure, float shootingAccuracy, int skillLevel, bool humanKeeper)
{
    float f = skillLevel == 0 ? 0.8f : skillLevel == 1 ? 0.5f : skillLevel == 2 ? 0.2f : 0.0f;
    // Against a side with pads the skill level gives no help.
    if (humanKeeper) {
        f = 0.0f;
    }
    const float c = std::clamp(composure + (1.0f - composure) * f, 0.0f, 1.0f);
    m_BandLow = 45.0f - 5.0f * shootingAccuracy;
    m_BandHigh = 55.0f + 5.0f * shootingAccuracy;
    m_MeterSpeed = 1.0f + 4.0f * (1.0f - c);
}

void PrPenaltyTaker::Enter()
{
    AiPlayerRole::Enter();
    AiPlayer* p = GetPlayer();
    if (p->team != nullptr && p->team->HasPads() != 0 && p->pad == nullptr) {
        if (PadInputState* pad = p->team->PickPadForSetPiece(0)) {
            p->AttachPadController(pad);
        }
    }
    ClearHoldFlag();
    p->RequestMotionFacing(GetOwnerTargetPosition(), BallPosition(), 12, 0);
    PublishAim();
    p->ReleaseBallUserBrain();
    p->AcquireBallUserBrain();
    const AiTeam* opponents = p->team != nullptr ? p->team->GetOpponents() : nullptr;
    // Done once on entry, so a pad that joins the opponents later doesn't change this meter.
    SetUpMeter(Ability(p, kComposure), Ability(p, kShootingAccuracy), gMatchData.m_Difficulty,
               opponents != nullptr && opponents->HasPads() != 0);
}

void PrPenaltyTaker::Exit()
{
    AiPlayerRole::Exit();
    AiPlayer* p = GetPlayer();
    // One release need not let go of the brain, so it is repeated until the pointer is null or the
    // call returns something other than 0.
    while (p->ballUserBrain != nullptr && p->ReleaseBallUserBrain() == 0) {
    }
    ShowMeter(0);
}

void PrPenaltyTaker::ShowMeter(int show)
{
    // Does nothing when the state is already right, so the updates can call it every frame and an
    // event goes out only on a change.
    if ((show != 0) == (m_MeterShown != 0)) {
        return;
    }
    m_MeterShown = show != 0 ? 1 : 0;
    PenaltyMeterEvent event;
    event.kind = show != 0 ? 0 : 1;
    event.speed = m_MeterSpeed;
    // The band is centred on 50, so its width alone describes it.
    event.bandWidth = m_BandHigh - m_BandLow;
    gEventManager.m_PenaltyMeterEvents.Send(&event);
    if (show == 0 && gMatchData.m_NetworkGame != 0) {
        // The meter is gone with the kick: its last value goes out and the
        // sending stops.
        if (NetworkMatchLink::Session* manager = NetworkMatchLink::GetSession()) manager->SetPenaltySyncActive(0);
    }
}

// Swings the needle between 0 and 100, turning at each end; any overshoot is dropped. At speed 1 a
// frame of 1/60 s moves it one unit, so the frame rate doesn't change how fast it goes.
void PrPenaltyTaker::MoveNeedle(float frameTime)
{
    m_PreviousMeterValue = m_MeterValue;
    m_MeterValue += m_MeterSpeed * 60.0f * frameTime * m_MeterDirection;
    if (m_MeterValue > 100.0f) {
        m_MeterValue = 100.0f;
        m_MeterDirection = -1.0f;
    } else if (m_MeterValue < 0.0f) {
        m_MeterValue = 0.0f;
        m_MeterDirection = 1.0f;
    }
}

// Inside the band the result is 1 at the centre and falls to 0 at the edges: for 40 to 60, 50
// gives 1 and 45 gives 0.5. Outside it the shot is a miss and the result says how far out the
// needle was: 20 gives 0.5, 0 gives 1. A value exactly on an edge is a miss with 0.
float PrPenaltyTaker::MeterAccuracy(float v, float low, float high, int* missed)
{
    if (low < v && v < high) {
        *missed = 0;
        return std::min(v - low, high - v) / ((high - low) / 2.0f);
    }
    *missed = 1;
    if (v <= low) {
        // A band that reaches the end of the scale leaves nothing to divide by, hence the fixed 1.
        return low > 0.0f ? (low - v) / low : 1.0f;
    }
    return high < 100.0f ? (v - high) / (100.0f - high) : 1.0f;
}

int PrPenaltyTaker::DrawZone(float penaltyFlair)
{
    if (U100() < 5.0f + 5.0f * penaltyFlair) {
        return 1;
    }
    if (U100() > 50.0f) {
        const bool left = U100() > 50.0f;
        const bool lower = U100() >= 70.0f;
        return left ? (lower ? 4 : 5) : (lower ? 7 : 8);
    }
    return U100() > 50.0f ? 3 : 6;
}

// The chance of a miss falls from 40 per cent with all four abilities at 0, through 25 with each
// at 0.5, to 10 with all at 1.
int PrPenaltyTaker::DrawMiss(float shootingAccuracy, float kickPower, float composure, float decisionMaking)
{
    return U100() > 60.0f + 7.5f * (shootingAccuracy + kickPower + composure + decisionMaking) ? 1 : 0;
}

namespace {

// The restart-kick list hears of the kick and of the keeper's dive.
void SendRestartKick(int kind, const AiPlayer* p, int zone, int value)
{
    // Kind 1 is the kick, where value is the miss flag; kind 2 is the dive, where value tells
    // whether the goalkeeper guessed right.
    RestartKickEvent event;
    event.kind = kind;
    event.team = p->team != nullptr ? p->team->index : -1;
    event.playerId = p->id;
    event.shot = 1;
    event.zone = zone;
    event.value = value;
    gEventManager.m_RestartKickEvents.Send(&event);
}

}  // namespace

// Makes the kick final. kKicked stops a second one. The zone and miss go into both sides' team
// roles before the phase becomes 1, because in that phase the goalkeeper starts copying them from
// the kicking side's role.
void PrPenaltyTaker::Commit()
{
    AiPlayer* p = GetPlayer();
    m_Flags |= kKicked;
    SendRestartKick(1, p, m_ShotZone, m_Missed);
    TrSetPiece* role = RoleOf(p);
    if (IsPenaltyRole(role)) {
        WriteShot(role, m_ShotZone, m_Missed);
        const AiTeam* opponents = p->team->GetOpponents();
        WriteShot(opponents != nullptr ? opponents->GetNewestTeamRole() : nullptr, m_ShotZone, m_Missed);
    }
    if (role != nullptr) {
        role->SetPhase(1);
    }
}

// Must run before MakeShot, which reads both fields.
void PrPenaltyTaker::ChooseShot()
{
    const AiPlayer* p = GetPlayer();
    m_ShotZone = DrawZone(Ability(p, kPenaltyFlair));
    m_Missed = DrawMiss(Ability(p, kShootingAccuracy), Ability(p, kPenaltyKickPower), Ability(p, kComposure),
                        Ability(p, kPenaltyDecisionMaking));
}

// The point the ball is sent to. A shot on target uses the zone's height and a place between z0
// and z1: zone 7 with zFraction 0.5 gives z 2.25 and height 1.9. A miss replaces the across value,
// the height or both, and r sets by how much: the same zone with r 0.5 and a goal 7.32 wide gives
// 3.66 + 1 = 4.66.
Vec4 PrPenaltyTaker::ZoneTarget(int zone, int missed, float r, float zFraction, float goalLineX, float goalWidth,
                                float goalHeight, float heightScale)
{
    const PenaltyShotZone& z = GetPenaltyShotZone(zone);
    float across = z.z0 + zFraction * (z.z1 - z.z0);
    // Keeps a fraction above 1 from carrying the point past z1.
    if (std::fabs(across - z.z0) > std::fabs(z.z1 - z.z0)) {
        across = z.z1;
    }
    const float sign = goalLineX < 0.0f ? -1.0f : 1.0f;
    // The point lies a little in front of the goal line, 0.3 for a high ball and 0.5 for a low
    // one.
    const float x = goalLineX - sign * (z.height > 0.4f ? 0.3f : 0.5f);
    float y = z.height * heightScale;
    if (missed != 0) {
        const float e = 2.0f * r;
        switch (z.miss) {
            case PenaltyShotZone::kOver:
                // The extra 0.4 takes the ball over the bar even when r is 0.
                y = goalHeight + e + 0.4f;
                break;
            case PenaltyShotZone::kWideLeft:
                across = -0.5f * goalWidth - e;
                break;
            case PenaltyShotZone::kWideLeftOver:
                across = -0.5f * goalWidth - e;
                y = goalHeight + e;
                break;
            case PenaltyShotZone::kWideRight:
                across = 0.5f * goalWidth + e;
                break;
            default:
                across = 0.5f * goalWidth + e;
                y = goalHeight + e;
                break;
        }
    }
    // Zones are laid out for the +x goal; at the other end left and right change places.
    if (sign < 0.0f) {
        across = -across;
    }
    return Vec4{x, y, across, 1.0f};
}

// Plans the shot for the zone and miss already stored. The caller owns one reference to the result
// and must release it; null means no plan was found and nothing is left to release.
PaSetPieceShot* PrPenaltyTaker::MakeShot(float accuracy)
{
    AiPlayer* p = GetPlayer();
    const AiTeam* opponents = p->team != nullptr ? p->team->GetOpponents() : nullptr;
    const PitchGoal* goal = opponents != nullptr ? opponents->GetOwnGoal() : nullptr;
    // A shoot-out is taken at the +x goal whichever end the keeper's side
    // defended: the kick goes at the goal of the ball's end.
    const Pitch* pitch = Pitch::Instance();
    if (goal != nullptr && pitch != nullptr && (goal->goalLineX < 0.0f) != (BallPosition().x < 0.0f)) {
        goal = &pitch->goals[goal == &pitch->goals[0] ? 1 : 0];
    }
    const float lineX = goal != nullptr ? goal->goalLineX : (BallPosition().x < 0.0f ? -HalfLength() : HalfLength());
    // Without usable goal measurements fixed ones serve, so a target can still be worked out.
    const float width = goal != nullptr && goal->goalWidth > 0.0f ? goal->goalWidth : 7.32f;
    const float height = goal != nullptr && goal->height > 0.0f ? goal->height : 2.34f;
    float r = 0.0f;
    float fraction = 0.0f;
    // A computer's shot brings no accuracy, so the size of a miss and the place within the zone
    // are drawn separately.
    if (accuracy == kUnsetAccuracy) {
        r = AiRandom::gFloats.Scaled(1.0f);
        fraction = AiRandom::gFloats.Scaled(1.0f);
    } else {
        r = accuracy;
        // A better-timed shot can go nearer the zone's outer end, though the draw may hold it
        // back. In zone 4, accuracy 1 reaches from z -2.0 to -2.5, accuracy 0.5 only to -2.25.
        fraction = accuracy * std::cos(AiRandom::gFloats.Scaled(0.5f * kPenaltyPi));
    }
    const AiPlayer* keeper = opponents != nullptr ? opponents->GetKeeper() : nullptr;
    const float scale = HeightScale(keeper);
    const Vec4 target = ZoneTarget(m_ShotZone, m_Missed, r, fraction, lineX, width, height, scale);
    auto* shot = new PaSetPieceShot(p);
    shot->AddRef();
    if (!shot->PlanAt(target, kShotSpeed)) {
        shot->Release();
        return nullptr;
    }
    return shot;
}

// The kick is committed only once a plan exists: if planning fails, neither the flag nor the phase
// has changed and the player can shoot again. Returns 1 only when a shot was started.
int PrPenaltyTaker::Shoot(const Vec4& stick)
{
    if ((m_Flags & kKicked) != 0) {
        return 0;
    }
    m_ShotZone = StickToShotZone(stick);
    const float accuracy = MeterAccuracy(m_MeterValue, m_BandLow, m_BandHigh, &m_Missed);
    PaSetPieceShot* shot = MakeShot(accuracy);
    if (shot == nullptr) {
        return 0;
    }
    Commit();
    ShowMeter(0);
    shot->Start();
    shot->Release();
    return 1;
}

int PrPenaltyTaker::OnShot(InputEventHandler* listener, const InputTrigger& trigger)
{
    auto* taker = static_cast<PrPenaltyTaker*>(listener->owner);
    // A press counts only in phase 0, which UpdateControlled sets for both sides once the delay
    // and any screen wipe are over.
    if (PhaseOf(taker->GetPlayer()) != 0) {
        return 0;
    }
    taker->Shoot(trigger.direction);
    return 1;
}

void PrPenaltyTaker::RegisterInputEvents(InputBinding* binding)
{
    AiPlayerRole::RegisterInputEvents(binding);
    Register(binding, "SHOT", this, OnShot);
}

// A pad player's frame: wait, open the kick, swing the needle. The shot itself comes through
// OnShot. On a network the needle is shared through the session, and a taker who waits too long
// has his kick taken for him.
int PrPenaltyTaker::UpdateControlled()
{
    const int phase = PhaseOf(GetPlayer());
    if (phase == 2 || (m_Flags & kKicked) != 0 || !IsPenaltyRole(RoleOf(GetPlayer()))) {
        return 1;
    }
    PublishAim();
    if (GetTimeActive() < kHumanDelay || WipeRunning()) {
        return 1;
    }
    // Done once only; repeated every frame it would pull a phase that has moved on back to 0.
    if ((m_Flags & 1) == 0) {
        m_Flags |= 1;
        TrSetPiece::SetPhaseOfBoth(0);
    }
    if (phase > 0) {
        return 1;
    }
    ShowMeter(1);
    const bool network = gMatchData.m_NetworkGame != 0;
    NetworkMatchLink::Session* manager = network ? NetworkMatchLink::GetSession() : nullptr;
    if (manager != nullptr) {
        // The shared value is loaded before the needle moves, so each step starts from what the
        // session holds.
        m_MeterValue = manager->GetPenaltyMeter();
    }
    MoveNeedle(AiFrameTime());
    if (manager != nullptr) {
        // The console whose pad takes the kick drives the needle; the others
        // follow it.
        const AiPlayer* p = GetPlayer();
        const int pad = p->pad != nullptr ? p->pad->padIndex : -1;
        if (pad < 0 || NetworkMatchLink::GetRemoteControllerLatency(pad) == 0) {
            manager->SendPenaltyMeter(m_MeterValue, m_MeterDirection);
        } else {
            // The moved value is put back, so a following needle keeps gliding until the next
            // value arrives instead of standing still.
            manager->SetPenaltyMeter(m_MeterValue);
            m_MeterDirection = manager->GetPenaltyMeterDirection();
        }
        manager->SetPenaltySyncActive(1);
    }
    if (network && HasTimedOut()) {
        // The taker's console never shot: a miss down the middle.
        m_ShotZone = 1;
        m_Missed = 1;
        PaSetPieceShot* shot = MakeShot(kTimeOutAccuracy);
        // Committed even when no shot could be planned, so that the phase still moves on after the
        // time-out.
        Commit();
        ShowMeter(0);
        if (shot != nullptr) {
            shot->Start();
            shot->Release();
        }
    }
    return 1;
}

bool PrPenaltyTaker::HasTimedOut() const
{
    const AiPlayer* p = GetPlayer();
    return GetTimeActive() > (p != nullptr && p->pad != nullptr ? kPadTimeOut : kPadlessTimeOut);
}

// The computer's kick: opens phase 0, thinks, gives the goalkeeper time to reach his line, then
// draws and plays the shot.
void PrPenaltyTaker::Update()
{
    AiPlayer* p = GetPlayer();
    const int phase = PhaseOf(p);
    // One kick: none after it, nor once open play has taken over.
    if (phase == 2 || (m_Flags & kKicked) != 0 || !IsPenaltyRole(RoleOf(p))) {
        return;
    }
    if ((m_Flags & 1) == 0) {
        m_Flags |= 1;
        TrSetPiece::SetPhaseOfBoth(0);
    }
    // Takes away a meter still showing from a spell under a pad.
    ShowMeter(0);
    if (GetTimeActive() <= kThinkDelay || phase == 1 || p->action != nullptr) {
        return;
    }
    const AiTeam* opponents = p->team != nullptr ? p->team->GetOpponents() : nullptr;
    AiPlayer* keeper = opponents != nullptr ? opponents->GetKeeper() : nullptr;
    // He waits while the goalkeeper is walking back, but only up to kKeeperWaitLimit, so one who
    // never arrives can't hold up the kick.
    if (keeper != nullptr && IsA(keeper->role, AiClassId::PRPENALTYKEEPER) != 0 &&
        static_cast<const PrPenaltyKeeper*>(keeper->role)->IsWalkingToLine() && GetTimeActive() <= kKeeperWaitLimit) {
        return;
    }
    ChooseShot();
    PaSetPieceShot* shot = MakeShot(kUnsetAccuracy);
    // Nothing has been committed yet, so the next update draws a new shot and tries again.
    if (shot == nullptr) {
        return;
    }
    Commit();
    shot->Start();
    shot->Release();
}

int PrPenaltyTaker::AcceptsTeamRoleChange(const AiClassInfo*, float)
{
    const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    if (IsA(state, AiClassId::GSCUTSCENE) != 0 || IsA(state, AiClassId::GSDEADBALL) != 0 ||
        (state != nullptr && state->GetClassId() == AiClassId::GSPENALTYSHOOTOUT)) {
        return 1;
    }
    // In normal play he keeps this role for the first second; in a state not named here he refuses
    // the change.
    return IsA(state, AiClassId::GSNORMALPLAY) != 0 && state->GetTimeActive() > 1.0f ? 1 : 0;
}

// ------------------------------------------------------------ the keeper

PrPenaltyKeeper::PrPenaltyKeeper(AiCharacter* owner) : PrSetPeiceKeeper(owner) { SetClass(kClassId); }

// Starts him towards the centre of the goal line at the ball's end and arms one reaction. A
// m_KickSeenTime of 9e20 means the kick hasn't been seen, and other methods test for exactly that
// value.
void PrPenaltyKeeper::Enter()
{
    AiPlayerRole::Enter();
    AiPlayer* p = GetPlayer();
    m_Target = Vec4{BallPosition().x < 0.0f ? -HalfLength() : HalfLength(), 0.0f, 0.0f, 1.0f};
    if (p->team != nullptr && p->team->HasPads() != 0 && p->pad == nullptr) {
        if (PadInputState* pad = p->team->PickPadForSetPiece(1)) {
            p->AttachPadController(pad);
        }
    }
    m_GuessedRight = 0;
    m_DiveZone = 1;
    ClearHoldFlag();
    m_Armed = 1;
    m_StepDirection = -1;
    m_KickSeenTime = 9e20f;
    m_Walking = 0;
    p->RetargetIfMoved(m_Target, kTolerance);
    p->RequestMotionFacing(m_Target, BallPosition(), 1, 0);
}

int PrPenaltyKeeper::OnMotionPlanEnded(int)
{
    AiPlayer* p = GetPlayer();
    if (m_Walking != 0) {
        // Back on his line: he faces the ball there.
        m_Walking = 0;
        p->RequestMotionFacing(m_Target, BallPosition(), 1, 0);
        return 1;
    }
    p->RequestStand(3, 0, 0);
    return 1;
}

// Measured from the centre of the goal, not from the line, so steps to the side count towards the
// distance too.
bool PrPenaltyKeeper::IsOffLine() const
{
    const AiPlayer* p = GetPlayer();
    const float dx = p->position.x - m_Target.x;
    const float dz = p->position.z - m_Target.z;
    return dx * dx + dz * dz > kWalkDistance * kWalkDistance;
}

bool PrPenaltyKeeper::IsWalkingToLine() const { return m_Walking != 0 && IsOffLine(); }

void PrPenaltyKeeper::WalkToLine()
{
    AiPlayer* p = GetPlayer();
    // Once the kick is seen or open play has begun he is no longer sent back, which would cut into
    // his reaction.
    if (PhaseOf(p) == 2 || m_KickSeenTime != 9e20f || p->IsMotionLocked() || !IsOffLine()) {
        return;
    }
    // A placing stand only steps to a point close by: a walk takes him
    // there, to his target (asked for again when another motion replaced it).
    const bool walking = m_Walking != 0 && p->motionPlan != nullptr &&
                         p->motionPlan->GetParam(0) == MotionUnit::CServerSidePlan::kKindLocomotion &&
                         p->target.x == m_Target.x && p->target.z == m_Target.z;
    // Asked for only when no walk to this target is under way; a request every frame would keep
    // starting the walk afresh.
    if (!walking) {
        m_Walking = 1;
        p->target = m_Target;
        p->RequestMoveTowards(0, 0, 0, 0, 1.0f, 1, nullptr, m_Target);
    }
}

int PrPenaltyKeeper::OnSave(InputEventHandler* listener, const InputTrigger& trigger)
{
    // The stick is only stored here; DecideDive uses the latest one when the reaction time is up,
    // so he can change his mind until then.
    static_cast<PrPenaltyKeeper*>(listener->owner)->m_Stick = trigger.direction;
    return 0;
}

void PrPenaltyKeeper::RegisterInputEvents(InputBinding* binding)
{
    AiPlayerRole::RegisterInputEvents(binding);
    Register(binding, "SAVE", this, OnSave);
}

// Gives 0 or 1 for a step to either side and -1 for none. The sign of z depends on the end he
// guards, so the same stick moves him the same way as he stands.
int PrPenaltyKeeper::SidestepDirection(float stickX, const Vec4& keeper, const Vec4& goalCentre)
{
    int d = std::fabs(stickX) < 0.2f ? -1 : (stickX < 0.0f ? 0 : 1);
    if (d == -1) {
        return d;
    }
    const float along = (d == 0) == (keeper.x < 0.0f) ? 1.0f : -1.0f;
    const float from = Ground(keeper, goalCentre);
    const Vec4 next{keeper.x, 0.0f, keeper.z + along * 0.1f, 1.0f};
    // From 0.6 m off the centre only steps back towards it are allowed. At the +x end with z 0.7,
    // direction 1 would lead to 0.8 and becomes -1, while direction 0 leads to 0.6 and stands.
    if (from >= 0.6f && Ground(next, goalCentre) > from) {
        d = -1;
    }
    return d;
}

// Starts and stops sidesteps without jitter, sending a motion only when the direction changes. It
// returns the direction now in force.
int PrPenaltyKeeper::Sidestep(float stickX, float now)
{
    AiPlayer* p = GetPlayer();
    if (p->IsMotionLocked() != 0 || PhaseOf(p) == 2) {
        return m_StepDirection;
    }
    const Vec4 g{BallPosition().x < 0.0f ? -HalfLength() : HalfLength(), 0.0f, 0.0f, 1.0f};
    int d = SidestepDirection(stickX, p->position, g);
    if (d == m_StepDirection) {
        if (d == -1) {
            // Keeps the last moment at which the stick was at rest. A step starts only 0.2 s after
            // it: at rest at 10.0, held from then on, he stays put at 10.1 and moves at 10.2.
            m_StepTime = now;
        }
        return d;
    }
    if (d != -1 && m_StepDirection != -1) {
        d = -1;  // a change of side passes through a stop
    } else if (d != -1 && now - m_StepTime < 0.2f - 1e-4f) {
        return m_StepDirection;
    }
    m_StepDirection = d;
    m_StepTime = now;
    const Vec4 ball = BallPosition();
    if (d == -1) {
        p->RequestStandFacingDirection(Vec4{ball.x - p->position.x, 0.0f, ball.z - p->position.z, 0.0f}, 3);
        return d;
    }
    const float along = (d == 0) == (p->position.x < 0.0f) ? 1.0f : -1.0f;
    FreeKickWall::SubmitSidestep(p, Vec4{0.0f, 0.0f, along, 0.0f}, 3);
    return d;
}

// Compares the stick with the shot, stores the zone to dive for and returns 1 for a right guess.
// Any two central zones match; the low corners 3 and 6 must match exactly.
int PrPenaltyKeeper::MatchStickZone(const Vec4& stick)
{
    const int z = StickToShotZone(stick);
    if (IsCentralZone(z)) {
        if (IsCentralZone(m_ShotZone)) {
            m_DiveZone = 1;
            return 1;
        }
        m_DiveZone = z;
        return 0;
    }
    if (z == 3 || z == 6) {
        m_DiveZone = z;
        return m_ShotZone == z ? 1 : 0;
    }
    const bool samePair = (z == 4 || z == 5) ? (m_ShotZone == 4 || m_ShotZone == 5) : (m_ShotZone == 7 || m_ShotZone == 8);
    // Zones 4 and 5 count as one, as do 7 and 8: stick 5 against shot 4 is right and he goes for
    // 4; against shot 3 it is wrong and he goes for 5.
    m_DiveZone = samePair ? m_ShotZone : z;
    return samePair ? 1 : 0;
}

// Picks a zone that is not the shot's. Against a corner he goes to the right side at the wrong
// height 60 per cent of the time, otherwise to the other side, low or high alike: shot 3 gives 5
// in 60 per cent, 6 and 8 in 20 each. Against a central shot he dives to one of the six side
// zones.
void PrPenaltyKeeper::ChooseWrongDive()
{
    const bool b = U100() < 60.0f;
    const bool other = AiRandom::gIntegers.Range(2) == 0;
    switch (m_ShotZone) {
        case 0:
        case 1:
        case 2:
            m_DiveZone = 3 + AiRandom::gIntegers.Range(6);
            break;
        case 3:
            m_DiveZone = b ? 5 : (other ? 6 : 8);
            break;
        case 4:
        case 5:
            m_DiveZone = b ? 3 : (other ? 6 : 8);
            break;
        case 6:
            m_DiveZone = b ? 8 : (other ? 3 : 5);
            break;
        case 7:
        case 8:
            m_DiveZone = b ? 6 : (other ? 3 : 5);
            break;
        default:
            // With no known shot zone, all zones are open to him.
            m_DiveZone = AiRandom::gIntegers.Range(9);
            break;
    }
}

// The place he dives to, 0.8 m in front of the line, from the zone's own dive height and z. It
// reads m_DiveZone, so the zone must be final before this is called.
Vec4 PrPenaltyKeeper::GetDivePoint() const
{
    const PenaltyShotZone& z = GetPenaltyShotZone(m_DiveZone);
    const AiPlayer* p = GetPlayer();
    const float scale = HeightScale(p);
    Vec4 point{HalfLength() - 0.8f, z.diveHeight * scale, z.diveZ, 1.0f};
    if (BallPosition().x < 0.0f) {
        point.x = -point.x;
        point.z = -point.z;
    }
    return point;
}

// Tells a full dive from the smaller sideways one when he isn't going to save. Low zone 3 is a
// full dive unless the shot went left, so also against a central shot; high zones 4 and 5 only
// when the shot went right. Zones 6 to 8 mirror this.
bool PrPenaltyKeeper::IsCommittedDive() const
{
    switch (m_DiveZone) {
        case 0:
        case 1:
        case 2:
            return m_ShotMissed != 0 || !IsCentralZone(m_ShotZone);
        case 3:
            return !IsLeftZone(m_ShotZone);
        case 4:
        case 5:
            return IsRightZone(m_ShotZone);
        case 6:
            return !IsRightZone(m_ShotZone);
        case 7:
        case 8:
            return IsLeftZone(m_ShotZone);
        default:
            return false;
    }
}

// Runs every frame and decides once. In phase 1 it only copies the shot; the clock starts with the
// first frame in phase 2, and after kReaction he either saves or plays one of three misses.
void PrPenaltyKeeper::DecideDive()
{
    AiPlayer* p = GetPlayer();
    const int phase = PhaseOf(p);
    if (phase == 1) {
        const AiTeam* opponents = p->team != nullptr ? p->team->GetOpponents() : nullptr;
        const AiTeamRole* role = opponents != nullptr ? opponents->GetNewestTeamRole() : nullptr;
        const ShotFields fields = ShotFieldsOf(role);
        if (fields.zone == nullptr) {
            return;
        }
        // Copied during phase 1 because the opponents' newest role may no longer be a penalty role
        // once open play begins.
        m_ShotZone = *fields.zone;
        m_ShotMissed = *fields.missed;
    }
    // Open play takes over before he reacts: once he has seen the kick he
    // goes on whatever the phase.
    if (phase != 2 && m_KickSeenTime == 9e20f) {
        return;
    }
    const float now = AiNow();
    // The minimum keeps the first sighting; later frames don't push it back.
    m_KickSeenTime = std::min(m_KickSeenTime, now);
    if (m_Armed == 0 || now - m_KickSeenTime <= kReaction) {
        return;
    }
    // Disarmed before anything that can return early, so there is one decision for each kick, and
    // the role changes held back until then are no longer refused on this account.
    m_Armed = 0;
    AiBall* ball = gAiGame != nullptr ? gAiGame->ball : nullptr;
    if (ball == nullptr) {
        return;
    }
    // He goes only for a kick that is to leave the pitch: one that never
    // does (it stops short, or it was blocked on its way) is left to open
    // play.
    ball->UpdateIfStale();
    if ((ball->stateFlags & AiBall::kLeavesPitch) == 0) {
        return;
    }
    KeeperState* state = p->keeperState;
    bool right = false;
    if (p->pad == nullptr) {
        // The computer's goalkeeper guesses right one time in five and then takes the shot's own
        // zone; a player's guess comes from his stick.
        right = U100() < 20.0f;
        if (right) {
            m_DiveZone = m_ShotZone;
        }
    } else {
        right = MatchStickZone(m_Stick) != 0;
    }
    m_GuessedRight = right ? 1 : 0;
    if (!right && p->pad == nullptr) {
        ChooseWrongDive();
    }
    SendRestartKick(2, p, m_DiveZone, m_GuessedRight);
    // A right guess saves only a shot on target. The middle zone is caught, the others parried,
    // and if no save can be planned he does nothing more.
    if (right && m_ShotMissed == 0) {
        auto* save = new PaKeeperSave(p);
        save->AddRef();
        save->penalty = 1;
        const bool catchIt = m_DiveZone == 1;
        if (save->Plan(catchIt ? PaKeeperSave::kCatch : PaKeeperSave::kParry, 0, catchIt ? 0.0f : 50.0f,
                       PaKeeperAction::kUnset, false)) {
            save->Start();
        }
        save->Release();
        return;
    }
    if (right && p->pad == nullptr) {
        ChooseWrongDive();  // right on a shot that misses: he still dives wrong
    }
    const Vec4 point = GetDivePoint();
    if (state == nullptr) {
        return;
    }
    PaKeeperMiss* miss = nullptr;
    // He stays standing when a central shot misses and he stayed central too; otherwise
    // IsCommittedDive picks the sideways move or the full dive. All three are timed for 0.35 s
    // from now.
    if (m_ShotMissed != 0 && IsCentralZone(m_ShotZone) && IsCentralZone(m_DiveZone)) {
        miss = state->MakeMiss(PaKeeperMiss::kStanding, point, now + 0.35f);
    } else if (!IsCommittedDive()) {
        miss = state->MakeMiss(PaKeeperMiss::kPenaltySide, point, now + 0.35f);
    } else {
        miss = state->MakeMiss(PaKeeperMiss::kDive, point, now + 0.35f);
    }
    if (miss != nullptr) {
        miss->Start();
        miss->Release();
    }
}

int PrPenaltyKeeper::UpdateControlled()
{
    WalkToLine();
    // WalkToLine runs first because it may set m_Walking: while he walks back the stick must not
    // send him a sidestep.
    if (PhaseOf(GetPlayer()) != 2 && GetPlayer()->pad != nullptr && m_Walking == 0) {
        Sidestep(GetPlayer()->pad->leftStickX, AiNow());
    }
    DecideDive();
    return 1;
}

void PrPenaltyKeeper::Update()
{
    WalkToLine();
    DecideDive();
}

int PrPenaltyKeeper::AllowsRoleChange(int classId)
{
    // Open play's keeper role waits until he has reacted to the kick.
    if (m_Armed != 0 && m_KickSeenTime != 9e20f) {
        return 0;
    }
    return PrSetPeiceKeeper::AllowsRoleChange(classId);
}

int PrPenaltyKeeper::AcceptsTeamRoleChange(const AiClassInfo*, float)
{
    const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    if (IsA(state, AiClassId::GSCUTSCENE) != 0 || IsA(state, AiClassId::GSDEADBALL) != 0) {
        return 1;
    }
    // Outside a cutscene or dead ball he keeps the role until his one decision has been made.
    if (m_Armed != 0) {
        return 0;
    }
    // A dive or save still running as a one-time action must finish before the team's role may
    // change.
    const AiCharacterBehaviour* active = GetPlayer()->GetActiveBehaviour();
    return active != this && IsA(active, AiClassId::PAONETIME) != 0 ? 0 : 1;
}

// ------------------------------------------------------------ the others

PrPenalty::PrPenalty(AiCharacter* owner) : PrSetPiece(owner) { SetClass(kClassId); }

// Moves outfield players out of the penalty area, but only when the role starts within 0.06 s of
// the state and the team role is exactly TRPENALTY, so not in a shoot-out.
void PrPenalty::Enter()
{
    AiPlayerRole::Enter();
    AiPlayer* p = GetPlayer();
    const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    const TrSetPiece* role = SetPieceRole();
    if (p->IsKeeper() != 0 || state == nullptr || state->GetTimeActive() >= 0.06f || role == nullptr ||
        role->GetClassId() != AiClassId::TRPENALTY) {
        return;
    }
    Vec4 t = p->target;
    // A 0 means the target was not allowed and t now holds the corrected one; a target that was
    // fine needs no new motion.
    if (static_cast<const TrPenalty*>(role)->ClampToPenaltyArea(t, 1) == 0) {
        p->RetargetIfMoved(t, kTolerance);
        p->RequestMotionFacing(t, BallPosition(), 17, 0);
    }
}

int PrPenalty::UpdateControlled()
{
    ClearHoldFlag();
    return 1;
}

PrPenaltyInvolved::PrPenaltyInvolved(AiCharacter* owner) : PrSetPeiceInvolved(owner) { SetClass(kClassId); }

int PrPenaltyInvolved::UpdateControlled()
{
    ClearHoldFlag();
    return 1;
}

// ------------------------------------------------------------ registration

namespace {

// The owner is cast unchecked, so each registration below must name the owner type that its
// class's constructor takes: the team for the team role, the character for player roles.
template <class T, class Owner>
AiObject* Make(AiObject* owner)
{
    return new T(static_cast<Owner*>(owner));
}

}  // namespace

void RegisterPenaltyClasses()
{
    AiClassRegistry::InstallFactory(AiClassId::TRPENALTY, Make<TrPenalty, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::PRPENALTYTAKER, Make<PrPenaltyTaker, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRPENALTYKEEPER, Make<PrPenaltyKeeper, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRPENALTY, Make<PrPenalty, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRPENALTYINVOLVED, Make<PrPenaltyInvolved, AiCharacter>);
}
