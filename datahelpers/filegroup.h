#pragma once
// FileGroup: text lines to a ring of numbered files in one folder
// ("<folder>/<name>-<index>.<ext>"). When the current file reaches the
// maximum size the next number is taken; when every file of the ring is full
// the one after the current index is deleted and reused.
//
// Thread safety: any thread may call any operation; each takes the object's
// re-entrant lock for its own duration. Nothing is opened before the first
// write; a folder or file that cannot be made is not reported, the next write
// tries again.

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "datahelpers/qvmutex.h"

class FileGroup {
public:
    static constexpr int kTextSize = 260;

    // Each text may be null (then its default); see the setters.
    FileGroup(const char* name, const char* extension, const char* folder, std::int32_t maxSize,
              std::int32_t maxFiles);
    virtual ~FileGroup();
    FileGroup(const FileGroup&) = delete;
    FileGroup& operator=(const FileGroup&) = delete;

    // Null or 260 characters and longer: "data".
    void SetName(const char* name);
    // Null or 260 characters and longer: "dat".
    void SetExtension(const char* extension);
    // Null or too long: the program folder followed by "log/". Creates the
    // folder and every folder above it.
    void SetFolder(const char* folder);
    // 0 or less: the file never rotates.
    void SetMaxSize(std::int32_t maxSize);
    // 0 or less: no ring, numbers grow and nothing is deleted.
    void SetMaxFiles(std::int32_t maxFiles);

    // Chooses the current file by the rotation rule and opens it for appending.
    void Open();
    void Close();
    // Returns the number of bytes written (0 when no file could be opened).
    int VPrint(const char* format, va_list args);
    int Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Flushes, then rotates when the written bytes reached the maximum size.
    void Flush();

    // For inspection (tests, diagnostics): the current path and index.
    const char* Path() const { return m_path; }
    std::int32_t Index() const { return m_index; }
    std::int32_t Written() const { return m_written; }

protected:
    MutexX& Lock() { return m_lock; }

private:
    void FormPath(char* out, std::int32_t index) const;

    MutexX m_lock;
    std::FILE* m_file = nullptr;
    char m_path[kTextSize] = {};
    std::int32_t m_index = 0;
    std::int32_t m_written = 0;
    char m_name[kTextSize] = {};
    char m_extension[kTextSize] = {};
    char m_folder[kTextSize] = {};
    std::int32_t m_maxSize = 0;
    std::int32_t m_maxFiles = 0;
};

// The process log: a FileGroup whose lines carry the process id and the
// local time when the stamp is not 0. One per process, reached through
// InitLog and WriteLog (qvlog.h).
class ProcessLog : public FileGroup {
public:
    ProcessLog(std::int32_t stamp, const char* name, const char* extension, const char* folder,
               std::int32_t maxSize, std::int32_t maxFiles);

    // One line: prefix, text, "\r\n", then Flush (which may rotate), all
    // under one hold of the lock so lines of different threads never mix.
    void Write(const char* format, va_list args);
    // New settings; an open file stays open until the next rotation.
    void Configure(std::int32_t stamp, const char* name, const char* extension, const char* folder,
                   std::int32_t maxSize, std::int32_t maxFiles);

private:
    std::uint32_t m_processId;
    std::atomic<std::int32_t> m_stamp;
};
