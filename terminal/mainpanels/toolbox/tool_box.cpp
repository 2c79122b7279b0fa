/*
 * Builds a row of picture buttons from the kToolboxButtons table and lays them out side by side.
 * The constructor makes the button objects and loads their pictures, Create gives them windows,
 * and SetRect then moves those windows into place. The live box is held in a file-wide pointer
 * that Current returns.
 */
#include "tool_box.h"

#include <filesystem>

#include "qvutility.h"
#include "toolbox_button.h"
#include "work_box.h"

IMPLEMENT_QV_CONTENT(QvTBox, QvContent)

namespace {
QvTBox* g_toolboxCurrent = nullptr;
}

QvTBox::QvTBox() {
    g_toolboxCurrent = this;
    const std::filesystem::path pic = std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "pic";
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const toolbox::ToolboxButtonSpec& spec = toolbox::kToolboxButtons[i];
        buttons_[i] = std::make_unique<toolbox::ToolboxButton>(spec.command, spec.caption, spec.toggle,
                                                               plat::Image::load(pic / spec.picture));
    }
}

QvTBox::~QvTBox() {
    // A box made later has already taken the pointer, so it is cleared only while it still names
    // this one.
    if (g_toolboxCurrent == this) g_toolboxCurrent = nullptr;
    buttons_ = {};
    // The pane and its browser program go with the tool box.
    QvWorkBox::Release();
}

QvTBox* QvTBox::Current() { return g_toolboxCurrent; }

bool QvTBox::Create(plat::Window* parent) {
    QvContent::Create(parent);
    if (parent)
        for (auto& button : buttons_) button->Create(parent);
    return true;
}

void QvTBox::SetRect(plat::Rect r) {
    QvContent::SetRect(r);
    int x = rect.left;
    for (auto& button : buttons_) {
        const int w = button->Width();
        if (button->exists()) button->move(plat::Rect{x, rect.top - 1, x + w, rect.bottom});
        x += w + toolbox::kToolboxGap;
    }
}

int QvTBox::GetFixedWidth() {
    // Equals the five gaps of 2 between six buttons: at 26 pixels each, 6 * 26 + 10 = 166. It must
    // change with the gap or the table.
    int width = 10;
    for (auto& button : buttons_) width += button->Width();
    return width;
}

void QvTBox::SetAppsChecked(bool checked) {
    // Relies on the toggle being the table's last entry.
    toolbox::ToolboxButton* apps = buttons_.back().get();
    if (apps && apps->exists() && apps->IsToggle()) apps->SetChecked(checked);
}

toolbox::ToolboxButton* QvTBox::Button(std::size_t index) const {
    return index < buttons_.size() ? buttons_[index].get() : nullptr;
}
