/*
 * Turns the current match state into draw requests for the markers, cursors, icons and arrows over
 * the pitch. DrawMarkers is the entry point for a frame and calls the other methods in a fixed
 * order. The ball cursor comes before the team-mate cursors because it settles ballCursor.team and
 * ballCursor.playerId, which they read. Blink records are static, so they carry over between calls
 * and are shared by PlayerMarkers objects. Apart from DrawFlightMarker, the drawing methods use
 * gAiGame unchecked and rely on DrawMarkers having tested it.
 */
#include "match/PlayerMarkers.h"

#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/InputMapping.h"
#include "match/MatchPresentationLink.h"
#include "match/MatchQuery.h"
#include "match/PadInputState.h"
#include "matchai/onball/BallChase.h"
#include "matchai/team/setpieces/PrRestartTaker.h"

#include <cmath>

PlayerMarkers::Blink PlayerMarkers::ms_Blinks[PlayerMarkers::kPads];

namespace {

constexpr int kGrey = 128;
// The scene works in centimetres.
constexpr float kSceneScale = 100.0f;

Vec4 ScenePosition(const Vec4& p) { return Vec4{p.x * kSceneScale, p.y * kSceneScale, p.z * kSceneScale, 1.0f}; }

}  // namespace

PlayerMarkers::PlayerMarkers()
{
    for (Blink& b : ms_Blinks) {
        b = Blink{};
    }
}

void PlayerMarkers::DrawMarkers(bool inReplay)
{
    const AiGame* game = gAiGame;
    if (inReplay || game == nullptr) {
        return;
    }
    // Comes before the state test below, so a landing marker can still appear in a state that is
    // neither normal play nor a set piece.
    DrawFlightMarker(inReplay);
    const bool normalPlay = IsA(game->gameState, AiClassId::GSNORMALPLAY) != 0;
    if (!normalPlay && IsA(game->gameState, AiClassId::GSSETPIECE) == 0) {
        return;
    }
    const AiPlayer* onBall = game->GetBallPossessor();
    if (const InputMapping* mapping = InputMapping::Instance()) {
        for (int pad = 0; pad < kPads; ++pad) {
            const PadInputState* state = mapping->GetPadState(pad);
            AiPlayer* player = state != nullptr ? state->player : nullptr;
            if (player == nullptr) {
                continue;
            }
            PlayerMarkerRequest marker{ScenePosition(player->position), pad, 0, 0, 0, player == onBall ? 1 : 0,
                                       player->GetCachedZoneFlag()};
            InputMapping::GetPadColour(pad, marker.r, marker.g, marker.b);
            MatchPresentationLink::DrawPlayerMarker(marker);
        }
    }
    if (!normalPlay) {
        DrawSetPieceIcons(0);
        DrawSetPieceIcons(1);
        DrawAimArrow();
    }
    // At a set piece the ball cursor is not updated, so the team-mate cursors go by the team and
    // player it last held in normal play.
    if (normalPlay && !DrawBallCursor()) {
        return;
    }
    DrawTeamMateCursors();
    DrawHumanCursors();
}

