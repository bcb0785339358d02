/*
 * Computes the point the camera centres on as a weighted mean of the ball, the points where its
 * flight comes down and recently tracked players. UpdateFocus shifts those weights by small fixed
 * steps according to who has the ball and whether an air pass is in flight, then clamps them and
 * hands over to ComputeFocusPoint. The weights live in the single shared instance between calls,
 * so the focus drifts from one subject to the next instead of jumping. The steps are per call, not
 * per second, so the call rate sets the pace.
 */
#include "match/MatchQueryCache.h"

#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"
#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/MatchQuery.h"

#include <new>

MatchQueryCache* MatchQueryCache::ms_pInstance = nullptr;

MatchQueryCache* MatchQueryCache::Create()
{
    if (ms_pInstance == nullptr) {
        // A failed allocation yields null, which the caller receives; a later call then tries
        // again.
        ms_pInstance = new (std::nothrow) MatchQueryCache;
    }
    return ms_pInstance;
}

void MatchQueryCache::Destroy()
{
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

namespace {

// A slot's weight goes down by d; at 0 or below the slot is emptied.
template <class Emptier>
void Lower(float& weight, float d, Emptier empty)
{
    weight -= d;
    // The weight may be left below zero here; ClampWeights must bring it to exactly 0 before the
    // slot can be reused or the weights summed.
    if (weight <= 0.0f) {
        empty();
    }
}

// The point where the ball's flight comes down, while the ball has not
// reached it and is not rolling: its sample index, -1 when none.
int CurrentFlightPoint(Vec4& point)
{
    const AiGame* game = gAiGame;
    if (game == nullptr) return -1;
    const AiGame::BallTrajectoryData data = game->GetBallTrajectoryData();
    // The point must still lie ahead: with currentCount 40, index 40 already gives -1 while 41 is
    // accepted.
    if (data.lastCount == 0 || data.pointIndex <= data.currentCount || data.state == 2) return -1;
    point = game->GetBallTrajectoryPoint(data.pointIndex);
    return int(data.pointIndex);
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

Vec4 MatchQueryCache::UpdateFocus(int mode)
{
    const AiGame* game = gAiGame;
    const AiPlayer* featured = game != nullptr ? game->GetBallPossessor() : nullptr;
    const bool flight = MatchQuery::IsAirPassInFlight();
    auto lowerFocus = [this](int i, float d) {
        Lower(focusWeights[i], d, [this, i] { focusTeams[i] = -1; focusIds[i] = -1; });
    };
    auto lowerPoint = [this](int i, float d) {
        Lower(pointWeights[i], d, [this, i] { pointIds[i] = -1; });
    };
    if (featured != nullptr && gMatchData.m_NetworkGame != 0 && gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] != 0) {
        if (NetworkMatchLink::Session* manager = NetworkMatchLink::GetSession())
            manager->ReportFeaturedEntity(featured->model != nullptr ? manager->GetPlayerEntityIndex(featured->model) : 63);
    }
    if (featured != nullptr && featured->team != nullptr) {
        const int team = featured->team->index;
        const std::int16_t id = static_cast<std::int16_t>(featured->id);
        int slot = -1;
        for (int i = 0; i < kFocusSlots && slot < 0; ++i) {
            // Team and id must both match, so an equal id on the other team counts as another
            // player.
            if (focusTeams[i] == team && focusIds[i] == id) slot = i;
        }
        if (slot >= 0) {
            focusWeights[slot] = focusWeights[slot] + 0.1f > 0.5f ? 0.5f : focusWeights[slot] + 0.1f;
        } else {
            for (int i = 0; i < kFocusSlots && slot < 0; ++i) {
                // A free slot is recognised by a weight of exactly 0, which relies on the clamp at
                // the end of the previous update.
                if (focusWeights[i] == 0.0f) {
                    slot = i;
                    focusTeams[i] = team;
                    focusIds[i] = id;
                    focusWeights[i] = 0.1f;
                }
            }
        }
        if (slot >= 0) {
            for (int i = 0; i < kFocusSlots; ++i) {
                if (i != slot && focusIds[i] != -1) lowerFocus(i, 0.02f);
            }
        }
        // The ball keeps at least half weight during possession: 1.0 falls to 0.85, 0.7, 0.55,
        // then stays at 0.5, and a lower weight is raised to 0.5 at once.
        ballWeight = ballWeight - 0.15f > 0.5f ? ballWeight - 0.15f : 0.5f;
        for (int i = 0; i < kPointSlots; ++i) {
            if (pointIds[i] == -1) continue;
            lowerPoint(i, flight ? 0.1f : 0.2f);
        }
    } else {
        int pointId = -1;
        Vec4 point{};
        if (flight) {
            // This comes on top of the 0.1 taken further down, so a player at 0.5 goes to 0.32,
            // then 0.14, and is dropped on the third update.
            for (int i = 0; i < kFocusSlots; ++i) {
                if (focusIds[i] != -1) lowerFocus(i, 0.08f);
            }
            pointId = CurrentFlightPoint(point);
        }
        if (pointId >= 0) {
            int slot = -1;
            // The sample index identifies a landing point; a different index takes its own slot
            // while the old one fades.
            for (int i = 0; i < kPointSlots && slot < 0; ++i) {
                if (pointIds[i] == pointId) slot = i;
            }
            if (slot >= 0) {
                pointWeights[slot] += 0.04f;
            } else {
                for (int i = 0; i < kPointSlots && slot < 0; ++i) {
                    if (pointIds[i] == -1) {
                        slot = i;
                        pointIds[i] = pointId;
                        pointPositions[i] = point;
                        pointWeights[i] = 0.04f;
                    }
                }
            }
            for (int i = 0; i < kPointSlots; ++i) {
                if (i != slot && pointIds[i] != -1) lowerPoint(i, 0.18f);
            }
        } else {
            for (int i = 0; i < kPointSlots; ++i) {
                if (pointIds[i] != -1) lowerPoint(i, 0.1f);
            }
        }
        for (int i = 0; i < kFocusSlots; ++i) {
            if (focusIds[i] != -1) lowerFocus(i, 0.1f);
        }
        ballWeight += 0.18f;
    }
    // Must precede the sum, which adds the point weights without checking their ids; a negative
    // leftover would distort the mean.
    ClampWeights();
    lastFocus = ComputeFocusPoint(mode);
    hasFocus = true;
    return lastFocus;
}

void MatchQueryCache::ClampWeights()
{
    ballWeight = Clamp01(ballWeight);
    for (float& w : focusWeights) w = Clamp01(w);
    for (float& w : pointWeights) w = Clamp01(w);
}

Vec4 MatchQueryCache::ComputeFocusPoint(int mode)
{
    const AiGame* game = gAiGame;
    const Vec4 ball = game != nullptr ? game->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    const AiPlayer* players[kFocusSlots] = {};
    float total = ballWeight;
    for (int i = 0; i < kPointSlots; ++i) total += pointWeights[i];
    for (int i = 0; i < kFocusSlots; ++i) {
        if (focusIds[i] == -1) continue;
        const AiTeam* team = nullptr;
        for (int t = 0; game != nullptr && t < 2; ++t) {
            if (game->teams[t] != nullptr && game->teams[t]->index == focusTeams[i]) team = game->teams[t];
        }
        players[i] = team != nullptr ? team->FindPlayerById(focusIds[i], 0) : nullptr;
        // A player who can't be found loses his slot before his weight enters the total, so the
        // remaining shares still add up to one.
        if (players[i] == nullptr) {
            focusTeams[i] = -1;
            focusIds[i] = -1;
            focusWeights[i] = 0.0f;
            continue;
        }
        total += focusWeights[i];
    }
    // Also prevents a division by zero when nothing has weight.
    if (total <= 0.0f) {
        return Vec4{ball.x, ball.y, ball.z, 1.0f};
    }
    // The weighted mean of the ball, the points and the players, heights
    // included; mode 4 takes the ball's own height.
    Vec4 point{0.0f, 0.0f, 0.0f, 1.0f};
    // The total is captured by value, so it must be complete here. With the ball at x 0 weighing
    // 0.5 and one player at x 6 weighing 0.1, the result is 6 * 0.1 / 0.6 = 1.
    const auto add = [&point, total](const Vec4& at, float weight) {
        point.x += at.x * weight / total;
        point.y += at.y * weight / total;
        point.z += at.z * weight / total;
    };
    add(ball, ballWeight);
    for (int i = 0; i < kPointSlots; ++i) add(pointPositions[i], pointWeights[i]);
    for (int i = 0; i < kFocusSlots; ++i) {
        if (players[i] != nullptr) add(players[i]->GetPosition(), focusWeights[i]);
    }
    if (mode == 4) point.y = ball.y;
    return point;
}
