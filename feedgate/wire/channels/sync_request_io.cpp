/*
 * Serves queued URL fetches one at a time: the worker pops a request under the owner's lock,
 * fetches with that lock released, writes the outcome into the request's own record and hands the
 * request back through the owner's event notice. The constructor starts the worker before an owner
 * is set, so until then the loop only sleeps and looks again.
 */
#include "feedgate/wire/channels/sync_request_io.h"

#include <thread>

#include "feedgate/wire/wire_codec.h"

namespace fw = feedgate::wire;
namespace uf = feedgate::channels::url_fetch;

namespace {

// Joins the bytes low byte first, whatever the alignment or the host's byte order: E8 03 00 00
// gives 1000.
std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

NetworkIO::SyncRequestIO::SyncRequestIO() : ptask("SyncRequestIO") { Start(); }

// The worker runs this class's svc(), so it is stopped and joined while the derived part still
// exists.
NetworkIO::SyncRequestIO::~SyncRequestIO() {
    Stop();
    Join();
}

int NetworkIO::SyncRequestIO::svc() {
    while (IsRunning()) {
        NetworkIO* owner = _network_io.load();
        if (!owner) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        ReqItemPtr item;
        {
            GuardedLock<qvmutex> lock(owner->_sync_req_mutex);
            if (!owner->_sync_req_items.empty()) {
                item = owner->_sync_req_items.front();
                owner->_sync_req_items.pop_front();
            }
        }
        // The request has left the queue already: one of another type or with too short a record
        // is dropped without a notice. The size test also keeps the offsets below inside the
        // record.
        if (item && item->type() == fw::kTypeInternalUrlFetch &&
            static_cast<std::size_t>(item->recordsLength()) >= uf::kRecordSize) {
            std::uint8_t* record = item->records();
            const std::uint32_t number = readU32(record + uf::kRequestNumber);
            if (owner->IsTaskCancelled(number)) continue;  // dropped silently, next pass at once
            const char* url_field = reinterpret_cast<const char*>(record + uf::kUrl);
            const std::string url(url_field, strnlen(url_field, uf::kUrlSize));
            // The caller's time-out is honoured.
            const auto timeout_ms = static_cast<int>(readU32(record + uf::kTimeout));
            // With no fetcher installed ok is false, and the notice still goes out.
            const bool ok = owner->_services.getURLData &&
                            owner->_services.getURLData(std::string(), item->text, url, timeout_ms);
            record[uf::kSuccess] = ok ? 1 : 0;
            owner->FetchDataEventNotice(100, COM_PROTO_INTERNAL, *item);
        }
        item.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}
