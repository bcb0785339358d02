/*
 * Runs the match world's turning points: one game state replacing another, possession passing
 * between the teams, and a period or the match ending. A state change is the central path, and
 * because a state may hand over to another while it is entering or being announced, the code
 * compares the current state with the one it installed before going on. Possession is read from
 * the ball and turned into a mode per team, and those modes then decide which team hears of a
 * state change first. The end of the match is stored as a result kind, from which the outcome is
 * worked out on request.
 */
#include "match/AiGame.h"
#include "match/AiIncident.h"

#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiManager.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "foundation/EventManager.h"
#include "match/IncidentList.h"
#include "match/Pitch.h"
#include "match/RestartConfig.h"
#include "matchai/team/AiOfficialGroup.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/TeamComponents.h"
#include "matchai/team/openplay/PlayerDistanceTable.h"
#include "platform/kernel/Kernel.h"

#include <cmath>

AiGame* gAiGame = nullptr;

AiGame::AiGame()
{
    SetClass(AiClassId::GAME);
    AiManager::gSuspended = 0;
    ball = AiBall::Create();
}

AiGame::~AiGame()
{
    // The state is deleted directly, without the Exit call that SetGameState gives an outgoing
    // state, and it goes while the distance table and the ball still exist. The teams and the
    // officials' group are not deleted here.
    delete gameState;
    gameState = nullptr;
    delete distanceTable;
    distanceTable = nullptr;
    delete ball;
    ball = nullptr;
}

void AiGame::SetGameState(AiGame* game, AiGameState* next)
{
    if (game == nullptr) {
        return;
    }
    const float now = AiNow();
    if (AiGameState* old = game->gameState) {
        // The id is taken while the old state still exists, since the event below needs it after
        // the delete. With no old state, the id from the earlier change stays.
        game->previousStateId = old->GetClassId();
        old->endTime = now;
        old->Exit();
        game->gameState = nullptr;
        delete old;
    }
    // The new state is current before its Enter runs, so code called from Enter already finds it
    // through the world, and a nested change can replace it.
    game->gameState = next;
    // Play stopped: a pass nobody reached did not arrive.
    if (game->ball != nullptr && IsA(next, AiClassId::GSNORMALPLAY) == 0) {
        game->ball->SettlePassOnStop();
    }
    GameStateChangeEvent event{game->previousStateId, GetClassIdOf(next)};
    gEventManager.m_GameStateChangeEvents.Send(&event);
    // A null state still ends the old one and sends the event, but teams, officials and incident
    // list are not told.
    if (next == nullptr) {
        return;
    }
    next->startTime = now;
    next->Enter();
    if (game->gameState != next) {
        return;  // the state handed over while it entered
    }
    // The id is copied now because a team's reaction may replace the state and delete `next`;
    // after that only the pointer comparison is allowed, not a call through it.
    const int id = next->GetClassId();
    int first = 0;
    int second = 1;
    game->GetTeamUpdateOrder(&first, &second);
    for (int t : {first, second}) {
        if (game->teams[t] != nullptr && game->gameState == next) {
            game->teams[t]->OnGameStateChanged(id);
        }
    }
    if (game->gameState != next) {
        return;
    }
    if (game->officialGroup != nullptr) {
        game->officialGroup->OnGameStateChanged(id);
    }
    if (IncidentList* incidents = IncidentList::Instance()) {
        incidents->RequestClear();
    }
}

