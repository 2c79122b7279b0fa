#pragma once
// CTalvorView: the main window's work area, one page of panes. It lays the
// page out and paints it, turns window input into the page's input codes
// (moves and wheel turns coalesced per 50 ms), relays private messages to
// the contents, creates contents by class name on command, and loads page
// files by name, writing every page it showed at its destruction.
//
// One view per process (Instance()). UI thread only.

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qvcontent.h"
#include "self_block.h"
#include "system/hook_table.h"
#include "ui/window.h"

class QvNodePanel;
class QvSerialize;
class CloudAutoShare;
class QvWindowTip;
class CIrregularDialog;

namespace shell {

class MainTabController;

class CTalvorView : public plat::Window {
public:
    // What the view reaches of the rest of the program; a missing hook is
    // skipped.
    struct Hooks {
        std::function<MainTabController*()> mainTab;
        // Starts the IM client with its argument vector; false when it
        // could not start.
        std::function<bool(const std::vector<std::string>&)> startProcess;
        // How many IM clients of this installation run now.
        std::function<int()> imClientCount;
        // The class-library close of the frame, without the exit question.
        std::function<void()> closeFrame;
        // The user's answer to the kicked-out notice (a modal box).
        std::function<void()> kickedOutNotice;
        // Pages of the tool box's browser pane (caption, address, the pane's
        // pending parameter).
        std::function<void(const std::wstring&, const std::wstring&)> openToolBoxPage;
        std::function<void(const std::wstring&)> setToolBoxParameter;
        // The status bar's tool box: whether the frame made it, its browser
        // pane shown or hidden at a screen rectangle, and the market
        // monitor opened beside the view.
        std::function<bool()> toolBoxExists;
        std::function<void(const plat::Rect&)> toggleToolBoxPane;
        std::function<void()> openMarketMonitor;
        // The web-page dialog chosen by its title loads the address.
        std::function<void(const std::wstring&, const std::wstring&)> openWebDialog;
        // The update library's check for new static data (0 new, 2 none).
        std::function<int()> fetchConfigData;
        std::function<void()> loadStaticData;
        // The goods id of a market and code, 0 for none.
        std::function<std::uint32_t(std::uint32_t, const std::wstring&)> findCommodity;
        std::function<void(const std::string&)> invokeIndexGroup;
        std::function<void()> updateUserIndex;
        // The browser programs' state answer and copy-data records.
        std::function<plat::LResult(plat::WParam, plat::LParam)> browserState;
        std::function<void(const plat::CopyDataStruct&)> browserCopyData;
        // Whether the formula store knows a formula of that name (the
        // cloud-indicator reminder names one).
        std::function<bool(const std::wstring&)> formulaExists;
        // The data service's user blocks, for adding a goods to the first.
        BlockHooks blocks;
        // Connects a slot to the data service's event notices (called on its
        // callback thread with the kind); gives back the disconnection.
        std::function<std::function<void()>(std::function<void(int)>)> registerEventNotice;
        // The local time for the cloud-indicator auto share (the clock by
        // default).
        std::function<std::optional<std::tm>()> localTime;
        // Hosts of the microblog and news services.
        std::wstring blogHost = L"http://t.talvor.cn";
        std::wstring newsHost = L"http://news.talvor.cn";
        // The frame's look at key input first (function keys, Alt+Z); true
        // when it consumed the key.
        std::function<bool(const plat::Message&)> frameKeys;

        // The spot-commodity module starts with the view.
        std::function<void()> initSpotModule;
        // The keyboard spirit's picker: a typed character with its key
        // data, a text of the input method, and placing it again after the
        // main window moved or was resized.
        // True when the picker took it (Enter, Escape and Backspace only
        // while it shows what was typed).
        std::function<bool(wchar_t, plat::LParam)> spiritKeyDown;
        std::function<void(const std::wstring&)> spiritInputText;
        std::function<void()> spiritUpdatePosition;
        // The tool box's browser pane: whether it shows, and hiding it.
        std::function<bool()> toolBoxPaneVisible;
        std::function<void()> hideToolBoxPane;
        // The linkage dialog over a snapshot of the view and the page, modal.
        std::function<void(const plat::Image&, QvNodePanel*)> linkageDialog;
        // Sends the account service's logout (the address; waits at most
        // 3 seconds). Without it no logout is sent.
        std::function<void(const std::string&)> logoutRequest;
        std::string accountHost = "http://passport.talvor.cn";
        // The chart library's store of drawn lines: read when the view is
        // made, written when it goes, so lines drawn in a run outlive it.
        std::function<void()> loadDrawnLines;
        std::function<void()> saveDrawnLines;

