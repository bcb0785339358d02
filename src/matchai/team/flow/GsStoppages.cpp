/*
 * Runs the stoppages for a booking, a goal and a substitution, and picks where the players go
 * meanwhile. The booking and the goal link an automatic replay in front of the pending restart on
 * Enter, and PrepareNextState puts normal play into an empty slot. The substitution spreads its
 * work over time: Enter inspects the pending changes, Update executes them once, and
 * PrepareNextState applies them to the sheets. The player roles find the running state through
 * gAiGame, check its class before casting, and read the scorer, the booked player or the prepared
 * flag from it, so those fields have to be set before a role picks its target.
 */
#include "matchai/team/flow/GsStoppages.h"

#include "gamedata/records/PlayerMatchStats.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchManager.h"
#include "gamedata/NetworkMatchLink.h"
#include "gamedata/TeamManager.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiExtra.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "foundation/EventManager.h"
#include "match/MatchClock.h"
#include "match/MatchFlowEvents.h"
#include "match/MatchPresentationLink.h"
#include "match/Pitch.h"
#include "matchai/team/EaOfficialAction.h"
#include "matchai/team/flow/GsAutoReplay.h"
#include "matchai/team/flow/GsNormalPlay.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Marks walkTarget.x as not chosen yet in PrGoalScored::ChooseCutsceneTarget. It lies far beyond
// any pitch coordinate, so the test at the end of that method cannot mistake a real point for it.
constexpr float kUnset = 9e20f;

// The stoppage's pending restart, else normal play.
void PendRestartOrNormalPlay(AiGameState* state)
{
    // A state that is already pending stays, including a replay put there by InsertReplay.
    if (state->nextState == nullptr) {
        state->nextState = MakeNormalPlay(state->game);
    }
}

// An automatic replay goes in front of the pending restart.
GsAutoReplay* InsertReplay(AiGameState* state)
{
    auto* replay = new GsAutoReplay(state->game);
    // The replay has to take over the old successor before the slot is overwritten. The other way
    // round it would point to itself and the restart would be lost. With nothing pending the
    // replay's own successor is null.
    replay->nextState = state->nextState;
    state->nextState = replay;
    return replay;
}

// Gives -1 for a missing player or team. The callers count on that: -1 equals neither team, and
// the GetSubjectTeam methods turn it into 0.
int TeamIndexOf(const AiPlayer* player)
{
    return player != nullptr && player->team != nullptr ? player->team->index : -1;
}

// Both teams have a pad attached.
int BothTeamsHavePads(const AiGame* game)
{
    // One missing team, or one without pads, is enough for 0, and the CanSkip methods then let
    // either side skip.
    for (const AiTeam* team : game->teams) {
        if (team == nullptr || team->HasPads() == 0) {
            return 0;
        }
    }
    return 1;
}

// A team's substitutions or line-up changed since the sheet was applied.
bool HasTeamChange(int side)
{
    // Either sign is enough, so a line-up change without a pending substitution still gets its
    // side executed and applied.
    const TeamManager& manager = gMatchManager.GetTeamManager(side);
    return manager.GetPendingCount() != 0 || manager.HasLineupChanged();
}

// The result stays squared and includes the height, so callers compare it with a squared radius: 9
// means 3 m, 150 means about 12.2 m.
float DistanceSquared(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The steps of a substitution the server tells its peers of.
void SendSubstitutionProgress(int step)
{
    NetworkMatchLink::SendTeamChange(0, NetworkMatchLink::kKindSubstitutions, step, nullptr, 0);
}

// Null while there is no game. The roles pass the result to IsA and cast it only after the class
// has matched.
AiGameState* CurrentState() { return gAiGame != nullptr ? gAiGame->gameState : nullptr; }

}  // namespace

// ---- booking ----------------------------------------------------------------------

