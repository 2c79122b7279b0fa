/*
 * Drives the history download from the window's controls to the worker and back. OnBtnDownLoad
 * turns the controls into a request for m_run; the worker's posted messages reach handleMessage,
 * which moves the bar and the text. The captions of the two buttons hold state: OnBtnDownLoad and
 * OnBtnPause read them to tell start from stop and pause from resume, so they may change only
 * through change_stateButton. m_bRunning tells a live finish message from a late one. The end of a
 * download and the skip button both pass through OnBtnContinue, which stops the worker and opens
 * the condition selection.
 */
#include "evaldesk/runs/download_dlg.h"

#include <ctime>

#include "button_ex.h"
#include "evaldesk/runs/exploration_dlg.h"
#include "evaldesk/runs/run_dialog_descriptions.h"
#include "evaldesk/runs/run_messages.h"
#include "evaldesk/runs/run_progress.h"
#include "market_day.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/stock_block_mgr.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/date_picker.h"
#include "ui/controls/list_view.h"
#include "ui/dialogs.h"
#include "ui/message.h"
#include "ui_messages.h"

namespace {

// The order is part of the request: OnBtnDownLoad casts the selected index plus one to
// eTimePeriod_T. The weekly entry at index 1 is sent as 2, so a new entry in the middle would
// shift those after it.
constexpr const wchar_t* kDownloadPeriods[] = {L"日线",    L"周线",     L"月线",     L"季线",     L"年线",
                                               L"1分钟线", L"5分钟线", L"15分钟线", L"30分钟线", L"小时线"};
// Consecutive ids in the order of the modes; OnClickRd subtracts 415, so 417 gives mode 2.
constexpr int kDownloadModes[] = {415, 416, 417};

}  // namespace

CDownLoad_HisData* CDownLoad_HisData::_instance = nullptr;

// The callback takes the window handle from the atomic m_hSelf, since it may run on the worker. It
// posts and does not wait for an answer, so the worker can still end while the UI thread is
// blocked in m_run.stop().
CDownLoad_HisData::CDownLoad_HisData()
    : CFormulaDialogBase(evaldesk::IDD_DOWNLOAD, nullptr),
      m_run([this](std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
          plat::post(m_hSelf.load(), message, wparam, lparam);
      }) {}

// The callback in m_run captures this, so the worker has to end before the window and the members
// go.
CDownLoad_HisData::~CDownLoad_HisData() {
    m_run.stop();
    destroy();
}

// The object can outlive its window, because WM_CLOSE destroys only the window. Hence the test of
// exists(): a leftover object is deleted here and a new one made. Gives null when the window can't
// be created; a new window comes back hidden and the caller shows it.
CDownLoad_HisData* CDownLoad_HisData::instance() {
    if (_instance && _instance->exists()) return _instance;
    destroyDialog();
    _instance = new CDownLoad_HisData();
    if (!_instance->Create()) {
        delete _instance;
        _instance = nullptr;
        return nullptr;
    }
    _instance->keepInFrontOfOpener();
    _instance->hide();
    return _instance;
}

void CDownLoad_HisData::destroyDialog() {
    if (!_instance) return;
    CDownLoad_HisData* dlg = _instance;
    // Cleared first, so existing() already gives null while the window is being torn down.
    _instance = nullptr;
    dlg->stop_Thread();
    dlg->destroy();
    delete dlg;
}

void CDownLoad_HisData::stop_Thread() { m_run.stop(); }

std::unique_ptr<plat::Control> CDownLoad_HisData::CreateNativeItem(int id) {
    if (id == 1044 || id == 1045) return std::make_unique<plat::DatePicker>();
    return nullptr;
}

