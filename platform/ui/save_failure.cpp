#include "save_failure.h"

#include "dialogs.h"
#include "message_ids.h"
#include "soft_check.h"
#include "system/atomic_file.h"
#include "text/text.h"

namespace plat {

void tellSaveFailure(Handle owner, const std::filesystem::path& file, int error) {
    tellSaveFailure(owner, sys::saveFailureText(file, error));
}

void tellSaveFailure(Handle owner, const std::wstring& text) {
    // Logged first: the box waits for the user, the log line must not. Each
    // file not saved has its line, however many fail at once (a stop's saves
    // on a full disk).
    logFailure("save", text::toUtf8(text));
    messageBox(owner, text, sys::kSaveFailureCaption, MB_OK | MB_ICONERROR);
}

}  // namespace plat
