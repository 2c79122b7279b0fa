#pragma once
// CFeedhost: the process's one registry of data nodes, by service id
// (path element 1) and then by the whole path.
//
// Thread safety: none of its own; every call comes under the request-handler
// lock. Nodes are shared, so one handed out stays alive after RemoveNode.

#include <map>
#include <memory>
#include <string>

#include "base_node.h"

class CFeedhost {
public:
    static CFeedhost& Instance();

    virtual ~CFeedhost() = default;
    virtual int AddNode(const NodePath& path, std::shared_ptr<CBaseNode> node);
    virtual void DeliverNodeData(const NodePath& path, NodeHeader header, const std::string& body,
                                 std::uint32_t recordBit);
    // 0 no node, 1 more data follows, 2 nothing more.
    virtual int ReadNodeData(const NodePath& path, NodeHeader& cursor, std::string& out);
    virtual int Reserved(int, int, int, int, int) { return 0; }
    virtual void Reserved2(int) {}
    virtual void RemoveNode(const NodePath& path);
    virtual void GetNodeHeader(const NodePath& path, NodeHeader& out);
    virtual void SetNodeHeader(const NodePath& path, const NodeHeader& header);
    virtual std::shared_ptr<CBaseNode> FindNode(const NodePath& path);
    virtual void ClearService(int serviceId);

    // Drops every node (tests, and a host that starts over).
    void Clear() { m_groups.clear(); }

private:
    static int serviceOf(const NodePath& path);
    std::map<int, std::map<NodePath, std::shared_ptr<CBaseNode>>> m_groups;
};
