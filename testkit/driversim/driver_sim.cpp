/*
 * Runs a TCP server on the loopback address that answers a packet protocol with synthetic market
 * data, while the calling code scripts its behaviour and inspects what it was sent. One I/O thread
 * accepts connections, cuts the byte stream into packets, records them and dispatches by type to a
 * handler that builds the reply. The public methods run on the caller's thread: they share
 * counters, versions and sequences with the handlers under one mutex, and post socket work to the
 * I/O thread. Pushing or dropping waits for that thread, so it must come between start() and
 * stop().
 */
#include "driver_sim.h"

#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>  // Boost 1.74 asio uses std::exchange without including it

#include <boost/asio.hpp>

#include "encoders.h"
#include "node_header.h"
#include "packet_format.h"
#include "record_format.h"

namespace testkit::driversim {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace zerl;
using namespace zerl::rec;

// Packs two characters into each 16-bit element, the first in the low byte. An odd last character
// gets a zero high byte: "ABC" becomes 0x4241, 0x0043.
std::vector<std::uint16_t> codeElements(const std::string& code) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < code.size(); i += 2) {
        const unsigned lo = static_cast<unsigned char>(code[i]);
        const unsigned hi = i + 1 < code.size() ? static_cast<unsigned char>(code[i + 1]) : 0;
        out.push_back(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    return out;
}

// Reverses codeElements over the half-open range [from, to), clipped to the vector's end. Trailing
// NULs are stripped so that the padding of an odd-length code does not stop it from matching a map
// key or a lookup.
std::string codeOfElements(const std::vector<std::uint16_t>& e, std::size_t from, std::size_t to) {
    std::string code;
    for (std::size_t i = from; i < to && i < e.size(); ++i) {
        code.push_back(static_cast<char>(e[i] & 0xFF));
        code.push_back(static_cast<char>(e[i] >> 8));
    }
    while (!code.empty() && code.back() == '\0') code.pop_back();
    return code;
}

// Lays out fixed fields, then the path, then the body. The path is written as given, so its first
// element must already hold the number of elements that follow. The path offset depends on the
// packet type, and the length passed to makePacket covers all three parts.
std::string nodeDataPacket(std::uint32_t type, std::uint32_t generation, std::int64_t sequence, std::uint32_t flags,
                           std::uint16_t keepCount, std::uint16_t recordSize, const std::vector<std::uint16_t>& path,
                           const std::string& body) {
    const std::size_t pathOffset = type == kPacketNodeDataSeg ? kNodeSegPathOffset : kNodePathOffset;
    std::string p = makePacket(static_cast<std::uint32_t>(pathOffset + 2 * path.size() + body.size()), type);
    putU32(&p[12], generation);
    putU64(&p[16], static_cast<std::uint64_t>(sequence));
    putU32(&p[24], flags);
    putU16(&p[28], keepCount);
    putU16(&p[30], recordSize);
    for (std::size_t i = 0; i < path.size(); ++i) putU16(&p[pathOffset + 2 * i], path[i]);
    std::memcpy(&p[pathOffset + 2 * path.size()], body.data(), body.size());
    return p;
}

// State of one connection. Handlers capture it by shared_ptr, so socket and buffer outlive an
// operation still in flight even after close() has dropped it from the set.
struct Session {
    explicit Session(asio::io_context& io) : socket(io) {}
    tcp::socket socket;
    // Bytes received but not yet consumed as whole packets; a packet split over several reads is
    // completed here.
    std::string pending;
    unsigned char buffer[16384];
};

// Handlers capture a plain pointer to this object, so it must not be destroyed before the I/O
// thread has been joined; the DriverSim destructor ensures that through stop().
struct DriverSim::Impl {
    DriverSimOptions options;
    SyntheticMarket market;
    asio::io_context io;
    // Built from io, so it has to stay declared after it.
    tcp::acceptor acceptor{io};
    std::thread thread;
    std::uint16_t port = 0;

    mutable std::mutex lock;  // everything below
    std::vector<std::string> received;
    std::set<std::shared_ptr<Session>> sessions;
    int accepted = 0, logins = 0;
    std::string loginUser, loginPassword;
    bool acceptLogin = true, silent = false;
    int delayMs = 0;
    std::map<int, bool> rights;
    // Record version per service and code. A missing entry counts as version 1, and each pushed
    // delta moves it up by one.
    std::map<std::pair<int, std::string>, int> versions;
    // Last sequence used per service; a missing entry stands for options.firstSequence. quoteSeq
    // follows the same rule per service and code.
    std::map<int, std::int64_t> marketSeq;
    std::map<std::pair<int, std::string>, std::int64_t> quoteSeq;

    Impl(DriverSimOptions o, std::uint32_t seed) : options(o), market(seed), acceptLogin(o.acceptLogin) {}

    // The caller must already hold the lock. Taking it here would deadlock, as std::mutex is not
    // recursive.
    int versionLocked(int svc, const std::string& code) {
        auto it = versions.find({svc, code});
        return it == versions.end() ? 1 : it->second;
    }

    // Waits for one connection and then arms itself again, so one accept is outstanding at a time.
    // An error ends the chain, which is how closing the acceptor in stop() takes effect.
    void accept() {
        auto session = std::make_shared<Session>(io);
        acceptor.async_accept(session->socket, [this, session](const boost::system::error_code& ec) {
            if (ec) return;
            {
                std::lock_guard<std::mutex> hold(lock);
                ++accepted;
                sessions.insert(session);
            }
            read(session);
            accept();
        });
    }

    // Keeps one read outstanding per session and starts the next only after all complete packets
    // have been handled, so requests of a connection are processed in arrival order.
    void read(const std::shared_ptr<Session>& s) {
        s->socket.async_read_some(asio::buffer(s->buffer), [this, s](const boost::system::error_code& ec, std::size_t n) {
            if (ec || n == 0) {
                close(s);
                return;
            }
            s->pending.append(reinterpret_cast<const char*>(s->buffer), n);
            // One read may carry several packets or part of one. If 30 bytes arrive and the first
            // packet is 20 long, 20 are handled and 10 stay pending.
            while (s->pending.size() >= kHeaderSize) {
                const PacketHeader h = readHeader(s->pending.data());
                // The lower bound guarantees progress: a length of 0 would erase nothing and loop
                // forever. The upper bound of 1 MiB (1048576 bytes) limits how much is buffered
                // for one packet.
                if (h.length < kHeaderSize || h.length > (1u << 20)) {
                    close(s);
                    return;
                }
                if (s->pending.size() < h.length) break;
                const std::string packet = s->pending.substr(0, h.length);
                s->pending.erase(0, h.length);
                handle(s, packet);
            }
            read(s);
        });
    }

    // May run twice for one session, for example when dropAll() closes it and its aborted read
    // then reports an error; socket errors are ignored and the second erase finds nothing. It
    // takes the lock itself, so the caller must not hold it.
    void close(const std::shared_ptr<Session>& s) {
        boost::system::error_code ignored;
        s->socket.shutdown(tcp::socket::shutdown_both, ignored);
        s->socket.close(ignored);
        std::lock_guard<std::mutex> hold(lock);
        sessions.erase(s);
    }

    // Sends now or after the scripted delay; runs on the I/O thread.
    void reply(const std::shared_ptr<Session>& s, std::string bytes) {
        int delay;
        {
            std::lock_guard<std::mutex> hold(lock);
            // Checked when the reply is made, so a reply already waiting on its timer still goes
            // out if silence is switched on later.
            if (silent) return;
            delay = delayMs;
        }
        // The lock is released by now because write() blocks. Each delayed reply has its own
        // timer, so lowering the delay from 100 to 0 lets a later reply overtake an earlier one.
        if (delay <= 0) {
            write(s, bytes);
            return;
        }
        auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(delay));
        // The handler holds the timer's shared_ptr; without it the timer would be destroyed on
        // return and the wait cancelled.
        timer->async_wait([this, s, timer, bytes = std::move(bytes)](const boost::system::error_code& ec) {
            if (!ec) write(s, bytes);
        });
    }

    // Blocks until all bytes are sent or an error occurs. Running it only on the I/O thread keeps
    // two packets from mixing on one socket. The open check covers a delayed reply whose session
    // has been closed meanwhile.
    void write(const std::shared_ptr<Session>& s, const std::string& bytes) {
        if (!s->socket.is_open()) return;
        boost::system::error_code ec;
        asio::write(s->socket, asio::buffer(bytes), ec);
    }

    // Sends to every open session, whatever it logged in to or asked for, and ignores the silent
    // and delay settings. The set is copied so the lock is not held during blocking writes.
    void broadcast(const std::string& bytes) {
        std::vector<std::shared_ptr<Session>> targets;
        {
            std::lock_guard<std::mutex> hold(lock);
            targets.assign(sessions.begin(), sessions.end());
        }
        for (auto& s : targets) write(s, bytes);
    }

    void handle(const std::shared_ptr<Session>& s, const std::string& packet) {
        const PacketHeader h = readHeader(packet.data());
        {
            std::lock_guard<std::mutex> hold(lock);
            // Recorded before any reply is sent, so a client that has seen the answer can rely on
            // its request being in received().
            received.push_back(packet);
        }
        switch (h.type) {
            case kPacketTestLink:
                reply(s, makePacket(kHeaderSize, kPacketTestLink));
                break;
            case kPacketLogin:
                onLogin(s, packet);
                break;
            case kPacketRights:
                onRights(s, packet);
                break;
            case 102:
            // 102 and 103 are treated alike; only 105 carries an extra count.
            case 103:
            case 105:
                onNodeRequest(s, packet, h.type);
                break;
            default:
                break;  // 104 withdraw and anything else: recorded only
        }
    }

    // Counts every attempt, including short or refused ones. A refusal only changes the reply's
    // result word: the connection stays open, and the other handlers do not check for a login.
    void onLogin(const std::shared_ptr<Session>& s, const std::string& packet) {
        bool accept;
        {
            std::lock_guard<std::mutex> hold(lock);
            ++logins;
            // A shorter packet leaves the previous credentials in place but is still answered.
            // Each string is read up to its first NUL, at the latest the one that ends the packet
            // string.
            if (packet.size() >= kLoginRequestSize) {
                loginUser = std::string(packet.c_str() + kLoginUserOffset);
                loginPassword = std::string(packet.c_str() + kLoginPasswordOffset);
            }
            accept = acceptLogin;
        }
        std::string r = makePacket(20, kPacketLogin);
        putU32(&r[12], accept ? 1 : 0);
        reply(s, r);
    }

    // Echoes the service with 1 or 0. A service without a scripted right is granted, and a request
    // that is too short gets no reply.
    void onRights(const std::shared_ptr<Session>& s, const std::string& packet) {
        if (packet.size() < kRightsRequestSize) return;
        const std::uint32_t service = getU32(&packet[12]);
        bool granted = true;
        {
            std::lock_guard<std::mutex> hold(lock);
            auto it = rights.find(static_cast<int>(service));
            if (it != rights.end()) granted = it->second;
        }
        std::string r = makePacket(kRightsReplySize, kPacketRights);
        putU32(&r[12], service);
        putU32(&r[16], granted ? 1 : 0);
        reply(s, r);
    }

    // Resolves the requested path to a full image, a series or an invalid-node reply. Path element
    // 0 is the count n, element 1 the service and element n the kind of data. Code "600000" with a
    // quote suffix gives n = 6: service, three code elements at 2 to 4, kPathQuote at 5 and the
    // final element at 6.
    void onNodeRequest(const std::shared_ptr<Session>& s, const std::string& packet, std::uint32_t type) {
        // Type 105 has a 32-bit count at offset 24, which moves its path to 28. That count matters
        // only for series; reference, market and quote paths ignore it.
        const std::size_t pathOffset = type == 105 ? 28 : 24;
        if (packet.size() < pathOffset + 2) return;
        const int extra = type == 105 ? static_cast<int>(getU32(&packet[24])) : 0;
        const std::size_t n = getU16(&packet[pathOffset]);
        // The first size check covers the count word, this one the elements it announces: with n =
        // 3 at offset 24 the packet needs 24 + 2 + 6 = 32 bytes. At least two elements are needed
        // for a service and a final element.
        if (packet.size() < pathOffset + 2 + 2 * n || n < 2) return;
        std::vector<std::uint16_t> path(n + 1);
        for (std::size_t i = 0; i <= n; ++i) path[i] = getU16(&packet[pathOffset + 2 * i]);
        const int svc = path[1];
        const std::uint16_t last = path[n];
        const SimMarket* m = market.marketById(svc);
        if (!m) {
            reply(s, invalidNode(path));
            return;
        }
        const bool futures = svc >= 10 && svc <= 14;
        // The two fixed nodes are tested before any code is decoded, since element 2 of a
        // three-element path would otherwise be taken for a two-character code.
        if (n == 3 && path[2] == kPathRef) {
            if (last != kPathFull) return;
            std::string records;
            for (const auto& sec : m->securities) records += market.refRecord(sec, futures);
            reply(s, nodeDataPacket(102, options.generation, options.firstSequence, 0, 0, 0, path,
                                    packBlock(records, options.deflateBlocks)));
            return;
        }
        if (n == 3 && path[2] == kPathMarket) {
            if (last != kPathFull) return;  // deltas come when pushed
            std::string records;
            std::int64_t seq;
            {
                // Records and sequence are read under one lock, so the image matches the sequence
                // it carries and no push can fall between them.
                std::lock_guard<std::mutex> hold(lock);
                for (const auto& sec : m->securities) {
                    std::string r = market.marketRecord(sec, versionLocked(svc, sec.code));
                    // Chaining changes the record in place and starts after the code field. It
                    // applies to full images only; the pushed deltas are built from unchained
                    // records.
                    chainQuote(reinterpret_cast<unsigned char*>(r.data()) + kMarketCodeSize, kMarketLevels);
                    records += r;
                }
                // Inserts firstSequence if the service has none yet, otherwise keeps the stored
                // value. The image thus carries the number of the last pushed delta, and the next
                // delta is one higher.
                seq = marketSeq.emplace(svc, options.firstSequence).first->second;
            }
            // Four tag bytes stand before the packed block; pushMarketDelta leaves them zero.
            std::string body(4, '\0');
            putU32(body.data(), kMarketMethodTag);
            body += packBlock(records, options.deflateBlocks);
            reply(s, nodeDataPacket(102, options.generation, seq, 0, 0, 0, path, body));
            return;
        }
        // Must precede the series branch, which would take the kPathQuote element as part of the
        // code.
        if (n >= 3 && path[n - 1] == kPathQuote && (last == kPathFull || last == kPathDelta)) {
            const std::string code = codeOfElements(path, 2, n - 1);
            const SimSecurity* sec = market.security(svc, code);
            if (!sec) {
                reply(s, invalidNode(path));
                return;
            }
            // An unknown code has been rejected above even for a delta request; a known one gets
            // no immediate answer, because deltas are sent by pushQuoteDelta.
            if (last != kPathFull) return;
            std::string record;
            std::int64_t seq;
            {
                std::lock_guard<std::mutex> hold(lock);
                record = market.snapshotRecord(*sec, versionLocked(svc, code));
                seq = quoteSeq.emplace(std::make_pair(svc, code), options.firstSequence).first->second;
            }
            chainQuote(reinterpret_cast<unsigned char*>(record.data()), kSnapshotLevels);
            reply(s, nodeDataPacket(102, options.generation, seq, 0, 0, 0, path, nsCompress(record)));
            return;
        }
        const std::string code = codeOfElements(path, 2, n);
        const SimSecurity* sec = market.security(svc, code);
        if (!sec) {
            reply(s, invalidNode(path));
            return;
        }
        // A requested count is capped at 240, so asking for 500 yields 240. Other request types
        // use the configured count without a cap.
        const int count = type == 105 ? std::min(extra, 240) : options.seriesCount;
        std::string body;
        std::uint16_t recordSize = 0;
        // The series body goes out unpacked, and recordSize tells the receiver where to split it.
        // The other replies send 0 there.
        switch (last) {
            case kPathTick: body = market.ticks(*sec, count), recordSize = kTickSize; break;
            case kPathTrend: body = market.trend(*sec, count), recordSize = kTrendSize; break;
            case kPathHistory5: body = market.bars(*sec, 5, count), recordSize = kBarSize; break;
            case kPathHistory6: body = market.bars(*sec, 6, count), recordSize = kBarSize; break;
            case kPathHistory12: body = market.bars(*sec, 12, count), recordSize = kBarSize; break;
            default: reply(s, invalidNode(path)); return;
        }
        // A counted answer is a generation of its own: it replaces what the
        // node held rather than competing with its sequence.
        const bool counted = type == 105;
        reply(s, nodeDataPacket(counted ? 105 : 102, options.generation + (counted ? 1 : 0), options.firstSequence, 0, 0,
                                recordSize, path, body));
    }

    // Echoes the whole path, count word included, straight after the header, so the client can
    // tell which request failed. A path with n = 3 adds four words, or 8 bytes.
    static std::string invalidNode(const std::vector<std::uint16_t>& path) {
        std::string p = makePacket(static_cast<std::uint32_t>(kHeaderSize + 2 * path.size()), kPacketInvalidNode);
        for (std::size_t i = 0; i < path.size(); ++i) putU16(&p[kHeaderSize + 2 * i], path[i]);
        return p;
    }
};