GsBooking::GsBooking(AiGame* owner) : GsCutscene(owner)
{
    SetClass(kClassId);
    stateFlags |= kFlagBit1;  // the displayed clock stops
}

void GsBooking::Enter()
{
    GsCutscene::Enter();
    stretcher = 0;
    AiTeam* team = fouledPlayer != nullptr ? fouledPlayer->team : nullptr;
    // The stretcher is considered only for an injured player whose team has no offPitchPlayer yet,
    // and only while the paramedics are reported ready. Otherwise stretcher stays 0 and just the
    // replay is inserted.
    if (team != nullptr && fouledPlayer->IsInjured() != 0 && team->offPitchPlayer == nullptr &&
        MatchPresentationLink::AreParamedicsReady() != 0) {
        const bool noneLeft = !gMatchManager.GetTeamManager(team->index).CanMakeSubstitution();
        // A draw above 50 out of 100 brings the stretcher, and a team that cannot substitute gets
        // it whatever the draw. The draw stands first in the condition, so a number is taken from
        // gFloats either way; swapping the operands would shift later draws.
        if (AiRandom::gFloats.Scaled(100.0f) > 50.0f || noneLeft) {
            fouledPlayer->status |= AiCharacter::Stretchered;
            if (MatchPresentationLink::Cutscenes* cutscenes = MatchPresentationLink::GetCutscenes()) {
                cutscenes->Queue(kStretcherCutscene);
            }
            stretcher = 1;
            TeamManager& manager = gMatchManager.GetTeamManager(team->index);
            // The injury's kind (1-4, in the low four bits of the record's
            // byte 27) moves on to its further stage, 4 more.
            if (PlayerMatchStats* stats = manager.GetPlayerData(static_cast<short>(fouledPlayer->GetDatabaseId()))) {
                const unsigned kind = stats->GetStatByType(PlayerMatchStats::STAT_INJURY) & 0xfu;
                // A kind of 2 is passed on as 6. The mask has dropped the higher bits before the 4
                // is added.
                stats->SetStatByType(PlayerMatchStats::STAT_INJURY, 4u + kind);
            }
        }
    }
    // This follows the stretcher decision because the replay is given the injured player only when
    // a stretcher was chosen.
    GsAutoReplay* replay = InsertReplay(this);
    if (stretcher != 0) {
        replay->SetInjuredPlayer(fouledPlayer);
    }
}

int GsBooking::CutsceneIdFor(int kind, int flag, int discipline)
{
    // The discipline value minus 1 indexes the tables below, so this range check also guards the
    // array access. Kind 2 with the flag set and discipline 1 gives 25, without the flag 20;
    // discipline 3 gives 19 both ways.
    if (discipline < 1 || discipline > 3) {
        return -1;
    }
    static constexpr int kDive[3] = {22, 23, -1};
    static constexpr int kFoulFlagged[3] = {25, 26, 19};
    static constexpr int kFoul[3] = {20, 21, 19};
    static constexpr int kThird[3] = {27, 28, -1};
    const int c = discipline - 1;
    switch (kind) {
    case 1:
        return kDive[c];
    case 2:
        return flag != 0 ? kFoulFlagged[c] : kFoul[c];
    case 4:
        return kThird[c];
    default:
        return -1;
    }
}

int GsBooking::GetCutsceneId()
{
    // Without a booked player the discipline is passed as 0, which yields -1, no cut-scene.
    return CutsceneIdFor(bookingKind, bookingFlag, bookedPlayer != nullptr ? bookedPlayer->discipline : 0);
}

