/*
 * Runs one live room and carries its pictures to and from the page. A room is filled by one of the
 * Create calls, which then builds its operations and page output, and it ends in Destroy, which
 * deletes it. A download's completion either shows the picture in the page elements waiting for it
 * or arms a timer that starts the download again. Rooms share one hidden timer window, where a
 * timer's id is the address of its retry record, so a record must have its timer killed before it
 * is deleted. Transfer completions hold only a weak reference to the room.
 */
#include "live/qv_live.h"

#include <algorithm>
#include <cwctype>

#include <purple.h>

#include "live/live_dlg.h"
#include "live/live_registry.h"
#include "live/live_trace.h"
#include "net/file_transporter.h"
#include "net/http_result.h"
#include "purple/talvor_account.h"
#include "system/system.h"
#include "text/text.h"
#include "ui/window.h"

namespace {

constexpr std::size_t kMaxLivePictureNameChars = 128;

// The window whose timers drive the picture retries: one per process,
// hidden, made on first use.
class PictureRetryTimerWindow : public plat::Window {
public:
    ~PictureRetryTimerWindow() override { destroy(); }
    // The timer id arrives in wparam and is the TTimerEvent pointer that setRetryTimer passed in,
    // so it is cast straight back without a lookup.
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_TIMER) {
            CQvLive::OnRetryTimer(reinterpret_cast<TTimerEvent*>(m.wparam));
            return 0;
        }
        return Window::handleMessage(m);
    }
};

PictureRetryTimerWindow& pictureRetryTimers() {
    static PictureRetryTimerWindow* window = [] {
        auto* w = new PictureRetryTimerWindow;  // lives as long as the process
        w->create(nullptr, plat::Rect::fromSize(0, 0, 1, 1), plat::ws::Frameless | plat::ws::Tool);
        return w;
    }();
    return *window;
}

std::wstring lowerPictureName(std::wstring name) {
    std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return std::towlower(c); });
    return name;
}

}  // namespace

// The ASCII test comes first because iswalnum may accept other letters in some locales. A dot
// counts only between characters: "a.png" passes, while ".png", "a." and "a.b.c" are refused, and
// so is "../a" at its first character.
bool IsPlainPictureName(const std::wstring& name) {
    if (name.empty() || name.size() > kMaxLivePictureNameChars) return false;
    int dots = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const wchar_t c = name[i];
        const bool ascii = c < 0x80;
        if (ascii && (std::iswalnum(c) || c == L'_' || c == L'-')) continue;
        if (c == L'.' && i > 0 && i + 1 < name.size() && ++dots == 1) continue;
        return false;
    }
    return true;
}

CQvLive::CQvLive() : alive_(std::make_shared<CQvLive*>(this)) { LiveTrace("CQvLive", "CQvLive"); }

CQvLive::~CQvLive() {
    LiveTrace("CQvLive", "~CQvLive");
    clearRetries();
    *alive_ = nullptr;
}

void CQvLive::Create(const std::wstring& roomName, const std::wstring& user, const std::wstring& roomType,
                     const std::wstring& rights, const std::wstring& topic) {
    LiveTrace("CQvLive", "Create");
    // A second Create on a room that already has its companions changes nothing, not even the
    // texts.
    if (operations || pageOutput) return;
    name = roomName;
    username = user;
    type = roomType;
    permissions = rights;
    topicid = topic;
    createCompanions();
}

void CQvLive::Create(const std::array<std::wstring, 9>& texts) {
    LiveTrace("CQvLive", "Create");
    if (operations || pageOutput) return;
    name = texts[0];
    username = texts[1];
    type = texts[2];
    permissions = texts[3];
    topicid = texts[4];
    param1 = texts[5];
    param2 = texts[6];
    param3 = texts[7];
    param4 = texts[8];
    createCompanions();
}

// Runs after the texts are stored, as both companions are handed this room. roomWindow is only
// borrowed from pageOutput.
void CQvLive::createCompanions() {
    operations = MakeLiveOperations(*this);
    pageOutput = std::make_unique<CUIHandler>(this);
    roomWindow = pageOutput->Create();
}

void CQvLive::clearRetries() {
    // The timer goes first: its id is the event's address, and a tick after the delete would reach
    // freed memory.
    for (auto& [picture, event] : retries_) {
        killRetryTimer(event);
        delete event;
    }
    retries_.clear();
    pending_.clear();
}

// The room must have been made with new, and callers must not touch it afterwards. The registry
// entry is removed while the name still exists, and the deletion comes last.
void CQvLive::Destroy() {
    LiveTrace("CQvLive", "Destroy");
    clearRetries();
    CTalvorConversations::RemoveRoom(name);
    if (pageOutput) {
        pageOutput->Destroy();
        pageOutput.reset();
    }
    roomWindow = nullptr;
    operations.reset();
    delete this;
}

void CQvLive::SetConversation(PurpleConversation* chat) {
    LiveTrace("CQvLive", "SetConversation");
    conversation = chat;
}

// The room stays open with its window and conversation; only the entered flag is cleared.
void CQvLive::OnOffline() {
    LiveTrace("CQvLive", "OnOffline");
    if (pageOutput) pageOutput->InsertMessage(L"", L"", L"您的状态已转为脱机,请关闭直播室后尝试重新打开");
    entered = 0;
}

std::filesystem::path CQvLive::pictureFolder() const {
    return pictureFolder_.empty() ? GetTempFolder() : pictureFolder_;
}

