/*
 * Runs the work area of the main window: one page of panes that receives input, commands and
 * messages through handleMessage. That function sorts messages in a fixed order: private records
 * first, then other modules' requests, the frame's keys and finally plain window input, most of
 * which ends in DealStandard. Mouse moves and wheel turns are parked in pendingMove_ and
 * pendingWheel_ until a timer delivers them. Pages loaded by name live in archives_, which keeps
 * their layouts in memory until OnDestroy writes them out. Create must come first because it makes
 * the page; OnInitialUpdate then loads the first page and starts the services that post back to
 * the view.
 */
#include "talvor_view.h"

#include <cstring>

#include "chart/chart_ids.h"
#include "content_factory.h"
#include "frame_rules.h"
#include "input_spirit.h"
#include "irregular_dialog.h"
#include "login_info.h"
#include "logout_request.h"
#include "main_tab_controller.h"
#include "owned_text.h"
#include "page_file.h"
#include "page_menu.h"
#include "panel_codes.h"
#include "quotation/first_rows_paint.h"
#include "qvnodepanel.h"
#include "qvserialize.h"
#include "qvutility.h"
#include "shell_ids.h"
#include "system/system.h"
#include "terminal/helpers/cloud_auto_share.h"
#include "terminal/lua/lua_scripts.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui/input.h"
#include "ui/input_method.h"
#include "ui/message_ids.h"
#include "ui/save_failure.h"
#include "ui/soft_check.h"
#include "window_tip.h"