AiCharacter* GsBooking::GetFocusCharacter()
{
    if (game->officialGroup == nullptr) {
        return bookedPlayer;
    }
    static constexpr int kNone = -1;
    // The officials tried in turn (1, 2 the linesmen, 0 the referee).
    static constexpr int kTried[7][3] = {
        {1, 2, 0}, {0, kNone, kNone}, {kNone, kNone, kNone}, {2, 0, kNone},
        {0, kNone, kNone}, {kNone, kNone, kNone}, {kNone, kNone, kNone},
    };
    // The draw picks a row of the table. Rows 2, 5 and 6 name no official, so those draws go
    // straight to the booked player. As each call draws again, two calls in the same booking can
    // give different characters.
    const int r = AiRandom::gIntegers.Range(7);
    for (const int index : kTried[r]) {
        AiExtra* official = index != kNone ? EaOfficialAction::GetOfficial(index) : nullptr;
        // An official counts only while his active behaviour is an official's action. Row 0
        // therefore tries linesman 1, then linesman 2, then the referee, and falls back to the
        // booked player when none of them qualifies.
        if (official != nullptr && IsA(official->GetActiveBehaviour(), AiClassId::EAOFFICIALACTION) != 0) {
            return official;
        }
    }
    return bookedPlayer;
}

int GsBooking::CanSkip(int teamIndex)
{
    if (BothTeamsHavePads(game) == 0) {
        return 1;
    }
    // With pads on both sides, the skip belongs to the opponents of the booked player. With no
    // booked player the index is -1, which differs from both teams, so both may skip.
    return teamIndex != TeamIndexOf(bookedPlayer) ? 1 : 0;
}

AiPlayer* GsBooking::ChooseActor(int kind)
{
    // Kinds 55, 57 and 84 stand for a fixed player, and when he is missing the answer is null, not
    // a replacement from the base class. Kinds 56 and 58 go to the base class as 91 and 92.
    switch (kind) {
    case 55:
        return bookedPlayer != nullptr ? Take(bookedPlayer) : nullptr;
    case 57:
    case 84:
        return fouledPlayer != nullptr ? Take(fouledPlayer) : nullptr;
    case 56:
        return GsCutscene::ChooseActor(91);
    case 58:
        return GsCutscene::ChooseActor(92);
    default:
        return GsCutscene::ChooseActor(kind);
    }
}

int GsBooking::GetSubjectTeam()
{
    // An unknown team (-1) counts as team 0, so the caller gets a usable index.
    const int t = TeamIndexOf(bookedPlayer);
    return t == 1 ? 1 : 0;
}

void GsBooking::PrepareNextState()
{
    // A player sent off is gone before the restart: the line-up of his team
    // is brought in line with the team manager's dismissal.
    AiTeam* team = bookedPlayer != nullptr ? bookedPlayer->team : nullptr;
    if (team != nullptr) {
        const TeamManager& manager = gMatchManager.GetTeamManager(team->index);
        if (manager.IsPlayerSentOff(manager.GetPlayerIndex(static_cast<short>(bookedPlayer->GetId()), true))) {
            team->RefreshLineup();
        }
    }
    // The event goes out even without a booked player, with -1 as the team.
    RaiseCutsceneEvent(3, TeamIndexOf(bookedPlayer));
    PendRestartOrNormalPlay(this);
}

// ---- goal -------------------------------------------------------------------------

GsGoalScored::GsGoalScored(AiGame* owner) : GsCutscene(owner)
{
    SetClass(kClassId);
    stateFlags |= kFlagBit1;
}

void GsGoalScored::Enter()
{
    // Adding 1 to a draw over kVariants gives 1 to 5, the variants CelebrationLineUpPoint knows.
    // It is drawn once per goal and kept in the state, so all celebrating players line up in the
    // same pattern.
    celebrationVariant = 1 + AiRandom::gIntegers.Range(kVariants);
    InsertReplay(this);
    GsCutscene::Enter();
    // The celebration is the credited side's: an own goal's is the other team's.
    const int side = TeamIndexOf(scorer);
    // An own goal by a player of team 0 raises the event for team 1. The check for side >= 0 keeps
    // an unknown scorer at -1, which would otherwise turn into 2.
    RaiseCutsceneEvent(0, side >= 0 && ownGoal != 0 ? 1 - side : side);
}

