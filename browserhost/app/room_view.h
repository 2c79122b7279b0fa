#pragma once
// Room windows: the page of a live or chat room inside a window of another
// program (the IM client's room dialog). The room's data arrive as JSON
// packets by WM_COPYDATA and are held back until the page announced itself
// with "RoomReady();".
//
// Threads: the UI thread.

#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/client_handler.h"
#include "app/holder_follow.h"
#include "app/page_browser.h"
#include "ui/window.h"

namespace browserhost {

class CRoomView : public plat::Window {
public:
    explicit CRoomView(HostContext& context);
    ~CRoomView() override;

    bool Create(plat::Handle holder, const std::wstring& url);
    PageBrowser* browser() { return browser_.get(); }
    const std::string& roomNameFromUrl() const { return urlName_; }
    const std::wstring& roomNameFromTitle() const { return titleName_; }
    bool ready() const { return ready_; }
    std::size_t queued() const { return queue_.size(); }

    plat::LResult handleMessage(plat::Message& m) override;

private:
    void packet(const plat::CopyDataStruct& data);
    void loaded(const plat::Message& m);
    void run(const std::string& packet);

    HostContext& context_;
    plat::Handle holder_ = 0;
    std::wstring url_;
    std::string urlName_;
    std::wstring titleName_;
    std::time_t lastReady_ = 0;
    bool ready_ = false;
    bool restore_ = false;
    std::deque<std::string> queue_;
    ClientHandler handler_;
    std::unique_ptr<PageBrowser> browser_;
    HolderFollower follower_;  // a holder in another program
};

class CRoomManager {
public:
    // Makes a room in `holder`; a second room for an address already in the
    // map is made but not entered.
    CRoomView* OpenRoom(HostContext& context, const std::wstring& url, plat::Handle holder);
    std::size_t rooms() const { return all_.size(); }
    CRoomView* byUrl(const std::wstring& url);

private:
    std::mutex lock_;
    std::vector<std::unique_ptr<CRoomView>> all_;
    std::map<std::wstring, CRoomView*> map_;
};

}  // namespace browserhost
