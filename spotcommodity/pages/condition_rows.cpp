/*
 * Turns conditional-order records into column layouts and cell texts, as plain values that need no
 * window. A list is set up from its column specs, then filled by asking for one cell at a time by
 * column number. The order of the specs must therefore match the case numbers: conditionCell
 * serves both layouts of conditionColumns, and promptCell serves promptColumns.
 */
#include "pages/condition_rows.h"

#include <cstdio>
#include <ctime>
#include <cwctype>

#include "display/number_text.h"

namespace spot {
namespace {

constexpr int kLeft = 0, kRight = 1, kCentre = 2;

std::wstring orderTypeWord(int t_type, int name_ordertype) {
    if (name_ordertype == 1) return t_type == 1 ? L"订立" : L"转让";
    return t_type == 1 ? L"开仓" : L"平仓";
}

std::wstring priceText(const ConditionRec& rec) {
    // A negative mode means the record carries its own price; otherwise the mode indexes the
    // names, and one past their end gives a blank.
    if (rec.price_mode < 0) {
        return moneyText(rec.price, 2);
    }
    return rec.price_mode < static_cast<int>(kPriceModeNames.size()) ? kPriceModeNames[rec.price_mode] : L"";
}

std::wstring localTime(std::int64_t seconds) {
    if (seconds <= 0) return L"";
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    wchar_t buffer[32];
    std::wcsftime(buffer, 32, L"%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

}  // namespace

std::vector<ColumnSpec> conditionColumns(bool triggered, int width) {
    // Both layouts add up to 8 * w, so a change to one column must be made good in another. A
    // width of 818 gives w = 100 and 800 pixels of columns, with 18 left over.
    const int w = (width - 18) / 8;
    if (!triggered)
        return {{L"状态", kCentre, 45},        {L"条件", kLeft, 2 * w - 45},  {L"下单价格", kRight, w},
                {L"下单数量", kRight, w},      {L"浮动/止损", kRight, w},     {L"自动撤单", kLeft, w},
                {L"重新下单", kRight, w},      {L"有效期", kRight, w}};
    return {{L"触发时间", kCentre, w},    {L"条件", kLeft, w + 45},      {L"下单价格", kRight, w},
            {L"下单数量", kRight, w},      {L"浮动/止损", kRight, w},     {L"自动撤单", kLeft, w - 15},
            {L"重新下单", kRight, w - 15}, {L"有效期", kRight, w - 15}};
}

std::vector<ColumnSpec> promptColumns(int width) {
    // The fixed columns take 340 pixels, so the condition text gets the rest less 18.
    return {{L"类  型", kCentre, 60},          {L"商品码", kLeft, 60}, {L"数  量", kRight, 60},
            {L"触发条件", kRight, width - 358}, {L"操  作", kRight, 60}, {L"", kRight, 100}};
}

std::wstring conditionCell(bool triggered, const ConditionRec& rec, int column, const std::wstring& text,
                           int name_ordertype) {
    switch (column) {
    case 0:
        if (triggered) return localTime(rec.tri_time);
        return rec.state == kConditionPaused ? L"暂停" : L"运行中";
    case 1: return text;
    case 2: return priceText(rec);
    case 3:
        // Direction 1, type 1 and volume 5 with name_ordertype 1 read "买入订立  5手".
        return std::wstring(rec.t_direction == 1 ? L"买入" : L"卖出") + orderTypeWord(rec.t_type, name_ordertype) +
               L"  " + std::to_wstring(rec.volume) + L"手";
    case 7:
        if (triggered) return L"";
        return rec.valid_idx == 0 ? L"当日有效" : L"永久有效";
    default: return L"";
    }
}

std::wstring promptCell(const ConditionRec& rec, int column, const std::wstring& text) {
    switch (column) {
    case 0: return rec.cnd_idx == 0 ? L"价格触发" : rec.cnd_idx == 1 ? L"开盘触发" : L"定时触发";
    case 1: return rec.t_code;
    case 2: return std::to_wstring(rec.volume);
    case 3: return text;
    case 4: return L"删除";
    default: return L"";
    }
}

int stateForPauseButton(const std::wstring& caption) {
    // Compared without regard to case, as the caption may be set by hand.
    std::wstring lower = caption;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    return lower == L"启用" ? kConditionRunning : kConditionPaused;
}

const wchar_t* pauseButtonCaption(int state) { return state == kConditionPaused ? L"启用" : L"暂停"; }

}  // namespace spot
