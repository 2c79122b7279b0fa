/*
 * Moves the settings of chart contents between their records and a layout archive. Serialize
 * covers a record in both directions: Exchange handles the plain values, while the id lists and
 * indicator names need separate load and store branches. SaveToMemory instead rewrites a few
 * chosen elements of a layout already held. Both work inside the record's own element, and the key
 * strings are the stored format, so the two methods must spell them alike for an update to reach
 * what Serialize wrote.
 */
#include "chart_content_data.h"

#include "list_text.h"
#include "record_scope.h"
#include "text/text.h"

using qvpanel::serializeInOwnElement;
using qvpanel::updateOwnElement;
namespace list_text = qvpanel::list_text;

namespace {

// True when the current element holds the key (with or without text).
bool hasKey(QvSerializeWrapper& scope, const char* key) {
    std::string probe;
    return scope.Get(key, probe);
}

// Loads the list when its key is present; otherwise the list keeps its
// entries.
void loadIds(QvSerializeWrapper& scope, std::vector<std::uint32_t>& ids) {
    // Only a missing key keeps the old entries: a stored "," splits to nothing and so empties the
    // list. Unusable pieces drop out, as in ",5,x,-1", which loads as 5 and 4294967295.
    std::string text;
    if (scope.Get("add_Commodity", text)) ids = list_text::splitIds(text);
}

// Replaces an add_Commodity element already present, else writes one.
void storeIds(QvSerializeWrapper& scope, const std::vector<std::uint32_t>& ids) {
    // An empty list joins to "," rather than to no text, which leaves the element with text that
    // updateIds can later replace.
    const std::string text = list_text::joinIds(ids);
    if (hasKey(scope, "add_Commodity")) scope.MemSet("add_Commodity", text);
    else scope.Set("add_Commodity", text);
}

// In place: an existing element gets the text (one without text stays so),
// a missing one is appended.
void updateIds(QvSerializeWrapper& scope, const std::vector<std::uint32_t>& ids) {
    const std::string text = list_text::joinIds(ids);
    if (hasKey(scope, "add_Commodity")) scope.MemSet("add_Commodity", text);
    else scope.MemInsert("add_Commodity", text);
}

// Stands for "no indicator" in the archive, so an indicator really named NULL would load as empty.
const std::string kNullName = "NULL";

}  // namespace

// ---- CK_SerializeData ------------------------------------------------------

std::string CK_SerializeData::GetName() { return plat::text::toGbk(L"K线图"); }
std::string CK_SerializeData::GetClassNameW() { return "CK_Content"; }

void CK_SerializeData::Serialize(QvSerialize& archive) {
    serializeInOwnElement(*this, archive, [this](QvSerializeWrapper& scope) {
        const bool loading = Loading(scope);
        // ModifyShare, like Page_Type below, is inherited from the base record; its key is spelled
        // differently from the member.
        Exchange(scope, "modify_Share", ModifyShare);
        Exchange(scope, "is_ShowKMenu", is_ShowKMenu);
        Exchange(scope, "is_ShowMineInfo", is_ShowMineInfo);
        Exchange(scope, "type_DblClk", type_DblClk);
        Exchange(scope, "large_Graph", large_Graph);
        Exchange(scope, "Internd_Count", Internd_Count);
        Exchange(scope, "Time_Unit", Time_Unit);
        Exchange(scope, "Page_Type", Page_Type);
        if (loading) {
            std::string text;
            // Cleared first so that a missing key, or the NULL marker, leaves no name from an
            // earlier load.
            Index_M.clear();
            if (scope.Get("Index_M", text) && text != kNullName) Index_M = plat::text::fromGbk(text);
            // The buffer may still hold the Index_M text, which must not be split as indicator
            // names if Index_S is missing. In that case the list ends up empty: the default VOL
            // entry survives only in a record that was never loaded.
            text.clear();
            scope.Get("Index_S", text);
            Index_S = list_text::splitNames(text);
            loadIds(scope, add_Commodity);
        } else {
            if (Index_M.empty()) Index_M = L"NULL";
            scope.Set("Index_M", plat::text::toGbk(Index_M));
            scope.Set("Index_S", list_text::joinNames(Index_S));
            storeIds(scope, add_Commodity);
        }
    });
}

// Changes to the other settings, such as large_Graph or Internd_Count, reach an archive only
// through Serialize.
void CK_SerializeData::SaveToMemory(QvSerialize& archive) {
    updateOwnElement(*this, archive, [this](QvSerializeWrapper& scope) {
        scope.MemSet("Time_Unit", Time_Unit);
        // The same substitution as in Serialize, needed here too because this may run on a record
        // that has never been stored.
        if (Index_M.empty()) Index_M = L"NULL";
        scope.MemSet("Index_M", plat::text::toGbk(Index_M));
        scope.MemSet("Index_S", list_text::joinNames(Index_S));
        // Of the four values only the ids can be appended when their element is missing; the other
        // three go through MemSet alone.
        updateIds(scope, add_Commodity);
    });
}

// ---- CTimeSerializeData ----------------------------------------------------

std::string CTimeSerializeData::GetName() { return plat::text::toGbk(L"分时图"); }
std::string CTimeSerializeData::GetClassNameW() { return "CTimeChartContent"; }

void CTimeSerializeData::Serialize(QvSerialize& archive) {
    serializeInOwnElement(*this, archive, [this](QvSerializeWrapper& scope) {
        Exchange(scope, "ShowTopic", ShowTopic);
        Exchange(scope, "modify_Share", ModifyShare);
        Exchange(scope, "MenuType", MenuType);
        Exchange(scope, "large_Graph", large_Graph);
        Exchange(scope, "Page_Type", Page_Type);
        // The list has no Exchange call because it is kept as one joined text, so the direction is
        // chosen by hand.
        if (Loading(scope)) loadIds(scope, add_Commodity);
        else storeIds(scope, add_Commodity);
    });
}

void CTimeSerializeData::SaveToMemory(QvSerialize& archive) {
    updateOwnElement(*this, archive,
                     [this](QvSerializeWrapper& scope) { updateIds(scope, add_Commodity); });
}

// ---- CK_Time_MutliData -----------------------------------------------------

std::string CK_Time_MutliData::GetName() { return plat::text::toGbk(L"分时 K线"); }
std::string CK_Time_MutliData::GetClassNameW() { return "KTimeMultiContent"; }

// TYPE is the only value of its own that this record stores, and with no SaveToMemory override
// here an in-place update is left to the base class.
void CK_Time_MutliData::Serialize(QvSerialize& archive) {
    serializeInOwnElement(*this, archive,
                          [this](QvSerializeWrapper& scope) { Exchange(scope, "TYPE", TYPE); });
}

// ---- CMultStock_SerializeData ----------------------------------------------

std::string CMultStock_SerializeData::GetName() { return plat::text::toGbk(L"多股同列"); }
std::string CMultStock_SerializeData::GetClassNameW() { return "CQvMultStock_Content"; }

void CMultStock_SerializeData::Serialize(QvSerialize& archive) {
    serializeInOwnElement(*this, archive, [this](QvSerializeWrapper& scope) {
        Exchange(scope, "GraphCount", GraphCount);
        Exchange(scope, "GraphType", GraphType);
    });
}

void CMultStock_SerializeData::SaveToMemory(QvSerialize& archive) {
    updateOwnElement(*this, archive, [this](QvSerializeWrapper& scope) {
        scope.MemSet("GraphCount", GraphCount);
        scope.MemSet("GraphType", GraphType);
    });
}
