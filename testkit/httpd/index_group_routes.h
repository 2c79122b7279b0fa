#pragma once
// The indicator web service's index groups for tests and the demo:
//   GET /IC_ToKMRJson/<id>.json
//       the index groups associated with a goods (UTF-8 JSON: "stockid" and
//       the sections "TipIndexGroup", "TradeIndexGroup" and "TC", each with a
//       "groups" array); 404 for a goods without groups;
//   GET /kmrinner/kmrif/IndexGroupAlert?stockid=&groupid=
//       a short page describing one group; 404 for an unknown one.
// The groups are built from cloud indicator names the test or the demo
// gives (the cloud formulas it installed), per goods of its world.
//
// Threads: configure before the server starts; handlers run on the
// server's thread and only read the configuration; holdGroups and
// groupsAsked from any thread.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http_server.h"

namespace testkit {

struct IndexGroupMember {
    int id = 0;
    std::string nameUtf8;  // without "(云)"; the service pads some with blanks
    int indexClass = 0;
};

struct IndexGroupDescription {
    std::string id;
    std::string nameUtf8;
    int type = 0;  // in "TradeIndexGroup", type 1 is the best group of the goods
    std::vector<IndexGroupMember> members;
};

struct IndexGroupsOfGoods {
    std::vector<IndexGroupDescription> tip;
    std::vector<IndexGroupDescription> trade;
    std::vector<IndexGroupDescription> tc;
};

class IndexGroupRoutes {
public:
    explicit IndexGroupRoutes(std::map<std::uint32_t, IndexGroupsOfGoods> groups) : groups_(std::move(groups)) {}
    void addRoutes(HttpServer& server) const;

    HttpResponse association(const HttpRequest& request) const;
    HttpResponse alert(const HttpRequest& request) const;
    // The document of a goods as served.
    static std::string document(std::uint32_t goods, const IndexGroupsOfGoods& groups);
    // Groups for a goods from cloud indicator names (at least two): a best
    // trade group of the first two, a tip group of the rest and a TC group
    // of the last two. Group names carry the goods id so that every goods
    // has groups of its own.
    static IndexGroupsOfGoods fromIndicators(std::uint32_t goods, const std::vector<std::string>& namesUtf8);
    // The cloud indicators the demo's groups are made of, for every goods
    // (its cloud service publishes the first two, MACD and KDJ).
    static const std::vector<std::string>& servedIndicators();
    // A group as a page hands it to the terminal (kind 21): the UTF-8 JSON
    // text the terminal's group manager reads, with the group's first two
    // members, blanks trimmed, as "index_base" and "index_attach".
    static std::string pageText(std::uint32_t goods, const IndexGroupDescription& group);

    // While held, the association documents wait before they are answered
    // (at the latest 30 s): a test sees what the terminal does before a
    // goods' groups arrive. Released when the routes go.
    void holdGroups(bool held);
    // How many association documents were asked for (answered or waiting).
    int groupsAsked() const;
    ~IndexGroupRoutes();

private:
    struct Hold {
        mutable std::mutex lock;
        std::condition_variable released;
        bool held = false;
        int asked = 0;
    };
    std::map<std::uint32_t, IndexGroupsOfGoods> groups_;
    std::shared_ptr<Hold> hold_ = std::make_shared<Hold>();
};

}  // namespace testkit
