// KeeperState's action decisions: the reactive block, the cross punch or
// catch, the save selection with its late attempts and the fallback block or
// miss, and the time limit other players set a save.
#include "matchai/team/setpieces/KeeperState.h"

#include "foundation/EventManager.h"
#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/MatchFlowEvents.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/team/setpieces/KeeperGeometry.h"
#include "matchai/team/setpieces/PaKeeperActions.h"
#include "matchai/team/setpieces/PrKeeperRcv.h"

#include <algorithm>
#include <cmath>

namespace {

using keeper::GroundDist;
using keeper::GroundDistSq;

// Stands for "no such time" and doubles as "no limit" when handed to a plan. Code tests it with "<
// kNever", so a real time must stay below it.
constexpr float kNever = 9e20f;
constexpr float kPi = 3.14159265f;
constexpr int kKickPower = 6;
constexpr int kDecisionMaking = 18;
constexpr int kShotStopping = 22;
constexpr int kAgility = 23;
constexpr int kCrossCatching = 25;
// The keeper's height until the squad records carry one.
constexpr float kKeeperHeight = 1.85f;

// A missing player or missing ability record counts as average, 0.5, so the formulas below need no
// null case.
float AbilityOf(const AiPlayer* p, int id)
{
    return p != nullptr && p->abilities != nullptr ? p->abilities->GetBase(id) : 0.5f;
}

// A team's ball-chase meeting time (match time), never without a slot with
// a meeting still to come.
float ChaseMeeting(int team)
{
    const BallChase* chase = BallChase::Instance();
    if (chase == nullptr || team < 0 || team > 1) {
        return kNever;
    }
    const BallChaser* c = chase->slots[team];
    if (c == nullptr || c->player == nullptr || c->WithoutPoint()) {
        return kNever;
    }
    return c->arrivalTime;
}

// Unlike ChaseMeeting this does not ask whether the slot still has a meeting to come, so it can
// name a player while ChaseMeeting answers kNever for the same team.
const AiPlayer* ChasePlayer(int team)
{
    const BallChase* chase = BallChase::Instance();
    if (chase == nullptr || team < 0 || team > 1 || chase->slots[team] == nullptr) {
        return nullptr;
    }
    return chase->slots[team]->player;
}

// The new action leaves here with one reference, which passes to the caller along with the
// pointer. A path that does not return the action must give that reference up with Release or
// Drop.
template <class Action>
Action* Made(Action* action)
{
    if (action != nullptr) {
        action->AddRef();
    }
    return action;
}

void Drop(AiPlayerAction* action)
{
    if (action != nullptr) {
        action->Release();
    }
}

}  // namespace

int KeeperState::ms_SaveReports = 0;
KeeperSaveReport KeeperState::ms_LastReport;

// ---- pure pieces ------------------------------------------------------------------

float KeeperState::ExpectedShotSpeed(float kickPower, float r, float strength)
{
    // The speed grows in a straight line from 24 at 5 m or nearer to c at 25 m or farther. With
    // kickPower 0.5, c is 31.5, so 15 m gives 27.75. A known strength of 0.5 makes h 24.556 and
    // cuts that to 24.556. A negative strength means unknown and leaves the distance value alone.
    const float c = 28.0f + 7.0f * kickPower;
    float v = 24.0f + (c - 24.0f) * (std::clamp(r, 5.0f, 25.0f) - 5.0f) / 20.0f;
    if (strength >= 0.0f) {
        const float h = 14.112f + 20.888f * strength;
        v = std::clamp(v, 0.7f * h, h);
    }
    return v;
}

bool KeeperState::FacesBall(const Vec4& facing, const Vec4& ballVelocity)
{
    const float len = std::sqrt(ballVelocity.x * ballVelocity.x + ballVelocity.z * ballVelocity.z);
    // A ball that hardly moves along the ground has no direction to face, and dividing by its
    // length would blow up.
    if (len < 1e-6f) {
        return false;
    }
    auto heading = [](float x, float z) {
        float a = std::atan2(z, x);
        return a < 0.0f ? a + 2.0f * kPi : a;
    };
    float d = heading(facing.x, facing.z) - heading(-ballVelocity.x / len, -ballVelocity.z / len);
    while (d < 0.0f) {
        d += 2.0f * kPi;
    }
    while (d >= 2.0f * kPi) {
        d -= 2.0f * kPi;
    }
    return d < 0.7853981f;
}

