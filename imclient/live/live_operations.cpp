/*
 * Carries out what a live room's page asks for: sending chat, questions and answers, pictures,
 * moderation, stock lookups, profile and list windows. Nearly every operation first passes
 * entered(), which needs a joined room with a conversation; InitializeCompleted starts that join
 * and so runs without it. Results go three ways: to the room's conversation, back to the page
 * through room_.pageOutput, or to the main terminal as window messages. Web replies, captures and
 * file choices arrive later, so replies that touch the room test the alive_ token first, and the
 * other two come through captureSlot_, which the destructor disconnects.
 */
#include "live/live_operations.h"

#include <cstdint>
#include <system_error>

#include <purple.h>

#include "app/async_dialogs.h"
#include "app/window_registry.h"
#include "core/app_options.h"
#include "core/foundation.h"
#include "core/skin_texts.h"
#include "core/stock_db.h"
#include "core/text_ranges.h"
#include "core/user_ids.h"
#include "core/xml_document.h"
#include "live/live_dlg.h"
#include "live/live_rooms.h"
#include "live/live_trace.h"
#include "live/qv_live.h"
#include "live/room_html.h"
#include "net/cookie_manager.h"
#include "net/file_transporter.h"
#include "net/user_data.h"
#include "net/web_request.h"
#include "purple/account_services.h"
#include "purple/buddy_services.h"
#include "purple/conversation_services.h"
#include "purple/live_messages.h"
#include "purple/main_window_services.h"
#include "purple/room_moderation.h"
#include "purple/talvor_account.h"
#include "text/text.h"
#include "ui/capture_window.h"
#include "ui/desktop.h"
#include "ui/dialog_parts.h"
#include "ui/follow_page.h"
#include "ui/image.h"
#include "ui/main_window.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/profile_dialog.h"
#include "ui/window.h"

namespace {

constexpr const char* kLiveClass = "CLive";
// In bytes. A picture of exactly 1048576 bytes still passes, because TakeChosenPicture refuses
// only larger ones.
constexpr std::uint64_t kLivePictureLimit = 1048576;

// One set of hooks shared by all rooms, built on first use. A hook that was not set is empty, so
// callers test it before the call.
LiveRoomDialogs& liveRoomDialogs() {
    static LiveRoomDialogs dialogs;
    return dialogs;
}

std::string liveUtf8(const std::wstring& text) { return plat::text::toUtf8(text); }

// Gives an empty string for a null conversation or a null name, since building a std::string from
// a null pointer is undefined.
std::string liveConversationName(PurpleConversation* conversation) {
    const char* name = conversation ? purple_conversation_get_name(conversation) : nullptr;
    return name ? name : "";
}

// The live-room web server with the path; empty without the option.
std::string liveRoomAddress(const std::string& pathAndQuery) {
    const std::string base = imui::ServerBase(L"LiveRoomServer", "http");
    return base.empty() ? std::string() : base + pathAndQuery;
}

// Null when there is no main window or when the registered services are of another type, so each
// caller tests the result before using it.
CQirvoIMClientDlg* liveMainWindow() { return dynamic_cast<CQirvoIMClientDlg*>(MainWindowServices()); }

// A room dialog of one kind: a window that exists but was hidden is made
// anew; then it is raised and shown.
template <typename Make>
void showLiveRoomDialog(std::unique_ptr<plat::Window>& window, Make make) {
    // Dropping a hidden window instead of showing it again means its replacement is built from
    // current data. A window that is still visible is kept and only raised.
    if (window && (!window->exists() || !window->isVisible())) window.reset();
    if (!window) window = make();
    // make may return null, for example when its hook was not set; the request then ends without a
    // window.
    if (!window) return;
    window->bringToFront();
    window->show();
}

}  // namespace

