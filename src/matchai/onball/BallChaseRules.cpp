// The ball chase's decisions between chasers: which of two slots is the
// better, keeper or outfield player, which team's chaser yields, the
// reaction handicap after the other team's action and the fifty-fifty odds.
#include "matchai/onball/BallChase.h"

#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/MatchEnvironment.h"
#include "match/MatchQuery.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/ChaseSolver.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/onball/PaTackle.h"
#include "matchai/onball/PrReceiver.h"
#include "matchai/onball/TeamPassTracker.h"

#include <algorithm>
#include <cmath>

namespace {

// Working summary of one chaser's current action, built by MarksOf and read by Compare. With no
// action all four stay false, so a chaser who has a meeting point but no action counts as not
// engaged.
struct Marks {
    bool engaged = false;
    bool ballRequest = false;
    bool moveRequest = false;
    bool followOnly = false;
};

// A keeper who handles outranks a queued request: his mark is a ball request even when his role
// has a move queued, so ballRequest and moveRequest are never both set.
Marks MarksOf(const BallChaser& c)
{
    Marks m;
    const bool handles = c.Has(BallChaser::kKeeperHandles);
    const PrReceiver* role = c.receiverRole;
    const bool queued = role != nullptr && role->hasQueuedRequest != 0;
    const bool isMove = queued && role->queuedIsMove != 0;
    if (c.action != nullptr) {
        m.engaged = handles || queued;
        m.ballRequest = handles || (queued && !isMove);
        m.moveRequest = !handles && isMove;
    }
    // The action is dereferenced here without a null test because engaged can be true only when an
    // action exists. The notActive test is skipped for a keeper who handles; for him the two
    // action flags alone decide.
    if (m.engaged) {
        const std::uint64_t f = c.action->oneTimeFlags;
        m.followOnly = (f & 0x8u) != 0 || (f & 0x100000u) != 0 || (!handles && c.notActive != 0);
    }
    return m;
}

AiBall* RulesBall() { return gAiGame != nullptr ? gAiGame->ball : nullptr; }

bool BallGoingOut()
{
    const AiBall* ball = RulesBall();
    return ball != nullptr && (ball->stateFlags & AiBall::kLeavesPitch) != 0;
}

// Weighted 0.6 to 0.4, so abilities of 0.8 and 0.5 give 0.48 + 0.20 = 0.68. A missing player or
// ability set counts as 0 rather than as an average player.
float Strength(const AiPlayer* p)
{
    if (p == nullptr || p->abilities == nullptr) {
        return 0.0f;
    }
    return 0.6f * p->abilities->Get(12) + 0.4f * p->abilities->Get(1);
}

int PadCount(const AiTeam* team)
{
    int n = 0;
    if (team != nullptr) {
        for (const AiPlayer* p : team->players) {
            n += p != nullptr && p->IsHumanControlled() != 0 ? 1 : 0;
        }
    }
    return n;
}

// Without a match environment the level falls back to 2, so the switches in ComputeHandicap and
// ComputeFiftyFifty take their case 2 values.
int Difficulty()
{
    const MatchEnvironment* env = MatchEnvironment::Instance();
    return env != nullptr ? env->GetDifficulty() : 2;
}

}  // namespace

// Runs down a ladder of rules and returns the slot decided by the first rule that separates the
// two. The order of the rules is the priority, so moving one changes who wins. The result can be
// an empty slot when both are missing, because j is returned unchecked; callers must test the slot
// before using it.
int BallChase::Compare(int i, int j)
{
    // 1-3: missing slots, chasers who gave up, throw-in receivers.
    if (i >= kSlots || i < 0 || slots[i] == nullptr) {
        return j;
    }
    if (j >= kSlots || j < 0 || slots[j] == nullptr) {
        return i;
    }
    BallChaser& a = *slots[i];
    BallChaser& b = *slots[j];
    // If both have given up, j comes back. For two throw-in receivers the tests below favour i
    // instead.
    if (a.HasGivenUp()) {
        return j;
    }
    if (b.HasGivenUp()) {
        return i;
    }
    if (a.Has(BallChaser::kThrowInReceiver)) {
        return i;
    }
    if (b.Has(BallChaser::kThrowInReceiver)) {
        return j;
    }
    // 4: a meeting point beats none.
    const bool aNone = a.WithoutPoint();
    const bool bNone = b.WithoutPoint();
    if (aNone != bNone) {
        return aNone ? j : i;
    }
    // Neither has a point, so the current active chaser is kept. The random pick applies only when
    // neither slot is active, which avoids switching back and forth between calls.
    if (aNone) {
        if (activeSlot == i) {
            return i;
        }
        if (activeSlot == j) {
            return j;
        }
        return AiRandom::gIntegers.Range(2) == 1 ? i : j;
    }
    // 5-8: engagement.
    const Marks ma = MarksOf(a);
    const Marks mb = MarksOf(b);
    const bool aHandles = a.Has(BallChaser::kKeeperHandles);
    const bool bHandles = b.Has(BallChaser::kKeeperHandles);
    // For a keeper who handles, not engaged can only mean that he has no action yet, and he then
    // loses to the other slot.
    if (aHandles && !ma.engaged) {
        return j;
    }
    if (bHandles && !mb.engaged) {
        return i;
    }
    // Refreshed before BallGoingOut reads the ball's state flags, so that the test does not work
    // on a stale prediction.
    if (AiBall* ball = RulesBall()) {
        ball->UpdateIfStale();
    }
    // A follow-only keeper steps back only while the ball stays on the pitch. When it is going
    // out, he goes on to the engagement and time rules like the others.
    if (!BallGoingOut()) {
        if (aHandles && ma.followOnly) {
            return j;
        }
        if (bHandles && mb.followOnly) {
            return i;
        }
    }
    if (ma.engaged != mb.engaged) {
        return ma.engaged ? i : j;
    }
    // 9-10: times, with three frames' bonus, and the tie band.
    const float frame = AiFrameTime();
    float ti = a.arrivalTime;
    float tj = b.arrivalTime;
    // At most one branch applies, so the two sides are never both charged. Together with the band
    // below this protects the active chaser: with no follow-only marks, a rival must be more than
    // 3 + 2 = 5 frames earlier to win on time, or more than 3 + 5 = 8 frames when flightState is
    // 1.
    if (ma.followOnly) {
        ti += 3.0f * frame;
    } else if (activeSlot == j) {
        ti += 3.0f * frame;
    } else if (mb.followOnly) {
        tj += 3.0f * frame;
    } else if (activeSlot == i) {
        tj += 3.0f * frame;
    }
    const float band = (flightState == 1 ? 5.0f : 2.0f) * frame;
    // A difference of exactly the band still counts as a tie and goes on to the rules below.
    if (std::fabs(ti - tj) > band) {
        return ti < tj ? i : j;
    }
    if (flightState == 1) {
        if (aHandles) {
            return i;
        }
        if (bHandles) {
            return j;
        }
        if (ma.ballRequest != mb.ballRequest) {
            return ma.ballRequest ? i : j;
        }
        // preferredSlot may be -1 or a slot outside this pair, hence the check that it is one of
        // the two before it is returned.
        if (ma.moveRequest && mb.moveRequest && (preferredSlot == i || preferredSlot == j)) {
            return preferredSlot;
        }
        // The stored winner from ComputeFiftyFifty gives the same answer on repeated calls. A new
        // draw is made only if the winner is neither of the two slots compared.
        if (fiftyFiftyWinner == i) {
            return i;
        }
        if (fiftyFiftyWinner == j) {
            return j;
        }
        return a.fiftyFiftyPercent >= AiRandom::gIntegers.Range(100) ? i : j;
    }
    if (a.Has(BallChaser::kPassChase)) {
        return i;
    }
    if (b.Has(BallChaser::kPassChase)) {
        return j;
    }
    if (activeSlot == i) {
        return i;
    }
    if (activeSlot == j) {
        return j;
    }
    return AiRandom::gIntegers.Range(2) == 1 ? i : j;
}

