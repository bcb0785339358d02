/*
 * Plays a penalty shoot-out one kick at a time at the +x goal. Each kick is a fresh game state:
 * its entry fetches the side and round and places the ball, and its update waits for the kick,
 * judges it by incident records or elapsed time and counts a goal. It then hands over to a
 * dead-ball state carrying the next shoot-out state, or ends the match once there is a winner. The
 * team role reads the round from the current game state to pick its taker, so the round must be
 * set first. The player role places those who wait.
 */
#include "matchai/team/setpieces/PenaltyShootout.h"

#include "anim/ServerSidePlan.h"
#include "gamedata/MatchAdmin.h"
#include "match/AiGame.h"
#include "match/AiIncident.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "foundation/EventManager.h"
#include "match/IncidentList.h"
#include "match/MatchFlowEvents.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/IncidentalActions.h"
#include "matchai/team/flow/GsCutscene.h"
#include "matchai/team/setpieces/TrSetPiece.h"

#include <cmath>

namespace {

constexpr int kPenaltyFlair = 37;
// The match-phase event: the shoot-out is over.
constexpr int kShootoutOver = 9;
// The +x edge of the centre circle in metres; the waiting rows are measured from here towards -x.
constexpr float kCentreCircleEdge = 9.144f;

float HalfLength()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr && pitch->length > 0.0f ? 0.5f * pitch->length : 52.5f;
}

// The penalty area of the +x end, null without a pitch.
const PitchPenaltyArea* PlusXArea()
{
    const Pitch* pitch = Pitch::Instance();
    if (pitch == nullptr) {
        return nullptr;
    }
    return pitch->penaltyAreas[0].penaltyMarkX > 0.0f ? &pitch->penaltyAreas[0] : &pitch->penaltyAreas[1];
}

// The decided record of the kind when it was made at or after since.
const IncidentList::DecidedRecord* RecordSince(int kind, float since)
{
    // The time limit keeps a goal or ball-out left over from an earlier kick from deciding this
    // one. A record without an incident is dropped too, so callers may read the incident of
    // whatever they get back.
    const IncidentList* incidents = IncidentList::Instance();
    const IncidentList::DecidedRecord* record = incidents != nullptr ? incidents->Find(kind) : nullptr;
    return record != nullptr && record->incident != nullptr && record->time >= since ? record : nullptr;
}

// A player without abilities rates 0, so he stays in the taker order.
float Flair(const AiPlayer* p) { return p->abilities != nullptr ? p->abilities->GetDerived(kPenaltyFlair) : 0.0f; }

// Draws from a shared generator, so one draw more or fewer shifts the values later callers get.
float Unit() { return AiRandom::gFloats.NextUnit(); }

template <class T, class Owner>
AiObject* Make(AiObject* owner)
{
    // The cast is unchecked: the Owner type given at registration must match the object the
    // factory is handed.
    return new T(static_cast<Owner*>(owner));
}

}  // namespace

// ---- GsPenaltyShootout ---------------------------------------------------------

