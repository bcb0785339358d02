// Menu screens and the menu driver. A Menu is a MenuItem that owns a list of
// items, lays them out from its layout (the DEFAULTVALUES of its XML file),
// moves a cursor over them, draws itself with its title, legend and symbols
// into a view port, and opens and closes with transitions: never at once,
// but through delayed call-backs on the shared animations, so that the
// leaving screen's transition plays first.
//
// Menus stand in three streams: stream 0 holds the main stack (the front
// end's or a match's), streams 1 and 2 the halves of a twin screen. Each
// frame the driver runs the shared animations, the current menu of every
// stream, counts the frames without input (the program's inactivity exit)
// and carries out the pending stack request (mMenuState).
#pragma once

#include "menuframework/MenuCursor.h"
#include "menuframework/MenuItem.h"
#include "menuframework/MenuItemControl.h"
#include "menuframework/anim/MenuAnim.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/graphics/MenuString.h"

#include <cstdint>

class BitMapStore;
class NonconfirmBoxPopup;
class ChunkEntry;

// The layout's symbol instances: a graphic list read from SYMBOLS.
using MenuInstanceList = MenuGraphicList;

struct ControllerTable;
class PrivateReferences;
class XmlFile;
class XmlNode;

// The launcher's inactivity limit in frames (its seconds times the frame
// rate, kept to 16 bits by the start-up); 0 is reached at the first frame.
extern std::uint16_t gInactivityLimit;
// Raised by the menu driver when the count of frames without input reaches
// gInactivityLimit; the main loop then ends the program.
extern int gInactivityQuit;

class Menu : public MenuItem {
public:
    static constexpr int kStreams = 3;
    static constexpr int kStackSize = 64;
    enum Options : std::uint8_t {
        kWrap = 0x1, kHideUnavailable = 0x2, kAllControllers = 0x4, kShowMarkedUnavailable = 0x20,
        kRestOnUnavailable = 0x40,
    };
    enum State : std::int32_t { kActive = 0, kClosing = 1, kExited = 2 };
    static const MenuInfo m_Info;

    explicit Menu(TextID title = 0, MenuItemControl* control = nullptr, Availability isAvailable = nullptr,
                  const char* xmlName = nullptr);
    Menu(const UnicodeString& title, MenuItemControl* control, Availability isAvailable, const char* xmlName);
    ~Menu() override;

    // ---- as an item of another menu: select opens it.
    void Execute(ControllerTable& pads) override;
    ViewPort* GetViewPort() override;
    void SetEditable(bool on) override;

    // ---- per frame
    virtual void DisplayMenu();
    virtual void ProcessMenu(ControllerTable& pads);

    // ---- items
    virtual int AddItem(MenuItem* item);
    virtual int PrependItem(MenuItem* item);
    // An index past the item count appends.
    virtual int InsertItem(MenuItem* item, int index);
    virtual void Reset();
    virtual void Setup();
    virtual void Exit();
    virtual void ReadXml(const char* name);
    virtual void ReadDefaultValues(const XmlNode* node);
    virtual void AfterCloseTransition() {}
    virtual void SetControllerID(std::uint8_t id) { m_ControllerId = id; }
    virtual void OpenViewPort();
    virtual void CloseViewPort() {}
    virtual void DeleteViewPort();
    virtual void SetWindowXY(float x, float y) { m_WindowX = x, m_WindowY = y; }
    virtual void SetWindow(float x, float y, float w, float h) { m_WindowX = x, m_WindowY = y, m_Width = w, m_Height = h; }
    virtual void FormatText(MenuItem* item) { item->Format(m_ItemFormat); }
    using MenuItem::Format;
    virtual void Format();

    // ---- opening and closing
    virtual void PostOpen(Menu* target, bool afterTransition, bool playSound);
    virtual void PostClose(Menu* target, bool afterTransition, bool playSound);
    void PostClearStream(Menu* target);
    virtual void NonConfirmedOpen();
    virtual void NonConfirmedClose();
    virtual void TriggerOpenTransition(bool forward);
    virtual void TriggerCloseTransition(bool forward);
    virtual void Open();
    virtual void Close();
    virtual void ReOpen();
    virtual void ReOpenSpecial() {}

    // ---- selection
    virtual void SetSelected(MenuItem* item);
    virtual void SetSelectedBackwards(MenuItem* item);
    virtual void UpdateCursor();
    virtual void ResetSelected() { m_pSelected = nullptr; }
    virtual void CreateLegend();
    virtual void ProcessPossibleIdleState();
    virtual MenuItem* GetSelected() const { return m_pSelected; }
    virtual void CursorUp();
    virtual void CursorDown();
    virtual void StandardDisplay(ViewPort* viewport);
    virtual void DisplayTitle(MenuGraphicList& list) { list.Add(&m_Title); }
    virtual void AlphaMenu(unsigned start, unsigned frames, unsigned char alpha);
    virtual MenuString& ConfirmPopupPos() { return m_ConfirmString; }
    virtual void UsePlayer2Cursor();
    virtual void SetInTransition(const char* name);
    virtual void SetOutTransition(const char* name);
    virtual void SetLegendTransition(const char* name);
    virtual void CheckForScrollUp();
    virtual void CheckForScrollDown();
    virtual bool CanScrollUp() { return true; }
    virtual bool CanScrollDown() { return true; }
    // Popups that are always displayed stop being drawn.
    virtual void SetAlwaysDisplayOff(int on) { (void)on; }

