/*
 * Runs the contest for a loose ball: it decides which players run for it, where they meet it, and
 * when one of them takes it. Slots 0 and 1 hold the chaser of the team with that index, and slot 2
 * holds a keeper who may use his hands. Update drives it: it restarts if asked, follows the ball's
 * flight, drops stale chasers, has ChaseSolver find candidates, then steps the chasers and picks
 * the active one. Stop and Suspend release what Start and Search built. The slots are the shared
 * state, so Recount must follow changes to them before chaserCount is read.
 */
#include "matchai/onball/BallChase.h"

#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/BallInterception.h"
#include "match/BallPrediction.h"
#include "match/MatchEnvironment.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/ChaseSolver.h"
#include "matchai/onball/PaControl.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/onball/PrReceiver.h"
#include "matchai/onball/TeamPassTracker.h"
#include "matchai/team/PrRunner.h"
#include "matchai/team/setpieces/PrKeeperRcv.h"

#include <algorithm>
#include <cmath>
#include <new>

// Null before Create and after Destroy. The static queries below test the pointer and then answer
// as if nobody were chasing.
BallChase* BallChase::ms_pInstance = nullptr;
BallChaseTimingTable* BallChaseTimingTable::ms_pInstance = nullptr;

namespace {

AiBall* Ball() { return gAiGame != nullptr ? gAiGame->ball : nullptr; }

// The teams' possession mode as the chase reads it (team 0's; both teams
// are set together).
int WorldPossessionMode()
{
    // Without a game or a first team the mode is -1, which matches neither of the modes tested in
    // this file (1 and 4).
    const AiTeam* team = gAiGame != nullptr ? gAiGame->teams[0] : nullptr;
    return team != nullptr ? team->possessionMode : -1;
}


// A prediction of the rest of the ball's run on the pitch, up to 10 s
// ahead, with the ball's own prediction parameters; null at rest or without
// room.
BallPrediction* MakeChasePrediction(AiBall& ball)
{
    const BallPrediction* model = ball.GetFlightPrediction();
    // A null result leaves rollPrediction null, so TrackFlight asks again on its next call unless
    // the ball is at rest.
    if (model == nullptr || ball.body.m_SampleCount == 0) {
        return nullptr;
    }
    // Seconds left in the sampled flight, from the current sample to the last one.
    float remaining = ball.body.TimeAtSample(ball.body.m_SampleCount) - ball.body.TimeAtSample(ball.body.m_CurrentSample);
    // Nobody meets the ball once it has left the pitch.
    const float now = AiNow();
    // With 4 s of samples left and the ball going out in 1.5 s, the prediction covers 1.5 s. An
    // exit time already past is ignored.
    if ((ball.stateFlags & AiBall::kLeavesPitch) != 0 && ball.exitTime >= now) {
        remaining = std::min(remaining, ball.exitTime - now);
    }
    BallPrediction* made = new BallPrediction(model->factor, model->kindValue);
    if (made != nullptr) {
        // The floor keeps a usable run for a ball about to stop or leave: 0.05 s remaining is
        // still predicted for 0.2 s.
        made->Compute(0.0f, std::clamp(remaining, 0.2f, 10.0f));
    }
    return made;
}

const AiPlayerAction* LastBallAction() { return gAiGame != nullptr ? gAiGame->GetBallNewestTouch() : nullptr; }

// The squared distance of p from the segment a..b (from a alone when the
// segment has no length).
float SegmentDistanceSquared(const Vec4& p, const Vec4& a, const Vec4& b)
{
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float len2 = ux * ux + uy * uy + uz * uz;
    float t = 0.0f;
    // A ball that hardly moves gives a segment of no length; t then stays 0, which avoids the
    // division by zero.
    if (len2 > 1e-12f) {
        // The clamp measures points beyond an end from that end. With a = (0,0,0), b = (2,0,0) and
        // p = (3,0,1), t is 6/4, clamped to 1, and the squared distance is 1 + 1 = 2.
        t = std::clamp(((p.x - a.x) * ux + (p.y - a.y) * uy + (p.z - a.z) * uz) / len2, 0.0f, 1.0f);
    }
    const float dx = p.x - (a.x + ux * t), dy = p.y - (a.y + uy * t), dz = p.z - (a.z + uz * t);
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// ------------------------------------------------------------------ life

BallChase* BallChase::Create()
{
    // A second call returns the existing chase. The object is built by placement new in an AiAlloc
    // block, so it has to end through Destroy and not through delete. Null is returned when the
    // block cannot be had.
    if (ms_pInstance == nullptr) {
        if (void* block = AiAlloc(sizeof(BallChase))) {
            ms_pInstance = new (block) BallChase;
            // Seeding draws one number from each global generator, so making a chase advances both
            // of their sequences.
            ms_pInstance->randomA.Seed(static_cast<std::uint32_t>(AiRandom::gIntegers.Next()));
            ms_pInstance->randomB.Seed(static_cast<std::uint32_t>(AiRandom::gFloats.Next()));
        }
    }
    return ms_pInstance;
}

void BallChase::Destroy()
{
    if (ms_pInstance != nullptr) {
        BallChase* chase = ms_pInstance;
        // The pointer is cleared before the destructor runs, so a static query reached during the
        // teardown finds no chase instead of a half-destroyed one.
        ms_pInstance = nullptr;
        chase->~BallChase();
        AiFree(chase);
    }
}

BallChase::BallChase() = default;

BallChase::~BallChase()
{
    // The players may be gone already: nothing here touches them.
    for (BallChaser*& chaser : slots) {
        delete chaser;
        chaser = nullptr;
    }
    delete solver;
    solver = nullptr;
    // In flight, prediction and rollPrediction can be the same object (TrackFlight shares one into
    // the other), so both are let go through Share and not deleted here.
    BallPrediction::Share(prediction, nullptr);
    BallPrediction::Share(rollPrediction, nullptr);
}

// Returns the members to their initial values by destroying and rebuilding the object in place.
// The address does not change, so ms_pInstance stays valid. The chasers are deleted without
// RemoveSlot, so no player's role is refreshed.
void BallChase::Reset()
{
    for (BallChaser*& chaser : slots) {
        delete chaser;
        chaser = nullptr;
    }
    delete solver;
    solver = nullptr;
    unchasedFrames = 0;
    BallPrediction::Share(prediction, nullptr);
    BallPrediction::Share(rollPrediction, nullptr);
    // The generators are seeded once, when the chase is made.
    const AiRandom keptA = randomA;
    const AiRandom keptB = randomB;
    // The slots, solver and predictions are null by now, so the explicit destructor call releases
    // nothing a second time.
    this->~BallChase();
    new (this) BallChase;
    randomA = keptA;
    randomB = keptB;
}

bool BallChase::BallIsHeld() const
{
    const AiBall* ball = Ball();
    return ball != nullptr && ball->state == AiBall::kHeld;
}

// Without a game state the answer is false: Update then searches for nobody and stops the chase
// once no chaser is left.
bool BallChase::StateAllowsChase() const
{
    const AiGameState* gs = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    return gs != nullptr && (gs->stateFlags & AiGameState::kNormalPlayOption) != 0;
}

// RemoveSlot and InstallCandidate leave chaserCount alone, so the count is rebuilt here after a
// group of slot changes.
void BallChase::Recount()
{
    chaserCount = 0;
    for (const BallChaser* chaser : slots) {
        chaserCount = static_cast<std::uint8_t>(chaserCount + (chaser != nullptr ? 1 : 0));
    }
}

// Begins a new chase, stopping a running one first. After Suspend, kRunning and kRestartRequested
// are both set; Stop is then skipped, and the chaser Suspend kept stays in his slot.
void BallChase::Start()
{
    startTime = kNever;
    if ((stateFlags & kRunning) != 0 && (stateFlags & kRestartRequested) == 0) {
        Stop();
    }
    stateFlags &= ~kRestartRequested;
    const AiPlayerAction* last = LastBallAction();
    if (IsA(last, AiClassId::PAONETIME) != 0) {
        const AiPlayer* actor = last->GetPlayer();
        // The wait applies while the one-time action is still what its player is doing and its
        // contact is outstanding. Once he has moved on to another action, the chase starts
        // normally.
        if (actor != nullptr && actor->action == last &&
            (static_cast<const PaOneTime*>(last)->oneTimeFlags & PaOneTime::kContactOver) == 0) {
            // The chase waits for that action's contact.
            stateFlags &= ~kRunning;
            return;
        }
    }
    activeLocked = possessionSet = changedThisFrame = takeTurns = turnSlot = 0;
    researchRequest[0] = researchRequest[1] = 0;
    fiftyFiftyWinner = -1;
    researchAllowed[0] = researchAllowed[1] = 1;
    resumeTime = kUnset;
    // slotSearched at 1 means that an empty slot is no reason to search. HandOutRoles sets it to 0
    // when a chaser gets his role, so losing him later makes Update search for a replacement.
    for (int i = 0; i < kSlots; ++i) {
        newChaser[i] = 0;
        slotSearched[i] = 1;
    }
    arrivalPhase = suspended = finished = finishPending = 0;
    // Stop and Suspend leave gameMode at 3, meaning undecided; this call settles it from the
    // current game state before the first Update.
    TrackGameMode();
    stateFlags |= kRunning;
    // Marks the first update of the chase: TrackFlight records the ball's position, Search does
    // its wider work, and Update clears the mark at its end.
    fullSearch = 1;
    firstFlightState = flightSegment = -1;
    firstFlightState = 2;
    // Flight state 2 stands for not yet known. TrackFlight replaces it with 1 for a followed
    // flight or 0 for anything else.
    flightState = previousFlightState = 2;
    reachTime = -1.0f;
    std::fill(std::begin(flightWindow), std::end(flightWindow), -1.0f);
    if (solver == nullptr) {
        solver = new ChaseSolver;
    }
    if (solver != nullptr && last != nullptr) {
        // After a control, a block tackle or a special pass, the toucher's side alone is searched
        // at first. For a toucher of team 1, searchTeam[1] becomes 1 and searchTeam[0] becomes 0.
        const bool own = IsA(last, AiClassId::PACONTROL) != 0 || IsA(last, AiClassId::PABLOCKTACKLE) != 0 ||
                         IsA(last, AiClassId::PASPECIALPASS) != 0;
        const AiPlayer* actor = last->GetPlayer();
        if (own && actor != nullptr && actor->team != nullptr) {
            solver->searchTeam[actor->team->index & 1] = 1;
            solver->searchTeam[(actor->team->index & 1) ^ 1] = 0;
        }
    }
}

// Counts calls in a row in which a loose ball in play has no possessor and no chase, and starts
// one at kUnchasedFrames. A single call that breaks the condition sets the count back to zero.
void BallChase::KeepBallChased()
{
    const AiBall* ball = Ball();
    // The order of the tests matters: StateAllowsChase is false without a game, so gAiGame is
    // dereferenced at the end of the chain only when it exists.
    const bool unplayed = ball != nullptr && ball->state == AiBall::kLoose && ball->possessor == nullptr &&
                          (ball->stateFlags & AiBall::kOutOfPlay) == 0 && StateAllowsChase() &&
                          gAiGame->GetGameStateId() != AiClassId::GSDEADBALL;
    if (!unplayed || (stateFlags & (kRunning | kRestartRequested)) != 0) {
        unchasedFrames = 0;
        return;
    }
    if (++unchasedFrames >= kUnchasedFrames) {
        unchasedFrames = 0;
        Start();
    }
}

void BallChase::Stop()
{
    delete solver;
    solver = nullptr;
    const AiBall* ball = Ball();
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i] == nullptr) {
            continue;
        }
        AiPlayer* p = slots[i]->player;
        // A chaser who already has the ball leaves without a role refresh, which would otherwise
        // act on the role he is playing the ball with.
        const bool hasBall = ball != nullptr && p != nullptr && ball->possessor == p;
        RemoveSlot(i, hasBall ? 0 : 1);
    }
    ReleaseCrossPick(crossPicks[0], 1);
    ReleaseCrossPick(crossPicks[1], 1);
    BallPrediction::Share(prediction, nullptr);
    BallPrediction::Share(rollPrediction, nullptr);
    flightState = 2;
    stateFlags &= ~(kFromTrackedPass | kRunning | kRestartRequested);
    resumeTime = kUnset;
    // Undecided again, so that the next TrackGameMode reads the game state afresh.
    gameMode = 3;
    chaserCount = 0;
    suspended = finished = finishPending = 0;
    firstFlightState = 2;
}

