// The attend list: the items that subscriptions are about, with their
// reference counts.

#include <cstring>

#include "feedgate/common/critical_section.h"
#include "feedgate/wire/channels/network_io.h"
#include "feedgate/wire/wire_codec.h"

namespace fw = feedgate::wire;

// Keeps a reference count for each combination of market, id, data type and period that
// subscriptions are about, in a list with an index of list positions beside it, both under
// _attend_mutex. Adds and releases must pair up: after two adds of one combination the first
// release only lowers the count and the second drops the entry. For some data types that last
// release also withdraws requests still queued or in flight. Adding, checking and releasing refuse
// id 0, while the search takes it as a match for whichever id comes first.
void NetworkIO::AddAttendData(std::uint32_t id, std::uint32_t data_type, std::uint32_t period) {
    if (id == 0) return;
    const std::uint16_t market = _services.idMarket(id);
    GuardedLock<qvmutex> lock(_attend_mutex);
    // This count leaves the period out: one id added with periods 0 and 1 makes two list entries
    // but a count of 2 here.
    if (data_type == fw::kTypeQuoteList) _quote_attend_counts[market][id] += 1;
    const _stREQKEY key(market, id, data_type, period);
    if (auto found = _attend_index.find(key); found != _attend_index.end()) {
        (*found->second)->ref_count += 1;
        return;
    }
    auto a = std::make_shared<_stATTENDDATA>();
    a->push = true;
    a->market_id = market;
    a->id = id;
    a->data_type = data_type;
    a->period = period;
    a->ref_count = 1;
    _attend_datas.push_back(a);
    // The index holds the position of the entry just appended, so an entry and its index key must
    // leave together, under the same lock.
    _attend_index.emplace(key, std::prev(_attend_datas.end()));
}

bool NetworkIO::CheckAttendData(std::uint32_t id, std::uint32_t data_type, std::uint32_t period) {
    if (id == 0) return false;
    const std::uint16_t market = _services.idMarket(id);
    GuardedLock<qvmutex> lock(_attend_mutex);
    return _attend_index.count(_stREQKEY(market, id, data_type, period)) > 0;
}

// Walks the list instead of the index because no period is given; the entry registered first wins.
// The result is never null: without a match the caller gets a fresh object that is not in the
// list.
std::shared_ptr<_stATTENDDATA> NetworkIO::FindAttendData(std::uint16_t market, std::uint32_t id, std::uint32_t data_type) {
    GuardedLock<qvmutex> lock(_attend_mutex);
    for (auto& a : _attend_datas)
        if (a->market_id == market && a->data_type == data_type && (id == 0 || a->id == id)) return a;
    auto none = std::make_shared<_stATTENDDATA>();
    none->ref_count = 1;  // not registered: its push flag 0 makes _execute refuse a subscription
    return none;
}

void NetworkIO::AttendDataRelease(std::uint32_t id, std::uint32_t data_type, std::uint32_t period) {
    if (id == 0) return;
    const std::uint16_t market = _services.idMarket(id);
    GuardedLock<qvmutex> lock(_attend_mutex);
    const bool push_family = data_type == 2 || data_type == 4 || data_type == 5 || data_type == 8;

    if (data_type == fw::kTypeQuoteList) {
        auto& counts = _quote_attend_counts[market];
        auto c = counts.find(id);
        if (c != counts.end()) {
            // Erasing at 1, not storing 0, lets the test below read a missing entry as nobody
            // being left.
            if (c->second <= 1) counts.erase(c);
            else c->second -= 1;
        }
        if (market == 2 && counts.find(id) == counts.end()) {
            // The push's cancellation is filed whether or not a queued item
            // still named the goods.
            {
                // The prepare lock comes before the map lock, as in _execute; the opposite order
                // could deadlock with it.
                ScopedLock prepare("_rp_prepare_req_item_mutex", _rp_prepare_req_item_mutex, "AttendDataRelease", 0);
                ScopedLock map("_rp_req_item_map_mutex", _rp_req_item_map_mutex, "AttendDataRelease", 0);
                for (auto it = _rp_prepare_req_items.begin(); it != _rp_prepare_req_items.end();) {
                    _stREQITEM& item = **it;
                    if (item.type() != fw::kTypePushQuoteList) {
                        ++it;
                        continue;
                    }
                    bool any_left = false;
                    const std::size_t records = static_cast<std::size_t>(item.recordsLength()) / fw::kQlReqSize;
                    for (std::size_t r = 0; r < records; ++r) {
                        std::uint8_t* cid = item.records() + r * fw::kQlReqSize;
                        // The id is stored low byte first: the bytes 01 02 00 00 give 1 + 2 * 256
                        // = 513.
                        const std::uint32_t value = static_cast<std::uint32_t>(cid[0]) | cid[1] << 8 | cid[2] << 16 |
                                                    static_cast<std::uint32_t>(cid[3]) << 24;
                        if (value == id) {
                            // Zeroing the id keeps the frame's length and the record count in its
                            // header valid; a zero id then counts as an empty slot.
                            std::memset(cid, 0, 4);
                        } else if (value != 0) {
                            any_left = true;
                        }
                    }
                    // An item goes only when all its slots are empty: with ids 7 and 9, releasing
                    // 7 leaves 0 and 9 queued, and releasing 9 then erases the item.
                    it = any_left ? std::next(it) : _rp_prepare_req_items.erase(it);
                }
            }
            RequestCancelPushData(market, id, period, data_type);
        }
    }

    const auto indexed = _attend_index.find(_stREQKEY(market, id, data_type, period));
    if (indexed == _attend_index.end()) return;
    const auto found = indexed->second;
    if ((*found)->ref_count > 0) (*found)->ref_count -= 1;
    if ((*found)->ref_count > 0) return;
    _attend_datas.erase(found);
    _attend_index.erase(indexed);

    if (push_family) {
        GuardedLock<qvmutex> map(_req_item_map_mutex);
        // Only marks the request; svc removes it from the send queue, and its map entry with it,
        // when a walk next meets the Answered state.
        auto mark = [&](const _stREQKEY& key) {
            auto it = _req_item_map.find(key);
            if (it == _req_item_map.end()) return;
            // A request in flight will find no taker for its answer: free the lane now.
            const SendState was = it->second->send_stat;
            it->second->send_stat = SendState::Answered;
            if (was == SendState::AwaitingAnswer || was == SendState::PartlyAnswered) {
                GuardedLock<qvmutex> count(_send_count);
                if (_send_count.Get() > 0) _send_count.Decrement();
            }
        };
        mark(_stREQKEY(market, id, data_type, period));
        // A minute subscription may have a history-minute request beside it, filed under period 0
        // whatever period is released here.
        if (data_type == fw::kTypeMinute) mark(_stREQKEY(market, id, fw::kTypeHistoryMinute, 0));
    }
    if (push_family && market == 2) {
        bool filed = false;
        {
            ScopedLock prepare("_rp_prepare_req_item_mutex", _rp_prepare_req_item_mutex, "AttendDataRelease", 0);
            ScopedLock map("_rp_req_item_map_mutex", _rp_req_item_map_mutex, "AttendDataRelease", 0);
            auto it = _rp_req_item_map.find(_stREQKEY(market, id, data_type, period));
            if (it != _rp_req_item_map.end()) {
                _rp_prepare_req_items.remove(it->second);
                filed = true;
            }
        }
        // Filed after the block above has let go of both push locks, since _execute takes them
        // itself for push-channel types.
        if (filed) RequestCancelPushData(market, id, period, data_type);
    }
}
