/*
 * Appends text to size-limited numbered files. A write opens a file on demand through Open, which
 * looks for a number with room, and adds to a byte count; Flush pushes the bytes out and, once the
 * count reaches the limit, closes the file and lets Open choose again. ProcessLog builds a whole
 * line from several such writes and ends it with a flush. Settings, file handle and count share
 * one lock, which must be re-entrant because these operations call one another while holding it.
 */
#include "datahelpers/filegroup.h"

#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/system.h"

namespace {

using Hold = GuardedLock<MutexX>;

// Copies text into a field of FileGroup::kTextSize bytes; false when it is
// absent or does not fit.
bool copyText(char* field, const char* text) {
    // On false the field is untouched, so the setters must then write their default. 259
    // characters fit, 260 do not, as the terminator needs the last place.
    if (text == nullptr) return false;
    std::size_t n = std::strlen(text);
    if (n >= static_cast<std::size_t>(FileGroup::kTextSize)) return false;
    std::memcpy(field, text, n + 1);
    return true;
}

// Creates the folder and every folder above it; results are ignored (a
// folder that cannot be made shows up as a file that cannot be opened).
void makeFolders(const char* folder) {
    char work[256] = {};
    std::size_t n = 0;
    for (; n < 255 && folder[n] != '\0'; ++n) {
        work[n] = folder[n];
        // For "a/b/c" the loop makes "a/" and "a/b/", and the call after it makes "a/b/c". The
        // test n > 0 skips the root slash of an absolute path.
        if (work[n] == '/' && n > 0) {
            work[n + 1] = '\0';
            ::mkdir(work, 0777);
        }
    }
    work[n] = '\0';
    if (n > 0) ::mkdir(work, 0777);
}

}  // namespace

FileGroup::FileGroup(const char* name, const char* extension, const char* folder, std::int32_t maxSize,
                     std::int32_t maxFiles) {
    SetName(name);
    SetExtension(extension);
    SetFolder(folder);
    SetMaxSize(maxSize);
    SetMaxFiles(maxFiles);
}

FileGroup::~FileGroup() { Close(); }

void FileGroup::SetName(const char* name) {
    Hold hold(m_lock);
    if (!copyText(m_name, name)) std::strcpy(m_name, "data");
}

void FileGroup::SetExtension(const char* extension) {
    Hold hold(m_lock);
    if (!copyText(m_extension, extension)) std::strcpy(m_extension, "dat");
}

void FileGroup::SetFolder(const char* folder) {
    Hold hold(m_lock);
    if (!copyText(m_folder, folder)) {
        std::string def = plat::sys::programFolder().string();
        // The default folder ends in a slash and FormPath adds another, as in "log//data-0.dat";
        // POSIX reads repeated slashes as one.
        if (def.empty() || def.back() != '/') def += '/';
        def += "log/";
        if (!copyText(m_folder, def.c_str())) std::strcpy(m_folder, "log/");
    }
    makeFolders(m_folder);
}

void FileGroup::SetMaxSize(std::int32_t maxSize) {
    Hold hold(m_lock);
    m_maxSize = maxSize;
}

void FileGroup::SetMaxFiles(std::int32_t maxFiles) {
    Hold hold(m_lock);
    m_maxFiles = maxFiles;
}

void FileGroup::FormPath(char* out, std::int32_t index) const {
    int n = std::snprintf(out, kTextSize, "%s/%s-%d.%s", m_folder, m_name, index, m_extension);
    // A name that does not fit is no name: opening it fails instead of
    // writing to a cut-off path.
    if (n < 0 || n >= kTextSize) out[0] = '\0';
}

void FileGroup::Open() {
    Hold hold(m_lock);
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    std::int32_t i = m_index;
    char path[kTextSize];
    for (;;) {
        FormPath(path, i);
        if (m_maxSize <= 0 || path[0] == '\0') break;
        std::FILE* probe = std::fopen(path, "rb");
        if (probe == nullptr) break;
        std::fseek(probe, 0, SEEK_END);
        long size = std::ftell(probe);
        std::fclose(probe);
        if (size >= 0 && size < m_maxSize) {
            // A file with room is continued, and the bytes it already holds count towards the
            // limit.
            m_written = static_cast<std::int32_t>(size);
            break;
        }
        ++i;
        if (m_maxFiles > 0 && i >= m_maxFiles) {
            // Every file up to the end of the ring is full: reuse the one
            // after the current index. The choice ends here even when the
            // file cannot be deleted (then it is appended to).
            m_index = m_index + 1 >= m_maxFiles ? 0 : m_index + 1;
            // With three files and index 2 full, i reaches 3, the index wraps to 0 and file 0 is
            // deleted for reuse.
            i = m_index;
            FormPath(path, i);
            if (path[0] != '\0') std::remove(path);
            break;
        }
    }
    m_index = i;
    std::strcpy(m_path, path);
    if (m_path[0] != '\0') m_file = std::fopen(m_path, "ab");
}

void FileGroup::Close() {
    Hold hold(m_lock);
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
    // Open leaves the count alone when the next file does not exist yet, so without this reset the
    // old file's count would carry over.
    m_written = 0;
}

int FileGroup::VPrint(const char* format, va_list args) {
    Hold hold(m_lock);
    if (m_file == nullptr) Open();
    if (m_file == nullptr || format == nullptr) return 0;
    int n = std::vfprintf(m_file, format, args);
    if (n < 0) return 0;
    // The limit is checked in Flush, not here, so a line made of several writes stays in one file.
    // With a limit of 100, 95 bytes plus a 20-byte line give a file of 115.
    m_written += n;
    return n;
}

int FileGroup::Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = VPrint(format, args);
    va_end(args);
    return n;
}

void FileGroup::Flush() {
    Hold hold(m_lock);
    if (m_file == nullptr) return;
    std::fflush(m_file);
    if (m_maxSize > 0 && m_written >= m_maxSize) {
        // Open then finds the full file by its size on disk and moves on to the next number.
        Close();
        Open();
    }
}

ProcessLog::ProcessLog(std::int32_t stamp, const char* name, const char* extension, const char* folder,
                       std::int32_t maxSize, std::int32_t maxFiles)
    : FileGroup(name, extension, folder, maxSize, maxFiles),
      m_processId(static_cast<std::uint32_t>(::getpid())),
      m_stamp(stamp) {}

void ProcessLog::Write(const char* format, va_list args) {
    Hold hold(Lock());
    if (m_stamp != 0) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        Print("<%u > [%04d-%02d-%02d %02d:%02d:%02d] ", m_processId, tm.tm_year + 1900, tm.tm_mon + 1,
              tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    VPrint(format, args);
    Print("\r\n");
    Flush();
}

// The index is kept, so a new name continues at the current number. The new folder is created at
// once, but the path changes only when Open next runs.
void ProcessLog::Configure(std::int32_t stamp, const char* name, const char* extension, const char* folder,
                           std::int32_t maxSize, std::int32_t maxFiles) {
    SetName(name);
    SetExtension(extension);
    SetFolder(folder);
    SetMaxSize(maxSize);
    SetMaxFiles(maxFiles);
    m_stamp = stamp;
}
