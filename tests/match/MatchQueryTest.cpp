// The match-state queries on a small world, and the camera's focus
// tracking over a scripted sequence of possession.
#include "AiWorldFixture.h"

#include "gamedata/MatchAdmin.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/CharacterModel.h"
#include "match/InputMapping.h"
#include "match/MatchQuery.h"
#include "anim/AnimManager.h"
#include "anim/MotionRunner.h"
#include "anim/ServerSidePlan.h"
#include "match/MatchQueryCache.h"
#include "match/PadInputState.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/flow/GsAutoReplay.h"
#include "gamedata/MatchData.h"
#include "matchai/team/setpieces/PrRestartTaker.h"
#include "matchai/team/setpieces/TrSetPiece.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "support/NetworkMatchDouble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <tuple>

namespace {

using namespace AiClassId;

class QueryWorld : public aiworld::HeapTest {
protected:
    void SetUp() override
    {
        HeapTest::SetUp();
        aiworld::RegisterClasses();
        gMatchAdmin = MatchAdmin();
        game = new AiGame;
        gAiGame = game;
        for (int side = 0; side < 2; ++side) {
            game->teams[side] = new AiTeam(game);
            game->teams[side]->index = side;
            game->teams[side]->end = side;
        }
        cache = MatchQueryCache::Create();
    }
    void TearDown() override
    {
        MatchQueryCache::Destroy();
        delete game->gameState;
        game->gameState = nullptr;
        for (AiTeam*& team : game->teams) {
            delete team;
            team = nullptr;
        }
        gAiGame = nullptr;
        delete game;
        HeapTest::TearDown();
    }
    AiPlayer* Add(int side, short id, float x, float z)
    {
        AiPlayer* p = new AiPlayer(game->teams[side]);
        p->id = id;
        p->position = Vec4{x, 0.0f, z, 1.0f};
        game->teams[side]->players.push_back(p);
        return p;
    }
    void Enter(int stateId)
    {
        delete game->gameState;
        game->gameState = static_cast<AiGameState*>(AiClassRegistry::Create(stateId, game));
    }

