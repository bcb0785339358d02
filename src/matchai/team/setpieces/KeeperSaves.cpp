// KeeperState's reckoning for the save decisions: the shot's category and
// difficulty, the outcome rolls and the score tracking.
#include "matchai/team/setpieces/KeeperState.h"

#include "gamedata/MatchAdmin.h"
#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/team/setpieces/KeeperGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

using keeper::GroundDist;
using keeper::GroundDistSq;
constexpr int kSavesStrength = 1;
constexpr int kSavesShotStopping = 22;
constexpr int kSavesAgility = 23;

float Length3(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The goals of the keeper's side and of the opponents in this match, as
// signed numbers (the administration keeps them in bytes).
void MatchGoals(const AiTeam* team, int* own, int* opponents)
{
    const int home = gMatchAdmin.m_HomeGoals;
    const int away = gMatchAdmin.m_AwayGoals;
    const bool isHome = team == nullptr || team->index == 0;
    *own = isHome ? home : away;
    *opponents = isHome ? away : home;
}

// Where the course between two samples meets the goal line's plane (x =
// lineX); the later sample when it does not cross.
Vec4 CrossingOf(const Vec4& a, const Vec4& b, float lineX)
{
    const float dx = b.x - a.x;
    if (std::fabs(dx) < 1e-6f) {
        return b;
    }
    const float f = std::clamp((lineX - a.x) / dx, 0.0f, 1.0f);
    return Vec4{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, 1.0f};
}

// The samples the path's view reads: from the current one to the last stored.
// Indexes past the store read its last sample, which is never nearer than
// itself: the scan ends there.
unsigned LastViewedSample(const BallTrajectory& body)
{
    return std::max(body.m_CurrentSample, std::min<unsigned>(body.m_SampleCount, BallTrajectory::kLastSampleIndex));
}

// The least of the measure over the samples from `from` to before `end`, in
// four independent runs.
template <class Measure>
float LeastOver(const BallSample* from, const BallSample* end, Measure measure)
{
    float least0 = INFINITY, least1 = INFINITY, least2 = INFINITY, least3 = INFINITY;
    const BallSample* s = from;
    for (; end - s >= 4; s += 4) {
        least0 = std::min(least0, measure(s[0]));
        least1 = std::min(least1, measure(s[1]));
        least2 = std::min(least2, measure(s[2]));
        least3 = std::min(least3, measure(s[3]));
    }
    for (; s < end; ++s) {
        least0 = std::min(least0, measure(*s));
    }
    return std::min(std::min(least0, least1), std::min(least2, least3));
}

}  // namespace

KeeperState::ShotFacts KeeperState::ReadShot(const AiPlayerAction* touch)
{
    ShotFacts facts;
    facts.shot = IsA(touch, AiClassId::PASHOT) != 0;
    facts.setPiece = IsA(touch, AiClassId::PASETPIECESHOT) != 0;
    // The shot's kind is its kick kind. The turn flag is not kept by the
    // shot actions yet: every shot reads as struck straight.
    if (facts.shot) {
        facts.type = static_cast<const PaOneTime*>(touch)->kickKind;
    }
    return facts;
}

