#pragma once
// The channel options dialog ("修改委托") and its channel edit dialog ("修改").
//
// CTradeOptionDlg lists the channels of brokerages.xml by name, sortable by
// a click on the heading; the user removes channels and changes a channel's
// program path (CTradeEdit). Changes go to a working copy that OK writes to
// the file; Cancel and the close button leave the file untouched.
//
// Threads: UI thread only; both dialogs are modal.

#include <string>

#include "brokerage_list.h"
#include "talvor_dialog.h"
#include "trade_controls.h"
#include "ui/controls/list_view.h"

namespace brokers {

class CTradeEdit : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 349;

    explicit CTradeEdit(plat::Window* parent = nullptr);
    ~CTradeEdit() override;

    void SetName(const std::string& name) { name_ = name; }
    void SetVersion(const std::string& version) { version_ = version; }
    void SetExePath(const std::string& path) { exePath_ = path; }
    std::string GetName() const { return name_; }
    std::string GetVersion() const { return version_; }
    std::string GetExePath() const { return exePath_; }

    ui::CTalvorEdit* NameEdit() const { return nameEdit_; }
    ui::CTalvorEdit* PathEdit() const { return pathEdit_; }
    // The buttons' actions: the program chooser into the path, take the
    // texts and end with IDOK, end with IDCANCEL.
    void OnBrowse(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnOk(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnCancel(ui::CEventObject* sender, ui::CTalvorArgs& args);

protected:
    bool onInitDialog() override;

private:
    std::string name_, version_, exePath_;
    ui::CTalvorEdit* nameEdit_ = nullptr;
    ui::CTalvorEdit* pathEdit_ = nullptr;
};

class CTradeOptionDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 345;
    static constexpr int kListId = 1012;

    explicit CTradeOptionDlg(plat::Window* parent = nullptr);
    ~CTradeOptionDlg() override;

    plat::LResult handleMessage(plat::Message& m) override;

    plat::ListView& List() { return list_; }
    ui::CTalvorButtonEx* DeleteButton() const { return delete_; }
    ui::CTalvorButtonEx* ModifyButton() const { return modify_; }
    const CBrokerageList& WorkingCopy() const { return channels_; }
    // The edit dialog while it runs (Modify, double-click), else null.
    CTradeEdit* CurrentEdit() const { return currentEdit_; }

    // Delete the selected channel after asking; edit it (keeping its
    // version); save and close with IDOK; close with IDCANCEL.
    void OnDelete(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnModify(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnOk(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnCancel(ui::CEventObject* sender, ui::CTalvorArgs& args);

protected:
    bool onInitDialog() override;

private:
    int SelectedRow() const;
    // Edits the channel of the selected row; a double-click edits without
    // the version, so the channel is saved without one.
    void EditSelected(bool keepVersion);
    void UpdateButtons();
    // Rows by name, ascending or descending, keeping the selected name.
    void SortRows();

    plat::ListView list_;
    CBrokerageList channels_;
    ui::CTalvorButtonEx* delete_ = nullptr;
    ui::CTalvorButtonEx* modify_ = nullptr;
    CTradeEdit* currentEdit_ = nullptr;
    bool descending_ = true;  // the first heading click sorts ascending
};

}  // namespace brokers
