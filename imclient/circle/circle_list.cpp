/*
 * Lists the server's circles in a three-column dialog, all of them or one owner's, and sends a
 * join request for the selected one. Opening requests the list, and the reply fills rows whose
 * item data points at records the dialog owns. Joining first asks for the member count and goes on
 * when that reply allows it. The dialog is a heap object reached through a global pointer. Closing
 * clears the pointer at once and deletes the object later, so replies check both its life token
 * and its window.
 */
#include "circle/circle_list.h"

#include <algorithm>

#include <purple.h>

#include "core/user_ids.h"
#include "net/ui_dispatcher.h"
#include "purple/account_services.h"
#include "purple/circle_services.h"
#include "skin_images.h"
#include "text/text.h"
#include "ui/dialog_parts.h"
#include "ui/list_ctrl.h"
#include "ui/message_box.h"
#include "ui/scroll_panel.h"

namespace {

CCircleListDlg* g_circleList = nullptr;

std::wstring ownerUser(const std::string& jid) { return plat::text::fromUtf8(JidToUserName(jid)); }

// Completions hold the window's life token: a reply after the window went
// does nothing.
template <class F>
RequestCompletion* circleListCompletion(const std::shared_ptr<int>& alive, F f) {
    struct Context {
        std::weak_ptr<int> alive;
        F f;
    };
    auto* completion = new RequestCompletion;
    // Stored as a weak pointer, so a pending request does not keep the token alive. The callback
    // below frees the context and the completion and must therefore run exactly once.
    completion->context = new Context{alive, std::move(f)};
    completion->callback = [](RequestCompletion* self, CircleReply& reply) {
        auto* context = static_cast<Context*>(self->context);
        if (!context->alive.expired()) context->f(reply);
        delete context;
        delete self;
    };
    return completion;
}

}  // namespace

// Makes the object but no window; ShowForOwner creates that.
CCircleListDlg* CCircleListDlg::Instance() {
    if (g_circleList == nullptr) g_circleList = new CCircleListDlg();
    return g_circleList;
}

CCircleListDlg* CCircleListDlg::Existing() { return g_circleList; }

CCircleListDlg::CCircleListDlg()
    : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{470, 330}, L"圈子列表", 0}), nullptr) {}

CCircleListDlg::~CCircleListDlg() {
    // By the time the posted delete runs, Instance may have made a newer dialog. The test keeps
    // that one's pointer.
    if (g_circleList == this) g_circleList = nullptr;
    destroy();
    // The list belongs to this class and goes after destroy has taken the window down.
    delete list;
}

void CCircleListDlg::OnCreateControls() {
    panel_ = new ui::CTalvorScrollPanel();
    panel_->GetStyle()->name = L"panelBuddy";
    panel_->barImage = ui::CloneSkinImage(L"ScrollBar");
    panel_->SetAnchor(1 | 2 | 4 | 8, 1, 25, 1, 33);
    AddControl(panel_);
    joinButton = imui::ImButton(L"btnJoin", 4 | 8, 100, 5, 68, 24, L"加入");
    closeButton = imui::ImButton(L"btnOK", 4 | 8, 16, 5, 68, 24, L"关闭");
    AddControl(joinButton);
    AddControl(closeButton);
}

bool CCircleListDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    list = new ui::CTalvorListCtrl();
    list->create(*this, IDC_CIRCLE_LIST, plat::Rect::fromSize(1, 25, 300, 200),
                 plat::LVS_REPORT | plat::LVS_SINGLESEL | plat::LVS_SHOWSELALWAYS);
    list->GetStyle()->name = L"roomlist";
    list->setExtendedStyle(plat::LVS_EX_FULLROWSELECT);
    list->insertColumn(0, L"圈子名称", 150, plat::LVCFMT_LEFT);
    list->insertColumn(1, L"圈主", 100, plat::LVCFMT_LEFT);
    list->insertColumn(2, L"圈子描述", 200, plat::LVCFMT_LEFT);
    panel_->AttachWindow(list);
    list->SelectionChanged.connect(this, &CCircleListDlg::OnSelection);
    joinButton->clickSignal.connect(this, &CCircleListDlg::OnButtonClicked);
    closeButton->clickSignal.connect(this, &CCircleListDlg::OnButtonClicked);
    joinButton->SetEnabled(false);
    RequestList();
    return true;
}

