/*
 * Fills the view's hooks with lambdas that forward keys, input-method text and moves to the
 * keyboard spirit and open the linkage dialog. It also supplies the picker's database with
 * commodities from the data service.
 */
#include "spirit_hooks.h"

#include "feedgate/api/commodity_records.h"
#include "input_spirit.h"
#include "keyboard_spirit.h"
#include "linkage_dialog.h"
#include "quantcore/data/data_api.h"
#include "select_goods_dlg.h"
#include "service_fillers.h"
#include "text/text.h"

namespace spirit {

void fillSpiritViewHooks(shell::CTalvorView::Hooks& view) {
    // Characters reach the picker only once the status bar made it.
    view.spiritKeyDown = [](wchar_t c, plat::LParam lParam) {
        CSelectGoodsDlg* picker = QvKeyBordSpirit::Instance().Picker();
        // Without a picker the key is reported as not handled.
        return picker != nullptr && picker->key_down(c, lParam);
    };
    view.spiritInputText = [](const std::wstring& text) { QvKeyBordSpirit::Instance().InputText(text); };
    view.spiritUpdatePosition = [] { QvKeyBordSpirit::Instance().UpdatePosition(); };
    view.linkageDialog = [](const plat::Image& snapshot, QvNodePanel* page) {
        // DoModal returns only after the dialog has closed, so a local object is enough.
        CDialogLinkage dialog(snapshot, page, shell::CTalvorView::Instance());
        dialog.DoModal();
    };
}

// Market 0: every market; called on the database's worker thread.
std::vector<SpiritCommodity> serviceCommodities() {
    std::vector<SpiritCommodity> out;
    const auto& fetch = quantcore::data::dataApi().fetchCommodityDataByMarketID;
    // No fetch function and a null result both end in an empty list.
    const auto fetched = fetch ? fetch(0) : nullptr;
    if (!fetched) return out;
    out.reserve(fetched->items.size());
    for (const stCommodity& c : fetched->items)
        out.push_back({c.id, plat::text::readField(c.code), plat::text::readField(c.name), c.exchange});
    return out;
}

}  // namespace spirit

namespace mainpanels {

// Only registers the source and the hooks; no commodity is fetched here.
void fillSpiritHooks(shell::CTalvorApp::Services& services) {
    CInputSpirit::SetCommoditySource(&spirit::serviceCommodities);
    spirit::fillSpiritViewHooks(services.frame.view);
}

}  // namespace mainpanels