// Returns 1 for the keeper and 0 for the outfield player. The keeper is checked first, so with
// both candidates missing the answer is 0.
int BallChase::ChooseKeeperOrOutfield(const ChaseCandidate* outfield, const ChaseCandidate* keeper,
                                      float opponentArrival, float now)
{
    if (keeper == nullptr || keeper->player == nullptr) {
        return 0;
    }
    if (outfield == nullptr || outfield->player == nullptr) {
        return 1;
    }
    // Run times are relative, so now is added to make them comparable with opponentArrival, which
    // is an absolute time. A candidate without a run gets kNever.
    const float k = keeper->hasRun != 0 ? now + keeper->time : kNever;
    const float o = outfield->hasRun != 0 ? now + outfield->time : kNever;
    if (opponentArrival != kNever) {
        const float t = opponentArrival;
        // Against an opponent the keeper must beat him to the ball and may be less than 0.3 behind
        // his own team-mate. With the opponent at 5.0 and the outfield player at 4.0, a keeper at
        // 4.2 is chosen and one at 4.4 is not.
        if ((k < t && k < o) || (k < t && o <= k && k < o + 0.3f)) {
            return 1;
        }
        return 0;
    }
    if ((outfield->flags & BallChaser::kPassChase) != 0) {
        return 0;
    }
    if (keeper->hasRun == 0) {
        return 0;
    }
    if (outfield->hasRun == 0) {
        return 1;
    }
    // Without an opponent the keeper gets a credit of 0.25. Outfield 3.0 against keeper 3.1 gives
    // d = 0.15 and the keeper goes; a keeper at 3.3 gives -0.05, which is inside the 0.1 band and
    // is settled by distance.
    const float d = o + 0.25f - k;
    if (d < -0.1f) {
        return 0;
    }
    if (d > 0.1f) {
        return 1;
    }
    const auto reach = [](const ChaseCandidate& c) {
        return std::hypot(c.target.x - c.player->position.x, c.target.z - c.player->position.z);
    };
    // The outfield player must be more than 1.5 nearer to his target than the keeper is to his.
    // Distances of 10 and 12 pick him (11 < 11.5); 10 and 11 leave it to the keeper.
    return reach(*outfield) + 1.0f < reach(*keeper) - 0.5f ? 0 : 1;
}

void BallChase::Yield(int slot)
{
    lastYield = slot;
    RemoveSlot(slot, 1);
}

