/*
 * Serves the market-data protocol on the loopback address against a simulated clock. Each
 * connection has a reader thread that cuts the byte stream into frames, takes sign-in in two steps
 * (authentication, then login) and answers data requests through Answers; full sorts go to a queue
 * with its own thread. A pusher sends live frames to subscribers and a ranker prepares quotes and
 * rankings. Shared state lies under Impl::mutex, which must not be held while Answers works,
 * because its status callback takes the same mutex. Tests steer the clock, statuses and faults
 * through the MarketSim methods at the end.
 */
#include "market_sim.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "answers.h"
#include "feedgate/wire/wire_codec.h"
#include "sim_time.h"
#include "stream_format.h"
#include "testkit/world/world.h"

namespace testkit::marketsim {
namespace fw = feedgate::wire;
namespace stream = wirelink::stream;

namespace {

// One live subscription, stored in Session::subs under (kind, id). Subscribing again with the same
// kind and commodity replaces the entry, so a commodity has one history period per connection at a
// time.
struct PushSub {
    std::uint16_t kind = 0;  // 0x4802, 0x4804, 0x4805, 0x4808
    std::uint32_t id = 0;
    std::int8_t period = 0;
    DealsSent deals;  // deal pushes: what the subscriber has had
};

// One client connection. It is shared by the session list, its reader, queued full sorts and
// delayed answers, so it outlives whichever of them finishes first. The descriptor is only shut
// down by closeSession; stop closes it after the reader has been joined.
struct Session {
    int fd = -1;
    std::mutex write_mutex;
    std::atomic<bool> open{true};
    bool authed = false;
    bool signed_in = false;
    std::thread reader;
    std::mutex subs_mutex;
    std::map<std::pair<std::uint16_t, std::uint32_t>, PushSub> subs;

    // Sends one frame whole. The reader, pusher, full sorter and delayed answers may write to the
    // same connection, and holding write_mutex to the last byte keeps their frames from mixing.
    // False means the session was closed or a send failed. With prefixed false the bytes go out
    // without a length in front.
    bool write(const std::vector<std::uint8_t>& frame, bool prefixed = true) {
        std::lock_guard lock(write_mutex);
        if (!open) return false;
        std::vector<std::uint8_t> out;
        if (prefixed) {
            out.resize(stream::kLengthPrefixSize);
            stream::putLength(out.data(), static_cast<std::uint32_t>(frame.size()));
        }
        out.insert(out.end(), frame.begin(), frame.end());
        const std::uint8_t* p = out.data();
        std::size_t left = out.size();
        // A send may take only part of the bytes, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE would by
        // default end the process.
        while (left > 0) {
            const ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
            if (n <= 0) return false;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        return true;
    }
};

// Wraps a body as a complete message in a single frame, hence split 1 marked as the end. Answers
// carry the serial number of their request so that a client can match them out of order; pushes
// pass 0.
std::vector<std::uint8_t> frameOf(std::uint16_t type, std::uint16_t serial, std::uint16_t records,
                                  std::uint8_t return_code, const std::vector<std::uint8_t>& body) {
    stFrameHeader_T h;
    h.type = type;
    h.serial_number = serial;
    h.return_code = return_code;
    h.split_number = 1;
    h.split_end = 1;
    h.record_number = records;
    h.record_end = 1;
    std::vector<std::uint8_t> frame;
    fw::EncodeHeader(frame, h);
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

// A fault to play on coming requests. Type 0 matches any request type, times is how many uses are
// left, and delay_ms matters only to Action::Delay.
struct ScriptEntry {
    std::uint16_t type;
    Action action;
    int times;
    int delay_ms;
};

}  // namespace

struct MarketSim::Impl {
    SimConfig config;
    Answers answers;

    // Also tells whether the server runs: -1 means not started or stopped, and both start and stop
    // check it first.
    int listen_fd = -1;
    std::uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::thread pusher;
    std::thread ranker;
    // Full sorts are answered one after the other on a thread of their own:
    // a first ranking of the day reads every member's minutes, and the
    // connection's other requests (a sorted page, quotes) are answered
    // meanwhile, as a market's server answers each request when it is
    // ready (answers carry their request's serial number).
    std::thread fullSorter;
    struct FullSortAsked {
        std::shared_ptr<Session> session;
        std::vector<std::uint8_t> frame;
        Action action;
        int delay_ms;
    };
    std::deque<FullSortAsked> fullSortsAsked;  // under mutex

    // The trim in handle waits for twice this number and then drops the oldest 50000 at once. The
    // log so swings between 50000 and 100000 frames, and the cost of moving the rest is spread
    // over many requests.
    static constexpr std::size_t kReceivedKept = 50000;