KeeperState::PathView KeeperState::ViewBallPath() const
{
    PathView view;
    if (gAiGame == nullptr || gAiGame->ball == nullptr || player == nullptr) {
        return view;
    }
    const AiBall* ball = gAiGame->ball;
    const BallTrajectory& body = ball->body;
    const unsigned cur = body.m_CurrentSample;
    if (body.m_SampleCount == 0 || cur > body.m_SampleCount) {
        view.point = ball->GetPosition();
        view.distance = GroundDist(view.point, player->position);
        view.time = 0.0f;
        view.speed = Length3(ball->GetVelocity());
        return view;
    }
    const float start = body.TimeAtSample(cur);
    const float px = player->position.x, pz = player->position.z;
    const unsigned last = LastViewedSample(body);
    const BallSample* samples = &body.GetSample(0);
    // The nearest is the first sample whose distance (the root) is the least:
    // the least square first, then the first sample whose root equals its
    // root (only a square within a few units in the last place of the least
    // can have the same root).
    const float leastSq = LeastOver(samples + cur, samples + last + 1,
                                    [px, pz](const BallSample& sample) { return GroundDistSq(sample, px, pz); });
    const float nearest = std::sqrt(leastSq);
    if (leastSq < INFINITY && nearest < view.distance) {
        const float within = leastSq * (1.0f + 1e-6f);
        unsigned i = cur;
        for (; i <= last; ++i) {
            const float dSq = GroundDistSq(samples[i], px, pz);
            if (dSq <= within && std::sqrt(dSq) == nearest) {
                break;
            }
        }
        const BallSample& sample = samples[i];
        view.distance = nearest;
        view.nearest = static_cast<int>(i);
        view.point = Vec4{sample.x, sample.y, sample.z, 1.0f};
    }
    view.time = body.TimeAtSample(static_cast<unsigned>(view.nearest)) - start;
    view.speed = Length3(body.GetVelocityAtSample(static_cast<unsigned>(view.nearest)));
    return view;
}

bool KeeperState::PathMayPassWithin(float radius) const
{
    if (gAiGame == nullptr || gAiGame->ball == nullptr || player == nullptr) {
        return false;
    }
    // Above the square of the radius: a distance under the radius has a square
    // under it, as square roots are rounded correctly.
    const float limit = std::nextafter(radius * radius, INFINITY);
    const AiBall* ball = gAiGame->ball;
    const BallTrajectory& body = ball->body;
    if (body.m_SampleCount == 0 || body.m_CurrentSample > body.m_SampleCount) {
        return GroundDistSq(ball->GetPosition(), player->position) < limit;
    }
    // A sample's square is at least the square of its distance along the
    // pitch, and along the pitch alone nearly every path stays out of reach.
    const BallSample* samples = &body.GetSample(0);
    const float px = player->position.x;
    return LeastOver(samples + body.m_CurrentSample, samples + LastViewedSample(body) + 1,
                     [px](const BallSample& sample) { return (sample.x - px) * (sample.x - px); }) < limit;
}

// ---- the shot's category ---------------------------------------------------------

int KeeperState::ClassifyGoalPoint(const Vec4& p, float halfWidth, float height)
{
    const float w = halfWidth + 0.4f;
    const float H = height + 0.6f;
    const float z = std::fabs(p.z);
    if (z <= w && std::fabs(p.y) <= H) {
        return 4;
    }
    if (z <= w) {
        if (p.y < H + 0.3f) {
            return 2;
        }
        return p.y - H < 8.0f ? 1 : 0;
    }
    if (z - w <= 0.8f) {
        return 2;
    }
    return z - w <= 3.5f ? 1 : 0;
}

int KeeperState::ClassifyGoalPoint(const Vec4& point) const
{
    const AiTeam* team = Team();
    const PitchGoal* goal = team != nullptr ? team->GetOwnGoal() : nullptr;
    if (goal == nullptr) {
        return 0;
    }
    return ClassifyGoalPoint(point, goal->goalWidth * 0.5f, goal->height);
}

