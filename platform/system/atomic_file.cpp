#include "system/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "text/text.h"

namespace plat::sys {
namespace {

// errno, or EIO when a call failed without saying why (a write of 0 bytes).
int lastError() { return errno != 0 ? errno : EIO; }

bool syncFd(int fd) {
    int rc;
    do rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool syncPath(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = syncFd(fd);
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced) errno = error;
    return synced && closed;
}

bool renameAndSync(const std::filesystem::path& temporary, const std::filesystem::path& file, Flush flush) {
    if (::rename(temporary.c_str(), file.c_str()) != 0) return false;
    if (flush == Flush::renameOnly) return true;
    // The new content is in place; a file system that cannot flush a
    // folder only loses the rename's durability, not the content.
    syncFolderOf(file);
    return true;
}

// Opens a new temporary beside `file` with `mode` (or the mode of the file
// it replaces); -1 with errno on failure, `temporary` then empty.
int openTemporary(const std::filesystem::path& file, std::optional<mode_t> mode, std::filesystem::path& temporary) {
    temporary.clear();
    if (file.empty() || !file.has_filename()) {
        errno = EINVAL;
        return -1;
    }
    // A hidden name beside the file: the rename stays on one file system,
    // and folder scans that skip hidden entries never list it.
    // (Built by appending: g++ 12 takes `"." + name` for an overlapping copy
    // and warns, a false report that -Werror would turn into a failed build.)
    std::string hidden = ".";
    hidden += file.filename().string();
    hidden += kTemporaryMark;
    hidden += "XXXXXX";
    std::string name = (file.parent_path() / hidden).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Held while the bytes go in (the close, just before the rename, lets
    // it go): the sweep of stale temporaries leaves a slow save alone.
    ::flock(fd, LOCK_EX);
    if (!mode) {
        struct stat old {};
        mode = ::stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    }
    if (::fchmod(fd, *mode) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(name.c_str());
        errno = error;
        return -1;
    }
    temporary = name;
    return fd;
}

// The whole content of a regular file of `size` bytes with `mode` (when
// one is asked), or nothing when it is not such a file.
std::optional<std::string> contentOf(const std::filesystem::path& file, std::optional<std::size_t> size,
                                     std::optional<mode_t> mode) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                 (!size || static_cast<std::size_t>(st.st_size) == *size) && (!mode || (st.st_mode & 07777) == *mode);
    std::string held(whole ? static_cast<std::size_t>(st.st_size) : 0, '\0');
    for (std::size_t got = 0; whole && got < held.size();) {
        const ssize_t n = ::read(fd, held.data() + got, held.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) whole = false;
        else got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!whole) return std::nullopt;
    return held;
}

// Whether `file` is a regular file holding exactly `bytes`, with `mode`
// when one is asked.
bool holdsAlready(const std::filesystem::path& file, std::string_view bytes, std::optional<mode_t> mode) {
    const std::optional<std::string> held = contentOf(file, bytes.size(), mode);
    return held && *held == bytes;
}

}  // namespace

std::string failureReason(int error) { return std::generic_category().message(error); }

std::wstring saveFailureText(const std::filesystem::path& file, int error) {
    return L"文件保存失败：" + plat::text::fromUtf8(file.string()) + L"\n" +
           plat::text::fromUtf8(failureReason(error != 0 ? error : EIO));
}

bool syncFolderOf(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    return syncPath(folder, O_RDONLY | O_DIRECTORY);
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path file, std::optional<mode_t> mode) : file_(std::move(file)) {
    fd_ = openTemporary(file_, mode, temporary_);
    if (fd_ < 0) error_ = lastError();
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

bool AtomicFileWriter::fail() {
    if (error_ == 0) error_ = lastError();
    discard();
    errno = error_;
    return false;
}

bool AtomicFileWriter::write(std::string_view bytes) {
    if (error_ != 0 || fd_ < 0) {
        errno = error_ != 0 ? error_ : EBADF;
        return false;
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        errno = 0;
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail();
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFileWriter::commit(Flush flush) {
    if (error_ != 0 || fd_ < 0) {
        errno = error_ != 0 ? error_ : EBADF;
        return false;
    }
    errno = 0;
    if (flush == Flush::toDisk && !syncFd(fd_)) return fail();
    const int fd = fd_;
    fd_ = -1;
    // A file system that reports a lost write only at close says so here.
    if (::close(fd) != 0) return fail();
    if (!renameAndSync(temporary_, file_, flush)) return fail();
    committed_ = true;
    temporary_.clear();
    return true;
}

void AtomicFileWriter::discard() {
    const int error = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    errno = error;
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::optional<mode_t> mode,
                         Flush flush) {
    AtomicFileWriter writer(file, mode);
    return writer.write(bytes) && writer.commit(flush);
}

bool writeFileAtomicallyIfChanged(const std::filesystem::path& file, std::string_view bytes,
                                  std::optional<mode_t> mode) {
    const int error = errno;  // a look that finds no file is no failure
    if (holdsAlready(file, bytes, mode)) {
        errno = error;
        return true;
    }
    return writeFileAtomically(file, bytes, mode);
}

bool commitFileIfChanged(const std::filesystem::path& temporary, const std::filesystem::path& file) {
    const int error = errno;  // as above
    struct stat st {};
    if (::stat(temporary.c_str(), &st) == 0) {
        const std::optional<std::string> fresh = contentOf(temporary, std::nullopt, std::nullopt);
        if (fresh && holdsAlready(file, *fresh, st.st_mode & 07777)) {
            ::unlink(temporary.c_str());
            errno = error;
            return true;
        }
    }
    return commitFile(temporary, file);
}

bool copyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& file,
                        std::optional<mode_t> mode) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    AtomicFileWriter writer(file, mode);
    char buffer[64 * 1024];
    bool ok = writer.ok();
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            writer.discard();
            errno = error;
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            ok = writer.write(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
    }
    ok = ok && writer.commit();
    const int error = errno;
    ::close(in);
    errno = error;
    return ok;
}

bool commitFile(const std::filesystem::path& temporary, const std::filesystem::path& file) {
    return syncPath(temporary, O_RDONLY) && renameAndSync(temporary, file, Flush::toDisk);
}

std::filesystem::path makeTemporaryFor(const std::filesystem::path& file, std::optional<mode_t> mode) {
    std::filesystem::path temporary;
    const int fd = openTemporary(file, mode, temporary);
    if (fd < 0) return {};
    ::close(fd);
    return temporary;
}

}  // namespace plat::sys