AiCharacter* GsGoalScored::GetFocusCharacter() { return scorer; }

int GsGoalScored::TestCameraValues(const float camera[6]) const
{
    const AiTeam* team = scorer != nullptr ? scorer->team : nullptr;
    // The net to test belongs to the side that conceded: the scorer's own team after an own goal,
    // else its opponents. A missing scorer, team or goal makes the answer 0.
    const AiTeam* conceding = team == nullptr ? nullptr : (ownGoal != 0 ? team : team->GetOpponents());
    const PitchGoal* goal = conceding != nullptr ? conceding->GetOwnGoal() : nullptr;
    return goal != nullptr && goal->Contains(Vec4{camera[0], camera[1], camera[2], 1.0f}, 0, 0.0f) ? 1 : 0;
}

int GsGoalScored::GetSubjectTeam()
{
    const int t = TeamIndexOf(scorer);
    return t == 1 ? 1 : 0;
}

int GsGoalScored::GetCutsceneId()
{
    // The order of the tests sets the priority: an own goal wins over a golden goal, and that wins
    // over the late-goal scenes.
    if (ownGoal != 0) {
        return scorer != nullptr && scorer->IsKeeper() != 0 ? 34 : 33;
    }
    if (gMatchAdmin.IsGoldenGoalInForce()) {
        return 37;
    }
    const MatchClock* clock = MatchClock::Instance();
    // Late means minute 81 or later. A lead of 1 then gives 35 and a lead of 4 or more gives 36,
    // while leads of 2 and 3, a level score or a deficit fall through to the ordinary 30.
    if (clock != nullptr && clock->minutes > 80) {
        const int lead = gMatchManager.GetGoalLead(TeamIndexOf(scorer));
        if (lead == 1) {
            return 35;
        }
        if (lead >= 4) {
            return 36;
        }
    }
    return 30;
}

int GsGoalScored::CanSkip(int teamIndex)
{
    if (BothTeamsHavePads(game) == 0) {
        return 1;
    }
    const int scorerTeam = TeamIndexOf(scorer);
    // The credited side may skip. After an own goal by team 0, team 1 asks with 1 - 1 = 0, which
    // matches the scorer's team. Without a scorer the comparison is with -1, so neither team may
    // skip while both have pads.
    return (ownGoal != 0 ? 1 - teamIndex : teamIndex) == scorerTeam ? 1 : 0;
}

AiPlayer* GsGoalScored::FindAssist() const
{
    const AiBall* ball = game->ball;
    const AiTeam* team = scorer != nullptr ? scorer->team : nullptr;
    if (ball == nullptr || team == nullptr) {
        return nullptr;
    }
    const int count = ball->history.GetCount();
    auto playerAt = [&](int i) -> AiPlayer* {
        const AiPlayerAction* entry = ball->history.At(i);
        return entry != nullptr ? entry->GetPlayer() : nullptr;
    };
    // The history is read from index 0 as the latest touch. Entries before the first touch by the
    // scorer's team are passed over, for instance a touch by the beaten keeper.
    int first = 0;
    while (first < count && (playerAt(first) == nullptr || playerAt(first)->team != team)) {
        ++first;
    }
    // From there the run of touches by the scorer's team must be unbroken. Scorer, scorer,
    // team-mate A gives A; scorer, opponent, A stops at the opponent and gives null. Repeated
    // touches by the scorer are stepped over by comparing database ids.
    for (int i = first + 1; i < count; ++i) {
        AiPlayer* player = playerAt(i);
        if (player == nullptr || player->team != team) {
            break;
        }
        if (player->GetDatabaseId() != scorer->GetDatabaseId()) {
            return player;
        }
    }
    return nullptr;
}

