#pragma once
// What the broker dialogs (the wizard and the channel options) share: the
// label CTradeText, their skin, the themed buttons, edits and labels they
// place, and the chooser of a trading program.
//
// Threads: UI thread only.

#include <filesystem>
#include <string>

#include "button_ex.h"
#include "edit.h"
#include "text_label.h"
#include "ui/types.h"

namespace brokers {

// A label of the broker dialogs ("名称:", "路径:", "安装路径:"), in the
// theme's control text colour.
class CTradeText : public ui::CTalvorText {
public:
    explicit CTradeText(const std::wstring& label);
};

// The skin list pixmaps/images.xml of the program folder, loaded once.
void brokersLoadSkin();
plat::Color brokersLabelColor();

// Controls placed on `host` with anchor flags and margins as
// ui::CTalvorControlBase::SetAnchor takes them; the host owns them.
ui::CTalvorButtonEx* brokersAddButton(ui::CTalvorControlBase* host, int anchor, int m0, int m1, int width,
                                      const std::wstring& text);
ui::CTalvorEdit* brokersAddEdit(ui::CTalvorControlBase* host, const plat::Rect& rect);
CTradeText* brokersAddLabel(ui::CTalvorControlBase* host, const plat::Rect& rect, const std::wstring& text);

// Asks for a trading program ("券商软件"); empty when the user cancelled.
std::filesystem::path brokersChooseProgram(plat::Handle owner);

// A full path to a file that this user may execute.
bool brokersIsRunnableProgram(const std::filesystem::path& program);

}  // namespace brokers