    mutable std::mutex mutex;  // sessions, script, received, clock, statuses
    // Shared by the pusher, the ranker, the full sorter and awaitQuotesAtHand, each with its own
    // predicate. Notify all of them: a single notification could land on a waiter whose predicate
    // is still false.
    std::condition_variable wake;
    std::list<std::shared_ptr<Session>> sessions;
    std::deque<ScriptEntry> script;
    std::vector<ReceivedFrame> received;
    // Threads holding back scripted answers; stop joins them before it closes the connections.
    std::vector<std::thread> delayed;
    std::map<std::uint16_t, int> fixed_status;
    std::set<std::string> cookies;
    int sign_ins = 0;
    // Whether the quotes a start works out (SimConfig::quotes_at_start) are
    // at hand; under `mutex`, told through `wake`.
    bool quotes_at_hand = false;
    int refused = 0;
    int cookie_serial = 0;

    // The market's time at the real instant base_real. The two belong together: the clock is
    // base_time plus the real time since base_real multiplied by the speed, so changing one alone
    // makes it jump.
    std::uint64_t base_time = 0;
    std::chrono::steady_clock::time_point base_real = std::chrono::steady_clock::now();

    // The status callback locks `mutex` itself, and std::mutex is not recursive, so code that
    // holds it must call statusLocked directly and not go through an Answers method that asks for
    // a status. Without a configured start time the clock begins at 09:35 (minute 575) of the
    // world's last trading day.
    Impl(const world::World& w, SimConfig c)
        : config(std::move(c)), answers(w, [this](std::uint16_t m) {
              std::lock_guard lock(mutex);
              return statusLocked(m);
          }) {
        base_time = config.start_time;
        if (base_time == 0 && !w.tradingDays().empty())
            base_time = world::makeTime(w.tradingDays().back(), 9 * 60 + 35);
    }

    // The market's time now, with `mutex` held. Decimal times cannot be added to digit by digit,
    // so the sum is made in seconds and turned back. At speed 60, 2.5 real seconds move the clock
    // by 150 seconds; fractions of a market second are cut off. A speed of zero or less leaves the
    // clock at base_time.
    std::uint64_t nowLocked() const {
        if (config.speed <= 0) return base_time;
        const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - base_real).count();
        return fromSeconds(toSeconds(base_time) + static_cast<std::int64_t>(real * config.speed), 0);
    }

    // Callers hold no lock or `mutex`; the status reads the clock itself.
    int statusLocked(std::uint16_t market) const {
        // A status set by setMarketStatus wins over the clock, even for a market the world does
        // not know.
        auto it = fixed_status.find(market);
        if (it != fixed_status.end()) return it->second;
        const world::Exchange* ex = answers.world().exchange(market);
        if (!ex) return 3;
        const std::uint64_t now = nowLocked();
        if (!answers.world().isTradingDay(dateOf(now))) return 3;
        const int minute = minuteOfDay(now);
        // Gives 2 inside a session, 0 before the day's sessions and 3 otherwise. With sessions
        // 570-690 and 780-900, minute 540 gives 0, 600 gives 2, 720 gives 3 (the first has begun,
        // so before_all is false), and 900 gives 3 because the end is exclusive.
        bool before_all = true;
        // A session over midnight is inside on either side of it: from 1260 to 150, both minute
        // 1300 and minute 60 count. Such a session does not clear before_all, so a market with no
        // other sessions gives 0 outside them.
        for (const auto& s : ex->sessions) {
            const bool inside = s.crossesMidnight() ? (minute >= s.beginMin || minute < s.endMin)
                                                    : (minute >= s.beginMin && minute < s.endMin);
            if (inside) return 2;
            if (!s.crossesMidnight() && minute >= s.beginMin) before_all = false;
        }
        return before_all ? 0 : 3;
    }

    void acceptLoop() {
        while (!stopping) {
            pollfd p{listen_fd, POLLIN, 0};
            // The 50 ms limit lets the loop notice a stop without a connection coming in. stop
            // closes the listening socket only after this thread has ended.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // Sends small answers at once; otherwise the system could hold them back to join them
            // with later data.
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto session = std::make_shared<Session>();
            session->fd = fd;
            std::lock_guard lock(mutex);
            sessions.push_back(session);
            session->reader = std::thread([this, session] { readLoop(session); });
        }
    }

    // Ends a connection from any thread; the exchange makes the shutdown happen once. Shutdown
    // wakes a reader waiting on the socket but keeps the descriptor number taken, so it cannot be
    // given to a new connection while the reader still uses it.
    void closeSession(Session& s) {
        std::lock_guard lock(s.write_mutex);
        if (s.open.exchange(false)) ::shutdown(s.fd, SHUT_RDWR);
    }

