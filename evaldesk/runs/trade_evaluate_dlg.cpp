/*
 * Builds the wizard's pages around one option record, moves between them by the buttons or the tab
 * strip, and hands a worker its own request on start. Page 0 supplies the condition and the
 * formula, page 4 the commodities, and the pages after page 0 are given the address of m_option.
 * The worker answers through posted messages that handleMessage takes: steps move the bar, and the
 * end message leads to OnEvaluateDone, which waits for the worker before it reads the results.
 * InitPages has to run before CheckParams, which uses the pages without a null test.
 */
#include "evaldesk/runs/trade_evaluate_dlg.h"

#include "button_ex.h"
#include "evaldesk/runs/eval_pages.h"
#include "evaldesk/runs/evaluate_result_dlg.h"
#include "evaldesk/runs/run_dialog_descriptions.h"
#include "evaldesk/runs/run_messages.h"
#include "evaldesk/runs/run_progress.h"
#include "quantcore/store/backtest/market_selection.h"
#include "quantcore/store/formula.h"
#include "ui/controls/tab_strip.h"
#include "ui/message.h"

// The callback reads m_hSelf at the moment it posts, as the window has no handle yet when m_run is
// built. m_hSelf is atomic because worker threads read it, and it is declared before m_run, so it
// outlives it.
CIndex_TradeEvaluateDlg::CIndex_TradeEvaluateDlg(plat::Window* parent)
    : CFormulaDialogBase(evaldesk::IDD_TRADE_EVALUATE, parent),
      m_run([this](std::uint32_t message, std::uintptr_t wparam) { plat::post(m_hSelf.load(), message, wparam, 0); }) {
    // One commodity per core at once; the results and their order stay those of one worker.
    m_run.setWorkers(quantcore::machine_workers());
}

CIndex_TradeEvaluateDlg::~CIndex_TradeEvaluateDlg() {
    // Wait for the run before any window goes, as its callback still posts to this one. The
    // windows are destroyed here, while the members their messages may reach still exist.
    m_run.wait();
    for (CStackedPage* page : {static_cast<CStackedPage*>(m_pPage0), static_cast<CStackedPage*>(m_pPage1.get()),
                               static_cast<CStackedPage*>(m_pPage2.get()), static_cast<CStackedPage*>(m_pPage3.get()),
                               static_cast<CStackedPage*>(m_pPage4.get())})
        if (page) page->destroy();
    destroy();
}

bool CIndex_TradeEvaluateDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    m_hSelf = handle();
    if (auto* tabs = Item<plat::TabStrip>(366)) {
        for (const wchar_t* t : {L"建仓条件", L"建仓规则", L"交易方式", L"平仓止损", L"市场模型"}) tabs->insertItem(-1, t);
        tabs->setCurSel(0);
    }
    InitPages();
    for (int id : {2, 440, 441, 442})
        if (auto* b = Control<ui::CTalvorButtonEx>(id)) b->clickSignal.connect(this, &CIndex_TradeEvaluateDlg::OnClick);
    for (int id : {1030, 1035})
        if (auto* b = FindControl(id)) b->SetVisible(false);
    // The run's progress: a bar of our own over the template's place, where
    // the hidden buttons were; shown from the first start on.
    m_pProgress = evaldesk::AddRunProgressBar(*this, evaldesk::IDD_TRADE_EVALUATE, 1043);
    if (m_pProgress) m_pProgress->SetVisible(false);
    return true;
}

void CIndex_TradeEvaluateDlg::InitPages() {
    auto* tabs = Item<plat::TabStrip>(366);
    const plat::Rect area = tabs ? tabs->geometryInParent() : clientRect();
    // Leaves a one pixel border and 27 pixels at the top: a strip from (10, 20) to (410, 320)
    // gives pages from (11, 47) to (409, 319).
    const plat::Rect pageRect{area.left + 1, area.top + 27, area.right - 1, area.bottom - 1};
    m_pPage0Owner = std::make_unique<CEval_SelFormulaDlg>();
    m_pPage0 = m_pPage0Owner.get();
    m_pPage1 = std::make_unique<CEval_JCTJ>(&m_option);
    m_pPage2 = std::make_unique<CEval_JYFS>(&m_option);
    m_pPage3 = std::make_unique<CEval_PCTJ>(&m_option);
    m_pPage4 = std::make_unique<CEval_SCMX>(&m_option);
    for (int tab = 0; tab < 5; ++tab) {
        CStackedPage* page = Page(tab);
        if (!page->CreatePage(*this)) continue;
        page->enable(true);
        page->move(plat::Rect::fromSize(pageRect.left, pageRect.top, pageRect.width(), pageRect.height()), true);
    }
    // The opener's formula is selected before ReadCondition, so the first condition read belongs
    // to it.
    if (m_pFormula) m_pPage0->select_formula(m_pFormula);
    if (auto* previous = FindControl(440)) previous->SetEnabled(false);
    if (auto* next = FindControl(441)) next->SetEnabled(true);
    ReadCondition();
    for (int tab = 0; tab < 5; ++tab) Page(tab)->show(tab == 0 ? plat::ShowCommand::Show : plat::ShowCommand::Hide);
}

