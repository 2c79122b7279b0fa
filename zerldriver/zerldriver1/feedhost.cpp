/*
 * Stores data nodes in groups by service and finds them by path. DeliverNodeData pushes a packet
 * into a node, while ReadNodeData lets a caller pull kept data, using a header as its cursor.
 */
#include "feedhost.h"

CFeedhost& CFeedhost::Instance() {
    static CFeedhost host;
    return host;
}

int CFeedhost::serviceOf(const NodePath& path) {
    // Paths with fewer than two elements share group -1. The full path is still the key inside a
    // group, so they do not collide.
    return path.size() > 1 ? static_cast<std::int16_t>(path[1]) : -1;
}

std::shared_ptr<CBaseNode> CFeedhost::FindNode(const NodePath& path) {
    auto group = m_groups.find(serviceOf(path));
    if (group == m_groups.end()) return nullptr;
    auto it = group->second.find(path);
    return it == group->second.end() ? nullptr : it->second;
}

int CFeedhost::AddNode(const NodePath& path, std::shared_ptr<CBaseNode> node) {
    // An existing node wins: the new one is dropped and the result is still 1.
    if (!FindNode(path)) m_groups[serviceOf(path)].emplace(path, std::move(node));
    return 1;
}

void CFeedhost::DeliverNodeData(const NodePath& path, NodeHeader header, const std::string& body,
                                std::uint32_t recordBit) {
    // The local shared pointer keeps the node alive until OnData returns, even if it is removed
    // meanwhile.
    if (auto node = FindNode(path)) node->OnData(header, body.size(), body.data(), recordBit);
}

// Pass the header from the previous read in c to continue from there. Returns 0 for an unknown
// path, 1 when more segments wait, and 2 otherwise.
int CFeedhost::ReadNodeData(const NodePath& path, NodeHeader& c, std::string& o) {
    auto node = FindNode(path);
    if (!node) return 0;
    const NodeHeader& h = node->Header();
    // A position from another generation has no meaning here, so reading restarts at 0.
    const std::int64_t p = c.generation == h.generation ? c.sequence : 0;
    if (!node->IsRecords() && !node->IsStream() && !node->IsOffsetStream()) {
        if (!node->IsKeep()) return 2;
        const auto& segments = node->Segments();
        if (segments.empty()) {
            o.clear();
            c = h;
            return 2;
        }
        // With segments 5, 8 and 9 and position 5, this read gives 8 and returns 1; the next gives
        // 9 and returns 2.
        auto it = segments.upper_bound(p);
        if (it == segments.end()) {
            o.clear();
            return 2;
        }
        o = it->second;
        c = h;
        c.sequence = it->first;
        return std::next(it) == segments.end() ? 2 : 1;
    }
    if (!node->IsKeep()) {
        if (node->IsNotify()) node->Replay(&h);
        o.clear();
        c = h;
        return 2;
    }
    const bool stream = node->IsStream() || node->IsOffsetStream();
    const std::string& buffer = stream ? node->StreamBuffer() : node->RecordBuffer();
    if (buffer.empty()) {
        o.clear();
        c = h;
        return 2;
    }
    // A negative position would turn into a huge offset when cast.
    const std::size_t from = p < 0 ? 0 : static_cast<std::size_t>(p);
    if (node->IsStream() || !stream) {
        o = buffer.size() > from ? buffer.substr(from) : std::string();
        c = h;
        return 2;
    }
    if (buffer.size() <= from) {
        o.clear();
        c = h;
    } else {
        o = buffer.substr(from);
        c = h;
        // The next read starts after the bytes held now: with 100 bytes and position 60, the
        // caller gets 40 bytes and sequence 100.
        c.sequence = static_cast<std::int64_t>(buffer.size());
    }
    return 2;
}

void CFeedhost::RemoveNode(const NodePath& path) {
    auto group = m_groups.find(serviceOf(path));
    if (group != m_groups.end()) group->second.erase(path);
}

void CFeedhost::GetNodeHeader(const NodePath& path, NodeHeader& out) {
    // Cleared first, so an unknown path yields a default header rather than the caller's old
    // values.
    out = NodeHeader{};
    if (auto node = FindNode(path)) out = node->Header();
}

void CFeedhost::SetNodeHeader(const NodePath& path, const NodeHeader& header) {
    if (auto node = FindNode(path)) node->SetHeader(header);
}

// Expects the signed 16-bit value that serviceOf produces.
void CFeedhost::ClearService(int serviceId) { m_groups.erase(serviceId); }
