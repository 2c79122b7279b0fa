#pragma once
// The main window's top strip, 79 pixels high: logo, window buttons (help,
// trade, suggestion, minimise, maximise/restore, close), a row of category
// buttons followed by the navigation buttons (back, forward, history,
// home), and the sub bar with the current category's items, their
// drop-down lists and the category's tool buttons. It draws, lays out,
// keeps the selection and the navigation history, and reports every user
// action to its event handler (not owned, set by the controller).
//
// Ids are 16-bit values passed as int, -1 for "none".
//
// Threads: UI thread only; nothing here locks.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "control_host.h"
#include "tabstrip/history_entry.h"
#include "tabstrip/main_tab_ctrl_event_handler.h"
#include "tabstrip/tab_buttons.h"

namespace menu {
class CTalvorMenu;
}

namespace ui {

class CTalvorPictureBox;

// A button's place in its panel: offset from the anchored horizontal side
// (left or right), top, width, height.
struct CTabButtonRect {
    int offset = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct CTabTradeChannel {
    int id = 0;  // a 16-bit value
    std::wstring name;
    bool selected = false;
};

// Commands of the trade menu; a channel's command is its id + 10.
inline constexpr int kTabTradeSetup = 0;
inline constexpr int kTabTradeOptions = 1;
inline constexpr int kTabTradeHelp = 2;
inline constexpr int kTabTradeSpot = 3;
inline constexpr int kTabTradeChannelBase = 10;

class CTalvorMainTabCtrlBase : public CTalvorControlHost {
public:
    CTalvorMainTabCtrlBase();
    ~CTalvorMainTabCtrlBase() override;

    void SetEventHandler(CTalvorMainTabCtrlEventHandlerBase* handler) { eventHandler = handler; }
    CTalvorMainTabCtrlEventHandlerBase* GetEventHandler() const { return eventHandler; }

    // ---- Host ---------------------------------------------------------------------
    int OnCreated() override;
    plat::LResult handleMessage(plat::Message& m) override;

    // ---- Virtual operations of the strip --------------------------------------------
    // Runs once after the window exists: skin, measurer, fixed controls.
    virtual void CreateControls();
    // Restore images when maximised, maximise images otherwise.
    virtual void SetMaximized(bool maximized);
    // Deletes every category, the trade channels and the history.
    virtual void RemoveAll();
    // The strip's own clicks: completes item and sub-item from the current
    // ones, asks OnSelect and applies the selection when accepted.
    virtual void Select(int category, int item, int subItem, int notify);
    // Makes the category current (null: none) and drops the uncategorised item.
    virtual void ShowCategory(CTabCategory* category);
    // Runs the menu of a drop-down tool button.
    virtual void ShowDropDownMenu(CTabItemEx* item) = 0;

    // ---- Building -------------------------------------------------------------------
    bool AddCategory(int id, const std::wstring& text, int editorWidth);
    bool AddItem(int item, int category, const std::wstring& text);
    bool AddItemSeparater(int category);
    bool AddSubItem(int category, int item, int subItem, const std::wstring& text);
    void SetItemText(int category, int item, const std::wstring& text);
    void SetItemVisible(int category, int item, bool shown);
    // Shows a label in the sub bar for a page outside the categories and
    // records it in the history; text2 is not used. Returns 1.
    int ShowUncategorcialItem(int category, int item, const std::wstring& text, const std::wstring& text2);
    // Asks OnSelect and applies the selection when accepted; notify records
    // it in the history.
    void SetCurrent(int category, int item, int subItem, int notify);
    // Pushed or normal look of a tool button of the current category.
    void SetItemCheck(int category, int button, bool checked);
    bool AddToolButton(int button, int category, const std::wstring& text, const std::wstring& normal,
                       const std::wstring& hover, const std::wstring& down, const std::wstring& disabled,
                       const CTabButtonRect& rect);
    CTabItemEx* AddDropDownButton(int button, int category, const std::wstring& text, const std::wstring& menuText,
                                  const std::wstring& normal, const std::wstring& hover, const std::wstring& down,
                                  const std::wstring& disabled, const CTabButtonRect& rect);
    void ClearCategoryItems(int category);
    // The six custom-stock tool buttons; the tool panel becomes 580 wide.
    void CreateSelfBlockEditors(int category);

    // ---- Look -------------------------------------------------------------------------
    void SetActiveLook(bool active);
    // An existing image file (not a folder) becomes the logo.
    void LoadLogoImage(const std::wstring& path);

    // ---- Trade channels -----------------------------------------------------------------
    bool AddTradeChannel(int id, const std::wstring& name);
    void ClearTradeChannels();
    void SelectTradeChannel(int id);
    // Copies the name and returns the selected flag; 0 when absent.
    int GetTradeChannelName(int id, std::wstring& name) const;

    // ---- Navigation history ---------------------------------------------------------------
    void GoBack();
    void GoForward();
    void GoHome();
    void AddHistory(int category, int subItem, int item);
    void PushHistory(int category, int item, int subItem, const std::wstring& text, int uncategorised);
    const std::vector<CHistoryEntry>& History() const { return history; }
    // Index into History() of the entry last navigated to; -1 when empty.
    int HistoryPosition() const { return historyPosition; }

