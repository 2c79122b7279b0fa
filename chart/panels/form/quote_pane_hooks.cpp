/*
 * Builds the callbacks through which a minute dialog drives its quote pane, switching the
 * single-stock panel between live quotes and a supplied past day. Each one casts the pane first
 * and does nothing when it is of another class.
 */
#include "quote_pane_hooks.h"

#include "qvutility.h"
#include "single_stock_content.h"
#include "single_stock_data.h"
#include "single_stock_view.h"

namespace {

CSingleStock_Content* sglPane(QvContent& pane) { return dynamic_cast<CSingleStock_Content*>(&pane); }

}  // namespace

MinuteQuotePaneHooks singleStock_QuotePaneHooks() {
    MinuteQuotePaneHooks hooks;
    hooks.configure = [](QvContent& pane, const std::wstring& file_name, bool pasted) {
        if (CSingleStock_Content* sgl = sglPane(pane)) {
            sgl->SetFileName(wstring2string(file_name));
            sgl->get_ptrSerializeData()->isPastedBmp = pasted;
        }
    };
    hooks.show_Live = [](QvContent& pane, const link_message_info& info) {
        CSingleStock_Content* sgl = sglPane(pane);
        if (sgl == nullptr || sgl->get_ptrData() == nullptr) return;
        // Unfreezing comes first, since fetch_Data keeps the old values while the data object is
        // frozen.
        sgl->get_ptrData()->set_Frozen(false);
        sgl->RecvLinkInfo(info);
    };
    hooks.show_Past = [](QvContent& pane, std::uint32_t id, const std::vector<stTitleFetchData>& cells) {
        CSingleStock_Content* sgl = sglPane(pane);
        if (sgl == nullptr || sgl->get_ptrData() == nullptr) return;
        // A past day's cells carry their rise or fall as a colour code;
        // the grid colours by direction.
        std::vector<stTitleFetchData> values = cells;
        for (stTitleFetchData& value : values)
            if (value.direction == 0 && (value.colour == 1 || value.colour == 2)) value.direction = value.colour;
        // Freezing keeps quote arrivals from replacing the supplied values, which are matched to
        // the form's value cells by position. do_view then shows them without a fetch.
        sgl->get_ptrData()->set_Frozen(true);
        sgl->get_ptrData()->set_TitleData(values);
        sgl->set_StockId(id);
        sgl->do_view();
    };
    return hooks;
}
