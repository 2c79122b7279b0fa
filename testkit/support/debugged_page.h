#pragma once
// One page of the browser program, reached through its debugging port on
// 127.0.0.1: a WebSocket to the page's target, Runtime.evaluate for each
// expression and Page.captureScreenshot for its picture. Reads are pumped
// with the caller's loop, so that what the page asks of the caller's
// windows while an expression runs is answered meanwhile.
//
// Header-only: the IM client's tests and the tour read room pages with it.
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <future>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

namespace testkit {

class DebuggedPage {
public:
    // Handles the caller's events until the condition holds or the limit
    // passes; true when it held.
    using Pump = std::function<bool(const std::function<bool()>&, std::chrono::milliseconds)>;

    explicit DebuggedPage(Pump pump) : pump_(std::move(pump)) {}
    ~DebuggedPage() {
        if (fd_ >= 0) ::close(fd_);
    }
    DebuggedPage(const DebuggedPage&) = delete;
    DebuggedPage& operator=(const DebuggedPage&) = delete;

    // Finds the page whose address holds `urlPart` and connects to it.
    bool open(int port, const std::string& urlPart, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        port_ = port;
        std::string path;
        // The list is asked for beside the caller's loop: an engine in the
        // caller's own process answers it on the caller's thread.
        std::future<std::string> list;
        const bool listed = pump_(
            [&] {
                if (!list.valid()) list = std::async(std::launch::async, [this] { return httpGet("/json/list"); });
                if (list.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) return false;
                path = targetPath(list.get(), urlPart);
                return !path.empty();
            },
            limit);
        if (list.valid()) list.wait();
        if (!listed) return false;
        fd_ = connectLoopback();
        if (fd_ < 0) return false;
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                    "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        if (!sendAll(request)) return false;
        std::string reply;
        const bool upgraded = pump_(
            [&] {
                readAvailable(reply);
                return reply.find("\r\n\r\n") != std::string::npos;
            },
            kAnswerLimit);
        if (!upgraded || reply.find(" 101 ") == std::string::npos) return false;
        buffer_ = reply.substr(reply.find("\r\n\r\n") + 4);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        return true;
    }

    // The value of `expression` (which must give a string), or "<none>".
    std::string evaluate(const std::string& expression) {
        const std::string answer =
            call("Runtime.evaluate", "{\"expression\":" + jsonString(expression) + ",\"returnByValue\":true}");
        if (answer.empty()) return "<none>";
        const std::string value = stringMember(answer, "value");
        return value.empty() && answer.find("\"value\":\"\"") == std::string::npos ? "<none> " + answer : value;
    }

    // Clicks the first element `selector` finds with the left button, as
    // the user's mouse does (the engine's own input events, at the
    // element's centre once it is scrolled into view); false when no such
    // element shows.
    bool click(const std::string& selector) {
        const std::string at = evaluate(
            "(function () { var e = document.querySelector(" + jsonString(selector) + ");"
            " if (!e) return ''; e.scrollIntoView({block: 'center'}); var r = e.getBoundingClientRect();"
            " if (r.width <= 0 || r.height <= 0) return '';"
            " return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2); })()");
        const std::size_t comma = at.find(',');
        if (at.empty() || at[0] == '<' || comma == std::string::npos) return false;
        const std::string point = "\"x\":" + at.substr(0, comma) + ",\"y\":" + at.substr(comma + 1);
        for (const char* type : {"mousePressed", "mouseReleased"})
            if (call("Input.dispatchMouseEvent", std::string("{\"type\":\"") + type + "\"," + point +
                                                     ",\"button\":\"left\",\"clickCount\":1}")
                    .empty())
                return false;
        return true;
    }

    // The page's picture as PNG bytes; empty when the program gave none.
    std::string screenshotPng() {
        const std::string answer = call("Page.captureScreenshot", "{\"format\":\"png\"}");
        return answer.empty() ? std::string() : base64Decoded(stringMember(answer, "data"));
    }

    // The whole answer to one method call, or empty when none came.
    std::string call(const std::string& method, const std::string& paramsJson) {
        const int id = ++serial_;
        const std::string message =
            "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + paramsJson + "}";
        if (!sendFrame(message)) return {};
        std::string answer;
        const std::string marker = "\"id\":" + std::to_string(id) + ",";
        pump_(
            [&] {
                readAvailable(buffer_);
                for (std::string m; nextMessage(m);)
                    if (m.find(marker) != std::string::npos) answer = m;
                return !answer.empty();
            },
            kAnswerLimit);
        return answer;
    }

private:
    static constexpr std::chrono::milliseconds kAnswerLimit{30000};

