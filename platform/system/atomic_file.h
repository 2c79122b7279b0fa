#pragma once
// Replacing a file so that a reader, a crash or a power cut finds the old
// content or the new one, never a part of it nor an empty file: the bytes go
// to a temporary file in the same folder, which is flushed to disk, renamed
// over the target, and then the folder itself is flushed so the rename is
// on disk too. Every writer of a file the user or the system keeps goes
// through here.
//
// A failure leaves the reason in errno (the error of the step that failed),
// so that the caller can tell the user why: a full disk, a folder that
// cannot be written.
//
// Threads: any; two writers of the same file at once each leave a whole
// file (the last rename wins).

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace plat::sys {

// What every temporary of a save carries between the hidden file's name and
// mkstemp's six random letters: ".<name>.talvor-tmp-XXXXXX". The start's
// sweep removes only names with this mark, never a user's own hidden file.
inline constexpr std::string_view kTemporaryMark = ".talvor-tmp-";

// Whether a save is flushed to disk before and after its rename. A file of
// the runtime folder, which empties at every boot, needs only the rename: a
// reader still never finds a part of it, and a power cut also ends the
// process the file speaks of. Its flushes cost a program's start several
// milliseconds when the disk is busy.
enum class Flush { toDisk, renameOnly };

// Writes `bytes` as the new content of `file` with `mode` (without it: the
// mode of the file it replaces, 0644 for a new one). False when any step
// failed; the old file is then untouched and no temporary file is left.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         std::optional<mode_t> mode = std::nullopt, Flush flush = Flush::toDisk);

// As writeFileAtomically, but a file that already holds `bytes` (with
// `mode`, when asked) stays as it is. For a settings file that a program
// saves at every start with what it mostly holds already: the unchanged
// save costs a read, not two flushes to disk and the freeing of the old
// copy. Its time stamp then stays too: not for files whose readers go by it.
bool writeFileAtomicallyIfChanged(const std::filesystem::path& file, std::string_view bytes,
                                  std::optional<mode_t> mode = std::nullopt);

// The content of `source` as the new content of `file`, as above.
bool copyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& file,
                        std::optional<mode_t> mode = std::nullopt);

// For content that a stream, a library or another program wrote into
// `temporary` (on the file system of `file`): flushes it to disk, renames it
// over `file` and flushes the folder. Also moves a finished file into place.
// When a step fails `temporary` stays where it was, for the caller to
// remove or keep.
bool commitFile(const std::filesystem::path& temporary, const std::filesystem::path& file);

// As commitFile, but when `temporary` holds what `file` holds (bytes and
// mode) the temporary goes and `file` stays: a list fetched anew at every
// start that seldom changes.
bool commitFileIfChanged(const std::filesystem::path& temporary, const std::filesystem::path& file);

// Makes an empty temporary file beside `file`, under the hidden name every
// writer here uses (".<name>.talvor-tmp-XXXXXX"), with `mode` as above, for a library
// or another program to write into before commitFile. Empty on failure.
std::filesystem::path makeTemporaryFor(const std::filesystem::path& file, std::optional<mode_t> mode = std::nullopt);

// Flushes the folder that holds `file`, so a rename or a new name in it
// survives a power cut.
bool syncFolderOf(const std::filesystem::path& file);

// Removes from `folder` (not its subfolders) the temporary files of saves
// that never finished there: ours by name (".<name>.talvor-tmp-XXXXXX"), owned by this
// user, untouched for `minimumAge` and not locked by a writer that is still
// at work (in this process or another). Programs call it at start for the
// folders where they save the user's files. Returns how many went.
int removeStaleTemporaries(const std::filesystem::path& folder,
                           std::chrono::seconds minimumAge = std::chrono::seconds(60));
// The same for the temporaries of another library's saves (a page engine's
// settings written aside and renamed), told by `isTemporary` from their
// names: owned by this user, untouched for `minimumAge` and not locked.
int removeStaleTemporaries(const std::filesystem::path& folder,
                           const std::function<bool(std::string_view name)>& isTemporary,
                           std::chrono::seconds minimumAge = std::chrono::seconds(60));
// The same steps for content that arrives in pieces (a download): the
// pieces go to the temporary file, and the target changes only at commit().
// A writer destroyed without a successful commit removes its temporary, so
// a cut transfer never leaves a file that looks whole.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path file, std::optional<mode_t> mode = std::nullopt);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Every step so far succeeded.
    bool ok() const { return error_ == 0; }
    // The errno of the first step that failed; 0 while none did.
    int error() const { return error_; }
    const std::filesystem::path& file() const { return file_; }
    // Where the pieces go until the commit (for setting its times).
    const std::filesystem::path& temporary() const { return temporary_; }

    // Appends; false (and nothing more is written) once a step failed.
    bool write(std::string_view bytes);
    // Flushes, renames over the file and flushes the folder (only renames
    // with Flush::renameOnly); false when this or an earlier step failed
    // (errno then tells why).
    bool commit(Flush flush = Flush::toDisk);
    // Removes the temporary; the file stays as it was.
    void discard();

private:
    bool fail();

    std::filesystem::path file_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    int error_ = 0;
    bool committed_ = false;
};

// The reason a step failed, as the system words it ("No space left on device").
std::string failureReason(int error);

// What the user is told of a save of his that failed: the file and the
// reason, under the caption kSaveFailureCaption.
inline constexpr const wchar_t* kSaveFailureCaption = L"保存失败";
std::wstring saveFailureText(const std::filesystem::path& file, int error);

}  // namespace plat::sys
