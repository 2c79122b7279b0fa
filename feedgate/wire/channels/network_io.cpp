/*
 * Carries requests from their callers to the transport and the answers back to the signals.
 * _execute builds a frame and files it in the queue for its kind; svc, on the task's own thread,
 * sends one-off requests and subscriptions and repeats those left unanswered; _signalResponse,
 * called by the transport once Open has registered it, pairs an answer with its request by serial
 * number. The two sides share the queues, each under its own mutex, and _send_count, the number of
 * requests in flight. A change of market status moves subscriptions between the active and the
 * waiting list.
 */
#include "feedgate/wire/channels/network_io.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "datahelpers/qvlog.h"
#include "feedgate/api/fault_report.h"
#include "feedgate/common/critical_section.h"
#include "feedgate/wire/channels/channel_log.h"
#include "feedgate/wire/channels/real_push_io.h"
#include "feedgate/wire/channels/sync_request_io.h"
#include "feedgate/wire/frame_trace.h"
#include "feedgate/wire/wire_codec.h"

namespace fw = feedgate::wire;
using feedgate::channels::LogError;
using feedgate::channels::LogInfo;
using feedgate::channels::LogProcessError;

namespace {

// Intervals are in seconds, the unit of the services' clock that svc compares them with.
constexpr std::uint32_t kMarketStatusInterval = 30;
constexpr std::uint32_t kFastMarketInterval = 1;
constexpr std::uint16_t kFastMarket = 4;
// Also the value that the status table is filled with when it grows, so a market never heard of
// counts as parked.
constexpr std::int32_t kStatusUnknown = 255;
constexpr std::int32_t kStatusClosed = 3;

// A market whose subscriptions wait: closed, or its status not yet heard.
bool parked(std::int32_t status) { return status == kStatusUnknown || status == kStatusClosed; }

// Leaves the top bit out, so 0x8002 and 0x0002 are the same type; the other bits, flags included,
// must agree. It guards against pairing an answer with a request that merely has the same serial
// number.
bool sameType(std::uint16_t a, std::uint16_t b) { return (a & 0x7FFF) == (b & 0x7FFF); }

// Walks a list once: every item present at the start is visited at most
// once, even when the visitor moves it to the end. The visitor returns
// what to do with the item.
enum class Step { Keep, ToEnd, Remove, Stop };
template <typename Visit>
void walkOnce(std::list<ReqItemPtr>& list, Visit visit) {
    // The count is what ends the walk when items move to the end. With A B C and A sent to the end
    // the list becomes B C A; after A, B and C the count is 0, so A is not met again.
    std::size_t left = list.size();
    auto it = list.begin();
    while (left-- > 0 && it != list.end()) {
        // Taken before the visit: erasing the item would invalidate its iterator, and after a move
        // to the end its successor would be the list's end.
        auto next = std::next(it);
        const Step step = visit(*it);
        if (step == Step::Stop) return;
        if (step == Step::Remove) list.erase(it);
        else if (step == Step::ToEnd) list.splice(list.end(), list, it);
        it = next;
    }
}

}  // namespace

NetworkIO::NetworkIO() : NetworkIO(feedgate::channels::defaultChannelServices()) {}

// The transport is not touched here: answers can arrive only after Open, by which time the push
// lane that _signalResponse hands frames to exists.
NetworkIO::NetworkIO(feedgate::channels::ChannelServices services) : ptask("NetworkIO"), _services(std::move(services)) {
    _real_push_io = std::make_unique<RealPushNetworkIO>(this);
    _sync_request_io = std::make_unique<SyncRequestIO>();
    _sync_request_io->SetOwner(this);
    Start();
    InitLog(1, "NetworkIO", "log", nullptr, 0x300000, 10);
}

NetworkIO::~NetworkIO() {
    // The receiver goes first: the transport's thread hands frames to the
    // push lane, which must not be torn down under a frame. Releasing waits
    // for a delivery under way, and none comes after it. It is released
    // outside the open lock: the answer being delivered may file a request,
    // and filing takes that lock (Open returns at once, as _opened stays set).
    wirelink::Connection receiver;
    {
        GuardedLock<qvmutex> lock(_open_mutex);
        receiver = std::move(_connection);
    }
    receiver.release();
    // The walks test IsRunning before each item, so svc leaves at the next one. Join must return
    // before the lanes and queues go, as the thread still uses members until then.
    Stop();
    Join();
    _real_push_io.reset();
    _sync_request_io.reset();
    GuardedLock<qvmutex> lock(_open_mutex);
    // The transport is stopped last, and only if Open went through, so that start and stop stay
    // paired.
    if (_opened) {
        if (_services.transport.stop) _services.transport.stop();
        _opened = false;
    }
}