// Clears out the chase but keeps the given player's chaser, if he has one. With value 1, Update
// idles until resumeTime has passed and then stops; with another value, the next Update restarts
// the chase unless the ball is held. It does nothing when no chase runs or a restart is already
// pending.
void BallChase::Suspend(AiPlayer* player, int value)
{
    if ((stateFlags & kRunning) == 0 || (stateFlags & kRestartRequested) != 0) {
        return;
    }
    delete solver;
    solver = nullptr;
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i] != nullptr && slots[i]->player != player) {
            RemoveSlot(i, 1);
        }
    }
    ReleaseCrossPick(crossPicks[0], 1);
    ReleaseCrossPick(crossPicks[1], 1);
    BallPrediction::Share(prediction, nullptr);
    BallPrediction::Share(rollPrediction, nullptr);
    suspended = value;
    stateFlags &= ~kFromTrackedPass;
    // kRunning stays set beside the request. Start recognises the pair and does not call Stop,
    // which would throw away the chaser kept above.
    stateFlags |= kRestartRequested;
    gameMode = 3;
    flightState = 2;
    firstFlightState = 2;
}

// Returns 0 when the player was a pick and is one no longer, and -1 when he was not, which
// includes null.
int BallChase::ReleaseCrossPick(AiPlayer* player, int refreshRole)
{
    for (AiPlayer*& pick : crossPicks) {
        if (pick != nullptr && pick == player) {
            pick = nullptr;
            // His role may have changed since he was picked. A different role is left as it is,
            // with neither a link to clear nor a refresh.
            if (IsA(player->role, AiClassId::PREFFECT) != 0) {
                static_cast<PrEffect*>(player->role)->ClearChaseLink();
                if (refreshRole != 0) {
                    player->RefreshRole();
                }
            }
            return 0;
        }
    }
    return -1;
}

// Gives a team its cross pick and sends him to the target. Naming the current pick again does
// nothing, so his move is not requested anew; a null player leaves the old pick in place.
void BallChase::SetCrossPick(int team, AiPlayer* player, const Vec4& target)
{
    if (team < 0 || team > 1 || player == nullptr || crossPicks[team] == player) {
        return;
    }
    ReleaseCrossPick(crossPicks[team], 1);
    if (IsA(player->role, AiClassId::PREFFECT) == 0) {
        if (auto* role = new PrEffect(player)) {
            role->Start();
        }
    }
    // The role is read from the player again because the cast below is valid only if he really
    // holds a PrEffect after Start.
    if (IsA(player->role, AiClassId::PREFFECT) == 0) {
        return;
    }
    static_cast<PrEffect*>(player->role)->chaseLink = 1;
    crossPicks[team] = player;
    player->RetargetIfMoved(target, 0.2f);
    player->RequestMoveTowards(0, 1, 6, 0, 1.0f, 1, nullptr, target);
}

