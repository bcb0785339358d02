/*
 * Runs a player who is going for the ball, from joining the chase until he takes it or gives up.
 * Each update lets the brain act for a computer's player, turns the chase's movement intent into
 * move requests, keeps the receiver of a tracked pass ready, and last tries to take a loose ball
 * within reach. The role and its BallChaser point at each other, and LinkChaser keeps both ends in
 * step. Two rings of recent history, touches and move intents, steady the choices. A stopped game,
 * or a set-piece or cut-scene role, takes him out of the chase.
 */
#include "matchai/onball/PrReceiver.h"

#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/BallInterception.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/PaControl.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/TeamPassTracker.h"
#include "match/AiClassRegistry.h"
#include "match/AiTimer.h"
#include "match/PadInputState.h"
#include "match/PlayerAbilities.h"

#include <algorithm>
#include <cmath>
#include <new>

PrReceiver::PrReceiver(AiCharacter* owner) : PrBallUser(owner) { SetClass(kClassId); }

// The chaser is unlinked first, otherwise it would keep a pointer to a destroyed role. The touch
// history belongs to this role alone.
PrReceiver::~PrReceiver()
{
    LinkChaser(nullptr);
    delete touchHistory;
}

// ------------------------------------------------------------------ touch history

void PrReceiver::TouchHistory::Write(const TouchRecord& record)
{
    // The first time is stamped only for the first record and stays when the ring later overwrites
    // that record.
    if (count == 0) {
        firstTime = AiNow();
    }
    records[writeIndex] = record;
    writeIndex = static_cast<std::uint8_t>((writeIndex + 1) % kSize);
    // The count stops at the ring's size; from then on each new touch replaces the oldest.
    count = static_cast<std::uint8_t>(std::min(count + 1, kSize));
}

// Back(1) is the newest record, since writeIndex already points past it. The second modulo mends
// negative remainders: in a ring of 8 with writeIndex 0, -1 % 8 is -1, and adding 8 gives slot 7.
// Nothing checks the argument against count, so callers must keep within it.
const PrReceiver::TouchRecord& PrReceiver::TouchHistory::Back(int back) const
{
    return records[((writeIndex - back) % kSize + kSize) % kSize];
}

// The history is created at the first touch, and Update reads its absence as a sign that nothing
// has come his way. If memory runs out the touch is simply not recorded.
void PrReceiver::RecordTouchOf(int kind, const Vec4& target, int sprint)
{
    if (touchHistory == nullptr) {
        touchHistory = new (std::nothrow) TouchHistory;
        if (touchHistory == nullptr) {
            return;
        }
    }
    TouchRecord record;
    record.kind = kind;
    record.target = target;
    record.sprint = static_cast<std::uint8_t>(sprint != 0 ? 1 : 0);
    touchHistory->Write(record);
}

// Looks at the second to fourth touches back. The newest is left out, so a knock-ahead just
// recorded does not count against itself.
bool PrReceiver::HasNoRecentKnockAhead() const
{
    if (touchHistory == nullptr) {
        return true;
    }
    const int n = std::min<int>(touchHistory->count, 4);
    for (int back = 2; back <= n; ++back) {
        if (touchHistory->Back(back).kind == 1) {
            return false;
        }
    }
    return true;
}

// Counts knock-aheads among the second to sixth touches back, five at the most, and needs three of
// them.
bool PrReceiver::HasManyKnockAheads() const
{
    if (touchHistory == nullptr) {
        // Until touches are recorded, the chase's own count.
        return knockAheads >= 3;
    }
    const int n = std::min<int>(touchHistory->count, 6);
    int found = 0;
    for (int back = 2; back <= n; ++back) {
        found += touchHistory->Back(back).kind == 1 ? 1 : 0;
    }
    return found >= 3;
}

