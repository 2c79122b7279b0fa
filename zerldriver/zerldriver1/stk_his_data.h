#pragma once
// CStkHisData: ticks (kind 4), the intraday trend (kind 105) and history bars
// (kinds 5, 6, 12) of one security. The kind comes from the last path
// element; each payload is decoded whole and published on the tick, trend or
// history signal with its DATA_INFO.

#include "base_node.h"

class CStkHisData : public CRequest {
public:
    CStkHisData(const NodePath& path, const std::string& codeText, int requestType);

    int Kind() override;
    bool Decode(const std::string& in, std::string& out) override;
    // Always 1.
    int HandleNodeData(const std::string& payload);

    static int KindOfPath(const NodePath& path);

private:
    void decodeTrend(const std::string& payload, std::size_t count);
    void decodeBars(const std::string& payload, std::size_t count, int kind);
    void decodeTicks(const std::string& payload, std::size_t count);
};