        // Who fills each member: the composition root, or the frame and the
        // application object as they make the view (from the services and
        // themselves; the clock by default).
        template <class Visit>
        static constexpr void forEachMember(Visit&& visit) {
            using enum plat::hooks::Filler;
            visit("mainTab", &Hooks::mainTab, inside);
            visit("startProcess", &Hooks::startProcess, inside);
            visit("imClientCount", &Hooks::imClientCount, inside);
            visit("closeFrame", &Hooks::closeFrame, inside);
            visit("kickedOutNotice", &Hooks::kickedOutNotice, inside);
            visit("openToolBoxPage", &Hooks::openToolBoxPage, root);
            visit("setToolBoxParameter", &Hooks::setToolBoxParameter, root);
            visit("toolBoxExists", &Hooks::toolBoxExists, root);
            visit("toggleToolBoxPane", &Hooks::toggleToolBoxPane, root);
            visit("openMarketMonitor", &Hooks::openMarketMonitor, root);
            visit("openWebDialog", &Hooks::openWebDialog, root);
            visit("fetchConfigData", &Hooks::fetchConfigData, root);
            visit("loadStaticData", &Hooks::loadStaticData, root);
            visit("findCommodity", &Hooks::findCommodity, inside);
            visit("invokeIndexGroup", &Hooks::invokeIndexGroup, root);
            visit("updateUserIndex", &Hooks::updateUserIndex, root);
            visit("browserState", &Hooks::browserState, inside);
            visit("browserCopyData", &Hooks::browserCopyData, inside);
            visit("formulaExists", &Hooks::formulaExists, root);
            visit("blocks", &Hooks::blocks, inside);
            visit("registerEventNotice", &Hooks::registerEventNotice, inside);
            visit("localTime", &Hooks::localTime, inside);
            visit("blogHost", &Hooks::blogHost, setting);
            visit("newsHost", &Hooks::newsHost, setting);
            visit("frameKeys", &Hooks::frameKeys, inside);
            visit("initSpotModule", &Hooks::initSpotModule, root);
            visit("spiritKeyDown", &Hooks::spiritKeyDown, root);
            visit("spiritInputText", &Hooks::spiritInputText, root);
            visit("spiritUpdatePosition", &Hooks::spiritUpdatePosition, root);
            visit("toolBoxPaneVisible", &Hooks::toolBoxPaneVisible, root);
            visit("hideToolBoxPane", &Hooks::hideToolBoxPane, root);
            visit("linkageDialog", &Hooks::linkageDialog, root);
            visit("logoutRequest", &Hooks::logoutRequest, inside);
            visit("accountHost", &Hooks::accountHost, setting);
            visit("loadDrawnLines", &Hooks::loadDrawnLines, root);
            visit("saveDrawnLines", &Hooks::saveDrawnLines, root);
        }
    };

    // Whether a typed character goes to the keyboard spirit: the asterisk,
    // digits, letters and the backquote.
    static bool IsSpiritChar(wchar_t c);

    CTalvorView();
    ~CTalvorView() override;

    static CTalvorView* Instance();

    bool Create(plat::Window* frame, const plat::Rect& rect, Hooks hooks);
    QvNodePanel* GetPage() const { return page_.get(); }

    // The folder page names are relative to (decided once, at first use).
    const std::filesystem::path& PageFolder();
    void SetPageFolder(std::filesystem::path folder) { pageFolder_ = std::move(folder); }
    // Loads a page by its file name in the page folder; nothing when no such
    // file exists.
    void LoadPageByName(const std::wstring& name);
    // The view's part of the frame's move (UM_MOVE to the page).
    void OnFrameMove(plat::Point p);
    // The view's creation after the frame is up: runs "loadfirstpage".
    void OnInitialUpdate();

    plat::LResult handleMessage(plat::Message& m) override;

