#pragma once
// The client's skinned message boxes: a caption, a text and one, two or
// three buttons in the look of the IM windows.
//
// ShowGeneralMessageBox runs one modally (the chat library keeps working
// meanwhile) and returns the button: 1 OK, 2 Cancel, 6 Yes, 7 No. When the
// platform's message-box answerer is set (tests), it answers instead of
// the window, as for every message box of the system.
// ShowMessageBoxModeless and ShowUniqueMessageBox open one that stays
// until the user closes it; the boxes delete themselves then.
//
// Threads: UI thread only.
#include <string>
#include <vector>

#include "talvor_dialog.h"

namespace ui {
class CTalvorButtonEx;
class CTalvorText;
}  // namespace ui

class CGeneralMessageBox : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 149;
    // Button styles, at their Windows values.
    enum Style { kOk = 0, kOkCancel = 1, kYesNo = 4 };

    CGeneralMessageBox(plat::Window* owner, std::wstring caption, std::wstring text, int style);
    ~CGeneralMessageBox() override;
    int RunModal();
    // Centred over the desktop, shown and brought to the top.
    bool ShowModeless();

    const std::wstring& Text() const { return text_; }
    const std::wstring& Caption() const { return caption_; }
    int Style() const { return style_; }
    // The buttons from left to right, with the code each ends the box with.
    const std::vector<std::pair<ui::CTalvorButtonEx*, int>>& Buttons() const { return buttons_; }
    // The code the box ended with; 0 while open.
    int Result() const { return result_; }
    // Ends the box as its button with `code` does.
    void Choose(int code);

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override;

private:
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);

    std::wstring caption_, text_;
    int style_;
    bool modal_ = false;
    int result_ = 0;
    ui::CTalvorText* label_ = nullptr;
    std::vector<std::pair<ui::CTalvorButtonEx*, int>> buttons_;
};

// `owner` null: over the active window.
int ShowGeneralMessageBox(plat::Window* owner, const std::wstring& caption, const std::wstring& text,
                          int style);
void ShowMessageBoxModeless(const std::wstring& caption, const std::wstring& text);
// Captioned "提示"; nothing when a box with this text is open already.
void ShowUniqueMessageBox(const std::wstring& text);
// The modeless boxes open now, oldest first.
std::vector<CGeneralMessageBox*> OpenModelessMessageBoxes();
