/*
 * Finds the player of each team who should run to the ball, and where he meets it.
 * ChaseSolver::Refresh hands a ball prediction and the per-team inputs to two candidate sets,
 * whose Build lists the players; PickBest then solves their interception searches, chooses one,
 * marks his flags and drops him when he misses the time limit. Limits and current chasers must be
 * set before Refresh, which copies them into the sets, and PickBest resets them afterwards.
 * MakeCrossPicks is a separate path: it computes its own flight and picks players to attack a
 * cross.
 */
#include "matchai/onball/ChaseSolver.h"

#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/BallInterception.h"
#include "match/BallPrediction.h"
#include "match/MatchEnvironment.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/TeamPassTracker.h"
#include "matchai/team/setpieces/PrKeeperRcv.h"

#include <algorithm>
#include <cmath>

namespace {

// The same value as the 9e20f defaults in the header, which lets PickBest compare a time limit
// with it exactly to see that none is set.
constexpr float kNever = 9e20f;

// Straight-line time over the ground, ignoring height: dx 6, dz 8 and a speed of 5 give 10 / 5 = 2
// seconds. A speed of zero or less counts as 1, so the division stays finite.
float RunEstimate(const AiPlayer* player, const Vec4& ball)
{
    const float dx = ball.x - player->position.x;
    const float dz = ball.z - player->position.z;
    const float speed = player->runSpeed > 0.0f ? player->runSpeed : 1.0f;
    return std::sqrt(dx * dx + dz * dz) / speed;
}


// Whether the player may be listed as a candidate now.
bool MayChase(const AiPlayer* player, const AiPlayer* current)
{
    // The current chaser is left out so that the search offers somebody else; with a null current
    // nobody is left out for this reason.
    if (player == nullptr || player == current || player->IsInjured() != 0) {
        return false;
    }
    if (IsA(player->role, AiClassId::PRRECEIVER) != 0 || IsA(player->role, AiClassId::PREFFECT) != 0) {
        return false;
    }
    if (IsA(player->role, AiClassId::PRFREEKICKTAKER) != 0) {
        return false;
    }
    if (player->action != nullptr) {
        // A one-touch action that has made its contact may be followed.
        return IsA(player->action, AiClassId::PAONETIME) != 0 &&
               (static_cast<const PaOneTime*>(player->action)->oneTimeFlags & PaOneTime::kContactOver) != 0;
    }
    return true;
}

// The chaser flags a pass hands its receiver: detail A from the pass's
// announced bit, B from its registered bit when it has no target character,
// C while it does not wait.
std::uint32_t PassDetails(const AiPlayerAction* last)
{
    if (IsA(last, AiClassId::PAPASS) == 0) {
        return 0u;
    }
    const PaPass* pass = static_cast<const PaPass*>(last);
    std::uint32_t flags = 0;
    if ((pass->passFlags & PaPass::kAnnounced) != 0) {
        flags |= BallChaser::kPassDetailA;
    }
    if ((pass->passFlags & PaPass::kRegistered) != 0 && pass->target == nullptr) {
        flags |= BallChaser::kPassDetailB;
    }
    if ((pass->passFlags & PaPass::kWaits) == 0) {
        flags |= BallChaser::kPassDetailC;
    }
    return flags;
}

// A through ground pass, or an air pass (not the keeper's) played ahead of
// its receiver.
bool PlayedIntoSpace(const AiPlayerAction* last)
{
    if (IsA(last, AiClassId::PATHROUGHGROUNDPASS) != 0) {
        return true;
    }
    return IsA(last, AiClassId::PAAIRPASS) != 0 && IsA(last, AiClassId::PAKEEPERAIRPASS) == 0 &&
           static_cast<const PaPass*>(last)->leadPass != 0;
}

}  // namespace

bool BallLeavesWithin(float seconds)
{
    const AiBall* ball = gAiGame != nullptr ? gAiGame->ball : nullptr;
    if (ball == nullptr) {
        return false;
    }
    // A ball already out of play counts as leaving, whatever the number of seconds asked for.
    if ((ball->stateFlags & AiBall::kOutOfPlay) != 0) {
        return true;
    }
    // A ball at rest, or one whose exit time has passed without its going
    // out, does not leave (the flight's mark is from before it stopped).
    const float now = AiNow();
    // With the clock at 50, an exit at 50.08 is within Refresh's 0.1 seconds, and one at 50.2 is
    // not.
    return (ball->stateFlags & AiBall::kLeavesPitch) != 0 && ball->body.m_State != BallPhysics::kAtRest &&
           ball->exitTime >= now && ball->exitTime - now < seconds;
}

