// The match process: its construction loads what a match needs and builds
// the match tasks (nineteen steps, each through the program's services, so
// that a test can follow them); it holds the game-state bits and carries
// out requested changes at the start of its update, so that every task hears
// of a change in list order and already runs under the new bits in that
// frame; its update handles the pause, replay and restart inputs first.
// Its deletion prints the match's summary line.
#pragma once

#include "app/KitChoice.h"
#include "app/MatchLog.h"
#include "app/TaskProcess.h"
#include "render/images/TexManager.h"
#include "stadium/nets/GoalNet.h"

#include <cstdint>

class AiTask;
class AutoReplayTask;
class CameraTask;
class ReplayBuffer;
class RenderGraph;
class Scene;
class ProgramServices;

class RenderLayer;

class StadiumShadowMap;
class GameManager : public TaskProcess {
public:
    static constexpr int kConstructionSteps = 19;

    // Builds the match through the services' steps (the program's when
    // none are given).
    explicit GameManager(ProgramServices* services = nullptr);
    ~GameManager() override;

    // The match process that exists (null outside a match).
    static GameManager* Current() { return ms_pCurrent; }

    // One step of the construction (1-19); the services call it.
    void ConstructionStep(int step);

    void Update() override;

    // A match process holds Tasks only: every one hears the state changes.
    bool Append(Task* task) { return TaskProcess::Append(task); }

    // Asks for a change of game state, carried out at the next update; a
    // request for the current state changes nothing. A request for the
    // instant replay with fewer than two recorded frames is ignored.
    void RequestState(std::uint32_t bits);
    void RequestInstantReplay();
    // Asks for the match to be played again from its start (the pause
    // menu's restart, the challenge result's retry): carried out at the
    // start of the next update, in place of that frame's inputs.
    void RequestRestart() { m_Restart = 1; }

    // The main loop's hook after the clock tick.
    void PostFrame();

    void CheckForPause();
    // Joins the network match's session and takes the role it gives.
    void JoinNetworkGame();
    void EnterInGameMenu();
    void LeaveInGameMenu();

    std::uint32_t GetState() const { return m_State; }
    AiTask* GetAiTask() const { return m_pAiTask; }
    CameraTask* GetCameraTask() const { return m_pCameraTask; }
    ReplayBuffer* GetReplayBuffer() const { return m_pReplayBuffer; }
    MatchLog& GetLog() { return m_Log; }
    const BallNets& GetGoalNets() const { return m_GoalNets; }
    Scene* GetScene() const { return m_pScene; }
    RenderGraph* GetMainGraph() const { return m_pMainGraph; }
    RenderGraph* GetSpecialGraph() const { return m_pSpecialGraph; }

    // The seed of a network match that every console computes alike: from
    // the teams' full-name indices, the resolved weather, the referee's
    // strictness and the substitutions allowed, each product modulo 2^32.
    static std::uint32_t NetworkSeed(std::uint32_t home, std::uint32_t away, std::uint32_t weather,
                                     std::uint32_t strictness, std::uint32_t substitutions);
    // Reads the weather's tint ("HLS_CLEAR", "HLS_OVERCAST", "HLS_RAIN" or
    // "HLS_SNOW" for weather 0-3) from "resources/" + file into the tint and
    // applies it once when its "ACTIVATE" reads "ON"; the tint's active flag
    // is kept. A value that does not read leaves the tint inactive: false.
    static bool LoadWeatherTint(TexManager::WeatherTint& tint, const char* file, int weather);
    // The three officials' appearances (referee, linesmen): 50000 and more,
    // pairwise different, drawn from MathUtil's generator.
    static void ChooseOfficialAppearances(int strictness, int (&looks)[3]);

    std::uint32_t m_State;          // game-state bits, 1 after construction
    std::uint32_t m_PreviousState;  // the state when the last change was requested
    int m_ChangePending;
    std::uint32_t m_RequestedState;
    int m_Restart;  // the match is to be played again (RequestRestart)
    int m_PadCheckArmed;
    // The match layer's clear colour (red, green, blue, alpha).
    std::uint8_t m_ClearColour[4] = {};
    // The match's render layer over the View, cleared to m_ClearColour.
    RenderLayer* m_pRenderLayer = nullptr;
    // The scene of the stadium's "Entity.xml" and the two render graphs
    // ("rendergraph.xml", "SpecialRenderGraph.xml" of "resources\").
    Scene* m_pScene = nullptr;
    RenderGraph* m_pMainGraph = nullptr;
    RenderGraph* m_pSpecialGraph = nullptr;
    // "resources\<stadium>\".
    char m_StadiumPath[96] = {};
    int m_OfficialLooks[3] = {};

private:
    // The update's restart: the match engine built again over the scene,
    // models and tasks that stay.
    void RestartMatch();

    ProgramServices* m_pServices;
    AiTask* m_pAiTask = nullptr;
    CameraTask* m_pCameraTask = nullptr;
    AutoReplayTask* m_pAutoReplayTask = nullptr;
    // The match's replay ring, made at step 4 and gone with the match.
    ReplayBuffer* m_pReplayBuffer = nullptr;
    StadiumShadowMap* m_pShadowMap = nullptr;  // the post-frame object, while its map is to be drawn
    MatchLog m_Log;
    BallNets m_GoalNets;
    KitChoice m_KitChoice;

    static GameManager* ms_pCurrent;
};

// 1 while the in-game menu is open.
extern int gInGameMenuOpen;