AiPlayer* GsGoalScored::ChooseActor(int kind)
{
    if (kind == 14) {
        return scorer != nullptr ? Take(scorer) : nullptr;
    }
    if (kind == 17) {
        AiPlayer* assist = FindAssist();
        // With no assist the base class picks an actor of kind 91, whereas a missing scorer under
        // kind 14 gives null.
        return assist != nullptr ? Take(assist) : GsCutscene::ChooseActor(91);
    }
    return GsCutscene::ChooseActor(kind);
}

void GsGoalScored::PrepareNextState() { PendRestartOrNormalPlay(this); }

// ---- substitution -------------------------------------------------------------------

GsSubstitution::GsSubstitution(AiGame* owner) : GsCutscene(owner)
{
    SetClass(kClassId);
    stateFlags |= kFlagBit1;
}

void GsSubstitution::Enter()
{
    // Update runs the substitution step while this is 0. RunSubstitutionStep sets it to 1, which
    // also keeps the step from running twice.
    mayFinish = 0;
    // Team 0 is the subject when both sides have changes.
    subjectTeam = HasTeamChange(0) ? 0 : 1;
    if (NetworkServer()) {
        NetworkMatchLink::SendPendingSubstitutions();
    }
    int walkers = 0;
    for (int side = 0; side < kTeams; ++side) {
        AiTeam* team = game->teams[side];
        for (const SubstitutionRecord* record : gMatchManager.GetTeamManager(side).GetPendingSubstitutions()) {
            AiPlayer* player = team != nullptr ? team->FindPlayerById(record->m_OffId, 1) : nullptr;
            if (player == nullptr) {
                continue;
            }
            if (player->NeedsStretcher() != 0) {
                // One stretcher case outweighs any number of walkers. With a walker before it and
                // another after it the count goes 1, -9999, -9998, so the test for walkers > 0
                // below fails.
                walkers = -9999;
            } else if (player->IsInjured() != 0) {
                // When several injured players walk off, the last one found is kept for
                // ChooseActor.
                walkingOffPlayer = player;
                ++walkers;
            }
        }
    }
    if (walkers > 0 && IsNetworkMatch() == 0) {
        // This flag switches GetCutsceneId from 29 to 40 and makes Update wait for an idle
        // cut-scene manager instead of the second frame. A network match does not set it here.
        waitForPeopleAssets = 1;
    }
    GsCutscene::Enter();
    if (game->previousStateId == AiClassId::GSTHROWIN && game->ball != nullptr) {
        // Coming from a throw-in, the ball may still be in a player's hands. The possessor counts
        // as the thrower only while the ball is in the held state, and he is looked up and
        // detached before the release.
        AiBall* ball = game->ball;
        // The substitution takes the ball from the thrower.
        if (AiPlayer* thrower = ball->state == AiBall::kHeld ? ball->possessor : nullptr) {
            thrower->DetachAnimEventHandler();
        }
        ball->ReleaseHeld(0);
        ball->throwInFlag = 0;
    }
}

AiPlayer* GsSubstitution::ChooseActor(int kind)
{
    if (kind == 84) {
        // Null when no injured player walks off; the base class is not asked for a replacement.
        return walkingOffPlayer != nullptr ? Take(walkingOffPlayer) : nullptr;
    }
    return GsCutscene::ChooseActor(kind);
}

void GsSubstitution::RunSubstitutionStep()
{
    mayFinish = 1;
    for (int side = 0; side < kTeams; ++side) {
        if (HasTeamChange(side)) {
            gMatchManager.GetTeamManager(side).ExecuteSubstitutions();
        }
    }
    // The server reports the step after it has executed the changes itself.
    if (NetworkServer()) {
        SendSubstitutionProgress(NetworkMatchLink::kSubsExecute);
    }
    SubstitutionEvent event{};
    event.team = subjectTeam;
    for (int side = 0; side < kTeams; ++side) {
        AiTeam* team = game->teams[side];
        for (const SubstitutionRecord* record : gMatchManager.GetTeamManager(side).GetPendingSubstitutions()) {
            if (AiPlayer* player = team != nullptr ? team->FindPlayerById(record->m_OffId, 1) : nullptr) {
                player->SetHoldOffTime(-1.0f);
            }
            // Changes beyond kMaxChanges are left out of the event, but the loop goes on so that
            // SetHoldOffTime still reaches their players.
            if (event.count < SubstitutionEvent::kMaxChanges) {
                event.changes[event.count++] = {side, record->m_OffId, record->m_OnId};
            }
        }
    }
    gEventManager.m_SubstitutionEvents.Send(&event);
}