// ------------------------------------------------------------------ candidate

void ChaseCandidate::Reset()
{
    // The candidate owns its search and has no destructor, so the search must be deleted before
    // the assignment overwrites the pointer.
    delete search;
    *this = ChaseCandidate{};
}

void ChaseCandidate::Solve()
{
    // Cleared first, so that a failed search leaves no run and an endless time, whatever an
    // earlier solve found; the target is not cleared and counts only while hasRun is set.
    hasRun = 0;
    time = kNever;
    if (player == nullptr) {
        return;
    }
    BallPrediction* on = search != nullptr ? search->GetPrediction() : nullptr;
    // A prediction the ball has run past leaves the ball itself.
    if (on != nullptr && on->FindFirstFutureEntry() < 0) {
        on = nullptr;
    }
    if (on == nullptr) {
        // A ball at rest: run to it.
        target = gAiGame != nullptr ? gAiGame->GetBallPosition() : target;
        // Here the time is the player's own estimated run, while with a prediction it is the
        // moment the ball reaches the meeting point. This path always offers a run.
        time = RunEstimate(player, target);
        hasRun = 1;
        return;
    }
    search->Clear();
    if (search->Solve() != 0 && search->chosen >= 0) {
        target = on->GetEntryPosition(search->chosen);
        target.w = 1.0f;
        // An entry the ball has just passed would give a negative time, so it is raised to 0.
        time = std::max(0.0f, on->GetEntryTimeFromNow(search->chosen));
        hasRun = 1;
    }
}

// ------------------------------------------------------------------ set

ChaseCandidateSet::~ChaseCandidateSet() { Clear(); }

void ChaseCandidateSet::Clear()
{
    // Goes through all the slots rather than the first count of them. The team, the time limit and
    // the other inputs stay as they are; Refresh writes those after this call.
    for (ChaseCandidate& c : candidates) {
        c.Reset();
    }
    keeperCandidate.Reset();
    count = 0;
    best = -1;
    keeperPresent = 0;
    hasPrediction = 0;
    BallPrediction::Share(prediction, nullptr);
    dirty = 1;
}

// The player must not be null, since he is asked at once whether he is a keeper. Beyond
// kMaxCandidates the call does nothing. The new search belongs to the slot until Clear resets it.
void ChaseCandidateSet::Add(AiPlayer* player, std::uint32_t flags, BallPrediction* on)
{
    if (count >= kMaxCandidates) {
        return;
    }
    ChaseCandidate& c = candidates[count++];
    c.player = player;
    c.flags = flags | (player->IsKeeper() != 0 ? BallChaser::kKeeper : 0u);
    c.search = new BallInterception(player, 1);
    if (c.search != nullptr && on != nullptr) {
        c.search->SetPrediction(on);
    }
    c.estimate = gAiGame != nullptr ? RunEstimate(player, gAiGame->GetBallPosition()) : kNever;
}

// Adds flags to the chosen candidate from the newest touch. PickBest runs it before the time limit
// test, so a pass chase marked here also exempts him from that limit.
void ChaseCandidateSet::MarkBest()
{
    ChaseCandidate* chosen = GetBest();
    const AiGame* game = gAiGame;
    if (chosen == nullptr || chosen->player == nullptr || game == nullptr) {
        return;
    }
    const AiBall* ball = game->ball;
    const AiPlayerAction* last = game->GetBallNewestTouch();
    const AiPlayer* actor = last != nullptr ? last->GetPlayer() : nullptr;
    const bool passChase = (chosen->flags & BallChaser::kPassChase) != 0;
    // A candidate made by BuildOwnTeam already carries the pass chase and got his toucher flags
    // there, so this is only for candidates from the general list.
    if (!passChase && ball != nullptr && ball->lastToucher == chosen->player) {
        chosen->flags |= BallChaser::kLastToucher;
    }
    if (actor == chosen->player && IsA(last, AiClassId::PATACKLE) != 0) {
        chosen->flags |= BallChaser::kAfterTackle;
    }
    // What follows turns the chase of a team-mate's pass into a pass chase; a ball last played by
    // the other team stays an ordinary chase.
    if (passChase || actor == nullptr || actor->team != team) {
        return;
    }
    if (IsA(last, AiClassId::PAGROUNDPASS) != 0) {
        chosen->flags |= BallChaser::kPassChase;
    } else if (IsA(last, AiClassId::PAAIRPASS) != 0) {
        chosen->flags |= BallChaser::kPassChase | (PlayedIntoSpace(last) ? BallChaser::kIntoSpace : 0u);
    }
}