DriverSim::DriverSim(DriverSimOptions options, std::uint32_t seed)
    : m_impl(std::make_unique<Impl>(options, seed)) {}

DriverSim::~DriverSim() { stop(); }

// Returns false if opening, binding or listening fails. With port 0 the system picks a free port,
// which port() then reports.
bool DriverSim::start(std::uint16_t port) {
    boost::system::error_code ec;
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    m_impl->acceptor.open(endpoint.protocol(), ec);
    if (ec) return false;
    m_impl->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    m_impl->acceptor.bind(endpoint, ec);
    if (ec) return false;
    m_impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return false;
    m_impl->port = m_impl->acceptor.local_endpoint().port();
    // Queued before the thread starts, because io.run() returns at once when there is no work.
    m_impl->accept();
    m_impl->thread = std::thread([this] { m_impl->io.run(); });
    return true;
}

// Does nothing if the thread never started or was already joined, so the destructor can call it
// after an explicit stop.
void DriverSim::stop() {
    if (!m_impl->thread.joinable()) return;
    // Closing happens on the I/O thread because asio sockets must not be used from two threads at
    // once. Waiting for the join keeps the captured pointer valid.
    asio::post(m_impl->io, [this] {
        boost::system::error_code ignored;
        m_impl->acceptor.close(ignored);
        std::set<std::shared_ptr<Session>> sessions;
        {
            std::lock_guard<std::mutex> hold(m_impl->lock);
            // Copied because close() takes the lock and erases from the set being walked.
            sessions = m_impl->sessions;
        }
        for (auto& s : sessions) m_impl->close(s);
        m_impl->io.stop();
    });
    m_impl->thread.join();
}