    // Reads whatever the connection holds (up to `room` bytes) into `out`,
    // waiting in short turns so that a stop is heard. A client sends its next
    // request as soon as it has read an answer, so one wait and one read per
    // request (prefix and frame together) is what the loop costs. The bytes
    // read, 0 when the connection closed or the server stops.
    std::size_t readSome(Session& s, std::uint8_t* out, std::size_t room) {
        while (!stopping && s.open) {
            pollfd p{s.fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(s.fd, out, room, 0);
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        return 0;
    }

    void readLoop(std::shared_ptr<Session> s) {
        std::vector<std::uint8_t> buffer(64 * 1024);
        std::size_t begin = 0, end = 0;  // the bytes read and not yet handled
        while (!stopping && s->open) {
            // Until the length prefix is complete only the prefix is needed; after that, prefix
            // and frame. If 100 bytes follow the prefix and 40 have come, the loop falls through
            // to read more. Several frames fetched by one read are handled in turn without another
            // read.
            std::size_t need = stream::kLengthPrefixSize;
            if (end - begin >= stream::kLengthPrefixSize) {
                const std::uint32_t length = stream::getLength(buffer.data() + begin);
                // Checked before the buffer is sized from it, so a senseless length ends the
                // connection and does not lead to a huge allocation.
                if (length < stream::kMinFrameLength || length > stream::kMaxFrameLength) break;
                need += length;
                if (end - begin >= need) {
                    if (!handle(s, buffer.data() + begin + stream::kLengthPrefixSize, length)) break;
                    begin += need;
                    continue;
                }
            }
            // Room for the rest of the frame: what is left moves to the front,
            // and the buffer grows for a frame larger than it.
            std::memmove(buffer.data(), buffer.data() + begin, end - begin);
            end -= begin;
            begin = 0;
            // Once the remainder has moved to the front, a buffer of at least `need` bytes has
            // room for the rest, so the read below is never asked for zero bytes.
            if (buffer.size() < need) buffer.resize(need);
            const std::size_t n = readSome(*s, buffer.data() + end, buffer.size() - end);
            if (n == 0) break;
            end += n;
        }
        closeSession(*s);
    }

    // False closes the connection.
    bool handle(const std::shared_ptr<Session>& s, const std::uint8_t* bytes, std::size_t size) {
        fw::FrameView f;
        if (!fw::DecodeFrame(bytes, size, f)) return false;
        {
            std::lock_guard lock(mutex);
            // A demo session runs for hours: only the newest frames are kept.
            if (received.size() >= 2 * kReceivedKept)
                received.erase(received.begin(), received.begin() + kReceivedKept);
            // The payload is copied because the reader reuses its buffer for later frames.
            received.push_back({f.header.type, f.header.serial_number, f.header.record_number,
                                std::vector<std::uint8_t>(f.payload, f.payload + f.payload_size)});
        }
        const std::uint16_t type = f.header.type;
        if (type == fw::kTypeAuth) return authenticate(*s, f);
        if (type == fw::kTypeLogin) return login(*s, f);
        if (!s->signed_in) {
            std::lock_guard lock(mutex);
            ++refused;
            return false;
        }
        Action action = Action::Answer;
        int delay_ms = 0;
        {
            std::lock_guard lock(mutex);
            // The first entry that fits decides, in the order they were added. An entry to drop
            // two requests of a type swallows the first two and is then erased, so the third is
            // met by the next fitting entry or answered normally.
            for (auto it = script.begin(); it != script.end(); ++it) {
                if (it->type != 0 && it->type != type) continue;
                action = it->action;
                delay_ms = it->delay_ms;
                if (--it->times <= 0) script.erase(it);
                break;
            }
        }
        // A dropped request leaves the connection open with no answer, so the client sees only
        // silence; Close ends the connection instead.
        if (action == Action::Drop) return true;
        if (action == Action::Close) return false;
        // The subscription and push flags are masked out, so every form of a full sort goes to the
        // sorter's queue. The whole frame is copied, as the reader's buffer will hold other bytes
        // by the time it is answered. The scripted action travels along, already counted as used.
        if ((type & ~(fw::kFlagSubscription | fw::kFlagRealPush)) == fw::kTypeFullSort) {
            std::lock_guard lock(mutex);
            fullSortsAsked.push_back({s, std::vector<std::uint8_t>(bytes, bytes + size), action, delay_ms});
            wake.notify_all();
            return true;
        }
        return answerAndWrite(s, f, action, delay_ms);
    }

    // Works through the queue in order of arrival. The entry is moved out under the lock and
    // answered without it, so readers can go on queueing and the status callback can take the
    // mutex. A stop leaves requests still in the queue unanswered. With no reader waiting for the
    // result, a failed write closes the session here.
    void fullSortLoop() {
        for (;;) {
            FullSortAsked asked;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping.load() || !fullSortsAsked.empty(); });
                if (stopping) return;
                asked = std::move(fullSortsAsked.front());
                fullSortsAsked.pop_front();
            }
            fw::FrameView f;
            if (!fw::DecodeFrame(asked.frame.data(), asked.frame.size(), f)) continue;
            if (!answerAndWrite(asked.session, f, asked.action, asked.delay_ms)) closeSession(*asked.session);
        }
    }