// Scores from 0 to 1 how much his recent touches change direction. Sharp turns without sprint add
// a little, while straight or sprinting touches take away much more, so the score builds slowly
// and falls fast. Fewer than two touches give 0.
float PrReceiver::ZigzagFactorOf(const TouchHistory* history, float a)
{
    if (history == nullptr || history->count < 2) {
        return 0.0f;
    }
    // A higher ability both slows the rise and speeds up the fall: at 0.5 the gain is 0.125 and
    // the loss 0.45.
    const float gain = 0.2f - 0.15f * a;
    const float loss = 0.3f + 0.3f * a;
    float sum = 0.0f;
    // Pairs (newer, older) from the latest back.
    for (int back = 1; back + 1 <= history->count; ++back) {
        const TouchRecord& newer = history->Back(back);
        const TouchRecord& older = history->Back(back + 1);
        // The targets are multiplied as directions; for unit vectors the product is the cosine of
        // the angle, and 0.7 is about 45 degrees.
        const float c = newer.target.x * older.target.x + newer.target.y * older.target.y + newer.target.z * older.target.z;
        if (c <= 0.7f && newer.sprint == 0) {
            // The sharper the turn, the larger the share. At a right angle c is 0, the inner
            // fraction is 0.5 and the share 0.175, which a gain of 0.125 turns into about 0.022.
            sum += (0.25f - 0.15f * ((c + 1.0f) * 0.5f - 0.15f) / 0.7f) * gain;
        } else {
            sum -= loss;
        }
        // Clamping inside the loop makes the order count: a loss at a score of 0 leaves no debt
        // for the older pairs that follow.
        sum = std::clamp(sum, 0.0f, 1.0f);
    }
    return sum;
}

float PrReceiver::ZigzagFactor() const
{
    const AiPlayer* player = GetPlayer();
    // Without a player or abilities a middling 0.5 is used.
    const float dribbling = player != nullptr && player->abilities != nullptr ? player->abilities->GetBase(5) : 0.5f;
    return ZigzagFactorOf(touchHistory, dribbling);
}

// ------------------------------------------------------------------ move intents

void PrReceiver::RememberIntent(const Vec4& direction, int sprint, float speed)
{
    // The three arrays share one write index, so an intent's direction, sprint and speed must be
    // written together before it moves on.
    intentDirections[intentWrite] = direction;
    intentSprints[intentWrite] = sprint;
    intentSpeeds[intentWrite] = speed;
    intentWrite = (intentWrite + 1) % kIntents;
    intentCount = std::min(intentCount + 1, kIntents);
}

// Keeps a brief centring of the stick from stopping his run. A moving intent always passes; a
// standing one passes only if fewer than three intents are remembered or the last three were
// standing too. After speeds 0.8, 0, 0 another 0 is refused, and the next one is let through.
bool PrReceiver::ShouldRepostMove(float speed) const
{
    if (intentCount == 0) {
        return false;
    }
    if (speed > 0.00001f) {
        return true;
    }
    if (intentCount < 3) {
        return true;
    }
    for (int back = 1; back <= 3; ++back) {
        if (intentSpeeds[((intentWrite - back) % kIntents + kIntents) % kIntents] > 0.00001f) {
            return false;
        }
    }
    return true;
}

// The one place where the link between role and chaser changes, with both ends set together.
// Linking the same chaser again does nothing.
void PrReceiver::LinkChaser(BallChaser* next)
{
    if (chaser == next) {
        return;
    }
    // The back pointer is cleared only if it still names this role, so a link another role has
    // since taken is not broken.
    if (chaser != nullptr && chaser->receiverRole == this) {
        chaser->receiverRole = nullptr;
    }
    chaser = next;
    if (next != nullptr) {
        // A chaser taken over from another role leaves that role without one, so two roles do not
        // share it.
        if (next->receiverRole != nullptr && next->receiverRole != this) {
            next->receiverRole->chaser = nullptr;
        }
        next->receiverRole = this;
    }
}

int PrReceiver::OnGroupAssigned(AiTeamRole* teamRole) { return IsA(teamRole, AiClassId::TRNORMALPLAY) != 0 ? 1 : 0; }

void PrReceiver::SetPass(PaPass* from)
{
    pass = from;
    RefreshPassData();
}

void PrReceiver::RefreshPassData()
{
    // With no pass the last target and travel time are kept rather than cleared.
    if (pass != nullptr) {
        passTarget = pass->launchTarget;
        passTravelTime = pass->travelTime;
    }
    // The same stamp is read by RefreshFromChase, so a pass set at this moment also holds off the
    // chase's intent until the clock moves on.
    lastRefreshTime = AiNow();
}

