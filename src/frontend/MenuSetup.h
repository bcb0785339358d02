// The menu set-up: loads the menu resources of the front end and of a match
// and installs their root menus. One instance, gMenuSetup.
#pragma once

#include "menuframework/MenuItemControl.h"
#include "foundation/TextSystem.h"

class Menu;

class MenuSetup {
public:
    static constexpr int kFrontEndBitmapId = 9;
    static constexpr int kInGameBitmapId = 17;
    static constexpr int kCustomDataFiles = 3;

    MenuSetup();
    ~MenuSetup();
    MenuSetup(const MenuSetup&) = delete;
    MenuSetup& operator=(const MenuSetup&) = delete;

    // The front end becomes active: its bitmap id, the edition's menu
    // options, the chunk files "outgame" and "trophies", the two-player
    // reset of the match data, and the main menu as root.
    void EnterFrontEnd();
    // A match's menus: the in-game bitmap id, the chunk file "ingame" and
    // the in-game root.
    void EnterInGame();
    // The chunk file "ingame" (the match's layouts and symbols), once for
    // the run.
    void LoadInGameChunks();
    // Once: the three texture chunk files of the custom data.
    void LoadCustomData();
    void ClearCustomData();
    // Frees the front end's chunk data and destroys the two cached menus.
    void FreeMenuData();

    // The menu options file of the edition.
    static const char* GetMenuOptionsFile();
    // The standard colours and the title and legend formats of a menu
    // options file; a missing file leaves them as they were.
    static void ReadMenuOptions(const char* file);

    // The in-game menu built for a match becomes the root (the previous
    // one is destroyed; null leaves no root).
    void SetInGameRootMenu(Menu* root) { InstallRootMenu(m_pInGameRoot, root); }

    int GetCurrentBitmapId() const { return m_CurrentBitmapId; }
    Menu* GetFrontEndRootMenu() const { return m_pFrontEndRoot; }
    Menu* GetInGameRootMenu() const { return m_pInGameRoot; }
    bool IsCustomDataLoaded() const { return m_CustomDataLoaded; }
    bool AreFrontEndChunksLoaded() const { return m_pOutgameChunks && m_pTrophyChunks; }
    bool AreInGameChunksLoaded() const { return m_pIngameChunks != nullptr; }
    MenuControl& GetItemControl() { return m_ItemControl; }

private:
    // Empties the three menu streams, destroys the previous root and makes
    // the new one the root.
    void InstallRootMenu(Menu*& slot, Menu* root);

    // The key reader of the front end's menus (held keys repeat).
    MenuControl m_ItemControl;
    int m_CurrentBitmapId = 0;
    Menu* m_pFrontEndRoot = nullptr;
    Menu* m_pInGameRoot = nullptr;
    void* m_pOutgameChunks = nullptr;
    void* m_pTrophyChunks = nullptr;
    void* m_pIngameChunks = nullptr;
    void* m_pTextureChunks[kCustomDataFiles] = {};
    bool m_CustomDataLoaded = false;
    void* m_pCustomData[kCustomDataFiles] = {};
};

extern MenuSetup gMenuSetup;