void GsSubstitution::Update()
{
    ++frameCounter;
    if (mayFinish == 0) {
        const MatchPresentationLink::Cutscenes* cutscenes = MatchPresentationLink::GetCutscenes();
        // A missing cut-scene manager counts as idle; otherwise the step would not run at all
        // while the flag asks for waiting.
        const bool idle = cutscenes == nullptr || cutscenes->GetState() == 0;
        // The counter was raised above, so the value 2 is met on the second update after a start
        // from 0.
        if (waitForPeopleAssets == 0 ? frameCounter == 2 : idle) {
            RunSubstitutionStep();
        }
    }
    // The base class runs last, so mayFinish is already set when the step was done in this same
    // frame.
    GsCutscene::Update();
}

void GsSubstitution::PrepareNextState()
{
    // PrSubstitution::Enter reads this flag and, once it is set, no longer sends the player going
    // off out of view.
    prepared = 1;
    if (NetworkServer()) {
        SendSubstitutionProgress(NetworkMatchLink::kSubsApply);
    }
    const bool network = IsNetworkMatch() != 0;
    for (int side = 0; side < kTeams; ++side) {
        if (!HasTeamChange(side)) {
            continue;
        }
        short earlier[NetworkMatchLink::kTacticValues] = {};
        if (network) {
            // The takers must be read before ApplySubstitutions, because SendSetPieceTakerChanges
            // is given them as the state before the change.
            NetworkMatchLink::GetSetPieceTakers(side, earlier);
        }
        gMatchManager.GetTeamManager(side).ApplySubstitutions();
        if (network) {
            NetworkMatchLink::SendSetPieceTakerChanges(side, earlier);
        }
    }
    PendRestartOrNormalPlay(this);
}

// ---- the players' roles ---------------------------------------------------------------

Vec4 CelebrationLineUpPoint(int variant, int index, int end, float length, float width)
{
    // Mirrors the point for a team at the other end by flipping the signs of x and z.
    const float e = end == 0 ? 1.0f : -1.0f;
    const float i = static_cast<float>(index);
    const float halfL = length * 0.5f;
    const float halfW = width * 0.5f;
    // Variants 1 and 5 start at the goal line and run back towards halfway, 2 and 4 start at
    // halfway and run towards the goal line, in steps of 2 m along one touch line or the other. On
    // a 105 by 68 pitch, variant 1 with index 3 and end 0 gives x = 52.5 - 6 = 46.5 and z = -34.
    switch (variant) {
    case 1:
        return Vec4{(halfL - 2.0f * i) * e, 0.0f, -halfW * e, 1.0f};
    case 2:
        return Vec4{2.0f * i * e, 0.0f, -halfW * e, 1.0f};
    case 4:
        return Vec4{2.0f * i * e, 0.0f, halfW * e, 1.0f};
    case 5:
        return Vec4{(halfL - 2.0f * i) * e, 0.0f, halfW * e, 1.0f};
    default:
        // A row on the halfway line centred on index 5: index 0 stands at z = -10, index 10 at z =
        // 10. The end plays no part here.
        return Vec4{0.0f, 0.0f, 2.0f * (i - 5.0f), 1.0f};
    }
}

PrGoalScored::PrGoalScored(AiCharacter* owner) : PrCutscene(owner) { SetClass(kClassId); }