// The room's receiver of the capture and chooser results, and the hidden
// window whose timer opens the capture once the windows have repainted.
struct CLive::CaptureSlot : plat::Window, ui::has_slots {
    static constexpr std::uintptr_t kSettleTimer = 1;
    explicit CaptureSlot(CLive& owner) : owner(owner) {}
    ~CaptureSlot() override { destroy(); }
    // Both slots only forward to the owner. They live here because the signals need a has_slots
    // receiver.
    void onCaptured(const std::wstring& path, int send) { owner.onCaptured(path, send); }
    void onChosen(CTalvorFileDialog* dialog, int result) { owner.onPictureChosen(dialog, result); }
    // Opens the capture after the settle time (a capture already waiting
    // starts its wait again).
    void openLater() {
        // The window is created at the first capture and kept for later ones. It is never shown;
        // it exists to receive the timer message.
        if (!exists() && !create(nullptr, plat::Rect::fromSize(0, 0, 1, 1), plat::ws::Frameless | plat::ws::Tool))
            return;
        // Setting the timer again under the same id replaces the running one, so two quick
        // requests lead to one capture, counted from the second request.
        setTimer(kSettleTimer, ui::kCaptureSettleMs);
    }
    bool waiting() const { return waiting_; }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_TIMER && m.wparam == kSettleTimer) {
            // A window timer repeats until it is killed, so it is stopped before the capture
            // opens. Otherwise the capture would be opened again after each further interval.
            killTimer(kSettleTimer);
            waiting_ = false;
            owner.openCapture();
            return 0;
        }
        return Window::handleMessage(m);
    }
    // CLive holds this object in captureSlot_, so the reference stays valid for as long as the
    // slot exists.
    CLive& owner;
    // True from DoCaptureScreen until the settle timer fires; captureWaiting() reports it. It is
    // already false again while the capture itself is open.
    bool waiting_ = false;
};

// Replaces the whole set at once: a hook left empty in the new set is empty from then on, even if
// the earlier set had it.
void SetLiveRoomDialogs(LiveRoomDialogs dialogs) { liveRoomDialogs() = std::move(dialogs); }
const LiveRoomDialogs& GetLiveRoomDialogs() { return liveRoomDialogs(); }

// The signed-in account's name cut down by JidLeftOfAt. The same value serves as the nickname when
// joining, as the sender of a question and as the user name in web requests.
std::wstring LiveOwnUserName() { return JidLeftOfAt(plat::text::fromUtf8(GetCurrentAccountName())); }

// The slot only stores the reference here and does not call back, so passing an object that is
// still being constructed is fine.
CLive::CLive(CQvLive& room) : room_(room), captureSlot_(std::make_unique<CaptureSlot>(*this)) {
    purple_debug_info(kLiveClass, "*****CLive\n");
}

CLive::~CLive() {
    purple_debug_info(kLiveClass, "*****~CLive\n");
    // The capture window is shared and outlives this room. The signals are disconnected before any
    // window is released, so no result can reach the slot while the members are being torn down.
    ui::GetCatchScreenDlg().captureFinished.disconnect(captureSlot_.get());
    if (pictureDialog_) pictureDialog_->SigResult.disconnect(captureSlot_.get());
    profile_.reset();
    blackList_.reset();
    memberList_.reset();
}

// Guard for the operations. Both conditions are needed, because the callers go on to use
// room_.conversation. A refusal is not silent: it writes a notice into the page, so it should be
// called once per request.
bool CLive::entered() {
    if (room_.entered != 0 && room_.conversation != nullptr) return true;
    if (room_.pageOutput) room_.pageOutput->InsertMessage(L"", L"", L"你还没有进入直播室，不能进行操作");
    return false;
}

// Records the state and announces it in the room first, then reports it to the web server. Without
// a configured server the announcement is still made and only the report is skipped. With flag 1
// the request path starts "/inc/Interface.aspx?use=1&room=", followed by the encoded own user
// name. The reply handler captures nothing, so it needs no alive_ test.
void CLive::switchBroadcast(int flag) {
    room_.chatStarted = flag;
    SendLiveMessage(room_.conversation, liveUtf8(flag ? L"现在开始聊天！" : L"现在结束聊天！"));
    const std::string address = liveRoomAddress("/inc/Interface.aspx?use=" + std::to_string(flag) +
                                                "&room=" + UrlEncode(LiveOwnUserName()));
    if (address.empty()) return;
    // The service takes no cookie: none is sent. Its reply says nothing.
    GetWebRequestFactory().CreateRequest([](const utils::THttpResponseResult&) {}, "", 0)->Send(address, utils::kHttpGet);
}

void CLive::StartLive() {
    LiveTrace(kLiveClass, "StartLive");
    if (entered()) switchBroadcast(1);
}

void CLive::EndLive() {
    LiveTrace(kLiveClass, "EndLive");
    if (entered()) switchBroadcast(0);
}