std::uint16_t DriverSim::port() const { return m_impl->port; }
const SyntheticMarket& DriverSim::market() const { return m_impl->market; }

std::vector<std::string> DriverSim::received() const {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    return m_impl->received;
}

std::vector<std::string> DriverSim::receivedOfType(std::uint32_t type) const {
    std::vector<std::string> out;
    // received() takes the lock and returns a copy, so this method must not lock as well.
    for (auto& p : received())
        if (readHeader(p.data()).type == type) out.push_back(p);
    return out;
}

void DriverSim::clearReceived() {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    m_impl->received.clear();
}

// A running total that does not fall when connections close, unlike openConnections().
int DriverSim::connectionsAccepted() const {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    return m_impl->accepted;
}

int DriverSim::openConnections() const {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    return static_cast<int>(m_impl->sessions.size());
}

int DriverSim::loginCount() const {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    return m_impl->logins;
}

std::string DriverSim::lastLoginUser() const {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    return m_impl->loginUser;
}

std::string DriverSim::lastLoginPassword() const {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    return m_impl->loginPassword;
}

void DriverSim::setAcceptLogin(bool accept) {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    m_impl->acceptLogin = accept;
}

// Read when a rights request arrives, so a change affects later requests and sends nothing to
// clients that already have an answer.
void DriverSim::setRight(int serviceId, bool granted) {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    m_impl->rights[serviceId] = granted;
}