int BallChase::IsChasing(const AiPlayer* player) const
{
    if (player == nullptr) {
        return 0;
    }
    for (const BallChaser* chaser : slots) {
        if (chaser != nullptr && chaser->player == player) {
            return 1;
        }
    }
    return 0;
}

// Takes a chaser out of his slot and deletes him. An empty or invalid slot is ignored, so callers
// loop over the slots without testing. The caller is left to recount.
void BallChase::RemoveSlot(int slot, int refreshRole)
{
    if (slot < 0 || slot >= kSlots || slots[slot] == nullptr) {
        return;
    }
    BallChaser* chaser = slots[slot];
    // The slot is emptied first, so code reached through DropAction or RefreshRole no longer finds
    // him chasing.
    slots[slot] = nullptr;
    AiPlayer* p = chaser->player;
    if (BallChaseTimingTable* table = BallChaseTimingTable::Instance()) {
        table->Unregister(p);
    }
    chaser->DropAction();
    // Partner links are plain pointers between chasers, so those to this one must be cleared
    // before he is deleted.
    for (BallChaser* other : slots) {
        if (other != nullptr && other->partner == chaser) {
            other->partner = nullptr;
        }
    }
    delete chaser;
    // A refresh is for a player still in a receiving role or in a PLAYERACTION; others keep the
    // role they have. The player was read from the chaser before the delete, so he can still be
    // used here.
    if (refreshRole != 0 && p != nullptr &&
        (IsA(p->role, AiClassId::PRRECEIVER) != 0 || IsA(p->action, AiClassId::PLAYERACTION) != 0)) {
        p->RefreshRole();
    }
    // With the active chaser gone the lock goes too, leaving the choice of the next one open.
    if (slot == activeSlot) {
        activeSlot = -1;
        activeLocked = 0;
    }
}

// Takes one player out of the chase. If he was the active chaser in arrival phase 1, or the last
// one left, the whole chase stops. The move request at the end is made even for a player who was
// not chasing.
void BallChase::Remove(AiPlayer* player, int restoreMove)
{
    if (player == nullptr) {
        return;
    }
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i] == nullptr || slots[i]->player != player) {
            continue;
        }
        // Read before RemoveSlot, which sets activeSlot to -1 when it removes the active chaser.
        const bool wasActive = i == activeSlot;
        RemoveSlot(i, IsA(player->role, AiClassId::PRRECEIVER) != 0 ? 1 : 0);
        if (wasActive && arrivalPhase == 1) {
            Stop();
            break;
        }
        Recount();
        if (chaserCount == 0) {
            Stop();
        }
        break;
    }
    if (restoreMove == 1) {
        player->RequestMove(0, 0, 0, 0, 1.0f);
    }
}

// ------------------------------------------------------------------ queries

BallChaser* BallChase::ChaserOf(const AiCharacter* character)
{
    // Searches all slots, so a keeper in slot 2 is found as well; GetTeamChaser looks at the
    // team's own slot alone.
    BallChase* chase = ms_pInstance;
    if (chase == nullptr || character == nullptr) {
        return nullptr;
    }
    for (BallChaser* chaser : chase->slots) {
        if (chaser != nullptr && static_cast<const AiCharacter*>(chaser->player) == character) {
            return chaser;
        }
    }
    return nullptr;
}

int BallChase::IsParticipant(const AiCharacter* character) { return ChaserOf(character) != nullptr ? 1 : 0; }

AiPlayer* BallChase::GetTeamChaser(int team)
{
    const BallChase* chase = ms_pInstance;
    if (chase == nullptr || team < 0) {
        return nullptr;
    }
    const BallChaser* chaser = chase->slots[team & 1];
    return chaser != nullptr ? chaser->player : nullptr;
}

AiPlayer* BallChase::GetActiveChaser()
{
    const BallChase* chase = ms_pInstance;
    if (chase == nullptr || chase->activeSlot < 0 || chase->activeSlot >= kSlots) {
        return nullptr;
    }
    const BallChaser* chaser = chase->slots[chase->activeSlot];
    return chaser != nullptr ? chaser->player : nullptr;
}

// The result is a moment on the AiNow clock, not a duration. kNever stands for no chase, no active
// chaser, or one without a meeting point.
float BallChase::GetActiveArrivalTime()
{
    const BallChase* chase = ms_pInstance;
    if (chase == nullptr || chase->activeSlot < 0 || chase->activeSlot >= kSlots) {
        return kNever;
    }
    const BallChaser* chaser = chase->slots[chase->activeSlot];
    return chaser != nullptr && !chaser->Has(BallChaser::kNoMeetingPoint) ? chaser->arrivalTime : kNever;
}

// On false the outputs are left untouched. Either pointer may be null when the caller wants just
// the other value.
bool BallChase::GetActiveMeetingPoint(Vec4* point, float* time)
{
    const BallChase* chase = ms_pInstance;
    if (chase == nullptr || chase->activeSlot < 0 || chase->activeSlot >= kSlots) {
        return false;
    }
    const BallChaser* chaser = chase->slots[chase->activeSlot];
    if (chaser == nullptr || chaser->Has(BallChaser::kNoMeetingPoint)) {
        return false;
    }
    const float t = chaser->arrivalTime;
    // The small tolerance still accepts an arrival that falls on this very frame, despite
    // rounding.
    if (t == kNever || t < AiNow() - 0.00001f) {
        return false;
    }
    if (point != nullptr) {
        *point = chaser->meetingPoint;
    }
    if (time != nullptr) {
        *time = t;
    }
    return true;
}

// False in one case: possession mode 4 while a running chase follows a ball in flight. Search uses
// that same case to decide when cross picks are made.
bool BallChase::CanBallUserAct()
{
    const BallChase* chase = ms_pInstance;
    return !(chase != nullptr && WorldPossessionMode() == 4 && (chase->stateFlags & kRunning) != 0 &&
             chase->flightState == 1);
}

int BallChase::IsCrossPick(const AiPlayer* player)
{
    const BallChase* chase = ms_pInstance;
    if (chase == nullptr || player == nullptr) {
        return 0;
    }
    return chase->crossPicks[0] == player || chase->crossPicks[1] == player ? 1 : 0;
}

// ------------------------------------------------------------------ update

void BallChase::TrackGameMode()
{
    // Settles gameMode: 3 is undecided, 0 open play, 1 a set piece, 2 a dead ball or cutscene. A
    // set piece is recorded only from 3, so a chase that began in open play keeps 0.
    const AiGame* game = gAiGame;
    const AiGameState* gs = game != nullptr ? game->gameState : nullptr;
    if (IsA(gs, AiClassId::GSSETPIECE) != 0) {
        if (gameMode == 3) {
            gameMode = 1;
        }
    } else if (IsA(gs, AiClassId::GSDEADBALL) != 0 || IsA(gs, AiClassId::GSCUTSCENE) != 0) {
        // The chasers are dropped once, on entering mode 2. When play goes on, the mode stays 2
        // here, since 3 is the one value the other branches change.
        if (gameMode != 2) {
            for (int i = 0; i < kSlots; ++i) {
                RemoveSlot(i, 1);
            }
            gameMode = 2;
        }
    } else if (gameMode == 3) {
        gameMode = 0;
    }
}

