#pragma once
// Small file and text helpers the launcher's steps share: folders, the
// launcher's own folder, system error texts, form-value encoding and
// picture files.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// True when the folder exists afterwards; missing parents are made first.
bool CreateDirectoryTree(const std::wstring& path);
bool DirectoryExists(const std::wstring& path);
// The launcher's (install) folder; cached after the first call. Copies it
// into `buffer` when one is given.
std::wstring ModuleFolder(std::wstring* buffer = nullptr);
// The system's text for an error number; empty for an unknown number.
std::wstring SystemErrorText(int code);

// A byte buffer that doubles its capacity (from 16) up to a hard ceiling.
class GrowableBuffer {
public:
    static constexpr std::size_t kMaxCapacity = 0x3FFFFFFF;
    virtual ~GrowableBuffer() = default;

    // Appends one byte; false (byte dropped) when the buffer cannot grow.
    bool append(char byte);
    const std::string& bytes() const { return bytes_; }
    std::size_t capacity() const { return capacity_; }

protected:
    virtual bool Grow();

private:
    std::string bytes_;
    std::size_t capacity_ = 0;
};

// Percent-encodes a form value: letters, digits and - _ . ! ~ * ' ( ) stay,
// every other byte becomes %XX (upper-case hex).
void UrlEncodeComponent(const char* bytes, std::size_t length, GrowableBuffer& out);
std::string UrlEncodeComponent(const std::string& bytes);

// A picture file read whole into memory for the image library.
class CPicFile {
public:
    virtual ~CPicFile() = default;
    // The file's bytes, or null when it cannot be read (or is 4 GB or more).
    std::shared_ptr<const std::vector<std::uint8_t>> Load(const std::wstring& path);

private:
    std::shared_ptr<const std::vector<std::uint8_t>> block_;
};