    // Answers a request (under no lock: the answers read the statuses under
    // `mutex` themselves). False closes the connection.
    bool answerAndWrite(const std::shared_ptr<Session>& s, const fw::FrameView& f, Action action,
                        int delay_ms) {
        const std::uint16_t type = f.header.type;
        std::vector<std::uint8_t> answer;
        if (type == fw::kTypePushCancel) {
            answer = cancelPush(*s, f);
        } else {
            Reply reply;
            // Read once and used for both the answer and the subscription, so that the ticks
            // counted as sent in addPush are those the answer carried.
            std::uint64_t now;
            {
                std::lock_guard lock(mutex);
                now = nowLocked();
            }
            const bool ok = answers.answer(f, now, reply);
            if (!ok) {
                // Whatever the failed answer left in the reply is thrown away: the client gets its
                // own request type with the response flag, no records and an error code. The
                // connection stays open, and no push is registered.
                reply = Reply{};
                reply.type = static_cast<std::uint16_t>(type | fw::kFlagResponse);
                reply.return_code = kReturnBadRequest;
            } else if ((type & fw::kFlagRealPush) != 0) {
                addPush(*s, f, now);
            }
            // Makes the header and body disagree: a reply of 2 records in 100 bytes leaves as 52
            // records in 50 bytes. The frame itself is built from the shortened body, so its
            // length prefix still fits and the stream stays in step.
            if (action == Action::Malformed) {
                reply.record_number = static_cast<std::uint16_t>(reply.record_number + 50);
                reply.body.resize(reply.body.size() / 2);
            }
            answer = frameOf(reply.type, f.header.serial_number, reply.record_number, reply.return_code, reply.body);
        }
        if (action == Action::Delay && delay_ms > 0) {
            std::lock_guard lock(mutex);
            // The wait has its own thread so that the reader goes on with later requests, whose
            // answers may overtake this one. It sleeps in 10 ms steps to hear a stop soon; a delay
            // of 25 ms therefore takes three steps, about 30 ms.
            delayed.emplace_back([this, s, answer, delay_ms] {
                for (int waited = 0; waited < delay_ms && !stopping; waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (!stopping) s->write(answer);
            });
            return true;
        }
        return s->write(answer);
    }

    // First sign-in step: compares user and password with the configuration and hands out a new
    // cookie for login. A refusal is still written before false closes the connection, so the
    // client learns the reason.
    bool authenticate(Session& s, const fw::FrameView& f) {
        feedgate::ByteReader in(f.payload, f.payload_size);
        fw::AuthReq req;
        fw::AuthResp resp;
        // The record count and payload size are checked before decoding. The text fields have a
        // fixed width and may fill it without a terminating zero, so strnlen bounds their length.
        const bool ok = f.header.record_number == 1 && f.payload_size == fw::kAuthReqSize && fw::Decode(in, req) &&
                        std::string(req.user, strnlen(req.user, sizeof req.user)) == config.user &&
                        std::string(req.password, strnlen(req.password, sizeof req.password)) == config.password;
        resp.result = ok ? stream::kSignInOk : stream::kSignInRefused;
        if (ok) {
            std::lock_guard lock(mutex);
            resp.cookie = "simcookie-" + std::to_string(++cookie_serial);
            cookies.insert(resp.cookie);
        }
        s.authed = ok;
        feedgate::ByteWriter body;
        fw::Encode(body, resp);
        return s.write(frameOf(fw::kTypeAuth | fw::kFlagResponse, f.header.serial_number, 1, 0, body.take())) && ok;
    }

    // Second sign-in step: the payload is the cookie as text, ended by a zero or by the payload's
    // end. It needs a granted authentication on this same connection and a cookie from the issued
    // set. As in authenticate, a refusal is sent and then the connection closes.
    bool login(Session& s, const fw::FrameView& f) {
        std::string cookie;
        if (f.payload_size > 0) {
            const char* text = reinterpret_cast<const char*>(f.payload);
            cookie.assign(text, strnlen(text, f.payload_size));
        }
        bool ok;
        {
            std::lock_guard lock(mutex);
            ok = s.authed && !cookie.empty() && cookies.count(cookie) > 0;
            if (ok) ++sign_ins;
        }
        s.signed_in = ok;
        feedgate::ByteWriter body;
        fw::Encode(body, fw::LoginResp{ok ? stream::kSignInOk : stream::kSignInRefused});
        return s.write(frameOf(fw::kTypeLogin | fw::kFlagResponse, f.header.serial_number, 1, 0, body.take())) && ok;
    }

    // Registers the pushes of a request that was just answered, by decoding its payload again. New
    // entries join those the session already has. A push type without a case here gets its one
    // answer and no later pushes.
    void addPush(Session& s, const fw::FrameView& f, std::uint64_t now) {
        feedgate::ByteReader in(f.payload, f.payload_size);
        std::lock_guard lock(s.subs_mutex);
        switch (f.header.type) {
            case fw::kTypePushQuoteList: {
                std::vector<fw::QlReq> reqs;
                feedgate::DecodeList<fw::QlReq>(in, f.header.record_number, reqs);
                // Each listed commodity becomes an entry of its own, so it can be cancelled
                // singly; pushTo gathers them into lists again. Records with a zero id are
                // skipped.
                for (const auto& r : reqs)
                    if (r.cid) s.subs[{f.header.type, static_cast<std::uint32_t>(r.cid)}] = {f.header.type, static_cast<std::uint32_t>(r.cid), 0, {}};
                break;
            }
            case fw::kTypePushMinute: {
                fw::MinReq r;
                if (fw::Decode(in, r)) s.subs[{f.header.type, static_cast<std::uint32_t>(r.cid)}] = {f.header.type, static_cast<std::uint32_t>(r.cid), 0, {}};
                break;
            }
            case fw::kTypePushDeal: {
                fw::DlReq r;
                if (fw::Decode(in, r)) {
                    const auto id = static_cast<std::uint32_t>(r.cid);
                    // The pushes go on from what the subscription's own
                    // answer (made at the same instant) gave.
                    s.subs[{f.header.type, id}] = {f.header.type, id, 0,
                                                   answers.dealsAnswered(id, r.start_time, r.rows, now)};
                }
                break;
            }
            case fw::kTypePushHistory: {
                fw::HisReq r;
                if (fw::Decode(in, r)) s.subs[{f.header.type, static_cast<std::uint32_t>(r.cid)}] = {f.header.type, static_cast<std::uint32_t>(r.cid), r.period, {}};
                break;
            }
            default:
                break;
        }
    }

    // Removes one subscription. The payload is 9 bytes: the commodity id, then the request type it
    // was subscribed with, 4 bytes each; the last byte is not read. Cancelling something not
    // subscribed also succeeds, while a payload of another shape gets the bad-request code.
    std::vector<std::uint8_t> cancelPush(Session& s, const fw::FrameView& f) {
        std::uint8_t code = 0;
        if (f.header.record_number == 1 && f.payload_size == 9) {
            feedgate::ByteReader in(f.payload, f.payload_size);
            const std::uint32_t id = in.u32();
            const std::uint32_t kind = in.u32();
            std::lock_guard lock(s.subs_mutex);
            s.subs.erase({static_cast<std::uint16_t>(kind), id});
        } else {
            code = kReturnBadRequest;
        }
        return frameOf(static_cast<std::uint16_t>(f.header.type | fw::kFlagSubscriptionResponse), f.header.serial_number, 0, code, {});
    }

    void pushLoop() {
        while (!stopping) {
            {
                std::unique_lock lock(mutex);
                // The predicate looks only at stopping, so notifications meant for the other
                // threads sharing `wake` do not shorten the interval.
                wake.wait_for(lock, std::chrono::milliseconds(config.push_interval_ms), [this] { return stopping.load(); });
            }
            if (stopping) break;
            // Only the list is copied under the mutex. Building and sending happen after it is
            // released, since Answers may take it for a status and a slow client could block a
            // send. One `now` for all sessions lets their quotes share a kept snapshot.
            std::vector<std::shared_ptr<Session>> targets;
            std::uint64_t now;
            {
                std::lock_guard lock(mutex);
                for (auto& s : sessions)
                    if (s->open && s->signed_in) targets.push_back(s);
                now = nowLocked();
            }
            for (auto& s : targets) pushTo(*s, now);
        }
    }

    // As each minute of the market begins, the rankings clients have been
    // asking for are made for it, as a market's server keeps its rankings
    // current between requests (Answers::keepRankingsCurrent).
    void rankLoop() {
        if (config.quotes_at_start) workOutQuotes();
        {
            std::lock_guard lock(mutex);
            // Set even when no quotes were asked for at the start, so awaitQuotesAtHand does not
            // wait for work that will not come.
            quotes_at_hand = true;
        }
        wake.notify_all();
        while (!stopping) {
            std::uint64_t now;
            {
                std::unique_lock lock(mutex);
                wake.wait_for(lock, untilNextMinuteLocked(), [this] { return stopping.load(); });
                if (stopping) break;
                now = nowLocked();
            }
            answers.keepRankingsCurrent(now);
        }
    }

    // Every commodity's quote at the clock's instant, which leaves the day's
    // trades kept in the world for the quotes asked later. The commodities
    // are shared among the machine's processors: the world generates each
    // one's day apart from the others.
    void workOutQuotes() {
        std::uint64_t now;
        {
            std::lock_guard lock(mutex);
            now = nowLocked();
        }
        // Taken once, so a setWorld during the work does not switch worlds halfway; the earlier
        // world must stay alive until this is done.
        const world::World& w = answers.world();
        const std::vector<world::Commodity>& all = w.commodities();
        // Hands out indexes: each thread takes the next commodity not yet taken, so none is done
        // twice and a slow one does not hold up a fixed share of the rest.
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t i = next++; i < all.size() && !stopping; i = next++) w.quoteAt(all[i].id, now);
        };
        // This thread works too, so 4 processors give 3 helpers and 16 give 7.
        // hardware_concurrency may return 0 when unknown; the clamp makes that 1, which means no
        // helpers and no wrap below zero.
        const unsigned helpers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u) - 1;
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < helpers; ++t) threads.emplace_back(work);
        work();
        for (std::thread& t : threads) t.join();
    }

    // Real time to the next minute of the market's clock (a second's look
    // when the clock stands still).
    std::chrono::milliseconds untilNextMinuteLocked() const {
        if (config.speed <= 0) return std::chrono::seconds(1);
        const std::uint64_t now = nowLocked();  // decimal YYYYMMDDhhmmssmmm
        const std::uint64_t intoMinute = (now / 1000 % 100) * 1000 + now % 1000;
        // The digits of a decimal time could name more than 59 seconds; the min keeps the unsigned
        // subtraction from wrapping.
        const double realMs = static_cast<double>(60000 - std::min<std::uint64_t>(intoMinute, 60000)) / config.speed;
        return std::chrono::milliseconds(std::clamp<std::int64_t>(static_cast<std::int64_t>(realMs) + 1, 1, 1000));
    }

    // Sends one round of pushes to a session from a copy of its subscriptions, so its reader can
    // subscribe and cancel while bodies are built and sent. Commodities whose market is not
    // trading are passed over. Quotes are collected and sent last, several to a frame; the other
    // kinds go out one frame per commodity.
    void pushTo(Session& s, std::uint64_t now) {
        std::vector<PushSub> subs;
        {
            std::lock_guard lock(s.subs_mutex);
            for (auto& [k, sub] : s.subs) subs.push_back(sub);
        }
        std::vector<std::uint32_t> quote_ids;
        for (auto& sub : subs) {
            if (!answers.trading(sub.id)) continue;
            feedgate::ByteWriter body;
            switch (sub.kind) {
                case fw::kTypePushQuoteList:
                    quote_ids.push_back(sub.id);
                    continue;
                case fw::kTypePushMinute: {
                    body.u32(sub.id);
                    const auto b = answers.minutes(sub.id, minuteOfDay(now), 0, now);
                    body.bytes(b.data(), b.size());
                    s.write(frameOf(fw::kTypePushMinute | fw::kFlagSubscriptionResponse, 0, 1, 0, body.take()));
                    break;
                }
                case fw::kTypePushDeal: {
                    body.u32(sub.id);
                    // Progress is worked out on a copy and stored back only if the entry still has
                    // the day and count it started from. If 40 ticks were sent and this push
                    // reaches 55, but the client resubscribed meanwhile and now holds 50, the 50
                    // stays, as it belongs to the newer answer.
                    DealsSent sent = sub.deals;
                    const auto b = answers.dealsNotSent(sub.id, sent, now);
                    body.bytes(b.data(), b.size());
                    s.write(frameOf(fw::kTypePushDeal | fw::kFlagSubscriptionResponse, 0, 1, 0, body.take()));
                    std::lock_guard lock(s.subs_mutex);
                    auto it = s.subs.find({sub.kind, sub.id});
                    // Unless the client subscribed afresh meanwhile.
                    if (it != s.subs.end() && it->second.deals.day == sub.deals.day &&
                        it->second.deals.count == sub.deals.count)
                        it->second.deals = sent;
                    break;
                }
                case fw::kTypePushHistory: {
                    body.u32(sub.id);
                    body.u8(static_cast<std::uint8_t>(sub.period));
                    // The time is 1 January 3001 in the clock's decimal form, far past the
                    // market's present, so it sets no earlier limit on the bars.
                    const auto b = answers.history(sub.id, sub.period, 30010101000000000ULL, -1, now);
                    body.bytes(b.data(), b.size());
                    s.write(frameOf(fw::kTypePushHistory | fw::kFlagSubscriptionResponse, 0, 1, 0, body.take()));
                    break;
                }
                default:
                    break;
            }
        }
        // Splits the ids so that no frame exceeds the protocol's record limit: were it 100, 250
        // ids would go as 100, 100 and 50. With no quote ids no frame is sent.
        for (std::size_t i = 0; i < quote_ids.size(); i += fw::kMaxQuoteListRecords) {
            std::vector<std::uint32_t> part(quote_ids.begin() + static_cast<std::ptrdiff_t>(i),
                                            quote_ids.begin() + static_cast<std::ptrdiff_t>(std::min(quote_ids.size(), i + fw::kMaxQuoteListRecords)));
            s.write(frameOf(fw::kTypePushQuoteList | fw::kFlagSubscriptionResponse, 0,
                            static_cast<std::uint16_t>(part.size()), 0, answers.quotes(part, now)));
        }
    }
};