    AiGame* game = nullptr;
    MatchQueryCache* cache = nullptr;
};

TEST_F(QueryWorld, TeamsPlayersAndTheBall)
{
    AiPlayer* home = Add(0, 7, 0.0f, 0.0f);
    Add(1, 20, 3.0f, 4.0f);
    Add(1, 21, 30.0f, 0.0f);
    home->fatigue = 0.25f;

    EXPECT_FLOAT_EQ(MatchQuery::GetNearestOpponentDistance(7, 0), 5.0f);
    EXPECT_FLOAT_EQ(MatchQuery::GetNearestOpponentDistance(20, 1), 5.0f);
    for (AiPlayer* p : game->teams[1]->players) delete p;
    game->teams[1]->players.clear();
    EXPECT_FLOAT_EQ(MatchQuery::GetNearestOpponentDistance(7, 0), 3e10f);  // nobody to meet
    EXPECT_EQ(MatchQuery::GetBallHolderId(), -1);
    EXPECT_EQ(MatchQuery::GetTeamPlayerModel(3, 0), nullptr);
    EXPECT_EQ(MatchQuery::GetTeamPlayerModel(0, 1), nullptr);  // past the end
    EXPECT_EQ(MatchQuery::GetTeamPlayerCount(0), 1);
    EXPECT_EQ(MatchQuery::GetTeamEnd(1), 1);
    EXPECT_FLOAT_EQ(MatchQuery::GetPlayerEnergy(0, 7), 0.75f);
    EXPECT_EQ(MatchQuery::GetPlayerEnergy(0, 99), 0.0f);  // not found
    MatchQuery::SetPlayerEnergy(0, 7, 0.6f);
    EXPECT_FLOAT_EQ(home->fatigue, 0.4f);
    EXPECT_FALSE(MatchQuery::IsPlayerInjured(0, 99));

    float width = 0.0f, length = 0.0f;
    MatchQuery::GetPitchSize(width, length);
    EXPECT_FLOAT_EQ(length, Pitch::Instance()->length * 100.0f);
    game->PlaceBallAt(Vec4{Pitch::Instance()->goals[0].goalLineX - 0.5f, 0.0f, 1.0f, 1.0f});
    EXPECT_EQ(MatchQuery::IsBallBehindTeamGoal(0), true);
    EXPECT_EQ(MatchQuery::IsBallBehindTeamGoal(1), false);
}

TEST_F(QueryWorld, TheGameStateAndTheWinner)
{
    Enter(GSNORMALPLAY);
    EXPECT_TRUE(MatchQuery::IsNormalPlay());
    EXPECT_FALSE(MatchQuery::IsSetPiece());
    EXPECT_EQ(MatchQuery::GetSetPieceTeamSide(), -1);
    EXPECT_EQ(MatchQuery::GetWinningTeam(), 0);  // not a cutscene

    Enter(GSCORNER);
    static_cast<GsSetPiece*>(game->gameState)->SetTeam(game->teams[1]);
    EXPECT_EQ(MatchQuery::GetSetPieceTeamSide(), 1);
    EXPECT_EQ(MatchQuery::GetSetPieceTeamEnd(), 1);
    EXPECT_EQ(MatchQuery::GetKickOffTeamSide(), -1);
    EXPECT_EQ(MatchQuery::GetSetPieceKind(GSCORNER), 1);
    EXPECT_EQ(MatchQuery::GetSetPieceKind(GSTHROWIN), 2);
    EXPECT_EQ(MatchQuery::GetSetPieceKind(GSFREEKICK), 0);

    // A cutscene after a level match: the shoot-out's winner.
    Enter(GSENDOFMATCH);
    gMatchAdmin.m_HomeGoals = gMatchAdmin.m_AwayGoals = 1;
    gMatchAdmin.m_ShootoutGoals[0] = 3;
    gMatchAdmin.m_ShootoutGoals[1] = 5;
    // Undecided, it is the team of the state's subject.
    EXPECT_EQ(MatchQuery::GetWinningTeam(), gMatchAdmin.GetPenaltyShootoutWinner() >= 0
                                               ? gMatchAdmin.GetPenaltyShootoutWinner()
                                               : MatchQuery::GetStateTeam());
    gMatchAdmin.m_HomeGoals = 2;
    EXPECT_EQ(MatchQuery::GetWinningTeam(), 0);
}

TEST_F(QueryWorld, PadColoursAreEightDistinctOnes)
{
    std::set<std::tuple<int, int, int>> seen;
    for (int pad = 0; pad < 8; ++pad) {
        int r = 0, g = 0, b = 0;
        MatchQuery::GetPadColour(pad, r, g, b);
        seen.insert({r, g, b});
    }
    EXPECT_EQ(seen.size(), 8u);
    int r = 0, g = 0, b = 0;
    MatchQuery::GetPadColour(9, r, g, b);
    EXPECT_EQ(r + g + b, 3 * 255);
}

TEST_F(QueryWorld, TheFocusFollowsTheFeaturedPlayerAndFallsBackToTheBall)
{
    AiPlayer* a = Add(0, 7, 10.0f, 0.0f);
    AiPlayer* b = Add(1, 20, -10.0f, 0.0f);
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});

    // Without anyone on the ball the ball's weight grows.
    cache->UpdateFocus(0);
    EXPECT_FLOAT_EQ(cache->ballWeight, 0.18f);

    // A possesses it: his slot grows by 0.1 a frame up to 0.5, the ball's
    // weight holds at 0.5.
    game->ball->possessor = a;
    for (int frame = 0; frame < 6; ++frame) cache->UpdateFocus(0);
    EXPECT_EQ(cache->focusIds[0], 7);
    EXPECT_FLOAT_EQ(cache->focusWeights[0], 0.5f);
    EXPECT_FLOAT_EQ(cache->ballWeight, 0.5f);
    const Vec4 onA = cache->ComputeFocusPoint(0);
    EXPECT_FLOAT_EQ(onA.x, 10.0f * 0.5f / 1.0f);

    // B takes over: a second slot, while A's loses 0.02 a frame.
    game->ball->possessor = b;
    cache->UpdateFocus(0);
    EXPECT_EQ(cache->focusIds[1], 20);
    EXPECT_FLOAT_EQ(cache->focusWeights[1], 0.1f);
    EXPECT_FLOAT_EQ(cache->focusWeights[0], 0.48f);

    // Nobody on the ball: every slot loses 0.1 a frame until emptied.
    game->ball->possessor = nullptr;
    for (int frame = 0; frame < 5; ++frame) cache->UpdateFocus(0);
    EXPECT_EQ(cache->focusIds[0], -1);
    EXPECT_EQ(cache->focusIds[1], -1);
    EXPECT_FLOAT_EQ(cache->ballWeight, 1.0f);

    // A tracked player who has left the pitch is dropped from the point.
    game->ball->possessor = a;
    cache->UpdateFocus(0);
    game->ball->possessor = nullptr;
    game->teams[0]->players.clear();
    const Vec4 point = cache->ComputeFocusPoint(0);
    EXPECT_EQ(cache->focusIds[0], -1);
    EXPECT_FLOAT_EQ(point.x, 0.0f);
    delete a;
}