void DriverSim::setReplyDelay(int ms) {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    m_impl->delayMs = ms;
}

// Suppresses replies only: packets are still recorded, and pushes and sendRaw() still go out.
void DriverSim::setSilent(bool silent) {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    m_impl->silent = silent;
}

// Closes the current sessions and returns once that is done. The acceptor stays open, so clients
// can reconnect. The wait needs a running I/O thread and must not be made on it, since only that
// thread fulfils the promise.
void DriverSim::dropAll() {
    std::promise<void> done;
    asio::post(m_impl->io, [this, &done] {
        std::set<std::shared_ptr<Session>> sessions;
        {
            std::lock_guard<std::mutex> hold(m_impl->lock);
            sessions = m_impl->sessions;
        }
        for (auto& s : sessions) m_impl->close(s);
        done.set_value();
    });
    done.get_future().wait();
}

// Sends the bytes unchanged, so a caller can also deliver partial or malformed packets. It returns
// after the writes to all sessions have been attempted, under the same thread rule as dropAll().
void DriverSim::sendRaw(const std::string& bytes) {
    std::promise<void> done;
    asio::post(m_impl->io, [this, &done, bytes] {
        m_impl->broadcast(bytes);
        done.set_value();
    });
    done.get_future().wait();
}

// Sends one packet with an XOR delta for each known code and skips unknown ones. A code listed
// twice advances two versions and yields two deltas. The sequence rises by one per call, even when
// no code was known.
void DriverSim::pushMarketDelta(int serviceId, const std::vector<std::string>& codes) {
    std::string records;
    std::int64_t seq;
    {
        std::lock_guard<std::mutex> hold(m_impl->lock);
        std::string previousCode(kMarketCodeSize, '\0');
        for (const auto& code : codes) {
            const SimSecurity* sec = m_impl->market.security(serviceId, code);
            if (!sec) continue;
            // The reference stays valid because std::map does not move its nodes. On a first push,
            // before is built from version 1 and after from version 2.
            int& v = m_impl->versions.emplace(std::make_pair(serviceId, code), 1).first->second;
            const std::string before = m_impl->market.marketRecord(*sec, v);
            const std::string after = m_impl->market.marketRecord(*sec, ++v);
            std::string delta = xorBytes(after, before);
            // The XOR of two records with the same code would blank the code field, so the clear
            // code is saved before being chained. The first is XORed with zeros and stays
            // readable: codes starting '1' then '2' send 0x31, then 0x31 ^ 0x32 = 0x03.
            const std::string clearCode = after.substr(0, kMarketCodeSize);
            // Codes are chained too: each carries the XOR with the one before.
            delta.replace(0, kMarketCodeSize, xorBytes(clearCode, previousCode));
            previousCode = clearCode;
            records += delta;
        }
        seq = ++m_impl->marketSeq.emplace(serviceId, m_impl->options.firstSequence).first->second;
    }
    std::string body(4, '\0');
    body += packBlock(records, m_impl->options.deflateBlocks);
    const std::vector<std::uint16_t> path{3, static_cast<std::uint16_t>(serviceId), kPathMarket, kPathDelta};
    // The lock must be free here: broadcast() takes it on the I/O thread while this thread waits
    // for it to finish, so holding it would deadlock.
    sendRaw(nodeDataPacket(102, m_impl->options.generation, seq, NF_KEEP, 0, 0, path, body));
}