// Takes a loose, slow enough ball near his feet under control. True only when a control action
// really started.
bool PrReceiver::TakeBallInReach()
{
    AiPlayer* player = GetPlayer();
    AiGame* game = gAiGame;
    // A pad's player is handed the ball by the ball chase's hand-over while
    // he steers; with his stick centred nothing hands it to him, and a ball
    // at rest at his feet would wait there for ever: he takes it as the
    // computer's players do.
    const PadInputState* pad = player != nullptr ? player->pad : nullptr;
    const bool steering = pad != nullptr && (pad->leftStickX != 0.0f || pad->leftStickZ != 0.0f);
    if (player == nullptr || (player->IsHumanControlled() != 0 && (pad == nullptr || steering)) || game == nullptr ||
        game->ball == nullptr ||
        game->ball->state != AiBall::kLoose || game->GetBallPossessor() != nullptr) {
        return false;
    }
    const Vec4 ball = game->GetBallPosition();
    const Vec4 v = game->GetBallVelocity();
    // The reach is tested on the ground and the height apart from it, so a high ball straight
    // above him is not taken as near.
    const float dx = ball.x - player->position.x;
    const float dz = ball.z - player->position.z;
    // A dropping ball is met with the chest or the head up to his reach.
    if (dx * dx + dz * dz > kTakeReach * kTakeReach || ball.y > StraightRunQuery::kReachHeight ||
        v.x * v.x + v.y * v.y + v.z * v.z > kTakeSpeed * kTakeSpeed) {
        return false;
    }
    // His first touch takes the ball under control; not the ball he has
    // just played himself.
    const AiPlayerAction* newest = game->GetBallNewestTouch();
    // An action still running also refuses, so the ball is not grabbed in the middle of another
    // touch.
    if (player->action != nullptr ||
        (newest != nullptr && newest->GetPlayer() == player && AiNow() - game->ball->touchTime < kOwnKickSeconds)) {
        return false;
    }
    if (player->team != nullptr && player->team->passTracker != nullptr) {
        // The tracker hears of the touch before the control starts, so the team's tracked pass is
        // settled first.
        player->team->passTracker->OnTouch(player);
    }
    return PaControl::TakeBallNow(player) != nullptr;
}

// A pad's player is moved by his own requests, so only the reach test runs here, and its result
// does not change the answer.
int PrReceiver::UpdateControlled()
{
    TakeBallInReach();
    return 1;
}

// The order is giving up, base update, stopped play, decision, chase intent, pass receiver, and
// last the ball in reach. Each early return leaves the later steps out for this update.
void PrReceiver::Update()
{
    AiPlayer* player = GetPlayer();
    if (player == nullptr) {
        return;
    }
    const TeamPassTracker* tracker = player->team != nullptr ? player->team->passTracker : nullptr;
    const bool tracked = tracker != nullptr && tracker->IsTracking();
    const AiGame* game = gAiGame;
    const float sinceTouch = game != nullptr && game->ball != nullptr ? game->ball->GetTimeSinceTouched() : 0.0f;
    // Nothing came for him: back to his team role.
    if (chaser == nullptr && touchHistory == nullptr && BallChase::IsParticipant(player) == 0 && startTime >= 0.0f &&
        AiNow() - startTime > kGiveUpSeconds && sinceTouch > 0.15f && !tracked) {
        // Refreshing may replace this very role, so nothing of it is used afterwards.
        player->RefreshRole();
        return;
    }
    PrBallUser::Update();
    if (OnPlayStopped() != 0) {
        return;
    }
    // The brain decides only for a computer's player; with a pad in charge its choice would
    // compete with the stick.
    if (PickPad() == 0) {
        ActOnBrainDecision();
    }
    if (chaser != nullptr && !chaser->Has(BallChaser::kKeeperHandles | BallChaser::kBusy | BallChaser::kPassReceiver) &&
        !chaser->HasGivenUp()) {
        RefreshFromChase();
    }
    KeepRunning();
    // A ball no prepared first touch meets is taken when it comes within
    // reach.
    if (chaser == nullptr || chaser->action == nullptr) {
        TakeBallInReach();
    }
}

