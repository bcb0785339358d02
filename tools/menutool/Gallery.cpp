// menutool gallery: the menu kinds on their pages, run with a pad script
// (or the page's own input) and drawn to frames, and a contact sheet of one
// frame of every page.
#include "foundation/ChunkFile.h"
#include "foundation/Controller.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/PadDevice.h"
#include "foundation/TextSystem.h"
#include "frontend/MenuSetup.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/StatsRecords.h"
#include "gamedata/StatsWeighting.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/MatchData.h"
#include "menuframework/Menu.h"
#include "menuframework/MultiLineTextPopup.h"
#include "menuframework/PopupMenu.h"
#include "menuframework/ScrollBar.h"
#include "menuframework/TablePopupMenu.h"
#include "menuframework/TwinMenu.h"
#include "menuframework/SelectionItem.h"
#include "menuframework/TextEntry.h"
#include "foundation/ControllerTextInput.h"
#include "foundation/EventManager.h"
#include "foundation/HandlerList.h"
#include "foundation/StorableHandlerMaker.h"
#include "menuframework/online/MenuOnline.h"
#include "online/session/MenuLobbyEvents.h"
#include "online/session/NetLink.h"
#include "online/session/OnlineFlow.h"
#include "online/session/OutgameStaticInit.h"
#include "online/session/QandrimexUtils.h"
#include "platform/net/EzNet.h"
#include "platform/usb/UsbKb.h"
#include "menuframework/special/ControllerMarker.h"
#include "menuframework/special/FormationDisplayMarkers.h"
#include "menuframework/special/MenuMultiPassBitmap.h"
#include "menuframework/special/MenuPitch.h"
#include "menuframework/special/MenuPlayer.h"
#include "menuframework/special/MenuScrollColumn.h"
#include "menuframework/special/StarsLevelMeter.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/FormationCatalogue.h"
#include "gamedata/StaticTeamData.h"
#include "gamedata/TeamManager.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SkinnedFrame.h"
#include "people/skinned/SoftSkinned.h"
#include "render/LightSet.h"
#include "render/mesh/MeshDescription.h"
#include "render/shaders/ShaderLibrary.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsMemory.h"
#include "platform/gs/GsPng.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/View.h"
#include "render/images/TexManager.h"
#include "render/nodes/SpritePackets.h"
#include "render/text/FontManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

void DrawMenuBackground(std::uint8_t r, std::uint8_t g, std::uint8_t b);

namespace {

// Every entry is available.
const MenuItem::Availability kAvailable = &TrueFunc;

constexpr int kGalleryScreen = 512;
constexpr int kDumpEvery = 5;

UnicodeString Ascii(const std::string& s) {
    UnicodeString out;
    out.BuildFromAsciiString(s.c_str());
    return out;
}

// ------------------------------------------------------------ input scripts

struct PadEvent {
    int frame, port;
    std::uint16_t bits;
    bool press;
};

struct KeyEvent {
    int frame;
    std::string kind;  // "type" or "key"
    std::string value;
};

bool ReadPadScript(const std::string& path, std::vector<PadEvent>& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    int frame = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#') continue;
        if (word == "frame") {
            words >> frame;
        } else if (word == "press" || word == "release") {
            int port = 0, slot = 0;
            std::string button;
            if (words >> port >> slot >> button && port >= 0 && port < 2) {
                const std::uint16_t bit = GetPadButtonFromName(button.c_str());
                if (bit != 64) out.push_back({frame, port, bit, word == "press"});
            }
        }
    }
    return true;
}

bool ReadKeyScript(const std::string& path, std::vector<KeyEvent>& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word, kind;
        int frame = 0;
        if (!(words >> word) || word != "frame" || !(words >> frame >> kind)) continue;
        std::string rest;
        std::getline(words, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        out.push_back({frame, kind, rest});
    }
    return true;
}

// A press on one frame, released three frames on.
void Tap(std::vector<PadEvent>& script, int frame, int port, std::uint16_t bits) {
    script.push_back({frame, port, bits, true});
    script.push_back({frame + 3, port, bits, false});
}

// ------------------------------------------------------------ drawing

struct Framer {
    std::string dir;
    int written = 0;
    // The contact sheet's picture of each page: RGBA, half size.
    std::vector<std::vector<std::uint8_t>> sheet;

    std::vector<std::uint8_t> Grab() {
        View& view = View::m_instance;
        const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
        std::vector<std::uint8_t> rgba(std::size_t(kGalleryScreen) * kGalleryScreen * 4);
        GsMemory& memory = GsMemory::Instance();
        for (int y = 0; y < kGalleryScreen; ++y)
            for (int x = 0; x < kGalleryScreen; ++x) {
                const std::uint32_t p = memory.ReadPixel(KVO_GS_PSMCT32, fbp * 32, kGalleryScreen / 64, unsigned(x),
                                                         unsigned(y));
                std::uint8_t* o = &rgba[(std::size_t(y) * kGalleryScreen + std::size_t(x)) * 4];
                o[0] = std::uint8_t(p), o[1] = std::uint8_t(p >> 8), o[2] = std::uint8_t(p >> 16), o[3] = 255;
            }
        return rgba;
    }

    // Draws the view ports of the menus on show, background first.
    bool Draw(const std::vector<ViewPort*>& ports, bool dump) {
        View& view = View::m_instance;
        if (dump) {
            DrawMenuBackground(0x18, 0x20, 0x30);
            for (ViewPort* port : ports) {
                port->Graphics().DrawToViewPort(*port);
                if (port->m_pChain[0] != nullptr) view.SendFrameAndFlip(port->m_pChain[0], nullptr, 1);
                port->EmptySlots();
            }
        }
        for (ViewPort* port : ports) port->Graphics().Reset();
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
        if (!dump) return true;
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", written++);
        const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
        return kvoGsDumpVram(dir + name, fbp * 32, kGalleryScreen / 64, KVO_GS_PSMCT32, 0, 0, kGalleryScreen,
                             kGalleryScreen);
    }

    bool WriteSheet() {
        if (sheet.empty()) return true;
        const int half = kGalleryScreen / 2;
        const int columns = std::min<int>(int(sheet.size()), 4);
        const int rows = (int(sheet.size()) + columns - 1) / columns;
        std::vector<std::uint8_t> out(std::size_t(columns * half) * std::size_t(rows * half) * 4, 40);
        for (std::size_t i = 0; i < sheet.size(); ++i) {
            const int ox = int(i) % columns * half, oy = int(i) / columns * half;
            for (int y = 0; y < half; ++y)
                for (int x = 0; x < half; ++x) {
                    const std::uint8_t* in = &sheet[i][(std::size_t(y * 2) * kGalleryScreen + std::size_t(x * 2)) * 4];
                    std::uint8_t* o = &out[(std::size_t(oy + y) * std::size_t(columns * half) + std::size_t(ox + x)) * 4];
                    std::memcpy(o, in, 4);
                }
        }
        return kvoWritePngRgba(dir + "/sheet.png", out.data(), columns * half, rows * half);
    }
};

// ------------------------------------------------------------ the pages

struct Page {
    std::string name;
    std::vector<Menu*> shown;  // the menus whose view ports are drawn
    std::function<void(int)> eachFrame;
    std::vector<PadEvent> input;  // the page's own input
    int frames = 200;
    std::vector<std::unique_ptr<Menu>> owned;
};

MenuControl g_GalleryControl;

// The demo players of the tables page and the sort it runs on Circle.
struct TablesState {
    SimpleTablePopupMenuWithScrollBar* table = nullptr;
    SortableTablePopupMenu* sortable = nullptr;
    std::vector<short> players;
    int sortColumn = 0;
    int sortableScroll = 0;
} g_Tables;