int KeeperState::GetShotCategory()
{
    const AiTeam* team = Team();
    const PitchGoal* goal = team != nullptr ? team->GetOwnGoal() : nullptr;
    const Pitch* pitch = Pitch::Instance();
    if (gAiGame == nullptr || gAiGame->ball == nullptr || goal == nullptr || pitch == nullptr || player == nullptr) {
        return -1;
    }
    AiBall* ball = gAiGame->ball;
    ball->UpdateIfStale();
    if ((ball->stateFlags & AiBall::kLeavesPitch) == 0) {
        return -1;
    }
    if (ball->lastToucher != nullptr && ball->lastToucher->team == team) {
        return -1;
    }
    const Vec4 exit = ball->exitPosition;
    const float lineX = goal->goalLineX;
    // Leaving over the other goal line is no shot at this goal either.
    if (std::fabs(exit.x) < pitch->length * 0.5f - 0.00001f || (exit.x > 0.0f) != (lineX > 0.0f)) {
        return -1;
    }
    const PathView view = ViewBallPath();
    if (view.nearest >= 0 && view.speed < 0.01f) {
        return 3;
    }
    const BallTrajectory& body = ball->body;
    // P1: where the last stretch of the predicted course before the exit
    // meets the goal line.
    Vec4 p1 = exit;
    if (ball->exitSample > static_cast<int>(body.m_CurrentSample)) {
        p1 = CrossingOf(body.GetSamplePosition(static_cast<unsigned>(ball->exitSample - 1)), exit, lineX);
    }
    int category = ClassifyGoalPoint(p1);
    Vec4 point = p1;
    // P2: the ball's present course carried on in a straight line.
    const Vec4 at = ball->GetPosition();
    const Vec4 v = ball->GetVelocity();
    if (GroundDist(at, player->position) <= 20.0f && std::fabs(v.x) > 1e-4f && (lineX - at.x) * v.x > 0.0f) {
        const float t = (lineX - at.x) / v.x;
        const Vec4 p2{at.x + v.x * t, at.y + v.y * t, at.z + v.z * t, 1.0f};
        const int c2 = ClassifyGoalPoint(p2);
        if (c2 > category) {
            category = c2;
            point = p2;
        }
    }
    if (category <= 2 && point.y <= goal->height && body.m_SampleCount > 0) {
        const float hw = goal->goalWidth * 0.5f;
        const Vec4 post{lineX, 0.0f, point.z >= 0.0f ? hw : -hw, 1.0f};
        const Vec4 centre{lineX, 0.0f, 0.0f, 1.0f};
        const unsigned last = ball->exitSample >= 0 ? static_cast<unsigned>(ball->exitSample) : body.m_SampleCount;
        for (unsigned i = body.m_CurrentSample; i <= last && i <= body.m_SampleCount; ++i) {
            const Vec4 p = body.GetSamplePosition(i);
            if (GroundDist(p, post) < 0.5f ||
                (static_cast<int>(i) > view.nearest && GroundDist(p, centre) < 3.0f)) {
                return 3;
            }
        }
    }
    return category;
}

// ---- the shot's difficulty -------------------------------------------------------

float KeeperState::ShotDifficulty(float s, float t, float r, float goalLineTime, bool setPieceShot, int shotType)
{
    if ((setPieceShot && s <= 1.5f) || s <= 0.3f || t > 0.9f || (t > 0.6f && s <= 2.1f) || goalLineTime > 1.0f ||
        (r >= 15.0f && (shotType == 0 || shotType == 5))) {
        return 0.0f;
    }
    const float d = 20.0f * std::min(s / 3.0f, 1.0f) + 100.0f * (1.0f - (r - 5.0f) / 20.0f);
    return std::clamp(d, 0.0f, 100.0f);
}

float KeeperState::GetShotDifficulty()
{
    if (gAiGame == nullptr || gAiGame->ball == nullptr || player == nullptr) {
        return 0.0f;
    }
    const ShotFacts shot = ReadShot(gAiGame->GetBallNewestTouch());
    AiBall* ball = gAiGame->ball;
    ball->UpdateIfStale();
    if (!shot.shot || shot.turned || (ball->stateFlags & AiBall::kLeavesPitch) == 0) {
        return 0.0f;
    }
    const PathView view = ViewBallPath();
    const float r = GroundDist(ball->GetPosition(), GetGoalCentre());
    return ShotDifficulty(view.distance, view.time, r, ball->exitTime - AiNow(), shot.setPiece, shot.type);
}

// ---- the outcome -------------------------------------------------------------------