// Settles the duel between slots 0 and 1; any other slot is left alone. With flightState 0 both
// sides are judged separately and can both go, otherwise at most one does. Nothing happens unless
// both slots are filled.
void BallChase::Contest(int mayResearch)
{
    BallChaser* a = slots[0];
    BallChaser* b = slots[1];
    if (a == nullptr || b == nullptr) {
        return;
    }
    if (AiBall* ball = RulesBall()) {
        ball->UpdateIfStale();
    }
    // A side may be told to yield only after its slot has been searched or during a full search,
    // so a chaser is not dropped on incomplete results.
    const auto mayYield = [&](int slot, const BallChaser& c) {
        return !c.Has(BallChaser::kNeverYields) && (slotSearched[slot] == 1 || fullSearch == 1);
    };
    const bool aMay = mayYield(0, *a);
    const bool bMay = mayYield(1, *b);
    if (flightState == 0) {
        const auto followsOwn = [](const BallChaser& c) {
            return (c.Has(BallChaser::kSpecialPass) && !c.Has(BallChaser::kKnockAhead)) ||
                   (c.Has(BallChaser::kPassChase) && c.Has(BallChaser::kAfterTackle));
        };
        // Slot 1 is tested first, so slot 0 yields if both qualify. This rule acts at once and
        // does not consult aMay or bMay.
        if (followsOwn(*b)) {
            Yield(0);
            return;
        }
        if (followsOwn(*a)) {
            Yield(1);
            return;
        }
        bool yieldA = false;
        bool yieldB = false;
        bool allowResearch = true;
        const bool aNone = a->Has(BallChaser::kNoMeetingPoint);
        const bool bNone = b->Has(BallChaser::kNoMeetingPoint);
        if (aNone && !bNone) {
            yieldA = aMay;
        } else if (bNone && !aNone) {
            yieldB = bMay;
        } else if (aNone && bNone) {
            // With no arrival times to compare, a new search against the other's arrival would
            // have nothing to aim at, so it is ruled out here. If just one side may yield, that
            // side does.
            allowResearch = false;
            if (aMay != bMay) {
                yieldA = aMay;
                yieldB = bMay;
            } else if (IsA(gAiGame != nullptr ? gAiGame->GetBallNewestTouch() : nullptr, AiClassId::PASHOT) != 0) {
                yieldA = true;
                yieldB = bMay;
            }
        } else {
            // Lower is better: the handicap delays a side and a pass chase gains 0.1. For example,
            // 2.0 with a handicap of 0.3 against a pass chase at 2.25 gives 2.3 and 2.15, so slot
            // 0 is later by 0.15.
            float ta = a->arrivalTime + a->reactionHandicap - (a->Has(BallChaser::kPassChase) ? 0.1f : 0.0f);
            float tb = b->arrivalTime + b->reactionHandicap - (b->Has(BallChaser::kPassChase) ? 0.1f : 0.0f);
            const AiBall* ball = RulesBall();
            if (ball != nullptr && ball->state == AiBall::kAlternativePrediction && a->player != nullptr &&
                b->player != nullptr) {
                // While the ball is in this state, the chaser nearer to his own meeting point
                // gains one frame. Equal distances favour slot 1.
                const auto dist = [](const BallChaser& c) {
                    const Vec4& p = c.player->position;
                    return std::hypot(c.meetingPoint.x - p.x, c.meetingPoint.z - p.z);
                };
                (dist(*a) < dist(*b) ? ta : tb) -= AiFrameTime();
            }
            const float d = ta - tb;
            // An exact tie makes slot 0 the later one.
            const int later = d < 0.0f ? 1 : 0;
            const bool may = later == 0 ? aMay : bMay;
            const BallChaser& lc = later == 0 ? *a : *b;
            bool yields = may;
            // Within 0.2 the race is too close to settle on time alone: the later side then yields
            // only if its team's possessionMode is set. Otherwise both stay in the chase.
            if (std::fabs(d) < 0.2f) {
                const AiTeam* team = lc.player != nullptr ? lc.player->team : nullptr;
                yields = may && team != nullptr && team->possessionMode != 0;
            }
            (later == 0 ? yieldA : yieldB) = yields;
        }
        // Slots are read again on each pass because yielding slot 0 can change what slot 1 finds
        // as its opponent.
        for (int s = 0; s < 2; ++s) {
            if (!(s == 0 ? yieldA : yieldB) || slots[s] == nullptr) {
                continue;
            }
            BallChaser* c = slots[s];
            BallChaser* other = slots[s ^ 1];
            // A pass chase that would yield can get a new search instead, given the opponent's
            // arrival time to work with. Callers that pass anything but 1 in mayResearch close
            // this path, and the side then simply yields.
            if (allowResearch && mayResearch == 1 && fullSearch == 1 && c->Has(BallChaser::kPassChase) &&
                c->Has(BallChaser::kPassDetailB) && other != nullptr) {
                ResearchTeam(s, other->arrivalTime);
            } else {
                Yield(s);
            }
        }
        return;
    }
    // A followed flight: at most one side yields.
    int yielder = -1;
    // The opponent of a throw-in receiver gives way whatever the arrival times are. Slot 0 is
    // checked first.
    if (a->Has(BallChaser::kThrowInReceiver)) {
        yielder = 1;
    } else if (b->Has(BallChaser::kThrowInReceiver)) {
        yielder = 0;
    } else {
        constexpr std::uint32_t kKeeps = BallChaser::kIntoSpace | BallChaser::kSpecialPass | BallChaser::kPassReceiver;
        const bool aNone = a->Has(BallChaser::kNoMeetingPoint);
        const bool bNone = b->Has(BallChaser::kNoMeetingPoint);
        if (aNone && !bNone) {
            yielder = a->Has(kKeeps) ? -1 : 0;
        } else if (bNone && !aNone) {
            yielder = b->Has(kKeeps) ? -1 : 1;
        } else if (aNone && bNone) {
            const AiBall* ball = RulesBall();
            if (BallGoingOut() && ball != nullptr && a->player != nullptr && b->player != nullptr) {
                // Time to the spot where the ball goes out, at 0.9 of base run speed. At a base
                // speed of 5, distances of 9 and 13.5 take 2.0 and 3.0, so the second player
                // yields. A speed of zero is replaced by 1 to keep the division defined.
                const auto timeOut = [&](const BallChaser& c) {
                    const Vec4& p = c.player->position;
                    const float speed = 0.9f * c.player->baseRunSpeed;
                    return std::hypot(ball->exitPosition.x - p.x, ball->exitPosition.z - p.z) /
                           (speed > 0.0f ? speed : 1.0f);
                };
                const float d = timeOut(*a) - timeOut(*b);
                if (d < -0.6f && !b->Has(BallChaser::kIntoSpace)) {
                    yielder = 1;
                } else if (d > 0.6f && !a->Has(BallChaser::kIntoSpace)) {
                    yielder = 0;
                }
            }
        } else {
            // In flight the handicap counts half, as against its full weight when flightState is
            // 0.
            float ta = a->arrivalTime + 0.5f * a->reactionHandicap;
            float tb = b->arrivalTime + 0.5f * b->reactionHandicap;
            // A pass chase without an action yet is treated as level if it is at most 1.0 behind,
            // so 3.5 against 2.7 makes no one yield. At 4.0 against 2.7 the gap of 1.3 stands and
            // the later side can be dropped. Slot 1 gets this allowance only when slot 0 does not
            // qualify for it.
            if (a->Has(BallChaser::kPassChase) && a->action == nullptr) {
                if (ta > tb && ta - tb <= 1.0f) {
                    ta = tb;
                }
            } else if (b->Has(BallChaser::kPassChase) && b->action == nullptr && tb > ta && tb - ta <= 1.0f) {
                tb = ta;
            }
            // Up to 0.8 apart both sides carry on, which leaves the duel to Compare and the
            // fifty-fifty odds.
            if (std::fabs(ta - tb) > 0.8f) {
                const int later = ta > tb ? 0 : 1;
                const BallChaser& lc = later == 0 ? *a : *b;
                if (!lc.Has(BallChaser::kIntoSpace | BallChaser::kKeeperHandles) &&
                    (slotSearched[later] == 1 || fullSearch == 1)) {
                    yielder = later;
                }
            }
        }
    }
    // The pad is handed over first, while the chaser is still in his slot; Yield takes him out of
    // it.
    if (yielder >= 0) {
        HandPadToChaser(slots[yielder]);
        Yield(yielder);
    }
}

