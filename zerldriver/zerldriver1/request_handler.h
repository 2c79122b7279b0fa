#pragma once
// QvZerldriver1's entry: a host gets the one RequestHandler, connects its
// slots with the six register exports (data_signals.h) and asks for or
// withdraws data with OnRequestData. The host calls QvZerldriver_Init of
// QvZerldriver2 itself before its requests can reach a server.
//
// Threads: OnRequestData runs on the host's thread; node packets are handled
// on the driver's worker threads. One (non-re-entrant) lock serialises both,
// so data slots must not call OnRequestData.

#include <cstdint>
#include <mutex>

#include "data_signals.h"

#pragma pack(push, 1)
struct REQ_PARM {
    std::int32_t type;        // request kind: 1, 210, 4, 5, 6, 12, 104, 105
    char market[3];           // two-letter market (the service key) and a NUL
    char code[12];            // commodity code, NUL-terminated
    std::uint32_t generation; // the node generation the caller holds
    std::uint64_t sequence;   // the sequence the caller holds; a time for history
    std::uint8_t mode;        // 0/1 take generation and sequence, 2 from zero, 3 keep
};
#pragma pack(pop)
static_assert(sizeof(REQ_PARM) == 32, "REQ_PARM is a 32-byte packed record");

class RequestHandler {
public:
    static RequestHandler* GetInstance();
    static RequestHandler* m_pIns;

    // Always 1.
    int OnRequestData(const REQ_PARM& parm, bool withdraw);
    ~RequestHandler();

protected:
    RequestHandler();
    int DoReqRport(const REQ_PARM& parm, bool refOnly, bool withdraw);
    int DoReqQuote(const REQ_PARM& parm, bool withdraw);
    int DoReqTick(const REQ_PARM& parm, bool withdraw);
    int DoReqTrend(const REQ_PARM& parm, bool withdraw);
    int DoReqHis(const REQ_PARM& parm, bool withdraw);

private:
    void OnInvalidNode(const char* packet, int length);
    void OnNodeData(const char* packet, int length);
    void OnNodeDataSeg(const char* packet, int length);

    std::mutex m_lock;
};