UnicodeString PlayerName(short player) {
    const PlayerStats* p = gStatsDatabase.GetPlayerStats(player);
    const unsigned short* surname = p != nullptr ? gStatsDatabase.GetSurname(short(p->GetSurname())) : nullptr;
    if (surname != nullptr && surname[0] != 0) return UnicodeString(surname);
    return Ascii("Player " + std::to_string(player + 1));
}

int PlayerHeight(short player) { return 66 + (player * 7) % 13; }

// The ability value the skill column shows.
constexpr int kSkillShown = 3;

int PlayerSkill(short player) {
    const AbilityStats* a = gStatsDatabase.GetPlayerAbilityStats(player);
    return a != nullptr ? int(a->Stats()[kSkillShown]) : 0;
}

int PlayerAge(short player) {
    const PlayerStats* p = gStatsDatabase.GetPlayerStats(player);
    return p != nullptr ? p->GetAge(static_cast<unsigned short>(gSeason.GetCurrentDate())) : 0;
}

void FillPlayerRows() {
    auto& t = g_Tables;
    for (std::size_t r = 0; r < t.players.size(); ++r) {
        const short p = t.players[r];
        const auto row = static_cast<unsigned short>(r);
        t.table->AddString(row, 0, PlayerName(p));
        t.table->AddString(row, 1, std::to_string(PlayerAge(p)).c_str());
        unsigned char feet = 0, inches = 0;
        FeetAndInches(static_cast<unsigned char>(PlayerHeight(p)), &feet, &inches);
        t.table->AddString(row, 2, (std::to_string(feet) + "'" + std::to_string(inches) + "\"").c_str());
        t.table->AddString(row, 3, std::to_string(PlayerSkill(p)).c_str());
    }
}

// Circle: the rows sorted by the next column (name, age, height kept in
// place of a statistic, skill).
void SortByNextColumn(TableMenuItem*) {
    auto& t = g_Tables;
    using S = SortableTablePopupMenu::SortStats;
    t.sortColumn = (t.sortColumn + 1) % 3;
    const S by = t.sortColumn == 0   ? S(&gStatsDatabase, S::kNone)
                 : t.sortColumn == 1 ? S(&gStatsDatabase, S::kAge, true)
                                     : S(&gStatsDatabase, S::SkillType(kSkillShown), true);
    std::stable_sort(t.players.begin(), t.players.end(), by);
    FillPlayerRows();
    const int column = t.sortColumn == 2 ? 3 : t.sortColumn;
    kvoPrintf("Table: sort column %d blank %lu\n", column, static_cast<unsigned long>(kvoVBlankCount()));
}

// The tables page's own screen: the row list passes it the keys it does not
// use, and Circle re-sorts the rows, as a player list screen does.
class TablesRoot : public Menu {
public:
    using Menu::Menu;
    void ProcessMenu(ControllerTable& pads) override {
        if (CurrentMenu[0] == g_Tables.table && (GetKeys(pads) & MenuItemControl::MenuKeySpecialFunction)) {
            SortByNextColumn(nullptr);
            return;
        }
        Menu::ProcessMenu(pads);
    }
};

Menu* MakeRoot(Page& page, const char* title, const char* layout, bool tables = false) {
    if (tables) page.owned.push_back(std::make_unique<TablesRoot>(Ascii(title), &g_GalleryControl, kAvailable, layout));
    else page.owned.push_back(std::make_unique<Menu>(Ascii(title), &g_GalleryControl, kAvailable, layout));
    Menu* root = page.owned.back().get();
    page.shown.push_back(root);
    return root;
}

void TablesPage(Page& page) {
    Menu* root = MakeRoot(page, "Tables", "GalleryPage", true);
    auto& t = g_Tables;
    t = TablesState();
    for (short p = 0; p < 30; ++p) t.players.push_back(p);
    t.table = new SimpleTablePopupMenuWithScrollBar(kEmptyText, &g_GalleryControl, kAvailable, false, 30, 4);
    t.table->ResetTitle(Ascii("Players"));
    t.table->m_pXmlName = "GalleryTable";
    t.table->SetWindow(0.04f, 0.28f, 0.62f, 0.54f);
    t.table->SetNumDisplayRows(10);
    t.table->closeOnSelect = 0;
    t.table->forwardKeys = 1;
    t.table->originFromColumn = 1;
    t.table->readSymbols = 1;
    FillPlayerRows();
    root->AddItem(t.table);
    // Beside it: a statistics table scrolled by moving its cell texts.
    t.sortable = new SortableTablePopupMenu(kEmptyText, &g_GalleryControl, kAvailable, true, 8, 2);
    t.sortable->m_pXmlName = "GallerySortTable";
    t.sortable->readSymbols = 1;
    t.sortable->originFromColumn = 1;
    t.sortable->SetWindow(0.68f, 0.28f, 0.3f, 0.45f);
    t.sortable->AddString(0, 0, "No");
    t.sortable->AddString(0, 1, "Skill");
    for (unsigned short r = 1; r < 8; ++r) {
        t.sortable->AddGraphic(r, 0, new SortableTablePopupMenu::StatString(Ascii(std::to_string(r))));
        t.sortable->AddGraphic(r, 1, new SortableTablePopupMenu::StatString(Ascii(std::to_string(PlayerSkill(short(r))))));
    }
    root->AddItem(t.sortable);
    page.shown.push_back(t.table);
    page.shown.push_back(t.sortable);
    Menu::SetRootMenu(root);
    t.sortable->SetAlwaysDisplay(true);
    root->PostOpen(t.table, false, false);
    // Down through the rows and back, Circle to re-sort, page keys.
    for (int i = 0; i < 32; ++i) Tap(page.input, 20 + i * 4, 0, PAD_DOWN);
    Tap(page.input, 160, 0, PAD_CIRCLE);
    for (int i = 0; i < 12; ++i) Tap(page.input, 175 + i * 4, 0, PAD_UP);
    Tap(page.input, 230, 0, PAD_CIRCLE);
    Tap(page.input, 245, 0, PAD_L1);
    Tap(page.input, 260, 0, PAD_R1);
    page.frames = 290;
    page.eachFrame = [](int frame) {
        // Every 40 frames the statistics table moves its texts one row up
        // and the module fills the row left empty.
        auto& s = g_Tables;
        if (frame == 0 || frame % 40 != 0) return;
        s.sortable->ScrollUp();
        ++s.sortableScroll;
        const int shown = 7 + s.sortableScroll;
        for (int c = 0; c < 2; ++c) {
            const std::string value = c == 0 ? std::to_string(shown) : std::to_string(PlayerSkill(short(shown % 30)));
            if (TableMenuItem* cell = s.sortable->AddGraphic(7, static_cast<unsigned char>(c),
                                                             new SortableTablePopupMenu::StatString(Ascii(value))))
                cell->Format(s.sortable->m_ItemFormat);
        }
        s.sortable->AddString(0, 0, "No");
        s.sortable->AddString(0, 1, "Skill");
    };
}

void ConfirmedHere(FunctionItem* item) {
    kvoPrintf("Gallery: side %d is ready blank %lu\n", int(item->m_User) + 1,
              static_cast<unsigned long>(kvoVBlankCount()));
}

