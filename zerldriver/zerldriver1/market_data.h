#pragma once
// CMarketData (request type 1): the quotes of every security of one market,
// a table of 93-byte records keyed by code, filled by a full image (path
// ending 0xFFFF) and updated by XOR deltas (path ending 0xFFFE); each change
// goes out as a map of data::CReportData on the report signal.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base_node.h"

class CFullMarketCompress {
public:
    struct Entry {
        std::vector<std::string> log;  // versions queued since the last delivery
        std::string current = std::string(93, '\0');
        std::string code;
    };

    virtual ~CFullMarketCompress() = default;
    // Applies one delta payload (u32 not examined, then a block of records).
    virtual void ApplyDelta(const std::string& payload);
    // Takes a full image (u32 method tag, then a block of records). Throws
    // the text "new version compress method,please updated application!"
    // (a const char*) for another tag.
    void TakeImage(const std::string& payload);

    std::map<std::string, Entry>& Table() { return m_table; }

protected:
    std::uint32_t m_methodTag = 0x0010005D;
    std::map<std::string, Entry> m_table;
};

class CMarketData : public CRequest, public CFullMarketCompress {
public:
    CMarketData(const NodePath& path, const std::string& codeText, int requestType);

    void OnSubscribe() override;
    void Publish() override;
    bool Decode(const std::string& in, std::string& out) override;
    // The node data handler: 0 or 1.
    int HandleNodeData(const std::string& payload);
    void ApplyDelta(const std::string& payload) override;

    bool Loaded() const { return m_loaded != 0; }

private:
    void deliverAll();
    void deliverChanged();

    std::uint32_t m_loaded = 0;
};
