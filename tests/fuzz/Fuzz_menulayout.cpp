// The menu layouts: each input is a ".cml" image read as a menu graphic
// list (set up, measured and drawn into a draw list), as a shape element
// tree whose drawables are made into graphics, as a screen layout (loaded
// as the layout chunk does, read by a menu with items, laid out and
// displayed; and read by a yes/no box, a message box and a text entry
// keyboard, as their layouts; and by a scrolling table with its column,
// scroll bar and cell keys, a free-text popup wrapping and drawing a text,
// and a twin menu placing its halves) and as a menu options file (its
// standard colours).
#include "foundation/XmlDocument.h"
#include "foundation/XmlFile.h"
#include "menuframework/Menu.h"
#include "menuframework/MultiLineTextPopup.h"
#include "menuframework/TablePopupMenu.h"
#include "menuframework/TwinMenu.h"
#include "menuframework/PopupMenu.h"
#include "menuframework/TextEntry.h"
#include "foundation/XmlNode.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/graphics/ShapeElements.h"
#include "render/frame/DrawList.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size()) || doc.RootNode() == nullptr) return 0;
    {
        MenuGraphicList list;
        list.Read(doc.RootNode());
        list.CalcWH();
        alignas(16) static std::uint8_t heap[1 << 16];
        DrawList draw;
        draw.Begin(heap, nullptr, sizeof heap);
        list.Draw(nullptr, draw, nullptr);
    }
    XML_BORDERS tree;
    if (ReadShapeTree(doc.RootNode(), tree)) {
        MenuGraphicList made;
        made.CreateList(tree.SHAPES, 0);
        made.CalcWH();
    }
    if (Menu::AddLayout(data, std::uint32_t(size), "fuzzlayout")) {
        Menu menu(1, nullptr, &TrueFunc, "fuzzlayout");
        for (int i = 0; i < 3; ++i) menu.AddItem(new DumbItem(1307, nullptr, &TrueFunc));
        menu.Setup();
        menu.Format();
        menu.StandardDisplay(nullptr);
        menu.CursorDown();
        menu.Exit();
        // The boxes and the keyboard read their own keys of the layout.
        ConfirmPopup box(2091, nullptr, &TrueFunc);
        box.m_pXmlName = box.layoutName = "fuzzlayout";
        box.Setup();
        box.StandardDisplay(nullptr);
        box.Exit();
        NonconfirmBoxPopup message(1307, nullptr, &TrueFunc, false);
        message.m_pXmlName = message.layoutName = "fuzzlayout";
        message.SetModifiedString(GetText(478));
        message.Setup();
        message.Exit();
        unsigned short name[16] = {'A', 'B', 0};
        bool done = false;
        TextEntryMenu entry(2091, nullptr, &TrueFunc, &done, nullptr, "fuzzlayout");
        entry.Field(0).capacity = 16;
        entry.SetString(name, 0);
        entry.Setup();
        entry.StandardDisplay(nullptr);
        entry.CursorDown();
        entry.Exit();
        // The tables read their column and scroll bar keys.
        SimpleTablePopupMenuWithScrollBar table(1307, nullptr, &TrueFunc, true, 12, 4);
        table.m_pXmlName = "fuzzlayout";
        table.readSymbols = 1;
        table.SetNumDisplayRows(5);
        for (unsigned short r = 0; r < 12; ++r) table.AddString(r, static_cast<unsigned char>(r % 4), "cell");
        table.Setup();
        table.RecreateScrollBar();
        table.topRow = 6;
        table.UpdateScrollBar();
        table.StandardDisplay(nullptr);
        table.RefreshSelectedRow(true);
        table.Exit();
        SortableTablePopupMenu stats(1307, nullptr, &TrueFunc, false, 3, 2);
        stats.m_pXmlName = "fuzzlayout";
        stats.Setup();
        stats.ScrollUp();
        stats.StandardDisplay(nullptr);
        stats.Exit();
        // The free-text popup reads its keys (at the root and under a
        // name) and lays out a text in the box they give.
        for (const char* defaults : {static_cast<const char*>(nullptr), "FREETEXT"}) {
            MultiLineEditableTextPopupMenuWithCursor text(1307, nullptr, &TrueFunc, "fuzzlayout", defaults);
            text.SetDrawSymbols(true);
            text.Setup();
            UnicodeString words;
            words.BuildFromAsciiString("a few words\nand a verylongwordthatdoesnotfit at the end ");
            text.SetString(words);
            text.SetLinearCursorPos(12);
            text.FormatString();
            text.CursorDown();
            text.CursorUp();
            text.CanScrollDown();
            text.Exit();
        }
        TwinMenu twin(1307, nullptr, &TrueFunc, "fuzzlayout");
        twin.SetTwins(new Menu(1307, nullptr, &TrueFunc, "fuzzlayout"), new Menu(1307, nullptr, &TrueFunc, "fuzzlayout"));
        twin.Setup();
        twin.Format();
        twin.Exit();
        Menu::ClearLayoutFiles();
    }
    std::vector<std::uint8_t> options(data, data + size);
    XmlFile file;
    if (file.Attach(options.data(), options.size())) Menu::ReadStandardColours(file);
    return 0;
}