void TwinPage(Page& page) {
    Menu* root = MakeRoot(page, "Twin", "GalleryPage");
    for (int c = 0; c < MatchData::kPads; ++c) gMatchData.SetPadTeam(c, MatchData::PAD_TEAM_NONE);
    gMatchData.SetPadTeam(0, MatchData::PAD_TEAM_HOME);
    gMatchData.SetPadTeam(1, MatchData::PAD_TEAM_AWAY);
    auto* twin = new TwinMenu(Ascii("Team set-up"), &g_GalleryControl, kAvailable, "GalleryTwin");
    FunctionItem::Function confirm = ModuleTwinConfirmed();
    if (confirm == nullptr) confirm = &ConfirmedHere;
    Menu* sides[2];
    for (int s = 0; s < 2; ++s) {
        sides[s] = new Menu(Ascii(s == 0 ? "Home" : "Away"), &g_GalleryControl, kAvailable, "GalleryTwinSide");
        for (const char* entry : {"Formation", "Tactics", "Substitutes"})
            sides[s]->AddItem(new FunctionItem(Ascii(entry), &g_GalleryControl, kAvailable));
        auto* ok = new TwinConfirmItem(kEmptyText, &g_GalleryControl, kAvailable, twin, s, confirm);
        ok->ResetTitle(Ascii("Confirm"));
        ok->normalLabel.SetString(Ascii("Confirm"));
        sides[s]->AddItem(ok);
    }
    twin->SetTwins(sides[0], sides[1]);
    // The twin menu owns its next menu.
    auto* next = new Menu(Ascii("Kick off"), &g_GalleryControl, kAvailable, "GalleryPage");
    next->AddItem(new FunctionItem(Ascii("Both sides are ready"), &g_GalleryControl, kAvailable));
    twin->m_pNextMenu = next;
    next->SetParent(twin);
    root->AddItem(twin);
    page.shown = {root, twin, sides[0], sides[1], next};
    Menu::SetRootMenu(root);
    root->PostOpen(twin, false, false);
    // Port 0 moves down and confirms, then backs out and confirms again;
    // port 1 moves down twice and confirms last.
    for (int i = 0; i < 3; ++i) Tap(page.input, 20 + i * 8, 0, PAD_DOWN);
    Tap(page.input, 50, 0, PAD_CROSS);
    Tap(page.input, 70, 0, PAD_TRIANGLE);
    Tap(page.input, 90, 0, PAD_CROSS);
    for (int i = 0; i < 3; ++i) Tap(page.input, 100 + i * 8, 1, PAD_DOWN);
    Tap(page.input, 140, 1, PAD_CROSS);
    page.frames = 200;
}

// The free-text popup, fed by the key script as the module feeds it.
MultiLineEditableTextPopupMenuWithCursor* g_FreeText = nullptr;
std::vector<KeyEvent> g_Keys;

void FeedKey(const KeyEvent& k) {
    auto* p = g_FreeText;
    UnicodeString text = p->Text();
    int at = std::clamp(p->cursorPos, 0, text.GetLength());
    const auto replace = [&](const UnicodeString& left, const UnicodeString& insert, int skip, int cursor) {
        UnicodeString out = left;
        out.Append(insert);
        if (text.GetLength() > at + skip)
            out.AppendUnits(text.GetBuffer() + at + skip, static_cast<unsigned short>(text.GetLength() - at - skip));
        p->SetString(out);
        p->SetLinearCursorPos(cursor);
    };
    const UnicodeString left = text.Left(static_cast<unsigned short>(at));
    if (k.kind == "type") {
        replace(left, Ascii(k.value), 0, at + int(k.value.size()));
    } else if (k.value == "Enter") {
        UnicodeString nl;
        nl.AppendChar(0x0A);
        replace(left, nl, 0, at + 1);
    } else if (k.value == "Backspace" && at > 0) {
        text = p->Text();
        replace(text.Left(static_cast<unsigned short>(at - 1)), UnicodeString(), 0, at - 1);
    } else if (k.value == "Delete" && at < text.GetLength()) {
        replace(left, UnicodeString(), 1, at);
    } else if (k.value == "Left") {
        p->SetLinearCursorPos(at - 1);
    } else if (k.value == "Right") {
        p->SetLinearCursorPos(at + 1);
    }
}

void FreeTextPage(Page& page) {
    Menu* root = MakeRoot(page, "Free text", "GalleryPage");
    g_FreeText = new MultiLineEditableTextPopupMenuWithCursor(kEmptyText, &g_GalleryControl, kAvailable,
                                                              "GalleryFreeText", nullptr);
    g_FreeText->SetWindow(0.05f, 0.3f, 0.5f, 0.5f);
    g_FreeText->SetDrawSymbols(true);
    // Opened over the page by its owner, not an entry of the page's list
    // (the list would place it).
    g_FreeText->SetParent(root);
    page.owned.emplace_back(g_FreeText);
    page.shown = {root, g_FreeText};
    Menu::SetRootMenu(root);
    root->PostOpen(g_FreeText, false, false);
    if (g_Keys.empty()) {
        g_Keys = {{20, "type", "The keeper picked the ball out of the net twice before half time "},
                  {30, "type", "and the manager changed nothing at all."},
                  {40, "key", "Enter"},
                  {45, "type", "Supercalifragilisticexpialidocious!"},
                  {60, "key", "Backspace"},
                  {62, "key", "Backspace"}};
    }
    {
        // Left, up through the lines and down, a new line, then a delete
        // at the start (and, at the end, one after the last character).
        for (int i = 0; i < 4; ++i) Tap(page.input, 80 + i * 5, 0, PAD_LEFT);
        for (int i = 0; i < 3; ++i) Tap(page.input, 100 + i * 6, 0, PAD_UP);
        Tap(page.input, 124, 0, PAD_DOWN);
        Tap(page.input, 135, 0, PAD_SQUARE);
        Tap(page.input, 150, 0, PAD_CIRCLE);
    }
    page.frames = 180;
    page.eachFrame = [](int frame) {
        if (frame == 5) {
            // Placed in the box as the module places it.
            g_FreeText->m_X = 0.03f;
            g_FreeText->m_Y = 0.06f;
            g_FreeText->SetString(UnicodeString());
        }
        for (const KeyEvent& k : g_Keys)
            if (k.frame == frame) FeedKey(k);
        if (frame == 145) g_FreeText->SetLinearCursorPos(1);
        if (frame == 175) {
            // Delete at the end too.
            g_FreeText->SetLinearCursorPos(g_FreeText->Text().GetLength());
            KeyEvent del{frame, "key", "Backspace"};
            FeedKey(del);
        }
    };
}



// ------------------------------------------------------------ choices

// The choices page: a cyclic choice of 0-2 and a bounded one of 0-5, a
// text-box choice, a slider of 0-10 and a stat slider whose points come
// from the page's own budget.
struct ChoicesState {
    std::int32_t cyclic = 0, bounded = 0, slider = 0, stat = 50;
    std::uint8_t box = 0;
    int remaining = 0;
};
ChoicesState g_Choices;
TextBoxSelectionItem* g_ChoicesBox = nullptr;
constexpr int kChoicesBudget = 56;  // the stat may reach 56: two steps of 3 from 50

MenuVariable* GalleryVariable(bool cyclic, MenuVariable::Type type, void* target, long min, long max) {
    MenuVariable* v = cyclic ? new CyclicMenuVariable : new MenuVariable;
    v->Bind(type, target, min, max);
    return v;
}