MarketSim::MarketSim(const world::World& world, SimConfig config) : impl_(std::make_unique<Impl>(world, std::move(config))) {}

// The threads use Impl by reference, so they must be joined before impl_ is destroyed; destroying
// a joinable std::thread would also end the program.
MarketSim::~MarketSim() { stop(); }

// Binds the loopback address and starts the four service threads. When already running it returns
// true and keeps the port it has. A failed bind or listen leaves listen_fd at -1, so the call can
// be repeated with another port.
bool MarketSim::start(std::uint16_t port) {
    Impl& d = *impl_;
    if (d.listen_fd >= 0) return true;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Lets a restarted server bind its port again while old connections on it are still in
    // TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    // Asks for the port actually bound, which differs from the requested one when that was 0.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    d.port = ntohs(addr.sin_port);
    d.listen_fd = fd;
    d.stopping = false;
    {
        std::lock_guard lock(d.mutex);
        // The clock runs from here, so time spent between construction and start does not count as
        // market time. This and the cleared flags must be in place before the threads below begin.
        d.base_real = std::chrono::steady_clock::now();
        d.quotes_at_hand = false;
    }
    d.acceptor = std::thread([&d] { d.acceptLoop(); });
    d.pusher = std::thread([&d] { d.pushLoop(); });
    d.ranker = std::thread([&d] { d.rankLoop(); });
    d.fullSorter = std::thread([&d] { d.fullSortLoop(); });
    return true;
}

