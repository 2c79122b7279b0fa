/*
 * Frames web pages in small dialogs by starting a browser program as a child process and telling
 * its window where to sit. A page dialog starts the program while it initialises, learns the
 * program's window from one message and the finished load from another, and posts the placement
 * once both are known, in either order. Destroying the dialog ends the process. The manager dialog
 * holds no browser; its buttons lead to the application page or, through a replaceable set of
 * actions, to a live room.
 */
#include "live/browser_pages.h"

#include <chrono>

#include "button_ex.h"
#include "core/install_info.h"
#include "core/user_ids.h"
#include "live/live_registry.h"
#include "live/room_list_dlg.h"
#include "picture_box.h"
#include "purple/account_services.h"
#include "purple/circle_services.h"
#include "purple/talvor_account.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/dialog_parts.h"
#include "ui/font.h"
#include "ui/live_room_hooks.h"
#include "ui/program_messages.h"

namespace {

// The program, how long its end may take before it is killed.
constexpr const char* kPageBrowserProgram = "Qv3W";
constexpr auto kPageBrowserEndWait = std::chrono::seconds(5);

// Low word lo, high word hi: 300 and 200 give 0x00C8012C. Each value is cut to 16 bits first,
// because the sign bits of a negative lo, as on a monitor left of the main one, would otherwise
// overwrite hi.
plat::WParam packPagePoint(int lo, int hi) {
    return static_cast<plat::WParam>((static_cast<unsigned>(lo) & 0xFFFF) | ((static_cast<unsigned>(hi) & 0xFFFF) << 16));
}

// Keeps the window's top-left corner and gives it an outer size.
void resizePageDialog(plat::Window& window, int width, int height) {
    const plat::Rect r = window.windowRect();
    window.move(plat::Rect::fromSize(r.left, r.top, width, height));
}

}  // namespace

std::string ExpertPageAddress(const char* path) {
    const std::string base = imui::ServerBase(L"ExpertServer", "http");
    // Without the option the path alone is not returned, since it would name no server.
    return base.empty() ? std::string() : base + path;
}

std::vector<std::string> BrowserPageArguments(const std::filesystem::path& folder, plat::Handle dialog,
                                              const std::string& pageAddress) {
    // One argument each: a folder with blanks needs no quoting, and the
    // page address cannot add arguments of its own.
    return {(folder / kPageBrowserProgram).string(),
            "--kmr=" + std::to_string(dialog) + ";" + pageAddress + ";0;2"};
}

// ---- CBrowserPageProgram ----------------------------------------------------------

bool CBrowserPageProgram::Start(plat::Handle dialog, const std::string& pageAddress) {
    // An earlier program is ended first, so this object stands for one process at most and holds
    // no window of a former one, even when the new start fails.
    End();
    const std::filesystem::path folder = GetModuleFolder();
    if (process_.start(BrowserPageArguments(folder, dialog, pageAddress), folder, "/dev/null")) return true;
    // A fresh process object brings ProcessId() back to 0, which makes OnReady refuse reports and
    // End do nothing.
    process_ = plat::sys::Process();
    return false;
}

// The upper 32 bits of a handle are compared with the child's process id: 0x000004D200000007 is
// accepted only from process 1234. The test for id 0 matters because a handle with an empty upper
// half would otherwise match while no program runs. A refused report leaves the known window as it
// was.
void CBrowserPageProgram::OnReady(plat::Handle window) {
    // Only the program started here may put its window in the dialog.
    if (window == 0 || ProcessId() == 0 || static_cast<int>(window >> 32) != ProcessId()) return;
    window_ = window;
}

// Asks the program to end, waits, then kills it and waits again, so the calling UI thread can be
// held for two full waits, about ten seconds. The window is forgotten first, before any early
// return.
void CBrowserPageProgram::End() {
    window_ = 0;
    if (ProcessId() == 0) return;
    if (process_.running()) {
        process_.terminate();
        if (!process_.wait(kPageBrowserEndWait)) {
            process_.kill();
            process_.wait(kPageBrowserEndWait);
        }
    } else {
        // The program has already ended by itself; the wait gets no time and cannot hold up the
        // dialog.
        process_.wait(std::chrono::milliseconds(0));
    }
    // Makes a second call return early, as happens when the destructor follows WM_DESTROY.
    process_ = plat::sys::Process();
}