void ChoicesPage(Page& page) {
    g_Choices = ChoicesState();
    ChoicesState& c = g_Choices;
    Menu* root = MakeRoot(page, "Choices", "GalleryChoices");
    root->AddItem(new SelectionItem(Ascii("Cyclic 0-2"), &g_GalleryControl, kAvailable,
                                    GalleryVariable(true, MenuVariable::kS32, &c.cyclic, 0, 2),
                                    static_cast<const TextID*>(nullptr)));
    root->AddItem(new SelectionItem(Ascii("Bounded 0-5"), &g_GalleryControl, kAvailable,
                                    GalleryVariable(false, MenuVariable::kS32, &c.bounded, 0, 5),
                                    static_cast<const TextID*>(nullptr)));
    static const TextID kYesNo[] = {336, 335};
    auto* box = new TextBoxSelectionItem(kEmptyText, &g_GalleryControl, kAvailable,
                                         GalleryVariable(true, MenuVariable::kU8, &c.box, 0, 1), kYesNo);
    box->ResetTitle(Ascii("Text box"));
    root->AddItem(box);
    g_ChoicesBox = box;
    root->AddItem(new Slider(Ascii("Slider 0-10"), &g_GalleryControl, kAvailable,
                             GalleryVariable(false, MenuVariable::kS32, &c.slider, 0, 10), 1));
    StatSlider::ms_pRemainingSkill = &c.remaining;
    StatSlider::ms_CalcSkillRemaining = [] { g_Choices.remaining = kChoicesBudget - g_Choices.stat; };
    root->AddItem(new StatSlider(Ascii("Stat"), &g_GalleryControl, kAvailable,
                                 GalleryVariable(false, MenuVariable::kS32, &c.stat, 0, 99), 3));
    Menu::SetRootMenu(root);
    // Each entry in turn: past its ends both ways.
    int f = 10;
    for (int i = 0; i < 4; ++i, f += 6) Tap(page.input, f, 0, PAD_RIGHT);   // 1 2 0 1
    Tap(page.input, f, 0, PAD_DOWN), f += 8;
    for (int i = 0; i < 7; ++i, f += 6) Tap(page.input, f, 0, PAD_RIGHT);   // 1..5, stops
    for (int i = 0; i < 2; ++i, f += 6) Tap(page.input, f, 0, PAD_LEFT);
    Tap(page.input, f, 0, PAD_DOWN), f += 8;
    for (int i = 0; i < 3; ++i, f += 6) Tap(page.input, f, 0, PAD_RIGHT);   // yes no yes
    Tap(page.input, f, 0, PAD_DOWN), f += 8;
    for (int i = 0; i < 4; ++i, f += 6) Tap(page.input, f, 0, PAD_RIGHT);
    Tap(page.input, f, 0, PAD_LEFT), f += 6;
    Tap(page.input, f, 0, PAD_DOWN), f += 8;
    for (int i = 0; i < 3; ++i, f += 6) Tap(page.input, f, 0, PAD_RIGHT);   // 53 56, then the budget
    Tap(page.input, f, 0, PAD_DOWN), f += 8;                                 // past the last: refused
    page.frames = f + 20;
    page.eachFrame = [](int) {
        // A text-box entry's owner places its value: beside its title, as
        // the other entries' values stand.
        if (g_ChoicesBox != nullptr) g_ChoicesBox->GetValueString().SetPosition(0.42f, g_ChoicesBox->m_Y);
    };
}

void ChoicesPageEnd() {
    g_ChoicesBox = nullptr;
    StatSlider::ms_pRemainingSkill = nullptr;
    StatSlider::ms_CalcSkillRemaining = nullptr;
}

// ------------------------------------------------------------ popups

// The popups page: a yes/no box that answers No until changed, an ok box,
// a message box and a popup list, each opened over the page.
void OpenGalleryMessage(FunctionItem* item) {
    Menu* root = item->GetParent();
    if (root == nullptr) return;
    NonconfirmBoxPopup* box = root->CreateMessagePopup(Ascii("The match report is saved."));
    root->PostOpen(box, false, false);
}

void PopupsPage(Page& page) {
    Menu* root = MakeRoot(page, "Popups", "GalleryChoices");
    // The boxes ask the main menu's question (its text ids), in the middle
    // of the screen.
    auto* yesNo = new ConfirmPopup(2091, &g_GalleryControl, kAvailable);
    yesNo->ResetTitle(Ascii("Yes or no"));
    auto* ok = new ConfirmPopup(2091, &g_GalleryControl, kAvailable);
    ok->ResetTitle(Ascii("Ok box"));
    ok->okOnly = 1;
    for (ConfirmPopup* box : {yesNo, ok}) {
        box->positionRelativeToParent = 0;
        box->SetWindow(0.25f, 0.42f, 0.5f, 0.25f);
        root->AddItem(box);
    }
    root->AddItem(new FunctionItem(Ascii("Message box"), &g_GalleryControl, kAvailable, &OpenGalleryMessage));
    auto* list = new PopupMenu(Ascii("Popup list"), &g_GalleryControl, kAvailable, "GalleryChoices");
    for (const char* entry : {"Kick off", "Half time", "Full time"})
        list->AddItem(new FunctionItem(Ascii(entry), &g_GalleryControl, kAvailable));
    root->AddItem(list);
    // The page's one message box (each opening shows it again).
    NonconfirmBoxPopup* message = root->CreateMessagePopup(Ascii("The match report is saved."));
    message->positionRelativeToParent = 0;
    message->SetWindow(0.25f, 0.42f, 0.5f, 0.25f);
    page.shown = {root, yesNo, ok, message, list};
    Menu::SetRootMenu(root);
    int f = 10;
    // The yes/no box: opened, answered No as it stands; again, Yes.
    Tap(page.input, f, 0, PAD_CROSS), f += 20;
    Tap(page.input, f, 0, PAD_CROSS), f += 20;
    Tap(page.input, f, 0, PAD_CROSS), f += 20;
    Tap(page.input, f, 0, PAD_RIGHT), f += 10;
    Tap(page.input, f, 0, PAD_CROSS), f += 20;
    // The ok box, the message box, the list (its second entry, then back).
    for (int i = 0; i < 3; ++i) {
        Tap(page.input, f, 0, PAD_DOWN), f += 10;
        Tap(page.input, f, 0, PAD_CROSS), f += 20;
        if (i == 2) Tap(page.input, f, 0, PAD_DOWN), f += 10;
        Tap(page.input, f, 0, i == 2 ? PAD_TRIANGLE : PAD_CROSS), f += 20;
    }
    page.frames = f + 10;
}

// ------------------------------------------------------------ typing

// The typing page: the full-screen entry first, one empty field of
// capacity 16 typed from the key script (through the USB keyboard), then
// the alphanumeric entry and the popup entry picked with the pad.
struct TypingState {
    unsigned short name[17] = {};
    unsigned short alpha[17] = {};
    unsigned short popup[17] = {};
    bool nameDone = false, alphaDone = false;
    CurrentStatus popupStatus = kTextNone;
    std::vector<KeyEvent> keys;
    TextEntryMenu* entry = nullptr;
    std::unique_ptr<UsbKeyboardController> keyboard;
};
TypingState g_Typing;

// A character or key name of the script as the keyboard's raw code and
// modifiers (US layout); false for one it has no key for.
bool GalleryRawKey(char c, std::uint16_t& raw, std::uint16_t& modifiers) {
    modifiers = 0;
    if (c >= 'a' && c <= 'z') raw = std::uint16_t(0x04 + (c - 'a'));
    else if (c >= 'A' && c <= 'Z') raw = std::uint16_t(0x04 + (c - 'A')), modifiers = 0x02;
    else if (c >= '1' && c <= '9') raw = std::uint16_t(0x1E + (c - '1'));
    else if (c == '0') raw = 0x27;
    else if (c == ' ') raw = 0x2C;
    else return false;
    return true;
}

void FeedTypingKey(const KeyEvent& k) {
    if (k.kind == "type") {
        for (char c : k.value) {
            std::uint16_t raw = 0, mods = 0;
            if (GalleryRawKey(c, raw, mods)) kvoUsbKbHostKeyDown(mods, 0, raw);
        }
        return;
    }
    static const struct {
        const char* name;
        std::uint16_t raw;
    } kKeys[] = {{"Backspace", 0x2A}, {"Enter", 0x28}, {"Left", 0x50}, {"Right", 0x4F}, {"Delete", 0x4C},
                 {"Escape", 0x29}};
    for (const auto& key : kKeys)
        if (k.value == key.name) kvoUsbKbHostKeyDown(0, 0, key.raw);
}