// Delays the side that did not play the ball last, depending on the kind of action, the
// difficulty, the team rating and the time since the touch. Both handicaps are cleared first, so
// each early return leaves whatever has not been set since at zero. Contest adds the result to the
// arrival times.
void BallChase::ComputeHandicap()
{
    BallChaser* s0 = slots[0];
    BallChaser* s1 = slots[1];
    if (s0 == nullptr || s1 == nullptr) {
        return;
    }
    s0->reactionHandicap = s1->reactionHandicap = 0.0f;
    const AiGame* game = gAiGame;
    const AiBall* ball = RulesBall();
    if (game == nullptr || ball == nullptr) {
        return;
    }
    const AiPlayerAction* last = game->GetBallNewestTouch();
    if (ball->touchKind != AiBall::kTouchLaunched || last == nullptr) {
        return;
    }
    if ((s0->Has(BallChaser::kNoMeetingPoint) && s1->Has(BallChaser::kNoMeetingPoint)) ||
        s0->Has(BallChaser::kKeeperHandles) || s1->Has(BallChaser::kKeeperHandles) ||
        IsA(last, AiClassId::PASETPIECEGROUNDPASS) != 0) {
        return;
    }
    const AiPlayer* kicker = last->GetPlayer();
    if (kicker == nullptr || kicker->team == nullptr) {
        return;
    }
    // Slots 0 and 1 are tied to the team index, so flipping the lowest bit gives the opponent's
    // chaser.
    const int kickerSlot = kicker->team->index & 1;
    BallChaser* k = slots[kickerSlot];
    BallChaser* o = slots[kickerSlot ^ 1];
    if (IsA(last, AiClassId::PAKEEPERAIRPASS) != 0) {
        // After a keeper's air pass, if the kicking side's chaser is its keeper, the opponent is
        // given kNever and does not contest in time. With an outfield chaser neither side has a
        // handicap.
        if (k->player != nullptr && k->player->IsKeeper() != 0) {
            o->reactionHandicap = kNever;
        }
        return;
    }
    const float now = AiNow();
    if (firstFlightState == 1) {
        if (game->GetGameStateId() == AiClassId::GSTHROWIN && IsA(last, AiClassId::PATHROWIN) != 0) {
            const PaOneTime* throwIn = static_cast<const PaOneTime*>(last);
            const float dx = throwIn->launchTarget.x - throwIn->contactPoint.x;
            const float dz = throwIn->launchTarget.z - throwIn->contactPoint.z;
            // 49 is 7 squared: only throws of up to 7 along the ground delay the opponent. The
            // delay starts at 0.7 and runs down with time, so 0.2 after the touch it is 0.5.
            if (dx * dx + dz * dz <= 49.0f) {
                o->reactionHandicap = 0.7f - (now - ball->touchTime);
            }
            return;
        }
        if (IsA(last, AiClassId::PASETPIECEAIRPASS) != 0 || IsA(last, AiClassId::PASETPIECECROSS) != 0) {
            return;
        }
    }
    if (!k->Has(BallChaser::kIntoSpace) && IsA(last, AiClassId::PAAIRPASS) != 0) {
        return;
    }
    float h = 1.0f;
    // The opponent's base delay is fixed at 0.6 for a human side. For a computer side it shrinks
    // as the level rises, from 1.5 at level 0 to 0.3 at level 3.
    if (o->IsHumanSide()) {
        h = 0.6f;
    } else {
        switch (Difficulty()) {
        case 0: h = 1.5f; break;
        case 1: h = 1.0f; break;
        case 2: h = 0.6f; break;
        case 3: h = 0.3f; break;
        default: h = 1.0f; break;
        }
    }
    float m = 1.0f;
    // The first match sets the factor, so a ball into space gives 1.4 even if the chaser also
    // carries the knock-ahead or control flags.
    if (k->Has(BallChaser::kIntoSpace)) {
        m = 1.4f;
    } else if (k->Has(BallChaser::kSpecialPass) && k->Has(BallChaser::kKnockAhead)) {
        const PrReceiver* role = k->receiverRole;
        // The chaser may have no receiver role stored; the player's current role then serves, but
        // only after the class check that makes the cast valid.
        if (role == nullptr && k->player != nullptr && IsA(k->player->role, AiClassId::PRRECEIVER) != 0) {
            role = static_cast<const PrReceiver*>(k->player->role);
        }
        m = role != nullptr && role->HasManyKnockAheads() ? 1.3f : 1.7f;
    } else if (k->Has(BallChaser::kControlFollowUp)) {
        m = 8.0f;
    }
    const AiTeam* oTeam = o->player != nullptr ? o->player->team : nullptr;
    const float rating = oTeam != nullptr ? oTeam->rating / 100.0f : 0.0f;
    // A better team reacts sooner: a rating of 80 with h and m both 1 gives 1 - 0.4 = 0.6. At 0.2
    // after the touch 0.4 is left, and a skill factor of 0.5 trims it to 0.4 - 0.066 = 0.334. The
    // elapsed time is taken off before the skill share, and the result is floored at 0.
    float value = (1.0f - 0.5f * rating) * h * m;
    if (ball->lastToucher == k->player && IsA(last, AiClassId::PATACKLE) != 0 &&
        IsA(last, AiClassId::PABLOCKTACKLE) == 0) {
        value *= 0.5f;
    }
    value -= now - ball->touchTime;
    value -= value * o->GetSkillFactor() * 0.33f;
    o->reactionHandicap = std::max(value, 0.0f);
    k->reactionHandicap = 0.0f;
}

