// The front-end process: runs the menus and draws them each frame. Its
// constructor brings the front end's data and resources in, its two tasks
// run and draw the menus, and its destructor gives everything back so that
// a match can use the memory. The screens belong to the menu framework and
// the relocatable menus module.
//
// Resources of subsystems that are not built yet come through their first
// versions; every load is allowed to find nothing.
#pragma once

#include "app/TaskProcess.h"
#include "foundation/StorableHandler.h"
#include "gamedata/TransfersMarket.h"
#include "render/images/TexManager.h"

class LightSet;
class Stadiums;

class FrontEndMenuTask : public TaskBase {
public:
    FrontEndMenuTask() : TaskBase(1) {}
    void Update() override;
};

class FrontEndRenderTask : public TaskBase {
public:
    static constexpr int kLightSets = 4;

    FrontEndRenderTask();
    ~FrontEndRenderTask() override;
    void Update() override;

    LightSet* m_pLightSets[kLightSets] = {};
    void* m_pPlayerTextures = nullptr;  // the "playertextures" chunk file's block
};

class RenderLayer;

class FrontEndManager : public TaskProcess {
public:
    static constexpr int kLayerFiles = 3;

    FrontEndManager();
    ~FrontEndManager() override;

    Stadiums* m_pStadiums = nullptr;
    void* m_pMenuResources = nullptr;  // the "menuresources" chunk file's block
    void* m_pLayerFiles[kLayerFiles] = {};
    // The root menu's full-screen layer, cleared to the menus' background
    // colour (the menu framework's view port takes its place later).
    RenderLayer* m_pMenuLayer = nullptr;

    // The menus' two video-memory regions while the front end lives, taken
    // from the texture manager's and given back to it at the end.
    static VramArena ms_MenuVramArenas[2];  // the texture and CLUT arenas
    // The transfer market's state while no front end holds a market.
    static TransferStateSnapshot ms_TransferStateSnapshot;

    // Names each step of the construction and destruction as it starts
    // (tests; null for none).
    using StepTrace = void (*)(const char* step, void* user);
    static void SetStepTrace(StepTrace trace, void* user);

private:
    StorableHandler m_LobbyHandler;
};

// The trophy of the coming match, which the front end remembers when it is
// torn down: the trophy's model file and its kind (1-3; 0 for none).
extern char gTrophyModelName[64];
extern int gTrophyKind;