void TypingPage(Page& page) {
    TypingState& t = g_Typing;
    t.keyboard.reset();
    t = TypingState();
    Menu* root = MakeRoot(page, "Typing", "GalleryChoices");
    t.entry = new TextEntryMenu(kEmptyText, &g_GalleryControl, kAvailable, &t.nameDone);
    t.entry->ResetTitle(Ascii("Name"));
    t.entry->Field(0).capacity = 16;
    t.entry->SetString(t.name, 0);
    root->AddItem(t.entry);
    auto* alpha = new AlphaNumericTextEntryMenu(kEmptyText, &g_GalleryControl, kAvailable, false, false, &t.alphaDone);
    alpha->ResetTitle(Ascii("Alphanumeric"));
    for (const char* c = "KORVANE"; *c != 0; ++c) t.alpha[c - "KORVANE"] = static_cast<unsigned short>(*c);
    alpha->Field(0).capacity = 16;
    alpha->SetString(t.alpha, 0);
    root->AddItem(alpha);
    auto* popup = new AlphaNumericTextEntryPopupMenu(kEmptyText, &g_GalleryControl, kAvailable, true, false,
                                                     &t.popupStatus);
    popup->ResetTitle(Ascii("Popup entry"));
    popup->Field(0).capacity = 16;
    popup->SetString(t.popup, 0);
    root->AddItem(popup);
    page.shown = {root, t.entry, alpha, popup};
    Menu::SetRootMenu(root);
    root->PostOpen(t.entry, false, false);
    t.keyboard = std::make_unique<UsbKeyboardController>(GetTextInputDevice());
    // The key script's keys, else the page's own: typed, a delete at the
    // end and one inside, then finished.
    t.keys = g_Keys;
    if (t.keys.empty())
        t.keys = {{10, "type", "Kovacs"}, {20, "key", "Backspace"}, {24, "type", "s Jr"}, {30, "key", "Left"},
                  {32, "key", "Left"},    {34, "key", "Delete"},    {40, "key", "Right"}, {45, "key", "Enter"}};
    int f = 70;
    // The alphanumeric entry: keys picked on the grid, the letters switched,
    // then cancelled (its opening text comes back).
    Tap(page.input, f, 0, PAD_DOWN), f += 10;
    Tap(page.input, f, 0, PAD_CROSS), f += 20;
    for (int i = 0; i < 2; ++i, f += 6) Tap(page.input, f, 0, PAD_RIGHT);
    Tap(page.input, f, 0, PAD_CROSS), f += 8;
    Tap(page.input, f, 0, PAD_L1), f += 8;
    Tap(page.input, f, 0, PAD_DOWN), f += 6;
    Tap(page.input, f, 0, PAD_CROSS), f += 10;
    Tap(page.input, f, 0, PAD_TRIANGLE), f += 30;
    // The popup entry: two keys and finished with Start.
    Tap(page.input, f, 0, PAD_DOWN), f += 10;
    Tap(page.input, f, 0, PAD_CROSS), f += 20;
    Tap(page.input, f, 0, PAD_CROSS), f += 6;
    Tap(page.input, f, 0, PAD_RIGHT), f += 6;
    Tap(page.input, f, 0, PAD_CROSS), f += 6;
    Tap(page.input, f, 0, PAD_START), f += 30;
    page.frames = f;
    page.eachFrame = [](int frame) {
        for (const KeyEvent& k : g_Typing.keys)
            if (k.frame == frame) FeedTypingKey(k);
        if (g_Typing.keyboard) g_Typing.keyboard->Update();
    };
}

void TypingPageEnd() { g_Typing.keyboard.reset(); }

// ------------------------------------------------------------ players

// The players page: the demo team's formation on the pitch with its captain and highlight
// markers and a swap, the controller markers, a scrolling column, the stars
// meter at five levels, a menu player turning and zooming and a rigid view
// of a demo mesh.
struct PlayersState {
    StaticTeamData sheet;
    TeamManager team;
    std::unique_ptr<FormationDisplayMarkers> formation;
    MenuPitch pitch;
    ControllerMarker pad;
    ControllerMarkerRect bar;
    MenuGraphicList padPlace;
    MenuScrollColumn column;
    std::vector<std::unique_ptr<MenuScrollColumn::Entry>> entries;
    std::vector<std::unique_ptr<StarsLevelMeter>> stars;
    MenuGraphicList starRow;
    std::unique_ptr<MenuPlayer> player;
    std::unique_ptr<MenuRenderRigidMesh> rigid;
    Matrix44 rigidWorld{}, rigidTurn{};
    std::vector<LightSet*> lights;
    void* playerTextures = nullptr;  // the skins and boots, as the front end loads them
    bool meshes = false;
    float rigidAngle = 0.0f;
};
std::unique_ptr<PlayersState> g_Players;

// The rigid view's model: the demo figure, lit by the menus' light set.
constexpr const char* kMenuRigidModel = "HUMANOID";

const char* const kMenuHardBody[] = {"SHIRT_TORSO", "SHORTS_SHIRT_IN", "LF_SSLEEVE", "RT_SSLEEVE", "LF_ARM", "RT_ARM",
                                     "LF_MID_LEG", "RT_MID_LEG", "LF_BOOT", "RT_BOOT", "HEAD"};
const char* const kMenuSoftBody[] = {"LF_FIST", "RT_FIST"};

class PlayersRoot : public Menu {
public:
    using Menu::Menu;
    void DisplayMenu() override {
        Menu::DisplayMenu();
        PlayersState& p = *g_Players;
        for (MenuGraphic* g : {static_cast<MenuGraphic*>(&p.pitch), static_cast<MenuGraphic*>(p.formation.get()),
                               static_cast<MenuGraphic*>(&p.padPlace), static_cast<MenuGraphic*>(&p.column),
                               static_cast<MenuGraphic*>(&p.starRow)})
            m_Graphics.Add(g);
        if (p.player) m_Graphics.Add(p.player.get());
        if (p.rigid) m_Graphics.Add(p.rigid.get());
    }
};

// The front end's light sets, as its render task reads them.
void LoadPlayersLights(PlayersState& p) {
    XmlFile file("\\resources\\menus\\defaultlightset.xml");
    XmlNode* root = file.RootNode();
    if (root == nullptr) {
        std::printf("gallery: no menu light sets\n");
        return;
    }
    XmlNodeList list;
    root->SelectNodes("LIGHT_SET", list);
    for (XmlNode* node = list.NextNode(); node != nullptr; node = list.NextNode()) {
        auto* set = new LightSet(*node);
        References::AddReference(set->GetLabel(), 3, set);
        p.lights.push_back(set);
    }
}

// The level-0 bodies in the first managers, as the front end's people step
// loads them.
bool LoadPlayersBodies() {
    const int read = LoadMenuPeopleMeshes("MenuSoftSkinned.xml", "resources/entity/player/");
    bool all = read > 0;
    for (const char* name : kMenuHardBody)
        all = all && HardSkinnedManager::ReferenceMesh((std::string(name) + "_high").c_str()) != nullptr;
    for (const char* name : kMenuSoftBody)
        all = all && SoftSkinnedManager::ReferenceMesh((std::string(name) + "_high").c_str()) != nullptr;
    return all;
}

void PrintStars(const StarsLevelMeter& meter) {
    int full = 0, half = 0;
    for (const MenuGraphicInstance& star : meter.m_Stars) {
        if (star.HasLabel("star")) ++full;
        else if (star.HasLabel("star_half")) ++half;
    }
    kvoPrintf("Stars: level %g full %d half %d\n", double(meter.m_Level), full, half);
}

void PrintFormation(const FormationDisplayMarkers& f) {
    for (int i = 0; i < FormationDisplayMarkers::kSlots; ++i)
        kvoPrintf("Formation: marker %d %d %d\n", i, int(f.m_Markers[i].m_Position.x * 512.0f),
                  int(f.m_Markers[i].m_Position.y * 512.0f));
}

void PrintView(const MenuPlayer& player) {
    const MenuMultiPassBitmap* pic = player.m_pPicture;
    kvoPrintf("View: player slot %d box %d %d %d %d\n", player.m_ViewSlot, int(pic->m_TopLeft.x * 512.0f),
              int(pic->m_TopLeft.y * 512.0f), int(pic->m_BottomRight.x * 512.0f), int(pic->m_BottomRight.y * 512.0f));
}