void BallChase::TrackFlight()
{
    AiBall* ball = Ball();
    if (ball == nullptr) {
        return;
    }
    previousFlightState = flightState;
    // Kept from the first update of the chase, so the flight direction below is measured from
    // where the chase found the ball and not from where it is now.
    if (fullSearch != 0) {
        ballPosition = ball->GetPosition();
    }
    const AiPlayerAction* last = LastBallAction();
    // A flight is followed when the ball is loose and airborne and the last touch was no ground
    // pass, special pass or tackle. For those three the chasers use the roll prediction alone.
    const bool followed = ball->state == AiBall::kLoose && ball->body.m_State == BallPhysics::kAirborne &&
                          IsA(last, AiClassId::PAGROUNDPASS) == 0 && IsA(last, AiClassId::PASPECIALPASS) == 0 &&
                          IsA(last, AiClassId::PATACKLE) == 0;
    const bool atRest = ball->body.m_State == BallPhysics::kAtRest;
    if (atRest) {
        // A ball at rest has no run to predict. Search sees the null and lets the candidates run
        // to the ball itself.
        BallPrediction::Share(rollPrediction, nullptr);
    } else if (rollPrediction == nullptr || predictionLaunch != ball->touchTime ||
               predictionSamples != ball->body.m_SampleCount || predictionExit != ball->exitTime) {
        // Made once per flight: the ball's run to its end. A new launch or
        // a recomputed flight makes it again.
        BallPrediction::Share(rollPrediction, MakeChasePrediction(*ball));
        // Dropped as well, so that the branch for followed flights shares the new run instead of
        // keeping the outdated one.
        BallPrediction::Share(prediction, nullptr);
        predictionLaunch = ball->touchTime;
        predictionSamples = ball->body.m_SampleCount;
        predictionExit = ball->exitTime;
        // The chasers search the new run at once.
        for (BallChaser* c : slots) {
            if (c != nullptr && c->interception != nullptr && c->interception->GetPrediction() != nullptr) {
                c->interception->SetPrediction(rollPrediction);
                c->replanTimer = kNever;
            }
        }
    }
    // The flight data ends here but rollPrediction stays, since a rolling ball is still met along
    // its run. Resetting the segment makes the next followed flight compute its landing again.
    if (!followed) {
        flightState = 0;
        flightSegment = -1;
        BallPrediction::Share(prediction, nullptr);
    } else {
        flightState = 1;
        if (prediction == nullptr) {
            BallPrediction::Share(prediction, rollPrediction);
        }
        // The flight's segment is the one ending at its next bounce: a new
        // bounce ahead starts the next segment.
        const int segment = static_cast<int>(gAiGame->GetBallTrajectoryData().pointIndex);
        if (segment != flightSegment) {
            flightSegment = segment;
            // Seconds of flight from the launch to the bounce: the time since
            // the touch and the time from now to the bounce sample.
            const float land = (AiNow() - ball->touchTime) + ball->body.TimeAtSample(segment) -
                               ball->body.TimeAtSample(ball->body.m_CurrentSample);
            // A window of 0.2 s either side of the landing. For a ball touched 0.5 s ago with the
            // bounce 1.2 s ahead, land is 1.7 and the window runs from 1.5 to 1.9; these are
            // seconds since the touch, not clock times.
            flightWindow[0] = std::max(0.0f, land - 0.2f);
            flightWindow[1] = land + 0.2f;
            flightWindow[2] = land;
            reachTime = land;
            flightPoint = ball->body.GetSamplePosition(segment);
            nextBouncePoint = flightPoint;
            // The drop point: walking back from before the bounce, the first
            // sample high enough to head or no higher than the one after it.
            for (int k = segment - 1; k >= 1; --k) {
                const Vec4 here = ball->body.GetSamplePosition(static_cast<unsigned>(k));
                const Vec4 after = ball->body.GetSamplePosition(static_cast<unsigned>(k + 1));
                // Heights of 1.5, 1.1, 0.6 and then the bounce stop the walk at 1.5. A low flight
                // of 0.5, 0.9, 0.7 and the bounce stops at 0.5, where the ball was still rising.
                // If no sample qualifies, the previous dropPoint remains.
                if (here.y >= 1.4f || here.y <= after.y) {
                    dropPoint = here;
                    break;
                }
            }
            // The direction is horizontal and of unit length, or zero when the bounce lies
            // practically where the chase began.
            const float dx = flightPoint.x - ballPosition.x;
            const float dz = flightPoint.z - ballPosition.z;
            const float len = std::sqrt(dx * dx + dz * dz);
            flightDirection = len > 1e-5f ? Vec4{dx / len, 0.0f, dz / len, 0.0f} : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
            const float now = AiNow();
            for (int i = 0; i < kSlots; ++i) {
                BallChaser* c = slots[i];
                // A new bounce point means the ball has passed the previous one. A chaser without
                // an action whose arrival time is over has missed it, so he leaves and his team
                // may be searched again. Negative arrival times are not treated as missed.
                if (c != nullptr && c->action == nullptr && c->arrivalTime >= 0.0f && c->arrivalTime < now) {
                    if (c->player != nullptr && c->player->team != nullptr && solver != nullptr) {
                        solver->searchTeam[c->player->team->index & 1] = 1;
                    }
                    RemoveSlot(i, 1);
                }
            }
        }
    }
    // Keeps the first known flight state of this chase; later changes do not touch it.
    if (firstFlightState == 2) {
        firstFlightState = flightState;
    }
}

