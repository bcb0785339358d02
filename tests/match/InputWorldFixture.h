// The match world with controllers: eight pad devices fed by a pads script
// through the controller layer, a play camera looking across the pitch (in
// the pitch-view slot the camera task fills in the game), and the engine
// built and loaded with the match data's pad settings. The input files come
// from the demo disc, or from text given before the load.
#pragma once

#include "foundation/Controller.h"
#include "foundation/ControllerVibration.h"
#include "match/InputEvents.h"
#include "match/InputMapping.h"
#include "platform/kernel/Kernel.h"
#include "platform/pad/Pad.h"
#include "platform/pad/PadHost.h"
#include "platform/pad/PadScript.h"

#include "AiWorldFixture.h"
#include "PresentationDoubles.h"

#include <memory>
#include <string>

namespace inputtest {

class InputWorldTest : public aiworld::WorldTest {
protected:
    // The world is built by Start, once the pads are in.
    void SetUp() override { aiworld::TeamsTest::SetUp(); }
    void TearDown() override
    {
        TearDownWorld();
        camera.reset();
        for (auto& c : controllers) {
            c.reset();
        }
        for (auto& d : devices) {
            d.reset();
        }
        ResetTable();
        PadHostSetSource(nullptr);
        kvoPadEnd();
        aiworld::WorldTest::TearDown();
    }

    // Pads from the script, `padFrames` frames of the controllers alone
    // (pads identify and switch mode), then the engine: built, loaded and
    // its input events taken from the given texts when there are any.
    void Start(const std::string& script, int padFrames = 10, const XmlNode* master = nullptr,
               const XmlNode* const* configs = nullptr, int configCount = 0)
    {
        kvoSetVBlankMode(KvoVBlankMode::Stepped);
        std::string error;
        std::unique_ptr<PadSource> source = MakePadScriptSource(script, &error);
        ASSERT_TRUE(source) << error;
        PadHostSetSource(std::move(source));
        ResetTable();
        for (auto& d : devices) {
            d = std::make_unique<LocalPadDevice>();
        }
        BuildDefaultPadTables();
        InitControllers(gController.m_ParseTables, AttachLocalPad, DetachLocalPad, SetLocalPadType);
        for (int i = 0; i < 8; ++i) {
            controllers[i] = std::make_unique<PadController>(i);
        }
        InitVibration();
        for (int i = 0; i < padFrames; ++i) {
            PadFrame();
        }
        camera = std::make_unique<PitchViewDouble>();
        BuildWorld();
        if (game == nullptr) {
            return;
        }
        if (master != nullptr) {
            InputEvents::Instance()->LoadFrom(master, configs, configCount);
            InputMapping::Instance()->RescanPads();
        }
    }

    void PadFrame()
    {
        kvoVBlankStep(1);
        UpdateAllControllers();
    }
    // Frames of the whole: the pads, then the engine.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            PadFrame();
            AiManager::Update(game);
            anim->Update();
            AiManager::PostUpdate(game);
        }
    }
    PadInputState* Pad(int i) const { return InputMapping::Instance()->GetPadState(i); }

    static void ResetTable()
    {
        for (auto& d : gController.m_Devices) {
            d = nullptr;
        }
        gController.m_Count = 0;
    }

    std::unique_ptr<LocalPadDevice> devices[8];
    std::unique_ptr<PadController> controllers[8];
    std::unique_ptr<PitchViewDouble> camera;
};

}  // namespace inputtest