// The restart's queries read the set-piece team's role and its taker; the
// taker's model stays cached once the set piece is over.
TEST_F(QueryWorld, TheRestartAndItsTaker)
{
    AiPlayer* taker = Add(1, 20, 40.0f, 0.0f);
    CharacterModel model;
    taker->model = &model;
    Enter(GSFREEKICK);
    static_cast<GsSetPiece*>(game->gameState)->SetTeam(game->teams[1]);
    int isShot = -1;
    // Without a set-piece role every query gives its answer for none.
    EXPECT_FALSE(MatchQuery::IsSetPieceKickUnderway());
    EXPECT_EQ(MatchQuery::GetSetPieceTakerPad(), 8);
    EXPECT_EQ(MatchQuery::GetSetPieceTakerModel(cache), nullptr);

    auto* role = new TrSetPiece(game->teams[1]);
    game->teams[1]->roleChain.PushFront(role);
    role->taker = taker;
    // Setting up is not yet waiting for the kick; the ready taker is.
    EXPECT_FALSE(MatchQuery::IsSetPieceWaiting());
    role->phase = 0;
    EXPECT_TRUE(MatchQuery::IsSetPieceWaiting());
    EXPECT_EQ(MatchQuery::GetSetPieceKickKind(isShot), 0);
    EXPECT_FALSE(MatchQuery::IsSetPieceInPhase1(isShot));  // the cameras' names of the same questions
    EXPECT_FALSE(MatchQuery::IsSetPieceUnderWay());
    EXPECT_EQ(MatchQuery::GetSetPieceTakerModel(cache), &model);
    EXPECT_EQ(MatchQuery::GetFocusSide(), 1);
    PadInputState pad(5);
    taker->pad = &pad;
    EXPECT_EQ(MatchQuery::GetSetPieceTakerPad(), 5);
    taker->pad = nullptr;

    // The team attacks the goal at the other end from the one it defends.
    const float attacked = Pitch::Instance()->goals[0].goalLineX;
    game->PlaceBallAt(Vec4{attacked * (1.0f - 34.0f / std::fabs(attacked)), 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(MatchQuery::IsSetPieceInShootingRange());
    game->PlaceBallAt(Vec4{attacked * (1.0f - 36.0f / std::fabs(attacked)), 0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(MatchQuery::IsSetPieceInShootingRange());

    // The taker's role: his icons and the charge of his aim.
    auto takerRole = std::make_unique<PrSetPieceTaker>(taker);
    taker->role = takerRole.get();
    takerRole->iconSet = std::make_unique<SetPieceTargetIconSet>(takerRole.get(), taker);
    EXPECT_TRUE(MatchQuery::IsSetPieceTakerChoosing());
    takerRole->iconSet->flags |= SetPieceIconSet::kAiming;  // an icon is chosen
    EXPECT_FALSE(MatchQuery::IsSetPieceTakerChoosing());
    // The charge of the aim: the time aimed over the set's aim time.
    struct Aim {
        int aiming;
        float timer, time, progress;
    };
    for (const Aim& a : {Aim{1, 1.0f, 2.0f, 0.5f}, Aim{1, 3.0f, 2.0f, 1.0f}, Aim{0, 1.0f, 2.0f, 0.0f},
                         Aim{1, 1.0f, 0.0f, 0.0f}}) {
        takerRole->iconSet->flags = a.aiming != 0 ? SetPieceIconSet::kAiming : 0;
        takerRole->iconSet->aimTimer = a.timer;
        takerRole->iconSet->aimTime = a.time;
        EXPECT_FLOAT_EQ(MatchQuery::GetSetPieceAimProgress(), a.progress);
    }
    takerRole->iconSet.reset();

    // The kick: phase 1 with a set-piece shot.
    role->phase = 1;
    aiworld::CountedAction shot(taker, nullptr, PASETPIECESHOT);
    taker->action = &shot;
    EXPECT_TRUE(MatchQuery::IsSetPieceKickUnderway());
    EXPECT_FALSE(MatchQuery::IsSetPieceWaiting());
    EXPECT_EQ(MatchQuery::GetSetPieceKickKind(isShot), 1);
    EXPECT_EQ(isShot, 1);
    EXPECT_TRUE(MatchQuery::IsSetPieceShotTaken());
    isShot = 0;
    EXPECT_TRUE(MatchQuery::IsSetPieceInPhase1(isShot));
    EXPECT_EQ(isShot, 1);
    EXPECT_TRUE(MatchQuery::IsSetPieceUnderWay());
    EXPECT_TRUE(MatchQuery::IsSetPieceShotStruck());
    // At the kick's contact: his model leads to him, his plan's contact flag.
    EXPECT_FALSE(MatchQuery::IsSetPieceTakerAtKickEvent(cache));  // the model has no character
    model.m_pCharacter = taker;
    MotionUnit::CServerSidePlan* const before = taker->motionPlan;
    taker->motionPlan = nullptr;
    EXPECT_FALSE(MatchQuery::IsSetPieceTakerAtKickEvent(cache));  // no plan
    auto anim = AnimManager::Instance() == nullptr ? std::make_unique<AnimManager>() : nullptr;  // the plans' pools
    MotionUnit::CServerSidePlan* kick = MotionUnit::CServerSidePlan::Create();
    ASSERT_NE(kick, nullptr);
    kick->AddRef();
    kick->runner = new MotionRunner;
    taker->motionPlan = kick;
    for (const float contact : {0.0f, 2.0f}) {
        kick->runner->contactValue = contact;
        EXPECT_EQ(MatchQuery::IsSetPieceTakerAtKickEvent(cache), contact > 1.5f) << contact;
    }
    taker->motionPlan = before;
    kick->Release();
    if (anim != nullptr) anim->Update();  // the released plan goes
    model.m_pCharacter = nullptr;
    taker->action = nullptr;
    EXPECT_FALSE(MatchQuery::IsSetPieceTakerAtKickEvent(cache));  // no kick under way
    taker->role = nullptr;

    // Open play again: the cached model, and no taker pad.
    Enter(GSNORMALPLAY);
    EXPECT_EQ(MatchQuery::GetSetPieceTakerModel(cache), &model);
    EXPECT_EQ(MatchQuery::GetSetPieceTakerPad(), -1);
    EXPECT_FALSE(MatchQuery::IsSetPieceWaiting());
    taker->model = nullptr;
}

// What the camera states ask of a restart: the defending team (kept after
// it), the throw-in's close-up moment, the state's focus.
TEST_F(QueryWorld, TheCamerasQuestionsOfARestart)
{
    AiPlayer* taker = Add(1, 20, 40.0f, 30.0f);
    CharacterModel model;
    taker->model = &model;
    Enter(GSTHROWIN);
    static_cast<GsSetPiece*>(game->gameState)->SetTeam(game->teams[1]);
    auto* role = new TrSetPiece(game->teams[1]);
    game->teams[1]->roleChain.PushFront(role);
    role->taker = taker;
    EXPECT_EQ(MatchQuery::GetSetPieceDefendingTeam(), 0);
    EXPECT_EQ(MatchQuery::GetStateFocusModel(), &model);  // the restart's taker
    // The close-up comes with the committed throw, not while he sets up.
    for (const int phase : {-1, 0, 2}) {
        role->phase = phase;
        EXPECT_FALSE(MatchQuery::IsThrowInCloseUp()) << phase;
    }
    role->phase = 1;
    EXPECT_TRUE(MatchQuery::IsThrowInCloseUp());
    // The set-piece cameras orbit the ball on its restart spot.
    game->PlaceBallAt(Vec4{40.0f, 0.0f, 34.0f, 1.0f});
    EXPECT_EQ(MatchQuery::GetSetPieceCameraSubject().x, 40.0f);
    EXPECT_EQ(MatchQuery::GetSetPieceCameraSubject().z, 34.0f);
    EXPECT_EQ(MatchQuery::GetGoalZone(), -1);  // no goal scored
    // A computer taker's free kick is never zonal.
    Enter(GSFREEKICK);
    static_cast<GsSetPiece*>(game->gameState)->SetTeam(game->teams[1]);
    EXPECT_FALSE(MatchQuery::IsThrowInCloseUp());
    EXPECT_FALSE(MatchQuery::IsZonalFreeKick());
    // Outside a restart the defending team is the last one's; a ball at
    // rest is in no flight.
    Enter(GSNORMALPLAY);
    EXPECT_EQ(MatchQuery::GetSetPieceDefendingTeam(), 0);
    EXPECT_EQ(MatchQuery::GetSetPieceCameraSubject().x, 0.0f);  // the centre spot outside one
    EXPECT_EQ(MatchQuery::GetSetPieceCameraSubject().z, 0.0f);
    EXPECT_FALSE(MatchQuery::IsBallInFlightOverPitch());
    EXPECT_FALSE(MatchQuery::IsBallFromSetPieceShot());
    taker->model = nullptr;
}

TEST_F(QueryWorld, FormationLinesAndTheFocusPlayer)
{
    AiPlayer* placed = Add(0, 7, 0.0f, 0.0f);
    AiPlayer* loose = Add(0, 8, 5.0f, 0.0f);
    placed->formation = new PlayerFormation(placed);
    placed->formation->currentCode = 0x12;
    struct Case {
        int team;
        short id;
        int line;
    };
    for (const Case& k : {Case{-1, 7, 0}, Case{0, -1, 0}, Case{0, 99, 1}, Case{0, 8, -1}, Case{0, 7, 1}}) {
        EXPECT_EQ(MatchQuery::GetPlayerFormationLine(k.team, k.id), k.line) << k.team << " " << k.id;
    }
    // The featured player: the human one, else the one on the ball.
    EXPECT_EQ(MatchQuery::GetFocusPlayerId(0), -1);
    game->ball->possessor = loose;
    EXPECT_EQ(MatchQuery::GetFocusPlayerId(0), 8);
    PadInputState pad(0);
    placed->pad = &pad;
    EXPECT_EQ(MatchQuery::GetFocusPlayerId(0), 7);
    placed->pad = nullptr;
    game->ball->possessor = nullptr;
}

// ---- the state's team, the pads, the restart's aim and icons

// A cut-scene about the team in the slot it is given.
class SubjectCutscene : public GsCutscene {
public:
    SubjectCutscene(AiGame* owner, int slot) : GsCutscene(owner), slot(slot) {}
    int GetSubjectTeam() override { return slot; }
    int GetCutsceneId() override { return -1; }
    void PrepareNextState() override {}
    int slot;
};

class KickOffRole : public TrSetPiece {
public:
    explicit KickOffRole(AiTeam* owner) : TrSetPiece(owner) { SetClass(TRKICKOFF); }
};

TEST_F(QueryWorld, TheStateTeamFollowsTheCutscenesSubject)
{
    struct Case {
        int slot;  // -1: normal play
        int stateTeamIndex, stateTeam;
        bool changed;
    };
    // A slot other than 1 names the first team's slot; the subject team stays as given.
    for (const Case& k : {Case{-1, 0, 0, false}, Case{0, 0, 0, false}, Case{1, 1, 1, true}, Case{2, 0, 2, false}}) {
        delete game->gameState;
        game->gameState = nullptr;
        if (k.slot < 0) {
            Enter(GSNORMALPLAY);
        } else {
            game->gameState = new SubjectCutscene(game, k.slot);
        }
        EXPECT_EQ(MatchQuery::GetStateTeamIndex(), k.stateTeamIndex) << k.slot;
        EXPECT_EQ(MatchQuery::GetStateTeam(), k.stateTeam) << k.slot;
        EXPECT_EQ(MatchQuery::IsStateTeamChanged(), k.changed) << k.slot;
    }
    // The end of the match is about its winner: 2 while undecided.
    Enter(GSENDOFMATCH);
    EXPECT_EQ(MatchQuery::GetStateTeamIndex(), 2);
    EXPECT_TRUE(MatchQuery::IsStateTeamChanged());
}

TEST_F(QueryWorld, TheReplayAnswerAndTheHumanPads)
{
    const MatchData savedData = gMatchData;
    Enter(GSNORMALPLAY);
    EXPECT_EQ(MatchQuery::AutoReplayQuery(0), 1);  // no replay runs
    EXPECT_EQ(MatchQuery::GetHumanPadList(), &game->pads);

    auto* replay = new GsAutoReplay(game);
    delete game->gameState;
    game->gameState = replay;
    EXPECT_EQ(MatchQuery::GetHumanPadList(), &game->pads);  // a replay is no cut-scene
    PadInputState home(0), away(1);
    game->teams[0]->pads.push_back(&home);
    game->teams[1]->pads.push_back(&away);
    gMatchData.SetPadTeam(0, MatchData::PAD_TEAM_HOME);
    gMatchData.SetPadTeam(1, MatchData::PAD_TEAM_AWAY);
    replay->replayTeam = 0;
    // Only the replayed team's pad may skip; none in a network match.
    struct Case {
        int network, pad, answer;
    };
    for (const Case& k : {Case{0, 0, 1}, Case{0, 1, 0}, Case{1, 0, 0}}) {
        gMatchData.m_NetworkGame = k.network;
        EXPECT_EQ(MatchQuery::AutoReplayQuery(k.pad), k.answer) << k.network << " " << k.pad;
    }
    gMatchData.m_NetworkGame = 0;

    // The first team with pads; without any, the cut-scene's own list.
    EXPECT_EQ(MatchQuery::GetHumanPadList(), &game->teams[0]->pads);
    game->teams[0]->pads.clear();
    EXPECT_EQ(MatchQuery::GetHumanPadList(), &game->teams[1]->pads);
    game->teams[1]->pads.clear();
    auto* cutscene = new SubjectCutscene(game, 0);
    delete game->gameState;
    game->gameState = cutscene;
    EXPECT_EQ(MatchQuery::GetHumanPadList(), &cutscene->pads);
    gMatchData = savedData;
}

TEST_F(QueryWorld, TheKickOffTakerTheAimAndTheType)
{
    AiPlayer* taker = Add(1, 20, 0.0f, 0.0f);
    CharacterModel model;
    taker->model = &model;
    Enter(GSKICKOFF);
    static_cast<GsSetPiece*>(game->gameState)->SetTeam(game->teams[1]);
    EXPECT_EQ(MatchQuery::GetKickOffTakerModel(), nullptr);  // no team role

    // A set-piece role that is not the kick-off's gives no taker.
    auto* plain = new TrSetPiece(game->teams[1]);
    plain->taker = taker;
    game->teams[1]->roleChain.PushFront(plain);
    EXPECT_EQ(MatchQuery::GetKickOffTakerModel(), nullptr);
    auto* kickOff = new KickOffRole(game->teams[1]);
    game->teams[1]->roleChain.PushFront(kickOff);
    EXPECT_EQ(MatchQuery::GetKickOffTakerModel(), nullptr);  // no taker yet
    kickOff->taker = taker;
    EXPECT_EQ(MatchQuery::GetKickOffTakerModel(), &model);

    // The role's type reaches the caller's record in a set piece only.
    kickOff->type = 3;
    int type = 7;
    EXPECT_EQ(MatchQuery::GetSetPieceType(type), 3);
    EXPECT_EQ(type, 3);

    // The taker's aim; the serving console hands it to the network game.
    const MatchData savedData = gMatchData;
    auto network = std::make_unique<testsupport::NetworkMatchDouble>();
    static_cast<GsSetPiece*>(game->gameState)->aim = Vec4{0.6f, 0.0f, 0.8f, 1.0f};
    struct Case {
        int network, serving;
        float sentX;
    };
    for (const Case& k : {Case{0, 0, 0.0f}, Case{1, 0, 0.0f}, Case{1, 1, 0.6f}}) {
        network->setPieceDirection = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        gMatchData.m_NetworkGame = k.network;
        gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = k.serving;
        const Vec4 aim = MatchQuery::GetSetPieceDirection();
        EXPECT_FLOAT_EQ(aim.x, 0.6f);
        EXPECT_FLOAT_EQ(aim.z, 0.8f);
        EXPECT_FLOAT_EQ(network->setPieceDirection.x, k.sentX) << k.network << " " << k.serving;
    }
    network.reset();
    gMatchData = savedData;

    // Outside set pieces: no kick-off taker, no aim, the record untouched.
    Enter(GSNORMALPLAY);
    EXPECT_EQ(MatchQuery::GetKickOffTakerModel(), nullptr);
    const Vec4 none = MatchQuery::GetSetPieceDirection();
    EXPECT_FLOAT_EQ(none.x + none.y + none.z, -3.0f);
    type = 7;
    EXPECT_EQ(MatchQuery::GetSetPieceType(type), 7);
    taker->model = nullptr;
}

TEST_F(QueryWorld, TheTakersIconsForTheNetworkClients)
{
    AiPlayer* taker = Add(0, 7, 0.0f, 0.0f);
    AiPlayer* mate = Add(0, 8, 5.0f, 0.0f);
    CharacterModel model;
    taker->model = &model;
    Enter(GSCORNER);
    static_cast<GsSetPiece*>(game->gameState)->SetTeam(game->teams[0]);
    auto* role = new TrSetPiece(game->teams[0]);
    role->taker = taker;
    game->teams[0]->roleChain.PushFront(role);
    auto takerRole = std::make_unique<PrSetPieceTaker>(taker);
    taker->role = takerRole.get();

    int state = -1;
    MatchQuery::SetPieceIcons icons;
    MatchQuery::GetSetPieceIcons(cache, state, icons);
    EXPECT_EQ(state, 0);  // the aim arrow shows no icons
    EXPECT_EQ(cache->takerModel, &model);

    auto owned = std::make_unique<SetPieceTargetIconSet>(takerRole.get(), taker);
    SetPieceTargetIconSet& set = *owned;
    takerRole->iconSet = std::move(owned);
    set.playerIcons = {0, 1};
    set.zoneIcons = {2, 3};
    set.members.resize(2);
    set.members[0].player = mate;
    for (int i = 0; i < 3; ++i) {
        set.AddZone(SetPieceZone{});
    }
    set.shown = {2, 0};
    MatchQuery::GetSetPieceIcons(cache, state, icons);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(icons.kind, 1);  // a corner
    const int isZone[4] = {0, 0, 1, 1};
    const int value[4] = {63, 63, 2, 0};  // no network game: no entity for the team-mate
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(icons.isZone[i], isZone[i]) << i;
        EXPECT_EQ(icons.value[i], value[i]) << i;
    }

    // Once the choice is made nothing is reported.
    set.flags |= SetPieceIconSet::kAiming;
    MatchQuery::GetSetPieceIcons(cache, state, icons);
    EXPECT_EQ(state, 0);
    taker->role = nullptr;
    taker->model = nullptr;
}

}  // namespace

namespace {

TEST_F(QueryWorld, TheReplayableMomentsAndTheGoalsRecord)
{
    AiPlayer* scorer = Add(0, 9, 40.0f, 0.0f);
    // Home defends end 0, so its goals go into the net at end 1 (own goals
    // into end 0's).
    const PitchGoal& awayNet = Pitch::Instance()->goals[1];
    const PitchGoal& homeNet = Pitch::Instance()->goals[0];
    const float sign = awayNet.goalLineX > 0.0f ? 1.0f : -1.0f;
    const float inAway[6] = {awayNet.goalLineX + sign * 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const float inHome[6] = {homeNet.goalLineX - sign * 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const float stand[6] = {0.0f, 15.0f, -40.0f, 40.0f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        int stateId;
        int ownGoal;  // goal states only
        int phase;    // restarts: -1 without a restart role
        const float* camera;
        bool replayable;
    };
    const Case cases[] = {
        {"normal play", GSNORMALPLAY, 0, -1, stand, true},
        {"a dead ball", GSDEADBALL, 0, -1, stand, false},
        {"an automatic replay", GSAUTOREPLAY, 0, -1, stand, false},
        {"a booking", GSBOOKING, 0, -1, stand, false},
        {"a goal, from the stand", GSGOALSCORED, 0, -1, stand, true},
        {"a goal, from inside its net", GSGOALSCORED, 0, -1, inAway, false},
        {"a goal, from the other net", GSGOALSCORED, 0, -1, inHome, true},
        {"an own goal, from inside its net", GSGOALSCORED, 1, -1, inHome, false},
        {"a free kick without its role", GSFREEKICK, 0, -1, stand, false},
        {"a free kick waiting", GSFREEKICK, 0, 0, stand, false},
        {"a free kick taken", GSFREEKICK, 0, 1, stand, true},
        {"a free kick in flight", GSFREEKICK, 0, 2, stand, true},
    };
    for (const Case& c : cases) {
        Enter(c.stateId);
        if (c.stateId == GSAUTOREPLAY) {
            game->gameState = new GsAutoReplay(game);  // made by the states that hold it
        }
        std::unique_ptr<TrSetPiece> role;
        if (c.stateId == GSGOALSCORED) {
            auto* goal = static_cast<GsGoalScored*>(game->gameState);
            goal->scorer = scorer;
            goal->ownGoal = c.ownGoal;
            goal->goalRecord = MatchAdmin::PackGoal(9, 12, c.ownGoal, 0);
            ASSERT_NE(MatchQuery::GetGoalRecord(), nullptr) << c.name;
            EXPECT_EQ(MatchAdmin::GoalScorer(*MatchQuery::GetGoalRecord()), 9) << c.name;
        } else {
            EXPECT_EQ(MatchQuery::GetGoalRecord(), nullptr) << c.name;
        }
        if (c.stateId == GSFREEKICK) {
            static_cast<GsSetPiece*>(game->gameState)->SetTeam(game->teams[1]);
            if (c.phase >= 0) {
                role = std::make_unique<TrSetPiece>(game->teams[1]);
                role->phase = c.phase;
                game->teams[1]->roleChain.PushFront(role.get());
            }
        }
        EXPECT_EQ(MatchQuery::IsReplayableMoment(c.camera), c.replayable) << c.name;
        if (role != nullptr) game->teams[1]->roleChain.Remove(role.get());
    }
}

}  // namespace

namespace {

// An air pass in flight with nobody on the ball: the point it comes down at
// gains 0.04 a frame while the ball has not reached it, then loses 0.1 a
// frame; a rolling ball or another kind of pass gives no point.
TEST_F(QueryWorld, TheFocusFollowsAnAirPassToWhereItComesDown)
{
    Enter(GSNORMALPLAY);
    AiPlayer* passer = Add(0, 7, 0.0f, 0.0f);
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    BallTrajectory& body = game->ball->body;
    for (unsigned i = 0; i < 60; ++i) body.m_Samples[i] = BallSample{float(i), 1.0f, 0.0f, 0.0f};
    auto lastTouch = [&](int classId) {
        game->ball->history.Clear();
        auto* pass = new aiworld::CountedAction(passer, nullptr, classId);
        pass->AddRef();
        game->ball->history.PushFront(pass);
        pass->Release();
    };
    auto flight = [&](unsigned current, int state) {
        body.m_SampleCount = 50;
        body.m_BounceTable[0] = 40;
        body.m_BounceCount = 1;
        body.m_CurrentSample = current;
        body.m_State = state;
    };
    lastTouch(PAAIRPASS);
    flight(10, BallPhysics::kAirborne);
    cache->UpdateFocus(0);
    EXPECT_EQ(cache->pointIds[0], 40);
    EXPECT_FLOAT_EQ(cache->pointWeights[0], 0.04f);
    EXPECT_FLOAT_EQ(cache->pointPositions[0].x, 40.0f);
    for (int frame = 0; frame < 4; ++frame) cache->UpdateFocus(0);
    EXPECT_FLOAT_EQ(cache->pointWeights[0], 0.2f);
    // The camera is drawn towards the landing point by its weight.
    EXPECT_FLOAT_EQ(cache->ComputeFocusPoint(0).x, 40.0f * 0.2f / (0.2f + cache->ballWeight));
    // Past the bounce the next point is the flight's end: a second slot,
    // the first losing 0.18 a frame.
    flight(45, BallPhysics::kAirborne);
    cache->UpdateFocus(0);
    EXPECT_EQ(cache->pointIds[1], 50);
    EXPECT_NEAR(cache->pointWeights[0], 0.02f, 1e-6f);
    // Rolling, or the last touch no air pass: every point loses 0.1.
    for (const auto& [classId, state] : {std::pair{PAAIRPASS, int(BallPhysics::kRolling)},
                                         std::pair{PAGROUNDPASS, int(BallPhysics::kAirborne)}}) {
        lastTouch(classId);
        flight(10, state);
        const float before = cache->pointWeights[1];
        cache->UpdateFocus(0);
        EXPECT_EQ(cache->pointIds[0], -1);
        EXPECT_NEAR(cache->pointWeights[1], before - 0.1f > 0.0f ? before - 0.1f : 0.0f, 1e-6f);
    }
    game->ball->history.Clear();
    body.ClearSamples();
}

}  // namespace

namespace {

// In a network match the taker's model goes to the network game; the
// serving console also reports the camera's featured player (no entity
// for him yet: 63).
TEST_F(QueryWorld, TheServingConsoleReportsTheTakerAndTheFeaturedPlayer)
{
    const MatchData saved = gMatchData;
    AiPlayer* taker = Add(1, 20, 40.0f, 0.0f);
    CharacterModel model;
    taker->model = &model;
    Enter(GSFREEKICK);
    static_cast<GsSetPiece*>(game->gameState)->SetTeam(game->teams[1]);
    auto* role = new TrSetPiece(game->teams[1]);
    game->teams[1]->roleChain.PushFront(role);
    role->taker = taker;
    testsupport::NetworkMatchDouble network;
    network.featuredEntity = -5;
    MatchQuery::GetSetPieceTakerModel(cache);
    EXPECT_EQ(network.setPieceTakerModel, nullptr);  // not a network match
    cache->UpdateFocus(0);
    gMatchData.m_NetworkGame = 1;
    gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = 0;
    game->ball->possessor = taker;
    cache->UpdateFocus(0);
    EXPECT_EQ(network.featuredEntity, -5);  // a client reports nothing
    EXPECT_EQ(MatchQuery::GetSetPieceTakerModel(cache), &model);
    EXPECT_EQ(network.setPieceTakerModel, &model);
    gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = 1;
    cache->UpdateFocus(0);
    EXPECT_EQ(network.featuredEntity, 63);
    game->ball->possessor = nullptr;
    gMatchData = saved;
    taker->model = nullptr;
}

}  // namespace

namespace {

// A held button's charge: its timer's time over the 0.25 s threshold, at
// most 1, for the team's human player only.
TEST_F(QueryWorld, TheHoldProgressOfTheHumanPlayersHeldButtons)
{
    AiPlayer* human = Add(0, 7, 0.0f, 0.0f);
    AiPlayer* computer = Add(0, 8, 5.0f, 0.0f);
    PadInputState pad(0);
    human->pad = &pad;
    MatchClock* clock = MatchClock::Instance();
    ASSERT_NE(clock, nullptr);
    AiTeam* team = game->teams[0];
    struct Case {
        const char* name;
        AiPlayer* subject;  // null: the timer does not run
        float held;
        float a, b;
    };
    const Case cases[] = {
        {"not running", nullptr, 0.0f, 0.0f, 0.0f},
        {"a tenth of a second", human, 0.1f, 0.4f, 0.0f},
        {"past the threshold", human, 0.5f, 1.0f, 0.0f},
        {"a computer player", computer, 0.1f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        team->shotHoldTimer = AiHoldTimerA{};
        clock->matchTime = 10.0f;
        if (c.subject != nullptr) team->shotHoldTimer.Start(c.subject);
        clock->matchTime = 10.0f + c.held;
        EXPECT_NEAR(MatchQuery::GetHoldProgressA(0), c.a, 1e-5f) << c.name;
        EXPECT_NEAR(MatchQuery::GetHoldProgressB(0), c.b, 1e-5f) << c.name;
    }
    team->shotHoldTimer = AiHoldTimerA{};
    EXPECT_EQ(MatchQuery::GetHoldProgressA(5), 0.0f);  // no such team
    human->pad = nullptr;
}

}  // namespace