    // ---- Menus: each runs at the cursor; Build/On* are its two halves ----------------------
    void ShowSubItemMenu(CTabItem* item);
    void BuildSubItemMenu(CTabItem* item, menu::CTalvorMenu& menu);
    void OnSubItemMenuCommand(CTabItem* item, int command);
    void ShowOverflowMenu(CTabCategory* category);
    // False when the category has no hidden items.
    bool BuildOverflowMenu(CTabCategory* category, menu::CTalvorMenu& menu);
    void OnOverflowMenuCommand(CTabCategory* category, int command);
    void ShowTradeMenu();
    void BuildTradeMenu(menu::CTalvorMenu& menu);
    void OnTradeMenuCommand(int command);
    void ShowHistoryMenu();
    void BuildHistoryMenu(menu::CTalvorMenu& menu);
    // Command = index into History() + 1.
    void OnHistoryMenuCommand(int command);

    // ---- Lookups ---------------------------------------------------------------------------
    CTabCategory* FindCategory(int id) const;
    CTabItem* FindItem(int category, int item) const;
    CTabCategory* GetCurrentCategory() const { return currentCategory; }
    const std::vector<std::unique_ptr<CTabCategory>>& Categories() const { return categories; }
    CTabItem* GetUncategorisedItem() const { return uncategorisedItem; }
    const std::vector<CTabTradeChannel>& TradeChannels() const { return tradeChannels; }
    // Width of a text in the strip font; -1 without a measurer.
    int MeasureText(const std::wstring& text) const;

    // Category and item layouts (after changes and on WM_SIZE).
    void LayoutCategories();
    void LayoutItems(CTabCategory* category);

    // The fixed controls, owned by the host's child list (null before
    // CreateControls).
    CTalvorButtonEx* logoButton = nullptr;
    CTalvorButtonEx* closeButton = nullptr;
    CTalvorButtonEx* restoreButton = nullptr;
    CTalvorButtonEx* minButton = nullptr;
    CTalvorButtonEx* helpButton = nullptr;
    CTalvorButtonEx* tradeButton = nullptr;
    CTalvorButtonEx* suggestButton = nullptr;
    CTalvorPanel* navigationPanel = nullptr;
    CTalvorButtonEx* backButton = nullptr;
    CTalvorButtonEx* forwardButton = nullptr;
    CTalvorButtonEx* historyButton = nullptr;
    CTalvorButtonEx* homeButton = nullptr;
    CTalvorPanel* categoryRow = nullptr;
    CTalvorPanel* subBar = nullptr;
    CTalvorPictureBox* subBarPicture = nullptr;

    std::wstring dropDownMarker = L"\u25BC";
    int dropDownMarkerWidth = -1;
    bool maximized = true;

protected:
    // Runs a pop-up menu at the cursor; the chosen command or -1.
    virtual int TrackMenu(menu::CTalvorMenu& menu);
    // Makes the item current in its category (null: none) and updates the
    // overflow button's look.
    void SetCategoryCurrentItem(CTabCategory* category, CTabItem* item);
    // Category, item and sub-item found or completed from the current ones.
    struct Resolved {
        CTabCategory* category = nullptr;
        CTabItem* item = nullptr;
        CTabSubItem* subItem = nullptr;
    };
    Resolved Resolve(int category, int item, int subItem) const;
    static int IdOf(const CTabCategory* c) { return c ? c->id : -1; }
    static int IdOf(const CTabItem* i) { return i ? i->id : -1; }
    static int IdOf(const CTabSubItem* s) { return s ? s->id : -1; }
    void ApplySelection(const Resolved& r, int history);
    void UpdateNavigationButtons();
    void Replay(const CHistoryEntry& entry);
    // Frees every history record through the handler and empties the list.
    void ClearHistory();
    void DropUncategorisedItem();
    void OnCategoryClicked(CEventObject* sender, CTalvorArgs& args);
    void OnItemClicked(CEventObject* sender, CTalvorArgs& args);
    void OnItemReleased(CEventObject* sender, CTalvorMouseArgs& args);
    void OnOverflowReleased(CEventObject* sender, CTalvorMouseArgs& args);
    void OnToolClicked(CEventObject* sender, CTalvorArgs& args);
    void OnDropDownReleased(CEventObject* sender, CTalvorMouseArgs& args);
    void OnFixedButtonClicked(CEventObject* sender, CTalvorArgs& args);
    CTabItem* NewToolButton(bool dropDown, int button, CTabCategory* category, const std::wstring& text,
                            const std::wstring& normal, const std::wstring& hover, const std::wstring& down,
                            const std::wstring& disabled, const CTabButtonRect& rect);
    void SizeChanged();
    // Loads the program's skin list once, when the strip's pictures are missing.
    static void EnsureSkin();
    // The band's background pieces, then the controls.
    void PaintStrip();
    // Invalidates the window when it exists.
    void Repaint() {
        if (exists()) invalidate(false);
    }
    // The tool panel's width and the category's editor width.
    void SetEditorWidth(CTabCategory* category, int width);

    CTalvorMainTabCtrlEventHandlerBase* eventHandler = nullptr;
    std::vector<std::unique_ptr<CTabCategory>> categories;
    CTabCategory* currentCategory = nullptr;
    CTabItem* uncategorisedItem = nullptr;  // owned by the sub bar's child list
    std::unique_ptr<CTabItem> uncategorisedOrphan;  // the same before the sub bar exists
    bool activeLook = true;
    // What each overflow menu command stands for (command = index + 1):
    // the item id and the sub-item id (-1 for none).
    std::vector<std::pair<int, int>> overflowChoices;
    int categoryWidthSum = 0;
    bool categoryWidthsValid = false;
    bool hasMeasurer = false;
    std::vector<CTabTradeChannel> tradeChannels;
    std::vector<CHistoryEntry> history;  // newest first
    int historyPosition = -1;
    bool historySuppressed = false;
};

}  // namespace ui