plat::LResult CCircleListDlg::handleMessage(plat::Message& m) {
    // The list is made in onInitDialog, so messages before that must pass it by. Header clicks are
    // handled here and its other notifications are handed back to it.
    if (m.id == plat::WM_NOTIFY && list && m.lparam) {
        const auto& header = *reinterpret_cast<const plat::NotifyHeader*>(m.lparam);
        if (header.from == list->handle()) {
            if (header.code == plat::LVN_COLUMNCLICK) {
                SortByColumn(reinterpret_cast<const plat::NotifyListView*>(m.lparam)->iSubItem);
                return 0;
            }
            list->OnReflectedNotify(header);
            return 0;
        }
    }
    return ui::CTalvorDialog::handleMessage(m);
}

void CCircleListDlg::RequestList() {
    RequestCircleList(circleListCompletion(alive_, [this](CircleReply& reply) {
        // Between closing and the posted delete the token is still valid but the window is gone,
        // hence this second test. The records are moved out of the reply, which leaves their
        // ownership here.
        if (exists()) FillList(std::move(reply.circles));
    }));
}

void CCircleListDlg::ShowForOwner(const std::wstring& ownerFilter) {
    if (ownerFilter != filter_) {
        // Set before Create, because the request made while the window initialises is filtered by
        // it on arrival. An open window asks again only when the owner differs; otherwise it is
        // just raised.
        filter_ = ownerFilter;
        if (exists()) RequestList();
    }
    if (!exists()) {
        Create();
        imui::CentreOnDesktop(*this);
    }
    show();
    bringToFront();
}

void CCircleListDlg::FillList(std::vector<std::unique_ptr<CircleRecord>> records) {
    // Rows go before records: their item data points at the records, which the next line frees.
    list->deleteAllItems();
    records_.clear();
    // Both sides are cut to the user name before comparing. An empty filter lets every record
    // through.
    const std::string filter = JidToUserName(plat::text::toUtf8(filter_));
    for (auto& record : records) {
        if (!filter_.empty() && JidToUserName(record->ownerJid) != filter) continue;
        // Each record goes first: the reply's order shows reversed.
        const int row = list->insertItem(0, plat::text::fromUtf8(record->name));
        list->setItemText(row, 1, ownerUser(record->ownerJid));
        list->setItemText(row, 2, plat::text::fromUtf8(record->description));
        // The pointer stays good after the move below and when records_ grows, since both move the
        // unique_ptr and not the record itself.
        list->setItemData(row, reinterpret_cast<std::uintptr_t>(record.get()));
        records_.push_back(std::move(record));
    }
    joinButton->SetEnabled(list->selectedCount() > 0);
}

// Moves the records out in the order shown. The rows still point at them, so the caller has to
// keep the result alive until the list is refilled.
std::vector<std::unique_ptr<CircleRecord>> CCircleListDlg::TakeRows() {
    std::vector<std::unique_ptr<CircleRecord>> rows;
    for (int i = 0; i < list->itemCount(); ++i) {
        auto* record = reinterpret_cast<CircleRecord*>(list->itemData(i));
        const auto it = std::find_if(records_.begin(), records_.end(), [&](const auto& r) { return r.get() == record; });
        // A record already taken leaves a null behind and cannot match again. Records without a
        // row are freed by the clear.
        if (it != records_.end()) rows.push_back(std::move(*it));
    }
    records_.clear();
    return rows;
}