    // The cloud-indicator auto share, from the initial update on.
    CloudAutoShare* AutoShare() const { return autoShare_.get(); }
    // Asked by the auto share's timer thread: whether the page holds
    // K-line contents (kind 5).
    static constexpr std::uint32_t kAskKLines = 46990;

    // The IM client's window, 0 until it reported.
    plat::Handle ImWindow() const { return imWindow_; }
    // Adds the goods to the first user block and shows the outcome as a tip
    // over the active pane; a change is told to the frame.
    void AddToFirstBlock(std::uint32_t goods);
    // The last tip shown (tests).
    const std::optional<BlockTip>& LastTip() const { return lastTip_; }

    // A key typed in a window inside the view, before that window gets it
    // (Insert, Escape, Enter's pairing, system keys) and the keyboard
    // spirit. A field that takes text (`textField`) keeps what is typed
    // into it: the spirit gets none of its keys. True when consumed.
    bool PreTranslateChildKey(const plat::Message& m, bool textField = false);

    // Starts the IM client (handle of the view, the user name, an empty
    // second field: no secret travels on a command line). At the view's
    // creation while the first board is awaited, after that board's paint.
    void StartImClient();

    // The notice pop-up along the bottom of the view: a new showing replaces
    // the one shown; null when none is open.
    void ShowNotice(int kind, const std::wstring& text);
    void CloseNotice();
    CIrregularDialog* NoticePopup() const { return notice_.get(); }

private:
    void OnCreate();
    void OnDestroy();
    int DealStandard(int code, WINDOWS_MSG msg);
    bool OnCommand(int id);
    // Insert and Escape released: the same for the view and its windows.
    bool OnInsertOrEscape(const plat::Message& m);
    void OnToolBoxCommand(int id);
    // The page menu: whether a right click asks for it (operation mode, or
    // Ctrl held), the pane under the click made active, the menu shown.
    bool PageMenuClick(plat::WParam keys) const;
    void ActivatePaneAt(plat::Point p);
    void ShowPageMenu(plat::Point p);
    static constexpr int kToolBoxPaneWidth = 272;
    void CreateContentByName(const char* className, int kind);
    // A press of Enter, Escape or Backspace that the keyboard spirit takes
    // while it shows what was typed (the keys outran the focus); its
    // release is taken with it.
    bool SpiritTakesKey(const plat::Message& m);
    void OpenPageFile();
    void SavePageFile();
    void HideToolBoxPane();
    // False when the page could not be read and no page takes its place.
    bool SwitchArchive(const std::filesystem::path& path);
    void WritePages();
    void DeliverPending();
    void OnReminderTimer();
    // The requests of other modules and programs; false when the message
    // is none of them.
    bool OnRequest(plat::Message& m, plat::LResult& result);
    plat::LResult OnCopyData(plat::Message& m);
    void OnBrowserMessage(int kind, const std::wstring& text);
    MainTabController* Tab() const;
    void ShowIm();
    void RaiseView();

    Hooks hooks_;
    std::unique_ptr<QvNodePanel> page_;
    std::map<std::filesystem::path, std::unique_ptr<QvSerialize>> archives_;
    QvSerialize* currentArchive_ = nullptr;
    std::filesystem::path pageFolder_;

    WINDOWS_MSG pendingMove_{-1};
    WINDOWS_MSG pendingWheel_{-1};
    plat::Point lastMouse_{-1, -1};
    bool leaveRequested_ = false;
    bool enterOnView_ = false;
    bool enterInChild_ = false;
    // Esc pressed in the view or a window inside it: its release acts. An
    // Esc that went down in an open menu closed the menu and does nothing
    // else when it comes up here.
    bool escapeDown_ = false;
    // The key whose press the keyboard spirit took: its release is its too.
    int spiritKey_ = 0;

    std::unique_ptr<CloudAutoShare> autoShare_;
    std::function<void()> eventNoticeDisconnect_;
    std::unique_ptr<QvWindowTip> tip_;
    std::unique_ptr<CIrregularDialog> notice_;
    std::optional<BlockTip> lastTip_;
    plat::Handle imWindow_ = 0;
    bool imAsked_ = false;
    bool imStarted_ = false;  // the client was started once by this view
};
static_assert(plat::hooks::namesEveryMember<CTalvorView::Hooks>());

}  // namespace shell