int PrGoalScored::DrawStyle(float threshold) const
{
    // The threshold is the share out of 100 that keeps the current style, so 30 changes it more
    // often than 60 does. Otherwise style 1 or 2 is drawn.
    if (AiRandom::gFloats.Scaled(100.0f) <= threshold) {
        return celebrationStyle;
    }
    return AiRandom::gIntegers.Range(2) != 0 ? 2 : 1;
}

void PrGoalScored::ChooseCutsceneTarget()
{
    AiGameState* state = CurrentState();
    if (IsA(state, AiClassId::GSGOALSCORED) == 0) {
        return;
    }
    auto* goal = static_cast<GsGoalScored*>(state);
    AiPlayer* player = Player();
    const AiPlayer* scorer = goal->scorer;
    const AiTeam* scorers = scorer != nullptr ? scorer->team : nullptr;
    const Pitch* pitch = Pitch::Instance();
    const float length = pitch != nullptr ? pitch->length : 105.0f;
    const float width = pitch != nullptr ? pitch->width : 68.0f;
    const Vec4 ball = gAiGame != nullptr ? gAiGame->GetBallPosition() : player->position;
    // Judged from the ball's position, not from the state's ownGoal field. A team with end 0
    // defends the negative x side, so a ball at x = -52 after a goal by its player counts as an
    // own goal.
    const bool ownGoal = scorers != nullptr && (scorers->end == 0 ? ball.x < 0.0f : ball.x > 0.0f);
    const int end = player->team != nullptr ? player->team->end : 0;
    walkTarget = Vec4{kUnset, 0.0f, 0.0f, 1.0f};

    auto celebrate = [&](float threshold) {
        walkTarget = CelebrationLineUpPoint(goal->celebrationVariant, player->index, end, length, width);
        speedFactor = 0.4f;
        celebrationStyle = DrawStyle(threshold);
    };
    if (player == scorer) {
        if (ownGoal) {
            player->RequestStand(0, 0, 0);
            // The walk target is still the unset marker on this path. kNever keeps CalmWalk from
            // ever setting off towards it.
            startDelay = kNever;
            return;
        }
        celebrate(30.0f);
        if (pitch != nullptr && !pitch->Contains(player->position, 0, 0.0f)) {
            // From off the pitch he runs in along the line to the centre
            // spot, to the pitch shrunk by 20 on every side.
            const float hx = length * 0.5f - 20.0f;
            const float hz = width * 0.5f - 20.0f;
            const Vec4 from = player->position;
            // Both coordinates are scaled by the same factor, which keeps the point on the line to
            // the centre spot. On a 105 by 68 pitch the limits are 32.5 and 14: from (56, 20) the
            // factors are 0.58 and 0.7, the smaller wins, and the target is about (32.5, 11.6).
            float t = 1.0f;
            if (std::fabs(from.x) > hx) {
                t = std::fmin(t, hx / std::fabs(from.x));
            }
            if (std::fabs(from.z) > hz) {
                t = std::fmin(t, hz / std::fabs(from.z));
            }
            walkTarget = Vec4{from.x * t, 0.0f, from.z * t, 1.0f};
        }
        startDelay = 0.0f;
        player->RetargetIfMoved(walkTarget, 0.66f);
        // Marking the role as settled skips the easing-off phase, and with a delay of 0 the walk
        // starts at the next step.
        settled = 1;
        return;
    }
    if (scorers != nullptr && player->team == scorers) {
        if (!ownGoal && DistanceSquared(player->position, scorer->position) < 150.0f) {
            celebrate(60.0f);
        }
    } else if (ownGoal && scorers != nullptr && gAiGame != nullptr && gAiGame->ball != nullptr) {
        const AiBall* b = gAiGame->ball;
        const AiPlayer* last = nullptr;
        // Looks from the latest touch backwards for the first player who is not on the scorer's
        // team.
        for (int i = 0; i < b->history.GetCount() && last == nullptr; ++i) {
            const AiPlayerAction* entry = b->history.At(i);
            AiPlayer* p = entry != nullptr ? entry->GetPlayer() : nullptr;
            if (p != nullptr && p->team != scorers) {
                last = p;
            }
        }
        if (last != nullptr && std::fabs(player->position.x - ball.x) < 10.0f) {
            if (player == last) {
                player->RequestStand(0, 0, 0);
                return;
            }
            celebrate(60.0f);
        }
    }
    // The marker is still there, so no celebration was chosen: he goes to his own target position
    // at the slow pace, which replaces the speed drawn in PrCutscene::Enter.
    if (walkTarget.x >= kUnset) {
        walkTarget = GetOwnerTargetPosition();
        speedFactor = 0.15f;
    }
}

