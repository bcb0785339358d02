/*
 * Provides the game states of five restarts: penalty, goal kick, free kick, corner and throw-in.
 * Each one names the team role its sides play and turns a rough ball position into the exact spot
 * of the restart, measured from the pitch or from fallback sizes when there is none. The penalty
 * also runs its own ending: UpdateWorld stamps the time of the kick, and Update hands over to
 * normal play a few frames later.
 */
#include "matchai/team/GsStates.h"

#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiManager.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "foundation/EventManager.h"
#include "match/IncidentList.h"
#include "match/MatchClock.h"
#include "match/Pitch.h"
#include "match/RestartConfig.h"
#include "matchai/onball/BallChase.h"
#include "matchai/team/PrDefault.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamTactics.h"

#include <algorithm>
#include <cmath>

namespace {

float StateHalfLength()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->length : 52.5f;
}

float StateHalfWidth()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->width : 34.0f;
}

// The ball's resting height.
constexpr float kBallRadius = 0.108f;

float StateSignOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

}  // namespace

GsPenalty::GsPenalty(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

AiTeamRole* GsPenalty::CreateTeamRole(AiTeam* forTeam) { return MakeTeamRole(forTeam, AiClassId::TRPENALTY); }

Vec4 GsPenalty::SpotFor(const Vec4& spot, float spotX)
{
    Vec4 at{spot.x, kBallRadius, spot.z, 1.0f};
    // Each axis is corrected on its own, and only beyond 0.15 m: for a mark at x = 41.5, a ball at
    // (41.4, 0.3) keeps its x and gets z = 0. Only distances from the centre are compared, so the
    // caller must rule out the wrong end first.
    if (std::fabs(std::fabs(at.x) - std::fabs(spotX)) > 0.15f) {
        at.x = spotX;
    }
    if (std::fabs(at.z) > 0.15f) {
        at.z = 0.0f;
    }
    return at;
}

Vec4 GsPenalty::AdjustSpot(const Vec4& spot) const
{
    // The spot of the opponents' own end.
    const AiTeam* opponents = team != nullptr ? team->GetOpponents() : nullptr;
    const PitchPenaltyArea* area = opponents != nullptr ? opponents->GetOwnGoalPoint() : nullptr;
    const float spotX = area != nullptr ? area->penaltyMarkX : AttackSign() * (StateHalfLength() - 11.0f);
    Vec4 on = spot;
    // A spot in the other half would pass the unsigned comparison in SpotFor, so it is moved to
    // the right end here.
    if (on.x * spotX < 0.0f) {
        on.x = spotX;
    }
    return SpotFor(on, spotX);
}

void GsPenalty::UpdateWorld(void* word)
{
    if (BallChase* chase = BallChase::Instance()) {
        chase->startTime = AiNow() + 1.0f;
    }
    // Stamped before the ball is marked as played, because Update measures from this time once
    // ballPlayed is set.
    kickTime = AiNow();
    MarkBallPlayed(word);
}

void GsPenalty::Update()
{
    GsSetPiece::Update();
    // The base update may have changed the game's state, so only the state still current may start
    // normal play.
    if (game == nullptr || game->gameState != this || ballPlayed == 0) {
        return;
    }
    // The small margin keeps rounding from ending the wait at exactly three frames: at 1/60 s a
    // frame, more than 0.0501 s must pass.
    if (AiNow() - kickTime > 3.0f * AiFrameTime() + 1e-4f) {
        if (AiGameState* play = MakeNormalPlay(game)) {
            play->MakeCurrent();
        }
    }
}

GsGoalKick::GsGoalKick(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

AiTeamRole* GsGoalKick::CreateTeamRole(AiTeam* forTeam) { return MakeTeamRole(forTeam, AiClassId::TRGOALKICK); }

Vec4 GsGoalKick::AdjustSpot(const Vec4& spot) const
{
    // The front corner of the kicking side's goal area, a metre inside its
    // side line, on the side the ball went out; the ball at rest on the
    // ground.
    const float own = -AttackSign();
    float front = StateHalfLength() - 5.5f;
    float half = kGoalAreaHalfWidth;
    if (const Pitch* pitch = Pitch::Instance()) {
        for (const PitchGoalArea& area : pitch->goalAreas) {
            // Matches the area by the sign of its front line. A side attacking towards +x has own
            // = -1 and gets the area at negative x.
            if ((area.frontLineX > 0.0f) == (own > 0.0f)) {
                front = std::fabs(area.frontLineX);
                half = std::fabs(area.halfWidth);
            }
        }
    }
    const Vec4 corner{own * front, AiGame::kBallRadius, StateSignOf(spot.z) * (half - 1.0f), 1.0f};
    const float dx = spot.x - corner.x;
    const float dz = spot.z - corner.z;
    // A ball already within the tolerance of the corner keeps its place; only its height is set.
    if (dx * dx + dz * dz <= kSpotTolerance * kSpotTolerance) {
        return Vec4{spot.x, AiGame::kBallRadius, spot.z, 1.0f};
    }
    return corner;
}

GsFreeKick::GsFreeKick(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

AiTeamRole* GsFreeKick::CreateTeamRole(AiTeam* forTeam) { return MakeTeamRole(forTeam, AiClassId::TRFREEKICK); }

Vec4 GsFreeKick::SpotFor(const Vec4& spot, float halfLength, float halfWidth)
{
    const float x = halfLength - 5.0f;
    const float z = halfWidth - 5.0f;
    // Keeps the ball 5 m inside every line: on a pitch of 105 by 68 m, (50, 10) becomes (47.5,
    // 10). The clamp needs both half sizes to be at least 5.
    return Vec4{std::clamp(spot.x, -x, x), kBallRadius, std::clamp(spot.z, -z, z), 1.0f};
}

Vec4 GsFreeKick::AdjustSpot(const Vec4& spot) const { return SpotFor(spot, StateHalfLength(), StateHalfWidth()); }

GsCorner::GsCorner(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

AiTeamRole* GsCorner::CreateTeamRole(AiTeam* forTeam) { return MakeTeamRole(forTeam, AiClassId::TRCORNER); }

Vec4 GsCorner::AdjustSpot(const Vec4& spot) const
{
    // 0.7 m from the corner point along the diagonal into the pitch.
    const float d = 0.7f * std::sin(3.14159265f / 4.0f);
    const float x = spot.x < 0.0f ? -StateHalfLength() + d : StateHalfLength() - d;
    const float z = spot.z < 0.0f ? -StateHalfWidth() + d : StateHalfWidth() - d;
    return Vec4{x, AiGame::kBallRadius, z, 1.0f};
}

GsThrowIn::GsThrowIn(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

AiTeamRole* GsThrowIn::CreateTeamRole(AiTeam* forTeam) { return MakeTeamRole(forTeam, AiClassId::TRTHROWIN); }

Vec4 GsThrowIn::AdjustSpot(const Vec4& ball) const
{
    // At least 2 m from either goal line, a metre outside the touch line.
    const float limit = StateHalfLength() - 2.0f;
    // On a pitch of 105 by 68 m, a ball out at (51.8, -34.2) is thrown in from (50.5, -35).
    const float x = ball.x < -limit ? -limit : (ball.x > limit ? limit : ball.x);
    return Vec4{x, 0.0f, ball.z < 0.0f ? -(StateHalfWidth() + 1.0f) : StateHalfWidth() + 1.0f, 1.0f};
}