// Tries to name the one player whose ball this is: the receiver of his team's pass, or the player
// who follows up his own touch. On success the set holds only him; on false nothing has been added
// and Build lists the whole team.
bool ChaseCandidateSet::BuildOwnTeam()
{
    const AiGame* game = gAiGame;
    if (game == nullptr || game->GetBallTouchKind() != AiBall::kTouchLaunched || team == nullptr ||
        team->possessionMode == 1) {
        return false;
    }
    const AiPlayerAction* last = game->GetBallNewestTouch();
    AiPlayer* actor = last != nullptr ? last->GetPlayer() : nullptr;
    if (actor == nullptr || actor->team != team) {
        return false;
    }
    if (IsA(last, AiClassId::PAPASS) != 0 && IsA(last, AiClassId::PASPECIALPASS) == 0 &&
        IsA(last, AiClassId::PABLOCKTACKLE) == 0) {
        const TeamPassTracker* tracker = team->passTracker;
        // The tracked receiver goes first, and the pass's own receiver is used only when nothing
        // is being tracked.
        AiPlayer* receiver = tracker != nullptr && tracker->IsTracking() ? tracker->GetReceiver() : nullptr;
        if (receiver == nullptr) {
            receiver = PaOneTime::ReceiverOf(last);
        }
        if (receiver == nullptr || receiver->team != team || receiver->IsInjured() != 0) {
            return false;
        }
        std::uint32_t flags = BallChaser::kPassChase | BallChaser::kOwnTouch | PassDetails(last);
        if (tracker != nullptr && tracker->GetReceiver() == receiver) {
            flags |= BallChaser::kPassReceiver;
        }
        if (PlayedIntoSpace(last)) {
            flags |= BallChaser::kIntoSpace;
        }
        // The flag needs the throw-in game state to be still active and the action itself to name
        // this receiver, not only the tracker.
        if (IsA(last, AiClassId::PATHROWIN) != 0 && game->GetGameStateId() == AiClassId::GSTHROWIN &&
            PaOneTime::ReceiverOf(last) == receiver) {
            flags |= BallChaser::kThrowInReceiver;
        }
        Add(receiver, flags, prediction);
        return true;
    }
    // The ball was played by the actor for himself, so he is the candidate. The pass chase flag is
    // set here too, which makes PickBest take him without comparing anyone.
    std::uint32_t flags = BallChaser::kPassChase | BallChaser::kOwnTouch;
    if (IsA(last, AiClassId::PACONTROL) != 0) {
        flags |= BallChaser::kOwnFollowUp | BallChaser::kLastToucher;
    } else if (IsA(last, AiClassId::PASPECIALPASS) != 0) {
        flags |= BallChaser::kOwnFollowUp | BallChaser::kLastToucher | BallChaser::kSpecialPass;
    } else if (IsA(last, AiClassId::PABLOCKTACKLE) != 0) {
        flags |= BallChaser::kAfterTackle;
    } else {
        return false;
    }
    Add(actor, flags, prediction);
    return true;
}

