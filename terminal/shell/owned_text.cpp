/*
 * Passes heap strings through posted messages as integers: making one records its address in a
 * locked set, and taking one must find the address there first, so each value made gives up its
 * string once.
 */
#include "owned_text.h"

#include <mutex>
#include <set>

#include "ui/message.h"

namespace shell {
namespace {

std::mutex g_lock;
std::set<std::uintptr_t>& outstanding() {
    static std::set<std::uintptr_t> texts;
    return texts;
}

}  // namespace

std::uintptr_t MakeOwnedText(const std::wstring& text) {
    auto* owned = new std::wstring(text);
    const auto value = reinterpret_cast<std::uintptr_t>(owned);
    std::lock_guard<std::mutex> lock(g_lock);
    outstanding().insert(value);
    return value;
}

bool PostOwnedText(plat::Handle to, std::uint32_t message, const std::wstring& text, std::uintptr_t other,
                   bool textInLParam) {
    const std::uintptr_t value = MakeOwnedText(text);
    const bool posted = textInLParam ? plat::post(to, message, other, static_cast<plat::LParam>(value))
                                     : plat::post(to, message, value, static_cast<plat::LParam>(other));
    // No receiver will take a text whose message was not posted, so it is taken back and the
    // discarded pointer frees it.
    if (!posted) TakeOwnedText(value);
    return posted;
}

std::unique_ptr<std::wstring> TakeOwnedText(std::uintptr_t value) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // A value no longer in the set gives null before it is used as a pointer.
        if (outstanding().erase(value) == 0) return nullptr;
    }
    return std::unique_ptr<std::wstring>(reinterpret_cast<std::wstring*>(value));
}

}  // namespace shell