// Draws the odds and the winner once and stores them for Compare. If either player is missing, the
// earlier values stay as they are.
void BallChase::ComputeFiftyFifty()
{
    BallChaser* s0 = slots[0];
    BallChaser* s1 = slots[1];
    if (s0 == nullptr || s1 == nullptr || s0->player == nullptr || s1->player == nullptr) {
        return;
    }
    const int pads0 = PadCount(s0->player->team);
    const int pads1 = PadCount(s1->player->team);
    // Side A is the one with more pads, and slot 0 on a tie. The odds are worked out for side A,
    // so the winner has to be turned back into a slot number at the end.
    const bool swapped = pads1 > pads0;
    BallChaser* sideA = swapped ? s1 : s0;
    BallChaser* sideB = swapped ? s0 : s1;
    const int padsA = swapped ? pads1 : pads0;
    const int padsB = swapped ? pads0 : pads1;
    float e = 0.175f;
    float f = 0.425f;
    float share = 0.0f;
    bool computed = true;
    if ((padsA == 0 && padsB == 0) || (padsB > 0 && padsA == 0)) {
        switch (Difficulty()) {
        case 0: e = 0.2f; f = 0.6f; break;
        case 1: e = 0.21f; f = 0.54f; break;
        case 2: e = 0.225f; f = 0.475f; break;
        case 3: e = 0.225f; f = 0.375f; break;
        default: computed = false; break;  // the share of two computer sides is 0 here
        }
    }
    if (computed) {
        // With strengths of 0.8 and 0.6 at level 2 and no pads, the share is 0.2 * 0.225 + 0.475 =
        // 0.52. A random draw of 0.5 then makes it 0.4992 + 0.04 = 0.5392, which is 53 percent for
        // side A and 47 for side B.
        share = (Strength(sideA->player) - Strength(sideB->player)) * e + f;
    }
    float l = share * 0.96f + randomB.NextUnit() * 0.08f;
    const AiPlayerAction* last = gAiGame != nullptr ? gAiGame->GetBallNewestTouch() : nullptr;
    if (IsA(last, AiClassId::PACROSS) != 0 || IsA(last, AiClassId::PASETPIECECROSS) != 0) {
        const AiPlayer* crosser = last->GetPlayer();
        // A cross favours the side that did not play it: 0.5392 becomes about 0.356 if side A
        // crossed and about 0.717 otherwise. The factor can push the value past 1, which the clamp
        // below catches.
        l *= crosser != nullptr && crosser->team == sideA->player->team ? 0.66f : 1.33f;
    }
    const int percent = static_cast<int>(std::clamp(l, 0.0f, 1.0f) * 100.0f);
    sideA->fiftyFiftyPercent = percent;
    sideB->fiftyFiftyPercent = 100 - percent;
    int winner = percent < randomA.Range(100) ? 1 : 0;
    // Until here 0 means side A and 1 means side B. With the sides swapped, side B sits in slot 0,
    // so the bit is flipped.
    if (swapped) {
        winner ^= 1;
    }
    fiftyFiftyWinner = winner;
    // Has to follow the winner's assignment, since a ball moving almost straight across the pitch
    // takes its preferred slot from it.
    ChoosePreferredSlot();
}