// ---- CBrowserPageDlg --------------------------------------------------------------

template <class T>
CBrowserPageDlg<T>::CBrowserPageDlg(int templateId, const wchar_t* title, const char* pagePath, int browserHeightCut)
    : ui::CTalvorDialogSingleton<T>(imui::RegisteredDialog(templateId, {{341, 283}, title, 0}), nullptr),
      pagePath_(pagePath),
      browserHeightCut_(browserHeightCut) {}

template <class T>
void CBrowserPageDlg<T>::OnCreateControls() {
    closeButton = imui::ImButton(L"btnClose", 4 | 8, 5, 5, 69, 25, L"关闭");
    hint = imui::ImLabel(L"hint", 0, 0, 0, 300, 20, L"请稍候...");
    hint->textAlign = 0;
    this->AddControl(closeButton);
    this->AddControl(hint);
}

template <class T>
bool CBrowserPageDlg<T>::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    // The final size is set before the program starts, because the placement is worked out from
    // the client area.
    resizePageDialog(*this, 511, 424);
    closeButton->clickSignal.connect(this, &CBrowserPageDlg<T>::OnCloseClicked);
    // Done here and not in the constructor because the program needs the handle of the existing
    // window.
    program_.Start(this->handle(), ExpertPageAddress(pagePath_));
    return true;
}

template <class T>
void CBrowserPageDlg<T>::OnCloseClicked(ui::CEventObject*, ui::CTalvorArgs&) {
    // Posted, so that the button's click has returned before the dialog starts to close.
    plat::post(this->handle(), plat::WM_CLOSE);
}

template <class T>
plat::LResult CBrowserPageDlg<T>::handleMessage(plat::Message& m) {
    switch (m.id) {
        case QV_3WINITFANISH: {
            // Remembered to tell the first accepted report from a repeated one; a repeat does not
            // place the window again.
            const plat::Handle known = program_.Window();
            program_.OnReady(static_cast<plat::Handle>(m.wparam));
            // The program's load report may overtake the report that names
            // its window: a loaded page is placed once the window is known.
            if (pageLoaded_ && known == 0 && program_.Window() != 0) OnBrowserWindowReady();
            return 0;
        }
        case WM_3WLOADFANISH:
            // If the window is not known yet, the next call returns without placing anything, and
            // this flag lets the later window report do it.
            pageLoaded_ = true;
            OnBrowserWindowReady();
            return 0;
        case plat::WM_DESTROY: {
            const plat::LResult r = ui::CTalvorDialogSingleton<T>::handleMessage(m);
            program_.End();
            return r;
        }
        default: break;
    }
    return ui::CTalvorDialogSingleton<T>::handleMessage(m);
}

template <class T>
void CBrowserPageDlg<T>::OnBrowserWindowReady() {
    const plat::Handle browser = FindBrowserWindow();
    if (browser == 0) return;
    // Below the skinned caption, one pixel in from the sides; the
    // application page leaves the strip of its "关闭" button uncovered.
    const plat::Rect c = this->clientRect();
    // Screen coordinates, since the window belongs to another process. With a client area of 500
    // by 400 and a cut of 59 the size is 498 by 341; starting at y 26 it ends at 367 and leaves 33
    // pixels free below.
    const plat::Point origin = this->clientToScreen(plat::Point{1, 26});
    placed_ = plat::Rect::fromSize(origin.x, origin.y, c.width() - 2, c.height() - browserHeightCut_);
    plat::post(browser, QV_3WMOVEWINDOW, packPagePoint(placed_->left, placed_->top),
               static_cast<plat::LParam>(packPagePoint(placed_->width(), placed_->height())));
}

// The template's members are defined in this source file, so each page dialog needs its own
// instantiation here; a new one without it would not link.
template class CBrowserPageDlg<CSelfSelectStockShareDlg>;
template class CBrowserPageDlg<CZhiboApplyDlg>;

CSelfSelectStockShareDlg::CSelfSelectStockShareDlg()
    : CBrowserPageDlg(kTemplateId, L"自选股分享", "/optionalview.aspx", 0) {}

CZhiboApplyDlg::CZhiboApplyDlg() : CBrowserPageDlg(kTemplateId, L"聊天预告", "/TeleCast.aspx", 59) {}

// ---- CZhiboManagerDlg -------------------------------------------------------------

