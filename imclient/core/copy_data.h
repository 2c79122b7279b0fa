#pragma once
// The texts the main terminal and this client exchange by WM_COPYDATA:
// UTF-8 items "key=value;" with the keys "type", "my", "context" and
// "reverse".

#include <cstddef>
#include <optional>
#include <string>

struct CopyDataRecord {
    int type = 0;
    std::wstring my;
    std::wstring context;
    std::wstring reverse;
};

// Records larger than these are refused, so a peer cannot make the client
// copy without bound.
constexpr std::size_t kMaxCopyDataBytes = 64 * 1024;
constexpr std::size_t kMaxCopyDataItemChars = 16 * 1024;

// Reads up to the first zero byte. Nullopt unless the text is valid UTF-8,
// holds exactly one "type" (a decimal number, or "chat", the terminal's
// spelling of 6 for its pages' requests) and one "context", and no
// item is oversized. The context ends at the next ';'.
std::optional<CopyDataRecord> DecodeCopyData(const void* data, std::size_t size);

// "type=<type>;context=<context>;" in UTF-8, as the client sends to the
// main terminal.
std::string EncodeCopyData(int type, const std::wstring& context);
