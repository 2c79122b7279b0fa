#pragma once
// Telling the user that a file of his could not be saved: a message box
// naming the file and the reason, and the same words in the error log. The
// caller keeps the data in memory and marked unsaved, so a later save (or
// the user, once the disk has room) can still keep it.
//
// Threads: UI thread (the message box is modal).

#include <filesystem>
#include <string>

#include "types.h"

namespace plat {

// `error`: the errno the failed save left (system/atomic_file.h).
void tellSaveFailure(Handle owner, const std::filesystem::path& file, int error);

// For a text made elsewhere (a lower library that words its own failure).
void tellSaveFailure(Handle owner, const std::wstring& text);

}  // namespace plat