void CCircleListDlg::SortByColumn(int column) {
    std::vector<std::unique_ptr<CircleRecord>> rows = TakeRows();
    if (column == 0 || column == 1) {
        // Each of the two columns keeps its own direction, flipped on every click. With true, rows
        // sort to A, B, C; FillList puts each at the top, so the view reads C, B, A.
        const bool ascending = sortAscending_[column] = !sortAscending_[column];
        // Sorted one way, then refilled newest-first: the view shows the
        // opposite order.
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            // Column 0 is ordered by key, although the cell shows the name, and column 1 by the
            // full owner id, although the cell shows the user part.
            const std::string& x = column == 0 ? a->key : a->ownerJid;
            const std::string& y = column == 0 ? b->key : b->ownerJid;
            // Swapping the operands keeps the comparison strict for equal values, which
            // stable_sort requires; negating x < y would not.
            return ascending ? x < y : y < x;
        });
    } else {
        // Refilled as shown.
        std::reverse(rows.begin(), rows.end());
    }
    const std::wstring filter = filter_;
    filter_.clear();  // the rows passed the filter already
    FillList(std::move(rows));
    // Restored so that ShowForOwner can tell whether the owner changes and the next reply is
    // filtered again.
    filter_ = filter;
}

void CCircleListDlg::OnSelection(ui::CEventObject*, ui::CTalvorArgs&) {
    joinButton->SetEnabled(list->selectedCount() > 0);
}

void CCircleListDlg::SelectRow(int row) {
    list->setItemState(row, plat::LVIS_SELECTED | plat::LVIS_FOCUSED, plat::LVIS_SELECTED | plat::LVIS_FOCUSED);
    // Updated directly, without relying on the list to report a selection made by code.
    joinButton->SetEnabled(list->selectedCount() > 0);
}

std::vector<std::wstring> CCircleListDlg::RowTexts() const {
    std::vector<std::wstring> rows;
    for (int i = 0; i < list->itemCount(); ++i)
        rows.push_back(list->itemText(i, 0) + L" " + list->itemText(i, 1) + L" " + list->itemText(i, 2));
    return rows;
}

void CCircleListDlg::Join() {
    const std::vector<int> selected = list->selectedItems();
    if (selected.empty()) {
        ShowGeneralMessageBox(this, L"圈子", L"请先选择圈子", plat::MB_OK);
        return;
    }
    // A copy, because a new list reply may free the record while the member count is still on its
    // way.
    const CircleRecord record = *reinterpret_cast<CircleRecord*>(list->itemData(selected.front()));
    RequestCircleMemberCount(record.ownerJid, record.name, circleListCompletion(alive_, [this, record](CircleReply& r) {
                                 if (exists()) OnMemberCount(record, r.count);
                             }));
}

// Decides on the count reply. A negative count is an error and is shown with its number; a count
// equal to kCircleMemberLimit already means full. Next the circle is looked up among the current
// account's own, where the role picks the wording for its owner or a member. A request goes out
// when none of these apply.
void CCircleListDlg::OnMemberCount(const CircleRecord& record, int count) {
    if (count < 0) {
        ShowGeneralMessageBox(this, L"圈子", L"圈子人数错误！" + std::to_wstring(count), plat::MB_OK);
        return;
    }
    if (count >= kCircleMemberLimit) {
        ShowGeneralMessageBox(this, L"圈子", L"此圈子已满！您不能再加入", plat::MB_OK);
        return;
    }
    if (PurpleCircle* circle =
            purple_find_circle(record.name.c_str(), nullptr, record.ownerJid.c_str(), GetCurrentAccount())) {
        ShowGeneralMessageBox(this, L"圈子",
                              circle->role == "owner" ? L"您不能加入自己创建的圈子！" : L"您已经是圈子成员！",
                              plat::MB_OK);
        return;
    }
    SubscribeCircle(record.ownerJid, record.name);
    // Reports the sending alone; nothing here waits for the owner's decision.
    ShowUniqueMessageBox(L"发送加入圈子\"" + plat::text::fromUtf8(record.name) + L"\"请求成功，等待圈主认证！");
}

void CCircleListDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == joinButton) Join();
    else if (sender == closeButton) onCancel();
}

void CCircleListDlg::onCancel() {
    destroy();
    // Cleared now and not just in the destructor, so that Instance makes a new dialog instead of
    // handing out this closed one.
    if (g_circleList == this) g_circleList = nullptr;
    // Deleted after the current message (a button of it may be reporting).
    CCircleListDlg* self = this;
    utils::CAsyncFuncWndDispatcherImpl::Instance().Post([self] { delete self; });
}