// Sets the slot that wins between two move requests in Compare. The first choice follows the
// ball's direction; the run times to the drop point can then override it. It stays at -1 if a
// chaser, a player or slot 0's team is missing.
void BallChase::ChoosePreferredSlot()
{
    preferredSlot = -1;
    const BallChaser* s0 = slots[0];
    const BallChaser* s1 = slots[1];
    if (s0 == nullptr || s1 == nullptr || s0->player == nullptr || s1->player == nullptr ||
        s0->player->team == nullptr) {
        return;
    }
    // 1: the team that attacks in the ball's direction along the pitch,
    // else the fifty-fifty winner.
    const float x = flightDirection.x;
    int choice = -1;
    if (std::fabs(x) > 0.05f) {
        float goalX = 0.0f, halfWidth = 0.0f, goalLine = 0.0f, minusHalf = 0.0f;
        MatchQuery::GetTeamGoalFrame(s0->player->team->index, goalX, halfWidth, goalLine, minusHalf);
        // A negative goalX means that slot 0's team attacks towards positive x. A ball with x =
        // 0.6 then selects slot 0, and one with x = -0.6 selects slot 1.
        const bool slot0Positive = goalX < 0.0f;
        choice = (x > 0.0f) == slot0Positive ? 0 : 1;
    } else {
        choice = fiftyFiftyWinner == 0 || fiftyFiftyWinner == 1 ? fiftyFiftyWinner : randomA.Range(2);
    }
    preferredSlot = choice;
    // Wider than the 0.05 limit above: between 0.05 and 0.2 the direction still makes the first
    // choice, yet the ball counts as crossing the pitch for the overrides below.
    const bool across = std::fabs(x) <= 0.2f;
    // 2-4: a player who gets under the drop point well before the bounce
    // while the other does not is preferred.
    const AiBall* ball = RulesBall();
    if (ball == nullptr || flightSegment < 0) {
        return;
    }
    // Time left from the current sample to the drop, less a margin of 0.15. At 0.2 or less there
    // is no room for a positional advantage and the first choice stands.
    const float l = ball->body.TimeAtSample(static_cast<unsigned>(flightSegment)) -
                    ball->body.TimeAtSample(ball->body.m_CurrentSample) - 0.15f;
    if (l <= 0.2f) {
        return;
    }
    const float m = l - 0.1f;
    const auto runTime = [&](const AiPlayer* p) {
        const float speed = p->runSpeed + p->sprintBonus;
        const float d = std::hypot(dropPoint.x - p->position.x, dropPoint.z - p->position.z);
        // A player who cannot move gets kNever and so fails both arrival tests.
        return speed > 0.0f ? d / speed : kNever;
    };
    const float t0 = runTime(s0->player);
    const float t1 = runTime(s1->player);
    if (t0 < m && t1 < m) {
        // Both get there in time. With l = 1.2, two runs under 0.6 leave both well settled and
        // nothing changes. Runs of 0.3 and 0.9 pick slot 0, since the lead exceeds 0.5, unless the
        // ball goes across.
        if ((t0 < l - 0.6f && t1 < l - 0.6f) || across) {
            return;
        }
        if (t0 < t1 - 0.5f) {
            preferredSlot = 0;
        } else if (t1 < t0 - 0.5f) {
            preferredSlot = 1;
        }
    } else if (t0 < m) {
        // Only slot 0 is in time. With m = 1.1 the other must need more than 1.3 to lose the first
        // choice, but for a ball going across any miss is enough.
        if (across || t1 > m + 0.2f) {
            preferredSlot = 0;
        }
    } else if (t1 < m) {
        if (across || t0 > m + 0.2f) {
            preferredSlot = 1;
        }
    }
}

// Picks the chaser who plays the ball and brings the others into line. The order matters: a due
// action ends the choice at once, FollowActive needs the new activeSlot, and Prune measures the
// others against it.
void BallChase::ChooseActive()
{
    const float now = AiNow();
    if (activeSlot >= 0 && activeSlot < kSlots && slots[activeSlot] != nullptr) {
        // 1: the active chaser's action is due: the others let him have it.
        const bool due = slots[activeSlot]->IsActionDue();
        if (due) {
            arrivalPhase = 1;
            resumeTime = now + 5.0f;
        }
        for (int i = 0; i < kSlots; ++i) {
            BallChaser* c = slots[i];
            if (i == activeSlot || c == nullptr) {
                continue;
            }
            // With the active action due, all others who have not given up are released. Otherwise
            // only those whose own action is due are released, so that no second player touches
            // the ball.
            if (due ? !c->HasGivenUp() : c->IsActionDue()) {
                Release(c, due ? 1 : 0);
            }
        }
        if (due) {
            return;
        }
    }
    // A lock held for a chaser who is gone would block any new choice, so it is dropped along with
    // him.
    if (activeSlot < 0 || activeSlot >= kSlots || slots[activeSlot] == nullptr) {
        activeLocked = 0;
    }
    bool taken = false;
    if (activeLocked == 0) {
        // A knockout: the winner of slots 0 and 1 meets slot 2. The result is checked because
        // Compare can return an empty slot.
        const int c = Compare(Compare(0, 1), 2);
        if (c >= 0 && c < kSlots && slots[c] != nullptr) {
            if (c == activeSlot) {
                // The lock closes only for a chaser who was already active and is less than 0.1
                // from the ball in flight; after that no one can replace him.
                if (flightState == 1 && slots[c]->arrivalTime - now < 0.1f) {
                    activeLocked = 1;
                }
            } else if (slots[c]->action == nullptr || slots[c]->action->WaitsForBall() == 0) {
                // A chaser whose action still waits for the ball is not
                // taken yet.
                activeSlot = c;
                taken = true;
                if (slots[c]->Has(BallChaser::kPassChase)) {
                    slots[c]->SetTouchWindow(BallChaser::kWindowOpen, 0.0f, reachTime, 9e20f, 0.0f, reachTime);
                }
            }
        }
    }
    // Needed only when the active chaser has changed, as the others' actions must then be timed to
    // his.
    if (taken && flightState == 1) {
        for (int i = 0; i < kSlots; ++i) {
            FollowActive(i);
        }
    }
    Prune();
    for (int i = 0; i < kSlots; ++i) {
        BallChaser* c = slots[i];
        // Prune may have emptied slots, so they are read afresh. Chasers who are not active are
        // put back to an open window and hold no stricter one.
        if (i != activeSlot && c != nullptr && c->windowKind > BallChaser::kWindowOpen) {
            c->windowKind = BallChaser::kWindowNone;
            c->SetTouchWindow(BallChaser::kWindowOpen, 0.0f, reachTime, 9e20f, 0.0f, reachTime);
        }
    }
}

