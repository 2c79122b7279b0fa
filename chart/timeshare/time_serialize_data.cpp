/*
 * Moves the content's saved properties to and from its own element, with the overlaid commodities
 * flattened to one text entry.
 */
#include "time_serialize_data.h"

#include <charconv>

#include "panelmanager/qvserialize.h"
#include "panelmanager/record_scope.h"

std::string join_Ids(const std::vector<std::uint32_t>& ids) {
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + std::to_string(ids[i]);
    return text;
}

std::vector<std::uint32_t> split_Ids(const std::string& text) {
    std::vector<std::uint32_t> ids;
    std::size_t from = 0;
    // The test includes the end so that the last piece is read too; from then becomes size + 1 and
    // the loop stops. Empty text gives one empty piece, which is skipped.
    while (from <= text.size()) {
        const std::size_t to = std::min(text.find(',', from), text.size());
        std::uint32_t id = 0;
        const auto r = std::from_chars(text.data() + from, text.data() + to, id);
        // A piece counts only if the number fills it completely and fits 32 bits: "5,x,0,7a,9"
        // gives 5 and 9. Order and duplicates are kept.
        if (r.ec == std::errc() && r.ptr == text.data() + to && id != 0) ids.push_back(id);
        from = to + 1;
    }
    return ids;
}

void CTimeSerializeData::Serialize(QvSerialize& archive) {
    qvpanel::serializeInOwnElement(*this, archive, [this](QvSerializeWrapper& scope) {
        Exchange(scope, "ShowTopic", ShowTopic);
        Exchange(scope, "MenuType", MenuType);
        Exchange(scope, "large_Graph", large_Graph);
        Exchange(scope, "modify_Share", ModifyShare);
        std::string ids = join_Ids(add_Commodity);
        Exchange(scope, "add_Commodity", ids);
        // The list is rebuilt only when loading; when saving, ids is just the outgoing text.
        if (Loading(scope)) add_Commodity = split_Ids(ids);
    });
}

// Refreshes the commodity list alone and leaves the other properties to Serialize.
void CTimeSerializeData::SaveToMemory(QvSerialize& archive) {
    qvpanel::updateOwnElement(*this, archive, [this](QvSerializeWrapper& scope) {
        scope.MemSet("add_Commodity", join_Ids(add_Commodity));
    });
}
