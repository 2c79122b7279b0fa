/*
 * Answers two GET routes from a map of index groups keyed by goods id: one gives a goods' groups
 * as a JSON document, the other a short HTML page about a single group. The map is only looked up
 * here, while the hold flag and the request count sit behind a mutex, since a test changes or
 * reads them as the server's thread answers. The static functions build sample groups and the JSON
 * texts without touching that state.
 */
#include "index_group_routes.h"

#include <chrono>
#include <sstream>

namespace testkit {

namespace {

HttpResponse indexGroupAnswer(std::string body, const char* type, int status = 200) {
    HttpResponse r;
    r.status = status;
    r.headers["Content-Type"] = type;
    r.body = std::move(body);
    return r;
}

// Escapes only the quote and the backslash, so a"b becomes "a\"b". UTF-8 names pass through whole,
// as no byte of a multi-byte character equals either sign. Names must hold no control characters,
// which JSON wants escaped.
std::string indexGroupJsonText(const std::string& utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Writes one member of the enclosing object; the caller sets the braces and the commas between
// sections. Without groups it still writes an empty "groups" array.
void indexGroupSection(std::ostringstream& json, const char* name, const std::vector<IndexGroupDescription>& groups) {
    json << "\"" << name << "\":{\"groups\":[";
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& group = groups[g];
        json << (g ? "," : "") << "{\"index_group_id\":" << indexGroupJsonText(group.id)
             << ",\"index_group_name\":" << indexGroupJsonText(group.nameUtf8)
             << ",\"index_group_type\":" << group.type << ",\"isValid\":1,\"items\":[";
        for (std::size_t i = 0; i < group.members.size(); ++i) {
            const auto& m = group.members[i];
            json << (i ? "," : "") << "{\"indexid\":" << m.id << ",\"indexname\":" << indexGroupJsonText(m.nameUtf8)
                 << ",\"indexclass\":" << m.indexClass << "}";
        }
        json << "]}";
    }
    json << "]}";
}

}  // namespace

// The handlers keep a bare pointer to this object, so it must outlive the server's use of them.
void IndexGroupRoutes::addRoutes(HttpServer& server) const {
    server.route("GET", "/IC_ToKMRJson/*", [this](const HttpRequest& r) { return association(r); });
    server.route("GET", "/kmrinner/kmrif/IndexGroupAlert", [this](const HttpRequest& r) { return alert(r); });
}

std::string IndexGroupRoutes::document(std::uint32_t goods, const IndexGroupsOfGoods& groups) {
    std::ostringstream json;
    // A global locale with digit grouping could print 600000 as 600,000 and break the JSON.
    json.imbue(std::locale::classic());
    json << "{\"stockid\":" << goods << ",";
    indexGroupSection(json, "TipIndexGroup", groups.tip);
    json << ",";
    indexGroupSection(json, "TradeIndexGroup", groups.trade);
    json << ",";
    indexGroupSection(json, "TC", groups.tc);
    json << "}";
    return json.str();
}

void IndexGroupRoutes::holdGroups(bool held) {
    {
        // The flag changes under the lock, so a waiting handler cannot miss the change between its
        // test and its sleep.
        std::lock_guard<std::mutex> guard(hold_->lock);
        hold_->held = held;
    }
    hold_->released.notify_all();
}

int IndexGroupRoutes::groupsAsked() const {
    std::lock_guard<std::mutex> guard(hold_->lock);
    return hold_->asked;
}

IndexGroupRoutes::~IndexGroupRoutes() {
    holdGroups(false);
}

HttpResponse IndexGroupRoutes::association(const HttpRequest& request) const {
    {
        std::unique_lock<std::mutex> guard(hold_->lock);
        // Counted before the wait, so a test can see that a held request has arrived; requests
        // that end in 404 count too.
        ++hold_->asked;
        // The wait gives up the lock, so holdGroups and groupsAsked still work meanwhile. After 30
        // s the answer goes out even if still held. Handlers share the server's one thread, so
        // other requests, and HttpServer::stop, wait as well.
        hold_->released.wait_for(guard, std::chrono::seconds(30), [this] { return !hold_->held; });
    }
    const std::string prefix = "/IC_ToKMRJson/";
    const std::string name = request.path.substr(prefix.size());
    const std::size_t dot = name.find(".json");
    // Only digits followed by a closing ".json" pass. "600000.json" has its dot at 6, and 6 + 5 is
    // its length, 11; "60a.json" fails because its first non-digit is at 2, not at the dot.
    if (dot == std::string::npos || dot == 0 || dot + 5 != name.size() ||
        name.find_first_not_of("0123456789") != dot)
        return indexGroupAnswer("not found", "text/plain", 404);
    const auto found = groups_.find(static_cast<std::uint32_t>(std::stoul(name.substr(0, dot))));
    if (found == groups_.end()) return indexGroupAnswer("not found", "text/plain", 404);
    return indexGroupAnswer(document(found->first, found->second), "application/json");
}

HttpResponse IndexGroupRoutes::alert(const HttpRequest& request) const {
    const auto stock = request.query.find("stockid");
    const auto group = request.query.find("groupid");
    // An empty stockid needs its own test: the digit search finds nothing wrong in it, but
    // std::stoul would throw.
    if (stock == request.query.end() || group == request.query.end() ||
        stock->second.find_first_not_of("0123456789") != std::string::npos || stock->second.empty())
        return indexGroupAnswer("not found", "text/plain", 404);
    const auto found = groups_.find(static_cast<std::uint32_t>(std::stoul(stock->second)));
    if (found == groups_.end()) return indexGroupAnswer("not found", "text/plain", 404);
    for (const auto* section : {&found->second.tip, &found->second.trade, &found->second.tc})
        for (const auto& g : *section)
            if (g.id == group->second) {
                std::string body = "<html><body><h3>" + g.nameUtf8 + "</h3><ul>";
                for (const auto& m : g.members) body += "<li>" + m.nameUtf8 + "</li>";
                return indexGroupAnswer(body + "</ul></body></html>", "text/html; charset=utf-8");
            }
    return indexGroupAnswer("not found", "text/plain", 404);
}

IndexGroupsOfGoods IndexGroupRoutes::fromIndicators(std::uint32_t goods, const std::vector<std::string>& names) {
    IndexGroupsOfGoods out;
    // The groups below index the first two and last two names, so fewer than two would reach
    // outside the vector.
    if (names.size() < 2) return out;
    const std::string tag = std::to_string(goods);
    auto member = [&names](std::size_t i) {
        // Every other name comes padded, as the service sends some.
        return IndexGroupMember{static_cast<int>(1000 + i), names[i] + (i % 2 ? "  " : ""), static_cast<int>(i % 3)};
    };
    IndexGroupDescription best{"T" + tag + "-1", "最佳组合" + tag, 1, {member(0), member(1)}};
    IndexGroupDescription trade{"T" + tag + "-2", "趋势组合" + tag, 2, {member(1), member(0)}};
    // The type 1 group comes second, so a reader must pick it by type and not by position.
    out.trade = {trade, best};
    IndexGroupDescription tip{"P" + tag + "-1", "提示组合" + tag, 3, {}};
    // With exactly two names there is no rest, so the tip group takes both; with four it takes the
    // names at 2 and 3.
    for (std::size_t i = names.size() > 2 ? 2 : 0; i < names.size(); ++i) tip.members.push_back(member(i));
    out.tip = {tip};
    out.tc = {{"C" + tag + "-1", "丛林组合" + tag, 4, {member(names.size() - 2), member(names.size() - 1)}}};
    return out;
}

const std::vector<std::string>& IndexGroupRoutes::servedIndicators() {
    static const std::vector<std::string> names = {"MACD", "KDJ", "RSI", "BOLL"};
    return names;
}

std::string IndexGroupRoutes::pageText(std::uint32_t goods, const IndexGroupDescription& group) {
    const auto member = [&group](std::size_t i) {
        // A group with fewer than two members yields a default one here: id 0, empty name, class
        // 0.
        IndexGroupMember m = i < group.members.size() ? group.members[i] : IndexGroupMember{};
        // For a name that is empty or all blanks the search gives npos, and npos + 1 wraps to 0,
        // so the whole name is erased.
        m.nameUtf8.erase(m.nameUtf8.find_last_not_of(' ') + 1);
        return "{\"indexid\":" + std::to_string(m.id) + ",\"indexname\":" + indexGroupJsonText(m.nameUtf8) +
               ",\"indexclass\":" + std::to_string(m.indexClass) + "}";
    };
    return "{\"index_group_id\":" + indexGroupJsonText(group.id) + ",\"index_group_name\":" +
           indexGroupJsonText(group.nameUtf8) + ",\"index_group_type\":" + std::to_string(group.type) +
           ",\"fld_userid\":0,\"fld_username\":\"\",\"stockid\":" + std::to_string(goods) +
           ",\"index_base\":" + member(0) + ",\"index_attach\":" + member(1) + "}";
}

}  // namespace testkit