// Answers 1 when play has stopped and has then already left the chase, so Update must do no more
// chasing.
int PrReceiver::OnPlayStopped()
{
    const AiGame* game = gAiGame;
    const AiGameState* gs = game != nullptr ? game->gameState : nullptr;
    if (IsA(gs, AiClassId::GSDEADBALL) == 0 && IsA(gs, AiClassId::GSCUTSCENE) == 0) {
        return 0;
    }
    LeaveChase();
    return 1;
}

void PrReceiver::LeaveChase()
{
    flags &= ~kLocked;
    // The chaser is kept in a local because unlinking clears the member.
    if (BallChaser* running = chaser) {
        // The chase lets him go at its next update; this role is not
        // refreshed from inside itself.
        LinkChaser(nullptr);
        running->DropAction();
        // The give-up time is set one frame back, so it has already passed when the chase next
        // looks at it.
        running->giveUpTime = AiNow() - AiFrameTime();
    }
}

// Set-piece and cut-scene roles get in even while he is locked, and the chase is left on the spot.
// For other roles the lock alone decides.
int PrReceiver::AllowsRoleChange(int classId)
{
    const AiClassInfo* info = AiClassRegistry::GetSlot(classId);
    if (IsA(info, AiClassId::PRSETPIECE) != 0 || IsA(info, AiClassId::PRCUTSCENE) != 0) {
        LeaveChase();
        return 1;
    }
    return (flags & kLocked) != 0 ? 0 : 1;
}

void PrReceiver::ActOnBrainDecision()
{
    if (chaser == nullptr || chaser->Has(BallChaser::kPassReceiver | BallChaser::kActionStarted)) {
        return;
    }
    const float now = AiNow();
    // For the first 0.15 s after the role starts the brain is not asked, which gives the chase
    // time to settle.
    if (startTime >= 0.0f && now - startTime < 0.15f) {
        return;
    }
    // With the ball at most 0.1 s away, or already due, a new decision would come too late: an
    // arrival at 12.35 with the clock at 12.30 is left alone. An arrival of kNever is tested
    // apart, as it is no real time.
    if (chaser->arrivalTime != BallChaser::kNever && chaser->arrivalTime - now <= 0.1f) {
        return;
    }
    PrBallUser::ActOnBrainDecision();
}

int PrReceiver::PickPad()
{
    AiPlayer* player = GetPlayer();
    if (player == nullptr) {
        return 0;
    }
    if (player->IsHumanControlled() != 0) {
        return 1;
    }
    // The team's pad choice for a receiver comes with the pads' hand-over;
    // computer teams have none.
    return 0;
}

// Notes the queued request in the touch history: 0 for a move, 1 for a knock-ahead, 2 for another
// skill move. The knock-ahead counts above depend on these values.
void PrReceiver::SetHoldFlag()
{
    PrBallUser::SetHoldFlag();
    const BallUserRequest* r = queuedRequest;
    if (r != nullptr && (r->isMove != 0 || r->isSkillMove != 0)) {
        const int kind = r->isMove != 0 ? 0 : (IsA(AiClassRegistry::GetSlot(r->classId), AiClassId::PAKNOCKAHEAD) != 0 ? 1 : 2);
        RecordTouchOf(kind, r->target, r->sprint);
    }
}

void PrReceiver::ClearHoldFlag()
{
    PrBallUser::ClearHoldFlag();
    // The aim outlives the hold only while the chaser has a follow-up of his own, which may still
    // need it.
    if (chaser == nullptr || !chaser->Has(BallChaser::kOwnFollowUp)) {
        aimSet = 0;
    }
    stickCarriedOver = 0;
    if (currentRequest != nullptr) {
        // The current request survives but loses its samples and attempts, so it is tried again
        // from the start.
        currentRequest->lastSample = currentRequest->bounceSample = -1;
        currentRequest->retry = 1;
        currentRequest->hold = 0;
        currentRequest->attempts = 0;
    }
}