// Ends the server in an order that matters: the acceptor first, so no session is added later, then
// the other service threads, then delayed answers, and the connections last. A second call, such
// as the destructor's after an explicit stop, returns at once.
void MarketSim::stop() {
    Impl& d = *impl_;
    if (d.listen_fd < 0) return;
    {
        // Set under the lock the sorter waits with: set outside it, it could
        // come between the sorter's look at it and its wait, and the wake
        // would be lost (the sorter waited for ever, and this join with it).
        std::lock_guard lock(d.mutex);
        d.stopping = true;
    }
    d.wake.notify_all();
    if (d.acceptor.joinable()) d.acceptor.join();
    if (d.pusher.joinable()) d.pusher.join();
    if (d.ranker.joinable()) d.ranker.join();
    if (d.fullSorter.joinable()) d.fullSorter.join();
    std::list<std::shared_ptr<Session>> sessions;
    std::vector<std::thread> delayed;
    {
        std::lock_guard lock(d.mutex);
        // Swapped out so that the joins below run without the mutex: a reader may need it to
        // finish the frame in hand, and joining while holding it would deadlock.
        sessions.swap(d.sessions);
        delayed.swap(d.delayed);
    }
    for (auto& t : delayed) t.join();
    for (auto& s : sessions) {
        // Shutdown wakes the reader, the join waits for it to leave the socket, and only then is
        // the descriptor closed; closed earlier, its number could be reused under the reader.
        d.closeSession(*s);
        if (s->reader.joinable()) s->reader.join();
        ::close(s->fd);
    }
    ::close(d.listen_fd);
    d.listen_fd = -1;
}

