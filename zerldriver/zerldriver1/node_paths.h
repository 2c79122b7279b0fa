#pragma once
// Small helpers over node paths shared by the decoders.

#include <memory>

#include "base_node.h"
#include "feedhost.h"

// The same path with its last element replaced.
inline NodePath WithLast(NodePath path, std::uint16_t last) {
    if (!path.empty()) path.back() = last;
    return path;
}

inline bool EndsWith(const NodePath& path, std::uint16_t last) { return !path.empty() && path.back() == last; }

// The partner node (full image <-> delta) of the given class, or null.
template <class Node>
std::shared_ptr<Node> PartnerNode(const NodePath& path, std::uint16_t partnerLast) {
    return std::dynamic_pointer_cast<Node>(CFeedhost::Instance().FindNode(WithLast(path, partnerLast)));
}