bool PlayerMarkers::DrawBallCursor()
{
    const AiGame* game = gAiGame;
    const AiPlayer* subject = game->GetBallPossessor();
    const bool onBall = subject != nullptr;
    // Without a possessor the subject is the active chaser, then the ball's focus character. With
    // none of them nothing is drawn, yet true is returned so that the other cursors still appear.
    if (subject == nullptr) {
        subject = BallChase::GetActiveChaser();
    }
    if (subject == nullptr) {
        subject = game->GetBallFocusCharacter();
    }
    if (subject == nullptr) {
        return true;
    }
    const int team = MatchQuery::GetControlledTeamCode();
    if (team == -1) {
        return true;
    }
    // The fade counts calls. Possession fills it at once, so team and player change in the same
    // call. With the ball loose, a different controlled team holds the fade at 0 and the old team
    // stays; the same team adds 1 per call, so after a reset the 20th such call reaches the
    // default length and playerId follows the subject again.
    if (team != ballCursor.team && !onBall) {
        ballCursor.fade = 0.0f;
    } else if (onBall) {
        ballCursor.fade = ballCursor.fadeLength;
    } else {
        ballCursor.fade += 1.0f;
    }
    if (ballCursor.fade >= ballCursor.fadeLength) {
        ballCursor.team = team;
        ballCursor.playerId = static_cast<std::int16_t>(subject->id);
    }
    const Vec4 ball = ScenePosition(game->GetBallPosition());
    // A loose ball is followed exactly. A possessed one is smoothed by closing a fifth of the gap
    // per call: ball at 100, cursor at 0, and x goes 20, 36, 48.8.
    if (!onBall) {
        ballCursor.position = ball;
    } else {
        const Vec4 previous = ballCursor.position;
        ballCursor.position = Vec4{ball.x * 0.2f + previous.x * 0.8f, ball.y * 0.2f + previous.y * 0.8f,
                                   ball.z * 0.2f + previous.z * 0.8f, 1.0f};
    }
    MatchPresentationLink::SetCursorMode(2);
    return MatchPresentationLink::DrawPlayerCursor(ballCursor.position, kGrey, kGrey, kGrey);
}

void PlayerMarkers::DrawTeamMateCursors()
{
    const AiGame* game = gAiGame;
    // The range test guards the index into game->teams; playerId is -1 until DrawBallCursor has
    // first settled on a subject.
    if (ballCursor.playerId == -1 || ballCursor.team < 0 || ballCursor.team > 1 ||
        !MatchQuery::TeamHasHumanPad(ballCursor.team)) {
        return;
    }
    const AiTeam* team = game->teams[ballCursor.team];
    if (team == nullptr) {
        return;
    }
    MatchPresentationLink::SetCursorMode(8);
    for (const AiPlayer* p : team->aiPlayers) {
        if (!p->IsInjured() && p->pad == nullptr) {
            MatchPresentationLink::DrawPlayerCursor(ScenePosition(p->position), kGrey, kGrey, kGrey);
        }
    }
}

void PlayerMarkers::DrawHumanCursors()
{
    const AiGame* game = gAiGame;
    MatchPresentationLink::SetCursorMode(8);
    for (const AiTeam* team : game->teams) {
        if (team == nullptr) {
            continue;
        }
        for (AiPlayer* p : team->players) {
            const PadInputState* pad = p->pad;
            if (pad == nullptr || pad->padIndex < 0 || pad->padIndex >= kPads) {
                continue;
            }
            Blink& blink = ms_Blinks[pad->padIndex];
            // A record belongs to one pad and one player, so a pad that moves to another man
            // starts again with a visible cursor.
            if (blink.player != p) {
                blink = Blink{1, kBlinkCalls, p};
            }
            bool shown = true;
            if (p->IsInOffsidePosition(nullptr) == 0) {
                blink.visible = 1;
                blink.countdown = kBlinkCalls;
            } else {
                // The value is taken before the countdown moves, so a newly offside player has his
                // cursor for 8 calls, then loses it for 8, and so on. Coming back onside shows it
                // again at once.
                shown = blink.visible != 0;
                if (--blink.countdown <= 0) {
                    blink.visible = blink.visible != 0 ? 0 : 1;
                    blink.countdown = kBlinkCalls;
                }
            }
            if (!shown || IsA(p->role, AiClassId::PRSETPIECETAKER) != 0) {
                continue;
            }
            int r = 0, g = 0, b = 0;
            InputMapping::GetPadColour(pad->padIndex, r, g, b);
            MatchPresentationLink::DrawPlayerCursor(ScenePosition(p->position), r, g, b);
        }
    }
}

