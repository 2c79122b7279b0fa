/*
 * Sends the real-time requests from a worker thread through a window of one and matches the frames
 * that come back. The worker moves a request from the waiting list to the sending list, writes a
 * serial number into its frame and sends it. The receive thread finds the request again by that
 * number, sets its state and frees the window. The worker then removes answered requests, resends
 * overdue ones and gives up those out of tries. Both threads change request states under
 * _rp_req_item_mutex; signals and notices are raised after it is released.
 */
#include "feedgate/wire/channels/real_push_io.h"

#include <thread>

#include "feedgate/api/fault_report.h"
#include "feedgate/common/critical_section.h"
#include "feedgate/wire/channels/channel_log.h"
#include "feedgate/wire/wire_codec.h"

namespace fw = feedgate::wire;
using feedgate::channels::LogError;
using feedgate::channels::LogInfo;
using feedgate::channels::LogProcessError;

namespace {
constexpr std::uint32_t kRouteFactor = 10000;

// Whether a frame of the family holds what its header promises: pushed
// quotes record_number full records; pushed minutes, deals and bars a
// commodity id (and a period byte) in front of a body of their base type.
bool consistentFrame(const fw::FrameView& view) {
    // A frame without a body passes whatever its header counts.
    if (view.payload_size == 0) return true;
    const std::uint16_t type = view.header.type;
    if ((type & fw::kFlagRealPush) == 0) return fw::CheckFrame(view);
    // Gives a reader placed behind the first n bytes, or the failed reader when the payload is
    // shorter, so the caller's in.ok() test stops before any decoding.
    const auto skip = [&](std::size_t n) {
        feedgate::ByteReader in(view.payload, view.payload_size);
        in.need(n);
        if (!in.ok()) return in;
        return feedgate::ByteReader(view.payload + n, view.payload_size - n);
    };
    switch (type) {
        case fw::kTypePushQuoteList | fw::kFlagSubscriptionResponse:
            // The size must match exactly, not just suffice: 3 promised records of 240 bytes need
            // 720 bytes. The count is widened before the multiplication.
            return view.payload_size == static_cast<std::size_t>(view.header.record_number) * fw::kFullQuoteSize;
        case fw::kTypePushMinute | fw::kFlagSubscriptionResponse: {
            auto in = skip(4);
            fw::MinBody body;
            return in.ok() && fw::DecodeBody(in, body);
        }
        case fw::kTypePushDeal | fw::kFlagSubscriptionResponse: {
            auto in = skip(4);
            fw::DlBody body;
            return in.ok() && fw::DecodeBody(in, body);
        }
        case fw::kTypePushHistory | fw::kFlagSubscriptionResponse: {
            // Five bytes are the 4-byte commodity id and the period byte; minutes and deals carry
            // the id alone.
            auto in = skip(5);
            fw::HisBody body;
            return in.ok() && fw::DecodeBody(in, body);
        }
        // Other types of the family, and the four above without the subscription-response flag,
        // are accepted unchecked here.
        default:
            return true;
    }
}
}  // namespace

NetworkIO::RealPushNetworkIO::RealPushNetworkIO(NetworkIO* owner)
    : ptask("RealPushNetworkIO"),
      _network_io(owner),
      _rp_prepare_req_items(&owner->_rp_prepare_req_items),
      _rp_prepare_req_item_mutex(&owner->_rp_prepare_req_item_mutex),
      _rp_req_items(&owner->_rp_req_items),
      _rp_req_item_map(&owner->_rp_req_item_map),
      _rp_req_item_mutex(&owner->_rp_req_item_mutex),
      _rp_req_item_map_mutex(&owner->_rp_req_item_map_mutex) {
    // Started last, when all members are set, because svc() reads them from the new thread at
    // once.
    Start();
}

NetworkIO::RealPushNetworkIO::~RealPushNetworkIO() {
    // The worker uses this object's members and the owner's lists, so it must have ended before
    // either is destroyed. Its idle wait lasts 10 ms at most, which keeps the join short.
    Stop();
    Join();
}

