#pragma once
// Texts and records handed to a window of this process with a posted
// message (contents to the main view, the view to itself): the sender
// allocates, the receiving handler takes and frees them whatever it does
// with them. Only what was made here is taken: a number posted by another
// program, or one taken already, gives nothing instead of a wild pointer.
// One registry for the process, so that contents in their libraries and
// the program that handles their requests agree.
//
// Threads: any thread may make and post; the handler takes on its thread.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "ui/types.h"

namespace qvpanel {

// A text for the wparam (or lparam) of a posted message.
std::uintptr_t MakeOwnedText(const std::wstring& text);
// Posts the text; frees it again when the post fails.
bool PostOwnedText(plat::Handle to, std::uint32_t message, const std::wstring& text, std::uintptr_t other = 0,
                   bool textInLParam = false);
// The text behind the number, taken from the sender; nothing for a number
// that names no text made here.
std::unique_ptr<std::wstring> TakeOwnedText(std::uintptr_t value);

namespace detail {
// The registry of records, by type name (the same in every library).
void keepOwned(const char* type, std::uintptr_t value);
bool releaseOwned(const char* type, std::uintptr_t value);
}  // namespace detail

// The same for records of one type: made here, taken once.
template <class T>
class OwnedRecords {
public:
    static std::uintptr_t Make(std::unique_ptr<T> record) {
        const auto value = reinterpret_cast<std::uintptr_t>(record.release());
        detail::keepOwned(typeid(T).name(), value);
        return value;
    }
    static std::unique_ptr<T> Take(std::uintptr_t value) {
        if (!detail::releaseOwned(typeid(T).name(), value)) return nullptr;
        return std::unique_ptr<T>(reinterpret_cast<T*>(value));
    }
    // Posts the record in wparam; frees it again when the post fails.
    static bool Post(plat::Handle to, std::uint32_t message, std::unique_ptr<T> record, std::uintptr_t other = 0);
};

// The goods change a chart asks of its host (UM_CHANGESTOCKID 45446): the
// goods, the chart's period, the chart's modify-share flag and the block
// the goods was taken from (also posted as lParam).
struct StockChangeRecord {
    std::uint32_t goods = 0;
    std::int32_t period = 0;
    std::uint8_t flag = 0;
    std::uint32_t block = 0;
};

bool PostRecordMessage(plat::Handle to, std::uint32_t message, std::uintptr_t wparam, std::uintptr_t lparam);

template <class T>
bool OwnedRecords<T>::Post(plat::Handle to, std::uint32_t message, std::unique_ptr<T> record, std::uintptr_t other) {
    const std::uintptr_t value = Make(std::move(record));
    if (PostRecordMessage(to, message, value, other)) return true;
    Take(value);
    return false;
}

}  // namespace qvpanel