void PlayersPage(Page& page) {
    g_Players = std::make_unique<PlayersState>();
    PlayersState& p = *g_Players;
    page.owned.push_back(std::make_unique<PlayersRoot>(Ascii("Players"), &g_GalleryControl, kAvailable, "GalleryPage"));
    Menu* root = page.owned.back().get();
    page.shown.push_back(root);
    // The demo team, in a formation of the catalogue.
    if (gFormationCatalogue.GetFormationCount() == 0) {
        gFormationCatalogue.LoadFormations();
        gFormationCatalogue.LoadSubFormations();
    }
    gStatsDatabase.FillTeamSheetFull(0, p.sheet);
    p.team.SetTeam(&p.sheet);
    // The pitch on the left half, the lines across it from the left goal.
    p.pitch.SetPosition(0.02f, 0.26f);
    p.pitch.Setup();
    p.formation = std::make_unique<FormationDisplayMarkers>(root);
    FormationDisplayMarkers& f = *p.formation;
    f.m_Reversed = 0;
    f.m_Horizontal = 0;
    f.SetScale(1.3f);
    f.SetPosition(0.02f, 0.26f);
    f.m_LinePoints[0] = NDCPoint(0.17f, 0.026f);
    f.m_LinePoints[1] = NDCPoint(0.28f, 0.026f);
    f.m_LinePoints[2] = NDCPoint(0.39f, 0.026f);
    f.SetTeamManager(&p.team);
    f.Setup();
    f.SetHighlightSlot(5);
    f.SetMarkedSlot(9);
    PrintFormation(f);
    // The controller markers below the pitch.
    p.padPlace.RemoveFlag(MenuGraphic::kOwnsChildren);
    p.padPlace.SetPosition(0.04f, 0.64f);
    p.pad.m_TotalFrames = 20;
    p.pad.m_Colour0 = 0x80808080u;
    p.pad.m_Colour1 = 0x804080FFu;
    p.pad.m_Scale0 = 1.0f;
    p.pad.m_Scale1 = 1.4f;
    p.pad.m_Angle1 = 0.5f;
    p.bar.m_TotalFrames = 20;
    p.bar.m_Colour0 = 0x80303030u;
    p.bar.m_Colour1 = 0x8020C0F0u;
    p.bar.m_Width0 = 0.02f;
    p.bar.m_Width1 = 0.3f;
    p.bar.m_LayoutMode = 1;
    p.bar.m_Rect.SetWH(0.02f, 0.02f);
    p.padPlace.Add(&p.pad);
    p.padPlace.Add(&p.bar);
    // A scrolling column of the squad's names on the right of the pitch.
    p.column.SetPosition(0.55f, 0.24f);
    p.column.m_Width = 0.2f;
    p.column.m_Height = 0.16f;
    p.column.m_ScrollStep = 0.002f;
    p.column.m_Format.m_Font = 0;
    p.column.m_Format.m_TextScale = 0.8f;
    p.column.m_Format.m_Colour = MenuGraphic::kDefaultColour;
    p.column.m_Format.SetPosition(0.55f, 0.24f + 0.03f);
    for (int i = 0; i < 11; ++i) {
        auto e = std::make_unique<MenuScrollColumn::Entry>();
        if (const StaticPlayerData* pl = p.team.GetPlayer(i, false)) pl->GetFullName(&e->m_Source);
        else e->m_Source = Ascii("Player " + std::to_string(i + 1));
        p.column.AddEntry(e.get());
        p.entries.push_back(std::move(e));
    }
    p.column.Setup();
    // The stars at five levels down the right.
    p.starRow.RemoveFlag(MenuGraphic::kOwnsChildren);
    p.starRow.SetPosition(0.8f, 0.26f);
    const float levels[5] = {0.0f, 0.3f, 0.5f, 0.9f, 1.0f};
    for (int i = 0; i < 5; ++i) {
        auto meter = std::make_unique<StarsLevelMeter>(1);
        meter->SetLevel(levels[i]);
        meter->SetXY(0.0f, 0.045f * float(i));
        meter->Setup();
        PrintStars(*meter);
        p.starRow.Add(meter.get());
        p.stars.push_back(std::move(meter));
    }
    // The 3D views: the run's skinned managers and animation pools, the
    // targets, the lights, the bodies and the demo meshes.
    static bool s_PeopleMade = false;
    if (!s_PeopleMade) {
        s_PeopleMade = true;
        SkinnedManagers::Create();
        IAL0_CreatePools();
        IAL0_InitAngleLimits();
    }
    TexManager::SetVramLayout(0);
    MenuPlayer::CreateRenderTargets();
    MenuRenderRigidMesh::CreateRenderTarget();
    LoadPlayersLights(p);
    ShaderLibrary::LoadShaderFile("globalshaders.xml", "resources\\", "OutGame");
    ShaderLibrary::SortAndIndexShaders();
    if (OpenMeshDescription("resource.xml", "resources/global/")) {
        p.meshes = LoadMeshObjectByLabel(kMenuRigidModel, "resources/global/") != nullptr;
        CloseMeshDescription();
    }
    p.playerTextures = ChunkFile::Load("playertextures");
    if (!LoadPlayersBodies()) std::printf("gallery: the menu player's bodies did not all load\n");
    // The player takes the second view (a first player holds slot 0 while
    // it is made), so that the rigid view's picture shows its own target.
    auto holder = std::make_unique<MenuPlayer>(1, NDCPoint(0.0f, 0.0f), NDCPoint(0.1f, 0.1f), nullptr, nullptr, false);
    p.player = std::make_unique<MenuPlayer>(1, NDCPoint(0.3f, 0.6f, 0.5f), NDCPoint(0.64f, 0.98f, 0.5f), nullptr,
                                            nullptr, false);
    holder.reset();
    for (const char* name : kMenuHardBody) p.player->AddHardMesh((std::string(name) + "_high").c_str(), 0);
    for (const char* name : kMenuSoftBody) p.player->AddSoftMesh((std::string(name) + "_high").c_str(), 0);
    if (!p.player->SetUsingAnimation(MenuPlayer::kStand)) std::printf("gallery: no menu animation 0012\n");
    PrintView(*p.player);
    Matrix44Vu0::Identity(p.rigidWorld);
    Matrix44Vu0::Identity(p.rigidTurn);
    RigidMesh* mesh = GetRigidMesh(kMenuRigidModel);
    if (mesh == nullptr) std::printf("gallery: no rigid mesh %s\n", kMenuRigidModel);
    p.rigid = std::make_unique<MenuRenderRigidMesh>(1, mesh, NDCPoint(0.7f, 0.62f, 0.5f), NDCPoint(0.96f, 0.94f, 0.5f),
                                                    &p.rigidWorld, &p.rigidTurn, nullptr);
    Menu::SetRootMenu(root);
    page.frames = 200;
    page.eachFrame = [](int frame) {
        PlayersState& s = *g_Players;
        IAL0_BeginFrame();
        if (s.player) {
            MenuPlayer& pl = *s.player;
            // Turning the short way (to 350 from 0), then zooming between presets.
            if (frame == 10) pl.m_RotationTarget.y = 350.0f;
            if (frame == 40) pl.m_RotationTarget.y = 200.0f;
            if (frame == 60) {
                pl.m_FocalTarget = MenuPlayer::m_ZoomFocalTo[1];
                pl.m_PositionTarget = MenuPlayer::m_ZoomPosTo[1];
            }
            if (frame == 100) {
                pl.m_FocalTarget = MenuPlayer::m_ZoomFocalTo[3];
                pl.m_PositionTarget = MenuPlayer::m_ZoomPosTo[3];
                if (!pl.SetUsingAnimation(MenuPlayer::kTurnWithBall)) std::printf("gallery: no menu animation 0500\n");
            }
            if (frame == 150) {
                pl.m_FocalTarget = MenuPlayer::m_ZoomFocalTo[0];
                pl.m_PositionTarget = MenuPlayer::m_ZoomPosTo[0];
                pl.m_RotationTarget.y = 20.0f;
            }
            pl.UpdateModel();
        }
        // The rigid model turns in front of its camera.
        s.rigidAngle += 0.03f;
        Matrix44Vu0::Identity(s.rigidTurn);
        Matrix44Vu0::AppendRotY(s.rigidTurn, s.rigidAngle);
        // The figure stands 186 units tall: its middle in front of the camera.
        s.rigidWorld = s.rigidTurn;
        s.rigidWorld.m[3][1] = -93.0f;
        s.rigidWorld.m[3][2] = -340.0f;
        // Two starters swap, then swap back; the controller markers switch.
        if (frame == 30 || frame == 110) {
            s.team.SwapSquadPositions(2, 7);
            s.formation->AnimateSwap(2, 7);
            kvoPrintf("Formation: swap 2 7 blank %lu\n", static_cast<unsigned long>(kvoVBlankCount()));
        }
        if (frame == 20) s.pad.SetActive(false), s.bar.SetActive(false);
        if (frame == 90) s.pad.SetActive(true), s.bar.SetActive(true);
        if (frame == 47) PrintFormation(*s.formation);
        IAL0_EndFrame();
    };
}