// Steps the counter and reads it back under its own lock, so two callers cannot get the same
// number.
std::uint16_t NetworkIO::RealPushNetworkIO::NextSerial() {
    GuardedLock<qvmutex> lock(_serial_no);
    const std::int32_t before = _serial_no.Increment();
    // Restarting at 0 keeps serial numbers within 15 bits.
    if (before >= 0x7FFF) _serial_no.Set(0);
    return static_cast<std::uint16_t>(_serial_no.Get());
}

// Each attempt gets a new serial number, a resend too, so a late answer to an earlier attempt no
// longer matches the request. Returns false without a transport or when the transport reports less
// than 1. The caller holds _rp_req_item_mutex, as the frame is changed here.
bool NetworkIO::RealPushNetworkIO::Send(_stREQITEM& item) {
    fw::WriteSerialNumber(item.frame, NextSerial());
    // Market 3 gives route 30000. The largest 16-bit market still fits in 32 bits.
    const std::uint32_t route = static_cast<std::uint32_t>(item.market_id) * kRouteFactor;
    const auto& transport = _network_io->_services.transport;
    return transport.send &&
           transport.send(&route, item.frame.data(), static_cast<std::int32_t>(item.frame.size())) >= 1;
}

// Each pass admits at most one waiting request, walks the sending list once by state, clears a
// stalled window, raises the notices and then pauses if nothing was sent.
int NetworkIO::RealPushNetworkIO::svc() {
    std::int64_t last_send = 0;
    while (IsRunning()) {
        int sent = 0;
        // Notices of requests given up are raised after the walk, unlocked.
        std::vector<ReqItemPtr> given_up;
        bool waiting;
        {
            // A short look first, so that an idle pass does not take both locks for the admission.
            // The list is tested again below because this lock is dropped in between.
            ScopedLock lock("_rp_prepare_req_item_mutex", *_rp_prepare_req_item_mutex, "svc", 0);
            waiting = !_rp_prepare_req_items->empty();
        }
        if (waiting) {
            ScopedLock prepare("_rp_prepare_req_item_mutex", *_rp_prepare_req_item_mutex, "svc", 0);
            ScopedLock queue("_rp_req_item_mutex", *_rp_req_item_mutex, "svc-", 0);
            // One admission per cycle, only with nothing in flight; a full
            // sending list admits nothing and the request keeps waiting.
            if (_send_count.IsGreater(1) && !_rp_prepare_req_items->empty() &&
                _rp_req_items->size() < kMaxQueuedRequests) {
                _rp_req_items->push_back(_rp_prepare_req_items->front());
                _rp_prepare_req_items->pop_front();
            }
        }
        {
        ScopedLock queue("_rp_req_item_mutex", *_rp_req_item_mutex, "svc", 0);
        // Requests moved to the end during the walk would come round again; the count taken here
        // stops that. With A, B, C and A sent, the list becomes B, C, A and the walk ends after C.
        std::size_t left = _rp_req_items->size();
        auto it = _rp_req_items->begin();
        while (left-- > 0 && it != _rp_req_items->end()) {
            if (!IsRunning()) break;
            // Taken before the switch, since a case may erase the current entry or move it to the
            // end.
            auto next = std::next(it);
            _stREQITEM& item = **it;
            const std::int64_t now = _network_io->Now();
            const int level = _network_io->LogLevel();
            switch (item.send_stat) {
                case SendState::Answered: {
                    ScopedLock map("_rp_req_item_map_mutex", *_rp_req_item_map_mutex, "svc", 0);
                    auto found = _rp_req_item_map->find(item.key());
                    // Compared by pointer: a newer request may have been filed under the same key,
                    // and its entry must stay.
                    if (found != _rp_req_item_map->end() && found->second == *it) _rp_req_item_map->erase(found);
                    _rp_req_items->erase(it);
                    break;
                }
                case SendState::PartlyAnswered:
                    // Keeps waiting for its remaining frames. No age is checked here, so it is not
                    // resent.
                    _rp_req_items->splice(_rp_req_items->end(), *_rp_req_items, it);
                    break;
                case SendState::AwaitingAnswer:
                case SendState::SendFailed: {
                    const std::int64_t age = now - item.time;
                    if (age < kResendSeconds) break;
                    // The first send counts as a try, and so does a send refused by the transport,
                    // so kMaxTries bounds all attempts together.
                    if (item.try_times >= kMaxTries) {
                        if (level != 0)
                            LogInfo("NetworkIO::svc, timeout retry failed, ri->try_times:" + std::to_string(item.try_times) +
                                    ", ri->send_stat:" + std::to_string(static_cast<int>(item.send_stat)) +
                                    ", _send_count:" + std::to_string(_send_count.Get()) + "\r\n");
                        // The copy keeps the request alive for its notice after the list entry is
                        // erased.
                        given_up.push_back(*it);
                        _rp_req_items->erase(it);
                        GuardedLock<qvmutex> count(_send_count);
                        if (_send_count.Get() > 0) _send_count.Decrement();
                        break;
                    }
                    // With the window taken the request waits for a later pass, and neither its
                    // time nor its tries change.
                    if (!_send_count.IsGreater(1)) break;
                    last_send = now;
                    item.time = now;
                    item.try_times += 1;
                    if (Send(item)) {
                        item.send_stat = SendState::AwaitingAnswer;
                        {
                            GuardedLock<qvmutex> count(_send_count);
                            if (_send_count.Get() < 1) _send_count.Increment();
                        }
                        ++sent;
                        _network_io->TraceFrame(item.frame.data(), item.frame.size());
                        _rp_req_items->splice(_rp_req_items->end(), *_rp_req_items, it);
                    } else {
                        LogProcessError("NetworkIO::RealPushNetworkIO::svc", __LINE__, "[RP]超时重发 失败");
                        if (level != 0) LogError("NetworkIO::svc, pull, timeout retry, send failed, \r\n");
                    }
                    break;
                }
                // A new request goes out as soon as the window is free, without an age test. Sent
                // or failed, it moves to the end so the others get their turn first.
                default: {
                    if (!_send_count.IsGreater(1)) break;
                    last_send = now;
                    item.time = now;
                    item.try_times += 1;
                    if (Send(item)) {
                        item.send_stat = SendState::AwaitingAnswer;
                        _send_count.Increment();
                        ++sent;
                        _network_io->TraceFrame(item.frame.data(), item.frame.size());
                    } else {
                        item.send_stat = SendState::SendFailed;
                        if (level != 0) LogError("NetworkIO::svc, pull, send failed\r\n");
                    }
                    _rp_req_items->splice(_rp_req_items->end(), *_rp_req_items, it);
                    break;
                }
            }
            it = next;
        }
        const std::int64_t now = _network_io->Now();
        // Frees a window whose answer never came, which would otherwise block every later send.
        // Only the count is reset; the requests keep their states.
        if (_send_count.Get() > 0 && now - last_send > kStallSeconds) {
            LogProcessError("NetworkIO::RealPushNetworkIO::svc", __LINE__,
                            "[RP]长时间呆滞 " + std::to_string(_send_count.Get()) + " " +
                                std::to_string(_rp_req_items->size()));
            _send_count.Set(0);
            last_send = now;
        }
        }
        for (const auto& item : given_up) _network_io->FetchDataEventNotice(102, COM_PROTO_FAILURE_NOTICE, *item);
        // The pause is taken outside the lock, so the receive thread matches
        // answers meanwhile.
        _passes.fetch_add(1);
        // A pass that sent something is followed at once by the next. An idle one sleeps up to 10
        // ms, or until an answer frees the window and wakes it.
        if (sent == 0) _network_io->_rp_wake.waitFor(std::chrono::milliseconds(10));
    }
    return 0;
}

