#pragma once
// IQvLive / CQvLive: one open live room. It holds the room's identity (the
// texts of the room request) and the state flags every room operation
// consults, owns the room's operations (ILive) and its page output
// (CUIHandler, which owns the room window), and moves the pictures of room
// messages: received ones are downloaded with a bounded retry, sent ones
// uploaded.
//
// Ownership: the registry (live_registry.h) keeps rooms by name; a room ends
// through Destroy, which deletes it.
//
// Threads: UI thread only; transfer completions and retry timers arrive on
// it.
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "live/i_live.h"
#include "live/ui_handler.h"
#include "ui/types.h"

typedef struct _PurpleConversation PurpleConversation;

class CLiveDlg;
class CQvLive;

namespace utils {
struct THttpResponseResult;

// The context of a picture transfer, handed to its completion.
struct TLiveTransportInfo {
    int context = 0;
    std::wstring name;
    std::wstring second;
};
}  // namespace utils

// One retry of a picture download.
struct TTimerEvent {
    int count = 1;
    std::wstring name;
    int identifier = 1;
    unsigned interval = 1000;
    CQvLive* room = nullptr;
    int context = 0;
};

// A picture download gives up once its retry count is above this: 42
// attempts in all, one second apart.
inline constexpr int kImageRetryLimit = 40;
inline constexpr unsigned kImageRetryIntervalMs = 1000;

class IQvLive {
public:
    virtual ~IQvLive() = default;
    virtual void Create(const std::wstring& name, const std::wstring& username, const std::wstring& type,
                        const std::wstring& permissions, const std::wstring& topicid) = 0;
    // name, username, type, permissions, topicid, param1 .. param4.
    virtual void Create(const std::array<std::wstring, 9>& texts) = 0;
    // Tears the room down and deletes the object.
    virtual void Destroy() = 0;
    virtual void SetConversation(PurpleConversation* conversation) = 0;
    virtual void OnOffline() = 0;
    // Starts the download of a stored picture into `folder`; the
    // transporter's result (1 started, -1 already downloading, 0 refused).
    virtual int DownloadImage(int context, const std::wstring& name, const std::wstring& folder) = 0;
    // 1 when the upload started, else 0.
    virtual int UploadImage(int context, const std::wstring& path, const std::wstring& name) = 0;
    virtual void AddPendingImage(const std::wstring& elementId, const std::wstring& name) = 0;
    virtual void OnImageReady(const std::wstring& name, int failed) = 0;

    // The room window (owned by the page output); its handle identifies the
    // room.
    CLiveDlg* roomWindow = nullptr;
    int entered = 0;
    int chatStarted = 0;
    std::wstring name;         // registry key (lower case), page's name=
    std::wstring username;     // the viewing user's own name
    std::wstring type;         // "1" expert room, "10" topic room
    std::wstring permissions;  // "1"/"10" host, "100" audience
    std::wstring topicid;
    std::unique_ptr<ILive> operations;
    std::unique_ptr<CUIHandler> pageOutput;
    PurpleConversation* conversation = nullptr;  // not owned
    std::wstring param1, param2, param3, param4;
};

class CQvLive : public IQvLive {
public:
    CQvLive();
    ~CQvLive() override;
    CQvLive(const CQvLive&) = delete;
    CQvLive& operator=(const CQvLive&) = delete;

    void Create(const std::wstring& name, const std::wstring& username, const std::wstring& type,
                const std::wstring& permissions, const std::wstring& topicid) override;
    void Create(const std::array<std::wstring, 9>& texts) override;
    void Destroy() override;
    void SetConversation(PurpleConversation* conversation) override;
    void OnOffline() override;
    int DownloadImage(int context, const std::wstring& name, const std::wstring& folder) override;
    int UploadImage(int context, const std::wstring& path, const std::wstring& name) override;
    void AddPendingImage(const std::wstring& elementId, const std::wstring& name) override;
    void OnImageReady(const std::wstring& name, int failed) override;

    // Completion of a picture download (also called by tests).
    void OnDownloadDone(const utils::THttpResponseResult& result, const utils::TLiveTransportInfo& info);
    void OnUploadDone(const utils::THttpResponseResult& result, const utils::TLiveTransportInfo& info);
    // The retry timer of `event` ran.
    static void OnRetryTimer(TTimerEvent* event);

    const std::map<std::wstring, TTimerEvent*>& retryTable() const { return retries_; }
    // Where received pictures land: the user's temporary folder unless set.
    void setPictureFolder(const std::filesystem::path& folder) { pictureFolder_ = folder; }
    std::filesystem::path pictureFolder() const;
    const std::map<std::wstring, std::wstring>& pendingImages() const { return pending_; }

private:
    void createCompanions();
    void clearRetries();
    static void setRetryTimer(TTimerEvent* event);
    static void killRetryTimer(TTimerEvent* event);

    std::map<std::wstring, TTimerEvent*> retries_;
    std::map<std::wstring, std::wstring> pending_;
    int timerIdCounter_ = 2;
    std::filesystem::path pictureFolder_;
    // Alive while the room lives; transfer completions check it so that a
    // completion after Destroy reaches nothing.
    std::shared_ptr<CQvLive*> alive_;
};

// A picture id from a message is used in paths and addresses only when it
// is one plain name: letters, digits, "_", "-" and at most one "." between
// them, no more than 128 characters.
bool IsPlainPictureName(const std::wstring& name);