void BallChase::Update()
{
    changedThisFrame = 0;
    const float now = AiNow();
    if (suspended == 1 || BallIsHeld()) {
        // While suspended, or while the ball is held, nothing else is updated; the chase ends as
        // soon as resumeTime lies in the past.
        if (resumeTime < now) {
            Stop();
        }
        return;
    }
    if ((stateFlags & kRestartRequested) != 0) {
        Start();
        if ((stateFlags & kRunning) == 0) {
            return;
        }
    }
    // Once possession mode 1 has been seen, the mark stays, even if the mode changes again.
    // StepChasers and the search below read it.
    if (WorldPossessionMode() == 1) {
        modeOneSeen = 1;
    }
    modeOneLatched = modeOneSeen;
    TrackGameMode();
    TrackFlight();
    // Weeds out chasers who no longer play the ball, before anything counts or steps them. The
    // first matching case decides what happens to him and whether his team is searched again.
    for (int i = 0; i < kSlots; ++i) {
        BallChaser* c = slots[i];
        if (c == nullptr) {
            continue;
        }
        if (c->Has(BallChaser::kBusy) && !c->IsBusy()) {
            // The action he was finishing is over: his team is searched
            // again.
            if (solver != nullptr && c->player != nullptr && c->player->team != nullptr) {
                solver->searchTeam[c->player->team->index & 1] = 1;
            }
            RemoveSlot(i, 1);
        } else if (c->HasGivenUp() && c->giveUpTime < now) {
            // Marked as searched before he goes, so his empty slot alone does not set off a search
            // straight away for the ball he gave up on.
            slotSearched[i] = 1;
            RemoveSlot(i, 1);
        } else if (c->Has(BallChaser::kKeeper) && c->action == nullptr && c->player != nullptr &&
                   c->player->action == nullptr && c->player->pendingRole == nullptr &&
                   IsA(c->player->role, AiClassId::PRRECEIVER) == 0) {
            // A keeper whose own role has taken him back to his goal runs
            // for the ball no more: held in his slot, he would keep the
            // field players from being sent after a ball he left lying.
            RemoveSlot(i, 0);
        } else if (c->roleHandedOut && !c->Has(BallChaser::kKeeper) && c->action == nullptr && c->player != nullptr &&
                   gAiGame != nullptr && gAiGame->GetGameStateId() == AiClassId::GSNORMALPLAY &&
                   c->player->action == nullptr && c->player->pendingRole == nullptr &&
                   IsA(c->player->role, AiClassId::PRBALLUSER) == 0) {
            // A field player whose receiving role was replaced while he
            // was busy (his team's roles refreshed as the tackle he made
            // won the ball) no longer plays the ball: he stood beside it
            // in his slot for the rest of the chase. His side is searched
            // again, and whoever goes gets the receiving role.
            if (solver != nullptr && c->player->team != nullptr) {
                solver->searchTeam[c->player->team->index & 1] = 1;
            }
            RemoveSlot(i, 0);
        }
    }
    Recount();
    if (finished == 1) {
        return;
    }
    // A chase asked to finish waits for its last chaser to leave; from then on Update returns at
    // the check above.
    if (chaserCount == 0 && finishPending == 1) {
        finished = 1;
        return;
    }
    // The toucher's side alone is searched after his own touch (a control, a
    // block, a trick); while its chaser has no meeting point with the ball,
    // the side left out is searched again twice a second. Otherwise a ball
    // he cannot reach lay for nobody once it stopped.
    if (StateAllowsChase() && static_cast<int>(now / AiFrameTime() + 0.5f) % kLeftOutSearchFrames == 0) {
        for (int t = 0; t < 2; ++t) {
            const BallChaser* other = slots[t ^ 1];
            if (slots[t] == nullptr && other != nullptr && other->WithoutPoint()) {
                ResearchTeam(t, kNever);
            }
        }
        Recount();
    }
    // A search is due when nobody chases, on the first update, or when a slot lost a chaser who
    // had been given his role.
    bool search = chaserCount == 0 || fullSearch == 1;
    for (int t = 0; t < 2; ++t) {
        if (slots[t] == nullptr && slotSearched[t] == 0) {
            // Marked at once, so one loss leads to one search and not to one per frame.
            slotSearched[t] = 1;
            search = true;
        }
    }
    if (search && StateAllowsChase()) {
        // Once arrival has begun a new search would disturb it, so it is held back unless
        // possession mode 1 has been seen.
        if (modeOneSeen == 1 || arrivalPhase == 0) {
            Search();
        }
    } else {
        for (int t = 0; t < 2; ++t) {
            // Requests for a single team are served in frames without a general search. Serving
            // one uses up the team's permission, which Start renews.
            if (researchAllowed[t] == 1 && researchRequest[t] == 1) {
                ResearchTeam(t, kNever);
                researchAllowed[t] = researchRequest[t] = 0;
            }
        }
    }
    Recount();
    // In a state that allows no chase, the remaining chasers are kept but not stepped, and the
    // chase stops when the last one is gone.
    if (!StateAllowsChase()) {
        if (chaserCount == 0) {
            Stop();
        }
        return;
    }
    if (chaserCount == 0 && gAiGame != nullptr && gAiGame->GetGameStateId() == AiClassId::GSDEADBALL) {
        fullSearch = 0;
        return;
    }
    StepChasers();
    if (arrivalPhase == 1) {
        // In arrival phase 1 everything hangs on the active chaser. If he has gone, the chase is
        // rebuilt from nothing instead of being patched.
        if (activeSlot < 0 || activeSlot >= kSlots || slots[activeSlot] == nullptr || chaserCount == 0) {
            Stop();
            Start();
            return;
        }
    } else {
        // The active chaser is chosen first because the possession update reads activeSlot, and
        // the notActive marks have to match the final choice.
        ChooseActive();
        UpdatePossession();
        for (int i = 0; i < kSlots; ++i) {
            if (slots[i] != nullptr) {
                slots[i]->notActive = i == activeSlot ? 0 : 1;
            }
        }
        if (AiPlayer* taker = FindTaker()) {
            lastTaker = taker;
            // The others are removed and the chase is stopped before the taker's control starts,
            // so their role refreshes are over by the time he gets the ball.
            for (int i = 0; i < kSlots; ++i) {
                RemoveSlot(i, 1);
            }
            Stop();
            // His control takes the ball where it is.
            PaControl::TakeBallNow(taker);
            return;
        }
    }
    if (BallChaser* keeper = slots[2];
        keeper != nullptr && keeper->Has(BallChaser::kKeeper) && keeper->action == nullptr &&
        IsA(keeper->player != nullptr ? keeper->player->role : nullptr, AiClassId::PRKEEPERRCV) != 0 &&
        static_cast<PrKeeperRcv*>(keeper->player->role)->HasGivenUpBall()) {
        RemoveSlot(2, 1);
    }
    fullSearch = 0;
    if (takeTurns == 1) {
        // Passes the turn to the next filled slot, wrapping round. With slots 0 and 2 filled and
        // the turn at 0, slot 1 is skipped and 2 is next; a lone chaser gets his own slot back.
        for (int step = 1; step <= kSlots; ++step) {
            const int next = (turnSlot + step) % kSlots;
            if (slots[next] != nullptr) {
                turnSlot = next;
                break;
            }
        }
    }
}

void BallChase::StepChasers()
{
    // Touches are decided on while arrival has not begun and play is not dead; otherwise the
    // chasers are merely moved on.
    const bool deciding = gameMode != 2 && arrivalPhase == 0;
    BallChaser* a = slots[0];
    BallChaser* b = slots[1];
    // The two teams' chasers become each other's partners when both exist. The links are rebuilt
    // on each call because slots change between calls.
    if (a != nullptr && b != nullptr) {
        a->partner = b;
        b->partner = a;
    } else {
        for (BallChaser* c : slots) {
            if (c != nullptr) {
                c->partner = nullptr;
            }
        }
    }
    if (slots[2] != nullptr) {
        slots[2]->partner = nullptr;
        if (const AiPlayer* k = slots[2]->player; k != nullptr && k->team != nullptr) {
            // The handling keeper is paired with the other team's chaser: a keeper of team 0 gets
            // slot 1. That chaser's own partner is still the field player in slot 0.
            slots[2]->partner = slots[(k->team->index & 1) ^ 1];
        }
    }
    for (int i = 0; i < kSlots; ++i) {
        BallChaser* c = slots[i];
        if (c == nullptr) {
            continue;
        }
        c->ResumeAfterEndedAction();
        // When turns are taken and several players chase, only the slot whose turn it is weighs
        // its next touch in this frame; the others just continue their run below.
        if (deciding && !c->HasGivenUp() && !c->Has(BallChaser::kActionStarted) &&
            (takeTurns == 0 || chaserCount == 1 || turnSlot == i)) {
            const bool lateLatch = c->Has(BallChaser::kPassChase) && modeOneLatched != 0;
            // A pass chaser keeps the touch window he has once possession mode 1 has been seen.
            if (!lateLatch) {
                c->ChooseTouchWindow(c->partner, 0.0f, reachTime);
            }
            // His first touch is decided on from his role's request.
            RefreshContact(i);
            // RefreshContact can empty the slot, so the pointer is read again before it is used.
            c = slots[i];
            if (c == nullptr) {
                continue;
            }
        }
        if (!c->Has(BallChaser::kActionStarted)) {
            c->Update();
        }
    }
}

// Gives possession to the active chaser's team at most once per chase. It waits until the first
// update is over, the ball is not in a followed flight, and two frames have passed since the last
// touch.
void BallChase::UpdatePossession()
{
    if (possessionSet != 0 || fullSearch != 0 || flightState == 1 || flightState == 2) {
        return;
    }
    const AiBall* ball = Ball();
    if (ball != nullptr && AiNow() - ball->touchTime < 2.0f * AiFrameTime()) {
        return;
    }
    if (activeSlot < 0 || slots[activeSlot] == nullptr) {
        return;
    }
    possessionSet = 1;
    // An active keeper in slot 2 uses up the one chance without changing the possession.
    if (activeSlot == 2) {
        return;
    }
    AiPlayer* p = slots[activeSlot]->player;
    AiGame* game = gAiGame;
    // The possession modes are recomputed on a real change of team, not when the same side wins
    // its own ball back.
    if (p != nullptr && p->team != nullptr && game != nullptr && game->lastPossessionTeam != p->team->index) {
        game->lastPossessionTeam = p->team->index;
        game->lastPossessionTime = AiNow();
        game->UpdatePossessionModes(p);
    }
}

