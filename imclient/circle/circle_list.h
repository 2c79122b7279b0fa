#pragma once
// CCircleListDlg: the circles of the chat service (all, or one owner's),
// newest first, and a join request for the chosen one. One instance at a
// time: Close destroys it and the next showing makes a new one.
//
// Threads: UI thread only; replies come there.
#include <memory>
#include <string>
#include <vector>

#include "talvor_dialog.h"

struct CircleRecord;
namespace ui {
class CTalvorListCtrl;
class CTalvorScrollPanel;
}  // namespace ui

class CCircleListDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 166;
    enum { IDC_CIRCLE_LIST = 1053 };

    // The one instance, made on first use; null after Close until then.
    static CCircleListDlg* Instance();
    static CCircleListDlg* Existing();
    CCircleListDlg();
    ~CCircleListDlg() override;

    // Stores the filter (asking again when it changed), then creates the
    // window when needed, shows and raises it.
    void ShowForOwner(const std::wstring& ownerFilter);
    // Replaces the rows by the records (the list takes them), newest first.
    void FillList(std::vector<std::unique_ptr<CircleRecord>> records);
    // A click on a column's header: 0 name, 1 owner, 2 description.
    void SortByColumn(int column);
    void Join();
    // The shown rows' texts, in display order (for tests).
    std::vector<std::wstring> RowTexts() const;
    void SelectRow(int row);
    // As the Close button: the window goes, the object after the current
    // message.
    void Close() { onCancel(); }

    ui::CTalvorListCtrl* list = nullptr;
    ui::CTalvorButtonEx* joinButton = nullptr;
    ui::CTalvorButtonEx* closeButton = nullptr;

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onCancel() override;

private:
    void RequestList();
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnSelection(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnMemberCount(const CircleRecord& record, int count);
    std::vector<std::unique_ptr<CircleRecord>> TakeRows();

    ui::CTalvorScrollPanel* panel_ = nullptr;
    std::wstring filter_;
    bool sortAscending_[2] = {false, false};
    std::vector<std::unique_ptr<CircleRecord>> records_;  // row data
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
