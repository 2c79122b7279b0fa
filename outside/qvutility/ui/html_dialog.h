#pragma once
// A web-page dialog: a dark frameless window with a caption band, a close
// box and a web view under it. Only http and https addresses are opened;
// anything else leaves the page blank and is logged.
//
// Lives in QvutilityWeb, apart from the other window services, so that only
// programs that show web pages load the web engine.
//
// Threads: UI thread only.

#include <memory>
#include <string>

#include "ui/window.h"

namespace plat {
class WebView;
}

class QvHtmlDialog : public plat::Window {
public:
    // `kind` is the caller's number; the window is created (hidden) with the
    // given size, owned by `parent`.
    QvHtmlDialog(int kind, plat::Window* parent, int width, int height);
    ~QvHtmlDialog() override;

    // Loads the address and sets the caption; shows the dialog centred on
    // its owner (or the screen). False when the address is not http(s).
    bool setinfo(const std::wstring& url, const std::wstring& caption);

    int kind() const { return kind_; }
    const std::wstring& caption() const { return caption_; }
    plat::WebView* view() const { return view_.get(); }

    // Whether the dialog opens this address.
    static bool isAllowedAddress(const std::wstring& url);

    plat::LResult handleMessage(plat::Message& msg) override;

private:
    void layoutView();
    int kind_;
    plat::Window* parent_;
    int width_;
    int height_;
    std::wstring caption_;
    bool closeHover_ = false;
    std::unique_ptr<plat::WebView> view_;
};