// Advances one security by a version and broadcasts the XOR of its two snapshots. An unknown code
// returns before anything changes, so neither version nor sequence moves.
void DriverSim::pushQuoteDelta(int serviceId, const std::string& code) {
    const SimSecurity* sec = m_impl->market.security(serviceId, code);
    if (!sec) return;
    std::string delta;
    std::int64_t seq;
    {
        std::lock_guard<std::mutex> hold(m_impl->lock);
        int& v = m_impl->versions.emplace(std::make_pair(serviceId, code), 1).first->second;
        const std::string before = m_impl->market.snapshotRecord(*sec, v);
        const std::string after = m_impl->market.snapshotRecord(*sec, ++v);
        delta = xorBytes(after, before);
        seq = ++m_impl->quoteSeq.emplace(std::make_pair(serviceId, code), m_impl->options.firstSequence).first->second;
    }
    std::vector<std::uint16_t> path;
    const auto elements = codeElements(code);
    // The count covers the service, the code elements, kPathQuote and kPathDelta, but not itself:
    // a six-character code gives 3 + 3 = 6.
    path.push_back(static_cast<std::uint16_t>(elements.size() + 3));
    path.push_back(static_cast<std::uint16_t>(serviceId));
    path.insert(path.end(), elements.begin(), elements.end());
    path.push_back(kPathQuote);
    path.push_back(kPathDelta);
    sendRaw(nodeDataPacket(102, m_impl->options.generation, seq, NF_KEEP, 0, 0, path, nsCompress(delta)));
}

int DriverSim::version(int serviceId, const std::string& code) const {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    return m_impl->versionLocked(serviceId, code);
}

// Looks up without inserting, and falls back to firstSequence, the same number a full image would
// carry before any push.
std::int64_t DriverSim::marketSequence(int serviceId) const {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    auto it = m_impl->marketSeq.find(serviceId);
    return it == m_impl->marketSeq.end() ? m_impl->options.firstSequence : it->second;
}

std::int64_t DriverSim::quoteSequence(int serviceId, const std::string& code) const {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    auto it = m_impl->quoteSeq.find({serviceId, code});
    return it == m_impl->quoteSeq.end() ? m_impl->options.firstSequence : it->second;
}

}  // namespace testkit::driversim
