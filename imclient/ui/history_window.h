#pragma once
// CHistoryMsgDlg: the stored chat history with one partner. A tree of the
// partner's log files (greatest name first) and a read-only box showing
// the chosen file five messages a page, with page, delete and close
// buttons. One per process, kept by the main window; closing hides it.
//
// Threads: UI thread only.
#include <string>
#include <vector>

#include "talvor_dialog.h"
#include "ui/chat_rich_edit.h"
#include "ui/history_records.h"
#include "ui/main_window.h"

namespace ui {
class CTalvorButtonEx;
class CTalvorSplitPanel;
class CTalvorScrollPanel;
}

class CHistoryMsgDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 143;
    enum ControlId { IDC_TREE = 1069, IDC_HISTORY = 1070 };

    explicit CHistoryMsgDlg(const CEmotionCatalog* catalog);
    ~CHistoryMsgDlg() override;
    bool Create();

    // The log files (UTF-8 paths) and the title ("好友bob").
    void SetLogs(const std::vector<std::string>& paths, const std::wstring& title);
    void FillTree();
    void ShowPage(int page);
    void OnPreviousPage();
    void OnNextPage();
    void OnDelete();
    void OnDeleteAll();
    void OnTreeSelChanged();

    CTalvorTreeCtrl& Tree() { return tree_; }
    ui::CQvChatRichEdit& History() { return history_; }
    int CurrentPage() const { return page_; }
    int PageCount() const { return pageCount_; }
    ui::CTalvorButtonEx* PreviousButton() const { return btnPrevious_; }
    ui::CTalvorButtonEx* NextButton() const { return btnNext_; }
    ui::CTalvorSplitPanel* SplitPanel() const { return splitPanel_; }

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;
    void OnCreateControls() override;

private:
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void WriteRecord(const HistoryRecord& record);
    void UpdatePageButtons();
    void LayoutWindows();

    const CEmotionCatalog* catalog_;
    CTalvorTreeCtrl tree_;
    ui::CQvChatRichEdit history_;
    std::wstring title_;
    std::vector<std::string> files_;
    std::vector<HistoryRecord> records_;
    plat::TreeItem root_ = 0;
    int page_ = 0;
    int pageCount_ = 0;
    ui::CTalvorSplitPanel* splitPanel_ = nullptr;
    ui::CTalvorScrollPanel* treePanel_ = nullptr;
    ui::CTalvorScrollPanel* historyPanel_ = nullptr;
    ui::CTalvorButtonEx* btnPrevious_ = nullptr;
    ui::CTalvorButtonEx* btnNext_ = nullptr;
    ui::CTalvorButtonEx* btnClose_ = nullptr;
    ui::CTalvorButtonEx* btnDelete_ = nullptr;
    ui::CTalvorButtonEx* btnDeleteAll_ = nullptr;
};