bool CDownLoad_HisData::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    // Has to be set before a download starts, as the worker's messages are posted to this handle.
    m_hSelf = handle();
    auto* list = Item<plat::ListView>(481);
    if (list) {
        list->setExtendedStyle(list->extendedStyle() | plat::LVS_EX_CHECKBOXES);
        list->insertColumn(0, L"板块", list->clientRect().width() - 24);
    }
    if (auto* hint = Control<ui::CTalvorText>(377)) hint->textColor = plat::rgb(255, 0, 0);
    if (auto* pause = FindControl(1035)) pause->SetVisible(false);
    if (auto* rd = Control<ui::CTalvorRadioBox>(415)) rd->SetCheck(true);
    for (int id : {416, 417})
        if (auto* rd = FindControl(id)) rd->SetEnabled(false);
    for (int id : {440, 1030, 1035})
        if (auto* b = Control<ui::CTalvorButtonEx>(id)) b->clickSignal.connect(this, &CDownLoad_HisData::OnClick);
    for (int id : kDownloadModes)
        if (auto* rd = Control<ui::CTalvorRadioBox>(id)) rd->checkChangedSignal.connect(this, &CDownLoad_HisData::OnRadio);
    if (auto* period = Item<plat::ComboBox>(384)) {
        for (const wchar_t* p : kDownloadPeriods) period->addString(p);
        period->setCurSel(0);
    }
    m_vecBlocks.clear();
    // The blocks ticked at the start. An id of 0 means that no block has this name, and it is left
    // out.
    for (const wchar_t* name : {L"上证A股", L"深证A股", L"上证B股", L"深证B股", L"封闭基金"})
        if (const unsigned id = stock_block_mgr::instance().get_id_by_name(name)) m_vecBlocks.push_back(id);
    m_bDateRange = 0;
    m_tmBegin = m_tmEnd = evaldesk::marketNow();
    for (int id : {1044, 1045}) {
        if (auto* picker = Item<plat::DatePicker>(id)) {
            picker->setRange({1970, 1, 2, 0, 0, 0}, {2038, 1, 1, 0, 0, 0});
            picker->setFormat(L"yyyy-MM-dd");
            picker->setValue(plat::localDateTime(m_tmBegin));
            picker->enable(false);
        }
    }
    if (list) {
        auto& blocks = stock_block_mgr::instance();
        for (const auto& all : {blocks.get_all_system_blocks(), blocks.get_all_self_block()}) {
            for (const auto& [id, block] : all) {
                const int row = list->insertItem(-1, plat::text::readField(block.name));
                // The row carries its block id, so get_SelBlockId reads the ticks back without
                // relying on the order of the rows.
                list->setItemData(row, id);
                for (std::uint32_t ticked : m_vecBlocks)
                    if (ticked == id) list->setCheck(row, true);
            }
        }
    }
    // The bar of our own over the template's place.
    if (const evaldesk::DialogDescription* d = evaldesk::findDialogDescription(evaldesk::IDD_DOWNLOAD)) {
        for (const evaldesk::DialogItem& item : d->items) {
            if (item.id != 1043) continue;
            // The template gives the place in dialog units; it is converted to pixels and moved
            // down by the caption height.
            const plat::Rect r =
                ui::DialogUnitsToPixels(plat::Rect::fromSize(item.x, item.y, item.cx, item.cy)).offset(0, ui::kCaptionHeight);
            m_pProgress = new evaldesk::RunProgressBar();
            m_pProgress->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, r.left, r.top, r.width(), r.height());
            AddControl(m_pProgress);
        }
    }
    return true;
}

void CDownLoad_HisData::Tell(const std::wstring& text) { plat::messageBox(handle(), text, title, plat::MB_OK); }

void CDownLoad_HisData::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == FindControl(440)) OnBtnDownLoad();
    else if (sender == FindControl(1035)) OnBtnPause();
    else if (sender == FindControl(1030)) OnBtnContinue();
}

void CDownLoad_HisData::OnRadio(ui::CEventObject* sender, ui::CTalvorArgs&) {
    for (int id : kDownloadModes)
        if (sender == FindControl(id)) OnClickRd(id);
}