namespace shell {
namespace fs = std::filesystem;

namespace {

// Not an owner: the constructor sets it and the destructor clears it, so Instance() gives null
// while no view exists.
CTalvorView* g_view = nullptr;

// The contents the view creates on command; classes of libraries that are
// not loaded leave the pane empty.
struct ContentCommand {
    int id;
    const char* className;
    int kind = 0;  // 0: the class's own
};
// A class may stand here twice under different kinds: CSingleStock_Content is kind 2 for
// ID_NEWFIVELEVELS and kind 1 for ID_NEWSINGLEGOODS. OnCommand searches this table before its own
// switch, so an id listed here does not reach that switch.
constexpr ContentCommand kContentCommands[] = {
    {ID_NEWKCHART, "CK_Content", 5},     {ID_NEWTIMECHART, "CTimeChartContent"},
    {ID_NEWTICKS, "CPriByTime"},         {ID_NEWFIVELEVELS, "CSingleStock_Content", 2},
    {ID_NEWSINGLEGOODS, "CSingleStock_Content", 1}, {ID_NEWQUOTELIST, "CQuotation"},
    {ID_NEWCOMMANDBAR, "CCmdContent"},   {ID_NEWBROWSER, "CefContent"},
    {ID_NEWRANKING, "CQuotationBoard"},  {ID_NEWEMPTY, "QvContent"},
    {ID_NEWBREAKEVEN, "CBreakeven_Content"},
};

bool isLeftButtonCode(std::uint32_t id) { return id == UM_LBUTTONDOWN || id == UM_LBUTTONUP || id == UM_LBUTTONDBLCLK; }

// nFlags takes the key state from wParam, and the point is read as signed coordinates, since a
// captured mouse can lie left of or above the view. In the pending messages an nFlags of -1 means
// "nothing waiting", a value no mix of mouse key flags has.
WINDOWS_MSG mouseMsg(plat::WParam wp, plat::LParam lp) {
    WINDOWS_MSG m;
    m.nFlags = static_cast<std::int32_t>(wp);
    m.x = plat::xFromLParam(lp);
    m.y = plat::yFromLParam(lp);
    return m;
}

// Splits a key message's lParam: the low word is the repeat count, the high word the scan code
// with its flags. For example, lParam 0x001C0001 gives nRepCnt 1 and nFlags 0x1C.
WINDOWS_MSG keyMsg(plat::WParam wp, plat::LParam lp) {
    WINDOWS_MSG m;
    m.nFlags = plat::hiWord(static_cast<std::uintptr_t>(lp));
    m.nChar = static_cast<std::int32_t>(wp);
    m.nRepCnt = plat::loWord(static_cast<std::uintptr_t>(lp));
    return m;
}

// The character a key typed in a window inside the view makes, for the
// keyboard spirit; 0 for keys it does not take.
wchar_t spiritCharOfViewKey(int vk, bool shift) {
    // The key code of a letter is its capital, so without Shift it is moved to the small letters:
    // 'B' (66) becomes 66 - 65 + 97 = 98, 'b'. Caps Lock is not looked at.
    if (vk >= 'A' && vk <= 'Z') return static_cast<wchar_t>(shift ? vk : vk - 'A' + 'a');
    // Shift with a digit key types a symbol, which the spirit does not take.
    if (vk >= '0' && vk <= '9') return shift ? 0 : static_cast<wchar_t>(vk);
    // Number pad codes run from 0x60 to 0x69, so 0x65 gives '5'.
    if (vk >= 0x60 && vk <= 0x69) return static_cast<wchar_t>('0' + vk - 0x60);  // number pad
    if (vk == 0x6A) return L'*';
    if (vk == 0xC0 && !shift) return L'`';
    return 0;
}

}  // namespace

CTalvorView::CTalvorView() { g_view = this; }

// The window goes first: its WM_DESTROY runs OnDestroy, which still needs page_ and archives_ to
// write the pages. The call stands in this destructor because in the base class's destructor the
// message would no longer reach this class's handleMessage.
CTalvorView::~CTalvorView() {
    destroy();
    autoShare_.reset();
    tip_.reset();
    notice_.reset();
    page_.reset();
    archives_.clear();
    // A view constructed later may have taken the pointer over; then it stays with that one.
    if (g_view == this) g_view = nullptr;
}

CTalvorView* CTalvorView::Instance() { return g_view; }

// The hooks are stored before the window is made, so that messages arriving during creation
// already find them. page_ is still null at that time, which is why the message handlers test it.
// False means no window was made and OnCreate did not run.
bool CTalvorView::Create(plat::Window* frame, const plat::Rect& rect, Hooks hooks) {
    hooks_ = std::move(hooks);
    if (!create(frame, rect, plat::ws::Child | plat::ws::Visible)) return false;
    // Its panes' windows cover it but for the margins and the lines between
    // them.
    paintInPlace(true);
    OnCreate();
    return true;
}

bool CTalvorView::IsSpiritChar(wchar_t c) {
    return c == L'*' || c == L'`' || (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

void CTalvorView::HideToolBoxPane() {
    if (hooks_.toolBoxPaneVisible && hooks_.hideToolBoxPane && hooks_.toolBoxPaneVisible()) hooks_.hideToolBoxPane();
}

// Reads the chosen file into the page object already shown, through an archive local to this call.
// The file does not enter archives_, and currentArchive_ stays as it was.
void CTalvorView::OpenPageFile() {
    plat::FileChooserInfo info;
    info.kind = plat::FileChooserInfo::Kind::Open;
    info.owner = handle();
    info.title = L"页面打开";
    info.initial = PageFolder();
    info.filters = {{L"Page files(*.pag)", L"*.pag"}, {L"All Files(*.*)", L"*.*"}};
    info.defaultExtension = L"pag";
    const std::vector<fs::path> chosen = plat::chooseFiles(info);
    if (chosen.empty() || !page_) return;
    // The chosen path is checked again before an archive is opened on it, so a name with no file
    // behind it ends in a message and leaves the page as it is.
    if (!fs::exists(chosen.front())) {
        plat::messageBox(handle(), chosen.front().wstring() + L"不存在！", kMainTitle, plat::MB_OK);
        return;
    }
    // The second argument sets the direction: 0 reads the file into the page, 1, as in
    // SavePageFile, writes the page to the file.
    QvSerialize archive(chosen.front().string(), 0);
    if (!page_->Serialize(archive)) {
        // A page handed over that cannot be opened (not a page, nested too
        // deep, more panes than a screen shows): said, the page shown kept.
        const std::wstring reason = plat::text::fromUtf8(page_->LastLoadError());
        plat::messageBox(handle(), L"无法打开页面文件：" + reason + L"\n当前页面保持不变。", kMainTitle,
                         plat::MB_OK | plat::MB_ICONWARNING);
        return;
    }
    // The panes just read are laid out again for the view's present size.
    page_->SetRect(clientRect());
    invalidate();
}

void CTalvorView::SavePageFile() {
    plat::FileChooserInfo info;
    info.kind = plat::FileChooserInfo::Kind::Save;
    info.title = L"页面保存";
    // The pages live in the page folder, where the dialog starts.
    info.initial = PageFolder();
    info.filters = {{L"Page files(*.pag)", L"*.pag"}, {L"All files(*.*)", L"*.*"}};
    info.defaultExtension = L"pag";
    const std::vector<fs::path> chosen = plat::chooseFiles(info);
    if (chosen.empty() || !page_) return;
    QvSerialize archive(chosen.front().string(), 1);
    // Failure is judged by Serialize; the reason shown to the user comes from the archive, so it
    // is asked before the archive goes out of scope.
    if (!page_->Serialize(archive)) plat::tellSaveFailure(handle(), chosen.front(), archive.LastSaveError());
}

// Runs once from Create. The page must exist before the move timer starts and before the scripts
// are given its address.
void CTalvorView::OnCreate() {
    if (hooks_.initSpotModule) hooks_.initSpotModule();
    if (hooks_.loadDrawnLines) hooks_.loadDrawnLines();
    page_ = std::make_unique<QvNodePanel>(this, true);
    page_->SetRect(clientRect());
    setTimer(kMoveTimer, kMoveTimerMs);
    // The IM client's own start keeps a processor busy for a fifth of a
    // second: while the program waits for its first board, that start would
    // share the machine with the board's, so it begins once the board is
    // painted, unless the user has asked for the client before.
    if (qvquote::FirstBoardAwaited()) {
        // The callback keeps the window handle instead of `this`, because the view may be gone
        // when the board is painted; the handle is then looked up afresh and must still belong to
        // a CTalvorView. The imStarted_ test prevents a second start when ShowIm has started the
        // client in the meantime.
        qvquote::AfterFirstRows([self = handle()] {
            auto* view = dynamic_cast<CTalvorView*>(plat::Window::fromHandle(self));
            if (view && !view->imStarted_) view->StartImClient();
        });
    } else {
        StartImClient();
    }
    // The scripts hold a plain pointer to the page. It has to be set again whenever page_ is
    // replaced and cleared before the page is destroyed, as OnDestroy does.
    SetLuaPagePanel(page_.get());
    setTimer(kReminderTimer, kReminderTimerMs);
}

// Needs the window and page from Create. A second call would not connect the event notice again,
// since eventNoticeDisconnect_ is already set.
void CTalvorView::OnInitialUpdate() {
    if (MainTabController* tab = hooks_.mainTab ? hooks_.mainTab() : nullptr) tab->LoadFirstPage();
    if (hooks_.registerEventNotice && !eventNoticeDisconnect_) {
        // The slot runs on the data service's callback thread: it only posts.
        const plat::Handle self = handle();
        // Kind 0 becomes a request to fetch configuration data, kind 200 a notice of changed user
        // blocks; other kinds are dropped. Capturing the handle by value keeps the slot from
        // touching the view's members on the other thread.
        eventNoticeDisconnect_ = hooks_.registerEventNotice([self](int kind) {
            if (kind == 0) plat::post(self, UM_FETCHCONFIGDATA, 1, 0);
            else if (kind == 200) plat::post(self, UM_SELFBLOCKSCHANGED, 0, 0);
        });
    }
    QvNodePanel::SetAppMode(APPMODE_VIEW);

    CloudAutoShare::Hooks share;
    share.settingsFile = fs::path(CQvPathMgr::Instance().GetSysDataPath()) / "talvor.ini";
    share.listFolder = plat::sys::programFolder() / "QvTemp";
    std::error_code ec;
    // The error code overload keeps a failure from throwing; the auto share is started whether or
    // not the folder could be made.
    fs::create_directories(share.listFolder, ec);
    // Without a hook the system clock is used. localtime_r fills a caller's own structure, so the
    // call does not share a static buffer with other threads; a failed conversion gives no time at
    // all.
    share.localTime = hooks_.localTime ? hooks_.localTime : []() -> std::optional<std::tm> {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        if (!localtime_r(&now, &local)) return std::nullopt;
        return local;
    };
    // The timer's thread asks the page on the UI thread and posts records
    // there; the page shown when they arrive gets them.
    const plat::Handle self = handle();
    // Blocks the timer's thread until handleMessage answers kAskKLines, for at most five seconds.
    // A timeout counts as "no K-lines", so a busy UI thread cannot hold that thread for good.
    share.pageHasKLines = [self] {
        plat::LResult answer = 0;
        return plat::sendTimeout(self, kAskKLines, 0, 0, std::chrono::seconds(5), &answer) && answer != 0;
    };
    // Ownership travels with the message: Make turns the record into a number that fits wParam,
    // and the UM_AUTOSHARE handler takes it back. If the post fails no handler will run, so the
    // record is taken back here and freed.
    share.post = [self](std::unique_ptr<AutoShareRequest> record) {
        const std::uintptr_t value = OwnedRecords<AutoShareRequest>::Make(std::move(record));
        if (!plat::post(self, UM_AUTOSHARE, value)) OwnedRecords<AutoShareRequest>::Take(value);
    };
    autoShare_ = std::make_unique<CloudAutoShare>(std::move(share));
    autoShare_->Start();
}

// The width of the primary screen picks the folder, with 1920 assumed when no screen is marked
// primary. A folder given through SetPageFolder is kept, because only an empty pageFolder_ is
// worked out. Later changes of the screen do not alter it.
const fs::path& CTalvorView::PageFolder() {
    if (pageFolder_.empty()) {
        int width = 1920;
        for (const plat::ScreenInfo& s : plat::Window::screens())
            if (s.primary) width = s.geometry.width();
        pageFolder_ = shell::PageFolder(plat::sys::programFolder(), width);
    }
    return pageFolder_;
}

// An empty name would point at the folder itself and is refused. SwitchArchive is tested last
// because it changes state: once it succeeds, the page must be filled from the new current
// archive.
void CTalvorView::LoadPageByName(const std::wstring& name) {
    const fs::path path = PageFolder() / plat::text::toUtf8(name);
    std::error_code ec;
    if (name.empty() || !fs::is_regular_file(path, ec) || !SwitchArchive(path)) return;
    if (currentArchive_ && page_) {
        page_->Serialize(*currentArchive_);
        page_->SetRect(clientRect());
        invalidate();
    }
}

// Makes the archive of this path the current one, opening it at the first request. Going from page
// A to B and back to A finds A's archive in the map, with the layout A had when it was left, and
// does not open the file again.
bool CTalvorView::SwitchArchive(const fs::path& path) {
    auto it = archives_.find(path);
    if (it == archives_.end()) {
        // A page that does not read whole is set aside, never written back.
        qvpanel::PageOpening opened = qvpanel::OpenPageFile(path, plat::sys::programFolder(), handle(), kMainTitle);
        // Left before the current archive is touched, so the page on the screen and its archive
        // stay as they were.
        if (!opened.archive) return false;
        it = archives_.emplace(path, std::move(opened.archive)).first;
    }
    // The page shown now keeps its present layout in its own archive.
    if (currentArchive_ && page_) page_->SaveToMemory(*currentArchive_);
    // A borrowed pointer: the map's entry owns the archive. Entries are not removed until the
    // destructor, and adding to a std::map does not move the archives, so the pointer holds across
    // later switches.
    currentArchive_ = it->second.get();
    return true;
}

// The shown page is first stored in its own archive, as its latest changes exist only in page_;
// then the archives go to disk. One failed save is reported and the rest are still written.
void CTalvorView::WritePages() {
    if (currentArchive_ && page_) page_->SaveToMemory(*currentArchive_);
    for (auto& [path, archive] : archives_)
        if (!archive->Save()) plat::tellSaveFailure(0, path, archive->LastSaveError());
}

void CTalvorView::OnFrameMove(plat::Point p) {
    WINDOWS_MSG m;
    m.x = p.x;
    m.y = p.y;
    DealStandard(UM_MOVE, m);
    if (hooks_.spiritUpdatePosition) hooks_.spiritUpdatePosition();
}

// The result is the page's own; -1 stands for "not handled", and is also the answer when there is
// no page.
int CTalvorView::DealStandard(int code, WINDOWS_MSG msg) { return page_ ? page_->DealStandardMessage(code, msg) : -1; }

// An empty result from the block helper means there is nothing to show. Otherwise the outcome is
// kept in lastTip_, and the frame is told only if the block really changed; a tip without a change
// is still shown.
void CTalvorView::AddToFirstBlock(std::uint32_t goods) {
    const std::optional<BlockTip> tip = shell::AddToFirstBlock(goods, hooks_.blocks);
    if (!tip) return;
    lastTip_ = tip;
    if (tip->changed)
        if (plat::Window* frame = parent()) plat::post(frame->handle(), UM_SELFBLOCKCHANGED, kFirstUserBlock, 0);
    // The tip window is made at first need and then reused, so the text of the previous tip has to
    // be cleared before the new one is added.
    if (!tip_) {
        tip_ = std::make_unique<QvWindowTip>();
        tip_->CreateTipWnd(this, true);
        tip_->SetDelay(2000);
    }
    tip_->ClearTip();
    // The value 255 in the outcome means "no icon" and is translated to the tip window's own
    // constant.
    tip_->AddTip(tip->text, tip->icon == 255 ? QvWindowTip::e_ICON_NONE : tip->icon);
    const QvContent* active = page_ ? page_->GetActiveContent() : nullptr;
    const plat::Rect r = active ? const_cast<QvContent*>(active)->get_Rect() : clientRect();
    const plat::Size size = tip_->get_TipSize();
    // Centres the tip over the active pane, or over the whole view without one. A pane from x 100
    // to 500 and a tip 200 wide give (100 + 500 - 200) / 2 = 200. The size is read after the text
    // is set, and the point is turned into screen coordinates last.
    tip_->ShowTip(clientToScreen(plat::Point{(r.left + r.right - size.cx) / 2, (r.top + r.bottom - size.cy) / 2}));
}

void CTalvorView::StartImClient() {
    if (!hooks_.startProcess) return;
    // A program that a stop signal is ending starts no other: the client
    // would miss the signal its job was sent and outlive the stop.
    if (plat::sys::stopSignalCame()) return;
    // Set before the attempt, so a failed start counts too and the start waiting for the first
    // board does not try again. ShowIm does not look at this flag and can still retry.
    imStarted_ = true;
    LoginInfoMgr login;
    const std::vector<std::string> info = login.getcurrentinfo();
    // The client reads its token from the token file: the second field
    // stays empty so that no cookie or password shows in a process list.
    const std::string user = info.empty() ? std::string() : info[0];
    // The argument order is fixed: program, view handle as text, user name, empty field. The
    // handle lets the client find the window it reports to. With no login information the user
    // name is empty.
    const std::vector<std::string> argv = {(plat::sys::programFolder() / "QirvoIMClient").string(),
                                           plat::handleToString(handle()), user, ""};
    if (!hooks_.startProcess(argv)) plat::softFailure("view", "the IM client did not start");
}

// Brings up a running client or starts one. If a client runs but has not reported its window,
// nothing is posted and only imAsked_ records the request.
void CTalvorView::ShowIm() {
    imAsked_ = true;
    const int running = hooks_.imClientCount ? hooks_.imClientCount() : 0;
    if (running > 0) {
        if (imWindow_) plat::post(imWindow_, UM_IMSHOW);
        return;
    }
    // No client runs, so a handle left from an earlier one is stale; it is dropped before the new
    // client starts.
    imWindow_ = 0;
    StartImClient();
}

void CTalvorView::RaiseView() {
    if (plat::Window* top = parent()) {
        // Making the window topmost and at once ordinary again lifts it above other programs'
        // windows without leaving it pinned there.
        top->setTopmost(true);
        top->setTopmost(false);
        top->bringToFront();
    }
}

// Most choices are posted rather than carried out here, so the work begins after the command has
// returned. The two meant for the frame are dropped if the view has no parent.
void CTalvorView::OnToolBoxCommand(int id) {
    const plat::Handle frame = parent() ? parent()->handle() : 0;
    switch (id) {
        case ID_TOOLBOX_IM: plat::post(handle(), UM_SHOWIM); break;
        case ID_TOOLBOX_NEWS: plat::post(handle(), UM_IMOPENNEWS); break;
        case ID_TOOLBOX_VIDEO: PostOwnedText(handle(), UM_OPENPAGE, hooks_.newsHost + L"/web/tv.html#Qirvo视频"); break;
        case ID_TOOLBOX_BROWSER:
            if (hooks_.toggleToolBoxPane) {
                // The pane stands along the main window's right edge.
                const plat::Rect main = parent() ? parent()->windowRect() : windowRect();
                // A screen rectangle 272 pixels wide: with the main window's right edge at 1920
                // the pane runs from 1648 to 1920. It starts 79 pixels below the window's top and
                // ends 57 above its bottom.
                hooks_.toggleToolBoxPane(
                    plat::Rect{main.right - kToolBoxPaneWidth, main.top + 79, main.right, main.bottom - 57});
            }
            break;
        case ID_TOOLBOX_INDEXMANAGER:
            if (frame) plat::post(frame, UM_SHOWINDEXMANAGER);
            break;
        case ID_TOOLBOX_EXPLORATION:
            if (frame) plat::post(frame, UM_SHOWEXPLORATION);
            break;
        default: break;
    }
}

// Both callers pass key releases only. True means the release is used up, even when it had no
// effect.
bool CTalvorView::OnInsertOrEscape(const plat::Message& m) {
    using namespace plat;
    if (m.wparam == VK_INSERT) {
        QvContent* active = page_ ? page_->GetActiveContent() : nullptr;
        // Without an active pane the goods id is 0, which is passed on to AddToFirstBlock like any
        // other.
        const std::uint32_t goods = active ? active->get_goods_info().goods_id : 0;
        AddToFirstBlock(goods);
        return true;
    }
    if (m.wparam == VK_ESCAPE) {
        if (!escapeDown_) return true;
        escapeDown_ = false;
        QvContent* active = page_ ? page_->GetActiveContent() : nullptr;
        // The active pane gets the first say. Only if it answers -1, or there is no pane, does
        // Escape step back in the main tabs.
        const int handled = active ? active->DealStandardMessage(UM_KEYUP, keyMsg(m.wparam, m.lparam)) : -1;
        if (handled == -1)
            if (MainTabController* tab = hooks_.mainTab ? hooks_.mainTab() : nullptr) tab->StepBack();
        return true;
    }
    return false;
}

// Called for presses and releases alike. If Backspace is taken when pressed, spiritKey_ holds its
// code; its release matches, is consumed and sets the field back to 0, while releases of other
// keys pass through.
bool CTalvorView::SpiritTakesKey(const plat::Message& m) {
    using namespace plat;
    const int vk = static_cast<int>(m.wparam);
    if (m.id == WM_KEYUP) {
        if (vk != spiritKey_) return false;
        spiritKey_ = 0;
        return true;
    }
    // Keys other than these three give 0 and are refused without asking the hook; ordinary
    // characters reach the spirit by another way.
    const wchar_t c = vk == VK_RETURN ? L'\r' : vk == VK_ESCAPE ? wchar_t{0x1B} : vk == VK_BACK ? L'\b' : 0;
    if (c == 0 || !hooks_.spiritKeyDown || !hooks_.spiritKeyDown(c, m.lparam)) return false;
    spiritKey_ = vk;
    return true;
}

// System keys are shown to the page and still go on to the window they were typed in, hence false.
bool CTalvorView::PreTranslateChildKey(const plat::Message& m, bool textField) {
    using namespace plat;
    switch (m.id) {
        case WM_SYSKEYDOWN: DealStandard(UM_KEYDOWN, keyMsg(m.wparam, m.lparam)); return false;
        case WM_SYSKEYUP: DealStandard(UM_KEYUP, keyMsg(m.wparam, m.lparam)); return false;
        case WM_KEYDOWN:
            // Asked before escapeDown_ and enterInChild_ are set, so a press the spirit takes
            // leaves no trace that its release could act on.
            if (!textField && SpiritTakesKey(m)) return true;
            if (m.wparam == VK_ESCAPE) escapeDown_ = true;
            if (m.wparam == VK_RETURN) enterInChild_ = true;
            // The character goes to the spirit while the window still gets the key, since false is
            // returned below. Combinations with Ctrl are left out because they are commands, not
            // typing.
            if (!textField && hooks_.spiritKeyDown && !isKeyDown(VK_CONTROL))
                if (const wchar_t c = spiritCharOfViewKey(static_cast<int>(m.wparam), isKeyDown(VK_SHIFT)))
                    hooks_.spiritKeyDown(c, m.lparam);
            return false;
        case WM_KEYUP:
            if (!textField && SpiritTakesKey(m)) return true;
            if (OnInsertOrEscape(m)) return true;
            if (m.wparam == VK_RETURN) {
                // Released without its press in that window: the press went elsewhere.
                if (!enterInChild_) return true;
                // Press and release both belonged to the child window: the pairing is used up and
                // the window gets the release.
                enterInChild_ = false;
                return false;
            }
            enterInChild_ = false;
            return false;
        default: return false;
    }
}

// True means the command is consumed, including when the mode or a missing hook made it do
// nothing. Cases that end in break go on to the repaint at the bottom. The page commands use page_
// untested, so they need the page that OnCreate makes.
bool CTalvorView::OnCommand(int id) {
    for (const ContentCommand& c : kContentCommands)
        if (c.id == id) {
            CreateContentByName(c.className, c.kind);
            return true;
        }
    const bool operating = QvNodePanel::GetAppMode() == APPMODE_OPERATE;
    switch (id) {
        case ID_SWITCHMODE:
            QvNodePanel::SetAppMode(operating ? APPMODE_VIEW : APPMODE_OPERATE);
            invalidate();
            return true;
        case ID_CUT2COLS: page_->CutActiveNode(UM_CUT2COLS); break;
        case ID_CUT3COLS: page_->CutActiveNode(UM_CUT3COLS); break;
        case ID_CUT2ROWS: page_->CutActiveNode(UM_CUT2ROWS); break;
        case ID_CUT3ROWS: page_->CutActiveNode(UM_CUT3ROWS); break;
        case ID_RIGHTEXPAND: page_->SetRightExpand(true); break;
        case ID_TOPEXPAND: page_->SetTopExpand(true); break;
        case ID_NEWPAGE:
            if (!operating) return true;
            // The new page is built before the old one is destroyed by the assignment. From then
            // on the pointer the scripts hold is dead, so it must be renewed before any script
            // runs.
            page_ = std::make_unique<QvNodePanel>(this, true);
            page_->SetRect(clientRect());
            // Scripts keep reaching the page that is shown.
            SetLuaPagePanel(page_.get());
            break;
        case ID_OPENPAGE:
            if (operating) OpenPageFile();
            return true;
        case ID_SAVEPAGE:
            if (operating) SavePageFile();
            return true;
        case ID_LINKAGE:
            if (operating && hooks_.linkageDialog) {
                // Taken before the modal dialog opens, so the dialog itself is not in the picture.
                const plat::Image snapshot = grab();
                hooks_.linkageDialog(snapshot, page_.get());
            }
            return true;
        case ID_SHARESTOCKS:
            if (imWindow_) plat::post(imWindow_, UM_IMSHARESTOCKS);
            return true;
        case ID_MARKETMONITOR:
            if (hooks_.openMarketMonitor) hooks_.openMarketMonitor();
            return true;
        case ID_TOOLBOX_IM:
        case ID_TOOLBOX_NEWS:
        case ID_TOOLBOX_VIDEO:
        case ID_TOOLBOX_BROWSER:
        case ID_TOOLBOX_INDEXMANAGER:
        case ID_TOOLBOX_EXPLORATION:
            if (hooks_.toolBoxExists && hooks_.toolBoxExists()) OnToolBoxCommand(id);
            return true;
        default:
            // The charts' drawing tools and cross-hair window, from the tool bar.
            if (id == chart::kCmdGraphInspect || (id >= chart::kCmdDrawLineFirst && id <= chart::kCmdHideLinesCell)) {
                const QvContent* active = page_->GetActiveContent();
                const int kind = active ? active->get_ContentType() : 0;
                // The cross-hair window command goes to the page whatever is active. The drawing
                // tools need an active pane of kind 5 or 8; without a pane the kind is 0 and the
                // command is swallowed.
                if (id == chart::kCmdGraphInspect || kind == 5 || kind == 8) page_->DealCommandMessage(id);
                return true;
            }
            return false;
    }
    invalidate();
    return true;
}

// Asked at both the press and the release of the right button: the press picks the pane, the
// release opens the menu. Outside operation mode Ctrl therefore has to be held at both moments.
bool CTalvorView::PageMenuClick(plat::WParam keys) const {
    return QvNodePanel::GetAppMode() == APPMODE_OPERATE || (keys & plat::MK_CONTROL) != 0;
}

void CTalvorView::ActivatePaneAt(plat::Point p) {
    if (!page_) return;
    // The first leaf containing the point wins. A click on a margin or a line between panes leaves
    // the active pane as it was.
    for (QvNode* leaf : page_->GetLeafNodes())
        if (leaf->GetRect().contains(p)) {
            page_->SetActiveNodeInMyChild(leaf);
            invalidate();
            return;
        }
}

void CTalvorView::ShowPageMenu(plat::Point p) {
    // The menu is built for the present mode at each showing. An id of 0 means nothing was chosen
    // and posts nothing.
    const plat::Menu menu = PageMenu(QvNodePanel::GetAppMode() == APPMODE_OPERATE);
    // The choice comes back as a command, as from any menu of the program.
    if (const int id = menu.track(clientToScreen(p))) plat::post(handle(), plat::WM_COMMAND, plat::makeCommandWParam(id, 0), 0);
}

void CTalvorView::CreateContentByName(const char* className, int kind) {
    QvContent* content = qvpanel::createContent(className);
    if (!content) {
        plat::softFailure("view", std::string("no content class ") + className + ", the pane stays empty");
        // The pane gets a plain QvContent instead, so the steps below need no null case.
        content = new QvContent;
    } else if (kind != 0) {
        // The page finds contents by kind (五档 and 单商品信息 share a class).
        content->set_ContentType(kind);
    }
    content->Create(this);
    // The content, with its window parent and kind already set, is handed to the page as a raw
    // pointer; it is not freed here. SetRect then gives it its place.
    page_->SetContent(content);
    page_->SetRect(clientRect());
    invalidate();
}

// Called by the move timer. Ten moves within one period lead to a single UM_MOUSEMOVE at the last
// position.
void CTalvorView::DeliverPending() {
    if (pendingMove_.nFlags != -1) {
        // Copied and marked empty before delivery: if handling it lets new messages in, for
        // instance through a modal box, a move parked meanwhile is kept for the next period.
        const WINDOWS_MSG m = pendingMove_;
        pendingMove_.nFlags = -1;
        DealStandard(UM_MOUSEMOVE, m);
    }
    if (pendingWheel_.nFlags != -1) {
        const WINDOWS_MSG m = pendingWheel_;
        pendingWheel_.nFlags = -1;
        DealStandard(UM_MOUSEWHEEL, m);
    }
}

void CTalvorView::OnReminderTimer() {
    // A window timer repeats until it is killed, so killing it first makes the reminder come once
    // per start of the view.
    killTimer(kReminderTimer);
    const fs::path ini = fs::path(CQvPathMgr::Instance().GetSysDataPath()) / "QvCloudIndex.ini";
    const CloudReminder r = ReadCloudReminder(ini);
    // Without a name, or if the formula store does not know it, there is no reminder.
    if (r.indexName.empty() || !hooks_.formulaExists || !hooks_.formulaExists(r.indexName)) return;
    if (page_ && !page_->GetContentByType(5).empty()) {
        // The contents get a bare pointer to this text, valid during the call alone; one that
        // needs the name later must copy it. Pages without kind 5 contents show the pop-up notice
        // instead.
        std::wstring name = r.indexName;
        page_->DealCustomizedMessage(UM_CLOUDREMINDER, static_cast<plat::WParam>(r.flickering & 0xFFFF),
                                     reinterpret_cast<plat::LParam>(name.c_str()), false);
    } else {
        ShowNotice(r.flickering, r.indexName);
    }
}

// From the view's left to its right edge, 160 pixels high, its bottom 20
// pixels above the view's, in screen coordinates.
static plat::Rect NoticeArea(const plat::Window& view) {
    const plat::Rect client = view.clientRect();
    // With a client area 800 pixels high the top is 800 - 20 - 160 = 620 and the bottom 780, which
    // leaves the 20 pixels free.
    const plat::Point topLeft = view.clientToScreen(plat::Point{client.left, client.bottom - 20 - 160});
    return plat::Rect::fromSize(topLeft.x, topLeft.y, client.width(), 160);
}

void CTalvorView::ShowNotice(int kind, const std::wstring& text) {
    // The old pop-up is destroyed before the new one is made, so two do not stand over each other.
    CloseNotice();
    notice_ = std::make_unique<CIrregularDialog>(this, kind, true);
    notice_->showDialog(NoticeArea(*this), kind, text);
}

void CTalvorView::CloseNotice() {
    if (!notice_) return;
    notice_->destroy();
    notice_.reset();
}

// The order matters. Sources on other threads are stopped first, so they no longer post to a
// window that is going; the pages are written while page_ still exists; the scripts lose their
// pointer before the destructor frees the page.
void CTalvorView::OnDestroy() {
    if (hooks_.logoutRequest) {
        LoginInfoMgr login;
        const std::vector<std::string> info = login.getcurrentinfo();
        // With no login information the address is built with an empty user name.
        hooks_.logoutRequest(LogoutAddress(hooks_.accountHost, info.empty() ? std::string() : info[0]));
    }
    if (eventNoticeDisconnect_) {
        eventNoticeDisconnect_();
        eventNoticeDisconnect_ = nullptr;
    }
    autoShare_.reset();  // stops its timer before the page goes
    killTimer(kMoveTimer);
    killTimer(kReminderTimer);
    WritePages();
    CInputSpirit::UninitDB();
    if (imWindow_) plat::post(imWindow_, UM_IMQUIT);
    SetLuaPagePanel(nullptr);
    if (hooks_.saveDrawnLines) hooks_.saveDrawnLines();
}

// The order of the tests is part of the behaviour: what an earlier one consumes, later ones do not
// see. Cases that break also get the base window's handling; those that return do not.
plat::LResult CTalvorView::handleMessage(plat::Message& m) {
    using namespace plat;
    const std::uint32_t id = m.id;
    if (id == UM_AUTOSHARE) {
        // Every content sees the record, which goes once all have.
        if (const auto record = OwnedRecords<AutoShareRequest>::Take(m.wparam); record && page_)
            page_->DealCustomizedMessage(UM_AUTOSHARE, 0, reinterpret_cast<plat::LParam>(record.get()), false);
        return 0;
    }
    // Runs on the UI thread for the auto share's waiting timer thread, which may not touch the
    // page itself.
    if (id == kAskKLines) return page_ && !page_->GetContentByType(5).empty() ? 1 : 0;
    // A content closes the notice pop-up; the message is among those every
    // content also sees.
    if (id == UM_CLOSENOTICE) CloseNotice();
    if (IsAllContentMessage(static_cast<int>(id))) {
        // The last argument chooses the receivers: false offers the message to every content,
        // true, as below, to a single one.
        if (page_) page_->DealCustomizedMessage(static_cast<int>(id), m.wparam, m.lparam, false);
        return 0;
    }
    if (IsSingleContentMessage(static_cast<int>(id)) || id == UM_RELAYSINGLE) {
        if (page_) page_->DealCustomizedMessage(static_cast<int>(id), m.wparam, m.lparam, true);
        return 0;
    }
    if (isLeftButtonCode(id)) {
        // A content with windows of its own reports its clicks in view
        // coordinates.
        if (id == UM_LBUTTONDOWN) HideToolBoxPane();
        DealStandard(static_cast<int>(id), mouseMsg(m.wparam, m.lparam));
        return 0;
    }
    // A request may have any result, 0 included, so whether it was handled is returned apart from
    // the result itself.
    if (plat::LResult result = 0; OnRequest(m, result)) return result;
    // The frame sees keys before the spirit and the page do, so its function keys work whichever
    // pane is active.
    if ((id == WM_KEYDOWN || id == WM_KEYUP || id == WM_SYSKEYDOWN || id == WM_SYSKEYUP) && hooks_.frameKeys &&
        hooks_.frameKeys(m))
        return 0;
    switch (id) {
        case WM_DESTROY:
            OnDestroy();
            break;
        case WM_SIZE:
            if (page_) page_->SetRect(clientRect());
            if (hooks_.spiritUpdatePosition) hooks_.spiritUpdatePosition();
            if (notice_ && notice_->isVisible()) notice_->showDialog(NoticeArea(*this), 0, L"");
            invalidate();
            return 0;
        case WM_ERASEBKGND:
            // A nonzero answer says the background is taken care of. WM_PAINT draws over the old
            // picture, which avoids a flash of empty background.
            return 1;
        case WM_PAINT:
            if (Canvas* c = paintCanvas(); c && page_) page_->Paint(c, paintRect());
            return 0;
        case WM_TIMER:
            if (m.wparam == kMoveTimer) DeliverPending();
            if (m.wparam == kReminderTimer) OnReminderTimer();
            break;
        case WM_LBUTTONDOWN:
            HideToolBoxPane();
            // With the mouse captured the release reaches the view even if the button comes up
            // outside it, so a drag is not left hanging.
            setCapture();
            // The key state is passed as 0 for the view's own left clicks, while clicks reported
            // by contents keep theirs.
            DealStandard(UM_LBUTTONDOWN, mouseMsg(0, m.lparam));
            setFocus();
            break;
        case WM_LBUTTONUP:
            releaseCapture();
            DealStandard(UM_LBUTTONUP, mouseMsg(0, m.lparam));
            break;
        case WM_LBUTTONDBLCLK:
            setCapture();
            DealStandard(UM_LBUTTONDBLCLK, mouseMsg(0, m.lparam));
            break;
        case WM_RBUTTONDOWN:
            // A click meant for the page menu is kept from the contents; it only makes the pane
            // under it active, so that the menu's commands apply there.
            if (PageMenuClick(m.wparam)) {
                ActivatePaneAt(pointFromLParam(m.lparam));
                return 0;
            }
            // A right press during a left drag is ignored, so it does not disturb the drag.
            if (!(m.wparam & MK_LBUTTON)) {
                setCapture();
                DealStandard(UM_RBUTTONDOWN, mouseMsg(m.wparam, m.lparam));
            }
            break;
        case WM_RBUTTONDBLCLK:
            DealStandard(UM_RBUTTONDBLCLK, mouseMsg(m.wparam, m.lparam));
            break;
        case WM_RBUTTONUP:
            releaseCapture();
            if (PageMenuClick(m.wparam)) {
                ShowPageMenu(pointFromLParam(m.lparam));
                return 0;
            }
            DealStandard(UM_RBUTTONUP, mouseMsg(m.wparam, m.lparam));
            break;
        case WM_MOUSEMOVE: {
            const Point p = pointFromLParam(m.lparam);
            // Windows also sends WM_MOUSEMOVE when the pointer has not moved; such repeats are
            // dropped here.
            if (p == lastMouse_) return 0;
            lastMouse_ = p;
            if (!leaveRequested_) {
                // A request for the leave message serves once, so the flag avoids repeating it for
                // each move and WM_MOUSELEAVE clears it for the next entry.
                trackMouseLeave();
                leaveRequested_ = true;
            }
            pendingMove_ = mouseMsg(m.wparam, m.lparam);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            WINDOWS_MSG w;
            w.nFlags = keyFlagsFromWParam(m.wparam);
            // Wheel messages carry screen coordinates, unlike the other mouse messages, so the
            // point is converted first.
            const Point p = screenToClient(pointFromLParam(m.lparam));
            w.x = p.x;
            w.y = p.y;
            w.nDelta = wheelDeltaFromWParam(m.wparam);
            // Replaces a turn still waiting; the timer delivers the latest one.
            pendingWheel_ = w;
            return 0;
        }
        case WM_MOUSELEAVE: {
            leaveRequested_ = false;
            // The leave message also comes when the pointer passes onto a child window, which is
            // still inside the view. Only a real exit drops the waiting move and tells the page.
            if (!windowRect().contains(cursorPos())) {
                pendingMove_.nFlags = -1;
                // No earlier position is remembered after an exit, so coming back at the same
                // point counts as a move again.
                lastMouse_ = {-1, -1};
                DealStandard(UM_MOUSELEAVE, WINDOWS_MSG{});
            }
            return 0;
        }
        case WM_KEYDOWN:
            if (SpiritTakesKey(m)) return 0;
            if (m.wparam == VK_ESCAPE) escapeDown_ = true;
            DealStandard(UM_KEYDOWN, keyMsg(m.wparam, m.lparam));
            if (m.wparam == VK_RETURN) enterOnView_ = true;
            break;
        case WM_KEYUP: {
            if (SpiritTakesKey(m)) return 0;
            if (OnInsertOrEscape(m)) return 0;
            // An Enter pressed elsewhere, say in a dialog that closed on it, may be released here.
            // Without its press in the view it does not reach the page.
            if (m.wparam == VK_RETURN && !enterOnView_) return 0;
            DealStandard(UM_KEYUP, keyMsg(m.wparam, m.lparam));
            enterOnView_ = false;
            break;
        }
        case WM_CHAR:
            if (hooks_.spiritKeyDown && IsSpiritChar(static_cast<wchar_t>(m.wparam)))
                hooks_.spiritKeyDown(static_cast<wchar_t>(m.wparam), m.lparam);
            break;
        case WM_IME_COMPOSITION:
            // A name picked in the input method goes to the spirit whole.
            if (!(m.lparam & GCS_RESULTSTR)) break;
            if (hooks_.spiritInputText) {
                const std::wstring text = imeResultString(handle());
                if (!text.empty()) hooks_.spiritInputText(text);
            }
            // Consumed here, so that default handling does not also send the picked text as single
            // characters.
            return 0;
        case WM_SYSKEYDOWN:
            DealStandard(UM_KEYDOWN, keyMsg(m.wparam, m.lparam));
            break;
        case WM_SYSKEYUP:
            DealStandard(UM_KEYUP, keyMsg(m.wparam, m.lparam));
            break;
        case WM_SETFOCUS:
            // The active pane learns that the view gained the focus, and WM_KILLFOCUS below tells
            // it of the loss.
            if (QvContent* active = page_ ? page_->GetActiveContent() : nullptr) active->ReSetFocus(true);
            break;
        case WM_KILLFOCUS:
            if (QvContent* active = page_ ? page_->GetActiveContent() : nullptr) active->ReSetFocus(false);
            break;
        case WM_COMMAND:
            // The command id is in the low word; an id OnCommand does not know goes on to the base
            // window.
            if (OnCommand(loWord(m.wparam))) return 0;
            break;
        case WM_SYSCOMMAND:
            // Alt with a digit is the contents' key, not the window menu's.
            if ((m.wparam & 0xFFF0) == 0xF100 && m.lparam >= '0' && m.lparam <= '9') return m.lparam;
            break;
        case WM_COPYDATA:
            return OnCopyData(m);
        default:
            break;
    }
    return Window::handleMessage(m);
}

}  // namespace shell