void ChaseCandidateSet::Build(int full, BallPrediction* on)
{
    // Must come before BuildOwnTeam, which takes the prediction from this member and not from a
    // parameter.
    BallPrediction::Share(prediction, on);
    hasPrediction = on != nullptr ? 1 : 0;
    dirty = 0;
    if (team == nullptr) {
        return;
    }
    // A single own-team candidate ends the build here, so no keeper candidate is made beside him.
    if (full != 0 && BuildOwnTeam()) {
        return;
    }
    AiPlayer* listed[kMaxCandidates];
    int n = 0;
    for (AiPlayer* p : team->players) {
        if (n < kMaxCandidates && MayChase(p, currentChaser)) {
            listed[n++] = p;
        }
    }
    const Vec4 ball = gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{};
    const float frame = AiFrameTime();
    std::stable_sort(listed, listed + n, [&](const AiPlayer* a, const AiPlayer* b) {
        const float ta = RunEstimate(a, ball);
        const float tb = RunEstimate(b, ball);
        if (std::fabs(ta - tb) > frame) {
            return ta < tb;
        }
        return a->squadIndex < b->squadIndex;
    });
    for (int i = 0; i < n; ++i) {
        Add(listed[i], 0, on);
    }
    if (includeKeeper != 0) {
        // The keeper's receiving role decides whether he may take the ball
        // in his hands (the back-pass rule, inside his area).
        keeperMayNotHandle = 1;
        // The keeper gets a record outside the list, so he takes no slot and is not compared with
        // the others. Without a keeper who may chase, keeperMayNotHandle stays 1.
        if (AiPlayer* keeper = team->GetKeeper(); keeper != nullptr && MayChase(keeper, currentChaser)) {
            keeperMayNotHandle = PrKeeperRcv::GoesForBallWithHands(keeper) ? 0 : 1;
            keeperCandidate.Reset();
            keeperCandidate.player = keeper;
            keeperCandidate.flags = BallChaser::kKeeper;
            keeperCandidate.search = new BallInterception(keeper, 1);
            if (keeperCandidate.search != nullptr && on != nullptr) {
                keeperCandidate.search->SetPrediction(on);
            }
            keeperPresent = 1;
        }
    }
}

void ChaseCandidateSet::PickBest(int allowUpdate)
{
    best = -1;
    // Only BuildOwnTeam sets this flag before the pick, and its candidate is the only one. He is
    // taken even when his search finds no run.
    if (count > 0 && (candidates[0].flags & BallChaser::kPassChase) != 0) {
        candidates[0].Solve();
        best = 0;
    } else {
        // The list's order is only a guess from the ball's present spot: a
        // loose ball played away reaches a player far from it sooner than
        // the one beside it (the passer), so for the passing team's pass on
        // its way the earliest solved arrival is taken (list order among
        // arrivals within a frame). Otherwise the first of the list who can
        // run to it.
        const AiBall* ball = gAiGame != nullptr ? gAiGame->ball : nullptr;
        const AiPlayerAction* last = gAiGame != nullptr ? gAiGame->GetBallNewestTouch() : nullptr;
        const AiPlayer* passer = last != nullptr ? last->GetPlayer() : nullptr;
        // Tested against this set's own team: for the same pass in flight, the passing team solves
        // all its candidates while the other team stops at its first runner.
        const bool loose = ball != nullptr && ball->possessor == nullptr && ball->touchKind == AiBall::kTouchLaunched &&
                           IsA(last, AiClassId::PAPASS) != 0 && passer != nullptr && passer->team == team;
        const float frame = AiFrameTime();
        for (int i = 0; i < count; ++i) {
            candidates[i].Solve();
            // A later candidate must be earlier by more than a frame. With a frame of 0.02 and a
            // best of 1.50, a time of 1.49 does not replace it, but 1.45 does. The test for best <
            // 0 comes first so that the array is not read at -1.
            if (candidates[i].hasRun != 0 && (best < 0 || candidates[i].time < candidates[best].time - frame)) {
                best = i;
                if (!loose) {
                    break;
                }
            }
        }
    }
    if (keeperPresent != 0 && includeKeeper != 0) {
        // The keeper's own candidate is only in use when he can get there.
        keeperCandidate.Solve();
        keeperPresent = keeperCandidate.hasRun;
    }
    if (allowUpdate != 0) {
        MarkBest();
    }
    ChaseCandidate* chosen = GetBest();
    if (chosen == nullptr) {
        return;
    }
    // Reached only by a pass chaser taken from slot 0, since the loop above accepts nobody without
    // a run.
    if (chosen->hasRun == 0) {
        chosen->flags |= BallChaser::kNoMeetingPoint;
    }
    // The limit is a clock time, not a duration: at 100 with an arrival in 2.5 seconds, a limit of
    // 102 drops the candidate because 102.5 is past it. Then the set has no best, though its
    // candidates remain.
    if (timeLimit != kNever) {
        const bool keep = (chosen->flags & (BallChaser::kPassChase | BallChaser::kKeeperHandles)) != 0 ||
                          (chosen->hasRun != 0 && AiNow() + chosen->time < timeLimit);
        if (!keep) {
            best = -1;
        }
    }
}

// ------------------------------------------------------------------ solver

