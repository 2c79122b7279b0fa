#pragma once
// The process's notice pop-up: a dark frameless window with a caption, a
// close box and a text, shown at a screen rectangle. WM_CLOSE (posted by its
// owners, or a click on the close box) closes it; the next `setinfo` opens
// it again.
//
// Threads: UI thread only.

#include <string>

#include "ui/window.h"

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

    plat::LResult handleMessage(plat::Message& msg) override;
    ~QvInfoDialog() override;

private:
    QvInfoDialog() = default;
    void paint(plat::Canvas& canvas);
    std::wstring caption_;
    std::wstring text_;
    bool closeHover_ = false;
};
