/*
 * Loads and stores the settings of the panel kinds. Each Serialize here hands
 * serializeInOwnElement a lambda naming the type's own fields, and the same lambda serves both
 * directions: Exchange reads or stores a field as the archive demands, while ReadOnly takes part
 * in loading alone. The base properties are left to the helper. Only the label grid branches on
 * the direction, because its cell list must be sized before it can be filled. The key texts are
 * part of the layout format, so renaming one cuts off the values already saved under it.
 */
#include "panel_content_data.h"

#include <cstdio>

#include "record_scope.h"
#include "text/text.h"

using qvpanel::serializeInOwnElement;

namespace {

// The key is the stem with the index appended: "row" and 12 give "row12".
std::string cellKey(const char* stem, std::size_t index) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%s%zu", stem, index);
    return buffer;
}

}  // namespace

// ---- CSglStock_SerializeData -----------------------------------------------

std::string CSglStock_SerializeData::GetName() { return plat::text::toGbk(L"单品种信息"); }
std::string CSglStock_SerializeData::GetClassNameW() { return "CSingleStock_Content"; }

void CSglStock_SerializeData::Serialize(QvSerialize& archive) {
    serializeInOwnElement(*this, archive, [this](QvSerializeWrapper& scope) {
        Exchange(scope, "FileName", FileName);
        Exchange(scope, "isPastedBmp", isPastedBmp);
    });
}

// ---- CSglLable_SerializeData -----------------------------------------------

std::string CSglLable_SerializeData::GetClassNameW() { return "CSgl_Lable"; }

void CSglLable_SerializeData::Serialize(QvSerialize& archive) {
    serializeInOwnElement(*this, archive, [this](QvSerializeWrapper& scope) {
        const bool loading = Loading(scope);
        // The old cells go first, so that the resize below makes default cells instead of keeping
        // values from an earlier load.
        if (loading) cells.clear();
        // Both counts come ahead of the cells, since loading takes the size of the list from them.
        Exchange(scope, "Row_Count", Row_Count);
        Exchange(scope, "Col_Count", Col_Count);

        // The counts come from the file: the product is taken in 64 bits and
        // a grid beyond kMaxCells loads no cells rather than exhaust memory.
        std::size_t count = cells.size();
        if (loading) {
            // 3 rows by 4 columns give 12 cells; 200 by 100 gives 20000 and so none, though
            // Row_Count and Col_Count still hold 200 and 100. Code that walks the cells must
            // therefore go by cells.size().
            const long long wanted = static_cast<long long>(Row_Count) * Col_Count;
            count = (wanted > 0 && wanted <= kMaxCells) ? static_cast<std::size_t>(wanted) : 0;
            cells.resize(count);
        }
        // The index runs over the flat list; row and col are stored texts, not worked out from i.
        for (std::size_t i = 0; i < count; ++i) {
            SglLableCell& cell = cells[i];
            Exchange(scope, cellKey("row", i).c_str(), cell.row);
            Exchange(scope, cellKey("col", i).c_str(), cell.col);
            Exchange(scope, cellKey("format", i).c_str(), cell.format);
            Exchange(scope, cellKey("font", i).c_str(), cell.font);
            Exchange(scope, cellKey("merge_xy", i).c_str(), cell.merge_xy);
            Exchange(scope, cellKey("line", i).c_str(), cell.line);
            Exchange(scope, cellKey("High_Light", i).c_str(), cell.High_Light);
            Exchange(scope, cellKey("showData", i).c_str(), cell.showData);
            Exchange(scope, cellKey("title_id", i).c_str(), cell.title_id);
            Exchange(scope, cellKey("title_name", i).c_str(), cell.title_name);
        }
    });
}

// ---- CPriVol_SerializeData -------------------------------------------------

std::string CPriVol_SerializeData::GetName() { return plat::text::toGbk(L"分时 分笔"); }
std::string CPriVol_SerializeData::GetClassNameW() { return "CPriByTime"; }

void CPriVol_SerializeData::Serialize(QvSerialize& archive) {
    serializeInOwnElement(*this, archive, [this](QvSerializeWrapper& scope) {
        Exchange(scope, "MaxStat", MaxStat);
        Exchange(scope, "SkipRange", SkipRange);
        Exchange(scope, "Type", Type);
        Exchange(scope, "By2", By2);
        Exchange(scope, "NeedShowMore", NeedShowMore);
    });
}

// ---- CWeb_SerializeData ----------------------------------------------------

std::string CWeb_SerializeData::GetName() { return "QvWeb"; }
std::string CWeb_SerializeData::GetClassNameW() { return "CefContent"; }

void CWeb_SerializeData::Serialize(QvSerialize& archive) {
    serializeInOwnElement(*this, archive, [this](QvSerializeWrapper& scope) {
        Exchange(scope, "TYPE", TYPE);
        Exchange(scope, "URL", URL);
        Exchange(scope, "FIX", FIX);
        Exchange(scope, "SHAREED", SHAREED);
        // Changes made to these two in memory do not reach the layout.
        ReadOnly(scope, "WIDTH", WIDTH);
        ReadOnly(scope, "HEIGHT", HEIGHT);
    });
}

// ---- CQuotation_SerializeData ----------------------------------------------

std::string CQuotation_SerializeData::GetName() { return plat::text::toGbk(L"报价列表"); }
std::string CQuotation_SerializeData::GetClassNameW() { return "CQuotation"; }

void CQuotation_SerializeData::Serialize(QvSerialize& archive) {
    serializeInOwnElement(*this, archive, [this](QvSerializeWrapper& scope) {
        Exchange(scope, "Emit", Emit);
        Exchange(scope, "ModifyShare", ModifyShare);
        Exchange(scope, "GroupID", GroupID);
        Exchange(scope, "LableWnd", LableWnd);
        // A layout value of 0x40005 stands for block 5; like FixedHeight it is not stored back.
        ReadOnly(scope, "FixedBlock", FixedBlock);
        ReadOnly(scope, "FixedHeight", FixedHeight);
    });
}

// ---- records with base properties only -------------------------------------

std::string CBreakeven_SerializeData::GetName() { return plat::text::toGbk(L"盈亏分布图"); }
std::string CBreakeven_SerializeData::GetClassNameW() { return "CBreakeven_Content"; }

// The empty lambda still matters: without this override the base properties would go straight into
// the layout node's element, as they do for the three records below.
void CBreakeven_SerializeData::Serialize(QvSerialize& archive) {
    serializeInOwnElement(*this, archive, [](QvSerializeWrapper&) {});
}

// The name is in GBK bytes, so it needs converting before it is joined to UTF-8 text.
std::string CCmdSerializeData::GetName() { return plat::text::toGbk(L"命令条"); }
std::string CCmdSerializeData::GetClassNameW() { return "CCmdContent"; }

std::string CTitle_SerializeData::GetName() { return plat::text::toGbk(L"标题内容框"); }
std::string CTitle_SerializeData::GetClassNameW() { return "Title_Content"; }

std::string CSpotTrade_SerializeData::GetName() { return plat::text::toGbk(L"现货交易"); }
std::string CSpotTrade_SerializeData::GetClassNameW() { return "Trade_Content"; }