// ------------------------------------------------------------------ search

BallChaser* BallChase::MakeChaser(const ChaseCandidate& candidate)
{
    // Builds a chaser from a candidate but does not put him in a slot; InstallCandidate does that
    // and fills in his times and meeting point.
    BallChaser* chaser = new BallChaser(candidate.player);
    if (chaser == nullptr) {
        return nullptr;
    }
    chaser->flags = candidate.flags | BallChaser::kSolverMark;
    chaser->interception = new BallInterception(candidate.player, 1);
    if (chaser->interception != nullptr && candidate.search != nullptr) {
        // He works on the same predicted run that the solver judged him by, so both speak of the
        // same ball path.
        chaser->interception->SetPrediction(candidate.search->GetPrediction());
    }
    AiPlayer* p = candidate.player;
    if (IsA(p->action, AiClassId::PACOLLISIONRESPONSE) != 0) {
        p->EndAction();
    }
    // His one-time action still has its contact to come. kBusy keeps him from being resolved or
    // sent running, and Update removes him when he is no longer busy.
    if (IsA(p->action, AiClassId::PAONETIME) != 0 &&
        (static_cast<const PaOneTime*>(p->action)->oneTimeFlags & PaOneTime::kContactOver) == 0) {
        // He finishes his own action first.
        chaser->flags |= BallChaser::kBusy;
        chaser->HoldPlan();
    }
    const AiPlayerAction* last = LastBallAction();
    if (chaser->Has(BallChaser::kPassChase) && IsA(last, AiClassId::PASPECIALPASS) != 0) {
        const Vec4& aim = static_cast<const PaOneTime*>(last)->launchTarget;
        const float dx = aim.x - p->position.x;
        const float dz = aim.z - p->position.z;
        // The limit is squared, so he counts as standing at the special pass's target within about
        // 0.32 of it, and his move request then carries no target point.
        if (dx * dx + dz * dz <= 0.1f) {
            p->RequestMove(0, 1, 6, 0, 1.0f);
        }
    }
    if (!chaser->Has(BallChaser::kPassDetailC) && !chaser->Has(BallChaser::kBusy)) {
        chaser->Resolve(chaser->Has(BallChaser::kKeeperHandles) ? 0 : 1);
    }
    return chaser;
}

// Puts a candidate in a slot if he improves on whoever is there. A candidate without a run can
// fill an empty slot but cannot replace anyone.
void BallChase::InstallCandidate(int slot, ChaseCandidate* candidate)
{
    if (slot < 0 || slot >= kSlots || candidate == nullptr || candidate->player == nullptr) {
        return;
    }
    const float now = AiNow();
    const bool noPoint = candidate->hasRun == 0;
    BallChaser* old = slots[slot];
    // The keeper's slot is not passed to another player while it is taken.
    if (slot == 2 && old != nullptr && old->player != candidate->player) {
        return;
    }
    if (old != nullptr) {
        // The same player is renewed when his chaser lacks a meeting point or was not marked by
        // the solver; otherwise his chaser goes on undisturbed.
        if (old->player == candidate->player) {
            if (old->Has(BallChaser::kKeeperHandles) || noPoint) {
                return;
            }
            if (!old->Has(BallChaser::kNoMeetingPoint) && old->Has(BallChaser::kSolverMark)) {
                return;
            }
        } else {
            if (noPoint) {
                return;
            }
            if (!old->Has(BallChaser::kNoMeetingPoint)) {
                // The margin prevents swaps over tiny gains. If the present chaser arrives at
                // 12.0, a newcomer must arrive before 11.9, or before 11.6 while the ball is in a
                // followed flight.
                const float margin = flightState == 1 ? 0.4f : 0.1f;
                const float oldEarlier = std::min(old->arrivalTime, old->secondTime);
                if (!(now + candidate->time < oldEarlier - margin)) {
                    return;
                }
            }
        }
        // A role refresh is needed only when the player changes; the same man goes straight on.
        // The old chaser is deleted here, and later code compares his pointer with null but does
        // not follow it.
        RemoveSlot(slot, old->player != candidate->player ? 1 : 0);
    }
    BallChaser* chaser = MakeChaser(*candidate);
    if (chaser == nullptr) {
        return;
    }
    slots[slot] = chaser;
    if (old == nullptr && chaser->Has(BallChaser::kPassChase)) {
        activeSlot = slot;
    }
    if (!noPoint) {
        // The candidate's time is counted from now; a chaser stores it as a clock time.
        chaser->arrivalTime = chaser->secondTime = now + candidate->time;
        chaser->meetingPoint = candidate->target;
    } else {
        chaser->flags |= BallChaser::kNoMeetingPoint;
        chaser->arrivalTime = chaser->secondTime = kNever;
    }
    chaser->startPosition = candidate->player->position;
    // Tells HandOutRoles that this chaser still needs his role.
    newChaser[slot] = 1;
    changedThisFrame = 1;
}