// May be called repeatedly; once it has succeeded, further calls do nothing. If starting or
// registering throws, the failure is reported, not passed on, and _opened stays false, so the next
// call tries both steps again.
void NetworkIO::Open() {
    GuardedLock<qvmutex> lock(_open_mutex);
    if (_opened) return;
    try {
        if (_services.transport.start) _services.transport.start();
        if (_services.transport.registerReceiver)
            _connection = _services.transport.registerReceiver(
                [this](const std::uint8_t* frame, std::int32_t length) { _signalResponse(frame, length); });
        _opened = true;
    } catch (...) {
        fgapi::reportDropped("NetworkIO::Open");
        _opened = false;
    }
}

// The lock spans the increment, the wrap and the read, so two callers cannot be given the same
// step. Going back to 0 keeps the number at or below 0x7FFF, within the 16 bits it is returned in.
std::uint16_t NetworkIO::NextSerial() {
    GuardedLock<qvmutex> lock(_serial_no);
    const std::int32_t before = _serial_no.Increment();
    if (before >= 0x7FFF) _serial_no.Set(0);
    return static_cast<std::uint16_t>(_serial_no.Get());
}

// Level 0 returns before the frame is decoded, so tracing costs next to nothing when it is off; a
// frame that cannot be decoded leaves no trace line.
void NetworkIO::TraceFrame(const std::uint8_t* frame, std::size_t length) {
    const int level = LogLevel();
    if (level == 0) return;
    fw::FrameView view;
    if (!fw::DecodeFrame(frame, length, view)) return;
    LogInfo(fw::FormatFrameTrace(&view.header, view.payload, view.payload_size, static_cast<int>(length), level) + "\r\n");
}

// Returns 0 when the request is queued, which does not mean sent, and -1 when it is refused: no
// attend entry, a push flag that differs from the entry's, too many records or a full queue. The
// order of the tests decides the lane: the two internal types and the push channel are picked by
// wire type first, and only the rest are split into one-off requests and subscriptions by
// attend->push.
int NetworkIO::_execute(bool push, std::uint16_t market, std::uint16_t wire_type, const void* records,
                        std::size_t record_size, std::size_t record_count, const std::string& text, bool notify,
                        const std::shared_ptr<_stATTENDDATA>& attend) {
    if (!attend || push != attend->push) return -1;
    if (record_count > fw::kMaxRecordNumber) return -1;
    auto item = std::make_shared<_stREQITEM>();
    const std::int64_t now = Now();
    item->market_id = market;
    item->attend = attend;
    item->text = text;
    item->notify = notify;
    item->interval = wire_type == fw::kTypeMarketStatus ? kMarketStatusInterval
                     : market == kFastMarket            ? kFastMarketInterval
                                                        : 3;
    // Backdating makes a status subscription due at once: filed at 100 it carries 70, and 100 - 70
    // reaches its interval of 30. Another subscription with interval 3 filed at 100 is first due
    // at 103. One-off requests are not held back by this time before their first send.
    item->time = wire_type == fw::kTypeMarketStatus ? now - kMarketStatusInterval : now;
    // The flag comes back in the answer's type and tells _signalResponse which list to search.
    const std::uint16_t type = attend->push ? static_cast<std::uint16_t>(wire_type | fw::kFlagSubscription) : wire_type;
    fw::EncodeHeader(item->frame, fw::MakeRequestHeader(type, false, static_cast<std::uint16_t>(record_count)));
    const auto* bytes = static_cast<const std::uint8_t*>(records);
    if (bytes) item->frame.insert(item->frame.end(), bytes, bytes + record_size * record_count);
    const _stREQKEY key = item->key();

    // This queue and the next are not served by svc, so nothing wakes it here.
    if (wire_type == fw::kTypeInternalUrlFetch) {
        GuardedLock<qvmutex> lock(_sync_req_mutex);
        if (_sync_req_items.size() >= kMaxQueuedRequests) return -1;
        _sync_req_items.push_back(item);
        return 0;
    }
    if (wire_type == fw::kTypeInternalHistoryDownload) {
        GuardedLock<qvmutex> lock(_task_req_mutex);
        if (_task_req_items.size() >= kMaxQueuedRequests) return -1;
        _task_req_items.push_back(item);
        return 0;
    }
    if (wire_type & fw::kFlagRealPush) {
        // The item enters the queue and the map under both locks, so AttendDataRelease, which
        // takes the same two, sees it in both or in neither.
        ScopedLock prepare("_rp_prepare_req_item_mutex", _rp_prepare_req_item_mutex, "_execute", 0);
        if (_rp_prepare_req_items.size() >= kMaxQueuedRequests) return -1;
        _rp_prepare_req_items.push_back(item);
        ScopedLock map("_rp_req_item_map_mutex", _rp_req_item_map_mutex, "_execute", 0);
        _rp_req_item_map[key] = item;
        _rp_wake.notify();
        return 0;
    }
    if (!attend->push) {
        GuardedLock<qvmutex> prepare(_prepare_req_mutex);
        if (_prepare_req_items.size() >= kMaxQueuedRequests) return -1;
        _prepare_req_items.push_back(item);
        GuardedLock<qvmutex> map(_req_item_map_mutex);
        // The map names the latest request for a key. An older one with the same key stays queued
        // and is still sent, which is why svc compares the item before it erases a map entry.
        _req_item_map[key] = item;
        _wake.notify();
        return 0;
    }
    // A subscription: parked while its market is closed or its status not
    // yet heard, except the market-status subscription itself. Before the
    // open it goes out: the pre-open quotes are the day's first, and the
    // open then shows at the subscription's next turn, not only when the
    // status subscription hears it, up to half a minute later. The status is
    // read before _push_req_mutex is taken (SetMarketStatus nests them the
    // other way).
    const std::int32_t status = GetMarketStatus(market);
    const bool park = wire_type != fw::kTypeMarketStatus && parked(status);
    {
        GuardedLock<qvmutex> lock(_push_req_mutex);
        if (_push_req_items.size() >= kMaxQueuedRequests) return -1;
        // An earlier subscription with the same key is taken out of whichever list holds it, so
        // filing again replaces it instead of doubling the traffic. Quote lists with a text skip
        // this and may stand side by side.
        if (!(wire_type == fw::kTypeQuoteList && !text.empty())) {
            auto old = _push_req_item_map.find(key);
            if (old != _push_req_item_map.end()) {
                _push_req_items.remove(old->second);
                _wait_req_items.remove(old->second);
            }
        }
        (park ? _wait_req_items : _push_req_items).push_back(item);
        _push_req_item_map[key] = item;
        _wake.notify();
    }
    // A subscription parked on a status nobody has asked for would wait
    // until some one-off answer about its market happened to come (a custom
    // group of one market's shares showed no price for minutes): ask for the
    // status now. Outside _push_req_mutex, which the status request takes.
    if (park && status == kStatusUnknown) AttendMarketStatusIfUnknown(market);
    return 0;
}

