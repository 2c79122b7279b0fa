/*
 * Ties one client's registrations and references to the data service. Each register method
 * connects a slot that encodes the service's signal and posts it to the shared outbox, while
 * addRef() and release() keep a count per item beside the service's own. close() undoes both from
 * those records and shuts the outbox. The mutex guards the flags, connections and counts; the
 * slots never take it.
 */
#include "client_session.h"

#include <exception>

#include "feedgate/api/fault_report.h"
#include "incoming_messages.h"
#include "qvutility.h"

namespace feedhost {

namespace {

// A slot runs on the data service's thread, inside its dispatch: nothing may
// escape from it, not even a failed allocation. The message is lost then,
// and said so.
template <typename Encode>
void postSafely(Outbox& outbox, Encode encode) noexcept {
    try {
        // Encoding happens inside the try as well, so a failure to build the message is caught
        // like a failure to post it.
        outbox.post(encode());
    } catch (...) {
        fgapi::reportDropped("Feedhost::ClientSession, incoming message");
    }
}

}  // namespace

ClientSession::ClientSession(std::uint64_t id, std::shared_ptr<Outbox> outbox, std::size_t maxItems)
    : id_(id), outbox_(std::move(outbox)), maxItems_(maxItems) {}

// Closes the outbox only. Disconnecting and giving back references need the service, which close()
// receives as an argument, so close() has to run before the session is dropped.
ClientSession::~ClientSession() {
    outbox_->close();
}

// Called with mutex_ held, as connections_ is swapped out by close() under the same lock.
void ClientSession::keep(boost::signals2::connection connection) {
    connections_.push_back(std::move(connection));
}

// The slots hold the outbox, not the session: a slot that is still running
// on a data-service thread while the client goes finds a closed outbox.
void ClientSession::registerDataArrival(DataService& service, bool push, eDataType_T kind) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    const int slot = kindSlot(kind);
    // A reference into the array, so that setting done below marks this slot. Pull and push are
    // tracked apart: a client may have both for one kind.
    bool& done = push ? pushSlots_[slot] : pullSlots_[slot];
    if (done) return;
    const std::uint32_t messageId = dataArrivalMessageId(slot, push);
    DataArrivalSlot forward = [outbox = outbox_, messageId](const std::vector<std::uint32_t>& ids,
                                                            eDataType_T k, eTimePeriod_T period, int rows,
                                                            std::uint64_t first, std::uint64_t last,
                                                            int count, unsigned int tag) {
        postSafely(*outbox, [&] {
            return encodeDataArrival(messageId, ids, k, period, rows, first, last, count, tag);
        });
    };
    keep(push ? service.AttendDataPushRegister(kind, forward)
              : service.AttendDataPullRegister(kind, forward));
    // Set only after the connection is kept; if registering throws, the slot stays free for
    // another try.
    done = true;
}

void ClientSession::registerEventNotice(DataService& service) {
    std::lock_guard lock(mutex_);
    if (closed_ || eventNotice_) return;
    // The wide text is valid only while the slot runs: it is encoded here.
    keep(service.EventNoticeRegister([outbox = outbox_](eEventNoticeType_T kind, int value,
                                                        const wchar_t* wide, const std::string& narrow,
                                                        unsigned int extra) {
        postSafely(*outbox, [&] { return encodeEventNotice(kind, value, wide, narrow, extra); });
    }));
    eventNotice_ = true;
}

void ClientSession::registerFetchDataNotice(DataService& service) {
    std::lock_guard lock(mutex_);
    if (closed_ || fetchDataNotice_) return;
    keep(service.FetchDataEventNoticeRegister(
        [outbox = outbox_](const std::vector<std::uint32_t>& ids, eDataType_T kind, eTimePeriod_T period,
                           unsigned int tag, eEventNoticeType_T notice) {
            postSafely(*outbox, [&] { return encodeFetchDataNotice(ids, kind, period, tag, notice); });
        }));
    fetchDataNotice_ = true;
}

void ClientSession::registerUserIndexNotice(DataService& service) {
    std::lock_guard lock(mutex_);
    if (closed_ || userIndexNotice_) return;
    keep(service.UpdateUserIndexNoticeRegister([outbox = outbox_](int a, int b) {
        postSafely(*outbox, [&] { return encodeUserIndexNotice(a, b); });
    }));
    userIndexNotice_ = true;
}

bool ClientSession::addRef(DataService& service, std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
    std::lock_guard lock(mutex_);
    // Reports success without subscribing: false is kept for the item limit, and a closing client
    // has not reached it.
    if (closed_) return true;
    const std::tuple<std::uint32_t, int, int> key{id, type, period};
    // Only a new item can be refused. With maxItems 2 and items A and B held, another A raises its
    // count to 2, while C is turned away.
    if (references_.size() >= maxItems_ && references_.find(key) == references_.end()) return false;
    service.AttendDataAddRef(id, type, period);
    ++references_[key];
    return true;
}

bool ClientSession::release(DataService& service, std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    auto it = references_.find({id, type, period});
    if (it == references_.end()) return false;
    // The service goes first: if it throws, the count is unchanged and close() will still give
    // this reference back.
    service.AttendDataRelease(id, type, period);
    // Erasing at zero keeps every stored count positive and makes room for a new item under
    // maxItems.
    if (--it->second == 0) references_.erase(it);
    return true;
}

// A failing call must not keep the rest from being given back.
int ClientSession::close(DataService& service) {
    std::vector<boost::signals2::connection> connections;
    std::map<std::tuple<std::uint32_t, int, int>, int> references;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return 0;
        // Set in the same locked step that empties the records, so no registration or reference
        // can be added after the swap and be missed. A second call finds closed_ set and returns
        // 0.
        closed_ = true;
        connections.swap(connections_);
        references.swap(references_);
    }
    // The service is called without mutex_ held, working on the local copies.
    for (auto& c : connections) {
        try {
            service.Disconnect(c);
        } catch (const std::exception& e) {
            g_write_log(true, ".di.err", std::string("Feedhost::ClientSession::close, ") + e.what());
        }
    }
    int released = 0;
    for (const auto& [key, count] : references) {
        const auto& [id, type, period] = key;
        // One release per counted reference: a count of 3 gives three calls. One that throws is
        // logged and left out of the returned number.
        for (int i = 0; i < count; ++i) {
            try {
                service.AttendDataRelease(id, static_cast<eDataType_T>(type),
                                          static_cast<eTimePeriod_T>(period));
                ++released;
            } catch (const std::exception& e) {
                g_write_log(true, ".di.err", std::string("Feedhost::ClientSession::close, ") + e.what());
            }
        }
    }
    // Last, and reached even when some of the calls above threw standard exceptions.
    outbox_->close();
    return released;
}

std::map<std::tuple<std::uint32_t, int, int>, int> ClientSession::references() const {
    std::lock_guard lock(mutex_);
    return references_;
}

}  // namespace feedhost
