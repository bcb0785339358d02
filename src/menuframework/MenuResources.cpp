// The menu resources: the chunk handlers of the menu chunk files (layouts,
// pictures, cursors, menu and legend symbols), the lists that own what they
// build, their release, and the standard colours.
#include "foundation/ChunkFile.h"
#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "menuframework/Menu.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/special/MenuPlayer.h"
#include "menuframework/swf/SwfReader.h"
#include "platform/kernel/Kernel.h"
#include "render/images/PimChunk.h"
#include "render/images/TexManager.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The shared pool of animation frames is made before the graphics below,
// so that it is still there when they go at the program's end.
static const int s_FramePoolBeforeSymbols = MenuAnimFrame::PoolHandedOut();

MenuGraphicList Menu::mSymbolLibrary[2];

namespace {

// A loaded layout: its bytes (copied, so the chunk file may go first) and
// the document over them.
struct LayoutFile {
    std::unique_ptr<std::uint64_t[]> bytes;
    XmlFile file;
};
std::vector<std::unique_ptr<LayoutFile>> s_LayoutFiles;
// The pictures of the menus, newest last.
std::vector<BitMapStore*> s_LoadedBitmaps;
void (*s_ResetVram)() = nullptr;

// The chunk's name, or "" for a nameless entry.
std::string NameOf(const ChunkEntry& entry) {
    const char* name = entry.Name();
    return name != nullptr ? std::string(name) : std::string();
}

struct SymbolLibraryInit {
    SymbolLibraryInit() {
        // The first list keeps symbols the handlers own one by one.
        Menu::mSymbolLibrary[0].RemoveFlag(MenuGraphic::kOwnsChildren);
    }
} s_SymbolLibraryInit;

}  // namespace

bool Menu::AddLayout(const void* data, std::uint32_t size, const char* name) {
    if (data == nullptr || size == 0 || name == nullptr || *name == '\0') return false;
    auto layout = std::make_unique<LayoutFile>();
    layout->bytes.reset(new std::uint64_t[(size + 7) / 8]);
    std::memcpy(layout->bytes.get(), data, size);
    if (!layout->file.Attach(layout->bytes.get(), size) || layout->file.RootNode() == nullptr) {
        kvoPrintf("Menu: the layout %s is damaged\n", name);
        return false;
    }
    mMenuReferences.AddReference(name, layout->file.RootNode(), kMenuLayoutReference);
    s_LayoutFiles.push_back(std::move(layout));
    return true;
}

void Menu::LoadLayoutChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char*) {
    AddLayout(data, size, NameOf(entry).c_str());
}

void Menu::LoadBitmapChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char*) {
    const std::string name = NameOf(entry);
    if (name.empty()) return;
    const std::string storeName = name + "pim";
    // A picture made already is not made twice (its texels are its own
    // copy); its store, released with the menus, is made again over it.
    if (const int held = TexManager::GetTexId(name.c_str()); held >= 0) {
        if (mMenuReferences.ResolveReference(storeName.c_str(), kMenuPictureReference) == nullptr)
            AddBitmapStore(storeName.c_str(), new BitMapStore(TexManager::GetTexture(held)));
        return;
    }
    const int id = LoadPimChunk(data, size, name.c_str());
    if (id < 0) return;
    AddBitmapStore(storeName.c_str(), new BitMapStore(TexManager::GetTexture(id)));
}

void Menu::AddBitmapStore(const char* name, BitMapStore* store) {
    if (store == nullptr) return;
    mMenuReferences.AddReference(name, store, kMenuPictureReference);
    s_LoadedBitmaps.push_back(store);
}

MenuGraphicList* Menu::ReadSymbolChunk(const void* data, std::uint32_t size, const char* name,
                                       MenuGraphicList& library) {
    if (data == nullptr || size == 0 || name == nullptr || *name == '\0') return nullptr;
    auto* list = new MenuGraphicList;
    list->Reset();
    if (!SwfReadImage(list, data, size, name)) {
        kvoPrintf("Menu: the symbol movie %s cannot be read\n", name);
        delete list;
        return nullptr;
    }
    list->CalcWH();
    list->PruneChildren();
    mMenuReferences.AddReference(name, list, kMenuGraphicReference);
    list->SetLabel(name);
    library.Add(list);
    return list;
}

void Menu::LoadMenuSymbolChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char*) {
    ReadSymbolChunk(data, size, NameOf(entry).c_str(), mSymbolLibrary[1]);
}