std::uint16_t MarketSim::port() const { return impl_->port; }

// Waits for the ranker to finish the start's quotes. False means the time ran out; true can also
// mean that the server is stopping, so that a waiter is not held up by a stop.
bool MarketSim::awaitQuotesAtHand(std::chrono::milliseconds wait) const {
    Impl& d = *impl_;
    std::unique_lock lock(d.mutex);
    return d.wake.wait_for(lock, wait, [&d] { return d.quotes_at_hand || d.stopping.load(); });
}

// Appends to the script, so entries for the same type are used up in the order they were given.
// With times of 1 or less the entry serves a single request.
void MarketSim::script(std::uint16_t type, Action action, int times, int delay_ms) {
    std::lock_guard lock(impl_->mutex);
    impl_->script.push_back({type, action, times, delay_ms});
}

void MarketSim::clearScript() {
    std::lock_guard lock(impl_->mutex);
    impl_->script.clear();
}

// Copies the list first because closeSession waits for write_mutex, which a send to a slow client
// may hold; waiting with Impl::mutex held would stall the whole server. Closed sessions stay
// listed until stop joins their readers.
void MarketSim::closeConnections() {
    std::vector<std::shared_ptr<Session>> all;
    {
        std::lock_guard lock(impl_->mutex);
        all.assign(impl_->sessions.begin(), impl_->sessions.end());
    }
    for (auto& s : all) impl_->closeSession(*s);
}