    void DeleteItem(MenuItem* item);
    void DeleteAllItems();
    void RemoveAllItems();
    int GetItemPositionInMenu(const MenuItem* item) const;
    int GetItemRelativePositionInMenu(const MenuItem* item) const;
    int GetNumAvailableItems() const;
    MenuItem* FirstAvailableItem() const;
    virtual MenuItem* FirstDisplayedItem();
    MenuItem* LastDisplayedItem();
    bool IsWrapMove(const MenuItem* from, const MenuItem* to);
    std::uint16_t GetKeys(ControllerTable& pads);
    std::uint16_t GetAggregateKeys(ControllerTable& pads);
    void HideCursor();
    void ShowCursor();
    void AddSpacer() { AddItem(GetSpacer()); }
    MenuItem* GetSpacer();
    void RecreateLegend();
    void UpdateTitleString();
    void SetInfoString(const UnicodeString& text);
    void SetInfoString(TextID id);
    // The menu's message box, made on the first call (the menu owns it),
    // showing the text; the caller opens it (PostOpen).
    NonconfirmBoxPopup* CreateMessagePopup(const UnicodeString& text, bool upperCase = false);
    Menu* SearchForMenuByTitle(TextID id);
    void ClaimActiveController();
    // The debug line of a select on an item of the menu.
    void LogSelect(const MenuItem* item) const;
    // The title's text as the debug lines show it.
    void TitleAscii(char* out, std::size_t size) const;
    // Shown when the item list or its layout says so.
    bool IsShown(MenuItem* item) const;
    MenuItem* LastItem() const;
    int ItemCount() const { return m_ItemCount; }
    MenuItem* FirstItem() const { return m_pFirstItem; }
    MenuItem* TopItem() const { return m_pTopItem; }
    float LineSpacing() const { return m_LineSpacing; }
    const MenuString& ItemFormat() const { return m_ItemFormat; }
    MenuCursorControl& Cursor() { return m_Cursor; }
    MenuGraphicLegend& Legend() { return m_Legend; }
    MenuGraphicList& Graphics() { return m_Graphics; }
    MenuInstanceList& Symbols() { return m_Symbols; }
    MenuInstanceList& ExtraSymbols() { return m_ExtraSymbols; }
    MenuString& Title() { return m_Title; }
    std::uint8_t TransitionFrames() const { return m_TransitionFrames; }
    std::uint8_t InputDelay() const { return m_InputDelay; }
    State GetState() const { return m_State; }
    bool IsBottomOfStream() const;
    void SetBackMode(int mode) { m_BackMode = std::uint8_t(mode); }
    void SetSelectLegendMode(int mode) { m_SelectLegendMode = std::uint8_t(mode); }
    void SetFocusColourMode(int mode) { m_FocusColourMode = std::uint8_t(mode); }

    // ---- streams
    static void ResetStream(Menu* root);
    // False (with a line, the stream unchanged) for a push past the 64th.
    bool PushMenu(Menu* menu);
    Menu* PopMenu();
    static void ClearStream(std::uint8_t stream);
    static void CloseStream(std::uint8_t stream);
    static void SetRootMenu(Menu* root);
    static void AddToDisplayList(int stream, Menu* menu);
    static void RemoveFromDisplayList(int stream, Menu* menu);
    static bool IsOnDisplay(int stream, const Menu* menu);
    // One frame of the open menus (once per front-end frame, or per frame
    // of a match's menus).
    static void ProcessMenuStreams(ControllerTable& pads);
    // Draws the menus on show, then steps their animations.
    static void DisplayMenus();
    static void ResetMenus();
    static void ClearToRequestedMenu();
    static void ReturnToCompetitionMenu();
    static void SetDefaultOptions(std::uint8_t options) { ms_DefaultOptions = options; }
    static int FindFirstActiveController();

