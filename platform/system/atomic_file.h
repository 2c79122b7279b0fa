#pragma once
// Replacing a file so that a reader, a crash or a power cut finds the old
// content or the new one, never a part of it nor an empty file: the bytes go
// to a temporary file in the same folder, which is flushed to disk, renamed
// over the target, and then the folder itself is flushed so the rename is
// on disk too. Every writer of a file the user or the system keeps goes
// through here.
//
// Threads: any; two writers of the same file at once each leave a whole
// file (the last rename wins).

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace plat::sys {

// Writes `bytes` as the new content of `file` with `mode` (without it: the
// mode of the file it replaces, 0644 for a new one). False when any step
// failed; the old file is then untouched and no temporary file is left.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         std::optional<mode_t> mode = std::nullopt);

// For content that a stream, a library or another program wrote into
// `temporary` (on the file system of `file`): flushes it to disk, renames it
// over `file` and flushes the folder. Also moves a finished file into place.
// When a step fails `temporary` stays where it was, for the caller to
// remove or keep.
bool commitFile(const std::filesystem::path& temporary, const std::filesystem::path& file);

// Flushes the folder that holds `file`, so a rename or a new name in it
// survives a power cut.
bool syncFolderOf(const std::filesystem::path& file);

// Removes from `folder` (not its subfolders) the temporary files of saves
// that never finished there: ours by name (".<name>.XXXXXX"), owned by this
// user, untouched for `minimumAge` and not locked by a writer that is still
// at work (in this process or another). Programs call it at start for the
// folders where they save the user's files. Returns how many went.
int removeStaleTemporaries(const std::filesystem::path& folder,
                           std::chrono::seconds minimumAge = std::chrono::seconds(60));

}  // namespace plat::sys
