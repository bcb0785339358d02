/*
 * Decides which player a human pad controls by scoring the team's players against a focus point
 * and taking the lowest score that qualifies. SwitchPlayer answers a request and returns its
 * choice without attaching it, while Update attaches the pads itself. Both run ScoreCandidates and
 * then SortCandidates, because the search that follows depends on ascending order. The per-pad
 * times in leftAt and switchTime form the lock-outs, which SwitchPlayer obeys and Update does not
 * consult for its choice. The candidates are a snapshot of team->players, so a change there shows
 * up after the next Rebuild.
 */
#include "match/PlayerSelector.h"

#include "gamedata/MatchData.h"
#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/MatchClock.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/PaPass.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kStickThreshold = 0.5f;
constexpr float kStickWeight = 2.5f;
constexpr float kLyingPenalty = 5.0f;
constexpr float kSetPiecePenalty = 100.0f;
constexpr float kDistanceFactor = 1.2f;
constexpr float kLockOutInPlay = 1.0f;
constexpr float kLockOutElsewhere = 5.0f;
constexpr float kLockOutExpiry = 0.5f;
constexpr float kAutoDueAfter = 0.8f;
constexpr float kAutoMargin = 6.0f;
constexpr float kGoalShift = 3.5f;
constexpr float kVelocityShiftPerSpeed = 0.4f;
constexpr float kVelocityShiftSpeedCap = 10.0f;

float GroundDistance(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// A player whose index is outside the slots gives -1: MarkTaken then stores nothing, and
// GetTakenTime reports him as never left.
int SelectorSlotOf(const AiPlayer* player)
{
    return player != nullptr && player->index >= 0 && player->index < PlayerSelector::kSlots ? player->index : -1;
}

bool ValidPad(int pad) { return pad >= 0 && pad < PlayerSelector::kPads; }

// Moves p by `by` metres towards `towards` on the pitch plane.
void MoveTowards(Vec4& p, const Vec4& towards, float by)
{
    const float dx = towards.x - p.x;
    const float dz = towards.z - p.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // On the target itself there is no direction, so p stays put. The step is not limited to the
    // distance: 3.5 m towards a point 2 m away ends 1.5 m beyond it.
    if (d > 0.0f) {
        p.x += dx / d * by;
        p.z += dz / d * by;
    }
}

}  // namespace

PlayerSelector::PlayerSelector(AiTeam* owner) : team(owner)
{
    // Gives the per-pad times their first values, as they have no initialisers and Rebuild leaves
    // them alone.
    ResetScores();
    Rebuild();
}

void PlayerSelector::Rebuild()
{
    candidates.clear();
    if (team == nullptr) {
        return;
    }
    candidates.reserve(team->players.size());
    for (AiPlayer* p : team->players) {
        candidates.push_back(Candidate{kUnsetScore, p});
    }
}

void PlayerSelector::ResetScores()
{
    for (Candidate& c : candidates) {
        c.score = kUnsetScore;
    }
    // The signs matter: now minus 9e20 stays below the expiry, so a pad that has not switched is
    // not cleared, while now plus 9e20 exceeds the lock-outs, so a player not yet left is free.
    for (int pad = 0; pad < kPads; ++pad) {
        switchTime[pad] = kNeverSwitched;
        for (float& t : leftAt[pad]) {
            t = kNeverLeft;
        }
    }
}

void PlayerSelector::SortCandidates()
{
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
}

void PlayerSelector::ClearPad(int pad)
{
    if (!ValidPad(pad)) {
        return;
    }
    for (float& t : leftAt[pad]) {
        t = kNeverLeft;
    }
    switchTime[pad] = kNeverSwitched;
}

void PlayerSelector::MarkTaken(const AiPlayer* player, int pad)
{
    const int slot = SelectorSlotOf(player);
    if (ValidPad(pad) && slot >= 0) {
        leftAt[pad][slot] = MatchClock::GetMatchTime();
    }
}

float PlayerSelector::GetTakenTime(const AiPlayer* player, int pad) const
{
    const int slot = SelectorSlotOf(player);
    return ValidPad(pad) && slot >= 0 ? leftAt[pad][slot] : kNeverLeft;
}

void PlayerSelector::OnBallPlayed()
{
    if (gAiGame == nullptr) {
        return;
    }
    for (AiTeam* t : gAiGame->teams) {
        if (t == nullptr || t->playerSelector == nullptr) {
            continue;
        }
        for (int pad = 0; pad < kPads; ++pad) {
            t->playerSelector->ClearPad(pad);
        }
    }
}

AiPlayer* PlayerSelector::FindPlayerByController(const AiTeam* owner, const PadInputState* controller)
{
    if (owner == nullptr || controller == nullptr) {
        return nullptr;
    }
    for (AiPlayer* p : owner->players) {
        if (p->pad == controller) {
            return p;
        }
    }
    return nullptr;
}

