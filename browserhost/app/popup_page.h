#pragma once
// Pop-up pages: skinned top-level windows with a browser of their own,
// opened by pages; told apart by title (a request with the title of an
// existing pop-up reuses it). Closing one of kind 1 with the reload flag
// makes the main page reload.
//
// Threads: the UI thread.

#include <memory>
#include <string>
#include <vector>

#include "app/client_handler.h"
#include "app/page_browser.h"
#include "ui/image.h"
#include "ui/window.h"

namespace browserhost {

struct PopupPageRequest {
    std::wstring url;
    std::wstring title;
    int width = 800;
    int height = 600;
    bool reload = false;
    int kind = 0;
    int opener = 0;
};

class CChildPage : public plat::Window {
public:
    CChildPage(HostContext& context);
    ~CChildPage() override;

    void SetRequest(const PopupPageRequest& r);
    void Show();
    const std::wstring& title() const { return title_; }
    PageBrowser* browser() { return browser_.get(); }
    plat::Rect closeButton() const { return close_; }
    plat::Rect minimiseButton() const { return minimise_; }

    plat::LResult handleMessage(plat::Message& m) override;

private:
    void layout();
    void paint(plat::Canvas& c);
    void closePage();

    HostContext& context_;
    std::wstring url_, title_;
    int width_ = 640, height_ = 480;
    bool reload_ = false;
    int kind_ = 0, opener_ = 0;
    plat::Image left_, center_, right_, bottom_, close_n_, close_h_, min_n_, min_h_;
    int captionHeight_ = 0, bottomHeight_ = 0;
    plat::Rect close_, minimise_;
    bool closeHot_ = false, minHot_ = false, closePressed_ = false, minPressed_ = false;
    ClientHandler handler_;
    std::unique_ptr<PageBrowser> browser_;
};

class CPopPageManager {
public:
    void ShowPage(HostContext& context, const PopupPageRequest& r);
    CChildPage* FindByTitle(const std::wstring& title);
    std::size_t size() const { return pages_.size(); }

private:
    std::vector<std::unique_ptr<CChildPage>> pages_;
};

}  // namespace browserhost