PrBooking::PrBooking(AiCharacter* owner) : PrCutscene(owner) { SetClass(kClassId); }

void PrBooking::ChooseCutsceneTarget()
{
    AiPlayer* player = Player();
    // Set first, so that the early returns below leave him where he stands.
    walkTarget = player->position;
    AiGameState* state = CurrentState();
    AiExtra* referee = EaOfficialAction::GetOfficial(0);
    if (IsA(state, AiClassId::GSBOOKING) == 0 || referee == nullptr) {
        return;
    }
    const AiPlayer* booked = static_cast<GsBooking*>(state)->bookedPlayer;
    if (player == booked) {
        return;
    }
    const bool nearBooked = booked != nullptr && DistanceSquared(player->position, booked->position) < 9.0f;
    const bool nearReferee = DistanceSquared(player->position, referee->GetPosition()) < 9.0f;
    if (!nearBooked && !nearReferee) {
        return;
    }
    // The point lies around the referee's target plus his motion, not his present position. The
    // offset of up to 3 m either way on both axes spreads the players: draws of 4 and 1 give
    // offsets of +1 and -2.
    const Vec4 at = referee->target;
    const Vec4 motion = referee->motionVector;
    const float dx = AiRandom::gFloats.Scaled(6.0f) - 3.0f;
    const float dz = AiRandom::gFloats.Scaled(6.0f) - 3.0f;
    walkTarget = Vec4{at.x + motion.x + dx, 0.0f, at.z + motion.z + dz, 1.0f};
}

PrSubstitution::PrSubstitution(AiCharacter* owner) : PrCutscene(owner) { SetClass(kClassId); }

void PrSubstitution::Enter()
{
    // Calls the base role directly and so bypasses PrCutscene::Enter, which would choose a walk
    // and a start delay. With startDelay at kNever the player does not set off by himself.
    AiPlayerRole::Enter();
    flags &= ~kStickMovement;
    speedFactor = 0.8f;
    startDelay = kNever;
    AiGameState* state = CurrentState();
    if (IsA(state, AiClassId::GSSUBSTITUTION) == 0 || static_cast<GsSubstitution*>(state)->prepared != 0) {
        return;
    }
    AiPlayer* player = Player();
    ballSeen = gAiGame != nullptr ? gAiGame->GetBallPosition() : player->position;
    if (const Pitch* pitch = Pitch::Instance()) {
        pitch->KeepInside(ballSeen, 0.0f);
    }
    const int side = player->team != nullptr ? player->team->index : -1;
    // Without a valid side there is no team manager to ask.
    if (side != 0 && side != 1) {
        return;
    }
    for (const SubstitutionRecord* record : gMatchManager.GetTeamManager(side).GetRequestedSubstitutions()) {
        // Only a requested record naming this player as the one going off moves him. The point at
        // z = 100 lies well past the touch line, which is at 34 on a 68 m wide pitch.
        if (record->m_Requested != 0 && record->m_OffId == player->GetId()) {
            player->RequestMotionFacing(Vec4{10.0f, 0.0f, 100.0f, 1.0f}, ballSeen, 0, 0);
        }
    }
}