// Zero while the push channel does not exist.
std::uint64_t NetworkIO::RealPushPasses() const { return _real_push_io ? _real_push_io->Passes() : 0; }

// Checks the frame, finds its request under the list lock and copies what the signals need, then
// frees the window and calls out with the lock released.
void NetworkIO::RealPushNetworkIO::_signalResponse(const std::uint8_t* frame, std::uint32_t length) {
    fw::FrameView view;
    if (!frame || length < fw::kFrameHeaderSize) {
        fgapi::reportFault("wire push frame", "shorter than its header");
        return;
    }
    if (!fgapi::decodeOrReport("wire push frame", "refused", [&] { return fw::DecodeFrame(frame, length, view); }))
        return;
    const stFrameHeader_T& h = view.header;
    // Checked before the matching but acted on after it, so that a malformed answer can still
    // release the request it belongs to.
    const bool consistent = fgapi::decodeOrReport("wire push frame", "body does not hold what its header promises",
                                                  [&] { return consistentFrame(view); });
    std::vector<std::uint8_t> request;
    std::string text;
    std::uint16_t market = 0;
    ReqItemPtr notice;
    ReqItemPtr matched_item;
    bool answered = false;
    {
        ScopedLock queue("_rp_req_item_mutex", *_rp_req_item_mutex, "_signalResponse", 0);
        try {
            for (auto& item : *_rp_req_items) {
                // The serial number alone selects the candidate; its state and type must then
                // agree, or the search ends without a match.
                if (item->serial() != h.serial_number) continue;
                if (item->send_stat != SendState::AwaitingAnswer && item->send_stat != SendState::PartlyAnswered) break;  // no match: handed on as pushed
                // Bit 15 is ignored on both sides. A mismatch leaves the request waiting, and the
                // frame goes on as an unsolicited one.
                if ((item->type() & 0x7FFF) != (h.type & 0x7FFF)) {
                    LogProcessError("NetworkIO::RealPushNetworkIO::_signalResponse", __LINE__,
                                    "序号相同 但对应不上的返回包");
                    break;
                }
                matched_item = item;
                if (!consistent) {
                    // Like a lost answer: resent after its time-out, the lane freed now.
                    item->send_stat = SendState::SendFailed;
                    answered = true;
                    break;
                }
                // Copied under the lock, because the worker may rewrite the serial number or erase
                // the entry as soon as it is released. A filled copy also marks the frame as
                // matched further down.
                request = item->frame;
                text = item->text;
                market = item->market_id;
                if (fw::IsComplete(h)) {
                    item->send_stat = SendState::Answered;
                    answered = true;
                } else {
                    item->send_stat = SendState::PartlyAnswered;
                }
                if (item->notify) notice = item;
                break;
            }
        } catch (...) {
            fgapi::reportDropped("NetworkIO::RealPushNetworkIO::_signalResponse");
        }
    }
    if (_network_io->LogLevel() != 0) _network_io->TraceFrame(frame, length);
    // Only the answer of the request in flight frees the lane.
    if (answered) {
        {
            GuardedLock<qvmutex> count(_send_count);
            // The stall reset may already have set the count to 0, so it must not drop below that.
            if (_send_count.Get() > 0) _send_count.Decrement();
        }
        _network_io->_rp_wake.notify();
    }
    if (matched_item && !consistent) {
        if (_network_io->LogLevel() != 0) LogError("NetworkIO::RealPushNetworkIO::_signalResponse, malformed answer dropped\r\n");
        return;
    }
    const auto payload_length = static_cast<std::int32_t>(view.payload_size);
    if (!request.empty()) {
        // An answer of a bare header has updated the state above but carries nothing to hand on.
        // The caller gets its own request back, header and records, next to the answer.
        if (length != fw::kFrameHeaderSize && (h.type & fw::kFlagResponse)) {
            stFrameHeader_T req_header;
            fw::DecodeHeader(request.data(), request.size(), req_header);
            _network_io->_response_signal(
                text, &req_header, request.size() > fw::kFrameHeaderSize ? request.data() + fw::kFrameHeaderSize : nullptr,
                static_cast<std::int32_t>(request.size() - fw::kFrameHeaderSize), &h, view.payload, payload_length);
            _network_io->AttendMarketStatusIfUnknown(market);
            if (notice) _network_io->FetchDataEventNotice(104, COM_PROTO_FAILURE_NOTICE, *notice);
        }
        return;
    }
    // Unsolicited frames (the live pushes) are handed on only when their body
    // holds what the header promises.
    if (!consistent) {
        if (_network_io->LogLevel() != 0) LogError("NetworkIO::RealPushNetworkIO::_signalResponse, malformed push dropped\r\n");
        return;
    }
    // No request belongs to this frame, so the text is empty and the request pointers are null.
    _network_io->_push_signal(std::string(), nullptr, nullptr, 0, &h, view.payload, payload_length);
}