// The answer is 0 on success and on failure alike, so a caller cannot tell from it whether a state
// was started.
int AiGame::EnterInitialState(AiGame* game)
{
    if (game == nullptr) {
        return 0;
    }
    const SetPieceConfig* config = SetPieceConfig::Instance();
    const int startId = config != nullptr ? config->startStateId : AiClassId::GSSTARTOFMATCH;
    AiObject* made = AiClassRegistry::Create(startId, game);
    if (made == nullptr || IsA(made, AiClassId::GAMESTATE) == 0) {
        kvoPrintf("AiGame: no game state of class %d to start the match\n", startId);
        delete static_cast<AiBehaviour*>(made);
        return 0;
    }
    AiGameState* state = static_cast<AiGameState*>(made);
    AiGameState* chosen = state;
    if (startId == AiClassId::GSPENALTYSHOOTOUT) {
        // A match that starts with its shoot-out: the administration is in
        // the shoot-out's period of a single match, with nothing scored in
        // it, and the match is over after it.
        gMatchAdmin.m_Period = 9;
        gMatchAdmin.m_NextStep = 14;
        gMatchAdmin.m_ShootoutGoals[0] = gMatchAdmin.m_ShootoutGoals[1] = 0;
    }
    if (IsA(state, AiClassId::GSSETPIECE) != 0) {
        const int team = game->kickOffTeam;
        // A kick-off team still at -1 gives the set piece a null team instead of indexing outside
        // the array.
        static_cast<GsSetPiece*>(state)->SetTeam(team == 0 || team == 1 ? game->teams[team] : nullptr);
        // The incidents' stoppage maker makes the set piece current itself
        // when there is no dead-ball state.
        AiGameState* dead = AiIncident::MakeStoppage(AiClassId::GSDEADBALL, state);
        // Null means the set piece is already current, so the MakeCurrent at the end must not run
        // a second time.
        if (dead == nullptr) {
            return 0;
        }
        if (IsA(dead, AiClassId::GSDEADBALL) != 0) {
            static_cast<GsDeadBall*>(dead)->matchStart = 1;
        }
        chosen = dead;
    } else if (IsA(state, AiClassId::GSNORMALPLAY) != 0) {
        const bool option = config != nullptr && (config->normalPlayOptions & 1) != 0;
        // The option bit is cleared first and then set from the settings, so the other flags
        // survive and a missing config leaves it off.
        state->stateFlags = (state->stateFlags & ~AiGameState::kNormalPlayOption) |
                            (option ? AiGameState::kNormalPlayOption : 0u);
        if (config != nullptr) {
            game->PlaceBallAt(config->GetStartBallPosition());
        }
    }
    chosen->MakeCurrent();
    // A network match selects the players' camera (9) here, once the
    // camera settings screen exists.
    return 0;
}

int AiGame::GetGameStateId() const { return GetClassIdOf(gameState); }

const AiClassInfo* AiGame::GetGameStateClass() const
{
    return gameState != nullptr ? gameState->GetClass() : AiClassRegistry::Get(AiClassId::NULL_ID);
}

int AiGame::IsPauseBlocked() const
{
    return gameState != nullptr && (gameState->stateFlags & AiGameState::kNoPause) != 0 ? 1 : 0;
}

// The team in possession (mode 0) goes first, failing that the one whose previous mode was 0,
// failing both team 0. With both modes at 2 and only team 1 having had mode 0 before, the order is
// 1, 0.
void AiGame::GetTeamUpdateOrder(int* first, int* second) const
{
    int f = 0;
    const AiTeam* t0 = teams[0];
    const AiTeam* t1 = teams[1];
    if (t0 != nullptr && t0->possessionMode == 0) {
        f = 0;
    } else if (t1 != nullptr && t1->possessionMode == 0) {
        f = 1;
    } else if (t0 != nullptr && t0->previousPossessionMode == 0) {
        f = 0;
    } else if (t1 != nullptr && t1->previousPossessionMode == 0) {
        f = 1;
    }
    *first = f;
    *second = 1 - f;
}

AiTeamRole* AiGame::CreateTeamRole(AiTeam* team)
{
    return gameState != nullptr ? gameState->CreateTeamRole(team) : nullptr;
}

void AiGame::UpdatePossessionModes(AiCharacter* who)
{
    if (GetGameStateId() != AiClassId::GSNORMALPLAY) {
        return;
    }
    if (who == nullptr) {
        who = GetBallPossessor();
        // A ball launched by a pass, shot, control or special pass still counts for its last
        // toucher's side while nobody holds it. After any other touch both teams fall to mode 2.
        if (who == nullptr && GetBallTouchKind() == 0) {
            const AiPlayerAction* newest = GetBallNewestTouch();
            if (IsA(newest, AiClassId::PAPASS) != 0 || IsA(newest, AiClassId::PASHOT) != 0 ||
                IsA(newest, AiClassId::PACONTROL) != 0 || IsA(newest, AiClassId::PASPECIALPASS) != 0) {
                who = GetBallLastToucher();
            }
        }
    }
    AiTeam* team = IsA(who, AiClassId::PLAYER) != 0 ? static_cast<AiPlayer*>(who)->team : nullptr;
    if (team == nullptr) {
        for (AiTeam* t : teams) {
            if (t != nullptr) {
                t->SetPossessionMode(2, 1);
            }
        }
        return;
    }
    team->SetPossessionMode(0, 1);
    if (AiTeam* opponents = team->GetOpponents()) {
        opponents->SetPossessionMode(1, 1);
    }
}

