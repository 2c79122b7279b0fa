// Drawing built-ins (a drawing record for the chart, the condition as the
// value) and the option functions over the pricing model.
#include <algorithm>
#include <cmath>

#include "quantcore/language/runtime/family.h"
#include "quantcore/language/runtime/option_model.h"

namespace quantcore::runtime {
namespace {

// Where each argument of a drawing built-in goes.
enum Place : int8_t {
    D1, D2, D3, D4,  // series places
    P1, P2, P3,      // numbers
    T,               // text
    IconType,        // DRAWICON TYPE: a string is the text (P1 = -1), a number P1
    NumberOrD2,      // a number is P1, a series goes to D2
    ExplainIcon,     // a number limited to 1..4 is P1; a string is the text and P1 = 0
};

struct Layout {
    int kind;
    int argc;
    Place places[5];
};

// clang-format off
const Layout kLayouts[] = {
    {1, 3, {D1, D2, IconType}},        {2, 5, {D1, D2, D3, D4, P1}},      {3, 2, {D1, D2}},
    {4, 5, {D1, D2, D3, D4, P1}},      {5, 3, {D1, D2, T}},               {6, 5, {D1, NumberOrD2, P2, P3, T}},
    {10, 3, {D1, NumberOrD2, T}},      {11, 4, {D1, D2, D3, P1}},         {12, 4, {D1, D2, D3, P1}},
    {13, 1, {D1}},                     {14, 2, {D1, D2}},                 {15, 3, {D1, D2, D3}},
    {16, 2, {D1, T}},                  {17, 5, {D1, T, D2, P1, P2}},      {18, 2, {D1, ExplainIcon}},
    {19, 5, {D1, D2, D3, D4, P1}},     {20, 4, {D1, NumberOrD2, P2, P3}}, {21, 2, {D1, T}},
    {22, 5, {D1, D2, D3, D4, P1}},     {25, 5, {D1, D2, D3, D4, P1}},     {26, 5, {D1, D2, D3, D4, P1}},
    {27, 4, {D1, D2, D3, P1}},         {28, 3, {D1, D2, D3}},
};
// clang-format on

const Layout* layoutOf(int kind) {
    for (const Layout& l : kLayouts)
        if (l.kind == kind) return &l;
    return nullptr;
}

void toSeries(CFncRunner& r, const tagSTACKITEM& e, CDataArray& dst) {
    int n = r.BarCount();
    dst.SetSize(n, -1);
    if (isSeries(e)) {
        if (hasValues(e.pData)) {
            dst.CopyFrom(e.pData);
            dst.SetSize(n, e.pData->m_nBegin);
        }
    } else if (isNumber(e)) {
        std::fill(dst.m_pData, dst.m_pData + n, e.fValue);
        dst.m_nBegin = n > 0 ? 0 : -1;
    }
}

float& param(CFncDrawItem& item, Place p) {
    return p == P1 ? item.m_fParam1 : p == P2 ? item.m_fParam2 : item.m_fParam3;
}

}  // namespace

void drawing(CFncRunner& r, int id, int argc) {
    int kind = CFncDrawItem::KindOfFunction(id);
    const Layout* layout = layoutOf(kind);
    if (!layout || argc != layout->argc) { resultNone(r, argc); return; }
    int index = r.m_nDrawCount++;
    CFncDrawItem* item;
    if (index >= r.m_drawList.GetItemCount()) {
        item = new CFncDrawItem;
        r.m_drawList.AddItem(item);
    } else {
        item = r.m_drawList.GetDrawItem(index);
    }
    item->m_nBegin = -1;
    for (CDataArray& d : item->m_arData) d.m_nBegin = -1;
    item->m_strText.clear();
    item->m_fParam1 = item->m_fParam2 = item->m_fParam3 = 0;
    item->m_nType = kind;
    for (int i = 0; i < argc; ++i) {
        const tagSTACKITEM& e = r.Arg(argc, i);
        Place p = layout->places[i];
        switch (p) {
            case D1: case D2: case D3: case D4: toSeries(r, e, item->m_arData[p - D1]); break;
            case P1: case P2: case P3: param(*item, p) = e.fValue; break;
            case T: item->m_strText = e.strValue; break;
            case IconType:
                if (isString(e)) { item->m_strText = e.strValue; item->m_fParam1 = -1; }
                else item->m_fParam1 = e.fValue;
                break;
            case NumberOrD2:
                if (isSeries(e)) toSeries(r, e, item->m_arData[1]);
                else item->m_fParam1 = e.fValue;
                break;
            case ExplainIcon:
                if (isString(e)) { item->m_strText = e.strValue; item->m_fParam1 = 0; }
                else item->m_fParam1 = std::clamp(e.fValue, 1.0f, 4.0f);
                break;
        }
    }
    if (kind == 13) {  // VERTLINE: the argument stays as the value
        item->m_nBegin = isSeries(r.Arg(argc, 0)) ? item->m_arData[0].m_nBegin : 0;
        return;
    }
    item->m_nBegin = item->m_arData[0].m_nBegin;
    r.Pop(argc);
    r.PushSeries(&item->m_arData[0]);
}

// OPTION .. IMV (O, T, P, X, I, V or C, D): T, P, X and V may be series;
// begin: the latest first valid bar among them.
void option(CFncRunner& r, int id, int argc) {
    int kind = id - builtinId(L"OPTION");
    if (kind < 0 || kind > 6 || argc != 7) { resultNone(r, argc); return; }
    int o = static_cast<int>(r.Arg(argc, 0).fValue);
    double i = r.Arg(argc, 4).fValue, d = r.Arg(argc, 6).fValue;
    const int seriesArgs[4] = {1, 2, 3, 5};
    bool allNumbers = true;
    for (int a : seriesArgs) {
        if (isString(r.Arg(argc, a))) { resultNone(r, argc); return; }
        allNumbers = allNumbers && isNumber(r.Arg(argc, a));
    }
    auto at = [&](int a, int bar) -> double {
        const tagSTACKITEM& e = r.Arg(argc, a);
        return bar < 0 ? e.fValue : e.pData->m_pData[bar];
    };
    if (allNumbers) {
        double v = optionModel(kind, o, at(1, -1), at(2, -1), at(3, -1), i, at(5, -1), d);
        resultNumber(r, argc, static_cast<float>(v));
        return;
    }
    int s = 0;
    for (int a : seriesArgs) {
        tagSTACKITEM& e = r.Arg(argc, a);
        if (isNumber(e)) { r.NumberToSeries(e); continue; }
        if (!hasValues(e.pData)) { resultNone(r, argc); return; }
        s = std::max(s, e.pData->m_nBegin);
    }
    CDataArray* out = r.Temp();
    for (int bar = s; bar < r.BarCount(); ++bar)
        out->m_pData[bar] = static_cast<float>(optionModel(kind, o, at(1, bar), at(2, bar), at(3, bar), i, at(5, bar), d));
    out->m_nBegin = s;
    resultSeries(r, argc, out);
}

}  // namespace quantcore::runtime
