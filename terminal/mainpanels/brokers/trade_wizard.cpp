/*
 * Leads through three pages: choosing a broker in a separate browser process, setting up its
 * program, and a closing page whose Next saves the channel. CTradeWizard owns the pages and holds
 * what they hand on: broker, download description and program path. Next and Back ask the active
 * page first, and SetActivePage makes the switch. The first page works asynchronously: the browser
 * window reports by message, Next merely asks it for the choice, and the WM_COPYDATA answer turns
 * the page. Finishing, cancelling and destruction all close the browser, so it does not outlive
 * the wizard.
 */
#include "trade_wizard.h"

#include <chrono>

#include "broker_channels.h"
#include "brokerage_list.h"
#include "dialog_template.h"
#include "host_support.h"
#include "process_msg.h"
#include "qvutility.h"
#include "skin_images.h"
#include "text/text.h"
#include "theme.h"
#include "trade_controls.h"
#include "trade_setup_step.h"
#include "ui/canvas.h"
#include "ui/dialogs.h"
#include "ui/ipc.h"
#include "ui/message_ids.h"
#include "ui_messages.h"

namespace brokers {
namespace {

constexpr wchar_t kBrokersSelectCaption[] = L"设置委托   请选择您所使用的券商 (按拼音顺序排列)";
constexpr wchar_t kBrokersWizardCaption[] = L"设置委托";
constexpr char kBrokersBrowserProgram[] = "Qv3W";
// The browser window's size over the page area.
constexpr int kBrokersBrowserWidth = 636;
// PageArea uses this height too, so the browser window and the page area stay equally high.
constexpr int kBrokersBrowserHeight = 390;
constexpr plat::Color kBrokersPageFill = plat::rgb(22, 27, 36);
constexpr plat::Color kBrokersPageBorder = plat::rgb(44, 53, 69);
constexpr plat::Color kBrokersHighlight = plat::rgb(255, 0, 0);

// Registers the template once. As it is called in a comma expression ahead of the base class
// constructor, the template is known before the dialog is built.
int brokersRegisterWizardTemplate() {
    static const bool done = [] {
        ui::RegisterDialogTemplate(CTradeWizard::kTemplateId, {{438, 288}, kBrokersSelectCaption, 0});
        return true;
    }();
    (void)done;
    return 0;
}

}  // namespace

// ---- CTradeSelectStep ---------------------------------------------------------------

CTradeSelectStep::CTradeSelectStep(CTradeWizard& wizard)
    : CTradeWizardStep(wizard),
      chooserPath_(plat::text::fromUtf8(CQvPathMgr::Instance().GetSysDataPath() + "/adio.html")) {}

CTradeSelectStep::~CTradeSelectStep() { CloseBrowser(); }

void CTradeSelectStep::OnSetActive() {
    if (browserWindow_) {
        // Back on the page: the chooser page again, in the same window.
        CSendProcessMsg(0, 0, L"file://" + chooserPath_, L"").sendmsg(browserWindow_, wizard_.handle());
        plat::ipc::raiseWindow(browserWindow_);
        PlaceBrowser();
        return;
    }
    // The flag covers the time between the start and the window's message, and also a start that
    // failed: coming back to the page launches no second browser.
    if (started_) return;
    started_ = true;
    const std::filesystem::path folder = CQvPathMgr::Instance().GetRootPath();
    // The wizard's window handle goes along on the command line, as the browser's messages have to
    // arrive at this window.
    const std::string launch = "--kmr=" + std::to_string(wizard_.handle()) + ";file://" +
                               plat::text::toUtf8(chooserPath_) + ";0;0;W";
    // Without the browser program the page stays empty and Next moves on.
    browser_.start({(folder / kBrokersBrowserProgram).string(), launch}, folder);
}

void CTradeSelectStep::OnKillActive() {
    // The window is hidden, not closed, so Back can show it again without starting the process
    // anew.
    if (browserWindow_) plat::ipc::hideWindow(browserWindow_);
}

bool CTradeSelectStep::OnWizardNext() {
    if (!browserWindow_) return true;
    // The page answers with the chosen broker (OnCopyData).
    plat::post(browserWindow_, QV_3WGETDATA);
    // False keeps the wizard here for now; OnCopyData turns the page itself when the answer
    // arrives.
    return false;
}

void CTradeSelectStep::OnBrowserReady(plat::Handle window) {
    // The upper 32 bits of a window handle are compared with the process id: 0x0000109200000007
    // gives 0x1092, which matches pid 4242. The pid must be positive, or a handle with empty upper
    // bits could match a browser that was never started.
    if (browser_.pid() <= 0 || static_cast<int>(window >> 32) != browser_.pid()) return;
    browserWindow_ = window;
    // The user can press Next before the window has reported, and is then on a later page; the
    // window must not cover that one.
    if (wizard_.ActivePage() == 0) {
        PlaceBrowser();
    } else {
        plat::ipc::hideWindow(browserWindow_);
    }
}

void CTradeSelectStep::PlaceBrowser() {
    if (!browserWindow_ || wizard_.ActivePage() != 0) return;
    const plat::Rect area = wizard_.PageArea();
    // The browser window belongs to another process and is placed in screen coordinates, so it has
    // to be placed again whenever the wizard moves.
    const plat::Point origin = wizard_.clientToScreen(plat::Point{area.left, area.top});
    // Both coordinates share one value, x in the low 16 bits and y above: (300, 200) becomes
    // 0x00C8012C. The mask on x keeps the sign bits of a negative x, left of the main screen, out
    // of y.
    plat::post(browserWindow_, QV_3WMOVEWINDOW, static_cast<plat::WParam>((origin.x & 0xFFFF) | ((origin.y & 0xFFFF) << 16)),
               plat::sizeToLParam(kBrokersBrowserWidth, kBrokersBrowserHeight));
}

void CTradeSelectStep::OnCopyData(plat::Handle sender, const plat::CopyDataStruct& data) {
    // Only the browser program this page started may choose the broker.
    if (browser_.pid() <= 0 || static_cast<int>(sender >> 32) != browser_.pid()) return;
    CRecvProcessMsg text(&data);
    if (!text.justdoit() || text.gettype() != kSelectionType) return;
    // The selection must be stored before the page turns, because the set-up page reads the broker
    // and the description as it is activated.
    wizard_.SetSelection(text.getcontext(), text.getreserve());
    // An answer that comes when another page is already shown does not turn the page again.
    if (wizard_.ActivePage() == 0) wizard_.SetActivePage(1);
}

// Asks the window to close, then ends the process: terminate, up to 3 seconds of waiting, then
// kill and up to 3 more, so the UI thread can be held for about 6 seconds. Repeated calls are
// expected, from Finish, WM_DESTROY and the destructors; with the window cleared and the process
// gone they do nothing.
void CTradeSelectStep::CloseBrowser() {
    if (browserWindow_) plat::post(browserWindow_, QV_3W9091);
    browserWindow_ = 0;
    if (browser_.pid() > 0 && browser_.running()) {
        browser_.terminate();
        if (!browser_.wait(std::chrono::seconds(3))) {
            browser_.kill();
            browser_.wait(std::chrono::seconds(3));
        }
    }
}

void CTradeSelectStep::Paint(plat::Canvas& canvas, const plat::Rect& area) {
    // Seen until the browser program's window covers the page.
    const plat::Point centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    if (const plat::Image* mark = ui::FindSkinImage(L"BrokersWizardBroker"))
        canvas.drawImage(*mark, centre.x - mark->width() / 2, centre.y - mark->height() - 8);
    canvas.setBkMode(plat::BkMode::Transparent);
    canvas.setFont(plat::Font{L"宋体", 14, plat::FW_NORMAL});
    canvas.setTextColor(brokersLabelColor());
    canvas.drawText(L"正在打开券商列表，请稍候...", plat::Rect{area.left, centre.y + 4, area.right, centre.y + 28},
                    plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

// ---- CTradeCompleteStep -------------------------------------------------------------

void CTradeCompleteStep::Paint(plat::Canvas& canvas, const plat::Rect& area) {
    const std::wstring& broker = wizard_.GetBrokerName();
    // The name is empty when the first page was left without a browser and so without a choice.
    if (broker.empty()) return;
    // The done mark stands left of the two lines.
    int left = area.left;
    if (const plat::Image* mark = ui::FindSkinImage(L"BrokersWizardDone")) {
        canvas.drawImage(*mark, area.left + 30, area.top + 26);
        // The mark starts at 30 and the text at left + 30, so the gap is 14: a mark 48 wide ends
        // at 78 and the text starts at 92. Without the mark the text moves to its place.
        left += mark->width() + 14;
    }
    canvas.setBkMode(plat::BkMode::Transparent);
    canvas.setTextColor(brokersLabelColor());
    canvas.setFont(plat::Font{L"宋体", 12, plat::FW_BOLD});
    plat::Rect first = plat::Rect::fromSize(left + 30, area.top + 30, area.width() - 60, 0);
    const std::wstring headline = L"【" + broker + L"】交易端软件安装完成";
    // DT_CALCRECT draws nothing but enlarges the rectangle to the text. The second call needs that
    // size, and the next line is placed from its bottom edge.
    canvas.drawText(headline, first, plat::DT_CALCRECT | plat::DT_SINGLELINE);
    canvas.drawText(headline, first, plat::DT_SINGLELINE);

    canvas.setFont(plat::Font{L"宋体", 12, plat::FW_NORMAL});
    const plat::Color normal = brokersLabelColor();
    struct Piece {
        const wchar_t* text;
        bool red;
    };
    const Piece pieces[] = {{L"请点击顶部", false}, {L"【委托】", true}, {L"按钮或按", false},
                            {L"【F12】", true},     {L"进入您的券商交易委托程序", false}};
    int x = left + 30;
    const int y = first.bottom + 20;
    // A single drawText has one colour, so the sentence is drawn in pieces. Each is measured
    // first, and the next starts 2 pixels after its right edge: a piece 60 wide at 92 puts the
    // next at 154.
    for (const Piece& p : pieces) {
        plat::Rect r = plat::Rect::fromSize(x, y, 0, 0);
        canvas.drawText(p.text, r, plat::DT_CALCRECT | plat::DT_SINGLELINE);
        canvas.setTextColor(p.red ? kBrokersHighlight : normal);
        canvas.drawText(p.text, r, plat::DT_SINGLELINE);
        x = r.right + 2;
    }
}

bool CTradeCompleteStep::OnWizardFinish() {
    CBrokerageList list;
    // The file is read again right before the change, since Save writes the whole list and the
    // channels already stored have to be in it.
    list.Load(BrokerageFilePath());
    // An empty broker or program is refused by the list; the file is
    // written again unchanged.
    list.Add(plat::text::toGbk(wizard_.GetBrokerName()), "",
             plat::text::utf8ToGbk(wizard_.GetProgramPath().string()));
    if (!list.Save(BrokerageFilePath())) {
        plat::messageBox(wizard_.handle(), L"券商列表保存失败！", L"失败", plat::MB_ICONERROR | plat::MB_OK);
        // The wizard stays open after a failed save, so the user can press the button again.
        return false;
    }
    return true;
}

// ---- CTradeWizard -------------------------------------------------------------------

CTradeWizard::CTradeWizard(plat::Window* parent)
    : ui::CTalvorDialog((brokersRegisterWizardTemplate(), kTemplateId), parent),
      select_(std::make_unique<CTradeSelectStep>(*this)),
      setup_(std::make_unique<CTradeSetupStep>(*this)),
      complete_(std::make_unique<CTradeCompleteStep>(*this)) {
    brokersLoadSkin();
}

CTradeWizard::~CTradeWizard() {
    select_->CloseBrowser();
    // Destroying the window sends WM_DESTROY, whose handler uses select_. Doing it here, before
    // the members go, keeps that page alive for the call.
    destroy();
}

void CTradeWizard::SetSelection(const std::wstring& broker, const std::wstring& downloadInfo) {
    brokerName_ = broker;
    downloadInfo_ = downloadInfo;
}

void CTradeWizard::SaveSetupState(bool downloadMode, const std::wstring& broker) {
    setupDownloadMode_ = downloadMode;
    setupBroker_ = broker;
}

plat::Rect CTradeWizard::PageArea() const {
    // The width leaves 10 pixels on each side. Painting, the set-up controls and the browser
    // window all take their place from this rectangle.
    return plat::Rect::fromSize(10, ui::kCaptionHeight + 4, clientSize.cx - 20, kBrokersBrowserHeight);
}

// Gives null for an index outside 0 to 2; SetActivePage and the Press methods rely on that instead
// of checking the range.
CTradeWizardStep* CTradeWizard::Page(int index) {
    switch (index) {
        case 0: return select_.get();
        case 1: return setup_.get();
        case 2: return complete_.get();
        default: return nullptr;
    }
}

void CTradeWizard::OnCreateControls() {
    const int w = clientSize.cx, h = clientSize.cy;
    // Positions count from the right and bottom edges: Cancel at w - 79 is 69 wide and leaves 10,
    // and h - 32 with a height of 24 leaves 8 below.
    back_ = brokersAddButton(this, ui::kAnchorLeft | ui::kAnchorTop, w - 270, h - 32, 69, L"上一步");
    next_ = brokersAddButton(this, ui::kAnchorLeft | ui::kAnchorTop, w - 180, h - 32, 69, L"下一步");
    cancel_ = brokersAddButton(this, ui::kAnchorLeft | ui::kAnchorTop, w - 79, h - 32, 69, L"取消");
    back_->clickSignal.connect(this, &CTradeWizard::OnBackClicked);
    next_->clickSignal.connect(this, &CTradeWizard::OnNextClicked);
    cancel_->clickSignal.connect(this, &CTradeWizard::OnCancelClicked);
    setup_->CreateControls();
}

bool CTradeWizard::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    // The set-up page's edit windows were made shown; they wait for it.
    setup_->OnKillActive();
    SetActivePage(0);
    return true;
}

// The old page is left while active_ still names it, and active_ changes before the new page is
// activated, because PlaceBrowser acts only when page 0 is the active one. The buttons must
// already exist, as they are used without a null test.
void CTradeWizard::SetActivePage(int index) {
    CTradeWizardStep* page = Page(index);
    if (!page) return;
    if (CTradeWizardStep* old = Page(active_)) old->OnKillActive();
    active_ = index;
    // Back works on the set-up page alone; from the closing page there is no way back.
    back_->SetEnabled(index == 1);
    next_->SetText(index == 2 ? L"完成" : L"下一步");
    next_->SetEnabled(true);
    if (index == 0) setCaption(kBrokersSelectCaption);
    if (index == 1) setCaption(kBrokersWizardCaption);
    page->OnSetActive();
    invalidate();
}

void CTradeWizard::PressBack() {
    CTradeWizardStep* page = Page(active_);
    // The button's state is tested because the method can be called directly and not just by a
    // click.
    if (active_ > 0 && page && back_->IsEnabled() && page->OnWizardBack()) SetActivePage(active_ - 1);
}

void CTradeWizard::PressNext() {
    CTradeWizardStep* page = Page(active_);
    if (!page) return;
    if (active_ == kPageCount - 1) {
        // The wizard ends only when the channel was saved; otherwise the last page stays.
        if (page->OnWizardFinish()) Finish(kWizardFinished);
        return;
    }
    if (page->OnWizardNext()) SetActivePage(active_ + 1);
}

void CTradeWizard::PressCancel() { Finish(plat::IDCANCEL); }

void CTradeWizard::onCancel() { Finish(plat::IDCANCEL); }

void CTradeWizard::Finish(int code) {
    // The first exit decides the result, and later calls change nothing. A code must not be 0,
    // since 0 marks a wizard that is still running.
    if (result_ != 0) return;
    result_ = code;
    select_->CloseBrowser();
    EndDialog(code);
}

void CTradeWizard::OnBackClicked(ui::CEventObject*, ui::CTalvorArgs&) { PressBack(); }
void CTradeWizard::OnNextClicked(ui::CEventObject*, ui::CTalvorArgs&) { PressNext(); }
void CTradeWizard::OnCancelClicked(ui::CEventObject*, ui::CTalvorArgs&) { PressCancel(); }

void CTradeWizard::PaintWizard() {
    plat::Canvas* g = paintCanvas();
    if (!g) return;
    const plat::Rect client = clientRect();
    const plat::Rect clip = paintRect();
    // Painted from back to front: frame, caption, page area, the active page, then the child
    // controls, which would otherwise be covered by the page fill. DrawSkinImage takes the height
    // before the width.
    ui::DrawSkinImage(client.height(), client.width(), frame.Pieces(), g, 0, 0);
    ui::DrawHostCaption(g, client.width(), caption());
    const plat::Rect area = PageArea();
    g->fillRect(area, kBrokersPageFill);
    g->fillRect(plat::Rect{area.left, area.top, area.right, area.top + 1}, kBrokersPageBorder);
    g->fillRect(plat::Rect{area.left, area.bottom - 1, area.right, area.bottom}, kBrokersPageBorder);
    g->fillRect(plat::Rect{area.left, area.top, area.left + 1, area.bottom}, kBrokersPageBorder);
    g->fillRect(plat::Rect{area.right - 1, area.top, area.right, area.bottom}, kBrokersPageBorder);
    if (CTradeWizardStep* page = Page(active_)) page->Paint(*g, area);
    ui::CTalvorPaintArgs args(g, &clip);
    children.Paint(args);
}

plat::LResult CTradeWizard::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_PAINT: PaintWizard(); return 0;
        case plat::WM_COPYDATA:
            if (m.lparam)
                select_->OnCopyData(static_cast<plat::Handle>(m.wparam),
                                    *reinterpret_cast<const plat::CopyDataStruct*>(m.lparam));
            // The answer is 1 even when OnCopyData ignored the data, for instance from another
            // process.
            return 1;
        case WM_3WLOADFANISH: select_->OnBrowserLoaded(); return 0;
        case QV_3WINITFANISH: select_->OnBrowserReady(static_cast<plat::Handle>(m.wparam)); return 0;
        // Breaks instead of returning, so the base class still handles the destruction.
        case plat::WM_DESTROY: select_->CloseBrowser(); break;
        case plat::WM_MOVE:
        case plat::WM_SIZE: {
            // The base class goes first so that PlaceBrowser works with the new position and size.
            const plat::LResult r = ui::CTalvorDialog::handleMessage(m);
            select_->PlaceBrowser();
            return r;
        }
        default: break;
    }
    return ui::CTalvorDialog::handleMessage(m);
}

int RunTradeWizard(plat::Window* parent) {
    CTradeWizard wizard(parent);
    return wizard.DoModal();
}

}  // namespace brokers
