#pragma once
// Opening a page file whose layout a host keeps in memory and writes back
// at its close. A file that does not read whole (a byte changed, a file cut
// short) is never written back cut at its damage: it is set aside whole
// beside its name ("<name>.damaged", then "<name>.damaged-2", ...), the
// installation's own page of that name takes its place when the
// installation ships one (`sys/backup/` holds the pages as installed, by
// the same relative path as the page folder), and the user is told which
// page could not be read, once the messages pending now are handled (so a
// page read at the start does not hold the start up). The line also goes
// to the error log.
//
// Threads: UI thread.

#include <filesystem>
#include <memory>
#include <string>

#include "ui/types.h"

class QvSerialize;

namespace qvpanel {

// Where the installation under `installRoot` keeps its own copy of the page
// file `page`; empty when the page lies outside the installation.
std::filesystem::path ShippedPageFile(const std::filesystem::path& page, const std::filesystem::path& installRoot);

struct PageOpening {
    // A load archive on `page` that read whole; null when the page could not
    // be read and the installation has no page of that name (the host then
    // keeps what it shows).
    std::unique_ptr<QvSerialize> archive;
    // Empty when the file read whole; else what the user is told.
    std::wstring notice;
};

// Opens `page` in load mode as above; the message box has `owner` and
// `caption`.
PageOpening OpenPageFile(const std::filesystem::path& page, const std::filesystem::path& installRoot,
                         plat::Handle owner, const std::wstring& caption);

}  // namespace qvpanel