ChaseSolver::ChaseSolver()
{
    // The teams are read only here. A solver made before the game exists keeps null teams, and
    // Build then lists nobody.
    if (gAiGame != nullptr) {
        sets[0].team = gAiGame->teams[0];
        sets[1].team = gAiGame->teams[1];
    }
}

ChaseSolver::~ChaseSolver()
{
    sets[0].Clear();
    sets[1].Clear();
    BallPrediction::Share(flightPrediction, nullptr);
    BallPrediction::Share(rollPrediction, nullptr);
}

// A null argument keeps the prediction held so far, so this cannot be used to remove one.
void ChaseSolver::SetPredictions(BallPrediction* flight, BallPrediction* roll)
{
    if (flight != nullptr) {
        BallPrediction::Share(flightPrediction, flight);
    }
    if (roll != nullptr) {
        BallPrediction::Share(rollPrediction, roll);
    }
}

void ChaseSolver::Refresh(int full)
{
    // Switching both teams off makes PickBest skip them as well. PickBest does not switch them on
    // again, so searchTeam has to be set before the next search.
    if (BallLeavesWithin(0.1f)) {
        searchTeam[0] = searchTeam[1] = 0;
        sets[0].Clear();
        sets[1].Clear();
        return;
    }
    BallPrediction* on = nullptr;
    if (full != 0) {
        on = flightPrediction != nullptr ? flightPrediction : rollPrediction;
        usesFlight = flightPrediction != nullptr ? 1 : 0;
    } else {
        // Partial refreshes alternate by the parity of pickCount: even picks use the flight when
        // there is one, odd picks the roll. usesFlight is not updated here and keeps the value of
        // the last full refresh.
        on = flightPrediction == nullptr || (pickCount & 1u) != 0 ? rollPrediction : flightPrediction;
    }
    fullRefresh = full;
    for (int t = 0; t < 2; ++t) {
        ChaseCandidateSet& set = sets[t];
        // Done for a disabled team too, so that no candidates of an earlier refresh survive in its
        // set.
        set.Clear();
        set.fullRefresh = full;
        set.includeKeeper = keeperSlotFilled != 0 ? 0 : 1;
        set.timeLimit = timeLimit[t];
        set.usesFlight = usesFlight;
        set.currentChaser = currentChaser[t];
        if (searchTeam[t] != 0 && teamEnabled[t] != 0) {
            set.Build(full, on);
        }
    }
    refreshCount = 0;
}

// Counts the calls since the last Refresh that got past the leaving test. It stops at 32767 and
// returns true from then on, so the 16-bit counter does not wrap.
bool ChaseSolver::StepSets()
{
    if (refreshCount > 32766) {
        return true;
    }
    ++refreshCount;
    return false;
}

void ChaseSolver::PickBest()
{
    for (int t = 0; t < 2; ++t) {
        if (searchTeam[t] != 0 && teamEnabled[t] != 0) {
            sets[t].PickBest(1);
        }
    }
    // These inputs last for one round and must be given again before the next Refresh. The
    // searchTeam and teamEnabled switches are not reset.
    keeperSlotFilled = 0;
    timeLimit[0] = timeLimit[1] = kNever;
    currentChaser[0] = currentChaser[1] = nullptr;
    fullRefresh = 0;
    ++pickCount;
}

// Must be called before Refresh, which copies the limit into the set. The choice of team outlasts
// the next pick, the limit does not. An index other than 0 or 1 is ignored.
void ChaseSolver::SearchTeamAlone(int team, float limit)
{
    if (team < 0 || team > 1) {
        return;
    }
    searchTeam[team] = 1;
    searchTeam[1 - team] = 0;
    teamEnabled[team] = 1;
    teamEnabled[1 - team] = 0;
    timeLimit[team] = limit;
}

// ------------------------------------------------------------------ cross picks

bool ChaseSolver::CrossInFlight()
{
    const AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return false;
    }
    const MatchEnvironment* env = MatchEnvironment::Instance();
    // During the first five frames of a corner the answer is yes without looking at the newest
    // touch.
    if (env != nullptr && env->GetGameStateId() == AiClassId::GSCORNER &&
        env->GetGameStateTimeActive() <= 5.0f * AiFrameTime()) {
        return true;
    }
    const AiPlayerAction* last = game->GetBallNewestTouch();
    const AiPlayer* crosser = last != nullptr ? last->GetPlayer() : nullptr;
    const Pitch* pitch = Pitch::Instance();
    return game->GetBallTouchKind() == AiBall::kTouchLaunched && IsA(last, AiClassId::PACROSS) != 0 &&
           crosser != nullptr && crosser->team != nullptr && pitch != nullptr &&
           pitch->GetThird(game->GetBallPosition(), crosser->team->end) == 2;
}