int CQvLive::DownloadImage(int context, const std::wstring& picture, const std::wstring& folder) {
    LiveTrace("CQvLive", "DownloadImage");
    // Names come from peers' messages: only plain names form paths and
    // addresses.
    if (!IsPlainPictureName(picture)) return 0;
    // The context keeps the name as the message spelled it, since retries_ and pending_ are
    // matched by that spelling; only the stored file is asked for in lower case.
    utils::TLiveTransportInfo info{context, picture, L""};
    std::weak_ptr<CQvLive*> alive = alive_;
    return utils::CFileTransporterImpl::Instance().DownloadStoredFile(
        std::filesystem::path(folder), lowerPictureName(picture),
        [alive, info](const utils::THttpResponseResult& result, const std::wstring&) {
            if (auto room = alive.lock(); room && *room) (*room)->OnDownloadDone(result, info);
        });
}

int CQvLive::UploadImage(int context, const std::wstring& path, const std::wstring& picture) {
    LiveTrace("CQvLive", "UploadImage");
    utils::TLiveTransportInfo info{context, picture, L""};
    std::weak_ptr<CQvLive*> alive = alive_;
    const bool started = utils::CFileTransporterImpl::Instance().Upload(
        std::filesystem::path(path), picture,
        [alive, info](const utils::THttpResponseResult& result, const std::wstring&) {
            if (auto room = alive.lock(); room && *room) (*room)->OnUploadDone(result, info);
        });
    return started ? 1 : 0;
}

// Success needs no action and a failure is only logged; uploads are not retried.
void CQvLive::OnUploadDone(const utils::THttpResponseResult& result, const utils::TLiveTransportInfo&) {
    if (result.errorCode == 0) return;
    purple_debug_warning("ImageTransfer", "上传图片失败:(%d)%s\n", result.errorCode,
                         plat::text::toUtf8(result.body).c_str());
}

void CQvLive::setRetryTimer(TTimerEvent* event) {
    pictureRetryTimers().setTimer(reinterpret_cast<std::uintptr_t>(event), event->interval);
}

void CQvLive::killRetryTimer(TTimerEvent* event) {
    pictureRetryTimers().killTimer(reinterpret_cast<std::uintptr_t>(event));
}

// The first failure makes a record with count 1, and each later one adds 1 and arms the timer
// again. With the limit at 40, the 42nd failure finds count 41, shows the failure picture and
// drops the record.
void CQvLive::OnDownloadDone(const utils::THttpResponseResult& result, const utils::TLiveTransportInfo& info) {
    const auto found = retries_.find(info.name);
    if (result.errorCode == 0) {
        OnImageReady(info.name, 0);
        if (found != retries_.end()) {
            killRetryTimer(found->second);
            delete found->second;
            retries_.erase(found);
        }
        return;
    }
    if (found == retries_.end()) {
        auto* event = new TTimerEvent;
        event->identifier = ++timerIdCounter_;
        event->interval = kImageRetryIntervalMs;
        event->name = info.name;
        event->room = this;
        event->context = info.context;
        retries_.emplace(info.name, event);
        setRetryTimer(event);
        return;
    }
    TTimerEvent* event = found->second;
    if (event->count > kImageRetryLimit) {
        OnImageReady(info.name, 1);
        killRetryTimer(event);
        delete event;
        retries_.erase(found);
        return;
    }
    ++event->count;
    setRetryTimer(event);
}

void CQvLive::OnRetryTimer(TTimerEvent* event) {
    // Identifier 1 is the default of a record that was never set up; real ones start at 3, as the
    // counter is raised from 2 before use.
    if (event == nullptr || event->identifier == 1 || event->room == nullptr) return;
    // Makes the timer fire once per attempt; OnDownloadDone arms it again if this attempt fails
    // too.
    killRetryTimer(event);
    if (!event->name.empty())
        event->room->DownloadImage(event->context, event->name, event->room->pictureFolder().wstring());
}

void CQvLive::AddPendingImage(const std::wstring& elementId, const std::wstring& picture) {
    LiveTrace("CQvLive", "AddPendingImage");
    if (elementId.empty() || picture.empty()) return;
    // Keyed by element, so several elements can wait for one picture; adding an element again
    // replaces the picture it waits for.
    pending_[elementId] = picture;
}

void CQvLive::OnImageReady(const std::wstring& picture, int failed) {
    LiveTrace("CQvLive", "OnImageReady");
    if (picture.empty()) return;
    std::filesystem::path file = failed ? plat::sys::programFolder() / "pixmaps" / "Images" / "LoadingImageFailed.png"
                                        : pictureFolder() / picture;
    std::error_code ec;
    // Stored pictures are fetched under their lower-case names, and file
    // names here are case-sensitive.
    if (!failed && !std::filesystem::exists(file, ec)) file = pictureFolder() / lowerPictureName(picture);
    // If the file is not there, the elements go on waiting.
    if (std::filesystem::is_regular_file(file, ec)) {
        // A served entry is emptied rather than erased, which keeps the loop's iteration valid. If
        // one element waits for "a.png" and another for "b.png", the arrival of "a.png" blanks the
        // first entry, and the map is cleared only once "b.png" has been shown too.
        for (auto& [elementId, waiting] : pending_) {
            if (waiting != picture) continue;
            if (pageOutput) pageOutput->ShowReceivedImage(elementId, file.wstring());
            waiting.clear();
        }
    }
    const bool anyWaiting = std::any_of(pending_.begin(), pending_.end(), [](const auto& e) { return !e.second.empty(); });
    if (!anyWaiting) pending_.clear();
}
