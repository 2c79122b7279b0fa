#pragma once
// Texts handed to a window of this process with a posted message: the
// sender allocates, the receiving handler takes and frees the text whatever
// it does with it. Only texts made here are taken: a number posted by
// another program, or a text taken already, gives nothing instead of a
// wild pointer.
//
// Threads: any thread may make and post; the handler takes on its thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "ui/types.h"

namespace shell {

// A text for the wparam (or lparam) of a posted message.
std::uintptr_t MakeOwnedText(const std::wstring& text);
// Posts the text; frees it again when the post fails.
bool PostOwnedText(plat::Handle to, std::uint32_t message, const std::wstring& text, std::uintptr_t other = 0,
                   bool textInLParam = false);
// The text behind the number, taken from the sender; nothing for a number
// that names no text made here.
std::unique_ptr<std::wstring> TakeOwnedText(std::uintptr_t value);

// The same for records of one type: made here, taken once.
template <class T>
class OwnedRecords {
public:
    static std::uintptr_t Make(std::unique_ptr<T> record) {
        const auto value = reinterpret_cast<std::uintptr_t>(record.release());
        std::lock_guard<std::mutex> hold(lock());
        outstanding().insert(value);
        return value;
    }
    static std::unique_ptr<T> Take(std::uintptr_t value) {
        {
            std::lock_guard<std::mutex> hold(lock());
            if (outstanding().erase(value) == 0) return nullptr;
        }
        return std::unique_ptr<T>(reinterpret_cast<T*>(value));
    }

private:
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::set<std::uintptr_t>& outstanding() {
        static std::set<std::uintptr_t> s;
        return s;
    }
};

// The goods change a chart posts with UM_CHANGESTOCKID.
struct StockChangeRecord {
    std::uint32_t goods = 0;
    std::int32_t period = 0;
    std::uint8_t flag = 0;
};

}  // namespace shell
