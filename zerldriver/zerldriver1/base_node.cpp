/*
 * Takes the packets of one node. OnData drops a stale one, lets SetHeader adopt the new header and
 * flags, then sends the body down the record or the stream path. Packed records are expanded and
 * XOR-decoded first, and stream bodies are stored if the keep flag is set. Accepted bodies go to
 * HandleData, except records of a node without the notify flag.
 */
#include "base_node.h"

#include <cstring>

#include "block_container.h"

CBaseNode::CBaseNode(const NodePath& path) : m_path(path) {}

void CBaseNode::SetHeader(const NodeHeader& h) {
    // Must run before the new header is stored: Reset consults the old notify flag, then zeroes
    // the header and all flags.
    if (h.generation != m_header.generation) Reset();
    m_header = h;
    m_packed = h.flags & NF_PACKED;
    m_recordsFlag = h.flags & NF_RECORDS;
    m_notify = h.flags & NF_NOTIFY;
    m_keep = h.flags & NF_KEEP;
    m_stream_ = h.flags & NF_STREAM;
    m_offsetStream = h.flags & NF_STREAM_OFFSET;
}

void CBaseNode::Reset() {
    if (m_notify) OnReset();
    m_header = NodeHeader{};
    m_packed = m_recordsFlag = m_notify = m_keep = m_stream_ = m_offsetStream = 0;
    // Swapping with an empty temporary also releases the memory, which clear() need not do.
    std::string().swap(m_records);
    std::map<std::int64_t, std::string>().swap(m_segments);
    std::string().swap(m_stream);
}

void RecordXorChain(std::string& records, std::size_t recordSize) {
    if (recordSize == 0) return;
    const std::size_t count = records.size() / recordSize;
    unsigned char* base = reinterpret_cast<unsigned char*>(records.data());
    // The first record is stored plain. The order must be ascending, as each record needs its
    // decoded predecessor: one-byte records 05 03 01 become 05 06 07.
    for (std::size_t i = 1; i < count; ++i) {
        unsigned char* cur = base + i * recordSize;
        const unsigned char* prev = cur - recordSize;
        std::size_t k = 0;
        for (; k + 4 <= recordSize; k += 4) {
            std::uint32_t a, b;
            std::memcpy(&a, cur + k, 4);
            std::memcpy(&b, prev + k, 4);
            a ^= b;
            std::memcpy(cur + k, &a, 4);
        }
        for (; k < recordSize; ++k) cur[k] ^= prev[k];
    }
}

int CBaseNode::OnData(NodeHeader h, std::size_t n, const char* b, std::uint32_t recordBit) {
    // Within one generation, stored sequence 10 refuses 9 but lets 10 through again. A stored
    // generation of 0 turns the check off.
    if (m_header.generation != 0 && m_header.generation == h.generation && h.sequence < m_header.sequence) return 0;
    SetHeader(h);
    std::string body = (b && n) ? std::string(b, n) : std::string();
    if (!m_recordsFlag) return streamDelivery(body);
    if (recordBit && m_packed && !body.empty()) {
        // A zero size must be caught before the modulo below.
        if (h.recordSize == 0) return 0;
        body = UnpackBlock(body);
        if (body.size() % h.recordSize != 0) return 0;
        RecordXorChain(body, h.recordSize);
    }
    if (m_header.recordSize == 0) return 0;
    return recordDelivery(body);
}

int CBaseNode::recordDelivery(const std::string& body) {
    if (body.size() % m_header.recordSize != 0) return 0;
    if (!m_notify) return 1;
    HandleData(&m_header, body);
    return 1;
}

int CBaseNode::streamDelivery(const std::string& body) {
    if (m_keep) {
        if (m_stream_ || m_offsetStream) {
            // The sequence caps the length of the kept stream: with 100 bytes held and sequence
            // 150, a body of 50 bytes fits and one of 51 is refused.
            const std::uint64_t limit = static_cast<std::uint32_t>(m_header.sequence);
            if (m_stream.size() + body.size() > limit) return 0;
            m_stream += body;
        } else {
            // A sequence below the newest kept one is refused; an equal one replaces that segment.
            if (!m_segments.empty() && m_header.sequence < m_segments.rbegin()->first) return 0;
            if (!body.empty()) m_segments[m_header.sequence] = body;
            // A keepCount of 0 means no limit. With keepCount 2 and segments 5 and 6, adding 7
            // removes 5.
            if (m_header.keepCount != 0)
                while (m_segments.size() > m_header.keepCount) m_segments.erase(m_segments.begin());
        }
    }
    HandleData(&m_header, body);
    return 1;
}

CRequest::CRequest(const NodePath& path, const std::string& codeText, int requestType)
    : CBaseNode(path), m_requestType(requestType) {
    // "SH600000" gives market SH and code 600000; a text of two characters or fewer leaves the
    // code empty.
    m_market = codeText.substr(0, std::min<std::size_t>(2, codeText.size()));
    if (codeText.size() > 2) {
        const std::string rest = codeText.substr(2);
        m_code = rest.substr(0, rest.find('\0'));
    }
}

void CRequest::HandleData(const NodeHeader*, const std::string& body) {
    std::string scratch;
    Decode(body, scratch);
}
