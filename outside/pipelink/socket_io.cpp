#include "socket_io.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "system/system.h"

namespace pipelink::io {
namespace {

constexpr std::wstring_view kPipePrefix = L"\\\\.\\pipe\\";

bool startsWithNoCase(std::wstring_view s, std::wstring_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        wchar_t a = s[i], b = prefix[i];
        if (a >= L'A' && a <= L'Z') a = a - L'A' + L'a';
        if (a != b) return false;
    }
    return true;
}

std::uint64_t fnv1a(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Room left in sockaddr_un::sun_path, its terminating NUL counted.
constexpr std::size_t kSunPath = sizeof(sockaddr_un::sun_path);

}  // namespace

std::string escapeName(std::wstring_view pipeName) {
    if (startsWithNoCase(pipeName, kPipePrefix)) pipeName.remove_prefix(kPipePrefix.size());
    std::string out = "pipe-";
    for (wchar_t c : pipeName) {
        const auto u = static_cast<std::uint32_t>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_') {
            out += static_cast<char>(u);
        } else {
            char buf[12];
            std::snprintf(buf, sizeof buf, "%%%08X", u);
            out += buf;
        }
    }
    return out;
}

std::filesystem::path socketPath(std::wstring_view pipeName) {
    const std::filesystem::path folder = plat::sys::runtimeFolder();
    if (folder.empty()) return {};
    std::string file = escapeName(pipeName);
    // Leave room for the lock file's ".lock" as well as the NUL.
    if ((folder / file).string().size() + 6 > kSunPath) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "pipe-h%016llx", static_cast<unsigned long long>(fnv1a(file)));
        file = buf;
    }
    const std::filesystem::path path = folder / file;
    if (path.string().size() + 1 > kSunPath) return {};
    return path;
}

std::filesystem::path lockPath(const std::filesystem::path& socket) {
    std::filesystem::path p = socket;
    p += ".lock";
    return p;
}

int connectTo(const std::filesystem::path& socket) {
    const std::string path = socket.string();
    if (path.empty() || path.size() + 1 > kSunPath) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool peerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == ::getuid();
}

namespace {

bool writeAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// 1: all read; 0: the peer closed or the socket failed.
bool readAll(int fd, std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

}  // namespace

bool writeFrame(int fd, frame::Kind kind, const void* data, std::size_t size) {
    if (size > frame::kMaxPayload) return false;
    std::uint8_t header[frame::kHeaderSize];
    frame::encodeHeader(header, kind, static_cast<std::uint32_t>(size));
    return writeAll(fd, header, sizeof header) && writeAll(fd, static_cast<const std::uint8_t*>(data), size);
}

ReadResult readFrame(int fd, frame::Header& header, std::vector<std::uint8_t>& payload) {
    std::uint8_t raw[frame::kHeaderSize];
    if (!readAll(fd, raw, sizeof raw)) return ReadResult::Closed;
    if (!frame::decodeHeader(raw, header)) return ReadResult::Malformed;
    // The buffer grows by what arrives (a step at most ahead of it), so a
    // header that promises more than comes never costs its full length.
    payload.clear();
    std::size_t have = 0;
    while (have < header.length) {
        const std::size_t step = std::min<std::size_t>(frame::kReadStep, header.length - have);
        payload.resize(have + step);
        const ssize_t r = ::recv(fd, payload.data() + have, step, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return ReadResult::Closed;
        have += static_cast<std::size_t>(r);
        payload.resize(have);
    }
    return ReadResult::Frame;
}

}  // namespace pipelink::io
