// qv3wformula: the formula dialog the browser host offers to web pages. It
// is the formula picker's dialog that writes the chosen formula to a
// formula file in the installation's "QvTemp" and hands back where it is;
// nothing is uploaded.
#include <cwchar>
#include <filesystem>
#include <system_error>

#include "formulapick/pick_session.h"
#include "platform/text/text.h"
#include "qvutility.h"

// Shows the dialog modally. 1 when a file was written: its path with a
// terminating zero in `path` (room for `pathChars` characters with it),
// whether the formula is drawn over the main chart (1 for explorations and
// trading systems as well) in `*isMainIndex` and its kind in `*value`.
// Otherwise 0, with an empty path, 0 and 0.
extern "C" __attribute__((visibility("default"))) int ShowFormulaDlg(wchar_t* path, int pathChars, int* isMainIndex,
                                                                    int* value) {
    if (path && pathChars > 0) path[0] = L'\0';
    if (isMainIndex) *isMainIndex = 0;
    if (value) *value = 0;
    const std::filesystem::path folder = std::filesystem::path(CQvPathMgr::Instance().GetRootPath()) / "QvTemp";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const formulapick::PickResult r = formulapick::runPicker(false, plat::text::fromUtf8(folder.string()));
    // A path that does not fit counts as nothing saved.
    if (!r.ok || r.text.empty() || !path || pathChars <= 0 || r.text.size() >= static_cast<std::size_t>(pathChars))
        return 0;
    std::wmemcpy(path, r.text.c_str(), r.text.size() + 1);
    if (isMainIndex) *isMainIndex = r.flag;
    if (value) *value = r.kind;
    return 1;
}