void BallChase::Search()
{
    const bool fresh = solver == nullptr;
    if (fresh) {
        solver = new ChaseSolver;
        if (solver == nullptr) {
            return;
        }
    }
    const bool anyChaser = slots[0] != nullptr || slots[1] != nullptr || slots[2] != nullptr;
    for (int t = 0; t < 2; ++t) {
        // Beside another chaser, a team whose empty slot was searched
        // already is left out; with nobody chasing both teams are searched.
        solver->teamEnabled[t] = anyChaser && slots[t] == nullptr && slotSearched[t] != 0 ? 0 : 1;
        // With nobody chasing after the first update, both sides are searched, which lifts the
        // limit to the toucher's side that Start may have set.
        if (!anyChaser && fullSearch == 0) {
            solver->searchTeam[t] = 1;
        }
        solver->currentChaser[t] = slots[t] != nullptr ? slots[t]->player : nullptr;
    }
    solver->keeperSlotFilled = slots[2] != nullptr ? 1 : 0;
    if (rollPrediction == nullptr) {
        // The ball is at rest: the candidates run to it.
        BallPrediction::Share(solver->flightPrediction, nullptr);
        BallPrediction::Share(solver->rollPrediction, nullptr);
    }
    solver->SetPredictions(flightState == 1 ? prediction : nullptr, rollPrediction);
    solver->Refresh(fresh ? 1 : fullSearch);
    // The count is provisional. If StepSets ends the search early no candidate is installed, and
    // Update counts the slots again right after.
    chaserCount = 0;
    if (solver->StepSets()) {
        return;
    }
    solver->PickBest();
    // On the first update of a followed flight a second pass searches again for each team that
    // found nobody with a meeting point.
    const int passes = fullSearch == 1 && flightState == 1 ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int t = 0; t < 2; ++t) {
            ChaseCandidateSet& set = solver->sets[t];
            ChaseCandidate* best = set.GetBest();
            ChaseCandidate* keeper = set.keeperPresent != 0 ? &set.keeperCandidate : nullptr;
            // A keeper allowed to handle gets slot 2 and his team still sends a field player. A
            // keeper who may not handle competes with the best field player for the team's single
            // slot.
            if (keeper != nullptr && set.keeperMayNotHandle == 0) {
                keeper->flags |= BallChaser::kKeeperHandles;
                InstallCandidate(2, keeper);
                InstallCandidate(t, best);
                continue;
            }
            const BallChaser* opponent = slots[t ^ 1];
            const float opponentArrival =
                opponent != nullptr && !opponent->WithoutPoint() ? opponent->arrivalTime : kNever;
            const int pick = ChooseKeeperOrOutfield(best, keeper, opponentArrival, AiNow());
            InstallCandidate(t, pick == 1 ? keeper : best);
        }
        if (pass + 1 < passes) {
            for (int t = 0; t < 2; ++t) {
                solver->searchTeam[t] = slots[t] != nullptr && !slots[t]->WithoutPoint() ? 0 : 1;
            }
            solver->Refresh(0);
            solver->PickBest();
        }
    }
    Recount();
    if (chaserCount > 0) {
        // The contest comes after the handicap is computed, and both are repeated when a team's
        // chaser is exchanged below, since the arrival times have changed.
        ComputeHandicap();
        Contest(1);
    }
    if (fullSearch == 1) {
        // A chaser of an untargeted pass whom the other team's chaser beats
        // to the ball by more than 0.1 s: his team may have a better man.
        for (int t = 0; t < 2; ++t) {
            const BallChaser* own = slots[t];
            const BallChaser* other = slots[t ^ 1];
            if (own == nullptr || other == nullptr || !own->Has(BallChaser::kPassChase) ||
                !own->Has(BallChaser::kPassDetailB) || other->Has(BallChaser::kNoMeetingPoint) ||
                other->Has(BallChaser::kBusy) || !(other->arrivalTime < own->secondTime - 0.1f)) {
                continue;
            }
            if (ResearchTeam(t, kNever) == 1) {
                ComputeHandicap();
                Contest(0);
            }
        }
        Recount();
    }
    if (chaserCount > 0) {
        HandOutRoles();
        if (flightState == 1 && slots[0] != nullptr && slots[1] != nullptr) {
            ComputeFiftyFifty();
        }
        for (int t = 0; t < 2; ++t) {
            // The limits on sides applied to this search; later ones start with both teams
            // enabled.
            solver->searchTeam[t] = 1;
            solver->teamEnabled[t] = 1;
        }
        if (fullSearch == 1 && !CanBallUserAct()) {
            solver->MakeCrossPicks(slots[0] != nullptr ? slots[0]->player : nullptr,
                                   slots[1] != nullptr ? slots[1]->player : nullptr, randomB.NextUnit());
            for (int t = 0; t < 2; ++t) {
                SetCrossPick(t, solver->crossPick[t], solver->crossTarget[t]);
            }
        }
    }
    // Chasers take turns deciding, unless one of them is following up his own touch; he must be
    // able to decide in every frame.
    takeTurns = 1;
    for (const BallChaser* c : slots) {
        if (c != nullptr && c->Has(BallChaser::kOwnFollowUp)) {
            takeTurns = 0;
        }
    }
}

// Looks for a better chaser for one team and returns 1 if he was exchanged. A tracked pass's
// receiver and passer are not replaced, and a failed search leaves the present chaser where he is.
int BallChase::ResearchTeam(int team, float limit)
{
    if (team < 0 || team > 1) {
        return 0;
    }
    BallChaser* current = slots[team];
    if (current != nullptr && current->Has(BallChaser::kPassReceiver | BallChaser::kPasser)) {
        return 0;
    }
    if (solver == nullptr) {
        solver = new ChaseSolver;
        if (solver == nullptr) {
            return 0;
        }
    }
    solver->SetPredictions(flightState == 1 ? prediction : nullptr, rollPrediction);
    solver->SearchTeamAlone(team, limit);
    solver->currentChaser[team] = current != nullptr ? current->player : nullptr;
    solver->Refresh(0);
    solver->PickBest();
    // Both sides are enabled again at once, so the search for one team does not narrow the next
    // general one.
    solver->teamEnabled[0] = solver->teamEnabled[1] = 1;
    solver->searchTeam[0] = solver->searchTeam[1] = 1;
    ChaseCandidate* best = solver->sets[team].GetBest();
    if (best == nullptr || best->hasRun == 0) {
        return 0;
    }
    const float now = AiNow();
    // The newcomer must be more than 0.1 s quicker. With the present arrival at 20.0 and the clock
    // at 18.0, his time has to be under 1.9.
    if (current != nullptr && !(now + best->time < current->arrivalTime - 0.1f)) {
        return 0;
    }
    // Saved before RemoveSlot deletes the present chaser. These flags describe the pass and not
    // the man, so his successor takes them over.
    const std::uint32_t inherited =
        current != nullptr ? current->flags & (BallChaser::kIntoSpace | BallChaser::kSpecialPass |
                                               BallChaser::kPassReceiver | BallChaser::kThrowInReceiver)
                           : 0u;
    RemoveSlot(team, 1);
    InstallCandidate(team, best);
    if (slots[team] != nullptr) {
        slots[team]->flags = (slots[team]->flags | inherited) & ~BallChaser::kPassChase;
    }
    HandOutRoles();
    return 1;
}

// Gives newly installed chasers their receiving role and sends them running. Chasers who already
// went through here are skipped, so calling it after each exchange is harmless to them.
void BallChase::HandOutRoles()
{
    const float now = AiNow();
    for (int i = 0; i < kSlots; ++i) {
        BallChaser* c = slots[i];
        if (c == nullptr || newChaser[i] == 0 || c->player == nullptr) {
            continue;
        }
        newChaser[i] = 0;
        // From now on an empty slot counts as a lost chaser, and Update will search once to
        // replace him.
        slotSearched[i] = 0;
        AiPlayer* p = c->player;
        const TeamPassTracker* tracker = p->team != nullptr ? p->team->passTracker : nullptr;
        if (tracker != nullptr && tracker->IsTracking() && tracker->GetReceiver() == p) {
            c->flags |= BallChaser::kPassReceiver;
            stateFlags |= kFromTrackedPass;
        }
        if (tracker != nullptr && tracker->IsTracking() && tracker->GetPasser() == p) {
            c->flags |= BallChaser::kPasser;
        }
        const bool handles = c->Has(BallChaser::kKeeperHandles);
        // A keeper already in his receiving role keeps it whether or not he may handle; a field
        // player keeps a PrReceiver in the same way.
        const bool keepsKeeperRole = c->Has(BallChaser::kKeeper) && IsA(p->role, AiClassId::PRKEEPERRCV) != 0;
        if (keepsKeeperRole || (!handles && IsA(p->role, AiClassId::PRRECEIVER) != 0)) {
            // His receiving role goes on; what he was to become next does
            // not.
            if (!keepsKeeperRole || handles) {
                p->ClearPendingRole();
            }
        } else {
            PrReceiver* role = handles ? new PrKeeperRcv(p) : new PrReceiver(p);
            if (role != nullptr) {
                role->Start();
            }
        }
        // Read from the player and not taken from the pointer above, so the link goes to the role
        // he really holds, be it new or kept.
        PrReceiver* role = IsA(p->role, AiClassId::PRRECEIVER) != 0 ? static_cast<PrReceiver*>(p->role) : nullptr;
        if (role != nullptr) {
            role->LinkChaser(c);
            role->ClearMoveHistory();
            role->ResetRequestSlots();
        }
        c->roleFlags = c->flags;
        c->roleHandedOut = true;
        c->lastSideStep = kUnset;
        if (c->Has(BallChaser::kPassChase)) {
            // Set after the first copy to roleFlags, so the copy is made again to hold this flag
            // too.
            c->flags |= BallChaser::kRoleGiven;
            c->roleFlags = c->flags;
            if (c->Has(BallChaser::kIntoSpace)) {
                const float dx = p->target.x - p->position.x;
                const float dz = p->target.z - p->position.z;
                const float len = std::sqrt(dx * dx + dz * dz);
                // The unit direction from the player to his current target, or zero when he
                // already stands on it.
                c->intoSpaceDirection = len > 1e-5f ? Vec4{dx / len, 0.0f, dz / len, 0.0f} : Vec4{};
            }
            // An arrival time already past would make him look late from the start, so it is
            // replaced by kNever.
            if (c->arrivalTime != kNever && c->arrivalTime >= 0.0f && c->arrivalTime < now) {
                c->arrivalTime = kNever;
            }
            StartOwnTouchChase(c);
        }
        if (c->Has(BallChaser::kNoMeetingPoint)) {
            continue;
        }
        // A keeper who may handle is not sent to the meeting point from here; his interception is
        // cleared instead.
        if (handles) {
            if (c->interception != nullptr) {
                c->interception->Clear();
            }
        } else if (!c->Has(BallChaser::kBusy)) {
            p->RetargetIfMoved(c->meetingPoint, 0.66f);
            p->RequestMoveTowards(0, 1, 6, 0, 1.0f, 1, nullptr, c->meetingPoint);
        }
    }
}

