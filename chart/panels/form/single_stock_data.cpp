/*
 * Turns the form's value cells into a list of requested titles and keeps the answer beside it, so
 * that a title is looked up by its position in that list. set_StockId must run before a fetch, as
 * it builds the list and moves the quote subscription to the new goods. The slots run on another
 * thread and therefore only post to the host, whose handler calls fetch_Data on the UI thread.
 * Freezing replaces this flow by values an owner hands in.
 */
#include "single_stock_data.h"

#include <algorithm>
#include <cwchar>

#include "chart_data_api.h"
#include "form_defs.h"
#include "single_stock_lable.h"
#include "ui/message.h"
#include "ui/window.h"

namespace {

// Columns shown in the special colour whatever their direction: name,
// volume and the order-book volumes.
bool sglSpecialColour(int id) {
    return id == 8 || id == 42 || (id >= 64 && id <= 68) || (id >= 74 && id <= 78);
}

}  // namespace

CSingleStock_Data::CSingleStock_Data(CSingleStock_Lable* form, plat::Window* host)
    : form_(form), host_(host ? host->handle() : 0) {
    colours_[0] = IGetColor(L"WenBenYanSe");
    colours_[1] = IGetColor(L"ShangZhangYanSe");
    colours_[2] = IGetColor(L"XiaDieYanSe");
    colours_[3] = IGetColor(L"Q-ColorID4");
    const auto& api = chartDataApi();
    // Registered last, since a slot may run on the callback thread at once and reads host_, which
    // must be set by then.
    if (api.pullRegister)
        pull_ = api.pullRegister(DATATYPE_QUOTE, [this](const std::vector<std::uint32_t>& ids, eDataType_T,
                                                        eTimePeriod_T, int, std::uint64_t, std::uint64_t, int,
                                                        unsigned) { on_PullData(ids); });
    if (api.pushRegister)
        push_ = api.pushRegister(DATATYPE_QUOTE, [this](const std::vector<std::uint32_t>& ids, eDataType_T,
                                                        eTimePeriod_T, int, std::uint64_t, std::uint64_t, int,
                                                        unsigned) { on_PushData(ids); });
}

CSingleStock_Data::~CSingleStock_Data() {
    const auto& api = chartDataApi();
    if (goods_id_ != 0 && api.attendRelease) api.attendRelease(goods_id_, DATATYPE_QUOTE, PERIOD_NONE);
    // The slots capture this, so both connections are cut under the lock before the members they
    // read are destroyed.
    ChartSignalLock lock;
    pull_.disconnect();
    push_.disconnect();
}

void CSingleStock_Data::on_PullData(const std::vector<std::uint32_t>& ids) {
    // An empty id list names no goods: nothing to announce.
    if (host_ == 0 || ids.empty()) return;
    plat::post(host_, sglform::UM_SGLSTOCKDATACOMING, 0, static_cast<plat::LParam>(ids.front()));
}

void CSingleStock_Data::on_PushData(const std::vector<std::uint32_t>& ids) {
    if (host_ == 0 || ids.empty() || frozen_) return;
    plat::post(host_, sglform::UM_SGLSTOCKDATACOMING, 1, static_cast<plat::LParam>(ids.front()));
}

void CSingleStock_Data::set_StockId(std::uint32_t id) {
    if (id == 0 || id == goods_id_) return;
    const auto& api = chartDataApi();
    // Each attendAddRef is paired with one release, here or in the destructor. The early return
    // for an unchanged id keeps that count even.
    if (goods_id_ != 0 && api.attendRelease) api.attendRelease(goods_id_, DATATYPE_QUOTE, PERIOD_NONE);
    if (auto record = api.fetchCommodity ? api.fetchCommodity(id) : nullptr) goods_ = std::move(record);
    build_Columns();
    goods_id_ = id;
    if (api.attendAddRef) api.attendAddRef(id, DATATYPE_QUOTE, PERIOD_NONE);
}

void CSingleStock_Data::build_Columns() {
    column_ids_.clear();
    requests_.clear();
    if (form_ == nullptr) return;
    for (const stSglCell& cell : form_->get_Cells()) {
        // Cells without a title request nothing. Both lists grow together, so entry i of one
        // belongs to entry i of the other and to value i of the answer; a repeated title is
        // requested again.
        if (cell.title_id == 0) continue;
        column_ids_.push_back(cell.title_id);
        const std::uint32_t option = cell.title_id == 91 ? 9 : cell.title_id == 32 ? 7 : 0;
        requests_.push_back(stTitleDesc{static_cast<std::uint32_t>(cell.title_id), option});
    }
}

bool CSingleStock_Data::fetch_Data(bool refresh) {
    // Still reports success, so that the caller goes on to show the owner's values.
    if (frozen_) return true;
    const auto& api = chartDataApi();
    if (api.fetchTitleData) values_ = api.fetchTitleData(requests_, goods_id_, refresh);
    return true;
}

void CSingleStock_Data::set_TitleData(const std::vector<stTitleFetchData>& values) {
    values_ = std::make_shared<std::vector<stTitleFetchData>>(values);
}

void CSingleStock_Data::get_CellText(int title_id, std::wstring& text, COLORREF& colour, int& direction) const {
    if (!values_ || values_->empty()) return;
    colour = colours_[0];
    const auto found = std::find(column_ids_.begin(), column_ids_.end(), title_id);
    const auto index = static_cast<std::size_t>(found - column_ids_.begin());
    // Fewer values than columns is allowed for. With columns 8, 42, 90 and only two values, title
    // 42 reads value 1 while title 90 shows the dashes, with the direction left untouched.
    if (found == column_ids_.end() || index >= values_->size()) {
        text = L"--";
        return;
    }
    const stTitleFetchData& value = (*values_)[index];
    text = value.text;
    if (text.empty() || (text == L"0.00" && title_id != 90)) text = L"--";
    const int d = value.direction;
    // Direction wins over the title where they disagree: title 106 with direction 2 takes
    // colours_[1]. A special column loses its colour afterwards but keeps its direction.
    if (d == 2 || title_id == 105)
        colour = colours_[1];
    else if (d == 1 || title_id == 106)
        colour = colours_[2];
    direction = d;
    if (sglSpecialColour(title_id)) colour = colours_[3];
}

double CSingleStock_Data::get_Price(int title_id) const {
    if (!values_) return 0;
    const auto found = std::find(column_ids_.begin(), column_ids_.end(), title_id);
    const auto index = static_cast<std::size_t>(found - column_ids_.begin());
    if (found == column_ids_.end() || index >= values_->size() || (*values_)[index].text.empty()) return 0;
    // Text that does not start with a number, such as dashes, reads as 0.
    return std::wcstod((*values_)[index].text.c_str(), nullptr);
}