bool PlayerSelector::IsActiveChaserOurs() const
{
    const AiPlayer* chaser = BallChase::GetActiveChaser();
    return chaser != nullptr && chaser->team == team;
}

float PlayerSelector::AdjustScore(const AiPlayer* player, float score)
{
    // A distance of 10 m becomes 110 in a set-piece role and 12 otherwise; the two adjustments do
    // not combine.
    if (player != nullptr && IsA(player->role, AiClassId::PRSETPIECE) != 0) {
        return score + kSetPiecePenalty;
    }
    return score * kDistanceFactor;
}

float PlayerSelector::ScoreOf(const AiPlayer* player) const
{
    for (const Candidate& c : candidates) {
        if (c.player == player) {
            return c.score;
        }
    }
    return kUnsetScore;
}

Vec4 PlayerSelector::ComputeFocus(bool towardsAttack, bool goalShift, bool velocityShift) const
{
    const AiGame* game = gAiGame;
    const Vec4 ball = game != nullptr ? game->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 focus = ball;
    Vec4 motion = game != nullptr ? game->GetBallVelocity() : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    AiPlayerAction* last = game != nullptr ? game->GetBallNewestTouch() : nullptr;
    // After a pass the focus lies half way between the ball and the meeting point, or the launch
    // target when no meeting point is active. The motion is then that of the chaser or receiver.
    // Without such a man both stay with the ball.
    if (IsA(last, AiClassId::PAPASS) != 0) {
        const PaPass* pass = static_cast<const PaPass*>(last);
        AiPlayer* chaser = nullptr;
        Vec4 target{};
        Vec4 meeting{};
        float when = 0.0f;
        if (BallChase::GetActiveMeetingPoint(&meeting, &when)) {
            chaser = BallChase::GetActiveChaser();
            target = meeting;
        } else {
            chaser = pass->receiver;
            target = pass->launchTarget;
        }
        if (chaser != nullptr) {
            focus = Vec4{(ball.x + target.x) * 0.5f, (ball.y + target.y) * 0.5f, (ball.z + target.z) * 0.5f, 1.0f};
            motion = chaser->motionHistory.AverageVelocity();
        }
    }
    if (goalShift && team != nullptr) {
        if (const Pitch* pitch = Pitch::Instance()) {
            // The goal the team attacks is the other end's.
            const int end = towardsAttack ? 1 - (team->end & 1) : (team->end & 1);
            MoveTowards(focus, Vec4{pitch->goals[end].goalLineX, 0.0f, 0.0f, 1.0f}, kGoalShift);
        }
    }
    if (velocityShift) {
        // The length includes height, although the focus is put back on the ground afterwards: a
        // velocity of (3, 4, 0) is 5 long and shifts by 2 m, of which 1.2 m remains along x. From
        // a speed of 10 upwards the shift stays at 4 m.
        const float length = std::sqrt(motion.x * motion.x + motion.y * motion.y + motion.z * motion.z);
        if (length > 0.0f) {
            const float s = std::min(length, kVelocityShiftSpeedCap) * kVelocityShiftPerSpeed;
            focus.x += motion.x / length * s;
            focus.y += motion.y / length * s;
            focus.z += motion.z / length * s;
        }
    }
    focus.y = 0.0f;
    focus.w = 1.0f;
    return focus;
}

void PlayerSelector::ScoreCandidates(const Vec4& stick)
{
    const float now = MatchClock::GetMatchTime();
    for (int pad = 0; pad < kPads; ++pad) {
        // The test covers the whole set of pads, so scoring for one pad can also end the lock-outs
        // of another.
        if (now - switchTime[pad] > kLockOutExpiry) {
            ClearPad(pad);
        }
    }
    const Vec4 focus = ComputeFocus(IsActiveChaserOurs(), true, true);
    const float stickSquared = stick.x * stick.x + stick.z * stick.z;
    const bool steered = stickSquared > kStickThreshold * kStickThreshold;
    for (Candidate& c : candidates) {
        AiPlayer* p = c.player;
        Vec4 at = p->position;
        // With the stick in use a player is scored from a point ahead of him: an acceleration of 4
        // gives k = 2, so a velocity of 3 moves him 6 m. k stops at 3.5.
        if (steered) {
            const float k = 0.5f * std::min(p->motionHistory.AccelerationMagnitude(), 7.0f);
            at.x += p->velocity.x * k;
            at.z += p->velocity.z * k;
        }
        float score = GroundDistance(at, focus);
        // A player with the model flag keeps his plain distance, without the factor or the
        // set-piece penalty.
        if (p->HasModelFlag() == 0) {
            score = AdjustScore(p, score);
        }
        if (steered) {
            // The stick favours the players whose way to the focus it
            // points along: pushing towards the ball's side picks those who
            // have that way to go.
            const float dx = focus.x - p->position.x;
            const float dz = focus.z - p->position.z;
            const float d = std::sqrt(dx * dx + dz * dz);
            if (d > 0.0f) {
                // Dividing by d leaves the stick's share along his way to the focus: a stick of
                // length 1 straight along it takes off 2.5, one across it changes nothing, and one
                // pointing away adds 2.5.
                score -= kStickWeight * (stick.x * dx + stick.z * dz) / d;
            }
        }
        if (p->IsLyingOnGround() != 0) {
            score += kLyingPenalty;
        }
        c.score = score;
    }
}