// Retimes the other duellist's action to the active chaser's touch, so that both go for the ball
// at the same moment and place. Applies to slots 0 and 1 with flightState 1, when both have
// actions and the follower has a request queued. The active one must have a request too, other
// than a dive, or be a keeper who handles.
void BallChase::FollowActive(int slot)
{
    if (slot < 0 || slot > 1 || activeSlot < 0 || activeSlot >= kSlots || activeSlot == slot) {
        return;
    }
    BallChaser* a = slots[activeSlot];
    BallChaser* o = slots[slot];
    if (a == nullptr || o == nullptr || flightState != 1 || o->HasGivenUp() || a->action == nullptr ||
        o->action == nullptr) {
        return;
    }
    const PrReceiver* oRole = o->receiverRole;
    const PrReceiver* aRole = a->receiverRole;
    if (oRole == nullptr || oRole->hasQueuedRequest == 0) {
        return;
    }
    const bool aQueued = aRole != nullptr && aRole->hasQueuedRequest != 0;
    if (!aQueued && !a->Has(BallChaser::kKeeperHandles)) {
        return;
    }
    if (aQueued && aRole->queuedIsDive != 0) {
        return;
    }
    headerFlag = a->arrivalTime <= reachTime && a->action->touchPosition.y > 1.3f ? 1 : 0;
    // The meeting point is the fallback; a vector supplied by the active action's plan takes its
    // place.
    Vec4 point = a->meetingPoint;
    if (a->action->plan != nullptr) {
        Vec4 v;
        if (a->action->plan->GetVector(4, &v)) {
            point = v;
        }
    }
    o->action->PlanTimedTouch(a->arrivalTime, point, headerFlag);
}

// Takes a chaser out of the chase and ends his action. The slot is removed whatever keepSlot
// holds; that argument only opens the path on which the action is aborted rather than dropped.
void BallChase::Release(BallChaser* chaser, int keepSlot)
{
    int slot = -1;
    for (int i = 0; i < kSlots; ++i) {
        slot = slots[i] == chaser ? i : slot;
    }
    // A null chaser would match an empty slot in the loop above, so the pointer is tested as well
    // as the index.
    if (chaser == nullptr || slot < 0) {
        return;
    }
    chaser->notActive = 1;
    AiPlayer* p = chaser->player;
    if (chaser->Has(BallChaser::kPassReceiver) && p != nullptr && p->team != nullptr &&
        p->team->passTracker != nullptr) {
        p->team->passTracker->Clear(1);
    }
    if (PaOneTime* action = chaser->action) {
        const bool kicks = IsA(action, AiClassId::PAPASS) != 0 || IsA(action, AiClassId::PASHOT) != 0 ||
                           IsA(action, AiClassId::PAKEEPERSAVE) != 0 || IsA(action, AiClassId::PAKEEPERCROSS) != 0;
        if (keepSlot == 1 && flightState == 1 &&
            ((kicks && (action->kickKind == 11 || action->kickKind == 16)) || action->MayAbort() != 0)) {
            // Called off its own way.
            action->AddRef();
            chaser->SetAction(nullptr);
            action->Abort();
            action->Release();
        } else {
            // Read before the action is dropped. The limit is on the squared speed, so 0.01 means
            // a speed of 0.1.
            const bool moving = p != nullptr && (p->velocity.x * p->velocity.x + p->velocity.z * p->velocity.z) > 0.01f;
            chaser->DropAction();
            if (p != nullptr) {
                if (moving) {
                    p->RequestStand(6, 0, 0);
                } else {
                    p->RequestMove(0, 0, 0, 0, 1.0f);
                }
            }
        }
    }
    RemoveSlot(slot, 1);
    slotSearched[slot] = 1;
}

// Gives the chaser the first pad found among his team-mates. It does so only in a full search
// after a launched air pass, if he has no human control yet and no slot holds a control follow-up.
void BallChase::HandPadToChaser(BallChaser* chaser)
{
    if (chaser == nullptr || chaser->player == nullptr || chaser->player->team == nullptr || fullSearch == 0 ||
        chaser->player->IsHumanControlled() != 0) {
        return;
    }
    for (const BallChaser* c : slots) {
        if (c != nullptr && c->Has(BallChaser::kControlFollowUp)) {
            return;
        }
    }
    const AiGame* game = gAiGame;
    if (game == nullptr || game->GetBallTouchKind() != AiBall::kTouchLaunched ||
        IsA(game->GetBallNewestTouch(), AiClassId::PAAIRPASS) == 0) {
        return;
    }
    for (AiPlayer* mate : chaser->player->team->players) {
        if (mate != nullptr && mate != chaser->player && mate->pad != nullptr) {
            chaser->player->AttachPadController(mate->pad);
            return;
        }
    }
}

bool BallChase::TryKeepBallIn(int slot)
{
    BallChaser* c = slots[slot];
    AiPlayer* player = c != nullptr ? c->player : nullptr;
    if (player == nullptr) {
        return false;
    }
    // A negative chance rules the attempt out without using up a random number.
    const float chance = c->GetOutOfPlayChance();
    if (chance < 0.0f || randomB.NextUnit() >= chance) {
        return false;
    }
    // The player leaves the chase before the tackle is built, so a false result further down does
    // not mean that his slot is untouched. Prune therefore compares the slot with its saved
    // pointer.
    RemoveSlot(slot, 0);
    PaTackle* hook = PaTackle::CreateKind(PaTackle::kHook, player, nullptr);
    if (hook == nullptr) {
        return false;
    }
    if (!hook->Prepare(false)) {
        // Until Start the tackle belongs to this method, so a failed Prepare has to delete it
        // here.
        delete hook;
        return false;
    }
    hook->Start();
    return true;
}

