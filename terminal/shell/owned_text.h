#pragma once
// Texts handed to a window of this process with a posted message: the
// sender allocates, the receiving handler takes and frees the text whatever
// it does with it. Only texts made here are taken: a number posted by
// another program, or a text taken already, gives nothing instead of a
// wild pointer.
//
// Threads: any thread may make and post; the handler takes on its thread.

#include <memory>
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

}  // namespace shell
