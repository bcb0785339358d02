// The front-end process: what it builds, registers and starts, in order,
// and that its destruction gives all of it back.
#include "MenusModuleImage.h"

#include "app/FrontEndManager.h"
#include "app/ProgramExports.h"
#include "app/StaticInitialisers.h"
#include "career/MatchSimulation.h"
#include "foundation/DllManager.h"
#include "foundation/MemPool.h"
#include "foundation/References.h"
#include "frontend/MenuSetup.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/Stadiums.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/TrophyStore.h"
#include "foundation/EventManager.h"
#include "menuframework/Menu.h"
#include "platform/kernel/Kernel.h"
#include "render/LightSet.h"
#include "render/frame/VuMicrocodeManager.h"
#include "foundation/StorableHandlerMaker.h"
#include "sound/SoundInterface.h"
#include "sound/SoundRack.h"

#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The last code posted to the sound rack's music list.
int s_LastMusic = -1;
// The music code arrives as a pointer to a 32-bit integer and is copied out during the call. Until
// something is posted the value stays -1.
void OnMusic(const void* code) { s_LastMusic = *static_cast<const std::int32_t*>(code); }
// Listens to the music list for as long as the object lives. The destructor's body runs before the
// handler member is destroyed, so the handler is taken off the list while it still exists.
struct MusicListener {
    MusicListener() {
        StorableHandlerMaker::ConstructFunctionHandler(handler, &OnMusic);
        HandlerList::Add(SoundRack::Instance().MusicList(), handler);
    }
    ~MusicListener() { HandlerList::Remove(SoundRack::Instance().MusicList(), handler); }
    StorableHandler handler;
};

using Steps = std::vector<std::string>;

// Five sets on purpose: the front end registers the first four, and the fifth shows that it stops
// there.
const char kLightSets[] =
    "<LIGHTS>"
    "<LIGHT_SET><PLABEL>MenuLightsA</PLABEL></LIGHT_SET>"
    "<LIGHT_SET><PLABEL>MenuLightsB</PLABEL></LIGHT_SET>"
    "<LIGHT_SET><PLABEL>MenuLightsC</PLABEL></LIGHT_SET>"
    "<LIGHT_SET><PLABEL>MenuLightsD</PLABEL></LIGHT_SET>"
    "<LIGHT_SET><PLABEL>MenuLightsE</PLABEL></LIGHT_SET>"
    "</LIGHTS>";

// The test sets the competition id to 89 and expects this trophy's model, so COMPID here is one
// higher than the id held in gMatchAdmin.
const char kTrophies[] =
    "<TROPHIES>"
    "<TROPHY><COMPID>90</COMPID><TROPHYCATEGORY>1</TROPHYCATEGORY><TROPHYMODEL>cup90</TROPHYMODEL>"
    "<MODELSIZE>large</MODELSIZE></TROPHY>"
    "</TROPHIES>";

// In the order of m_pLayerFiles, since the test compares the two index by index. These names are
// looked up with reference type 8, the light labels with type 3.
const char* const kLayerNames[] = {"SHIRT_SHORTS_LAYERS", "SLEEVE_SOCKS_LAYERS", "FlagLayerData"};
const char* const kLightLabels[] = {"MenuLightsA", "MenuLightsB", "MenuLightsC", "MenuLightsD"};

