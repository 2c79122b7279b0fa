#pragma once
// The floating page: a borderless tool window with a browser of its own,
// placed near a point of the main window and hidden as soon as the mouse
// leaves it across its frame. One per program; a new request moves and
// navigates it.
//
// Threads: the UI thread.

#include <memory>
#include <string>

#include "app/client_handler.h"
#include "app/page_browser.h"
#include "ui/window.h"

namespace browserhost {

class CFloatingPage : public plat::Window {
public:
    CFloatingPage() = default;
    ~CFloatingPage() override;

    void SetRequest(const std::wstring& url, const std::wstring& title, int x, int y, int width, int height);
    void Show(HostContext& context, plat::Window& owner);
    void Close();
    PageBrowser* browser() { return browser_.get(); }

    // Where the page goes for a request at (x, y) of `owner`'s client area,
    // inside the work area.
    static plat::Rect placement(const plat::Point& ownerClientToScreen, int width, int height, const plat::Rect& workArea);

    plat::LResult handleMessage(plat::Message& m) override;

private:
    void place(plat::Window& owner);

    std::wstring url_, title_;
    int x_ = 0, y_ = 0, width_ = 640, height_ = 480;
    bool tracking_ = false;
    std::unique_ptr<ClientHandler> handler_;
    std::unique_ptr<PageBrowser> browser_;
};

}  // namespace browserhost