void CLive::ShowBlackList() {
    LiveTrace(kLiveClass, "ShowBlackList");
    if (!entered()) return;
    // Copied into the lambda as a plain pointer. The lambda runs inside showLiveRoomDialog, before
    // this call returns, so the value cannot go stale there.
    PurpleConversation* conversation = room_.conversation;
    showLiveRoomDialog(blackList_, [conversation]() -> std::unique_ptr<plat::Window> {
        auto& make = liveRoomDialogs().makeBlackList;
        return make ? make(conversation) : nullptr;
    });
}

void CLive::SelectStock(const std::wstring&, int) { LiveTrace(kLiveClass, "SelectStock"); }

// The markup is first converted for the room, with true as the last argument, and goes out through
// SendLiveMessage. SendPublicMessage passes false and uses SendLiveChat instead.
void CLive::SendExpertMessage(const std::wstring& markup) {
    LiveTrace(kLiveClass, "SendExpertMessage");
    if (!entered()) return;
    const std::wstring html = CTalvorHtmlStringPreprocesserImpl::Instance().ToRoomMessage(&room_, markup, true);
    SendLiveMessage(room_.conversation, liveUtf8(html));
}

void CLive::SendPublicMessage(const std::wstring& markup) {
    LiveTrace(kLiveClass, "SendPublicMessage");
    if (!entered()) return;
    const std::wstring html = CTalvorHtmlStringPreprocesserImpl::Instance().ToRoomMessage(&room_, markup, false);
    SendLiveChat(room_.conversation, liveUtf8(html));
}

void CLive::SendQuestion(const std::wstring& question) {
    LiveTrace(kLiveClass, "SendQuestion");
    if (!entered()) return;
    SendLiveQuestion(room_.conversation, liveUtf8(LiveOwnUserName()), liveUtf8(question));
}

void CLive::SendAnswer(const std::wstring& answer) {
    LiveTrace(kLiveClass, "SendAnswer");
    // The room test comes first, so an empty answer from outside the room still produces the
    // notice, while one from inside is dropped quietly.
    if (!entered() || answer.empty()) return;
    SendLiveAnswer(room_.conversation, liveUtf8(answer));
}

void CLive::DoCaptureScreen() {
    LiveTrace(kLiveClass, "DoCaptureScreen");
    if (!entered()) return;
    // Windows are repainted first and the capture is left to the timer, so that the picture does
    // not show remains of what covered them. Calling openCapture() directly from here would skip
    // that wait.
    ui::RepaintShownWindows();
    captureSlot_->waiting_ = true;
    captureSlot_->openLater();
}

bool CLive::captureWaiting() const { return captureSlot_->waiting(); }

void CLive::openCapture() {
    ui::CCatchScreenDlg& capture = ui::GetCatchScreenDlg();
    // Disconnecting first keeps a single connection when an earlier capture never reported back; a
    // second one would deliver the same picture twice.
    capture.captureFinished.disconnect(captureSlot_.get());
    capture.captureFinished.connect(captureSlot_.get(), &CaptureSlot::onCaptured);
    capture.ShowCapture(nullptr);
}

void CLive::onCaptured(const std::wstring& path, int) {
    // The connection lasts for one capture only. The capture window is shared, so a connection
    // left in place would also bring in pictures taken for somebody else.
    ui::GetCatchScreenDlg().captureFinished.disconnect(captureSlot_.get());
    // An empty path means there is no picture to take, and nothing is reported to the page.
    if (!path.empty()) TakeChosenPicture(path, L".png");
}