void CDownLoad_HisData::OnClickRd(int id) {
    for (int other : kDownloadModes)
        if (other != id)
            if (auto* rd = Control<ui::CTalvorRadioBox>(other)) rd->SetCheck(false);
    m_nMode = id - 415;
}

void CDownLoad_HisData::OnCheckTime() {
    const auto* check = Item<plat::Button>(403);
    m_bDateRange = check && check->isChecked() ? 1 : 0;
    for (int id : {1044, 1045})
        if (auto* picker = Item<plat::DatePicker>(id)) picker->enable(m_bDateRange != 0);
}

void CDownLoad_HisData::get_SelBlockId() {
    m_vecBlocks.clear();
    if (const auto* list = Item<plat::ListView>(481))
        for (int row = 0; row < list->itemCount(); ++row)
            if (list->check(row)) m_vecBlocks.push_back(static_cast<std::uint32_t>(list->itemData(row)));
}

// Reads the controls afresh into the members, which have therefore changed even when the result is
// false. The order of the dates matters only with the date range ticked, and equal dates pass.
bool CDownLoad_HisData::check_Data() {
    OnCheckTime();
    if (const auto* picker = Item<plat::DatePicker>(1044)) m_tmBegin = plat::timeOfLocal(picker->value());
    if (const auto* picker = Item<plat::DatePicker>(1045)) m_tmEnd = plat::timeOfLocal(picker->value());
    get_SelBlockId();
    if (m_vecBlocks.empty()) return Tell(L"请选择板块！！"), false;
    if (m_bDateRange && m_tmBegin > m_tmEnd) return Tell(L"开始时间不能大于结束时间！"), false;
    return true;
}

void CDownLoad_HisData::change_stateButton(int state) {
    auto* download = Control<ui::CTalvorButtonEx>(440);
    auto* pause = Control<ui::CTalvorButtonEx>(1035);
    auto* skip = FindControl(1030);
    switch (state) {
        case 0:
            if (download) download->caption = L"停止下载";
            if (pause) pause->SetVisible(true);
            if (skip) skip->SetEnabled(false);
            break;
        case 1:
            if (download) download->caption = L"下载";
            if (pause) pause->SetVisible(false);
            if (skip) skip->SetEnabled(true);
            break;
        case 2:
        case 3:
            if (pause && pause->IsVisible()) pause->caption = state == 2 ? L"继续下载" : L"暂停下载";
            if (skip) skip->SetEnabled(false);
            break;
        default: break;
    }
    // A hidden pause button goes back to its first caption. Otherwise a download stopped while
    // paused would leave the resume caption, and the next press on pause would resume instead.
    if (pause && !pause->GetVisible()) pause->caption = L"暂停下载";
    for (ui::CTalvorButtonEx* b : {download, pause})
        if (b) b->Invalidate(&b->rect, false);
}

void CDownLoad_HisData::OnBtnDownLoad() {
    if (!check_Data()) return;
    const auto* download = Control<ui::CTalvorButtonEx>(440);
    // The caption decides: the idle one starts a download, the one set by state 0 stops it.
    if (download && download->caption == L"下载") {
        change_stateButton(0);
        evaldesk::DownloadRequest request;
        request.blocks = m_vecBlocks;
        const auto* period = Item<plat::ComboBox>(384);
        // No selection counts as the first entry. The 5-minute entry at index 6 becomes 7.
        request.period = static_cast<eTimePeriod_T>((period && period->curSel() >= 0 ? period->curSel() : 0) + 1);
        request.mode = static_cast<eDividedInfo_T>(m_nMode);
        request.dateRange = m_bDateRange != 0;
        request.begin = m_tmBegin;
        m_run.start(std::move(request));
        // Setting this after start() is early enough: a finish message posted meanwhile is handled
        // on this same thread, after this handler returns.
        m_bRunning = true;
        return;
    }
    m_run.stop();
    m_bRunning = false;
    change_stateButton(1);
}

