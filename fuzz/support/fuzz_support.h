#pragma once
// What the fuzz targets share: the entry points every target defines, the
// optional seed writer, a private temporary home for targets that need
// files, and a small reader that splits one input into choices and bytes.
//
// A target defines LLVMFuzzerTestOneInput and, when it needs set-up,
// LLVMFuzzerInitialize. It may define talvorFuzzSeeds to write its seed
// corpus from real encodings (the replay program's --seeds option).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace fuzz {

// Called once per seed: a file name (plain, no folder) and its bytes.
using SeedSink = std::function<void(const std::string& name, const std::string& bytes)>;

// The process's own temporary folder (under TMPDIR, else /tmp), made on
// first use and removed when the process exits normally. TALVOR_HOME, the
// runtime, configuration and data folders all point inside it, so a target
// never writes into the build or source tree, nor the user's folders.
const std::filesystem::path& processHome();

// Writes bytes to a file of that name in processHome(); its path.
std::filesystem::path writeScratch(const std::string& name, const void* data, std::size_t size);

// Reads choices and lengths from the front of an input, bytes from the rest.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return size_ ? (--size_, *data_++) : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) | static_cast<std::uint32_t>(u16()) << 16; }
    // Up to n bytes (fewer when the input ends).
    std::string_view take(std::size_t n) {
        if (n > size_) n = size_;
        std::string_view out(reinterpret_cast<const char*>(data_), n);
        data_ += n;
        size_ -= n;
        return out;
    }
    std::string_view rest() { return take(size_); }
    std::size_t left() const { return size_; }
    const std::uint8_t* data() const { return data_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace fuzz

// Writes the target's seed corpus; defined only by targets whose seeds come
// from the project's own encoders.
void talvorFuzzSeeds(const fuzz::SeedSink& sink) __attribute__((weak));
