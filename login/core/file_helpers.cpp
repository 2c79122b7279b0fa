/*
 * Small helpers for files and texts: testing and making folders, finding the program's folder,
 * wording system errors, URL encoding and reading a whole picture file. Wide paths become UTF-8
 * before they reach the system. The helpers are mostly independent, but CreateDirectoryTree rests
 * on DirectoryExists, and the encoder writes through GrowableBuffer, whose size is capped.
 */
#include "file_helpers.h"

#include <cstring>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <system_error>

#include "login_log.h"
#include "system/system.h"

namespace {

std::string narrowPath(const std::wstring& path) { return WideToUtf8(path); }

}  // namespace

bool DirectoryExists(const std::wstring& path) {
    struct stat st {};
    return !path.empty() && ::stat(narrowPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes missing parents first, by recursion: for "/a/b/c" with only "/a" present it makes "/a/b",
// then "/a/b/c". A missing path without any slash is refused.
bool CreateDirectoryTree(const std::wstring& path) {
    if (DirectoryExists(path)) return true;
    const auto cut = path.find_last_of(L'/');
    if (cut == std::wstring::npos) return false;
    // The root folder ("/x") has an empty parent, which always exists.
    if (cut > 0 && !CreateDirectoryTree(path.substr(0, cut))) return false;
    if (::mkdir(narrowPath(path).c_str(), 0755) == 0) return true;
    // A trailing slash ends here too: "/a/b/" has "/a/b" as its parent, so the folder already
    // exists when mkdir is called.
    return DirectoryExists(path);  // made meanwhile by someone else
}

std::wstring ModuleFolder(std::wstring* buffer) {
    static std::once_flag once;
    static std::wstring folder;
    // Worked out once per process, even when several threads ask at the same time.
    std::call_once(once, [] { folder = Utf8ToWide(plat::sys::programFolder().string()); });
    if (buffer) *buffer = folder;
    return folder;
}

std::wstring SystemErrorText(int code) {
    char buf[1024];
    // This strerror_r returns the text, which need not lie in `buf`, so only the returned pointer
    // is read.
    const char* text = strerror_r(code, buf, sizeof buf);
    if (!text || std::strncmp(text, "Unknown error", 13) == 0) return {};
    std::wstring wide = Utf8ToWide(text);
    if (wide.size() >= 1024) wide = wide.substr(0, 999) + L"略...";
    return wide;
}

bool GrowableBuffer::Grow() {
    // Capacity goes 16, 32, 64 and so on. A step beyond kMaxCapacity is refused before anything
    // changes, and append then returns false with the bytes so far kept.
    const std::size_t next = capacity_ == 0 ? 16 : capacity_ * 2;
    if (next > kMaxCapacity) return false;
    capacity_ = next;
    bytes_.reserve(capacity_);
    return true;
}

bool GrowableBuffer::append(char byte) {
    if (bytes_.size() >= capacity_ && !Grow()) return false;
    bytes_.push_back(byte);
    return true;
}

void UrlEncodeComponent(const char* bytes, std::size_t length, GrowableBuffer& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || std::strchr("-_.!~*'()", c) != nullptr;
        // strchr also matches the terminating zero of its list, so without the second test a zero
        // byte would go out raw instead of as %00.
        if (plain && c != 0) {
            out.append(static_cast<char>(c));
        } else {
            out.append('%');
            // The high four bits come first: a space, 0x20, becomes %20.
            out.append(kHex[c >> 4]);
            out.append(kHex[c & 0xF]);
        }
    }
}

std::string UrlEncodeComponent(const std::string& bytes) {
    GrowableBuffer out;
    UrlEncodeComponent(bytes.data(), bytes.size(), out);
    return out.bytes();
}

std::shared_ptr<const std::vector<std::uint8_t>> CPicFile::Load(const std::wstring& path) {
    // Dropped first, so a failed load leaves no old picture behind; holders of the earlier pointer
    // keep their bytes.
    block_.reset();
    std::ifstream in(narrowPath(path), std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    // The file was opened at its end, so the position is its size. Sizes of 4 GiB and up are
    // refused.
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) >= (std::uint64_t{1} << 32)) return nullptr;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(size));
    in.seekg(0);
    // An empty file skips the read and gives an empty block, not null.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes->data()), size)) return nullptr;
    block_ = bytes;
    return block_;
}