// Each send, a repeat included, writes a new serial number into the frame, so a late answer to an
// earlier try no longer matches. False means there is no transport function or it returned less
// than 1; the caller sets the item's state.
bool NetworkIO::SendItem(_stREQITEM& item) {
    const std::uint16_t serial = NextSerial();
    fw::WriteSerialNumber(item.frame, serial);
    const std::uint32_t route = item.market_id;
    return _services.transport.send &&
           _services.transport.send(&route, item.frame.data(), static_cast<std::int32_t>(item.frame.size())) >= 1;
}

// One pass admits prepared requests, walks the one-off requests, raises notices, walks the
// subscriptions and checks for a stall. One-off requests are walked first, so they get the free
// lane ahead of subscriptions.
int NetworkIO::svc() {
    std::int64_t last_send = 0;
    while (IsRunning()) {
        int sent = 0;
        // Requests given up in this cycle; their notices are raised after the
        // walk, with no channel lock held, so that a slot may file requests.
        std::vector<ReqItemPtr> given_up;
        // Admission of the one-off requests. The send queue takes no more
        // than its cap; the rest waits in the prepare queue.
        bool prepared;
        {
            GuardedLock<qvmutex> lock(_prepare_req_mutex);
            // Looking under the prepare lock alone spares _req_mutex, which the answer side also
            // needs, when nothing is waiting.
            prepared = !_prepare_req_items.empty();
        }
        if (prepared) {
            // Prepare lock before queue lock, the same order as in _signalResponse, where the two
            // queues are joined.
            GuardedLock<qvmutex> prepare(_prepare_req_mutex);
            GuardedLock<qvmutex> queue(_req_mutex);
            while (!_prepare_req_items.empty() && _req_items.size() < kMaxQueuedRequests) {
                _req_items.push_back(_prepare_req_items.front());
                _prepare_req_items.pop_front();
            }
        }
        {
            GuardedLock<qvmutex> queue(_req_mutex);
            // The whole walk holds _req_mutex. An answer that comes in on another thread while
            // SendItem is still returning therefore waits, and finds the item already
            // AwaitingAnswer and counted in flight.
            walkOnce(_req_items, [&](const ReqItemPtr& item) {
                if (!IsRunning()) return Step::Stop;
                const std::int64_t now = Now();
                switch (item->send_stat) {
                    case SendState::Answered: {
                        GuardedLock<qvmutex> map(_req_item_map_mutex);
                        auto found = _req_item_map.find(item->key());
                        // The entry may by now belong to a newer request with the same key; that
                        // one must stay findable.
                        if (found != _req_item_map.end() && found->second == item) _req_item_map.erase(found);
                        return Step::Remove;
                    }
                    // The item keeps its serial number, by which the following parts find it.
                    case SendState::PartlyAnswered:
                        return Step::ToEnd;
                    case SendState::AwaitingAnswer:
                    case SendState::SendFailed: {
                        const std::int64_t age = now - item->time;
                        if (age < kResendSeconds) return Step::Keep;
                        // The first send counts as a try as well, so kMaxTries is the total number
                        // of sends, not of repeats.
                        if (item->try_times >= kMaxTries) {
                            if (LogLevel() != 0)
                                LogInfo("NetworkIO::svc, timeout retry failed, ri->try_times:" + std::to_string(item->try_times) +
                                        ", ri->send_stat:" + std::to_string(static_cast<int>(item->send_stat)) +
                                        ", _send_count:" + std::to_string(_send_count.Get()) + "\r\n");
                            given_up.push_back(item);
                            {
                                GuardedLock<qvmutex> count(_send_count);
                                if (_send_count.Get() > 0) _send_count.Decrement();
                            }
                            return Step::Remove;
                        }
                        // With no room in the lane the item keeps its place and its try count, and
                        // a later pass looks at it again.
                        if (!_send_count.IsGreater(1)) return Step::Keep;
                        last_send = now;
                        // Set before the send, so a repeat that fails also uses up a try and waits
                        // another kResendSeconds.
                        item->time = now;
                        item->try_times += 1;
                        if (SendItem(*item)) {
                            item->send_stat = SendState::AwaitingAnswer;
                            {
                                GuardedLock<qvmutex> count(_send_count);
                                // The earlier try may still be counted, so a repeat adds to the
                                // count only when it stands at 0.
                                if (_send_count.Get() < 1) _send_count.Increment();
                            }
                            ++sent;
                            TraceFrame(item->frame.data(), item->frame.size());
                            return Step::ToEnd;
                        }
                        LogProcessError("NetworkIO::svc", __LINE__, "超时重发 失败");
                        if (LogLevel() != 0) LogError("NetworkIO::svc, pull, timeout retry, send failed, \r\n");
                        return Step::Keep;
                    }
                    default: {
                        if (!_send_count.IsGreater(1)) return Step::Keep;
                        last_send = now;
                        item->time = now;
                        item->try_times += 1;
                        if (SendItem(*item)) {
                            item->send_stat = SendState::AwaitingAnswer;
                            _send_count.Increment();
                            ++sent;
                            TraceFrame(item->frame.data(), item->frame.size());
                        } else {
                            // A failed first send is not counted in flight. From here on the item
                            // takes the time-out branch above, which repeats it or gives it up.
                            item->send_stat = SendState::SendFailed;
                            if (LogLevel() != 0) LogError("NetworkIO::svc, pull, send failed\r\n");
                        }
                        return Step::ToEnd;
                    }
                }
            });
        }
        for (const auto& item : given_up) FetchDataEventNotice(102, COM_PROTO_FAILURE_NOTICE, *item);
        {
            GuardedLock<qvmutex> subs(_push_req_mutex);
            walkOnce(_push_req_items, [&](const ReqItemPtr& item) {
                if (!IsRunning()) return Step::Stop;
                const std::int64_t now = Now();
                // Releasing an attend entry only lowers the count that the item shares with it;
                // the subscription itself is dropped here, on the next walk that meets it.
                if (!item->attend || item->attend->ref_count == 0) {
                    auto found = _push_req_item_map.find(item->key());
                    if (found != _push_req_item_map.end() && found->second == item) _push_req_item_map.erase(found);
                    return Step::Remove;
                }
                // Subscriptions have no limit of tries: after the time-out the item becomes New
                // again, its place in the lane is freed and it goes behind the others.
                if (item->send_stat == SendState::AwaitingAnswer) {
                    if (now - item->time < kResendSeconds) return Step::Keep;
                    item->send_stat = SendState::New;
                    GuardedLock<qvmutex> count(_send_count);
                    if (_send_count.Get() > 0) _send_count.Decrement();
                    return Step::ToEnd;
                }
                if (!_send_count.IsGreater(1)) return Step::Keep;
                // Answered subscriptions stay in the list, and this test is what repeats them. The
                // interval runs from the last send, not from the answer: sent at 100 with interval
                // 3 and answered at 101, it is due again at 103.
                if (now - item->time < static_cast<std::int64_t>(item->interval)) return Step::Keep;
                last_send = now;
                if (SendItem(*item)) {
                    if (_push_send_failing) {
                        _push_send_failing = false;
                        LogProcessError("NetworkIO::svc", __LINE__, "模拟推数 恢复");
                        if (LogLevel() != 0) LogError("NetworkIO::svc, push, sent again\r\n");
                    }
                    item->time = now;
                    item->send_stat = SendState::AwaitingAnswer;
                    _send_count.Increment();
                    ++sent;
                    TraceFrame(item->frame.data(), item->frame.size());
                    return Step::ToEnd;
                }
                // One line when the market server stops taking frames and
                // one when it takes them again, not one per try.
                if (!_push_send_failing) {
                    _push_send_failing = true;
                    LogProcessError("NetworkIO::svc", __LINE__, "模拟推数 失败");
                    if (LogLevel() != 0) LogError("NetworkIO::svc, push, send failed\r\n");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return Step::Keep;
            });
        }
        // Stall check: a lane with an answer outstanding and no send for a
        // minute is freed.
        const std::int64_t now = Now();
        if (_send_count.Get() > 0 && now - last_send > kStallSeconds) {
            std::size_t push_len, req_len;
            {
                GuardedLock<qvmutex> subs(_push_req_mutex);
                push_len = _push_req_items.size();
            }
            {
                GuardedLock<qvmutex> queue(_req_mutex);
                req_len = _req_items.size();
            }
            LogProcessError("NetworkIO::svc", __LINE__,
                            "长时间呆滞 " + std::to_string(_send_count.Get()) + " " + std::to_string(push_len) + " " +
                                std::to_string(req_len));
            // Only the count is reset. Items that still await an answer keep their state and go by
            // their own time-outs, and setting last_send starts a new waiting period.
            _send_count.Set(0);
            last_send = now;
        }
        _send_passes.fetch_add(1);
        // A pass that sent something is followed by another at once. Otherwise a new request or an
        // answer ends the wait early, and the limit of 10 ms makes sure that intervals and
        // time-outs, which notify nobody, are noticed.
        if (sent == 0) _wake.waitFor(std::chrono::milliseconds(10));
    }
    return 0;
}

// Works in three stages: check the frame, find and update its request under the queue's lock, then
// free the lane and raise the signals with that lock released. Slots may therefore file new
// requests, which take the same locks.
void NetworkIO::_signalResponse(const std::uint8_t* frame, std::int32_t length) {
    fw::FrameView view;
    if (!frame || length < static_cast<std::int32_t>(fw::kFrameHeaderSize)) {
        fgapi::reportFault("wire frame", "shorter than its header");
        return;
    }
    if (!fgapi::decodeOrReport("wire frame", "refused", [&] {
            return fw::DecodeFrame(frame, static_cast<std::size_t>(length), view);
        }))
        return;
    const stFrameHeader_T& h = view.header;
    if (IsSignInAnswer(h.type, view.payload, view.payload_size)) ResumeAfterSignIn();
    // Push-channel frames are not paired by serial number here; the push lane gets the whole
    // frame, header included.
    if (fw::IsPushChannelType(h.type)) {
        _real_push_io->_signalResponse(frame, static_cast<std::uint32_t>(length));
        return;
    }
    // A body that does not hold what its header promises is never handed on.
    const bool consistent = view.payload_size == 0 || fgapi::decodeOrReport("wire answer", "body does not hold what its header promises",
                                                                            [&] { return fw::CheckFrame(view); });

    // The request's frame and text are copied under the lock because the signals run after it is
    // released, and because a subscription's frame may be rewritten for its next send before the
    // slots see the one that was answered.
    ReqItemPtr found;
    std::vector<std::uint8_t> request;
    std::string text;
    bool part = false;
    bool keep_for_notice = false;
    if (h.type & fw::kFlagSubscription) {
        GuardedLock<qvmutex> subs(_push_req_mutex);
        for (auto& item : _push_req_items) {
            // Only a subscription in flight can match, so a second answer with the same serial
            // number finds nothing.
            if (item->send_stat != SendState::AwaitingAnswer || item->serial() != h.serial_number) continue;
            if (!sameType(item->type(), h.type)) {
                LogProcessError("NetworkIO::_signalResponse", __LINE__, "序号相同 但对应不上的返回包");
                break;
            }
            found = item;
            if (!consistent) {
                item->send_stat = SendState::New;  // sent again at its next interval
                break;
            }
            request = item->frame;
            text = item->text;
            item->send_stat = SendState::Answered;
            // Prepares the frame for the next send from what this answer brought; not worth doing
            // once nobody holds the subscription or when the request has no records.
            if (item->attend && item->attend->ref_count > 0 && item->recordsLength() > 0)
                UpdateRequestFromResponse(item->frame, h, view.payload, static_cast<std::int32_t>(view.payload_size));
            keep_for_notice = item->notify;
            break;
        }
    } else {
        GuardedLock<qvmutex> queue(_req_mutex);
        for (auto& item : _req_items) {
            // PartlyAnswered is accepted too, since the later parts of an answer carry the serial
            // number of the first.
            if ((item->send_stat != SendState::AwaitingAnswer && item->send_stat != SendState::PartlyAnswered) || item->serial() != h.serial_number) continue;
            if (!sameType(item->type(), h.type)) {
                LogProcessError("NetworkIO::_signalResponse", __LINE__, "序号相同 但对应不上的返回包");
                break;
            }
            found = item;
            if (!consistent) {
                item->send_stat = SendState::SendFailed;  // resent after its time-out, or given up after its tries
                break;
            }
            request = item->frame;
            text = item->text;
            // An incomplete answer keeps the lane occupied; it is freed further down, when the
            // last part arrives.
            part = !fw::IsComplete(h);
            item->send_stat = part ? SendState::PartlyAnswered : SendState::Answered;
            keep_for_notice = item->notify;
            break;
        }
    }
    if (found && !consistent) {
        // Treated like a lost answer, but the lane is freed at once.
        if (LogLevel() != 0) LogError("NetworkIO::_signalResponse, malformed answer dropped\r\n");
        {
            GuardedLock<qvmutex> count(_send_count);
            if (_send_count.Get() > 0) _send_count.Decrement();
        }
        _wake.notify();
        return;
    }
    // The copy is made only for a consistent match, and a frame has at least its header, so an
    // empty copy means no match.
    const bool matched = !request.empty();

    // One history answer can also serve waiting requests for the same id, period and time that ask
    // for no more rows. If the answered request had rows -500, a waiting one with -200 is covered,
    // as 500 >= 200, while one with -800 is not. Covered requests are adjusted by the answer, so
    // the same rows are not fetched twice.
    if (h.type == (fw::kTypeHistory | fw::kFlagResponse) && matched) {
        {
            GuardedLock<qvmutex> prepare(_prepare_req_mutex);
            GuardedLock<qvmutex> queue(_req_mutex);
            // Requests not yet admitted by svc are brought in first, so that the search below
            // covers them as well.
            _req_items.splice(_req_items.end(), _prepare_req_items);
        }
        fw::HisReq answered;
        feedgate::ByteReader in(request.data() + fw::kFrameHeaderSize, request.size() - fw::kFrameHeaderSize);
        if (request.size() >= fw::kFrameHeaderSize + fw::kHisReqSize && fw::Decode(in, answered)) {
            GuardedLock<qvmutex> queue(_req_mutex);
            for (auto it = _req_items.begin(); it != _req_items.end();) {
                _stREQITEM& other = **it;
                fw::HisReq waiting;
                feedgate::ByteReader win(other.records(), static_cast<std::size_t>(other.recordsLength()));
                // Only New items qualify: one already sent has its own answer coming. The row
                // counts are widened before the sign is changed, because negating the smallest
                // 32-bit value would overflow.
                const bool covered = other.type() == fw::kTypeHistory && other.send_stat == SendState::New &&
                                     fw::Decode(win, waiting) && waiting.rows < 0 && waiting.cid == answered.cid &&
                                     waiting.period == answered.period && waiting.time == answered.time &&
                                     answered.rows < 0 && -static_cast<std::int64_t>(answered.rows) >= -static_cast<std::int64_t>(waiting.rows);
                if (covered) {
                    UpdateRequestFromResponse(other.frame, h, view.payload, static_cast<std::int32_t>(view.payload_size));
                    fw::HisReq after;
                    feedgate::ByteReader ain(other.records(), static_cast<std::size_t>(other.recordsLength()));
                    // No rows left means the answer held all that was asked for, so the request
                    // goes without being sent; otherwise it stays queued with the rest.
                    if (fw::Decode(ain, after) && after.rows == 0) {
                        it = _req_items.erase(it);
                        continue;
                    }
                }
                ++it;
            }
        }
    }

    TraceFrame(frame, static_cast<std::size_t>(length));

    // Only the answer of the request in flight frees the lane.
    if (matched && !part) {
        {
            GuardedLock<qvmutex> count(_send_count);
            if (_send_count.Get() > 0) _send_count.Decrement();
        }
        _wake.notify();
    }
    // Reached by an answer whose request has been sent again under a new number, has been given up
    // or has another type. No signal is raised and the lane's count stays as it is.
    if (!matched) {
        LogProcessError("NetworkIO::_signalResponse", __LINE__, "数据为空 0x00000000");
        return;
    }
    if (view.payload_size > 0 && (h.type & fw::kFlagResponse)) {
        stFrameHeader_T req_header;
        fw::DecodeHeader(request.data(), request.size(), req_header);
        const std::uint8_t* req_records =
            request.size() > fw::kFrameHeaderSize ? request.data() + fw::kFrameHeaderSize : nullptr;
        const std::int32_t req_length = static_cast<std::int32_t>(request.size() - fw::kFrameHeaderSize);
        // Bits 12 and 13 of the type choose the signal: 0x9002 gives 9 & 3 = 1, the login signal,
        // and 0x8002 gives 8 & 3 = 0, the push or response signal. Values 2 and 3 raise none.
        const std::int32_t family = (h.type >> 12) & 0x3;
        const bool subscription = (h.type & fw::kFlagSubscription) != 0;
        if (family == 1) {
            _login_signal(text, &req_header, req_records, req_length, &h, view.payload,
                          static_cast<std::int32_t>(view.payload_size));
        } else if (family == 0) {
            (subscription ? _push_signal : _response_signal)(text, &req_header, req_records, req_length, &h,
                                                              view.payload,
                                                              static_cast<std::int32_t>(view.payload_size));
            AttendMarketStatusIfUnknown(found->market_id);
        }
    }
    // Raised for each matched answer, parts included, when the request was filed with notify. The
    // item is set here, because unmatched frames have returned above.
    if (keep_for_notice) FetchDataEventNotice(104, COM_PROTO_FAILURE_NOTICE, *found);
}

// The market number itself serves as the id of the status entry. The entry is added before the
// request is made, because _execute refuses a subscription whose attend entry is not registered
// for push, and the check before it keeps repeated calls from adding further references.
void NetworkIO::AttendMarketStatusIfUnknown(std::uint16_t market) {
    if (market == 0 || GetMarketStatus(market) != kStatusUnknown) return;
    if (CheckAttendData(market, fw::kTypeMarketStatus, 0)) return;
    AddAttendData(market, fw::kTypeMarketStatus, 0);
    RequestMarketStatusData(market, std::string(), true);
}

std::int32_t NetworkIO::GetMarketStatus(std::uint16_t market) {
    GuardedLock<qvmutex> lock(_market_status_mutex);
    // Reading may grow the table: asking an empty one for market 7 makes 8 entries, each 255. The
    // getter therefore needs the lock as much as a writer does.
    if (_market_status.size() <= market) _market_status.resize(static_cast<std::size_t>(market) + 1, kStatusUnknown);
    return _market_status[market];
}

// The last turns are filed after the status lock is released, so the queue locks they need are not
// nested inside it.
void NetworkIO::SetMarketStatus(std::uint16_t market, std::int32_t status) {
    std::vector<ReqItemPtr> last_turns;
    {
        GuardedLock<qvmutex> lock(_market_status_mutex);
        last_turns = ChangeMarketStatus(market, status);
    }
    if (!last_turns.empty()) FileLastTurns(last_turns);
}

// Must be called with _market_status_mutex held. Only crossing between parked and not parked moves
// subscriptions: 255 to 3 just stores the value, 3 to 1 puts the market's waiting items back into
// the active list, and 1 to 3 parks them and returns those owed a last turn.
std::vector<ReqItemPtr> NetworkIO::ChangeMarketStatus(std::uint16_t market, std::int32_t status) {
    std::vector<ReqItemPtr> last_turns;
    if (_market_status.size() <= market) _market_status.resize(static_cast<std::size_t>(market) + 1, kStatusUnknown);
    const std::int32_t old = _market_status[market];
    if (old == status) return last_turns;
    if (parked(old) && !parked(status)) {
        GuardedLock<qvmutex> subs(_push_req_mutex);
        for (auto it = _wait_req_items.begin(); it != _wait_req_items.end();) {
            // Taken before the splice, after which the iterator walks the other list.
            auto next = std::next(it);
            if ((*it)->market_id == market) _push_req_items.splice(_push_req_items.end(), _wait_req_items, it);
            it = next;
        }
        _wake.notify();
    } else if (!parked(old) && parked(status)) {
        GuardedLock<qvmutex> subs(_push_req_mutex);
        for (auto it = _push_req_items.begin(); it != _push_req_items.end();) {
            auto next = std::next(it);
            const std::uint16_t type = (*it)->type();
            // The status subscription stays active, with or without the flag in its type; were it
            // parked too, the next open would not be heard through it.
            if ((*it)->market_id == market && type != fw::kTypeMarketStatus &&
                type != (fw::kTypeMarketStatus | fw::kFlagSubscription)) {
                // A group's quotes are the exception: their one-off answer
                // files the group's subscription anew, beside this one,
                // so each close would double them.
                const bool groupQuotes =
                    (type & ~fw::kFlagSubscription) == fw::kTypeQuoteList && !(*it)->text.empty();
                if (!groupQuotes) last_turns.push_back(*it);
                _wait_req_items.splice(_wait_req_items.end(), _push_req_items, it);
            }
            it = next;
        }
    }
    // Stored last but under the same lock, so a reader of the status waits until the lists have
    // been changed.
    _market_status[market] = status;
    return last_turns;
}

// A page's last subscription answer may be from well before the close (a
// lane held by a stalled answer sends nothing for a minute at a time), and
// a parked subscription is not sent again until the next open: each one
// gets one last turn, as a one-off request, so that its page ends the day
// with the closing figures.
void NetworkIO::FileLastTurns(const std::vector<ReqItemPtr>& subscriptions) {
    const std::int64_t now = Now();
    std::vector<ReqItemPtr> turns;
    for (const ReqItemPtr& subscription : subscriptions) {
        if (!subscription->attend) continue;
        auto turn = std::make_shared<_stREQITEM>();
        turn->market_id = subscription->market_id;
        turn->time = now;
        turn->text = subscription->text;
        // The same request without the subscription flag.
        const stFrameHeader_T header = subscription->header();
        fw::EncodeHeader(turn->frame, fw::MakeRequestHeader(
                                          static_cast<std::uint16_t>(header.type & ~fw::kFlagSubscription), false,
                                          header.record_number));
        if (const std::uint8_t* records = subscription->records())
            turn->frame.insert(turn->frame.end(), records, records + subscription->recordsLength());
        // A private copy, because the subscription goes on using the shared entry. With push false
        // the turn counts as a one-off request, and a ref_count of 0 does no harm, as the walk
        // over one-off requests does not look at it.
        auto attend = std::make_shared<_stATTENDDATA>(*subscription->attend);
        attend->push = false;
        attend->ref_count = 0;
        turn->attend = std::move(attend);
        turns.push_back(std::move(turn));
    }
    // Prepare lock before map lock, as for one-off requests in _execute.
    GuardedLock<qvmutex> prepare(_prepare_req_mutex);
    GuardedLock<qvmutex> map(_req_item_map_mutex);
    for (ReqItemPtr& turn : turns) {
        // A full queue ends the filing; the remaining subscriptions get no last turn and simply
        // stay parked.
        if (_prepare_req_items.size() >= kMaxQueuedRequests) break;
        // The map entry is made first, because the push below moves the pointer out and leaves it
        // null.
        _req_item_map[turn->key()] = turn;
        _prepare_req_items.push_back(std::move(turn));
    }
    _wake.notify();
}

// Kind 102 is raised for a request given up after its tries, 104 for one that was answered.
// Exceptions from a slot are caught and reported here, since this runs on the task's thread or the
// transport's, and neither should end because of a slot. The header passed is a local copy, valid
// only during the call.
void NetworkIO::FetchDataEventNotice(std::int32_t kind, eComProtoType_T proto, const _stREQITEM& item) {
    try {
        const stFrameHeader_T header = item.header();
        _event_notice_signal(item.text, &header, item.records(), item.recordsLength(), proto, kind);
    } catch (...) {
        fgapi::reportDropped("NetworkIO::FetchDataEventNotice");
        if (LogLevel() != 0) LogError("NetworkIO::FetchDataEventNotice, exception!\r\n");
    }
}

// Leaves only a mark for the task to find. Cancelling one number twice leaves a single mark, and a
// negative number is stored as its unsigned 32-bit form, the type that IsTaskCancelled looks up.
void NetworkIO::CancelBackgroundTask(std::int32_t request_no) {
    GuardedLock<qvmutex> lock(_cancelled_tasks_mutex);
    _cancelled_tasks.insert(static_cast<std::uint32_t>(request_no));
}

// A cancel is consumed by the task that sees it, so a later request that
// happens to get the same number runs.
bool NetworkIO::IsTaskCancelled(std::uint32_t request_no) {
    GuardedLock<qvmutex> lock(_cancelled_tasks_mutex);
    // Asking removes the mark: after one cancel the first call gives true and the second false, so
    // a task must remember the answer.
    return _cancelled_tasks.erase(request_no) > 0;
}

// Takes one lock at a time, so it cannot disturb the lock order used elsewhere. The sizes come
// from slightly different moments: a request that moves from prepare to send in between may be
// counted twice or not at all.
NetworkIO::QueueSizes NetworkIO::Sizes() {
    QueueSizes s{};
    {
        GuardedLock<qvmutex> lock(_prepare_req_mutex);
        s.prepare = _prepare_req_items.size();
    }
    {
        GuardedLock<qvmutex> lock(_req_mutex);
        s.send = _req_items.size();
    }
    {
        GuardedLock<qvmutex> lock(_push_req_mutex);
        s.push = _push_req_items.size();
        s.wait = _wait_req_items.size();
    }
    {
        GuardedLock<qvmutex> lock(_rp_prepare_req_item_mutex);
        s.rp_prepare = _rp_prepare_req_items.size();
    }
    {
        GuardedLock<qvmutex> lock(_rp_req_item_mutex);
        s.rp_send = _rp_req_items.size();
    }
    {
        GuardedLock<qvmutex> lock(_sync_req_mutex);
        s.sync = _sync_req_items.size();
    }
    {
        GuardedLock<qvmutex> lock(_task_req_mutex);
        s.task = _task_req_items.size();
    }
    return s;
}