// Both picks are cleared first, so an early return leaves none. crossTarget is not cleared and
// means something only where crossPick is set.
void ChaseSolver::MakeCrossPicks(AiPlayer* chaser0, AiPlayer* chaser1, float random)
{
    crossPick[0] = crossPick[1] = nullptr;
    AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr || !CrossInFlight()) {
        return;
    }
    const AiPlayerAction* last = game->GetBallNewestTouch();
    const AiPlayer* crosser = last != nullptr ? last->GetPlayer() : nullptr;
    const int crossingTeam = crosser != nullptr && crosser->team != nullptr ? crosser->team->index : -1;
    const BallPrediction* model = game->ball->GetFlightPrediction();
    if (model == nullptr) {
        return;
    }
    // The cross's flight to its third bounce.
    const BallTrajectory& body = game->ball->body;
    // Starts as the whole remaining flight and is cut short only when a third bounce lies ahead;
    // the current sample counts if it is a bounce.
    float span = body.TimeAtSample(body.m_SampleCount) - body.TimeAtSample(body.m_CurrentSample);
    int bounces = 0;
    for (unsigned i = body.m_CurrentSample; i < body.m_SampleCount; ++i) {
        if (body.IsBounceSample(i) && ++bounces == 3) {
            span = body.TimeAtSample(i) - body.TimeAtSample(body.m_CurrentSample);
            break;
        }
    }
    // A prediction of its own, made with the ball model's parameters, so that computing this span
    // does not change the one the ball holds.
    BallPrediction* flight = new BallAirPrediction(model->factor, model->kindValue);
    if (flight == nullptr) {
        return;
    }
    flight->AddRef();
    flight->Compute(0.0f, std::max(span, 0.2f));
    const Pitch* pitch = Pitch::Instance();
    for (int t = 0; t < 2; ++t) {
        const AiTeam* team = game->teams[t];
        if (team == nullptr) {
            continue;
        }
        if (t == crossingTeam && pitch != nullptr) {
            // The crossing team goes for it the more often, the more of its
            // players are in the opponents' goal area.
            const PitchGoalArea& area = pitch->goalAreas[team->end ^ 1];
            int inside = 0;
            for (const AiPlayer* p : team->players) {
                inside += p != nullptr && area.Contains(p->position, 0, 0.0f) ? 1 : 0;
            }
            // With 3 players inside, the threshold is 0.1 + 0.6 * 3 / 7, about 0.36: a draw of 0.3
            // goes on, one of 0.4 leaves the team without a pick. It runs from 0.1 with nobody
            // inside to 0.7 with seven or more. The other team is not subject to the draw.
            if (!(random < 0.1f + 0.6f * static_cast<float>(std::min(inside, 7)) / 7.0f)) {
                continue;
            }
        }
        const TeamPassTracker* tracker = team->passTracker;
        float bestTime = kNever;
        for (AiPlayer* p : team->players) {
            if (p == nullptr || p->IsInjured() != 0 || p->IsKeeper() != 0 || p == chaser0 || p == chaser1 ||
                p->IsHumanControlled() != 0 || p->action != nullptr || IsA(p->role, AiClassId::PRRECEIVER) != 0) {
                continue;
            }
            // The two players of a tracked pass are left to that pass.
            if (tracker != nullptr && tracker->IsTracking() && (tracker->GetPasser() == p || tracker->GetReceiver() == p)) {
                continue;
            }
            BallInterception search(p, 1);
            search.SetPrediction(flight);
            if (search.Solve() == 0 || search.chosen < 0) {
                continue;
            }
            const float time = flight->GetEntryTimeFromNow(search.chosen);
            // The ball's arrival at the meeting point decides; on equal times the player listed
            // first stays.
            if (time < bestTime) {
                bestTime = time;
                crossPick[t] = p;
                crossTarget[t] = flight->GetEntryPosition(search.chosen);
            }
        }
    }
    // Matches the AddRef above. The loops leave a team or player only with continue, so this line
    // is reached once the flight exists.
    flight->Release();
}