// Thins out the chase around the active chaser in one of two ways. If he has no meeting point and
// the ball is leaving the pitch, each player's will to run on is weighed; otherwise, with
// flightState 0, rivals whom he clearly beats are removed.
void BallChase::Prune()
{
    if (activeSlot < 0 || slots[activeSlot] == nullptr) {
        return;
    }
    const BallChaser& active = *slots[activeSlot];
    const AiBall* ball = RulesBall();
    const float now = AiNow();
    if (active.Has(BallChaser::kNoMeetingPoint) && ball != nullptr && (ball->stateFlags & AiBall::kLeavesPitch) != 0 &&
        ball->exitTime >= 0.0f) {
        // The ball is going out: who still runs for it, and for how long.
        const float t = ball->exitTime - now;
        const Vec4 v = ball->GetVelocity();
        // 1 for a ball at speed 5 or less, falling to 0 at 25; a speed of 15 gives 0.5. It lowers
        // the give-up limit below, so players abandon a slow ball sooner.
        const float sp = 1.0f - std::clamp((std::hypot(v.x, v.z) - 5.0f) / 20.0f, 0.0f, 1.0f);
        const Pitch* pitch = Pitch::Instance();
        const float halfLength = pitch != nullptr ? pitch->length * 0.5f : 52.5f;
        const AiPlayerAction* last = gAiGame != nullptr ? gAiGame->GetBallNewestTouch() : nullptr;
        const AiPlayer* actor = last != nullptr ? last->GetPlayer() : nullptr;
        bool allGaveUp = true;
        for (int i = 0; i < kSlots; ++i) {
            BallChaser* c = slots[i];
            if (c == nullptr || c->player == nullptr) {
                continue;
            }
            // These chasers are not judged by the limit below; only whether they have already
            // given up counts towards ending the chase.
            if (c->Has(BallChaser::kOwnFollowUp | BallChaser::kSpecialPass) || c->HasGivenUp() ||
                c->Has(BallChaser::kKeeperHandles)) {
                allGaveUp = allGaveUp && c->HasGivenUp();
                continue;
            }
            float w = 1.0f;
            const bool ownTeamPlayed = actor != nullptr && actor->team == c->player->team;
            // If his own team played the ball out over an end line, the weight stays at 1 whatever
            // the exit zone.
            if (!(ownTeamPlayed && std::fabs(ball->exitPosition.x) >= halfLength - 0.1f)) {
                int zone = ball->exitKind;
                if (zone >= 0 && c->player->team != nullptr && c->player->team->index == 1) {
                    // Team 1's zones are turned by half of the eight, so zone 0 becomes 4 and zone
                    // 5 becomes 1, and one set of weights serves both teams.
                    zone = (zone + 4) % 8;
                }
                w = zone == 4 ? 7.0f : zone == 5 ? 5.0f : zone == 7 ? 2.5f : 1.0f;
            }
            w = std::clamp(w * c->GetSkillFactor(), 0.0f, 1.0f);
            const float a = c->player->abilities != nullptr ? c->player->abilities->Get(14) : 0.5f;
            const float late = c->arrivalTime - ball->exitTime;
            // With w = 0.5, a = 0.5 and an arrival 1.0 after the exit, r is 1 - 0.5 = 0.5, capped
            // at 0.7 - 0.3 = 0.4. For sp = 0.5 a quarter comes off, leaving 0.3. He gives up if
            // the ball needs longer than that to go out.
            float r = late - late * (w * (0.5f * a + 0.75f));
            r = std::clamp(r, 0.09f, std::max(0.09f, 0.7f - 0.6f * w));
            r -= 0.5f * sp * r;
            if (t > r) {
                if (flightState == 0 && TryKeepBallIn(i)) {
                    allGaveUp = false;
                    continue;
                }
                if (slots[i] != c) {
                    // His try to keep the ball in took him out of the chase.
                    continue;
                }
                slotSearched[i] = 1;
                // For r = 0.3 the base is 0.15, or 0.075 for a ball into space. The random part
                // adds up to the same again, so that players do not all stop together.
                const float d = std::clamp(r * (c->Has(BallChaser::kIntoSpace) ? 0.25f : 0.5f), 0.0f, 1.0f);
                c->GiveUp(d + randomB.NextUnit() * d);
            }
            allGaveUp = allGaveUp && c->HasGivenUp();
        }
        // One chaser still running, or a successful hook, keeps the chase open. Empty slots do not
        // count.
        if (allGaveUp) {
            finishPending = 1;
        }
        return;
    }
    if (flightState != 0 || active.WithoutPoint()) {
        return;
    }
    // Every other chaser with a point who would arrive well after the
    // active one lets him go.
    for (int i = 0; i < kSlots; ++i) {
        BallChaser* other = slots[i];
        if (i == activeSlot || other == nullptr || other->WithoutPoint() || other->player == nullptr ||
            active.player == nullptr) {
            continue;
        }
        float f = 1.0f;
        if (other->player->team == active.player->team) {
            // A team-mate who already has an action is harder to drop than one without: the factor
            // is 0.5 against 1.5.
            f = other->action != nullptr ? 0.5f : 1.5f;
        } else {
            if (!other->Has(BallChaser::kPassChase)) {
                continue;
            }
            f = active.Has(BallChaser::kKeeperHandles) ? 0.6f : 1.0f;
        }
        if (other->Has(BallChaser::kKeeperHandles)) {
            f *= 0.5f;
        }
        // The gap has no sign and is capped at 1. If the active chaser is 0.5 away and a team-mate
        // without an action is 0.4 apart from him, 1.5 * 0.4 = 0.6 exceeds 0.5 and the team-mate
        // goes. With an action the product is 0.2 and he stays.
        const float gap = std::clamp(std::fabs(other->arrivalTime - active.arrivalTime), 0.0f, 1.0f);
        if (active.arrivalTime - now < f * gap) {
            possessionSet = 0;
            RemoveSlot(i, 1);
            slotSearched[i] = 1;
        }
    }
}