// The better the keeper's c, the higher the roll has to be: c 0.5 commits on a roll above 95, c 0
// on one above 90.
bool KeeperState::PunchCommits(float c, AiRandom& random) { return random.Scaled(100.0f) > 90.0f + 10.0f * c; }

// Answers 0 for neither, 1 for the catch and 2 for the punch. An action counts as in time when it
// beats the first chaser of either team, T, by a margin that depends on the contact height. If one
// action is in time it is taken; if both are, two scores are weighed against the keeper's ability.
int KeeperState::CrossChoice(const CrossTimes& t)
{
    const float T = std::min(t.opponents, t.own);
    bool catchInTime = false;
    if (t.caught < kNever) {
        // Above 2.3 m a lead of 0.01 s is enough, and between 1.5 and 2.3 m it takes 0.1 s. A
        // lower ball is not caught as a cross.
        if (t.catchHeight > 2.3f) {
            catchInTime = t.caught <= T - 0.01f;
        } else if (t.catchHeight > 1.5f) {
            catchInTime = t.caught <= T - 0.1f;
        }
    }
    bool punchInTime = false;
    if (t.punch < kNever) {
        float L = -kNever;
        if (t.punchHeight > 2.3f || t.commit != 0) {
            L = T - 0.01f;
        } else if (t.punchHeight > 1.3f) {
            L = T - 0.1f;
        }
        // The punch must also come no more than a second before the deadline. With T at 2.0 and a
        // contact at 2.5 m, L is 1.99 and the punch must fall between about 0.99 and 1.99. When
        // nobody is chasing, T is kNever, the gap is huge and the punch drops out, while a catch
        // can still be in time.
        punchInTime = L > -kNever && t.punch < L && L - t.punch <= 1.0f;
    }
    if (catchInTime != punchInTime) {
        return catchInTime ? 1 : 2;
    }
    if (!catchInTime) {
        return 0;
    }
    // m is the time to spare after running to the catch point at 6.4 m/s. The score is 1 at 0.5 s
    // to spare, 0.5 at 0.6 s and 0 from 0.7 s on, so a hurried catch speaks for the punch.
    const float m = t.caught - (t.now + t.catchDistance / 6.4f);
    const float marginScore = m > 0.7f ? 0.0f : 1.0f - (m - 0.5f) / 0.2f;
    // g is how long after the catch the opponents would arrive. The score counts when both teams
    // arrive within 0.4 s of one another or g is at most 0.6, and it falls from 1 at g 0.3 to 0.5
    // at g 0.6.
    const float g = t.opponents - t.caught;
    const float challengeScore =
        std::fabs(g - (t.own - t.caught)) <= 0.4f || g <= 0.6f ? 1.0f - (g - 0.3f) / 0.6f : 0.0f;
    // Both scores must beat the ability for a punch. With m 0.6 and g 0.5 they are 0.5 and about
    // 0.67, so ability 0.4 punches and ability 0.55 catches.
    return marginScore > t.ability && challengeScore > t.ability ? 2 : 1;
}

// ---- what the decisions read --------------------------------------------------------