    // ---- resources (the chunk handlers, colours, release)
    static void LoadLayoutChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder);
    static void LoadBitmapChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder);
    static void LoadCursorChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder);
    static void LoadMenuSymbolChunk(const void* data, const ChunkEntry& entry, std::uint32_t size,
                                    const char* folder);
    static void LoadLegendSymbolChunk(const void* data, const ChunkEntry& entry, std::uint32_t size,
                                      const char* folder);
    // The graphic list of a movie, registered under the name and owned by
    // the library; null when the movie cannot be read.
    static MenuGraphicList* ReadSymbolChunk(const void* data, std::uint32_t size, const char* name,
                                            MenuGraphicList& library);
    // A layout document over the compiled XML, registered under the name;
    // false when it is not a layout.
    static bool AddLayout(const void* data, std::uint32_t size, const char* name);
    // Shows the registered symbol on every screen of stream 0, labelled
    // with its name; false for an unknown name.
    static bool AddGeneralSymbol(const char* name);
    // Registers a picture under the name; the list owns it.
    static void AddBitmapStore(const char* name, BitMapStore* store);
    static void ClearAllBitmaps();
    static void ClearBitmapsWithId(int id);
    static void ClearLayoutFiles();
    static int LayoutFileCount();
    static int BitmapCount();
    static void ReleaseAll();
    static void ResetMenuVRAM();
    // The front end's two video memory marks ResetMenuVRAM moves back to.
    static void SetMenuVramMarks(void (*reset)());
    // Reads STANDARDCOLOURS: "%d %d %d" each, alpha 128, at most 20.
    static int ReadStandardColours(const XmlFile& file);

    // ---- statics
    static Menu* mStack[kStreams][kStackSize];
    static std::int32_t mStackPtr[kStreams];
    static Menu* CurrentMenu[kStreams];
    static Menu* mRootMenu;
    static int mMenuState;
    static TextID m_ClearToMenuTextId;
    static bool m_bClearMenuStackNoReOpen;
    static MenuAnimManager mStaticAnimManager;
    static PrivateReferences& mMenuReferences;
    static MenuGraphicList mSymbolLibrary[2];
    static MenuInstanceList mGeneralSymbols;
    static MenuString mTitleFormatString;
    static MenuString mSectionTitleString;
    static bool mIsSectionTitleLocked;
    // True while the front-end menu set is active, false in a match: the
    // program's flag gIsOutGame (foundation/OutGame.h).
    static bool& m_IsOutGame;
    static MenuSliderControl mSliderControl;
    // Frames in a row in which no current menu read a key.
    static std::uint32_t ms_InactivityFrames;
    // Frames in a row in which the root read no key from any controller.
    static std::uint32_t ms_RootIdleFrames;
    static std::uint8_t ms_DefaultOptions;
    // How the front end's idle rule ends the program (set by the program;
    // null: the rule only resets its count).
    static void (*ms_IdleQuit)();
    // The lobby's event service in every frame of the menus: its events
    // handed out after the animations, its poll request raised last. Empty
    // until start-up installs the lobby.
    static void (*ms_LobbyProcessPolledEvents)();
    static void (*ms_LobbyUpdatePollRequest)();

    // ---- fields
    MenuItem* m_pFirstItem = nullptr;
    MenuItem* m_pSelected = nullptr;
    MenuItem* m_pTopItem = nullptr;
    std::uint8_t m_Options = 0;
    void (*m_OnOpen)(Menu*) = nullptr;
    void (*m_OnClose)(Menu*) = nullptr;
    std::uint16_t m_WindowLines = 0;
    std::uint16_t m_ItemCount = 0;
    ViewPort* m_pViewPort = nullptr;
    MenuString m_ItemFormat;
    float m_Width = 1.0f, m_Height = 1.0f;
    float m_LineSpacing = 0.01953125f;
    float m_MaxLeftWidth = 0.0f;
    float m_SelectionWidth = 0.0f;
    float m_RightArrowX = 0.0f;
    bool m_HasRightArrow = false;
    float m_WindowX = 0.0f, m_WindowY = 0.0f;
    std::uint8_t m_ControllerId = 0;
    std::uint8_t m_StreamNumber = 0;
    std::uint8_t m_InputDelay = 1;
    TextID m_MenuTitleId = 0;
    UnicodeString m_MenuTitleText;
    Menu* m_pNextMenu = nullptr;
    // The menu's own animations.
    MenuAnimManager mAnimManager;
    const char* m_pXmlName = nullptr;
    MenuString m_Title;
    static constexpr float kTitleMargin = 0.02f;
    TextID m_SectionTitleId = 0;
    MenuString m_InfoString;
    MenuString m_ConfirmString;
    MenuGraphicList m_Graphics;
    MenuInstanceList m_Symbols;
    MenuInstanceList m_ExtraSymbols;
    MenuCursorControl m_Cursor;
    const char* m_pCursorName = "cursor";
    MenuGraphicLegend m_Legend;
    State m_State = kExited;
    std::uint8_t m_BackMode = 0;
    std::uint8_t m_FocusColourMode = 0;
    std::uint8_t m_SelectLegendMode = 1;
    std::uint8_t m_FourthMode = 0;
    MenuAnimStream* m_pInTransition = nullptr;
    MenuAnimStream* m_pOutTransition = nullptr;
    MenuAnimStream* m_pLegendTransition = nullptr;
    std::uint8_t m_TransitionFrames = 0;
    bool m_OwnsViewPort = false;
    // The box CreateMessagePopup made; owned.
    Menu* m_pMessagePopup = nullptr;

private:
    void Construct(const char* xmlName);
    void PlayTransition(MenuGraphic& graphic, MenuAnimStream* stream, bool backwards);
    void ShowTitleSquare(bool opening);
    static MenuAnimStream* FindTransition(const char* name);
    void MoveFocus(MenuItem* from, MenuItem* to);
    // Selects the item, or when it cannot hold the cursor the next
    // available one in the direction.
    void SelectSearching(MenuItem* item, bool forward);
};
