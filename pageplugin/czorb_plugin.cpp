/*
 * Shows one saved chart page in a child window and passes the host's wishes on to it.
 * SetPluginWindow makes the window, has ChangePage load the first page and ChangeGoodsId put it on
 * the first goods; the host later uses the same calls. Before there is a window they return
 * without effect. Goods go through the share that QvContent holds for the contents, the formula
 * and the data arrivals through the page's DealCustomizedMessage. Window destruction drops the
 * page and saves the drawn lines, but the object lives on and can be given a parent again.
 */
#include "czorb_plugin.h"

#include "chart/drawtools/draw_line_serialize.h"
#include "chart/panels/chart_registrations.h"
#include "chart_messages.h"
#include "quantcore/data/cloud/index_cloud_data_mgr.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula_tree.h"
#include "qvcontent.h"
#include "qvnodepanel.h"
#include "qvserialize.h"
#include "qvutility.h"
#include "timeshare_messages.h"
#include "view_messages.h"

const plat::RuntimeClass CZorbPlugin::classInfo{"CZorbPlugin", &plat::Object::classInfo,
                                                plat::RuntimeClass::factory<CZorbPlugin>};

CZorbPlugin* CZorbPlugin::sm_instance = nullptr;

namespace {


}  // namespace

CZorbPlugin::CZorbPlugin() {
    sm_instance = this;
    // The outside host that makes the plug-in has no composition root of
    // ours: the page's charts get their menus, dialogs and panes here.
    QvChartRegisterHooks();
    m_strPagePath = CQvPathMgr::Instance().GetPagePath();
    CFavoriteFormulaMgr::instance().load(dataFile("favorite.fal"));
    const std::wstring sys = dataFile("SysFml.fal");
    CFormulaTree::instance()->SetFmlFileName(sys, sys, dataFile("UserFml.fal"));
    CFormulaTree::instance()->Load();
    CIndexCloudDataMgr::instance().update_cloud_formula();
    CIndexCloudDataMgr::instance().register_update_notify();
}

CZorbPlugin::~CZorbPlugin() {
    CFavoriteFormulaMgr::instance().save(dataFile("favorite.fal"));
    if (sm_instance == this) sm_instance = nullptr;
    m_pPage.reset();
    // destroy() is called here and not left to the base class: once this body ends, handleMessage
    // no longer reaches this class, and onDestroy would not save the drawn lines.
    destroy();
}

std::wstring CZorbPlugin::dataFile(const char* name) const {
    return string2wstring(CQvPathMgr::Instance().GetPath(0) + "/Data/" + name);
}

bool CZorbPlugin::SetPluginWindow(plat::Handle parent) {
    plat::Window* parentWnd = plat::Window::fromHandle(parent);
    if (parentWnd == nullptr || !parentWnd->exists()) {
        if (exists()) destroy();
        return true;
    }
    if (exists()) {
        show(plat::ShowCommand::Show);
        return true;
    }
    m_rcLayout = parentWnd->clientRect();
    // A failed creation also returns true, so only exists() tells whether there is a window.
    if (!create(parentWnd, m_rcLayout, plat::ws::Child)) return true;
    // A window made again shows its first page again: the page went with
    // the old window, so the remembered name no longer names a page.
    m_strCurPage.clear();
    // The page comes before the goods, as ChangeGoodsId returns at once while there is no page.
    ChangePage(kFirstPage);
    show(plat::ShowCommand::Show);
    ChangeGoodsId(kFirstGoods);
    return true;
}

void CZorbPlugin::ChangePage(const char* name) {
    if (!exists() || name == nullptr || m_strCurPage == name) return;
    m_strCurPage = name;
    if (m_pPage) {
        // The old page goes before the new one is built, so contents of both never exist together;
        // its rectangle has to be read before that.
        if (m_rcLayout.isEmpty()) m_rcLayout = m_pPage->GetRect();
        m_pPage.reset();
    }
    m_pPage = std::make_unique<QvNodePanel>(this, false);
    QvSerialize archive(m_strPagePath + "/" + m_strCurPage, 0);
    m_pPage->Serialize(archive);
    m_pPage->SetRect(m_rcLayout);
    update();
}

// The share is set first because the contents read the goods from it when QvShareChanged reaches
// them. The id is not compared with the current one: giving the same goods again makes the
// contents fetch again.
void CZorbPlugin::ChangeGoodsId(std::uint32_t id) {
    if (!exists() || !m_pPage) return;
    QvShare share;
    share.goods_id = id;
    share.block_id = 0;
    QvContent::SetShare(share);
    m_pPage->QvShareChanged();
}

void CZorbPlugin::ChangeFormula(const char* name) {
    if (!exists() || !m_pPage || name == nullptr) return;
    // Both strings are locals and travel as bare pointers, so a content has to copy the text
    // during the call.
    const std::wstring empty;
    const std::wstring formula = utf8string2wstring(name);
    m_pPage->DealCustomizedMessage(static_cast<int>(UM_CHANGEIDXNAME),
                                   MSG_PARAM{reinterpret_cast<plat::WParam>(empty.c_str()),
                                             reinterpret_cast<plat::LParam>(formula.c_str())},
                                   true);
}

plat::LResult CZorbPlugin::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_CREATE: {
            const plat::LResult r = plat::Window::handleMessage(m);
            if (r == -1) return -1;
            CCommodityMgr::instance().update_commodity(false);
            CDrawLineSerialize::instance().load();
            return 0;
        }
        case plat::WM_PAINT:
            onPaint();
            return 0;
        case plat::WM_SIZE: {
            plat::Window::handleMessage(m);
            if (m_pPage) m_pPage->SetRect(clientRect());
            return 0;
        }
        case plat::WM_ERASEBKGND:
            return 1;
        case plat::WM_DESTROY:
            onDestroy();
            return plat::Window::handleMessage(m);
        case UM_TIMEDATACOMING:
        case UM_KDATACOMING:
            if (m_pPage) m_pPage->DealCustomizedMessage(static_cast<int>(m.id), MSG_PARAM{m.wparam, m.lparam}, false);
            return 1;
        default:
            return plat::Window::handleMessage(m);
    }
}

void CZorbPlugin::onPaint() {
    plat::Canvas* dc = paintCanvas();
    // The window's back buffer is the memory picture the page draws on.
    if (dc == nullptr || !m_pPage) return;
    m_pPage->Paint(dc, paintRect());
}

void CZorbPlugin::onDestroy() {
    if (sm_instance == this) sm_instance = nullptr;
    m_pPage.reset();
    CDrawLineSerialize::instance().save();
}
