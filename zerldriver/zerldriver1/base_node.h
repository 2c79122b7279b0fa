#pragma once
// CBaseNode: one data node. Rejects stale packets, resets on a new
// generation, unpacks XOR-chained record blocks, keeps segments or a stream
// when its header asks for it, and hands each accepted body to its subclass.
// CRequest adds the instrument (market, code) and the request type; the
// decoders derive from it.
//
// Thread safety: none of its own; every call comes under the request-handler
// lock.

#include <cstdint>
#include <map>
#include <string>

#include "node_header.h"

class CBaseNode {
public:
    explicit CBaseNode(const NodePath& path);
    virtual ~CBaseNode() = default;
    CBaseNode(const CBaseNode&) = delete;
    CBaseNode& operator=(const CBaseNode&) = delete;

    // 1 taken, 0 rejected. `recordBit` is the header's NF_RECORDS bit as the
    // packet carried it.
    virtual int OnData(NodeHeader header, std::size_t length, const char* body, std::uint32_t recordBit);
    virtual void OnSubscribe() {}
    virtual void Publish() {}
    virtual void Reset();
    virtual void HandleData(const NodeHeader* header, const std::string& body) = 0;
    virtual void OnReset() {}
    virtual void Replay(const NodeHeader* header) { (void)header; }
    virtual void Reserved(int, int, int) {}
    virtual bool Decode(const std::string& in, std::string& out) {
        out = in;
        return true;
    }

    void SetHeader(const NodeHeader& header);

    const NodePath& Path() const { return m_path; }
    const NodeHeader& Header() const { return m_header; }
    // Kept segments by sequence, ascending.
    const std::map<std::int64_t, std::string>& Segments() const { return m_segments; }
    const std::string& StreamBuffer() const { return m_stream; }
    const std::string& RecordBuffer() const { return m_records; }

    bool IsPacked() const { return m_packed; }
    bool IsRecords() const { return m_recordsFlag; }
    bool IsNotify() const { return m_notify; }
    bool IsKeep() const { return m_keep; }
    bool IsStream() const { return m_stream_; }
    bool IsOffsetStream() const { return m_offsetStream; }

private:
    int recordDelivery(const std::string& body);
    int streamDelivery(const std::string& body);

    NodePath m_path;
    NodeHeader m_header;
    std::uint32_t m_packed = 0, m_recordsFlag = 0, m_notify = 0, m_keep = 0, m_stream_ = 0, m_offsetStream = 0;
    std::string m_records;
    std::map<std::int64_t, std::string> m_segments;
    std::string m_stream;
};

// XOR chain over records of `recordSize` bytes, in place: record i ^= record
// i-1 (already decoded), four bytes at a time then the tail.
void RecordXorChain(std::string& records, std::size_t recordSize);

class CRequest : public CBaseNode {
public:
    // `codeText`: the two-character market, then the code (up to a NUL).
    CRequest(const NodePath& path, const std::string& codeText, int requestType);

    void HandleData(const NodeHeader* header, const std::string& body) override;
    virtual int Kind() { return 0; }

    const std::string& Market() const { return m_market; }
    const std::string& Code() const { return m_code; }
    int RequestType() const { return m_requestType; }
    void SetRequestType(int type) { m_requestType = type; }

protected:
    std::string m_market;
    std::string m_code;
    std::int32_t m_requestType;
};
