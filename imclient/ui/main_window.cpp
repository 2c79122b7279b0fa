/*
 * Runs the client's main window from start to end: it creates the window, reads what the launcher
 * passed, wires the buttons to their actions and routes window messages to the code that handles
 * them. Start-up goes through Create to onInitDialog, which learns the terminal's handle and the
 * login before it starts the chat core and signs on. From then on, work arrives as button clicks,
 * filtered keys, posted messages or copy data from the terminal. The terminal handle and the
 * sign-on state decide what is sent out and which requests are taken. WM_DESTROY undoes the
 * start-up.
 */
#include "ui/main_window.h"

#include <cstdlib>

#include <purple.h>

#include "app/qirvo_im_client_app.h"
#include "core/app_options.h"
#include "core/copy_data.h"
#include "core/foundation.h"
#include "core/user_ids.h"
#include "core/xml_document.h"
#include "net/web_request.h"
#include "purple/core_setup.h"
#include "purple/talvor_account.h"
#include "push_buttons.h"
#include "system/system.h"
#include "ui/capture_window.h"
#include "ui/circle_tree.h"
#include "ui/contact_dialogs.h"
#include "ui/contact_info_dialog.h"
#include "ui/controls/combo_box.h"
#include "ui/conversation_window.h"
#include "ui/dialog_singleton.h"
#include "ui/find_contact_dialog.h"
#include "ui/follow_page.h"
#include "ui/history_window.h"
#include "ui/input.h"
#include "ui/key_filter.h"
#include "ui/live_room_hooks.h"
#include "ui/main_window_parts.h"
#include "ui/main_window_texts.h"
#include "ui/profile_dialog.h"
#include "ui/settings_dialogs.h"
#include "ui/small_dialogs.h"

namespace {

// Account signals reach the one main window (there is one per process).
CQirvoIMClientDlg* g_window = nullptr;

}  // namespace

// Makes no window yet. Until Create is called, a caller can still change public settings such as
// coreFolder, reconnectSeconds and endsProgram.
CQirvoIMClientDlg::CQirvoIMClientDlg(std::vector<std::string> args, bool standalone)
    : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{157, 339}, L"Fenrow", 0}), nullptr), args_(std::move(args)), standalone_(standalone) {
    minTrackWidth = 235;
    minTrackHeight = 508;
    menu_ = std::make_unique<TalvorMenu>();
    coreFolder = GetUserDataFolder() / "purple";
    // The callback holds a bare this, so the destructor has to take it back before the object
    // goes.
    SetDebugWindowOpener([this] { OpenDebugWindow(); });
}

// Closes the window from this class's own destructor body. Messages raised by destroy() can then
// still reach this class's handleMessage and find the members alive; left to a base destructor,
// they would reach neither.
CQirvoIMClientDlg::~CQirvoIMClientDlg() {
    SetDebugWindowOpener(nullptr);
    // The sink is taken away before debug_ is deleted, so that no debug line can be delivered to a
    // window that is gone.
    if (debugSinkInstalled_) SetDebugLineSink(nullptr);
    delete debug_;
    debug_ = nullptr;
    destroy();
    if (g_window == this) g_window = nullptr;
}

bool CQirvoIMClientDlg::Create() {
    // Registers the template only when the id has none, so one that is already registered stays as
    // it is.
    if (!ui::FindDialogTemplate(kTemplateId)) ui::RegisterDialogTemplate(kTemplateId, {{157, 339}, L"Fenrow", 0});
    if (standalone_) return ui::CTalvorDialog::Create();
    // Started by the terminal in the background, the window is made hidden
    // and shows when the user asks for it: a window shown, even for a
    // moment, takes the keyboard from the one the user is typing in.
    return createModeless(parentWindow, plat::Window::centredOn(parentWindow, clientSize), title,
                          plat::ws::Frameless | plat::ws::Dialog);
}

