#pragma once
// CDialogLinkage: shows a picture of the page with every pane's number in
// it and edits the page's links between panes (source pane, target pane).
// The page changes only on OK, when its link list is replaced by the
// dialog's links in the link list box's order.
//
// Modal, UI thread only. The page is not owned and must outlive the dialog.

#include <memory>
#include <string>
#include <vector>

#include "talvor_dialog.h"
#include "ui/image.h"

class QvNodePanel;

namespace plat {
class ComboBox;
class ListBox;
}  // namespace plat

namespace ui {
class CTalvorPictureBox;
}

namespace spirit {
struct DialogForm;
}

class CDialogLinkage : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 314;
    enum ControlId { kSource = 1000, kTargets = 1001, kAdd = 1002, kLinks = 1003, kRemove = 1004, kPreview = 1005 };

    // The dialog keeps the snapshot of the view (the page as shown).
    CDialogLinkage(plat::Image snapshot, QvNodePanel* page, plat::Window* parent = nullptr);
    ~CDialogLinkage() override;

    // The linkage dialog shown now, null when none is open.
    static CDialogLinkage* Current();
    // The description every linkage dialog is built from.
    static const spirit::DialogForm& Form();

    // Control events.
    void OnSourceChanged();
    void OnAddLink();
    void OnRemoveLink();
    void OnAddClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnRemoveClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnOkClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnCancelClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);

    plat::ComboBox* SourceBox() const { return source_.get(); }
    plat::ListBox* TargetList() const { return targets_.get(); }
    plat::ListBox* LinkList() const { return links_.get(); }
    const plat::Image& Snapshot() const { return snapshot_; }
    const plat::Image& Preview() const { return preview_; }
    int PaneCount() const { return paneCount_; }
    // The texts of a list box, top down.
    static std::vector<std::wstring> Texts(const plat::ListBox& list);

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onOK() override;

private:
    void NumberPanes();
    void MakePreview();
    void AddButtons();

    plat::Image snapshot_;
    plat::Image preview_;
    QvNodePanel* page_;
    std::uint16_t paneCount_ = 0;
    std::unique_ptr<plat::ComboBox> source_;
    std::unique_ptr<plat::ListBox> targets_;
    std::unique_ptr<plat::ListBox> links_;
    ui::CTalvorPictureBox* picture_ = nullptr;  // owned by the control tree
};