// Common end of the capture and the file chooser: checks the file, copies it to the temporary
// folder under a name made from its content, and hands that copy to the page. The extension must
// include its dot, as in ".png", because it is appended directly to the MD5. Only an oversized
// picture is reported to the user; the other refusals are silent.
void CLive::TakeChosenPicture(const std::filesystem::path& file, const std::wstring& extension) {
    std::error_code ec;
    // The overload with an error code does not throw, so an unreadable path simply counts as no
    // file.
    if (!std::filesystem::is_regular_file(file, ec)) return;
    std::uint64_t size = 0;
    GetPathFileSize(file, size);
    if (size > kLivePictureLimit) {
        ShowMessageBoxModeless(L"发送失败", L"发送图片大小不能超过1M, 请重新再试!");
        return;
    }
    // The file has to decode as an image; a matching extension alone is not enough. This comes
    // after the size test, so large files are not decoded.
    if (plat::Image::load(file).isNull()) return;
    const std::wstring md5 = GetFileMd5(file);
    if (md5.empty()) return;
    std::wstring lowered = extension;
    for (auto& c : lowered) c = static_cast<wchar_t>(std::towlower(c));
    // The name depends only on content and extension: choosing the same picture twice gives the
    // same name, and lowering the case makes "A.PNG" and "a.png" with equal content share one
    // copy.
    const std::wstring name = md5 + lowered;
    const std::filesystem::path folder = GetTempFolder();
    if (folder.empty()) return;  // nobody signed in: no folder of the user's
    const std::filesystem::path temporary = folder / name;
    // An earlier copy of the same picture may already have this name, so it is removed before the
    // new copy is made.
    DeletePathSilently(temporary);
    if (!CopyPathSilently(file, temporary)) return;
    if (room_.pageOutput) room_.pageOutput->AddOutgoingImage(name, temporary.wstring());
}

void CLive::DoKick(const std::wstring& user) {
    LiveTrace(kLiveClass, "DoKick");
    if (!entered()) return;
    KickFromRoom(liveConversationName(room_.conversation), liveUtf8(user));
}

void CLive::AddBlackList(const std::wstring& user) {
    LiveTrace(kLiveClass, "AddBlackList");
    if (!entered()) return;
    if (::AddToBlackList(liveConversationName(room_.conversation), liveUtf8(user)) == 0 || !blackList_) return;
    // Only a visible list is updated in place. A hidden one needs no update, because ShowBlackList
    // discards it and makes a new one.
    if (blackList_->exists() && blackList_->isVisible() && liveRoomDialogs().addToBlackList)
        liveRoomDialogs().addToBlackList(*blackList_, user);
    if (room_.pageOutput) room_.pageOutput->InsertMessage(L"", L"", user + L"被加入黑名单！");
}

void CLive::DoConversation(const std::wstring& user) {
    LiveTrace(kLiveClass, "DoConversation");
    if (!entered()) return;
    PurpleAccount* account = GetCurrentAccount();
    // The page gives only the user part; the configured account domain is appended to form the
    // full name that the chat window is opened with.
    OpenImWithUser(liveUtf8(user + L"@" + GetAppOption(L"AccountDomain")), account);
}

void CLive::DoAddBuddy(const std::wstring& user) {
    LiveTrace(kLiveClass, "DoAddBuddy");
    if (!entered()) return;
    RequestAddBuddy(nullptr, liveUtf8(user), nullptr, nullptr);
}

void CLive::ShowProfile(const std::wstring& user) {
    LiveTrace(kLiveClass, "ShowProfile");
    if (!entered()) return;
    if (GetCurrentAccount() == nullptr) return;
    // Both sides have gone through JidLeftOfAt, so the comparison covers only that part of the
    // name. The own profile opens in an editing window held by this room; other users go to the
    // main window.
    if (JidLeftOfAt(user) == LiveOwnUserName()) {
        showOwnProfile();
        return;
    }
    // The contact's window is the client's one under "<own> - <member>".
    if (CQirvoIMClientDlg* main = liveMainWindow()) main->ShowContactInfo(user);
}

void CLive::showOwnProfile() {
    // One per room: a window the user hid is made anew with fresh values.
    if (profile_ && (!profile_->exists() || !profile_->isVisible())) profile_.reset();
    if (!profile_) {
        auto window = std::make_unique<CModifyUserInfoDlg>();
        // The window is stored only after it was created, so a failure leaves profile_ null and
        // the next request tries again.
        if (!window->Create()) return;
        profile_ = std::move(window);
        // Values are fetched only for a newly made window. Raising one that is already open leaves
        // what the user has typed there alone.
        profile_->FetchUserInfo(LiveOwnUserName(), 1);
    }
    profile_->bringToFront();
    profile_->show();
}

plat::Window* CLive::profileWindow() const { return profile_.get(); }