int KeeperState::SaveOutcomeFor(float d, float v, float q, bool lowExit, AiRandom& random)
{
    float b = 0.0f;
    if (v > 31.0f || d > 80.0f) {
        b = 100.0f;
    } else if (v >= 15.0f && d >= 20.0f) {
        b = ((d - 20.0f) / 60.0f + (v - 15.0f) * 0.0625f) * 50.0f;
    }
    if (b == 0.0f) {
        q = 1.0f;
    }
    b = b + (100.0f - b) * (1.0f - q);
    if (lowExit) {
        b += 20.0f;
    }
    if (random.Scaled(100.0f) > b) {
        return 2;
    }
    return random.Scaled(100.0f) < 1.0f + 4.0f * (1.0f - q) ? 3 : 0;
}

int KeeperState::ChooseSaveOutcome(float d)
{
    if (gAiGame == nullptr || gAiGame->ball == nullptr || player == nullptr) {
        return 2;
    }
    if (!ReadShot(gAiGame->GetBallNewestTouch()).shot) {
        return 2;
    }
    const PathView view = ViewBallPath();
    if (view.distance < 0.5f) {
        return 2;
    }
    const float q = (3.0f * Ability(kSavesShotStopping) + Ability(kSavesStrength) + 2.0f * Ability(kSavesAgility)) / 6.0f;
    const AiBall* ball = gAiGame->ball;
    const bool lowExit = (ball->stateFlags & AiBall::kLeavesPitch) != 0 && ball->exitPosition.y < 0.5f;
    return SaveOutcomeFor(d, view.speed, q, lowExit, AiRandom::gFloats);
}

int KeeperState::MakeSaveOutcome(float d) { return d <= 0.05f ? 2 : ChooseSaveOutcome(d); }

// ---- the outcome roll ------------------------------------------------------------

float KeeperState::SaveSkill(float shotStopping, float agility, int ownGoals, int opponentGoals)
{
    const float s = ((3.0f * shotStopping + 2.0f * agility) / 5.0f) * 0.85f + 0.1f +
                    0.02f * static_cast<float>(opponentGoals - ownGoals);
    return std::clamp(s, 0.0f, 1.0f);
}

bool KeeperState::SaveFailsFor(float d, float skill, AiRandom& random)
{
    if (d <= 0.01f) {
        return false;
    }
    const float t = 100.0f - ((100.0f - d) * 0.25f + 75.0f * skill);
    return t > random.Scaled(100.0f) + 0.1f;
}

bool KeeperState::SaveFails(float d)
{
    int own = 0;
    int opponents = 0;
    MatchGoals(Team(), &own, &opponents);
    return SaveFailsFor(d, SaveSkill(Ability(kSavesShotStopping), Ability(kSavesAgility), own, opponents), AiRandom::gFloats);
}

void KeeperState::TrackScore()
{
    int own = 0;
    int opponents = 0;
    MatchGoals(Team(), &own, &opponents);
    if (opponents < expectedGoals) {
        expectedGoals = static_cast<std::int16_t>(opponents);
    } else if (opponents > expectedGoals) {
        ++concededCount;
        expectedGoals = static_cast<std::int16_t>(opponents);
    }
}

void KeeperState::UpdateSlowBall()
{
    slowBall = 1;
    if (gAiGame == nullptr || gAiGame->ball == nullptr) {
        return;
    }
    const AiBall* ball = gAiGame->ball;
    const Vec4 first = ball->body.m_SampleCount > 0 ? ball->body.GetSamplePosition(0) : ball->GetPosition();
    if (GroundDist(first, GetGoalCentre()) <= 30.0f && Length3(ball->GetVelocity()) > 22.0f) {
        slowBall = 0;
    }
}

bool KeeperState::RollSave(float d, int category, bool mayAct)
{
    UpdateSlowBall();
    bool failed = SaveFails(d);
    if (failed && concededCount > 0 && mayAct && category == 4) {
        failed = AiRandom::gFloats.Scaled(100.0f) < d;
        if (!failed) {
            --concededCount;
        }
    }
    if (failed) {
        ++expectedGoals;
    }
    return failed;
}