GsPenaltyShootout::GsPenaltyShootout(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

Vec4 GsPenaltyShootout::PenaltySpot()
{
    const PitchPenaltyArea* area = PlusXArea();
    // Without pitch data the half length is 52.5, which puts the spot at x = 41.5.
    const float x = area != nullptr ? area->penaltyMarkX : HalfLength() - 11.0f;
    return Vec4{x, 0.0f, 0.0f, 1.0f};
}

// Snaps x and z separately, and only when one is off by more than the tolerance, so a small offset
// survives. The height is always replaced by the ball's radius, which rests the ball on the
// ground.
Vec4 GsPenaltyShootout::AdjustShootoutSpot(const Vec4& spot, float markX)
{
    Vec4 adjusted = spot;
    if (std::fabs(adjusted.x - markX) > kSpotTolerance) {
        adjusted.x = markX;
    }
    if (std::fabs(adjusted.z) > kSpotTolerance) {
        adjusted.z = 0.0f;
    }
    adjusted.y = AiGame::kBallRadius;
    adjusted.w = 1.0f;
    return adjusted;
}

Vec4 GsPenaltyShootout::AdjustSpot(const Vec4& spot) const { return AdjustShootoutSpot(spot, PenaltySpot().x); }

// A goal outranks a ball out when both are on record. With neither, the kick stays unjudged until
// more than kJudgeDelay has passed since it was taken, then counts as stopped.
int GsPenaltyShootout::Judge(bool goal, bool out, float sinceKick)
{
    if (goal) return kScored;
    if (out) return kOut;
    return sinceKick > kJudgeDelay ? kStopped : kUnjudged;
}

void GsPenaltyShootout::Enter()
{
    // The game-state entry: a shoot-out kick has no routine file.
    AiGameState::Enter();
    // Update accepts only incidents from this moment on.
    enterTime = AiNow();
    if (BallChase* chase = BallChase::Instance()) {
        chase->Stop();
    }
    int side = 0;
    int round = 0;
    gMatchAdmin.GetNextPenaltyKick(&side, &round, false);
    m_Round = round;
    team = game->teams[side == 1 ? 1 : 0];
    MarkRestart();
    for (AiTeam* t : game->teams) {
        if (t != nullptr) {
            t->SetPossessionMode(t == team ? 0 : 1, 0);
        }
    }
    // The ball is placed from position, so the spot has to be set and adjusted before PlaceBallAt.
    position = PenaltySpot();
    AdjustPosition();
    game->PlaceBallAt(position);
    gEventManager.m_KickOffEvents.Send(nullptr);
    if (resetGoalNets != nullptr) {
        resetGoalNets();
    }
}

AiTeamRole* GsPenaltyShootout::CreateTeamRole(AiTeam* forTeam)
{
    return MakeTeamRole(forTeam, AiClassId::TRPENALTYSHOOTOUT);
}

// Also called by Update with a null word when nobody can take the kick. Setting ballPlayed ends
// that wait and, for a side without a team role, opens the way to the judgement.
void GsPenaltyShootout::UpdateWorld(void* word)
{
    AiGameState::UpdateWorld(word);
    TrSetPiece::BallPlayedForBoth(game);
    ballPlayed = 1;
}

void GsPenaltyShootout::Update()
{
    AiGameState::Update();
    TrSetPiece* role = RestartRole();
    // Latched once, on the first update that finds the role in phase 2; the judging delay runs
    // from here.
    if (m_KickTime < 0.0f && role != nullptr && role->phase == 2) {
        m_KickTime = GetTimeActive();
    }
    if (m_KickOver != 0) {
        if (m_Decided != 0) {
            // Until the time-up judgement ends the match.
            if (IncidentList* incidents = IncidentList::Instance()) {
                incidents->FileTimeUp();
            }
        }
        return;
    }
    // A side without anybody to take its kick: the kick counts as taken
    // once the wait is over, and is judged as not scored.
    if ((role == nullptr || role->taker == nullptr) && ballPlayed == 0 && GetTimeActive() >= kWaitSeconds) {
        UpdateWorld(nullptr);
        if (m_KickTime < 0.0f) {
            m_KickTime = GetTimeActive();
        }
    }
    // The kick must have been taken before it is judged. The role's phase tells this, or
    // ballPlayed when there is no role.
    if (role == nullptr ? ballPlayed == 0 : role->phase != 2) {
        return;
    }
    const IncidentList::DecidedRecord* goal = RecordSince(AiIncident::kGoal, enterTime);
    const IncidentList::DecidedRecord* out = RecordSince(AiIncident::kBallOut, enterTime);
    const float since = m_KickTime >= 0.0f ? GetTimeActive() - m_KickTime : 0.0f;
    outcome = Judge(goal != nullptr, out != nullptr, since);
    if (outcome == kUnjudged) {
        return;
    }
    // Set before anything is counted, so later updates return early and a goal cannot be added
    // twice.
    m_KickOver = 1;
    if (outcome == kScored && team != nullptr && (team->index == 0 || team->index == 1)) {
        // The tally must be raised before Announce and the winner check below, since both read it.
        ++gMatchAdmin.m_ShootoutGoals[team->index];
    }
    const AiPlayer* taker = role != nullptr ? role->taker : nullptr;
    // The kOut outcome arises only when the out record was found, so reading its incident is valid
    // here.
    QueueReactions(taker, outcome == kOut ? out->incident : nullptr);
    Announce(taker);
    // A winner of -1 means the shoot-out is still open and another kick follows.
    if (gMatchAdmin.GetPenaltyShootoutWinner() == -1) {
        AiGameState* dead = MakeGameState(game, AiClassId::GSDEADBALL);
        AiGameState* next = dead != nullptr ? MakeGameState(game, AiClassId::GSPENALTYSHOOTOUT) : nullptr;
        if (dead != nullptr && next != nullptr) {
            // The dead-ball state owns its follow-up, so the one it came with is freed before the
            // new shoot-out state takes its place.
            delete dead->nextState;
            dead->nextState = next;
            // No member may be touched after this call, hence the immediate return.
            dead->MakeCurrent();  // this state is gone
            return;
        }
        // Reached when either state could not be made; deleting the null one does nothing.
        delete dead;
        delete next;
        return;
    }
    RaiseMatchPhase(kShootoutOver);
    if (IncidentList* incidents = IncidentList::Instance()) {
        incidents->FileTimeUp();
    }
    // From now on each update files the time-up again through the m_KickOver branch.
    m_Decided = 1;
}

// The taker is null when the side had nobody to kick, and the keeper is null without opponents.
// For a ball out, the first player of the incident is passed along with the taker's near miss; a
// stopped kick passes none.
void GsPenaltyShootout::QueueReactions(const AiPlayer* taker, const AiIncident* out)
{
    AiPlayer* t = const_cast<AiPlayer*>(taker);
    const AiTeam* opponents = team != nullptr ? team->GetOpponents() : nullptr;
    AiPlayer* keeper = opponents != nullptr ? opponents->GetKeeper() : nullptr;
    switch (outcome) {
    case kScored:
        PaIncidental::QueueShootoutCelebration(t, keeper);
        break;
    case kOut:
        PaIncidental::QueueNearMiss(t, out != nullptr ? out->GetFirstPlayer() : nullptr);
        PaIncidental::QueueShootoutCelebration(keeper, t);
        break;
    case kStopped:
        PaIncidental::QueueNearMiss(t, nullptr);
        PaIncidental::QueueShootoutCelebration(keeper, t);
        break;
    default:
        break;
    }
}

// A missing team or taker is sent as -1. The goals already include this kick, and the winner is -1
// while the shoot-out goes on.
void GsPenaltyShootout::Announce(const AiPlayer* taker) const
{
    ShootoutKickEvent event;
    event.team = team != nullptr ? team->index : -1;
    event.round = m_Round;
    event.playerId = taker != nullptr ? taker->GetDatabaseId() : -1;
    event.outcome = outcome;
    event.goals[0] = gMatchAdmin.m_ShootoutGoals[0];
    event.goals[1] = gMatchAdmin.m_ShootoutGoals[1];
    event.winner = gMatchAdmin.GetPenaltyShootoutWinner();
    gEventManager.m_ShootoutEvents.Send(&event);
}

// ---- TrPenaltyShootout ---------------------------------------------------------

TrPenaltyShootout::TrPenaltyShootout(AiTeam* owner) : TrSetPiece(owner) { SetClass(kClassId); }

void TrPenaltyShootout::Enter()
{
    // The restart entry without a routine: the possession mode, the ball
    // spot, fresh slots and no restart marking at a penalty.
    TrSetPiece::Enter();
    m_ShotZone = -1;
    m_ShotMissed = 0;
    // Only the kicking side picks a taker here.
    if (defending == 0) {
        ChooseTaker();
    }
}

// Repeatedly picks the best remaining player who can take a kick, up to kMaxTakers. The comparison
// is strict, so equal flair keeps list order: 70, 85, 85 gives players 1, 2, 0. The result may be
// short or empty.
std::vector<AiPlayer*> TrPenaltyShootout::TakerOrder() const
{
    std::vector<AiPlayer*> order;
    std::vector<bool> listed(team->players.size(), false);
    while (static_cast<int>(order.size()) < kMaxTakers) {
        int best = -1;
        float bestFlair = 0.0f;
        for (int i = 0; i < team->players.size(); ++i) {
            const AiPlayer* p = team->players[i];
            if (listed[i] || p == nullptr || !CanTake(p)) {
                continue;
            }
            const float flair = Flair(p);
            // The first eligible player is accepted whatever his flair, so one rated 0 can still
            // be listed.
            if (best < 0 || flair > bestFlair) {
                best = i;
                bestFlair = flair;
            }
        }
        if (best < 0) {
            break;
        }
        listed[best] = true;
        order.push_back(team->players[best]);
    }
    return order;
}

// Counts through the order and starts over at the end of the own takers or at the number of
// opponents, whichever comes first. With 11 takers against 10 opponents, round 9 gives index 9,
// round 10 gives 0 and round 11 gives 1. At least one taker is needed for a valid index.
int TrPenaltyShootout::TakerIndex(int round, int takers, int opponents)
{
    int i = 0;
    for (int r = 0; r < round; ++r) {
        ++i;
        if (i >= takers || i == opponents) {
            i = 0;
        }
    }
    return i;
}

AiPlayer* TrPenaltyShootout::PickTaker(int round) const
{
    const std::vector<AiPlayer*> order = TakerOrder();
    if (order.empty()) {
        return nullptr;
    }
    const AiTeam* opponents = team->GetOpponents();
    // Without opponents the own count is used, so only the length of the order limits the cycle.
    const int against = opponents != nullptr ? opponents->players.size() : static_cast<int>(order.size());
    return order[TakerIndex(round, static_cast<int>(order.size()), against)];
}

void TrPenaltyShootout::ChooseTaker()
{
    // The class is checked before the cast; under any other game state the round counts as 0,
    // which picks the best taker.
    const GsPenaltyShootout* state =
        gAiGame != nullptr && IsA(gAiGame->gameState, AiClassId::GSPENALTYSHOOTOUT) != 0
            ? static_cast<const GsPenaltyShootout*>(gAiGame->gameState)
            : nullptr;
    taker = PickTaker(state != nullptr && state->m_Round > 0 ? state->m_Round : 0);
}

// Answers 1 for a place on the pitch in the half away from the ball. Otherwise answers 0 and, with
// adjust, moves p into the 8 m by 8 m square beside the centre spot in that half, on one side of z
// per direction. With ballX = 41.5, u1 = 0.5 and u2 = 0.25, p becomes (-4, 0, -2) with dirSet and
// (-4, 0, 2) without.
int TrPenaltyShootout::KeepAwayFromBall(Vec4& p, int adjust, float ballX, bool dirSet, float u1, float u2)
{
    Vec4 probe = p;
    if (TrSetPiece::ClampToPitch(probe, 0) != 0 && (p.x < 0.0f) != (ballX < 0.0f)) {
        return 1;
    }
    if (adjust != 0) {
        Vec4 at{8.0f * u1, 0.0f, 8.0f * u2, 1.0f};
        if (!dirSet) {
            at.z = -at.z;
        }
        if (ballX > 0.0f) {
            at.x = -at.x;
            at.z = -at.z;
        }
        p = at;
    }
    return 0;
}

int TrPenaltyShootout::ClampPosition(Vec4& p, int adjust)
{
    const float ballX = gAiGame != nullptr ? gAiGame->GetBallPosition().x : position.x;
    Vec4 probe = p;
    if (TrSetPiece::ClampToPitch(probe, 0) != 0 && (p.x < 0.0f) != (ballX < 0.0f)) {
        return 1;
    }
    // Only a place that is to be moved draws.
    const float u1 = adjust != 0 ? Unit() : 0.0f;
    // Separate statements fix the order of the draws; as call arguments their order would be left
    // open by C++.
    const float u2 = adjust != 0 ? Unit() : 0.0f;
    return KeepAwayFromBall(p, adjust, ballX, team->end != 0, u1, u2);
}

int TrPenaltyShootout::ChoosePlayerRole(AiPlayer* player)
{
    // The taker and keeper roles are given only before phase 2; after that everybody goes through
    // SelectPlayerRole.
    if (phase != 2 && player != nullptr) {
        if (player == taker) {
            return AiClassId::PRPENALTYTAKER;
        }
        if (defending == 1 && player->IsKeeper() != 0) {
            return AiClassId::PRPENALTYKEEPER;
        }
    }
    return SelectPlayerRole(player);
}

AiPlayer* TrPenaltyShootout::ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction)
{
    // The kick comes first: a pad gets the taker if he has none, then on the defending side the
    // player in slot 0, and only then the general choice.
    if (taker != nullptr && taker->pad == nullptr) {
        return taker;
    }
    if (defending == 1 && !team->players.empty()) {
        AiPlayer* keeper = team->players[0];
        if (keeper != nullptr && keeper->pad == nullptr) {
            return keeper;
        }
    }
    return AiTeamRole::ChoosePadPlayer(pad, flag, direction);
}