// Follows the room's owner name, room_.name, on behalf of the signed-in user. The request needs
// the session cookie; without one the user is told at once that it failed.
void CLive::DoAddAttention() {
    LiveTrace(kLiveClass, "DoAddAttention");
    if (!entered()) return;
    const std::string cookie = GetCookieManager().CookieLine();
    if (cookie.empty()) {
        ShowMessageBoxModeless(ui::GetSkinText(L"TEXT_CHATROOM_MSGBOX_CAPTION"), L"添加关注失败。\r\n");
        return;
    }
    const std::string address = MicroBlogAddress("/rest/XMLUserFollowExpertsByUserName.aspx?username=" +
                                                 UrlEncode(LiveOwnUserName()) + "&euname=" + UrlEncode(room_.name));
    if (address.empty()) return;
    // The reply can arrive after this room is gone. The lambda holds a weak copy of the token and
    // tests it before anything else, since the captured this may by then point to a destroyed
    // object.
    std::weak_ptr<int> alive = alive_;
    auto request = GetWebRequestFactory().CreateRequest(
        [this, alive](const utils::THttpResponseResult& result) {
            if (!alive.expired() && result.errorCode == 0) onFollowReply(result.body);
        },
        "", 0);
    request->AddRequestHeader(cookie, utils::kAddHeaderIfNew);
    request->Send(address, utils::kHttpGet);
}

// The reply is XML whose root holds "result" and "error". Result "3" counts as success and also
// has the main window refresh its follow lists; any error text is then ignored. Otherwise a
// non-empty error is shown as it came. A reply that does not parse, or has neither, shows nothing.
void CLive::onFollowReply(const std::wstring& body) {
    utils::CXmlDocument doc;
    try {
        doc.LoadXml(plat::text::toUtf8(body));
    } catch (const utils::CXmlException&) {
        return;
    }
    const std::wstring result = doc.Root().FindChild("result").GetText();
    const std::wstring error = doc.Root().FindChild("error").GetText();
    const std::wstring caption = ui::GetSkinText(L"TEXT_CHATROOM_MSGBOX_CAPTION");
    if (result == L"3") {
        if (CQirvoIMClientDlg* main = liveMainWindow()) main->dispatch(UM_REFRESHFOLLOWLISTS);
        ShowGeneralMessageBox(nullptr, caption, L"添加关注成功。\r\n", plat::MB_OK);
    } else if (!error.empty()) {
        ShowGeneralMessageBox(nullptr, caption, error, plat::MB_OK);
    }
}

void CLive::ShowCircles() {
    LiveTrace(kLiveClass, "ShowCircles");
    if (!entered()) return;
    if (liveRoomDialogs().showCircles) liveRoomDialogs().showCircles(room_.name);
}

void CLive::EnterBlog() {
    LiveTrace(kLiveClass, "EnterBlog");
    if (!entered()) return;
    // The main window is minimised whether or not a terminal is found. The request to the terminal
    // is posted, so this call does not wait for the blog to open.
    if (CQirvoIMClientDlg* main = liveMainWindow()) main->show(plat::ShowCommand::Minimize);
    if (const plat::Handle terminal = LiveRoomTerminal()) plat::post(terminal, UM_IMOPENBLOG, 0, 0);
}

void CLive::DoViewStock(const std::wstring& code) {
    LiveTrace(kLiveClass, "DoViewStock");
    if (!entered()) return;
    const int id = CStockDBImpl::Instance().FindStockId(code);
    // -1 is the lookup's answer for an unknown code, and no message is posted for it.
    if (id == -1) return;
    if (const plat::Handle terminal = LiveRoomTerminal())
        plat::post(terminal, UM_IMOPENSTOCK, static_cast<plat::WParam>(id), static_cast<plat::LParam>(-1));
}

void CLive::DoGoURL(const std::wstring& url) {
    LiveTrace(kLiveClass, "DoGoURL");
    if (!entered()) return;
    // Only web addresses: a page must not have the shell open files or
    // programs.
    if (MatchUrl(url) && IsHttpAddress(url)) plat::desktop::openUrl(url);
}

// Removes each ampersand and apostrophe before the search: "60&0'1" is looked up as "6001". If
// nothing remains, or nothing matches, the page is not called and keeps the list it has.
void CLive::GetStockList(const std::wstring& search, const std::wstring&) {
    LiveTrace(kLiveClass, "GetStockList");
    if (!entered()) return;
    std::wstring text;
    for (wchar_t c : search)
        if (c != L'&' && c != L'\'') text += c;
    if (text.empty()) return;
    const std::wstring list = CStockDBImpl::Instance().GetStockMatchList(text);
    if (!list.empty() && room_.pageOutput) room_.pageOutput->ShowStockList(list);
}