// Gives each test a loaded menus module, a pack with the files a front end reads, and two
// recorders: one for debug text, one for the named steps of construction and destruction.
class FrontEndManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunStaticInitialisers();
        InitSoundSystem();
        ASSERT_TRUE(BuildProgramExports());
        ASSERT_TRUE(DllManager::Initialise());
        // The pack must be mounted before the module and the trophies are loaded, because both
        // come from files in it.
        m_pPack = std::make_unique<testsupport::TestPack>(std::map<std::string, std::string>{
            {"dll/ogmenus.rel", AsText(BuildMenusModuleImage())},
            {"resources/global/kits/SHIRT_SHORTS.lyr2", "shirt and shorts layers"},
            {"resources/global/kits/SLEEVE_SOCKS.lyr2", "sleeve and sock layers"},
            {"resources/global/Flags/flags.lyr2", "flag layers"},
            {"resources/menus/defaultlightset.xml", kLightSets},
            {"Trophies/Trophies.xml", kTrophies},
        });
        ASSERT_TRUE(m_pPack->Mounted());
        ASSERT_TRUE(DllManager::LoadMenusModule());
        TrophyStore::Instance().Load("Trophies/Trophies.xml");
        // Both sinks are handed addresses of this fixture's members. TearDown clears them before
        // those members go, or later output would be written into a destroyed object.
        kvoSetDebugSink(&Capture, &m_Debug);
        FrontEndManager::SetStepTrace(&Record, &m_Steps);
    }
    void TearDown() override {
        FrontEndManager::SetStepTrace(nullptr, nullptr);
        kvoSetDebugSink(nullptr, nullptr);
        // The module is unloaded while the pack it was read from is still mounted.
        DllManager::UnloadMenusModule();
        m_pPack.reset();
    }
    // Static, to serve as a plain callback; the fixture's string comes back through the user
    // pointer. The cast relies on SetUp having registered m_Debug with this function and m_Steps
    // with Record.
    static void Capture(const char* text, std::size_t length, void* user) {
        static_cast<std::string*>(user)->append(text, length);
    }
    static void Record(const char* step, void* user) { static_cast<Steps*>(user)->push_back(step); }

    std::unique_ptr<testsupport::TestPack> m_pPack;
    std::string m_Debug;
    Steps m_Steps;
};

