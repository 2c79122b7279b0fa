#pragma once
// CCircleInfoDlg: a circle's name, owner and description; the owner may
// change the description (Apply, OK, or Yes when closing after a change).
//
// Threads: UI thread only; the information reply comes there.
#include <memory>

#include "talvor_dialog.h"

struct PurpleCircle;
namespace ui {
class CTalvorEdit;
}

class CCircleInfoDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 154;
    explicit CCircleInfoDlg(PurpleCircle* circle);
    ~CCircleInfoDlg() override;

    // The information reply's items; the fourth is the description.
    void OnInfoReply(const std::vector<std::string>& items);
    void Apply();
    // The masterhand signal: enables the description box or not.
    void OnMasterhandChanged(bool expert);

    ui::CTalvorEdit* nameEdit = nullptr;
    ui::CTalvorEdit* ownerEdit = nullptr;
    ui::CTalvorEdit* descriptionEdit = nullptr;
    ui::CTalvorButtonEx* okButton = nullptr;
    ui::CTalvorButtonEx* cancelButton = nullptr;
    ui::CTalvorButtonEx* applyButton = nullptr;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onCancel() override;

private:
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnDescriptionChanged(ui::CEventObject* sender, ui::CTalvorArgs& args);

    PurpleCircle* circle_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool filling_ = false;
};

// The one information window of the main window: an open one is
// destroyed before the new one opens. Closed with the tool windows.
void ShowCircleInfo(PurpleCircle* circle);
CCircleInfoDlg* OpenCircleInfo();
void CloseCircleInfo();