CZhiboManagerDlg::CZhiboManagerDlg()
    : ui::CTalvorDialogSingleton<CZhiboManagerDlg>(imui::RegisteredDialog(kTemplateId, {{267, 199}, L"欢迎使用", 0}),
                                                   nullptr) {}

void CZhiboManagerDlg::OnCreateControls() {
    auto* portrait = new ui::CTalvorPictureBox();
    portrait->GetStyle()->name = L"Info::Portrait";
    portrait->SetAnchor(2, 0, 57, 85, 100);
    portrait->stretch = 1;
    portrait->SetImage(std::wstring(L"ChatLogo"));
    AddControl(portrait);
    ui::CTalvorText* name =
        imui::ImLabel(L"Info::Name", 2, 0, 173, 350, 20, L"欢迎使用聊天室，请您先进行申请操作！");
    name->font = std::make_unique<plat::Font>(plat::Font{L"宋体", 13, plat::FW_NORMAL});
    name->textAlign = 0;
    AddControl(name);
    // The control names do not tell what the buttons do; OnButtonClicked goes by the two pointers
    // kept here.
    applyButton = imui::ImButton(L"btnCancel", 4 | 8, 83, 5, 69, 25, L"聊天预告");
    enterButton = imui::ImButton(L"btnClose", 4 | 8, 5, 5, 69, 25, L"进入聊天");
    AddControl(applyButton);
    AddControl(enterButton);
}

bool CZhiboManagerDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    resizePageDialog(*this, 401, 298);
    applyButton->clickSignal.connect(this, &CZhiboManagerDlg::OnButtonClicked);
    enterButton->clickSignal.connect(this, &CZhiboManagerDlg::OnButtonClicked);
    return true;
}

void CZhiboManagerDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == applyButton) OnApply();
    else if (sender == enterButton) OnEnterChat();
}

void CZhiboManagerDlg::OnApply() { CZhiboApplyDlg::Instance()->Show(); }

void CZhiboManagerDlg::OnEnterChat() {
    const std::wstring user = JidToUserNameW(plat::text::fromUtf8(GetCurrentAccountName()));
    if (const auto& create = GetRoomDialogActions().createLiveRoom) create(user, user, L"1", L"1", L"");
}

// ---- Live rooms and hooks ---------------------------------------------------------

namespace {

// The live rooms' and circles' own services, for the members not given.
void fillRoomDialogDefaults(RoomDialogActions& actions) {
    // Fills only empty members, so a caller may replace one action and keep the default of the
    // other.
    if (!actions.createLiveRoom)
        actions.createLiveRoom = [](const std::wstring& name, const std::wstring& user, const std::wstring& type,
                                    const std::wstring& permissions, const std::wstring& topicId) {
            CreateQvLive(name, user, type, permissions, topicId);
        };
    if (!actions.requestJoinCircle)
        actions.requestJoinCircle = [](const std::wstring& ownerJid, const std::wstring& circleName) {
            RequestJoinCircle(plat::text::toUtf8(ownerJid), plat::text::toUtf8(circleName));
        };
}

RoomDialogActions& roomDialogActions() {
    static RoomDialogActions actions = [] {
        RoomDialogActions made;
        fillRoomDialogDefaults(made);
        return made;
    }();
    return actions;
}

}  // namespace

void SetRoomDialogActions(RoomDialogActions actions) {
    // Filled before it is stored, so the stored actions have no empty member and "empty" in the
    // argument means "back to the default".
    fillRoomDialogDefaults(actions);
    roomDialogActions() = std::move(actions);
}

const RoomDialogActions& GetRoomDialogActions() { return roomDialogActions(); }

void InstallRoomDialogs() {
    // Works on a copy of the current hooks and writes it back, which keeps the hooks that are not
    // set here.
    LiveRoomHooks hooks = GetLiveRoomHooks();
    hooks.showStockShare = [] { CSelfSelectStockShareDlg::Instance()->Show(); };
    hooks.openChatRooms = [] {
        // Asked at each use and not at installation, so the choice follows the account's state at
        // that moment.
        if (CTalvorAccount::Instance().IsMasterhand()) {
            CZhiboManagerDlg::Instance()->Show();
            return;
        }
        CRoomListDlg* rooms = CRoomListDlg::Instance();
        if (rooms->Show()) rooms->SetMode(CRoomListDlg::kChatRooms);
    };
    SetLiveRoomHooks(hooks);
}
