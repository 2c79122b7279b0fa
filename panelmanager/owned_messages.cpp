/*
 * Passes heap-allocated texts through window messages as plain integers. Each pointer is recorded
 * with a type tag before it is posted, and taking it removes the record and hands ownership to the
 * caller. The record is shared between threads under one lock.
 */
#include "owned_messages.h"

#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "ui/message.h"

namespace qvpanel {
namespace {

std::mutex g_ownedLock;
std::set<std::pair<std::string, std::uintptr_t>>& outstanding() {
    static std::set<std::pair<std::string, std::uintptr_t>> kept;
    return kept;
}

constexpr char kTextType[] = "text";

}  // namespace

namespace detail {

void keepOwned(const char* type, std::uintptr_t value) {
    std::lock_guard<std::mutex> lock(g_ownedLock);
    outstanding().emplace(type, value);
}

bool releaseOwned(const char* type, std::uintptr_t value) {
    std::lock_guard<std::mutex> lock(g_ownedLock);
    // Erasing and testing in one locked step means that of two takers of the same value only one
    // succeeds.
    return outstanding().erase({type, value}) != 0;
}

}  // namespace detail

std::uintptr_t MakeOwnedText(const std::wstring& text) {
    const auto value = reinterpret_cast<std::uintptr_t>(new std::wstring(text));
    detail::keepOwned(kTextType, value);
    return value;
}

bool PostOwnedText(plat::Handle to, std::uint32_t message, const std::wstring& text, std::uintptr_t other,
                   bool textInLParam) {
    const std::uintptr_t value = MakeOwnedText(text);
    const bool posted = textInLParam ? plat::post(to, message, other, static_cast<plat::LParam>(value))
                                     : plat::post(to, message, value, static_cast<plat::LParam>(other));
    // No receiver will get the value, so it is taken back here and the returned pointer frees the
    // text at once.
    if (!posted) TakeOwnedText(value);
    return posted;
}

std::unique_ptr<std::wstring> TakeOwnedText(std::uintptr_t value) {
    // The number is turned back into a pointer only after the record confirms it, so an unknown or
    // already taken value gives null.
    if (!detail::releaseOwned(kTextType, value)) return nullptr;
    return std::unique_ptr<std::wstring>(reinterpret_cast<std::wstring*>(value));
}

bool PostRecordMessage(plat::Handle to, std::uint32_t message, std::uintptr_t wparam, std::uintptr_t lparam) {
    return plat::post(to, message, static_cast<plat::WParam>(wparam), static_cast<plat::LParam>(lparam));
}

}  // namespace qvpanel