bool KeeperState::OtherPlayerNearPath(float radius, bool aheadOnly) const
{
    if (gAiGame == nullptr || gAiGame->ball == nullptr || player == nullptr) {
        return false;
    }
    const BallTrajectory& body = gAiGame->ball->body;
    if (body.m_SampleCount == 0) {
        return false;
    }
    // The last sample index is inclusive. With aheadOnly the search ends at the sample nearest the
    // keeper, so players behind him do not count; if the view has no nearest sample, the whole
    // remaining path is searched.
    unsigned last = body.m_SampleCount;
    if (aheadOnly) {
        const PathView view = ViewBallPath();
        if (view.nearest >= 0) {
            last = static_cast<unsigned>(view.nearest);
        }
    }
    const float r2 = radius * radius;
    for (int t = 0; t < 2; ++t) {
        const AiTeam* side = gAiGame->teams[t];
        if (side == nullptr) {
            continue;
        }
        // Team-mates count as well as opponents, and the distance is measured on the ground, so a
        // ball passing high over a player is still near him.
        for (const AiPlayer* p : side->players) {
            if (p == player || p == nullptr) {
                continue;
            }
            // The samples read in place (the copy as a point costs a call each).
            for (unsigned i = body.m_CurrentSample; i <= last && i <= body.m_SampleCount; ++i) {
                if (GroundDistSq(body.GetSample(i), p->position.x, p->position.z) < r2) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool KeeperState::IsHighTurnedShot() const
{
    if (gAiGame == nullptr || gAiGame->ball == nullptr) {
        return false;
    }
    const ShotFacts shot = ReadShot(gAiGame->GetBallNewestTouch());
    return shot.shot && shot.turned && ViewBallPath().point.y > 2.0f;
}

// Finds when somebody other than this keeper first meets the ball. That time is returned as a
// limit just for a slow ball, but beforeKeeper is filled in whatever the speed. At time 100 with
// the ball 1.2 s from him, a meeting at 100.9 sets beforeKeeper, yet the limit stays kNever unless
// slowBall is set.
float KeeperState::GetTimeLimit(bool* beforeKeeper)
{
    float earliest = kNever;
    for (int t = 0; t < 2; ++t) {
        // His own slot is skipped, or his own chase would set a deadline for his save.
        if (ChasePlayer(t) == player) {
            continue;
        }
        earliest = std::min(earliest, ChaseMeeting(t));
    }
    if (beforeKeeper != nullptr) {
        *beforeKeeper = earliest < kNever && earliest < AiNow() + ViewBallPath().time;
    }
    return slowBall != 0 ? earliest : kNever;
}

// ---- making the actions --------------------------------------------------------------

PaKeeperBlock* KeeperState::MakeBlock(int variant)
{
    if (player == nullptr || gAiGame == nullptr || gAiGame->ball == nullptr) {
        return nullptr;
    }
    // The block meets the ball where its path comes nearest him, or at the
    // ball now when it is on him already.
    const PathView view = ViewBallPath();
    const float now = AiNow();
    if (view.nearest >= 0 && view.time > 0.0f) {
        return MakeBlockAt(variant, view.point, now + view.time);
    }
    // The ball's present position is paired with the next frame's time, so the contact still lies
    // ahead of the action.
    return MakeBlockAt(variant, gAiGame->GetBallPosition(), now + AiFrameTime());
}

// The contact is given, not searched for, so there is no planning result to test. The caller
// receives the block with its reference.
PaKeeperBlock* KeeperState::MakeBlockAt(int variant, const Vec4& point, float time)
{
    if (player == nullptr) {
        return nullptr;
    }
    PaKeeperBlock* block = Made(new PaKeeperBlock(player));
    if (block == nullptr) {
        return nullptr;
    }
    block->variant = variant;
    block->PlanFixedContact(point, time);
    return block;
}

PaKeeperMiss* KeeperState::MakeMiss(int cause, const Vec4& point, float time)
{
    if (player == nullptr) {
        return nullptr;
    }
    PaKeeperMiss* miss = Made(new PaKeeperMiss(player));
    if (miss == nullptr) {
        return nullptr;
    }
    miss->cause = cause;
    // A contact time learned from a failed save may already have passed, so it is moved up to the
    // next frame at the earliest.
    miss->PlanFixedContact(point, std::max(time, AiNow() + AiFrameTime()));
    return miss;
}

// Plans the outcome that the difficulty d calls for and returns the save, or null when it cannot
// be made. A failed catch or parry leaves its figures in learned, which ChooseSave then uses to
// pick a late save or a miss. otherFirst tells the caller that somebody else meets the ball before
// the keeper.
PaKeeperSave* KeeperState::MakeSave(float d, bool* otherFirst)
{
    if (otherFirst != nullptr) {
        *otherFirst = false;
    }
    if (player == nullptr || gAiGame == nullptr || gAiGame->ball == nullptr) {
        return nullptr;
    }
    const int outcome = MakeSaveOutcome(d);
    const int style = IsHighTurnedShot() ? 1 : 0;
    const float limit = GetTimeLimit(nullptr);
    PaKeeperSave* save = Made(new PaKeeperSave(player));
    if (save == nullptr) {
        return nullptr;
    }
    bool ok = save->Plan(outcome, style, d, limit, false);
    // Must run before the save is released, because the figures live in the action that failed.
    auto learn = [this](const PaKeeperSave* from) {
        learned.contactTime = from->contactTime;
        learned.contactPoint = from->contactPoint;
        learned.margin = from->margin;
        learned.motionData = from->kickVariant;
    };
    if (!ok && outcome == PaKeeperSave::kCatch) {
        // A stretching save reaches further.
        ok = save->Plan(outcome, style, d, limit, true);
        if (!ok) {
            // After his own touch nothing is learned and otherFirst stays false. ChooseSave checks
            // the last toucher itself and stops there too.
            if (gAiGame->ball->lastToucher == player) {
                save->Release();
                return nullptr;
            }
            learn(save);
        }
    } else if (!ok && (outcome == PaKeeperSave::kParry || outcome == PaKeeperSave::kParryOrTip)) {
        learn(save);
    }
    if (ok) {
        return save;
    }
    save->Release();
    bool before = false;
    // Called again just for the flag; the limit it returns is not needed here.
    GetTimeLimit(&before);
    if (otherFirst != nullptr) {
        *otherFirst = before;
    }
    return nullptr;
}

// Tries the steps in a fixed order: an early dive, waiting for others, one roll for success, the
// planned save, then a block, a late save or a miss from what the failure taught, and last the
// general fallback. mayAct gates the early dive and the fallback, while the steps between can
// still return an action without it. A returned action carries a reference for the caller.
AiPlayerAction* KeeperState::ChooseSave(bool mayAct)
{
    if (player == nullptr || gAiGame == nullptr || gAiGame->ball == nullptr || Team() == nullptr) {
        return nullptr;
    }
    TrackScore();
    const int k = GetShotCategory();
    if (k == 0) {
        return nullptr;
    }
    AiBall* ball = gAiGame->ball;
    const AiPlayerAction* newest = gAiGame->GetBallNewestTouch();
    const ShotFacts shot = ReadShot(newest);
    const Vec4 G = GetGoalCentre();
    const Vec4 at = ball->GetPosition();
    const float now = AiNow();
    const PathView view = ViewBallPath();
    const bool keeperNearer = GroundDist(player->position, G) < GroundDist(at, G);
    // A ball that is not about to leave the pitch gets kNever, which passes the "greater than"
    // tests on tau below.
    const float tau = (ball->stateFlags & AiBall::kLeavesPitch) != 0 ? ball->exitTime - now : kNever;

    // The early dive at a shot going wide or just off.
    if (mayAct && shot.shot && keeperNearer && k != -1 && tau > 0.4f && view.distance > 2.0f &&
        (GroundDistSq(player->position, GetGuardPosition(true)) < 9.0f || shot.setPiece)) {
        // A ball leaving soon is let go with a standing miss if nobody is close enough to its path
        // to turn it. Category 1 qualifies for tau above 0.4 and below 1.1, category 2 from 0.6.
        // At category 2 and tau 0.5 neither branch applies and the normal save logic goes on.
        if ((k == 1 || (k == 2 && tau >= 0.6f)) && tau < 1.1f && !OtherPlayerNearPath(0.6f, false)) {
            return MakeMiss(PaKeeperMiss::kStanding, view.point, now + view.time);
        }
        // With more time, or no exit at all (tau is kNever), he goes for a catch at zero
        // difficulty. If that cannot be planned he does nothing on this call, and no roll is
        // spent.
        if ((k == 1 || k == 2) && tau > 1.1f) {
            PaKeeperSave* save = Made(new PaKeeperSave(player));
            if (save != nullptr && save->Plan(PaKeeperSave::kCatch, IsHighTurnedShot() ? 1 : 0, 0.0f,
                                              GetTimeLimit(nullptr), false)) {
                return save;
            }
            Drop(save);
            return nullptr;
        }
    }
    // After a cross only a ball on or near the goal is saved; a cross that
    // has come to rest is a loose ball like any other, gathered below (left
    // to the cross rule, a ball lying beside the keeper was never played).
    if ((IsA(newest, AiClassId::PACROSS) != 0 || IsA(newest, AiClassId::PASETPIECEAIRPASS) != 0) && k != 2 &&
        k != 3 && k != 4 && !(k == -1 && ball->IsAtRest() != 0)) {
        return nullptr;
    }
    // A low ball waits while another player may still touch it on its way.
    if (view.point.y < kKeeperHeight && waitCounter > 0) {
        // Each blocked call uses up one wait. From 2 he holds back twice; on the third call the
        // counter is 0, this test is skipped and the save goes ahead. A clear path seen while
        // waits remain refills the counter.
        if (OtherPlayerNearPath(0.5f, true)) {
            --waitCounter;
            return nullptr;
        }
        waitCounter = 2;
    }
    const float d = GetShotDifficulty();
    // One outcome roll an attempt: the frames that follow keep it while the
    // ball's newest touch is the same (a roll at no difficulty always saves
    // and is not kept).
    bool failed = false;
    // Without the kept result he would roll again on each call for the same shot, and repeated
    // tries would soon turn a failure into a save. Both the touch and its time must match, so a
    // new touch brings a new roll.
    if (d > 0.01f && rolled.touch == newest && rolled.touchTime == ball->touchTime) {
        failed = rolled.failed != 0;
    } else {
        failed = RollSave(d, k, mayAct);
        if (d > 0.01f) {
            rolled.touch = newest;
            rolled.touchTime = ball->touchTime;
            rolled.failed = failed ? 1 : 0;
        }
    }
    if (!failed) {
        bool otherFirst = false;
        if (PaKeeperSave* save = MakeSave(d, &otherFirst)) {
            return save;
        }
        // Somebody else gets there first, or he touched the ball last, so no late save or miss is
        // staged. Otherwise control falls through with what MakeSave learned.
        if (otherFirst || ball->lastToucher == player) {
            return nullptr;
        }
    }
    // Category -1 skips the late save and the failed-save miss. A ball last touched by his own
    // side is left alone, and the rest can go on to the fallback.
    if (k == -1) {
        if (ball->lastToucher != nullptr && ball->lastToucher->team == player->team) {
            return nullptr;
        }
    } else {
        if (failed) {
            // Learn the times a parry would have had.
            PaKeeperSave* probe = Made(new PaKeeperSave(player));
            if (probe != nullptr) {
                // The plan's answer is ignored on purpose: the probe is made for its contact
                // figures, and kNever keeps other players' timing out of them.
                probe->Plan(PaKeeperSave::kParry, 0, d, kNever, false);
                learned.contactTime = probe->contactTime;
                learned.contactPoint = probe->contactPoint;
                learned.margin = probe->margin;
                learned.motionData = probe->kickVariant;
                probe->Release();
            }
        }
        if (keeperNearer && view.distance < 0.5f && std::fabs(at.x) < std::fabs(player->position.x)) {
            return MakeBlock(PaKeeperBlock::kAtShooter);
        }
        // A positive margin allows a late save. If that fails too, the smaller margin decides: 0.5
        // learned and 0.2 from the late plan leaves 0.2, which gives a miss, while 0.4 would leave
        // the choice to the fallback. A margin of zero or less goes straight to the miss.
        if (learned.margin > 0.0f) {
            PaKeeperSave* late = Made(new PaKeeperSave(player));
            if (late != nullptr) {
                late->late = 1;
                if (late->Plan(PaKeeperSave::kNoDeflection, IsHighTurnedShot() ? 1 : 0, d, kNever, false)) {
                    return late;
                }
                if (late->margin < learned.margin) {
                    learned.contactTime = late->contactTime;
                    learned.margin = late->margin;
                }
                late->Release();
            }
            if (learned.margin <= 0.3f) {
                return MakeMiss(PaKeeperMiss::kFailedSave, learned.contactPoint, learned.contactTime);
            }
        } else {
            return MakeMiss(PaKeeperMiss::kFailedSave, learned.contactPoint, learned.contactTime);
        }
    }
    if (ball->lastToucher != player && mayAct) {
        return ChooseFallback(k);
    }
    return nullptr;
}

// The last resort once no save came about: a block, a miss or nothing, depending on the category k
// and on how near and how soon the ball passes. It stays out when another player meets the ball
// before it reaches the keeper.
AiPlayerAction* KeeperState::ChooseFallback(int k)
{
    if (player == nullptr || gAiGame == nullptr || gAiGame->ball == nullptr) {
        return nullptr;
    }
    const AiBall* ball = gAiGame->ball;
    const PathView view = ViewBallPath();
    const float s2 = view.distance;
    const float t2 = view.time;
    const float now = AiNow();
    // The earlier chase slot.
    const float meet0 = ChaseMeeting(0);
    const float meet1 = ChaseMeeting(1);
    // On equal times slot 0 is taken, and this must agree with the minimum below so that player
    // and time belong together.
    const AiPlayer* earlier = meet0 <= meet1 ? ChasePlayer(0) : ChasePlayer(1);
    const float earliest = std::min(meet0, meet1);
    const bool otherEarlier = earlier != nullptr && earlier != player && earliest < kNever;
    if (otherEarlier && earliest < now + t2) {
        return nullptr;
    }
    const bool highTurned = IsHighTurnedShot();
    const ShotFacts shot = ReadShot(gAiGame->GetBallNewestTouch());
    if (!highTurned) {
        const Vec4 G = GetGoalCentre();
        // For anything but a high turned shot he must stand between ball and goal, be within about
        // 2.65 m (the root of 7) of his guard position unless it is a set piece, and play must be
        // open.
        if (GroundDist(ball->GetPosition(), G) < GroundDist(player->position, G) ||
            std::fabs(player->position.x) < std::fabs(ball->GetPosition().x) ||
            (GroundDistSq(player->position, GetGuardPosition(true)) > 7.0f && !shot.setPiece) ||
            IsA(gAiGame->gameState, AiClassId::GSNORMALPLAY) == 0) {
            return nullptr;
        }
    }
    if (ball->lastToucher == player) {
        return nullptr;
    }
    // No standing or late miss while somebody else chases a slow ball.
    const AiPlayer* active = BallChase::GetActiveChaser();
    // A slow ball that somebody else is chasing should not set off a miss. The block below is not
    // held back by this.
    const bool missBarred = active != nullptr && active != player && slowBall != 0;
    if ((k >= 2 && k <= 4) || k == -1) {
        if (highTurned) {
            if ((k == 3 || k == 4) && s2 < 2.0f && t2 < 0.8f) {
                return MakeMiss(PaKeeperMiss::kHighTurned, view.point, now + t2);
            }
            return nullptr;
        }
        // Within 3.5 m and 1.2 s he still blocks. Farther off, categories 2 to 4 get a late miss
        // and category -1 gets nothing.
        if (s2 < 3.5f && t2 < 1.2f) {
            return MakeBlock(PaKeeperBlock::kAtShooter);
        }
        if (k != -1 && !missBarred) {
            return MakeMiss(PaKeeperMiss::kLate, view.point, now + t2);
        }
        return nullptr;
    }
    // For the remaining categories any other player near the path, or due to meet the ball
    // earlier, is reason enough to stay still.
    if (OtherPlayerNearPath(0.6f, false) || otherEarlier || missBarred) {
        return nullptr;
    }
    const float tau = (ball->stateFlags & AiBall::kLeavesPitch) != 0 ? ball->exitTime - now : kNever;
    // A ball that stays in play has tau kNever, so it gives the standing miss; the late one is for
    // a ball leaving within 0.4 s.
    return MakeMiss(tau > 0.4f ? PaKeeperMiss::kStanding : PaKeeperMiss::kLate, view.point, now + t2);
}

// The caller must have checked the player, the game and the ball; only strike may be null, which
// counts as a touch happening now.
PaKeeperBlock* KeeperState::BlockInFront(const PaOneTime* strike, float seconds, int variant)
{
    // The ball is still at the striker's foot: the block meets it half a
    // metre in front of the keeper, once the strike had time to get there.
    const Vec4 at = gAiGame->GetBallPosition();
    const Vec4 u = keeper::GroundUnit(player->position, at);
    const Vec4 point{player->position.x + u.x * 0.5f, 0.5f, player->position.z + u.z * 0.5f, 1.0f};
    const float toTouch = strike != nullptr ? std::max(0.0f, strike->TimeToTouch()) : 0.0f;
    // The contact is the wait until the strike plus the ball's travel time. A touch due in 0.1 s
    // and a ball 3.9 m away at 13 m/s put it 0.4 s from now.
    return MakeBlockAt(variant, point, AiNow() + toTouch + seconds);
}

// Acts before the ball is struck, from the opponent's one-time action still under way. It looks
// for the man on the ball first as possessor, then as receiver of the newest touch, then as active
// chaser. The keeper must have no action of his own and must stand on the goal side of that man.
AiPlayerAction* KeeperState::ChooseReaction()
{
    if (player == nullptr || player->action != nullptr || gAiGame == nullptr || gAiGame->ball == nullptr) {
        return nullptr;
    }
    const AiBall* ball = gAiGame->ball;
    AiPlayer* on = ball->possessor;
    if (on == nullptr) {
        on = PaOneTime::ReceiverOf(gAiGame->GetBallNewestTouch());
    }
    if (on == nullptr) {
        on = BallChase::GetActiveChaser();
    }
    if (on == nullptr || on->team == player->team) {
        return nullptr;
    }
    const Vec4 G = GetGoalCentre();
    if (!(GroundDist(player->position, G) < GroundDist(on->position, G)) ||
        std::fabs(on->position.x) > std::fabs(player->position.x)) {
        return nullptr;
    }
    const AiPlayerAction* action = on->action;
    const PaOneTime* strike = IsA(action, AiClassId::PAONETIME) != 0 ? static_cast<const PaOneTime*>(action) : nullptr;
    if (strike == nullptr || strike->plan == nullptr) {
        return nullptr;
    }
    const PaOneTime::PlanAnswers& answers = PaOneTime::GetPlanAnswers();
    if (answers.getFlag(strike->plan, 11) == 0) {
        return nullptr;
    }
    const Vec4 at = ball->GetPosition();
    const float toBall = GroundDist(player->position, at);
    if (IsA(action, AiClassId::PASHOT) != 0) {
        const ShotFacts shot = ReadShot(action);
        if (!shot.turned) {
            float strength = -1.0f;
            // Without a strength in the plan the value is set back to -1, which makes
            // ExpectedShotSpeed judge by distance and kick power alone.
            if (!answers.getFloat(strike->plan, 6, &strength)) {
                strength = -1.0f;
            }
            const float v = ExpectedShotSpeed(AbilityOf(on, kKickPower), GroundDist(at, G), strength);
            // He reacts this early when the shot would leave him no more than 0.32 s; at 25 m/s
            // that is a ball within 8 m.
            if (toBall / v <= 0.32f) {
                return BlockInFront(strike, toBall / v, PaKeeperBlock::kAtShooter);
            }
            return nullptr;
        }
        if (toBall < 4.0f) {
            const float u = AiRandom::gFloats.Scaled(2.0f);
            // The abilities are added and held against a roll scaled to 2, so a better keeper
            // smothers less often: a sum of 1.2 needs a roll of at least 1.2.
            if (Ability(kDecisionMaking) + Ability(kShotStopping) <= u) {
                return BlockInFront(strike, toBall / 13.0f, PaKeeperBlock::kSmother);
            }
        }
        return nullptr;
    }
    if (IsA(action, AiClassId::PAKNOCKAHEAD) != 0) {
        // At the assumed 13 m/s, 0.32 s means a ball within 4.16 m.
        if (toBall / 13.0f <= 0.32f && FacesBall(player->facing, ball->GetVelocity())) {
            return BlockInFront(strike, toBall / 13.0f, PaKeeperBlock::kAtShooter);
        }
    }
    return nullptr;
}

// Plans a punch and a catch side by side, lets CrossChoice compare their contact times with the
// chasers' and returns the winner. The ball must have been touched last by an opponent, and unless
// it is within 20 m of the halfway line the newest touch must be an air pass.
AiPlayerAction* KeeperState::ChooseCrossAction()
{
    if (player == nullptr || gAiGame == nullptr || gAiGame->ball == nullptr || Team() == nullptr) {
        return nullptr;
    }
    AiBall* ball = gAiGame->ball;
    if (ball->lastToucher == nullptr || ball->lastToucher->team == player->team || ball->history.GetCount() == 0) {
        return nullptr;
    }
    const Vec4 at = ball->GetPosition();
    const bool central = std::fabs(at.x) < 20.0f;
    const AiPlayerAction* newest = gAiGame->GetBallNewestTouch();
    if (IsA(newest, AiClassId::PAAIRPASS) == 0 && !central) {
        return nullptr;
    }
    const Pitch* pitch = Pitch::Instance();
    const PitchGoal* goal = Team()->GetOwnGoal();
    if (!central && pitch != nullptr && goal != nullptr && (ball->stateFlags & AiBall::kLeavesPitch) != 0) {
        const Vec4 e = ball->exitPosition;
        const float r = AiBall::kRadius;
        // A ball whose path leaves through a goal mouth, with its radius taken off the frame, is a
        // shot and no cross to claim.
        if (std::fabs(e.x) > pitch->length * 0.5f - r && std::fabs(e.z) < goal->goalWidth * 0.5f - r &&
            e.y < goal->height - r) {
            return nullptr;
        }
    }
    // Both actions hold a reference from here on, so each exit below must drop whatever it does
    // not return.
    PaKeeperCrossPunch* punch = Made(new PaKeeperCrossPunch(player));
    PaKeeperCrossCatch* caught = Made(new PaKeeperCrossCatch(player));
    if (punch == nullptr || caught == nullptr) {
        Drop(punch);
        Drop(caught);
        return nullptr;
    }
    // Catching counts twice: agility 0.6 and cross catching 0.9 give 0.8.
    const float c = (Ability(kAgility) + 2.0f * Ability(kCrossCatching)) / 3.0f;
    // Outside his area a cross can only be punched.
    const bool catchOk = caught->PlanKeeperContact(kNever, false) && caught->InOwnArea(caught->contactPoint);
    const int opponents = player->team->index ^ 1;
    // He commits to a punch just when no catch is possible and an opponent is after the ball. The
    // flag is set before the punch is planned and later loosens the height rule in CrossChoice.
    if (!catchOk && ChasePlayer(opponents) != nullptr) {
        punch->commit = PunchCommits(c, AiRandom::gFloats) ? 1 : 0;
    }
    const bool punchOk = punch->PlanKeeperContact(kNever, false);
    if (!catchOk && !punchOk) {
        Drop(punch);
        Drop(caught);
        return nullptr;
    }
    CrossTimes t;
    t.now = AiNow();
    // A central ball is never offered as a punch, so there the choice is between the catch and
    // nothing, even if the punch could be planned.
    t.punch = punchOk && !central ? punch->contactTime : kNever;
    t.punchHeight = punch->contactPoint.y;
    t.commit = punch->commit;
    t.caught = catchOk ? caught->contactTime : kNever;
    t.catchHeight = caught->contactPoint.y;
    t.catchDistance = GroundDist(player->position, caught->contactPoint);
    t.opponents = ChaseMeeting(opponents);
    t.own = ChaseMeeting(player->team->index);
    t.ability = c;
    switch (CrossChoice(t)) {
    case 1:
        Drop(punch);
        return caught;
    case 2:
        Drop(caught);
        return punch;
    default:
        Drop(punch);
        Drop(caught);
        return nullptr;
    }
}

// Tells whether a loose ball in play is the keeper's concern. A shot category of 1 or more is
// enough; -1 is not and has to pass the tests below.
bool KeeperState::BallComesToKeeper()
{
    if (player == nullptr || gAiGame == nullptr || gAiGame->ball == nullptr || Team() == nullptr) {
        return false;
    }
    const AiBall* ball = gAiGame->ball;
    if (ball->state != AiBall::kLoose || ball->possessor != nullptr || ball->lastToucher == nullptr ||
        (ball->stateFlags & AiBall::kOutOfPlay) != 0) {
        return false;
    }
    if (GetShotCategory() >= 1) {
        return true;
    }
    // An opponent's high ball through his area: the cross decision's.
    if (ball->lastToucher->team != player->team && IsA(gAiGame->GetBallNewestTouch(), AiClassId::PAAIRPASS) != 0 &&
        PrKeeperRcv::GoesForBallWithHands(player)) {
        return true;
    }
    // A ball he may handle that passes within 3 m of him inside his area.
    // Most balls pass farther off: the handling rule and the cheap distance
    // test rule those out before the path's full view.
    const PitchPenaltyArea* area = Team()->GetOwnGoalPoint();
    // The order matters for cost: PathMayPassWithin runs last and, if it fails, spares the
    // ViewBallPath call.
    if (area == nullptr || !PrKeeperRcv::MayHandleBall(player) || !PathMayPassWithin(3.0f)) {
        return false;
    }
    const PathView view = ViewBallPath();
    return view.distance < 3.0f && area->Contains(view.point, 0, 0.0f);
}

void KeeperState::ReportSave(const KeeperSaveReport& report)
{
    // The count and the last report are updated even when the team index is invalid; just the
    // event depends on a valid team.
    ++ms_SaveReports;
    ms_LastReport = report;
    // The crowd hears whose shot was saved and how hard the save was.
    if (report.team == 0 || report.team == 1) {
        KeeperSaveEvent event;
        // The event names the shooting side, so a save by team 1 is sent with side 0.
        event.side = 1 - report.team;
        event.quality = report.difficulty;
        gEventManager.m_KeeperSaveEvents.Send(&event);
    }
}