// Here the aim is dropped whatever the chaser is doing, unlike in ClearHoldFlag.
void PrReceiver::EnableInput()
{
    PrBallUser::EnableInput();
    stickCarriedOver = 0;
    aimSet = 0;
}

void PrReceiver::RegisterInputEvents(InputBinding* binding)
{
    PrBallUser::RegisterInputEvents(binding);
    const AiPlayer* player = GetPlayer();
    const PadInputState* pad = player != nullptr ? player->pad : nullptr;
    // The stick is noted as it stands when the input is bound, so that a direction held from
    // before can be told from a new one.
    carriedStick = pad != nullptr ? Vec4{pad->leftStickX, 0.0f, pad->leftStickZ, 1.0f} : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    // The threshold is on the square, a deflection of about 0.22: a push of 0.2 (0.04) does not
    // count as carried over, one of 0.3 (0.09) does.
    stickCarriedOver = carriedStick.x * carriedStick.x + carriedStick.z * carriedStick.z > 0.05f ? 1 : 0;
}

void PrReceiver::Enter()
{
    PrBallUser::Enter();
    // With a chaser the role is locked and stick movement is off, since the chase steers him.
    if (chaser != nullptr) {
        flags = (flags | kLocked) & ~kStickMovement;
    } else {
        flags &= ~(kStickMovement | kExited);
    }
    const AiPlayer* player = GetPlayer();
    const AiTeam* team = player != nullptr ? player->team : nullptr;
    const TeamPassTracker* tracker = team != nullptr ? team->passTracker : nullptr;
    // The two players of a tracked pass are kept from being given a pad while it is under way.
    if (tracker != nullptr && tracker->IsTracking() && (tracker->GetPasser() == player || tracker->GetReceiver() == player)) {
        mayGetPad = 0;
    } else if (team != nullptr) {
        int pads = 0;
        for (const AiPlayer* p : team->players) {
            pads += p != nullptr && p->pad != nullptr ? 1 : 0;
        }
        // At least two players must be without a pad: in a team of 11, nine pads still allow one
        // more and ten do not.
        mayGetPad = pads < team->players.size() - 1 ? 1 : 0;
    }
}

