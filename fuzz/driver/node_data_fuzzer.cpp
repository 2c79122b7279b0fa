// libFuzzer target: the node-data decoders of the driver. The first byte
// picks what the rest of the input feeds: the block container, either
// zero-suppression variant, a node of each decoder class (header from the
// input), or a whole node-data packet through the request handler.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "block_container.h"
#include "feedhost.h"
#include "node_signals.h"
#include "request_handler.h"
#include "request_steps.h"
#include "zero_suppress.h"

namespace {

std::vector<NodePath> g_paths;

REQ_PARM parm(int type, const char* code) {
    REQ_PARM p{};
    p.type = type;
    std::memcpy(p.market, "SH", 2);
    std::strncpy(p.code, code, 11);
    return p;
}

void setUp() {
    // Requests register one node of every decoder class; nothing is sent.
    SetRequestSender([](const std::string&, const std::vector<std::uint16_t>& path, int type, int, std::uint32_t,
                        std::int64_t) {
        if (type != 104) g_paths.push_back(path);
        return -1;
    });
    RequestHandler* handler = RequestHandler::GetInstance();
    for (int type : {1, 104, 4, 105, 5, 6, 12}) handler->OnRequestData(parm(type, "600000"), false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
        case 0:
            UnpackBlock(rest);
            break;
        case 1:
            CMyCompress::UnCompress(rest);
            CMyCompress::UnCompress2(rest);
            break;
        case 2:
            NS_COMPRESS::UnZeroCompress(rest);
            NS_COMPRESS::UnZeroCompress2(rest.empty() ? 0 : static_cast<unsigned char>(rest[0]) % rest.size(), rest);
            break;
        case 3: {
            // A node of the registered set, with a header and body from the input.
            if (rest.size() < 21 || g_paths.empty()) break;
            const NodePath& path = g_paths[static_cast<unsigned char>(rest[0]) % g_paths.size()];
            NodeHeader h;
            std::memcpy(&h.generation, rest.data() + 1, 4);
            std::memcpy(&h.sequence, rest.data() + 5, 8);
            std::memcpy(&h.flags, rest.data() + 13, 4);
            std::memcpy(&h.keepCount, rest.data() + 17, 2);
            std::memcpy(&h.recordSize, rest.data() + 19, 2);
            h.generation &= 3;  // few generations, so sequences compete
            CFeedhost::Instance().DeliverNodeData(path, h, rest.substr(21), h.flags & NF_RECORDS);
            break;
        }
        case 4:
            zerl::NodeSignals::Instance().nodeData(rest.data(), static_cast<int>(rest.size()));
            break;
        case 5:
            zerl::NodeSignals::Instance().nodeDataSeg(rest.data(), static_cast<int>(rest.size()));
            break;
    }
    return 0;
}
