#pragma once
// ToolboxButton: one picture button of the status bar's tool box. It shows
// its picture (its caption is the tooltip), lights up under the mouse and
// while pressed, and keeps a checked look when it is a toggle. A click posts
// its command (WM_COMMAND, BN_CLICKED) to the top-level window it lives
// in, which hands tool-box commands to the main view.
//
// UI thread only.

#include <string>

#include "ui/image.h"
#include "ui/window.h"

namespace toolbox {

class ToolboxButton : public plat::Window {
public:
    // Width of a button without a picture.
    static constexpr int kBareWidth = 24;

    ToolboxButton(int command, std::wstring caption, bool toggle, plat::Image picture);
    ~ToolboxButton() override;

    bool Create(plat::Window* parent);
    int Command() const { return command_; }
    const std::wstring& Caption() const { return caption_; }
    bool IsToggle() const { return toggle_; }
    int Width() const { return picture_.isNull() ? kBareWidth : picture_.width(); }
    void SetChecked(bool checked);
    bool IsChecked() const { return checked_; }
    // What the user's click does: a toggle flips, the command is posted.
    void Click();

    plat::LResult handleMessage(plat::Message& m) override;

private:
    void Paint(plat::Canvas& dc);

    int command_;
    std::wstring caption_;
    bool toggle_;
    plat::Image picture_;
    bool checked_ = false;
    bool hover_ = false;
    bool pressed_ = false;
};

}  // namespace toolbox
