#pragma once
// The process's notice pop-up: a dark frameless window with a caption, a
// close box and a text, shown at a screen rectangle. A caption that is a web
// address (http, https) with no text is a web pop-up: the page of that
// address shows under the caption band, which names the page's title once
// it has one. WM_CLOSE (posted by its owners, or a click on the close box)
// closes it; the next `setinfo` opens it again.
//
// Threads: UI thread only.

#include <memory>
#include <string>

#include "ui/window.h"

namespace plat {
class WebView;
}

class QvInfoDialog : public plat::Window {
public:
    // The one notice pop-up, made on first use.
    static QvInfoDialog* Instance();
    // Destroys it (at the owner window's end).
    static void unInstance();

    // Shows the caption and text in the rectangle (screen coordinates).
    void setinfo(const std::wstring& caption, const std::wstring& text, const plat::Rect& screen);

    const std::wstring& caption() const { return caption_; }
    const std::wstring& text() const { return text_; }
    // The web pop-up's page; null while the pop-up shows a text.
    plat::WebView* page() const { return page_.get(); }

    plat::LResult handleMessage(plat::Message& msg) override;
    ~QvInfoDialog() override;

private:
    QvInfoDialog();
    void paint(plat::Canvas& canvas);
    void showPage(const std::wstring& url);
    void layoutPage();
    std::wstring caption_;
    std::wstring text_;
    bool closeHover_ = false;
    std::unique_ptr<plat::WebView> page_;
};