CStackedPage* CIndex_TradeEvaluateDlg::Page(int tab) const {
    switch (tab) {
        case 0: return m_pPage0;
        case 1: return m_pPage1.get();
        case 2: return m_pPage2.get();
        case 3: return m_pPage3.get();
        case 4: return m_pPage4.get();
        default: return nullptr;
    }
}

int CIndex_TradeEvaluateDlg::CurrentTab() const {
    const auto* tabs = Item<plat::TabStrip>(366);
    return tabs ? tabs->curSel() : 0;
}

void CIndex_TradeEvaluateDlg::ReadCondition() { m_pCondition = m_pPage0 ? m_pPage0->get_combine_condition() : nullptr; }

void CIndex_TradeEvaluateDlg::ShowPage(int tab) {
    if (auto* previous = FindControl(440)) previous->SetEnabled(tab != 0);
    if (auto* next = FindControl(441)) next->SetEnabled(tab != 4);
    if (tab < 0 || tab > 4) return;
    // The user may have changed the choice on page 0 since the last switch, so the condition is
    // read again before page 1 shows it.
    ReadCondition();
    if (tab == 1 && m_pCondition) m_pPage1->ShowCondition(m_pCondition);
    for (int other = 0; other < 5; ++other)
        if (CStackedPage* page = Page(other)) page->show(other == tab ? plat::ShowCommand::Show : plat::ShowCommand::Hide);
}

void CIndex_TradeEvaluateDlg::OnBtnPrevious() {
    const int tab = CurrentTab();
    if (tab <= 0) return;
    ShowPage(tab - 1);
    if (auto* tabs = Item<plat::TabStrip>(366)) tabs->setCurSel(tab - 1);
}

void CIndex_TradeEvaluateDlg::OnBtnNext() {
    const int tab = CurrentTab();
    if (tab >= 4) return;
    ShowPage(tab + 1);
    if (auto* tabs = Item<plat::TabStrip>(366)) tabs->setCurSel(tab + 1);
}

bool CIndex_TradeEvaluateDlg::CheckParams() {
    // The first page that refuses keeps the later ones from applying. The fields below are
    // refreshed even then, but the false answer stops OnBtnStart.
    const bool applied = m_pPage2->Apply() && m_pPage3->Apply() && m_pPage4->Apply();
    ReadCondition();
    m_pFormula = m_pPage0->get_Formula();
    m_vecCommodities = m_pPage4->Commodities();
    return applied && m_pCondition && m_pFormula;
}

void CIndex_TradeEvaluateDlg::OnBtnStart() {
    if (m_run.running() || !CheckParams()) return;
    // The run keeps its own copies: pages may change while it works.
    m_runCondition.copy(*m_pCondition);
    evaldesk::EvaluateRequest request;
    request.option = m_option;
    request.condition.copy(m_runCondition);
    // The clone gives the request a formula of its own, which lives as long as some holder of the
    // shared pointer does.
    request.formula = std::shared_ptr<const CFormula>(m_pFormula->clone());
    request.commodities = m_vecCommodities;
    if (m_pProgress) {
        // One step per commodity, matched by Advance(1) for each UM_TEST_STEP: 300 commodities
        // give a range of 0 to 300. The size has to be read before the request is moved into the
        // run.
        m_pProgress->SetRange(0, static_cast<std::int64_t>(request.commodities.size()));
        m_pProgress->SetPos(0);
        m_pProgress->SetVisible(true);
    }
    m_run.start(std::move(request));
    if (auto* start = FindControl(442)) start->SetEnabled(false);
}

void CIndex_TradeEvaluateDlg::OnEvaluateDone() {
    m_run.wait();
    if (auto* start = FindControl(442)) start->SetEnabled(true);
    CEvaluate_ResultDlg result;
    // m_runCondition and not m_pCondition: page 0 may show another choice by the time the run
    // ends.
    result.m_condition.copy(m_runCondition);
    result.m_vecSummaries = m_run.results().summaries;
    result.m_vecTrades = m_run.results().trades;
    if (m_runDialog) m_runDialog(result);
    else result.DoModal();
}

void CIndex_TradeEvaluateDlg::OnBtnClose() {
    m_run.interrupt();
    EndDialog(plat::IDCANCEL);
}

void CIndex_TradeEvaluateDlg::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == FindControl(2)) OnBtnClose();
    else if (sender == FindControl(440)) OnBtnPrevious();
    else if (sender == FindControl(441)) OnBtnNext();
    else if (sender == FindControl(442)) OnBtnStart();
}

plat::LResult CIndex_TradeEvaluateDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case evaldesk::UM_TEST_STEP:
            if (m_pProgress) m_pProgress->Advance(1);
            return 0;
        case evaldesk::UM_WORKER_PROGRESS: OnEvaluateDone(); return 0;
        case plat::WM_CLOSE: OnBtnClose(); return 0;
        case plat::WM_NOTIFY:
            // When the user clicks a tab the strip already has its new selection, so just the page
            // has to follow.
            if (const auto* header = reinterpret_cast<plat::NotifyHeader*>(m.lparam);
                header && header->idFrom == 366 && header->code == plat::TCN_SELCHANGE) {
                ShowPage(CurrentTab());
                return 0;
            }
            break;
        default: break;
    }
    return CFormulaDialogBase::handleMessage(m);
}
