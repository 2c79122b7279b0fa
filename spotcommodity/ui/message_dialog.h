#pragma once
// CShowMessageDlg ("系统广播消息"): the exchange's broadcast messages, one
// per line, in a read-only box. The caller fills `messages` and runs it.

#include <string>
#include <vector>

#include "platform/ui/controls/edit.h"
#include "platform/ui/dialogs.h"
#include "ui/dialog_descriptions.h"

class CShowMessageDlg : public plat::Dialog {
public:
    ~CShowMessageDlg() override { destroy(); }
    std::vector<std::wstring> messages;
    int runModal(plat::Window* owner) { return doModal(owner, spot::dialogPixels(3044), L"系统广播消息"); }
    plat::Edit& textBox() { return text_; }
    // The box's text: every message followed by a line feed.
    static std::wstring joined(const std::vector<std::wstring>& messages) {
        std::wstring text;
        for (const std::wstring& m : messages) text += m + L"\n";
        return text;
    }

protected:
    bool onInitDialog() override;

private:
    plat::Edit text_;
};