void CLive::GetAudienceNumber() {
    LiveTrace(kLiveClass, "GetAudienceNumber");
    if (!entered()) return;
    const std::string cookie = GetCookieManager().CookieLine();
    const std::string address = liveRoomAddress("/GetAudience.aspx?username=" + UrlEncode(room_.name));
    // Both the cookie and the server address are required; if either is missing, the page gets no
    // number and no notice.
    if (cookie.empty() || address.empty()) return;
    std::weak_ptr<int> alive = alive_;
    auto request = GetWebRequestFactory().CreateRequest(
        [this, alive](const utils::THttpResponseResult& result) {
            // The token is tested first because room_ is reached through this. The page may also
            // have gone in the meantime, so pageOutput is checked at reply time rather than when
            // the request is sent.
            if (!alive.expired() && result.errorCode == 0 && room_.pageOutput)
                room_.pageOutput->ShowAudienceNumber(result.body);
        },
        "", 0);
    request->AddRequestHeader(cookie, utils::kAddHeaderIfNew);
    request->Send(address, utils::kHttpGet);
}

void CLive::InsertEmotion(const std::wstring&) { LiveTrace(kLiveClass, "InsertEmotion"); }

// Called when the page is ready, which is before the room is joined, so testing entered() here
// would block every join. It asks to join the room named room_.name on the conference server under
// the own user name, and does nothing when nobody is signed in.
void CLive::InitializeCompleted() {
    LiveTrace(kLiveClass, "InitializeCompleted");
    PurpleAccount* account = GetCurrentAccount();
    if (account == nullptr) return;
    JoinChatRoom(account, liveUtf8(room_.name), liveUtf8(GetConferenceServer()), liveUtf8(LiveOwnUserName()));
}

void CLive::SwitchStockFigures(const std::wstring& code, const std::wstring& identifier, const std::wstring& chart) {
    LiveTrace(kLiveClass, "SwitchStockFigures");
    // Empty values are tested before entered(), so an incomplete request is dropped without the
    // notice in the page.
    if (code.empty() || identifier.empty() || chart.empty() || !entered()) return;
    // wcstol reads leading digits and does not fail on other text: "12" and "12a" both give 12,
    // and "abc" gives 0.
    const int id = static_cast<int>(std::wcstol(identifier.c_str(), nullptr, 10));
    SendLiveShareList(id, room_.conversation, liveUtf8(code), liveUtf8(chart));
}

void CLive::SwitchFormula(const std::wstring& code) {
    LiveTrace(kLiveClass, "SwitchFormula");
    if (code.empty() || !entered()) return;
    SendLiveFormula(liveUtf8(code), room_.conversation);
}

// Works in two steps: the user data reply names the picture's address in "logourl", then that
// picture is downloaded and the page is given the path of the local file. A failure in either step
// leaves the page's icon unchanged.
void CLive::GetExpertIcon() {
    LiveTrace(kLiveClass, "GetExpertIcon");
    if (!entered()) return;
    const std::string address = UserDataAddress(room_.name, 1);
    if (address.empty()) return;
    std::weak_ptr<int> alive = alive_;
    auto request = GetWebRequestFactory().CreateRequest(
        [this, alive](const utils::THttpResponseResult& result) {
            if (alive.expired() || result.errorCode != 0) return;
            utils::CXmlDocument doc;
            try {
                doc.LoadXml(plat::text::toUtf8(result.body));
            } catch (const utils::CXmlException&) {
                return;
            }
            const std::wstring url = doc.Root().FindChild("logourl").GetText();
            // A picture address from the reply is fetched only from the web.
            if (url.empty() || !IsHttpAddress(url)) return;
            // Takes what follows the last slash, so an address ending in "/img/a.png" gives
            // "a.png". The same name is used again below to find the finished download.
            const std::wstring fileName = url.substr(url.rfind(L'/') + 1);
            // The download outlives this reply handler, so its own callback needs a token to test;
            // the check made above says nothing about the room's state when the download ends.
            std::weak_ptr<int> stillAlive = alive_;
            const bool started = utils::CFileTransporterImpl::Instance().Download(
                liveUtf8(url), fileName, L"",
                [this, stillAlive, fileName](const utils::THttpResponseResult& done, const std::wstring&) {
                    if (stillAlive.expired() || done.errorCode != 0) return;
                    const std::filesystem::path path = utils::CFileTransporterImpl::DownloadsFolder() / fileName;
                    std::error_code ec;
                    // Success of the transfer is not taken as proof that the file is there; the
                    // page gets a path only for a regular file that exists now.
                    if (std::filesystem::is_regular_file(path, ec) && room_.pageOutput)
                        room_.pageOutput->ShowExpertIcon(path.wstring());
                });
            if (!started) purple_debug_info("download error", "down load logo failed.");
        },
        "", 0);
    request->Send(address, utils::kHttpGet);
}