namespace {

// The human taker's role at a restart, null when the taker is a computer
// player or has no taker role.
const PrSetPieceTaker* HumanTakerRole(bool needsPad)
{
    const AiPlayer* taker = MatchQuery::GetSetPieceTaker();
    if (taker == nullptr || (needsPad && taker->pad == nullptr)) {
        return nullptr;
    }
    const AiCharacterBehaviour* role = taker->GetActiveBehaviour();
    return IsA(role, AiClassId::PRSETPIECETAKER) != 0 ? static_cast<const PrSetPieceTaker*>(role) : nullptr;
}

}  // namespace

void PlayerMarkers::DrawSetPieceIcons(int kind)
{
    const PrSetPieceTaker* role = HumanTakerRole(false);
    if (role == nullptr || role->iconSet == nullptr || role->iconSet->kind != SetPieceIconSet::kTarget ||
        role->iconSet->IsAiming()) {
        return;
    }
    const SetPieceIconSet& set = *role->iconSet;
    const int stateId = MatchQuery::GetGameStateId();
    for (int slot = 0; slot < SetPieceIconSet::kIcons; ++slot) {
        // A zone icon is identified by its zone number and gets no real position, while a
        // team-mate icon is placed at the man himself. Slots without a zone or player are left
        // out.
        if (kind == 0) {
            const int zone = set.FindZoneNumber(slot);
            if (zone >= 0) {
                MatchPresentationLink::DrawSetPieceIcon(
                    SetPieceIconRequest{0, slot, zone, stateId, Vec4{0.0f, 0.0f, 0.0f, 1.0f}});
            }
        } else if (const AiPlayer* mate = set.FindPlayerIcon(slot)) {
            MatchPresentationLink::DrawSetPieceIcon(
                SetPieceIconRequest{1, slot, slot, stateId, ScenePosition(mate->position)});
        }
    }
}

void PlayerMarkers::DrawAimArrow()
{
    const PrSetPieceTaker* role = HumanTakerRole(true);
    if (role == nullptr || role->iconSet == nullptr || role->iconSet->kind != SetPieceIconSet::kAim) {
        return;
    }
    // The cast rests on the kAim test above. The angle is in radians on the ground plane, from the
    // x axis towards z: x = 1, z = 0 gives 0, and x = 0, z = 1 gives about 1.571.
    const Vec4& aim = static_cast<const SetPieceAimIconSet&>(*role->iconSet).direction;
    MatchPresentationLink::DrawAimArrow(AimArrowRequest{ScenePosition(gAiGame->GetBallPosition()),
                                                        std::atan2(aim.z, aim.x),
                                                        MatchQuery::GetSetPieceAimProgress()});
}

void PlayerMarkers::DrawFlightMarker(bool inReplay)
{
    const AiGame* game = gAiGame;
    if (inReplay || game == nullptr || !MatchPresentationLink::IsFlightMarkerAllowed() ||
        game->IsBallOutOfPlay() != 0 || game->GetBallPossessor() != nullptr ||
        IsA(game->GetBallNewestTouch(), AiClassId::PAAIRPASS) == 0) {
        return;
    }
    const AiGame::BallTrajectoryData data = game->GetBallTrajectoryData();
    // Passing this test also keeps the unsigned subtraction further down from wrapping round.
    if (data.pointIndex <= data.currentCount) {
        return;
    }
    // lastCount wins when it is set and lies before pointIndex: 90 against 130 marks point 90,
    // while 0 or 150 marks point 130.
    const unsigned index = data.lastCount != 0 && data.lastCount < data.pointIndex ? data.lastCount : data.pointIndex;
    Vec4 point = game->GetBallTrajectoryPoint(index);
    point.y = 0.0f;
    MatchPresentationLink::DrawFlightMarker(ScenePosition(point));
    if (gMatchData.m_NetworkGame != 0 && gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] != 0) {
        if (NetworkMatchLink::Session* manager = NetworkMatchLink::GetSession()) {
            // Counted to pointIndex even when an earlier point is marked: 130 with a current count
            // of 20 gives 110, which is sent as 80.
            const unsigned ahead = data.pointIndex - data.currentCount;
            manager->SetLandingMarkerCountdown(ahead < 80u ? int(ahead) : 80);
        }
    }
}