// Turns the chase's intent into a move request, at most once for each moment of the clock. While a
// shot or air pass is charging he keeps his present run instead.
void PrReceiver::RefreshFromChase()
{
    // A standing action request comes first; a move posted now could push it aside.
    for (const BallUserRequest* r : {currentRequest, queuedRequest}) {
        if (r != nullptr && r->isMove == 0) {
            return;
        }
    }
    const float now = AiNow();
    // While the team charges a kick and he runs on his own, he keeps his run
    // and a full charge fires two frames after it was reached.
    for (AiTimer* timer : {ShotTimer(), AirPassTimer()}) {
        if (timer == nullptr || !timer->IsRunning() || ownRun != 1) {
            continue;
        }
        if (ChargeOf(timer) >= 1.0f) {
            // The moment of full charge is noted once, and the kick follows two frames later, at
            // 1/60 s a frame about 0.033 s. The tiny allowance keeps rounding from costing another
            // frame.
            if (fullChargeTime == BallUserRequest::kUnset) {
                fullChargeTime = now;
            } else if (now - fullChargeTime >= 2.0f * AiFrameTime() - 1e-6f) {
                FireAtFullPower();
                return;
            }
        }
        const BallUserRequest* r = currentRequest != nullptr ? currentRequest : queuedRequest;
        // The run is posted again only if it differs: another sprint, a power below 0.8 or, for
        // unit directions, a turn of more than about 18 degrees.
        const bool same = r != nullptr && r->isMove != 0 && r->power >= 0.8f && r->sprint == runSprint &&
                          r->target.x * runDirection.x + r->target.y * runDirection.y + r->target.z * runDirection.z >=
                              0.95f;
        if (!same) {
            currentRequest = nullptr;
            PostMoveRequest(runDirection, runSprint, 1.0f);
        }
        // The first running charge ends the method, so the chase's intent waits until the charge
        // is over.
        return;
    }
    if (std::fabs(lastRefreshTime - now) <= 0.00001f || !MayAct()) {
        return;
    }
    Vec4 direction{0.0f, 0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    int sprint = 0;
    const bool intent = GetMoveIntent(direction, speed, sprint);
    const AiPlayer* player = GetPlayer();
    const bool human = player != nullptr && player->pad != nullptr;
    if (intent) {
        bool post = false;
        if (!MatchesPendingMove(direction, speed, sprint)) {
            // A computer's changed intent is posted at once, while a pad's must pass
            // ShouldRepostMove.
            post = !human || intentCount == 0 || ShouldRepostMove(speed);
        }
        // Remembered after the test, so the ring held only earlier intents when it was asked, and
        // refused ones count as well.
        RememberIntent(direction, sprint, speed);
        if (post) {
            currentRequest = nullptr;
            PostMoveRequest(direction, sprint, speed);
            // This run is what a later charge holds on to, and ownRun is what switches that on.
            runDirection = direction;
            runSprint = sprint;
            ownRun = 1;
        }
    }
    lastRefreshTime = now;
    if (speed >= 0.2f && human) {
        if (stickCarriedOver == 1 && chaser != nullptr && !chaser->Has(BallChaser::kLastToucher) &&
            direction.x * carriedStick.x + direction.z * carriedStick.z < 0.95f) {
            stickCarriedOver = 0;
        }
        // A stick still held from before the binding sets no aim; he has to turn it away first.
        if (stickCarriedOver == 0) {
            const float len = std::sqrt(direction.x * direction.x + direction.z * direction.z);
            if (len > 1e-6f) {
                aimSet = 1;
                aimDirection = Vec4{direction.x / len, 0.0f, direction.z / len, 0.0f};
            }
        }
    }
}

// Looks after the receiver of a tracked pass: he ends the wait when tracking stops, plays an asked
// return, or faces the passer.
void PrReceiver::KeepRunning()
{
    AiPlayer* player = GetPlayer();
    if (player == nullptr) {
        return;
    }
    if (currentRequest != nullptr && currentRequest->isMove == 0) {
        return;
    }
    if (chaser == nullptr || !chaser->Has(BallChaser::kPassReceiver)) {
        return;
    }
    AiTeam* team = player->team;
    TeamPassTracker* tracker = team != nullptr ? team->passTracker : nullptr;
    if (tracker == nullptr || !tracker->IsTracking()) {
        // The flag goes first, so the next update does not come back here for the same finished
        // pass.
        chaser->flags &= ~BallChaser::kPassReceiver;
        if (IsA(chaser->action, AiClassId::PAPASS) != 0) {
            // The pass he was to play on is over.
            auto* pending = static_cast<PaPass*>(chaser->action);
            pending->passFlags |= PaPass::kEndedWithoutKick;
            pending->oneTimeFlags |= PaOneTime::kContactOver;
        }
        return;
    }
    if (tracker->returnRequested != 0) {
        if (queuedRequest != nullptr && queuedRequest->isKick != 0) {
            return;
        }
        // A return needs at least 0.35 s before the ball arrives. With 0.5 s left it is posted;
        // with 0.2 s left he goes on to the facing move below.
        if (chaser->arrivalTime - AiNow() >= 0.35f) {
            PostReturnPass();
            return;
        }
    }
    if (queuedRequest != nullptr && queuedRequest->isMove != 0) {
        return;
    }
    const AiPlayer* passer = tracker->GetPasser();
    if (passer != nullptr) {
        const float dx = passer->position.x - player->position.x;
        const float dz = passer->position.z - player->position.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        // Two players on the same spot give no direction, so he is not turned.
        if (len > 1e-6f) {
            // He turns to face the passer.
            PostMoveRequest(Vec4{dx / len, 0.0f, dz / len, 0.0f}, 0, 0.0f);
        }
    }
}

void PrReceiver::OnPossessionChange(int gained)
{
    // Any change other than his own gain sends him back to choose a role. It comes last because
    // this role may be replaced by it.
    if (gained != 1) {
        if (AiPlayer* player = GetPlayer()) {
            player->RefreshRole();
        }
    }
}