// ---- PrPenaltyShootout ---------------------------------------------------------

PrPenaltyShootout::PrPenaltyShootout(AiCharacter* owner) : PrSetPiece(owner) { SetClass(kClassId); }

// Index 0 stands just short of the goal line, level with the side of the penalty area. The others
// stand in rows 2 m apart, odd indices 1 to 3.5 m from the middle line and even ones 3.5 to 6 m,
// with the two directions mirrored in z. Index 1 gives m = 3 and x = 7.144 - u2; indices 2 and 3
// share the row at 5.144 - u2.
Vec4 PrPenaltyShootout::WaitingPlace(int index, bool dirSet, float halfLength, float areaHalfWidth, float u1,
                                     float u2)
{
    if (index <= 0) {
        return Vec4{halfLength - 0.00001f, 0.0f, areaHalfWidth, 1.0f};
    }
    const int m = index + 2;
    const float a = (m % 2) != 0 ? 1.0f + 2.5f * u1 : 6.0f - 2.5f * u1;
    // Clearing the lowest bit rounds m down to even, which pairs the players into rows.
    const float b = static_cast<float>(m & ~1) + u2;
    return Vec4{kCentreCircleEdge - b, 0.0f, dirSet ? -a : a, 1.0f};
}

// An outfield player gets a new random place on each call, up to 2.5 m across and 1 m along from
// the last, so callers keep one result for a whole decision.
Vec4 PrPenaltyShootout::GetOwnerTargetPosition()
{
    const AiPlayer* p = GetPlayer();
    if (p == nullptr || p->team == nullptr) {
        return AiPlayerRole::GetOwnerTargetPosition();
    }
    const PitchPenaltyArea* area = PlusXArea();
    const float areaHalf = area != nullptr ? 0.5f * area->width : 19.8828f;
    const bool keeper = p->IsKeeper() != 0 || p->index == 0;
    // The keeper's place draws nothing; the outfield players' two draws
    // are taken in order.
    const float u1 = keeper ? 0.0f : Unit();
    const float u2 = keeper ? 0.0f : Unit();
    return WaitingPlace(keeper ? 0 : p->index, p->team->end != 0, HalfLength(), areaHalf, u1, u2);
}

