// A human restart taker driven by a pads script on the demo disc's input
// files, and the keys that work his icons.
#pragma once

#include "match/InputWorldFixture.h"
#include "gamedata/WorldFixture.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "match/AiManager.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/RestartConfig.h"
#include "matchai/team/RestartZipZones.h"
#include "matchai/team/setpieces/GsSetPiece.h"
#include "matchai/team/setpieces/PrRestartTaker.h"
#include "matchai/team/setpieces/TrSetPiece.h"
#include "match/Pitch.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace padtest {

using namespace AiClassId;

// The restart is set up for the pad's side once play runs.
class HumanRestart : public inputtest::InputWorldTest {
protected:
    // The engine frame (counted from the pads' start) at which the restart
    // begins; the script's keys are timed from it.
    static constexpr int kRestartFrame = 200;

    static void SetUpTestSuite() { s_Disc = std::make_unique<worldtest::MountedDisc>(worldtest::DemoDiscDir()); }
    static void TearDownTestSuite() { s_Disc.reset(); }
    void SetUp() override
    {
        inputtest::InputWorldTest::SetUp();
        ASSERT_TRUE(s_Disc->Mounted()) << "no demo disc at " << worldtest::DemoDiscDir();
        // The away side's pad: the home side kicks off by itself.
        gMatchData.SetPadTeam(0, MatchData::PAD_TEAM_AWAY);
        gMatchData.SetPadConfig(0, 0);
    }
    // The script's keys, at frames counted from the restart's start.
    static std::string Script(const std::vector<std::pair<int, std::string>>& keys)
    {
        std::string s = "pad 0 0 analog\n";
        for (const auto& [at, line] : keys) {
            s += "frame " + std::to_string(kRestartFrame + at) + "\n" + line + "\n";
        }
        return s;
    }
    // The match until the restart's frame, then the restart for the pad's
    // side; spot(half length, half width) gives the ball's x (towards the
    // side's own goal) and z. The throw-in and free kick are taken where the
    // ball lies.
    void StartRestart(const std::string& script, int stateId, const std::function<Vec4(float, float)>& spot)
    {
        Start(script);
        ASSERT_NE(game, nullptr);
        LoadZipZoneFiles();
        AiGame::SetGameState(game, static_cast<AiGameState*>(AiClassRegistry::Create(GSNORMALPLAY, game)));
        for (int f = 10; f < kRestartFrame; ++f) {
            Step();
        }
        ASSERT_EQ(game->GetGameStateId(), GSNORMALPLAY);
        home = game->teams[1];
        const Vec4 at = spot(0.5f * Pitch::Instance()->length, 0.5f * Pitch::Instance()->width);
        game->PlaceBallAt(Vec4{home->GetEndSign() * at.x, 0.0f, at.z, 1.0f});
        auto* restart = static_cast<GsSetPiece*>(AiClassRegistry::Create(stateId, game));
        restart->SetTeam(home);
        restart->useBallPosition = stateId == GSTHROWIN || stateId == GSFREEKICK ? 1 : 0;
        AiGame::SetGameState(game, restart);
        Step(2);
        ASSERT_EQ(game->GetGameStateId(), stateId);
        role = TrSetPiece::Of(home);
        ASSERT_NE(role, nullptr);
        ASSERT_NE(role->taker, nullptr);
        ASSERT_NE(role->taker->pad, nullptr);
    }
    // A frame of the pads and the engine as the game runs it (the skeletons
    // evaluated, so the kick's contact comes).
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            PadFrame();
            IAL0_BeginFrame();
            AiManager::Update(game);
            anim->Update();
            AiManager::PostUpdate(game);
            IAL0_EndFrame();
        }
    }
    void StartCorner(const std::string& script)
    {
        StartRestart(script, GSCORNER, [](float, float) { return Vec4{-40.0f, 0.0f, 20.0f, 1.0f}; });
    }
    PrSetPieceTaker* TakerRole() const
    {
        AiPlayerRole* r = role->taker->role;
        return IsA(r, PRSETPIECETAKER) != 0 ? static_cast<PrSetPieceTaker*>(r) : nullptr;
    }
    // Steps to the frame (counted from the corner's start).
    void StepTo(int at)
    {
        while (frame < at) {
            Step();
            ++frame;
        }
    }

    static inline std::unique_ptr<worldtest::MountedDisc> s_Disc;
    AiTeam* home = nullptr;
    TrSetPiece* role = nullptr;
    int frame = 2;
};

// The icon keys of a restart, at frames from its start: the target icons,
// the next page, icon 3, back to the arrow, the air ball.
inline const std::vector<std::pair<int, std::string>> kIconKeys = {
    {100, "press 0 0 R2"},    {103, "release 0 0 R2"},     // the target icons
    {130, "press 0 0 L2"},    {133, "release 0 0 L2"},     // the next page
    {160, "press 0 0 CROSS"}, {163, "release 0 0 CROSS"},  // icon 3
    {200, "press 0 0 R2"},    {203, "release 0 0 R2"},     // back to the arrow
    {230, "press 0 0 CIRCLE"}, {236, "release 0 0 CIRCLE"},  // the air ball
};

}  // namespace padtest