// Takes the login from the token file and the terminal's handle from the first argument. With no
// arguments it does neither, and a token file is not even looked for.
void CQirvoIMClientDlg::ReadCommandLine() {
    if (args_.empty()) return;
    // The login cookie and user name the launcher left beside the program.
    const std::filesystem::path token = plat::sys::programFolder() / "token.dat";
    // With the error code, a failed check counts as no file instead of throwing, since this call
    // stands outside the try block.
    std::error_code ec;
    if (std::filesystem::is_regular_file(token, ec)) {
        try {
            utils::CXmlDocument doc;
            doc.LoadFile(token);
            std::wstring cookie = doc.Root().FindChild("autologincookie").GetText();
            const std::wstring user = doc.Root().FindChild("username").GetText();
            // A missing cookie is filled in, but a missing user name is not: without a name the
            // account keeps the login it had.
            if (cookie.empty()) cookie = L"vorbe";
            if (!user.empty()) CTalvorAccount::Instance().SetLoginInfo(user, cookie);
        } catch (const std::exception&) {
            // An unreadable token file leaves the window offline.
        }
    }
    char* end = nullptr;
    // The whole argument must be a decimal number. "5678" stops at the terminating zero and gives
    // 5678; "56x" stops at the x and gives 0; an empty string leaves end at its start and also
    // gives 0. A handle of 0 means no terminal: nothing is posted and no copy data is accepted.
    const unsigned long long value = std::strtoull(args_[0].c_str(), &end, 10);
    terminal_ = (end && *end == '\0' && end != args_[0].c_str()) ? static_cast<plat::Handle>(value) : 0;
    // Tells the terminal which window to talk to. Sign-on has not started at this point, so copy
    // data the terminal sends straight away is dropped by OnCopyData, not kept for later.
    PostToTerminal(UM_IMREADY, static_cast<plat::WParam>(handle()), 0);
}

// Posts without waiting for an answer. Callers need not check for a terminal, because without one
// the call does nothing.
void CQirvoIMClientDlg::PostToTerminal(std::uint32_t id, plat::WParam w, plat::LParam l) {
    if (terminal_ != 0) plat::post(terminal_, id, w, l);
}