TEST_F(FrontEndManagerTest, BuildsInOrderAndGivesEverythingBack) {
    // A first front end warms what is made once for the run (the trophy
    // store, the match simulation, the allocator's pages).
    delete new FrontEndManager;
    // The baseline is taken after the warm-up front end is gone. The count is compared again after
    // the second one is deleted, so a block that one left behind would show as a difference.
    const std::uint32_t blocks = CMemPoolGlobal::globalHeap.GetStatistics().allocatedBlocks;
    gMatchAdmin.m_CompetitionId = 89;  // the trophy of 90
    // Drops the warm-up's steps, which would otherwise precede the expected list.
    m_Steps.clear();

    // Lives in the test's scope and so outlasts the front end, which is deleted by hand; that lets
    // it hear the stop code posted during destruction.
    MusicListener music;
    auto* frontEnd = new FrontEndManager;
    const Steps built = {"residency caches", "menuresources",        "layer files",
                         "stadiums",         "tasks",                "render: light sets",
                         "render: globalshaders.xml", "render: menu textures", "render: playertextures",
                         "render: MenuSoftSkinned.xml",
                         "render: menushaders.xml",   "menu video memory",
                         "statistics database",   "transfer market",        "season",
                         "menu set-up",           "sound",                  "lobby handler"};
    // Compares the whole list, so a missing, added or reordered step fails. A change to the
    // construction order has to be made here too.
    EXPECT_EQ(m_Steps, built);
    EXPECT_TRUE(VuMicrocodeManager::HasResidencyCaches());
    for (int i = 0; i < FrontEndManager::kLayerFiles; ++i) {
        EXPECT_EQ(References::FindReference(kLayerNames[i], 8), frontEnd->m_pLayerFiles[i]) << kLayerNames[i];
        // Needed beside the comparison above: a failed lookup and an unset file would both be null
        // and count as equal.
        EXPECT_NE(frontEnd->m_pLayerFiles[i], nullptr);
    }
    for (const char* label : kLightLabels) EXPECT_NE(References::FindReference(label, 3), nullptr) << label;
    EXPECT_EQ(References::FindReference("MenuLightsE", 3), nullptr);  // four sets only
    EXPECT_NE(Stadiums::GetInstance(), nullptr);
    EXPECT_EQ(frontEnd->m_pStadiums, Stadiums::GetInstance());
    EXPECT_TRUE(TransfersMarket::IsInitialised());
    EXPECT_TRUE(MatchSimulation::GetInstance() && MatchSimulation::GetInstance()->IsLoaded());
    EXPECT_NE(Menu::CurrentMenu[0], nullptr);  // the module's main menu
    EXPECT_EQ(gMenuSetup.GetFrontEndRootMenu(), Menu::CurrentMenu[0]);
    EXPECT_TRUE(Menu::m_IsOutGame);
    EXPECT_EQ(s_LastMusic, Sound::kMusicPlay);
    EXPECT_EQ(gEventManager.m_LobbyEvents.GetCount(), 1);
    // Its tasks: the menus first, then their drawing.
    std::vector<TaskBase*> tasks;
    frontEnd->ForEachTask([&](TaskBase* task) { tasks.push_back(task); });
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_NE(dynamic_cast<FrontEndMenuTask*>(tasks[0]), nullptr);
    EXPECT_NE(dynamic_cast<FrontEndRenderTask*>(tasks[1]), nullptr);

    m_Steps.clear();
    delete frontEnd;
    // Not the construction order reversed. The music stops first, the tasks go only after the
    // lobby handler, and the player textures, light sets and shaders are released last, after the
    // tasks.
    const Steps destroyed = {"music",           "menu framework",        "match simulation",
                             "transfer market", "season",                "menus module data",
                             "menu video memory", "stadiums",            "layer files",
                             "trophy",          "menuresources",         "residency caches",
                             "lobby handler",   "tasks",                 "render: playertextures freed",
                             "render: light sets deleted", "render: shaders deleted"};
    EXPECT_EQ(m_Steps, destroyed);
    EXPECT_FALSE(VuMicrocodeManager::HasResidencyCaches());
    for (const char* name : kLayerNames) EXPECT_EQ(References::FindReference(name, 8), nullptr) << name;
    for (const char* label : kLightLabels) EXPECT_EQ(References::FindReference(label, 3), nullptr) << label;
    EXPECT_EQ(Stadiums::GetInstance(), nullptr);
    EXPECT_FALSE(TransfersMarket::IsInitialised());
    // The simulation object outlives the front end and is only unloaded, which is why its instance
    // can be used here without a null check, while the stadiums' instance is expected to be null.
    EXPECT_FALSE(MatchSimulation::GetInstance()->IsLoaded());
    EXPECT_EQ(Menu::CurrentMenu[0], nullptr);
    EXPECT_EQ(gMenuSetup.GetFrontEndRootMenu(), nullptr);  // gone before its module is
    EXPECT_EQ(s_LastMusic, Sound::kMusicStop);
    EXPECT_EQ(gEventManager.m_LobbyEvents.GetCount(), 0);
    // Destruction has a trophy step, and these globals are its result: competition 89 picks the
    // entry with COMPID 90 and its model name.
    EXPECT_STREQ(gTrophyModelName, "cup90");
    EXPECT_EQ(gTrophyKind, 3);
    EXPECT_EQ(CMemPoolGlobal::globalHeap.GetStatistics().allocatedBlocks, blocks);
    // Keeps competition 89 from carrying over into later tests.
    gMatchAdmin.m_CompetitionId = 255;
}

TEST_F(FrontEndManagerTest, AnEmptyDiscAndNoModuleStillBuildAFrontEnd) {
    // SetUp has already loaded the module, so it is unloaded here and the menus released before
    // the front end is built.
    DllManager::UnloadMenusModule();
    Menu::ReleaseAll();
    // Mounted while the fixture's own pack still exists. Being local, it is destroyed before
    // TearDown resets the other. Its one file is none that the front end asks for, so the layer
    // files stay null.
    testsupport::TestPack empty({{"dll/other.rel", "nothing here"}});
    ASSERT_TRUE(empty.Mounted());
    auto* frontEnd = new FrontEndManager;
    for (void* file : frontEnd->m_pLayerFiles) EXPECT_EQ(file, nullptr);
    EXPECT_EQ(Menu::CurrentMenu[0], nullptr);
    // The absent main menu is reported as debug text and construction goes on.
    EXPECT_NE(m_Debug.find("MainMenu::MainMenu: no menus module defines it"), std::string::npos) << m_Debug;
    // The same two tasks as with a full disc: the task list does not depend on the module or the
    // files.
    EXPECT_EQ(frontEnd->GetCount(), 2u);
    delete frontEnd;
    EXPECT_EQ(gEventManager.m_LobbyEvents.GetCount(), 0);
}

}  // namespace
