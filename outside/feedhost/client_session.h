#pragma once
// What the host keeps for one connected client: its outbox, the slots it
// registered with the data service, and the attend references it holds.
// The references are counted per client, so that the host can give back
// exactly those the client still holds when it goes away.
//
// Thread safety: the operations may be called from any thread; the slots
// run on the data service's threads and only post to the outbox.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "data_service.h"
#include "outbox.h"

namespace feedhost {

class ClientSession {
public:
    // `maxItems`: the distinct items the client may hold references of.
    ClientSession(std::uint64_t id, std::shared_ptr<Outbox> outbox, std::size_t maxItems = 65536);
    ~ClientSession();

    std::uint64_t id() const { return id_; }
    const std::shared_ptr<Outbox>& outbox() const { return outbox_; }

    // Connects this client to the pull or push signal of `kind`, once per
    // kind slot: a client that registers again still gets one message per
    // firing. The message id is that of the registration's kind slot.
    void registerDataArrival(DataService& service, bool push, eDataType_T kind);
    void registerEventNotice(DataService& service);
    void registerFetchDataNotice(DataService& service);
    void registerUserIndexNotice(DataService& service);

    // One more reference of the item; false, with nothing subscribed, when
    // the item is new and the client already holds maxItems items.
    bool addRef(DataService& service, std::uint32_t id, eDataType_T type, eTimePeriod_T period);
    std::size_t maxItems() const { return maxItems_; }
    // Drops one of this client's own references; a release without a
    // reference of this client is refused (false), so one client can never
    // end another client's subscription.
    bool release(DataService& service, std::uint32_t id, eDataType_T type, eTimePeriod_T period);

    // Ends every registration and gives back every reference the client
    // still holds, then closes the outbox; the number of references given
    // back. Safe to call more than once.
    int close(DataService& service);

    // The references the client holds now, by (id, type, period).
    std::map<std::tuple<std::uint32_t, int, int>, int> references() const;

private:
    void keep(boost::signals2::connection connection);

    const std::uint64_t id_;
    const std::shared_ptr<Outbox> outbox_;
    const std::size_t maxItems_;
    mutable std::mutex mutex_;
    bool closed_ = false;
    std::array<bool, 9> pullSlots_{};
    std::array<bool, 9> pushSlots_{};
    bool eventNotice_ = false;
    bool fetchDataNotice_ = false;
    bool userIndexNotice_ = false;
    std::vector<boost::signals2::connection> connections_;
    std::map<std::tuple<std::uint32_t, int, int>, int> references_;
};

}  // namespace feedhost