void CLive::SelectImageFile(const std::wstring&) {
    LiveTrace(kLiveClass, "SelectImageFile");
    // The page never names the file: the user chooses it here.
    if (pictureDialog_) pictureDialog_->SigResult.disconnect(captureSlot_.get());
    pictureDialog_ = std::make_shared<CTalvorFileDialog>(
        L"图片文件 (*.bmp;*.png;*.jpg;*.jpeg;*.gif)|*.bmp;*.png;*.jpg;*.jpeg;*.gif||", 0);
    // Connected before the dialog is started, so its result cannot be missed.
    pictureDialog_->SigResult.connect(captureSlot_.get(), &CaptureSlot::onChosen);
    RunFileDialogAsync(room_.roomWindow ? room_.roomWindow->handle() : plat::Handle{}, pictureDialog_);
}

void CLive::onPictureChosen(CTalvorFileDialog* dialog, int result) {
    // Only result 1 with at least one path goes on. If several paths are returned, the first is
    // used.
    if (result != 1 || dialog == nullptr || dialog->GetPaths().empty()) return;
    const std::filesystem::path file = dialog->GetPaths().front();
    TakeChosenPicture(file, GetFileExtension(file.wstring()));
}

void CLive::ShareMessage(const std::wstring& markup) {
    LiveTrace(kLiveClass, "ShareMessage");
    if (!entered()) return;
    CTalvorHtmlStringPreprocesserImpl::Instance().ToRoomMessage(&room_, markup, true);
}

void CLive::ShowMemberList() {
    LiveTrace(kLiveClass, "ShowMemberList");
    if (!entered()) return;
    PurpleConversation* conversation = room_.conversation;
    const std::wstring room = JidLeftOfAt(plat::text::fromUtf8(liveConversationName(conversation)));
    // A showMemberList hook stands in only when no makeMemberList hook is set, and then manages
    // its own window. Otherwise the window is made here and kept in memberList_, so a second
    // request raises the visible one.
    if (!liveRoomDialogs().makeMemberList && liveRoomDialogs().showMemberList) {
        liveRoomDialogs().showMemberList(conversation, room);
        return;
    }
    showLiveRoomDialog(memberList_, [conversation, room]() -> std::unique_ptr<plat::Window> {
        auto& make = liveRoomDialogs().makeMemberList;
        return make ? make(conversation, room) : nullptr;
    });
}

// Joins the three values with "#", so "a", "b" and "c" arrive as "a#b#c", and names the room
// window as the sender if there is one. The type tells the terminal which request it is: 12 from
// ToGuba, 13 from ToWeibo. Without a terminal the request is dropped.
void CLive::sendToTerminal(int type, const std::wstring& a, const std::wstring& b, const std::wstring& c) {
    const plat::Handle terminal = LiveRoomTerminal();
    if (terminal == 0) return;
    SendCommandToMainWindow(terminal, room_.roomWindow ? room_.roomWindow->handle() : plat::Handle{}, type,
                            a + L"#" + b + L"#" + c);
}

void CLive::ToGuba(const std::wstring& a, const std::wstring& b, const std::wstring& c) {
    LiveTrace(kLiveClass, "ToGuba");
    if (entered()) sendToTerminal(12, a, b, c);
}

void CLive::ToWeibo(const std::wstring& a, const std::wstring& b, const std::wstring& c) {
    LiveTrace(kLiveClass, "ToWeibo");
    if (entered()) sendToTerminal(13, a, b, c);
}
