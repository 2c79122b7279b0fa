#pragma once
// CRef (request types 1 and 210): reference values of every security of a
// market, 40-byte records (in a block on the full-image node), delivered as a
// map of data::CRefData on the reference signal.

#include "base_node.h"

class CRef : public CRequest {
public:
    CRef(const NodePath& path, const std::string& codeText, int requestType);

    void Publish() override;
    bool Decode(const std::string& in, std::string& out) override;
    // 1 when at least one entry was published, else 0.
    int HandleNodeData(const std::string& payload);
};