    int connectLoopback() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (fd >= 0) ::close(fd);
            return -1;
        }
        timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        return fd;
    }
    std::string httpGet(const std::string& path) const {
        const int fd = connectLoopback();
        if (fd < 0) return {};
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        std::string reply;
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char chunk[4096];
            for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
                reply.append(chunk, static_cast<std::size_t>(n));
                // Whole once the body has its announced length.
                const std::size_t head = reply.find("\r\n\r\n");
                const std::size_t length = reply.find("Content-Length:");
                if (head != std::string::npos && length != std::string::npos && length < head &&
                    reply.size() >= head + 4 + std::strtoul(reply.c_str() + length + 15, nullptr, 10))
                    break;
            }
        }
        ::close(fd);
        return reply;
    }
    // The WebSocket path of the first listed target whose address holds
    // `urlPart` (the list is flat objects, one per target).
    static std::string targetPath(const std::string& list, const std::string& urlPart) {
        for (std::size_t open = list.find('{'); open != std::string::npos; open = list.find('{', open + 1)) {
            const std::size_t close = list.find('}', open);
            if (close == std::string::npos) break;
            const std::string target = list.substr(open, close - open);
            const std::size_t url = target.find("\"url\"");
            const std::size_t socket = target.find("ws://");
            if (url == std::string::npos || socket == std::string::npos) continue;
            if (target.substr(url, target.find(',', url) - url).find(urlPart) == std::string::npos) continue;
            const std::size_t path = target.find('/', socket + 5);
            return target.substr(path, target.find('"', path) - path);
        }
        return {};
    }
    bool sendAll(const std::string& bytes) const {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // A masked text frame, as a client sends.
    bool sendFrame(const std::string& text) const {
        std::string frame(1, static_cast<char>(0x81));
        const std::size_t n = text.size();
        if (n < 126) {
            frame += static_cast<char>(0x80 | n);
        } else if (n < 65536) {
            frame += static_cast<char>(0x80 | 126);
            frame += static_cast<char>(n >> 8);
            frame += static_cast<char>(n & 0xFF);
        } else {
            frame += static_cast<char>(0x80 | 127);
            for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((n >> shift) & 0xFF);
        }
        const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
        frame.append(reinterpret_cast<const char*>(mask), 4);
        for (std::size_t i = 0; i < n; ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
        return sendAll(frame);
    }
    void readAvailable(std::string& into) const {
        char chunk[65536];
        for (ssize_t n; (n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;)
            into.append(chunk, static_cast<std::size_t>(n));
    }
    // Takes one whole message (frames joined) from the buffer.
    bool nextMessage(std::string& message) {
        std::size_t at = 0;
        std::string joined;
        while (true) {
            if (buffer_.size() < at + 2) return false;
            const auto b0 = static_cast<unsigned char>(buffer_[at]);
            std::uint64_t length = static_cast<unsigned char>(buffer_[at + 1]) & 0x7F;
            std::size_t header = 2;
            if (length == 126 || length == 127) {
                const std::size_t bytes = length == 126 ? 2 : 8;
                if (buffer_.size() < at + 2 + bytes) return false;
                length = 0;
                for (std::size_t i = 0; i < bytes; ++i) length = (length << 8) | static_cast<unsigned char>(buffer_[at + 2 + i]);
                header += bytes;
            }
            if (buffer_.size() < at + header + length) return false;
            joined += buffer_.substr(at + header, length);
            at += header + length;
            if (b0 & 0x80) break;
        }
        buffer_.erase(0, at);
        message = std::move(joined);
        return true;
    }
    static std::string jsonString(const std::string& text) {
        std::string out = "\"";
        for (const char c : text) {
            if (c == '"' || c == '\\') out += '\\', out += c;
            else if (c == '\n') out += "\\n";
            else out += c;
        }
        return out + "\"";
    }
    // The string member `key` of an answer, escapes taken off (the
    // expressions give ASCII; Base64 has no escapes); empty when missing.
    static std::string stringMember(const std::string& answer, const std::string& key) {
        const std::string head = "\"" + key + "\":\"";
        const std::size_t at = answer.find(head);
        if (at == std::string::npos) return {};
        std::string value;
        for (std::size_t i = at + head.size(); i < answer.size() && answer[i] != '"'; ++i) {
            if (answer[i] == '\\' && i + 1 < answer.size()) ++i;
            value += answer[i];
        }
        return value;
    }
    static std::string base64Decoded(const std::string& text) {
        std::string out;
        std::uint32_t bits = 0;
        int count = 0;
        for (const char c : text) {
            int v = -1;
            if (c >= 'A' && c <= 'Z') v = c - 'A';
            else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
            else if (c >= '0' && c <= '9') v = c - '0' + 52;
            else if (c == '+') v = 62;
            else if (c == '/') v = 63;
            if (v < 0) continue;
            bits = (bits << 6) | static_cast<std::uint32_t>(v);
            count += 6;
            if (count >= 8) {
                count -= 8;
                out += static_cast<char>((bits >> count) & 0xFF);
            }
        }
        return out;
    }

    Pump pump_;
    int port_ = 0;
    int fd_ = -1;
    int serial_ = 0;
    std::string buffer_;
};

}  // namespace testkit
