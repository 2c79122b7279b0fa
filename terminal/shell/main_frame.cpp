/*
 * Runs the terminal's main window: it builds the child parts, passes keys, mouse strokes, timers,
 * commands and posted messages on to them, and decides whether a close hides the window or ends
 * the program. Create must succeed first, and its order matters because later steps use the
 * edition table, the settings and the tab made by earlier ones. After that, handleMessage is the
 * main entry, while the key and mouse filters see input bound for other windows before those
 * windows do. Services outside the window are reached through the hooks, and an empty hook
 * generally means that the step is left out. Work that changes custom blocks is posted back to the
 * frame as messages, so the refresh happens in handleMessage and not inside the caller.
 */
#include "main_frame.h"

#include "about_dialog.h"
#include "exit_dialog.h"
#include "frame_rules.h"
#include "login_info.h"
#include "owned_text.h"
#include "qvutility.h"
#include "select_goods_dlg.h"
#include "shell_ids.h"
#include "specifically_edition.h"
#include "system/ini_file.h"
#include "terminal/lua/lua_scripts.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/hot_keys.h"
#include "ui/input.h"
#include "ui/key_filter.h"
#include "ui/message_ids.h"
#include "ui/soft_check.h"

namespace shell {
namespace fs = std::filesystem;

namespace {

constexpr const char kSelfCommodityScript[] = "self_commodity.lua";
constexpr const char kTopExpandScript[] = "top_expand.lua";
// The custom-stock blocks whose categories the main tab shows.
constexpr std::uint32_t kLastCustomBlock = kFirstUserBlock + 9;
// Alt+Z, a key of the whole desktop while the frame lives.
constexpr int kShowHideKey = 1;

// The program's icon: the installed picture, else a drawn one.
plat::Image trayIcon() {
    plat::Image icon = plat::Image::load(fs::path(CQvPathMgr::Instance().GetSysDataPath()) / "pic" / "talvor-tray.png");
    if (!icon.isNull()) return icon;
    icon = plat::Image(32, 32);
    plat::Canvas c(icon);
    c.gradientFill(plat::Rect{0, 0, 32, 32}, 0xFF3C6EB4, 0xFF1F3F6E, true);
    c.setBkMode(plat::BkMode::Transparent);
    c.setTextColor(plat::rgb(255, 255, 255));
    c.setFont(plat::Font{L"微软雅黑", 20, plat::FW_BOLD});
    c.drawText(L"Z", plat::Rect{0, 0, 32, 32}, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    return icon;
}

}  // namespace

// An m_nExit of 1 is read as quit and any other value as hide. A cancelled dialog gives nullopt,
// which OnClose must keep apart from an answer, since it then leaves both the window and the
// stored settings alone.
std::optional<CMainFrame::ExitAnswer> CMainFrame::RunExitDialog(int exitChoice, int notShow, bool offerTray,
                                                                 plat::Window* owner) {
    QvExitDlg dlg(exitChoice, notShow, owner, offerTray);
    if (dlg.DoModal() != plat::IDOK) return std::nullopt;
    return ExitAnswer{dlg.m_nExit == 1, dlg.m_nNotShow == 1};
}

// Defined here and not in the header, where CSelectGoodsDlg is only declared: the unique_ptr to it
// needs the complete type.
CMainFrame::CMainFrame() = default;

// The filters go first because their callbacks hold this. The window is destroyed here, not left
// to the base destructor, since by then virtual calls would no longer reach this class's
// handleMessage. The exploration connection also holds this and must end before the members do.
// The children are freed after the window.
CMainFrame::~CMainFrame() {
    RemoveKeyFilter();
    destroy();
    newsPop_.reset();
    if (explorationDisconnect_) explorationDisconnect_();
    explorationDisconnect_ = nullptr;
    addBar_.reset();
    view_.reset();
    tab_.reset();
    statusBar_.reset();
}

// False means that the window, the status bar, the view or an expected tray icon could not be
// made; the destructor then takes down whatever exists. A tab that fails is only dropped, so code
// after this must keep testing tab_.
bool CMainFrame::Create(const plat::Rect& rect, std::unique_ptr<MainTabController> tab, Hooks hooks) {
    hooks_ = std::move(hooks);
    tab_ = std::move(tab);
    settingsFile_ = fs::path(CQvPathMgr::Instance().GetSysDataPath()) / "talvor.ini";
    // The desktop shows the tray's picture on the program's windows too.
    plat::Application::setWindowIcon(trayIcon());
    // Messages can arrive from here on while the children are still null, which is why LayOut and
    // the handlers test the pointers. The hooks and settingsFile_ are set before this because the
    // handlers use them.
    if (!create(nullptr, rect, plat::ws::Frameless, kMainTitle)) return false;
    // The tab strip, the view and the status bar cover the frame but for a
    // one-pixel edge: a picture of its own would be a screen's worth of
    // memory for it.
    paintInPlace(true);
    setMinimumSize({kMinWidth, kMinHeight});
    statusBar_ = std::make_unique<QvRibbonStatusBar>();
    const plat::Rect c = clientRect();
    if (!statusBar_->Create(this, plat::Rect{0, c.bottom - kStatusBarHeight, c.right, c.bottom})) return false;

    // Must come before GetProductId and ApplyEdition below, which both read this table.
    SpecificallyEdition::GetInstance().Load("product.xml");

    tray_ = std::make_unique<QvSystemTray>();
    const std::wstring tip = L"左键双击弹出新Zerl 右键单击弹出菜单";
    // The tray gets a function instead of fixed values: visibility, automatic login, news and
    // exit-to-hide can change while the frame lives, and each call reads them as they are then.
    if (!tray_->Create(this, trayIcon(), tip, tip, kMainTitle, [this] {
            LoginInfoMgr login;
            return QvSystemTray::MenuState{isVisible(), login.m_bautologin, news_, exitToHide_};
        })) {
        // A desktop without a notification area still gets its frame.
        if (plat::TrayIcon::isAvailable()) return false;
        plat::softFailure("frame", "no notification area: the frame has no tray icon");
    }
    tray_->SetMenuDefaultItem(1, true);

    const FrameSettings s = ReadFrameSettings(settingsFile_);
    exitToHide_ = s.exitToHide;
    news_ = s.news;
    if (news_) {
        EnsureNewsPop();
        // Once a minute WM_TIMER calls newsPop_->Update(). The first update thus comes a minute
        // after the start, whereas switching the news on from the menu updates at once.
        setTimer(kNewsTimer, 60000);
    }

    // The installation's edition decides the product number.
    {
        const std::string key = ReadEditionKey(fs::path(CQvPathMgr::Instance().GetRootPath()) / "from.txt");
        add_tableProduct(static_cast<std::uint32_t>(SpecificallyEdition::GetInstance().GetProductId(key)),
                         string2wstring(key));
    }

    if (tab_) {
        MainTabHost host;
        // The view is made after the tab, so a page asked for while the tab is being created finds
        // no view and is dropped.
        host.loadPage = [this](const std::wstring& name) {
            if (view_) view_->LoadPageByName(name);
        };
        host.indexBlocks = hooks_.indexBlocks;
        host.parentBlocks = hooks_.parentBlocks;
        host.topExpand = [](std::int64_t block, std::int64_t goods, std::int64_t parent) {
            LuaScripts::Instance().Call(kTopExpandScript, "TopExpand",
                                        {static_cast<int>(block), static_cast<int>(goods), static_cast<int>(parent)});
        };
        if (!tab_->Create(this, host)) {
            plat::softFailure("frame", "the main tab could not be created");
            tab_.reset();
        }
        if (tab_) {
            // With false the first page is not loaded: view_ is still null here and loadPage would
            // ignore the request.
            ApplyEdition(false);
            tab_->SetBrokerFile("brokerages.xml");
        }
    }
    view_ = std::make_unique<CTalvorView>();
    // The view gets a copy with three entries that lead back to the frame; hooks_.view itself
    // stays as the caller filled it. mainTab looks up tab_ on each call, so the view must expect
    // null when there is no tab.
    CTalvorView::Hooks viewHooks = hooks_.view;
    viewHooks.mainTab = [this] { return tab_.get(); };
    viewHooks.closeFrame = [this] { CloseNow(); };
    viewHooks.frameKeys = [this](const plat::Message& m) { return PreTranslateKey(m); };
    // One pixel stays free at the left, at the right and above the status bar, where the frame's
    // black shows. A client width of 1280 gives a view from x = 1 to 1279.
    if (!view_->Create(this, plat::Rect{1, kBandHeight, c.right - 1, c.bottom - kStatusBarHeight - 1}, viewHooks))
        return false;
    LayOut();
    // Nothing below makes Create fail, so the catalogue, its timer and the input filters start
    // only for a frame whose required parts exist.
    if (hooks_.cloudIndexStart) hooks_.cloudIndexStart(fs::path(CQvPathMgr::Instance().GetRootPath()) / "Data" / "cloud_index");
    setTimer(kCloudTimer, kCloudTimerMs);
    // Both filters call into this frame, so their ids are kept for RemoveKeyFilter; 0 stands for
    // no filter.
    keyFilter_ = plat::addKeyFilter(
        [this](const plat::KeyStroke& k) { return PreTranslateOtherWindowKey(k); });
    mouseFilter_ = plat::addMouseFilter([this](const plat::MouseStroke& s) { return PreTranslateMouse(s); });
    // Hidden, the frame gets no key: Alt+Z must reach it from the desktop.
    showHideKey_ = plat::registerHotKey(handle(), kShowHideKey, plat::MOD_ALT, 'Z');
    return true;
}

// Used at creation and again when another edition is chosen. Only the second case passes true,
// because the view then exists and the first page has to be loaded into the rebuilt tab. LoadLogo
// is not called when the table names no logo.
void CMainFrame::ApplyEdition(bool rebuilt) {
    if (!tab_) return;
    const SpecificallyEdition& table = SpecificallyEdition::GetInstance();
    tab_->ApplyEdition(table.GetTab(), static_cast<int>(get_numProduct()));
    if (const std::string logo = table.GetLogo(); !logo.empty()) tab_->LoadLogo(logo);
    if (rebuilt) tab_->LoadFirstPage();
}

// Returns true even when the table does not take the id: the command belongs to the frame and must
// not travel on to the view.
bool CMainFrame::OnEditionCommand(int id) {
    if (!SpecificallyEdition::GetInstance().SelectByCommandId(id)) return true;
    ApplyEdition(true);
    return true;
}

void CMainFrame::ToggleToolBox() {
    if (!hooks_.view.toggleToolBoxPane) return;
    const plat::Rect w = windowRect();
    // A strip 272 pixels wide at the right edge, between the tab band and the status bar, in
    // screen coordinates. For a window from x = 0 to 1280 it starts at x = 1008.
    hooks_.view.toggleToolBoxPane(plat::Rect{w.right - 272, w.top + kBandHeight, w.right, w.bottom - kStatusBarHeight});
}

void CMainFrame::OpenToolBoxPage(const std::wstring& caption, const std::wstring& address) {
    if (hooks_.view.openToolBoxPage) hooks_.view.openToolBoxPage(caption, address);
    else plat::softFailure("frame", "no tool box: the page is not opened");
}

// The scripts return the block they changed, and 0 posts nothing. The cast through 32 bits keeps a
// negative number from filling a wider WParam: -1 travels as 4294967295, and the cast to int in
// the UM_SELFBLOCKCHANGED handler makes it -1 again.
void CMainFrame::PostBlockChanged(int block) {
    if (block != 0) plat::post(handle(), UM_SELFBLOCKCHANGED, static_cast<plat::WParam>(static_cast<std::uint32_t>(block)));
}

void CMainFrame::OnSelfBlockInput(int goods) {
    PostBlockChanged(LuaScripts::Instance().Call(kSelfCommodityScript, "AddToSelfBlock", {goods}));
}

plat::Window* CMainFrame::AddBar() const { return addBar_.get(); }

// The bar is built on the first request and reused afterwards. The point is in the frame's client
// coordinates.
void CMainFrame::ShowAddBar(plat::Point client) {
    if (!addBar_) {
        addBar_ = std::make_unique<CSelectGoodsDlg>(this, true, true);
        addBar_->subscribeKeyInputCallback(
            [this](int goods, const std::string&, const std::string&, int kind, int) {
                // Formulas and commands share the picker; only commodities go into a block.
                if (kind == 0) OnSelfBlockInput(goods);
            });
        addBar_->set_bk_img_path(
            (fs::path(CQvPathMgr::Instance().GetSysDataPath()) / "pic" / "addbar-h.png").wstring());
        addBar_->set_edit_bk_color(plat::rgb(199, 219, 250));
        addBar_->set_edit_border_color(plat::rgb(63, 122, 200));
        addBar_->set_list_border_color(plat::rgb(63, 122, 200));
        addBar_->set_border_width(1);
        if (!addBar_->create(1)) {
            plat::softFailure("frame", "the add bar could not be created");
            // Dropping the failed bar keeps AddBar() null and lets the next request try again from
            // the start.
            addBar_.reset();
            return;
        }
    }
    const plat::Point at = clientToScreen(client);
    const plat::Rect own = addBar_->windowRect();
    // Moves the bar without changing its size: at screen point (100, 50) a bar of 300 by 40 gets
    // the rectangle 100, 50, 400, 90.
    addBar_->move(plat::Rect{at.x, at.y, at.x + own.width(), at.y + own.height()});
    addBar_->show();
    addBar_->setFocus();
}

// Nothing is touched unless the block has a record and both data hooks are set. Without append the
// block is emptied first (operation 2) and then filled (operation 0), so an empty result leaves an
// empty block. With append, an empty result changes no goods but a custom block is still reloaded.
void CMainFrame::OnExplorationResult(std::uint32_t block, const std::vector<std::uint32_t>& goods, bool append) {
    if (block == 0 || !hooks_.blockExists || !hooks_.blockExists(block) || !hooks_.modifyBlock) return;
    if (!append) hooks_.modifyBlock(block, {}, 2);
    if (!goods.empty()) hooks_.modifyBlock(block, goods, 0);
    // Both ends count, so this covers ten blocks, kFirstUserBlock to kFirstUserBlock + 9. Other
    // blocks are changed in the data service without a reload here.
    if (block >= kFirstUserBlock && block <= kLastCustomBlock) {
        plat::post(handle(), UM_RELOADCUSTOMBLOCKS, block);
        LuaScripts::Instance().Call(kSelfCommodityScript, "ReloadSelfBlock", {static_cast<int>(block)});
    }
}

// Kind 1 brings the name of a cloud selection and shows it in the tab. Kind 0 asks the dialog
// first: a cloud choice goes to the tab, a cancel ends here, and any other choice goes on to the
// history download. Further kinds go straight to that download.
void CMainFrame::OnShowExploration(plat::WParam kind, plat::LParam text) {
    if (kind == 1) {
        // The sender keeps the name alive; it is only read here.
        const auto* name = reinterpret_cast<const wchar_t*>(text);
        if (tab_ && name) tab_->ShowCloudSelection(wstring2string(name));
        return;
    }
    if (kind == 0) {
        if (!hooks_.explorationDialog) return;
        const auto choice = hooks_.explorationDialog();
        if (!choice) return;
        if (choice->first) {
            if (tab_) tab_->ShowCloudSelection(wstring2string(choice->second));
            return;
        }
    }
    if (hooks_.historyDownloadVisible && hooks_.historyDownloadVisible()) return;
    // Connected before the window is shown, so its results have a receiver. The stored disconnect
    // function also marks that a connection exists; connecting again at each showing would deliver
    // every result more than once.
    if (!explorationDisconnect_ && hooks_.connectExploration)
        explorationDisconnect_ = hooks_.connectExploration(
            [this](std::uint32_t block, const std::vector<std::uint32_t>& goods, bool append) {
                OnExplorationResult(block, goods, append);
            });
    if (hooks_.showHistoryDownload) hooks_.showHistoryDownload();
}

// Runs on WM_DESTROY and again from the destructor. Setting the ids to 0 makes the second call do
// nothing. Clearing the zone gives back the normal cursor if the mouse was on an edge at the time.
void CMainFrame::RemoveKeyFilter() {
    if (keyFilter_) plat::removeKeyFilter(keyFilter_);
    keyFilter_ = 0;
    if (mouseFilter_) plat::removeMouseFilter(mouseFilter_);
    mouseFilter_ = 0;
    SetResizeZone(0);
}

void CMainFrame::HideToolBoxPane() {
    const CTalvorView::Hooks& v = hooks_.view;
    if (v.toolBoxPaneVisible && v.hideToolBoxPane && v.toolBoxPaneVisible()) v.hideToolBoxPane();
}

void CMainFrame::SetResizeZone(int zone) {
    // Mouse moves come in a stream, so the cursor override is touched only when the zone changes.
    if (zone == resizeZone_) return;
    resizeZone_ = zone;
    if (!zone) {
        plat::setOverrideCursor(std::nullopt);
        return;
    }
    // The left and right edges keep this shape; the top, the bottom and the four corners replace
    // it below.
    int shape = plat::IDC_SIZEWE;
    if (zone == plat::HTTOP || zone == plat::HTBOTTOM) shape = plat::IDC_SIZENS;
    if (zone == plat::HTTOPLEFT || zone == plat::HTBOTTOMRIGHT) shape = plat::IDC_SIZENWSE;
    if (zone == plat::HTTOPRIGHT || zone == plat::HTBOTTOMLEFT) shape = plat::IDC_SIZENESW;
    plat::setOverrideCursor(plat::Cursor::standard(shape));
}

// Moves and presses work together: a move stores the zone under the mouse in resizeZone_, and a
// later press starts sizing from that stored zone. Moves inside a zone are consumed, so the child
// window beneath does not handle them as its own.
bool CMainFrame::PreTranslateMouse(const plat::MouseStroke& stroke) {
    // Windows of the frame only: pop-ups and other top-level windows keep
    // their edges.
    plat::Window* top = stroke.target;
    while (top && top->parent()) top = top->parent();
    if (top != this) return false;
    if (stroke.message == plat::WM_LBUTTONDOWN) {
        // Done before the zone test, so any left press in the frame hides the pane. Outside the
        // zones the press is not consumed and still reaches the window that was clicked.
        HideToolBoxPane();
        if (!resizeZone_ || isMaximized()) return false;
        // Desktops that size windows themselves take it from here.
        plat::startSystemSizing(*this, resizeZone_);
        return true;
    }
    if (stroke.message != plat::WM_MOUSEMOVE) return false;
    // A maximised frame has no sizing edges; zone 0 also takes off a cursor left from before.
    const int zone = isMaximized() ? 0 : ResizeZoneAt(windowRect(), stroke.screen);
    SetResizeZone(zone);
    return zone != 0;
}

// Rebuilds a window message from the stroke so that PreTranslateKey and the view can treat it like
// one of their own. A key the frame does not take goes to the view only if the target lies inside
// the view; otherwise false lets the target window have it.
bool CMainFrame::PreTranslateOtherWindowKey(const plat::KeyStroke& k) {
    plat::Window* target = k.target;
    const int vk = k.vk;
    const bool down = k.down;
    // The frame and the view see their own keys in their handlers.
    if (!target || target == this || target == view_.get()) return false;
    const bool alt = plat::isKeyDown(plat::VK_MENU);
    plat::Message m;
    // As on Windows, a key used while Alt is held comes as the SYS form of the message.
    m.id = down ? (alt ? plat::WM_SYSKEYDOWN : plat::WM_KEYDOWN) : (alt ? plat::WM_SYSKEYUP : plat::WM_KEYUP);
    m.wparam = static_cast<plat::WParam>(vk);
    // The standard key layout of lParam: 1 is a repeat count of one, and 0xC0000001 adds bits 30
    // and 31, which mark a key that was down and is now released.
    m.lparam = down ? 1 : static_cast<plat::LParam>(0xC0000001u);
    if (PreTranslateKey(m)) return true;
    for (plat::Window* w = target->parent(); w && view_; w = w->parent())
        if (w == view_.get()) {
            // A picker's box (the charts' 叠加) collects what is typed in it
            // as a text field does.
            const bool textField = k.text || dynamic_cast<CSelectGoodsDlg*>(target) != nullptr;
            return view_->PreTranslateChildKey(m, textField);
        }
    return false;
}

// Makes the news object on first need; later calls keep the existing one, so a changed news_host
// takes effect only with a new frame.
void CMainFrame::EnsureNewsPop() {
    if (newsPop_) return;
    const std::wstring host =
        plat::sys::getPrivateProfileString(L"Terminal", L"news_host", L"http://news.talvor.cn", settingsFile_);
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_DATA_HOME counts as unset. The .local/share part belongs to the second branch
    // only: with HOME=/home/u the file is /home/u/.local/share/Talvor/clientnews.xml, and without
    // HOME the path starts in the working directory.
    const fs::path data = xdg && *xdg ? fs::path(xdg) : fs::path(home ? home : ".") / ".local" / "share";
    QvNewsPop::Hooks hooks;
    hooks.download = hooks_.newsDownload;
    hooks.startProcess = hooks_.view.startProcess;
    newsPop_ = std::make_unique<QvNewsPop>(handle(), plat::text::toUtf8(host), data / "Talvor" / "clientnews.xml",
                                           std::move(hooks));
}

void CMainFrame::LayOut() {
    const plat::Rect c = clientRect();
    if (tab_) tab_->MoveBand(plat::Rect{0, 0, c.right, kBandHeight});
    if (statusBar_ && statusBar_->exists())
        statusBar_->move(plat::Rect{0, c.bottom - kStatusBarHeight, c.right, c.bottom});
    // The max keeps the bottom from rising above the top in a very low window: where the space
    // between band and status bar is used up, the view gets height zero instead of a negative one.
    if (view_ && view_->exists())
        view_->move(plat::Rect{1, kBandHeight, c.right - 1, std::max(kBandHeight, c.bottom - kStatusBarHeight - 1)});
}

void CMainFrame::ShowFromTray() {
    show(wasMaximized_ ? plat::ShowCommand::Maximize : plat::ShowCommand::Show);
    bringToFront();
    // The tray menu's default item is the opposite of the present state: hide while the frame
    // shows, and show while it is hidden.
    if (tray_) tray_->SetMenuDefaultItem(ID_HIDEMAIN, false);
}

void CMainFrame::HideToTray() {
    // Hidden, the frame leaves the taskbar; it comes back as it was.
    if (isVisible() && !isMinimized()) wasMaximized_ = isMaximized();
    hide();
    if (tray_) tray_->SetMenuDefaultItem(ID_SHOWMAIN, false);
}

// The maximised state is noted first because WasMaximized() falls back on it once the window is
// gone. destroy() comes before quit so that the WM_DESTROY work, such as saving the tray settings,
// is done before the program's loop ends.
void CMainFrame::CloseNow() {
    if (exists() && isVisible() && !isMinimized()) wasMaximized_ = isMaximized();
    if (tray_) tray_->RemoveIcon();
    plat::Application* app = plat::Application::instance();
    destroy();
    if (app) plat::Application::quit(0);
}

void CMainFrame::CloseOnStopSignal() {
    if (hooks_.beforeClose) hooks_.beforeClose();
    CloseNow();
}

// beforeClose runs ahead of the question, so it can run several times if the user cancels. The
// settings are read again from the file on each close, which lets an earlier "do not show again"
// take effect in the same session.
void CMainFrame::OnClose() {
    if (hooks_.beforeClose) hooks_.beforeClose();
    const FrameSettings s = ReadFrameSettings(settingsFile_);
    // A window hidden where there is no tray could not be brought back.
    const bool tray = hooks_.trayAvailable ? hooks_.trayAvailable() : plat::TrayIcon::isAvailable();
    if (CloseAsks(s)) {
        std::optional<ExitAnswer> answer;
        // 1 is the dialog's value for quitting, the only outcome possible without a tray.
        const int preset = tray ? s.exitChoice : 1;
        if (hooks_.exitQuestion) answer = hooks_.exitQuestion(preset, s.notShow);
        else answer = RunExitDialog(preset, s.notShow, tray, this);
        if (!answer) return;
        // Without a tray quitting is stored whatever the answer says. With a tray, answering hide
        // stores quit = false and sets exitToHide_, so the test below hides the frame.
        WriteExitSettings(settingsFile_, answer->quit || !tray, answer->notShowAgain);
        exitToHide_ = !answer->quit && tray;
    }
    // The tray is tested again because exitToHide_ may come from the settings or the menu on a
    // desktop that has no tray now.
    if (exitToHide_ && tray) {
        HideToTray();
        return;
    }
    CloseNow();
}

bool CMainFrame::PreTranslateKey(const plat::Message& m) {
    using namespace plat;
    const bool alt = isKeyDown(VK_MENU);
    // Function keys act on release and only without Alt. They count as consumed even when there is
    // no tab to receive them.
    if ((m.id == WM_KEYUP || m.id == WM_SYSKEYUP) && !alt) {
        const int vk = static_cast<int>(m.wparam);
        if (vk == VK_F1 + 23) {  // F24 reads as F5
            if (tab_) tab_->OnFunctionKey(VK_F1 + 4, 0);
            return true;
        }
        if (vk == VK_F1 + 11) {
            if (tab_) tab_->OnF12();
            return true;
        }
        // F1 to F7 and F9 to F11. F8 is left out, so it passes on to the view or the focused
        // window.
        if ((vk >= VK_F1 && vk <= VK_F1 + 6) || (vk >= VK_F1 + 8 && vk <= VK_F1 + 10)) {
            if (tab_) tab_->OnFunctionKey(vk, 1);
            return true;
        }
    }
    if (m.id == WM_KEYDOWN && m.wparam == VK_F1 && isKeyDown(VK_CONTROL)) return true;
    if (m.id == WM_SYSKEYDOWN && (m.wparam & 0xFF) == 'Z' && alt) ToggleShown();
    return false;
}

void CMainFrame::ToggleShown() {
    // Hidden, the window comes back by the tray or by Alt+Z of the desktop;
    // where there is neither nothing would show it again, so it goes to the
    // taskbar.
    const bool tray = hooks_.trayAvailable ? hooks_.trayAvailable() : plat::TrayIcon::isAvailable();
    if (!tray && !showHideKey_) show(isMinimized() ? plat::ShowCommand::Restore : plat::ShowCommand::Minimize);
    else if (isVisible()) HideToTray();
    else ShowFromTray();
}

// True ends the command here; false makes handleMessage offer it to the view.
bool CMainFrame::OnCommand(int id) {
    switch (id) {
        case ID_IGNORED:
            return true;
        case ID_TOOLBOX:
            ToggleToolBox();
            return true;
        case ID_APP_ABOUT: {
            CAboutDlg about(this);
            about.DoModal();
            return true;
        }
        case ID_HELP:
            OpenToolBoxPage(L"帮助", HelpPageAddress(hooks_.webHost));
            // Brings the frame back only if it is hidden in the tray; a minimised frame stays
            // minimised.
            if (!isMinimized() && !isVisible()) ShowFromTray();
            return true;
        case ID_SHOWMAIN:
            ShowFromTray();
            return true;
        case ID_HIDEMAIN:
            HideToTray();
            return true;
        case ID_ONLINEFRIENDS:
            if (view_) plat::post(view_->handle(), UM_SHOWIM);
            return true;
        case ID_MYSTOCKS:
            // VK_F1 + 5 is F6, so the menu item does the same as releasing that key.
            if (tab_) tab_->OnFunctionKey(plat::VK_F1 + 5, 1);
            if (!isMinimized() && !isVisible()) ShowFromTray();
            return true;
        case ID_NEWSOPTION:
            // Only the member changes now; WM_DESTROY writes it to the file. Switching off stops
            // the timer but keeps the news object for the next switch.
            news_ = !news_;
            if (news_) {
                EnsureNewsPop();
                newsPop_->Update();
                setTimer(kNewsTimer, 60000);
            } else {
                killTimer(kNewsTimer);
            }
            return true;
        case ID_QUIT:
            if (plat::messageBox(handle(), L"您确定要退出系统吗? ", kMainTitle,
                                 plat::MB_OKCANCEL | plat::MB_ICONQUESTION) == plat::IDOK)
                CloseNow();
            return true;
        case ID_EXITTOHIDE:
            exitToHide_ = !exitToHide_;
            return true;
        case ID_AUTOLOGIN: {
            LoginInfoMgr login;
            login.m_bautologin = !login.m_bautologin;
            return true;
        }
        case ID_LOADFIRSTPAGE:
            if (tab_) tab_->LoadFirstPage();
            bringToFront();
            return true;
        default:
            if (id >= ID_EDITION_FIRST && id <= ID_EDITION_LAST) return OnEditionCommand(id);
            return false;
    }
}

// A case that breaks still passes the message to the base class, while one that returns ends it
// here. Keep that difference when adding a case.
plat::LResult CMainFrame::handleMessage(plat::Message& m) {
    using namespace plat;
    switch (m.id) {
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_HOTKEY:
            if (m.wparam == kShowHideKey) ToggleShown();
            return 0;
        case WM_TIMER:
            if (m.wparam == kNewsTimer && newsPop_) newsPop_->Update();
            if (m.wparam == kCloudTimer && hooks_.cloudIndexUpdate) hooks_.cloudIndexUpdate();
            break;
        case UM_CHANGEIDXNAME:
            // Meant for the page's active content, whichever window got it.
            if (view_) view_->dispatch(m.id, m.wparam, m.lparam);
            break;
        case UM_SHOWHELP:
            OpenToolBoxPage(L"帮助", HelpPageAddress(hooks_.webHost));
            bringToFront();
            return 0;
        case UM_SHOWFEEDBACK:
            OpenToolBoxPage(L"意见反馈", FeedbackPageAddress(hooks_.webHost));
            return 0;
        case UM_SHOWSTOCKGROUPDLG:
            if (hooks_.stockGroupDialog) hooks_.stockGroupDialog(m.wparam);
            return 1;
        case UM_SELFBLOCKCHANGED:
            if (tab_) tab_->ReloadSelfBlockItems(static_cast<int>(m.wparam));
            if (hooks_.updateSelfBlocks) hooks_.updateSelfBlocks();
            return 0;
        case UM_SHOWEXPLORATION:
            OnShowExploration(m.wparam, m.lparam);
            return 1;
        case UM_SHOWINDEXMANAGER:
            if (hooks_.indexManagerDialog) hooks_.indexManagerDialog();
            return 1;
        case UM_RELOADCUSTOMBLOCKS:
            if (tab_) tab_->ReloadSelfBlocks(static_cast<int>(m.wparam));
            // Reloading the categories is followed by a second posted message with -1 in place of
            // a block number, which reloads the items and lets the formula engine reread the user
            // blocks.
            plat::post(handle(), UM_SELFBLOCKCHANGED, static_cast<plat::WParam>(-1));
            return 1;
        case UM_SHOWADDBAR:
            ShowAddBar(plat::Point{static_cast<int>(m.wparam), static_cast<int>(m.lparam)});
            return 1;
        case UM_DELCUSTOMSTOCK:
            PostBlockChanged(LuaScripts::Instance().Call(kSelfCommodityScript, "DelFromSelfBlock"));
            return 1;
        case QvNewsPop::kNewsReady:
            // The download runs off the UI thread and reports by this message, so the parsing
            // happens on the UI thread.
            if (newsPop_) newsPop_->Parse();
            return 0;
        case UM_NEWSCLICKED:
            if (const auto url = newsPop_ ? newsPop_->Address(static_cast<int>(m.wparam)) : std::nullopt; url && view_)
                PostOwnedText(view_->handle(), UM_OPENPAGE, *url + L"#新闻");
            return 0;
        case WM_DESTROY:
            // The window's end, whichever way it came about. The cloud timer stops before
            // cloudIndexStop, so no timed update follows the shutdown, and the tray flags are
            // saved with the changes made from the menu.
            RemoveKeyFilter();
            killTimer(kCloudTimer);
            if (hooks_.cloudIndexStop) hooks_.cloudIndexStop();
            killTimer(kNewsTimer);
            WriteTraySettings(settingsFile_, exitToHide_, news_);
            break;
        case WM_SIZE:
            // Minimised, the frame keeps the state it comes back in.
            if (m.wparam != SIZE_MINIMIZED && isVisible()) wasMaximized_ = m.wparam == SIZE_MAXIMIZED;
            LayOut();
            return 0;
        case WM_MOVE:
            if (view_) view_->OnFrameMove(pointFromLParam(m.lparam));
            break;
        case WM_ACTIVATE:
            if (tab_) tab_->SetActive(loWord(m.wparam) != 0);
            break;
        case WM_ERASEBKGND:
            // Tells the system that the background is done; WM_PAINT does the filling, which
            // avoids a separate erase and its flicker.
            return 1;
        case WM_PAINT:
            // Black remains visible only where no child window lies, chiefly the one-pixel edge.
            if (Canvas* c = paintCanvas()) c->fillRect(paintRect(), rgb(0, 0, 0));
            return 0;
        case WM_NCHITTEST:
            // Without a system frame the window must itself say which points are sizing edges.
            return FrameHitTest(isMaximized(), windowRect(), pointFromLParam(m.lparam));
        case WM_SYSCOMMAND:
            HideToolBoxPane();
            break;
        case WM_KEYUP:
        case WM_KEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSKEYDOWN:
            if (PreTranslateKey(m)) return 0;
            break;
        case WM_COMMAND:
            if (OnCommand(loWord(m.wparam))) return 0;
            // The view's own result is returned, so the base class does not see a command that was
            // offered to the view.
            if (view_) return view_->dispatch(m.id, m.wparam, m.lparam);
            break;
        default:
            break;
    }
    return Window::handleMessage(m);
}

}  // namespace shell
