/*
 * Keeps one connection to a list of servers alive on a worker thread and passes each decoded frame
 * to the registered receivers. The worker connects, signs in with an auth request and then a login
 * carrying the returned cookie, reads until the connection ends, waits and starts over. Other
 * threads may send only while the link is signed in. state_mutex_ guards settings, descriptor and
 * counters; write_mutex_ keeps frames whole and is taken before state_mutex_ when both are needed.
 * The worker alone closes the descriptor; others only shut it down.
 */
#include "link.h"

#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "feedgate/wire/wire_codec.h"
#include "platform/system/system.h"
#include "socket_io.h"
#include "stream_format.h"

namespace wirelink {
namespace fw = feedgate::wire;

Link& Link::instance() {
    static Link* link = new Link();  // lives to process exit; threads may outlive statics
    return *link;
}

void Link::configure(const Settings& settings) {
    std::lock_guard lock(state_mutex_);
    settings_ = settings;
    configured_ = true;
}

void Link::start() {
    std::lock_guard lock(state_mutex_);
    if (running_) return;
    // Without a configure call the settings file is read again at each start.
    if (!configured_) {
        const char* file = std::getenv("WIRELINK_CONFIG");
        settings_ = readSettings(file ? std::string(file) : (plat::sys::programFolder() / "wirelink.ini").string());
    }
    // Cleared before the thread exists, or its loop could end at once.
    stop_ = false;
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void Link::stop() {
    std::thread worker;
    {
        std::lock_guard lock(state_mutex_);
        if (!running_) return;
        // Set under the mutex that waitBackoff holds while testing it, so the wake-up below cannot
        // slip in between its test and its sleep.
        stop_ = true;
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
        // The thread is moved out so that the join happens without state_mutex_, which the worker
        // needs to finish.
        worker = std::move(thread_);
    }
    wake_.notify_all();
    // A receiver runs on the worker and may call stop from there; a thread cannot join itself, so
    // it is detached.
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
    else if (worker.joinable()) worker.detach();
    std::lock_guard lock(state_mutex_);
    running_ = false;
}

std::int32_t Link::send(const std::uint8_t* frame, std::int32_t length) {
    if (!frame || length < static_cast<std::int32_t>(stream::kMinFrameLength) ||
        static_cast<std::uint32_t>(length) > stream::kMaxFrameLength)
        return 0;
    int fd;
    {
        std::lock_guard lock(state_mutex_);
        if (!signed_in_ || fd_ < 0) return 0;
        fd = fd_;
    }
    std::uint8_t prefix[stream::kLengthPrefixSize];
    stream::putLength(prefix, static_cast<std::uint32_t>(length));
    // Held over prefix and frame, so two senders cannot mix their bytes, and the worker, which
    // closes under this lock, cannot close the descriptor during the write.
    std::lock_guard write(write_mutex_);
    {
        // The connection may have been replaced while we waited for the
        // writer lock; its descriptor number may even be in use again.
        std::lock_guard lock(state_mutex_);
        if (fd_ != fd || !signed_in_) return 0;
    }
    // A partly written frame would leave the server reading lengths at the wrong place, so a
    // failure ends the whole connection.
    if (!io::writeAll(fd, prefix, sizeof prefix) || !io::writeAll(fd, frame, static_cast<std::size_t>(length))) {
        ::shutdown(fd, SHUT_RDWR);  // the receive thread sees the drop and reconnects
        return 0;
    }
    return length;
}

// Sends the sign-in frames, which must go out while `send` still refuses; only the worker calls
// it, with its own descriptor.
bool Link::sendFrame(int fd, const std::vector<std::uint8_t>& frame) {
    std::uint8_t prefix[stream::kLengthPrefixSize];
    stream::putLength(prefix, static_cast<std::uint32_t>(frame.size()));
    std::lock_guard write(write_mutex_);
    return io::writeAll(fd, prefix, sizeof prefix) && io::writeAll(fd, frame.data(), frame.size());
}

std::uint64_t Link::addReceiver(Receiver receiver) {
    std::lock_guard lock(receivers_mutex_);
    const std::uint64_t id = next_id_++;
    receivers_[id] = std::move(receiver);
    return id;
}

void Link::removeReceiver(std::uint64_t id) {
    // Waits for a delivery in progress on another thread, so once this returns the receiver is not
    // called again and what it uses may be freed.
    std::lock_guard dispatch(dispatch_mutex_);
    std::lock_guard lock(receivers_mutex_);
    receivers_.erase(id);
}

void Link::deliver(const std::uint8_t* frame, std::int32_t length) {
    std::lock_guard dispatch(dispatch_mutex_);
    std::vector<Receiver> targets;
    {
        std::lock_guard lock(receivers_mutex_);
        // Copied so that receivers run without receivers_mutex_: one may register another during a
        // call, and the new one gets its first frame with the next delivery.
        for (auto& [id, r] : receivers_) targets.push_back(r);
    }
    for (auto& r : targets) r(frame, length);
}

Status Link::status() const {
    std::lock_guard lock(state_mutex_);
    Status s = counts_;
    s.running = running_;
    s.signed_in = signed_in_;
    return s;
}

void Link::waitBackoff(int ms) {
    std::unique_lock lock(state_mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

void Link::run() {
    std::size_t next = 0;
    int backoff = 0;
    while (!stop_) {
        Settings s;
        {
            std::lock_guard lock(state_mutex_);
            // Copied anew each round, so a configure call during a connection takes effect at the
            // next connect.
            s = settings_;
        }
        if (backoff == 0) backoff = s.backoff_min_ms;
        if (s.servers.empty()) {
            waitBackoff(s.backoff_max_ms);
            continue;
        }
        // `next` only grows, and the remainder picks the server: with 3 servers, 4 picks index 1.
        // It also stays in range if the list has become shorter.
        const Server server = s.servers[next % s.servers.size()];
        const int fd = io::connectTo(server.host, server.port, s.connect_timeout_ms);
        if (fd < 0) {
            ++next;
            waitBackoff(backoff);
            // With limits of 500 and 4000 ms, repeated failures wait 500, 1000, 2000, 4000 and
            // then 4000 each time.
            backoff = std::min(backoff * 2, s.backoff_max_ms);
            continue;
        }
        {
            std::lock_guard lock(state_mutex_);
            fd_ = fd;
            ++counts_.connects;
        }
        const bool signed_in = serve(fd);
        {
            std::lock_guard lock(state_mutex_);
            // Cleared before the close, so a sender that gets the writer lock afterwards finds no
            // matching descriptor and returns 0.
            fd_ = -1;
            signed_in_ = false;
            if (!stop_) ++counts_.drops;
        }
        {
            std::lock_guard write(write_mutex_);  // no sender is inside a write now
            ::close(fd);
        }
        if (stop_) break;
        if (signed_in) {
            // A server that had accepted the sign-in is tried again first, after the shortest
            // wait, since `next` stays as it is.
            backoff = s.backoff_min_ms;
        } else {
            ++next;  // this server would not have us: try the next one
        }
        waitBackoff(backoff);
        if (!signed_in) backoff = std::min(backoff * 2, s.backoff_max_ms);
    }
}

// Runs one connection from sign-in to its end. The result tells whether sign-in succeeded, even if
// the connection dropped later; `run` chooses the next server and wait by it.
bool Link::serve(int fd) {
    Settings s;
    {
        std::lock_guard lock(state_mutex_);
        s = settings_;
    }
    fw::AuthReq auth;
    std::strncpy(auth.user, s.user.c_str(), sizeof auth.user - 1);
    std::strncpy(auth.password, s.password.c_str(), sizeof auth.password - 1);
    auth.type = s.auth_type;
    std::vector<fw::AuthReq> records{auth};
    // The password leaves no copy behind once the frame is on its way.
    explicit_bzero(auth.password, sizeof auth.password);
    std::vector<std::uint8_t> frame = fw::BuildRequestFrame(fw::kTypeAuth, false, records);
    explicit_bzero(records.front().password, sizeof records.front().password);
    const bool sent = sendFrame(fd, frame);
    explicit_bzero(frame.data(), frame.size());
    if (!sent) return false;

    bool signed_in = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(s.sign_in_timeout_ms);
    std::vector<std::uint8_t> in;
    while (!stop_) {
        if (!signed_in && std::chrono::steady_clock::now() > deadline) return false;
        const io::ReadResult r = io::readFrame(fd, in, stop_, 100);
        // An idle return leads back to the stop and deadline checks, so a silent server cannot
        // hold the sign-in open.
        if (r == io::ReadResult::Idle) continue;
        if (r != io::ReadResult::Frame) return signed_in;
        fw::FrameView view;
        // A frame that does not decode is skipped and the connection stays up.
        if (!fw::DecodeFrame(in.data(), in.size(), view)) continue;
        // The login answer is held back here and delivered further down; without this exception
        // receivers would get it twice.
        if (signed_in || view.header.type != (fw::kTypeLogin | fw::kFlagResponse))
            deliver(in.data(), static_cast<std::int32_t>(in.size()));
        if (signed_in) continue;
        if (view.header.type == (fw::kTypeAuth | fw::kFlagResponse)) {
            feedgate::ByteReader reader(view.payload, view.payload_size);
            fw::AuthResp answer;
            if (!fw::Decode(reader, answer) || answer.result != stream::kSignInOk) return false;
            // The login carries the cookie this server's answer just issued:
            // a server knows only its own cookies (a restarted one none of
            // the earlier), and the terminal's web cookies never go out on
            // this unencrypted link.
            std::vector<std::uint8_t> login = fw::BuildLoginFrame(answer.cookie);
            const bool ok = sendFrame(fd, login);
            explicit_bzero(login.data(), login.size());
            if (!ok) return false;
        } else if (view.header.type == (fw::kTypeLogin | fw::kFlagResponse)) {
            feedgate::ByteReader reader(view.payload, view.payload_size);
            fw::LoginResp answer;
            const bool ok = fw::Decode(reader, answer) && answer.result == stream::kSignInOk;
            if (ok) {
                signed_in = true;
                // The lock ends with this block, before the delivery below, because a receiver
                // that sends from its call locks state_mutex_ itself.
                std::lock_guard lock(state_mutex_);
                signed_in_ = true;
                ++counts_.sign_ins;
            }
            // Handed on once the link takes frames: a receiver may send at
            // once what waited for the sign-in.
            deliver(in.data(), static_cast<std::int32_t>(in.size()));
            // A refused login has by now reached the receivers too; the connection is then given
            // up.
            if (!ok) return false;
        }
    }
    return signed_in;
}

}  // namespace wirelink