bool CQirvoIMClientDlg::onInitDialog() {
    g_window = this;
    ui::CTalvorDialog::onInitDialog();
    // The main window's own frame pictures, where the skin has them.
    const struct {
        ui::Picture ui::HostFrame::*piece;
        const wchar_t* id;
    } pieces[] = {
        {&ui::HostFrame::tl, L"MainWindowTL"}, {&ui::HostFrame::tr, L"MainWindowTR"}, {&ui::HostFrame::t, L"MainWindowT"},
        {&ui::HostFrame::bl, L"MainWindowBL"}, {&ui::HostFrame::br, L"MainWindowBR"}, {&ui::HostFrame::b, L"MainWindowB"},
        {&ui::HostFrame::l, L"MainWindowL"},   {&ui::HostFrame::r, L"MainWindowR"},   {&ui::HostFrame::c, L"MainWindowC"},
    };
    // A picture the skin lacks leaves that piece of the frame as the base dialog set it, so a skin
    // may replace just some of the nine.
    for (const auto& p : pieces)
        if (ui::FindSkinImage(p.id)) frame.*(p.piece) = ui::CloneSkinImage(p.id);
    invalidate();
    ReadCommandLine();
    CreateTrees();
    // The 64-bit id travels as two halves, high half in wparam and low half in lparam. For
    // example, 0x100000002 is sent as 1 and 2, and the receiver must join them in that order.
    follow_->openBlog = [this](std::uint64_t id) {
        PostToTerminal(UM_IMOPENBLOG, static_cast<plat::WParam>(id >> 32), static_cast<plat::LParam>(id & 0xFFFFFFFFu));
    };
    follow_->showContactInfo = [this](const std::wstring& user) { ShowContactInfo(user); };
    // Goes through the message handler, so the page's request and a UM_REFRESHFOLLOWLISTS message
    // take the same path to RefreshFollowLists.
    follow_->refreshLists = [this] { dispatch(UM_REFRESHFOLLOWLISTS); };

    // The buttons' actions: each click runs one operation of the window.
    struct Action {
        ui::CTalvorButtonEx* button;
        std::function<void()> run;
    };
    // The button pointers are read while this table is built and used just below without a null
    // check, so every control named here must exist by now. A new button needs an entry here to do
    // anything when clicked.
    const Action actions[] = {
        {btnReconnect_, [this] { OnReconnectNow(); }},
        {btnCancelReconnect_, [this] { OnCancelReconnect(); }},
        {btnConnect_, [this] { OnConnectButton(); }},
        {btnMainMenu_, [this] { ShowMainMenu(); }},
        {btnSearch_, [this] { ShowFindContact(); }},
        {btnChatRoom_, [] { if (const auto& open = GetLiveRoomHooks().openChatRooms) open(); }},
        {btnStatus_, [this] { ShowStatusMenu(); }},
        {btnHead_, [this] { ShowMyProfile(CTalvorAccount::Instance().GetUserName()); }},
        {toolbar_[0], [this] { show(plat::ShowCommand::Minimize); PostToTerminal(UM_IMOPENBLOG, 0, 0); }},
        {toolbar_[1], [this] { show(plat::ShowCommand::Minimize); PostToTerminal(UM_IMACTIVATEMAIN); }},
        {toolbar_[2], [this] { show(plat::ShowCommand::Minimize); PostToTerminal(UM_IMOPENNEWS); }},
        {tabs_[0], [this] { SelectTab(0); }},
        {tabs_[1], [this] { SelectTab(1); }},
        {tabs_[2], [this] { SelectTab(2); }},
    };
    // All buttons share one handler. The action is stored under the button's address, and
    // OnButtonClicked finds it again from the sender of the signal.
    for (const Action& a : actions) {
        buttonActions_[a.button] = a.run;
        a.button->clickSignal.connect(this, &CQirvoIMClientDlg::OnButtonClicked);
    }

    ResetMainWindow();
    StartChatCore();
    // Alt+Shift+X: an application-wide key, not a desktop grab, so it
    // works while a window of this client has the keyboard.
    captureKeyFilter_ = plat::addKeyFilter([this](const plat::KeyStroke& k) {
        return OnCaptureKey(k.target, k.vk, k.down, k.repeat);
    });
    // Comes last because it relies on the steps above: the login read by ReadCommandLine, the
    // trees that show the contacts, and the started chat core.
    SignOn();
    return true;
}

// Follows Alt and Shift on every stroke, but returns true only for the first press of X with both
// held. The modifier strokes themselves return false. An X pressed over a live room's window also
// returns true, although OnHotKey then opens nothing.
bool CQirvoIMClientDlg::OnCaptureKey(plat::Window* target, int vk, bool down, bool repeat) {
    // The modifiers as the window system knows them, or as their own key
    // strokes told (keys played to a window carry no modifier state).
    if (vk == plat::VK_MENU) altHeld_ = down;
    if (vk == plat::VK_SHIFT) shiftHeld_ = down;
    // Key releases and auto-repeat are left out, so holding the keys down asks for one capture,
    // not a stream of them.
    if (vk != 'X' || !down || repeat) return false;
    const bool alt = altHeld_ || plat::isKeyDown(plat::VK_MENU);
    const bool shift = shiftHeld_ || plat::isKeyDown(plat::VK_SHIFT);
    // Ctrl must be up, which keeps Ctrl+Alt+Shift+X free as a different combination.
    if (!alt || !shift || plat::isKeyDown(plat::VK_CONTROL)) return false;
    // The keyboard target is often a control inside a window, while the live-room test in OnHotKey
    // needs the window itself. The climb stops at the first window without the child style, so an
    // owned dialog counts as its own window.
    plat::Window* top = target;
    while (top && top->parent() && (top->style() & plat::ws::Child)) top = top->parent();
    OnHotKey(kCaptureHotKeyId, top);
    return true;
}

