#pragma once
// A bare client of the market server's stream format, for tests that talk to
// the server directly: sign in, send a request, read the answer that carries
// its serial number.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "feedgate/wire/wire_codec.h"
#include "socket_io.h"
#include "stream_format.h"

namespace testkit::marketsim {

class RawClient {
public:
    explicit RawClient(std::uint16_t port) : fd_(wirelink::io::connectTo("127.0.0.1", port, 2000)) {}
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool send(const std::vector<std::uint8_t>& frame) {
        std::uint8_t prefix[4];
        wirelink::stream::putLength(prefix, static_cast<std::uint32_t>(frame.size()));
        return wirelink::io::writeAll(fd_, prefix, 4) && wirelink::io::writeAll(fd_, frame.data(), frame.size());
    }
    // The next frame; empty when the connection closed or nothing came.
    std::vector<std::uint8_t> next(int wait_ms = 5000) {
        std::vector<std::uint8_t> frame;
        const auto r = wirelink::io::readFrame(fd_, frame, stop_, wait_ms);
        if (r != wirelink::io::ReadResult::Frame) frame.clear();
        return frame;
    }
    // Bytes as they stand, in one write.
    bool sendBytes(const std::vector<std::uint8_t>& bytes) { return wirelink::io::writeAll(fd_, bytes.data(), bytes.size()); }
    bool signIn(const char* user = "demo", const char* password = "demo") {
        feedgate::wire::AuthReq auth;
        std::strcpy(auth.user, user);
        std::strcpy(auth.password, password);
        auth.type = 1;
        send(feedgate::wire::BuildRequestFrame(feedgate::wire::kTypeAuth, false, std::vector<feedgate::wire::AuthReq>{auth}));
        auto answer = next();
        feedgate::wire::FrameView view;
        if (!feedgate::wire::DecodeFrame(answer.data(), answer.size(), view) || view.header.type != 0x9001) return false;
        feedgate::ByteReader in(view.payload, view.payload_size);
        feedgate::wire::AuthResp resp;
        if (!feedgate::wire::Decode(in, resp) || resp.result != 0) return false;
        send(feedgate::wire::BuildLoginFrame(resp.cookie));
        answer = next();
        return feedgate::wire::DecodeFrame(answer.data(), answer.size(), view) && view.header.type == 0x9002 &&
               view.payload_size >= 4 && view.payload[0] == 0;
    }
    // Sends a request with a serial number and returns the first answer
    // carrying it.
    std::vector<std::uint8_t> ask(std::vector<std::uint8_t> frame, std::uint16_t serial) {
        if (!frame.empty()) {  // an empty frame: only wait for the serial number
            feedgate::wire::WriteSerialNumber(frame, serial);
            send(frame);
        }
        for (;;) {
            auto f = next();
            if (f.empty()) return f;
            feedgate::wire::FrameView view;
            if (feedgate::wire::DecodeFrame(f.data(), f.size(), view) && view.header.serial_number == serial) return f;
        }
    }

private:
    int fd_;
    std::atomic<bool> stop_{false};
};

}  // namespace testkit::marketsim