// Writes the bytes to each signed-in connection with no length prefix, so the caller controls the
// framing itself and can send a broken or partial stream.
void MarketSim::sendRaw(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::shared_ptr<Session>> all;
    {
        std::lock_guard lock(impl_->mutex);
        for (auto& s : impl_->sessions)
            if (s->open && s->signed_in) all.push_back(s);
    }
    for (auto& s : all) s->write(bytes, false);
}

// Like sendRaw, but with the length prefix added, so the client receives one well-delimited frame
// whatever its content.
void MarketSim::sendFrame(const std::vector<std::uint8_t>& frame) {
    std::vector<std::shared_ptr<Session>> all;
    {
        std::lock_guard lock(impl_->mutex);
        for (auto& s : impl_->sessions)
            if (s->open && s->signed_in) all.push_back(s);
    }
    for (auto& s : all) s->write(frame, true);
}

std::uint64_t MarketSim::now() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->nowLocked();
}

// Moves both halves of the clock together, so it runs on from the given decimal time
// (YYYYMMDDhhmmssmmm) at the configured speed, forwards or backwards from where it was.
void MarketSim::setTime(std::uint64_t decimal_time) {
    std::lock_guard lock(impl_->mutex);
    impl_->base_time = decimal_time;
    impl_->base_real = std::chrono::steady_clock::now();
}

void MarketSim::setWorld(const world::World& world) { impl_->answers.setWorld(world); }

void MarketSim::setRankingGate(std::function<void(int title)> gate) {
    impl_->answers.setRankingGate(std::move(gate));
}

// Fixes a market's status regardless of the clock, for requests and pushes alike; a negative
// status lifts the override and the sessions decide again.
void MarketSim::setMarketStatus(std::uint16_t market, int status) {
    std::lock_guard lock(impl_->mutex);
    if (status < 0) impl_->fixed_status.erase(market);
    else impl_->fixed_status[market] = status;
}

int MarketSim::marketStatus(std::uint16_t market) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->statusLocked(market);
}

std::vector<ReceivedFrame> MarketSim::received() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

void MarketSim::clearReceived() {
    std::lock_guard lock(impl_->mutex);
    impl_->received.clear();
}

int MarketSim::connections() const {
    std::lock_guard lock(impl_->mutex);
    int n = 0;
    // Closed sessions remain in the list until stop, so the list's size would count too many.
    for (auto& s : impl_->sessions) n += s->open ? 1 : 0;
    return n;
}

int MarketSim::signIns() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sign_ins;
}

int MarketSim::refused() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->refused;
}

// Takes the server's mutex and the sessions' subs_mutex one after the other, not nested, so
// counting cannot deadlock with a thread that holds one of them and wants the other.
int MarketSim::pushSubscriptions() const {
    std::vector<std::shared_ptr<Session>> all;
    {
        std::lock_guard lock(impl_->mutex);
        all.assign(impl_->sessions.begin(), impl_->sessions.end());
    }
    int n = 0;
    for (auto& s : all) {
        std::lock_guard lock(s->subs_mutex);
        n += static_cast<int>(s->subs.size());
    }
    return n;
}

}  // namespace testkit::marketsim