AiPlayer* PlayerSelector::FirstAvailable(int pad, float lockOut) const
{
    const float now = MatchClock::GetMatchTime();
    // Needs sorted candidates, since the first match is taken as the best. A player left exactly
    // lockOut ago is still barred.
    for (const Candidate& c : candidates) {
        if (c.player->MayBeControlled() && now - GetTakenTime(c.player, pad) > lockOut) {
            return c.player;
        }
    }
    return nullptr;
}

AiPlayer* PlayerSelector::SwitchPlayer(PadInputState* pad, const Vec4& stick)
{
    if (pad == nullptr || !ValidPad(pad->padIndex)) {
        return nullptr;
    }
    const int index = pad->padIndex;
    // Set before ScoreCandidates, which would otherwise drop this pad's lock-outs whenever its
    // previous switch was more than 0.5 ago.
    switchTime[index] = MatchClock::GetMatchTime();
    ScoreCandidates(stick);
    SortCandidates();
    const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    const float lockOut = IsA(state, AiClassId::GSNORMALPLAY) != 0 ? kLockOutInPlay : kLockOutElsewhere;
    AiPlayer* chosen = FirstAvailable(index, lockOut);
    if (chosen == nullptr) {
        // Everyone is locked out: the pad starts afresh.
        ClearPad(index);
        // With the lock-outs gone, null now means that no candidate may be controlled.
        chosen = FirstAvailable(index, lockOut);
        if (chosen == nullptr) {
            return nullptr;
        }
    }
    MarkTaken(pad->player, index);
    return chosen;
}

void PlayerSelector::Update()
{
    if (team == nullptr || !team->HasPads()) {
        return;
    }
    struct Due {
        PadInputState* pad;
        bool forced;
    };
    Due due[kPads];
    int count = 0;
    const float now = MatchClock::GetMatchTime();
    const AiPlayer* onBall = gAiGame != nullptr ? gAiGame->GetBallPossessor() : nullptr;
    for (AiPlayer* p : team->players) {
        PadInputState* pad = p->pad;
        if (pad == nullptr || count == kPads) {
            continue;
        }
        if (gMatchData.GetPadOption(pad->padIndex) != 1 || p == onBall) {
            continue;
        }
        bool forced = false;
        if (p->IsLyingOnGround() != 0) {
            const AiCharacterBehaviour* active = p->GetActiveBehaviour();
            // A lying tackler is only taken off when his tackle asks for it.
            if (IsA(active, AiClassId::PATACKLE) != 0) {
                forced = static_cast<const AiPlayerAction*>(active)->forcesSwitch != 0;
            } else {
                // A man lying in some player action other than a tackle is not forced off; he is
                // left to the ordinary delay and margin.
                forced = IsA(active, AiClassId::PLAYERACTION) == 0;
            }
        }
        if (forced || now - pad->attachTime > kAutoDueAfter) {
            due[count++] = Due{pad, forced};
        }
    }
    if (count == 0) {
        return;
    }
    ScoreCandidates(Vec4{0.0f, 0.0f, 0.0f, 0.0f});
    SortCandidates();
    float current[kPads];
    for (int i = 0; i < count; ++i) {
        // Read before the loop below starts moving pads. A player who is not among the candidates
        // counts as 9e20, which easily clears the margin.
        current[i] = ScoreOf(due[i].pad->player);
    }
    for (int i = 0; i < count; ++i) {
        for (const Candidate& c : candidates) {
            if (!c.player->MayBeControlled()) {
                continue;
            }
            // A forced pad takes the first controllable candidate whatever the gain. Otherwise the
            // gain must exceed 6: 15 against 8 switches, 15 against 9.5 does not. With the factor
            // of 1.2 on both players, that is 5 m of distance.
            if (due[i].forced || current[i] - c.score > kAutoMargin) {
                c.player->AttachPadController(due[i].pad);
                break;
            }
        }
    }
    // Not reached when no pad was due, so this is the time of the last scoring here and not of the
    // last call.
    lastUpdate = now;
}