void CQirvoIMClientDlg::OnHotKey(int id, plat::Window* foreground) {
    if (id != kCaptureHotKeyId) return;
    const LiveRoomHooks& rooms = GetLiveRoomHooks();
    // With no foreground window or no hook installed, the test is skipped and the capture opens.
    if (foreground && rooms.isRoomWindow && rooms.isRoomWindow(foreground->handle())) return;
    ui::GetCatchScreenDlg().ShowCapture(nullptr);
}

void CQirvoIMClientDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    auto it = buttonActions_.find(sender);
    if (it == buttonActions_.end()) return;
    const std::function<void()> run = it->second;  // the action may rebuild the table
    run();
}

// ---- Copy data from the terminal -------------------------------------------------

void CQirvoIMClientDlg::OnCopyData(plat::Handle sender, const plat::CopyDataStruct& record) {
    purple_debug_info("CQirvoIMClientDlg", "%s", "*****OnCopyData\n");
    // Requests that come before sign-on or after sign-off are ignored without an answer, because
    // opening a chat needs the current account and server.
    if (state_ != kSignedOn) return;
    // Requests come from the terminal that started this client, no one else.
    if (terminal_ == 0 || sender != terminal_) return;
    // Errors from decoding or from opening a window end here as a debug line, so a bad record does
    // not throw through the message handler.
    try {
        const auto decoded = DecodeCopyData(record.lpData, record.cbData);
        if (!decoded) return;
        purple_debug_info("CQirvoIMClientDlg", "%s", plat::text::toUtf8(decoded->context).c_str());
        if (decoded->type != 6) return;
        RoomRequest request;
        const bool parsed = ParseRoomRequest(decoded->context, request);
        // Logged before the parse result is checked, so a request that fails to parse is reported
        // as well, with whatever fields were filled in.
        LogChatRoomRequest(decoded->context, request);
        if (!parsed) return;
        // Type "100" asks for a one-to-one chat and needs just the user name, so it is handled
        // before the stricter test below, which would reject it for having no room name.
        if (request.type == L"100") {
            if (request.username.empty()) return;
            const std::wstring jid = UserNameToJid(request.username, GetCurrentServer());
            OpenImWithUser(plat::text::toUtf8(jid), GetCurrentAccount());
            return;
        }
        if (request.name.empty() || request.username.empty() || request.type.empty()) return;
        // This "100" is a permission value and has nothing to do with the request type "100"
        // above; it stands in when the terminal sends none.
        if (request.permissions.empty()) request.permissions = L"100";
        if (const auto& create = GetLiveRoomHooks().createFromRequest) create(request);
    } catch (const std::exception& e) {
        purple_debug_error("CQirvoIMClientDlg", "copy data: %s\n", e.what());
    }
}

void CQirvoIMClientDlg::LogChatRoomRequest(const std::wstring& context, const RoomRequest& request) {
    const std::string address =
        imui::ChatRoomLogAddress(imui::ServerBase(L"ChatRoomLogServer", "http"), context, request);
    if (address.empty()) return;
    // The reply is thrown away by the empty handler, so the outcome of the log has no say in how
    // the request goes on.
    GetWebRequestFactory().CreateRequest([](const utils::THttpResponseResult&) {}, "", 0)->Send(address, utils::kHttpGet);
}

// ---- Messages ---------------------------------------------------------------------------

