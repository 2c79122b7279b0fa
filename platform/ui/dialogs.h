#pragma once
// Dialogs, message boxes and the standard choosers.
//
// Message boxes and choosers are modal and block until answered; tests
// answer them through the set*Answerer hooks, which replace the real
// window while set.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "window.h"

namespace plat {

// A modal or modeless dialog. Subclasses build their controls in
// onInitDialog (WM_INITDIALOG) and end the dialog with endDialog.
// WM_COMMAND IDOK and IDCANCEL, Enter and Escape, and WM_CLOSE call onOK
// and onCancel.
class Dialog : public Window {
public:
    ~Dialog() override;
    // Creates the dialog centred on its owner (Window::centredOn: `owner`,
    // else the window the user opened it from), runs it until endDialog
    // and destroys it. Returns the code given to endDialog, or -1 when it
    // could not be created.
    int doModal(Window* owner, Size size, const std::wstring& caption, std::uint32_t style = ws::Dialog);
    bool createModeless(Window* owner, const Rect& rect, const std::wstring& caption,
                        std::uint32_t style = ws::Dialog | ws::Visible);
    void endDialog(int code);

    LResult handleMessage(Message& m) override;

protected:
    // False ends a modal dialog at once with IDCANCEL.
    virtual bool onInitDialog() { return true; }
    virtual void onOK() { endDialog(IDOK); }
    virtual void onCancel() { endDialog(IDCANCEL); }

private:
    bool modal_ = false;
    int pendingCode_ = 0;
    bool ended_ = false;
};

// ---- Message boxes ---------------------------------------------------------------
struct MessageBoxInfo {
    Handle owner = 0;
    std::wstring text;
    std::wstring caption;
    std::uint32_t type = MB_OK;
};

// Shows a message box with Chinese buttons ("确定", "取消", "是", "否",
// "重试") and returns IDOK, IDCANCEL, IDYES, IDNO or IDRETRY.
int messageBox(Handle owner, const std::wstring& text, const std::wstring& caption, std::uint32_t type = MB_OK);
void setMessageBoxAnswerer(std::function<int(const MessageBoxInfo&)> answerer);
// The answerer set now (empty when none): for skinned boxes of our own,
// which are answered the same way.
const std::function<int(const MessageBoxInfo&)>& messageBoxAnswerer();

// ---- File and colour choosers -------------------------------------------------------
struct FileFilter {
    std::wstring name;      // "公式文件"
    std::wstring patterns;  // "*.alg;*.txt"
};

struct FileChooserInfo {
    enum class Kind { Open, OpenMany, Save, Folder };
    Kind kind = Kind::Open;
    Handle owner = 0;
    std::wstring title;
    std::filesystem::path initial;  // folder, or file name for Save
    std::vector<FileFilter> filters;
    std::wstring defaultExtension;  // without the dot; added on Save when missing
};

// The chosen paths; empty when cancelled.
std::vector<std::filesystem::path> chooseFiles(const FileChooserInfo& info);
void setFileChooserAnswerer(std::function<std::vector<std::filesystem::path>(const FileChooserInfo&)> answerer);

std::optional<Color> chooseColor(Handle owner, Color initial);
void setColorChooserAnswerer(std::function<std::optional<Color>(Color initial)> answerer);

}  // namespace plat