void CDownLoad_HisData::OnBtnPause() {
    const auto* pause = Control<ui::CTalvorButtonEx>(1035);
    // The caption names what the next press does, so seeing the pause caption means that the
    // download is running and is to be paused.
    const bool pausing = pause && pause->caption == L"暂停下载";
    change_stateButton(pausing ? 2 : 3);
    m_run.setPaused(pausing);
}

void CDownLoad_HisData::exploration() {
    CExplorationDlg* dlg = CExplorationDlg::createDialog();
    if (!dlg) return;
    std::vector<unsigned long> blocks(m_vecBlocks.begin(), m_vecBlocks.end());
    dlg->set_(blocks, static_cast<eDividedInfo_T>(m_nMode));
    dlg->show();
}

void CDownLoad_HisData::OnBtnContinue() {
    // The ticks are read again, so the condition selection gets the blocks ticked now, which may
    // differ from those of the download.
    OnCheckTime();
    get_SelBlockId();
    m_run.stop();
    m_bRunning = false;
    exploration();
    change_stateButton(1);
    // The window is only hidden and will be shown again, so the bar and the text of this download
    // are cleared.
    if (m_pProgress) m_pProgress->SetPos(0);
    ShowText(L"");
    hide();
}

void CDownLoad_HisData::ShowText(const std::wstring& text) {
    m_strProgress = text;
    if (auto* label = Control<ui::CTalvorText>(375)) {
        label->SetText(text);
        label->Invalidate(&label->rect, false);
    }
}

void CDownLoad_HisData::OnProgressText(std::uintptr_t kind, std::intptr_t lparam) {
    std::uint32_t id = 0;
    std::wstring name;
    // Kind 0 opens a download, with lparam as the number of steps for the bar; each message of
    // kind 1 then moves it by one.
    if (kind == 0 && m_pProgress) {
        m_pProgress->SetRange(0, lparam);
        m_pProgress->SetPos(0);
    }
    if (kind == 1) {
        // The stock's index lies above the low 16 bits: 0x30005 gives index 3. The unsigned cast
        // keeps the shift from dragging a sign along. An id of 0 leaves the name empty.
        id = m_run.stockAt(static_cast<int>(static_cast<std::uint64_t>(lparam) >> 16));
        if (id) name = plat::text::readField(CCommodityMgr::instance().get_commodity(id).name);
        if (m_pProgress) m_pProgress->Advance(1);
    }
    ShowText(evaldesk::HistoryDownload::progressText(kind, lparam, id, name));
}

plat::LResult CDownLoad_HisData::handleMessage(plat::Message& m) {
    switch (m.id) {
        case evaldesk::UM_WORKER_PROGRESS: OnProgressText(m.wparam, m.lparam); return 0;
        case evaldesk::UM_DOWNLOAD_FINISHED:
            if (!m_bRunning) return 0;  // a message of a download stopped since
            ShowText(L"数据下载完成！");
            OnBtnContinue();
            return 0;
        case plat::WM_COMMAND:
            // 403 is a native check box, so its click arrives as WM_COMMAND and not through
            // clickSignal.
            if (plat::loWord(m.wparam) == 403 && plat::hiWord(m.wparam) == plat::BN_CLICKED) {
                OnCheckTime();
                return 0;
            }
            break;
        case plat::WM_CLOSE:
            // Closing for good: the window goes now, the object at the next use.
            m_run.stop();
            m_bRunning = false;
            hide();
            destroy();
            return 0;
        // Also reached when the window goes without WM_CLOSE, as through destroyDialog. After
        // WM_CLOSE the stop is simply repeated.
        case plat::WM_DESTROY:
            m_run.stop();
            m_bRunning = false;
            break;
        default: break;
    }
    return CFormulaDialogBase::handleMessage(m);
}