void Menu::LoadLegendSymbolChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char*) {
    ReadSymbolChunk(data, size, NameOf(entry).c_str(), MenuGraphicLegend::mLegendSymbolLibrary);
}

void Menu::LoadCursorChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char*) {
    const std::string name = NameOf(entry);
    if (name.empty() || data == nullptr || size == 0) return;
    for (const std::string& label : {name, name + "p2"}) {
        auto* symbol = new MenuSymbol;
        if (!symbol->ReadMovie(data, size, name.c_str())) {
            kvoPrintf("Menu: the cursor movie %s cannot be read\n", name.c_str());
            delete symbol;
            return;
        }
        mMenuReferences.AddReference(label.c_str(), symbol, kMenuGraphicReference);
        symbol->SetLabel(label.c_str());
        mSymbolLibrary[1].Add(symbol);
    }
}

bool Menu::AddGeneralSymbol(const char* name) {
    auto* graphic = static_cast<MenuGraphic*>(mMenuReferences.ResolveReference(name, kMenuGraphicReference));
    if (graphic == nullptr) return false;
    auto* instance = new MenuGraphicInstance;
    instance->SetGraphic(graphic);
    instance->MenuGraphic::SetLabel(name);
    instance->CalcWH();
    mGeneralSymbols.Add(instance);
    return true;
}

void Menu::ClearAllBitmaps() {
    for (BitMapStore* store : s_LoadedBitmaps) {
        mMenuReferences.RemoveByObject(store);
        delete store;
    }
    s_LoadedBitmaps.clear();
}

void Menu::ClearBitmapsWithId(int id) {
    for (auto it = s_LoadedBitmaps.begin(); it != s_LoadedBitmaps.end();) {
        if ((*it)->m_GroupId != id) {
            ++it;
            continue;
        }
        mMenuReferences.RemoveByObject(*it);
        delete *it;
        it = s_LoadedBitmaps.erase(it);
    }
}

void Menu::ClearLayoutFiles() {
    for (const auto& layout : s_LayoutFiles) mMenuReferences.RemoveByObject(layout->file.RootNode());
    s_LayoutFiles.clear();
}

int Menu::LayoutFileCount() { return static_cast<int>(s_LayoutFiles.size()); }
int Menu::BitmapCount() { return static_cast<int>(s_LoadedBitmaps.size()); }

void Menu::ReleaseAll() {
    // The open menus let go of their symbols before the symbols go.
    for (int s = 0; s < kStreams; ++s) {
        for (int i = mStackPtr[s]; i >= 0; --i)
            if (Menu* m = mStack[s][i]; m != nullptr && m->m_State != kExited) m->Exit();
        ClearStream(static_cast<std::uint8_t>(s));
    }
    // The root stays its owner's (the menu set-up deletes it).
    mRootMenu = nullptr;
    mStaticAnimManager.KillAll();
    mGeneralSymbols.Reset();
    for (MenuGraphicList& library : mSymbolLibrary) {
        library.DeleteList();
        library.Reset();
    }
    MenuGraphicLegend::mLegendSymbolLibrary.DeleteList();
    ClearLayoutFiles();
    ClearAllBitmaps();
    mMenuReferences.Clear();
    mMenuState = 0;
}

void Menu::SetMenuVramMarks(void (*reset)()) { s_ResetVram = reset; }

void Menu::ResetMenuVRAM() {
    gMenuViewRendered = 0;
    if (s_ResetVram != nullptr) s_ResetVram();
}

int Menu::ReadStandardColours(const XmlFile& file) {
    const XmlNode* root = file.RootNode();
    const XmlNode* colours = root ? root->SelectSingleNode("STANDARDCOLOURS") : nullptr;
    if (colours == nullptr) return 0;
    auto& table = MenuGraphic::m_StandardColours;
    if (table.size() < 20) table.resize(20, 0x80000000u);
    int n = 0;
    for (const XmlNode* c = colours->FirstChild(); c != nullptr && n < 20; c = c->NextSibling()) {
        const char* text = c->NodeValue();
        int r = 0, g = 0, b = 0;
        if (text == nullptr || std::sscanf(text, "%d %d %d", &r, &g, &b) != 3) continue;
        const auto byte = [](int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
        table[static_cast<std::size_t>(n++)] = byte(r) | byte(g) << 8 | byte(b) << 16 | 0x80u << 24;
    }
    return n;
}