void AiGame::OnPossessionGained(int gained, int told, AiPlayer* player, AiPlayer* newPossessor)
{
    (void)gained;
    (void)player;
    if (told != 1) {
        return;
    }
    // Losing the ball to nobody leaves the last team and time as they were, so they keep naming
    // the latest side that had it.
    if (newPossessor != nullptr && newPossessor->team != nullptr) {
        lastPossessionTeam = newPossessor->team->index;
        lastPossessionTime = AiNow();
    }
    for (AiTeam* t : teams) {
        if (t != nullptr) {
            t->OnPossessorChanged(newPossessor);
        }
    }
    UpdatePossessionModes(nullptr);
}

int AiGame::OutcomeOfResultKind(int kind)
{
    switch (kind) {
    case 0:
    case 5:
        return 2;
    case 1:
    case 3:
    case 6:
        return 0;
    case 2:
    case 4:
    case 7:
        return 1;
    default:
        return -1;
    }
}

// The two-leg rule is tested first and ignores the goals passed in. Without it, a shoot-out goes
// before the goals: period 9 with shoot-out winner 1 gives kind 4, outcome 1, while 2-1 in another
// period gives kind 1, outcome 0.
int AiGame::ComputeResultKind(int rememberedPeriod, int twoLegRule, int winnerIsHome, int shootoutWinner,
                              int homeGoals, int awayGoals)
{
    constexpr int kShootoutPeriod = 9;
    if (twoLegRule != 0) {
        if (rememberedPeriod == kShootoutPeriod) {
            return 5;
        }
        return winnerIsHome != 0 ? 6 : 7;
    }
    if (rememberedPeriod == kShootoutPeriod) {
        return shootoutWinner == 0 ? 3 : 4;
    }
    if (homeGoals > awayGoals) {
        return 1;
    }
    return awayGoals > homeGoals ? 2 : 0;
}

int AiGame::GetEndOfMatchRule() const { return OutcomeOfResultKind(resultKind); }

int AiGame::CanEndPeriod() const
{
    const Pitch* pitch = Pitch::Instance();
    const float length = pitch != nullptr ? pitch->length : 105.0f;
    const Vec4 ball = GetBallPosition();
    // On a pitch 105 long the limit is 0.5 * 0.3 * 105 = 15.75 either side of the centre along x.
    // Beyond it, a ball held or in an owned flight blocks the end until 15 seconds have passed
    // without a touch, and a loose one until it has lain at rest for over 8 seconds since its
    // touch.
    if (std::fabs(ball.x) > 0.5f * 0.3f * length) {
        const AiPlayer* possessor = GetBallPossessor();
        const AiPlayer* owner = GetBallFlightOwner();
        if (GetBallBodyState() == 1 && possessor == nullptr && AiNow() - GetBallTouchTime() > 8.0f) {
            // a ball left lying far from the middle: play on to step 2
        } else if (possessor != nullptr || owner != nullptr) {
            if (GetBallTimeSinceTouched() < 15.0f) {
                return 0;
            }
        } else {
            return 0;
        }
    }
    if (GetBallNewestTouch() == nullptr) {
        return 1;
    }
    // Once the ball has been touched, normal play must also have run for more than 3 seconds, so a
    // period does not end just after a restart.
    return GetGameStateId() == AiClassId::GSNORMALPLAY && gameState->GetTimeActive() > 3.0f ? 1 : 0;
}

int AiGame::IsBallPossessor(const AiCharacter* character) const
{
    // The null test matters: without it, a null character would match a ball that has no
    // possessor.
    return character != nullptr && character == static_cast<const AiCharacter*>(GetBallPossessor()) ? 1 : 0;
}

void AiGame::AdvancePeriod()
{
    // Read into a local first, because the advance changes the period and the order in which call
    // arguments are evaluated is not fixed. ComputeResultKind needs the period that has just ended
    // to recognise a shoot-out.
    const int remembered = gMatchAdmin.m_Period;
    // The match administration advances its period and answers 8 when the
    // match is over.
    OnPeriodAdvanced(gMatchAdmin.AdvanceMatchPeriod(), remembered);
}

void AiGame::OnPeriodAdvanced(int advanceResult, int rememberedPeriod)
{
    if (advanceResult != 8) {
        return;
    }
    // The two-leg rule applies to the later leg of a tie not yet decided.
    const MatchAdmin& admin = gMatchAdmin;
    const int twoLegRule = admin.m_LegFlag != 0 && admin.m_LaterLegFlag != 0 && admin.m_TieDecided == 0 ? 1 : 0;
    const int winnerIsHome = admin.GetWinningTeamId() == admin.m_HomeTeamId ? 1 : 0;
    resultKind = ComputeResultKind(rememberedPeriod, twoLegRule, winnerIsHome, admin.GetPenaltyShootoutWinner(),
                                   admin.m_HomeGoals, admin.m_AwayGoals);
}
