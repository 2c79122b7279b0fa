#pragma once
// CCreateCircleDlg ("建圈子"): the user names a new circle and describes
// it; the name is checked here and the circle layer is asked to create it.
// One dialog at a time (ShowCreateCircleDlg); the next showing starts with
// empty boxes.
//
// Threads: UI thread only.
#include <functional>
#include <string>

#include "purple/circle_name.h"
#include "talvor_dialog.h"

namespace ui {
class CTalvorButtonEx;
class CTalvorEdit;
}  // namespace ui

class CCreateCircleDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 144;
    static constexpr int kMaxName = 64;
    static constexpr int kMaxDescription = 128;
    // The template's default button: Enter.
    static constexpr int kDefaultCommand = 1041;

    explicit CCreateCircleDlg(plat::Window* parent);
    ~CCreateCircleDlg() override;

    // The open dialog, or null.
    static CCreateCircleDlg* Instance();

    ui::CTalvorEdit* NameEdit() const { return name_; }
    ui::CTalvorEdit* DescriptionEdit() const { return description_; }
    ui::CTalvorButtonEx* OkButton() const { return ok_; }
    ui::CTalvorButtonEx* CancelButton() const { return cancel_; }

    // Checks the name; creates the circle and closes, or tells the user
    // (a name with a faulty character or an upper-case letter is cleared).
    void onOK() override;
    void onCancel() override;
    plat::LResult handleMessage(plat::Message& m) override;

    // Where the checked name and description go; the circle layer's
    // CreateCircle unless a test sets another.
    static std::function<void(const std::wstring& name, const std::wstring& description)>& CreateFunction();

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;

private:
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void CloseLater();

    ui::CTalvorEdit* name_ = nullptr;
    ui::CTalvorEdit* description_ = nullptr;
    ui::CTalvorButtonEx* ok_ = nullptr;
    ui::CTalvorButtonEx* cancel_ = nullptr;
    std::wstring nameText_, descriptionText_;
};

// Makes the dialog when there is none (over `parent` or the desktop,
// centred), shows it and brings it to the top.
CCreateCircleDlg* ShowCreateCircleDlg(plat::Window* parent);
