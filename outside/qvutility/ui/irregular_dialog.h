#pragma once
// The notice bubble: a rounded, translucent pop-up with a pointer towards an
// anchor rectangle and one text. A click on it raises the click signal with
// the bubble's kind and text; the owner closes it by destroying its window.
//
// Threads: UI thread only.

#include <functional>
#include <string>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "ui/window.h"

class CIrregularDialog : public plat::Window {
public:
    // `kind` is the caller's number, reported back on clicks; with
    // `clickCloses` a click also destroys the bubble.
    CIrregularDialog(plat::Window* parent, int kind, bool clickCloses);
    ~CIrregularDialog() override;

    // Shows the bubble under the anchor (screen coordinates), pointing at
    // its middle, with the text; creates the window on the first call.
    bool showDialog(const plat::Rect& anchor, int kind, const std::wstring& text);

    boost::signals2::connection subscribeClick(const std::function<void(int, const std::wstring&)>& slot);

    int kind() const { return kind_; }
    const std::wstring& text() const { return text_; }

    plat::LResult handleMessage(plat::Message& msg) override;

private:
    void render();

    plat::Window* parent_;
    int kind_;
    bool clickCloses_;
    std::wstring text_;
    int pointerX_ = 0;  // in client coordinates
    boost::signals2::signal<void(int, const std::wstring&)> click_;
};