void PrPenaltyShootout::Enter()
{
    AiPlayerRole::Enter();
    AiPlayer* p = GetPlayer();
    if (p == nullptr) {
        return;
    }
    const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    // Only a pad player who gets the role in the state's first three frames has the flag cleared.
    if (p->pad != nullptr && state != nullptr && state->GetTimeActive() < 3.0f * AiFrameTime()) {
        ClearHoldFlag();
    }
    const Vec4 target = GetOwnerTargetPosition();
    if (p->RetargetIfMoved(target, kTolerance) != 0) {
        const Vec4 ball = gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        p->RequestMotionFacing(target, ball, kStandVariant, 0);
    }
}

void PrPenaltyShootout::Think()
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr) {
        return;
    }
    const Vec4 target = GetOwnerTargetPosition();
    const float dx = p->position.x - target.x;
    const float dy = p->position.y - target.y;
    const float dz = p->position.z - target.z;
    // Comparing squares avoids a root. The stray distance also has to absorb the random shift
    // between two calls for the target.
    if (dx * dx + dy * dy + dz * dz > kStrayDistance * kStrayDistance) {
        p->RetargetIfMoved(target, kTolerance);
        // A placing stand only steps to a point close by: from farther off
        // (where open play left him) he walks to his target.
        const bool walking = p->motionPlan != nullptr &&
                             p->motionPlan->GetParam(0) == MotionUnit::CServerSidePlan::kKindLocomotion;
        // A walk already under way is not requested again.
        if (!walking) {
            p->RequestMoveTowards(0, 0, 0, 0, 1.0f, 1, nullptr, p->target);
        }
    }
}

// Each id is paired with the owner type its constructor expects, a team for the team role and a
// character for the player role.
void RegisterPenaltyShootoutClasses()
{
    AiClassRegistry::InstallFactory(AiClassId::TRPENALTYSHOOTOUT, Make<TrPenaltyShootout, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::PRPENALTYSHOOTOUT, Make<PrPenaltyShootout, AiCharacter>);
}
