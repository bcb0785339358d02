#include "frontend/MenuSetup.h"

#include "foundation/ChunkFile.h"
#include "foundation/MemPool.h"
#include "gamedata/MatchData.h"
#include "gamedata/X5GameSettings.h"
#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "menuframework/Menu.h"
#include "menuframework/graphics/MenuShapes.h"
#include "platform/kernel/Kernel.h"
#include "menuframework/MenusModuleImports.h"
#include "render/ResourceTypes.h"

MenuSetup gMenuSetup;

namespace {

const char* const kTextureChunks[MenuSetup::kCustomDataFiles] = {"genericheadtextures", "managertextures",
                                                                 "sharedheadtextures"};

void FreeBlock(void*& block) {
    Free(block);
    block = nullptr;
}

}  // namespace

MenuSetup::MenuSetup() = default;

// The set-up lives for the whole run: what it holds goes with the program.
MenuSetup::~MenuSetup() = default;

const char* MenuSetup::GetMenuOptionsFile() {
    switch (X5GameSettings::m_GameVersion) {
    case 3: return "menus/menuoptions_nalt.xml";
    case 1: return "menus/menuoptions_zur.xml";
    default: return "menus/menuoptions.xml";
    }
}

void MenuSetup::ReadMenuOptions(const char* file) {
    XmlFile options;
    if (!options.Load(file)) {
        kvoPrintf("MenuSetup: %s is missing or damaged: the menus keep their colours\n", file);
        return;
    }
    Menu::ReadStandardColours(options);
    const XmlNode* root = options.RootNode();
    // Where screen titles and legends stand, and their text formats.
    if (const XmlNode* title = root->SelectSingleNode("TITLEFORMAT")) Menu::mTitleFormatString.Read(title);
    if (const XmlNode* legend = root->SelectSingleNode("LEGENDFORMAT")) MenuGraphicLegend::m_LegendFormat.Read(legend);
    if (const XmlNode* section = root->SelectSingleNode("SECTIONTITLE")) Menu::mSectionTitleString.Read(section);
}

void MenuSetup::InstallRootMenu(Menu*& slot, Menu* root) {
    for (std::uint8_t stream = 0; stream < Menu::kStreams; ++stream) Menu::ClearStream(stream);
    if (slot != root) delete slot;
    slot = root;
    Menu::SetRootMenu(root);
}

void MenuSetup::EnterFrontEnd() {
    Menu::m_IsOutGame = true;
    m_CurrentBitmapId = kFrontEndBitmapId;
    BitMapStore::m_CurrentGroupId = kFrontEndBitmapId;
    ReadMenuOptions(GetMenuOptionsFile());
    // The layouts and pictures of the front end come with its chunk file.
    if (!m_pOutgameChunks) {
        Menu::ClearLayoutFiles();
        Menu::ClearAllBitmaps();
        m_pOutgameChunks = ChunkFile::Load("outgame");
    }
    // The square before the screens' titles, on the titles' line.
    if (Menu::mGeneralSymbols.Count() == 0 && Menu::AddGeneralSymbol("title_square"))
        Menu::mGeneralSymbols.Last()->SetPosition(0.0f, Menu::mTitleFormatString.m_Position.y + 0.012f);
    if (!m_pTrophyChunks) m_pTrophyChunks = ChunkFile::Load("trophies");
    gMatchData.ResetTwoPlayer();
    InstallRootMenu(m_pFrontEndRoot, MainMenu::Construct(&m_ItemControl, &TrueFunc));
}

void MenuSetup::EnterInGame() {
    Menu::m_IsOutGame = false;
    m_CurrentBitmapId = kInGameBitmapId;
    BitMapStore::m_CurrentGroupId = kInGameBitmapId;
    LoadInGameChunks();
    // The in-game menu tree comes with the in-game screens; until then a
    // match has no root menu.
    InstallRootMenu(m_pInGameRoot, nullptr);
}

void MenuSetup::LoadInGameChunks() {
    // The front end clears the layouts it does not own: they are read again.
    if (m_pIngameChunks && Menu::mMenuReferences.ResolveReference("ScoreBarPanel", kMenuLayoutReference) != nullptr) return;
    FreeBlock(m_pIngameChunks);
    m_pIngameChunks = ChunkFile::Load("ingame");
}

void MenuSetup::LoadCustomData() {
    if (m_CustomDataLoaded) return;
    // rendering: the current texture and bitmap group ids are reset around
    // the loads.
    for (int i = 0; i < kCustomDataFiles; ++i)
        if (!m_pTextureChunks[i]) m_pTextureChunks[i] = ChunkFile::Load(kTextureChunks[i]);
    m_CustomDataLoaded = true;
}

void MenuSetup::ClearCustomData() {
    for (void*& block : m_pCustomData) FreeBlock(block);
    // rendering: texture group 0 and its bitmaps are removed. The BMP layers
    // and colour tables that chunk files registered go from their stores
    // (they point into the chunks' bytes). The texture chunk files stay
    // loaded.
    if (BmpResourceType* bitmaps = BmpResourceType::m_pInstance)
        for (const char* group : {"ChunkFileBitmaps", "GenericHeadBitmaps", "ManagerHeadBitmaps"})
            bitmaps->ReleaseDependants(group);
    if (ActResourceType* palettes = ActResourceType::m_pInstance)
        for (const char* group : {"ChunkFilePalettes", "GenericHeadPalettes"}) palettes->ReleaseDependants(group);
    m_CustomDataLoaded = false;
}

void MenuSetup::FreeMenuData() {
    FreeBlock(m_pOutgameChunks);
    FreeBlock(m_pTrophyChunks);
    for (Menu** slot : {&m_pFrontEndRoot, &m_pInGameRoot}) {
        if (*slot && Menu::mRootMenu == *slot) Menu::ReleaseAll();
        delete *slot;
        *slot = nullptr;
    }
}