void PlayersPageEnd() {
    if (!g_Players) return;
    if (!kvoDmaLastError(KVO_DMA_VIF1).empty()) std::printf("gallery: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
    PlayersState& p = *g_Players;
    p.player.reset();
    p.rigid.reset();
    // The bodies go with the page that loaded them.
    HardSkinnedManager::RemoveMeshesInGroup(kMenuPeopleMeshGroup);
    SoftSkinnedManager::RemoveMeshesInGroup(kMenuPeopleMeshGroup);
    MenuPlayer::DeleteRenderTargets();
    MenuRenderRigidMesh::DeleteRenderTarget();
    if (p.playerTextures != nullptr) Free(p.playerTextures);
    for (LightSet* set : p.lights) {
        References::RemoveReference(set->GetLabel(), 3);
        delete set;
    }
    p.lights.clear();
    g_Players.reset();
}

bool LoadDatabase() {
    TransfersMarket::m_transfersMarketState = 0;
    gpSeason = &gSeason;
    LoadStatsWeightings("stats\\StatsWeightings.xml");
    gStatsDatabase.Initialise();
    gStatsDatabase.LoadDataForOutgame();
    return gStatsDatabase.GetNumPlayers() > 0;
}

// The fonts, the game texts, the database and the menus' chunk handlers, in
// the front end's state with no inactivity exit (the runs wait for their
// input). Returns the texts' file, the caller's to free.
char* PrepareMenus() {
    FontManager::m_fm.LoadMenuFonts();
    MenuGraphic::SetFontManager(&FontManager::m_fm);
    TexManager::UploadPendingTextures();
    std::uint32_t size = 0;
    char* text = static_cast<char*>(LoadFile_func(nullptr, "text/english.dat", &size));
    InitialiseTextSystem(TEXT_SYSTEM_TABLE, size ? text : nullptr, size);
    if (!LoadDatabase()) std::printf("gallery: no players in the database\n");
    ChunkFile::RegisterHandler(ChunkFile::Tag("mxml"), &Menu::LoadLayoutChunk);
    ChunkFile::RegisterHandler(ChunkFile::Tag("mcur"), &Menu::LoadCursorChunk);
    ChunkFile::RegisterHandler(ChunkFile::Tag("msym"), &Menu::LoadMenuSymbolChunk);
    ChunkFile::RegisterHandler(ChunkFile::Tag("lsym"), &Menu::LoadLegendSymbolChunk);
    ChunkFile::RegisterHandler(ChunkFile::Tag("mpim"), &Menu::LoadBitmapChunk);
    Menu::m_IsOutGame = true;
    gInactivityLimit = 0xFFFF;
    return text;
}

// The front end's titles, legends and colours over freshly loaded menu
// resources, and the square on the titles' line.
void LoadMenuLook() {
    MenuSetup::ReadMenuOptions(MenuSetup::GetMenuOptionsFile());
    if (Menu::AddGeneralSymbol("title_square"))
        Menu::mGeneralSymbols.Last()->SetPosition(0.0f, Menu::mTitleFormatString.m_Position.y + 0.012f);
}

// One frame's pads from the script's presses and releases.
struct ScriptedPads {
    LocalPadDevice pads[2];
    ControllerTable table;
    std::uint16_t held[2] = {0, 0};
    ScriptedPads() {
        table.m_Devices[0] = &pads[0];
        table.m_Devices[1] = &pads[1];
    }
    void Step(const std::vector<PadEvent>& input, int frame) {
        for (const PadEvent& e : input)
            if (e.frame == frame)
                held[e.port] = e.press ? std::uint16_t(held[e.port] | e.bits) : std::uint16_t(held[e.port] & ~e.bits);
        for (int p = 0; p < 2; ++p) {
            pads[p].BeginFrame();
            pads[p].m_Buttons = held[p];
            pads[p].UpdateHoldCounters();
        }
    }
};

// The view ports of the menus on show, each once.
std::vector<ViewPort*> PortsOnShow(const std::vector<Menu*>& menus) {
    std::vector<ViewPort*> ports;
    for (Menu* m : menus) {
        if (m == nullptr || !Menu::IsOnDisplay(m->m_StreamNumber, m)) continue;
        ViewPort* port = m->GetViewPort();
        if (port != nullptr && std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
    }
    return ports;
}

int RunPage(const std::string& name, Framer& framer, const std::vector<PadEvent>* script, int frames) {
    Page page;
    page.name = name;
    if (name == "tables") TablesPage(page);
    else if (name == "twin") TwinPage(page);
    else if (name == "freetext") FreeTextPage(page);
    else if (name == "players") PlayersPage(page);
    else if (name == "choices") ChoicesPage(page);
    else if (name == "popups") PopupsPage(page);
    else if (name == "typing") TypingPage(page);
    else return -1;
    const std::vector<PadEvent>& input = script != nullptr ? *script : page.input;
    const int total = frames > 0 ? frames : page.frames;
    ScriptedPads pads;
    int failures = 0;
    std::vector<std::uint8_t> sheetFrame;
    kvoPrintf("Gallery: page %s blank %lu\n", name.c_str(), static_cast<unsigned long>(kvoVBlankCount()));
    for (int frame = 0; frame < total; ++frame) {
        pads.Step(input, frame);
        if (page.eachFrame) page.eachFrame(frame);
        Menu::ProcessMenuStreams(pads.table);
        Menu::DisplayMenus();
        const std::vector<ViewPort*> ports = PortsOnShow(page.shown);
        TexManager::UploadPendingTextures();
        const bool dump = frame % kDumpEvery == 0;
        if (!framer.Draw(ports, dump)) ++failures;
        if (dump && frame <= total * 2 / 3) sheetFrame = framer.Grab();
        kvoVBlankStep();
    }
    framer.sheet.push_back(std::move(sheetFrame));
    // Every menu of the page lets go of its cursor and symbols before the
    // resources go (the always-displayed table is on no stack).
    for (Menu* m : page.shown)
        if (m != nullptr) m->Exit();
    Menu::ReleaseAll();
    Menu::SetRootMenu(nullptr);
    Menu::mStaticAnimManager.KillAll();
    for (int s = 0; s < Menu::kStreams; ++s) Menu::ClearStream(std::uint8_t(s));
    page.owned.clear();
    PlayersPageEnd();
    ChoicesPageEnd();
    TypingPageEnd();
    return failures;
}

}  // namespace

int Gallery(const std::string& pageName, const std::string& dir, const std::string& padsFile,
            const std::string& keysFile, int frames) {
    std::filesystem::create_directories(dir);
    std::vector<PadEvent> script;
    if (!padsFile.empty() && !ReadPadScript(padsFile, script)) {
        std::printf("error: no pad script %s\n", padsFile.c_str());
        return 1;
    }
    if (!keysFile.empty() && !ReadKeyScript(keysFile, g_Keys)) {
        std::printf("error: no key script %s\n", keysFile.c_str());
        return 1;
    }
    char* text = PrepareMenus();
    Framer framer;
    framer.dir = dir;
    std::vector<std::string> pages;
    if (pageName == "all") pages = {"choices", "popups", "typing", "tables", "twin", "freetext", "players"};
    else pages = {pageName};
    int failures = 0;
    for (const std::string& p : pages) {
        // Each page opens on freshly loaded menu resources (a page's end
        // releases them).
        void* resources = ChunkFile::Load("menuresources");
        void* outgame = ChunkFile::Load("outgame");
        void* gallery = ChunkFile::Load("gallery");
        if (gallery == nullptr) std::printf("gallery: the gallery chunk file is missing\n");
        LoadMenuLook();
        const int f = RunPage(p, framer, pageName == "all" || padsFile.empty() ? nullptr : &script, frames);
        if (f < 0) {
            std::printf("error: no gallery page %s\n", p.c_str());
            return 2;
        }
        failures += f;
        Free(resources);
        Free(outgame);
        if (gallery != nullptr) Free(gallery);
    }
    if (pageName == "all" && !framer.WriteSheet()) ++failures;
    std::printf("gallery: %d frames written to %s%s\n", framer.written, dir.c_str(),
                pageName == "all" ? ", sheet.png" : "");
    Menu::m_IsOutGame = false;
    if (text != nullptr) Free(text);
    return failures ? 1 : 0;
}

// ------------------------------------------------------------ online

namespace {

bool ReadOnlinePassword(const std::string& file, std::string& password) {
    std::ifstream in(file);
    if (!in || !std::getline(in, password)) return false;
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
}

std::atomic<bool> g_OnlinePolling{false};

}  // namespace

// menutool online: logged in through the game's online steps, a main menu
// stand-in with two menus over it runs at 50 frames a second with the
// lobby's event poll, until the lobby goes and the menus drop back.
int OnlineRun(const std::string& url, const std::string& user, const std::string& passwordFile,
              const std::string& dir, int frames, const std::string& padsFile) {
    std::string password;
    if (!ReadOnlinePassword(passwordFile, password)) {
        std::printf("error: no password on the first line of %s\n", passwordFile.c_str());
        return 1;
    }
    std::vector<PadEvent> script;
    if (!padsFile.empty() && !ReadPadScript(padsFile, script)) {
        std::printf("error: no pad script %s\n", padsFile.c_str());
        return 1;
    }
    if (!ConfigureLobby(url, "")) {
        std::printf("error: %s is not a lobby server address (http://HOST)\n", url.c_str());
        return 2;
    }
    std::filesystem::create_directories(dir);
    kvoEzNetRegisterModules();
    OutgameStaticInit();
    char* text = PrepareMenus();
    void* resources = ChunkFile::Load("menuresources");
    void* outgame = ChunkFile::Load("outgame");
    void* gallery = ChunkFile::Load("gallery");
    LoadMenuLook();
    // Real time from here: the vertical blank runs while a lobby call
    // blocks the main thread, so the busy thread and its flips can.
    kvoSetVBlankMode(KvoVBlankMode::Timer);

    // The main menu stand-in (title 1, one entry, not available), and two
    // menus opened over it.
    Menu root(1, &g_GalleryControl, kAvailable, "GalleryChoices");
    root.AddItem(new FunctionItem(2088, &g_GalleryControl, &FalseFunc));
    Menu first(2089, &g_GalleryControl, kAvailable, "GalleryChoices");
    first.AddItem(new FunctionItem(2071, &g_GalleryControl, kAvailable));
    Menu second(2088, &g_GalleryControl, kAvailable, "GalleryChoices");
    second.AddItem(new FunctionItem(2087, &g_GalleryControl, kAvailable));
    first.SetParent(&root);
    second.SetParent(&first);
    NonconfirmBoxPopup* box = root.CreateMessagePopup(UnicodeString());
    box->positionRelativeToParent = 0;
    box->SetWindow(0.1f, 0.4f, 0.8f, 0.3f);
    Menu::SetRootMenu(&root);
    StorableHandler lobbyEvents;
    StorableHandlerMaker::ConstructFunctionHandler(lobbyEvents, &MenuLobbyEventHandler);
    HandlerList::Add(gEventManager.m_LobbyEvents, lobbyEvents);

    const int link = OnlineFlow::GoOnline(nullptr);
    std::printf("online: link %d\n", link);
    const int login = link == 0 ? OnlineFlow::Login(user.c_str(), password.c_str()) : -1;
    std::printf("online: login %d %s\n", login, login >= 0 ? OnlineFlow::LoginResultName(login) : "no link");
    std::fflush(stdout);
    // The display's wait thread polls the lobby in the game; here a thread
    // of the tool's own does.
    g_OnlinePolling.store(true);
    std::thread poller([] {
        while (g_OnlinePolling.load()) {
            QandrimexUtils::PollEventsOfInstance();
            kvoDelayThread(20000);
        }
    });

    Framer framer;
    framer.dir = dir;
    ScriptedPads pads;
    int failures = 0;
    int boxOpened = -1, readyFrame = -1;
    const int total = frames > 0 ? frames : 3000;
    for (int frame = 0; frame < total; ++frame) {
        if (frame == 5) root.PostOpen(&first, false, false);
        if (frame == 15) first.PostOpen(&second, false, false);
        // The player's Cross a second after the drop back's box opened.
        if (padsFile.empty() && boxOpened >= 0 && frame == boxOpened + 50) Tap(script, frame, 0, PAD_CROSS);
        pads.Step(script, frame);
        Menu::ProcessMenuStreams(pads.table);
        Menu::DisplayMenus();
        if (boxOpened < 0 && Menu::CurrentMenu[0] == box) boxOpened = frame;
        if (readyFrame < 0 && boxOpened >= 0 && !sbDroppingBackToMainMenu) readyFrame = frame;
        TexManager::UploadPendingTextures();
        const bool dump = frame % kDumpEvery == 0;
        if (!framer.Draw(PortsOnShow({&root, &first, &second, box}), dump)) ++failures;
        kvoWaitVBlank();
        // Half a second after the box closed is enough to see.
        if (readyFrame >= 0 && frame >= readyFrame + 25) break;
    }
    g_OnlinePolling.store(false);
    poller.join();
    HandlerList::Remove(gEventManager.m_LobbyEvents, lobbyEvents);
    const MenuBusyCounts busy = GetMenuBusyCounts();
    std::printf("Busy: updates %u flips %u\n", busy.updates, busy.flips);
    if (NetLink::Instance().m_LoggedIn != 0) OnlineFlow::GoOffline();
    std::printf("online: %d frames written to %s; %s\n", framer.written, dir.c_str(),
                readyFrame >= 0 ? "dropped back and closed" : boxOpened >= 0 ? "dropped back" : "no drop back");
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    for (Menu* m : {static_cast<Menu*>(box), &second, &first, &root}) m->Exit();
    Menu::ReleaseAll();
    Menu::SetRootMenu(nullptr);
    Menu::mStaticAnimManager.KillAll();
    for (int s = 0; s < Menu::kStreams; ++s) Menu::ClearStream(std::uint8_t(s));
    Free(resources);
    Free(outgame);
    if (gallery != nullptr) Free(gallery);
    Menu::m_IsOutGame = false;
    if (text != nullptr) Free(text);
    return failures != 0 || login != 0 ? 1 : 0;
}