// Sends a player after his own touch when the ball will leave the pitch before he can meet it. He
// runs to the flight's bounce point; the other cases are left to the arrival decision.
void BallChase::StartOwnTouchChase(BallChaser* chaser)
{
    if (chaser == nullptr || !chaser->Has(BallChaser::kOwnTouch) || chaser->Has(BallChaser::kBusy) ||
        !chaser->Has(BallChaser::kOwnFollowUp | BallChaser::kControlFollowUp | BallChaser::kLastToucher)) {
        return;
    }
    // The next touch itself is the arrival decision's; a ball he cannot
    // meet before it leaves the pitch is run after at full speed.
    const AiBall* ball = Ball();
    if (chaser->Has(BallChaser::kNoMeetingPoint) && ball != nullptr && (ball->stateFlags & AiBall::kLeavesPitch) != 0) {
        chaser->RunTo(flightPoint, 1.0f);
    }
}

// ------------------------------------------------------------------ hand-over

float BallChase::HandOverRadius(int difficulty)
{
    // Lower difficulty numbers give a wider reach. FindTaker passes 4 when there is no
    // environment, which gets the smallest radius.
    switch (difficulty) {
    case 0: return 0.40f;
    case 1: return 0.38f;
    case 2: return 0.35f;
    case 3: return 0.33f;
    default: return 0.25f;
    }
}

// Finds the human-controlled player who may simply take a loose ball beside him. The ball must be
// no higher than 0.2, and the nearest qualifying player wins; null means nobody does.
AiPlayer* BallChase::FindTaker()
{
    AiGame* game = gAiGame;
    AiBall* ball = Ball();
    if (game == nullptr || ball == nullptr || ball->state != AiBall::kLoose || ball->GetPosition().y > 0.2f) {
        return nullptr;
    }
    const MatchEnvironment* env = MatchEnvironment::Instance();
    const float radius = HandOverRadius(env != nullptr ? env->GetDifficulty() : 4);
    const float reach2 = radius * radius;
    const float now = AiNow();
    const float frame = AiFrameTime();
    const Vec4 from = ball->GetPosition();
    const Vec4 v = ball->GetVelocity();
    // The test covers the path the ball travels in one frame, not just a point. At a speed of 20
    // and 60 frames a second that is 0.33, more than the smallest radius, so a fast ball cannot
    // slip past between frames.
    const Vec4 to{from.x + v.x * frame, from.y + v.y * frame, from.z + v.z * frame, 1.0f};
    int skipTeam = -1;
    // While a pass chaser is active his team is left out, so a teammate does not take the pass on
    // its way. The -1 above matches no team.
    if (activeSlot >= 0 && slots[activeSlot] != nullptr && slots[activeSlot]->Has(BallChaser::kPassChase) &&
        slots[activeSlot]->player != nullptr && slots[activeSlot]->player->team != nullptr) {
        skipTeam = slots[activeSlot]->player->team->index;
    }
    AiPlayer* taker = nullptr;
    float bestDistance = 3e30f;
    for (AiTeam* team : game->teams) {
        if (team == nullptr || team->index == skipTeam) {
            continue;
        }
        for (AiPlayer* p : team->players) {
            if (p == nullptr || p->IsHumanControlled() == 0 || p->IsInjured() != 0 || p->IsLyingOnGround() != 0) {
                continue;
            }
            // The last toucher is barred after launching the ball, and for 0.05 s after another
            // touch, so he does not collect it again at once.
            if (ball->lastToucher == p && (ball->touchKind == AiBall::kTouchLaunched || now - ball->touchTime < 0.05f)) {
                continue;
            }
            if (p->action != nullptr && IsA(p->action, AiClassId::PACOLLISIONRESPONSE) == 0) {
                continue;
            }
            if (IsA(p->role, AiClassId::PRPOSSESSOR) != 0) {
                continue;
            }
            const int kind = p->motionPlan != nullptr ? p->motionPlan->GetParam(0) : -1;
            // He must be steered by the stick and be accelerating noticeably; a player without a
            // motion plan has kind -1 and is passed over.
            if (kind != MotionUnit::CServerSidePlan::kKindStick || !(p->motionHistory.AccelerationMagnitude() > 0.5f)) {
                continue;
            }
            // Set before the distance test, so players who turn out to be too far away get it as
            // well.
            p->SetHoldOffTime(2.0f * frame);
            const float d0 = SegmentDistanceSquared(p->GetBonePosition(26), from, to);
            const float d1 = SegmentDistanceSquared(p->GetBonePosition(22), from, to);
            // One of the two bones within reach is enough. The values are squared: a radius of
            // 0.25 is compared as 0.0625.
            if (d0 > reach2 && d1 > reach2) {
                continue;
            }
            const float d = std::min(d0, d1);
            // The strict comparison keeps the player met first when two are equally near.
            if (d < bestDistance) {
                bestDistance = d;
                taker = p;
            }
        }
    }
    return taker;
}

// ------------------------------------------------------------------ timing table

BallChaseTimingTable* BallChaseTimingTable::Create()
{
    // Creates the table on the first call and returns the same one afterwards. A failed allocation
    // gives null, which RemoveSlot tests for.
    if (ms_pInstance == nullptr) {
        ms_pInstance = new (std::nothrow) BallChaseTimingTable;
    }
    return ms_pInstance;
}

void BallChaseTimingTable::Destroy()
{
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

// Stores a player's time span, overwriting his earlier one if he has an entry. It returns false
// for a null player or when the table is full.
bool BallChaseTimingTable::Register(AiPlayer* player, float start, float end)
{
    if (player == nullptr) {
        return false;
    }
    Slot* free = nullptr;
    for (Slot& slot : slots) {
        if (slot.player == player) {
            free = &slot;
            break;
        }
        // The first free entry is remembered but the search goes on, because the player's own
        // entry may come later; stopping here would list him twice.
        if (free == nullptr && slot.player == nullptr) {
            free = &slot;
        }
    }
    if (free == nullptr) {
        return false;
    }
    free->player = player;
    free->times[0] = start;
    free->times[1] = end;
    return true;
}

// Resets the player's entry to its defaults, which frees it for another. A null player must not
// match, since free entries hold null.
void BallChaseTimingTable::Unregister(const AiPlayer* player)
{
    for (Slot& slot : slots) {
        if (player != nullptr && slot.player == player) {
            slot = Slot{};
        }
    }
}