plat::LResult CQirvoIMClientDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_SIZE: {
            // The base class handles the new size first, then the child windows are laid out; the
            // base's result is still what the caller gets.
            const plat::LResult r = ui::CTalvorDialog::handleMessage(m);
            LayoutWindows();
            return r;
        }
        case UM_OPENCIRCLECHAT: {
            const LiveRoomHooks& rooms = GetLiveRoomHooks();
            if (m.wparam && rooms.openCircleChat) {
                rooms.openCircleChat(reinterpret_cast<PurpleCircle*>(m.wparam));
            }
            return 0;
        }
        case UM_OPENIMCHAT: {
            // The message hands over ownership of the string, which is freed when this case ends.
            // The sender must allocate it with new and must not touch it after sending. A null
            // lparam becomes an empty user name.
            std::unique_ptr<std::string> user(reinterpret_cast<std::string*>(m.lparam));
            OpenChatWindow(reinterpret_cast<PurpleAccount*>(m.wparam), user ? *user : std::string());
            return 0;
        }
        case UM_DESTROYTOOLWINDOW: {
            auto* window = reinterpret_cast<plat::Window*>(m.wparam);
            // The pointer leaves validations_ before the window is destroyed, because the list
            // only borrows what toolWindows_ owns and would otherwise hand out a dead window.
            std::erase_if(validations_, [window](CValidateMsgDlg* v) { return static_cast<plat::Window*>(v) == window; });
            toolWindows_.Destroy(window);
            return 1;
        }
        case UM_IMQUIT: destroy(); return 0;
        case UM_REFRESHFOLLOWLISTS: RefreshFollowLists(); return 0;
        case UM_IMSHARESTOCKS:
            if (const auto& share = GetLiveRoomHooks().showStockShare) share();
            return 0;
        case UM_IMSHOW:
            show(plat::ShowCommand::Restore);
            bringToFront();
            return 0;
        case plat::WM_CLOSE:
            // Under the terminal, closing only hides the window: the session goes on and UM_IMSHOW
            // brings it back. UM_IMQUIT is the message that ends it in either mode.
            if (standalone_) destroy();
            else hide();
            return 0;
        case plat::WM_NOTIFY:
            OnTreeNotify(*reinterpret_cast<const plat::NotifyHeader*>(m.lparam));
            return 0;
        case plat::WM_COMMAND:
            if (plat::loWord(m.wparam) == IDC_STATUS && plat::hiWord(m.wparam) == plat::CBN_SELCHANGE) {
                OnStatusSelected();
                return 0;
            }
            break;
        case plat::WM_COPYDATA:
            OnCopyData(static_cast<plat::Handle>(m.wparam), *reinterpret_cast<const plat::CopyDataStruct*>(m.lparam));
            break;
        case plat::WM_TIMER:
            // Other timers fall through to the base class, and so does this one after its tick.
            if (m.wparam == imui::kCountdownTimer) OnTimerTick();
            break;
        case plat::WM_DESTROY:
            // The filter's callback holds this, so it goes first, before anything it could reach
            // is taken down.
            if (captureKeyFilter_) plat::removeKeyFilter(captureKeyFilter_);
            captureKeyFilter_ = 0;
            ShutdownChatCore();
            if (follow_) {
                follow_->ClearFollowers();
                follow_->ClearFollowings();
            }
            // Cleared after the chat core has shut down, so that calls the core makes on its way
            // out can still find the window.
            SetMainWindowServices(nullptr);
            CloseToolWindows();
            {
                const plat::LResult r = ui::CTalvorDialog::handleMessage(m);
                // The loop ends only after the base class has finished its own clean-up. A window
                // made without endsProgram, which the factory below sets, closes and leaves the
                // loop running.
                if (endsProgram) CQirvoIMClientApp::QuitMainLoop();
                return r;
            }
        default: break;
    }
    return ui::CTalvorDialog::handleMessage(m);
}

// Only stores how to make the window; the Standalone option is read and the window built when the
// factory is called.
void InstallMainWindowFactory(int argc, char** argv) {
    std::vector<std::string> args;
    // Starts at 1 to skip the program name, so for "client 5678" the handle text is args[0], where
    // ReadCommandLine looks for it. The strings are copied, so the factory does not depend on argv
    // later.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    SetMainWindowFactory([args]() -> plat::Handle {
        const bool standalone = GetAppOption(L"Standalone") == L"1";
        // Lives until the process ends; its WM_DESTROY ends the loop.
        static CQirvoIMClientDlg* window = nullptr;
        window = new CQirvoIMClientDlg(args, standalone);
        window->endsProgram = true;
        // A handle of 0 tells the caller that the window could not be made.
        if (!window->Create()) return 0;
        return window->handle();
    });
}
